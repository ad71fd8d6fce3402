// Platform and LAN-search message codecs: every text, count and port limit at its
// boundary, the fields each credentials type sends, and decoders refusing oversize input.
#include <gtest/gtest.h>
#include <pb_decode.h>
#include <pb_encode.h>

#include <cstring>
#include <functional>
#include <string>

#include "conn/platmsg.h"

namespace {

// A zeroed body, so its length starts at 0 and unused bytes are 0.
orva_rpc_bodybuf fresh() {
  orva_rpc_bodybuf b;
  std::memset(&b, 0, sizeof b);
  return b;
}

std::string s(size_t n, char c = 'a') { return std::string(n, c); }

// Decodes exactly b.len bytes of the body with nanopb into *out, returning false on any decoding
// error.
template <class T>
bool pbdecode(const pb_msgdesc_t *fields, const orva_rpc_bodybuf &b, T *out) {
  pb_istream_t is = pb_istream_from_buffer(b.buf, b.len);
  return pb_decode(&is, fields, out);
}

// Encodes rec with nanopb into a fresh body and sets len to the bytes written. It records a test
// failure if the record does not fit. Tests use it to build answers and records that the library's
// encoders are not asked to produce.
template <class T>
orva_rpc_bodybuf pbencode(const pb_msgdesc_t *fields, const T &rec) {
  orva_rpc_bodybuf b = fresh();
  pb_ostream_t os = pb_ostream_from_buffer(b.buf, sizeof b.buf);
  EXPECT_TRUE(pb_encode(&os, fields, &rec));
  b.len = os.bytes_written;
  return b;
}

// One encoder limit. ok is the largest size the encoder must accept and bad, one more, the
// smallest it must refuse. encode builds a message whose tested text, count or number has size n
// and returns the encoder's verdict.
struct Limit {
  const char *what;
  size_t ok, bad;
  std::function<bool(orva_rpc_bodybuf *, size_t)> encode;
};

// A body of n copies of field 1 holding the encoded element.
orva_rpc_bodybuf repeatedField1(int n, const orva_rpc_bodybuf &element) {
  // Each copy is the key byte 0x0a, one length byte and the element's bytes. element.len must
  // therefore stay under 128, and n times (element.len + 2) must fit the buffer; callers keep
  // both.
  orva_rpc_bodybuf b = fresh();
  for (int i = 0; i < n; ++i) {
    b.buf[b.len++] = 0x0a;
    b.buf[b.len++] = static_cast<uint8_t>(element.len);
    std::memcpy(b.buf + b.len, element.buf, element.len);
    b.len += element.len;
  }
  return b;
}

}  // namespace

