/*
 * Fetches the alarm list one page per thread run and turns each page into day groups.
 * getPushMsgListThread::run asks the cloud for page m_page of one device, or of every device, and
 * copies up to a page of records into records. MsgList_alarm hands the thread to messageListBase
 * through attach. After each run, buildFetchedPage converts the records to msgInfo2 and groups
 * them by day.
 */
#include "messages/msglistalarm.h"
#include "core/kit/applog.h"

#include <QDebug>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "ui_msglistalarm.h"

getPushMsgListThread::getPushMsgListThread(const QString &deviceId, QObject *parent)
    : messagePageThread(kPageSize, parent), m_deviceId(deviceId) {}

void getPushMsgListThread::run() {
  // The page is emptied first, so a run that fails or returns early leaves no records.
  records.clear();
  ++m_runs;
  qCDebug(lcMessages) << "void alarm getPushMsgListThread::run() --------------m_deviceId:" << m_deviceId;
  // The counter moves on before the call: a page that fails is not asked for again.
  ++m_page;
  qCDebug(lcMessages) << "====================================$$$$$$$$$$$$$$$$$$$$$:" << m_deviceId;
  // Without the service addresses the call would go nowhere.
  if (camsData *hub = camsData::m_currentData)
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) return;
  InfList *list = nullptr;
  const QByteArray id = m_deviceId.toUtf8();
  // A failed call may still return a block, and that block is freed here.
  if (COrvaGetPushList(id.constData(), m_page, kPageSize, &list) != 0 || !list) {
    if (list) COrvaFreeGetPushList(&list);
    return;
  }
  qCDebug(lcMessages) << "getPushMsgListThread page:" << m_page;
  qCDebug(lcMessages) << "getPushMsgListThread list->totalnum:" << list->totalnum;
  qCDebug(lcMessages) << "getPushMsgListThread list->num:" << list->num;
  // Only the first successful page sets the total; -1 means it is not known yet.
  if (m_totalNum == -1) m_totalNum = list->totalnum;
  // Never more than a page, whatever the block says.
  const int n = qBound(0, int(list->num), kPageSize);
  // m_getCount adds up the records received across every run.
  m_getCount += n;
  qCDebug(lcMessages) << "getPushMsgListThread m_getCount:" << m_getCount;
  const MsgInf *recs = ORVA_INFLIST_RECORDS(list, MsgInf);
  for (int i = 0; i < n; ++i) records.append(recs[i]);
  // The records were copied into records, so the block can be freed here.
  COrvaFreeGetPushList(&list);
}

MsgList_alarm::MsgList_alarm(orvaDevice *device, QWidget *parent) : messageListBase(parent), ui(new Ui::MsgList_alarm) {
  ui->setupUi(this);
  // Without a device the id is empty, and the thread then asks for every device's messages.
  m_pages = new getPushMsgListThread(device ? device->m_devID : QString(), this);
  attach(ui->stackedWidget, ui->scrollArea, ui->scrollAreaWidgetContents, ui->verticalLayout, m_pages);
}

MsgList_alarm::~MsgList_alarm() { delete ui; }

QList<msgBoxBodyGroup2 *> MsgList_alarm::groups() const {
  QList<msgBoxBodyGroup2 *> out;
  // The cast holds because groupRecords builds only msgBoxBodyGroup2 groups in this list.
  for (messageDayGroup *g : dayGroups()) out << static_cast<msgBoxBodyGroup2 *>(g);
  return out;
}

int MsgList_alarm::buildFetchedPage() {
  QList<msgInfo2> infos;
  infos.reserve(m_pages->records.size());
  for (const MsgInf &r : qAsConst(m_pages->records)) infos.append(msgInfo2::fromRecord(r));
  // Returns how many entries this page added; an empty page returns 0.
  groupRecords<msgInfo2, msgBoxBodyGroup2>(infos);
  return infos.size();
}

void MsgList_alarm::logValueChange(int value, int maximum) {
  qCDebug(lcMessages) << " alarm before updateData onValueChange():" << value
                      << "    m_scrollbar->maximum():" << maximum;
}
