// The work area end to end: the real program on a private X server against orva-sim's demo
// world in the test's namespace and simulated LAN cameras in the LAN peer namespace. After
// the demo sign-in the lists page by ten and switch; a failed page keeps what came; local login
// lists the LAN cameras, "local update" searches again and a double click plays one; the
// grid changes and goes full screen. Screenshots in English and Chinese go to
// <build>/test-artifacts/workarea/.
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include "core/startup/appsettings.h"
#include "lanworld.h"
#include "programfixture.h"
#include "simprocess.h"
#include "testsupport.h"

namespace {

struct language {
  const char *name;
  const char *setting;
  QString myDevices, sharedToMe, collection, publicDevice, localDevice;
};
// clang-format off
const language kEnglish{"en", settingsKey::EnglishValue, "My Devices", "Friend Share", "My Collection",
                        "Public device", "Local device"};
const language kChinese{"zh", settingsKey::ChineseValue, "我的设备", "好友分享", "我的收藏", "公共设备", "本地设备"};
// clang-format on

void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

class WorkArea : public e2e::ProgramTest<language> {
 protected:
  WorkArea()
      : ProgramTest({e2e::simArgs({"--demo", "--location-key", "e2e-location-key"}), lanworld::options(),
                     QStringLiteral("workarea")}) {}

  bool idle() {
    return app.windows().value("modal").toString().isEmpty() &&
           !app.call({{"cmd", "find"}, {"class", "loadingWidget"}}).value("visible").toBool();
  }
  bool showsExactly(const QSet<QString> &ids) {
    return ProgramDriver::waitFor([&] { return idle() && entries() == ids; });
  }
};

TEST_P(WorkArea, DemoSignInListsPagesAndSwitches) {
  // 20 more own devices: 25 in all, three pages.
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(sim.call("cloud.add_device", "{\"device_id\":\"ORVP" + std::to_string(1000 + i) +
                                                 "\",\"owner_name\":\"demo@orvane.test\",\"like_name\":\"Porch " +
                                                 std::to_string(i + 1) + "\",\"location\":\"114.06,22.54\"}")
                    .ok);
  startProgram(e2e::locationEnv());
  signInDemo();
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle() && entries().size() == 10; })) << entries().size();
  EXPECT_EQ(app.text("workwindow", "comboBox"), GetParam().myDevices);
  app.screenshot(shot("own_first_page"));
  for (int expect : {20, 25}) {
    ASSERT_TRUE(ProgramDriver::waitFor([&] {
      app.call({{"cmd", "wheel"}, {"window", "workwindow"}, {"name", "scrollArea"}, {"delta", -1200}});
      return idle() && entries().size() == expect;
    })) << entries().size();
  }
  app.screenshot(shot("own_all_pages"));

  struct Switch {
    int index;  // -1: the "Public device" button
    QSet<QString> ids;
    QString text;
  } switches[] = {
      {2, {"ORVC0101", "ORVC0102"}, GetParam().sharedToMe},
      {1, {"ORVC0101", "ORVC0201"}, GetParam().collection},
      {-1, {"ORVC0201"}, GetParam().publicDevice},
      {0, {}, GetParam().myDevices},
  };
  for (const Switch &s : switches) {
    if (s.index >= 0)
      ASSERT_TRUE(app.call({{"cmd", "select"}, {"window", "workwindow"}, {"name", "comboBox"}, {"index", s.index}})
                      .value("ok")
                      .toBool());
    else
      ASSERT_TRUE(app.click("workwindow", "toolButton_5"));
    if (s.index == 0) {
      ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle() && entries().size() == 10; }));
    } else {
      EXPECT_TRUE(showsExactly(s.ids)) << s.index << ": " << QStringList(entries().values()).join(',').toStdString();
      app.screenshot(shot(s.index == 2 ? "shared_to_me" : s.index == 1 ? "collection" : "public"));
    }
    EXPECT_EQ(app.text("workwindow", "comboBox"), s.text);
  }

  // A failed page stops the paging; what came stays, and no message is shown.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":2,"cmd":"UserDeviceList"})").ok);
  auto listRequests = [&] { return sim.call("cloud.requests", R"({"cmd":"UserDeviceList"})").num("count"); };
  const double asked = listRequests();
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    app.call({{"cmd", "wheel"}, {"window", "workwindow"}, {"name", "scrollArea"}, {"delta", -1200}});
    return listRequests() > asked && idle();
  }));
  // Short: shows that no box comes up.
  EXPECT_FALSE(ProgramDriver::waitFor([&] { return !app.windows().value("modal").toString().isEmpty(); }, 300));
  EXPECT_EQ(entries().size(), 10);
  app.screenshot(shot("failed_page"));

  // The device menu of an own device, and the management page.
  app.call({{"cmd", "wheel"}, {"window", "workwindow"}, {"name", "scrollArea"}, {"delta", 12000}});
  ProgramDriver::waitFor([] { return false; }, 300);  // lets the strip settle; nothing waits on it
  ASSERT_TRUE(app.click("OrvaDeviceInfo:ORVC0001", "toolButton_more"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("", "menu_device"); }));
  app.screenshot(shot("device_menu"));
  app.call({{"cmd", "key"}, {"name", "menu_device"}, {"key", "Escape"}});
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.visible("", "menu_device"); }));
  ASSERT_TRUE(app.click("workwindow", "pushButton_6"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("workwindow", "page_4") && idle(); }));
  ProgramDriver::waitFor([] { return false; }, 500);  // lets the page settle for the picture
  app.screenshot(shot("device_management"));

  // "View Photo" and "View Recording": the media library's pages on the work area.
  ASSERT_TRUE(app.click("workwindow", "pushButton_5"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("workwindow", "toolButton_12"); }));
  app.screenshot(shot("pictures"));
  ASSERT_TRUE(app.click("workwindow", "pushButton_7"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("workwindow", "toolButton_13"); }));
  app.screenshot(shot("recordings"));
}

