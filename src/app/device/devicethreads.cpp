/*
 * Implements the device's worker threads: each run() makes its library calls on the worker, while
 * construction, destruction and reading results stay with the owner. Logouts count themselves in a
 * mutex-guarded counter from construction until their session is cleaned, so waitAll can hold back
 * the library's shutdown until every logout has ended. The frame pump polls the library until its
 * atomic stop flag is set. deviceCallThread brackets one call with globalData's lock on the
 * handle.
 */
#include "device/devicethreads.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include "core/hub/globaldata.h"
#include "live/decodewidget.h"
#include "orva/device_api.h"

// ---- connectThread ----

connectThread::connectThread(QString user, QString password, orvaDevice *device, bool emitFound, QObject *parent)
    : QThread(parent), m_device(device), m_user(std::move(user)), m_password(std::move(password)),
      m_emitFound(emitFound) {}

// Waiting here keeps loginFun from running on after its thread object is gone; CheckCam avoids
// that wait by handing a running login to the device.
connectThread::~connectThread() { wait(); }

void connectThread::run() { m_device->loginFun(m_user, m_password); }

// ---- orvaUnloginThread ----

namespace {
// Logouts made and not yet done with their session.
QMutex g_logoutMutex;
QWaitCondition g_logoutDone;
int g_logouts = 0;  // guarded by g_logoutMutex
}  // namespace

orvaUnloginThread::orvaUnloginThread(orvavideo *handle, unsigned int stops, QObject *parent)
    : QThread(parent), m_handle(handle), m_stops(stops) {
  // A logout has no owner to delete it, so it deletes itself once it has finished, through the
  // event loop of the thread that owns the object.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
  // Counting in the constructor rather than in run() makes waitAll wait for a logout that exists
  // but has not started yet.
  QMutexLocker lock(&g_logoutMutex);
  ++g_logouts;
}

bool orvaUnloginThread::waitAll(int ms) {
  // A negative ms gives a deadline that never expires, so waitAll(-1) waits without limit, while
  // waitAll(0) only checks the count.
  QDeadlineTimer deadline(ms);
  QMutexLocker lock(&g_logoutMutex);
  // Each wake, from any finished logout, sends the loop back to recheck the count; only a
  // timed-out wait leaves it early.
  while (g_logouts > 0)
    if (!g_logoutDone.wait(&g_logoutMutex, deadline)) break;
  return g_logouts == 0;
}

orvaUnloginThread::~orvaUnloginThread() { wait(); }

void orvaUnloginThread::run() {
  // Each stop goes on channel 0 and only when its bit is set in m_stops; all of them go before
  // COrvaClean ends the session.
  if (m_stops & orvaDevice::StopTalk) COrvaStopTalkback(m_handle, 0);
  if (m_stops & orvaDevice::StopAudio) COrvaStopAudio(m_handle, 0);
  if (m_stops & orvaDevice::StopVideo) COrvaStopVideo(m_handle, 0);
  COrvaClean(m_handle);
  // The count drops only after COrvaClean has returned, so waitAll cannot report done while a
  // session is still being cleaned; wakeAll reaches every waiter.
  QMutexLocker lock(&g_logoutMutex);
  --g_logouts;
  g_logoutDone.wakeAll();
}

// ---- getFrameThread ----

getFrameThread::getFrameThread(orvavideo *handle, orvaDevice *device, decodeWidget *surface)
    : QThread(nullptr), m_device(device), m_handle(handle), m_widget(surface) {}

getFrameThread::~getFrameThread() {
  // The loop looks at the flag between frames and never blocks in the library, so the
  // wait is short; the thread is never cut off.
  setStop(true);
  wait();
}

void getFrameThread::run() {
  while (!m_stop.load()) {
    orva_av_data *frame = COrvaReadVideo_V2(m_handle);
    // A null frame means nothing is queued. The flag is read again before the sleep, so a stop set
    // meanwhile ends the loop without the extra 10 ms.
    if (!frame) {
      if (m_stop.load()) break;
      QThread::msleep(10);
      continue;
    }
    // A frame with no data or a len of 0 is only counted as dropped; it is still destroyed below.
    if (frame->data && frame->len > 0) {
      if (m_widget) m_widget->receiceData(frame, frame->channel);
      m_delivered.fetch_add(1);
    } else {
      m_dropped.fetch_add(1);
    }
    // Every frame the library returned is destroyed here, handed on or not, so receiceData must
    // finish with it before it returns.
    COrvaDestroyAVData_v2(frame);
  }
}

