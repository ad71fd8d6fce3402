// The cloud recording reader against orva-sim's object store: recordings made of real
// H.264 and A-law records, cut into objects with straddling, enciphered and plain records,
// hostile records, store faults, refused store kinds, and the handle's lifetime.
#include "orva/cloudrec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"
#include "runtime/crypto.h"
#include "simprocess.h"

namespace {

using orvatest::jsonQuote;
using orvatest::SimJson;
using orvatest::SimProcess;
using orvatest::SimReply;

// The store's host, given as the host argument to every OrvaCloudPlay call in these tests.
const char *const kStore = "127.0.0.20";

// One handed-out record reduced to what can be compared: type, timestamp, length and an MD5 digest
// of the payload, so vectors of records compare without holding payloads.
struct Rec {
  int type = 0;
  uint32_t ts = 0;
  uint64_t len = 0;
  std::string md5;
  // Set only by toRec; expected() leaves it false, which is why operator== ignores it and the
  // tests check it separately.
  bool annexb = false;  // starts with an H.264 start code
  bool operator==(const Rec &o) const { return type == o.type && ts == o.ts && len == o.len && md5 == o.md5; }
};

// Lets gtest print records when an EXPECT_EQ on two vectors of Rec fails.
std::ostream &operator<<(std::ostream &os, const Rec &r) {
  return os << "{type " << r.type << ", ts " << r.ts << ", len " << r.len << ", md5 " << r.md5 << "}";
}

// The error callback: counts and wakes the consumer.
struct Callback {
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  // Matches orva_cloud_error_cb; user is the Callback given to OrvaCloudInit. It counts and
  // notifies under mu, so drain, which checks calls under the same lock before waiting, cannot
  // miss the wake-up.
  static void fn(void *user) {
    auto *c = static_cast<Callback *>(user);
    std::lock_guard<std::mutex> lock(c->mu);
    ++c->calls;
    c->cv.notify_all();
  }
  // Taken under the lock because fn runs on a reader thread.
  int count() {
    std::lock_guard<std::mutex> lock(mu);
    return calls;
  }
};

// What one playback produced. reason starts as ORVA_CLOUD_PLAYING, so an Outcome from a failed
// OrvaCloudInit reads as never ended and fails the END checks instead of crashing.
struct Outcome {
  std::vector<Rec> video, audio;
  int callbacks = 0;
  int reason = ORVA_CLOUD_PLAYING;
};

// Must run before OrvaCloudDestroyAVData, since it hashes d->payload. annexb needs at least four
// bytes; a shorter payload counts as not starting with a start code.
Rec toRec(const orva_cloud_av_data *d) {
  Rec r;
  r.type = d->type;
  r.ts = d->timestamp;
  r.len = d->len;
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex(d->payload, hex, d->len);
  r.md5 = hex;
  r.annexb = d->len >= 4 && d->payload[0] == 0 && d->payload[1] == 0 && d->payload[2] == 0 && d->payload[3] == 1;
  return r;
}

// Takes what both queues hold; true when there was something.
bool readQueued(orva_cloud_reader *h, Outcome *out) {
  // Each queue is emptied in turn, so the order within video and within audio is kept, but not the
  // interleaving between them; the tests compare the two kinds separately.
  bool any = false;
  while (orva_cloud_av_data *d = OrvaCloudReadVideo(h)) {
    out->video.push_back(toRec(d));
    OrvaCloudDestroyAVData(d);
    any = true;
  }
  while (orva_cloud_av_data *d = OrvaCloudReadAudio(h)) {
    out->audio.push_back(toRec(d));
    OrvaCloudDestroyAVData(d);
    any = true;
  }
  return any;
}

// Reads both queues until the callback came and both are empty (bounded).
void drain(orva_cloud_reader *h, Callback &cb, Outcome *out) {
  // Bounds the whole drain; kHang comes from the test helpers.
  auto deadline = std::chrono::steady_clock::now() + orvatest::kHang;
  for (;;) {
    // While records keep arriving, the callback is not checked, so a playback that ends during a
    // burst still gets fully read by the final pass.
    if (readQueued(h, out)) continue;
    std::unique_lock<std::mutex> lock(cb.mu);
    if (cb.calls > 0) {
      lock.unlock();
      // Everything was queued before the callback: one more pass empties the queues.
      readQueued(h, out);
      break;
    }
    // ASSERT only returns from drain; the caller still reads the end reason and calls
    // OrvaCloudUninit, so the handle is released even on a hang.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the playback never ended";
    // Records are queued without waking this thread, so the wait is a short poll: 2 ms, or less if
    // the callback notifies.
    cb.cv.wait_for(lock, std::chrono::milliseconds(2));
  }
}

// names holds the objects in stream order; sizes are their byte counts; records has one JSON entry
// per record across all objects, with its object, offset, validity and digest.
struct Recording {
  std::vector<std::string> names;
  std::vector<long long> sizes;
  SimJson records;
};

class CloudReaderSim : public ::testing::Test {
 protected:
  // The 3000 ms read time-out is the default here; the fault test lowers or raises it per case.
  void SetUp() override {
    ASSERT_TRUE(sim.start()) << sim.error() << sim.output();
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, "3000");
  }
  // All four settings go back to nullptr, so a test's time-outs and progress window never reach
  // the next test. Violations are checked unless a test expects one.
  void TearDown() override {
    if (checkViolations) {
      SimReply r = sim.call("objstore.requests");
      EXPECT_EQ(r.num("violations"), 0) << r.raw;
    }
    orva_config(ORVA_CFG_TLS_CA_FILE, nullptr);
    orva_config(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, nullptr);
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS, nullptr);
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES, nullptr);
  }

  // Adds a recording; extra is more JSON members ("objects":3,...).
  Recording add(const std::string &bucket, int site, const std::string &prefix, const std::string &extra) {
    // The secret "sim-secret-of-<bucket>" is what play() uses when none is given. A comma is added
    // only for a non-empty extra: with extra "" the object ends right after the prefix.
    SimReply r = sim.call("objstore.add_recording",
                          "{\"bucket\":" + jsonQuote(bucket) + ",\"key_id\":\"AKIDSIM\",\"secret\":\"sim-secret-of-" +
                              bucket + "\",\"site\":" + std::to_string(site) + ",\"prefix\":" + jsonQuote(prefix) +
                              (extra.empty() ? "" : ",") + extra + "}");
    EXPECT_TRUE(r.ok) << r.raw;
    Recording rec;
    for (size_t i = 0; i < r["names"].size(); ++i) rec.names.push_back(r["names"].at(i).str());
    for (size_t i = 0; i < r["sizes"].size(); ++i) rec.sizes.push_back(r["sizes"].at(i).integer());
    rec.records = r["records"];
    return rec;
  }

  // The records the reader must hand out, from stream index `from` on.
  static void expected(const Recording &rec, size_t from, std::vector<Rec> *video, std::vector<Rec> *audio) {
    // from counts records across every object, not within one: expected(rec, 2, ...) drops the
    // first two records of the stream. Records marked invalid (the hostile ones) are left out, so
    // the reader must drop them. Any type other than video is filed as audio.
    for (size_t i = from; i < rec.records.size(); ++i) {
      const SimJson &j = rec.records.at(i);
      if (!j["valid"].boolean()) continue;
      Rec r;
      r.type = int(j["type"].integer());
      r.ts = uint32_t(j["timestamp"].integer());
      r.len = uint64_t(j["len"].integer());
      r.md5 = j["md5"].str();
      (r.type == ORVA_CLOUD_AV_VIDEO ? video : audio)->push_back(r);
    }
  }

  // Every valid record of the recording came, in order, and the end was reported once.
  static void expectWhole(const Outcome &out, const Recording &rec) {
    // Passing only if nothing was dropped beyond invalid records, nothing was added, and the end
    // came as exactly one END callback.
    std::vector<Rec> video, audio;
    expected(rec, 0, &video, &audio);
    EXPECT_EQ(out.video, video);
    EXPECT_EQ(out.audio, audio);
    EXPECT_EQ(out.callbacks, 1);
    EXPECT_EQ(out.reason, ORVA_CLOUD_END);
  }

  // Runs one full lifetime on a fresh handle: init, play, drain, end reason, uninit. The callback
  // count is read after OrvaCloudUninit, so a callback arriving late would still be counted.
  Outcome play(int site, const std::string &bucket, const std::string &object, int offset,
               const char *secret = nullptr) {
    Outcome out;
    Callback cb;
    // OrvaCloudInit takes the address of a function-pointer variable; fn and cb live on this frame
    // for the handle's whole life.
    orva_cloud_error_cb fn = &Callback::fn;
    const std::string sec = secret ? secret : "sim-secret-of-" + bucket;
    orva_cloud_reader *h = OrvaCloudInit(site, "AKIDSIM", sec.c_str(), &fn, &cb);
    EXPECT_NE(h, nullptr);
    if (!h) return out;
    EXPECT_EQ(OrvaCloudPlay(h, offset, bucket.c_str(), kStore, object.c_str()), 0);
    drain(h, cb, &out);
    // Read before OrvaCloudUninit; h is not used after that call.
    out.reason = OrvaCloudEndReason(h);
    EXPECT_EQ(OrvaCloudUninit(h), 0);
    out.callbacks = cb.count();
    return out;
  }

  // The tests call this at the end of each case, so every case counts its requests from an empty
  // log.
  SimJson requests() { return sim.call("objstore.requests", "{\"clear\":true}")["requests"]; }

  // Started in SetUp. The TZ test stops and restarts it.
  SimProcess sim{std::vector<std::string>{"--no-cloud", "--objstore"}};
  bool checkViolations = true;
};

