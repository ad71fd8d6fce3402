// Alarm and system messages, device services, alarm-storage days, firmware and device records.
#include "cloud/command_util.h"

#include "orva/cloud.h"

#include <cstring>

using namespace orva::cloud;

namespace {

// A 64-bit id as an exact JSON number (a double would lose ids above 2^53).
void add_int64(cJSON *obj, const char *name, int64_t v) {
  // cJSON_CreateRaw puts the decimal digits into the output unquoted, so the server receives the
  // id as a JSON number written digit for digit.
  cJSON_AddItemToObject(obj, name, cJSON_CreateRaw(std::to_string(v).c_str()));
}

// Each missing or wrongly typed member leaves its field at 0 or as an empty text, since the
// getters fall back to those; texts are cut to the field size at a UTF-8 boundary.
void fill_msg(MsgInf *m, const cJSON *e) {
  m->msg_id = get_int64(e, "msg_id");
  copy_text(m->device_id, sizeof m->device_id, e, "device_id");
  copy_text(m->msg_title, sizeof m->msg_title, e, "msg_title");
  copy_text(m->msg_body, sizeof m->msg_body, e, "msg_body");
  copy_text(m->att_path, sizeof m->att_path, e, "att_path");
  copy_text(m->save_path, sizeof m->save_path, e, "save_path");
  copy_text(m->att_type, sizeof m->att_type, e, "att_type");
  m->att_flag = get_int(e, "att_flag");
  m->create_time = get_double(e, "create_time");
  m->start_time = get_double(e, "start_time");
  m->time_len = get_int(e, "time_len");
  m->save_site = get_int(e, "save_site");
  m->record_flag = get_int(e, "record_flag");
  m->is_read = get_int(e, "is_read");
  m->msg_type = get_int(e, "msg_type");
}

void fill_sys(PushMsgInfo *m, const cJSON *e) {
  m->id = get_int64(e, "id");
  copy_text(m->device_id, sizeof m->device_id, e, "device_id");
  // "msg_body" is a text that itself holds a JSON object.
  const cJSON *body = cJSON_GetObjectItem(e, "msg_body");
  // A msg_body that is not a text, or whose text does not parse, leaves inner without a tree.
  Json inner(cJSON_IsString(body) ? cJSON_Parse(body->valuestring) : nullptr);
  // A null object makes both copy_text calls below write empty texts, so like_name and user_name
  // are empty whenever msg_body is absent or malformed.
  const cJSON *obj = cJSON_IsObject(inner.get()) ? inner.get() : nullptr;
  copy_text(m->like_name, sizeof m->like_name, obj, "like_name");
  copy_text(m->user_name, sizeof m->user_name, obj, "user_name");
  m->msg_type = get_int(e, "msg_type");
  m->create_time = get_double(e, "create_time");
  m->is_read = get_int(e, "is_read");
}

void fill_rom(RomInf *r, const cJSON *e) {
  copy_text(r->device_id, sizeof r->device_id, e, "device_id");
  copy_text(r->rom_ver, sizeof r->rom_ver, e, "rom_ver");
  copy_text(r->change_log, sizeof r->change_log, e, "change_log");
  r->create_time = get_double(e, "create_time");
  r->rom_status = get_int(e, "rom_status");
}

void fill_record(RecordInf *r, const cJSON *e) {
  copy_text(r->device_id, sizeof r->device_id, e, "device_id");
  r->chan_no = get_int(e, "chan_no");
  r->start_time = get_double(e, "start_time");
  r->time_len = get_int(e, "time_len");
  r->save_site = get_int(e, "save_site");
  copy_text(r->rom_ver, sizeof r->rom_ver, e, "rom_ver");
  r->record_type = get_int(e, "record_type");
  r->record_size = get_int(e, "record_size");
}

void fill_service(DevServiceInf *s, const cJSON *e) {
  copy_text(s->device_id, sizeof s->device_id, e, "device_id");
  s->service_type = get_int(e, "service_type");
  copy_text(s->service_arg, sizeof s->service_arg, e, "service_arg");
  s->service_value = get_int(e, "service_value");
  s->expire_time = get_double(e, "expire_time");
}

// The page numbers go into the envelope's top level and only device_id into its body.
int device_paged(const Command &c, const char *device_id, int page, int page_size, Json *reply) {
  Envelope env(c, page, page_size);
  add_text(env.body(), "device_id", device_id);
  return exchange(env, reply);
}

// A paged list of one device's records.
template <typename Rec, typename Fill>
int device_list(const Command &c, const char *device_id, int page, int page_size, InfList **list, Fill fill) {
  // Rejects before anything is sent: for GetPushList, whose cap is 10, a page_size of 11 returns
  // -1; commands with cap 0 accept any size.
  if (!list || above_cap(c, page_size)) return -1;
  Json j;
  int rc = device_paged(c, device_id, page, page_size, &j);
  // A nonzero reply code is passed back as it is and *list is not touched; only a reply coded 0 is
  // parsed into records.
  return rc != 0 ? rc : paged_list<Rec>(j.get(), page_size, list, fill);
}

int OrvaGetPushList(const char *device_id, int page, int page_size, InfList **list) {
  return device_list<MsgInf>(cmd::GetPushList, device_id, page, page_size, list, fill_msg);
}

// Marking one message read needs no paging, so page and page_size are sent as 0.
int OrvaPushSetRead(int64_t msg_id) {
  Envelope env(cmd::PushSetRead, 0, 0);
  add_int64(env.body(), "msg_id", msg_id);
  return exchange_code(env);
}

int OrvaGetSysPushList(const char *device_id, int page, int page_size, InfList **list) {
  return device_list<PushMsgInfo>(cmd::GetSysPushList, device_id, page, page_size, list, fill_sys);
}

int OrvaSysPushSetRead(int64_t id) {
  Envelope env(cmd::SysPushSetRead, 0, 0);
  add_int64(env.body(), "id", id);
  return exchange_code(env);
}

int OrvaUserDevServicesGet(const char *device_id, DevServiceList **list) {
  if (!list) return -1;
  Json j;
  // Always asks for page 1 with 50 entries; UserDeviceServicesGet has cap 0, so no size check
  // applies.
  int rc = device_paged(cmd::UserDeviceServicesGet, device_id, 1, 50, &j);
  if (rc != 0) return rc;
  const cJSON *body = body_array(j.get());
  // The count is the smaller of the reply's "count" and ORVA_DEV_SERVICES_MAX, then leading lowers
  // it to the array's real length: count 5 with 3 entries gives n = 3, and a missing array gives
  // 0.
  int32_t n = leading(body, std::min<int32_t>(reply_count(j.get()), ORVA_DEV_SERVICES_MAX));
  return hand_over_block(list, body, n, fill_service);
}

int OrvaUserDevServicesApply(const char *device_id, int type, int value) {
  Envelope env(cmd::UserDeviceServicesApply, 0, 0);
  add_text(env.body(), "device_id", device_id);
  // The type and value go in a nested "service" object, not beside device_id.
  cJSON *service = cJSON_AddObjectToObject(env.body(), "service");
  cJSON_AddNumberToObject(service, "service_type", type);
  cJSON_AddNumberToObject(service, "service_value", value);
  return exchange_code(env);
}

int OrvaRecordSet(const char *device_id, const int *total_days) {
  // total_days is passed by pointer; a null pointer returns -1 and nothing is sent.
  if (!total_days) return -1;
  Envelope env(cmd::RecordSet, 0, 0);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "total_days", *total_days);
  return exchange_code(env);
}

