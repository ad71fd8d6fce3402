// The real program on a private X server against orva-sim in the test's own network
// namespace, driven through its automation socket: start-up, account and local login,
// registration and activation, both password recoveries, the profile and avatar, another
// user's profile, a session taken over elsewhere, and a cloud server that goes silent.
// Screenshots of every window go to <build>/test-artifacts/signin/.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

#include "core/hub/camsdata.h"
#include "core/startup/appsettings.h"
#include "core/startup/passwordvault.h"
#include "programdriver.h"
#include "simprocess.h"
#include "testsupport.h"

namespace {

using orvatest::SimProcess;

// This account and password are what sign-ins use against the simulator, which runs with --demo.
const QString kDemo = QStringLiteral("demo@orvane.test");
const QString kDemoPassword = QStringLiteral("orva1234");

// What the keychain holds for the account (empty when nothing).
QString keychainPassword(const QString &account) {
  // passwordVault::read answers through a callback, so the wait spins until it has run. A failed
  // read, a missing entry or a wait that times out all give an empty string.
  bool done = false;
  QString password;
  passwordVault::read(account, nullptr, [&](bool ok, const QString &p) {
    done = true;
    if (ok) password = p;
  });
  ProgramDriver::waitFor([&] { return done; });
  return password;
}

// Each test gets its own simulator and program driver, created fresh for that test.
class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.start()) << sim.error();
    // English texts, so the checks below read the source texts.
    appSettings settings;
    settings.setValue(settingsKey::LanguageType, QString::fromLatin1(settingsKey::EnglishValue));
    // Syncing writes the setting to disk before the program, a separate process, reads it at
    // start.
    settings.sync();
  }
  void TearDown() override {
    // The program is stopped before the simulator is asked about violations, so all of its traffic
    // has been seen. Any protocol violation the simulator recorded fails the test, and its raw
    // reply is printed.
    app.stop();
    EXPECT_EQ(sim.call("cloud.violations").num("count"), 0) << sim.call("cloud.violations").raw;
  }

  // The caller's env comes last and wins.
  void startProgram(const QStringList &env = {}) {
    // A 20 ms countdown tick lets the 60-step countdowns finish in about a second. The 100 ms
    // session poll makes a lost session show up quickly.
    QStringList all{QStringLiteral("ORVA_COUNTDOWN_TICK_MS=20"), QStringLiteral("ORVA_SESSION_POLL_MS=100")};
    all << env;
    ASSERT_TRUE(app.start(all)) << "the program did not come up";
    // The program counts as up only when the login window is the modal window.
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }))
        << "no login window";
  }
  // Signs in from the login window and waits for the main window.
  void signIn(const QString &user, const QString &password, bool remember = false) {
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit", user));
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit_2", password));
    // The checkbox result is not asserted. When the call fails, the box keeps whatever state it
    // already had.
    app.call({{"cmd", "set_checked"}, {"window", "loginWindow"}, {"name", "checkBox"}, {"checked", remember}});
    ASSERT_TRUE(app.click("loginWindow", "pushButton"));
    // On failure, the text of whatever box is up, such as a login error, is printed.
    ASSERT_TRUE(waitMain()) << app.modalText().toStdString();
  }
  // The login window's countdowns are stepped by hand (the program started with a tick of
  // an hour), so a text that stands for one tick is read for sure.
  static QStringList handCountdown() { return {QStringLiteral("ORVA_COUNTDOWN_TICK_MS=3600000")}; }
  // Each step is one invoke of the window's stepCountdown. The tests below see "59 seconds" after
  // one step and the end after 60 steps in all.
  void stepCountdown(int steps) {
    for (int i = 0; i < steps; ++i)
      ASSERT_TRUE(
          app.call({{"cmd", "invoke"}, {"window", "loginWindow"}, {"method", "stepCountdown"}}).value("ok").toBool());
  }
  bool waitMain() {
    return ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); });
  }
  // Every text of the login window is shown whole now (texts set while a page is up too).
  void expectWhole(const char *step) {
    QJsonObject answer;
    EXPECT_TRUE(ProgramDriver::waitFor(
        [&] {
          // The "clipped" command reports how many texts do not fit. The poll lasts until that
          // count is 0 or kHangMs runs out.
          answer = app.call({{"cmd", "clipped"}, {"window", "loginWindow"}, {"name", "loginWindow"}});
          return answer.value("ok").toBool() && answer.value("count").toInt() == 0;
        },
        orvatest::kHangMs))
        << step << ": " << QJsonDocument(answer).toJson().toStdString();
  }
  // A text mismatch is only an EXPECT, so the box is still answered and the test can go on.
  bool answerModal(const QString &cls, const QString &expectText, const QString &button = QStringLiteral("OK")) {
    QString text;
    if (!app.waitModal(cls, &text)) {
      ADD_FAILURE() << "no " << cls.toStdString() << " came up";
      return false;
    }
    EXPECT_EQ(text, expectText);
    return app.clickModal(button);
  }
  // Only requests to the account and video servers count, so name-server lookups do not make a
  // "nothing was sent" check fail.
  std::vector<std::string> cloudCommands() {
    std::vector<std::string> out;
    const orvatest::SimReply r = sim.call("cloud.requests");
    for (size_t i = 0; i < r["requests"].size(); ++i) {
      const std::string server = r["requests"].at(i)["server"].str();
      if (server == "account" || server == "video") out.push_back(r["requests"].at(i)["cmd"].str());
    }
    return out;
  }
  int lastCode(const std::string &cmd) {
    const orvatest::SimReply r = sim.call("cloud.requests");
    int code = -1;
    // Every request is scanned, so the code of the last one with that command wins. The result is
    // -1 when none was sent.
    for (size_t i = 0; i < r["requests"].size(); ++i)
      if (r["requests"].at(i)["cmd"].str() == cmd) code = int(r["requests"].at(i)["code"].integer());
    return code;
  }
  std::string account(const std::string &user, const std::string &field) {
    // The user name is quoted as JSON. The result is one string field of the simulator's record
    // for that account.
    return sim.call("cloud.account", "{\"user\":" + orvatest::jsonQuote(user) + "}").str(field);
  }

  SimProcess sim{std::vector<std::string>{"--demo"}};
  ProgramDriver app;
};

