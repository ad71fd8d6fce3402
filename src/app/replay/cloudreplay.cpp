#include "replay/cloudreplay.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWaitCondition>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "orva/cloud.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/protocol_constants.h"

namespace {

constexpr int kPageSize = 20;
constexpr int kLastPageMax = 9;          // a page this short is the last
constexpr qint64 kSliceMs = 10;          // pacing sleeps in slices this long
constexpr unsigned long kIdleUs = 2000;  // an empty queue is looked at again after this
constexpr int kPumpStopMs = 2000;        // bound of a pump's stop

// A text of a fixed-size field of a library record (not necessarily terminated).
QByteArray fieldText(const char *field, size_t size) { return QByteArray(field, int(qstrnlen(field, uint(size)))); }

qint64 steadyUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Never 0: 0 means "nothing handed on yet".
qint64 steadyMs() { return steadyUs() / 1000 + 1; }

}  // namespace

// ---- getCloudRecordListThread ----

getCloudRecordListThread::getCloudRecordListThread(const QString &deviceId, const QDate &day, QObject *parent)
    : recordListThread(parent),
      m_deviceId(deviceId),
      m_dayStart(QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch()) {}

getCloudRecordListThread::~getCloudRecordListThread() { wait(); }

int getCloudRecordListThread::pagePauseMs() {
  static const int ms = [] {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("ORVA_REPLAY_PAGE_PAUSE_MS", &ok);
    return ok && v >= 0 ? v : 200;
  }();
  return ms;
}

void getCloudRecordListThread::run() {
  const QByteArray id = m_deviceId.toUtf8();
  int page = 1, loaded = 0, total = -1;
  for (;;) {
    InfList *list = nullptr;
    ++m_pages;
    const int r = COrvaDeviceGetCloudRecordInfo(id.constData(), 1, page, kPageSize, &list, double(m_dayStart));
    if (r != 0 || !list) {
      if (list) COrvaFreeDeviceGetCloudRecordInfo(&list);
      return;
    }
    if (total < 0) total = int(list->totalnum);
    const int n = std::max(0, int(list->num));
    if (n > 0) {
      const CloudRecordInf *recs = ORVA_INFLIST_RECORDS(list, CloudRecordInf);
      lock();
      // Start and length are both milliseconds, as the timeline counts.
      for (int i = 0; i < n; ++i)
        m_found.append(recordInfo{qint64(recs[i].start_time), recs[i].time_len, recs[i].record_type});
      unlock();
      emit foundData();
    }
    msleep(ulong(pagePauseMs()));
    COrvaFreeDeviceGetCloudRecordInfo(&list);
    if (n <= kLastPageMax) return;
    ++page;
    loaded += n;
    if (loaded >= total) return;
  }
}

// ---- startCloudReplayThread ----

startCloudReplayThread::startCloudReplayThread(cloudReplay *dialog, qint64 time, QObject *parent)
    : QThread(parent),
      m_dialog(dialog),
      m_deviceId(dialog && dialog->device() ? dialog->device()->m_devID.toUtf8() : QByteArray()),
      m_time(time) {}

startCloudReplayThread::~startCloudReplayThread() { wait(); }

bool startCloudReplayThread::abandon() {
  QMutexLocker lock(&m_mutex);
  m_abandoned = true;
  return !m_done;
}

void startCloudReplayThread::run() {
  orva_cloud_reader *reader = nullptr;
  cloudReaderTicket *ticket = nullptr;
  const bool ok = cloudReplay::startColodReplay(m_dialog, m_deviceId, m_time, &reader, &ticket);
  QMutexLocker lock(&m_mutex);
  m_done = true;
  if (m_abandoned) {
    // Nobody takes it any more.
    lock.unlock();
    if (reader) OrvaCloudUninit(reader);
    delete ticket;
    return;
  }
  m_result = ok;
  m_reader = reader;
  m_ticket = ticket;
}

// ---- pacing and pumps ----

