// Codecs of the platform and connection messages (platform.proto, lansearch.proto).
//
// Encoders take a body buffer zeroed by the caller and the values as plain arguments,
// check every text against its limit (a longer text is refused, never cut) and write the
// encoded message and its length into the buffer. Decoders take the record to fill and a
// body buffer. Both return true, or false after one line on stderr.
//
// Credentials lead most requests: auth_type 1 (a device: device id and hardware id, at
// most 48 characters each) or 2 (a user: user name and password, at most 59 each).
#pragma once

#include <stdint.h>

#include "conn/rpc.h"
#include "lansearch.pb.h"
#include "platform.pb.h"

// A device id slot of a GetConnHelp request (48 characters and a zero).
typedef char orva_devid_slot[ORVA_DEVICE_ID_MAX + 1];

// c2sGetServ: which servers serve a device or a service (kinds 1 NAT, 2 P2P, 3 relay,
// 15 push; at most 6). ver may be NULL (field left out).
bool c2sGetServ_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t srv_count, const uint32_t *srv_types, const char *ver);
bool c2sGetServ_RpcResponse_decode(c2sGetServ_RpcResponse *rsp, const orva_rpc_bodybuf *body);

bool GetRelayServs_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                     const char *device_hid, const char *user_name, const char *user_pass);
bool GetRelayServs_RpcResponse_decode(GetRelayServs_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// NAT test, stage 1 (NatOne), its probe (NatCheckData) and stage 2 (NatGetInfo).
bool NatOne_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass);
bool NatOne_RpcRequest_decode(NatOne_RpcRequest *req, const orva_rpc_bodybuf *body);
// Fills fixed test values (outside 127.0.0.1:1, port2 2, second server 127.0.0.1:3/4).
bool NatOne_RpcResponse_encode(orva_rpc_bodybuf *body);
bool NatOne_RpcResponse_decode(NatOne_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool NatCheckData_RpcRequest_decode(NatCheckData_RpcRequest *req, const orva_rpc_bodybuf *body);
bool NatGetInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass);
bool NatGetInfo_RpcResponse_decode(NatGetInfo_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// PutNatInfo: the host's NAT information. UPnP status 1 sends proto, port and address;
// 0 leaves them out.
bool PutNatInfo_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                  const char *device_hid, const char *user_name, const char *user_pass,
                                  uint32_t upnp_status, uint32_t upnp_proto, uint32_t upnp_port,
                                  const char *upnp_ipaddr, uint32_t nat_type, const char *local_ip, uint32_t local_port,
                                  const char *outside_ip, uint32_t outside_port);
bool PutNatInfo_RpcResponse_decode(PutNatInfo_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// GetConnHelp: connection hints for up to four devices.
bool GetConnHelp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass, uint32_t count,
                                   const orva_devid_slot *device_ids);
bool GetConnHelp_RpcResponse_decode(GetConnHelp_RpcResponse *rsp, const orva_rpc_bodybuf *body);

bool CheckSecurityKey_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                        const char *device_hid, const char *user_name, const char *user_pass,
                                        const char *security_key);
bool CheckSecurityKey_RpcResponse_decode(CheckSecurityKey_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// Log records; log_owner 1 device, 2 user, 3 server; bodies of at most 699 characters.
bool AppLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id, const char *device_hid,
                              const char *user_name, const char *user_pass, const char *server_id, uint32_t arg10,
                              const char *log_body);
bool ConnLog_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t log_owner, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass,
                               const char *server_id, uint32_t arg10, uint32_t arg11, const char *log_body);

// P2pInit: asks the platform to bring client and device together. With auth type 2 the
// short NAT information (UPnP status, address, NAT type, the local IP, outside IP) goes
// along.
bool P2pInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                               const char *device_hid, const char *user_name, const char *user_pass, const char *req_id,
                               const char *local_ip, uint32_t local_port, uint32_t arg11, uint32_t upnp_status,
                               const char *upnp_ipaddr, uint32_t nat_type, const char *outside_ip);
