// The on-screen display (read and write) and extend data: application data sent as an
// extend-data packet, answered by the device with an RPC answer of its reserved
// transaction id.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "orva/protocol_constants.h"
#include "orva/video.h"
#include "runtime/log.h"
#include "session/avpacket.h"
#include "session/command_util.h"
#include "session/exchange.h"
#include "session/session.h"

namespace orva::session {
namespace {

struct OsdArgs {
  uint32_t ch_no;
  const orva_getosd_rsp *osd;
};
struct ExtendArgs {
  uint32_t ch_no;
  const uint8_t *data;
  uint64_t len;
};

bool enc_set_osd(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const OsdArgs *>(a);
  return SetOsd_RpcRequest_encode(b, x->ch_no, x->osd);
}

// The bytes of text[0..len) up to the end of its last whole UTF-8 character: a text some
// device cut at its 44th byte may end inside a character, which is left out.
size_t whole_chars(const char *text, size_t len) {
  size_t lead = len;
  for (size_t back = 0; lead > 0 && back < 4; ++back) {
    --lead;
    if ((static_cast<unsigned char>(text[lead]) & 0xC0) != 0x80) break;
  }
  if (lead == len) return len;
  const unsigned char c = static_cast<unsigned char>(text[lead]);
  const size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  return lead + need > len ? lead : len;
}

// Switches always, the optional values only when the answer carried them; texts of at
// most 44 bytes, cut at a character boundary, so the record's field stays ended.
bool dec_get_osd(const Body &body, void *out) {
  orva_dev_GetOsdResponse r;
  if (!GetOsd_RpcResponse_decode(&r, body)) return false;
  const orva_osd_info &i = r.osd;
  auto *o = static_cast<orva_getosd_rsp *>(out);
  auto put = [](uint32_t *dst, bool has, uint32_t value) {
    if (has) *dst = value;
  };
  auto put_text = [](char *dst, bool has, const char *src) {
    if (!has) return;
    const size_t len = whole_chars(src, strnlen(src, 44));
    std::memcpy(dst, src, len);
    dst[len] = 0;
  };
  static_assert(sizeof o->show_custom1_str > 44 && sizeof o->show_custom2_str > 44, "room for 44 characters");
  o->chan_name_show = i.chan_name_show;
  put(&o->show_name_x, i.has_show_name_x, i.show_name_x);
  put(&o->show_name_y, i.has_show_name_y, i.show_name_y);
  o->datetime_show = i.datetime_show;
  put(&o->show_datetime_x, i.has_show_datetime_x, i.show_datetime_x);
  put(&o->show_datetime_y, i.has_show_datetime_y, i.show_datetime_y);
  put(&o->show_format, i.has_show_format, i.show_format);
  put(&o->hour_format, i.has_hour_format, i.hour_format);
  put(&o->show_week, i.has_show_week, i.show_week);
  put(&o->datetime_attr, i.has_datetime_attr, i.datetime_attr);
  o->custom1_show = i.custom1_show;
  put_text(o->show_custom1_str, i.has_show_custom1_str, i.show_custom1_str);
  put(&o->show_custom1_x, i.has_show_custom1_x, i.show_custom1_x);
  put(&o->show_custom1_y, i.has_show_custom1_y, i.show_custom1_y);
  o->custom2_show = i.custom2_show;
  put_text(o->show_custom2_str, i.has_show_custom2_str, i.show_custom2_str);
  put(&o->show_custom2_x, i.has_show_custom2_x, i.show_custom2_x);
  put(&o->show_custom2_y, i.has_show_custom2_y, i.show_custom2_y);
  return true;
}

// The extend-data packet: the media layout with kind 3, data in clear, its length in the
// encrypted-length field.
// log name: OrvaExtendMethod
bool send_extend(orvavideo *v, const CommandSpec &c, const void *a) {
  auto *x = static_cast<const ExtendArgs *>(a);
  const size_t total = size_t(x->len) + kAvHeaderSize;
  std::vector<uint8_t> pkt;
  try {
    pkt.resize(total);
  } catch (const std::bad_alloc &) {
    dbg("OrvaExtendMethod calloc msg failed mem size:%ld\n", static_cast<long>(total));
    return false;
  }
  AvHeader h;
  h.kind = kKindExtend;
  h.total_len = uint32_t(total);
  h.datatype = ORVA_AV_EXTEND_MARK;
  h.codec_id = ORVA_AV_EXTEND_MARK;
  h.channel = uint8_t(x->ch_no);
  h.keyframe = ORVA_AV_EXTEND_MARK;
  h.encrypt_flag = 0;
  h.encrypt_len = uint32_t(x->len);
  av_header_put(pkt.data(), h);
  std::memcpy(pkt.data() + kAvHeaderSize, x->data, size_t(x->len));
  if (!orvavideowriteextenddata(v, pkt.data(), uint32_t(total))) {
    dbg("%s", c.queue_line);
    return false;
  }
  return true;
}

const CommandSpec kTable[] = {
    with_wait(cmd_spec("OrvaSetOsd", "SetOsd", Kind1::Refuse, enc_set_osd,
                       "OrvaSetOsd SetOsd_RpcRequest_encode failed\n", "OrvaSetOsd  write setosd failed\n"),
              Wait::Timeout2),
    with_zero(cmd_spec("OrvaGetOsd", "GetOsd", Kind1::Refuse, encode_channel,
                       "OrvaGetOsd GetOsd_RpcRequest_encode failed\n", "OrvaGetOsd  write getosd failed\n", dec_get_osd,
                       sizeof(orva_getosd_rsp), "OrvaGetOsd GetOsd_RpcResponse_decode failed\n"),
              Zero::AfterChecks),
    with_send(with_wait(cmd_spec("OrvaExtendMethod", "ExtendMethod", Kind1::Refuse, nullptr, nullptr,
                                 "OrvaExtendMethod orvavideowriteextenddata failed\n"),
                        Wait::Timeout2),
              send_extend, ORVA_TRANS_ID_EXTEND),
};
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::ExtendMethod) - size_t(Cmd::SetOsd) + 1,
              "one entry per display and extend command");

