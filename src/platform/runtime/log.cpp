// Debug log and the log-tail server.
//
// dbg() hands finished lines to the sender thread through queue_send_dbgmsg (1024 slots,
// a line is dropped when it is full); the sender writes each line to every admitted
// client. A client is admitted after it answered the challenge within 3 s. Lines are
// formed only while console printing is on or a client is admitted. The server starts only
// when the setting "logtail.enable" is "1" and "logtail.challenge" holds a secret of the
// installation; it listens on "logtail.bind_addr" (127.0.0.1 by default).
#include "runtime/log.h"

#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"
#include "runtime/message_queue.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <mutex>
#include <new>
#include <poll.h>
#include <shared_mutex>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

int orva_debug = 0;
int dbglogtail_clients_present = 0;

namespace {

// One slot of queue_send_dbgmsg: the line record (length word + text) and its size.
struct LineSlot {
  unsigned char *record;  // null marks a wake-up
  int32_t size;
};
static_assert(sizeof(LineSlot) <= 16, "a log line slot is 16 bytes");

// Guards the queue's lifetime against dbg() calls racing deinit.
std::shared_mutex queue_guard;
message_queue queue_send_dbgmsg{};
bool queue_ready = false;

struct DbgLogTailCore {
  // Checked without a lock first, then again under the operation's lock.
  std::atomic<bool> inited{false};
  std::atomic<bool> started{false};
  std::atomic<bool> listening{false};
  std::atomic<bool> sender_running{false};
  unsigned short port = 0;
  std::thread th_send;
  std::thread th_listen;
  int wake_fd = -1;  // readable once the server stops listening

  std::mutex clients_lock;
  std::list<int> clients;  // admitted clients' sockets, in admission order

