// Ending the program the orderly way. Every way out goes through endProgram(status): the
// close button's "Sure to close the program?" (0), "Login out" (6), a restart (123: the
// account signed in elsewhere, a setting that needs one) and a quit signal.
//
// endProgram stops what plays before the event loops end: every live tile closes (its
// recording finished, its stream stopped without waiting for the device), every replay
// dialog stops and closes, no reconnect or new start begins any more. The work area and
// the main window then go after the loop returned (tiles first, see ~workwindow), and
// endSessions() lets every device's session be cleaned before the process ends.
#pragma once

class camsData;

// GUI thread. Ends every event loop with `status`; a second call before they ended keeps
// the first status.
void endProgram(int status);
// True from endProgram until the main event loop returned (any thread): nothing new
// starts meanwhile.
bool programEnding();
// A new run of the main window (tests run several in one process): nothing is ending.
void programEndReset();
// After the main window went (GUI thread): the devices still registered are let go, and
// their sessions' cleans and the cloud readers' closes are waited for, at most `waitMs`
// each. Only once no event loop is left to keep running.
void endSessions(camsData *hub, int waitMs = 10000);
