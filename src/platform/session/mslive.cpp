// Media-server live sessions: OrvaSetDeviceList announces devices, the pretreatment thread
// asks the video-policy server ("GetMsInfo") which media server serves each, the answers
// fill the video table, and OrvaMsLiveStarConn opens a session through the media server of
// a device (asking the server itself when the table does not know the device yet).
#include "session/mslive.h"

#include <arpa/inet.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <pb_decode.h>
#include <pb_encode.h>

#include "conn/rpc.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/conn.h"
#include "orva/video.h"
#include "runtime/hash.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "session/command_util.h"
#include "session/link.h"
#include "session/rpcwire.h"
#include "session/session.h"
#include "session/videolib.h"

namespace orva::session {
namespace {

constexpr size_t kCapMsInfoRequest = 634;
static_assert(kCapMsInfoRequest >= GetMsInfo_RpcRequest_size, "GetMsInfo request capacity");
constexpr size_t kBatch = 4;              // devices per background lookup
constexpr uint32_t kPollStepUs = 200000;  // one wait for the answer
constexpr int kInterrupted = 6002;        // the library stopped during a lookup
constexpr int kNotOpen = 6002;            // the media server is not open
constexpr int kNoAnswer = 6000;

// ---- the video table: device id -> its GetMsInfo entry, under 16 stripes ----

// Keys are device ids of at most 48 characters, held in 49-character fields.
uint32_t orva_video_hash_hash(const void *key) {
  if (!key) {
    dbg("orva_video_hash_hash key invalid\n");
    return 0;
  }
  auto *k = static_cast<const char *>(key);
  return orva_lookup2(k, strnlen(k, ORVA_DEVICE_ID_MAX), 0xDEADBEEFu);
}
bool orva_video_hash_compare(const void *stored, const void *key) {
  if (!stored) {
    dbg("orva_video_hash_compare key1 invalid\n");
    return false;
  }
  return key &&
         std::strncmp(static_cast<const char *>(stored), static_cast<const char *>(key), ORVA_DEVICE_ID_MAX) == 0;
}
void *orva_video_hash_copy_key(const void *key) {
  if (!key) {
    dbg("orva_video_hash_copy_key key invalid\n");
    return nullptr;
  }
  auto *copy = new (std::nothrow) char[ORVA_DEVICE_ID_MAX + 1]();
  if (!copy) {
    dbg("orva_video_hash_copy_key calloc failed\n");
    return nullptr;
  }
  std::strncpy(copy, static_cast<const char *>(key), ORVA_DEVICE_ID_MAX);
  return copy;
}
void orva_video_hash_delete_key(void *key) { delete[] static_cast<char *>(key); }
void orva_video_delete_rec_callback(void *rec) { delete static_cast<MsInfo *>(rec); }

// A device id as a table key: at most 48 characters, always ended.
struct Key {
  char text[ORVA_DEVICE_ID_MAX + 1] = {};
  explicit Key(const char *id) {
    const size_t n = strnlen(id, ORVA_DEVICE_ID_MAX);
    std::memcpy(text, id, n);
  }
};

// Made by the first init and kept for the process (a start may still look a device up while
// the library goes down); an uninit empties it.
struct VideoTable {
  // One block of 16 lock stripes, made by the first pretreatment start.
  std::atomic<std::mutex *> stripes{nullptr};
  orva_hash_table tbl{orva_video_hash_compare,
                      orva_video_hash_hash,
                      orva_video_hash_copy_key,
                      orva_video_hash_delete_key,
                      orva_video_delete_rec_callback,
                      nullptr,
                      64};
  std::atomic<bool> buckets{false};  // set once, when the buckets were made

  std::mutex &stripe(const Key &k) { return stripes.load()[orva_video_hash_hash(k.text) % 16]; }

