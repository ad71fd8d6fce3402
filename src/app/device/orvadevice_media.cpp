// Device media operations: live video and SD-card replay with the frame pump, the audio
// pump, talk, quality, flip and pan/tilt.
#include <QDebug>
#include <QMutex>
#include <QWidget>
#include <vector>

#include "core/hub/camsdata.h"
#include "core/kit/waiting.h"
#include "device/devicekind.h"
#include "device/devicethreads.h"
#include "device/orvadevice.h"
#include "device/recordchannel.h"
#include "live/getaudiothread.h"
#include "orva/device_api.h"

namespace {
// Runs a one-call device command behind the overlay; the worker counts the handle until
// it is deleted.
template <class T>
int runCounted(T *thread, QWidget *parent) {
  // Yields -1 when the overlay wait ended before the command did, so callers comparing the result
  // with 0 treat an unfinished command as failed.
  const int r = runBlocking(thread, parent) ? thread->m_result : -1;
  delete thread;  // waits, then lets the handle go
  return r;
}
}  // namespace

// Called with m_videoMutex held after the device accepted the start; later starts refuse while
// m_previewing is set, and stopVideo and stopReplay require it.
void orvaDevice::startFramePump(decodeWidget *surface) {
  m_frameThread = new getFrameThread(m_handle, this, surface);
  m_frameThread->start(QThread::InheritPriority);
  m_previewing = true;
}

// The pump is told to stop and waited for before it is deleted; m_previewing is left for the
// callers to clear.
void orvaDevice::stopFramePump() {
  if (!m_frameThread) return;
  m_frameThread->setStop(true);
  m_frameThread->wait();
  delete m_frameThread;
  m_frameThread = nullptr;
}

bool orvaDevice::startVideo(ClientType, VQ quality, VSTRM stream, decodeWidget *surface, bool &flag,
                            QString &error) {
  if (!m_handle) {
    error = tr("The device is not logined");
    return false;
  }
  // tryLock, not lock: while another start or stop holds the mutex, this start fails at once with
  // "Operation failure" instead of waiting.
  if (!m_videoMutex->tryLock()) {
    error = tr("Operation failure");
    return false;
  }
  if (m_previewing) {
    m_videoMutex->unlock();
    error = tr("The device has been in the preview.");
    return false;
  }
  // A recorder is told which channels to send first; its answer is not waited on.
  const deviceKind kind = deviceKindOf(m_deviceType);
  // Device types whose kind lists channels get them as a 32-bit array with its count.
  if (!kind.channels.isEmpty()) {
    const std::vector<int32_t> chans(kind.channels.begin(), kind.channels.end());
    COrvaSetChan(m_handle, 0, chans.size(), chans.data());
  }
  const uint32_t channel = kind.startChannel;
  orva_startvideo_rsp rsp{};
  const int r = COrvaStartVideo(m_handle, channel, 3, uint32_t(quality), uint32_t(stream), &rsp);
  if (r != 0) {
    error = tr("Failed to start view play(%1)").arg(camsData::getErrorCode(r));
    m_videoMutex->unlock();
    return false;
  }
  startFramePump(surface);
  m_videoMutex->unlock();
  // The caller's flag is cleared only while the live tile has not set m_startAbandoned, and that
  // field is never cleared.
  if (!m_startAbandoned) flag = false;
  return true;
}

bool orvaDevice::stopVideo() {
  // A blocking lock, unlike the starts: a stop waits for a start in progress and then finds its
  // pump.
  m_videoMutex->lock();
  if (!m_previewing) {
    m_videoMutex->unlock();
    return false;
  }
  stopFramePump();
  // When disconnected, the video stop is added to m_pendingStops instead of being sent, for
  // unloginFun to hand to the logout thread.
  if (m_connected)
    COrvaStopVideo(m_handle, 0);
  else
    m_pendingStops |= StopVideo;
  m_previewing = false;
  m_videoMutex->unlock();
  return true;
}

bool orvaDevice::startReplay(qint64 time, int channel, decodeWidget *surface, QString &error) {
  if (!m_handle) return false;
  if (!m_videoMutex->tryLock()) return false;
  if (m_previewing) {
    m_videoMutex->unlock();
    return false;
  }
#if __has_include("orva/mslive_dev.h")  // TEMPORARY until the device commands land
  const int r = COrvaRecPlay(m_handle, uint32_t(channel), time);
#else
  const int r = -1;
  Q_UNUSED(channel) Q_UNUSED(time)
#endif
  if (r != 0) {
    // The device's own answer, not a fixed code.
    error = camsData::getErrorCode(r);
    m_videoMutex->unlock();
    return false;
  }
  startFramePump(surface);
  m_videoMutex->unlock();
  return true;
}

