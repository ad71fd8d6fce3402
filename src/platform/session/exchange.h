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

struct CommandSpec;
using EncodeFn = bool (*)(const CommandSpec &spec, const void *args, Body *body);
using DecodeFn = bool (*)(const Body &body, void *out);
// Sends a command that is not an RPC request (extend data): true when queued, otherwise
// false after its own log line.
using SendFn = bool (*)(orvavideo *v, const CommandSpec &spec, const void *args);

struct CommandSpec {
  const char *fn;      // log prefix, normally the command function's name
  const char *method;  // RPC method of the request
  Kind1 kind1;
  Drain drain;
  EncodeFn encode;
  DecodeFn decode;  // null: the answer carries nothing the caller reads
  size_t out_size;  // bytes of the caller's result record (zeroed first)
  // Log words that differ between commands (null: the common form).
  const char *encode_line;  // after "<fn> ": default "<method>_RpcRequest_encode failed"
  const char *queue_sep;    // blanks before "write": default two
  const char *queue_word;   // default: the method in lower case
  const char *wait_line;    // after "<fn>": default " recv response timeout"
  // Further particulars (the defaults are the common form).
  Zero zero = Zero::AfterRecordCheck;
  const char *decode_line = nullptr;  // after "<fn> ": default "<method>_RpcResponse_decode failed"
  bool log_len = false;               // logs "<fn> sendlen:<n>" once the message is built
  SendFn send = nullptr;              // replaces the request (encode, build, queue)
  uint32_t trans_id = 0;              // the answer's fixed transaction id (0: a fresh one)
};

// Builds table entries: the common form, then the particulars.
constexpr CommandSpec cmd_spec(const char *fn, const char *method, Kind1 kind1, EncodeFn encode,
                               DecodeFn decode = nullptr, size_t out_size = 0) {
  CommandSpec s{fn, method, kind1, Drain::None, encode, decode, out_size, nullptr, nullptr, nullptr, nullptr};
  return s;
}
constexpr CommandSpec with_wait(CommandSpec s, const char *wait_line) {
  s.wait_line = wait_line;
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
constexpr CommandSpec with_lines(CommandSpec s, const char *encode_line, const char *decode_line,
                                 const char *queue_word = nullptr) {
  s.encode_line = encode_line;
  s.decode_line = decode_line;
  s.queue_word = queue_word;
  return s;
}

// Runs the exchange of spec: checks (session, missing_arg when not null, result record,
// session kind), drain, transaction id, request, queueing, wait, code, body. The body is
// decoded into work when given (a working record the caller converts), else into out.
// The device command result.
int run_command(orvavideo *v, const CommandSpec &spec, const void *args, void *out, const char *missing_arg = nullptr,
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
