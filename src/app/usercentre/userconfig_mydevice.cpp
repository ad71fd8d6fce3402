#include "usercentre/userconfig_mydevice.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/featureasks.h"
#include "core/hub/orvadevice.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "ui_userconfig_mydevice.h"
#include "ui_userconfig_mydevicebox.h"
#include "usercentre/cardkit.h"
#include "usercentre/myshareoutdevicelistdlg.h"
#include "usercentre/sharetootherbubble.h"

namespace {
const char kMenuStyle[] =
    "QMenu{background-color:rgb(240,240,240);}"
    "QMenu::item{padding:6px 60px 6px 30px;color:#808080;font:100 15pt \"Bauhaus 93\";}"
    "QMenu::item:selected{color:white;background-color:rgb(176,176,176);border-radius:7px;}";
}  // namespace

// ---- UserConfig_myDeviceBox ----

UserConfig_myDeviceBox::UserConfig_myDeviceBox(orvaDevice *device, QWidget *parent)
    : QFrame(parent), ui(new Ui::UserConfig_myDeviceBox), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral("background:transparent"));
  cardkit::setElidedText(ui->label_2, m_device->m_likeName);
  if (m_device->m_online) ui->toolButton_2->setIcon(QIcon(QStringLiteral(":/images/online.png")));
  liked = m_device->m_isLike != 0;
  if (liked) ui->toolButton->setIcon(QIcon(QStringLiteral(":/images/star_share.png")));
  cardkit::showDevicePicture(ui->label, m_device);
  connect(m_device, &orvaDevice::pixmapUpdate, this, &UserConfig_myDeviceBox::updatePixmap);
  connect(m_device, &orvaDevice::likeNameChanged, this, &UserConfig_myDeviceBox::onLikeNameChanged);

  alarmAction = new QAction(tr("Alarm Message"), this);
  infoAction = new QAction(tr("Device Info"), this);
  configAction = new QAction(tr("Config Device"), this);
  shareListAction = new QAction(tr("Share List"), this);
  alarmAction->setVisible(m_device->m_getType == 1);
  infoAction->setVisible(!m_device->m_isLocal);
  configAction->setVisible((m_device->m_getType == 1 && m_device->m_online) || m_device->m_isLocal);
  shareListAction->setVisible(!m_device->m_isLocal);
  connect(alarmAction, &QAction::triggered, this, &UserConfig_myDeviceBox::onAlarm);
  connect(infoAction, &QAction::triggered, this, &UserConfig_myDeviceBox::onDeviceInfo);
  connect(configAction, &QAction::triggered, this, &UserConfig_myDeviceBox::onConfig);
  connect(shareListAction, &QAction::triggered, this, &UserConfig_myDeviceBox::ShareDevice);
  moreMenu = new QMenu(this);
  moreMenu->setObjectName(QStringLiteral("moreMenu"));
  moreMenu->setStyleSheet(QString::fromUtf8(kMenuStyle));
  moreMenu->addSeparator();
  moreMenu->addActions({alarmAction, infoAction, configAction, shareListAction});
  moreMenu->addSeparator();
  connect(ui->toolButton_7, &QToolButton::clicked, this, &UserConfig_myDeviceBox::more_7Click);
  setFixedSize(225, 235);
}

UserConfig_myDeviceBox::~UserConfig_myDeviceBox() {
  delete ui;
  if (camsData *hub = camsData::m_currentData) hub->freeDevice(m_device);
}

void UserConfig_myDeviceBox::onButtonClicked(int id) {
  switch (id) {
    case AlarmAction: emit featureAsks::instance()->alarmMessages(m_device, this); break;
    case StateAction: emit featureAsks::instance()->deviceState(m_device, this); break;
    case ConfigAction: configure(); break;
    case ShareAction: shareTo(); break;
    case RemoveAction: removeDevice(); break;
    default: break;
  }
}

void UserConfig_myDeviceBox::onAlarm() { onButtonClicked(AlarmAction); }
void UserConfig_myDeviceBox::onDeviceInfo() { onButtonClicked(StateAction); }
void UserConfig_myDeviceBox::onConfig() { onButtonClicked(ConfigAction); }
void UserConfig_myDeviceBox::on_toolButton_5_clicked() { onButtonClicked(ShareAction); }
void UserConfig_myDeviceBox::on_toolButton_6_clicked() { onButtonClicked(RemoveAction); }

