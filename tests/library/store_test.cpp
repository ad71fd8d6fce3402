// The local media store: names and their collision suffixes, paths from outside text,
// side files (bytes and bounds), the rebuild flags, day listing, the newest-first merge,
// and deletes that remove exactly the chosen files and never prune above the roots.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/hub/camsdata.h"
#include "core/media/mediastore.h"
#include "core/startup/appsettings.h"
#include "mediatree.h"
#include "testsupport.h"

using namespace librarytest;

namespace {

// Hidden entries are included and sorted by name, so the lists below also catch side files and
// thumbnails that stay behind.
QStringList namesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// An absent key reads as an empty string, which the flag tests compare against.
QString flag(const char *key) { return appSettings().value(key).toString(); }

// Both media roots sit directly under top. The user folder defaults to the name the store uses
// when no one is logged in.
mediaPlace placeIn(const QString &top, const QString &user = QStringLiteral("Location")) {
  return {top + QStringLiteral("/Pictures"), top + QStringLiteral("/Videos"), user};
}

// The library's log lines while it lives: what the pages pass over is said there.
class libraryLog {
 public:
  // The previous handler is kept and put back by the destructor, which also empties the static
  // list so the next instance starts at zero. While an instance lives, messages of other
  // categories are dropped and not passed on.
  libraryLog() { m_old = qInstallMessageHandler(&libraryLog::collect); }
  ~libraryLog() {
    qInstallMessageHandler(m_old);
    lines().clear();
  }
  // The list is static because the handler is a plain function pointer with no object to write
  // into.
  static QStringList &lines() {
    static QStringList all;
    return all;
  }

