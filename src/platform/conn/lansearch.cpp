// LAN search: the client's search, the device-side responders, the app-search exchange
// and the single-device search.
#include "conn/lansearch.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <unordered_set>

#include "conn/platmsg.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"
#include "session/devmsg.h"

namespace {

constexpr uint32_t kBroadcastIp = 0xFFFFFFFFu;
constexpr uint32_t kSlice = 200000;   // responders check their run flag this often
constexpr int kMaxReadFailures = 64;  // a socket that keeps failing ends a collection

uint32_t mcast_group() { return orva_ip_from_text(ORVA_LANSEARCH_MCAST_GROUP); }

// The most devices one search keeps.
size_t search_bound() {
  const long n = orva::config_get_int(ORVA_CFG_LANSEARCH_MAX_DEVICES, ORVA_CFG_LANSEARCH_MAX_DEVICES_DEF);
  // A configured bound below one is raised to one, so a search always keeps at least the first
  // device that answers.
  return n < 1 ? 1 : static_cast<size_t>(n);
}

// The port the searches send from: the one the system would pick toward a routable
// address (nothing is sent), else a random one.
uint16_t search_local_port(const char *fn) {
  static const std::string probe = orva::config_get(ORVA_CFG_CONN_PROBE_ADDR, ORVA_CFG_CONN_PROBE_ADDR_DEF);
  uint32_t lip = 0;
  uint16_t lport = 0;
  // Only the local port the system picks toward the probe address on port 53 is used; a lookup
  // that yields port 0 counts as a failure.
  if (orvagetlocaladdr(&lip, &lport, orva_ip_from_text(probe.c_str()), 53) && lport) return lport;
  dbg("%s orvagetlocaladdr erro\n", fn);
  std::random_device rd;
  // The fallback draws a new random port on each call, so two searches made in a row may use
  // different ports.
  return static_cast<uint16_t>(((rd() % 65535) & 0xB52F) | 0x4000);
}

int broadcast_socket(uint16_t port) {
  int fd = orvacreateudpsock(0, port);
  if (fd < 0) return -1;
  int one = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
    orvaclosesock(fd);
    return -1;
  }
  return fd;
}

bool build_message(orva_rpc_msgbuf *m, const char *method, uint32_t rpc_type, orva_rpc_bodybuf *body,
                   int encrypt_flag) {
  std::memset(m, 0, sizeof *m);
  // Each message takes a fresh transaction id, and the encrypt flag decides how the body is
  // sealed.
  return orva_rpc_RpcHeader_encode(m, ORVA_RPC_VERSION, method, rpc_type, 0, "", body, orva_next_trans_id(),
                                   static_cast<uint32_t>(encrypt_flag));
}

bool send_search(int fd, const char *method, const char *device_id, int encrypt_flag, uint32_t ip, uint16_t port) {
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  // Any method other than "SearchNVR" is encoded as a camera search request.
  bool ok = std::strcmp(method, "SearchNVR") == 0 ? SearchNVR_RpcRequest_encode(&body, device_id)
                                                  : SearchDevice_RpcRequest_encode(&body, device_id);
  orva_rpc_msgbuf m;
  if (!ok || !build_message(&m, method, ORVA_RPC_REQUEST, &body, encrypt_flag)) return false;
  // Success here means only that the datagram was sent; whether any device answers is found out by
  // the caller's receive loop.
  return orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), ip, port) == 0;
}

// The methods a search of this device type sends (and accepts answers of).
bool wants_camera(int type) { return type == ORVA_DEVTYPE_ANY || type == ORVA_DEVTYPE_CAMERA; }
bool wants_nvr(int type) { return type == ORVA_DEVTYPE_ANY || type == ORVA_DEVTYPE_NVR; }

// Decodes one search answer of the wanted kinds into rec; false for anything else.
bool decode_answer(const orva_rpc_msgbuf &in, int device_type, uint32_t src_ip, SearchDevice_RpcResponse *rec,
                   const char *fn) {
  orva_rpc_RpcHeader h;
  if (!orva_rpc_RpcHeader_decode(&h, &in)) {
    dbg("%s decode orvarpcHeader failed\n", fn);
    return false;
  }
  // Requests, including this search's own broadcast seen again, are ignored here without a log
  // line.
  if (h.rpc_type != ORVA_RPC_RESPONSE) return false;
  bool cam = std::strcmp(h.method, "SearchDevice") == 0 && wants_camera(device_type);
  bool nvr = std::strcmp(h.method, "SearchNVR") == 0 && wants_nvr(device_type);
  // An answer of a kind the search did not ask for is dropped; for example, an NVR-only search
  // ignores SearchDevice answers.
  if (!cam && !nvr) return false;
  orva_rpc_bodybuf body;
  if (orva_rpc_body_open(&h, &body) != ORVA_BODY_OK) {
    dbg("%s %s body could not be deciphered\n", fn, h.method);
    return false;
  }
  // The record is zeroed first, so fields the answer leaves out read as zero or empty.
  std::memset(rec, 0, sizeof *rec);
  if (cam && !SearchDevice_RpcResponse_decode(rec, &body)) {
    dbg("%s SearchDevice_RpcResponse_decode fail!\n", fn);
    return false;
  }
  // Here !cam means the answer is an NVR one; its decoder fills the same record type.
  if (!cam && !SearchNVR_RpcResponse_decode(rec, &body)) {
    dbg("%s SearchNVR_RpcResponse_decode fail!\n", fn);
    return false;
  }
  // The address the answer came from, not the one the device claims.
  orva_ip_to_text(src_ip, rec->ip);
  return true;
}

