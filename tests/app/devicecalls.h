// A watch over the platform calls that wait for a device or the network (a device
// session's starts, commands, stops and clean, the LAN search, the cloud account commands,
// the cloud recording reader's play and stop). The test binary links devicecalls.cpp with
// the linker's --wrap of each of them (orva_watch_device_calls in CMakeLists.txt), so every
// call the program makes passes the watch, which notes the thread it ran on. A GUI test
// shows with it that the GUI thread waited for no device: none of these calls ran on it,
// and it waited for no thread while that thread was inside one.
#pragma once

#include <QStringList>

namespace apptest::deviceCalls {

// From now on the GUI thread's calls and waits are noted afresh.
void start();
// What the GUI thread did since start(): "COrvaStopVideo" for a call it made itself,
// "waited for COrvaStopVideo" for a wait on a thread inside that call.
QStringList onGuiThread();
// Every watched call since the process began, on any thread (the watch is in place).
int total();

}  // namespace apptest::deviceCalls
