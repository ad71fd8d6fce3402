// Requests to the object store: the date, the signature (HMAC-SHA1 and base64 from
// wolfSSL) and the request text for each store kind, with every outside string checked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// The date of a request: "%a, %d %b %Y %X GMT" of t in UTC, C locale. Writes at most 64
// bytes (with the terminating zero); the text length, or -1.
int orva_cloud_gmt_date(char out[64], time_t t);
// RFC 4648 base64 with "=" padding, no line breaks. out needs 4 * ceil(len / 3) bytes;
// the caller ends the text. The count written, or -1.
int orva_cloud_base64_encode(const unsigned char *data, int len, char *out, int out_cap);
// RFC 2104 HMAC-SHA1 into out (20 bytes): 0, or -1.
int orva_cloud_hmac_sha1(unsigned char out[20], const unsigned char *key, size_t key_len, const unsigned char *msg,
                         size_t msg_len);

// SHA-1 (FIPS 180) in steps, over the TLS library's compression function: a 5-word state,
// the message length in bits and the block being filled.
struct SHA1_CTX {
  uint32_t state[5];
  uint64_t count;  // bits hashed so far
  unsigned char buffer[64];
};
void SHA1_init(SHA1_CTX *ctx);
void SHA1_update(SHA1_CTX *ctx, const unsigned char *data, size_t len);
// The big-endian 20-byte digest; the context is cleared.
void SHA1_final(unsigned char digest[20], SHA1_CTX *ctx);
// One 64-byte block into the state.
void SHA1_transform(uint32_t state[5], const unsigned char block[64]);

namespace cloudrec {

struct RequestInput {
  int32_t site = 0;
  std::string key_id;
  std::string secret;
  std::string bucket;
  std::string host;
  std::string object;
  int64_t offset = 0;
  time_t now = 0;
};

enum class RequestError { None, Site, Args };

// The signature text: base64(HMAC-SHA1(secret, "GET\n\n\n<date>\n/<bucket>/<object>")).
std::string sign(const std::string &secret, const std::string &date, const std::string &bucket,
                 const std::string &object);

// The whole request for the store kind, or an empty text and *err (the reason logged):
// Site for a refused or unknown kind, Args for names that cannot go on the wire (control
// characters or spaces in the bucket or host, control characters in the object name, a
// key id that is not printable). The object name is percent-encoded in the request line.
std::string build_request(const RequestInput &in, RequestError *err);

// The name of the object after name: its last 8 characters are a decimal number, plus one
// (zero-padded to 8). False when they are not 8 digits or the number would need a ninth.
bool next_object_name(const std::string &name, std::string *next);

// The head of an answer, once it is complete (head ends in CRLFCRLF).
struct AnswerHead {
  int status = 0;
  int64_t content_length = -1;
  size_t head_len = 0;  // bytes up to and including the blank line
};
enum class HeadResult { Incomplete, Ok, NotHttp, NoLength, BadLength, TooLong };
// Reads an answer head from the first len bytes received (max_head bounds the head):
// the status from "HTTP/1.x SSS", Content-Length matched case-insensitively.
HeadResult parse_answer_head(const char *buf, size_t len, size_t max_head, AnswerHead *out);

}  // namespace cloudrec
