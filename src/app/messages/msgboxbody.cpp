/*
 * Builds system-message entries and their day groups from cloud records. fromRecord turns a
 * fixed-size PushMsgInfo into msgInfo. A group's appendList creates one msgboxBody per record and
 * fills it through loadData, which sets the labels and hands the id and read state to
 * messageEntryBase for its read timer. The sentence's links come back to onLickActivited, which
 * asks featureAsks to open the user's or the device's information.
 */
#include "messages/msgboxbody.h"

#include <QDateTime>
#include <QDebug>
#include <QTimerEvent>

#include "core/kit/applog.h"

#include "core/hub/featureasks.h"
#include "ui_msgboxbody.h"
#include "ui_msgboxbodygroup.h"

namespace {
// Record fields are fixed char arrays that may lack a NUL: qstrnlen stops at the first NUL or at
// the array's size, and the bytes are decoded as UTF-8. FIELD must name an array member, since
// sizeof then gives the array's size.
QString fieldText(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
#define FIELD(r, f) fieldText((r).f, sizeof((r).f))
}  // namespace

msgInfo msgInfo::fromRecord(const PushMsgInfo &r) {
  msgInfo m;
  m.like_name = FIELD(r, like_name);
  m.device_id = FIELD(r, device_id);
  m.user_name = FIELD(r, user_name);
  m.msg_type = r.msg_type;
  m.create_time = r.create_time;
  // Any nonzero value counts as read.
  m.is_read = r.is_read != 0;
  m.id = r.id;
  return m;
}

void COrvaSysPushSetRead_Multi_Thread::call() { result = COrvaSysPushSetRead(m_id); }

// ---- msgboxBody ----

msgboxBody::msgboxBody(QWidget *parent) : messageEntryBase(parent), ui(new Ui::msgboxBody) {
  ui->setupUi(this);
  // With a direct connection the slot runs inside the label's own link handling.
  connect(ui->label_3, &QLabel::linkActivated, this, &msgboxBody::onLickActivited, Qt::DirectConnection);
}

msgboxBody::~msgboxBody() { delete ui; }

QString msgboxBody::sentence(int msgType, const QString &userName, const QString &deviceId, const QString &likeName) {
  // Type 101 takes the shared wording; every other type takes the cancelled one. %1 is both the
  // user link's target and its text, %2 the device link's target and %3 its shown nickname; a user
  // named a<b becomes user(a&lt;b).
  const QString text =
      msgType == 101
          ? tr("<html><head/><body><p><span style=\" font-family:'Arial'; font-size:12pt; color:#666666;\">The user "
               "</span><a href=\"user(%1)\"><span style=\" font-size:12pt; text-decoration: underline; "
               "color:#48a5fa;\">%1</span></a><span style=\" font-family:'Arial'; font-size:12pt; color:#666666;\"> "
               "has share the device </span><a href=\"device(%2)\"><span style=\" font-size:12pt; "
               "text-decoration: underline; color:#48a5fa;\">%3</span></a><span style=\" font-family:'Arial'; "
               "font-size:12pt; color:#666666;\"> to you</span></p></body></html>")
          : tr("<html><head/><body><p><span style=\" font-family:'Arial'; font-size:12pt; color:#666666;\">The user "
               "</span><a href=\"user(%1)\"><span style=\" font-size:12pt; text-decoration: underline; "
               "color:#48a5fa;\">%1</span></a><span style=\" font-family:'Arial'; font-size:12pt; color:#666666;\"> "
               "has cancelled the share of device </span><a href=\"device(%2)\"><span style=\" font-size:12pt; "
               "text-decoration: underline; color:#48a5fa;\">%3</span></a></p></body></html>");
  // The names are outside text: escaped before they go into the markup.
  return text.arg(userName.toHtmlEscaped(), deviceId.toHtmlEscaped(), likeName.toHtmlEscaped());
}

void msgboxBody::loadData(const QString &like_name, const QString &device_id, const QString &user_name, int msg_type,
                          double create_time, bool is_read, qint64 id) {
  // The names are kept for the link slot; the time label shows only hh:mm:ss because the day is on
  // the group. setMessage comes last and starts the read timer when is_read is false.
  m_likeName = like_name;
  m_deviceId = device_id;
  m_userName = user_name;
  m_msgType = msg_type;
  m_createTime = create_time;
  ui->label->setText(like_name);
  ui->label_2->setText(messageLocalTime(create_time).toString(QStringLiteral("hh:mm:ss")));
  ui->label_3->setText(sentence(msg_type, user_name, device_id, like_name));
  if (!is_read) qCDebug(lcMessages) << "********************** false read  system msg *******************************";
  setMessage(id, is_read);
}

void msgboxBody::timerEvent(QTimerEvent *event) {
  qCDebug(lcMessages) << "********************** false read  system msg ********************timer->timerId():"
                      << event->timerId() << "  ___checkVisableTimer:" << checkVisableTimer;
  if (checkVisableTimer != 0 && event->timerId() == checkVisableTimer)
    qCDebug(lcMessages) << "********************** false read  system msg ******************************* m_msgID = "
                        << m_msgID;
  // The base alone decides whether the event is the read timer; this override only logs.
  messageEntryBase::timerEvent(event);
}

void msgboxBody::paintEvent(QPaintEvent *event) {
  if (m_read && m_repaint)
    qCDebug(lcMessages)
        << "********************** msgboxBody::paintEvent(QPaintEvent *event) *******************************";
  messageEntryBase::paintEvent(event);
}

messageReadThread *msgboxBody::makeReadThread(qint64 id) const {
  // A new parentless thread on each call; the base connects its finished signal to deleteLater and
  // starts it.
  auto *t = new COrvaSysPushSetRead_Multi_Thread(nullptr);
  t->m_id = id;
  return t;
}

void msgboxBody::onLickActivited(QString target) {
  // Example: user(bob) has the name user, which holds a u, so the user's information opens;
  // device(x1) does not, so the device's opens. The text in parentheses is not read.
  if (target.left(target.indexOf(QLatin1Char('('))).contains(QLatin1Char('u')))
    emit featureAsks::instance()->userInformation(m_userName, this);
  else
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
  // One entry per record, each added at the end of the column in the given order; an empty list
  // adds nothing.
  for (const msgInfo &m : records) {
    auto *entry = new msgboxBody(this);
    entry->loadData(m.like_name, m.device_id, m.user_name, m.msg_type, m.create_time, m.is_read, m.id);
    addEntry(entry, ui->verticalLayout);
  }
}

QList<msgboxBody *> msgBoxBodyGroup::entries() const {
  QList<msgboxBody *> out;
  // The cast holds because appendList adds only msgboxBody entries.
  for (messageEntryBase *e : entryWidgets()) out << static_cast<msgboxBody *>(e);
  return out;
}
