// The device's time-zone texts: "GMT+08:00", whole hours from GMT-12:00 to GMT+13:00 in the
// time dialog's list, and any other offset a device or computer may have (half and
// three-quarter hours, up to 14 hours either way) written the same way.
#pragma once

#include <QString>

namespace deviceZones {

constexpr int kMaxMinutes = 14 * 60;
constexpr int kFirstListed = -12 * 60;
constexpr int kLastListed = 13 * 60;
constexpr int kFallback = 8 * 60;  // shown when a device's zone text means nothing

// "GMT+08:00" for 480, "GMT-05:30" for -330, "GMT+00:00" for 0.
QString text(int minutes);
// Minutes east of UTC for "GMT+08:00", "GMT-5:30", "GMT+8" or "UTC+05:45" (spaces
// around allowed); false for anything else, minutes over 59 or more than 14 hours away.
bool parse(const QString &text, int *minutes);
// One of the whole hours the list holds.
bool listed(int minutes);

}  // namespace deviceZones
