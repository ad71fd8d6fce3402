// Finding and adding a camera end to end: the real program on a private X server, signed in
// to orva-sim's demo world in the test's namespace, with the demo world's LAN cameras (two
// free ones and one bound to another account) answering searches from the LAN peer
// namespace. The LAN page lists each camera once with its state and the masked owner; the
// add dialog binds a free camera under a name; after the dialog closes the work area lists
// it. Screenshots in English and Chinese go to <build>/test-artifacts/discovery/.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/startup/appsettings.h"
#include "programfixture.h"
#include "simprocess.h"
#include "netns.h"
#include "testsupport.h"

namespace {

using orvatest::SimProcess;

struct language {
  const char *name;
  const char *setting;
  QString online, added, free, success;
};
const language kEnglish{"en", settingsKey::EnglishValue, "On-line", "Has been added", "Not be added", "Success Add!"};
const language kChinese{"zh", settingsKey::ChineseValue, "在线", "已被添加", "未被添加", "添加成功！"};

void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

// The LAN cameras of scripts/run's demo world, in the LAN peer namespace.
SimProcess::Options lanCameras() {
  SimProcess::Options o;
  o.args = {"--no-cloud", "--camera-all"};
  const std::string addr = orvatest::peerAddr();
  for (const std::string &d :
       {std::string("id=ORVL0001,lan=") + addr + ":9101", std::string("id=ORVL0002,lan=") + addr + ":9102",
        std::string("id=ORVL0101,lan=") + addr + ":9103,type=nvr,channels=4"}) {
    o.args.push_back("--platform-device");
    o.args.push_back(d + ",user=admin,pass=orva1234,responder=1");
  }
  if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
  return o;
}

class Discovery : public e2e::ProgramTest<language> {
 protected:
  Discovery() : ProgramTest({e2e::simArgs({"--demo"}), lanCameras(), QStringLiteral("discovery")}) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(startProgram({QStringLiteral("ORVA_SESSION_POLL_MS=100")}));
    ASSERT_NO_FATAL_FAILURE(signInDemo());
  }

  // The ids of the visible search cards under a window, each as often as it is shown.
  QStringList cards(const QString &window) {
    QStringList out;
    const QJsonArray names =
        app.call({{"cmd", "list"}, {"window", window}, {"class", "localSearchResultWidget"}}).value("names").toArray();
    for (const QJsonValue &n : names) out << n.toString().section(QLatin1Char(':'), 1);
    out.sort();
    return out;
  }
  QString cardText(const QString &id, const char *label) {
    return app.text(QStringLiteral("localSearchResultWidget:") + id, QString::fromLatin1(label));
  }
  bool busy() { return app.call({{"cmd", "find"}, {"class", "loadingWidget"}}).value("visible").toBool(); }
};

