// The service address query "QueryA": a compact JSON request by plain HTTP on TCP 443 of a
// name server, with bare line feeds; the answer is taken as soon as its JSON is complete.
#include "cloud/querya.h"

#include "cloud/commands_table.h"

#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "runtime/sys_util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace orva::cloud;

namespace {

uint32_t query_budget_us() {
  long ms = orva::config_get_int(ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS, ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS_DEF);
  if (ms <= 0 || ms > 600000) ms = ORVA_CFG_CLOUD_QUERYA_TIMEOUT_MS_DEF;
  return static_cast<uint32_t>(ms) * 1000u;
}

// One exchange with the name server: 0 with the reply text in reply (4096 bytes, zero
// terminated), or -1. The whole exchange is bounded by the setting; the answer is taken as
// soon as its JSON object is complete.
int SendMyData2(const char *server, const char *, const char *request, char *reply) {
  reply[0] = '\0';
  uint32_t ip = orva_ip_from_text(server);
  if (ip == 0) {
    dbg("SendMyData2 name server address invalid\n");
    return -1;
  }
  char text[4096];
  int len = std::snprintf(text, sizeof text,
                          "POST /query HTTP/1.1\nHost: %s\nContent-Type: application/x-www-form-urlencoded\n"
                          "Content-Length: %d\n\n%s\r\n\r\n",
                          server, static_cast<int>(std::strlen(request)), request);
  if (len < 0 || static_cast<size_t>(len) >= sizeof text) {
    dbg("SendMyData2 request too long\n");
    return -1;
  }
  const uint64_t deadline = orva::sys::now_us() + query_budget_us();
  uint32_t budget = query_budget_us();
  int fd = orvacreatetcpsock_timeout(ip, ORVA_QUERYA_PORT, nullptr, nullptr, &budget);
  if (fd < 0) return -1;
  size_t sent = 0;
  bool ok = true;
  while (ok && sent < static_cast<size_t>(len)) {
    uint64_t now = orva::sys::now_us();
    uint32_t left = now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
    if (left == 0 || orva::sys::wait_fd(fd, POLLOUT, &left) <= 0) {
      ok = false;
      break;
    }
    ssize_t n = ::send(fd, text + sent, static_cast<size_t>(len) - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0)
      sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
      ok = false;
  }
  size_t have = 0;
  bool done = false;
  std::string json;
  while (ok && !done) {
    uint64_t now = orva::sys::now_us();
    uint32_t left = now >= deadline ? 0 : static_cast<uint32_t>(deadline - now);
    int r = left == 0 ? 0 : orva::sys::wait_fd(fd, POLLIN, &left);
    if (r <= 0) {
      dbg("SendMyData2 no answer from %s in time\n", server);
      break;
    }
    ssize_t n = ::recv(fd, reply + have, kQueryAReplyMax - have, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      // The server closed: what came is the whole answer.
      done = querya_complete_json(std::string(reply, have), &json);
      break;
    }
    have += static_cast<size_t>(n);
    reply[have] = '\0';
    done = querya_complete_json(std::string(reply, have), &json);
    if (!done && have == kQueryAReplyMax) {
      dbg("SendMyData2 answer too long\n");
      break;
    }
  }
  orvaclosesock(fd);
  reply[have] = '\0';
  return done ? 0 : -1;
}

// The answer element for a host name; host names are case-insensitive.
const cJSON *answer_for(const cJSON *body, const char *name) {
  for (const cJSON *e = body ? body->child : nullptr; e; e = e->next) {
    const cJSON *d = cJSON_IsObject(e) ? cJSON_GetObjectItem(e, "domain_name") : nullptr;
    if (cJSON_IsString(d) && strcasecmp(d->valuestring, name) == 0) return e;
  }
  return nullptr;
}

int OrvaGetMyIP(const char *server, const char *unused, const char *const *names, int count, HostAddrInf **records) {
  if (!names) return -1;
  int n = 0;
  while (n < count && names[n]) ++n;
  Json req(cJSON_CreateObject());
  cJSON_AddStringToObject(req.get(), "cmd", cmd::QueryA.name);
  cJSON_AddNumberToObject(req.get(), "request_id", cmd::QueryA.request_id);
  cJSON *body = cJSON_AddObjectToObject(req.get(), "body");
  cJSON *list = cJSON_AddArrayToObject(body, "domain_name");
  for (int i = 0; i < n; ++i) cJSON_AddItemToArray(list, cJSON_CreateString(names[i]));
  cJSON_AddNumberToObject(req.get(), "page", 0);
  cJSON_AddNumberToObject(req.get(), "page_size", 0);
  char *p = cJSON_PrintUnformatted(req.get());
  std::string request = p ? p : "";
  cJSON_free(p);

  std::vector<char> reply(4096);
  if (SendMyData2(server, unused, request.c_str(), reply.data()) != 0) return -1;
  // The JSON from the first "{" to the last "}": the HTTP head before it is dropped.
  const std::string text(reply.data());
  const size_t open = text.find('{');
  const size_t close = text.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return -1;
  return querya_fill(text.substr(open, close - open + 1), names, n, records);
}

int OrvaFreeGetMyIP(HostAddrInf **records) {
  if (records && records[0]) {
    std::free(records[0]);
    records[0] = nullptr;
  }
  return 0;
}

int OrvaGetMyIP2() {
  dbg("OrvaGetMyIP2==========:\n%d\n", 3);
  return -1;
}

}  // namespace

bool orva::cloud::querya_complete_json(const std::string &text, std::string *json) {
  size_t start = text.find('{');
  if (start == std::string::npos) return false;
  const char *end = nullptr;
  Json j(cJSON_ParseWithLengthOpts(text.data() + start, text.size() - start, &end, 0));
  if (!j || !end) return false;
  json->assign(text.data() + start, static_cast<size_t>(end - (text.data() + start)));
  return true;
}

int orva::cloud::querya_fill(const std::string &json, const char *const *names, int count, HostAddrInf **records) {
  int rc = GetMyCode(json);
  if (rc != 0) return rc;
  Json j = parse(json);
  const cJSON *answers = body_array(j.get());
  // Record i answers name i, whatever order the server listed them in; a name the answer
  // leaves out keeps its record as it was.
  for (int i = 0; i < count; ++i) {
    HostAddrInf *r = records ? records[i] : nullptr;
    if (!r) continue;
    const cJSON *a = answer_for(answers, names[i]);
    if (!a) continue;
    copy_raw(r->domain_name, sizeof r->domain_name, names[i]);
    const cJSON *ips = cJSON_GetObjectItem(a, "ip_addr");
    const cJSON *first = cJSON_IsArray(ips) ? cJSON_GetArrayItem(ips, 0) : nullptr;
    copy_json_text(r->ip_addr, sizeof r->ip_addr, first);
  }
  return 0;
}

extern "C" {

int COrvaGetMyIP(const char *name_server, const char *unused, const char *const *host_names, int count,
                 HostAddrInf **records) {
  return OrvaGetMyIP(name_server, unused, host_names, count, records);
}

int COrvaFreeGetMyIP(HostAddrInf **records) { return OrvaFreeGetMyIP(records); }

int COrvaGetMyIP2(void) { return OrvaGetMyIP2(); }

}  // extern "C"
