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

struct CommandSpec;
using EncodeFn = bool (*)(const CommandSpec &spec, const void *args, Body *body);
using DecodeFn = bool (*)(const Body &body, void *out);

struct CommandSpec {
  const char *fn;          // log prefix, normally the command function's name
  const char *method;      // RPC method of the request
  Kind1 kind1;
  Drain drain;
  EncodeFn encode;
  DecodeFn decode;         // null: the answer carries nothing the caller reads
  size_t out_size;         // bytes of the caller's result record (zeroed first)
  // Log words that differ between commands (null: the common form).
  const char *encode_line; // after "<fn> ": default "<method>_RpcRequest_encode failed"
  const char *queue_sep;   // blanks before "write": default two
  const char *queue_word;  // default: the method in lower case
  const char *wait_line;   // after "<fn>": default " recv response timeout"
};

// Runs the exchange of spec: checks (session, missing_arg when not null, result record,
// session kind), drain, transaction id, request, queueing, wait, code, body. The device
// command result.
int run_command(orvavideo *v, const CommandSpec &spec, const void *args, void *out,
                const char *missing_arg = nullptr);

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
  Count
};
const CommandSpec &command(Cmd c);

}  // namespace orva::session
