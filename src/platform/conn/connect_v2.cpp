// Connect v2 and what it learns from: the connection table (one entry per device and
// credentials) filled by the pretreatment thread, which asks the platform for connection
// hints in batches of four devices and probes each device's LAN and UPnP addresses.
//
// Locks: a key's stripe mutex only around the table operation on that key. The list mutex
// guards the pending list, and a pass holds it from start to end, its lookups and probe
// threads included: listing devices, and a connect that does not find its device, wait
// for the pass under way. The probes take stripes under the pass, so nobody may wait for
// the list while holding a stripe (a listing that did: it waits for the pass, the pass
// joins a probe, the probe waits for that stripe). A library stop ends the pass's lookup
// and probes at once (their waits observe the pretreatment's stop) before it takes the
// list.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "conn/remote.h"
#include "conn/roads.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/hash.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBuckets = 64;
constexpr int kStripes = 16;
constexpr size_t kBatch = 4;
constexpr auto kPassPause = std::chrono::milliseconds(300);
constexpr auto kStep = std::chrono::milliseconds(200);

struct Pretreatment {
  // The table exists; set at start, cleared at stop before the table goes (which holds
  // every stripe, so no lookup is under way on it).
  std::atomic<bool> table_ok{false};
  orva_hash_table table{};
  std::mutex stripes[kStripes];

  std::mutex list_mu;  // guards everything below, held by a whole pass; list_cv signals changes
  std::condition_variable list_cv;
  std::list<mslive_dev> pending;
  bool run = false;
  uint64_t passes = 0;
  std::thread th;
  // Ends the pass's network waits (lookup, probes) at once when the library stops.
  std::unique_ptr<orva::sys::Stop> stop;
  int fail_queuing = 0;  // test hook: queuings that find no memory

  std::atomic<uint32_t> last_outside_ip{0};
};

Pretreatment &pt() {
  static Pretreatment *p = new Pretreatment;  // lives for the process
  return *p;
}

