// The push client: lookup, login, heartbeats, and the read, parse, write, heartbeat and
// callback threads.
//
// Every buffer is bounded: the read buffer, the two 32-slot queues, messages the parse
// step takes (1176 bytes at most) and the callback queue. A full queue holds the thread
// that feeds it (the reader stops reading, so the server is slowed by TCP), nothing is
// dropped for lack of room. Every wait is on an event, with the step of the original
// polling as its bound.
//
// The connection is an object (Conn) shared by the threads that use it: the read thread
// makes it after a login and retires it when it fails; the write thread sends on the one
// it took. Its descriptor is closed only when the last holder lets go, so the number is
// never handed to a new socket while a send may still use it. A message is queued for
// one connection (a heartbeat: a stale one is dropped, the new login sends its own) or for
// whichever carries it (an acknowledgement: the server wants it on any login, so one that
// could not go out on a failed connection goes out on the next).
#include "orva/push.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "conn/pushhooks.h"
#include "conn/pushparse.h"
#include "conn/pushwire.h"
#include "conn/rpc.h"
#include "conn/srvclient.h"
#include "conn/srvport.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/message_queue.h"
#include "runtime/sockets.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kTimeoutUs = 5000000;
constexpr int kQueueSlots = 32;
constexpr int kSlotSize = 24;
constexpr size_t kCallbackQueue = 64;
constexpr auto kReconnectPause = std::chrono::seconds(3);
constexpr uint32_t kReadWaitUs = 500000;
constexpr auto kQueueStep = std::chrono::milliseconds(200);
constexpr auto kHbTick = std::chrono::milliseconds(100);
// Heartbeats that may go unanswered: the next one due after these reconnects instead. Its
// log line keeps the wording log readers know ("three heartbeats not answered").
constexpr int kHbMaxMissed = 4;

// A queue slot: the command, the length, a heap copy of the whole message and the
// connection it is for (0: whichever is logged in when it goes out).
struct Slot {
  uint32_t cmd;
  uint32_t len;
  unsigned char *data;
  uint64_t conn;
};
static_assert(sizeof(Slot) <= kSlotSize, "slot");

// One login's connection; the descriptor lives as long as the object.
struct Conn {
  Conn(int f, uint64_t g) : fd(f), gen(g) {}
  ~Conn() { orvaclosesock(fd); }
  Conn(const Conn &) = delete;
  Conn &operator=(const Conn &) = delete;
  const int fd;
  const uint64_t gen;  // 1, 2, ... in the order of the logins
};
using ConnRef = std::shared_ptr<Conn>;

struct Delivery {
  int cmd;
  orva_push_record *rec;  // owned; NULL for a command without data
  uint64_t ack_ticket;    // the acknowledgement that must have left first (0 none)
};

struct orvaeucpushcore {
  std::mutex orvaeucpush_init_lock;  // lib_eucpushinit / deinit
  std::mutex start_lock;             // lib_eucpushstart / stop
  std::atomic<bool> inited{false};
  std::atomic<bool> started{false};

  std::mutex mu;  // guards the account, addresses, callback queue, conn; cv announces changes
  std::condition_variable cv;
  ConnRef conn;           // the logged-in connection; null while there is none
  uint64_t conn_gen = 0;  // the last connection's number
  std::string user_id, user_pass;
  uint32_t lookup_ip = 0;
  uint32_t push_ip = 0;
  uint16_t push_port = 0;
  std::deque<Delivery> deliveries;

  std::atomic<bool> run{false};
  std::atomic<bool> connected{false};  // conn is set (read without the lock)
  std::atomic<int> unanswered{0};
  std::atomic<int64_t> last_hb_ms{0};      // steady clock, ms; 0: none sent since the login
  std::atomic<uint32_t> hb_interval_s{0};  // whole seconds; 0: a heartbeat on every tick
  std::atomic<uint64_t> queued{0};         // messages given to the write queue
  std::atomic<uint64_t> handled{0};        // messages the write thread has sent or dropped
  void *user = nullptr;
  orva_push_callback callback = nullptr;

  message_queue write_q{};
  message_queue parse_q{};
  std::thread parse, read, write, hb, cb;
};

orvaeucpushcore &core() {
  static orvaeucpushcore *c = new orvaeucpushcore;  // lives for the process
  return *c;
}

std::atomic<orva::internal::PushStepHook> g_hook{nullptr};
std::atomic<void *> g_hook_user{nullptr};

