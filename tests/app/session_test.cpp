// The session hub against the simulated cloud: the service-address chain over the four
// name servers, the account login and its bounds, local mode, the avatar, adding a device
// and the main window's reaction to an account signed in elsewhere.
#include <QApplication>
#include <algorithm>
#include <map>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QComboBox>
#include <QToolButton>
#include <QTimer>
#include <memory>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/busywait.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/waiting.h"
#include "core/startup/appsettings.h"
#include "login/loginwindow.h"
#include "login/userinfoshow.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "shell/mainwindow.h"
#include "shell/orvadeviceinfo.h"
#include "shell/orvaheadwidget.h"
#include "shell/workwindow.h"
#include "simprocess.h"
#include "testsupport.h"
#include "ui_loginwindow.h"
#include "ui_workwindow.h"
#include "ui_userinfoshow.h"

namespace {

using orvatest::SimProcess;

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    // The CA file is set before any hub exists, so TLS to the simulator is checked against this
    // test CA, including the avatar download.
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    // A query that gets no answer gives up after 1500 ms, which keeps the "silent" rows short. The
    // exchange budget of 3000000 µs bounds one cloud exchange at 3 s.
    orva_config(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, "1500");
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "3000000");
    // If the simulator cannot start, the test stops at once and shows the simulator's own error
    // text.
    ASSERT_TRUE(sim.start()) << sim.error();
  }

  // Cloud commands the account and video-cloud servers received since the last clear.
  std::vector<std::string> accountCommands() {
    std::vector<std::string> out;
    const orvatest::SimReply r = sim.call("cloud.requests");
    const orvatest::SimJson &list = r["requests"];
    for (size_t i = 0; i < list.size(); ++i) {
      const std::string server = list.at(i)["server"].str();
      if (server == "account" || server == "video") out.push_back(list.at(i)["cmd"].str());
    }
    return out;
  }
  // The code the account server gave the last request of `cmd`.
  int lastCode(const std::string &cmd) {
    // The server field is not filtered. Each match overwrites code, so the last request of that
    // cmd wins. If no such request was logged, the result is -1.
    const orvatest::SimReply r = sim.call("cloud.requests");
    const orvatest::SimJson &list = r["requests"];
    int code = -1;
    for (size_t i = 0; i < list.size(); ++i)
      if (list.at(i)["cmd"].str() == cmd) code = int(list.at(i)["code"].integer());
    return code;
  }

  // Each test gets its own simulator through the fixture; it is started in SetUp.
  SimProcess sim{std::vector<std::string>{"--demo"}};
  // The parent widget for the workers, busy dialogs and loading overlays that the hub opens. The
  // share-list test looks up its overlay here.
  QWidget window;
};

