// MD5 (wolfSSL), PKCS#5 padding and Twofish-256 ECB (libgcrypt).
#include "runtime/crypto.h"

#include "orva/config.h"
#include "orva/config_keys.h"

#include <wolfssl/options.h>
#include <wolfssl/wolfcrypt/md5.h>

#include <gcrypt.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Per-key state: the ECB handle used by the block functions, the 32 key bytes that the chained
// form re-keys from on every call, and an optional caller buffer for the next stream call.
struct twofish_key {
  gcry_cipher_hd_t hd = nullptr;
  unsigned char bytes[32] = {};
  // The whole-buffer form's output for its next call (the block functions never touch it).
  unsigned char *stream_out = nullptr;
  int stream_cap = 0;
};

namespace {

// Initialises libgcrypt once per process, and only if the library reports that its initialisation
// is not finished yet. Secure memory is turned off.
void gcrypt_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
      gcry_check_version(nullptr);
      gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
      gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
  });
}

int run_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key, bool enc) {
  if (!in || !out || !key || len < 0 || block_len != ORVA_TWOFISH_BLOCK) return -1;
  // Rounds len down to whole blocks by masking. A len of 37 gives 32, and the last 5 bytes are
  // neither read nor written; any len below 16 returns 0.
  size_t n = static_cast<size_t>(len) & ~size_t(ORVA_TWOFISH_BLOCK - 1);
  if (n == 0) return 0;
  gcry_error_t e;
  if (in == out)
    e = enc ? gcry_cipher_encrypt(key->hd, out, n, nullptr, 0) : gcry_cipher_decrypt(key->hd, out, n, nullptr, 0);
  else
    e = enc ? gcry_cipher_encrypt(key->hd, out, n, in, n) : gcry_cipher_decrypt(key->hd, out, n, in, n);
  return e ? -1 : static_cast<int>(n);
}

constexpr int kStreamMax = 1 << 28;  // plain bytes of the whole-buffer form
const unsigned char kStreamTag[8] = {'T', 'w', 'o', 'F', 'i', 's', 'h', 0};

// The whole buffer chained (CBC with a zero start, the header as the first block).
bool run_chained(twofish_key *key, unsigned char *buf, size_t n, bool enc) {
  // Opens a fresh CBC handle for each call, so the key's ECB handle is left untouched. The handle
  // is closed even when a step after opening fails.
  gcry_cipher_hd_t hd = nullptr;
  const unsigned char zero[ORVA_TWOFISH_BLOCK] = {};
  bool ok = gcry_cipher_open(&hd, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_CBC, 0) == 0 &&
            gcry_cipher_setkey(hd, key->bytes, sizeof key->bytes) == 0 &&
            gcry_cipher_setiv(hd, zero, sizeof zero) == 0 &&
            (enc ? gcry_cipher_encrypt(hd, buf, n, nullptr, 0) : gcry_cipher_decrypt(hd, buf, n, nullptr, 0)) == 0;
  if (hd) gcry_cipher_close(hd);
  return ok;
}

// Takes the output set for a stream call: every call clears it, whatever its outcome.
unsigned char *take_output(twofish_key *key, size_t *cap) {
  // The buffer is taken before any argument check, so even a rejected call forgets it.
  unsigned char *set = key->stream_out;
  *cap = set ? static_cast<size_t>(key->stream_cap) : 0;
  key->stream_out = nullptr;
  key->stream_cap = 0;
  return set;
}

// The set output when need fits it, else (none set) a new buffer; null when neither.
unsigned char *output_for(unsigned char *set, size_t cap, size_t need) {
  if (set) return need <= cap ? set : nullptr;
  return static_cast<unsigned char *>(std::malloc(need ? need : 1));
}

}  // namespace

extern "C" {

// out needs ORVA_MD5_HEX_SIZE (33) bytes. Null data is hashed as empty input.
void md5_hex(const void *data, char *out, size_t len) {
  if (!out) return;
  static const char digits[] = "0123456789abcdef";
  wc_Md5 md5;
  unsigned char digest[WC_MD5_DIGEST_SIZE];
  wc_InitMd5(&md5);
  const unsigned char *p = static_cast<const unsigned char *>(data);
  if (!p) len = 0;
  while (len > 0) {
    // Feeds at most 2^30 bytes per update, so each piece fits the 32-bit length that the update
    // takes.
    word32 piece = len > 0x40000000u ? 0x40000000u : static_cast<word32>(len);
    wc_Md5Update(&md5, p, piece);
    p += piece;
    len -= piece;
  }
  wc_Md5Final(&md5, digest);
  wc_Md5Free(&md5);
  for (int i = 0; i < WC_MD5_DIGEST_SIZE; ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 15];
  }
  out[32] = '\0';
}

