// MP4 writer. Layout of a mode-0 file: "ftyp" (28 bytes), "mdat" with the samples as they
// arrived, "moov" at the end. Each video sample is one whole picture: every NAL unit of an
// H.264 access unit carries a 4-byte length in place of its start code, and parameter
// sets that arrive alone are held and put in front of the next picture. This file holds
// the writer's API and sample intake; the boxes are built in mp4_boxes.cpp.
#include "orva/media/mp4_writer.h"

#include <stdio.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <errno.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "bitstream.h"
#include "media_log.h"
#include "mp4_boxes.h"
#include "mp4_index.h"
#include "orva/media/codec_ids.h"

using orva::media::NalUnit;
using orva::media::SpsInfo;
using namespace orva::media::mp4writer;

namespace {

constexpr uint32_t kMacEpochOffset = 2082844800u;  // 1904-01-01 to 1970-01-01
constexpr uint32_t kWriterMagic = 0x4D503457;
constexpr int64_t kMaxGapMs = 60000;         // a larger jump restarts the track's clock
constexpr size_t kMaxPending = 1u << 20;     // parameter sets held for the next picture
constexpr int64_t kMaxFilePos = 0xFFFFFFF0;  // 32-bit box sizes and chunk offsets

}  // namespace

struct MP4WriterCtx {
  uint32_t magic = kWriterMagic;
  int mode = 0;
  void *out = nullptr;
  const MP4StreamOps *ops = nullptr;
  MemStream *mem = nullptr;  // modes 1 and 2: file type, movie box and media data header
  std::string tmpPath;
  void *target = nullptr;  // mode 2: the final file
  bool dryRunDone = false;
  bool baseSet = false;
  uint32_t base = 0;
  MemStream hdr{};
  MP4TrackDesc audio, video;
  int64_t mdatStart = -1;
  uint64_t written = 0;
  int lastKind = 0;  // 0 none, 1 video, 2 audio
  VideoFormat format;
  std::vector<uint8_t> pending;
  bool pendingSync = false;
  // Primed sound: the last AAC frame that came before the audio track could start.
  bool prerollHeld = false;
  uint32_t prerollTs = 0;
  std::vector<uint8_t> preroll;
  int64_t pos = 0;
  int err = 0;
  // The sample index (mode 0): -1 when none is kept.
  int indexFd = -1;
  bool indexStarted = false;
  bool indexFailed = false;
  uint32_t creation = 0;  // Unix seconds of the tracks' creation; 0: taken at the first sample
};