  bool find(const Key &k, MsInfo *out) {
    std::lock_guard<std::mutex> l(stripe(k));
    void *rec = nullptr;
    if (orva_hash_find(&tbl, k.text, &rec) != ORVA_HASH_OK || !rec) return false;
    *out = *static_cast<MsInfo *>(rec);
    return true;
  }
  // Replaces the device's entry, or adds it.
  // log name: orvavideogetmsinfo_handle
  void put(const Key &k, const MsInfo &e) {
    auto *rec = new (std::nothrow) MsInfo(e);
    if (!rec) {
      dbg("orvavideogetmsinfo_handle calloc rec failed mem size:%ld\n", static_cast<long>(sizeof(MsInfo)));
      return;
    }
    std::lock_guard<std::mutex> l(stripe(k));
    orva_hash_delete(&tbl, k.text);
    if (orva_hash_insert(&tbl, k.text, rec) != ORVA_HASH_OK) delete rec;
  }
  bool remove(const Key &k) {
    std::lock_guard<std::mutex> l(stripe(k));
    return orva_hash_delete(&tbl, k.text) == ORVA_HASH_OK;
  }
  void clear() {
    std::mutex *m = stripes.load();
    for (int i = 0; i < 16; ++i) m[i].lock();
    orva_hash_delete_all(&tbl);
    for (int i = 0; i < 16; ++i) m[i].unlock();
  }
};

std::atomic<VideoTable *> g_table{nullptr};

// The video table when it can be used (made, with its buckets and its stripes), else null:
// the library then runs without media-server lookups of its own.
VideoTable *table() {
  VideoTable *t = g_table.load();
  return t && t->buckets.load() && t->stripes.load() ? t : nullptr;
}

// ---- the pretreatment list and thread ----

struct Pretreatment {
  std::mutex mu;  // guards everything below
  std::condition_variable cv;
  std::list<mslive_dev> pending;
  bool run = false;
  std::thread thread;
};

Pretreatment &pre() {
  static Pretreatment *p = new Pretreatment;
  return *p;
}

mslive_dev make_dev(const char *id, uint32_t flag, const char *user, const char *pass) {
  mslive_dev d{};
  const Key k(id);
  static_assert(sizeof d.device_id == sizeof k.text, "id fields");
  std::memcpy(d.device_id, k.text, sizeof k.text);
  d.is_media = flag;
  std::strncpy(d.user_name, user ? user : "", sizeof d.user_name - 1);
  std::strncpy(d.user_pass, pass ? pass : "", sizeof d.user_pass - 1);
  return d;
}

// Queues devices in one step: the thread takes the list whole, so an announcement is never
// split into batches of its own (one device taken, the rest after it).
void enqueue(std::list<mslive_dev> devs) {
  if (devs.empty()) return;
  Pretreatment &P = pre();
  {
    std::lock_guard<std::mutex> l(P.mu);
    P.pending.splice(P.pending.end(), devs);
  }
  P.cv.notify_all();
}
// One device asked for again; without memory it is simply not asked for.
void enqueue(const mslive_dev &d) {
  try {
    enqueue(std::list<mslive_dev>{d});
  } catch (const std::bad_alloc &) {
    dbg("enqueue calloc mslive_dev failed mem size:%ld\n", static_cast<long>(sizeof d));
  }
}

// ---- the GetMsInfo exchange ----

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) orvaclosesock(fd);
  }
};

