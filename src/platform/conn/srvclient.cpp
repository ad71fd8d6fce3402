/*
 * Client calls to the platform's servers, each a one-shot TCP RPC exchange, plus a UDP test that
 * classifies the NAT in front of this host. Every TCP call encodes its method's request body and
 * hands it, with an Exchange record, to exchange. exchange builds the header, connects, sends,
 * waits once, reads one message and checks it; the caller then decodes the answer body into its
 * own struct. The Exchange fields choose, per method, how to connect, how long to wait and which
 * checks apply. Failures come back as XResult, and the log-style calls turn them into small
 * integer codes through log_result. orvanatcheck drives a caller's UDP socket through two stages,
 * reads datagrams with read_nat_datagram and sets info->nat_type from what arrives and from where
 * it comes.
 */
#include "conn/srvclient.h"

#include <cstring>
#include <unistd.h>

#include "runtime/log.h"
#include "runtime/sockets.h"

namespace {

// Outcome of exchange: one value per step that can fail, in the order the steps run. getsrv also
// uses XR_ENCODE for refused arguments and XR_BODY for an answer body that does not decode.
enum XResult {
  XR_OK,
  XR_ENCODE,
  XR_CONNECT,
  XR_SEND,
  XR_TIMEOUT,
  XR_WAIT_FAIL,
  XR_NOREAD,
  XR_BADLEN,
  XR_HEADER,
  XR_MISMATCH,
  XR_CODE,
  XR_METHOD,
  XR_BODY
};

// Per-call settings for exchange. Every caller fills it by position in field order, so a new field
// has to be added to every brace list.
struct Exchange {
  const char *fn;
  const char *method;
  uint32_t ip;
  uint16_t port;
  bool budget_connect;  // connect within the budget (lookups), else the 4-try connect
  // Passed by address to the timed connect, and used as the wait for the answer when fixed_wait is
  // 0.
  uint32_t budget;
  uint32_t fixed_wait;  // when non-zero, the wait for the answer
  uint32_t encrypt_flag;
  bool check_trans;  // the answer must carry our transaction id and flag
  bool check_word;   // the length word must equal the bytes read
  // When false, exchange never touches its body argument, which may then be null (send_log passes
  // nullptr).
  bool need_body;
};

// One request and its answer on a fresh TCP connection. On XR_OK, hdr and (when asked)
// body hold the answer.
XResult exchange(Exchange &x, orva_rpc_bodybuf *req, orva_rpc_RpcHeader *hdr, orva_rpc_bodybuf *body) {
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  // A fresh id for each call. With check_trans the answer must echo it, which tells this answer
  // apart from any other.
  uint32_t trans = orva_next_trans_id();
  // With encrypt_flag 1 the encoder pads req in place, so afterwards req no longer holds the
  // unpadded body.
  if (!orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, x.method, ORVA_RPC_REQUEST, 0, "", req, trans,
                                 x.encrypt_flag)) {
    dbg("%s orva_rpc_RpcHeader_encode failed\n", x.fn);
    return XR_ENCODE;
  }
  char ipt[16];
  orva_ip_to_text(x.ip, ipt);
  // budget_connect picks the timed connect, which gets the budget by address. Otherwise the plain
  // connect is used, which the Exchange field comment calls the 4-try connect.
  int fd = x.budget_connect ? orvacreatetcpsock_timeout(x.ip, x.port, nullptr, nullptr, &x.budget)
                            : orvacreatetcpsock(x.ip, x.port, nullptr, nullptr);
  if (fd < 0) {
    dbg("%s orvacreatetcpsock %s:%u failed\n", x.fn, ipt, static_cast<unsigned>(x.port));
    return XR_CONNECT;
  }
  XResult res = XR_OK;
  // Single-pass loop: each failure sets res and breaks, so after a successful connect the socket
  // is closed once below on every path.
  do {
    if (orvasendtcpmsg(fd, msg.buf, static_cast<int>(msg.len)) != 0) {
      dbg("%s orvasendtcpmsg failed\n", x.fn);
      res = XR_SEND;
      break;
    }
    // fixed_wait wins when it is non-zero (the log calls use 2000000); otherwise the wait is the
    // same budget the connect was given.
    uint32_t wait = x.fixed_wait ? x.fixed_wait : x.budget;
    int r = orvaselect(fd, &wait);
    if (r == 0) {
      dbg("%s orvaselect timeout\n", x.fn);
      res = XR_TIMEOUT;
      break;
    }
    if (r < 0) {
      dbg("%s orvaselect failed\n", x.fn);
      res = XR_WAIT_FAIL;
      break;
    }
    orva_rpc_msgbuf in;
    std::memset(&in, 0, sizeof in);
    int n = orvarecvtcpmsg(fd, in.buf, sizeof in.buf);
    if (n <= 0) {
      if (std::strcmp(x.method, "c2sGetServ") == 0)
        dbg("%s  not recv c2sgetserv_rpcresponse\n", x.fn);
      else
        dbg("%s  not recv %s_rpcresponse\n", x.fn, x.method);
      res = XR_NOREAD;
      break;
    }
    // The count of bytes read becomes the total length the header decoder works from.
    in.len = static_cast<uint64_t>(n);
    // The word is compared whole with n. For example, a 40-byte read passes only when its first
    // four bytes read 0x00000028. A read no longer than ORVA_LENWORD_SIZE fails as well.
    if (x.check_word && (n <= ORVA_LENWORD_SIZE || orva_rpc_msg_word(&in) != static_cast<uint32_t>(n))) {
      dbg("%s data not Correct\n", x.fn);
      res = XR_BADLEN;
      break;
    }
    if (!orva_rpc_RpcHeader_decode(hdr, &in)) {
      dbg("%s orva_rpc_RpcHeader_decode failed\n", x.fn);
      res = XR_HEADER;
      break;
    }
    // With check_trans the answer must echo our id and flag. Without it any id is accepted, and
    // only the flag must be 0 or 1, since that flag decides how orva_rpc_body_open reads the body.
    if (x.check_trans) {
      if (hdr->trans_id != trans || hdr->encrypt_flag != x.encrypt_flag) {
        dbg("%s trans_id or encryptFlag not matched\n", x.fn);
        res = XR_MISMATCH;
        break;
      }
    } else if (hdr->encrypt_flag != 0 && hdr->encrypt_flag != 1) {
      dbg("%s UnKnown encryptflag[%u]\n", x.fn, hdr->encrypt_flag);
      res = XR_MISMATCH;
      break;
    }
    // A non-zero server code ends the call before the method or the body is looked at.
    if (hdr->has_code && hdr->code != 0) {
      dbg("%s server error code[%u] msg[%s]\n", x.fn, hdr->code, hdr->code_msg);
      res = XR_CODE;
      break;
    }
    // The method name must match exactly, and the message must be a response, not a request.
    if (std::strcmp(hdr->method, x.method) != 0 || hdr->rpc_type != ORVA_RPC_RESPONSE) {
      dbg("%s unexpected answer %s[%u]\n", x.fn, hdr->method, hdr->rpc_type);
      res = XR_METHOD;
      break;
    }
    if (x.need_body) {
      int b = orva_rpc_body_open(hdr, body);
      if (b != ORVA_BODY_OK) {
        dbg("%s body could not be deciphered [%d]\n", x.fn, b);
        res = XR_BODY;
        break;
      }
    }
  } while (false);
  // Reached on every path after the connect; the early returns above all happen before the socket
  // exists.
  orvaclosesock(fd);
  return res;
}