namespace {

bool writeOut(MP4WriterCtx *w, const void *p, uint32_t n) {
  if (w->err) return false;
  if (n == 0) return true;
  if (w->ops->write(w->out, p, n) < 0) {
    w->err = MP4_ERR_WRITE;
    orva_media_log("MP4Writer: output refused %u bytes at %lld\n", n, (long long)w->pos);
    return false;
  }
  w->pos += n;
  return true;
}

MP4WriterCtx *newCtx(int mode) {
  MP4WriterCtx *w = new (std::nothrow) MP4WriterCtx;
  if (!w) return nullptr;
  w->mode = mode;
  w->video.video = true;
  if (InitMemStream(&w->hdr, 1000, 1000) != 0 || !w->audio.init() || !w->video.init()) {
    w->audio.release();
    w->video.release();
    UninitMemStream(&w->hdr);
    delete w;
    return nullptr;
  }
  return w;
}

void freeCtx(MP4WriterCtx *w) {
  if (!w) return;
  w->audio.release();
  w->video.release();
  UninitMemStream(&w->hdr);
  if (w->mem) MemStream_Close(w->mem);
  w->magic = 0;
  delete w;
}

// Keeps the samples of a track that end at or before `limit`; returns the end of the last
// one kept (0 when none is).
int64_t trimTrack(MP4TrackDesc &t, int64_t limit) {
  if (t.finalized || t.samples == 0) return 0;
  uint32_t kept = 0, chunksKept = 0, inLast = 0;
  int64_t end = 0;
  uint32_t sampleIdx = 0;
  for (uint32_t c = 0; c < t.chunks && sampleIdx < t.samples; ++c) {
    const bool closed = c < t.stsc.size / 12;
    const uint32_t n = closed ? rd32(t.stsc.data + c * 12 + 4) : t.inChunk;
    int64_t off = rd32(t.stco.data + c * 4);
    uint32_t keptHere = 0;
    for (uint32_t k = 0; k < n && sampleIdx < t.samples; ++k, ++sampleIdx) {
      off += rd32(t.stsz.data + sampleIdx * 4);
      if (off > limit) break;
      ++keptHere;
      end = off;
    }
    if (keptHere == 0) break;
    kept += keptHere;
    chunksKept = c + 1;
    inLast = keptHere;
    if (keptHere < n) break;
  }
  // stts: keep kept - 1 deltas.
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t i = 0; i + 8 <= t.stts.size; i += 8)
    runs.emplace_back(rd32(t.stts.data + i), rd32(t.stts.data + i + 4));
  if (t.run) runs.emplace_back(t.run, t.curDelta);
  truncateStream(&t.stts, 0);
  t.stts.pos = 0;
  t.run = 0;
  t.total = 0;
  uint32_t need = kept > 0 ? kept - 1 : 0;
  for (size_t i = 0; i < runs.size() && need > 0; ++i) {
    const uint32_t c = std::min(runs[i].first, need);
    need -= c;
    t.total += uint64_t(c) * runs[i].second;
    if (need == 0) {  // the last one stays open
      t.run = c;
      t.curDelta = runs[i].second;
    } else {
      w32(&t.stts, c);
      w32(&t.stts, runs[i].second);
    }
  }
  truncateStream(&t.stsz, kept * 4);
  truncateStream(&t.stco, chunksKept * 4);
  truncateStream(&t.stsc, chunksKept > 0 ? (chunksKept - 1) * 12 : 0);
  t.inChunk = inLast;
  t.chunks = chunksKept;
  uint32_t syncKept = 0;
  while (syncKept * 4 < t.stss.size && rd32(t.stss.data + syncKept * 4) <= kept) ++syncKept;
  truncateStream(&t.stss, syncKept * 4);
  t.samples = kept;
  return end;
}

// After the output failed: keep what reached the disk, cut after the last whole sample
// that leaves room for the movie box and complete the file there.
void recoverFile(MP4WriterCtx *w) {
  FILE *f = c_file(w->out);
  __fpurge(f);  // what stdio still holds would land at a stale position
  const int fd = fileno(f);
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  const int64_t onDisk = st.st_size;
  const int64_t room = onDisk - int64_t(moovUpperBound(w->video, w->audio, w->format));
  int64_t cut;
  if (w->mdatStart >= 0 && w->mdatStart + 8 <= room) {
    const int64_t endV = trimTrack(w->video, room);
    const int64_t endA = trimTrack(w->audio, room);
    cut = std::max({endV, endA, w->mdatStart + 8});
  } else {
    trimTrack(w->video, -1);
    trimTrack(w->audio, -1);
    w->video.samples = w->audio.samples = 0;
    cut = w->mdatStart >= 0 ? w->mdatStart : 28;
    if (cut > onDisk) return;  // not even the file type box made it
  }
  buildMoov(w->video, w->audio, w->format, &w->hdr);
  if (w->hdr.failed || ftruncate(fd, off_t(cut)) != 0) return;
  if (pwrite(fd, w->hdr.data, w->hdr.size, off_t(cut)) != ssize_t(w->hdr.size)) {
    if (ftruncate(fd, off_t(cut)) != 0) { /* nothing more to try */
    }
    return;
  }
  if (w->mdatStart >= 0 && cut >= w->mdatStart + 8) {
    uint8_t b[4];
    be32(b, uint32_t(cut - w->mdatStart));
    if (pwrite(fd, b, 4, off_t(w->mdatStart)) != 4) return;
  }
  orva_media_log("MP4Writer: output failed; file completed with %u video and %u audio samples\n", w->video.samples,
                 w->audio.samples);
}

