// The device command exchange: every device command is one request and one answer on a
// session. A command is one entry of the command table (method, encoder, decoder, what it
// refuses, what it drains first, its log words) plus a thin function that packs its
// arguments.
#pragma once
#include <cstddef>
#include <cstdint>

#include "session/devmsg.h"

struct orvavideo;

namespace orva::session {

// What a camera session opened through a recorder (kind 1) gets from a command.
enum class Kind1 { Accept, Refuse, Refuse2 };  // Refuse logs "orvavideo invalid", Refuse2 "... invalid2"
enum class Drain { None, Video, Audio };
// When the caller's result record is zeroed: once it is known to be there (before the
// kind check), after every check, or never (it is written only by a successful decode).
enum class Zero { AfterRecordCheck, AfterChecks, Never };
// The line of a wait that found no answer, after the command's name: " recv response
// timeout", the same with two blanks, " no rsp..", or " recv response".
enum class Wait { Timeout, Timeout2, NoRsp, Recv };

struct CommandSpec;
using EncodeFn = bool (*)(const CommandSpec &spec, const void *args, Body *body);
using DecodeFn = bool (*)(const Body &body, void *out);
// Sends a command that is not an RPC request (extend data): true when queued, otherwise
// false after its own log line.
using SendFn = bool (*)(orvavideo *v, const CommandSpec &spec, const void *args);

// One command of the table. The lines that name the command's method stand whole in its
// entry, so a search for a line finds it; the others are common to every command and
// take the command's name (fn) in front.
struct CommandSpec {
  const char *fn;      // log prefix, normally the command function's name
  const char *method;  // RPC method of the request
  Kind1 kind1;
  Drain drain;
  EncodeFn encode;
  DecodeFn decode;          // null: the answer carries nothing the caller reads
  size_t out_size;          // bytes of the caller's result record (zeroed first)
  const char *encode_line;  // the request did not encode
  const char *queue_line;   // the request could not be queued
  const char *decode_line;  // the answer's body did not decode (null: no answer data)
  Wait wait = Wait::Timeout;
  Zero zero = Zero::AfterRecordCheck;
  bool log_len = false;   // logs "<fn> sendlen:<n>" once the message is built
  SendFn send = nullptr;  // replaces the request (encode, build, queue)
  uint32_t trans_id = 0;  // the answer's fixed transaction id (0: a fresh one)
};

// Builds table entries: the common form with the command's own lines, then the particulars.
constexpr CommandSpec cmd_spec(const char *fn, const char *method, Kind1 kind1, EncodeFn encode,
                               const char *encode_line, const char *queue_line, DecodeFn decode = nullptr,
                               size_t out_size = 0, const char *decode_line = nullptr) {
  CommandSpec s{fn, method, kind1, Drain::None, encode, decode, out_size, encode_line, queue_line, decode_line};
  return s;
}
constexpr CommandSpec with_wait(CommandSpec s, Wait w) {
  s.wait = w;
  return s;
}
constexpr CommandSpec with_zero(CommandSpec s, Zero z) {
  s.zero = z;
  return s;
}
constexpr CommandSpec with_drain(CommandSpec s, Drain d) {
  s.drain = d;
  return s;
}
constexpr CommandSpec with_send(CommandSpec s, SendFn send, uint32_t trans_id) {
  s.send = send;
  s.trans_id = trans_id;
  return s;
}
constexpr CommandSpec with_len(CommandSpec s) {
  s.log_len = true;
  return s;
}

// Runs the exchange of spec: checks (session, the argument whose missing_line is given,
// result record, session kind), drain, transaction id, request, queueing, wait, code,
// body. missing_line: the whole line of a missing argument (null: none is missing). The
// body is decoded into work when given (a working record the caller converts), else into
// out. The device command result.
int run_command(orvavideo *v, const CommandSpec &spec, const void *args, void *out, const char *missing_line = nullptr,
                void *work = nullptr);

// Encoder of the requests that carry only the channel; args points to a uint32_t.
bool encode_channel(const CommandSpec &spec, const void *args, Body *body);

// The table: one entry per command of the library.
enum class Cmd : int {
  StartVideo,
  StopVideo,
  StartAudio,
  StopAudio,
  StartTalkback,
  StopTalkback,
  SetChan,
  SetVideo,
  PtzCtrl,
  GetScreenV2,
  // settings
  GetWifiAp,
  GetWifi,
  SetWifi,
  SetWifiAp,
  GetAlarm,
  SetAlarm,
  GetColor,
  SetColor,
  GetFlip,
  SetFlip,
  GetNetinfo,
  SetNetinfo,
  GetPowerfreq,
  SetPowerfreq,
  GetTime,
  SetTime,
  GetBaseinfo,
  GetFunlist,
  GetScreen,
  DevReboot,
  DevDef,
  SdcFormat,
  RunMethod,
  // SD-card records and plans
  RecList,
  RecPlay,
  RecStop,
  RecAction,
  RecSetrate,
  RecPlanSet,
  RecPlanGet,
  // on-screen display and extend data
  SetOsd,
  GetOsd,
  ExtendMethod,
  // recorders
  NvrListDevs,
  NvrAddDevs,
  NvrDelDevs,
  NvrGetDevInfo,
  NvrSetDevInfo,
  NvrDevAuthInfo,
  // channel names and flying devices
  SetChanName,
  GetChanName,
  FlightCmd,
  FlightControl,
  SetWayPoint,
  GetWayPoint,
  FlightStatus,
  // smart-home hubs
  MakePair,
  DelPair,
  SetSensorName,
  ListSensor,
  GetSensorStatus,
  SetEvent,
  SetEventLink,
  DelEventLink,
  GetEventLink,
  ListEventLink,
  Count
};
const CommandSpec &command(Cmd c);

// Each command family keeps its part of the table in its own file: the entries of the
// commands from first on, in the order of Cmd.
struct CommandFamily {
  Cmd first;
  const CommandSpec *specs;
  size_t count;
};
extern const CommandFamily kLiveCommands, kSettingsCommands, kRecordCommands, kOsdCommands, kNvrCommands, kIotCommands,
    kSmartHomeCommands;

}  // namespace orva::session
