/*
 * Implements the shared paging of a device card page. The first show schedules loadData, which
 * replaces the pager and fetches its first page; scrolling near the bottom fetches further pages
 * while the pager has more. Each page's records arrive in onThreadFinished, where the accepted
 * ones become cards from makeCard in the flow layout. m_fetching and the pager's running state
 * keep fetches from overlapping.
 */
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
  // delete waits for the pager's thread, because its destructor calls wait(), so no run() outlives
  // the page.
  listThread = nullptr;
}

void deviceCardPage::attach(QScrollArea *area, QWidget *contents) {
  m_area = area;
  m_contents = contents;
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &deviceCardPage::onScrollAreaValueChange);
  // attach must run before the first load, since onThreadFinished uses flowLayout and m_contents
  // without checks.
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
  if (!firstShown) {
    firstShown = true;
    // The zero-delay timer lets the show event return before the blocking fetch starts.
    QTimer::singleShot(0, this, &deviceCardPage::loadData);
  }
  QWidget::showEvent(event);
}

void deviceCardPage::loadData() {
  if (!m_data || (listThread && listThread->isRunning()) || m_fetching) return;
  clearBoxList();
  delete listThread;
  // A new pager carries no paging or duplicate state over from the old one.
  listThread = new getDeviceListThread(m_getType, this);
  connect(listThread, &QThread::finished, this, &deviceCardPage::onThreadFinished);
  updateData();
}

void deviceCardPage::updateData() {
  if (!listThread || listThread->isRunning() || m_fetching) return;
  m_fetching = true;
  ++m_requests;
  // m_fetching stays set for the whole blocking run, so scroll, show or reload calls arriving
  // meanwhile return early.
  runBlocking(listThread, m_area);
  m_fetching = false;
}

void deviceCardPage::onScrollAreaValueChange(int value) {
  // Being within 10 pixels of the maximum counts as the end: with a maximum of 500, values from
  // 490 up fetch.
  if (value + 10 < m_area->verticalScrollBar()->maximum()) return;
  if (!listThread || listThread->isRunning() || m_fetching) return;
  if (!listThread->hasMore()) return;
  updateData();
}

void deviceCardPage::onThreadFinished() {
  // A finished signal from a pager that has already been replaced is ignored.
  if (!listThread || sender() != listThread) return;
  if (clearBeforeFill) {
    removeAllCards();
    clearBeforeFill = false;
  }
  const QList<DevInf> records = listThread->devList;
  // The records are copied out before clearList, so the pager starts its next page with an empty
  // list.
  listThread->clearList();
  for (const DevInf &r : records) {
    if (!accepts(r)) continue;
    flowLayout->setContentsMargins(0, 0, 0, 0);
    orvaDevice *device = m_data->getDevice(r);
    QWidget *card = makeCard(device, m_contents);
    flowLayout->addWidget(card);
  }
  // updateGeometry lets the scroll area take the new rows, which moves the scrollbar maximum used
  // by the end check.
  m_contents->updateGeometry();
}

void deviceCardPage::removeAllCards() { removeLayoutItems(flowLayout); }

void deviceCardPage::removeCard(QWidget *card) {
  if (!card || flowLayout->indexOf(card) < 0) return;
  flowLayout->removeWidget(card);
  // The card is hidden at once and deleted later, so it can be removed from within its own signal
  // handlers.
  card->hide();
  card->deleteLater();
}
