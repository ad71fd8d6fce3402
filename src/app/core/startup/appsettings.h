// The program's settings store and every key it holds.
//
// Store: organisation "appData", application "orvaCMS", native format, user scope
// (on Linux ~/.config/appData/orvaCMS.conf). Open one appSettings per operation and let
// it go; nothing keeps a store object open across operations.
//
// Passwords never reach this file. A remembered password lives in the desktop keychain
// (passwordVault) and only when the user ticked "Remember password". The keys that used
// to carry a password ("lastKey", "<account>/key", "globalPswd") are still written, in
// their usual order, but always with an empty text, so an old file's plain-text password
// is wiped on the next login.
//
// Account names are outside text: they are percent-encoded (only [A-Za-z0-9_] stay as
// they are) and kept under the fixed group "Accounts", so no name can reach another key
// or make groups of its own.
#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace settingsKey {
// Language of the interface: "Chinese_s" or "English"; absent means Chinese at start-up.
inline constexpr char LanguageType[] = "LanguageType";
// Media folders; absent means the desktop's movies and pictures folders.
inline constexpr char videoPath[] = "videoPath";
inline constexpr char picturePath[] = "picturePath";
// The last account that logged in, and its "Remember password" box.
inline constexpr char lastID[] = "lastID";
inline constexpr char saveKey[] = "saveKey";
inline constexpr char lastKey[] = "lastKey";  // always empty (see above)
// The login button's account field; "globalPswd" is always empty.
inline constexpr char globalName[] = "globalName";
inline constexpr char globalPswd[] = "globalPswd";
// "yes" when the local media pages must rebuild their lists, "not" otherwise.
inline constexpr char UpdataPicDataList[] = "UpdataPicDataList";
inline constexpr char UpdataVideoDataList[] = "UpdataVideoDataList";
// Rules of the program's log, e.g. "orva.app.*.debug=true" (';' between rules;
// core/kit/applog.h); absent: warnings only.
inline constexpr char LogRules[] = "LogRules";
// Written, never read.
inline constexpr char SDL_Init_Loading[] = "SDL_Init_Loading";
inline constexpr char geometry[] = "geometry";
inline constexpr char startSetting[] = "startSetting";
inline constexpr char minSetting[] = "minSetting";
inline constexpr char languageSetting[] = "languageSetting";
// Group of the platform library's settings, under the library's key names
// ("platform/conn.body_key", ...; core/startup/platformsettings.h): handed to the library at
// start-up. "platform/logtail.challenge" is made once per installation.
inline constexpr char PlatformGroup[] = "platform";
// Group of the remembered accounts: "Accounts/<escaped>" holds the account name,
// "Accounts/<escaped>/isSaveKey" its box, "Accounts/<escaped>/key" is always empty.
inline constexpr char AccountsGroup[] = "Accounts";

inline constexpr char ChineseValue[] = "Chinese_s";
inline constexpr char EnglishValue[] = "English";
inline constexpr char RebuildYes[] = "yes";
inline constexpr char RebuildNot[] = "not";
inline constexpr char SdlInitValue[] = "SDL_INIT";
}  // namespace settingsKey

class appSettings : public QSettings {
 public:
  // Opens the store; the file is created owner-only (0600) in an owner-only folder, and
  // an existing file with wider permissions is narrowed.
  appSettings();

  // "Chinese_s" exactly (case-sensitive); anything else, absent included, is false.
  static bool isChineseValue(const QVariant &stored);
  // The start-up rule: absent or "Chinese_s" means Chinese.
  bool languageIsChinese() const;

  // Keys of one account; empty when the account name is empty.
  static QString escapeAccount(const QString &account);
  static QString unescapeAccount(const QString &escaped);
  static QString accountKey(const QString &account);
  static QString accountIsSaveKey(const QString &account);
  static QString accountPasswordKey(const QString &account);

  // The accounts that logged in on this machine (the login window's suggestions).
  QStringList rememberedAccounts();
  // Whether the account asked to remember its password.
  bool accountRemembersPassword(const QString &account) const;

  // After a successful account login: "lastID", "saveKey", "lastKey" (always, and empty:
  // an old file's plain-text password goes), the account's own key, "<account>/isSaveKey"
  // and "<account>/key", in this order. Returns the keys written, in order; empty (nothing
  // written) for an empty account name.
  QStringList writeSuccessfulLogin(const QString &account, bool remember);
  // The login button's fields ("globalName", and "globalPswd" kept empty).
  void writeLoginFields(const QString &account);
  // Clears the remember flags of an account whose password could not be stored.
  void forgetRememberFlags(const QString &account);
  // Sets them ("saveKey" only while the account is the last one) once the keychain holds
  // the password.
  void setRememberFlags(const QString &account);

  // The media folders: the stored ones, else the desktop's movies and pictures folders.
  QString videoFolder() const;
  QString pictureFolder() const;

  // The local media pages' rebuild marks ("UpdataPicDataList", "UpdataVideoDataList"):
  // a writer that had to make a day or device folder stores "yes" when it succeeded and
  // "not" when it failed; a page that finds "yes" writes "not" and rebuilds.
  void setRebuildMark(const char *key, bool folderCreated);
  bool takeRebuildMark(const char *key);

  // Where the store lives, for tests and diagnostics.
  static QString storePath();

 private:
  void secureFile();
};

// Applies the setting "LogRules" to the log categories (core/kit/applog.h); GUI thread,
// at start-up.
void applyLogRules(const appSettings &settings);
