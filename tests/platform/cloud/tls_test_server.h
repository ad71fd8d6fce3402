// A small TLS server for the transport tests, on OpenSSL (a different TLS stack from the
// client's). Connections are served one after another on the server's thread by a handler.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "simprocess.h"  // testCaFile

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace orvatest {

class TlsSession {
 public:
  TlsSession(SSL *ssl, int fd, int stop_fd) : ssl_(ssl), fd_(fd), stop_fd_(stop_fd) {}
  // Reads one HTTP request (head and Content-Length body); false when the peer closed.
  bool readRequest(std::string *request);
  // Reads whatever bytes come next (at most max); false on close.
  bool readSome(std::string *out, size_t max = 65536);
  // After a read that returned false: whether the peer ended with a close_notify.
  bool closedInOrder() const { return closed_in_order_; }
  bool write(const std::string &data);
  // Ends the sending side in order: a close_notify, the session still read.
  void closeNotify();
  // Waits until the peer closes or the server stops.
  void waitForClose();
  // Waits until the server stops, reading nothing (the peer's sends back up).
  void waitForStop();
  int fd() const { return fd_; }

 private:
  bool waitReadable();
  SSL *ssl_;
  int fd_;
  int stop_fd_;
  bool closed_in_order_ = false;
};

class TlsTestServer {
 public:
  using Handler = std::function<void(TlsSession &)>;
  // Serves on ip:port with the PEM certificate chain and key given.
  TlsTestServer(const std::string &ip, unsigned short port, const std::string &cert_pem, const std::string &key_pem,
                Handler handler);
  ~TlsTestServer();
  bool ok() const { return listen_fd_ >= 0; }
  int connections() const { return connections_.load(); }

 private:
  void run();
  SSL_CTX *ctx_ = nullptr;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  Handler handler_;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace orvatest