TEST_F(Session, AddressChainOverTheNameServers) {
  // The rows encode the expected chain. If server 1 refuses, stays silent or sends garbage, the
  // search goes on to server 2 with one init call. If server 1 answers without addresses, it costs
  // a second init call. If all four refuse, there are four queries and no addresses. If none has
  // an address, there are four queries and four init calls.
  struct Case {
    const char *what;
    std::vector<const char *> modes;  // name servers 1..4
    // The number of name-server questions the hub starts before its search settles.
    int queries;
    bool addresses;
    // The expected value of hub.initLibCalls() once the search has settled.
    int initCalls;
  } cases[] = {
      {"the first answers", {"answer", "answer", "answer", "answer"}, 1, true, 1},
      {"the first refuses", {"refuse", "answer", "answer", "answer"}, 2, true, 1},
      {"the first answers without addresses", {"no_address", "answer", "answer", "answer"}, 2, true, 2},
      {"the first is silent", {"silent", "answer", "answer", "answer"}, 2, true, 1},
      {"the first answers garbage", {"garbage", "reordered", "answer", "answer"}, 2, true, 1},
      {"the first refuses with a code", {"code", "empty", "refuse", "answer"}, 4, true, 2},
      {"all refuse", {"refuse", "refuse", "refuse", "refuse"}, 4, false, 1},
      {"none has an address", {"no_address", "no_address", "empty", "no_address"}, 4, false, 4},
  };
  for (const Case &c : cases) {
    // The simulator numbers its name servers from 1, hence i + 1. All four are reprogrammed before
    // the next hub is built.
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(
          sim.call("cloud.queryA", "{\"server\":" + std::to_string(i + 1) + ",\"mode\":\"" + c.modes[i] + "\"}").ok);
    // The hub starts its search on its own. It is scoped to one row, so it is gone before the next
    // row changes the servers.
    camsData hub;
    // addressReady turns true both when the addresses are found and when all four servers are used
    // up, so this wait ends in the failure rows too.
    ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); })) << c.what;
    EXPECT_EQ(hub.queriesStarted(), c.queries) << c.what;
    EXPECT_EQ(hub.initLibCalls(), c.initCalls) << c.what;
    if (c.addresses) {
      // The addresses are compared with their surrounding double quotes, the form the hub returns
      // them in.
      EXPECT_EQ(hub.videoPolicyIp(), QStringLiteral("\"127.0.0.11\"")) << c.what;
      EXPECT_EQ(hub.connPolicyIp(), QStringLiteral("\"127.0.0.12\"")) << c.what;
      EXPECT_EQ(hub.videoCmsIp(), QStringLiteral("\"127.0.0.10\"")) << c.what;
    } else {
      // In a failing row all three addresses stay empty. No partial set is accepted.
      EXPECT_TRUE(hub.videoPolicyIp().isEmpty() && hub.connPolicyIp().isEmpty() && hub.videoCmsIp().isEmpty())
          << c.what;
    }
    // Every question went to the name server of its turn.
    EXPECT_TRUE(hub.waitAddressReady(0));
  }
  // The simulator's own violation counter is checked once, over every row of the table, and must
  // still be zero.
  EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
}

TEST_F(Session, AccountLoginTakesTheProfileAndTheRoundAvatar) {
  camsData hub;
  QSignalSpy logined(&hub, &camsData::logined);
  QSignalSpy avatar(&hub, &camsData::userImageUpdate);
  QString error;
  // login returns only when it has finished. On failure it fills error; window is the parent of
  // whatever it shows.
  ASSERT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window))
      << error.toStdString();
  EXPECT_TRUE(hub.isLogined());
  // logined must fire exactly once for the one successful login.
  EXPECT_EQ(logined.count(), 1);
  EXPECT_EQ(hub.getUserName(), QStringLiteral("demo@orvane.test"));
  EXPECT_EQ(hub.getLikeName(), QStringLiteral("Demo Viewer"));
  EXPECT_EQ(hub.getSignInfo(), QStringLiteral("Keeping an eye on things"));
  EXPECT_FALSE(hub.getUserId().isEmpty());
  // The photo URL must point at the simulator's picture host, so the later fetch goes over the
  // test CA.
  EXPECT_TRUE(hub.getPhotoUrl().startsWith(QStringLiteral("https://127.0.0.13/")));
  // The picture comes over verified TLS and is made round.
  ASSERT_TRUE(apptest::waitFor([&] { return avatar.count() > 0; }));
  const QImage round = hub.getUserImage().toImage();
  // A round picture: it is square, its corner pixel is fully transparent and its centre pixel is
  // fully opaque.
  EXPECT_EQ(round.width(), round.height());
  EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(round.pixel(round.width() / 2, round.height() / 2)), 255);
  // The round picture is also saved as a PNG under a per-user path, with the same size.
  EXPECT_TRUE(QImage(hub.userAvatarPath(hub.getUserName()), "PNG").size() == round.size());
  EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
}