// Receives one datagram of at most the search size into in, its length set when it is a
// message: what orvarecvudpmsg returned.
int recv_datagram(int fd, orva_rpc_msgbuf *in, uint32_t *src_ip, uint16_t *src_port) {
  // The buffer is zeroed so that a short datagram leaves the rest of it zero, and len stays 0 when
  // nothing is read.
  std::memset(in, 0, sizeof *in);
  *src_ip = 0;
  *src_port = 0;
  int n = orvarecvudpmsg(fd, in->buf, ORVA_LANSEARCH_RECV_MAX, src_ip, src_port);
  if (n > 0) in->len = static_cast<uint64_t>(n);
  return n;
}

// One datagram of a collection and where it came from.
struct Datagram {
  orva_rpc_msgbuf msg;
  uint32_t ip;
  uint16_t port;
};
enum class Got { Message, Stray, GiveUp };
// Reads one datagram into d. A stray or oversize one does not end a collection; a socket
// that keeps failing does (GiveUp).
Got read_datagram(int fd, Datagram *d, int *failures) {
  if (recv_datagram(fd, &d->msg, &d->ip, &d->port) > 0) return Got::Message;
  // The failure count is shared across the whole collection and never reset by a good read, so the
  // 65th failed read ends it even if messages arrived in between.
  return ++*failures > kMaxReadFailures ? Got::GiveUp : Got::Stray;
}

// Opens a search socket and sends the requests; -1 on failure.
int open_and_ask(bool multicast, const orva_localsearch_arg *a, const char *device_id, const char *fn) {
  uint16_t port = search_local_port(fn);
  // Both kinds of socket send from the same local port choice; the multicast one is made for
  // sending to the group.
  int fd = multicast ? orvacreateudpsock_multicast_request(0, port, mcast_group()) : broadcast_socket(port);
  if (fd < 0) {
    dbg("%s orvacreateudpsock erro\n", fn);
    return -1;
  }
  uint32_t dst = multicast ? mcast_group() : kBroadcastIp;
  // Broadcast goes to the caller's port, while multicast always goes to the fixed search port of
  // the group.
  uint16_t dport = multicast ? ORVA_LANSEARCH_MCAST_PORT : static_cast<uint16_t>(a->port);
  // The type check comes after the socket is opened, so this path must close it.
  if (!wants_camera(a->device_type) && !wants_nvr(a->device_type)) {
    dbg("%s no support device_type\n", fn);
    orvaclosesock(fd);
    return -1;
  }
  // A search of any type sends both requests; if the camera request fails to send, the NVR request
  // is never sent and the whole search fails.
  if ((wants_camera(a->device_type) && !send_search(fd, "SearchDevice", device_id, a->encrypt_flag, dst, dport)) ||
      (wants_nvr(a->device_type) && !send_search(fd, "SearchNVR", device_id, a->encrypt_flag, dst, dport))) {
    dbg("%s send search request failed\n", fn);
    orvaclosesock(fd);
    return -1;
  }
  return fd;
}

// One search thread: its list holds one node per device id (the first answer of each, in
// order of arrival) and at most `bound` of them; the rest is counted.
// log names: local_broad_search, local_multicast_search
orva_localsearch_data *search_thread(const orva_localsearch_arg *a, bool multicast, size_t bound,
                                     orva_localsearch_counts *counts) {
  const char *fn = multicast ? "local_multicast_search" : "local_broad_search";
  // A null device id makes the requests a search for every device.
  int fd = open_and_ask(multicast, a, nullptr, fn);
  if (fd < 0) return nullptr;
  orva_localsearch_data *head = nullptr, **tail = &head;
  std::unordered_set<std::string> kept;
  // A negative timeout is treated as zero, so the first wait ends the search at once.
  uint32_t left = static_cast<uint32_t>(a->timeout > 0 ? a->timeout : 0);
  int failures = 0;
  SearchDevice_RpcResponse rec;
  for (;;) {
    // The remaining time is set once and passed by pointer to every wait; it is never reset for
    // each datagram.
    int r = orvaselect(fd, &left);
    // A return of 0 ends the collection normally when the time runs out; an error ends it too, and
    // the list gathered so far is still returned.
    if (r == 0) break;
    if (r < 0) {
      dbg("%s orvaselect erro\n", fn);
      break;
    }
    Datagram d;
    const Got got = read_datagram(fd, &d, &failures);
    if (got != Got::Message) {
      dbg("%s orvarecvudpmsg erro\n", fn);
      if (got == Got::GiveUp) break;
      continue;
    }
    // An answer that does not decode, or is of an unwanted kind, is neither counted as an answer
    // nor as a read failure.
    if (!decode_answer(d.msg, a->device_type, d.ip, &rec, fn)) continue;
    ++counts->answers;
    // The protocol gives answers no tie to the request (a device answers with a
    // transaction id of its own), so any host can answer: a device is kept once, and no
    // more than the bound of them.
    if (kept.count(rec.device_id)) {
      ++counts->repeated;
      continue;
    }
    if (kept.size() >= bound) {
      ++counts->over;
      continue;
    }
    // The node comes from calloc because orva_localsearch_free releases nodes with free; the
    // zeroed memory also leaves next null.
    auto *node = static_cast<orva_localsearch_data *>(std::calloc(1, sizeof(orva_localsearch_data)));
    // If allocation fails the collection stops, but the devices already kept are returned.
    if (!node) break;
    // Only the response part of the node is assigned, so its next link keeps the null from calloc.
    static_cast<SearchDevice_RpcResponse &>(*node) = rec;
    kept.insert(rec.device_id);
    *tail = node;
    // The tail points at the last node's next field, so appending keeps the order of arrival
    // without walking the list.
    tail = &node->next;
  }
  dbg("%s query over..will quit..\n", fn);
  orvaclosesock(fd);
  return head;
}

