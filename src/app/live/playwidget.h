// One tile of the work area's live grid: one device's live stream on its own surface, with
// the controls laid over it while the pointer is there (snapshot, record, SD-card and cloud
// replay at the right edge; stop, sound, talk, quality and flip, full screen in the bottom
// toolbar; page buttons; the channel picker of a multi-channel device), pan and tilt by
// pointer zones and channel drops.
//
// Life of a stream: startPlay (login when needed, the start worker) -> playing; a lost
// session closes the tile (recording finished), says so over the picture and reconnects
// 2000 ms later with the same device and whether it was recording: a background login,
// then a start. A failed login ends the reconnection (the tile stays idle, still saying
// the connection was lost); a start that fails after the login succeeded tries again
// 2000 ms later, for as long as the device logs in. A user's close (closePlay(false)) or
// the destructor ends it too. Nothing here waits for the device: stops go out on the
// device's lane. At most one tile (or other view) plays sound and at most one talks
// (camsData::requestSound / requestTalk).
//
// GUI thread only. The tile holds one counted device reference (camsData::getDevice)
// while a device is attached and one while a reconnect is pending, and drops each exactly
// once.
#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QThread>

#include "core/hub/orvadevice.h"

class QAction;
class QActionGroup;
class QHBoxLayout;
class QPropertyAnimation;
class QToolButton;
class QVBoxLayout;
class camsData;
class decodeWidget;
class imageBackgroundbutton;
class playWidgetToolBar;
class ptzQueue;
class selectChannelWidget;

// The tile's start worker: run() calls orvaDevice::startVideo with the values given and
// its own copy of `flag` (the value at construction), and keeps its result and error text.
// The destructor waits.
class startViewPlayThread : public QThread {
  Q_OBJECT
 public:
  startViewPlayThread(orvaDevice *device, decodeWidget *surface, orvaDevice::ClientType client, orvaDevice::VQ quality,
                      orvaDevice::VSTRM stream, bool &flag, QObject *parent);
  ~startViewPlayThread() override;

  orvaDevice *m_device;
  decodeWidget *m_widget;
  orvaDevice::ClientType m_client;
  orvaDevice::VQ m_quality;
  orvaDevice::VSTRM m_stream;
  QString m_error;
  bool m_flag;
  bool m_result = false;
  // Set when the tile gave up waiting (the start then feeds no surface).
  orvaDevice::startCancel m_cancel = orvaDevice::newStartCancel();

 protected:
  void run() override;
};

// What the tile's controls show for a given state (pure; tested as a table).
struct tileFacts {
  bool playing = false, hovered = false, dragOver = false;
  bool oneChannelFull = false, ptzActive = false;
  int deviceType = 0;
  int getType = 0;  // orvaDevice::m_getType
  int shareType = 0;
  bool isLocal = false;
  QString ownerName;
  bool accountSignedIn = false;  // camsData::isLogined
  QString accountUser;           // the signed-in account's user name (empty when none)
};
struct tileControls {
  bool snapshot = false, record = false, sdReplay = false, cloudReplay = false;
  bool toolbar = false, pages = false, picker = false, badges = false;
  bool soundTalk = false;  // sound and talk buttons (while the pointer moves over the tile)
  bool pagesKeep = false;  // page buttons keep their state (device type 1)
};

class playwidget : public QFrame {
  Q_OBJECT
 public:
  // `owner` the work area, `index` the tile's slot in the grid (kept for its life), `dense`
  // and the two actions are kept and not used, `parent` the grid frame.
  playwidget(QWidget *owner, unsigned int index, const int &dense, QAction *first, QAction *second, QWidget *parent);
  ~playwidget() override;

  // Attaches the device (one reference of its own), logs it in when needed (a LAN device
  // asks for its user name and password) and starts its stream; nothing while a device is
  // attached. `record` starts recording once the stream plays. Always false (callers
  // ignore it).
  bool startPlay(orvaDevice *device, bool reconnect, bool record);
  // Stops everything of the tile (the recording finished, the stream's stop sent without
  // waiting), drops its device and emits stateChanged(); false when no device was attached.
  // isauto false (the user, the work area) stops the video on a stopViewPlayThread behind
  // the busy overlay, and also ends a reconnection still trying.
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
  bool isSoundOn() const { return m_soundOn; }
  // A typed LAN login is kept for reconnects (tests).
  bool hasLanLogin() const { return !m_lanPassword.isEmpty() || !m_lanUser.isEmpty(); }
  bool isTalking() const { return m_talking; }
  // Recomputes which controls are visible.
  void updateToolButtons();
  // Talk start; the sound and talk starts are slots below.
  void startTalk();
  // Not used: always false.
  bool startSoundBack();

