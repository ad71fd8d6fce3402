// Reassembly of media packets into frames: whole, fragmented, out of order, enciphered,
// queue full with recovery at the next key frame, per channel of a four-channel recorder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "session/assembler.h"
#include "session/avpacket.h"

using namespace orva::session;

namespace {

// Lets a unique_ptr release a twofish_key through twofish_key_free.
struct KeyFree {
  void operator()(twofish_key *k) const { twofish_key_free(k); }
};

// A single key serves the whole test program. It is built on first use from the MD5 hex digest of
// "k" and freed at exit. build and handle both use it, so enciphered packets decode.
twofish_key *testKey() {
  static std::unique_ptr<twofish_key, KeyFree> key([] {
    char hex[ORVA_MD5_HEX_SIZE];
    md5_hex("k", hex, 1);
    return twofish_key_create(hex, 32);
  }());
  return key.get();
}

// One packet: its payload is `size` bytes of value `tag`.
struct Pkt {
  unsigned kind;
  uint8_t ch;
  uint8_t key;
  // fc is the fragment count, with 0 for a whole frame; fi counts from 1.
  uint16_t fc, fi;
  uint16_t size;
  uint8_t tag;
  bool enc = false;
  bool bad = false;  // says more enciphered bytes than it carries: it does not decode
};

// The header's total_len counts the header too. tag also sets the timestamp, as 40 * tag.
std::vector<uint8_t> build(const Pkt &p) {
  std::vector<uint8_t> payload(p.size, p.tag);
  AvHeader h;
  h.kind = p.kind;
  h.datatype = 0;
  h.codec_id = p.kind == kKindAudio ? 101 : 1;
  h.channel = p.ch;
  h.keyframe = p.key;
  h.timestamp = 40u * p.tag;
  h.frag_count = p.fc;
  h.frag_index = p.fi;
  // On this path size must be at least 15. For example, size 40 gives a header, then 16 enciphered
  // bytes, then 25 clear bytes; pkcs5_pad adds one pad byte to the 15.
  if (p.enc) {
    // 16 enciphered bytes carry the first 15 payload bytes and one padding byte.
    unsigned char block[32] = {};
    std::memcpy(block, payload.data(), 15);
    int blen = 15;
    pkcs5_pad(block, &blen, 16);
    std::vector<uint8_t> out(kAvHeaderSize + 16 + p.size - 15);
    twofish_encrypt_blocks(block, out.data() + kAvHeaderSize, 16, 16, testKey());
    std::memcpy(out.data() + kAvHeaderSize + 16, payload.data() + 15, p.size - 15);
    h.encrypt_flag = 1;
    h.encrypt_len = 16;
    h.total_len = uint32_t(out.size());
    av_header_put(out.data(), h);
    return out;
  }
  std::vector<uint8_t> out(kAvHeaderSize + p.size);
  std::memcpy(out.data() + kAvHeaderSize, payload.data(), p.size);
  h.total_len = uint32_t(out.size());
  // The claimed enciphered length is the next multiple of 16 above size; for size 10 that is 16,
  // more than the 10 bytes carried.
  if (p.bad) {
    h.encrypt_flag = 1;
    h.encrypt_len = (p.size / 16 + 1) * 16;
  }
  av_header_put(out.data(), h);
  return out;
}

// The stream the read thread hands a packet of this kind to.
Stream streamOf(unsigned kind) {
  // Anything that is neither audio nor video goes to the picture stream.
  return kind == kKindAudio ? Stream::Audio : kind == kKindVideo ? Stream::Video : Stream::Picture;
}

// A frame as the reader gets it: channel, key flag, and its bytes as runs of (tag, count).
struct Frame {
  uint8_t ch;
  uint8_t key;
  std::vector<std::pair<uint8_t, size_t>> runs;
  bool operator==(const Frame &o) const { return ch == o.ch && key == o.key && runs == o.runs; }
};

std::ostream &operator<<(std::ostream &os, const Frame &f) {
  os << "{ch " << int(f.ch) << " key " << int(f.key) << " ";
  for (auto &r : f.runs) os << int(r.first) << "x" << r.second << " ";
  return os << "}";
}

// Adjacent equal bytes merge into one run, even across fragments. Two 10-byte fragments tagged 6
// become {6, 20}, and 50 ones followed by 60 twos become {1, 50}, {2, 60}.
Frame toFrame(const orva_av_data &d) {
  Frame f{d.channel, d.keyframe, {}};
  for (uint64_t i = 0; i < d.len; ++i) {
    if (f.runs.empty() || f.runs.back().first != d.data[i])
      f.runs.push_back({d.data[i], 1});
    else
      f.runs.back().second++;
  }
  return f;
}

enum Op { Send, Pop };
struct Step {
  Op op;
  Pkt p;
};
Step send(Pkt p) { return {Send, p}; }
// A Pop step drains the video and audio queues, so later sends meet a queue with room again.
Step pop() { return {Pop, {}}; }

Pkt V(uint8_t ch, uint8_t key, uint16_t fc, uint16_t fi, uint16_t size, uint8_t tag, bool enc = false) {
  return {kKindVideo, ch, key, fc, fi, size, tag, enc};
}
// Audio packets are never key frames or fragmented.
Pkt A(uint8_t ch, uint16_t size, uint8_t tag) { return {kKindAudio, ch, 0, 0, 0, size, tag}; }
Pkt bad(Pkt p) {
  p.bad = true;
  return p;
}

struct Scenario {
  const char *name;
  // capacity applies to all three queues. max_frame 0 keeps the assembler's own cap.
  uint32_t capacity;
  size_t max_frame;
  std::vector<Step> steps;
  std::vector<Frame> video;  // every video frame the reader gets, in order
  std::vector<Frame> audio;
};

class Assembly : public ::testing::TestWithParam<Scenario> {};

TEST_P(Assembly, FramesReachTheReaderAsExpected) {
  const Scenario &s = GetParam();
  FrameQueue audio, video, picture;
  ASSERT_TRUE(audio.init(s.capacity));
  ASSERT_TRUE(video.init(s.capacity));
  ASSERT_TRUE(picture.init(s.capacity));
  MediaAssembler as(audio, video, picture);
  if (s.max_frame) as.set_max_frame(s.max_frame);
  std::vector<Frame> gotVideo, gotAudio;
  auto take = [&](FrameQueue &q, std::vector<Frame> &out) {
    orva_av_data d;
    while (q.pop(&d)) {
      out.push_back(toFrame(d));
      // Each popped frame's data belongs to the reader, which frees it after converting it.
      std::free(d.data);
    }
  };
  for (const Step &st : s.steps) {
    if (st.op == Pop) {
      take(video, gotVideo);
      take(audio, gotAudio);
      continue;
    }
    auto bytes = build(st.p);
    as.handle(streamOf(st.p.kind), bytes.data(), bytes.size(), testKey());
  }
  take(video, gotVideo);
  take(audio, gotAudio);
  EXPECT_EQ(gotVideo, s.video);
  EXPECT_EQ(gotAudio, s.audio);
}

// In these scenarios a frame starts at fragment 1, and each later fragment must follow the
// previous index on its channel. A frame is queued when its last index arrives. A gap, an
// undecodable fragment or a whole frame abandons the frame under way. When a video queue is full,
// the frame is dropped and its channel waits for the next key frame. Audio frames are dropped one
// at a time. Channels are tracked separately.
const Scenario kScenarios[] = {
    {"whole frame", 8, 0, {send(V(1, 1, 0, 0, 100, 7))}, {{1, 1, {{7, 100}}}}, {}},
    {"three fragments make one frame",
     8,
     0,
     {send(V(1, 1, 3, 1, 50, 1)), send(V(1, 1, 3, 2, 60, 2)), send(V(1, 1, 3, 3, 70, 3))},
     {{1, 1, {{1, 50}, {2, 60}, {3, 70}}}},
     {}},
    {"a missing fragment drops the fragments after it until a frame starts afresh",
     8,
     0,
     {send(V(1, 1, 3, 1, 10, 1)), send(V(1, 1, 3, 3, 10, 3)),  // 2 is missing: 3 is dropped
      send(V(1, 0, 2, 1, 10, 4)), send(V(1, 0, 2, 2, 10, 5)),  // index 1 starts the next frame
      send(V(1, 1, 2, 1, 10, 6)), send(V(1, 1, 2, 2, 10, 7))},
     {{1, 0, {{4, 10}, {5, 10}}}, {1, 1, {{6, 10}, {7, 10}}}},
     {}},
    {"a whole frame between fragments abandons the half-received frame",
     8,
     0,
     {send(V(1, 1, 3, 1, 10, 1)), send(V(1, 1, 3, 2, 10, 2)), send(V(1, 1, 0, 0, 10, 3)),
      send(V(1, 1, 3, 3, 10, 4)),  // its frame is gone: out of sequence
      send(V(1, 0, 0, 0, 10, 5)), send(V(1, 1, 0, 0, 10, 6))},
     {{1, 1, {{3, 10}}}, {1, 0, {{5, 10}}}, {1, 1, {{6, 10}}}},
     {}},
    {"after a break in the sequence a later frame's fragments never complete the frame",
     8,
     0,
     {send(V(1, 1, 5, 1, 10, 1)), send(V(1, 1, 5, 2, 10, 2)), send(V(1, 1, 5, 3, 10, 3)),  // 4 and 5 are lost,
      send(V(1, 0, 5, 2, 10, 4)), send(V(1, 0, 5, 3, 10, 5)),                              // and so is the next 1
      send(V(1, 0, 5, 4, 10, 6)), send(V(1, 0, 5, 5, 10, 7)), send(V(1, 1, 0, 0, 10, 8))},
     {{1, 1, {{8, 10}}}},
     {}},
    {"a fragment that does not decode abandons its frame",
     8,
     0,
     {send(V(1, 1, 4, 1, 10, 1)), send(V(1, 1, 4, 2, 10, 2)), send(bad(V(1, 1, 4, 3, 10, 3))),
      send(V(1, 1, 4, 3, 10, 4)), send(V(1, 1, 4, 4, 10, 5)), send(V(1, 1, 0, 0, 10, 6))},
     {{1, 1, {{6, 10}}}},
     {}},
    {"fragments out of order",
     8,
     0,
     {send(V(1, 1, 3, 2, 10, 2)), send(V(1, 1, 3, 1, 10, 1)), send(V(1, 1, 3, 3, 10, 3))},
     {},
     {}},
    {"a new frame restarts a half-received one",
     8,
     0,
     {send(V(1, 1, 3, 1, 10, 1)), send(V(1, 1, 3, 2, 10, 2)), send(V(1, 1, 2, 1, 10, 3)), send(V(1, 1, 2, 2, 10, 4))},
     {{1, 1, {{3, 10}, {4, 10}}}},
     {}},
    {"enciphered whole frame and fragments",
     8,
     0,
     {send(V(2, 1, 0, 0, 40, 9, true)), send(V(2, 0, 2, 1, 30, 5, true)), send(V(2, 0, 2, 2, 20, 6, true))},
     {{2, 1, {{9, 40}}}, {2, 0, {{5, 30}, {6, 20}}}},
     {}},
    {"full queue drops P frames until the next key frame",
     2,
     0,
     {send(V(1, 1, 0, 0, 10, 1)), send(V(1, 0, 0, 0, 10, 2)), send(V(1, 0, 0, 0, 10, 3)),  // full
      pop(), send(V(1, 0, 0, 0, 10, 4)), send(V(1, 0, 3, 1, 10, 5)), send(V(1, 0, 3, 2, 10, 5)),
      send(V(1, 0, 3, 3, 10, 5)),  // room again, but no reference frame
      send(V(1, 1, 2, 1, 10, 6)), send(V(1, 1, 2, 2, 10, 6)), send(V(1, 0, 0, 0, 10, 7))},
     {{1, 1, {{1, 10}}}, {1, 0, {{2, 10}}}, {1, 1, {{6, 20}}}, {1, 0, {{7, 10}}}},
     {}},
    {"four channels interleave their fragments",
     16,
     0,
     {send(V(1, 1, 2, 1, 10, 11)), send(V(2, 1, 2, 1, 10, 21)), send(V(3, 1, 2, 1, 10, 31)),
      send(V(4, 1, 2, 1, 10, 41)), send(V(4, 1, 2, 2, 10, 42)), send(V(3, 1, 2, 2, 10, 32)),
      send(V(2, 1, 2, 2, 10, 22)), send(V(1, 1, 2, 2, 10, 12))},
     {{4, 1, {{41, 10}, {42, 10}}},
      {3, 1, {{31, 10}, {32, 10}}},
      {2, 1, {{21, 10}, {22, 10}}},
      {1, 1, {{11, 10}, {12, 10}}}},
     {}},
    {"one channel's loss does not stop the others",
     2,
     0,
     {send(V(1, 1, 0, 0, 10, 1)), send(V(1, 0, 0, 0, 10, 2)),
      send(V(2, 0, 0, 0, 10, 3)),  // full: channel 2 now waits for a key frame
      pop(), send(V(1, 0, 0, 0, 10, 4)), send(V(2, 0, 0, 0, 10, 5)), send(V(2, 1, 0, 0, 10, 6))},
     {{1, 1, {{1, 10}}}, {1, 0, {{2, 10}}}, {1, 0, {{4, 10}}}, {2, 1, {{6, 10}}}},
     {}},
    {"a frame over the size cap is dropped whole",
     8,
     100,
     {send(V(1, 1, 3, 1, 40, 1)), send(V(1, 1, 3, 2, 40, 2)), send(V(1, 1, 3, 3, 40, 3)), send(V(1, 1, 0, 0, 101, 4)),
      send(V(1, 1, 0, 0, 100, 5))},
     {{1, 1, {{5, 100}}}},
     {}},
    {"audio frames are dropped one by one when the queue is full",
     1,
     0,
     {send(A(1, 32, 1)), send(A(1, 32, 2)), pop(), send(A(1, 32, 3))},
     {},
     {{1, 0, {{1, 32}}}, {1, 0, {{3, 32}}}}},
};

// Test names may hold only letters, digits and underscores, so every other character of the
// scenario name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Frames, Assembly, ::testing::ValuesIn(kScenarios), [](const auto &info) {
  std::string n = info.param.name;
  for (char &c : n)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

TEST(AssemblyGuards, MalformedPacketsAreCountedAndDropped) {
  FrameQueue audio, video, picture;
  ASSERT_TRUE(audio.init(4) && video.init(4) && picture.init(4));
  MediaAssembler as(audio, video, picture);
  // Ten bytes are shorter than the header, so the packet is dropped and counted as short.
  std::vector<uint8_t> tiny(10, 0);
  tiny[0] = 0x40;  // kind 2
  EXPECT_EQ(as.handle(Stream::Video, tiny.data(), tiny.size(), testKey()), MediaAssembler::Outcome::Dropped);
  EXPECT_EQ(as.stats().short_packet.load(), 1u);

  // Bytes 16 and 20 are the low bytes of the little-endian encrypt flag and encrypt length fields.
  auto bad = build(V(1, 1, 0, 0, 40, 1));
  bad[16] = 1;  // enciphered, with an enciphered length of 0
  EXPECT_EQ(as.handle(Stream::Video, bad.data(), bad.size(), testKey()), MediaAssembler::Outcome::Dropped);
  bad[20] = 17;  // not whole blocks
  EXPECT_EQ(as.handle(Stream::Video, bad.data(), bad.size(), testKey()), MediaAssembler::Outcome::Dropped);
  EXPECT_EQ(as.stats().undecodable.load(), 2u);
  orva_av_data d;
  // Neither malformed packet may reach the video queue.
  EXPECT_FALSE(video.pop(&d));
}

}  // namespace
