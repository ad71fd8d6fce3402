// The tile's stream life: start, outcome, close, lost session and reconnect, sound and
// talk. The controls, pointer and drops are in playwidget_controls.cpp.
#include "live/playwidget.h"

#include <QAction>
#include <QDebug>
#include <QFontMetrics>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "core/hub/camsdata.h"
#include "core/hub/devicekind.h"
#include "core/hub/devicethreads.h"
#include "core/hub/globaldata.h"
#include "core/hub/sessionlane.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/waiting.h"
#include "core/media/decodewidget.h"
#include "core/startup/programend.h"
#include "live/imagebackgroundbutton.h"
#include "live/ptzcontrol.h"
#include "live/selectchannelwidget.h"
#include "orva/device_api.h"

QList<playwidget *> playwidget::widgetList;

// ---- startViewPlayThread ----

startViewPlayThread::startViewPlayThread(orvaDevice *device, decodeWidget *surface, orvaDevice::ClientType client,
                                         orvaDevice::VQ quality, orvaDevice::VSTRM stream, bool &flag, QObject *parent)
    : QThread(parent),
      m_device(device),
      m_widget(surface),
      m_client(client),
      m_quality(quality),
      m_stream(stream),
      m_flag(flag) {}

startViewPlayThread::~startViewPlayThread() { wait(); }

void startViewPlayThread::run() {
  m_result = m_device->startVideo(m_client, m_quality, m_stream, m_widget, m_flag, m_error, m_cancel);
}

// ---- playwidget: construction and destruction ----

playwidget::playwidget(QWidget *owner, unsigned int index, const int &dense, QAction *first, QAction *second,
                       QWidget *parent)
    : QFrame(parent), m_index(index), m_owner(owner), m_dense(dense), m_firstAction(first), m_secondAction(second) {
  setObjectName(QStringLiteral("playwidget_%1").arg(index));
  setAcceptDrops(true);
  // The program's end closes every tile.
  static const bool endStep = (onProgramEnd(2, &playwidget::closeAll), true);
  Q_UNUSED(endStep);
  widgetList.append(this);
  setMouseTracking(true);
  setStyleSheet(QStringLiteral("playwidget{background:lightgray}QToolButton{color:white}"));
  setFrameShape(QFrame::Box);
  setFocusPolicy(Qt::ClickFocus);
  buildControls();
  if (camsData *hub = camsData::m_currentData) {
    connect(hub, &camsData::closeSounds, this, &playwidget::stopSound);
    connect(hub, &camsData::closeTalks, this, &playwidget::stopTalk);
  }
}

void playwidget::closeAll() {
  // The program ends: every tile stops at once, without a busy overlay's loop; a reconnect
  // still armed finds the program ending and goes.
  const QList<playwidget *> tiles = widgetList;
  for (playwidget *t : tiles)
    if (widgetList.contains(t)) t->closePlay(true);
}

playwidget::~playwidget() {
  // Whoever listened may be going too (the work area's own teardown): nothing is announced
  // from here on.
  blockSignals(true);
  dropPending();
  abandonStart();
  closePlay(true);
  dropPending();
  wipeLanLogin();
  widgetList.removeAll(this);
}

void playwidget::showNotice(const QString &text) {
  if (!isVisible()) return;
  const QRect r = contentsRect();
  const int w = QFontMetrics(QToolTip::font()).horizontalAdvance(text);
  const QPoint at((r.left() + r.right()) / 2 - w / 2 - 10, (r.top() + r.bottom()) / 2 - 30);
  QToolTip::showText(mapToGlobal(at), text, this);
}

void playwidget::wipeLanLogin() {
  // Overwrite the characters in place before letting the strings go.
  if (!m_lanPassword.isEmpty()) m_lanPassword.fill(QChar(0));
  m_lanPassword.clear();
  m_lanPassword.squeeze();
  m_lanUser.clear();
}

void playwidget::dropPending() {
  if (!m_pendingDevice) return;
  orvaDevice *device = m_pendingDevice;
  m_pendingDevice = nullptr;
  disconnect(device, &orvaDevice::loginFinished, this, &playwidget::onLoginFinished);
  if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
}

// ---- start ----

