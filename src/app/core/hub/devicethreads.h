// The worker threads of a device: its login and logout, the frame pump, the stop of a
// tile's video, the one-call workers of its media commands and their base,
// deviceCallThread. Each is created and deleted on the GUI thread; run() makes its call on
// the worker, and its outcome is read only after it finished. A destructor that "waits"
// waits for a run still in progress.
#pragma once

#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "core/hub/orvadevice.h"
#include "orva/video.h"

class camsData;

class mediaSink;
class sessionLane;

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

// One logout's last commands on the session it was given: the stops the logout still owes
// (m_stops: orvaDevice::StopTalk, StopAudio, StopVideo, sent in that order, results
// ignored), then COrvaClean; it then deletes itself on the GUI thread. Made by the device's
// logout without a parent and started at low priority; nothing waits for it. With the
// session's lane (m_lane) it first lets the lane run what it still holds, so a stop is never
// overtaken, unless a command of the lane waits for a silent device: the clean then comes
// at once (ending that wait) and the stops are not sent. The destructor waits.
class orvaUnloginThread : public QThread {
  Q_OBJECT
 public:
  orvaUnloginThread(orvavideo *handle, unsigned int stops, QObject *parent);
  ~orvaUnloginThread() override;

  orvavideo *m_handle;
  unsigned int m_stops;
  // The session's lane, closed by the logout (null for a session that had none).
  std::shared_ptr<sessionLane> m_lane;

 protected:
  void run() override;
};

// The live tile's stop of its video: run() calls orvaDevice::stopVideo (the pump's short
// join, then the device's stop sent without waiting) and keeps its result. Made with the
// tile as parent and run behind the busy overlay; the destructor waits.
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

// One use of a registered device for as long as a worker may touch it (GUI thread at both
// ends): a worker let go while it still runs keeps its device alive until it ended.
class deviceUse {
 public:
  explicit deviceUse(orvaDevice *device);
  ~deviceUse();
  deviceUse(const deviceUse &) = delete;
  deviceUse &operator=(const deviceUse &) = delete;

 private:
  // The registry that counted the use: a worker let go may end after that registry went
  // (and a new one may hold a device at the same address), so only it is given the use back.
  QPointer<camsData> m_hub;
  orvaDevice *m_device = nullptr;
};

// The frame pump of a live view or an SD-card replay: hands every frame with a payload to
// the surface (on this thread) and releases each frame; sleeps 10 ms only when nothing is
// queued. Stops cooperatively: setStop(true), then wait. Owned by the device (created and
// deleted under its video mutex); it keeps the handle copied at its start.
class getFrameThread : public QThread {
  Q_OBJECT
 public:
  getFrameThread(orvavideo *handle, orvaDevice *device, mediaSink *surface);
  ~getFrameThread() override;

  void setStop(bool stop) { m_stop.store(stop); }
  // Frames handed to the surface and frames without payload dropped, for tests.
  quint64 delivered() const { return m_delivered.load(); }
  quint64 dropped() const { return m_dropped.load(); }

  orvaDevice *m_device;
  orvavideo *m_handle;
  mediaSink *m_widget;

 protected:
  void run() override;

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<quint64> m_delivered{0}, m_dropped{0};
};

// orvaDevice::startAudio (surface, startDevice) on a worker; it holds a use of the device
// while it lives.
class startAudioThread : public QThread {
  Q_OBJECT
 public:
  startAudioThread(mediaSink *surface, orvaDevice *device, bool startDevice, QObject *parent);
  ~startAudioThread() override;
  mediaSink *m_widget;
  orvaDevice *m_device;
  bool m_startDevice;
  bool m_result = false;
  // Set when the caller gave up waiting.
  orvaDevice::startCancel m_cancel = orvaDevice::newStartCancel();

 protected:
  void run() override;

 private:
  deviceUse m_use;
};

// The base of every one-call device worker (media commands here, the settings pages, the
// plan and OSD editors, the device information dialog): run() makes call() once on the
// worker and keeps what it returned in result, -1 until then. The workers named after a
// library command have no constructor of their own: the creator makes one with its parent,
// then fills m_handle and the public fields. The other workers are made with their handle,
// which is counted with globalData from construction to destruction. A clean of the
// session while the call waits ends that wait at once. The destructor waits for the call
// (before it lets a counted handle go). Built and deleted on the GUI thread; a worker whose
// wait ended early is let go with releaseWhenDone.
class deviceCallThread : public QThread {
 public:
  explicit deviceCallThread(QObject *parent);
  deviceCallThread(orvavideo *handle, QObject *parent);
  ~deviceCallThread() override;
  orvavideo *m_handle = nullptr;
  int result = -1;

 protected:
  void run() final;
  virtual int call() = 0;

 private:
  bool m_counted = false;
};

// The stream-call workers: their creator counts the handle with globalData before the
// start; the destructor waits for the call, then lets the handle go.
class streamCallThread : public deviceCallThread {
 public:
  using deviceCallThread::deviceCallThread;
  ~streamCallThread() override;
};

// "SetVideo": the device's answer is the worker's own (a worker let go writes nothing of
// its caller's).
class COrvaSetVideo_Multi_Thread : public streamCallThread {
 public:
  using streamCallThread::streamCallThread;
  int m_channel = 0;
  int m_quality = 0;
  orva_setvideo_rsp m_rsp{};

 protected:
  int call() override;
};

// One pan/tilt command; started and let go (releaseWhenDone), it deletes itself when done.
class ptzThread : public deviceCallThread {
 public:
  ptzThread(orvavideo *handle, int command, QObject *parent);
  int m_command;

 protected:
  int call() override;
};

// "GetFlip" on channel 0: the value, 0 when the command failed (result holds its code).
class getFlipThread : public deviceCallThread {
 public:
  getFlipThread(orvavideo *handle, QObject *parent);
  int m_value = 0;

 protected:
  int call() override;
};

// "SetFlip" on channel 0; result 0 when the device took it.
class setflapthread : public deviceCallThread {
 public:
  setflapthread(orvavideo *handle, int value, QObject *parent);
  int m_value;

 protected:
  int call() override;
};

class COrvaStopTalkback_Multi_Thread : public streamCallThread {
 public:
  using streamCallThread::streamCallThread;
  int m_channel = 0;

 protected:
  int call() override;
};

class COrvaStopAudio_Multi_Thread : public streamCallThread {
 public:
  using streamCallThread::streamCallThread;
  int m_channel = 0;

 protected:
  int call() override;
};

// "StartTalkback": run() stores what COrvaStartTalkback (handle, channel, record) returns.
// Given the session's lane (m_lane) it runs in its turn there (after a stop given before
// it). The device's answer is the worker's own (a worker let go writes nothing of its
// caller's).
class COrvaStartTalkback_Multi_Thread : public streamCallThread {
 public:
  using streamCallThread::streamCallThread;
  int m_channel = 0;
  orva_starttalkback_rsp m_rsp{};
  std::shared_ptr<sessionLane> m_lane;

 protected:
  int call() override;
};

// "SetChan": run() stores what COrvaSetChan (handle, channel, count, channels) returns.
// The channel array is the worker's own copy; at most its size is sent.
class COrvaSetChan_Multi_Thread : public streamCallThread {
 public:
  using streamCallThread::streamCallThread;
  int m_channel = 0;
  int64_t m_count = 0;
  std::vector<int> m_channels;

 protected:
  int call() override;
};