// One lookup of count devices: 0 with *rsp filled, or the failure's code.
int ms_lookup(const char *fn, const char *user, const char *pass, size_t count, const char (*ids)[49],
              GetMsInfo_RpcResponse *rsp) {
  Body body{};
  if (!GetMsInfo_RpcRequest_encode(&body, user, pass, count, ids)) return ORVA_CONN_ERR_CODEC;
  const uint32_t trans_id = rpc::next_trans_id();
  RpcMsg msg;
  if (!rpc::build(&msg, "GetMsInfo", rpc::kRequest, 0, &body, trans_id, library_encrypt_flag()))
    return ORVA_CONN_ERR_CODEC;
  uint32_t ip = 0;
  uint16_t port = 0;
  video_policy_address(&ip, &port);
  if (ip == 0) {
    // Address 0 would reach this host itself.
    dbg("%s no video-policy address set\n", fn);
    return ORVA_CONN_ERR_CONNECT;
  }
  long budget_l = config_get_int(ORVA_CFG_SESSION_MS_LOOKUP_US, ORVA_CFG_SESSION_MS_LOOKUP_US_DEF);
  if (budget_l <= 0 || budget_l > 600000000L) budget_l = ORVA_CFG_SESSION_MS_LOOKUP_US_DEF;
  uint32_t budget = uint32_t(budget_l);
  Socket s;
  s.fd = orvacreatetcpsock_timeout(ip, port, nullptr, nullptr, &budget);
  if (s.fd < 0) {
    char text[INET_ADDRSTRLEN] = "?";
    in_addr a{htonl(ip)};
    inet_ntop(AF_INET, &a, text, sizeof text);
    dbg("%s orvacreatetcpsock_timeout %s:%u failed\n", fn, text, unsigned(port));
    return ORVA_CONN_ERR_CONNECT;
  }
  if (orvasendtcpmsg(s.fd, msg.buf, int(msg.len)) != 0) {
    dbg("%s orvasendtcpmsg failed\n", fn);
    return ORVA_CONN_ERR_SEND;
  }
  const uint32_t polls = (budget + kPollStepUs) / kPollStepUs + 1;
  for (uint32_t i = 0; i < polls; ++i) {
    if (!video_core_running()) {
      dbg("%s the library stopped while waiting\n", fn);
      return kInterrupted;
    }
    uint32_t step = kPollStepUs;
    const int r = orvaselect(s.fd, &step);
    if (r < 0) {
      dbg("%s orvaselect failed\n", fn);
      return ORVA_CONN_ERR_WAIT;
    }
    if (r == 0) continue;
    std::memset(&msg, 0, sizeof msg);
    const int n = orvarecvtcpmsg(s.fd, msg.buf, int(sizeof msg.buf));
    if (n < 0) {
      dbg("%s orvarecvtcpmsg failed\n", fn);
      return ORVA_CONN_ERR_RECV;
    }
    msg.len = uint64_t(n);
    rpc::Header h;
    if (!orva_rpc_RpcHeader_decode(&h, &msg)) {
      dbg("%s parse rpcHeader failed\n", fn);
      return ORVA_CONN_ERR_CODEC;
    }
    dbg("%s method:%s rpc_type:%u code:%u\n", fn, h.method, h.rpc_type, h.has_code ? h.code : 0u);
    if (h.has_code && h.code != 0) return int(h.code);
    // Anything but the answer to this request costs a poll.
    if (std::strcmp(h.method, "GetMsInfo") != 0 || h.rpc_type != rpc::kResponse || h.trans_id != trans_id) continue;
    Body clear;
    if (!rpc::open_body(h, &clear) || !GetMsInfo_RpcResponse_decode(rsp, clear)) {
      dbg("%s GetMsInfo_RpcResponse_decode failed\n", fn);
      return ORVA_CONN_ERR_CODEC;
    }
    return 0;
  }
  dbg("%s orvaselect timeout\n", fn);
  return kNoAnswer;
}

// GetMsInfo for one device, and for a batch of the pretreatment.
int orvavideoconn_getmsinfo_v1(const char *user, const char *pass, const char (*id)[49], GetMsInfo_RpcResponse *rsp) {
  return ms_lookup(__func__, user, pass, 1, id, rsp);
}
int orvavideoconn_getmsinfo_v2(const char *user, const char *pass, size_t count, const char (*ids)[49],
                               GetMsInfo_RpcResponse *rsp) {
  return ms_lookup(__func__, user, pass, count, ids, rsp);
}

bool asked_for(const char *id, size_t count, const char (*ids)[49]) {
  for (size_t i = 0; i < count; ++i)
    if (std::strncmp(id, ids[i], ORVA_DEVICE_ID_MAX) == 0) return true;
  return false;
}

// A batch of the pretreatment: the answers go into the table (only for the ids asked).
void orvavideogetmsinfo_handle(const mslive_dev *devs, size_t count) {
  if (count > 10 || !devs) {
    dbg(devs ? "orvavideogetmsinfo_handle dev_count invalid\n" : "orvavideogetmsinfo_handle devs invalid\n");
    return;
  }
  char ids[10][49] = {};
  for (size_t i = 0; i < count; ++i) copy_field(ids[i], devs[i].device_id);
  char user[60], pass[60];
  copy_field(user, devs[0].user_name);
  copy_field(pass, devs[0].user_pass);
  GetMsInfo_RpcResponse rsp = GetMsInfo_RpcResponse_init_zero;
  if (orvavideoconn_getmsinfo_v2(user, pass, count, ids, &rsp) != 0) {
    dbg("orvavideogetmsinfo_handle orvavideoconn_getmsinfo failed\n");
    return;
  }
  const size_t n = size_t(bounded_count(rsp.infos_count, rsp.infos));
  for (size_t i = 0; i < n; ++i) {
    const MsInfo &e = rsp.infos[i];
    dbg("orvavideogetmsinfo_handle device_id: %s ms_status: %u ms_ipaddr: %s:%u\n", e.device_id, e.ms_status,
        e.has_ms_ipaddr ? e.ms_ipaddr : "", e.has_ms_port ? e.ms_port : 0u);
    if (!asked_for(e.device_id, count, ids)) {
      dbg("orvavideogetmsinfo_handle device_id: %s was not asked for, ignored\n", e.device_id);
      continue;
    }
    if (VideoTable *t = table()) t->put(Key(e.device_id), e);
  }
}

