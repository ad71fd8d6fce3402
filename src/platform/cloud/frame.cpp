// Frame of the cloud account library: the host slots with one HTTPS handle each, the login
// texts kept for signing, the session code, and the one exchange routine.
#include "cloud/cloud_internal.h"

#include "cloud/https.h"
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/sys_util.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>
#include <string>

namespace orva {
namespace cloud {
namespace {

constexpr size_t kHostMax = 19;
constexpr size_t kUserMax = 47;
constexpr size_t kPasswordMax = 47;
constexpr size_t kAppIdMax = 71;

// The host slots, one HTTPS handle each. The exchange lock is held from the choice of the
// host until the reply is copied, so one exchange with any host runs at a time; it also
// guards the slots, so a new COrvaInitLib never swaps a handle under a running exchange.
std::mutex g_exchange_lock;
char g_userdevice_hostname[kHostMax + 1];
char g_videocloud_hostname[kHostMax + 1];
char g_brimlow_hostname[kHostMax + 1];
orva_conn_https *g_userdevice_handle = nullptr;
orva_conn_https *g_videocloud_handle = nullptr;
orva_conn_https *g_brimlow_handle = nullptr;

// The kept login texts, read whole by signers; the user id of the last login and the
// session key, which is only ever emptied.
std::mutex g_login_lock;
std::string g_myusername, g_mypassword, g_myappID, m_userID;
char m_sessionKey[48];

std::atomic<int> m_err{0};
std::atomic<bool> s_bHb{false};
std::mutex g_hb_lock;
std::condition_variable g_hb_cv;
// The heartbeat thread, when one was started.
pthread_t tidp;
bool tidp_started = false;

orva_conn_https *https_create(const char *host, unsigned short port) { return lib_orvaconn_https_create(host, port); }
void https_destroy(orva_conn_https *handle) { lib_orvaconn_https_destroy(handle); }

void keep_host(char *slot, const char *host) {
  std::memset(slot, 0, kHostMax + 1);
  std::memcpy(slot, host, strnlen(host, kHostMax));
}

// The logout that undoes a stopped login gets at most this long.
constexpr uint32_t kUndoBudgetUs = 3000000;
// While a stopped login is undone, the thread's exchanges are cut to kUndoBudgetUs.
thread_local bool t_undoing = false;

uint32_t exchange_budget() {
  long v = orva::config_get_int(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US_DEF);
  if (v <= 0 || v > 600000000L) v = ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US_DEF;
  if (t_undoing && static_cast<uint32_t>(v) > kUndoBudgetUs) v = kUndoBudgetUs;
  return static_cast<uint32_t>(v);
}

std::atomic<Transport> g_transport{nullptr};

}  // namespace
}  // namespace cloud
}  // namespace orva

// A stop and what the commands of its thread did under it. `state` and `requested` decide,
// under `lock`, whether a request still takes effect; everything else is touched by the
// bound thread only.
struct COrvaStop {
  enum State { kUnused, kBound, kLetGo };
  orva::sys::Stop stop;
  std::mutex lock;
  State state = kUnused;
  bool requested = false;
  // The kept login texts, user id and session code before the first login under the stop,
  // and the texts that login kept.
  bool saved = false;
  orva::cloud::Credentials before, kept;
  std::string before_user_id;
  int before_err = 0;
  bool before_hb = false;
  // The server accepted a login made under the stop.
  bool login_done = false;
};

