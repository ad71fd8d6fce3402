// The tile's controls (side buttons, toolbar, page buttons, presets), their visibility and
// actions, selection and shake, double click, pan and tilt by pointer zones, channel drops.
#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/hub/devicekind.h"
#include "core/hub/featureasks.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/videoflaptoolbutton.h"
#include "core/media/decodewidget.h"
#include "core/media/mediastore.h"
#include "live/imagebackgroundbutton.h"
#include "live/playwidget.h"
#include "live/ptzcontrol.h"
#include "live/selectchannelwidget.h"
#include "live/videoflapsetting.h"

namespace {

// Builds one borderless bottom-toolbar button with a 24 by 24 icon. Its own arrow cursor keeps the
// tile's pan and tilt cursors from showing over it.
QToolButton *barButton(const char *name, const char *icon, QWidget *parent) {
  auto *b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(QIcon(QLatin1String(icon)));
  b->setIconSize(QSize(24, 24));
  b->setStyleSheet(QStringLiteral("QToolButton{border:none}"));
  b->setCursor(Qt::ArrowCursor);
  return b;
}

// Builds one right-edge button. It starts hidden; only updateToolButtons shows it, once the tile
// plays and is hovered.
imageBackgroundbutton *sideButton(const char *name, const char *icon, QWidget *parent) {
  auto *b = new imageBackgroundbutton(1.0, parent);
  b->setObjectName(QLatin1String(name));
  b->setIcon(QIcon(QLatin1String(icon)));
  b->setStyleSheet(QStringLiteral("QToolButton{border:none;background:none;}"));
  b->setCursor(Qt::ArrowCursor);
  b->hide();
  return b;
}

}  // namespace