TEST_F(Session, RefusedLoginsGiveTheirTextsAndChangeNothing) {
  camsData hub;
  // The cases are a wrong password, an unknown user, and a phone-number-like name with a
  // one-letter password.
  struct Case {
    const char *user, *password;
  } cases[] = {{"demo@orvane.test", "wrong-one"}, {"nobody@orvane.test", "orva1234"}, {"13800000000", "x"}};
  for (const Case &c : cases) {
    QString error;
    EXPECT_FALSE(hub.login(QString::fromUtf8(c.user), QString::fromUtf8(c.password), error, &window)) << c.user;
    // The server's code for the final UserAuth must be a positive error code. The error text must
    // be exactly what getErrorCode gives for that code.
    const int code = lastCode("UserAuth");
    EXPECT_GT(code, 0) << c.user;
    EXPECT_EQ(error, camsData::getErrorCode(code)) << c.user;
    // The same hub is reused, so each refusal is checked to leave no partial sign-in behind from
    // this or an earlier case.
    EXPECT_FALSE(hub.isLogined());
    EXPECT_TRUE(hub.getUserName().isEmpty());
  }
}

TEST_F(Session, LocalLoginSendsNoCloudCommand) {
  camsData hub;
  // The search runs to its end first, and the log is cleared after it, so only what login sends is
  // counted.
  ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); }));
  sim.call("cloud.requests", R"({"clear":true})");
  // The public account id as it is before the local login. It must survive that login unchanged.
  const QString publicId = hub.getUserId();
  QString error = QStringLiteral("untouched");
  // An empty user and password choose local mode. login returns false, leaves error as it was, is
  // not counted as a cancel, and still sets up video.
  EXPECT_FALSE(hub.login(QString(), QString(), error, &window));
  EXPECT_EQ(error, QStringLiteral("untouched"));
  EXPECT_FALSE(hub.lastLoginCancelled());
  EXPECT_TRUE(hub.isVideoInited());
  EXPECT_FALSE(hub.isLogined());
  EXPECT_EQ(hub.getUserId(), publicId) << "device views keep the public account";
  EXPECT_TRUE(accountCommands().empty());
}

TEST_F(Session, LoginWaitsForTheAddressSearch) {
  // Server 1 answers only after 800 ms. That is inside the 1500 ms query bound, so no fallback to
  // server 2 is expected.
  ASSERT_TRUE(sim.call("cloud.queryA", R"({"server":1,"mode":"slow","delay_ms":800})").ok);
  camsData hub;
  EXPECT_FALSE(hub.addressReady());
  QString error;
  // login is called before the search is done and must wait for it rather than fail.
  EXPECT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window))
      << error.toStdString();
  // Exactly one query was started: the slow answer was used.
  EXPECT_EQ(hub.queriesStarted(), 1);
}

// A cloud command made while the address search still runs (a button of the login
// window right after the start) waits for it instead of going to no server.
TEST_F(Session, ACommandMadeBeforeTheAddressSearchEndedWaitsForIt) {
  ASSERT_TRUE(sim.call("cloud.queryA", R"({"server":1,"mode":"slow","delay_ms":800})").ok);
  camsData hub;
  EXPECT_FALSE(hub.addressReady());
  // A password-reset worker is built by hand, as a login-window button would build it, while the
  // slow search is still running.
  auto *t = new COrvaUserForgetPwd_Multi_Thread(&window);
  t->m_user = "demo@orvane.test";
  // A result of 0 means the command reached the account server. By then the address search must
  // have finished.
  EXPECT_EQ(runCloudCallAndDelete(t, &window), 0);
  EXPECT_TRUE(hub.addressReady());
  EXPECT_EQ(hub.queriesStarted(), 1);
}

// A wait that ends before its worker (the overlay closed): the worker is let go with the
// creator's list slot and deletes itself, slot and all, once its call returned.
TEST_F(Session, AShareListWorkerLetGoEarlyTakesItsSlotAlong) {
  ASSERT_TRUE(sim.call("cloud.queryA", R"({"server":1,"mode":"slow","delay_ms":800})").ok);
  camsData hub;
  // A heap cell for the list pointer the worker fills. runCloudListCall takes it by reference and
  // hands it to the worker when the wait ends early.
  auto slot = std::make_unique<ShareUserList *>(nullptr);
  auto *t = new COrvaUserDevShareList_Multi_Thread(&window);
  t->m_id = "ORVC0101";
  t->m_list = slot.get();
  // QPointer watches for the worker's deletion without owning it.
  QPointer<COrvaUserDevShareList_Multi_Thread> worker(t);
  // This runs once the wait's event loop turns. It closes the loading overlay that the call put on
  // window, which ends the wait early.
  QTimer::singleShot(0, [this] {
    if (auto *overlay = window.findChild<loadingWidget *>()) overlay->close();
  });
  // -1 is the result of a wait ended early. The slot now belongs to the worker, and the worker is
  // still alive because the 800 ms search is not over.
  EXPECT_EQ(runCloudListCall(t, &window, slot), -1);
  EXPECT_FALSE(slot) << "the slot went with the worker";
  EXPECT_TRUE(worker) << "still waiting for the addresses";
  // Once its call returns, the worker deletes itself within kHangMs, and the QPointer turns null.
  EXPECT_TRUE(apptest::waitFor([&] { return worker.isNull(); }, orvatest::kHangMs));
}

