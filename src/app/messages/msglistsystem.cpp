#include "messages/msglistsystem.h"
#include "core/kit/applog.h"

#include <QDebug>

#include "ui_msglistsystem.h"

getsysMsgListThread::getsysMsgListThread(QObject *parent) : messagePageThread(kPageSize, parent) {}

int getsysMsgListThread::fetch(int page, int *total, int *count) {
  InfList *list = nullptr;
  const int r = COrvaGetSysPushList("", page, kPageSize, &list);
  if (r != 0 || !list) {
    if (list) COrvaFreeGetSysPushList(&list);
    return r != 0 ? r : -1;
  }
  const int n = qBound(0, int(list->num), kPageSize);
  const PushMsgInfo *recs = ORVA_INFLIST_RECORDS(list, PushMsgInfo);
  for (int i = 0; i < n; ++i) records.append(recs[i]);
  *total = list->totalnum;
  *count = n;
  qCDebug(lcMessages) << "getsysMsgListThread page:" << page << "num:" << n;
  COrvaFreeGetSysPushList(&list);
  return 0;
}

msgList_sysytem::msgList_sysytem(QWidget *parent) : messageListBase(parent), ui(new Ui::msgList_sysytem) {
  ui->setupUi(this);
  m_pages = new getsysMsgListThread(this);
  attach(ui->stackedWidget, ui->scrollArea, ui->scrollAreaWidgetContents, ui->verticalLayout_2, ui->label_2,
         tr("No system message"), tr("The system messages could not be loaded: %1"), m_pages);
}

msgList_sysytem::~msgList_sysytem() { delete ui; }

QList<msgBoxBodyGroup *> msgList_sysytem::groups() const {
  QList<msgBoxBodyGroup *> out;
  for (messageDayGroup *g : dayGroups()) out << static_cast<msgBoxBodyGroup *>(g);
  return out;
}

int msgList_sysytem::buildFetchedPage() {
  QList<msgInfo> infos;
  infos.reserve(m_pages->records.size());
  for (const PushMsgInfo &r : qAsConst(m_pages->records)) infos.append(msgInfo::fromRecord(r));
  m_pages->records.clear();
  return groupRecords<msgInfo, msgBoxBodyGroup>(infos);
}
