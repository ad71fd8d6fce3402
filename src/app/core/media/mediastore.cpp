/*
 * Lays out the media tree on disk: a collection folder under each root, then a yyyy-MM-dd day
 * folder, a user folder, and for videos a device folder. Writers claim names with firstFree, which
 * creates files exclusively, so two saves in one second get different suffixes. Each recording
 * stays in a process-wide set of open MP4 paths from beginRecording until endRecording,
 * discardRecording or abandonRecording. readRecording and removeRecording consult that set. The
 * readers list days, pictures and recordings, test folders with opendir, log what they skip
 * through note, and keep going.
 */
#include "core/media/mediastore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSet>
#include <QtEndian>
#include <algorithm>
#include <dirent.h>

#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "core/kit/privatefiles.h"
#include "core/media/mediafiles.h"
#include "core/startup/appsettings.h"
#include "orva/media/mp4_repair.h"

namespace {

// Pictures use one settings key; every other kind uses the video key.
const char *flagKey(mediaKind kind) {
  return kind == mediaKind::Picture ? settingsKey::UpdataPicDataList : settingsKey::UpdataVideoDataList;
}

// The recordings this program writes now (cleaned absolute MP4 paths).
QMutex g_openMutex;
// Paths are stored cleaned and absolute, so two spellings of one file match.
QSet<QString> &openRecordings() {
  static QSet<QString> set;  // guarded by g_openMutex
  return set;
}

// A relative path is resolved against the current directory, then "." and ".." are removed:
// "a/./b/../c.mp4" becomes "<cwd>/a/c.mp4".
QString cleanAbsolute(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Name order that puts "x_2" before "x_10": by (stem, suffix) for names of our patterns.
struct nameKey {
  QString stem;
  int suffix = 0;
  QString name;
};

// Names of our pattern sort by their digit stem and then by suffix as a number, so
// "090507042_2.png" comes before "090507042_10.png", the reverse of plain string order. Any other
// .png sorts by its complete base name with suffix 0.
nameKey keyOfPicture(const QString &name) {
  QStringRef stem;
  int suffix = 0;
  if (mediaFiles::splitName(name, QStringLiteral(".png"), 9, &stem, &suffix) && mediaFiles::allDigits(stem))
    return {stem.toString(), suffix, name};
  return {QFileInfo(name).completeBaseName(), 0, name};
}

// The full name as the last key makes the order total, so names with equal stem and suffix (".png"
// and ".PNG") still sort the same way every time.
bool keyLess(const nameKey &a, const nameKey &b) {
  if (a.stem != b.stem) return a.stem < b.stem;
  if (a.suffix != b.suffix) return a.suffix < b.suffix;
  return a.name < b.name;
}

// Whether a folder can be listed, asked of the system itself (a permission-bit check
// would be wrong for root and for access lists).
bool folderReadable(const QString &path) {
  DIR *d = ::opendir(QFile::encodeName(path).constData());
  if (!d) return false;
  ::closedir(d);
  return true;
}

// Something the listing passes over: said in the log only.
void note(const char *what, const QString &path) {
  // The path is put into what's %1 in native separators; nothing else is done with it.
  qCWarning(lcLibrary).noquote() << "media library:" << QString::fromLatin1(what).arg(QDir::toNativeSeparators(path));
}

// Makes `folder` if needed, owner-only like every folder of ours below the media root
// `root`; with mark, the kind's flag says whether it is there now. `always`: the flag is
// set also when the folder existed (the recording's rule).
bool ensureFolder(const QString &folder, const QString &root, mediaKind kind, bool mark, bool always) {
  // The folder's existence is checked before makeFolder runs, so the result can tell a folder that
  // was already there from one just made.
  const bool existed = QFileInfo(folder).isDir();
  const bool made = privatefiles::makeFolder(folder, root);
  if (existed) {
    if (mark && always) mediaStore::markRebuild(kind, true);
    return true;
  }
  // A folder that was missing sets the flag to whether it could be made, so a failed make stores
  // false.
  if (mark) mediaStore::markRebuild(kind, made);
  return made;
}

// The first free name: `make(n)` gives the path for suffix n; `claim` creates it
// exclusively (false when taken). Empty when none is free.
template <typename Make, typename Claim>
QString firstFree(Make make, Claim claim) {
  // Suffix 0, meaning no suffix, is tried first, then each suffix up to MaxSuffix in turn.
  for (int n = 0; n <= mediaStore::MaxSuffix; ++n) {
    const QString path = make(n);
    if (claim(path)) return path;
  }
  return QString();
}

}  // namespace

// ---- small types ----

mediaPlace mediaPlace::forWriter(const camsData *data) {
  // A null data pointer gives an empty place; every folder function then returns an empty path and
  // the writers fail with "No ... folder is set".
  if (!data) return {};
  return {data->getPicturePath(), data->getVideoPath(), mediaStore::userFolderName(data->getUserName())};
}

// Unlike forWriter, a reader that is not logged in looks in the LocalUser folder whatever user
// name is stored.
mediaPlace mediaPlace::forReader(const camsData *data) {
  if (!data) return {};
  return {
      data->getPicturePath(), data->getVideoPath(),
      data->isLogined() ? mediaStore::userFolderName(data->getUserName()) : QString::fromLatin1(mediaStore::LocalUser)};
}

videoInfo videoInfo::fromPath(const QString &mp4Path) {
  videoInfo v;
  v.path = mp4Path;
  // The time comes from the file name alone. A name outside the pattern gives an invalid time and
  // suffix 0.
  v.time = mediaStore::recordingTime(QFileInfo(mp4Path).fileName(), &v.suffix);
  return v;
}

bool videoInfo::newerThan(const videoInfo &other) const {
  if (time != other.time) return time > other.time;  // an invalid time is the oldest
  // Equal time and suffix make neither entry newer than the other.
  return suffix > other.suffix;
}

// ---- names and paths ----

QString mediaStore::userFolderName(const QString &userName) {
  // An empty user name maps to LocalUser; any other name goes through safePathComponent.
  return userName.isEmpty() ? QString::fromLatin1(LocalUser) : camsData::safePathComponent(userName);
}

QString mediaStore::deviceFolderName(const QString &deviceId) { return camsData::safePathComponent(deviceId); }

QString mediaStore::collectionFolder(mediaKind kind, const QString &root) {
  // An empty root gives an empty path, and that empty path carries through every folder function
  // built on it.
  if (root.isEmpty()) return QString();
  return kind == mediaKind::Picture ? QStringLiteral("%1/Orva Picture").arg(root)
                                    : QStringLiteral("%1/Orva Video").arg(root);
}

// Zero-padded year, month and day, so name order is date order.
QString mediaStore::dayName(const QDate &day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString mediaStore::pictureFolder(const mediaPlace &place, const QString &day) {
  const QString c = collectionFolder(mediaKind::Picture, place.pictureRoot);
  // A missing root, day or user gives an empty path, never a partial one.
  if (c.isEmpty() || day.isEmpty() || place.user.isEmpty()) return QString();
  return QStringLiteral("%1/%2/%3").arg(c, day, place.user);
}

QString mediaStore::videoUserFolder(const mediaPlace &place, const QString &day) {
  const QString c = collectionFolder(mediaKind::Video, place.videoRoot);
  if (c.isEmpty() || day.isEmpty() || place.user.isEmpty()) return QString();
  return QStringLiteral("%1/%2/%3").arg(c, day, place.user);
}

QString mediaStore::videoDeviceFolder(const mediaPlace &place, const QString &day, const QString &deviceId) {
  const QString user = videoUserFolder(place, day);
  const QString device = deviceFolderName(deviceId);
  if (user.isEmpty() || device.isEmpty()) return QString();
  return QStringLiteral("%1/%2").arg(user, device);
}

QString mediaStore::snapshotName(const QTime &time, int suffix) { return mediaFiles::snapshotName(time, suffix); }

QString mediaStore::recordingBaseName(const QTime &time, int suffix) {
  return mediaFiles::recordingBaseName(time, suffix);
}

QTime mediaStore::snapshotTime(const QString &fileName, int *suffix) {
  return mediaFiles::snapshotTime(fileName, suffix);
}

QTime mediaStore::recordingTime(const QString &fileName, int *suffix) {
  return mediaFiles::recordingTime(fileName, suffix);
}

QString mediaStore::sideFileOf(const QString &mp4Path) {
  // "/v/12_00_00.mp4" gives "/v/12_00_00". "/v.d/name" gives an empty string, because its last dot
  // lies in a folder name.
  const int slash = mp4Path.lastIndexOf(QLatin1Char('/'));
  const int dot = mp4Path.lastIndexOf(QLatin1Char('.'));
  // The "." must be in the file name and not its first character.
  if (dot <= slash + 1) return QString();
  return mp4Path.left(dot);
}

QString mediaStore::thumbnailOf(const QString &mp4Path) {
  const QString side = sideFileOf(mp4Path);
  return side.isEmpty() ? side : side + QStringLiteral(".png");
}

// ---- writers ----

QString mediaStore::reserveSnapshot(const mediaPlace &place, const QDateTime &when, bool markRebuild, QString *error) {
  // Stores the reason for the caller, logs it and returns an empty path; callers test isEmpty.
  auto fail = [&](const QString &why) {
    if (error) *error = why;
    qCWarning(lcLibrary).noquote() << "media library:" << why;
    return QString();
  };
  const QString folder = pictureFolder(place, dayName(when.date()));
  if (folder.isEmpty()) return fail(tr("No picture folder is set"));
  if (!ensureFolder(folder, place.pictureRoot, mediaKind::Picture, markRebuild, false))
    return fail(tr("The folder %1 could not be created").arg(QDir::toNativeSeparators(folder)));
  QString lastError;
  // A claim that fails on a file that already exists means the name is taken, and the next suffix
  // is tried. A failure where no file exists is a real error, kept for the message.
  const QString path =
      firstFree([&](int n) { return QStringLiteral("%1/%2").arg(folder, snapshotName(when.time(), n)); },
                [&](const QString &p) {
                  QFile f(p);
                  QString why;
                  if (privatefiles::openFile(&f, true, &why)) return true;
                  if (!f.exists()) lastError = why;
                  return false;
                });
  // Empty when every suffix was taken or failed.
  if (path.isEmpty())
    return fail(tr("No new file could be created in %1 %2").arg(QDir::toNativeSeparators(folder), lastError));
  return path;
}

void mediaStore::discardSnapshot(const QString &path) {
  // Used to remove a reserved name whose picture was never written.
  if (!path.isEmpty()) QFile::remove(path);
}

QString mediaStore::saveSnapshot(const mediaPlace &place, const QImage &image, const QDateTime &when, bool markRebuild,
                                 QString *error) {
  const QString path = reserveSnapshot(place, when, markRebuild, error);
  if (path.isEmpty()) return path;
  QImage picture = image;
  // A null image is saved as a 400×300 black picture, so the reserved name still holds a valid
  // PNG.
  if (picture.isNull()) {
    picture = QImage(400, 300, QImage::Format_RGB888);
    picture.fill(Qt::black);
  }
  QFile f(path);
  QImageWriter writer(&f, "png");
  // The reserved file is opened again with truncation. Any open or write failure removes it, so no
  // empty .png is left to list.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      !writer.write(picture.convertToFormat(QImage::Format_RGB888))) {
    const QString why = tr("The picture could not be written to %1").arg(QDir::toNativeSeparators(path));
    f.close();
    discardSnapshot(path);
    if (error) *error = why;
    qCWarning(lcLibrary).noquote() << "media library:" << why;
    return QString();
  }
  return path;
}

recordingFiles mediaStore::beginRecording(const mediaPlace &place, const QString &deviceId, const QString &deviceName,
                                          const QDateTime &when) {
  recordingFiles files;
  auto fail = [&](const QString &why) {
    files = recordingFiles{};
    files.error = why;
    qCWarning(lcLibrary).noquote() << "media library:" << why;
    return files;
  };
  // Recordings go one level deeper than pictures, into a folder per device.
  const QString folder = videoDeviceFolder(place, dayName(when.date()), deviceId);
  if (folder.isEmpty()) return fail(tr("No video folder is set"));
  if (!ensureFolder(folder, place.videoRoot, mediaKind::Video, true, true))
    return fail(tr("The folder %1 could not be created").arg(QDir::toNativeSeparators(folder)));
  // The side file is made first and exclusively: it claims the base name, so a second
  // recording of the same second takes the next suffix instead of replacing this one.
  QString writeError;
  const QString base =
      firstFree([&](int n) { return QStringLiteral("%1/%2").arg(folder, recordingBaseName(when.time(), n)); },
                [&](const QString &b) {
                  // A base whose .mp4 or .png already exists is skipped even when its side file is
                  // gone, so a leftover of another recording is never written over.
                  if (QFileInfo::exists(b + QStringLiteral(".mp4")) || QFileInfo::exists(b + QStringLiteral(".png")))
                    return false;
                  QFile f(b);
                  QString why;
                  if (!privatefiles::openFile(&f, true, &why)) {
                    if (!f.exists()) writeError = why;
                    return false;
                  }
                  // The side file holds the device name as one QDataStream string, the form
                  // parseSideFile reads. On a write failure the partial file is removed and the
                  // next suffix is tried.
                  QDataStream out(&f);
                  out << deviceName;
                  if (out.status() != QDataStream::Ok || !f.flush()) {
                    writeError = f.errorString();
                    f.close();
                    f.remove();
                    return false;
                  }
                  return true;
                });
  if (base.isEmpty())
    return fail(tr("No new file could be created in %1 %2").arg(QDir::toNativeSeparators(folder), writeError));
  files.base = base;
  files.mp4 = QStringLiteral("%1.mp4").arg(base);
  files.thumbnail = QStringLiteral("%1.png").arg(base);
  // Registered before returning, so readers treat the recording as still being written from this
  // point on.
  QMutexLocker lock(&g_openMutex);
  openRecordings().insert(cleanAbsolute(files.mp4));
  return files;
}

bool mediaStore::saveThumbnail(const recordingFiles &files, const QImage &picture) {
  // Invalid files or a null picture write nothing.
  if (!files.ok() || picture.isNull()) return false;
  QString why;
  if (privatefiles::saveImage(picture, files.thumbnail, "png", &why)) return true;
  qCWarning(lcLibrary).noquote() << "media library: thumbnail" << files.thumbnail << why;
  return false;
}

void mediaStore::endRecording(const recordingFiles &files) {
  // Only unregisters the recording; its files stay.
  if (files.mp4.isEmpty()) return;
  QMutexLocker lock(&g_openMutex);
  openRecordings().remove(cleanAbsolute(files.mp4));
}

void mediaStore::abandonRecording(const recordingFiles &files) {
  // Unregistered first, like every end of a recording.
  endRecording(files);
  if (files.base.isEmpty()) return;
  // Only what this recording made, and only when the MP4 never came to be.
  if (!QFileInfo::exists(files.mp4)) {
    QFile::remove(files.base);
    QFile::remove(files.thumbnail);
  }
}

void mediaStore::discardRecording(const recordingFiles &files) {
  // The base was claimed while none of the three existed, and the recorder makes its MP4
  // only where there is none: all three are this recording's. Gone before the recording
  // counts as closed, so no page lists it meanwhile.
  if (!files.base.isEmpty()) {
    QFile::remove(files.mp4);
    QFile::remove(files.thumbnail);
    QFile::remove(files.base);
  }
  endRecording(files);
}

// Looked up by cleaned absolute path, so a relative or differently spelled path finds the same
// entry.
bool mediaStore::isRecordingOpen(const QString &mp4Path) {
  QMutexLocker lock(&g_openMutex);
  return openRecordings().contains(cleanAbsolute(mp4Path));
}

// The test and the insert happen under one lock, so when two callers claim one path only the first
// gets true. Each true claim is undone with releaseRecording.
bool mediaStore::claimRecording(const QString &mp4Path) {
  const QString path = cleanAbsolute(mp4Path);
  QMutexLocker lock(&g_openMutex);
  if (openRecordings().contains(path)) return false;
  openRecordings().insert(path);
  return true;
}

void mediaStore::releaseRecording(const QString &mp4Path) {
  QMutexLocker lock(&g_openMutex);
  openRecordings().remove(cleanAbsolute(mp4Path));
}

// Writes the same format as beginRecording's claim, but on failure the file is not removed.
bool mediaStore::writeSideFile(const QString &path, const QString &deviceName, QString *error) {
  QFile f(path);
  if (!privatefiles::openFile(&f, false, error)) return false;
  QDataStream out(&f);
  out << deviceName;
  if (out.status() != QDataStream::Ok || !f.flush()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool mediaStore::readSideFile(const QString &path, QString *deviceName, qint64 *indexAt) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Read one byte more than a name may take, so an oversized one is seen as one.
  const QByteArray bytes = f.read(MaxSideFileBytes + 1);
  QString name;
  qint64 end = 0;
  // nameEnd is passed so bytes behind the name are allowed here; they are checked next.
  if (!mediaFiles::parseSideFile(bytes, &name, &end)) return false;
  qint64 at = -1;
  // A file longer than the name is accepted only when MP4HasIndex finds the recorder's index at
  // the name's end. indexAt stays -1 for a file that holds the name alone.
  if (f.size() > end) {
    // Behind the name only the recorder's sample index may stand.
    if (!MP4HasIndex(QFile::encodeName(path).constData(), end)) return false;
    at = end;
  }
  // The outputs are set only on success.
  if (deviceName) *deviceName = name;
  if (indexAt) *indexAt = at;
  return true;
}

// ---- flags ----

void mediaStore::markRebuild(mediaKind kind, bool folderReady) {
  // folderReady is false when the folder could not be made.
  appSettings().setRebuildMark(flagKey(kind), folderReady);
}

bool mediaStore::takeRebuild(mediaKind kind) { return appSettings().takeRebuildMark(flagKey(kind)); }

// ---- readers ----

QStringList mediaStore::dayFolders(mediaKind kind, const QString &root) {
  // Reversed name order, which for yyyy-MM-dd names means newest day first. Any subfolder is
  // listed, whatever its name.
  const QString c = collectionFolder(kind, root);
  if (c.isEmpty() || !QFileInfo(c).isDir()) return {};
  if (!folderReadable(c)) {
    note("the folder %1 cannot be read", c);
    return {};
  }
  return QDir(c).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
}

QStringList mediaStore::userDays(mediaKind kind, const mediaPlace &place, bool removeEmpty) {
  const QString c = collectionFolder(kind, place.root(kind));
  QStringList out;
  for (const QString &day : dayFolders(kind, place.root(kind))) {
    const QString dayPath = QStringLiteral("%1/%2").arg(c, day);
    if (!folderReadable(dayPath)) {
      note("the folder %1 cannot be read", dayPath);
      continue;
    }
    // With removeEmpty an empty day folder is removed and skipped. If rmdir fails, the folder is
    // still checked for a user folder.
    if (removeEmpty && holdsNothing(dayPath) && QDir().rmdir(dayPath)) continue;
    // Only days holding a folder for this user are listed.
    if (QFileInfo(QStringLiteral("%1/%2").arg(dayPath, place.user)).isDir()) out << day;
  }
  return out;
}

QStringList mediaStore::pictureNames(const QString &folder, bool newestFirst) {
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
  if (!folderReadable(folder)) {
    note("the folder %1 cannot be read", folder);
    return {};
  }
  // Listed unsorted and ordered by nameKey. newestFirst reverses the whole order, suffixes
  // included.
  const QStringList names = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Unsorted);
  std::vector<nameKey> keys;
  keys.reserve(size_t(names.size()));
  for (const QString &n : names) keys.push_back(keyOfPicture(n));
  std::sort(keys.begin(), keys.end(), keyLess);
  if (newestFirst) std::reverse(keys.begin(), keys.end());
  QStringList out;
  out.reserve(int(keys.size()));
  for (const nameKey &k : keys) out << k.name;
  return out;
}

bool mediaStore::looksLikePicture(const QString &path) {
  // A PNG header is recognised from its first bytes (a day of thousands of snapshots is
  // checked this way in a blink); anything else is asked of Qt's image readers.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // 24 bytes take in the signature, the first chunk's length and type, and the width and height,
  // big-endian at offsets 16 and 20. A zero width or height is rejected.
  const QByteArray head = f.read(24);
  static const char png[] = "\x89PNG\r\n\x1a\n";
  if (head.size() == 24 && head.startsWith(QByteArray::fromRawData(png, 8)) && head.mid(12, 4) == "IHDR")
    return qFromBigEndian<quint32>(head.constData() + 16) > 0 && qFromBigEndian<quint32>(head.constData() + 20) > 0;
  // A shorter file or another format goes to QImageReader, which needs its own open.
  f.close();
  QImageReader reader(path);
  return reader.canRead() && reader.size().isValid();
}

void mediaStore::mergeNewestFirst(QList<videoInfo> &day, const QList<videoInfo> &folderNewestFirst) {
  // Both lists are newest first. Each item goes in after every entry newer than it, and each
  // search starts past the last insert. Day [10:00, 08:00] merged with [09:00, 07:00]: 09:00 goes
  // in at 1, then the search starts at 2 and 07:00 lands at 3, giving [10:00, 09:00, 08:00,
  // 07:00]. An item goes in before existing entries of equal time.
  int from = 0;
  for (const videoInfo &v : folderNewestFirst) {
    int at = from;
    while (at < day.size() && day.at(at).newerThan(v)) ++at;
    day.insert(at, v);
    from = at + 1;
  }
}

QList<videoInfo> mediaStore::dayRecordings(const mediaPlace &place, const QString &day) {
  QList<videoInfo> out;
  const QString user = videoUserFolder(place, day);
  if (user.isEmpty()) return out;
  // The day folder is the parent of the user folder. An unreadable day folder is logged as such,
  // not as a missing user.
  const QString dayPath = QFileInfo(user).absolutePath();
  if (QFileInfo(dayPath).isDir() && !folderReadable(dayPath)) {
    note("the folder %1 cannot be read", dayPath);
    return out;
  }
  if (!QFileInfo(user).isDir()) return out;
  if (!folderReadable(user)) {
    note("the folder %1 cannot be read", user);
    return out;
  }
  // Devices are merged in case-insensitive name order. Because of the merge rule, among recordings
  // of equal time a later device's come first.
  const QStringList devices = QDir(user).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString &device : devices) {
    const QString folder = QStringLiteral("%1/%2").arg(user, device);
    if (!folderReadable(folder)) {
      note("the folder %1 cannot be read", folder);
      continue;
    }
    QList<videoInfo> files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name))
      files << videoInfo::fromPath(QStringLiteral("%1/%2").arg(folder, name));
    // Newer first. On equal time and suffix, both invalid included, the path sorts descending, so
    // the order is fixed.
    std::stable_sort(files.begin(), files.end(), [](const videoInfo &a, const videoInfo &b) {
      if (a.newerThan(b) || b.newerThan(a)) return a.newerThan(b);
      return a.path > b.path;
    });
    mergeNewestFirst(out, files);
  }
  return out;
}

