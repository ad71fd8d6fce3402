// One camera or recorder of the client, shared through the session hub's registry.
//
// STAND-IN: only what the session hub and its registry need (identity, the record's fields,
// the LAN name file, the lost/found report and the logout). The device model with its
// library connection and worker threads replaces this file, keeping these members.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>

#include "orva/cloud.h"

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

  bool isLanDevice() const { return m_isLan; }
  const QString &deviceId() const { return m_deviceId; }
  int get_type() const { return m_getType; }
  const QString &lanAddress() const { return m_address; }
  unsigned lanPort() const { return m_port; }
  const QString &likeName() const { return m_likeName; }
  const QString &sn() const { return m_sn; }
  const QString &locationStr() const { return m_locationStr; }
  int channelNum() const { return m_channelNum; }
  bool isOnline() const { return m_online; }
  bool isLike() const { return m_isLike; }
  bool isConnected() const { return m_connected; }
  const QPixmap &shotcut() const { return m_shotcut; }

  // Marks the device connected (the device model's login does this).
  void setConnected(bool on) { m_connected = on; }
  // Emits LostOrFound(found) as the device library's report would (any thread).
  void reportLostOrFound(bool found) { emit LostOrFound(found); }

public slots:
  // Ends the connection when connected; nothing otherwise.
  void unLogin();

signals:
  void LostOrFound(bool found);
  void logined(bool ok);
  void likeNameChanged(QString name);
  void likeChanged(bool like);
  void locationStrUpdated();

private:
  void loadShotcut();

  bool m_isLan = false;
  QString m_deviceId, m_likeName, m_sn, m_location, m_address, m_ownerName, m_ownerLikeName, m_locationStr;
  unsigned m_port = 0;
  int m_shareType = 0, m_deviceType = 0, m_channelNum = 1, m_getType = 0;
  bool m_online = false, m_isLike = false, m_connected = false;
  QPixmap m_shotcut;
};
