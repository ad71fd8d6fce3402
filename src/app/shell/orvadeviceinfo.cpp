/*
 * Builds a device tile: a 220x124 picture with the location and a selected, hovered or dimmed
 * look, over a row holding the name, an online mark, a cloud button and a more button. Menu
 * actions are made once, and their visibility depends on the list kind, how the device was got,
 * ownership and online state at construction. The device's signals keep the picture, location and
 * name current. Actions open feature windows through the shared openers or run cloud calls, while
 * removal is left to the owner through signals. When destroyed, the tile hands the device back to
 * the current hub.
 */
#include "shell/orvadeviceinfo.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "shell/featureanswers.h"
#include "usercentre/sharetootherbubble.h"

namespace {
// The style sheet is shared by the more-button menu and the context menu.
const char kMenuStyle[] =
    "QMenu::item{padding:6px;padding-left:30px;padding-right:60px;color:#808080;font:100 15pt \"Bauhaus 93\";}"
    "QMenu::item:selected{background-color:rgb(176,176,176);border-radius:7px;color:rgb(255,255,255);}";
}  // namespace

// ---- showDevicePixmapWindow ----

showDevicePixmapWindow::showDevicePixmapWindow(QWidget *parent) : QWidget(parent) {
  setContentsMargins(0, 0, 0, 0);
  setFixedSize(220, 124);
}

void showDevicePixmapWindow::setLocation(const QString &location) {
  m_location = location;
  update();
}

void showDevicePixmapWindow::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r = contentsRect();
  const int w = r.width(), h = r.height();
  // With no image, the tile is filled black.
  if (m_image.isNull())
    p.fillRect(r, Qt::black);
  else
    p.drawImage(r, m_image);
  p.drawPixmap(QRect(10, h - 15, 8, 11), QPixmap(QStringLiteral(":/images/47_52.png")));
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPointSize(10);
  p.setFont(f);
  // The text box starts right of the icon and keeps 5 px on the right; at a width of 220 it is 193
  // px wide, and longer locations are elided.
  const QRect textRect(22, 0, w - 27, h - 1);
  // An empty location shows the translated "Unknow".
  const QString location = m_location.isEmpty() ? tr("Unknow") : m_location;
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignBottom,
             p.fontMetrics().elidedText(location, Qt::ElideRight, textRect.width()));
  // Selected draws a blue frame; unselected and not hovered draws a 40% black veil; hovered and
  // unselected shows the plain image.
  if (m_selected) {
    p.setPen(QColor(22, 121, 214, 220));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
  } else if (!underMouse()) {
    p.setOpacity(0.4);
    p.fillRect(r, Qt::black);
  }
}

void showDevicePixmapWindow::enterEvent(QEvent *event) {
  // Only an unselected tile looks different under the mouse, so only it repaints.
  if (!m_selected) update();
  QWidget::enterEvent(event);
}

void showDevicePixmapWindow::leaveEvent(QEvent *event) {
  if (!m_selected) update();
  QWidget::leaveEvent(event);
}

// ---- OrvaDeviceInfo ----

