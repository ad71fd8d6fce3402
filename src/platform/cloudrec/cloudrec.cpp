// The exported calls of the cloud recording reader: the handle (credentials, callback,
// media key) and its current playback.
#include "orva/cloudrec.h"

#include <algorithm>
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

struct orva_cloud_reader {
  int32_t site = 0;
  std::string key_id, secret;
  orva_cloud_error_cb callback = nullptr;
  void *user = nullptr;
  twofish_key *key = nullptr;  // this handle's media key
  std::shared_ptr<cloudrec::Run> run;  // the current playback, if any
};

namespace {

twofish_key *make_media_key() {
  const std::string material =
      orva::config_get(ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL, ORVA_CFG_CLOUDREC_MEDIA_KEY_MATERIAL_DEF);
  char hex[ORVA_MD5_HEX_SIZE];
  md5_hex(material.data(), hex, material.size());
  twofish_key *k = twofish_key_create(hex, 32);
  std::memset(hex, 0, sizeof hex);
  return k;
}

int setting_int(const char *key, long def, long min, long max) {
  long v = orva::config_get_int(key, def);
  return static_cast<int>(v < min ? min : v > max ? max : v);
}

int stop_wait_ms() {
  return setting_int(ORVA_CFG_CLOUDREC_STOP_WAIT_MS, ORVA_CFG_CLOUDREC_STOP_WAIT_MS_DEF, 0, 600000);
}

orva_cloud_av_data *read_record(orva_cloud_reader *h, bool video) {
  if (!h->run) return nullptr;
  message_queue *q = video ? &h->run->video : &h->run->audio;
  auto *slot = static_cast<cloudrec::RecordSlot *>(message_queue_message_get(q));
  if (!slot) return nullptr;
  unsigned char *body = slot->data;
  const uint32_t len = static_cast<uint32_t>(slot->len);
  message_queue_message_free(q, slot);
  uint8_t type = 0;
  uint32_t ts = 0;
  unsigned char *payload = nullptr;
  uint64_t payload_len = 0;
  cloudrec::DecodeResult r = cloudrec::decode_record(body, len, h->key, &type, &ts, &payload, &payload_len);
  const uint8_t flag = len > 5 ? body[5] : 0;
  std::free(body);
  const char *who = video ? "orvacloudreadvideo" : "orvacloudreadaudio";
  switch (r) {
    case cloudrec::DecodeResult::Ok:
      break;
    case cloudrec::DecodeResult::BadFlag:
      dbg("%s data encryptflag Unkown:%d\n", who, flag);
      return nullptr;
    case cloudrec::DecodeResult::BadPadding:
      dbg("%s data PKCS5UnPadding erro\n", who);
      return nullptr;
    case cloudrec::DecodeResult::BadCipherLength:
      dbg("%s enciphered length does not fit the record\n", who);
      return nullptr;
    default:
      dbg("%s record refused\n", who);
      return nullptr;
  }
  auto *d = static_cast<orva_cloud_av_data *>(std::calloc(1, sizeof(orva_cloud_av_data)));
  if (!d) {
    std::free(payload);
    return nullptr;
  }
  d->type = type;
  d->timestamp = ts;
  d->len = payload_len;
  d->payload = payload;
  return d;
}

}  // namespace

extern "C" {

orva_cloud_reader *OrvaCloudInit(int32_t save_site, const char *access_key_id, const char *secret_key,
                                 orva_cloud_error_cb *callback, void *user) {
  if (!access_key_id || !secret_key || !callback || !user) {
    dbg("OrvaCloudInit Invalid param\n");
    return nullptr;
  }
  auto *h = new (std::nothrow) orva_cloud_reader;
  if (!h) return nullptr;
  h->key = make_media_key();
  if (!h->key) {
    delete h;
    return nullptr;
  }
  h->site = save_site;
  h->key_id = access_key_id;
  h->secret = secret_key;
  h->callback = *callback;
  h->user = user;
  return h;
}

int OrvaCloudPlay(orva_cloud_reader *reader, int32_t start_offset, const char *bucket, const char *host,
                  const char *object_name) {
  if (!reader || !bucket || !host || !object_name || start_offset < 0) {
    dbg("OrvaCloudPlay Invalid param\n");
    return -2;
  }
  if (cloudrec::on_run_thread(reader->run.get())) {
    dbg("OrvaCloudPlay called from its own callback; refused\n");
    return -3;
  }
  if (reader->run) {
    cloudrec::stop_run(reader->run, stop_wait_ms());
    reader->run.reset();
  }
  auto run = std::make_shared<cloudrec::Run>();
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
  run->progress_window_ms = setting_int(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS,
                                        ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS_DEF, 10, 3600000);
  run->progress_min_bytes = setting_int(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES,
                                        ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES_DEF, 0, 1L << 30);
  run->connect_budget_ms =
      setting_int(ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS, ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS_DEF, 10, 600000);
  run->max_record = static_cast<uint32_t>(setting_int(
      ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES, ORVA_CFG_CLOUDREC_MAX_RECORD_BYTES_DEF, 64, 256L * 1024 * 1024));
  dbg("cloud->bucketname :%s\n", run->bucket.c_str());
  dbg("cloud->hostname :%s\n", run->host.c_str());
  dbg("cloud->filename :%s\n", run->object.c_str());
  if (!cloudrec::start_run(run)) return -1;
  reader->run = std::move(run);
  dbg("orvacloudplay open suc\n");
  return 0;
}

orva_cloud_av_data *OrvaCloudReadVideo(orva_cloud_reader *reader) {
  if (!reader) {
    dbg("OrvaCloudReadVideo Invalid param\n");
    return nullptr;
  }
  return read_record(reader, true);
}

orva_cloud_av_data *OrvaCloudReadAudio(orva_cloud_reader *reader) {
  if (!reader) {
    dbg("OrvaCloudReadAudio Invalid param\n");
    return nullptr;
  }
  return read_record(reader, false);
}

void OrvaCloudDestroyAVData(orva_cloud_av_data *data) {
  if (!data) {
    dbg("OrvaCloudDestroyAVData Invalid param\n");
    return;
  }
  std::free(data->payload);
  std::free(data);
}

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
  if (cloudrec::on_run_thread(reader->run.get())) {
    dbg("OrvaCloudUninit called from its own callback; refused\n");
    return -3;
  }
  if (reader->run) cloudrec::stop_run(reader->run, stop_wait_ms());
  reader->run.reset();
  twofish_key_free(reader->key);
  std::fill(reader->secret.begin(), reader->secret.end(), '\0');
  delete reader;
  dbg("orvaclouduninit  resouce free finish\n");
  return 0;
}

}  // extern "C"
