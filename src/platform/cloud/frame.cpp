// Frame of the cloud account library: the host slots with one HTTPS handle each, the login
// texts kept for signing, the session code, and the one exchange routine.
#include "cloud/cloud_internal.h"

#include "cloud/https.h"
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace orva {
namespace cloud {
namespace {

constexpr size_t kHostMax = 19;
constexpr size_t kUserMax = 47;
constexpr size_t kPasswordMax = 47;
constexpr size_t kAppIdMax = 71;

struct Slot {
  std::string host;
  orva_conn_https *handle = nullptr;
};

// The exchange lock: held from the choice of the host until the reply is copied, so one
// exchange with any host runs at a time. It also guards the slots, so a new COrvaInitLib
// never swaps a handle under a running exchange.
std::mutex g_exchange_lock;
Slot g_userdevice, g_videocloud, g_brimlow;

std::mutex g_login_lock;  // the kept texts are read whole by signers
std::string g_myusername, g_mypassword, g_myappID, m_userID;

std::atomic<int> m_err{0};
std::atomic<bool> s_bHb{false};
std::mutex g_hb_lock;
std::condition_variable g_hb_cv;

uint32_t exchange_budget() {
  long v = orva::config_get_int(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US_DEF);
  if (v <= 0 || v > 600000000L) v = ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US_DEF;
  return static_cast<uint32_t>(v);
}

std::atomic<Transport> g_transport{nullptr};

}  // namespace

void set_transport(Transport t) { g_transport.store(t); }

std::string send_my_data(const std::string &request, Host host) {
  if (Transport t = g_transport.load()) return t(request, host);
  return https_transport(request, host);
}

std::string https_transport(const std::string &request, Host host) {
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  const Slot &slot = host == kVideoCloud ? g_videocloud : g_userdevice;
  const char *path = host == kVideoCloud ? ORVA_CLOUD_VIDEO_PATH : ORVA_CLOUD_USER_PATH;
  if (!slot.handle || request.empty()) return std::string();
  orva_conn_https_response resp{};
  std::string reply;
  if (orva_conn_https_exec(slot.handle, path, slot.host.c_str(), request.data(), static_cast<int>(request.size()),
                           &resp, exchange_budget()) == 0 &&
      resp.data) {
    reply.assign(resp.data, static_cast<size_t>(resp.len));
  }
  orva_conn_https_free(&resp);
  return reply;
}

bool set_info(const char *user, const char *password, const char *app_id) {
  user = text_or_empty(user);
  password = text_or_empty(password);
  app_id = text_or_empty(app_id);
  if (std::strlen(user) > kUserMax || std::strlen(password) > kPasswordMax || std::strlen(app_id) > kAppIdMax)
    return false;
  std::lock_guard<std::mutex> lock(g_login_lock);
  g_myusername = user;
  g_mypassword = password;
  g_myappID = app_id;
  return true;
}

bool update_password(const char *password) {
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

void stop_heart_beat(int code) {
  heartbeat_off();
  {
    std::lock_guard<std::mutex> lock(g_login_lock);
    m_userID.clear();
  }
  m_err = code;
}

void heartbeat_off() {
  {
    std::lock_guard<std::mutex> lock(g_hb_lock);
    s_bHb = false;
  }
  g_hb_cv.notify_all();
}

void login_succeeded(const char *user_id) {
  {
    std::lock_guard<std::mutex> lock(g_login_lock);
    m_userID.assign(user_id, strnlen(user_id, kUserMax));
  }
  m_err = 0;
  s_bHb = true;
}

void logout_done() {
  std::lock_guard<std::mutex> lock(g_login_lock);
  m_userID.clear();
}

// The heartbeat routine: wakes every 15 s while the flag is set and sends nothing. Nothing
// starts it; it is kept for a session keep-alive the servers may ask for.
void my_hb() {
  std::unique_lock<std::mutex> lock(g_hb_lock);
  while (s_bHb) g_hb_cv.wait_for(lock, std::chrono::seconds(15));
}

// The third host slot: kept and closed on request; no command uses it.
bool init_brimlow(const char *host) {
  if (!host || std::strlen(host) > kHostMax) return false;
  orva_conn_https *h = lib_orvaconn_https_create(host, ORVA_CLOUD_USER_PORT);
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  if (g_brimlow.handle) lib_orvaconn_https_destroy(g_brimlow.handle);
  g_brimlow.host = host;
  g_brimlow.handle = h;
  return h != nullptr;
}

void uninit_brimlow() {
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  lib_orvaconn_https_destroy(g_brimlow.handle);
  g_brimlow.handle = nullptr;
}

std::string hostname_of_type(int type) {
  std::lock_guard<std::mutex> lock(g_exchange_lock);
  return type == kThirdSlot ? g_brimlow.host : type == kVideoCloud ? g_videocloud.host : g_userdevice.host;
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

int is_need_init() { return 0; }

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
  orva_conn_https *user = lib_orvaconn_https_create(userdevice_host, ORVA_CLOUD_USER_PORT);
  orva_conn_https *video = lib_orvaconn_https_create(videocloud_host, ORVA_CLOUD_VIDEO_PORT);
  orva_conn_https *old_user, *old_video;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    old_user = g_userdevice.handle;
    old_video = g_videocloud.handle;
    g_userdevice = Slot{userdevice_host, user};
    g_videocloud = Slot{videocloud_host, video};
  }
  lib_orvaconn_https_destroy(old_user);
  lib_orvaconn_https_destroy(old_video);
  return video;
}

void COrvaFreeLib(void) {
  orva_conn_https *user, *video;
  {
    std::lock_guard<std::mutex> lock(g_exchange_lock);
    user = g_userdevice.handle;
    video = g_videocloud.handle;
    g_userdevice.handle = nullptr;
    g_videocloud.handle = nullptr;
  }
  lib_orvaconn_https_destroy(user);
  lib_orvaconn_https_destroy(video);
}

int COrvaGetType(void) { return m_err.load(); }

const char *COrvaGetUserId(void) {
  static thread_local std::string copy;
  std::lock_guard<std::mutex> lock(g_login_lock);
  copy = m_userID;
  return copy.c_str();
}

const char *COrvaGetSessionKey(void) { return ""; }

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
