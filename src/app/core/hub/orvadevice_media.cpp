// Device media operations: live video and SD-card replay with the frame pump, the audio
// pump, talk, quality, flip and pan/tilt. The stream commands go through the session's
// lane (core/hub/sessionlane.h); the pumps are the device's, and m_videoMutex is only ever
// held for a moment (at most a pump's join), never across a call to the device.
#include <QDebug>
#include <QMutex>
#include <QWidget>
#include <vector>

#include "core/hub/camsdata.h"
#include "core/hub/devicekind.h"
#include "core/hub/devicethreads.h"
#include "core/hub/getaudiothread.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/hub/sessionlane.h"
#include "core/kit/waiting.h"
#include "orva/device_api.h"

namespace {
// Runs a one-call device command behind the overlay; the worker counts the handle until
// it is deleted. A wait that ended early lets the worker go (nothing waits for it) and
// gives orvaDevice::kWaitCutShort.
template <class T>
int runCounted(T *thread, QWidget *parent) {
  if (!runBlocking(thread, parent)) {
    releaseWhenDone(thread);
    return orvaDevice::kWaitCutShort;
  }
  const int r = thread->result;
  delete thread;
  return r;
}

// Stops a pump cooperatively: its loop looks at the flag between frames and never blocks
// in the library, so the join is short.
template <class Pump>
void endPump(Pump *pump) {
  if (!pump) return;
  pump->setStop(true);
  pump->wait();
  delete pump;
}
}  // namespace

orvaDevice::pendingStart *orvaDevice::beginStart(mediaSink *surface, bool audio, startCancel cancel) {
  auto *start = new pendingStart{surface, audio, false, cancel ? std::move(cancel) : newStartCancel()};
  m_starts.append(start);
  return start;
}

bool orvaDevice::endStart(pendingStart *start, const std::shared_ptr<sessionLane> &lane) {
  m_starts.removeOne(start);
  const bool cancelled = start->cancelled || start->cancel->load();
  delete start;
  if (cancelled) return false;
  QMutexLocker session(&m_sessionMutex);
  return lane && m_lane == lane && !lane->isClosed();
}

void orvaDevice::startFramePump(orvavideo *handle, mediaSink *surface) {
  m_frameThread = new getFrameThread(handle, this, surface);
  m_frameThread->start(QThread::InheritPriority);
  m_previewing = true;
}

void orvaDevice::stopFramePump() {
  getFrameThread *pump = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    pump = m_frameThread;
    m_frameThread = nullptr;
  }
  endPump(pump);
}

void orvaDevice::detachSurface(mediaSink *surface) {
  if (!surface) return;
  getFrameThread *frames = nullptr;
  getAudioThread *sound = nullptr;
  bool previewing = false;
  {
    QMutexLocker lock(m_videoMutex);
    for (pendingStart *s : qAsConst(m_starts))
      if (s->surface == surface) s->setCancelled();
    if (m_frameThread && m_frameThread->m_widget == surface) {
      frames = m_frameThread;
      m_frameThread = nullptr;
      previewing = m_previewing;
      m_previewing = false;
    }
    if (m_audioThread && m_audioThread->surface() == surface) {
      sound = m_audioThread;
      m_audioThread = nullptr;
    }
  }
  endPump(frames);
  endPump(sound);
  // Starts for it not sent yet give up at once.
  if (std::shared_ptr<sessionLane> l = lane()) l->dropCancelled();
  // A stream the screen left running: the device is told without waiting.
  if (previewing && m_connected) {
    if (std::shared_ptr<sessionLane> l = lane()) l->post([](orvavideo *h) { COrvaStopVideo(h, 0); });
  }
}

void orvaDevice::detachSound(mediaSink *surface) {
  getAudioThread *sound = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    for (pendingStart *s : qAsConst(m_starts))
      if (s->surface == surface && s->audio) s->setCancelled();
    if (m_audioThread && m_audioThread->surface() == surface) {
      sound = m_audioThread;
      m_audioThread = nullptr;
    }
  }
  endPump(sound);
  if (std::shared_ptr<sessionLane> l = lane()) l->dropCancelled();
}

