// Recordings the program did not finish, as the media store meets them at the next start:
// one whose recording process was killed (the real recorder, its index in the side file),
// one cut short without an index, one whose index does not describe its media data, a
// finished one and one this program records right now. The repair completes what it can,
// leaves the rest as it is, and the store marks what is not whole as damaged.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/media/mediastore.h"
#include "core/startup/appsettings.h"
#include "ffmpeg_util.h"
#include "library/mediarepair.h"
#include "mediatree.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_repair.h"
#include "orva/media/recorder.h"
#include "orva/video.h"
#include "recordfeed.h"
#include "testsupport.h"

using namespace librarytest;

namespace {

mediaPlace placeIn(const QString &top) {
  return {top + QStringLiteral("/Pictures"), top + QStringLiteral("/Videos"), QStringLiteral("Location")};
}

// Feeds `frames` pictures and the sound between them to a recording.
void feed(void *h, int frames) { mediatest::feedAll(h, mediatest::makeFeed(frames, 1000, 25, 320, 180)); }

// A recording opened as the live view opens one (side file, index, thumbnail), whose
// process is then killed while it records.
recordingFiles killedRecording(const mediaPlace &place, const QString &device, const QTime &at) {
  const recordingFiles files =
      mediaStore::beginRecording(place, device, QStringLiteral("Front door"), QDateTime(QDate(2024, 5, 1), at));
  EXPECT_TRUE(files.ok()) << files.error.toStdString();
  EXPECT_TRUE(mediaStore::saveThumbnail(files, testPicture(QSize(320, 180), Qt::darkCyan)));
  const pid_t pid = fork();
  if (pid == 0) {
    void *h =
        OrvaStartRecordIndexed(QFile::encodeName(files.mp4).constData(), QFile::encodeName(files.base).constData());
    if (!h) _exit(3);
    feed(h, 150);
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  mediaStore::endRecording(files);  // a new start knows of no recording open
  return files;
}

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(RecordingRepair, WhatAKillLeftIsCompletedOrKeptAndMarkedDamaged) {
  QTemporaryDir top;
  ASSERT_TRUE(top.isValid());
  const mediaPlace place = placeIn(top.path());
  const QString day = mediaStore::videoUserFolder(place, QStringLiteral("2024-05-01"));

  const recordingFiles killed = killedRecording(place, QStringLiteral("CAM-1"), QTime(9, 0));
  // The same, with its index cut to its header: it no longer describes the media data.
  const recordingFiles lost = killedRecording(place, QStringLiteral("CAM-2"), QTime(9, 30));
  {
    QString name;
    qint64 at = -1;
    ASSERT_TRUE(mediaStore::readSideFile(lost.base, &name, &at));
    ASSERT_GE(at, 0);
    ASSERT_TRUE(QFile::resize(lost.base, at + 32));
  }
  // Cut short without an index (an older copy of the program), and a finished one.
  const QByteArray real = realRecording();
  writeRecording(day + QStringLiteral("/CAM-3"), QStringLiteral("10_00_00"), QStringLiteral("Old"), Qt::gray,
                 real.left(real.size() / 2));
  writeRecording(day + QStringLiteral("/CAM-3"), QStringLiteral("11_00_00"), QStringLiteral("Whole"));
  // One this program records now.
  const recordingFiles open = mediaStore::beginRecording(place, QStringLiteral("CAM-4"), QStringLiteral("Live"),
                                                         QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
  void *recording =
      OrvaStartRecordIndexed(QFile::encodeName(open.mp4).constData(), QFile::encodeName(open.base).constData());
  ASSERT_NE(recording, nullptr);
  feed(recording, 40);

  struct Case {
    const char *what;
    QString mp4;
    bool damagedBefore, damagedAfter, writing;
  };
  const QString cam3 = day + QStringLiteral("/CAM-3/");
  const std::vector<Case> cases = {
      {"killed while recording", killed.mp4, true, false, false},
      {"killed, its index cut short", lost.mp4, true, true, false},
      {"cut short without an index", cam3 + QStringLiteral("10_00_00.mp4"), true, true, false},
      {"finished", cam3 + QStringLiteral("11_00_00.mp4"), false, false, false},
      {"being recorded", open.mp4, false, false, true},
  };
  QMap<QString, QByteArray> before;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const recordingEntry e = mediaStore::readRecording(videoInfo::fromPath(c.mp4));
    EXPECT_TRUE(e.sideFileOk);
    EXPECT_EQ(e.damaged, c.damagedBefore) << "never listed as if whole";
    EXPECT_EQ(e.writing, c.writing);
    before.insert(c.mp4, bytesOf(c.mp4));
  }
  EXPECT_FALSE(mediatest::probeFile(killed.mp4.toStdString()).opened);

  appSettings().setValue(settingsKey::UpdataVideoDataList, QStringLiteral("not"));
  EXPECT_EQ(mediaRepair::unfinished(place.videoRoot), QStringList({killed.mp4, lost.mp4}));
  const repairReport report = mediaRepair::repairAll(place.videoRoot);
  EXPECT_EQ(report.completed, QStringList({killed.mp4}));
  EXPECT_EQ(report.damaged, QStringList({lost.mp4}));
  EXPECT_TRUE(report.deferred.isEmpty());
  EXPECT_EQ(appSettings().value(settingsKey::UpdataVideoDataList).toString(), QStringLiteral("yes"));

  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const recordingEntry e = mediaStore::readRecording(videoInfo::fromPath(c.mp4));
    EXPECT_EQ(e.damaged, c.damagedAfter);
    EXPECT_TRUE(e.sideFileOk);
    if (c.damagedAfter || c.writing || !c.damagedBefore) {
      EXPECT_EQ(bytesOf(c.mp4), before.value(c.mp4)) << "left as it was";
    }
  }
  // The completed recording plays, keeps its name and thumbnail, and is private.
  const recordingEntry done = mediaStore::readRecording(videoInfo::fromPath(killed.mp4));
  EXPECT_EQ(done.deviceName, QStringLiteral("Front door"));
  EXPECT_FALSE(done.indexed);
  EXPECT_TRUE(done.listable());
  EXPECT_EQ(QFileInfo(killed.base).size(), 4 + 2 * QStringLiteral("Front door").size());
  const mediatest::ProbeResult p = mediatest::probeFile(killed.mp4.toStdString());
  ASSERT_TRUE(p.opened) << p.error;
  EXPECT_GT(p.video.packets, 100);
  EXPECT_EQ(p.video.decoded, p.video.packets);
  EXPECT_EQ(p.video.decodeErrors, 0);
  EXPECT_TRUE(p.hasAudio);
  EXPECT_EQ(QFileInfo(killed.mp4).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());

  // The recording that goes on is finished as ever, and a second start finds nothing.
  EXPECT_EQ(OrvaStopRecord(recording), 0);
  mediaStore::endRecording(open);
  EXPECT_EQ(MP4_FileState(QFile::encodeName(open.mp4).constData()), MP4_FILE_COMPLETE);
  EXPECT_FALSE(mediaStore::readRecording(videoInfo::fromPath(open.mp4)).indexed);
  EXPECT_EQ(mediaRepair::unfinished(place.videoRoot), QStringList({lost.mp4}));
}

TEST(RecordingRepair, TheStartRepairRunsOnAThreadOfItsOwn) {
  QTemporaryDir top;
  ASSERT_TRUE(top.isValid());
  const mediaPlace place = placeIn(top.path());
  const recordingFiles killed = killedRecording(place, QStringLiteral("CAM-1"), QTime(8, 0));
  recordingRepairAtStart repair(place.videoRoot);
  ASSERT_TRUE(repair.wait(orvatest::kHangMs));
  EXPECT_EQ(repair.report().completed, QStringList({killed.mp4}));
  EXPECT_EQ(MP4_FileState(QFile::encodeName(killed.mp4).constData()), MP4_FILE_COMPLETE);
  // Nothing left to do.
  recordingRepairAtStart again(place.videoRoot);
  ASSERT_TRUE(again.wait(orvatest::kHangMs));
  EXPECT_TRUE(again.report().completed.isEmpty());
}
