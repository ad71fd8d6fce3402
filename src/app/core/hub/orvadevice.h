// One camera or recorder of the client: what the account's device list or a LAN search
// says about it, its picture and location text, and, while it is logged in, its device
// session handle with the worker threads that use it.
//
// Ownership: exactly one object per device, owned by the session hub's counted registry
// (camsData::getDevice / camsData::freeDevice). List entries, live tiles and dialogs each
// hold one use and release it when they close; nobody deletes a device directly.
//
// Threads: the object lives on the GUI thread; every member function is called there
// unless its comment names a worker (loginFun, startVideo, startReplay, startAudio without
// a parent). The public fields are read by the entries, tiles and dialogs; only this class
// writes them, except m_startAbandoned, which the live tile sets. m_handle and
// m_connected are atomics: the login routine publishes a new session on its login thread
// (holding m_loginMutex, and m_sessionMutex for the moment of publishing), the GUI thread
// retires it at logout; m_lastError is read after the login thread finished.
//
// Ownership of the session (the rule of docs/ARCHITECTURE.md, "Lifetimes"): the device
// alone holds its session handle. Workers get the value for one call and count it with
// globalData while they may use it. The device runs the pumps that read the session (the
// frame pump of a live view or an SD-card replay, the audio pump), whoever asked for
// them, and stops every one of them before the handle goes to its clean. Its own stream
// commands (starts, stops, the clean) go in order through the session's lane
// (core/hub/sessionlane.h); the GUI thread never waits for one of them. A screen that shows
// the device's media stops reading (detachSurface) before its surface goes, and listens to
// logined(false).
//
// Files (under camsData's data folder, the id made a safe path component):
// "Devices/<id>/shotcut.png" the picture (400 x 300 PNG), "Devices/<id>/info.text" a LAN
// device's display name (one QDataStream QString).
#pragma once

#include <QImage>
#include <QNetworkReply>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QMutex>
#include <QString>
#include <atomic>
#include <climits>
#include <memory>

#include "orva/cloud.h"
#include "orva/video.h"

class QMutex;
class QJsonDocument;
class QWidget;
class connectThread;
class mediaSink;
class sessionLane;
class getAudioThread;
class getFrameThread;

class orvaDevice : public QObject {
  Q_OBJECT
 public:
  // Picture quality 1 to 100, handed to the device unchanged; the live view starts at
  // 50 and offers 40, 50, 65 and 80.
  enum VQ : int { VQ_Low = 40, VQ_Normal = 50, VQ_Good = 65, VQ_Best = 80 };
  // Stream selector handed to the start-video command; the live view passes 0.
  enum VSTRM : int { VSTRM_Main = 0, VSTRM_Sub = 1 };
  // Accepted by startVideo and not used: the command always carries client type 3.
  enum ClientType : int { ClientType_PC = 3 };

  // The pending-stop bits a logout still owes the device.
  enum : unsigned int { StopTalk = 1, StopAudio = 2, StopVideo = 4 };

  // A device found on the LAN (only camsData::getDevice calls it, with camsData as parent).
  orvaDevice(QString id, QString sn, int deviceType, int channelNum, QString ip, unsigned int port, QObject *parent);
  // A device of the account's lists (only camsData::getDevice calls it, then
  // upDateLocationStr()).
  orvaDevice(const DevInf &record, QObject *parent);
  // Called by camsData::freeDevice at the last use. Stops what still runs (pumps, a login
  // thread: waited for) and hands a session to its lane's clean.
  ~orvaDevice() override;

