// orva-fuzz-seeds: the seed corpora of the fuzz targets, from real traffic and real files.
//
//   orva-fuzz-seeds split CAPTURE_DIR OUT_DIR
//       Streams and datagrams that capture.py recorded while the client talked to orva-sim:
//       RPC messages (platform servers, LAN logins, device sessions), their bodies
//       (deciphered with the shared body key), media packets and the frames they make
//       (deciphered with the session key of the login seen on the same connection), LAN
//       search datagrams, QueryA answers; MP4 files the recorder and the writer make of the
//       frames.
//   orva-fuzz-seeds cloud OUT_DIR
//       Logs in to orva-sim's cloud (running with --demo; tls.ca_file set) and runs every
//       command over a transport that keeps the raw HTTPS replies: the reply heads and
//       bodies for https_reply, the bodies under their command for cloud_reply; then asks the
//       name servers (QueryA, captured by capture.py when it runs alongside).
//
// Seeds go to OUT_DIR/<target>/seed-<md5 of the content>; fuzz/seeds/make-seeds merges them
// into fuzz/corpus (keeping what adds coverage).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bitstream.h"
#include "cloud/cloud_internal.h"
#include "cloud/https_reply.h"
#include "cloud_commands.h"
#include "orva/cloud.h"
#include "cloud/tls_conn.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "conn/platmsg.h"
#include "orva/media/audio_codec.h"
#include "orva/media/codec_ids.h"
#include "mp4_index.h"
#include "orva/media/mp4_writer.h"
#include "orva/media/recorder.h"
#include "runtime/crypto.h"
#include "runtime/sockets.h"
#include "session/assembler.h"
#include "session/avpacket.h"

using namespace orva::session;
using Bytes = std::vector<uint8_t>;