int endFile(MP4WriterCtx *w) {
  if (!w->err) {
    if (w->mdatStart >= 0) {
      uint8_t b[4];
      be32(b, uint32_t(w->pos - w->mdatStart));
      if (w->ops->setpos(w->out, w->mdatStart, 0) < 0) w->err = MP4_ERR_WRITE;
      writeOut(w, b, 4);
      if (!w->err && w->ops->setpos(w->out, 0, 2) < 0) w->err = MP4_ERR_WRITE;
    }
    if (!w->err) {
      buildMoov(w->video, w->audio, w->format, &w->hdr);
      if (w->hdr.failed)
        w->err = MP4_ERR_WRITE;
      else
        writeOut(w, w->hdr.data, w->hdr.size);
    }
  }
  if (w->err && w->ops == &c_ops && w->mode == MP4_MODE_FILE) recoverFile(w);
  if (w->ops->close(w->out) != 0 && !w->err) w->err = MP4_ERR_WRITE;
  w->out = nullptr;
  return w->err;
}

// Modes 1 and 2: movie box and media data header into the memory stream, chunk offsets
// moved past them.
bool finishHeaderInMemory(MP4WriterCtx *w) {
  const int64_t mdatSize = w->pos + 8;
  if (mdatSize > 0xFFFFFFFFll) return false;
  const uint32_t moovAt = w->mem->size;
  buildMoov(w->video, w->audio, w->format, &w->hdr);
  if (w->hdr.failed) return false;
  MemStream_SetPos(w->mem, 0, 2);
  if (MemStream_Write(w->mem, w->hdr.data, w->hdr.size) < 0) return false;
  uint8_t h[8];
  be32(h, uint32_t(mdatSize));
  memcpy(h + 4, "mdat", 4);
  if (MemStream_Write(w->mem, h, 8) < 0) return false;
  // The movie box was copied: its chunk tables sit at moovAt in the memory stream.
  return shiftChunkOffsets(w->video, w->audio, w->mem, moovAt, int64_t(w->mem->size));
}

bool writeIndex(MP4WriterCtx *w, const uint8_t *p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(w->indexFd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      orva_media_log("MP4Writer: the sample index cannot be written (%s); it ends here\n", strerror(errno));
      w->indexFailed = true;
      w->indexFd = -1;
      return false;
    }
    p += k;
    n -= size_t(k);
  }
  return true;
}

// The sample's place goes to the index before its bytes go to the file: whatever reached
// the disk of the media data is described there.
void indexSample(MP4WriterCtx *w, int id, int32_t rel, int64_t at, uint64_t size, bool sync) {
  using namespace orva::media::mp4index;
  if (w->indexFd < 0) return;
  if (!w->indexStarted) {
    if (!w->creation) w->creation = uint32_t(time(nullptr));
    Header h;
    h.mdatStart = uint32_t(w->mdatStart);
    h.base = w->base;
    h.priming = w->audio.priming;
    h.creation = w->creation;
    uint8_t b[kHeaderSize];
    encodeHeader(h, b);
    if (!writeIndex(w, b, sizeof b)) return;
    w->indexStarted = true;
  }
  Record r;
  r.codec = id;
  r.sync = sync;
  r.timestamp = w->base + uint32_t(rel);
  r.offset = uint32_t(at);
  r.size = uint32_t(size);
  uint8_t b[kRecordSize];
  encodeRecord(r, b);
  writeIndex(w, b, sizeof b);
}

