/*
 * Converts between signed minutes east of UTC and "GMT±HH:MM" texts, and tells whether an offset
 * is one of the time list's whole hours.
 */
#include "settings/devicezones.h"

#include <QRegularExpression>
#include <cstdlib>

namespace deviceZones {

QString text(int minutes) {
  // Hours and minutes come from the absolute value so the sign is written once; zero takes "+".
  const int a = std::abs(minutes);
  return QStringLiteral("GMT%1%2:%3")
      .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(a / 60, 2, 10, QLatin1Char('0'))
      .arg(a % 60, 2, 10, QLatin1Char('0'));
}

bool parse(const QString &zone, int *minutes) {
  static const QRegularExpression re(QStringLiteral("^\\s*(?:GMT|UTC)([+-])(\\d{1,2})(?::(\\d{2}))?\\s*$"));
  const QRegularExpressionMatch m = re.match(zone);
  if (!m.hasMatch()) return false;
  const int h = m.captured(2).toInt();
  // The hours alone are not range-checked: "GMT+14:30" totals 870, over 840, and is refused below.
  const int mm = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
  if (mm > 59) return false;
  const int total = h * 60 + mm;
  if (total > kMaxMinutes) return false;
  if (minutes) *minutes = m.captured(1) == QLatin1String("-") ? -total : total;
  return true;
}

// 330 fails on the whole-hour test, and -780 falls below GMT-12:00.
bool listed(int minutes) { return minutes % 60 == 0 && minutes >= kFirstListed && minutes <= kLastListed; }

}  // namespace deviceZones
