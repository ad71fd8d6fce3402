/*
 * Finds and completes recordings left unfinished. unfinished walks the day, user and device
 * folders for MP4 files whose side file still holds a sample index. repairOne claims one such
 * file, runs MP4Repair on it and releases it, and repairAll sorts the outcomes into a report.
 * recordingRepairAtStart runs repairAll on a thread of its own from construction to destruction.
 */
#include "library/mediarepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/kit/applog.h"
#include "core/media/mediastore.h"
#include "orva/media/mp4_repair.h"

namespace {

QStringList subfolders(const QString &folder) {
  // Folders only, without . and .., sorted by name, so the walk order is stable.
  return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

QStringList mediaRepair::unfinished(const QString &videoRoot) {
  QStringList out;
  const QString collection = mediaStore::collectionFolder(mediaKind::Video, videoRoot);
  // No collection folder, or a path that is not a folder, gives an empty list.
  if (collection.isEmpty() || !QFileInfo(collection).isDir()) return out;
  // <collection>/<day>/<user>/<device>/<recording>.mp4, whoever's day and user it is.
  for (const QString &day : subfolders(collection)) {
    const QString dayPath = collection + QLatin1Char('/') + day;
    for (const QString &user : subfolders(dayPath)) {
      const QString userPath = dayPath + QLatin1Char('/') + user;
      for (const QString &device : subfolders(userPath)) {
        const QString folder = userPath + QLatin1Char('/') + device;
        for (const QString &name : QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name)) {
          const QString mp4 = folder + QLatin1Char('/') + name;
          const QString side = mediaStore::sideFileOf(mp4);
          qint64 indexAt = -1;
          // A recording without a side file, or one still open, is passed over; indexAt starts at
          // -1, so a side file that gives no index never counts.
          if (side.isEmpty() || mediaStore::isRecordingOpen(mp4)) continue;
          if (mediaStore::readSideFile(side, nullptr, &indexAt) && indexAt >= 0) out << mp4;
        }
      }
    }
  }
  return out;
}

int mediaRepair::repairOne(const QString &mp4Path, MP4RepairResult *result) {
  const QString side = mediaStore::sideFileOf(mp4Path);
  qint64 indexAt = -1;
  if (side.isEmpty() || !mediaStore::readSideFile(side, nullptr, &indexAt) || indexAt < 0) return MP4_REPAIR_DAMAGED;
  // A failed claim returns before MP4Repair runs; a granted claim is released right after it,
  // whatever it returned.
  if (!mediaStore::claimRecording(mp4Path)) return MP4_REPAIR_FAILED;
  const int rc =
      MP4Repair(QFile::encodeName(mp4Path).constData(), QFile::encodeName(side).constData(), indexAt, result);
  mediaStore::releaseRecording(mp4Path);
  switch (rc) {
    case MP4_REPAIR_DONE: qCInfo(lcLibrary) << "media library: completed the unfinished recording" << mp4Path; break;
    case MP4_REPAIR_WHOLE: break;
    case MP4_REPAIR_DAMAGED:
      qCWarning(lcLibrary) << "media library: the unfinished recording" << mp4Path
                           << "cannot be completed; kept as it is";
      break;
    default: qCWarning(lcLibrary) << "media library: the unfinished recording" << mp4Path << "could not be tried now";
  }
  return rc;
}

repairReport mediaRepair::repairAll(const QString &videoRoot, const std::atomic<bool> *stop) {
  repairReport report;
  for (const QString &mp4 : unfinished(videoRoot)) {
    // Checked before each file, so the file in hand is always finished.
    if (stop && stop->load()) break;
    switch (repairOne(mp4)) {
      case MP4_REPAIR_DONE:
      // A file that was already whole counts as completed too.
      case MP4_REPAIR_WHOLE: report.completed << mp4; break;
      case MP4_REPAIR_DAMAGED: report.damaged << mp4; break;
      default: report.deferred << mp4;
    }
  }
  // The rebuild flag is only set when at least one recording was completed.
  if (!report.completed.isEmpty()) mediaStore::markRebuild(mediaKind::Video, true);
  return report;
}

recordingRepairAtStart::recordingRepairAtStart(const QString &videoRoot, QObject *parent)
    : QThread(parent), m_root(videoRoot) {
  setObjectName(QStringLiteral("recordingRepair"));
  start(QThread::LowPriority);
}

recordingRepairAtStart::~recordingRepairAtStart() {
  // Stop first, then wait: run reads m_root and m_stop and writes m_report, which must outlive it.
  m_stop.store(true);
  wait();
}

void recordingRepairAtStart::run() { m_report = mediaRepair::repairAll(m_root, &m_stop); }
