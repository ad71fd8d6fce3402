/*
 * Runs each blocking device or library call of a device's workers off the GUI thread: run() makes
 * the call and stores its outcome in a field the GUI reads once the thread finished. Destructors
 * wait for run() first, so the fields, the handle and any handle count outlive the call. The frame
 * pump loops until setStop and releases each frame it reads. The logout thread drains the session
 * lane, sends its stops, cleans the session and deletes itself. deviceUse pins a registered device
 * for as long as a worker holds it.
 */
#include "core/hub/devicethreads.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>
#include <algorithm>

#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/mediasink.h"
#include "core/hub/sessionlane.h"
#include "orva/device_api.h"

// ---- connectThread ----

connectThread::connectThread(QString user, QString password, orvaDevice *device, bool emitFound, QObject *parent)
    : QThread(parent),
      m_device(device),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_emitFound(emitFound) {}

// Waiting keeps m_user, m_password and the device valid until loginFun has returned.
connectThread::~connectThread() { wait(); }

void connectThread::run() { m_device->loginFun(m_user, m_password); }

// ---- orvaUnloginThread ----

orvaUnloginThread::orvaUnloginThread(orvavideo *handle, unsigned int stops, QObject *parent)
    : QThread(parent), m_handle(handle), m_stops(stops) {}

orvaUnloginThread::~orvaUnloginThread() { wait(); }

void orvaUnloginThread::run() {
  // Without a lane the stops are always in turn; drain() returning false means a lane command
  // still waits on a silent device, so the stops are skipped and the clean comes at once.
  const bool inTurn = !m_lane || m_lane->drain();
  if (inTurn) {
    if (m_stops & orvaDevice::StopTalk) COrvaStopTalkback(m_handle, 0);
    if (m_stops & orvaDevice::StopAudio) COrvaStopAudio(m_handle, 0);
    if (m_stops & orvaDevice::StopVideo) COrvaStopVideo(m_handle, 0);
  }
  // The clean runs whether or not the stops were sent, and the lane hears of it only afterwards.
  COrvaClean(m_handle);
  if (m_lane) m_lane->cleaned();
  // Posted from the worker, but the object belongs to the GUI thread that created it, so that
  // thread's event loop deletes it; the destructor's wait then returns at once.
  deleteLater();
}

// ---- stopViewPlayThread ----

stopViewPlayThread::stopViewPlayThread(orvaDevice *device, QObject *parent) : QThread(parent), m_device(device) {}

stopViewPlayThread::~stopViewPlayThread() { wait(); }

void stopViewPlayThread::run() { m_result = m_device->stopVideo(); }

// ---- deviceUse ----

deviceUse::deviceUse(orvaDevice *device) {
  // The device is counted only when the current hub already counts it; otherwise m_hub and
  // m_device stay null and the destructor gives nothing back.
  camsData *hub = camsData::m_currentData;
  // Only a device of the registry is counted (tests also make devices of their own).
  if (hub && device && hub->deviceUseCount(device) > 0) {
    m_hub = hub;
    m_device = hub->getDevice(device);
  }
}

deviceUse::~deviceUse() {
  // m_hub is a QPointer, so it is null once its hub was destroyed and nothing is freed on a later
  // hub.
  if (m_device && m_hub) m_hub->freeDevice(m_device);
}

// ---- getFrameThread ----

getFrameThread::getFrameThread(orvavideo *handle, orvaDevice *device, mediaSink *surface)
    : QThread(nullptr), m_device(device), m_handle(handle), m_widget(surface) {}

getFrameThread::~getFrameThread() {
  // The loop looks at the flag between frames and never blocks in the library, so the
  // wait is short; the thread is never cut off.
  setStop(true);
  wait();
}

void getFrameThread::run() {
  while (!m_stop.load()) {
    // A null read means no frame is queued; the flag is checked again before the 10 ms sleep so a
    // stop is not delayed by it.
    orva_av_data *frame = COrvaReadVideo_V2(m_handle);
    if (!frame) {
      if (m_stop.load()) break;
      QThread::msleep(10);
      continue;
    }
    // A frame without payload is counted as dropped; every frame read, delivered or not, is
    // destroyed after the surface returned.
    if (frame->data && frame->len > 0) {
      if (m_widget) m_widget->receiceData(frame, frame->channel);
      m_delivered.fetch_add(1);
    } else {
      m_dropped.fetch_add(1);
    }
    COrvaDestroyAVData_v2(frame);
  }
}

