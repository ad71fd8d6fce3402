// Recordings the program did not finish (it was killed, crashed or lost power while
// recording): at start every recording of the video folder whose side file still holds the
// recorder's sample index is completed from its media data (MP4Repair, orva/media/
// mp4_repair.h), off the GUI thread. What cannot be completed stays on the disk as it is;
// the recording pages mark it damaged (recordingEntry::damaged).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>

struct MP4RepairResult;

struct repairReport {
  QStringList completed;  // MP4 paths that are whole now
  QStringList damaged;    // left as they were: they cannot be completed
  QStringList deferred;   // could not be tried now (I/O, no room): tried again next start
};

class mediaRepair {
 public:
  // The recordings under <videoRoot>/Orva Video (every day, user and device folder) whose
  // side file holds a sample index and that no recorder of this program writes.
  static QStringList unfinished(const QString &videoRoot);
  // Completes one recording from its side file's index; MP4_REPAIR_*. A recording this
  // program writes now is left alone (MP4_REPAIR_FAILED).
  static int repairOne(const QString &mp4Path, MP4RepairResult *result = nullptr);
  // Every unfinished recording under videoRoot, stopping between files once *stop is set.
  // Sets the recording pages' rebuild flag when a recording was completed. Any thread.
  static repairReport repairAll(const QString &videoRoot, const std::atomic<bool> *stop = nullptr);
};

// repairAll on a thread of its own, started by the constructor; the destructor asks it to
// stop after the recording in hand and waits for it (one recording: a second or two).
class recordingRepairAtStart : public QThread {
  Q_OBJECT
 public:
  explicit recordingRepairAtStart(const QString &videoRoot, QObject *parent = nullptr);
  ~recordingRepairAtStart() override;
  // Read after finished().
  repairReport report() const { return m_report; }

 protected:
  void run() override;

 private:
  const QString m_root;
  std::atomic<bool> m_stop{false};
  repairReport m_report;
};
