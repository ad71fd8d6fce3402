/* Digest, padding and cipher of the platform library.
 *
 * md5_hex: the RFC 1321 MD5 digest as 32 lowercase hexadecimal characters and a zero.
 * pkcs5_pad / pkcs5_unpad: padding to whole 16-byte blocks (n bytes of value n).
 * Twofish-256 in ECB mode: every 16-byte block on its own, no chaining. Keys are made
 * from a text repeated cyclically to 32 bytes (callers pass 32 hexadecimal characters);
 * an empty text selects the default key, the setting "crypto.twofish_default_key".
 * A whole-buffer form (blocks chained behind a tagged header) keeps its own output state
 * in the key.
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

/* Whole-buffer form: a 16-byte header (a random 32-bit value, the plain length as 32-bit
 * little-endian, the tag "TwoFish" and its zero) followed by the data padded with zeros to
 * whole blocks, all enciphered with the blocks chained (each block XORed with the previous
 * cipher block first, the header with zeros). With as_hex the result is lowercase
 * hexadecimal text of twice the length. The result goes into the buffer set for the key's
 * next call (twofish_stream_set_output), else into a new one (release it with
 * twofish_stream_free). 0 with *out and *out_len, or -1 with *out NULL. */
int twofish_stream_encrypt(twofish_key *key, const unsigned char *in, int len, int as_hex, unsigned char **out,
                           int *out_len);
/* The inverse: reads hexadecimal text (either case) when is_hex, needs whole blocks and the
 * tag, and gives at most the stored length (never more than the data holds). 0 or -1 as
 * above. */
int twofish_stream_decrypt(twofish_key *key, const unsigned char *in, int len, int is_hex, unsigned char **out,
                           int *out_len);
/* A new zeroed output buffer with room for the whole-buffer form of len bytes (as text with
 * as_hex), which is also room for what a text of len bytes deciphers to; its size in *cap.
 * NULL when len is out of range (0 to 2^28) or memory is short. */
unsigned char *twofish_stream_alloc(int len, int as_hex, int *cap);
/* The next twofish_stream_encrypt or _decrypt with this key writes into out (cap bytes)
 * instead of a new buffer and fails when its result does not fit; the call clears it, as
 * does out NULL. The buffer stays the caller's. */
void twofish_stream_set_output(twofish_key *key, unsigned char *out, int cap);
void twofish_stream_free(unsigned char *out);
/* Conversions in place: bytes to lowercase hex (the buffer holds cap bytes; needs 2*len),
 * and hex back to bytes. The new length, or -1 (no room, odd length, not hex). */
int twofish_bytes_to_hex(unsigned char *buf, int len, int cap);
int twofish_hex_to_bytes(unsigned char *buf, int len);

#ifdef __cplusplus
}
#endif
#endif
