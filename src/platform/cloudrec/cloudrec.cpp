// The exported calls of the cloud recording reader: the handle (credentials, callback,
// media key) and its current playback.
#include "orva/cloudrec.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "cloudrec/reader.h"
#include "cloudrec/record_parser.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "runtime/crypto.h"
#include "runtime/log.h"

// The handle: site, key_id, secret, callback and user are copied into each new Run by
// orvacloudplay, while the two media keys stay with the handle and are used by read_record on the
// caller's thread until orvaclouduninit frees them.
struct orva_cloud_reader {
  int32_t site = 0;
  std::string key_id, secret;
  orva_cloud_error_cb callback = nullptr;
  void *user = nullptr;
  // The media key, once for each reading thread (a cipher handle serves one thread at a
  // time), and for each handle: a handle's end never frees a key another handle uses.
  twofish_key *video_cloud_tfdata = nullptr;
  twofish_key *audio_cloud_tfdata = nullptr;
  std::shared_ptr<cloudrec::Run> run;  // the current playback, if any
};

namespace {

// Builds a key from the first 32 characters of the MD5 hex of the configured material, so every
// call gives an equal but separate key object; the hex text is zeroed before return, and a null
// result is left for orvacloudinit to check.
twofish_key *make_media_key() {
  const std::string material =
      orva::config_get(ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL, ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL_DEF);
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex(material.data(), hex, material.size());
  twofish_key *k = twofish_key_create(hex, 32);
  std::memset(hex, 0, sizeof hex);
  return k;
}

// Reads an integer setting and clamps it to [min, max], e.g. with min 10 and max 600000 a stored 5
// gives 10 and 700000 gives 600000; every caller's max fits in an int.
int setting_int(const char *key, long def, long min, long max) {
  long v = orva::config_get_int(key, def);
  return static_cast<int>(v < min ? min : v > max ? max : v);
}

// Bound handed to stop_run each time a run is stopped, between 0 and 600000 ms.
int stop_wait_ms() {
  return setting_int(ORVA_CFG_CLOUDREC_STOP_WAIT_MS, ORVA_CFG_CLOUDREC_STOP_WAIT_MS_DEF, 0, 600000);
}

// The record comes out of the block the parser filled: the body is deciphered where it
// lies and the record written into the room before it, so the payload is not copied.
// fn: the caller's name, for its log lines.
orva_cloud_av_data *read_record(orva_cloud_reader *h, bool video, const char *fn) {
  if (!h->run) return nullptr;
  message_queue *q = video ? &h->run->video : &h->run->audio;
  // Yields null when the queue has no record, the same result the caller gets when no run exists.
  auto *slot = static_cast<cloudrec::RecordSlot *>(message_queue_message_get(q));
  if (!slot) return nullptr;
  unsigned char *block = slot->block;
  const uint32_t len = static_cast<uint32_t>(slot->len);
  // Only the queue slot is released here; the block now belongs to this call and later to the
  // caller or to the free below.
  message_queue_message_free(q, slot);
  (video ? h->run->queued_video : h->run->queued_audio).fetch_sub(1);
  h->run->record_taken.wake();
  unsigned char *body = block + cloudrec::kRecordHeadroom;
  // The flag is read only for the BadFlag log line; a body of 5 bytes or fewer logs 0.
  const uint8_t flag = len > 5 ? body[5] : 0;
  uint8_t type = 0;
  uint32_t ts = 0;
  size_t offset = 0;
  uint64_t payload_len = 0;
  // Each stream has its own key, so video and audio can be read on two threads without sharing a
  // cipher handle.
  cloudrec::DecodeResult r = cloudrec::decode_in_place(body, len, video ? h->video_cloud_tfdata : h->audio_cloud_tfdata,
                                                       &type, &ts, &offset, &payload_len);
  switch (r) {
    case cloudrec::DecodeResult::Ok: {
      // The descriptor is written into the kRecordHeadroom bytes before the body and its payload
      // points into the same block, so one free in OrvaCloudDestroyAVData releases both.
      auto *d = reinterpret_cast<orva_cloud_av_data *>(block);
      // Zeroing first leaves any field not set below at 0.
      std::memset(d, 0, sizeof *d);
      d->type = type;
      d->timestamp = ts;
      d->len = payload_len;
      d->payload = body + offset;
      return d;
    }
    case cloudrec::DecodeResult::BadFlag: dbg("%s data encryptflag Unkown:%d\n", fn, flag); break;
    case cloudrec::DecodeResult::BadPadding: dbg("%s data PKCS5UnPadding erro\n", fn); break;
    case cloudrec::DecodeResult::BadCipherLength: dbg("%s enciphered length does not fit the record\n", fn); break;
    default: dbg("%s record refused\n", fn); break;
  }
  // A refused record is dropped whole; the caller sees null as for an empty queue and can read the
  // next one.
  std::free(block);
  return nullptr;
}

orva_cloud_av_data *orvacloudreadvideo(orva_cloud_reader *h) { return read_record(h, true, __func__); }
orva_cloud_av_data *orvacloudreadaudio(orva_cloud_reader *h) { return read_record(h, false, __func__); }

// A new idle handle: the media keys, the credentials, the callback (armed at each play).
orva_cloud_reader *orvacloudinit(int32_t save_site, const char *access_key_id, const char *secret_key,
                                 orva_cloud_error_cb callback, void *user) {
  auto *h = new (std::nothrow) orva_cloud_reader;
  if (!h) return nullptr;
  h->video_cloud_tfdata = make_media_key();
  h->audio_cloud_tfdata = make_media_key();
  // Either key failing frees both and the handle, so no half-built handle is returned.
  if (!h->video_cloud_tfdata || !h->audio_cloud_tfdata) {
    twofish_key_free(h->video_cloud_tfdata);
    twofish_key_free(h->audio_cloud_tfdata);
    delete h;
    return nullptr;
  }
  h->site = save_site;
  // OrvaCloudInit has already refused null strings, which std::string could not take.
  h->key_id = access_key_id;
  h->secret = secret_key;
  h->callback = callback;
  h->user = user;
  return h;
}

// Starts reading at the object and offset, after the reader's earlier run (if any) ended.
int orvacloudplay(orva_cloud_reader *reader, int32_t start_offset, const char *bucket, const char *host,
                  const char *object_name) {
  // The earlier run is stopped and released first, so a later failure below leaves the reader with
  // no run at all and OrvaCloudWait then returns -1.
  if (reader->run) {
    cloudrec::stop_run(reader->run, stop_wait_ms());
    reader->run.reset();
  }
  auto run = std::make_shared<cloudrec::Run>();
  // Returns -1 before any thread starts; nothing is kept.
  if (!run->init_queues()) return -1;
  run->site = reader->site;
  run->key_id = reader->key_id;
  run->secret = reader->secret;
  run->bucket = bucket;
  run->host = host;
  run->object = object_name;
  run->offset = start_offset;
  run->callback = reader->callback;
  run->user = reader->user;
  run->read_timeout_ms =
      setting_int(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS_DEF, 10, 600000);
  run->progress_window_ms =
      setting_int(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS, ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS_DEF, 10, 3600000);
  run->progress_min_bytes =
      setting_int(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES, ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES_DEF, 0, 1L << 30);
  run->connect_budget_ms =
      setting_int(ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS, ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS_DEF, 10, 600000);
  run->max_record = static_cast<uint32_t>(
      setting_int(ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES, ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES_DEF, 64, 256L * 1024 * 1024));
  dbg("cloud->bucketname :%s\n", run->bucket.c_str());
  dbg("cloud->hostname :%s\n", run->host.c_str());
  dbg("cloud->filename :%s\n", run->object.c_str());
  // Only a started run is stored in the reader; on failure the local shared_ptr releases it.
  if (!cloudrec::start_run(run)) return -1;
  reader->run = std::move(run);
  dbg("orvacloudplay open suc\n");
  return 0;
}

// Stops the reader's run and frees the reader.
int orvaclouduninit(orva_cloud_reader *reader) {
  // The run is stopped before the keys and the handle go, and the secret is overwritten before the
  // memory is released.
  if (reader->run) cloudrec::stop_run(reader->run, stop_wait_ms());
  reader->run.reset();
  twofish_key_free(reader->video_cloud_tfdata);
  twofish_key_free(reader->audio_cloud_tfdata);
  std::fill(reader->secret.begin(), reader->secret.end(), '\0');
  delete reader;
  dbg("orvaclouduninit  resouce free finish\n");
  return 0;
}

}  // namespace

