// The session hub's own bookkeeping, without a cloud: the device registry's identity rules
// and use counts, lost-device reports, the handle counts, path components built from
// names, the round avatar and pictures that come from the network, and the certificates
// its HTTPS fetches accept.
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QtEndian>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/devicethreads.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "login/getheadpicture.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "settings/paramthreads.h"
#include "simprocess.h"
#include "ui_getheadpicture.h"

namespace {

DevInf record(const char *id, int getType, const char *name = "cam") {
  DevInf r{};
  std::strncpy(r.device_id, id, sizeof r.device_id - 1);
  std::strncpy(r.like_name, name, sizeof r.like_name - 1);
  r.get_type = getType;
  r.channel_num = 1;
  return r;
}

class Hub : public ::testing::Test {
 protected:
  camsData hub{nullptr, false};
  // Gives the device a session record that was never started, as a login leaves one
  // (the logout cleans it).
  void fakeLogin(orvaDevice *d) {
    ASSERT_TRUE(hub.loadData());
    d->m_handle = COrvaLocalInit(nullptr, "ORVCFAKE", "admin", "x", &d->m_callback, 0, 8000000);
    ASSERT_NE(d->m_handle, nullptr);
    d->m_connected = true;
  }
};

TEST_F(Hub, CloudDevicesAreOneObjectPerIdAndListKind) {
  orvaDevice *own = hub.getDevice(record("ORVC0001", 1));
  EXPECT_EQ(hub.getDevice(record("ORVC0001", 1, "renamed")), own) << "same id and kind: the same object";
  EXPECT_EQ(own->m_likeName, QStringLiteral("renamed")) << "a second take refreshes the record";
  EXPECT_EQ(hub.deviceUseCount(own), 2);
  orvaDevice *liked = hub.getDevice(record("ORVC0001", 4));
  EXPECT_NE(liked, own) << "the same id in the collected list is a device of its own";
  EXPECT_NE(hub.getDevice(record("orvc0001", 1)), own) << "ids compare case-sensitively";
  EXPECT_EQ(hub.getDevice(own), own);
  EXPECT_EQ(hub.deviceUseCount(own), 3);

  QPointer<orvaDevice> watch(own);
  hub.freeDevice(own);
  hub.freeDevice(own);
  EXPECT_TRUE(watch) << "freed while still in use";
  hub.freeDevice(own);
  EXPECT_FALSE(watch) << "deleted at the last use";
  EXPECT_EQ(hub.deviceUseCount(own), 0);
  hub.freeDevice(own);  // not registered any more: nothing happens
}

// The addresses are record texts: a device object is made, nothing connects to them.
TEST_F(Hub, LanDevicesAreOneObjectPerIdAddressAndPort) {
  struct Case {
    const char *what;
    QString id, address;
    unsigned port;
    bool same;
  } cases[] = {
      {"same id, address and port", "ORVC0009", "10.0.0.5", 8000, true},
      {"another port", "ORVC0009", "10.0.0.5", 8001, false},
      {"another address", "ORVC0009", "10.0.0.6", 8000, false},
      {"another id", "ORVC0010", "10.0.0.5", 8000, false},
  };
  orvaDevice *first =
      hub.getDevice(QStringLiteral("ORVC0009"), QStringLiteral("SN-1"), 1, 1, QStringLiteral("10.0.0.5"), 8000);
  EXPECT_TRUE(first->m_isLocal);
  EXPECT_EQ(first->m_likeName, QStringLiteral("10.0.0.5")) << "without a name file the address is the name";
  for (const Case &c : cases) {
    orvaDevice *d = hub.getDevice(c.id, QStringLiteral("SN-other"), 2, 4, c.address, c.port);
    EXPECT_EQ(d == first, c.same) << c.what;
    if (c.same) {
      EXPECT_EQ(d->m_sn, QStringLiteral("SN-1")) << "found again: the old fields stay";
    }
  }
  // A cloud device of the same id is another object.
  EXPECT_NE(hub.getDevice(record("ORVC0009", 1)), first);
}

TEST_F(Hub, LanDeviceNameComesFromItsFolder) {
  const QString folder = hub.deviceFolder(QStringLiteral("ORVC0042"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile f(folder + QStringLiteral("/info.text"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  QDataStream out(&f);
  out << QStringLiteral("Kitchen");
  f.close();
  orvaDevice *d = hub.getDevice(QStringLiteral("ORVC0042"), QString(), 1, 0, QStringLiteral("10.0.0.9"), 1);
  EXPECT_EQ(d->m_likeName, QStringLiteral("Kitchen"));
  EXPECT_EQ(d->m_channelNum, 1) << "at least one channel";
}

TEST_F(Hub, LostReportsLogOutOnlyRegisteredDevices) {
  orvaDevice *d = hub.getDevice(record("ORVC0001", 1));
  QSignalSpy logins(d, &orvaDevice::logined);
  fakeLogin(d);
  emit d->LostOrFound(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(d->m_connected) << "found: nothing changes";
  emit d->LostOrFound(false);
  ASSERT_TRUE(apptest::waitFor([&] { return !d->m_connected; }));
  ASSERT_EQ(logins.count(), 1);
  EXPECT_FALSE(logins.at(0).at(0).toBool());

  // A report still queued when the device is freed never reaches it.
  orvaDevice *gone = hub.getDevice(record("ORVC0002", 1));
  fakeLogin(gone);
  emit gone->LostOrFound(false);
  hub.freeDevice(gone);
  QCoreApplication::processEvents();
  orvaDevice *next = hub.getDevice(record("ORVC0003", 1));
  fakeLogin(next);
  QCoreApplication::processEvents();
  EXPECT_TRUE(next->m_connected) << "a stale report must not hit another device";
}

TEST(GlobalData, HandleCounts) {
  globalData g;
  int a = 0, b = 0;
  struct Step {
    char op;  // '+' appendLock, '-' removeLock
    void *handle;
    int countA, countB;
    bool hasA;
  } steps[] = {
      {'-', &a, 0, 0, false},  // never registered: nothing
      {'+', &a, 1, 0, true},  {'+', &a, 2, 0, true},  {'+', &b, 2, 1, true},
      {'-', &a, 1, 1, true},  {'-', &a, 0, 1, false}, {'-', &a, 0, 1, false},
  };
  for (const Step &s : steps) {
    if (s.op == '+')
      g.appendLock(s.handle);
    else
      g.removeLock(s.handle);
    EXPECT_EQ(g.useCount(&a), s.countA);
    EXPECT_EQ(g.useCount(&b), s.countB);
    EXPECT_EQ(g.hasHandle(&a), s.hasA);
  }
  EXPECT_TRUE(g.removehandle(&a, 100));
  EXPECT_FALSE(g.removehandle(&b, 50)) << "a handle in use is waited for, boundedly";
  // A user that lets go while the wait runs (on this thread's events) ends the wait.
  g.appendLock(&a);
  QTimer::singleShot(0, &g, [&] { g.removeLock(&b); });
  QTimer::singleShot(0, &g, [&] { g.removeLock(&a); });
  EXPECT_TRUE(g.removehandle(&a, 60000));
  EXPECT_FALSE(g.hasHandle(&b));
  EXPECT_EQ(globalData::m_data, &g);
}

// The five stream-call workers give back, when deleted, the one count their creator took
// before the start; a handle counted by someone else stays counted. Other one-call workers
// count nothing. (No session: every call answers 3000 at once.)
TEST(GlobalData, StreamCallWorkersLeaveTheCountAsTheyFoundIt) {
  globalData g;
  const std::function<deviceCallThread *()> makers[] = {
      [] { return new COrvaSetVideo_Multi_Thread(nullptr); },
      [] { return new COrvaStopTalkback_Multi_Thread(nullptr); },
      [] { return new COrvaStopAudio_Multi_Thread(nullptr); },
      [] { return new COrvaStartTalkback_Multi_Thread(nullptr); },
      [] { return new COrvaSetChan_Multi_Thread(nullptr); },
  };
  g.appendLock(nullptr);  // another user of the same handle
  for (const auto &make : makers) {
    deviceCallThread *t = make();
    g.appendLock(t->m_handle);
    EXPECT_EQ(g.useCount(nullptr), 2);
    t->start(QThread::InheritPriority);
    t->wait();
    EXPECT_EQ(t->result, 3000);
    delete t;
    EXPECT_EQ(g.useCount(nullptr), 1);
  }
  auto *reboot = new COrvaDevReboot_Multi_Thread(nullptr);
  reboot->start(QThread::InheritPriority);
  reboot->wait();
  EXPECT_EQ(reboot->result, 3000);
  delete reboot;
  EXPECT_EQ(g.useCount(nullptr), 1);
  g.removeLock(nullptr);
  EXPECT_EQ(g.handleCount(), 0);
}

// A worker let go may end after the registry that counted its device went, while another
// registry holds a device at the same address: the use goes back to no one.
TEST(DeviceUse, GivesTheUseBackOnlyToTheRegistryThatCountedIt) {
  auto first = std::make_unique<camsData>(nullptr, false);
  orvaDevice *gone = first->getDevice(QStringLiteral("ORVC0001"), QString(), 1, 1, QStringLiteral("10.0.0.5"), 8000);
  auto use = std::make_unique<deviceUse>(gone);
  EXPECT_EQ(first->deviceUseCount(gone), 2);
  first.reset();
  camsData second(nullptr, false);
  second.getDevice(gone);  // the address again, as a new device there would have it
  use.reset();
  EXPECT_EQ(second.deviceUseCount(gone), 1);
}

TEST(Paths, NamesBecomeSafeComponents) {
  struct Case {
    QString name, component;
  } cases[] = {
      {"anna", "anna"},
      {"demo@orvane.test", "demo_40orvane.test"},
      {"13800000000", "13800000000"},
      {"..", "_2e_2e"},
      {".", "_2e"},
      {"../../etc", ".._2f.._2fetc"},
      {"a\\b", "a_5cb"},
      {"a_b", "a_5fb"},
      {"用户", "_e7_94_a8_e6_88_b7"},
      {"", ""},
  };
  for (const Case &c : cases) {
    const QString got = camsData::safePathComponent(c.name);
    EXPECT_EQ(got, c.component) << c.name.toStdString();
    EXPECT_FALSE(got.contains(QLatin1Char('/')));
    EXPECT_TRUE(got != QLatin1String("..") && got != QLatin1String("."));
  }
  camsData hub(nullptr, false);
  EXPECT_EQ(hub.userAvatarPath(QStringLiteral("../x")),
            hub.getAppDataPath() + QStringLiteral("/Users/.._2fx/user.png"));
  EXPECT_TRUE(hub.userFolder(QString()).isEmpty());
  EXPECT_TRUE(hub.deviceFolder(QString()).isEmpty());
}

TEST(Avatar, RoundPictureOfTheSmallerSide) {
  QPixmap source(300, 200);
  source.fill(Qt::red);
  const QImage round = camsData::makeRoundAvatar(source).toImage();
  ASSERT_EQ(round.size(), QSize(200, 200));
  EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0) << "corners stay clear";
  EXPECT_EQ(qAlpha(round.pixel(199, 199)), 0);
  EXPECT_EQ(round.pixel(100, 100), QColor(Qt::red).rgb()) << "the inner disc is opaque";
  // The soft edge: the outer ring is drawn at half opacity.
  const int edgeAlpha = qAlpha(round.pixel(100, 0));
  EXPECT_GT(edgeAlpha, 0);
  EXPECT_LT(edgeAlpha, 255);
  EXPECT_TRUE(camsData::makeRoundAvatar(QPixmap()).isNull());
}

TEST(Avatar, SetImageSavesTheAccountsFileAndAnnounces) {
  camsData hub(nullptr, false);
  hub.m_userName = QStringLiteral("anna@x.test");
  QSignalSpy updated(&hub, &camsData::userImageUpdate);
  QPixmap source(120, 80);
  source.fill(Qt::blue);
  hub.onUserSetImage(source);
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(hub.getUserImage().size(), QSize(80, 80));
  QImage saved(hub.userAvatarPath(hub.getUserName()), "PNG");
  EXPECT_EQ(saved.size(), QSize(80, 80));
}

// The account's own files are the user's alone whatever the umask: the account's folder
// (named after the account, Users/<account>) and Users 0700, also where an earlier version
// left them 0755; the avatar and the last crop 0600, also an avatar an earlier version left
// 0644. Another local user, where the test may become one, reads none of them.
TEST(Avatar, TheAccountsFilesAreTheOwnersAlone) {
  const mode_t before = umask(022);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);  // others may pass
  camsData hub(nullptr, false);
  hub.m_appDataPath = dir.path();
  const QString users = dir.filePath(QStringLiteral("Users"));
  // What an earlier version left: an account's folder and avatar open to others.
  const QString earlier = hub.userFolder(QStringLiteral("old@x.test"));
  ASSERT_TRUE(QDir().mkpath(earlier));
  for (const QString &folder : {users, earlier}) ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  {
    QFile open(earlier + QStringLiteral("/user.png"));
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write("earlier");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(earlier + QStringLiteral("/user.png")).constData(), 0644), 0);
  QPixmap source(120, 80);
  source.fill(Qt::blue);
  for (const char *account : {"old@x.test", "new@x.test"}) {
    hub.m_userName = QString::fromLatin1(account);
    hub.onUserSetImage(source);
  }
  // A crop chosen for the avatar (no cloud takes it; whatever box comes is closed).
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::green);
  const QString chosen = dir.filePath(QStringLiteral("chosen.png"));
  ASSERT_TRUE(picture.save(chosen));
  {
    GetHeadPicture chooser(chosen, nullptr);
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
      if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    boxes.start(20);
    chooser.form()->pushButton->click();
  }
  const QString fresh = hub.userFolder(QStringLiteral("new@x.test"));
  EXPECT_EQ(fresh, users + QStringLiteral("/new_40x.test")) << "the folder keeps the account's name";
  struct Case {
    QString path;
    int mode;
  } cases[] = {
      {users, 0700},
      {earlier, 0700},
      {earlier + QStringLiteral("/user.png"), 0600},
      {fresh, 0700},
      {fresh + QStringLiteral("/user.png"), 0600},
      {users + QStringLiteral("/shot.png"), 0600},
  };
  for (const Case &c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0) << c.path.toStdString();
    EXPECT_EQ(int(st.st_mode & 0777), c.mode) << c.path.toStdString();
  }
  EXPECT_EQ(QImage(earlier + QStringLiteral("/user.png"), "PNG").size(), QSize(80, 80)) << "the new avatar";
  umask(before);
  if (geteuid() != 0) return;  // becoming another user needs root
  // Another user reads nothing of it; a file left open to others shows the check reads.
  const QString open = dir.filePath(QStringLiteral("open.txt"));
  {
    QFile f(open);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anyone");
  }
  ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0644), 0);
  auto asNobody = [](const QString &path) {
    QProcess p;
    p.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "cat", path});
    return p.waitForFinished(orvatest::kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  EXPECT_TRUE(asNobody(open));
  for (const QString &file : {earlier + QStringLiteral("/user.png"), fresh + QStringLiteral("/user.png"),
                              users + QStringLiteral("/shot.png")})
    EXPECT_FALSE(asNobody(file)) << file.toStdString();
}

