// The four threads of a started session (read, write, heartbeat, flow) and the queueing
// and waiting functions of the device commands.
#include <pthread.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "orva/protocol_constants.h"
#include "runtime/log.h"
#include "runtime/sockets.h"
#include "session/avpacket.h"
#include "session/devmsg.h"
#include "session/rpcwire.h"
#include "session/session.h"

namespace orva::session {
namespace {

using Clock = std::chrono::steady_clock;

// The flow-control ack: a length word of kind 0 and length 5, then one ".".
const orva_rpc_msgbuf kFlowAck = {5, {0x00, 0x00, 0x00, 0x05, 0x2E}};
static_assert(kRpcMsgMax <= sizeof(RpcMsg{}.buf), "a held answer fits the caller's buffer");

unsigned long tid() { return (unsigned long)pthread_self(); }

void wake_all(orvavideo *v) {
  {
    std::lock_guard<std::mutex> l(v->wake_mu);
    v->write_pending = true;
  }
  v->wake_cv.notify_all();
  v->orvavideocmd_rsp_link.wake();
  { std::lock_guard<std::mutex> l(v->media_mu); }
  v->media_cv.notify_all();  // a snapshot waiting for its picture
}

bool should_read(orvavideo *v) { return v->flags[kRead].load() && v->running.load(); }

// Sleeps up to ms, or less when the thread's flag clears or the session stops.
void nap(orvavideo *v, ThreadIndex idx, uint32_t ms) {
  std::unique_lock<std::mutex> l(v->wake_mu);
  v->wake_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return !v->running.load() || !v->flags[idx].load(); });
}

// The error-exit rule: the first thread that ends while the session runs tells the user
// once and makes its sisters leave; a stopped session ends without a call.
void orvavideoerrclean(orvavideo *v, ThreadIndex idx) {
  v->link_down = true;
  // A clean clears the armed flag before it stops the session, so no call can follow it.
  if (v->running.load() && v->lost_armed.exchange(false)) {
    for (auto &f : v->flags) f = false;
    wake_all(v);
    // The reader sleeps on the transport without a short step: wake it too.
    if (v->link) v->link->interrupt();
    dbg("orvavideoerrclean have erro to callback usr\n");
    void *user;
    const orvavideo_callback cb = v->callbacks(&user);
    if (cb.on_lost) cb.on_lost(user);
  }
  v->flags[idx] = false;
  wake_all(v);
}

// Stream bytes read from the socket but not yet used, in stream order: they are read again
// before the socket's. Owned by the read thread. The resynchronisation reads the socket in
// blocks into it and shifts its window through them in memory; what it has not used stays
// for the packet reads behind it.
struct Stash {
  static constexpr size_t kBlock = 64 * 1024;  // one block from the socket and a look ahead
  // Room for a waiting candidate of the largest length, the word behind it and a block:
  // taken only when one needs it.
  static constexpr size_t kMax = kRecvBufSize + 4 + kBlock;
  std::unique_ptr<uint8_t[]> bytes{new (std::nothrow) uint8_t[kBlock]};
  size_t cap = kBlock;
  size_t pos = 0, end = 0;

  // Room behind end for a read; grows to kMax when little is left. False: no memory.
  bool make_room() {
    if (cap - end >= kBlock / 4 || cap == kMax) return true;
    std::unique_ptr<uint8_t[]> more(new (std::nothrow) uint8_t[kMax]);
    if (!more) return false;
    std::memcpy(more.get(), bytes.get(), end);
    bytes = std::move(more);
    cap = kMax;
    return true;
  }

  size_t size() const { return end - pos; }
  void consume(size_t n) {
    pos += n;
    if (pos == end) pos = end = 0;
  }
  size_t take(uint8_t *out, size_t n) {
    if (n > size()) n = size();
    std::memcpy(out, bytes.get() + pos, n);
    consume(n);
    return n;
  }
};

// Reads exactly n bytes of the TCP stream, the stashed ones first. 1 done, 0 the thread was
// told to stop, -1 failure.
// log name: videoread
int read_exact(orvavideo *v, Stash &stash, uint8_t *buf, size_t n) {
  size_t got = stash.take(buf, n);
  while (got < n) {
    if (!should_read(v)) return 0;
    uint32_t budget = v->timing.read_slice_ms * 1000u;
    int r = v->link->select(&budget);
    if (r < 0) {
      if (!should_read(v)) return 0;
      dbg("videoread:[%lu] lib_orvaeucconn_select failed..\n", tid());
      return -1;
    }
    if (r == 0) continue;
    int k = v->link->recv(buf + got, int(n - got));
    if (k <= 0) {
      if (!should_read(v)) return 0;
      dbg("videoread:[%lu] lib_orvaeucconn_recv failed..ret:%d\n", tid(), k);
      return -1;
    }
    got += size_t(k);
  }
  return 1;
}

