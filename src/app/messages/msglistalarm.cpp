#include "messages/msglistalarm.h"
#include "core/kit/applog.h"

#include <QDebug>

#include "core/hub/orvadevice.h"
#include "ui_msglistalarm.h"

getPushMsgListThread::getPushMsgListThread(const QString &deviceId, QObject *parent)
    : messagePageThread(kPageSize, parent), m_deviceId(deviceId), m_idUtf8(deviceId.toUtf8()) {}

int getPushMsgListThread::fetch(int page, int *total, int *count) {
  InfList *list = nullptr;
  const int r = COrvaGetPushList(m_idUtf8.constData(), page, kPageSize, &list);
  if (r != 0 || !list) {
    if (list) COrvaFreeGetPushList(&list);
    return r != 0 ? r : -1;
  }
  // Never more than a page, whatever the block says.
  const int n = qBound(0, int(list->num), kPageSize);
  const MsgInf *recs = ORVA_INFLIST_RECORDS(list, MsgInf);
  for (int i = 0; i < n; ++i) records.append(recs[i]);
  *total = list->totalnum;
  *count = n;
  qCDebug(lcMessages) << "getPushMsgListThread page:" << page << "totalnum:" << list->totalnum << "num:" << n;
  COrvaFreeGetPushList(&list);
  return 0;
}

MsgList_alarm::MsgList_alarm(orvaDevice *device, QWidget *parent) : messageListBase(parent), ui(new Ui::MsgList_alarm) {
  ui->setupUi(this);
  m_pages = new getPushMsgListThread(device ? device->m_devID : QString(), this);
  attach(ui->stackedWidget, ui->scrollArea, ui->scrollAreaWidgetContents, ui->verticalLayout, ui->label_2,
         tr("No alarm message"), tr("The alarm messages could not be loaded: %1"), m_pages);
}

MsgList_alarm::~MsgList_alarm() { delete ui; }

QList<msgBoxBodyGroup2 *> MsgList_alarm::groups() const {
  QList<msgBoxBodyGroup2 *> out;
  for (messageDayGroup *g : dayGroups()) out << static_cast<msgBoxBodyGroup2 *>(g);
  return out;
}

int MsgList_alarm::buildFetchedPage() {
  QList<msgInfo2> infos;
  infos.reserve(m_pages->records.size());
  for (const MsgInf &r : qAsConst(m_pages->records)) infos.append(msgInfo2::fromRecord(r));
  m_pages->records.clear();
  return groupRecords<msgInfo2, msgBoxBodyGroup2>(infos);
}
