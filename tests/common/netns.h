// Network namespaces for socket tests. scripts/netns-run puts every socket test in a
// fresh namespace; with --lan it also links a peer namespace by a veth pair:
//   test side  ORVA_LAN_ADDR  (10.213.0.1/24, default route via the peer)
//   peer side  ORVA_PEER_ADDR (10.213.0.2/24), entered through ORVA_PEER_NETNS
// Network namespaces are per thread, so simulated devices can live on threads that
// entered the peer namespace.
#pragma once
#include <functional>
#include <string>
#include <thread>

namespace orvatest {

bool inTestNetns();      // true under scripts/netns-run
bool hasLanPeer();       // true under scripts/netns-run --lan
std::string lanAddr();   // this namespace's veth address
std::string peerAddr();  // the peer namespace's veth address

// Runs fn on a new thread that first entered the peer namespace. Fails the test
// (and returns a finished thread) when there is no peer.
std::thread runInPeer(std::function<void()> fn);

// Runs fn on a new thread inside a brand-new, unconnected namespace (loopback up).
std::thread runInIsolatedNetns(std::function<void()> fn);

// Moves the calling thread into the namespace at path (e.g. /proc/<pid>/ns/net).
bool enterNetns(const std::string &path);

}  // namespace orvatest