// A window worth looking at after junk: the word of an RPC message, an audio packet or an
// extend-data packet, with a length such a packet can have. Inside video the bytes of AV
// headers and start codes read as words of kind 0 with lengths far past the RPC record;
// taking one reads on into the packets behind it and never finds the stream again.
bool resumable(uint32_t w) {
  const unsigned kind = orva_lenword_kind(w);
  const uint32_t len = orva_lenword_len(w);
  if (kind == kKindRpc) return len >= 5 && len <= kRpcMsgMax;
  if (kind == kKindAudio || kind == kKindExtend) return len >= kAvHeaderSize && len <= kRecvBufSize;
  return false;
}

// Eight bytes, the first in the lowest.
uint64_t le64(const uint8_t *p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  x = __builtin_bswap64(x);
#endif
  return x;
}

// Every word resumable() takes begins 00 00 0x (an RPC message) or 20 0x / 60 0x (audio,
// extend data), x below 5: lengths up to 1,200 and up to the receive buffer. Byte-wise
// flags (the top bit of each byte) of the eight windows beginning at p that begin so; p
// holds ten bytes.
uint64_t word_starts(const uint8_t *p) {
  constexpr uint64_t ones = ~uint64_t(0) / 255, tops = ones * 0x80, lows = ~tops;
  const auto zero = [&](uint64_t x) { return ~(((x & lows) + lows) | x) & tops; };
  const auto below_5 = [&](uint64_t x) { return ~(((x & lows) + ones * (0x80 - 5)) | x) & tops; };
  const uint64_t a = le64(p), b = le64(p + 1), c = le64(p + 2);
  const uint64_t rpc = zero(a) & zero(b) & below_5(c);
  const uint64_t av = zero((a & ones * 0xbf) ^ ones * 0x20) & below_5(b);
  return rpc | av;
}

// Whether any of the sixteen windows beginning at p can begin such a word; p holds
// eighteen bytes. The compiler's vectors test them side by side.
bool word_start_in_16(const uint8_t *p) {
  typedef uint8_t Bytes __attribute__((vector_size(16)));
  Bytes a, b, c;
  std::memcpy(&a, p, 16);
  std::memcpy(&b, p + 1, 16);
  std::memcpy(&c, p + 2, 16);
  const auto hits = ((a == 0) & (b == 0) & (c < 5)) | (((a & 0xbf) == 0x20) & (b < 5));
  uint64_t h[2];
  static_assert(sizeof hits == sizeof h, "sixteen lanes of a byte");
  std::memcpy(h, &hits, sizeof h);
  return (h[0] | h[1]) != 0;
}

// Whether a word can begin the packet behind a candidate: one of the kinds a device sends,
// with a length the read thread takes.
bool packet_word(uint32_t w) {
  const unsigned kind = orva_lenword_kind(w);
  const uint32_t len = orva_lenword_len(w);
  if (kind > kKindPicture || len > kRecvBufSize) return false;
  return len >= (kind == kKindRpc ? 5u : kAvHeaderSize);
}

// The data type and codec id an audio or extend-data packet can carry. A header read two
// bytes early has the real word's length bytes here.
bool av_fields_fit(unsigned kind, uint8_t datatype, uint8_t codec) {
  if (kind == kKindExtend) return datatype == ORVA_AV_EXTEND_MARK && codec == ORVA_AV_EXTEND_MARK;
  return datatype <= 1 && codec >= ORVA_CODEC_G711A && codec <= ORVA_CODEC_AAC;
}

// How many bytes behind a resumable word show whether a packet really starts there: a
// whole RPC message, or an AV header.
size_t look_ahead(uint32_t w) { return orva_lenword_kind(w) == kKindRpc ? orva_lenword_len(w) - 4 : kAvHeaderSize - 4; }

// Whether buf (the word and its look ahead) starts a packet: an RPC message whose header
// decodes, or an AV header with a data type and codec id of its kind whose encryption
// fields and fragment numbers can be; and next, the word where the packet would end when it
// has arrived (else null), one a packet can start with. H.264 holds start codes (00 00 01
// xx) that read as RPC words of 256 to 511 bytes, and its slice data holds words of every
// kind; neither passes these checks. Nor does the last noise before a real audio packet:
// its header read two bytes early has zero fields where a header wants them.
bool starts_packet(const uint8_t *buf, uint32_t w, const uint8_t *next) {
  if (next && !packet_word(orva_lenword_get(next))) return false;
  const uint32_t len = orva_lenword_len(w);
  if (orva_lenword_kind(w) == kKindRpc) return rpc::is_message(buf, len);
  AvHeader h;
  if (!av_header_parse(buf, kAvHeaderSize, &h)) return false;
  if (!av_fields_fit(h.kind, h.datatype, h.codec_id)) return false;
  if (h.frag_count != 0 && h.frag_index > h.frag_count) return false;
  if (h.encrypt_flag == 0) return true;
  return h.encrypt_flag == 1 && h.encrypt_len != 0 && h.encrypt_len % ORVA_TWOFISH_BLOCK == 0 &&
         h.encrypt_len <= len - kAvHeaderSize;
}