void orvaDevice::stopReplay() {
  m_videoMutex->lock();
  if (!m_previewing) {
    m_videoMutex->unlock();
    return;
  }
  stopFramePump();
#if __has_include("orva/mslive_dev.h")  // TEMPORARY until the device commands land
  // The stop names the channel recordChannelFor gives, not the channel startReplay was passed.
  if (m_handle) COrvaRecStop(m_handle, uint32_t(recordChannelFor(this)));
#endif
  m_previewing = false;
  m_videoMutex->unlock();
}

void orvaDevice::stopReadVideoData() { stopFramePump(); }

bool orvaDevice::startAudio(decodeWidget *surface, bool startDevice) {
  if (m_audioThread) return false;
  if (!m_handle) return false;
  // With startDevice, the device must accept "StartAudio" before a pump is made, so a refused
  // start leaves m_audioThread null.
  if (startDevice && COrvaStartAudio(m_handle, 0, 0) != 0) return false;
  m_audioThread = new getAudioThread(m_handle, this, surface, nullptr);
  m_audioThread->start(QThread::InheritPriority);
  return true;
}

bool orvaDevice::startAudio(decodeWidget *surface, QWidget *parent, bool startDevice) {
  auto *t = new startAudioThread(surface, this, startDevice, parent);
  const bool done = runBlocking(t, parent);
  if (!done) {
    // The wait ended early: the thread deletes itself when it finishes, and the isFinished check
    // covers a thread that ended before the connection was made.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    if (t->isFinished()) t->deleteLater();
    return false;
  }
  const bool ok = t->m_result;
  delete t;
  return ok;
}

void orvaDevice::stopReadAudioData() {
  if (!m_audioThread) return;
  m_audioThread->setStop(true);
  m_audioThread->wait();
  delete m_audioThread;
  m_audioThread = nullptr;
}

bool orvaDevice::stopAudio(QWidget *parent, bool stopDevice) {
  // With no pump running, nothing is stopped on the device either, even with stopDevice.
  if (!m_audioThread) return false;
  stopReadAudioData();
  if (!stopDevice) return true;
  if (m_connected) {
    // With a parent, the stop runs behind the overlay; without one, it runs on the calling thread.
    if (parent)
      runCounted(new COrvaStopAudio_Multi_Thread(m_handle, 0, parent), parent);
    else
      COrvaStopAudio(m_handle, 0);
  } else {
    m_pendingStops |= StopAudio;
  }
  return true;
}

bool orvaDevice::startAudioPlay() { return false; }

bool orvaDevice::stopAudioPlay() { return !m_connected; }

bool orvaDevice::stopTalk(QWidget *parent) {
  if (!m_connected) {
    // When disconnected, the talkback stop is recorded as owed and reported as done.
    m_pendingStops |= StopTalk;
    return true;
  }
  return runCounted(new COrvaStopTalkback_Multi_Thread(m_handle, 0, parent), parent) == 0;
}

// Always addresses channel 0.
bool orvaDevice::setVideoQuality(VQ quality, QWidget *parent) { return setVideoQuality_2(0, int(quality), parent); }

bool orvaDevice::setVideoQuality_2(int channel, int quality, QWidget *parent) {
  orva_setvideo_rsp rsp{};
  return runCounted(new COrvaSetVideo_Multi_Thread(m_handle, channel, quality, &rsp, parent), parent) == 0;
}

bool orvaDevice::setFlip(int value, QWidget *parent) {
  setflapthread t(m_handle, value, parent);
  // True only when the wait completed and the worker reported success.
  return runBlocking(&t, parent) && t.m_ok;
}

int orvaDevice::getFlip(QWidget *parent, int *code) {
  getFlipThread t(m_handle, parent);
  const bool done = runBlocking(&t, parent);
  // An early-ended wait gives code -1 and value 0, the same value as an upright picture, which is
  // why the code is reported separately.
  if (code) *code = done ? t.m_result : -1;
  return done ? t.m_value : 0;
}

void orvaDevice::startPtz(int command) {
  // The thread is neither kept nor waited for here, so the call returns before the device answers.
  auto *t = new ptzThread(m_handle, command, nullptr);
  t->start(QThread::LowestPriority);
}