TEST(PlatformMessages, EveryEncoderLimitAtItsBoundary) {
  // Seven service kinds, so the refused case at a count of 7 still reads inside the array while 6
  // must pass.
  const uint32_t kinds[7] = {1, 2, 3, 15, 1, 2, 3};
  const Limit limits[] = {
      {"c2sGetServ user name", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         // Most cases use credentials type 2 with a user name and password and ask for a single
         // kind, so only the field under test comes near a limit.
         uint32_t k = 2;
         // A user name of 59 characters passes and 60 is refused; the password below has the same
         // bound.
         return c2sGetServ_RpcRequest_encode(b, 2, "dev", "", s(n).c_str(), "p", 1, &k, nullptr);
       }},
      {"c2sGetServ password", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         uint32_t k = 2;
         return c2sGetServ_RpcRequest_encode(b, 2, "dev", "", "u", s(n).c_str(), 1, &k, nullptr);
       }},
      {"c2sGetServ device id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         uint32_t k = 2;
         // Device ids are bounded at 48 characters, like most ids, keys and check texts in this
         // table.
         return c2sGetServ_RpcRequest_encode(b, 2, s(n).c_str(), "", "u", "p", 1, &k, nullptr);
       }},
      {"c2sGetServ device hid (device)", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // Type 1 is the device form, sending a device id and hid with null user credentials.
         uint32_t k = 1;
         return c2sGetServ_RpcRequest_encode(b, 1, "dev", s(n).c_str(), nullptr, nullptr, 1, &k, nullptr);
       }},
      {"c2sGetServ kinds", 6, 7,
       [&kinds](orva_rpc_bodybuf *b, size_t n) {
         // The count n goes with the kinds array: 6 kinds pass and 7 are refused.
         return c2sGetServ_RpcRequest_encode(b, 2, "", "", "u", "p", static_cast<uint32_t>(n), kinds, nullptr);
       }},
      {"c2sGetServ version", 63, 64,
       [](orva_rpc_bodybuf *b, size_t n) {
         uint32_t k = 2;
         // The last argument is the version text, bounded at 63 characters;
         // CredentialsFieldsByType passes null to leave it out.
         return c2sGetServ_RpcRequest_encode(b, 2, "", "", "u", "p", 1, &k, s(n).c_str());
       }},
      {"GetConnHelp ids", 4, 5,
       [](orva_rpc_bodybuf *b, size_t n) {
         // GetConnHelp carries at most four device ids. The array holds five so that the refused
         // case reads real slots.
         orva_devid_slot ids[5] = {"a", "b", "c", "d", "e"};
         return GetConnHelp_RpcRequest_encode(b, "u", "p", static_cast<uint32_t>(n), ids);
       }},
      {"GetConnHelp user name", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         orva_devid_slot ids[1] = {"a"};
         return GetConnHelp_RpcRequest_encode(b, s(n).c_str(), "p", 1, ids);
       }},
      {"PutNatInfo local port", 65535, 65536,
       [](orva_rpc_bodybuf *b, size_t n) {
         // Each port must fit 16 bits: 65535 passes and 65536 is refused.
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 0, 0, 0, nullptr, 2, "10.0.0.1",
                                             static_cast<uint32_t>(n), "1.2.3.4", 1);
       }},
      {"PutNatInfo outside port", 65535, 65536,
       [](orva_rpc_bodybuf *b, size_t n) {
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 0, 0, 0, nullptr, 2, "10.0.0.1", 1, "1.2.3.4",
                                             static_cast<uint32_t>(n));
       }},
      {"PutNatInfo UPnP port", 65535, 65536,
       [](orva_rpc_bodybuf *b, size_t n) {
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 1, 6, static_cast<uint32_t>(n), "1.1.1.1", 2,
                                             "10.0.0.1", 1, "1.2.3.4", 1);
       }},
      {"PutNatInfo local IP text", 15, 16,
       [](orva_rpc_bodybuf *b, size_t n) {
         // IP texts are bounded at 15 characters, the length of 255.255.255.255. Fifteen 1s also
         // pass, so this limit is one of length only.
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 0, 0, 0, nullptr, 2, s(n, '1').c_str(), 1,
                                             "1.2.3.4", 1);
       }},
      {"PutNatInfo UPnP status", 1, 2,
       [](orva_rpc_bodybuf *b, size_t n) {
         // The UPnP status is 0 or 1; 2 is refused.
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", static_cast<uint32_t>(n), 6, 80, "1.1.1.1", 2,
                                             "10.0.0.1", 1, "1.2.3.4", 1);
       }},
      {"PutNatInfo auth type", 2, 3,
       [](orva_rpc_bodybuf *b, size_t n) {
         // Auth types above 2 are refused.
         return PutNatInfo_RpcRequest_encode(b, static_cast<uint32_t>(n), "d", "h", "u", "p", 0, 0, 0, nullptr, 2,
                                             "10.0.0.1", 1, "1.2.3.4", 1);
       }},
      {"CheckSecurityKey key", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         return CheckSecurityKey_RpcRequest_encode(b, 2, "", "", "u", "p", s(n).c_str());
       }},
      {"AppLog body", 699, 700,
       [](orva_rpc_bodybuf *b, size_t n) {
         // The AppLog body text may hold up to 699 characters.
         return AppLog_RpcRequest_encode(b, 2, nullptr, nullptr, "u", "p", nullptr, 0, s(n).c_str());
       }},
      {"ConnLog server id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // ConnLog is sent with owner type 3 and all four credentials null; only the server id is
         // bounded here.
         return ConnLog_RpcRequest_encode(b, 3, nullptr, nullptr, nullptr, nullptr, s(n).c_str(), 0, 0, "x");
       }},
      {"AppLog owner", 3, 4,
       [](orva_rpc_bodybuf *b, size_t n) {
         // AppLog accepts owner types up to 3 and refuses 4.
         return AppLog_RpcRequest_encode(b, static_cast<uint32_t>(n), "d", "h", "u", "p", "s", 0, "x");
       }},
      {"P2pInit local port", 65535, 65536,
       [](orva_rpc_bodybuf *b, size_t n) {
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", "p", "dev", "10.0.0.2", static_cast<uint32_t>(n), 1, 0,
                                          nullptr, 2, "1.2.3.4");
       }},
      {"P2pInit request id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // The request id of P2pInit has the 48-character bound.
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", "p", s(n).c_str(), "10.0.0.2", 5, 1, 0, nullptr, 2,
                                          "1.2.3.4");
       }},
      {"P2pInit outside IP", 15, 16,
       [](orva_rpc_bodybuf *b, size_t n) {
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", "p", "d", "10.0.0.2", 5, 1, 0, nullptr, 2,
                                          s(n, '9').c_str());
       }},
      {"P2pConn key", 48, 49, [](orva_rpc_bodybuf *b, size_t n) { return P2pConn_RpcRequest_encode(b, s(n).c_str()); }},
      {"RelayInit request id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         return RelayInit_RpcRequest_encode(b, 2, "", "", "u", "p", s(n).c_str(), nullptr);
       }},
      {"RelayInit device key", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // The device form of RelayInit, type 1 with null user credentials, sends a device key
         // bounded at 48 characters.
         return RelayInit_RpcRequest_encode(b, 1, "d", "h", nullptr, nullptr, "d", s(n).c_str());
       }},
      {"LocalAuth user name", 384, 385,
       [](orva_rpc_bodybuf *b, size_t n) { return LocalAuth_RpcRequest_encode(b, s(n).c_str(), "p"); }},
      {"LocalAuth password", 384, 385,
       [](orva_rpc_bodybuf *b, size_t n) { return LocalAuth_RpcRequest_encode(b, "u", s(n).c_str()); }},
      {"LocalAuth answer key", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return LocalAuth_RpcResponse_encode(b, 0, s(n).c_str()); }},
      {"EchoTest answer text", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return EchoTest_RpcResponse_encode(b, s(n).c_str()); }},
      {"EchoTest check text", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return EchoTest_RpcRequest_encode(b, s(n).c_str()); }},
      {"MsInit user name", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) { return MsInit_RpcRequest_encode(b, s(n).c_str(), "p", "d"); }},
      {"MsInit request id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return MsInit_RpcRequest_encode(b, "u", "p", s(n).c_str()); }},
      {"LogCollect check text", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return LogCollect_RpcRequest_encode(b, s(n).c_str()); }},
      {"SearchDevice device id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return SearchDevice_RpcRequest_encode(b, s(n).c_str()); }},
      {"SearchNVR device id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return SearchNVR_RpcRequest_encode(b, s(n).c_str()); }},
      {"SearchApp check text", 128, 129,
       [](orva_rpc_bodybuf *b, size_t n) { return SearchApp_RpcRequest_encode(b, s(n).c_str(), "dev"); }},
      {"GetConnHelp password", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         orva_devid_slot ids[1] = {"a"};
         // The GetConnHelp password has the same 59-character bound as its user name.
         return GetConnHelp_RpcRequest_encode(b, "u", s(n).c_str(), 1, ids);
       }},
      {"PutNatInfo outside IP text", 15, 16,
       [](orva_rpc_bodybuf *b, size_t n) {
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 0, 0, 0, nullptr, 2, "10.0.0.1", 1,
                                             s(n, '2').c_str(), 1);
       }},
      {"PutNatInfo UPnP address text", 15, 16,
       [](orva_rpc_bodybuf *b, size_t n) {
         // Status 1 makes the encoder send the UPnP address at all, since
         // NatInfoSendsUpnpFieldsOnlyWhenMapped shows it being left out under status 0.
         return PutNatInfo_RpcRequest_encode(b, 2, "", "", "u", "p", 1, 6, 80, s(n, '3').c_str(), 2, "10.0.0.1", 1,
                                             "1.2.3.4", 1);
       }},
      {"P2pInit local IP text", 15, 16,
       [](orva_rpc_bodybuf *b, size_t n) {
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", "p", "d", s(n, '4').c_str(), 5, 1, 0, nullptr, 2,
                                          "1.2.3.4");
       }},
      {"P2pInit UPnP status", 1, 2,
       [](orva_rpc_bodybuf *b, size_t n) {
         // P2pInit takes a UPnP status of 0 or 1 just as PutNatInfo does.
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", "p", "d", "10.0.0.2", 5, 1, static_cast<uint32_t>(n),
                                          "1.1.1.1", 2, "1.2.3.4");
       }},
      {"P2pInit password", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         return P2pInit_RpcRequest_encode(b, 2, "", "", "u", s(n).c_str(), "d", "10.0.0.2", 5, 1, 0, nullptr, 2,
                                          "1.2.3.4");
       }},
      {"MsInit password", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) { return MsInit_RpcRequest_encode(b, "u", s(n).c_str(), "d"); }},
      {"AppLog device id (device owner)", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // AppLog's owner type picks which credentials are bounded: type 1 the device id, type 2
         // the user name.
         return AppLog_RpcRequest_encode(b, 1, s(n).c_str(), "h", nullptr, nullptr, nullptr, 0, "x");
       }},
      {"AppLog user name (user owner)", 59, 60,
       [](orva_rpc_bodybuf *b, size_t n) {
         return AppLog_RpcRequest_encode(b, 2, nullptr, nullptr, s(n).c_str(), "p", nullptr, 0, "x");
       }},
      {"LogCollect answer text", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return LogCollect_RpcResponse_encode(b, s(n).c_str()); }},
      {"P2pHb device hid", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) {
         // The device form of P2pHb bounds the hid at 48 characters.
         return P2pHb_RpcRequest_encode(b, 1, "d", s(n).c_str(), nullptr, nullptr, 1);
       }},
      {"SearchApp device id", 48, 49,
       [](orva_rpc_bodybuf *b, size_t n) { return SearchApp_RpcRequest_encode(b, "chk", s(n).c_str()); }},
  };
  // Each encoder runs into its own zeroed body at both sizes, so a refused encode cannot disturb
  // the accepted one.
  for (const Limit &l : limits) {
    orva_rpc_bodybuf ok = fresh(), bad = fresh();
    EXPECT_TRUE(l.encode(&ok, l.ok)) << l.what << " at " << l.ok;
    // The accepted message must still fit the body buffer.
    EXPECT_LE(ok.len, sizeof ok.buf) << l.what;
    EXPECT_FALSE(l.encode(&bad, l.bad)) << l.what << " at " << l.bad;
  }
}

