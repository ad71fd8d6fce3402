// MD5 (wolfSSL), PKCS#5 padding and Twofish-256 ECB (libgcrypt).
#include "runtime/crypto.h"

#include "orva/config.h"
#include "orva/config_keys.h"

#include <wolfssl/options.h>
#include <wolfssl/wolfcrypt/md5.h>

#include <gcrypt.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

struct twofish_key {
  gcry_cipher_hd_t hd = nullptr;
  unsigned char bytes[32] = {};
};

namespace {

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
  size_t n = static_cast<size_t>(len) & ~size_t(ORVA_TWOFISH_BLOCK - 1);
  if (n == 0) return 0;
  gcry_error_t e;
  if (in == out)
    e = enc ? gcry_cipher_encrypt(key->hd, out, n, nullptr, 0) : gcry_cipher_decrypt(key->hd, out, n, nullptr, 0);
  else
    e = enc ? gcry_cipher_encrypt(key->hd, out, n, in, n) : gcry_cipher_decrypt(key->hd, out, n, in, n);
  return e ? -1 : static_cast<int>(n);
}

}  // namespace

extern "C" {

void md5_hex(const void *data, char *out, size_t len) {
  if (!out) return;
  static const char digits[] = "0123456789abcdef";
  wc_Md5 md5;
  unsigned char digest[WC_MD5_DIGEST_SIZE];
  wc_InitMd5(&md5);
  const unsigned char *p = static_cast<const unsigned char *>(data);
  if (!p) len = 0;
  while (len > 0) {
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
  int n = block - (*len % block);
  std::memset(buf + *len, n, static_cast<size_t>(n));
  *len += n;
}

int pkcs5_unpad(unsigned char *buf, int *len) {
  if (!buf || !len || *len <= 0) return -1;
  int n = buf[*len - 1];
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
  std::memset(key->bytes, 0, sizeof key->bytes);
  delete key;
}

int twofish_encrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key) {
  return run_blocks(in, out, len, block_len, key, true);
}

int twofish_decrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key) {
  return run_blocks(in, out, len, block_len, key, false);
}

}  // extern "C"
