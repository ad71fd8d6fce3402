// Media trees for the library tests: real PNG snapshots, real MP4 recordings (libx264
// video and AAC sound through the project's MP4 writer), side files, and the faults a
// user's folder may hold.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace librarytest {

// A recording of `frames` pictures at 25 per second, 320 x 180, with AAC sound; made once
// per process and size, then copied.
QByteArray realRecording(int frames = 50);
QImage testPicture(QSize size, QColor colour, const QString &label = QString());
bool writeBytes(const QString &path, const QByteArray &bytes);
// A PNG of `colour` (parent folders are made).
bool writePng(const QString &path, QColor colour, QSize size = QSize(320, 180));
// A black-and-white PNG of width x height pixels, written row by row (a picture far larger
// than memory would hold decoded takes only its compressed size): vertical stripes.
bool writeLargePng(const QString &path, int width, int height);
// <folder>/<base>.mp4, its side file naming `deviceName` and (with a colour) its thumbnail.
void writeRecording(const QString &folder, const QString &base, const QString &deviceName,
                    QColor thumbnail = QColor(40, 90, 160), const QByteArray &mp4 = QByteArray());

// The standard tree under `top`: top/Pictures and top/Videos are the roots, and
// top/sentinel.txt lies beside them.
//  Pictures/Orva Picture/
//    2024-03-05/Location/ 080000000 090000000 100000000 .png
//    2024-03-06/Location/ 7 pictures (08..14 o'clock); 2024-03-06/demo_40orvane.test/ 2
//    2024-03-07/demo_40orvane.test/ 2 pictures (no Location folder)
//    2024-03-08/ empty                 2024-03-09/Location/ empty
//  Videos/Orva Video/
//    2024-03-05/Location/CAM-1/ 09_00_00 11_00_00 ("Front door")
//    2024-03-05/Location/CAM-2/ 10_00_00 12_00_00 ("Garden 花园")
//    2024-03-06/Location/CAM-1/ 08_15_00; 2024-03-06/demo_40orvane.test/CAM-9/ 07_00_00 ("Shop")
//    2024-03-07/other/CAM-1/ 06_00_00        2024-03-08/ empty
struct mediaTree {
  QString top, pictureRoot, videoRoot, sentinel;
};
mediaTree makeTree(const QString &top);

// While alive, this thread's file access obeys permissions even as root (the file
// system's override capabilities are dropped from its effective set, then restored).
class permissionsCount {
 public:
  permissionsCount();
  ~permissionsCount();
  // False when a folder of mode 000 would still be readable (the test should skip).
  bool effective() const { return m_effective; }

 private:
  bool m_dropped = false;
  bool m_effective = false;
};

}  // namespace librarytest
