/*
 * Builds the names given to snapshots and recordings and reads them back, time and numeric suffix
 * included, and decodes the device-name side file. Snapshot and recording names share splitName
 * for their optional "_N" part, so both reject the same malformed suffixes. parseSideFile checks
 * the QDataStream length prefix against the bytes it was given before making any string.
 */
#include "core/media/mediafiles.h"

#include <QtEndian>

// For 09:05:07.042 and suffix 2 this gives "090507042_2.png"; a suffix of 0 or below gives
// "090507042.png".
QString mediaFiles::snapshotName(const QTime &time, int suffix) {
  const QString stem = time.toString(QStringLiteral("hhmmsszzz"));
  return suffix > 0 ? QStringLiteral("%1_%2.png").arg(stem).arg(suffix) : stem + QStringLiteral(".png");
}

QString mediaFiles::recordingBaseName(const QTime &time, int suffix) {
  const QString stem = time.toString(QStringLiteral("hh_mm_ss"));
  return suffix > 0 ? QStringLiteral("%1_%2").arg(stem).arg(suffix) : stem;
}

bool mediaFiles::allDigits(const QStringRef &s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// For "090507042_12.PNG" with stemLength 9, stem is "090507042" and suffix is 12.
bool mediaFiles::splitName(const QString &fileName, const QString &ext, int stemLength, QStringRef *stem, int *suffix) {
  if (!fileName.endsWith(ext, Qt::CaseInsensitive)) return false;
  const QStringRef body = fileName.leftRef(fileName.size() - ext.size());
  if (body.size() < stemLength) return false;
  *stem = body.left(stemLength);
  const QStringRef rest = body.mid(stemLength);
  *suffix = 0;
  if (rest.isEmpty()) return true;
  if (rest.at(0) != QLatin1Char('_')) return false;
  const QStringRef digits = rest.mid(1);
  // The suffix is 1 to 3 digits with no leading zero, so "_0", "_01", "_1000" and a bare "_" are
  // all rejected.
  if (!allDigits(digits) || digits.size() > 3 || digits.at(0) == QLatin1Char('0')) return false;
  *suffix = digits.toInt();
  return true;
}

QTime mediaFiles::snapshotTime(const QString &fileName, int *suffix) {
  QStringRef stem;
  int n = 0;
  QTime t;
  // The stem must be all digits before it is read as a time, so no sign or space in it reaches
  // QTime::fromString.
  if (splitName(fileName, QStringLiteral(".png"), 9, &stem, &n) && allDigits(stem))
    t = QTime::fromString(stem.toString(), QStringLiteral("hhmmsszzz"));
  // A suffix is reported only together with a valid time, so a rejected name always yields 0.
  if (suffix) *suffix = t.isValid() ? n : 0;
  return t;
}

QTime mediaFiles::recordingTime(const QString &fileName, int *suffix) {
  // The plain form is tried first; the 'm' is quoted because in a QTime format m stands for
  // minutes.
  QTime t = QTime::fromString(fileName, QStringLiteral("hh_mm_ss.'m'p4"));
  if (t.isValid()) {
    if (suffix) *suffix = 0;
    return t;
  }
  // A second recording of the same second carries "_N" before the extension.
  QStringRef stem;
  int n = 0;
  if (splitName(fileName, QStringLiteral(".mp4"), 8, &stem, &n))
    t = QTime::fromString(stem.toString(), QStringLiteral("hh_mm_ss"));
  if (suffix) *suffix = t.isValid() ? n : 0;
  return t;
}

bool mediaFiles::parseSideFile(const QByteArray &bytes, QString *deviceName, qint64 *nameEnd) {
  // Four bytes are needed for the count. Without nameEnd the whole file must also fit within
  // MaxSideFileBytes.
  if (bytes.size() < 4 || (!nameEnd && bytes.size() > MaxSideFileBytes)) return false;
  const quint32 count = qFromBigEndian<quint32>(bytes.constData());
  const quint32 room = quint32(bytes.size() - 4);
  QString name;
  if (count == 0xFFFFFFFFu) {
    if (!nameEnd && bytes.size() != 4) return false;
  } else {
    // The count is in bytes of UTF-16 and must be even. Without nameEnd it must equal the
    // remaining bytes exactly; with nameEnd it need only fit in them. The name "ab" gives count 4,
    // 8 bytes in all.
    if (count % 2 != 0 || count > MaxSideFileBytes - 4 || (nameEnd ? count > room : count != room)) return false;
    name = QStringLiteral("");  // empty, not null
    name.resize(int(count / 2));
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData()) + 4;
    for (int i = 0; i < name.size(); ++i) name[i] = QChar(qFromBigEndian<quint16>(p + 2 * i));
  }
  if (deviceName) *deviceName = name;
  // For "ab" the name ends at 4 + 4 = 8; a null string ends right after the count, at 4.
  if (nameEnd) *nameEnd = 4 + (count == 0xFFFFFFFFu ? 0 : qint64(count));
  return true;
}
