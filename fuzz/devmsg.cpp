// Every device command codec of a session: the answers a camera or recorder sends to the
// client's commands (through the command table, into the caller's result records, and
// through the message decoders), and the requests a device decodes. A first byte below
// 0xFE picks the decoder and the rest is the body; 0xFE gives the method and kind before a
// clear body, and 0xFF a whole RPC message decoded by method and kind, as the command
// exchange does. A decoded message must encode, and decode again to a message of the same
// encoding.
#include <pb_decode.h>
#include <pb_encode.h>

#include <cstdlib>

#include "fuzz_util.h"
#include "session/devmsg.h"
#include "session/devmsg_ext.h"
#include "session/exchange.h"
#include "session/rpcwire.h"

using namespace orva::session;

namespace {

template <class T>
void check(const T &rec, const pb_msgdesc_t *fields) {
  static uint8_t first[16384], second[16384];
  pb_ostream_t os = pb_ostream_from_buffer(first, sizeof first);
  FUZZ_CHECK(pb_encode(&os, fields, &rec));
  T again;
  std::memset(&again, 0, sizeof again);
  pb_istream_t is = pb_istream_from_buffer(first, os.bytes_written);
  FUZZ_CHECK(pb_decode(&is, fields, &again));
  pb_ostream_t os2 = pb_ostream_from_buffer(second, sizeof second);
  FUZZ_CHECK(pb_encode(&os2, fields, &again));
  FUZZ_CHECK(os2.bytes_written == os.bytes_written && std::memcmp(first, second, os.bytes_written) == 0);
}

template <class T, bool (*D)(T *, const Body &), const pb_msgdesc_t *F>
void run(const Body &body) {
  T rec;
  std::memset(&rec, 0, sizeof rec);
  if (D(&rec, body)) check(rec, F);
}

template <bool (*D)(orva_dev_ChannelRequest *, const Body &)>
void channel(const Body &body) {
  run<orva_dev_ChannelRequest, D, orva_dev_ChannelRequest_fields>(body);
}

struct Entry {
  const char *method;
  uint32_t rpc_type;
  void (*decode)(const Body &body);
};

#define DEC(Method, Type, kind, fn) \
  { #Method, kind, run < orva_dev_##Type, fn, orva_dev_##Type##_fields> }
#define REQ(Method, Type) DEC(Method, Type, rpc::kRequest, Method##_RpcRequest_decode)
#define RSP(Method, Type) DEC(Method, Type, rpc::kResponse, Method##_RpcResponse_decode)
#define CHAN(m) {#m, rpc::kRequest, channel<m##_RpcRequest_decode>},
const Entry kEntries[] = {
    RSP(StartVideo, VideoStateResponse),
    RSP(StartTalkback, StartTalkbackResponse),
    RSP(SetVideo, VideoStateResponse),
    RSP(DevEucHb, DevEucHbResponse),
    REQ(StartVideo, StartVideoRequest),
    REQ(SetChan, SetChanRequest),
    REQ(SetVideo, SetVideoRequest),
    REQ(PtzCtrl, PtzCtrlRequest),
    REQ(DevEucHb, DevEucHbRequest),
    ORVA_DEVMSG_CHANNEL_METHODS(CHAN) REQ(SetWifi, SetWifiRequest),
    REQ(SetWifiAp, SetWifiApRequest),
    RSP(GetWifiAp, GetWifiApResponse),
    RSP(GetWifi, GetWifiResponse),
    REQ(SetAlarm, SetAlarmRequest),
    RSP(GetAlarm, GetAlarmResponse),
    REQ(SetColor, SetColorRequest),
    RSP(GetColor, GetColorResponse),
    REQ(SetFlip, SetFlipRequest),
    RSP(GetFlip, GetFlipResponse),
    REQ(SetNetinfo, SetNetinfoRequest),
    RSP(GetNetinfo, GetNetinfoResponse),
    REQ(SetPowerfreq, SetPowerfreqRequest),
    RSP(GetPowerfreq, GetPowerfreqResponse),
    REQ(SetTime, SetTimeRequest),
    RSP(GetTime, GetTimeResponse),
    RSP(GetBaseinfo, GetBaseinfoResponse),
    RSP(GetFunlist, GetFunlistResponse),
    REQ(RunMethod, RunMethodRequest),
    REQ(RecList, RecListRequest),
    RSP(RecList, RecListResponse),
    REQ(RecPlay, RecPlayRequest),
    REQ(RecAction, RecValueRequest),
    REQ(RecSetrate, RecValueRequest),
    REQ(RecPlanSet, RecPlanSetRequest),
    RSP(RecPlanGet, RecPlanGetResponse),
    REQ(SetOsd, SetOsdRequest),
    RSP(GetOsd, GetOsdResponse),
};
#undef DEC
#undef REQ
#undef RSP
#undef CHAN
constexpr size_t kEntryCount = sizeof kEntries / sizeof kEntries[0];
constexpr size_t kCommandCount = size_t(Cmd::Count);

// An answer through the command table into a result record of exactly the caller's size.
void command_answer(const CommandSpec &c, const Body &body) {
  if (!c.decode) return;
  // OrvaGetFunlist and the recorder's camera login decode into a working record of their
  // own (named or copied afterwards), not into the caller's result.
  size_t size = c.out_size;
  if (std::strcmp(c.method, "GetFunlist") == 0) size = sizeof(orva_dev_GetFunlistResponse);
  if (std::strcmp(c.method, "NvrDevAuthInfo") == 0) size = sizeof(orva_dev_NvrDevAuthInfoResponse);
  void *out = std::malloc(size ? size : 1);
  std::memset(out, 0, size);
  c.decode(body, out);
  std::free(out);
}

void decode_named(const char *method, uint32_t rpc_type, const Body &body) {
  for (const Entry &e : kEntries)
    if (e.rpc_type == rpc_type && std::strcmp(e.method, method) == 0) e.decode(body);
  if (rpc_type == rpc::kResponse)
    for (size_t i = 0; i < kCommandCount; ++i)
      if (std::strcmp(command(Cmd(i)).method, method) == 0) command_answer(command(Cmd(i)), body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t pick = in.u8();
  const std::vector<uint8_t> rest = in.rest();
  if (pick == 0xFE) {
    // A body in clear with the method it belongs to: "u8 kind, u8 length, method, body".
    orva::fuzz::Input named(rest.data(), rest.size());
    const uint32_t kind = named.u8();
    const std::string method = named.text(40);
    const std::vector<uint8_t> b = named.rest();
    Body body;
    body.len = std::min(b.size(), sizeof body.buf);
    orva::fuzz::copy(body.buf, b.data(), body.len);
    decode_named(method.c_str(), kind, body);
    return 0;
  }
  if (pick != 0xFF) {
    Body body;
    body.len = std::min(rest.size(), sizeof body.buf);
    orva::fuzz::copy(body.buf, rest.data(), body.len);
    const size_t i = pick % (kEntryCount + kCommandCount);
    if (i < kEntryCount)
      kEntries[i].decode(body);
    else
      command_answer(command(Cmd(i - kEntryCount)), body);
    return 0;
  }
  rpc::Header h;
  Body body;
  if (!rpc::parse(rest.data(), rest.size(), &h) || !rpc::open_body(h, &body)) return 0;
  // The exchange reads no body behind an error code.
  if (!(h.has_code && h.code != 0)) decode_named(h.method, h.rpc_type, body);
  return 0;
}
