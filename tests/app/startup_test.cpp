// Start-up: style sheet, font, catalogues, pictures, the process lifecycle (also ended by
// SIGTERM, SIGINT and SIGHUP) and the main window's raise and minimise.
#include <QApplication>
#include <QCalendarWidget>
#include <QFontInfo>
#include <QGuiApplication>
#include <QWindow>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>
#include <signal.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/kit/windowchrome.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "core/startup/quitsignals.h"
#include "core/startup/singleinstance.h"
#include "shell/mainwindow.h"

namespace {

// Holds the warnings `collect` gathers while `styleWarnings` has it installed; each
// `styleWarnings` call clears it first, so a result reflects only that one probe.
QStringList g_warnings;
// Keeps only `QtWarningMsg` texts. Every other message type is dropped while this handler is
// installed, rather than passed on.
void collect(QtMsgType type, const QMessageLogContext &, const QString &msg) {
  if (type == QtWarningMsg) g_warnings << msg;
}

// The warnings Qt gives while polishing a message box under the style sheet.
QStringList styleWarnings(const QString &sheet, QWidget *probe) {
  g_warnings.clear();
  // The previous handler is saved and put back below, so messages outside the probe go where they
  // went before.
  auto old = qInstallMessageHandler(collect);
  probe->setStyleSheet(sheet);
  probe->ensurePolished();
  // Polishing each child as well applies the sheet's rules to the box's label and buttons, so
  // warnings from those rules come out while `collect` is listening.
  for (auto *child : probe->findChildren<QWidget *>()) child->ensurePolished();
  qInstallMessageHandler(old);
  return g_warnings;
}

TEST(Startup, StyleSheetIsTheFullTextAndParses) {
  const QString sheet = applicationStyleSheet();
  // Pins the sheet's exact length: any edit to `applicationStyleSheet` fails here even if it still
  // parses.
  EXPECT_EQ(sheet.size(), 477);
  QMessageBox box(QMessageBox::Information, "t", "text", QMessageBox::Ok);
  // The second `styleWarnings` call only builds the failure text; it clears and refills
  // `g_warnings` again.
  EXPECT_TRUE(styleWarnings(sheet, &box).isEmpty()) << styleWarnings(sheet, &box).join('\n').toStdString();
  // `qt_msgbox_label` is the object name `QMessageBox` gives its text label, so size and colour
  // are checked on the text itself.
  auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(QFontInfo(label->font()).pointSize(), 12);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor("#666666"));
  // The checker does see a broken sheet.
  QMessageBox other(QMessageBox::Information, "t", "text", QMessageBox::Ok);
  // This sheet lacks its closing brace; a warning here shows the probe reports parse errors
  // instead of passing everything.
  EXPECT_FALSE(styleWarnings(QStringLiteral("QMessageBox QWidget{font-size: 12pt;"), &other).isEmpty());
}

TEST(Startup, FontAndCjkSubstitution) {
  // Must run before the loop below, whose faces are each expected to resolve to `cjkFamily()`.
  installFontSubstitutions();
  // The 9 pt DejaVu request comes back as 微软雅黑 at 12 pt, so neither the given family nor the given
  // size survives.
  const QFont f = applicationFont(QFont(QStringLiteral("DejaVu Sans"), 9));
  EXPECT_EQ(f.family(), QString::fromUtf8("微软雅黑"));
  EXPECT_EQ(f.pointSize(), 12);
  for (const char *face : {"微软雅黑", "华文细黑", "SimSun", "Aharoni", "Bauhaus 93"})
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(face))).family(), cjkFamily()) << face;
}

// A language asked for in the environment at start-up is kept as the store's choice.
TEST(Startup, ALanguageAskedAtStartIsStored) {
  // `before` is the stored value (null for absent), `asked` the environment bytes, `after` the
  // expected stored value (null for none), and `changed` the return. Matching is case-sensitive:
  // "english" and "french" change nothing. "Chinese" is stored as "Chinese_s", and an empty
  // request leaves the store as it was.
  struct Case {
    const char *before, *asked, *after;
    bool changed;
  } cases[] = {{nullptr, "English", "English", true},
               {"English", "Chinese", "Chinese_s", true},
               {"English", "Chinese_s", "Chinese_s", true},
               {"Chinese_s", "", "Chinese_s", false},
               {nullptr, "", nullptr, false},
               {"English", "french", "English", false},
               {"Chinese_s", "english", "Chinese_s", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.asked);
    // Each case sets or removes the key itself, so no value carries over from the previous case.
    appSettings s;
    if (c.before)
      s.setValue(settingsKey::LanguageType, QString::fromLatin1(c.before));
    else
      s.remove(settingsKey::LanguageType);
    EXPECT_EQ(applyStartLanguage(s, QByteArray(c.asked)), c.changed);
    if (c.after)
      EXPECT_EQ(s.value(settingsKey::LanguageType).toString(), QLatin1String(c.after));
    else
      EXPECT_FALSE(s.contains(settingsKey::LanguageType));
  }
}