void copy_text(char *dst, size_t size, const char *src) {
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The table's key: id, user and password with a separator that none of them can hold,
// so two different triples never make one key.
std::string make_key(const char *id, const char *user, const char *pass) {
  std::string k;
  k.reserve(170);
  k.append(id ? id : "").push_back('\x1f');
  k.append(user ? user : "").push_back('\x1f');
  k.append(pass ? pass : "");
  return k;
}

uint32_t orva_conn_hash_hash(const void *key) {
  const char *k = static_cast<const char *>(key);
  return orva_lookup2(k, std::strlen(k), 0xdeadbeefu);
}
bool orva_conn_hash_compare(const void *stored, const void *key) {
  if (!stored || !key) {
    dbg("orva_conn_hash_compare key missing\n");
    return false;
  }
  return std::strcmp(static_cast<const char *>(stored), static_cast<const char *>(key)) == 0;
}
void *orva_conn_hash_copy_key(const void *key) {
  const char *k = static_cast<const char *>(key);
  size_t n = std::strlen(k);
  auto *c = new (std::nothrow) char[n + 1];
  if (c) std::memcpy(c, k, n + 1);
  return c;
}
void orva_conn_hash_delete_key(void *key) { delete[] static_cast<char *>(key); }
void orva_conn_delete_rec_callback(void *rec) { delete static_cast<orvaconnhelp *>(rec); }

std::mutex &stripe_of(const std::string &key) {
  return pt().stripes[orva_conn_hash_hash(key.c_str()) & (kStripes - 1)];
}

bool table_find(const std::string &key, orvaconnhelp *out) {
  Pretreatment &p = pt();
  if (!p.table_ok) return false;
  std::lock_guard<std::mutex> l(stripe_of(key));
  if (!p.table_ok) return false;
  void *rec = nullptr;
  if (orva_hash_find(&p.table, key.c_str(), &rec) != ORVA_HASH_OK) return false;
  if (out) *out = *static_cast<orvaconnhelp *>(rec);
  return true;
}

bool table_remove(const std::string &key) {
  Pretreatment &p = pt();
  if (!p.table_ok) return false;
  std::lock_guard<std::mutex> l(stripe_of(key));
  if (!p.table_ok) return false;
  return orva_hash_delete(&p.table, key.c_str()) == ORVA_HASH_OK;
}

// Stores a probed record (the table takes it over, or it is freed).
void table_store(orvaconnhelp *rec) {
  Pretreatment &p = pt();
  if (!p.table_ok) {
    delete rec;
    return;
  }
  const std::string key = make_key(rec->info.device_id, rec->user_name, rec->user_pass);
  std::lock_guard<std::mutex> l(stripe_of(key));
  if (!p.table_ok) {
    delete rec;
    return;
  }
  void *old = nullptr;
  if (orva_hash_find(&p.table, key.c_str(), &old) == ORVA_HASH_OK) {
    *static_cast<orvaconnhelp *>(old) = *rec;
    delete rec;
    return;
  }
  if (orva_hash_insert(&p.table, key.c_str(), rec) != ORVA_HASH_OK) delete rec;
}

// One probe: a TCP connection to the address within the budget.
bool reachable(const char *ip_text, uint32_t port) {
  uint32_t ip = orva_ip_from_text(ip_text);
  if (!ip || !port || port > 65535) return false;
  uint32_t budget = orvaconn_time_budget();
  int fd = orvacreatetcpsock_timeout(ip, port, nullptr, nullptr, &budget);
  if (fd < 0) return false;
  orvaclosesock(fd);
  return true;
}

void th_checkconnhelp(orvaconnhelp *rec, orva::sys::Stop *stop) {
  orva::sys::bind_stop(stop);
  const ConnHelpInfo &i = rec->info;
  const uint32_t own_outside = pt().last_outside_ip.load();
  const bool same_outside = own_outside != 0 && orva_ip_from_text(i.outside_ip) == own_outside;
  if (i.has_device_ver && orva_version_compare(i.device_ver, "0.0.5") > 0 &&
      (same_outside || i.nat_type == ORVA_NAT_OPEN_IP || i.nat_type == ORVA_NAT_FULL_CONE))
    rec->local_usable = reachable(i.local_ip, i.local_port) ? 1 : 0;
  if (i.upnp_status == 1 && i.has_upnp_ipaddr && i.has_upnp_port)
    rec->upnp_usable = reachable(i.upnp_ipaddr, i.upnp_port) ? 1 : 0;
  table_store(rec);
  orva::sys::bind_stop(nullptr);
}

// One GetConnHelp for up to four devices, then a probe thread per answered device.
// log name: orvaconngetconnhelp
void treat_batch(const mslive_dev *batch, size_t count, orva::sys::Stop *stop) {
  Pretreatment &p = pt();
  orva_devid_slot ids[kBatch];
  std::memset(ids, 0, sizeof ids);
  for (size_t k = 0; k < count; ++k) copy_text(ids[k], sizeof ids[k], batch[k].device_id);
  const std::string user = orva::config_get(ORVA_CFG_CONN_PUBLIC_USER, ORVA_CFG_CONN_PUBLIC_USER_DEF);
  const std::string pass = orva::config_get(ORVA_CFG_CONN_PUBLIC_PASS, ORVA_CFG_CONN_PUBLIC_PASS_DEF);
  GetConnHelp_RpcResponse rsp;
  if (!orvagetconnhelp_once(orvaconn_connpolicy_ip(), orvaconn_connpolicy_port(), orvaconn_time_budget(), user.c_str(),
                            pass.c_str(), static_cast<uint32_t>(count), ids, &rsp)) {
    dbg("orvaconngetconnhelp orvagetnetinfo_once failed\n");
    return;
  }
  const uint32_t outside = orva_ip_from_text(rsp.outside_ip);
  const uint32_t last = p.last_outside_ip.exchange(outside);
  // The first answer is a change from none as well: the NAT check tests again.
  if (outside != last) {
    char a[16], b[16];
    orva_ip_to_text(outside, a);
    orva_ip_to_text(last, b);
    dbg("orvaconngetconnhelp found outside_ip change [%s] vs [%s]\n", a, b);
    orvaconn_nat_invalidate();
  }
  std::vector<std::thread> probes;
  for (pb_size_t e = 0; e < rsp.infos_count; ++e) {
    const ConnHelpInfo &info = rsp.infos[e];
    // An entry belongs to the batch device of the same id; the platform's order is not relied on.
    const mslive_dev *dev = nullptr;
    for (size_t k = 0; k < count; ++k)
      if (std::strcmp(batch[k].device_id, info.device_id) == 0) dev = &batch[k];
    if (!dev) {
      dbg("orvaconngetconnhelp answer for %s that was not asked for, ignored\n", info.device_id);
      continue;
    }
    auto *rec = new (std::nothrow) orvaconnhelp();
    if (!rec) {
      dbg("orvaconngetconnhelp calloc orvaconnhelp failed\n");
      std::this_thread::sleep_for(kPassPause);
      continue;
    }
    rec->info = info;
    copy_text(rec->user_name, sizeof rec->user_name, dev->user_name);
    copy_text(rec->user_pass, sizeof rec->user_pass, dev->user_pass);
    dbg("orvaconngetconnhelp %s nat[%u] ver[%s] upnp[%u]\n", info.device_id, info.nat_type,
        info.has_device_ver ? info.device_ver : "", info.upnp_status);
    try {
      probes.emplace_back(th_checkconnhelp, rec, stop);
    } catch (const std::exception &) {
      dbg("orvaconngetconnhelp pthread_create th_checkconnhelp failed\n");
      delete rec;
    }
  }
  for (std::thread &t : probes) t.join();
  dbg("GETCONNHELPINFO SUCCESS\n");
}

void th_pretreatment(orva::sys::Stop *stop) {
  Pretreatment &p = pt();
  orva::sys::bind_stop(stop);
  dbg("th_pretreatment:[%lu] thread start\n", static_cast<unsigned long>(pthread_self()));
  std::unique_lock<std::mutex> l(p.list_mu);
  while (p.run) {
    p.list_cv.wait(l, [&] { return !p.run || !p.pending.empty(); });
    if (!p.run) break;
    // The pass: devices leave the list from its head in batches of four (the last one
    // smaller), each batch asked about and probed before the next, all under the list.
    mslive_dev batch[kBatch];
    size_t n = 0;
    while (!p.pending.empty() && !orvaconn_stopping() && !stop->requested()) {
      batch[n++] = p.pending.front();
      p.pending.pop_front();
      if (n == kBatch || p.pending.empty()) {
        treat_batch(batch, n, stop);
        n = 0;
      }
    }
    p.passes++;
    p.list_cv.notify_all();
    p.list_cv.wait_for(l, kPassPause, [&] { return !p.run; });
  }
  dbg("th_pretreatment:[%lu] thread exit\n", static_cast<unsigned long>(pthread_self()));
  orva::sys::bind_stop(nullptr);
}

// Queues copies of the devices that the table does not know yet at the tail of the list,
// all at once, so one pass sees the whole list (and asks for it in batches of four); a
// pass under way is waited for. A device already waiting is queued again: a connect that
// found no record, or whose record failed it, asks for a fresh one. The table is looked
// at before the list is taken, never under it (see the locks above). False without memory.
// log name: orvaconnsetdevicelist
bool queue_devices(const mslive_dev *devs, int count) {
  Pretreatment &p = pt();
  std::vector<mslive_dev> fresh;
  try {
    fresh.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc &) {
    dbg("orvaconnsetdevicelist calloc mslive_dev failed mem size:%zu\n", static_cast<size_t>(count) * sizeof *devs);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    mslive_dev c;
    std::memset(&c, 0, sizeof c);
    copy_text(c.device_id, sizeof c.device_id, devs[i].device_id);
    copy_text(c.user_name, sizeof c.user_name, devs[i].user_name);
    copy_text(c.user_pass, sizeof c.user_pass, devs[i].user_pass);
    c.is_media = devs[i].is_media;
    if (!c.device_id[0]) continue;
    if (table_find(make_key(c.device_id, c.user_name, c.user_pass), nullptr)) {
      dbg("orvaconnsetdevicelist device_id: %s already exist\n", c.device_id);
      continue;
    }
    fresh.push_back(c);
  }
  std::lock_guard<std::mutex> l(p.list_mu);
  // Stopped (or never started): nothing would treat them, and the next start must not
  // meet another life's devices.
  if (!p.run) return true;
  if (p.fail_queuing > 0) {
    p.fail_queuing--;
    dbg("orvaconnsetdevicelist calloc mslive_dev failed mem size:%zu\n", sizeof(mslive_dev));
    return false;
  }
  for (const mslive_dev &c : fresh) {
    try {
      p.pending.push_back(c);
    } catch (const std::bad_alloc &) {
      dbg("orvaconnsetdevicelist calloc mslive_dev failed mem size:%zu\n", sizeof c);
      p.list_cv.notify_all();
      return false;
    }
  }
  p.list_cv.notify_all();
  return true;
}

void queue_one(const char *id, const char *user, const char *pass) {
  mslive_dev d;
  std::memset(&d, 0, sizeof d);
  copy_text(d.device_id, sizeof d.device_id, id);
  copy_text(d.user_name, sizeof d.user_name, user);
  copy_text(d.user_pass, sizeof d.user_pass, pass);
  queue_devices(&d, 1);
}

}  // namespace

