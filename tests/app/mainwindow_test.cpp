// The main window's frame and page stack, its title bar, and the login window's account
// and countdown rules, offscreen (the countdowns against the simulated cloud).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "apptestutil.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "simprocess.h"
#include "testsupport.h"
#include "automation/clippedtexts.h"
#include "core/hub/camsdata.h"
#include "core/kit/textfit.h"
#include "core/startup/appsettings.h"
#include "discovery/localsearchwondow.h"
#include "login/findkeywindow.h"
#include "login/loginwindow.h"
#include "login/personalinfo.h"
#include "shell/mainwindow.h"
#include "shell/orvaheadwidget.h"
#include "shell/topmenu.h"
#include "shell/welecomframe.h"
#include "shell/workwindow.h"
#include "ui_loginwindow.h"
#include "ui_orvaheadwidget.h"
#include "ui_welecomframe.h"

namespace {

TEST(MainWindow, StartsAt1280x768AndDoubleClickToggles) {
  camsData hub(nullptr, false);
  mainWindow w(camsData::m_currentData, nullptr);
  w.show();
  EXPECT_EQ(w.size(), QSize(1280, 768));
  EXPECT_GE(w.x(), 0);
  EXPECT_GE(w.y(), 0);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  w.onHeadDoubleCliecked();
  EXPECT_EQ(w.geometry(), available);
  EXPECT_TRUE(w.isMax());
  const QPoint before = w.pos();
  w.onHeadMove(30, 40);
  EXPECT_EQ(w.pos(), before) << "a window filling the area does not move";
  w.onHeadDoubleCliecked();
  EXPECT_EQ(w.size(), QSize(1280, 768));
  EXPECT_FALSE(w.isMax());
  // The title bar spans the window; the pages lie below its first 35 pixels.
  EXPECT_EQ(w.head()->geometry(), QRect(1, 1, 1278, 51));
  EXPECT_EQ(w.stack()->geometry(), QRect(1, 35, 1278, 732));
  EXPECT_FALSE(w.mask().isEmpty());
}

// A tray click shows the hidden window as a modal dialog until the next click hides it.
TEST(MainWindow, TrayClicksShowAndHideTheWindow) {
  camsData hub(nullptr, false);
  mainWindow w(camsData::m_currentData, nullptr);
  w.hide();
  bool shown = false, modal = false;
  QTimer::singleShot(0, &w, [&] {
    shown = w.isVisible();
    modal = QApplication::activeModalWidget() == &w;
    w.onTrayiconActivated();
  });
  w.onTrayiconActivated();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.isModal()) << "shown again later, it is an ordinary window";
}