void th_video_pretreatment() {
  Pretreatment &P = pre();
  dbg("th_video_pretreatment:[%lu] thread start\n", (unsigned long)pthread_self());
  std::unique_lock<std::mutex> l(P.mu);
  while (P.run && video_core_running()) {
    if (P.pending.empty()) {
      P.cv.wait_for(l, std::chrono::milliseconds(500));
      continue;
    }
    // The list is taken whole; the lookups run without the lock, so announcing and
    // starting never wait for the network.
    std::vector<mslive_dev> all(P.pending.begin(), P.pending.end());
    P.pending.clear();
    l.unlock();
    for (size_t i = 0; i < all.size() && video_core_running(); i += kBatch)
      orvavideogetmsinfo_handle(&all[i], std::min(kBatch, all.size() - i));
    l.lock();
  }
  dbg("th_video_pretreatment:[%lu] thread exit\n", (unsigned long)pthread_self());
}

// The media server of an entry, its address and port as given (its status is the caller's
// to weigh); false when it names no address to connect to.
bool ms_address(const MsInfo &e, uint32_t *ip, uint16_t *port) {
  in_addr a{};
  if (!e.has_ms_ipaddr || inet_pton(AF_INET, e.ms_ipaddr, &a) != 1 || a.s_addr == 0) return false;
  *ip = ntohl(a.s_addr);
  *port = uint16_t(e.has_ms_port ? e.ms_port & 0xffff : 0);
  return true;
}

