/*
 * Draws one day as a horizontal bar with the recorded segments, hour dots, three-hourly labels and
 * a play cursor, and turns pointer moves and clicks on it into hover-text and clicked-time
 * signals. Times map to pixels through dayStart(), xOf() and timeAt(), all sharing the 15 px inset
 * on each side, so drawing, hovering and clicking agree on the same x. Each setter repaints only
 * the band it changes, and paintEvent() skips any band outside the dirty region. The bubble widget
 * and the title strip are small helpers the replay dialogs place around the bar.
 */
#include "replay/replaytimeline.h"

#include <QApplication>
#include <QDebug>
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QtMath>
#include <algorithm>

#include "core/kit/applog.h"

namespace {

const QColor kGrey(210, 210, 210, 230);
const QColor kBlue(54, 158, 254, 255);
const QColor kRed(200, 0, 0, 255);

// y of the bar's base line; the background, the segment lines and the hour dots all hang on it.
constexpr int kBaseY = 15;
// Presses and hovers below this y, over the label band's lower part and the background, are
// ignored.
constexpr int kHoverMaxY = 39;

}  // namespace

// ---- replaySlider ----

replaySlider::replaySlider(qint64 unitsPerDay, QWidget *parent) : QWidget(parent), m_perDay(unitsPerDay) {
  setContentsMargins(0, 0, 0, 0);
  setMouseTracking(true);
}

// An invalid day gives 0, so before setDate() every time is measured from the epoch. The seconds
// twin divides the local-midnight milliseconds by 1000; the milliseconds twin uses them as they
// are.
qint64 replaySlider::dayStart() const {
  if (!m_day.isValid()) return 0;
  const qint64 ms = QDateTime(m_day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
  return m_perDay == 86400 ? ms / 1000 : ms;
}

void replaySlider::setDate(const QDate &day) {
  m_day = day;
  m_cursor = dayStart();
  // Only the bar band (y 10 to 19) repaints; the cursor box is not invalidated here.
  update(0, 10, width(), 10);
}

void replaySlider::appendInfoList(const QList<recordInfo> &list) {
  m_list.append(list);
  update(0, 10, width(), 10);
}

void replaySlider::clearInfoList() {
  m_list.clear();
  update(0, 10, width(), 10);
}

int replaySlider::xOf(qint64 t) const {
  // A cursor outside the day sits at the nearer end of the bar.
  const qint64 s = dayStart();
  // Example: width 330 gives span 300; in the seconds twin a time 43200 past midnight lands at x
  // 15 + 43200 * 300 / 86400 = 165.
  const qint64 off = std::clamp<qint64>(t - s, 0, m_perDay);
  return int(15 + off * span() / m_perDay);
}

qint64 replaySlider::timeAt(int x) const {
  // Keeps a widget 30 px wide or narrower from dividing by zero or a negative span. A click at x
  // 165 with span 300 gives dayStart() + 150 * 86400 / 300, which is noon; an x under 15 gives a
  // time before midnight.
  const int d = std::max(1, span());
  return dayStart() + qint64(x - 15) * m_perDay / d;
}

QString replaySlider::hoverText(int x) const {
  const int d = span();
  if (d <= 0 || x < 15 || x > width() - 15) return {};
  // Seconds into the day whatever the twin's unit. For x 165 and span 300 this is 43200, shown as
  // "12:00".
  const qint64 s = qint64(x - 15) * 86400 / d;
  qint64 hour = s / 3600;
  // Only the right end, x = width() - 15, reaches 86400; its hour 24 is shown as 0, so the text
  // reads "0:00".
  if (s >= 86400) hour -= 24;
  const qint64 minute = (s / 60) % 60;
  return QStringLiteral("%1:%2").arg(hour).arg(minute, 2, 10, QLatin1Char('0'));
}

QList<replaySlider::drawnSegment> replaySlider::drawnSegments() const {
  QList<drawnSegment> out;
  const qint64 s = dayStart(), d = span();
  // m is the furthest end pixel drawn so far; it starts at 0.
  qint64 m = 0;
  for (const recordInfo &r : m_list) {
    qint64 xs = (r.start - s) * d / m_perDay + 15;
    // A normal segment starting at or before that end is pushed one pixel past it, so it never
    // overlaps the previous one; an alarm segment keeps its own start and is drawn over. Example:
    // the previous end is x 100 and a normal record starts at x 98, so it is drawn from x 101.
    if (xs <= m && r.type != 2) xs = m + 1;
    const qint64 xe = (r.start + r.length - s) * d / m_perDay + 15;
    m = std::max(m, xe);
    // A record now ending before its pushed start, such as one lying wholly inside the previous
    // one, is dropped, but its end still counted toward m.
    if (xe < xs) continue;
    // Segments of other days are clipped to the widget.
    const qint64 lo = -1, hi = width() + 1;
    out.append({int(std::clamp(xs, lo, hi)), int(std::clamp(xe, lo, hi)), r.type == 2});
  }
  return out;
}

QRect replaySlider::cursorBox(qint64 t) const {
  const int cx = xOf(t);
  // A 21 px square centred on the cursor, from y 5 to y 25; it bounds all three cursor circles, so
  // repainting it erases the old cursor.
  return QRect(QPoint(cx - 10, 5), QPoint(cx + 10, 25));
}

void replaySlider::setCurrentTime(qint64 t, bool show) {
  QRegion dirty;
  // Both the old and the new box go into the region, so a moved cursor is erased and redrawn in a
  // single update; when it is hidden both before and after, nothing repaints.
  if (m_cursorShown) dirty += cursorBox(m_cursor);
  m_cursor = t;
  m_cursorShown = show;
  if (m_cursorShown) dirty += cursorBox(m_cursor);
  if (!dirty.isEmpty()) update(dirty);
}

void replaySlider::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  m_pressPos = event->pos();
  // Only a press in the bar's band arms a click; the time is taken from the press point, not the
  // release point.
  if (m_pressPos.y() <= kHoverMaxY) m_clickArmed = true;
}

