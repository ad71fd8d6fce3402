// One running copy per user and executable: the guard, its message channel, and the
// real program as a second copy and as a restarted copy.
#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/startup/apprestart.h"
#include "core/startup/singleinstance.h"

namespace {

const QString kProgram = QStringLiteral(ORVA_CMS_BINARY);

TEST(SingleInstance, SecondGuardFailsAndItsMessageReachesTheFirst) {
  singleInstanceGuard first(QStringLiteral("/opt/x/one"));
  singleInstanceGuard second(QStringLiteral("/opt/x/one"));
  singleInstanceGuard unrelated(QStringLiteral("/opt/x/other"));
  ASSERT_TRUE(first.acquire());
  EXPECT_FALSE(second.acquire());
  EXPECT_TRUE(unrelated.acquire());
  QSignalSpy got(&first, &singleInstanceGuard::messageReceived);
  EXPECT_TRUE(second.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
  ASSERT_TRUE(apptest::waitFor([&] { return got.count() == 1; }));
  EXPECT_EQ(got.at(0).at(0).toString(), QStringLiteral("raies"));
  first.release();
  EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, SendingWithoutARunningCopyFailsQuickly) {
  singleInstanceGuard lonely(QStringLiteral("/opt/x/nobody"));
  // Short: no copy listens, so the connect is refused at once and the figure never runs out.
  EXPECT_FALSE(lonely.sendMessage(QStringLiteral("raies"), 5000));
}

// A lock whose owner is gone is taken over with its socket file: one of a copy that died,
// and one naming this very process (a copy killed in another process namespace, whose
// process number this copy was given again: scripts/run after a kill).
TEST(SingleInstance, LockAndSocketLeftByADeadCopyAreTakenOver) {
  QProcess gone;
  gone.start(QStringLiteral("true"), QStringList());
  ASSERT_TRUE(gone.waitForStarted(orvatest::kHangMs));
  const qint64 deadPid = gone.processId();
  ASSERT_TRUE(gone.waitForFinished(orvatest::kHangMs));
  ASSERT_GT(deadPid, 0);
  struct Case {
    const char *what;
    qint64 pid;
    QString app;
  } cases[] = {
      {"a copy that died", deadPid, QStringLiteral("orvacms")},
      {"this process's own number", QCoreApplication::applicationPid(),
       QFileInfo(QCoreApplication::applicationFilePath()).fileName()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString id = QStringLiteral("/opt/x/crashed-") + QString::number(c.pid);
    {
      QFile lock(singleInstanceGuard::lockPathFor(id));
      ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
      QTextStream(&lock) << c.pid << "\n" << c.app << "\n" << QSysInfo::machineHostName() << "\n";
      QFile sock(singleInstanceGuard::serverNameFor(id));
      ASSERT_TRUE(sock.open(QIODevice::WriteOnly));
    }
    singleInstanceGuard guard(id);
    ASSERT_TRUE(guard.acquire());
    singleInstanceGuard other(id);
    EXPECT_FALSE(other.acquire()) << "the lock is held again";
    QSignalSpy got(&guard, &singleInstanceGuard::messageReceived);
    EXPECT_TRUE(other.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
    EXPECT_TRUE(apptest::waitFor([&] { return got.count() == 1; }));
  }
}

TEST(SingleInstance, BadPeersAreDroppedAndTheChannelKeepsWorking) {
  singleInstanceGuard guard(QStringLiteral("/opt/x/peers"));
  ASSERT_TRUE(guard.acquire());
  QSignalSpy got(&guard, &singleInstanceGuard::messageReceived);
  const QString name = singleInstanceGuard::serverNameFor(QStringLiteral("/opt/x/peers"));

  QLocalSocket silent;  // connects and never says anything
  silent.connectToServer(name);
  ASSERT_TRUE(silent.waitForConnected(orvatest::kHangMs));
  QLocalSocket flood;  // more than a message may hold
  flood.connectToServer(name);
  ASSERT_TRUE(flood.waitForConnected(orvatest::kHangMs));
  flood.write(QByteArray(singleInstanceGuard::kMaxMessageBytes * 3, 'x'));
  ASSERT_TRUE(apptest::waitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }));
  QLocalSocket empty;  // connects and leaves
  empty.connectToServer(name);
  ASSERT_TRUE(empty.waitForConnected(orvatest::kHangMs));
  empty.disconnectFromServer();

  singleInstanceGuard second(QStringLiteral("/opt/x/peers"));
  EXPECT_TRUE(second.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
  EXPECT_TRUE(second.sendMessage(QStringLiteral("last"), orvatest::kHangMs));
  ASSERT_TRUE(apptest::waitFor([&] { return !got.isEmpty() && got.last().at(0).toString() == "last"; }));
  QStringList messages;
  for (const auto &args : got) messages << args.at(0).toString();
  EXPECT_EQ(messages, (QStringList{"raies", "last"}));
}

TEST(SingleInstance, PeerTooSlowToFinishIsDroppedWithWhatItSent) {
  qputenv("ORVA_INSTANCE_MESSAGE_MS", "200");
  singleInstanceGuard guard(QStringLiteral("/opt/x/slow"));
  ASSERT_TRUE(guard.acquire());
  QSignalSpy got(&guard, &singleInstanceGuard::messageReceived);
  QLocalSocket slow;  // starts a message and never finishes it
  slow.connectToServer(singleInstanceGuard::serverNameFor(QStringLiteral("/opt/x/slow")));
  ASSERT_TRUE(slow.waitForConnected(orvatest::kHangMs));
  slow.write("rai");
  ASSERT_TRUE(slow.waitForBytesWritten(orvatest::kHangMs));
  ASSERT_TRUE(apptest::waitFor([&] { return slow.state() == QLocalSocket::UnconnectedState; }));
  qunsetenv("ORVA_INSTANCE_MESSAGE_MS");
  singleInstanceGuard second(QStringLiteral("/opt/x/slow"));
  EXPECT_TRUE(second.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
  ASSERT_TRUE(apptest::waitFor([&] { return !got.isEmpty(); }));
  QStringList messages;
  for (const auto &args : got) messages << args.at(0).toString();
  EXPECT_EQ(messages, QStringList{"raies"}) << "the unfinished part is never delivered";
}

// The guard's lock and socket live only in a folder this user owns with mode 0700: a
// runtime folder, a lock file or a folder made in advance by another local user (where the
// guard would otherwise look) never keeps the program from starting.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    savedTmp = qgetenv("TMPDIR");
    ASSERT_TRUE(tmp.isValid());
    // The shared temporary folder, as another user sees it.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (savedTmp.isNull())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", savedTmp);
  }
  // Gives a file or folder to another user; false when this test may not (not root).
  static bool giveAway(const QString &path) { return ::chown(QFile::encodeName(path).constData(), 4242, 4242) == 0; }
  static bool makeFolder(const QString &path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), mode) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
  }
  // A lock that names a running process of this program's name: never stale.
  static bool makeLiveLock(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QTextStream(&f) << QCoreApplication::applicationPid() << '\n'
                    << QCoreApplication::applicationName() << '\n'
                    << QSysInfo::machineHostName() << '\n';
    return true;
  }
  QByteArray savedRuntime, savedTmp;
  QTemporaryDir tmp;
};

