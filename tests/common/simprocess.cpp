/*
 * Runs orva-sim as a child process and talks to it over a Unix control socket, with a small JSON
 * reader for its answers. start forks and execs the simulator (optionally in a network namespace),
 * reads its merged stdout and stderr until "orva-sim ready", then hands the pipe to a drain thread
 * and connects to the socket. call sends one JSON line per command and reads one reply line, under
 * a mutex. stop asks for quit, escalates to SIGTERM and SIGKILL, joins the drain thread and
 * removes the temporary directory.
 */
#include "simprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "testsupport.h"

// The parent's environment, copied into the child's apart from overridden names.
extern char **environ;

#ifndef ORVA_SIM_EXECUTABLE
// An empty build-time default makes simExecutable and testCaDir fall back to paths under
// binaryDir().
#define ORVA_SIM_EXECUTABLE ""
#endif
#ifndef ORVA_TESTCA_DIR
#define ORVA_TESTCA_DIR ""
#endif

namespace orvatest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamps to 0 because poll treats a negative timeout as waiting forever; a deadline 30 ms in the
// past gives 0, and poll returns at once.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// One shared empty value, returned by reference for every missing path or index, so lookups can be
// chained without null checks.
const SimJson &nullJson() {
  static const SimJson n;
  return n;
}

}  // namespace

std::string testCaDir() {
  const char *e = std::getenv("ORVA_TESTCA_DIR");
  if (e && *e) return e;
  if (*ORVA_TESTCA_DIR) return ORVA_TESTCA_DIR;
  return binaryDir() + "/testca";
}

std::string testCaFile(const std::string &name) { return testCaDir() + "/" + name; }

std::string simExecutable() {
  const char *e = std::getenv("ORVA_SIM_EXECUTABLE");
  if (e && *e) return e;
  if (*ORVA_SIM_EXECUTABLE) return ORVA_SIM_EXECUTABLE;
  return binaryDir() + "/fixtures/sim/orva-sim";
}

// ---- SimJson ----

class SimJsonParser {
 public:
  explicit SimJsonParser(const std::string &t) : s(t) {}
  bool run(SimJson *out, std::string *error) {
    ws();
    // After the top value, whitespace is skipped and the whole text must be used up, so trailing
    // characters fail; pos then says where reading stopped.
    if (!value(*out, 0) || (ws(), pos != s.size())) {
      *error = "bad JSON at byte " + std::to_string(pos);
      return false;
    }
    return true;
  }

 private:
  const std::string &s;
  size_t pos = 0;