void replaySlider::mouseMoveEvent(QMouseEvent *event) {
  const QPoint p = event->pos();
  // Moving the drag distance or more after the press disarms the click, so a drag emits nothing.
  if (m_clickArmed && qSqrt(qreal((p - m_pressPos).x()) * (p - m_pressPos).x() +
                            qreal((p - m_pressPos).y()) * (p - m_pressPos).y()) >= QApplication::startDragDistance())
    m_clickArmed = false;
  // The bubble follows the pointer's x; outside the band, or outside the bar's x range, it is
  // hidden.
  const QString text = p.y() <= kHoverMaxY ? hoverText(p.x()) : QString();
  if (!text.isEmpty())
    emit showText(text, p.x());
  else
    emit hideText();
}

void replaySlider::leaveEvent(QEvent *) { emit hideText(); }

void replaySlider::mouseReleaseEvent(QMouseEvent *) {
  if (!m_clickArmed) return;
  m_clickArmed = false;
  emit clicked(qlonglong(timeAt(m_pressPos.x())));
}

void replaySlider::paintEvent(QPaintEvent *event) {
  const QRegion region = event->region();
  const int w = width(), h = height(), d = span();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);

  const QRect background(QPoint(0, kBaseY), QPoint(w - 1, h - 1));
  if (region.intersects(background)) p.fillRect(background, QColor(0, 0, 0, 200));

  const QRect bar(0, 10, w, 10);
  if (region.intersects(bar)) {
    // Only the milliseconds twin writes each record's start, length and the pixels they map to.
    if (m_perDay != 86400) {
      const qint64 s = dayStart();
      for (const recordInfo &r : m_list) {
        qCDebug(lcReplay) << "FLAG" << r.length << r.start << s;
        qCDebug(lcReplay) << (r.start - s) * d / m_perDay + 15 << (r.start + r.length - s) * d / m_perDay + 15;
      }
    }
    p.setPen(QPen(kGrey, 3));
    p.drawLine(0, kBaseY, w - 1, kBaseY);
    // The grey base runs the full width, and the segments are drawn over it in list order, so a
    // later alarm segment covers an earlier normal one.
    for (const drawnSegment &s : drawnSegments()) {
      p.setPen(QPen(s.alarm ? kRed : kBlue, 3));
      p.drawLine(s.xs, kBaseY, s.xe, kBaseY);
    }
    p.setPen(QPen(kGrey, 1));
    p.setBrush(kGrey);
    // 25 dots, one for each hour from 0 to 24, at the same x positions xOf() gives for those
    // hours.
    for (int i = 0; i <= 24; ++i) {
      const int cx = 15 + i * d / 24;
      p.drawEllipse(QRect(QPoint(cx - 3, 12), QPoint(cx + 3, 18)));
    }
    p.setBrush(Qt::NoBrush);
  }

  const QRect labels(0, 20, w, 15);
  if (region.intersects(labels)) {
    p.setFont(QFont(QStringLiteral("Times"), 10));
    p.setPen(QPen(kGrey, 1));
    // Each label box starts 15 px left of its hour's offset and is 60 px wide, so the centred text
    // sits over x = 15 + hr * d / 24, the dot for that hour.
    for (int hr = 0; hr <= 24; hr += 3)
      p.drawText(QRect(hr * d / 24 - 15, 20, 60, 34), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("%1:00").arg(hr));
  }

  if (m_cursorShown) {
    const QRect box = cursorBox(m_cursor);
    if (region.intersects(box)) {
      // Three circles: a faint halo over the whole box, a ring and a filled dot.
      const int cx = box.center().x();
      p.setPen(QPen(QColor(54, 158, 254, 50), 1));
      p.setBrush(Qt::transparent);
      p.drawEllipse(box);
      p.setPen(QPen(QColor(54, 158, 254, 140), 2));
      p.drawEllipse(QRect(QPoint(cx - 7, 8), QPoint(cx + 7, 22)));
      p.setPen(QPen(kBlue, 2));
      p.setBrush(kBlue);
      p.drawEllipse(QRect(QPoint(cx - 4, 11), QPoint(cx + 4, 19)));
    }
  }
}

