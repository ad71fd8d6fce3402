// Every device command against the simulated camera and recorder of orva-sim: the camera
// decodes the exact request fields (camera.requests), the client decodes the answer into
// its record, and a set is seen by the next get. Then each result class, the argument
// checks that refuse before anything is sent, the function list's names, snapshots that
// decode, SD-card playback at the asked time, and a session to a camera behind a recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "camworld.h"
#include "h264check.h"
#include "mediacheck.h"
#include "orva/device_api.h"
#include "session/devmsg.h"
#include "session/exchange.h"
#include "session/session.h"
#include "simprocess.h"

using namespace std::chrono_literals;
using orvatest::SimJson;

namespace {

using namespace orvatest::camworld;  // kCam, kNvr, their ports, kHost, kUser, kPass

// Builds an unclosed JSON object holding only the id member, so callers can append more members
// and the closing brace. For example, idArg("X") + "}" gives {"id":"X"}, and idArg("X") +
// ",\"a\":1}" adds a second member.
std::string idArg(const char *id) { return std::string("{\"id\":\"") + id + "\""; }

// Whether actual holds every field of expected (a null expected field must be absent).
bool subset(const SimJson &expected, const SimJson &actual, const std::string &at, std::string *why) {
  // The walk is driven by expected, and its first mismatch fills *why with a dotted path such as
  // "SetOsd.2.31 should be absent". Members present only in actual are never looked at. An
  // expected value of any type not handled below passes without comparison.
  switch (expected.type()) {
    case SimJson::Null:
      // The comma expression stores the message and returns false in one statement. A null in the
      // expected request therefore means the recorded request must not carry that tag, as with
      // SetTime's tag 9 when no second NTP server is given.
      if (!actual.isNull()) return *why = at + " should be absent", false;
      return true;
    case SimJson::Number:
      // Numbers match within 1e-6 rather than exactly, so an integer tag like 8080 and a fraction
      // like 48.125 both compare through the same double path.
      if (actual.type() != SimJson::Number || std::fabs(actual.num() - expected.num()) > 1e-6)
        return *why = at + ": " + actual.str() + " instead of " + expected.str(), false;
      return true;
    case SimJson::String:
      if (actual.type() != SimJson::String || actual.str() != expected.str())
        return *why = at + ": \"" + actual.str() + "\" instead of \"" + expected.str() + "\"", false;
      return true;
    case SimJson::Array:
      // Lists must match in length and then element by element in order. The index is added to the
      // path, so a wrong third channel in SetChan reads "SetChan.2.2".
      if (actual.type() != SimJson::Array || actual.size() != expected.size())
        return *why = at + ": a list of " + std::to_string(actual.size()) + " instead of " +
                      std::to_string(expected.size()),
               false;
      for (size_t i = 0; i < expected.size(); ++i)
        if (!subset(expected.at(i), actual.at(i), at + "." + std::to_string(i), why)) return false;
      return true;
    case SimJson::Object:
      // Only the members named in expected are checked, and each one recurses with its key added
      // to the path.
      for (const auto &m : expected.members())
        if (!subset(m.second, actual[m.first], at + "." + m.first, why)) return false;
      return true;
    default: return true;
  }
}

// A callback that ignores its argument. Every session in this file passes it as the first member
// of orvavideo_callback.
struct Lost {
  static void on(void *) {}
};

// Each test gets its own simulator process and its own library init. Every session a test opens is
// recorded so TearDown can clean it before uninit.
class SimCommands : public ::testing::Test {
 protected:
  // The simulator must be running before the library is initialised. A failed ASSERT here aborts
  // the test and prints the simulator's error and output.
  void SetUp() override {
    sim = std::make_unique<orvatest::SimProcess>(orvatest::camworld::options());
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  }
  // Each session still listed is cleaned exactly once, before UnInit. A test that cleans a session
  // itself must take it out of sessions first (with clear or erase) so that it is not cleaned a
  // second time here.
  void TearDown() override {
    for (orvavideo *s : sessions) COrvaClean(s);
    sessions.clear();
    COrvaLIB_OrvaVideoUnInit();
  }

  // The default reply time-out is 3000000 µs, which is 3 s. The session is added to sessions
  // before it connects, so TearDown cleans it even when the connect fails. That failure is only an
  // EXPECT, so the session is returned anyway.
  orvavideo *login(const char *id, unsigned short port, uint32_t reply_timeout_us = 3000000) {
    orvavideo_callback cb{&Lost::on, nullptr};
    orvavideo *s = COrvaLocalInit(nullptr, id, kUser, kPass, &cb, 0, reply_timeout_us);
    EXPECT_NE(s, nullptr);
    if (!s) return nullptr;
    sessions.push_back(s);
    EXPECT_EQ(COrvaStartLocalConn(s, kHost, port), 0);
    return s;
  }

  orvatest::SimReply call(const std::string &cmd, const std::string &args) { return sim->call(cmd, args); }
  // The camera's log of requests it decoded, keyed by method and tag path. For example,
  // r["RecPlay.5"] is tag 5 of the RecPlay request.
  SimJson requests(const char *id) { return call("camera.requests", idArg(id) + "}")["requests"]; }
  // The camera's count of requests received for one method. Tests read it before and after a call
  // to prove that a request was sent, or that a refused call sent nothing.
  double commands(const char *id, const std::string &method) {
    return call("camera.stats", idArg(id) + "}").num("commands." + method);
  }
  // The json text is spliced into the request as extra members after the id. The fault value
  // "cmd-answer" is used afterwards to put the device back to normal answers.
  void fault(const char *id, const std::string &json) {
    ASSERT_TRUE(call("camera.fault", idArg(id) + "," + json + "}").ok) << json;
  }

