// The local media store: the folder tree that holds the user's snapshots and recordings.
// There is no index and no database; the tree is the store, and every writer and every
// media page builds its paths and reads its file names here.
//
//   <picture folder>/Orva Picture/<yyyy-MM-dd>/<user>/<hhmmsszzz>[_N].png
//   <video folder>/Orva Video/<yyyy-MM-dd>/<user>/<device>/<hh_mm_ss>[_N].mp4  the recording
//                                                           <hh_mm_ss>[_N].png  its thumbnail
//                                                           <hh_mm_ss>[_N]      side file
//
// <user> is the account's user name, "Location" without an account; <user> and <device>
// (the device id) are outside text and always pass through camsData::safePathComponent.
// Day and time are local, taken when the file is created. "_N" (N = 1, 2, ...) is added
// only when a file of that time exists already: two snapshots of one millisecond or two
// recordings of one second never overwrite each other, and every reader here accepts the
// suffix. The side file holds the device's display name as one QDataStream QString
// (32-bit big-endian byte count, UTF-16BE; 0xFFFFFFFF for a null string).
//
// Threads: every function may be called from any thread. They touch only the file system
// and the settings store (one settings object per call); the one shared state, the set
// of recordings being written, is kept under a mutex. mediaPlace::forWriter/forReader
// read camsData and belong on the GUI thread: take the place there and hand the value on.
// Results are plain values owned by the caller.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include "core/media/mediafiles.h"

class QImage;
class camsData;

enum class mediaKind { Picture, Video };

// Where one user's media go: the two roots and the user folder's (already safe) name.
struct mediaPlace {
  QString pictureRoot;
  QString videoRoot;
  QString user;

  // Writers decide by the user name held by camsData (empty: "Location").
  static mediaPlace forWriter(const camsData *data);
  // Readers decide by the logged-in state (not logged in: "Location").
  static mediaPlace forReader(const camsData *data);
  QString root(mediaKind kind) const { return kind == mediaKind::Picture ? pictureRoot : videoRoot; }
};

// One recording in a day's list: the MP4 path and the time of day from its name.
struct videoInfo {
  QString path;
  QTime time;      // invalid when the name is not a time (it then sorts as the oldest)
  int suffix = 0;  // the collision suffix, 0 when none

  static videoInfo fromPath(const QString &mp4Path);
  // Newest first: later time, then higher suffix.
  bool newerThan(const videoInfo &other) const;
};

// What a reader knows of one recording beside its MP4 file.
struct recordingEntry {
  videoInfo info;
  QString sideFile, thumbnail;
  QString deviceName;  // from the side file; empty when it could not be read
  bool hasSideFile = false;
  bool sideFileOpens = false;  // ... and opens for reading
  bool sideFileOk = false;     // ... and it holds one bounded string
  bool hasThumbnail = false;
  bool writing = false;  // open in this program's recorder (or its repair) right now
  bool indexed = false;  // the side file still holds the recorder's sample index
  // Not being written and not a finished MP4: the program ended while recording and the
  // repair at the next start could not complete it. Listed, marked, never played.
  bool damaged = false;
  // Listed on the pages: the side file is there and opens (also when its content is bad,
  // so the user can still delete the recording), and the thumbnail is there (one that
  // does not load shows a black picture).
  bool listable() const { return hasSideFile && sideFileOpens && hasThumbnail; }
};

// The files of one recording a writer has opened. While the recording is open the side
// file also holds the recorder's sample index after the name (see OrvaStartRecordIndexed);
// the recorder cuts it off when the file is finished, and a repair when it completes one
// the program could not finish.
struct recordingFiles {
  QString base;  // path without extension; also the side file
  QString mp4, thumbnail;
  QString error;  // why it could not be opened (empty on success)
  bool ok() const { return error.isEmpty() && !base.isEmpty(); }
};

struct removeResult {
  bool removed = false;
  QStringList prunedFolders;  // emptied folders removed afterwards, innermost first
  QString error;              // why nothing was removed (translated)
};

class mediaStore {
  Q_DECLARE_TR_FUNCTIONS(mediaStore)
 public:
  static constexpr char PictureCollection[] = "Orva Picture";
  static constexpr char VideoCollection[] = "Orva Video";
  static constexpr char LocalUser[] = "Location";
  // A side file holds a short name; anything longer is not ours.
  static constexpr qint64 MaxSideFileBytes = mediaFiles::MaxSideFileBytes;
  // Suffixes tried before giving up on a name (the clock would have to stand still).
  static constexpr int MaxSuffix = 999;

  // ---- names and paths ----
  // "Location" for an empty user name, else its safe path component.
  static QString userFolderName(const QString &userName);
  // The safe path component of a device id; empty for an empty id.
  static QString deviceFolderName(const QString &deviceId);
  static QString collectionFolder(mediaKind kind, const QString &root);
  static QString dayName(const QDate &day);  // "yyyy-MM-dd"
  // <picture root>/Orva Picture/<day>/<user>
  static QString pictureFolder(const mediaPlace &place, const QString &day);
  // <video root>/Orva Video/<day>/<user>
  static QString videoUserFolder(const mediaPlace &place, const QString &day);
  // <video root>/Orva Video/<day>/<user>/<device>; empty for an empty device id.
  static QString videoDeviceFolder(const mediaPlace &place, const QString &day, const QString &deviceId);
  static QString snapshotName(const QTime &time, int suffix = 0);       // "hhmmsszzz[_N].png"
  static QString recordingBaseName(const QTime &time, int suffix = 0);  // "hh_mm_ss[_N]"
  // The time in a file name; invalid when the name does not fit the pattern.
  static QTime snapshotTime(const QString &fileName, int *suffix = nullptr);
  static QTime recordingTime(const QString &fileName, int *suffix = nullptr);
  // The MP4 path without its extension, and that + ".png"; empty when there is no ".".
  static QString sideFileOf(const QString &mp4Path);
  static QString thumbnailOf(const QString &mp4Path);