 private:
  static void collect(QtMsgType, const QMessageLogContext &context, const QString &text) {
    if (context.category && QByteArray(context.category) == "orva.app.library") lines() << text;
  }
  QtMessageHandler m_old;
};

// ---- names ----

TEST(MediaStoreNames, FileNamesParseWithAndWithoutSuffix) {
  struct Case {
    const char *name;
    bool recording;
    // When the name is refused, suffix is expected to be 0. Since it starts at -1 below, each
    // refused case also proves that the parser writes the out-parameter.
    const char *time;  // "" when invalid
    int suffix;
  } cases[] = {
      {"093005042.png", false, "09:30:05.042", 0},
      {"093005042_1.png", false, "09:30:05.042", 1},
      {"093005042_999.PNG", false, "09:30:05.042", 999},
      {"093005042_01.png", false, "", 0},
      {"093005042_.png", false, "", 0},
      {"093005042_1000.png", false, "", 0},
      {"253005042.png", false, "", 0},
      {"09300504.png", false, "", 0},
      {"-093005042.png", false, "", 0},
      {"09_30_05.mp4", true, "09:30:05.000", 0},
      {"09_30_05_12.mp4", true, "09:30:05.000", 12},
      {"09_30_05.MP4", true, "09:30:05.000", 0},
      {"9_30_05.mp4", true, "", 0},
      {"09_30_05x.mp4", true, "", 0},
      {"09_61_05.mp4", true, "", 0},
      {"copy of clip.mp4", true, "", 0},
  };
  for (const Case &c : cases) {
    int suffix = -1;
    const QTime t = c.recording ? mediaStore::recordingTime(QString::fromUtf8(c.name), &suffix)
                                : mediaStore::snapshotTime(QString::fromUtf8(c.name), &suffix);
    EXPECT_EQ(t.isValid() ? t.toString(QStringLiteral("hh:mm:ss.zzz")).toStdString() : std::string(), c.time) << c.name;
    EXPECT_EQ(suffix, c.suffix) << c.name;
  }
  const QTime t(9, 30, 5, 42);
  EXPECT_EQ(mediaStore::snapshotName(t), QStringLiteral("093005042.png"));
  EXPECT_EQ(mediaStore::snapshotName(t, 2), QStringLiteral("093005042_2.png"));
  EXPECT_EQ(mediaStore::recordingBaseName(t), QStringLiteral("09_30_05"));
  EXPECT_EQ(mediaStore::recordingBaseName(t, 3), QStringLiteral("09_30_05_3"));
  // Only the file name's extension is cut, so the dot in the a.b folder is kept. A name with no
  // extension, or one that is only an extension, gives an empty string.
  EXPECT_EQ(mediaStore::sideFileOf(QStringLiteral("/a.b/c/09_30_05.mp4")), QStringLiteral("/a.b/c/09_30_05"));
  EXPECT_EQ(mediaStore::thumbnailOf(QStringLiteral("/a.b/c/09_30_05.mp4")), QStringLiteral("/a.b/c/09_30_05.png"));
  EXPECT_EQ(mediaStore::sideFileOf(QStringLiteral("/a.b/c/noextension")), QString());
  EXPECT_EQ(mediaStore::sideFileOf(QStringLiteral("/a.b/c/.mp4")), QString());
}

TEST(MediaStoreNames, OutsideTextNeverLeavesItsFolder) {
  struct Case {
    const char *user, *device;
    const char *userFolder, *deviceFolder;
  } cases[] = {
      {"", "CAM-1", "Location", "CAM-1"},
      {"demo@orvane.test", "NVR_3", "demo_40orvane.test", "NVR_5f3"},
      {"../..", "../../etc", ".._2f..", ".._2f.._2fetc"},
      {"..", ".", "_2e_2e", "_2e"},
      {"a/b c", "x\\y", "a_2fb_20c", "x_5cy"},
      {"用户", "摄像机", "_e7_94_a8_e6_88_b7", "_e6_91_84_e5_83_8f_e6_9c_ba"},
  };
  // The root has an empty user folder, which the check after the loop relies on.
  const mediaPlace root{QStringLiteral("/p"), QStringLiteral("/v"), QString()};
  for (const Case &c : cases) {
    mediaPlace p = root;
    p.user = mediaStore::userFolderName(QString::fromUtf8(c.user));
    EXPECT_EQ(p.user, QLatin1String(c.userFolder)) << c.user;
    EXPECT_EQ(mediaStore::deviceFolderName(QString::fromUtf8(c.device)), QLatin1String(c.deviceFolder)) << c.device;
    const QString folder = mediaStore::videoDeviceFolder(p, QStringLiteral("2024-03-07"), QString::fromUtf8(c.device));
    EXPECT_EQ(folder, QStringLiteral("/v/Orva Video/2024-03-07/%1/%2")
                          .arg(QLatin1String(c.userFolder), QLatin1String(c.deviceFolder)));
    // cleanPath leaves the folder unchanged only if no component was "." or "..", so escaping
    // can't climb out of the device folder.
    EXPECT_EQ(QDir::cleanPath(folder), folder) << "a component was . or ..";
  }
  EXPECT_EQ(mediaStore::videoDeviceFolder(root, QStringLiteral("2024-03-07"), QStringLiteral("x")), QString())
      << "no user folder";
  EXPECT_EQ(mediaStore::pictureFolder(mediaPlace{QString(), QString(), QStringLiteral("Location")},
                                      QStringLiteral("2024-03-07")),
            QString())
      << "no root: nothing may be written at the top of the file system";
}

TEST(MediaStoreNames, WritersAndReadersAgreeOnTheUserFolder) {
  // The hub's fields are set directly. Before login both writer and reader use the default folder;
  // after login both use the same escaped user name, so files written are found again.
  camsData hub(nullptr, false);
  hub.m_picturePath = QStringLiteral("/p");
  hub.m_videoPath = QStringLiteral("/v");
  EXPECT_EQ(mediaPlace::forWriter(&hub).user, QStringLiteral("Location"));
  EXPECT_EQ(mediaPlace::forReader(&hub).user, QStringLiteral("Location"));
  hub.m_userName = QStringLiteral("demo@orvane.test");
  hub.m_logined = true;
  EXPECT_EQ(mediaPlace::forWriter(&hub).user, QStringLiteral("demo_40orvane.test"));
  EXPECT_EQ(mediaPlace::forReader(&hub).user, QStringLiteral("demo_40orvane.test"));
  EXPECT_EQ(mediaPlace::forReader(&hub).videoRoot, QStringLiteral("/v"));
}

// ---- side files ----

TEST(MediaStoreSideFiles, BytesAreOneDataStreamString) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("09_30_05"));
  ASSERT_TRUE(mediaStore::writeSideFile(path, QString::fromUtf8("Cam 花")));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The expected bytes are one QString exactly as QDataStream writes it, so a side file can be
  // read with a plain QDataStream.
  EXPECT_EQ(f.readAll().toHex(), QByteArray("0000000a00430061006d002082b1"));
  f.close();
  QString name;
  ASSERT_TRUE(mediaStore::readSideFile(path, &name));
  EXPECT_EQ(name, QString::fromUtf8("Cam 花"));

  // What Qt's own stream writes is read back the same (a null string included).
  for (const QString &s : {QString(), QString(QLatin1String("")), QStringLiteral("Garden")}) {
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QDataStream stream(&out);
    stream << s;
    out.close();
    // The sentinel shows that the out-parameter is really overwritten, including with a null
    // string.
    QString back = QStringLiteral("unchanged");
    ASSERT_TRUE(mediaStore::readSideFile(path, &back));
    EXPECT_EQ(back, s);
    EXPECT_EQ(back.isNull(), s.isNull());
  }
}

TEST(MediaStoreSideFiles, GarbageIsRefusedWithinBounds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("side"));
  struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"short count", QByteArray::fromHex("000000")},
      {"odd count", QByteArray::fromHex("0000000300410042")},
      {"count beyond the file", QByteArray::fromHex("0000001000410042")},
      {"bytes after the string", QByteArray::fromHex("00000002004100")},
      {"huge count", QByteArray::fromHex("7fffffff0041")},
      {"null marker with more", QByteArray::fromHex("ffffffff0041")},
      {"oversized file", QByteArray::fromHex("00002800") + QByteArray(10240, 'a')},
      {"text", QByteArray("hello, this is not a side file\n")},
  };
  for (const Case &c : cases) {
    // After each refusal the name must be left untouched. The last two calls show that a null
    // out-parameter is accepted, and that a missing file or a folder is refused.
    ASSERT_TRUE(writeBytes(path, c.bytes));
    QString name = QStringLiteral("unchanged");
    EXPECT_FALSE(mediaStore::readSideFile(path, &name)) << c.what;
    EXPECT_EQ(name, QStringLiteral("unchanged")) << c.what;
  }
  EXPECT_FALSE(mediaStore::readSideFile(dir.filePath(QStringLiteral("absent")), nullptr));
  EXPECT_FALSE(mediaStore::readSideFile(dir.path(), nullptr)) << "a folder";
}

