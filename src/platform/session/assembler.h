// Reassembly of received media packets into frames, filed in the session's audio, video
// and picture queues. State is kept per stream and per channel, so the fragments and the
// key-frame recovery of one channel of a recorder never disturb another.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/crypto.h"
#include "session/framequeue.h"

namespace orva::session {

enum class Stream : int { Audio = 0, Video = 1, Picture = 2 };

struct AssemblyStats {
  std::atomic<uint64_t> queued{0};
  std::atomic<uint64_t> short_packet{0};    // shorter than the AV header
  std::atomic<uint64_t> out_of_sequence{0};
  std::atomic<uint64_t> undecodable{0};     // bad encryption fields or key
  std::atomic<uint64_t> queue_full{0};
  std::atomic<uint64_t> pframe_skipped{0};  // waiting for a key frame
  std::atomic<uint64_t> oversize{0};        // frame larger than the cap
};

class MediaAssembler {
 public:
  enum class Outcome { Queued, Pending, Dropped, NoMemory };

  MediaAssembler(FrameQueue &audio, FrameQueue &video, FrameQueue &picture);
  ~MediaAssembler();
  MediaAssembler(const MediaAssembler &) = delete;
  MediaAssembler &operator=(const MediaAssembler &) = delete;

  // Largest reassembled frame accepted; a frame growing past it is dropped whole.
  void set_max_frame(size_t bytes) { max_frame_ = bytes; }
  // Handles one media packet (kinds 1, 2 and 4) of len bytes, word included.
  Outcome handle(const uint8_t *pkt, size_t len, twofish_key *key);
  // Forgets every partial frame and drop flag.
  void reset();
  const AssemblyStats &stats() const { return stats_; }

 private:
  struct Channel;
  Channel &channel(Stream s, uint8_t ch);
  void lose(Stream s, Channel &c);

  FrameQueue *queues_[3];
  std::array<std::unique_ptr<Channel>, 256> chans_[3];
  size_t max_frame_;
  AssemblyStats stats_;
};

}  // namespace orva::session
