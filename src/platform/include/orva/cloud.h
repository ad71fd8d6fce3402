/* The cloud account interface of the platform library.
 *
 * Plain exported functions (prefix COrva) reaching the account (user/device) server and the
 * video-cloud server with signed JSON requests over HTTPS, and the name servers with the
 * "QueryA" address query. Every command blocks its caller for the whole exchange and returns
 * 0 on success, the server's code when the server refuses (307, 331 and 1005 also end the
 * account session: see COrvaGetType), or -1 when no usable reply came, an argument was
 * refused or a page size was above the command's cap (nothing is sent then).
 *
 * Commands may be called from any thread; exchanges run one at a time. List commands hand
 * over one block that the library allocates; release it with the matching COrvaFree*
 * function, which sets the caller's pointer to NULL (a NULL pointer is accepted). On any
 * result but 0 no block is handed over and the caller's records are left as they were.
 *
 * Texts are zero-terminated UTF-8. Texts copied into the fixed fields below are cut to the
 * field (at a character boundary) and always terminated; a member missing from a reply
 * leaves its text empty and its number 0 (with the defaults the records note).
 */
#ifndef ORVA_CLOUD_H
#define ORVA_CLOUD_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- records ---- */

/* One user's profile ("UserInfo"). */
typedef struct UserInf {
  char like_name[48];
  char user_name[48];
  char sign_text[128];
  char photo_url[256];
} UserInf;

/* Result block of the paged list commands: the header, then num records of the command's
 * record type from byte 8 on (ORVA_INFLIST_RECORDS). */
typedef struct InfList {
  int32_t totalnum; /* the reply's "count" */
  int32_t num;      /* records in this block */
} InfList;
#define ORVA_INFLIST_RECORDS(list, type) ((type *)((char *)(list) + 8))

/* One device of an account list ("UserDeviceList"). */
typedef struct DevInf {
  char device_id[64];
  char like_name[48];
  char sn[48];
  char location[48];
  char ipaddr[16];
  char owner_name[128];
  char owner_like_name[48];
  int32_t share_type;
  int32_t device_type;
  int32_t online;
  int32_t channel_num; /* 1 when the reply has none */
  int32_t get_type;
  int32_t is_like;
} DevInf;

/* The users one device is shared with ("UserDeviceShareList"): the "share_users" of every
 * element of the reply, in order, each entry the user name itself ("0" is the public
 * share); an element that is not a text keeps its JSON form. An entry holds an account
 * name whole up to ORVA_SHARE_USER_NAME_LEN - 1 bytes (as DevInf.owner_name does); a longer
 * one keeps its first whole characters and has user_cut set: it names no account and must
 * never be sent back as one. */
#define ORVA_SHARE_USERS_MAX 83
#define ORVA_SHARE_USER_NAME_LEN 128
typedef struct ShareUserList {
  int32_t num;
  char device_id[64];
  char user_name[ORVA_SHARE_USERS_MAX][ORVA_SHARE_USER_NAME_LEN];
  uint8_t user_cut[ORVA_SHARE_USERS_MAX]; /* 1: the entry's name was cut */
} ShareUserList;

#define ORVA_DEV_SHARE_USERS_MAX 10
typedef struct DevShareUserInf {
  int32_t num;
  char device_id[64];
  char user_name[ORVA_DEV_SHARE_USERS_MAX][ORVA_SHARE_USER_NAME_LEN];
  uint8_t user_cut[ORVA_DEV_SHARE_USERS_MAX];
} DevShareUserInf;

/* The users several devices are shared with ("UserDevicesShareList"), one record per
 * element of the reply, entries as in ShareUserList. */
#define ORVA_ALL_SHARE_DEVICES_MAX 7
typedef struct AllShareUserList {
  int32_t num;
  DevShareUserInf records[ORVA_ALL_SHARE_DEVICES_MAX];
} AllShareUserList;

/* Binding state of one device ("DeviceCheckIsAdded"; InfList with totalnum == num). */
#define ORVA_DEV_ADDED_MAX 49
typedef struct DevAddedInf {
  char device_id[64];
  int32_t is_added;
  char owner_name[128];
  char owner_like_name[48];
  int32_t online;
} DevAddedInf;

/* Product and maker details of one device ("DeviceInfo"). */
typedef struct ProductInf {
  char device_id[64];
  char photo_path[256];
  char product_code[512];
  char fac_name[256];
  char fac_phone[32];
  char fac_website[256];
  char fac_mallsite[256];
  char fac_logopath[256];
  int32_t is_media; /* 0 when the reply has none */
} ProductInf;

