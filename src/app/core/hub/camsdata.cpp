/*
 * Central hub of the account session and the device library. Construction asks the configured name
 * servers for the service addresses one after another on getMyIpThread workers, initialising the
 * library with each usable answer, and then marks the addresses ready under m_addressMutex. A
 * login runs on a dataLoginThread that first waits for that readiness. It can be abandoned or time
 * out, and it hands its outcome back to applyLogin on the calling thread. The hub also fetches
 * pictures within size and certificate limits, maps names to private folders, and keeps a
 * use-counted registry of devices.
 */
#include "core/hub/camsdata.h"

#include <QBuffer>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "core/hub/apptimeouts.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/devicethreads.h"
#include "core/hub/getmyipthread.h"
#include "core/hub/orvadevice.h"
#include "core/hub/sessionlane.h"
#include "core/kit/applog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/privatefiles.h"
#include "core/kit/waiting.h"
#include "core/startup/appsettings.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"

camsData *camsData::m_currentData = nullptr;

namespace {

// Reads a fixed-size char field that may lack a terminator. It stops at the first NUL or at size,
// so a full 64-byte field without NUL gives all 64 bytes.
QString fieldText(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }

// The extra CAs of the "tls.ca_file" setting, read once.
const QList<QSslCertificate> &extraCaCertificates() {
  // A function-local static is built once, on first use, even when several threads reach it. An
  // empty setting or a file without PEM certificates gives an empty list.
  static const QList<QSslCertificate> certs = [] {
    const QString file = QString::fromStdString(orva::config_get(ORVA_CFG_TLS_CA_FILE, ORVA_CFG_TLS_CA_FILE_DEF));
    QList<QSslCertificate> out;
    if (!file.isEmpty()) {
      out = QSslCertificate::fromPath(file, QSsl::Pem);
      if (out.isEmpty()) qCWarning(lcHub) << "no certificate in" << file;
    }
    return out;
  }();
  return certs;
}

// A reply for an address that is not fetched: it fails at once, as a refused request would.
class refusedReply : public QNetworkReply {
 public:
  // The error is set at once, but the signals are sent on the next event-loop turn, so the caller
  // can connect to the reply after requestUrl returns it.
  refusedReply(const QUrl &url, QObject *parent) : QNetworkReply(parent) {
    setUrl(url);
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
    setError(QNetworkReply::ProtocolUnknownError, QStringLiteral("only http and https addresses are fetched"));
    QTimer::singleShot(0, this, [this] {
      emit errorOccurred(error());
      setFinished(true);
      emit finished();
    });
  }
  void abort() override {}
  qint64 bytesAvailable() const override { return 0; }

 protected:
  // There is never a body: nothing is available and every read fails.
  qint64 readData(char *, qint64) override { return -1; }
};

}  // namespace

// ---- dataLoginThread ----

dataLoginThread::dataLoginThread(camsData *hub_, QString user_, QString password_, QObject *parent)
    : QThread(parent), hub(hub_), user(std::move(user_)), password(std::move(password_)), m_stop(COrvaStopNew()) {}

// run uses m_stop, so the stop is freed only after the thread has ended.
dataLoginThread::~dataLoginThread() {
  wait();
  COrvaStopFree(m_stop);
}

// Only a result of 1 counts as stopped. Address waiters are then woken, so a worker inside
// waitAddressReady re-checks abandoned() instead of sleeping until its deadline.
bool dataLoginThread::abandon() {
  if (COrvaStopRequest(m_stop) != 1) return false;
  hub->wakeAddressWaiters();
  return true;
}

void dataLoginThread::run() {
  // Every cloud command of this login observes the stop; letting it go undoes the login
  // when it was abandoned.
  COrvaStopUse(m_stop);
  // Runs on the worker thread. error and outcome are members that the calling thread reads only
  // after the thread has ended.
  hub->login(user, password, error, outcome, this);
  COrvaStopUse(nullptr);
}

// ---- construction ----

camsData::camsData(QObject *parent) : QObject(parent) { init(true); }

camsData::camsData(QObject *parent, bool discover) : QObject(parent) { init(discover); }