// Only the surface sits in the layout. The side buttons, toolbar, page buttons and preset popup
// are free children over it, which resizeEvent places and updateToolButtons shows and raises.
void playwidget::buildControls() {
  m_mainLayout = new QVBoxLayout(this);
  m_mainLayout->setContentsMargins(0, 0, 0, 0);
  m_surface = new decodeWidget(this);
  // The tile handles the pointer (zones, double clicks, drops) over its surface.
  m_surface->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_mainLayout->addWidget(m_surface);
  connect(m_surface, &decodeWidget::intoFullChno, this, &playwidget::intoFullChnoWin);
  connect(m_surface, &decodeWidget::exitFullChno, this, &playwidget::exitFullChnoWin);
  connect(m_surface, &decodeWidget::RecordVideoStop, this, &playwidget::RecordVideoStopWin);
  // A recording the pump ended (full disk) unchecks the button with its reason.
  connect(
      m_surface, &decodeWidget::recordFailed, this,
      [this](const QString &why) {
        // The signal is queued, so a recording restarted before it arrives keeps its checked
        // button.
        if (m_surface->isRecording()) return;
        // Blocking signals keeps the uncheck from reaching onRecordButton and calling stopRecord a
        // second time.
        m_recordButton->blockSignals(true);
        m_recordButton->setChecked(false);
        m_recordButton->blockSignals(false);
        showNotice(why);
      },
      Qt::QueuedConnection);

  m_snapshotButton = sideButton("toolButton_snapshot", ":/images/screenshotoff.png", this);
  connect(m_snapshotButton, &QToolButton::clicked, this, &playwidget::onGetImage);
  m_recordButton = sideButton("toolButton_record", ":/images/recordoff.png", this);
  m_recordButton->setCheckable(true);
  // toggled rather than clicked, so a programmatic change through setRecordChecked also starts or
  // stops the recorder.
  connect(m_recordButton, &QToolButton::toggled, this, &playwidget::onRecordButton);
  m_sdReplayButton = sideButton("toolButton_sdReplay", ":/images/sdreplay.png", this);
  connect(m_sdReplayButton, &QToolButton::clicked, this, &playwidget::onSDCardReplay);
  m_cloudReplayButton = sideButton("toolButton_cloudReplay", ":/images/28_27.png", this);
  connect(m_cloudReplayButton, &QToolButton::clicked, this, &playwidget::onCloudReplay);

  m_toolBar = new playWidgetToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("playWidgetToolBar"));
  m_toolBar->setCursor(Qt::ArrowCursor);
  m_toolLayout = new QHBoxLayout(m_toolBar);
  m_toolLayout->setContentsMargins(0, 0, 0, 0);
  m_stopButton = barButton("toolButton_stop", ":/images/playstop.png", m_toolBar);
  m_stopButton->setToolTip(tr("Stop play"));
  // qOverload<> picks the slot closePlay(), which is closePlay(false): a user's stop, so a
  // reconnection still trying ends as well.
  connect(m_stopButton, &QToolButton::clicked, this, qOverload<>(&playwidget::closePlay));
  m_soundButton = barButton("toolButton_sound", ":/images/soundoff.png", m_toolBar);
  m_soundButton->setToolTip(tr("Start sound"));
  connect(m_soundButton, &QToolButton::clicked, this, &playwidget::onSoundButtonClicked);
  m_talkButton = barButton("toolButton_talk", ":/images/talkoff.png", m_toolBar);
  m_talkButton->setToolTip(tr("Start talk"));
  connect(m_talkButton, &QToolButton::clicked, this, &playwidget::onTalkButton);
  m_qualityTextButton = new QToolButton(m_toolBar);
  m_qualityTextButton->setObjectName(QStringLiteral("toolButton_qualityText"));
  m_qualityTextButton->setFixedWidth(40);
  m_qualityTextButton->setStyleSheet(QStringLiteral("QToolButton{border:none;font: 50 14pt \"????\"}"));
  m_qualityTextButton->hide();  // never shown again: the presets stay out of sight
  connect(m_qualityTextButton, &QToolButton::clicked, this, &playwidget::onNeedShowVideoQuityButtons);
  m_flipButton = barButton("toolButton_flip", ":/images/configoff.png", m_toolBar);
  connect(m_flipButton, &QToolButton::clicked, this, &playwidget::onNeedChangeVideoflap);
  m_fullButton = barButton("toolButton_fullScreen", ":/images/37_40.png", m_toolBar);
  connect(m_fullButton, &QToolButton::clicked, this, &playwidget::onNeedFullScreen);
  m_toolLayout->addWidget(m_stopButton);
  m_toolLayout->addWidget(m_soundButton);
  m_toolLayout->addWidget(m_talkButton);
  m_toolLayout->addStretch();
  m_toolLayout->addWidget(m_qualityTextButton);
  m_toolLayout->addWidget(m_flipButton);
  m_toolLayout->addWidget(m_fullButton);
  m_toolBar->hide();

  m_prevButton = barButton("toolButton_previous", ":/images/45_52.png", this);
  m_prevButton->hide();
  connect(m_prevButton, &QToolButton::clicked, this, &playwidget::prevoius);
  m_nextButton = barButton("toolButton_next", ":/images/45_53.png", this);
  m_nextButton->hide();
  connect(m_nextButton, &QToolButton::clicked, this, &playwidget::next);

  m_presetGroup = new QActionGroup(this);
  m_presetGroup->setExclusive(true);
  const QString names[4] = {tr("Fluent"), tr("SD"), tr("HD"), tr("SHD")};
  QAction *actions[4];
  for (int i = 0; i < 4; ++i) {
    actions[i] = new QAction(names[i], this);
    actions[i]->setCheckable(true);
    // The preset's position 0 to 3 is stored in the action; onVideoQuality uses it as the index
    // into its quality table.
    actions[i]->setData(i);
    m_presetGroup->addAction(actions[i]);
  }
  // SD is the preset checked at first, and the text button starts with its name.
  m_sdAction = actions[1];
  m_sdAction->setChecked(true);
  m_qualityTextButton->setText(m_sdAction->text());
  connect(m_presetGroup, &QActionGroup::triggered, this, &playwidget::onVideoQuality);
  m_presetPopup = new QWidget(this);
  m_presetPopup->setObjectName(QStringLiteral("qualityPresets"));
  m_presetPopup->setStyleSheet(
      QStringLiteral("QToolButton{background:black;border:none}QToolButton:hover{background:rgba(22,121,214,100)}"
                     "QToolButton:checked{background:#1679D6}"));
  m_presetPopup->setFixedSize(60, 120);
  m_presetPopup->setCursor(Qt::ArrowCursor);
  auto *presetLayout = new QVBoxLayout(m_presetPopup);
  presetLayout->setContentsMargins(0, 0, 0, 0);
  presetLayout->setSpacing(0);
  // Counting down puts the highest preset at the top of the popup.
  for (int i = 3; i >= 0; --i) {
    auto *b = new videoFlapToolButton(0.8, m_presetPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setDefaultAction(actions[i]);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    presetLayout->addWidget(b);
  }
  m_presetPopup->hide();
}

