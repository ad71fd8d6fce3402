// The surface's stream: start and stop, routing frames to the decoder threads, and the
// picture stores the decoders fill.
#include "core/media/decodewidget.h"

#include <algorithm>

#include <QDateTime>
#include <QDebug>
#include <QResizeEvent>
#include <QThreadPool>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/hub/devicekind.h"
#include "core/hub/orvadevice.h"
#include "core/media/audioio.h"
#include "core/media/sendaudiothread.h"
#include "core/media/showrecordstatewidget.h"

decodeWidget::decodeWidget(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("decodeWidget"));
  // Qt does not erase the background before paintEvent.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // Before C++20 an atomic starts uninitialized. A stored 0 reads as an empty size until
  // updateCellSizes runs.
  for (auto &size : m_cellSize) size.store(0);
  for (auto &store : m_stores) store.decoded = av_frame_alloc();
  // The connection is queued, so an emit from a decoder thread runs onImageReady on the GUI
  // thread.
  connect(this, &decodeWidget::imageReady, this, &decodeWidget::onImageReady, Qt::QueuedConnection);
  connect(this, &decodeWidget::recordFailed, this, &decodeWidget::onRecordFailed, Qt::QueuedConnection);
}

// stopPlay joins the decoders first, so no decoder still uses a store's frame when it is freed.
decodeWidget::~decodeWidget() {
  stopPlay();
  stoptalkback();
  CloseOutputDevice();
  for (auto &store : m_stores) av_frame_free(&store.decoded);
}

void decodeWidget::startStream(const streamInfo &info) {
  if (m_playing) return;
  m_info = info;
  ++m_generation;
  m_frames.store(0);
  m_audioFrames.store(0);
  const deviceKind kind = deviceKindOf(info.deviceType);
  m_multi = kind.layout == deviceLayout::fourStreams;
  m_channels = kind.channels;
  {
    QMutexLocker lock(&m_imageMutex);
    m_latestChannel = 0;
    m_fullView = false;
    m_selectedChannel = 1;
  }
  // The sizes are stored before the decoders start, so their first pictures already get the cells'
  // sizes.
  updateCellSizes();
  {
    QMutexLocker lock(&m_routeMutex);
    const int n = m_multi ? Slots : 1;
    for (int i = 0; i < n; ++i) {
      // A single-stream surface keeps channel 0 in slot 0, and slotOfChannel hands it every frame.
      // For slots beyond the channel list, value(i) gives 0, and channel 0 never matches, so that
      // slot's decoder gets nothing.
      m_routeChannels[i] = m_multi ? m_channels.value(i) : 0;
      // The decoders are created and started under m_routeMutex, so the pump never sees a
      // half-filled decoder table.
      m_decoders[i] = new QH264DecoderThreaad(this, i, nullptr);
      m_decoders[i]->start(QThread::InheritPriority);
    }
  }
  m_playing = true;
  update();
}

void decodeWidget::startPlay(orvaDevice *device) {
  if (m_playing) return;
  m_device = device;
  if (!device) return;
  startStream(streamOf(device));
  m_device = device;
}

void decodeWidget::setStatus(const QString &text) {
  if (m_status == text) return;
  m_status = text;
  update();
}

void decodeWidget::stopPlay() {
  if (!m_playing) return;
  // The tile closes the output and the pump itself.
  if (m_soundOn.exchange(false) && m_device) m_device->stopAudioPlay();
  stopRecord();
  m_device = nullptr;
  // Detach the decoders first, so the pump routes nothing more to them, then end and join
  // them outside the lock (a decoder may be inside takePicture, which does not route).
  QH264DecoderThreaad *decoders[Slots] = {};
  {
    QMutexLocker lock(&m_routeMutex);
    for (int i = 0; i < Slots; ++i) {
      decoders[i] = m_decoders[i];
      m_decoders[i] = nullptr;
      m_routeChannels[i] = 0;
    }
  }
  // All decoders are told to stop before any is waited on, so they wind down together.
  for (auto *d : decoders)
    if (d) d->stop();
  for (auto *d : decoders) {
    if (!d) continue;
    d->wait();
    // Their figures move into the retired totals, so stats() still counts them after the delete.
    const decoderStats ds = d->stats();
    const codedFrameQueueStats qs = d->queueStats();
    m_retiredDecoded += ds.decoded;
    m_retiredCpu += ds.cpuNs;
    m_retiredDropped += qs.dropped;
    m_retiredMaxQueue = qMax(m_retiredMaxQueue, qs.maxDepth);
    delete d;
  }
  // This runs after the joins, so no decoder can be filling a picture while it is cleared.
  clearStores();
  m_playing = false;
  update();
}

