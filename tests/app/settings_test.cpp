// The settings store: identity, file permissions, the language rule, account keys and
// the remembered-login writes.
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apptestutil.h"
#include "core/startup/appsettings.h"
#include "core/startup/passwordvault.h"
#include "core/startup/platformsettings.h"
#include "orva/config.h"
#include "orva/config_keys.h"

namespace {

// SetUp deletes the store file, so each test starts with no stored settings.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(appSettings::storePath()); }
  // Returns the nine permission bits of path, or -1 if stat fails, for example when the path is
  // missing.
  static int mode(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return st.st_mode & 0777;
  }
};

TEST_F(SettingsTest, StoreIsTheNativeAppDataOrvaCmsFile) {
  const QString path = appSettings::storePath();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/appData/orvaCMS.conf"))) << path.toStdString();
  {
    // The scope closes s, so its write is on disk before a separate reader opens the file.
    appSettings s;
    s.setValue(settingsKey::videoPath, QStringLiteral("/tmp/v"));
  }
  // A plain QSettings with the same organisation and application names reads the same file. The
  // store therefore uses QSettings' native location.
  QSettings plain(QStringLiteral("appData"), QStringLiteral("orvaCMS"));
  EXPECT_EQ(plain.value(QStringLiteral("videoPath")).toString(), QStringLiteral("/tmp/v"));
}

TEST_F(SettingsTest, FileIsOwnerOnlyEvenWhenItExistedWider) {
  {
    appSettings s;
    s.setValue(settingsKey::lastID, QStringLiteral("anna"));
  }
  // A fresh write leaves the file at 0600 and its folder at 0700.
  EXPECT_EQ(mode(appSettings::storePath()), 0600);
  EXPECT_EQ(mode(QFileInfo(appSettings::storePath()).absolutePath()), 0700);
  ::chmod(QFile::encodeName(appSettings::storePath()).constData(), 0644);
  {
    // The file was widened to 0644 in between. Writing through a new store must narrow it back to
    // 0600 and keep the new value.
    appSettings s;
    s.setValue(settingsKey::lastID, QStringLiteral("bob"));
  }
  EXPECT_EQ(mode(appSettings::storePath()), 0600);
  EXPECT_EQ(appSettings().value(settingsKey::lastID).toString(), QStringLiteral("bob"));
}

TEST_F(SettingsTest, FreshHomeWithoutConfigFolderStillGetsOwnerOnlyFile) {
  // A home two levels above the store's folder. It has no config folder yet.
  const QString base = QFileInfo(appSettings::storePath()).absolutePath() + QStringLiteral("/../../fresh-home");
  const QString config = base + QStringLiteral("/.config");
  // The user-scope native path is redirected to the missing folder, so the store must create it.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
  {
    appSettings s;
    s.setValue(settingsKey::lastID, QStringLiteral("anna"));
  }
  const QString path = appSettings::storePath();
  // The redirect is undone before the checks, so a failing expectation cannot leave it in place
  // for later tests.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  EXPECT_TRUE(path.startsWith(QFileInfo(config).absoluteFilePath())) << path.toStdString();
  EXPECT_EQ(mode(path), 0600);
  EXPECT_EQ(mode(QFileInfo(path).absolutePath()), 0700);
}

TEST_F(SettingsTest, LanguageRuleTable) {
  struct Case {
    const char *stored;  // nullptr: key absent
    bool chinese;
  } cases[] = {
      {nullptr, true},      {"Chinese_s", true}, {"English", false}, {"chinese_s", false},
      {"Chinese_S", false}, {"english", false},  {"", false},        {"Chinese_s ", false},
  };
  // Only the exact text "Chinese_s", or a missing key, counts as Chinese. Any other case, an empty
  // value or a trailing space does not.
  for (const auto &c : cases) {
    // Each row uses a new store instance that writes or removes the key before the check.
    appSettings s;
    if (c.stored)
      s.setValue(settingsKey::LanguageType, QString::fromLatin1(c.stored));
    else
      s.remove(settingsKey::LanguageType);
    EXPECT_EQ(s.languageIsChinese(), c.chinese) << (c.stored ? c.stored : "(absent)");
  }
}

