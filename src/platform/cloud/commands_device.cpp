// Device list, binding, sharing, collection and the LAN-device queries.
#include "cloud/command_util.h"

#include "orva/cloud.h"

#include <cstring>

using namespace orva::cloud;

namespace {

// Ids are added until count is reached or a NULL entry is met, whichever comes first. For example,
// {"a", NULL, "c"} with count 3 sends only "a".
void add_ids(cJSON *body, const char *const *ids, int count) {
  cJSON *arr = cJSON_AddArrayToObject(body, "device_ids");
  for (int i = 0; i < count && ids[i]; ++i) cJSON_AddItemToArray(arr, cJSON_CreateString(ids[i]));
}

// Copies one device element into a DevInf record.
void fill_dev(DevInf *d, const cJSON *e) {
  copy_text(d->device_id, sizeof d->device_id, e, "device_id");
  copy_text(d->like_name, sizeof d->like_name, e, "like_name");
  copy_text(d->sn, sizeof d->sn, e, "sn");
  copy_text(d->location, sizeof d->location, e, "location");
  copy_text(d->ipaddr, sizeof d->ipaddr, e, "ipaddr");
  copy_text(d->owner_name, sizeof d->owner_name, e, "owner_name");
  copy_text(d->owner_like_name, sizeof d->owner_like_name, e, "owner_like_name");
  d->share_type = get_int(e, "share_type");
  d->device_type = get_int(e, "device_type");
  d->online = get_int(e, "online");
  // channel_num is the only field here read with 1 as get_int's extra argument.
  d->channel_num = get_int(e, "channel_num", 1);
  d->get_type = get_int(e, "get_type");
  d->is_like = get_int(e, "is_like");
}

void fill_product(ProductInf *p, const cJSON *e) {
  copy_text(p->device_id, sizeof p->device_id, e, "device_id");
  copy_text(p->photo_path, sizeof p->photo_path, e, "photo_path");
  copy_text(p->product_code, sizeof p->product_code, e, "product_code");
  copy_text(p->fac_name, sizeof p->fac_name, e, "fac_name");
  copy_text(p->fac_phone, sizeof p->fac_phone, e, "fac_phone");
  copy_text(p->fac_website, sizeof p->fac_website, e, "fac_website");
  copy_text(p->fac_mallsite, sizeof p->fac_mallsite, e, "fac_mallsite");
  copy_text(p->fac_logopath, sizeof p->fac_logopath, e, "fac_logopath");
  // is_media is read with an explicit 0 as get_int's extra argument.
  p->is_media = get_int(e, "is_media", 0);
}

// Copies one element of the is-added answer into a record.
void fill_added(DevAddedInf *a, const cJSON *e) {
  copy_text(a->device_id, sizeof a->device_id, e, "device_id");
  a->is_added = get_int(e, "is_added");
  copy_text(a->owner_name, sizeof a->owner_name, e, "owner_name");
  copy_text(a->owner_like_name, sizeof a->owner_like_name, e, "owner_like_name");
  a->online = get_int(e, "online");
}

// One share entry: a user name as the text itself; an element that is not a text (the
// server has sent bare numbers) keeps its JSON form. True when it had to be cut.
bool copy_user(char *dst, size_t cap, const cJSON *u) {
  // For a text element, it is cut exactly when its length reaches cap, since the terminator needs
  // the last byte. For example, a 32-character name with cap 32 is marked as cut.
  if (cJSON_IsString(u)) {
    copy_raw(dst, cap, u->valuestring);
    return std::strlen(u->valuestring) >= cap;
  }
  copy_json_text(dst, cap, u);
  // The element is printed a second time only to measure it. If printing fails, p is NULL and the
  // entry is not marked as cut.
  char *p = cJSON_PrintUnformatted(u);
  const bool cut = p && std::strlen(p) >= cap;
  cJSON_free(p);
  return cut;
}

// Appends the entries of an element's "share_users" array to users[n..max) (marking the cut
// ones); returns the new count.
int32_t add_users(char (*users)[ORVA_SHARE_USER_NAME_LEN], uint8_t *cut, int32_t n, int32_t max, const cJSON *element) {
  // An element with no "share_users" array adds nothing and leaves the count as it was.
  const cJSON *arr = cJSON_GetObjectItem(element, "share_users");
  if (!cJSON_IsArray(arr)) return n;
  // Each copied entry sets its own cut flag. Entries beyond max are dropped without being counted
  // or marked.
  for (const cJSON *u = arr->child; u && n < max; u = u->next, ++n)
    cut[n] = copy_user(users[n], ORVA_SHARE_USER_NAME_LEN, u) ? 1 : 0;
  return n;
}

int OrvaUserDevList(int get_type, int page, int page_size, InfList **list) {
  // A NULL list, or a page size above the command's cap, returns -1 before any request is sent.
  if (above_cap(cmd::UserDeviceList, page_size) || !list) return -1;
  // The envelope's extra argument is true only for get_type 3.
  Envelope env(cmd::UserDeviceList, page, page_size, get_type == 3);
  cJSON_AddNumberToObject(env.body(), "get_type", get_type);
  Json j;
  int rc = exchange(env, &j);
  // The list also ends at the first element without a device id.
  return rc != 0 ? rc : paged_list<DevInf>(j.get(), page_size, list, fill_dev, has_device_id);
}

int OrvaUserDevAdd(const char *device_id, const char *like_name) {
  Envelope env(cmd::UserDeviceAdd, 0, 0);
  add_text(env.body(), "device_id", device_id);
  add_text(env.body(), "like_name", like_name);
  return exchange_code(env);
}

int OrvaUserDevEdit(const char *device_id, const char *like_name) {
  Envelope env(cmd::UserDeviceEdit, 0, 0);
  add_text(env.body(), "device_id", device_id);
  add_text(env.body(), "like_name", like_name);
  return exchange_code(env);
}

int OrvaUserDevDel(const char *device_id) {
  Envelope env(cmd::UserDeviceDel, 0, 0);
  add_text(env.body(), "device_id", device_id);
  return exchange_code(env);
}

int OrvaUserDevShare(const char *device_id, const char *user_name, int action) {
  Envelope env(cmd::UserDeviceShare, 0, 0);
  cJSON *shares = cJSON_AddArrayToObject(env.body(), "shares");
  cJSON *one = cJSON_CreateObject();
  add_text(one, "device_id", device_id);
  // A NULL or empty user name is replaced by the fixed text "xxxx", so the member is never empty.
  add_text(one, "user_name", user_name && *user_name ? user_name : "xxxx");
  cJSON_AddNumberToObject(one, "action", action);
  cJSON_AddItemToArray(shares, one);
  return exchange_code(env);
}

int OrvaUserDevShareList(const char *device_id, ShareUserList **list) {
  if (!list) return -1;
  // The page is fixed at 1 with a page size of 50, whatever the device has.
  Envelope env(cmd::UserDeviceShareList, 1, 50);
  add_text(env.body(), "device_id", device_id);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  // This is allocated only after a successful exchange, so a failed exchange hands nothing over.
  auto *block = static_cast<ShareUserList *>(alloc_block(sizeof(ShareUserList), 0, 0, 4096));
  if (!block) return -1;
  const cJSON *body = body_array(j.get());
  // The server may spread one device's users over several elements: every one counts.
  for (const cJSON *e = body ? body->child : nullptr; e; e = e->next) {
    // The device id is taken from the first element that supplies one, and then kept.
    if (!block->device_id[0]) copy_text(block->device_id, sizeof block->device_id, e, "device_id");
    // The count carries over from element to element, so the total across all elements is capped
    // at ORVA_SHARE_USERS_MAX.
    block->num = add_users(block->user_name, block->user_cut, block->num, ORVA_SHARE_USERS_MAX, e);
  }
  return hand_over(list, block);
}

int OrvaUserDevAllShareList(const char *const *ids, int count, AllShareUserList **list) {
  if (!ids || !list) return -1;
  Envelope env(cmd::UserDevicesShareList, 1, 50);
  // The request uses the same fixed page 1 and page size 50 as the single-device share list.
  add_ids(env.body(), ids, count);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  const cJSON *body = body_array(j.get());
  // Each device's count starts at 0 and is capped separately at ORVA_DEV_SHARE_USERS_MAX. The
  // number of devices is capped at ORVA_ALL_SHARE_DEVICES_MAX.
  return hand_over_block(list, body, leading(body, ORVA_ALL_SHARE_DEVICES_MAX), [](DevShareUserInf *r, const cJSON *e) {
    copy_text(r->device_id, sizeof r->device_id, e, "device_id");
    r->num = add_users(r->user_name, r->user_cut, 0, ORVA_DEV_SHARE_USERS_MAX, e);
  });
}

int OrvaUserDevShareDel(const char *device_id) {
  Envelope env(cmd::UserDeviceShareDel, 0, 0);
  add_text(env.body(), "device_id", device_id);
  return exchange_code(env);
}

int OrvaUserSetLike(const char *device_id, int active) {
  Envelope env(cmd::UserSetLike, 0, 0);
  add_text(env.body(), "device_id", device_id);
  cJSON_AddNumberToObject(env.body(), "active", active);
  return exchange_code(env);
}

int OrvaDeviceCheckIsAdded(const char *const *ids, int count, InfList **list) {
  if (!ids || !list) return -1;
  Envelope env(cmd::DeviceCheckIsAdded, 0, 0);
  add_ids(env.body(), ids, count);
  Json j;
  int rc = exchange(env, &j);
  if (rc != 0) return rc;
  const cJSON *body = body_array(j.get());
  // Elements are taken up to ORVA_DEV_ADDED_MAX and stop at the first one without a device id.
  int32_t n = leading(body, ORVA_DEV_ADDED_MAX, has_device_id);
  // totalnum is set to the number of records taken, not to any count from the reply.
  return hand_over_list<DevAddedInf>(list, body, n, n, fill_added);
}

int OrvaDeviceProductInfo(const char *const *ids, int count, int page, int page_size, InfList **list) {
  // All three checks run before anything is sent; paged_list then applies the page size and
  // "count" cap.
  if (!ids || !list || above_cap(cmd::DeviceInfo, page_size)) return -1;
  Envelope env(cmd::DeviceInfo, page, page_size);
  add_ids(env.body(), ids, count);
  Json j;
  int rc = exchange(env, &j);
  return rc != 0 ? rc : paged_list<ProductInf>(j.get(), page_size, list, fill_product);
}

}  // namespace