TEST_F(Session, ASilentServerEndsTheLoginAtItsBoundWhileTheWindowRuns) {
  // The login bound drops to 1500 ms for this test. It is unset right after the login under test.
  qputenv("ORVA_LOGIN_TIMEOUT_MS", "1500");
  camsData hub;
  ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); }));
  // A count of -1 keeps the account server silent for every request until cloud.clear_faults.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"silence","count":-1})").ok);
  int ticks = 0;
  // A 50 ms timer on the GUI thread. More than 5 ticks over a wait of about 1500 ms shows the
  // event loop kept running.
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(50);
  QString error;
  EXPECT_FALSE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  qunsetenv("ORVA_LOGIN_TIMEOUT_MS");
  EXPECT_EQ(error, camsData::tr("The login took too long and was given up"));
  EXPECT_GT(ticks, 5) << "the GUI thread kept running while it waited";
  EXPECT_FALSE(hub.isLogined());
  // The abandoned worker ends on its own; a later login works once the server answers.
  sim.call("cloud.clear_faults");
  // The same hub then signs in normally, so the abandoned worker does not block a later login.
  EXPECT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window))
      << error.toStdString();
}

TEST_F(Session, TheLoginCanBeCancelled) {
  camsData hub;
  ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); }));
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"silence","count":-1})").ok);
  // whenModal runs the callback on the next modal widget. For login, that must be the cancellable
  // busy dialog, and its Cancel button is pressed.
  apptest::whenModal([](QWidget *box) {
    auto *busy = qobject_cast<cancellableBusyDialog *>(box);
    ASSERT_NE(busy, nullptr);
    busy->cancelButton()->click();
  });
  QString error;
  EXPECT_FALSE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  // A cancel is told apart from a failure by lastLoginCancelled, not by the return value.
  EXPECT_TRUE(hub.lastLoginCancelled());
  EXPECT_FALSE(hub.isLogined());
}

// "Cancel" ends the library's exchange itself: its connection closes at once (the exchange
// budget alone would keep it five minutes, longer than any wait), and the next login in the
// same process is a clean one that meets nothing of the cancelled one.
TEST_F(Session, ACancelledLoginEndsItsExchangeAndTheNextOneIsClean) {
  // The budget is raised to 300000000 µs, which is 300 s or five minutes. Only the cancel can then
  // close the connection within the waits below.
  orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "300000000");
  camsData hub;
  ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); }));
  // count 1 with cmd UserAuth: only the first UserAuth goes unanswered, so the second login gets
  // through.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"silence","count":1,"cmd":"UserAuth"})").ok);
  sim.call("cloud.requests", R"({"clear":true})");
  apptest::whenModal([&](QWidget *box) {
    // Cancelled once the request is with the server.
    EXPECT_TRUE(apptest::waitFor([&] { return accountCommands().size() == 1; }));
    qobject_cast<cancellableBusyDialog *>(box)->cancelButton()->click();
  });
  QString error;
  EXPECT_FALSE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  EXPECT_TRUE(hub.lastLoginCancelled());
  // The simulator's count of open account connections must fall to 0 after the cancel.
  EXPECT_TRUE(apptest::waitFor([&] { return sim.call("cloud.connections").num("account") == 0; }))
      << "the cancelled exchange kept its connection";

  EXPECT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window))
      << error.toStdString();
  const std::vector<std::string> sent = accountCommands();
  // Two UserAuth requests are expected, the cancelled one and the new one. Only the successful
  // login asks for UserInfo, and no logout is ever sent.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "UserAuth"), 2) << "the cancelled login was sent again";
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "UserInfo"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "UserLogout"), 0);
}