enum class Verdict { No, Wait, Yes };

// Judges the candidate w, whose look ahead begins at p[i], on the bytes that have arrived
// (up to end). The word and the look ahead are read in place when the word lies in the
// Stash (from hist on), else from a copy in buf. An RPC header that cannot start in them is
// refused at once; Wait asks for more of the stream. An audio or extend-data candidate is
// judged with the word behind its end: its header is a few fields any bytes can hold, and
// a live stream brings that word later than the header. A real packet's end comes with it.
Verdict judge(uint32_t w, const uint8_t *p, size_t i, size_t end, size_t hist, uint8_t *buf) {
  const size_t n = end - i, ahead = look_ahead(w);
  const uint8_t *msg = buf;
  if (i >= hist + 4) {
    msg = p + i - 4;
  } else {
    orva_lenword_put(buf, w);
    std::memcpy(buf + 4, p + i, n < ahead ? n : ahead);
  }
  if (n < ahead) {
    if (orva_lenword_kind(w) == kKindRpc)
      return rpc::may_start(msg, 4 + n, orva_lenword_len(w)) ? Verdict::Wait : Verdict::No;
    if (n >= 2 && !av_fields_fit(orva_lenword_kind(w), msg[4], msg[5])) return Verdict::No;
    return Verdict::Wait;
  }
  const size_t body = orva_lenword_len(w) - 4;
  if (n >= body + 4) return starts_packet(msg, w, p + i + body) ? Verdict::Yes : Verdict::No;
  if (!starts_packet(msg, w, nullptr)) return Verdict::No;
  return orva_lenword_kind(w) == kKindRpc ? Verdict::Yes : Verdict::Wait;
}

// Shifts the window w one byte at a time through p[*i..end) up to the next word
// resumable() takes (true, *i just behind it) or through all of them (false). p[hist..*i)
// have been through the window already, so the next sixteen or eight windows can be
// looked at together: those whose first bytes can begin no such word are passed at once.
bool shift_to_candidate(const uint8_t *p, size_t *i, size_t end, size_t hist, uint32_t *w) {
  size_t at = *i;
  uint32_t x = *w;
  bool found = false;
  while (at < end) {
    if (at >= hist + 3 && end - at >= 16 && !word_start_in_16(p + at - 3)) {
      at += 16;
      x = orva_lenword_get(p + at - 4);
      continue;
    }
    if (at >= hist + 3 && end - at >= 8) {
      const uint64_t starts = word_starts(p + at - 3);  // of the windows ending at at..at+7
      const unsigned skip = starts ? unsigned(__builtin_ctzll(starts)) / 8 : 8;
      if (skip > 0) {
        at += skip;
        x = orva_lenword_get(p + at - 4);
        if (skip == 8) continue;
      }
    }
    x = x << 8 | p[at++];
    if (resumable(x)) {
      found = true;
      break;
    }
  }
  *i = at;
  *w = x;
  return found;
}

// Waits one slice for the socket and reads what it has into the Stash behind the bytes it
// holds; the unused bytes and the last four shifted (the window) move to its front first.
// 1 read, 0 nothing yet or told to stop, -1 failure (logged).
// log name: videoread
int fill(orvavideo *v, Stash &s, size_t *hist) {
  const size_t keep = s.pos >= *hist + 4 ? s.pos - 4 : *hist;
  std::memmove(s.bytes.get(), s.bytes.get() + keep, s.end - keep);
  s.pos -= keep;
  s.end -= keep;
  *hist = 0;
  uint32_t budget = v->timing.read_slice_ms * 1000u;
  const int r = v->link->select(&budget);
  if (r < 0) {
    if (!should_read(v)) return 0;
    dbg("videoread[%lu] lib_orvaeucconn_select resume failed..\n", tid());
    return -1;
  }
  if (r == 0) return 0;
  if (!s.make_room()) {
    dbg("videoread[%lu] no memory for the bytes a packet start waits for\n", tid());
    return -1;
  }
  const size_t room = s.cap - s.end;
  const int rlen = v->link->recv(s.bytes.get() + s.end, int(room < Stash::kBlock ? room : Stash::kBlock));
  if (rlen <= 0) {
    if (!should_read(v)) return 0;
    dbg("videoread[%lu] lib_orvaeucconn_recv resume rlen:%d\t errno:%d\n", tid(), rlen, errno);
    return -1;
  }
  s.end += size_t(rlen);
  return 1;
}