TEST(Startup, LanguageTypeChoosesTheCatalogue) {
  // Only an absent key or the exact "Chinese_s" picks Chinese. "Chinese", which
  // `applyStartLanguage` accepts, is not itself a catalogue choice here.
  struct Case {
    const char *stored;
    bool chinese;
  } cases[] = {{nullptr, true},    {"Chinese_s", true},  {"English", false},
               {"english", false}, {"chinese_s", false}, {"Chinese", false}};
  for (const Case &c : cases) {
    appSettings s;
    if (c.stored)
      s.setValue(settingsKey::LanguageType, QString::fromLatin1(c.stored));
    else
      s.remove(settingsKey::LanguageType);
    // Both translators are installed for this case only and removed at its end, so one case's
    // Chinese texts cannot answer the next case's `translate` calls.
    QTranslator app, qt;
    EXPECT_EQ(loadApplicationCatalogue(app, s), c.chinese) << (c.stored ? c.stored : "(absent)");
    EXPECT_EQ(loadQtCatalogue(qt, s), c.chinese);
    QCoreApplication::installTranslator(&app);
    QCoreApplication::installTranslator(&qt);
    // A text from the application's own catalogue, probing whether `loadApplicationCatalogue` took
    // effect.
    EXPECT_EQ(QCoreApplication::translate("setSystemCfg", "Ok"),
              c.chinese ? QString::fromUtf8("确定") : QStringLiteral("Ok"));
    // Qt's own texts (the standard buttons) follow the language.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              c.chinese ? QString::fromUtf8("取消") : QStringLiteral("Cancel"));
    // The calendar's month names are the system's, in either language.
    EXPECT_EQ(QCalendarWidget().locale().monthName(1), QLocale::system().monthName(1));
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&app);
  }
}

TEST(Startup, EveryPictureIsThereInItsSize) {
  struct Pic {
    const char *name;
    QSize size;
  } pics[] = {
      {"04_14.png", {18, 18}},     {"05_14.png", {23, 26}},   {"06_17.png", {18, 18}},   {"10_26.png", {200, 200}},
      {"42_32.png", {20, 20}},     {"43_07.png", {320, 180}}, {"45_01.png", {116, 115}}, {"45_09.png", {20, 20}},
      {"45_10.png", {24, 24}},     {"45_100.png", {14, 14}},  {"45_11.png", {24, 24}},   {"45_12.png", {24, 24}},
      {"45_16.png", {24, 24}},     {"45_17.png", {24, 24}},   {"45_18.png", {24, 24}},   {"45_20.jpg", {1920, 80}},
      {"45_21.png", {160, 160}},   {"45_41.png", {30, 25}},   {"45_47.png", {16, 16}},   {"45_54.png", {580, 580}},
      {"45_55.png", {30, 30}},     {"45_58.png", {40, 40}},   {"50_27.jpg", {320, 370}}, {"log_ti.png", {92, 18}},
      {"mobile_me.png", {64, 64}}, {"online.png", {24, 24}},  {"pen.png", {48, 48}},     {"user.png", {114, 114}},
      {"loading.gif", {100, 20}}};
  // Each picture must load from the `:/images/` resource at exactly the listed size; for the GIF,
  // `QImage` reads its first frame.
  for (const Pic &p : pics) {
    QImage img(QStringLiteral(":/images/") + QLatin1String(p.name));
    EXPECT_FALSE(img.isNull()) << p.name;
    EXPECT_EQ(img.size(), p.size) << p.name;
  }
  QMovie movie(QStringLiteral(":/images/loading.gif"));
  EXPECT_TRUE(movie.isValid());
  // More than one frame shows the loading picture is animated, not a still.
  EXPECT_GT(movie.frameCount(), 1);
  // This picture must keep an alpha channel, not only its size.
  EXPECT_TRUE(QImage(QStringLiteral(":/images/45_54.png")).hasAlphaChannel());
}

// ---- lifecycle ----