// Prefix check: what came is the start of what was expected, in order.
void expectPrefix(const std::vector<Rec> &got, const std::vector<Rec> &want, const char *what) {
  // ASSERT stops at the first mismatch, so one lost record is reported once rather than shifting
  // every later comparison.
  ASSERT_LE(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << what << " record " << i;
}

TEST_F(CloudReaderSim, ThreeObjectsFromAnOffsetEndWithThe404) {
  Recording rec = add("orva-rec", ORVA_CLOUD_SITE_AWS, "dev/CAM-1/20261214/ch1_",
                      "\"objects\":3,\"frames\":60,\"enc\":\"mixed\",\"audio_every\":1");
  ASSERT_EQ(rec.names.size(), 3u);
  // Start at a record of the first object past its marker: the third record.
  const SimJson &start = rec.records.at(2);
  ASSERT_EQ(start["object"].integer(), 0);
  const int offset = int(start["offset"].integer());
  ASSERT_GT(offset, 16);
  // A record that crosses a boundary is marked once. With three objects there are two boundaries,
  // hence two straddling records.
  int straddling = 0, enciphered = 0, plain = 0;
  for (size_t i = 0; i < rec.records.size(); ++i) {
    straddling += rec.records.at(i)["straddles"].boolean();
    (rec.records.at(i)["enciphered"].boolean() ? enciphered : plain)++;
  }
  ASSERT_EQ(straddling, 2);  // one record across each object boundary
  ASSERT_GT(enciphered, 10);
  ASSERT_GT(plain, 10);

  Outcome out = play(ORVA_CLOUD_SITE_AWS, "orva-rec", rec.names[0], offset);
  std::vector<Rec> video, audio;
  // Starting at the third record's offset, the reader must hand out exactly records 2 onward,
  // including those in the later objects.
  expected(rec, 2, &video, &audio);
  EXPECT_EQ(out.video, video);
  EXPECT_EQ(out.audio, audio);
  for (const Rec &r : out.video) EXPECT_TRUE(r.annexb) << r;
  for (const Rec &r : out.audio) EXPECT_EQ(r.len, 320u) << r;
  EXPECT_EQ(out.callbacks, 1);
  EXPECT_EQ(out.reason, ORVA_CLOUD_END);

  // Three objects plus one request for the name after the last, answered with 404. The 404 ends
  // the playback as END, not as an error.
  SimJson req = requests();
  ASSERT_EQ(req.size(), 4u);
  // Only the first request starts at the given offset; each later object is read from byte 0.
  EXPECT_EQ(req.at(0)["range"].str(), "bytes=" + std::to_string(offset) + "-5242879");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(req.at(size_t(i))["object"].str(), rec.names[size_t(i)]);
    EXPECT_EQ(req.at(size_t(i))["status"].integer(), 206);
    if (i > 0) {
      EXPECT_EQ(req.at(size_t(i))["range"].str(), "bytes=0-5242879");
    }
  }
  // The next name comes from stepping the numeric suffix of the last one: after the third object
  // comes ...00000004.
  EXPECT_EQ(req.at(3)["object"].str(), "dev/CAM-1/20261214/ch1_00000004");
  EXPECT_EQ(req.at(3)["status"].integer(), 404);
}

