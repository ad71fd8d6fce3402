#include "device/orvadevice.h"

#include <QDataStream>
#include <QFile>

#include "core/hub/camsdata.h"

namespace {
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
#define FIELD(r, f) text((r).f, sizeof((r).f))
}  // namespace

orvaDevice::orvaDevice(const DevInf &record, QObject *parent) : QObject(parent) {
  updateInfo(record);
  loadShotcut();
}

orvaDevice::orvaDevice(QString deviceId, QString sn, int deviceType, int channelNum, QString address,
                       unsigned port, QObject *parent)
    : QObject(parent),
      m_isLan(true),
      m_deviceId(std::move(deviceId)),
      m_sn(std::move(sn)),
      m_address(std::move(address)),
      m_port(port),
      m_deviceType(deviceType),
      m_channelNum(qMax(1, channelNum)) {
  m_locationStr = m_address;
  m_likeName = m_address;
  if (camsData *hub = camsData::m_currentData) {
    const QString folder = hub->deviceFolder(m_deviceId);
    QFile f(folder + QStringLiteral("/info.text"));
    if (!folder.isEmpty() && f.open(QIODevice::ReadOnly)) {
      QDataStream in(&f);
      QString name;
      in >> name;
      if (in.status() == QDataStream::Ok && !name.isEmpty()) m_likeName = name;
    }
  }
  loadShotcut();
}

orvaDevice::~orvaDevice() { unLogin(); }

void orvaDevice::updateInfo(const DevInf &r) {
  const bool oldLike = m_isLike;
  m_deviceId = FIELD(r, device_id);
  m_likeName = FIELD(r, like_name);
  m_sn = FIELD(r, sn);
  m_location = FIELD(r, location);
  m_address = FIELD(r, ipaddr);
  m_ownerName = FIELD(r, owner_name);
  m_ownerLikeName = FIELD(r, owner_like_name);
  m_shareType = r.share_type;
  m_deviceType = r.device_type;
  m_online = r.online != 0;
  m_channelNum = qMax(1, int(r.channel_num));
  m_getType = r.get_type;
  m_isLike = r.is_like != 0;
  emit likeNameChanged(m_likeName);
  if (oldLike != m_isLike) emit likeChanged(m_isLike);
}

void orvaDevice::upDateLocationStr() {
  camsData *hub = camsData::m_currentData;
  if (hub && hub->hasIPValue(m_address) && !hub->getValue(m_address).isEmpty()) {
    m_locationStr = hub->getValue(m_address);
  } else {
    m_locationStr = m_location;
  }
  emit locationStrUpdated();
}

void orvaDevice::unLogin() {
  if (!m_connected) return;
  m_connected = false;
  emit logined(false);
}

void orvaDevice::loadShotcut() {
  camsData *hub = camsData::m_currentData;
  if (!hub) return;
  const QString folder = hub->deviceFolder(m_deviceId);
  if (folder.isEmpty()) return;
  const QString path = folder + QStringLiteral("/shotcut.png");
  if (QFile::exists(path)) m_shotcut.load(path, "PNG");
}