TEST(Lifecycle, StatusesAndExactlyOneRestart) {
  // `login` is what `runLogin` returns, `loop` what `runMain` returns. With `Rejected` or the odd
  // result 2, status is 0 and main never runs. With `Accepted`, `loop` is returned unchanged, and
  // only 123 also calls the launcher once.
  struct Case {
    const char *name;
    int login;
    int loop;
    int status;
    int restarts;
    bool mainRan;
  } cases[] = {
      {"login rejected", QDialog::Rejected, 0, 0, 0, false},    {"login closed oddly", 2, 0, 0, 0, false},
      {"main window closed", QDialog::Accepted, 0, 0, 0, true}, {"logout", QDialog::Accepted, 6, 6, 0, true},
      {"restart", QDialog::Accepted, 123, 123, 1, true},        {"other result", QDialog::Accepted, 42, 42, 0, true},
  };
  for (const Case &c : cases) {
    // Each case gets its own guard key built from its name, and must acquire it before
    // `runLifecycle` runs.
    singleInstanceGuard guard(QStringLiteral("/lifecycle/%1").arg(QLatin1String(c.name)));
    ASSERT_TRUE(guard.acquire());
    int restarts = 0;
    bool heldAtLaunch = true;
    QString launched;
    // Counts launches and records the program, plus whether the guard was still primary at that
    // moment. The guard must already be released when the copy starts.
    setRestartLauncher([&](const QString &program) {
      ++restarts;
      launched = program;
      heldAtLaunch = guard.isPrimary();
      return true;
    });
    bool mainRan = false;
    lifecycleSteps steps;
    steps.runLogin = [&] { return c.login; };
    steps.runMain = [&] {
      mainRan = true;
      return c.loop;
    };
    EXPECT_EQ(runLifecycle(steps, &guard), c.status) << c.name;
    EXPECT_EQ(restarts, c.restarts) << c.name;
    EXPECT_EQ(mainRan, c.mainRan) << c.name;
    if (c.restarts) {
      EXPECT_FALSE(heldAtLaunch) << "the copy must find the guard free";
      EXPECT_EQ(launched, QCoreApplication::applicationFilePath());
    }
    // The lambda captures this iteration's locals by reference, so it is cleared before they go
    // out of scope.
    setRestartLauncher(nullptr);
  }
}

TEST(Lifecycle, DefaultLauncherStartsADetachedCopyWithTheMarkerAndNoArguments) {
  QTemporaryDir dir;
  const QString report = dir.filePath(QStringLiteral("launched"));
  const QString program = dir.filePath(QStringLiteral("copy.sh"));
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes the marker's value and its argument count to a temporary file, then
    // renames it. The report therefore appears whole, and `waitFor` never reads half a line. "1 0"
    // means marker 1 and no arguments.
    f.write(QStringLiteral("#!/bin/sh\necho \"$ORVA_RESTART_HANDOVER $#\" > '%1.tmp' && mv '%1.tmp' '%1'\n")
                .arg(report)
                .toUtf8());
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // The marker is absent here both before and after the launch, so only the child's environment
  // carries it.
  EXPECT_FALSE(qEnvironmentVariableIsSet(orva::app::kRestartMarkerEnv));
  ASSERT_TRUE(defaultRestartLauncher(program));
  ASSERT_TRUE(apptest::waitFor([&] { return QFile::exists(report); }));
  QFile r(report);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll().trimmed(), QByteArray("1 0"));
  EXPECT_FALSE(qEnvironmentVariableIsSet(orva::app::kRestartMarkerEnv)) << "only the copy gets the marker";
  // A program that does not exist makes the launcher return false.
  EXPECT_FALSE(defaultRestartLauncher(dir.filePath(QStringLiteral("missing"))));
}

TEST(Lifecycle, RestartMarkerIsTakenOnce) {
  // With the marker set, the first take returns the configured 1234 ms and removes the marker. The
  // second take therefore returns 0. Unset, `restartWaitMs` falls back to 10000.
  qputenv("ORVA_RESTART_WAIT_MS", "1234");
  qputenv(orva::app::kRestartMarkerEnv, "1");
  EXPECT_EQ(takeRestartHandoverWait(), 1234);
  EXPECT_EQ(takeRestartHandoverWait(), 0);
  EXPECT_FALSE(qEnvironmentVariableIsSet(orva::app::kRestartMarkerEnv));
  qunsetenv("ORVA_RESTART_WAIT_MS");
  EXPECT_EQ(restartWaitMs(), 10000);
}