// Connects through the media server and starts a session over it: 0 with *out, or a code.
// log name: OrvaMsLiveStarConn
int orvavideomslivestartconn(void *user, const char *id, const char *name, const char *pass,
                             const orvavideo_callback *cb, uint32_t capacity, uint32_t ip, uint16_t port,
                             orvavideo **out) {
  const char *fn = __func__;
  const auto t0 = std::chrono::steady_clock::now();
  orvaconn_msresult res{};
  int r = orvaconnconect_mslive(ip, port, id, name, pass, &res);
  dbg("%s orvaconnconect_mslive took %lld ms\n", fn,
      (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  if (r != 0) {
    dbg("orvavideomslivestartconn orvaconnconect_mslive failed\n");
    return r;
  }
  r = conn_error_code(res.conn);
  if (r != 0) {
    dbg("%s connection error %d\n", fn, r);
    conn_close(res.conn);
    return r;
  }
  // The record exists only once the connection does, so a failed start leaves none.
  orvavideo *v = session_create("OrvaMsLiveStarConn", user, id, name, pass, cb, 3000000, capacity);
  if (!v) {
    conn_close(res.conn);
    return -1;
  }
  std::lock_guard<std::mutex> l(v->life_mu);
  if (session_start(v, make_conn_link(res.conn), fn) != 0) {
    dbg("orvavideomslivestartconn orvavideocreateconnthread failed\n");
    // The threads already made end and are joined before the record goes.
    v->clean_called = true;
    session_stop(v);
    v->lifecycle = int(Lifecycle::Cleaned);
    registry_discard(v);
    return 3004;
  }
  *out = v;
  return 0;
}

}  // namespace

bool GetMsInfo_RpcRequest_encode(Body *body, const char *user_name, const char *user_pass, size_t count,
                                 const char (*ids)[49]) {
  GetMsInfo_RpcRequest r = GetMsInfo_RpcRequest_init_zero;
  const size_t max = sizeof r.device_ids / sizeof r.device_ids[0];
  if (count > max) {
    std::fprintf(stderr, "device_ids_count overflow!\n");
    return false;
  }
  if (user_name) {
    if (std::strlen(user_name) >= sizeof r.user_name) {
      std::fprintf(stderr, "user_name overflow!\n");
      return false;
    }
    r.has_user_name = true;
    std::strcpy(r.user_name, user_name);
  }
  if (user_pass) {
    if (std::strlen(user_pass) >= sizeof r.user_pass) {
      std::fprintf(stderr, "user_pass overflow!\n");
      return false;
    }
    r.has_user_pass = true;
    std::strcpy(r.user_pass, user_pass);
  }
  if (count && !ids) return false;
  for (size_t i = 0; i < count; ++i) copy_field(r.device_ids[i], ids[i]);
  r.device_ids_count = pb_size_t(count);
  pb_ostream_t os = pb_ostream_from_buffer(body->buf, kCapMsInfoRequest);
  if (!pb_encode(&os, GetMsInfo_RpcRequest_fields, &r)) {
    std::fprintf(stderr, "Encode GetMsInfo_RpcRequest failed: %s\n", PB_GET_ERROR(&os));
    body->len = 0;
    return false;
  }
  body->len = os.bytes_written;
  return true;
}

bool GetMsInfo_RpcResponse_decode(GetMsInfo_RpcResponse *rsp, const Body &body) {
  pb_istream_t is = pb_istream_from_buffer(body.buf, size_t(body.len));
  if (!pb_decode(&is, GetMsInfo_RpcResponse_fields, rsp)) {
    std::fprintf(stderr, "Decode GetMsInfo_RpcResponse failed: %s\n", PB_GET_ERROR(&is));
    return false;
  }
  return true;
}

bool orva_video_hash_create() {
  VideoTable *t = g_table.load();
  if (!t) {
    t = new (std::nothrow) VideoTable;
    if (!t) {
      dbg("orva_video_hash_create calloc failed\n");
      return false;
    }
    g_table = t;
  }
  if (!t->buckets.load()) {
    if (orva_hash_init(&t->tbl) != ORVA_HASH_OK) {
      dbg("orva_video_hash_create orva_hash_init failed\n");
      return false;
    }
    t->buckets = true;
  }
  return true;
}

bool orvavideostartpretreatment() {
  VideoTable *t = g_table.load();
  if (!t) return false;
  if (!t->stripes.load()) {
    auto *block = new (std::nothrow) std::mutex[16];
    if (!block) {
      dbg("orvavideostartpretreatment calloc locks failed\n");
      return false;
    }
    t->stripes = block;
  }
  Pretreatment &P = pre();
  std::lock_guard<std::mutex> l(P.mu);
  P.run = true;
  try {
    P.thread = std::thread(th_video_pretreatment);
  } catch (const std::system_error &e) {
    dbg("orvavideostartpretreatment pthread_create th_video_pretreatment failed: %s\n", e.what());
    P.run = false;
    return false;
  }
  return true;
}

void orvavideostoppretreatment() {
  Pretreatment &P = pre();
  {
    std::lock_guard<std::mutex> l(P.mu);
    P.run = false;
  }
  P.cv.notify_all();
  if (P.thread.joinable()) P.thread.join();
  {
    std::lock_guard<std::mutex> l(P.mu);
    P.pending.clear();
  }
  if (VideoTable *t = table()) t->clear();
  dbg("orvavideostoppretreatment stop finish\n");
}

size_t mslive_pending() {
  Pretreatment &P = pre();
  std::lock_guard<std::mutex> l(P.mu);
  return P.pending.size();
}

bool mslive_entry(const char *device_id, MsInfo *out) {
  VideoTable *t = table();
  return device_id && t && t->find(Key(device_id), out);
}

}  // namespace orva::session

using namespace orva::session;

namespace {

// The devices of a list that stream through a media server, queued for a lookup unless the
// table knows them already.
int orvavideosetdevicelist(size_t count, const mslive_dev *devs) {
  if (!devs) {
    dbg("orvavideosetdevicelist devs_info invalid\n");
    return -1;
  }
  std::list<mslive_dev> fresh;
  for (size_t i = 0; i < count; ++i) {
    const Key k(devs[i].device_id);
    dbg("orvavideosetdevicelist device_id: %s\n", k.text);
    MsInfo known;
    VideoTable *t = table();
    if (t && t->find(k, &known)) {
      dbg("orvavideosetdevicelist device_id: %s already exist\n", k.text);
      continue;
    }
    // Bounded copies: the caller's fields need not be ended.
    mslive_dev d{};
    copy_field(d.device_id, devs[i].device_id);
    d.is_media = devs[i].is_media;
    copy_field(d.user_name, devs[i].user_name);
    copy_field(d.user_pass, devs[i].user_pass);
    try {
      fresh.push_back(d);
    } catch (const std::bad_alloc &) {
      dbg("orvavideosetdevicelist calloc failed\n");
      return -1;
    }
  }
  enqueue(std::move(fresh));
  return 0;
}

}  // namespace