bool playwidget::startPlay(orvaDevice *device, bool reconnect, bool record) {
  camsData *hub = camsData::m_currentData;
  // Nothing starts while the program ends.
  if (m_device || !device || !hub || programEnding()) return false;
  m_quality = 51;
  m_device = hub->getDevice(device);
  m_surface->setStatus(tr("Connecting..."));
  bool ok = false;
  if (device->m_connected || reconnect) {
    ok = device->m_connected;
  } else if (device->m_isLocal) {
    getUserNameAndPasswordDialog ask(this);
    if (ask.exec() == QDialog::Accepted) {
      wipeLanLogin();
      m_lanUser = ask.getUserName();
      m_lanPassword = ask.getPassword();
      ok = device->login(m_lanUser, m_lanPassword, this, true);
    }
  } else {
    ok = device->login(hub->getUserId(), hub->getPassword(), this, true);
  }
  // The device may have been attached and dropped meanwhile (nested loops): only this
  // start's reference is ours to drop.
  if (!ok || !stillHas(device)) {
    if (m_device == device) {
      m_device = nullptr;
      hub->freeDevice(device);
    }
    m_surface->setStatus(QString());
    updateToolButtons();
    return false;
  }
  connect(device, &orvaDevice::likeChanged, this, &playwidget::stateChanged);
  connect(device, &orvaDevice::likeNameChanged, this, &playwidget::stateChanged);
  m_surface->startPlay(device);
  m_recordOnStart = record;
  if (!reconnect)
    m_reconnectCount = -1;
  else if (m_reconnectCount < 0)
    m_reconnectCount = 0;
  m_startThread = new startViewPlayThread(device, m_surface, orvaDevice::ClientType_PC, orvaDevice::VQ_Normal,
                                          orvaDevice::VSTRM_Main, m_scratchFlag, this);
  connect(m_startThread, &QThread::finished, this, &playwidget::onThreadFinishd, Qt::QueuedConnection);
  m_startThread->start(QThread::InheritPriority);
  updateToolButtons();
  emit stateChanged();
  return false;
}

void playwidget::onThreadFinishd() {
  startViewPlayThread *t = m_startThread;
  if (!m_device || !t) return;
  t->wait();
  orvaDevice *device = m_device;
  bool success = device->m_connected && t->m_result;
  if (t->m_result && !device->m_connected) {
    device->stopVideo();
    success = false;
  }
  const QString error = t->m_error;
  const bool stillConnected = device->m_connected;
  m_startThread = nullptr;
  delete t;
  if (success) {
    m_playing = true;
    m_surface->setStatus(QString());
    connect(device, &orvaDevice::logined, this, &playwidget::onCamLoginOut, Qt::DirectConnection);
    connect(m_surface, &decodeWidget::imageReady, this, &playwidget::onUpdateImage, Qt::UniqueConnection);
    if (device->m_deviceType == 1 && device->m_handle) {
      orvavideo *handle = device->m_handle;
      // The queue counts the handle it sends on until it is gone.
      m_ptz = new ptzQueue([handle](int command) { return COrvaPtzCtrl(handle, 0, uint32_t(command), 0, 0); }, handle);
    }
    if (deviceKindOf(device->m_deviceType).hasChannels()) {
      m_picker = new selectChannelWidget(int(m_index), this);
      m_picker->setCursor(Qt::ArrowCursor);
      m_picker->setChannelNum(device->m_channelNum);
      m_picker->setSelectChannel(m_surface->channelList());
      const QRect r = contentsRect();
      m_picker->setGeometry(QRect(QPoint(r.left(), r.top()), QPoint(r.left() + r.width() / 30 + 9, r.bottom() - 40)));
    }
    // A reconnect of a recording tile records again.
    if (m_recordOnStart) setRecordChecked(true);
    updateToolButtons();
    emit stateChanged();
    return;
  }
  startFailed(device, error, stillConnected);
}

void playwidget::startFailed(orvaDevice *device, const QString &error, bool stillConnected) {
  disconnect(device, &orvaDevice::likeChanged, this, &playwidget::stateChanged);
  disconnect(device, &orvaDevice::likeNameChanged, this, &playwidget::stateChanged);
  m_device = nullptr;
  if (m_reconnectCount < 0) {
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
  } else {
    ++m_reconnectCount;
    armReconnect(device, m_recordOnStart);  // the tile's reference passes to the reconnect
  }
  m_surface->stopPlay();
  m_surface->setStatus(QString());
  if (m_pendingDevice) showLost();
  unsetCursor();
  m_zone = 4;
  if (!m_pendingDevice) wipeLanLogin();
  updateToolButtons();
  emit stateChanged();
  showNotice(stillConnected ? error : tr("The connection has been disconnected"));
}

void playwidget::onUpdateImage() {
  disconnect(m_surface, &decodeWidget::imageReady, this, &playwidget::onUpdateImage);
  if (m_device) m_device->setImage(m_surface->getImage());
}

void playwidget::armReconnect(orvaDevice *device, bool record) {
  if (m_pendingDevice) {
    dropPending();
    m_reconnectCount = 0;
  }
  m_pendingDevice = device;
  m_pendingRecord = record;
  QTimer::singleShot(2000, this, &playwidget::doreconnect);
}