namespace orva {
namespace cloud {
namespace {

thread_local COrvaStop *t_stop = nullptr;

// Puts the kept texts back when the stopped login's are still the ones kept. Logs the
// stopped login out first when the server had accepted it.
void undo(COrvaStop *s) {
  if (s->login_done) {
    t_undoing = true;
    COrvaLogOut();
    t_undoing = false;
  }
  if (!s->saved) return;
  std::lock_guard<std::mutex> lock(g_login_lock);
  if (g_myusername != s->kept.user || g_mypassword != s->kept.password || g_myappID != s->kept.app_id) return;
  g_myusername = s->before.user;
  g_mypassword = s->before.password;
  g_myappID = s->before.app_id;
  m_userID = s->before_user_id;
  m_err = s->before_err;
  s_bHb = s->before_hb;
}

void let_go(COrvaStop *s) {
  bool requested;
  {
    std::lock_guard<std::mutex> lock(s->lock);
    s->state = COrvaStop::kLetGo;
    requested = s->requested;
  }
  t_stop = nullptr;
  orva::sys::bind_stop(nullptr);
  if (requested) undo(s);
}

// A thread that ends with a stop bound lets it go (undoing nothing: nobody may be there to
// undo for, and the thread is going away).
struct StopUnbinder {
  ~StopUnbinder() {
    if (!t_stop) return;
    std::lock_guard<std::mutex> lock(t_stop->lock);
    t_stop->state = COrvaStop::kLetGo;
  }
};
thread_local StopUnbinder t_unbinder;

}  // namespace

void set_transport(Transport t) { g_transport.store(t); }

int SendMyData(const std::string &request, std::string *reply, int host_type) {
  reply->clear();
  if (orva::sys::stop_requested()) {
    dbg("SendMyData stopped before sending\n");
    return 0;
  }
  const Host host = host_type == kVideoCloud ? kVideoCloud : kUserDevice;
  if (Transport t = g_transport.load())
    *reply = t(request, host);
  else
    *reply = https_transport(request, host);
  return 0;
}

std::string https_transport(const std::string &request, Host host) {
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  orva_conn_https *handle = host == kVideoCloud ? g_videocloud_handle : g_userdevice_handle;
  const char *hostname = host == kVideoCloud ? g_videocloud_hostname : g_userdevice_hostname;
  const char *path = host == kVideoCloud ? ORVA_CLOUD_VIDEO_PATH : ORVA_CLOUD_USER_PATH;
  if (!handle || request.empty()) return std::string();
  orva_conn_https_response resp{};
  std::string reply;
  if (orva_conn_https_exec(handle, path, hostname, request.data(), static_cast<int>(request.size()), &resp,
                           exchange_budget()) == 0 &&
      resp.data) {
    reply.assign(resp.data, static_cast<size_t>(resp.len));
  }
  orva_conn_https_free(&resp);
  return reply;
}

bool SetInfo(const char *user, const char *password, const char *app_id) {
  user = text_or_empty(user);
  password = text_or_empty(password);
  app_id = text_or_empty(app_id);
  if (std::strlen(user) > kUserMax || std::strlen(password) > kPasswordMax || std::strlen(app_id) > kAppIdMax)
    return false;
  if (orva::sys::stop_requested()) {
    dbg("SetInfo stopped: the kept texts stay\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(g_login_lock);
  if (t_stop && !t_stop->saved) {
    t_stop->saved = true;
    t_stop->before = Credentials{g_myusername, g_mypassword, g_myappID};
    t_stop->before_user_id = m_userID;
    t_stop->before_err = m_err;
    t_stop->before_hb = s_bHb;
  }
  g_myusername = user;
  g_mypassword = password;
  g_myappID = app_id;
  if (t_stop) t_stop->kept = Credentials{g_myusername, g_mypassword, g_myappID};
  return true;
}

bool UpdatePassword(const char *password) {
  password = text_or_empty(password);
  if (std::strlen(password) > kPasswordMax) return false;
  std::lock_guard<std::mutex> lock(g_login_lock);
  g_mypassword = password;
  return true;
}

Credentials credentials() {
  std::lock_guard<std::mutex> lock(g_login_lock);
  return Credentials{g_myusername, g_mypassword, g_myappID};
}

std::string GetAppId() {
  std::lock_guard<std::mutex> lock(g_login_lock);
  return g_myappID;
}

namespace {
void clear_heartbeat_flag() {
  {
    std::lock_guard<std::mutex> lock(g_hb_lock);
    s_bHb = false;
  }
  g_hb_cv.notify_all();
}
}  // namespace

void StopHeatBeat(int code) {
  clear_heartbeat_flag();
  {
    std::lock_guard<std::mutex> lock(g_login_lock);
    std::memset(m_sessionKey, 0, sizeof m_sessionKey);
    m_userID.clear();
  }
  m_err = code;
}

void heartbeat_off() {
  clear_heartbeat_flag();
  if (tidp_started) {
    pthread_join(tidp, nullptr);
    tidp_started = false;
  }
}

void login_succeeded(const char *user_id) {
  {
    std::lock_guard<std::mutex> lock(g_login_lock);
    m_userID.assign(user_id, strnlen(user_id, kUserMax));
  }
  m_err = 0;
  s_bHb = true;
  if (t_stop) t_stop->login_done = true;
}

void logout_done() {
  std::lock_guard<std::mutex> lock(g_login_lock);
  std::memset(m_sessionKey, 0, sizeof m_sessionKey);
  m_userID.clear();
}

// Wakes every 15 s while the flag is set, and at once when it is cleared; sends nothing.
void *MyHb(void *) {
  std::unique_lock<std::mutex> lock(g_hb_lock);
  while (s_bHb) g_hb_cv.wait_for(lock, std::chrono::seconds(15));
  return nullptr;
}

// The third host slot: kept and closed on request; no command uses it.
bool InitBrimlow(const char *host) {
  if (!host || std::strlen(host) > kHostMax) return false;
  orva_conn_https *h = https_create(host, ORVA_CLOUD_USER_PORT);
  orva_conn_https *old;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    old = g_brimlow_handle;
    keep_host(g_brimlow_hostname, host);
    g_brimlow_handle = h;
  }
  https_destroy(old);
  return h != nullptr;
}

void UninitBrimlow() {
  orva_conn_https *old;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    old = g_brimlow_handle;
    g_brimlow_handle = nullptr;
  }
  https_destroy(old);
}

std::string GetHostnameOfType(int type) {
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  return type == kThirdSlot ? g_brimlow_hostname : type == kVideoCloud ? g_videocloud_hostname : g_userdevice_hostname;
}

void right(char *dst, const char *src, size_t n) {
  if (!dst) return;
  size_t len = src ? std::strlen(src) : 0;
  size_t take = len < n ? len : n;
  if (take) std::memcpy(dst, src + len - take, take);
  dst[take] = '\0';
}

void left(char *dst, const char *src, size_t n) {
  if (!dst) return;
  size_t len = src ? strnlen(src, n) : 0;
  if (len) std::memcpy(dst, src, len);
  dst[len] = '\0';
}

int isNeedInit() { return 0; }

int OrvaGetType() { return m_err.load(); }

const char *GetSessionKey() {
  static thread_local char copy[sizeof m_sessionKey];
  std::lock_guard<std::mutex> lock(g_login_lock);
  std::memcpy(copy, m_sessionKey, sizeof copy);
  copy[sizeof copy - 1] = '\0';
  return copy;
}

const char *GetUserId() {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(g_login_lock);
  copy = m_userID;
  return copy.c_str();
}

}  // namespace cloud
}  // namespace orva