int orvaconnsetdevicelist(int count, const mslive_dev *devs) {
  if (!devs) {
    dbg("orvaconnsetdevicelist devs_info invalid\n");
    return -1;
  }
  if (count <= 0 || !pt().table_ok) return 0;
  return queue_devices(devs, count) ? 0 : -1;
}

int lib_orvaeucconn_setdevicelist(int count, const mslive_dev *devs) { return orvaconnsetdevicelist(count, devs); }

// log name: orvaconninit
bool orvaconn_pretreatment_start(void) {
  Pretreatment &p = pt();
  if (p.th.joinable()) return true;
  p.table = orva_hash_table{};
  p.table.compare = orva_conn_hash_compare;
  p.table.hash = orva_conn_hash_hash;
  p.table.copy_key = orva_conn_hash_copy_key;
  p.table.delete_key = orva_conn_hash_delete_key;
  p.table.delete_rec = orva_conn_delete_rec_callback;
  p.table.bucket_count = kBuckets;
  if (orva_hash_init(&p.table) != ORVA_HASH_OK) {
    dbg("orvaconninit orva_hash_init failed, no pretreatment\n");
    p.table_ok.store(false);
    return false;
  }
  p.table_ok.store(true);
  p.last_outside_ip.store(0);
  p.stop.reset(new (std::nothrow) orva::sys::Stop);
  {
    std::lock_guard<std::mutex> l(p.list_mu);
    p.run = p.stop != nullptr;
    p.passes = 0;
  }
  if (!p.stop) {
    dbg("orvaconninit calloc stop failed, no pretreatment\n");
    return true;
  }
  try {
    p.th = std::thread(th_pretreatment, p.stop.get());
  } catch (const std::exception &e) {
    dbg("orvaconninit pthread_create th_pretreatment failed: %s\n", e.what());
    std::lock_guard<std::mutex> l(p.list_mu);
    p.run = false;
  }
  return true;
}