TEST_F(Session, AFailedProfileStillSignsIn) {
  camsData hub;
  // Only UserInfo is answered with error code 2. UserAuth still succeeds.
  ASSERT_TRUE(sim.call("cloud.fault", R"({"server":"account","mode":"code","code":2,"cmd":"UserInfo"})").ok);
  QSignalSpy avatar(&hub, &camsData::userImageUpdate);
  QString error;
  ASSERT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  EXPECT_TRUE(hub.getLikeName().isEmpty());
  EXPECT_TRUE(hub.getPhotoUrl().isEmpty());
  // One turn of the event loop gives any queued avatar request a chance to start before the count
  // is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(avatar.count(), 0) << "no avatar is asked for";
}

TEST_F(Session, ANonAsciiPasswordRegisteredIsTheOneThatLogsIn) {
  camsData hub;
  const QString user = QStringLiteral("zoe@orvane.test");
  // A password of Cyrillic and CJK characters. It travels as UTF-8 in both the registration and
  // the login.
  const QString password = QStringLiteral("пароль密码1");
  auto *reg = new COrvaUserReg_Multi_Thread(&window);
  reg->m_user = user.toUtf8();
  reg->m_password = password.toUtf8();
  reg->m_type = 1;
  reg->m_coreCode = "20417635";
  ASSERT_EQ(runCloudCallAndDelete(reg, &window), 0);
  // The simulator keeps the verification code it sent to the new account. The test reads it from
  // there to finish the registration.
  const std::string code = sim.call("cloud.outbox", R"({"user":"zoe@orvane.test"})").str("last_code");
  ASSERT_FALSE(code.empty());
  auto *check = new COrvaUserRegCheck_Multi_Thread(&window);
  check->m_user = user.toUtf8();
  check->m_code = QByteArray::fromStdString(code);
  ASSERT_EQ(runCloudCallAndDelete(check, &window), 0);
  // The simulator stored the UTF-8 form of the same characters. toStdString gives UTF-8, so the
  // two can be compared byte for byte.
  EXPECT_EQ(sim.call("cloud.account", R"({"user":"zoe@orvane.test"})").str("password"), password.toStdString());
  QString error;
  EXPECT_TRUE(hub.login(user, password, error, &window)) << error.toStdString();
}

// "Remember password" without a keychain that can keep it: the login goes on, the box is
// not ticked for the next start, and the user is told.
TEST_F(Session, APasswordThatCouldNotBeRememberedIsReported) {
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // The session bus points at a socket that does not exist, so no keychain can be reached. The old
  // value is put back at the end.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orva-test-bus");
  camsData hub;
  loginWindow login(camsData::m_currentData, nullptr);
  Ui::loginWindow *ui = login.form();
  ui->lineEdit->setText(QStringLiteral("demo@orvane.test"));
  ui->lineEdit_2->setText(QStringLiteral("orva1234"));
  ui->checkBox->setChecked(true);
  // The notice is modal: it is read and closed from inside its own loop.
  QString told;
  // The click blocks inside the message box's own loop. This timer polls every 5 ms from inside
  // that loop, reads the first box and closes it. Once told is set, later boxes are ignored.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !told.isEmpty()) return;
    told = box->text();
    box->done(QMessageBox::Ok);
  });
  watch.start(5);
  ui->pushButton->click();
  // The login still succeeds, even though the password could not be stored.
  EXPECT_EQ(login.result(), QDialog::Accepted);
  EXPECT_TRUE(apptest::waitFor([&] { return !told.isEmpty(); })) << "nobody was told";
  EXPECT_EQ(told, loginWindow::tr("The password was not remembered: no keychain could keep it."));
  // The account is not marked as remembering its password for the next start.
  EXPECT_FALSE(appSettings().accountRemembersPassword(QStringLiteral("demo@orvane.test")));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