// Name servers are the first four non-empty entries of the comma list, trimmed. For example, "a,
// ,b" gives "a" and "b".
void camsData::init(bool discover) {
  m_currentData = this;
  m_manager = new QNetworkAccessManager(this);
  m_appDataPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  m_userId = QString::fromStdString(orva::config_get(ORVA_CFG_CONN_PUBLIC_USER, ORVA_CFG_CONN_PUBLIC_USER_DEF));
  m_password = QString::fromStdString(orva::config_get(ORVA_CFG_CONN_PUBLIC_PASS, ORVA_CFG_CONN_PUBLIC_PASS_DEF));
  {
    appSettings settings;
    m_videoPath = settings.videoFolder();
    m_picturePath = settings.pictureFolder();
  }
  const QStringList servers =
      QString::fromStdString(orva::config_get(ORVA_CFG_CLOUD_NAME_SERVERS, ORVA_CFG_CLOUD_NAME_SERVERS_DEF))
          .split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString &s : servers)
    if (m_nameServers.size() < 4 && !s.trimmed().isEmpty()) m_nameServers << s.trimmed();

  // Without discovery the addresses count as ready at once, and the library is not initialised
  // here.
  if (!discover) {
    setAddressReady();
    return;
  }
  // With no name server the library is initialised with empty addresses before they are declared
  // ready.
  if (m_nameServers.isEmpty()) {
    UserungIP();
    setAddressReady();
    return;
  }
  startQuery(1);
}

camsData::~camsData() {
  // An abandoned login ends at once; its undo must not meet the logout below.
  if (m_abandonedLogin) delete m_abandonedLogin.data();
  // The devices go first, and their sessions are cleaned before the library goes down.
  m_deviceMap.clear();
  qDeleteAll(findChildren<orvaDevice *>(QString(), Qt::FindDirectChildrenOnly));
  // Waits up to 15000 ms for the device sessions before logging out and unloading the library.
  sessionLane::waitAll(15000);
  if (m_logined) COrvaLogOut();
  if (m_videoInited) {
    COrvaLIB_OrvaVideoUnInit();
    COrvaFreeLib();
    m_videoInited = false;
  }
  if (m_currentData == this) m_currentData = nullptr;
}

// ---- service-address discovery ----

void camsData::startQuery(int k) {
  // k is 1-based. A k beyond the list gives the thread an empty name, through QList::value.
  auto *t = new getMyIpThread(m_nameServers.value(k - 1), this);
  switch (k) {
    // Each k has its own slot, so dealGetMyIp learns which server answered.
    case 1: connect(t, &QThread::finished, this, &camsData::DealSeverHttpGetMyip_1); break;
    case 2: connect(t, &QThread::finished, this, &camsData::DealSeverHttpGetMyip_2); break;
    case 3: connect(t, &QThread::finished, this, &camsData::DealSeverHttpGetMyip_3); break;
    default: connect(t, &QThread::finished, this, &camsData::DealSeverHttpGetMyip_4); break;
  }
  ++m_queriesStarted;
  t->start(QThread::InheritPriority);
}

void camsData::DealSeverHttpGetMyip_1() { dealGetMyIp(1); }
void camsData::DealSeverHttpGetMyip_2() { dealGetMyIp(2); }
void camsData::DealSeverHttpGetMyip_3() { dealGetMyIp(3); }
void camsData::DealSeverHttpGetMyip_4() { dealGetMyIp(4); }

// Example with three servers: server 1 fails, so server 2 is asked. If server 2 answers with at
// least one address, the library is initialised and the addresses are ready. If server 2 answers
// with all three addresses empty, the library is still initialised and server 3 is asked. When
// server 3, the last, fails, the addresses are cleared, the library is initialised once more, and
// they count as ready. UserungIP can therefore run more than once.
void camsData::dealGetMyIp(int k) {
  auto *t = qobject_cast<getMyIpThread *>(sender());
  // Once the addresses are ready, later answers are ignored.
  if (!t || m_addressReady) return;
  // With four servers, only k of 4 is last.
  const bool last = k >= m_nameServers.size();
  if (t->m_ok) {
    m_strVideoPolicyIp = t->address(0);
    m_strConnPolicyIp = t->address(1);
    m_strVideoCmsIp = t->address(2);
  } else if (last) {
    m_strVideoPolicyIp.clear();
    m_strConnPolicyIp.clear();
    m_strVideoCmsIp.clear();
  }
  const bool ok = t->m_ok;
  t->deleteLater();
  if (ok || last) UserungIP();
  if (last) {
    // The last name server's answer stands, whatever it holds.
    setAddressReady();
    return;
  }
  if (ok && (!m_strVideoPolicyIp.isEmpty() || !m_strConnPolicyIp.isEmpty() || !m_strVideoCmsIp.isEmpty())) {
    setAddressReady();
    return;
  }
  startQuery(k + 1);
}

