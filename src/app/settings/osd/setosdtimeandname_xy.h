// The OSD editor's drag preview: a black picture area with the name box and the time box,
// each dragged with the left button, shown or not. The device keeps positions in percent
// of the picture's width and height; the preview turns them into pixels of its 384 x 202
// area and back in single precision, truncating (63 % of the width is 241 pixels, which
// counts as 62 %; the editor sends a position as loaded unless its box was dragged).
// Nothing is clamped: a box at 100 % lies just outside the picture. A move that would take
// a box out of the picture is ignored. GUI thread only.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

namespace Ui {
class setosdtimeandname_xy;
}

// The picture area of the preview and the size of its boxes, in pixels.
constexpr int kOsdAreaWidth = 384, kOsdAreaHeight = 202;
constexpr int kOsdBoxWidth = 141, kOsdBoxHeight = 31;

// A percentage of a picture side `extent` pixels long as a pixel position, truncated.
// Values no device means are held at +-(1 << 24) pixels, far outside the picture.
int osdPercentToPixel(int percent, int extent);
// A pixel position as a percentage of the side, truncated; extent 0 gives 0.
int osdPixelToPercent(int pixel, int extent);

class setosdtimeandname_xy : public QFrame {
  Q_OBJECT
 public:
  setosdtimeandname_xy(const QString &nameText, const QString &timeText, QWidget *parent);
  ~setosdtimeandname_xy() override;

  void NameCtrlShowOrHide_xy(bool show);
  void TimeCtrlShowOrHide_xy(bool show);
  // Place a box at a position in percent (as the device keeps it).
  void SetNameCtrlPos_xy(int x, int y);
  void SetTimeCtrlPos_xy(int x, int y);

  // Each box's position in percent as a save counts it from namePos and timePos.
  QPoint namePercent() const;
  QPoint timePercent() const;
  // Whether the user dragged a box since it was last placed.
  bool nameMoved() const { return m_nameMoved; }
  bool timeMoved() const { return m_timeMoved; }

  // The boxes and the picture area (for tests and the screenshot script).
  QWidget *nameBox() const;
  QWidget *timeBox() const;
  QWidget *area() const;

  QPoint namePos, timePos;  // top-left of each box in picture-area pixels

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;

 private:
  QString m_nameText, m_timeText;
  bool draggingName = false, draggingTime = false;
  bool m_nameMoved = false, m_timeMoved = false;
  QPoint nameGrab, timeGrab;
  Ui::setosdtimeandname_xy *ui;
};
