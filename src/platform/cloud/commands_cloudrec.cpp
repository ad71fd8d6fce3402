// Cloud recordings and the cloud-storage service commands.
#include "cloud/command_util.h"

#include "orva/cloud.h"

#include <cmath>
#include <cstring>

using namespace orva::cloud;

namespace {

// Times in milliseconds are whole numbers on the wire.
void add_millis(cJSON *obj, const char *name, double ms) {
  // A finite value smaller than 9e15 in magnitude is cut toward zero and written as a raw integer
  // text, so 1700000000123.9 goes out as 1700000000123. Because 9e15 is below 2^53, every whole
  // number in that range is exact in a double, and the cast to long long cannot overflow. NaN,
  // infinities and larger magnitudes are written as 0.
  if (std::isfinite(ms) && std::fabs(ms) < 9.0e15)
    cJSON_AddItemToObject(obj, name, cJSON_CreateRaw(std::to_string(static_cast<long long>(ms)).c_str()));
  else
    cJSON_AddNumberToObject(obj, name, 0);
}

void add_device_inf(cJSON *body, const CloudStateList *req) {
  // The array member is always added, even when no records are sent.
  cJSON *arr = cJSON_AddArrayToObject(body, "device_inf");
  // The count is clamped to the range 0..ORVA_CLOUD_STATES_MAX. A negative num sends an empty
  // array, and a num above the maximum sends only the first ORVA_CLOUD_STATES_MAX records.
  int32_t n = req->num < 0 ? 0 : req->num > ORVA_CLOUD_STATES_MAX ? ORVA_CLOUD_STATES_MAX : req->num;
  for (int32_t i = 0; i < n; ++i) {
    cJSON *o = cJSON_CreateObject();
    // The device_id field may fill its array with no terminator, so strnlen bounds the read to the
    // field's size before the text is copied.
    std::string id(req->records[i].device_id, strnlen(req->records[i].device_id, sizeof req->records[i].device_id));
    cJSON_AddStringToObject(o, "device_id", id.c_str());
    cJSON_AddNumberToObject(o, "chan_no", req->records[i].chan_no);
    cJSON_AddItemToArray(arr, o);
  }
}

// Reads the fee and currency from the reply's body record. It is shared by every command that
// answers with a price.
void fill_price(PriceInf *p, const cJSON *reply) {
  const cJSON *body = body_record(reply);
  p->total_fee = get_double(body, "total_fee");
  copy_text(p->currency, sizeof p->currency, body, "currency");
}

// Copies one element of the reply body into one record. start_time is kept as a double, matching
// the millisecond values sent with add_millis.
void fill_cloud_record(CloudRecordInf *r, const cJSON *e) {
  copy_text(r->device_id, sizeof r->device_id, e, "device_id");
  r->chan_no = get_int(e, "chan_no");
  r->start_time = get_double(e, "start_time");
  r->time_len = get_int(e, "time_len");
  r->record_type = get_int(e, "record_type");
}

void fill_order(CloudOrderInf *o, const cJSON *e) {
  copy_text(o->order_id, sizeof o->order_id, e, "order_id");
  copy_text(o->device_id, sizeof o->device_id, e, "device_id");
  o->chan_no = get_int(e, "chan_no");
  o->service_id = get_int(e, "service_id");
  copy_text(o->service_name, sizeof o->service_name, e, "service_name");
  o->time_len = get_int(e, "time_len");
  o->total_fee = get_double(e, "total_fee");
  copy_text(o->currency, sizeof o->currency, e, "currency");
  o->payment_methods = get_int(e, "payment_methods");
  o->start_time = get_double(e, "start_time");
  o->expire_time = get_double(e, "expire_time");
  o->state = get_int(e, "state");
}

// Shared by the price commands: the request is always sent. A NULL price gets only the exchange
// code, and a failed exchange leaves *price unchanged.
int price_command(const Envelope &env, PriceInf *price) {
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0 || !price) return rc;
  fill_price(price, j.get());
  return 0;
}