// Another user's profile: the nickname in the row "user name", the account in "user id".
TEST_F(Session, AnotherUsersProfileShowsEachFieldInItsRow) {
  camsData hub;
  QString error;
  ASSERT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  UserInfoShow dialog(QStringLiteral("friend@orvane.test"), &window);
  dialog.show();
  Ui::UserInfoShow *form = dialog.form();
  // The other user's profile arrives after show(), so the test waits until the first field is
  // filled.
  ASSERT_TRUE(apptest::waitFor([&] { return !form->lineEdit_1->text().isEmpty(); }));
  std::map<QString, QString> byLabel;
  QGridLayout *grid = form->gridLayout_2;
  // The grid is mapped from the label in column 0 to the line edit in column 1. Rows are then
  // found by their visible label, not by widget name.
  for (int row = 0; row < grid->rowCount(); ++row) {
    auto *label =
        grid->itemAtPosition(row, 0) ? qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget()) : nullptr;
    auto *field =
        grid->itemAtPosition(row, 1) ? qobject_cast<QLineEdit *>(grid->itemAtPosition(row, 1)->widget()) : nullptr;
    if (label && field) byLabel[label->text()] = field->text();
  }
  // Labels are translated in the "UserInfoShow" context, the same context the form uses, so the
  // lookup works in any language.
  auto tr = [](const char *text) { return QCoreApplication::translate("UserInfoShow", text); };
  EXPECT_EQ(byLabel[tr("user name")], QStringLiteral("Friendly Neighbour"));
  EXPECT_EQ(byLabel[tr("user id")], QStringLiteral("friend@orvane.test"));
  EXPECT_EQ(byLabel[tr("Signature")], QStringLiteral("Sharing is caring"));
}

TEST_F(Session, AddDeviceReportsTheServersAnswer) {
  camsData hub;
  QString error;
  ASSERT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  error.clear();
  // Adding a device that is not yet present succeeds and leaves error empty.
  EXPECT_TRUE(hub.addDevice(QStringLiteral("ORVC0301"), QStringLiteral("New"), &window, error)) << error.toStdString();
  EXPECT_TRUE(error.isEmpty());
  // Adding the just-added device again, and ORVC0101, must both fail. Each error text must match
  // the server's UserDeviceAdd code.
  for (const char *id : {"ORVC0301", "ORVC0101"}) {
    EXPECT_FALSE(hub.addDevice(QString::fromLatin1(id), QStringLiteral("Again"), &window, error)) << id;
    EXPECT_EQ(error, camsData::getErrorCode(lastCode("UserDeviceAdd"))) << id;
  }
  // A successful add leaves the hub's device count at 0.
  EXPECT_EQ(hub.deviceCount(), 0) << "adding registers nothing";
}

