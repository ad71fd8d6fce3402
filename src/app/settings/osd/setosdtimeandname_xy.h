// The OSD editor's drag preview: a black picture area with the name box and the time box,
// each dragged with the left button. Positions are in percent of the picture's width and
// height, as the camera draws them (50 % puts a box's corner in the middle). Conversions
// round and clamp, so a position comes back as it went out. A box whose position would put
// it (partly) outside the picture is drawn against the far edge, where it can be grabbed,
// and keeps its position until it is dragged; a drag to the edge gives what the edge is
// worth (63 % across, 85 % down for the designed picture). GUI thread only.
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

// A device percentage (clamped to 0..100) of a picture side `extent` pixels long as a
// pixel position 0..extent, rounded.
int osdPercentToPixel(int percent, int extent);
// A pixel position (clamped to 0..extent) as a percentage 0..100 of the side, rounded.
// extent 0 gives 0.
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

  // Each box's position in percent: what was placed, or where a drag left it.
  QPoint namePercent() const;
  QPoint timePercent() const;
  // Whether the user moved a box since it was last placed.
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
  QPoint room(QWidget *box) const;  // the farthest a box's corner may go
  QPoint extent() const;            // the picture's width and height
  void place(QWidget *box, QPoint *pos, QPoint percent);

  QString m_nameText, m_timeText;
  bool draggingName = false, draggingTime = false;
  bool m_nameMoved = false, m_timeMoved = false;
  QPoint nameGrab, timeGrab;
  QPoint m_namePercent, m_timePercent;
  Ui::setosdtimeandname_xy *ui;
};
