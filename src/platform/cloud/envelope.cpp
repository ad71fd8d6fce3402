// Request envelope, signing, reply check and the reply-member helpers.
#include "cloud/command_util.h"

#include "runtime/crypto.h"
#include "runtime/log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace orva {
namespace cloud {

// Seconds since the epoch, cut to 32 bits; this one value is both sent as orva_time and signed.
int32_t GetTimeUTCS() { return static_cast<int32_t>(std::time(nullptr)); }

void str2md5two(const void *bytes, size_t len, char *out) { md5_hex(bytes, out, len); }

void GetSessionKey2(const char *cmd, int request_id, int32_t time, char *out) {
  GetSessionKey2(cmd, request_id, time, out, credentials());
}

void GetSessionKey2(const char *cmd, int request_id, int32_t time, char *out, const Credentials &c) {
  // The signing text: command name, request id, time and password, nothing between them.
  char signing[256];
  // Example: cmd "PushSetRead", id 112, time 1000 and password "pw" give "PushSetRead1121000pw";
  // anything past 255 bytes is cut.
  std::snprintf(signing, sizeof signing, "%s%d%d%s", cmd, request_id, static_cast<int>(time), c.password.c_str());
  char digest[ORVA_MD5_HEX_SIZE];
  str2md5two(signing, std::strlen(signing), digest);
  // The key is the user, a space, the hex digest and a trailing " 1"; out must hold 256 bytes.
  std::snprintf(out, 256, "%s %s 1", c.user.c_str(), digest);
}

Envelope::Envelope(const Command &cmd, int page, int page_size, bool empty_session_key)
    : cmd_(cmd), root_(cJSON_CreateObject()) {
  cJSON *r = root_.get();
  cJSON_AddStringToObject(r, "cmd", cmd.name);
  cJSON_AddNumberToObject(r, "request_id", cmd.request_id);
  // Only signed commands get the three signing members.
  if (cmd.sign) {
    // One reading of the kept texts: the application id and the signature agree.
    Credentials c = credentials();
    // The time is read once so orva_time and the signed time are the same value.
    int32_t now = GetTimeUTCS();
    char key[256] = "";
    // With empty_session_key set, orva_time and app_did are still sent but session_key is an empty
    // text.
    if (!empty_session_key) GetSessionKey2(cmd.name, cmd.request_id, now, key, c);
    cJSON_AddNumberToObject(r, "orva_time", now);
    cJSON_AddStringToObject(r, "app_did", c.app_id.c_str());
    cJSON_AddStringToObject(r, "session_key", key);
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
  // Masking works on a deep copy so the envelope that is sent keeps its real values.
  Json copy(cJSON_Duplicate(root_.get(), 1));
  if (!copy) return std::string();
  // Only the top level and the body object are searched, and only members present there are
  // replaced.
  for (cJSON *holder : {copy.get(), cJSON_GetObjectItemCaseSensitive(copy.get(), "body")}) {
    if (!holder) continue;
    for (const char *name : secret)
      if (cJSON_GetObjectItemCaseSensitive(holder, name))
        cJSON_ReplaceItemInObjectCaseSensitive(holder, name, cJSON_CreateString("***"));
  }
  char *p = cmd_.compact ? cJSON_PrintUnformatted(copy.get()) : cJSON_Print(copy.get());
  std::string s = p ? p : "";
  cJSON_free(p);
  return s;
}

// log name: GetCode
int GetMyCode(const std::string &reply) {
  const char *end = nullptr;
  Json j(cJSON_ParseWithLengthOpts(reply.data(), reply.size(), &end, 0));
  if (!j) {
    size_t at = end ? static_cast<size_t>(end - reply.data()) : 0;
    // At most 32 characters of where parsing stopped: a broken reply may carry secrets.
    char where[33] = "";
    if (at < reply.size()) std::snprintf(where, sizeof where, "%s", reply.c_str() + at);
    dbg("GetCode error before: [%s]\n", where);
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
  // These three codes call StopHeatBeat, which clears the heartbeat flag, empties the session key
  // and user id and stores the code for OrvaGetType; the code is still returned.
  if (value == 307 || value == 331 || value == 1005) {
    dbg("GetCode get cloud_type failed 10 cloud_type->valueint:%d\n", value);
    StopHeatBeat(value);
  }
  return value;
}

int exchange(const Envelope &env, std::string *reply) {
  std::string text = env.text();
  dbg("exchange %s\n", env.log_text().c_str());
  // SendMyData returns 0 even when a stop is requested, leaving the reply empty, which GetMyCode
  // then reports as -1.
  SendMyData(text, reply, env.command().host);
  return GetMyCode(*reply);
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
  // The reply is parsed only on code 0; on any other code *reply keeps its earlier contents.
  if (rc == 0) *reply = parse(text);
  return rc;
}

bool has_device_id(const cJSON *e) { return cJSON_IsObject(e) && cJSON_GetObjectItem(e, "device_id"); }

int32_t leading(const cJSON *body, int32_t cap, bool (*keep)(const cJSON *)) {
  int32_t n = 0;
  // Counts a prefix: it stops at the first entry keep rejects, so with has_device_id the array
  // [{device_id},{x},{device_id}] gives 1; a null body gives 0.
  for (const cJSON *e = body ? body->child : nullptr; e && n < cap && (!keep || keep(e)); e = e->next) ++n;
  return n;
}

// The longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
static size_t utf8_cut(const char *s, size_t len, size_t max) {
  if (len <= max) return len;
  size_t n = max;
  // Step back over continuation bytes, then drop the lead byte whose sequence is cut.
  size_t back = 0;
  // Example: "aé" is 61 C3 A9; with max 2, s[2] is the continuation A9, n steps back to 1, the
  // lead byte C3 is dropped and "a" is kept. At most four bytes are stepped over.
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
  // cap counts the null byte, so at most cap - 1 text bytes are copied; a null text gives an empty
  // one.
  size_t n = utf8_cut(text, std::strlen(text), cap - 1);
  std::memcpy(dst, text, n);
  dst[n] = '\0';
}

void copy_text(char *dst, size_t cap, const cJSON *obj, const char *name) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  // A missing member or a non-text value copies as an empty text.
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
  // Out-of-range or non-finite numbers give 0 rather than a conversion the language leaves
  // undefined; 2^63 itself also gives 0.
  if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18) return 0;
  return static_cast<int64_t>(d);
}

double get_double(const cJSON *obj, const char *name) {
  const cJSON *v = obj ? cJSON_GetObjectItem(obj, name) : nullptr;
  return cJSON_IsNumber(v) ? v->valuedouble : 0.0;
}

int32_t reply_count(const cJSON *reply) { return get_int(reply, "count", 0); }

const cJSON *body_array(const cJSON *reply) {
  // Null when body is missing or not an array, so callers can walk it without more checks.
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
  // calloc zeroes the block; min_size sets a floor, so n = 0 still gets min_size bytes. Example:
  // header 8, rec 16, n 3 gives 56.
  size_t size = header + rec * n;
  if (size < min_size) size = min_size;
  return std::calloc(1, size);
}

}  // namespace cloud
}  // namespace orva
