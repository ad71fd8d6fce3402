#include "conn/platmsg.h"

#include <pb_decode.h>
#include <pb_encode.h>

#include <cstdio>
#include <cstring>

namespace {

const char *nz(const char *s) { return s ? s : ""; }

// Copies text of at most max characters into dst; otherwise prints line and fails.
template <size_t N>
bool put(char (&dst)[N], const char *src, size_t max, const char *line) {
  static_assert(N > 0, "field");
  size_t n = std::strlen(nz(src));
  if (n > max || n >= N) {
    std::fprintf(stderr, "%s\n", line);
    return false;
  }
  std::memcpy(dst, nz(src), n);
  dst[n] = 0;
  return true;
}

// An optional text: left out when src is null, else put as above and marked present.
template <size_t N>
bool put_opt(char (&dst)[N], bool &has, const char *src, size_t max, const char *line) {
  if (!src) return true;
  if (!put(dst, src, max, line)) return false;
  has = true;
  return true;
}

template <class T>
bool encode_body(orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const T &rec, const char *name) {
  if (!body) {
    std::fprintf(stderr, "Encode %s failed: %s\n", name, "no body buffer");
    return false;
  }
  pb_ostream_t os = pb_ostream_from_buffer(body->buf, sizeof body->buf);
  if (!pb_encode(&os, fields, &rec)) {
    std::fprintf(stderr, "Encode %s failed: %s\n", name, PB_GET_ERROR(&os) ? PB_GET_ERROR(&os) : "(none)");
    return false;
  }
  body->len = os.bytes_written;
  return true;
}

template <class T>
bool decode_body(T *rec, const orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const char *name) {
  if (!rec || !body || body->len > sizeof body->buf) {
    std::fprintf(stderr, "Decode %s failed: %s\n", name, "bad body buffer");
    return false;
  }
  pb_istream_t is = pb_istream_from_buffer(body->buf, body->len);
  if (!pb_decode(&is, fields, rec)) {
    std::fprintf(stderr, "Decode %s failed: %s\n", name, PB_GET_ERROR(&is) ? PB_GET_ERROR(&is) : "(none)");
    return false;
  }
  return true;
}

// The credentials block (fields 1 to 5), checked in the order the peers expect.
template <class T>
bool put_credentials(T &r, uint32_t auth_type, const char *device_id, const char *device_hid, const char *user_name,
                     const char *user_pass, const char *unknown_line) {
  if (auth_type != ORVA_AUTH_DEVICE && auth_type != ORVA_AUTH_USER) {
    std::fprintf(stderr, "%s\n", unknown_line);
    return false;
  }
  const struct {
    const char *text;
    size_t max;
    const char *line;
  } limits[] = {{device_id, ORVA_DEVICE_ID_MAX, "deiveId  overflow!"},
                {device_hid, ORVA_DEVICE_ID_MAX, "deiveHid  overflow!"},
                {user_name, ORVA_USER_MAX, "userName  overflow!"},
                {user_pass, ORVA_USER_MAX, "userPass  overflow!"}};
  for (const auto &l : limits) {
    if (std::strlen(nz(l.text)) > l.max) {
      std::fprintf(stderr, "%s\n", l.line);
      return false;
    }
  }
  r.auth_type = auth_type;
  if (auth_type == ORVA_AUTH_DEVICE) {
    r.has_device_id = r.has_device_hid = true;
    std::strcpy(r.device_id, nz(device_id));
    std::strcpy(r.device_hid, nz(device_hid));
  } else {
    r.has_user_name = r.has_user_pass = true;
    std::strcpy(r.user_name, nz(user_name));
    std::strcpy(r.user_pass, nz(user_pass));
  }
  return true;
}

// A request that carries the credentials block and nothing else.
template <class T>
bool credentials_request(orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const char *name, uint32_t auth_type,
                         const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                         const char *unknown_line) {
  T r{};
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, unknown_line)) return false;
  return encode_body(body, fields, r, name);
}

}  // namespace

#define ORVA_DECODER(Type) \
  bool Type##_decode(Type *rec, const orva_rpc_bodybuf *body) { return decode_body(rec, body, Type##_fields, #Type); }

// ---- c2sGetServ ----