void step(orva::internal::PushStep s) {
  if (auto h = g_hook.load()) h(s, g_hook_user.load());
}

unsigned long tid() { return static_cast<unsigned long>(pthread_self()); }

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int64_t interval_ms() { return static_cast<int64_t>(core().hb_interval_s.load()) * 1000; }

void notify() {
  orvaeucpushcore &c = core();
  { std::lock_guard<std::mutex> l(c.mu); }
  c.cv.notify_all();
}

// Waits for pred, the stop or the bound, whichever comes first.
template <class Pred>
void wait_for(Clock::duration bound, Pred pred) {
  orvaeucpushcore &c = core();
  std::unique_lock<std::mutex> l(c.mu);
  c.cv.wait_for(l, bound, [&] { return !c.run.load() || pred(); });
}

ConnRef current() {
  orvaeucpushcore &c = core();
  std::lock_guard<std::mutex> l(c.mu);
  return c.conn;
}

// Ends connection k: when it is still the current one, the client is disconnected (the read
// thread logs in again); its socket is shut down at once, so a send or a wait on it ends.
// The descriptor itself closes when the last holder of k lets go.
void retire(const ConnRef &k) {
  if (!k) return;
  orvaeucpushcore &c = core();
  {
    std::lock_guard<std::mutex> l(c.mu);
    if (c.conn == k) {
      c.conn.reset();
      c.connected.store(false);
    }
  }
  ::shutdown(k->fd, SHUT_RDWR);
  c.cv.notify_all();
}

void free_slots(message_queue *q) {
  while (auto *s = static_cast<Slot *>(message_queue_message_get(q))) {
    std::free(s->data);
    message_queue_message_free(q, s);
  }
}

// Queues one whole message for the write thread, for connection conn (0: any). The ticket
// of the message (its place in the order of sending), or 0 when it was not queued. With
// wait, a full queue is waited for (until the stop); without, the message is dropped.
uint64_t orvaeucpushwritecmd(const orva_push_msgbuf &msg, uint32_t cmd, uint64_t conn, bool wait) {
  orvaeucpushcore &c = core();
  void *slot = message_queue_message_alloc(&c.write_q);
  while (!slot && wait && c.run.load()) {
    wait_for(kQueueStep, [&] { return false; });
    slot = message_queue_message_alloc(&c.write_q);
  }
  if (!slot) {
    dbg("orvaeucpushwritecmd message_queue_message_alloc failed\n");
    return 0;
  }
  auto *copy = static_cast<unsigned char *>(std::malloc(msg.len));
  if (!copy) {
    dbg("orvaeucpushwritecmd malloc failed\n");
    message_queue_message_free(&c.write_q, slot);
    return 0;
  }
  std::memcpy(copy, msg.buf, msg.len);
  auto *s = static_cast<Slot *>(slot);
  s->cmd = cmd;
  s->len = static_cast<uint32_t>(msg.len);
  s->data = copy;
  s->conn = conn;
  const uint64_t ticket = c.queued.fetch_add(1) + 1;
  message_queue_message_put(&c.write_q, slot);
  notify();
  return ticket;
}

int orvaecupushcreatesockandauth() {
  orvaeucpushcore &c = core();
  const char *fn = __func__;
  std::string user, pass;
  uint32_t ip;
  uint16_t port;
  {
    std::lock_guard<std::mutex> l(c.mu);
    user = c.user_id;
    pass = c.user_pass;
    ip = c.push_ip;
    port = c.push_port;
  }
  const uint32_t seq = orva_next_trans_id();
  uint32_t budget = kTimeoutUs;
  char ipt[16];
  orva_ip_to_text(ip, ipt);
  int fd = ip && port ? orvacreatetcpsock_timeout(ip, port, nullptr, nullptr, &budget) : -1;
  if (fd < 0) {
    dbg("%s orvacreatetcpsock_timeout %s:%u failed:%s\n", fn, ipt, static_cast<unsigned>(port), strerror(errno));
    return -1;
  }
  step(orva::internal::PushStep::SocketMade);
  orva_push_bodybuf body;
  std::memset(&body, 0, sizeof body);
  orva_push_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  if (!EucAuth_RpcRequest_encode(&body, user.c_str(), pass.c_str()) ||
      !orva_rpc_v2_RpcHeader_encode(&msg, ORVA_PUSH_VER, ORVA_PUSH_CMD_EUCAUTH, ORVA_RPC_REQUEST, 0, "", &body, seq,
                                    1) ||
      orvasendtcpmsg(fd, msg.buf, static_cast<int>(msg.len)) != 0) {
    dbg("%s EucAuth not sent\n", fn);
    orvaclosesock(fd);
    return -1;
  }
  int r = orvaselect(fd, &budget);
  if (r <= 0) {
    dbg("%s orvaselect %s\n", fn, r == 0 ? "timeout" : "failed");
    orvaclosesock(fd);
    return -1;
  }
  orva_push_msgbuf in;
  std::memset(&in, 0, sizeof in);
  int n = orvarecvtcpmsg(fd, in.buf, ORVA_PUSH_AUTH_MAX);
  orva_rpc_v2_RpcHeader h;
  if (n <= 0 || (in.len = static_cast<uint64_t>(n), !orva_rpc_v2_RpcHeader_decode(&h, &in))) {
    dbg("%s no answer to EucAuth\n", fn);
    orvaclosesock(fd);
    return -1;
  }
  if (h.has_code && h.code != 0) {
    dbg("%s rpc_header_v2.code:%d\n", fn, static_cast<int>(h.code));
    orvaclosesock(fd);
    return -1;
  }
  dbg("%s success\n", fn);
  c.unanswered.store(0);
  c.last_hb_ms.store(0);
  return fd;
}

