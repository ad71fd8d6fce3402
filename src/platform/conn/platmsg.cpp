/*
 * Builds and parses nanopb bodies for the platform, NAT, P2P, relay, log, echo and LAN-search RPC
 * messages. Each encoder starts from a zeroed record and fills it with a small set of helpers: put
 * and put_opt for bounded text, put_credentials for the shared identity block, and put_log and
 * search_request for message families. It then hands the record to encode_body, which writes into
 * the caller's orva_rpc_bodybuf. Each decoder calls decode_body with its message's field
 * descriptor. body->len changes only after a successful encode, and almost every failure prints
 * one stderr line before returning false.
 */
#include "conn/platmsg.h"

#include <pb_decode.h>
#include <pb_encode.h>

#include <cstdio>
#include <cstring>

namespace {

// Maps a null text to the empty string, so optional-looking arguments passed to required fields
// encode as empty text instead of being dereferenced.
const char *nz(const char *s) { return s ? s : ""; }

// Copies text of at most max characters into dst; otherwise prints line and fails.
template <size_t N>
bool put(char (&dst)[N], const char *src, size_t max, const char *line) {
  // A zero-length destination could not even hold the terminator, so it is rejected at compile
  // time.
  static_assert(N > 0, "field");
  // A null src counts as length 0 and passes, leaving dst as an empty string.
  size_t n = std::strlen(nz(src));
  // Two bounds apply: the protocol limit max and the array capacity N. For max 48 and N 49, a
  // 48-character text fits and a 49-character one fails. When callers pass sizeof-1 as max, the
  // second test can never fire first.
  if (n > max || n >= N) {
    std::fprintf(stderr, "%s\n", line);
    return false;
  }
  // Copies exactly n bytes and then terminates. Anything in dst past n+1 keeps the zero the record
  // was initialised with.
  std::memcpy(dst, nz(src), n);
  // Writes the terminator explicitly because memcpy copied only the n visible characters.
  dst[n] = 0;
  return true;
}

// An optional text: left out when src is null, else put as above and marked present.
template <size_t N>
bool put_opt(char (&dst)[N], bool &has, const char *src, size_t max, const char *line) {
  // A null src is not an error. The has flag stays false, so the field is left out of the encoded
  // message.
  if (!src) return true;
  // An over-long text fails here before has is set, so the field is never marked present with a
  // half-written value.
  if (!put(dst, src, max, line)) return false;
  // The flag is raised only after the text is in place.
  has = true;
  return true;
}

// line: the message's own "Encode ... failed: %s" line, filled with the encoder's error.
template <class T>
bool encode_body(orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const T &rec, const char *line) {
  // The line already contains a %s, so the reason is passed as its argument instead of printing
  // the line on its own.
  if (!body) {
    std::fprintf(stderr, line, "no body buffer");
    return false;
  }
  // The stream is bounded by the whole fixed buffer. A message larger than the buffer makes
  // pb_encode fail, and nothing overruns.
  pb_ostream_t os = pb_ostream_from_buffer(body->buf, sizeof body->buf);
  if (!pb_encode(&os, fields, &rec)) {
    // Falls back to "(none)" when nanopb gives no error text, so the format always receives a
    // valid string.
    std::fprintf(stderr, line, PB_GET_ERROR(&os) ? PB_GET_ERROR(&os) : "(none)");
    return false;
  }
  // The length is stored only on success. A failed encode may leave partial bytes in buf but does
  // not change len.
  body->len = os.bytes_written;
  return true;
}

// line: the message's own "Decode ... failed: %s" line, filled with the decoder's error.
template <class T>
bool decode_body(T *rec, const orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const char *line) {
  // A len larger than the buffer would make the input stream read past buf. It is rejected
  // together with a null record or body, all under one message.
  if (!rec || !body || body->len > sizeof body->buf) {
    std::fprintf(stderr, line, "bad body buffer");
    return false;
  }
  // Only the first len bytes are parsed, so stale bytes after them in buf are ignored.
  pb_istream_t is = pb_istream_from_buffer(body->buf, body->len);
  // pb_decode writes into the caller's record. After a failure the record may be partly filled and
  // should not be used.
  if (!pb_decode(&is, fields, rec)) {
    std::fprintf(stderr, line, PB_GET_ERROR(&is) ? PB_GET_ERROR(&is) : "(none)");
    return false;
  }
  return true;
}

// The credentials block (fields 1 to 5), checked in the order the peers expect.
template <class T>
bool put_credentials(T &r, uint32_t auth_type, const char *device_id, const char *device_hid, const char *user_name,
                     const char *user_pass, const char *unknown_line) {
  // The auth type is checked before any text. An unknown type is reported with the caller's own
  // line, even if some texts are also too long.
  if (auth_type != ORVA_AUTH_DEVICE && auth_type != ORVA_AUTH_USER) {
    std::fprintf(stderr, "%s\n", unknown_line);
    return false;
  }
  // Table of the four identity texts with their limits and messages. Checking in table order means
  // the first over-long text, in the order device id, hardware id, user name, password, is the one
  // reported.
  const struct {
    const char *text;
    size_t max;
    const char *line;
  } limits[] = {{device_id, ORVA_DEVICE_ID_MAX, "deiveId  overflow!"},
                {device_hid, ORVA_DEVICE_ID_MAX, "deiveHid  overflow!"},
                {user_name, ORVA_USER_MAX, "userName  overflow!"},
                {user_pass, ORVA_USER_MAX, "userPass  overflow!"}};
  // All four texts are checked whatever the auth type. An over-long user name therefore fails a
  // device request even though it would not be sent.
  for (const auto &l : limits) {
    if (std::strlen(nz(l.text)) > l.max) {
      std::fprintf(stderr, "%s\n", l.line);
      return false;
    }
  }
  // Only after every check passes is the record touched, so a failure leaves r as the caller
  // initialised it.
  r.auth_type = auth_type;
  // A device sends its id and hardware id. A user sends name and password. Only the chosen pair is
  // marked present, and the other two arguments are ignored.
  if (auth_type == ORVA_AUTH_DEVICE) {
    r.has_device_id = r.has_device_hid = true;
    // strcpy is preceded only by the length check against ORVA_DEVICE_ID_MAX, not against the
    // field size. The record's arrays are relied on to hold that many characters plus a zero.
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
bool credentials_request(orva_rpc_bodybuf *body, const pb_msgdesc_t *fields, const char *line, uint32_t auth_type,
                         const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                         const char *unknown_line) {
  // Value-initialisation zeroes every field and present flag, giving the same starting point as
  // the _init_zero macros used elsewhere.
  T r{};
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, unknown_line)) return false;
  return encode_body(body, fields, r, line);
}

}  // namespace