bool c2sGetServ_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t srv_count, const uint32_t *srv_types, const char *ver) {
  c2sGetServ_RpcRequest r = c2sGetServ_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKnown authType!")) return false;
  if (auth_type == ORVA_AUTH_USER) {
    if (!put(r.device_id, device_id, ORVA_DEVICE_ID_MAX, "deviceId overflow")) return false;
    r.has_device_id = true;
  }
  if (srv_count >= 7 || (srv_count && !srv_types)) {
    std::fprintf(stderr, "getsrvtypeCount!\n");
    return false;
  }
  r.srv_types_count = static_cast<pb_size_t>(srv_count);
  for (uint32_t i = 0; i < srv_count; ++i) r.srv_types[i] = srv_types[i];
  if (!put_opt(r.ver, r.has_ver, ver, sizeof r.ver - 1, "ver overflow!")) return false;
  return encode_body(body, c2sGetServ_RpcRequest_fields, r, "c2sGetServ_RpcRequest");
}
ORVA_DECODER(c2sGetServ_RpcResponse)

// ---- GetRelayServs ----

bool GetRelayServs_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                     const char *device_hid, const char *user_name, const char *user_pass) {
  return credentials_request<GetRelayServs_RpcRequest>(body, GetRelayServs_RpcRequest_fields,
                                                       "GetRelayServs_RpcRequest", auth_type, device_id, device_hid,
                                                       user_name, user_pass, "UnKnown authType!");
}
ORVA_DECODER(GetRelayServs_RpcResponse)

// ---- NAT test ----

bool NatOne_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass) {
  return credentials_request<NatOne_RpcRequest>(body, NatOne_RpcRequest_fields, "NatOne_RpcRequest", auth_type,
                                                device_id, device_hid, user_name, user_pass, "UnKown authType!");
}
ORVA_DECODER(NatOne_RpcRequest)

bool NatOne_RpcResponse_encode(orva_rpc_bodybuf *body) {
  NatOne_RpcResponse r = NatOne_RpcResponse_init_zero;
  std::strcpy(r.outside_ip, "127.0.0.1");
  r.outside_port = 1;
  r.nat_port2 = 2;
  std::strcpy(r.second.ip2, "127.0.0.1");
  r.second.p1 = 3;
  r.second.p2 = 4;
  return encode_body(body, NatOne_RpcResponse_fields, r, "NatOne_RpcResponse");
}
ORVA_DECODER(NatOne_RpcResponse)
ORVA_DECODER(NatCheckData_RpcRequest)

bool NatGetInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass) {
  return credentials_request<NatGetInfo_RpcRequest>(body, NatGetInfo_RpcRequest_fields, "NatGetInfo_RpcRequest",
                                                    auth_type, device_id, device_hid, user_name, user_pass,
                                                    "UnKown authType!");
}
ORVA_DECODER(NatGetInfo_RpcResponse)

// ---- PutNatInfo ----

bool PutNatInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t upnp_status, uint32_t upnp_proto, uint32_t upnp_port,
                                  const char *upnp_ipaddr, uint32_t nat_type, const char *local_ip, uint32_t local_port,
                                  const char *outside_ip, uint32_t outside_port) {
  PutNatInfo_RpcRequest r = PutNatInfo_RpcRequest_init_zero;
  if (local_port > 65535) {
    std::fprintf(stderr, "localPort[%u] overflow\n", local_port);
    return false;
  }
  if (outside_port > 65535) {
    std::fprintf(stderr, "outsidePort[%u] overflow\n", outside_port);
    return false;
  }
  if (upnp_port > 65535) {
    std::fprintf(stderr, "upnpPort[%u] overflow\n", upnp_port);
    return false;
  }
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown auth_Type!")) return false;
  NatInfo &n = r.nat_info;
  if (!put(n.local_ip, local_ip, ORVA_IPV4_TEXT_MAX, "localIp overflow!")) return false;
  if (!put(n.outside_ip, outside_ip, ORVA_IPV4_TEXT_MAX, "outsideIp overflow!")) return false;
  if (upnp_status != 0 && upnp_status != 1) {
    std::fprintf(stderr, "UnKown upnpStatus\n");
    return false;
  }
  n.upnp_status = upnp_status;
  if (upnp_status == 1) {
    if (!put(n.upnp_ipaddr, upnp_ipaddr, ORVA_IPV4_TEXT_MAX, "upnpIpaddr overflow!")) return false;
    n.has_upnp_proto = n.has_upnp_port = n.has_upnp_ipaddr = true;
    n.upnp_proto = upnp_proto;
    n.upnp_port = upnp_port;
  }
  n.nat_type = nat_type;
  n.local_port = local_port;
  n.outside_port = outside_port;
  return encode_body(body, PutNatInfo_RpcRequest_fields, r, "PutNatInfo_RpcRequest");
}
ORVA_DECODER(PutNatInfo_RpcResponse)