TEST(MediaStoreSideFiles, TheRecordersIndexMayFollowTheName) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("side"));
  // An index header (version 1) and one record, as the recorder appends them.
  const QByteArray index =
      QByteArray("ORVMP4IX") + QByteArray::fromHex("00000001") + QByteArray(20, '\0') + QByteArray(16, '\1');
  struct Case {
    const char *what;
    QByteArray bytes;
    bool ok;
    qint64 indexAt;
    QString name;
  } cases[] = {
      {"a name alone", QByteArray::fromHex("000000020041"), true, -1, QStringLiteral("A")},
      {"a name and the index", QByteArray::fromHex("000000020041") + index, true, 6, QStringLiteral("A")},
      {"no name and the index", QByteArray::fromHex("ffffffff") + index, true, 4, QString()},
      {"a name and the index's header only", QByteArray::fromHex("000000020041") + index.left(32), true, 6,
       QStringLiteral("A")},
      {"a name and half a header", QByteArray::fromHex("000000020041") + index.left(20), false, -1, QString()},
      {"an index of another version", QByteArray::fromHex("000000020041") + index.left(11) + "\x02" + index.mid(12),
       false, -1, QString()},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(writeBytes(path, c.bytes));
    QString name = QStringLiteral("unchanged");
    qint64 at = 99;
    EXPECT_EQ(mediaStore::readSideFile(path, &name, &at), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(at, c.indexAt) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
  }
}

// ---- writers ----

class MediaStoreWriters : public ::testing::Test {
 protected:
  // Both rebuild flags are removed first, so each test reads only what its own calls stored.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    appSettings s;
    s.remove(settingsKey::UpdataPicDataList);
    s.remove(settingsKey::UpdataVideoDataList);
  }
  QTemporaryDir dir;
  // This instant gives the snapshot name 093005042.png and the recording base 09_30_05.
  const QDateTime when{QDate(2024, 3, 7), QTime(9, 30, 5, 42)};
};

TEST_F(MediaStoreWriters, SnapshotsOfOneMillisecondNeverOverwrite) {
  const mediaPlace p = placeIn(dir.path());
  QString error;
  // The fourth argument marks a snapshot from the live view; only such a save sets the picture
  // flag when it had to make the folder.
  const QString first = mediaStore::saveSnapshot(p, testPicture(QSize(64, 48), Qt::red), when, true, &error);
  ASSERT_FALSE(first.isEmpty()) << error.toStdString();
  EXPECT_EQ(first, dir.path() + QStringLiteral("/Pictures/Orva Picture/2024-03-07/Location/093005042.png"));
  EXPECT_EQ(flag(settingsKey::UpdataPicDataList), QStringLiteral("yes")) << "the live view made the folder";

  appSettings().setValue(settingsKey::UpdataPicDataList, QStringLiteral("not"));
  // Two more files in the same millisecond get suffixes _1 and _2 instead of replacing the first.
  // A null image is stored as a 400x300 black picture, and reserving only creates an empty file
  // that a writer fills later by path.
  const QString second = mediaStore::saveSnapshot(p, QImage(), when, true);
  const QString third = mediaStore::reserveSnapshot(p, when, false);
  EXPECT_TRUE(second.endsWith(QStringLiteral("/093005042_1.png")));
  EXPECT_TRUE(third.endsWith(QStringLiteral("/093005042_2.png")));
  EXPECT_EQ(flag(settingsKey::UpdataPicDataList), QStringLiteral("not")) << "an existing folder leaves the flag";

  EXPECT_EQ(QImage(first).pixelColor(10, 10), QColor(Qt::red)) << "the first picture is intact";
  const QImage black(second);
  EXPECT_EQ(black.size(), QSize(400, 300));
  EXPECT_EQ(black.pixelColor(200, 150), QColor(Qt::black));
  EXPECT_EQ(QFileInfo(third).size(), 0) << "reserved for a writer that saves by path";
  // Discarding removes the reserved empty file, so only the two saved pictures are listed.
  mediaStore::discardSnapshot(third);
  EXPECT_EQ(mediaStore::pictureNames(QFileInfo(first).absolutePath(), false),
            QStringList({"093005042.png", "093005042_1.png"}));
}

