#include "session/assembler.h"

#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "session/avpacket.h"

namespace orva::session {

struct MediaAssembler::Channel {
  bool drop = false;       // video and picture: skip P frames until a key frame
  uint32_t expected = 0;   // index of the last fragment taken
  uint8_t *buf = nullptr;  // the frame being reassembled (malloc'ed)
  size_t len = 0, cap = 0;
  ~Channel() { std::free(buf); }
  void clear() {
    expected = 0;
    len = 0;
  }
};

namespace {

const char *stream_name(Stream s) {
  switch (s) {
    case Stream::Audio: return "audio";
    case Stream::Video: return "video";
    case Stream::Picture: return "picture";
  }
  return "?";
}

bool keyed(Stream s) { return s != Stream::Audio; }

// A finished frame: the packet's description and the data it now owns.
void fill_frame(orva_av_data *slot, const AvHeader &h, uint8_t *data, uint64_t len) {
  slot->datatype = h.datatype;
  slot->codec_id = h.codec_id;
  slot->channel = h.channel;
  slot->keyframe = h.keyframe;
  slot->timestamp = h.timestamp;
  slot->frag_count = h.frag_count;
  slot->frag_index = h.frag_index;
  slot->len = len;
  slot->data = data;
}

}  // namespace

MediaAssembler::MediaAssembler(FrameQueue &audio, FrameQueue &video, FrameQueue &picture)
    : queues_{&audio, &video, &picture}, max_frame_(8u << 20) {}

MediaAssembler::~MediaAssembler() = default;

MediaAssembler::Channel &MediaAssembler::channel(Stream s, uint8_t ch) {
  auto &slot = chans_[int(s)][ch];
  if (!slot) slot.reset(new Channel);
  return *slot;
}

void MediaAssembler::lose(Stream s, Channel &c) {
  c.clear();
  // A frame the full queue could not take breaks the references of the frames after it.
  if (keyed(s)) c.drop = true;
}

void MediaAssembler::reset() {
  for (auto &stream : chans_)
    for (auto &c : stream) c.reset();
}

// log name: handle_orvavideorecv_data
MediaAssembler::Outcome MediaAssembler::handle(Stream s, const uint8_t *pkt, size_t len, twofish_key *key) {
  AvHeader h;
  if (!av_header_parse(pkt, len, &h)) {
    dbg("handle_orvavideorecv_data media packet of %zu bytes shorter than its header, dropped\n", len);
    stats_.short_packet++;
    return Outcome::Dropped;
  }
  Channel &c = channel(s, h.channel);
  // A packet that may begin a frame abandons whatever its channel had half received.
  if (h.frag_index <= 1) c.clear();
  const uint8_t *payload = pkt + kAvHeaderSize;
  const size_t plen = len - kAvHeaderSize;
  return h.frag_count != 0 ? take_fragment(s, c, h, payload, plen, key) : take_whole(s, c, h, payload, plen, key);
}

// log name: handle_orvavideorecv_data
MediaAssembler::Outcome MediaAssembler::take_fragment(Stream s, Channel &c, const AvHeader &h, const uint8_t *payload,
                                                      size_t plen, twofish_key *key) {
  const uint32_t i = h.frag_index;
  if (i != c.expected + 1) {
    dbg(s == Stream::Video   ? "handle_orvavideorecv_data WARNING recv video seq: [%u] but expect [%u]\n"
        : s == Stream::Audio ? "handle_orvavideorecv_data WARNING recv audio seq: [%u] but need [%u]\n"
                             : "handle_orvavideorecv_data WARNING recv picture seq: [%u] but need [%u]\n",
        i, c.expected + 1);
    stats_.out_of_sequence++;
    // On an ordered stream the missing fragment never comes: keeping the half frame would
    // let a later frame's fragments complete it into one spliced picture.
    c.clear();
    return Outcome::Dropped;
  }
  if (over_cap(s, h, c.len + plen)) {
    c.clear();  // a frame past the cap is dropped whole
    return Outcome::Dropped;
  }
  if (c.len + plen > c.cap) {
    size_t ncap = c.cap ? c.cap : 64 * 1024;
    while (ncap < c.len + plen) ncap *= 2;
    if (ncap > max_frame_) ncap = max_frame_;
    auto *nb = static_cast<uint8_t *>(std::realloc(c.buf, ncap));
    if (!nb) {
      dbg("handle_orvavideorecv_data realloc fragment failed mem size:%zu\n", ncap);
      lose(s, c);
      return Outcome::NoMemory;
    }
    c.buf = nb;
    c.cap = ncap;
  }
  const long n = decode(h, payload, plen, key, c.buf + c.len);
  if (n < 0) {
    c.clear();  // the frame has a hole now: it is abandoned, as after a sequence break
    return Outcome::Dropped;
  }
  c.len += size_t(n);
  c.expected = i;
  if (uint16_t(i) != h.frag_count) return Outcome::Pending;

  // The last fragment: the frame is complete.
  c.expected = 0;
  if (skip_until_key(s, c, h)) {
    c.clear();
    return Outcome::Dropped;
  }
  orva_av_data *slot = slot_for(s);
  if (!slot) {
    lose(s, c);
    return Outcome::Dropped;
  }
  // The channel's buffer moves into the frame; the next frame grows a new one.
  uint8_t *data = c.buf;
  const size_t flen = c.len;
  c.buf = nullptr;
  c.cap = 0;
  c.clear();
  return deliver(s, c, slot, h, data, flen);
}

// log name: orvavideo_decrypt_av_data
MediaAssembler::Outcome MediaAssembler::take_whole(Stream s, Channel &c, const AvHeader &h, const uint8_t *payload,
                                                   size_t plen, twofish_key *key) {
  if (skip_until_key(s, c, h)) return Outcome::Dropped;
  if (over_cap(s, h, plen)) return Outcome::Dropped;
  orva_av_data *slot = slot_for(s);
  if (!slot) {
    if (keyed(s)) c.drop = true;
    return Outcome::Dropped;
  }
  c.drop = false;
  FrameQueue &q = *queues_[int(s)];
  auto *data = static_cast<uint8_t *>(std::malloc(plen ? plen : 1));
  if (!data) {
    dbg("orvavideo_decrypt_av_data calloc failed mem size:%zu\n", plen);
    q.release(slot);
    return Outcome::NoMemory;
  }
  const long n = decode(h, payload, plen, key, data);
  if (n < 0) {
    std::free(data);
    q.release(slot);
    return Outcome::Dropped;
  }
  return deliver(s, c, slot, h, data, size_t(n));
}

// log name: handle_orvavideorecv_data
bool MediaAssembler::skip_until_key(Stream s, const Channel &c, const AvHeader &h) {
  if (!keyed(s) || !c.drop || h.keyframe != 0) return false;
  dbg("handle_orvavideorecv_data drop %s P frame of channel %u\n", stream_name(s), h.channel);
  stats_.pframe_skipped++;
  return true;
}

// log name: handle_orvavideorecv_data
bool MediaAssembler::over_cap(Stream s, const AvHeader &h, size_t bytes) {
  if (bytes <= max_frame_) return false;
  dbg("handle_orvavideorecv_data %s frame on channel %u over %zu bytes, dropped\n", stream_name(s), h.channel,
      max_frame_);
  stats_.oversize++;
  return true;
}

// log name: orvavideo_decrypt_av_data
long MediaAssembler::decode(const AvHeader &h, const uint8_t *payload, size_t plen, twofish_key *key, uint8_t *out) {
  AvDecodeError err;
  const long n = av_decode_payload(h, payload, plen, key, out, &err);
  if (n < 0) {
    switch (err) {
      case AvDecodeError::UnknownFlag:
        dbg("orvavideo_decrypt_av_data unkown encryptflag:[%u]\n", h.encrypt_flag);
        break;
      case AvDecodeError::BadEncryptLen:
        if (h.encrypt_len > plen)
          dbg("orvavideo_decrypt_av_data nomaldata_len :%d\n",
              static_cast<int>(static_cast<long long>(plen) - h.encrypt_len));
        else  // nothing or no whole blocks to decipher
          dbg("orvavideo_decrypt_av_data encrypt_len :%u not whole blocks\n", h.encrypt_len);
        break;
      case AvDecodeError::KeyMismatch: dbg("orvavideo_decrypt_av_data key isnot match\n"); break;
      case AvDecodeError::NoKey: dbg("orvavideo_decrypt_av_data no session key\n"); break;
      case AvDecodeError::None: break;
    }
    stats_.undecodable++;
  }
  return n;
}

// log name: handle_orvavideorecv_data
orva_av_data *MediaAssembler::slot_for(Stream s) {
  orva_av_data *slot = queues_[int(s)]->alloc();
  if (!slot) {
    dbg("handle_orvavideorecv_data %s queue full, frame dropped\n", stream_name(s));
    stats_.queue_full++;
  }
  return slot;
}

MediaAssembler::Outcome MediaAssembler::deliver(Stream s, Channel &c, orva_av_data *slot, const AvHeader &h,
                                                uint8_t *data, size_t len) {
  c.drop = false;  // a delivered key frame (or any frame of a clean run) is a reference
  fill_frame(slot, h, data, uint64_t(len));
  queues_[int(s)]->put(slot);
  stats_.queued++;
  return Outcome::Queued;
}

}  // namespace orva::session
