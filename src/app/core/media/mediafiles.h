// What the media library reads back from the folder tree: the time and suffix in a file
// name, and the device name in a side file. Anything in those folders may have been put
// there by someone else, so these take any text or bytes. Qt Core only (no widgets, no
// settings), so the fuzz target of fuzz/ reaches them directly; mediaStore forwards to
// them. Pure functions: any thread; results are plain values owned by the caller.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringRef>
#include <QTime>

class mediaFiles {
 public:
  // A side file holds a short name; anything longer is not ours.
  static constexpr qint64 MaxSideFileBytes = 4 + 2 * 1024;

  static QString snapshotName(const QTime &time, int suffix = 0);       // "hhmmsszzz[_N].png"
  static QString recordingBaseName(const QTime &time, int suffix = 0);  // "hh_mm_ss[_N]"
  // The time in a file name; invalid when the name does not fit the pattern.
  static QTime snapshotTime(const QString &fileName, int *suffix = nullptr);
  static QTime recordingTime(const QString &fileName, int *suffix = nullptr);
  // "<stem>[_N]<ext>" (ext matched without case) with a stem of stemLength characters:
  // the stem and N (0 without "_N"; N is 1..999 without leading zero).
  static bool splitName(const QString &fileName, const QString &ext, int stemLength, QStringRef *stem, int *suffix);
  static bool allDigits(const QStringRef &s);

  // A side file's bytes: exactly one QDataStream QString (32-bit big-endian byte count,
  // UTF-16BE; 0xFFFFFFFF for a null string), at most MaxSideFileBytes. False for anything
  // else (deviceName untouched). With nameEnd, more may follow the string (bytes may then
  // be the file's first part only): *nameEnd is where it ends, and the caller decides what
  // may stand behind it (the recorder's sample index, while a recording is open).
  static bool parseSideFile(const QByteArray &bytes, QString *deviceName, qint64 *nameEnd = nullptr);
};