TEST_F(SettingsTest, AccountNamesNeverFormOtherKeys) {
  // The names include slashes, "..", "%", backslashes, "=" and brackets, non-Latin text, and names
  // equal to existing top-level keys.
  const QString names[] = {QStringLiteral("anna"),
                           QStringLiteral("LanguageType"),
                           QStringLiteral("a/b"),
                           QStringLiteral("../x"),
                           QStringLiteral("."),
                           QStringLiteral("100% sure"),
                           QStringLiteral("user@example.com"),
                           QString::fromUtf8("张三"),
                           QStringLiteral("lastKey"),
                           QStringLiteral("x\\y=z;[s]")};
  appSettings s;
  s.setValue(settingsKey::LanguageType, QStringLiteral("English"));
  for (const QString &n : names) {
    const QString k = appSettings::accountKey(n);
    EXPECT_TRUE(k.startsWith(QStringLiteral("Accounts/"))) << n.toStdString();
    // Exactly one slash in the key, the one after "Accounts", so no name can add a level of its
    // own.
    EXPECT_EQ(k.count(QLatin1Char('/')), 1) << n.toStdString();
    EXPECT_EQ(appSettings::unescapeAccount(appSettings::escapeAccount(n)), n);
    // writeSuccessfulLogin returns the keys it wrote. A non-empty list means the name was
    // accepted.
    EXPECT_FALSE(s.writeSuccessfulLogin(n, true).isEmpty());
  }
  // After sync, a fresh instance reads everything back from the file.
  s.sync();
  appSettings fresh;
  // The names "LanguageType" and "lastKey" stayed inside the account group. The top-level values
  // with the same names are unchanged.
  EXPECT_EQ(fresh.value(settingsKey::LanguageType).toString(), QStringLiteral("English"));
  EXPECT_EQ(fresh.value(settingsKey::lastKey).toString(), QString());
  QStringList remembered = fresh.rememberedAccounts();
  remembered.sort();
  QStringList expected(std::begin(names), std::end(names));
  expected.sort();
  EXPECT_EQ(remembered, expected);
  for (const QString &n : names) EXPECT_TRUE(fresh.accountRemembersPassword(n)) << n.toStdString();
  // An empty name gives an empty key, and writeSuccessfulLogin writes nothing for it.
  EXPECT_TRUE(appSettings::accountKey(QString()).isEmpty());
  EXPECT_TRUE(fresh.writeSuccessfulLogin(QString(), true).isEmpty());
}

