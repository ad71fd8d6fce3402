// What the session layer uses of the connection library (connects, the connection's
// state, library start and stop).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct orvaconn;
struct mslive_dev;

namespace orva::session {

orvaconn *conn_local_connect(const char *device_id, const char *user, const char *pass, const char *ip,
                             uint16_t port);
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
