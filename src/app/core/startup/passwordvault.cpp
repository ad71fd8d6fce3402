/*
 * Wraps QKeychain's write, read and delete jobs so that each reports back through its callback
 * once, with either the keychain's answer or a timeout. vaultCall owns the deadline timer and
 * drops the callback once a given context object is gone. The public functions build each job from
 * service() and the account as its key. An empty account is answered through a zero-delay timer on
 * context, never synchronously. rememberLogin and rememberedPassword tie the keychain to the
 * settings store's remember flags.
 */
#include "core/startup/passwordvault.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <qt5keychain/keychain.h>

#include "core/kit/applog.h"
#include "core/startup/appinfo.h"
#include "core/startup/appsettings.h"

namespace {

// One keychain job with its deadline. Reports once, then deletes itself; the job deletes
// itself when the keychain answers, however late.
class vaultCall : public QObject {
 public:
  vaultCall(QKeychain::Job *job, QObject *context, std::function<void(QKeychain::Job *)> onDone)
      : m_context(context), m_guarded(context != nullptr), m_onDone(std::move(onDone)) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // The keychain's answer and the timeout both go to finish; whichever comes first is reported.
    QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *j) { finish(j); });
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { finish(nullptr); });
    // The timer starts before the job, so the deadline covers the job's whole run.
    m_timer.start(passwordVault::timeoutMs());
    job->start();
  }

 private:
  void finish(QKeychain::Job *job) {
    // A keychain answer arriving after the timeout has already been reported is ignored here.
    if (m_finished) return;
    m_finished = true;
    m_timer.stop();
    if (!m_guarded || m_context) m_onDone(job);
    // finish runs inside a timer or job signal, so this object is deleted later rather than at
    // once.
    deleteLater();
  }

  QPointer<QObject> m_context;
  bool m_guarded;
  std::function<void(QKeychain::Job *)> m_onDone;
  QTimer m_timer;
  bool m_finished = false;
};

QString jobError(QKeychain::Job *job) {
  if (!job) return QStringLiteral("the keychain did not answer in time");
  return job->errorString();
}

}  // namespace

QString passwordVault::service() { return QString::fromLatin1(orva::app::kApplication); }

int passwordVault::timeoutMs() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("ORVA_KEYCHAIN_TIMEOUT_MS", &ok);
  // An unset variable, "0" or "-5" gives 15000; "2000" gives 2000.
  return ok && v > 0 ? v : 15000;
}

void passwordVault::store(const QString &account, const QString &password, QObject *context, Done done) {
  if (account.isEmpty()) {
    // Qt drops the queued call if context is destroyed before the zero-delay timer fires.
    QTimer::singleShot(0, context, [done] { done(false, QStringLiteral("no account name")); });
    return;
  }
  auto *job = new QKeychain::WritePasswordJob(service());
  job->setKey(account);
  job->setTextData(password);
  new vaultCall(job, context, [done](QKeychain::Job *j) {
    const bool ok = j && j->error() == QKeychain::NoError;
    if (!ok) qCWarning(lcStartup) << "passwordVault: cannot store a password:" << jobError(j);
    done(ok, ok ? QString() : jobError(j));
  });
}

void passwordVault::read(const QString &account, QObject *context, Found found) {
  if (account.isEmpty()) {
    QTimer::singleShot(0, context, [found] { found(false, QString()); });
    return;
  }
  auto *job = new QKeychain::ReadPasswordJob(service());
  job->setKey(account);
  new vaultCall(job, context, [found](QKeychain::Job *j) {
    // On a timeout r is null, ok is false, and textData() is never called.
    auto *r = static_cast<QKeychain::ReadPasswordJob *>(j);
    const bool ok = r && r->error() == QKeychain::NoError;
    found(ok, ok ? r->textData() : QString());
  });
}

void passwordVault::forget(const QString &account, QObject *context, Done done) {
  if (account.isEmpty()) {
    // An empty account has nothing remembered, so forgetting it reports success.
    QTimer::singleShot(0, context, [done] { done(true, QString()); });
    return;
  }
  auto *job = new QKeychain::DeletePasswordJob(service());
  job->setKey(account);
  new vaultCall(job, context, [done](QKeychain::Job *j) {
    // EntryNotFound counts as success, because nothing was remembered to remove.
    const bool ok = j && (j->error() == QKeychain::NoError || j->error() == QKeychain::EntryNotFound);
    done(ok, ok ? QString() : jobError(j));
  });
}

void passwordVault::rememberLogin(const QString &account, const QString &password, bool remember, QObject *context,
                                  Done done) {
  // The flags say "remembered" only once the keychain holds the password: a store that
  // fails, hangs or never ends leaves the box unticked for the next start.
  appSettings().writeSuccessfulLogin(account, false);
  if (!remember) {
    forget(account, context, done);
    return;
  }
  store(account, password, context, [account, done](bool ok, const QString &error) {
    if (ok) appSettings().setRememberFlags(account);
    done(ok, error);
  });
}

void passwordVault::rememberedPassword(const QString &account, QObject *context, Found found) {
  // The keychain is asked only when the settings flag says the account remembers its password.
  if (!appSettings().accountRemembersPassword(account)) {
    QTimer::singleShot(0, context, [found] { found(false, QString()); });
    return;
  }
  read(account, context, found);
}