TEST_F(SignIn, ColdStartThenTheDemoAccountReachesTheMainWindow) {
  startProgram();
  // Signing in waits until the program has its server addresses.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  app.screenshot(QStringLiteral("login_window"));
  signIn(kDemo, kDemoPassword);
  // The title bar shows the nickname and, once downloaded, the round avatar.
  EXPECT_TRUE(app.visible("mainWindow", "toolButton_user"));
  EXPECT_EQ(app.text("mainWindow", "toolButton_user"), QStringLiteral("Demo Viewer"));
  // 128 is the width the downloaded avatar reaches. The alpha checks below then tell a round image
  // (transparent corner, opaque centre) from a square one.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("avatar_width").toInt() == 128; }));
  const QJsonObject s = app.session();
  EXPECT_EQ(s.value("avatar_corner_alpha").toInt(), 0);
  EXPECT_EQ(s.value("avatar_centre_alpha").toInt(), 255);
  EXPECT_EQ(s.value("like_name").toString(), QStringLiteral("Demo Viewer"));
  EXPECT_TRUE(QFile::exists(s.value("avatar_file").toString()));
  app.screenshot(QStringLiteral("main_window"));
  // Closing asks first.
  ASSERT_TRUE(app.click("mainWindow", "toolButton_close"));
  // "Cancel" must leave the main window up. The second close, answered "OK", must end the program
  // with exit code 0.
  ASSERT_TRUE(answerModal("myMessageBox", "Sure to close the program?", "Cancel"));
  EXPECT_TRUE(app.visible("mainWindow", "mainWindow"));
  ASSERT_TRUE(app.click("mainWindow", "toolButton_close"));
  ASSERT_TRUE(answerModal("myMessageBox", "Sure to close the program?"));
  ASSERT_TRUE(app.process().waitForFinished(orvatest::kHangMs));
  EXPECT_EQ(app.process().exitCode(), 0);
}

// Every text of the sign-in windows is shown whole, in both languages: the login page,
// registration, and the recovery page (the long English tab texts).
TEST_F(SignIn, TheSignInPagesShowEveryTextWholeInBothLanguages) {
  struct Page {
    const char *name;
    const char *link;  // the label whose link opens it ("" the first page)
  };
  // The link names the label clicked to reach the page. The login page needs no click.
  const Page pages[] = {{"login", ""}, {"registration", "label_5"}, {"recovery", "label_4"}};
  for (const char *language : {settingsKey::EnglishValue, settingsKey::ChineseValue}) {
    {
      appSettings settings;
      // The language is written before each start, so every page of a pass starts in that
      // language.
      settings.setValue(settingsKey::LanguageType, QString::fromLatin1(language));
      settings.sync();
    }
    for (const Page &page : pages) {
      SCOPED_TRACE(std::string(language) + " " + page.name);
      // Each page gets a fresh program start, stopped again below, so no page is reached from
      // another page's state.
      startProgram();
      if (*page.link) {
        ASSERT_TRUE(app.click("loginWindow", page.link));
      }
      // The page shows once its texts are laid out.
      QJsonObject answer;
      ASSERT_TRUE(ProgramDriver::waitFor(
          [&] {
            answer = app.call({{"cmd", "clipped"}, {"window", "loginWindow"}, {"name", "loginWindow"}});
            return answer.value("ok").toBool() && answer.value("count").toInt() == 0;
          },
          orvatest::kHangMs))
          << QJsonDocument(answer).toJson().toStdString();
      app.screenshot(QStringLiteral("whole_%1_%2").arg(QString::fromLatin1(language), QString::fromLatin1(page.name)));
      app.stop();
    }
  }
}