bool orvaDevice::startVideo(ClientType, VQ quality, VSTRM stream, mediaSink *surface, bool &flag, QString &error,
                            startCancel cancelled) {
  const std::shared_ptr<sessionLane> l = lane();
  if (!l) {
    error = tr("The device is not logined");
    return false;
  }
  pendingStart *start = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    if (m_videoStarting) {
      error = tr("Operation failure");
      return false;
    }
    if (m_previewing) {
      error = tr("The device has been in the preview.");
      return false;
    }
    m_videoStarting = true;
    start = beginStart(surface, false, std::move(cancelled));
  }
  const deviceKind kind = deviceKindOf(m_deviceType);
  const sessionLane::cancelFlag cancel = start->cancel;
  const int r = l->call(
      [kind, quality, stream](orvavideo *h) {
        // A recorder is told which channels to send first; its answer is not waited on.
        if (!kind.channels.isEmpty()) {
          const std::vector<int32_t> chans(kind.channels.begin(), kind.channels.end());
          COrvaSetChan(h, 0, chans.size(), chans.data());
        }
        orva_startvideo_rsp rsp{};
        return COrvaStartVideo(h, kind.startChannel, 3, uint32_t(quality), uint32_t(stream), &rsp);
      },
      3001, cancel);
  QMutexLocker lock(m_videoMutex);
  m_videoStarting = false;
  const bool wanted = endStart(start, l);
  if (r != 0) {
    error = tr("Failed to start view play(%1)").arg(camsData::getErrorCode(r));
    return false;
  }
  if (!wanted) {
    // Given up meanwhile, or the session ended: no pump; a live session stops the stream.
    l->post([](orvavideo *h) { COrvaStopVideo(h, 0); });
    error = tr("The connection has been disconnected");
    return false;
  }
  startFramePump(l->handle(), surface);
  if (!m_startAbandoned) flag = false;
  return true;
}

bool orvaDevice::stopVideo() {
  {
    // Joined under the mutex: this may run on the tile's stop worker, and a logout on the
    // GUI thread meanwhile must not clean the session before the pump has stopped reading
    // (the pump takes no lock, and its join is short).
    QMutexLocker lock(m_videoMutex);
    if (!m_previewing) return false;
    getFrameThread *pump = m_frameThread;
    m_frameThread = nullptr;
    m_previewing = false;
    endPump(pump);
  }
  if (m_connected) {
    if (std::shared_ptr<sessionLane> l = lane()) l->post([](orvavideo *h) { COrvaStopVideo(h, 0); });
  } else {
    m_pendingStops |= StopVideo;
  }
  return true;
}

bool orvaDevice::startReplay(qint64 time, int channel, mediaSink *surface, QString &error, startCancel cancelled) {
  const std::shared_ptr<sessionLane> l = lane();
  if (!l) return false;
  pendingStart *start = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    if (m_videoStarting || m_previewing) return false;
    m_videoStarting = true;
    start = beginStart(surface, false, std::move(cancelled));
  }
  const sessionLane::cancelFlag cancel = start->cancel;
  const int r =
      l->call([channel, time](orvavideo *h) { return COrvaRecPlay(h, uint32_t(channel), time); }, 3001, cancel);
  QMutexLocker lock(m_videoMutex);
  m_videoStarting = false;
  const bool wanted = endStart(start, l);
  if (r != 0) {
    error = camsData::getErrorCode(1);
    return false;
  }
  if (!wanted) {
    l->post([](orvavideo *h) { COrvaRecStop(h, 0); });
    error = tr("The connection has been disconnected");
    return false;
  }
  startFramePump(l->handle(), surface);
  return true;
}

void orvaDevice::stopReplay() {
  getFrameThread *pump = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    if (!m_previewing) return;
    pump = m_frameThread;
    m_frameThread = nullptr;
    m_previewing = false;
  }
  endPump(pump);
  if (std::shared_ptr<sessionLane> l = lane()) l->post([](orvavideo *h) { COrvaRecStop(h, 0); });
}

void orvaDevice::stopReadVideoData() { stopFramePump(); }