struct SearchThreadArg {
  const orva_localsearch_arg *arg;
  bool multicast;
  size_t bound;
  // Written by the search thread and read by the caller only after the join.
  orva_localsearch_counts counts;
};

void *search_thread_entry(void *p) {
  auto *t = static_cast<SearchThreadArg *>(p);
  return search_thread(t->arg, t->multicast, t->bound, &t->counts);
}

// The merge with the counts of what it dropped.
orva_localsearch_data *merge_counted(orva_localsearch_data *bcast, orva_localsearch_data *mcast, size_t bound,
                                     orva_localsearch_counts *counts) {
  orva_localsearch_data *head = nullptr, **tail = &head;
  std::unordered_set<std::string> kept;
  // The broadcast list is merged first, so when both threads found a device, the broadcast copy is
  // the one kept.
  for (orva_localsearch_data *list : {bcast, mcast}) {
    while (list) {
      orva_localsearch_data *n = list;
      list = list->next;
      // Each node is cut loose before it is freed or relinked, so the lists passed in cannot be
      // used after the call.
      n->next = nullptr;
      const bool repeated = kept.count(n->device_id) != 0;
      // Dropped nodes are freed here, so the caller owns only the list returned. For example, with
      // bound 2, broadcast A,B and multicast B,C give A,B, with repeated raised by 1 for B and
      // over raised by 1 for C.
      if (repeated || kept.size() >= bound) {
        ++(repeated ? counts->repeated : counts->over);
        std::free(n);
        continue;
      }
      kept.insert(n->device_id);
      *tail = n;
      tail = &n->next;
    }
  }
  return head;
}

// log name: orvaeuclocalsearcyh
orva_localsearch_data *localsearch_run(int device_type, int port, int encrypt_flag, int timeout_us, const char *fn,
                                       bool log_empty, orva_localsearch_counts *counts) {
  orva_localsearch_arg a{port, encrypt_flag, timeout_us, device_type};
  const size_t bound = search_bound();
  // Both thread arguments, and the search arguments they point at, live on this stack, so both
  // threads are joined before any return.
  SearchThreadArg bt{&a, false, bound, {}}, mt{&a, true, bound, {}};
  const pthread_t tb = platform_thread_create(search_thread_entry, &bt);
  if (!tb) {
    dbg("%s pthread_create broadcast failed: %s\n", fn, strerror(errno));
    return nullptr;
  }
  const pthread_t tm = platform_thread_create(search_thread_entry, &mt);
  if (!tm) {
    // The broadcast thread reads the parameters on this stack: it must end first.
    dbg("%s pthread_create multicast failed: %s\n", fn, strerror(errno));
    // Whatever the broadcast thread gathered is freed, so a failed run returns nothing and leaks
    // nothing.
    orva_localsearch_free(static_cast<orva_localsearch_data *>(platform_thread_join(tb)));
    return nullptr;
  }
  auto *b = static_cast<orva_localsearch_data *>(platform_thread_join(tb));
  auto *m = static_cast<orva_localsearch_data *>(platform_thread_join(tm));
  // The counts from each thread are added first; the merge then adds its own repeats and drops to
  // the same totals.
  orva_localsearch_counts c{bt.counts.answers + mt.counts.answers, bt.counts.repeated + mt.counts.repeated,
                            bt.counts.over + mt.counts.over};
  orva_localsearch_data *list = nullptr;
  if (!b && !m) {
    if (log_empty) dbg("orvaeuclocalsearcyh not find any device\n");
  } else {
    if (!m)
      dbg("%s muiltcast search is null, but broadcast not null\n", fn);
    else if (!b)
      dbg("%s broadcast search is null, but muiltcast not null\n", fn);
    else
      dbg("%s broadcast search not null, but muiltcast not null\n", fn);
    const bool both = b && m;
    // When one list is null the merge works with the other alone, applying the same bound and
    // duplicate rules.
    list = merge_counted(b, m, bound, &c);
    if (both) dbg("%s search over now back to user\n", fn);
  }
  if (c.over > 0)
    dbg("%s %d answers of devices beyond the bound of %zu dropped (%d answers, %d repeated)\n", fn, c.over, bound,
        c.answers, c.repeated);
  // The counts are optional; callers that pass null get only the list.
  if (counts) *counts = c;
  return list;
}

}  // namespace

bool orva_localsearch_decode_answer(const orva_rpc_msgbuf *in, int device_type, uint32_t src_ip,
                                    SearchDevice_RpcResponse *rec) {
  // Null input or output yields false without decoding.
  return in && rec && decode_answer(*in, device_type, src_ip, rec, "orva_localsearch_decode_answer");
}

void *local_broad_search(void *arg) {
  orva_localsearch_counts c{};
  // These entry points take their search arguments from the caller's thread argument and discard
  // the counts.
  return search_thread(static_cast<orva_localsearch_arg *>(arg), false, search_bound(), &c);
}
void *local_multicast_search(void *arg) {
  orva_localsearch_counts c{};
  return search_thread(static_cast<orva_localsearch_arg *>(arg), true, search_bound(), &c);
}

orva_localsearch_data *orva_localsearch_merge(orva_localsearch_data *bcast, orva_localsearch_data *mcast) {
  orva_localsearch_counts c{};
  // The counts of what the merge dropped are discarded; use orva_localsearch_counted to see them.
  return merge_counted(bcast, mcast, search_bound(), &c);
}

