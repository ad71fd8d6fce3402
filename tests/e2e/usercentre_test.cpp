// The user centre and the message centre of the real program on a private X server against
// orva-sim's demo world (two accounts sharing devices both ways, alarms over days, system
// messages), driven through the automation socket. Every page is shot in English and in
// Chinese into <build>/test-artifacts/usercentre/; local login opens "About" with the
// account pages disabled, and "Login out" ends the program with the logout status.
#include <QApplication>
#include <QJsonArray>
#include <gtest/gtest.h>

#include "core/startup/appsettings.h"
#include "programdriver.h"
#include "simprocess.h"
#include "usercentre/accountcfg.h"

namespace {

using orvatest::SimProcess;

// Drives the real program through its automation socket against a simulator started with only the
// demo flag, signs in with one of two demo accounts, and walks the user-centre and message-centre
// pages, taking a screenshot of each. The fixture starts the simulator in SetUp. Each test then
// calls startIn, signIn and openCentre in that order. startIn writes the language setting before
// launch and sets m_chinese, which press and button use to pick a caption. TearDown stops the
// program and expects the simulator to count zero cloud violations.
const QString kDemo = QStringLiteral("demo@orvane.test");
const QString kFriend = QStringLiteral("friend@orvane.test");
const QString kPassword = QStringLiteral("orva1234");
const QString kShots = QStringLiteral("usercentre");

class UserCentreRun : public ::testing::Test {
 protected:
  // A simulator that fails to start ends the test here, before any program is launched.
  void SetUp() override { ASSERT_TRUE(sim.start()) << sim.error(); }
  void TearDown() override {
    app.stop();
    // The second call is made only to put the raw reply into the failure message.
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0) << sim.call("cloud.violations").raw;
  }

  void startIn(const char *language) {
    // Only the Chinese setting value sets the flag; every other language string is matched by its
    // English captions.
    m_chinese = QLatin1String(language) == QLatin1String(settingsKey::ChineseValue);
    appSettings settings;
    settings.setValue(settingsKey::LanguageType, QString::fromLatin1(language));
    settings.sync();
    ASSERT_TRUE(app.start({QStringLiteral("ORVA_SESSION_POLL_MS=100")})) << "the program did not come up";
    // Credentials are typed only once the login window is the modal and the session reports
    // address_ready.
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  }
  void signIn(const QString &user) {
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit", user));
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit_2", kPassword));
    ASSERT_TRUE(app.click("loginWindow", "pushButton"));
    // On failure the modal's text, such as a login error, is printed.
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }))
        << app.modalText().toStdString();
  }
  void openCentre() {
    ASSERT_TRUE(app.click("orvaHeadWidget", "toolButton_2"));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("topMenu", "topMenu"); }));
  }
  // Presses the tool button under `root` that shows this text (the cards carry buttons of
  // the same object names as the page buttons).
  bool press(const QString &root, const QString &english, const QString &chinese) {
    // Matching on class and visible caption rather than object name picks the page button even
    // when cards under the same root reuse that object name.
    return app
        .call(
            {{"cmd", "click"}, {"window", root}, {"class", "QToolButton"}, {"caption", m_chinese ? chinese : english}})
        .value("ok")
        .toBool();
  }
  QJsonObject button(const QString &root, const QString &english, const QString &chinese) {
    // A button that is not found yields a reply without checked or enabled, and those read as
    // false.
    return app.call(
        {{"cmd", "find"}, {"window", root}, {"class", "QToolButton"}, {"caption", m_chinese ? chinese : english}});
  }
  // A widget of this class visible under `root`.
  bool shows(const QString &root, const QString &cls) {
    return app.call({{"cmd", "find"}, {"window", root}, {"class", cls}}).value("visible").toBool();
  }
  bool waitShows(const QString &root, const QString &cls) {
    // Uses ProgramDriver's default timeout.
    return ProgramDriver::waitFor([&] { return shows(root, cls); });
  }
  // No busy overlay is up (the page's cloud call came back).
  bool waitIdle() {
    return ProgramDriver::waitFor([&] { return !shows("topMenu", "loadingWidget"); });
  }
  void shot(const char *language, const QString &page) {
    // The overlay must be gone first, or the shot would show the busy state instead of the page.
    ASSERT_TRUE(waitIdle());
    QApplication::processEvents();
    app.setArtifactFolder(kShots);
    // Files are named <language>_<page>, for example the language value followed by _account.
    app.screenshot(QString::fromLatin1(language) + QLatin1Char('_') + page);
  }

  SimProcess sim{std::vector<std::string>{"--demo"}};
  ProgramDriver app;
  bool m_chinese = false;
};

