// Debug log and the log-tail server.
//
// dbg() hands finished lines to the sender thread through a message queue of 1024 slots
// (dropped when full); the sender writes each line to every admitted client. A client is
// admitted after it answered the challenge within 3 s. Lines are formed only while console
// printing is on or a client is admitted. The server starts only when the setting
// "logtail.enable" is "1" and "logtail.challenge" holds a secret of the installation.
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
#include <poll.h>
#include <shared_mutex>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct LineSlot {
  unsigned char *record;  // length word + text; null marks a wake-up
  int32_t size;
};
static_assert(sizeof(LineSlot) <= 16, "a log line slot is 16 bytes");

std::atomic<bool> g_console{false};
std::atomic<bool> g_clients_present{false};

// Guards the queue's lifetime against dbg() calls racing deinit.
std::shared_mutex g_queue_guard;
message_queue g_queue{};
bool g_queue_ready = false;

struct Core {
  std::mutex op_lock;  // one lock for init, start, stop and deinit
  bool inited = false;
  bool started = false;
  std::atomic<bool> sender_on{false};
  std::atomic<bool> listening{false};
  unsigned short port = 0;
  std::thread sender;
  std::thread listener;
  int wake_fd = -1;  // readable once the server stops listening

  std::mutex clients_lock;
  std::list<int> clients;

  std::mutex handlers_lock;
  std::condition_variable handlers_cv;
  int handlers = 0;

  std::mutex greeting_lock;
  std::string greeting = "mqcfzrb_Bv8\n";
};

Core &core() {
  static Core *c = new Core;  // outlives static destruction: threads may still log
  return *c;
}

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
  std::shared_lock<std::shared_mutex> guard(g_queue_guard);
  if (!g_queue_ready) return;
  auto *slot = static_cast<LineSlot *>(message_queue_message_alloc(&g_queue));
  if (!slot) return;  // queue full: the line is dropped
  int32_t size = 0;
  slot->record = make_record(text, len, &size);
  if (!slot->record) {
    message_queue_message_free(&g_queue, slot);
    return;
  }
  slot->size = size;
  message_queue_message_put(&g_queue, slot);
}

void vdbg(const char *fmt, va_list ap) {
  bool console = g_console.load(std::memory_order_relaxed);
  bool clients = g_clients_present.load(std::memory_order_relaxed);
  if (!console && !clients) return;
  char line[ORVA_DBG_LINE_MAX + 1];
  std::string stamp = ctime_text(std::time(nullptr), false);
  int head = std::snprintf(line, sizeof line, "%s ", stamp.c_str());
  if (head < 0) return;
  int body = std::vsnprintf(line + head, sizeof line - static_cast<size_t>(head), fmt, ap);
  if (body < 0) return;
  size_t len = static_cast<size_t>(head) + static_cast<size_t>(body);
  if (len > ORVA_DBG_LINE_MAX) len = ORVA_DBG_LINE_MAX;
  if (console) {
    std::fwrite(line, 1, len, stdout);
    std::fflush(stdout);
  }
  if (clients) enqueue_line(line, len);
}

void close_all_clients(Core &c) {
  std::lock_guard<std::mutex> lock(c.clients_lock);
  for (int fd : c.clients) orvaclosesock(fd);
  c.clients.clear();
  g_clients_present = false;
}

void th_logtail_send() {
  Core &c = core();
  while (c.sender_on) {
    auto *slot = static_cast<LineSlot *>(message_queue_message_get_timeout(&g_queue, 300));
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
      if (c.clients.empty()) g_clients_present = false;
    }
    std::free(slot->record);
    slot->record = nullptr;
    message_queue_message_free(&g_queue, slot);
  }
  close_all_clients(c);
  dbg("th_logtail_send[%lu] exit\n", static_cast<unsigned long>(pthread_self()));
}

bool stopping(Core &c) { return !c.listening.load(); }

void th_handle_newconn(int fd, std::string constant) {
  Core &c = core();
  struct Done {
    Core &c;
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
  if (!sent || platform_set_nonblock(fd, 1) != 0) {
    orvaclosesock(fd);
    return;
  }
  // The answer window (3 s by default), ended early when the server stops listening.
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
    std::lock_guard<std::mutex> lock(c.greeting_lock);
    greeting = c.greeting;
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
  g_clients_present = true;
  sent = orvasendtcpmsg(fd, rec, size) == 0;
  std::free(rec);
  if (!sent) {
    orvaclosesock(fd);
    if (c.clients.empty()) g_clients_present = false;
    return;
  }
  c.clients.push_back(fd);
}

void th_logtail_listen(uint32_t bind_ip, int ls, std::string constant) {
  Core &c = core();
  unsigned long self = static_cast<unsigned long>(pthread_self());
  while (ls < 0 && c.listening) {
    ls = orvacreatetcpsrvsock_bind(bind_ip, c.port);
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
    {
      std::lock_guard<std::mutex> lock(c.handlers_lock);
      ++c.handlers;
    }
    try {
      std::thread(th_handle_newconn, fd, constant).detach();
    } catch (...) {
      dbg("th_logtail_listen[%lu] pthread_create th_handle_newconn failed\n", self);
      orvaclosesock(fd);
      std::lock_guard<std::mutex> lock(c.handlers_lock);
      --c.handlers;
      c.handlers_cv.notify_all();
    }
  }
  dbg("th_logtail_listen[%lu] exit\n", self);
  orvaclosesock(ls);
}

}  // namespace

