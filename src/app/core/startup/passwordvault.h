// Remembered passwords, kept in the desktop keychain (Secret Service, KWallet, ...).
// Nothing is ever written in the clear: where no keychain runs, storing fails and
// nothing is remembered. Every call finishes asynchronously on the calling thread's
// event loop, at most after timeoutMs() (env ORVA_KEYCHAIN_TIMEOUT_MS, default 15000),
// and never after `context` was destroyed.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class passwordVault {
 public:
  using Done = std::function<void(bool ok, const QString &errorText)>;
  using Found = std::function<void(bool ok, const QString &password)>;

  // The keychain's service name of this program; the key is the account name.
  static QString service();
  static int timeoutMs();

  static void store(const QString &account, const QString &password, QObject *context, Done done);
  static void read(const QString &account, QObject *context, Found found);
  // Removes a remembered password; succeeds when there was none.
  static void forget(const QString &account, QObject *context, Done done);

  // After a successful account login: writes the settings entries in their order with the
  // flags clear, then stores the password when `remember` is set (the flags are set once the
  // keychain confirms), or forgets any remembered one when it is not.
  static void rememberLogin(const QString &account, const QString &password, bool remember, QObject *context,
                            Done done);
  // The password to prefill for an account: only when its entry asked to remember it.
  static void rememberedPassword(const QString &account, QObject *context, Found found);
};
