// Recorder commands: the channels a recorder holds and their device information, and a
// session straight to the camera on a channel (app to IPC), opened with the address and
// login the recorder hands out.
#include <cstring>

#include "orva/video.h"
#include "runtime/log.h"
#include "session/command_util.h"
#include "session/devmsg_ext.h"
#include "session/exchange.h"
#include "session/session.h"

namespace orva::session {
namespace {

struct ListArgs {
  size_t count;
  const uint32_t *chans;
};
struct SetInfoArgs {
  uint32_t ch_no;
  const orva_nvrsetdevinfo_req *req;
};

// Each encoder casts the void pointer back to the type its public entry point passes: a plain
// channel number for list, get-info and auth-info, and ListArgs or SetInfoArgs for the others. A
// table entry paired with the wrong caller would misread that memory.
bool enc_list_devs(const CommandSpec &, const void *a, Body *b) {
  return NvrListDevs_RpcRequest_encode(b, *static_cast<const uint32_t *>(a));
}
bool enc_add_devs(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ListArgs *>(a);
  return NvrAddDevs_RpcRequest_encode(b, x->count, x->chans);
}
bool enc_del_devs(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const ListArgs *>(a);
  return NvrDelDevs_RpcRequest_encode(b, x->count, x->chans);
}
bool enc_get_info(const CommandSpec &, const void *a, Body *b) {
  return NvrGetDevInfo_RpcRequest_encode(b, *static_cast<const uint32_t *>(a));
}
bool enc_set_info(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const SetInfoArgs *>(a);
  // The camera's login is never changed from here.
  return NvrSetDevInfo_RpcRequest_encode(b, x->ch_no, x->req->alias, nullptr, nullptr, x->req->tag5);
}
bool enc_auth_info(const CommandSpec &, const void *a, Body *b) {
  return NvrDevAuthInfo_RpcRequest_encode(b, *static_cast<const uint32_t *>(a));
}

// bounded_count clamps the answer's channel count to the capacity of o->ch_no, so surplus channels
// are dropped rather than written past the array. It always returns true, so dec_channels succeeds
// exactly when its decoder does.
bool put_channels(const orva_dev_NvrChannelList &r, void *out) {
  auto *o = static_cast<orva_nvrdevs_rsp *>(out);
  o->ch_no_count = bounded_count(r.ch_no_count, o->ch_no);
  for (size_t i = 0; i < o->ch_no_count; ++i) o->ch_no[i] = r.ch_no[i];
  return true;
}
// One body serves the list, add and delete answers, which differ only in their decoder. The answer
// is decoded into a local and then copied into the caller's struct.
template <bool (*Decode)(orva_dev_NvrChannelList *, const Body &)>
bool dec_channels(const Body &body, void *out) {
  orva_dev_NvrChannelList r;
  return Decode(&r, body) && put_channels(r, out);
}
// copy_field bounds the id and alias to the caller's fields.
bool dec_get_info(const Body &body, void *out) {
  orva_dev_NvrGetDevInfoResponse r;
  if (!NvrGetDevInfo_RpcResponse_decode(&r, body)) return false;
  auto *o = static_cast<orva_nvrgetdevinfo_rsp *>(out);
  o->ch_no = r.ch_no;
  copy_field(o->device_id, r.device_id);
  copy_field(o->alias, r.alias);
  o->tag6 = r.tag6;
  o->tag7 = r.tag7;  // 0 when absent (the decoder's default)
  return true;       // the camera's login stays in the recorder's answer
}
// Decodes into the work area the caller hands to run_command (OrvaNvrApptoIpcInit's auth), not
// into rsp. Its table entry therefore gives an output size of 0.
bool dec_auth_info(const Body &body, void *work) {
  return NvrDevAuthInfo_RpcResponse_decode(static_cast<orva_dev_NvrDevAuthInfoResponse *>(work), body);
}

// Entries follow the Cmd values from NvrListDevs to NvrDevAuthInfo. The assert below checks only
// how many there are, not their order. The NvrSetDevInfo entry has no decoder, so its answer fills
// nothing.
const CommandSpec kTable[] = {
    cmd_spec("OrvaNvrListDevs", "NvrListDevs", Kind1::Refuse, enc_list_devs,
             "OrvaNvrListDevs NvrListDevs_RpcRequest_encode failed\n", "OrvaNvrListDevs  write nvrlistdevs failed\n",
             dec_channels<NvrListDevs_RpcResponse_decode>, sizeof(orva_nvrdevs_rsp),
             "OrvaNvrListDevs NvrListDevs_RpcResponse_decode failed\n"),
    with_zero(cmd_spec("OrvaNvrAddDevs", "NvrAddDevs", Kind1::Refuse, enc_add_devs,
                       "OrvaNvrAddDevs NvrAddDevs_RpcRequest_encode failed\n",
                       "OrvaNvrAddDevs  write nvradddevs failed\n", dec_channels<NvrAddDevs_RpcResponse_decode>,
                       sizeof(orva_nvrdevs_rsp), "OrvaNvrAddDevs NvrAddDevs_RpcResponse_decode failed\n"),
              Zero::Never),
    with_zero(cmd_spec("OrvaNvrDelDevs", "NvrDelDevs", Kind1::Refuse, enc_del_devs,
                       "OrvaNvrDelDevs NvrDelDevs_RpcRequest_encode failed\n",
                       "OrvaNvrDelDevs  write nvrdeldevs failed\n", dec_channels<NvrDelDevs_RpcResponse_decode>,
                       sizeof(orva_nvrdevs_rsp), "OrvaNvrDelDevs NvrDelDevs_RpcResponse_decode failed\n"),
              Zero::Never),
    cmd_spec("OrvaNvrGetDevInfo", "NvrGetDevInfo", Kind1::Refuse, enc_get_info,
             "OrvaNvrGetDevInfo NvrGetDevInfo_RpcRequest_encode failed\n",
             "OrvaNvrGetDevInfo  write nvrgetdevinfo failed\n", dec_get_info, sizeof(orva_nvrgetdevinfo_rsp),
             "OrvaNvrGetDevInfo NvrGetDevInfo_RpcResponse_decode failed\n"),
    cmd_spec("OrvaNvrSetDevInfo", "NvrSetDevInfo", Kind1::Refuse2, enc_set_info,
             "OrvaNvrSetDevInfo NvrSetDevInfo_RpcRequest_encode failed\n",
             "OrvaNvrSetDevInfo  write nvrsetdevinfo failed\n"),
    cmd_spec("OrvaNvrDevAuthInfo", "NvrDevAuthInfo", Kind1::Refuse, enc_auth_info,
             "OrvaNvrDevAuthInfo NvrDevAuthInfo_RpcRequest_encode failed\n",
             "OrvaNvrDevAuthInfo  write NvrDevAuthInfo failed\n", dec_auth_info, 0,
             "OrvaNvrDevAuthInfo NvrDevAuthInfo_RpcResponse_decode failed\n"),
};
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::NvrDevAuthInfo) - size_t(Cmd::NvrListDevs) + 1,
              "one entry per recorder command");

}  // namespace

