// Library-wide state of the connection library: start and stop, time budget, encrypt
// flag, the connection-policy server.
#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "conn/conn.h"
#include "conn/remote.h"
#include "conn/roads.h"
#include "conn/srvport.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/sockets.h"

namespace {
std::mutex g_init_lock;
std::atomic<bool> g_inited{false};
std::atomic<bool> g_stopping{false};
// Zero means the library is not started; orvaconn_time_budget then reads the configuration on each
// call instead of using this cached value.
std::atomic<uint32_t> g_budget{0};
std::atomic<uint32_t> g_connpolicy_ip{0};
std::atomic<uint16_t> g_connpolicy_port{0};

uint32_t configured_budget() {
  long v = orva::config_get_int(ORVA_CFG_CONN_TIME_BUDGET_US, ORVA_CFG_CONN_TIME_BUDGET_US_DEF);
  // A configured budget of zero or below is replaced by the default, so callers never get a zero
  // budget from here.
  return v > 0 ? static_cast<uint32_t>(v) : ORVA_CFG_CONN_TIME_BUDGET_US_DEF;
}
}  // namespace

uint32_t orvaconn_time_budget(void) {
  uint32_t b = g_budget.load();
  // Before init, or after deinit has reset the cache to zero, the configured value is read again
  // on every call.
  return b ? b : configured_budget();
}

uint32_t orvaconn_encrypt_flag(void) { return 1; }

bool orvaconn_stopping(void) { return g_stopping.load(); }

uint32_t orvaconn_connpolicy_ip(void) { return g_connpolicy_ip.load(); }

uint16_t orvaconn_connpolicy_port(void) { return g_connpolicy_port.load(); }

// Takes the next port from the connection-policy port pool and makes it the current port, so later
// calls to orvaconn_connpolicy_port return it.
uint16_t orvaconn_connpolicy_next_port(void) {
  uint16_t next = orvasrvport_getconnpolicyport();
  g_connpolicy_port.store(next);
  return next;
}

static int orvaconninit(void) {
  // The lock serialises init and deinit; a repeated init returns 0 and changes nothing.
  std::lock_guard<std::mutex> lock(g_init_lock);
  if (g_inited.load()) {
    dbg("orvaconninit already init\n");
    return 0;
  }
  // On this failure g_inited stays false, so a later init tries again from the start.
  if (orvarudp_init() != 0) {
    dbg("orvaconninit orvarudp_init failed\n");
    return -1;
  }
  // Cleared before the threads start, so a stop flag left by an earlier deinit does not end them
  // at once.
  g_stopping.store(false);
  g_budget.store(configured_budget());
  // The policy pool must exist before its first port is read on the next line.
  orvasrvport_initconnpolicyports(ORVA_PORT_CONNPOLICY_BASE);
  g_connpolicy_port.store(orvasrvport_getconnpolicyport());
  orvasrvport_initrelayports(ORVA_PORT_RELAY_BASE);
  orvasrvport_initp2pports(ORVA_PORT_P2P_BASE);
  // Both threads are optional: connects go on without them (v1 for every device, no P2P).
  if (!orvaconn_natcheck_start()) dbg("orvaconninit the NAT check did not start\n");
  if (!orvaconn_pretreatment_start()) dbg("orvaconninit no connection table, no pretreatment\n");
  g_inited.store(true);
  return 0;
}

static void orvaconndeinit(void) {
  std::lock_guard<std::mutex> lock(g_init_lock);
  if (!g_inited.load()) return;
  // The stop flag is raised before the threads are stopped and the port pools are released.
  g_stopping.store(true);
  orvaconn_pretreatment_stop();
  orvaconn_natcheck_stop();
  orvasrvport_deinitconnpolicyports();
  orvasrvport_deinitrelayports();
  orvasrvport_deinitp2pports();
  // Resetting the cache makes orvaconn_time_budget fall back to the configuration.
  g_budget.store(0);
  g_inited.store(false);
}

int lib_orvaeucconn_init(void) { return orvaconninit(); }

void lib_orvaeucconn_deinit(void) { orvaconndeinit(); }

int lib_orvaeucconn_setconnpolicy(const char *ipv4) {
  if (!ipv4) {
    dbg("lib_orvaeucconn_setconnpolicy Invalid param\n");
    return -1;
  }
  uint32_t ip = 0;
  // When parsing fails, the stored policy address keeps its old value.
  if (orva_ipv4_setting(ipv4, &ip) != 0) return -1;
  g_connpolicy_ip.store(ip);
  // The NAT check is told only after the new address is stored, so it reads the new value.
  orvaconn_natcheck_policy_set();
  return 0;
}

orvaconn *lib_orvaeucconn_localconnect(const char *device_id, const char *user_name, const char *user_pass,
                                       const char *ipv4, uint16_t port) {
  return orvalocalconnconect(device_id, user_name, user_pass, ipv4, port);
}

orvaconn *lib_orvaeucconn_none(void) { return nullptr; }