/* One alarm message ("GetPushList"). */
typedef struct MsgInf {
  int64_t msg_id;
  char device_id[64];
  char msg_title[64];
  char msg_body[128];
  char att_path[128];
  char save_path[128];
  char att_type[8];
  int32_t att_flag;
  double create_time; /* milliseconds since the epoch */
  double start_time;
  int32_t time_len;
  int32_t save_site;
  int32_t record_flag;
  int32_t is_read;
  int32_t msg_type;
} MsgInf;

/* One system message ("GetSysPushList"); like_name and user_name come from the JSON text
 * held in the element's "msg_body". */
typedef struct PushMsgInfo {
  int64_t id;
  char device_id[64];
  char like_name[48];
  char user_name[128];
  int32_t msg_type;
  double create_time;
  int32_t is_read;
} PushMsgInfo;

/* One account service of a device ("UserDeviceServicesGet"). */
typedef struct DevServiceInf {
  char device_id[64];
  int32_t service_type;
  char service_arg[1024];
  int32_t service_value;
  double expire_time;
} DevServiceInf;

#define ORVA_DEV_SERVICES_MAX 3
typedef struct DevServiceList {
  int32_t num;
  DevServiceInf records[ORVA_DEV_SERVICES_MAX]; /* from byte 8 */
} DevServiceList;

/* The cloud alarm-storage setting ("RecordGet" writes total_days). */
typedef struct ServiceInf {
  int32_t total_days;
} ServiceInf;

/* One firmware version ("DeviceRomCheck"). */
typedef struct RomInf {
  char device_id[64];
  char rom_ver[64];
  char change_log[256];
  double create_time;
  int32_t rom_status;
} RomInf;

/* The request of "RecordList". */
typedef struct RecordListReq {
  char device_id[64];
  int32_t chan_no;
  int32_t page_size;
  int32_t page;
} RecordListReq;

/* One recording kept by the server ("RecordList"). */
typedef struct RecordInf {
  char device_id[64];
  int32_t chan_no;
  double start_time;
  int32_t time_len;
  int32_t save_site;
  char rom_ver[256];
  int32_t record_type;
  int32_t record_size;
} RecordInf;

/* One cloud recording ("UserRecordList"). */
typedef struct CloudRecordInf {
  char device_id[64];
  int32_t chan_no;
  double start_time; /* milliseconds since the epoch */
  int32_t time_len;
  int32_t record_type;
} CloudRecordInf;

/* Object-store access for one recording ("UserDeviceGetRecordInfo"). */
typedef struct CloudRecDetailInf {
  int32_t save_site;
  int32_t pos_offset;
  int32_t video_type;
  int32_t audio_type;
  int32_t record_version;
  char secret_id[64];
  char secret_key[64];
  char bucket[16];
  char save_path[260];
} CloudRecDetailInf;

/* One device channel of the cloud-state requests and answer. */
typedef struct CloudStateInf {
  char device_id[64];
  int32_t chan_no;
  int32_t state;
} CloudStateInf;

#define ORVA_CLOUD_STATES_MAX 56
typedef struct CloudStateList {
  int32_t num;
  CloudStateInf records[ORVA_CLOUD_STATES_MAX];
} CloudStateList;

/* One offered cloud service ("GetCloudServices"). */
typedef struct CloudServiceInf {
  int32_t service_id;
  char service_name[64];
} CloudServiceInf;

#define ORVA_CLOUD_SERVICES_MAX 60
typedef struct CloudServiceList {
  int32_t num;
  CloudServiceInf records[ORVA_CLOUD_SERVICES_MAX];
} CloudServiceList;

typedef struct PriceInf {
  double total_fee;
  char currency[16];
} PriceInf;

/* Payment details of a new order ("DeviceOrderCloudAdd"). */
typedef struct CloudOrderAddInf {
  char partner[64];
  char notify_url[256];
  char order_id[48];
  char subject[256];
  char seller_id[64];
  double total_fee;
  char details[256];
  char it_b_pay[16];
  char show_url[256];
  char exter_token[256];
} CloudOrderAddInf;

/* One order ("DeviceOrderCloudList"). */
typedef struct CloudOrderInf {
  char order_id[48];
  char device_id[64];
  int32_t chan_no;
  int32_t service_id;
  char service_name[64];
  int32_t time_len;
  double total_fee;
  char currency[16];
  int32_t payment_methods;
  double start_time;
  double expire_time;
  int32_t state;
} CloudOrderInf;

/* One answered host name of "QueryA": ip_addr is the JSON text of the first address, with
 * its double quotes; empty when the name got no address. */
typedef struct HostAddrInf {
  char domain_name[64];
  char ip_addr[20];
} HostAddrInf;

