// QueryA answers of a name server (plain HTTP, anyone on the path can answer): the bytes
// arrive in pieces until the JSON object from the first "{" is complete, then the reply
// check and the address records of the asked names. The first byte shapes the pieces and
// picks how many of the three names are asked; the rest is what the server sends.
#include <string>

#include "cloud/querya.h"
#include "fuzz_util.h"

using namespace orva::cloud;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t shape = in.u8();
  const std::vector<uint8_t> stream = in.rest();
  // As the receiving loop: append what came, stop at a complete object or at the limit.
  std::string reply, json;
  bool done = false;
  uint32_t rng = shape * 2654435761u + 7;
  for (size_t pos = 0; pos < stream.size() && !done;) {
    rng = rng * 1103515245u + 12345u;
    const size_t n = std::min<size_t>(stream.size() - pos, (shape & 0x40) ? 4096 : 1 + (rng >> 16) % 257);
    reply.append(reinterpret_cast<const char *>(stream.data() + pos), n);
    pos += n;
    if (reply.size() > kQueryAReplyMax) break;
    done = querya_complete_json(reply, &json);
  }
  if (!done) return 0;
  FUZZ_CHECK(json.size() <= reply.size() && json[0] == '{' && reply.find(json) != std::string::npos);
  static const char *const kNames[] = {"vpolicy.orvane.test", "cpolicy.orvane.test", "vcms.orvane.test"};
  const int count = 1 + shape % 3;
  HostAddrInf recs[3];
  std::memset(recs, 0x5A, sizeof recs);
  HostAddrInf *ptrs[3] = {&recs[0], (shape & 0x80) ? nullptr : &recs[1], &recs[2]};
  if (querya_fill(json, kNames, count, ptrs) != 0) return 0;
  // A record is filled for its own name, or left as it was when the answer leaves the name out.
  HostAddrInf untouched;
  std::memset(&untouched, 0x5A, sizeof untouched);
  for (int i = 0; i < count; ++i) {
    if (!ptrs[i] || std::memcmp(&recs[i], &untouched, sizeof untouched) == 0) continue;
    FUZZ_CHECK(std::strcmp(recs[i].domain_name, kNames[i]) == 0);
    FUZZ_CHECK(std::memchr(recs[i].ip_addr, 0, sizeof recs[i].ip_addr));
  }
  return 0;
}