extern "C" {

int COrvaUserDevList(int get_type, int page, int page_size, InfList **list) {
  return OrvaUserDevList(get_type, page, page_size, list);
}
int COrvaFreeUserDevList(InfList **list) { return free_block(list); }
int COrvaUserDevAdd(const char *device_id, const char *like_name) { return OrvaUserDevAdd(device_id, like_name); }
int COrvaUserDevEdit(const char *device_id, const char *like_name) { return OrvaUserDevEdit(device_id, like_name); }
int COrvaUserDevDel(const char *device_id) { return OrvaUserDevDel(device_id); }
int COrvaUserDevShare(const char *device_id, const char *user_name, int action) {
  return OrvaUserDevShare(device_id, user_name, action);
}
int COrvaUserDevShareList(const char *device_id, ShareUserList **list) { return OrvaUserDevShareList(device_id, list); }
int COrvaFreeUserDevShareList(ShareUserList **list) { return free_block(list); }
int COrvaUserDevAllShareList(const char *const *device_ids, int count, AllShareUserList **list) {
  return OrvaUserDevAllShareList(device_ids, count, list);
}
int COrvaFreeUserDevAllShareList(AllShareUserList **list) { return free_block(list); }
int COrvaUserDevShareDel(const char *device_id) { return OrvaUserDevShareDel(device_id); }
int COrvaUserSetLike(const char *device_id, int active) { return OrvaUserSetLike(device_id, active); }
int COrvaDeviceCheckIsAdded(const char *const *device_ids, int count, InfList **list) {
  return OrvaDeviceCheckIsAdded(device_ids, count, list);
}
int COrvaFreeDeviceCheckIsAdded(InfList **list) { return free_block(list); }
int COrvaDeviceProductInfo(const char *const *device_ids, int count, int page, int page_size, InfList **list) {
  return OrvaDeviceProductInfo(device_ids, count, page, page_size, list);
}
// This is the free function for the list returned by COrvaDeviceProductInfo.
int COrvaFreeDeviceProductInfo(InfList **list) { return free_block(list); }

}  // extern "C"