void camsData::UserungIP() {
  qCDebug(lcHub) << "service addresses" << m_strVideoPolicyIp << m_strConnPolicyIp << m_strVideoCmsIp;
  // Only the quoted part of each answer is passed on. An answer without a pair of quotes gives an
  // empty string.
  const QByteArray cms = unquote(m_strVideoCmsIp).toUtf8();
  const QByteArray policy = unquote(m_strVideoPolicyIp).toUtf8();
  ++m_initLibCalls;
  COrvaInitLib(cms.constData(), policy.constData());
}

void camsData::setAddressReady() {
  QMutexLocker lock(&m_addressMutex);
  // Repeated calls are harmless: only the first one wakes the waiters.
  if (m_addressReady) return;
  m_addressReady = true;
  m_addressCond.wakeAll();
}

bool camsData::waitAddressReady(int ms, const dataLoginThread *thread) const {
  QDeadlineTimer deadline(ms);
  QMutexLocker lock(&m_addressMutex);
  // The loop re-checks after each wake, so spurious wakes do nothing. A timeout leaves it through
  // the break. The result is readiness alone, so an abandoned or timed-out wait gives false unless
  // the addresses did become ready.
  while (!m_addressReady && !(thread && thread->abandoned())) {
    if (!m_addressCond.wait(&m_addressMutex, deadline)) break;
  }
  return m_addressReady;
}

void camsData::wakeAddressWaiters() {
  // Taking the mutex makes sure a waiter is either before its abandoned() check or already
  // waiting, so this wake is not lost.
  QMutexLocker lock(&m_addressMutex);
  m_addressCond.wakeAll();
}

QString camsData::unquote(const QString &answer) {
  const int a = answer.indexOf(QLatin1Char('"'));
  if (a < 0) return QString();
  const int b = answer.indexOf(QLatin1Char('"'), a + 1);
  if (b < 0) return QString();
  return answer.mid(a + 1, b - a - 1);
}

// ---- account login ----

void camsData::waitForAbandonedLogin(QWidget *parent) {
  if (!m_abandonedLogin) return;
  // It was stopped, so it is about to end (at most the bounded logout that undoes an
  // accepted login remains); the next login must not meet it.
  loadingWidget overlay(parent);
  if (parent) overlay.setGeometry(parent->contentsRect());
  // The connection is made before the isFinished test, so a finish between the two still ends the
  // overlay's loop.
  connect(m_abandonedLogin.data(), &QThread::finished, &overlay, &loadingWidget::onThreadFinished);
  if (!m_abandonedLogin->isFinished()) overlay.exec();
  // The overlay's loop may have run the worker's deleteLater: only a worker still there is
  // waited for (a deleted one had ended).
  if (m_abandonedLogin) m_abandonedLogin->wait();
}