// log name: orvaeuclocalsearch_v2
orva_localsearch_data *orva_localsearch_counted(int device_type, int port, int encrypt_flag, int timeout_us,
                                                orva_localsearch_counts *counts) {
  return localsearch_run(device_type, port, encrypt_flag, timeout_us, "orvaeuclocalsearch_v2", false, counts);
}

void orva_localsearch_free(orva_localsearch_data *list) {
  // Frees every node of a list built by these searches; a null list does nothing.
  while (list) {
    orva_localsearch_data *next = list->next;
    std::free(list);
    list = next;
  }
}

orva_localsearch_data *orvaeuclocalsearch(int port, int encrypt_flag, int timeout_us) {
  // Only this entry logs a search that found nothing, and it searches for every device type.
  return localsearch_run(ORVA_DEVTYPE_ANY, port, encrypt_flag, timeout_us, "orvaeuclocalsearch", true, nullptr);
}

orva_localsearch_data *OrvaLocalSearch(int port, int encrypt_flag, int timeout_us) {
  return orvaeuclocalsearch(port, encrypt_flag, timeout_us);
}

orva_localsearch_data *orvaeuclocalsearch_v2(int device_type, int port, int encrypt_flag, int timeout_us) {
  return localsearch_run(device_type, port, encrypt_flag, timeout_us, "orvaeuclocalsearch_v2", false, nullptr);
}

orva_localsearch_data *OrvaLocalSearch_v2(int device_type, int port, int encrypt_flag, int timeout_us) {
  return orvaeuclocalsearch_v2(device_type, port, encrypt_flag, timeout_us);
}

// ---- single-device search ----

namespace {

struct SpecialSearch {
  orva_localsearch_arg arg;
  char device_id[64];
  std::mutex mutex;
  std::condition_variable changed;
  // Indexed by thread, 0 for broadcast and 1 for multicast; read and written under the mutex.
  int status[2] = {1, 1};  // 1 searching, 0 found, 2 ended without finding
  // Cleared by the caller to make a thread stop at its next slice.
  std::atomic<bool> run[2] = {{true}, {true}};
  // Each thread writes only its own slot, so the two threads never write the same record.
  SearchDevice_RpcResponse found[2];
};

// One thread of a single-device search: w 0 broadcast, 1 multicast; fn its name.
void special_search(SpecialSearch *s, int w, const char *fn) {
  int status = 2;
  int fd = open_and_ask(w == 1, &s->arg, s->device_id, fn);
  if (fd >= 0) {
    // The timeout is split into slices of 100000: 250000 gives (250001)/100000 = 2 slices, and any
    // timeout below 99999 gives none, so the thread reports "not found" at once.
    long slices = (static_cast<long>(s->arg.timeout) + 1) / 100000;
    int failures = 0;
    // The loop ends when the slices run out, the caller clears the run flag, or the device is
    // found (status becomes 0).
    for (long i = 0; i < slices && s->run[w].load() && status == 2; ++i) {
      uint32_t left = 100000;
      int r = orvaselect(fd, &left);
      // A quiet slice just moves on to the next one, so the time spent waiting stays bounded by
      // the slice count.
      if (r == 0) continue;
      if (r < 0) break;
      Datagram d;
      const Got got = read_datagram(fd, &d, &failures);
      if (got == Got::GiveUp) break;
      if (got == Got::Stray) continue;
      SearchDevice_RpcResponse rec;
      if (!decode_answer(d.msg, s->arg.device_type, d.ip, &rec, fn)) continue;
      // decode_answer filters by method only; this also checks the type reported in the answer
      // unless any type was asked for.
      bool type_ok =
          s->arg.device_type == ORVA_DEVTYPE_ANY || rec.device_type == static_cast<uint32_t>(s->arg.device_type);
      if (type_ok && std::strcmp(rec.device_id, s->device_id) == 0) {
        dbg("%s find it device_id:%s device_type:%u\n", fn, rec.device_id, rec.device_type);
        s->found[w] = rec;
        status = 0;
      }
    }
    orvaclosesock(fd);
  }
  {
    std::lock_guard<std::mutex> lock(s->mutex);
    // The status is stored under the mutex before the notify, so the waiter's predicate sees it; a
    // thread whose socket failed reports 2.
    s->status[w] = status;
  }
  s->changed.notify_all();
}

void *local_broad_search_special_device(void *s) {
  special_search(static_cast<SpecialSearch *>(s), 0, __func__);
  return nullptr;
}

void *local_multicast_search_special_device(void *s) {
  special_search(static_cast<SpecialSearch *>(s), 1, __func__);
  return nullptr;
}

}  // namespace

