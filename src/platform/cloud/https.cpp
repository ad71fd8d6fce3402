// HTTPS POST client over one kept TLS connection per handle.
#include "cloud/https.h"

#include "cloud/https_reply.h"
#include "cloud/tls_conn.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sys_util.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

using orva::cloud::Reply;

struct orva_conn_https {
  orva_cloud_conn *conn = nullptr;
  std::mutex mutex;  // one exchange at a time
  std::string host;
  unsigned short port = 0;
};

namespace {

constexpr size_t kHeadMax = 16384;
constexpr uint32_t kReconnectPauseUs = 200000;

uint32_t left_of(uint64_t deadline) {
  uint64_t now = orva::sys::now_us();
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

int read_some_once(orva_cloud_conn *conn, char *buf, int cap, uint64_t deadline);

int read_some(orva_cloud_conn *conn, char *buf, int cap, uint64_t deadline) {
  for (;;) {
    int n = read_some_once(conn, buf, cap, deadline);
    if (n != 0 || left_of(deadline) == 0) return n;
  }
}

bool iequal_prefix(const char *p, const char *name) {
  for (; *name; ++p, ++name)
    if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*name))) return false;
  return true;
}

// Value of a header line (name without the colon), searched case-insensitively; false when
// absent.
bool header_value(const std::string &head, const char *name, std::string *value) {
  size_t pos = head.find("\r\n");
  size_t nlen = std::strlen(name);
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t start = pos + 2;
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    if (end - start > nlen && head[start + nlen] == ':' && iequal_prefix(head.c_str() + start, name)) {
      size_t v = start + nlen + 1;
      while (v < end && (head[v] == ' ' || head[v] == '\t')) ++v;
      size_t e = end;
      while (e > v && (head[e - 1] == ' ' || head[e - 1] == '\t')) --e;
      *value = head.substr(v, e - v);
      return true;
    }
    pos = end;
  }
  return false;
}

// Waits for and reads some bytes: n > 0, 0 when the budget ran out, -1 when the
// connection failed. A readable socket may carry nothing for us (a session ticket), so
// read_some is called again until data or the deadline comes.
int read_some_once(orva_cloud_conn *conn, char *buf, int cap, uint64_t deadline) {
  uint32_t wait = left_of(deadline);
  if (wait == 0) return 0;
  int r = orva_cloud_conn_select(conn, &wait);
  if (r == 0) return 0;
  if (r < 0) return -1;
  wait = left_of(deadline);
  return orva_cloud_conn_recv_budget(conn, buf, cap, &wait);
}

Reply read_reply(orva_conn_https *h, orva_conn_https_response *resp, uint64_t deadline, bool *keep) {
  return orva::cloud::https_read_reply(
      [h, deadline](char *buf, int cap) { return read_some(h->conn, buf, cap, deadline); }, resp, keep);
}

bool has_line_break(const char *s) { return std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

// log name: orva_conn_https_exec
Reply orva::cloud::https_read_reply(const ReplyRead &read, orva_conn_https_response *resp, bool *keep) {
  resp->data = nullptr;
  resp->len = 0;
  std::string head;
  char buf[16384];
  size_t head_end = std::string::npos;
  while (head_end == std::string::npos) {
    int n = read(buf, sizeof buf);
    if (n == 0) {
      platform_log("orva_conn_https_exec recv data timeout\n");
      return head.empty() ? Reply::kTimeout : Reply::kBad;
    }
    if (n < 0) {
      platform_log("orva_conn_https_exec orva_cloud_conn_recv failed\n");
      return head.empty() ? Reply::kNothing : Reply::kBad;
    }
    head.append(buf, static_cast<size_t>(n));
    head_end = head.find("\r\n\r\n");
    if (head_end == std::string::npos && head.size() > kHeadMax) {
      platform_log("orva_conn_https_exec http header not found \\r\\n\\r\\n\n");
      return Reply::kBad;
    }
  }
  std::string body_start = head.substr(head_end + 4);
  head.resize(head_end);

  // Status line: HTTP/1.x followed by a 2xx code.
  int status = 0;
  if (head.compare(0, 5, "HTTP/") == 0) {
    size_t sp = head.find(' ');
    if (sp != std::string::npos) status = std::atoi(head.c_str() + sp + 1);
  }
  if (status < 200 || status > 299) {
    platform_log("orva_conn_https_exec http recv code failed :%d\n", status);
    return Reply::kBad;
  }
  std::string value;
  if (header_value(head, "Transfer-Encoding", &value) || !header_value(head, "Content-Length", &value)) {
    platform_log("orva_conn_https_exec http header not found Content-Length failed\n");
    return Reply::kBad;
  }
  if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos) {
    platform_log("orva_conn_https_exec bad Content-Length\n");
    return Reply::kBad;
  }
  long long length = std::atoll(value.c_str());
  if (length > ORVA_HTTPS_MAX_REPLY) {
    platform_log("orva_conn_https_exec Content-Length %lld above the limit\n", length);
    return Reply::kBad;
  }
  platform_log("contentlength :%d\n", static_cast<int>(length));
  if (header_value(head, "Connection", &value) && iequal_prefix(value.c_str(), "close")) *keep = false;

  size_t len = static_cast<size_t>(length);
  char *data = static_cast<char *>(std::calloc(len + 1, 1));
  if (!data) return Reply::kBad;
  size_t have = body_start.size() < len ? body_start.size() : len;
  std::memcpy(data, body_start.data(), have);
  if (body_start.size() > len) *keep = false;  // bytes beyond the reply: the stream is out of step
  while (have < len) {
    size_t want = len - have;
    int n = read(data + have, want > sizeof buf ? static_cast<int>(sizeof buf) : static_cast<int>(want));
    if (n <= 0) {
      platform_log(n == 0 ? "orva_conn_https_exec recv data timeout2\n"
                          : "orva_conn_https_exec orva_cloud_conn_recv2 failed\n");
      std::free(data);
      return Reply::kBad;
    }
    platform_log("position:%d need_recv_len:%d\n", static_cast<int>(have), static_cast<int>(len - have));
    have += static_cast<size_t>(n);
  }
  resp->data = data;
  resp->len = static_cast<int>(len);
  return Reply::kOk;
}