extern "C" {

int OrvaSetDeviceList(size_t count, const mslive_dev *devs) {
  if (!devs) {
    dbg("OrvaSetDeviceList devs_info invalid\n");
    return -1;
  }
  std::vector<mslive_dev> media;
  try {
    for (size_t i = 0; i < count; ++i)
      if (devs[i].is_media == 1) media.push_back(devs[i]);
  } catch (const std::bad_alloc &) {
    dbg("OrvaSetDeviceList calloc mslive_dev failed mem size:%ld\n", static_cast<long>(count * sizeof(mslive_dev)));
    return -1;
  }
  // A list without media-server devices copies to an empty one, which is no failure (an
  // empty vector has no storage to point at).
  if (orvavideosetdevicelist(media.size(), media.empty() ? devs : media.data()) != 0) {
    dbg("OrvaSetDeviceList orvavideosetdevicelist failed\n");
    return -1;
  }
  if (conn_set_device_list(count, devs) != 0) {
    dbg("OrvaSetDeviceList lib_orvaeucconn_setdevicelist failed\n");
    return -1;
  }
  return 0;
}

// log names: orvavideodelrecfromtbl, orvavideomslivestartconn
int OrvaMsLiveStarConn(void *user, const char *device_id, const char *user_name, const char *password,
                       const orvavideo_callback *cb, uint32_t queue_capacity, orvavideo_mslive *result) {
  const char *fn = __func__;
  // An id the table cannot hold whole would, cut short, name another device.
  const char *missing_line = !device_id || strnlen(device_id, ORVA_DEVICE_ID_MAX + 1) > ORVA_DEVICE_ID_MAX
                                 ? "OrvaMsLiveStarConn deviceId invalid\n"
                             : !user_name ? "OrvaMsLiveStarConn userName invalid\n"
                             : !password  ? "OrvaMsLiveStarConn userPass invalid\n"
                             : !result    ? "OrvaMsLiveStarConn orvavideo_mslive invalid\n"
                             : !cb        ? "OrvaMsLiveStarConn callBack invalid\n"
                                          : nullptr;
  if (missing_line) {
    dbg("%s", missing_line);
    return 3000;
  }
  result->session = nullptr;
  const Key k(device_id);
  uint32_t ip = 0;
  uint16_t port = 0;
  MsInfo e;
  VideoTable *t = table();
  if (t && t->find(k, &e)) {
    // Whatever status the server gave: a closed server fails the connect like a gone one.
    int r = ORVA_CONN_ERR_CONNECT;
    orvavideo *v = nullptr;
    if (ms_address(e, &ip, &port))
      r = orvavideomslivestartconn(user, device_id, user_name, password, cb, queue_capacity, ip, port, &v);
    else
      dbg("orvavideomslivestartconn orvaconnconect_mslive failed\n");  // no address to connect to
    if (r == 0) {
      result->status = 0;
      result->session = v;
      dbg("%s device %s started through its media server\n", fn, k.text);
      return 0;
    }
    // The server of the entry did not serve: forget it and ask again in the background.
    if (t->remove(k)) dbg("orvavideodelrecfromtbl del key success\n");
    enqueue(make_dev(device_id, 1, user_name, password));
    return r;
  }
  enqueue(make_dev(device_id, 1, user_name, password));
  char ids[1][49] = {};
  copy_field(ids[0], k.text);
  GetMsInfo_RpcResponse rsp = GetMsInfo_RpcResponse_init_zero;
  int r = orvavideoconn_getmsinfo_v1(user_name, password, ids, &rsp);
  const MsInfo *mine = nullptr;  // only an entry for the id asked
  if (r == 0) {
    for (pb_size_t i = 0; i < rsp.infos_count && i < 10; ++i)
      if (std::strncmp(rsp.infos[i].device_id, k.text, ORVA_DEVICE_ID_MAX) == 0) mine = &rsp.infos[i];
    if (!mine || mine->ms_status != 1) {
      dbg("%s media server of %s is not open\n", fn, k.text);
      r = kNotOpen;
    }
  }
  if (r != 0) {
    dbg("orvavideomslivestartconn orvavideoconn_getmsinfo failed\n");
    return r;
  }
  if (!ms_address(*mine, &ip, &port)) {
    dbg("orvavideomslivestartconn orvaconnconect_mslive failed\n");  // no address to connect to
    return ORVA_CONN_ERR_CONNECT;
  }
  orvavideo *v = nullptr;
  r = orvavideomslivestartconn(user, device_id, user_name, password, cb, queue_capacity, ip, port, &v);
  if (r != 0) return r;
  result->status = 0;
  result->session = v;
  dbg("%s device %s started through its media server\n", fn, k.text);
  return 0;
}

}  // extern "C"