  std::unique_ptr<orvatest::SimProcess> sim;
  std::vector<orvavideo *> sessions;
};

// One round trip: the call, the request the device must have read (fields by tag; JSON),
// and a check of what the client decoded.
struct RoundTrip {
  // The key both into the device's request log and into the tried set checked at the end of the
  // test.
  const char *method;
  // Must return 0. A non-zero result stops the whole table, because later rows depend on the state
  // this one leaves.
  std::function<int()> call;
  std::string request;  // empty: checked by check
  // May be null. When present it runs after the request comparison, so it can read both the
  // decoded record and the simulator's stats.
  std::function<void()> check;
};

// The rows run in table order, and that order is part of the test. Each get reads what the set
// before it stored. RecPlay needs seg_start from RecList, and the event-link rows use the id
// returned by SetEventLink. DevDef and SdcFormat come last because they wipe what the earlier rows
// built.
TEST_F(SimCommands, EveryMethodRoundTripsWithState) {
  orvavideo *v = login(kCam, kCamPort);
  orvavideo *nvr = login(kNvr, kNvrPort);
  ASSERT_TRUE(v && nvr);
  // One hour in the past, so GetTime can check the device clock within the window from t to t +
  // 120 s.
  const int64_t t = int64_t(std::time(nullptr)) - 3600;
  // Integer division truncates to today's midnight. For example, a clock of 1000000 gives 11 *
  // 86400 = 950400, and subtracting one day gives 864000.
  const int64_t day = int64_t(std::time(nullptr)) / 86400 * 86400 - 86400;  // yesterday, 00:00 UTC

  orva_startvideo_rsp sv{};
  orva_setvideo_rsp svq{};
  orva_starttalkback_rsp tb{};
  orva_getwifi_rsp wifi{};
  orva_getwifiap_rsp aps{};
  orva_getalarm_rsp alarm{};
  orva_getcolor_rsp color{};
  // 99 lies outside the flip range the device accepts, so a GetFlip that wrote nothing could not
  // pass the check for 2.
  uint32_t flip = 99;
  orva_getnetinfo_rsp net{};
  orva_getpowerfreq_rsp freq{};
  orva_gettime_rsp tm{};
  orva_getbaseinfo_rsp base{};
  orva_getfunlist_rsp fun{};
  orva_reclist_rsp recs{};
  orva_recplanget_rsp plans{};
  // osd_in is the display SetOsd sends, and osd is the record GetOsd fills, so the readback can
  // differ from what was sent.
  orva_getosd_rsp osd{}, osd_in{};
  orva_nvrdevs_rsp chans{};
  orva_nvrgetdevinfo_rsp info{};
  char chan_name[128] = {};
  orva_getwaypoint_rsp ways{};
  orva_flightstatus_rsp flight{};
  orva_listsensor_rsp sensors{};
  orva_sensor_status status{};
  orva_seteventlink_rsp link{};
  orva_eventlink got_link{};
  orva_listeventlink_rsp links{};

  osd_in.chan_name_show = 1;
  osd_in.show_name_x = 10;
  osd_in.show_name_y = 100;
  osd_in.datetime_show = 1;
  osd_in.show_datetime_x = 70;
  osd_in.show_datetime_y = 5;
  osd_in.show_format = 5;
  osd_in.hour_format = 1;
  osd_in.show_week = 1;
  osd_in.datetime_attr = 1;
  osd_in.custom1_show = 1;
  std::strcpy(osd_in.show_custom1_str, "Driveway east");
  osd_in.show_custom1_x = 3;
  osd_in.show_custom1_y = 95;
  osd_in.custom2_show = 0;
  osd_in.show_custom2_x = 77;  // not sent: its switch is off
  // The five values of each point map to tags 2, 3, 4, 5 and 7 in the expected SetWayPoint
  // request. The fractions 0.5, -12.25 and 48.125 are exact binary values, so the readback can
  // compare with ==.
  const orva_waypoint points[3] = {{1, 0.5, -12.25, 100.0, 7}, {2, 1.5, 2.75, 90.5, 8}, {3, 48.125, 11.5, 10.0, 9}};
  const orva_waypoint_list point_list{3, points};
  const char *const methods[2] = {"Calibrate", "SelfTest"};
  const int32_t nvr_chans[4] = {1, 2, 3, 4};
  // The recorder starts with channels 1 to 4. Adding 5 and 6 and then deleting 6 should move the
  // count from 4 to 6 to 5.
  const uint32_t add[2] = {5, 6}, del[1] = {6};
  const orva_nvrsetdevinfo_req set_info{"Porch", 0};
  // The payload holds a zero byte and the bytes 0xfe and 0xff, so its length must be passed
  // explicitly. The camera's hex of it is expected as "65787400010203feff09".
  const uint8_t extend[10] = {'e', 'x', 't', 0, 1, 2, 3, 0xfe, 0xff, 9};
  // Written by the RecList check and read by the RecPlay call, which runs after it.
  int64_t seg_start = 0;

  const RoundTrip trips[] = {
      // live media
      {"StartVideo", [&] { return COrvaStartVideo(v, 1, 3, 65, 0, &sv); }, R"({"1":1,"2":3,"4":65,"6":0})",
       [&] { EXPECT_TRUE(sv.has_value); }},
      {"SetVideo", [&] { return COrvaSetVideo(v, 1, 40, &svq); }, R"({"1":1,"3":40})",
       [&] { EXPECT_EQ(svq.value, 40u); }},
      {"PtzCtrl", [&] { return COrvaPtzCtrl(v, 0, 104, 0, 0); }, R"({"1":0,"2":104,"6":0,"7":0})", nullptr},
      {"StopVideo", [&] { return COrvaStopVideo(v, 1); }, R"({"1":1})", nullptr},
      {"StartAudio", [&] { return COrvaStartAudio(v, 0, 0); }, R"({"1":0})", nullptr},
      {"StopAudio", [&] { return COrvaStopAudio(v, 0); }, R"({"1":0})", nullptr},
      {"StartTalkback", [&] { return COrvaStartTalkback(v, 0, &tb); }, R"({"1":0})", [&] { EXPECT_EQ(tb.value, 1u); }},
      {"StopTalkback", [&] { return COrvaStopTalkback(v, 0); }, R"({"1":0})", nullptr},
      {"SetChan", [&] { return COrvaSetChan(nvr, 0, 4, nvr_chans); }, R"({"1":0,"2":[1,2,3,4]})", nullptr},
      // settings
      {"SetWifi", [&] { return COrvaSetWifi(v, 0, "Attic-5G", "pw-9911", 6); },
       R"({"1":0,"2":"Attic-5G","4":"pw-9911","6":6})", nullptr},
      {"GetWifi", [&] { return COrvaGetWifi(v, 0, &wifi); }, R"({"1":0})",
       [&] {
         EXPECT_STREQ(wifi.essid, "Attic-5G");
         EXPECT_STREQ(wifi.auth_key, "pw-9911");
         EXPECT_EQ(wifi.enc_type, 6u);
       }},
      {"GetWifiAp", [&] { return COrvaGetWifiAp(v, 0, &aps); }, R"({"1":0})",
       [&] {
         // The simulated camera answers six access points. Each must have a non-empty name and a
         // quality no greater than 100.
         ASSERT_EQ(aps.wifiList_count, 6u);
         for (size_t i = 0; i < aps.wifiList_count; ++i) {
           EXPECT_GT(std::strlen(aps.wifiList[i].essid), 0u) << i;
           EXPECT_LE(aps.wifiList[i].quality, 100u) << i;
         }
       }},
      // Its addresses are fields of the request the camera records; nothing uses them.
      {"SetWifiAp",
       [&] {
         return COrvaSetWifiAp(v, 0, 1, "192.168.7.20", "255.255.255.0", "192.168.7.1", "192.168.7.2", "192.168.7.3",
                               "Loft", "pw-ap", 5);
       },
       R"({"2":1,"3":"192.168.7.20","5":"255.255.255.0","7":"192.168.7.1","11":"192.168.7.2","13":"192.168.7.3",
           "17":"Loft","18":"pw-ap","19":5})",
       nullptr},
      {"SetAlarm",
       [&] {
         // The record is built from six values in order, and the same values are sent as tags 2,
         // 3, 5, 7, 9 and 11.
         return COrvaSetAlarm(v, 0, orva_getalarm_rsp{2, 3, 5, 7, 9, 11});
       },
       R"({"2":2,"3":3,"5":5,"7":7,"9":9,"11":11})", nullptr},
      {"GetAlarm", [&] { return COrvaGetAlarm(v, 0, &alarm); }, R"({"1":0})",
       [&] {
         const uint32_t want[6] = {2, 3, 5, 7, 9, 11};
         // The memcmp treats the first 24 bytes of the record as those six uint32 values in order.
         EXPECT_EQ(std::memcmp(&alarm, want, sizeof want), 0);
       }},
      {"SetColor", [&] { return COrvaSetColor(v, 0, 10, 20, 30, 40, 50); }, R"({"2":10,"4":20,"6":30,"8":40,"10":50})",
       nullptr},
      {"GetColor", [&] { return COrvaGetColor(v, 0, &color); }, R"({"1":0})",
       [&] {
         EXPECT_EQ(color.color1, 10u);
         EXPECT_EQ(color.color4, 40u);
       }},
      {"SetFlip", [&] { return COrvaSetFlip(v, 0, 2); }, R"({"2":2})", nullptr},
      {"GetFlip", [&] { return COrvaGetFlip(v, 0, &flip); }, R"({"1":0})", [&] { EXPECT_EQ(flip, 2u); }},
      {"SetNetinfo",
       [&] {
         // Field order follows the expected request: address type, address, mask, gateway, tag 9,
         // two DNS names and the port.
         orva_getnetinfo_rsp n{0, "10.1.2.3", "255.255.0.0", "10.1.0.1", 0, "10.1.0.2", "10.1.0.3", 8080};
         return COrvaSetNetinfo(v, 0, n);
       },
       R"({"2":0,"3":"10.1.2.3","5":"255.255.0.0","7":"10.1.0.1","9":0,"11":"10.1.0.2","13":"10.1.0.3","15":8080})",
       nullptr},
      {"GetNetinfo", [&] { return COrvaGetNetinfo(v, 0, &net); }, R"({"1":0})",
       [&] {
         EXPECT_EQ(net.ip_type, 0u);
         EXPECT_STREQ(net.ipaddr, "10.1.2.3");
         EXPECT_STREQ(net.netmask, "255.255.0.0");
         EXPECT_STREQ(net.gateway, "10.1.0.1");
         EXPECT_STREQ(net.dns_name2, "10.1.0.3");
         EXPECT_EQ(net.port, 8080u);
       }},
      {"SetPowerfreq", [&] { return COrvaSetPowerfreq(v, 0, 1); }, R"({"2":1})", nullptr},
      {"GetPowerfreq", [&] { return COrvaGetPowerfreq(v, 0, &freq); }, R"({"1":0})", [&] { EXPECT_EQ(freq.freq, 1u); }},
      {"SetTime", [&] { return COrvaSetTime(v, 0, t, "GMT+05:00", "ntp.a.test", nullptr); },
       std::string(R"({"3":)") + std::to_string(t) + R"(,"6":"GMT+05:00","8":"ntp.a.test","9":null})", nullptr},
      {"GetTime", [&] { return COrvaGetTime(v, 0, &tm); }, R"({"1":0})",
       [&] {
         // The device clock runs on from the set time t. The 120 s slack allows for the time the
         // rows before this one take.
         EXPECT_GE(tm.time, t);
         EXPECT_LE(tm.time, t + 120);
         EXPECT_STREQ(tm.time_zone, "GMT+05:00");
         // SetTime passed nullptr for the second server. It went out as an absent tag 9, and it
         // comes back with has_ntpServer2 false and an empty string.
         EXPECT_TRUE(tm.has_ntpServer1);
         EXPECT_STREQ(tm.ntpServer1, "ntp.a.test");
         EXPECT_FALSE(tm.has_ntpServer2);
         EXPECT_STREQ(tm.ntpServer2, "");
       }},
      {"GetBaseinfo", [&] { return COrvaGetBaseinfo(v, 0, &base); }, R"({"1":0})",
       [&] {
         EXPECT_STREQ(base.orva_id, kCam);
         EXPECT_STREQ(base.sn, "SN-CAM-0001");
         EXPECT_GT(base.sdc_size, 0u);
         EXPECT_LE(base.sdc_free, base.sdc_size);
       }},
      {"GetFunlist", [&] { return COrvaGetFunlist(v, 0, &fun); }, R"({"1":0})",
       [&] {
         // methods_count is the number of names in the list, and each name is a separately
         // allocated string.
         EXPECT_EQ(fun.methods_count, 44u);  // 0 to 44 but 43
         // The caller owns the names and the array and releases them with free. Without these
         // frees the memory would leak on every run.
         for (uint64_t i = 0; i < fun.methods_count; ++i) std::free(fun.methods[i]);
         std::free(fun.methods);
       }},
      {"RunMethod", [&] { return COrvaRunMethod(v, 0, 2, methods); }, R"({"7":["Calibrate","SelfTest"]})", nullptr},
      {"DevReboot", [&] { return COrvaDevReboot(v, 0); }, R"({"1":0})",
       [&] { EXPECT_EQ(call("camera.state", idArg(kCam) + "}").num("state.reboots"), 1); }},
      // SD card and plans
      {"RecList", [&] { return COrvaRecList(v, 0, 1, 20, day, &recs); },
       std::string(R"({"7":1,"8":20,"10":)") + std::to_string(day) + "}",
       [&] {
         // One page of up to 20 segments from yesterday. Every segment must end at or after
         // midnight, must be of type 1 or 2, and must start strictly later than the segment before
         // it.
         ASSERT_GE(recs.rec_lists_count, 10u);
         ASSERT_LE(recs.rec_lists_count, 20u);
         for (size_t i = 0; i < recs.rec_lists_count; ++i) {
           EXPECT_GE(recs.rec_lists[i].start_time + recs.rec_lists[i].length, day) << i;
           EXPECT_TRUE(recs.rec_lists[i].record_type == 1 || recs.rec_lists[i].record_type == 2) << i;
           if (i) {
             EXPECT_GT(recs.rec_lists[i].start_time, recs.rec_lists[i - 1].start_time) << i;
           }
         }
         // Index 1 is safe because the count was checked to be at least 10. RecPlay then asks for
         // 30 s into this segment.
         seg_start = recs.rec_lists[1].start_time;
       }},
      {"RecPlay", [&] { return COrvaRecPlay(v, 1, seg_start + 30); }, "",
       [&] {
         // RecPlay has no expected JSON. Its tag 5 is checked here against the asked time as a
         // number of seconds.
         auto r = requests(kCam);
         EXPECT_EQ(r["RecPlay.5"].num(), double(seg_start + 30));
       }},
      {"RecSetrate", [&] { return COrvaRecSetrate(v, 1, 4); }, R"({"1":1,"3":4})",
       [&] { EXPECT_EQ(call("camera.stats", idArg(kCam) + "}").num("playback.rate"), 4); }},
      {"RecAction", [&] { return COrvaRecAction(v, 1, 0); }, R"({"1":1,"3":0})",
       [&] { EXPECT_TRUE(call("camera.stats", idArg(kCam) + "}")["playback.paused"].boolean()); }},
      {"RecStop", [&] { return COrvaRecStop(v, 1); }, R"({"1":1})",
       [&] { EXPECT_FALSE(call("camera.stats", idArg(kCam) + "}")["playback.playing"].boolean()); }},
      {"RecPlanSet",
       [&] {
         // The weekday list only needs to live for the call, which encodes it as tag 3, [1,3,5].
         const int32_t week[3] = {1, 3, 5};
         return COrvaRecPlanSet(v, 1, 3, 3, week, "07:00:00", "19:30:00", 1);
       },
       R"({"1":1,"2":3,"3":[1,3,5],"5":"07:00:00","7":"19:30:00","9":1})", nullptr},
      {"RecPlanGet", [&] { return COrvaRecPlanGet(v, 1, &plans); }, R"({"1":1})",
       [&] {
         // A count of exactly 3 also shows that RecPlanSet appended a plan rather than replacing
         // one.
         ASSERT_EQ(plans.rec_plans_count, 3u);  // the two it had and the new one
         const orva_rec_plan &p = plans.rec_plans[2];
         EXPECT_EQ(p.rec_plan_no, 3u);
         ASSERT_EQ(p.week_count, 3u);
         EXPECT_EQ(p.week[2], 5u);
         EXPECT_STREQ(p.start_time, "07:00:00");
         EXPECT_STREQ(p.end_time, "19:30:00");
         EXPECT_EQ(p.status, 1u);
       }},
      // display and extend data
      {"SetOsd", [&] { return COrvaSetOsd(v, 1, &osd_in); },
       R"({"1":1,"2":{"1":1,"2":10,"3":100,"10":1,"12":70,"13":5,"14":5,"15":1,"16":1,"17":1,
           "20":1,"21":"Driveway east","22":3,"23":95,"30":0,"31":null,"32":null,"33":null}})",
       nullptr},
      {"GetOsd", [&] { return COrvaGetOsd(v, 1, &osd); }, R"({"1":1})",
       [&] {
         // custom2 was switched off, so the 77 set in osd_in was never sent and reads back as 0.
         EXPECT_EQ(osd.show_name_y, 100u);
         EXPECT_EQ(osd.show_format, 5u);
         EXPECT_STREQ(osd.show_custom1_str, "Driveway east");
         EXPECT_EQ(osd.custom2_show, 0u);
         EXPECT_EQ(osd.show_custom2_x, 0u);
       }},
      {"ExtendMethod", [&] { return COrvaExtendMethod(v, 1, extend, sizeof extend); }, "",
       [&] {
         // ExtendMethod has no expected JSON. The camera's stats must show exactly one packet,
         // whose bytes are those of extend.
         auto st = call("camera.stats", idArg(kCam) + "}");
         EXPECT_EQ(st.num("extend.packets"), 1);
         EXPECT_EQ(st.str("extend.last_hex"), "65787400010203feff09");
       }},
      // recorder
      {"NvrListDevs", [&] { return OrvaNvrListDevs(nvr, 0, &chans); }, R"({"1":0})",
       [&] {
         // The recorder's four starting channels, numbered 1 to 4.
         ASSERT_EQ(chans.ch_no_count, 4u);
         EXPECT_EQ(chans.ch_no[3], 4u);
       }},
      {"NvrAddDevs", [&] { return OrvaNvrAddDevs(nvr, 2, add, &chans); }, R"({"1":[5,6]})",
       [&] { EXPECT_EQ(chans.ch_no_count, 6u); }},
      {"NvrDelDevs", [&] { return OrvaNvrDelDevs(nvr, 1, del, &chans); }, R"({"1":[6]})",
       [&] {
         // After deleting 6, the last remaining channel is 5.
         ASSERT_EQ(chans.ch_no_count, 5u);
         EXPECT_EQ(chans.ch_no[4], 5u);
       }},
      {"NvrSetDevInfo", [&] { return OrvaNvrSetDevInfo(nvr, 2, &set_info); },
       R"({"1":2,"2":"Porch","3":null,"4":null,"5":0})", nullptr},
      {"NvrGetDevInfo", [&] { return OrvaNvrGetDevInfo(nvr, 2, &info); }, R"({"1":2})",
       [&] {
         // The alias reads back as the name NvrSetDevInfo just stored for channel 2.
         EXPECT_EQ(info.ch_no, 2u);
         EXPECT_STREQ(info.device_id, "NVR-0001-C2");
         EXPECT_STREQ(info.alias, "Porch");
         EXPECT_EQ(info.tag7, 0u);
       }},
      // channel names and flying devices
      {"SetChanName", [&] { return OrvaSetChanName(v, 1, "Driveway"); }, R"({"1":1,"2":"Driveway"})", nullptr},
      {"GetChanName", [&] { return OrvaGetChanName(v, 1, chan_name); }, R"({"1":1})",
       [&] { EXPECT_STREQ(chan_name, "Driveway"); }},
      {"FlightCmd", [&] { return OrvaFlightCmd(v, 0, 7); }, R"({"1":0,"3":7})", nullptr},
      {"FlightControl", [&] { return OrvaFlightControl(v, 0, 0, 20, 30, 0, 0, 0, 8); },
       R"({"2":0,"3":20,"4":30,"5":0,"6":0,"7":0,"8":8})", nullptr},
      {"SetWayPoint", [&] { return OrvaSetWayPoint(v, 0, &point_list); },
       R"({"3":[{"2":1,"3":0.5,"4":-12.25,"5":100,"7":7},{"2":2,"3":1.5,"4":2.75,"5":90.5,"7":8},
                {"2":3,"3":48.125,"4":11.5,"5":10,"7":9}]})",
       nullptr},
      {"GetWayPoint", [&] { return OrvaGetWayPoint(v, 0, 9, &ways); }, R"({"1":0,"2":9})",
       [&] {
         // The three points stored by SetWayPoint come back in order with their values exact. tag5
         // reads 9, the same number passed as the call's third argument.
         ASSERT_EQ(ways.points_count, 3u);
         EXPECT_EQ(ways.points[0].tag3, 0.5);
         EXPECT_EQ(ways.points[0].tag4, -12.25);
         EXPECT_EQ(ways.points[2].tag7, 9u);
         EXPECT_EQ(ways.tag5, 9u);
       }},
      {"FlightStatus", [&] { return OrvaFlightStatus(v, 0, &flight); }, R"({"1":0})",
       [&] {
         // Checked with plain equality, since 0.5 and 2.0 are exact doubles.
         EXPECT_EQ(flight.tag1, 7u);
         EXPECT_EQ(flight.tag3, 3u);
         EXPECT_EQ(flight.tag5, 0.5);
         EXPECT_EQ(flight.tag9, 2.0);
       }},
      // smart-home hub
      {"MakePair", [&] { return OrvaSmartHomeMakePair(v, "S-001"); }, R"({"1":"S-001"})", nullptr},
      {"ListSensor",
       [&] {
         // A second sensor is paired inside the call so that the list holds two. The camera's
         // logged MakePair request then holds S-002, but no later row reads it.
         EXPECT_EQ(OrvaSmartHomeMakePair(v, "S-002"), 0);
         return OrvaSmartHomeListSensor(v, 1, 2, 3, &sensors);
       },
       R"({"1":1,"2":2,"3":3})",
       [&] {
         // Sensors are listed in the order they were paired.
         ASSERT_EQ(sensors.sensor_ids_count, 2u);
         EXPECT_STREQ(sensors.sensor_ids[0], "S-001");
         EXPECT_STREQ(sensors.sensor_ids[1], "S-002");
       }},
      {"SetSensorName", [&] { return OrvaSmartHomeSetSensorName(v, "S-001", "Kitchen"); },
       R"({"3":"S-001","5":"Kitchen"})", nullptr},
      {"SetEvent", [&] { return OrvaSmartHomeSetEvent(v, "S-001", 2, 12, 21, "on-motion"); },
       R"({"1":"S-001","2":2,"12":12,"13":"on-motion","21":21})", nullptr},
      {"GetSensorStatus", [&] { return OrvaSmartHomeGetSensorStatus(v, "S-001", &status); }, R"({"3":"S-001"})",
       [&] {
         // The name set by SetSensorName comes back as Kitchen, and tag6 reads 12, the value
         // SetEvent sent as tag 12. Optional groups are reported through their has_ flags.
         EXPECT_TRUE(status.has_sensor_name);
         EXPECT_STREQ(status.sensor_name, "Kitchen");
         EXPECT_EQ(status.tag6, 12u);
         EXPECT_TRUE(status.has_group11);
         EXPECT_EQ(status.group11.tag20, -3);
         EXPECT_FLOAT_EQ(status.group12.tag26, 21.5f);
         EXPECT_FALSE(status.has_group10);
         EXPECT_EQ(status.switchset_count, 2u);
         EXPECT_EQ(status.switchset[1].tag32, -1);
       }},
      {"SetEventLink", [&] { return OrvaSmartHomeSetEventLink(v, 3, "S-001", 7, "S-002", 11, 12, nullptr, &link); },
       R"({"3":3,"5":{"6":"S-001","7":7,"10":"S-002","11":11,"12":12,"13":null}})",
       [&] {
         // link.tag1 is the id the three event-link rows below pass back to the device.
         EXPECT_EQ(link.tag1, 1u);
         EXPECT_EQ(link.loop_eventlink_ids_count, 1u);
         EXPECT_EQ(link.tag3, 3u);
       }},
      {"GetEventLink", [&] { return OrvaSmartHomeGetEventLink(v, link.tag1, &got_link); }, R"({"3":1})",
       [&] {
         EXPECT_STREQ(got_link.sensor_id, "S-001");
         EXPECT_STREQ(got_link.ans_sensor_id, "S-002");
         EXPECT_EQ(got_link.tag11, 11u);
         // The link was set with a null argument, so the decoded record has no event argument.
         EXPECT_FALSE(got_link.has_event_arg);
       }},
      {"ListEventLink", [&] { return OrvaSmartHomeListEventLink(v, "S-001", 0, &links); }, R"({"1":"S-001","2":0})",
       [&] {
         ASSERT_EQ(links.eventlink_ids_count, 1u);
         EXPECT_EQ(links.eventlink_ids[0], link.tag1);
       }},
      {"DelEventLink", [&] { return OrvaSmartHomeDelEventLink(v, link.tag1); }, R"({"1":1})",
       [&] {
         // The list is read again after the delete. An empty answer shows the link is gone.
         EXPECT_EQ(OrvaSmartHomeListEventLink(v, "S-001", 0, &links), 0);
         EXPECT_EQ(links.eventlink_ids_count, 0u);
       }},
      {"DelPair", [&] { return OrvaSmartHomeDelPair(v, "S-002"); }, R"({"1":"S-002"})", nullptr},
      // last: the resets
      {"DevDef", [&] { return COrvaDevDef(v, 0); }, R"({"1":0})",
       [&] {
         // After DevDef the Wi-Fi settings no longer hold Attic-5G and read the factory name
         // instead.
         EXPECT_EQ(COrvaGetWifi(v, 0, &wifi), 0);
         EXPECT_STREQ(wifi.essid, "Orvane-Setup");  // factory settings
       }},
      {"SdcFormat", [&] { return COrvaSdcFormat(v, 0); }, R"({"1":0})",
       [&] {
         // The same query that found at least 10 segments earlier now finds none after the format.
         EXPECT_EQ(COrvaRecList(v, 0, 1, 20, day, &recs), 0);
         EXPECT_EQ(recs.rec_lists_count, 0u);  // nothing recorded since
       }},
  };
  std::set<std::string> tried;
  for (const RoundTrip &rt : trips) {
    SCOPED_TRACE(rt.method);
    // ASSERT rather than EXPECT, because every later row builds on the state this one leaves.
    ASSERT_EQ(rt.call(), 0);
    tried.insert(rt.method);
    if (!rt.request.empty()) {
      SimJson expected;
      std::string err;
      ASSERT_TRUE(SimJson::parse(rt.request, &expected, &err)) << err;
      // SetChan and the Nvr rows were sent through the recorder session, so their requests are
      // read from the recorder's log rather than the camera's.
      const bool recorder = std::strcmp(rt.method, "SetChan") == 0 || std::strncmp(rt.method, "Nvr", 3) == 0;
      std::string why;
      // Only the tags named in the row are compared. Extra tags the device decoded do not fail the
      // row.
      EXPECT_TRUE(subset(expected, requests(recorder ? kNvr : kCam)[rt.method], rt.method, &why)) << why;
    }
    if (rt.check) rt.check();
  }
  // The table holds every method of the library (the recorder's app-to-camera exchange and
  // the snapshot have their own tests).
  const char *all[] = {
      "StartVideo",   "StopVideo",     "StartAudio",    "StopAudio",       "StartTalkback", "StopTalkback",
      "SetChan",      "SetVideo",      "PtzCtrl",       "GetWifiAp",       "GetWifi",       "SetWifi",
      "SetWifiAp",    "GetAlarm",      "SetAlarm",      "GetColor",        "SetColor",      "GetFlip",
      "SetFlip",      "GetNetinfo",    "SetNetinfo",    "GetPowerfreq",    "SetPowerfreq",  "GetTime",
      "SetTime",      "GetBaseinfo",   "GetFunlist",    "DevReboot",       "DevDef",        "SdcFormat",
      "RunMethod",    "RecList",       "RecPlay",       "RecStop",         "RecAction",     "RecSetrate",
      "RecPlanSet",   "RecPlanGet",    "SetOsd",        "GetOsd",          "ExtendMethod",  "NvrListDevs",
      "NvrAddDevs",   "NvrDelDevs",    "NvrGetDevInfo", "NvrSetDevInfo",   "SetChanName",   "GetChanName",
      "FlightCmd",    "FlightControl", "SetWayPoint",   "GetWayPoint",     "FlightStatus",  "MakePair",
      "DelPair",      "SetSensorName", "ListSensor",    "GetSensorStatus", "SetEvent",      "SetEventLink",
      "DelEventLink", "GetEventLink",  "ListEventLink"};
  // Any library method left out of the table fails here by name, even though the table itself ran
  // cleanly.
  for (const char *m : all) EXPECT_TRUE(tried.count(m)) << m << " has no round trip";
}