qint64 recordPacer::holdFor(uint32_t ts, qint64 now) {
  if (m_prevTs == 0 || m_prevHand == 0 || ts <= m_prevTs) return 0;
  const qint64 step = qint64(ts - m_prevTs);
  if (step > maxJumpMs) {
    // A jump in the recording: hand on at once and start pacing afresh.
    m_sum = 0;
    return 0;
  }
  const qint64 wait = step - (now - m_prevHand);
  m_sum += wait;
  if (m_sum <= 0) return 0;
  const qint64 hold = m_sum;
  m_sum = 0;
  return hold;
}

cloudPumpThread::cloudPumpThread(orva_cloud_reader *reader, decodeWidget *surface, bool video, QObject *parent)
    : QThread(parent), m_reader(reader), m_surface(surface), m_video(video) {}

cloudPumpThread::~cloudPumpThread() {
  m_stop.store(true);
  wait();
}

void cloudPumpThread::run() {
  m_pacer.reset();
  while (!m_stop.load()) {
    orva_cloud_av_data *rec = m_video ? OrvaCloudReadVideo(m_reader) : OrvaCloudReadAudio(m_reader);
    if (!rec) {
      // Woken by the next record; a stop is seen within the wait's bound. A playback that
      // has ended has nothing more to wait for.
      if (OrvaCloudWait(m_reader, m_video ? ORVA_CLOUD_WAIT_VIDEO : ORVA_CLOUD_WAIT_AUDIO, int(kSliceMs)) < 0)
        usleep(kIdleUs);
      continue;
    }
    const qint64 taken = steadyMs();
    const qint64 hold = m_pacer.holdFor(rec->timestamp, taken);
    // Sleep in short slices up to the record's time, so a stop is seen at once; the time
    // it was due (not when the sleep happened to end) is what the next record is paced
    // from, so sleeping late does not add up.
    const qint64 dueUs = (taken - 1 + hold) * 1000;
    for (qint64 left = dueUs - steadyUs(); hold > 0 && left > 0 && !m_stop.load(); left = dueUs - steadyUs())
      usleep(ulong(std::min(left, kSliceMs * 1000)));
    m_pacer.handed(rec->timestamp, hold > 0 ? taken + hold : steadyMs());
    if (m_video && m_surface && !m_stop.load()) {
      orva_av_data frame{};
      frame.datatype = rec->type;
      frame.timestamp = rec->timestamp;
      frame.len = rec->len;
      frame.data = rec->payload;
      m_surface->receiceData(&frame, 0);
      m_handed.fetch_add(1);
    }
    OrvaCloudDestroyAVData(rec);
  }
}

// ---- cloudReplay ----

cloudReplay::cloudReplay(orvaDevice *device, const QDate &day, QWidget *parent)
    : replayDialog(device, day, parent, new cloudReplaySlider(nullptr), 1000) {
  setObjectName(QStringLiteral("cloudReplay"));
  buildForm();
  m_snapshotButton->setStyleSheet(QStringLiteral("QToolButton{border:0px solid white;border-radius:40px;}"));
  setStyleSheet(QStringLiteral("QToolButton{background:none; border: none; color:white;}"));
  connect(m_closeButton, &QToolButton::clicked, this, &cloudReplay::CloseCloudWin);
}

cloudReplay::~cloudReplay() {
  qCDebug(lcReplay) << "cloudReplay::~cloudReplay()";
  stopPartPlay();
}

void cloudReplay::CloseCloudWin() { close(); }

void cloudReplay::DrawRoundWin() { setMask(roundedMask(size(), 10, 10, 10)); }

QFont cloudReplay::tipFont() const { return font(); }

QString cloudReplay::endpoint() {
  return QString::fromStdString(orva::config_get(ORVA_CFG_APP_CLOUDREC_ENDPOINT, ORVA_CFG_APP_CLOUDREC_ENDPOINT_DEF));
}

QString cloudReplay::endReasonText(int reason) {
  switch (reason) {
    case ORVA_CLOUD_END: return QString();
    case ORVA_CLOUD_ERR_SITE: return tr("This recording is kept in a cloud storage the program cannot read");
    case ORVA_CLOUD_ERR_CONNECT: return tr("The cloud storage could not be reached");
    case ORVA_CLOUD_ERR_STATUS: return tr("The cloud storage refused the recording");
    case ORVA_CLOUD_ERR_STALL: return tr("The cloud storage stopped answering");
    case ORVA_CLOUD_ERR_SLOW: return tr("The cloud storage is sending too slowly");
    case ORVA_CLOUD_ERR_ANSWER: return tr("The cloud storage sent a damaged recording");
    case ORVA_CLOUD_ERR_ARGS: return tr("The recording's storage details are not valid");
    case ORVA_CLOUD_ERR_MEMORY: return tr("Not enough memory to play the recording");
    default: return tr("The recording could not be played");
  }
}

