/*
 * Turns a live view's sound frames into playback: getAudioThread polls the session, gives each
 * frame to the surface's recording and, while the surface wants sound and no talk runs, decodes it
 * with a decoder local to the run and queues the PCM to the surface's object. orvaAudioThread runs
 * an event loop that owns a player whose input slot ignores what it gets.
 */
#include "core/hub/getaudiothread.h"
#include "core/kit/applog.h"

#include <QDebug>

#include "core/hub/mediasink.h"
#include "orva/device_api.h"

deviceAudioDecoder::~deviceAudioDecoder() {
  if (m_open) unInitAudioCodec(&m_ctx);
}

QByteArray deviceAudioDecoder::decode(int codec, const uint8_t *data, int len) {
  if (!data || len <= 0) return QByteArray();
  // A size of 0 or less means there is no decoder; the warning is logged only when the unsupported
  // codec differs from the last one, so a stream in one codec warns once.
  const int size = audioDecodedSize(codec, len);
  if (size <= 0) {
    if (m_unsupported != codec) qCWarning(lcLive) << "getAudioThread: no decoder for sound codec" << codec;
    m_unsupported = codec;
    return QByteArray();
  }
  // A codec change closes the old state before the new one is opened.
  if (!m_open || m_ctx.codec != codec) {
    if (m_open) unInitAudioCodec(&m_ctx);
    initAudioDecode(&m_ctx, codec);
    m_open = true;
  }
  QByteArray pcm(size, Qt::Uninitialized);
  const int n = audioDecodeChecked(&m_ctx, data, len, reinterpret_cast<int16_t *>(pcm.data()), size);
  if (n <= 0) return QByteArray();
  // Cut to the bytes the decoder actually wrote.
  pcm.truncate(n);
  return pcm;
}

getAudioThread::getAudioThread(orvavideo *handle, orvaDevice *device, mediaSink *surface, QObject *parent)
    : QThread(parent), m_device(device), m_handle(handle), m_widget(surface) {
  // Queued with the sink's object as context, so the lambda runs on that object's thread and is
  // dropped once the object is gone.
  if (surface)
    connect(
        this, &getAudioThread::receiveData, surface->sinkObject(),
        [surface](QByteArray pcm) { surface->dealData(pcm); }, Qt::QueuedConnection);
}

getAudioThread::~getAudioThread() {
  setStop(true);
  wait();
}

void getAudioThread::run() {
  // Local to run(), so codec state starts fresh on each start and is freed on this thread.
  deviceAudioDecoder decoder;
  while (!m_stop.load()) {
    orva_av_data *frame = COrvaReadAudio_v2(m_handle);
    if (!frame) {
      if (m_stop.load()) break;
      QThread::msleep(10);
      continue;
    }
    // Frames over 1 MiB (1 << 20 bytes) are skipped, but they are still destroyed below.
    if (frame->data && frame->len > 0 && frame->len <= (1u << 20)) {
      m_frames.fetch_add(1, std::memory_order_relaxed);
      if (m_widget) {
        m_widget->receiveAudio(frame);
        if (m_widget->isPlaySound() && !m_widget->isTalkActive()) {
          const QByteArray pcm = decoder.decode(frame->codec_id, frame->data, int(frame->len));
          if (!pcm.isEmpty()) emit receiveData(pcm);
        }
      }
    }
    COrvaDestroyAVData_v2(frame);
  }
}

orvaneAudioPlayer::orvaneAudioPlayer(void *handle, QObject *parent) : QObject(parent), m_handle(handle) {}

void orvaneAudioPlayer::inputData(QByteArray, QByteArray) {}

orvaAudioThread::orvaAudioThread(void *handle, QObject *parent) : QThread(parent), m_handle(handle) {}

orvaAudioThread::~orvaAudioThread() {
  quit();
  wait();
}

void orvaAudioThread::receiveData(const QByteArray &payload, const orva_av_data *frame) {
  QByteArray record;
  // Copies the struct's bytes only; any pointer inside is copied as a value, not what it points
  // to.
  if (frame) record = QByteArray(reinterpret_cast<const char *>(frame), int(sizeof *frame));
  emit sendData(payload, record);
}

void orvaAudioThread::run() {
  // Made inside run() so the player lives on this thread and receives the queued inputs within
  // exec().
  orvaneAudioPlayer player(m_handle, nullptr);
  connect(this, &orvaAudioThread::sendData, &player, &orvaneAudioPlayer::inputData, Qt::QueuedConnection);
  exec();
}
