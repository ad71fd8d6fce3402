// TLS client connections on wolfSSL, with the peer verified against the system CAs and the
// configured CA file, and every wait bounded.
#include "cloud/tls_conn.h"

#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

#include <wolfssl/options.h>
#include <wolfssl/ssl.h>
#include <wolfssl/wolfio.h>
#include <wolfssl/wolfcrypt/ecc.h>
#include <wolfssl/openssl/x509v3.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <new>
#include <poll.h>
#include <pthread.h>
#include <resolv.h>
#include <string>
#include <sys/socket.h>

// The connection's lock, made by orva_cloud_conn_create (which fails when it cannot be).
struct ConnLock {
  pthread_mutex_t m;
  void lock() { pthread_mutex_lock(&m); }
  void unlock() { pthread_mutex_unlock(&m); }
};

struct orva_cloud_conn {
  WOLFSSL *ssl = nullptr;
  ConnLock mutex;  // guards the session during send, receive and teardown
  int fd = -1;
  // -1 not available, 0 ready (then ssl is set). Read without the lock by the checks of
  // every call, so atomic.
  std::atomic<int> state{-1};
  // Under mutex: a send broke off or ran out of time, a read failed, or a read ran out
  // while the library had a write of its own unfinished. The stream is then out of step
  // and the library may still hold part of a record, so the session is freed without a
  // close_notify: nothing more is written to it. A read that only waited for bytes in
  // vain, or met the peer's close_notify, leaves it sound: its close sends ours.
  bool broken = false;
  std::string host;
  bool has_host = false;
  uint32_t addr = 0;
  time_t lookup_time = 0;
  orva_cloud_log_fn log = platform_log;
};

