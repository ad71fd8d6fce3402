// Live media commands (video, sound, talkback, channels, quality, pan and tilt) and the
// command table. A new command is one table entry, its codec pair and a thin function.
#include <cstring>

#include "orva/video.h"
#include "session/exchange.h"
#include "session/session.h"

namespace orva::session {
namespace {

// Fields go to StartVideo_RpcRequest_encode in this order.
struct StartVideoArgs {
  uint32_t ch_no, client_type, vquality, vstrm;
};
struct SetChanArgs {
  // count and chans go to the encoder as given; chans is borrowed and only checked for null.
  uint32_t ch_no;
  size_t count;
  const int32_t *chans;
};
struct SetVideoArgs {
  uint32_t ch_no, vquality;
};
struct PtzArgs {
  // The PTZ command and two values follow the channel in the request.
  uint32_t ch_no, ptz_cmd, value6, value7;
};

bool enc_start_video(const CommandSpec &, const void *a, Body *b) {
  // The block is cast back to the struct this entry expects, so the caller must pass a
  // StartVideoArgs.
  auto *x = static_cast<const StartVideoArgs *>(a);
  return StartVideo_RpcRequest_encode(b, x->ch_no, x->client_type, x->vquality, x->vstrm);
}
bool enc_set_chan(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const SetChanArgs *>(a);
  return SetChan_RpcRequest_encode(b, x->ch_no, x->count, x->chans);
}
bool enc_set_video(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const SetVideoArgs *>(a);
  return SetVideo_RpcRequest_encode(b, x->ch_no, x->vquality);
}
bool enc_ptz(const CommandSpec &, const void *a, Body *b) {
  auto *x = static_cast<const PtzArgs *>(a);
  return PtzCtrl_RpcRequest_encode(b, x->ch_no, x->ptz_cmd, x->value6, x->value7);
}

// Both video answers carry the same optional state value.
template <bool (*Decode)(orva_dev_VideoStateResponse *, const Body &), class Out>
bool dec_video_state(const Body &body, void *out) {
  orva_dev_VideoStateResponse r;
  // A failed decode leaves *out untouched.
  if (!Decode(&r, body)) return false;
  auto *o = static_cast<Out *>(out);
  o->has_value = r.has_tag1;
  // value is 0 when the answer carries no state, so has_value tells a real 0 apart from no value.
  o->value = r.has_tag1 ? r.tag1 : 0;
  return true;
}
// One instance per video answer, each with its own decoder and output type.
constexpr auto dec_start_video = dec_video_state<StartVideo_RpcResponse_decode, orva_startvideo_rsp>;
constexpr auto dec_set_video = dec_video_state<SetVideo_RpcResponse_decode, orva_setvideo_rsp>;
bool dec_start_talkback(const Body &body, void *out) {
  orva_dev_StartTalkbackResponse r;
  if (!StartTalkback_RpcResponse_decode(&r, body)) return false;
  // tag1 is copied without any presence check.
  static_cast<orva_starttalkback_rsp *>(out)->value = r.tag1;
  return true;
}

// Entries follow the Cmd values from StartVideo to GetScreenV2, since kLiveCommands hands the
// array out with StartVideo as its first command. The stop, audio, talkback and screen commands
// share encode_channel, so their argument block is the channel number alone. StartVideo and
// StartAudio carry a Drain mode, and the talkback pair carry a Wait mode. PtzCtrl keeps the log
// name OrvaGetPtzCtrl.
const CommandSpec kTable[] = {
    with_drain(
        cmd_spec("OrvaStartVideo", "StartVideo", Kind1::Accept, enc_start_video,
                 "OrvaStartVideo StartVideo_RpcRequest_encode failed\n", "OrvaStartVideo write startvideo failed\n",
                 dec_start_video, sizeof(orva_startvideo_rsp), "OrvaStartVideo StartVideo_RpcResponse_decode failed\n"),
        Drain::Video),
    cmd_spec("OrvaStopVideo", "StopVideo", Kind1::Accept, encode_channel,
             "OrvaStopVideo StopVideo_RpcRequest_encode failed\n", "OrvaStopVideo write stopvideo failed\n"),
    with_drain(
        cmd_spec("OrvaStartAudio", "StartAudio", Kind1::Accept, encode_channel,
                 "OrvaStartAudio StartAudio_RpcRequest_encode failed\n", "OrvaStartAudio write startaudio failed\n"),
        Drain::Audio),
    cmd_spec("OrvaStopAudio", "StopAudio", Kind1::Accept, encode_channel,
             "OrvaStopAudio StopAudio_RpcRequest_encode failed\n", "OrvaStopAudio write stopAudio failed\n"),
    with_wait(cmd_spec("OrvaStartTalkback", "StartTalkback", Kind1::Refuse, encode_channel,
                       "OrvaStartTalkback StartTalkback_RpcRequest_encode failed\n",
                       "OrvaStartTalkback  write starttalkback failed\n", dec_start_talkback,
                       sizeof(orva_starttalkback_rsp), "OrvaStartTalkback StartTalkback_RpcResponse_decode failed\n"),
              Wait::Recv),
    with_wait(cmd_spec("OrvaStopTalkback", "StopTalkback", Kind1::Refuse, encode_channel,
                       "OrvaStopTalkback StopTalkback_RpcRequest_encode  failed\n",
                       "OrvaStopTalkback write stoptalkback failed\n"),
              Wait::NoRsp),
    cmd_spec("OrvaSetChan", "SetChan", Kind1::Refuse2, enc_set_chan, "OrvaSetChan SetChan_RpcRequest_encode failed\n",
             "OrvaSetChan  write setchan failed\n"),
    cmd_spec("OrvaSetVideo", "SetVideo", Kind1::Accept, enc_set_video,
             "OrvaSetVideo SetVideo_RpcRequest_encode failed\n", "OrvaSetVideo  write setvideo failed\n", dec_set_video,
             sizeof(orva_setvideo_rsp), "OrvaSetVideo SetVideo_RpcResponse_decode failed\n"),
    cmd_spec("OrvaGetPtzCtrl", "PtzCtrl", Kind1::Accept, enc_ptz,
             "OrvaGetPtzCtrl GetPtzCtrl_RpcRequest_encode failed\n", "OrvaGetPtzCtrl  write getptzctrl failed\n"),
    cmd_spec("OrvaGetScreen_v2", "GetScreen", Kind1::Refuse2, encode_channel,
             "OrvaGetScreen_v2 GetScreen_RpcRequest_encode failed\n", "OrvaGetScreen_v2  write getscreen fail!\n"),
};

// The expected count is GetScreenV2 + 1, which matches the table only while StartVideo is the
// first Cmd value, 0.
static_assert(sizeof kTable / sizeof kTable[0] == size_t(Cmd::GetScreenV2) + 1, "one entry per live command");

}  // namespace

// The family starts at StartVideo and covers the whole table.
const CommandFamily kLiveCommands{Cmd::StartVideo, kTable, sizeof kTable / sizeof kTable[0]};

}  // namespace orva::session

