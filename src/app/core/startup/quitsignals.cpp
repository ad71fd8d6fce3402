#include "core/startup/quitsignals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>
#include <atomic>

#include "core/kit/applog.h"
#include "core/startup/programend.h"

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_pending = 0;  // signals written to the pipe and not yet read
std::atomic<int> g_taken{0};
QSocketNotifier *g_notifier = nullptr;

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onQuitSignal(int sig) {
  const int saved = errno;
  if (g_pending) {
    // The first one was never taken up (the loop is gone or stuck): the signal's own end.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    errno = saved;
    return;
  }
  g_pending = 1;
  const unsigned char c = static_cast<unsigned char>(sig);
  // The pipe does not block; it holds far more than the one byte that can wait in it.
  const ssize_t n = ::write(g_pipe[1], &c, 1);
  (void)n;
  errno = saved;
}

const char *signalName(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
  }
  return "a signal";
}

void takeSignals() {
  unsigned char buf[16];
  ssize_t n;
  while ((n = ::read(g_pipe[0], buf, sizeof buf)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      g_taken.fetch_add(1);
      qCInfo(lcStartup).noquote() << signalName(buf[i]) << "received: the program ends as its close does";
    }
  }
  g_pending = 0;
  requestOrderlyQuit();
}

}  // namespace

void requestOrderlyQuit() { endProgram(0); }

bool installQuitSignals(QObject *app) {
  if (g_notifier) {
    g_notifier->setEnabled(true);
    return true;
  }
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qCWarning(lcStartup) << "quit signals: no pipe:" << strerror(errno);
    return false;
  }
  g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, app);
  QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { takeSignals(); });
  // Once the main loop has ended, its teardown runs without this.
  if (auto *core = qobject_cast<QCoreApplication *>(app))
    QObject::connect(core, &QCoreApplication::aboutToQuit, g_notifier, [] { g_notifier->setEnabled(false); });
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);  // one handler runs at a time
  sa.sa_flags = SA_RESTART;
  bool ok = true;
  for (int sig : kSignals) ok = sigaction(sig, &sa, nullptr) == 0 && ok;
  if (!ok) qCWarning(lcStartup) << "quit signals: a handler could not be set:" << strerror(errno);
  return ok;
}

int quitSignalsTaken() { return g_taken.load(); }
