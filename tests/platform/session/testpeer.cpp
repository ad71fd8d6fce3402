/*
 * Runs a scripted device on one end of a connected socket pair, while the session under test gets
 * the other end wrapped in a PairLink. The constructor builds the pair, either as a local stream
 * pair or as a loopback TCP connection. link() hands fds_[1] to the session, and start() launches
 * run() on its own thread. run() reads fds_[0], splits the stream into length-prefixed packets and
 * passes each one to handle(). handle() records observations under mu_, wakes waitFor() and
 * answers through sendRpc(); outgoing bytes pass through write(), serialised by write_mu_, and the
 * destructor joins the reader before closing descriptors.
 */
#include "testpeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include <pb_encode.h>

#include "runtime/crypto.h"
#include "runtime/sockets.h"
#include "session/avpacket.h"
#include "session/devmsg.h"

using namespace orva::session;

namespace sessiontest {
namespace {

// Link over the session's end of the pair; it owns fd_ from construction and releases it in
// close() or on destruction.
class PairLink : public Link {
 public:
  PairLink(int fd, std::string key) : fd_(fd), key_(std::move(key)) {}
  ~PairLink() override { close(); }
  uint32_t sockType() const override { return 1; }
  uint32_t connType() const override { return 4; }
  std::string securityKey() const override { return key_; }
  // Loops until all len bytes are out, because a stream send may accept only part of them.
  // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE. On -1,
  // part of the buffer may already have been sent.
  int send(const uint8_t *buf, int len) override {
    int done = 0;
    while (done < len) {
      ssize_t n = ::send(fd_, buf + done, size_t(len - done), MSG_NOSIGNAL);
      if (n <= 0) return -1;
      done += int(n);
    }
    return 0;
  }
  // Returns the byte count, or -1 both on error and at end of stream (recv returning 0).
  int recv(uint8_t *buf, int size) override {
    ssize_t n = ::recv(fd_, buf, size_t(size), 0);
    return n > 0 ? int(n) : -1;
  }
  // Waits for readability for at most *budget_us, cut down to whole milliseconds: 2500 µs polls
  // for 2 ms, and anything under 1000 µs polls without waiting. Returns 1 for readable, 0 for
  // timeout and -1 for error, and leaves the budget unchanged.
  int select(uint32_t *budget_us) override {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, int(*budget_us / 1000));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  void peer(uint32_t *ip, uint16_t *port) const override {
    *ip = 0x7f000001;
    *port = 1;
  }
  // shutdown wakes a thread blocked in recv or poll on this descriptor without releasing it;
  // close() is what releases it.
  void interrupt() override {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  // Setting fd_ to -1 turns later close() calls, including the one from the destructor, into
  // no-ops.
  void close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  std::string key_;
};

// Lets unique_ptr free a twofish_key from twofish_key_create on every return path.
struct KeyFree {
  void operator()(twofish_key *k) const { twofish_key_free(k); }
};

}  // namespace

// fds_[0] is the device's end, read by run(); fds_[1] becomes the session's end through link().
TestPeer::TestPeer(std::string security_key, bool tcp) : key_(std::move(security_key)) {
  if (!tcp) {
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_);
    return;
  }
  // The listener is bound to loopback port 0, so the kernel picks a free port. getsockname reads
  // the chosen port back into a, so the connect below reaches it.
  int lst = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t alen = sizeof a;
  ::bind(lst, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(lst, 1);
  ::getsockname(lst, reinterpret_cast<sockaddr *>(&a), &alen);
  // connect completes against the listen backlog before accept runs, so a single thread can create
  // both ends.
  fds_[1] = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(fds_[1], reinterpret_cast<sockaddr *>(&a), sizeof a);
  fds_[0] = ::accept(lst, nullptr, nullptr);
  ::close(lst);
  // TCP_NODELAY on both ends keeps Nagle's algorithm from holding back small packets.
  int one = 1;
  ::setsockopt(fds_[0], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fds_[1], IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// stop_ is set first so run() leaves its loop within one 20 ms poll. The join comes before closing
// fds_[0], so the thread never reads a closed descriptor. fds_[1] is closed here only when no
// PairLink owns it.
TestPeer::~TestPeer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fds_[0] >= 0) ::close(fds_[0]);
  if (!link_taken_ && fds_[1] >= 0) ::close(fds_[1]);
}

// The returned link owns fds_[1], so this must be called at most once.
std::unique_ptr<Link> TestPeer::link() {
  link_taken_ = true;
  return std::unique_ptr<Link>(new PairLink(fds_[1], key_));
}

void TestPeer::start() {
  // The thread reads only fds_[0], and it touches the observation fields only under mu_.
  thread_ = std::thread([this] { run(); });
}

// Uses shutdown rather than close: the session sees end of stream, while the descriptor stays
// valid for the reader thread and the destructor.
void TestPeer::hangUp() { ::shutdown(fds_[0], SHUT_RDWR); }

// write_mu_ keeps replies from the peer thread and sends from the test thread from interleaving
// inside a packet. A failed or zero-byte send ends the write silently.
void TestPeer::write(const std::vector<uint8_t> &bytes) {
  std::lock_guard<std::mutex> l(write_mu_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fds_[0], bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void TestPeer::sendRaw(const std::vector<uint8_t> &bytes) { write(bytes); }

// Copies body into the fixed body buffer, and orva_rpc_RpcHeader_encode builds the whole wire
// message in m. If encoding fails, nothing is sent.
void TestPeer::sendRpc(const std::string &method, uint32_t trans_id, const std::vector<uint8_t> &body,
                       uint32_t rpc_type, uint32_t code, uint32_t encrypt) {
  orva_rpc_bodybuf b{};
  b.len = body.size();
  if (!body.empty()) std::memcpy(b.buf, body.data(), body.size());
  orva_rpc_msgbuf m{};
  if (!orva_rpc_RpcHeader_encode(&m, "0.0.8", method.c_str(), rpc_type, code, "", &b, trans_id, encrypt)) return;
  write(std::vector<uint8_t>(m.buf, m.buf + m.len));
}

void TestPeer::sendMedia(unsigned kind, uint8_t channel, uint8_t keyframe, const std::vector<uint8_t> &payload,
                         uint16_t frag_count, uint16_t frag_index, uint8_t codec) {
  // The packet is the header followed by the payload, and total_len records the full size: a
  // 100-byte payload gives kAvHeaderSize + 100.
  std::vector<uint8_t> pkt(kAvHeaderSize + payload.size());
  AvHeader h;
  h.kind = kind;
  h.total_len = uint32_t(pkt.size());
  h.codec_id = codec;
  h.channel = channel;
  h.keyframe = keyframe;
  h.frag_count = frag_count;
  h.frag_index = frag_index;
  av_header_put(pkt.data(), h);
  std::memcpy(pkt.data() + kAvHeaderSize, payload.data(), payload.size());
  write(pkt);
}

// Checks FIONREAD on the session's end every 1 ms. Zero unread bytes counts as taken, and so does
// a failed ioctl. Returns false once bound has passed with bytes still waiting.
bool TestPeer::waitTaken(std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int unread = 0;
    if (::ioctl(fds_[1], FIONREAD, &unread) != 0 || unread == 0) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// pred runs with mu_ held, so it may read the observation fields directly. It is checked before
// the first wait and again after each notify from handle().
bool TestPeer::waitFor(const std::function<bool()> &pred, std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> l(mu_);
  return cv_.wait_for(l, bound, pred);
}

// buf keeps bytes across reads, because one recv may hold part of a packet or several packets.
void TestPeer::run() {
  std::vector<uint8_t> buf;
  uint8_t chunk[65536];
  while (!stop_) {
    pollfd p{fds_[0], POLLIN, 0};
    // The 20 ms poll timeout bounds how long a set stop_ can go unnoticed.
    if (::poll(&p, 1, 20) <= 0) continue;
    ssize_t n = ::recv(fds_[0], chunk, sizeof chunk, 0);
    // End of stream (after hangUp or when the session closes) or an error ends the thread.
    if (n <= 0) break;
    buf.insert(buf.end(), chunk, chunk + n);
    for (;;) {
      if (buf.size() < 4) break;
      // The length word gives the size of the whole packet, word included. A value under 4 is
      // raised to 4, so each pass consumes at least the word itself and a zero length cannot stall
      // the loop.
      uint32_t len = orva_lenword_len(orva_lenword_get(buf.data()));
      if (len < 4) len = 4;
      if (buf.size() < len) break;
      std::vector<uint8_t> pkt(buf.begin(), buf.begin() + len);
      buf.erase(buf.begin(), buf.begin() + len);
      handle(pkt);
    }
  }
}

void TestPeer::handle(const std::vector<uint8_t> &pkt) {
  const unsigned kind = orva_lenword_kind(orva_lenword_get(pkt.data()));
  // Talkback is deciphered with a Twofish key made from the MD5 hex of the security key. The raw
  // packet is kept either way, and a header or payload failure counts as undecodable.
  if (kind == kKindAudio) {
    AvHeader h;
    std::vector<uint8_t> out(pkt.size());
    bool ok = av_header_parse(pkt.data(), pkt.size(), &h);
    long got = -1;
    if (ok) {
      char hex[ORVA_MD5_HEX_SIZE];
      md5_hex(key_.data(), hex, key_.size());
      std::unique_ptr<twofish_key, KeyFree> key(twofish_key_create(hex, 32));
      AvDecodeError err;
      got = av_decode_payload(h, pkt.data() + kAvHeaderSize, pkt.size() - kAvHeaderSize, key.get(), out.data(), &err);
    }
    std::lock_guard<std::mutex> l(mu_);
    raw_media.push_back(pkt);
    if (got >= 0)
      talk.emplace_back(out.begin(), out.begin() + got);
    else
      undecodable++;
    cv_.notify_all();
    return;
  }
  if (kind != kKindRpc) return;
  // A 5-byte RPC packet whose fifth byte is '.' counts as a flow-control ack and is not decoded.
  if (pkt.size() == 5 && pkt[4] == '.') {
    std::lock_guard<std::mutex> l(mu_);
    flow_acks++;
    cv_.notify_all();
    return;
  }
  orva_rpc_msgbuf m{};
  m.len = pkt.size();
  std::memcpy(m.buf, pkt.data(), pkt.size());
  orva_rpc_RpcHeader h;
  orva_rpc_bodybuf body{};
  if (pkt.size() > sizeof m.buf || !orva_rpc_RpcHeader_decode(&h, &m) || orva_rpc_body_open(&h, &body) != 0) {
    std::lock_guard<std::mutex> l(mu_);
    undecodable++;
    cv_.notify_all();
    return;
  }
  // The body copied here is the deciphered one filled in by orva_rpc_body_open.
  Request r;
  r.method = h.method;
  r.rpc_type = h.rpc_type;
  r.trans_id = h.trans_id;
  r.encrypt_flag = h.encrypt_flag;
  r.body.assign(body.buf, body.buf + body.len);
  // Heartbeats are counted but never added to requests. When answering, the reply echoes hb_time
  // with the fixed values 7 and 9, under the request's trans_id and encrypt flag.
  if (r.method == "DevEucHb") {
    bool answer = answer_heartbeats.load();
    {
      std::lock_guard<std::mutex> l(mu_);
      heartbeats++;
      cv_.notify_all();
    }
    if (answer) {
      orva_dev_DevEucHbRequest req;
      if (DevEucHb_RpcRequest_decode(&req, body)) {
        orva_rpc_bodybuf rb{};
        DevEucHb_RpcResponse_encode(&rb, req.hb_time, 7, 9);
        sendRpc("DevEucHb", h.trans_id, std::vector<uint8_t>(rb.buf, rb.buf + rb.len), 2, 0, h.encrypt_flag);
      }
    }
    return;
  }
  {
    // The request is recorded and waiters are woken before on_command runs, so a test sees it even
    // while the callback blocks.
    std::lock_guard<std::mutex> l(mu_);
    requests.push_back(r);
    cv_.notify_all();
  }
  Reply reply;
  // Without on_command the default Reply applies: send is true and the body is empty, so an empty
  // success response goes out.
  if (on_command) reply = on_command(r);
  if (!reply.send) return;
  if (!reply.wrong_key) {
    sendRpc(r.method, r.trans_id, reply.body, 2, reply.code, reply.encrypt);
    // Packets in after follow the response in their given order.
    for (const auto &p : reply.after) write(p);
    return;
  }
  // Enciphered under the key of another message: the padding cannot check out.
  char keytext[33];
  // The key text comes from method name "Other" and trans_id + 1, so it matches neither this
  // message's method nor its id.
  orva_rpc_body_key("Other", r.trans_id + 1, keytext);
  std::unique_ptr<twofish_key, KeyFree> key(twofish_key_create(keytext, 32));
  // The body is padded with PKCS#5 to a multiple of 16: a 20-byte body becomes 32 bytes, and a
  // 16-byte body also becomes 32.
  unsigned char padded[1024] = {};
  if (!reply.body.empty()) std::memcpy(padded, reply.body.data(), reply.body.size());
  int plen = int(reply.body.size());
  pkcs5_pad(padded, &plen, 16);
  // The header is filled and encoded by hand rather than through orva_rpc_RpcHeader_encode, so
  // this ciphertext goes onto the wire unchanged with encrypt_flag 1.
  orva_rpc_RpcHeader out = orva_rpc_RpcHeader_init_default;
  out.protocol = 2;
  std::strcpy(out.version, "0.0.8");
  std::strncpy(out.method, r.method.c_str(), sizeof out.method - 1);
  out.rpc_type = 2;
  out.trans_id = r.trans_id;
  out.encrypt_flag = 1;
  out.reserved = 0;
  twofish_encrypt_blocks(padded, out.payload.bytes, plen, 16, key.get());
  out.payload.size = pb_size_t(plen);
  std::vector<uint8_t> wire(1200);
  // The first 4 bytes are kept for the length word. After encoding, wire is cut to the encoded
  // size plus 4, and the word records that total with kind 0.
  pb_ostream_t os = pb_ostream_from_buffer(wire.data() + 4, wire.size() - 4);
  if (!pb_encode(&os, orva_rpc_RpcHeader_fields, &out)) return;
  wire.resize(os.bytes_written + 4);
  orva_lenword_put(wire.data(), orva_lenword_make(0, uint32_t(wire.size())));
  write(wire);
}

}  // namespace sessiontest