// The platform library takes its settings from the program's settings store, and the
// log-tail secret is this installation's own, kept there.
TEST_F(SignIn, TheSettingsStoreConfiguresThePlatformLibrary) {
  {
    appSettings settings;
    // The name servers are written to the store before the program starts, so start-up already
    // uses them.
    settings.setValue(QStringLiteral("platform/cloud.name_servers"), QStringLiteral("127.0.0.3"));
    settings.sync();
  }
  startProgram();
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  std::set<std::string> asked;
  const orvatest::SimReply r = sim.call("cloud.requests");
  for (size_t i = 0; i < r["requests"].size(); ++i) {
    const std::string server = r["requests"].at(i)["server"].str();
    // Only servers whose names start with "name" count. Asking just "name3" shows the address from
    // the store was used.
    if (server.rfind("name", 0) == 0) asked.insert(server);
  }
  EXPECT_EQ(asked, std::set<std::string>{"name3"}) << "the name servers of the settings store are asked";
  signIn(kDemo, kDemoPassword);
  // After sign-in, the challenge secret in the store must be 32 characters long and must differ
  // from the fixed string.
  const QString secret = appSettings().value(QStringLiteral("platform/logtail.challenge")).toString();
  EXPECT_EQ(secret.size(), 32);
  EXPECT_NE(secret, QStringLiteral("OrvaTail2Log!"));
}

TEST_F(SignIn, LocalLoginSendsNoCloudCommand) {
  startProgram();
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  // Start-up traffic is cleared, so only what the local login sends is checked.
  sim.call("cloud.requests", R"({"clear":true})");
  // label_6 opens the main window without an account. The session must then be logged out, with no
  // user button and no account or video command sent.
  ASSERT_TRUE(app.click("loginWindow", "label_6"));
  ASSERT_TRUE(waitMain());
  EXPECT_FALSE(app.session().value("logined").toBool());
  EXPECT_FALSE(app.visible("mainWindow", "toolButton_user"));
  EXPECT_TRUE(cloudCommands().empty());
  app.screenshot(QStringLiteral("main_window_local"));
}

TEST_F(SignIn, WrongPasswordAndUnknownUserShowTheirTexts) {
  startProgram();
  struct Case {
    QString user, password;
  } cases[] = {{kDemo, QStringLiteral("not-this")}, {QStringLiteral("nobody@orvane.test"), kDemoPassword}};
  for (const Case &c : cases) {
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit", c.user));
    ASSERT_TRUE(app.setText("loginWindow", "lineEdit_2", c.password));
    ASSERT_TRUE(app.click("loginWindow", "pushButton"));
    QString text;
    ASSERT_TRUE(app.waitModal("myMessageBox", &text));
    EXPECT_EQ(app.windows().value("modal_title").toString(), QStringLiteral("Login failed"));
    // The expected text is derived from the code the simulator actually returned for UserAuth, so
    // it follows whatever that code was.
    EXPECT_EQ(text, camsData::getErrorCode(lastCode("UserAuth"))) << c.user.toStdString();
    app.screenshot(QStringLiteral("login_failed"));
    ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
    // Each case starts back at the login window.
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }));
  }
  // Empty fields are refused at the field, with nothing sent.
  sim.call("cloud.requests", R"({"clear":true})");
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit", QString()));
  ASSERT_TRUE(app.click("loginWindow", "pushButton"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.call({{"cmd", "tooltip"}}).value("visible").toBool(); }));
  EXPECT_EQ(app.call({{"cmd", "tooltip"}}).value("text").toString(), QStringLiteral("User name can't be empty!"));
  EXPECT_TRUE(cloudCommands().empty());
}