TEST(MainWindow, PageStack) {
  camsData hub(nullptr, false);
  mainWindow w(camsData::m_currentData, nullptr);
  w.show();
  EXPECT_TRUE(w.pages().isEmpty());
  EXPECT_FALSE(w.pageArea()->isVisible());

  // Without an account, adding asks for the login page first; a second ask adds nothing.
  QMetaObject::invokeMethod(&w, "onNeedAdd");
  ASSERT_EQ(w.pages().size(), 1);
  auto *login = qobject_cast<loginWindow *>(w.pages().last());
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(w.pageArea()->isVisible());
  EXPECT_FALSE(w.stack()->isVisible());
  w.onNeedLogin();
  EXPECT_EQ(w.pages().size(), 1);
  // A press on the login page's background empties the page area.
  apptest::mouse(login, QEvent::MouseButtonPress, QPoint(160, 300), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(w.pages().isEmpty());
  EXPECT_TRUE(w.stack()->isVisible());

  // A page pushed again moves to the top; popping one shows the one below.
  auto *a = new QWidget(w.pageArea());
  auto *search = new localSearchWondow(&hub, w.pageArea());
  w.setCurrentWidget(a);
  w.setCurrentWidget(search);
  EXPECT_FALSE(w.head()->form()->toolButton->isHidden()) << "add by hand while the search page is on top";
  EXPECT_TRUE(w.head()->form()->toolButton_3->isHidden());
  w.setCurrentWidget(a);
  ASSERT_EQ(w.pages(), (QList<QWidget *>{search, a}));
  EXPECT_TRUE(w.head()->form()->toolButton->isHidden());
  QMetaObject::invokeMethod(&w, "goback");
  ASSERT_EQ(w.pages(), (QList<QWidget *>{search}));
  EXPECT_FALSE(w.head()->form()->toolButton->isHidden());
  QMetaObject::invokeMethod(&w, "goback");
  EXPECT_TRUE(w.pages().isEmpty());
  EXPECT_FALSE(w.pageArea()->isVisible());
  QMetaObject::invokeMethod(&w, "goback");  // nothing shown: nothing happens
  EXPECT_TRUE(w.stack()->isVisible());

  // The menu button toggles the user centre.
  QMetaObject::invokeMethod(&w, "onNeedMenu");
  ASSERT_EQ(w.pages().size(), 1);
  auto *centre = qobject_cast<topMenu *>(w.pages().last());
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->currentPage(), topMenu::AboutPage) << "without an account the account page is off";
  QMetaObject::invokeMethod(&w, "onNeedMenu");
  EXPECT_TRUE(w.pages().isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(MainWindow, LocalModeListsAndNoSessionCheckWithoutAnAccount) {
  camsData hub(nullptr, false);
  qputenv("ORVA_SESSION_POLL_MS", "10");
  mainWindow w(camsData::m_currentData, nullptr);
  qunsetenv("ORVA_SESSION_POLL_MS");
  // Counts the window's timer events, the session check's among them.
  struct Ticks : QObject {
    QHash<int, int> byTimer;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Timer) byTimer[static_cast<QTimerEvent *>(e)->timerId()]++;
      return false;
    }
    int most() const {
      int m = 0;
      for (int n : byTimer) m = qMax(m, n);
      return m;
    }
  } ticks;
  w.installEventFilter(&ticks);
  auto *kinds = w.work()->findChild<QComboBox *>(QStringLiteral("comboBox"));
  ASSERT_NE(kinds, nullptr);
  ASSERT_EQ(kinds->count(), 1);
  EXPECT_EQ(kinds->itemData(0).toInt(), 6);
  w.work()->setMode(3);
  EXPECT_EQ(kinds->count(), 4);
  w.work()->setMode(7);
  EXPECT_EQ(kinds->count(), 0);
  // The check's timer has come round several times.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.most() >= 3; }, orvatest::kHangMs));
  EXPECT_TRUE(w.findChildren<QThread *>().isEmpty()) << "no session check runs without an account";
  w.removeEventFilter(&ticks);
}

// The window counts itself in one view at first, so its first command asks for four.
TEST(MainWindow, TheFourScreenCommandAlternatesStartingWithFour) {
  camsData hub(nullptr, false);
  mainWindow w(camsData::m_currentData, nullptr);
  const int expect[] = {workwindow::Four, workwindow::One, workwindow::Four};
  for (int state : expect) {
    QMetaObject::invokeMethod(&w, "partFourScreen");
    EXPECT_EQ(w.work()->arrangement(), state);
  }
}