/* ---- library ---- */

/* Keeps both host names (IPv4 texts of at most 19 characters) and makes one HTTPS handle per
 * host (account server on 8080, video-cloud server on 8083); replaces the hosts of an earlier
 * call. Non-NULL when the video-cloud handle was made. */
void *COrvaInitLib(const char *userdevice_host, const char *videocloud_host);
void COrvaFreeLib(void);
/* The last session code: 0 after a successful login, 307, 331 or 1005 after the server ended
 * the session. */
int COrvaGetType(void);
/* The user id of the last successful login; empty when the session ended. The text stays
 * valid on the calling thread until its next call. */
const char *COrvaGetUserId(void);
/* Always an empty text (each request carries its own signature). */
const char *COrvaGetSessionKey(void);

/* ---- stopping a thread's commands ----
 * A stop lets one thread end the cloud commands another thread runs (a login the user
 * cancelled, say). COrvaStopNew makes one (NULL when out of memory); the caller releases it
 * with COrvaStopFree once no thread uses it any more.
 *
 * COrvaStopUse(stop), on the thread that runs the commands, binds it: from then on that
 * thread's commands observe it. COrvaStopRequest(stop), from any thread, ends the exchange
 * the bound thread is waiting for at once (its connection is closed, so the server sees it
 * end, and the command returns -1); later commands on that thread return -1 without sending
 * anything. A command whose whole reply had come before the stop returns as usual.
 *
 * COrvaStopUse(NULL) on the same thread lets the stop go. When it had been requested, what
 * the thread's commands did under it is undone there: a login the server accepted is logged
 * out again (one UserLogout, signed with that login's texts, bounded by at most 3 s), and the
 * texts the library signs with, the user id and the session code are put back as they were
 * before the login (unless another login replaced them meanwhile). A thread ending with a
 * stop still bound lets it go as well, undoing nothing.
 *
 * COrvaStopRequest returns 1 when the stop takes effect (it was not let go yet: the thread's
 * work will be ended and undone), 0 when the thread had let it go already (its work stands),
 * -1 for NULL. COrvaStopRequested: 1 once requested, else 0. */
typedef struct COrvaStop COrvaStop;
COrvaStop *COrvaStopNew(void);
void COrvaStopFree(COrvaStop *stop);
void COrvaStopUse(COrvaStop *stop);
int COrvaStopRequest(COrvaStop *stop);
int COrvaStopRequested(const COrvaStop *stop);

/* ---- account ---- */
int COrvaUserReg(const char *user_name, const char *password, int user_type, const char *core_code);
int COrvaUserRegCheck(const char *user_name, const char *active_code);
int COrvaUserForgetPwd(const char *user_name);
int COrvaUserForgetPwdCheck(const char *user_name, const char *check_code, const char *new_password);
/* user_id receives the user id (48 bytes) on success. */
int COrvaLogIn(const char *user_name, const char *password, const char *app_device_id, const char *app_lang,
               const char *location, char *user_id);
int COrvaUserInfo(const char *user_name, UserInf *info);
/* The first argument is not sent; on success later requests are signed with new_password. */
int COrvaUserEdit(const char *current, const char *new_password);
int COrvaUserSetLikeName(const char *like_name);
int COrvaUserSetSign(const char *sign_text);
int COrvaUserSetPhoto(const char *photo_base64);
int COrvaLogOut(void);

/* ---- devices and sharing ---- */
/* Device id arrays end at count or at the first NULL entry. */
int COrvaUserDevList(int get_type, int page, int page_size, InfList **list); /* DevInf, page size <= 20 */
int COrvaFreeUserDevList(InfList **list);
int COrvaUserDevAdd(const char *device_id, const char *like_name);
int COrvaUserDevEdit(const char *device_id, const char *like_name);
int COrvaUserDevDel(const char *device_id);
/* user_name NULL or empty shares with "xxxx" (the public square); action 1 share, 2 cancel. */
int COrvaUserDevShare(const char *device_id, const char *user_name, int action);
int COrvaUserDevShareList(const char *device_id, ShareUserList **list);
int COrvaFreeUserDevShareList(ShareUserList **list);
int COrvaUserDevAllShareList(const char *const *device_ids, int count, AllShareUserList **list);
int COrvaFreeUserDevAllShareList(AllShareUserList **list);
int COrvaUserDevShareDel(const char *device_id);
int COrvaUserSetLike(const char *device_id, int active);
int COrvaDeviceCheckIsAdded(const char *const *device_ids, int count, InfList **list); /* DevAddedInf */
int COrvaFreeDeviceCheckIsAdded(InfList **list);
int COrvaDeviceProductInfo(const char *const *device_ids, int count, int page, int page_size,
                           InfList **list); /* ProductInf, page size <= 30 */
