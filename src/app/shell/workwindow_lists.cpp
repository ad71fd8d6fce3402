// The work area's device lists: the list kinds of the combo box, cloud lists page by page,
// the LAN list from a search, paging by scrolling, the reloads, and playing a device.
#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/layoutitems.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/slicedbuild.h"
#include "core/kit/waiting.h"
#include "discovery/localsearchthread.h"
#include "live/playwidget.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "ui_workwindow.h"
#include "usercentre/getdevicelistthread.h"

void workwindow::setMode(int mode) {
  for (playwidget *t : qAsConst(m_tiles))
    if (t) t->closePlay(false);
  for (int i = ui->comboBox->count() - 1; i >= 0; --i) ui->comboBox->removeItem(i);
  switch (mode) {
    case 3:
      ui->comboBox->addItem(tr("My Devices"), 1);
      ui->comboBox->addItem(tr("Devices shared to me"), 2);
      ui->comboBox->addItem(tr("Collection equipment"), 4);
      ui->comboBox->addItem(tr("Public device"), 3);
      break;
    case 2: ui->comboBox->addItem(tr("Local device"), 6); break;
    case 1: ui->comboBox->addItem(tr("Public device"), 3); break;
    default: break;
  }
}

void workwindow::UpDataDevList(int index) {
  if (index == -1) return;
  m_localForced = m_publicForced = false;
  onComboBoxCurrentIndexChanged(index);
}

void workwindow::onComboBoxCurrentIndexChanged(int index) { loadList(index); }

int workwindow::kindOfIndex(int index) const {
  if (index < 0 || index >= ui->comboBox->count()) return 0;
  return ui->comboBox->itemData(index).toInt();
}

void workwindow::clearStrip() {
  // A LAN search still under way belongs to the list being left: its overlay closes, and
  // the search is let go (see loadList).
  if (m_searchOverlay) m_searchOverlay->close();
  m_searchOverlay = nullptr;
  delete m_localBuild;
  m_pullNext = m_fillNext = false;
  m_entries.clear();
  // A page still on its way fills only its own list: it goes by itself, unwaited for.
  releaseWhenDone(m_listThread, this);
  m_listThread = nullptr;
  removeLayoutItems(ui->horizontalLayout_4, 1);
}

void workwindow::loadList(int index) {
  m_lastPagePos = m_lastPageMax = 0;
  if (m_extraPageShown) {
    ui->stackedWidget->setCurrentIndex(0);
    m_extraPageShown = false;
  }
  if (!isVisible()) return;
  clearStrip();
  int kind = kindOfIndex(index);
  if (m_localForced)
    kind = 6;
  else if (m_publicForced)
    kind = 3;
  m_listKind = kind;
  if (m_oneLocalSearch) {
    m_oneLocalSearch = false;
    kind = 6;
  }
  qCDebug(lcDevice) << "_____________________________________________type1111:" << m_listKind;
  qCDebug(lcDevice) << "_____________________________________________type2222:" << kind;
  if (kind != 6) {
    m_listThread = new getDeviceListThread(kind, this);
    connect(m_listThread, &QThread::finished, this, &workwindow::onThreadFinished);
    updateData();
    return;
  }
  auto *search = new localSearchThread(this);
  QPointer<loadingWidget> overlay = new loadingWidget(ui->frame_2);
  overlay->setGeometry(ui->frame_2->contentsRect());
  connect(search, &QThread::finished, overlay, &loadingWidget::onThreadFinished);
  m_searchOverlay = overlay;
  search->start(QThread::InheritPriority);
  overlay->exec();
  // Listed only while the strip is still this search's: another list asked for in the very
  // turn of the loop that brought the search's end takes the strip all the same.
  const bool finished = overlay && overlay->finishedByThread() && m_searchOverlay == overlay;
  delete overlay;
  if (!finished) {
    // Cut short (another list was asked for meanwhile, or the overlay closed): the search
    // goes by itself, unwaited for, and what it finds is not listed.
    releaseWhenDone(search, this);
    return;
  }
  search->wait();  // it ended: at once
  // A LAN may answer with up to a thousand devices: their entries are made a slice at a
  // time, so the window keeps painting (the next list load stops it).
  const QList<deviceInfo> results = search->results;
  delete search;
  if (!camsData::m_currentData) return;
  m_localBuild = new slicedBuild(
      results.size(),
      [this, results](int i) {
        camsData *hub = camsData::m_currentData;
        const deviceInfo &d = results.at(i);
        // Shown (polished) within the slice, not all at once by the layout.
        if (hub) addEntry(6, hub->getDevice(d.deviceId, d.sn, d.deviceType, d.channelNum, d.ip, d.port))->show();
      },
      this);
  m_localBuild->start();
}