TEST_F(MediaStoreWriters, RecordingsOfOneSecondGetTheirOwnBase) {
  const mediaPlace p = placeIn(dir.path(), QStringLiteral("demo_40orvane.test"));
  // The slash in the device name is escaped into CAM_2f1, so it can't add a folder level.
  const recordingFiles a = mediaStore::beginRecording(p, QStringLiteral("CAM/1"), QStringLiteral("Front"), when);
  ASSERT_TRUE(a.ok()) << a.error.toStdString();
  EXPECT_EQ(a.mp4,
            dir.path() + QStringLiteral("/Videos/Orva Video/2024-03-07/demo_40orvane.test/CAM_2f1/09_30_05.mp4"));
  EXPECT_EQ(flag(settingsKey::UpdataVideoDataList), QStringLiteral("yes"));
  EXPECT_TRUE(mediaStore::isRecordingOpen(a.mp4));
  writeBytes(a.mp4, "moov");

  appSettings().setValue(settingsKey::UpdataVideoDataList, QStringLiteral("not"));
  const recordingFiles b = mediaStore::beginRecording(p, QStringLiteral("CAM/1"), QStringLiteral("Front 2"), when);
  ASSERT_TRUE(b.ok());
  EXPECT_TRUE(b.base.endsWith(QStringLiteral("/09_30_05_1")));
  EXPECT_EQ(flag(settingsKey::UpdataVideoDataList), QStringLiteral("yes")) << "set for every file opened";
  QString name;
  ASSERT_TRUE(mediaStore::readSideFile(a.base, &name));
  EXPECT_EQ(name, QStringLiteral("Front")) << "the first side file is intact";
  ASSERT_TRUE(mediaStore::readSideFile(b.base, &name));
  EXPECT_EQ(name, QStringLiteral("Front 2"));

  // A thumbnail left from an older recording also keeps its base taken.
  writeBytes(a.base + QStringLiteral("_2.png"), "x");
  const recordingFiles c = mediaStore::beginRecording(p, QStringLiteral("CAM/1"), QStringLiteral("F"), when);
  EXPECT_TRUE(c.base.endsWith(QStringLiteral("/09_30_05_3")));

  EXPECT_TRUE(mediaStore::saveThumbnail(a, testPicture(QSize(32, 18), Qt::blue)));
  EXPECT_FALSE(QImage(a.thumbnail).isNull());
  mediaStore::endRecording(a);
  EXPECT_FALSE(mediaStore::isRecordingOpen(a.mp4));
  // The recorder could not open b's MP4: only its side file goes.
  mediaStore::abandonRecording(b);
  mediaStore::abandonRecording(c);
  EXPECT_FALSE(QFileInfo::exists(b.base));
  EXPECT_TRUE(QFileInfo::exists(a.base));
  EXPECT_EQ(namesIn(QFileInfo(a.mp4).absolutePath()),
            QStringList({"09_30_05", "09_30_05.mp4", "09_30_05.png", "09_30_05_2.png"}));
}

// What the program writes under the media folders is the owner's alone whatever the umask:
// its folders 0700 (one an earlier version left 0755 too), its files 0600. Another local
// user, where the test may become one, reads none of them.
TEST_F(MediaStoreWriters, WhatTheProgramWritesIsTheOwnersAlone) {
  // Under umask 022, files would come out 0644 and folders 0755, so the modes checked below must
  // have been set explicitly. The top video folder was made 0755 beforehand and must come back as
  // 0700.
  const mode_t before = umask(022);
  ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);  // others may pass
  const mediaPlace p = placeIn(dir.path(), QStringLiteral("ann"));
  ASSERT_TRUE(QDir().mkpath(p.videoRoot + QStringLiteral("/Orva Video")));
  ASSERT_EQ(chmod(QFile::encodeName(p.videoRoot + QStringLiteral("/Orva Video")).constData(), 0755), 0);
  const QString snapshot = mediaStore::saveSnapshot(p, testPicture(QSize(64, 48), Qt::red), when, true);
  ASSERT_FALSE(snapshot.isEmpty());
  const recordingFiles r = mediaStore::beginRecording(p, QStringLiteral("CAM-1"), QStringLiteral("Front"), when);
  ASSERT_TRUE(r.ok()) << r.error.toStdString();
  ASSERT_TRUE(mediaStore::saveThumbnail(r, testPicture(QSize(32, 18), Qt::blue)));
  const QString side = r.base + QStringLiteral("_side");
  ASSERT_TRUE(mediaStore::writeSideFile(side, QStringLiteral("Front")));
  const QString videoDay = p.videoRoot + QStringLiteral("/Orva Video/2024-03-07");
  const QString pictureDay = p.pictureRoot + QStringLiteral("/Orva Picture/2024-03-07");
  struct Case {
    QString path;
    int mode;
  } cases[] = {
      {p.pictureRoot + QStringLiteral("/Orva Picture"), 0700},
      {pictureDay, 0700},
      {pictureDay + QStringLiteral("/ann"), 0700},
      {snapshot, 0600},
      {p.videoRoot + QStringLiteral("/Orva Video"), 0700},
      {videoDay, 0700},
      {videoDay + QStringLiteral("/ann"), 0700},
      {videoDay + QStringLiteral("/ann/CAM-1"), 0700},
      {r.base, 0600},
      {r.thumbnail, 0600},
      {side, 0600},
  };
  for (const Case &c : cases) {
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(c.path).constData(), &st), 0) << c.path.toStdString();
    EXPECT_EQ(int(st.st_mode & 0777), c.mode) << c.path.toStdString();
  }
  umask(before);
  // The first file is left readable to others, so a successful cat by the other user proves the
  // check can read at all. The program's files must then all fail.
  if (geteuid() != 0) return;  // becoming another user needs root
  // Another user reads nothing of it; a file left open to others shows the check reads.
  const QString open = dir.filePath(QStringLiteral("open.txt"));
  ASSERT_TRUE(writeBytes(open, "anyone"));
  ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0644), 0);
  auto asNobody = [](const QString &path) {
    QProcess p;
    p.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "cat", path});
    return p.waitForFinished(orvatest::kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  EXPECT_TRUE(asNobody(open));
  for (const QString &file : {snapshot, r.base, r.thumbnail, side}) EXPECT_FALSE(asNobody(file)) << file.toStdString();
}