// Tests fill a record with 0xab before a failing call. This byte scan then proves the library
// cleared every byte, padding included.
bool allZero(const void *p, size_t n) {
  auto *b = static_cast<const uint8_t *>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

TEST_F(SimCommands, EachResultClass) {
  // A 500000 µs reply time-out, so the silent-device case below ends in half a second.
  orvavideo *v = login(kCam, kCamPort, 500000);
  ASSERT_NE(v, nullptr);
  // The device's own refusal, and a code that leaves the record zeroed.
  EXPECT_EQ(COrvaSetFlip(v, 0, 9), 2);
  fault(kCam, R"("fault":"cmd-code","code":5,"method":"GetTime")");
  orva_gettime_rsp tm;
  std::memset(&tm, 0xab, sizeof tm);
  // A device error code is returned as it is, and the record is cleared rather than left holding
  // 0xab.
  EXPECT_EQ(COrvaGetTime(v, 0, &tm), 5);
  EXPECT_TRUE(allZero(&tm, sizeof tm));
  // Invalid calls.
  EXPECT_EQ(COrvaGetTime(nullptr, 0, &tm), 3000);
  EXPECT_EQ(COrvaGetTime(v, 0, nullptr), 3000);
  EXPECT_EQ(COrvaSetWifi(v, 0, nullptr, "k", 6), 3000);
  // No answer.
  fault(kCam, R"("fault":"cmd-silent","method":"GetAlarm")");
  orva_getalarm_rsp al;
  std::memset(&al, 0xab, sizeof al);
  // With the answer withheld, the call waits out the 0.5 s time-out, returns 3001 and clears the
  // record.
  EXPECT_EQ(COrvaGetAlarm(v, 0, &al), 3001);
  EXPECT_TRUE(allZero(&al, sizeof al));
  // Local failures: a text past its field is refused before sending, answers that do not
  // decode or whose lists outgrow the record give -1 and a zeroed record.
  const double sent = commands(kCam, "SetWifi");
  EXPECT_EQ(COrvaSetWifi(v, 0, std::string(33, 'n').c_str(), "k", 6), -1);
  EXPECT_EQ(COrvaSetWifi(v, 0, "n", std::string(65, 'k').c_str(), 6), -1);
  // An unchanged count shows both refusals happened before any bytes went out. The next call shows
  // the limits are 32 bytes for the name and 64 for the key.
  EXPECT_EQ(commands(kCam, "SetWifi"), sent);
  EXPECT_EQ(COrvaSetWifi(v, 0, std::string(32, 'n').c_str(), std::string(64, 'k').c_str(), 6), 0);
  fault(kCam, R"("fault":"cmd-garbage","method":"GetWifi")");
  orva_getwifi_rsp wifi;
  std::memset(&wifi, 0xab, sizeof wifi);
  // An answer that does not decode gives -1 with the record cleared.
  EXPECT_EQ(COrvaGetWifi(v, 0, &wifi), -1);
  EXPECT_TRUE(allZero(&wifi, sizeof wifi));
  fault(kCam, R"("fault":"cmd-oversize","method":"RecList")");
  orva_reclist_rsp recs;
  std::memset(&recs, 0xab, sizeof recs);
  const int64_t week_ago = int64_t(std::time(nullptr)) - 6 * 86400;
  // The cmd-oversize fault makes the answer's list too big for the record, so the call returns -1
  // and leaves the record cleared.
  EXPECT_EQ(COrvaRecList(v, 0, 1, 35, week_ago, &recs), -1);
  EXPECT_TRUE(allZero(&recs, sizeof recs));
  fault(kCam, R"("fault":"cmd-answer")");
  // Once normal answers are back, the same 35-entry page fits and decodes.
  EXPECT_EQ(COrvaRecList(v, 0, 1, 35, week_ago, &recs), 0);
  EXPECT_EQ(recs.rec_lists_count, 35u);
}

// A clean on another thread ends a command's wait at once: the wait for the answer, and a
// snapshot's wait for the picture after its answer came.
TEST_F(SimCommands, CleanDuringAWaitEndsItWith3001) {
  // One kind of wait per case. method is the counter polled to know the request reached the
  // camera. untouched checks the call's outputs after it was cut short.
  struct Case {
    const char *name;
    const char *fault;
    const char *method;  // counted by the camera once the request is in
    bool answered;       // the answer is sent: give it the moment it needs to land
    std::function<int(orvavideo *)> call;
    std::function<bool()> untouched;
  };
  orva_getnetinfo_rsp net;
  // A non-null marker that is never dereferenced. The check expects the cut-short GetScreen to
  // reset it to nullptr and jlen to 0.
  uint8_t *jpg = reinterpret_cast<uint8_t *>(1);
  int32_t jlen = -1;
  const Case cases[] = {
      {"answer", R"("fault":"cmd-silent","method":"GetNetinfo")", "GetNetinfo", false,
       [&](orvavideo *v) { return COrvaGetNetinfo(v, 0, &net); }, [&] { return allZero(&net, sizeof net); }},
      {"picture", R"("fault":"cmd-empty","method":"GetScreen")", "GetScreen", true,
       [&](orvavideo *v) { return COrvaGetScreen(v, 1, &jpg, &jlen); }, [&] { return jpg == nullptr && jlen == 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A 600000000 µs reply time-out, which is ten minutes, so a 3001 that arrives within kHang can
    // only come from the clean.
    orvavideo *v = login(kCam, kCamPort, 600000000);
    ASSERT_NE(v, nullptr);
    fault(kCam, c.fault);
    std::memset(&net, 0xab, sizeof net);
    const double before = commands(kCam, c.method);
    // The call runs on another thread while this one watches the camera's counter. The clean must
    // hit the wait, not the send.
    auto r = std::async(std::launch::async, [&] { return c.call(v); });
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    while (commands(kCam, c.method) <= before && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(5ms);
    // For the snapshot, the answer has been sent but the picture never comes. The 200 ms lets the
    // answer land, so the clean hits the wait for the picture.
    if (c.answered) std::this_thread::sleep_for(200ms);
    COrvaClean(v);
    ASSERT_EQ(r.wait_for(orvatest::kHang), std::future_status::ready);  // not the ten minutes of the time-out
    EXPECT_EQ(r.get(), 3001);
    EXPECT_TRUE(c.untouched());
    // v is already cleaned, so it is dropped from sessions to keep TearDown from cleaning it
    // again.
    sessions.clear();
    // Normal answers come back for the next case, which logs in again.
    fault(kCam, R"("fault":"cmd-answer")");
  }
}

// The times must be exactly HH:MM:SS with two digits each: hours 00 to 23, minutes and seconds 00
// to 59, and a start no later than the end. At most seven weekdays are allowed. Anything else
// gives 3000, and nothing is sent.
TEST_F(SimCommands, RecPlanSetChecksItsTimesBeforeSending) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  // Eight entries, so the eight-weekday case has data to pass. The last one repeats Monday.
  const int32_t week[8] = {1, 2, 3, 4, 5, 6, 7, 1};
  struct Case {
    const char *name, *start, *end;
    size_t week_count;
    int result;
  } cases[] = {
      {"the whole day", "00:00:00", "23:59:59", 7, 0},
      {"equal times", "12:00:00", "12:00:00", 1, 0},
      {"no weekdays", "08:00:00", "09:00:00", 0, 0},
      {"end at 24:00:00", "00:00:00", "24:00:00", 1, 3000},
      {"start at -1:00:00", "-1:00:00", "09:00:00", 1, 3000},
      {"start after end", "10:00:00", "09:59:59", 1, 3000},
      {"seven characters", "8:00:00", "09:00:00", 1, 3000},
      {"minute 60", "08:60:00", "09:00:00", 1, 3000},
      {"second 60", "08:00:00", "09:00:60", 1, 3000},
      {"not numbers", "ab:cd:ef", "09:00:00", 1, 3000},
      {"other separators", "08-00-00", "09:00:00", 1, 3000},
      {"nine characters", "08:00:000", "09:00:00", 1, 3000},
      {"a plus sign", "+1:00:00", "09:00:00", 1, 3000},
      {"a leading blank", " 1:00:00", "09:00:00", 1, 3000},
      {"a sign in the seconds", "08:00:+1", "09:00:00", 1, 3000},
      {"a blank in the end's minutes", "08:00:00", "09: 1:00", 1, 3000},
      {"eight weekdays", "08:00:00", "09:00:00", 8, 3000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double before = commands(kCam, "RecPlanSet");
    ASSERT_EQ(COrvaRecPlanSet(v, 1, 1, c.week_count, week, c.start, c.end, 1), c.result);
    // The device count rises by exactly one for an accepted case and stays the same for a refused
    // one.
    EXPECT_EQ(commands(kCam, "RecPlanSet"), before + (c.result == 0 ? 1 : 0));
    if (c.result == 0) {
      // An accepted plan goes out with its times unchanged and a weekday list of week_count
      // entries. That list is empty for the no-weekdays case.
      auto r = requests(kCam);
      EXPECT_EQ(r["RecPlanSet.5"].str(), c.start);
      EXPECT_EQ(r["RecPlanSet.7"].str(), c.end);
      EXPECT_EQ(r["RecPlanSet.3"].size(), c.week_count);
    }
  }
  // A null weekday list (with a count of 1), a null time or a null session gives 3000.
  EXPECT_EQ(COrvaRecPlanSet(v, 1, 1, 1, nullptr, "08:00:00", "09:00:00", 1), 3000);
  EXPECT_EQ(COrvaRecPlanSet(v, 1, 1, 1, week, nullptr, "09:00:00", 1), 3000);
  EXPECT_EQ(COrvaRecPlanSet(v, 1, 1, 1, week, "08:00:00", nullptr, 1), 3000);
  EXPECT_EQ(COrvaRecPlanSet(nullptr, 1, 1, 1, week, "08:00:00", "09:00:00", 1), 3000);
}

// A switch must be 0 or 1, a position at most 100 and a text at most 44 bytes. Values out of range
// give -1 without sending, and a null display gives 3000. A part whose switch is off is not
// checked at all.
TEST_F(SimCommands, SetOsdChecksItsValuesBeforeSending) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  orva_getosd_rsp good{};
  // Every part switched on with its values at the upper limit: position 100, date format 5 and a
  // text of 44 characters.
  good.chan_name_show = good.datetime_show = good.custom1_show = good.custom2_show = 1;
  good.show_name_x = good.show_name_y = 100;
  good.show_datetime_x = good.show_datetime_y = 50;
  good.show_format = 5;
  good.hour_format = good.show_week = good.datetime_attr = 1;
  // strcpy writes 44 characters and a terminator, 45 bytes in all.
  std::strcpy(good.show_custom1_str, std::string(44, 'a').c_str());
  std::strcpy(good.show_custom2_str, "b");
  struct Case {
    const char *name;
    std::function<void(orva_getosd_rsp &)> change;
    int result;
  } cases[] = {
      {"every part at its limit", [](orva_getosd_rsp &) {}, 0},
      {"name x 101", [](orva_getosd_rsp &o) { o.show_name_x = 101; }, -1},
      {"name y 101", [](orva_getosd_rsp &o) { o.show_name_y = 101; }, -1},
      {"name switch 2", [](orva_getosd_rsp &o) { o.chan_name_show = 2; }, -1},
      {"date position 101", [](orva_getosd_rsp &o) { o.show_datetime_y = 101; }, -1},
      {"date format 6", [](orva_getosd_rsp &o) { o.show_format = 6; }, -1},
      {"hour format 2", [](orva_getosd_rsp &o) { o.hour_format = 2; }, -1},
      {"weekday 2", [](orva_getosd_rsp &o) { o.show_week = 2; }, -1},
      {"flicker 2", [](orva_getosd_rsp &o) { o.datetime_attr = 2; }, -1},
      {"date switch 3", [](orva_getosd_rsp &o) { o.datetime_show = 3; }, -1},
      {"text of 45 characters", [](orva_getosd_rsp &o) { std::memset(o.show_custom1_str, 'c', 45); }, -1},
      {"text 2 position 101", [](orva_getosd_rsp &o) { o.show_custom2_x = 101; }, -1},
      {"text 2 switch 2", [](orva_getosd_rsp &o) { o.custom2_show = 2; }, -1},
      {"parts switched off are not checked",
       [](orva_getosd_rsp &o) {
         // With all four switches off, the 999 values and the text below are neither checked nor
         // sent.
         o.chan_name_show = o.datetime_show = o.custom1_show = o.custom2_show = 0;
         o.show_name_x = o.show_format = o.hour_format = o.show_custom2_y = 999;
         std::memset(o.show_custom1_str, 'c', sizeof o.show_custom1_str);  // not even ended
       },
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so a change never carries over into the next case.
    orva_getosd_rsp osd = good;
    c.change(osd);
    const double before = commands(kCam, "SetOsd");
    // ASSERT, so a wrong result stops the loop before the device count is compared.
    ASSERT_EQ(COrvaSetOsd(v, 1, &osd), c.result);
    EXPECT_EQ(commands(kCam, "SetOsd"), before + (c.result == 0 ? 1 : 0));
  }
  // The last case sent the four switches alone.
  SimJson sent = requests(kCam)["SetOsd.2"];
  // Only the four switches are in the request's display object, because every part was switched
  // off.
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent["1"].num(), 0);
  EXPECT_EQ(COrvaSetOsd(v, 1, nullptr), 3000);
}

// The camera refuses a display the library would not send (code 2, as for a flip over 3):
// a request built past the library's checks, part by part; what it held stays. (A text
// over 44 bytes cannot be encoded at all.)
bool encodeUncheckedOsd(const orva::session::CommandSpec &, const void *args, orva::session::Body *body) {
  return orva::session::devmsg_encode(orva_dev_SetOsdRequest_fields, args, 209, body, "SetOsd", false);
}

// A display with its date at x = 7 is stored first and put back before each case. After any
// refusal, GetOsd must still show that display.
TEST_F(SimCommands, CameraRefusesADisplayOutOfRange) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  orva_getosd_rsp held{};
  held.chan_name_show = held.datetime_show = 1;
  held.show_name_x = held.show_name_y = 100;
  held.show_datetime_x = held.show_datetime_y = 7;
  held.show_format = 5;
  ASSERT_EQ(COrvaSetOsd(v, 1, &held), 0);
  // The optional fields are encoded only when their has_ flag is set. The date positions are
  // flagged but left at 0.
  orva_dev_SetOsdRequest good = orva_dev_SetOsdRequest_init_zero;
  good.ch_no = 1;
  good.osd.chan_name_show = good.osd.datetime_show = 1;
  good.osd.has_show_name_x = good.osd.has_show_name_y = true;
  good.osd.show_name_x = good.osd.show_name_y = 100;
  good.osd.has_show_datetime_x = good.osd.has_show_datetime_y = good.osd.has_show_format = true;
  good.osd.has_hour_format = good.osd.has_show_week = good.osd.has_datetime_attr = true;
  good.osd.show_format = 5;
  good.osd.hour_format = good.osd.show_week = good.osd.datetime_attr = 1;
  struct Case {
    const char *name;
    std::function<void(orva_dev_OsdInfo &)> change;
    int result;
  } cases[] = {
      {"every part at its limit", [](orva_dev_OsdInfo &) {}, 0},
      {"name x 101", [](orva_dev_OsdInfo &o) { o.show_name_x = 101; }, 2},
      {"name switch 2", [](orva_dev_OsdInfo &o) { o.chan_name_show = 2; }, 2},
      {"date y 101", [](orva_dev_OsdInfo &o) { o.show_datetime_y = 101; }, 2},
      {"date format 6", [](orva_dev_OsdInfo &o) { o.show_format = 6; }, 2},
      {"date format 4294967295", [](orva_dev_OsdInfo &o) { o.show_format = 4294967295u; }, 2},
      {"hour format 2", [](orva_dev_OsdInfo &o) { o.hour_format = 2; }, 2},
      {"weekday 2", [](orva_dev_OsdInfo &o) { o.show_week = 2; }, 2},
      {"flicker 2", [](orva_dev_OsdInfo &o) { o.datetime_attr = 2; }, 2},
      {"text 1 y 101",
       [](orva_dev_OsdInfo &o) {
         o.custom1_show = 1;
         o.has_show_custom1_x = o.has_show_custom1_y = true;
         o.show_custom1_y = 101;
       },
       2},
      {"text 2 position 101",
       [](orva_dev_OsdInfo &o) {
         o.custom2_show = 1;
         o.has_show_custom2_x = true;
         o.show_custom2_x = 101;
       },
       2},
      {"a part switched off is not looked at",
       [](orva_dev_OsdInfo &o) {
         o.datetime_show = 0;
         o.show_format = 9;
       },
       0},
  };
  // One spec serves every case. It names the method SetOsd and uses the encoder above, so each
  // case goes over the normal command path.
  const orva::session::CommandSpec spec =
      orva::session::cmd_spec("SetOsd unchecked", "SetOsd", orva::session::Kind1::Accept, encodeUncheckedOsd,
                              "SetOsd unchecked encode failed\n", "SetOsd unchecked  write setosd failed\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Restoring the held display before each case means the case that was accepted last cannot
    // hide a refused case's effect.
    ASSERT_EQ(COrvaSetOsd(v, 1, &held), 0);
    orva_dev_SetOsdRequest q = good;
    c.change(q.osd);
    // No answer record is passed. Only the device's result code is compared.
    EXPECT_EQ(orva::session::run_command(v, spec, &q, nullptr), c.result);
    orva_getosd_rsp now{};
    ASSERT_EQ(COrvaGetOsd(v, 1, &now), 0);
    if (c.result != 0) {
      // Two things show nothing was applied: the held date x of 7, and both text switches still
      // off.
      EXPECT_EQ(now.show_datetime_x, 7u) << "a refused display changes nothing";
      EXPECT_EQ(now.custom1_show + now.custom2_show, 0u);
    }
  }
}

// The display as the camera answers it: the switches always, each part's values only when
// its switch is on (a part switched off reads 0), the texts whole up to 44 characters.
TEST_F(SimCommands, GetOsdTakesWhatTheAnswerCarries) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += "\xE4\xB8\xAD";  // 42 bytes of three-byte characters
  struct Case {
    const char *name;
    uint32_t datetime_show;
    std::string text;
    uint32_t datetime_x;  // read back
  } cases[] = {
      // on a channel whose display was never set, in this order
      {"date and time off: no positions come back", 0, std::string(44, 'a'), 0},
      {"date and time on", 1, fourteen + "ab", 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    orva_getosd_rsp set{};
    set.datetime_show = c.datetime_show;
    set.show_datetime_x = set.show_datetime_y = 30;
    set.custom1_show = 1;
    set.show_custom1_x = set.show_custom1_y = 10;
    // The record was zeroed, so the terminator after at most 44 copied bytes is already in place.
    std::memcpy(set.show_custom1_str, c.text.data(), c.text.size());
    ASSERT_EQ(COrvaSetOsd(v, 3, &set), 0);
    orva_getosd_rsp got;
    // got is not zeroed first, so every compared field must be written by the decode.
    ASSERT_EQ(COrvaGetOsd(v, 3, &got), 0);
    EXPECT_EQ(got.datetime_show, c.datetime_show);
    EXPECT_EQ(got.show_datetime_x, c.datetime_x);
    EXPECT_EQ(got.show_datetime_y, c.datetime_x);
    EXPECT_EQ(std::string(got.show_custom1_str), c.text);
  }
}

// A display text the camera holds cut at its 44th byte (as some firmware cuts it) may end
// inside a character: the record keeps the whole characters only, so it is valid UTF-8.
TEST_F(SimCommands, GetOsdTextsEndOnAWholeCharacter) {
  // The camera holds the bytes as sent, and the library trims a final incomplete UTF-8 sequence.
  // For example, 42 bytes followed by E4 B8 reads back as the 42 bytes, and 41 bytes followed by
  // three bytes of a four-byte character reads back as the 41.
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  const std::string han = "\xE4\xB8\xAD";       // a three-byte character
  const std::string face = "\xF0\x9F\x98\x80";  // a four-byte one
  std::string fourteen;
  for (int i = 0; i < 14; ++i) fourteen += han;  // 42 bytes
  struct Case {
    const char *name;
    std::string held, got;
  } cases[] = {
      {"whole characters up to 44 bytes", fourteen + "ab", fourteen + "ab"},
      {"cut after two bytes of three", fourteen + "\xE4\xB8", fourteen},
      {"cut after two bytes of four", std::string(42, 'x') + face.substr(0, 2), std::string(42, 'x')},
      {"cut after three bytes of four", std::string(41, 'x') + face.substr(0, 3), std::string(41, 'x')},
      {"a four-byte character ends the text", std::string(40, 'x') + face, std::string(40, 'x') + face},
      {"plain ASCII", std::string(44, 'a'), std::string(44, 'a')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Guards the memcpy, which fills the text without a terminator.
    ASSERT_LE(c.held.size(), 44u);
    orva_getosd_rsp set{};
    set.custom1_show = 1;
    set.show_custom1_x = set.show_custom1_y = 10;
    std::memcpy(set.show_custom1_str, c.held.data(), c.held.size());
    // SetOsd accepts a text that ends inside a character, so the trimming can only come from
    // GetOsd.
    ASSERT_EQ(COrvaSetOsd(v, 1, &set), 0);
    orva_getosd_rsp got;
    ASSERT_EQ(COrvaGetOsd(v, 1, &got), 0);
    EXPECT_EQ(std::string(got.show_custom1_str), c.got);
  }
}

TEST_F(SimCommands, FunctionListNames) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  // The function list is set as colon-separated numbers. The names come back in the same order,
  // and 43 and 99 both give ORVAVIDEOCMD_UNKOWN.
  ASSERT_TRUE(call("camera.set", idArg(kCam) + R"(,"funlist":"0:43:99:8:44:50:51:55:2"})").ok);
  orva_getfunlist_rsp fl;
  ASSERT_EQ(COrvaGetFunlist(v, 0, &fl), 0);
  const std::vector<std::string> want = {
      "ORVAVIDEOCMD_DEVDEF",     "ORVAVIDEOCMD_UNKOWN",    "ORVAVIDEOCMD_UNKOWN",
      "ORVAVIDEOCMD_GETNETINFO", "ORVAVIDEOCMD_RUNMETHOD", "ORVAVIDEOCMD_NVRDEVAUTHINFO",
      "ORVAIOTCMD_FLIGHTCMD",    "ORVAIOTCMD_GETWAYPOINT", "ORVAVIDEOCMD_GETSCREEN"};
  ASSERT_EQ(fl.methods_count, want.size());
  ASSERT_NE(fl.methods, nullptr);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(fl.methods[i], want[i]) << i;
  // The caller releases the names and the array.
  for (size_t i = 0; i < want.size(); ++i) std::free(fl.methods[i]);
  std::free(fl.methods);
  // With the list set to none, the count is 0 and the array pointer is null, so there is nothing
  // to free.
  ASSERT_TRUE(call("camera.set", idArg(kCam) + R"(,"funlist":"none"})").ok);
  ASSERT_EQ(COrvaGetFunlist(v, 0, &fl), 0);
  EXPECT_EQ(fl.methods_count, 0u);
  EXPECT_EQ(fl.methods, nullptr);
}

TEST_F(SimCommands, SnapshotIsAJpegThatDecodes) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  uint8_t *jpg = nullptr;
  int32_t len = -1;
  ASSERT_EQ(COrvaGetScreen(v, 1, &jpg, &len), 0);
  ASSERT_NE(jpg, nullptr);
  ASSERT_GT(len, 0);
  int w = 0, h = 0;
  // The picture must decode as a 320 by 240 JPEG. It is then released with COrvaDestroyScreen, not
  // free.
  EXPECT_TRUE(mediacheck::decodeJpeg(jpg, size_t(len), &w, &h));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  COrvaDestroyScreen(jpg);
  // A null picture or length pointer gives 3000.
  EXPECT_EQ(COrvaGetScreen(v, 1, nullptr, &len), 3000);
  EXPECT_EQ(COrvaGetScreen(v, 1, &jpg, nullptr), 3000);
}

TEST_F(SimCommands, PlaybackStreamsTheRecordingFromTheAskedTime) {
  orvavideo *v = login(kCam, kCamPort);
  ASSERT_NE(v, nullptr);
  orva_reclist_rsp recs;
  const int64_t yesterday = int64_t(std::time(nullptr)) / 86400 * 86400 - 86400;
  ASSERT_EQ(COrvaRecList(v, 0, 1, 20, yesterday, &recs), 0);
  ASSERT_GE(recs.rec_lists_count, 3u);
  // 100 s into the third segment. The first frame's record time must be exactly that many seconds,
  // in milliseconds.
  const int64_t asked = recs.rec_lists[2].start_time + 100;
  ASSERT_EQ(COrvaRecPlay(v, 1, asked), 0);

  H264Check dec;
  long long last = -1;
  // Polls every 2 ms until n frames have been read or kHang passes. Each frame must decode and
  // must be exactly 20 ms after the previous one.
  auto read = [&](int n) {
    auto until = std::chrono::steady_clock::now() + orvatest::kHang;
    for (int got = 0; got < n && std::chrono::steady_clock::now() < until;) {
      orva_av_data *f = COrvaReadVideo_V2(v);
      if (!f) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      // The time is read before the frame is destroyed, since f is released right after it is fed
      // to the decoder.
      const long long ms = mediacheck::recordTimeMs(f);
      const bool ok = dec.feed(f);
      COrvaDestroyAVData_v2(f);
      if (!ok) return ::testing::AssertionFailure() << "frame " << got << " does not decode";
      // last is shared by both reads, so after the rate change the record times must carry on in
      // 20 ms steps without a jump.
      if (last < 0 && ms != asked * 1000) return ::testing::AssertionFailure() << "starts at " << ms;
      if (last >= 0 && ms != last + 20) return ::testing::AssertionFailure() << ms << " after " << last;
      last = ms;
      ++got;
    }
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(read(50));
  // At least 49 of the 50 frames must yield a picture.
  EXPECT_GE(dec.pictures, 49);
  EXPECT_EQ(dec.width, 320);
  // Four times the pace: the same recording, faster.
  ASSERT_EQ(COrvaRecSetrate(v, 1, 4), 0);
  EXPECT_EQ(call("camera.stats", idArg(kCam) + "}").num("playback.rate"), 4);
  ASSERT_TRUE(read(50));
  ASSERT_EQ(COrvaRecStop(v, 1), 0);
  // The frame count at the stop. One more command round trip later it must be unchanged, which
  // shows no frame was sent after the stop.
  const double frames = call("camera.stats", idArg(kCam) + "}").num("playback.frames");
  orva_gettime_rsp tm;
  ASSERT_EQ(COrvaGetTime(v, 0, &tm), 0);  // a round trip behind the stop
  EXPECT_EQ(call("camera.stats", idArg(kCam) + "}").num("playback.frames"), frames);
  // Nothing recorded from then on.
  EXPECT_EQ(COrvaRecPlay(v, 1, int64_t(std::time(nullptr)) + 86400), 2);
}

// Extend data from two threads at once: every call gets the answer to its own packet. The
// device's own extend data reach the session's callback in order on one thread; while the
// callback holds that thread, kExtendQueueCap packets wait and any more are dropped (a
// device cannot make the session grow without bound).
TEST_F(SimCommands, ExtendDataFromTwoThreads) {
  // Collects extend payloads on the callback thread. After storing one, the callback blocks until
  // hold is cleared, which keeps that thread busy.
  struct Acks {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> got;
    bool hold = true;  // the first delivery waits until released
    static void on(void *u, const void *data, uint32_t len) {
      auto *a = static_cast<Acks *>(u);
      std::unique_lock<std::mutex> l(a->mu);
      a->got.emplace_back(static_cast<const char *>(data), len);
      a->cv.notify_all();
      // cv.wait gives the mutex up while blocked, so waitFor and the main thread can still read
      // got.
      a->cv.wait(l, [a] { return !a->hold; });
    }
    bool waitFor(size_t n) {
      std::unique_lock<std::mutex> l(mu);
      return cv.wait_for(l, orvatest::kHang, [&] { return got.size() >= n; });
    }
  } acks;
  // The second callback receives extend data. acks is passed as the session's user data, so it
  // arrives as u.
  orvavideo_callback cb{&Lost::on, &Acks::on};
  orvavideo *v = COrvaLocalInit(&acks, kCam, kUser, kPass, &cb, 0, 3000000);
  ASSERT_NE(v, nullptr);
  sessions.push_back(v);
  ASSERT_EQ(COrvaStartLocalConn(v, kHost, kCamPort), 0);
  // One packet first: its acknowledgement holds the callback thread.
  const uint8_t first[1] = {7};
  // The first packet's acknowledgement reaches the callback, which then blocks the callback
  // thread.
  ASSERT_EQ(COrvaExtendMethod(v, 1, first, sizeof first), 0);
  ASSERT_TRUE(acks.waitFor(1));
  // Four more than can wait, half from each thread.
  const size_t cap = orva::session::kExtendQueueCap;
  // Half of cap + 4 packets per thread. For example, a cap of 64 gives 34 each, or 68 in all, four
  // more than can wait.
  const int each = int(cap + 4) / 2;
  auto worker = [v](size_t len) {
    // Each thread sends its own length, and the test expects acknowledgements reading "ack:10" or
    // "ack:3000".
    std::vector<uint8_t> data(len, uint8_t(len));
    for (int i = 0; i < each; ++i)
      if (COrvaExtendMethod(v, 1, data.data(), data.size()) != 0) return false;
    return true;
  };
  auto a = std::async(std::launch::async, worker, 10);
  auto b = std::async(std::launch::async, worker, 3000);  // more than one RPC body holds
  EXPECT_TRUE(a.get());
  EXPECT_TRUE(b.get());
  // Every call returned 0 and the camera counted every packet. The dropping happens only in
  // delivery to the callback.
  EXPECT_EQ(call("camera.stats", idArg(kCam) + "}").num("extend.packets"), 1 + 2 * each);
  // The camera answers in order: once a command behind them came back, every
  // acknowledgement has reached the session.
  orva_gettime_rsp tm;
  ASSERT_EQ(COrvaGetTime(v, 0, &tm), 0);
  {
    std::lock_guard<std::mutex> l(acks.mu);
    // While the callback is held, only the first acknowledgement has been delivered.
    EXPECT_EQ(acks.got, std::vector<std::string>{"ack:1"});
    acks.hold = false;
  }
  acks.cv.notify_all();
  // Once released, the first acknowledgement and the cap packets that waited are delivered.
  ASSERT_TRUE(acks.waitFor(1 + cap));
  uint8_t one = 1;
  // A zero length or null data gives 3000.
  EXPECT_EQ(COrvaExtendMethod(v, 1, &one, 0), 3000);
  EXPECT_EQ(COrvaExtendMethod(v, 1, nullptr, 1), 3000);
  // The clean joins the callback thread: nothing beyond those that waited came.
  COrvaClean(v);
  // v is already cleaned, so it leaves sessions before TearDown.
  sessions.erase(std::find(sessions.begin(), sessions.end(), v));
  std::lock_guard<std::mutex> l(acks.mu);
  // Exactly 1 + cap deliveries: the four beyond the cap were dropped. All of the cap that waited
  // are acknowledgements of the two threads' packets.
  EXPECT_EQ(acks.got.size(), 1 + cap);
  EXPECT_EQ(size_t(std::count(acks.got.begin(), acks.got.end(), "ack:10") +
                   std::count(acks.got.begin(), acks.got.end(), "ack:3000")),
            cap);
}

TEST_F(SimCommands, ACameraBehindTheRecorderStreams) {
  orvavideo *nvr = login(kNvr, kNvrPort);
  ASSERT_NE(nvr, nullptr);
  orvavideo_callback cb{&Lost::on, nullptr};
  // Opening a camera session on recorder channel 2 sends NvrDevAuthInfo with tag 1 set to 2, as
  // the log check below confirms.
  orvavideo *ipc = OrvaNvrApptoIpcInit(nullptr, nvr, 2, &cb, 0, 0, 0);
  ASSERT_NE(ipc, nullptr);
  sessions.push_back(ipc);
  auto req = requests(kNvr);
  EXPECT_EQ(req["NvrDevAuthInfo.1"].num(), 2);
  // A camera session opened through a recorder: refused by the commands that say so, and
  // by the recorder commands; taken by the others.
  orva_gettime_rsp tm;
  // Before OrvaNvrApptoIpcStartConn the session refuses commands with 3000.
  EXPECT_EQ(COrvaGetTime(ipc, 0, &tm), 3000);
  ASSERT_EQ(OrvaNvrApptoIpcStartConn(ipc), 0);
  uint32_t flip = 99;
  // After connecting, GetFlip goes through and reads a value from 0 to 3.
  EXPECT_EQ(COrvaGetFlip(ipc, 0, &flip), 0);
  EXPECT_LE(flip, 3u);
  orva_getalarm_rsp al;
  // GetAlarm and the recorder command NvrListDevs are both refused on this session with 3000.
  EXPECT_EQ(COrvaGetAlarm(ipc, 0, &al), 3000);
  orva_nvrdevs_rsp chans;
  EXPECT_EQ(OrvaNvrListDevs(ipc, 0, &chans), 3000);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(ipc, 1, 3, 50, 0, &sv), 0);
  H264Check dec;
  int refused = 0;
  EXPECT_EQ(readDecoded(ipc, 40, dec, &refused), 40);
  EXPECT_EQ(refused, 0) << "frames that do not decode";
  EXPECT_EQ(dec.width, 160);
  // The camera behind channel 2 reports one session, the one this test opened through the
  // recorder.
  EXPECT_EQ(call("camera.stats", std::string(R"({"id":"NVR-0001-C2"})")).num("sessions"), 1);

  // The recorder refuses: no session. A camera session is no recorder.
  fault(kNvr, R"("fault":"cmd-code","code":5,"method":"NvrDevAuthInfo")");
  // When the recorder refuses the authorisation, no session is returned. Normal answers are then
  // restored for the cases below.
  EXPECT_EQ(OrvaNvrApptoIpcInit(nullptr, nvr, 2, &cb, 0, 0, 0), nullptr);
  fault(kNvr, R"("fault":"cmd-answer")");
  // A camera session used as the recorder, or a null session, gives no session.
  EXPECT_EQ(OrvaNvrApptoIpcInit(nullptr, ipc, 1, &cb, 0, 0, 0), nullptr);
  EXPECT_EQ(OrvaNvrApptoIpcInit(nullptr, nullptr, 1, &cb, 0, 0, 0), nullptr);
  // A channel without a camera.
  EXPECT_EQ(OrvaNvrApptoIpcInit(nullptr, nvr, 9, &cb, 0, 0, 0), nullptr);
}

}  // namespace
