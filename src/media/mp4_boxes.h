// The MP4 writer's box building: a track's sample tables and their serialisation as ISO
// base media boxes (the file type box, and the movie box with its track, sample-table,
// avcC and esds boxes). The writer's API and sample intake are in mp4_writer.cpp; what
// they share is here. Nothing here locks: a writer and its tables are used by one thread
// at a time.
#pragma once
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "bitstream.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_stream.h"

namespace orva::media::mp4writer {

// 32-bit and 16-bit host values in file (big-endian) byte order.
inline uint32_t _HTONL(uint32_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap32(v);
#else
  return v;
#endif
}
inline uint16_t _HTONS(uint16_t v) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap16(v);
#else
  return v;
#endif
}

// Big-endian 32-bit store and load.
inline void be32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline uint32_t rd32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Appends a big-endian 32-bit value to a table or box (a failed stream takes nothing).
void w32(MemStream *m, uint32_t v);
// Cuts a memory stream to `size` bytes (no-op when it is shorter).
void truncateStream(MemStream *m, uint32_t size);

// One track's sample tables, growing in memory as samples arrive (the writer's side), and
// what the movie box needs to describe them.
struct MP4TrackDesc {
  int codec = 0;
  bool video = false;
  bool started = false;
  uint32_t first = 0, last = 0;  // ms relative to the time base
  int64_t offset = 0;            // shift applied after a clock step
  uint32_t run = 0, curDelta = 0;
  uint32_t creation = 0;
  uint32_t chunks = 0, samples = 0, inChunk = 0;
  uint64_t total = 0;
  uint32_t lastLen = 0;
  bool finalized = false;
  MemStream stts{}, stsc{}, stsz{}, stco{}, stss{};
  uint32_t stcoAt = 0;  // position of the first chunk offset inside the movie box

  bool init() {
    return InitMemStream(&stts, 2000, 2048) == 0 && InitMemStream(&stsc, 2000, 2048) == 0 &&
           InitMemStream(&stsz, 2000, 2048) == 0 && InitMemStream(&stco, 2000, 2048) == 0 &&
           InitMemStream(&stss, 2000, 2048) == 0;
  }
  void release() {
    UninitMemStream(&stts);
    UninitMemStream(&stsc);
    UninitMemStream(&stsz);
    UninitMemStream(&stco);
    UninitMemStream(&stss);
  }
  bool failed() const { return stts.failed || stsc.failed || stsz.failed || stco.failed || stss.failed; }
  // Duration of the last sample, which has no successor to measure it by.
  uint32_t finalDelta() const {
    if (curDelta) return curDelta;
    if (codec == MEDIA_CODEC_AAC) return 128;  // 1024 samples at 8000 Hz
    if (codec == MEDIA_CODEC_G711A || codec == MEDIA_CODEC_G711U) return std::max<uint32_t>(lastLen / 8, 1);
    return 40;
  }
  // Audio: ms of encoder priming (the first frame, which only primes the decoder), and how
  // far (ms) that frame lies before the time base when it does.
  uint32_t priming = 0;
  uint32_t lead = 0;

  // Media time (ms) where presentation starts: after the priming (a whole frame, so every
  // reader can skip it exactly); 0 when the track is no longer than that.
  uint32_t mediaSkip() const {
    if (!priming) return 0;
    const uint64_t skip = std::max(priming, lead);
    return total > skip ? uint32_t(skip) : 0;
  }
  // Time (ms after the time base) before the track's first presented sample.
  uint32_t emptyEdit() const {
    if (video) return 0;
    const int64_t start = lead ? -int64_t(lead) : int64_t(first);
    return uint32_t(std::max<int64_t>(0, start + mediaSkip()));
  }
  uint64_t presentation() const { return total - mediaSkip() + emptyEdit(); }
};

// What the video sample entry carries: the picture size and the first parameter sets.
struct VideoFormat {
  int width = 0, height = 0;
  std::vector<uint8_t> sps, pps;
  SpsInfo spsInfo;
};

// The file type box (28 bytes) onto m.
void writeFtyp(MemStream *m);

// The movie box into m (m is emptied first) from the tables as they stand; the tables stay
// open, so samples can still be added (or cut) afterwards.
void buildMoov(MP4TrackDesc &video, MP4TrackDesc &audio, const VideoFormat &format, MemStream *m);

// Adds delta to every chunk offset of a movie box that was built from these tables and
// copied to moovAt in m. False when an offset would pass 32 bits.
bool shiftChunkOffsets(const MP4TrackDesc &video, const MP4TrackDesc &audio, MemStream *m, uint32_t moovAt,
                       int64_t delta);

// At least the size buildMoov would make of these tables.
uint64_t moovUpperBound(const MP4TrackDesc &video, const MP4TrackDesc &audio, const VideoFormat &format);

}  // namespace orva::media::mp4writer