int OrvaRecordGet(const char *device_id, ServiceInf *info) {
  Envelope env(cmd::RecordGet, 0, 0);
  add_text(env.body(), "device_id", device_id);
  Json j;
  int rc = exchange(env, &j);
  // With info null the request is still sent and only its code comes back.
  if (rc != 0 || !info) return rc;
  const cJSON *body = body_array(j.get());
  const cJSON *first = body ? body->child : nullptr;
  // Only the first body entry is read; an empty or missing array leaves info untouched and still
  // returns 0.
  if (first) info->total_days = get_int(first, "total_days");
  return 0;
}

int OrvaDeviceRomCheck(const char *device_id, int page, int page_size, InfList **list) {
  return device_list<RomInf>(cmd::DeviceRomCheck, device_id, page, page_size, list, fill_rom);
}

int OrvaDeviceRomConfirm(const char *device_id, int confirm) {
  Envelope env(cmd::DeviceRomConfirm, 0, 0);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "confirm", confirm);
  return exchange_code(env);
}

int OrvaDeviceRecordList(const RecordListReq *req, InfList **list) {
  if (!req || !list || above_cap(cmd::RecordList, req->page_size)) return -1;
  char device_id[64];
  // req->device_id need not end in a null byte: strnlen reads at most 63 bytes, and copy_raw then
  // trims to a UTF-8 boundary, so a 70-byte id is sent as its first 63 bytes or fewer.
  copy_raw(device_id, sizeof device_id, std::string(req->device_id, strnlen(req->device_id, 63)).c_str());
  Envelope env(cmd::RecordList, req->page, req->page_size);
  add_text(env.body(), "device_id", device_id);
  // Record lists are asked for per channel, so chan_no goes in the body beside device_id.
  cJSON_AddNumberToObject(env.body(), "chan_no", req->chan_no);
  Json j;
  int rc = exchange(env, &j);
  return rc != 0 ? rc : paged_list<RecordInf>(j.get(), req->page_size, list, fill_record);
}

}  // namespace