bool P2pInit_RpcResponse_decode(P2pInit_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool P2pInfo_RpcRequest_decode(P2pInfo_RpcRequest *req, const orva_rpc_bodybuf *body);
bool P2pConn_RpcRequest_encode(orva_rpc_bodybuf *body, const char *security_key);
bool P2pConn_RpcRequest_decode(P2pConn_RpcRequest *req, const orva_rpc_bodybuf *body);

// RelayInit: a user asks the relay for a device (req_id); a device also passes its key.
bool RelayInit_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id,
                                 const char *device_hid, const char *user_name, const char *user_pass,
                                 const char *req_id, const char *security_key);
bool RelayInit_RpcResponse_decode(RelayInit_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// LocalAuth: LAN login name and password (384 characters each at most).
bool LocalAuth_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass);
bool LocalAuth_RpcRequest_decode(LocalAuth_RpcRequest *req, const orva_rpc_bodybuf *body);
// The device's answer: auth code 0 accepted; the key may be NULL (left out).
bool LocalAuth_RpcResponse_encode(orva_rpc_bodybuf *body, uint32_t auth_code, const char *security_key);
bool LocalAuth_RpcResponse_decode(LocalAuth_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// EchoTest: the client's confirmation carries the response form (ans_msg).
bool EchoTest_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg);
bool EchoTest_RpcResponse_decode(EchoTest_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool EchoTest_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg);
bool EchoTest_RpcRequest_decode(EchoTest_RpcRequest *req, const orva_rpc_bodybuf *body);

// MsInit: opens a media-server session for one device; user and password may be NULL.
bool MsInit_RpcRequest_encode(orva_rpc_bodybuf *body, const char *user_name, const char *user_pass, const char *req_id);
bool MsInit_RpcResponse_decode(MsInit_RpcResponse *rsp, const orva_rpc_bodybuf *body);

bool Byebye_RpcRequest_encode(orva_rpc_bodybuf *body);
bool P2pHb_RpcRequest_encode(orva_rpc_bodybuf *body, uint32_t auth_type, const char *device_id, const char *device_hid,
                             const char *user_name, const char *user_pass, uint32_t arg6);
bool P2pHb_RpcResponse_decode(P2pHb_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool P2pTrans_RpcRequest_decode(P2pTrans_RpcRequest *req, const orva_rpc_bodybuf *body);
bool RelayTrans_RpcRequest_decode(RelayTrans_RpcRequest *req, const orva_rpc_bodybuf *body);
bool LogCollect_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_msg);
bool LogCollect_RpcRequest_decode(LogCollect_RpcRequest *req, const orva_rpc_bodybuf *body);
bool LogCollect_RpcResponse_encode(orva_rpc_bodybuf *body, const char *ans_msg);
bool LogCollect_RpcResponse_decode(LogCollect_RpcResponse *rsp, const orva_rpc_bodybuf *body);

// LAN search messages. device_id NULL leaves it out (every device answers).
bool SearchDevice_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id);
bool SearchDevice_RpcRequest_decode(SearchDevice_RpcRequest *req, const orva_rpc_bodybuf *body);
bool SearchNVR_RpcRequest_encode(orva_rpc_bodybuf *body, const char *device_id);
bool SearchNVR_RpcRequest_decode(SearchNVR_RpcRequest *req, const orva_rpc_bodybuf *body);
bool SearchDevice_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp);
bool SearchDevice_RpcResponse_decode(SearchDevice_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool SearchNVR_RpcResponse_encode(orva_rpc_bodybuf *body, const SearchDevice_RpcResponse *rsp);
bool SearchNVR_RpcResponse_decode(SearchDevice_RpcResponse *rsp, const orva_rpc_bodybuf *body);
bool SearchApp_RpcRequest_encode(orva_rpc_bodybuf *body, const char *check_str, const char *device_id);
bool SearchApp_RpcRequest_decode(SearchApp_RpcRequest *req, const orva_rpc_bodybuf *body);
