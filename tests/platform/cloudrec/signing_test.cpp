// Requests to the object store: the digest and encoding vectors of their RFCs, the two
// request forms, refused names, object numbering and the answer head.
#include "cloudrec/signing.h"
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace cloudrec;

// Lower-case hex, high nibble first: byte 0xab gives "ab".
std::string hex(const unsigned char *p, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += k[p[i] >> 4];
    s += k[p[i] & 15];
  }
  return s;
}

// The third case's 80-byte key is longer than SHA-1's 64-byte block, so it is hashed before use.
TEST(CloudSigning, HmacSha1MatchesRfc2202) {
  struct Case {
    std::string key, msg, mac;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
  };
  for (const auto &c : cases) {
    unsigned char mac[20];
    ASSERT_EQ(orva_cloud_hmac_sha1(mac, reinterpret_cast<const unsigned char *>(c.key.data()), c.key.size(),
                                   reinterpret_cast<const unsigned char *>(c.msg.data()), c.msg.size()),
              0);
    EXPECT_EQ(hex(mac, 20), c.mac) << c.msg;
  }
}

// The FIPS 180 examples, fed whole and in uneven pieces (blocks filled across updates).
TEST(CloudSigning, Sha1StepsMatchFips180) {
  struct Case {
    std::string msg, digest;
  } cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto &c : cases) {
    // A piece of size + 1 feeds the message in one update. Pieces of 1, 63 and 65 make updates end
    // inside or just past a 64-byte block. The empty message gets no update at all.
    for (size_t piece : {c.msg.size() + 1, size_t(1), size_t(63), size_t(65)}) {
      SHA1_CTX ctx;
      SHA1_init(&ctx);
      for (size_t at = 0; at < c.msg.size(); at += piece)
        SHA1_update(&ctx, reinterpret_cast<const unsigned char *>(c.msg.data()) + at,
                    std::min(piece, c.msg.size() - at));
      unsigned char d[20];
      SHA1_final(d, &ctx);
      EXPECT_EQ(hex(d, 20), c.digest) << c.msg.substr(0, 16) << " in pieces of " << piece;
    }
  }
}