void UserConfig_myDeviceBox::configure() {
  if (!m_device->m_online) {
    cardkit::tip(ui->formFrame, ui->formFrame->rect().center(), tr("The device is not online"));
    return;
  }
  if (!m_device->m_connected) {
    if (m_device->m_isLocal) {
      getUserNameAndPasswordDialog ask(this);
      if (ask.exec() != QDialog::Accepted) return;
      m_device->login(ask.getUserName(), ask.getPassword(), this, true);
    } else if (camsData *hub = camsData::m_currentData) {
      m_device->login(hub->getUserId(), hub->getPassword(), this, true);
    }
  }
  if (!m_device->m_connected) return;
  emit featureAsks::instance()->deviceSettings(m_device, this);
}

void UserConfig_myDeviceBox::shareTo() {
  QString account;
  shareToOtherBubble bubble(account, this);
  bubble.setWindowOpacity(0.9);
  if (bubble.exec(QCursor::pos()) != 1) return;
  QString error;
  m_device->shareDevice(account, error, this);
}

void UserConfig_myDeviceBox::removeDevice() {
  const auto answer = myMessageBox::information(
      this, tr("Tip"), cardkit::boxText(tr("Sure to delete device \"%1\"").arg(m_device->m_likeName)),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer != QMessageBox::Ok) return;
  // On a worker behind the overlay: the window keeps painting while the cloud answers.
  COrvaUserDevDel_Multi_Thread t(m_device->m_devID, this);
  if (runCloudCall(&t, this) == 0) {
    emit needRemove();
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Failed to delete device"), QMessageBox::Ok);
}

void UserConfig_myDeviceBox::on_toolButton_clicked() {
  QString error;
  if (!m_device->setLike(!liked, error, this)) {
    cardkit::tip(ui->toolButton, QPoint(0, 0),
                 liked ? tr("Failed to cancel the collection of device") : tr("Failed to collect device"));
    return;
  }
  liked = !liked;
  ui->toolButton->setIcon(
      QIcon(liked ? QStringLiteral(":/images/star_share.png") : QStringLiteral(":/images/45_42.png")));
}

void UserConfig_myDeviceBox::more_7Click() {
  moreMenu->exec(ui->toolButton_7->mapToGlobal(QPoint(5, -moreMenu->sizeHint().height())));
}

void UserConfig_myDeviceBox::ShareDevice() {
  MyShareOutDeviceListDlg dialog(m_device->m_devID, m_device->m_shareType, this);
  dialog.exec();
}

void UserConfig_myDeviceBox::onLikeNameChanged(const QString &name) { cardkit::setElidedText(ui->label_2, name); }

void UserConfig_myDeviceBox::updatePixmap() { cardkit::showDevicePicture(ui->label, m_device); }

// ---- UserConfig_myDevice ----

UserConfig_myDevice::UserConfig_myDevice(QWidget *parent) : deviceCardPage(1, parent), ui(new Ui::UserConfig_myDevice) {
  ui->setupUi(this);
  attach(ui->scrollArea, ui->scrollAreaWidgetContents);
}

UserConfig_myDevice::~UserConfig_myDevice() { delete ui; }

QList<UserConfig_myDeviceBox *> UserConfig_myDevice::boxes() const {
  QList<UserConfig_myDeviceBox *> out;
  for (QWidget *w : cardWidgets())
    if (auto *b = qobject_cast<UserConfig_myDeviceBox *>(w)) out << b;
  return out;
}

void UserConfig_myDevice::setType(int type) {
  if (type == filterType) return;
  filterType = type;
  clearBeforeFill = true;
  loadData();
}

void UserConfig_myDevice::onNeedRemove() {
  clearBeforeFill = true;
  loadData();
}

bool UserConfig_myDevice::accepts(const DevInf &r) const {
  switch (filterType) {
    case 0: return true;
    case 1: return r.share_type == 1;
    case 2: return r.share_type == 2;
    default: return false;
  }
}

QWidget *UserConfig_myDevice::makeCard(orvaDevice *device, QWidget *parent) {
  auto *card = new UserConfig_myDeviceBox(device, parent);
  // Queued: the reload deletes the cards, and the one that asked is still in its click
  // (its cloud worker, a child of it, on its stack).
  connect(card, &UserConfig_myDeviceBox::needRemove, this, &UserConfig_myDevice::onNeedRemove, Qt::QueuedConnection);
  return card;
}