bool connect_once() {
  int fd = orvaecupushcreatesockandauth();
  if (fd < 0) return false;
  orvaeucpushcore &c = core();
  {
    std::lock_guard<std::mutex> l(c.mu);
    c.conn = std::make_shared<Conn>(fd, ++c.conn_gen);
    c.connected.store(true);
  }
  c.cv.notify_all();
  return true;
}

void deliver(Delivery d) {
  orvaeucpushcore &c = core();
  std::unique_lock<std::mutex> l(c.mu);
  c.cv.wait(l, [&] { return !c.run.load() || c.deliveries.size() < kCallbackQueue; });
  if (!c.run.load()) {
    std::free(d.rec);
    return;
  }
  c.deliveries.push_back(d);
  l.unlock();
  c.cv.notify_all();
}

void th_push_read() {
  orvaeucpushcore &c = core();
  auto *buf = static_cast<unsigned char *>(std::malloc(ORVA_PUSH_READ_MAX));
  if (!buf) {
    deliver({ORVA_PUSH_CB_NOMEM, nullptr, 0});
    return;
  }
  connect_once();
  while (c.run.load()) {
    const ConnRef k = current();
    if (!k) {
      dbg("th_push_read:[%lu] WARNING conn is unavalible access reconnect mode\n", tid());
      if (!connect_once()) wait_for(kReconnectPause, [] { return false; });
      continue;
    }
    uint32_t wait = kReadWaitUs;
    int r = orvaselect(k->fd, &wait);
    if (r == 0) continue;
    if (r < 0) {
      if (c.run.load()) dbg("th_push_read:[%lu] orvaselect failed:%s\n", tid(), strerror(errno));
      retire(k);
      continue;
    }
    int n = orvarecvtcpmsg(k->fd, buf, ORVA_PUSH_READ_MAX);
    if (n <= 0) {
      if (c.run.load()) dbg("th_push_read:[%lu] orvarecvtcpmsg failed:%s\n", tid(), strerror(errno));
      retire(k);
      continue;
    }
    if (n <= ORVA_LENWORD_SIZE || (buf[ORVA_LENWORD_SIZE] != 0 && buf[ORVA_LENWORD_SIZE] != 3)) continue;
    if (n > ORVA_PUSH_MSG_MAX) {
      dbg("th_push_read:[%lu] message of %d bytes is larger than any push message, dropped\n", tid(), n);
      continue;
    }
    void *slot = message_queue_message_alloc(&c.parse_q);
    if (!slot) dbg("th_push_read:[%lu] message_queue_message_alloc failed\n", tid());
    while (!slot && c.run.load()) {
      wait_for(kQueueStep, [] { return false; });
      slot = message_queue_message_alloc(&c.parse_q);
    }
    if (!slot) break;
    auto *copy = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(n)));
    if (!copy) {
      message_queue_message_free(&c.parse_q, slot);
      deliver({ORVA_PUSH_CB_NOMEM, nullptr, 0});
      break;
    }
    std::memcpy(copy, buf, static_cast<size_t>(n));
    auto *s = static_cast<Slot *>(slot);
    s->cmd = 0;
    s->len = static_cast<uint32_t>(n);
    s->data = copy;
    message_queue_message_put(&c.parse_q, slot);
  }
  std::free(buf);
  dbg("th_push_read:[%lu] thread exit\n", tid());
}