void playwidget::abandonStart() {
  startViewPlayThread *t = m_startThread;
  if (!t) return;
  m_startThread = nullptr;
  disconnect(t, &QThread::finished, this, &playwidget::onThreadFinishd);
  orvaDevice *device = t->m_device;
  device->m_startAbandoned = true;
  t->m_cancel->store(true);
  // The start finds its surface detached and starts no pump (a stream it got is stopped
  // on the lane); the thread keeps the device alive until it ended.
  device->detachSurface(m_surface);
  camsData *hub = camsData::m_currentData;
  if (hub) hub->getDevice(device);
  auto settled = std::make_shared<bool>(false);
  connect(t, &QThread::finished, t, [device, settled] {
    if (*settled) return;
    *settled = true;
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
  });
  if (t->isFinished()) {
    *settled = true;
    if (hub) hub->freeDevice(device);
  }
  releaseWhenDone(t, this);
}

void playwidget::endPtz() {
  if (!m_ptz) return;
  // Never waits here: a command stuck on a silent camera ends on the queue's own thread,
  // and the queue keeps the handle counted until it is gone.
  m_ptz->retire({});
  m_ptz = nullptr;
}

// ---- close ----

bool playwidget::closePlay(bool isauto) {
  unsetCursor();
  // A user's (or the work area's) close also ends a reconnection still trying.
  if (!isauto && m_pendingDevice) {
    dropPending();
    m_surface->setStatus(QString());
    if (!m_device) wipeLanLogin();
  }
  if (!m_device) return false;
  orvaDevice *device = m_device;
  disconnect(device, &orvaDevice::likeChanged, this, &playwidget::stateChanged);
  disconnect(device, &orvaDevice::likeNameChanged, this, &playwidget::stateChanged);
  disconnect(device, &orvaDevice::logined, this, &playwidget::onCamLoginOut);
  disconnect(m_surface, &decodeWidget::imageReady, this, &playwidget::onUpdateImage);
  // A start still on its way settles by itself.
  abandonStart();
  stopTalk();
  stopSound();
  // The recording is finished before the stream goes.
  setRecordChecked(false);
  m_playing = false;
  delete m_picker;
  m_picker = nullptr;
  m_prevButton->hide();
  m_nextButton->hide();
  endPtz();
  m_ptzActive = false;
  m_oneChannelFull = false;
  updateToolButtons();
  // The tile stops reading first: the pump ends (a short join) and the device is told
  // without waiting, in order with what it was sent before. A close the user or the work
  // area asked for stops on a worker behind the busy overlay.
  camsData *hub = camsData::m_currentData;
  if (isauto) {
    device->stopVideo();
  } else {
    // The overlay's loop may see the tile closed, or gone: the device outlives it.
    if (hub) hub->getDevice(device);
    QPointer<playwidget> self(this);
    auto *stop = new stopViewPlayThread(device, this);
    runBlocking(stop, this);
    // A tile that went meanwhile closed itself, and its worker went with it.
    if (!self) {
      if (hub) hub->freeDevice(device);
      return true;
    }
    delete stop;
  }
  device->detachSurface(m_surface);
  m_surface->stopPlay();
  m_surface->setStatus(QString());
  unsetCursor();
  m_zone = 4;
  if (m_sdAction) {
    m_sdAction->setChecked(true);
    m_qualityTextButton->setText(m_sdAction->text());
  }
  if (m_device == device) {
    m_device = nullptr;
    if (hub) hub->freeDevice(device);
  }
  // The reference held across the overlay's loop.
  if (!isauto && hub) hub->freeDevice(device);
  // The typed LAN password lives only as long as the tile may reconnect with it.
  if (!m_pendingDevice) wipeLanLogin();
  updateToolButtons();
  emit stateChanged();
  return true;
}

// ---- lost session and reconnect ----

void playwidget::onCamLoginOut(bool login) {
  // Connected while playing only; it runs inside the device's logout, before the session
  // goes: the tile stops reading here and never waits.
  if (login || !m_device) return;
  if (m_startThread) {
    // The start is settled first, as a failed one (its session is gone); the thread ends by
    // itself.
    orvaDevice *device = m_device;
    abandonStart();
    startFailed(device, QString(), false);
  }
  if (!m_device) {
    closePlay(true);
  } else if (m_playing && !programEnding()) {
    orvaDevice *device = m_device;
    if (m_pendingDevice) {
      dropPending();
      m_reconnectCount = 0;
    }
    if (camsData::m_currentData) camsData::m_currentData->getDevice(device);
    // Armed before closing, so the close keeps the LAN login for the reconnect.
    m_pendingDevice = device;
    m_pendingRecord = m_recordButton->isChecked() || m_surface->isRecording();
    closePlay(true);
    showLost();
    QTimer::singleShot(2000, this, &playwidget::doreconnect);
  } else {
    closePlay(true);
  }
  showNotice(tr("The connection has been disconnected"));
}

void playwidget::showLost() {
  // Said over the picture while the tile tries again, and after it gave up, until the
  // next start.
  m_surface->setStatus(tr("The connection has been disconnected"));
}