// ---- c2sGetServ ----

bool c2sGetServ_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t srv_count, const uint32_t *srv_types, const char *ver) {
  // Unlike the plain credentials requests, this one adds a device id for users, a service-type
  // list and an optional version.
  c2sGetServ_RpcRequest r = c2sGetServ_RpcRequest_init_zero;
  // Validates all four identity texts and fills the pair matching auth_type.
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKnown authType!")) return false;
  // With user auth, put_credentials did not fill device_id. It is added here as well, so a user
  // request carries name, password and device id. A null device_id is sent as an empty, present
  // field.
  if (auth_type == ORVA_AUTH_USER) {
    if (!put(r.device_id, device_id, ORVA_DEVICE_ID_MAX, "deviceId overflow")) return false;
    r.has_device_id = true;
  }
  // Allows 0 to 6 entries. A non-zero count needs a list, while a count of 0 with a null list is
  // accepted and sends no types. For example, a count of 7 is refused.
  if (srv_count >= 7 || (srv_count && !srv_types)) {
    std::fprintf(stderr, "getsrvtypeCount!\n");
    return false;
  }
  // The cast cannot truncate because srv_count is below 7 at this point.
  r.srv_types_count = static_cast<pb_size_t>(srv_count);
  for (uint32_t i = 0; i < srv_count; ++i) r.srv_types[i] = srv_types[i];
  // The limit is the field's own capacity minus the terminator. A null ver leaves the field out.
  if (!put_opt(r.ver, r.has_ver, ver, sizeof r.ver - 1, "ver overflow!")) return false;
  return encode_body(body, c2sGetServ_RpcRequest_fields, r, "Encode c2sGetServ_RpcRequest failed: %s\n");
}
// The record is filled by nanopb. Its contents are valid only when this returns true.
bool c2sGetServ_RpcResponse_decode(c2sGetServ_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, c2sGetServ_RpcResponse_fields, "Decode c2sGetServ_RpcResponse failed: %s\n");
}

