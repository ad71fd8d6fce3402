/*
 * Parses the bytes that devices send. splitAnnexB finds each 00 00 01 with memchr and cuts NAL
 * units between them. parseSps strips emulation prevention bytes and reads the H.264 sequence
 * parameter set through a bit reader that decodes Exp-Golomb codes. jpegSize walks JPEG markers up
 * to the first frame header. Each read is checked against the buffer end, and a failure returns
 * false or an empty list.
 */
#include "bitstream.h"

#include <string.h>

namespace orva::media {

namespace {

// Reads bits of an RBSP (emulation prevention bytes already removed).
class BitReader {
 public:
  BitReader(const uint8_t *d, size_t n) : d_(d), n_(n) {}
  bool bit(uint32_t *v) {
    // Past the end it returns false without changing *v or the position.
    if (pos_ >= n_ * 8) return false;
    *v = (d_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
    ++pos_;
    return true;
  }
  // Reads most significant bit first; on overrun *v keeps its old value.
  bool bits(int count, uint32_t *v) {
    uint32_t r = 0;
    for (int i = 0; i < count; ++i) {
      uint32_t b;
      if (!bit(&b)) return false;
      r = (r << 1) | b;
    }
    *v = r;
    return true;
  }
  // Unsigned Exp-Golomb: leading zeros, a 1, then as many bits as there were zeros. Example: 00111
  // has two zeros and rest 3, giving 4 - 1 + 3 = 6. More than 31 zeros is refused so the value
  // fits 32 bits.
  bool ue(uint32_t *v) {
    int zeros = 0;
    for (;;) {
      uint32_t b;
      if (!bit(&b)) return false;
      if (b) break;
      if (++zeros > 31) return false;
    }
    uint32_t rest = 0;
    if (zeros && !bits(zeros, &rest)) return false;
    *v = uint32_t((uint64_t(1) << zeros) - 1 + rest);
    return true;
  }
  // Signed mapping: 1, 2, 3, 4 become 1, -1, 2, -2.
  bool se(int32_t *v) {
    uint32_t u;
    if (!ue(&u)) return false;
    *v = (u & 1) ? int32_t((u + 1) / 2) : -int32_t(u / 2);
    return true;
  }

 private:
  const uint8_t *d_;
  size_t n_;
  size_t pos_ = 0;
};

// Reads a scaling list only to skip it. Once next becomes 0, the remaining entries repeat the last
// value and read no bits.
bool skipScalingList(BitReader &br, int size) {
  int last = 8, next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      int32_t delta;
      if (!br.se(&delta) || delta < -128 || delta > 127) return false;
      next = (last + delta + 256) % 256;
    }
    last = next == 0 ? last : next;
  }
  return true;
}

// Profiles whose SPS carries the chroma format, the bit depths and the scaling matrices.
bool highProfile(int p) {
  switch (p) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135: return true;
    default: return false;
  }
}

}  // namespace