// After a length word longer than the receive buffer: shifts the stream one byte at a time
// through a window of four bytes, starting with the rejected word, up to the first word
// resumable() takes whose packet starts_packet() confirms. The socket is read in blocks
// into the Stash and the window moves through them in memory. A candidate is judged on the
// bytes that have arrived; it waits for more only while they can still start its packet
// (an audio or extend-data one until the word behind its end has come, which the Stash has
// room for) and confirm none behind it. At the end of the stream a waiting candidate gives
// its bytes back and the rest is scanned. The word and its look ahead are left in
// buf[0..*have), the bytes behind them in the Stash. 1 found, 0 stopped, -1 failure.
// log name: videoread
int resync(orvavideo *v, Stash &stash, uint8_t *buf, uint32_t *word, size_t *have) {
  dbg("videoread:[%lu] recv tcp_packet_len than MAX_BUF_SIZE :%d\n", tid(), static_cast<int>(orva_lenword_len(*word)));
  uint32_t w = *word;
  size_t scanned = 0;
  size_t hist = stash.pos;
  bool candidate = false;  // w waits for more of its look ahead
  bool ended = false;      // the socket failed: the bytes at hand are the last
  while (should_read(v)) {
    const uint8_t *p = stash.bytes.get();
    if (candidate) {
      Verdict j = judge(w, p, stash.pos, stash.end, hist, buf);
      if (j == Verdict::Wait && !ended) {
        // A packet the bytes at hand confirm behind it is taken instead: a real message
        // comes whole far more often than cut, and a false one that can still start would
        // otherwise hold the answers behind it until its length has gone by.
        size_t i = stash.pos;
        uint32_t x = w;
        while (shift_to_candidate(p, &i, stash.end, hist, &x)) {
          if (judge(x, p, i, stash.end, hist, buf) != Verdict::Yes) continue;
          scanned += i - stash.pos;
          stash.pos = i;
          w = x;
          j = Verdict::Yes;
          break;
        }
      }
      if (j == Verdict::Yes) {
        const size_t ahead = look_ahead(w);
        orva_lenword_put(buf, w);
        std::memmove(buf + 4, p + stash.pos, ahead);
        stash.consume(ahead);
        dbg("videoread[%lu] resume after %zu bytes at packet kind %u len %u\n", tid(), scanned, orva_lenword_kind(w),
            orva_lenword_len(w));
        *word = w;
        *have = 4 + ahead;
        return 1;
      }
      if (j == Verdict::No || ended) candidate = false;
    }
    if (!candidate) {
      const size_t from = stash.pos;
      candidate = shift_to_candidate(p, &stash.pos, stash.end, hist, &w);
      scanned += stash.pos - from;
      if (candidate) continue;
    }
    if (ended) return -1;
    if (fill(v, stash, &hist) < 0) ended = true;
  }
  return 0;
}

// log name: handle_orvavideorecv_data
void heartbeat_reply(orvavideo *v, const rpc::Header &h) {
  Body body{};
  if (!rpc::open_body(h, &body)) {
    dbg("handle_orvavideorecv_data OrvaDecrypt DevEucHb key is not matched\n");
    return;
  }
  orva_dev_DevEucHbResponse rsp;
  if (!DevEucHb_RpcResponse_decode(&rsp, body)) {
    dbg("handle_orvavideorecv_data DevEucHb_RpcResponse_decode failed\n");
    return;
  }
  v->hb_missed.fetch_sub(1);
  const uint32_t rtt = (now_ms32() - uint32_t(rsp.hb_time)) / 2;
  const uint32_t c = v->hb_replies.load();
  if (c <= 2) {
    v->rtt_avg = rtt;
    v->rtt_history[c] = rtt;
  } else {
    const uint32_t avg = (rtt + v->rtt_avg.load()) / 2;
    v->rtt_avg = avg;
    v->rtt_history[c % 3] = avg;
  }
  v->hb_replies = c + 1;
  v->hb_value2 = rsp.has_hb_value2 ? rsp.hb_value2 : 0;
  if (rsp.has_hb_value3) v->hb_value3 = rsp.hb_value3;
  uint32_t ip = 0;
  uint16_t port = 0;
  v->link->peer(&ip, &port);
  dbg("handle_orvavideorecv_data DevEucHb reply from %u.%u.%u.%u:%u rtt:%u\n", ip >> 24, ip >> 16 & 0xff,
      ip >> 8 & 0xff, ip & 0xff, unsigned(port), v->rtt_avg.load());
}