recordingEntry mediaStore::readRecording(const videoInfo &info) {
  recordingEntry e;
  e.info = info;
  e.sideFile = sideFileOf(info.path);
  // Without a side-file name every flag keeps its default.
  if (e.sideFile.isEmpty()) return e;
  e.thumbnail = e.sideFile + QStringLiteral(".png");
  e.hasSideFile = QFileInfo(e.sideFile).isFile();
  e.hasThumbnail = QFileInfo(e.thumbnail).isFile();
  e.writing = isRecordingOpen(info.path);
  if (!e.hasSideFile) {
    note("%1 has no device name file and is not listed", info.path);
    return e;
  }
  // Whether the side file opens is kept apart from whether its content parses, so the two failures
  // can be told apart.
  e.sideFileOpens = QFile(e.sideFile).open(QIODevice::ReadOnly);
  qint64 indexAt = -1;
  e.sideFileOk = readSideFile(e.sideFile, &e.deviceName, &indexAt);
  e.indexed = indexAt >= 0;
  if (!e.sideFileOk) note("the device name of %1 cannot be read", e.sideFile);
  // A recording the program did not finish is never listed as if it were whole.
  if (!e.writing && (e.indexed || MP4_FileState(QFile::encodeName(info.path).constData()) != MP4_FILE_COMPLETE)) {
    e.damaged = true;
    note("the recording %1 was not finished and cannot be played", info.path);
  }
  return e;
}