TEST(CloudSigning, Base64MatchesRfc4648) {
  // Inputs of 1, 2 and 3 bytes modulo 3 end with two, one and no padding characters.
  const char *in[] = {"f", "fo", "foo", "foob", "fooba", "foobar"};
  const char *out[] = {"Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
  for (int i = 0; i < 6; ++i) {
    char b[16] = {};
    int n =
        orva_cloud_base64_encode(reinterpret_cast<const unsigned char *>(in[i]), int(std::strlen(in[i])), b, sizeof b);
    // A failed encode returns a negative count, so the length is clamped to 0.
    EXPECT_EQ(std::string(b, n > 0 ? size_t(n) : 0), out[i]);
  }
  char small[4];
  // Eight output characters do not fit in four bytes, so the call returns -1.
  EXPECT_EQ(orva_cloud_base64_encode(reinterpret_cast<const unsigned char *>("foobar"), 6, small, sizeof small), -1);
}

TEST(CloudSigning, DateIsRfc1123InUtcWhateverTheLocale) {
  char d[64];
  ASSERT_GT(orva_cloud_gmt_date(d, 0), 0);
  EXPECT_STREQ(d, "Thu, 01 Jan 1970 00:00:00 GMT");
  ASSERT_GT(orva_cloud_gmt_date(d, 1797210123), 0);  // 2026-12-14 01:02:03
  EXPECT_STREQ(d, "Mon, 14 Dec 2026 01:02:03 GMT");
}

// Both forms carry the same signature and differ in their headers. Site 3 sends no Connection
// header and a Range with a fixed end. Site 5 adds Keep-Alive and an open-ended Range. The space
// in the object is sent as %20, and the Host is the bucket joined to the host by a dot.
TEST(CloudSigning, RequestFormsPerStoreKind) {
  RequestInput in;
  in.key_id = "AKID";
  in.secret = "s3cr3t";
  in.bucket = "orva-rec";
  in.host = "127.0.0.20";
  in.object = "dev/CAM 1/00000001";
  in.offset = 512;
  in.now = 0;
  const std::string sig = sign("s3cr3t", "Thu, 01 Jan 1970 00:00:00 GMT", "orva-rec", "dev/CAM 1/00000001");
  // 28 characters is the base64 length of 20 bytes: ceil(20 / 3) * 4 = 28.
  ASSERT_EQ(sig.size(), 28u);
  RequestError err;
  in.site = 3;
  EXPECT_EQ(build_request(in, &err),
            "GET /dev/CAM%201/00000001 HTTP/1.1\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\nHost: orva-rec.127.0.0.20\r\n"
            "Range: bytes=512-5242879\r\nAuthorization: AWS AKID:" +
                sig + "\r\n\r\n");
  in.site = 5;
  EXPECT_EQ(build_request(in, &err),
            "GET /dev/CAM%201/00000001 HTTP/1.1\r\nConnection: Keep-Alive\r\nDate: Thu, 01 Jan 1970 00:00:00 GMT\r\n"
            "Host: orva-rec.127.0.0.20\r\nRange: bytes=512-\r\nAuthorization: OSS AKID:" +
                sig + "\r\n\r\n");
}

// Sites 2, 4 and 7 are refused as sites, each with its own log line. CR or LF in the object or
// bucket, a space or slash in the host, a space in the key id, and an empty bucket are refused as
// arguments with one shared line. The fine case shows that dots, underscores, hyphens, spaces,
// slashes and tildes pass.
TEST(CloudSigning, RefusedSitesAndNames) {
  const char *const kNames = "cloudread bucket, host, object name or key id refused\n";
  struct Case {
    const char *name;
    int site;
    std::string bucket, host, object, key_id;
    RequestError want;
    const char *logged;  // the debug-log text of the refusal
  } cases[] = {
      {"huawei", 2, "b", "h", "o00000001", "id", RequestError::Site,
       "___orvaeuccloudurl current cloud is huawei cloud\n"},
      {"google", 4, "b", "h", "o00000001", "id", RequestError::Site,
       "___orvaeuccloudurl current cloud is google cloud\n"},
      {"unknown", 7, "b", "h", "o00000001", "id", RequestError::Site,
       "___orvaeuccloudurlresult cloud save_site UNkown type:7\n"},
      {"CRLF in object", 3, "b", "h", "o\r\nX-Evil: 1\r\n00000001", "id", RequestError::Args, kNames},
      {"CRLF in bucket", 3, "b\r\nX: 1", "h", "o00000001", "id", RequestError::Args, kNames},
      {"space in host", 3, "b", "h x", "o00000001", "id", RequestError::Args, kNames},
      {"slash in host", 3, "b", "h/x", "o00000001", "id", RequestError::Args, kNames},
      {"space in key id", 5, "b", "h", "o00000001", "i d", RequestError::Args, kNames},
      {"empty bucket", 5, "", "h", "o00000001", "id", RequestError::Args, kNames},
      {"fine", 5, "b.x_y-z", "store.example", "a b/c~00000001", "id", RequestError::None, ""},
  };
  for (const auto &c : cases) {
    RequestInput in;
    in.site = c.site;
    in.key_id = c.key_id;
    in.secret = "k";
    in.bucket = c.bucket;
    in.host = c.host;
    in.object = c.object;
    RequestError err;
    // Debug logging is on only around the call, so the captured stdout holds just its refusal line
    // or nothing.
    dbg_on();
    testing::internal::CaptureStdout();
    std::string r = build_request(in, &err);
    const std::string log = testing::internal::GetCapturedStdout();
    dbg_off();
    EXPECT_EQ(err, c.want) << c.name;
    // A refused request comes back empty; an accepted one never does.
    EXPECT_EQ(r.empty(), c.want != RequestError::None) << c.name;
    // A debug line is the 24-character time, a blank and the text.
    EXPECT_EQ(log.size() > 25 ? log.substr(25) : log, c.logged) << c.name;
  }
}

// A 208-character object name must appear unshortened in the request line.
TEST(CloudSigning, LongObjectNamesStayWhole) {
  RequestInput in;
  in.site = 3;
  in.key_id = "id";
  in.bucket = "b";
  in.host = "h";
  in.object = std::string(200, 'n') + "00000001";
  RequestError err;
  EXPECT_NE(build_request(in, &err).find(in.object + " HTTP/1.1"), std::string::npos);
}

// The trailing eight digits are incremented with carry, so 00000009 becomes 00000010. Eight nines
// would need a ninth digit and are refused, as are a non-digit among the last eight characters and
// a name shorter than eight.
TEST(CloudSigning, NextObjectName) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"rec_00000001", "rec_00000002"}, {"a/b_00000009", "a/b_00000010"}, {"00000099", "00000100"},
               {"x99999999", nullptr},           {"rec_0000001x", nullptr},        {"1234567", nullptr}};
  for (const auto &c : cases) {
    std::string next;
    EXPECT_EQ(next_object_name(c.in, &next), c.out != nullptr) << c.in;
    if (c.out) {
      EXPECT_EQ(next, c.out);
    }
  }
}

