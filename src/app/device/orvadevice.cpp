/*
 * Keeps one camera's record and state: a listed device is built from a DevInf record, a local one
 * from its address, and a local one may take its name from an info.text file in its folder.
 * Account actions run cloud calls through runCloudCall and change the cached like flag or share
 * type only when a call returned 0. login here only reports a connection already made. unLogin
 * clears the connection with one signal, and the destructor calls it.
 */
#include "device/orvadevice.h"

#include <QDataStream>
#include <QFile>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"

namespace {
// Reads a fixed-size char field that may lack a terminating zero: qstrnlen stops at the first zero
// or at the size, so a 32-byte field holding "cam" gives "cam" and a full one gives all 32 bytes.
QString text(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
// Takes sizeof of the member itself, so it gives the right size only for array fields, not for
// pointers.
#define FIELD(r, f) text((r).f, sizeof((r).f))

// The user name of the public square in share commands.
const QString kPublicSquare = QStringLiteral("xxxx");

// Action 1 adds a share and 2 withdraws one, as the share methods below use them.
int shareCommand(const QString &id, const QString &user, int action, QWidget *parent) {
  COrvaUserDevShare_Multi_Thread t(id, user, action, parent);
  return runCloudCall(&t, parent);
}
}  // namespace

orvaDevice::orvaDevice(const DevInf &record, QObject *parent) : QObject(parent) {
  updateInfo(record);
  loadPicture();
}

orvaDevice::orvaDevice(QString deviceId, QString sn, int deviceType, int channelNum, QString address,
                       unsigned port, QObject *parent)
    : QObject(parent),
      m_isLocal(true),
      m_ip(std::move(address)),
      m_port(port),
      m_devID(std::move(deviceId)),
      m_sn(std::move(sn)),
      m_channelNum(qMax(1, channelNum)),
      m_deviceType(deviceType) {
  // A local device starts named and located by its address.
  m_locationStr = m_ip;
  m_likeName = m_ip;
  if (camsData *hub = camsData::m_currentData) {
    const QString folder = hub->deviceFolder(m_devID);
    QFile f(folder + QStringLiteral("/info.text"));
    // A name read as a QDataStream QString replaces the address only when it reads cleanly and is
    // not empty; a missing hub, folder or file keeps the address.
    if (!folder.isEmpty() && f.open(QIODevice::ReadOnly)) {
      QDataStream in(&f);
      QString name;
      in >> name;
      if (in.status() == QDataStream::Ok && !name.isEmpty()) m_likeName = name;
    }
  }
  loadPicture();
}

orvaDevice::~orvaDevice() { unLogin(); }

void orvaDevice::updateInfo(const DevInf &r) {
  // The old flag is kept so that likeChanged fires only when the flag crosses zero: 0 to 2 fires,
  // 1 to 2 does not. likeNameChanged fires on every update.
  const int oldLike = m_isLike;
  m_devID = FIELD(r, device_id);
  m_likeName = FIELD(r, like_name);
  m_sn = FIELD(r, sn);
  m_location = FIELD(r, location);
  m_ipaddr = FIELD(r, ipaddr);
  m_ownerName = FIELD(r, owner_name);
  m_ownerLikeName = FIELD(r, owner_like_name);
  m_shareType = r.share_type;
  m_deviceType = r.device_type;
  m_online = r.online;
  m_channelNum = qMax(1, int(r.channel_num));
  m_getType = r.get_type;
  m_isLike = r.is_like;
  emit likeNameChanged(m_likeName);
  if ((oldLike != 0) != (m_isLike != 0)) emit likeChanged(m_isLike != 0);
}

void orvaDevice::upDateLocationStr() {
  camsData *hub = camsData::m_currentData;
  // The hub's text for this IP wins only when it is present and not empty; otherwise the record's
  // location is used.
  if (hub && hub->hasIPValue(m_ipaddr) && !hub->getValue(m_ipaddr).isEmpty()) {
    m_locationStr = hub->getValue(m_ipaddr);
  } else {
    m_locationStr = m_location;
  }
  emit locationStrUpdated();
}

void orvaDevice::unLogin() {
  // Repeated calls are ignored, so logined(false) goes out once per connection.
  if (!m_connected) return;
  m_connected = false;
  emit logined(false);
}

void orvaDevice::loadPicture() {
  camsData *hub = camsData::m_currentData;
  if (!hub) return;
  const QString folder = hub->deviceFolder(m_devID);
  if (folder.isEmpty()) return;
  const QString path = folder + QStringLiteral("/shotcut.png");
  if (QFile::exists(path)) m_image.load(path, "PNG");
}

// ---- account actions ----

bool orvaDevice::setLike(bool like, QString &error, QWidget *parent) {
  // The flag and the signal change only when the call returned 0; otherwise error gets the hub's
  // text for the code.
  COrvaUserSetLike_Multi_Thread t(m_devID, like ? 1 : 0, parent);
  const int r = runCloudCall(&t, parent);
  if (r != 0) {
    error = camsData::getErrorCode(r);
    return false;
  }
  m_isLike = like ? 1 : 0;
  emit likeChanged(like);
  return true;
}

bool orvaDevice::setPublicShare(bool on, QWidget *parent) {
  if (on) {
    // In both directions a state that already matches returns true without a call, so a repeat
    // sends nothing.
    if (m_shareType == 1) return true;
    if (shareCommand(m_devID, kPublicSquare, 1, parent) != 0) return false;
    m_shareType = 1;
    return true;
  }
  if (m_shareType != 1) return true;
  if (shareCommand(m_devID, kPublicSquare, 2, parent) != 0) return false;
  m_shareType = 0;
  return true;
}

bool orvaDevice::shareDevice(QString account, QString &error, QWidget *parent) {
  bool publicCancelled = false;
  // A publicly shared device is shared privately only after the user agrees and the public share
  // has been withdrawn; sharing with kPublicSquare itself just reports that the device is already
  // public.
  if (m_shareType == 1) {
    if (account == kPublicSquare) {
      error = tr("The device is already public share");
      myMessageBox::information(parent, tr("Tip"), error, QMessageBox::Ok);
      return true;
    }
    const auto answer = myMessageBox::information(
        parent, tr("Tip"),
        tr("The device is currently public share, if private sharing, will be cancelled automatically public "
           "share, continue to operate?"),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) return false;
    if (shareCommand(m_devID, kPublicSquare, 2, parent) != 0) {
      error = tr("The abolition of public sharing failed");
      myMessageBox::warning(parent, tr("Error"), error, QMessageBox::Ok);
      return false;
    }
    // Set to 2 before the private share is sent, so a public share that cannot be restored later
    // leaves 0 rather than 1.
    m_shareType = 2;
    publicCancelled = true;
  }
  const int r = shareCommand(m_devID, account, 1, parent);
  if (r != 0) {
    // The public share the user gave up for this one comes back.
    if (publicCancelled) m_shareType = shareCommand(m_devID, kPublicSquare, 1, parent) == 0 ? 1 : 0;
    myMessageBox::information(parent, tr("Error"), tr("Faile to share equipment(%1)").arg(r), QMessageBox::Ok);
    return false;
  }
  myMessageBox::information(parent, tr("Tip"), tr("Successful share equipment"), QMessageBox::Ok);
  // Sharing with kPublicSquare sets 1, and sharing with any other account sets 2.
  m_shareType = account == kPublicSquare ? 1 : 2;
  return true;
}

// The account arguments are ignored: login returns true only when already connected, and otherwise
// fails, showing the error when asked to.
bool orvaDevice::login(QString, QString, QWidget *parent, bool showError) {
  if (m_connected) return true;
  if (showError) myMessageBox::warning(parent, tr("Error"), tr("Connection failed"), QMessageBox::Ok);
  return false;
}