// ---- GetRelayServs ----

bool GetRelayServs_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                     const char *device_hid, const char *user_name, const char *user_pass) {
  // Carries only the credentials block, so every check and failure line comes from put_credentials
  // and encode_body.
  return credentials_request<GetRelayServs_RpcRequest>(
      body, GetRelayServs_RpcRequest_fields, "Encode GetRelayServs_RpcRequest failed: %s\n", auth_type, device_id,
      device_hid, user_name, user_pass, "UnKnown authType!");
}
bool GetRelayServs_RpcResponse_decode(GetRelayServs_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, GetRelayServs_RpcResponse_fields, "Decode GetRelayServs_RpcResponse failed: %s\n");
}

// ---- NAT test ----

bool NatOne_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass) {
  // Same shape as GetRelayServs, differing only in record type, field descriptor and the text of
  // the unknown-type line.
  return credentials_request<NatOne_RpcRequest>(body, NatOne_RpcRequest_fields, "Encode NatOne_RpcRequest failed: %s\n",
                                                auth_type, device_id, device_hid, user_name, user_pass,
                                                "UnKown authType!");
}
// Decodes a request body into the caller's record. On false, the record may be partly written.
bool NatOne_RpcRequest_decode(NatOne_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, NatOne_RpcRequest_fields, "Decode NatOne_RpcRequest failed: %s\n");
}

bool NatOne_RpcResponse_encode(orva_rpc_bodybuf *body) {
  NatOne_RpcResponse r = NatOne_RpcResponse_init_zero;
  // The fixed IP text is short enough for the field, so strcpy is used without a bound check.
  std::strcpy(r.outside_ip, "127.0.0.1");
  r.outside_port = 1;
  r.nat_port2 = 2;
  std::strcpy(r.second.ip2, "127.0.0.1");
  r.second.p1 = 3;
  r.second.p2 = 4;
  return encode_body(body, NatOne_RpcResponse_fields, r, "Encode NatOne_RpcResponse failed: %s\n");
}
bool NatOne_RpcResponse_decode(NatOne_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, NatOne_RpcResponse_fields, "Decode NatOne_RpcResponse failed: %s\n");
}
// Only a decoder exists here for this probe message. The file has no matching encoder.
bool NatCheckData_RpcRequest_decode(NatCheckData_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, NatCheckData_RpcRequest_fields, "Decode NatCheckData_RpcRequest failed: %s\n");
}

// A third credentials-only request, built through credentials_request like NatOne and
// GetRelayServs.
bool NatGetInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass) {
  return credentials_request<NatGetInfo_RpcRequest>(body, NatGetInfo_RpcRequest_fields,
                                                    "Encode NatGetInfo_RpcRequest failed: %s\n", auth_type, device_id,
                                                    device_hid, user_name, user_pass, "UnKown authType!");
}
bool NatGetInfo_RpcResponse_decode(NatGetInfo_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, NatGetInfo_RpcResponse_fields, "Decode NatGetInfo_RpcResponse failed: %s\n");
}

// ---- PutNatInfo ----