namespace {

// Output root for every seed; main sets it once before either mode runs, and put, mp4_of and
// repair_seeds all build their paths from it.
std::string g_out;
// Seeds written per target. A duplicate seed still counts here even though it overwrites the same
// md5-named file; main prints the totals in the map's sorted key order.
std::map<std::string, int> g_counts;

// Empty seeds are dropped. Naming each file by the md5 hex of its content makes identical seeds
// from different streams collapse into one file. The mkdir result is ignored, so an existing
// directory is fine.
void put(const std::string &target, const Bytes &seed) {
  if (seed.empty()) return;
  const std::string dir = g_out + "/" + target;
  mkdir(dir.c_str(), 0755);
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex(seed.data(), hex, seed.size());
  std::ofstream(dir + "/seed-" + hex, std::ios::binary)
      .write(reinterpret_cast<const char *>(seed.data()), std::streamsize(seed.size()));
  ++g_counts[target];
}

// Joins the parts in the given order. The seed formats below are built entirely from these byte
// runs.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes u8(unsigned v) { return {uint8_t(v)}; }
// Big-endian byte order, for example u16(0x1234) gives {0x12, 0x34} and u32(1) gives {0, 0, 0, 1}.
Bytes u16(unsigned v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes u32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// One length byte followed by the characters: the prefix format of the targets' text fields.
Bytes text(const std::string &s) { return cat({u8(unsigned(s.size())), Bytes(s.begin(), s.end())}); }

// Reads the whole file; a missing or unreadable file yields an empty buffer, which callers treat
// as nothing to seed.
Bytes read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Skips dot-names, which removes "." and ".." as well. Sorting makes the processing order, and so
// the order in which session keys are met, the same on every run.
std::vector<std::string> files_in(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- RPC messages ----

// Seeds of one whole RPC message; a LocalAuth answer gives the session key of its stream.
void rpc_message(const Bytes &msg, twofish_key **session_key) {
  // Keeps the memcpy below within the fixed message buffer.
  if (msg.size() > ORVA_RPC_MSG_MAX) return;
  // Lead byte 0 has an even low bit, so the rpc_frame target takes its received path for this
  // seed.
  put("rpc_frame", cat({u8(0), msg}));
  orva_rpc_msgbuf m;
  std::memcpy(m.buf, msg.data(), msg.size());
  m.len = msg.size();
  orva_rpc_RpcHeader h;
  // Only messages whose header decodes go on to the platmsg/devmsg seeds and further.
  if (!orva_rpc_RpcHeader_decode(&h, &m)) return;
  put("platmsg", cat({u8(0xFF), msg}));
  put("devmsg", cat({u8(0xFF), msg}));
  orva_rpc_bodybuf body;
  // Bodies that do not open (for example, enciphered with a key not at hand) stop here.
  if (orva_rpc_body_open(&h, &body) != ORVA_BODY_OK) return;
  const Bytes clear(body.buf, body.buf + body.len);
  // The clear body, preceded by the message type byte and the method text.
  put("platmsg", cat({u8(0xFE), u8(h.rpc_type), text(h.method), clear}));
  put("devmsg", cat({u8(0xFE), u8(h.rpc_type), text(h.method), clear}));
  // A round trip of the same body under the same method.
  put("rpc_frame",
      cat({u8(1), text(h.version), text(h.method), text(""), Bytes{0, 0, 0, uint8_t(h.rpc_type)}, Bytes{0, 0, 0, 0},
           Bytes{0x12, 0x34, 0x56, 0x78}, u8(h.encrypt_flag), u16(unsigned(clear.size())), clear}));
  // A LocalAuth answer gives the key for the media later on the same stream: a Twofish key made
  // from the 32-character md5 hex of security_key. An earlier key is freed first, so the last
  // login on a stream wins. UDP datagrams pass nullptr and never set a key.
  if (std::strcmp(h.method, "LocalAuth") == 0 && h.rpc_type == ORVA_RPC_RESPONSE && session_key) {
    LocalAuth_RpcResponse rsp;
    if (LocalAuth_RpcResponse_decode(&rsp, &body) && rsp.has_security_key) {
      char hex[ORVA_MD5_HEX_SIZE];
      md5_hex(rsp.security_key, hex, std::strlen(rsp.security_key));
      if (*session_key) twofish_key_free(*session_key);
      *session_key = twofish_key_create(hex, 32);
    }
  }
  // Search messages go to lansearch only if they fit its receive limit. The lead byte picks the
  // case: 5 for SearchApp; 2 (NVR) or 1 (device) and also 0 for answers; 4 (NVR) or 3 (device) for
  // requests.
  const bool search = !std::strcmp(h.method, "SearchDevice") || !std::strcmp(h.method, "SearchNVR") ||
                      !std::strcmp(h.method, "SearchApp");
  if (search && msg.size() <= ORVA_LANSEARCH_RECV_MAX) {
    const bool nvr = !std::strcmp(h.method, "SearchNVR");
    if (!std::strcmp(h.method, "SearchApp"))
      put("lansearch", cat({u8(5), msg}));
    else if (h.rpc_type == ORVA_RPC_RESPONSE)
      put("lansearch", cat({u8(nvr ? 2 : 1), msg})), put("lansearch", cat({u8(0), msg}));
    else
      put("lansearch", cat({u8(nvr ? 4 : 3), msg}));
  }
}

// ---- media ----

struct Frame {
  // Matches the queue index s in collect_frames, so q[0] frames get kind 0, and so on.
  int kind;  // 0 audio, 1 video, 2 picture
  // Its data pointer is set to null once copied; the bytes live in data.
  orva_av_data f;
  Bytes data;
};

struct MediaStream {
  // The flag byte written before each packet in the media_assembly runs.
  std::vector<std::pair<uint8_t, Bytes>> packets;  // harness flags and packet
  std::vector<Frame> frames;
};

// The packet as the media_assembly target takes it: an enciphered first part goes in
// clear (flag 1 makes the target encipher it again with its own key).
void media_packet(const Bytes &pkt, twofish_key *key, MediaStream *ms) {
  AvHeader h;
  // Packets over 0xFFFF are skipped because media_seeds stores each packet length in a u16.
  if (!av_header_parse(pkt.data(), pkt.size(), &h) || pkt.size() > 0xFFFF) return;
  // Bit 4 is always set; bit 1 is added only when the enciphered part was replaced with its clear
  // text.
  uint8_t flags = 4;
  Bytes out = pkt;
  if (h.encrypt_flag == 1 && key) {
    const size_t plen = pkt.size() - kAvHeaderSize;
    const size_t e = h.encrypt_len;
    // The enciphered part must be non-empty, lie inside the payload and consist of whole 16-byte
    // blocks. Otherwise the packet is kept as it came.
    if (e && e <= plen && e % 16 == 0) {
      Bytes clear(e);
      twofish_decrypt_blocks(pkt.data() + kAvHeaderSize, clear.data(), int(e), 16, key);
      int len = int(e);
      // With bad padding the packet stays enciphered and flags stays 4.
      if (pkcs5_unpad(clear.data(), &len) == 0) {
        // Rebuilt as header, unpadded clear part, then the untouched tail. For e=32 unpadding to
        // 27, the result is header + 27 clear bytes + the rest, with encrypt_flag 0 and
        // encrypt_len 27 written back into the header.
        out.assign(pkt.begin(), pkt.begin() + kAvHeaderSize);
        out.insert(out.end(), clear.begin(), clear.begin() + len);
        out.insert(out.end(), pkt.begin() + long(kAvHeaderSize + e), pkt.end());
        AvHeader c = h;
        c.encrypt_flag = 0;
        c.encrypt_len = uint32_t(len);
        av_header_put(out.data(), c);
        flags |= 1;
      }
    }
  }
  ms->packets.emplace_back(flags, out);
}

// Replays the packets through the production assembler. The three queues (256 entries each) are
// drained after every packet, so a long stream never fills them.
void collect_frames(MediaStream *ms, const std::vector<Bytes> &raw, twofish_key *key) {
  FrameQueue q[3];
  for (auto &x : q) x.init(256);
  MediaAssembler a(q[0], q[1], q[2]);
  for (const Bytes &p : raw) {
    // The kind in each packet's length word picks the stream; any kind other than audio or video
    // is handed in as a picture.
    const unsigned kind = orva_lenword_kind(orva_lenword_get(p.data()));
    a.handle(kind == kKindAudio   ? Stream::Audio
             : kind == kKindVideo ? Stream::Video
                                  : Stream::Picture,
             p.data(), p.size(), key);
    for (int s = 0; s < 3; ++s) {
      orva_av_data f;
      while (q[s].pop(&f)) {
        // The frame's bytes are copied, the pointer in the kept copy is nulled, and the popped
        // buffer is released with free.
        ms->frames.push_back(Frame{s, f, Bytes(f.data, f.data + f.len)});
        ms->frames.back().f.data = nullptr;
        std::free(f.data);
      }
    }
  }
}

// Builds one frame record: a kind byte (H264 0, MJPEG 3, G711U 6, anything else 4; bit 0x80 marks
// a key frame), a signed time step in units of 5, a u16 length, then at most 65535 data bytes.
Bytes frame_record(const Frame &fr, uint32_t *prev_ts) {
  unsigned kind = fr.f.codec_id == MEDIA_CODEC_H264    ? 0
                  : fr.f.codec_id == MEDIA_CODEC_MJPEG ? 3
                  : fr.f.codec_id == MEDIA_CODEC_G711U ? 6
                                                       : 4;
  if (fr.f.keyframe) kind |= 0x80;
  // Division truncates toward zero and the step is clamped to ±127. prev_ts moves by the step that
  // was stored, so any rounding error carries into the next frame. Example: prev 1000 and ts 1012
  // give delta 2, so prev becomes 1010; a following ts of 2000 gives 198, clamped to 127, so prev
  // becomes 1645.
  const int32_t delta = int32_t(fr.f.timestamp - *prev_ts) / 5;
  *prev_ts += uint32_t(std::max(-128, std::min(127, delta)) * 5);
  const size_t n = std::min<size_t>(fr.data.size(), 0xFFFF);
  return cat({u8(kind), u8(uint8_t(int8_t(std::max(-128, std::min(127, delta))))), u16(unsigned(n)),
              Bytes(fr.data.begin(), fr.data.begin() + long(n))});
}

// Writes frames to an MP4 file with the writer (mode) or the recorder (mode -1).
Bytes mp4_of(const std::vector<const Frame *> &frames, int mode) {
  // Dot-prefixed scratch file inside the output root, deleted again before returning.
  const std::string path = g_out + "/.tmp.mp4";
  unlink(path.c_str());
  // Recorder path: pictures (kind 2) are not handed over, and per-frame results are ignored.
  if (mode < 0) {
    void *rec = OrvaStartRecord(path.c_str());
    if (!rec) return {};
    for (const Frame *f : frames) {
      orva_av_data d = f->f;
      d.data = const_cast<uint8_t *>(f->data.data());
      d.len = f->data.size();
      if (f->kind == 1)
        OrvaHandVideo(rec, &d);
      else if (f->kind == 0)
        OrvaHandAudio(rec, &d);
    }
    OrvaStopRecord(rec);
  } else {
    auto write_all = [&](void *w) {
      for (const Frame *f : frames)
        MP4Writer_Write(f->f.codec_id, f->f.timestamp, f->data.data(), uint32_t(f->data.size()), f->f.keyframe, w);
    };
    // Mode 3 first makes a pass with no path and the handle preset to MP4_MODE_DRY_RUN, then
    // writes the file in a second pass. Mode 0 starts from a zero handle and writes once.
    void *w = reinterpret_cast<void *>(uintptr_t(mode == 3 ? MP4_MODE_DRY_RUN : 0));
    if (MP4Writer_BeginWriting(mode == 3 ? nullptr : path.c_str(), 0, &w) != MP4_OK) return {};
    write_all(w);
    MP4Writer_EndWriting(w);
    if (mode == 3) {
      if (MP4Writer_BeginWriting(path.c_str(), 0, &w) != MP4_OK) return {};
      write_all(w);
      MP4Writer_EndWriting(w);
    }
  }
  // An empty result tells the caller no file was made.
  Bytes b = read_file(path);
  unlink(path.c_str());
  return b;
}

// The writer's output kept in memory: what it handed over so far is a recording as a kill
// leaves it on the disk.
struct Capture {
  // bytes grows to cover the furthest write; pos can be moved back, and later writes then
  // overwrite in place.
  Bytes bytes;
  int64_t pos = 0;
} g_capture;
// Each open resets the single global capture, so only one capture can be in use at a time.
void *capture_open(const char *, int) {
  g_capture = Capture{};
  return &g_capture;
}
int capture_write(void *, const void *d, uint32_t n) {
  // The buffer grows to pos+n; when a seek went past the end, resize zero-fills the gap.
  if (size_t(g_capture.pos) + n > g_capture.bytes.size()) g_capture.bytes.resize(size_t(g_capture.pos) + n);
  std::memcpy(g_capture.bytes.data() + g_capture.pos, d, n);
  g_capture.pos += n;
  return int(n);
}
// Reads always return 0 bytes.
int capture_read(void *, void *, uint32_t) { return 0; }
int64_t capture_getpos(void *) { return g_capture.pos; }
int64_t capture_setpos(void *, int64_t off, int whence) {
  // whence 0 is absolute and whence 1 is relative to pos; any other value counts off back from the
  // current size.
  g_capture.pos = whence == 0 ? off : whence == 1 ? g_capture.pos + off : int64_t(g_capture.bytes.size()) - off;
  return g_capture.pos;
}
int capture_close(void *) { return 0; }
const MP4StreamOps kCaptureOps = {capture_open,   capture_write,  capture_read,
                                  capture_getpos, capture_setpos, capture_close};

// Seeds of mp4_repair: a recording as a kill leaves it (its sample index, its media data),
// the same cut inside its last sample, and finished with its index still there.
void repair_seeds(const std::vector<const Frame *> &frames) {
  void *w = nullptr;
  // The writer goes through the capture ops, so its output is held in memory rather than on disk.
  if (MP4Writer_BeginWritingTo(&kCaptureOps, "capture", MP4_OPEN_WRITE, &w) != MP4_OK) return;
  const std::string index_path = g_out + "/.tmp.idx";
  const int fd = open(index_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Without an index file descriptor the writer runs, but no seeds are made.
  if (fd >= 0) MP4Writer_SetIndex(w, fd);
  for (const Frame *f : frames)
    MP4Writer_Write(f->f.codec_id, f->f.timestamp, f->data.data(), uint32_t(f->data.size()), f->f.keyframe, w);
  // Copied before EndWriting: the file exactly as it stands mid-recording.
  const Bytes unfinished = g_capture.bytes;
  MP4Writer_EndWriting(w);
  const Bytes finished = g_capture.bytes;
  if (fd < 0) return;
  close(fd);
  const Bytes index = read_file(index_path);
  unlink(index_path.c_str());
  if (unfinished.size() + index.size() > 200000) return;
  // The cut is a quarter of the file, but at most 100 bytes: 1000 bytes gives 100, 200 bytes gives
  // 50.
  const size_t cut = std::min<size_t>(100, unfinished.size() / 4);
  // Each of the three files is preceded by the u32 index length and the index itself.
  for (const Bytes &file : {unfinished, Bytes(unfinished.begin(), unfinished.end() - long(cut)), finished})
    put("mp4_repair", cat({u32(uint32_t(index.size())), index, file}));
}

void media_seeds(MediaStream &ms) {
  // Packet runs of at most 12 KiB, spread over the stream (at most 8).
  std::vector<Bytes> runs;
  // Each run is the 0x03 lead byte followed by records of a u16 length, a flag byte and the
  // packet.
  Bytes run = u8(0x03);
  for (const auto &p : ms.packets) {
    // A new run starts once adding the next packet would exceed 12288 bytes, but only after the
    // current run has at least one packet in it.
    if (run.size() + p.second.size() + 3 > 12288 && run.size() > 1) {
      runs.push_back(run);
      run = u8(0x03);
    }
    // A packet too large to fit in any run on its own is left out.
    if (p.second.size() + 4 > 12288) continue;
    run = cat({run, u16(unsigned(p.second.size())), u8(p.first), p.second});
  }
  if (run.size() > 1) runs.push_back(run);
  // For example, 16 runs give a step of 2 and seeds from runs 0, 2, …, 14; 5 runs give a step of 1
  // and all five.
  const size_t step = std::max<size_t>(1, runs.size() / 8);
  for (size_t i = 0; i < runs.size(); i += step) put("media_assembly", runs[i]);

  // Frames: parameter sets, pictures, sound.
  int h264 = 0, keys = 0, jpegs = 0, sound = 0;
  for (const Frame &fr : ms.frames) {
    // Up to 2 key frames and up to 3 other H264 frames. The counter is taken before the size
    // check, so an oversized frame still uses up a slot.
    if (fr.f.codec_id == MEDIA_CODEC_H264 && fr.kind == 1 && (fr.f.keyframe ? keys++ < 2 : h264++ < 3) &&
        fr.data.size() <= 16384) {
      put("mp4_params", cat({u8(0), fr.data}));
      // Each NAL unit of type 7 (the H.264 sequence parameter set) also becomes its own seed, with
      // lead byte 1.
      for (const auto &n : orva::media::splitAnnexB(fr.data.data(), fr.data.size()))
        if (n.type == 7) put("mp4_params", cat({u8(1), Bytes(n.data, n.data + n.size)}));
    }
    if (fr.kind == 2 && jpegs++ < 2 && fr.data.size() <= 65536) put("mp4_params", cat({u8(2), fr.data}));
    // For up to two A-law frames: the raw bytes, then their 16-bit little-endian PCM decode once
    // for each of the eight codec values under lead byte 0x80|codec.
    if (fr.kind == 0 && fr.f.codec_id == MEDIA_CODEC_G711A && sound++ < 2) {
      put("audio_codecs", cat({u8(0), u8(0x2E), fr.data}));
      Bytes pcm;
      for (uint8_t c : fr.data) {
        const int16_t s = alaw2linear(c);
        pcm.push_back(uint8_t(s & 0xFF));
        pcm.push_back(uint8_t(uint16_t(s) >> 8));
      }
      for (unsigned codec = 0; codec < 8; ++codec)
        put("audio_codecs", cat({u8(0x80 | codec), u16(unsigned(pcm.size())), pcm}));
    }
  }
  // Short recordings: from the first key frame, four pictures and the sound between.
  std::vector<const Frame *> rec;
  int pictures = 0;
  bool started = false;
  for (const Frame &fr : ms.frames) {
    // Collection starts at the first H264 key video frame; pictures are never included.
    if (fr.kind == 1 && fr.f.keyframe && fr.f.codec_id == MEDIA_CODEC_H264) started = true;
    if (!started || fr.kind == 2) continue;
    // The fifth video frame ends the run, so a recording holds at most four video frames plus the
    // sound between them.
    if (fr.kind == 1 && pictures++ == 4) break;
    rec.push_back(&fr);
  }
  if (rec.empty()) return;
  // The sequence starts with the base time divided by 16, and ts starts at that value times 16.
  // For 1000 that gives 62 and 992, so the first step is measured from 992.
  Bytes seq = u16(rec.front()->f.timestamp / 16);
  uint32_t ts = rec.front()->f.timestamp / 16 * 16;
  size_t total = 0;
  for (const Frame *f : rec) {
    total += f->data.size();
    // Stops before the frame that would take the data past 60000 bytes.
    if (total > 60000) break;
    seq = cat({seq, frame_record(*f, &ts)});
  }
  put("mp4_twopass", seq);
  put("recorder", seq);
  put("mp4_params", cat({u8(3), seq}));
  // The same frames written three ways: by the recorder, in one writer pass, and in two writer
  // passes.
  for (int mode : {-1, 0, 3}) {
    const Bytes file = mp4_of(rec, mode);
    if (!file.empty() && file.size() <= 200000) put("mp4_reader", file);
  }
  repair_seeds(rec);
}

// A TCP stream of length-word messages.
void message_stream(const Bytes &s) {
  // Stays null until a LocalAuth answer on this stream supplies a key; media packets before that
  // point keep their enciphered part.
  twofish_key *key = nullptr;
  MediaStream ms;
  std::vector<Bytes> raw_media;
  size_t pos = 0;
  // The length word gives the kind and the message length, which includes the word itself. A
  // length under 4 or past the end stops the scan.
  while (pos + 4 <= s.size()) {
    const uint32_t word = orva_lenword_get(s.data() + pos);
    const unsigned kind = orva_lenword_kind(word);
    const uint32_t len = orva_lenword_len(word);
    if (len < 4 || len > s.size() - pos) break;
    const Bytes msg(s.begin() + long(pos), s.begin() + long(pos + len));
    // Kind 0 is RPC and kinds 1, 2 and 4 are media; other kinds are stepped over.
    if (kind == 0) {
      rpc_message(msg, &key);
    } else if (kind == 1 || kind == 2 || kind == 4) {
      media_packet(msg, key, &ms);
      raw_media.push_back(msg);
    }
    pos += len;
  }
  if (!raw_media.empty()) {
    // Frames are assembled only after the whole stream has been read, with the key as it stands at
    // the end.
    collect_frames(&ms, raw_media, key);
    media_seeds(ms);
  }
  if (key) twofish_key_free(key);
}

int split(const std::string &cap) {
  for (const std::string &name : files_in(cap)) {
    const Bytes b = read_file(cap + "/" + name);
    if (b.empty()) continue;
    // Up to the first five bytes, used to tell HTTP replies and requests apart.
    const std::string head(b.begin(), b.begin() + long(std::min<size_t>(b.size(), 5)));
    // A datagram is used only if its length word matches the file size exactly; it is read without
    // a session key.
    if (name.compare(0, 4, "udp-") == 0) {
      if (b.size() >= 4 && orva_lenword_len(orva_lenword_get(b.data())) == b.size()) rpc_message(b, nullptr);
    } else if (head == "HTTP/") {
      // An answer of a name server (QueryA goes by plain HTTP).
      if (b.size() <= 65536) put("querya", cat({u8(0x40), b})), put("querya", cat({u8(0x02), b}));
    } else if (head != "POST ") {
      // Files that begin with "POST " are not seeded; everything else not yet handled is read as a
      // stream of length-word messages.
      message_stream(b);
    }
  }
  return 0;
}

// ---- cloud ----

struct RawTransport {
  // conn[0] serves the account cloud and conn[1] the video cloud; both are created on first use
  // and reused while ready.
  orva_cloud_conn *conn[3] = {};
  std::string last_raw;
};
RawTransport g_raw;

// The production reply reader on a connection of our own, keeping every byte it read.
std::string raw_transport(const std::string &request, orva::cloud::Host host) {
  const bool video = host == orva::cloud::kVideoCloud;
  const char *addr = video ? ORVA_SIM_VIDEO_CLOUD_ADDR : ORVA_SIM_ACCOUNT_ADDR;
  orva_cloud_conn *&c = g_raw.conn[video ? 1 : 0];
  if (!c) c = orva_cloud_conn_create();
  // The connect, the send and each receive all get a fresh budget of 5000000.
  uint32_t budget = 5000000;
  if (!orva_cloud_conn_ready(c) &&
      orva_cloud_conn_connect_budget(c, addr, nullptr, video ? ORVA_CLOUD_VIDEO_PORT : ORVA_CLOUD_USER_PORT, &budget) !=
          0)
    return std::string();
  // The request is written by hand, so the reply bytes come from this connection alone.
  std::string text =
      std::string("POST ") + (video ? ORVA_CLOUD_VIDEO_PATH : ORVA_CLOUD_USER_PATH) + " HTTP/1.1\r\nHost:" + addr +
      "\r\nContent-Type:application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(request.size()) +
      "\r\nConnection: Keep-Alive\r\n\r\n" + request;
  budget = 5000000;
  if (orva_cloud_conn_send_budget(c, text.data(), int(text.size()), &budget) != 0) return std::string();
  // Cleared here so last_raw holds exactly the bytes of this one reply.
  g_raw.last_raw.clear();
  orva_conn_https_response resp{};
  bool keep = true;
  const auto r = orva::cloud::https_read_reply(
      [c](char *buf, int cap, bool) {
        uint32_t b = 5000000;
        const int n = orva_cloud_conn_recv_budget(c, buf, cap, &b);
        if (n > 0) g_raw.last_raw.append(buf, size_t(n));
        // Every byte received is kept before the reply reader sees it; a negative count is
        // reported as a receive failure.
        return n < 0 ? orva::cloud::kReadRecvFailed : n;
      },
      &resp, &keep);
  std::string body;
  // The body is returned only for kOk; any other outcome returns an empty string.
  if (r == orva::cloud::Reply::kOk) body.assign(resp.data, size_t(resp.len));
  orva_conn_https_free(&resp);
  // Closing here makes the next call reconnect.
  if (!keep || r != orva::cloud::Reply::kOk) orva_cloud_conn_close(c);
  // Raw replies up to 64 KiB are seeded whether or not they parsed.
  if (!g_raw.last_raw.empty() && g_raw.last_raw.size() <= 65536) {
    const Bytes raw(g_raw.last_raw.begin(), g_raw.last_raw.end());
    put("https_reply", cat({u8(0x40), raw}));
    put("https_reply", cat({u8(0x03), raw}));
  }
  return body;
}

// Holds the body of the most recent reply, so each seed call must come right after the command
// whose reply it records.
std::string g_reply;
std::string recording(const std::string &request, orva::cloud::Host host) {
  g_reply = raw_transport(request, host);
  return g_reply;
}
void seed(orva::fuzz::CloudCommand c, int page_size) {
  // Each seed is the command id, the page size byte, then the body.
  put("cloud_reply", cat({u8(c), u8(unsigned(page_size)), Bytes(g_reply.begin(), g_reply.end())}));
}

int cloud() {
  orva_cloud_conn_init();
  orva::cloud::set_transport(recording);
  using namespace orva::fuzz;
  char user_id[48] = {};
  // Login is retried up to 100 times, 100 ms apart, while the server comes up.
  for (int i = 0; i < 100 && COrvaLogIn("demo@orvane.test", "orva1234", "1", "ZH_CN", "1,2,1,1", user_id) != 0; ++i)
    usleep(100000);
  seed(kLogIn, 0);
  // The wrong password gives a failure reply to seed; the login that follows restores the session
  // for the commands after it.
  COrvaLogIn("demo@orvane.test", "wrong-password", "1", "ZH_CN", "1,2,1,1", user_id);
  seed(kLogIn, 0);
  COrvaLogIn("demo@orvane.test", "orva1234", "1", "ZH_CN", "1,2,1,1", user_id);
  UserInf u;
  COrvaUserInfo("demo@orvane.test", &u);
  seed(kUserInfo, 0);
  std::vector<std::string> ids;
  for (int get_type : {0, 1, 2, 3}) {
    InfList *l = nullptr;
    if (COrvaUserDevList(get_type, 1, 20, &l) == 0 && l) {
      for (int i = 0; i < l->num; ++i) ids.push_back(ORVA_INFLIST_RECORDS(l, DevInf)[i].device_id);
      COrvaFreeUserDevList(&l);
    }
    seed(kUserDevList, 20);
  }
  // When no device list returned anything, a fixed id lets the per-device commands still run.
  if (ids.empty()) ids.push_back("CAM-0001");
  // Points into ids, which is not changed after this line. idp ends with a null entry that n does
  // not count.
  const char *dev = ids.front().c_str();
  std::vector<const char *> idp;
  for (const auto &s : ids) idp.push_back(s.c_str());
  idp.push_back(nullptr);
  const int n = int(ids.size());
  ShareUserList *sl = nullptr;
  if (COrvaUserDevShareList(dev, &sl) == 0) COrvaFreeUserDevShareList(&sl);
  seed(kUserDevShareList, 0);
  AllShareUserList *al = nullptr;
  if (COrvaUserDevAllShareList(idp.data(), n, &al) == 0) COrvaFreeUserDevAllShareList(&al);
  seed(kUserDevAllShareList, 0);
  InfList *l = nullptr;
  if (COrvaDeviceCheckIsAdded(idp.data(), n, &l) == 0) COrvaFreeDeviceCheckIsAdded(&l);
  seed(kDeviceCheckIsAdded, 0);
  if (COrvaDeviceProductInfo(idp.data(), n, 1, 30, &l) == 0) COrvaFreeDeviceProductInfo(&l);
  seed(kDeviceProductInfo, 30);
  for (const auto &id : ids) {
    if (COrvaGetPushList(id.c_str(), 1, 10, &l) == 0) COrvaFreeGetPushList(&l);
    seed(kGetPushList, 10);
    if (COrvaGetSysPushList(id.c_str(), 1, 10, &l) == 0) COrvaFreeGetSysPushList(&l);
    seed(kGetSysPushList, 10);
    DevServiceList *ds = nullptr;
    if (COrvaUserDevServicesGet(id.c_str(), &ds) == 0) COrvaFreeDevServicesGet(&ds);
    seed(kUserDevServicesGet, 0);
    ServiceInf si{};
    COrvaRecordGet(id.c_str(), &si);
    seed(kRecordGet, 0);
    if (COrvaDeviceRomCheck(id.c_str(), 1, 10, &l) == 0) COrvaFreeDeviceRomCheck(&l);
    seed(kDeviceRomCheck, 10);
    RecordListReq q{};
    std::snprintf(q.device_id, sizeof q.device_id, "%s", id.c_str());
    q.page = 1;
    q.page_size = 10;
    if (COrvaDeviceRecordList(&q, &l) == 0) COrvaFreeDeviceRecordList(&l);
    seed(kDeviceRecordList, 10);
    if (COrvaDeviceGetCloudRecordInfo(id.c_str(), 0, 1, 50, &l, 0) == 0) COrvaFreeDeviceGetCloudRecordInfo(&l);
    seed(kDeviceGetCloudRecordInfo, 50);
    CloudRecDetailInf d{};
    COrvaDeviceCloudRecDetailInf(id.c_str(), 0, &d, 0);
    seed(kDeviceCloudRecDetailInf, 0);
  }
  CloudStateList req{};
  req.num = std::min(n, 4);
  for (int i = 0; i < req.num; ++i) std::snprintf(req.records[i].device_id, 64, "%s", ids[size_t(i)].c_str());
  CloudStateList *cs = nullptr;
  if (COrvaDeviceGetCloudState(&req, &cs) == 0) COrvaFreeDeviceGetCloudState(&cs);
  seed(kDeviceGetCloudState, 0);
  CloudServiceList *svc = nullptr;
  int service = 1;
  if (COrvaGetCloudServices(&svc) == 0 && svc) {
    // The first offered service id is used if there is one; otherwise service stays 1.
    if (svc->num > 0) service = svc->records[0].service_id;
    COrvaFreeOrvaGetCloudServices(&svc);
  }
  seed(kGetCloudServices, 0);
  PriceInf p{};
  COrvaGetServicesPriceInfo(service, 30, "CN", &p);
  seed(kGetServicesPriceInfo, 0);
  PriceInf to{};
  COrvaGetSwapPrice(&p, "USD", &to);
  seed(kGetSwapPrice, 0);
  CloudOrderAddInf o{};
  COrvaDeviceOrderCloudAdd(dev, 0, "", service, 30, "CN", &o);
  seed(kDeviceOrderCloudAdd, 0);
  if (COrvaDeviceOrderCloudList(&req, 0, 4.0e12, 1, 10, &l) == 0 && l) COrvaFreeDeviceOrderCloudList(&l);
  seed(kDeviceOrderCloudList, 10);
  // Uses the order id that the add order call filled in.
  COrvaRenewCloudServices(dev, 0, o.order_id, 30, "CN", &p);
  seed(kRenewCloudServices, 0);
  COrvaUserRegCheck("nobody@orvane.test", "000000");
  seed(kCodeOnly, 0);
  COrvaLogOut();
  seed(kLogOut, 0);
  // The recording transport is removed before the name-server queries run, so QueryA answers do
  // not pass through it.
  orva::cloud::set_transport(nullptr);

  // The name servers (their answers travel in clear: capture.py records them).
  const char *names[] = {ORVA_DEFAULT_VPOLICY_HOST, ORVA_DEFAULT_CPOLICY_HOST, ORVA_DEFAULT_VCMS_HOST};
  for (const char *server : {"127.0.0.1", "127.0.0.2"}) {
    HostAddrInf *block = static_cast<HostAddrInf *>(std::calloc(3, sizeof(HostAddrInf)));
    HostAddrInf *recs[3] = {block, block + 1, block + 2};
    COrvaGetMyIP(server, nullptr, names, 3, recs);
    COrvaFreeGetMyIP(recs);
  }
  // Closes the raw connections before the cloud layer is shut down.
  for (auto *&c : g_raw.conn)
    if (c) orva_cloud_conn_destory(c), c = nullptr;
  orva_cloud_conn_deinit();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // split needs a capture directory and an output directory; cloud needs only the output
  // directory.
  if (argc < 3 || (std::strcmp(argv[1], "split") == 0 && argc < 4)) {
    std::fprintf(stderr, "usage: orva-fuzz-seeds split CAPTURE_DIR OUT_DIR | cloud OUT_DIR\n");
    return 2;
  }
  const bool is_split = std::strcmp(argv[1], "split") == 0;
  g_out = argv[is_split ? 3 : 2];
  mkdir(g_out.c_str(), 0755);
  // Both modes write seeds through put, so the counts printed below cover whichever mode ran.
  const int rc = is_split ? split(argv[2]) : cloud();
  for (const auto &c : g_counts) std::fprintf(stderr, "orva-fuzz-seeds: %s %d\n", c.first.c_str(), c.second);
  return rc;
}
