// The sample index of a recording. Before the MP4 writer hands a sample's bytes to the
// file (mode 0), it appends the sample's place to an index with one write(2): so whatever
// of the media data reached the disk is described there, also when the program is killed
// before the movie box is written. mp4_repair completes such a file from the two.
//
// Layout, big-endian: a 32-byte header, then one 16-byte record per sample, in the order
// of the media data.
//   header: "ORVMP4IX", version (1), media data box position, the writer's time base,
//           audio priming (ms), creation time (Unix seconds), 4 bytes zero
//   record: codec id | 0x80000000 for a sync sample, timestamp as handed to the writer,
//           file position of the sample, its size in bytes
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace orva::media::mp4index {

constexpr char kMagic[8] = {'O', 'R', 'V', 'M', 'P', '4', 'I', 'X'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kRecordSize = 16;
constexpr uint32_t kSyncFlag = 0x80000000u;

struct Header {
  uint32_t mdatStart = 0;
  uint32_t base = 0;
  uint32_t priming = 0;
  uint32_t creation = 0;  // Unix seconds
};

struct Record {
  int codec = 0;
  bool sync = false;
  uint32_t timestamp = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};

void encodeHeader(const Header &h, uint8_t out[kHeaderSize]);
// False when the bytes are no header of a version this reads.
bool decodeHeader(const uint8_t in[kHeaderSize], Header *h);
void encodeRecord(const Record &r, uint8_t out[kRecordSize]);
void decodeRecord(const uint8_t in[kRecordSize], Record *r);

}  // namespace orva::media::mp4index

// Writer hooks of the index (mode 0 only): the writer appends to fd, which stays the
// caller's. 0, or 1101 for another mode or after the first sample.
int MP4Writer_SetIndex(void *writer, int fd);
// Whether every sample so far went into the index too (false once a write to it failed).
bool MP4Writer_IndexIntact(void *writer);
// For a writer that rebuilds a file from its index: the time base and creation time the
// first writer had, so the rebuilt tables are the ones it would have written. Before the
// first sample; 0 or 1101.
int MP4Writer_Resume(void *writer, uint32_t base, uint32_t creationUnix);
// The samples in each track so far.
void MP4Writer_SampleCounts(void *writer, uint32_t *video, uint32_t *audio);