OrvaDeviceInfo::OrvaDeviceInfo(int kind, orvaDevice *device, QWidget *parent)
    : QWidget(parent), m_device(device), m_kind(kind) {
  // device is dereferenced at once, so it must not be null.
  setObjectName(QStringLiteral("OrvaDeviceInfo:%1").arg(device->m_devID));
  // A click selects the entry, as it selects a tile.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);

  m_pixmap = new showDevicePixmapWindow(this);
  m_pixmap->setObjectName(QStringLiteral("showDevicePixmapWindow"));
  // Falls back to a resource image when the device has none yet.
  m_pixmap->m_image = device->m_image.isNull() ? QImage(QStringLiteral(":/images/46_47.png")) : device->m_image;
  m_pixmap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Left unset when empty, so the picture shows the "Unknow" text.
  if (!device->m_locationStr.isEmpty()) m_pixmap->setLocation(device->m_locationStr);
  connect(device, &orvaDevice::locationStrUpdated, this, &OrvaDeviceInfo::updateLocationStr);

  m_onlineMark = new QToolButton(this);
  m_onlineMark->setObjectName(QStringLiteral("toolButton_online"));
  m_onlineMark->setIcon(
      QIcon(device->m_online ? QStringLiteral(":/images/online.png") : QStringLiteral(":/images/offline.png")));
  m_onlineMark->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_onlineMark->setStyleSheet(QStringLiteral("QToolButton{border:none;}"));
  m_onlineMark->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  // Local devices show no online mark.
  m_onlineMark->setVisible(!device->m_isLocal);

  m_cloudButton = new QToolButton(this);
  m_cloudButton->setObjectName(QStringLiteral("toolButton_cloud"));
  m_cloudButton->setIcon(QIcon(QStringLiteral(":/images/28_27.png")));
  m_cloudButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_cloudButton->setAutoRaise(true);
  m_cloudButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  // The cloud button shows only for kind 1.
  m_cloudButton->setVisible(kind == 1);
  connect(m_cloudButton, &QToolButton::clicked, this, &OrvaDeviceInfo::onCloud);

  m_moreButton = new QToolButton(this);
  m_moreButton->setObjectName(QStringLiteral("toolButton_more"));
  m_moreButton->setIcon(QIcon(QStringLiteral(":/images/45_38.png")));
  m_moreButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_moreButton->setAutoRaise(true);
  m_moreButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

  m_name = new QLabel(this);
  m_name->setObjectName(QStringLiteral("label_name"));
  // Plain text, so a device name is never read as rich text.
  m_name->setTextFormat(Qt::PlainText);
  m_name->setStyleSheet(QString::fromUtf8("color:#363636;font:100 12pt \"微软雅黑\";"));
  m_name->setText(device->m_likeName);
  m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto *row = new QHBoxLayout;
  row->addWidget(m_name, 0);
  row->addWidget(m_onlineMark, 0);
  row->addWidget(m_cloudButton, 0);
  row->addWidget(m_moreButton, 0);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addWidget(m_pixmap);
  column->addLayout(row);

  connect(device, &orvaDevice::logined, this, &OrvaDeviceInfo::onCamLogined);
  connect(device, &orvaDevice::pixmapUpdate, this, &OrvaDeviceInfo::updateImage);
  connect(device, &orvaDevice::likeNameChanged, this, &OrvaDeviceInfo::onLikeNameChanged);
  connect(this, &QWidget::customContextMenuRequested, this, &OrvaDeviceInfo::oncustomContextMenuRequested);

  // Ownership and type are read once, so the visibility below does not follow later login changes.
  const bool ownsIt = accountOwnsDevice();
  const bool own = device->m_getType == 1;
  auto makeAction = [this](const QString &text, void (OrvaDeviceInfo::*slot)(), bool visible) {
    auto *a = new QAction(text, this);
    connect(a, &QAction::triggered, this, slot);
    a->setVisible(visible);
    return a;
  };
  // The alarm action starts hidden; menus that add it still do not show it.
  m_alarmAction = makeAction(tr("Alarm Message"), &OrvaDeviceInfo::onAlarm, false);
  m_infoAction = makeAction(tr("Device Info"), &OrvaDeviceInfo::onDeviceInfo, !device->m_isLocal);
  m_deleteAction = makeAction(tr("Delete device"), &OrvaDeviceInfo::onDelete, own);
  m_collectAction =
      makeAction(device->m_isLike ? tr("remove collect") : tr("Collect device"), &OrvaDeviceInfo::onCollect, kind != 6);
  // Share shows for kind 1, or for kinds 2 and 4 when the logged-in user owns the device; kind 6
  // never shows it.
  m_shareAction =
      makeAction(tr("Share device"), &OrvaDeviceInfo::onShare, kind == 1 || ((kind == 2 || kind == 4) && ownsIt));
  // Config shows for an own online device, a local device, or an owned online device of kind 2 or
  // 4; an offline non-local device of kind 2 stays hidden.
  m_configAction = makeAction(
      tr("Config Device"), &OrvaDeviceInfo::onConfig,
      (own && device->m_online) || device->m_isLocal || ((kind == 2 || kind == 4) && ownsIt && device->m_online));
  // Both delete actions share one label; getType 1 shows the first and getType 2 this one, and
  // each emits a different signal.
  m_delShareAction = makeAction(tr("Delete device"), &OrvaDeviceInfo::onDelShareDevice, device->m_getType == 2);
  m_alarmAction->setObjectName(QStringLiteral("action_alarm"));
  m_infoAction->setObjectName(QStringLiteral("action_info"));
  m_deleteAction->setObjectName(QStringLiteral("action_delete"));
  m_collectAction->setObjectName(QStringLiteral("action_collect"));
  m_shareAction->setObjectName(QStringLiteral("action_share"));
  m_configAction->setObjectName(QStringLiteral("action_config"));
  m_delShareAction->setObjectName(QStringLiteral("action_delete_shared"));

  // The more menu lists the actions between two separators, in the same order as menuActions.
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("menu_device"));
  m_menu->setStyleSheet(QString::fromUtf8(kMenuStyle));
  m_menu->addSeparator();
  m_menu->addAction(m_infoAction);
  m_menu->addAction(m_alarmAction);
  m_menu->addAction(m_shareAction);
  m_menu->addAction(m_collectAction);
  m_menu->addAction(m_configAction);
  m_menu->addAction(m_deleteAction);
  m_menu->addAction(m_delShareAction);
  m_menu->addSeparator();
  connect(m_moreButton, &QToolButton::clicked, this, &OrvaDeviceInfo::moreClick);
  // The fixed width matches the picture's fixed width.
  setFixedWidth(220);
}

