/*
 * Folders are made level by level with POSIX calls, and files are opened as 0600 descriptors
 * handed to QFile. saveImage writes through openFile, so its file gets the same mode.
 */
#include "core/kit/privatefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace privatefiles {

bool makeFolder(const QString &folder, const QString &tightenBelow) {
  if (folder.isEmpty()) return false;
  const QString target = QDir::cleanPath(QDir(folder).absolutePath());
  const QString below = tightenBelow.isEmpty() ? QString() : QDir::cleanPath(QDir(tightenBelow).absolutePath());
  // The path is rebuilt one part at a time from the root, e.g. /a/b/c checks /a, then /a/b, then
  // /a/b/c, so missing levels are made in order.
  const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path;
  for (const QString &part : parts) {
    path += QLatin1Char('/') + part;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) {
      // EEXIST counts as success: the level may appear between lstat and mkdir.
      if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
      continue;
    }
    // A folder of ours from before: no longer open to others (never through a link).
    if (!below.isEmpty() && path.startsWith(below + QLatin1Char('/')) && S_ISDIR(st.st_mode) &&
        st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
      ::chmod(native.constData(), 0700);
  }
  // QFileInfo follows links, so the result is false where the path ends in a plain file.
  return QFileInfo(target).isDir();
}

bool openFile(QFile *file, bool exclusive, QString *error) {
  const QByteArray native = QFile::encodeName(file->fileName());
  // O_EXCL fails on an existing name and O_TRUNC empties it; the 0600 given to open applies only
  // to a new file.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  const int fd = ::open(native.constData(), flags, 0600);
  if (fd < 0) {
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // An existing file kept the mode it had.
  if (!exclusive) ::fchmod(fd, 0600);
  if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    if (error) *error = file->errorString();
    ::close(fd);
    return false;
  }
  return true;
}

bool saveImage(const QImage &image, const QString &path, const char *format, QString *error) {
  QFile f(path);
  // Not exclusive: an image already at path is overwritten.
  if (!openFile(&f, false, error)) return false;
  QImageWriter writer(&f, format);
  if (writer.write(image)) return true;
  if (error) *error = writer.errorString();
  return false;
}

}  // namespace privatefiles
