// Camera media and what the program keeps about a device are the user's alone: the folders
// the program makes for them are owner-only (0700) and the files it writes there 0600,
// whatever the process's umask (recordings go through the media library's own writer).
// Any thread; no state of its own.
#pragma once

#include <QString>

class QFile;
class QImage;

namespace privatefiles {

// Makes `folder` and every missing folder above it with mode 0700. The folders below
// `tightenBelow` (its descendants on the way down to `folder`) that exist already are made
// 0700 too, where this user owns them (an earlier version made them 0755); an empty
// `tightenBelow` changes no existing folder. True when the folder is there.
bool makeFolder(const QString &folder, const QString &tightenBelow = QString());

// Opens the file of file->fileName() for writing with mode 0600: `exclusive` fails when it
// exists, otherwise an existing file is truncated and made 0600. False with the reason.
bool openFile(QFile *file, bool exclusive, QString *error = nullptr);

// Writes a picture to `path` (format as QImageWriter takes it) into a file opened as above.
bool saveImage(const QImage &image, const QString &path, const char *format, QString *error = nullptr);

}  // namespace privatefiles