TEST_F(MediaStoreWriters, AFolderThatCannotBeMadeSaysNot) {
  // The root is a file: nothing can be made below it.
  ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("Pictures")), "file"));
  ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("Videos")), "file"));
  const mediaPlace p = placeIn(dir.path());
  QString error;
  // The failed live-view save and the failed recording each leave their flag reading "not". A
  // replay snapshot, where the fourth argument is false, fails without touching the flag even when
  // it says yes.
  EXPECT_TRUE(mediaStore::saveSnapshot(p, QImage(), when, true, &error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(flag(settingsKey::UpdataPicDataList), QStringLiteral("not"));
  const recordingFiles r = mediaStore::beginRecording(p, QStringLiteral("CAM-1"), QStringLiteral("x"), when);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(flag(settingsKey::UpdataVideoDataList), QStringLiteral("not"));
  // Replay snapshots leave the flag alone.
  appSettings().setValue(settingsKey::UpdataPicDataList, QStringLiteral("yes"));
  EXPECT_TRUE(mediaStore::saveSnapshot(p, QImage(), when, false).isEmpty());
  EXPECT_EQ(flag(settingsKey::UpdataPicDataList), QStringLiteral("yes"));
}

TEST_F(MediaStoreWriters, FlagsAreTakenOnlyForAnExactYes) {
  struct Case {
    const char *stored;
    bool taken;
    const char *after;
  } cases[] = {
      {"yes", true, "not"}, {"YES", false, "YES"}, {"not", false, "not"}, {"", false, ""}, {nullptr, false, ""}};
  for (const Case &c : cases) {
    {
      appSettings s;
      if (c.stored)
        s.setValue(settingsKey::UpdataVideoDataList, QString::fromLatin1(c.stored));
      else
        s.remove(settingsKey::UpdataVideoDataList);
    }
    EXPECT_EQ(mediaStore::takeRebuild(mediaKind::Video), c.taken) << (c.stored ? c.stored : "(absent)");
    EXPECT_EQ(flag(settingsKey::UpdataVideoDataList), QLatin1String(c.after));
  }
}

// ---- readers ----

TEST(MediaStoreReaders, DaysOfTheUserNewestFirst) {
  QTemporaryDir dir;
  const mediaTree t = makeTree(dir.path());
  const mediaPlace local = placeIn(dir.path());
  const mediaPlace demo = placeIn(dir.path(), QStringLiteral("demo_40orvane.test"));
  // A day that holds only hidden entries is kept (and not listed).
  QDir().mkpath(t.pictureRoot + QStringLiteral("/Orva Picture/2024-03-10/.thumbnails"));

  EXPECT_EQ(mediaStore::dayFolders(mediaKind::Picture, t.pictureRoot),
            QStringList({"2024-03-10", "2024-03-09", "2024-03-08", "2024-03-07", "2024-03-06", "2024-03-05"}));
  // The last argument lets userDays remove empty days: 2024-03-08 survives the call with false and
  // is gone after the call with true. A missing user or a missing root yields an empty list.
  EXPECT_EQ(mediaStore::userDays(mediaKind::Picture, local, false),
            QStringList({"2024-03-09", "2024-03-06", "2024-03-05"}));
  EXPECT_TRUE(QFileInfo::exists(t.pictureRoot + QStringLiteral("/Orva Picture/2024-03-08")));
  EXPECT_EQ(mediaStore::userDays(mediaKind::Picture, demo, true), QStringList({"2024-03-07", "2024-03-06"}));
  EXPECT_FALSE(QFileInfo::exists(t.pictureRoot + QStringLiteral("/Orva Picture/2024-03-08"))) << "empty day removed";
  EXPECT_TRUE(QFileInfo::exists(t.pictureRoot + QStringLiteral("/Orva Picture/2024-03-10")));
  EXPECT_EQ(mediaStore::userDays(mediaKind::Video, local, true), QStringList({"2024-03-06", "2024-03-05"}));
  EXPECT_EQ(mediaStore::userDays(mediaKind::Video, placeIn(dir.path(), QStringLiteral("nobody")), false),
            QStringList());
  EXPECT_EQ(mediaStore::userDays(mediaKind::Video, placeIn(dir.path() + QStringLiteral("/nowhere")), false),
            QStringList());
}

TEST(MediaStoreReaders, PictureNamesKeepTimeOrderAcrossSuffixes) {
  QTemporaryDir dir;
  for (const char *n : {"093005042_10.png", "093005042.png", "093005042_2.png", "080000000.PNG", "note.txt"})
    writeBytes(dir.filePath(QString::fromLatin1(n)), "x");
  QDir().mkpath(dir.filePath(QStringLiteral("folder.png")));
  writeBytes(dir.filePath(QStringLiteral(".hidden.png")), "x");
  // Names are ordered by parsed time and then by numeric suffix, so _2 comes before _10. The text
  // file, the folder named like a picture and the hidden file are left out, and the upper-case
  // extension is kept. With true the order is reversed.
  EXPECT_EQ(mediaStore::pictureNames(dir.path(), false),
            QStringList({"080000000.PNG", "093005042.png", "093005042_2.png", "093005042_10.png"}));
  EXPECT_EQ(mediaStore::pictureNames(dir.path(), true).first(), QStringLiteral("093005042_10.png"));
}

TEST(MediaStoreReaders, MergeKeepsTheDayNewestFirst) {
  auto v = [](const char *path) { return videoInfo::fromPath(QString::fromLatin1(path)); };
  auto paths = [](const QList<videoInfo> &l) {
    QStringList out;
    for (const videoInfo &i : l) out << i.path;
    return out;
  };
  QList<videoInfo> day;
  // Each call merges one device's list into the day. On equal times the entry from the later call
  // comes first, as with b/12_00_00 before a/12_00_00. Names that parse to no time go last, again
  // with the later call first, so b/x comes before a/copy.
  mediaStore::mergeNewestFirst(day, {v("a/12_00_00.mp4"), v("a/10_00_00.mp4"), v("a/copy.mp4")});
  mediaStore::mergeNewestFirst(day, {v("b/12_30_00.mp4"), v("b/12_00_00.mp4"), v("b/11_00_00.mp4"), v("b/x.mp4")});
  mediaStore::mergeNewestFirst(day, {v("c/10_00_00_1.mp4"), v("c/09_00_00.mp4")});
  EXPECT_EQ(paths(day), QStringList({"b/12_30_00.mp4", "b/12_00_00.mp4", "a/12_00_00.mp4", "b/11_00_00.mp4",
                                     "c/10_00_00_1.mp4", "a/10_00_00.mp4", "c/09_00_00.mp4", "b/x.mp4", "a/copy.mp4"}))
      << "equal times: the later-found first; names that are no time last";
}

TEST(MediaStoreReaders, RecordingsOfSeveralDevicesInterleave) {
  QTemporaryDir dir;
  makeTree(dir.path());
  const mediaPlace p = placeIn(dir.path());
  QStringList got;
  for (const videoInfo &v : mediaStore::dayRecordings(p, QStringLiteral("2024-03-05")))
    got << QFileInfo(v.path).dir().dirName() + QLatin1Char('/') + QFileInfo(v.path).fileName();
  // Both devices' recordings of one day come out in a single list, newest first.
  EXPECT_EQ(got, QStringList({"CAM-2/12_00_00.mp4", "CAM-1/11_00_00.mp4", "CAM-2/10_00_00.mp4", "CAM-1/09_00_00.mp4"}));
  const recordingEntry e =
      mediaStore::readRecording(mediaStore::dayRecordings(p, QStringLiteral("2024-03-05")).first());
  EXPECT_TRUE(e.listable());
  EXPECT_EQ(e.deviceName, QString::fromUtf8("Garden 花园"));
}

TEST(MediaStoreReaders, WhatARecordingNeedsToBeListed) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Orva Video/2024-03-07/Location/CAM-1"));
  // Each recording is damaged in one way: its thumbnail, its side file's content or its side file
  // is missing. The open recording is made under another root so the listing here can't see it.
  writeRecording(folder, QStringLiteral("08_00_00"), QStringLiteral("ok"));
  writeRecording(folder, QStringLiteral("09_00_00"), QStringLiteral("no thumbnail"), QColor());
  writeRecording(folder, QStringLiteral("10_00_00"), QStringLiteral("bad side"));
  writeBytes(folder + QStringLiteral("/10_00_00"), "garbage garbage");
  writeRecording(folder, QStringLiteral("11_00_00"), QStringLiteral("no side"));
  QFile::remove(folder + QStringLiteral("/11_00_00"));
  const recordingFiles open =
      mediaStore::beginRecording(placeIn(dir.path() + QStringLiteral("/x")), QStringLiteral("CAM-1"),
                                 QStringLiteral("open"), QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
  ASSERT_TRUE(open.ok());
  writeBytes(open.mp4, "partial");

  struct Case {
    QString mp4;
    bool listable, sideOk, thumbnail;
    int logged;
  } cases[] = {
      {folder + QStringLiteral("/08_00_00.mp4"), true, true, true, 0},
      {folder + QStringLiteral("/09_00_00.mp4"), false, true, false, 0},  // stopped before its first picture
      {folder + QStringLiteral("/10_00_00.mp4"), true, false, true, 1},
      {folder + QStringLiteral("/11_00_00.mp4"), false, false, true, 1},
      {open.mp4, false, true, false, 0},
  };
  for (const Case &c : cases) {
    // A new log per case makes the count cover that one read only.
    libraryLog log;
    const recordingEntry e = mediaStore::readRecording(videoInfo::fromPath(c.mp4));
    EXPECT_EQ(e.listable(), c.listable) << c.mp4.toStdString();
    EXPECT_EQ(e.sideFileOk, c.sideOk) << c.mp4.toStdString();
    EXPECT_EQ(e.hasThumbnail, c.thumbnail) << c.mp4.toStdString();
    EXPECT_EQ(log.lines().size(), c.logged) << c.mp4.toStdString();
  }
  // Once its first picture is stored it is listed while still being written.
  ASSERT_TRUE(mediaStore::saveThumbnail(open, testPicture(QSize(32, 18), Qt::green)));
  EXPECT_TRUE(mediaStore::readRecording(videoInfo::fromPath(open.mp4)).listable());
  mediaStore::endRecording(open);
}

TEST(MediaStoreReaders, AnUnreadableFolderIsReportedNotFatal) {
  QTemporaryDir dir;
  const mediaTree t = makeTree(dir.path());
  const QString day = t.videoRoot + QStringLiteral("/Orva Video/2024-03-05");
  const QString device = t.videoRoot + QStringLiteral("/Orva Video/2024-03-06/Location/CAM-1");
  permissionsCount strict;
  // Not every user is stopped by folder permissions; then the test can't make a folder unreadable
  // and is skipped.
  if (!strict.effective()) GTEST_SKIP() << "folder permissions are not enforced for this user";
  ::chmod(QFile::encodeName(day).constData(), 0);
  ::chmod(QFile::encodeName(device).constData(), 0);
  libraryLog log;
  // The unreadable day is left out and the unreadable device folder yields no recordings; each is
  // logged once and neither aborts the listing.
  EXPECT_EQ(mediaStore::userDays(mediaKind::Video, placeIn(dir.path()), true), QStringList({"2024-03-06"}));
  EXPECT_TRUE(mediaStore::dayRecordings(placeIn(dir.path()), QStringLiteral("2024-03-06")).isEmpty());
  ::chmod(QFile::encodeName(day).constData(), 0700);
  ::chmod(QFile::encodeName(device).constData(), 0700);
  // The permissions are restored before any assertion can end the test early, so the temporary
  // folder can still be removed.
  ASSERT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();
  EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("2024-03-05"))) << log.lines()[0].toStdString();
  EXPECT_TRUE(log.lines()[1].endsWith(QStringLiteral("CAM-1 cannot be read"))) << log.lines()[1].toStdString();
  EXPECT_TRUE(QFileInfo::exists(day)) << "an unreadable day is never removed as empty";
}