// Device authentication needs both device strings, user authentication both user strings, and any
// other auth_type is refused. For example, ORVA_AUTH_USER with a null password logs and returns
// false.
bool auth_ok(const char *fn, uint32_t auth_type, const char *device_id, const char *device_hid, const char *user_name,
             const char *user_pass) {
  if (auth_type == ORVA_AUTH_DEVICE && device_id && device_hid) return true;
  if (auth_type == ORVA_AUTH_USER && user_name && user_pass) return true;
  dbg("%s invalid authentication [%u]\n", fn, auth_type);
  return false;
}

// log name: orvagetsrv_once
bool getsrv(const char *fn, uint32_t ip, uint16_t port, uint32_t budget, uint32_t flag, c2sGetServ_RpcResponse *out,
            uint32_t auth_type, const char *device_id, const char *device_hid, const char *user_name,
            const char *user_pass, uint32_t count, const uint32_t *kinds, const char *ver, XResult *xres) {
  *xres = XR_ENCODE;
  // xres starts as XR_ENCODE, so every refusal before the exchange reads as a call that can never
  // succeed; that is what stops the retry loop in orvagetsrv.
  if (!out) {
    dbg("%s Invalid param\n", fn);
    return false;
  }
  if (!auth_ok(fn, auth_type, device_id, device_hid, user_name, user_pass)) return false;
  // At most 6 kinds can be asked for: a count of 7 is refused before anything is encoded.
  if (count > 6) {
    dbg("orvagetsrv_once only support get 6 srvs info [%zd]\n", static_cast<ssize_t>(count));
    return false;
  }
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  // For user authentication without a device id, an empty string is encoded in its place. Device
  // authentication without one was already refused by auth_ok.
  if (!c2sGetServ_RpcRequest_encode(&req, auth_type, auth_type == ORVA_AUTH_USER && !device_id ? "" : device_id,
                                    device_hid, user_name, user_pass, count, kinds, ver)) {
    dbg("%s c2sGetServ_RpcRequest_encode failed\n", fn);
    return false;
  }
  // Timed connect within the budget, an answer wait from the same budget, our id and flag checked,
  // the length word not checked, and the body opened.
  Exchange x{fn, "c2sGetServ", ip, port, true, budget, 0, flag, true, false, true};
  orva_rpc_RpcHeader hdr;
  orva_rpc_bodybuf body;
  *xres = exchange(x, &req, &hdr, &body);
  if (*xres != XR_OK) return false;
  // The output is zeroed only after a successful exchange, so a failed exchange leaves the
  // caller's struct as it was.
  std::memset(out, 0, sizeof *out);
  if (!c2sGetServ_RpcResponse_decode(out, &body)) {
    dbg("%s c2sGetServ_RpcResponse_decode failed\n", fn);
    *xres = XR_BODY;
    return false;
  }
  return true;
}