int OrvaDeviceGetCloudRecordInfo(const char *device_id, int chan_no, int page, int page_size, InfList **list,
                                 double day) {
  // A NULL list, or a page size above the command's cap, returns -1 without sending anything.
  if (!list || above_cap(cmd::UserRecordList, page_size)) return -1;
  Envelope env(cmd::UserRecordList, page, page_size);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "chan_no", chan_no);
  add_millis(env.body(), "data_time", day);
  Json j;
  int rc = exchange(env, &j);
  // paged_list takes at most min(page_size, "count") leading elements. For example, page_size 20,
  // "count" 7 and a body of 9 elements give 7 records with totalnum 7.
  return rc != 0 ? rc : paged_list<CloudRecordInf>(j.get(), page_size, list, fill_cloud_record);
}

int OrvaDeviceCloudRecDetailInf(const char *device_id, int chan_no, CloudRecDetailInf *info, double cur_time) {
  Envelope env(cmd::UserDeviceGetRecordInfo, 0, 0);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "chan_no", chan_no);
  add_millis(env.body(), "cur_time", cur_time);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0 || !info) return rc;
  // Only the first element of the body array is read; any further elements are ignored.
  const cJSON *body = body_array(j.get());
  const cJSON *e = body ? body->child : nullptr;
  if (!e) return 0;  // an empty answer leaves the record as it was
  info->save_site = get_int(e, "save_site");
  info->pos_offset = get_int(e, "pos_offset");
  info->video_type = get_int(e, "video_type");
  info->audio_type = get_int(e, "audio_type");
  info->record_version = get_int(e, "record_version");
  copy_text(info->secret_id, sizeof info->secret_id, e, "secret_id");
  copy_text(info->secret_key, sizeof info->secret_key, e, "secret_key");
  copy_text(info->bucket, sizeof info->bucket, e, "bucket");
  copy_text(info->save_path, sizeof info->save_path, e, "save_path");
  return 0;
}

// Both pointers are checked before the request is built, because add_device_inf reads req.
int OrvaDeviceGetCloudState(const CloudStateList *req, CloudStateList **answer) {
  if (!req || !answer) return -1;
  Envelope env(cmd::DeviceGetCloudState, 0, 0);
  add_device_inf(env.body(), req);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  const cJSON *body = body_array(j.get());
  // Records are taken up to ORVA_CLOUD_STATES_MAX and stop at the first element without a
  // "device_id" member. For example, elements A, B, (no id), C give 2 records.
  return hand_over_block(answer, body, leading(body, ORVA_CLOUD_STATES_MAX, has_device_id),
                         [](CloudStateInf *r, const cJSON *e) {
                           copy_text(r->device_id, sizeof r->device_id, e, "device_id");
                           r->state = get_int(e, "state");
                         });
}

int OrvaGetCloudServices(CloudServiceList **list) {
  if (!list) return -1;
  Envelope env(cmd::GetCloudServices, 0, 0);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  const cJSON *body = body_array(j.get());
  // The cap is the smaller of the reply's "count" and ORVA_CLOUD_SERVICES_MAX. No keep test is
  // applied here, so an element is taken whatever members it has.
  int32_t n = leading(body, std::min<int32_t>(reply_count(j.get()), ORVA_CLOUD_SERVICES_MAX));
  return hand_over_block(list, body, n, [](CloudServiceInf *r, const cJSON *e) {
    r->service_id = get_int(e, "service_id");
    copy_text(r->service_name, sizeof r->service_name, e, "service_name");
  });
}

int OrvaGetServicesPriceInfo(int service_id, int time_len, const char *country, PriceInf *price) {
  Envelope env(cmd::GetServicesPriceInfo, 0, 0);
  cJSON_AddNumberToObject(env.body(), "service_id", service_id);
  cJSON_AddNumberToObject(env.body(), "time_len", time_len);
  add_text(env.body(), "country", country);
  return price_command(env, price);
}

