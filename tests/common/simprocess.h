// Starting and scripting orva-sim, the simulated world, from a test. Plain POSIX, no Qt, so
// platform tests under ASan/UBSan use it too. The simulator runs as a child process in the
// test's own network namespace (or one given by path), so its fixed ports never clash with
// another test's.
//
//   #include "simprocess.h"
//   orvatest::SimProcess sim;                     // the cloud with default addresses
//   ASSERT_TRUE(sim.start()) << sim.error();      // waits (bounded) for "orva-sim ready"
//   sim.call("cloud.add_account", R"({"user":"ann@x.test","password":"secret1"})");
//   auto r = sim.call("cloud.outbox", R"({"user":"ann@x.test"})");
//   std::string code = r.str("last_code");        // the activation code "sent" by mail
//   sim.call("cloud.fault", R"({"server":"account","mode":"silence"})");
//   EXPECT_EQ(sim.call("cloud.violations").num("count"), 0);
//   sim.stop();                                   // also done by the destructor
//
// Useful arguments (orva-sim --help lists all): --demo (seed the demo account),
// --state FILE (keep the world across runs), --no-cloud, --cloud-account USER:PASSWORD,
// --cloud-queryA-mode N=MODE, --cloud-fault SERVER:MODE[:COUNT], --cloud-time-window S.
//
// Cloud control commands (args in JSON; every answer has "ok" and, on failure, "error"):
//   cloud.fault {server: account|video|both, mode, count=1 (-1: every request), cmd,
//                status, pieces, delay_ms, code, length, execute, reply}
//       mode: refuse (stop listening; {on:false} or clear_faults ends it), close, reset,
//             silence, split, status (non-2xx), chunked, code (e.g. 307/331/1005),
//             code_string, oversize (huge Content-Length), no_length, not_json, delay,
//             reply (the text of "reply" sent as the answer's body)
//   cloud.clear_faults, cloud.faults, cloud.drop_connections,
//   cloud.connections -> account, video (connections open now)
//   cloud.queryA {server: 1..4|"all", mode: answer|refuse|silent|close|empty|no_address|
//                 reordered|code|split|garbage|slow, code, delay_ms}
//   cloud.names {map: {name: [ip,...]}, reset}
//   cloud.tls {cert: trusted|untrusted|wrongip, server: account|video|pictures|all}
//   cloud.requests {cmd, clear} -> requests[] {server, cmd, code, request (the JSON sent),
//                  text, violation|refused, fault}, count;  cloud.violations -> the
//                  malformed ones (envelope, print form, signature, request head), count
//   cloud.config {time_window, code_ttl, core_code}
//   cloud.add_account {user, password, like_name, sign_text, active, photo}
//   cloud.account {user} -> account, active_code, check_code, password, photo_url
//   cloud.outbox {user} -> messages, last_code;  cloud.expire_codes {user};  cloud.kick {user}
//   cloud.add_device {device_id, owner_name, like_name, sn, device_type, channel_num, online,
//                     public, ipaddr, location, is_media, product{...}};  cloud.device {device_id}
//   cloud.share {device_id, user}, cloud.like {user, device_id}
//   cloud.add_alarms {device_id, count, first_msg_id, msg_type, msg_title, create_time, step_ms,
//                     is_read, att_flag} -> msg_ids (an id given twice is stored twice)
//   cloud.add_sys_messages {user, count, device_id, from_user, like_name, msg_type (101 shared,
//                     102 ended), msg_body (raw text), first_id, create_time, step_ms, is_read} -> ids
//   cloud.add_cloud_records {device_id, chan_no, count, start_time, step_ms, time_len, save_site}
//   cloud.add_server_records {device_id, chan_no, count}, cloud.add_rom {device_id, rom_ver}
//   cloud.set_service {device_id, service_type, service_value}, cloud.issued_keys, cloud.state
// Platform commands (with --platform, a --platform-device or --demo):
//   platform.fault {server: cpolicy|vpolicy|relay|ms|nat|natmode|p2p|push, mode}
//   platform.device.add {id, lan, upnp, version, key, nat, outside, p2p, punch, netns, ...},
//   platform.device.set {id, version, key, auth, confirm, search, punch, nat, online, user, pass},
//   platform.device.info {id} -> counters, lastKey, punch {introduced, punched, rudp, confirmed,
//   failed, key}; platform.device.remove; platform.device.callback {id, host, port, from}
//   platform.stats -> request counts, natReport, connHelpBatches, p2p {inits, introductions,
//   infos, registrations}, relayPiped
//   push.send {count, text} -> clients; push.junk; push.drop; push.stats -> logins, refused,
//   heartbeats, sent, acks[], connected, early (messages before a login)
// Object store (orva-sim --objstore, 127.0.0.20:443):
//   objstore.add_recording {bucket, key_id, secret, site 3|5, prefix, first, objects, frames,
//       width, height, kbps, gop, audio_every, enc mixed|all|none, enc_prefix,
//       marker_on_straddle, tail (bytes of the last object), hostile[bad_length|huge_length|
//       bad_cipher|bad_pad|unknown_type|bad_flag], with_data} -> names[], sizes[], records[]
//       {type, timestamp, len, md5, object,
//       offset, enciphered, valid, straddles}, data[] (with with_data: the objects, base64)
//   objstore.put_object {bucket, name, data (base64)}, objstore.refuse {on},
//   objstore.fault {mode status|stall|stall_head|truncate|drip|no_length|lower_case|
//       split_head|close, object (name suffix), status, after (body bytes), count, and for drip
//       bytes (1), every_ms (2500), from_head}, objstore.clear_faults,
//   objstore.tls {cert}, objstore.requests {clear} -> requests[] {object, bucket, kind, range,
//       status, fault, violation, head}, count, violations
// Location services (--location, or --demo): location.answer {service: ip|geo, key: address
//   or "lat,lon" or "*", body | status | close}, location.clear, location.requests {clear}.
// Core commands: ping, quit.
#pragma once
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