TEST_F(UserCentreRun, EveryPageSignedInInBothLanguages) {
  // Each language gets a fresh program: startIn writes the setting before launch, and app.stop at
  // the end of the loop lets the next pass relaunch.
  for (const char *language : {settingsKey::EnglishValue, settingsKey::ChineseValue}) {
    SCOPED_TRACE(language);
    startIn(language);
    signIn(kDemo);
    openCentre();
    // The centre is expected to open on the account page with its button checked.
    EXPECT_TRUE(button("topMenu", "Center", "个人中心").value("checked").toBool()) << "starts on the account page";
    ASSERT_TRUE(app.visible("topMenu", "AccountCFg"));
    shot(language, "account");

    ASSERT_TRUE(press("topMenu", "Devices", "设备"));
    ASSERT_TRUE(waitShows("Userconfig", "UserConfig_myDeviceBox"));
    shot(language, "my_devices");
    ASSERT_TRUE(press("Userconfig", "My collection", "我的收藏"));
    ASSERT_TRUE(waitShows("Userconfig", "UserConfig_myCollectionBox"));
    shot(language, "collection");
    ASSERT_TRUE(press("Userconfig", "Share to me", "分享给我"));
    ASSERT_TRUE(waitShows("Userconfig", "userConfig_shareConfig_shareToMeBox"));
    shot(language, "shared_to_me");

    ASSERT_TRUE(press("topMenu", "Message", "消息"));
    // Alarm messages are the page the message centre opens on; the system list is reached only by
    // its own button.
    ASSERT_TRUE(waitShows("MsgList", "msgboxBody2"));
    shot(language, "alarm_messages");
    ASSERT_TRUE(press("MsgList", "System message", "系统消息"));
    ASSERT_TRUE(waitShows("MsgList", "msgboxBody"));
    shot(language, "system_messages");

    ASSERT_TRUE(press("topMenu", "Picture", "图片"));
    shot(language, "pictures");
    ASSERT_TRUE(press("topMenu", "Records", "录像"));
    shot(language, "recordings");
    ASSERT_TRUE(press("topMenu", "About", "关于"));
    ASSERT_TRUE(app.visible("topMenu", "AboutOrvane"));
    shot(language, "about");
    app.stop();
  }
}

TEST_F(UserCentreRun, TheOtherAccountSeesWhatWasSharedWithIt) {
  startIn(settingsKey::EnglishValue);
  signIn(kFriend);
  openCentre();
  ASSERT_TRUE(press("topMenu", "Devices", "设备"));
  ASSERT_TRUE(press("Userconfig", "Share to me", "分享给我"));
  ASSERT_TRUE(waitShows("Userconfig", "userConfig_shareConfig_shareToMeBox"));
  // A caption match without a class finds any widget showing that text on the shared page.
  EXPECT_EQ(app.call({{"cmd", "find"}, {"window", "Userconfig"}, {"caption", "Garden"}}).value("visible").toBool(),
            true);
  shot(settingsKey::EnglishValue, "friend_shared_to_me");
}

TEST_F(UserCentreRun, LocalLoginOpensAboutAndLoginOutEndsTheProgram) {
  startIn(settingsKey::ChineseValue);
  // label_6 on the login window starts a local login, with no account and no cloud sign-in.
  ASSERT_TRUE(app.click("loginWindow", "label_6"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }));
  openCentre();
  for (const char *name : {"个人中心", "设备", "消息"})
    EXPECT_FALSE(button("topMenu", {}, QString::fromUtf8(name)).value("enabled").toBool()) << name;
  for (const char *name : {"图片", "录像", "关于"})
    EXPECT_TRUE(button("topMenu", {}, QString::fromUtf8(name)).value("enabled").toBool()) << name;
  EXPECT_TRUE(button("topMenu", {}, QStringLiteral("关于")).value("checked").toBool());
  EXPECT_TRUE(app.visible("topMenu", "AboutOrvane"));
  shot(settingsKey::ChineseValue, "local_login");
  app.stop();

  // A second launch, signed in to the demo account, checks that logging out ends the process.
  startIn(settingsKey::EnglishValue);
  signIn(kDemo);
  openCentre();
  ASSERT_TRUE(app.click("AccountCFg", "pushButton_2"));
  ASSERT_TRUE(app.process().waitForFinished(orvatest::kHangMs));
  // The exit code must be AccountCFg's logout status, not a plain 0 exit.
  EXPECT_EQ(app.process().exitCode(), AccountCFg::kLogoutStatus);
}

}  // namespace
