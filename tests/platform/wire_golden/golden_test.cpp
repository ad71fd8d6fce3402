// The message codecs against golden encodings made independently of them: protoc encoded
// the text messages of messages/ with a reference schema written from the wire description
// (make-goldens.sh). What we send must be those bytes; what we receive must read back as
// the text says. Both directions of each file are covered; a field number, type or label
// that slipped in src/platform/proto (which the library and the simulated world share)
// shows here. Repeated numbers go out packed (nanopb's form) and are read in both forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <pb_decode.h>
#include <sys/wait.h>

#include "conn/platmsg.h"
#include "session/devmsg.h"
#include "testsupport.h"

using namespace orva::session;

namespace {

// The goldens sit in the source tree, so they are found through sourceDir whatever the build
// directory is.
std::string goldenDir() { return orvatest::sourceDir() + "/tests/platform/wire_golden"; }

// A missing file is reported as a non-fatal failure that names the path. The read then yields an
// empty vector, so the comparison that follows fails for that case as well.
std::vector<uint8_t> readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name maps to messages/<name>.bin. Several cases share one file: both search encoders are
// checked against SearchRequest.
std::vector<uint8_t> golden(const std::string &name) { return readBytes(goldenDir() + "/messages/" + name + ".bin"); }

// Wraps golden bytes in the fixed-size body buffer the decoders take; the size check reports a
// golden larger than that buffer.
orva_rpc_bodybuf bodyOf(const std::vector<uint8_t> &bytes) {
  orva_rpc_bodybuf b{};
  EXPECT_LE(bytes.size(), sizeof b.buf);
  b.len = bytes.size();
  std::memcpy(b.buf, bytes.data(), bytes.size());
  return b;
}

// Produces lower-case hex, two digits per byte with the high nibble first (0x3a gives "3a"). A
// mismatch in EXPECT_EQ then prints as two comparable byte strings.
std::string hex(const std::vector<uint8_t> &v) {
  std::ostringstream o;
  for (uint8_t c : v) o << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
  return o.str();
}

// Credentials shared by the client-side encoders and the shared-table decode test; the goldens
// must carry these same strings.
const char *const kUser = "alice@orvane.test";
const char *const kPass = "pw-9f3e";

// ---- what we send: our encoders write exactly the golden bytes ----

struct Encoding {
  // Base name of the golden under messages/, without the .bin suffix.
  const char *golden;
  // Fills the body buffer and returns whether encoding succeeded.
  std::function<bool(orva_rpc_bodybuf *)> encode;
};

// Each case encodes into a freshly zeroed buffer and compares the result byte for byte with its
// golden. An encoder that returns false stops the whole test at that case, because ASSERT_TRUE
// sits directly in the test body.
TEST(WireGolden, EncodersWriteTheGoldenBytes) {
  // Four server types and four channel numbers; the count 4 passed to the encoders must match
  // these array lengths.
  const uint32_t srv_types[] = {1, 2, 3, 15};
  const int32_t chans[] = {1, 2, 5, 300};
  // Two device id slots, matching the count 2 passed to GetConnHelp.
  orva_devid_slot ids[2] = {"CAM-0001", "NVR-0002"};
  const Encoding cases[] = {
      // platform.proto, client to servers and devices
      {"C2sGetServRequestPacked",
       [&](orva_rpc_bodybuf *b) {
         return c2sGetServ_RpcRequest_encode(b, 2, "CAM-7781", nullptr, kUser, kPass, 4, srv_types, "0.0.3");
       }},
      {"PutNatInfoRequest",
       [](orva_rpc_bodybuf *b) {
         return PutNatInfo_RpcRequest_encode(b, 2, nullptr, nullptr, kUser, kPass, 1, 6, 40001, "203.0.113.5", 3,
                                             "192.168.1.20", 5000, "198.51.100.7", 62000);
       }},
      {"GetConnHelpRequest",
       [&](orva_rpc_bodybuf *b) { return GetConnHelp_RpcRequest_encode(b, kUser, kPass, 2, ids); }},
      {"P2pInitRequest",
       [](orva_rpc_bodybuf *b) {
         return P2pInit_RpcRequest_encode(b, 2, nullptr, nullptr, kUser, kPass, "CAM-0001", "192.168.1.20", 51234, 1, 0,
                                          nullptr, 2, "198.51.100.7");
       }},
      {"LocalAuthRequest",
       [](orva_rpc_bodybuf *b) { return LocalAuth_RpcRequest_encode(b, "lan-user-5d0c", "lan-pass-91be"); }},
      // platform.proto, the device's answer (its half of the codec)
      {"LocalAuthResponse", [](orva_rpc_bodybuf *b) { return LocalAuth_RpcResponse_encode(b, 0, "k-lan-0f0f"); }},
      // device_cmd.proto, client to device
      {"StartVideoRequest", [](orva_rpc_bodybuf *b) { return StartVideo_RpcRequest_encode(b, 1, 3, 50, 2); }},
      {"SetChanRequestPacked", [&](orva_rpc_bodybuf *b) { return SetChan_RpcRequest_encode(b, 0, 4, chans); }},
      {"PtzCtrlRequest", [](orva_rpc_bodybuf *b) { return PtzCtrl_RpcRequest_encode(b, 1, 4, 6, 70); }},
      {"DevEucHbRequest", [](orva_rpc_bodybuf *b) { return DevEucHb_RpcRequest_encode(b, 3000000123LL, 4); }},
      {"SetTimeRequest",
       [](orva_rpc_bodybuf *b) {
         // The null last argument leaves ntpServer2 out: the SetTimeRequest golden decodes below
         // with has_ntpServer1 set and has_ntpServer2 clear.
         return SetTime_RpcRequest_encode(b, 0, 1767225600LL, "Europe/Berlin", "ntp.orvane.test", nullptr);
       }},
      {"RecListRequest", [](orva_rpc_bodybuf *b) { return RecList_RpcRequest_encode(b, 0, 1, 20, 1767225600LL); }},
      // device_cmd.proto, device to client (the device's half of the codec)
      {"VideoStateResponse", [](orva_rpc_bodybuf *b) { return StartVideo_RpcResponse_encode(b, 7); }},
      {"DevEucHbResponse", [](orva_rpc_bodybuf *b) { return DevEucHb_RpcResponse_encode(b, 3000000123LL, 2, 33); }},
      {"GetTimeResponse",
       [](orva_rpc_bodybuf *b) {
         return GetTime_RpcResponse_encode(b, 1767225601LL, "Asia/Shanghai", "ntp1.orvane.test", "ntp2.orvane.test");
       }},
      {"RecListResponse",
       [](orva_rpc_bodybuf *b) {
         // Two segments; the RecListResponse decode case reads the same start times, lengths and
         // record types back.
         const RecSegmentIn segs[] = {{1767225600LL, 60, 2}, {1767229200LL, 300, 1}};
         return RecList_RpcResponse_encode(b, 2, segs);
       }},
      {"RecPlanGetResponsePacked",
       [](orva_rpc_bodybuf *b) {
         // Week-day arrays of 5 and 2 entries, passed with those counts. The golden is the Packed
         // one, so the repeated week values must be written packed.
         const uint32_t workdays[] = {1, 2, 3, 4, 5}, weekend[] = {0, 6};
         const RecPlanIn plans[] = {{1, 5, workdays, "08:00:00", "18:30:00", 1},
                                    {2, 2, weekend, "00:00:00", "23:59:59", 0}};
         return RecPlanGet_RpcResponse_encode(b, 2, plans);
       }},
      // lansearch.proto, client to devices
      {"SearchRequest", [](orva_rpc_bodybuf *b) { return SearchDevice_RpcRequest_encode(b, "CAM-0001"); }},
      {"SearchRequest", [](orva_rpc_bodybuf *b) { return SearchNVR_RpcRequest_encode(b, "CAM-0001"); }},
      {"SearchRequest-all", [](orva_rpc_bodybuf *b) { return SearchDevice_RpcRequest_encode(b, nullptr); }},
      // lansearch.proto, device to client (the device's half)
      {"SearchResponse",
       [](orva_rpc_bodybuf *b) {
         // One response struct serves both search kinds. Here it goes through the NVR encoder, and
         // the SearchResponse decode case reads the same golden with both decoders.
         SearchDevice_RpcResponse r{};
         std::strcpy(r.sn, "SN-20417635-A");
         std::strcpy(r.ip, "192.168.7.30");
         std::strcpy(r.netmask, "255.255.255.0");
         r.port = 35100;
         std::strcpy(r.device_id, "NVR-0002");
         std::strcpy(r.version_api, "0.0.8");
         r.device_type = 100;
         r.has_channel_num = true;
         r.channel_num = 4;
         return SearchNVR_RpcResponse_encode(b, &r);
       }},
      {"SearchAppRequest",
       [](orva_rpc_bodybuf *b) { return SearchApp_RpcRequest_encode(b, "check-7f3a", "CAM-0001"); }},
  };
  for (const Encoding &c : cases) {
    orva_rpc_bodybuf b{};
    ASSERT_TRUE(c.encode(&b)) << c.golden;
    // Only the first b.len bytes of the buffer count; the rest is ignored.
    const std::vector<uint8_t> ours(b.buf, b.buf + b.len), want = golden(c.golden);
    EXPECT_EQ(hex(ours), hex(want)) << c.golden;
  }
}

// ---- what we receive: our decoders read the goldens as the text messages say ----

struct Decoding {
  const char *golden;
  std::function<void(const orva_rpc_bodybuf &)> check;
};

// Each case decodes its golden and checks the values its text message sets. An ASSERT inside a
// lambda returns only from that lambda, so a failed case does not stop the ones after it, and
// SCOPED_TRACE names the golden in each failure.
TEST(WireGolden, DecodersReadTheGoldens) {
  const Decoding cases[] = {
      // platform.proto, servers and devices to client
      {"C2sGetServResponse",
       [](const orva_rpc_bodybuf &b) {
         // Zero-initialised, so has_ flags for fields absent from the golden stay false.
         c2sGetServ_RpcResponse r{};
         ASSERT_TRUE(c2sGetServ_RpcResponse_decode(&r, &b));
         ASSERT_EQ(r.srvs_count, 2u);
         EXPECT_EQ(r.srvs[0].srv_type, 1u);
         EXPECT_STREQ(r.srvs[0].srv_ip, "10.213.0.1");
         EXPECT_EQ(r.srvs[0].srv_port, 8000u);
         EXPECT_EQ(r.srvs[0].srv_arg7, 77u);
         // The first server omits other_arg; the second carries both other_arg and srv_arg10.
         EXPECT_FALSE(r.srvs[0].has_other_arg);
         EXPECT_EQ(r.srvs[1].srv_type, 2u);
         EXPECT_EQ(r.srvs[1].srv_port, 61001u);
         ASSERT_TRUE(r.srvs[1].has_other_arg);
         EXPECT_STREQ(r.srvs[1].other_arg, "0.0.4");
         ASSERT_TRUE(r.srvs[1].has_srv_arg10);
         EXPECT_EQ(r.srvs[1].srv_arg10, 9u);
       }},
      {"GetConnHelpResponse",
       [](const orva_rpc_bodybuf &b) {
         GetConnHelp_RpcResponse r{};
         ASSERT_TRUE(GetConnHelp_RpcResponse_decode(&r, &b));
         ASSERT_EQ(r.infos_count, 2u);
         const ConnHelpInfo &h = r.infos[0];
         EXPECT_EQ(h.upnp_status, 1u);
         ASSERT_TRUE(h.has_upnp_proto && h.has_upnp_port && h.has_upnp_ipaddr);
         EXPECT_EQ(h.upnp_proto, 17u);
         EXPECT_EQ(h.upnp_port, 40002u);
         EXPECT_STREQ(h.upnp_ipaddr, "203.0.113.9");
         EXPECT_EQ(h.nat_type, 2u);
         EXPECT_STREQ(h.local_ip, "192.168.7.30");
         EXPECT_EQ(h.local_port, 6001u);
         EXPECT_STREQ(h.outside_ip, "198.51.100.30");
         EXPECT_STREQ(h.p2p_ip, "10.213.0.2");
         EXPECT_EQ(h.p2p_port, 61001u);
         EXPECT_STREQ(h.relay_ip, "10.213.0.1");
         EXPECT_EQ(h.relay_port, 61002u);
         ASSERT_TRUE(h.has_device_ver);
         EXPECT_STREQ(h.device_ver, "0.0.4");
         EXPECT_STREQ(h.device_id, "CAM-0001");
         // The second entry omits the optional upnp address and device version, and their has_
         // flags must stay false.
         EXPECT_FALSE(r.infos[1].has_upnp_ipaddr);
         EXPECT_FALSE(r.infos[1].has_device_ver);
         EXPECT_EQ(r.infos[1].nat_type, 5u);
         EXPECT_EQ(r.infos[1].relay_port, 61004u);
         EXPECT_STREQ(r.infos[1].device_id, "NVR-0002");
         EXPECT_STREQ(r.outside_ip, "198.51.100.99");
       }},
      {"P2pInitResponse",
       [](const orva_rpc_bodybuf &b) {
         P2pInit_RpcResponse r{};
         ASSERT_TRUE(P2pInit_RpcResponse_decode(&r, &b));
         // All the has_ flags listed must be set, so this golden carries each of these optional
         // fields.
         EXPECT_TRUE(r.has_wan_ip && r.has_wan_port && r.has_security_key && r.has_upnp_status && r.has_upnp_proto &&
                     r.has_upnp_port && r.has_upnp_ipaddr && r.has_local_ip && r.has_local_port && r.has_device_ver);
         EXPECT_STREQ(r.wan_ip, "198.51.100.30");
         EXPECT_EQ(r.wan_port, 47001u);
         EXPECT_STREQ(r.security_key, "k-3e1f0a9b");
         EXPECT_EQ(r.upnp_status, 1u);
         EXPECT_EQ(r.upnp_proto, 17u);
         EXPECT_EQ(r.upnp_port, 40003u);
         EXPECT_STREQ(r.upnp_ipaddr, "203.0.113.11");
         EXPECT_STREQ(r.local_ip, "192.168.7.30");
         EXPECT_EQ(r.local_port, 6001u);
         EXPECT_STREQ(r.device_ver, "0.0.4");
       }},
      {"P2pInfoRequest",
       [](const orva_rpc_bodybuf &b) {
         // p2p_info and nat_info are nested messages, decoded into embedded structs.
         P2pInfo_RpcRequest r{};
         ASSERT_TRUE(P2pInfo_RpcRequest_decode(&r, &b));
         EXPECT_STREQ(r.info_arg3, "dev-side-3");
         EXPECT_STREQ(r.info_arg5, "dev-side-5");
         EXPECT_STREQ(r.p2p_info.peer_arg, "peer-2");
         EXPECT_STREQ(r.p2p_info.p2p_ipaddr, "198.51.100.30");
         EXPECT_EQ(r.p2p_info.p2p_port, 47002u);
         EXPECT_STREQ(r.p2p_info.local_ip, "192.168.7.30");
         EXPECT_EQ(r.p2p_info.local_port, 6003u);
         EXPECT_STREQ(r.p2p_info.security_key, "k-77aa");
         EXPECT_EQ(r.nat_info.upnp_status, 1u);
         ASSERT_TRUE(r.nat_info.has_upnp_ipaddr);
         EXPECT_STREQ(r.nat_info.upnp_ipaddr, "203.0.113.12");
         EXPECT_EQ(r.nat_info.nat_type, 4u);
         EXPECT_STREQ(r.nat_info.local_ip, "192.168.7.30");
         EXPECT_STREQ(r.nat_info.outside_ip, "198.51.100.30");
       }},
      {"NatOneResponse",
       [](const orva_rpc_bodybuf &b) {
         NatOne_RpcResponse r{};
         ASSERT_TRUE(NatOne_RpcResponse_decode(&r, &b));
         EXPECT_STREQ(r.outside_ip, "198.51.100.7");
         EXPECT_EQ(r.outside_port, 50001u);
         EXPECT_EQ(r.nat_port2, 50002u);
         EXPECT_STREQ(r.second.ip2, "10.213.0.3");
         EXPECT_EQ(r.second.p1, 50003u);
         EXPECT_EQ(r.second.p2, 50004u);
       }},
      {"LocalAuthResponse",
       [](const orva_rpc_bodybuf &b) {
         LocalAuth_RpcResponse r{};
         ASSERT_TRUE(LocalAuth_RpcResponse_decode(&r, &b));
         EXPECT_EQ(r.auth_code, 0u);
         ASSERT_TRUE(r.has_security_key);
         EXPECT_STREQ(r.security_key, "k-lan-0f0f");
       }},
      {"MsInitResponse",
       [](const orva_rpc_bodybuf &b) {
         MsInit_RpcResponse r{};
         ASSERT_TRUE(MsInit_RpcResponse_decode(&r, &b));
         EXPECT_EQ(r.ms_arg1, 1u);
         ASSERT_TRUE(r.has_security_key);
         EXPECT_STREQ(r.security_key, "k-ms-4242");
         EXPECT_STREQ(r.ms_arg21, "media-21");
         EXPECT_STREQ(r.ms_arg31, "10.213.0.4");
         EXPECT_EQ(r.ms_arg32, 32u);
       }},
      // platform.proto, the device's half: the client's request
      {"LocalAuthRequest",
       [](const orva_rpc_bodybuf &b) {
         LocalAuth_RpcRequest r{};
         ASSERT_TRUE(LocalAuth_RpcRequest_decode(&r, &b));
         EXPECT_STREQ(r.user_name, "lan-user-5d0c");
         EXPECT_STREQ(r.user_pass, "lan-pass-91be");
       }},
      // device_cmd.proto, device to client
      {"VideoStateResponse",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_VideoStateResponse r{};
         // The device_cmd decoders take the body itself, while the platform decoders above take
         // its address.
         ASSERT_TRUE(StartVideo_RpcResponse_decode(&r, b));
         ASSERT_TRUE(r.has_tag1);
         EXPECT_EQ(r.tag1, 7u);
       }},
      {"DevEucHbResponse",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_DevEucHbResponse r{};
         ASSERT_TRUE(DevEucHb_RpcResponse_decode(&r, b));
         // Reads back the same value above the int32 range, so a truncating decoder fails here.
         EXPECT_EQ(r.hb_time, 3000000123LL);
         EXPECT_TRUE(r.has_hb_value2 && r.has_hb_value3);
         EXPECT_EQ(r.hb_value2, 2u);
         EXPECT_EQ(r.hb_value3, 33u);
       }},
      {"GetTimeResponse",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_GetTimeResponse r{};
         ASSERT_TRUE(GetTime_RpcResponse_decode(&r, b));
         EXPECT_EQ(r.time, 1767225601LL);
         EXPECT_STREQ(r.time_zone, "Asia/Shanghai");
         EXPECT_TRUE(r.has_ntpServer1 && r.has_ntpServer2);
         EXPECT_STREQ(r.ntpServer1, "ntp1.orvane.test");
         EXPECT_STREQ(r.ntpServer2, "ntp2.orvane.test");
       }},
      {"RecListResponse",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_RecListResponse r{};
         ASSERT_TRUE(RecList_RpcResponse_decode(&r, b));
         ASSERT_EQ(r.rec_lists_count, 2u);
         EXPECT_EQ(r.rec_lists[0].start_time, 1767225600LL);
         EXPECT_EQ(r.rec_lists[0].length, 60u);
         EXPECT_EQ(r.rec_lists[0].record_type, 2u);
         EXPECT_EQ(r.rec_lists[1].start_time, 1767229200LL);
         EXPECT_EQ(r.rec_lists[1].length, 300u);
         EXPECT_EQ(r.rec_lists[1].record_type, 1u);
       }},
      {"RecPlanGetResponse",
       [](const orva_rpc_bodybuf &b) {
         // This golden and RecPlanGetResponsePacked hold the same plans in the two encodings of
         // repeated week, and both must decode to identical values.
         orva_dev_RecPlanGetResponse r{};
         ASSERT_TRUE(RecPlanGet_RpcResponse_decode(&r, b));
         ASSERT_EQ(r.rec_plans_count, 2u);
         EXPECT_EQ(r.rec_plans[0].rec_plan_no, 1u);
         ASSERT_EQ(r.rec_plans[0].week_count, 5u);
         EXPECT_EQ(r.rec_plans[0].week[4], 5u);
         EXPECT_STREQ(r.rec_plans[0].start_time, "08:00:00");
         EXPECT_STREQ(r.rec_plans[0].end_time, "18:30:00");
         EXPECT_EQ(r.rec_plans[0].status, 1u);
         ASSERT_EQ(r.rec_plans[1].week_count, 2u);
         EXPECT_EQ(r.rec_plans[1].week[0], 0u);
         EXPECT_EQ(r.rec_plans[1].week[1], 6u);
         EXPECT_STREQ(r.rec_plans[1].end_time, "23:59:59");
         EXPECT_EQ(r.rec_plans[1].status, 0u);
       }},
      {"RecPlanGetResponsePacked",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_RecPlanGetResponse r{};
         ASSERT_TRUE(RecPlanGet_RpcResponse_decode(&r, b));
         ASSERT_EQ(r.rec_plans_count, 2u);
         EXPECT_EQ(r.rec_plans[0].rec_plan_no, 1u);
         ASSERT_EQ(r.rec_plans[0].week_count, 5u);
         EXPECT_EQ(r.rec_plans[0].week[4], 5u);
         EXPECT_STREQ(r.rec_plans[0].start_time, "08:00:00");
         EXPECT_STREQ(r.rec_plans[0].end_time, "18:30:00");
         EXPECT_EQ(r.rec_plans[0].status, 1u);
         ASSERT_EQ(r.rec_plans[1].week_count, 2u);
         EXPECT_EQ(r.rec_plans[1].week[0], 0u);
         EXPECT_EQ(r.rec_plans[1].week[1], 6u);
         EXPECT_STREQ(r.rec_plans[1].end_time, "23:59:59");
         EXPECT_EQ(r.rec_plans[1].status, 0u);
       }},
      // device_cmd.proto, the device's half: the client's requests
      {"StartVideoRequest",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_StartVideoRequest r{};
         ASSERT_TRUE(StartVideo_RpcRequest_decode(&r, b));
         EXPECT_EQ(r.ch_no, 1u);
         EXPECT_EQ(r.client_type, 3u);
         EXPECT_EQ(r.vquality, 50u);
         EXPECT_EQ(r.vstrm, 2u);
       }},
      {"SetChanRequest",
       [](const orva_rpc_bodybuf &b) {
         // SetChanRequest and SetChanRequestPacked differ only in how the repeated chans are laid
         // out. Both must give four channels, with 300 last.
         orva_dev_SetChanRequest r{};
         ASSERT_TRUE(SetChan_RpcRequest_decode(&r, b));
         ASSERT_EQ(r.chans_count, 4u);
         EXPECT_EQ(r.chans[3], 300u);
       }},
      {"SetChanRequestPacked",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_SetChanRequest r{};
         ASSERT_TRUE(SetChan_RpcRequest_decode(&r, b));
         ASSERT_EQ(r.chans_count, 4u);
         EXPECT_EQ(r.chans[3], 300u);
       }},
      {"SetTimeRequest",
       [](const orva_rpc_bodybuf &b) {
         orva_dev_SetTimeRequest r{};
         ASSERT_TRUE(SetTime_RpcRequest_decode(&r, b));
         // ntpServer1 is present and ntpServer2 absent, matching the null argument given to the
         // encoder for the same golden.
         EXPECT_EQ(r.time, 1767225600LL);
         EXPECT_STREQ(r.time_zone, "Europe/Berlin");
         EXPECT_TRUE(r.has_ntpServer1);
         EXPECT_FALSE(r.has_ntpServer2);
       }},
      // lansearch.proto, devices to client
      {"SearchResponse",
       [](const orva_rpc_bodybuf &b) {
         // One golden is read by both the device and the NVR decoder, which must agree on every
         // field checked.
         for (int nvr = 0; nvr < 2; ++nvr) {
           SearchDevice_RpcResponse r{};
           ASSERT_TRUE(nvr ? SearchNVR_RpcResponse_decode(&r, &b) : SearchDevice_RpcResponse_decode(&r, &b));
           EXPECT_STREQ(r.sn, "SN-20417635-A");
           EXPECT_STREQ(r.ip, "192.168.7.30");
           EXPECT_STREQ(r.netmask, "255.255.255.0");
           EXPECT_EQ(r.port, 35100u);
           EXPECT_STREQ(r.device_id, "NVR-0002");
           EXPECT_STREQ(r.version_api, "0.0.8");
           EXPECT_EQ(r.device_type, 100u);
           ASSERT_TRUE(r.has_channel_num);
           EXPECT_EQ(r.channel_num, 4u);
         }
       }},
      {"SearchAppRequest",
       [](const orva_rpc_bodybuf &b) {
         SearchApp_RpcRequest r{};
         ASSERT_TRUE(SearchApp_RpcRequest_decode(&r, &b));
         EXPECT_STREQ(r.check_str, "check-7f3a");
         EXPECT_STREQ(r.device_id, "CAM-0001");
       }},
      // lansearch.proto, the device's half: the client's request
      {"SearchRequest",
       [](const orva_rpc_bodybuf &b) {
         // has_device_id must be set; the -all golden, without a device id, is only encoded, not
         // decoded here.
         SearchDevice_RpcRequest r{};
         ASSERT_TRUE(SearchDevice_RpcRequest_decode(&r, &b));
         ASSERT_TRUE(r.has_device_id);
         EXPECT_STREQ(r.device_id, "CAM-0001");
       }},
  };
  for (const Decoding &c : cases) {
    SCOPED_TRACE(c.golden);
    // A fresh body buffer is built from the golden for each case.
    c.check(bodyOf(golden(c.golden)));
  }
}