  // ---- the object (core/hub/orvadevice.cpp) ----
  // Refresh from a newer record of the same device (same id and get_type).
  void updateInfo(const DevInf &record);
  // New display name (the settings dialog after a rename); emits likeNameChanged.
  void updateLikeName(QString name);
  // The account's own device (m_getType 1).
  bool isMyDevice() const;
  // Keeps the frame scaled to 400 x 300 as the device picture, saves it in the device
  // folder and emits pixmapUpdate (also when saving failed). A null frame is ignored.
  void setImage(const QImage &frame);
  // The device folder "<data>/Devices/<safe id>", empty without a data folder or an id.
  QString deviceFolder() const;
  // A file of the device folder: `pattern` with the data folder for %1 and the id, made a
  // safe path component, for %2; empty without a data folder or an id.
  QString deviceFile(const char *pattern) const;
  // True while a login thread of this device still runs.
  bool loginRunning() const;
  // The registry let go of the device while a login thread still ran: it deletes itself
  // (on the GUI thread) as soon as that thread has finished.
  void disposeWhenIdle();

  // ---- login and logout (core/hub/orvadevice_login.cpp) ----
  // Blocking login on a connectThread behind the busy overlay over `parent`; true when the
  // device holds a session afterwards. On failure with showError: "Connection failed" and
  // the text of m_lastError.
  bool login(QString user, QString password, QWidget *parent, bool showError);
  // A login thread of this device whose waiter gave up (a wait cut short, a dialog gone):
  // the device takes it over, announces its outcome as a background login's and waits for
  // it only if it goes first. GUI thread.
  void adoptLogin(connectThread *t);
  // Starts a login without overlay (nothing while one runs); the outcome arrives as
  // loginFinished(connected), and with emitFound LostOrFound(true) after a success.
  void loginBackground(QString user, QString password, bool emitFound);
  // The login routine: LAN road, media-server road (shared devices whose product record
  // says so) or cloud road. Runs on a connectThread only; holds m_loginMutex.
  void loginFun(QString user, QString password);
  // The cloud road of loginFun (login thread, m_loginMutex held).
  void PlayisMedia(QString user, QString password);
  // The session library's on-lost callback (a library thread): `user` is the device's
  // registry key, so a report for a device that is gone is dropped.
  static void lostfunc(void *user);
  // Logout (GUI thread, never waits): clears the connected flag, emits logined(false)
  // (the screens stop reading; direct receivers record the stops they still owe), stops
  // every pump still running, closes the session's lane and hands the session with those
  // stops to an orvaUnloginThread, which sends them and then cleans it.
  void unloginFun();
  // The session's command lane (any thread); null while no session is held.
  std::shared_ptr<sessionLane> lane() const;

  // ---- media (core/hub/orvadevice_media.cpp) ----
  // Set by whoever gave up waiting for a start (any thread): the start, whenever it comes,
  // starts no pump (and is not sent when it has not been yet).
  using startCancel = std::shared_ptr<std::atomic<bool>>;
  static startCancel newStartCancel() { return std::make_shared<std::atomic<bool>>(false); }