TEST_F(RuntimeFolder, OnlyAFolderOfThisUserWithMode0700IsUsed) {
  const QString id = QStringLiteral("/opt/x/runtime");
  const QString lockName = QFileInfo(singleInstanceGuard::lockPathFor(id)).fileName();
  const QString userName = qEnvironmentVariable("USER", QStringLiteral("root"));
  struct Case {
    const char *what;
    const char *runtime;  // XDG_RUNTIME_DIR under the temporary folder; null: unset
    mode_t mode;
    bool foreign;
    bool used;  // the guard keeps its files there
  } cases[] = {
      {"unset, with another user's folders and locks in the temporary folder", nullptr, 0777, true, false},
      {"another user's private folder", "other", 0700, true, false},
      {"an own folder others may enter", "open", 0755, false, false},
      {"an own private folder", "mine", 0700, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QString runtime;
    if (c.runtime) {
      runtime = tmp.filePath(QString::fromLatin1(c.runtime));
      ASSERT_TRUE(makeFolder(runtime, c.mode));
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    } else {
      qunsetenv("XDG_RUNTIME_DIR");
      // Where a guard that trusted the shared folder would look: Qt's own fallback folder
      // and the temporary folder itself, each holding a lock that never goes stale.
      for (const QString &dir :
           {tmp.filePath(QStringLiteral("runtime-") + userName), tmp.filePath(QStringLiteral("runtime-root"))}) {
        makeFolder(dir, c.mode);
        ASSERT_TRUE(makeLiveLock(dir + QLatin1Char('/') + lockName));
        if (!giveAway(dir + QLatin1Char('/') + lockName) || !giveAway(dir)) GTEST_SKIP() << "needs root to chown";
      }
      ASSERT_TRUE(makeLiveLock(tmp.filePath(lockName)));
      if (!giveAway(tmp.filePath(lockName))) GTEST_SKIP() << "needs root to chown";
    }
    if (c.runtime && c.foreign && !giveAway(runtime)) GTEST_SKIP() << "needs root to chown";

    singleInstanceGuard guard(id);
    ASSERT_TRUE(guard.acquire()) << "another user's files kept the program from starting";
    const QString folder = QFileInfo(singleInstanceGuard::lockPathFor(id)).absolutePath();
    EXPECT_EQ(QFileInfo(singleInstanceGuard::serverNameFor(id)).absolutePath(), folder);
    if (c.used)
      EXPECT_EQ(folder, runtime);
    else
      EXPECT_FALSE(folder.startsWith(tmp.path())) << folder.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The channel works from there.
    singleInstanceGuard second(id);
    EXPECT_FALSE(second.acquire());
    QSignalSpy got(&guard, &singleInstanceGuard::messageReceived);
    EXPECT_TRUE(second.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
    EXPECT_TRUE(apptest::waitFor([&] { return got.count() == 1; }));
  }
}

// The real program, started by the test, in the test's private home.
class Program : public ::testing::Test {
 protected:
  void TearDown() override {
    if (proc.state() != QProcess::NotRunning) {
      proc.kill();
      proc.waitForFinished(orvatest::kHangMs);
    }
  }
  void start(const QProcessEnvironment &extra = QProcessEnvironment()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &k : extra.keys()) env.insert(k, extra.value(k));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The start-up area's lines, which the checks below read.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("orva.app.startup=true"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    proc.start(kProgram, QStringList());
    ASSERT_TRUE(proc.waitForStarted(orvatest::kHangMs));
  }
  bool stderrSays(const QString &text, int ms = orvatest::kHangMs) {
    return apptest::waitFor(
        [&] {
          errText += QString::fromLocal8Bit(proc.readAllStandardError());
          return errText.contains(text);
        },
        ms);
  }
  QProcess proc;
  QString errText;
};

TEST_F(Program, SecondStartSendsRaiesAndEndsWithZero) {
  singleInstanceGuard first(kProgram);
  ASSERT_TRUE(first.acquire());
  QSignalSpy got(&first, &singleInstanceGuard::messageReceived);
  start();
  ASSERT_TRUE(apptest::waitFor([&] { return proc.state() == QProcess::NotRunning; }));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  ASSERT_TRUE(apptest::waitFor([&] { return got.count() == 1; }));
  EXPECT_EQ(got.at(0).at(0).toString(), QStringLiteral("raies"));
}

TEST_F(Program, RestartedCopyWaitsForTheOldOneInsteadOfEnding) {
  auto held = std::make_unique<singleInstanceGuard>(kProgram);
  ASSERT_TRUE(held->acquire());
  QProcessEnvironment env;
  env.insert(QString::fromLatin1(orva::app::kRestartMarkerEnv), QStringLiteral("1"));
  env.insert(QStringLiteral("ORVA_RESTART_WAIT_MS"), QStringLiteral("60000"));
  start(env);
  ASSERT_TRUE(stderrSays(QStringLiteral("waiting for the previous copy")));
  held.reset();  // the old copy ends
  // The copy now owns the guard: a further start is a second instance; its "raies" arrives
  // and the running copy goes on as it was.
  singleInstanceGuard third(kProgram);
  ASSERT_TRUE(apptest::waitFor(
      [&] {
        QLocalSocket s;
        s.connectToServer(singleInstanceGuard::serverNameFor(kProgram));
        return s.waitForConnected(1000);
      },
      orvatest::kHangMs));
  EXPECT_FALSE(third.acquire());
  EXPECT_TRUE(third.sendMessage(QStringLiteral("raies"), orvatest::kHangMs));
  EXPECT_TRUE(stderrSays(QStringLiteral("message \"raies\"")));
  EXPECT_EQ(proc.state(), QProcess::Running);
}

TEST_F(Program, RestartedCopyGivesUpWhenTheOldOneStays) {
  singleInstanceGuard held(kProgram);
  ASSERT_TRUE(held.acquire());
  QSignalSpy got(&held, &singleInstanceGuard::messageReceived);
  QProcessEnvironment env;
  env.insert(QString::fromLatin1(orva::app::kRestartMarkerEnv), QStringLiteral("1"));
  env.insert(QStringLiteral("ORVA_RESTART_WAIT_MS"), QStringLiteral("200"));
  start(env);
  ASSERT_TRUE(apptest::waitFor([&] { return proc.state() == QProcess::NotRunning; }));
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_TRUE(apptest::waitFor([&] { return got.count() == 1; }));
}

}  // namespace
