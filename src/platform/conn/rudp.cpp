#include "conn/rudp.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "runtime/log.h"

namespace {

uint32_t backlog_locked(ENetPeer *peer) {
  uint32_t total = 0;
  for (ENetListIterator it = enet_list_begin(&peer->outgoingCommands); it != enet_list_end(&peer->outgoingCommands);
       it = enet_list_next(it)) {
    auto *cmd = reinterpret_cast<ENetOutgoingCommand *>(it);
    total += cmd->fragmentLength;
  }
  return total;
}

// Sends the connect command of an existing peer once more, without asking for an
// acknowledgement, with the parameters of the first one.
void resend_connect(ENetHost *host, ENetPeer *peer) {
  ENetProtocol command;
  std::memset(&command, 0, sizeof command);
  command.header.command = ENET_PROTOCOL_COMMAND_CONNECT;
  command.header.channelID = 0xFF;
  command.connect.outgoingPeerID = ENET_HOST_TO_NET_16(peer->incomingPeerID);
  command.connect.incomingSessionID = peer->incomingSessionID;
  command.connect.outgoingSessionID = peer->outgoingSessionID;
  command.connect.mtu = ENET_HOST_TO_NET_32(peer->mtu);
  command.connect.windowSize = ENET_HOST_TO_NET_32(peer->windowSize);
  command.connect.channelCount = ENET_HOST_TO_NET_32(peer->channelCount);
  command.connect.incomingBandwidth = ENET_HOST_TO_NET_32(host->incomingBandwidth);
  command.connect.outgoingBandwidth = ENET_HOST_TO_NET_32(host->outgoingBandwidth);
  command.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(peer->packetThrottleInterval);
  command.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(peer->packetThrottleAcceleration);
  command.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(peer->packetThrottleDeceleration);
  command.connect.connectID = peer->connectID;
  command.connect.data = ENET_HOST_TO_NET_32(0);
  enet_peer_queue_outgoing_command(peer, &command, nullptr, 0, 0);
}

void close_wake(orvarudp *rudp) {
  if (rudp->wake_fd >= 0) ::close(rudp->wake_fd);
  rudp->wake_fd = -1;
  rudp->waiting.store(0);
  rudp->interrupted.store(0);
}

void wake(orvarudp *rudp) {
  const uint64_t one = 1;
  // The counter is drained by every wait; a full counter already wakes it.
  ssize_t w = ::write(rudp->wake_fd, &one, sizeof one);
  (void)w;
}

void destroy_host(orvarudp *rudp) {
  if (rudp->host) enet_host_destroy(rudp->host);
  rudp->host = nullptr;
  rudp->peer = nullptr;
}

// The record's lock and wake counter: last, once nobody holds the lock.
void release_record(orvarudp *rudp) {
  delete rudp->mutex;
  rudp->mutex = nullptr;
  close_wake(rudp);
}

void drop_host(orvarudp *rudp) {
  destroy_host(rudp);
  release_record(rudp);
}

// Milliseconds (at most cap) until ENet has work of its own for the host, as its service
// would find it: 0 for an event to hand out, an acknowledgement to send, or queued
// messages with nothing in flight; else the earliest retransmit time-out while reliable
// messages are in flight (later queued ones wait for their acknowledgements), or the ping
// of a quiet peer. *timer tells whether the result is ENet's deadline rather than cap.
uint32_t next_due_locked(orvarudp *rudp, uint32_t cap, bool *timer) {
  *timer = true;
  ENetHost *host = rudp->host;
  ENetPeer *peer = rudp->peer;
  if (!enet_list_empty(&host->dispatchQueue)) return 0;
  // Connect and disconnect handshakes keep the short step their callers expect.
  if (!peer || peer->state != ENET_PEER_STATE_CONNECTED) return std::min<uint32_t>(cap, 5);
  if (!enet_list_empty(&peer->acknowledgements)) return 0;
  enet_uint32 due;
  if (!enet_list_empty(&peer->sentReliableCommands)) {
    due = peer->nextTimeout;
  } else if (!enet_list_empty(&peer->outgoingCommands) || !enet_list_empty(&peer->sentUnreliableCommands)) {
    return 0;
  } else {
    due = peer->lastReceiveTime + peer->pingInterval;
  }
  // ENet's clock wraps: a difference of a day or more means "already past".
  const enet_uint32 left = due - enet_time_get();
  if (left == 0 || left >= 86400000u) return 0;
  if (left > cap) {
    *timer = false;
    return cap;
  }
  return left;
}

bool make_host(orvarudp *rudp, uint32_t local_ip, uint16_t local_port, uint32_t peer_ip, uint16_t peer_port,
               const char *fn) {
  rudp->wake_fd = -1;
  rudp->waiting.store(0);
  rudp->interrupted.store(0);
  rudp->mutex = new (std::nothrow) std::mutex;
  if (!rudp->mutex) return false;
  rudp->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (rudp->wake_fd < 0) {
    dbg("%s failed orvarudp_error_1\n", fn);
    delete rudp->mutex;
    rudp->mutex = nullptr;
    return false;
  }
  rudp->local_ip = htonl(local_ip);
  rudp->local_port = local_port;
  rudp->peer_ip = htonl(peer_ip);
  rudp->peer_port = peer_port;
  rudp->queued = 0;
  ENetAddress addr;
  addr.host = rudp->local_ip;
  addr.port = local_port;
  rudp->host = enet_host_create(&addr, 1, 1, 0, 0);
  if (!rudp->host) {
    dbg("%s failed orvarudp_error_1\n", fn);
    delete rudp->mutex;
    rudp->mutex = nullptr;
    close_wake(rudp);
    return false;
  }
  return true;
}

}  // namespace

