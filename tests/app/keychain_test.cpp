// Remembered passwords go to a real secret service (a private D-Bus session with its
// own unlocked keyring) and never into the settings file; without a keychain nothing
// is remembered.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/startup/appsettings.h"
#include "core/startup/passwordvault.h"
#include "testsupport.h"

#undef signals  // GLib uses the word, Qt defines it
#include <csignal>
#include <dlfcn.h>
#include <gio/gio.h>

namespace {

// The keychain (libsecret, loaded by QtKeychain) keeps one service proxy per process on
// GIO's one session-bus connection, and that connection ends the process with SIGTERM once
// its bus goes away. Each case ends its private bus, so before that libsecret lets its proxy
// go and the connection is disposed (as GTestDBus does): the process lives on, and the
// next case connects to its own bus.
void leaveTheSessionBus() {
  if (void *lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD)) {
    if (auto disconnect = reinterpret_cast<void (*)()>(dlsym(lib, "secret_service_disconnect"))) disconnect();
    dlclose(lib);
  }
  if (GDBusConnection *c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_set_exit_on_close(c, FALSE);
    g_object_run_dispose(G_OBJECT(c));
    g_object_unref(c);
  }
}

bool spin(const std::function<bool()> &done, int ms = orvatest::kHangMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

struct Outcome {
  bool called = false;
  bool ok = false;
  QString text;
};

Outcome rememberLogin(const QString &account, const QString &password, bool remember) {
  Outcome o;
  passwordVault::rememberLogin(account, password, remember, nullptr, [&](bool ok, const QString &e) {
    o = {true, ok, e};
  });
  EXPECT_TRUE(spin([&] { return o.called; }));
  return o;
}

Outcome remembered(const QString &account) {
  Outcome o;
  passwordVault::rememberedPassword(account, nullptr, [&](bool ok, const QString &p) { o = {true, ok, p}; });
  EXPECT_TRUE(spin([&] { return o.called; }));
  return o;
}

QByteArray settingsFile() {
  QFile f(appSettings::storePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WithKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.setProgram(QStringLiteral("dbus-daemon"));
    bus.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
    bus.start();
    ASSERT_TRUE(bus.waitForStarted(orvatest::kHangMs)) << "dbus-daemon is missing (scripts/install-deps)";
    ASSERT_TRUE(spin([&] { return bus.canReadLine(); }) || bus.waitForReadyRead(orvatest::kHangMs));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    keyring.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    keyring.setProgram(QStringLiteral("gnome-keyring-daemon"));
    keyring.setArguments({"--foreground", "--unlock", "--components=secrets"});
    keyring.start();
    ASSERT_TRUE(keyring.waitForStarted(orvatest::kHangMs)) << "gnome-keyring-daemon is missing (scripts/install-deps)";
    keyring.write("keyring-test-password");
    keyring.closeWriteChannel();
    // Ready once it owns the secret service's name on the bus.
    ASSERT_TRUE(spin([&] {
      QProcess q;
      q.start(QStringLiteral("dbus-send"),
              {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
               "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
      return q.waitForFinished(orvatest::kHangMs) && q.readAllStandardOutput().contains("true");
    }));
  }
  void TearDown() override {
    leaveTheSessionBus();
    for (QProcess *p : {&keyring, &bus}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(orvatest::kHangMs)) {
        p->kill();
        p->waitForFinished(orvatest::kHangMs);
      }
    }
  }
  QProcess bus, keyring;
};

TEST_F(WithKeyring, StoreReadForget) {
  Outcome o;
  passwordVault::store(QStringLiteral("anna"), QString::fromUtf8("s3cr€t"), nullptr, [&](bool ok, const QString &e) {
    o = {true, ok, e};
  });
  ASSERT_TRUE(spin([&] { return o.called; }));
  ASSERT_TRUE(o.ok) << o.text.toStdString();

  struct Case {
    QString account;
    bool found;
    QString password;
  } cases[] = {{"anna", true, QString::fromUtf8("s3cr€t")}, {"bob", false, ""}, {"", false, ""}};
  for (const Case &c : cases) {
    Outcome r;
    passwordVault::read(c.account, nullptr, [&](bool ok, const QString &p) { r = {true, ok, p}; });
    ASSERT_TRUE(spin([&] { return r.called; }));
    EXPECT_EQ(r.ok, c.found) << c.account.toStdString();
    EXPECT_EQ(r.text, c.password) << c.account.toStdString();
  }

  for (int round = 0; round < 2; ++round) {  // forgetting twice is fine
    Outcome f;
    passwordVault::forget(QStringLiteral("anna"), nullptr, [&](bool ok, const QString &e) { f = {true, ok, e}; });
    ASSERT_TRUE(spin([&] { return f.called; }));
    EXPECT_TRUE(f.ok) << f.text.toStdString();
  }
  Outcome gone;
  passwordVault::read(QStringLiteral("anna"), nullptr, [&](bool ok, const QString &p) { gone = {true, ok, p}; });
  ASSERT_TRUE(spin([&] { return gone.called; }));
  EXPECT_FALSE(gone.ok);
}

TEST_F(WithKeyring, RememberOnlyWhenAskedAndNeverInTheSettingsFile) {
  const QString secret = QStringLiteral("Pa55-word-xyz");
  EXPECT_TRUE(rememberLogin(QStringLiteral("anna"), secret, true).ok);
  EXPECT_TRUE(appSettings().accountRemembersPassword(QStringLiteral("anna")));
  EXPECT_TRUE(appSettings().value(settingsKey::saveKey).toBool());
  Outcome r = remembered(QStringLiteral("anna"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, secret);
  EXPECT_FALSE(settingsFile().contains(secret.toUtf8()));

  // Logging in again without the box forgets it, in the keychain too.
  EXPECT_TRUE(rememberLogin(QStringLiteral("anna"), secret, false).ok);
  EXPECT_FALSE(appSettings().accountRemembersPassword(QStringLiteral("anna")));
  EXPECT_FALSE(remembered(QStringLiteral("anna")).ok);
  Outcome raw;
  passwordVault::read(QStringLiteral("anna"), nullptr, [&](bool ok, const QString &p) { raw = {true, ok, p}; });
  ASSERT_TRUE(spin([&] { return raw.called; }));
  EXPECT_FALSE(raw.ok);
  EXPECT_FALSE(settingsFile().contains(secret.toUtf8()));
}

// Whatever bus a case pointed at, the next one starts afresh.
class WithoutKeyring : public ::testing::Test {
 protected:
  void TearDown() override { leaveTheSessionBus(); }
};

TEST_F(WithoutKeyring, NothingIsRemembered) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orva-test-bus");
  qunsetenv("DISPLAY");
  const QString secret = QStringLiteral("no-keychain-secret");
  const Outcome o = rememberLogin(QStringLiteral("anna"), secret, true);
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(o.text.isEmpty());
  appSettings s;
  EXPECT_EQ(s.value(settingsKey::lastID).toString(), QStringLiteral("anna"));
  EXPECT_FALSE(s.value(settingsKey::saveKey).toBool());
  EXPECT_FALSE(s.accountRemembersPassword(QStringLiteral("anna")));
  EXPECT_FALSE(remembered(QStringLiteral("anna")).ok);
  EXPECT_FALSE(settingsFile().contains(secret.toUtf8()));
}

// A keychain that takes the request and never answers: until it fails, and after, the
// settings say the password is not remembered.
TEST_F(WithoutKeyring, AStoreThatNeverAnswersLeavesNothingRemembered) {
  qputenv("ORVA_KEYCHAIN_TIMEOUT_MS", "500");
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  ASSERT_TRUE(bus.waitForStarted(orvatest::kHangMs));
  ASSERT_TRUE(bus.waitForReadyRead(orvatest::kHangMs));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
  ::kill(pid_t(bus.processId()), SIGSTOP);  // accepts connections, answers nothing
  Outcome o;
  passwordVault::rememberLogin(QStringLiteral("anna"), QStringLiteral("x"), true, nullptr,
                               [&](bool ok, const QString &e) {
                                 o = {true, ok, e};
                               });
  EXPECT_FALSE(appSettings().accountRemembersPassword(QStringLiteral("anna")))
      << "remembered before the keychain said so";
  EXPECT_FALSE(appSettings().value(settingsKey::saveKey).toBool());
  EXPECT_EQ(appSettings().value(settingsKey::lastID).toString(), QStringLiteral("anna"));
  ASSERT_TRUE(spin([&] { return o.called; }));
  EXPECT_FALSE(o.ok);
  EXPECT_FALSE(appSettings().accountRemembersPassword(QStringLiteral("anna")));
  EXPECT_FALSE(appSettings().value(settingsKey::saveKey).toBool());
  qunsetenv("ORVA_KEYCHAIN_TIMEOUT_MS");
  // Ended while still stopped: the keychain's connection never comes up, so nothing is
  // left to end the process when it goes.
  bus.kill();
  bus.waitForFinished(orvatest::kHangMs);
}

TEST_F(WithoutKeyring, ASilentKeychainIsGivenUpOnTime) {
  // A bus that accepts connections and never answers stands for a hung keychain.
  qputenv("ORVA_KEYCHAIN_TIMEOUT_MS", "300");
  QProcess bus;
  bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
  ASSERT_TRUE(bus.waitForStarted(orvatest::kHangMs));
  ASSERT_TRUE(bus.waitForReadyRead(orvatest::kHangMs));
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
  bus.kill();  // stopped before it could answer anything
  bus.waitForFinished(orvatest::kHangMs);
  Outcome o;
  passwordVault::store(QStringLiteral("anna"), QStringLiteral("x"), nullptr, [&](bool ok, const QString &e) {
    o = {true, ok, e};
  });
  ASSERT_TRUE(spin([&] { return o.called; }));
  EXPECT_FALSE(o.ok);
}

}  // namespace