TEST(PlatformMessages, CredentialsFieldsByType) {
  struct Case {
    uint32_t type;
    // The case struct records which credential fields the decoded request must carry.
    bool lookup;  // c2sGetServ also sends the asked device for a user
    bool id, hid, user, pass;
  } cases[] = {
      {2, false, false, false, true, true},
      {1, false, true, true, false, false},
      {2, true, true, false, true, true},
  };
  for (const Case &c : cases) {
    orva_rpc_bodybuf b = fresh();
    GetRelayServs_RpcRequest r;
    if (c.lookup) {
      uint32_t k = 2;
      // With type 2, c2sGetServ sends the device id even though it is empty and leaves out the hid
      // it was given, besides the user name and password.
      ASSERT_TRUE(c2sGetServ_RpcRequest_encode(&b, c.type, "", "hid", "user", "pw", 1, &k, nullptr));
      c2sGetServ_RpcRequest g;
      ASSERT_TRUE(pbdecode(c2sGetServ_RpcRequest_fields, b, &g));
      EXPECT_EQ(g.has_device_id, c.id);
      EXPECT_EQ(g.has_device_hid, c.hid);
      EXPECT_EQ(g.has_user_name, c.user);
      EXPECT_EQ(g.has_user_pass, c.pass);
      EXPECT_FALSE(g.has_ver);  // no version text given: field 9 left out
      continue;
    }
    // GetRelayServs sends only the fields of the chosen type: type 2 the user name and password,
    // type 1 the device id and hid, whatever else is passed.
    ASSERT_TRUE(GetRelayServs_RpcRequest_encode(&b, c.type, "dev", "hid", "user", "pw"));
    ASSERT_TRUE(pbdecode(GetRelayServs_RpcRequest_fields, b, &r));
    EXPECT_EQ(r.auth_type, c.type);
    EXPECT_EQ(r.has_device_id, c.id);
    EXPECT_EQ(r.has_device_hid, c.hid);
    EXPECT_EQ(r.has_user_name, c.user);
    EXPECT_EQ(r.has_user_pass, c.pass);
  }
}