// ---- startAudioThread ----

startAudioThread::startAudioThread(mediaSink *surface, orvaDevice *device, bool startDevice, QObject *parent)
    : QThread(parent), m_widget(surface), m_device(device), m_startDevice(startDevice), m_use(device) {}

startAudioThread::~startAudioThread() { wait(); }

// m_cancel is passed along so startAudio can see that the caller gave up.
void startAudioThread::run() { m_result = m_device->startAudio(m_widget, m_startDevice, m_cancel); }

// ---- pan/tilt and flip ----

ptzThread::ptzThread(orvavideo *handle, int command, QObject *parent)
    : deviceCallThread(handle, parent), m_command(command) {}

int ptzThread::call() { return COrvaPtzCtrl(m_handle, 0, uint32_t(m_command), 0, 0); }

getFlipThread::getFlipThread(orvavideo *handle, QObject *parent) : deviceCallThread(handle, parent) {}

int getFlipThread::call() {
  uint32_t value = 0;
  const int r = COrvaGetFlip(m_handle, 0, &value);
  // On failure the value is forced to 0 while result keeps the library's code.
  m_value = r == 0 ? int(value) : 0;
  return r;
}

setflapthread::setflapthread(orvavideo *handle, int value, QObject *parent)
    : deviceCallThread(handle, parent), m_value(value) {}

int setflapthread::call() { return COrvaSetFlip(m_handle, 0, uint32_t(m_value)); }

// ---- one-call device commands ----

deviceCallThread::deviceCallThread(QObject *parent) : QThread(parent) {}

deviceCallThread::deviceCallThread(orvavideo *handle, QObject *parent)
    : QThread(parent), m_handle(handle), m_counted(true) {
  // Counted before the thread can start; the destructor's removeLock after wait balances it, so
  // the handle is not seen as free while call() runs.
  if (globalData::m_data) globalData::m_data->appendLock(m_handle);
}

deviceCallThread::~deviceCallThread() {
  wait();
  // Only the handle constructor set m_counted; workers made with just a parent are not released
  // here.
  if (m_counted && globalData::m_data) globalData::m_data->removeLock(m_handle);
}

void deviceCallThread::run() { result = call(); }

streamCallThread::~streamCallThread() {
  wait();
  // Stream workers always release: their creator counted the handle before the start, and their
  // m_counted is false, so the base destructor does not release it a second time.
  if (globalData::m_data) globalData::m_data->removeLock(m_handle);
}

int COrvaSetVideo_Multi_Thread::call() {
  return COrvaSetVideo(m_handle, uint32_t(m_channel), uint32_t(m_quality), &m_rsp);
}

int COrvaStopTalkback_Multi_Thread::call() { return COrvaStopTalkback(m_handle, uint32_t(m_channel)); }

int COrvaStopAudio_Multi_Thread::call() { return COrvaStopAudio(m_handle, uint32_t(m_channel)); }

int COrvaStartTalkback_Multi_Thread::call() {
  // Cleared first so a failed call leaves no answer from a previous run.
  m_rsp = orva_starttalkback_rsp{};
  if (!m_lane) return COrvaStartTalkback(m_handle, uint32_t(m_channel), &m_rsp);
  // The lambda captures the channel and a pointer to this worker's own record, and uses the handle
  // the lane passes to it.
  const int channel = m_channel;
  orva_starttalkback_rsp *rsp = &m_rsp;
  return m_lane->call([channel, rsp](orvavideo *h) { return COrvaStartTalkback(h, uint32_t(channel), rsp); });
}

int COrvaSetChan_Multi_Thread::call() {
  static_assert(sizeof(int) == sizeof(int32_t), "the channel array is handed over as it is");
  // A negative count sends none, and a count above the array size is clamped: m_count 8 with 5
  // channels sends 5.
  const size_t count = m_count < 0 ? 0 : std::min(size_t(m_count), m_channels.size());
  return COrvaSetChan(m_handle, uint32_t(m_channel), count, reinterpret_cast<const int32_t *>(m_channels.data()));
}