// ---- rights and visibility ----

bool playwidget::mayOperate(const tileFacts &f) {
  // For example getType 2 with shareType 1, not local: the result rests on the last line. With the
  // account "a" signed in, the owner "a" passes and the owner "b" fails.
  if (f.getType == 1 || f.isLocal) return true;
  if ((f.getType == 2 || f.getType == 4) && f.shareType == 0) return true;
  // The empty check keeps an empty owner name from matching when no user name is known.
  return f.accountSignedIn && !f.accountUser.isEmpty() && f.ownerName == f.accountUser;
}

tileControls playwidget::controlsFor(const tileFacts &f) {
  tileControls c;
  // Every overlay control needs both a playing stream and the pointer over the tile; the badges
  // below also appear during a channel drag.
  const bool show = f.playing && f.hovered;
  c.snapshot = c.record = c.sdReplay = show;
  c.cloudReplay = show && f.accountSignedIn;
  c.toolbar = show;
  const deviceKind kind = deviceKindOf(f.deviceType);
  // A four-stream device offers snapshot and record only while one channel is shown full, since
  // those act on a single picture.
  if (f.playing && kind.layout == deviceLayout::fourStreams) c.snapshot = c.record = show && f.oneChannelFull;
  // Every type but the pan and tilt camera (1) shows the page buttons; they turn pages only
  // where there are channels, and keep their state while a pan or tilt runs.
  c.pagesKeep = !(f.playing && !f.ptzActive && !kind.panTilt);
  c.pages = !c.pagesKeep && show;
  c.picker = show;
  c.badges = f.playing && (f.hovered || f.dragOver);
  // A device showing a grid of channels offers sound and talk only with one channel full, and
  // always only to someone mayOperate accepts.
  c.soundTalk = f.playing && !(kind.gridOfChannels() && !f.oneChannelFull) && mayOperate(f);
  return c;
}

// Without a device the device fields stay 0 or empty. Without a current hub the account counts as
// signed out, so only the first two mayOperate rules could pass.
tileFacts playwidget::facts() const {
  tileFacts f;
  f.playing = m_playing;
  f.hovered = m_hovered;
  f.dragOver = m_dragOver;
  f.oneChannelFull = m_oneChannelFull;
  f.ptzActive = m_ptzActive;
  if (m_device) {
    f.deviceType = m_device->m_deviceType;
    f.getType = m_device->m_getType;
    f.shareType = m_device->m_shareType;
    f.isLocal = m_device->m_isLocal;
    f.ownerName = m_device->m_ownerName;
  }
  if (camsData *hub = camsData::m_currentData) {
    f.accountSignedIn = hub->isLogined();
    f.accountUser = f.accountSignedIn ? hub->getUserName() : QString();
  }
  return f;
}

void playwidget::updateToolButtons() {
  const tileControls c = controlsFor(facts());
  m_snapshotButton->setVisible(c.snapshot);
  m_recordButton->setVisible(c.record);
  m_sdReplayButton->setVisible(c.sdReplay);
  m_cloudReplayButton->setVisible(c.cloudReplay);
  m_toolBar->setVisible(c.toolbar);
  // Raising keeps the toolbar above the surface, which is painted after it in the layout.
  if (c.toolbar) m_toolBar->raise();
  // With pagesKeep set the page buttons are not touched, so they keep whatever visibility they
  // had.
  if (!c.pagesKeep) {
    m_prevButton->setVisible(c.pages);
    m_nextButton->setVisible(c.pages);
    if (c.pages) {
      m_prevButton->raise();
      m_nextButton->raise();
    }
  }
  // The preset popup closes as soon as the tile stops playing or the pointer leaves.
  if (!(m_playing && m_hovered)) m_presetPopup->hide();
  if (m_picker) m_picker->setVisible(c.picker);
  // The channel badges are set only while playing; mouseMoveEvent, not this method, sets the sound
  // and talk buttons.
  if (m_playing) m_surface->setChannelVisable(c.badges);
  // The visible side buttons are raised last, so they stay on top of the toolbar and the page
  // buttons.
  for (QWidget *w : {static_cast<QWidget *>(m_snapshotButton), static_cast<QWidget *>(m_recordButton),
                     static_cast<QWidget *>(m_sdReplayButton), static_cast<QWidget *>(m_cloudReplayButton)})
    if (w->isVisible()) w->raise();
  update();
}

