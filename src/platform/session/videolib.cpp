// The video library: init and uninit, the policy setters and the session manager.
#include "session/videolib.h"

#include <arpa/inet.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <new>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "conn/srvport.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "orva/push.h"
#include "orva/video.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "session/link.h"
#include "session/mslive.h"
#include "session/session.h"

namespace orva::session {
namespace {

using Clock = std::chrono::steady_clock;

struct Registered {
  orvavideo *v;
  Clock::time_point cleaned_at;
  bool cleaned;
};

struct Library {
  std::mutex init_mu;
  std::atomic<bool> inited{false};
  // The video core flag: the library runs. Every long loop of the sessions' layer (the
  // manager, the pretreatment, the media-server lookups, the snapshot waits) stops when it
  // is clear.
  std::atomic<bool> orvaeucvideocore{false};
  std::atomic<uint32_t> encrypt_flag{1};
  std::atomic<bool> no_drop_frame{false};

  std::mutex reg_mu;  // guards the registry and the manager state
  std::condition_variable mgr_cv;
  std::list<Registered> registry;
  bool mgr_run = false;
  std::thread manager;
  std::atomic<uint64_t> freed{0};
  std::atomic<uint64_t> passes{0};

  std::mutex policy_mu;
  uint32_t video_policy_ip = 0;
  uint16_t video_policy_port = 0;
  std::string account_user, account_pass;
};

Library &lib() {
  static Library *l = new Library;  // lives for the process: sessions may outlive main()
  return *l;
}

std::chrono::milliseconds free_delay() {
  long ms = config_get_int(ORVA_CFG_SESSION_FREE_DELAY_MS, ORVA_CFG_SESSION_FREE_DELAY_MS_DEF);
  if (ms < 0 || ms > 3600000) ms = ORVA_CFG_SESSION_FREE_DELAY_MS_DEF;
  return std::chrono::milliseconds(ms);
}

// log name: videomanager
void video_manager() {
  Library &L = lib();
  const auto delay = free_delay();
  const auto period = std::chrono::milliseconds(300);
  dbg("videomanager:[%lu] thread start\n", (unsigned long)pthread_self());
  std::unique_lock<std::mutex> l(L.reg_mu);
  while (L.mgr_run && L.orvaeucvideocore) {
    const auto now = Clock::now();
    std::list<Registered> expired;
    for (auto it = L.registry.begin(); it != L.registry.end();) {
      // Only sessions their caller cleaned are freed; one the device ended stays valid.
      if (it->cleaned && now - it->cleaned_at >= delay) {
        auto next = std::next(it);
        expired.splice(expired.end(), L.registry, it);
        it = next;
      } else {
        ++it;
      }
    }
    if (!expired.empty()) {
      l.unlock();
      for (auto &r : expired) liborvavideo_deintvideostruct(r.v);
      L.freed += expired.size();
      l.lock();
      continue;
    }
    L.passes++;
    L.mgr_cv.wait_for(l, period);
  }
  dbg("videomanager:[%lu] thread exit...\n", (unsigned long)pthread_self());
}

}  // namespace

bool video_core_running() { return lib().orvaeucvideocore.load(); }
uint32_t library_encrypt_flag() { return lib().encrypt_flag.load(); }

void orvavideojoinmanager(orvavideo *v) {
  Library &L = lib();
  std::lock_guard<std::mutex> l(L.reg_mu);
  try {
    L.registry.push_back(Registered{v, Clock::time_point{}, false});
  } catch (const std::bad_alloc &) {
    // The session works on; its record is never freed.
    dbg("orvavideojoinmanager calloc orvavideo node failed mem size:%ld\n", static_cast<long>(sizeof(Registered)));
  }
}

void registry_cleaned(orvavideo *v) {
  Library &L = lib();
  std::unique_lock<std::mutex> l(L.reg_mu);
  auto it = std::find_if(L.registry.begin(), L.registry.end(), [v](const Registered &r) { return r.v == v; });
  if (it == L.registry.end()) return;
  if (L.mgr_run || v->cleaned_from_own_thread) {
    it->cleaned = true;
    it->cleaned_at = Clock::now();
    return;
  }
  // No manager runs that could free it later.
  L.registry.erase(it);
  l.unlock();
  liborvavideo_deintvideostruct(v);
  L.freed++;
}

void registry_discard(orvavideo *v) {
  Library &L = lib();
  {
    std::lock_guard<std::mutex> l(L.reg_mu);
    L.registry.remove_if([v](const Registered &r) { return r.v == v; });
  }
  liborvavideo_deintvideostruct(v);
  L.freed++;
}

void video_policy_address(uint32_t *ip, uint16_t *port) {
  Library &L = lib();
  std::lock_guard<std::mutex> l(L.policy_mu);
  *ip = L.video_policy_ip;
  *port = L.video_policy_port;
}

size_t registry_size() {
  Library &L = lib();
  std::lock_guard<std::mutex> l(L.reg_mu);
  return L.registry.size();
}

uint64_t registry_freed() { return lib().freed.load(); }
uint64_t registry_manager_passes() { return lib().passes.load(); }

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int LIB_OrvaVideoInit(void) {
  Library &L = lib();
  if (L.inited) {
    dbg("LIB_OrvaVideoInit already init\n");
    return 0;
  }
  std::lock_guard<std::mutex> guard(L.init_mu);
  if (L.inited) {
    dbg("LIB_OrvaVideoInit already init\n");
    return 0;
  }
  dbg_tail_init();
  dbg_tail_start(ORVA_LOGTAIL_PORT);
  L.encrypt_flag = 1;
  if (conn_library_init() != 0) {
    dbg("LIB_OrvaVideoInit lib_orvaeucconn_init failed...\n");
    return -1;
  }
  L.orvaeucvideocore = true;
  {
    std::lock_guard<std::mutex> l(L.reg_mu);
    L.mgr_run = true;
  }
  try {
    L.manager = std::thread(video_manager);
  } catch (const std::system_error &e) {
    dbg("LIB_OrvaVideoInit pthread_create video_manager failed: %s\n", e.what());
    {
      std::lock_guard<std::mutex> l(L.reg_mu);
      L.mgr_run = false;
    }
    L.orvaeucvideocore = false;
    conn_library_deinit();
    return -1;
  }
  {
    // The video-policy list serves the push lookup too; its first port is the library's.
    std::lock_guard<std::mutex> l(L.policy_mu);
    orvasrvport_initvideopolicyports(ORVA_PORT_VIDEOPOLICY_BASE);
    L.video_policy_port = orvasrvport_getvideopolicyport();
  }
  // Sessions work without the media-server road and without push: init goes on without them.
  if (orva_video_hash_create()) orvavideostartpretreatment();
  lib_eucpushinit();
  L.inited = true;
  dbg("***********LIB_OrvaVideoInit init suc*************\n");
  return 0;
}

// log name: liborvavideodeint
void LIB_OrvaVideoUnInit(void) {
  Library &L = lib();
  if (!L.inited) return;
  std::lock_guard<std::mutex> guard(L.init_mu);
  if (!L.inited) return;
  L.orvaeucvideocore = false;
  lib_eucpushdeinit();
  orvavideostoppretreatment();
  orvasrvport_deinitvideopolicyports();
  {
    std::lock_guard<std::mutex> l(L.reg_mu);
    L.mgr_run = false;
  }
  L.mgr_cv.notify_all();
  if (L.manager.joinable()) L.manager.join();
  dbg("liborvavideodeint manager thread resource finish\n");
  std::list<Registered> rest;
  {
    std::lock_guard<std::mutex> l(L.reg_mu);
    rest.swap(L.registry);
  }
  for (auto &r : rest) {
    // A session its caller never cleaned is stopped first: its threads must not outlive it.
    if (!r.v->clean_called.exchange(true)) {
      std::lock_guard<std::mutex> l(r.v->life_mu);
      session_stop(r.v);
    }
    liborvavideo_deintvideostruct(r.v);
    L.freed++;
  }
  conn_library_deinit();
  dbg_tail_stop();
  dbg_tail_deinit();
  L.inited = false;
}

int LIB_OrvaVideo_SetAccount(const char *user_id, const char *password) {
  Library &L = lib();
  {
    std::lock_guard<std::mutex> l(L.policy_mu);
    L.account_user = user_id ? user_id : "";
    L.account_pass = password ? password : "";
  }
  return lib_eucpushsetaccount(user_id, password);
}

int LIB_OrvaVideo_SetConnPolicy(const char *ip) {
  if (!ip) {
    dbg("LIB_OrvaVideo_SetConnPolicy connpolicyip invalid\n");
    return 3000;
  }
  return conn_set_policy(ip) == 0 ? 0 : -1;
}

int LIB_OrvaVideo_SetVideoPolicy(const char *ip) {
  uint32_t addr = 0;
  if (orva_ipv4_setting(ip, &addr) != 0) return -1;
  dbg("\"%s\" is a valid IPv4 address\n", ip);
  Library &L = lib();
  {
    std::lock_guard<std::mutex> l(L.policy_mu);
    L.video_policy_ip = addr;
  }
  lib_eucpushsetserverip(ip);  // the push client's server lookup goes there too
  return 0;
}

// log name: orvavideosetnodrop
int OrvaSetNoDropFrame(int action) {
  if (action != 0 && action != 1) {
    dbg("orvavideosetnodrop unkown action\n");
    return -1;
  }
  lib().no_drop_frame = action == 1;
  return 0;
}

}  // extern "C"