recordListThread *cloudReplay::makeListThread() {
  if (!m_device) return nullptr;
  return new getCloudRecordListThread(m_device->m_devID, m_day, this);
}

void cloudReplay::afterLoad() { startPartPlay(dayStartUnits()); }

bool cloudReplay::startSegment(qint64 time) {
  if (!m_device) return false;
  decodeWidget::streamInfo info;
  // One channel's recording: one decoder that takes every frame, whatever the device type.
  info.deviceType = ORVA_DEVTYPE_CAMERA;
  info.channelNum = 1;
  info.deviceId = m_device->m_devID;
  info.deviceName = m_device->m_likeName;
  m_surface->startStream(info);
  auto *worker = new startCloudReplayThread(this, time, nullptr);
  if (!runBlocking(worker, m_surface)) {
    // The wait was cut short: nothing waits for the cloud here. A reader the worker still
    // opens it closes itself; one it opened already is closed aside.
    if (!worker->abandon()) {
      closeAside(worker->m_reader, worker->m_ticket);
      worker->m_reader = nullptr;
      worker->m_ticket = nullptr;
    }
    releaseWhenDone(worker);
    m_surface->stopPlay();
    return false;
  }
  // The start thread has ended: what it opened is the GUI thread's from now on.
  m_reader = worker->m_reader;
  m_ticket = worker->m_ticket;
  const bool ok = worker->m_result;
  delete worker;
  if (!ok) {
    // The detail request, the reader's creation or its start failed: idle, nothing said.
    if (m_reader) stopColodReplay();
    m_surface->stopPlay();
    return false;
  }
  m_framePump = new cloudGetFrameThread(m_reader, m_surface, nullptr);
  m_audioPump = new cloudGetAudioThread(m_reader, m_surface, nullptr);
  m_framePump->start(QThread::InheritPriority);
  m_audioPump->start(QThread::InheritPriority);
  // A reader that ended while it was being started (a refused store kind ends at once):
  // its callback came before the segment counted as playing, so look once it does.
  QTimer::singleShot(0, this, [this, reader = m_reader] {
    if (reader == m_reader) onReaderEnded(reader, OrvaCloudEndReason(reader));
  });
  return true;
}

bool cloudReplay::startColodReplay(const QPointer<cloudReplay> &dialog, const QByteArray &id, qint64 time,
                                   orva_cloud_reader **readerOut, cloudReaderTicket **ticketOut) {
  *readerOut = nullptr;
  *ticketOut = nullptr;
  CloudRecDetailInf detail{};
  if (COrvaDeviceCloudRecDetailInf(id.constData(), 1, &detail, double(time)) != 0) return false;
  const QByteArray keyId = fieldText(detail.secret_id, sizeof detail.secret_id);
  const QByteArray secret = fieldText(detail.secret_key, sizeof detail.secret_key);
  const QByteArray bucket = fieldText(detail.bucket, sizeof detail.bucket);
  const QByteArray object = fieldText(detail.save_path, sizeof detail.save_path);
  auto *ticket = new cloudReaderTicket;
  ticket->dialog = dialog;
  static orva_cloud_error_cb callback = &cloudReplay::cb;
  orva_cloud_reader *reader = OrvaCloudInit(detail.save_site, keyId.constData(), secret.constData(), &callback, ticket);
  if (!reader) {
    delete ticket;
    return false;
  }
  ticket->reader = reader;
  const QByteArray host = endpoint().toUtf8();
  if (OrvaCloudPlay(reader, detail.pos_offset, bucket.constData(), host.constData(), object.constData()) != 0) {
    OrvaCloudUninit(reader);
    delete ticket;
    return false;
  }
  *readerOut = reader;
  *ticketOut = ticket;
  return true;
}