void playwidget::doreconnect() {
  orvaDevice *device = m_pendingDevice;
  camsData *hub = camsData::m_currentData;
  if (!device || !hub) return;
  if (m_device || programEnding()) {
    dropPending();
    return;
  }
  connect(device, &orvaDevice::loginFinished, this, &playwidget::onLoginFinished,
          Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  if (device->m_isLocal)
    device->loginBackground(m_lanUser, m_lanPassword, true);
  else
    device->loginBackground(hub->getUserId(), hub->getPassword(), true);
}

void playwidget::onLoginFinished(bool login) {
  auto *device = qobject_cast<orvaDevice *>(sender());
  if (!device) return;
  disconnect(device, &orvaDevice::loginFinished, this, &playwidget::onLoginFinished);
  if (device != m_pendingDevice) return;
  if (login && !m_device) startPlay(device, true, m_pendingRecord);
  // startPlay held its own reference; a failed start re-arms with that one. A failed login
  // ends the reconnection: the tile stays idle and still says the connection was lost.
  if (m_pendingDevice == device) {
    m_pendingDevice = nullptr;
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
  }
  if (!m_device && !m_pendingDevice) wipeLanLogin();
}

// ---- sound and talk ----

void playwidget::startSound() {
  if (m_soundOn || !m_device || !m_playing) return;
  orvaDevice *device = m_device;
  if (camsData::m_currentData) camsData::m_currentData->requestSound();
  // Without an output the sound plays nowhere (the surface logs why).
  m_surface->OpenOutputDevice();
  // The busy overlay's loop may see the tile closed: keep the device alive across it.
  camsData *hub = camsData::m_currentData;
  if (hub) hub->getDevice(device);
  const bool ok = device->startAudio(m_surface, this, true);
  const bool kept = stillHas(device) && m_playing;
  if (ok && !kept) device->stopAudio(this, true);
  if (hub) hub->freeDevice(device);
  if (!ok || !kept) {
    // A failed start leaves no open output behind.
    m_surface->CloseOutputDevice();
    return;
  }
  m_soundButton->setToolTip(tr("Stop sound"));
  m_soundButton->setIcon(
      QIcon(m_talking ? QStringLiteral(":/images/soundtalk.png") : QStringLiteral(":/images/soundopen.png")));
  m_surface->playSound();
  m_soundOn = true;
}

void playwidget::stopSound() {
  if (!m_soundOn) return;
  m_soundOn = false;
  m_surface->CloseOutputDevice();
  m_surface->stopSound();
  if (m_device) m_device->stopAudio(m_surface, true);
  m_soundButton->setToolTip(tr("Start sound"));
  m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundoff.png")));
}

void playwidget::startTalk() {
  if (m_talking || !m_device || !m_playing) return;
  orvaDevice *device = m_device;
  std::shared_ptr<sessionLane> lane = device->lane();
  if (!lane) return;
  if (camsData::m_currentData) camsData::m_currentData->requestTalk();
  camsData *hub = camsData::m_currentData;
  if (hub) hub->getDevice(device);
  // In its turn on the session's lane (after a stop given before it); the worker counts
  // the handle while it lives.
  orvavideo *handle = lane->handle();
  auto *t = new COrvaStartTalkback_Multi_Thread(handle, 0, nullptr, std::move(lane));
  const bool done = runBlocking(t, this);
  int result = -1;
  if (done) {
    result = t->m_result;
    delete t;
  } else {
    // Still running: it lets its handle go when it ends.
    releaseWhenDone(t);
  }
  const bool kept = stillHas(device) && m_playing;
  if (result == 0 && !kept) device->stopTalk(this);
  if (hub) hub->freeDevice(device);
  if (result != 0 || !kept) return;
  m_surface->setTalkActive(true);
  // Without a microphone nothing is captured (the surface logs why).
  m_surface->starttalkback();
  m_talkButton->setToolTip(tr("Stop talk"));
  m_talkButton->setIcon(QIcon(QStringLiteral(":/images/talkon.png")));
  if (m_soundOn) m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundtalk.png")));
  m_talking = true;
}

void playwidget::stopTalk() {
  if (!m_talking) return;
  m_talking = false;
  m_surface->setTalkActive(false);
  m_surface->stoptalkback();
  if (m_device) m_device->stopTalk(this);
  m_talkButton->setToolTip(tr("Start talk"));
  m_talkButton->setIcon(QIcon(QStringLiteral(":/images/talkoff.png")));
  if (m_soundOn) m_soundButton->setIcon(QIcon(QStringLiteral(":/images/soundopen.png")));
}

// ---- members without a caller ----

void playwidget::onShowTextHaha() { showNotice(tr("Will open soon")); }

bool playwidget::startSoundBack() { return false; }
