// One tile of the work area's live grid: one device's live stream on its own surface.
//
// STAND-IN until the live view lands: the tile's life with a device as the work area and
// the device model rely on it (startPlay with the login, the start worker and its outcome,
// closePlay, the lost session with its reconnect every 2000 ms, selection, the shake, the
// signals), over the counting surface of live/decodewidget.h. No toolbar, sound, talk,
// channel picker, pan/tilt or recording. The live view replaces this file keeping these
// members.
//
// GUI thread only. The tile holds one counted device reference (camsData::getDevice)
// while a device is attached and one while a reconnect is pending, and drops each exactly
// once.
#pragma once

#include <QFrame>
#include <QString>
#include <QThread>

#include "device/orvadevice.h"

class QAction;
class QPropertyAnimation;
class QToolButton;
class decodeWidget;

// The tile's start worker: run() calls orvaDevice::startVideo with the values given and
// keeps its result and error text. The destructor waits.
class startViewPlayThread : public QThread {
  Q_OBJECT
public:
  startViewPlayThread(orvaDevice *device, decodeWidget *surface, orvaDevice::ClientType client,
                      orvaDevice::VQ quality, orvaDevice::VSTRM stream, bool &flag, QObject *parent);
  ~startViewPlayThread() override;

  orvaDevice *m_device;
  decodeWidget *m_widget;
  orvaDevice::ClientType m_client;
  orvaDevice::VQ m_quality;
  orvaDevice::VSTRM m_stream;
  QString m_error;
  bool m_flag;
  bool m_result = false;

protected:
  void run() override;
};

class playwidget : public QFrame {
  Q_OBJECT
public:
  // `owner` the work area, `index` the tile's slot in the grid (kept for its life), `dense`
  // and the two actions are kept and not used, `parent` the grid frame.
  playwidget(QWidget *owner, unsigned int index, const int &dense, QAction *first, QAction *second,
             QWidget *parent);
  ~playwidget() override;

  // Attaches the device (one reference of its own), logs it in when needed (a LAN device
  // asks for its user name and password) and starts its stream; nothing while a device is
  // attached. Always false (callers ignore it).
  bool startPlay(orvaDevice *device, bool reconnect, bool record);
  // Stops everything of the tile, drops its device and emits stateChanged(); false when no
  // device was attached. isauto false stops the stream behind the busy overlay.
  bool closePlay(bool isauto);
  // A device is attached (starting or playing).
  bool isPlaying() const { return m_device != nullptr; }
  // A device is attached and its stream has not started yet.
  bool isStarting() const { return m_device && !m_playing; }
  void setSelect(bool selected);
  bool isSelected() const { return m_selected; }
  // A short shake that shows where a device already plays; selects the tile.
  void startShake();
  decodeWidget *surface() const { return m_surface; }
  // A reconnect is armed (for tests).
  bool reconnectPending() const { return m_pendingDevice != nullptr; }

  // Read by the work area: the slot and the attached device (null while idle).
  const unsigned int m_index;
  orvaDevice *m_device = nullptr;

signals:
  void stateChanged();
  void clicked();
  void doubleclicked();
  void fullScreen();

public slots:
  void closePlay() { closePlay(false); }
  void onThreadFinishd();
  void onCamLoginOut(bool login);
  void doreconnect();
  void onLoginFinished(bool login);

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void showNotice(const QString &text);
  // Ends a start thread that is still running without waiting for it: it settles on its
  // own (a stream it did start is stopped) and holds its own device reference meanwhile.
  void abandonStart();
  void armReconnect(orvaDevice *device, bool record);
  void updateControls();

  decodeWidget *m_surface;
  QToolButton *m_fullButton;
  QWidget *m_owner;
  const int &m_dense;
  QAction *m_firstAction, *m_secondAction;
  startViewPlayThread *m_startThread = nullptr;
  orvaDevice *m_pendingDevice = nullptr;
  bool m_pendingRecord = false;
  bool m_recordOnStart = false;
  int m_reconnectCount = -1;
  int m_quality = 51;
  QString m_lanUser, m_lanPassword;
  bool m_playing = false;
  bool m_selected = false;
  bool m_scratchFlag = false;
  QPropertyAnimation *m_shake = nullptr;
};