QByteArray encode(const QImage &image, const char *format) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  image.save(&b, format);
  return out;
}

TEST(NetworkPictures, SizeIsCheckedBeforeDecoding) {
  QImage small(64, 48, QImage::Format_RGB32);
  small.fill(Qt::green);
  // A PNG whose header claims a huge picture: only the header is read.
  QByteArray huge = encode(small, "PNG");
  const quint32 big = qToBigEndian<quint32>(30000);
  std::memcpy(huge.data() + 16, &big, 4);
  std::memcpy(huge.data() + 20, &big, 4);
  struct Case {
    const char *what;
    QByteArray data;
    bool ok;
  } cases[] = {
      {"png", encode(small, "PNG"), true},
      {"jpeg", encode(small, "JPG"), true},
      {"empty", QByteArray(), false},
      {"html", QByteArray("<html><body>not here</body></html>"), false},
      {"too many pixels", huge, false},
      {"too many bytes", QByteArray(int(camsData::maxReplyBytes()) + 1, 'x'), false},
  };
  for (const Case &c : cases) {
    QImage out;
    QString why;
    EXPECT_EQ(camsData::decodeNetworkPicture(c.data, &out, &why), c.ok) << c.what << " " << why.toStdString();
    if (c.ok) {
      EXPECT_EQ(out.size(), small.size()) << c.what;
    }
  }
}