bool startsWithStartCode(const uint8_t *d, size_t n) {
  return (n >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1) ||
         (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
}

std::vector<NalUnit> splitAnnexB(const uint8_t *d, size_t n) {
  std::vector<NalUnit> units;
  if (!d) return units;
  size_t start = SIZE_MAX;
  auto close = [&](size_t end) {
    if (start == SIZE_MAX) return;
    size_t e = end;
    while (e > start && d[e - 1] == 0) --e;  // trailing zero bytes / leading zero of 00 00 00 01
    // The type is the low five bits of the NAL header.
    if (e > start) units.push_back(NalUnit{d + start, e - start, d[start] & 0x1F});
  };
  // Find each 00 00 01 by looking for the 01 (memchr is fast) and checking behind it.
  size_t i = 0;
  // memchr searches from i+2, so any hit k has two bytes behind it to check.
  while (i + 2 < n) {
    const void *hit = memchr(d + i + 2, 1, n - i - 2);
    if (!hit) break;
    const size_t k = size_t(static_cast<const uint8_t *>(hit) - d);
    if (d[k - 1] == 0 && d[k - 2] == 0) {
      // A 4-byte start code leaves its extra zero just before k-2; close trims it along with other
      // trailing zeros.
      close(k - 2);
      start = k + 1;
      i = k + 1;
    } else {
      // This 01 is not a start code; the next search begins right after it.
      i = k - 1;
    }
  }
  close(n);
  return units;
}

bool parseSps(const uint8_t *nal, size_t size, SpsInfo *out) {
  if (!nal || size < 4 || (nal[0] & 0x1F) != 7) return false;
  // Remove emulation prevention bytes (00 00 03).
  std::vector<uint8_t> rbsp;
  rbsp.reserve(size);
  int zeros = 0;
  // Index 0 is the NAL header and is not part of the RBSP. After two zero bytes a 03 is dropped
  // and the zero count restarts, so 00 00 03 01 becomes 00 00 01.
  for (size_t i = 1; i < size; ++i) {
    if (zeros >= 2 && nal[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[i] == 0 ? zeros + 1 : 0;
    rbsp.push_back(nal[i]);
  }
  BitReader br(rbsp.data(), rbsp.size());
  SpsInfo s;
  uint32_t v;
  if (!br.bits(8, &v)) return false;
  s.profile = int(v);
  if (!br.bits(8, &v)) return false;
  s.compat = int(v);
  if (!br.bits(8, &v)) return false;
  s.level = int(v);
  if (!br.ue(&v) || v > 31) return false;  // seq_parameter_set_id
  bool separateColour = false;
  if (highProfile(s.profile)) {
    if (!br.ue(&v) || v > 3) return false;
    s.chromaFormat = int(v);
    if (s.chromaFormat == 3) {
      if (!br.bit(&v)) return false;
      separateColour = v != 0;
    }
    if (!br.ue(&v) || v > 6) return false;
    s.bitDepthLuma = int(v) + 8;
    if (!br.ue(&v) || v > 6) return false;
    s.bitDepthChroma = int(v) + 8;
    if (!br.bit(&v)) return false;  // qpprime_y_zero_transform_bypass_flag
    if (!br.bit(&v)) return false;  // seq_scaling_matrix_present_flag
    if (v) {
      // Six 4x4 lists, then two 8x8 lists, or six 8x8 lists for 4:4:4.
      const int lists = s.chromaFormat != 3 ? 8 : 12;
      for (int i = 0; i < lists; ++i) {
        uint32_t present;
        if (!br.bit(&present)) return false;
        if (present && !skipScalingList(br, i < 6 ? 16 : 64)) return false;
      }
    }
  }
  if (!br.ue(&v) || v > 12) return false;  // log2_max_frame_num_minus4
  uint32_t pocType;
  if (!br.ue(&pocType) || pocType > 2) return false;
  if (pocType == 0) {
    if (!br.ue(&v) || v > 12) return false;
  } else if (pocType == 1) {
    int32_t sv;
    if (!br.bit(&v) || !br.se(&sv) || !br.se(&sv)) return false;
    uint32_t cycle;
    if (!br.ue(&cycle) || cycle > 255) return false;
    for (uint32_t i = 0; i < cycle; ++i)
      if (!br.se(&sv)) return false;
  }
  if (!br.ue(&v) || v > 32) return false;  // max_num_ref_frames
  if (!br.bit(&v)) return false;           // gaps_in_frame_num_value_allowed_flag
  uint32_t wMbs, hMaps, frameMbsOnly;
  if (!br.ue(&wMbs) || !br.ue(&hMaps) || !br.bit(&frameMbsOnly)) return false;
  if (wMbs > 1023 || hMaps > 1023) return false;
  if (!frameMbsOnly && !br.bit(&v)) return false;  // mb_adaptive_frame_field_flag
  if (!br.bit(&v)) return false;                   // direct_8x8_inference_flag
  uint32_t crop;
  if (!br.bit(&crop)) return false;
  uint32_t cl = 0, cr = 0, ct = 0, cb = 0;
  if (crop && (!br.ue(&cl) || !br.ue(&cr) || !br.ue(&ct) || !br.ue(&cb))) return false;
  const int fieldFactor = 2 - int(frameMbsOnly);
  const int chromaArray = separateColour ? 0 : s.chromaFormat;
  // Crop units in luma samples: horizontally 2 for 4:2:0 and 4:2:2 and 1 otherwise; vertically 2
  // for 4:2:0, times 2 when field coded.
  const int cropX = chromaArray == 0 ? 1 : (s.chromaFormat == 3 ? 1 : 2);
  const int cropY = chromaArray == 0 ? fieldFactor : (s.chromaFormat == 1 ? 2 : 1) * fieldFactor;
  // Example, 4:2:0 with frames only: wMbs 119 and hMaps 67 give 1920 x 1088, and a bottom crop of
  // 4 with cropY 2 leaves 1080.
  const int64_t w = (int64_t(wMbs) + 1) * 16 - (int64_t(cl) + cr) * cropX;
  const int64_t h = (int64_t(hMaps) + 1) * 16 * fieldFactor - (int64_t(ct) + cb) * cropY;
  if (w <= 0 || h <= 0) return false;
  s.width = int(w);
  s.height = int(h);
  *out = s;
  return true;
}

bool jpegSize(const uint8_t *d, size_t n, int *width, int *height) {
  *width = *height = 0;
  if (!d) return false;
  size_t pos = 0;
  // The walk stops when the byte at pos is not 0xFF, so stray data between segments ends the
  // search.
  while (pos + 1 < n && d[pos] == 0xFF) {
    const uint8_t m = d[pos + 1];
    if (m == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    // Start-of-frame markers are C0 to CF, except C4, C8 and CC.
    const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      // Segment layout: the marker, a 2-byte length, the precision, then height and width, both
      // big-endian.
      if (pos + 9 > n) return false;
      *height = (d[pos + 5] << 8) | d[pos + 6];
      *width = (d[pos + 7] << 8) | d[pos + 8];
      return *width > 0 && *height > 0;
    }
    // Markers without a length field are skipped by their two bytes.
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (m == 0xDA || m == 0xD9) return false;  // scan or end before any frame header
    if (pos + 4 > n) return false;
    // The length counts its own two bytes, so a value below 2 cannot be valid.
    const size_t len = size_t(d[pos + 2] << 8 | d[pos + 3]);
    if (len < 2) return false;
    pos += 2 + len;
  }
  return false;
}

}  // namespace orva::media