TEST_F(SignIn, RegisterActivateAndSignIn) {
  // The countdowns are stepped by hand here, so each countdown text stays up long enough to be
  // read.
  startProgram(handCountdown());
  const QString user = QStringLiteral("newcomer@orvane.test");
  ASSERT_TRUE(app.click("loginWindow", "label_5"));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_4", user));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_5", QStringLiteral("welcome1")));
  // lineEdit_4 is the user, lineEdit_5 the password and lineEdit_3 the repeat. The repeat first
  // differs from the password, to bring up the mismatch tip.
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_3", QStringLiteral("welcome2")));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_2"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.call({{"cmd", "tooltip"}}).value("visible").toBool(); }));
  EXPECT_EQ(app.call({{"cmd", "tooltip"}}).value("text").toString(),
            QStringLiteral("The two passwords input do not match"));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_3", QStringLiteral("welcome1")));
  app.screenshot(QStringLiteral("registration"));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_2"));
  ASSERT_TRUE(answerModal("myMessageBox", "Successful registration, please activate your account"));
  // After registration the activation page comes up with the new user filled in. "Send again"
  // stays hidden until the countdown ends.
  EXPECT_EQ(app.text("loginWindow", "lineEdit_6"), user);
  EXPECT_EQ(app.text("loginWindow", "label_14"), QStringLiteral("Verification code was sent to your email"));
  EXPECT_FALSE(app.visible("loginWindow", "pushButton_4")) << "\"Send again\" waits for the countdown";
  // The countdown shows its seconds and then offers "Send again".
  stepCountdown(1);
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.text("loginWindow", "label_15").simplified() == QStringLiteral("Send again after 59 seconds");
  })) << app.text("loginWindow", "label_15").toStdString();
  app.screenshot(QStringLiteral("activation_countdown"));
  EXPECT_FALSE(app.visible("loginWindow", "pushButton_4"));
  // 59 more steps make 60 in all. That ends the countdown: "Send again" shows and the label
  // empties.
  stepCountdown(59);
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("loginWindow", "pushButton_4"); }));
  EXPECT_TRUE(app.text("loginWindow", "label_15").isEmpty());
  const std::string first = sim.call("cloud.outbox", "{\"user\":\"newcomer@orvane.test\"}").str("last_code");
  ASSERT_TRUE(app.click("loginWindow", "pushButton_4"));
  // The button hides again as the next countdown starts. The outbox then holds two messages, the
  // registration code and the resent one.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.visible("loginWindow", "pushButton_4"); }));
  const std::string code = sim.call("cloud.outbox", "{\"user\":\"newcomer@orvane.test\"}").str("last_code");
  EXPECT_EQ(sim.call("cloud.outbox", "{\"user\":\"newcomer@orvane.test\"}")["messages"].size(), 2u);
  ASSERT_FALSE(code.empty());
  // A wrong code is refused with its text; the right one activates and signs in.
  ASSERT_TRUE(app.setText(
      "loginWindow", "lineEdit_7",
      QStringLiteral("000000") == QString::fromStdString(code) ? QStringLiteral("111111") : QStringLiteral("000000")));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_3"));
  QString text;
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  // The expected text is built from the code the simulator returned for UserRegCheck.
  EXPECT_EQ(text, camsData::getErrorCode(lastCode("UserRegCheck")));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_7", QString::fromStdString(code)));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_3"));
  ASSERT_TRUE(waitMain());
  EXPECT_EQ(app.session().value("user").toString(), user);
  EXPECT_TRUE(app.session().value("logined").toBool());
  (void)first;
}

TEST_F(SignIn, PasswordRecoveryOnTheLoginWindow) {
  startProgram(handCountdown());
  // label_4 opens the recovery page.
  ASSERT_TRUE(app.click("loginWindow", "label_4"));
  // The phone mode changes the hint; an empty account is refused at the field.
  ASSERT_TRUE(app.call({{"cmd", "click"}, {"window", "loginWindow"}, {"name", "toolButton_6"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.find("loginWindow", "lineEdit_8").value("placeholder").toString() ==
           QStringLiteral("Please enter your mobile phone number");
  }));
  expectWhole("phone mode");
  // With the account field empty, sending the code is refused by a tooltip.
  ASSERT_TRUE(app.click("loginWindow", "pushButton_5"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.call({{"cmd", "tooltip"}}).value("visible").toBool(); }));
  EXPECT_EQ(app.call({{"cmd", "tooltip"}}).value("text").toString(), QStringLiteral("User info can't empty !"));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_8", kDemo));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_5"));
  // lineEdit_11, the code field, shows once the code is sent, and the resend button stays disabled
  // during the countdown.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("loginWindow", "lineEdit_11"); }));
  EXPECT_EQ(app.text("loginWindow", "label_11"),
            QStringLiteral("Verification code has been sent to the email %1").arg(kDemo));
  EXPECT_FALSE(app.find("loginWindow", "pushButton_7").value("enabled").toBool());
  stepCountdown(1);
  // (It may take two lines to fit.)
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.text("loginWindow", "pushButton_7").simplified() == QStringLiteral("Send again after 59 seconds");
  })) << app.text("loginWindow", "pushButton_7").toStdString();
  EXPECT_FALSE(app.find("loginWindow", "pushButton_7").value("enabled").toBool());
  expectWhole("code sent, counting down");
  // 60 steps in all end the countdown, so the button is enabled again with its resend text.
  stepCountdown(59);
  ASSERT_TRUE(
      ProgramDriver::waitFor([&] { return app.find("loginWindow", "pushButton_7").value("enabled").toBool(); }));
  EXPECT_EQ(app.text("loginWindow", "pushButton_7"), QStringLiteral("Re send"));
  expectWhole("code may be sent again");
  app.screenshot(QStringLiteral("recovery_step2"));
  // The code is read from the simulator's record, since the program never shows it.
  const QString code = QString::fromStdString(account("demo@orvane.test", "check_code"));
  ASSERT_FALSE(code.isEmpty());
  // A non-ASCII password set here is the one that signs in.
  const QString fresh = QStringLiteral("Neu-пароль7");
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_9", fresh));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_10", fresh));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_11", code));
  ASSERT_TRUE(app.click("loginWindow", "pushButton_6"));
  ASSERT_TRUE(answerModal("QMessageBox", "The password has been successfully modified!"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("loginWindow", "pushButton"); }));
  // The simulator must store the new password exactly as typed, non-ASCII characters included, and
  // signing in with it must work.
  EXPECT_EQ(account("demo@orvane.test", "password"), fresh.toStdString());
  signIn(kDemo, fresh);
}

