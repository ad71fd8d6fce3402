// Discovery figures for 5 and for 50 simulated LAN devices, each against an anchor measured
// in the same run: the bare LAN search of the platform library (the same broadcast and
// multicast search, the same devices, no window, no cloud).
//  - LAN page: from opening the page to every row shown with its added/online state;
//  - add dialog: from opening it to every card shown with its state and product information.
// Run by hand under the LAN namespace, with orva-sim built:
//   scripts/netns-run --lan build/bench/app/discovery_bench
// The widgets run offscreen; orva-sim's cloud runs in this namespace, the LAN devices in the
// peer namespace (one orva-sim with as many devices as the case asks for).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/hub/camsdata.h"
#include "discovery/adddevice.h"
#include "discovery/localsearchthread.h"
#include "discovery/localsearchwondow.h"
#include "netns.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "simprocess.h"

namespace {

using Clock = std::chrono::steady_clock;

QApplication &app() {
  static int argc = 1;
  static char name[] = "discovery_bench";
  static char *argv[] = {name, nullptr};
  static QApplication *a = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *a;
}

bool waitFor(const std::function<bool()> &pred, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return pred();
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string deviceId(int i) { return "DISC" + std::to_string(1000 + i); }

// The cloud knows every device the LAN may show (some bound elsewhere, each with a product).
orvatest::SimProcess &cloud() {
  static orvatest::SimProcess *sim = [] {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    auto *s = new orvatest::SimProcess(std::vector<std::string>{"--cloud-account", "bench@orvane.test:bench1234",
                                                                "--cloud-account", "other@orvane.test:other1234"});
    if (!s->start()) std::fprintf(stderr, "orva-sim: %s\n", s->error().c_str());
    for (int i = 0; i < 50; ++i)
      s->call("cloud.add_device",
              "{\"device_id\":\"" + deviceId(i) + "\",\"owner_name\":\"" + (i % 3 == 0 ? "other@orvane.test" : "") +
                  "\",\"product\":{\"product_code\":\"PC-" + std::to_string(i) + "\",\"fac_name\":\"Acme\"}}");
    return s;
  }();
  return *sim;
}

// The LAN of the case: `n` devices answering searches in the peer namespace. A case with
// another count ends the previous LAN first.
orvatest::SimProcess *lan(int n) {
  static std::unique_ptr<orvatest::SimProcess> sim;
  static int count = 0;
  if (sim && count == n) return sim.get();
  sim.reset();
  orvatest::SimProcess::Options o;
  o.args = {"--no-cloud", "--camera-all"};
  for (int i = 0; i < n; ++i) {
    o.args.push_back("--platform-device");
    o.args.push_back("id=" + deviceId(i) + ",lan=" + orvatest::peerAddr() + ":" + std::to_string(9300 + i) +
                     ",user=admin,pass=secret,responder=1");
  }
  if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
  sim.reset(new orvatest::SimProcess(o));
  count = n;
  if (!sim->start()) {
    std::fprintf(stderr, "orva-sim (LAN): %s\n", sim->error().c_str());
    sim.reset();
    count = 0;
  }
  return sim.get();
}

// The bare search of the platform library: how many devices answered.
int bareSearch() {
  orva_localsearch_data *head = COrvaLocalSearch(localSearchThread::kSearchPort, 0);
  const int found = localSearchThread::fromAnswers(head).size();
  if (head) COrvaDestroyLocalSearchData_v2(head);
  return found;
}

struct setup {
  bool appUp = (app(), true);  // before any widget
  std::unique_ptr<camsData> hub;
  QWidget window;
  bool ok = false;
  explicit setup(benchmark::State &st, int n) {
    if (!orvatest::hasLanPeer()) {
      st.SkipWithError("run under scripts/netns-run --lan");
      return;
    }
    if (!cloud().running() || !lan(n)) {
      st.SkipWithError("orva-sim did not start");
      return;
    }
    hub.reset(new camsData(nullptr));
    QString error;
    if (!waitFor([&] { return hub->addressReady(); }) ||
        !hub->login(QStringLiteral("bench@orvane.test"), QStringLiteral("bench1234"), error, &window)) {
      st.SkipWithError("sign-in failed");
      return;
    }
    ok = true;
  }
};

void BM_LanPageOpenToAllRowsWithState(benchmark::State &st) {
  const int n = int(st.range(0));
  setup s(st, n);
  if (!s.ok) return;
  std::vector<double> full, anchor;
  for (auto _ : st) {
    const auto a0 = Clock::now();
    const int found = bareSearch();
    anchor.push_back(ms(a0, Clock::now()));
    if (found != n) {
      st.SkipWithError("the bare search did not find every device");
      break;
    }
    const auto t0 = Clock::now();
    auto page = std::make_unique<localSearchWondow>(s.hub.get(), nullptr);
    page->resize(702, 600);
    page->show();
    if (!waitFor([&] { return page->stateResults() >= 1 && !page->isSearching(); })) {
      st.SkipWithError("the page did not fill");
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    if (page->rows().size() != n) {
      st.SkipWithError("the page did not show every device");
      break;
    }
    page.reset();
  }
  st.counters["devices"] = n;
  st.counters["median_ms"] = median(full);
  st.counters["anchor_median_ms"] = median(anchor);
  st.counters["ratio"] = median(anchor) > 0 ? median(full) / median(anchor) : 0;
}
BENCHMARK(BM_LanPageOpenToAllRowsWithState)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddDialogOpenToAllCardsWithStateAndProduct(benchmark::State &st) {
  const int n = int(st.range(0));
  setup s(st, n);
  if (!s.ok) return;
  std::vector<double> full, anchor;
  for (auto _ : st) {
    const auto a0 = Clock::now();
    const int found = bareSearch();
    anchor.push_back(ms(a0, Clock::now()));
    if (found != n) {
      st.SkipWithError("the bare search did not find every device");
      break;
    }
    const auto t0 = Clock::now();
    auto dialog = std::make_unique<adddevice>(s.hub.get(), nullptr);
    dialog->show();
    if (!waitFor([&] { return dialog->stateResults() >= 1 && !dialog->isSearching() && !dialog->productsPending(); })) {
      st.SkipWithError("the dialog did not fill");
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    if (dialog->cards().size() != n) {
      st.SkipWithError("the dialog did not show every device");
      break;
    }
    dialog.reset();
  }
  st.counters["devices"] = n;
  st.counters["median_ms"] = median(full);
  st.counters["anchor_median_ms"] = median(anchor);
  st.counters["ratio"] = median(anchor) > 0 ? median(full) / median(anchor) : 0;
}
BENCHMARK(BM_AddDialogOpenToAllCardsWithStateAndProduct)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