// range0 is the first request's Range header per store kind: AWS requests carry a closed range and
// OSS ones an open "bytes=0-". Each case uses its own bucket, named after the case.
TEST_F(CloudReaderSim, StoreKindsAndCipherMixes) {
  struct Case {
    const char *name;
    int site;
    const char *spec;
    const char *range0;
  } cases[] = {
      {"aws-plain", ORVA_CLOUD_SITE_AWS, "\"objects\":2,\"frames\":30,\"enc\":\"none\"", "bytes=0-5242879"},
      {"oss-enciphered", ORVA_CLOUD_SITE_OSS, "\"objects\":3,\"frames\":30,\"enc\":\"all\",\"enc_prefix\":64",
       "bytes=0-"},
      {"oss-mixed-whole-payloads", ORVA_CLOUD_SITE_OSS,
       "\"objects\":2,\"frames\":20,\"enc\":\"mixed\",\"enc_prefix\":100000", "bytes=0-"},
      {"aws-marker-drops-cut-records", ORVA_CLOUD_SITE_AWS,
       "\"objects\":3,\"frames\":40,\"enc\":\"mixed\",\"marker_on_straddle\":true", "bytes=0-5242879"},
      {"one-object", ORVA_CLOUD_SITE_AWS, "\"objects\":1,\"frames\":5", "bytes=0-5242879"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Recording rec = add(c.name, c.site, "r_", c.spec);
    Outcome out = play(c.site, c.name, rec.names[0], 0);
    expectWhole(out, rec);
    SimJson req = requests();
    // One request per object plus the 404 that ends the recording.
    ASSERT_EQ(req.size(), rec.names.size() + 1);
    EXPECT_EQ(req.at(0)["range"].str(), c.range0);
  }
}

// The store reads a request's Date as GMT whatever its own zone: under one whose summer time
// begins this very hour, twelve hours ahead, the same fields read as local time would lie in
// the hours that are skipped, and every request made in them would be refused.
TEST_F(CloudReaderSim, TheDateIsReadAsGmtWhateverTheStoresZone) {
  // A POSIX TZ string: standard time XST at offset 0, summer time XDT twelve hours ahead. Summer
  // time starts at the current UTC hour of today's zero-based day (tm_yday is zero-based too) and
  // ends two days later at midnight. The modulo wraps at the year's end, e.g. day 364 gives an end
  // on day 1.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ASSERT_NE(gmtime_r(&now, &utc), nullptr);
  const std::string zone = "XST0XDT-12," + std::to_string(utc.tm_yday) + "/" + std::to_string(utc.tm_hour) + "," +
                           std::to_string((utc.tm_yday + 2) % 365) + "/0";
  // The store is restarted so that its new process starts with this TZ in its environment. TZ is
  // put back right after start, so this process's later time calls are unaffected.
  ASSERT_TRUE(sim.stop());
  const char *was = std::getenv("TZ");
  const std::string before = was ? was : "";
  setenv("TZ", zone.c_str(), 1);
  const bool started = sim.start();
  if (was)
    setenv("TZ", before.c_str(), 1);
  else
    unsetenv("TZ");
  // Asserted only after TZ is restored, so a failed start still leaves the environment as it was.
  ASSERT_TRUE(started) << sim.error();
  for (int site : {ORVA_CLOUD_SITE_AWS, ORVA_CLOUD_SITE_OSS}) {
    SCOPED_TRACE(site);
    const std::string bucket = "zone-" + std::to_string(site);
    Recording rec = add(bucket, site, "z_", "\"objects\":2,\"frames\":10");
    expectWhole(play(site, bucket, rec.names[0], 0), rec);
  }
}

// The last object may hold only the last bytes of the last record, fewer than its marker
// has: they still end that record, which reaches the reads like every other.
TEST_F(CloudReaderSim, ShortLastObjectEndsTheLastRecord) {
  struct Case {
    // tail values such as 15, 16 and 17 sit on both sides of a length; 120 leaves a long piece.
    int tail;  // record bytes in the last object
    int objects, frames, site;
  } cases[] = {
      {1, 2, 2, ORVA_CLOUD_SITE_AWS},  {2, 2, 2, ORVA_CLOUD_SITE_OSS},  {4, 2, 2, ORVA_CLOUD_SITE_AWS},
      {5, 2, 2, ORVA_CLOUD_SITE_AWS},  {15, 2, 2, ORVA_CLOUD_SITE_OSS}, {16, 2, 2, ORVA_CLOUD_SITE_AWS},
      {17, 2, 2, ORVA_CLOUD_SITE_AWS}, {7, 3, 12, ORVA_CLOUD_SITE_OSS}, {120, 2, 2, ORVA_CLOUD_SITE_AWS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("tail " + std::to_string(c.tail) + ", " + std::to_string(c.objects) + " objects");
    const std::string bucket = "tail-" + std::to_string(c.tail) + "-" + std::to_string(c.objects);
    Recording rec = add(bucket, c.site, "t_",
                        "\"objects\":" + std::to_string(c.objects) + ",\"frames\":" + std::to_string(c.frames) +
                            ",\"audio_every\":0,\"tail\":" + std::to_string(c.tail));
    ASSERT_EQ(rec.names.size(), size_t(c.objects));
    // The last object holds only the tail bytes plus the trailer.
    ASSERT_EQ(rec.sizes.back(), c.tail + ORVA_CLOUDREC_TRAILER);
    // The last record starts in the object before the last and ends in the last.
    const SimJson &last = rec.records.at(rec.records.size() - 1);
    ASSERT_TRUE(last["straddles"].boolean());
    // object is zero-based: with two objects, the last record starts in object 0 and straddles
    // into object 1.
    ASSERT_EQ(last["object"].integer(), c.objects - 2);
    Outcome out = play(c.site, bucket, rec.names[0], 0);
    expectWhole(out, rec);
    // Even a short last object is followed by the probe for the next name.
    EXPECT_EQ(requests().size(), rec.names.size() + 1);
  }
}

TEST_F(CloudReaderSim, HostileRecordsCostOnlyThemselves) {
  // Each run puts one kind of hostile record into three objects of 30 frames.
  const char *kinds[] = {"bad_length", "huge_length", "bad_cipher", "bad_pad", "unknown_type", "bad_flag"};
  for (const char *k : kinds) {
    SCOPED_TRACE(k);
    const std::string bucket = std::string("hostile-") + k;
    for (char &ch : const_cast<std::string &>(bucket))
      if (ch == '_') ch = '-';
    Recording rec = add(bucket, ORVA_CLOUD_SITE_AWS, "h_",
                        std::string("\"objects\":3,\"frames\":30,\"hostile\":[") + jsonQuote(k) + "]");
    Outcome out = play(ORVA_CLOUD_SITE_AWS, bucket, rec.names[0], 0);
    // expected() skips invalid records, so this asserts that only the hostile records are lost and
    // the playback still ends once with END.
    expectWhole(out, rec);
  }
}

TEST_F(CloudReaderSim, StoreFaultsEndThePlaybackOnce) {
  struct Case {
    const char *name;
    const char *fault;  // objstore.fault arguments; the object is "00000002" unless named
    int reason;
    bool all;                     // every record still arrives
    // Most cases keep the 300 ms default. Dripping cases raise it to 5000 ms, so the slow-progress
    // check, not the read time-out, ends them.
    const char *read_ms = "300";  // the read time-out
  } cases[] = {
      {"403 on the first object", "{\"mode\":\"status\",\"status\":403,\"object\":\"00000001\"}", ORVA_CLOUD_ERR_STATUS,
       false},
      {"403 on the second object", "{\"mode\":\"status\",\"status\":403,\"object\":\"00000002\"}",
       ORVA_CLOUD_ERR_STATUS, false},
      {"500 on the third object", "{\"mode\":\"status\",\"status\":500,\"object\":\"00000003\"}", ORVA_CLOUD_ERR_STATUS,
       false},
      {"silent before the head", "{\"mode\":\"stall_head\",\"object\":\"00000002\"}", ORVA_CLOUD_ERR_STALL, false},
      {"silent mid-body", "{\"mode\":\"stall\",\"after\":3000,\"object\":\"00000002\"}", ORVA_CLOUD_ERR_STALL, false},
      {"object cut short", "{\"mode\":\"truncate\",\"after\":100,\"object\":\"00000002\"}", ORVA_CLOUD_ERR_ANSWER,
       false},
      {"no Content-Length", "{\"mode\":\"no_length\",\"object\":\"00000001\"}", ORVA_CLOUD_ERR_ANSWER, false},
      {"lower-case header names", "{\"mode\":\"lower_case\"}", ORVA_CLOUD_END, true},
      {"head in two writes", "{\"mode\":\"split_head\"}", ORVA_CLOUD_END, true},
      // A byte well within every read time-out, but far fewer than a progress window needs.
      {"dripping body", "{\"mode\":\"drip\",\"after\":3000,\"every_ms\":50,\"object\":\"00000002\"}",
       ORVA_CLOUD_ERR_SLOW, false, "5000"},
      {"dripping head", "{\"mode\":\"drip\",\"from_head\":true,\"every_ms\":50,\"object\":\"00000001\"}",
       ORVA_CLOUD_ERR_SLOW, false, "5000"},
      {"slow but steady", "{\"mode\":\"drip\",\"bytes\":2048,\"every_ms\":20,\"object\":\"00000002\"}", ORVA_CLOUD_END,
       true, "5000"},
  };
  // A progress window of 600 ms with 1024 bytes minimum. A byte every 50 ms gives about 12 bytes
  // per window and fails with ERR_SLOW. "Slow but steady" writes 2048 bytes every 20 ms, about 30
  // writes per window, and passes.
  orva_config(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS, "600");
  orva_config(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES, "1024");
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    orva_config(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, c.read_ms);
    // A fresh bucket per case, so no recording is shared between cases.
    const std::string bucket = "fault-" + std::to_string(n++);
    Recording rec = add(bucket, ORVA_CLOUD_SITE_AWS, "f_", "\"objects\":3,\"frames\":30");
    ASSERT_TRUE(sim.call("objstore.fault", c.fault).ok);
    Outcome out = play(ORVA_CLOUD_SITE_AWS, bucket, rec.names[0], 0);
    // Cleared right after play, so the next case's add_recording and requests are not faulted.
    ASSERT_TRUE(sim.call("objstore.clear_faults").ok);
    std::vector<Rec> video, audio;
    expected(rec, 0, &video, &audio);
    if (c.all) {
      EXPECT_EQ(out.video, video);
      EXPECT_EQ(out.audio, audio);
    } else {
      // A failed playback may lose the tail but must hand out only a true prefix of each stream.
      // The next check requires some video to be missing.
      expectPrefix(out.video, video, "video");
      expectPrefix(out.audio, audio, "audio");
      EXPECT_LT(out.video.size(), video.size());
    }
    EXPECT_EQ(out.callbacks, 1);
    EXPECT_EQ(out.reason, c.reason);
    // Empties the request log for the next case.
    requests();
  }
}

// Every case here must be refused before any request reaches the store: no records, one callback
// with the reason, and an empty request log.
TEST_F(CloudReaderSim, RefusedKindsNamesAndPeersEndAtOnce) {
  Recording rec = add("refusals", ORVA_CLOUD_SITE_AWS, "x_", "\"objects\":1,\"frames\":5");
  struct Case {
    const char *name;
    int site;
    std::string object;
    const char *setup;  // a control command run before, with "{}" arguments
    int reason;
    // Only the negative-offset case sets it.
    int offset = 0;
  } cases[] = {
      {"huawei", ORVA_CLOUD_SITE_HUAWEI, rec.names[0], nullptr, ORVA_CLOUD_ERR_SITE},
      {"google", ORVA_CLOUD_SITE_GOOGLE, rec.names[0], nullptr, ORVA_CLOUD_ERR_SITE},
      {"unknown kind", 7, rec.names[0], nullptr, ORVA_CLOUD_ERR_SITE},
      {"header injection in the name", ORVA_CLOUD_SITE_AWS, "x\r\nX-Evil: 1\r\n_00000001", nullptr,
       ORVA_CLOUD_ERR_ARGS},
      {"name without its number", ORVA_CLOUD_SITE_AWS, "x_0000000a", nullptr, ORVA_CLOUD_ERR_ARGS},
      {"negative offset", ORVA_CLOUD_SITE_AWS, rec.names[0], nullptr, ORVA_CLOUD_ERR_ARGS, -1},
      {"connection refused", ORVA_CLOUD_SITE_AWS, rec.names[0], "objstore.refuse", ORVA_CLOUD_ERR_CONNECT},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.setup) {
      ASSERT_TRUE(sim.call(c.setup, "{}").ok);
    }
    // All cases share the bucket "refusals" and play's default secret, so only the named field
    // differs from a good playback.
    Outcome out = play(c.site, "refusals", c.object, c.offset);
    if (c.setup) {
      ASSERT_TRUE(sim.call("objstore.clear_faults").ok);
    }
    EXPECT_TRUE(out.video.empty());
    EXPECT_EQ(out.callbacks, 1);
    EXPECT_EQ(out.reason, c.reason);
    EXPECT_EQ(requests().size(), 0u);
  }
}