// ---- deleting ----

TEST(MediaStoreDeletes, RemovingRecordingsPrunesUpToTheVideoFolder) {
  QTemporaryDir dir;
  const mediaTree t = makeTree(dir.path());
  const QString vid = t.videoRoot + QStringLiteral("/Orva Video");

  // One of two in a device folder: the folder stays.
  removeResult r = mediaStore::removeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-1/09_00_00.mp4"));
  EXPECT_TRUE(r.removed) << r.error.toStdString();
  EXPECT_TRUE(r.prunedFolders.isEmpty());
  EXPECT_EQ(namesIn(vid + QStringLiteral("/2024-03-05/Location/CAM-1")),
            QStringList({"11_00_00", "11_00_00.mp4", "11_00_00.png"}));

  // The last of a device whose user folder still holds another device.
  r = mediaStore::removeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-1/11_00_00.mp4"));
  // Pruned folders are reported innermost first.
  EXPECT_EQ(r.prunedFolders, QStringList({vid + QStringLiteral("/2024-03-05/Location/CAM-1")}));

  // The last recording of the last day of every user: device, user and day folders go,
  // "Orva Video", the root and the sentinel beside it stay.
  for (const char *p : {"2024-03-05/Location/CAM-2/10_00_00.mp4", "2024-03-05/Location/CAM-2/12_00_00.mp4",
                        "2024-03-06/Location/CAM-1/08_15_00.mp4", "2024-03-06/demo_40orvane.test/CAM-9/07_00_00.mp4",
                        "2024-03-07/other/CAM-1/06_00_00.mp4"}) {
    r = mediaStore::removeRecording(vid + QLatin1Char('/') + QLatin1String(p));
    EXPECT_TRUE(r.removed) << p;
  }
  EXPECT_EQ(r.prunedFolders,
            QStringList({vid + QStringLiteral("/2024-03-07/other/CAM-1"), vid + QStringLiteral("/2024-03-07/other"),
                         vid + QStringLiteral("/2024-03-07")}));
  // The pruning climbs only through the removed file's own folders, so an empty day elsewhere is
  // left for userDays to remove.
  EXPECT_EQ(namesIn(vid), QStringList({"2024-03-08"})) << "an empty day is the day list's to remove";
  EXPECT_TRUE(QFileInfo(t.videoRoot).isDir());
  EXPECT_TRUE(QFileInfo::exists(t.sentinel));
  EXPECT_EQ(namesIn(dir.path()), QStringList({"Pictures", "Videos", "sentinel.txt"}));

  // The very last recording: "Orva Video" goes with its last day, and the video folder
  // when that is then empty; the folder holding it stays.
  ASSERT_TRUE(QDir().rmdir(vid + QStringLiteral("/2024-03-08")));
  writeRecording(vid + QStringLiteral("/2024-03-09/Location/CAM-1"), QStringLiteral("05_00_00"), QStringLiteral("x"));
  r = mediaStore::removeRecording(vid + QStringLiteral("/2024-03-09/Location/CAM-1/05_00_00.mp4"));
  // Once the last day goes, the top video folder and then the video root are empty and removed
  // too. Pruning stops at the folder holding the root, which the sentinel shows.
  EXPECT_EQ(r.prunedFolders, QStringList({vid + QStringLiteral("/2024-03-09/Location/CAM-1"),
                                          vid + QStringLiteral("/2024-03-09/Location"),
                                          vid + QStringLiteral("/2024-03-09"), vid, t.videoRoot}));
  EXPECT_FALSE(QFileInfo::exists(t.videoRoot));
  EXPECT_TRUE(QFileInfo::exists(t.sentinel));
  EXPECT_EQ(namesIn(dir.path()), QStringList({"Pictures", "sentinel.txt"}));

  // A video folder that still holds something of the user's stays.
  QDir().mkpath(t.videoRoot);
  writeBytes(t.videoRoot + QStringLiteral("/mine.txt"), "x");
  writeRecording(vid + QStringLiteral("/2024-03-10/Location/CAM-1"), QStringLiteral("05_00_00"), QStringLiteral("x"));
  r = mediaStore::removeRecording(vid + QStringLiteral("/2024-03-10/Location/CAM-1/05_00_00.mp4"));
  // Four folders go (device, user, day and the top video folder), but the root still holds
  // mine.txt and stays.
  EXPECT_EQ(r.prunedFolders.size(), 4);
  EXPECT_EQ(namesIn(t.videoRoot), QStringList({"mine.txt"}));
}