// ---- deleting ----

removeResult mediaStore::removeSnapshot(const QString &path) {
  removeResult r;
  const QFileInfo fi(path);
  // Accepts any file ending in .png, in either case, that is not a folder; where it lies is not
  // checked.
  if (!fi.fileName().endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) || fi.isDir()) {
    r.error = tr("%1 is not a picture").arg(QDir::toNativeSeparators(path));
    return r;
  }
  QFile f(path);
  r.removed = f.remove();
  if (!r.removed) r.error = tr("The picture %1 could not be deleted: %2").arg(fi.fileName(), f.errorString());
  return r;
}

removeResult mediaStore::removeRecording(const QString &mp4Path) {
  removeResult r;
  const QFileInfo fi(mp4Path);
  const QString side = sideFileOf(mp4Path);
  if (side.isEmpty() || !fi.fileName().endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive) || fi.isDir()) {
    r.error = tr("%1 is not a recording").arg(QDir::toNativeSeparators(mp4Path));
    return r;
  }
  // An open recording is refused before anything is touched.
  if (isRecordingOpen(mp4Path)) {
    r.error = tr("The recording %1 is still being written").arg(fi.fileName());
    return r;
  }
  QFile f(mp4Path);
  // The MP4 goes first. The side file and thumbnail are removed only after it succeeds, and their
  // own removal is not checked.
  if (!f.remove()) {
    r.error = tr("The record file %1 could not be deleted: %2").arg(fi.fileName(), f.errorString());
    return r;
  }
  r.removed = true;
  QFile::remove(side);
  QFile::remove(side + QStringLiteral(".png"));
  // Emptied folders go up to and including the video folder the user chose
  // (<root>/<collection>/<day>/<user>/<device>/<file>), never above it: the folders that
  // hold it were never given to this program. A file elsewhere prunes nothing.
  const QString device = QDir::cleanPath(fi.absolutePath());
  QDir root(device);
  // Three steps up from the device folder reach the user, day and collection folders. The name
  // test confirms the tree's shape, and one more step reaches the chosen root. stopAt is the
  // root's parent, so the root itself may go when it is empty.
  if (root.cdUp() && root.cdUp() && root.cdUp() && root.dirName() == QLatin1String(VideoCollection) && root.cdUp())
    r.prunedFolders = pruneEmptyFolders(device, QFileInfo(root.absolutePath()).absolutePath());
  return r;
}

QStringList mediaStore::pruneEmptyFolders(const QString &folder, const QString &stopAt) {
  QStringList removed;
  const QString stop = QDir::cleanPath(QFileInfo(stopAt).absoluteFilePath());
  QString cur = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Only folders strictly below stop are removed. The walk ends at the first one that holds
  // something or cannot be removed.
  while (cur.startsWith(stop + QLatin1Char('/')) && cur.size() > stop.size() + 1) {
    if (!holdsNothing(cur) || !QDir().rmdir(cur)) break;
    removed << cur;
    cur = QFileInfo(cur).absolutePath();
  }
  return removed;
}

bool mediaStore::holdsNothing(const QString &folder) {
  // With System set, sockets, devices and broken links count as content.
  return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}