// ---- GetConnHelp ----

bool GetConnHelp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass, uint32_t count,
                                   const orva_devid_slot *device_ids) {
  GetConnHelp_RpcRequest r = GetConnHelp_RpcRequest_init_zero;
  if (count > 4) {
    std::fprintf(stderr, "req_id_count overflow!\n");
    return false;
  }
  if (!device_ids) {
    std::fprintf(stderr, "req_id invalid\n");
    return false;
  }
  if (!put(r.user_name, user_name, ORVA_USER_MAX, "user_name_size overflow!")) return false;
  if (!put(r.user_pass, user_pass, ORVA_USER_MAX, "user_pass_size overflow!")) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (strnlen(device_ids[i], sizeof device_ids[i]) > ORVA_DEVICE_ID_MAX) {
      std::fprintf(stderr, "req_id overflow!\n");
      return false;
    }
    std::strcpy(r.req_ids[i], device_ids[i]);
  }
  r.req_ids_count = static_cast<pb_size_t>(count);
  return encode_body(body, GetConnHelp_RpcRequest_fields, r, "GetConnHelp_RpcRequest");
}
ORVA_DECODER(GetConnHelp_RpcResponse)

// ---- CheckSecurityKey ----

bool CheckSecurityKey_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                        const char *device_hid, const char *user_name, const char *user_pass,
                                        const char *security_key) {
  CheckSecurityKey_RpcRequest r = CheckSecurityKey_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
  return encode_body(body, CheckSecurityKey_RpcRequest_fields, r, "CheckSecurityKey_RpcRequest");
}
ORVA_DECODER(CheckSecurityKey_RpcResponse)

// ---- AppLog, ConnLog ----

namespace {
template <class T>
bool put_log(T &r, uint32_t log_owner, const char *device_id, const char *device_hid, const char *user_name,
             const char *user_pass, const char *server_id, uint32_t arg10, const char *log_body) {
  if (log_owner < 1 || log_owner > 3) {
    std::fprintf(stderr, "Unkown logOwner!\n");
    return false;
  }
  r.log_owner = log_owner;
  if (log_owner == 1) {
    if (!put(r.device_id, device_id, ORVA_DEVICE_ID_MAX, "deiveId  overflow!")) return false;
    if (!put(r.device_hid, device_hid, ORVA_DEVICE_ID_MAX, "deiveHid  overflow!")) return false;
    r.has_device_id = r.has_device_hid = true;
  } else if (log_owner == 2) {
    if (!put(r.user_name, user_name, ORVA_USER_MAX, "userName  overflow!")) return false;
    if (!put(r.user_pass, user_pass, ORVA_USER_MAX, "userPass  overflow!")) return false;
    r.has_user_name = r.has_user_pass = true;
  } else {
    if (!put(r.server_id, server_id, ORVA_DEVICE_ID_MAX, "serverId overflow!")) return false;
    r.has_server_id = true;
  }
  r.log_arg10 = arg10;
  return put(r.log_body, log_body, sizeof r.log_body - 1, "logBody overflow!");
}
}  // namespace

bool AppLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass, const char *server_id, uint32_t arg10,
                              const char *log_body) {
  AppLog_RpcRequest r = AppLog_RpcRequest_init_zero;
  if (!put_log(r, log_owner, device_id, device_hid, user_name, user_pass, server_id, arg10, log_body)) return false;
  return encode_body(body, AppLog_RpcRequest_fields, r, "AppLog_RpcRequest");
}

bool ConnLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass,
                               const char *server_id, uint32_t arg10, uint32_t arg11, const char *log_body) {
  ConnLog_RpcRequest r = ConnLog_RpcRequest_init_zero;
  if (!put_log(r, log_owner, device_id, device_hid, user_name, user_pass, server_id, arg10, log_body)) return false;
  r.log_arg11 = arg11;
  return encode_body(body, ConnLog_RpcRequest_fields, r, "ConnLog_RpcRequest");
}

// ---- P2P set-up ----