// Writes one sample of track tr (its data, then its table entries). rel is its time after
// the time base; nals the NAL units of an H.264 access unit.
int putSample(MP4WriterCtx *w, MP4TrackDesc &tr, int id, bool isVideo, int32_t rel, const uint8_t *data,
              uint32_t length, uint64_t size, bool sync, const std::vector<NalUnit> &nals) {
  // The media data box begins with the first sample.
  if (w->mode == MP4_MODE_FILE && w->mdatStart < 0) {
    const uint8_t h[8] = {0, 0, 0, 0, 'm', 'd', 'a', 't'};
    const int64_t at = w->pos;
    if (!writeOut(w, h, 8)) return w->err;
    w->mdatStart = at;
  }
  if (w->pos + int64_t(size) > kMaxFilePos) {
    w->err = MP4_ERR_WRITE;
    orva_media_log("MP4Writer: file would pass 4 GiB; recording ends\n");
    return w->err;
  }

  // The data first: tables only ever describe samples that were handed to the output.
  const int64_t at = w->pos;
  indexSample(w, id, rel, at, size, sync);
  if (id == MEDIA_CODEC_H264) {
    if (!writeOut(w, w->pending.data(), uint32_t(w->pending.size()))) return w->err;
    for (const NalUnit &n : nals) {
      uint8_t len4[4];
      be32(len4, uint32_t(n.size));
      if (!writeOut(w, len4, 4) || !writeOut(w, n.data, uint32_t(n.size))) return w->err;
    }
    w->pending.clear();
    w->pendingSync = false;
  } else if (!writeOut(w, data, length)) {
    return w->err;
  }
  w->written += size;
  // The second pass must take and refuse exactly the samples the dry run took: the track's
  // codec and start count there too. Its tables come from the dry run.
  tr.codec = id;
  if (w->mode == MP4_MODE_SECOND_PASS) {
    tr.started = true;
    return MP4_OK;
  }

  // Timing.
  tr.lastLen = length;
  if (!tr.started) {
    tr.started = true;
    if (rel < 0) {  // a frame kept only to prime the decoder: the track's clock starts here
      tr.first = tr.last = 0;
      tr.offset = rel;
      tr.lead = uint32_t(-rel);
    } else {
      tr.first = tr.last = uint32_t(rel);
    }
    tr.creation = (w->creation ? w->creation : uint32_t(time(nullptr))) + kMacEpochOffset;
  } else {
    int64_t delta = int64_t(rel) - tr.offset - int64_t(tr.last);
    if (delta <= 0 || delta > kMaxGapMs) {
      // The clock stepped back or jumped: continue the track's time line as if the
      // sample came one usual interval after the previous one.
      const int64_t nominal = tr.curDelta ? tr.curDelta : tr.finalDelta();
      tr.offset += delta - nominal;
      delta = nominal;
    }
    if (tr.samples == 1) {
      tr.curDelta = uint32_t(delta);
    } else if (uint32_t(delta) != tr.curDelta) {
      w32(&tr.stts, tr.run);
      w32(&tr.stts, tr.curDelta);
      tr.run = 0;
      tr.curDelta = uint32_t(delta);
    }
    ++tr.run;
    tr.total += uint64_t(delta);
    tr.last += uint32_t(delta);
  }

  // Chunks: a new one whenever the sample kind changes.
  const int kind = isVideo ? 1 : 2;
  if (kind != w->lastKind) {
    MP4TrackDesc &prev = w->lastKind == 1 ? w->video : w->audio;
    if (w->lastKind && prev.inChunk) {
      w32(&prev.stsc, prev.chunks);
      w32(&prev.stsc, prev.inChunk);
      w32(&prev.stsc, 1);
      prev.inChunk = 0;
    }
    w32(&tr.stco, uint32_t(at));
    ++tr.chunks;
    w->lastKind = kind;
  }
  w32(&tr.stsz, uint32_t(size));
  ++tr.inChunk;
  ++tr.samples;
  if (sync && id == MEDIA_CODEC_H264) w32(&tr.stss, tr.samples);
  if (tr.failed() || w->video.failed() || w->audio.failed()) {
    w->err = MP4_ERR_WRITE;
    orva_media_log("MP4Writer: out of memory for the sample tables\n");
    return w->err;
  }
  return MP4_OK;
}

// Holds an AAC frame that came before the audio track could start: the frame just before
// the first one that can is what primes the decoder.
void holdPreroll(MP4WriterCtx *w, uint32_t ts, const uint8_t *data, uint32_t length) {
  w->preroll.assign(data, data + length);
  w->prerollTs = ts;
  w->prerollHeld = true;
}

// Before the first frame of primed sound at ts: the held frame, when it is the one just
// before it (at most one frame earlier), starts the track.
int putPreroll(MP4WriterCtx *w, uint32_t ts) {
  if (!w->prerollHeld) return MP4_OK;
  w->prerollHeld = false;
  std::vector<uint8_t> data;
  data.swap(w->preroll);
  const int32_t before = int32_t(ts - w->prerollTs);
  if (before <= 0 || uint32_t(before) > w->audio.priming) return MP4_OK;
  return putSample(w, w->audio, MEDIA_CODEC_AAC, false, int32_t(w->prerollTs - w->base), data.data(),
                   uint32_t(data.size()), data.size(), true, {});
}

}  // namespace

