/*
 * Builds and reads RPC messages: encoding fills a protobuf header and writes it after a length
 * word, and decoding plus orva_rpc_body_open reverse that to recover the clear body. A body
 * travels either as is or Twofish-encrypted with a key hashed from the method, the transaction id
 * and a configured constant, so both sides must use the same method and id. Transaction ids come
 * from getrandom, falling back to a counter that is seeded once, and neither hands out the
 * extend-data id.
 */
#include "conn/rpc.h"

#include <pb_decode.h>
#include <pb_encode.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"
#include "runtime/sockets.h"

namespace {

// Read from configuration on the first call only; the function-local static makes that first
// initialisation thread-safe, and later calls return the same text.
const std::string &body_key_constant() {
  static const std::string k = orva::config_get(ORVA_CFG_CONN_BODY_KEY, ORVA_CFG_CONN_BODY_KEY_DEF);
  return k;
}

}  // namespace

// Hashes method, decimal trans_id and the constant joined together, so "Login" with id 42 gives
// "Login42" followed by the constant, then MD5 hex into out. A null method counts as empty, and
// snprintf cuts the text at ORVA_RPC_KEYTEXT_MAX.
void orva_rpc_body_key(const char *method, uint32_t trans_id, char out[33]) {
  char text[ORVA_RPC_KEYTEXT_MAX + 1];
  std::snprintf(text, sizeof text, "%s%u%s", method ? method : "", trans_id, body_key_constant().c_str());
  md5_hex(text, out, std::strlen(text));
}

// Returns false on any failure and sets msg->len only on success. With encryption the caller's
// body is padded in place, so its buf and len change.
bool orva_rpc_RpcHeader_encode(orva_rpc_msgbuf *msg, const char *version, const char *method, uint32_t rpc_type,
                               uint32_t code, const char *code_msg, orva_rpc_bodybuf *body, uint32_t trans_id,
                               uint32_t encrypt_flag) {
  if (!msg || !version || !method || !body) {
    std::fprintf(stderr, "orva_rpc_RpcHeader_encode invalid argument!\n");
    return false;
  }
  orva_rpc_RpcHeader h = orva_rpc_RpcHeader_init_zero;
  h.protocol = ORVA_RPC_PROTOCOL;
  if (std::strlen(version) >= sizeof h.version) {
    std::fprintf(stderr, "version overflow!\n");
    return false;
  }
  if (std::strlen(method) >= sizeof h.method) {
    std::fprintf(stderr, "method overflow!\n");
    return false;
  }
  std::strcpy(h.version, version);
  std::strcpy(h.method, method);
  h.rpc_type = rpc_type;
  // A zero code writes no code fields, and code_msg is then ignored.
  if (code != 0) {
    const char *text = code_msg ? code_msg : "";
    if (std::strlen(text) >= sizeof h.code_msg) {
      std::fprintf(stderr, "code_msg overflow!\n");
      return false;
    }
    h.has_code = true;
    h.code = code;
    h.has_code_msg = true;
    std::strcpy(h.code_msg, text);
  }
  h.trans_id = trans_id;
  h.encrypt_flag = encrypt_flag;
  // Checked before either branch copies from buf.
  if (body->len > sizeof body->buf) {
    std::fprintf(stderr, "body overflow!\n");
    return false;
  }
  if (encrypt_flag == 0) {
    std::memcpy(h.payload.bytes, body->buf, body->len);
    h.payload.size = static_cast<pb_size_t>(body->len);
  } else if (encrypt_flag == 1) {
    // Padding happens in place; a body above 991 bytes would grow past the field.
    if (body->len > ORVA_RPC_BODY_CLEAR_MAX) {
      std::fprintf(stderr, "body too large to encrypt [%llu]!\n", static_cast<unsigned long long>(body->len));
      return false;
    }
    char key_hex[ORVA_MD5_HEX_SIZE];
    orva_rpc_body_key(method, trans_id, key_hex);
    twofish_key *key = twofish_key_create(key_hex, 32);
    std::memset(key_hex, 0, sizeof key_hex);
    if (!key) {
      std::fprintf(stderr, "twofish key create failed!\n");
      return false;
    }
    // PKCS#5 always adds 1 to a full block of bytes. With a 16-byte block, a 20-byte body becomes
    // 32 and a 32-byte body becomes 48.
    int len = static_cast<int>(body->len);
    pkcs5_pad(body->buf, &len, ORVA_RPC_CIPHER_BLOCK);
    body->len = static_cast<uint64_t>(len);
    int n = twofish_encrypt_blocks(body->buf, h.payload.bytes, len, ORVA_RPC_CIPHER_BLOCK, key);
    twofish_key_free(key);
    // Anything short of the whole padded length counts as failure.
    if (n != len) {
      std::fprintf(stderr, "twofish encrypt failed!\n");
      return false;
    }
    h.payload.size = static_cast<pb_size_t>(n);
  } else {
    std::fprintf(stderr, "Unknow encrypt_flag!\n");
    return false;
  }
  h.reserved = 0;
  // The header is encoded after room left for the length word, which is filled in once the size is
  // known.
  pb_ostream_t os = pb_ostream_from_buffer(msg->buf + ORVA_LENWORD_SIZE, ORVA_RPC_HEADER_MAX);
  if (!pb_encode(&os, orva_rpc_RpcHeader_fields, &h)) {
    std::fprintf(stderr, "Encode orva_rpc_Header failed: %s\n", PB_GET_ERROR(&os) ? PB_GET_ERROR(&os) : "(none)");
    return false;
  }
  // The total includes the length word itself and is packed with the RPC packet type.
  uint32_t total = static_cast<uint32_t>(os.bytes_written + ORVA_LENWORD_SIZE);
  orva_lenword_put(msg->buf, orva_lenword_make(ORVA_PKT_RPC, total));
  msg->len = total;
  return true;
}