int orvaeuclocalsearchspecialdevice(int device_type, const char *device_id, int port, int encrypt_flag, int timeout_us,
                                    SearchDevice_RpcResponse *out) {
  const char *fn = __func__;
  if (!device_id || !out) {
    dbg("%s Invalid param\n", fn);
    return -1;
  }
  std::memset(out, 0, sizeof *out);
  auto *s = new SpecialSearch();
  s->arg = {port, encrypt_flag, timeout_us, device_type};
  // A longer device id is cut to 63 characters, and only answers matching that cut id can be
  // found.
  std::snprintf(s->device_id, sizeof s->device_id, "%s", device_id);
  const platform_thread_fn threads[2] = {local_broad_search_special_device, local_multicast_search_special_device};
  pthread_t th[2];
  th[0] = platform_thread_create(threads[0], s);
  if (!th[0]) {
    dbg("%s pthread_create broadcast failed: %s\n", fn, strerror(errno));
    delete s;
    return -1;
  }
  th[1] = platform_thread_create(threads[1], s);
  if (!th[1]) {
    // The broadcast thread reads the record: it ends before the record goes.
    dbg("%s pthread_create multicast failed: %s\n", fn, strerror(errno));
    // The broadcast thread sees the flag at its next slice and ends, so the join below is bounded
    // by one slice.
    s->run[0] = false;
    platform_thread_join(th[0]);
    delete s;
    return -1;
  }
  {
    std::unique_lock<std::mutex> lock(s->mutex);
    // The wait ends when either thread finds the device or both have ended without it; one thread
    // ending empty keeps the wait going.
    s->changed.wait(lock,
                    [s] { return s->status[0] == 0 || s->status[1] == 0 || (s->status[0] == 2 && s->status[1] == 2); });
    if (s->status[0] != 0 && s->status[1] != 0) dbg("%s search  timeout\n", fn);
  }
  // Stops whichever thread is still searching, so both joins return within about one slice.
  s->run[0] = s->run[1] = false;
  for (int w = 0; w < 2; ++w) platform_thread_join(th[w]);
  int result = -1;
  // If both threads found the device, the broadcast record is returned.
  for (int w = 0; w < 2 && result != 0; ++w) {
    if (s->status[w] == 0) {
      *out = s->found[w];
      result = 0;
    }
  }
  delete s;
  return result;
}

int OrvaLocalSearchSpecialDevice(int device_type, const char *device_id, int port, int encrypt_flag, int timeout_us,
                                 SearchDevice_RpcResponse *out) {
  return orvaeuclocalsearchspecialdevice(device_type, device_id, port, encrypt_flag, timeout_us, out);
}

// ---- responders ----

namespace {

struct Responder {
  Responder(const char *m, platform_thread_fn b, platform_thread_fn mc)
      : method(m), bcast_thread(b), mcast_thread(mc) {}
  const char *method;  // the requests it answers
  platform_thread_fn bcast_thread, mcast_thread;
  std::mutex lock;
  // Guarded by lock; the threads read only run, without the lock.
  bool running = false;
  std::atomic<bool> run{false};
  pthread_t bcast{}, mcast{};
  bool has_bcast = false, has_mcast = false;
  uint16_t port = 0;
  int encrypt_flag = 0;
  SearchDevice_RpcResponse answer{};
};

struct ResponderThread {
  Responder *r;
  bool multicast;
  int fd;  // opened by start, so that a started responder already listens
};

void *orvaipclocalsearch_broadcast(void *t);
void *orvaipclocalsearch_muiltcast(void *t);
void *orvanvrlocalsearch_broadcast(void *t);
void *orvanvrlocalsearch_muiltcast(void *t);

// The camera side and the recorder side, each zeroed once per process by its init.
Responder search{"SearchDevice", orvaipclocalsearch_broadcast, orvaipclocalsearch_muiltcast};
Responder nvrsearch{"SearchNVR", orvanvrlocalsearch_broadcast, orvanvrlocalsearch_muiltcast};
// These flags make each responder's zeroing happen on the first init call only.
std::atomic<bool> run_ipcsrv{false};
std::atomic<bool> run_nvrsrc{false};

void zero_responder(Responder *r) {
  std::lock_guard<std::mutex> lock(r->lock);
  r->running = false;
  r->run.store(false);
  r->bcast = r->mcast = pthread_t{};
  r->has_bcast = r->has_mcast = false;
  r->port = 0;
  r->encrypt_flag = 0;
  r->answer = SearchDevice_RpcResponse{};
}

int responder_socket(Responder *r, bool multicast) {
  // The broadcast socket gets one attempt; the multicast socket is retried until the run flag is
  // cleared.
  if (!multicast) return orvacreateudpsock(0, r->port);
  while (r->run.load()) {
    int fd = orvacreateudpsock_multicast_response(0, mcast_group(), ORVA_LANSEARCH_MCAST_PORT);
    if (fd >= 0) return fd;
    // Five waits of 200 ms give one attempt per second while still checking the run flag every 200
    // ms, so a stop is not delayed.
    for (int i = 0; i < 5 && r->run.load(); ++i) platform_sleep_ms(200);  // retried every second
  }
  return -1;
}

// Decodes one search request of the method a responder answers; false for anything else.
bool decode_request(const orva_rpc_msgbuf &in, const char *method, SearchDevice_RpcRequest *req, const char *fn) {
  orva_rpc_RpcHeader h;
  if (!orva_rpc_RpcHeader_decode(&h, &in)) {
    dbg("%s decode header failed\n", fn);
    return false;
  }
  if (h.rpc_type != ORVA_RPC_REQUEST || std::strcmp(h.method, method) != 0) return false;
  // A request carrying a nonzero code is not answered.
  if (h.has_code && h.code != 0) {
    dbg("%s request with code[%u] ignored\n", fn, h.code);
    return false;
  }
  orva_rpc_bodybuf body;
  std::memset(req, 0, sizeof *req);
  if (orva_rpc_body_open(&h, &body) != ORVA_BODY_OK || !SearchDevice_RpcRequest_decode(req, &body)) {
    dbg("%s request does not decode\n", fn);
    return false;
  }
  return true;
}

void answer_one(Responder *r, int fd, const orva_rpc_msgbuf &in, uint32_t src_ip, uint16_t src_port, const char *fn,
                bool *reopen) {
  SearchDevice_RpcRequest req;
  if (!decode_request(in, r->method, &req, fn)) return;
  // A request without a device id, or with an empty one, is a search for all and gets an answer;
  // one naming another device is ignored.
  if (req.has_device_id && req.device_id[0] && std::strcmp(req.device_id, r->answer.device_id) != 0) {
    dbg("%s Not only did the search me did not search all\n", fn);
    return;
  }
  orva_rpc_bodybuf out;
  std::memset(&out, 0, sizeof out);
  orva_rpc_msgbuf m;
  if (!SearchDevice_RpcResponse_encode(&out, &r->answer) ||
      !build_message(&m, r->method, ORVA_RPC_RESPONSE, &out, r->encrypt_flag))
    return;
  // The answer goes to the sender's address and port, not to broadcast; a failed send marks the
  // socket to be closed and reopened.
  if (orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), src_ip, src_port) != 0) *reopen = true;
}

