// Internal interface of the cloud account library: the frame (hosts, kept login, one
// exchange at a time), the request envelope and the reply helpers shared by the commands.
#pragma once

#include "orva/protocol_constants.h"

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

namespace orva {
namespace cloud {

enum Host { kUserDevice = 1, kVideoCloud = 2, kThirdSlot = 3 };

// One row of the command table.
struct Command {
  const char *name;
  int request_id;
  Host host;
  bool sign;
  bool compact;
  int page_cap;  // 0: not paged; -1: paged without a cap
};

// ---- frame ----
// One exchange with a host (1 the user/device host, 2 the video-cloud host, any other
// value the first): *reply gets the reply body (bounded by the HTTPS client), or stays
// empty when nothing usable came. Goes through the transport set with set_transport, else
// HTTPS. Returns 0; a command reads the outcome from the reply alone.
int SendMyData(const std::string &request, std::string *reply, int host_type);
// The HTTPS exchange with the host's slot, serialised library-wide.
std::string https_transport(const std::string &request, Host host);
// Replaces the transport of every command (tests, fuzzing, recording replies): it gets the
// request text and the host and returns the reply body. Null restores HTTPS.
using Transport = std::string (*)(const std::string &request, Host host);
void set_transport(Transport t);
// Keeps the login texts for signing; false (nothing kept) when one is too long.
bool SetInfo(const char *user, const char *password, const char *app_id);
bool UpdatePassword(const char *password);
// Ends the session state: heartbeat flag cleared, session key and user id emptied, code
// kept in m_err.
void StopHeatBeat(int code);
void login_succeeded(const char *user_id);
// Clears the heartbeat flag and waits for the heartbeat thread when one was started.
void heartbeat_off();
void logout_done();
// The heartbeat routine of the thread tidp: returns once the flag is clear. Nothing starts
// it.
void *MyHb(void *);
// The third host slot (nothing sends to it) and the host name of a host type.
bool InitBrimlow(const char *host);
void UninitBrimlow();
std::string GetHostnameOfType(int type);
// Small text helpers: the last / first n characters of src (dst holds n + 1 bytes).
void right(char *dst, const char *src, size_t n);
void left(char *dst, const char *src, size_t n);
int isNeedInit();
// The heartbeat command "UserHb" (unsigned; carries the always empty session key).
int OrvaUserHb();
int OrvaGetType();
// The kept session key (always empty) and user id; valid on the calling thread until its
// next call.
const char *GetSessionKey();
const char *GetUserId();

struct Credentials {
  std::string user, password, app_id;
};
// The kept login texts, read whole.
Credentials credentials();
// The kept application device id ("app_did"); empty before the first login.
std::string GetAppId();

// ---- envelope ----
struct JsonDeleter {
  void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// The current time in whole seconds since the epoch.
int32_t GetTimeUTCS();
// MD5 of len bytes as 32 lowercase hexadecimal digits and a zero (33 bytes).
void str2md5two(const void *bytes, size_t len, char *out);
// The signature "<user> <md5 of name, id, time and password> 1" into out (256 bytes), with
// the texts of c (the kept ones, read whole, unless given).
void GetSessionKey2(const char *cmd, int request_id, int32_t time, char *out);
void GetSessionKey2(const char *cmd, int request_id, int32_t time, char *out, const Credentials &c);

class Envelope {
 public:
  // empty_session_key: signed members present but "session_key" empty.
  Envelope(const Command &cmd, int page, int page_size, bool empty_session_key = false);
  cJSON *body() { return body_; }
  const Command &command() const { return cmd_; }
  // The request text in the command's print form.
  std::string text() const;
  // The request with secrets replaced, for the debug log.
  std::string log_text() const;

 private:
  const Command &cmd_;
  Json root_;
  cJSON *body_ = nullptr;
};

// The reply check: 0, the server's code (307, 331 and 1005 end the session), or -1.
int GetMyCode(const std::string &reply);
// Logs and sends the envelope to its command's host and checks the reply; *reply keeps the
// text.
int exchange(const Envelope &env, std::string *reply);
// The reply parsed again (non-null after a successful reply check).
Json parse(const std::string &reply);

// ---- reply members (names looked up regardless of letter case) ----
// Copies a text member into a fixed field, cut at a character boundary and terminated;
// a missing or non-text member leaves the field empty.
void copy_text(char *dst, size_t cap, const cJSON *obj, const char *name);
void copy_raw(char *dst, size_t cap, const char *text);
// The JSON text of a value (strings keep their quotes), cut like copy_text.
void copy_json_text(char *dst, size_t cap, const cJSON *value);
int32_t get_int(const cJSON *obj, const char *name, int32_t def = 0);
int64_t get_int64(const cJSON *obj, const char *name);
double get_double(const cJSON *obj, const char *name);
// The reply's "count" (0 when missing).
int32_t reply_count(const cJSON *reply);
// The reply's "body" when it is an array, else null.
const cJSON *body_array(const cJSON *reply);
// The record of a single-record reply: "body" itself when an object, its first element when
// an array; null otherwise.
const cJSON *body_record(const cJSON *reply);

// Allocates a zeroed block of header + n records of size rec (at least min_size bytes).
void *alloc_block(size_t header, size_t rec, size_t n, size_t min_size = 0);
// Writes the block to *out (every caller has checked out first).
template <typename T>
int hand_over(T **out, void *block) {
  *out = static_cast<T *>(block);
  return 0;
}
template <typename T>
int free_block(T **block) {
  if (block && *block) {
    std::free(*block);
    *block = nullptr;
  }
  return 0;
}

// Texts passed by callers: NULL counts as empty.
inline const char *text_or_empty(const char *s) { return s ? s : ""; }

}  // namespace cloud
}  // namespace orva