int orvarudp_init(void) { return enet_initialize(); }

void orvarudp_deinit(void) { enet_deinitialize(); }

int orvarudp_client_create_and_connect(orvarudp *rudp, uint32_t local_ip, uint16_t local_port, uint32_t peer_ip,
                                       uint16_t peer_port, uint32_t timeout_ms) {
  const char *fn = __func__;
  if (!rudp) return -1;
  if (rudp->in_use.load()) return 0;
  if (!make_host(rudp, local_ip, local_port, peer_ip, peer_port, fn)) return -1;
  const uint32_t tries = (timeout_ms + ORVA_RUDP_TRY_MS - 1) / ORVA_RUDP_TRY_MS;
  ENetAddress peer_addr;
  peer_addr.host = rudp->peer_ip;
  peer_addr.port = peer_port;
  for (uint32_t t = 0; t < tries; ++t) {
    ENetEvent ev;
    int r;
    {
      std::lock_guard<std::mutex> lock(*rudp->mutex);
      if (t == 0) {
        rudp->peer = enet_host_connect(rudp->host, &peer_addr, 1, 0);
        if (!rudp->peer) {
          dbg("%s failed no peer slot\n", fn);
          break;
        }
      } else {
        resend_connect(rudp->host, rudp->peer);
      }
      r = enet_host_service(rudp->host, &ev, ORVA_RUDP_TRY_MS);
    }
    if (r == 0) continue;
    if (r > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) {
      rudp->in_use.store(1);
      dbg("%s connected\n", fn);
      return 0;
    }
    if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(ev.packet);
      dbg("%s failed ORVARUDP_TYPE_RECEIVE return\n", fn);
    } else if (r > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) {
      dbg("%s failed ORVARUDP_TYPE_DISCONNECT return\n", fn);
    } else {
      dbg("%s failed event[%d] result[%d]\n", fn, r > 0 ? static_cast<int>(ev.type) : -1, r);
    }
    drop_host(rudp);
    return -1;
  }
  if (rudp->host) dbg("%s failed, timeout\n", fn);
  drop_host(rudp);
  return -1;
}

int orvarudp_server_create_and_accept(orvarudp *rudp, uint32_t local_ip, uint16_t local_port, uint32_t peer_ip,
                                      uint16_t peer_port, uint32_t timeout_ms) {
  const char *fn = __func__;
  if (!rudp) return -1;
  if (rudp->in_use.load()) return 0;
  if (!make_host(rudp, local_ip, local_port, peer_ip, peer_port, fn)) return -1;
  ENetEvent ev;
  int r;
  {
    std::lock_guard<std::mutex> lock(*rudp->mutex);
    r = enet_host_service(rudp->host, &ev, timeout_ms);
  }
  if (r > 0 && ev.type == ENET_EVENT_TYPE_CONNECT) {
    rudp->peer = ev.peer;
    rudp->in_use.store(1);
    return 0;
  }
  if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
  dbg("%s failed event[%d]\n", fn, r > 0 ? static_cast<int>(ev.type) : r);
  drop_host(rudp);
  return -1;
}

int orvarudp_send(orvarudp *rudp, const void *data, int len) {
  if (!rudp) {
    dbg("orvarudp_send rudp is invalid\n");
    return -1;
  }
  if (!data || len <= 0 || !rudp->in_use.load()) return -1;
  ENetPacket *packet = enet_packet_create(data, static_cast<size_t>(len), ENET_PACKET_FLAG_RELIABLE);
  if (!packet) return -1;
  std::lock_guard<std::mutex> lock(*rudp->mutex);
  if (!rudp->in_use.load() || !rudp->peer) {
    enet_packet_destroy(packet);
    return -1;
  }
  // The running sum only grows while ENet only sends: count exactly when it says full.
  if (rudp->queued + static_cast<uint32_t>(len) > ORVA_RUDP_BACKLOG_MAX) rudp->queued = backlog_locked(rudp->peer);
  if (rudp->queued + static_cast<uint32_t>(len) > ORVA_RUDP_BACKLOG_MAX) {
    enet_packet_destroy(packet);
    dbg("\33[31morvarudp_send WARING BUFFER_EXHAUSTED(1M)\33[0m\n");
    return -2;
  }
  const bool idle = enet_list_empty(&rudp->peer->outgoingCommands);
  if (enet_peer_send(rudp->peer, 0, packet) != 0) {
    enet_packet_destroy(packet);
    return -1;
  }
  rudp->queued += static_cast<uint32_t>(len);
  // A message after a quiet spell leaves at once instead of waiting for the reader's
  // next service; a burst queues behind it and leaves with the services.
  if (idle) enet_host_flush(rudp->host);
  // A reader asleep until ENet's next deadline recomputes it: this message may need a
  // service (queued behind others) or brings a retransmit time-out of its own.
  if (rudp->waiting.load()) wake(rudp);
  return 0;
}

