// The transport a started session runs over: what the session threads need of a
// connection (send one framed message, read the stream, wait, close), and how a session
// gets one from the connection library (connects, the connection's state, library start
// and stop).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct orvaconn;
struct mslive_dev;

namespace orva::session {

class Link {
 public:
  virtual ~Link() = default;
  virtual uint32_t sockType() const = 0;  // 1 TCP stream, 2 reliable UDP (one message per recv)
  virtual uint32_t connType() const = 0;
  // The security key handed out while the road was authenticated.
  virtual std::string securityKey() const = 0;
  // Sends one whole framed message: 0, or negative.
  virtual int send(const uint8_t *buf, int len) = 0;
  // TCP: up to size bytes of the stream (> 0), or -1. Reliable UDP: one message (> 0),
  // -1 or -2 unusable, -3 nothing yet, -4 nothing to deliver.
  virtual int recv(uint8_t *buf, int size) = 0;
  // Waits for readability within *budget_us: 1, 0 time-out, -1 error.
  virtual int select(uint32_t *budget_us) = 0;
  virtual void peer(uint32_t *ip, uint16_t *port) const = 0;
  // Wakes a thread blocked in select or recv (used by a clean before joining).
  virtual void interrupt() {}
  // Closes the transport and frees the connection.
  virtual void close() = 0;
};

// The link over a connection of the connection library (takes it over).
std::unique_ptr<Link> make_conn_link(orvaconn *conn);

// The connection library as the session layer uses it.
orvaconn *conn_local_connect(const char *device_id, const char *user, const char *pass, const char *ip, uint16_t port);
orvaconn *conn_remote_connect(const char *device_id, const char *user, const char *pass);
int conn_error_code(orvaconn *c);
void conn_close(orvaconn *c);
// The LAN credentials of a device derived from its id (devices of type 100).
void conn_derived_lan_credentials(const char *device_id, std::string *user, std::string *pass);
int conn_library_init();
void conn_library_deinit();
int conn_set_policy(const char *ip);
// Hands the account's device list (all of it) to the connection library's pretreatment.
int conn_set_device_list(size_t count, const mslive_dev *devs);

}  // namespace orva::session
