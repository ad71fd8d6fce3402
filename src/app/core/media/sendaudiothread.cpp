/*
 * Takes 16-bit PCM blocks queued from the GUI thread, encodes them as G.711 A-law on the sender
 * thread and writes each chunk to the device session, counting written and refused packets;
 * sendAudioThread owns the one sendAudioObj and forwards blocks to it by a queued signal.
 */
#include "core/media/sendaudiothread.h"
#include "core/kit/applog.h"

#include <QDateTime>
#include <QDebug>

#include "orva/device_api.h"
#include "orva/media/codec_ids.h"

sendAudioObj::sendAudioObj(orvavideo *handle, QObject *parent) : QObject(parent), m_handle(handle) {
  initAudioEncode(&m_ctx, MEDIA_CODEC_G711A);
}

sendAudioObj::~sendAudioObj() { unInitAudioCodec(&m_ctx); }

void sendAudioObj::receiveData(QByteArray pcm) {
  if (pcm.isEmpty()) return;
  if (!m_carry.isEmpty()) pcm.prepend(m_carry);
  // An odd byte is held back and prepended to the next block, e.g. 10001 bytes give 5000 samples
  // and one carried byte.
  m_carry = pcm.size() % 2 ? pcm.right(1) : QByteArray();
  const int samples = pcm.size() / 2;
  const auto *in = reinterpret_cast<const int16_t *>(pcm.constData());
  // Chunks of at most MaxPacketBytes samples, one A-law byte each: 5000 samples go out as 4096 and
  // 904.
  for (int at = 0; at < samples; at += MaxPacketBytes) {
    const int n = qMin(MaxPacketBytes, samples - at);
    const int size = audioEncodedSize(MEDIA_CODEC_G711A, n * 2);
    QByteArray coded(size, Qt::Uninitialized);
    const int len = audioEncodeChecked(&m_ctx, in + at, n * 2, reinterpret_cast<uint8_t *>(coded.data()), size);
    // A chunk that fails to encode is dropped without being counted.
    if (len <= 0) continue;
    // Wall-clock milliseconds cut to 32 bits, so the stamp wraps.
    const uint32_t ts = uint32_t(QDateTime::currentMSecsSinceEpoch());
    if (COrvaWriteData(m_handle, coded.constData(), len, 1, MEDIA_CODEC_G711A, 1, 0, ts, 0, 0) == 1) {
      m_packets.fetch_add(1, std::memory_order_relaxed);
    } else {
      m_refused.fetch_add(1, std::memory_order_relaxed);
      qCWarning(lcLive) << "sendAudioObj: talk packet err: the session refused" << len << "bytes";
    }
  }
}

sendAudioThread::sendAudioThread(orvavideo *handle, QObject *parent)
    : QThread(parent), m_handle(handle), m_obj(new sendAudioObj(handle, nullptr)) {
  // Made without a parent so it can be moved; its slot then runs in this thread's event loop,
  // started by run().
  m_obj->moveToThread(this);
  connect(this, &sendAudioThread::getData, m_obj, &sendAudioObj::receiveData, Qt::QueuedConnection);
}

sendAudioThread::~sendAudioThread() {
  quit();
  wait();
  // Deleted only after wait(), so it never goes while a block is being sent.
  delete m_obj;
}