TEST(TitleBar, DragNeedsTheStartDistanceAndTheLeftButton) {
  camsData hub(nullptr, false);
  orvaHeadWidget bar(camsData::m_currentData, nullptr);
  bar.resize(976, 52);
  bar.show();
  QSignalSpy moves(&bar, &orvaHeadWidget::NeedMove);
  const int d = QApplication::startDragDistance();
  const QPoint at(400, 20);
  apptest::mouse(&bar, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(&bar, QEvent::MouseMove, at + QPoint(d - 1, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(moves.count(), 0) << "shorter than the start distance";
  apptest::mouse(&bar, QEvent::MouseMove, at + QPoint(d + 3, 2), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(moves.count(), 1);
  EXPECT_EQ(moves.at(0).at(0).toInt(), d + 3) << "the first move carries the whole offset";
  EXPECT_EQ(moves.at(0).at(1).toInt(), 2);
  apptest::mouse(&bar, QEvent::MouseButtonRelease, at + QPoint(d + 5, 2), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(moves.count(), 2);
  // The right button alone drags nothing; a press and release in place neither.
  apptest::mouse(&bar, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  apptest::mouse(&bar, QEvent::MouseMove, at + QPoint(50, 0), Qt::NoButton, Qt::RightButton);
  apptest::mouse(&bar, QEvent::MouseButtonRelease, at + QPoint(50, 0), Qt::RightButton, Qt::NoButton);
  EXPECT_EQ(moves.count(), 2);

  QSignalSpy doubles(&bar, &orvaHeadWidget::DoubleClicked);
  bar.form()->toolButton_max->click();
  apptest::mouse(&bar, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(doubles.count(), 2);
  // Only the window buttons, the logo and full screen show without an account.
  EXPECT_TRUE(bar.form()->toolButton_user->isHidden());
  EXPECT_TRUE(bar.form()->toolButton_4->isHidden());
  EXPECT_FALSE(bar.form()->toolButton_5->isHidden());
  EXPECT_EQ(bar.form()->toolButton_user->text(), QStringLiteral("Not logged"));
}

TEST(TitleBar, AccountAndWindowButtonPictures) {
  camsData hub(nullptr, false);
  hub.m_logined = true;
  hub.m_likeName = QStringLiteral("Ann");
  orvaHeadWidget bar(camsData::m_currentData, nullptr);
  EXPECT_FALSE(bar.form()->toolButton_user->isHidden()) << "an account signed in before the bar was made";
  EXPECT_EQ(bar.form()->toolButton_user->text(), QStringLiteral("Ann"));
  hub.updateLikeName(QStringLiteral("Anna"));
  EXPECT_EQ(bar.form()->toolButton_user->text(), QStringLiteral("Anna"));
  const qint64 normal = bar.form()->toolButton_close->icon().cacheKey();
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(bar.form()->toolButton_min, &enter);
  EXPECT_NE(bar.form()->toolButton_close->icon().cacheKey(), normal) << "all three light up together";
  bar.mainWinMinSetCtrl();
  EXPECT_EQ(QIcon(QStringLiteral(":/images/45_10.png")).pixmap(24).toImage(),
            bar.form()->toolButton_close->icon().pixmap(24).toImage());
}

TEST(LoginWindow, AccountFieldRules) {
  camsData hub(nullptr, false);
  const QString anna = QStringLiteral("anna@x.test");
  QImage own(200, 300, QImage::Format_ARGB32);
  own.fill(Qt::red);
  ASSERT_TRUE(QDir().mkpath(hub.userFolder(anna)));
  ASSERT_TRUE(own.save(hub.userAvatarPath(anna), "PNG"));
  {
    appSettings s;
    s.writeSuccessfulLogin(anna, false);
    s.writeSuccessfulLogin(QStringLiteral("bob"), false);
    s.remove(appSettings::accountKey(QStringLiteral("bob")));
  }
  loginWindow w(camsData::m_currentData, nullptr);
  Ui::loginWindow *ui = w.form();
  EXPECT_EQ(ui->lineEdit->text(), QStringLiteral("bob")) << "the last account comes back";
  EXPECT_TRUE(w.accounts().contains(anna));

  struct Case {
    const char *what;
    QString account;
    QString passwordBefore;
    int pictureHeight;  // of the avatar shown afterwards
    QString passwordAfter;
  } cases[] = {
      {"own avatar, taller than wide", anna, "typed", 102, ""},  // remembered without its password
      {"a name with a slash reads no file", "anna/../x", "typed", 104, "typed"},
      {"no file: the user picture", "carl@x.test", "typed", 104, "typed"},
      {"empty field", "", "kept", 104, "kept"},
  };
  for (const Case &c : cases) {
    ui->lineEdit_2->setText(c.passwordBefore);
    ui->lineEdit->setText(c.account);
    EXPECT_EQ(ui->label_17->pixmap(Qt::ReturnByValue).height(), c.pictureHeight) << c.what;
    EXPECT_EQ(ui->lineEdit_2->text(), c.passwordAfter) << c.what;
  }
  EXPECT_EQ(loginWindow::accountType(anna), 1);
  EXPECT_EQ(loginWindow::accountType(QStringLiteral("13800000000")), 2);
}

TEST(LoginWindow, LocalLoginAcceptsAndBackgroundPressesReport) {
  camsData hub(nullptr, false);
  loginWindow w(camsData::m_currentData, nullptr);
  QSignalSpy logined(&w, &loginWindow::logined);
  w.show();
  apptest::mouse(&w, QEvent::MouseButtonPress, QPoint(100, 300), Qt::LeftButton, Qt::LeftButton);
  ASSERT_EQ(logined.count(), 1);
  EXPECT_FALSE(logined.at(0).at(0).toBool());
  const QPoint before = w.pos();
  apptest::mouse(&w, QEvent::MouseButtonPress, QPoint(150, 10), Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(&w, QEvent::MouseMove, QPoint(170, 30), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(w.pos(), before + QPoint(20, 20)) << "dragged by its title strip";
  emit w.form()->label_6->linkActivated(QStringLiteral("back"));
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_TRUE(hub.isVideoInited());
  EXPECT_FALSE(hub.isLogined());
}

// Every field that asks for a password, on every page of the sign-in and account windows,
// hides what is typed.
TEST(LoginWindow, EveryPasswordFieldHidesItsText) {
  camsData hub(nullptr, false);
  std::vector<std::unique_ptr<QWidget>> windows;
  windows.emplace_back(new loginWindow(camsData::m_currentData, nullptr));
  windows.emplace_back(new findkeyWindow(nullptr));
  windows.emplace_back(new personalinfo(camsData::m_currentData, nullptr));
  int checked = 0;
  for (const auto &w : windows) {
    for (QLineEdit *e : w->findChildren<QLineEdit *>()) {
      if (!e->placeholderText().contains(QLatin1String("password"), Qt::CaseInsensitive)) continue;
      ++checked;
      EXPECT_EQ(e->echoMode(), QLineEdit::Password)
          << w->metaObject()->className() << " " << e->objectName().toStdString() << ": \""
          << e->placeholderText().toStdString() << "\"";
    }
  }
  EXPECT_GE(checked, 9);
}

// Stepped by hand (the tick set to an hour), so every text of the countdown is read, then
// once by its own timer to the end.
// The two countdowns as the pages start them, against the simulated cloud. A registration
// shows the activation page and starts its countdown: "Send again" hidden and disabled,
// label_15 keeping the form's "60s" until the first second, then counting down from 59 and
// emptied at 0, when the button comes back; "Send again" starts it again (label_15 empty
// until its first second). A recovery code sent starts the recovery countdown on its resend
// button, which also gives the running activation countdown's button back. Stepped by
// hand, then run by its timer to the end.
TEST(LoginWindow, CountdownsOfBothPages) {
  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  orvatest::SimProcess sim;
  ASSERT_TRUE(sim.start()) << sim.error();
  qputenv("ORVA_COUNTDOWN_TICK_MS", "3600000");  // stepped by hand
  camsData hub(nullptr);
  loginWindow w(&hub, nullptr);
  Ui::loginWindow *ui = w.form();
  w.show();
  auto answerNextBox = [] { apptest::whenModal([](QWidget *box) { static_cast<QDialog *>(box)->accept(); }); };
  const QString account = QStringLiteral("countdown@orvane.test");

  // Registration: the activation page and its countdown.
  ui->lineEdit_4->setText(account);
  ui->lineEdit_5->setText(QStringLiteral("secret12"));
  ui->lineEdit_3->setText(QStringLiteral("secret12"));
  answerNextBox();  // "Successful registration, please activate your account"
  ui->pushButton_2->click();
  ASSERT_EQ(ui->stackedWidget->currentIndex(), 2) << "registered";
  ASSERT_TRUE(w.countdownRunning());
  EXPECT_EQ(ui->label_15->text(), QStringLiteral("60s")) << "nothing shown before the first second";
  QStringList want, shown;
  for (int left = 59; left > 0; --left) want << QStringLiteral("Send again after %1 seconds").arg(left);
  want << QString();
  while (w.countdownRunning() && shown.size() <= want.size()) {
    EXPECT_TRUE(ui->pushButton_4->isHidden()) << "before second " << shown.size() + 1;
    EXPECT_FALSE(ui->pushButton_4->isEnabled()) << "before second " << shown.size() + 1;
    w.stepCountdown();
    shown << ui->label_15->text();
  }
  EXPECT_EQ(shown, want);
  EXPECT_FALSE(ui->pushButton_4->isHidden()) << "\"Send again\" is back at 0";
  EXPECT_TRUE(ui->pushButton_4->isEnabled());

  // "Send again" asks for a new code and runs the countdown again, here by its timer.
  qputenv("ORVA_COUNTDOWN_TICK_MS", "5");
  ui->pushButton_4->click();
  EXPECT_TRUE(ui->pushButton_4->isHidden());
  EXPECT_FALSE(ui->pushButton_4->isEnabled());
  EXPECT_TRUE(ui->label_15->text().isEmpty()) << "empty after an earlier countdown";
  ASSERT_TRUE(apptest::waitFor([&] { return !w.countdownRunning(); }));
  EXPECT_FALSE(ui->pushButton_4->isHidden());
  EXPECT_TRUE(ui->pushButton_4->isEnabled());
  EXPECT_TRUE(ui->label_15->text().isEmpty());
  EXPECT_EQ(sim.cloudRequests("UserReg").size(), 2u);

  // The recovery countdown, started while the activation countdown runs.
  qputenv("ORVA_COUNTDOWN_TICK_MS", "3600000");
  ui->pushButton_4->click();
  ASSERT_TRUE(w.countdownRunning());
  ui->stackedWidget->setCurrentIndex(3);
  ui->lineEdit_8->setText(account);
  ui->pushButton_5->click();
  ASSERT_EQ(ui->stackedWidget->currentIndex(), 4) << "the code was sent";
  EXPECT_FALSE(ui->pushButton_4->isHidden()) << "the activation countdown gave its button back";
  EXPECT_TRUE(ui->pushButton_4->isEnabled());
  EXPECT_TRUE(ui->label_15->text().isEmpty());
  want.clear();
  shown.clear();
  for (int left = 59; left > 0; --left) want << QStringLiteral("Send again after %1 seconds").arg(left);
  want << QStringLiteral("Re send");
  while (w.countdownRunning() && shown.size() <= want.size()) {
    EXPECT_FALSE(ui->pushButton_7->isEnabled()) << "before second " << shown.size() + 1;
    w.stepCountdown();
    shown << ui->pushButton_7->text();
  }
  EXPECT_EQ(shown, want);
  EXPECT_TRUE(ui->pushButton_7->isEnabled());
  EXPECT_FALSE(ui->pushButton_4->isHidden()) << "the activation button stays back";

  // Its resend runs the same countdown to the end by its timer.
  qputenv("ORVA_COUNTDOWN_TICK_MS", "5");
  ui->pushButton_7->click();
  EXPECT_FALSE(ui->pushButton_7->isEnabled());
  ASSERT_TRUE(apptest::waitFor([&] { return !w.countdownRunning(); }));
  EXPECT_TRUE(ui->pushButton_7->isEnabled());
  EXPECT_EQ(ui->pushButton_7->text(), QStringLiteral("Re send"));
  EXPECT_EQ(sim.cloudRequests("UserForgetPwd").size(), 2u);
  qunsetenv("ORVA_COUNTDOWN_TICK_MS");
}

// The two countdown starts nothing calls: each starts 60 seconds and takes its own button
// (mstartTimer also hides "Send again") without making its page the countdown's owner, so
// the seconds go to the page that owned the last countdown (recovery, in a new window).
TEST(LoginWindow, TheCountdownStartsNothingCalls) {
  qputenv("ORVA_COUNTDOWN_TICK_MS", "3600000");  // stepped by hand
  camsData hub(nullptr, false);
  loginWindow w(&hub, nullptr);
  Ui::loginWindow *ui = w.form();
  const QString resend = ui->pushButton_7->text();
  QMetaObject::invokeMethod(&w, "mstartTimer");
  ASSERT_TRUE(w.countdownRunning());
  EXPECT_EQ(w.countdown(), 60);
  EXPECT_TRUE(ui->pushButton_4->isHidden());
  EXPECT_FALSE(ui->pushButton_4->isEnabled());
  EXPECT_EQ(ui->pushButton_7->text(), resend);
  w.stepCountdown();
  EXPECT_EQ(ui->pushButton_7->text(), QStringLiteral("Send again after 59 seconds"));
  EXPECT_EQ(ui->label_15->text(), QStringLiteral("60s"));
  QMetaObject::invokeMethod(&w, "findPwdTimer");
  EXPECT_EQ(w.countdown(), 60);
  EXPECT_FALSE(ui->pushButton_7->isEnabled());
  qunsetenv("ORVA_COUNTDOWN_TICK_MS");
}

}  // namespace

namespace {

TEST(MainWindow, WelcomePageOfLoadData) {
  camsData hub(nullptr, false);
  mainWindow w(camsData::m_currentData, nullptr);
  w.show();
  w.loadData();
  ASSERT_EQ(w.stack()->count(), 3);
  auto *welcome = qobject_cast<welecomFrame *>(w.stack()->currentWidget());
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(w.pages().size(), 1) << "without an account the login page comes up";
  auto *kinds = w.work()->findChild<QComboBox *>(QStringLiteral("comboBox"));
  welcome->form()->pushButton_2->click();
  EXPECT_EQ(kinds->itemData(0).toInt(), 3) << "Video Square: the public list";
  welcome->form()->pushButton_3->click();
  EXPECT_EQ(kinds->itemData(0).toInt(), 6) << "Local Mode: the local list";

  designFrame shade(nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  press.ignore();
  QApplication::sendEvent(&shade, &press);
  EXPECT_TRUE(press.isAccepted());

  loadPixmapThread t(nullptr, nullptr);
  t.start();
  ASSERT_TRUE(t.wait(orvatest::kHangMs));
  EXPECT_TRUE(t.done);
  EXPECT_EQ(t.picture.size(), QSize(320, 180));
}

// Texts the recovery pages set while they are up (the phone hint, the "code sent" line,
// the countdown on the resend button) are shown whole too, not only those there at show.
TEST(LoginWindow, RecoveryTextsSetWhileThePageIsUpAreShownWhole) {
  qputenv("ORVA_COUNTDOWN_TICK_MS", "3600000");  // stepped by hand below
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);
  camsData hub(nullptr, false);
  loginWindow w(camsData::m_currentData, nullptr);
  Ui::loginWindow *ui = w.form();
  w.show();
  QList<clippedText> cut;
  auto whole = [&] {
    return apptest::waitFor(
        [&] {
          cut = clippedTexts(&w);
          return cut.isEmpty();
        },
        orvatest::kHangMs);
  };
  ui->stackedWidget->setCurrentIndex(3);
  ASSERT_TRUE(whole()) << describeClipped(cut).toStdString();
  const int formWidth = w.width();
  // The email mode's hint fits the form: it keeps its width.
  ui->toolButton_7->click();
  EXPECT_TRUE(whole()) << "email mode: " << describeClipped(cut).toStdString();
  EXPECT_EQ(w.width(), formWidth);
  // The code-sent page in email mode (the window as the form has it).
  ui->label_11->setText(QStringLiteral("Verification code has been sent to the email a.long.name@example.test"));
  ui->stackedWidget->setCurrentIndex(4);
  QMetaObject::invokeMethod(&w, "findPwdTimer");
  w.stepCountdown();
  ASSERT_EQ(ui->pushButton_7->text().simplified(), QStringLiteral("Send again after 59 seconds"));
  // (It may take two lines to fit.)
  EXPECT_TRUE(whole()) << "code sent: " << describeClipped(cut).toStdString();
  for (int i = 0; i < 60 && w.countdownRunning(); ++i) w.stepCountdown();
  ASSERT_FALSE(w.countdownRunning());
  EXPECT_TRUE(whole()) << "resend: " << describeClipped(cut).toStdString();
  // Back to the first step in phone mode: the longer hint.
  ui->stackedWidget->setCurrentIndex(3);
  ui->toolButton_6->click();
  ASSERT_EQ(ui->lineEdit_8->placeholderText(), QStringLiteral("Please enter your mobile phone number"));
  EXPECT_TRUE(whole()) << "phone mode: " << describeClipped(cut).toStdString();
  qApp->removeEventFilter(&fit);
  qunsetenv("ORVA_COUNTDOWN_TICK_MS");
}

}  // namespace