// A responder's broadcast or multicast thread; fn its name.
void *responder_thread(ResponderThread *t, const char *fn) {
  Responder *r = t->r;
  const bool multicast = t->multicast;
  int fd = t->fd;
  // The thread record is made by responder_start and freed here, after its fields are copied.
  delete t;
  while (r->run.load()) {
    if (fd < 0) {
      fd = responder_socket(r, multicast);
      if (fd < 0) {
        dbg("%s orvacreateudpsock erro\n", fn);
        break;
      }
    }
    uint32_t left = kSlice;
    int rr = orvaselect(fd, &left);
    // The wait is one slice long, so the run flag is checked at least that often.
    if (rr == 0) continue;
    orva_rpc_msgbuf in;
    uint32_t src_ip;
    uint16_t src_port;
    int n = rr > 0 ? recv_datagram(fd, &in, &src_ip, &src_port) : -1;
    // A wait error closes the socket below, and the next pass opens a new one.
    bool reopen = rr < 0;
    if (n > 0) {
      answer_one(r, fd, in, src_ip, src_port, fn, &reopen);
    } else if (rr > 0) {
      // A datagram that is no search message: dropped, the socket stays.
      continue;
    }
    if (reopen) {
      orvaclosesock(fd);
      fd = -1;
    }
  }
  // The socket is closed once the run flag is cleared or a reopen fails.
  if (fd >= 0) orvaclosesock(fd);
  return nullptr;
}

void *orvaipclocalsearch_broadcast(void *t) { return responder_thread(static_cast<ResponderThread *>(t), __func__); }
void *orvaipclocalsearch_muiltcast(void *t) { return responder_thread(static_cast<ResponderThread *>(t), __func__); }
void *orvanvrlocalsearch_broadcast(void *t) { return responder_thread(static_cast<ResponderThread *>(t), __func__); }
void *orvanvrlocalsearch_muiltcast(void *t) { return responder_thread(static_cast<ResponderThread *>(t), __func__); }

void responder_stop(Responder *r) {
  std::lock_guard<std::mutex> lock(r->lock);
  if (!r->running) return;
  // The threads do not take this lock, so joining while holding it lets them finish.
  r->run.store(false);
  if (r->has_bcast) platform_thread_join(r->bcast);
  if (r->has_mcast) platform_thread_join(r->mcast);
  r->has_bcast = r->has_mcast = false;
  r->running = false;
}

// fn: the caller's name, for the log lines.
bool responder_start(Responder *r, const SearchDevice_RpcResponse *answer, uint16_t port, int encrypt_flag,
                     const char *fn) {
  if (!answer) return false;
  std::unique_lock<std::mutex> lock(r->lock);
  // A second start keeps the first answer, port and flag and reports success.
  if (r->running) {
    dbg("%s is already running\n", fn);
    return true;
  }
  // The answer is copied before the threads start, since they read it without the lock.
  r->answer = *answer;
  r->port = port;
  r->encrypt_flag = encrypt_flag;
  r->run.store(true);
  // The sockets are opened here; a multicast group that cannot be joined yet is retried
  // by its thread.
  int bfd = responder_socket(r, false);
  // A failure here leaves -1, and the multicast thread then retries through responder_socket.
  int mfd = orvacreateudpsock_multicast_response(0, mcast_group(), ORVA_LANSEARCH_MCAST_PORT);
  auto *bt = new ResponderThread{r, false, bfd};
  r->bcast = platform_thread_create(r->bcast_thread, bt);
  r->has_bcast = r->bcast != pthread_t{};
  if (!r->has_bcast) {
    dbg("%s pthread_create  broadcast failed: %s\n", fn, strerror(errno));
    delete bt;
    orvaclosesock(bfd);
    orvaclosesock(mfd);
    r->run.store(false);
    return false;
  }
  auto *mt = new ResponderThread{r, true, mfd};
  r->mcast = platform_thread_create(r->mcast_thread, mt);
  r->has_mcast = r->mcast != pthread_t{};
  if (!r->has_mcast) {
    // The two responders differ only in the text of this log line.
    if (r == &nvrsearch)
      dbg("%s pthread_create muiltcast erro.\n", fn);
    else
      dbg("%s pthread_create muiltcast failed: %s\n", fn, strerror(errno));
    delete mt;
    orvaclosesock(mfd);
    // Clearing the run flag makes the broadcast thread leave its loop at its next slice, so the
    // join below returns.
    r->run.store(false);
    platform_thread_join(r->bcast);
    r->has_bcast = false;
    return false;
  }
  r->running = true;
  return true;
}

}  // namespace