bool PutNatInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t upnp_status, uint32_t upnp_proto, uint32_t upnp_port,
                                  const char *upnp_ipaddr, uint32_t nat_type, const char *local_ip, uint32_t local_port,
                                  const char *outside_ip, uint32_t outside_port) {
  // This request's NAT section is the nested NatInfo record inside r, filled after the
  // credentials.
  PutNatInfo_RpcRequest r = PutNatInfo_RpcRequest_init_zero;
  // All three ports are range-checked before credentials or texts. A bad port is therefore
  // reported even when other arguments are also wrong. The upnp port is checked even when UPnP
  // status 0 will leave it out.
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
  // Runs after the port checks, so an unknown auth type surfaces only once every port is in range.
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown auth_Type!")) return false;
  NatInfo &n = r.nat_info;
  // Local and outside IPs are required. Null becomes an empty string, and a text longer than
  // ORVA_IPV4_TEXT_MAX fails.
  if (!put(n.local_ip, local_ip, ORVA_IPV4_TEXT_MAX, "localIp overflow!")) return false;
  if (!put(n.outside_ip, outside_ip, ORVA_IPV4_TEXT_MAX, "outsideIp overflow!")) return false;
  // Only 0 and 1 are accepted. Any other status is refused before anything UPnP-related is
  // written.
  if (upnp_status != 0 && upnp_status != 1) {
    std::fprintf(stderr, "UnKown upnpStatus\n");
    return false;
  }
  n.upnp_status = upnp_status;
  // With status 1 the address, protocol and port are checked and marked present. With status 0 all
  // three arguments are ignored and the fields are left out.
  if (upnp_status == 1) {
    if (!put(n.upnp_ipaddr, upnp_ipaddr, ORVA_IPV4_TEXT_MAX, "upnpIpaddr overflow!")) return false;
    n.has_upnp_proto = n.has_upnp_port = n.has_upnp_ipaddr = true;
    n.upnp_proto = upnp_proto;
    n.upnp_port = upnp_port;
  }
  // nat_type is copied without any range check. The two ports are known to fit 16 bits from the
  // checks above.
  n.nat_type = nat_type;
  n.local_port = local_port;
  n.outside_port = outside_port;
  return encode_body(body, PutNatInfo_RpcRequest_fields, r, "Encode PutNatInfo_RpcRequest failed: %s\n");
}
bool PutNatInfo_RpcResponse_decode(PutNatInfo_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, PutNatInfo_RpcResponse_fields, "Decode PutNatInfo_RpcResponse failed: %s\n");
}

// ---- GetConnHelp ----

bool GetConnHelp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass, uint32_t count,
                                   const orva_devid_slot *device_ids) {
  // This request has no auth_type switch: user name and password are always required, followed by
  // up to four target device ids.
  GetConnHelp_RpcRequest r = GetConnHelp_RpcRequest_init_zero;
  // The count is checked before the pointer. With count 5 and a null list, the count error is the
  // one printed.
  if (count > 4) {
    std::fprintf(stderr, "req_id_count overflow!\n");
    return false;
  }
  // A null list is refused even when count is 0, so callers must pass a list pointer whenever they
  // call this.
  if (!device_ids) {
    std::fprintf(stderr, "req_id invalid\n");
    return false;
  }
  if (!put(r.user_name, user_name, ORVA_USER_MAX, "user_name_size overflow!")) return false;
  if (!put(r.user_pass, user_pass, ORVA_USER_MAX, "user_pass_size overflow!")) return false;
  // Each slot is validated and copied in turn. A bad slot fails the whole request, and
  // req_ids_count is set only after all slots pass.
  for (uint32_t i = 0; i < count; ++i) {
    // strnlen is bounded by the slot size, ORVA_DEVICE_ID_MAX plus one. A slot with no terminator
    // yields that full size, which exceeds the maximum, so strcpy below only ever sees terminated
    // slots.
    if (strnlen(device_ids[i], sizeof device_ids[i]) > ORVA_DEVICE_ID_MAX) {
      std::fprintf(stderr, "req_id overflow!\n");
      return false;
    }
    std::strcpy(r.req_ids[i], device_ids[i]);
  }
  // The count is written last, so the encoder never sees entries that were not filled. The cast is
  // exact because count is at most 4.
  r.req_ids_count = static_cast<pb_size_t>(count);
  return encode_body(body, GetConnHelp_RpcRequest_fields, r, "Encode GetConnHelp_RpcRequest failed: %s\n");
}
bool GetConnHelp_RpcResponse_decode(GetConnHelp_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, GetConnHelp_RpcResponse_fields, "Decode GetConnHelp_RpcResponse failed: %s\n");
}

// ---- CheckSecurityKey ----

bool CheckSecurityKey_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                        const char *device_hid, const char *user_name, const char *user_pass,
                                        const char *security_key) {
  CheckSecurityKey_RpcRequest r = CheckSecurityKey_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
  return encode_body(body, CheckSecurityKey_RpcRequest_fields, r, "Encode CheckSecurityKey_RpcRequest failed: %s\n");
}
bool CheckSecurityKey_RpcResponse_decode(CheckSecurityKey_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, CheckSecurityKey_RpcResponse_fields,
                     "Decode CheckSecurityKey_RpcResponse failed: %s\n");
}

// ---- AppLog, ConnLog ----