TEST_P(WorkArea, LocalLoginListsTheLanCamerasAndPlaysOne) {
  startProgram(e2e::locationEnv());
  ASSERT_TRUE(app.click("loginWindow", "label_6"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }));
  const QSet<QString> all{"LANCAM1", "LANNVR1", "LANUTF8", "LANREFUSE", "LANSILENT"};
  ASSERT_TRUE(showsExactly(all)) << QStringList(entries().values()).join(',').toStdString();
  EXPECT_EQ(app.text("workwindow", "comboBox"), GetParam().localDevice);
  EXPECT_TRUE(app.visible("workwindow", "label_22"));
  app.screenshot(shot("local_list"));

  // "local update" searches again.
  const qint64 searched = qint64(lan->call("platform.stats").num("searchAnswers"));
  ASSERT_TRUE(app.click("workwindow", "label_22"));
  ASSERT_TRUE(
      ProgramDriver::waitFor([&] { return qint64(lan->call("platform.stats").num("searchAnswers")) > searched; }));
  ASSERT_TRUE(showsExactly(all));

  // A device that refuses: the login says so and the tile stays idle.
  ASSERT_TRUE(app.doubleClickEntry(QStringLiteral("LANREFUSE")));
  ASSERT_TRUE(app.waitModal("getUserNameAndPasswordDialog"));
  ASSERT_TRUE(app.answerLanLogin(QStringLiteral("secret")));
  QString refused;
  ASSERT_TRUE(app.waitModal("myMessageBox", &refused));
  EXPECT_FALSE(refused.isEmpty());
  app.screenshot(shot("login_refused"));
  ASSERT_TRUE(app.call({{"cmd", "answer"}, {"button", "Ok"}}).value("ok").toBool());

  // A double click plays a camera on the selected tile after asking for its login.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle(); }));
  ASSERT_TRUE(app.doubleClickEntry(QStringLiteral("LANCAM1")));
  ASSERT_TRUE(app.waitModal("getUserNameAndPasswordDialog"));
  app.screenshot(shot("lan_login"));
  ASSERT_TRUE(app.answerLanLogin(QStringLiteral("secret")));
  ASSERT_TRUE(
      ProgramDriver::waitFor([&] { return lan->call("camera.stats", R"({"id":"LANCAM1"})").num("frames") > 30; }));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle(); }));
  app.screenshot(shot("lan_playing"));

  // The four-screen command: four views first (the window counts itself in one view, and
  // the grid already shows four), then one, then four again.
  ASSERT_TRUE(
      app.call({{"cmd", "invoke"}, {"window", "mainWindow"}, {"name", "mainWindow"}, {"method", "partFourScreen"}})
          .value("ok")
          .toBool());
  EXPECT_TRUE(app.visible("workwindow", "playwidget_1"));
  ASSERT_TRUE(
      app.call({{"cmd", "invoke"}, {"window", "mainWindow"}, {"name", "mainWindow"}, {"method", "partFourScreen"}})
          .value("ok")
          .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.visible("workwindow", "playwidget_1"); }));
  app.screenshot(shot("one_view"));
  ASSERT_TRUE(
      app.call({{"cmd", "invoke"}, {"window", "mainWindow"}, {"name", "mainWindow"}, {"method", "partFourScreen"}})
          .value("ok")
          .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("workwindow", "playwidget_1"); }));
  // The pointer over the playing tile shows its controls; full screen is on its toolbar.
  ASSERT_TRUE(app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "playWidgetToolBar"); }));
  EXPECT_TRUE(app.visible("playwidget_0", "toolButton_snapshot"));
  app.screenshot(shot("tile_toolbar"));
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_fullScreen"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.find("workwindow", "frame").value("full_screen").toBool(); }));
  app.screenshot(shot("full_screen"));
  ASSERT_TRUE(
      app.call(
             {{"cmd", "key"}, {"window", "workwindow"}, {"name", "frame"}, {"key", "Escape"}, {"window_system", true}})
          .value("ok")
          .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.find("workwindow", "frame").value("is_window").toBool(); }));
  app.screenshot(shot("back_from_full_screen"));
}