// Maps exchange outcomes to the codes the log and NAT-info calls return. 0 is success, 4 a failed
// connect, 5 nothing read or a bad length word, 6 a wrong method, 7 a timeout, 8 a wait failure, 9
// a failed send and 10 an encode failure. Header, id, server-code and body failures all give 11.
int log_result(XResult r) {
  switch (r) {
    case XR_OK: return 0;
    case XR_CONNECT: return 4;
    case XR_NOREAD: return 5;
    case XR_BADLEN: return 5;
    case XR_METHOD: return 6;
    case XR_TIMEOUT: return 7;
    case XR_WAIT_FAIL: return 8;
    case XR_SEND: return 9;
    case XR_ENCODE: return 10;
    default: return 11;
  }
}

}  // namespace

// A single attempt; the failure reason is dropped.
bool orvagetsrv_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                     c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                     const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds) {
  XResult r;
  return getsrv("orvagetsrv_once", srv_ip, srv_port, budget_us, encrypt_flag, out, auth_type, device_id, device_hid,
                user_name, user_pass, kind_count, kinds, nullptr, &r);
}

// The same as orvagetsrv_once, except that ver is passed on to the request encoder.
bool orvagetsrv_once_v2(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                        c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                        const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds,
                        const char *ver) {
  XResult r;
  return getsrv("orvagetsrv_once_v2", srv_ip, srv_port, budget_us, encrypt_flag, out, auth_type, device_id, device_hid,
                user_name, user_pass, kind_count, kinds, ver, &r);
}

