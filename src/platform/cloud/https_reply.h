// The reply reader of the HTTPS client, apart from its connection: the status line, the
// head (Content-Length framing, no chunks) and the body, from any source of bytes.
#pragma once

#include <functional>

#include "cloud/https.h"

namespace orva {
namespace cloud {

enum class Reply {
  kOk,
  kNothing,  // the connection failed before any reply byte: the request may go again
  kTimeout,  // the budget ran out
  kBad,      // a reply came but cannot be used
};

// Reads up to cap bytes into buf: the count (> 0), 0 when the time budget ran out, -1 when
// the connection failed. Called until the reply is whole.
using ReplyRead = std::function<int(char *buf, int cap)>;

// Reads one reply. kOk fills resp (release with orva_conn_https_free) and clears *keep
// when the connection must not be used again (the server closes it, or sent bytes past
// the body); any other result leaves resp->data NULL.
Reply https_read_reply(const ReplyRead &read, orva_conn_https_response *resp, bool *keep);

}  // namespace cloud
}  // namespace orva
