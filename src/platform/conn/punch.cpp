// UDP hole punching: the P2P worker, one punch attempt and its receiving thread.
//
// Nothing on the punch socket is believed before it is checked: a P2pConn must come from
// one of the device's addresses (its port may be another one its NAT chose) and carry the
// session's key (a request) or our transaction id (an answer). Only such a datagram moves
// the address the requests go to.
#include <chrono>
#include <cstring>

#include "conn/platmsg.h"
#include "conn/remote.h"
#include "conn/roads.h"
#include "runtime/log.h"
#include "runtime/platform.h"
#include "runtime/sockets.h"

namespace {

// Upper bound, in milliseconds, given to the reliable-UDP connect once a punch has succeeded.
constexpr uint32_t kRudpConnectMs = 3000;
// Pause between two P2pConn requests. The wait ends early as soon as the receiving thread sets
// done.
constexpr auto kRequestGap = std::chrono::milliseconds(50);

// Packs an address and a port into one 64-bit value, so peer is read and replaced as a whole by
// the two threads. The address sits above the low 16 port bits; for example, ip 0x0A000001 with
// port 0x1F40 gives 0x0A0000011F40.
uint64_t pack(uint32_t ip, uint16_t port) { return (static_cast<uint64_t>(ip) << 16) | port; }
uint32_t packed_ip(uint64_t v) { return static_cast<uint32_t>(v >> 16); }
uint16_t packed_port(uint64_t v) { return static_cast<uint16_t>(v & 0xffff); }

// Copies at most size-1 bytes and always ends the text with a 0. A null src gives an empty text,
// and size must be at least 1.
void copy_text(char *dst, size_t size, const char *src) {
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Only the address is compared, not the port. A zero ip never matches, so a device address that is
// unset cannot let a datagram through.
bool from_device(const orvap2ppunch *p, uint32_t ip) {
  return ip != 0 && (ip == p->device_ips[0] || ip == p->device_ips[1]);
}

// success is stored before done, so whoever sees done also sees the outcome. done is set under
// done_mu, so the waiter in orvap2ptrypeer cannot check the flag and then miss the notify.
void finish(orvap2ppunch *p, bool success) {
  if (success) p->success.store(1);
  {
    std::lock_guard<std::mutex> l(p->done_mu);
    p->done.store(1);
  }
  p->done_cv.notify_all();
}

// A P2pInit answer that the P2P server's datagram brought after the worker took over the
// socket: handed to the negotiation through the record.
void take_late_init(orvap2ppunch *p, const orva_rpc_RpcHeader &h, uint32_t ip, uint16_t port) {
  // Only the first answer is taken. It must come from the P2P server's address and port and carry
  // the P2pInit request's transaction id; an undecodable body is dropped.
  orvaconn *conn = p->conn;
  if (!conn || conn->p2pinit_received.load() || ip != conn->p2p_srv_ip || port != conn->p2p_srv_port ||
      h.trans_id != conn->p2pinit_trans)
    return;
  orva_rpc_bodybuf b;
  P2pInit_RpcResponse rsp;
  std::memset(&rsp, 0, sizeof rsp);
  if (orva_rpc_body_open(&h, &b) != ORVA_BODY_OK || !P2pInit_RpcResponse_decode(&rsp, &b)) return;
  // The answer is written before the flag is stored, so a reader that sees p2pinit_received finds
  // it in place.
  conn->p2pinit = rsp;
  conn->p2pinit_received.store(1);
  orvaconn_wake(conn);
}

}  // namespace

// The pair is refused when either side has a dynamic IP, when one side is a restricted-port cone
// and the other symmetric (in either order), or when both are symmetric. Every other pair may
// punch.
bool orvaconn_nat_pair_refused(int32_t own, int32_t device) {
  if (own == ORVA_NAT_DYNAMIC_IP || device == ORVA_NAT_DYNAMIC_IP) return true;
  if (own == ORVA_NAT_RESTRICTED_PORT_CONE && device == ORVA_NAT_SYMMETRIC) return true;
  if (own == ORVA_NAT_SYMMETRIC && (device == ORVA_NAT_RESTRICTED_PORT_CONE || device == ORVA_NAT_SYMMETRIC))
    return true;
  return false;
}

// The same budget variable is passed to every orvaselect call. The loop ends with finish(p, false)
// when orvaselect returns 0 or less, or when the connection layer is stopping; otherwise it ends
// only through readiness.
void *th_p2ppunrecv(void *arg) {
  auto *p = static_cast<orvap2ppunch *>(arg);
  uint32_t budget = p->budget_us;
  orva_rpc_msgbuf in;
  while (!orvaconn_stopping()) {
    int r = orvaselect(p->sock, &budget);
    if (r <= 0) break;
    uint32_t ip = 0;
    uint16_t port = 0;
    int n = orvaconn_recv_datagram(p->sock, &in, &ip, &port);
    // A failed receive is treated as passing: a 1 ms sleep keeps the loop from spinning.
    if (n < 0) {
      platform_sleep_ms(1);
      continue;
    }
    if (n == 0) continue;
    orva_rpc_RpcHeader h;
    if (!orva_rpc_RpcHeader_decode(&h, &in) || (h.has_code && h.code != 0)) continue;
    if (std::strcmp(h.method, "P2pInit") == 0 && h.rpc_type == ORVA_RPC_RESPONSE) {
      take_late_init(p, h, ip, port);
      continue;
    }
    if (std::strcmp(h.method, ORVA_METHOD_P2PCONN) != 0) {
      dbg("recv unknown method: %s[%u]\n", h.method, h.rpc_type);
      continue;
    }
    char ipt[16];
    orva_ip_to_text(ip, ipt);
    if (!from_device(p, ip)) {
      dbg("th_p2ppunrecv P2pConn from %s:%u is not the device, ignored\n", ipt, static_cast<unsigned>(port));
      continue;
    }
    if (h.rpc_type == ORVA_RPC_REQUEST) {
      // Each attempt answers the device's requests until one batch of answers has gone out. Later
      // requests are ignored.
      if (p->answers_sent) continue;
      orva_rpc_bodybuf b;
      P2pConn_RpcRequest req;
      std::memset(&req, 0, sizeof req);
      if (orva_rpc_body_open(&h, &b) != ORVA_BODY_OK || !P2pConn_RpcRequest_decode(&req, &b)) continue;
      if (std::strcmp(req.security_key, p->security_key) != 0) {
        dbg("peer's security_key[%s] not matched[%s]\n", "***", "***");  // neither key is logged
        continue;
      }
      // The requests follow the port the device's NAT actually used. If the planned port is 40000
      // and the request arrives from 40123, later requests go to 40123.
      if (pack(ip, port) != p->peer.load()) {
        dbg("recvdata from unknown host(port) %s:%u\n", ipt, static_cast<unsigned>(port));
        p->peer.store(pack(ip, port));
      }
      orva_rpc_bodybuf empty;
      std::memset(&empty, 0, sizeof empty);
      orva_rpc_msgbuf ans;
      std::memset(&ans, 0, sizeof ans);
      // The answer has an empty body and echoes the request's trans_id and encrypt_flag, which is
      // what the device matches on.
      if (!orva_rpc_RpcHeader_encode(&ans, ORVA_RPC_VERSION, ORVA_METHOD_P2PCONN, ORVA_RPC_RESPONSE, 0, "", &empty,
                                     h.trans_id, h.encrypt_flag))
        continue;
      bool last_ok = false;
      {
        // send_mu keeps these answers and the requests in orvap2ptrypeer from being sent on the
        // socket at the same time.
        std::lock_guard<std::mutex> l(p->send_mu);
        for (uint32_t i = 0; i < p->ans_count; ++i)
          last_ok = orvasendudpmsg(p->sock, ans.buf, static_cast<int>(ans.len), ip, port) == 0;
      }
      // Only the last of the ans_count sends decides whether the answer counts as sent. If it
      // fails, the next request is answered again.
      if (last_ok) p->answers_sent = true;
      // The link is ready only both ways: we answered the device's request and it answered ours.
      if (p->answers_sent && p->answer_received) {
        dbg("p2p connection is ready\n");
        finish(p, true);
        return nullptr;
      }
    } else if (h.rpc_type == ORVA_RPC_RESPONSE) {
      // Answers to another attempt's request, such as the LAN try before the outside one, carry
      // another trans_id and are ignored.
      if (h.trans_id != p->trans_id || h.encrypt_flag != p->encrypt_flag) {
        dbg("th_p2ppunrecv P2pConn answer with trans_id[%u] flag[%u] not ours, ignored\n", h.trans_id, h.encrypt_flag);
        continue;
      }
      p->answer_received = true;
      if (pack(ip, port) != p->peer.load()) {
        dbg("recvdata from unknown host(port) %s:%u\n", ipt, static_cast<unsigned>(port));
        p->peer.store(pack(ip, port));
      }
      if (p->answers_sent) {
        dbg("p2p connection is ready\n");
        finish(p, true);
        return nullptr;
      }
    }
  }
  finish(p, false);
  return nullptr;
}

uint8_t orvap2ptrypeer(orvap2ppunch *p) {
  if (!p || p->sock < 0) return 0;
  // Per-attempt state is reset before the receiving thread starts, because that thread reads it. A
  // fresh trans_id per attempt keeps answers from being mixed up between attempts.
  p->trans_id = orva_next_trans_id();
  p->done.store(0);
  p->success.store(0);
  p->answers_sent = false;
  p->answer_received = false;
  orva_rpc_bodybuf body;
  std::memset(&body, 0, sizeof body);
  orva_rpc_msgbuf msg;
  std::memset(&msg, 0, sizeof msg);
  if (!P2pConn_RpcRequest_encode(&body, p->security_key) ||
      !orva_rpc_RpcHeader_encode(&msg, ORVA_RPC_VERSION, ORVA_METHOD_P2PCONN, ORVA_RPC_REQUEST, 0, "", &body,
                                 p->trans_id, p->encrypt_flag)) {
    dbg("orvap2ptrypeer P2pConn encode failed\n");
    return 0;
  }
  // The thread starts only once the request is encoded. If it cannot be created, 0 is returned
  // without sending anything.
  const pthread_t th = platform_thread_create(th_p2ppunrecv, p);
  if (!th) {
    dbg("orvap2ptrypeer pthread_create th_p2ppunrecv failed\n");
    return 0;
  }
  for (uint32_t i = 0; i < p->req_count && !p->done.load(); ++i) {
    {
      std::lock_guard<std::mutex> l(p->send_mu);
      // peer is reread every round, so an address the receiver has moved to is used from the next
      // request on.
      const uint64_t peer = p->peer.load();
      orvasendudpmsg(p->sock, msg.buf, static_cast<int>(msg.len), packed_ip(peer), packed_port(peer));
    }
    std::unique_lock<std::mutex> l(p->done_mu);
    p->done_cv.wait_for(l, kRequestGap, [&] { return p->done.load() != 0; });
  }
  // After the last request, this waits for the receiver to finish, either by readiness or by its
  // select budget running out. Its finish decides the result.
  platform_thread_join(th);
  return p->success.load();
}

void *conn_natp2p(void *arg) {
  auto *conn = static_cast<orvaconn *>(arg);
  const char *fn = __func__;
  dbg("%s:[%lu] start\n", fn, static_cast<unsigned long>(pthread_self()));
  orvausrconn *cand = &conn->cand_p2p;
  const orva_natinfo own = orvaconn_nat_info();
  const P2pInfoData &info = conn->p2pinfo.p2p_info;
  const uint32_t dev_out = orva_ip_from_text(info.p2p_ipaddr);
  const uint32_t dev_lan = orva_ip_from_text(info.local_ip);

  orvap2ppunch p;
  p.sock = conn->punch_sock;
  p.encrypt_flag = orvaconn_encrypt_flag();
  copy_text(p.security_key, sizeof p.security_key, info.security_key);
  p.device_ips[0] = dev_out;
  p.device_ips[1] = dev_lan;
  p.conn = conn;

  // From here on the socket is nobody's: closed, or its port handed to reliable UDP.
  auto release = [&] {
    orvaclosesock(conn->punch_sock);
    conn->punch_sock = -1;
    conn->punch_owner.store(2);
    orvaconn_wake(conn);
  };
  auto fail = [&]() -> void * {
    cand->ready.store(0);
    conn->p2p_failed.store(1);
    dbg("%s:[%lu] end, failed\n", fn, static_cast<unsigned long>(pthread_self()));
    return nullptr;
  };

  // The P2P server sees an outside address different from ours, so the NAT information is stale.
  // It is invalidated and this attempt gives up.
  if (conn->p2pinit_received.load() && conn->p2pinit.has_wan_ip &&
      orva_ip_from_text(conn->p2pinit.wan_ip) != own.outside_ip) {
    dbg("%s the P2P server sees another outside address: the NAT check runs again\n", fn);
    orvaconn_nat_invalidate();
    release();
    return fail();
  }
  bool ok = false;
  uint32_t conn_type = ORVA_CONN_P2P_OUTSIDE;
  // The same outside address means both sides are behind one NAT, so the LAN address is tried
  // first. A port above 65535 or a zero address skips that try.
  if (own.outside_ip != 0 && own.outside_ip == dev_out) {
    // Behind the same NAT: the device's LAN address first.
    p.peer.store(pack(dev_lan, static_cast<uint16_t>(info.local_port)));
    p.budget_us = 1000000;
    if (dev_lan && info.local_port <= 65535 && orvap2ptrypeer(&p)) {
      ok = true;
      conn_type = ORVA_CONN_P2P_LAN;
    }
  } else if (orvaconn_nat_pair_refused(own.nat_type, static_cast<int32_t>(conn->p2pinfo.nat_info.nat_type))) {
    dbg("srcNat and dstNat between  can not punch ...!\n");
    release();
    return fail();
  }
  if (!ok) {
    // The outside address is tried after a failed LAN try, or straight away when the NATs differ.
    p.peer.store(pack(dev_out, static_cast<uint16_t>(info.p2p_port)));
    p.budget_us = 1000000;
    ok = dev_out && info.p2p_port <= 65535 && orvap2ptrypeer(&p);
    conn_type = ORVA_CONN_P2P_OUTSIDE;
  }
  if (!ok) {
    dbg("tryoutsideIp failed\n");
    release();
    return fail();
  }

  // peer is read after the punch, so it may be the address the receiver moved to rather than the
  // one planned.
  const uint64_t peer = p.peer.load();
  cand->sock = conn->punch_sock;
  cand->sock_type = ORVA_SOCK_RUDP;
  cand->conn_type = conn_type;
  cand->peer_ip = packed_ip(peer);
  cand->peer_port = packed_port(peer);
  cand->local_ip = conn->local_ip;
  cand->local_port = static_cast<uint16_t>(conn->local_port);
  copy_text(cand->security_key, sizeof cand->security_key, info.security_key);
  // The punch socket is closed before the reliable-UDP client is made on the same local address
  // and port.
  release();
  if (orvarudp_client_create_and_connect(&cand->rudp, conn->local_ip, static_cast<uint16_t>(conn->local_port),
                                         cand->peer_ip, cand->peer_port, kRudpConnectMs) != 0) {
    dbg("%s orvarudp_client_create_and_connect failed\n", fn);
    return fail();
  }
  // If the connection was already decided meanwhile, the new link is closed and the candidate
  // stays not ready.
  if (conn->decided.load()) {
    orvarudp_disconnect(&cand->rudp);
    cand->ready.store(0);
  } else {
    cand->ready.store(1);
  }
  dbg("%s:[%lu] end, punched (type %u)\n", fn, static_cast<unsigned long>(pthread_self()), conn_type);
  return nullptr;
}
