/*
 * Builds alarm-message entries and their day groups from cloud MsgInf records. fromRecord copies
 * each record into msgInfo2, and a group's appendList creates one msgboxBody2 per record. loadData
 * keeps every field, shows the type, the title and the time, and passes the id and read state to
 * messageEntryBase, whose timer marks the message read through COrvaPushSetRead_Multi_Thread.
 */
#include "messages/msgboxbody2.h"
#include "core/kit/applog.h"

#include <QDateTime>
#include <QDebug>

#include "ui_msgboxbody2.h"
#include "ui_msgboxbodygroup2.h"

namespace {

// Reads at most the array's size and stops at a NUL; the bytes are decoded as UTF-8.
QString fieldText(const char *field, size_t size) { return QString::fromUtf8(field, int(qstrnlen(field, uint(size)))); }
#define FIELD(r, f) fieldText((r).f, sizeof((r).f))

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
  // is_read stays an int here; loadData counts any nonzero value as read.
  m.is_read = r.is_read;
  m.msg_type = r.msg_type;
  return m;
}

void COrvaPushSetRead_Multi_Thread::call() { result = COrvaPushSetRead(m_id); }

// ---- msgboxBody2 ----

msgboxBody2::msgboxBody2(QWidget *parent) : messageEntryBase(parent), ui(new Ui::msgboxBody2) { ui->setupUi(this); }

msgboxBody2::~msgboxBody2() { delete ui; }

QString msgboxBody2::typeName(int msgType) {
  // Types 1, 2, 3 and 99 have their own names; any other value, 0 included, gives the generic one.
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
  // Texts of the cloud are shown as they are, never as markup.
  const QString type = typeName(msg_type);
  // The type appears twice: alone in label_4 and in parentheses in label_3, so type 2 gives (Sound
  // detection) in the untranslated text.
  ui->label_4->setText(type);
  ui->label->setText(msg_title);
  ui->label_2->setText(messageLocalTime(create_time).toString(QStringLiteral("hh:mm:ss")));
  ui->label_3->setText(QStringLiteral("(%1)").arg(type));
  setMessage(msg_id, is_read != 0);
}

void msgboxBody2::loadData(const msgInfo2 &m) {
  // The group's overload unpacks msgInfo2 into the long form, in its order of fields.
  loadData(m.device_id, m.msg_title, m.msg_body, m.att_path, m.att_type, m.save_path, m.msg_id, m.create_time,
           m.start_time, m.time_len, m.save_site, m.record_flag, m.att_flag, m.is_read, m.msg_type);
}

messageReadThread *msgboxBody2::makeReadThread(qint64 id) const {
  // Made like the system entry's thread but calling COrvaPushSetRead; the base starts it, and it
  // deletes itself.
  auto *t = new COrvaPushSetRead_Multi_Thread(nullptr);
  t->m_id = id;
  return t;
}

// ---- msgBoxBodyGroup2 ----

msgBoxBodyGroup2::msgBoxBodyGroup2(const QString &day, const QList<msgInfo2> &records, QWidget *parent)
    : messageDayGroup(day, parent), ui(new Ui::msgBoxBodyGroup2) {
  ui->setupUi(this);
  appendList(records);
}

msgBoxBodyGroup2::~msgBoxBodyGroup2() { delete ui; }

void msgBoxBodyGroup2::appendList(const QList<msgInfo2> &records) {
  // One entry per record, each added at the end of the column in the given order.
  for (const msgInfo2 &m : records) {
    auto *entry = new msgboxBody2(this);
    entry->loadData(m);
    addEntry(entry, ui->verticalLayout);
  }
}

QList<msgboxBody2 *> msgBoxBodyGroup2::entries() const {
  QList<msgboxBody2 *> out;
  // The cast holds because appendList adds only msgboxBody2 entries.
  for (messageEntryBase *e : entryWidgets()) out << static_cast<msgboxBody2 *>(e);
  return out;
}
