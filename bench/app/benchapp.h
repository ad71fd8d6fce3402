// What the program benches share: the one offscreen QApplication, waiting on its event loop,
// and the figures (medians of the program's path and of its bare-library anchor).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace orvabench {

using Clock = std::chrono::steady_clock;

// The process's application, made offscreen at the first call (before any widget); `name`
// is its argv[0].
inline QApplication &app(const char *name) {
  static std::string arg0 = name;
  static int argc = 1;
  static char *argv[] = {&arg0[0], nullptr};
  static QApplication *a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

// Runs the event loop (deferred deletes included) until `pred` holds or `ms` have passed.
inline bool waitFor(const std::function<bool()> &pred, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return pred();
}

inline double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The counters every case reports: its median, the anchor's, and their ratio.
inline void setFigures(benchmark::State &st, const std::vector<double> &full, const std::vector<double> &anchor) {
  st.counters["median_ms"] = median(full);
  st.counters["anchor_median_ms"] = median(anchor);
  st.counters["ratio"] = median(anchor) > 0 ? median(full) / median(anchor) : 0;
}

}  // namespace orvabench
