// The account-session and data hub: the signed-in account and its profile and avatar, the
// folders, the service addresses found at start-up, the registry of device objects and the
// web requests for pictures. Created once by the entry point and kept until the process
// ends; everything but the documented worker parts runs on the GUI thread.
#pragma once

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QNetworkReply>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

#include "orva/cloud.h"

class QHostAddress;
class QNetworkAccessManager;
class QSslCertificate;
class QWidget;
class orvaDevice;
class camsData;
class getMyIpThread;

// What one login worker found out. Filled on the worker, taken over by the hub on the GUI
// thread after the worker finished (so an abandoned login changes nothing).
struct loginOutcome {
  // In: the account the device library is told about in local mode (the hub's at the start).
  QString reportId, reportPassword;
  // Out:
  bool local = false;           // empty user and password: prepared for local work only
  bool addressesReady = false;  // the service-address search was over in time
  int code = -1;                // COrvaLogIn's result (account login only)
  QString userId;
  bool profileOk = false;
  QString likeName, signInfo, photoUrl;
  bool videoInited = false;
};

// One login on a worker. Its cloud commands run under a stop (orva/cloud.h) that abandon()
// requests: the exchange then ends at once, and the library undoes what the login did there
// (a login the server accepted is logged out, the kept texts are put back).
class dataLoginThread : public QThread {
  Q_OBJECT
 public:
  dataLoginThread(camsData *hub, QString user, QString password, QObject *parent);
  // Waits for the thread, then releases the stop.
  ~dataLoginThread() override;

  // GUI thread. True when the login is given up: its work is ended and undone and its
  // outcome must be dropped. False when the worker had finished its work already, so
  // the outcome stands (wait for the thread, then read it).
  bool abandon();
  // Worker side: whether abandon() took effect.
  bool abandoned() const { return COrvaStopRequested(m_stop) != 0; }

  camsData *hub;
  QString user, password;
  QString error;
  loginOutcome outcome;

 protected:
  void run() override;

 private:
  COrvaStop *m_stop;
};

class camsData : public QObject {
  Q_OBJECT
 public:
  // Starts the service-address search at once.
  explicit camsData(QObject *parent = nullptr);
  // With discover false the search is not started (tests that need no cloud).
  camsData(QObject *parent, bool discover);
  ~camsData() override;

  // The hub of this process (the last one made, until it goes). The windows built at
  // start take it as an argument; everything else reaches it here.
  static camsData *m_currentData;

  // ---- account ----
  // Runs the account login on a worker behind the busy overlay over `parent` (which offers
  // "Cancel"); true when an account signed in, else `error` holds the reason. Both texts
  // empty: prepares the library for local work and returns false, `error` untouched.
  bool login(QString user, QString password, QString &error, QWidget *parent);
  // The worker body: runs on the dataLoginThread, touches no member but the (then fixed)
  // service addresses, and reports through `out`. False unless an account signed in.
  // `thread` (may be null) ends the wait for the addresses when abandoned.
  bool login(QString user, QString password, QString &error, loginOutcome &out,
             const dataLoginThread *thread = nullptr);
  // Whether a login given up earlier still has its worker running (it ends at once, but
  // the next login waits for it first).
  bool abandonedLoginRunning() const { return m_abandonedLogin && m_abandonedLogin->isRunning(); }
  // Whether the last GUI login ended by the user's "Cancel" (no message is due then).
  bool lastLoginCancelled() const { return m_lastLoginCancelled; }
  // Initialises the device library and reports the account to it.
  bool loadData();

  // The round avatar from `picture`: kept, saved as the account's avatar file, announced.
  void onUserSetImage(QPixmap picture);
  static QPixmap makeRoundAvatar(const QPixmap &source);

  void updateLikeName(QString name);
  void updateSignInfo(QString sign);
  void updateUserPwd(QString password);
  void setVideoPath(QString path);
  void setPicturePath(QString path);

  // ---- web requests ----
  // A GET request; only http and https are fetched (https verified, TLS 1.2 or later,
  // with the "tls.ca_file" setting's CAs; a host given by address must be an address entry
  // of the certificate), other addresses give a reply that fails at once. The body is capped (maxReplyBytes). The
  // caller connects the reply and releases it with deleteLater().
  QNetworkReply *requestUrl(QString url, bool ssl);
  static qint64 maxReplyBytes();
  // Whether an address entry of the certificate's subjectAltName is this address.
  static bool certificateNamesAddress(const QSslCertificate &cert, const QHostAddress &address);
  // Decodes a picture that came from the network, refusing bodies and picture sizes above
  // the caps before anything is decoded.
  static bool decodeNetworkPicture(const QByteArray &data, QImage *out, QString *why = nullptr);
  static QSize maxPictureSize() { return QSize(4096, 4096); }

  // ---- files ----
  // A user or device name as one path component: [A-Za-z0-9.-] stay, every other byte of
  // its UTF-8 text becomes "_xx" (hex); "." and ".." are escaped too. Empty for an empty
  // name.
  static QString safePathComponent(const QString &name);
  // "<data>/Users/<name>" and "<data>/Devices/<id>"; empty for an empty name.
  QString userFolder(const QString &userName) const;
  QString deviceFolder(const QString &deviceId) const;
  QString userAvatarPath(const QString &userName) const;

