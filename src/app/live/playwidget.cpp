#include "live/playwidget.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <memory>

#include "core/hub/camsdata.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/waiting.h"
#include "device/devicethreads.h"
#include "live/decodewidget.h"

// ---- startViewPlayThread ----

startViewPlayThread::startViewPlayThread(orvaDevice *device, decodeWidget *surface, orvaDevice::ClientType client,
                                         orvaDevice::VQ quality, orvaDevice::VSTRM stream, bool &flag,
                                         QObject *parent)
    : QThread(parent), m_device(device), m_widget(surface), m_client(client), m_quality(quality), m_stream(stream),
      m_flag(flag) {}

startViewPlayThread::~startViewPlayThread() { wait(); }

void startViewPlayThread::run() {
  m_result = m_device->startVideo(m_client, m_quality, m_stream, m_widget, m_flag, m_error);
}

// ---- playwidget ----

playwidget::playwidget(QWidget *owner, unsigned int index, const int &dense, QAction *first, QAction *second,
                       QWidget *parent)
    : QFrame(parent), m_index(index), m_owner(owner), m_dense(dense), m_firstAction(first), m_secondAction(second) {
  setObjectName(QStringLiteral("playwidget_%1").arg(index));
  setStyleSheet(QStringLiteral("playwidget{background:lightgray}QToolButton{color:white}"));
  setFrameShape(QFrame::Box);
  setFocusPolicy(Qt::ClickFocus);
  auto *layout = new QVBoxLayout(this);
  // The selection border shows around the surface.
  layout->setContentsMargins(2, 2, 2, 2);
  m_surface = new decodeWidget(this);
  m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(m_surface);
  m_fullButton = new QToolButton(this);
  m_fullButton->setObjectName(QStringLiteral("toolButton_fullScreen"));
  m_fullButton->setIcon(QIcon(QStringLiteral(":/images/45_47.png")));
  m_fullButton->setAutoRaise(true);
  m_fullButton->setToolTip(tr("Full screen"));
  m_fullButton->hide();
  connect(m_fullButton, &QToolButton::clicked, this, &playwidget::fullScreen);
}

playwidget::~playwidget() {
  if (m_pendingDevice) {
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(m_pendingDevice);
    m_pendingDevice = nullptr;
  }
  abandonStart();
  closePlay(true);
}

void playwidget::showNotice(const QString &text) {
  if (!isVisible()) return;
  const QRect r = contentsRect();
  const int w = QFontMetrics(QToolTip::font()).horizontalAdvance(text);
  const QPoint at((r.left() + r.right()) / 2 - w / 2 - 10, (r.top() + r.bottom()) / 2 - 30);
  QToolTip::showText(mapToGlobal(at), text, this);
}

void playwidget::updateControls() {
  m_fullButton->setVisible(m_playing);
  m_surface->setStatus(m_device && !m_playing ? tr("Connecting...") : QString());
  update();
}

bool playwidget::startPlay(orvaDevice *device, bool reconnect, bool record) {
  camsData *hub = camsData::m_currentData;
  if (m_device || !device || !hub) return false;
  m_quality = 51;
  m_device = hub->getDevice(device);
  bool ok = false;
  if (device->m_connected || reconnect) {
    ok = device->m_connected;
  } else if (device->m_isLocal) {
    getUserNameAndPasswordDialog ask(this);
    if (ask.exec() == QDialog::Accepted) {
      m_lanUser = ask.getUserName();
      m_lanPassword = ask.getPassword();
      ok = device->login(m_lanUser, m_lanPassword, this, true);
    }
  } else {
    ok = device->login(hub->getUserId(), hub->getPassword(), this, true);
  }
  // The device may have been attached and dropped meanwhile (nested loops): only this
  // start's reference is ours to drop.
  if (!ok) {
    if (m_device == device) {
      m_device = nullptr;
      hub->freeDevice(device);
    }
    updateControls();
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
  updateControls();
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
    connect(device, &orvaDevice::logined, this, &playwidget::onCamLoginOut, Qt::DirectConnection);
    updateControls();
    emit stateChanged();
    return;
  }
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
  updateControls();
  emit stateChanged();
  showNotice(stillConnected ? error : tr("The connection has been disconnected"));
}

