// The surface's painting, channel badges, channel grid, pages and full channel.
#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/hub/devicethreads.h"
#include "core/hub/globaldata.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "orva/device_api.h"

void decodeWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r = contentsRect();
  if (!m_playing) {
    p.fillRect(r, QColor(110, 110, 110));
    QFont f(QStringLiteral("微软雅黑"));
    f.setPointSize(26);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(QColor(120, 120, 120));
    p.drawText(r, Qt::AlignCenter, QStringLiteral("Orvane"));
    paintStatus(p);
    return;
  }
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  {
    QMutexLocker lock(&m_imageMutex);
    auto draw = [&](slotStore &s, const QRect &cell) {
      if (s.shown == slotStore::shows::nothing) {
        p.fillRect(cell, Qt::black);
        return;
      }
      // A converted picture, unless the decoder is refilling its buffer right now: then the
      // paint does not wait for it but converts the decoded frame the buffer held itself.
      bool converted = false;
      if (s.shown == slotStore::shows::picture) {
        if (s.decoded && s.decoded->width > 0) {
          converted = s.pictureMutex.tryLock();
        } else {
          s.pictureMutex.lock();
          converted = true;
        }
      }
      if (converted) {
        s.painter.release();
        const bool none = s.picture.isNull();
        if (none)
          p.fillRect(cell, Qt::black);
        else if (s.picture.size() == cell.size())
          p.drawImage(cell.topLeft(), s.picture);
        else
          p.drawImage(cell, s.picture);  // only right after a resize, until the next picture
        s.pictureMutex.unlock();
        if (none) return;
      } else {
        // The decoded frame itself: at the stream's own size straight into the window,
        // else through a picture of the painter's own, kept only while it may be painted
        // again (a covered cell), not beside a converted picture.
        const bool ok = s.painter.paint(p, cell, s.decoded, s.seq);
        if (s.shown == slotStore::shows::picture) s.painter.release();
        if (!ok) {
          p.fillRect(cell, Qt::black);
          return;
        }
      }
      if (s.seq == s.paintedSeq) return;
      s.paintedSeq = s.seq;
      m_displayed.fetch_add(1, std::memory_order_relaxed);
      if (m_paintProbe) m_paintProbe(s.ts, now);
      // Meaningful when the device stamps frames with the wall clock in milliseconds.
      const int32_t latency = int32_t(uint32_t(now) - s.ts);
      if (latency >= 0 && latency < 60000) {
        m_lastLatency.store(latency, std::memory_order_relaxed);
        if (latency > m_maxLatency.load(std::memory_order_relaxed)) m_maxLatency.store(latency);
      }
    };
    if (!m_multi)
      draw(m_stores[0], r);
    else if (m_fullView)
      draw(m_stores[m_fullViewSlot], r);
    else
      for (int i = 0; i < Slots; ++i) draw(m_stores[i], cellRect(i));
  }
  if (m_badges) paintBadges(p);
  paintStatus(p);
}

void decodeWidget::paintStatus(QPainter &p) {
  if (m_status.isEmpty()) return;
  const QRect r = contentsRect();
  const QFontMetrics fm(font());
  const QRect text = fm.boundingRect(r, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, m_status);
  const QRect band(r.left(), text.top() - 6, r.width(), r.bottom() - text.top() + 7);
  p.fillRect(band, QColor(0, 0, 0, 150));
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(band.adjusted(6, 0, -6, -3), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, m_status);
}

namespace {

// Smallest n >= 1 with n * n >= count.
int gridSide(int count) {
  int n = 1;
  while (n * n < count) ++n;
  return n;
}

// The badge of a cell whose right edge is `right` and top `top`, e = W / 30.
QRect badgeRect(int right, int top, int e) { return QRect(QPoint(right - e - 15, top + 5), QSize(e + 9, e + 9)); }

}  // namespace

void decodeWidget::paintBadges(QPainter &p) {
  const QRect r = contentsRect();
  const int W = r.width(), H = r.height(), e = W / 30;
  auto badge = [&](int right, int top, int number) {
    const QRect b = badgeRect(right, top, e);
    p.setPen(QColor(155, 164, 176, 180));
    p.setBrush(QColor(0, 0, 0, 180));
    p.drawRect(QRect(b.topLeft(), QSize(e + 8, e + 8)));
    p.setPen(QColor(255, 255, 255, 255));
    p.drawText(QRect(QPoint(b.left(), top), QPoint(right - 6, top + e + 14)), Qt::AlignCenter, QString::number(number));
  };
  if (m_fullChannel) {
    badge(r.right() + 1, r.top(), m_fullChannelNo);
    return;
  }
  const int n = gridSide(m_channels.size());
  for (int k = 0; k < m_channels.size(); ++k) {
    const int row = k / n, col = k % n;
    badge(r.left() + (col + 1) * W / n, r.top() + row * H / n, m_channels[k]);
  }
}

void decodeWidget::repaintBadges() {
  // The badges are small; repainting the surface is cheaper than working out their region.
  update();
}

void decodeWidget::setChannelVisable(bool visible) {
  if (m_badges == visible) return;
  m_badges = visible;
  repaintBadges();
}

int decodeWidget::selectedChannel() const {
  QMutexLocker lock(&m_imageMutex);
  return m_selectedChannel;
}

bool decodeWidget::isFullView() const {
  QMutexLocker lock(&m_imageMutex);
  return m_fullView;
}

int decodeWidget::fullViewChannel() const {
  QMutexLocker lock(&m_imageMutex);
  return m_fullView ? m_fullViewChannel : 0;
}

int decodeWidget::latestChannel() const {
  QMutexLocker lock(&m_imageMutex);
  return m_latestChannel;
}