  void ws() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  }
  bool lit(const char *w) {
    size_t n = std::strlen(w);
    if (s.compare(pos, n, w) != 0) return false;
    pos += n;
    return true;
  }
  bool str(std::string &o) {
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    while (pos < s.size() && s[pos] != '"') {
      char c = s[pos++];
      if (c != '\\') {
        o += c;
        continue;
      }
      if (pos >= s.size()) return false;
      char e = s[pos++];
      switch (e) {
        case 'n': o += '\n'; break;
        case 't': o += '\t'; break;
        case 'r': o += '\r'; break;
        case 'b': o += '\b'; break;
        case 'f': o += '\f'; break;
        case 'u': {
          // Needs four more characters, read as hex by strtoul.
          if (pos + 4 > s.size()) return false;
          unsigned u = static_cast<unsigned>(std::strtoul(s.substr(pos, 4).c_str(), nullptr, 16));
          pos += 4;
          if (u >= 0xD800 && u <= 0xDBFF && s.compare(pos, 2, "\\u") == 0 && pos + 6 <= s.size()) {
            unsigned lo = static_cast<unsigned>(std::strtoul(s.substr(pos + 2, 4).c_str(), nullptr, 16));
            pos += 6;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          }
          // Encodes the code point as UTF-8; for example 0xE9 becomes the bytes 0xC3 0xA9.
          if (u < 0x80) {
            o += char(u);
          } else if (u < 0x800) {
            o += char(0xC0 | (u >> 6));
            o += char(0x80 | (u & 0x3F));
          } else if (u < 0x10000) {
            o += char(0xE0 | (u >> 12));
            o += char(0x80 | ((u >> 6) & 0x3F));
            o += char(0x80 | (u & 0x3F));
          } else {
            o += char(0xF0 | (u >> 18));
            o += char(0x80 | ((u >> 12) & 0x3F));
            o += char(0x80 | ((u >> 6) & 0x3F));
            o += char(0x80 | (u & 0x3F));
          }
          break;
        }
        // Any other escaped character, such as a quote, backslash or slash, is taken as it stands.
        default: o += e;
      }
    }
    // Running out of text before the closing quote fails.
    if (pos >= s.size()) return false;
    ++pos;
    return true;
  }
  bool value(SimJson &v, int depth) {
    // A value nested deeper than 100 levels fails, which bounds the recursion; so does running out
    // of text.
    if (depth > 100 || pos >= s.size()) return false;
    char c = s[pos];
    if (c == '{') {
      v.m_type = SimJson::Object;
      ++pos;
      ws();
      if (pos < s.size() && s[pos] == '}') return ++pos, true;
      while (true) {
        ws();
        std::string name;
        if (!str(name)) return false;
        ws();
        if (pos >= s.size() || s[pos] != ':') return false;
        ++pos;
        ws();
        SimJson item;
        if (!value(item, depth + 1)) return false;
        // Members keep their order and duplicate names are all kept; operator[] finds the first.
        v.m_members.emplace_back(std::move(name), std::move(item));
        ws();
        if (pos < s.size() && s[pos] == ',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == '}') return ++pos, true;
        // Anything else after a member fails; a trailing comma fails too, since str then meets the
        // brace instead of a quote.
        return false;
      }
    }
    if (c == '[') {
      v.m_type = SimJson::Array;
      ++pos;
      ws();
      if (pos < s.size() && s[pos] == ']') return ++pos, true;
      while (true) {
        ws();
        SimJson item;
        if (!value(item, depth + 1)) return false;
        v.m_items.push_back(std::move(item));
        ws();
        if (pos < s.size() && s[pos] == ',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == ']') return ++pos, true;
        return false;
      }
    }
    if (c == '"') {
      v.m_type = SimJson::String;
      return str(v.m_str);
    }
    if (lit("true")) {
      v.m_type = SimJson::Bool;
      v.m_bool = true;
      v.m_str = "true";
      return true;
    }
    if (lit("false")) {
      v.m_type = SimJson::Bool;
      v.m_str = "false";
      return true;
    }
    if (lit("null")) return true;
    size_t start = pos;
    while (pos < s.size() && std::strchr("+-0123456789.eE", s[pos])) ++pos;
    if (pos == start) return false;
    v.m_type = SimJson::Number;
    v.m_str = s.substr(start, pos - start);
    v.m_num = std::strtod(v.m_str.c_str(), nullptr);
    return true;
  }
};

bool SimJson::parse(const std::string &text, SimJson *out, std::string *error) {
  *out = SimJson();
  return SimJsonParser(text).run(out, error);
}

// Follows a dotted path one part at a time: "requests.0.cmd" takes member requests, then its item
// 0, then that item's member cmd. Any step that finds nothing yields the shared null value.
const SimJson &SimJson::operator[](const std::string &path) const {
  const SimJson *cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t dot = path.find('.', start);
    std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const SimJson *next = nullptr;
    if (cur->m_type == Object) {
      for (auto &m : cur->m_members)
        if (m.first == part) {
          next = &m.second;
          break;
        }
    } else if (cur->m_type == Array && !part.empty() && part.find_first_not_of("0123456789") == std::string::npos) {
      size_t i = std::stoul(part);
      if (i < cur->m_items.size()) next = &cur->m_items[i];
    }
    cur = next;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return cur ? *cur : nullJson();
}

const SimJson &SimJson::at(size_t i) const { return i < m_items.size() ? m_items[i] : nullJson(); }

size_t SimJson::size() const { return m_type == Object ? m_members.size() : m_items.size(); }

std::string jsonQuote(const std::string &s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          o += buf;
        } else {
          o += char(c);
        }
    }
  }
  return o + "\"";
}

// ---- SimProcess ----

SimProcess::SimProcess() : SimProcess(Options{}) {}
SimProcess::SimProcess(std::vector<std::string> args) : SimProcess(Options{std::move(args), {}, {}, {}, 60000}) {}
SimProcess::SimProcess(Options options) : m_opt(std::move(options)) {}

SimProcess::~SimProcess() { stop(); }

// Always returns false so callers can write return fail(...); any output seen so far is appended
// to the message.
bool SimProcess::fail(const std::string &why) {
  m_error = why;
  std::string out = output();
  if (!out.empty()) m_error += "; its output: " + out;
  return false;
}

std::string SimProcess::output() const {
  std::lock_guard<std::mutex> l(m_outMutex);
  return m_output;
}