int orvarudp_wait(orvarudp *rudp, uint32_t max_ms) {
  if (!rudp || !rudp->in_use.load() || !rudp->mutex) return -1;
  ENetSocket sock;
  uint32_t ms;
  bool timer;
  {
    std::lock_guard<std::mutex> lock(*rudp->mutex);
    if (!rudp->in_use.load() || !rudp->host || rudp->interrupted.load()) return -1;
    ms = next_due_locked(rudp, max_ms, &timer);
    if (ms == 0) return timer ? 1 : 0;
    sock = rudp->host->socket;
    rudp->waiting.store(1);  // under the lock: a send from here on wakes the poll below
  }
  pollfd p[2] = {{sock, POLLIN, 0}, {rudp->wake_fd, POLLIN, 0}};
  int r = ::poll(p, 2, static_cast<int>(ms));
  rudp->waiting.store(0);
  if (r > 0 && (p[1].revents & POLLIN)) {
    uint64_t n;
    ssize_t got = ::read(rudp->wake_fd, &n, sizeof n);
    (void)got;
  }
  if (rudp->interrupted.load() || !rudp->in_use.load()) return -1;
  if (r > 0) return 1;
  if (r < 0) return errno == EINTR ? 0 : -1;
  return timer ? 1 : 0;
}

void orvarudp_interrupt(orvarudp *rudp) {
  if (!rudp || !rudp->mutex) return;
  std::lock_guard<std::mutex> lock(*rudp->mutex);
  rudp->interrupted.store(1);
  if (rudp->wake_fd >= 0) wake(rudp);
}

int orvarudp_recv(orvarudp *rudp, void *buf, int size) {
  if (!rudp || !buf || size <= 0) return -2;
  if (!rudp->in_use.load()) return -1;
  ENetEvent ev;
  int r;
  {
    std::lock_guard<std::mutex> lock(*rudp->mutex);
    if (!rudp->in_use.load() || !rudp->host) return -1;
    r = enet_host_service(rudp->host, &ev, 0);
    if (r == 0) {
      // Nothing yet: wait up to 5 ms for the socket without holding the lock, so that
      // sends are not held up meanwhile, then service once more.
      ENetSocket sock = rudp->host->socket;
      rudp->mutex->unlock();
      enet_uint32 cond = ENET_SOCKET_WAIT_RECEIVE | ENET_SOCKET_WAIT_INTERRUPT;
      enet_socket_wait(sock, &cond, 5);
      rudp->mutex->lock();
      if (!rudp->in_use.load() || !rudp->host) return -1;
      r = enet_host_service(rudp->host, &ev, 0);
    }
  }
  if (r <= 0) return -3;
  switch (ev.type) {
    case ENET_EVENT_TYPE_RECEIVE: {
      size_t n = ev.packet->dataLength;
      if (n > static_cast<size_t>(size)) {
        dbg("orvarudp_recv faild packet->Length[%zd] is too big[%u]\n", n, static_cast<unsigned>(size));
        enet_packet_destroy(ev.packet);
        return -2;
      }
      std::memcpy(buf, ev.packet->data, n);
      enet_packet_destroy(ev.packet);
      return static_cast<int>(n);
    }
    case ENET_EVENT_TYPE_CONNECT: return -4;
    case ENET_EVENT_TYPE_DISCONNECT: rudp->in_use.store(0); return -1;
    default: dbg("orvarudp_recv unknown event[%d]\n", static_cast<int>(ev.type)); return -3;
  }
}

int orvarudp_disconnect(orvarudp *rudp) {
  if (!rudp || !rudp->mutex) return 0;
  int result = -1;
  {
    std::lock_guard<std::mutex> lock(*rudp->mutex);
    // A session the peer already ended has nothing to say goodbye to.
    if (!rudp->in_use.exchange(0)) {
      result = 0;
      if (rudp->peer) enet_peer_reset(rudp->peer);
      rudp->peer = nullptr;
    }
    if (rudp->peer) enet_peer_disconnect(rudp->peer, 0);
    ENetEvent ev;
    while (rudp->host && rudp->peer && enet_host_service(rudp->host, &ev, 1000) > 0) {
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
        result = 0;
        break;
      }
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        enet_packet_destroy(ev.packet);
      } else {
        dbg("orvarudp_disconnect event[%d]\n", static_cast<int>(ev.type));
      }
    }
    destroy_host(rudp);
  }
  release_record(rudp);
  return result;
}

uint32_t orvarudp_backlog(orvarudp *rudp) {
  if (!rudp || !rudp->mutex) return 0;
  std::lock_guard<std::mutex> lock(*rudp->mutex);
  return rudp->peer ? backlog_locked(rudp->peer) : 0;
}
