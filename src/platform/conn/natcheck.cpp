// The NAT check: a library thread that finds the NAT server through the connection
// policy, tests the own NAT type against it and reports the result, and tests again when
// the result goes out of date. Connects read the result (the P2P road needs it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "conn/remote.h"
#include "conn/roads.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"
#include "runtime/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(200);
constexpr int kLookupRetryTicks = 121;  // about 24 s between lookups
constexpr int kUploadRetryTicks = 61;   // about 12 s between uploads
constexpr int kTestRetryTicks = 150;    // 30 s after a test without a verdict
constexpr auto kIdle = std::chrono::milliseconds(300);
constexpr int kMaxFailedTests = 3;

struct NatCheck {
  std::mutex mu;  // guards every field below and wakes the thread through cv
  std::condition_variable cv;
  bool run = false;
  bool policy_set = false;
  orva_natinfo info{ORVA_NAT_UNKNOWN, 0, 0, 0, 0};
  bool valid = false;
  int failed_tests = 0;
  int test_socket = -1;  // the test's socket while it runs (shut down to end it at stop)
  std::thread th;
};

NatCheck &nc() {
  static NatCheck *n = new NatCheck;  // lives for the process: the thread may outlive main's locals
  return *n;
}

std::string public_user() { return orva::config_get(ORVA_CFG_CONN_PUBLIC_USER, ORVA_CFG_CONN_PUBLIC_USER_DEF); }
std::string public_pass() { return orva::config_get(ORVA_CFG_CONN_PUBLIC_PASS, ORVA_CFG_CONN_PUBLIC_PASS_DEF); }

// Sleeps for ticks steps of 200 ms, or less when stopped or when wake() says so.
template <class Wake>
void pause(std::unique_lock<std::mutex> &l, int ticks, Wake wake) {
  NatCheck &n = nc();
  n.cv.wait_for(l, ticks * kTick, [&] { return !n.run || wake(); });
}

// One test: own address toward the NAT server, a socket there, the two-stage test.
// True with a verdict in *out.
bool run_test(uint32_t nat_ip, uint16_t nat_port, orva_natinfo *out) {
  NatCheck &n = nc();
  uint32_t lip = 0;
  uint16_t lport = 0;
  if (!orvagetlocaladdr(&lip, &lport, nat_ip, nat_port)) return false;
  int fd = orvacreateudpsock(lip, 0);
  if (fd < 0) return false;
  sockaddr_in sa{};
  socklen_t sl = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &sl);
  {
    std::lock_guard<std::mutex> l(n.mu);
    if (!n.run) {
      orvaclosesock(fd);
      return false;
    }
    n.test_socket = fd;
  }
  orva_natinfo info{ORVA_NAT_UNKNOWN, lip, ntohs(sa.sin_port), 0, 0};
  const std::string user = public_user(), pass = public_pass();
  bool ok = orvanatcheck(fd, orva_next_trans_id(), orvaconn_time_budget(), orvaconn_encrypt_flag(), &info, nat_ip,
                         nat_port, ORVA_AUTH_USER, "", "", user.c_str(), pass.c_str());
  {
    std::lock_guard<std::mutex> l(n.mu);
    n.test_socket = -1;
  }
  orvaclosesock(fd);
  *out = info;
  return ok;
}

// log name: thnatcheckv2
void th_natcheck_v2() {
  NatCheck &n = nc();
  dbg("thnatcheckv2:[%lu] thread start\n", static_cast<unsigned long>(pthread_self()));
  uint32_t nat_ip = 0;
  uint16_t nat_port = 0;
  bool have_server = false;
  bool upload_pending = false;
  std::unique_lock<std::mutex> l(n.mu);
  while (n.run) {
    if (!have_server) {
      // No lookup goes to an unset policy address: wait for the address first.
      if (!n.policy_set) {
        n.cv.wait(l, [&] { return !n.run || n.policy_set; });
        continue;
      }
      l.unlock();
      have_server = orvaconngetnatsrv(&nat_ip, &nat_port) == 0;
      l.lock();
      if (!have_server) pause(l, kLookupRetryTicks, [] { return false; });
      continue;
    }
    if (n.valid) {
      if (upload_pending) {
        pause(l, kUploadRetryTicks, [&] { return !n.valid; });
        if (!n.run || !n.valid) continue;
        l.unlock();
        upload_pending = orvaconnputnatinfo(nat_ip, nat_port) != 0;
        l.lock();
      } else {
        n.cv.wait_for(l, kIdle, [&] { return !n.run || !n.valid; });
      }
      continue;
    }
    if (n.failed_tests >= kMaxFailedTests) {
      // Connects go on with what they have rather than wait for a verdict that will not come.
      n.valid = true;
      upload_pending = false;
      n.cv.notify_all();
      continue;
    }
    n.failed_tests++;
    l.unlock();
    orva_natinfo info{};
    bool ok = run_test(nat_ip, nat_port, &info);
    l.lock();
    if (!n.run) break;
    if (ok && info.nat_type >= ORVA_NAT_OPEN_IP && info.nat_type <= ORVA_NAT_DYNAMIC_IP) {
      dbg("thnatcheckv2 nat type %s\n", orva_nat_type_name(info.nat_type));
      n.info = info;
      n.failed_tests = 0;
      n.valid = true;
      n.cv.notify_all();
      l.unlock();
      upload_pending = orvaconnputnatinfo(nat_ip, nat_port) != 0;
      l.lock();
    } else {
      dbg("thnatcheckv2 %s\n", ok && info.nat_type == ORVA_NAT_UNKNOWN ? "UnKnown_NAT_TYPE   NatCheck failed"
                                                                       : orva_nat_type_name(info.nat_type));
      if (ok) n.info = info;
      pause(l, kTestRetryTicks, [] { return false; });
    }
  }
  dbg("thnatcheckv2:[%lu] thread exit\n", static_cast<unsigned long>(pthread_self()));
}

}  // namespace

