// Request envelope, signing, reply check and the reply-member helpers.
#include "cloud/command_util.h"

#include "runtime/crypto.h"
#include "runtime/log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orva {
namespace cloud {

int64_t time_utc_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

// MD5 of the bytes as 32 lowercase hexadecimal digits.
static std::string str2md5two(const std::string &text) {
  char out[ORVA_MD5_HEX_SIZE];
  md5_hex(text.data(), out, text.size());
  return out;
}

std::string signature(const Credentials &c, const char *cmd, int request_id, int64_t time) {
  std::string signing = std::string(cmd) + std::to_string(request_id) + std::to_string(time) + c.password;
  return c.user + " " + str2md5two(signing) + " 1";
}

Envelope::Envelope(const Command &cmd, int page, int page_size, bool empty_session_key)
    : cmd_(cmd), root_(cJSON_CreateObject()) {
  cJSON *r = root_.get();
  cJSON_AddStringToObject(r, "cmd", cmd.name);
  cJSON_AddNumberToObject(r, "request_id", cmd.request_id);
  if (cmd.sign) {
    Credentials c = credentials();
    int64_t now = time_utc_seconds();
    cJSON_AddNumberToObject(r, "orva_time", static_cast<double>(now));
    cJSON_AddStringToObject(r, "app_did", c.app_id.c_str());
    cJSON_AddStringToObject(r, "session_key",
                            empty_session_key ? "" : signature(c, cmd.name, cmd.request_id, now).c_str());
  }
  body_ = cJSON_AddObjectToObject(r, "body");
  cJSON_AddNumberToObject(r, "page", page);
  cJSON_AddNumberToObject(r, "page_size", page_size);
}

std::string Envelope::text() const {
  char *p = cmd_.compact ? cJSON_PrintUnformatted(root_.get()) : cJSON_Print(root_.get());
  if (!p) return std::string();
  std::string s(p);
  cJSON_free(p);
  return s;
}

std::string Envelope::log_text() const {
  static const char *const secret[] = {"user_pass",   "new_pass",   "session_key",
                                       "active_code", "check_code", "photo_str"};
  Json copy(cJSON_Duplicate(root_.get(), 1));
  if (!copy) return std::string();
  for (cJSON *holder : {copy.get(), cJSON_GetObjectItemCaseSensitive(copy.get(), "body")}) {
    if (!holder) continue;
    for (const char *name : secret)
      if (cJSON_GetObjectItemCaseSensitive(holder, name))
        cJSON_ReplaceItemInObjectCaseSensitive(holder, name, cJSON_CreateString("***"));
  }
  char *p = cJSON_PrintUnformatted(copy.get());
  std::string s = p ? p : "";
  cJSON_free(p);
  return s;
}

// log name: GetCode
int reply_code(const std::string &reply) {
  const char *end = nullptr;
  Json j(cJSON_ParseWithLengthOpts(reply.data(), reply.size(), &end, 0));
  if (!j) {
    size_t at = end ? static_cast<size_t>(end - reply.data()) : 0;
    dbg("GetCode error before: [%.32s]\n", at < reply.size() ? reply.c_str() + at : "");
    return -1;
  }
  const cJSON *code = cJSON_IsObject(j.get()) ? cJSON_GetObjectItem(j.get(), "code") : nullptr;
  if (!code) {
    dbg("GetCode get cloud_type failed 1\n");
    return -1;
  }
  if (!cJSON_IsNumber(code)) {
    dbg("GetCode get cloud_type failed 2\n");
    return -1;
  }
  int value = code->valueint;
  if (value == 307 || value == 331 || value == 1005) {
    dbg("GetCode get cloud_type failed 10 cloud_type->valueint:%d\n", value);
    stop_heart_beat(value);
  }
  return value;
}

int exchange(const Envelope &env, std::string *reply) {
  std::string text = env.text();
  dbg("exchange %s\n", env.log_text().c_str());
  *reply = send_my_data(text, env.command().host);
  return reply_code(*reply);
}

Json parse(const std::string &reply) { return Json(cJSON_ParseWithLength(reply.data(), reply.size())); }

void add_text(cJSON *obj, const char *name, const char *value) {
  cJSON_AddStringToObject(obj, name, text_or_empty(value));
}

int exchange_code(const Envelope &env) {
  std::string reply;
  return exchange(env, &reply);
}

int exchange(const Envelope &env, Json *reply) {
  std::string text;
  int rc = exchange(env, &text);
  if (rc == 0) *reply = parse(text);
  return rc;
}

bool has_device_id(const cJSON *e) { return cJSON_IsObject(e) && cJSON_GetObjectItem(e, "device_id"); }

int32_t leading(const cJSON *body, int32_t cap, bool (*keep)(const cJSON *)) {
  int32_t n = 0;
  for (const cJSON *e = body ? body->child : nullptr; e && n < cap && (!keep || keep(e)); e = e->next) ++n;
  return n;
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
static size_t utf8_cut(const char *s, size_t len, size_t max) {
  if (len <= max) return len;
  size_t n = max;
  // Step back over continuation bytes, then drop the lead byte whose sequence is cut.
  size_t back = 0;
  while (n > 0 && back < 4 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
    --n;
    ++back;
  }
  return n;
}

void copy_raw(char *dst, size_t cap, const char *text) {
  if (!dst || cap == 0) return;
  if (!text) {
    dst[0] = '\0';
    return;
  }
  size_t n = utf8_cut(text, std::strlen(text), cap - 1);
  std::memcpy(dst, text, n);
  dst[n] = '\0';
}

void copy_text(char *dst, size_t cap, const cJSON *obj, const char *name) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  copy_raw(dst, cap, cJSON_IsString(v) ? v->valuestring : "");
}

void copy_json_text(char *dst, size_t cap, const cJSON *value) {
  char *p = value ? cJSON_PrintUnformatted(value) : nullptr;
  copy_raw(dst, cap, p ? p : "");
  cJSON_free(p);
}

int32_t get_int(const cJSON *obj, const char *name, int32_t def) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  if (!cJSON_IsNumber(v)) return def;
  return v->valueint;
}

int64_t get_int64(const cJSON *obj, const char *name) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  if (!cJSON_IsNumber(v)) return 0;
  double d = v->valuedouble;
  if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18) return 0;
  return static_cast<int64_t>(d);
}

double get_double(const cJSON *obj, const char *name) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  return cJSON_IsNumber(v) ? v->valuedouble : 0.0;
}

int32_t reply_count(const cJSON *reply) { return get_int(reply, "count", 0); }

const cJSON *body_array(const cJSON *reply) {
  const cJSON *b = reply ? cJSON_GetObjectItem(reply, "body") : nullptr;
  return cJSON_IsArray(b) ? b : nullptr;
}

const cJSON *body_record(const cJSON *reply) {
  const cJSON *b = reply ? cJSON_GetObjectItem(reply, "body") : nullptr;
  if (cJSON_IsObject(b)) return b;
  if (cJSON_IsArray(b)) {
    const cJSON *first = cJSON_GetArrayItem(b, 0);
    return cJSON_IsObject(first) ? first : nullptr;
  }
  return nullptr;
}

void *alloc_block(size_t header, size_t rec, size_t n, size_t min_size) {
  size_t size = header + rec * n;
  if (size < min_size) size = min_size;
  return std::calloc(1, size);
}

}  // namespace cloud
}  // namespace orva