bool workwindow::localListBuilding() const { return m_localBuild && !m_localBuild->isDone(); }

OrvaDeviceInfo *workwindow::addEntry(int kind, orvaDevice *device) {
  auto *entry = new OrvaDeviceInfo(kind, device, ui->scrollAreaWidgetContents);
  ui->horizontalLayout_4->insertWidget(ui->horizontalLayout_4->count() - 1, entry);
  m_entries.append(entry);
  connect(entry, &OrvaDeviceInfo::selected, this, &workwindow::onInfoSelected);
  connect(entry, &OrvaDeviceInfo::doubleClicked, this, &workwindow::onInfoDoubleClicked);
  connect(entry, &OrvaDeviceInfo::needRemove, this, &workwindow::onNeedRemove);
  if (kind != 6) connect(entry, &OrvaDeviceInfo::UpdateDeviceList, this, &workwindow::UpDateDeviceListChang);
  if (kind != 6 && kind != 3) connect(entry, &OrvaDeviceInfo::DelShareDev, this, &workwindow::onNeedRemove);
  return entry;
}

void workwindow::updateData() {
  getDeviceListThread *t = m_listThread;
  // Not before the last page was taken (its finished() may still be on its way).
  if (!t || t->isRunning() || t->pageUnread) return;
  loadingWidget overlay(ui->scrollArea);
  overlay.setGeometry(ui->scrollArea->contentsRect());
  connect(t, &QThread::finished, &overlay, &loadingWidget::onThreadFinished);
  t->pageUnread = true;
  t->start(QThread::InheritPriority);
  m_inPage = true;
  overlay.exec();
  m_inPage = false;
  armNextPage();
}

void workwindow::armNextPage() {
  // Armed once the page's busy loop has ended, never inside it: whatever the caller does
  // right after (another list, say) comes first.
  if (m_inPage || !(m_pullNext || m_fillNext)) return;
  QPointer<getDeviceListThread> pager(m_listThread);
  if (m_pullNext) {
    // A short public page (offline devices are not shown) pulls the next one, unless
    // another list was loaded meanwhile.
    QTimer::singleShot(1, this, [this, pager] {
      if (pager && pager == m_listThread) updateData();
    });
  } else {
    // A strip wide enough for every entry has no end to scroll to: the next page comes at
    // once.
    QTimer::singleShot(0, this, [this, pager] {
      if (pager && pager == m_listThread && ui->scrollArea->isVisible() &&
          ui->horizontalLayout_4->sizeHint().width() <= ui->scrollArea->viewport()->width())
        updateData();
    });
  }
  m_pullNext = m_fillNext = false;
}

void workwindow::onThreadFinished() {
  getDeviceListThread *t = m_listThread;
  if (!t || (sender() && sender() != t)) return;
  // finished() is sent while the thread still counts as running: from the signal it is
  // only finishing, and the wait is short. A direct call never waits for a page.
  if (!sender() && t->isRunning()) return;
  t->wait();
  camsData *hub = camsData::m_currentData;
  const int n = t->devList.size();
  int publicSeen = 0;
  for (const DevInf &r : qAsConst(t->devList)) {
    if (r.get_type == 3) {
      ++publicSeen;
      if (publicSeen == n && ui->horizontalLayout_4->count() < 6 && t->hasMore()) m_pullNext = true;
      if (!r.online) continue;
    }
    if (hub) addEntry(m_listKind, hub->getDevice(r));
  }
  t->clearList();
  ui->scrollAreaWidgetContents->updateGeometry();
  if (!t->hasMore()) {
    // Every page fetched, or a page failed: what came stays.
    m_listThread = nullptr;
    delete t;
  } else {
    m_fillNext = true;
  }
  armNextPage();
  qCDebug(lcDevice) << "chang m_BlUpdataList = true";
}

// ---- paging by scrolling ----

void workwindow::wheelEvent(QWheelEvent *event) {
  m_wheelUp = event->angleDelta().y() > 0;
  QFrame::wheelEvent(event);
}

