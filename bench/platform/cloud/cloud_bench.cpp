// One cloud command round trip ("UserInfo") on loopback against orva-sim, with the TLS
// connection already up. Goal: median under 5 ms. Run under scripts/netns-run: the
// simulator binds its fixed addresses and ports in the namespace.
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"

#include "simprocess.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<orvatest::SimProcess> g_sim;

bool setUp() {
  if (g_sim) return true;
  if (!std::getenv("ORVA_NETNS")) {
    std::fprintf(stderr, "run me under scripts/netns-run\n");
    return false;
  }
  g_sim = std::make_unique<orvatest::SimProcess>();
  if (!g_sim->start()) {
    std::fprintf(stderr, "orva-sim: %s\n", g_sim->error().c_str());
    return false;
  }
  g_sim->call("cloud.add_account", R"({"user":"bench@example.test","password":"bench-pw1"})");
  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  COrvaInitLib("127.0.0.10", "127.0.0.11");
  char id[48];
  return COrvaLogIn("bench@example.test", "bench-pw1", "1", "ZH_CN", "1,2,1,1", id) == 0;
}

void BM_CloudCommandRoundTrip(benchmark::State &state) {
  if (!setUp()) {
    state.SkipWithError("no simulated cloud");
    return;
  }
  UserInf info;
  if (COrvaUserInfo("bench@example.test", &info) != 0) {  // the connection is up from here on
    state.SkipWithError("UserInfo failed");
    return;
  }
  for (auto _ : state) {
    if (COrvaUserInfo("bench@example.test", &info) != 0) state.SkipWithError("UserInfo failed");
  }
}
BENCHMARK(BM_CloudCommandRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