bool SimProcess::start() {
  if (running()) return fail("already running");
  m_error.clear();
  {
    std::lock_guard<std::mutex> l(m_outMutex);
    m_output.clear();
  }
  // The temporary directory holds the control socket, and stop removes it.
  char tmpl[] = "/tmp/orvasim-XXXXXX";
  if (!mkdtemp(tmpl)) return fail(std::string("mkdtemp: ") + std::strerror(errno));
  m_dir = tmpl;
  m_socketPath = m_dir + "/control.sock";

  std::string exe = m_opt.executable.empty() ? simExecutable() : m_opt.executable;
  std::vector<std::string> argStore{exe, "--control", m_socketPath};
  argStore.insert(argStore.end(), m_opt.args.begin(), m_opt.args.end());
  std::vector<char *> argv;
  // All argv and envp pointers are built before fork, so the child only uses memory prepared here;
  // the strings must stay alive until execve.
  for (auto &a : argStore) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  // Each parent entry is kept unless m_opt.env holds the same name, and the overrides are appended
  // after; an env of {"HOME=/x"} replaces the parent's HOME.
  for (char **e = environ; *e; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (auto &x : m_opt.env) overridden |= x.substr(0, x.find('=')) == name;
    if (!overridden) envStore.push_back(entry);
  }
  envStore.insert(envStore.end(), m_opt.env.begin(), m_opt.env.end());
  std::vector<char *> envp;
  for (auto &e : envStore) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  // The namespace file is opened before fork, so the child only has to call setns.
  int nsfd = -1;
  if (!m_opt.netns.empty()) {
    nsfd = ::open(m_opt.netns.c_str(), O_RDONLY | O_CLOEXEC);
    if (nsfd < 0) return fail("cannot open " + m_opt.netns + ": " + std::strerror(errno));
  }
  int out[2];
  // O_CLOEXEC keeps these fds out of other programs; dup2 in the child gives fds 1 and 2 without
  // that flag.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    if (nsfd >= 0) ::close(nsfd);
    return fail(std::string("pipe: ") + std::strerror(errno));
  }
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    if (nsfd >= 0) ::close(nsfd);
    return fail(std::string("fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent ended before prctl took effect, no death signal would ever come, so the child
    // exits with 127 instead.
    if (::getppid() != parent) ::_exit(127);
    if (nsfd >= 0 && ::setns(nsfd, CLONE_NEWNET) != 0) ::_exit(126);
    // The signal mask and the SIGPIPE disposition would otherwise carry over from the test process
    // through execve.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
#ifdef SYS_close_range
    ::syscall(SYS_close_range, 3, ~0U, 0);
#endif
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(125);
  }
  // The parent drops its write end so that read sees end of file once the child's copies are
  // closed.
  if (nsfd >= 0) ::close(nsfd);
  ::close(out[1]);
  m_out = out[0];
  m_pid = pid;

  // Wait for the ready line.
  auto deadline = Clock::now() + std::chrono::milliseconds(m_opt.readyTimeoutMs);
  std::string seen;
  while (seen.find("orva-sim ready\n") == std::string::npos) {
    pollfd p{m_out, POLLIN, 0};
    int n = ::poll(&p, 1, msLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    // On timeout the output so far is kept for the message, and the child is stopped with a 2000
    // ms budget.
    if (n == 0) {
      {
        std::lock_guard<std::mutex> l(m_outMutex);
        m_output = seen;
      }
      stop(2000);
      return fail("orva-sim was not ready within " + std::to_string(m_opt.readyTimeoutMs) + " ms");
    }
    char buf[4096];
    ssize_t r = ::read(m_out, buf, sizeof buf);
    // End of file or a read error means the child ended first; it is reaped here and its status
    // explained.
    if (r <= 0) {
      {
        std::lock_guard<std::mutex> l(m_outMutex);
        m_output = seen;
      }
      int status = 0;
      ::waitpid(m_pid, &status, 0);
      m_status = status;
      m_pid = -1;
      ::close(m_out);
      m_out = -1;
      std::string why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status));
      // Statuses of 125 and above come from the child's own exits: 126 is the namespace, and the
      // rest mean exe could not be run, for example exit 125 after a failed execve.
      if (WIFEXITED(status) && WEXITSTATUS(status) >= 125)
        why += " (could not " + std::string(WEXITSTATUS(status) == 126 ? "enter the namespace" : "run " + exe) + ")";
      return fail("orva-sim ended before it was ready: " + why);
    }
    seen.append(buf, size_t(r));
  }
  {
    std::lock_guard<std::mutex> l(m_outMutex);
    m_output = seen;
  }
  // Reading continues on a thread after ready so the pipe never fills and blocks the simulator's
  // writes.
  m_drain = std::thread([this] { drain(); });

  m_control = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", m_socketPath.c_str());
  if (m_control < 0 || ::connect(m_control, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    std::string why = std::strerror(errno);
    stop(2000);
    return fail("cannot connect to the control socket: " + why);
  }
  return true;
}

