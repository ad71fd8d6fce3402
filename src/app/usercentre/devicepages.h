// The user centre's three device pages, which the work area's device management also
// builds: UserConfig_myDevice (the account's own devices), UserConfig_myCollection (the
// collected ones) and userConfig_shareconfig_shareTome (those shared to the account). Each
// is built with its parent only and loads when it is first shown.
#pragma once

#include "usercentre/userconfig_mycollection.h"
#include "usercentre/userconfig_mydevice.h"
#include "usercentre/userconfig_sharetome.h"
