// The command table: name, request id, host, signed, compact print, page-size cap.
#pragma once
#include "cloud/cloud_internal.h"

namespace orva {
namespace cloud {
namespace cmd {

// clang-format off
constexpr Command UserReg              {"UserReg",                  1,     kUserDevice, false, false, 0};
// Unsigned entries: the envelope gets no orva_time, app_did or session_key for them, only cmd,
// request_id, body and paging.
constexpr Command UserRegCheck         {"UserRegCheck",             2,     kUserDevice, false, false, 0};
constexpr Command UserForgetPwd        {"UserForgetPwd",            3,     kUserDevice, false, false, 0};
constexpr Command UserForgetPwdCheck   {"UserForgetPwdCheck",       4,     kUserDevice, false, false, 0};
// Signed entries: the session key hashes this name and request id together with the time and the
// kept password.
constexpr Command UserEdit             {"UserEdit",                 5,     kUserDevice, true,  false, 0};
constexpr Command UserSetLikeName      {"UserSetLikeName",          10,    kUserDevice, true,  false, 0};
constexpr Command UserSetSign          {"UserSetSign",              15,    kUserDevice, true,  false, 0};
// Request id 6 is shared with UserAuth; the envelope sends the name as well. This one prints
// without whitespace, and its photo_str member is masked in logs.
constexpr Command UserSetPhoto         {"UserSetPhoto",             6,     kUserDevice, true,  true,  0};
constexpr Command UserAuth             {"UserAuth",                 6,     kUserDevice, true,  false, 0};
constexpr Command UserInfo             {"UserInfo",                 16,    kUserDevice, true,  false, 0};
constexpr Command UserLogout           {"UserLogout",               7,     kUserDevice, true,  false, 0};
// UserHb is unsigned, so it needs no kept password.
constexpr Command UserHb               {"UserHb",                   8,     kUserDevice, false, false, 0};
// A cap of 20 means above_cap turns a page_size of 21 into -1 before sending; a cap of 0 means no
// limit.
constexpr Command UserDeviceList       {"UserDeviceList",           100,   kUserDevice, true,  false, 20};
constexpr Command UserDeviceAdd        {"UserDeviceAdd",            101,   kUserDevice, true,  false, 0};
constexpr Command UserDeviceEdit       {"UserDeviceEdit",           102,   kUserDevice, true,  false, 0};
constexpr Command UserDeviceDel        {"UserDeviceDel",            103,   kUserDevice, true,  false, 0};
constexpr Command UserDeviceShare      {"UserDeviceShare",          104,   kUserDevice, true,  false, 0};
constexpr Command UserDeviceShareList  {"UserDeviceShareList",      105,   kUserDevice, true,  false, 0};
// Id 1321 appears again for QueryA, which differs in being unsigned.
constexpr Command UserDevicesShareList {"UserDevicesShareList",     1321,  kUserDevice, true,  true,  0};
constexpr Command UserDeviceShareDel   {"UserDeviceShareDel",       106,   kUserDevice, true,  false, 0};
constexpr Command UserSetLike          {"UserSetLike",              113,   kUserDevice, true,  false, 0};
// Capped at 30 per page and printed without whitespace.
constexpr Command DeviceInfo           {"DeviceInfo",               141,   kUserDevice, true,  true,  30};
constexpr Command DeviceCheckIsAdded   {"DeviceCheckIsAdded",       1311,  kUserDevice, true,  true,  0};
// The cap of 10 here is what OrvaGetPushList enforces through device_list; GetSysPushList below
// has the same cap.
constexpr Command GetPushList          {"GetPushList",              111,   kUserDevice, true,  false, 10};
constexpr Command PushSetRead          {"PushSetRead",              112,   kUserDevice, true,  false, 0};
constexpr Command GetSysPushList       {"GetSysPushList",           1014,  kUserDevice, true,  false, 10};
constexpr Command SysPushSetRead       {"SysPushSetRead",           1144,  kUserDevice, true,  false, 0};
// Cap 0, so the fixed page size of 50 sent by OrvaUserDevServicesGet is never rejected.
constexpr Command UserDeviceServicesGet{"UserDeviceServicesGet",    107,   kUserDevice, true,  false, 0};
constexpr Command UserDeviceServicesApply{"UserDeviceServicesApply",108,   kUserDevice, true,  false, 0};
constexpr Command RecordSet            {"RecordSet",                109,   kUserDevice, true,  false, 0};
// Id 1100 is shared with GetCloudServices, which goes to the video-cloud host instead.
constexpr Command RecordGet            {"RecordGet",                1100,  kUserDevice, true,  false, 0};
constexpr Command DeviceRomCheck       {"DeviceRomCheck",           1033,  kUserDevice, true,  false, 10};
constexpr Command DeviceRomConfirm     {"DeviceRomConfirm",         114,   kUserDevice, true,  false, 0};
// Cap 10, checked by OrvaDeviceRecordList against req->page_size.
constexpr Command RecordList           {"RecordList",               1030,  kUserDevice, true,  false, 10};
constexpr Command UserRecordList       {"UserRecordList",           131,   kUserDevice, true,  false, 50};
constexpr Command UserDeviceGetRecordInfo{"UserDeviceGetRecordInfo",136,   kUserDevice, true,  false, 0};
// The video-cloud host: SendMyData routes these through the videocloud handle and path; every
// other host value goes to the user-device host.
constexpr Command DeviceGetCloudState  {"DeviceGetCloudState",      181,   kVideoCloud, true,  false, 0};
constexpr Command GetCloudServices     {"GetCloudServices",         1100,  kVideoCloud, true,  false, 0};
constexpr Command GetServicesPriceInfo {"GetServicesPriceInfo",     1115,  kVideoCloud, true,  false, 0};
constexpr Command GetSwapPrice         {"GetSwapPrice",             1215,  kVideoCloud, true,  false, 0};
constexpr Command DeviceOrderCloudAdd  {"DeviceOrderCloudAdd",      1011,  kVideoCloud, true,  false, 0};
// A cap of -1 behaves like 0: above_cap only tests caps above 0, so any page_size passes.
constexpr Command DeviceOrderCloudList {"DeviceOrderCloudList",     1823,  kVideoCloud, true,  false, -1};
constexpr Command DeviceGetUpdateCloudInfo{"DeviceGetUpdateCloudInfo",1113,kVideoCloud, true,  false, 0};
constexpr Command DeviceRenewCloudServices{"DeviceRenewCloudServices",1111,kVideoCloud, true,  false, 0};
// Sent to the user-device host although it sits among video-cloud entries.
constexpr Command UserDelCloudService  {"UserDelCloudService",      13451, kUserDevice, true,  false, 0};
// Unsigned but printed compact; shares id 1321 with UserDevicesShareList.
constexpr Command QueryA               {"QueryA",                   1321,  kUserDevice, false, true,  0};
// clang-format on

}  // namespace cmd

// True when page_size is above the command's cap (the command then returns -1 unsent).
inline bool above_cap(const Command &c, int page_size) { return c.page_cap > 0 && page_size > c.page_cap; }

}  // namespace cloud
}  // namespace orva