// The simulated world decodes the client's requests with the shared tables and nanopb's own
// decoder: both forms of a request with repeated numbers read back whole.
TEST(WireGolden, SharedTablesReadTheClientsRequestsInBothForms) {
  // Decodes with pb_decode and the generated field table rather than the codec functions, over
  // both the unpacked and the packed golden.
  for (const char *name : {"C2sGetServRequest", "C2sGetServRequestPacked"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> bytes = golden(name);
    // init_zero leaves has_ flags false and counts at 0, so only fields present on the wire get
    // set.
    c2sGetServ_RpcRequest r = c2sGetServ_RpcRequest_init_zero;
    pb_istream_t in = pb_istream_from_buffer(bytes.data(), bytes.size());
    // PB_GET_ERROR adds nanopb's error text to the failure message.
    ASSERT_TRUE(pb_decode(&in, c2sGetServ_RpcRequest_fields, &r)) << PB_GET_ERROR(&in);
    EXPECT_EQ(r.auth_type, 2u);
    EXPECT_TRUE(r.has_device_id && r.has_user_name && r.has_user_pass && r.has_ver);
    // device_hid is absent from both goldens.
    EXPECT_FALSE(r.has_device_hid);
    EXPECT_STREQ(r.device_id, "CAM-7781");
    EXPECT_STREQ(r.user_name, kUser);
    EXPECT_STREQ(r.user_pass, kPass);
    ASSERT_EQ(r.srv_types_count, 4u);
    EXPECT_EQ(r.srv_types[0], 1u);
    EXPECT_EQ(r.srv_types[3], 15u);
    EXPECT_STREQ(r.ver, "0.0.3");
  }
}

// The checked-in goldens are what their text messages encode to (a text changed without
// running make-goldens.sh shows here).
TEST(WireGolden, GoldensAreTheirTextMessagesEncoded) {
  // If command -v finds no protoc, std::system returns nonzero and the test is skipped rather than
  // failed.
  if (std::system("command -v protoc >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "protoc (protobuf-compiler) is not installed";
  // Fresh encodings go to a private directory, so the checked-in .bin files are never overwritten.
  const std::string out = orvatest::privateHome() + "/golden-out";
  const std::string cmd = "mkdir -p '" + out + "' && cd '" + goldenDir() +
                          "' && for t in messages/*.txtpb; do n=$(basename \"$t\" .txtpb); "
                          "protoc --encode=\"golden.${n%%-*}\" -I . reference.proto < \"$t\" > '" +
                          out + "'/\"$n.bin\" || exit 1; echo \"$n\"; done";
  // popen runs the command through the shell; its stdout, one name per line, is read back as it
  // comes.
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string names;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) names += buf;
  // pclose returns the shell's exit status, so a protoc failure fails here, with the names printed
  // so far shown.
  ASSERT_EQ(pclose(p), 0) << names;
  std::istringstream in(names);
  std::string n;
  int count = 0;
  // Each printed name is compared with the checked-in golden of the same name.
  while (std::getline(in, n)) {
    EXPECT_EQ(hex(readBytes(out + "/" + n + ".bin")), hex(golden(n))) << n;
    ++count;
  }
  // At least 30 text messages must have been encoded, so an empty or largely missing messages/
  // directory cannot pass.
  EXPECT_GE(count, 30);
}

}  // namespace