TEST(MediaStoreDeletes, FailuresAndRefusalsLeaveEverything) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Videos/Orva Video/2024-03-07/Location/CAM-1"));
  writeRecording(folder, QStringLiteral("08_00_00"), QStringLiteral("x"));
  writeBytes(folder + QStringLiteral("/09_00_00"), QByteArray());
  writeBytes(folder + QStringLiteral("/09_00_00.png"), QByteArray());

  struct Case {
    const char *what;
    QString path;
  } cases[] = {
      {"already gone", folder + QStringLiteral("/09_00_00.mp4")},
      {"not a recording", folder + QStringLiteral("/08_00_00.png")},
      {"a folder", dir.filePath(QStringLiteral("Videos/x.mp4"))},
  };
  QDir().mkpath(dir.filePath(QStringLiteral("Videos/x.mp4")));
  for (const Case &c : cases) {
    const removeResult r = mediaStore::removeRecording(c.path);
    EXPECT_FALSE(r.removed) << c.what;
    EXPECT_FALSE(r.error.isEmpty()) << c.what;
  }
  EXPECT_EQ(namesIn(folder).size(), 5) << "the side file and thumbnail of a failed removal stay";

  const recordingFiles open = mediaStore::beginRecording(
      placeIn(dir.path()), QStringLiteral("CAM-1"), QStringLiteral("x"), QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
  writeBytes(open.mp4, "partial");
  // A recording that is still open is refused, with its file name in the error, and becomes
  // removable only after endRecording.
  const removeResult r = mediaStore::removeRecording(open.mp4);
  EXPECT_FALSE(r.removed) << "being written";
  EXPECT_TRUE(r.error.contains(QStringLiteral("10_00_00.mp4")));
  EXPECT_TRUE(QFileInfo::exists(open.mp4));
  mediaStore::endRecording(open);
  EXPECT_TRUE(mediaStore::removeRecording(open.mp4).removed);

  // A recording outside the store's shape is removed without pruning anything.
  writeRecording(dir.filePath(QStringLiteral("loose")), QStringLiteral("clip"), QStringLiteral("x"));
  // A recording outside the store's folder layout is removed, but its folder is kept and nothing
  // is pruned.
  const removeResult loose = mediaStore::removeRecording(dir.filePath(QStringLiteral("loose/clip.mp4")));
  EXPECT_TRUE(loose.removed);
  EXPECT_TRUE(loose.prunedFolders.isEmpty());
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("loose"))).isDir());
}

