// Ending the program the orderly way. Every way out goes through endProgram(status): the
// close button's "Sure to close the program?" (0), "Login out" (6), a restart (123: the
// account signed in elsewhere, a setting that needs one) and a quit signal.
//
// endProgram stops what plays before the event loops end: the screens that play register
// their stop step (onProgramEnd) when the first of them is made, and endProgram runs the
// steps in order: every replay dialog stops and closes (1), then every live tile closes,
// its recording finished, its stream stopped without waiting for the device (2). No
// reconnect or new start begins any more. The work area and the main window then go
// after the loop returned (tiles first, see ~workwindow), and the entry point lets every
// device's session be cleaned before the process ends (endSessions, shell/endsessions.h).
#pragma once

// GUI thread. Ends every event loop with `status`; a second call before they ended keeps
// the first status.
void endProgram(int status);
// True from endProgram until the main event loop returned (any thread): nothing new
// starts meanwhile.
bool programEnding();
// A new run of the main window (tests run several in one process): nothing is ending.
void programEndReset();

// GUI thread. Adds a step endProgram runs before the loops end, after the steps of a lower
// `order` (equal orders in the order added). A kind of screen adds its step once.
void onProgramEnd(int order, void (*step)());