bool orva_localsearch_decode_request(const orva_rpc_msgbuf *in, const char *method, SearchDevice_RpcRequest *req) {
  return in && method && req && decode_request(*in, method, req, "orva_localsearch_decode_request");
}

void orvaipclocalsearchinit(void) {
  // exchange returns the old flag, so only the first call zeroes the responder; later calls leave
  // a running responder alone.
  if (!run_ipcsrv.exchange(true)) zero_responder(&search);
}
void orvanvrlocalsearchinit(void) {
  if (!run_nvrsrc.exchange(true)) zero_responder(&nvrsearch);
}

bool orvaipclocalsearchstart(const SearchDevice_RpcResponse *answer, uint16_t port, int encrypt_flag) {
  // Start calls init itself, so a separate init call is not needed first.
  orvaipclocalsearchinit();
  return responder_start(&search, answer, port, encrypt_flag, __func__);
}
void orvaipclocalsearchstop(void) { responder_stop(&search); }
bool orvanvrlocalsearchstart(const SearchDevice_RpcResponse *answer, uint16_t port, int encrypt_flag) {
  orvanvrlocalsearchinit();
  return responder_start(&nvrsearch, answer, port, encrypt_flag, __func__);
}
void orvanvrlocalsearchstop(void) { responder_stop(&nvrsearch); }

// ---- Wi-Fi by broadcast ----

int orvaeuclocalsetwifiap(uint16_t port, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                          const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                          const char *auth_key, uint32_t enc_type, int encrypt_flag, int timeout_us) {
  const char *fn = __func__;
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  orva_rpc_msgbuf m;
  // An encode failure returns -1 before any socket is opened.
  if (!orva::session::SetWifiAp_RpcRequest_encode(&body, ch_no, tag2, ipaddr, netmask, gateway, dns_name1, dns_name2,
                                                  essid, auth_key, enc_type) ||
      !build_message(&m, "SetWifiAp", ORVA_RPC_REQUEST, &body, encrypt_flag)) {
    dbg("%s encode failed\n", fn);
    return -1;
  }
  std::memset(&body, 0, sizeof body);  // the password does not stay on the stack
  int fd = broadcast_socket(search_local_port(fn));
  if (fd < 0) return -1;
  int result = -1;
  // The request is sent once, and the first SetWifiAp response from any sender ends the wait with
  // 0.
  if (orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), kBroadcastIp, port) == 0) {
    uint32_t left = static_cast<uint32_t>(timeout_us > 0 ? timeout_us : 0);
    int failures = 0;
    for (;;) {
      int r = orvaselect(fd, &left);
      // A timeout or an error ends the wait with -1.
      if (r <= 0) break;
      Datagram d;
      const Got got = read_datagram(fd, &d, &failures);
      if (got == Got::GiveUp) break;
      if (got == Got::Stray) continue;
      orva_rpc_RpcHeader h;
      if (!orva_rpc_RpcHeader_decode(&h, &d.msg)) continue;
      if (h.rpc_type == ORVA_RPC_RESPONSE && std::strcmp(h.method, "SetWifiAp") == 0) {
        dbg("%s recive SetWifi response\n", fn);
        result = 0;
        break;
      }
    }
  }
  // The message buffer holds the encoded request too, so it is wiped before returning.
  std::memset(&m, 0, sizeof m);
  orvaclosesock(fd);
  return result;
}

int OrvaEucLocalSetWifiAp(uint16_t port, uint32_t ch_no, uint32_t tag2, const char *ipaddr, const char *netmask,
                          const char *gateway, const char *dns_name1, const char *dns_name2, const char *essid,
                          const char *auth_key, uint32_t enc_type, int encrypt_flag, int timeout_us) {
  // Each missing string returns 3000 before anything is sent; the numeric parameters are passed on
  // unchecked.
  if (!essid) {
    dbg("OrvaEucLocalSetWifiAp essId invalid\n");
    return 3000;
  }
  if (!auth_key) {
    dbg("OrvaEucLocalSetWifiAp authKey invalid\n");
    return 3000;
  }
  if (!ipaddr) {
    dbg("OrvaEucLocalSetWifiAp ipAddr invalid\n");
    return 3000;
  }
  if (!netmask) {
    dbg("OrvaEucLocalSetWifiAp netMask invalid\n");
    return 3000;
  }
  if (!gateway) {
    dbg("OrvaEucLocalSetWifiAp gateWay invalid\n");
    return 3000;
  }
  if (!dns_name1) {
    dbg("OrvaEucLocalSetWifiAp dnsName1 invalid\n");
    return 3000;
  }
  if (!dns_name2) {
    dbg("OrvaEucLocalSetWifiAp dnsName2 invalid\n");
    return 3000;
  }
  return orvaeuclocalsetwifiap(port, ch_no, tag2, ipaddr, netmask, gateway, dns_name1, dns_name2, essid, auth_key,
                               enc_type, encrypt_flag, timeout_us);
}

// ---- app search ----

bool orvaipclocalsearchapp(uint16_t port, const char *device_id, const char *check, int encrypt_flag) {
  const char *fn = __func__;
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  orva_rpc_msgbuf m;
  // The check string comes before the device id in the encoder's argument order.
  if (!SearchApp_RpcRequest_encode(&body, check, device_id) ||
      !build_message(&m, "SearchApp", ORVA_RPC_REQUEST, &body, encrypt_flag)) {
    dbg("%s encode failed\n", fn);
    return false;
  }
  int fd = broadcast_socket(search_local_port(fn));
  if (fd < 0) return false;
  // The request is sent twice, 500 ms apart; the result reflects only the first send.
  bool sent = orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), kBroadcastIp, port) == 0;
  if (sent) {
    platform_sleep_ms(500);
    if (orvasendudpmsg(fd, m.buf, static_cast<int>(m.len), kBroadcastIp, port) != 0)
      dbg("%s second announcement failed\n", fn);
  }
  orvaclosesock(fd);
  return sent;
}

