#include "replay/sdcardreplay.h"

#include <QDateTime>
#include <QToolButton>

#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "orva/device_api.h"
#include "orva/video.h"

namespace {

constexpr uint32_t kPageSize = 20;
constexpr size_t kShortPage = 10;  // a page with fewer records is the last

}  // namespace

// ---- getRecordListThread ----

getRecordListThread::getRecordListThread(orvaDevice *device, const QDate &day, QObject *parent)
    : recordListThread(parent),
      m_handle(device ? device->m_handle.load() : nullptr),
      m_day(day),
      m_nextStart(QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch()) {
  if (m_handle && globalData::m_data) globalData::m_data->appendLock(m_handle);
}

getRecordListThread::~getRecordListThread() {
  wait();
  if (m_handle && globalData::m_data) globalData::m_data->removeLock(m_handle);
}

void getRecordListThread::run() {
  if (!m_handle) return;
  for (;;) {
    orva_reclist_rsp page{};
    ++m_pages;
    if (COrvaRecList(m_handle, 0, 1, kPageSize, m_nextStart, &page) != 0) return;
    const size_t n = std::min<size_t>(page.rec_lists_count, sizeof(page.rec_lists) / sizeof(page.rec_lists[0]));
    if (n == 0) return;
    lock();
    for (size_t i = 0; i < n; ++i) {
      const orva_rec_segment &seg = page.rec_lists[i];
      m_found.append(recordInfo{seg.start_time, qint32(seg.length), qint32(seg.record_type)});
    }
    unlock();
    emit foundData();
    if (n < kShortPage) return;
    const auto &last = page.rec_lists[n - 1];
    const qint64 next = last.start_time + qint64(last.length);
    if (next <= m_nextStart) return;
    m_nextStart = next;
    if (QDateTime::fromSecsSinceEpoch(next).date() > m_day) return;
  }
}

// ---- startReplayThread ----

startReplayThread::startReplayThread(orvaDevice *device, qint64 start, decodeWidget *surface, QObject *parent)
    : QThread(parent), m_device(device), m_start(start), m_surface(surface), m_use(device) {}

startReplayThread::~startReplayThread() { wait(); }

void startReplayThread::run() { m_result = m_device->startReplay(m_start, 1, m_surface, m_error, m_cancel); }

// ---- SDCardReplay ----

SDCardReplay::SDCardReplay(orvaDevice *device, const QDate &day, QWidget *parent)
    : replayDialog(device, day, parent, new sdCardReplaySlider(nullptr), 1) {
  setObjectName(QStringLiteral("SDCardReplay"));
  buildForm();
  connect(m_closeButton, &QToolButton::clicked, this, &QDialog::reject);
}

SDCardReplay::~SDCardReplay() {
  stopPartPlay();
  // Nothing writes into the surface once it goes: a start still on its way starts no pump.
  if (m_device) m_device->detachSurface(m_surface);
}

void SDCardReplay::onDeviceLost() {
  // Inside the device's logout: stop reading before the session goes.
  stopPartPlay();
  if (m_device) m_device->detachSurface(m_surface);
}

bool SDCardReplay::ensureConnected() {
  if (!m_device || !m_hub) return false;
  if (m_device->m_connected) return true;
  if (m_device->m_isLocal) {
    getUserNameAndPasswordDialog ask(this);
    return ask.exec() == QDialog::Accepted && m_device->login(ask.getUserName(), ask.getPassword(), this, true);
  }
  return m_device->login(m_hub->getUserId(), m_hub->getPassword(), this, true);
}

recordListThread *SDCardReplay::makeListThread() {
  // The list comes from the device: log in first (the login shows why it failed).
  if (!ensureConnected()) return nullptr;
  return new getRecordListThread(m_device, m_day, this);
}

bool SDCardReplay::startSegment(qint64 time) {
  if (!ensureConnected()) return false;  // the login said why
  m_surface->startPlay(m_device);
  auto *worker = new startReplayThread(m_device, time, m_surface, nullptr);
  if (!runBlocking(worker, m_surface)) {
    // The wait was cut short: a start that still succeeds must not feed this surface, and
    // nothing waits for the device here.
    worker->m_cancel->store(true);
    m_device->detachSurface(m_surface);
    releaseWhenDone(worker);
    m_surface->stopPlay();
    return false;
  }
  const bool ok = worker->m_result;
  delete worker;
  // A refused start (the device's error text is not shown): the dialog stays idle.
  if (!ok) m_surface->stopPlay();
  return ok;
}

void SDCardReplay::stopSegment() {
  // The pump ends (a short join); "RecStop" goes out on the device's lane, in order before
  // a next segment's start, without waiting.
  if (m_device) m_device->stopReplay();
  m_surface->stopPlay();
}

bool SDCardReplay::startSegmentSound() {
  if (!m_device || !m_device->startAudio(m_surface, false)) return false;
  m_surface->playSound();
  return true;
}

void SDCardReplay::stopSegmentSound() {
  m_surface->stopSound();
  if (m_device) m_device->stopAudio(this, false);
}
