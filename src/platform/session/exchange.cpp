#include "session/exchange.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/log.h"
#include "session/rpcwire.h"
#include "session/session.h"

namespace orva::session {
namespace {

std::string lower(const char *s) {
  std::string r(s);
  for (char &c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Withdraws the expected transaction id unless a wait took it out already.
struct ExpectGuard {
  ResponseBox &box;
  uint32_t id;
  bool armed = true;
  ~ExpectGuard() {
    if (armed) box.forget(id);
  }
};

}  // namespace

bool encode_channel(const CommandSpec &spec, const void *args, Body *body) {
  return ChannelRequest_encode(body, spec.method, *static_cast<const uint32_t *>(args));
}

int run_command(orvavideo *v, const CommandSpec &c, const void *args, void *out, const char *missing_arg, void *work) {
  if (!v) {
    dbg("%s orvavideo invalid\n", c.fn);
    return 3000;
  }
  // The wait below may outlast a clean on another thread: the record stays until we let go.
  SessionUse use(v);
  if (missing_arg) {
    dbg("%s %s invalid\n", c.fn, missing_arg);
    return 3000;
  }
  if (c.out_size) {
    if (!out) {
      dbg("%s data invalid\n", c.fn);
      return 3000;
    }
    if (c.zero == Zero::AfterRecordCheck) std::memset(out, 0, c.out_size);
  }
  if (v->kind == 1 && c.kind1 != Kind1::Accept) {
    dbg("%s orvavideo invalid%s\n", c.fn, c.kind1 == Kind1::Refuse2 ? "2" : "");
    return 3000;
  }
  if (c.out_size && c.zero == Zero::AfterChecks) std::memset(out, 0, c.out_size);
  if (c.drain == Drain::Video) v->video_q.drain();
  if (c.drain == Drain::Audio) v->audio_q.drain();

  const uint32_t trans_id = c.trans_id ? c.trans_id : rpc::next_trans_id();
  RpcMsg msg;
  if (c.send) {
    // Not a request of its own: the answer comes under the command's fixed transaction id.
    v->responses.expect(trans_id);
    ExpectGuard guard{v->responses, trans_id};
    if (!c.send(v, c, args)) return -1;
    guard.armed = false;
  } else {
    Body body{};
    body.len = 0;
    if (!c.encode(c, args, &body)) {
      if (c.encode_line)
        dbg("%s %s\n", c.fn, c.encode_line);
      else
        dbg("%s %s_RpcRequest_encode failed\n", c.fn, c.method);
      return -1;
    }
    if (!rpc::build(&msg, c.method, rpc::kRequest, 0, &body, trans_id, v->encrypt_flag)) {
      dbg("%s orva_rpc_RpcHeader_encode failed\n", c.fn);
      return -1;
    }
    if (c.log_len) dbg("%s sendlen:%zu\n", c.fn, size_t(msg.len));
    v->responses.expect(trans_id);
    ExpectGuard guard{v->responses, trans_id};
    if (!orvavideowritecmd(v, msg.buf, size_t(msg.len))) {
      std::string word = c.queue_word ? c.queue_word : lower(c.method);
      dbg("%s%swrite %s failed\n", c.fn, c.queue_sep ? c.queue_sep : "  ", word.c_str());
      return -1;
    }
    guard.armed = false;  // the wait takes the id out
  }
  std::memset(&msg, 0, sizeof msg);
  if (!orvavideoreadrpcmd(v, &msg, trans_id)) {
    dbg("%s%s\n", c.fn, c.wait_line ? c.wait_line : " recv response timeout");
    return 3001;
  }
  rpc::Header h;
  if (!rpc::parse(msg.buf, size_t(msg.len), &h)) {
    dbg("%s orva_rpc_RpcHeader_decode failed\n", c.fn);
    return -1;
  }
  if (h.has_code && h.code != 0) {
    dbg("%s code :%u\n", c.fn, h.code);
    return int(h.code);
  }
  if (!c.decode) return 0;
  Body rsp;
  if (!rpc::open_body(h, &rsp)) {
    dbg("%s OrvaDecrypt key is not matched\n", c.fn);
    return -1;
  }
  if (!c.decode(rsp, work ? work : out)) {
    if (c.decode_line)
      dbg("%s %s\n", c.fn, c.decode_line);
    else
      dbg("%s %s_RpcResponse_decode failed\n", c.fn, c.method);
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
    if (at >= 0 && size_t(at) < f->count) return f->specs[at];
  }
  // Every command has its entry (checked by the command tests); reaching here is a bug.
  std::abort();
}

}  // namespace orva::session
