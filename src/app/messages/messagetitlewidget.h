// The day timeline of the message lists: the gutter every day group paints on its left (a
// line, a ring and the day text) and the sticky day title that keeps the day of the top
// group pinned at the top of the view while the user scrolls. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace msgtimeline {
// Width of the gutter left of the entries, and the height of one day mark.
constexpr int kGutterWidth = 155;
constexpr int kMarkHeight = 40;
// Thresholds of the sticky title: an item 81 or more pixels below the top shows no title;
// a group ending 0 to 80 pixels below the top pushes its title up.
constexpr int kTitleReach = 81;

// The two lines of the timeline from y0 to y1.
void paintLine(QPainter &p, int y0, int y1);
// The ring and the day text of a day mark whose top is at y.
void paintMark(QPainter &p, int y, const QString &day);
}  // namespace msgtimeline

class messageTitleWidget : public QWidget {
  Q_OBJECT
 public:
  // The integer (the contents' spacing, as the lists pass it) has no effect.
  messageTitleWidget(int spacing, QWidget *parent);

  // Stores the offset and texts and schedules a repaint, unless all three are unchanged.
  void updateData(int offset, const QString &upper, const QString &lower);

  int offset() const { return m_offset; }
  const QString &upperText() const { return m_upper; }
  const QString &lowerText() const { return m_lower; }
  // How many times updateData changed something (repaints asked for).
  int changes() const { return m_changes; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  int m_offset = 0;
  QString m_lower;
  QString m_upper;
  int m_changes = 0;
};