extern "C" {

void dbg(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vdbg(fmt, ap);
  va_end(ap);
}

void dbg_on(void) { g_console = true; }
void dbg_off(void) { g_console = false; }

void platform_log(const char *fmt, ...) {
  // Discarded unless the setting asks for the transport's lines (read once).
  static const bool wanted = orva::config_get_int(ORVA_CFG_LOG_TRANSPORT, 0) != 0;
  if (!wanted) return;
  va_list ap;
  va_start(ap, fmt);
  vdbg(fmt, ap);
  va_end(ap);
}

bool dbg_tail_init(void) {
  Core &c = core();
  std::lock_guard<std::mutex> op(c.op_lock);
  if (c.inited) {
    dbg("dbg_tail_init already inited\n");
    return true;
  }
  {
    std::unique_lock<std::shared_mutex> guard(g_queue_guard);
    if (message_queue_init(&g_queue, 16, 1024) != 0) return false;
    g_queue_ready = true;
  }
  c.wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  c.sender_on = false;
  c.listening = false;
  g_clients_present = false;
  c.inited = true;
  return true;
}

bool dbg_tail_start(unsigned short port) {
  Core &c = core();
  std::lock_guard<std::mutex> op(c.op_lock);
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
  c.sender_on = true;
  try {
    c.sender = std::thread(th_logtail_send);
  } catch (...) {
    dbg("dbg_tail_start WARING start Thread logtail_send failed\n");
    c.sender_on = false;
    return false;
  }
  dbg("dbg_tail_start start Thread logtail_send succeeded\n");
  c.port = port;
  c.listening = true;
  // The first try to listen happens here, so clients can connect once start returns; the
  // listener retries when the port is not free yet.
  int ls = orvacreatetcpsrvsock_bind(bind_ip, port);
  try {
    c.listener = std::thread(th_logtail_listen, bind_ip, ls, secret);
  } catch (...) {
    orvaclosesock(ls);
    dbg("dbg_tail_start WARING start Thread logtail_listen failed\n");
    c.listening = false;
    c.sender_on = false;
    c.sender.join();
    dbg("dbg_tail_start Thread logtail_send has exited\n");
    return false;
  }
  dbg("dbg_tail_start start Thread logtail_listen succeeded\n");
  c.started = true;
  return true;
}

bool dbg_tail_stop(void) {
  Core &c = core();
  std::lock_guard<std::mutex> op(c.op_lock);
  if (!c.inited) {
    dbg("dbg_tail_stop not inited or already deinited\n");
    return true;
  }
  if (!c.started) {
    dbg("dbg_tail_stop not started or already stoped\n");
    return true;
  }
  g_clients_present = false;
  c.sender_on = false;
  c.listening = false;
  uint64_t one = 1;
  if (::write(c.wake_fd, &one, sizeof one) < 0) {
    // the listener and challenge threads still end within their waits
  }
  {
    // Wake the sender at once with an empty slot when one is free.
    std::shared_lock<std::shared_mutex> guard(g_queue_guard);
    if (auto *slot = static_cast<LineSlot *>(message_queue_message_alloc(&g_queue))) {
      slot->record = nullptr;
      slot->size = 0;
      message_queue_message_put(&g_queue, slot);
    }
  }
  c.sender.join();
  dbg("dbg_tail_stop Thread logtail_send has exited\n");
  c.listener.join();
  dbg("dbg_tail_stop Thread logtail_listen has exited\n");
  {
    std::unique_lock<std::mutex> lock(c.handlers_lock);
    c.handlers_cv.wait(lock, [&] { return c.handlers == 0; });
  }
  close_all_clients(c);
  c.started = false;
  return true;
}

bool dbg_tail_deinit(void) {
  Core &c = core();
  std::lock_guard<std::mutex> op(c.op_lock);
  if (!c.inited) {
    dbg("dbg_tail_deinit not inited or already deinited\n");
    return true;
  }
  if (c.started) {
    dbg("dbg_tail_deinit seems dbglogtailcore is started, you should stop it first!\n");
    return false;
  }
  g_clients_present = false;
  {
    std::unique_lock<std::shared_mutex> guard(g_queue_guard);
    while (auto *slot = static_cast<LineSlot *>(message_queue_message_get(&g_queue))) {
      std::free(slot->record);
      message_queue_message_free(&g_queue, slot);
    }
    message_queue_destroy(&g_queue);
    g_queue_ready = false;
  }
  if (c.wake_fd >= 0) ::close(c.wake_fd);
  c.wake_fd = -1;
  c.inited = false;
  return true;
}

int dbg_tail_set_user_info(const char *info) {
  if (!info) return 0;
  std::string text(info, strnlen(info, 63));
  int copied = static_cast<int>(text.size());
  if (text.size() == 63)
    text.back() = '\n';
  else
    text.push_back('\n');
  Core &c = core();
  std::lock_guard<std::mutex> lock(c.greeting_lock);
  c.greeting = text;
  return copied;
}

}  // extern "C"
