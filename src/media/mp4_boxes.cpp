// Box building for the MP4 writer: the sample tables serialised as ISO base media boxes.
#include "mp4_boxes.h"

namespace orva::media::mp4writer {

namespace {

const uint8_t kMatrix[36] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    1,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0};

const uint8_t kEsdsBody[43] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x80, 0x80, 0x80, 0x22, 0x00, 0x00, 0x00, 0x04, 0x80, 0x80,
                               0x80, 0x14, 0x40, 0x15, 0x00, 0x01, 0x53, 0x00, 0x00, 0x38, 0x48, 0x00, 0x00, 0x37, 0x81,
                               0x05, 0x80, 0x80, 0x80, 0x02, 0x15, 0x88, 0x06, 0x80, 0x80, 0x80, 0x01, 0x02};

void w16(MemStream *m, uint16_t v) {
  const uint16_t be = _HTONS(v);
  MemStream_Write(m, &be, 2);
}
void w8(MemStream *m, uint8_t v) { MemStream_Write(m, &v, 1); }
void wbytes(MemStream *m, const void *p, uint32_t n) { MemStream_Write(m, p, n); }
void wzero(MemStream *m, uint32_t n) {
  static const uint8_t z[64] = {};
  while (n) {
    const uint32_t k = std::min<uint32_t>(n, 64);
    MemStream_Write(m, z, k);
    n -= k;
  }
}
void wtype(MemStream *m, const char *t) { MemStream_Write(m, t, 4); }
uint32_t boxBegin(MemStream *m, const char *type) {
  const uint32_t at = m->size;
  w32(m, 0);
  wtype(m, type);
  return at;
}
void boxEnd(MemStream *m, uint32_t at) {
  if (m->failed) return;
  be32(m->data + at, m->size - at);
}

// Closes the open run, adds the last sample's own duration and the open chunk's entry.
void finalizeTrack(MP4TrackDesc &t) {
  if (t.finalized || t.samples == 0) return;
  const uint32_t last = t.finalDelta();
  if (t.run && last == t.curDelta) {
    ++t.run;
  } else {
    if (t.run) {
      w32(&t.stts, t.run);
      w32(&t.stts, t.curDelta);
    }
    t.run = 1;
    t.curDelta = last;
  }
  w32(&t.stts, t.run);
  w32(&t.stts, t.curDelta);
  t.total += last;
  t.run = 0;
  if (t.inChunk) {
    w32(&t.stsc, t.chunks);
    w32(&t.stsc, t.inChunk);
    w32(&t.stsc, 1);
    t.inChunk = 0;
  }
  t.finalized = true;
}

// One writer per box below: each appends its whole box to m.

// MP4TrackDesc header: enabled, the codec id as track ID, the presentation length.
void writeTkhd(const MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const bool v = t.video;
  w32(m, 92);
  wtype(m, "tkhd");
  w32(m, 1);  // version 0, flags: enabled
  w32(m, t.creation);
  w32(m, t.creation);
  w32(m, uint32_t(t.codec));  // track ID = codec id
  w32(m, 0);
  w32(m, uint32_t(std::min<uint64_t>(t.presentation(), 0xFFFFFFFF)));
  wzero(m, 8);
  w16(m, 0);
  w16(m, 0);
  w16(m, v ? 0 : 0x0100);
  w16(m, 0);
  wbytes(m, kMatrix, 36);
  w32(m, v ? uint32_t(format.width) << 16 : 0);
  w32(m, v ? uint32_t(format.height) << 16 : 0);
}

// Edit list: a track that starts after the time base begins with an empty edit, so it
// plays in step with the video; sound that starts with encoder priming is presented from
// the end of the priming on (the standard form: the frames stay for the decoder).
void writeEdts(const MP4TrackDesc &t, uint32_t dur, MemStream *m) {
  const uint32_t skip = t.mediaSkip();
  const uint32_t empty = t.emptyEdit();
  w32(m, empty ? 48 : 36);
  wtype(m, "edts");
  w32(m, empty ? 40 : 28);
  wtype(m, "elst");
  w32(m, 0);
  w32(m, empty ? 2 : 1);
  if (empty) {
    w32(m, empty);
    w32(m, 0xFFFFFFFF);  // media time -1: nothing plays
    w32(m, 0x00010000);
  }
  w32(m, dur - skip);
  w32(m, skip);
  w32(m, 0x00010000);
}

