// What the local media library reads back from its folders, where anyone with access to
// the disk may have put anything: the side file beside a recording (one QDataStream
// QString, maybe followed by a recording's index) and the times in snapshot and recording
// file names. Differential both ways: a side file the reader takes must be exactly what
// QDataStream writes for that name and what QDataStream reads from it; a time and suffix
// turned into a name must read back as that time and suffix.
#include <QDataStream>
#include <QIODevice>

#include "core/media/mediafiles.h"
#include "fuzz_util.h"

namespace {

bool sameString(const QString &a, const QString &b) { return a.isNull() == b.isNull() && a == b; }

void checkNames(const QString &name) {
  int suffix = -1;
  const QTime snap = mediaFiles::snapshotTime(name, &suffix);
  FUZZ_CHECK(snap.isValid() ? suffix >= 0 && suffix <= 999 : suffix == 0);
  if (snap.isValid()) {
    int back = -1;
    FUZZ_CHECK(mediaFiles::snapshotTime(mediaFiles::snapshotName(snap, suffix), &back) == snap && back == suffix);
  }
  suffix = -1;
  const QTime rec = mediaFiles::recordingTime(name, &suffix);
  FUZZ_CHECK(rec.isValid() ? suffix >= 0 && suffix <= 999 : suffix == 0);
  if (rec.isValid()) {
    int back = -1;
    const QString again = mediaFiles::recordingBaseName(rec, suffix) + QStringLiteral(".mp4");
    FUZZ_CHECK(mediaFiles::recordingTime(again, &back) == rec && back == suffix);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

  QString name = QStringLiteral("untouched");
  if (mediaFiles::parseSideFile(bytes, &name)) {
    QByteArray written;
    {
      QDataStream out(&written, QIODevice::WriteOnly);
      out << name;
    }
    FUZZ_CHECK(written == bytes);
    QDataStream in(bytes);
    QString read;
    in >> read;
    FUZZ_CHECK(in.status() == QDataStream::Ok && in.atEnd() && sameString(read, name));
  } else {
    FUZZ_CHECK(name == QStringLiteral("untouched"));
  }
  // With something allowed behind the name (a recording's index): the name is the exact
  // side file of its first nameEnd bytes.
  QString front = QStringLiteral("untouched");
  qint64 nameEnd = -1;
  if (mediaFiles::parseSideFile(bytes, &front, &nameEnd)) {
    FUZZ_CHECK(nameEnd >= 4 && nameEnd <= bytes.size());
    QString exact;
    FUZZ_CHECK(mediaFiles::parseSideFile(bytes.left(int(nameEnd)), &exact) && sameString(exact, front));
  } else {
    FUZZ_CHECK(front == QStringLiteral("untouched") && name == QStringLiteral("untouched"));
  }

  // A name as the file system hands it over (UTF-8), and as any string of UTF-16 units.
  checkNames(QString::fromUtf8(bytes));
  checkNames(QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2));
  return 0;
}