// A device's last picture is the owner's alone whatever the umask: its folders 0700 (also
// one an earlier version left 0755), the picture 0600.
TEST_F(Hub, ADevicesLastPictureIsTheOwnersAlone) {
  const mode_t before = umask(022);
  const QString devices = hub.getAppDataPath() + QStringLiteral("/Devices");
  ASSERT_TRUE(QDir().mkpath(devices));
  ASSERT_EQ(::chmod(QFile::encodeName(devices).constData(), 0755), 0);
  orvaDevice *d = hub.getDevice(record("ORVCLAST", 1));
  QImage frame(64, 48, QImage::Format_RGB32);
  frame.fill(Qt::green);
  d->setImage(frame);
  const QString folder = hub.deviceFolder(QStringLiteral("ORVCLAST"));
  struct Case {
    QString path;
    int mode;
  } cases[] = {{devices, 0700}, {folder, 0700}, {folder + QStringLiteral("/shotcut.png"), 0600}};
  for (const Case &c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0) << c.path.toStdString();
    EXPECT_EQ(int(st.st_mode & 0777), c.mode) << c.path.toStdString();
  }
  EXPECT_FALSE(QImage(folder + QStringLiteral("/shotcut.png")).isNull());
  hub.freeDevice(d);
  umask(before);
}