bool orva_rpc_RpcHeader_decode(orva_rpc_RpcHeader *hdr, const orva_rpc_msgbuf *msg) {
  // A message must hold more than the length word and fit its buffer. The length word's type and
  // size are not checked against msg->len.
  if (!hdr || !msg || msg->len <= ORVA_LENWORD_SIZE || msg->len > sizeof msg->buf) {
    std::fprintf(stderr, "Decode rpbHeader failed: %s\n", "bad message length");
    return false;
  }
  pb_istream_t is = pb_istream_from_buffer(msg->buf + ORVA_LENWORD_SIZE, msg->len - ORVA_LENWORD_SIZE);
  if (!pb_decode(&is, orva_rpc_RpcHeader_fields, hdr)) {
    std::fprintf(stderr, "Decode rpbHeader failed: %s\n", PB_GET_ERROR(&is) ? PB_GET_ERROR(&is) : "(none)");
    return false;
  }
  return true;
}

// The counter of transaction ids: seeded once (under trans_id_lock, trans_id_init telling
// that it is) with the time-seeded C generator, modulo 65535, then one more per id.
static std::mutex trans_id_lock;
static std::atomic<bool> trans_id_init{false};
static std::atomic<uint32_t> trans_id{0};

uint32_t orva_counter_trans_id(void) {
  // Double-checked start: the release store pairs with the acquire load, so a thread that sees
  // true also sees the seeded counter. The seed lies in 0..65534, and ids then rise by one and
  // wrap at 2^32.
  if (!trans_id_init.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> l(trans_id_lock);
    if (!trans_id_init.load(std::memory_order_relaxed)) {
      std::srand(static_cast<unsigned>(std::time(nullptr)));
      trans_id.store(static_cast<uint32_t>(std::rand() % 65535));
      trans_id_init.store(true, std::memory_order_release);
    }
  }
  for (;;) {
    const uint32_t id = trans_id.fetch_add(1);
    // The extend-data id is skipped by taking the next value.
    if (id != ORVA_TRANS_ID_EXTEND) return id;
  }
}

uint32_t orva_next_trans_id(void) {
  uint32_t id = 0;
  for (;;) {
    // Short reads and EINTR retry; any other error leaves the loop.
    ssize_t n = getrandom(&id, sizeof id, 0);
    // Devices answer extend-data with this id whatever was asked: never hand it out.
    if (n == static_cast<ssize_t>(sizeof id) && id != ORVA_TRANS_ID_EXTEND) return id;
    if (n < 0 && errno != EINTR) break;
  }
  // No secure source at all (not expected on Linux): the counter.
  return orva_counter_trans_id();
}

// With a null argument body is left untouched; otherwise it is zeroed first, so a failed open
// never carries over old data.
int orva_rpc_body_open(const orva_rpc_RpcHeader *hdr, orva_rpc_bodybuf *body) {
  if (!hdr || !body) return ORVA_BODY_BAD_FLAG;
  std::memset(body, 0, sizeof *body);
  if (hdr->encrypt_flag == 0) {
    std::memcpy(body->buf, hdr->payload.bytes, hdr->payload.size);
    body->len = hdr->payload.size;
    return ORVA_BODY_OK;
  }
  if (hdr->encrypt_flag != 1) return ORVA_BODY_BAD_FLAG;
  int len = static_cast<int>(hdr->payload.size);
  // Ciphertext must be a non-empty whole number of blocks.
  if (len == 0 || len % ORVA_RPC_CIPHER_BLOCK) return ORVA_BODY_BAD_LENGTH;
  char key_hex[ORVA_MD5_HEX_SIZE];
  orva_rpc_body_key(hdr->method, hdr->trans_id, key_hex);
  twofish_key *key = twofish_key_create(key_hex, 32);
  std::memset(key_hex, 0, sizeof key_hex);
  if (!key) return ORVA_BODY_NO_KEY;
  int n = twofish_decrypt_blocks(hdr->payload.bytes, body->buf, len, ORVA_RPC_CIPHER_BLOCK, key);
  twofish_key_free(key);
  if (n != len) return ORVA_BODY_NO_KEY;
  // A bad pad wipes the decrypted bytes before returning.
  if (pkcs5_unpad(body->buf, &len) != 0) {
    std::memset(body, 0, sizeof *body);
    return ORVA_BODY_BAD_PAD;
  }
  body->len = static_cast<uint64_t>(len);
  return ORVA_BODY_OK;
}