TEST_F(SignIn, PasswordRecoveryPanelOfTheMainWindow) {
  startProgram();
  // The panel is reached from the main window, so a local login gets there without an account.
  ASSERT_TRUE(app.click("loginWindow", "label_6"));
  ASSERT_TRUE(waitMain());
  // Nothing in the running program opens the panel; the main window's slot shows it.
  ASSERT_TRUE(app.call({{"cmd", "invoke"}, {"window", "mainWindow"}, {"method", "onFindKey"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("findkeyWindow", "findkeyWindow"); }));
  ASSERT_TRUE(app.setText("findkeyWindow", "lineEdit", kDemo));
  ASSERT_TRUE(app.click("findkeyWindow", "pushButton_3"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("findkeyWindow", "widget_3"); }));
  EXPECT_FALSE(app.find("findkeyWindow", "widget_2").value("enabled").toBool());
  // With the 20 ms tick the countdown ends quickly, and "Send again" follows without hand
  // stepping.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.text("findkeyWindow", "pushButton_4") == "Send again"; }));
  app.screenshot(QStringLiteral("recovery_panel"));
  ASSERT_TRUE(app.setText("findkeyWindow", "lineEdit_2", QStringLiteral("panel-pass1")));
  ASSERT_TRUE(app.setText("findkeyWindow", "lineEdit_3", QStringLiteral("panel-pass1")));
  // The code is deliberately wrong. The expected text is built from the code returned for
  // UserForgetPwdCheck.
  ASSERT_TRUE(app.setText("findkeyWindow", "lineEdit_4", QStringLiteral("999999")));
  ASSERT_TRUE(app.click("findkeyWindow", "pushButton_5"));
  QString text;
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  EXPECT_EQ(text, QStringLiteral("Eror(%1)").arg(lastCode("UserForgetPwdCheck")));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  ASSERT_TRUE(
      app.setText("findkeyWindow", "lineEdit_4", QString::fromStdString(account("demo@orvane.test", "check_code"))));
  ASSERT_TRUE(app.click("findkeyWindow", "pushButton_5"));
  ASSERT_TRUE(answerModal("myMessageBox", "Successfully modify the password, you can log in now!!"));
  // An empty window name searches all windows. "found" false means the panel has been closed.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.find("", "findkeyWindow").value("found").toBool(); }))
      << "the page leaves once done";
  EXPECT_EQ(account("demo@orvane.test", "password"), "panel-pass1");
}

TEST_F(SignIn, RememberedAccountFromTheKeychain) {
  // First run: sign in with "Remember password".
  startProgram();
  signIn(kDemo, kDemoPassword, true);
  // The wait for the avatar download lets the second run show the account's own avatar.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("avatar_width").toInt() == 128; }));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return keychainPassword(kDemo) == kDemoPassword; }))
      << "the password went to the keychain";
  app.stop();
  QFile store(appSettings::storePath());
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  // The password may only be in the keychain, so the raw settings file must not hold its bytes.
  EXPECT_FALSE(store.readAll().contains(kDemoPassword.toUtf8())) << "no password in the settings file";
  store.close();

  // Second run: the account, its avatar and its password come back.
  startProgram();
  EXPECT_EQ(app.text("loginWindow", "lineEdit"), kDemo);
  EXPECT_TRUE(app.find("loginWindow", "checkBox").value("checked").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.text("loginWindow", "lineEdit_2") == kDemoPassword; }))
      << "the keychain's password is filled in";
  const QJsonArray own = app.find("loginWindow", "label_17").value("pixmap").toArray();
  // The width tells the account's avatar (102) from the fallback picture (104).
  EXPECT_EQ(own.at(0).toInt(), 102) << "the account's own avatar (the fallback is 104 wide)";
  app.screenshot(QStringLiteral("login_remembered"));
  // Signing in without the box takes the password out of the keychain.
  app.call({{"cmd", "set_checked"}, {"window", "loginWindow"}, {"name", "checkBox"}, {"checked", false}});
  ASSERT_TRUE(app.click("loginWindow", "pushButton"));
  ASSERT_TRUE(waitMain());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return keychainPassword(kDemo).isEmpty(); }))
      << "signing in without the box forgets the password";
  app.stop();
  // The third run keeps the account name but shows the box unchecked and the password field empty.
  startProgram();
  EXPECT_EQ(app.text("loginWindow", "lineEdit"), kDemo);
  EXPECT_FALSE(app.find("loginWindow", "checkBox").value("checked").toBool());
  EXPECT_TRUE(app.text("loginWindow", "lineEdit_2").isEmpty());
}

