// Process statuses and the restart of the program.
//
// A restart is the event loop ending with 123: the entry point lets its single-instance
// guard go and starts one detached copy of its executable, without arguments. The copy
// finds ORVA_RESTART_HANDOVER=1 in its environment and waits (up to restartWaitMs(), env
// ORVA_RESTART_WAIT_MS, default 10000) for the old copy to let the guard go instead of
// taking it for a running instance.
#pragma once

#include <QString>
#include <functional>

namespace orva::app {
inline constexpr int kRestartStatus = 123;
inline constexpr int kLogoutStatus = 6;
inline constexpr char kRestartMarkerEnv[] = "ORVA_RESTART_HANDOVER";
}  // namespace orva::app

// Ends every running event loop of the program with 123 (the entry point restarts).
void requestRestart();

// Starts a detached copy of `program`; true when it started.
using restartLauncher = std::function<bool(const QString &program)>;
bool defaultRestartLauncher(const QString &program);
// Replaces the launcher (tests); an empty function restores the default.
void setRestartLauncher(restartLauncher launcher);
// Starts the copy of this executable through the current launcher.
bool startRestartedCopy();

// How long a restarted copy waits for the guard; 0 when this process is no restarted copy.
// Clears the marker, so nothing this process starts inherits it by accident.
int takeRestartHandoverWait();
int restartWaitMs();