// log name: orvaeucsrvlocalsearch
bool orva_searchapp_decode(const orva_rpc_msgbuf *in, SearchApp_RpcRequest *req) {
  if (!in || !req) return false;
  orva_rpc_RpcHeader h;
  // Only SearchApp requests pass; other messages return false without a log line.
  if (!orva_rpc_RpcHeader_decode(&h, in) || h.rpc_type != ORVA_RPC_REQUEST || std::strcmp(h.method, "SearchApp") != 0)
    return false;
  dbg("orvaeucsrvlocalsearch recive SearchApp request\n");
  orva_rpc_bodybuf body;
  return orva_rpc_body_open(&h, &body) == ORVA_BODY_OK && SearchApp_RpcRequest_decode(req, &body);
}

namespace {

struct AppServer {
  std::mutex lock;
  bool running = false;
  std::atomic<bool> run{false};
  pthread_t thread{};
  uint16_t port = 0;
  uint32_t value = 0;
  std::string user_id;
  orva_searchapp_callback cb = nullptr;
};
// The app-search server, zeroed once per process by its init.
AppServer eucsearch;
std::atomic<bool> run_eucsrv{false};

void *orvaeucsrvlocalsearch(void *arg) {
  // The socket arrives as an integer packed into the thread argument; -1 is retried every 200 ms
  // until the server is stopped.
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(arg)), times = 0;
  while (eucsearch.run.load()) {
    if (fd < 0) {
      fd = orvacreateudpsock(0, eucsearch.port);
      if (fd < 0) {
        platform_sleep_ms(200);
        continue;
      }
    }
    uint32_t left = kSlice;
    int r = orvaselect(fd, &left);
    if (r == 0) continue;
    if (r < 0) {
      orvaclosesock(fd);
      fd = -1;
      continue;
    }
    orva_rpc_msgbuf in;
    uint32_t src_ip;
    uint16_t src_port;
    // A read that yields no message just moves on to the next wait.
    if (recv_datagram(fd, &in, &src_ip, &src_port) <= 0) continue;  // a datagram that is no message
    SearchApp_RpcRequest req;
    if (!orva_searchapp_decode(&in, &req)) continue;
    dbg("orvaeucsrvlocalsearch times:%d\n", ++times);
    // The callback runs only when the check string equals the user id given at start, and it runs
    // on this thread.
    if (eucsearch.user_id == req.check_str) {
      if (eucsearch.cb) eucsearch.cb(&req);
    } else {
      dbg("orvaeucsrvlocalsearch check_str and userId no euqal [%s]\n", req.check_str);
    }
  }
  if (fd >= 0) orvaclosesock(fd);
  return nullptr;
}

}  // namespace

void orvaeuclocalsearchinit(void) {
  // Only the first call in the process zeroes the server; later calls change nothing.
  if (run_eucsrv.exchange(true)) return;
  std::lock_guard<std::mutex> lock(eucsearch.lock);
  eucsearch.running = false;
  eucsearch.run.store(false);
  eucsearch.thread = pthread_t{};
  eucsearch.port = 0;
  eucsearch.value = 0;
  eucsearch.user_id.clear();
  eucsearch.cb = nullptr;
}

void OrvaEucSrvLoaclSearchInit(void) { orvaeuclocalsearchinit(); }

bool orvaeuclocalsearchstart(orva_searchapp_callback cb, uint16_t port, const char *user_id, uint32_t value) {
  std::lock_guard<std::mutex> lock(eucsearch.lock);
  if (eucsearch.running) {
    dbg("orvaeuclocalsearchstart is already running\n");
    return true;
  }
  eucsearch.cb = cb;
  eucsearch.port = port;
  // A null user id is stored as empty.
  eucsearch.user_id = user_id ? user_id : "";
  eucsearch.value = value;
  eucsearch.run.store(true);
  // Opened before the thread starts, so the port is listening when start returns; -1 is retried by
  // the thread.
  int fd = orvacreateudpsock(0, port);  // listening once start returns
  eucsearch.thread = platform_thread_create(orvaeucsrvlocalsearch, reinterpret_cast<void *>(static_cast<intptr_t>(fd)));
  if (!eucsearch.thread) {
    orvaclosesock(fd);
    eucsearch.run.store(false);
    return false;
  }
  eucsearch.running = true;
  return true;
}

bool OrvaEucSrvLoaclSearchStart(orva_searchapp_callback cb, uint16_t port, const char *user_id, uint32_t value) {
  if (!cb) {
    dbg("OrvaEucSrvLoaclSearchStart callback invalid\n");
    return false;
  }
  if (!user_id) {
    dbg("OrvaEucSrvLoaclSearchStart userId invalid\n");
    return false;
  }
  // Unlike the inner start, this entry rejects a null callback or user id.
  return orvaeuclocalsearchstart(cb, port, user_id, value);
}

void orvaeuclocalsearchstop(void) {
  std::lock_guard<std::mutex> lock(eucsearch.lock);
  if (!eucsearch.running) return;
  eucsearch.run.store(false);
  // The thread never takes this lock, so joining while holding it is bounded by one wait slice.
  platform_thread_join(eucsearch.thread);
  eucsearch.running = false;
}

void OrvaEucSrvLoaclSearchStop(void) { orvaeuclocalsearchstop(); }