// What the login window does after a successful login, with "Remember password" ticked or
// not, over an old file that still holds a plain-text password under each key that used to
// carry one: every one of them is wiped, and the new password never lands in the file.
// (No keychain answers here, and none of the user's is touched: storing fails, forgetting
// finds none.)
TEST_F(SettingsTest, RememberedLoginWritesInOrderAndNeverAPassword) {
  // Without remembering, the six keys are written in this order: three top-level keys, then the
  // account's group and its two entries.
  EXPECT_EQ(
      appSettings().writeSuccessfulLogin(QStringLiteral("anna"), false),
      (QStringList{"lastID", "saveKey", "lastKey", "Accounts/anna", "Accounts/anna/isSaveKey", "Accounts/anna/key"}));
  const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orva-test-bus");
  for (const bool remember : {false, true}) {
    SCOPED_TRACE(remember ? "remembering" : "not remembering");
    QFile::remove(appSettings::storePath());
    {
      // An old file holds the same plain-text password under lastKey, the per-account password key
      // and globalPswd.
      appSettings old;
      old.setValue(settingsKey::lastID, QStringLiteral("anna"));
      old.setValue(settingsKey::saveKey, true);
      old.setValue(settingsKey::lastKey, QStringLiteral("old-secret"));
      old.setValue(appSettings::accountPasswordKey(QStringLiteral("anna")), QStringLiteral("old-secret"));
      old.setValue(settingsKey::globalPswd, QStringLiteral("old-secret"));
    }
    appSettings().writeLoginFields(QStringLiteral("anna"));
    bool called = false;
    // rememberLogin reports through a callback that may come later, so the test waits for called.
    passwordVault::rememberLogin(QStringLiteral("anna"), QStringLiteral("new-secret"), remember, nullptr,
                                 [&called](bool, const QString &) { called = true; });
    EXPECT_TRUE(apptest::waitFor([&] { return called; }));

    appSettings fresh;
    EXPECT_EQ(fresh.value(settingsKey::lastID).toString(), QStringLiteral("anna"));
    EXPECT_FALSE(fresh.value(settingsKey::saveKey).toBool()) << "no keychain kept it";
    EXPECT_FALSE(fresh.accountRemembersPassword(QStringLiteral("anna")));
    // globalName is set to the account as well.
    EXPECT_EQ(fresh.value(settingsKey::globalName).toString(), QStringLiteral("anna"));
    for (const QString &key :
         {QString::fromLatin1(settingsKey::lastKey), appSettings::accountPasswordKey(QStringLiteral("anna")),
          QString::fromLatin1(settingsKey::globalPswd)})
      EXPECT_EQ(fresh.value(key).toString(), QString()) << key.toStdString();
    // The raw file text is searched too, so neither password may appear under any key at all.
    QFile f(appSettings::storePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_FALSE(text.contains("old-secret")) << text.toStdString();
    EXPECT_FALSE(text.contains("new-secret")) << text.toStdString();
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST_F(SettingsTest, ForgettingClearsOnlyThatAccountsFlags) {
  appSettings s;
  s.writeSuccessfulLogin(QStringLiteral("bob"), true);
  s.writeSuccessfulLogin(QStringLiteral("anna"), true);
  s.forgetRememberFlags(QStringLiteral("anna"));
  // Forgetting one account clears the global saveKey flag and that account's flag. Another account
  // keeps its own flag.
  EXPECT_FALSE(s.value(settingsKey::saveKey).toBool());
  EXPECT_FALSE(s.accountRemembersPassword(QStringLiteral("anna")));
  EXPECT_TRUE(s.accountRemembersPassword(QStringLiteral("bob")));
}

TEST_F(SettingsTest, HandEditedGroupEntriesAreIgnored) {
  {
    QSettings raw(QStringLiteral("appData"), QStringLiteral("orvaCMS"));
    // "%" that is not a valid escape makes an entry the store cannot read back as a name. Only
    // "ok" is listed.
    raw.setValue(QStringLiteral("Accounts/not%escaped"), QStringLiteral("x"));
    raw.setValue(QStringLiteral("Accounts/ok"), QStringLiteral("ok"));
  }
  EXPECT_EQ(appSettings().rememberedAccounts(), QStringList{QStringLiteral("ok")});
}

TEST_F(SettingsTest, MediaFoldersAndRebuildMarks) {
  appSettings s;
  // Without stored paths, the folders are the system's Movies and Pictures locations.
  EXPECT_EQ(s.videoFolder(), QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
  EXPECT_EQ(s.pictureFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  s.setValue(settingsKey::videoPath, QStringLiteral("/media/v"));
  EXPECT_EQ(s.videoFolder(), QStringLiteral("/media/v"));

  // An absent mark means no rebuild. Setting it false stores "not".
  EXPECT_FALSE(s.takeRebuildMark(settingsKey::UpdataPicDataList));  // absent: no rebuild
  s.setRebuildMark(settingsKey::UpdataPicDataList, false);
  EXPECT_EQ(s.value(settingsKey::UpdataPicDataList).toString(), QStringLiteral("not"));
  EXPECT_FALSE(s.takeRebuildMark(settingsKey::UpdataPicDataList));
  // Taking a mark that is set returns true and resets it to "not", so a second take returns false.
  s.setRebuildMark(settingsKey::UpdataPicDataList, true);
  EXPECT_TRUE(s.takeRebuildMark(settingsKey::UpdataPicDataList));
  EXPECT_EQ(s.value(settingsKey::UpdataPicDataList).toString(), QStringLiteral("not"));
  EXPECT_FALSE(s.takeRebuildMark(settingsKey::UpdataPicDataList));
  // The video mark was never touched, so it is still absent.
  EXPECT_FALSE(s.contains(settingsKey::UpdataVideoDataList));
}

}  // namespace

namespace {

// The platform library takes its settings from the store: a changed setting reaches the
// library, one the store lacks keeps the library's own value, and the log-tail secret is
// made once per installation from the secure source and kept in the owner-only store.
class PlatformSettingsTest : public SettingsTest {
 protected:
  void TearDown() override {
    // Each key that platformSettings::keys() lists is handed nullptr. Values applied here then do
    // not reach the next test.
    for (const QString &key : platformSettings::keys()) orva_config(key.toUtf8().constData(), nullptr);
  }
  // config_get returns "<compiled>" when no value was set, which marks keys the store did not hand
  // over.
  static std::string library(const char *key) { return orva::config_get(key, "<compiled>"); }
};

TEST_F(PlatformSettingsTest, TheStoresValuesReachTheLibrary) {
  struct Case {
    const char *key;
    const char *stored;  // null: the store lacks it
    const char *library;
  } cases[] = {
      {ORVA_CFG_CONN_BODY_KEY, "DeployKy", "DeployKy"},
      {ORVA_CFG_CONN_LAN_USER_SUFFIX, "SiteUserSf", "SiteUserSf"},
      {ORVA_CFG_CONN_LAN_PASS_SUFFIX, "SitePass", "SitePass"},
      {ORVA_CFG_CONN_PUBLIC_USER, "0123456789abcdef0123456789abcdef01234567",
       "0123456789abcdef0123456789abcdef01234567"},
      {ORVA_CFG_CONN_PUBLIC_PASS, "SitePublicPass", "SitePublicPass"},
      {ORVA_CFG_TWOFISH_DEFAULT_KEY, "00112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff"},
      {ORVA_CFG_CLOUD_NAME_SERVERS, "10.1.2.3,10.1.2.4", "10.1.2.3,10.1.2.4"},
      {ORVA_CFG_CLOUD_HOST_VCMS, "cms.example.test", "cms.example.test"},
      {ORVA_CFG_TLS_CA_FILE, "/etc/orva/ca.pem", "/etc/orva/ca.pem"},
      {"logtail.enable", "1", "1"},
      {ORVA_CFG_CLOUD_HOST_VPOLICY, nullptr, "<compiled>"},
      {ORVA_CFG_CONN_PROBE_ADDR, nullptr, "<compiled>"},
  };
  {
    // The stored rows are written under their storeKey names, and the store is closed before apply
    // reads a fresh one.
    appSettings store;
    for (const Case &c : cases)
      if (c.stored)
        store.setValue(platformSettings::storeKey(QString::fromLatin1(c.key)), QString::fromLatin1(c.stored));
  }
  appSettings store;
  // apply returns the keys it handed to the library. These must be exactly the keys the store
  // held.
  const QStringList handed = platformSettings::apply(store);
  for (const Case &c : cases) {
    EXPECT_EQ(library(c.key), c.library) << c.key;
    EXPECT_EQ(handed.contains(QString::fromLatin1(c.key)), c.stored != nullptr) << c.key;
  }
}

TEST_F(PlatformSettingsTest, TheLogTailIsOffUnlessTheStoreSaysOtherwise) {
  appSettings store;
  platformSettings::apply(store);
  // With nothing stored, apply still sets logtail.enable, and sets it to "0".
  EXPECT_EQ(library("logtail.enable"), "0");
}

TEST_F(PlatformSettingsTest, TheLogTailSecretIsMadeOncePerInstallation) {
  std::string first;
  {
    appSettings store;
    platformSettings::apply(store);
    first = library(ORVA_CFG_LOGTAIL_CHALLENGE);
  }
  EXPECT_NE(first, ORVA_CFG_LOGTAIL_CHALLENGE_DEF) << "not the constant built into the program";
  // The secret is 32 characters, all lowercase hexadecimal.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  {
    appSettings store;  // a later start keeps it
    platformSettings::apply(store);
    EXPECT_EQ(library(ORVA_CFG_LOGTAIL_CHALLENGE), first);
    // A later start keeps the same secret, both in the library and in the store.
    EXPECT_EQ(store.value(platformSettings::storeKey(ORVA_CFG_LOGTAIL_CHALLENGE)).toString().toStdString(), first);
  }
  // Writing the secret leaves the store at 0600.
  EXPECT_EQ(mode(appSettings::storePath()), 0600);
  QFile::remove(appSettings::storePath());  // another installation makes its own
  appSettings store;
  platformSettings::apply(store);
  // A new store file, standing for a new installation, gets a secret different from the first.
  EXPECT_NE(library(ORVA_CFG_LOGTAIL_CHALLENGE), first);
}

}  // namespace