// The recorder found on the LAN (its search answer says only "recorder", type 100) plays
// as a camera does: no channels chosen, its channel 1 started and painted as one picture.
// Its page buttons show, as on every device but a pan and tilt camera, and ask for nothing.
TEST_P(WorkArea, TheLanRecorderPlaysItsChannelOne) {
  startProgram(e2e::locationEnv());
  ASSERT_TRUE(app.click("loginWindow", "label_6"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle() && entries().contains(QStringLiteral("LANNVR1")); }));
  ASSERT_TRUE(app.doubleClickEntry(QStringLiteral("LANNVR1")));
  ASSERT_TRUE(app.waitModal("getUserNameAndPasswordDialog"));
  ASSERT_TRUE(app.answerLanLogin(QStringLiteral("secret")));
  auto tile = [&] { return app.call({{"cmd", "tile"}, {"window", "workwindow"}, {"name", "playwidget_0"}}); };
  auto stats = [&] { return lan->call("camera.stats", R"({"id":"LANNVR1"})"); };
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] { return tile().value("playing").toBool() && tile().value("displayed").toDouble() > 20; }));
  EXPECT_EQ(tile().value("channels").toArray(), QJsonArray()) << "no channels to choose";
  EXPECT_EQ(int(stats().num("commands.SetChan")), 0);
  EXPECT_EQ(lan->call("camera.requests", R"({"id":"LANNVR1"})")["requests"]["StartVideo"]["1"].integer(), 1)
      << "started on its channel 1";
  ASSERT_EQ(stats()["streams"].size(), 1u);
  EXPECT_EQ(stats()["streams"].at(0).at(0).integer(), 1);
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return idle(); }));
  app.screenshot(shot("lan_recorder"));

  ASSERT_TRUE(app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "toolButton_next"); }));
  EXPECT_TRUE(app.visible("playwidget_0", "toolButton_previous"));
  app.screenshot(shot("lan_recorder_controls"));
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_next"));
  const double shown = tile().value("displayed").toDouble();
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return tile().value("displayed").toDouble() > shown + 10; }));
  EXPECT_EQ(int(stats().num("commands.SetChan")), 0) << "a page asks for nothing";
  EXPECT_EQ(stats()["streams"].size(), 1u);
  EXPECT_FALSE(tile().value("full_view").toBool());
}

INSTANTIATE_TEST_SUITE_P(Languages, WorkArea, ::testing::Values(kEnglish, kChinese),
                         [](const ::testing::TestParamInfo<language> &i) { return std::string(i.param.name); });

}  // namespace