TEST(RequestUrl, OnlyHttpAndHttpsAreFetched) {
  camsData hub(nullptr, false);
  for (const char *url :
       {"file:///etc/passwd", "qrc:/images/10_26.png", "ftp://127.0.0.1/x", "data:,hello", "not a url", ""}) {
    QNetworkReply *reply = hub.requestUrl(QString::fromLatin1(url), true);
    ASSERT_NE(reply, nullptr) << url;
    ASSERT_TRUE(apptest::waitFor([reply] { return reply->isFinished(); })) << url;
    EXPECT_NE(reply->error(), QNetworkReply::NoError) << url;
    EXPECT_TRUE(reply->readAll().isEmpty()) << url;
    reply->deleteLater();
  }
}

// A one-answer HTTPS server on this namespace's loopback, with the certificate it is given.
class tinyHttps : public QTcpServer {
 public:
  tinyHttps(const QSslCertificate &cert, const QSslKey &key) : m_cert(cert), m_key(key) {
    listen(QHostAddress::Any, 0);
  }
  int served = 0;

 protected:
  void incomingConnection(qintptr fd) override {
    auto *s = new QSslSocket(this);
    s->setSocketDescriptor(fd);
    s->setLocalCertificate(m_cert);
    s->setPrivateKey(m_key);
    s->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(s, &QSslSocket::readyRead, s, [this, s] {
      if (!s->readAll().contains("\r\n\r\n")) return;
      ++served;
      s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
      s->disconnectFromHost();
    });
    connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
    s->startServerEncryption();
  }

