// Library-wide state of the connection library: start and stop, time budget, encrypt
// flag, the connection-policy server.
#include <arpa/inet.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "conn/conn.h"
#include "conn/roads.h"
#include "conn/srvport.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

namespace {
std::mutex g_init_lock;
std::atomic<bool> g_inited{false};
std::atomic<bool> g_stopping{false};
std::atomic<uint32_t> g_budget{0};
std::atomic<uint32_t> g_connpolicy_ip{0};
std::atomic<uint16_t> g_connpolicy_port{0};

uint32_t configured_budget() {
  long v = orva::config_get_int(ORVA_CFG_CONN_TIME_BUDGET_US, ORVA_CFG_CONN_TIME_BUDGET_US_DEF);
  return v > 0 ? static_cast<uint32_t>(v) : ORVA_CFG_CONN_TIME_BUDGET_US_DEF;
}
}  // namespace

uint32_t orvaconn_time_budget(void) {
  uint32_t b = g_budget.load();
  return b ? b : configured_budget();
}

uint32_t orvaconn_encrypt_flag(void) { return 1; }

bool orvaconn_stopping(void) { return g_stopping.load(); }

uint32_t orvaconn_connpolicy_ip(void) { return g_connpolicy_ip.load(); }

uint16_t orvaconn_connpolicy_port(void) { return g_connpolicy_port.load(); }

int lib_orvaeucconn_init(void) {
  std::lock_guard<std::mutex> lock(g_init_lock);
  if (g_inited.load()) {
    dbg("orvaconninit already init\n");
    return 0;
  }
  if (orvarudp_init() != 0) {
    dbg("orvaconninit orvarudp_init failed\n");
    return -1;
  }
  g_stopping.store(false);
  g_budget.store(configured_budget());
  orvasrvport_initconnpolicyports(ORVA_PORT_CONNPOLICY_BASE);
  g_connpolicy_port.store(orvasrvport_getconnpolicyport());
  orvasrvport_initrelayports(ORVA_PORT_RELAY_BASE);
  orvasrvport_initp2pports(ORVA_PORT_P2P_BASE);
  g_inited.store(true);
  return 0;
}

void lib_orvaeucconn_deinit(void) {
  std::lock_guard<std::mutex> lock(g_init_lock);
  if (!g_inited.load()) return;
  g_stopping.store(true);
  orvasrvport_deinitconnpolicyports();
  orvasrvport_deinitrelayports();
  orvasrvport_deinitp2pports();
  g_budget.store(0);
  g_inited.store(false);
}

int lib_orvaeucconn_setconnpolicy(const char *ipv4) {
  if (!ipv4) {
    dbg("lib_orvaeucconn_setconnpolicy Invalid param\n");
    return -1;
  }
  struct in_addr a;
  int r = inet_pton(AF_INET, ipv4, &a);
  if (r < 0) {
    dbg("EAFNOSUPPORT: %s\n", strerror(errno));
    return -1;
  }
  if (r == 0) {
    dbg("\"%s\" is not a valid IPv4 address\n", ipv4);
    return -1;
  }
  g_connpolicy_ip.store(ntohl(a.s_addr));
  return 0;
}

orvaconn *lib_orvaeucconn_localconnect(const char *device_id, const char *user_name,
                                       const char *user_pass, const char *ipv4, uint16_t port) {
  return orvalocalconnconect(device_id, user_name, user_pass, ipv4, port);
}

orvaconn *lib_orvaeucconn_none(void) { return nullptr; }
