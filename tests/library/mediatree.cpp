/*
 * Builds media on disk for the library tests: MP4 recordings encoded once per frame count and
 * cached in a static map, PNG pictures drawn with QPainter, and PNGs too large to decode,
 * assembled chunk by chunk. makeTree lays out the fixed tree of pictures and recordings through
 * writePng and writeRecording, which create parent folders as they go. When running as root,
 * permissionsCount removes the two file-permission override capabilities from the thread's
 * effective set and checks with a mode-000 folder that permissions now apply; its destructor puts
 * them back.
 */
#include "mediatree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPainter>
#include <dirent.h>
#include <linux/capability.h>
#include <math.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <zlib.h>

#include "core/media/mediastore.h"
#include "ffmpeg_util.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_writer.h"
#include "testsupport.h"

namespace librarytest {

QByteArray realRecording(int frames) {
  static QMap<int, QByteArray> made;
  if (made.contains(frames)) return made.value(frames);
  mediatest::H264Options o;
  o.width = 320;
  o.height = 180;
  o.frames = frames;
  o.fps = 25;
  o.gop = 25;
  const auto video = mediatest::makeH264(o);
  // Sound at 8000 samples per second for the video's length plus 2048 samples of slack: 50 frames
  // give 16000 + 2048 samples.
  std::vector<int16_t> pcm(size_t(frames) * 8000 / 25 + 2048);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(6000 * sin(2 * M_PI * 440 * double(i) / 8000));
  const auto aac = mediatest::ffEncodeAacPackets(pcm);
  const std::string path = orvatest::privateHome() + "/recording-" + std::to_string(frames) + ".mp4";
  void *w = nullptr;
  // A failure returns an empty array and caches nothing, so a later call tries again.
  if (MP4Writer_BeginWriting(path.c_str(), 0, &w) != 0) return QByteArray();
  size_t a = 0;
  // Audio goes in ahead of each video frame: every AAC packet stamped before that frame, each 128
  // after the one before, starting at 40; packets still left after the last frame are not written.
  uint32_t audioTs = 40;
  for (const auto &f : video) {
    while (a < aac.size() && audioTs < f.ts) {
      MP4Writer_Write(MEDIA_CODEC_AAC, audioTs, aac[a].data(), uint32_t(aac[a].size()), 0, w);
      ++a;
      audioTs += 128;
    }
    MP4Writer_Write(MEDIA_CODEC_H264, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w);
  }
  if (MP4Writer_EndWriting(w) != 0) return QByteArray();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  // Only a recording that was written and read back in full is cached.
  made.insert(frames, file.readAll());
  return made.value(frames);
}

QImage testPicture(QSize size, QColor colour, const QString &label) {
  QImage image(size, QImage::Format_RGB888);
  image.fill(colour);
  QPainter p(&image);
  p.setPen(Qt::white);
  // A white frame drawn 4 pixels inside each edge.
  p.drawRect(image.rect().adjusted(4, 4, -5, -5));
  if (!label.isEmpty()) {
    QFont f = p.font();
    // The label is a quarter of the picture's height: 45 pixels for a 180-pixel picture.
    f.setPixelSize(size.height() / 4);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, label);
  }
  return image;
}

bool writeBytes(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // True only when the file opened and every byte was written.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writePng(const QString &path, QColor colour, QSize size) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The label is the first six characters of the file's base name, so "080000000.png" shows
  // "080000".
  return testPicture(size, colour, QFileInfo(path).completeBaseName().left(6)).save(path, "PNG");
}