TEST_F(SignIn, ProfileEdits) {
  startProgram();
  signIn(kDemo, kDemoPassword);
  // toolButton_11 in the work window opens the personal-info dialog.
  ASSERT_TRUE(app.click("workwindow", "toolButton_11"));
  ASSERT_TRUE(app.waitModal("personalinfo"));
  EXPECT_EQ(app.text("personalinfo", "label"), QStringLiteral("Demo Viewer"));
  EXPECT_EQ(app.text("personalinfo", "label_10"), kDemo);
  EXPECT_EQ(app.text("personalinfo", "label_9"), QStringLiteral("Phone unknow"));
  app.screenshot(QStringLiteral("personal_info"));

  // Nickname and signature go to the cloud (UTF-8) and to the title bar.
  struct Edit {
    const char *button, *label, *field;
    QString value;
  } edits[] = {{"toolButton_5", "label", "like_name", QStringLiteral("Überwacher 监控")},
               {"toolButton_6", "label_2", "sign_text", QStringLiteral("Всегда на связи")}};
  for (const Edit &e : edits) {
    ASSERT_TRUE(app.click("personalinfo", e.button));
    ASSERT_TRUE(app.waitModal("myInputDialog"));
    // The text goes to the first QLineEdit of whatever dialog is modal.
    ASSERT_TRUE(app.call({{"cmd", "set_text"}, {"window", "@modal"}, {"class", "QLineEdit"}, {"text", e.value}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.text("personalinfo", e.label) == e.value; })) << e.button;
    const orvatest::SimReply acc = sim.call("cloud.account", R"({"user":"demo@orvane.test"})");
    EXPECT_EQ(acc["account"][e.field].str(), e.value.toStdString());
  }
  // Only the nickname is shown in the title bar, so only edits[0] is checked there.
  EXPECT_EQ(app.text("mainWindow", "toolButton_user"), edits[0].value);

  // The password: the old one is checked first, then the 6-12 rule, then the cloud.
  ASSERT_TRUE(app.click("personalinfo", "toolButton_2"));
  EXPECT_FALSE(app.visible("personalinfo", "toolButton_3")) << "\"Unsubscribe\" hides on the password page";
  // The cases run in order and share the account's password. The first "Success modify!" changes
  // it to abcdef, so the next case with the demo password fails, and the last case changes abcdef
  // to abcdefghijkl. Lengths 5 and 13 are refused, 6 and 12 accepted.
  struct Case {
    QString old, fresh, repeat, box, tip;
  } cases[] = {
      {"wrong", "", "", "Incorrect password", ""},
      {kDemoPassword, "", "", "", "The new password cannot be empty!"},
      {kDemoPassword, "abcdefg", "", "", "After repeated password cannot be empty!"},
      {kDemoPassword, "abcdefg", "abcdefh", "", "The two passwords do not match!"},
      {kDemoPassword, "abcde", "abcde", "", "Enter the passwprd (6~12)"},
      {kDemoPassword, "abcdefghijklm", "abcdefghijklm", "", "Enter the passwprd (6~12)"},
      {kDemoPassword, "abcdef", "abcdef", "Success modify!", ""},
      {kDemoPassword, "abcdefghijkl", "abcdefghijkl", "Incorrect password", ""},  // the old one changed
      {"abcdef", "abcdefghijkl", "abcdefghijkl", "Success modify!", ""},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(app.setText("personalinfo", "lineEdit_5", c.old));
    ASSERT_TRUE(app.setText("personalinfo", "lineEdit_3", c.fresh));
    ASSERT_TRUE(app.setText("personalinfo", "lineEdit_4", c.repeat));
    // Clearing before each click means cloudCommands sees only what this click sent.
    sim.call("cloud.requests", R"({"clear":true})");
    ASSERT_TRUE(app.click("personalinfo", "pushButton"));
    // Box cases wait until the personal-info dialog is modal again before the next case. Tooltip
    // cases also require that nothing went to the cloud.
    if (!c.box.isEmpty()) {
      ASSERT_TRUE(answerModal("myMessageBox", c.box)) << c.fresh.toStdString();
      ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal_class") == "personalinfo"; }));
    } else {
      ASSERT_TRUE(ProgramDriver::waitFor([&] {
        return app.call({{"cmd", "tooltip"}}).value("text").toString() == c.tip;
      })) << c.tip.toStdString();
      EXPECT_TRUE(cloudCommands().empty()) << c.tip.toStdString();
    }
  }
  EXPECT_EQ(account("demo@orvane.test", "password"), "abcdefghijkl");
  app.screenshot(QStringLiteral("personal_info_password"));
  // pushButton_2 leaves the password page, and "Unsubscribe" shows again.
  ASSERT_TRUE(app.click("personalinfo", "pushButton_2"));
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return app.visible("personalinfo", "toolButton_3"); }));
}

