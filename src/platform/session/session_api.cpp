// Session lifecycle: create, start (LAN and remote), clean, callbacks and connection state.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"
#include "session/link.h"
#include "session/session.h"
#include "session/videolib.h"

namespace {
std::atomic<long> g_records{0};  // records made and not yet freed (a test hook reads it)
}  // namespace

orvavideo::orvavideo()
    : ext({[this](const uint8_t *data, uint32_t len) {
             void *u;
             orvavideo_callback c = callbacks(&u);
             if (c.on_extend_data) c.on_extend_data(u, data, len);
           },
           [this] { alive.fetch_add(1); }, [this] { orva::session::session_let_go(this); }},
          orva::session::kExtendQueueCap) {
  for (auto &f : flags) f = false;
  for (auto &r : rtt_history) r = 0;
  g_records.fetch_add(1);
}

orvavideo::~orvavideo() {
  if (cipher) twofish_key_free(cipher);
  g_records.fetch_sub(1);
}

orvavideo_callback orvavideo::callbacks(void **user_out) {
  std::lock_guard<std::mutex> l(cb_mu);
  *user_out = user;
  return cb;
}

namespace orva::session {
namespace {

void copy_text(char *dst, size_t cap, const char *src) {
  std::strncpy(dst, src, cap - 1);
  dst[cap - 1] = 0;
}

uint32_t setting_u32(const char *key, long def, long min, long max) {
  long v = config_get_int(key, def);
  if (v < min || v > max) v = def;
  return uint32_t(v);
}

}  // namespace

SessionTiming SessionTiming::fromSettings() {
  SessionTiming t;
  t.hb_interval_ms = setting_u32(ORVA_CFG_SESSION_HB_INTERVAL_MS, ORVA_CFG_SESSION_HB_INTERVAL_MS_DEF, 10, 3600000);
  t.read_slice_ms = setting_u32(ORVA_CFG_SESSION_READ_SLICE_MS, ORVA_CFG_SESSION_READ_SLICE_MS_DEF, 1, 60000);
  return t;
}

// Fills a zeroed record: flow-ack counter, on-lost armed, running, user pointer, encrypt
// flag, heartbeat timing, the texts (bounded), reply time-out, callbacks, queue capacity,
// the five queues. False when a queue cannot be made.
bool liborvavideo_initvideostruct(orvavideo *v, const char *fn, void *user, const char *device_id,
                                  const char *user_name, const char *password, const orvavideo_callback *cb,
                                  uint32_t reply_timeout_us, uint32_t queue_capacity) {
  v->user = user;
  v->encrypt_flag = library_encrypt_flag();
  copy_text(v->device_id, sizeof v->device_id, device_id);
  copy_text(v->user_name, sizeof v->user_name, user_name);
  copy_text(v->password, sizeof v->password, password);
  if (reply_timeout_us == 0)
    reply_timeout_us =
        setting_u32(ORVA_CFG_SESSION_REPLY_TIMEOUT_US, ORVA_CFG_SESSION_REPLY_TIMEOUT_US_DEF, 1, 4000000000L);
  v->reply_timeout_us = reply_timeout_us;
  if (cb) v->cb = *cb;
  v->queue_capacity = queue_capacity ? queue_capacity : 64;
  if (v->queue_capacity > 65536) v->queue_capacity = 65536;
  v->timing = SessionTiming::fromSettings();
  if (!v->picture_q.init(v->queue_capacity) || !v->video_q.init(v->queue_capacity) ||
      !v->audio_q.init(v->queue_capacity) || !v->data_out.init(v->queue_capacity) ||
      !v->cmd_out.init(v->queue_capacity)) {
    dbg("%s message_queue_init failed capacity:%u\n", fn, v->queue_capacity);
    return false;
  }
  v->assembler.set_max_frame(
      setting_u32(ORVA_CFG_SESSION_MAX_FRAME_BYTES, ORVA_CFG_SESSION_MAX_FRAME_BYTES_DEF, 1024, 0x7fffffffL));
  return true;
}

orvavideo *session_create(const char *fn, void *user, const char *device_id, const char *user_name,
                          const char *password, const orvavideo_callback *cb, uint32_t reply_timeout_us,
                          uint32_t queue_capacity) {
  orvavideo *v = new (std::nothrow) orvavideo;
  if (!v) {
    dbg("%s calloc video failed mem size:%ld\n", fn, static_cast<long>(sizeof(orvavideo)));
    return nullptr;
  }
  if (!liborvavideo_initvideostruct(v, fn, user, device_id, user_name, password, cb, reply_timeout_us,
                                    queue_capacity)) {
    delete v;
    return nullptr;
  }
  orvavideojoinmanager(v);
  return v;
}

namespace {
// Signalled whenever a use of some record ends. Lives for the process: a detached thread
// may let go of its record after main() returned.
struct LetGo {
  std::mutex mu;
  std::condition_variable cv;
};
LetGo &let_go() {
  static LetGo *g = new LetGo;
  return *g;
}

// Added to alive by a release that stopped waiting while uses remained: the use that
// brings alive down to exactly this frees the record.
constexpr int kReleased = 1 << 24;

std::atomic<long> g_release_wait_ms{10000};

void free_record(orvavideo *v) {
  if (v->link) {
    v->link->close();
    v->link.reset();
  }
  delete v;  // queues drain and free what their slots own
}
}  // namespace

long session_records() { return g_records.load(); }
std::chrono::milliseconds session_set_release_wait(std::chrono::milliseconds ms) {
  return std::chrono::milliseconds(g_release_wait_ms.exchange(long(ms.count())));
}

// log name: liborvavideo_deintvideostruct
void session_let_go(orvavideo *v) {
  // The one decrement decides: only the last use of a record its release left behind sees
  // kReleased, and then nobody else touches the record any more.
  if (v->alive.fetch_sub(1) - 1 == kReleased) {
    dbg("liborvavideo_deintvideostruct the last user let go, record freed\n");
    free_record(v);
    return;
  }
  // From here on only the process-wide signal is touched, never the record.
  LetGo &g = let_go();
  { std::lock_guard<std::mutex> l(g.mu); }
  g.cv.notify_all();
}

void liborvavideo_deintvideostruct(orvavideo *v) {
  if (!v) return;
  // Threads that ended by themselves are still joinable; a record is only released after
  // its clean, which joined them, so this is a last safety net.
  for (auto &t : v->threads)
    if (t.joinable()) t.join();
  v->ext.join();
  // A thread that cleaned its own session was detached, a start may still connect and a
  // caller's call may still be on its way out of a wait the clean ended: all let go soon.
  {
    LetGo &g = let_go();
    std::unique_lock<std::mutex> l(g.mu);
    g.cv.wait_for(l, std::chrono::milliseconds(g_release_wait_ms.load()), [v] { return v->alive.load() <= 0; });
  }
  // Still in use (a caller held off the processor, a slow connect): the last use frees it.
  // Nothing else touches the record once this has been added while a use remained.
  if (v->alive.fetch_add(kReleased) != 0) {
    dbg("liborvavideo_deintvideostruct the record is still in use, its last user frees it\n");
    return;
  }
  free_record(v);
}

}  // namespace orva::session