bool writeLargePng(const QString &path, int width, int height) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Each chunk is a big-endian length, the four-letter type, the data, then a CRC32 taken over the
  // type and data but not the length.
  auto chunk = [&f](const char *type, const QByteArray &data) {
    QByteArray c;
    const quint32 n = quint32(data.size());
    c.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    c.append(type, 4).append(data);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(c.constData() + 4), uInt(c.size() - 4));
    c.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    return f.write(c) == c.size();
  };
  QByteArray head("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr;
  for (quint32 v : {quint32(width), quint32(height)})
    ihdr.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
  // Bit depth 1, colour type 0, then compression, filter and interlace all 0.
  ihdr.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0));  // 1-bit grey
  if (f.write(head) != head.size() || !chunk("IHDR", ihdr)) return false;
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) return false;
  // A filter byte, then one byte per 8 pixels rounded up: width 10 needs 1 + 2 bytes. Each 0x0f
  // byte gives four black then four white pixels, which makes the stripes.
  QByteArray row(1 + (width + 7) / 8, char(0x0f));
  row[0] = 0;  // no filter
  QByteArray out(1 << 16, 0);
  bool ok = true;
  // One more pass than there are rows: the last feeds nothing and asks Z_FINISH, so the compressed
  // stream is closed.
  for (int y = 0; y <= height && ok; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef *>(last ? nullptr : row.data());
    z.avail_in = last ? 0 : uInt(row.size());
    // The output is drained 64 KiB at a time, and each piece becomes its own IDAT chunk. A full
    // buffer means more output may be waiting, so the loop runs again.
    do {
      z.next_out = reinterpret_cast<Bytef *>(out.data());
      z.avail_out = uInt(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      const int n = out.size() - int(z.avail_out);
      if (n > 0) ok = ok && chunk("IDAT", out.left(n));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return ok && chunk("IEND", QByteArray());
}

void writeRecording(const QString &folder, const QString &base, const QString &deviceName, QColor thumbnail,
                    const QByteArray &mp4) {
  QDir().mkpath(folder);
  const QString stem = QStringLiteral("%1/%2").arg(folder, base);
  // An empty mp4 argument writes the cached 50-frame recording.
  writeBytes(stem + QStringLiteral(".mp4"), mp4.isEmpty() ? realRecording() : mp4);
  mediaStore::writeSideFile(stem, deviceName);
  // An invalid colour leaves the recording without a thumbnail.
  if (thumbnail.isValid())
    testPicture(QSize(480, 270), thumbnail, base.left(5)).save(stem + QStringLiteral(".png"), "PNG");
}

mediaTree makeTree(const QString &top) {
  mediaTree t{top, top + QStringLiteral("/Pictures"), top + QStringLiteral("/Videos"),
              top + QStringLiteral("/sentinel.txt")};
  // The sentinel lies beside the two roots, outside both.
  writeBytes(t.sentinel, "keep me");
  const QString pic = t.pictureRoot + QStringLiteral("/Orva Picture");
  const QString demo = QStringLiteral("demo_40orvane.test");
  for (const char *n : {"080000000", "090000000", "100000000"})
    writePng(QStringLiteral("%1/2024-03-05/Location/%2.png").arg(pic, QLatin1String(n)), QColor(200, 80, 60));
  for (int h = 8; h <= 14; ++h)
    writePng(QStringLiteral("%1/2024-03-06/Location/%2.png").arg(pic).arg(h * 10000000, 9, 10, QLatin1Char('0')),
             QColor::fromHsv(h * 25, 160, 200));
  for (const char *n : {"070000000", "071500000"}) {
    writePng(QStringLiteral("%1/2024-03-06/%2/%3.png").arg(pic, demo, QLatin1String(n)), QColor(60, 160, 90));
    writePng(QStringLiteral("%1/2024-03-07/%2/%3.png").arg(pic, demo, QLatin1String(n)), QColor(60, 90, 160));
  }
  // Day folders with no pictures, and one with an empty Location.
  QDir().mkpath(pic + QStringLiteral("/2024-03-08"));
  QDir().mkpath(pic + QStringLiteral("/2024-03-09/Location"));

  const QString vid = t.videoRoot + QStringLiteral("/Orva Video");
  const QString cam1 = QStringLiteral("Front door"), cam2 = QString::fromUtf8("Garden 花园");
  writeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-1"), QStringLiteral("09_00_00"), cam1);
  writeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-1"), QStringLiteral("11_00_00"), cam1);
  writeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-2"), QStringLiteral("10_00_00"), cam2,
                 QColor(40, 140, 60));
  writeRecording(vid + QStringLiteral("/2024-03-05/Location/CAM-2"), QStringLiteral("12_00_00"), cam2,
                 QColor(40, 140, 60));
  writeRecording(vid + QStringLiteral("/2024-03-06/Location/CAM-1"), QStringLiteral("08_15_00"), cam1);
  writeRecording(vid + QStringLiteral("/2024-03-06/") + demo + QStringLiteral("/CAM-9"), QStringLiteral("07_00_00"),
                 QStringLiteral("Shop"));
  writeRecording(vid + QStringLiteral("/2024-03-07/other/CAM-1"), QStringLiteral("06_00_00"), cam1);
  QDir().mkpath(vid + QStringLiteral("/2024-03-08"));
  return t;
}

namespace {
bool capabilities(__user_cap_data_struct data[2], bool set) {
  // Version 3 of the capability interface takes two data structs; pid 0 means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}
}  // namespace

permissionsCount::permissionsCount() {
  if (geteuid() == 0) {
    __user_cap_data_struct data[2] = {};
    if (capabilities(data, false)) {
      // Both capabilities are numbered below 32, so only the first data struct holds them.
      data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      // The destructor restores capabilities only when this set call succeeded.
      m_dropped = capabilities(data, true);
    }
  }
  // Probe: a folder of mode 000 must not be listable now.
  const QString probe = QString::fromStdString(orvatest::privateHome()) + QStringLiteral("/perm-probe");
  QDir().mkpath(probe);
  ::chmod(QFile::encodeName(probe).constData(), 0);
  DIR *d = ::opendir(QFile::encodeName(probe).constData());
  m_effective = d == nullptr;
  if (d) ::closedir(d);
  ::chmod(QFile::encodeName(probe).constData(), 0700);
  QDir().rmdir(probe);
}

permissionsCount::~permissionsCount() {
  if (!m_dropped) return;
  __user_cap_data_struct data[2] = {};
  if (capabilities(data, false)) {
    // Only the bits the permitted set still holds return to the effective set.
    data[0].effective |= data[0].permitted & ((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    capabilities(data, true);
  }
}

}  // namespace librarytest