 private:
  QSslCertificate m_cert;
  QSslKey m_key;
};

// A server certificate made now with openssl, signed by the test CA the program trusts.
bool makeCertificate(const QString &dir, const QString &name, const QString &subject, const QString &sans,
                     QSslCertificate *cert, QSslKey *key) {
  auto run = [](const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    return p.waitForFinished(orvatest::kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  const QString base = dir + QLatin1Char('/') + name;
  QFile ext(base + QStringLiteral(".ext"));
  if (!ext.open(QIODevice::WriteOnly)) return false;
  ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
  if (!sans.isEmpty()) ext.write("subjectAltName=" + sans.toLatin1() + "\n");
  ext.close();
  if (!run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", base + ".key",
            "-out", base + ".csr", "-subj", subject}) ||
      !run({"x509", "-req", "-sha256", "-days", "2", "-in", base + ".csr", "-CA",
            QString::fromStdString(orvatest::testCaFile("ca.pem")), "-CAkey",
            QString::fromStdString(orvatest::testCaFile("ca.key")), "-set_serial",
            QString::number(QRandomGenerator::global()->bounded(1 << 30)), "-extfile", base + ".ext", "-out",
            base + ".pem"}))
    return false;
  QFile c(base + ".pem"), k(base + ".key");
  if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly)) return false;
  *cert = QSslCertificate(&c, QSsl::Pem);
  *key = QSslKey(&k, QSsl::Ec, QSsl::Pem);
  return !cert->isNull() && !key->isNull();
}

