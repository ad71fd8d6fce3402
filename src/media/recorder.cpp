#include "orva/media/recorder.h"

#include <string.h>

#include <mutex>
#include <string>

#include "media_log.h"
#include "orva/media/aac_conv.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_writer.h"
#include "orva/video.h"

namespace {

enum class SlotState { Free, Opening, Active, Closing };

struct recordSlot {
  std::mutex mutex;  // serialises the feeding of one recording (video and audio threads)
  void *handle = nullptr;  // the writer, which is also the recording handle; null when idle
  AacConvCtx *conv = nullptr;
  int err = 0;
  // Guarded by g_slotLock:
  SlotState state = SlotState::Free;
  std::string path;
};

std::mutex g_slotLock;  // slot choice and state
recordSlot m_mp4conn[ORVA_RECORD_SLOTS];

int findActive(void *handle) {
  if (!handle) return -1;
  std::lock_guard<std::mutex> g(g_slotLock);
  for (int i = 0; i < ORVA_RECORD_SLOTS; ++i)
    if (m_mp4conn[i].state == SlotState::Active && m_mp4conn[i].handle == handle) return i;
  return -1;
}

// The slot of the active recording that handle names, its feeding lock taken; null when
// there is none (or it was stopped before the lock came).
recordSlot *lockActive(void *handle, std::unique_lock<std::mutex> *lock) {
  const int idx = findActive(handle);
  if (idx < 0) return nullptr;
  recordSlot &s = m_mp4conn[idx];
  *lock = std::unique_lock<std::mutex>(s.mutex);
  return s.handle == handle ? &s : nullptr;
}

int writeResult(recordSlot &s, int rc) {
  if (rc == MP4_ERR_WRITE && !s.err) {
    s.err = rc;
    orva_media_log("OrvaRecord: output failed; the recording stops taking frames\n");
  }
  return s.err;
}

// Runs sound through the converter and writes every AAC frame it gives; data null
// flushes what the converter still holds.
void convert(recordSlot &s, int codec, const uint8_t *data, int remaining, uint32_t ts) {
  for (;;) {
    const int n = data ? AacConv(codec, &data, &remaining, &ts, s.conv)
                       : AacConv(codec, nullptr, nullptr, nullptr, s.conv);
    if (n < 0) return;  // a codec the converter cannot take
    if (n > 0 && writeResult(s, MP4Writer_Write(MEDIA_CODEC_AAC, AacConvOutputTime(s.conv),
                                                AacConvOutput(s.conv), uint32_t(n), 0, s.handle)))
      return;
    if (n == 0 && (!data || remaining <= 0) && AacConvPending(s.conv) == 0) return;
  }
}

}  // namespace

void *OrvaStartRecord(const char *path) {
  if (!path || !*path) return nullptr;
  int idx = -1;
  {
    std::lock_guard<std::mutex> g(g_slotLock);
    for (int i = 0; i < ORVA_RECORD_SLOTS; ++i) {
      if (m_mp4conn[i].state != SlotState::Free && m_mp4conn[i].path == path) {
        orva_media_log("OrvaStartRecord: %s is being recorded already\n", path);
        return nullptr;
      }
    }
    for (int i = 0; i < ORVA_RECORD_SLOTS && idx < 0; ++i)
      if (m_mp4conn[i].state == SlotState::Free) idx = i;
    if (idx < 0) {
      orva_media_log("OrvaStartRecord: all %d recorder slots are busy\n", ORVA_RECORD_SLOTS);
      return nullptr;
    }
    m_mp4conn[idx].state = SlotState::Opening;
    m_mp4conn[idx].path = path;
  }
  recordSlot &s = m_mp4conn[idx];
  void *writer = nullptr;
  const int rc = MP4Writer_BeginWritingTo(&c_ops, path, MP4_OPEN_CREATE_NEW, &writer);
  if (rc != MP4_OK) {
    orva_media_log("OrvaStartRecord: cannot create %s\n", path);
    std::lock_guard<std::mutex> g(g_slotLock);
    s.state = SlotState::Free;
    s.path.clear();
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> l(s.mutex);
    s.handle = writer;
    s.conv = AacConvBegin(8000, 1, 0);  // null: the recording keeps its video
    // The encoder's first frame is its priming: the file keeps it for the decoder and
    // presents the sound from its end on.
    if (s.conv) MP4Writer_SetAudioPriming(writer, uint32_t(AacConvDelay(s.conv)) * 1000u / 8000u);
    s.err = 0;
  }
  std::lock_guard<std::mutex> g(g_slotLock);
  s.state = SlotState::Active;
  return writer;
}

int OrvaStopRecord(void *handle) {
  int idx = -1;
  {
    std::lock_guard<std::mutex> g(g_slotLock);
    for (int i = 0; i < ORVA_RECORD_SLOTS && idx < 0; ++i)
      if (m_mp4conn[i].state == SlotState::Active && m_mp4conn[i].handle == handle) idx = i;
    if (idx < 0) return 0;
    m_mp4conn[idx].state = SlotState::Closing;
  }
  recordSlot &s = m_mp4conn[idx];
  int result;
  {
    std::lock_guard<std::mutex> l(s.mutex);
    if (s.conv) {
      if (!s.err) convert(s, MEDIA_CODEC_G711A, nullptr, 0, 0);  // the sound still held belongs to the file
      AacConvEnd(s.conv);
      s.conv = nullptr;
    }
    const int rc = MP4Writer_EndWriting(s.handle);
    result = s.err ? s.err : rc;
    s.handle = nullptr;
  }
  std::lock_guard<std::mutex> g(g_slotLock);
  s.state = SlotState::Free;
  s.path.clear();
  return result;
}

int OrvaHandVideo(void *handle, const orva_av_data *frame) {
  std::unique_lock<std::mutex> l;
  recordSlot *slot = frame ? lockActive(handle, &l) : nullptr;
  if (!slot) return 0;
  recordSlot &s = *slot;
  if (s.err) return s.err;
  if (!frame->data || frame->len == 0 || frame->len > 0xFFFFFFFFull) return 0;
  // One picture per sample: the writer splits the access unit into its NAL units.
  return writeResult(s, MP4Writer_Write(frame->codec_id, frame->timestamp, frame->data,
                                        uint32_t(frame->len), frame->keyframe, handle));
}

int OrvaHandAudio(void *handle, const orva_av_data *frame) {
  std::unique_lock<std::mutex> l;
  recordSlot *slot = frame ? lockActive(handle, &l) : nullptr;
  if (!slot) return 0;
  recordSlot &s = *slot;
  if (s.err) return s.err;
  if (!frame->data || frame->len == 0 || frame->len > 0x7FFFFFFFull) return 0;
  if (frame->codec_id == MEDIA_CODEC_AAC)
    return writeResult(s, MP4Writer_Write(MEDIA_CODEC_AAC, frame->timestamp, frame->data,
                                          uint32_t(frame->len), frame->keyframe, handle));
  if (s.conv) convert(s, frame->codec_id, frame->data, int(frame->len), frame->timestamp);
  return s.err;
}

int64_t OrvaRecordSize(void *handle) {
  std::unique_lock<std::mutex> l;
  return lockActive(handle, &l) ? MP4Writer_GetSize(handle) : 0;
}
