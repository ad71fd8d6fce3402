// The device settings dialog end to end: the real program on a private X server, signed in
// locally, opens the settings of a simulated LAN camera from its list entry; the security
// page saves to the camera, the name link renames the device, and a dropped session closes
// the dialog with one message. Screenshots in English and Chinese go to
// <build>/test-artifacts/settings/shell/.
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "core/startup/appinfo.h"
#include "core/startup/appsettings.h"
#include "lanworld.h"
#include "programfixture.h"
#include "simprocess.h"
#include "testsupport.h"

namespace {

struct language {
  const char *name;
  const char *setting;
  QString saved, offline;
};
const language kEnglish{"en", settingsKey::EnglishValue, "Save Success", "The device is offline"};
const language kChinese{"zh", settingsKey::ChineseValue, "保存成功", "设备已离线"};

void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

// A device's folder under the program's data folder (the program runs with this process's
// home).
QString programDeviceFolder(const char *id) {
  const QString mine = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QString::fromLatin1(orva::app::kDisplayName));
  const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QCoreApplication::setApplicationName(mine);
  return QStringLiteral("%1/Devices/%2").arg(data, QLatin1String(id));
}

class SettingsE2e : public e2e::ProgramTest<language> {
 protected:
  SettingsE2e()
      : ProgramTest({e2e::simArgs({"--demo"}), lanworld::options(), QStringLiteral("settings/shell"),
                     /*checkCloudViolations=*/false}) {}
  QString shot(const char *what) {
    return QStringLiteral("e2e_%1_%2").arg(QLatin1String(GetParam().name), QLatin1String(what));
  }
  bool busy() { return app.call({{"cmd", "find"}, {"class", "loadingWidget2"}}).value("visible").toBool(); }
  long long alarm(int i) {
    return lan->call("camera.state", R"({"id":"LANCAM1"})")["state.alarm"].at(size_t(i)).integer();
  }
};

TEST_P(SettingsE2e, SecurityRenameAndADroppedSession) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(app.click("loginWindow", "label_6"));  // local login
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.find("", "OrvaDeviceInfo:LANCAM1").value("found").toBool(); }));

  // The entry's configuration asks for the camera's login first.
  ASSERT_TRUE(
      app.call({{"cmd", "invoke"}, {"name", "OrvaDeviceInfo:LANCAM1"}, {"method", "onConfig"}}).value("ok").toBool());
  ASSERT_TRUE(app.waitModal("getUserNameAndPasswordDialog"));
  ASSERT_TRUE(app.answerLanLogin(QStringLiteral("secret")));
  ASSERT_TRUE(app.waitModal("configDeviceDialog2"));
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] { return !busy() && app.windows().value("modal_class").toString() == "configDeviceDialog2"; }));
  app.screenshot(shot("security"));

  // "High" motion detection, saved to the camera; the other values stay as they were.
  const long long tags[] = {alarm(2), alarm(3), alarm(4), alarm(5)};
  ASSERT_TRUE(app.click("configDeviceDialog2", "radioButton_4"));
  ASSERT_TRUE(app.click("configDeviceDialog2", "pushButton"));
  QString text;
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  EXPECT_EQ(text, GetParam().saved);
  ASSERT_TRUE(app.call({{"cmd", "answer"}, {"button", "Ok"}}).value("ok").toBool());
  EXPECT_EQ(alarm(0), 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(alarm(i + 2), tags[i]);

  // The name link renames the LAN device; its name is kept in the device's folder, which a
  // live view of the camera leaves behind.
  ASSERT_TRUE(QDir().mkpath(programDeviceFolder("LANCAM1")));
  ASSERT_TRUE(
      ProgramDriver::waitFor([&] { return app.windows().value("modal_class").toString() == "configDeviceDialog2"; }));
  ASSERT_TRUE(app.click("configDeviceDialog2", "label_4"));
  ASSERT_TRUE(app.waitModal("myInputDialog"));
  ASSERT_TRUE(app.call({{"cmd", "set_text"}, {"window", "@modal"}, {"class", "QLineEdit"}, {"text", "Front <door>"}})
                  .value("ok")
                  .toBool());
  app.screenshot(shot("rename"));
  ASSERT_TRUE(app.call({{"cmd", "invoke"}, {"window", "@modal"}, {"class", "myInputDialog"}, {"method", "accept"}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.text("configDeviceDialog2", "label_4").contains("Front &lt;door&gt;");
  })) << app.text("configDeviceDialog2", "label_4").toStdString();
  app.screenshot(shot("renamed"));

  // The camera drops the session: one message, and the dialog is gone.
  ASSERT_TRUE(lan->call("camera.fault", R"({"id":"LANCAM1","fault":"drop"})").ok);
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  EXPECT_EQ(text, GetParam().offline);
  app.screenshot(shot("offline"));
  ASSERT_TRUE(app.call({{"cmd", "answer"}, {"button", "Ok"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString().isEmpty(); }));
  EXPECT_FALSE(app.find("", "configDeviceDialog2").value("found").toBool());
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsE2e, ::testing::Values(kEnglish, kChinese),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
