// The HTTPS client's reply reader: status line, head and Content-Length body of a cloud
// server's answer, arriving in pieces. The first byte shapes the pieces (their sizes and
// how the stream ends: the server closes, or the time runs out); the rest is the stream.
// A reply taken must be exactly the body that followed the head.
#include <string>

#include "cloud/https_reply.h"
#include "fuzz_util.h"

using orva::cloud::Reply;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t shape = in.u8();
  const std::vector<uint8_t> stream = in.rest();
  size_t pos = 0;
  uint32_t rng = shape * 2654435761u + 1;
  const int end = (shape & 0x80) ? -1 : 0;
  auto read = [&](char *buf, int cap, bool) -> int {
    FUZZ_CHECK(cap > 0);
    if (pos >= stream.size()) return end;
    rng = rng * 1103515245u + 12345u;
    size_t n = (shape & 0x40) ? stream.size() - pos : 1 + (rng >> 16) % 97;
    n = std::min({n, stream.size() - pos, size_t(cap)});
    std::memcpy(buf, stream.data() + pos, n);
    pos += n;
    return int(n);
  };
  orva_conn_https_response resp{};
  bool keep = true;
  const Reply r = orva::cloud::https_read_reply(read, &resp, &keep);
  if (r != Reply::kOk) {
    FUZZ_CHECK(resp.data == nullptr);
    return 0;
  }
  FUZZ_CHECK(resp.data && resp.len >= 0 && resp.len <= ORVA_HTTPS_MAX_REPLY && resp.data[resp.len] == 0);
  const std::string text(stream.begin(), stream.end());
  const size_t head_end = text.find("\r\n\r\n");
  FUZZ_CHECK(head_end != std::string::npos && head_end + 4 + size_t(resp.len) <= text.size());
  FUZZ_CHECK(std::memcmp(resp.data, text.data() + head_end + 4, size_t(resp.len)) == 0);
  orva_conn_https_free(&resp);
  return 0;
}
