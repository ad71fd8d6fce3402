// Ending the program the orderly way: the main window's close after "Sure to close the
// program?" is answered OK, and the signals a desktop or a terminal sends (SIGTERM at
// logout or shutdown, SIGINT for Ctrl+C, SIGHUP when the terminal goes), which do the
// same without asking. Every running event loop ends with 0; the entry point then tears
// the windows down, which finishes recordings and cleans device sessions.
//
// The signal handler only writes the signal's number to a pipe (async-signal-safe); a
// socket notifier on the GUI thread reads it and calls requestOrderlyQuit(). Once the
// main event loop has ended (for any reason: close, logout, restart) the notifier is off,
// so a signal during the teardown does not cut its own waits short. A second signal
// while the first is still pending ends the process at once (the signal's default).
#pragma once

class QObject;

// The close button's OK without the question: endProgram(0), tiles and replays closed
// first, then every running event loop ends with status 0.
void requestOrderlyQuit();

// Installs the handlers of SIGTERM, SIGINT and SIGHUP once; the notifier is a child of
// app, the application object (a later call only turns it on again). False when they
// could not be set.
bool installQuitSignals(QObject *app);
// The quit signals taken so far (for tests and the log).
int quitSignalsTaken();