TEST(PlatformMessages, NatInfoSendsUpnpFieldsOnlyWhenMapped) {
  for (uint32_t status : {0u, 1u}) {
    orva_rpc_bodybuf b = fresh();
    // Arguments in order: auth type, device id, hid, user, password, UPnP status, protocol 6, UPnP
    // port 8080, UPnP address, NAT type 4, local IP and port, outside IP and port.
    ASSERT_TRUE(PutNatInfo_RpcRequest_encode(&b, 2, "", "", "u", "p", status, 6, 8080, "1.2.3.4", 4, "10.0.0.5", 5000,
                                             "5.6.7.8", 6000));
    PutNatInfo_RpcRequest r;
    ASSERT_TRUE(pbdecode(PutNatInfo_RpcRequest_fields, b, &r));
    EXPECT_EQ(r.nat_info.has_upnp_proto, status == 1);
    EXPECT_EQ(r.nat_info.has_upnp_port, status == 1);
    EXPECT_EQ(r.nat_info.has_upnp_ipaddr, status == 1);
    // The NAT type and the outside address and port are sent under either status.
    EXPECT_EQ(r.nat_info.nat_type, 4u);
    EXPECT_STREQ(r.nat_info.outside_ip, "5.6.7.8");
    EXPECT_EQ(r.nat_info.outside_port, 6000u);
  }
}