// ---- stopViewPlayThread, startAudioThread ----

stopViewPlayThread::stopViewPlayThread(orvaDevice *device, QObject *parent) : QThread(parent), m_device(device) {}

stopViewPlayThread::~stopViewPlayThread() { wait(); }

void stopViewPlayThread::run() { m_result = m_device->stopVideo(); }

startAudioThread::startAudioThread(decodeWidget *surface, orvaDevice *device, bool startDevice, QObject *parent)
    : QThread(parent), m_widget(surface), m_device(device), m_startDevice(startDevice) {}

void startAudioThread::run() { m_result = m_device->startAudio(m_widget, m_startDevice); }

// ---- pan/tilt and flip ----

ptzThread::ptzThread(orvavideo *handle, int command, QObject *parent)
    : QThread(parent), m_command(command), m_handle(handle) {
  // Nothing keeps or waits for a pan/tilt command, so it deletes itself once it has finished.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void ptzThread::run() { COrvaPtzCtrl(m_handle, 0, uint32_t(m_command), 0, 0); }

getFlipThread::getFlipThread(orvavideo *handle, QObject *parent) : QThread(parent), m_handle(handle) {}

getFlipThread::~getFlipThread() { wait(); }

void getFlipThread::run() {
  uint32_t value = 0;
#if __has_include("orva/mslive_dev.h")  // TEMPORARY until the device commands land
  m_result = COrvaGetFlip(m_handle, 0, &value);
#else
  m_result = -1;
#endif
  // A failed call also yields 0, so only m_result tells a real 0 from an error; without the device
  // header m_result stays -1.
  m_value = m_result == 0 ? int(value) : 0;
}

setflapthread::setflapthread(orvavideo *handle, int value, QObject *parent)
    : QThread(parent), m_handle(handle), m_value(value) {}

setflapthread::~setflapthread() { wait(); }

void setflapthread::run() {
#if __has_include("orva/mslive_dev.h")  // TEMPORARY until the device commands land
  // m_ok is true only when the library returned 0.
  m_ok = COrvaSetFlip(m_handle, 0, uint32_t(m_value)) == 0;
#else
  m_ok = false;
#endif
}

// ---- one-call device commands ----

deviceCallThread::deviceCallThread(orvavideo *handle, QObject *parent) : QThread(parent), m_handle(handle) {
  // The handle is counted only when globalData exists at construction; the destructor checks again
  // before it removes the count.
  if (globalData::m_data) globalData::m_data->appendLock(m_handle);
}

deviceCallThread::~deviceCallThread() {
  wait();
  // The count is removed only after wait(), so the session stays counted until call() has
  // returned.
  if (globalData::m_data) globalData::m_data->removeLock(m_handle);
}

// run() is final, so subclasses supply only call(); m_result stays -1 until call() has returned.
void deviceCallThread::run() { m_result = call(); }

COrvaSetVideo_Multi_Thread::COrvaSetVideo_Multi_Thread(orvavideo *handle, int channel, int quality,
                                                       orva_setvideo_rsp *rsp, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel), m_quality(quality), m_rsp(rsp) {}

int COrvaSetVideo_Multi_Thread::call() {
  // m_rsp is passed on as is and filled by the library; its owner must keep it alive until this
  // thread has finished, which the destructor's wait ensures.
  return COrvaSetVideo(m_handle, uint32_t(m_channel), uint32_t(m_quality), m_rsp);
}

COrvaStopTalkback_Multi_Thread::COrvaStopTalkback_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}

int COrvaStopTalkback_Multi_Thread::call() { return COrvaStopTalkback(m_handle, uint32_t(m_channel)); }

COrvaStopAudio_Multi_Thread::COrvaStopAudio_Multi_Thread(orvavideo *handle, int channel, QObject *parent)
    : deviceCallThread(handle, parent), m_channel(channel) {}

int COrvaStopAudio_Multi_Thread::call() { return COrvaStopAudio(m_handle, uint32_t(m_channel)); }