bool camsData::login(QString user, QString password, QString &error, QWidget *parent) {
  m_lastLoginCancelled = false;
  waitForAbandonedLogin(parent);
  // Created without a parent: it is deleted here, or after it ends through releaseWhenDone.
  auto *t = new dataLoginThread(this, user, password, nullptr);
  // The device library learns the account the hub holds now (the public one before login).
  t->outcome.reportId = m_userId;
  t->outcome.reportPassword = m_password;
  waitEnd how = runCancellable(t, parent, orva::app::loginTimeoutMs());
  // A failed abandon means the worker was past its last stop check, so its result is waited for
  // and used as if the wait had finished normally.
  if (how != waitEnd::Finished && !t->abandon()) {
    // The worker had done its work when the wait ended: the outcome stands.
    t->wait();
    how = waitEnd::Finished;
  }
  if (how != waitEnd::Finished) {
    // The stop ends the worker's exchange at once and the library undoes what the login
    // did; the worker's outcome is dropped. Deleted once it ended.
    m_abandonedLogin = t;
    releaseWhenDone(t);
    switch (how) {
      case waitEnd::Cancelled:
        m_lastLoginCancelled = true;
        error = tr("Login cancelled");
        break;
      case waitEnd::TimedOut: error = tr("The login took too long and was given up"); break;
      default: error = tr("The login was interrupted"); break;
    }
    qCInfo(lcHub) << "login given up:" << error;
    return false;
  }
  // A login with both fields empty is a local one: it only reports to the library and always
  // returns false here, leaving error untouched.
  const bool local = user.isEmpty() && password.isEmpty();
  // The video layer is recorded even when the login fails, so the destructor still unloads it.
  if (t->outcome.videoInited) m_videoInited = true;
  if (local || !t->outcome.addressesReady || t->outcome.code != 0) {
    if (!local) error = t->error;
    delete t;
    return false;
  }
  applyLogin(*t);
  delete t;
  // The avatar download runs after true is returned. Its reply is deleted by onUserPixmapReady.
  if (!m_photoUrl.isEmpty()) {
    QNetworkReply *reply = requestUrl(m_photoUrl, true);
    connect(reply, &QNetworkReply::finished, this, &camsData::onUserPixmapReady);
    connect(reply, &QNetworkReply::errorOccurred, this, &camsData::slotError);
  }
  return true;
}

void camsData::applyLogin(const dataLoginThread &t) {
  const loginOutcome &out = t.outcome;
  m_userName = t.user;
  m_password = t.password;
  m_userId = out.userId;
  // Without a profile, the likeName, sign text, photo address and picture from before stay as they
  // were.
  if (out.profileOk) {
    m_likeName = out.likeName;
    m_signInfo = out.signInfo;
    m_photoUrl = out.photoUrl;
    m_userImage = QPixmap(QStringLiteral(":/images/10_26.png"));
  }
  m_logined = true;
  emit logined(true);
}

bool camsData::login(QString user, QString password, QString &error, loginOutcome &out, const dataLoginThread *thread) {
  // The report account is converted before any wait, from what the calling thread set.
  const QByteArray reportId = out.reportId.toUtf8();
  const QByteArray reportPassword = out.reportPassword.toUtf8();
  // The outcome is reset first, so every early return leaves code -1 and no profile.
  out.local = false;
  out.code = -1;
  out.profileOk = out.videoInited = false;
  const bool local = user.isEmpty() && password.isEmpty();
  auto abandoned = [thread] { return thread && thread->abandoned(); };
  out.addressesReady = waitAddressReady(orva::app::addressWaitMs(), thread);
  if (abandoned()) return false;
  if (!out.addressesReady && !local) {
    error = tr("The service addresses could not be found, please check the network");
    return false;
  }
  // This result is not checked. Only the call inside report decides videoInited.
  COrvaLIB_OrvaVideoInit();
  const QByteArray videoPolicy = unquote(videoPolicyIp()).toUtf8();
  const QByteArray connPolicy = unquote(connPolicyIp()).toUtf8();
  COrvaLIB_OrvaVideo_SetVideoPolicy(videoPolicy.constData());
  COrvaLIB_OrvaVideo_SetConnPolicy(connPolicy.constData());

  auto report = [&out](const QByteArray &id, const QByteArray &pw) {
    // The status is reported only when the video layer initialises with 0.
    if (COrvaLIB_OrvaVideoInit() != 0) return;
    out.videoInited = true;
    COrvaUpdateNetStatus(id.constData(), pw.constData());
  };
  if (local) {
    out.local = true;
    report(reportId, reportPassword);
    return false;
  }

  const QByteArray u = user.toUtf8();
  const QByteArray p = password.toUtf8();
  // Zeroed, so a userId the library leaves short stays terminated. fieldText still caps it at 64
  // bytes.
  char userId[64] = {};
  if (abandoned()) return false;
  out.code = COrvaLogIn(u.constData(), p.constData(), "1", "ZH_CN", "1,2,1,1", userId);
  if (out.code != 0) {
    error = getErrorCode(out.code);
    return false;
  }
  // Given up meanwhile: the library logs this login out again when the stop is let go.
  if (abandoned()) return false;
  out.userId = fieldText(userId, sizeof userId);
  UserInf info{};
  if (COrvaUserInfo(u.constData(), &info) == 0) {
    out.profileOk = true;
    out.likeName = fieldText(info.like_name, sizeof info.like_name);
    out.signInfo = fieldText(info.sign_text, sizeof info.sign_text);
    // The photo address is read in the local 8-bit encoding; the other profile fields are read as
    // UTF-8.
    out.photoUrl = QString::fromLocal8Bit(info.photo_url, int(qstrnlen(info.photo_url, sizeof info.photo_url)));
  }
  report(out.userId.toUtf8(), p);
  return true;
}