int OrvaGetSwapPrice(const PriceInf *from, const char *to_currency, PriceInf *price) {
  // Only from is required. A NULL price still sends the request and returns the exchange code.
  if (!from) return -1;
  Envelope env(cmd::GetSwapPrice, 0, 0);
  cJSON_AddNumberToObject(env.body(), "total_fee", from->total_fee);
  // currency may fill its array with no terminator, so strnlen bounds the copy to the field's
  // size.
  std::string cur(from->currency, strnlen(from->currency, sizeof from->currency));
  cJSON_AddStringToObject(env.body(), "currency", cur.c_str());
  add_text(env.body(), "tocurrency", to_currency);
  return price_command(env, price);
}

int OrvaDeviceOrderCloudAdd(const char *device_id, int chan_no, const char *parent, int service_id, int time_len,
                            const char *country, CloudOrderAddInf *order) {
  Envelope env(cmd::DeviceOrderCloudAdd, 0, 0);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "chan_no", chan_no);
  add_text(env.body(), "p_orderid", parent);
  cJSON_AddNumberToObject(env.body(), "service_id", service_id);
  cJSON_AddNumberToObject(env.body(), "time_len", time_len);
  add_text(env.body(), "country", country);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0 || !order) return rc;
  // The body is taken directly as an object member here rather than through body_record. A missing
  // or non-object body returns 0 and leaves *order as it was.
  const cJSON *b = cJSON_GetObjectItem(j.get(), "body");
  if (!cJSON_IsObject(b)) return 0;
  copy_text(order->partner, sizeof order->partner, b, "partner");
  copy_text(order->notify_url, sizeof order->notify_url, b, "notify_url");
  copy_text(order->order_id, sizeof order->order_id, b, "order_id");
  copy_text(order->subject, sizeof order->subject, b, "subject");
  copy_text(order->seller_id, sizeof order->seller_id, b, "seller_id");
  order->total_fee = get_double(b, "total_fee");
  copy_text(order->details, sizeof order->details, b, "details");
  copy_text(order->it_b_pay, sizeof order->it_b_pay, b, "it_b_pay");
  copy_text(order->show_url, sizeof order->show_url, b, "show_url");
  copy_text(order->exter_token, sizeof order->exter_token, b, "exter_token");
  return 0;
}

int OrvaDeviceOrderCloudList(const CloudStateList *req, double start, double end, int page, int page_size,
                             InfList **list) {
  // Both req and list are needed: req for the device array, list for the result.
  if (!req || !list) return -1;
  Envelope env(cmd::DeviceOrderCloudList, page, page_size);
  add_device_inf(env.body(), req);
  add_millis(env.body(), "start_time", start);
  add_millis(env.body(), "end_time", end);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  // In this case *list is not set, so the caller must not assume a block was handed over.
  if (!cJSON_GetObjectItem(j.get(), "body")) return 0;  // no body: success without a block
  int32_t total = reply_count(j.get());
  const cJSON *body = body_array(j.get());
  // The record cap is fixed at 10 and does not depend on page_size. For example, "count" 25 gives
  // at most 10 records, while totalnum still reports 25.
  constexpr int32_t kMax = 10;
  return hand_over_list<CloudOrderInf>(list, body, leading(body, std::min(total, kMax)), total, fill_order);
}

int OrvaDeviceGetUpdateCloudInfo(const char *order_id, const char *device_id, int chan_no, int service_id,
                                 int new_service_id, const char *country, PriceInf *price) {
  Envelope env(cmd::DeviceGetUpdateCloudInfo, 0, 0);
  add_text(env.body(), "order_id", order_id);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "chan_no", chan_no);
  cJSON_AddNumberToObject(env.body(), "service_id", service_id);
  cJSON_AddNumberToObject(env.body(), "new_service_id", new_service_id);
  add_text(env.body(), "country", country);
  // The order, device, channel and both service ids go out, and the answer is read as a price.
  return price_command(env, price);
}