bool P2pInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass, const char *req_id,
                               const char *local_ip, uint32_t local_port, uint32_t arg11, uint32_t upnp_status,
                               const char *upnp_ipaddr, uint32_t nat_type, const char *outside_ip) {
  P2pInit_RpcRequest r = P2pInit_RpcRequest_init_zero;
  if (local_port > 65535) {
    std::fprintf(stderr, "localPort[%u] overflow\n", local_port);
    return false;
  }
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown auth_Type!")) return false;
  if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow!")) return false;
  if (!put(r.local_ip, local_ip, ORVA_IPV4_TEXT_MAX, "localIp overflow!")) return false;
  r.local_port = local_port;
  r.has_init_arg11 = true;
  r.init_arg11 = arg11;
  if (auth_type == ORVA_AUTH_USER) {
    NatInfoShort &n = r.nat_info;
    if (upnp_status != 0 && upnp_status != 1) {
      std::fprintf(stderr, "UnKown upnpStatus\n");
      return false;
    }
    n.upnp_status = upnp_status;
    if (upnp_status == 1) {
      if (!put(n.upnp_ipaddr, upnp_ipaddr, ORVA_IPV4_TEXT_MAX, "upnpIpaddr overflow!")) return false;
      n.has_upnp_ipaddr = true;
    }
    if (!put(n.outside_ip, outside_ip, ORVA_IPV4_TEXT_MAX, "outsideIp overflow!")) return false;
    std::strcpy(n.local_ip, r.local_ip);
    n.nat_type = nat_type;
    r.has_nat_info = true;
  }
  return encode_body(body, P2pInit_RpcRequest_fields, r, "P2pInit_RpcRequest");
}
ORVA_DECODER(P2pInit_RpcResponse)
ORVA_DECODER(P2pInfo_RpcRequest)

bool P2pConn_RpcRequest_encode(orva_rpc_bodybuf *body, const char *security_key) {
  P2pConn_RpcRequest r = P2pConn_RpcRequest_init_zero;
  if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
  return encode_body(body, P2pConn_RpcRequest_fields, r, "P2pConn_RpcRequest");
}
ORVA_DECODER(P2pConn_RpcRequest)

// ---- relay ----

bool RelayInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                 const char *device_hid, const char *user_name, const char *user_pass,
                                 const char *req_id, const char *security_key) {
  RelayInit_RpcRequest r = RelayInit_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  if (auth_type == ORVA_AUTH_USER) {
    if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow")) return false;
  } else {
    if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow!")) return false;
    if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
    r.has_security_key = true;
  }
  return encode_body(body, RelayInit_RpcRequest_fields, r, "RelayInit_RpcRequest");
}
ORVA_DECODER(RelayInit_RpcResponse)

// ---- LocalAuth ----

bool LocalAuth_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass) {
  LocalAuth_RpcRequest r = LocalAuth_RpcRequest_init_zero;
  if (!put(r.user_name, user_name, sizeof r.user_name - 1, "user_name_size overflow!")) return false;
  if (!put(r.user_pass, user_pass, sizeof r.user_pass - 1, "user_pass_size overflow!")) return false;
  return encode_body(body, LocalAuth_RpcRequest_fields, r, "LocalAuth_RpcRequest");
}
ORVA_DECODER(LocalAuth_RpcRequest)

bool LocalAuth_RpcResponse_encode(orva_rpc_bodybuf *body, uint32_t auth_code, const char *security_key) {
  LocalAuth_RpcResponse r = LocalAuth_RpcResponse_init_zero;
  r.auth_code = auth_code;
  if (!put_opt(r.security_key, r.has_security_key, security_key, ORVA_SECURITY_KEY_MAX, "security_key overflow!"))
    return false;
  return encode_body(body, LocalAuth_RpcResponse_fields, r, "LocalAuth_RpcResponse");
}
ORVA_DECODER(LocalAuth_RpcResponse)

// ---- EchoTest ----

bool EchoTest_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg) {
  EchoTest_RpcResponse r = EchoTest_RpcResponse_init_zero;
  if (!put(r.ans_msg, ans_msg, ORVA_DEVICE_ID_MAX, "ansMsg overflow!")) return false;
  return encode_body(body, EchoTest_RpcResponse_fields, r, "EchoTest_RpcResponse");
}
ORVA_DECODER(EchoTest_RpcResponse)

bool EchoTest_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg) {
  EchoTest_RpcRequest r = EchoTest_RpcRequest_init_zero;
  if (!put(r.check_msg, check_msg, ORVA_DEVICE_ID_MAX, "check_msg overflow!")) return false;
  return encode_body(body, EchoTest_RpcRequest_fields, r, "EchoTest_RpcRequest");
}
ORVA_DECODER(EchoTest_RpcRequest)

// ---- MsInit ----