namespace {

constexpr uint32_t kWaitUs = 6000000;
constexpr time_t kLookupMaxAge = 359;
constexpr int kMaxRead = 16384;

std::mutex g_module_lock;
int g_users = 0;
WOLFSSL_CTX *orvacloud_cyaSSL_ctx = nullptr;

// log name: orva_cloud_conn_init
WOLFSSL_CTX *make_context(orva_cloud_log_fn log) {
  WOLFSSL_CTX *ctx = wolfSSL_CTX_new(wolfSSLv23_client_method());
  if (!ctx) return nullptr;
  wolfSSL_CTX_SetMinVersion(ctx, WOLFSSL_TLSV1_2);
  wolfSSL_CTX_set_verify(ctx, WOLFSSL_VERIFY_PEER, nullptr);
  bool any = wolfSSL_CTX_load_system_CA_certs(ctx) == WOLFSSL_SUCCESS;
  std::string ca_file = orva::config_get(ORVA_CFG_TLS_CA_FILE, ORVA_CFG_TLS_CA_FILE_DEF);
  if (!ca_file.empty()) {
    if (wolfSSL_CTX_load_verify_locations(ctx, ca_file.c_str(), nullptr) == WOLFSSL_SUCCESS)
      any = true;
    else
      log("orva_cloud_conn_init cannot load CA file %s\n", ca_file.c_str());
  }
  if (!any) log("orva_cloud_conn_init no trusted CA loaded; every peer will be refused\n");
  return ctx;
}

// shutdown: end a healthy session with a close_notify; a broken one is always freed quietly.
void free_session(orva_cloud_conn *c, bool shutdown) {
  std::lock_guard<ConnLock> lock(c->mutex);
  if (c->ssl) {
    if (shutdown && !c->broken) wolfSSL_shutdown(c->ssl);
    wolfSSL_free(c->ssl);
    c->ssl = nullptr;
  }
  c->broken = false;
}

// log name: orva_cloud_conn_util_closesock
void close_socket(orva_cloud_conn *c) {
  if (c->fd >= 0 && ::close(c->fd) != 0)
    c->log("orva_cloud_conn_util_closesock close(fd)[%s]\n", orva::sys::errtext(errno));
  c->fd = -1;
}

// log name: orva_cloud_conn_util_dr
int lookup(const char *host, uint32_t *addr, orva_cloud_log_fn log) {
  if (!host) {
    log("orva_cloud_conn_util_dr dn is invalid\n");
    return -1;
  }
  if (!*host) {
    log("orva_cloud_conn_util_dr dn is not inited\n");
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  int rc = ::getaddrinfo(host, nullptr, &hints, &res);
  if (rc != 0 || !res) {
    std::fprintf(stderr, "gethostbyname: %s\n", ::gai_strerror(rc));
    ::res_init();  // the next lookup reads the resolver's configuration afresh
    log("orva_cloud_conn_util_dr gethostbyname for host: %s failed\n", host);
    if (res) ::freeaddrinfo(res);
    return -1;
  }
  bool found = false, v6 = false;
  for (addrinfo *ai = res; ai; ai = ai->ai_next) {
    if (ai->ai_family == AF_INET) {
      uint32_t a = ntohl(reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr);
      char text[16];
      orva_ip_to_text(a, text);
      log("orva_cloud_conn_util_dr %s ip: %s\n", host, text);
      *addr = a;  // the last IPv4 address listed wins
      found = true;
    } else if (ai->ai_family == AF_INET6) {
      v6 = true;
    }
  }
  ::freeaddrinfo(res);
  if (found) return 0;
  if (v6)
    log("orva_cloud_conn_util_dr: %s At present we are only support IPV4\n", host);
  else
    log("orva_cloud_conn_util_dr Unkonwn address type\n");
  return -1;
}

// The host's address through the lookup cache (kept for 359 s).
// log name: orva_cloud_conn_connect
int resolve(orva_cloud_conn *c, const char *host) {
  time_t now = std::time(nullptr);
  uint32_t a = 0;
  if (!c->has_host || c->host != host) {
    const bool first = !c->has_host;
    try {
      c->host = host;
    } catch (const std::bad_alloc &) {
      c->log(first ? "orva_cloud_conn_connect dr failed 1\n" : "orva_cloud_conn_connect dr failed 3\n");
      c->has_host = false;
      return -1;
    }
    c->has_host = true;
    if (lookup(host, &a, c->log) != 0) {
      c->log(first ? "orva_cloud_conn_connect dr failed 2\n" : "orva_cloud_conn_connect dr failed 4\n");
      c->has_host = false;
      c->host.clear();
      return -1;
    }
    c->addr = a;
    c->lookup_time = now;
    return 0;
  }
  // The same host: looked up again after 359 s, or at once after a failed TCP connect
  // (lookup time 0); a failed lookup keeps the old address and its time.
  if (c->lookup_time == 0 || now - c->lookup_time > kLookupMaxAge) {
    if (lookup(host, &a, c->log) != 0) {
      c->log("orva_cloud_conn_connect waring dr not succeeded, using old value\n");
    } else {
      c->addr = a;
      c->lookup_time = now;
    }
  }
  return 0;
}

// The certificate must name the IPv4 host in an IP-address subjectAltName. The address in
// the subject's common name does not count (the library would fall back to it when the
// certificate has no SAN at all). Checked after the handshake, so the rule holds whatever
// the library enforces during it.
bool peer_matches_ip(WOLFSSL *ssl, const char *host) {
  unsigned char want[4];
  if (inet_pton(AF_INET, host, want) != 1) return false;
  WOLFSSL_X509 *peer = wolfSSL_get_peer_certificate(ssl);
  if (!peer) return false;
  auto *names = static_cast<WOLFSSL_STACK *>(wolfSSL_X509_get_ext_d2i(peer, NID_subject_alt_name, nullptr, nullptr));
  bool ok = false;
  const int n = names ? wolfSSL_sk_GENERAL_NAME_num(names) : 0;
  for (int i = 0; i < n && !ok; ++i) {
    WOLFSSL_GENERAL_NAME *g = wolfSSL_sk_GENERAL_NAME_value(names, i);
    if (!g || g->type != GEN_IPADD || !g->d.iPAddress) continue;
    ok = wolfSSL_ASN1_STRING_length(g->d.iPAddress) == 4 &&
         std::memcmp(wolfSSL_ASN1_STRING_get0_data(g->d.iPAddress), want, 4) == 0;
  }
  if (names) wolfSSL_sk_GENERAL_NAME_pop_free(names, wolfSSL_GENERAL_NAME_free);
  wolfSSL_X509_free(peer);
  return ok;
}

int send_locked(orva_cloud_conn *c, const unsigned char *p, int len, uint64_t deadline);

// wolfSSL keeps a per-thread cache for elliptic-curve arithmetic; threads that ran a
// handshake release theirs when they end.
struct EccCacheRelease {
  ~EccCacheRelease() { wc_ecc_fp_free(); }
};
void note_ecc_use() {
  static thread_local EccCacheRelease release;
  (void)release;
}

uint64_t left_until(uint64_t deadline) {
  uint64_t now = orva::sys::now_us();
  return now >= deadline ? 0 : deadline - now;
}

// log names: orva_cloud_conn_connect, orva_cloud_conn_util_createtcpsock
int do_connect(orva_cloud_conn *c, const char *host, const char *header, unsigned short port, uint32_t *budget) {
  const uint64_t start = orva::sys::now_us();
  const uint32_t given = budget ? *budget : 0;
  c->state = -1;
  free_session(c, true);
  close_socket(c);

  WOLFSSL *ssl = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_module_lock);
    if (orvacloud_cyaSSL_ctx) ssl = wolfSSL_new(orvacloud_cyaSSL_ctx);
  }
  if (!ssl) {
    c->log("orva_cloud_conn_connect CyaSSL_new failed\n");
    return -1;
  }
  if (resolve(c, host) != 0) {
    wolfSSL_free(ssl);
    return -1;
  }
  int fd = orva::sys::tcp_connect(orva::sys::kCloudConnCreateTcpSock, c->addr, port, nullptr, nullptr, budget, c->log);
  if (fd < 0) {
    c->log("orva_cloud_conn_connect orva_cloud_conn_util_createtcpsock failed\n");
    c->lookup_time = 0;
    wolfSSL_free(ssl);
    return -1;
  }
  // From here on a failure drops the new session and its socket.
  auto fail = [&]() {
    wolfSSL_free(ssl);
    ::close(fd);
    return -1;
  };
  if (wolfSSL_set_fd(ssl, fd) != WOLFSSL_SUCCESS) {
    c->log("orva_cloud_conn_connect CyaSSL_set_fd failed\n");
    return fail();
  }
  wolfSSL_set_using_nonblock(ssl, 1);
  wolfSSL_SetIOWriteFlags(ssl, MSG_NOSIGNAL);
  const bool is_ip = orva_ip_from_text(host) != 0 || std::strcmp(host, "0.0.0.0") == 0;
  if (is_ip) {
    if (WOLFSSL_X509_VERIFY_PARAM *param = wolfSSL_get0_param(ssl)) wolfSSL_X509_VERIFY_PARAM_set1_ip_asc(param, host);
  } else {
    wolfSSL_check_domain_name(ssl, host);
    wolfSSL_UseSNI(ssl, WOLFSSL_SNI_HOST_NAME, host, static_cast<unsigned short>(std::strlen(host)));
  }

