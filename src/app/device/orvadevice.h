// One camera or recorder of the client: what the account's device list or a LAN search
// says about it, its picture and location text, and, while it is logged in, its device
// session handle with the worker threads that use it.
//
// Ownership: exactly one object per device, owned by the session hub's counted registry
// (camsData::getDevice / camsData::freeDevice). List entries, live tiles and dialogs each
// hold one use and release it when they close; nobody deletes a device directly.
//
// Threads: the object lives on the GUI thread; every member function is called there
// unless its comment names a worker (loginFun, startVideo, startReplay, stopVideo,
// startAudio without a parent). The public fields are read by the entries, tiles and
// dialogs; only this class writes them (the login routine on its login thread while
// holding m_loginMutex), except m_startAbandoned, which the live tile sets. Fields the
// login thread writes (m_handle, m_connected, m_lastError) are read on the GUI thread only
// after that thread finished.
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
#include <QString>

#include "orva/cloud.h"
#include "orva/video.h"

class QMutex;
class QUrlQuery;
class QWidget;
class connectThread;
class decodeWidget;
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
  orvaDevice(QString id, QString sn, int deviceType, int channelNum, QString ip, unsigned int port,
             QObject *parent);
  // A device of the account's lists (only camsData::getDevice calls it, then
  // upDateLocationStr()).
  orvaDevice(const DevInf &record, QObject *parent);
  // Called by camsData::freeDevice at the last use. Stops what still runs (pumps, a login
  // thread: waited for) and hands a live session to the logout thread.
  ~orvaDevice() override;

  // ---- the object (device/orvadevice.cpp) ----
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
  // True while a login thread of this device still runs.
  bool loginRunning() const;
  // The registry let go of the device while a login thread still ran: it deletes itself
  // (on the GUI thread) as soon as that thread has finished.
  void disposeWhenIdle();

  // ---- login and logout (device/orvadevice_login.cpp) ----
  // Blocking login on a connectThread behind the busy overlay over `parent`; true when the
  // device holds a session afterwards. On failure with showError: "Connection failed" and
  // the text of m_lastError.
  bool login(QString user, QString password, QWidget *parent, bool showError);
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
  // Logout (GUI thread): clears the connected flag, emits logined(false) (direct receivers
  // record the stops they still owe) and hands the session with those stops to an
  // orvaUnloginThread, which sends them and cleans the session.
  void unloginFun();

  // ---- media (device/orvadevice_media.cpp) ----
  // Live video into `surface` (worker thread): channel selection by device type, then
  // "StartVideo", then the frame pump. False with the reason in `error`.
  bool startVideo(ClientType client, VQ quality, VSTRM stream, decodeWidget *surface, bool &flag,
                  QString &error);
  // Stops the frame pump and, when connected, the device's video (else owed); false when
  // no pump ran. Worker thread or GUI thread.
  bool stopVideo();
  // SD-card replay from `time` (Unix seconds) into `surface` (worker thread).
  bool startReplay(qint64 time, int channel, decodeWidget *surface, QString &error);
  void stopReplay();
  // Stops and deletes the frame pump only.
  void stopReadVideoData();
  // Audio pump (calling thread) after "StartAudio" when startDevice.
  bool startAudio(decodeWidget *surface, bool startDevice);
  // The same on a startAudioThread behind the busy overlay over `parent` (GUI thread).
  bool startAudio(decodeWidget *surface, QWidget *parent, bool startDevice);
  void stopReadAudioData();
  // Stops the audio pump and, with stopDevice, the device's audio (behind the overlay over
  // `parent` when given; owed when not connected). False when no pump ran.
  bool stopAudio(QWidget *parent, bool stopDevice);
  bool startAudioPlay();
  bool stopAudioPlay();
  // Ends the device's talkback behind the overlay over `parent` (owed when not connected).
  bool stopTalk(QWidget *parent);
  bool setVideoQuality(VQ quality, QWidget *parent);
  bool setVideoQuality_2(int channel, int quality, QWidget *parent);
  bool setFlip(int value, QWidget *parent);
  // The device's flip value, 0 when the query failed; `code` (when given) receives the
  // command's result, so a failure can be told from an upright picture.
  int getFlip(QWidget *parent, int *code = nullptr);
  // One pan/tilt command on a short-lived lowest-priority thread; returns at once.
  void startPtz(int command);

  // ---- account actions and location text (device/orvadevice_account.cpp) ----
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
  bool m_isLocal = false;       // found on the LAN, reached directly
  bool m_previewing = false;    // a frame pump runs (live or SD-card replay)
  bool m_connected = false;     // the session is logged in (implies m_handle)
  orvavideo *m_handle = nullptr;
  connectThread *m_connectThread = nullptr;  // the background login while one runs
  int m_lastError = 0;          // result of the last login; -1 while one runs
  orvavideo_callback m_callback{};
  QString m_locationStr;        // the location text shown
  QImage m_image;               // the device picture
  QString m_ip;                 // LAN address
  unsigned int m_port = 0;      // LAN port
  QString m_devID;
  QString m_likeName;
  QString m_sn;
  QString m_location;           // "longitude,latitude"
  QString m_ipaddr;             // public address as the cloud reports it
  QString m_ownerName;
  QString m_ownerLikeName;
  int m_channelNum = 0;
  int m_shareType = 0;          // 0 not shared, 1 public, 2 private
  int m_deviceType = 0;
  int m_online = 0;
  int m_getType = 0;            // 1 own, 2 shared to the account, 3 public, 4 collected
  int m_isLike = 0;
  QMutex *m_loginMutex = nullptr;   // owned; login and logout
  QMutex *m_videoMutex = nullptr;   // owned; frame pump start and stop
  getFrameThread *m_frameThread = nullptr;
  getAudioThread *m_audioThread = nullptr;
  unsigned int m_pendingStops = 0;  // StopTalk | StopAudio | StopVideo owed by a logout
  bool m_startAbandoned = false;    // set by the live tile; never cleared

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
  void loadPicture();
  // The LAN road of loginFun.
  void loginLan(const QByteArray &user, const QByteArray &password);
  // The media-server road; false when the product record sends the device the cloud road.
  bool loginMediaServer(const QByteArray &user, const QByteArray &password);
  void startFramePump(decodeWidget *surface);
  void stopFramePump();
  // The location text came: kept, announced and cached under m_ipaddr.
  void takeLocation(const QString &text, bool cache);
  // Sends one location request (https only); false when the service is not configured.
  bool requestLocation(const QString &service, const QString &path, const QUrlQuery &query, bool google);
  // The GUI-thread end of a background login.
  void finishLogin(bool emitFound);

  // Registry key of lostfunc (never reused).
  quintptr m_lostKey = 0;
  // The registry let go while a login ran: delete once it finished.
  bool m_disposing = false;
  // The reverse-geocoding request was asked for already (one per object).
  bool m_geoAsked = false;
  // Location replies still on their way (aborted when the device goes).
  QList<QPointer<QNetworkReply>> m_replies;
};
