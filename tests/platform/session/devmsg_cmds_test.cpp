// Settings, record, plan and on-screen-display messages: text limits, list caps, entries
// left empty, optional fields, and the device's halves reading what the client wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/devmsg.h"

using namespace orva::session;

namespace {

// Tests the device-message encoders and decoders for settings, recording, plans and on-screen
// display. Each test encodes into one Body, checks the encoder's true or false verdict, then
// decodes that same Body into the generated request or response struct and compares fields. The
// cases cover the longest text each field takes, lists cut at their cap, entries sent empty when
// one item is too long, fields left out when null or zero, a hand-built record whose string
// overruns its field, and range checks on display values. chars builds test strings of a given
// length.
std::string chars(size_t n) { return std::string(n, 'a'); }

// One row of the text-limit table: a label for failure output, the longest accepted length, and a
// lambda that puts the text under test into one field and short fillers into every other field.
struct Limit {
  const char *name;
  size_t limit;  // longest accepted text
  std::function<bool(const char *)> encode;
};

// For each field, a text of exactly limit characters must encode and one more character must be
// refused. For example, the SetNetinfo address fields take 15 characters, the length of
// 255.255.255.255.
TEST(DevMsgCmds, TextsUpToTheirLimitPassLongerOnesAreRefused) {
  // Every lambda captures this Body by reference, so each encode overwrites it and b.len reflects
  // the latest call.
  Body b{};
  const Limit limits[] = {
      {"SetWifi essid", 32, [&](const char *t) { return SetWifi_RpcRequest_encode(&b, 0, t, "k", 6); }},
      {"SetWifi auth_key", 64, [&](const char *t) { return SetWifi_RpcRequest_encode(&b, 0, "n", t, 6); }},
      {"GetWifi essid", 32, [&](const char *t) { return GetWifi_RpcResponse_encode(&b, t, "k", 6); }},
      {"SetNetinfo ipaddr", 15,
       [&](const char *t) { return SetNetinfo_RpcRequest_encode(&b, 0, 0, t, "m", "g", 0, "d", "e", 80); }},
      {"SetNetinfo dns_name2", 15,
       [&](const char *t) { return SetNetinfo_RpcRequest_encode(&b, 0, 0, "i", "m", "g", 0, "d", t, 80); }},
      {"GetNetinfo gateway", 15,
       [&](const char *t) { return GetNetinfo_RpcResponse_encode(&b, 0, "i", "m", t, 0, "d", "e", 80); }},
      {"SetWifiAp netmask", 15,
       [&](const char *t) { return SetWifiAp_RpcRequest_encode(&b, 0, 1, "i", t, "g", "d", "e", "n", "k", 6); }},
      {"SetWifiAp auth_key", 64,
       [&](const char *t) { return SetWifiAp_RpcRequest_encode(&b, 0, 1, "i", "m", "g", "d", "e", "n", t, 6); }},
      {"SetTime time_zone", 64,
       [&](const char *t) { return SetTime_RpcRequest_encode(&b, 0, 1, t, nullptr, nullptr); }},
      {"SetTime ntpServer1", 256, [&](const char *t) { return SetTime_RpcRequest_encode(&b, 0, 1, "z", t, nullptr); }},
      {"GetTime ntpServer2", 256, [&](const char *t) { return GetTime_RpcResponse_encode(&b, 1, "z", "n", t); }},
      {"GetBaseinfo orva_id", 48,
       [&](const char *t) { return GetBaseinfo_RpcResponse_encode(&b, t, "a", "s", "d", "r", 0, 0, 1, 1); }},
      {"GetBaseinfo rom_ver", 128,
       [&](const char *t) { return GetBaseinfo_RpcResponse_encode(&b, "i", "a", "s", "d", t, 0, 0, 1, 1); }},
      {"RecPlanSet start_time", 32,
       [&](const char *t) { return RecPlanSet_RpcRequest_encode(&b, 0, 1, 0, nullptr, t, "e", 1); }},
      {"RecPlanSet end_time", 32,
       [&](const char *t) { return RecPlanSet_RpcRequest_encode(&b, 0, 1, 0, nullptr, "s", t, 1); }},
  };
  for (const Limit &l : limits) {
    EXPECT_TRUE(l.encode(chars(l.limit).c_str())) << l.name;
    // At this point b holds the successful longest-text encode, so its size is checked against
    // 1000 bytes before the refused call runs.
    EXPECT_LE(b.len, 1000u) << l.name;
    EXPECT_FALSE(l.encode(chars(l.limit + 1).c_str())) << l.name;
    // Only the two NTP server rows are optional. A null there leaves the field out and the encode
    // succeeds; for every other row, a null fails the encode.
    const bool optional = std::strstr(l.name, "ntpServer") != nullptr;  // null leaves it out
    EXPECT_EQ(l.encode(nullptr), optional) << l.name;
  }
}

// Lists past their cap are cut, not refused: 161 function numbers decode as 160, 21 access points
// as 20, 36 segments as 35, and 4 plans as 3.
TEST(DevMsgCmds, ListsPastTheirCapAreCut) {
  Body b{};
  // The vector holds more values than the count passed, so the encoder can read all 161 without
  // running past the data.
  std::vector<uint32_t> numbers(200, 7);
  ASSERT_TRUE(GetFunlist_RpcResponse_encode(&b, 161, numbers.data()));
  orva_dev_GetFunlistResponse fl;
  ASSERT_TRUE(GetFunlist_RpcResponse_decode(&fl, b));
  EXPECT_EQ(fl.methods_count, 160u);

  std::vector<WifiApEntry> aps(21, WifiApEntry{"net", 6, 80});
  ASSERT_TRUE(GetWifiAp_RpcResponse_encode(&b, 1, aps.size(), aps.data()));
  orva_dev_GetWifiApResponse wa;
  ASSERT_TRUE(GetWifiAp_RpcResponse_decode(&wa, b));
  EXPECT_EQ(wa.wifiList_count, 20u);

  std::vector<RecSegmentIn> segs(36, RecSegmentIn{1700000000, 60, 2});
  ASSERT_TRUE(RecList_RpcResponse_encode(&b, segs.size(), segs.data()));
  orva_dev_RecListResponse rl;
  ASSERT_TRUE(RecList_RpcResponse_decode(&rl, b));
  EXPECT_EQ(rl.rec_lists_count, 35u);
  // The last entry kept, index 34, still carries its start time, so the cut drops only the tail.
  EXPECT_EQ(rl.rec_lists[34].start_time, 1700000000);

  const uint32_t days[7] = {1, 2, 3, 4, 5, 6, 7};
  // All four plans point at the same seven-day array, which is within the weekday limit.
  std::vector<RecPlanIn> plans(4, RecPlanIn{1, 7, days, "08:00:00", "18:00:00", 1});
  ASSERT_TRUE(RecPlanGet_RpcResponse_encode(&b, plans.size(), plans.data()));
  orva_dev_RecPlanGetResponse rp;
  ASSERT_TRUE(RecPlanGet_RpcResponse_decode(&rp, b));
  EXPECT_EQ(rp.rec_plans_count, 3u);
  EXPECT_EQ(rp.rec_plans[2].week_count, 7u);
}

// An entry too long for its field still counts toward the list but is sent blank. The 33-character
// essid, one past the 32 in the limit table, decodes as an empty entry, while the entries on
// either side come through intact.
TEST(DevMsgCmds, OverlongEntriesAreSentEmptyButCounted) {
  Body b{};
  const std::string name33 = chars(33);
  const WifiApEntry aps[] = {{"home", 6, 90}, {name33.c_str(), 4, 50}, {"cafe", 1, 20}};
  ASSERT_TRUE(GetWifiAp_RpcResponse_encode(&b, 1, 3, aps));
  orva_dev_GetWifiApResponse wa;
  ASSERT_TRUE(GetWifiAp_RpcResponse_decode(&wa, b));
  ASSERT_EQ(wa.wifiList_count, 3u);
  EXPECT_STREQ(wa.wifiList[1].essid, "");
  // The quality of 50 also comes back as 0, so the whole entry is blanked, not only its essid.
  EXPECT_EQ(wa.wifiList[1].quality, 0u);
  EXPECT_STREQ(wa.wifiList[2].essid, "cafe");

  // The second plan below claims eight weekdays from this array, one more than a week, so it is
  // sent with a zero count and an empty start time.
  const uint32_t days[8] = {1, 2, 3, 4, 5, 6, 7, 1};
  const RecPlanIn plans[] = {{1, 2, days, "01:00:00", "02:00:00", 1}, {2, 8, days, "03:00:00", "04:00:00", 1}};
  ASSERT_TRUE(RecPlanGet_RpcResponse_encode(&b, 2, plans));
  orva_dev_RecPlanGetResponse rp;
  ASSERT_TRUE(RecPlanGet_RpcResponse_decode(&rp, b));
  ASSERT_EQ(rp.rec_plans_count, 2u);
  EXPECT_EQ(rp.rec_plans[1].week_count, 0u);
  EXPECT_STREQ(rp.rec_plans[1].start_time, "");
  // Past the three-plan cap the plans go as they are, and eight weekdays cannot.
  const RecPlanIn four[] = {plans[0], plans[1], plans[0], plans[0]};
  // The same eight-day plan that went out blank in a list of two makes the whole encode fail here.
  EXPECT_FALSE(RecPlanGet_RpcResponse_encode(&b, 4, four));
}

// Requests are refused, not cut. RecPlanSet takes seven weekdays but not eight. RunMethod takes at
// most 20 names of at most 19 characters each, so 21 names or a single 20-character name fails.
TEST(DevMsgCmds, RefusedRequests) {
  Body b{};
  const int32_t week[8] = {1, 2, 3, 4, 5, 6, 7, 1};
  EXPECT_TRUE(RecPlanSet_RpcRequest_encode(&b, 0, 1, 7, week, "00:00:00", "23:59:59", 1));
  EXPECT_FALSE(RecPlanSet_RpcRequest_encode(&b, 0, 1, 8, week, "00:00:00", "23:59:59", 1));
  std::vector<std::string> names(21, chars(19));
  std::vector<const char *> ptrs;
  for (auto &n : names) ptrs.push_back(n.c_str());
  ASSERT_TRUE(RunMethod_RpcRequest_encode(&b, 0, 20, ptrs.data()));  // fits its largest size
  orva_dev_RunMethodRequest rm;
  ASSERT_TRUE(RunMethod_RpcRequest_decode(&rm, b));
  EXPECT_EQ(rm.methods_count, 20u);
  EXPECT_FALSE(RunMethod_RpcRequest_encode(&b, 0, 21, ptrs.data()));
  const std::string longName = chars(20);
  const char *one[] = {longName.c_str()};
  EXPECT_FALSE(RunMethod_RpcRequest_encode(&b, 0, 1, one));
}

// A null NTP server leaves its has_ flag false and its decoded string empty. A zero tag13 is left
// out, while a nonzero one is sent.
TEST(DevMsgCmds, OptionalFieldsAreSentOnlyWhenGiven) {
  Body b{};
  ASSERT_TRUE(SetTime_RpcRequest_encode(&b, 0, 1700000000, "GMT+08:00", nullptr, nullptr));
  orva_dev_SetTimeRequest st;
  ASSERT_TRUE(SetTime_RpcRequest_decode(&st, b));
  EXPECT_FALSE(st.has_ntpServer1);
  EXPECT_FALSE(st.has_ntpServer2);
  EXPECT_EQ(st.time, 1700000000);
  // The negative time of -5 checks that a signed value comes back unchanged.
  ASSERT_TRUE(GetTime_RpcResponse_encode(&b, -5, "GMT-12:00", "pool.ntp.test", nullptr));
  orva_dev_GetTimeResponse gt;
  ASSERT_TRUE(GetTime_RpcResponse_decode(&gt, b));
  EXPECT_TRUE(gt.has_ntpServer1);
  EXPECT_FALSE(gt.has_ntpServer2);
  EXPECT_STREQ(gt.ntpServer2, "");
  EXPECT_EQ(gt.time, -5);

  for (uint32_t tag13 : {0u, 9u}) {
    ASSERT_TRUE(GetBaseinfo_RpcResponse_encode(&b, "ID", "1.0", "SN", "cam", "2.3", 1, tag13, 1ull << 35, 5));
    orva_dev_GetBaseinfoResponse bi;
    ASSERT_TRUE(GetBaseinfo_RpcResponse_decode(&bi, b));
    EXPECT_EQ(bi.has_tag13, tag13 != 0);
    // 1 shifted left by 35 only fits in 64 bits, so this check shows sdc_size is not cut to 32
    // bits.
    EXPECT_EQ(bi.sdc_size, 1ull << 35);
  }
}

// Builds protobuf wire bytes by hand. Key 0x08 is field 1 as a varint, key 0x12 is field 2 with a
// length prefix, and the length byte sits at buf[3].
TEST(DevMsgCmds, ARecordThatDoesNotFitItsFieldDoesNotDecode) {
  // A GetTime answer whose time zone has 65 characters (one more than the field holds).
  Body b{};
  size_t n = 0;
  b.buf[n++] = 0x08;  // time
  b.buf[n++] = 0x01;
  b.buf[n++] = 0x12;  // time_zone
  b.buf[n++] = 65;
  for (int i = 0; i < 65; ++i) b.buf[n++] = 'z';
  b.len = n;
  orva_dev_GetTimeResponse gt;
  EXPECT_FALSE(GetTime_RpcResponse_decode(&gt, b));
  // Lowering the length to 64 and dropping the last 'z' keeps the length equal to the bytes that
  // follow, so the zone now fits its field and the record decodes.
  b.buf[3] = 64;
  b.len = n - 1;
  EXPECT_TRUE(GetTime_RpcResponse_decode(&gt, b));
}

// Round-trips each remaining message type and checks one field each, often the last argument, so a
// misplaced argument would show.
TEST(DevMsgCmds, EveryMessageReachesTheOtherSide) {
  Body b{};
  ASSERT_TRUE(GetTime_RpcRequest_encode(&b, 3));
  orva_dev_ChannelRequest ch;
  ASSERT_TRUE(GetTime_RpcRequest_decode(&ch, b));
  EXPECT_EQ(ch.ch_no, 3u);

  ASSERT_TRUE(SetAlarm_RpcRequest_encode(&b, 1, 2, 3, 5, 7, 9, 11));
  orva_dev_SetAlarmRequest sa;
  ASSERT_TRUE(SetAlarm_RpcRequest_decode(&sa, b));
  EXPECT_EQ(sa.tag11, 11u);
  ASSERT_TRUE(GetAlarm_RpcResponse_encode(&b, 3, 2, 5, 7, 9, 11));
  orva_dev_GetAlarmResponse ga;
  ASSERT_TRUE(GetAlarm_RpcResponse_decode(&ga, b));
  EXPECT_EQ(ga.motion_level, 3u);

  const uint32_t colors[5] = {10, 20, 30, 40, 50};
  ASSERT_TRUE(SetColor_RpcRequest_encode(&b, 0, colors));
  orva_dev_SetColorRequest sc;
  ASSERT_TRUE(SetColor_RpcRequest_decode(&sc, b));
  EXPECT_EQ(sc.color5, 50u);
  ASSERT_TRUE(GetColor_RpcResponse_encode(&b, colors));
  orva_dev_GetColorResponse gc;
  ASSERT_TRUE(GetColor_RpcResponse_decode(&gc, b));
  EXPECT_EQ(gc.color4, 40u);

  ASSERT_TRUE(SetFlip_RpcRequest_encode(&b, 0, 3));
  orva_dev_SetFlipRequest sf;
  ASSERT_TRUE(SetFlip_RpcRequest_decode(&sf, b));
  EXPECT_EQ(sf.flip, 3u);
  ASSERT_TRUE(GetPowerfreq_RpcResponse_encode(&b, 1));
  orva_dev_GetPowerfreqResponse pf;
  ASSERT_TRUE(GetPowerfreq_RpcResponse_decode(&pf, b));
  EXPECT_EQ(pf.freq, 1u);

  ASSERT_TRUE(
      SetNetinfo_RpcRequest_encode(&b, 0, 1, "10.0.0.2", "255.255.255.0", "10.0.0.1", 0, "10.0.0.1", "10.0.0.3", 9100));
  orva_dev_SetNetinfoRequest sn;
  ASSERT_TRUE(SetNetinfo_RpcRequest_decode(&sn, b));
  EXPECT_STREQ(sn.gateway, "10.0.0.1");
  EXPECT_EQ(sn.port, 9100u);

  ASSERT_TRUE(RecList_RpcRequest_encode(&b, 0, 1, 20, 1700000000));
  orva_dev_RecListRequest rl;
  ASSERT_TRUE(RecList_RpcRequest_decode(&rl, b));
  EXPECT_EQ(rl.get_num, 20u);
  ASSERT_TRUE(RecPlay_RpcRequest_encode(&b, 1, -1));
  orva_dev_RecPlayRequest rp;
  ASSERT_TRUE(RecPlay_RpcRequest_decode(&rp, b));
  EXPECT_EQ(rp.start_time, -1);
  ASSERT_TRUE(RecSetrate_RpcRequest_encode(&b, 1, 4));
  orva_dev_RecValueRequest rv;
  ASSERT_TRUE(RecSetrate_RpcRequest_decode(&rv, b));
  EXPECT_EQ(rv.tag3, 4u);
}

// One display case: a label, a change applied to a valid record, and whether both encoders should
// accept the result.
struct OsdCase {
  const char *name;
  std::function<void(orva_getosd_rsp &)> set;
  bool ok;
};

// The accepted ranges shown by these cases are: coordinates 0 to 100, date format at most 5, hour
// format at most 1, switches 0 or 1, and custom text up to 44 characters.
TEST(DevMsgCmds, OnScreenDisplayChecks) {
  auto base = [] {
    orva_getosd_rsp o{};
    o.chan_name_show = 1;
    o.show_name_x = 10;
    o.show_name_y = 90;
    o.datetime_show = 1;
    o.show_datetime_x = 50;
    o.show_format = 5;
    o.hour_format = 1;
    o.custom1_show = 1;
    std::snprintf(o.show_custom1_str, sizeof o.show_custom1_str, "%s", chars(44).c_str());
    o.custom2_show = 0;
    o.show_custom2_x = 999;  // ignored: its switch is off
    return o;
  };
  const OsdCase cases[] = {
      {"valid", [](orva_getosd_rsp &) {}, true},
      {"name at 100", [](orva_getosd_rsp &o) { o.show_name_x = 100; }, true},
      {"name at 101", [](orva_getosd_rsp &o) { o.show_name_y = 101; }, false},
      {"date format 6", [](orva_getosd_rsp &o) { o.show_format = 6; }, false},
      {"hour format 2", [](orva_getosd_rsp &o) { o.hour_format = 2; }, false},
      {"weekday 2", [](orva_getosd_rsp &o) { o.show_week = 2; }, false},
      {"text of 45", [](orva_getosd_rsp &o) { std::memset(o.show_custom1_str, 'b', 45); }, false},
      {"second switch 2", [](orva_getosd_rsp &o) { o.custom2_show = 2; }, false},
      {"name switch 3", [](orva_getosd_rsp &o) { o.chan_name_show = 3; }, false},
  };
  // Each case starts from a fresh base record, so changes never carry over from one case to the
  // next.
  for (const OsdCase &c : cases) {
    orva_getosd_rsp o = base();
    c.set(o);
    Body b{};
    // SetOsd and GetOsd must reach the same verdict on every case, so they apply the same checks.
    EXPECT_EQ(SetOsd_RpcRequest_encode(&b, 1, &o), c.ok) << c.name;
    EXPECT_EQ(GetOsd_RpcResponse_encode(&b, &o), c.ok) << c.name;
  }
  // With every switch off, coordinates set to 55 are left out of the request, as the has_ flags
  // below show.
  orva_getosd_rsp off{};
  off.show_name_x = off.show_datetime_y = off.show_custom1_x = 55;
  Body b{};
  ASSERT_TRUE(SetOsd_RpcRequest_encode(&b, 1, &off));
  orva_dev_SetOsdRequest req;
  ASSERT_TRUE(SetOsd_RpcRequest_decode(&req, b));
  EXPECT_FALSE(req.osd.has_show_name_x);
  EXPECT_FALSE(req.osd.has_show_datetime_y);
  EXPECT_FALSE(req.osd.has_show_custom1_x);
  orva_getosd_rsp on = base();
  ASSERT_TRUE(GetOsd_RpcResponse_encode(&b, &on));
  // A record with its fields switched on and a 44-character text fits in 203 bytes.
  EXPECT_LE(b.len, 203u);
  orva_dev_GetOsdResponse rsp;
  ASSERT_TRUE(GetOsd_RpcResponse_decode(&rsp, b));
  EXPECT_TRUE(rsp.osd.has_show_custom1_str);
  EXPECT_EQ(std::string(rsp.osd.show_custom1_str), chars(44));
  // custom2 is switched off, so its coordinate of 999 is never sent, which is why it did not trip
  // the 0 to 100 check.
  EXPECT_FALSE(rsp.osd.has_show_custom2_x);
}

}  // namespace