namespace orvatest {

// The build tree's test CA (ca.pem, server.pem, server.key, untrusted-ca.pem, ...).
std::string testCaDir();
std::string testCaFile(const std::string &name);  // testCaDir() + "/" + name
std::string simExecutable();

// A JSON value, read from a control answer. Missing members read as null.
class SimJson {
 public:
  enum Type { Null, Bool, Number, String, Array, Object };
  static bool parse(const std::string &text, SimJson *out, std::string *error);

  Type type() const { return m_type; }
  bool isNull() const { return m_type == Null; }
  // Member of an object; "a.b.0.c" walks objects and arrays.
  const SimJson &operator[](const std::string &path) const;
  const SimJson &at(size_t i) const;
  size_t size() const;
  std::string str() const { return m_str; }  // strings; numbers as written
  double num() const { return m_num; }
  long long integer() const { return static_cast<long long>(m_num); }
  bool boolean() const { return m_bool; }
  const std::vector<std::pair<std::string, SimJson>> &members() const { return m_members; }

 private:
  friend class SimJsonParser;
  Type m_type = Null;
  bool m_bool = false;
  double m_num = 0;
  std::string m_str;
  std::vector<SimJson> m_items;
  std::vector<std::pair<std::string, SimJson>> m_members;
};

// A control answer: {"ok":true,...} or {"ok":false,"error":"..."}; ok is false as well when
// the simulator did not answer.
struct SimReply {
  bool ok = false;
  std::string error;
  std::string raw;
  SimJson json;
  const SimJson &operator[](const std::string &path) const { return json[path]; }
  std::string str(const std::string &path) const { return json[path].str(); }
  double num(const std::string &path) const { return json[path].num(); }
};

// Escapes s as a JSON string, quotes included, for building control arguments.
std::string jsonQuote(const std::string &s);

class SimProcess {
 public:
  struct Options {
    std::vector<std::string> args;  // orva-sim arguments
    std::vector<std::string> env;   // extra NAME=VALUE entries
    std::string netns;              // run in this network namespace, e.g. the LAN
                                    // peer: std::getenv("ORVA_PEER_NETNS")
    std::string executable;         // default simExecutable()
    int readyTimeoutMs = kHangMs;   // bound on the wait for "orva-sim ready"
  };

  SimProcess();
  explicit SimProcess(std::vector<std::string> args);
  explicit SimProcess(Options options);
  ~SimProcess();
  SimProcess(const SimProcess &) = delete;
  SimProcess &operator=(const SimProcess &) = delete;

  // Starts the simulator with a control socket and waits until it is ready. The child is
  // killed when the starting thread ends, so start it from the test's main thread.
  bool start();
  // Sends one control command and waits (bounded) for its answer. Thread-safe.
  SimReply call(const std::string &cmd, const std::string &argsJson = "{}", int timeoutMs = kHangMs);
  // The same, giving the raw answer line (empty when there was none).
  std::string control(const std::string &cmd, const std::string &argsJson = "{}") { return call(cmd, argsJson).raw; }
  // The simulated cloud's requests of one command since its list was last cleared, in the
  // order they came.
  std::vector<SimJson> cloudRequests(const std::string &cmd);
  // Asks the simulator to quit and waits; kills it when it is late. True on a clean exit.
  bool stop(int timeoutMs = kHangMs);

  bool running() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  const std::string &error() const { return m_error; }
  std::string output() const;  // everything it printed (stdout and stderr) so far
  int exitStatus() const { return m_status; }

 private:
  bool fail(const std::string &why);
  void drain();
  void closeControl();

  Options m_opt;
  pid_t m_pid = -1;
  int m_out = -1;      // child's stdout
  int m_control = -1;  // control socket
  int m_status = -1;
  std::string m_dir, m_socketPath, m_error, m_pending;
  mutable std::mutex m_outMutex;
  std::string m_output;
  std::thread m_drain;
  std::mutex m_callMutex;
};

}  // namespace orvatest