namespace {
// Closers still running.
QMutex g_closerMutex;
QWaitCondition g_closerDone;
int g_closers = 0;  // g_closerMutex
}  // namespace

void cloudReplay::closeAside(orva_cloud_reader *reader, cloudReaderTicket *ticket, cloudPumpThread *framePump,
                             cloudPumpThread *audioPump) {
  if (!reader && !ticket && !framePump && !audioPump) return;
  {
    QMutexLocker lock(&g_closerMutex);
    ++g_closers;
  }
  std::thread([reader, ticket, framePump, audioPump] {
    // Pumps still reading end first (they look at their stop flag within a slice).
    for (cloudPumpThread *p : {framePump, audioPump})
      if (p) p->wait();
    if (reader) OrvaCloudUninit(reader);
    delete ticket;
    if (framePump || audioPump)
      QMetaObject::invokeMethod(
          qApp,
          [framePump, audioPump] {
            delete framePump;
            delete audioPump;
          },
          Qt::QueuedConnection);
    QMutexLocker lock(&g_closerMutex);
    --g_closers;
    g_closerDone.wakeAll();
  }).detach();
}

int cloudReplay::closersRunning() {
  QMutexLocker lock(&g_closerMutex);
  return g_closers;
}

bool cloudReplay::waitClosers(int ms) {
  QDeadlineTimer deadline(ms);
  QMutexLocker lock(&g_closerMutex);
  while (g_closers > 0)
    if (!g_closerDone.wait(&g_closerMutex, deadline)) break;
  return g_closers == 0;
}

void cloudReplay::stopColodReplay() {
  cloudPumpThread *pumps[2] = {m_framePump, m_audioPump};
  for (cloudPumpThread *p : pumps)
    if (p) p->setStop(true);
  bool stopped = true;
  for (cloudPumpThread *p : pumps)
    if (p) stopped = p->wait(kPumpStopMs) && stopped;
  if (m_framePump) m_handedBefore = m_framePump->handedOn();
  orva_cloud_reader *reader = m_reader;
  cloudReaderTicket *ticket = m_ticket;
  m_reader = nullptr;
  m_ticket = nullptr;
  if (!stopped) {
    // Not seen so far (a pump only sleeps in short slices); rather than wait on the GUI
    // thread, the closer waits for the pumps before it closes the reader.
    qCWarning(lcReplay) << "a cloud replay pump did not stop in time; the reader closes when it ends";
    closeAside(reader, ticket, m_framePump, m_audioPump);
    m_framePump = nullptr;
    m_audioPump = nullptr;
    return;
  }
  delete m_framePump;
  delete m_audioPump;
  m_framePump = nullptr;
  m_audioPump = nullptr;
  // The reader's close may wait for the store: never on this thread.
  closeAside(reader, ticket);
}

void cloudReplay::stopSegment() {
  stopColodReplay();
  m_surface->stopPlay();
}

// Cloud recordings play without sound: the switch only silences the other views.
bool cloudReplay::startSegmentSound() {
  m_surface->playSound();
  return true;
}

void cloudReplay::stopSegmentSound() { m_surface->stopSound(); }

void cloudReplay::cb(void *userdata) {
  qCDebug(lcReplay) << "error cb(void *userdata)";
  auto *ticket = static_cast<cloudReaderTicket *>(userdata);
  if (!ticket) return;
  orva_cloud_reader *reader = ticket->reader;
  const int reason = OrvaCloudEndReason(reader);
  // The dialog is touched only on its own thread; the ticket outlives every callback.
  QPointer<cloudReplay> dialog = ticket->dialog;
  if (!dialog) return;
  QMetaObject::invokeMethod(
      dialog.data(),
      [dialog, reader, reason] {
        if (dialog) dialog->onReaderEnded(reader, reason);
      },
      Qt::QueuedConnection);
}

void cloudReplay::onReaderEnded(orva_cloud_reader *reader, int reason) {
  if (reader != m_reader || !m_playing) return;                          // an earlier segment's reader
  if (reason == ORVA_CLOUD_END || reason == ORVA_CLOUD_PLAYING) return;  // the recording ended
  const QString text = endReasonText(reason);
  stopPartPlay();
  showMessage(text);
}
