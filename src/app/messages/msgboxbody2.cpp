#include "messages/msgboxbody2.h"
#include "core/kit/applog.h"

#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QNetworkReply>
#include <QUrl>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/mybasedialog.h"
#include "ui_msgboxbody2.h"
#include "ui_msgboxbodygroup2.h"

namespace {

QString fieldText(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
#define FIELD(r, f) fieldText((r).f, sizeof((r).f))

// Only a web address of the cloud's picture server is fetched.
bool isPictureAddress(const QString &path) {
  const QUrl u(path, QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && !u.host().isEmpty() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

}  // namespace

msgInfo2 msgInfo2::fromRecord(const MsgInf &r) {
  msgInfo2 m;
  m.device_id = FIELD(r, device_id);
  m.msg_title = FIELD(r, msg_title);
  m.msg_body = FIELD(r, msg_body);
  m.att_path = FIELD(r, att_path);
  m.att_type = FIELD(r, att_type);
  m.save_path = FIELD(r, save_path);
  m.msg_id = r.msg_id;
  m.create_time = r.create_time;
  m.start_time = r.start_time;
  m.time_len = r.time_len;
  m.save_site = r.save_site;
  m.record_flag = r.record_flag;
  m.att_flag = r.att_flag;
  m.is_read = r.is_read;
  m.msg_type = r.msg_type;
  return m;
}

void COrvaPushSetRead_Multi_Thread::call() { result = COrvaPushSetRead(m_id); }

// ---- msgboxBody2 ----

msgboxBody2::msgboxBody2(QWidget *parent) : messageEntryBase(parent), ui(new Ui::msgboxBody2) {
  ui->setupUi(this);
  ui->toolButton_picture->hide();
  connect(ui->toolButton_picture, &QToolButton::clicked, this, &msgboxBody2::showPicture);
}

msgboxBody2::~msgboxBody2() {
  if (m_reply) {
    disconnect(m_reply, nullptr, this, nullptr);
    m_reply->abort();
    m_reply->deleteLater();
  }
  delete ui;
}

QString msgboxBody2::typeName(int msgType) {
  switch (msgType) {
    case 1: return tr("Motion detection");
    case 2: return tr("Sound detection");
    case 3: return tr("Infra-red");
    case 99: return tr("System message");
    default: return tr("Other message");
  }
}

void msgboxBody2::loadData(const QString &device_id, const QString &msg_title, const QString &msg_body,
                           const QString &att_path, const QString &att_type, const QString &save_path, qint64 msg_id,
                           double create_time, double start_time, int time_len, int save_site, int record_flag,
                           int att_flag, int is_read, int msg_type) {
  m_deviceId = device_id;
  m_title = msg_title;
  m_body = msg_body;
  m_attPath = att_path;
  m_attType = att_type;
  m_savePath = save_path;
  m_createTime = create_time;
  m_startTime = start_time;
  m_timeLen = time_len;
  m_saveSite = save_site;
  m_recordFlag = record_flag;
  m_attFlag = att_flag;
  m_msgType = msg_type;
  setMessage(msg_id, is_read != 0);
  // Texts of the cloud are shown as they are, never as markup.
  const QString type = typeName(msg_type);
  ui->label_4->setText(type);
  ui->label->setText(msg_title);
  ui->label_2->setText(messageLocalTime(create_time).toString(QStringLiteral("hh:mm:ss")));
  ui->label_3->setText(QStringLiteral("(%1)").arg(type));
  ui->toolButton_picture->setVisible(m_attFlag != 0 && isPictureAddress(m_attPath));
  if (ui->toolButton_picture->isVisibleTo(this))
    ui->toolButton_picture->setIcon(QIcon(QStringLiteral(":/images/46_47.png")));
}

void msgboxBody2::loadData(const msgInfo2 &m) {
  loadData(m.device_id, m.msg_title, m.msg_body, m.att_path, m.att_type, m.save_path, m.msg_id, m.create_time,
           m.start_time, m.time_len, m.save_site, m.record_flag, m.att_flag, m.is_read, m.msg_type);
}

messageReadThread *msgboxBody2::makeReadThread(qint64 id) const {
  auto *t = new COrvaPushSetRead_Multi_Thread(nullptr);
  t->m_id = id;
  return t;
}

void msgboxBody2::firstSeen() {
  // The alarm picture is fetched once the entry came into view, over verified TLS.
  camsData *hub = camsData::m_currentData;
  if (!hub || m_reply || m_pictureShown || !ui->toolButton_picture->isVisibleTo(this)) return;
  m_reply = hub->requestUrl(m_attPath, true);
  connect(m_reply, &QNetworkReply::finished, this, &msgboxBody2::onPictureReply);
  setProperty("pictureAsked", true);  // read by the automation socket
}

void msgboxBody2::onPictureReply() {
  auto *reply = qobject_cast<QNetworkReply *>(sender());
  if (!reply) return;
  reply->deleteLater();
  m_reply = nullptr;
  if (reply->error() != QNetworkReply::NoError) {
    qCDebug(lcMessages) << "msgboxBody2: the alarm picture did not come:" << reply->errorString();
    setProperty("pictureError", reply->errorString());
    return;
  }
  const QByteArray data = reply->readAll();
  QImage image;
  QString why;
  if (!camsData::decodeNetworkPicture(data, &image, &why)) {
    qCDebug(lcMessages) << "msgboxBody2: the alarm picture is no usable picture:" << why;
    return;
  }
  m_picture = data;
  ui->toolButton_picture->setIcon(QIcon(QPixmap::fromImage(
      image.scaled(ui->toolButton_picture->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation))));
  m_pictureShown = true;
  setProperty("pictureShown", true);  // read by the automation socket
  emit pictureLoaded();
}

void msgboxBody2::showPicture() {
  if (m_picture.isEmpty()) return;
  QImage image;
  if (!camsData::decodeNetworkPicture(m_picture, &image)) return;
  myBaseDialog dialog(this);
  dialog.setObjectName(QStringLiteral("alarmPictureDialog"));
  dialog.setTitle(m_title);
  dialog.setMoveAble(true);
  auto *layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(6, 41, 6, 6);
  auto *label = new QLabel(&dialog);
  label->setObjectName(QStringLiteral("label_picture"));
  label->setPixmap(QPixmap::fromImage(
      image.scaled(QSize(960, 540).boundedTo(image.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  dialog.exec();
}

// ---- msgBoxBodyGroup2 ----

msgBoxBodyGroup2::msgBoxBodyGroup2(const QString &day, const QList<msgInfo2> &records, QWidget *parent)
    : messageDayGroup(day, parent), ui(new Ui::msgBoxBodyGroup2) {
  ui->setupUi(this);
  appendList(records);
}

msgBoxBodyGroup2::~msgBoxBodyGroup2() { delete ui; }

void msgBoxBodyGroup2::appendList(const QList<msgInfo2> &records) {
  for (const msgInfo2 &m : records) {
    auto *entry = new msgboxBody2(this);
    entry->loadData(m);
    addEntry(entry, ui->verticalLayout);
  }
}

QList<msgboxBody2 *> msgBoxBodyGroup2::entries() const {
  QList<msgboxBody2 *> out;
  for (messageEntryBase *e : entryWidgets()) out << static_cast<msgboxBody2 *>(e);
  return out;
}