// log name: orvaconninit
bool orvaconn_natcheck_start(void) {
  NatCheck &n = nc();
  std::lock_guard<std::mutex> l(n.mu);
  if (n.th.joinable()) return true;
  n.run = true;
  n.valid = false;
  n.failed_tests = 0;
  n.info = orva_natinfo{ORVA_NAT_UNKNOWN, 0, 0, 0, 0};
  n.policy_set = orvaconn_connpolicy_ip() != 0;
  try {
    n.th = std::thread(th_natcheck_v2);
  } catch (const std::exception &e) {
    dbg("orvaconninit pthread_create th_natcheck_v2 failed: %s\n", e.what());
    n.run = false;
    return false;
  }
  return true;
}

void orvaconn_natcheck_stop(void) {
  NatCheck &n = nc();
  {
    std::lock_guard<std::mutex> l(n.mu);
    n.run = false;
    // A test under way waits on its socket: wake it.
    if (n.test_socket >= 0) ::shutdown(n.test_socket, SHUT_RDWR);
  }
  n.cv.notify_all();
  if (n.th.joinable()) n.th.join();
  std::lock_guard<std::mutex> l(n.mu);
  n.valid = false;
}

bool orvaconn_nat_valid(void) {
  NatCheck &n = nc();
  std::lock_guard<std::mutex> l(n.mu);
  return n.valid;
}

void orvaconn_nat_invalidate(void) {
  NatCheck &n = nc();
  {
    std::lock_guard<std::mutex> l(n.mu);
    n.valid = false;
  }
  n.cv.notify_all();
}

orva_natinfo orvaconn_nat_info(void) {
  NatCheck &n = nc();
  std::lock_guard<std::mutex> l(n.mu);
  return n.info;
}

bool orvaconn_nat_wait_valid(uint32_t timeout_ms) {
  NatCheck &n = nc();
  std::unique_lock<std::mutex> l(n.mu);
  return n.cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return n.valid; });
}

void orvaconn_natcheck_policy_set(void) {
  NatCheck &n = nc();
  {
    std::lock_guard<std::mutex> l(n.mu);
    n.policy_set = true;
  }
  n.cv.notify_all();
}

// log name: orvaconnnatcheck
int orvaconngetnatsrv(uint32_t *ip, uint16_t *port) {
  const std::string user = public_user(), pass = public_pass();
  const uint32_t kinds[] = {ORVA_SRV_NAT};
  for (int t = 0; t < 2 && !orvaconn_stopping(); ++t) {
    c2sGetServ_RpcResponse rsp;
    const uint16_t p = orvaconn_connpolicy_port();
    if (orvagetsrv_once(orvaconn_connpolicy_ip(), p, orvaconn_time_budget(), orvaconn_encrypt_flag(), &rsp,
                        ORVA_AUTH_USER, "", "", user.c_str(), pass.c_str(), 1, kinds)) {
      bool found = false;
      for (pb_size_t i = 0; i < rsp.srvs_count; ++i) {
        if (rsp.srvs[i].srv_type != ORVA_SRV_NAT || rsp.srvs[i].srv_port > 65535) continue;
        *ip = orva_ip_from_text(rsp.srvs[i].srv_ip);
        *port = static_cast<uint16_t>(rsp.srvs[i].srv_port);
        found = true;
      }
      return found && *ip && *port ? 0 : -1;
    }
    const uint16_t next = orvaconn_connpolicy_next_port();
    dbg("orvaconnnatcheck orvagetsrv [%u] port failed try next port[%u]\n", static_cast<unsigned>(p),
        static_cast<unsigned>(next));
  }
  return -1;
}

int orvaconnputnatinfo(uint32_t ip, uint16_t port) {
  const std::string user = public_user(), pass = public_pass();
  const orva_natinfo info = orvaconn_nat_info();
  int r = orvaputnatinfo(ip, port, orvaconn_time_budget(), orvaconn_encrypt_flag(), ORVA_AUTH_USER, "", "",
                         user.c_str(), pass.c_str(), 0, 0, 0, "", info.nat_type, info.local_ip, info.local_port,
                         info.outside_ip, info.outside_port);
  if (r == 0 || r == 2) {
    dbg("orvaconnputnatinfo success\n");
    return 0;
  }
  dbg("orvaconnputnatinfo failed:%d\n", r);
  return -1;
}