  note_ecc_use();
  // The handshake as a whole is bounded: by the caller's budget, or by 6 s.
  uint64_t limit = budget ? *budget : kWaitUs;
  const uint64_t hs_start = orva::sys::now_us();
  for (;;) {
    int ret = wolfSSL_connect(ssl);
    if (ret == WOLFSSL_SUCCESS) break;
    int err = wolfSSL_get_error(ssl, ret);
    if (err != WOLFSSL_ERROR_WANT_READ && err != WOLFSSL_ERROR_WANT_WRITE) {
      c->log("orva_cloud_conn_connect CyaSSL_connect failed\n");
      return fail();
    }
    uint64_t spent = orva::sys::now_us() - hs_start;
    uint32_t wait = spent >= limit ? 0 : static_cast<uint32_t>(limit - spent < kWaitUs ? limit - spent : kWaitUs);
    int r = wait == 0 ? 0 : orva::sys::wait_fd(fd, err == WOLFSSL_ERROR_WANT_READ ? POLLIN : POLLOUT, &wait);
    if (r <= 0) {
      c->log("orva_cloud_conn_connect in 6000ms, the orvacloudconn is not ready for send msg\n");
      return fail();
    }
  }
  if (is_ip && !peer_matches_ip(ssl, host)) {
    c->log("orva_cloud_conn_connect peer certificate does not name %s\n", host);
    return fail();
  }
  {
    std::lock_guard<ConnLock> lock(c->mutex);
    c->ssl = ssl;
    c->fd = fd;
    c->state = 0;
  }
  if (budget) {
    uint64_t used = orva::sys::now_us() - start;
    *budget = used >= given ? 0 : static_cast<uint32_t>(given - used);
  }
  if (header) {
    int rc;
    {
      std::lock_guard<ConnLock> lock(c->mutex);
      rc = send_locked(c, reinterpret_cast<const unsigned char *>(header), static_cast<int>(std::strlen(header)),
                       orva::sys::now_us() + kWaitUs);
    }
    if (rc != 0) {
      c->log("orva_cloud_conn_connect orva_cloud_conn_send header failed\n");
      c->state = -1;
      free_session(c, true);
      close_socket(c);
      return -1;
    }
  }
  return 0;
}