TEST(MediaStoreDeletes, SnapshotsRemoveOnlyTheirFile) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("Pictures/Orva Picture/2024-03-07/Location"));
  writePng(folder + QStringLiteral("/080000000.png"), Qt::red);
  EXPECT_TRUE(mediaStore::removeSnapshot(folder + QStringLiteral("/080000000.png")).removed);
  EXPECT_TRUE(QFileInfo(folder).isDir()) << "snapshot deletes prune nothing";
  // A second removal fails and names the file in its error; a folder passed as a snapshot is
  // refused.
  const removeResult gone = mediaStore::removeSnapshot(folder + QStringLiteral("/080000000.png"));
  EXPECT_FALSE(gone.removed);
  EXPECT_TRUE(gone.error.contains(QStringLiteral("080000000.png")));
  EXPECT_FALSE(mediaStore::removeSnapshot(dir.filePath(QStringLiteral("Pictures"))).removed);
}

TEST(MediaStoreDeletes, PruningNeverLeavesItsStop) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("stop/a/b/c")));
  QDir().mkpath(dir.filePath(QStringLiteral("other")));
  // Nothing is pruned when the start is outside the stop, is the stop itself, or is a sibling
  // whose name merely begins with the stop's name.
  EXPECT_TRUE(mediaStore::pruneEmptyFolders(dir.filePath(QStringLiteral("other")), dir.filePath(QStringLiteral("stop")))
                  .isEmpty());
  EXPECT_TRUE(mediaStore::pruneEmptyFolders(dir.filePath(QStringLiteral("stop")), dir.filePath(QStringLiteral("stop")))
                  .isEmpty());
  EXPECT_TRUE(mediaStore::pruneEmptyFolders(dir.filePath(QStringLiteral("stopx")), dir.filePath(QStringLiteral("stop")))
                  .isEmpty());
  // From stop/a/b/c the three folders c, b and a are removed, and the stop itself stays.
  EXPECT_EQ(
      mediaStore::pruneEmptyFolders(dir.filePath(QStringLiteral("stop/a/b/c")), dir.filePath(QStringLiteral("stop")))
          .size(),
      3);
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("stop"))).isDir());
  EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("other"))).isDir());
}

}  // namespace