bool camsData::loadData() {
  // A failed initialisation leaves m_videoInited unchanged and reports nothing.
  if (COrvaLIB_OrvaVideoInit() != 0) return false;
  m_videoInited = true;
  const QByteArray id = m_userId.toUtf8();
  const QByteArray pw = m_password.toUtf8();
  COrvaUpdateNetStatus(id.constData(), pw.constData());
  return true;
}

// ---- avatar ----

QPixmap camsData::makeRoundAvatar(const QPixmap &source) {
  const int w = source.width(), h = source.height();
  // The avatar is cut to a square of the shorter side, centred. For a 100×80 source, s is 80 and
  // the picture is drawn at (-10, 0).
  const int s = qMin(w, h);
  if (s <= 0) return QPixmap();
  QPixmap out(s, s);
  out.fill(QColor(255, 255, 255, 0));
  QPainter p(&out);
  const QPoint at((s - w) / 2, (s - h) / 2);
  // With OddEvenFill, two ellipses make a ring between them. An empty inner rectangle makes a full
  // disk.
  auto ring = [&](const QRectF &outer, const QRectF &inner, qreal opacity) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(outer);
    if (!inner.isEmpty()) path.addEllipse(inner);
    p.setClipPath(path, Qt::ReplaceClip);
    p.setOpacity(opacity);
    p.drawPixmap(at, source);
  };
  // A 1 px ring at half opacity, then a 1 px ring at 0.75, then the full inner disk give a
  // softened edge.
  ring(QRectF(0, 0, s, s), QRectF(1, 1, s - 2, s - 2), 0.5);
  ring(QRectF(1, 1, s - 2, s - 2), QRectF(2, 2, s - 4, s - 4), 0.75);
  ring(QRectF(2, 2, s - 4, s - 4), QRectF(), 1.0);
  p.end();
  return out;
}

void camsData::onUserSetImage(QPixmap picture) {
  m_userImage = makeRoundAvatar(picture);
  const QString folder = userFolder(m_userName);
  // The account's folder is the user's alone, as is its avatar; folders an earlier version
  // left open to others are closed on the way.
  if (!folder.isEmpty() && privatefiles::makeFolder(folder, m_appDataPath)) {
    QString why;
    if (!privatefiles::saveImage(m_userImage.toImage(), QStringLiteral("%1/user.png").arg(folder), "PNG", &why))
      qCDebug(lcHub) << "the avatar could not be kept:" << why;
  }
  emit userImageUpdate();
}

void camsData::onUserPixmapReady() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  // A failed download is only deleted: the avatar stays and no update is sent.
  if (reply->error() != QNetworkReply::NoError) {
    reply->deleteLater();
    return;
  }
  QImage image;
  QString why;
  if (decodeNetworkPicture(reply->readAll(), &image, &why)) {
    onUserSetImage(QPixmap::fromImage(image));
  } else {
    qCDebug(lcHub) << "the avatar is no usable picture:" << why;
    m_userImage = QPixmap(QStringLiteral(":/images/10_26.png"));
    emit userImageUpdate();
  }
  reply->deleteLater();
}

void camsData::slotError(QNetworkReply::NetworkError code) {
  qCDebug(lcHub) << "picture download failed" << code;
  // finished still follows the error, and onUserPixmapReady deletes the reply.
  if (auto *reply = qobject_cast<QNetworkReply *>(sender())) reply->close();
}

void camsData::updateLikeName(QString name) {
  m_likeName = std::move(name);
  emit likenameChange();
}

void camsData::updateSignInfo(QString sign) {
  m_signInfo = std::move(sign);
  emit SignInfoChange();
}

void camsData::updateUserPwd(QString password) { m_password = std::move(password); }