QImage decodeWidget::sparePicture(const QSize &size) {
  QMutexLocker lock(&m_spareMutex);
  QImage out;
  // Only a detached buffer is handed out, since the decoder writes into it in place. The erase
  // below then drops that emptied entry and every spare of another size.
  for (QImage &spare : m_spares)
    if (spare.size() == size && spare.isDetached()) {
      out.swap(spare);
      break;
    }
  // The shown size changed: the rest will not fit again.
  m_spares.erase(std::remove_if(m_spares.begin(), m_spares.end(),
                                [&size](const QImage &i) { return i.isNull() || i.size() != size; }),
                 m_spares.end());
  return out;
}

void decodeWidget::keepSpare(QImage &picture) {
  QMutexLocker lock(&m_spareMutex);
  // Spares are capped at one per slot. The swap moves the buffer without copying and leaves the
  // caller's image null.
  if (picture.isNull() || int(m_spares.size()) >= Slots) return;
  m_spares.emplace_back();
  m_spares.back().swap(picture);
}

qint64 decodeWidget::pictureBytes() const {
  qint64 bytes = 0;
  {
    // The locks are taken as m_imageMutex, then each pictureMutex; m_spareMutex is taken only
    // after both are released.
    QMutexLocker lock(&m_imageMutex);
    for (const auto &s : m_stores) {
      QMutexLocker pictureLock(&s.pictureMutex);
      bytes += s.picture.sizeInBytes() + s.painter.heldBytes();
    }
  }
  QMutexLocker lock(&m_spareMutex);
  for (const QImage &i : m_spares) bytes += i.sizeInBytes();
  return bytes;
}

void decodeWidget::clearStores() {
  QMutexLocker lock(&m_imageMutex);
  for (auto &s : m_stores) {
    {
      QMutexLocker pictureLock(&s.pictureMutex);
      // keepSpare takes m_spareMutex under pictureMutex, which the lock order allows. When it
      // keeps nothing because the spares are full, the next line drops the buffer.
      keepSpare(s.picture);
      s.picture = QImage();
    }
    av_frame_unref(s.decoded);
    s.shown = slotStore::shows::nothing;
    s.painter.release();
    s.width = s.height = 0;
    s.ts = 0;
    s.channel = 0;
  }
  m_latestChannel = 0;
  m_fullView = false;
  m_selectedChannel = 1;
  m_thumbPending = false;
  m_thumbFiles = recordingFiles{};
}

int decodeWidget::slotOfChannel(int channel) const {
  // On a single stream, slot 0 takes every channel while its decoder exists. A return of -1 means
  // the frame has nowhere to go.
  if (!m_multi) return m_decoders[0] ? 0 : -1;
  for (int i = 0; i < Slots; ++i)
    if (m_routeChannels[i] == channel && channel != 0) return m_decoders[i] ? i : -1;
  return -1;
}

void decodeWidget::receiceData(orva_av_data *frame, int channel) {
  // Frames over 64 MiB are dropped, which also keeps len within the int below.
  if (!frame || !frame->data || frame->len == 0 || frame->len > (64u << 20)) return;
  const int size = int(frame->len);
  // This counts every accepted frame, routed or not; m_received counts only the routed ones.
  m_frames.fetch_add(1, std::memory_order_relaxed);
  // The picture says whether it is a key frame: some devices leave the flag clear.
  const bool key =
      isKeyAccessUnit(QByteArray::fromRawData(reinterpret_cast<const char *>(frame->data), size), frame->keyframe != 0);
  {
    // The lock is held across receiveData, so stopPlay cannot delete the decoder meanwhile. The
    // payload is copied only once a slot takes it.
    QMutexLocker lock(&m_routeMutex);
    const int slot = slotOfChannel(channel);
    if (slot >= 0) {
      codedFrame f;
      f.data = paddedPayload(frame->data, size);
      f.size = size;
      f.key = key;
      f.ts = frame->timestamp;
      f.channel = channel;
      m_received.fetch_add(1, std::memory_order_relaxed);
      m_decoders[slot]->receiveData(std::move(f));
    }
  }
  emit timeStampChange(qlonglong(frame->timestamp));
  // Recording sees every frame, whether or not it was routed to a decoder.
  QMutexLocker lock(&m_recordMutex);
  if (m_recording) recordVideoLocked(frame, channel, key);
}