TEST_F(CloudReaderSim, StoreWithoutTrustedCertificateIsRefused) {
  Recording rec = add("untrusted", ORVA_CLOUD_SITE_AWS, "u_", "\"objects\":1,\"frames\":5");
  // Either certificate must fail the TLS setup: the reader reports ERR_CONNECT and the store logs
  // no request.
  for (const char *cert : {"untrusted", "wrongip"}) {
    SCOPED_TRACE(cert);
    ASSERT_TRUE(sim.call("objstore.tls", std::string("{\"cert\":\"") + cert + "\"}").ok);
    Outcome out = play(ORVA_CLOUD_SITE_AWS, "untrusted", rec.names[0], 0);
    EXPECT_TRUE(out.video.empty());
    EXPECT_EQ(out.callbacks, 1);
    EXPECT_EQ(out.reason, ORVA_CLOUD_ERR_CONNECT);
    EXPECT_EQ(requests().size(), 0u);
  }
}

TEST_F(CloudReaderSim, WrongSecretIsRefusedByTheStore) {
  Recording rec = add("signed", ORVA_CLOUD_SITE_OSS, "s_", "\"objects\":1,\"frames\":5");
  Outcome out = play(ORVA_CLOUD_SITE_OSS, "signed", rec.names[0], 0, "not-the-secret");
  EXPECT_EQ(out.callbacks, 1);
  // The store answers with a refusal status, which the reader reports as ERR_STATUS after a single
  // request.
  EXPECT_EQ(out.reason, ORVA_CLOUD_ERR_STATUS);
  SimJson req = requests();
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req.at(0)["violation"].str(), "signature does not match");
  // This test expects one violation in the log, so TearDown must not assert on it.
  checkViolations = false;
}