void extract_jpg_size(const uint8_t *data, uint32_t length, int *width, int *height) {
  int wd = 0, ht = 0;
  orva::media::jpegSize(data, length, &wd, &ht);
  if (width) *width = wd;
  if (height) *height = ht;
}

int MP4Writer_BeginWritingTo(const MP4StreamOps *ops, const char *name, int openMode, void **handle) {
  if (!ops || !handle) return MP4_ERR_OPEN;
  MP4WriterCtx *w = newCtx(MP4_MODE_FILE);
  if (!w) return MP4_ERR_OPEN;
  w->ops = ops;
  w->out = ops->open(name, openMode);
  if (!w->out) {
    freeCtx(w);
    return MP4_ERR_OPEN;
  }
  uint8_t ftyp[28];
  MemStream m{};
  InitMemStream(&m, 28, 28);
  writeFtyp(&m);
  if (m.failed || m.size != 28) {
    UninitMemStream(&m);
    ops->close(w->out);
    freeCtx(w);
    return MP4_ERR_OPEN;
  }
  memcpy(ftyp, m.data, 28);
  UninitMemStream(&m);
  if (!writeOut(w, ftyp, 28)) {
    ops->close(w->out);
    freeCtx(w);
    return MP4_ERR_OPEN;
  }
  *handle = w;
  return MP4_OK;
}

int MP4Writer_BeginWriting(const char *path, int, void **handle) {
  if (!handle) return MP4_ERR_OPEN;
  const uintptr_t h = reinterpret_cast<uintptr_t>(*handle);
  if (h == MP4_MODE_FILE) return MP4Writer_BeginWritingTo(&c_ops, path, MP4_OPEN_WRITE, handle);

  if (h == MP4_MODE_DRY_RUN || h == MP4_MODE_TEMP_FILE) {
    MP4WriterCtx *w = newCtx(int(h));
    if (!w) return MP4_ERR_OPEN;
    w->mem = static_cast<MemStream *>(MemStream_Open(nullptr, 0));
    if (!w->mem) {
      freeCtx(w);
      return MP4_ERR_OPEN;
    }
    writeFtyp(w->mem);
    if (h == MP4_MODE_DRY_RUN) {
      w->ops = &null_ops;
      w->out = null_ops.open(nullptr, 0);
    } else {
      if (!path) {
        freeCtx(w);
        return MP4_ERR_OPEN;
      }
      std::string dir = path;
      const size_t slash = dir.rfind('/');
      dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
      std::vector<char> tmpl(dir.begin(), dir.end());
      const char *suffix = "/~mdatXXXXXX";
      tmpl.insert(tmpl.end(), suffix, suffix + strlen(suffix) + 1);
      const int fd = mkstemp(tmpl.data());
      if (fd < 0) {
        freeCtx(w);
        return MP4_ERR_OPEN;
      }
      w->tmpPath = tmpl.data();
      FILE *tf = fdopen(fd, "wb+");
      if (!tf) {
        close(fd);
        unlink(w->tmpPath.c_str());
        freeCtx(w);
        return MP4_ERR_OPEN;
      }
      w->ops = &c_ops;
      w->out = c_wrap(tf, true);
      if (!w->out) {
        fclose(tf);
        unlink(w->tmpPath.c_str());
        freeCtx(w);
        return MP4_ERR_OPEN;
      }
      w->target = c_open(path, MP4_OPEN_WRITE);
      if (!w->target) {
        c_close(w->out);
        unlink(w->tmpPath.c_str());
        freeCtx(w);
        return MP4_ERR_OPEN;
      }
    }
    if (!w->out) {
      freeCtx(w);
      return MP4_ERR_OPEN;
    }
    *handle = w;
    return MP4_OK;
  }

  // A finished dry run: write its header, then take the samples a second time.
  MP4WriterCtx *dry = static_cast<MP4WriterCtx *>(*handle);
  if (dry->magic != kWriterMagic || dry->mode != MP4_MODE_DRY_RUN || !dry->dryRunDone || !dry->mem) return MP4_ERR_OPEN;
  MP4WriterCtx *w = newCtx(MP4_MODE_SECOND_PASS);
  if (!w) return MP4_ERR_OPEN;
  w->ops = &c_ops;
  w->out = c_open(path, MP4_OPEN_WRITE);
  if (!w->out) {
    freeCtx(w);
    return MP4_ERR_OPEN;
  }
  if (!writeOut(w, dry->mem->data, dry->mem->size)) {
    c_close(w->out);
    freeCtx(w);
    return MP4_ERR_OPEN;
  }
  freeCtx(dry);
  *handle = w;
  return MP4_OK;
}