void camsData::setVideoPath(QString path) {
  m_videoPath = std::move(path);
  // The new folder is written to the settings at once.
  appSettings().setValue(settingsKey::videoPath, m_videoPath);
}

void camsData::setPicturePath(QString path) {
  m_picturePath = std::move(path);
  appSettings().setValue(settingsKey::picturePath, m_picturePath);
}

// ---- web requests ----

qint64 camsData::maxReplyBytes() { return 8 * 1024 * 1024; }

// subjectAlternativeNames is a multi-map: constFind gives the first IP entry, and the loop goes on
// while the key stays the same. StrictConversion keeps an IPv4-mapped IPv6 entry from matching a
// plain IPv4 host.
bool camsData::certificateNamesAddress(const QSslCertificate &cert, const QHostAddress &address) {
  const auto names = cert.subjectAlternativeNames();
  for (auto it = names.constFind(QSsl::IpAddressEntry); it != names.constEnd() && it.key() == QSsl::IpAddressEntry;
       ++it)
    if (QHostAddress(it.value()).isEqual(address, QHostAddress::StrictConversion)) return true;
  return false;
}

QNetworkReply *camsData::requestUrl(QString url, bool ssl) {
  Q_UNUSED(ssl)  // the address's own scheme decides
  const QUrl u(url, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  // Invalid addresses, addresses without a host, and schemes other than http and https get a reply
  // that fails on its own. The caller handles every case through the same signals.
  if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    qCWarning(lcHub) << "requestUrl: refused" << u.toDisplayString(QUrl::RemoveUserInfo);
    return new refusedReply(u, this);
  }
  QNetworkRequest request(u);
  // Redirects are not followed: a 3xx answer comes back as it is.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(30000);
  if (scheme == QLatin1String("https")) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Extra CAs are added to the default set rather than replacing it.
    if (!extraCaCertificates().isEmpty()) tls.setCaCertificates(tls.caCertificates() + extraCaCertificates());
    request.setSslConfiguration(tls);
  }
  QNetworkReply *reply = m_manager->get(request);
  // Qt takes an address in the certificate's common name for the host; hosts given by
  // address must be named by an address entry of its subjectAltName (as the library's own
  // TLS requires), DNS entries or not. The check runs before the request goes out.
  const QHostAddress address(u.host());
  if (scheme == QLatin1String("https") && !address.isNull()) {
    // The reply is the context, so the check lives and dies with it.
    connect(reply, &QNetworkReply::encrypted, reply, [reply, address] {
      if (certificateNamesAddress(reply->sslConfiguration().peerCertificate(), address)) return;
      qCWarning(lcHub) << "requestUrl: the certificate of" << address.toString() << "does not name that address";
      reply->abort();
    });
  }
  // A body above the cap is given up as it arrives.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // The announced total is checked too, so a reply declaring 10 MiB is given up at its first
    // progress report rather than after 8 MiB.
    if (received > maxReplyBytes() || total > maxReplyBytes()) {
      qCWarning(lcHub) << "requestUrl: reply too large, given up";
      reply->abort();
    }
  });
  return reply;
}

bool camsData::decodeNetworkPicture(const QByteArray &data, QImage *out, QString *why) {
  auto fail = [why](const char *text) {
    if (why) *why = QString::fromLatin1(text);
    return false;
  };
  if (data.isEmpty()) return fail("empty body");
  // 8 * 1024 * 1024 is 8388608 bytes, the same cap as downloads.
  if (data.size() > maxReplyBytes()) return fail("body too large");
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  if (!reader.canRead()) return fail("not a picture");
  // The size comes from the header, so a picture over the limit is refused before any decoding.
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return fail("picture size unknown");
  if (size.width() > maxPictureSize().width() || size.height() > maxPictureSize().height())
    return fail("picture too large");
  QImage image;
  if (!reader.read(&image) || image.isNull()) return fail("picture does not decode");
  *out = image;
  return true;
}

// ---- files ----

QString camsData::safePathComponent(const QString &name) {
  if (name.isEmpty()) return QString();
  const QByteArray utf8 = name.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Only ASCII letters, digits, '.' and '-' stay. Every other UTF-8 byte becomes "_" and two hex
    // digits, '_' itself included as "_5f". For example, "a b" gives "a_20b".
    const bool plain =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '.' || b == '-';
    if (plain)
      out += QLatin1Char(char(b));
    else
      out += QStringLiteral("_%1").arg(b, 2, 16, QLatin1Char('0'));
  }
  // "." and ".." would name the folder itself or its parent, so they become "_2e" and "_2e_2e".
  if (out == QLatin1String(".") || out == QLatin1String("..")) out.replace(QLatin1Char('.'), QStringLiteral("_2e"));
  return out;
}