// log name: handle_orvavideorecv_data
void store_response(orvavideo *v, const rpc::Header &h, const uint8_t *pkt, size_t size) {
  switch (v->orvavideocmd_rsp_link.store(h.trans_id, now_seconds(), pkt, size)) {
    case ResponseBox::Stored::Kept: break;
    case ResponseBox::Stored::Unasked:
      dbg("handle_orvavideorecv_data response %s trans_id %u has no waiting caller, dropped\n", h.method, h.trans_id);
      break;
    case ResponseBox::Stored::NoMemory:
      dbg("handle_orvavideorecv_data calloc cmdrsp failed mem size:%zu\n", size);
      v->running = false;
      v->orvavideocmd_rsp_link.wake();  // the waiting callers see the stop at once
      break;
  }
}

// log name: handle_orvavideorecv_data
void handle_rpc(orvavideo *v, const uint8_t *pkt, size_t size) {
  if (size > kRpcMsgMax) {
    dbg("handle_orvavideorecv_data rpc message of %zu bytes over %u, dropped\n", size, kRpcMsgMax);
    return;
  }
  rpc::Header h;
  if (!rpc::parse(pkt, size, &h)) {
    dbg("handle_orvavideorecv_data decode orvarpcHeader failed\n");
    return;
  }
  dbg("handle_orvavideorecv_data method:%s rpc_type:%u version:%s trans_id:%u\n", h.method, h.rpc_type, h.version,
      h.trans_id);
  if (std::strcmp(h.method, "DevEucHb") == 0 && h.rpc_type == rpc::kResponse) {
    heartbeat_reply(v, h);
  } else if (std::strcmp(h.method, "ByeBye") == 0) {
    dbg("handle_orvavideorecv_data device says ByeBye, session stops\n");
    v->running = false;
    wake_all(v);
  } else if (std::strcmp(h.method, "P2pConn") == 0) {
    dbg("handle_orvavideorecv_data revice p2pConn Abandon it..\n");
  } else if (h.rpc_type == rpc::kResponse) {
    store_response(v, h, pkt, size);
  }
}

// log name: handle_orvavideorecv_data
void handle_extend(orvavideo *v, const uint8_t *pkt, size_t size) {
  dbg("handle_orvavideorecv_data extendmethod :%d\n", static_cast<int>(size));
  if (size <= kAvHeaderSize) {
    dbg("handle_orvavideorecv_data extendmethod data_len failed:%u\n", static_cast<unsigned>(size));
    return;
  }
  {
    std::lock_guard<std::mutex> l(v->cb_mu);
    if (!v->cb.on_extend_data) return;  // nobody to hand it to
  }
  switch (v->ext.post(pkt + kAvHeaderSize, size - kAvHeaderSize)) {
    case ExtendDispatcher::Posted::Queued:
    case ExtendDispatcher::Posted::Stopped:
    case ExtendDispatcher::Posted::NoThread: break;  // logged by the dispatcher
    case ExtendDispatcher::Posted::Full: dbg("handle_orvavideorecv_data extend data queue full, dropped\n"); break;
    case ExtendDispatcher::Posted::NoMemory:
      dbg("handle_orvavideorecv_data calloc extend data failed mem size:%zu\n", size);
      v->running = false;
      break;
  }
}

// log name: handle_orvavideorecv_data
void handle_media(orvavideo *v, Stream s, const uint8_t *pkt, size_t size) {
  const auto outcome = v->assembler.handle(s, pkt, size, v->cipher);
  if (outcome == MediaAssembler::Outcome::NoMemory) {
    dbg("handle_orvavideorecv_data no memory for media, session stops\n");
    v->running = false;
    wake_all(v);
  } else if (outcome == MediaAssembler::Outcome::Queued && s == Stream::Picture) {
    { std::lock_guard<std::mutex> l(v->media_mu); }
    v->media_cv.notify_all();  // a snapshot may wait for it
  }
}