int MP4Writer_Write(unsigned codec, uint32_t timestamp, const uint8_t *data, uint32_t length, int, void *writer) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  if (!w || w->magic != kWriterMagic || !w->out) return MP4_ERR_FORMAT;
  if (w->err) return w->err;
  const int id = int(codec);
  const bool isVideo = mediaCodecIsVideo(id), isAudio = mediaCodecIsAudio(id);
  if ((!isVideo && !isAudio) || !data || length == 0) return MP4_ERR_FORMAT;
  if (isVideo && id != MEDIA_CODEC_H264 && id != MEDIA_CODEC_MJPEG) return MP4_ERR_FORMAT;

  if (isVideo && !w->baseSet) {
    w->base = timestamp;
    w->baseSet = true;
  }
  MP4TrackDesc &tr = isVideo ? w->video : w->audio;
  // Primed sound: frames that cannot start the track yet are held, to prime the decoder.
  const bool primed = isAudio && id == MEDIA_CODEC_AAC && tr.priming;
  if (isAudio && tr.codec == 0) {
    if (!w->baseSet) {  // a recording starts with video
      if (primed) holdPreroll(w, timestamp, data, length);
      return MP4_OK;
    }
    if (id != MEDIA_CODEC_G711A && id != MEDIA_CODEC_G711U && id != MEDIA_CODEC_AAC) return MP4_ERR_FORMAT;
  }
  if (tr.codec != 0 && tr.codec != id) return MP4_ERR_FORMAT;  // one codec per track
  const int32_t rel = int32_t(timestamp - w->base);
  if (!tr.started && rel < 0) {  // before the time base
    if (primed) holdPreroll(w, timestamp, data, length);
    return MP4_OK;
  }

  // What the sample will be.
  std::vector<NalUnit> nals;
  bool sync = isAudio || id == MEDIA_CODEC_MJPEG;
  uint64_t size = length;
  if (id == MEDIA_CODEC_H264) {
    nals = orva::media::splitAnnexB(data, length);
    if (nals.empty()) return MP4_ERR_FORMAT;
    bool vcl = false;
    sync = false;
    size = w->pending.size();
    for (const NalUnit &n : nals) {
      if (n.type >= 1 && n.type <= 5) vcl = true;
      if (n.type == 5 || n.type == 7) sync = true;
      if (n.type == 7 && w->format.sps.empty() && n.size <= 0xFFFF) {
        SpsInfo info;
        if (orva::media::parseSps(n.data, n.size, &info)) {
          w->format.sps.assign(n.data, n.data + n.size);
          w->format.spsInfo = info;
          w->format.width = info.width;
          w->format.height = info.height;
        }
      }
      if (n.type == 8 && w->format.pps.empty() && n.size <= 0xFFFF) w->format.pps.assign(n.data, n.data + n.size);
      size += 4 + n.size;
    }
    if (!vcl) {  // parameter sets alone: they go in front of the next picture
      if (w->pending.size() + size > kMaxPending) return MP4_ERR_FORMAT;
      for (const NalUnit &n : nals) {
        uint8_t len4[4];
        be32(len4, uint32_t(n.size));
        w->pending.insert(w->pending.end(), len4, len4 + 4);
        w->pending.insert(w->pending.end(), n.data, n.data + n.size);
      }
      w->pendingSync = w->pendingSync || sync;
      return MP4_OK;
    }
    sync = sync || w->pendingSync;
  } else if (id == MEDIA_CODEC_MJPEG && w->format.width == 0) {
    extract_jpg_size(data, length, &w->format.width, &w->format.height);
  }

  if (primed && !tr.started) {
    const int rc = putPreroll(w, timestamp);
    if (rc) return rc;
  }
  return putSample(w, tr, id, isVideo, rel, data, length, size, sync, nals);
}

