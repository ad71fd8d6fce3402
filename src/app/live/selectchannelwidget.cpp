/*
 * Draws a narrow strip of numbered squares, one per device channel, and lets the user scroll it
 * and drag one channel out of it. The channel count and marked set come from setChannelNum and
 * setSelectChannel, and m_offset shifts every square up by that many rows. The paint, hit-test and
 * drag code all share the same geometry: square n starts at row (n - 1) * s + m_offset, with s one
 * less than the width. A left press stores its position, and a move past the drag distance turns
 * it into a QDrag. The drag carries the channel encoded by channelMime, and channelOfMime reads it
 * back on the drop side.
 */
#include "live/selectchannelwidget.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
// Translucent fill behind the squares; the drag picture uses it too.
const QColor kBack(0, 0, 0, 180);
const QColor kSquare(155, 164, 176, 180);
const QColor kNumber(219, 224, 236);
}  // namespace

selectChannelWidget::selectChannelWidget(int tileIndex, QWidget *parent) : QWidget(parent), m_tileIndex(tileIndex) {
  setObjectName(QStringLiteral("selectChannelWidget"));
  setContentsMargins(0, 0, 0, 0);
  setCursor(Qt::ArrowCursor);
}

void selectChannelWidget::setChannelNum(int count) {
  m_count = qMax(0, count);
  m_selection.clear();
  m_offset = 0;
  update();
}

void selectChannelWidget::setSelectChannel(const QList<int> &channels) {
  m_selection = channels;
  update();
}

int selectChannelWidget::channelAt(int y) const {
  // Square height equals squareSize(), so with s = 40 and offset -100, row 30 gives (130) / 40 =
  // 3, channel 4.
  const int index = (y - m_offset) / squareSize();
  // The sign test comes before the index test because integer division truncates toward zero, so
  // rows just above the first square would otherwise give index 0.
  if (y - m_offset < 0 || index >= m_count) return 0;
  return index + 1;
}

QString selectChannelWidget::mimeType(int tileIndex) { return QStringLiteral("orvacms/%1/channel").arg(tileIndex); }

QMimeData *selectChannelWidget::channelMime(int tileIndex, int channel) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  // qint32 always streams as 4 bytes; channelOfMime rejects data of any other length.
  out << qint32(channel);
  auto *mime = new QMimeData;
  mime->setData(mimeType(tileIndex), data);
  return mime;
}

int selectChannelWidget::channelOfMime(const QMimeData *mime, int tileIndex, int channelCount) {
  if (!mime || !mime->hasFormat(mimeType(tileIndex))) return 0;
  const QByteArray data = mime->data(mimeType(tileIndex));
  // Short or padded data is refused before reading, so a partial read never yields a channel.
  if (data.size() != 4) return 0;
  QDataStream in(data);
  qint32 channel = 0;
  in >> channel;
  // Any program may start a drag of this type: only channels the device has.
  return channel >= 1 && channel <= channelCount ? int(channel) : 0;
}

int selectChannelWidget::clampOffset(int offset, int w, int h) const {
  // lowest is the offset at which the last square's bottom row meets the bottom of the widget: w =
  // 41, h = 201, 16 channels gives 200 - 640 = -440. A list shorter than the widget gives a
  // positive value, and qMin keeps it at 0, so it never scrolls.
  const int lowest = qMin(0, (h - 1) - (w - 1) * m_count);
  return qBound(lowest, offset, 0);
}

void selectChannelWidget::paintSquare(QPainter &p, const QRect &square, const QRect &textRect, int channel,
                                      bool marked) const {
  p.setPen(kSquare);
  // An unmarked square gets a fully transparent brush, so only its outline shows over the
  // background.
  p.setBrush(marked ? QBrush(kSquare) : QBrush(QColor(255, 255, 255, 0)));
  p.drawRect(square);
  p.setPen(kNumber);
  p.drawText(textRect, Qt::AlignCenter, QString::number(channel));
}

void selectChannelWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r = contentsRect();
  const int W = r.width(), H = r.height(), s = qMax(1, W - 1);
  p.fillRect(r, kBack);
  // Only squares that touch the visible rows are painted. For s = 40, offset -100 and H = 200,
  // first is 100 / 40 + 1 = 3 and last is 300 / 40 + 1 = 8.
  const int first = qMax(1, -m_offset / s + 1), last = qMin(m_count, (H - m_offset) / s + 1);
  for (int i = first; i <= last; ++i) {
    const int y = (i - 1) * s + m_offset;
    // QPainter's drawRect(x, y, w, h) with a pen covers w + 1 by h + 1 pixels.
    paintSquare(p, QRect(r.left(), y, W - 2, s - 1), QRect(r.left(), y, W, W), i, m_selection.contains(i));
  }
}

void selectChannelWidget::wheelEvent(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  // A normal wheel notch of 120 moves 30 rows; a positive delta raises the offset toward 0,
  // bringing earlier channels back into view.
  m_offset = clampOffset(m_offset + (delta + 2) / 4, width(), height());
  update();
  QWidget::wheelEvent(event);
}

void selectChannelWidget::resizeEvent(QResizeEvent *event) {
  const int oldW = event->oldSize().width(), newW = event->size().width();
  // The offset is rescaled by the new square size over the old one so about the same channel stays
  // at the top. For example, -80 with squares of 40 (oldW 41) becomes (20 - 1600) / 40 = -39 with
  // squares of 20 (newW 21).
  if (oldW > 1 && newW > 0) m_offset = (oldW / 2 + m_offset * (newW - 1)) / (oldW - 1);
  // The rescale can pass the new limits, for example when the widget grows taller, so the result
  // is clamped again.
  m_offset = clampOffset(m_offset, event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

void selectChannelWidget::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  m_pressPos = event->pos();
  m_pressed = true;
  event->accept();
}

void selectChannelWidget::mouseReleaseEvent(QMouseEvent *event) {
  m_pressed = false;
  QWidget::mouseReleaseEvent(event);
}

void selectChannelWidget::mouseMoveEvent(QMouseEvent *event) {
  if (!m_pressed) return;
  // Moves shorter than the platform drag distance keep the press pending, so a plain click starts
  // nothing.
  if ((event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  // Cleared before the drag so one press starts at most one drag, even though exec returns only
  // after the drop.
  m_pressed = false;
  const int W = width(), s = squareSize();
  const int index = (m_pressPos.y() - m_offset) / s;
  // Also a press below the last square becomes the current channel; it starts no drag.
  m_current = index + 1;
  if (index < 0 || index >= m_count) return;
  const int channel = index + 1;
  QPixmap picture(W, W);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.fillRect(picture.rect(), kBack);
    paintSquare(p, QRect(0, 0, W - 2, W - 2), picture.rect(), channel, m_selection.contains(channel));
  }
  auto *drag = new QDrag(this);
  drag->setMimeData(channelMime(m_tileIndex, channel));
  drag->setPixmap(picture);
  // The hot spot is the press point relative to its square's top, so the picture stays under the
  // cursor where it was grabbed.
  drag->setHotSpot(QPoint(m_pressPos.x(), m_pressPos.y() - (m_offset + (channel - 1) * s)));
  drag->exec(Qt::MoveAction);
}
