// Discovery figures for 5 and for 50 simulated LAN devices, each against an anchor measured
// in the same run: the bare LAN search of the platform library (the same broadcast and
// multicast search, the same devices, no window, no cloud).
//  - LAN page: from opening the page to every row shown with its added/online state;
//  - add dialog: from opening it to every card shown with its state and product information.
// And a LAN flood: one host answers each search request with 2,000 forged answers of as
// many devices; the LAN page from opening to every card shown, with the longest pause of the
// window's event loop meanwhile and the resident memory, against the bare search of the
// same flood.
// Run by hand under the LAN namespace, with orva-sim built:
//   scripts/netns-run --lan build/bench/app/discovery_bench
// The widgets run offscreen; orva-sim's cloud runs in this namespace, the LAN devices in the
// peer namespace (one orva-sim with as many devices as the case asks for).
#include <benchmark/benchmark.h>

#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "benchapp.h"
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

using namespace orvabench;

// The LAN search and the cloud look-ups of 50 devices may take a while.
constexpr int kWaitMs = 60000;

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
  bool appUp = (app("discovery_bench"), true);  // before any widget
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
    if (!waitFor([&] { return hub->addressReady(); }, kWaitMs) ||
        !hub->login(QStringLiteral("bench@orvane.test"), QStringLiteral("bench1234"), error, &window)) {
      st.SkipWithError("sign-in failed");
      return;
    }
    ok = true;
  }
};

// What differs between the LAN page and the add dialog: the size it is opened at, when it is
// filled (the dialog also waits for the product pages), and its cards.
void place(localSearchWondow &page) { page.resize(702, 600); }
void place(adddevice &) {}
bool filled(const localSearchWondow &page) { return page.stateResults() >= 1 && !page.isSearching(); }
bool filled(const adddevice &dialog) {
  return dialog.stateResults() >= 1 && !dialog.isSearching() && !dialog.productsPending();
}
int cardCount(const localSearchWondow &page) { return page.rows().size(); }
int cardCount(const adddevice &dialog) { return dialog.cards().size(); }

// From opening a `Window` (`what` in the error texts) to every device shown, filled.
template <class Window>
void openToFilled(benchmark::State &st, const std::string &what) {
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
    auto window = std::make_unique<Window>(s.hub.get(), nullptr);
    place(*window);
    window->show();
    if (!waitFor([&] { return filled(*window); }, kWaitMs)) {
      st.SkipWithError(("the " + what + " did not fill").c_str());
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    if (cardCount(*window) != n) {
      st.SkipWithError(("the " + what + " did not show every device").c_str());
      break;
    }
    window.reset();
  }
  st.counters["devices"] = n;
  setFigures(st, full, anchor);
}

void BM_LanPageOpenToAllRowsWithState(benchmark::State &st) { openToFilled<localSearchWondow>(st, "page"); }
BENCHMARK(BM_LanPageOpenToAllRowsWithState)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddDialogOpenToAllCardsWithStateAndProduct(benchmark::State &st) { openToFilled<adddevice>(st, "dialog"); }
BENCHMARK(BM_AddDialogOpenToAllCardsWithStateAndProduct)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a flooding host ----

// The flooding host of the LAN: one answer per forged device, `forged` devices per request.
orvatest::SimProcess *floodLan(int forged) {
  static std::unique_ptr<orvatest::SimProcess> sim;
  if (sim) return sim.get();
  orvatest::SimProcess::Options o;
  o.args = {
      "--no-cloud", "--platform-device",
      "id=FLOOD,responder=1,search=flood,flood=" + std::to_string(forged) + ",lan=" + orvatest::peerAddr() + ":9390"};
  if (const char *ns = std::getenv("ORVA_PEER_NETNS")) o.netns = ns;
  sim.reset(new orvatest::SimProcess(o));
  if (!sim->start()) {
    std::fprintf(stderr, "orva-sim (flood): %s\n", sim->error().c_str());
    sim.reset();
  }
  return sim.get();
}

// Resident memory of this process, MiB.
double residentMiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The longest gap between two ticks of a 10 ms timer on the GUI thread while it lives.
struct stallWatch {
  QTimer timer;
  Clock::time_point last = Clock::now();
  double longest = 0;
  stallWatch() {
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    timer.start(10);
  }
  void tick() {
    const auto now = Clock::now();
    longest = std::max(longest, ms(last, now));
    last = now;
  }
};

void BM_LanFloodPageOpenToAllCards(benchmark::State &st) {
  const int forged = int(st.range(0));
  app("discovery_bench");
  if (!orvatest::hasLanPeer()) {
    st.SkipWithError("run under scripts/netns-run --lan");
    return;
  }
  if (!floodLan(forged)) {
    st.SkipWithError("orva-sim did not start");
    return;
  }
  camsData hub(nullptr, false);
  hub.loadData();
  std::vector<double> full, anchor, stalls, open, after;
  int cards = 0, kept = 0;
  const double before = residentMiB();
  for (auto _ : st) {
    const auto a0 = Clock::now();
    kept = bareSearch();
    anchor.push_back(ms(a0, Clock::now()));
    stallWatch watch;
    std::unique_ptr<localSearchWondow> page;
    const auto t0 = Clock::now();
    QTimer::singleShot(0, [&] {
      page.reset(new localSearchWondow(&hub, nullptr));
      page->resize(702, 600);
      page->show();
    });
    // Every card of the search up: the search ended and the page holds a row for every
    // device it kept.
    if (!waitFor(
            [&] {
              return page && !page->isSearching() && page->searchThread()->isFinished() &&
                     page->rows().size() == page->searchThread()->results.size();
            },
            kWaitMs)) {
      st.SkipWithError("the page did not fill");
      break;
    }
    full.push_back(ms(t0, Clock::now()));
    watch.tick();
    stalls.push_back(watch.longest);
    cards = page->rows().size();
    open.push_back(residentMiB());
    page.reset();
    waitFor([] { return false; }, 200);  // deferred deletes
    after.push_back(residentMiB());
  }
  st.counters["forged_per_request"] = forged;
  st.counters["devices_kept_bare"] = kept;
  st.counters["cards"] = cards;
  st.counters["stall_ms"] = median(stalls);
  st.counters["stall_max_ms"] = stalls.empty() ? 0 : *std::max_element(stalls.begin(), stalls.end());
  st.counters["rss_before_mib"] = before;
  st.counters["rss_open_mib"] = median(open);
  st.counters["rss_after_mib"] = median(after);
  setFigures(st, full, anchor);
}
BENCHMARK(BM_LanFloodPageOpenToAllCards)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