OrvaDeviceInfo::~OrvaDeviceInfo() {
  // m_device is cleared before the device is handed back, and freeDevice is called only when a
  // current hub exists.
  orvaDevice *device = m_device;
  m_device = nullptr;
  if (device && camsData::m_currentData) camsData::m_currentData->freeDevice(device);
}

QList<QAction *> OrvaDeviceInfo::menuActions() const {
  return {m_infoAction,   m_alarmAction,  m_shareAction,   m_collectAction,
          m_configAction, m_deleteAction, m_delShareAction};
}

bool OrvaDeviceInfo::accountOwnsDevice() const {
  camsData *hub = camsData::m_currentData;
  // An empty user name never matches, so an empty owner name cannot make a logged-in account the
  // owner.
  return hub && hub->isLogined() && !hub->getUserName().isEmpty() && hub->getUserName() == m_device->m_ownerName;
}

void OrvaDeviceInfo::setSelected(bool s) {
  // An unchanged selection does not repaint.
  if (s == m_selected) return;
  m_selected = s;
  // The picture keeps its own copy of the flag so it can draw the frame.
  m_pixmap->m_selected = s;
  m_pixmap->update();
}

void OrvaDeviceInfo::moreClick() {
  // Opens the menu so its bottom meets the button's top edge, 5 px to the right; for example, a
  // hint height of 200 opens it 200 px above the button.
  const QPoint at = m_moreButton->mapToGlobal(QPoint(5, -m_menu->sizeHint().height()));
  m_menu->exec(at);
}

void OrvaDeviceInfo::oncustomContextMenuRequested(QPoint pos) {
  // A local menu showing a subset of the shared actions; hidden actions stay hidden in it.
  QMenu menu(this);
  menu.setStyleSheet(QString::fromUtf8(kMenuStyle));
  menu.addAction(m_alarmAction);
  menu.addAction(m_infoAction);
  menu.addAction(m_configAction);
  menu.addAction(m_deleteAction);
  menu.exec(mapToGlobal(pos));
}

void OrvaDeviceInfo::onDeviceInfo() {
  camsData *hub = camsData::m_currentData;
  // An own device that is online but not connected is logged in with the account before its state
  // window opens; any other device gets the basic information window with getType as the list
  // kind.
  if (m_device->m_getType == 1) {
    if (m_device->m_online && !m_device->m_connected && hub)
      m_device->login(hub->getUserId(), hub->getPassword(), this, true);
    openDeviceState(m_device, this);
    return;
  }
  openDeviceInformation(m_device->m_devID, m_device->m_likeName, m_device->m_ownerName, QStringLiteral("DevList"),
                        m_device->m_getType, this);
}

