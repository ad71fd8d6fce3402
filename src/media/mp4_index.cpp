/*
 * Converts the index header and the per-sample records to and from their fixed big-endian layout.
 * Decoding a header fails unless both the magic and the version match.
 */
#include "mp4_index.h"

#include <string.h>

#include "mp4_boxes.h"

namespace orva::media::mp4index {

using mp4writer::be32;
using mp4writer::rd32;

void encodeHeader(const Header &h, uint8_t out[kHeaderSize]) {
  memcpy(out, kMagic, 8);
  be32(out + 8, kVersion);
  be32(out + 12, h.mdatStart);
  be32(out + 16, h.base);
  be32(out + 20, h.priming);
  be32(out + 24, h.creation);
  // The last four header bytes are written as zero, and decodeHeader does not read them.
  be32(out + 28, 0);
}

bool decodeHeader(const uint8_t in[kHeaderSize], Header *h) {
  if (memcmp(in, kMagic, 8) != 0 || rd32(in + 8) != kVersion) return false;
  h->mdatStart = rd32(in + 12);
  h->base = rd32(in + 16);
  h->priming = rd32(in + 20);
  h->creation = rd32(in + 24);
  return true;
}

void encodeRecord(const Record &r, uint8_t out[kRecordSize]) {
  // The sync flag shares the top bit of the codec word, so only codec ids below 0x80000000 survive
  // a round trip.
  be32(out, uint32_t(r.codec) | (r.sync ? kSyncFlag : 0));
  be32(out + 4, r.timestamp);
  be32(out + 8, r.offset);
  be32(out + 12, r.size);
}

void decodeRecord(const uint8_t in[kRecordSize], Record *r) {
  const uint32_t c = rd32(in);
  r->codec = int(c & ~kSyncFlag);
  r->sync = (c & kSyncFlag) != 0;
  r->timestamp = rd32(in + 4);
  r->offset = rd32(in + 8);
  r->size = rd32(in + 12);
}

}  // namespace orva::media::mp4index