bool orvagetsrv(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds) {
  for (;;) {
    XResult r;
    if (getsrv("orvagetsrv", srv_ip, srv_port, budget_us, encrypt_flag, out, auth_type, device_id, device_hid,
               user_name, user_pass, kind_count, kinds, nullptr, &r))
      return true;
    // A device keeps asking until it is served; a user gives up at once. Arguments that
    // can never succeed end the loop for both.
    if (auth_type != ORVA_AUTH_DEVICE || r == XR_ENCODE) return false;
    // A failed connect waits 3 s before the next try, and every other failure waits 1 s. For
    // example, a device whose server times out retries every second with no limit.
    if (r == XR_CONNECT) {
      dbg("orvagetsrv orvacreatetcpsock failed, try again\n");
      sleep(3);
    } else {
      dbg("orvagetsrv try_again\n");
      sleep(1);
    }
  }
}

bool orvagetrelaysrv_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                          GetRelayServs_RpcResponse *out, uint32_t auth_type, const char *device_id,
                          const char *device_hid, const char *user_name, const char *user_pass) {
  const char *fn = __func__;
  if (!out || !auth_ok(fn, auth_type, device_id, device_hid, user_name, user_pass)) return false;
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!GetRelayServs_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass)) {
    dbg("%s GetRelayServs_RpcRequest_encode failed\n", fn);
    return false;
  }
  // The same exchange settings as the server lookup: timed connect, our id and flag checked, body
  // opened.
  Exchange x{fn, "GetRelayServs", srv_ip, srv_port, true, budget_us, 0, encrypt_flag, true, false, true};
  orva_rpc_RpcHeader hdr;
  orva_rpc_bodybuf body;
  if (exchange(x, &req, &hdr, &body) != XR_OK) return false;
  // Zeroed only once the exchange has succeeded; an encode, exchange or decode failure all give
  // false.
  std::memset(out, 0, sizeof *out);
  if (!GetRelayServs_RpcResponse_decode(out, &body)) {
    dbg("%s GetRelayServs_RpcResponse_decode failed\n", fn);
    return false;
  }
  return true;
}

namespace {
// The log calls use the plain connect and a fixed wait of 2000000 whatever the budget, check our
// id and flag, and never open the answer body. Only the exchange outcome, mapped by log_result, is
// returned.
int send_log(const char *fn, const char *method, uint32_t ip, uint16_t port, uint32_t flag, orva_rpc_bodybuf *req) {
  Exchange x{fn, method, ip, port, false, 0, 2000000, flag, true, false, false};
  orva_rpc_RpcHeader hdr;
  return log_result(exchange(x, req, &hdr, nullptr));
}
}  // namespace

int orvaapplog(uint32_t srv_ip, uint16_t srv_port, uint32_t encrypt_flag, uint32_t auth_type, const char *device_id,
               const char *device_hid, const char *user_name, const char *user_pass, const char *server_id,
               uint32_t arg10, const char *log_body) {
  // Log text of 700 characters or more is refused with 3 before encoding, so 699 characters pass.
  // A null log_body skips the check and goes on to the encoder.
  if (log_body && std::strlen(log_body) >= 700) return 3;
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!AppLog_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass, server_id, arg10,
                                log_body)) {
    dbg("orvaapplog AppLog_RpcRequest_encode failed\n");
    return 10;
  }
  return send_log("orvaapplog", "AppLog", srv_ip, srv_port, encrypt_flag, &req);
}

int orvaconnlog(uint32_t srv_ip, uint16_t srv_port, uint32_t encrypt_flag, uint32_t auth_type, const char *device_id,
                const char *device_hid, const char *user_name, const char *user_pass, const char *server_id,
                uint32_t arg10, uint32_t arg11, const char *log_body) {
  // The same 700-character limit and code 3 as in orvaapplog.
  if (log_body && std::strlen(log_body) >= 700) return 3;
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!ConnLog_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass, server_id, arg10, arg11,
                                 log_body)) {
    dbg("orvaconnlog ConnLog_RpcRequest_encode failed\n");
    return 10;
  }
  return send_log("orvaconnlog", "ConnLog", srv_ip, srv_port, encrypt_flag, &req);
}