QSize decodeWidget::pictureSize(int slot) const {
  if (slot < 0 || slot >= Slots) return QSize();
  const quint32 v = m_cellSize[slot].load(std::memory_order_relaxed);
  // Example: 1280 x 720 is stored as 0x050002D0.
  return QSize(int(v >> 16), int(v & 0xffff));
}

// On success this returns with the slot's pictureMutex held until unlockPicture; on a null return
// the mutex is already released. A buffer of another size, or one shared with another QImage, is
// replaced, first by a spare and otherwise by a newly made one.
QImage *decodeWidget::lockPicture(int slot, const QSize &size) {
  if (slot < 0 || slot >= Slots || size.isEmpty()) return nullptr;
  slotStore &s = m_stores[slot];
  s.pictureMutex.lock();
  if (s.picture.size() != size || !s.picture.isDetached()) {
    s.picture = sparePicture(size);
    if (s.picture.isNull()) s.picture = makeAlignedPicture(size);
    if (s.picture.isNull()) {
      s.pictureMutex.unlock();
      return nullptr;
    }
  }
  return &s.picture;
}

void decodeWidget::unlockPicture(int slot) {
  if (slot >= 0 && slot < Slots) m_stores[slot].pictureMutex.unlock();
}

void decodeWidget::takePicture(int slot, const AVFrame *decoded, bool converted, uint32_t ts, int channel) {
  // When converted is set, the slot's picture was filled through lockPicture; otherwise decoded
  // must be given.
  if (slot < 0 || slot >= Slots || (!converted && !decoded)) return;
  AVFrame *thumbFrame = nullptr;
  QImage thumb;
  recordingFiles thumbFiles;
  {
    QMutexLocker lock(&m_imageMutex);
    slotStore &s = m_stores[slot];
    av_frame_unref(s.decoded);
    // av_frame_ref shares the decoder's buffers, so no pixels are copied.
    if (decoded) av_frame_ref(s.decoded, decoded);
    s.shown = converted ? slotStore::shows::picture : slotStore::shows::decoded;
    if (decoded) {
      s.width = decoded->width;
      s.height = decoded->height;
    } else {
      QMutexLocker pictureLock(&s.pictureMutex);
      s.width = s.picture.width();
      s.height = s.picture.height();
    }
    s.ts = ts;
    s.channel = channel;
    // A new seq makes the painter convert again.
    ++s.seq;
    m_latestChannel = channel;
    // After a thumbnail was asked for, the first picture of the requested channel (or of any
    // channel, at -1) serves it. The frame is cloned or the picture copied here, and the
    // conversion happens outside the lock.
    if (m_thumbPending && (m_thumbChannel < 0 || m_thumbChannel == channel)) {
      m_thumbPending = false;
      thumbFiles = m_thumbFiles;
      if (decoded) {
        thumbFrame = av_frame_clone(decoded);
      } else {
        QMutexLocker pictureLock(&s.pictureMutex);
        thumb = s.picture.copy();
      }
    }
  }
  // thumbFiles is filled only when a thumbnail was due; otherwise any clone is freed here.
  if (thumbFiles.ok()) {
    // Converted and written off this thread: a PNG of a large picture takes longer than
    // a frame.
    QThreadPool::globalInstance()->start([thumbFrame, thumb, thumbFiles]() mutable {
      AVFrame *f = thumbFrame;
      mediaStore::saveThumbnail(thumbFiles, f ? decodedToImage(f) : thumb.convertToFormat(QImage::Format_RGB888));
      av_frame_free(&f);
    });
  } else {
    av_frame_free(&thumbFrame);
  }
  // At most one imageReady waits at a time, because onImageReady clears the flag before the next
  // one can be sent.
  if (!m_readyPending.exchange(true)) emit imageReady();
}