// The parse thread's step over one message: the parse proper, then the heartbeat count or
// the acknowledgement and the delivery.
void parse_one(const unsigned char *data, uint32_t len) {
  orvaeucpushcore &c = core();
  orva_push_in in;
  orva_push_parse_msg(data, len, &in);
  if (in.kind == ORVA_PUSH_IN_HB_ANSWER) {
    if (c.unanswered.load() > 0) c.unanswered.fetch_sub(1);
    return;
  }
  if (in.kind != ORVA_PUSH_IN_MESSAGE) return;
  // The server hears of the message first, the application after.
  orva_push_msgbuf ack;
  uint64_t ticket = 0;
  if (orva_push_ack_encode(&ack, &in.ack_body, orva_next_trans_id()))
    ticket = orvaeucpushwritecmd(ack, ORVA_PUSH_CMD_PUSHMSGADV, 0, true);
  if (in.rec) deliver({ORVA_PUSH_CB_MESSAGE, in.rec, ticket});
}

void th_push_parse() {
  orvaeucpushcore &c = core();
  while (c.run.load()) {
    auto *s = static_cast<Slot *>(message_queue_message_get_timeout(&c.parse_q, 100));
    if (!s) continue;
    unsigned char *data = s->data;
    uint32_t len = s->len;
    message_queue_message_free(&c.parse_q, s);
    notify();  // a reader waiting for a free slot goes on
    parse_one(data, len);
    std::free(data);
  }
  dbg("th_push_parse:[%lu] thread exit\n", tid());
}

void th_push_write() {
  orvaeucpushcore &c = core();
  Slot slot{};
  bool holding = false;  // slot is taken and not yet sent
  bool again = false;    // ... and its send failed once already
  auto done = [&] {
    std::free(slot.data);
    holding = again = false;
    c.handled.fetch_add(1);
    notify();
  };
  while (c.run.load()) {
    const ConnRef k = current();
    if (!k) {
      wait_for(kQueueStep, [&] { return c.connected.load(); });
      continue;
    }
    if (!holding) {
      auto *s = static_cast<Slot *>(message_queue_message_get_timeout(&c.write_q, 100));
      if (!s) continue;
      slot = *s;
      message_queue_message_free(&c.write_q, s);
      holding = true;
    }
    const char *name = orvarpcv2_cmd2method(slot.cmd);
    if (slot.conn != 0 && slot.conn != k->gen) {
      dbg("th_push_write:[%lu] %s of an earlier connection dropped\n", tid(), name ? name : "?");
      done();
      continue;
    }
    step(orva::internal::PushStep::BeforeSend);
    const int sent = orvasendtcpmsg(k->fd, slot.data, static_cast<int>(slot.len));
    step(orva::internal::PushStep::AfterSend);
    if (sent != 0) {
      dbg("th_push_write:[%lu] orvasendtcpmsg failed:%s\n", tid(), strerror(errno));
      retire(k);
      // A message for any connection is tried once more, on the next one.
      if (slot.conn == 0 && !again) {
        again = true;
        continue;
      }
    } else {
      dbg("th_push_write:[%lu] orvasendtcpmsg %s\n", tid(), name ? name : "?");
    }
    done();
  }
  if (holding) std::free(slot.data);
  dbg("th_push_write:[%lu] thread exit\n", tid());
}

