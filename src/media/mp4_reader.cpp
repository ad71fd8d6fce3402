// MP4 reader. The top-level boxes are walked on the file; the movie box is read into
// memory (bounded) and every box and table inside it is checked against its parent.
#include "orva/media/mp4_reader.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "media_log.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_stream.h"
#include "orva/media/mp4_writer.h"

namespace {

// MP4 creation times count seconds from 1904; subtracting this number of seconds turns them into
// Unix seconds.
constexpr uint32_t kMacEpochOffset = 2082844800u;
// A movie box larger than 64 MiB is refused rather than read into memory.
constexpr uint64_t kMaxMoov = 64u << 20;

inline uint32_t rd32(const uint8_t *p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t rd64(const uint8_t *p) { return uint64_t(rd32(p)) << 32 | rd32(p + 4); }

// A byte range of the movie box.
struct Span {
  const uint8_t *p = nullptr;
  size_t n = 0;
};

// Finds a box of the given type among the sibling boxes of a span (expect_atom).
bool expect_atom(Span in, const char *type, Span *body) {
  size_t pos = 0;
  // Sizes are checked against the span before anything is read, so a truncated or corrupt box ends
  // the search as not found rather than reading past the span.
  while (pos + 8 <= in.n) {
    uint64_t size = rd32(in.p + pos);
    size_t hdr = 8;
    // A 32-bit size of 1 means a 64-bit size follows the type; a size of 0 means the box runs to
    // the end of the span.
    if (size == 1) {
      if (pos + 16 > in.n) return false;
      size = rd64(in.p + pos + 8);
      hdr = 16;
    } else if (size == 0) {
      size = in.n - pos;
    }
    // Rejecting a size below its own header or past the span keeps body inside in, so callers may
    // read body.n bytes freely.
    if (size < hdr || size > in.n - pos) return false;
    if (memcmp(in.p + pos + 4, type, 4) == 0) {
      body->p = in.p + pos + hdr;
      body->n = size_t(size) - hdr;
      return true;
    }
    pos += size_t(size);
  }
  return false;
}

struct Sample {
  // This is the sample's absolute file position: its chunk offset plus the sizes of the samples
  // before it in that chunk.
  uint64_t offset;
  uint32_t size;
  uint32_t time;  // ms
  bool sync;
};

struct TrackTables {
  bool present = false;
  int codec = 0;
  // These are the units per second of the track's decode times, read from mdhd and used to turn
  // them into ms.
  uint32_t timescale = 1000;
  std::vector<Sample> samples;
  // This is the index of the next sample that Read or LookAhead takes from this track.
  size_t cur = 0;
  // This holds the decoder specific info from esds; it is filled only for AAC tracks.
  std::vector<uint8_t> dsi;
};

struct Reader {
  void *file = nullptr;
  const MP4StreamOps *ops = &c_ops;
  TrackTables video, audio;
  // This is the creation time in Unix seconds, or 0 when it lies before 1970.
  uint32_t startTime = 0;
  uint32_t durationMs = 0;
  uint64_t fileSize = 0;
};

// Reads a full-box table: version and flags, count, then count entries of `entry` bytes
// (after `skip` extra header bytes). A count the box cannot hold gives 0 entries.
Span table(Span box, size_t skip, size_t entry, uint32_t *count) {
  *count = 0;
  if (box.n < 8 + skip) return {};
  // The skip bytes let stsz keep its common-size word before the count.
  const uint32_t c = rd32(box.p + 4 + skip);
  const size_t avail = box.n - 8 - skip;
  // For example, an stts body of 32 bytes holds 3 entries of 8 after its 8 header bytes; a count
  // of 4 would need 32 bytes where 24 remain, so it yields no entries.
  if (entry == 0 || uint64_t(c) * entry > avail) return {};
  *count = c;
  return Span{box.p + 8 + skip, size_t(c) * entry};
}

// Reads one descriptor header of an "esds": tag, then a length of up to four 7-bit bytes.
bool descriptor(Span s, size_t *pos, int *tag, uint32_t *len) {
  if (*pos >= s.n) return false;
  *tag = s.p[(*pos)++];
  uint32_t l = 0;
  for (int i = 0; i < 4; ++i) {
    if (*pos >= s.n) return false;
    const uint8_t b = s.p[(*pos)++];
    // Each byte adds 7 bits and its top bit says another follows, up to four bytes; for example,
    // 0x81 0x05 gives (1 << 7) | 5 = 133.
    l = (l << 7) | (b & 0x7F);
    if (!(b & 0x80)) break;
  }
  *len = l;
  return true;
}

int readEsds(Span esds, TrackTables *t) {
  if (esds.n < 4) return MP4_ERR_FORMAT;
  size_t pos = 4;  // version and flags
  int tag;
  uint32_t len;
  const size_t save = pos;
  if (!descriptor(esds, &pos, &tag, &len)) return MP4_ERR_FORMAT;
  // This walks the ES descriptor (tag 3), the decoder config (tag 4) and the decoder specific info
  // (tag 5) inside it; the bytes of the last one become dsi.
  if (tag == 3) {
    if (len < 20) return MP4_ERR_FORMAT;
    // This skips the 2-byte ES id and the flags byte.
    pos += 3;  // ES id and flags
  } else {
    pos = save + 2;
  }
  if (!descriptor(esds, &pos, &tag, &len) || tag != 4 || len < 13) return MP4_ERR_FORMAT;
  // The object type byte must be 0x40, MPEG-4 audio.
  if (pos >= esds.n || esds.p[pos] != 0x40) return MP4_ERR_FORMAT;
  // This skips the 13 fixed bytes of the decoder config (object type, stream type, buffer size and
  // the two bit rates) to reach its nested descriptor.
  pos += 13;
  if (!descriptor(esds, &pos, &tag, &len) || tag != 5) return MP4_ERR_FORMAT;
  // The info must fit in the bytes left, so the copy stays inside the box.
  if (len > esds.n - std::min(pos, esds.n)) return MP4_ERR_FORMAT;
  t->dsi.assign(esds.p + pos, esds.p + pos + len);
  return MP4_OK;
}

// fileSize bounds the samples of a common size: no more of them fit in the file.
int read_trak(Span trak, uint64_t fileSize, TrackTables *t) {
  // Any missing box on the path to the sample tables rejects the whole file, not only this track.
  Span mdia, mdhd, minf, stbl;
  if (!expect_atom(trak, "mdia", &mdia) || !expect_atom(mdia, "mdhd", &mdhd) || !expect_atom(mdia, "minf", &minf) ||
      !expect_atom(minf, "stbl", &stbl))
    return MP4_ERR_FORMAT;
  if (mdhd.n < 24) return MP4_ERR_FORMAT;
  // In version 1 the creation and modification times take 8 bytes each, which moves the timescale
  // from offset 12 to offset 20.
  const bool v1 = mdhd.p[0] == 1;
  if (v1 && mdhd.n < 32) return MP4_ERR_FORMAT;
  t->timescale = rd32(mdhd.p + (v1 ? 20 : 12));
  // A timescale of zero would divide by zero in the time conversion below, so 1000 (ms) is used
  // instead.
  if (t->timescale == 0) t->timescale = 1000;

  Span stsd;
  if (!expect_atom(stbl, "stsd", &stsd) || stsd.n < 16) return MP4_ERR_FORMAT;
  // This skips the stsd version, flags and entry count; only the first sample entry decides the
  // codec.
  Span entry{stsd.p + 8, stsd.n - 8};
  const uint32_t entrySize = rd32(entry.p);
  if (entrySize < 8 || entrySize > entry.n) return MP4_ERR_FORMAT;
  entry.n = entrySize;
  const uint8_t *type = entry.p + 4;
  if (!memcmp(type, "avc1", 4) || !memcmp(type, "avc3", 4))
    t->codec = MEDIA_CODEC_H264;
  else if (!memcmp(type, "jpeg", 4))
    t->codec = MEDIA_CODEC_MJPEG;
  else if (!memcmp(type, "alaw", 4))
    t->codec = MEDIA_CODEC_G711A;
  else if (!memcmp(type, "ulaw", 4))
    t->codec = MEDIA_CODEC_G711U;
  else if (!memcmp(type, "mp4a", 4))
    t->codec = MEDIA_CODEC_AAC;
  else
    t->codec = 0;
  // An unknown entry type leaves codec 0; the track is still parsed but is never marked present.
  if (t->codec == MEDIA_CODEC_AAC) {
    if (entry.n < 36) return MP4_ERR_FORMAT;
    size_t skip = 36;
    // The version sits 16 bytes into the entry, after the header, 6 reserved bytes and the data
    // reference index; version 1 adds 16 more bytes before the child boxes.
    if (rd32(entry.p + 16) >> 16 == 1) skip += 16;  // sound description version 1
    if (entry.n < skip) return MP4_ERR_FORMAT;
    Span esds;
    if (!expect_atom(Span{entry.p + skip, entry.n - skip}, "esds", &esds)) return MP4_ERR_FORMAT;
    const int r = readEsds(esds, t);
    if (r) return r;
  }

  uint32_t nStts = 0, nStsc = 0, nStsz = 0, nStco = 0, nStss = 0;
  Span box, stts, stsc, stsz, stco, stss;
  bool co64 = false, hasStss = false;
  // A missing or truncated table leaves its count at 0 and its span empty, so the loop below
  // places no samples from it.
  if (expect_atom(stbl, "stts", &box)) stts = table(box, 0, 8, &nStts);
  if (expect_atom(stbl, "stsc", &box)) stsc = table(box, 0, 12, &nStsc);
  uint32_t commonSize = 0;
  if (expect_atom(stbl, "stsz", &box) && box.n >= 12) {
    // A nonzero common size means every sample has that size and no per-sample sizes follow.
    commonSize = rd32(box.p + 4);
    if (commonSize) {
      nStsz = rd32(box.p + 8);
    } else {
      stsz = table(box, 4, 4, &nStsz);
    }
  }
  if (expect_atom(stbl, "stco", &box)) {
    stco = table(box, 0, 4, &nStco);
  } else if (expect_atom(stbl, "co64", &box)) {
    // co64 stores 64-bit chunk offsets, 8 bytes each.
    stco = table(box, 0, 8, &nStco);
    co64 = true;
  }
  if (expect_atom(stbl, "stss", &box)) {
    stss = table(box, 0, 4, &nStss);
    // When there is no stss, every sample counts as a sync sample.
    hasStss = true;
  }

  // One record per sample; samples the tables do not place are left out.
  uint32_t total = std::min<uint32_t>(nStsz, 1u << 24);
  // This stops a huge declared count from building records for samples that cannot exist; for
  // example, a 1 000 000-byte file with a common size of 320 allows at most 3125 samples.
  if (commonSize) total = uint32_t(std::min<uint64_t>(total, fileSize / commonSize));
  t->samples.reserve(total);
  uint64_t dts = 0;
  uint32_t sttsIdx = 0, sttsLeft = nStts ? rd32(stts.p) : 0, lastDelta = 0;
  uint32_t syncIdx = 0;
  uint32_t sample = 0;
  // Each stsc entry covers its chunks up to the next entry's first chunk, and the last entry runs
  // to the last stco chunk. For example, entries (1, 2) and (3, 1) with 4 chunks give 2 + 2 + 1 +
  // 1 = 6 samples.
  for (uint32_t e = 0; e < nStsc && sample < total; ++e) {
    const uint32_t firstChunk = rd32(stsc.p + e * 12);
    const uint32_t perChunk = rd32(stsc.p + e * 12 + 4);
    const uint32_t nextFirst = e + 1 < nStsc ? rd32(stsc.p + (e + 1) * 12) : nStco + 1;
    // A zero or non-increasing first chunk, or an empty chunk, ends the walk and keeps the samples
    // placed so far.
    if (firstChunk == 0 || nextFirst <= firstChunk || perChunk == 0) break;
    for (uint32_t c = firstChunk; c < nextFirst && c <= nStco && sample < total; ++c) {
      // Chunk numbers start at 1, and c <= nStco keeps the index inside the offset table.
      uint64_t off = co64 ? rd64(stco.p + (c - 1) * 8) : rd32(stco.p + (c - 1) * 4);
      for (uint32_t k = 0; k < perChunk && sample < total; ++k, ++sample) {
        const uint32_t size = commonSize ? commonSize : rd32(stsz.p + sample * 4);
        while (sttsLeft == 0 && sttsIdx + 1 < nStts) sttsLeft = rd32(stts.p + (++sttsIdx) * 8);
        // Once stts has run out, the last delta repeats, so a short stts still gives rising times.
        uint32_t delta = lastDelta;
        if (sttsLeft) {
          delta = rd32(stts.p + sttsIdx * 8 + 4);
          --sttsLeft;
        }
        lastDelta = delta;
        bool sync = !hasStss;
        while (syncIdx < nStss && rd32(stss.p + syncIdx * 4) < sample + 1) ++syncIdx;
        if (syncIdx < nStss && rd32(stss.p + syncIdx * 4) == sample + 1) sync = true;
        // The decode time is turned into ms; for example, dts 180000 at timescale 90000 gives
        // 2000.
        t->samples.push_back(Sample{off, size, uint32_t(dts * 1000 / t->timescale), sync});
        // Samples of one chunk lie back to back from the chunk offset.
        off += size;
        dts += delta;
      }
    }
  }
  // A leading empty edit delays the track.
  Span edts, elst;
  // Only a version 0 list whose first entry has media time -1 counts; that empty entry's duration
  // then delays every sample of the track.
  if (expect_atom(trak, "edts", &edts) && expect_atom(edts, "elst", &elst) && elst.n >= 20 && elst.p[0] == 0 &&
      rd32(elst.p + 4) >= 2 && rd32(elst.p + 12) == 0xFFFFFFFF) {
    const uint32_t delay = rd32(elst.p + 8);  // movie timescale (ms in our files)
    for (Sample &s : t->samples) s.time += delay;
  }
  // A track whose codec was not recognised is not marked present, so open drops it.
  t->present = t->codec != 0;
  return MP4_OK;
}

// Walks the top-level boxes; reads the movie box into memory.
int loadMoov(Reader *r, std::vector<uint8_t> *moov) {
  const MP4StreamOps *ops = r->ops;
  // Seeking to the end and reading the position gives the file size, which later bounds every
  // sample read.
  if (ops->setpos(r->file, 0, 2) != 0) return MP4_ERR_FORMAT;
  const int64_t end = ops->getpos(r->file);
  if (end < 0) return MP4_ERR_FORMAT;
  r->fileSize = uint64_t(end);
  int64_t pos = 0;
  bool sawFtyp = false;
  // Only each top-level header is read; payloads such as the media data are skipped by their size.
  while (pos + 8 <= end) {
    uint8_t h[16];
    if (ops->setpos(r->file, pos, 0) != 0 || ops->read(r->file, h, 8) != 8) return MP4_ERR_FORMAT;
    uint64_t size = rd32(h);
    int64_t hdr = 8;
    if (size == 1) {
      if (ops->read(r->file, h + 8, 8) != 8) return MP4_ERR_FORMAT;
      size = rd64(h + 8);
      hdr = 16;
    } else if (size == 0) {
      size = uint64_t(end - pos);
    }
    // A size below the header or past the end of the file rejects the file.
    if (size < uint64_t(hdr) || size > uint64_t(end - pos)) return MP4_ERR_FORMAT;
    if (!memcmp(h + 4, "ftyp", 4)) sawFtyp = true;
    if (!memcmp(h + 4, "moov", 4)) {
      // A movie box that comes before any ftyp, or is larger than kMaxMoov, is refused.
      if (!sawFtyp || size - uint64_t(hdr) > kMaxMoov) return MP4_ERR_FORMAT;
      moov->resize(size_t(size) - size_t(hdr));
      if (ops->read(r->file, moov->data(), uint32_t(moov->size())) != int(moov->size())) return MP4_ERR_FORMAT;
      return MP4_OK;
    }
    pos += int64_t(size);
  }
  // Reaching the end of the file without finding a movie box fails.
  return MP4_ERR_FORMAT;
}

bool readMvhd(Span moov, Reader *r) {
  Span mvhd;
  if (!expect_atom(moov, "mvhd", &mvhd) || mvhd.n < 20) return false;
  const bool v1 = mvhd.p[0] == 1;
  if (v1 && mvhd.n < 32) return false;
  // The version 1 creation time is 64-bit and is cut to 32 bits.
  const uint32_t created = uint32_t(v1 ? rd64(mvhd.p + 4) : rd32(mvhd.p + 4));
  const uint32_t scale = rd32(mvhd.p + (v1 ? 20 : 12));
  const uint64_t dur = v1 ? rd64(mvhd.p + 24) : rd32(mvhd.p + 16);
  r->startTime = created >= kMacEpochOffset ? created - kMacEpochOffset : 0;
  // For example, a duration of 90000 at scale 1000 gives 90000 ms; a scale of 0 gives 0.
  r->durationMs = scale ? uint32_t(std::min<uint64_t>(dur * 1000 / scale, 0xFFFFFFFF)) : 0;
  return true;
}

int open(const char *path, Reader *r, bool tracks) {
  // On any failure the file stays open in r, and the caller closes it.
  r->file = r->ops->open(path, MP4_OPEN_READ);
  if (!r->file) return MP4_ERR_OPEN;
  std::vector<uint8_t> moov;
  int rc = loadMoov(r, &moov);
  if (rc) return rc;
  const Span m{moov.data(), moov.size()};
  if (!readMvhd(m, r)) return MP4_ERR_FORMAT;
  // Probe stops here, after the movie header, without parsing any track.
  if (!tracks) return MP4_OK;
  size_t pos = 0;
  while (pos + 8 <= m.n) {
    uint64_t size = rd32(m.p + pos);
    // Unlike expect_atom, this walk takes neither 64-bit nor to-the-end sizes: 0 and 1 are
    // rejected with the other bad sizes.
    if (size < 8 || size > m.n - pos) return MP4_ERR_FORMAT;
    if (!memcmp(m.p + pos + 4, "trak", 4)) {
      TrackTables t;
      rc = read_trak(Span{m.p + pos + 8, size_t(size) - 8}, r->fileSize, &t);
      // A malformed track fails the whole open, even when other tracks could be read.
      if (rc) return rc;
      // Only the first video and the first audio track are kept; later tracks of the same kind are
      // ignored.
      if (mediaCodecIsVideo(t.codec) && !r->video.present)
        r->video = std::move(t);
      else if (mediaCodecIsAudio(t.codec) && !r->audio.present)
        r->audio = std::move(t);
    }
    pos += size_t(size);
  }
  return MP4_OK;
}

TrackTables *nextTrack(Reader *r) {
  // Tracks are interleaved by time: the track whose next sample is earlier comes first, and video
  // wins a tie. The result is null when both tracks are finished.
  const bool v = r->video.present && r->video.cur < r->video.samples.size();
  const bool a = r->audio.present && r->audio.cur < r->audio.samples.size();
  if (v && (!a || r->video.samples[r->video.cur].time <= r->audio.samples[r->audio.cur].time)) return &r->video;
  if (a) return &r->audio;
  return nullptr;
}

// The last sample starting at or before t (0 when t lies before all).
size_t sampleAt(const TrackTables &t, uint32_t ms) {
  size_t lo = 0;
  // This is a linear scan that stops at the first later sample; for example, times 0, 40 and 80
  // with ms 50 give index 1.
  for (size_t i = 0; i < t.samples.size(); ++i) {
    if (t.samples[i].time > ms) break;
    lo = i;
  }
  return lo;
}

void seekKeyframe(TrackTables &t, uint32_t ms) {
  if (t.samples.empty()) return;
  size_t i = ms == 0 ? 0 : sampleAt(t, ms);
  while (i > 0 && !t.samples[i].sync) --i;
  t.cur = i;
}

// Releases one track's tables.
void uninit_stbls(TrackTables *t) {
  // Swapping with an empty vector releases the memory, not only the elements.
  std::vector<Sample>().swap(t->samples);
  std::vector<uint8_t>().swap(t->dsi);
  t->cur = 0;
  t->present = false;
}

// Closes the file and frees the reader with its tables.
void cleanupAndFreeICtx(Reader *r) {
  if (!r) return;
  if (r->file) r->ops->close(r->file);
  r->file = nullptr;
  uninit_stbls(&r->video);
  uninit_stbls(&r->audio);
  delete r;
}

}  // namespace

int MP4Reader_Probe(const char *path, MP4FileInfo *info) {
  if (!info) return MP4_ERR_FORMAT;
  // The info is zeroed first, so on failure the caller sees no stale values.
  memset(info, 0, sizeof *info);
  Reader r;
  const int rc = open(path, &r, false);
  // open can fail with the file already open, so the file is closed here in every case.
  if (r.file) r.ops->close(r.file);
  if (rc) return rc;
  info->start_time = r.startTime;
  // The end time is the start time plus the duration rounded down to whole seconds.
  info->end_time = r.startTime + r.durationMs / 1000;
  info->file_size = r.fileSize;
  info->duration_ms = r.durationMs;
  return MP4_OK;
}

int MP4Reader_BeginReading(const char *path, void **reader) {
  if (!reader) return MP4_ERR_FORMAT;
  Reader *r = new (std::nothrow) Reader;
  if (!r) return MP4_ERR_OPEN;
  const int rc = open(path, r, true);
  if (rc) {
    // Only format errors are logged; an open failure returns silently.
    if (rc == MP4_ERR_FORMAT) orva_media_log("MP4Reader_BeginReading: %s: structure not recognised\n", path);
    cleanupAndFreeICtx(r);
    return rc;
  }
  // Both tracks begin at their first sample: a seek to 0 puts video at index 0.
  seekKeyframe(r->video, 0);
  r->audio.cur = 0;
  *reader = r;
  return MP4_OK;
}

int MP4Reader_GetFileInfo(MP4FileInfo *info, void *reader) {
  Reader *r = static_cast<Reader *>(reader);
  if (!info || !r) return MP4_ERR_FORMAT;
  memset(info, 0, sizeof *info);
  // This copies what open read and does not touch the file again.
  info->start_time = r->startTime;
  info->end_time = r->startTime + r->durationMs / 1000;
  info->file_size = r->fileSize;
  return MP4_OK;
}

int MP4Reader_LookAhead(int *codec, uint32_t *time, int *key, uint32_t *size, void *reader) {
  Reader *r = static_cast<Reader *>(reader);
  if (!r) return MP4_ERR_FORMAT;
  // This reports the sample that the next Read would return, without advancing; any out pointer
  // may be null.
  TrackTables *t = nextTrack(r);
  if (!t) return MP4_ERR_NO_MORE;
  const Sample &s = t->samples[t->cur];
  if (codec) *codec = t->codec;
  if (time) *time = s.time;
  if (key) *key = s.sync ? 1 : 0;
  if (size) *size = s.size;
  return MP4_OK;
}

int MP4Reader_Read(int *codec, uint32_t *time, uint8_t *buffer, uint32_t *size, int *key, void *reader) {
  Reader *r = static_cast<Reader *>(reader);
  if (!r || !size) return MP4_ERR_FORMAT;
  TrackTables *t = nextTrack(r);
  if (!t) return MP4_ERR_NO_MORE;
  const Sample &s = t->samples[t->cur];
  // When the buffer is null or too small, *size gets the needed size and nothing advances, so the
  // caller can grow the buffer and retry.
  if (!buffer || *size < s.size) {
    *size = s.size;
    return MP4_ERR_FORMAT;
  }
  if (codec) *codec = t->codec;
  if (time) *time = s.time;
  if (key) *key = s.sync ? 1 : 0;
  *size = s.size;
  ++t->cur;  // taken, even when it cannot be read
  // The sample must lie inside the file size measured at open.
  if (s.offset + s.size > r->fileSize || r->ops->setpos(r->file, int64_t(s.offset), 0) != 0 ||
      r->ops->read(r->file, buffer, s.size) != int(s.size))
    return MP4_ERR_FORMAT;
  if (t->codec == MEDIA_CODEC_H264) {
    // Every 4-byte NAL length becomes a start code.
    size_t pos = 0;
    // For example, a 14-byte sample holding lengths 5 and 1 ends its NALs at 9 and 14, which
    // matches the size. A length past the end, or leftover bytes, fails after cur has already
    // moved on.
    while (pos + 4 <= s.size) {
      const uint32_t len = rd32(buffer + pos);
      if (len > s.size - pos - 4) return MP4_ERR_FORMAT;
      buffer[pos] = buffer[pos + 1] = buffer[pos + 2] = 0;
      buffer[pos + 3] = 1;
      pos += 4 + len;
    }
    if (pos != s.size) return MP4_ERR_FORMAT;
  }
  return MP4_OK;
}

int MP4Reader_ReadTag(void *) { return MP4_OK; }
int MP4Reader_GetDownloadProgress(void *) { return MP4_OK; }

uint32_t MP4Reader_SeekKeyFrame(uint32_t timeMs, void *reader) {
  Reader *r = static_cast<Reader *>(reader);
  if (!r) return 0;
  // This returns the time reached, or timeMs unchanged when neither track has samples.
  uint32_t reached = timeMs;
  if (r->video.present && !r->video.samples.empty()) {
    // Video steps back to a sync sample; audio then goes to its last sample at or before that
    // time, so both tracks resume together.
    seekKeyframe(r->video, timeMs);
    reached = r->video.samples[r->video.cur].time;
  }
  if (r->audio.present && !r->audio.samples.empty()) {
    r->audio.cur = reached == 0 ? 0 : sampleAt(r->audio, reached);
    // For an audio-only file, the time reached is that of the audio sample chosen.
    if (!r->video.present) reached = r->audio.samples[r->audio.cur].time;
  }
  return reached;
}

void MP4Reader_EndReading(void *reader) { cleanupAndFreeICtx(static_cast<Reader *>(reader)); }

int MP4ReaderGetAacDecDescr(int kind, const uint8_t **bytes, void *reader) {
  Reader *r = static_cast<Reader *>(reader);
  if (!r) return -1;
  // This returns the size of the chosen track's decoder specific info and sets *bytes to it (null
  // when empty). It returns -1 without a reader or a present track; only AAC fills dsi, so a video
  // track gives 0.
  const TrackTables &t = mediaCodecIsVideo(kind) ? r->video : r->audio;
  if (!t.present) return -1;
  if (bytes) *bytes = t.dsi.empty() ? nullptr : t.dsi.data();
  return int(t.dsi.size());
}

static const MP4ReaderOps kReaderOps = {MP4Reader_Probe,   MP4Reader_BeginReading, MP4Reader_GetFileInfo,
                                        nullptr,           MP4Reader_LookAhead,    MP4Reader_Read,
                                        MP4Reader_ReadTag, MP4Reader_SeekKeyFrame, MP4Reader_EndReading};
const MP4Reader *GetMP4Reader() { return &kReaderOps; }