// ---- toolbar actions ----

void playwidget::onSoundButtonClicked() {
  // The normal cursor comes back before sound starts or stops.
  unsetCursor();
  if (m_soundOn)
    stopSound();
  else
    startSound();
}

void playwidget::onTalkButton() {
  // A device with getType 3 is refused talk with a message, before any sound or talk state
  // changes.
  if (m_device && m_device->m_getType == 3) {
    myMessageBox::information(this, tr("Tip"), tr("you can't operate Talk!"), QMessageBox::Ok);
    return;
  }
  unsetCursor();
  if (m_talking)
    stopTalk();
  else
    startTalk();
}

void playwidget::onNeedFullScreen() {
  unsetCursor();
  emit fullScreen();
}

// The snapshot is saved only when the surface reports a picture; an empty path means failure, and
// either way the user gets a notice.
void playwidget::onGetImage() {
  if (!m_playing) return;
  bool ok = false;
  const QImage picture = m_surface->snapshotImage(&ok);
  QString path;
  if (ok)
    path = mediaStore::saveSnapshot(mediaPlace::forWriter(camsData::m_currentData), picture,
                                    QDateTime::currentDateTime(), true);
  showNotice(!path.isEmpty() ? tr("Picture has been saved") : tr("Failed to save picture!"));
}

void playwidget::setRecordChecked(bool on) {
  // Setting the state only when it differs means toggled, and so onRecordButton, fires only on a
  // real change.
  if (m_recordButton->isChecked() != on) m_recordButton->setChecked(on);
}

void playwidget::onRecordButton(bool checked) {
  if (!checked) {
    m_surface->stopRecord();
    return;
  }
  QString why;
  // Recording needs a playing stream and a recorder that accepts the start; otherwise the button
  // goes back to unchecked without signals. The recorder's own reason is shown when it gave one.
  if (!m_playing || !m_surface->startRecord(&why)) {
    // The button shows what the recorder does.
    m_recordButton->blockSignals(true);
    m_recordButton->setChecked(false);
    m_recordButton->blockSignals(false);
    showNotice(why.isEmpty() ? tr("Failed to start recording") : why);
    return;
  }
  showNotice(tr("Start Record"));
}

void playwidget::RecordVideoStopWin() {
  // The surface reports the recording ended: the icon, the recorder and the button are reset
  // without calling onRecordButton again.
  m_recordButton->setIcon(QIcon(QStringLiteral(":/images/recordoff.png")));
  m_surface->stopRecord();
  m_recordButton->blockSignals(true);
  m_recordButton->setChecked(false);
  m_recordButton->blockSignals(false);
}

void playwidget::intoFullChnoWin() {
  // Entering or leaving one full channel changes what controlsFor allows (snapshot, record, sound,
  // talk), so the controls are recomputed.
  m_oneChannelFull = true;
  updateToolButtons();
}

void playwidget::exitFullChnoWin() {
  m_oneChannelFull = false;
  updateToolButtons();
}

void playwidget::onSDCardReplay() {
  if (!m_device) return;
  const tileFacts f = facts();
  // SD replay needs a device that is online or local and someone mayOperate accepts.
  if (!(m_device->m_online || m_device->m_isLocal) || !mayOperate(f)) {
    myMessageBox::information(this, tr("Tip"), tr("Under the current state cannot operate SD card storage service!"),
                              QMessageBox::Ok);
    return;
  }
  camsData *hub = camsData::m_currentData;
  if (!hub) return;
  // The tile's own reference goes with closePlay below, so a reference of its own keeps the device
  // alive through the replay and the restart.
  orvaDevice *device = hub->getDevice(m_device);
  // closePlay(false) also ends any reconnection before the replay takes over the device.
  closePlay(false);
  emit featureAsks::instance()->sdCardReplay(device, this);
  // The stream comes back only if the tile is still shown and nothing else was attached meanwhile.
  // startPlay takes its own reference, so freeDevice balances the getDevice above.
  if (isVisible() && !m_device) startPlay(device, false, false);
  hub->freeDevice(device);
}