bool MsInit_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass,
                              const char *req_id) {
  MsInit_RpcRequest r = MsInit_RpcRequest_init_zero;
  if (!put_opt(r.user_name, r.has_user_name, user_name, ORVA_USER_MAX, "user_name overflow!") ||
      !put_opt(r.user_pass, r.has_user_pass, user_pass, ORVA_USER_MAX, "user_pass overflow!"))
    return false;
  if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "req_id overflow!")) return false;
  return encode_body(body, MsInit_RpcRequest_fields, r, "MsInit_RpcRequest");
}
ORVA_DECODER(MsInit_RpcResponse)

// ---- codecs without a caller in the client ----

bool Byebye_RpcRequest_encode(orva_rpc_bodybuf *body) {
  Byebye_RpcRequest r = Byebye_RpcRequest_init_zero;
  return encode_body(body, Byebye_RpcRequest_fields, r, "Byebye_RpcRequest");
}

bool P2pHb_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                             const char *user_name, const char *user_pass, uint32_t arg6) {
  P2pHb_RpcRequest r = P2pHb_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  r.has_hb_arg6 = true;
  r.hb_arg6 = arg6;
  return encode_body(body, P2pHb_RpcRequest_fields, r, "P2pHb_RpcRequest");
}
ORVA_DECODER(P2pHb_RpcResponse)
ORVA_DECODER(P2pTrans_RpcRequest)
ORVA_DECODER(RelayTrans_RpcRequest)

bool LogCollect_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg) {
  LogCollect_RpcRequest r = LogCollect_RpcRequest_init_zero;
  if (!put_opt(r.check_msg, r.has_check_msg, check_msg, ORVA_DEVICE_ID_MAX, "check_msg_size overflow!")) return false;
  return encode_body(body, LogCollect_RpcRequest_fields, r, "LogCollect_RpcRequest");
}
ORVA_DECODER(LogCollect_RpcRequest)

bool LogCollect_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg) {
  LogCollect_RpcResponse r = LogCollect_RpcResponse_init_zero;
  if (!put_opt(r.ans_msg, r.has_ans_msg, ans_msg, ORVA_DEVICE_ID_MAX, "ans_msg_size overflow!")) return false;
  return encode_body(body, LogCollect_RpcResponse_fields, r, "LogCollect_RpcResponse");
}
ORVA_DECODER(LogCollect_RpcResponse)

// ---- LAN search ----

namespace {
template <class T>
bool search_request(orva_rpc_bodybuf *body, const char *device_id, const pb_msgdesc_t *fields, const char *name) {
  T r{};
  if (!put_opt(r.device_id, r.has_device_id, device_id, ORVA_DEVICE_ID_MAX, "device_id_size overflow!")) return false;
  return encode_body(body, fields, r, name);
}
}  // namespace

bool SearchDevice_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id) {
  return search_request<SearchDevice_RpcRequest>(body, device_id, SearchDevice_RpcRequest_fields,
                                                 "SearchDevice_RpcRequest");
}
ORVA_DECODER(SearchDevice_RpcRequest)

bool SearchNVR_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id) {
  return search_request<SearchNVR_RpcRequest>(body, device_id, SearchNVR_RpcRequest_fields, "SearchNVR_RpcRequest");
}
ORVA_DECODER(SearchNVR_RpcRequest)

bool SearchDevice_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp) {
  if (!rsp) return false;
  return encode_body(body, SearchDevice_RpcResponse_fields, *rsp, "SearchDevice_RpcResponse");
}
ORVA_DECODER(SearchDevice_RpcResponse)

// Both answers have the same fields; one record type serves them.
bool SearchNVR_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp) {
  if (!rsp) return false;
  return encode_body(body, SearchDevice_RpcResponse_fields, *rsp, "SearchNVR_RpcResponse");
}
bool SearchNVR_RpcResponse_decode(SearchDevice_RpcResponse *rsp, const orva_rpc_bodybuf *body) {
  return decode_body(rsp, body, SearchDevice_RpcResponse_fields, "SearchNVR_RpcResponse");
}

bool SearchApp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_str, const char *device_id) {
  SearchApp_RpcRequest r = SearchApp_RpcRequest_init_zero;
  if (!put(r.check_str, check_str, sizeof r.check_str - 1, "check_str overflow!")) return false;
  if (!put(r.device_id, device_id, ORVA_DEVICE_ID_MAX, "device_id overflow!")) return false;
  return encode_body(body, SearchApp_RpcRequest_fields, r, "SearchApp_RpcRequest");
}
ORVA_DECODER(SearchApp_RpcRequest)