TEST_F(SignIn, AvatarChooseCropAndUpload) {
  QTemporaryDir dir;
  // A 900 by 600 gradient, saved as JPEG, is the file offered to the dialog.
  QImage picture(900, 600, QImage::Format_RGB32);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 900; ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 128));
  const QString path = dir.filePath(QStringLiteral("holiday.jpg"));
  ASSERT_TRUE(picture.save(path, "JPG"));
  startProgram();
  signIn(kDemo, kDemoPassword);
  // The old 128-wide avatar must be in place first, so the later change to 200 comes from the
  // upload.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("avatar_width").toInt() == 128; }));
  ASSERT_TRUE(app.click("workwindow", "toolButton_11"));
  ASSERT_TRUE(app.waitModal("personalinfo"));
  ASSERT_TRUE(app.click("personalinfo", "toolButton"));
  ASSERT_TRUE(app.waitModal("QFileDialog"));
  // The file-dialog command answers the open QFileDialog with this path.
  ASSERT_TRUE(app.call({{"cmd", "file_dialog"}, {"path", path}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("GetHeadPicture", "GetHeadPicture"); }));
  EXPECT_EQ(app.find("GetHeadPicture", "label").value("pixmap").toArray(), (QJsonArray{468, 291}));
  app.screenshot(QStringLiteral("avatar_crop"));
  // The number after the last '=' in the photo URL is the avatar version. After the upload it must
  // be one higher.
  const int version = std::stoi(
      account("demo@orvane.test", "photo_url").substr(account("demo@orvane.test", "photo_url").rfind('=') + 1));
  ASSERT_TRUE(app.click("GetHeadPicture", "pushButton"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.visible("GetHeadPicture", "GetHeadPicture"); }));
  // The account's avatar is the cropped square now, here and in the cloud.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("avatar_width").toInt() == 200; }));
  EXPECT_EQ(app.session().value("avatar_corner_alpha").toInt(), 0);
  const std::string url = account("demo@orvane.test", "photo_url");
  EXPECT_EQ(std::stoi(url.substr(url.rfind('=') + 1)), version + 1);
  QNetworkAccessManager net;
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  // Only the test CA is trusted for this fetch, so the simulator's certificate verifies.
  tls.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(orvatest::testCaFile("ca.pem"))));
  request.setSslConfiguration(tls);
  QNetworkReply *reply = net.get(request);
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return reply->isFinished(); }));
  ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
  const QByteArray png = reply->readAll();
  // The reply must begin with the PNG file signature before it is decoded.
  ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
  const QImage uploaded = QImage::fromData(png, "PNG");
  EXPECT_EQ(uploaded.size(), QSize(200, 200)) << "the cropped square";
  // The reply is freed by hand, since it is not left to its manager.
  delete reply;
  app.screenshot(QStringLiteral("personal_info_new_avatar"));
}

TEST_F(SignIn, AnotherUsersInformation) {
  startProgram();
  signIn(kDemo, kDemoPassword);
  // showUserInfo is invoked directly with the other account's name.
  ASSERT_TRUE(app.call({{"cmd", "invoke"},
                        {"window", "workwindow"},
                        {"method", "showUserInfo"},
                        {"args", QJsonArray{"friend@orvane.test"}}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(app.waitModal("UserInfoShow"));
  // The fields are filled once the profile arrives, so the wait ends on the first non-empty name.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !app.text("UserInfoShow", "lineEdit_1").isEmpty(); }));
  EXPECT_EQ(app.text("UserInfoShow", "lineEdit_1"), QStringLiteral("Friendly Neighbour"));
  EXPECT_EQ(app.text("UserInfoShow", "lineEdit_2"), QStringLiteral("friend@orvane.test"));
  EXPECT_EQ(app.text("UserInfoShow", "lineEdit"), QStringLiteral("Sharing is caring"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    return app.find("UserInfoShow", "label_3").value("pixmap").toArray() == QJsonArray({29, 30});
  })) << "the avatar, stretched to the label";
  app.screenshot(QStringLiteral("user_info"));
  // Escape must close the dialog, leaving no modal window.
  ASSERT_TRUE(app.call({{"cmd", "key"}, {"window", "UserInfoShow"}, {"name", "UserInfoShow"}, {"key", "Escape"}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString().isEmpty(); }));
}

TEST_F(SignIn, SignedInElsewhereRestartsIntoOneNewInstance) {
  startProgram();
  signIn(kDemo, kDemoPassword);
  // This pid is compared later, to tell the restarted program from this one.
  const qint64 first = app.answeringPid();
  // The simulator ends the session on its side, and the program is not told.
  ASSERT_TRUE(sim.call("cloud.kick", R"({"user":"demo@orvane.test"})").ok);
  // The next command learns that the session ended.
  ASSERT_TRUE(app.click("workwindow", "toolButton_11"));
  ASSERT_TRUE(app.waitModal("personalinfo"));
  ASSERT_TRUE(app.click("personalinfo", "toolButton_6"));
  ASSERT_TRUE(app.waitModal("myInputDialog"));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  const QString message = QStringLiteral("Your account has been logged on the other device");
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.modalText() == message; }));
  app.screenshot(QStringLiteral("signed_in_elsewhere"));
  // Several more checks pass while it is up; none adds a second message (short: shows none comes).
  ProgramDriver::waitFor([] { return false; }, 600);
  int shown = 0;
  for (const QJsonValue &w : app.windows().value("windows").toArray())
    shown += w.toObject().value("text").toString() == message;
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  // The failed edit may still have its own box to answer before the program ends.
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    if (app.process().state() == QProcess::NotRunning) return true;
    if (app.windows().value("modal_class").toString() == "myMessageBox") {
      EXPECT_NE(app.modalText(), message) << "the message came twice";
      app.clickModal(QStringLiteral("OK"));
    }
    return false;
  }));
  // The program must end with exit code 123, and a new process with a different pid must then
  // answer on the socket.
  EXPECT_EQ(app.process().exitCode(), 123);
  ASSERT_TRUE(ProgramDriver::waitFor([&] {
    const qint64 pid = app.answeringPid();
    return pid > 0 && pid != first;
  }));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }));
  // A 500 ms pause gives a second copy time to appear before the copies are counted.
  ProgramDriver::waitFor([] { return false; }, 500);  // short: shows no second copy comes
  EXPECT_EQ(app.runningCopies(), 1);
}