void playwidget::onCloudReplay() {
  if (!m_device) return;
  const tileFacts f = facts();
  // A LAN device has no cloud recordings of its own.
  const bool mayUse = f.getType == 1 || ((f.getType == 2 || f.getType == 4) && f.shareType == 0) ||
                      (f.accountSignedIn && !f.accountUser.isEmpty() && f.ownerName == f.accountUser);
  // The same rule as mayOperate, but without its LAN-device case.
  if (!mayUse) {
    myMessageBox::information(this, tr("Tip"), tr("Under the current state cannot operate cloud storage service!"),
                              QMessageBox::Ok);
    return;
  }
  camsData *hub = camsData::m_currentData;
  if (!hub) return;
  // The dialog's loop may see the tile closed: it holds its own use of the device.
  orvaDevice *device = hub->getDevice(m_device);
  emit featureAsks::instance()->cloudReplay(device, this);
  hub->freeDevice(device);
}

void playwidget::onNeedShowVideoQuityButtons() {
  // A second click closes the popup.
  if (m_presetPopup->isVisible()) {
    m_presetPopup->hide();
    return;
  }
  const int x = m_qualityTextButton->mapTo(this, m_qualityTextButton->rect().center()).x();
  const int y0 = m_toolBar->geometry().top();
  // For example, with the button centre at x 200 and the toolbar top at 300, the rectangle is
  // (170,180) to (229,299): 60 by 120, the popup's fixed size, just above the toolbar.
  m_presetPopup->setGeometry(QRect(QPoint(x - 30, y0 - 120), QPoint(x + 29, y0 - 1)));
  m_presetPopup->raise();
  m_presetPopup->show();
}

void playwidget::onVideoQuality(QAction *action) {
  m_presetPopup->hide();
  // A null action maps to 4, which the range check rejects.
  const int index = action ? action->data().toInt() : 4;
  static const orvaDevice::VQ presets[4] = {orvaDevice::VQ(40), orvaDevice::VQ(50), orvaDevice::VQ(65),
                                            orvaDevice::VQ(80)};
  // Nothing is sent unless the device is connected and previewing.
  if (index < 0 || index >= 4 || !m_device || !m_device->m_connected || !m_device->m_previewing) return;
  camsData *hub = camsData::m_currentData;
  orvaDevice *device = m_device;
  // The call runs under a reference of its own, taken and dropped around it.
  if (hub) hub->getDevice(device);
  device->setVideoQuality(presets[index], this);
  if (hub) hub->freeDevice(device);
  // The text changes only after the request went out.
  m_qualityTextButton->setText(action->text());
}

void playwidget::onNeedChangeVideoflap() {
  if (!m_device || !m_device->m_connected || !m_device->m_previewing) return;
  unsetCursor();
  camsData *hub = camsData::m_currentData;
  orvaDevice *device = m_device;
  // Every nested loop below may see the tile closed: the device stays alive meanwhile and
  // nothing is sent once it is no longer this tile's.
  if (hub) hub->getDevice(device);
  // The current flip setting comes from the device before the popup opens with it and the last
  // chosen quality.
  const int flip = device->getFlip(this);
  if (stillHas(device)) {
    videoFlapSetting popup(flip, m_quality, this);
    popup.setCursor(Qt::ArrowCursor);
    popup.setWindowOpacity(0.7);
    const QSize size = popup.sizeHint();
    const QRect r = contentsRect();
    // The popup is centred on the contents rectangle. For example, contents 640 by 480 and a popup
    // of 200 by 100 give a centre of (319,239) and a local corner of (219,189), which is then
    // mapped to screen coordinates.
    const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const QPoint corner = mapToGlobal(centre - QPoint(size.width() / 2, size.height() / 2));
    // A quality picked in the popup goes straight to recvResNum while the popup is still open.
    connect(&popup, &videoFlapSetting::ResNum, this, &playwidget::recvResNum);
    const int chosen = popup.exec(QRect(corner, size));
    // -1 means no flip was chosen. A flip is sent only if the tile still has this device and it
    // still previews.
    if (chosen != -1 && stillHas(device) && device->m_connected && device->m_previewing) device->setFlip(chosen, this);
  }
  if (hub) hub->freeDevice(device);
}

