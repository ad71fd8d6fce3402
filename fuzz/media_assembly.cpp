// The media path of a device session: packets (sound, video, pictures; whole frames,
// fragments, enciphered first parts, any channel) parsed and reassembled into the frame
// queues, as the session's reader hands them over. The input is a sequence of packets,
// each "u16 length, u8 flags, bytes": the length word always gets the packet's length
// (the reader drops any other); flag 1 enciphers the first encrypt_len bytes of the
// payload with the session key first, as a device does; flag 2 hands no key; flag 4
// empties the queues afterwards, as the application reads them. A whole clear frame that
// lands in an empty queue must come out as it went in.
#include <cstdlib>

#include "fuzz_util.h"
#include "runtime/crypto.h"
#include "runtime/sockets.h"
#include "session/assembler.h"
#include "session/avpacket.h"

using namespace orva::session;

namespace {

twofish_key *session_key() {
  static twofish_key *key = [] {
    char hex[ORVA_MD5_HEX_SIZE];
    md5_hex("fuzz-session-key", hex, 16);
    return twofish_key_create(hex, 32);
  }();
  return key;
}

// Enciphers the first h.encrypt_len bytes of the payload as a device does: padded to
// whole blocks, the rest in clear behind them.
std::vector<uint8_t> encipher(const std::vector<uint8_t> &pkt) {
  AvHeader h;
  av_header_parse(pkt.data(), pkt.size(), &h);
  const size_t plen = pkt.size() - kAvHeaderSize;
  const size_t k = std::min<size_t>(h.encrypt_len, plen);
  std::vector<uint8_t> block(pkt.begin() + kAvHeaderSize, pkt.begin() + long(kAvHeaderSize + k));
  block.resize(k + ORVA_TWOFISH_BLOCK);
  int len = int(k);
  pkcs5_pad(block.data(), &len, ORVA_TWOFISH_BLOCK);
  twofish_encrypt_blocks(block.data(), block.data(), len, ORVA_TWOFISH_BLOCK, session_key());
  std::vector<uint8_t> out(pkt.begin(), pkt.begin() + kAvHeaderSize);
  out.insert(out.end(), block.begin(), block.begin() + len);
  out.insert(out.end(), pkt.begin() + long(kAvHeaderSize + k), pkt.end());
  h.encrypt_flag = 1;
  h.encrypt_len = uint32_t(len);
  av_header_put(out.data(), h);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t setup = in.u8();
  FrameQueue queues[3];
  for (FrameQueue &q : queues) FUZZ_CHECK(q.init(1u << (setup & 3)));
  size_t waiting[3] = {0, 0, 0};
  MediaAssembler a(queues[0], queues[1], queues[2]);
  const size_t max_frame = (setup & 4) ? 4096 : (8u << 20);
  a.set_max_frame(max_frame);

  auto empty_queues = [&] {
    for (int s = 0; s < 3; ++s) {
      orva_av_data f;
      while (queues[s].pop(&f)) {
        FUZZ_CHECK(f.len <= max_frame && (f.data || f.len == 0));
        std::free(f.data);
        --waiting[s];
      }
      FUZZ_CHECK(waiting[s] == 0);
    }
  };

  while (in.left() > 3) {
    const size_t len = in.u16();
    const uint8_t flags = in.u8();
    std::vector<uint8_t> pkt = in.bytes(len);
    const std::vector<uint8_t> clear = pkt;
    AvHeader h;
    const bool whole_header = av_header_parse(pkt.data(), pkt.size(), &h);
    if ((flags & 1) && whole_header) pkt = encipher(pkt);
    if (pkt.size() < 4) continue;  // the reader never forms a packet without its length word
    const unsigned kind = orva_lenword_kind(orva_lenword_get(pkt.data()));
    orva_lenword_put(pkt.data(), orva_lenword_make(kind, uint32_t(pkt.size())));
    // The session hands over the media kinds, by the stream their length word names.
    const int s = kind == kKindAudio ? 0 : kind == kKindVideo ? 1 : kind == kKindPicture ? 2 : -1;
    if (s >= 0) {
      const bool was_empty = waiting[s] == 0;
      const auto outcome = a.handle(Stream(s), pkt.data(), pkt.size(), (flags & 2) ? nullptr : session_key());
      if (outcome == MediaAssembler::Outcome::Queued) {
        ++waiting[s];
        // A whole frame in clear (or enciphered by us just now) comes out as it went in.
        if (was_empty && whole_header && h.frag_count == 0 && (h.encrypt_flag == 0 || (flags & 1))) {
          orva_av_data f;
          FUZZ_CHECK(queues[s].pop(&f));
          --waiting[s];
          FUZZ_CHECK(f.len == clear.size() - kAvHeaderSize &&
                     orva::fuzz::same(f.data, clear.data() + kAvHeaderSize, f.len));
          FUZZ_CHECK(f.channel == h.channel && f.codec_id == h.codec_id && f.timestamp == h.timestamp);
          std::free(f.data);
        }
      }
    }
    if (flags & 4) empty_queues();
  }
  empty_queues();
  return 0;
}
