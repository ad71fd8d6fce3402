/*
 * requestRestart ends the loops with the restart status, startRestartedCopy launches this
 * executable through a replaceable launcher that sets the marker in the copy's environment, and
 * the copy reads and clears the marker to learn how long to wait.
 */
#include "core/startup/apprestart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/kit/applog.h"
#include "core/startup/programend.h"

namespace {
restartLauncher &currentLauncher() {
  // Built on first use; while it holds an empty function the default launcher is used.
  static restartLauncher launcher;
  return launcher;
}
}  // namespace

void requestRestart() { endProgram(orva::app::kRestartStatus); }

bool defaultRestartLauncher(const QString &program) {
  QProcess process;
  process.setProgram(program);
  process.setArguments({});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(orva::app::kRestartMarkerEnv), QStringLiteral("1"));
  process.setProcessEnvironment(env);
  qint64 pid = 0;
  // Detached, so the copy outlives this process; the pid is not used.
  const bool ok = process.startDetached(&pid);
  if (!ok) qCWarning(lcStartup) << "restart: cannot start" << program << process.errorString();
  return ok;
}

void setRestartLauncher(restartLauncher launcher) { currentLauncher() = std::move(launcher); }

bool startRestartedCopy() {
  const QString program = QCoreApplication::applicationFilePath();
  const restartLauncher &l = currentLauncher();
  return l ? l(program) : defaultRestartLauncher(program);
}

int restartWaitMs() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("ORVA_RESTART_WAIT_MS", &ok);
  // Unset, unparsable or negative gives 10000; "0" means no wait.
  return ok && v >= 0 ? v : 10000;
}

int takeRestartHandoverWait() {
  const bool restarted = qEnvironmentVariable(orva::app::kRestartMarkerEnv) == QLatin1String("1");
  // Cleared after reading, so a later call returns 0.
  qunsetenv(orva::app::kRestartMarkerEnv);
  return restarted ? restartWaitMs() : 0;
}