void playwidget::recvResNum(int quality) {
  if (!m_device || !m_device->m_connected || !m_device->m_previewing) return;
  // Kept so the next flip popup opens with this quality.
  m_quality = quality;
  const deviceKind kind = deviceKindOf(m_device->m_deviceType);
  int channel = 0;
  // The quality goes to the selected grid channel, to the picker's channel of a one-channel
  // device, or else to channel 0.
  if (kind.gridOfChannels())
    channel = m_surface->selectedChannel();
  else if (kind.layout == deviceLayout::oneChannel && m_picker)
    channel = m_picker->currentChannel();
  camsData *hub = camsData::m_currentData;
  orvaDevice *device = m_device;
  if (hub) hub->getDevice(device);
  device->setVideoQuality_2(channel, quality, this);
  if (hub) hub->freeDevice(device);
}

void playwidget::prevoius() {
  if (!m_playing) return;
  m_surface->previousPage();
  // The picker follows the channels the new page shows.
  if (m_picker) m_picker->setSelectChannel(m_surface->channelList());
}

void playwidget::next() {
  if (!m_playing) return;
  m_surface->nextPage();
  if (m_picker) m_picker->setSelectChannel(m_surface->channelList());
}

// ---- selection, shake, painting, placement ----

void playwidget::setSelect(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  // Only the one-pixel border ring is repainted. For a 100 by 80 tile that is the full rectangle
  // minus the 98 by 78 inside it.
  update(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
}

void playwidget::startShake() {
  // A shake still running is stopped and the tile put back where it started, so the new shake does
  // not start from a shrunk or grown rectangle.
  if (m_shake) {
    m_shake->stop();
    setGeometry(m_shakeFrom);
    delete m_shake;
    m_shake = nullptr;
  }
  const QRect g = geometry();
  m_shakeFrom = g;
  m_shake = new QPropertyAnimation(this, "geometry", this);
  m_shake->setDuration(800);
  // Over 800 ms the tile shrinks by 1 pixel and grows by 4, twice, then ends on its own geometry.
  const QRect small(g.x(), g.y(), g.width() - 1, g.height() - 1), big(g.x(), g.y(), g.width() + 4, g.height() + 4);
  m_shake->setKeyValueAt(0, small);
  m_shake->setKeyValueAt(0.25, big);
  m_shake->setKeyValueAt(0.5, small);
  m_shake->setKeyValueAt(0.75, big);
  m_shake->setKeyValueAt(1, g);
  connect(m_shake, &QPropertyAnimation::finished, this, &playwidget::onTimeoutOnceShake);
  setSelect(true);
  m_shake->start();
}

void playwidget::onTimeoutOnceShake() {
  setSelect(false);
  if (m_shake) {
    // deleteLater, because this runs from the animation's own finished signal.
    m_shake->deleteLater();
    m_shake = nullptr;
  }
}

void playwidget::paintEvent(QPaintEvent *event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setPen(m_selected ? QColor(255, 255, 255) : QColor(140, 140, 140));
  // The border is drawn on the last pixel row and column: width()-1 and height()-1.
  const int r = width() - 1, b = height() - 1;
  p.drawLine(0, 0, r, 0);
  p.drawLine(0, 0, 0, b);
  p.drawLine(0, b, r, b);
  p.drawLine(r, 0, r, b);
}

void playwidget::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  const QRect c = contentsRect();
  const int W = c.width(), H = c.height();
  imageBackgroundbutton *buttons[4] = {m_snapshotButton, m_recordButton, m_sdReplayButton, m_cloudReplayButton};
  for (int k = 1; k <= 4; ++k) {
    // For example, with W 640 and H 480 each side button is 72 pixels square with a 40 pixel icon
    // at x 564. The first sits at y 55 and the fourth at y 343, one fifth of the height apart.
    buttons[k - 1]->setIconSize(QSize(H / 12, H / 12));
    buttons[k - 1]->setGeometry(15 * W / 16 - 3 * H / 40, k * H / 5 - 3 * H / 40 - 5, 3 * H / 20, 3 * H / 20);
  }
  // The toolbar is the bottom 40 pixels of the contents; bandHeight and the double-click test
  // leave that strip out.
  m_toolBar->setGeometry(QRect(QPoint(c.left(), c.bottom() - 39), QPoint(c.right(), c.bottom())));
  m_prevButton->setGeometry(QRect(QPoint(W / 2 - 84, c.bottom() - 32), QPoint(W / 2 - 15, c.bottom() - 9)));
  m_nextButton->setGeometry(QRect(QPoint(W / 2 + 8, c.bottom() - 32), QPoint(W / 2 + 77, c.bottom() - 9)));
  // The picker is a strip down the left edge, W/30+10 pixels wide, ending above the toolbar.
  if (m_picker) m_picker->setGeometry(QRect(QPoint(c.left(), c.top()), QPoint(c.left() + W / 30 + 9, c.bottom() - 40)));
  // The popup's place depends on the toolbar's old geometry, so it closes instead of being moved.
  m_presetPopup->hide();
  update();
}

