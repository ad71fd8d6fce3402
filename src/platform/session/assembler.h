// Reassembly of received media packets into frames, filed in the session's audio, video
// and picture queues. State is kept per stream and per channel, so the fragments and the
// key-frame recovery of one channel of a recorder never disturb another.
//
// One thread feeds it (a session's read thread); stats() may be read on any thread.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/crypto.h"
#include "session/avpacket.h"
#include "session/framequeue.h"

namespace orva::session {

enum class Stream : int { Audio = 0, Video = 1, Picture = 2 };

struct AssemblyStats {
  std::atomic<uint64_t> queued{0};
  std::atomic<uint64_t> short_packet{0};  // shorter than the AV header
  std::atomic<uint64_t> out_of_sequence{0};
  std::atomic<uint64_t> undecodable{0};  // bad encryption fields or key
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
  // Handles one media packet of stream s (the stream its length word names) of len bytes,
  // word included: a fragment or a whole frame.
  Outcome handle(Stream s, const uint8_t *pkt, size_t len, twofish_key *key);
  // Forgets every partial frame and drop flag (on the feeding thread).
  void reset();
  const AssemblyStats &stats() const { return stats_; }

 private:
  struct Channel;
  Channel &channel(Stream s, uint8_t ch);
  void lose(Stream s, Channel &c);
  // A fragment: appended to its channel's frame, which is delivered with its last one.
  Outcome take_fragment(Stream s, Channel &c, const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key);
  // A frame in one packet.
  Outcome take_whole(Stream s, Channel &c, const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key);
  // True when a finished frame must wait: a P frame while its channel waits for a key frame.
  bool skip_until_key(Stream s, const Channel &c, const AvHeader &h);
  // True (logged, counted) when a frame of bytes is over the size cap.
  bool over_cap(Stream s, const AvHeader &h, size_t bytes);
  // av_decode_payload; a failure is logged and counted.
  long decode(const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key, uint8_t *out);
  // A free slot of stream s's queue, or nullptr (logged, counted) when it is full.
  orva_av_data *slot_for(Stream s);
  // Files the finished frame (len bytes at data, which the frame takes over) in slot.
  Outcome deliver(Stream s, Channel &c, orva_av_data *slot, const AvHeader &h, uint8_t *data, size_t len);

  FrameQueue *queues_[3];                               // set at construction
  std::array<std::unique_ptr<Channel>, 256> chans_[3];  // the feeding thread alone
  size_t max_frame_;                                    // set before feeding starts
  AssemblyStats stats_;                                 // atomics: the feeding thread counts, any reads
};

}  // namespace orva::session