  // ---- writers ----
  // Creates the day folder of `when` if needed and an empty file of a new name in it
  // (exclusively: an existing file is never touched). Returns its path, or empty with
  // *error set. With markRebuild, a folder that had to be made sets "UpdataPicDataList"
  // to "yes" (made) or "not" (could not be made); the live view passes true, replay false.
  // A writer that then fails to fill the file removes it with discardSnapshot().
  static QString reserveSnapshot(const mediaPlace &place, const QDateTime &when, bool markRebuild,
                                 QString *error = nullptr);
  static void discardSnapshot(const QString &path);
  // reserveSnapshot + the picture as PNG (a null image gives the 400 x 300 black picture).
  // Returns the path written, or empty with *error set (nothing is left behind).
  static QString saveSnapshot(const mediaPlace &place, const QImage &image, const QDateTime &when, bool markRebuild,
                              QString *error = nullptr);

  // Opens a recording of `deviceId` begun at `when`: makes the device folder, sets
  // "UpdataVideoDataList" ("yes" when the folder is there, "not" when it could not be
  // made), picks a new base name and writes the side file with `deviceName`. The caller
  // then opens files.mp4 with the recorder (QFile::encodeName for the path), stores the
  // first decoded picture with saveThumbnail(), and calls endRecording() once the MP4 is
  // closed, abandonRecording() when the recorder could not open it, or discardRecording()
  // when the recorder closed it without a picture in it.
  static recordingFiles beginRecording(const mediaPlace &place, const QString &deviceId, const QString &deviceName,
                                       const QDateTime &when);
  static bool saveThumbnail(const recordingFiles &files, const QImage &picture);
  static void endRecording(const recordingFiles &files);
  static void abandonRecording(const recordingFiles &files);
  // The recording made its MP4 but holds no picture: its MP4, side file and thumbnail go.
  static void discardRecording(const recordingFiles &files);
  // Whether this program's recorder is writing that MP4 file now.
  static bool isRecordingOpen(const QString &mp4Path);
  // Marks a recording as open while something else than the recorder rewrites it (the
  // repair at start): it is not played, deleted or marked damaged meanwhile. False when it
  // is open already (the recorder writes it); releaseRecording ends the claim.
  static bool claimRecording(const QString &mp4Path);
  static void releaseRecording(const QString &mp4Path);

  // Side files. Reading takes at most MaxSideFileBytes of name and accepts exactly one
  // string, followed by nothing or by the recorder's sample index: *indexAt is where that
  // begins (-1 without one).
  static bool writeSideFile(const QString &path, const QString &deviceName, QString *error = nullptr);
  static bool readSideFile(const QString &path, QString *deviceName, qint64 *indexAt = nullptr);

  // ---- the pages' rebuild flags ("UpdataPicDataList", "UpdataVideoDataList") ----
  static void markRebuild(mediaKind kind, bool folderReady);
  // True when the flag is exactly "yes"; it is then set to "not".
  static bool takeRebuild(mediaKind kind);

  // ---- readers ----
  // The day folders of a collection, newest first (reverse name order); folders only.
  static QStringList dayFolders(mediaKind kind, const QString &root);
  // The days that hold the user's folder, newest first. With removeEmpty, a day folder that
  // holds nothing (hidden entries not counted) is removed and left out.
  static QStringList userDays(mediaKind kind, const mediaPlace &place, bool removeEmpty);
  // The ".png" files (any case) of a folder by name, oldest first or newest first.
  static QStringList pictureNames(const QString &folder, bool newestFirst);
  // Whether a file looks like a picture (its header is read, nothing is decoded).
  static bool looksLikePicture(const QString &path);
  // Every recording of the user's day folder, all device folders merged, newest first.
  static QList<videoInfo> dayRecordings(const mediaPlace &place, const QString &day);
  // Inserts one device folder's recordings (given newest first) into a day's list kept
  // newest first; of equal times the later-found one goes first.
  static void mergeNewestFirst(QList<videoInfo> &day, const QList<videoInfo> &folderNewestFirst);
  // Reads the side file and looks for the thumbnail of one recording.
  static recordingEntry readRecording(const videoInfo &info);

  // ---- deleting ----
  // Removes one snapshot (a regular ".png" file); no folder is touched.
  static removeResult removeSnapshot(const QString &path);
  // Removes one recording: the MP4 first and, only when that worked, its side file and
  // thumbnail; then the device, user and day folders, "Orva Video" and the video folder
  // while each holds nothing, never a folder above it. A recording being written is refused.
  static removeResult removeRecording(const QString &mp4Path);
  // Removes `folder` and then each parent while it is empty, stopping below `stopAt`
  // (which must enclose `folder`). Returns the folders removed, innermost first.
  static QStringList pruneEmptyFolders(const QString &folder, const QString &stopAt);
  // True when a folder holds no entry (hidden ones not counted).
  static bool holdsNothing(const QString &folder);
};