// ---- pointer ----

void playwidget::enterEvent(QEvent *event) {
  m_hovered = true;
  updateToolButtons();
  QFrame::enterEvent(event);
}

void playwidget::leaveEvent(QEvent *event) {
  m_hovered = false;
  updateToolButtons();
  QFrame::leaveEvent(event);
}

void playwidget::focusInEvent(QFocusEvent *event) {
  // Focus gained by the keyboard also asks the work area to select the tile.
  if (!m_selected) emit clicked();
  QFrame::focusInEvent(event);
}

// Only the part of the tile above the toolbar counts for the pan and tilt zones.
int playwidget::bandHeight() const { return height() - m_toolBar->height(); }

void playwidget::mousePressEvent(QMouseEvent *event) {
  setFocus(Qt::MouseFocusReason);
  if (!m_selected) emit clicked();
  // Pan and tilt only for a connected device of type 1 while a ptz queue exists; the click still
  // selects the tile.
  if (!m_device || !m_device->m_connected || m_device->m_deviceType != 1 || !m_ptz) return;
  const int zone = ptz::zoneAt(contentsRect(), width(), bandHeight(), event->pos());
  const int command = ptz::commandOfZone(zone);
  // Command 0 means the zone moves nothing.
  if (command == 0) return;
  m_ptz->post(command);
  m_ptzActive = true;
}

void playwidget::mouseReleaseEvent(QMouseEvent *event) {
  // Stop goes out only when a press started a move; the cursor is then refreshed for where the
  // pointer is now.
  if (!m_ptzActive || !m_device || !m_device->m_connected || !m_ptz) return;
  m_ptz->post(ptz::Stop);
  m_ptzActive = false;
  myUpdateCursor(event->pos());
}

void playwidget::mouseMoveEvent(QMouseEvent *event) {
  if (m_playing) {
    // Sound and talk are shown here, on pointer moves, rather than in updateToolButtons.
    const bool soundTalk = controlsFor(facts()).soundTalk;
    m_soundButton->setVisible(soundTalk);
    m_talkButton->setVisible(soundTalk);
    // While a move runs, the cursor of its zone stays even if the pointer drifts.
    if (!m_ptzActive && m_device && m_device->m_deviceType == 1) myUpdateCursor(event->pos());
  }
  QFrame::mouseMoveEvent(event);
}

void playwidget::myUpdateCursor(QPoint point) {
  const int zone = ptz::zoneAt(contentsRect(), width(), bandHeight(), point);
  if (zone != ptz::NoZone) {
    mySetCursor(zone);
  } else if (m_zone != 4) {
    m_zone = 4;
    unsetCursor();
  }
}

void playwidget::mySetCursor(int zone) {
  // The same zone skips reloading the picture.
  if (zone == m_zone) return;
  m_zone = zone;
  const QString picture = ptz::cursorPictureOfZone(zone);
  if (picture.isEmpty()) {
    unsetCursor();
    return;
  }
  const QPixmap pm(picture);
  // The hotspot is the picture's centre.
  setCursor(QCursor(pm, pm.width() / 2, pm.height() / 2));
}

