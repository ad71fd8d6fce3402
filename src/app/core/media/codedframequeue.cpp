#include "core/media/codedframequeue.h"

codedFrameQueue::codedFrameQueue(int maxFrames, qint64 maxBytes)
    : m_maxFrames(maxFrames < 1 ? 1 : maxFrames), m_maxBytes(maxBytes < 1 ? 1 : maxBytes) {}

bool codedFrameQueue::push(codedFrame frame) {
  QMutexLocker lock(&m_mutex);
  if (m_closed) return false;
  ++m_stats.pushed;
  if (frame.key) {
    if (m_waitKey) {
      // The decoder fell behind (or has not started): what waits is older than this
      // picture and not needed for it.
      m_stats.dropped += m_frames.size();
      m_frames.clear();
      m_bytes = 0;
      m_waitKey = false;
    }
  } else if (m_waitKey) {
    ++m_stats.dropped;
    return false;
  }
  if (int(m_frames.size()) >= m_maxFrames || m_bytes + frame.data.size() > m_maxBytes) {
    if (!frame.key) {
      // Full: this frame and its followers go until the next key frame.
      ++m_stats.dropped;
      m_waitKey = true;
      return false;
    }
    // Full at a key frame: it replaces what waits.
    m_stats.dropped += m_frames.size();
    m_frames.clear();
    m_bytes = 0;
  }
  m_bytes += frame.data.size();
  m_frames.push_back(std::move(frame));
  m_stats.depth = int(m_frames.size());
  if (m_stats.depth > m_stats.maxDepth) m_stats.maxDepth = m_stats.depth;
  m_ready.wakeOne();
  return true;
}

bool codedFrameQueue::pop(codedFrame *out) {
  QMutexLocker lock(&m_mutex);
  while (m_frames.empty() && !m_closed) m_ready.wait(&m_mutex);
  if (m_closed) return false;
  *out = std::move(m_frames.front());
  m_frames.pop_front();
  m_bytes -= out->data.size();
  m_stats.depth = int(m_frames.size());
  return true;
}

void codedFrameQueue::close() {
  QMutexLocker lock(&m_mutex);
  m_closed = true;
  m_stats.dropped += m_frames.size();
  m_frames.clear();
  m_bytes = 0;
  m_stats.depth = 0;
  m_ready.wakeAll();
}

codedFrameQueueStats codedFrameQueue::stats() const {
  QMutexLocker lock(&m_mutex);
  return m_stats;
}

bool isKeyAccessUnit(const QByteArray &au, bool flagged) {
  if (flagged) return true;
  const auto *p = reinterpret_cast<const uint8_t *>(au.constData());
  const int n = au.size();
  // Parameter sets and the IDR slice come first in a key frame, and the first slice of an
  // access unit tells its kind: the scan ends there (a predicted frame's slice data is
  // never read), or after a few units.
  int units = 0;
  for (int i = 0; i + 3 < n && units < 8; ++i) {
    if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) continue;
    const int type = p[i + 3] & 0x1f;
    if (type == 5 || type == 7) return true;
    if (type >= 1 && type <= 4) return false;
    ++units;
    i += 3;
  }
  return false;
}
