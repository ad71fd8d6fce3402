// The 24-hour timeline both replay dialogs show along their lower edge, the time bubble
// that follows the pointer over it, and the title strip whose double click toggles full
// screen. Plain widgets: they hold no device, thread or library state and live on the GUI
// thread; the hosts fill them and react to their signals.
//
// Geometry (W the width, d = W - 30, D the units per day, S the local midnight of the day):
// a time t lies at x = 15 + (t - S) * d / D (integer division truncating toward zero), so
// the day runs from x 15 to x W - 15; the bar's base line is at y 15. Hover and press count
// in the band y <= 39. The SD-card twin counts in seconds, the cloud twin in milliseconds;
// the same records give the same picture.
#pragma once

#include <QDate>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QWidget>

// One recorded segment of a replay list (seconds in SD-card lists, milliseconds in cloud
// lists; `type` 2 is an alarm recording).
struct recordInfo {
  qint64 start = 0;
  qint32 length = 0;
  qint32 type = 0;
};

// The shared body of the two timeline twins (the unit is fixed by the subclass).
class replaySlider : public QWidget {
  Q_OBJECT
 public:
  // Stores the day, repaints the bar band and puts the cursor at the day start (its
  // visibility unchanged); the record list stays.
  void setDate(const QDate &day);
  QDate date() const { return m_day; }
  void appendInfoList(const QList<recordInfo> &list);
  void clearInfoList();
  const QList<recordInfo> &infoList() const { return m_list; }
  bool cursorShown() const { return m_cursorShown; }
  qint64 cursorTime() const { return m_cursor; }

  // ---- the arithmetic, public for tests ----
  // Local midnight of the day in this twin's unit.
  qint64 dayStart() const;
  qint64 unitsPerDay() const { return m_perDay; }
  // x of a time (any time; callers keep it within the day).
  int xOf(qint64 t) const;
  // The time under x (what a click there emits).
  qint64 timeAt(int x) const;
  // The hover text at x ("H:MM"), empty outside the bar's x range.
  QString hoverText(int x) const;
  // The drawn segments: pixel start and end of each record that is drawn, in list order.
  struct drawnSegment {
    int xs, xe;
    bool alarm;
  };
  QList<drawnSegment> drawnSegments() const;
  // Moves the play cursor (shown when `show`); only the old and new cursor boxes repaint.
  void setCurrentTime(qint64 t, bool show);

 signals:
  void showText(QString text, int index);
  void hideText();
  void clicked(qlonglong time);

 protected:
  replaySlider(qint64 unitsPerDay, QWidget *parent);
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QRect cursorBox(qint64 t) const;
  int span() const { return width() - 30; }

  const qint64 m_perDay;
  QList<recordInfo> m_list;
  bool m_cursorShown = false;
  QDate m_day;
  qint64 m_cursor = 0;
  bool m_clickArmed = false;
  QPoint m_pressPos;
};

// Seconds since the epoch.
class sdCardReplaySlider : public replaySlider {
  Q_OBJECT
 public:
  explicit sdCardReplaySlider(QWidget *parent);
  // Moves the play cursor (shown when `show`); only the old and new cursor boxes repaint.
  void setCurrentTime(unsigned int time, bool show) { replaySlider::setCurrentTime(qint64(time), show); }
};

// Milliseconds since the epoch. Its painting writes each record's figures to the debug stream.
class cloudReplaySlider : public replaySlider {
  Q_OBJECT
 public:
  explicit cloudReplaySlider(QWidget *parent);
  void setCurrentTime(unsigned long long time, bool show) { replaySlider::setCurrentTime(qint64(time), show); }
};

// The bubble over the timeline: a text strip with a red line below it down to the bar.
// Transparent for the mouse, so the pointer keeps reaching the timeline under it.
class recordIndexWidget : public QWidget {
  Q_OBJECT
 public:
  explicit recordIndexWidget(QWidget *parent);
  void setText(const QString &text);
  QString text() const { return m_text; }

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QString m_text;
};

// The replay dialogs' title strip.
class headFrame : public QFrame {
  Q_OBJECT
 public:
  explicit headFrame(QWidget *parent);

 signals:
  void doubleClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
};