int MP4Writer_WriteTag(void *) { return MP4_OK; }

int MP4Writer_SetAudioPriming(void *writer, uint32_t ms) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  if (!w || w->magic != kWriterMagic || w->audio.started || ms > kMaxGapMs) return MP4_ERR_FORMAT;
  w->audio.priming = ms;
  return MP4_OK;
}

int MP4Writer_EndWriting(void *writer) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  if (!w || w->magic != kWriterMagic) return MP4_ERR_FORMAT;
  int result = MP4_OK;
  switch (w->mode) {
    case MP4_MODE_FILE: result = endFile(w); break;
    case MP4_MODE_DRY_RUN:
      if (w->dryRunDone) break;  // an unused dry run: just free it
      if (w->err || !finishHeaderInMemory(w)) result = w->err ? w->err : MP4_ERR_WRITE;
      null_ops.close(w->out);
      w->out = nullptr;
      if (result == MP4_OK) {
        w->dryRunDone = true;
        return MP4_OK;  // stays for the second pass
      }
      break;
    case MP4_MODE_TEMP_FILE: {
      FILE *tf = c_file(w->out);
      void *target = w->target;
      bool ok = !w->err && finishHeaderInMemory(w) && fflush(tf) == 0;
      ok = ok && c_write(target, w->mem->data, w->mem->size) >= 0;
      if (ok && fseeko(tf, 0, SEEK_SET) == 0) {
        std::vector<uint8_t> block(40960);
        size_t n;
        while (ok && (n = fread(block.data(), 1, block.size(), tf)) > 0)
          ok = c_write(target, block.data(), uint32_t(n)) >= 0;
        ok = ok && !ferror(tf);
      } else {
        ok = false;
      }
      c_close(w->out);
      w->out = nullptr;
      if (c_close(target) != 0) ok = false;
      w->target = nullptr;
      unlink(w->tmpPath.c_str());
      result = ok ? MP4_OK : (w->err ? w->err : MP4_ERR_WRITE);
      break;
    }
    case MP4_MODE_SECOND_PASS:
      if (c_close(w->out) != 0 && !w->err) w->err = MP4_ERR_WRITE;
      w->out = nullptr;
      result = w->err;
      break;
  }
  freeCtx(w);
  return result;
}

int MP4Writer_GetError(void *writer) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  return w && w->magic == kWriterMagic ? w->err : MP4_ERR_FORMAT;
}

int MP4Writer_SetIndex(void *writer, int fd) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  if (!w || w->magic != kWriterMagic || w->mode != MP4_MODE_FILE || w->mdatStart >= 0 || fd < 0) return MP4_ERR_FORMAT;
  w->indexFd = fd;
  return MP4_OK;
}

bool MP4Writer_IndexIntact(void *writer) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  return w && w->magic == kWriterMagic && !w->indexFailed;
}

int MP4Writer_Resume(void *writer, uint32_t base, uint32_t creationUnix) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  if (!w || w->magic != kWriterMagic || w->mdatStart >= 0 || w->baseSet) return MP4_ERR_FORMAT;
  w->base = base;
  w->baseSet = true;
  w->creation = creationUnix;
  return MP4_OK;
}

void MP4Writer_SampleCounts(void *writer, uint32_t *video, uint32_t *audio) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  const bool ok = w && w->magic == kWriterMagic;
  if (video) *video = ok ? w->video.samples : 0;
  if (audio) *audio = ok ? w->audio.samples : 0;
}

int64_t MP4Writer_GetSize(void *writer) {
  MP4WriterCtx *w = static_cast<MP4WriterCtx *>(writer);
  return w && w->magic == kWriterMagic ? w->pos : 0;
}

static const MP4WriterOps kWriterOps = {MP4Writer_BeginWriting, MP4Writer_Write, MP4Writer_WriteTag,
                                        MP4Writer_EndWriting};
const MP4Writer *GetMP4Writer() { return &kWriterOps; }