void decodeWidget::setImage(const QByteArray &rgb, int width, int height, int channel) {
  // The 64-bit product keeps the size check from overflowing. Example: 640 x 480 needs 921600
  // bytes.
  if (rgb.isEmpty() || width <= 0 || height <= 0 || rgb.size() < qint64(width) * height * 3) return;
  int slot = 0;
  {
    QMutexLocker lock(&m_routeMutex);
    if (m_multi) {
      slot = -1;
      // The last slot routed to this channel wins. If none matches, slot stays -1 and the picture
      // is dropped.
      for (int i = 0; i < Slots; ++i)
        if (m_routeChannels[i] == channel && channel != 0) slot = i;
    }
  }
  if (slot < 0) return;
  // This wraps rgb without copying; convertToFormat makes the first copy.
  const QImage source(reinterpret_cast<const uchar *>(rgb.constData()), width, height, width * 3,
                      QImage::Format_RGB888);
  QSize cell = pictureSize(slot);
  // When no cell size is known yet, the picture is kept at its own size.
  if (cell.isEmpty()) cell = source.size();
  QImage converted = source.convertToFormat(QImage::Format_RGB32);
  if (cell != converted.size()) converted = converted.scaled(cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage *picture = lockPicture(slot, cell);
  if (!picture) return;
  // Rows are copied one by one, since the locked picture's row length may differ from the
  // converted one's.
  for (int y = 0; y < cell.height(); ++y)
    std::memcpy(picture->scanLine(y), converted.constScanLine(y), size_t(cell.width()) * 4);
  unlockPicture(slot);
  takePicture(slot, nullptr, true, 0, channel);
}

QImage decodeWidget::getImage() {
  QMutexLocker lock(&m_imageMutex);
  const slotStore &s = m_stores[0];
  // The decoded frame, at the stream's own resolution, is preferred over the converted picture at
  // the cell's size.
  if (s.decoded && s.decoded->width > 0) return decodedToImage(s.decoded);
  QMutexLocker pictureLock(&s.pictureMutex);
  if (!s.picture.isNull()) return s.picture.convertToFormat(QImage::Format_RGB888);
  QImage black(400, 300, QImage::Format_RGB888);
  black.fill(Qt::black);
  return black;
}

decodeWidget::surfaceStats decodeWidget::stats() const {
  surfaceStats st;
  // The atomics are read without a lock. The live decoders' figures are added, under m_routeMutex,
  // to those of decoders already joined.
  st.received = m_received.load();
  st.displayed = m_displayed.load();
  st.lastLatencyMs = m_lastLatency.load();
  st.maxLatencyMs = m_maxLatency.load();
  QMutexLocker lock(&m_routeMutex);
  st.decoded = m_retiredDecoded;
  st.dropped = m_retiredDropped;
  st.decodeCpuNs = m_retiredCpu;
  st.maxQueue = m_retiredMaxQueue;
  for (auto *d : m_decoders) {
    if (!d) continue;
    const decoderStats ds = d->stats();
    const codedFrameQueueStats qs = d->queueStats();
    st.decoded += ds.decoded;
    st.decodeCpuNs += ds.cpuNs;
    st.dropped += qs.dropped;
    st.maxQueue = qMax(st.maxQueue, qs.maxDepth);
  }
  return st;
}

void decodeWidget::onImageReady() {
  // The flag is cleared before update, so the next takePicture can queue another signal.
  m_readyPending.store(false);
  update();
}

void decodeWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // New cell sizes apply to the decoders' next pictures.
  updateCellSizes();
  if (m_indicator) {
    const QRect r = contentsRect();
    m_indicator->setGeometry(r.left(), r.bottom() - 57, 150, 16);
  }
}

QRect decodeWidget::cellRect(int slot) const {
  const QRect r = contentsRect();
  if (!m_multi) return r;
  const int qw = width() / 2, qh = height() / 2;
  // Example: an 800 x 600 surface puts slot 3 (column 1, row 1) at (400, 300, 400, 300).
  return QRect((slot % 2) * qw, (slot / 2) * qh, qw, qh);
}

void decodeWidget::updateCellSizes() {
  const qreal ratio = devicePixelRatioF();
  bool fullView;
  int fullSlot;
  {
    QMutexLocker lock(&m_imageMutex);
    fullView = m_fullView;
    fullSlot = m_fullViewSlot;
  }
  for (int i = 0; i < Slots; ++i) {
    // In full view, the full-view slot's decoder converts at the whole surface's size.
    const QRect cell = m_multi && fullView && i == fullSlot ? contentsRect() : cellRect(i);
    // Each side must fit in 16 bits. Example: 400 x 300 at ratio 1.5 stores 600 << 16 | 450.
    const int w = qBound(0, int(cell.width() * ratio), 0xffff), h = qBound(0, int(cell.height() * ratio), 0xffff);
    m_cellSize[i].store(quint32(w) << 16 | quint32(h));
  }
}
