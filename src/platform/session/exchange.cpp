/*
 * Runs one device command as a request and its answer on a session, driven by a CommandSpec that
 * command() finds in the per-family tables. run_command checks its inputs, may zero the result
 * record and drain a media queue, and registers the transaction id on the session's response link
 * before anything is sent. It then sends through the spec's own SendFn, or encodes, builds and
 * queues an RPC request, and waits for the answer under that id. ExpectGuard withdraws the id when
 * sending fails. Results are 3000 for failed checks, 3001 for no answer, -1 for other failures,
 * otherwise the device code or 0.
 */
#include "session/exchange.h"

#include <sys/types.h>

#include <cstdlib>
#include <cstring>

#include "runtime/log.h"
#include "session/rpcwire.h"
#include "session/session.h"

namespace orva::session {
namespace {

// Withdraws the expected transaction id unless a wait took it out already.
struct ExpectGuard {
  ResponseBox &box;
  uint32_t id;
  // Cleared once the message has gone out; from then on the wait takes the id out, not the
  // destructor.
  bool armed = true;
  ~ExpectGuard() {
    if (armed) box.forget(id);
  }
};

}  // namespace

bool encode_channel(const CommandSpec &spec, const void *args, Body *body) {
  // The channel is read straight from args, so args must point to a uint32_t; spec.method names
  // the request.
  return ChannelRequest_encode(body, spec.method, *static_cast<const uint32_t *>(args));
}

int run_command(orvavideo *v, const CommandSpec &c, const void *args, void *out, const char *missing_line, void *work) {
  // Tested before SessionUse is taken, since without a session there is no record to hold.
  if (!v) {
    dbg("%s orvavideo invalid\n", c.fn);
    return 3000;
  }
  // The wait below may outlast a clean on another thread: the record stays until we let go.
  SessionUse use(v);
  if (missing_line) {
    dbg("%s", missing_line);
    return 3000;
  }
  if (c.out_size) {
    if (!out) {
      dbg("%s data invalid\n", c.fn);
      return 3000;
    }
    // With AfterRecordCheck the record is zeroed before the kind check, so a refused kind-1
    // command still leaves zeros; AfterChecks zeroes it only once every check has passed.
    if (c.zero == Zero::AfterRecordCheck) std::memset(out, 0, c.out_size);
  }
  if (v->kind == 1 && c.kind1 != Kind1::Accept) {
    dbg(c.kind1 == Kind1::Refuse2 ? "%s orvavideo invalid2\n" : "%s orvavideo invalid\n", c.fn);
    return 3000;
  }
  if (c.out_size && c.zero == Zero::AfterChecks) std::memset(out, 0, c.out_size);
  if (c.drain == Drain::Video) v->video_q.drain();
  if (c.drain == Drain::Audio) v->audio_q.drain();

  // A nonzero trans_id in the spec is used as is; with 0, each call takes a fresh id from
  // rpc::next_trans_id().
  const uint32_t trans_id = c.trans_id ? c.trans_id : rpc::next_trans_id();
  RpcMsg msg;
  if (c.send) {
    // Not a request of its own: the answer comes under the command's fixed transaction id.
    v->orvavideocmd_rsp_link.expect(trans_id);
    ExpectGuard guard{v->orvavideocmd_rsp_link, trans_id};
    // A failed send returns -1 with no line here, since the SendFn logs its own, and the guard
    // forgets the id.
    if (!c.send(v, c, args)) return -1;
    guard.armed = false;
  } else {
    Body body{};
    body.len = 0;
    if (!c.encode(c, args, &body)) {
      dbg("%s", c.encode_line);
      return -1;
    }
    if (!rpc::build(&msg, c.method, rpc::kRequest, 0, &body, trans_id, v->encrypt_flag)) {
      dbg("%s orva_rpc_RpcHeader_encode failed\n", c.fn);
      return -1;
    }
    if (c.log_len) dbg("%s sendlen:%zd\n", c.fn, static_cast<ssize_t>(msg.len));
    v->orvavideocmd_rsp_link.expect(trans_id);
    ExpectGuard guard{v->orvavideocmd_rsp_link, trans_id};
    if (!orvavideowritecmd(v, &msg)) {
      dbg("%s", c.queue_line);
      return -1;
    }
    guard.armed = false;  // the wait takes the id out
  }
  // The same msg receives the answer, so the request's bytes are cleared first.
  std::memset(&msg, 0, sizeof msg);
  if (!orvavideoreadrpcmd(v, &msg, trans_id)) {
    switch (c.wait) {
      case Wait::Timeout: dbg("%s recv response timeout\n", c.fn); break;
      case Wait::Timeout2: dbg("%s  recv response timeout\n", c.fn); break;
      case Wait::NoRsp: dbg("%s no rsp..\n", c.fn); break;
      case Wait::Recv: dbg("%s recv response\n", c.fn); break;
    }
    // c.wait only picks the wording of the line; every missing answer returns 3001.
    return 3001;
  }
  rpc::Header h;
  if (!rpc::parse(msg.buf, size_t(msg.len), &h)) {
    dbg("%s orva_rpc_RpcHeader_decode failed\n", c.fn);
    return -1;
  }
  // A device code is passed up unchanged: code 7 makes the result 7. A header without a code
  // counts as success.
  if (h.has_code && h.code != 0) {
    dbg("%s code :%u\n", c.fn, h.code);
    return int(h.code);
  }
  // Commands without a decoder stop here, so their body is never opened.
  if (!c.decode) return 0;
  Body rsp;
  if (!rpc::open_body(h, &rsp)) {
    dbg("%s OrvaDecrypt key is not matched\n", c.fn);
    return -1;
  }
  // When work is given, the body is decoded there instead of into out.
  if (!c.decode(rsp, work ? work : out)) {
    dbg("%s", c.decode_line);
    return -1;
  }
  return 0;
}

const CommandSpec &command(Cmd c) {
  static const CommandFamily *const kFamilies[] = {&kLiveCommands,     &kSettingsCommands, &kRecordCommands,
                                                   &kOsdCommands,      &kNvrCommands,      &kIotCommands,
                                                   &kSmartHomeCommands};
  for (const CommandFamily *f : kFamilies) {
    const int at = int(c) - int(f->first);
    // Families are tried in order, and each covers first to first+count-1. If a family starts at
    // GetWifiAp (10), GetWifi (11) gives at 1 and so its second entry, while earlier commands give
    // a negative at and move on.
    if (at >= 0 && size_t(at) < f->count) return f->specs[at];
  }
  // Every command has its entry (checked by the command tests); reaching here is a bug.
  std::abort();
}

}  // namespace orva::session