void orvaconn_pretreatment_stop(void) {
  Pretreatment &p = pt();
  // A pass holds the list while it asks and probes: its waits end first, so the list is
  // free at once.
  if (p.stop) p.stop->request();
  {
    std::lock_guard<std::mutex> l(p.list_mu);
    p.run = false;
  }
  p.list_cv.notify_all();
  if (p.th.joinable()) p.th.join();
  p.stop.reset();
  {
    std::lock_guard<std::mutex> l(p.list_mu);
    p.pending.clear();
    p.fail_queuing = 0;
  }
  if (p.table_ok.exchange(false)) {
    std::unique_lock<std::mutex> all[kStripes];
    for (int i = 0; i < kStripes; ++i) all[i] = std::unique_lock<std::mutex>(p.stripes[i]);
    orva_hash_destroy(&p.table);
  }
  p.last_outside_ip.store(0);
}

uint32_t orvaconn_last_outside_ip(void) { return pt().last_outside_ip.load(); }

uint64_t orvaconn_pretreatment_passes(void) {
  Pretreatment &p = pt();
  std::lock_guard<std::mutex> l(p.list_mu);
  return p.passes;
}

bool orvaconn_pretreatment_wait_idle(uint32_t timeout_ms) {
  Pretreatment &p = pt();
  std::unique_lock<std::mutex> l(p.list_mu);
  return p.list_cv.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] { return p.pending.empty(); });
}