sdCardReplaySlider::sdCardReplaySlider(QWidget *parent) : replaySlider(86400, parent) {}

cloudReplaySlider::cloudReplaySlider(QWidget *parent) : replaySlider(86400000LL, parent) {}

// ---- recordIndexWidget ----

recordIndexWidget::recordIndexWidget(QWidget *parent) : QWidget(parent) {
  // Presses, moves and releases reach the bar underneath, and the handlers below ignore any that
  // still arrive here, so hover text keeps updating while the pointer is over the bubble.
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  setContentsMargins(0, 0, 0, 0);
}

void recordIndexWidget::setText(const QString &text) {
  m_text = text;
  update(0, 0, width(), 15);
}

void recordIndexWidget::mousePressEvent(QMouseEvent *event) { event->ignore(); }
void recordIndexWidget::mouseReleaseEvent(QMouseEvent *event) { event->ignore(); }
void recordIndexWidget::mouseMoveEvent(QMouseEvent *event) { event->ignore(); }

void recordIndexWidget::paintEvent(QPaintEvent *event) {
  QPainter p(this);
  const QRect strip(QPoint(0, 0), QPoint(width() - 1, 14));
  if (event->region().intersects(strip)) {
    p.fillRect(strip, QColor(40, 40, 40, 230));
    p.setFont(QFont(QStringLiteral("Times"), 10));
    p.setPen(QColor(200, 200, 200, 230));
    p.drawText(strip, Qt::AlignCenter, m_text);
  }
  // The red line stands at the widget's middle column, so a host centring the bubble on the hover
  // x makes it point at that time on the bar.
  const int x = (width() + 1) / 2;
  const QRect line(x, 15, 1, height() - 15);
  if (event->region().intersects(line)) {
    p.setPen(QColor(200, 0, 0, 230));
    p.drawLine(x, 15, x, height() - 1);
  }
}

// ---- headFrame ----

headFrame::headFrame(QWidget *parent) : QFrame(parent) {}

void headFrame::mouseDoubleClickEvent(QMouseEvent *event) {
  // The base handler runs first, then the signal is emitted.
  QFrame::mouseDoubleClickEvent(event);
  emit doubleClicked();
}
