/*
 * Serves TLS test connections with OpenSSL. The constructor loads the certificate chain and key,
 * opens a stop pipe, binds and listens, and then starts a thread in run(). run() accepts
 * connections one by one, completes the handshake, hands a TlsSession to the handler and shuts the
 * session down after the handler returns. The stop pipe's read end is shared by run() and every
 * session wait, so the destructor's single byte ends both the accept loop and a handler blocked
 * reading before the thread is joined.
 */
#include "tls_test_server.h"

#include "testsupport.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace orvatest {

// Bytes already decrypted inside the SSL object never show on the socket, so they count first.
// Otherwise it polls the socket and the stop pipe for up to kHangMs. It fails on timeout, on a
// poll error, or when a stop was signalled, even if data also arrived.
bool TlsSession::waitReadable() {
  if (SSL_pending(ssl_) > 0) return true;
  pollfd p[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  if (poll(p, 2, kHangMs) <= 0) return false;
  return !(p[1].revents & POLLIN);
}

// SSL_read may consume socket bytes without yielding data, for example part of a record, so
// WANT_READ and WANT_WRITE loop back to wait again. Any other error ends the read and records
// whether it was the peer's close_notify. Each call appends at most 16384 bytes.
bool TlsSession::readSome(std::string *out, size_t max) {
  char buf[16384];
  for (;;) {
    if (!waitReadable()) return false;
    int n = SSL_read(ssl_, buf, static_cast<int>(max < sizeof buf ? max : sizeof buf));
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
      return true;
    }
    int err = SSL_get_error(ssl_, n);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
      closed_in_order_ = err == SSL_ERROR_ZERO_RETURN;
      return false;
    }
  }
}

// Example: a head whose blank line starts at index 60 and carries Content-Length: 10 needs 60 + 4
// + 10 = 74 bytes. The header is matched case-sensitively and only before the blank line.
bool TlsSession::readRequest(std::string *request) {
  request->clear();
  size_t end;
  while ((end = request->find("\r\n\r\n")) == std::string::npos)
    if (!readSome(request)) return false;
  size_t want = end + 4;
  size_t cl = request->find("Content-Length: ");
  if (cl != std::string::npos && cl < end) want += static_cast<size_t>(std::atoi(request->c_str() + cl + 16));
  while (request->size() < want)
    if (!readSome(request)) return false;
  return true;
}

bool TlsSession::write(const std::string &data) {
  size_t off = 0;
  while (off < data.size()) {
    int n = SSL_write(ssl_, data.data() + off, static_cast<int>(data.size() - off));
    if (n <= 0) {
      int err = SSL_get_error(ssl_, n);
      if (err == SSL_ERROR_WANT_WRITE || err == SSL_ERROR_WANT_READ) {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 1000);
        continue;
      }
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

void TlsSession::closeNotify() { SSL_shutdown(ssl_); }

void TlsSession::waitForClose() {
  std::string sink;
  while (readSome(&sink)) sink.clear();
}

void TlsSession::waitForStop() {
  pollfd p{stop_fd_, POLLIN, 0};
  poll(&p, 1, kHangMs);
}

TlsTestServer::TlsTestServer(const std::string &ip, unsigned short port, const std::string &cert_pem,
                             const std::string &key_pem, Handler handler)
    : handler_(std::move(handler)) {
  ::signal(SIGPIPE, SIG_IGN);  // OpenSSL writes with plain write(); a client that left must not end the test
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, cert_pem.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, key_pem.c_str(), SSL_FILETYPE_PEM) != 1)
    return;
  if (pipe(stop_pipe_) != 0) return;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return;
  }
  listen_fd_ = fd;
  thread_ = std::thread([this] { run(); });
}

TlsTestServer::~TlsTestServer() {
  if (stop_pipe_[1] >= 0) {
    char c = 1;
    (void)!::write(stop_pipe_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  for (int fd : stop_pipe_)
    if (fd >= 0) close(fd);
  if (ctx_) SSL_CTX_free(ctx_);
}

void TlsTestServer::run() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // The stop byte is never read, so once written every later poll sees it and the loop ends.
    if (poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN)) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    SSL *ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      TlsSession s(ssl, fd, stop_pipe_[0]);
      handler_(s);
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    close(fd);
  }
}

}  // namespace orvatest