// Every extend-data exchange of a session waits for the same transaction id: the calls of
// one session take turns, so each takes the answer to its own packet.
std::mutex &extend_turn(const orvavideo *v) {
  static std::mutex stripes[16];
  return stripes[(reinterpret_cast<uintptr_t>(v) >> 4) % 16];
}

}  // namespace

const CommandFamily kOsdCommands{Cmd::SetOsd, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int OrvaSetOsd(orvavideo *v, uint32_t ch_no, const orva_getosd_rsp *osd) {
  // A camera behind a recorder is refused before the missing record is noticed.
  if (v && v->kind == 1) {
    dbg("OrvaSetOsd orvavideo invalid\n");
    return 3000;
  }
  OsdArgs a{ch_no, osd};
  return run_command(v, command(Cmd::SetOsd), &a, nullptr, osd ? nullptr : "OrvaSetOsd data invalid\n");
}

int OrvaGetOsd(orvavideo *v, uint32_t ch_no, orva_getosd_rsp *rsp) {
  return run_command(v, command(Cmd::GetOsd), &ch_no, rsp);
}

int OrvaExtendMethod(orvavideo *v, uint32_t ch_no, const void *extend, uint64_t extend_size) {
  // Larger data than one session packet can carry would never reach the device whole.
  const char *missing_line = !extend ? "OrvaExtendMethod extend invalid\n"
                             : extend_size == 0 || extend_size > kRecvBufSize - kAvHeaderSize
                                 ? "OrvaExtendMethod extend_size invalid\n"
                                 : nullptr;
  ExtendArgs a{ch_no, static_cast<const uint8_t *>(extend), extend_size};
  if (!v || missing_line || v->kind == 1) return run_command(v, command(Cmd::ExtendMethod), &a, nullptr, missing_line);
  std::lock_guard<std::mutex> turn(extend_turn(v));
  return run_command(v, command(Cmd::ExtendMethod), &a, nullptr);
}

}  // extern "C"