void handle_orvavideorecv_data(orvavideo *v, const uint8_t *pkt, size_t size) {
  v->bytes_recv += size;
  v->bytes_this_second += size;
  const uint32_t word = orva_lenword_get(pkt);
  const unsigned kind = orva_lenword_kind(word);
  if (kind != kKindRpc && ++v->flow_ack_counter >= kFlowAckEvery) {
    v->flow_ack_counter = 0;
    if (!orvavideowritecmd(v, &kFlowAck))
      dbg("handle_orvavideorecv_data orvavideowritecmd flowctl ack package failed\n");
  }
  if (orva_lenword_len(word) != size) {
    dbg("handle_orvavideorecv_data arecvive data not orvaprotocol Abandon it...[%d][%d]\n",
        static_cast<int>(orva_lenword_len(word)), static_cast<int>(size));
    return;
  }
  switch (kind) {
    case kKindRpc: handle_rpc(v, pkt, size); break;
    case kKindAudio: handle_media(v, Stream::Audio, pkt, size); break;
    case kKindVideo: handle_media(v, Stream::Video, pkt, size); break;
    case kKindPicture: handle_media(v, Stream::Picture, pkt, size); break;
    case kKindExtend: handle_extend(v, pkt, size); break;
    default: dbg("handle_orvavideorecv_data unkown type:%d :%d\n", static_cast<int>(kind), static_cast<int>(size));
  }
}

// One read slice's wait for the transport: 1 something to read, 0 nothing yet, -1 the wait
// failed (logged unless the thread was told to stop).
// log name: videoread
int wait_slice(orvavideo *v) {
  uint32_t budget = v->timing.read_slice_ms * 1000u;
  const int r = v->link->select(&budget);
  if (r < 0 && should_read(v)) dbg("videoread:[%lu]  lib_orvaeucconn_select failed..\n", tid());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// log name: videoread
void video_read(orvavideo *v) {
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kRecvBufSize]);
  Stash stash;
  const uint32_t st = v->link->sockType();
  if (!buf || !stash.bytes) {
    dbg("video_read [%lu] no memory for the receive buffer\n", tid());
  } else if (st != 1 && st != 2) {
    dbg("video_read [%lu] sock type %u cannot be read\n", tid(), st);
  } else {
    while (should_read(v)) {
      v->read_passes.fetch_add(1, std::memory_order_relaxed);
      size_t size = 0;
      if (st == 2) {
        // Sleeps until the transport needs a service (a datagram, a send, one of its
        // retransmit or ping deadlines) or the clean interrupts it.
        const int r = wait_slice(v);
        if (r == 0) continue;
        if (r < 0) break;
        int n = v->link->recv(buf.get(), int(kRecvBufSize));
        if (n == -1 || n == -2) {
          dbg("videoread:[%lu] lib_orvaeucconn_recv Unavailable or Invalid recvbuf:%d\n", tid(), n);
          break;
        }
        if (n <= 0) continue;
        size = size_t(n);
      } else {
        if (stash.size() == 0) {  // stashed bytes are there already
          const int r = wait_slice(v);
          if (r == 0) continue;
          if (r < 0) break;
        }
        if (read_exact(v, stash, buf.get(), 4) <= 0) break;
        uint32_t word = orva_lenword_get(buf.get());
        size_t have = 4;
        if (orva_lenword_len(word) > kRecvBufSize && resync(v, stash, buf.get(), &word, &have) <= 0) break;
        const uint32_t len = orva_lenword_len(word);
        if (len >= 5 && len > have && read_exact(v, stash, buf.get() + have, len - have) <= 0) break;
        size = len >= 4 ? len : 4;
      }
      handle_orvavideorecv_data(v, buf.get(), size);
    }
  }
  dbg("video_read [%lu] thread exit...\n", tid());
  orvavideoerrclean(v, kRead);
  session_let_go(v);  // the last touch of the record
}

// log name: videowrite
void video_write(orvavideo *v) {
  unsigned counter = 0;
  OutPacket p;
  while (v->running.load() && v->flags[kWrite].load()) {
    v->write_passes.fetch_add(1, std::memory_order_relaxed);
    if (v->cmd_out.pop(&p)) {
      int r = v->link->send(p.data, int(p.len));
      std::free(p.data);
      if (r < 0) {
        dbg("videowrite:[%lu]  lib_orvaeucconn_send usercmd failed need sendlen:%u\n", tid(), p.len);
        goto out;
      }
      continue;
    }
    for (;;) {
      if (!v->data_out.pop(&p)) {
        // Every queueing and every stop sets write_pending under wake_mu, so the wait needs
        // no short step (write_idle_ms is only an upper bound).
        std::unique_lock<std::mutex> l(v->wake_mu);
        v->wake_cv.wait_for(l, std::chrono::milliseconds(v->timing.write_idle_ms),
                            [&] { return v->write_pending || !v->running.load() || !v->flags[kWrite].load(); });
        v->write_pending = false;
        break;
      }
      int r = v->link->send(p.data, int(p.len));
      std::free(p.data);
      if (r < 0) {
        dbg("videowrite:[%lu]  lib_orvaeucconn_send userdata failed need sendlen:%u\n", tid(), p.len);
        goto out;
      }
      if (counter == 6) {
        counter = 0;
        break;
      }
      ++counter;
    }
  }
out:
  dbg("videowrite [%lu] thread exit...\n", tid());
  orvavideoerrclean(v, kWrite);
  session_let_go(v);  // the last touch of the record
}

