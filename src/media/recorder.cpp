#include "orva/media/recorder.h"

#include <fcntl.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "media_log.h"
#include "orva/media/aac_conv.h"
#include "orva/media/codec_ids.h"
#include "mp4_index.h"
#include "orva/media/mp4_repair.h"
#include "orva/media/mp4_writer.h"
#include "orva/video.h"

namespace {

enum class SlotState { Free, Opening, Active, Closing };

struct recordSlot {
  std::mutex mutex;                // serialises the feeding of one recording (video and audio threads)
  const MP4Writer *ops = nullptr;  // the writer's operations (GetMP4Writer)
  void *handle = nullptr;          // the writer, which is also the recording handle; null when idle
  AacConvCtx *conv = nullptr;
  int err = 0;
  int indexFd = -1;  // the sample index, appended to this file from indexAt on
  off_t indexAt = 0;
  // Guarded by g_slotLock:
  SlotState state = SlotState::Free;
  std::string path;
};

std::mutex g_slotLock;  // slot choice and state
recordSlot m_mp4conn[ORVA_RECORD_SLOTS];
bool s_IsInit = false;  // the slots were cleared by the first start (g_slotLock)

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
    const int n =
        data ? AacConv(codec, &data, &remaining, &ts, s.conv) : AacConv(codec, nullptr, nullptr, nullptr, s.conv);
    if (n < 0) return;  // a codec the converter cannot take
    if (n > 0 && writeResult(s, s.ops->Write(MEDIA_CODEC_AAC, AacConvOutputTime(s.conv), AacConvOutput(s.conv),
                                             uint32_t(n), 0, s.handle)))
      return;
    if (n == 0 && (!data || remaining <= 0) && AacConvPending(s.conv) == 0) return;
  }
}

// The index file opened for appending (made with mode 0600 when it is new); -1 when it
// cannot be.
int openIndex(const char *indexPath, off_t *at) {
  const int fd = ::open(indexPath, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  *at = ::lseek(fd, 0, SEEK_END);
  if (*at < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void *startRecord(const char *path, const char *indexPath) {
  if (!path || !*path) return nullptr;
  int idx = -1;
  {
    std::lock_guard<std::mutex> g(g_slotLock);
    if (!s_IsInit) {
      for (recordSlot &slot : m_mp4conn) {
        slot.handle = nullptr;
        slot.conv = nullptr;
        slot.state = SlotState::Free;
      }
      s_IsInit = true;
    }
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
  off_t indexAt = 0;
  const int indexFd = indexPath ? openIndex(indexPath, &indexAt) : -1;
  const int rc =
      indexPath && indexFd < 0 ? MP4_ERR_OPEN : MP4Writer_BeginWritingTo(&c_ops, path, MP4_OPEN_CREATE_NEW, &writer);
  if (rc != MP4_OK) {
    orva_media_log("OrvaStartRecord: cannot create %s\n", indexFd < 0 && indexPath ? indexPath : path);
    if (indexFd >= 0) ::close(indexFd);
    std::lock_guard<std::mutex> g(g_slotLock);
    s.state = SlotState::Free;
    s.path.clear();
    return nullptr;
  }
  if (indexFd >= 0) MP4Writer_SetIndex(writer, indexFd);
  {
    std::lock_guard<std::mutex> l(s.mutex);
    s.ops = GetMP4Writer();
    s.handle = writer;
    s.indexFd = indexFd;
    s.indexAt = indexAt;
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

}  // namespace

void *OrvaStartRecord(const char *path) { return startRecord(path, nullptr); }

void *OrvaStartRecordIndexed(const char *path, const char *indexPath) {
  return indexPath && *indexPath ? startRecord(path, indexPath) : nullptr;
}

int OrvaStopRecord(void *handle) {
  int idx = -1;
  std::string path;
  {
    std::lock_guard<std::mutex> g(g_slotLock);
    for (int i = 0; i < ORVA_RECORD_SLOTS && idx < 0; ++i)
      if (m_mp4conn[i].state == SlotState::Active && m_mp4conn[i].handle == handle) idx = i;
    if (idx < 0) return 0;
    m_mp4conn[idx].state = SlotState::Closing;
    path = m_mp4conn[idx].path;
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
    const int rc = s.ops->EndWriting(s.handle);
    result = s.err ? s.err : rc;
    s.handle = nullptr;
    if (s.indexFd >= 0) {
      // A finished file needs no index; one that could not be finished keeps it for a repair.
      if (MP4_FileState(path.c_str()) == MP4_FILE_COMPLETE && ftruncate(s.indexFd, s.indexAt) != 0)
        orva_media_log("OrvaStopRecord: the index of %s could not be cut off\n", path.c_str());
      ::close(s.indexFd);
      s.indexFd = -1;
    }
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
  return writeResult(
      s, s.ops->Write(frame->codec_id, frame->timestamp, frame->data, uint32_t(frame->len), frame->keyframe, handle));
}

int OrvaHandAudio(void *handle, const orva_av_data *frame) {
  std::unique_lock<std::mutex> l;
  recordSlot *slot = frame ? lockActive(handle, &l) : nullptr;
  if (!slot) return 0;
  recordSlot &s = *slot;
  if (s.err) return s.err;
  if (!frame->data || frame->len == 0 || frame->len > 0x7FFFFFFFull) return 0;
  if (frame->codec_id == MEDIA_CODEC_AAC)
    return writeResult(
        s, s.ops->Write(MEDIA_CODEC_AAC, frame->timestamp, frame->data, uint32_t(frame->len), frame->keyframe, handle));
  if (s.conv) convert(s, frame->codec_id, frame->data, int(frame->len), frame->timestamp);
  return s.err;
}

int64_t OrvaRecordSize(void *handle) {
  std::unique_lock<std::mutex> l;
  return lockActive(handle, &l) ? MP4Writer_GetSize(handle) : 0;
}