// In local login, once the user centre has been open, "+" shows and asks for a sign-in on
// the login page over the work area; after it the whole window follows the account: the
// title bar, the list and the work area's user panel.
TEST_F(Session, ASignInOverTheWorkAreaMakesTheWholeWindowFollowTheAccount) {
  camsData hub;
  ASSERT_TRUE(apptest::waitFor([&] { return hub.addressReady(); }));
  mainWindow main(camsData::m_currentData, nullptr);
  main.show();
  Ui::workwindow *form = main.work()->form();
  // Before any sign-in, the user panel shows "unlogin" and pushButton_8 is visible.
  ASSERT_EQ(form->label_5->text(), workwindow::tr("unlogin"));
  ASSERT_TRUE(form->pushButton_8->isVisible());

  auto *plus = main.head()->findChild<QToolButton *>(QStringLiteral("toolButton_3"));
  ASSERT_NE(plus, nullptr);
  EXPECT_FALSE(plus->isVisible());
  // onNeedMenu is called twice through the meta-object system. After that the page stack must be
  // empty and "+" must be visible.
  QMetaObject::invokeMethod(&main, "onNeedMenu");
  QMetaObject::invokeMethod(&main, "onNeedMenu");
  ASSERT_TRUE(main.pages().isEmpty());
  ASSERT_TRUE(plus->isVisible()) << "the page stack changed";
  plus->click();
  // Clicking "+" pushes exactly one page, and that page must be a loginWindow.
  ASSERT_EQ(main.pages().size(), 1);
  auto *login = qobject_cast<loginWindow *>(main.pages().last());
  ASSERT_NE(login, nullptr);
  login->form()->lineEdit->setText(QStringLiteral("demo@orvane.test"));
  login->form()->lineEdit_2->setText(QStringLiteral("orva1234"));
  // From the event loop, as a real click comes.
  QMetaObject::invokeMethod(login->form()->pushButton, "click", Qt::QueuedConnection);
  // The sign-in counts as done only when the hub is logged in, the page stack is empty and the
  // page area is hidden.
  ASSERT_TRUE(
      apptest::waitFor([&] { return hub.isLogined() && main.pages().isEmpty() && main.pageArea()->isHidden(); }));

  auto *user = main.head()->findChild<QToolButton *>(QStringLiteral("toolButton_user"));
  EXPECT_EQ(user->text(), QStringLiteral("Demo Viewer"));
  EXPECT_EQ(form->label_5->text(), QStringLiteral("Demo Viewer"));
  EXPECT_EQ(form->label_12->text(), QStringLiteral("demo@orvane.test"));
  EXPECT_EQ(form->label_7->text(), QStringLiteral("Keeping an eye on things"));
  EXPECT_FALSE(form->pushButton_8->isVisible());
  EXPECT_FALSE(form->label_22->isVisible());
  EXPECT_TRUE(form->comboBox->isVisible());
  EXPECT_EQ(form->comboBox->currentText(), workwindow::tr("My Devices"));
  QStringList ids;
  // The device list fills later. The wait needs ORVC0001 and listKind 1; ids is printed if the
  // wait runs out.
  ASSERT_TRUE(apptest::waitFor([&] {
    ids.clear();
    for (OrvaDeviceInfo *e : main.work()->entries()) ids << e->m_device->m_devID;
    return ids.contains(QStringLiteral("ORVC0001")) && main.work()->listKind() == 1;
  })) << ids.join(',').toStdString();
}

TEST_F(Session, SignedInElsewhereShowsOneMessageAndRestarts) {
  // The session check polls every 50 ms here instead of at its usual rate.
  qputenv("ORVA_SESSION_POLL_MS", "50");
  camsData hub;
  QString error;
  ASSERT_TRUE(hub.login(QStringLiteral("demo@orvane.test"), QStringLiteral("orva1234"), error, &window));
  // The simulator ends this account's session on the server side.
  ASSERT_TRUE(sim.call("cloud.kick", R"({"user":"demo@orvane.test"})").ok);
  // Any signed command now learns that the session ended; the library keeps the code.
  COrvaUserSetSign_Multi_Thread t(QStringLiteral("hello"), nullptr);
  // A signed command issued after the kick must fail with 1005 rather than 0.
  EXPECT_EQ(runCloudCall(&t, &window), 1005);
  mainWindow main(camsData::m_currentData, nullptr);
  main.show();

  int shown = 0;
  QTimer watch;
  // Polls every 20 ms for a modal message box. The "counted" property marks a box already seen, so
  // each box adds at most one to shown.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("counted").toBool()) return;
    box->setProperty("counted", true);
    ++shown;
    EXPECT_EQ(box->text(), mainWindow::tr("Your account has been logged on the other device"));
    // Let a few more checks pass while the message is up: none shows a second one.
    QTimer::singleShot(300, box, [box] { box->button(QMessageBox::Ok)->click(); });
  });
  watch.start(20);
  // The test expects this loop to be left with 123. The kHangMs timer ends it with -1 instead if
  // that never happens.
  QEventLoop loop;
  QTimer::singleShot(orvatest::kHangMs, &loop, [&] { loop.exit(-1); });
  EXPECT_EQ(loop.exec(), 123);
  // Exactly one message box was shown during the whole run.
  EXPECT_EQ(shown, 1);
  // After the message, the main window's session check is no longer armed.
  EXPECT_FALSE(main.sessionCheckArmed());
  qunsetenv("ORVA_SESSION_POLL_MS");
}

}  // namespace
