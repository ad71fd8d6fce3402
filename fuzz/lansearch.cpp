// LAN search: what every search, responder and the app-search server do with one datagram
// from any host on the network (at most the 399 bytes a search side takes). The first byte
// picks the receiving side: a search of each device type, a camera or recorder responder,
// or the app-search server.
#include "fuzz_util.h"
#include "conn/lansearch.h"
#include "orva/protocol_constants.h"
#include "runtime/sockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  orva::fuzz::Input in(data, size);
  const uint8_t side = in.u8();
  const std::vector<uint8_t> d = in.bytes(ORVA_LANSEARCH_RECV_MAX);
  orva_rpc_msgbuf m;
  std::memset(&m, 0, sizeof m);
  orva::fuzz::copy(m.buf, d.data(), d.size());
  m.len = d.size();
  switch (side % 6) {
    case 0:
    case 1:
    case 2: {
      static const int kTypes[] = {ORVA_DEVTYPE_ANY, ORVA_DEVTYPE_CAMERA, ORVA_DEVTYPE_NVR};
      SearchDevice_RpcResponse rec;
      if (orva_localsearch_decode_answer(&m, kTypes[side % 6], orva_ip_from_text("127.0.0.1"), &rec)) {
        FUZZ_CHECK(std::memchr(rec.device_id, 0, sizeof rec.device_id));
        FUZZ_CHECK(std::strcmp(rec.ip, "127.0.0.1") == 0);  // where it came from, not what it says
      }
      break;
    }
    case 3:
    case 4: {
      SearchDevice_RpcRequest req;
      orva_localsearch_decode_request(&m, side % 6 == 3 ? "SearchDevice" : "SearchNVR", &req);
      break;
    }
    default: {
      SearchApp_RpcRequest req;
      if (orva_searchapp_decode(&m, &req)) FUZZ_CHECK(std::memchr(req.check_str, 0, sizeof req.check_str));
      break;
    }
  }
  return 0;
}