using namespace orva::session;

extern "C" {

int OrvaStartVideo(orvavideo *v, uint32_t ch_no, uint32_t client_type, uint32_t vquality, uint32_t vstrm,
                   orva_startvideo_rsp *rsp) {
  if (rsp) *rsp = orva_startvideo_rsp{};  // before anything else, a refused call too
  StartVideoArgs a{ch_no, client_type, vquality, vstrm};
  return run_command(v, command(Cmd::StartVideo), &a, rsp);
}

// &ch_no is the argument block that encode_channel reads.
int OrvaStopVideo(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::StopVideo), &ch_no, nullptr); }

// The third argument is accepted and ignored.
int OrvaStartAudio(orvavideo *v, uint32_t ch_no, uint32_t) {
  return run_command(v, command(Cmd::StartAudio), &ch_no, nullptr);
}

int OrvaStopAudio(orvavideo *v, uint32_t ch_no) { return run_command(v, command(Cmd::StopAudio), &ch_no, nullptr); }

int OrvaStartTalkback(orvavideo *v, uint32_t ch_no, orva_starttalkback_rsp *rsp) {
  // rsp goes to run_command as given; it is not cleared here.
  return run_command(v, command(Cmd::StartTalkback), &ch_no, rsp);
}

int OrvaStopTalkback(orvavideo *v, uint32_t ch_no) {
  // No response pointer is passed, since StopTalkback's entry has no decoder.
  return run_command(v, command(Cmd::StopTalkback), &ch_no, nullptr);
}

int OrvaSetChan(orvavideo *v, uint32_t ch_no, size_t count, const int32_t *chans) {
  SetChanArgs a{ch_no, count, chans};
  // Only a null chans is refused here; count goes to the encoder unchecked.
  return run_command(v, command(Cmd::SetChan), &a, nullptr, chans ? nullptr : "OrvaSetChan chans invalid\n");
}

int OrvaSetVideo(orvavideo *v, uint32_t ch_no, uint32_t vquality, orva_setvideo_rsp *rsp) {
  // Cleared first, as in OrvaStartVideo, so a refused call leaves no old state.
  if (rsp) *rsp = orva_setvideo_rsp{};
  SetVideoArgs a{ch_no, vquality};
  return run_command(v, command(Cmd::SetVideo), &a, rsp);
}

// log name: OrvaGetPtzCtrl
int OrvaPtzCtrl(orvavideo *v, uint32_t ch_no, uint32_t ptz_cmd, uint32_t value6, uint32_t value7) {
  // value6 and value7 go last, after the PTZ command.
  PtzArgs a{ch_no, ptz_cmd, value6, value7};
  return run_command(v, command(Cmd::PtzCtrl), &a, nullptr);
}

}  // extern "C"