void pkcs5_pad(unsigned char *buf, int *len, int block) {
  if (!buf || !len || *len < 0 || block <= 0 || block > 255) return;
  // n is always between 1 and block. Length 20 with block 16 adds twelve bytes of 12, giving 32.
  // An exact multiple adds a whole block. block is capped at 255 so that n fits in one byte.
  int n = block - (*len % block);
  std::memset(buf + *len, n, static_cast<size_t>(n));
  *len += n;
}

int pkcs5_unpad(unsigned char *buf, int *len) {
  if (!buf || !len || *len <= 0) return -1;
  int n = buf[*len - 1];
  // The bound is fixed at 16 whatever block pkcs5_pad was given, and n above the length is
  // rejected before any byte is read.
  if (n < 1 || n > ORVA_TWOFISH_BLOCK || n > *len) return -1;
  for (int i = *len - n; i < *len; ++i)
    if (buf[i] != n) return -1;
  std::memset(buf + *len - n, 0, static_cast<size_t>(n));
  *len -= n;
  return 0;
}

twofish_key *twofish_key_create(const char *key, int len) {
  gcrypt_once();
  std::string text;
  if (key && len > 0)
    text.assign(key, static_cast<size_t>(len));
  else
    text = orva::config_get(ORVA_CFG_TWOFISH_DEFAULT_KEY, ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF);
  if (text.empty()) text = ORVA_CFG_TWOFISH_DEFAULT_KEY_DEF;
  auto *k = new (std::nothrow) twofish_key;
  if (!k) return nullptr;
  // Repeats the text cyclically: "abc" gives a,b,c,a,b,c,... up to 32 bytes, and text longer than
  // 32 bytes is cut.
  for (size_t i = 0; i < sizeof k->bytes; ++i) k->bytes[i] = static_cast<unsigned char>(text[i % text.size()]);
  if (gcry_cipher_open(&k->hd, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_ECB, 0) ||
      gcry_cipher_setkey(k->hd, k->bytes, sizeof k->bytes)) {
    if (k->hd) gcry_cipher_close(k->hd);
    delete k;
    return nullptr;
  }
  return k;
}

void twofish_key_free(twofish_key *key) {
  if (!key) return;
  gcry_cipher_close(key->hd);
  // The key bytes are zeroed before release. A buffer set with twofish_stream_set_output is not
  // freed, because it stays the caller's.
  std::memset(key->bytes, 0, sizeof key->bytes);
  delete key;
}

int twofish_encrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key) {
  return run_blocks(in, out, len, block_len, key, true);
}

int twofish_decrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key) {
  return run_blocks(in, out, len, block_len, key, false);
}

int twofish_bytes_to_hex(unsigned char *buf, int len, int cap) {
  static const char digits[] = "0123456789abcdef";
  // The room check is len <= cap/2: a cap of 33 allows a len of 16, while a cap of 31 allows only
  // 15.
  if (!buf || len < 0 || len > cap / 2) return -1;
  for (int i = len - 1; i >= 0; --i) {  // from the end, so nothing is overwritten unread
    unsigned char b = buf[i];
    buf[2 * i] = static_cast<unsigned char>(digits[b >> 4]);
    buf[2 * i + 1] = static_cast<unsigned char>(digits[b & 15]);
  }
  return 2 * len;
}

