// Object-store requests: date, signature, request text, next object name, answer head.
#include "cloudrec/signing.h"

#include <wolfssl/options.h>
#include <wolfssl/wolfcrypt/coding.h>
#include <wolfssl/wolfcrypt/hmac.h>
#include <wolfssl/wolfcrypt/sha.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "orva/cloudrec.h"
#include "orva/protocol_constants.h"
#include "runtime/log.h"

// Formats t as an RFC 1123 date in UTC, for example t = 0 gives "Thu, 01 Jan 1970 00:00:00 GMT"
// and returns 29.
int orva_cloud_gmt_date(char out[64], time_t t) {
  // Fixed English names: strftime would follow the process locale.
  static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm tm;
  // The range checks keep tm_wday and tm_mon valid indexes into the two name tables, even if
  // gmtime_r returns odd fields.
  if (!out || !gmtime_r(&t, &tm) || tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 || tm.tm_mon > 11) return -1;
  int n = std::snprintf(out, 64, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                        kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  // snprintf returns the length it wanted, so 64 or more means the text was cut short, and that
  // counts as a failure.
  return n > 0 && n < 64 ? n : -1;
}

// Empty input returns 0 without writing to out, so the caller must end the text itself.
int orva_cloud_base64_encode(const unsigned char *data, int len, char *out, int out_cap) {
  if (!data || len < 0 || !out || out_cap < 0) return -1;
  // n goes in as the capacity and comes back as the count wolfSSL wrote. A 20-byte MAC needs 4 *
  // ceil(20 / 3) = 28 characters.
  word32 n = static_cast<word32>(out_cap);
  if (len == 0) return 0;
  if (Base64_Encode_NoNl(data, static_cast<word32>(len), reinterpret_cast<byte *>(out), &n) != 0) return -1;
  // wolfSSL ends the text with a zero when there is room; the count excludes it.
  while (n > 0 && out[n - 1] == '\0') --n;
  return static_cast<int>(n);
}

// A null key or message is allowed only with length 0. wc_HmacFree runs after a successful init
// whether or not a later step fails.
int orva_cloud_hmac_sha1(unsigned char out[20], const unsigned char *key, size_t key_len, const unsigned char *msg,
                         size_t msg_len) {
  if (!out || (!key && key_len) || (!msg && msg_len)) return -1;
  Hmac h;
  if (wc_HmacInit(&h, nullptr, INVALID_DEVID) != 0) return -1;
  // kEmpty stands in for a null pointer when a length is zero, so the library never receives a
  // null buffer.
  static const unsigned char kEmpty[1] = {0};
  int r = wc_HmacSetKey(&h, WC_SHA, key_len ? key : kEmpty, static_cast<word32>(key_len));
  if (r == 0) r = wc_HmacUpdate(&h, msg_len ? msg : kEmpty, static_cast<word32>(msg_len));
  if (r == 0) r = wc_HmacFinal(&h, out);
  wc_HmacFree(&h);
  return r == 0 ? 0 : -1;
}

// Loads the FIPS 180 initial hash values and clears the bit count and the partial block.
void SHA1_init(SHA1_CTX *ctx) {
  static const uint32_t kStart[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  std::memcpy(ctx->state, kStart, sizeof kStart);
  ctx->count = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

// Runs wolfSSL's SHA-1 compression on the caller's state. The state is copied back only when the
// transform succeeds; otherwise it is left unchanged.
void SHA1_transform(uint32_t state[5], const unsigned char block[64]) {
  wc_Sha sha;
  if (wc_InitSha(&sha) != 0) return;
  std::memcpy(sha.digest, state, 5 * sizeof(uint32_t));
  // The library's compression takes the block as host-order words.
  unsigned char copy[64];
  // Each four message bytes are read big-endian and stored in host order, so bytes 01 02 03 04
  // become the word 0x01020304.
  for (int i = 0; i < 64; i += 4) {
    const uint32_t w = static_cast<uint32_t>(block[i]) << 24 | static_cast<uint32_t>(block[i + 1]) << 16 |
                       static_cast<uint32_t>(block[i + 2]) << 8 | block[i + 3];
    std::memcpy(copy + i, &w, 4);
  }
  if (wc_ShaTransform(&sha, copy) == 0) std::memcpy(state, sha.digest, 5 * sizeof(uint32_t));
  wc_ShaFree(&sha);
}

void SHA1_update(SHA1_CTX *ctx, const unsigned char *data, size_t len) {
  // The bytes already in the buffer are the byte count mod 64. For example, a count of 800 bits is
  // 100 bytes, which leaves 36 in the buffer. The count is raised before the loop, so have comes
  // from the old value.
  size_t have = static_cast<size_t>((ctx->count >> 3) & 63);
  ctx->count += static_cast<uint64_t>(len) << 3;
  while (len > 0) {
    const size_t take = len < 64 - have ? len : 64 - have;
    std::memcpy(ctx->buffer + have, data, take);
    have += take;
    data += take;
    len -= take;
    // A full 64-byte buffer is compressed at once, and filling starts again from 0.
    if (have == 64) {
      SHA1_transform(ctx->state, ctx->buffer);
      have = 0;
    }
  }
}

// The bit count is taken before padding, because the SHA1_update call below raises it.
void SHA1_final(unsigned char digest[20], SHA1_CTX *ctx) {
  const uint64_t bits = ctx->count;
  unsigned char tail[72] = {0x80};
  const size_t have = static_cast<size_t>((bits >> 3) & 63);
  // The padding brings the total to 56 mod 64, leaving room for the 8-byte length. For example,
  // have = 10 gives pad = 46 and 54 bytes fed, one block. have = 60 gives pad = 60 and 68 bytes,
  // two blocks. The most is have = 56, which gives 72, the size of tail.
  const size_t pad = (have < 56 ? 56 : 120) - have;
  for (int i = 0; i < 8; ++i) tail[pad + static_cast<size_t>(i)] = static_cast<unsigned char>(bits >> (56 - 8 * i));
  SHA1_update(ctx, tail, pad + 8);
  // Each state word is written out big-endian.
  for (int i = 0; i < 20; ++i) digest[i] = static_cast<unsigned char>(ctx->state[i / 4] >> (24 - 8 * (i % 4)));
  std::memset(ctx, 0, sizeof *ctx);
}

namespace cloudrec {

namespace {

// Rejects C0 control bytes and DEL. Bytes of 0x80 and above pass.
bool has_control(const std::string &s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Bucket and host: the characters a DNS name or bucket name can have.
bool plain_name(const std::string &s) {
  // The 255-byte cap matches the longest DNS name.
  if (s.empty() || s.size() > 255) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// Rejects space, control and non-ASCII bytes, and also ':', because the key id sits before the
// colon in the Authorization header. An empty id is refused.
bool printable_token(const std::string &s) {
  for (unsigned char c : s)
    if (c <= 0x20 || c >= 0x7f || c == ':') return false;
  return !s.empty();
}

// Keeps unreserved characters and '/', so path segments stay apart. Every other byte becomes %XX
// in upper-case hex, for example a space becomes %20.
std::string percent_encode_path(const std::string &s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

// The signed resource uses the raw object name, while the request line carries it percent-encoded.
std::string sign(const std::string &secret, const std::string &date, const std::string &bucket,
                 const std::string &object) {
  // The two empty lines after GET are the absent Content-MD5 and Content-Type of the store's
  // string to sign.
  std::string to_sign = "GET\n\n\n" + date + "\n/" + bucket + "/" + object;
  unsigned char mac[20];
  // At most 63 characters of the secret take part, as the store was told.
  size_t key_len = secret.size() > 63 ? 63 : secret.size();
  if (orva_cloud_hmac_sha1(mac, reinterpret_cast<const unsigned char *>(secret.data()), key_len,
                           reinterpret_cast<const unsigned char *>(to_sign.data()), to_sign.size()) != 0)
    return {};
  // 32 bytes hold the 28 base64 characters of a 20-byte MAC plus wolfSSL's terminating zero.
  char b64[32];
  int n = orva_cloud_base64_encode(mac, 20, b64, sizeof b64);
  // An empty result means signing failed; build_request checks for this.
  return n > 0 ? std::string(b64, static_cast<size_t>(n)) : std::string();
}

// log names: ___orvaeuccloudurl, ___orvaeuccloudurlresult, cloudread
std::string build_request(const RequestInput &in, RequestError *err) {
  *err = RequestError::None;
  // Only AWS and OSS get a request. Huawei and Google are refused with their own log line, and any
  // other value is logged as unknown.
  if (in.site == ORVA_CLOUD_SITE_HUAWEI || in.site == ORVA_CLOUD_SITE_GOOGLE ||
      (in.site != ORVA_CLOUD_SITE_AWS && in.site != ORVA_CLOUD_SITE_OSS)) {
    *err = RequestError::Site;
    if (in.site == ORVA_CLOUD_SITE_HUAWEI)
      dbg("___orvaeuccloudurl current cloud is huawei cloud\n");
    else if (in.site == ORVA_CLOUD_SITE_GOOGLE)
      dbg("___orvaeuccloudurl current cloud is google cloud\n");
    else
      dbg("___orvaeuccloudurlresult cloud save_site UNkown type:%u\n", static_cast<uint32_t>(in.site));
    return {};
  }
  // These checks run before anything is formatted, so no outside string can add header lines or
  // break the request line.
  if (!plain_name(in.bucket) || !plain_name(in.host) || in.object.empty() || in.object.size() > 1024 ||
      has_control(in.object) || !printable_token(in.key_id) || in.offset < 0 || in.offset >= ORVA_CLOUDREC_OBJECT_MAX) {
    *err = RequestError::Args;
    dbg("cloudread bucket, host, object name or key id refused\n");
    return {};
  }
  char date[64];
  if (orva_cloud_gmt_date(date, in.now) < 0) {
    *err = RequestError::Args;
    dbg("cloudread date refused\n");
    return {};
  }
  std::string sig = sign(in.secret, date, in.bucket, in.object);
  if (sig.empty()) {
    *err = RequestError::Args;
    dbg("cloudread signature failed\n");
    return {};
  }
  const std::string path = percent_encode_path(in.object);
  // The variable parts are summed, and 256 more bytes cover the fixed template text, the date and
  // the two range numbers.
  std::vector<char> out(path.size() + in.bucket.size() + in.host.size() + in.key_id.size() + sig.size() + 256);
  // clang-format off
  static const char kAws[] = "GET /%s HTTP/1.1\r\nDate: %s\r\nHost: %s.%s\r\nRange: bytes=%d-%d\r\nAuthorization: AWS %s:%s\r\n\r\n";
  static const char kOss[] = "GET /%s HTTP/1.1\r\nConnection: Keep-Alive\r\nDate: %s\r\nHost: %s.%s\r\nRange: bytes=%d-\r\nAuthorization: OSS %s:%s\r\n\r\n";
  // clang-format on
  const int n =
      in.site == ORVA_CLOUD_SITE_AWS
          ? std::snprintf(out.data(), out.size(), kAws, path.c_str(), date, in.bucket.c_str(), in.host.c_str(),
                          static_cast<int>(in.offset), ORVA_CLOUDREC_OBJECT_MAX - 1, in.key_id.c_str(), sig.c_str())
          : std::snprintf(out.data(), out.size(), kOss, path.c_str(), date, in.bucket.c_str(), in.host.c_str(),
                          static_cast<int>(in.offset), in.key_id.c_str(), sig.c_str());
  // n at or above the buffer size means snprintf cut the text short, so no partial request is
  // sent.
  if (n < 0 || static_cast<size_t>(n) >= out.size()) {
    *err = RequestError::Args;
    dbg("cloudread request text refused\n");
    return {};
  }
  return std::string(out.data(), static_cast<size_t>(n));
}

// Increments the trailing decimal number. With eight digits, a name ending in 00000041 becomes one
// ending in 00000042, while 99999999 would need a ninth digit and returns false. Any non-digit in
// the tail also returns false.
bool next_object_name(const std::string &name, std::string *next) {
  const size_t d = ORVA_CLOUDREC_NUMBER_DIGITS;
  if (name.size() < d) return false;
  uint64_t n = 0;
  for (size_t i = name.size() - d; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (n + 1 > 99999999u) return false;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08llu", static_cast<unsigned long long>(n + 1));
  *next = name.substr(0, name.size() - d) + digits;
  return true;
}

HeadResult parse_answer_head(const char *buf, size_t len, size_t max_head, AnswerHead *out) {
  const char *end = nullptr;
  // The search for the blank line never looks past max_head, even if more bytes have arrived.
  for (size_t i = 0; i + 4 <= len && i + 4 <= max_head; ++i) {
    if (std::memcmp(buf + i, "\r\n\r\n", 4) == 0) {
      end = buf + i + 4;
      break;
    }
  }
  // Without a blank line, the head is TooLong once len reaches max_head; before that the caller
  // should read more.
  if (!end) return len >= max_head ? HeadResult::TooLong : HeadResult::Incomplete;
  const size_t head_len = static_cast<size_t>(end - buf);
  std::string head(buf, head_len);
  // The status line must start with "HTTP/1.", a digit and a space, as in "HTTP/1.1 206".
  if (head.compare(0, 7, "HTTP/1.") != 0 || head.size() < 12 || !std::isdigit(static_cast<unsigned char>(head[7])) ||
      head[8] != ' ')
    return HeadResult::NotHttp;
  int status = 0;
  for (int i = 9; i < 12; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(head[i]))) return HeadResult::NotHttp;
    status = status * 10 + (head[i] - '0');
  }
  // After the three-digit code only a space or the line's CR may follow, so "HTTP/1.1 2060" is
  // refused.
  if (head.size() > 12 && head[12] != ' ' && head[12] != '\r') return HeadResult::NotHttp;
  out->status = status;
  out->head_len = head_len;
  out->content_length = -1;
  // Header lines: name, colon, value; names case-insensitive.
  size_t pos = head.find("\r\n");
  bool seen = false;
  // Walks the header lines after the status line and stops at the empty line that ends the head.
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t line_start = pos + 2;
    size_t line_end = head.find("\r\n", line_start);
    if (line_end == std::string::npos || line_end == line_start) break;
    std::string line = head.substr(line_start, line_end - line_start);
    pos = line_end;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    if (name.size() != 14 || strncasecmp(name.c_str(), "Content-Length", 14) != 0) continue;
    size_t v = colon + 1;
    while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
    size_t w = line.size();
    while (w > v && (line[w - 1] == ' ' || line[w - 1] == '\t')) --w;
    // Values longer than 12 digits are refused, so n stays below 10^12 and cannot overflow
    // int64_t.
    if (v == w || w - v > 12) return HeadResult::BadLength;
    int64_t n = 0;
    for (size_t i = v; i < w; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(line[i]))) return HeadResult::BadLength;
      n = n * 10 + (line[i] - '0');
    }
    // Two different lengths make the body's end unknowable.
    if (seen && n != out->content_length) return HeadResult::BadLength;
    seen = true;
    out->content_length = n;
  }
  // A head without Content-Length is NoLength, because the body's end cannot be found without it.
  return seen ? HeadResult::Ok : HeadResult::NoLength;
}

}  // namespace cloudrec