  // Challenge threads still running; stop waits for them.
  std::mutex handlers_lock;
  std::condition_variable handlers_cv;
  int handlers = 0;
};
// Outlives static destruction: threads may still log while the program ends.
DbgLogTailCore &dbglogtailcore = *new DbgLogTailCore;

std::mutex dbglogtailcore_init_lock;
std::mutex dbglogtailcore_start_lock;
std::mutex dbglogtailcore_stop_lock;
std::mutex dbglogtailcore_deinit_lock;

// The greeting of admitted clients.
std::mutex user_info_lock;
char dbglogtail_user_info[64] = "mqcfzrb_Bv8\n";

void set_clients_present(bool on) { __atomic_store_n(&dbglogtail_clients_present, on ? 1 : 0, __ATOMIC_RELAXED); }

// The ctime text of t: 24 characters, and the newline when asked (25).
std::string ctime_text(time_t t, bool with_newline) {
  char buf[32];
  tm lt{};
  localtime_r(&t, &lt);
  if (!asctime_r(&lt, buf)) return std::string(with_newline ? 25 : 24, '?');
  std::string s(buf);
  if (!with_newline && !s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

unsigned char *make_record(const char *text, size_t len, int32_t *size) {
  auto *rec = static_cast<unsigned char *>(std::malloc(len + 4));
  if (!rec) return nullptr;
  orva_lenword_put(rec, orva_lenword_make(0, static_cast<uint32_t>(len + 4)));
  std::memcpy(rec + 4, text, len);
  *size = static_cast<int32_t>(len + 4);
  return rec;
}

void enqueue_line(const char *text, size_t len) {
  std::shared_lock<std::shared_mutex> guard(queue_guard);
  if (!queue_ready) return;
  auto *slot = static_cast<LineSlot *>(message_queue_message_alloc(&queue_send_dbgmsg));
  if (!slot) return;  // queue full: the line is dropped
  int32_t size = 0;
  slot->record = make_record(text, len, &size);
  if (!slot->record) {
    message_queue_message_free(&queue_send_dbgmsg, slot);
    return;
  }
  slot->size = size;
  message_queue_message_put(&queue_send_dbgmsg, slot);
}

void vdbg(const char *fmt, va_list ap) {
  const bool console = __atomic_load_n(&orva_debug, __ATOMIC_RELAXED) != 0;
  const bool clients = __atomic_load_n(&dbglogtail_clients_present, __ATOMIC_RELAXED) != 0;
  if (!console && !clients) return;
  char line[ORVA_DBG_LINE_MAX + 1];
  time_t now = std::time(nullptr);
  tm lt{};
  localtime_r(&now, &lt);
  char stamp[32];
  if (!asctime_r(&lt, stamp)) std::strcpy(stamp, "????????????????????????\n");
  std::memcpy(line, stamp, 24);
  line[24] = ' ';
  const size_t head = 25;
  int body = std::vsnprintf(line + head, sizeof line - head, fmt, ap);
  if (body < 0) return;
  size_t len = head + static_cast<size_t>(body);
  if (len > ORVA_DBG_LINE_MAX) len = ORVA_DBG_LINE_MAX;
  if (console) {
    std::fwrite(line, 1, len, stdout);
    std::fflush(stdout);
  }
  if (clients) enqueue_line(line, len);
}

void close_all_clients(DbgLogTailCore &c) {
  std::lock_guard<std::mutex> lock(c.clients_lock);
  for (int fd : c.clients) orvaclosesock(fd);
  c.clients.clear();
  set_clients_present(false);
}

void th_logtail_send() {
  DbgLogTailCore &c = dbglogtailcore;
  while (c.sender_running) {
    // Waits up to 300 ms for a line, so a stop is seen soon.
    auto *slot = static_cast<LineSlot *>(message_queue_message_get_timeout(&queue_send_dbgmsg, 300));
    if (!slot) continue;
    if (slot->record) {
      std::lock_guard<std::mutex> lock(c.clients_lock);
      for (auto it = c.clients.begin(); it != c.clients.end();) {
        if (orvasendtcpmsg(*it, slot->record, slot->size) != 0) {
          orvaclosesock(*it);
          it = c.clients.erase(it);
        } else {
          ++it;
        }
      }
      if (c.clients.empty()) set_clients_present(false);
    }
    std::free(slot->record);
    slot->record = nullptr;
    message_queue_message_free(&queue_send_dbgmsg, slot);
  }
  close_all_clients(c);
  dbg("th_logtail_send[%lu] exit\n", static_cast<unsigned long>(pthread_self()));
}

bool stopping(DbgLogTailCore &c) { return !c.listening.load(); }

// Puts an admitted client at the tail of the list (the caller holds the list's lock).
bool add_logtail_client(DbgLogTailCore &c, int fd) {
  try {
    c.clients.push_back(fd);
  } catch (const std::bad_alloc &) {
    dbg("add_logtail_client calloc new_client failed\n");
    return false;
  }
  set_clients_present(true);
  return true;
}

void th_handle_newconn(int *sock, std::string constant) {
  const int fd = *sock;
  delete sock;
  DbgLogTailCore &c = dbglogtailcore;
  struct Done {
    DbgLogTailCore &c;
    ~Done() {
      std::lock_guard<std::mutex> lock(c.handlers_lock);
      --c.handlers;
      c.handlers_cv.notify_all();
    }
  } done{c};

  std::string challenge = ctime_text(std::time(nullptr), true);
  std::string material = challenge + constant;
  char expected[ORVA_MD5_HEX_SIZE];
  md5_hex(material.data(), expected, material.size());

  int32_t size = 0;
  unsigned char *rec = make_record(challenge.data(), challenge.size(), &size);
  bool sent = rec && orvasendtcpmsg(fd, rec, size) == 0;
  std::free(rec);
  if (!sent) {
    orvaclosesock(fd);
    return;
  }
  if (platform_set_nonblock(fd, 1) != 0) {
    orvaclosesock(fd);
    return;
  }
  // The answer window (3 s unless the settings say otherwise), ended early when the
  // server stops listening.
  long window_ms = orva::config_get_int(ORVA_CFG_LOGTAIL_ANSWER_MS, ORVA_CFG_LOGTAIL_ANSWER_MS_DEF);
  if (window_ms < 0 || window_ms > 600000) window_ms = ORVA_CFG_LOGTAIL_ANSWER_MS_DEF;
  const uint64_t deadline = orva::sys::now_us() + static_cast<uint64_t>(window_ms) * 1000u;
  for (;;) {
    uint64_t now = orva::sys::now_us();
    if (now >= deadline || stopping(c)) {
      orvaclosesock(fd);
      return;
    }
    uint32_t budget = static_cast<uint32_t>(deadline - now);
    int r = orva::sys::wait_fd2(fd, POLLIN, c.wake_fd, &budget);
    if (r < 0 || r == 2) {
      orvaclosesock(fd);
      return;
    }
    if (r == 0) continue;
    break;
  }
  char buf[1024] = {};
  int n = orvarecvtcpmsg(fd, buf, 1023);
  if (n < 4 || std::strcmp(buf + 4, expected) != 0) {
    std::fputs("\33[31m auth failed\33[0m\n", stdout);
    std::fflush(stdout);
    orvaclosesock(fd);
    return;
  }
  std::string greeting;
  {
    std::lock_guard<std::mutex> lock(user_info_lock);
    greeting = dbglogtail_user_info;
  }
  rec = make_record(greeting.data(), greeting.size(), &size);
  // Greeting and admission happen under the client-list lock with lines already being
  // queued, so every line written after the client saw its greeting reaches it, and none
  // reaches it before the greeting.
  std::lock_guard<std::mutex> lock(c.clients_lock);
  if (stopping(c) || !rec) {
    std::free(rec);
    orvaclosesock(fd);
    return;
  }
  const bool was_present = !c.clients.empty();
  set_clients_present(true);
  sent = orvasendtcpmsg(fd, rec, size) == 0;
  std::free(rec);
  if (!sent || !add_logtail_client(c, fd)) {
    orvaclosesock(fd);
    set_clients_present(was_present);
  }
}

void th_logtail_listen(uint32_t bind_ip, int ls, std::string constant) {
  DbgLogTailCore &c = dbglogtailcore;
  unsigned long self = static_cast<unsigned long>(pthread_self());
  while (ls < 0 && c.listening) {
    ls = orva::sys::tcp_listen_fixed(bind_ip, c.port);
    if (ls >= 0) break;
    dbg("th_logtail_listen[%lu] create listen_sock failed, try again\n", self);
    uint32_t pause = 5000000;
    orva::sys::wait_fd(c.wake_fd, POLLIN, &pause);
  }
  while (c.listening && ls >= 0) {
    uint32_t budget = 3000000;
    int r = orva::sys::wait_fd2(ls, POLLIN, c.wake_fd, &budget);
    if (r == 0) continue;
    if (r == 2) break;
    if (r < 0) {
      dbg("th_logtail_listen[%lu] orvaselect error[%s]\n", self, orva::sys::errtext(errno));
      break;
    }
    dbg("th_logtail_listen[%lu] select indicate fd[%d] is readable, time not slept: %u\n", self, ls, budget);
    int fd = ::accept4(ls, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      dbg("th_logtail_listen accept error: %s\n", orva::sys::errtext(errno));
      continue;
    }
    int *sock = new (std::nothrow) int(fd);
    if (!sock) {
      dbg("th_logtail_listen[%lu] calloc sock failed\n", self);
      orvaclosesock(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(c.handlers_lock);
      ++c.handlers;
    }
    try {
      std::thread(th_handle_newconn, sock, constant).detach();
    } catch (const std::system_error &) {
      dbg("th_logtail_listen[%lu] pthread_create th_handle_newconn failed\n", self);
      delete sock;
      orvaclosesock(fd);
      std::lock_guard<std::mutex> lock(c.handlers_lock);
      --c.handlers;
      c.handlers_cv.notify_all();
    }
  }
  dbg("th_logtail_listen[%lu] exit\n", self);
  orvaclosesock(ls);
}

// Joins a server thread: false when the join failed.
bool join(std::thread &t) {
  try {
    t.join();
    return true;
  } catch (const std::system_error &) {
    return false;
  }
}

// Wakes the sender at once with an empty slot when one is free.
void wake_sender() {
  std::shared_lock<std::shared_mutex> guard(queue_guard);
  if (auto *slot = static_cast<LineSlot *>(message_queue_message_alloc(&queue_send_dbgmsg))) {
    slot->record = nullptr;
    slot->size = 0;
    message_queue_message_put(&queue_send_dbgmsg, slot);
  }
}

}  // namespace

extern "C" {

void(dbg)(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vdbg(fmt, ap);
  va_end(ap);
}

void dbg_on(void) { __atomic_store_n(&orva_debug, 1, __ATOMIC_RELAXED); }
void dbg_off(void) { __atomic_store_n(&orva_debug, 0, __ATOMIC_RELAXED); }

void(platform_log)(const char *, ...) {}

bool dbg_tail_init(void) {
  DbgLogTailCore &c = dbglogtailcore;
  if (c.inited) {
    dbg("dbg_tail_init already inited\n");
    return true;
  }
  std::lock_guard<std::mutex> lock(dbglogtailcore_init_lock);
  if (c.inited) {
    dbg("dbg_tail_init already inited\n");
    return true;
  }
  {
    std::unique_lock<std::shared_mutex> guard(queue_guard);
    if (message_queue_init(&queue_send_dbgmsg, 16, 1024) != 0) return false;
    queue_ready = true;
  }
  c.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  c.sender_running = false;
  c.listening = false;
  c.started = false;
  set_clients_present(false);
  c.inited = true;
  return true;
}

bool dbg_tail_start(unsigned short port) {
  DbgLogTailCore &c = dbglogtailcore;
  if (!c.inited) {
    dbg("dbg_tail_start not inited or already deinited\n");
    return false;
  }
  if (c.started) {
    dbg("dbg_tail_start already started\n");
    return true;
  }
  std::lock_guard<std::mutex> lock(dbglogtailcore_start_lock);
  if (!c.inited) {
    dbg("dbg_tail_start not inited or already deinited\n");
    return false;
  }
  if (c.started) {
    dbg("dbg_tail_start already started\n");
    return true;
  }
  // Loopback does not keep other local users out: the server runs only when the settings
  // ask for it, and only with a secret of this installation's own.
  if (orva::config_get(ORVA_CFG_LOGTAIL_ENABLE, ORVA_CFG_LOGTAIL_ENABLE_DEF) != "1") {
    dbg("dbg_tail_start log-tail server not enabled (%s)\n", ORVA_CFG_LOGTAIL_ENABLE);
    return false;
  }
  const std::string secret = orva::config_get(ORVA_CFG_LOGTAIL_CHALLENGE, "");
  if (secret.empty() || secret == ORVA_CFG_LOGTAIL_CHALLENGE_DEF) {
    dbg("dbg_tail_start no log-tail secret of this installation (%s); not started\n", ORVA_CFG_LOGTAIL_CHALLENGE);
    return false;
  }
  // Re-arm the stop signal: drain the eventfd.
  uint64_t v;
  while (::read(c.wake_fd, &v, sizeof v) > 0) {
  }
  std::string bind_text = orva::config_get(ORVA_CFG_LOGTAIL_BIND, ORVA_CFG_LOGTAIL_BIND_DEF);
  uint32_t bind_ip = orva_ip_from_text(bind_text.c_str());
  if (bind_ip == 0 && bind_text != "0.0.0.0") bind_ip = 0x7F000001u;  // unreadable setting: loopback only
  c.sender_running = true;
  try {
    c.th_send = std::thread(th_logtail_send);
  } catch (const std::system_error &) {
    dbg("dbg_tail_start WARING start Thread logtail_send failed\n");
    c.sender_running = false;
    return false;
  }
  dbg("dbg_tail_start start Thread logtail_send succeeded\n");
  c.port = port;
  c.listening = true;
  // The first try to listen happens here, so clients can connect once start returns; the
  // listener retries when the port is not free yet.
  int ls = orva::sys::tcp_listen_fixed(bind_ip, port);
  try {
    c.th_listen = std::thread(th_logtail_listen, bind_ip, ls, secret);
  } catch (const std::system_error &) {
    orvaclosesock(ls);
    dbg("dbg_tail_start WARING start Thread logtail_listen failed\n");
    c.listening = false;
    c.sender_running = false;
    wake_sender();
    if (join(c.th_send))
      dbg("dbg_tail_start Thread logtail_send has exited\n");
    else
      dbg("dbg_tail_start STOP Thread logtail_send failed\n");
    return false;
  }
  dbg("dbg_tail_start start Thread logtail_send succeeded\n");
  c.started = true;
  return true;
}

bool dbg_tail_stop(void) {
  DbgLogTailCore &c = dbglogtailcore;
  if (!c.inited) {
    dbg("dbg_tail_stop not inited or already deinited\n");
    return true;
  }
  if (!c.started) {
    dbg("dbg_tail_stop not started or already stoped\n");
    return true;
  }
  std::lock_guard<std::mutex> lock(dbglogtailcore_stop_lock);
  if (!c.inited) {
    dbg("dbg_tail_stop not inited or already deinited\n");
    return true;
  }
  if (!c.started) {
    dbg("dbg_tail_stop not started or already stoped\n");
    return true;
  }
  set_clients_present(false);
  c.sender_running = false;
  c.listening = false;
  uint64_t one = 1;
  if (::write(c.wake_fd, &one, sizeof one) < 0) {
    // the listener and challenge threads still end within their waits
  }
  wake_sender();
  if (join(c.th_send))
    dbg("dbg_tail_stop Thread logtail_send has exited\n");
  else
    dbg("dbg_tail_stop STOP Thread logtail_send failed\n");
  if (join(c.th_listen))
    dbg("dbg_tail_stop Thread logtail_listen has exited\n");
  else
    dbg("dbg_tail_stop STOP Thread logtail_listen failed\n");
  {
    std::unique_lock<std::mutex> handlers(c.handlers_lock);
    c.handlers_cv.wait(handlers, [&] { return c.handlers == 0; });
  }
  close_all_clients(c);
  c.started = false;
  return true;
}

bool dbg_tail_deinit(void) {
  DbgLogTailCore &c = dbglogtailcore;
  if (!c.inited) {
    dbg("dbg_tail_deinit not inited or already deinited\n");
    return true;
  }
  if (c.started) {
    dbg("dbg_tail_deinit seems dbglogtailcore is started, you should stop it first!\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(dbglogtailcore_deinit_lock);
  if (!c.inited) {
    dbg("dbg_tail_deinit not inited or already deinited\n");
    return true;
  }
  if (c.started) {
    dbg("dbg_tail_deinit seems dbglogtailcore is started, you should stop it first!\n");
    return false;
  }
  set_clients_present(false);
  {
    std::unique_lock<std::shared_mutex> guard(queue_guard);
    while (auto *slot = static_cast<LineSlot *>(message_queue_message_get(&queue_send_dbgmsg))) {
      if (slot->record) {
        dbg("dbg_tail_deinit find a msg in queue_send_dbgmsg, free it\n");
        std::free(slot->record);
        slot->record = nullptr;
      } else {
        dbg("dbg_tail_deinit find a msg in queue_send_dbgmsg, no needo to free it\n");
      }
      message_queue_message_free(&queue_send_dbgmsg, slot);
    }
    message_queue_destroy(&queue_send_dbgmsg);
    queue_ready = false;
  }
  if (c.wake_fd >= 0) ::close(c.wake_fd);
  c.wake_fd = -1;
  c.inited = false;
  return true;
}

int dbg_tail_set_user_info(const char *info) {
  if (!info) return 0;
  size_t copied = strnlen(info, 63);
  std::lock_guard<std::mutex> lock(user_info_lock);
  std::memset(dbglogtail_user_info, 0, sizeof dbglogtail_user_info);
  std::memcpy(dbglogtail_user_info, info, copied);
  if (copied == 63)
    dbglogtail_user_info[62] = '\n';
  else
    dbglogtail_user_info[copied] = '\n';
  return static_cast<int>(copied);
}

}  // extern "C"