// The program's own HTTPS fetches take a host given by address only from a certificate
// that names the address in its subjectAltName; a host name keeps the usual check.
TEST(RequestUrl, AnAddressMustBeAnAddressEntryOfTheCertificate) {
  orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  camsData hub(nullptr, false);
  struct Case {
    const char *name, *subject, *sans, *host;
    bool fetched;
  } cases[] = {
      {"address entry", "/CN=pictures", "IP:127.0.0.1", "127.0.0.1", true},
      {"address in the common name only", "/CN=127.0.0.1", "", "127.0.0.1", false},
      {"address in the common name, a name entry", "/CN=127.0.0.1", "DNS:pictures.orvane.test", "127.0.0.1", false},
      {"address in the common name, another address entry", "/CN=127.0.0.1", "IP:127.0.0.2", "127.0.0.1", false},
      {"a host name and its name entry", "/CN=pictures", "DNS:localhost", "localhost", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QSslCertificate cert;
    QSslKey key;
    ASSERT_TRUE(makeCertificate(dir.path(), QString::fromLatin1(c.name).replace(' ', '_'),
                                QString::fromLatin1(c.subject), QString::fromLatin1(c.sans), &cert, &key));
    tinyHttps server(cert, key);
    ASSERT_TRUE(server.isListening());
    const QString url = QStringLiteral("https://%1:%2/picture.png").arg(QLatin1String(c.host)).arg(server.serverPort());
    QNetworkReply *reply = hub.requestUrl(url, true);
    ASSERT_TRUE(apptest::waitFor([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error() == QNetworkReply::NoError, c.fetched) << reply->errorString().toStdString();
    EXPECT_EQ(reply->readAll() == "hello", c.fetched);
    if (!c.fetched) {
      EXPECT_EQ(server.served, 0) << "no request reaches a server the certificate does not name";
    }
    reply->deleteLater();
  }
}

// A plain-HTTP lookup service on this namespace's loopback: answers every request with
// `body`, or never when `body` is null.
class tinyLookup : public QTcpServer {
 public:
  explicit tinyLookup(const char *body) : m_body(body) { listen(QHostAddress::LocalHost, 0); }
  QStringList asked;

 protected:
  void incomingConnection(qintptr fd) override {
    auto *s = new QTcpSocket(this);
    s->setSocketDescriptor(fd);
    connect(s, &QTcpSocket::readyRead, s, [this, s] {
      const QByteArray head = s->readAll();
      if (!head.contains("\r\n\r\n")) return;
      asked << QString::fromLatin1(head.split(' ').value(1));
      if (!m_body) return;
      s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(qstrlen(m_body)) +
               "\r\nConnection: close\r\n\r\n" + m_body);
      s->disconnectFromHost();
    });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
  }

 private:
  const char *m_body;
};

// The host look-up: the system resolver's first address; for a name it does not know, the
// web lookup service's first address, given up after its bound when the service is silent.
TEST(HostLookup, ResolverFirstThenTheWebService) {
  struct Case {
    const char *name;
    bool service;      // the lookup service is set
    const char *body;  // its answer; null: it never answers
    QString address;
    QStringList asked;
  } cases[] = {
      {"localhost", true, "10.0.0.1", "127.0.0.1", {}},
      {"127.0.0.7", true, "10.0.0.1", "127.0.0.7", {}},
      {"unknown.invalid", true, "10.1.2.3;10.1.2.4,600", "10.1.2.3", {"/d?dn=unknown.invalid"}},
      {"unknown.invalid", true, "<html>no such name</html>", "", {"/d?dn=unknown.invalid"}},
      {"unknown.invalid", false, "10.0.0.1", "", {}},
      {"odd name&x=1.invalid", true, "10.1.2.5", "10.1.2.5", {"/d?dn=odd%20name%26x%3D1.invalid"}},
      {"unknown.invalid", true, nullptr, "", {"/d?dn=unknown.invalid"}},  // after 9999 ms
  };
  camsData hub(nullptr, false);
  for (const Case &c : cases) {
    tinyLookup service(c.body);
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(service.serverPort());
    orva_config(ORVA_CFG_APP_DNS_WEB_SERVICE, c.service ? base.constData() : nullptr);
    EXPECT_EQ(hub.GetMyIP(QString::fromLatin1(c.name)), c.address) << c.name;
    EXPECT_EQ(service.asked, c.asked) << c.name;
  }
  orva_config(ORVA_CFG_APP_DNS_WEB_SERVICE, nullptr);
  EXPECT_EQ(hub.DealHttpToip_2(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(hub.DealHttpToip_2(QStringLiteral("unknown.invalid")), QString());
}

TEST(Addresses, AnswersLoseTheirQuotes) {
  struct Case {
    QString answer, address;
  } cases[] = {{"\"127.0.0.10\"", "127.0.0.10"}, {"127.0.0.10", ""}, {"", ""}, {"\"unterminated", ""}, {"\"\"", ""}};
  for (const Case &c : cases) EXPECT_EQ(camsData::unquote(c.answer), c.address) << c.answer.toStdString();
}

}  // namespace