TEST(PlatformMessages, P2pInitCarriesTheShortNatInformation) {
  orva_rpc_bodybuf b = fresh();
  ASSERT_TRUE(
      P2pInit_RpcRequest_encode(&b, 2, "", "", "u", "p", "DEV1", "10.0.0.2", 40000, 1, 0, nullptr, 3, "5.6.7.8"));
  P2pInit_RpcRequest r;
  ASSERT_TRUE(pbdecode(P2pInit_RpcRequest_fields, b, &r));
  EXPECT_TRUE(r.has_init_arg11);
  EXPECT_EQ(r.init_arg11, 1u);
  // The P2pInit NAT information carries the type and both IP texts. UPnP status 0 with a null
  // address sends no UPnP address.
  ASSERT_TRUE(r.has_nat_info);
  EXPECT_EQ(r.nat_info.nat_type, 3u);
  EXPECT_STREQ(r.nat_info.local_ip, "10.0.0.2");
  EXPECT_STREQ(r.nat_info.outside_ip, "5.6.7.8");
  EXPECT_FALSE(r.nat_info.has_upnp_ipaddr);
}

TEST(PlatformMessages, DecodersRefuseWhatExceedsTheirFields) {
  // GetConnHelp answers with 4 entries decode, with 5 they are refused.
  GetConnHelp_RpcResponse four = GetConnHelp_RpcResponse_init_zero;
  // Four entries are the most the answer holds; each gets a device id and local IP so that it
  // encodes to real bytes.
  four.infos_count = 4;
  for (auto &e : four.infos) {
    std::strcpy(e.device_id, "dev");
    std::strcpy(e.local_ip, "10.0.0.1");
  }
  std::strcpy(four.outside_ip, "1.2.3.4");
  orva_rpc_bodybuf b4 = pbencode(GetConnHelp_RpcResponse_fields, four);
  GetConnHelp_RpcResponse out;
  EXPECT_TRUE(GetConnHelp_RpcResponse_decode(&out, &b4));
  EXPECT_EQ(out.infos_count, 4u);
  // A fifth entry: the first entry's bytes once more (field 1 is the repeated entry).
  orva_rpc_bodybuf one = pbencode(ConnHelpInfo_fields, four.infos[0]);
  orva_rpc_bodybuf b5 = b4;
  b5.buf[b5.len++] = 0x0a;
  b5.buf[b5.len++] = static_cast<uint8_t>(one.len);
  std::memcpy(b5.buf + b5.len, one.buf, one.len);
  b5.len += one.len;
  // One entry too many makes the whole answer fail to decode, not just the extra entry.
  EXPECT_FALSE(GetConnHelp_RpcResponse_decode(&out, &b5));

  // A P2pInit answer without any field decodes (all optional).
  orva_rpc_bodybuf empty = fresh();
  P2pInit_RpcResponse p;
  // Every P2pInit answer field is optional, so an empty body decodes with the security key flag
  // clear.
  EXPECT_TRUE(P2pInit_RpcResponse_decode(&p, &empty));
  EXPECT_FALSE(p.has_security_key);

  struct Case {
    const char *what;
    std::function<orva_rpc_bodybuf()> make;
    std::function<bool(const orva_rpc_bodybuf &)> decode;
  } cases[] = {
      {"LocalAuth answer without its auth code", [] { return fresh(); },
       [](const orva_rpc_bodybuf &b) {
         LocalAuth_RpcResponse r;
         // An empty body lacks the auth code, and this decode must refuse it.
         return LocalAuth_RpcResponse_decode(&r, &b);
       }},
      {"security key of 49 characters",
       [] {
         // field 2 (string) of 49 bytes after auth_code 0
         orva_rpc_bodybuf b = fresh();
         // The key is one character over the 48 that LocalAuth's answer key encoder accepts.
         uint8_t head[] = {0x08, 0x00, 0x12, 49};
         std::memcpy(b.buf, head, sizeof head);
         std::memset(b.buf + sizeof head, 'k', 49);
         b.len = sizeof head + 49;
         return b;
       },
       [](const orva_rpc_bodybuf &b) {
         LocalAuth_RpcResponse r;
         return LocalAuth_RpcResponse_decode(&r, &b);
       }},
      {"search answer serial number of 129 characters",
       [] {
         SearchDevice_RpcResponse r = SearchDevice_RpcResponse_init_zero;
         orva_rpc_bodybuf b = pbencode(SearchDevice_RpcResponse_fields, r);
         // replace the empty sn (0a 00) by one of 129 bytes
         orva_rpc_bodybuf big = fresh();
         big.buf[0] = 0x0a;
         // 0x81 0x01 is the varint for 129: 1 plus 1 times 128.
         big.buf[1] = 0x81;
         big.buf[2] = 0x01;
         std::memset(big.buf + 3, 's', 129);
         // Skips the first two bytes, which the encoder wrote as the empty sn, so the record's
         // other fields follow unchanged. 132 is 3 header bytes plus 129.
         std::memcpy(big.buf + 132, b.buf + 2, b.len - 2);
         big.len = 132 + b.len - 2;
         return big;
       },
       [](const orva_rpc_bodybuf &b) {
         SearchDevice_RpcResponse r;
         return SearchDevice_RpcResponse_decode(&r, &b);
       }},
      {"body length beyond the buffer",
       [] {
         orva_rpc_bodybuf b = fresh();
         // A length one past the buffer must be refused before any byte is read.
         b.len = sizeof b.buf + 1;
         return b;
       },
       [](const orva_rpc_bodybuf &b) {
         MsInit_RpcResponse r;
         return MsInit_RpcResponse_decode(&r, &b);
       }},
  };
  for (auto &c : cases) EXPECT_FALSE(c.decode(c.make())) << c.what;
}