bool orvaDevice::startAudio(mediaSink *surface, bool startDevice, startCancel cancelled) {
  const std::shared_ptr<sessionLane> l = lane();
  if (!l) return false;
  pendingStart *start = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    if (m_audioThread || m_audioStarting) return false;
    m_audioStarting = true;
    start = beginStart(surface, true, std::move(cancelled));
  }
  const sessionLane::cancelFlag cancel = start->cancel;
  const int r = startDevice ? l->call([](orvavideo *h) { return COrvaStartAudio(h, 0, 0); }, 3001, cancel) : 0;
  QMutexLocker lock(m_videoMutex);
  m_audioStarting = false;
  const bool wanted = endStart(start, l);
  if (r != 0) return false;
  if (!wanted) {
    if (startDevice) l->post([](orvavideo *h) { COrvaStopAudio(h, 0); });
    return false;
  }
  m_audioThread = new getAudioThread(l->handle(), this, surface, nullptr);
  m_audioThread->start(QThread::InheritPriority);
  return true;
}

bool orvaDevice::startAudio(mediaSink *surface, QWidget *parent, bool startDevice) {
  auto *t = new startAudioThread(surface, this, startDevice, nullptr);
  if (!runBlocking(t, parent)) {
    // Given up: a pump it still starts would write into a surface that may go.
    t->m_cancel->store(true);
    detachSound(surface);
    releaseWhenDone(t);
    return false;
  }
  const bool ok = t->m_result;
  delete t;
  return ok;
}

void orvaDevice::stopReadAudioData() {
  getAudioThread *pump = nullptr;
  {
    QMutexLocker lock(m_videoMutex);
    pump = m_audioThread;
    m_audioThread = nullptr;
  }
  endPump(pump);
}

bool orvaDevice::stopAudio(QWidget *, bool stopDevice) {
  {
    QMutexLocker lock(m_videoMutex);
    if (!m_audioThread) return false;
  }
  stopReadAudioData();
  if (!stopDevice) return true;
  if (m_connected) {
    if (std::shared_ptr<sessionLane> l = lane()) l->post([](orvavideo *h) { COrvaStopAudio(h, 0); });
  } else {
    m_pendingStops |= StopAudio;
  }
  return true;
}

bool orvaDevice::startAudioPlay() { return false; }

bool orvaDevice::stopAudioPlay() { return !m_connected; }

bool orvaDevice::stopTalk(QWidget *) {
  if (!m_connected) {
    m_pendingStops |= StopTalk;
    return true;
  }
  if (std::shared_ptr<sessionLane> l = lane()) l->post([](orvavideo *h) { COrvaStopTalkback(h, 0); });
  return true;
}

int orvaDevice::startTalkback() {
  const std::shared_ptr<sessionLane> l = lane();
  if (!l) return 3001;
  return l->call([](orvavideo *h) {
    orva_starttalkback_rsp rsp{};
    return COrvaStartTalkback(h, 0, &rsp);
  });
}

bool orvaDevice::setVideoQuality(VQ quality, QWidget *parent) { return setVideoQuality_2(0, int(quality), parent); }

bool orvaDevice::setVideoQuality_2(int channel, int quality, QWidget *parent) {
  auto *t = new COrvaSetVideo_Multi_Thread(nullptr);
  t->m_handle = m_handle;
  t->m_channel = channel;
  t->m_quality = quality;
  if (globalData::m_data) globalData::m_data->appendLock(t->m_handle);
  return runCounted(t, parent) == 0;
}

bool orvaDevice::setFlip(int value, QWidget *parent, int *code) {
  // On the heap and without a parent: the parent may go during the overlay's loop.
  const int result = runCounted(new setflapthread(m_handle, value, nullptr), parent);
  if (code) *code = result;
  return result == 0;
}

int orvaDevice::getFlip(QWidget *parent, int *code) {
  auto *t = new getFlipThread(m_handle, nullptr);
  if (!runBlocking(t, parent)) {
    releaseWhenDone(t);
    if (code) *code = kWaitCutShort;
    return 0;
  }
  if (code) *code = t->result;
  const int value = t->m_value;
  delete t;
  return value;
}

void orvaDevice::startPtz(int command) {
  auto *t = new ptzThread(m_handle, command, nullptr);
  t->start(QThread::LowestPriority);
  releaseWhenDone(t);
}