void playwidget::armReconnect(orvaDevice *device, bool record) {
  if (m_pendingDevice) {
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(m_pendingDevice);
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
  // The thread keeps the device alive until it ended; a stream it did start is stopped
  // (the device being logged out, that only stops the pump and records the owed stop).
  camsData *hub = camsData::m_currentData;
  if (hub) hub->getDevice(device);
  t->setParent(nullptr);
  auto settled = std::make_shared<bool>(false);
  auto settle = [t, device, settled] {
    if (*settled) return;
    *settled = true;
    t->wait();
    if (t->m_result) device->stopVideo();
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
    t->deleteLater();
  };
  connect(t, &QThread::finished, t, settle);
  if (t->isFinished()) settle();
}

bool playwidget::closePlay(bool isauto) {
  unsetCursor();
  if (!m_device) return false;
  orvaDevice *device = m_device;
  disconnect(device, &orvaDevice::likeChanged, this, &playwidget::stateChanged);
  disconnect(device, &orvaDevice::likeNameChanged, this, &playwidget::stateChanged);
  disconnect(device, &orvaDevice::logined, this, &playwidget::onCamLoginOut);
  // A start still on its way settles by itself.
  abandonStart();
  m_playing = false;
  m_surface->stopPlay();
  if (isauto) {
    device->stopVideo();
  } else {
    stopViewPlayThread t(device, this);
    if (!runBlocking(&t, this)) t.wait();
  }
  if (m_device == device) {
    m_device = nullptr;
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
  }
  updateControls();
  emit stateChanged();
  return true;
}

void playwidget::onCamLoginOut(bool login) {
  if (login || !m_device) return;
  if (m_playing) {
    orvaDevice *device = m_device;
    if (camsData::m_currentData) camsData::m_currentData->getDevice(device);
    armReconnect(device, false);
    closePlay(true);
  } else {
    closePlay(true);
  }
  showNotice(tr("The connection has been disconnected"));
}

void playwidget::doreconnect() {
  orvaDevice *device = m_pendingDevice;
  camsData *hub = camsData::m_currentData;
  if (!device || !hub) return;
  if (m_device) {
    m_pendingDevice = nullptr;
    hub->freeDevice(device);
    return;
  }
  connect(device, &orvaDevice::loginFinished, this, &playwidget::onLoginFinished, Qt::QueuedConnection);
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
  if (m_pendingDevice == device) {
    m_pendingDevice = nullptr;
    if (camsData::m_currentData) camsData::m_currentData->freeDevice(device);
  }
}

void playwidget::setSelect(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  update();
}

void playwidget::startShake() {
  setSelect(true);
  if (m_shake) return;
  m_shake = new QPropertyAnimation(this, "pos", this);
  const QPoint p = pos();
  m_shake->setDuration(400);
  m_shake->setKeyValueAt(0, p);
  m_shake->setKeyValueAt(0.2, p + QPoint(-6, 0));
  m_shake->setKeyValueAt(0.4, p + QPoint(6, 0));
  m_shake->setKeyValueAt(0.6, p + QPoint(-4, 0));
  m_shake->setKeyValueAt(0.8, p + QPoint(4, 0));
  m_shake->setKeyValueAt(1, p);
  connect(m_shake, &QPropertyAnimation::finished, this, [this] {
    m_shake->deleteLater();
    m_shake = nullptr;
  });
  m_shake->start();
}

void playwidget::mousePressEvent(QMouseEvent *event) {
  setFocus(Qt::MouseFocusReason);
  if (!m_selected) emit clicked();
  QFrame::mousePressEvent(event);
}

void playwidget::mouseDoubleClickEvent(QMouseEvent *event) {
  if (contentsRect().contains(event->pos())) emit doubleclicked();
  QFrame::mouseDoubleClickEvent(event);
}

void playwidget::focusInEvent(QFocusEvent *event) {
  if (!m_selected) emit clicked();
  QFrame::focusInEvent(event);
}

void playwidget::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  m_fullButton->move(width() - m_fullButton->sizeHint().width() - 4, 4);
  m_fullButton->raise();
}

void playwidget::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(QPen(m_selected ? QColor(22, 121, 214) : QColor(120, 120, 120), m_selected ? 2 : 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