void writeMdhd(const MP4TrackDesc &t, uint32_t dur, MemStream *m) {
  w32(m, 32);
  wtype(m, "mdhd");
  w32(m, 0);
  w32(m, t.creation);
  w32(m, t.creation);
  w32(m, 1000);
  w32(m, dur);
  w32(m, 0);  // language and pre-defined
}

void writeHdlr(const MP4TrackDesc &t, MemStream *m) {
  w32(m, 45);
  wtype(m, "hdlr");
  w32(m, 0);
  w32(m, 0);
  wtype(m, t.video ? "vide" : "soun");
  wzero(m, 12);
  wbytes(m, t.video ? "VideoHandler" : "SoundHandler", 13);
}

// The video or sound media header.
void writeMediaHeader(const MP4TrackDesc &t, MemStream *m) {
  if (t.video) {
    w32(m, 20);
    wtype(m, "vmhd");
    w32(m, 1);
    wzero(m, 8);
  } else {
    w32(m, 16);
    wtype(m, "smhd");
    wzero(m, 8);
  }
}

// The data is in this file: one self-contained "url " entry.
void writeDinf(MemStream *m) {
  w32(m, 36);
  wtype(m, "dinf");
  w32(m, 28);
  wtype(m, "dref");
  w32(m, 0);
  w32(m, 1);
  w32(m, 12);
  wtype(m, "url ");
  w32(m, 1);
}

// The H.264 decoder configuration from the first parameter sets; High profiles add the
// chroma format and bit depths.
void writeAvcC(const VideoFormat &format, MemStream *m) {
  const uint32_t avcc = boxBegin(m, "avcC");
  w8(m, 1);
  if (format.sps.size() >= 4) {
    w8(m, format.sps[1]);
    w8(m, format.sps[2]);
    w8(m, format.sps[3]);
  } else {
    wzero(m, 3);
  }
  w8(m, 0xFF);
  if (!format.sps.empty()) {
    w8(m, 0xE1);
    w16(m, uint16_t(format.sps.size()));
    wbytes(m, format.sps.data(), uint32_t(format.sps.size()));
  } else {
    w8(m, 0xE0);
  }
  if (!format.pps.empty()) {
    w8(m, 1);
    w16(m, uint16_t(format.pps.size()));
    wbytes(m, format.pps.data(), uint32_t(format.pps.size()));
  } else {
    w8(m, 0);
  }
  const int p = format.spsInfo.profile;
  if (!format.sps.empty() && p != 66 && p != 77 && p != 88) {
    w8(m, uint8_t(0xFC | (format.spsInfo.chromaFormat & 3)));
    w8(m, uint8_t(0xF8 | ((format.spsInfo.bitDepthLuma - 8) & 7)));
    w8(m, uint8_t(0xF8 | ((format.spsInfo.bitDepthChroma - 8) & 7)));
    w8(m, 0);
  }
  boxEnd(m, avcc);
}

// The visual sample entry: "avc1" with its avcC, or "jpeg".
void writeVideoEntry(const MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const uint32_t entry = boxBegin(m, t.codec == MEDIA_CODEC_H264 ? "avc1" : "jpeg");
  wzero(m, 6);
  w16(m, 1);
  wzero(m, 16);
  w16(m, uint16_t(format.width));
  w16(m, uint16_t(format.height));
  w32(m, 0x00480000);
  w32(m, 0x00480000);
  w32(m, 0);
  w16(m, 1);
  wzero(m, 32);
  w16(m, 0x0018);  // depth: colour without alpha
  w16(m, 0xFFFF);
  if (t.codec == MEDIA_CODEC_H264) writeAvcC(format, m);
  boxEnd(m, entry);
}

