// The session layer's use of the connection library: connects, library start and stop,
// and the link over a connection.
#include "session/link.h"

#include <sys/socket.h>

#include <algorithm>
#include <climits>

#include "conn/conn.h"
#include "conn/roads.h"
#include "runtime/log.h"

namespace orva::session {

orvaconn *conn_local_connect(const char *device_id, const char *user, const char *pass, const char *ip, uint16_t port) {
  return lib_orvaeucconn_localconnect(device_id, user, pass, ip, port);
}

orvaconn *conn_remote_connect(const char *device_id, const char *user, const char *pass) {
  return lib_orvaeucconn_connect(device_id, user, pass);
}

int conn_set_device_list(size_t count, const mslive_dev *devs) {
  // The library counts in int: a longer list goes over in parts, none of it cut off.
  size_t done = 0;
  // The loop is a do-while, so an empty list still makes one call with count 0. With count INT_MAX
  // + 5 there are two calls: INT_MAX entries, then 5 entries starting at devs + INT_MAX.
  do {
    const size_t n = std::min(count - done, static_cast<size_t>(INT_MAX));
    // Stops at the first failing part; parts already sent are not taken back.
    if (lib_orvaeucconn_setdevicelist(static_cast<int>(n), devs + done) != 0) return -1;
    done += n;
  } while (done < count);
  return 0;
}

int conn_error_code(orvaconn *c) { return lib_orvaeucconn_get_err_code(c); }
void conn_close(orvaconn *c) { lib_orvaeucconn_close(c); }
int conn_library_init() { return lib_orvaeucconn_init(); }
void conn_library_deinit() { lib_orvaeucconn_deinit(); }
int conn_set_policy(const char *ip) { return lib_orvaeucconn_setconnpolicy(ip); }

void conn_derived_lan_credentials(const char *device_id, std::string *user, std::string *pass) {
  // orva_lan_credentials gets two 33-byte buffers, which are then copied into the strings as C
  // strings.
  char u[33], p[33];
  orva_lan_credentials(device_id, u, p);
  *user = u;
  *pass = p;
}

namespace {

// Owns c_: the destructor closes it, and close sets it to null, so a later close or the destructor
// does nothing.
class ConnLink : public Link {
 public:
  explicit ConnLink(orvaconn *c) : c_(c) {}
  ~ConnLink() override { close(); }
  uint32_t sockType() const override { return uint32_t(lib_orvaeucconn_get_sock_type(c_)); }
  uint32_t connType() const override { return uint32_t(lib_orvaeucconn_get_conn_type(c_)); }
  std::string securityKey() const override {
    orvausrconn *w = lib_orvaeucconn_get_conn_identifer(c_);
    // Returns an empty key when the connection has no identifier.
    return w ? std::string(w->security_key) : std::string();
  }
  int send(const uint8_t *buf, int len) override { return lib_orvaeucconn_send(c_, buf, len); }
  int recv(uint8_t *buf, int size) override { return lib_orvaeucconn_recv(c_, buf, size); }
  int select(uint32_t *budget_us) override { return lib_orvaeucconn_select(c_, budget_us); }
  void peer(uint32_t *ip, uint16_t *port) const override {
    // Zeroed before the library call fills it.
    orva_sockaddr a{};
    lib_orvaeucconn_get_peer_name(c_, &a);
    *ip = a.ip;
    *port = a.port;
  }
  void interrupt() override {
    // Wakes the reader out of its wait at once; the transport itself is closed later.
    orvausrconn *w = c_ ? lib_orvaeucconn_get_conn_identifer(c_) : nullptr;
    // Does nothing after close, because c_ is then null. Uses shutdown rather than close, so a
    // reader blocked on the TCP socket returns while the descriptor stays open until close.
    if (w && w->sock_type == ORVA_SOCK_TCP && w->sock >= 0) ::shutdown(w->sock, SHUT_RDWR);
    if (w && w->sock_type == ORVA_SOCK_RUDP) orvarudp_interrupt(&w->rudp);
  }
  void close() override {
    if (c_) lib_orvaeucconn_close(c_);
    c_ = nullptr;
  }

 private:
  orvaconn *c_;
};

}  // namespace

// The link takes over conn and closes it when the link is destroyed.
std::unique_ptr<Link> make_conn_link(orvaconn *conn) { return std::unique_ptr<Link>(new ConnLink(conn)); }

}  // namespace orva::session