void playwidget::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QFrame::mouseDoubleClickEvent(event);
    return;
  }
  const QRect c = contentsRect();
  const int W = c.width(), H = c.height();
  const int x = event->pos().x(), y = event->pos().y();
  const deviceLayout layout = deviceKindOf(m_device ? m_device->m_deviceType : 0).layout;
  // Without a stream a double click goes to the work area.
  if (!m_playing) {
    emit doubleclicked();
  } else if (layout == deviceLayout::fourStreams && m_surface->doubleClickAt(m_surface->mapFrom(this, event->pos()))) {
    // The surface's: one channel shown full, or the grid again (intoFullChno / exitFullChno
    // bring the controls along).
  } else if (layout != deviceLayout::channelGrid) {
    // For example, with W 640 and H 480, only x between 80 and 560 and y between 60 and 410 count;
    // the bottom 70 pixels are the toolbar's.
    if (W / 8 < x && x < W - W / 8 && H / 8 < y && y < H - 70) emit doubleclicked();
  } else if (3 * (W / 8) < x && x < W - 3 * (W / 8) && 3 * (H / 8) < y && y < H - 3 * (H / 8)) {
    emit doubleclicked();
  } else if (m_surface->isFullChannel()) {
    m_oneChannelFull = false;
    m_surface->setChannelFull(0, false);
    updateToolButtons();
  } else {
    // Corner bands one sixth wide: for W 600, left is x 101 to 199 and right x 401 to 499,
    // likewise vertically. Entries 0 to 3 pick from the surface's channel list, and a corner
    // without a channel changes nothing.
    const int w6 = W / 6, h6 = H / 6;
    const bool left = w6 < x && x < W - 4 * w6, right = 4 * w6 < x && x < W - w6;
    const bool top = h6 < y && y < H - 4 * h6, bottom = 4 * h6 < y && y < H - h6;
    int entry = -1;
    if (top && left) entry = 0;
    if (top && right) entry = 1;
    if (bottom && left) entry = 2;
    if (bottom && right) entry = 3;
    const QList<int> list = m_surface->channelList();
    if (entry >= 0 && entry < list.size()) {
      m_oneChannelFull = true;
      m_surface->setChannelFull(list.at(entry), true);
    }
    updateToolButtons();
  }
  QFrame::mouseDoubleClickEvent(event);
}

// ---- channel drops ----

void playwidget::dragEnterEvent(QDragEnterEvent *event) {
  // The format carries this tile's index, so channels dragged from another tile's picker are
  // refused.
  if (!event->mimeData()->hasFormat(selectChannelWidget::mimeType(int(m_index)))) {
    event->ignore();
    return;
  }
  m_dragOver = true;
  if (m_playing) m_surface->setChannelVisable(true);
  event->accept();
}

void playwidget::dragMoveEvent(QDragMoveEvent *event) {
  if (event->mimeData()->hasFormat(selectChannelWidget::mimeType(int(m_index))))
    event->accept();
  else
    event->ignore();
}

void playwidget::dragLeaveEvent(QDragLeaveEvent *event) {
  m_dragOver = false;
  // The badges go back to following the pointer.
  if (m_playing) m_surface->setChannelVisable(m_hovered);
  event->accept();
}

void playwidget::dropEvent(QDropEvent *event) {
  if (!event->mimeData()->hasFormat(selectChannelWidget::mimeType(int(m_index)))) {
    event->ignore();
    return;
  }
  m_dragOver = false;
  if (m_playing) m_surface->setChannelVisable(m_hovered);
  // Only a channel the device has.
  const int count = m_device ? m_device->m_channelNum : 0;
  // The channel count lets channelOfMime reject a channel outside the device; below 1, or with no
  // stream, the drop is refused.
  const int channel = selectChannelWidget::channelOfMime(event->mimeData(), int(m_index), count);
  if (channel < 1 || !m_playing) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // With one channel full the dropped channel replaces it; otherwise listAfterDrop places it in
  // the grid cell under the drop point.
  if (m_surface->isFullChannel()) {
    m_surface->setChannelFull(channel, true);
  } else {
    QList<int> list = ptz::listAfterDrop(m_surface->channelList(), channel, contentsRect().size(), event->pos());
    m_surface->setChannel(list);
  }
  // The picker follows the new channel list.
  if (m_picker) m_picker->setSelectChannel(m_surface->channelList());
}