namespace {
// Shared filler for AppLog and ConnLog. The owner picks which identity is sent, then arg10 and the
// log body follow. ConnLog adds its extra field afterwards.
template <class T>
bool put_log(T &r, uint32_t log_owner, const char *device_id, const char *device_hid, const char *user_name,
             const char *user_pass, const char *server_id, uint32_t arg10, const char *log_body) {
  // Owners outside 1 to 3 are refused before any field is written.
  if (log_owner < 1 || log_owner > 3) {
    std::fprintf(stderr, "Unkown logOwner!\n");
    return false;
  }
  r.log_owner = log_owner;
  // Owner 1 sends the device pair, 2 the user pair, 3 the server id. Identity arguments for the
  // other owners are ignored and may be null.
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
  // log_arg10 is copied unchecked for every owner.
  r.log_arg10 = arg10;
  // The body is required and limited by its field capacity minus the terminator. Its result is the
  // helper's result.
  return put(r.log_body, log_body, sizeof r.log_body - 1, "logBody overflow!");
}
}  // namespace

// Encodes a log record with no extra fields beyond what put_log fills.
bool AppLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass, const char *server_id, uint32_t arg10,
                              const char *log_body) {
  AppLog_RpcRequest r = AppLog_RpcRequest_init_zero;
  if (!put_log(r, log_owner, device_id, device_hid, user_name, user_pass, server_id, arg10, log_body)) return false;
  return encode_body(body, AppLog_RpcRequest_fields, r, "Encode AppLog_RpcRequest failed: %s\n");
}

// Same as AppLog but with one extra value, arg11.
bool ConnLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass,
                               const char *server_id, uint32_t arg10, uint32_t arg11, const char *log_body) {
  ConnLog_RpcRequest r = ConnLog_RpcRequest_init_zero;
  if (!put_log(r, log_owner, device_id, device_hid, user_name, user_pass, server_id, arg10, log_body)) return false;
  // arg11 is set only after put_log succeeds, so a refused owner or text never reaches the
  // encoder.
  r.log_arg11 = arg11;
  return encode_body(body, ConnLog_RpcRequest_fields, r, "Encode ConnLog_RpcRequest failed: %s\n");
}

// ---- P2P set-up ----

bool P2pInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass, const char *req_id,
                               const char *local_ip, uint32_t local_port, uint32_t arg11, uint32_t upnp_status,
                               const char *upnp_ipaddr, uint32_t nat_type, const char *outside_ip) {
  // Unlike PutNatInfo, only local_port is range-checked. There is no outside port argument here.
  P2pInit_RpcRequest r = P2pInit_RpcRequest_init_zero;
  if (local_port > 65535) {
    std::fprintf(stderr, "localPort[%u] overflow\n", local_port);
    return false;
  }
  // Credentials come after the port check, so a bad local port is reported first.
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown auth_Type!")) return false;
  if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow!")) return false;
  if (!put(r.local_ip, local_ip, ORVA_IPV4_TEXT_MAX, "localIp overflow!")) return false;
  r.local_port = local_port;
  // init_arg11 is always marked present, whatever its value.
  r.has_init_arg11 = true;
  r.init_arg11 = arg11;
  // Only user auth sends the short NAT block. For device auth, the UPnP, NAT-type and outside-IP
  // arguments are ignored and has_nat_info stays false.
  if (auth_type == ORVA_AUTH_USER) {
    NatInfoShort &n = r.nat_info;
    if (upnp_status != 0 && upnp_status != 1) {
      std::fprintf(stderr, "UnKown upnpStatus\n");
      return false;
    }
    n.upnp_status = upnp_status;
    // With status 1 the UPnP address is required and sent. With status 0 it is left out and
    // upnp_ipaddr is ignored.
    if (upnp_status == 1) {
      if (!put(n.upnp_ipaddr, upnp_ipaddr, ORVA_IPV4_TEXT_MAX, "upnpIpaddr overflow!")) return false;
      n.has_upnp_ipaddr = true;
    }
    if (!put(n.outside_ip, outside_ip, ORVA_IPV4_TEXT_MAX, "outsideIp overflow!")) return false;
    // Reuses the local IP already length-checked into r.local_ip, so the NAT block repeats the
    // same text without a second check.
    std::strcpy(n.local_ip, r.local_ip);
    n.nat_type = nat_type;
    // The block is marked present only after every check in it has passed.
    r.has_nat_info = true;
  }
  return encode_body(body, P2pInit_RpcRequest_fields, r, "Encode P2pInit_RpcRequest failed: %s\n");
}
bool P2pInit_RpcResponse_decode(P2pInit_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, P2pInit_RpcResponse_fields, "Decode P2pInit_RpcResponse failed: %s\n");
}
bool P2pInfo_RpcRequest_decode(P2pInfo_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, P2pInfo_RpcRequest_fields, "Decode P2pInfo_RpcRequest failed: %s\n");
}

