/*
 * Same scheme as the alarm list, for the account's system messages. getsysMsgListThread::run
 * fetches page m_page, up to ten records, into records. msgList_sysytem attaches it to
 * messageListBase and builds msgBoxBodyGroup day groups from each page. Its show and hide handlers
 * look at the view again once the list has loaded.
 */
#include "messages/msglistsystem.h"
#include "core/kit/applog.h"

#include <QDebug>

#include "core/hub/apptimeouts.h"
#include "core/hub/camsdata.h"
#include "ui_msglistsystem.h"

getsysMsgListThread::getsysMsgListThread(QObject *parent) : messagePageThread(kPageSize, parent) {}

void getsysMsgListThread::run() {
  // Emptied first, so a run that fails or returns early leaves no page.
  records.clear();
  ++m_runs;
  // The counter moves on before the call: a page that fails is not asked for again.
  ++m_page;
  // Without the service addresses the call would go nowhere.
  if (camsData *hub = camsData::m_currentData)
    if (!hub->waitAddressReady(orva::app::addressWaitMs())) return;
  InfList *list = nullptr;
  // On failure, a block that was still returned is freed before returning.
  if (COrvaGetSysPushList("", m_page, kPageSize, &list) != 0 || !list) {
    if (list) COrvaFreeGetSysPushList(&list);
    return;
  }
  // Only the first successful page sets the total; -1 means not known yet.
  if (m_totalNum == -1) m_totalNum = list->totalnum;
  qCDebug(lcMessages) << "getsysMsgListThread page:" << m_page;
  qCDebug(lcMessages) << "getsysMsgListThread list->num:" << list->num;
  // Never more than a page, whatever the block says.
  const int n = qBound(0, int(list->num), kPageSize);
  // m_getCount adds up the records received across every run.
  m_getCount += n;
  const PushMsgInfo *recs = ORVA_INFLIST_RECORDS(list, PushMsgInfo);
  for (int i = 0; i < n; ++i) records.append(recs[i]);
  // The records were copied, so the block can be freed.
  COrvaFreeGetSysPushList(&list);
}

msgList_sysytem::msgList_sysytem(QWidget *parent) : messageListBase(parent), ui(new Ui::msgList_sysytem) {
  ui->setupUi(this);
  m_pages = new getsysMsgListThread(this);
  attach(ui->stackedWidget, ui->scrollArea, ui->scrollAreaWidgetContents, ui->verticalLayout_2, m_pages);
  qCDebug(lcMessages) << "msgList_sysytem::msgList_sysytem(QWidget *parent) :  init++++++";
}

msgList_sysytem::~msgList_sysytem() { delete ui; }

QList<msgBoxBodyGroup *> msgList_sysytem::groups() const {
  QList<msgBoxBodyGroup *> out;
  // The cast holds because groupRecords builds only msgBoxBodyGroup groups here.
  for (messageDayGroup *g : dayGroups()) out << static_cast<msgBoxBodyGroup *>(g);
  return out;
}

int msgList_sysytem::buildFetchedPage() {
  QList<msgInfo> infos;
  infos.reserve(m_pages->records.size());
  for (const PushMsgInfo &r : qAsConst(m_pages->records)) infos.append(msgInfo::fromRecord(r));
  groupRecords<msgInfo, msgBoxBodyGroup>(infos);
  return infos.size();
}

void msgList_sysytem::logPageBuilt() { qCDebug(lcMessages) << "resultlist num : " << m_pages->records.size(); }

void msgList_sysytem::showEvent(QShowEvent *event) {
  // m_loaded is read before the base handler runs, so the first show, which loads the list, does
  // not also call onValueChange. Every later show does.
  const bool again = m_loaded;
  messageListBase::showEvent(event);
  if (again) onValueChange();
}

void msgList_sysytem::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  // Once the list has loaded, hiding it also makes onValueChange look at the view.
  if (m_loaded) onValueChange();
}