extern "C" {

// log names: lib_orvaconn_https_init, liborvaconnhttps_init
orva_conn_https *lib_orvaconn_https_create(const char *host, unsigned short port) {
  if (!host) {
    platform_log("lib_orvaconn_https_create hostname invalid\n");
    return nullptr;
  }
  if (port == 0) {
    platform_log("lib_orvaconn_https_create port invalid");
    return nullptr;
  }
  if (orva_cloud_conn_init() != 0) {
    platform_log("lib_orvaconn_https_init orva_cloud_conn_init failed\n");
    return nullptr;
  }
  auto *h = new (std::nothrow) orva_conn_https;
  if (!h) {
    platform_log("liborvaconnhttps_init calloc failed mem size:%ld\n", static_cast<long>(sizeof(orva_conn_https)));
    orva_cloud_conn_deinit();
    return nullptr;
  }
  h->conn = orva_cloud_conn_create();
  if (!h->conn) {
    platform_log("lib_orvaconn_https_init orva_cloud_conn_create failed\n");
    orva_cloud_conn_deinit();
    delete h;
    return nullptr;
  }
  h->host.assign(host, strnlen(host, 255));
  h->port = port;
  return h;
}

int orva_conn_https_exec(orva_conn_https *h, const char *path, const char *host, const char *body, int body_len,
                         orva_conn_https_response *resp, uint32_t budget_us) {
  if (!h) {
    platform_log("orva_conn_https_exec orvaconnhttps invalid\n");
    return -1;
  }
  if (!body) {
    platform_log("orva_conn_https_exec sendbuf invalid\n");
    return -1;
  }
  if (!resp) {
    platform_log("orva_conn_https_exec response invalid\n");
    return -1;
  }
  resp->data = nullptr;
  resp->len = 0;
  if (body_len <= 0) {
    platform_log("orva_conn_https_exec send_len invalid\n");
    return -1;
  }
  if (!path) {
    platform_log("orva_conn_https_exec url invalid\n");
    return -1;
  }
  const char *host_text = host ? host : h->host.c_str();
  if (std::strlen(host_text) > 255 || has_line_break(host_text) || has_line_break(path)) {
    platform_log("orva_conn_https_exec url invalid\n");
    return -1;
  }
  std::string request = "POST ";
  request += path;
  request += " HTTP/1.1\r\nHost:";
  request += host_text;
  request += "\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length: ";
  request += std::to_string(body_len);
  request += "\r\nConnection: Keep-Alive\r\n\r\n";
  request.append(body, static_cast<size_t>(body_len));

  std::lock_guard<std::mutex> lock(h->mutex);
  const uint64_t deadline = orva::sys::now_us() + budget_us;
  for (;;) {
    // A stop asked for by another thread ends the exchange here: the waits below fail at
    // once, and the connection is closed rather than tried again, so the server sees it end.
    if (orva::sys::stop_requested()) {
      platform_log("orva_conn_https_exec stopped\n");
      orva_cloud_conn_close(h->conn);
      return -1;
    }
    if (!orva_cloud_conn_ready(h->conn)) {
      uint32_t left = left_of(deadline);
      if (left == 0) {
        platform_log("orva_conn_https_exec reconnect timeout\n");
        return -1;
      }
      if (orva_cloud_conn_connect_budget(h->conn, h->host.c_str(), nullptr, h->port, &left) != 0) {
        platform_log("orva_conn_https_exec orva_cloud_conn_connect fail\n");
        uint32_t pause = left_of(deadline);
        if (pause > kReconnectPauseUs) pause = kReconnectPauseUs;
        if (pause > 0) orva::sys::pause_us(pause);
        continue;
      }
    }
    uint32_t left = left_of(deadline);
    if (orva_cloud_conn_send_budget(h->conn, request.data(), static_cast<int>(request.size()), &left) != 0) {
      platform_log("orva_conn_https_exec orva_cloud_conn_send failed\n");
      continue;  // the connection is marked failed: reconnect (within the budget) and send again
    }
    bool keep = true;
    Reply r = read_reply(h, resp, deadline, &keep);
    if (r == Reply::kOk) {
      if (!keep) orva_cloud_conn_close(h->conn);
      return 0;
    }
    if (r == Reply::kNothing) continue;  // no reply byte came: the request may go again
    // A reply arrived but is unusable, or time ran out while waiting for it: never send the
    // request twice; the connection starts afresh next time.
    orva_cloud_conn_close(h->conn);
    return -1;
  }
}

void orva_conn_https_free(orva_conn_https_response *resp) {
  if (!resp) {
    platform_log("orva_conn_https_free data invalid\n");
    return;
  }
  std::free(resp->data);
  resp->data = nullptr;
}

void lib_orvaconn_https_destroy(orva_conn_https *h) {
  if (!h) return;
  orva_cloud_conn_destory(h->conn);
  orva_cloud_conn_deinit();
  delete h;
}

}  // extern "C"
