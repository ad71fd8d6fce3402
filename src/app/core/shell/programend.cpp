/*
 * Keeps the program-wide ending flag and status; endProgram closes replay dialogs and live tiles
 * and ends the event loops, and endSessions later lets devices go and waits for their cleanup.
 */
#include "core/shell/programend.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <atomic>

#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "device/sessionlane.h"
#include "live/playwidget.h"
#include "replay/cloudreplay.h"
#include "replay/replaydialog.h"

namespace {
std::atomic<bool> g_ending{false};
int g_status = 0;
}  // namespace

bool programEnding() { return g_ending.load(); }

void programEndReset() { g_ending.store(false); }

void endProgram(int status) {
  // A second call repeats the exit with the first status, not the new one.
  if (g_ending.exchange(true)) {
    QCoreApplication::exit(g_status);
    return;
  }
  g_status = status;
  // Once the main loop has returned, what ends next is the windows' teardown.
  static QPointer<QCoreApplication> watched;
  QCoreApplication *app = QCoreApplication::instance();
  // Connected once per application object; the flag clears when that application is about to quit.
  if (app && watched != app) {
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &programEndReset);
  }
  qCInfo(lcShell) << "the program ends with status" << status;
  // Replays first (a tile may wait for its replay dialog to return), then the tiles.
  const QList<QWidget *> tops = QApplication::topLevelWidgets();
  for (QWidget *w : tops) {
    // Guarded because stopPartPlay may destroy the dialog before reject.
    QPointer<replayDialog> replay = qobject_cast<replayDialog *>(w);
    if (!replay) continue;
    replay->stopPartPlay();
    if (replay) replay->reject();
  }
  // A copy, since closing a tile may change widgetList; tiles removed by an earlier close are
  // skipped.
  const QList<playwidget *> tiles = playwidget::widgetList;
  for (playwidget *t : tiles)
    if (playwidget::widgetList.contains(t)) t->closePlay(false);
  QCoreApplication::exit(status);
}

void endSessions(camsData *hub, int waitMs) {
  if (hub) hub->freeAllDevices();
  // Each of the two waits may take up to waitMs.
  if (!sessionLane::waitAll(waitMs)) qCWarning(lcShell) << "a device session was not cleaned in time";
  if (!cloudReplay::waitClosers(waitMs)) qCWarning(lcShell) << "a cloud recording reader was not closed in time";
}