  // Live video into `surface` (worker thread): channel selection by device type, then
  // "StartVideo" on the session's lane, then the frame pump. False with the reason in
  // `error`; a start given up meanwhile (`cancel`, detachSurface) or whose session ended
  // starts no pump. On success `flag` becomes false unless m_startAbandoned is set.
  bool startVideo(ClientType client, VQ quality, VSTRM stream, mediaSink *surface, bool &flag, QString &error,
                  startCancel cancel = {});
  // Stops the frame pump (a short join) and, when connected, sends the device's video
  // stop on the lane without waiting (else owed); false when no pump ran. GUI thread or a
  // worker (stopViewPlayThread).
  bool stopVideo();
  // SD-card replay from `time` (Unix seconds) into `surface` (worker thread), as startVideo.
  bool startReplay(qint64 time, int channel, mediaSink *surface, QString &error, startCancel cancel = {});
  // Stops the frame pump and sends "RecStop" on the lane without waiting. GUI thread.
  void stopReplay();
  // Stops and deletes the frame pump only.
  void stopReadVideoData();
  // Audio pump (calling thread) after "StartAudio" (on the lane) when startDevice.
  bool startAudio(mediaSink *surface, bool startDevice, startCancel cancel = {});
  // The same on a startAudioThread behind the busy overlay over `parent` (GUI thread).
  bool startAudio(mediaSink *surface, QWidget *parent, bool startDevice);
  void stopReadAudioData();
  // Stops the audio pump and, with stopDevice, sends the device's audio stop on the lane
  // without waiting (owed when not connected). False when no pump ran. `parent` is not used.
  bool stopAudio(QWidget *parent, bool stopDevice);
  bool startAudioPlay();
  bool stopAudioPlay();
  // Sends the device's talkback stop on the lane without waiting (owed when not
  // connected); true. `parent` is not used.
  bool stopTalk(QWidget *parent);
  // "StartTalkback" on the lane (worker thread): the device's result, 3001 when the
  // session ended first.
  int startTalkback();
  // The screen showing `surface` stops reading (GUI thread, before the surface goes): the
  // pumps writing into it stop, and starts for it still on their way start none.
  void detachSurface(mediaSink *surface);
  bool setVideoQuality(VQ quality, QWidget *parent);
  bool setVideoQuality_2(int channel, int quality, QWidget *parent);
  // The code of a flip call whose wait was cut short (the overlay or its parent went): no
  // library call gives it, so it is told from every failure the device or session reports.
  static constexpr int kWaitCutShort = INT_MIN;
  // True when the device took the value; `code` (when given) receives the command's
  // result, kWaitCutShort when the wait was cut short.
  bool setFlip(int value, QWidget *parent, int *code = nullptr);
  // The device's flip value, 0 when the query failed; `code` (when given) receives the
  // command's result (kWaitCutShort when the wait was cut short), so a failure can be told
  // from an upright picture.
  int getFlip(QWidget *parent, int *code = nullptr);
  // One pan/tilt command on a short-lived lowest-priority thread; returns at once.
  void startPtz(int command);

  // ---- account actions and location text (core/hub/orvadevice_account.cpp) ----
  // Collect (true) or uncollect; false with the code's text in `error`.
  bool setLike(bool like, QString &error, QWidget *parent);
  // Public sharing on or off; false when the cloud refused.
  bool setPublicShare(bool on, QWidget *parent);
  // Shares with one account, or with the public square for "xxxx"; reports to the user
  // in message boxes over `parent`.
  bool shareDevice(QString account, QString &error, QWidget *parent);
  // Fills m_locationStr from the hub's cache or from one of the two location services
  // (settings "app.location_ip_service", "app.location_geo_service", "app.location_ip_key").
  void upDateLocationStr();
  void upDateLocationStr_BaiDu();
  void upDateLocationStr_Google();

  // ---- fields (see the class comment for who writes and reads them) ----
  bool m_isLocal = false;                // found on the LAN, reached directly
  bool m_previewing = false;             // a frame pump runs (live or SD-card replay)
  std::atomic<bool> m_connected{false};  // the session is logged in (implies m_handle)
  std::atomic<orvavideo *> m_handle{nullptr};
  connectThread *m_connectThread = nullptr;  // the background login while one runs
  int m_lastError = 0;                       // result of the last login; -1 while one runs
  orvavideo_callback m_callback{};
  QString m_locationStr;    // the location text shown
  QImage m_image;           // the device picture
  QString m_ip;             // LAN address
  unsigned int m_port = 0;  // LAN port
  QString m_devID;
  QString m_likeName;
  QString m_sn;
  QString m_location;  // "longitude,latitude"
  QString m_ipaddr;    // public address as the cloud reports it
  QString m_ownerName;
  QString m_ownerLikeName;
  int m_channelNum = 0;
  int m_shareType = 0;  // 0 not shared, 1 public, 2 private
  int m_deviceType = 0;
  int m_online = 0;
  int m_getType = 0;  // 1 own, 2 shared to the account, 3 public, 4 collected
  int m_isLike = 0;
  QMutex *m_loginMutex = nullptr;  // owned; login and logout
  QMutex *m_videoMutex = nullptr;  // owned; the pumps and the starts on their way (held briefly)
  getFrameThread *m_frameThread = nullptr;
  getAudioThread *m_audioThread = nullptr;
  // StopTalk | StopAudio | StopVideo owed by a logout (a stop may run on a worker).
  std::atomic<unsigned int> m_pendingStops{0};
  // Set by the live tile when it gave up waiting for a start (GUI thread); read by
  // startVideo on its worker, hence atomic. Never cleared.
  std::atomic<bool> m_startAbandoned{false};

