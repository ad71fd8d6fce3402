// The program's last step, after the main window went (see core/startup/programend.h).
#pragma once

class camsData;

// GUI thread: the devices still registered are let go, and their sessions' cleans and the
// cloud readers' closes are waited for, at most `waitMs` each. Only once no event loop is
// left to keep running.
void endSessions(camsData *hub, int waitMs = 10000);