const CommandFamily kNvrCommands{Cmd::NvrListDevs, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int OrvaNvrListDevs(orvavideo *v, uint32_t ch_no, orva_nvrdevs_rsp *rsp) {
  return run_command(v, command(Cmd::NvrListDevs), &ch_no, rsp);
}

// a lives only for this call, and chans is read while the request is encoded. With both pointers
// null, the rsp line is the one reported.
int OrvaNvrAddDevs(orvavideo *v, size_t count, const uint32_t *chans, orva_nvrdevs_rsp *rsp) {
  ListArgs a{count, chans};
  return run_command(v, command(Cmd::NvrAddDevs), &a, rsp,
                     !rsp     ? "OrvaNvrAddDevs data invalid\n"
                     : !chans ? "OrvaNvrAddDevs chNo invalid\n"
                              : nullptr);
}

int OrvaNvrDelDevs(orvavideo *v, size_t count, const uint32_t *chans, orva_nvrdevs_rsp *rsp) {
  ListArgs a{count, chans};
  return run_command(v, command(Cmd::NvrDelDevs), &a, rsp,
                     !rsp     ? "OrvaNvrDelDevs data invalid\n"
                     : !chans ? "OrvaNvrDelDevs chNo invalid\n"
                              : nullptr);
}

int OrvaNvrGetDevInfo(orvavideo *v, uint32_t ch_no, orva_nvrgetdevinfo_rsp *rsp) {
  return run_command(v, command(Cmd::NvrGetDevInfo), &ch_no, rsp);
}

// No output struct: a set returns only the code of run_command.
int OrvaNvrSetDevInfo(orvavideo *v, uint32_t ch_no, const orva_nvrsetdevinfo_req *req) {
  SetInfoArgs a{ch_no, req};
  return run_command(v, command(Cmd::NvrSetDevInfo), &a, nullptr, req ? nullptr : "OrvaNvrSetDevInfo data invalid\n");
}

// log name: OrvaNvrDevAuthInfo
orvavideo *OrvaNvrApptoIpcInit(void *user, orvavideo *nvr, uint32_t ch_no, const orvavideo_callback *cb, int,
                               uint32_t reply_timeout_us, uint32_t queue_capacity) {
  const char *fn = __func__;
  if (!nvr) {
    dbg("%s orvanvrvideo invalid\n", fn);
    return nullptr;
  }
  // Zeroed so that fields the recorder leaves out read as empty strings and 0.
  orva_dev_NvrDevAuthInfoResponse auth = orva_dev_NvrDevAuthInfoResponse_init_zero;
  // The recorder's own session carries the auth request. Nothing is decoded into rsp (null); the
  // answer lands in auth through the work argument.
  const int r = run_command(nvr, command(Cmd::NvrDevAuthInfo), &ch_no, nullptr, nullptr, &auth);
  if (r != 0) {
    dbg("%s OrvaNvrDevAuthInfo failed:%d\n", fn, r);
    return nullptr;
  }
  // The record keeps the first 48 characters of the id and 59 of the login, as any session.
  orvavideo *v = session_create(fn, user, auth.device_id, auth.username_encrypted, auth.userpass_encrypted, cb,
                                reply_timeout_us, queue_capacity);
  if (!v) return nullptr;
  copy_field(v->device_ip, auth.ip);
  // Only the low 16 bits of the recorder's port are kept, e.g. 70000 becomes 4464.
  v->device_port = uint16_t(auth.port & 0xffff);
  // Marks the record as a camera reached through a recorder. OrvaWriteData refuses any session
  // whose kind is not 0, so talkback cannot be written on it.
  v->kind = 1;
  return v;
}

int OrvaNvrApptoIpcStartConn(orvavideo *v) {
  if (!v) {
    dbg("OrvaNvrApptoIpcStartConn orvavideo invalid\n");
    return 3000;
  }
  // The stored address is handed over as the caller's would be (the start stores it again).
  char ip[sizeof v->device_ip];
  std::memcpy(ip, v->device_ip, sizeof ip);
  // The address and port come from the recorder's auth answer stored by OrvaNvrApptoIpcInit. A
  // record made otherwise has whatever its fields hold.
  return OrvaStartLocalConn(v, ip, v->device_port);
}

}  // extern "C"
