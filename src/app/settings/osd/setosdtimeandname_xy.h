// The OSD editor's drag preview: a black picture area with the name box and the time box,
// each dragged with the left button. Positions are kept in percent of each box's travel
// (the picture less the box), so 0 % puts a box at the left or top edge and 100 % against
// the right or bottom edge, every loaded position can be grabbed and every drag can reach
// 100 %; conversions round and clamp. GUI thread only.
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

// A device percentage (clamped to 0..100) as a box position 0..room, rounded.
int osdPercentToPixel(int percent, int room);
// A box position (clamped to 0..room) as a percentage 0..100, rounded. room 0 gives 0.
int osdPixelToPercent(int pixel, int room);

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
  QPoint room(QWidget *box) const;
  void place(QWidget *box, QPoint *pos, QPoint percent);

  QString m_nameText, m_timeText;
  bool draggingName = false, draggingTime = false;
  bool m_nameMoved = false, m_timeMoved = false;
  QPoint nameGrab, timeGrab;
  QPoint m_namePercent, m_timePercent;
  Ui::setosdtimeandname_xy *ui;
};