void orvaconn_pretreatment_fail_queuing(int n) {
  Pretreatment &p = pt();
  std::lock_guard<std::mutex> l(p.list_mu);
  p.fail_queuing = n;
}

bool orvaconn_table_get(const char *device_id, const char *user_name, const char *user_pass, orvaconnhelp *out) {
  return table_find(make_key(device_id, user_name, user_pass), out);
}

// log names: orvaconnchecknatinvalid, orvaconndelrecfromtbl
orvaconn *orvaconnconect_v2(const char *device_id, const char *user_name, const char *user_pass) {
  const char *fn = __func__;
  if (!device_id || !*device_id || strnlen(device_id, ORVA_DEVICE_ID_MAX + 1) > ORVA_DEVICE_ID_MAX || !user_name ||
      !user_pass)
    return orvaconnconect(device_id, user_name, user_pass);  // refuses them (3000)
  const std::string key = make_key(device_id, user_name, user_pass);
  orvaconnhelp h;
  if (!table_find(key, &h)) {
    dbg("\33[34morvaconnconect_v2 orva_hash_find not found access v1_connnect\33[0m\n");
    queue_one(device_id, user_name, user_pass);
    return orvaconnconect(device_id, user_name, user_pass);
  }
  orvaconn *conn = orvaconn_new();
  if (!conn) return nullptr;
  copy_text(conn->device_id, sizeof conn->device_id, device_id);
  copy_text(conn->user_name, sizeof conn->user_name, user_name);
  copy_text(conn->user_pass, sizeof conn->user_pass, user_pass);
  copy_text(conn->device_ver, sizeof conn->device_ver, h.info.has_device_ver ? h.info.device_ver : "");
  for (const char *ip : {h.info.local_ip, h.info.outside_ip, h.info.upnp_ipaddr})
    if (uint32_t a = orva_ip_from_text(ip)) orvaconn_add_known_ip(conn, a);

  auto *w = new (std::nothrow) orvausrconn();
  if (!w) {
    conn->err_code.store(ORVA_CONN_ERR_NOMEM);
    return conn;
  }
  w->sock = -1;
  // Takes a road, confirms it with the device and reports.
  auto finish = [&](orvausrconn *cand) {
    orvausrconn_take(w, cand);
    conn->winner = w;
    conn->decided.store(1);
    if (orvaconnhandshake(conn, conn->device_ver, conn->device_id) != 0) {
      dbg("%s orvaconnhandshake failed [%d]\n", fn, conn->err_code.load());
      return conn;
    }
    conn->err_code.store(0);
    dbg("\33[32m%s success type:%d!!!\33[0m\n", fn, static_cast<int>(conn->winner->conn_type));
    return conn;
  };
  enum class Next { Relay, Fallback } next = Next::Fallback;

  if (h.local_usable) {
    char u[33], p[33];
    orva_lan_credentials(device_id, u, p);
    uint32_t ip = orva_ip_from_text(h.info.local_ip);
    int r = ip && h.info.local_port <= 65535
                ? orvaeucconnbylocal(conn, ip, static_cast<uint16_t>(h.info.local_port), u, p)
                : -1;
    std::memset(u, 0, sizeof u);
    std::memset(p, 0, sizeof p);
    if (r == 0) return finish(&conn->cand_local);
  } else if (h.upnp_usable) {
    copy_text(conn->p2pinit.upnp_ipaddr, sizeof conn->p2pinit.upnp_ipaddr, h.info.upnp_ipaddr);
    conn->p2pinit.has_upnp_ipaddr = true;
    conn->p2pinit.upnp_port = h.info.upnp_port;
    conn->p2pinit.has_upnp_port = true;
    conn->p2pinit.upnp_status = 1;
    conn->p2pinit.has_upnp_status = true;
    if (orvaeucconnbyp2pupnp(conn) == 0) return finish(&conn->cand_upnp);
  } else {
    const orva_natinfo own = orvaconn_nat_info();
    const int32_t dev_nat = static_cast<int32_t>(h.info.nat_type);
    if (orva_ip_from_text(h.info.outside_ip) != own.outside_ip &&
        (!orvaconn_nat_valid() || orvaconn_nat_pair_refused(own.nat_type, dev_nat))) {
      dbg("orvaconnchecknatinvalid srcnat and dstnat between  can not punch ...!\n");
      next = Next::Relay;
    } else {
      conn->p2p_srv_ip = orva_ip_from_text(h.info.p2p_ip);
      conn->p2p_srv_port = h.info.p2p_port;
      const P2pNegoResult nego = orvaconn_p2p_negotiate(conn, P2pNegoMode::Direct);
      if (nego.waited && !nego.start_failed && (nego.got_info || nego.got_init)) {
        if (!nego.got_info) conn->p2p_failed.store(1);  // the device never answered: no punch
        conn->p2p_nego_over.store(1);
        const uint32_t polls = (orvaconn_time_budget() + 2200000) / 200000;
        const auto deadline = Clock::now() + polls * kStep;
        bool fallback = false;
        orvausrconn *won = nullptr;
        orvaconn_wait_until(conn, deadline, [&] {
          if (conn->cand_p2p.ready.load() &&
              (conn->tcplisten_ended.load() || conn->cand_p2p.conn_type == ORVA_CONN_P2P_LAN))
            won = &conn->cand_p2p;
          else if (conn->cand_tcpout.ready.load())
            won = &conn->cand_tcpout;
          else if (conn->tcplisten_ended.load() && conn->p2p_failed.load())
            fallback = true;
          return won || fallback;
        });
        if (won) return finish(won);
        if (!fallback) {
          // Neither road came in time: there is nothing to confirm.
          delete w;
          dbg("%s no road within the wait\n", fn);
          conn->err_code.store(ORVA_CONN_ERR_HS_SEND);
          return conn;
        }
        dbg("orvaconnconect_v2 tcp_outside and p2p both fail\n");
      }
    }
  }

  if (next == Next::Fallback) {
    // What the table said did not hold: learn the device anew.
    if (table_remove(key)) {
      dbg("orvaconndelrecfromtbl del key success\n");
      queue_one(device_id, user_name, user_pass);
    }
    conn->err_code.store(0);
  }
  conn->relay_ip = orva_ip_from_text(h.info.relay_ip);
  conn->relay_port = h.info.relay_port;
  if (orvaeucconnbyrelay(conn) != 0) {
    dbg("orvaconnconect_v2 orvaeucconnbyrelay failed\n");
    delete w;
    return conn;
  }
  return finish(&conn->cand_relay);
}

orvaconn *lib_orvaeucconn_connect(const char *device_id, const char *user_name, const char *user_pass) {
  return orvaconnconect_v2(device_id, user_name, user_pass);
}