// The security key is required. A null key encodes as an empty string.
bool P2pConn_RpcRequest_encode(orva_rpc_bodybuf *body, const char *security_key) {
  P2pConn_RpcRequest r = P2pConn_RpcRequest_init_zero;
  if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
  return encode_body(body, P2pConn_RpcRequest_fields, r, "Encode P2pConn_RpcRequest failed: %s\n");
}
bool P2pConn_RpcRequest_decode(P2pConn_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, P2pConn_RpcRequest_fields, "Decode P2pConn_RpcRequest failed: %s\n");
}

// ---- relay ----

bool RelayInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                 const char *device_hid, const char *user_name, const char *user_pass,
                                 const char *req_id, const char *security_key) {
  // Both branches require req_id. Only the device branch adds a security key, and only the wording
  // of the req_id failure line differs.
  RelayInit_RpcRequest r = RelayInit_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  // With user auth the security_key argument is ignored and has_security_key stays false.
  if (auth_type == ORVA_AUTH_USER) {
    if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow")) return false;
  } else {
    if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "reqId overflow!")) return false;
    if (!put(r.security_key, security_key, ORVA_SECURITY_KEY_MAX, "securityKey overflow!")) return false;
    r.has_security_key = true;
  }
  return encode_body(body, RelayInit_RpcRequest_fields, r, "Encode RelayInit_RpcRequest failed: %s\n");
}
bool RelayInit_RpcResponse_decode(RelayInit_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, RelayInit_RpcResponse_fields, "Decode RelayInit_RpcResponse failed: %s\n");
}

// ---- LocalAuth ----

bool LocalAuth_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass) {
  // Both limits come from the fields' own capacities minus the terminator, not from the shared
  // user limit used by the credentials block.
  LocalAuth_RpcRequest r = LocalAuth_RpcRequest_init_zero;
  if (!put(r.user_name, user_name, sizeof r.user_name - 1, "user_name_size overflow!")) return false;
  if (!put(r.user_pass, user_pass, sizeof r.user_pass - 1, "user_pass_size overflow!")) return false;
  return encode_body(body, LocalAuth_RpcRequest_fields, r, "Encode LocalAuth_RpcRequest failed: %s\n");
}
bool LocalAuth_RpcRequest_decode(LocalAuth_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, LocalAuth_RpcRequest_fields, "Decode LocalAuth_RpcRequest failed: %s\n");
}

// auth_code is copied unchecked. The key is optional and left out when null.
bool LocalAuth_RpcResponse_encode(orva_rpc_bodybuf *body, uint32_t auth_code, const char *security_key) {
  LocalAuth_RpcResponse r = LocalAuth_RpcResponse_init_zero;
  r.auth_code = auth_code;
  if (!put_opt(r.security_key, r.has_security_key, security_key, ORVA_SECURITY_KEY_MAX, "security_key overflow!"))
    return false;
  return encode_body(body, LocalAuth_RpcResponse_fields, r, "Encode LocalAuth_RpcResponse failed: %s\n");
}
bool LocalAuth_RpcResponse_decode(LocalAuth_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, LocalAuth_RpcResponse_fields, "Decode LocalAuth_RpcResponse failed: %s\n");
}

// ---- EchoTest ----

bool EchoTest_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg) {
  // ans_msg is bounded by ORVA_DEVICE_ID_MAX and required. Null encodes as empty.
  EchoTest_RpcResponse r = EchoTest_RpcResponse_init_zero;
  if (!put(r.ans_msg, ans_msg, ORVA_DEVICE_ID_MAX, "ansMsg overflow!")) return false;
  return encode_body(body, EchoTest_RpcResponse_fields, r, "Encode EchoTest_RpcResponse failed: %s\n");
}
bool EchoTest_RpcResponse_decode(EchoTest_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, EchoTest_RpcResponse_fields, "Decode EchoTest_RpcResponse failed: %s\n");
}