using namespace orva::session;

namespace {

// The create functions' checks, each with its whole line: the id, the user name and the
// password, then the callback pair (a copy from a missing one would crash).
struct CreateLines {
  const char *device_id_line, *user_name_line, *password_line, *callback_line;
};

orvavideo *create_checked(const char *fn, const CreateLines &lines, void *user, const char *device_id,
                          const char *user_name, const char *password, const orvavideo_callback *cb,
                          uint32_t reply_timeout_us, uint32_t queue_capacity) {
  // An id the record cannot hold whole would, cut short, name another device.
  if (!device_id || strnlen(device_id, ORVA_DEVICE_ID_MAX + 1) > ORVA_DEVICE_ID_MAX) {
    dbg("%s", lines.device_id_line);
    return nullptr;
  }
  if (!user_name) {
    dbg("%s", lines.user_name_line);
    return nullptr;
  }
  if (!password) {
    dbg("%s", lines.password_line);
    return nullptr;
  }
  if (!cb) {
    dbg("%s", lines.callback_line);
    return nullptr;
  }
  return session_create(fn, user, device_id, user_name, password, cb, reply_timeout_us, queue_capacity);
}

const CreateLines kInitLines{"OrvaInit deviceId invalid\n", "OrvaInit userName invalid\n",
                             "OrvaInit userPass invalid\n", "OrvaInit callBack invalid\n"};
const CreateLines kLocalInitLines{"OrvaLocalInit deviceId invalid\n", "OrvaLocalInit deviceName invalid\n",
                                  "OrvaLocalInit devicePass invalid\n", "OrvaLocalInit callBack invalid\n"};
const CreateLines kLocalInitV2Lines{"OrvaLocalInit_v2 deviceId invalid\n", "OrvaLocalInit_v2 deviceName invalid\n",
                                    "OrvaLocalInit_v2 devicePass invalid\n", "OrvaLocalInit_v2 callBack invalid\n"};

// A start in progress counts as a user of the record: the library frees no record while
// a connect for it still runs, even when the caller cleaned it meanwhile.
using StartUse = SessionUse;

// Where a LAN start connects; copied into the record only by the start that wins it.
struct LanAddress {
  char ip[sizeof orvavideo::device_ip];
  uint16_t port;
};

int start_with_conn(orvavideo *v, orvaconn *conn, const char *fn, const LanAddress *lan = nullptr) {
  if (!conn) {
    dbg("%s connect returned no connection record\n", fn);
    return -1;
  }
  int err = conn_error_code(conn);
  if (err != 0) {
    dbg("%s connect failed err:%d\n", fn, err);
    conn_close(conn);
    return err;
  }
  std::lock_guard<std::mutex> l(v->life_mu);
  // The connect took its time: the session may have been cleaned, or started by another
  // call, meanwhile. Its connection then has no session to carry.
  if (v->clean_called.load() || v->lifecycle.load() != int(Lifecycle::Created)) {
    dbg("%s session cleaned or started while connecting, connection dropped\n", fn);
    conn_close(conn);
    return -1;
  }
  if (lan) {
    std::memcpy(v->device_ip, lan->ip, sizeof v->device_ip);
    v->device_port = lan->port;
  }
  if (session_start(v, make_conn_link(conn), fn) != 0) return -1;
  return 0;
}

bool startable(orvavideo *v, const char *fn) {
  int expected = int(Lifecycle::Created);
  if (v->lifecycle.load() != expected || v->clean_called.load()) {
    dbg("%s session already started or cleaned\n", fn);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

orvavideo *OrvaInit(void *user, const char *device_id, const char *user_name, const char *password,
                    const orvavideo_callback *cb, int, uint32_t reply_timeout_us, uint32_t queue_capacity) {
  return create_checked("OrvaInit", kInitLines, user, device_id, user_name, password, cb, reply_timeout_us,
                        queue_capacity);
}

orvavideo *OrvaLocalInit(void *user, const char *device_id, const char *user_name, const char *password,
                         const orvavideo_callback *cb, int, uint32_t reply_timeout_us, uint32_t queue_capacity) {
  return create_checked("OrvaLocalInit", kLocalInitLines, user, device_id, user_name, password, cb, reply_timeout_us,
                        queue_capacity);
}

orvavideo *OrvaLocalInit_v2(void *user, int device_type, const char *device_id, const char *user_name,
                            const char *password, const orvavideo_callback *cb, int, uint32_t reply_timeout_us,
                            uint32_t queue_capacity) {
  const char *fn = __func__;
  if (!device_id || !user_name || !password) {
    dbg("%s", !device_id   ? kLocalInitV2Lines.device_id_line
              : !user_name ? kLocalInitV2Lines.user_name_line
                           : kLocalInitV2Lines.password_line);
    return nullptr;
  }
  if (device_type == 100) {
    std::string name, pass;
    conn_derived_lan_credentials(device_id, &name, &pass);
    return create_checked(fn, kLocalInitV2Lines, user, device_id, name.c_str(), pass.c_str(), cb, reply_timeout_us,
                          queue_capacity);
  }
  return create_checked(fn, kLocalInitV2Lines, user, device_id, user_name, password, cb, reply_timeout_us,
                        queue_capacity);
}

// The remote start: connection, session cipher, threads.
static int orvavideostartconn(orvavideo *v) {
  const auto t0 = std::chrono::steady_clock::now();
  orvaconn *conn = conn_remote_connect(v->device_id, v->user_name, v->password);
  dbg("orvavideostartconn conn_time:%u\n",
      static_cast<unsigned>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count()));
  return start_with_conn(v, conn, __func__);
}

int OrvaStartConn(orvavideo *v) {
  if (!v) {
    dbg("OrvaStartConn orvavideo invalid\n");
    return 3000;
  }
  StartUse use(v);
  if (!startable(v, "OrvaStartConn")) return -1;
  return orvavideostartconn(v);
}

// The LAN start of OrvaStartLocalConn and its _v2 (fn: which of them, for its lines).
static int orvavideostartlocalconn(orvavideo *v, const char *ip, unsigned short port, const char *fn) {
  if (!v) {
    dbg("%s orvavideo invalid\n", fn);
    return 3000;
  }
  // Dotted text of at most 15 characters: a longer one is no address, and cut short it
  // could name another host.
  if (!ip || strnlen(ip, sizeof v->device_ip) >= sizeof v->device_ip) {
    dbg("%s deviceIp invalid\n", fn);
    return 3000;
  }
  StartUse use(v);
  if (!startable(v, fn)) return -1;
  // Another start may run on the record at once: this one keeps its address to itself.
  LanAddress lan{};
  copy_text(lan.ip, sizeof lan.ip, ip);
  lan.port = port;
  orvaconn *conn = conn_local_connect(v->device_id, v->user_name, v->password, lan.ip, port);
  return start_with_conn(v, conn, __func__, &lan);
}

int OrvaStartLocalConn(orvavideo *v, const char *device_ip, unsigned short port) {
  return orvavideostartlocalconn(v, device_ip, port, __func__);
}

int OrvaStartLocalConn_v2(orvavideo *v, const char *device_ip, unsigned short port) {
  return orvavideostartlocalconn(v, device_ip, port, __func__);
}

// The clean: stops the threads, closes the connection and leaves the record to the
// manager. Also when the device ended the session by itself (its running flag is clear
// then): its threads and connection are released here, by the caller's clean, never
// behind the caller's back.
static void orvavideoconnclean(orvavideo *v) {
  {
    std::lock_guard<std::mutex> l(v->life_mu);
    session_stop(v);
    v->lifecycle = int(Lifecycle::Cleaned);
  }
  registry_cleaned(v);
}

void OrvaClean(orvavideo *v) {
  if (!v) {
    dbg("OrvaClean orvavideo invalid\n");
    return;
  }
  if (v->clean_called.exchange(true)) {
    dbg("OrvaClean resources already free\n");
    return;
  }
  orvavideoconnclean(v);
}

int OrvaSetCallBack(orvavideo *v, const orvavideo_callback *cb) {
  if (!cb) {
    dbg("OrvaSetCallBack callBack invalid\n");
    return 3000;
  }
  if (!v) {
    dbg("OrvaSetCallBack orvavideo invalid\n");
    return 3000;
  }
  std::lock_guard<std::mutex> l(v->cb_mu);
  v->cb = *cb;
  return 0;
}

int OrvadetectionConnState(orvavideo *v, orva_conn_state *st) {
  if (!v) {
    dbg("OrvadetectionConnState orvavideo invalid\n");
    return 3000;
  }
  if (!st) {
    dbg("OrvadetectionConnState data invalid\n");
    return 3000;
  }
  std::memset(st, 0, sizeof *st);
  st->conn_type = v->conn_type;
  st->valid = 1;
  st->rtt_avg = v->rtt_avg;
  st->bytes_recv = v->bytes_recv;
  st->flow_rate = v->flow_rate;
  st->connect_time = v->connect_time;
  st->hb_value2 = v->hb_value2;
  for (int i = 0; i < 3; ++i) st->rtt_history[i] = v->rtt_history[i];
  st->hb_value3 = v->hb_value3;
  return 0;
}

}  // extern "C"
