// Bounds-checked parsing of what devices send inside frames: Annex B units, the H.264
// sequence parameter set, JPEG headers. Nothing here trusts a length it has not checked.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace orva::media {

struct NalUnit {
  const uint8_t *data;  // NAL header first, start code excluded
  size_t size;          // trailing zero bytes before the next start code excluded
  int type;             // nal_unit_type
};

// The NAL units of an Annex B buffer (3- or 4-byte start codes). Bytes before the first
// start code are ignored. Empty when the buffer holds no start code.
std::vector<NalUnit> splitAnnexB(const uint8_t *data, size_t size);
// True when the buffer begins with a start code.
bool startsWithStartCode(const uint8_t *data, size_t size);

struct SpsInfo {
  int profile = 0, compat = 0, level = 0;
  int chromaFormat = 1, bitDepthLuma = 8, bitDepthChroma = 8;
  int width = 0, height = 0;  // displayed size (cropping applied)
};
// Parses a sequence parameter set (NAL header included). False on any overrun or an
// implausible value.
bool parseSps(const uint8_t *nal, size_t size, SpsInfo *out);

// Picture size from the JPEG markers before the first scan. False when none is found.
bool jpegSize(const uint8_t *data, size_t size, int *width, int *height);

}  // namespace orva::media