QString camsData::userFolder(const QString &userName) const {
  const QString c = safePathComponent(userName);
  // An empty user name gives an empty path. Callers such as onUserSetImage treat that as "no
  // folder".
  return c.isEmpty() ? QString() : QStringLiteral("%1/Users/%2").arg(m_appDataPath, c);
}

QString camsData::deviceFolder(const QString &deviceId) const {
  const QString c = safePathComponent(deviceId);
  return c.isEmpty() ? QString() : QStringLiteral("%1/Devices/%2").arg(m_appDataPath, c);
}

QString camsData::userAvatarPath(const QString &userName) const {
  const QString c = safePathComponent(userName);
  return c.isEmpty() ? QString() : QStringLiteral("%1/Users/%2/user.png").arg(m_appDataPath, c);
}

// ---- host look-up ----

namespace {
// The first IPv4 address of a lookup answer ("a.b.c.d;e.f.g.h,ttl" and the like).
QString firstIPv4(const QString &answer) {
  static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
  static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
  const QStringList parts = answer.split(separators, Qt::SkipEmptyParts);
  for (const QString &part : parts) {
    if (!dotted.match(part).hasMatch()) continue;
    const QHostAddress address(part);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) return address.toString();
  }
  return QString();
}
}  // namespace

QString camsData::GetMyIP(QString name) {
  // The system resolver is tried first; the web look-up only runs when it gives no IPv4 address.
  const QString address = DealHttpToip_2(name);
  if (!address.isEmpty()) return address;
  return DealHttpToip(name);
}

QString camsData::DealHttpToip_2(QString name) {
  if (name.isEmpty()) return QString();
  QString found;
  QEventLoop loop;
  // The answer reaches this frame only while it waits (the context goes with it).
  QObject context;
  bool done = false;
  const int id = QHostInfo::lookupHost(name, &context, [&](const QHostInfo &info) {
    for (const QHostAddress &a : info.addresses()) {
      if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
      found = a.toString();
      break;
    }
    done = true;
    loop.quit();
  });
  // done covers an answer that arrived before the loop started.
  if (!done) loop.exec();
  // When the loop ended without an answer, the look-up is aborted, so the callback, which refers
  // to this frame, never runs later.
  if (!done) QHostInfo::abortHostLookup(id);
  return found;
}

QString camsData::DealHttpToip(QString name) {
  QString base = QString::fromStdString(orva::config_get(ORVA_CFG_APP_DNS_WEB_SERVICE, "")).trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (name.isEmpty() || base.isEmpty()) return QString();
  // The name is one query value, escaped.
  const QString url = base + QStringLiteral("/d?dn=") + QString::fromLatin1(QUrl::toPercentEncoding(name));
  m_httpAnswer.clear();
  m_httpDone = false;
  QNetworkReply *reply = requestUrl(url, false);
  QEventLoop loop;
  QTimer bound;
  bound.setSingleShot(true);
  connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
  // DealHttp is connected before the loop's quit, so the answer is stored before the loop returns.
  connect(reply, &QNetworkReply::finished, this, &camsData::DealHttp);
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The wait is bounded to 9999 ms.
  bound.start(9999);
  loop.exec();
  if (!m_httpDone) {
    // Given up (the bound, or the program ends): the reply goes without a word.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    return QString();
  }
  return firstIPv4(QString::fromLatin1(m_httpAnswer));
}

void camsData::DealHttp() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  // At most 4096 bytes are kept. A failed reply leaves an empty answer, which gives an empty
  // address.
  m_httpAnswer = reply->error() == QNetworkReply::NoError ? reply->read(4096) : QByteArray();
  m_httpDone = true;
  reply->deleteLater();
}

// ---- location cache ----

void camsData::updateMap(QString address, QString text) { m_ipMap.insert(address, text); }
bool camsData::hasIPValue(QString address) const { return m_ipMap.contains(address); }
// An unknown address is inserted with an empty text and returned.
QString &camsData::getValue(QString address) { return m_ipMap[address]; }