TEST_F(CloudReaderSim, LongNamesWithSpacesStayWhole) {
  // A long prefix with spaces and a slash; the check is that the second object's name reaches the
  // store exactly.
  const std::string prefix = "cloud records/" + std::string(150, 'p') + "/CAM 7 ch1_";
  Recording rec = add("long-names", ORVA_CLOUD_SITE_AWS, prefix, "\"objects\":2,\"frames\":10");
  Outcome out = play(ORVA_CLOUD_SITE_AWS, "long-names", rec.names[0], 0);
  std::vector<Rec> video, audio;
  expected(rec, 0, &video, &audio);
  EXPECT_EQ(out.video, video);
  EXPECT_EQ(out.reason, ORVA_CLOUD_END);
  SimJson req = requests();
  ASSERT_EQ(req.size(), 3u);
  EXPECT_EQ(req.at(1)["object"].str(), rec.names[1]);
}

TEST_F(CloudReaderSim, ArgumentsAndUninitRightAfterInit) {
  Callback cb;
  orva_cloud_error_cb fn = &Callback::fn;
  // A null key id, secret, callback pointer or user pointer each make OrvaCloudInit return
  // nullptr.
  EXPECT_EQ(OrvaCloudInit(3, nullptr, "s", &fn, &cb), nullptr);
  EXPECT_EQ(OrvaCloudInit(3, "id", nullptr, &fn, &cb), nullptr);
  EXPECT_EQ(OrvaCloudInit(3, "id", "s", nullptr, &cb), nullptr);
  EXPECT_EQ(OrvaCloudInit(3, "id", "s", &fn, nullptr), nullptr);
  // Every entry point accepts a null handle: Uninit returns -2, the reads return nullptr, and
  // Destroy does nothing.
  EXPECT_EQ(OrvaCloudUninit(nullptr), -2);
  EXPECT_EQ(OrvaCloudReadVideo(nullptr), nullptr);
  EXPECT_EQ(OrvaCloudReadAudio(nullptr), nullptr);
  OrvaCloudDestroyAVData(nullptr);
  orva_cloud_reader *h = OrvaCloudInit(3, "id", "s", &fn, &cb);
  ASSERT_NE(h, nullptr);
  // With a null bucket, Play returns -2 and nothing starts: no record, the reason stays PLAYING,
  // and no callback.
  EXPECT_EQ(OrvaCloudPlay(h, 0, nullptr, kStore, "o_00000001"), -2);
  EXPECT_EQ(OrvaCloudReadVideo(h), nullptr);
  EXPECT_EQ(OrvaCloudEndReason(h), ORVA_CLOUD_PLAYING);
  // Uninit of a handle that never played returns 0 and never calls back.
  EXPECT_EQ(OrvaCloudUninit(h), 0);
  EXPECT_EQ(cb.count(), 0);
}