// log name: videohb
void video_hb(orvavideo *v) {
  const auto interval = std::chrono::milliseconds(v->timing.hb_interval_ms);
  Clock::time_point last{};
  bool first = true;
  while (v->running.load() && v->flags[kHeartbeat].load()) {
    const auto now = Clock::now();
    if (!first && now - last < interval) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(interval - (now - last));
      nap(v, kHeartbeat, uint32_t(left.count()) + 1);
      continue;
    }
    first = false;
    if (v->hb_missed.fetch_add(1) >= int32_t(v->timing.hb_max_missed)) {
      dbg("videohb:[%lu] %u heartbeats not answered, connection lost\n", tid(), v->timing.hb_max_missed);
      break;
    }
    const uint32_t trans_id = rpc::next_trans_id();
    Body body{};
    RpcMsg msg;
    // A heartbeat that does not encode is tried again at once (it counts as sent).
    if (!DevEucHb_RpcRequest_encode(&body, int64_t(now_ms32()), v->conn_type.load())) {
      dbg("videohb:[%lu] DevEucHb_RpcRequest_encode failed\n", tid());
      continue;
    }
    if (!rpc::build(&msg, "DevEucHb", rpc::kRequest, 0, &body, trans_id, v->encrypt_flag)) {
      dbg("videohb:[%lu] orva_rpc_RpcHeader_encode failed\n", tid());
      continue;
    }
    if (!orvavideowritecmd(v, &msg)) dbg("videohb:[%lu] orvavideowritecmd DevEucHb failed\n", tid());
    last = now;
  }
  dbg("videohb [%lu] thread exit...\n", tid());
  orvavideoerrclean(v, kHeartbeat);
  session_let_go(v);  // the last touch of the record
}

// log name: videoflow
void video_flow(orvavideo *v) {
  uint64_t ring[5] = {};
  unsigned t = 0;
  bool full = false;
  while (v->running.load() && v->flags[kFlow].load()) {
    nap(v, kFlow, 1000);
    if (!v->running.load() || !v->flags[kFlow].load()) break;
    if (t == 30) {
      std::memset(ring, 0, sizeof ring);
      t = 0;
    }
    const uint64_t b = v->bytes_this_second.exchange(0);
    if (t < 5) {
      ring[t] = b;
    } else {
      ring[t % 5] = b;
      full = true;
    }
    uint64_t sum = 0;
    if (full) {
      for (uint64_t r : ring) sum += r;
      v->flow_rate = uint32_t(sum / 5);
    } else if (t == 0) {
      v->flow_rate = 0;
    } else {
      for (unsigned i = 0; i < t; ++i) sum += ring[i];
      v->flow_rate = uint32_t(sum / t);
    }
    ++t;
  }
  dbg("videoflow [%lu] thread exit...\n", tid());
  orvavideoerrclean(v, kFlow);
  session_let_go(v);  // the last touch of the record
}

void signal_writer(orvavideo *v) {
  {
    std::lock_guard<std::mutex> l(v->wake_mu);
    v->write_pending = true;
  }
  v->wake_cv.notify_all();
}

}  // namespace

uint32_t now_seconds() { return uint32_t(std::time(nullptr)); }

uint32_t now_ms32() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return uint32_t(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
}

// The session cipher: a key made of the MD5 text of the connection's security key (which
// is not logged).
bool orvavideomakekey(orvavideo *v) {
  const std::string key = v->link->securityKey();
  dbg("orvavideomakekey security_key: %s\n", "(not logged)");
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex(key.data(), hex, key.size());
  v->cipher = twofish_key_create(hex, 32);
  std::memset(hex, 0, sizeof hex);
  if (!v->cipher) {
    dbg("orvavideomakekey twofish_key_create failed\n");
    return false;
  }
  return true;
}

// The four session threads in the order read, write, heartbeat, flow; those made keep
// running when one cannot be made (the clean stops them).
static bool orvavideocreateconnthread(orvavideo *v, const char *fn) {
  for (auto &f : v->flags) f = true;
  void (*entries[4])(orvavideo *) = {video_read, video_write, video_hb, video_flow};
  for (int i = 0; i < 4; ++i) {
    v->alive.fetch_add(1);
    try {
      v->threads[i] = std::thread(entries[i], v);
    } catch (const std::system_error &e) {
      v->alive.fetch_sub(1);
      dbg("%s orvavideocreateconnthread failed: %s\n", fn, e.what());
      return false;
    }
  }
  return true;
}

