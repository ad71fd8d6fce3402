#include "messages/msgboxbody.h"

#include <QDateTime>

#include "core/hub/featureasks.h"
#include "ui_msgboxbody.h"
#include "ui_msgboxbodygroup.h"

namespace {
QString fieldText(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
#define FIELD(r, f) fieldText((r).f, sizeof((r).f))

QString link(const char *target, const QString &text) {
  return QStringLiteral(
             "<a href=\"%1\"><span style=\"font-size:12pt;text-decoration:underline;color:#48A5FA\">%2</span></a>")
      .arg(QLatin1String(target), text.toHtmlEscaped());
}
}  // namespace

msgInfo msgInfo::fromRecord(const PushMsgInfo &r) {
  msgInfo m;
  m.like_name = FIELD(r, like_name);
  m.device_id = FIELD(r, device_id);
  m.user_name = FIELD(r, user_name);
  m.msg_type = r.msg_type;
  m.create_time = r.create_time;
  m.is_read = r.is_read != 0;
  m.id = r.id;
  return m;
}

void COrvaSysPushSetRead_Multi_Thread::call() { result = COrvaSysPushSetRead(m_id); }

// ---- msgboxBody ----

msgboxBody::msgboxBody(QWidget *parent) : messageEntryBase(parent), ui(new Ui::msgboxBody) {
  ui->setupUi(this);
  connect(ui->label_3, &QLabel::linkActivated, this, &msgboxBody::onLickActivited, Qt::DirectConnection);
}

msgboxBody::~msgboxBody() { delete ui; }

QString msgboxBody::sentence(int msgType, const QString &userName, const QString &likeName) {
  const QString text = msgType == 101 ? tr("The user %1 has share the device %2 to you")
                                      : tr("The user %1 has cancelled the share of device %2");
  // The names are outside text: escaped, and the link targets carry none of it.
  return QStringLiteral("<span style=\"font-family:Arial;font-size:12pt;color:#666666\">%1</span>")
      .arg(text.toHtmlEscaped().arg(link("user", userName), link("device", likeName)));
}

void msgboxBody::loadData(const QString &like_name, const QString &device_id, const QString &user_name, int msg_type,
                          double create_time, bool is_read, qint64 id) {
  m_likeName = like_name;
  m_deviceId = device_id;
  m_userName = user_name;
  m_msgType = msg_type;
  m_createTime = create_time;
  setMessage(id, is_read);
  ui->label->setText(like_name);
  ui->label_2->setText(messageLocalTime(create_time).toString(QStringLiteral("hh:mm:ss")));
  ui->label_3->setText(sentence(msg_type, user_name, like_name));
}

messageReadThread *msgboxBody::makeReadThread(qint64 id) const {
  auto *t = new COrvaSysPushSetRead_Multi_Thread(nullptr);
  t->m_id = id;
  return t;
}

void msgboxBody::onLickActivited(const QString &target) {
  if (target == QLatin1String("user"))
    emit featureAsks::instance()->userInformation(m_userName, this);
  else if (target == QLatin1String("device"))
    emit featureAsks::instance()->deviceInformation(m_deviceId, m_likeName, m_userName, QStringLiteral("MsgInfo"), -1,
                                                    this);
}

// ---- msgBoxBodyGroup ----

msgBoxBodyGroup::msgBoxBodyGroup(const QString &day, const QList<msgInfo> &records, QWidget *parent)
    : messageDayGroup(day, parent), ui(new Ui::msgBoxBodyGroup) {
  ui->setupUi(this);
  appendList(records);
}

msgBoxBodyGroup::~msgBoxBodyGroup() { delete ui; }

void msgBoxBodyGroup::appendList(const QList<msgInfo> &records) {
  for (const msgInfo &m : records) {
    auto *entry = new msgboxBody(this);
    entry->loadData(m.like_name, m.device_id, m.user_name, m.msg_type, m.create_time, m.is_read, m.id);
    addEntry(entry, ui->verticalLayout);
  }
}

QList<msgboxBody *> msgBoxBodyGroup::entries() const {
  QList<msgboxBody *> out;
  for (messageEntryBase *e : entryWidgets()) out << static_cast<msgboxBody *>(e);
  return out;
}