 public slots:
  // Logout (see unloginFun).
  void unLogin();

 signals:
  void loginFinished(bool connected);
  void likeChanged(bool like);
  void needLoginOut();
  void logined(bool connected);
  void LostOrFound(bool found);
  void locationStrUpdated();
  void pixmapUpdate();
  void likeNameChanged(const QString &name);

 protected:
  void timerEvent(QTimerEvent *event) override;

 private slots:
  void slotReadyRead();
  void onLoginThreadFinished();
  void slotError(QNetworkReply::NetworkError code);
  void slotReadyRead_Google();

 private:
  void initCommon();
  // The fields a cloud list record gives besides the id, the nickname and the collected mark.
  void takeRecord(const DevInf &record);
  void loadPicture();
  // The LAN road of loginFun.
  void loginLan(const QByteArray &user, const QByteArray &password);
  // The media-server road; false when the product record sends the device the cloud road.
  bool loginMediaServer(const QByteArray &user, const QByteArray &password);
  // A start on its way to a surface (m_videoMutex); cancelled by detachSurface and logout.
  struct pendingStart {
    mediaSink *surface;
    bool audio;
    bool cancelled = false;
    // Also read by the lane and set by whoever gave up waiting: a start not sent yet is not
    // sent once it is set.
    startCancel cancel;
    void setCancelled() {
      cancelled = true;
      cancel->store(true);
    }
  };
  pendingStart *beginStart(mediaSink *surface, bool audio, startCancel cancel);
  // detachSurface for the sound alone (a sound start given up).
  void detachSound(mediaSink *surface);
  // Ends a start under m_videoMutex: true when its pump may run (not cancelled, the lane
  // still the session's).
  bool endStart(pendingStart *start, const std::shared_ptr<sessionLane> &lane);
  void startFramePump(orvavideo *handle, mediaSink *surface);
  void stopFramePump();
  // Stops every pump and start, takes the session and closes its lane with the owed stops.
  void retireSession();
  // The login routine's new session: published with its lane (login thread).
  void publishSession(orvavideo *handle, bool connected);
  // A connect on `handle` returned `result` (login thread): 0 publishes the session as
  // connected, anything else cleans it and is kept as the last error.
  void takeConnect(orvavideo *handle, int result);
  // The location text came: kept, announced and cached under m_ipaddr.
  void takeLocation(const QString &text);
  // The answer of the location request that signalled (its reply goes): false when there
  // is none or the request failed.
  bool takeLocationReply(QJsonDocument *answer);
  // Sends one location request (https only); false when the service is not configured.
  bool requestLocation(const QString &service, const QString &path, const QString &query, bool google);
  // The GUI-thread end of a background login.
  void finishLogin(bool emitFound);
  // A login thread ended (GUI thread): deleted, its outcome announced.
  void loginThreadEnded(connectThread *t);

  // Registry key of lostfunc (never reused).
  quintptr m_lostKey = 0;
  // The session's lane while a session is held; guarded by m_sessionMutex (held briefly).
  mutable QMutex m_sessionMutex;
  std::shared_ptr<sessionLane> m_lane;
  // Starts on their way (m_videoMutex).
  QList<pendingStart *> m_starts;
  bool m_videoStarting = false;  // m_videoMutex: a live or replay start is on its way
  bool m_audioStarting = false;  // m_videoMutex
  // The registry let go while a login ran: delete once it finished.
  bool m_disposing = false;
  // The reverse-geocoding request was asked for already (one per object).
  bool m_geoAsked = false;
  // Location replies still on their way (aborted when the device goes).
  QList<QPointer<QNetworkReply>> m_replies;
};
