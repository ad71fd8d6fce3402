#include "usercentre/devicecardpage.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/flowlayout.h"
#include "core/kit/layoutitems.h"
#include "core/kit/waiting.h"
#include "usercentre/getdevicelistthread.h"

deviceCardPage::deviceCardPage(int getType, QWidget *parent)
    : QWidget(parent), m_data(camsData::m_currentData), m_getType(getType) {}

deviceCardPage::~deviceCardPage() {
  // The cards go with their parent after this; the pager, a child too, is waited for.
  delete listThread;
  listThread = nullptr;
}

void deviceCardPage::attach(QScrollArea *area, QWidget *contents) {
  m_area = area;
  m_contents = contents;
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &deviceCardPage::onScrollAreaValueChange);
  connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &deviceCardPage::fillView, Qt::QueuedConnection);
  flowLayout = new FlowLayout(contents, -1, -1, -1);
}

QList<QWidget *> deviceCardPage::cardWidgets() const {
  QList<QWidget *> out;
  if (!flowLayout) return out;
  for (int i = 0; i < flowLayout->count(); ++i)
    if (QWidget *w = flowLayout->itemAt(i)->widget()) out << w;
  return out;
}

bool deviceCardPage::accepts(const DevInf &) const { return true; }

void deviceCardPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!firstShown) {
    firstShown = true;
    QTimer::singleShot(0, this, &deviceCardPage::loadData);
    return;
  }
  QTimer::singleShot(0, this, &deviceCardPage::fillView);
}

void deviceCardPage::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  QTimer::singleShot(0, this, &deviceCardPage::fillView);
}

void deviceCardPage::loadData() {
  if (!m_data || (listThread && listThread->isRunning()) || m_fetching) return;
  delete listThread;
  listThread = new getDeviceListThread(m_getType, this);
  connect(listThread, &QThread::finished, this, &deviceCardPage::onThreadFinished);
  m_ids.clear();
  m_removedSincePage = 0;
  updateData();
}

void deviceCardPage::updateData() {
  if (!listThread || listThread->isRunning() || m_fetching) return;
  // Cards taken out since the last page moved the cloud's list up: the page before is asked
  // again so that no device is skipped (those shown already are not shown twice).
  if (m_removedSincePage > 0 && listThread->nextPage > 1)
    listThread->nextPage = qMax(1, listThread->nextPage - (m_removedSincePage + 9) / 10);
  m_removedSincePage = 0;
  m_fetching = true;
  ++m_requests;
  runBlocking(listThread, m_area);
  m_fetching = false;
  QTimer::singleShot(0, this, &deviceCardPage::fillView);
}

void deviceCardPage::onScrollAreaValueChange(int value) {
  if (value + 10 < m_area->verticalScrollBar()->maximum()) return;
  if (!listThread || listThread->isRunning() || m_fetching) return;
  if (!listThread->hasMore()) return;
  updateData();
}

void deviceCardPage::fillView() {
  // Cards that do not fill the view leave nothing to scroll: the next page comes by itself.
  if (!isVisible() || !listThread || listThread->isRunning() || m_fetching) return;
  if (m_area->verticalScrollBar()->maximum() > 0 || listThread->lastError != 0) return;
  if (!listThread->hasMore()) return;
  updateData();
}

void deviceCardPage::onThreadFinished() {
  if (!listThread || sender() != listThread) return;
  if (clearBeforeFill) {
    removeAllCards();
    clearBeforeFill = false;
  }
  const QList<DevInf> records = listThread->devList;
  listThread->clearList();
  for (const DevInf &r : records) {
    if (!accepts(r)) continue;
    const QString id = QString::fromUtf8(r.device_id, int(qstrnlen(r.device_id, sizeof r.device_id)));
    if (id.isEmpty() || m_ids.contains(id)) continue;
    m_ids.insert(id);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    orvaDevice *device = m_data->getDevice(r);
    QWidget *card = makeCard(device, m_contents);
    flowLayout->addWidget(card);
  }
  m_contents->updateGeometry();
}

void deviceCardPage::removeAllCards() {
  removeLayoutItems(flowLayout);
  m_ids.clear();
}

void deviceCardPage::removeCard(QWidget *card) {
  if (!card || flowLayout->indexOf(card) < 0) return;
  flowLayout->removeWidget(card);
  card->hide();
  card->deleteLater();
  ++m_removedSincePage;
}