bool workwindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == ui->scrollArea->viewport() && event->type() == QEvent::Wheel) {
    // The strip has no vertical range: a wheel turn moves it sideways.
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPoint d = wheel->angleDelta();
    const int delta = qAbs(d.y()) >= qAbs(d.x()) ? d.y() : d.x();
    m_wheelUp = delta > 0;
    QScrollBar *bar = ui->scrollArea->horizontalScrollBar();
    bar->setValue(bar->value() - delta * bar->singleStep() / 40);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void workwindow::onValueChange() {
  QScrollBar *bar = ui->scrollArea->horizontalScrollBar();
  bar->setValue(bar->value() + (m_wheelUp ? -9 : 9));
  maybeFetchNextPage();
}

void workwindow::onStripScrolled(int) { maybeFetchNextPage(); }

void workwindow::maybeFetchNextPage() {
  QScrollBar *bar = ui->scrollArea->horizontalScrollBar();
  const int pos = bar->value(), max = bar->maximum();
  getDeviceListThread *t = m_listThread;
  if (pos < max || pos <= m_lastPagePos || max <= m_lastPageMax || !t || t->isRunning() || !t->hasMore()) return;
  m_lastPagePos = pos;
  m_lastPageMax = max;
  updateData();
}

void workwindow::onScrollAreaValueChanged(int) {}

// ---- reloads and switches ----

void workwindow::MyCollectDevice() {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Local login can't operate!"), QMessageBox::Ok);
    return;
  }
  m_lastPagePos = m_lastPageMax = 0;
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("Public device"));
  m_publicForced = true;
  m_localForced = false;
  loadList(ui->comboBox->currentIndex());
}

void workwindow::FriendsShare() {
  if (!m_data || !m_data->isLogined()) {
    ui->stackedWidget->setCurrentIndex(0);
    return;
  }
  m_lastPagePos = m_lastPageMax = 0;
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("Local device"));
  m_localForced = true;
  m_publicForced = false;
  loadList(ui->comboBox->currentIndex());
}

void workwindow::on_label_22_linkActivated(QString) {
  m_lastPagePos = m_lastPageMax = 0;
  m_oneLocalSearch = true;
  loadList(ui->comboBox->currentIndex());
}

void workwindow::UpDateDeviceListChang() {
  qCDebug(lcDevice) << "UpDateDeviceListChang __________________________ 22222222222222222222222";
  loadList(ui->comboBox->currentIndex());
}

void workwindow::onUpdateList() {
  qCDebug(lcDevice) << "UpDateDeviceListChang __________________________ 1111111111111111111111";
  loadList(ui->comboBox->currentIndex());
}

void workwindow::updateList() { QTimer::singleShot(0, this, &workwindow::onUpdateList); }

void workwindow::showEvent(QShowEvent *event) {
  if (m_firstShow) {
    m_firstShow = false;
    QTimer::singleShot(0, this, &workwindow::onUpdateList);
  }
  QFrame::showEvent(event);
}

void workwindow::UpdataMyDevList() {
  ui->stackedWidget->setCurrentIndex(0);
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("My Devices"));
  m_localForced = m_publicForced = false;
  loadList(0);
}

// ---- selection and play ----

void workwindow::onInfoSelected() {
  auto *from = qobject_cast<OrvaDeviceInfo *>(sender());
  for (OrvaDeviceInfo *e : qAsConst(m_entries)) e->setSelected(e == from);
}

void workwindow::onInfoDoubleClicked() {
  auto *entry = qobject_cast<OrvaDeviceInfo *>(sender());
  if (!entry || !entry->m_device) return;
  orvaDevice *d = entry->m_device;
  if (!d->m_isLocal && d->m_online == 0) return;
  playwidget *t = m_selected;
  if (!t) return;
  if (!t->isPlaying()) {
    if (checkHasPlayed(entry, false)) return;
  } else {
    if (t->isStarting()) return;
    if (t->m_device && t->m_device->m_devID == d->m_devID) return;
    if (checkHasPlayed(entry, false)) return;
    t->closePlay(false);
  }
  t->startPlay(d, false, false);
}

bool workwindow::checkHasPlayed(OrvaDeviceInfo *entry, bool close) {
  for (playwidget *t : qAsConst(m_tiles)) {
    if (!t || !t->m_device || !entry || !entry->m_device) continue;
    if (t->m_device->m_devID != entry->m_device->m_devID || !t->isPlaying() || t->isStarting()) continue;
    if (!close) {
      t->startShake();
      return true;
    }
    setCurrentSelection(t);
    return !t->closePlay(false);
  }
  return false;
}