  // Who may use sound, talk and the replays: the device's own account, a LAN device, a
  // device shared with (or collected by) the account without restriction, or a device
  // whose owner is the account signed in now (never a remembered name).
  static bool mayOperate(const tileFacts &f);
  static tileControls controlsFor(const tileFacts &f);
  tileFacts facts() const;

  // Read by the work area: the slot and the attached device (null while idle).
  const unsigned int m_index;
  orvaDevice *m_device = nullptr;
  // Set false by the work area after construction; the tile does not read it.
  bool m_autoConnect = false;

  // Every tile there is (GUI thread); closeAll closes each one's play (the program's end).
  static QList<playwidget *> widgetList;
  static void closeAll();

 signals:
  void stateChanged();
  void clicked();
  void doubleclicked();
  void fullScreen();

 public slots:
  void closePlay() { closePlay(false); }
  void stopSound();
  void startSound();
  void stopTalk();
  void prevoius();
  void next();
  void onLoginFinished(bool login);
  void doreconnect();
  void onTalkButton();
  void onVideoQuality(QAction *action);
  void onCamLoginOut(bool login);
  void onThreadFinishd();
  void onNeedChangeVideoflap();
  void onNeedShowVideoQuityButtons();
  void onNeedFullScreen();
  void onUpdateImage();
  void onSoundButtonClicked();
  void onGetImage();
  void onRecordButton(bool checked);
  void onShowTextHaha();
  void onSDCardReplay();
  void onCloudReplay();
  void onTimeoutOnceShake();
  void exitFullChnoWin();
  void intoFullChnoWin();
  void RecordVideoStopWin();
  void recvResNum(int quality);

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void buildControls();
  void showNotice(const QString &text);
  // Ends a start thread that is still running without waiting for it: it settles on its
  // own (a stream it did start is stopped) and holds its own device reference meanwhile.
  void abandonStart();
  void armReconnect(orvaDevice *device, bool record);
  // The failure path of a start's outcome (the device detached; a reconnect start arms the
  // reconnection again); `error` is the start's text while the device is still connected.
  void startFailed(orvaDevice *device, const QString &error, bool stillConnected);
  // The pan and tilt cursor for a point of the tile, and for a zone (4: the normal one).
  void myUpdateCursor(QPoint point);
  void mySetCursor(int zone);
  // The surface says the device went away (a reconnect armed or ended by a failed login).
  void showLost();
  void dropPending();
  // Overwrites and clears the typed LAN credentials.
  void wipeLanLogin();
  void setRecordChecked(bool on);
  void endPtz();
  int bandHeight() const;
  // The tile still has `device` attached after a nested event loop.
  bool stillHas(orvaDevice *device) const { return m_device == device && device; }

  decodeWidget *m_surface;
  QVBoxLayout *m_mainLayout;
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
  bool m_hovered = false;
  bool m_dragOver = false;
  bool m_soundOn = false;
  bool m_talking = false;
  bool m_oneChannelFull = false;
  bool m_ptzActive = false;
  int m_zone = 4;
  bool m_scratchFlag = false;  // the start worker's flag; nobody reads it
  QPropertyAnimation *m_shake = nullptr;
  QRect m_shakeFrom;

  // Controls.
  imageBackgroundbutton *m_snapshotButton, *m_recordButton, *m_sdReplayButton, *m_cloudReplayButton;
  playWidgetToolBar *m_toolBar;
  QHBoxLayout *m_toolLayout;
  QToolButton *m_stopButton, *m_soundButton, *m_talkButton, *m_qualityTextButton, *m_flipButton, *m_fullButton;
  QToolButton *m_prevButton, *m_nextButton;
  QWidget *m_presetPopup;
  QActionGroup *m_presetGroup;
  QAction *m_sdAction = nullptr;
  selectChannelWidget *m_picker = nullptr;
  ptzQueue *m_ptz = nullptr;  // while a device is attached
};