extern "C" {

// Plain C entry points; each forwards its arguments unchanged and returns the inner function's
// result.
int COrvaGetPushList(const char *device_id, int page, int page_size, InfList **list) {
  return OrvaGetPushList(device_id, page, page_size, list);
}
// Each list-returning call has a matching COrvaFree function that hands the same list pointer to
// free_block.
int COrvaFreeGetPushList(InfList **list) { return free_block(list); }
int COrvaPushSetRead(int64_t msg_id) { return OrvaPushSetRead(msg_id); }
int COrvaGetSysPushList(const char *device_id, int page, int page_size, InfList **list) {
  return OrvaGetSysPushList(device_id, page, page_size, list);
}
int COrvaFreeGetSysPushList(InfList **list) { return free_block(list); }
int COrvaSysPushSetRead(int64_t id) { return OrvaSysPushSetRead(id); }
int COrvaUserDevServicesGet(const char *device_id, DevServiceList **list) {
  return OrvaUserDevServicesGet(device_id, list);
}
// The service list is released through free_block like the other lists.
int COrvaFreeDevServicesGet(DevServiceList **list) { return free_block(list); }
int COrvaUserDevServicesApply(const char *device_id, int service_type, int service_value) {
  return OrvaUserDevServicesApply(device_id, service_type, service_value);
}
int COrvaRecordSet(const char *device_id, const int *total_days) { return OrvaRecordSet(device_id, total_days); }
int COrvaRecordGet(const char *device_id, ServiceInf *info) { return OrvaRecordGet(device_id, info); }
int COrvaDeviceRomCheck(const char *device_id, int page, int page_size, InfList **list) {
  return OrvaDeviceRomCheck(device_id, page, page_size, list);
}
int COrvaFreeDeviceRomCheck(InfList **list) { return free_block(list); }
int COrvaDeviceRomConfirm(const char *device_id, int confirm) { return OrvaDeviceRomConfirm(device_id, confirm); }
int COrvaDeviceRecordList(const RecordListReq *req, InfList **list) { return OrvaDeviceRecordList(req, list); }
int COrvaFreeDeviceRecordList(InfList **list) { return free_block(list); }

}  // extern "C"