TEST(PlatformMessages, SearchAnswerWithoutChannelCount) {
  SearchDevice_RpcResponse r = SearchDevice_RpcResponse_init_zero;
  std::strcpy(r.sn, "SN1");
  std::strcpy(r.device_id, "CAM1");
  r.device_type = 1;
  orva_rpc_bodybuf b = fresh();
  ASSERT_TRUE(SearchDevice_RpcResponse_encode(&b, &r));
  SearchDevice_RpcResponse out;
  // A camera answer without a channel count decodes through the recorder decoder, with the flag
  // clear and the count 0.
  ASSERT_TRUE(SearchNVR_RpcResponse_decode(&out, &b));
  EXPECT_FALSE(out.has_channel_num);
  EXPECT_EQ(out.channel_num, 0u);
  EXPECT_STREQ(out.device_id, "CAM1");
}

TEST(PlatformMessages, RepeatedFieldsOfAnswersAtTheirLimits) {
  // One more element than a field holds: the whole answer is refused.
  struct Case {
    const char *what;
    std::function<orva_rpc_bodybuf(int)> make;  // an answer with n elements
    std::function<bool(const orva_rpc_bodybuf &)> decode;
    // The most elements the field holds; the case with max passes and the one with max + 1 must be
    // refused.
    int max;
  } cases[] = {
      {"server entries",
       [](int n) {
         SrvInfo e = SrvInfo_init_zero;
         std::strcpy(e.srv_ip, "127.0.0.1");
         return repeatedField1(n, pbencode(SrvInfo_fields, e));
       },
       [](const orva_rpc_bodybuf &b) {
         c2sGetServ_RpcResponse r;
         return c2sGetServ_RpcResponse_decode(&r, &b);
       },
       6},
      {"relay entries",
       [](int n) {
         RelaySrvInfo e = RelaySrvInfo_init_zero;
         std::strcpy(e.srv_ip, "1.1.1.1");
         return repeatedField1(n, pbencode(RelaySrvInfo_fields, e));
       },
       [](const orva_rpc_bodybuf &b) {
         GetRelayServs_RpcResponse r;
         return GetRelayServs_RpcResponse_decode(&r, &b);
       },
       30},
      {"heartbeat texts",
       [](int n) {
         orva_rpc_bodybuf b = fresh();
         for (int i = 0; i < n; ++i) {
           b.buf[b.len++] = 0x0a;
           // Each entry is the two-character text "id" as field 1, four bytes in all, so 11
           // entries take 44 bytes.
           b.buf[b.len++] = 2;
           b.buf[b.len++] = 'i';
           b.buf[b.len++] = 'd';
         }
         return b;
       },
       [](const orva_rpc_bodybuf &b) {
         P2pHb_RpcResponse r;
         return P2pHb_RpcResponse_decode(&r, &b);
       },
       10},
      {"NAT probe text (characters)",
       [](int n) {
         orva_rpc_bodybuf b = fresh();
         b.buf[0] = 0x0a;
         // A two-byte varint for n: 256 is 0x80 0x02 and 257 is 0x81 0x02. The form holds only for
         // n from 128 to 16383, which the 256 and 257 used here satisfy.
         b.buf[1] = static_cast<uint8_t>(0x80 | (n & 0x7f));
         b.buf[2] = static_cast<uint8_t>(n >> 7);
         std::memset(b.buf + 3, 'N', static_cast<size_t>(n));
         // 3 bytes of key and length, then the n characters.
         b.len = 3 + static_cast<uint64_t>(n);
         return b;
       },
       [](const orva_rpc_bodybuf &b) {
         NatCheckData_RpcRequest r;
         return NatCheckData_RpcRequest_decode(&r, &b);
       },
       256},
  };
  for (auto &c : cases) {
    EXPECT_TRUE(c.decode(c.make(c.max))) << c.what << " at " << c.max;
    EXPECT_FALSE(c.decode(c.make(c.max + 1))) << c.what << " at " << c.max + 1;
  }
}
