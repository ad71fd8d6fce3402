// The commands of the cloud_reply target by the number its first input byte gives (the
// seed tool writes recorded replies under the same numbers).
#pragma once

namespace orva::fuzz {

enum CloudCommand : int {
  kCodeOnly,  // a command whose result is the reply's code ("UserRegCheck")
  kLogIn,
  kUserInfo,
  kUserDevList,
  kUserDevShareList,
  kUserDevAllShareList,
  kDeviceCheckIsAdded,
  kDeviceProductInfo,
  kGetPushList,
  kGetSysPushList,
  kUserDevServicesGet,
  kRecordGet,
  kDeviceRomCheck,
  kDeviceRecordList,
  kDeviceGetCloudRecordInfo,
  kDeviceCloudRecDetailInf,
  kDeviceGetCloudState,
  kGetCloudServices,
  kGetServicesPriceInfo,
  kGetSwapPrice,
  kDeviceOrderCloudAdd,
  kDeviceOrderCloudList,
  kRenewCloudServices,
  kLogOut,
  kCloudCommandCount
};

}  // namespace orva::fuzz