int COrvaFreeDeviceProductInfo(InfList **list);

/* ---- messages, services, device records ---- */
int COrvaGetPushList(const char *device_id, int page, int page_size, InfList **list); /* MsgInf, <= 10 */
int COrvaFreeGetPushList(InfList **list);
int COrvaPushSetRead(int64_t msg_id);
int COrvaGetSysPushList(const char *device_id, int page, int page_size, InfList **list); /* PushMsgInfo, <= 10 */
int COrvaFreeGetSysPushList(InfList **list);
int COrvaSysPushSetRead(int64_t id);
int COrvaUserDevServicesGet(const char *device_id, DevServiceList **list);
int COrvaFreeDevServicesGet(DevServiceList **list);
int COrvaUserDevServicesApply(const char *device_id, int service_type, int service_value);
int COrvaRecordSet(const char *device_id, const int *total_days);
int COrvaRecordGet(const char *device_id, ServiceInf *info);
int COrvaDeviceRomCheck(const char *device_id, int page, int page_size, InfList **list); /* RomInf, <= 10 */
int COrvaFreeDeviceRomCheck(InfList **list);
int COrvaDeviceRomConfirm(const char *device_id, int confirm);
int COrvaDeviceRecordList(const RecordListReq *req, InfList **list); /* RecordInf, <= 10 */
int COrvaFreeDeviceRecordList(InfList **list);

/* ---- cloud recordings and cloud services ---- */
/* day: start of the day in milliseconds since the epoch. CloudRecordInf, page size <= 50. */
int COrvaDeviceGetCloudRecordInfo(const char *device_id, int chan_no, int page, int page_size, InfList **list,
                                  double day);
int COrvaFreeDeviceGetCloudRecordInfo(InfList **list);
/* cur_time: the recording's start in milliseconds since the epoch. */
int COrvaDeviceCloudRecDetailInf(const char *device_id, int chan_no, CloudRecDetailInf *info, double cur_time);
int COrvaDeviceGetCloudState(const CloudStateList *request, CloudStateList **answer);
int COrvaFreeDeviceGetCloudState(CloudStateList **answer);
int COrvaGetCloudServices(CloudServiceList **list);
int COrvaFreeOrvaGetCloudServices(CloudServiceList **list);
int COrvaGetServicesPriceInfo(int service_id, int time_len, const char *country, PriceInf *price);
int COrvaGetSwapPrice(const PriceInf *from, const char *to_currency, PriceInf *price);
int COrvaDeviceOrderCloudAdd(const char *device_id, int chan_no, const char *parent_order_id, int service_id,
                             int time_len, const char *country, CloudOrderAddInf *order);
int COrvaDeviceOrderCloudList(const CloudStateList *request, double start_time, double end_time, int page,
                              int page_size, InfList **list); /* CloudOrderInf, at most 10 */
int COrvaFreeDeviceOrderCloudList(InfList **list);
int COrvaDeviceGetUpdateCloudInfo(const char *order_id, const char *device_id, int chan_no, int service_id,
                                  int new_service_id, const char *country, PriceInf *price);
int COrvaRenewCloudServices(const char *device_id, int chan_no, const char *order_id, int time_len, const char *country,
                            PriceInf *price);
int COrvaDeleteCloudServices(const char *device_id, const char *unused);

/* ---- service address query ---- */
/* Asks the name server (dotted IPv4 text; plain HTTP on TCP 443) for the addresses of the
 * host names (up to count, or to the first NULL); record i receives the answer for name i
 * (matched by "domain_name"). The whole query is bounded by the setting
 * "cloud.querya_timeout_ms". */
int COrvaGetMyIP(const char *name_server, const char *unused, const char *const *host_names, int count,
                 HostAddrInf **records);
/* Frees records[0] (allocated by the caller with malloc/calloc) and sets it to NULL. */
int COrvaFreeGetMyIP(HostAddrInf **records);
int COrvaGetMyIP2(void);

/* ---- exports without a function: each returns 1 ---- */
int COrvaServicetypeList(void);
int COrvaFreeServicetypeList(void);
int COrvaIssueAdd(void);
int COrvaIssueAddAtt(void);
int COrvaIssueList(void);
int COrvaFreeIssueList(void);
int COrvaIssueFbList(void);
int COrvaFreeIssueFbList(void);
int COrvaIssueFbAdd(void);
int COrvaIssueFbAddtt(void);
int COrvaIssueSetStatusValue(void);

#ifdef __cplusplus
}
#endif
#endif