TEST_F(SignIn, ASilentServerKeepsTheWindowAliveUntilTheTimeOut) {
  // The 2500000 µs budget bounds how long one cloud exchange may wait, 2.5 s.
  startProgram({QStringLiteral("ORVA_CLOUD_EXCHANGE_BUDGET_US=2500000")});
  signIn(kDemo, kDemoPassword);
  ASSERT_TRUE(app.click("workwindow", "toolButton_11"));
  ASSERT_TRUE(app.waitModal("personalinfo"));
  // The fault is set after sign-in, so only the signature edit meets the silent account server. A
  // count of -1 keeps it silent until the faults are cleared.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"silence","count":-1})").ok);
  ASSERT_TRUE(app.click("personalinfo", "toolButton_6"));
  ASSERT_TRUE(app.waitModal("myInputDialog"));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  // While the call waits: the overlay shows, the program answers and its screen changes.
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] {
        return app.call({{"cmd", "find"}, {"class", "loadingWidget"}}).value("visible").toBool();
      },
      orvatest::kHangMs));
  // The busy animation paints on: pictures are taken until one differs from the first or
  // the call ended (read back from the test's own folder; the kept copies go beside the
  // other screenshots).
  const QString own = QString::fromStdString(orvatest::privateHome());
  app.call({{"cmd", "screenshot"}, {"path", own + "/busy_1.png"}});
  const QImage first(own + "/busy_1.png");
  bool painted = false;
  ProgramDriver::waitFor([&] {
    app.call({{"cmd", "screenshot"}, {"path", own + "/busy_2.png"}});
    // Pictures are taken until one differs from the first, or until the overlay has gone.
    painted = QImage(own + "/busy_2.png") != first;
    return painted || !app.call({{"cmd", "find"}, {"class", "loadingWidget"}}).value("visible").toBool();
  });
  EXPECT_FALSE(first.isNull());
  EXPECT_TRUE(painted) << "the busy animation kept painting while the call waited";
  const QString dir = QString::fromStdString(orvatest::artifactDir("signin"));
  for (const char *name : {"/busy_1.png", "/busy_2.png"}) {
    // QFile::copy does not overwrite, so the old artifacts are removed first.
    QFile::remove(dir + name);
    QFile::copy(own + name, dir + name);
  }
  QString text;
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  // The failure box comes after the budget has run out.
  EXPECT_EQ(text, QStringLiteral("Modify the signature failure!"));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  sim.call("cloud.clear_faults");
}

TEST_F(SignIn, ASilentServerEndsTheLoginWithItsBoundAndTheLoginCanBeCancelled) {
  // A login timeout of 2.5 s bounds the wait for a silent server.
  startProgram({QStringLiteral("ORVA_LOGIN_TIMEOUT_MS=2500")});
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); }));
  // The fault is set after the addresses are ready, so start-up lookups still get answers.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"silence","count":-1})").ok);
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit", kDemo));
  ASSERT_TRUE(app.setText("loginWindow", "lineEdit_2", kDemoPassword));
  ASSERT_TRUE(app.click("loginWindow", "pushButton"));
  ASSERT_TRUE(app.waitModal("cancellableBusyDialog"));
  app.screenshot(QStringLiteral("login_busy"));
  QString text;
  ASSERT_TRUE(app.waitModal("myMessageBox", &text));
  EXPECT_EQ(text, QStringLiteral("The login took too long and was given up"));
  ASSERT_TRUE(app.clickModal(QStringLiteral("OK")));
  // This time "Cancel": back at the login window without a message.
  ASSERT_TRUE(app.click("loginWindow", "pushButton"));
  ASSERT_TRUE(app.waitModal("cancellableBusyDialog"));
  ASSERT_TRUE(app.click("cancellableBusyDialog", "cancelButton"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }));
  // A 300 ms pause, and then the login window must still be the modal window.
  ProgramDriver::waitFor([] { return false; }, 300);  // short: shows no message comes
  EXPECT_EQ(app.windows().value("modal").toString(), QStringLiteral("loginWindow"));
  sim.call("cloud.clear_faults");
}

}  // namespace
