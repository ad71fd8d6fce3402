// Account commands: registration, activation, password recovery, login and logout, profile.
#include "cloud/command_util.h"

#include "orva/cloud.h"
#include "runtime/log.h"

#include <cstring>

using namespace orva::cloud;

namespace {

// Sends the user name, the numeric user type, the core code and the password as members of one
// request and returns only the reply code. add_text turns a NULL text into an empty member, so
// every member is sent even when an argument is missing.
int OrvaUserReg(const char *user, const char *pass, int user_type, const char *core_code) {
  Envelope env(cmd::UserReg, 0, 0);
  add_text(env.body(), "user_name", user);
  cJSON_AddNumberToObject(env.body(), "user_type", user_type);
  add_text(env.body(), "core_code", core_code);
  add_text(env.body(), "user_pass", pass);
  return exchange_code(env);
}

// Sends the activation code together with the user name it belongs to; only the exchange's code
// comes back.
int OrvaUserRegCheck(const char *user, const char *code) {
  Envelope env(cmd::UserRegCheck, 0, 0);
  add_text(env.body(), "user_name", user);
  add_text(env.body(), "active_code", code);
  return exchange_code(env);
}

// Only the user name is sent here; OrvaUserForgetPwdCheck then sends the check code and the new
// password for the same name.
int OrvaUserForgetPwd(const char *user) {
  Envelope env(cmd::UserForgetPwd, 0, 0);
  add_text(env.body(), "user_name", user);
  return exchange_code(env);
}

// Nothing is parsed from the reply, so the result is only the reply code.
int OrvaUserForgetPwdCheck(const char *user, const char *code, const char *new_pass) {
  Envelope env(cmd::UserForgetPwdCheck, 0, 0);
  add_text(env.body(), "user_name", user);
  add_text(env.body(), "check_code", code);
  add_text(env.body(), "new_pass", new_pass);
  return exchange_code(env);
}

// Logs in and, on success, passes the server's user id to login_succeeded and copies it out to the
// caller. The C wrapper always calls this with app_type 1.
int OrvaLogIn(const char *user, const char *pass, const char *app_id, int app_type, const char *lang,
              const char *location, char *user_id) {
  // The credentials are kept before the request is signed, whatever the outcome; texts
  // too long to keep are refused before anything is sent.
  if (!SetInfo(user, pass, app_id)) {
    dbg("OrvaLogIn user name, password or application id too long\n");
    return -1;
  }
  Envelope env(cmd::UserAuth, 0, 0);
  add_text(env.body(), "user_name", user);
  add_text(env.body(), "user_pass", pass);
  add_text(env.body(), "app_device_id", app_id);
  cJSON_AddNumberToObject(env.body(), "app_type", app_type);
  add_text(env.body(), "app_lang", lang);
  add_text(env.body(), "location", location);
  Json j;
  // j holds the parsed reply only when exchange returns 0, so any failure code is returned before
  // the reply is read.
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  // copy_text is given this 48-byte buffer's size, so the id copied out is bounded by it.
  char id[48];
  copy_text(id, sizeof id, body_record(j.get()), "user_id");
  login_succeeded(id);
  // The caller's buffer receives strlen(id)+1 bytes, the terminator included, so it must be at
  // least that large. A NULL user_id skips the copy, but login_succeeded has already run.
  if (user_id) std::memcpy(user_id, id, std::strlen(id) + 1);
  return 0;
}

int OrvaUserInfo(const char *user, UserInf *info) {
  Envelope env(cmd::UserInfo, 0, 0);
  add_text(env.body(), "user_name", user);
  Json j;
  int rc = exchange(env, &j);
  // A failed exchange returns its code. A NULL info still sends the request and reports 0, with
  // nothing copied.
  if (rc != 0 || !info) return rc;
  const cJSON *body = body_record(j.get());
  copy_text(info->user_name, sizeof info->user_name, body, "user_name");
  copy_text(info->sign_text, sizeof info->sign_text, body, "sign_text");
  copy_text(info->like_name, sizeof info->like_name, body, "like_name");
  copy_text(info->photo_url, sizeof info->photo_url, body, "photo_url");
  return 0;
}

// The first parameter is ignored; only the new password is sent.
int OrvaUserEdit(const char *, const char *new_pass) {
  // A password of 48 or more characters returns -1 before any request is built.
  if (std::strlen(text_or_empty(new_pass)) > 47) {
    dbg("OrvaUserEdit new password too long\n");
    return -1;
  }
  Envelope env(cmd::UserEdit, 0, 0);
  add_text(env.body(), "new_pass", new_pass);
  int rc = exchange_code(env);
  // UpdatePassword runs only after the server accepted the change, so a refused edit leaves it
  // uncalled.
  if (rc == 0) UpdatePassword(new_pass);
  return rc;
}

int OrvaUserSetLikeName(const char *like_name) {
  Envelope env(cmd::UserSetLikeName, 0, 0);
  add_text(env.body(), "like_name", like_name);
  return exchange_code(env);
}

int OrvaUserSetSign(const char *sign) {
  Envelope env(cmd::UserSetSign, 0, 0);
  add_text(env.body(), "sign_text", sign);
  return exchange_code(env);
}

int OrvaUserSetPhoto(const char *photo) {
  Envelope env(cmd::UserSetPhoto, 0, 0);
  add_text(env.body(), "photo_str", photo);
  return exchange_code(env);
}

int OrvaLogOut() {
  // The heartbeat is stopped before the logout request is sent.
  heartbeat_off();
  Envelope env(cmd::UserLogout, 0, 0);
  int rc = exchange_code(env);
  // logout_done runs whatever the exchange returned, and the exchange code is returned afterwards.
  logout_done();
  return rc;
}

}  // namespace

// The heartbeat command; nothing calls it.
int orva::cloud::OrvaUserHb() {
  Envelope env(cmd::UserHb, 0, 0);
  // The session key is the only body member.
  add_text(env.body(), "session_key", GetSessionKey());
  return exchange_code(env);
}

extern "C" {

int COrvaUserReg(const char *user_name, const char *password, int user_type, const char *core_code) {
  return OrvaUserReg(user_name, password, user_type, core_code);
}
int COrvaUserRegCheck(const char *user_name, const char *active_code) {
  return OrvaUserRegCheck(user_name, active_code);
}
int COrvaUserForgetPwd(const char *user_name) { return OrvaUserForgetPwd(user_name); }
int COrvaUserForgetPwdCheck(const char *user_name, const char *check_code, const char *new_password) {
  return OrvaUserForgetPwdCheck(user_name, check_code, new_password);
}
int COrvaLogIn(const char *user_name, const char *password, const char *app_device_id, const char *app_lang,
               const char *location, char *user_id) {
  return OrvaLogIn(user_name, password, app_device_id, 1, app_lang, location, user_id);
}
int COrvaUserInfo(const char *user_name, UserInf *info) { return OrvaUserInfo(user_name, info); }
// The current password is passed through but not used by OrvaUserEdit.
int COrvaUserEdit(const char *current, const char *new_password) { return OrvaUserEdit(current, new_password); }
int COrvaUserSetLikeName(const char *like_name) { return OrvaUserSetLikeName(like_name); }
int COrvaUserSetSign(const char *sign_text) { return OrvaUserSetSign(sign_text); }
int COrvaUserSetPhoto(const char *photo_base64) { return OrvaUserSetPhoto(photo_base64); }
int COrvaLogOut(void) { return OrvaLogOut(); }

}  // extern "C"
