/*
 * Lets the hub free its devices, then waits up to waitMs for device session cleans and again for
 * cloud reader closes, logging a warning when either wait runs out.
 */
#include "shell/endsessions.h"

#include <QDebug>

#include "core/hub/camsdata.h"
#include "core/hub/sessionlane.h"
#include "core/kit/applog.h"
#include "replay/cloudreplay.h"

void endSessions(camsData *hub, int waitMs) {
  if (hub) hub->freeAllDevices();
  if (!sessionLane::waitAll(waitMs)) qCWarning(lcShell) << "a device session was not cleaned in time";
  if (!cloudReplay::waitClosers(waitMs)) qCWarning(lcShell) << "a cloud recording reader was not closed in time";
}