// Appends output until end of file and stops at 4 MiB (4u << 20 bytes); a chunk is still taken
// whole while the size is below that, so the text can pass it by up to 4096 bytes.
void SimProcess::drain() {
  char buf[4096];
  while (true) {
    ssize_t r = ::read(m_out, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    std::lock_guard<std::mutex> l(m_outMutex);
    if (m_output.size() < (4u << 20)) m_output.append(buf, size_t(r));
  }
}

// Pending reply bytes are dropped with the socket, so none can be read as a later reply.
void SimProcess::closeControl() {
  if (m_control >= 0) ::close(m_control);
  m_control = -1;
  m_pending.clear();
}

// Sends cloud.requests with {"cmd": cmd} and returns each item of the reply's requests array; a
// missing array gives an empty vector.
std::vector<SimJson> SimProcess::cloudRequests(const std::string &cmd) {
  std::vector<SimJson> out;
  const SimReply r = call("cloud.requests", "{\"cmd\":" + jsonQuote(cmd) + "}");
  for (size_t i = 0; i < r["requests"].size(); ++i) out.push_back(r["requests"].at(i));
  return out;
}

SimReply SimProcess::call(const std::string &cmd, const std::string &argsJson, int timeoutMs) {
  // Only one call runs at a time, so the lines and replies of different threads never mix.
  std::lock_guard<std::mutex> lock(m_callMutex);
  SimReply reply;
  if (m_control < 0) {
    reply.error = "orva-sim is not running";
    return reply;
  }
  // Example: call("quit", "{}") sends {"cmd":"quit","args":{}} plus a newline; an empty argsJson
  // also sends {} as args.
  std::string line = "{\"cmd\":" + jsonQuote(cmd) + ",\"args\":" + (argsJson.empty() ? "{}" : argsJson) + "}\n";
  size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a closed socket into an error here instead of a SIGPIPE for the test
    // process.
    ssize_t w = ::send(m_control, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      reply.error = std::string("control socket: ") + std::strerror(errno);
      closeControl();
      return reply;
    }
    sent += size_t(w);
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t nl;
  while ((nl = m_pending.find('\n')) == std::string::npos) {
    pollfd p{m_control, POLLIN, 0};
    int n = ::poll(&p, 1, msLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      reply.error = "no answer to " + cmd + " within " + std::to_string(timeoutMs) + " ms";
      closeControl();  // a late answer must not be taken for the next command's
      return reply;
    }
    char buf[65536];
    ssize_t r = ::recv(m_control, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      reply.error = "orva-sim closed the control socket";
      closeControl();
      return reply;
    }
    m_pending.append(buf, size_t(r));
  }
  reply.raw = m_pending.substr(0, nl);
  m_pending.erase(0, nl + 1);
  std::string err;
  if (!SimJson::parse(reply.raw, &reply.json, &err)) {
    reply.error = "unreadable answer: " + err;
    return reply;
  }
  // A reply counts as ok only when its ok member is true; otherwise its error string is copied.
  reply.ok = reply.json["ok"].boolean();
  if (!reply.ok) reply.error = reply.json["error"].str();
  return reply;
}

// Without a child, only the drain thread is joined and the last status reported; true means exit
// status 0.
bool SimProcess::stop(int timeoutMs) {
  if (m_pid <= 0) {
    if (m_drain.joinable()) m_drain.join();
    return m_status == 0;
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // The quit command uses the first part of the deadline so the simulator can end by itself.
  if (m_control >= 0) call("quit", "{}", msLeft(deadline));
  closeControl();
  int status = 0;
  bool exited = false;
  bool termSent = false;
  while (!exited) {
    // Polls without blocking; a waitpid error other than EINTR also ends the wait.
    pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid || (r < 0 && errno != EINTR)) {
      exited = true;
      break;
    }
    // The first expiry sends SIGTERM and opens a new timeoutMs window; the second sends SIGKILL
    // and waits for the child.
    if (msLeft(deadline) == 0) {
      if (!termSent) {
        ::kill(m_pid, SIGTERM);
        termSent = true;
        deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
      } else {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        status = -1;
        exited = true;
      }
      continue;
    }
    ::poll(nullptr, 0, 5);  // waiting for the child to end, not a timing assumption
  }
  // A child that needed SIGTERM counts as failed (-1), however it then exited.
  m_status = termSent ? -1 : status;
  m_pid = -1;
  if (m_drain.joinable()) m_drain.join();
  if (m_out >= 0) ::close(m_out);
  m_out = -1;
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing.
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
  m_dir.clear();
  return m_status == 0;
}

}  // namespace orvatest