// The length header is found case-insensitively and with extra blanks trimmed. X-Content-Length
// does not count, and a second Content-Length is refused as a bad length.
TEST(CloudSigning, AnswerHead) {
  struct Case {
    const char *name, *text;
    HeadResult want;
    int status;
    long long length;
  } cases[] = {
      {"206", "HTTP/1.1 206 Partial Content\r\nContent-Length: 4096\r\n\r\nbody", HeadResult::Ok, 206, 4096},
      {"lower-case name", "HTTP/1.1 200 OK\r\ncontent-length:  77 \r\nX: y\r\n\r\n", HeadResult::Ok, 200, 77},
      {"403", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", HeadResult::Ok, 403, 0},
      {"not yet complete", "HTTP/1.1 206 Partial Content\r\nContent-Len", HeadResult::Incomplete, 0, 0},
      {"not HTTP", "SSH-2.0-x\r\n\r\n", HeadResult::NotHttp, 0, 0},
      {"HTTP/2 text", "HTTP/2 206\r\nContent-Length: 1\r\n\r\n", HeadResult::NotHttp, 0, 0},
      {"status letters", "HTTP/1.1 2x6 X\r\nContent-Length: 1\r\n\r\n", HeadResult::NotHttp, 0, 0},
      {"no length", "HTTP/1.1 206 X\r\nContent-Range: bytes 0-1/2\r\n\r\n", HeadResult::NoLength, 206, 0},
      {"negative length", "HTTP/1.1 206 X\r\nContent-Length: -5\r\n\r\n", HeadResult::BadLength, 206, 0},
      {"two lengths", "HTTP/1.1 206 X\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", HeadResult::BadLength, 206,
       0},
      {"x-content-length only", "HTTP/1.1 206 X\r\nX-Content-Length: 5\r\n\r\n", HeadResult::NoLength, 206, 0},
  };
  for (const auto &c : cases) {
    AnswerHead h;
    // The third argument caps the head size, and every case here stays well below it.
    HeadResult r = parse_answer_head(c.text, std::strlen(c.text), 16384, &h);
    EXPECT_EQ(r, c.want) << c.name;
    if (r == HeadResult::Ok) {
      EXPECT_EQ(h.status, c.status) << c.name;
      EXPECT_EQ(h.content_length, c.length) << c.name;
    }
  }
  // Twenty thousand bytes follow with no blank line, and only 16384 of them are passed. At the cap
  // the result is TooLong rather than Incomplete.
  std::string endless = "HTTP/1.1 206 X\r\n" + std::string(20000, 'a');
  AnswerHead h;
  EXPECT_EQ(parse_answer_head(endless.data(), 16384, 16384, &h), HeadResult::TooLong);
}

}  // namespace