int orvaputnatinfo(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag, uint32_t auth_type,
                   const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                   uint32_t upnp_status, uint32_t upnp_proto, uint32_t upnp_port, const char *upnp_ipaddr,
                   int32_t nat_type, uint32_t local_ip, uint32_t local_port, uint32_t outside_ip,
                   uint32_t outside_port) {
  const char *fn = __func__;
  // Invalid authentication returns 10, the same code as an encode failure.
  if (!auth_ok(fn, auth_type, device_id, device_hid, user_name, user_pass)) return 10;
  char lip[16], oip[16];
  // Both addresses travel as text in the request.
  orva_ip_to_text(local_ip, lip);
  orva_ip_to_text(outside_ip, oip);
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!PutNatInfo_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass, upnp_status,
                                    upnp_proto, upnp_port, upnp_ipaddr, static_cast<uint32_t>(nat_type), lip,
                                    local_port, oip, outside_port)) {
    dbg("%s PutNatInfo_RpcRequest_encode failed\n", fn);
    return 10;
  }
  // Unlike the other calls, this one checks the length word. It uses the plain connect, so
  // budget_us only bounds the wait for the answer.
  Exchange x{fn, "PutNatInfo", srv_ip, srv_port, false, budget_us, 0, encrypt_flag, true, true, true};
  orva_rpc_RpcHeader hdr;
  orva_rpc_bodybuf body;
  XResult r = exchange(x, &req, &hdr, &body);
  // A wrong-method answer gives 11 here instead of the 6 that log_result would give.
  if (r != XR_OK) return r == XR_METHOD ? 11 : log_result(r);
  PutNatInfo_RpcResponse rsp;
  std::memset(&rsp, 0, sizeof rsp);
  if (!PutNatInfo_RpcResponse_decode(&rsp, &body)) {
    dbg("%s PutNatInfo_RpcResponse_decode failed\n", fn);
    return 11;
  }
  // 1 only when the server set result to 1; an absent result or any other value gives 2. Both 1
  // and 2 therefore mean an answer arrived.
  return rsp.has_result && rsp.result == 1 ? 1 : 2;
}

bool orvachecksecuritykey(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t auth_type,
                          const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                          const char *security_key) {
  const char *fn = __func__;
  if (!auth_ok(fn, auth_type, device_id, device_hid, user_name, user_pass)) return false;
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!CheckSecurityKey_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass, security_key)) {
    dbg("%s CheckSecurityKey_RpcRequest_encode failed\n", fn);
    return false;
  }
  // encrypt_flag is fixed at 1 and check_trans is off, so the answer's own flag (0 or 1) decides
  // how its body is opened.
  Exchange x{fn, "CheckSecurityKey", srv_ip, srv_port, false, budget_us, 0, 1, false, false, true};
  orva_rpc_RpcHeader hdr;
  orva_rpc_bodybuf body;
  if (exchange(x, &req, &hdr, &body) != XR_OK) return false;
  CheckSecurityKey_RpcResponse rsp;
  if (!CheckSecurityKey_RpcResponse_decode(&rsp, &body)) {
    dbg("%s CheckSecurityKey_RpcResponse_decode failed\n", fn);
    return false;
  }
  // True only when the decoded check_code is 0.
  return rsp.check_code == 0;
}

bool orvagetconnhelp_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, const char *user_name,
                          const char *user_pass, uint32_t count, const orva_devid_slot *device_ids,
                          GetConnHelp_RpcResponse *out) {
  const char *fn = __func__;
  // Only user credentials are taken here, and at most 4 device ids: a count of 5 is refused.
  if (!out || !user_name || !user_pass || count > 4) {
    dbg("%s Invalid param\n", fn);
    return false;
  }
  orva_rpc_bodybuf req;
  std::memset(&req, 0, sizeof req);
  if (!GetConnHelp_RpcRequest_encode(&req, user_name, user_pass, count, device_ids)) {
    dbg("%s GetConnHelp_RpcRequest_encode failed\n", fn);
    return false;
  }
  Exchange x{fn, "GetConnHelp", srv_ip, srv_port, false, budget_us, 0, 1, false, false, true};
  orva_rpc_RpcHeader hdr;
  orva_rpc_bodybuf body;
  if (exchange(x, &req, &hdr, &body) != XR_OK) return false;
  std::memset(out, 0, sizeof *out);
  if (!GetConnHelp_RpcResponse_decode(out, &body)) {
    dbg("%s GetConnHelp_RpcResponse_decode failed\n", fn);
    return false;
  }
  return true;
}