void OrvaDeviceInfo::onConfig() {
  camsData *hub = camsData::m_currentData;
  // A login is tried only when not connected: a local device asks for credentials, and cancelling
  // ends here; other devices use the account's credentials.
  if (!m_device->m_connected) {
    if (m_device->m_isLocal) {
      getUserNameAndPasswordDialog ask(this);
      if (ask.exec() != QDialog::Accepted) return;
      m_device->login(ask.getUserName(), ask.getPassword(), this, true);
    } else if (hub) {
      m_device->login(hub->getUserId(), hub->getPassword(), this, true);
    }
  }
  // m_connected is read again after the attempt, and settings open only when it now reads
  // connected.
  if (!m_device->m_connected) return;
  openDeviceSettings(m_device, this);
}

void OrvaDeviceInfo::onCollect() {
  // A nonzero m_isLike means the device is already collected, so the call sends 0 to remove it.
  const bool uncollect = m_device->m_isLike != 0;
  // On a worker behind the overlay, so the window keeps painting while the cloud answers.
  auto *t = new COrvaUserSetLike_Multi_Thread(this);
  t->m_id = m_device->m_devID.toUtf8();
  t->m_like = uncollect ? 0 : 1;
  // A result of 0 is success; the list-refresh signal goes out before the message box.
  const int r = runCloudCallAndDelete(t, this);
  if (r == 0) {
    emit UpdateDeviceList();
    myMessageBox::information(this, tr("Tip"),
                              uncollect ? tr("remove collect device successful!") : tr("collect device successful!"),
                              QMessageBox::Ok);
  } else {
    myMessageBox::information(this, tr("Error"),
                              uncollect ? tr("Failed to remove device!") : tr("Failed to collect device!"),
                              QMessageBox::Ok);
  }
}

void OrvaDeviceInfo::onShare() {
  // The share action's visibility rule is checked again here with the ownership at click time.
  if (!(m_device->m_getType == 1 || ((m_device->m_getType == 2 || m_device->m_getType == 4) && accountOwnsDevice())))
    return;
  QString account;
  shareToOtherBubble bubble(account, this);
  bubble.setWindowOpacity(0.9);
  // The bubble is anchored at the top of the more button, 15 px right of its middle.
  const QPoint anchor = m_moreButton->mapToGlobal(QPoint(m_moreButton->width() / 2 + 15, 0));
  // The share is sent only when the bubble's exec returns 1.
  if (bubble.exec(anchor) != 1) return;
  QString error;
  m_device->shareDevice(account, error, this);
}

void OrvaDeviceInfo::onCloud() {
  camsData *hub = camsData::m_currentData;
  if (!hub) return;
  // Takes its own use of the device from the hub for the modal replay and hands it back once the
  // replay closes.
  orvaDevice *device = hub->getDevice(m_device);
  openCloudReplay(device, this);
  hub->freeDevice(device);
}

void OrvaDeviceInfo::onAlarm() { openAlarmMessages(m_device, this); }

void OrvaDeviceInfo::onDelete() { emit needRemove(); }

void OrvaDeviceInfo::onDelShareDevice() { emit DelShareDev(); }

void OrvaDeviceInfo::updateLocationStr() { m_pixmap->setLocation(m_device->m_locationStr); }

void OrvaDeviceInfo::updateImage() {
  // A null image is ignored, so the tile keeps the last picture or the fallback.
  if (m_device->m_image.isNull()) return;
  m_pixmap->m_image = m_device->m_image;
  m_pixmap->update();
}

void OrvaDeviceInfo::onLikeNameChanged(const QString &name) { m_name->setText(name); }

void OrvaDeviceInfo::onCamLogined(bool) {}

void OrvaDeviceInfo::mouseDoubleClickEvent(QMouseEvent *event) {
  // The signal goes out before the base handling of the event.
  emit doubleClicked();
  QWidget::mouseDoubleClickEvent(event);
}

void OrvaDeviceInfo::focusInEvent(QFocusEvent *event) {
  // Focus only asks for selection; the owner sets it through setSelected, and an already selected
  // tile emits nothing.
  if (!m_selected) emit selected();
  QWidget::focusInEvent(event);
}