// Two reading threads that wait for their kind of record instead of polling, as the
// program's pumps can: each gets all of its records, in order, and then the end.
TEST_F(CloudReaderSim, WaitingReadsTakeEveryRecordThenTheEnd) {
  Recording rec = add("waiting", ORVA_CLOUD_SITE_OSS, "w_", "\"objects\":3,\"frames\":60,\"enc\":\"mixed\"");
  Callback cb;
  orva_cloud_error_cb fn = &Callback::fn;
  orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_OSS, "AKIDSIM", "sim-secret-of-waiting", &fn, &cb);
  ASSERT_NE(h, nullptr);
  // -2 for a null handle or an empty kind mask; -1 when the handle is not playing.
  EXPECT_EQ(OrvaCloudWait(nullptr, ORVA_CLOUD_WAIT_VIDEO, 0), -2);
  EXPECT_EQ(OrvaCloudWait(h, 0, 0), -2);
  EXPECT_EQ(OrvaCloudWait(h, ORVA_CLOUD_WAIT_VIDEO, 0), -1);  // nothing plays yet
  ASSERT_EQ(OrvaCloudPlay(h, 0, "waiting", kStore, rec.names[0].c_str()), 0);
  // Each pump waits up to 100 ms for its kind. A negative result means the playback is over and
  // the queues hold nothing more for it, so it is counted once and the loop leaves. The iteration
  // count makes the loop's total time about kHangMs.
  auto pump = [h](bool video, std::vector<Rec> *got, int *ends) {
    const int kind = video ? ORVA_CLOUD_WAIT_VIDEO : ORVA_CLOUD_WAIT_AUDIO;
    for (int i = 0; i < orvatest::kHangMs / 100; ++i) {  // until the hang deadline
      const int w = OrvaCloudWait(h, kind, 100);
      if (w < 0) {
        ++*ends;
        break;
      }
      // A non-negative result may name only the kinds asked for.
      EXPECT_EQ(w & ~kind, 0);
      while (orva_cloud_av_data *d = video ? OrvaCloudReadVideo(h) : OrvaCloudReadAudio(h)) {
        got->push_back(toRec(d));
        OrvaCloudDestroyAVData(d);
      }
    }
  };
  Outcome out;
  int video_ends = 0, audio_ends = 0;
  // Audio is pumped on its own thread and video on this one, so both wait on one handle at the
  // same time.
  std::thread audio(pump, false, &out.audio, &audio_ends);
  pump(true, &out.video, &video_ends);
  audio.join();
  EXPECT_EQ(video_ends, 1);
  EXPECT_EQ(audio_ends, 1);
  out.reason = OrvaCloudEndReason(h);
  out.callbacks = cb.count();
  expectWhole(out, rec);
  // After the end, waiting on both kinds returns -1 at once.
  EXPECT_EQ(OrvaCloudWait(h, ORVA_CLOUD_WAIT_VIDEO | ORVA_CLOUD_WAIT_AUDIO, 0), -1);
  EXPECT_EQ(OrvaCloudUninit(h), 0);
}