int decodeWidget::sendChannels(const QList<int> &channels) {
  orvavideo *handle = m_info.handle;
  if (!handle || channels.isEmpty()) return 3000;
  // The worker counts the handle while it lives; one whose wait ended early goes by itself.
  auto *t = new COrvaSetChan_Multi_Thread(nullptr);
  t->m_handle = handle;
  t->m_channel = 0;
  t->m_channels.assign(channels.begin(), channels.end());
  t->m_count = int64_t(t->m_channels.size());
  if (globalData::m_data) globalData::m_data->appendLock(handle);
  if (!runBlocking(t, this)) {
    releaseWhenDone(t);
    return -1;
  }
  const int r = t->result;
  delete t;
  return r;
}

bool decodeWidget::setChannel(QList<int> &channels) {
  if (!m_playing || channels.isEmpty()) return false;
  const quint64 generation = m_generation;
  const int r = sendChannels(channels);
  // The busy overlay's loop may have seen the stream end (or a new one begin).
  if (r != 0 || !m_playing || generation != m_generation) return false;
  m_fullChannel = false;
  m_channels = channels;
  if (m_multi) {
    bool changed[Slots] = {};
    {
      QMutexLocker lock(&m_routeMutex);
      for (int i = 0; i < Slots; ++i) {
        const int c = m_channels.value(i);
        changed[i] = m_routeChannels[i] != c;
        m_routeChannels[i] = c;
      }
    }
    // A slot that now shows another channel must not show the old one's picture.
    QMutexLocker lock(&m_imageMutex);
    for (int i = 0; i < Slots; ++i)
      if (changed[i]) m_stores[i].shown = slotStore::shows::nothing;
  }
  repaintBadges();
  return true;
}

QList<int> decodeWidget::nextPageOf(const QList<int> &list, int count) {
  if (count <= 0 || list.size() >= count) return list;
  QList<int> out;
  for (int d : list) {
    int pick = d;
    for (int step = 1; step < count; ++step) {
      const int c = (d - 1 + step) % count + 1;
      if (!list.contains(c) && !out.contains(c)) {
        pick = c;
        break;
      }
    }
    out.append(pick);
  }
  return out;
}

QList<int> decodeWidget::previousPageOf(const QList<int> &list, int count) {
  if (count <= 0 || list.size() >= count) return list;
  QList<int> out;
  for (int k = list.size() - 1; k >= 0; --k) {
    const int c0 = list[k];
    int pick = c0;
    for (int step = 1; step < count; ++step) {
      const int c = ((c0 - 1 - step) % count + count) % count + 1;
      if (!list.contains(c) && !out.contains(c)) {
        pick = c;
        break;
      }
    }
    out.prepend(pick);
  }
  return out;
}

void decodeWidget::nextPage() {
  if (!m_playing || m_channels.size() >= m_info.channelNum) return;
  QList<int> next = nextPageOf(m_channels, m_info.channelNum);
  setChannel(next);
}

void decodeWidget::previousPage() {
  if (!m_playing || m_channels.size() >= m_info.channelNum) return;
  QList<int> previous = previousPageOf(m_channels, m_info.channelNum);
  setChannel(previous);
}

bool decodeWidget::setChannelFull(int channel, bool full) {
  if (!m_playing) return false;
  {
    // At once, whatever the device answers.
    QMutexLocker lock(&m_imageMutex);
    m_selectedChannel = channel;
  }
  const quint64 generation = m_generation;
  QList<int> command;
  if (full) {
    // A new full channel takes the place of the old one in the list.
    if (m_fullChannel)
      for (int &c : m_channels)
        if (c == m_fullChannelNo) c = channel;
    command = {channel};
  } else {
    command = m_channels;
  }
  const int r = sendChannels(command);
  if (r != 0 || !m_playing || generation != m_generation) return false;
  m_fullChannel = full;
  m_fullChannelNo = channel;
  repaintBadges();
  return true;
}

void decodeWidget::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton || !doubleClickAt(event->pos())) QWidget::mouseDoubleClickEvent(event);
}

bool decodeWidget::doubleClickAt(const QPoint &pos) {
  if (!m_playing || !m_multi) return false;
  if (m_fullChannel) {
    // Back to the grid (asking the device for every channel again).
    setChannelFull(0, false);
    {
      QMutexLocker lock(&m_imageMutex);
      m_fullView = false;
    }
    updateCellSizes();
    emit exitFullChno();
    if (isRecording()) emit RecordVideoStop();
    update();
    return true;
  }
  const QRect r = contentsRect();
  const int W = r.width(), H = r.height(), w6 = W / 6, h6 = H / 6;
  const int x = pos.x(), y = pos.y();
  int slot = -1;
  if (w6 < x && x < W - 4 * w6 && h6 < y && y < H - 4 * h6)
    slot = 0;
  else if (4 * w6 < x && x < W - w6 && h6 < y && y < H - 4 * h6)
    slot = 1;
  else if (w6 < x && x < W - 4 * w6 && 4 * h6 < y && y < H - h6)
    slot = 2;
  else if (4 * w6 < x && x < W - w6 && 4 * h6 < y && y < H - h6)
    slot = 3;
  if (slot < 0 || slot >= m_channels.size()) return false;
  const int channel = m_channels[slot];
  // Full view only when the device agreed to send that one channel.
  if (!setChannelFull(channel, true)) return true;
  {
    QMutexLocker lock(&m_imageMutex);
    m_fullView = true;
    m_fullViewChannel = channel;
    m_fullViewSlot = slot;
  }
  updateCellSizes();
  emit intoFullChno();
  update();
  return true;
}

void decodeWidget::mouseMoveEvent(QMouseEvent *event) {
  // The tile beneath handles the pointer (its pan and tilt zones).
  event->ignore();
}
