#include "core/appinfo.h"