// The callback runs on a reader thread: stopping or restarting its own handle from there
// would join that thread, so both calls refuse instead of hanging.
TEST_F(CloudReaderSim, CallbackCannotStopItsOwnHandle) {
  struct Reentry {
    Callback cb;
    orva_cloud_reader *h = nullptr;
    int uninit = 0, play = 0;
    // Tries to stop and restart its own handle first, then counts through Callback::fn. So by the
    // time drain sees a call, uninit and play already hold their results, published by the lock in
    // Callback::fn.
    static void fn(void *u) {
      auto *r = static_cast<Reentry *>(u);
      r->uninit = OrvaCloudUninit(r->h);
      r->play = OrvaCloudPlay(r->h, 0, "b", kStore, "o_00000001");
      Callback::fn(&r->cb);
    }
  } re;
  orva_cloud_error_cb fn = &Reentry::fn;
  // The GOOGLE store kind is refused (ERR_SITE), so the callback fires without any store traffic.
  re.h = OrvaCloudInit(ORVA_CLOUD_SITE_GOOGLE, "id", "s", &fn, &re);
  ASSERT_NE(re.h, nullptr);
  ASSERT_EQ(OrvaCloudPlay(re.h, 0, "b", kStore, "o_00000001"), 0);
  Outcome out;
  drain(re.h, re.cb, &out);
  EXPECT_EQ(re.uninit, -3);
  EXPECT_EQ(re.play, -3);
  EXPECT_EQ(OrvaCloudEndReason(re.h), ORVA_CLOUD_ERR_SITE);
  // The same Uninit succeeds from the test thread, which is not a reader thread.
  EXPECT_EQ(OrvaCloudUninit(re.h), 0);
}

TEST_F(CloudReaderSim, UninitWhileTheStoreStallsOrRecordsWait) {
  Recording rec = add("stop", ORVA_CLOUD_SITE_AWS, "st_", "\"objects\":3,\"frames\":200,\"width\":64,\"height\":64");
  for (const char *fault :
       {"{\"mode\":\"stall_head\"}", "{\"mode\":\"stall\",\"after\":5000,\"object\":\"00000002\"}", "{}"}) {
    SCOPED_TRACE(fault);
    const bool faulty = std::string(fault) != "{}";
    if (faulty) {
      ASSERT_TRUE(sim.call("objstore.fault", fault).ok);
    }
    Callback cb;
    orva_cloud_error_cb fn = &Callback::fn;
    orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_AWS, "AKIDSIM", "sim-secret-of-stop", &fn, &cb);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(OrvaCloudPlay(h, 0, "stop", kStore, rec.names[0].c_str()), 0);
    // Wait (bounded) until the store has seen the requests that lead into the stall, or the
    // whole recording was asked for (records then wait unread in the queues).
    const size_t want = std::string(fault).find("00000002") != std::string::npos ? 2 : faulty ? 1 : 4;
    for (int i = 0; i < orvatest::kHangMs / 5 && sim.call("objstore.requests")["requests"].size() < want; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopping mid-stall or with full queues must return without waiting for the store's time-out.
    EXPECT_EQ(OrvaCloudUninit(h), 0);
    // A stop by the caller is not an end, so no callback fires.
    EXPECT_EQ(cb.count(), 0);
    ASSERT_TRUE(sim.call("objstore.clear_faults").ok);
    requests();
  }
}