void th_push_heartbeat() {
  orvaeucpushcore &c = core();
  while (c.run.load()) {
    const ConnRef k = current();
    if (!k) {
      wait_for(kQueueStep, [&] { return c.connected.load(); });
      continue;
    }
    const int64_t now = now_ms();
    const int64_t last = c.last_hb_ms.load();
    const int64_t every = interval_ms();
    if (last == 0 || now - last >= every) {
      if (c.unanswered.fetch_add(1) >= kHbMaxMissed) {
        dbg("th_push_heartbeat:[%lu] three heartbeats not answered, reconnect\n", tid());
        retire(k);
        continue;
      }
      orva_push_bodybuf body;
      std::memset(&body, 0, sizeof body);
      orva_push_msgbuf msg;
      std::memset(&msg, 0, sizeof msg);
      if (!ConnHb_RpcRequest_encode(&body, static_cast<int64_t>(time(nullptr)), nullptr) ||
          !orva_rpc_v2_RpcHeader_encode(&msg, ORVA_PUSH_VER, ORVA_PUSH_CMD_CONNHB, ORVA_RPC_REQUEST, 0, "", &body,
                                        orva_next_trans_id(), 1)) {
        dbg("th_push_heartbeat:[%lu] ConnHb encode failed\n", tid());
        break;
      }
      orvaeucpushwritecmd(msg, ORVA_PUSH_CMD_CONNHB, k->gen, false);
      c.last_hb_ms.store(now == 0 ? 1 : now);
      // The next look comes a tick later (with no interval set, the next heartbeat too).
      wait_for(kHbTick, [&] { return c.conn != k; });
      continue;
    }
    // Until the next heartbeat is due, a new interval is set or the connection changes.
    wait_for(std::chrono::milliseconds(every - (now - last)), [&] {
      return c.conn != k || c.last_hb_ms.load() != last || now_ms() - last >= static_cast<int64_t>(interval_ms());
    });
  }
  dbg("th_push_heartbeat:[%lu] thread exit\n", tid());
}

// The callback thread: the application hears of the messages one at a time, in order, each
// record freed after its call.
void push_do_callback() {
  orvaeucpushcore &c = core();
  std::unique_lock<std::mutex> l(c.mu);
  while (c.run.load()) {
    c.cv.wait(l, [&] { return !c.run.load() || !c.deliveries.empty(); });
    if (!c.run.load()) break;
    Delivery d = c.deliveries.front();
    c.deliveries.pop_front();
    c.cv.notify_all();  // room for the parse step
    // The acknowledgement leaves before the application hears of the message (bounded:
    // while disconnected it waits in the write queue).
    if (d.ack_ticket)
      c.cv.wait_for(l, std::chrono::microseconds(kTimeoutUs),
                    [&] { return !c.run.load() || c.handled.load() >= d.ack_ticket; });
    orva_push_callback cb = c.callback;
    void *user = c.user;
    l.unlock();
    if (cb) cb(d.cmd, user, d.rec, d.rec ? static_cast<int>(sizeof(orva_push_record)) : 0);
    std::free(d.rec);
    l.lock();
  }
  for (Delivery &d : c.deliveries) std::free(d.rec);
  c.deliveries.clear();
}

// log name: lib_eucpushstop
void join_all() {
  orvaeucpushcore &c = core();
  for (std::thread *t : {&c.parse, &c.read, &c.write, &c.hb, &c.cb}) {
    if (t->joinable()) {
      t->join();
      dbg("lib_eucpushstop thread joined\n");
    }
  }
}

void stop_locked() {
  orvaeucpushcore &c = core();
  c.run.store(false);
  // A reader waiting on the socket wakes at once.
  retire(current());
  notify();
  join_all();
  retire(current());  // one a login made while the stop began
  free_slots(&c.write_q);
  free_slots(&c.parse_q);
  c.started.store(false);
}

}  // namespace

namespace orva {
namespace internal {
void push_set_step_hook(PushStepHook hook, void *user) {
  g_hook_user.store(user);
  g_hook.store(hook);
}
}  // namespace internal
}  // namespace orva