// Sends all len bytes by the deadline. A send that fails or runs out of time leaves the
// stream out of step (part of a record may have gone), so the connection is failed.
// log name: orva_cloud_conn_send
int send_locked(orva_cloud_conn *c, const unsigned char *p, int len, uint64_t deadline) {
  if (len == 0) return 0;
  int sent = 0;
  while (sent < len) {
    int ret = wolfSSL_write(c->ssl, p + sent, len - sent);
    if (ret > 0) {
      sent += ret;
      continue;
    }
    int err = wolfSSL_get_error(c->ssl, ret);
    if (err != WOLFSSL_ERROR_WANT_WRITE && err != WOLFSSL_ERROR_WANT_READ && errno != EINTR) {
      c->log("orva_cloud_conn_send CyaSSL_send failed[%s]\n", orva::sys::errtext(errno));
      c->state = -1;
      c->broken = true;
      return -1;
    }
    uint64_t now = orva::sys::now_us();
    if (now >= deadline) {
      c->log("orva_cloud_conn_send in 6000ms, the orvacloudconn is not ready for send msg 1\n");
      c->state = -1;
      c->broken = true;
      return -1;
    }
    uint32_t wait = static_cast<uint32_t>(deadline - now);
    int r = orva::sys::wait_fd(c->fd, err == WOLFSSL_ERROR_WANT_READ ? POLLIN : POLLOUT, &wait);
    if (r <= 0) {
      c->log("orva_cloud_conn_send in 6000ms, the orvacloudconn is not ready for send msg 2\n");
      c->state = -1;
      c->broken = true;
      return -1;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int orva_cloud_conn_init(void) {
  std::lock_guard<std::mutex> lock(g_module_lock);
  if (g_users > 0) {
    ++g_users;
    platform_log("orva_cloud_conn_init already inited\n");
    return 0;
  }
  if (wolfSSL_Init() != WOLFSSL_SUCCESS) {
    platform_log("orva_cloud_conn_init failed 1\n");
    return -1;
  }
  orvacloud_cyaSSL_ctx = make_context(platform_log);
  if (!orvacloud_cyaSSL_ctx) {
    platform_log("orva_cloud_conn_init failed 2\n");
    wolfSSL_Cleanup();
    return -1;
  }
  g_users = 1;
  return 0;
}

void orva_cloud_conn_deinit(void) {
  std::lock_guard<std::mutex> lock(g_module_lock);
  if (g_users == 0) {
    platform_log("orva_cloud_conn_deinit already deinited\n");
    return;
  }
  if (--g_users > 0) return;
  // Sessions still alive keep the context until they are freed.
  wolfSSL_CTX_free(orvacloud_cyaSSL_ctx);
  orvacloud_cyaSSL_ctx = nullptr;
  wolfSSL_Cleanup();
}

orva_cloud_conn *orva_cloud_conn_create(void) {
  auto *c = new (std::nothrow) orva_cloud_conn;
  if (!c) {
    platform_log("orva_cloud_conn_create calloc orvacloudconn failed\n");
    return nullptr;
  }
  if (pthread_mutex_init(&c->mutex.m, nullptr) != 0) {
    platform_log("orva_cloud_conn_create init lock failed\n");
    delete c;
    return nullptr;
  }
  return c;
}

void orva_cloud_conn_set_log(orva_cloud_conn *conn, orva_cloud_log_fn log) {
  if (conn) conn->log = log ? log : platform_log;
}

void orva_cloud_conn_destory(orva_cloud_conn *conn) {
  if (!conn) {
    platform_log("orva_cloud_conn_destory orvacloudconn is invalid\n");
    return;
  }
  free_session(conn, false);
  pthread_mutex_destroy(&conn->mutex.m);
  close_socket(conn);
  delete conn;
}

// The connect entry points: the arguments checked, then do_connect.
// log name: orva_cloud_conn_connect
static int checked_connect(orva_cloud_conn *conn, const char *host, const char *header, bool header_needed,
                           unsigned short port, uint32_t *budget) {
  if (!conn) {
    platform_log("orva_cloud_conn_connect orvacloudconn is invalid\n");
    return -1;
  }
  if (!host) {
    conn->log("orva_cloud_conn_connect url is invalid\n");
    return -1;
  }
  if (header_needed && !header) {
    conn->log("orva_cloud_conn_connect header is invalid\n");
    return -1;
  }
  return do_connect(conn, host, header, port, budget);
}

int orva_cloud_conn_connect(orva_cloud_conn *conn, const char *host, const char *header, unsigned short port) {
  return checked_connect(conn, host, header, false, port, nullptr);
}

int orva_cloud_conn_connect_with_header(orva_cloud_conn *conn, const char *host, const char *header) {
  return checked_connect(conn, host, header, true, 443, nullptr);
}

int orva_cloud_conn_connect_budget(orva_cloud_conn *conn, const char *host, const char *header, unsigned short port,
                                   uint32_t *budget_us) {
  uint32_t none = 0;
  return checked_connect(conn, host, header, false, port, budget_us ? budget_us : &none);
}

int orva_cloud_conn_select(orva_cloud_conn *conn, uint32_t *budget_us) {
  if (!conn) {
    platform_log("orva_cloud_conn_select orvacloudconn invalid\n");
    return -1;
  }
  if (conn->fd < 0) {
    conn->log("orva_cloud_conn_select orvacloudconn not connected\n");
    return -1;
  }
  {
    // Bytes already deciphered inside the session do not show on the socket.
    std::lock_guard<ConnLock> lock(conn->mutex);
    if (conn->ssl && wolfSSL_pending(conn->ssl) > 0) return 1;
  }
  uint32_t zero = 0;
  int r = orva::sys::wait_fd(conn->fd, POLLIN, budget_us ? budget_us : &zero);
  if (r < 0) {
    conn->log("orva_cloud_conn_select error[%s]\n", orva::sys::errtext(errno));
    conn->state = -1;
  }
  return r;
}

int orva_cloud_conn_select_for_send(orva_cloud_conn *conn, uint32_t *budget_us) {
  if (!conn) {
    platform_log("orva_cloud_conn_select_for_send orvacloudconn invalid\n");
    return -1;
  }
  if (conn->fd < 0) {
    conn->log("orva_cloud_conn_select_for_send orvacloudconn not connected\n");
    return -1;
  }
  uint32_t zero = 0;
  int r = orva::sys::wait_fd(conn->fd, POLLOUT, budget_us ? budget_us : &zero);
  if (r < 0) {
    conn->log("orva_cloud_conn_select_for_send error[%s]\n", orva::sys::errtext(errno));
    conn->state = -1;
  }
  return r;
}

// log name: orva_cloud_conn_send
static int send_impl(orva_cloud_conn *conn, const void *buf, int len, uint32_t *budget) {
  if (!conn) {
    platform_log("orva_cloud_conn_send orvacloudconn is invalid\n");
    return -1;
  }
  if (conn->state != 0) {
    conn->log("orva_cloud_conn_send orvacloudconn is not available\n");
    return -1;
  }
  if (!buf || len < 0) {
    conn->log("orva_cloud_conn_send sendbuf is invalid\n");
    return -1;
  }
  std::lock_guard<ConnLock> lock(conn->mutex);
  if (!conn->ssl) return -1;
  const uint64_t start = orva::sys::now_us();
  int rc = send_locked(conn, static_cast<const unsigned char *>(buf), len, start + (budget ? *budget : kWaitUs));
  if (budget) *budget = static_cast<uint32_t>(left_until(start + *budget));
  return rc;
}

int orva_cloud_conn_send(orva_cloud_conn *conn, const void *buf, int len) { return send_impl(conn, buf, len, nullptr); }

int orva_cloud_conn_send_budget(orva_cloud_conn *conn, const void *buf, int len, uint32_t *budget_us) {
  uint32_t zero = 0;
  return send_impl(conn, buf, len, budget_us ? budget_us : &zero);
}

// log name: orva_cloud_conn_recv
static int recv_impl(orva_cloud_conn *conn, void *buf, int len, uint32_t *budget) {
  if (!conn) {
    platform_log("orva_cloud_conn_recv orvacloudconn is invalid\n");
    return -1;
  }
  if (conn->state != 0) {
    conn->log("orva_cloud_conn_recv orvacloudconn is not available\n");
    return -1;
  }
  if (!buf || len <= 0) {
    conn->log("orva_cloud_conn_recv recvbuf is invalid\n");
    return -1;
  }
  std::lock_guard<ConnLock> lock(conn->mutex);
  if (!conn->ssl) return -1;
  const uint64_t deadline = budget ? orva::sys::now_us() + *budget : 0;
  int want = len < kMaxRead ? len : kMaxRead;
  for (;;) {
    int ret = wolfSSL_read(conn->ssl, buf, want);
    if (ret > 0) {
      if (budget) *budget = static_cast<uint32_t>(left_until(deadline));
      return ret;
    }
    int err = wolfSSL_get_error(conn->ssl, ret);
    if (ret == 0 || err == WOLFSSL_ERROR_ZERO_RETURN) {
      conn->log("orva_cloud_conn_recv CyaSSL_recv indicate the conn is closed 1\n");
      // The peer's close_notify ends the stream in order; anything else cut it.
      conn->broken |= err != WOLFSSL_ERROR_ZERO_RETURN;
      break;
    }
    if (err == WOLFSSL_ERROR_WANT_READ || err == WOLFSSL_ERROR_WANT_WRITE) {
      // Bytes on the socket may be a record that carries no data (a session ticket, say):
      // wait for more, within 6 s or the caller's budget.
      uint32_t wait = kWaitUs;
      if (budget) {
        uint64_t left = left_until(deadline);
        if (left < wait) wait = static_cast<uint32_t>(left);
        if (wait == 0) {
          // A read that only waited for bytes leaves the session sound; one that had to
          // write (a key update, say) and ran out holds part of that record.
          *budget = 0;
          conn->broken |= err == WOLFSSL_ERROR_WANT_WRITE;
          return 0;
        }
      }
      int r = orva::sys::wait_fd(conn->fd, err == WOLFSSL_ERROR_WANT_READ ? POLLIN : POLLOUT, &wait);
      if (r > 0) continue;
      // The wait ended without the socket: only a write the library left unfinished breaks
      // the stream; a read that waited for bytes in vain leaves it sound.
      conn->broken |= err == WOLFSSL_ERROR_WANT_WRITE;
      if (r == 0 && budget && left_until(deadline) == 0) {
        *budget = 0;
        return 0;
      }
      conn->log("orva_cloud_conn_recv in 6000ms, the orvacloudconn is not ready for send msg\n");
    } else if (errno == EINTR) {
      continue;
    } else {
      conn->broken = true;  // the read failed
    }
    conn->log("orva_cloud_conn_recv CyaSSL_recv indicate the conn is closed 2\n");
    break;
  }
  conn->state = -1;
  return -1;
}

int orva_cloud_conn_recv(orva_cloud_conn *conn, void *buf, int len) { return recv_impl(conn, buf, len, nullptr); }

int orva_cloud_conn_recv_budget(orva_cloud_conn *conn, void *buf, int len, uint32_t *budget_us) {
  uint32_t zero = 0;
  return recv_impl(conn, buf, len, budget_us ? budget_us : &zero);
}

void orva_cloud_conn_close(orva_cloud_conn *conn) {
  if (!conn) return;
  conn->state = -1;
  free_session(conn, true);
  close_socket(conn);
}

int orva_cloud_conn_ready(const orva_cloud_conn *conn) { return conn && conn->state == 0 ? 1 : 0; }

int orva_cloud_conn_util_dr(const char *host, uint32_t *addr) {
  uint32_t a = 0;
  if (lookup(host, &a, platform_log) != 0) return -1;
  if (addr) *addr = a;
  return 0;
}

int orva_cloud_conn_util_createtcpsock(uint32_t addr, unsigned short port) {
  return orva::sys::tcp_connect(orva::sys::kCloudConnCreateTcpSock, addr, port, nullptr, nullptr, nullptr,
                                &(platform_log));
}

}  // extern "C"