// check_msg has the same required, ORVA_DEVICE_ID_MAX-bounded rule as ans_msg above.
bool EchoTest_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg) {
  EchoTest_RpcRequest r = EchoTest_RpcRequest_init_zero;
  if (!put(r.check_msg, check_msg, ORVA_DEVICE_ID_MAX, "check_msg overflow!")) return false;
  return encode_body(body, EchoTest_RpcRequest_fields, r, "Encode EchoTest_RpcRequest failed: %s\n");
}
bool EchoTest_RpcRequest_decode(EchoTest_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, EchoTest_RpcRequest_fields, "Decode EchoTest_RpcRequest failed: %s\n");
}

// ---- MsInit ----

bool MsInit_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass,
                              const char *req_id) {
  // User name and password are each optional. The || short-circuits, so if the name is too long
  // the password is never checked or written.
  MsInit_RpcRequest r = MsInit_RpcRequest_init_zero;
  if (!put_opt(r.user_name, r.has_user_name, user_name, ORVA_USER_MAX, "user_name overflow!") ||
      !put_opt(r.user_pass, r.has_user_pass, user_pass, ORVA_USER_MAX, "user_pass overflow!"))
    return false;
  // req_id is required. A null req_id is still accepted as an empty present string.
  if (!put(r.req_id, req_id, ORVA_DEVICE_ID_MAX, "req_id overflow!")) return false;
  return encode_body(body, MsInit_RpcRequest_fields, r, "Encode MsInit_RpcRequest failed: %s\n");
}
bool MsInit_RpcResponse_decode(MsInit_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, MsInit_RpcResponse_fields, "Decode MsInit_RpcResponse failed: %s\n");
}

// ---- codecs without a caller in the client ----

bool Byebye_RpcRequest_encode(orva_rpc_bodybuf *body) {
  // An empty message. The encoded body may be zero bytes long, which still counts as success.
  Byebye_RpcRequest r = Byebye_RpcRequest_init_zero;
  return encode_body(body, Byebye_RpcRequest_fields, r, "Encode Byebye_RpcRequest failed: %s\n");
}

// A credentials request plus hb_arg6, which is always marked present.
bool P2pHb_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                             const char *user_name, const char *user_pass, uint32_t arg6) {
  P2pHb_RpcRequest r = P2pHb_RpcRequest_init_zero;
  if (!put_credentials(r, auth_type, device_id, device_hid, user_name, user_pass, "UnKown authType!")) return false;
  r.has_hb_arg6 = true;
  r.hb_arg6 = arg6;
  return encode_body(body, P2pHb_RpcRequest_fields, r, "Encode P2pHb_RpcRequest failed: %s\n");
}
bool P2pHb_RpcResponse_decode(P2pHb_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, P2pHb_RpcResponse_fields, "Decode P2pHb_RpcResponse failed: %s\n");
}
bool P2pTrans_RpcRequest_decode(P2pTrans_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, P2pTrans_RpcRequest_fields, "Decode P2pTrans_RpcRequest failed: %s\n");
}
bool RelayTrans_RpcRequest_decode(RelayTrans_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, RelayTrans_RpcRequest_fields, "Decode RelayTrans_RpcRequest failed: %s\n");
}

// check_msg is optional. Null leaves it out, and longer than ORVA_DEVICE_ID_MAX fails.
bool LogCollect_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg) {
  LogCollect_RpcRequest r = LogCollect_RpcRequest_init_zero;
  if (!put_opt(r.check_msg, r.has_check_msg, check_msg, ORVA_DEVICE_ID_MAX, "check_msg_size overflow!")) return false;
  return encode_body(body, LogCollect_RpcRequest_fields, r, "Encode LogCollect_RpcRequest failed: %s\n");
}
bool LogCollect_RpcRequest_decode(LogCollect_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, LogCollect_RpcRequest_fields, "Decode LogCollect_RpcRequest failed: %s\n");
}