extern "C" {

int lib_eucpushinit(void) {
  orvaeucpushcore &c = core();
  if (c.inited.load()) {
    dbg("lib_eucpushinit already init1\n");
    return 0;
  }
  std::lock_guard<std::mutex> l(c.orvaeucpush_init_lock);
  if (c.inited.load()) {
    dbg("lib_eucpushinit already init2\n");
    return 0;
  }
  if (message_queue_init(&c.write_q, kSlotSize, kQueueSlots) != 0) return -1;
  if (message_queue_init(&c.parse_q, kSlotSize, kQueueSlots) != 0) {
    message_queue_destroy(&c.write_q);
    return -1;
  }
  c.inited.store(true);
  return 0;
}

int lib_eucpushsetaccount(const char *user_id, const char *user_pass) {
  if (!user_id) {
    dbg("lib_eucpushsetaccount user_id invalid\n");
    return -1;
  }
  if (!user_pass) {
    dbg("lib_eucpushsetaccount user_pass invalid\n");
    return -1;
  }
  orvaeucpushcore &c = core();
  std::lock_guard<std::mutex> l(c.mu);
  c.user_id.assign(user_id, strnlen(user_id, ORVA_USER_MAX));
  c.user_pass.assign(user_pass, strnlen(user_pass, ORVA_USER_MAX));
  return 0;
}

int lib_eucpushsetserverip(const char *ipv4) {
  uint32_t ip = 0;
  if (orva_ipv4_setting(ipv4, &ip) != 0) return -1;
  dbg("\"%s\" is a valid IPv4 address\n", ipv4);
  orvaeucpushcore &c = core();
  std::lock_guard<std::mutex> l(c.mu);
  c.lookup_ip = ip;
  return 0;
}

int lib_eucpushsethbinterval(uint32_t interval_us) {
  core().hb_interval_s.store(interval_us / 1000000);
  notify();
  return 0;
}

int lib_eucpushstart(void *user, orva_push_callback callback) {
  orvaeucpushcore &c = core();
  if (!c.inited.load()) {
    dbg("lib_eucpushstart not init\n");
    return -1;
  }
  if (c.started.load()) {
    dbg("lib_eucpushstart already start\n");
    return 0;
  }
  if (!callback) {
    dbg("lib_eucpushstart callback_pushmsg invalid\n");
    return -1;
  }
  std::lock_guard<std::mutex> start(c.start_lock);
  if (c.started.load()) return 0;
  std::string user_id, pass;
  uint32_t lookup_ip;
  {
    std::lock_guard<std::mutex> l(c.mu);
    c.user = user;
    c.callback = callback;
    user_id = c.user_id;
    pass = c.user_pass;
    lookup_ip = c.lookup_ip;
  }
  c.run.store(true);
  uint16_t port = orvasrvport_getvideopolicyport();
  c2sGetServ_RpcResponse rsp;
  const uint32_t kinds[] = {ORVA_SRV_PUSH};
  bool found = false;
  for (int t = 0; t < 4 && !found; ++t) {
    if (orvagetsrv_once(lookup_ip, port, kTimeoutUs, 1, &rsp, ORVA_AUTH_USER, "", "", user_id.c_str(), pass.c_str(), 1,
                        kinds)) {
      found = true;
      break;
    }
    const uint16_t next = orvasrvport_getvideopolicyport();
    dbg("lib_eucpushstart orvagetsrv [%u] port failed try next port[%u]\n", static_cast<unsigned>(port),
        static_cast<unsigned>(next));
    port = next;
  }
  if (!found) {
    dbg("lib_eucpushstart orvagetsrv failed\n");
    c.run.store(false);
    return -1;
  }
  {
    std::lock_guard<std::mutex> l(c.mu);
    for (pb_size_t i = 0; i < rsp.srvs_count; ++i) {
      if (rsp.srvs[i].srv_type != ORVA_SRV_PUSH || rsp.srvs[i].srv_port > 65535) continue;
      c.push_ip = orva_ip_from_text(rsp.srvs[i].srv_ip);
      c.push_port = static_cast<uint16_t>(rsp.srvs[i].srv_port);
      dbg("lib_eucpushstart peer_ip: %s\n", rsp.srvs[i].srv_ip);
      dbg("lib_eucpushstart peer_port: %u\n", rsp.srvs[i].srv_port);
    }
  }
  c.queued.store(0);
  c.handled.store(0);
  try {
    c.cb = std::thread(push_do_callback);
    c.parse = std::thread(th_push_parse);
    c.read = std::thread(th_push_read);
    c.write = std::thread(th_push_write);
    c.hb = std::thread(th_push_heartbeat);
  } catch (const std::exception &e) {
    dbg("lib_eucpushstart pthread_create connect failed: %s\n", e.what());
    stop_locked();  // the threads that did start must not run on
    return -1;
  }
  c.started.store(true);
  return 0;
}

void lib_eucpushstop(void) {
  orvaeucpushcore &c = core();
  if (!c.started.load()) return;
  std::lock_guard<std::mutex> start(c.start_lock);
  if (!c.started.load()) return;
  stop_locked();
}

int lib_eucpushstatus(void) { return core().connected.load() ? 0 : -1; }

void lib_eucpushdeinit(void) {
  orvaeucpushcore &c = core();
  if (!c.inited.load()) return;
  lib_eucpushstop();
  std::lock_guard<std::mutex> l(c.orvaeucpush_init_lock);
  if (!c.inited.load()) return;
  free_slots(&c.write_q);
  free_slots(&c.parse_q);
  message_queue_destroy(&c.write_q);
  message_queue_destroy(&c.parse_q);
  c.inited.store(false);
}

}  // extern "C"
