/* Digest, padding and cipher of the platform library.
 *
 * md5_hex: the RFC 1321 MD5 digest as 32 lowercase hexadecimal characters and a zero.
 * pkcs5_pad / pkcs5_unpad: padding to whole 16-byte blocks (n bytes of value n).
 * Twofish-256 in ECB mode: every 16-byte block on its own, no chaining. Keys are made
 * from a text repeated cyclically to 32 bytes (callers pass 32 hexadecimal characters);
 * an empty text selects the default key, the setting "crypto.twofish_default_key".
 */
#ifndef ORVA_RUNTIME_CRYPTO_H
#define ORVA_RUNTIME_CRYPTO_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ORVA_MD5_HEX_SIZE 33
#define ORVA_TWOFISH_BLOCK 16

void md5_hex(const void *data, char *out, size_t len);

/* Appends n = block - (len mod block) bytes of value n; the buffer needs room for a whole
 * extra block. */
void pkcs5_pad(unsigned char *buf, int *len, int block);
/* Removes the padding after checking it: the last byte n must be 1..16, not above the
 * length, and every one of the last n bytes must equal n. On success the pad bytes are
 * zeroed, the length shrinks by n and the result is 0; otherwise -1 and nothing changes. */
int pkcs5_unpad(unsigned char *buf, int *len);

typedef struct twofish_key twofish_key;

/* A new key from key text (len bytes, repeated to 32); len 0 gives the default key.
 * NULL when memory is short or the cipher cannot be opened. */
twofish_key *twofish_key_create(const char *key, int len);
void twofish_key_free(twofish_key *key);
/* Enciphers / deciphers the whole 16-byte blocks of in (len rounded down to a multiple of
 * 16) into out; block_len must be 16. The number of bytes written, or -1 for bad
 * arguments. in and out may be the same buffer. A key may be shared by threads as long as
 * they do not use it at the same moment (the per-packet path takes no lock). */
int twofish_encrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key);
int twofish_decrypt_blocks(const unsigned char *in, unsigned char *out, int len, int block_len, twofish_key *key);

#ifdef __cplusplus
}
#endif
#endif