int session_start(orvavideo *v, std::unique_ptr<Link> link, const char *fn) {
  v->link = std::move(link);
  if (!orvavideomakekey(v)) return -1;
  v->connect_time = now_seconds();
  v->conn_type = v->link->connType();
  v->lifecycle = int(Lifecycle::Started);
  return orvavideocreateconnthread(v, fn) ? 0 : -1;
}

// log name: orvavideodeleteconnthread
void session_stop(orvavideo *v) {
  v->lost_armed = false;
  v->clean_time = now_seconds();
  v->running = false;
  for (auto &f : v->flags) f = false;
  wake_all(v);
  if (v->link) v->link->interrupt();
  for (auto &t : v->threads) {
    if (!t.joinable()) continue;
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();  // cleaned from its own callback: it is on its way out
      v->cleaned_from_own_thread = true;
    } else
      t.join();
  }
  dbg("orvavideodeleteconnthread all thread clean finish\n");
  if (v->ext.stop()) v->cleaned_from_own_thread = true;  // cleaned from the extend callback
  if (v->link) {
    v->link->close();
    v->link.reset();
  }
}

bool orvavideowritecmd(orvavideo *v, const orva_rpc_msgbuf *msg) {
  if (!v || !msg || msg->len == 0 || msg->len > sizeof msg->buf) {
    dbg("orvavideowritecmd Invalid param..\n");
    return false;
  }
  if (!v->running.load()) {
    dbg("orvavideowritecmd video_lib already stop service!\n");
    return false;
  }
  if (!v->cmd_out.push_copy(msg->buf, uint32_t(msg->len))) return false;
  dbg("orvavideowritecmd message_queue_message_alloc suc-->sendlen:%zd\n", static_cast<ssize_t>(msg->len));
  signal_writer(v);
  return true;
}

namespace {
enum class Queued { Yes, Full, Stopped };

// Queues by push while the session runs: a full queue is tried five times, 50 ms apart.
template <class Push>
Queued queue_retrying(orvavideo *v, Push push) {
  for (int tries = 0; v->running.load(); ++tries) {
    if (push()) {
      signal_writer(v);
      return Queued::Yes;
    }
    if (tries == 4) return Queued::Full;
    std::unique_lock<std::mutex> l(v->wake_mu);
    v->wake_cv.wait_for(l, std::chrono::milliseconds(50), [&] { return !v->running.load(); });
  }
  return Queued::Stopped;
}
}  // namespace

bool orvavideowritedata(orvavideo *v, uint8_t *pkt, uint32_t len) {
  if (!v || !pkt) {
    std::free(pkt);
    dbg("orvavideowritedata Invalid param..\n");
    return false;
  }
  const Queued q = queue_retrying(v, [&] { return v->data_out.push_owned(pkt, len); });
  if (q == Queued::Yes) return true;
  dbg(q == Queued::Full ? "orvavideowritedata message_queue_message_alloc failed\n"
                        : "orvavideowritedata video_lib already stop service!\n");
  std::free(pkt);
  return false;
}

bool orvavideowriteextenddata(orvavideo *v, const uint8_t *pkt, uint32_t len) {
  if (!v || !pkt) {
    dbg("orvavideowriteextenddata Invalid param..\n");
    return false;
  }
  const Queued q = queue_retrying(v, [&] { return v->cmd_out.push_copy(pkt, len); });
  if (q == Queued::Yes) return true;
  dbg(q == Queued::Full ? "orvavideowriteextenddata message_queue_message_alloc failed\n"
                        : "orvavideowriteextenddata video_conn not connect!\n");
  return false;
}

bool orvavideoreadrpcmd(orvavideo *v, RpcMsg *out, uint32_t trans_id) {
  if (!v || !out) {
    dbg("orvavideoreadrpcmd Invalid param..\n");
    return false;
  }
  // The time-out and one poll step must fit 32 bits.
  if (v->reply_timeout_us > 4294767295u) {
    v->orvavideocmd_rsp_link.forget(trans_id);
    return false;
  }
  const uint64_t step = v->timing.poll_step_us;
  const uint64_t polls = (uint64_t(v->reply_timeout_us) + step) / step;
  const auto deadline = Clock::now() + std::chrono::microseconds(polls * step);
  std::vector<uint8_t> msg;
  if (!v->orvavideocmd_rsp_link.wait(
          trans_id, deadline, [v] { return !v->running.load() || v->link_down.load(); }, &msg))
    return false;
  out->len = msg.size();
  std::memcpy(out->buf, msg.data(), msg.size());
  return true;
}

}  // namespace orva::session
