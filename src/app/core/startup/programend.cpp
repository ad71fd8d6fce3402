/*
 * Keeps the process-wide ending state: an atomic flag, the first status, and stop steps sorted by
 * order. endProgram runs the steps once and exits the loop, and aboutToQuit clears the flag.
 */
#include "core/startup/programend.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "core/kit/applog.h"

namespace {
std::atomic<bool> g_ending{false};
int g_status = 0;

std::vector<std::pair<int, void (*)()>> &steps() {
  static std::vector<std::pair<int, void (*)()>> list;
  return list;
}
}  // namespace

bool programEnding() { return g_ending.load(); }

void programEndReset() { g_ending.store(false); }

void onProgramEnd(int order, void (*step)()) {
  auto &list = steps();
  // upper_bound places the new step after existing equal orders; for example, order 2 inserted
  // into [1,2,3] lands after the existing 2.
  const auto at = std::upper_bound(list.begin(), list.end(), order,
                                   [](int o, const std::pair<int, void (*)()> &s) { return o < s.first; });
  list.insert(at, {order, step});
}

void endProgram(int status) {
  // A repeat call exits with the first stored status and runs no steps again.
  if (g_ending.exchange(true)) {
    QCoreApplication::exit(g_status);
    return;
  }
  g_status = status;
  // Once the main loop has returned, what ends next is the windows' teardown.
  static QPointer<QCoreApplication> watched;
  QCoreApplication *app = QCoreApplication::instance();
  if (app && watched != app) {
    watched = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &programEndReset);
  }
  qCInfo(lcShell) << "the program ends with status" << status;
  // Iterates over a copy, so a step that calls onProgramEnd cannot disturb the loop.
  const auto list = steps();
  for (const auto &s : list) s.second();
  QCoreApplication::exit(status);
}