using namespace orva::cloud;

extern "C" {

void *COrvaInitLib(const char *userdevice_host, const char *videocloud_host) {
  if (!userdevice_host || !videocloud_host || std::strlen(userdevice_host) > kHostMax ||
      std::strlen(videocloud_host) > kHostMax) {
    dbg("COrvaInitLib host name invalid\n");
    return nullptr;
  }
  // New handles first; they replace the old ones under the exchange lock, so a command
  // running meanwhile finishes on the old handle and the next one uses the new.
  orva_conn_https *user = https_create(userdevice_host, ORVA_CLOUD_USER_PORT);
  orva_conn_https *video = https_create(videocloud_host, ORVA_CLOUD_VIDEO_PORT);
  orva_conn_https *old_user, *old_video;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    old_user = g_userdevice_handle;
    old_video = g_videocloud_handle;
    keep_host(g_userdevice_hostname, userdevice_host);
    keep_host(g_videocloud_hostname, videocloud_host);
    g_userdevice_handle = user;
    g_videocloud_handle = video;
  }
  https_destroy(old_user);
  https_destroy(old_video);
  return video;
}

void COrvaFreeLib(void) {
  orva_conn_https *user, *video;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    user = g_userdevice_handle;
    video = g_videocloud_handle;
    g_userdevice_handle = nullptr;
    g_videocloud_handle = nullptr;
  }
  https_destroy(user);
  https_destroy(video);
}

int COrvaGetType(void) { return OrvaGetType(); }

COrvaStop *COrvaStopNew(void) { return new (std::nothrow) COrvaStop; }

void COrvaStopFree(COrvaStop *stop) {
  if (!stop) return;
  if (t_stop == stop) let_go(stop);
  delete stop;
}

void COrvaStopUse(COrvaStop *stop) {
  if (t_stop == stop) return;
  if (t_stop) let_go(t_stop);
  if (!stop) return;
  {
    std::lock_guard<std::mutex> lock(stop->lock);
    if (stop->state == COrvaStop::kLetGo) {
      dbg("COrvaStopUse the stop was let go already\n");
      return;
    }
    stop->state = COrvaStop::kBound;
  }
  (void)t_unbinder;
  t_stop = stop;
  orva::sys::bind_stop(&stop->stop);
}

int COrvaStopRequest(COrvaStop *stop) {
  if (!stop) return -1;
  std::lock_guard<std::mutex> lock(stop->lock);
  if (stop->state == COrvaStop::kLetGo) return 0;
  stop->requested = true;
  stop->stop.request();
  return 1;
}

int COrvaStopRequested(const COrvaStop *stop) { return stop && stop->stop.requested() ? 1 : 0; }

const char *COrvaGetUserId(void) { return GetUserId(); }

const char *COrvaGetSessionKey(void) { return GetSessionKey(); }

int COrvaServicetypeList(void) { return 1; }
int COrvaFreeServicetypeList(void) { return 1; }
int COrvaIssueAdd(void) { return 1; }
int COrvaIssueAddAtt(void) { return 1; }
int COrvaIssueList(void) { return 1; }
int COrvaFreeIssueList(void) { return 1; }
int COrvaIssueFbList(void) { return 1; }
int COrvaFreeIssueFbList(void) { return 1; }
int COrvaIssueFbAdd(void) { return 1; }
int COrvaIssueFbAddtt(void) { return 1; }
int COrvaIssueSetStatusValue(void) { return 1; }

}  // extern "C"
