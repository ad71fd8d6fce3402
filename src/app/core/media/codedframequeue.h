// The hand-over from a frame pump to one decoder thread: a bounded queue of compressed
// frames. When the decoder falls behind the queue does not grow: a frame that finds it
// full is dropped, and so is every frame after it up to the next key frame, which then
// replaces whatever is still waiting (a key frame needs nothing before it). The decoder
// therefore never sees a picture whose references were dropped, and the delay the queue
// can add stays below its bound.
//
// Threads: push from the pump, pop from the decoder, close/stats from any thread. One
// mutex guards everything below it.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>
#include <cstdint>
#include <deque>

struct codedFrame {
  QByteArray data;  // one Annex B access unit (a deep copy: the pump frees its frame),
                    // followed by the zeroed padding the decoder may read
  int size = 0;     // the access unit's bytes
  bool key = false;
  uint32_t ts = 0;  // the device's millisecond timestamp
  int channel = 0;
};

struct codedFrameQueueStats {
  quint64 pushed = 0;   // frames taken in
  quint64 dropped = 0;  // frames dropped (full queue, waiting for a key frame, or replaced)
  int depth = 0;        // frames waiting now
  int maxDepth = 0;     // most frames ever waiting at once
};

class codedFrameQueue {
 public:
  // At most `maxFrames` frames and `maxBytes` bytes wait at once.
  explicit codedFrameQueue(int maxFrames = 12, qint64 maxBytes = 16 << 20);

  // Takes a frame (pump thread); false when it was dropped. Frames before the first key
  // frame are dropped too: nothing can be decoded without one.
  bool push(codedFrame frame);
  // The next frame (decoder thread); waits until one comes. False once the queue is
  // closed (what still waits is then discarded).
  bool pop(codedFrame *out);
  // Wakes the decoder and makes every later push and pop fail.
  void close();
  codedFrameQueueStats stats() const;

 private:
  mutable QMutex m_mutex;
  QWaitCondition m_ready;
  std::deque<codedFrame> m_frames;  // guarded by m_mutex, like everything below
  qint64 m_bytes = 0;
  bool m_waitKey = true;
  bool m_closed = false;
  codedFrameQueueStats m_stats;
  const int m_maxFrames;
  const qint64 m_maxBytes;
};

// Whether an access unit starts a picture that needs no earlier one: the device's key flag,
// or an IDR slice or sequence parameter set among its first units (some recorders leave
// the flag clear).
bool isKeyAccessUnit(const QByteArray &au, bool flagged);
