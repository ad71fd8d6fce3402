// The reply reader of the HTTPS client, apart from its connection: the status line, the
// head (Content-Length framing, no chunks) and the body, from any source of bytes.
#pragma once

#include <functional>

#include "cloud/https.h"

namespace orva {
namespace cloud {

enum class Reply {
  kOk,
  kResend,   // no usable reply (a refusal, a head without its length, a failed wait or
             // read): the request goes again
  kTimeout,  // the budget ran out waiting for the reply
  kFail,     // the reply cannot be taken (no memory for its body)
};

// What a read gives: bytes (> 0), or one of these.
constexpr int kReadTimeout = 0;      // the budget ran out
constexpr int kReadWaitFailed = -1;  // waiting for the connection failed
constexpr int kReadRecvFailed = -2;  // reading from it failed
// Reads up to cap bytes into buf (body: the reply's head is complete). Called until the
// reply is whole.
using ReplyRead = std::function<int(char *buf, int cap, bool body)>;

// Reads one reply. kOk fills resp (release with orva_conn_https_free); any other result
// leaves resp->data NULL. *keep is cleared when the connection must not be used again
// (the server closes it, or the stream holds bytes that belong to no reply).
Reply https_read_reply(const ReplyRead &read, orva_conn_https_response *resp, bool *keep);

}  // namespace cloud
}  // namespace orva