// onMessage (which nothing calls) brings the window back whatever the message says.
TEST(MainWindow, OnMessageBringsTheWindowBack) {
  mainWindow w(camsData::m_currentData, nullptr);
  struct Case {
    const char *name;
    std::function<void()> putAway;
  } cases[] = {
      {"minimised", [&] { w.showMinimized(); }},
      {"hidden", [&] { w.hide(); }},
      {"behind another window",
       [&] {
         w.show();
         // Deleted when closed. The close is queued with `other` as context, so `other` goes away
         // without outliving the test.
         auto *other = new QWidget;
         other->setAttribute(Qt::WA_DeleteOnClose);
         other->show();
         other->activateWindow();
         apptest::waitFor([other] { return QApplication::activeWindow() == other; });
         QTimer::singleShot(0, other, &QWidget::close);
       }},
  };
  for (const Case &c : cases) {
    c.putAway();
    QCoreApplication::processEvents();
    w.onMessage(QStringLiteral("anything"));
    EXPECT_TRUE(w.isVisible()) << c.name;
    EXPECT_FALSE(w.isMinimized()) << c.name;
    // Either the widget being active or its native window having focus counts as brought back.
    EXPECT_TRUE(apptest::waitFor([&] {
      return QApplication::activeWindow() == &w || QGuiApplication::focusWindow() == w.windowHandle();
    })) << c.name;
  }
}

TEST(MainWindow, MinimiseNeverLosesTheWindowWithoutATray) {
  QWidget w;
  w.show();
  QSystemTrayIcon tray(QIcon(QStringLiteral(":/images/mobile_me.png")));
  tray.show();
  // Returns whether the window went to the tray, expected exactly when a system tray exists.
  // Otherwise the window stays visible and minimised.
  const bool toTray = minimizeWindow(&w, &tray);
  EXPECT_EQ(toTray, QSystemTrayIcon::isSystemTrayAvailable());
  if (!toTray) {
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMinimized());
  }
  QWidget w2;
  w2.show();
  // With no tray object the result is false and the window is only minimised, never hidden;
  // `raiseWindow` then undoes the minimise.
  EXPECT_FALSE(minimizeWindow(&w2, nullptr));
  EXPECT_TRUE(w2.isVisible());
  EXPECT_TRUE(w2.isMinimized());
  raiseWindow(&w2);
  EXPECT_FALSE(w2.isMinimized());
}

// Esc hides the window as a dialog's does, into the tray; without a tray it stays.
TEST(MainWindow, EscHidesItOnlyIntoATrayAndClosingEndsTheLoopWithZero) {
  mainWindow w(camsData::m_currentData, nullptr);
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);
  // Visible afterwards only when no tray exists to hide into.
  EXPECT_EQ(w.isVisible(), !QSystemTrayIcon::isSystemTrayAvailable());
  w.show();
  // Closing asks first; OK ends the loop with 0.
  apptest::whenModal([](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click(); }, &w);
  QTimer::singleShot(0, &w, &QWidget::close);
  EXPECT_EQ(QApplication::exec(), 0);
}

// The desktop's logout or shutdown (SIGTERM), Ctrl+C (SIGINT) and a closed terminal
// (SIGHUP) end the loop with 0 as the close button's OK does, without asking, also from
// inside a modal window's loop (the login window, a message box).
TEST(Lifecycle, QuitSignalsEndTheProgramAsItsCloseDoesWithoutAsking) {
  struct Case {
    const char *what;
    int sig;
    bool modal;
  } cases[] = {
      {"SIGTERM in the main loop", SIGTERM, false},
      {"SIGINT while a message box waits", SIGINT, true},
      {"SIGHUP in the main loop", SIGHUP, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(installQuitSignals(qApp));  // the previous loop's end turned it off
    // Snapshot of the handled-signal count, so each case can check that exactly one signal was
    // taken.
    const int taken = quitSignalsTaken();
    mainWindow w(camsData::m_currentData, nullptr);
    w.show();
    bool boxReturned = false;
    // A non-modal case raises the signal straight from the main loop. A modal case raises it from
    // inside the box's own `exec` loop, and `boxReturned` shows that box's loop ended too.
    QTimer::singleShot(0, &w, [&] {
      if (!c.modal) {
        raise(c.sig);
        return;
      }
      QMessageBox box(QMessageBox::Information, QStringLiteral("Tip"), QStringLiteral("waits"), QMessageBox::Ok, &w);
      QTimer::singleShot(0, &box, [&] { raise(c.sig); });
      box.exec();
      boxReturned = true;
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(quitSignalsTaken(), taken + 1);
    EXPECT_EQ(boxReturned, c.modal);
  }
}

}  // namespace