int OrvaRenewCloudServices(const char *device_id, int chan_no, const char *order_id, int time_len, const char *country,
                           PriceInf *price) {
  Envelope env(cmd::DeviceRenewCloudServices, 0, 0);
  add_text(env.body(), "order_id", order_id);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "chan_no", chan_no);
  cJSON_AddNumberToObject(env.body(), "time_len", time_len);
  add_text(env.body(), "country", country);
  // Renewal answers with a price, parsed the same way as the other price commands.
  return price_command(env, price);
}

// The second parameter is ignored; only the device id is sent.
int OrvaDeleteCloudServices(const char *device_id, const char *) {
  Envelope env(cmd::UserDelCloudService, 0, 0);
  add_text(env.body(), "device_id", device_id);
  return exchange_code(env);
}

}  // namespace

extern "C" {

int COrvaDeviceGetCloudRecordInfo(const char *device_id, int chan_no, int page, int page_size, InfList **list,
                                  double day) {
  return OrvaDeviceGetCloudRecordInfo(device_id, chan_no, page, page_size, list, day);
}
// Each list or block handed over by a query has a matching free function that passes it to
// free_block.
int COrvaFreeDeviceGetCloudRecordInfo(InfList **list) { return free_block(list); }
int COrvaDeviceCloudRecDetailInf(const char *device_id, int chan_no, CloudRecDetailInf *info, double cur_time) {
  return OrvaDeviceCloudRecDetailInf(device_id, chan_no, info, cur_time);
}
int COrvaDeviceGetCloudState(const CloudStateList *request, CloudStateList **answer) {
  return OrvaDeviceGetCloudState(request, answer);
}
int COrvaFreeDeviceGetCloudState(CloudStateList **answer) { return free_block(answer); }
int COrvaGetCloudServices(CloudServiceList **list) { return OrvaGetCloudServices(list); }
// This is the free function for the block returned by COrvaGetCloudServices.
int COrvaFreeOrvaGetCloudServices(CloudServiceList **list) { return free_block(list); }
int COrvaGetServicesPriceInfo(int service_id, int time_len, const char *country, PriceInf *price) {
  return OrvaGetServicesPriceInfo(service_id, time_len, country, price);
}
int COrvaGetSwapPrice(const PriceInf *from, const char *to_currency, PriceInf *price) {
  return OrvaGetSwapPrice(from, to_currency, price);
}
int COrvaDeviceOrderCloudAdd(const char *device_id, int chan_no, const char *parent_order_id, int service_id,
                             int time_len, const char *country, CloudOrderAddInf *order) {
  return OrvaDeviceOrderCloudAdd(device_id, chan_no, parent_order_id, service_id, time_len, country, order);
}
int COrvaDeviceOrderCloudList(const CloudStateList *request, double start_time, double end_time, int page,
                              int page_size, InfList **list) {
  return OrvaDeviceOrderCloudList(request, start_time, end_time, page, page_size, list);
}
int COrvaFreeDeviceOrderCloudList(InfList **list) { return free_block(list); }
int COrvaDeviceGetUpdateCloudInfo(const char *order_id, const char *device_id, int chan_no, int service_id,
                                  int new_service_id, const char *country, PriceInf *price) {
  return OrvaDeviceGetUpdateCloudInfo(order_id, device_id, chan_no, service_id, new_service_id, country, price);
}
int COrvaRenewCloudServices(const char *device_id, int chan_no, const char *order_id, int time_len, const char *country,
                            PriceInf *price) {
  return OrvaRenewCloudServices(device_id, chan_no, order_id, time_len, country, price);
}
int COrvaDeleteCloudServices(const char *device_id, const char *unused) {
  // The second argument reaches OrvaDeleteCloudServices, which does not use it.
  return OrvaDeleteCloudServices(device_id, unused);
}

}  // extern "C"