extern "C" {

orva_cloud_reader *OrvaCloudInit(int32_t save_site, const char *access_key_id, const char *secret_key,
                                 orva_cloud_error_cb *callback, void *user) {
  // The callback is passed by pointer and dereferenced below, so it and user must both be
  // non-null.
  if (!access_key_id || !secret_key || !callback || !user) {
    dbg("OrvaCloudInit Invalid param\n");
    return nullptr;
  }
  return orvacloudinit(save_site, access_key_id, secret_key, *callback, user);
}

int OrvaCloudPlay(orva_cloud_reader *reader, int32_t start_offset, const char *bucket, const char *host,
                  const char *object_name) {
  // Returns -2 for bad arguments and -3 when called on the run's own thread, since orvacloudplay
  // would first stop that very run.
  if (!reader || !bucket || !host || !object_name) {
    dbg("OrvaCloudPlay Invalid param\n");
    return -2;
  }
  if (cloudrec::on_run_thread(reader->run.get())) {
    dbg("OrvaCloudPlay called from its own callback; refused\n");
    return -3;
  }
  return orvacloudplay(reader, start_offset, bucket, host, object_name);
}

orva_cloud_av_data *OrvaCloudReadVideo(orva_cloud_reader *reader) {
  if (!reader) {
    dbg("OrvaCloudReadVideo Invalid param\n");
    return nullptr;
  }
  return orvacloudreadvideo(reader);
}

orva_cloud_av_data *OrvaCloudReadAudio(orva_cloud_reader *reader) {
  if (!reader) {
    dbg("OrvaCloudReadAudio Invalid param\n");
    return nullptr;
  }
  return orvacloudreadaudio(reader);
}

// Takes only records from OrvaCloudReadVideo or OrvaCloudReadAudio, whose pointer is the start of
// the record's block.
void OrvaCloudDestroyAVData(orva_cloud_av_data *data) {
  if (!data) {
    dbg("OrvaCloudDestroyAVData Invalid param\n");
    return;
  }
  // The payload lives in the record's own block.
  std::free(data);
}

// Returns the mask of asked kinds that have queued records, -1 when the run ended with nothing
// queued or no run exists, 0 on time-out, -2 for bad arguments; a negative timeout is treated as
// 0, so the call only looks once.
int OrvaCloudWait(orva_cloud_reader *reader, int kinds, int timeout_ms) {
  if (!reader || !(kinds & (ORVA_CLOUD_WAIT_VIDEO | ORVA_CLOUD_WAIT_AUDIO))) return -2;
  if (!reader->run) return -1;
  cloudrec::Run &r = *reader->run;
  auto queued = [&r, kinds] {
    int m = 0;
    if ((kinds & ORVA_CLOUD_WAIT_VIDEO) && r.queued_video.load() > 0) m |= ORVA_CLOUD_WAIT_VIDEO;
    if ((kinds & ORVA_CLOUD_WAIT_AUDIO) && r.queued_audio.load() > 0) m |= ORVA_CLOUD_WAIT_AUDIO;
    return m;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  cloudrec::Signal &sig = r.record_posted;
  std::unique_lock<std::mutex> lock(sig.mu);
  // The waiter count is held only while this call waits and is dropped on every exit path below.
  sig.waiting.fetch_add(1);
  int m = 0;
  for (;;) {
    // The end is looked at first: every record is queued before it is set.
    const bool ended = r.finished.load();
    if ((m = queued()) != 0) break;
    if (ended) {
      m = -1;
      break;
    }
    // A wake without a record loops back and checks again; after a time-out only the queues are
    // looked at, so an end found then yields 0, not -1.
    if (sig.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
      m = queued();
      break;
    }
  }
  sig.waiting.fetch_sub(1);
  return m;
}

// Reports ORVA_CLOUD_PLAYING while there is no run or it is still running; done_mu keeps running
// and reason read as one pair.
int OrvaCloudEndReason(orva_cloud_reader *reader) {
  if (!reader || !reader->run) return ORVA_CLOUD_PLAYING;
  std::lock_guard<std::mutex> lock(reader->run->done_mu);
  return reader->run->running ? ORVA_CLOUD_PLAYING : reader->run->reason.load();
}

int OrvaCloudUninit(orva_cloud_reader *reader) {
  if (!reader) {
    dbg("OrvaCloudUninit Invalid param\n");
    return -2;
  }
  // Refused on the run's own thread for the same reason as in OrvaCloudPlay; after success the
  // reader is freed and must not be used again.
  if (cloudrec::on_run_thread(reader->run.get())) {
    dbg("OrvaCloudUninit called from its own callback; refused\n");
    return -3;
  }
  return orvaclouduninit(reader);
}

}  // extern "C"
