// HTTPS POST client over one kept TLS connection per handle.
#include "cloud/https.h"

#include "cloud/https_reply.h"
#include "cloud/tls_conn.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sys_util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <memory>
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
constexpr uint32_t kTickUs = 200000;
constexpr uint32_t kWaitUs = 100000;
constexpr uint32_t kReconnectPauseUs = 200000;

uint32_t left_of(uint64_t deadline) {
  uint64_t now = orva::sys::now_us();
  return now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
}

bool iequal_prefix(const char *p, const char *name) {
  for (; *name; ++p, ++name)
    if (std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*name))) return false;
  return true;
}

// Value of a header line (name without the colon), searched regardless of letter case;
// false when absent.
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

// The body length the head announces: 0 and the length, or -1 when there is none that can
// be used (missing, chunked, not a number, above the limit).
long long content_length(const std::string &head) {
  std::string value;
  if (header_value(head, "Transfer-Encoding", &value) || !header_value(head, "Content-Length", &value)) return -1;
  if (value.empty() || value.size() > 10 || value.find_first_not_of("0123456789") != std::string::npos) return -1;
  long long length = std::atoll(value.c_str());
  return length > ORVA_HTTPS_MAX_REPLY ? -1 : length;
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
  // The head, read until its blank line (a head in several pieces is put together).
  while (head_end == std::string::npos) {
    int n = read(buf, sizeof buf - 1, false);
    if (n == kReadTimeout) {
      platform_log("orva_conn_https_exec recv data timeout\n");
      return Reply::kTimeout;
    }
    if (n == kReadWaitFailed) {
      platform_log("orva_conn_https_exec orva_cloud_conn_select fail\n");
      *keep = false;
      return Reply::kResend;
    }
    if (n < 0) {
      platform_log("orva_conn_https_exec orva_cloud_conn_recv failed\n");
      *keep = false;
      return Reply::kResend;
    }
    head.append(buf, static_cast<size_t>(n));
    head_end = head.find("\r\n\r\n");
    if (head_end == std::string::npos && head.size() > kHeadMax) {
      platform_log("orva_conn_https_exec http header not found \\r\\n\\r\\n\n");
      *keep = false;  // the rest of this reply is still to come
      return Reply::kResend;
    }
  }
  std::string body_start = head.substr(head_end + 4);
  head.resize(head_end);
  const long long length = content_length(head);

  // The status: the tenth byte, the first digit of the code in "HTTP/1.1 200 OK".
  if (head.size() < 10 || head[9] != '2') {
    platform_log("orva_conn_https_exec http recv code failed :%d\n",
                 head.size() < 10 ? 0 : std::atoi(head.c_str() + 9));
    // The request goes again on this connection when the refusal was read whole.
    if (length < 0 || body_start.size() != static_cast<size_t>(length)) *keep = false;
    return Reply::kResend;
  }
  if (length < 0) {
    platform_log("orva_conn_https_exec http header not found Content-Length failed\n");
    *keep = false;
    return Reply::kResend;
  }
  platform_log("contentlength :%d\n", static_cast<int>(length));
  std::string value;
  if (header_value(head, "Connection", &value) && iequal_prefix(value.c_str(), "close")) *keep = false;

  size_t len = static_cast<size_t>(length);
  char *data = static_cast<char *>(std::calloc(len + 1, 1));
  if (!data) return Reply::kFail;
  size_t have = body_start.size() < len ? body_start.size() : len;
  std::memcpy(data, body_start.data(), have);
  if (body_start.size() > len) *keep = false;  // bytes beyond the reply: the stream is out of step
  while (have < len) {
    platform_log("position:%d need_recv_len:%d\n", static_cast<int>(have), static_cast<int>(len - have));
    size_t want = len - have;
    int n = read(data + have, want > sizeof buf ? static_cast<int>(sizeof buf) : static_cast<int>(want), true);
    if (n <= 0) {
      std::free(data);
      *keep = false;
      if (n == kReadTimeout) {
        platform_log("orva_conn_https_exec recv data timeout2\n");
        return Reply::kTimeout;
      }
      if (n == kReadWaitFailed)
        platform_log("orva_conn_https_exec orva_cloud_conn_select2 fail\n");
      else
        platform_log("orva_conn_https_exec orva_cloud_conn_recv2 failed\n");
      return Reply::kResend;
    }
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
  // The body is a text of body_len characters; path and host never break a header line.
  const char *host_text = host ? host : h->host.c_str();
  if (std::memchr(body, 0, static_cast<size_t>(body_len))) {
    platform_log("orva_conn_https_exec sendbuf invalid\n");
    return -1;
  }
  if (std::strlen(host_text) > 255 || has_line_break(host_text) || has_line_break(path)) {
    platform_log("orva_conn_https_exec url invalid\n");
    return -1;
  }
  const size_t size = static_cast<size_t>(body_len) + 512 + std::strlen(path) + std::strlen(host_text);
  char *request = static_cast<char *>(std::calloc(size, 1));
  if (!request) {
    platform_log("orva_conn_https_exec calloc result failed mem size:%ld\n", static_cast<long>(size));
    return -1;
  }
  std::unique_ptr<char, decltype(&std::free)> request_owner(request, &std::free);
  // clang-format off
  const int request_len = std::snprintf(request, size,
      "POST %s HTTP/1.1\r\nHost:%s\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length: %d\r\nConnection: Keep-Alive\r\n\r\n%s",
      path, host_text, body_len, body);
  // clang-format on

  std::lock_guard<std::mutex> lock(h->mutex);
  // The budget in ticks, and as a bound on the whole exchange.
  uint32_t ticks = static_cast<uint32_t>((static_cast<uint64_t>(budget_us) + 1) / kTickUs);
  const uint64_t deadline = orva::sys::now_us() + budget_us;
  // One wait of up to 100 ms for reply data and the read after it: one tick each.
  auto read = [h, &ticks, deadline](char *buf, int cap, bool body) -> int {
    for (;;) {
      if (ticks == 0 || left_of(deadline) == 0) return orva::cloud::kReadTimeout;
      --ticks;
      uint32_t wait = std::min(kWaitUs, left_of(deadline));
      int r = orva_cloud_conn_select(h->conn, &wait);
      if (r < 0) return orva::cloud::kReadWaitFailed;
      if (r > 0) {
        // A readable socket may carry a record with no data for us (a session ticket).
        uint32_t left = left_of(deadline);
        int n = orva_cloud_conn_recv_budget(h->conn, buf, cap, &left);
        if (n > 0) return n;
        if (n < 0) return orva::cloud::kReadRecvFailed;
        continue;
      }
      platform_log(body ? "orva_conn_https_exec orva_cloud_conn_select2 timeout\n"
                        : "orva_conn_https_exec orva_cloud_conn_select timeout\n");
    }
  };
  for (;;) {
    // A stop asked for by another thread ends the exchange here: the waits below fail at
    // once, and the connection is closed rather than the request sent again.
    if (orva::sys::stop_requested()) {
      orva_cloud_conn_close(h->conn);
      return -1;
    }
    uint32_t left = left_of(deadline);
    if (orva_cloud_conn_send_budget(h->conn, request, request_len, &left) != 0) {
      // Not connected (the first exchange of a handle comes this way), or the connection
      // failed: connect again while ticks are left, then send again.
      platform_log("orva_conn_https_exec orva_cloud_conn_send failed retry times:%d\n", static_cast<int>(ticks));
      for (;;) {
        if (ticks == 0 || left_of(deadline) == 0 || orva::sys::stop_requested()) {
          platform_log("orva_conn_https_exec reconnect timeout\n");
          orva_cloud_conn_close(h->conn);
          return -1;
        }
        --ticks;
        left = left_of(deadline);
        if (orva_cloud_conn_connect_budget(h->conn, h->host.c_str(), nullptr, h->port, &left) == 0) break;
        platform_log("orva_conn_https_exec orva_cloud_conn_connect fail\n");
        orva::sys::pause_us(std::min(kReconnectPauseUs, left_of(deadline)));
      }
      continue;
    }
    bool keep = true;
    Reply r = orva::cloud::https_read_reply(read, resp, &keep);
    if (r == Reply::kOk) {
      if (!keep) orva_cloud_conn_close(h->conn);
      return 0;
    }
    if (!keep) orva_cloud_conn_close(h->conn);
    if (r == Reply::kResend) continue;
    // The time ran out waiting for the reply: the connection starts afresh next time, so a
    // late reply is never taken for the next request's.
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