// The sound sample entry (8000 Hz mono): "mp4a" with its esds, "alaw" or "ulaw".
void writeAudioEntry(const MP4TrackDesc &t, MemStream *m) {
  const char *type = t.codec == MEDIA_CODEC_AAC ? "mp4a" : t.codec == MEDIA_CODEC_G711A ? "alaw" : "ulaw";
  const uint32_t entry = boxBegin(m, type);
  wzero(m, 6);
  w16(m, 1);
  wzero(m, 8);
  w16(m, 1);   // channels
  w16(m, 16);  // sample size
  w16(m, 0);
  w16(m, 0);
  w32(m, 8000u << 16);
  if (t.codec == MEDIA_CODEC_AAC) {
    w32(m, 51);
    wtype(m, "esds");
    wbytes(m, kEsdsBody, 43);
  }
  boxEnd(m, entry);
}

void writeStsd(const MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const uint32_t stsd = boxBegin(m, "stsd");
  w32(m, 0);
  w32(m, 1);
  if (t.video)
    writeVideoEntry(t, format, m);
  else
    writeAudioEntry(t, m);
  boxEnd(m, stsd);
}

// A full box that holds a table: version and flags, then the entry count and the entries.
void writeTable(MemStream *m, const char *type, uint32_t count, const MemStream &entries) {
  w32(m, 16 + entries.size);
  wtype(m, type);
  w32(m, 0);
  w32(m, count);
  wbytes(m, entries.data, entries.size);
}

void writeStsz(const MP4TrackDesc &t, MemStream *m) {
  w32(m, 20 + t.stsz.size);
  wtype(m, "stsz");
  w32(m, 0);
  w32(m, 0);
  w32(m, t.samples);
  wbytes(m, t.stsz.data, t.stsz.size);
}

// The chunk offsets; their place is kept so they can be shifted once the box has moved.
void writeStco(MP4TrackDesc &t, MemStream *m) {
  w32(m, 16 + t.stco.size);
  wtype(m, "stco");
  w32(m, 0);
  w32(m, t.chunks);
  t.stcoAt = m->size;
  wbytes(m, t.stco.data, t.stco.size);
}

void writeStbl(MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const uint32_t stbl = boxBegin(m, "stbl");
  writeStsd(t, format, m);
  writeTable(m, "stts", t.stts.size / 8, t.stts);
  // Motion JPEG pictures are all sync samples: no table says so.
  if (t.codec == MEDIA_CODEC_H264) writeTable(m, "stss", t.stss.size / 4, t.stss);
  writeTable(m, "stsc", t.stsc.size / 12, t.stsc);
  writeStsz(t, m);
  writeStco(t, m);
  boxEnd(m, stbl);
}

void writeMinf(MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const uint32_t minf = boxBegin(m, "minf");
  writeMediaHeader(t, m);
  writeDinf(m);
  writeStbl(t, format, m);
  boxEnd(m, minf);
}

void writeMdia(MP4TrackDesc &t, const VideoFormat &format, uint32_t dur, MemStream *m) {
  const uint32_t mdia = boxBegin(m, "mdia");
  writeMdhd(t, dur, m);
  writeHdlr(t, m);
  writeMinf(t, format, m);
  boxEnd(m, mdia);
}

void writeTrak(MP4TrackDesc &t, const VideoFormat &format, MemStream *m) {
  const uint32_t dur = uint32_t(std::min<uint64_t>(t.total, 0xFFFFFFFF));
  const uint32_t trak = boxBegin(m, "trak");
  writeTkhd(t, format, m);
  writeEdts(t, dur, m);
  writeMdia(t, format, dur, m);
  boxEnd(m, trak);
}

bool hasTrack(const MP4TrackDesc &t) { return t.codec != 0 && t.samples > 0; }