// Mirror of the LogCollect request, with the optional ans_msg under the same limit.
bool LogCollect_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg) {
  LogCollect_RpcResponse r = LogCollect_RpcResponse_init_zero;
  if (!put_opt(r.ans_msg, r.has_ans_msg, ans_msg, ORVA_DEVICE_ID_MAX, "ans_msg_size overflow!")) return false;
  return encode_body(body, LogCollect_RpcResponse_fields, r, "Encode LogCollect_RpcResponse failed: %s\n");
}
bool LogCollect_RpcResponse_decode(LogCollect_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, LogCollect_RpcResponse_fields, "Decode LogCollect_RpcResponse failed: %s\n");
}

// ---- LAN search ----

namespace {
// Shared builder for the two search requests, which differ only in record type and descriptor.
template <class T>
bool search_request(orva_rpc_bodybuf *body, const char *device_id, const pb_msgdesc_t *fields, const char *line) {
  // Zeroed record, so with a null device_id nothing is marked present.
  T r{};
  // A null id leaves the field out. A given id longer than ORVA_DEVICE_ID_MAX is refused.
  if (!put_opt(r.device_id, r.has_device_id, device_id, ORVA_DEVICE_ID_MAX, "device_id_size overflow!")) return false;
  return encode_body(body, fields, r, line);
}
}  // namespace

bool SearchDevice_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id) {
  return search_request<SearchDevice_RpcRequest>(body, device_id, SearchDevice_RpcRequest_fields,
                                                 "Encode SearchDevice_RpcRequest failed: %s\n");
}
bool SearchDevice_RpcRequest_decode(SearchDevice_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, SearchDevice_RpcRequest_fields, "Decode SearchDevice_RpcRequest failed: %s\n");
}

bool SearchNVR_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id) {
  return search_request<SearchNVR_RpcRequest>(body, device_id, SearchNVR_RpcRequest_fields,
                                              "Encode SearchNVR_RpcRequest failed: %s\n");
}
bool SearchNVR_RpcRequest_decode(SearchNVR_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, SearchNVR_RpcRequest_fields, "Decode SearchNVR_RpcRequest failed: %s\n");
}

// A null record returns false without printing, unlike the other failure paths. A given record is
// encoded as-is, with no length checks of its own.
bool SearchDevice_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp) {
  if (!rsp) return false;
  return encode_body(body, SearchDevice_RpcResponse_fields, *rsp, "Encode SearchDevice_RpcResponse failed: %s\n");
}
bool SearchDevice_RpcResponse_decode(SearchDevice_RpcResponse *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, SearchDevice_RpcResponse_fields, "Decode SearchDevice_RpcResponse failed: %s\n");
}

// Both answers have the same fields; one record type serves them.
bool SearchNVR_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp) {
  // The failure line names SearchNVR even though the SearchDevice field descriptor does the
  // encoding.
  if (!rsp) return false;
  return encode_body(body, SearchDevice_RpcResponse_fields, *rsp, "Encode SearchNVR_RpcResponse failed: %s\n");
}
// Decodes into a SearchDevice_RpcResponse using the same descriptor as
// SearchDevice_RpcResponse_decode. Only the failure line differs.
bool SearchNVR_RpcResponse_decode(SearchDevice_RpcResponse *rsp, const orva_rpc_bodybuf *body) {
  return decode_body(rsp, body, SearchDevice_RpcResponse_fields, "Decode SearchNVR_RpcResponse failed: %s\n");
}

// Both texts are required. check_str is bounded by its field capacity and device_id by
// ORVA_DEVICE_ID_MAX. Null for either encodes as empty.
bool SearchApp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_str, const char *device_id) {
  SearchApp_RpcRequest r = SearchApp_RpcRequest_init_zero;
  // The check string is written first, so an over-long check_str is reported even when device_id
  // is also too long.
  if (!put(r.check_str, check_str, sizeof r.check_str - 1, "check_str overflow!")) return false;
  if (!put(r.device_id, device_id, ORVA_DEVICE_ID_MAX, "device_id overflow!")) return false;
  return encode_body(body, SearchApp_RpcRequest_fields, r, "Encode SearchApp_RpcRequest failed: %s\n");
}
bool SearchApp_RpcRequest_decode(SearchApp_RpcRequest *rec, const orva_rpc_bodybuf *body) {
  return decode_body(rec, body, SearchApp_RpcRequest_fields, "Decode SearchApp_RpcRequest failed: %s\n");
}