// ---- device registry ----

void camsData::watchDevice(orvaDevice *device) {
  // The report comes from a library thread; by the time it is handled here the device may
  // be gone, so it travels with a guard.
  QPointer<orvaDevice> guard(device);
  // The connection is queued, so deviceLost runs on the hub's thread.
  connect(
      device, &orvaDevice::LostOrFound, this, [this, guard](bool found) { deviceLost(guard, found); },
      Qt::QueuedConnection);
}

orvaDevice *camsData::getDevice(orvaDevice *device) {
  if (!device) return nullptr;
  // A device not yet registered is inserted with a count of 1.
  m_deviceMap[device] += 1;
  return device;
}

orvaDevice *camsData::getDevice(const DevInf &record) {
  const QString id = fieldText(record.device_id, sizeof record.device_id);
  for (auto it = m_deviceMap.begin(); it != m_deviceMap.end(); ++it) {
    orvaDevice *d = it.key();
    // Cloud devices match on id and get_type only. The match is refreshed from the record and its
    // count goes up.
    if (!d->m_isLocal && d->m_devID == id && d->m_getType == record.get_type) {
      d->updateInfo(record);
      it.value() += 1;
      return d;
    }
  }
  auto *d = new orvaDevice(record, this);
  watchDevice(d);
  d->upDateLocationStr();
  m_deviceMap.insert(d, 1);
  return d;
}

orvaDevice *camsData::getDevice(QString deviceId, QString sn, int deviceType, int channelNum, QString address,
                                unsigned port) {
  for (auto it = m_deviceMap.begin(); it != m_deviceMap.end(); ++it) {
    orvaDevice *d = it.key();
    // Local devices match on id, address and port. The serial number, type and channel count are
    // not compared.
    if (d->m_isLocal && d->m_devID == deviceId && d->m_ip == address && d->m_port == port) {
      it.value() += 1;
      return d;
    }
  }
  auto *d = new orvaDevice(deviceId, sn, deviceType, channelNum, address, port, this);
  watchDevice(d);
  m_deviceMap.insert(d, 1);
  return d;
}

void camsData::freeDevice(orvaDevice *device) {
  auto it = m_deviceMap.find(device);
  if (it == m_deviceMap.end()) return;
  // Each getDevice needs one freeDevice. The device goes only when its count reaches zero, and an
  // unregistered pointer is ignored.
  if (it.value() >= 2) {
    it.value() -= 1;
    return;
  }
  m_deviceMap.erase(it);
  // A login still on its way keeps the device (and the lock it holds) until it ended; the
  // device then deletes itself.
  if (device->loginRunning()) {
    device->disposeWhenIdle();
    return;
  }
  delete device;
}

void camsData::freeAllDevices() {
  const QList<orvaDevice *> devices = m_deviceMap.keys();
  // Counts are not honoured: every registered device leaves the registry at once.
  m_deviceMap.clear();
  for (orvaDevice *d : devices) {
    if (d->loginRunning())
      d->disposeWhenIdle();
    else
      delete d;
  }
}

void camsData::onDeviceLost(bool found) {
  // Only a device that is still registered is touched: the pointer is compared before it
  // is used.
  auto *d = static_cast<orvaDevice *>(sender());
  // A device that has already left the registry is not touched.
  if (!d || !m_deviceMap.contains(d)) return;
  deviceLost(QPointer<orvaDevice>(d), found);
}

void camsData::deviceLost(const QPointer<orvaDevice> &device, bool found) {
  // A report that the device was found does nothing. Only a lost device that is still alive and
  // registered is logged out.
  if (found || !device || !m_deviceMap.contains(device.data())) return;
  device->unLogin();
}

bool camsData::addDevice(QString deviceId, QString likeName, QWidget *parent, QString &error) {
  auto *t = new COrvaUserDevAdd_Multi_Thread(parent);
  t->m_id = deviceId.toUtf8();
  t->m_name = likeName.toUtf8();
  // The call's result code is returned. 0 means the device was added; any other code becomes its
  // error text.
  const int r = runCloudCallAndDelete(t, parent);
  if (r == 0) return true;
  error = getErrorCode(r);
  return false;
}
