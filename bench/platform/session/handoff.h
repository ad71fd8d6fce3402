// The anchor of the session benches: a bare loopback hand-off, one message to a peer
// thread over TCP on 127.0.0.1 (no delay) and its answer of the same size, with nothing on
// top; and the interleaving of a measured call with it.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace sessionbench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

inline bool readAll(int fd, uint8_t *buf, size_t n) {
  for (size_t got = 0; got < n;) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r <= 0) return false;
    got += size_t(r);
  }
  return true;
}

inline bool writeAll(int fd, const uint8_t *buf, size_t n) {
  for (size_t put = 0; put < n;) {
    const ssize_t r = ::write(fd, buf + put, n - put);
    if (r <= 0) return false;
    put += size_t(r);
  }
  return true;
}

// A TCP connection on 127.0.0.1 without delay: its two ends.
inline void tcpPair(int *client, int *server) {
  int lst = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t alen = sizeof a;
  ::bind(lst, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(lst, 1);
  ::getsockname(lst, reinterpret_cast<sockaddr *>(&a), &alen);
  *client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(*client, reinterpret_cast<sockaddr *>(&a), sizeof a);
  *server = ::accept(lst, nullptr, nullptr);
  ::close(lst);
  int one = 1;
  ::setsockopt(*client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(*server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

class Handoff {
 public:
  static constexpr size_t kMsg = 64;  // a message the size of a small command and its answer
  Handoff() {
    tcpPair(&client_, &server_);
    peer_ = std::thread([this] {
      uint8_t buf[kMsg];
      while (readAll(server_, buf, kMsg))
        if (::write(server_, buf, kMsg) != ssize_t(kMsg)) break;
    });
  }
  ~Handoff() {
    ::shutdown(client_, SHUT_RDWR);
    peer_.join();
    ::close(client_);
    ::close(server_);
  }
  // One hand-off and its answer: microseconds, or -1.
  double once() {
    uint8_t buf[kMsg] = {1};
    const auto t0 = std::chrono::steady_clock::now();
    if (::write(client_, buf, kMsg) != ssize_t(kMsg) || !readAll(client_, buf, kMsg)) return -1;
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }

 private:
  int client_ = -1, server_ = -1;
  std::thread peer_;
};

}  // namespace sessionbench