  // ---- host look-up (nothing in the program calls it) ----
  // The first address of `name`: the system resolver's, else the web lookup service's.
  // GUI thread: the waits run the event loop.
  QString GetMyIP(QString name);
  // The web lookup service ("app.dns_web_service"; empty: not asked) for `name`: a GET of
  // "/d?dn=" and the name, waited for (running events) until DealHttp kept the answer or
  // 9999 ms passed. The answer's first IPv4 address, empty when there is none.
  QString DealHttpToip(QString name);
  // The system resolver's first IPv4 address of `name`, waited for running events; empty
  // when there is none.
  QString DealHttpToip_2(QString name);
  // The body of the last web lookup kept by DealHttp (at most 4096 bytes), for tests.
  QByteArray httpAnswer() const { return m_httpAnswer; }

  // ---- location cache ----
  void updateMap(QString address, QString text);
  bool hasIPValue(QString address) const;
  QString &getValue(QString address);

  void requestSound() { emit closeSounds(); }
  void requestTalk() { emit closeTalks(); }

  // ---- result codes (errorcodes.cpp) ----
  static QString getErrorCode(int code);
  static const char *errorCodeSource(int code);
  static int errorCodeCount();

  // ---- device registry ----
  orvaDevice *getDevice(orvaDevice *device);
  orvaDevice *getDevice(const DevInf &record);
  orvaDevice *getDevice(QString deviceId, QString sn, int deviceType, int channelNum, QString address, unsigned port);
  void freeDevice(orvaDevice *device);
  // Lets go of every registered device at once (the program ends): each is deleted, or
  // deletes itself once its login ended; their sessions go to their cleans.
  void freeAllDevices();
  int deviceUseCount(orvaDevice *device) const { return m_deviceMap.value(device, 0); }
  int deviceCount() const { return m_deviceMap.size(); }
  bool addDevice(QString deviceId, QString likeName, QWidget *parent, QString &error);

  // ---- service addresses ----
  // True once the search is over (any thread).
  bool addressReady() const { return m_addressReady.load(); }
  // Waits up to `ms` for the search to end (any thread but the GUI thread); with `thread`
  // also until that login is abandoned.
  bool waitAddressReady(int ms, const dataLoginThread *thread = nullptr) const;
  // Wakes the threads waiting for the addresses, so they look again at what they wait for.
  void wakeAddressWaiters();
  // The text between the first two double quotes, empty when there are none.
  static QString unquote(const QString &answer);
  QString videoPolicyIp() const { return m_strVideoPolicyIp; }
  QString connPolicyIp() const { return m_strConnPolicyIp; }
  QString videoCmsIp() const { return m_strVideoCmsIp; }
  // Name servers asked, in order ("cloud.name_servers"), and how many were asked so far.
  QStringList nameServers() const { return m_nameServers; }
  int queriesStarted() const { return m_queriesStarted; }
  int initLibCalls() const { return m_initLibCalls; }

  // ---- accessors ----
  QString getAppDataPath() const { return m_appDataPath; }
  QString getUserName() const { return m_userName; }
  QString getPassword() const { return m_password; }
  QString getUserId() const { return m_userId; }
  QString getLikeName() const { return m_likeName; }
  QString getSignInfo() const { return m_signInfo; }
  QString getPhotoUrl() const { return m_photoUrl; }
  QString getVideoPath() const { return m_videoPath; }
  QString getPicturePath() const { return m_picturePath; }
  QPixmap getUserImage() const { return m_userImage; }
  bool isLogined() const { return m_logined; }
  bool isVideoInited() const { return m_videoInited; }

  // The fields the Parts name; read them through the accessors elsewhere.
  bool m_videoInited = false;
  QString m_appDataPath, m_videoPath, m_picturePath;
  bool m_logined = false;
  QString m_userName, m_password, m_userId, m_likeName, m_signInfo, m_photoUrl;
  QPixmap m_userImage;

 signals:
  void likenameChange();
  void SignInfoChange();
  void logined(bool ok);
  void closeSounds();
  void closeTalks();
  void userImageUpdate();

 private slots:
  // A device's lost/found report; only a registered device is logged out.
  void onDeviceLost(bool found);
  void onUserPixmapReady();
  void slotError(QNetworkReply::NetworkError code);
  // Keeps the body of the web lookup's reply.
  void DealHttp();
  void DealSeverHttpGetMyip_1();
  void DealSeverHttpGetMyip_2();
  void DealSeverHttpGetMyip_3();
  void DealSeverHttpGetMyip_4();

 private:
  void init(bool discover);
  void startQuery(int k);
  void dealGetMyIp(int k);
  void setAddressReady();
  void UserungIP();
  void applyLogin(const dataLoginThread &t);
  void waitForAbandonedLogin(QWidget *parent);
  void deviceLost(const QPointer<orvaDevice> &device, bool found);
  void watchDevice(orvaDevice *device);

  QMap<orvaDevice *, int> m_deviceMap;
  QNetworkAccessManager *m_manager = nullptr;
  QMap<QString, QString> m_ipMap;
  QString m_strVideoPolicyIp, m_strConnPolicyIp, m_strVideoCmsIp;
  std::atomic<bool> m_addressReady{false};
  mutable QMutex m_addressMutex;
  mutable QWaitCondition m_addressCond;
  QStringList m_nameServers;
  int m_queriesStarted = 0;
  int m_initLibCalls = 0;
  bool m_lastLoginCancelled = false;
  QByteArray m_httpAnswer;
  bool m_httpDone = false;
  // The last login given up while its worker still ran; the hub deletes it once it ended.
  QPointer<dataLoginThread> m_abandonedLogin;
};
