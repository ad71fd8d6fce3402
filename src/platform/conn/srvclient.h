// Client functions of the platform servers: server lookup, relay list, connection hints,
// key check, NAT report, logs and the two-stage NAT-type test. Each request is one
// message on a fresh connection (the NAT test uses the caller's UDP socket). Addresses
// are IPv4 numbers in host byte order; budgets are microseconds. Credentials: auth type 1
// (device id and hardware id) or 2 (user name and password).
#pragma once

#include <stdint.h>

#include "conn/platmsg.h"

// The host's NAT situation, as the NAT test finds it.
struct orva_natinfo {
  int32_t nat_type;   // ORVA_NAT_*, -1 unknown
  uint32_t local_ip;  // host order
  uint32_t local_port;
  uint32_t outside_ip;
  uint32_t outside_port;
};

// Server lookup ("c2sGetServ"): at most 6 kinds. True with the entries in out.
bool orvagetsrv_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                     c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                     const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds);
// The same with the request's version text.
bool orvagetsrv_once_v2(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                        c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                        const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds,
                        const char *ver);
// Lookup with retries: a device (auth type 1) retries until it succeeds; a user stops at
// the first failure.
bool orvagetsrv(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                c2sGetServ_RpcResponse *out, uint32_t auth_type, const char *device_id, const char *device_hid,
                const char *user_name, const char *user_pass, uint32_t kind_count, const uint32_t *kinds);
// Relay list ("GetRelayServs").
bool orvagetrelaysrv_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag,
                          GetRelayServs_RpcResponse *out, uint32_t auth_type, const char *device_id,
                          const char *device_hid, const char *user_name, const char *user_pass);

// Log records ("AppLog", "ConnLog"). 0 answered; 3 body of 700 characters or more; 4
// connect failed; 5 nothing read; 6 answer for another method; 7 no answer within 2 s; 8
// wait failed; 9 send failed; 10 encoding failed; 11 header undecodable, mismatched or a
// server error.
int orvaapplog(uint32_t srv_ip, uint16_t srv_port, uint32_t encrypt_flag, uint32_t auth_type, const char *device_id,
               const char *device_hid, const char *user_name, const char *user_pass, const char *server_id,
               uint32_t arg10, const char *log_body);
int orvaconnlog(uint32_t srv_ip, uint16_t srv_port, uint32_t encrypt_flag, uint32_t auth_type, const char *device_id,
                const char *device_hid, const char *user_name, const char *user_pass, const char *server_id,
                uint32_t arg10, uint32_t arg11, const char *log_body);

// NAT report ("PutNatInfo"): 1 the answer's result field is 1; 2 any other answer (the
// report counts as uploaded); 4 connect failed; 5 nothing read or a bad length word; 7 no
// answer in time; 8 wait failed; 9 send failed; 10 encoding failed; 11 undecodable,
// mismatched, a server error or another method.
int orvaputnatinfo(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t encrypt_flag, uint32_t auth_type,
                   const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                   uint32_t upnp_status, uint32_t upnp_proto, uint32_t upnp_port, const char *upnp_ipaddr,
                   int32_t nat_type, uint32_t local_ip, uint32_t local_port, uint32_t outside_ip,
                   uint32_t outside_port);

// Key check ("CheckSecurityKey"): true when the check code is 0.
bool orvachecksecuritykey(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, uint32_t auth_type,
                          const char *device_id, const char *device_hid, const char *user_name, const char *user_pass,
                          const char *security_key);

// Connection hints for up to 4 devices ("GetConnHelp").
bool orvagetconnhelp_once(uint32_t srv_ip, uint16_t srv_port, uint32_t budget_us, const char *user_name,
                          const char *user_pass, uint32_t count, const orva_devid_slot *device_ids,
                          GetConnHelp_RpcResponse *out);

// The NAT-type test on the caller's UDP socket (bound to info->local_ip). True when it
// reached a verdict (info->nat_type, possibly -1 for an unexpected mix), false on an
// error. The socket stays open.
bool orvanatcheck(int sock, uint32_t trans_id, uint32_t budget_us, uint32_t encrypt_flag, orva_natinfo *info,
                  uint32_t nat_ip, uint16_t nat_port, uint32_t auth_type, const char *device_id, const char *device_hid,
                  const char *user_name, const char *user_pass);

// Log name of a NAT type ("OPEN_IP", ...; "UnKnown_NAT_TYPE" otherwise).
const char *orva_nat_type_name(int32_t nat_type);
