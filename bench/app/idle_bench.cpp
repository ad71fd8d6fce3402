// What the real program costs while it does nothing, against orva-sim's demo world (every
// demo device a camera, as scripts/run starts it), run by hand:
//   scripts/netns-run tests/e2e/with-xvfb build/bench/app/idle_bench
// Signed in with nothing opened (the anchor), then after a camera's tile was opened and
// closed, so that the device stays logged in: the program's CPU share (user + system over
// wall time, from /proc/<pid>/stat) and its threads' context switches per second (every
// wake-up of any thread, from /proc/<pid>/task/*/status), each over ORVA_IDLE_SECONDS
// (30 by default). ratio = CPU with the device logged in / CPU with nothing opened
// (the goal is absolute: idle_cpu_pct at most 0.3).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/startup/appsettings.h"
#include "programdriver.h"
#include "simprocess.h"

namespace {

const char *const kCamera = "ORVC0001";  // one of the demo account's own cameras

struct Sample {
  double cpu_s = 0;     // user + system of every thread
  double switches = 0;  // voluntary and involuntary, every thread
  std::chrono::steady_clock::time_point at;
};

Sample sample(qint64 pid) {
  Sample s;
  s.at = std::chrono::steady_clock::now();
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    s.cpu_s = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
  }
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks + QLatin1Char('/') + t + QStringLiteral("/status"));
    if (!f.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &l : f.readAll().split('\n'))
      if (l.contains("ctxt_switches:")) s.switches += l.mid(l.indexOf(':') + 1).trimmed().toDouble();
  }
  return s;
}

// Lets `secs` pass with the event loop running (the driver's socket stays served).
void idle(int secs) {
  ProgramDriver::waitFor([] { return false; }, secs * 1000);
}

struct Window {
  double cpu_pct, wakeups_per_s;
};

Window measure(qint64 pid, int secs) {
  const Sample a = sample(pid);
  // Sleep rather than spin the driver: the bench's own process must not be what it measures,
  // and the program is not asked anything meanwhile.
  QThread::sleep(static_cast<unsigned long>(secs));
  const Sample b = sample(pid);
  const double wall = std::chrono::duration<double>(b.at - a.at).count();
  return Window{100.0 * (b.cpu_s - a.cpu_s) / wall, (b.switches - a.switches) / wall};
}

void BM_IdleProgram(benchmark::State &st) {
  if (!std::getenv("ORVA_NETNS") || !std::getenv("DISPLAY")) {
    st.SkipWithError("run under scripts/netns-run tests/e2e/with-xvfb");
    return;
  }
  const int secs = std::getenv("ORVA_IDLE_SECONDS") ? std::atoi(std::getenv("ORVA_IDLE_SECONDS")) : 30;
  static int argc = 1;
  static char arg0[] = "idle_bench";
  static char *argv[] = {arg0, nullptr};
  static QCoreApplication *qapp = new QCoreApplication(argc, argv);
  (void)qapp;
  orvatest::SimProcess::Options o;
  o.args = {"--demo", "--camera-all", "--location-key", "e2e-location-key"};
  orvatest::SimProcess sim(o);
  if (!sim.start()) {
    st.SkipWithError("orva-sim did not start");
    return;
  }
  {
    appSettings settings;
    settings.setValue(settingsKey::LanguageType, QString::fromLatin1(settingsKey::EnglishValue));
    settings.sync();
  }
  ProgramDriver app;
  for (auto _ : st) {
    if (!app.start({QStringLiteral("ORVA_APP_LOCATION_IP_SERVICE=https://127.0.0.29"),
                    QStringLiteral("ORVA_APP_LOCATION_GEO_SERVICE=https://127.0.0.29"),
                    QStringLiteral("ORVA_APP_LOCATION_IP_KEY=e2e-location-key")}) ||
        !ProgramDriver::waitFor([&] { return app.windows().value("modal").toString() == "loginWindow"; }) ||
        !ProgramDriver::waitFor([&] { return app.session().value("address_ready").toBool(); })) {
      st.SkipWithError("the program did not come up");
      break;
    }
    const qint64 pid = app.answeringPid();
    app.setText("loginWindow", "lineEdit", QStringLiteral("demo@orvane.test"));
    app.setText("loginWindow", "lineEdit_2", QStringLiteral("orva1234"));
    app.click("loginWindow", "pushButton");
    const QString entry = QStringLiteral("OrvaDeviceInfo:%1").arg(QLatin1String(kCamera));
    if (!ProgramDriver::waitFor([&] { return app.visible("mainWindow", "mainWindow"); }) ||
        !ProgramDriver::waitFor([&] { return app.find("workwindow", entry).value("found").toBool(); }, 30000)) {
      st.SkipWithError("no sign-in");
      break;
    }
    idle(10);  // the sign-in's own work settles
    const Window base = measure(pid, secs);

    app.call({{"cmd", "invoke"}, {"name", entry}, {"method", "doubleClicked"}});
    auto tile = [&] { return app.call({{"cmd", "tile"}, {"window", "workwindow"}, {"name", "playwidget_0"}}); };
    if (!ProgramDriver::waitFor([&] { return tile().value("displayed").toDouble() >= 25; }, 60000)) {
      st.SkipWithError("the camera did not play");
      break;
    }
    app.call({{"cmd", "invoke"}, {"window", "workwindow"}, {"name", "playwidget_0"}, {"method", "closePlay"}});
    if (!ProgramDriver::waitFor([&] { return !tile().value("playing").toBool(); })) {
      st.SkipWithError("the tile did not close");
      break;
    }
    idle(10);  // the stream's end settles; the device stays logged in
    const Window logged = measure(pid, secs);
    app.stop();

    st.counters["base_cpu_pct"] = base.cpu_pct;
    st.counters["base_wakeups_per_s"] = base.wakeups_per_s;
    st.counters["idle_cpu_pct"] = logged.cpu_pct;
    st.counters["wakeups_per_s"] = logged.wakeups_per_s;
    st.counters["ratio"] = base.cpu_pct > 0 ? logged.cpu_pct / base.cpu_pct : 0;
  }
}
BENCHMARK(BM_IdleProgram)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