int twofish_hex_to_bytes(unsigned char *buf, int len) {
  if (!buf || len < 0 || len % 2) return -1;
  auto nibble = [](unsigned char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Every character is checked before any is rewritten, so a string with a bad character leaves
  // the buffer unchanged. The forward rewrite reads only positions 2i and 2i+1, which are never
  // behind i.
  for (int i = 0; i < len; ++i)
    if (nibble(buf[i]) < 0) return -1;
  for (int i = 0; i < len / 2; ++i)
    buf[i] = static_cast<unsigned char>(nibble(buf[2 * i]) << 4 | nibble(buf[2 * i + 1]));
  return len / 2;
}

unsigned char *twofish_stream_alloc(int len, int as_hex, int *cap) {
  if (cap) *cap = 0;
  if (len < 0 || len > kStreamMax) return nullptr;
  // Size is the header block plus the data rounded up to 16, doubled for text. A len of 20 gives
  // 48 bytes, or 96 as hex; a len of 0 gives 16.
  const int size = (16 + ((len + 15) & ~15)) * (as_hex ? 2 : 1);
  auto *buf = static_cast<unsigned char *>(std::calloc(1, static_cast<size_t>(size)));
  if (buf && cap) *cap = size;
  return buf;
}

void twofish_stream_set_output(twofish_key *key, unsigned char *out, int cap) {
  if (!key) return;
  key->stream_out = out && cap > 0 ? out : nullptr;
  key->stream_cap = key->stream_out ? cap : 0;
}

void twofish_stream_free(unsigned char *out) { std::free(out); }

int twofish_stream_encrypt(twofish_key *key, const unsigned char *in, int len, int as_hex, unsigned char **out,
                           int *out_len) {
  if (out) *out = nullptr;
  if (out_len) *out_len = 0;
  if (!key) return -1;
  size_t cap = 0;
  unsigned char *set = take_output(key, &cap);
  if (!out || !out_len || (!in && len != 0) || len < 0 || len > kStreamMax) return -1;
  // A len of 5 or 16 gives a total of 32, and a len of 0 gives 16.
  const size_t total = 16 + ((static_cast<size_t>(len) + 15) & ~size_t(15));
  unsigned char *buf = output_for(set, cap, as_hex ? 2 * total : total);
  if (!buf) return -1;
  uint32_t r = 0;
  // The header is the first chained block, so a different random value changes every later cipher
  // block.
  gcry_create_nonce(&r, sizeof r);
  std::memcpy(buf, &r, 4);
  for (int i = 0; i < 4; ++i) buf[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(len) >> (8 * i));
  std::memcpy(buf + 8, kStreamTag, sizeof kStreamTag);
  if (len > 0) std::memcpy(buf + 16, in, static_cast<size_t>(len));
  // Zero-fills the tail of the last block. Decryption cuts the data by the stored length, not by
  // this padding.
  std::memset(buf + 16 + len, 0, total - 16 - static_cast<size_t>(len));
  if (!run_chained(key, buf, total, true)) {
    std::memset(buf, 0, total);  // never hand out a buffer that was not enciphered
    if (buf != set) std::free(buf);
    return -1;
  }
  int n = static_cast<int>(total);
  // The buffer was sized for 2*total above, so the in-place conversion always has room.
  if (as_hex) n = twofish_bytes_to_hex(buf, n, 2 * n);
  *out = buf;
  *out_len = n;
  return 0;
}

int twofish_stream_decrypt(twofish_key *key, const unsigned char *in, int len, int is_hex, unsigned char **out,
                           int *out_len) {
  if (out) *out = nullptr;
  if (out_len) *out_len = 0;
  if (!key) return -1;
  size_t cap = 0;
  unsigned char *set = take_output(key, &cap);
  if (!out || !out_len || !in || len < 0) return -1;
  // Works on a copy, so in is never changed by the in-place hex decoding or by deciphering.
  std::vector<unsigned char> data(in, in + len);
  int n = len;
  if (is_hex && (n = twofish_hex_to_bytes(data.data(), len)) < 0) return -1;
  if (n < 16 || n % 16) return -1;
  if (!run_chained(key, data.data(), static_cast<size_t>(n), false)) return -1;
  // Data whose deciphered header lacks the tag is rejected.
  if (std::memcmp(data.data() + 8, kStreamTag, sizeof kStreamTag) != 0) return -1;
  uint32_t stored = 0;
  for (int i = 0; i < 4; ++i) stored |= static_cast<uint32_t>(data[static_cast<size_t>(4 + i)]) << (8 * i);
  const uint32_t avail = static_cast<uint32_t>(n - 16);
  // The stored length is capped by what follows the header. For example, 32 deciphered bytes with
  // a stored length of 100 give only 16.
  const uint32_t take = stored < avail ? stored : avail;
  unsigned char *buf = output_for(set, cap, take);
  if (buf) std::memcpy(buf, data.data() + 16, take);
  // The plaintext in the work copy is wiped whether or not an output buffer was obtained.
  std::memset(data.data(), 0, data.size());
  if (!buf) return -1;
  *out = buf;
  *out_len = static_cast<int>(take);
  return 0;
}

}  // extern "C"
