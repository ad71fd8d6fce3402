// One camera or recorder of the client, shared through the session hub's registry.
//
// STAND-IN: only what the session hub, its registry and the user centre's device pages
// need: identity and the list record's fields under the device model's names, the LAN
// name file, the picture, the lost/found report, the logout, and the account actions
// (collect, public share, share) with their messages. The device model with its library
// connection and worker threads replaces this file, keeping these members.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include "orva/cloud.h"

class QWidget;

class orvaDevice : public QObject {
  Q_OBJECT
public:
  // A cloud device from an account-list record.
  orvaDevice(const DevInf &record, QObject *parent);
  // A device found on the local network.
  orvaDevice(QString deviceId, QString sn, int deviceType, int channelNum, QString address, unsigned port,
             QObject *parent);
  ~orvaDevice() override;

  // Refreshes the record-derived fields of a registered cloud device.
  void updateInfo(const DevInf &record);
  // Works out the location text (the hub's cache, else the record's own text).
  void upDateLocationStr();
  // The account's own device (list kind 1).
  bool isMyDevice() const { return m_getType == 1; }

  // ---- account actions (GUI thread; each cloud call on a worker behind the overlay) ----
  // Collect (true) or uncollect; false with the code's text in `error`.
  bool setLike(bool like, QString &error, QWidget *parent);
  // Public sharing on or off; false when the cloud refused.
  bool setPublicShare(bool on, QWidget *parent);
  // Shares with one account, or with the public square for "xxxx"; reports to the user in
  // message boxes over `parent`.
  bool shareDevice(QString account, QString &error, QWidget *parent);
  // Connects the device. The stand-in has no session: true only when already connected;
  // otherwise (with showError) "Connection failed".
  bool login(QString user, QString password, QWidget *parent, bool showError);

  // ---- older accessors (the registry's tests read them) ----
  bool isLanDevice() const { return m_isLocal; }
  const QString &deviceId() const { return m_devID; }
  int get_type() const { return m_getType; }
  const QString &lanAddress() const { return m_ip; }
  unsigned lanPort() const { return m_port; }
  const QString &likeName() const { return m_likeName; }
  const QString &sn() const { return m_sn; }
  const QString &locationStr() const { return m_locationStr; }
  int channelNum() const { return m_channelNum; }
  bool isOnline() const { return m_online != 0; }
  bool isLike() const { return m_isLike != 0; }
  bool isConnected() const { return m_connected; }

  // Marks the device connected (the device model's login does this).
  void setConnected(bool on) { m_connected = on; }
  // Emits LostOrFound(found) as the device library's report would (any thread).
  void reportLostOrFound(bool found) { emit LostOrFound(found); }

  // ---- fields (read by the entries, cards and dialogs; written only by this class) ----
  bool m_isLocal = false;       // found on the LAN, reached directly
  bool m_connected = false;     // the session is logged in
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
  int m_channelNum = 1;
  int m_shareType = 0;          // 0 not shared, 1 public, 2 private
  int m_deviceType = 0;
  int m_online = 0;
  int m_getType = 0;            // 1 own, 2 shared to the account, 3 public, 4 collected
  int m_isLike = 0;

public slots:
  // Ends the connection when connected; nothing otherwise.
  void unLogin();

signals:
  void LostOrFound(bool found);
  void logined(bool ok);
  void likeNameChanged(const QString &name);
  void likeChanged(bool like);
  void locationStrUpdated();
  void pixmapUpdate();

private:
  void loadPicture();
};