// Returns a fixed string for each listed NAT type; any value not listed gives UnKnown_NAT_TYPE.
const char *orva_nat_type_name(int32_t t) {
  switch (t) {
    case ORVA_NAT_NETWORK_NOT_AVAILABLE: return "NETWORK_NOT_AVAILABLE";
    case ORVA_NAT_OPEN_IP: return "OPEN_IP";
    case ORVA_NAT_FULL_CONE: return "FULL_CONE";
    case ORVA_NAT_RESTRICTED_CONE: return "RESTRICTED_CONE";
    case ORVA_NAT_RESTRICTED_PORT_CONE: return "RESTRICTED_PORT_CONE";
    case ORVA_NAT_SYMMETRIC: return "SYMMETRIC_NAT";
    case ORVA_NAT_DYNAMIC_IP: return "DYNAMIC_IP";
    case ORVA_NAT_UDP_BLOCKED: return "UDP_BLOCKED";
    default: return "UnKnown_NAT_TYPE";
  }
}

// ---- NAT test ----

namespace {

// What one read yields: a checked datagram of this test, a datagram of another transaction or flag
// (skipped), a failure that ends the test, or the wait running out.
enum class Rx { Data, Ignore, Fail, Timeout };

// Waits within *left for one datagram of the test and reads it: header decoded, our
// transaction id and flag, no server error, body opened.
// log name: orvanatcheck
Rx read_nat_datagram(int sock, uint32_t *left, uint32_t trans, uint32_t flag, orva_rpc_RpcHeader *hdr,
                     orva_rpc_bodybuf *body, uint32_t *from_ip, uint16_t *from_port) {
  // The same left is passed on every read of a stage, so whatever orvaselect leaves in it carries
  // over from one datagram to the next.
  int r = orvaselect(sock, left);
  if (r == 0) return Rx::Timeout;
  if (r < 0) {
    dbg("orvanatcheck orvaselect failed\n");
    return Rx::Fail;
  }
  orva_rpc_msgbuf in;
  std::memset(&in, 0, sizeof in);
  int n = orvarecvudpmsg(sock, in.buf, sizeof in.buf, from_ip, from_port);
  if (n <= 0) {
    dbg("orvanatcheck orvarecvudpmsg failed\n");
    return Rx::Fail;
  }
  in.len = static_cast<uint64_t>(n);
  if (!orva_rpc_RpcHeader_decode(hdr, &in)) {
    dbg("orvanatcheck orva_rpc_RpcHeader_decode failed\n");
    return Rx::Fail;
  }
  // Datagrams of another transaction are skipped before their code is looked at, so their error
  // codes never end the test.
  if (hdr->trans_id != trans || hdr->encrypt_flag != flag) return Rx::Ignore;
  if (hdr->has_code && hdr->code != 0) {
    dbg("orvanatcheck server error code[%u]\n", hdr->code);
    return Rx::Fail;
  }
  if (orva_rpc_body_open(hdr, body) != ORVA_BODY_OK) {
    dbg("orvanatcheck body could not be deciphered\n");
    return Rx::Fail;
  }
  return Rx::Data;
}

}  // namespace