TEST_P(Discovery, LanPageShowsTheCamerasAndTheAddDialogBindsOne) {
  const language &l = GetParam();
  const QStringList all{"ORVL0001", "ORVL0002", "ORVL0101"};
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !busy() && entries().contains("ORVC0001"); }));
  EXPECT_FALSE(entries().contains("ORVL0001"));

  // The LAN page: each camera once, its state from the cloud, the other account's owner masked.
  ASSERT_TRUE(app.call({{"cmd", "invoke"}, {"window", "mainWindow"}, {"name", "mainWindow"}, {"method", "onNeedAdd"}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return cards("localSearchWondow") == all && cardText("ORVL0002", "label_5") == QLatin1String("friend@**.test");
  })) << cards("localSearchWondow").join(',').toStdString();
  EXPECT_EQ(cardText("ORVL0001", "label_5"), l.free);
  EXPECT_EQ(cardText("ORVL0001", "label_6"), l.online);
  EXPECT_TRUE(app.visible("localSearchResultWidget:ORVL0001", "pushButton")) << "a free camera offers the add button";
  EXPECT_FALSE(app.visible("localSearchResultWidget:ORVL0002", "pushButton")) << "a camera bound elsewhere does not";
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !busy(); }));
  app.screenshot(shot("lan_page"));
  // The page shows its first rows, and its scroll bar says so.
  const QJsonObject bar = app.call({{"cmd", "find"}, {"window", "localSearchWondow"}, {"class", "QScrollBar"}});
  EXPECT_EQ(bar.value("value").toInt(-1), 0) << QJsonDocument(bar).toJson().toStdString();
  ASSERT_TRUE(app.click("localSearchWondow", "toolButton"));  // back to the work area
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("workwindow", "pushButton_4"); }));

  // The add dialog: the cards with their product information, then a free camera bound.
  ASSERT_TRUE(app.click("workwindow", "pushButton_4"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return cards("adddevice") == all && !cardText("ORVL0001", "label_4").isEmpty() && !busy();
  })) << cards("adddevice").join(',').toStdString();
  app.screenshot(shot("add_dialog"));
  ASSERT_TRUE(app.click("localSearchResultWidget:ORVL0001", "pushButton"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("adddevice", "lineEdit"); }));
  EXPECT_EQ(app.text("adddevice", "lineEdit_2"), QStringLiteral("ORVL0001"));
  ASSERT_TRUE(app.setText("adddevice", "lineEdit", QStringLiteral("门廊 Porch")));
  app.screenshot(shot("add_dialog_bind"));
  ASSERT_TRUE(app.click("adddevice", "pushButton"));
  QString said;
  ASSERT_TRUE(app.waitModal("myMessageBox", &said)) << app.windows().value("modal_class").toString().toStdString();
  EXPECT_TRUE(said.contains(l.success)) << said.toStdString();
  ASSERT_TRUE(app.call({{"cmd", "answer"}, {"button", "Ok"}}).value("ok").toBool());
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"ORVL0001"})").str("device.owner_name"), "demo@orvane.test");
  EXPECT_EQ(sim.call("cloud.device", R"({"device_id":"ORVL0001"})").str("device.like_name"), "门廊 Porch");
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return cardText("ORVL0001", "label_5") == l.added; }));

  // Closing the dialog reloads the account's list: the new camera is in the work area.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "adddevice"; }));
  ASSERT_TRUE(app.click("adddevice", "toolButton"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !busy() && entries().contains("ORVL0001"); }))
      << QStringList(entries().values()).join(',').toStdString();
  EXPECT_EQ(app.text("OrvaDeviceInfo:ORVL0001", "label_name"), QStringLiteral("门廊 Porch"));
  app.screenshot(shot("work_area_after_add"));

  // An own camera's information dialog: it opens at once, and the memory card's sizes come
  // from the camera over its session.
  ASSERT_TRUE(app.call({{"cmd", "invoke"},
                        {"window", "OrvaDeviceInfo:ORVC0001"},
                        {"name", "OrvaDeviceInfo:ORVC0001"},
                        {"method", "onDeviceInfo"}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.windows().value("modal").toString() == "showDeviceStateDialog";
  })) << app.modalText().toStdString();
  const orvatest::SimReply state = sim.call("camera.state", R"({"id":"ORVC0001"})");
  const double size = state.num("state.base.sdc_size");
  ASSERT_GT(size, 0);
  const QString gb = QString::number(size / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return app.text("showDeviceStateDialog", "lineEdit_5") == gb; }))
      << app.text("showDeviceStateDialog", "lineEdit_5").toStdString();
  EXPECT_FALSE(app.text("showDeviceStateDialog", "lineEdit_6").isEmpty());
  ProgramDriver::waitFor([&] { return !app.text("showDeviceStateDialog", "lineEdit_device_fac").isEmpty(); });
  app.screenshot(shot("own_device_info"));
  app.call({{"cmd", "key"}, {"name", "showDeviceStateDialog"}, {"key", "Escape"}});
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString().isEmpty(); }));
}

INSTANTIATE_TEST_SUITE_P(Languages, Discovery, ::testing::Values(kEnglish, kChinese),
                         [](const ::testing::TestParamInfo<language> &i) { return std::string(i.param.name); });

}  // namespace