TEST_F(CloudReaderSim, FullVideoQueueHoldsTheParserUntilARead) {
  // 200 video records, no sound: the parser stops at 128 queued records.
  Recording rec = add("pressure", ORVA_CLOUD_SITE_AWS, "bp_",
                      "\"objects\":1,\"frames\":200,\"audio_every\":0,\"width\":64,\"height\":64,\"kbps\":40");
  Callback cb;
  orva_cloud_error_cb fn = &Callback::fn;
  orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_AWS, "AKIDSIM", "sim-secret-of-pressure", &fn, &cb);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(OrvaCloudPlay(h, 0, "pressure", kStore, rec.names[0].c_str()), 0);
  // The reader gets to the end (the 404) while the parser waits on the full video queue.
  for (int i = 0; i < orvatest::kHangMs / 5 && sim.call("objstore.requests")["requests"].size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Exactly the object and the 404: the download finished although the records are not all queued.
  ASSERT_EQ(sim.call("objstore.requests")["requests"].size(), 2u);
  EXPECT_EQ(cb.count(), 0);  // the parser cannot have ended: 72 records are still to queue
  EXPECT_EQ(OrvaCloudEndReason(h), ORVA_CLOUD_PLAYING);
  Outcome out;
  // Reading frees queue space, so the parser resumes, queues the rest, and only then ends with one
  // callback.
  drain(h, cb, &out);
  std::vector<Rec> video, audio;
  expected(rec, 0, &video, &audio);
  ASSERT_EQ(video.size(), 200u);
  EXPECT_EQ(out.video, video);
  EXPECT_EQ(cb.count(), 1);
  EXPECT_EQ(OrvaCloudEndReason(h), ORVA_CLOUD_END);
  EXPECT_EQ(OrvaCloudUninit(h), 0);
}

TEST_F(CloudReaderSim, RestartedPlayYieldsOnlyTheNewRecordingAndReportsItsEnd) {
  // Both recordings are in bucket "first" under different prefixes. The first has 200 video
  // records, so it is still being read when the second Play replaces it.
  Recording a = add("first", ORVA_CLOUD_SITE_AWS, "a_", "\"objects\":2,\"frames\":200,\"audio_every\":0");
  Recording b = add("first", ORVA_CLOUD_SITE_AWS, "b_", "\"objects\":2,\"frames\":20");
  Callback cb;
  orva_cloud_error_cb fn = &Callback::fn;
  orva_cloud_reader *h = OrvaCloudInit(ORVA_CLOUD_SITE_AWS, "AKIDSIM", "sim-secret-of-first", &fn, &cb);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(OrvaCloudPlay(h, 0, "first", kStore, a.names[0].c_str()), 0);
  ASSERT_EQ(OrvaCloudPlay(h, 0, "first", kStore, b.names[0].c_str()), 0);
  Outcome out;
  drain(h, cb, &out);
  std::vector<Rec> video, audio;
  expected(b, 0, &video, &audio);
  // No record of the first recording may appear, and only the second one's end is reported.
  EXPECT_EQ(out.video, video);
  EXPECT_EQ(out.audio, audio);
  EXPECT_EQ(cb.count(), 1);
  EXPECT_EQ(OrvaCloudUninit(h), 0);
}

TEST_F(CloudReaderSim, TwoHandlesPlayAtOnceEachWithItsKey) {
  Recording a = add("two-a", ORVA_CLOUD_SITE_AWS, "a_", "\"objects\":2,\"frames\":40,\"enc\":\"all\"");
  Recording b = add("two-b", ORVA_CLOUD_SITE_OSS, "b_", "\"objects\":3,\"frames\":40,\"enc\":\"all\"");
  Outcome oa, ob;
  // Each play() makes its own handle and Callback; the two run at once with different store kinds,
  // buckets and secrets, all enciphered.
  std::thread t([&] { oa = play(ORVA_CLOUD_SITE_AWS, "two-a", a.names[0], 0); });
  ob = play(ORVA_CLOUD_SITE_OSS, "two-b", b.names[0], 0);
  t.join();
  std::vector<Rec> va, aa, vb, ab;
  expected(a, 0, &va, &aa);
  expected(b, 0, &vb, &ab);
  EXPECT_EQ(oa.video, va);
  EXPECT_EQ(oa.audio, aa);
  EXPECT_EQ(ob.video, vb);
  EXPECT_EQ(ob.audio, ab);
  // Each handle's end is counted by its own callback, so two in total.
  EXPECT_EQ(oa.callbacks + ob.callbacks, 2);
}

}  // namespace