bool orvanatcheck(int sock, uint32_t trans_id, uint32_t budget_us, uint32_t encrypt_flag, orva_natinfo *info,
                  uint32_t nat_ip, uint16_t nat_port, uint32_t auth_type, const char *device_id, const char *device_hid,
                  const char *user_name, const char *user_pass) {
  if (sock < 0 || !info) {
    dbg("orvanatcheck Invalid param\n");
    return false;
  }
  // Reset first, so every return leaves a defined type. info->local_ip is read below but not reset
  // here, so the caller provides it.
  info->nat_type = ORVA_NAT_UNKNOWN;
  info->outside_ip = 0;
  info->outside_port = 0;
  orva_rpc_bodybuf req;
  orva_rpc_msgbuf msg;
  std::memset(&req, 0, sizeof req);
  std::memset(&msg, 0, sizeof msg);
  if (!NatOne_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass) ||
      !orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, "NatOne", ORVA_RPC_REQUEST, 0, "", &req, trans_id,
                                 encrypt_flag)) {
    dbg("orvanatcheck NatOne encode failed\n");
    return false;
  }
  // Stage 1: the NatOne answer and the probes that come with it.
  if (orvasendudpmsg(sock, msg.buf, static_cast<int>(msg.len), nat_ip, nat_port) != 0) {
    // A failed send is classed as no network and still returns true. True means a verdict was
    // reached; false means the test itself failed.
    info->nat_type = ORVA_NAT_NETWORK_NOT_AVAILABLE;
    return true;
  }
  // got_one records that the NatOne answer arrived. The probe flags record NatCheckData requests
  // from the server's own IP and from any other IP.
  bool got_one = false, probe_same_ip = false, probe_other_ip = false;
  NatOne_RpcResponse one;
  std::memset(&one, 0, sizeof one);
  uint16_t probe_port = 0;  // source port of the last probe from the server's IP
  uint32_t other_ip = 0;    // source of a probe from another IP
  uint16_t other_port = 0;
  uint32_t ip2 = 0;

  // Used only once the NatOne answer is in. An other-IP probe decides first: FULL_CONE when it
  // came from ip2 and port second.p2, otherwise the type stays ORVA_NAT_UNKNOWN. Next a same-IP
  // probe decides: RESTRICTED_CONE when its port equals nat_port2, otherwise unknown. Either way
  // true ends the test; false means no probe came and stage 2 is needed.
  auto verdict = [&]() -> bool {
    if (probe_other_ip) {
      if (other_ip == ip2 && other_port == one.second.p2) info->nat_type = ORVA_NAT_FULL_CONE;
      return true;
    }
    if (probe_same_ip) {
      if (probe_port == one.nat_port2) info->nat_type = ORVA_NAT_RESTRICTED_CONE;
      return true;
    }
    return false;
  };

  // One budget covers all of stage 1, which ends only on a timeout, a failure or a verdict.
  uint32_t left = budget_us;
  for (;;) {
    orva_rpc_RpcHeader hdr;
    orva_rpc_bodybuf body;
    uint32_t from_ip = 0;
    uint16_t from_port = 0;
    Rx rx = read_nat_datagram(sock, &left, trans_id, encrypt_flag, &hdr, &body, &from_ip, &from_port);
    if (rx == Rx::Timeout) break;
    if (rx == Rx::Fail) return false;
    if (rx == Rx::Ignore) continue;
    // Only the first NatOne response is taken, and only from the address it was sent to. A repeat
    // fails the probe test below as well and is dropped.
    if (!got_one && std::strcmp(hdr.method, "NatOne") == 0 && hdr.rpc_type == ORVA_RPC_RESPONSE && from_ip == nat_ip &&
        from_port == nat_port) {
      if (!NatOne_RpcResponse_decode(&one, &body)) {
        dbg("orvanatcheck NatOne_RpcResponse_decode failed\n");
        return false;
      }
      got_one = true;
      info->outside_ip = orva_ip_from_text(one.outside_ip);
      info->outside_port = one.outside_port;
      ip2 = orva_ip_from_text(one.second.ip2);
      // An outside address equal to the local one means there is no NAT at all.
      if (info->outside_ip == info->local_ip) {
        info->nat_type = ORVA_NAT_OPEN_IP;
        return true;
      }
      // A probe from another IP came first: whatever its source, the NAT let it in.
      if (probe_other_ip) {
        info->nat_type = ORVA_NAT_FULL_CONE;
        return true;
      }
    } else if (std::strcmp(hdr.method, "NatCheckData") == 0 && hdr.rpc_type == ORVA_RPC_REQUEST) {
      NatCheckData_RpcRequest probe;
      if (!NatCheckData_RpcRequest_decode(&probe, &body)) {
        dbg("orvanatcheck NatCheckData_RpcRequest_decode failed\n");
        return false;
      }
      // A probe with any other text ends the whole test with false.
      if (std::strcmp(probe.write_body, ORVA_NAT_CHECK_TEXT) != 0) {
        dbg("orvanatcheck NatCheckData_RpcRequest write_body not matched\n");
        return false;
      }
      // A probe from the server's IP only records its port, leaving the verdict to the timeout. A
      // probe from another IP decides at once if the NatOne answer is already in.
      if (from_ip == nat_ip) {
        probe_same_ip = true;
        probe_port = from_port;
      } else {
        probe_other_ip = true;
        other_ip = from_ip;
        other_port = from_port;
        if (got_one) return verdict();
      }
    }
  }
  // After the timeout, a recorded probe yields the verdict; with no probe the test goes on to
  // stage 2.
  if (got_one && verdict()) return true;
  if (!got_one) {
    // Probes without the NatOne answer give no verdict and return false. Silence altogether is
    // classed as UDP blocked.
    if (probe_same_ip || probe_other_ip) return false;
    info->nat_type = ORVA_NAT_UDP_BLOCKED;
    return true;
  }

  // Stage 2: the second server reports the outside address it sees.
  const uint32_t trans2 = trans_id + 3;
  // Stage 2 runs under trans_id + 3, which wraps as unsigned (0xFFFFFFFE gives 1), so late stage-1
  // datagrams read as Ignore.
  std::memset(&req, 0, sizeof req);
  std::memset(&msg, 0, sizeof msg);
  if (!NatGetInfo_RpcRequest_encode(&req, auth_type, device_id, device_hid, user_name, user_pass) ||
      !orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, "NatGetInfo", ORVA_RPC_REQUEST, 0, "", &req, trans2,
                                 encrypt_flag)) {
    dbg("orvanatcheck NatGetInfo encode failed\n");
    return false;
  }
  const uint16_t p2 = static_cast<uint16_t>(one.second.p2);
  dbg("orvanatcheck in stage 2\n");
  // Up to 4 sends, each with a fresh wait of budget_us; a failed send again counts as no network.
  for (int sends = 0; sends < 4; ++sends) {
    if (sends > 0) dbg("orvanatcheck try_again\n");
    if (orvasendudpmsg(sock, msg.buf, static_cast<int>(msg.len), ip2, p2) != 0) {
      info->nat_type = ORVA_NAT_NETWORK_NOT_AVAILABLE;
      return true;
    }
    uint32_t wait = budget_us;
    for (;;) {
      orva_rpc_RpcHeader hdr;
      orva_rpc_bodybuf body;
      uint32_t from_ip = 0;
      uint16_t from_port = 0;
      Rx rx = read_nat_datagram(sock, &wait, trans2, encrypt_flag, &hdr, &body, &from_ip, &from_port);
      if (rx == Rx::Timeout) break;  // this send went unanswered
      if (rx == Rx::Fail) return false;
      // Only a NatGetInfo response from ip2:p2 counts. Anything else keeps waiting on the time
      // left for the current send.
      if (rx == Rx::Ignore || from_ip != ip2 || from_port != p2 || std::strcmp(hdr.method, "NatGetInfo") != 0 ||
          hdr.rpc_type != ORVA_RPC_RESPONSE)
        continue;
      NatGetInfo_RpcResponse two;
      if (!NatGetInfo_RpcResponse_decode(&two, &body)) {
        dbg("orvanatcheck NatGetInfo_RpcResponse_decode failed\n");
        return false;
      }
      // Compares the outside address each server saw. A different IP gives DYNAMIC_IP, the same IP
      // and port RESTRICTED_PORT_CONE, and the same IP with another port SYMMETRIC. For example,
      // ports 4000 and 4001 on one IP give SYMMETRIC.
      if (std::strcmp(two.outside_ip, one.outside_ip) != 0)
        info->nat_type = ORVA_NAT_DYNAMIC_IP;
      else if (two.outside_port == one.outside_port)
        info->nat_type = ORVA_NAT_RESTRICTED_PORT_CONE;
      else
        info->nat_type = ORVA_NAT_SYMMETRIC;
      return true;
    }
  }
  // Four unanswered sends are also classed as SYMMETRIC.
  info->nat_type = ORVA_NAT_SYMMETRIC;
  return true;
}
