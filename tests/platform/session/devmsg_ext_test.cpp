// Recorder, channel-name, flight, smart-home and media-server lookup messages: limits,
// caps and refusals, optional fields, and the device's halves reading what the client
// wrote (and the client's halves refusing lists past their arrays).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "session/devmsg_ext.h"
#include "session/exchange.h"
#include "session/mslive.h"

using namespace orva::session;

namespace {

std::string chars(size_t n) { return std::string(n, 'a'); }

// Joined encodings are one message whose lists are joined: a way to build answers with
// lists longer than any encoder would write.
Body twice(const Body &b) {
  Body out = b;
  std::memcpy(out.buf + b.len, b.buf, b.len);
  out.len = b.len * 2;
  return out;
}

struct Limit {
  const char *name;
  size_t limit;  // longest accepted text
  std::function<bool(const char *)> encode;
};

TEST(DevMsgExt, TextsUpToTheirLimitPassLongerOnesAreRefused) {
  Body b{};
  const Limit limits[] = {
      {"SetChanName", 127, [&](const char *t) { return SetChanName_RpcRequest_encode(&b, 1, t); }},
      {"GetChanName answer", 127, [&](const char *t) { return GetChanName_RpcResponse_encode(&b, t); }},
      {"NvrSetDevInfo alias", 128,
       [&](const char *t) { return NvrSetDevInfo_RpcRequest_encode(&b, 1, t, nullptr, nullptr, 0); }},
      {"NvrSetDevInfo username", 384,
       [&](const char *t) { return NvrSetDevInfo_RpcRequest_encode(&b, 1, nullptr, t, nullptr, 0); }},
      {"NvrGetDevInfo device_id", 48,
       [&](const char *t) { return NvrGetDevInfo_RpcResponse_encode(&b, 1, t, "a", "u", "p", 0, 1); }},
      {"NvrGetDevInfo userpass", 384,
       [&](const char *t) { return NvrGetDevInfo_RpcResponse_encode(&b, 1, "d", "a", "u", t, 0, 1); }},
      {"NvrDevAuthInfo ip", 15,
       [&](const char *t) { return NvrDevAuthInfo_RpcResponse_encode(&b, "d", "u", "p", t, 80); }},
      {"NvrDevAuthInfo username", 384,
       [&](const char *t) { return NvrDevAuthInfo_RpcResponse_encode(&b, "d", t, "p", "1.2.3.4", 80); }},
      {"MakePair sensor_id", 48, [&](const char *t) { return MakePair_v1_RpcRequest_encode(&b, t); }},
      {"DelPair sensor_id", 48, [&](const char *t) { return DelPair_RpcRequest_encode_v1(&b, t); }},
      {"SetSensorName name", 48, [&](const char *t) { return SetSensorName_RpcRequest_encode_v1(&b, "s", t); }},
      {"SetEvent event_arg", 511,
       [&](const char *t) { return SetEvent_RpcRequest_encode_v1(&b, "s", 1, 2, 3, t ? t : ""); }},
      {"SetEventLink ans_sensor_id", 48,
       [&](const char *t) { return SetEventLink_RpcRequest_encode_v1(&b, 1, "s", 2, t, 3, 4, nullptr); }},
      {"GetEventLink event_arg", 511,
       [&](const char *t) { return GetEventLink_RpcResponse_encode_v1(&b, "s", 1, "a", 2, 3, t ? t : ""); }},
      {"ListEventLink sensor_id", 48, [&](const char *t) { return ListEventLink_RpcRequest_encode_v1(&b, t, 1); }},
  };
  for (const Limit &l : limits) {
    EXPECT_TRUE(l.encode(chars(l.limit).c_str())) << l.name;
    EXPECT_LE(b.len, size_t(ORVA_RPC_BODY_CLEAR_MAX)) << l.name;  // still fits an enciphered body
    EXPECT_FALSE(l.encode(chars(l.limit + 1).c_str())) << l.name;
  }
}

TEST(DevMsgExt, ChannelListsAreCutAt128AndListsPastTheirArraysDoNotDecode) {
  Body b{};
  std::vector<uint32_t> chans(200);
  for (size_t i = 0; i < chans.size(); ++i) chans[i] = uint32_t(i + 1);
  ASSERT_TRUE(NvrAddDevs_RpcRequest_encode(&b, chans.size(), chans.data()));
  orva_dev_NvrChannelList list;
  ASSERT_TRUE(NvrAddDevs_RpcRequest_decode(&list, b));
  EXPECT_EQ(list.ch_no_count, 128u);
  EXPECT_EQ(list.ch_no[127], 128u);
  ASSERT_TRUE(NvrDelDevs_RpcRequest_encode(&b, 0, chans.data()));
  EXPECT_EQ(b.len, 0u);  // no field at all
  ASSERT_TRUE(NvrListDevs_RpcResponse_encode(&b, 65, chans.data()));
  EXPECT_FALSE(NvrListDevs_RpcResponse_decode(&list, twice(b)));  // 130 numbers

  std::vector<orva_waypoint> points(30, orva_waypoint{1, 0.5, -1.25, 3.0, 2});
  ASSERT_TRUE(SetWayPoint_RpcRequest_encode(&b, 1, points.size(), points.data()));
  orva_dev_SetWayPointRequest set;
  ASSERT_TRUE(SetWayPoint_RpcRequest_decode(&set, b));
  EXPECT_EQ(set.points_count, 24u);
  EXPECT_EQ(set.points[23].tag3, 0.5);  // doubles arrive as sent
  EXPECT_EQ(set.points[23].tag4, -1.25);
  ASSERT_TRUE(SetWayPoint_RpcRequest_encode(&b, 1, 0, nullptr));
  ASSERT_TRUE(SetWayPoint_RpcRequest_decode(&set, b));
  EXPECT_EQ(set.points_count, 0u);
  ASSERT_TRUE(GetWayPoint_RpcResponse_encode(&b, 13, points.data(), 5));
  orva_dev_GetWayPointResponse got;
  EXPECT_FALSE(GetWayPoint_RpcResponse_decode(&got, twice(b)));  // 26 points

  char ids[17][49];
  for (int i = 0; i < 17; ++i) std::snprintf(ids[i], sizeof ids[i], "sensor-%02d", i);
  EXPECT_FALSE(ListSensor_RpcResponse_encode_v1(&b, ids, 17, 1));  // refused, not cut
  ASSERT_TRUE(ListSensor_RpcResponse_encode_v1(&b, ids, 9, 1));
  orva_dev_ListSensorResponse sensors;
  EXPECT_FALSE(ListSensor_RpcResponse_decode_v1(&sensors, twice(b)));  // 18 ids
  std::vector<uint32_t> links(161, 7);
  EXPECT_FALSE(ListEventLink_RpcResponse_encode_v1(&b, links.data(), 161));
  EXPECT_FALSE(SetEventLink_RpcResponse_encode_v1(&b, 1, links.data(), 161, nullptr));
  std::vector<orva_sensor_switch> sw(9);
  EXPECT_FALSE(GetSensorStatus_RpcResponse_encode_v1(&b, "n", 1, nullptr, nullptr, nullptr, nullptr, nullptr, sw.data(),
                                                     sw.size(), nullptr));
}

TEST(DevMsgExt, OptionalFieldsAreSentAsTheirRulesSay) {
  Body b{};
  // Set device info: null alias and tag 5 of 2 leave only the channel.
  ASSERT_TRUE(NvrSetDevInfo_RpcRequest_encode(&b, 3, nullptr, nullptr, nullptr, 2));
  EXPECT_EQ(b.len, 2u);
  orva_dev_NvrSetDevInfoRequest set;
  ASSERT_TRUE(NvrSetDevInfo_RpcRequest_decode(&set, b));
  EXPECT_FALSE(set.has_alias || set.has_username || set.has_userpass || set.has_tag5);
  // Get device info: tag 7 only when 0 or 1; absent it reads 0.
  ASSERT_TRUE(NvrGetDevInfo_RpcResponse_encode(&b, 1, "d", "a", "u", "p", 4, 2));
  orva_dev_NvrGetDevInfoResponse info;
  ASSERT_TRUE(NvrGetDevInfo_RpcResponse_decode(&info, b));
  EXPECT_FALSE(info.has_tag7);
  EXPECT_EQ(info.tag7, 0u);
  // Flight control: every value, zeros included (the channel and seven values, two bytes each).
  const uint32_t zeros[7] = {};
  ASSERT_TRUE(FlightControl_RpcRequest_encode(&b, 0, zeros));
  EXPECT_EQ(b.len, 16u);
  // Set event without an argument: fields 1, 2, 12 and 21 only.
  ASSERT_TRUE(SetEvent_RpcRequest_encode_v1(&b, "s1", 1, 2, 3, nullptr));
  orva_dev_SetEventRequest ev;
  ASSERT_TRUE(SetEvent_RpcRequest_decode_v1(&ev, b));
  EXPECT_FALSE(ev.has_event_arg);
  EXPECT_EQ(ev.tag21, 3u);
  // Set event link answer without tag 3.
  const uint32_t ids[2] = {4, 9};
  ASSERT_TRUE(SetEventLink_RpcResponse_encode_v1(&b, 1, ids, 2, nullptr));
  orva_dev_SetEventLinkResponse link;
  ASSERT_TRUE(SetEventLink_RpcResponse_decode_v1(&link, b));
  EXPECT_FALSE(link.has_tag3);
  EXPECT_EQ(link.loop_eventlink_ids[1], 9u);
  // A sensor status: a negative int32 takes ten bytes, floats arrive as sent, missing
  // groups stay absent.
  const orva_sensor_group11 g11{true, -3};
  const orva_sensor_group12 g12{true, 21.5f, false, 0};
  const uint32_t tag6 = 8;
  ASSERT_TRUE(GetSensorStatus_RpcResponse_encode_v1(&b, "Kitchen", 1, &tag6, nullptr, &g11, &g12, nullptr, nullptr, 0,
                                                    nullptr));
  orva_dev_GetSensorStatusResponse st;
  ASSERT_TRUE(GetSensorStatus_RpcResponse_decode_v1(&st, b));
  EXPECT_EQ(st.status.group11.tag20, -3);
  EXPECT_FLOAT_EQ(st.status.group12.tag26, 21.5f);
  EXPECT_FALSE(st.status.group12.has_tag27);
  EXPECT_FALSE(st.status.has_group10);
  EXPECT_FALSE(st.status.has_group15);
  EXPECT_STREQ(st.status.sensor_name, "Kitchen");
}

TEST(DevMsgExt, MediaServerLookupLimits) {
  Body b{};
  char ids[11][49];
  for (int i = 0; i < 11; ++i) std::snprintf(ids[i], sizeof ids[i], "%s", chars(48).c_str());
  ASSERT_TRUE(GetMsInfo_RpcRequest_encode(&b, chars(59).c_str(), chars(59).c_str(), 10, ids));
  EXPECT_LE(b.len, size_t(ORVA_RPC_BODY_CLEAR_MAX));
  EXPECT_FALSE(GetMsInfo_RpcRequest_encode(&b, "u", "p", 11, ids));
  EXPECT_FALSE(GetMsInfo_RpcRequest_encode(&b, chars(60).c_str(), "p", 1, ids));
  EXPECT_FALSE(GetMsInfo_RpcRequest_encode(&b, "u", chars(60).c_str(), 1, ids));
  // Null credentials are left out.
  ASSERT_TRUE(GetMsInfo_RpcRequest_encode(&b, nullptr, nullptr, 1, ids));
  EXPECT_EQ(b.len, 50u);
  // An answer of eleven entries does not decode.
  GetMsInfo_RpcResponse rsp = GetMsInfo_RpcResponse_init_zero;
  Body junk{};
  junk.len = 3;
  junk.buf[0] = 0x0a;  // field 1, length-delimited
  junk.buf[1] = 0x40;  // 64 bytes announced, 1 present
  EXPECT_FALSE(GetMsInfo_RpcResponse_decode(&rsp, junk));
}

// Every command of the library has its one entry: a function name, its own method, and a
// request of its own unless it sends something else.
TEST(CommandTable, EveryCommandHasItsEntryAndItsLines) {
  std::set<std::string> methods;
  for (int c = 0; c < int(Cmd::Count); ++c) {
    const CommandSpec &spec = command(Cmd(c));
    ASSERT_NE(spec.fn, nullptr) << c;
    ASSERT_NE(spec.method, nullptr) << c;
    EXPECT_EQ(std::string(spec.fn).rfind("Orva", 0), 0u) << spec.fn;
    EXPECT_TRUE(spec.encode || spec.send) << spec.fn;
    EXPECT_TRUE(spec.decode || !spec.out_size || spec.zero != Zero::Never) << spec.fn;
    // The entry's own lines lead with its name (a line copied from a neighbour would not)
    // and end their line.
    const std::string lead = std::string(spec.fn) + " ";
    for (const char *line : {spec.encode_line, spec.queue_line, spec.decode_line}) {
      if (!line) continue;
      const std::string l(line);
      EXPECT_EQ(l.rfind(lead, 0), 0u) << l;
      EXPECT_EQ(l.back(), '\n') << l;
    }
    EXPECT_TRUE(spec.queue_line) << spec.fn;
    EXPECT_EQ(spec.encode_line != nullptr, spec.encode != nullptr) << spec.fn;
    EXPECT_EQ(spec.decode_line != nullptr, spec.decode != nullptr) << spec.fn;
    if (c != int(Cmd::GetScreenV2)) {  // GetScreen has two entries: the snapshot and its v2 form
      EXPECT_TRUE(methods.insert(spec.method).second) << spec.method;
    }
  }
  EXPECT_EQ(methods.size(), size_t(Cmd::Count) - 1);
}

}  // namespace
