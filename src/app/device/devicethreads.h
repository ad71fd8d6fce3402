// The worker threads of a device: its login and logout, the frame pump, the one-call
// workers of its media commands and their base, deviceCallThread. Each is created and
// deleted on the GUI thread; run() makes its call on the worker, and its outcome is read
// only after it finished. A destructor that "waits" waits for a run still in progress.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>

#include "device/orvadevice.h"
#include "orva/video.h"

class decodeWidget;

// One login of a device: run() calls orvaDevice::loginFun once. Created with the device
// (or a dialog) as parent; its destructor waits.
class connectThread : public QThread {
  Q_OBJECT
public:
  connectThread(QString user, QString password, orvaDevice *device, bool emitFound, QObject *parent);
  ~connectThread() override;

  orvaDevice *m_device;
  QString m_user, m_password;
  bool m_emitFound;

protected:
  void run() override;
};

// One logout: sends the stops the device was still owed (talk, audio, video, in this
// order), then cleans the session, and deletes itself on the GUI thread. Created without a
// parent; it holds the handle value only, never the device.
class orvaUnloginThread : public QThread {
  Q_OBJECT
public:
  orvaUnloginThread(orvavideo *handle, unsigned int stops, QObject *parent);
  ~orvaUnloginThread() override;
  // Waits until no logout runs any more, at most `ms`; true when none runs. Any thread; the
  // session hub calls it before it takes the device library down.
  static bool waitAll(int ms);

  orvavideo *m_handle;
  unsigned int m_stops;

protected:
  void run() override;
};

// The frame pump of a live view or an SD-card replay: hands every frame with a payload to
// the surface (on this thread) and releases each frame; sleeps 10 ms only when nothing is
// queued. Stops cooperatively: setStop(true), then wait. Owned by the device (created and
// deleted under its video mutex); it keeps the handle copied at its start.
class getFrameThread : public QThread {
  Q_OBJECT
public:
  getFrameThread(orvavideo *handle, orvaDevice *device, decodeWidget *surface);
  ~getFrameThread() override;

  void setStop(bool stop) { m_stop.store(stop); }
  // Frames handed to the surface and frames without payload dropped, for tests.
  quint64 delivered() const { return m_delivered.load(); }
  quint64 dropped() const { return m_dropped.load(); }

  orvaDevice *m_device;
  orvavideo *m_handle;
  decodeWidget *m_widget;

protected:
  void run() override;

private:
  std::atomic<bool> m_stop{false};
  std::atomic<quint64> m_delivered{0}, m_dropped{0};
};

// The live tile's stop: run() calls orvaDevice::stopVideo.
class stopViewPlayThread : public QThread {
  Q_OBJECT
public:
  stopViewPlayThread(orvaDevice *device, QObject *parent);
  ~stopViewPlayThread() override;
  orvaDevice *m_device;
  bool m_result = false;

protected:
  void run() override;
};

// orvaDevice::startAudio (surface, startDevice) on a worker.
class startAudioThread : public QThread {
  Q_OBJECT
public:
  startAudioThread(decodeWidget *surface, orvaDevice *device, bool startDevice, QObject *parent);
  decodeWidget *m_widget;
  orvaDevice *m_device;
  bool m_startDevice;
  bool m_result = false;

protected:
  void run() override;
};

// One pan/tilt command; deletes itself when it finished.
class ptzThread : public QThread {
  Q_OBJECT
public:
  ptzThread(orvavideo *handle, int command, QObject *parent);
  int m_command;
  orvavideo *m_handle;

protected:
  void run() override;
};

// "GetFlip" on channel 0: the value, 0 when the command failed (m_result holds its code).
class getFlipThread : public QThread {
  Q_OBJECT
public:
  getFlipThread(orvavideo *handle, QObject *parent);
  ~getFlipThread() override;
  int m_value = 0;
  int m_result = -1;
  orvavideo *m_handle;

protected:
  void run() override;
};

// "SetFlip" on channel 0.
class setflapthread : public QThread {
  Q_OBJECT
public:
  setflapthread(orvavideo *handle, int value, QObject *parent);
  ~setflapthread() override;
  orvavideo *m_handle;
  int m_value;
  bool m_ok = false;

protected:
  void run() override;
};

// The base of every one-call device worker (media commands here, the settings pages, the
// plan and OSD editors, the device information dialog): run() makes call() once on the
// worker and keeps what it returned in m_result, -1 until then. The handle is counted with
// globalData from construction to destruction, so the session is not cleaned under a call;
// the destructor waits for the call before it lets the handle go. Built and deleted on the
// GUI thread.
class deviceCallThread : public QThread {
public:
  deviceCallThread(orvavideo *handle, QObject *parent);
  ~deviceCallThread() override;
  orvavideo *m_handle;
  int m_result = -1;

protected:
  void run() final;
  virtual int call() = 0;
};

class COrvaSetVideo_Multi_Thread : public deviceCallThread {
public:
  COrvaSetVideo_Multi_Thread(orvavideo *handle, int channel, int quality, orva_setvideo_rsp *rsp, QObject *parent);
  int m_channel, m_quality;
  orva_setvideo_rsp *m_rsp;

protected:
  int call() override;
};

class COrvaStopTalkback_Multi_Thread : public deviceCallThread {
public:
  COrvaStopTalkback_Multi_Thread(orvavideo *handle, int channel, QObject *parent);
  int m_channel;

protected:
  int call() override;
};

class COrvaStopAudio_Multi_Thread : public deviceCallThread {
public:
  COrvaStopAudio_Multi_Thread(orvavideo *handle, int channel, QObject *parent);
  int m_channel;

protected:
  int call() override;
};