// What finalizeTrack changes, so the tables can go on (or be cut) after a movie box was
// built from them.
struct TrackSnapshot {
  uint32_t stts, stsc, run, curDelta, inChunk;
  uint64_t total;
};
TrackSnapshot snapshot(const MP4TrackDesc &t) {
  return {t.stts.size, t.stsc.size, t.run, t.curDelta, t.inChunk, t.total};
}
void restore(MP4TrackDesc &t, const TrackSnapshot &s) {
  truncateStream(&t.stts, s.stts);
  truncateStream(&t.stsc, s.stsc);
  t.run = s.run;
  t.curDelta = s.curDelta;
  t.inChunk = s.inChunk;
  t.total = s.total;
  t.finalized = false;
}

void writeMoov(MP4TrackDesc &video, MP4TrackDesc &audio, const VideoFormat &format, MemStream *m) {
  truncateStream(m, 0);
  m->pos = 0;
  const uint32_t moov = boxBegin(m, "moov");
  uint64_t dur = 0;
  uint32_t nextId = 1;
  for (MP4TrackDesc *t : {&video, &audio})
    if (hasTrack(*t)) {
      dur = std::max(dur, t->presentation());
      nextId = std::max(nextId, uint32_t(t->codec) + 1);
    }
  const uint32_t created = hasTrack(video) ? video.creation : audio.creation;
  w32(m, 108);
  wtype(m, "mvhd");
  w32(m, 0);
  w32(m, created);
  w32(m, created);
  w32(m, 1000);
  w32(m, uint32_t(std::min<uint64_t>(dur, 0xFFFFFFFF)));
  w32(m, 0x00010000);
  w16(m, 0x0100);
  wzero(m, 10);
  wbytes(m, kMatrix, 36);
  wzero(m, 24);
  w32(m, nextId);
  if (hasTrack(video)) writeTrak(video, format, m);
  if (hasTrack(audio)) writeTrak(audio, format, m);
  boxEnd(m, moov);
}

}  // namespace

void w32(MemStream *m, uint32_t v) {
  const uint32_t be = _HTONL(v);
  MemStream_Write(m, &be, 4);
}

void truncateStream(MemStream *m, uint32_t size) {
  if (size < m->size) m->size = size;
  if (m->pos > m->size) m->pos = m->size;
}

void writeFtyp(MemStream *m) {
  w32(m, 28);
  wtype(m, "ftyp");
  wtype(m, "isom");
  w32(m, 0);
  wtype(m, "mp41");
  wtype(m, "avc1");
  wtype(m, "qt  ");
}

void buildMoov(MP4TrackDesc &video, MP4TrackDesc &audio, const VideoFormat &format, MemStream *m) {
  const TrackSnapshot v = snapshot(video), a = snapshot(audio);
  finalizeTrack(video);
  finalizeTrack(audio);
  writeMoov(video, audio, format, m);
  restore(video, v);
  restore(audio, a);
}

bool shiftChunkOffsets(const MP4TrackDesc &video, const MP4TrackDesc &audio, MemStream *m, uint32_t moovAt,
                       int64_t delta) {
  for (const MP4TrackDesc *t : {&video, &audio}) {
    if (!hasTrack(*t)) continue;
    for (uint32_t i = 0; i < t->chunks; ++i) {
      uint8_t *p = m->data + moovAt + t->stcoAt + 4 * i;
      const int64_t v = int64_t(rd32(p)) + delta;
      if (v > 0xFFFFFFFFll) return false;
      be32(p, uint32_t(v));
    }
  }
  return true;
}

uint64_t moovUpperBound(const MP4TrackDesc &video, const MP4TrackDesc &audio, const VideoFormat &format) {
  uint64_t n = 8 + 108;
  for (const MP4TrackDesc *t : {&video, &audio})
    n += 1200 + format.sps.size() + format.pps.size() + t->stts.size + t->stsc.size + t->stsz.size + t->stco.size +
         t->stss.size + 32;
  return n;
}

}  // namespace orva::media::mp4writer
