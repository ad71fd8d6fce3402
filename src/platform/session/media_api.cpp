// Frame readers, talkback writing and the snapshot of a session.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "orva/video.h"
#include "runtime/log.h"
#include "session/avpacket.h"
#include "session/exchange.h"
#include "session/picture.h"
#include "session/session.h"
#include "session/videolib.h"

using namespace orva::session;

namespace {

int read_into(orvavideo *v, FrameQueue orvavideo::*q, orva_av_data *data, const char *fn) {
  if (!data) {
    dbg("%s data invalid\n", fn);
    return 0;
  }
  std::memset(data, 0, sizeof *data);
  if (!v) return 0;
  return (v->*q).pop(data) ? 1 : 0;
}

orva_av_data *read_new(orvavideo *v, FrameQueue orvavideo::*q, const char *fn) {
  if (!v) return nullptr;
  orva_av_data f;
  if (!(v->*q).pop(&f)) return nullptr;
  auto *rec = static_cast<orva_av_data *>(std::malloc(sizeof(orva_av_data)));
  if (!rec) {
    dbg("%s calloc data failed mem size:%ld\n", fn, static_cast<long>(sizeof(orva_av_data)));
    std::free(f.data);  // the frame is lost either way
    return nullptr;
  }
  *rec = f;
  return rec;
}

}  // namespace

namespace orva::session {

bool take_picture(orvavideo *v, orva_av_data *f) {
  const uint64_t step = v->timing.poll_step_us;
  const uint64_t polls = (uint64_t(v->reply_timeout_us) + step) / step;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(polls * step);
  // The reader signals under media_mu after queueing, so checking the queue with the lock
  // held cannot miss a picture.
  std::unique_lock<std::mutex> l(v->media_mu);
  while (video_core_running()) {
    if (v->picture_q.pop(f)) return true;
    // A clean or a lost link ends the wait at once: the record is freed a while after a
    // clean, and no picture can come any more.
    if (!v->running.load() || v->link_down.load()) return false;
    if (v->media_cv.wait_until(l, deadline) == std::cv_status::timeout) return v->picture_q.pop(f);
  }
  return false;
}

}  // namespace orva::session

extern "C" {

int OrvaReadVideo(orvavideo *v, orva_av_data *data) { return read_into(v, &orvavideo::video_q, data, "OrvaReadVideo"); }
int OrvaReadAudio(orvavideo *v, orva_av_data *data) { return read_into(v, &orvavideo::audio_q, data, "OrvaReadAudio"); }
int OrvaReadPicture(orvavideo *v, orva_av_data *data) {
  return read_into(v, &orvavideo::picture_q, data, "OrvaReadPicture");
}

orva_av_data *OrvaReadVideo_v2(orvavideo *v) { return read_new(v, &orvavideo::video_q, "OrvaReadVideo_v2"); }
orva_av_data *OrvaReadAudio_v2(orvavideo *v) { return read_new(v, &orvavideo::audio_q, "OrvaReadAudio_v2"); }

void OrvaDestroyAVData_v2(orva_av_data *data) {
  if (!data) {
    dbg("OrvaDestroyAVData_v2 data invalid\n");
    return;
  }
  std::free(data->data);
  std::free(data);
}

void OrvaDestroyScreenData_v2(orva_screen_data *data) {
  if (!data) {
    dbg("OrvaDestroyScreenData_v2 data invalid\n");
    return;
  }
  std::free(data->data);
  std::free(data);
}

int OrvaWriteData(orvavideo *v, const void *data, int len, uint8_t datatype, uint8_t codec_id, uint8_t channel,
                  uint8_t keyframe, uint32_t timestamp, uint16_t frag_count, uint16_t frag_index) {
  if (!v) {
    dbg("OrvaWriteData orvavideo invalid\n");
    return 0;
  }
  SessionUse use(v);  // queueing may wait while a clean runs on another thread
  if (!data) {
    dbg("OrvaWriteData data invalid\n");
    return 0;
  }
  // A packet must fit the length word: more data would be framed as another length.
  if (len <= 0 || uint32_t(len) > ORVA_LENWORD_LEN_MASK - kAvHeaderSize - 16) {
    dbg("OrvaWriteData dataLen invalid\n");
    return 0;
  }
  if (datatype != 1) {
    dbg("OrvaWriteData dataType invalid\n");
    return 0;
  }
  if (v->kind != 0) {
    dbg("OrvaWriteData orvavideo invalid\n");
    return 0;
  }
  if (v->encrypt_flag != 0 && v->encrypt_flag != 1) {
    dbg("OrvaWriteData encryptFlag now no support\n");
    return 0;
  }
  AvHeader h;
  h.kind = kKindAudio;
  h.datatype = datatype;
  h.codec_id = codec_id;
  h.channel = channel;
  h.keyframe = keyframe;
  h.timestamp = timestamp;
  h.frag_count = frag_count;
  h.frag_index = frag_index;
  uint32_t pkt_len = 0;
  TalkBuildError err;
  uint8_t *pkt = av_build_talk_packet(static_cast<const uint8_t *>(data), uint32_t(len), h, v->encrypt_flag, v->cipher,
                                      &pkt_len, &err);
  if (!pkt) {
    if (err == TalkBuildError::NoBlock)
      dbg("OrvaWriteData calloc dataforencrypt failed mem size:%ld\n", static_cast<long>(ORVA_TWOFISH_BLOCK));
    else if (err == TalkBuildError::NoKey)
      dbg("OrvaWriteData no session key\n");
    else
      dbg("OrvaWriteData calloc failed mem size%ld\n", static_cast<long>(len) + 40);
    return 0;
  }
  // Plain numbers only: this runs for every packet of sound sent.
  if (v->encrypt_flag == 1) {
    const unsigned n = uint32_t(len) < 15 ? unsigned(len) : 15u;
    dbg("OrvaWriteData dataLen:%u needencrypt_len:%u padinglen:%u encryptdatalen :%u msg_len:%u\n", unsigned(len), n,
        16u - n, 16u, pkt_len);
  } else {
    dbg("OrvaWriteData dataLen:%u msg_len:%u\n", unsigned(len), pkt_len);
  }
  return orvavideowritedata(v, pkt, pkt_len) ? 1 : 0;
}

orva_screen_data *OrvaGetScreen_v2(orvavideo *v, uint32_t ch_no) {
  if (!v) {
    dbg("OrvaGetScreen_v2 orvavideo invalid\n");
    return nullptr;
  }
  SessionUse use(v);  // the wait for the picture may outlast a clean on another thread
  if (run_command(v, command(Cmd::GetScreenV2), &ch_no, nullptr) != 0) return nullptr;
  auto *res = static_cast<orva_screen_data *>(std::calloc(1, sizeof(orva_screen_data)));
  if (!res) {
    dbg("OrvaGetScreen_v2 calloc data failed mem size:%ld\n", static_cast<long>(sizeof(orva_screen_data)));
    return nullptr;
  }
  orva_av_data f;
  if (take_picture(v, &f)) {
    res->data = static_cast<uint8_t *>(std::malloc(f.len ? size_t(f.len) : 1));
    if (!res->data) {
      dbg("OrvaGetScreen_v2 data-data failed mem size:%ld\n", static_cast<long>(f.len));
      std::free(f.data);
      std::free(res);
      return nullptr;
    }
    std::memcpy(res->data, f.data, size_t(f.len));
    res->size = uint32_t(f.len);
    res->codec_id = f.codec_id;
    std::free(f.data);
  }
  return res;
}

}  // extern "C"
