/*
 * The My Device page builds one card per device record that accepts lets through, judged by its
 * share_type against the combo's filter. A card turns its star, share, remove and menu buttons
 * into calls on the device or cloud workers. After a successful delete it emits needRemove, and
 * the page answers it queued by reloading with clearBeforeFill set. The details panel's state
 * lives in publicOn, shareListLoaded, the two radio buttons and frames 4 and 5; the constructor,
 * afterShare, onButtonGroup and the public switch each set these together. The toolbar reports
 * hover and clicks, and the card slides it in or out with placeToolbar.
 */
#include "usercentre/userconfig_mydevice.h"

#include <QAction>
#include <QButtonGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/featureasks.h"
#include "core/hub/orvadevice.h"
#include "core/kit/getusernameandpassworddialog.h"
#include "core/kit/layoutitems.h"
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

// ---- userconfig_mydevicebox_toolbar ----

userconfig_mydevicebox_toolbar::userconfig_mydevicebox_toolbar(QWidget *parent) : QFrame(parent) {
  setObjectName(QStringLiteral("userconfig_mydevicebox_toolbar"));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(15, 15, 15, 15);
  row->setSpacing(15);
  // Table order sets the ids 0 to 4 given by id++ below, and these match the card's Action enum.
  const struct {
    const char *text, *icon;
  } buttons[] = {{QT_TR_NOOP("Alarm"), ":/images/tool_alarm.png"},
                 {QT_TR_NOOP("State"), ":/images/tool_state.png"},
                 {QT_TR_NOOP("Config"), ":/images/tool_config.png"},
                 {QT_TR_NOOP("Share"), ":/images/tool_share.png"},
                 {QT_TR_NOOP("Remove"), ":/images/tool_delete.png"}};
  int id = 0;
  for (const auto &b : buttons) {
    auto *button = new QToolButton(this);
    // QT_TR_NOOP only marks the text for translation; tr translates it here at run time.
    button->setText(tr(b.text));
    button->setIcon(QIcon(QLatin1String(b.icon)));
    button->setIconSize(QSize(70, 70));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, &userconfig_mydevicebox_toolbar::onButtonClicked);
    m_buttons.insert(button, id++);
    row->addWidget(button);
  }
}

void userconfig_mydevicebox_toolbar::onButtonClicked() {
  auto *button = qobject_cast<QToolButton *>(sender());
  if (!button || !m_buttons.contains(button)) return;
  // clicking stays true while the click is handled, so a modal dialog opened from it that pulls
  // the pointer away does not make leaveEvent hide the toolbar in the middle of the click.
  clicking = true;
  emit buttonClicked(m_buttons.value(button));
  clicking = false;
  // A leave that was swallowed during the click is reported 50 ms later, if the pointer is still
  // outside.
  QTimer::singleShot(50, this, &userconfig_mydevicebox_toolbar::checkMouse);
}

void userconfig_mydevicebox_toolbar::checkMouse() {
  // Reports only a leave; entering is reported by enterEvent.
  if (!mouseInside) emit mouseEnterLeave(false);
}

void userconfig_mydevicebox_toolbar::enterEvent(QEvent *event) {
  QFrame::enterEvent(event);
  mouseInside = true;
  emit mouseEnterLeave(true);
}

void userconfig_mydevicebox_toolbar::leaveEvent(QEvent *event) {
  QFrame::leaveEvent(event);
  mouseInside = false;
  // A leave during a click is deferred to checkMouse.
  if (!clicking) emit mouseEnterLeave(false);
}

// ---- UserConfig_myDeviceBox ----

UserConfig_myDeviceBox::UserConfig_myDeviceBox(orvaDevice *device, QWidget *parent)
    : QFrame(parent), ui(new Ui::UserConfig_myDeviceBox), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral("background:transparent"));
  toolbar = new userconfig_mydevicebox_toolbar(ui->frame_3);
  connect(toolbar, &userconfig_mydevicebox_toolbar::mouseEnterLeave, this, &UserConfig_myDeviceBox::onMouseEnterLeave);
  connect(toolbar, &userconfig_mydevicebox_toolbar::buttonClicked, this, &UserConfig_myDeviceBox::onButtonClicked);
  cardkit::setElidedText(ui->label_2, m_device->m_likeName);
  if (m_device->m_online) ui->toolButton_2->setIcon(QIcon(QStringLiteral(":/images/online.png")));
  // Any nonzero m_isLike counts as liked; only the liked case changes the star icon here.
  liked = m_device->m_isLike != 0;
  if (liked) ui->toolButton->setIcon(QIcon(QStringLiteral(":/images/star_share.png")));

  // The details panel, hidden: the share type, the public switch and the recipients.
  ui->frame_3->hide();
  // Type 1: the radio is checked, the public switch is on and the recipient frame is hidden.
  // Nothing is left to load, so shareListLoaded is set. Type 2: the radio is checked and the
  // recipients load when the panel first opens. Type 0: radio_2 is checked, frame_5 is hidden and
  // there is nothing to load.
  if (m_device->m_shareType != 0) {
    ui->radioButton->setChecked(true);
    if (m_device->m_shareType == 1) {
      ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/online.png")));
      publicOn = true;
      shareListLoaded = true;
      ui->frame_4->hide();
    }
  } else {
    ui->toolButton_3->hide();
    ui->radioButton_2->setChecked(true);
    ui->frame_5->hide();
    shareListLoaded = true;
  }
  // Ids 1 and 2 are the values onButtonGroup switches on.
  auto *radios = new QButtonGroup(this);
  radios->addButton(ui->radioButton, 1);
  radios->addButton(ui->radioButton_2, 2);
  connect(radios, &QButtonGroup::idClicked, this, &UserConfig_myDeviceBox::onButtonGroup);

  // Fills the location label with the current value before later reports arrive through the
  // connection below.
  updateLocationStr();
  connect(m_device, &orvaDevice::locationStrUpdated, this, &UserConfig_myDeviceBox::updateLocationStr);
  cardkit::showDevicePicture(ui->label, m_device);
  connect(m_device, &orvaDevice::pixmapUpdate, this, &UserConfig_myDeviceBox::updatePixmap);
  connect(m_device, &orvaDevice::likeNameChanged, this, &UserConfig_myDeviceBox::onLikeNameChanged);
  // Hides the panel toggle for every share type, including the nonzero ones above; only afterShare
  // shows it again. label_3 stays hidden, although updateLocationStr keeps its text current.
  ui->toolButton_3->hide();
  ui->label_3->hide();

  alarmAction = new QAction(tr("Alarm Message"), this);
  infoAction = new QAction(tr("Device Info"), this);
  configAction = new QAction(tr("Config Device"), this);
  shareListAction = new QAction(tr("Share List"), this);
  // Alarm needs m_getType 1. Info and Share List are hidden for local devices. Config needs
  // m_getType 1 and online, or a local device.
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

// The toolbar ids and the menu slots both end here; the Device Info entry maps to StateAction.
void UserConfig_myDeviceBox::onButtonClicked(int id) {
  switch (id) {
    // The card only emits the request on the featureAsks instance, with itself as the parent for
    // whatever handles it.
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
  // An offline device gets a tip at the centre of formFrame and no login attempt.
  if (!m_device->m_online) {
    cardkit::tip(ui->formFrame, ui->formFrame->rect().center(), tr("The device is not online"));
    return;
  }
  if (!m_device->m_connected) {
    if (m_device->m_isLocal) {
      getUserNameAndPasswordDialog ask(this);
      // Cancelling the dialog ends here without a login.
      if (ask.exec() != QDialog::Accepted) return;
      m_device->login(ask.getUserName(), ask.getPassword(), this, true);
    } else if (camsData *hub = camsData::m_currentData) {
      m_device->login(hub->getUserId(), hub->getPassword(), this, true);
    }
  }
  // m_connected is read again after the login attempt. If it is still false, because the login
  // failed or no hub existed, no settings request is sent.
  if (!m_device->m_connected) return;
  emit featureAsks::instance()->deviceSettings(m_device, this);
}

void UserConfig_myDeviceBox::shareTo() {
  QString account;
  shareToOtherBubble bubble(account, this);
  bubble.setWindowOpacity(0.9);
  // Only a result of 1 goes on to share; anything else cancels.
  if (bubble.exec(QCursor::pos()) != 1) return;
  QString error;
  // afterShare runs only when shareDevice reports success, and it re-reads the device's share
  // type.
  if (m_device->shareDevice(account, error, this)) afterShare();
}

void UserConfig_myDeviceBox::removeDevice() {
  // Cancel is the default button, so pressing Enter does not delete.
  const auto answer = myMessageBox::information(
      this, tr("Tip"), cardkit::boxText(tr("Sure to delete device \"%1\"").arg(m_device->m_likeName)),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer != QMessageBox::Ok) return;
  // On a worker behind the overlay: the window keeps painting while the cloud answers.
  COrvaUserDevDel_Multi_Thread t(m_device->m_devID, this);
  if (runCloudCall(&t, this) == 0) {
    // The page's queued connection reloads the list later, and that reload deletes this card after
    // the click has returned.
    emit needRemove();
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Failed to delete device"), QMessageBox::Ok);
}

void UserConfig_myDeviceBox::on_toolButton_clicked() {
  QString error;
  // The same toggle as the collection card, but this card stays on the page in both states.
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
  // The menu's top-left is placed one menu height above the button. For example, with a 120 px
  // sizeHint it opens at (5, -120) from the button, so the menu ends at the button's top edge.
  moreMenu->exec(ui->toolButton_7->mapToGlobal(QPoint(5, -moreMenu->sizeHint().height())));
}

void UserConfig_myDeviceBox::ShareDevice() {
  // The dialog receives the id and the share type as they are when it opens.
  MyShareOutDeviceListDlg dialog(m_device->m_devID, m_device->m_shareType, this);
  dialog.exec();
}

void UserConfig_myDeviceBox::onLikeNameChanged(const QString &name) { cardkit::setElidedText(ui->label_2, name); }

void UserConfig_myDeviceBox::updateLocationStr() {
  ui->label_3->setText(m_device->m_locationStr.isEmpty() ? tr("Unknow") : m_device->m_locationStr);
}

// ---- the details panel and the toolbar ----

void UserConfig_myDeviceBox::removeShareRows() { removeLayoutItems(ui->verticalLayout_4); }

void UserConfig_myDeviceBox::loadShareRows() {
  // Old rows are cleared first, so each load starts from an empty layout.
  removeShareRows();
  // Only share type 2 has a recipient list to show.
  if (m_device->m_shareType != 2) return;
  QList<sharelist::entry> users;
  int count = 0;
  // A failed fetch leaves the panel with no rows.
  if (!sharelist::fetch(m_device->m_devID, this, &users, &count)) return;
  for (const sharelist::entry &e : users) {
    // The user "0" is shown as All users, but the row still carries "0" as its user for a later
    // cancel.
    const bool all = e.user == QLatin1String("0");
    auto *row =
        new userConfig_shareConfig_myShareBox_listBox(all ? tr("All users") : e.user, e.user, ui->frame_4, e.cut);
    connect(row, &userConfig_shareConfig_myShareBox_listBox::needDelete, this,
            &UserConfig_myDeviceBox::onBoxNeedDelete);
    ui->verticalLayout_4->addWidget(row);
  }
}

void UserConfig_myDeviceBox::on_toolButton_3_clicked() {
  const bool opening = !ui->frame_3->isVisible();
  // Rows load only on an opening while shareListLoaded is false. The flag is set afterwards even
  // if loading found nothing, so later openings reuse the rows until afterShare clears it.
  if (opening && !shareListLoaded) loadShareRows();
  shareListLoaded = true;
  ui->frame_3->setVisible(opening);
  ui->toolButton_3->setIcon(
      QIcon(opening ? QStringLiteral(":/images/113_02.png") : QStringLiteral(":/images/113_03.png")));
}

void UserConfig_myDeviceBox::on_toolButton_4_clicked() {
  // Turning public on clears the recipient rows and hides their frame. Turning it off shows the
  // frame again without reloading rows. On a failed call the switch, icon and flag stay unchanged.
  if (!publicOn) {
    if (!m_device->setPublicShare(true, this)) {
      myMessageBox::warning(this, tr("Error"), tr("Failed to set public share"), QMessageBox::Ok);
      return;
    }
    removeShareRows();
    ui->frame_4->hide();
    publicOn = true;
    ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/online.png")));
    return;
  }
  if (!m_device->setPublicShare(false, this)) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to cancel public share"), QMessageBox::Ok);
    return;
  }
  ui->frame_4->show();
  publicOn = false;
  ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/offline.png")));
}

// The cancel of one recipient's share: true when the cloud took it.
bool UserConfig_myDeviceBox::cancelShareTo(QWidget *rowWidget) {
  auto *row = qobject_cast<userConfig_shareConfig_myShareBox_listBox *>(rowWidget);
  // Widgets that are not recipient rows are refused with false.
  if (!row) return false;
  // A heap worker that runCloudCallAndDelete runs and frees; m_action 2 is the value this code
  // sends for a cancel.
  auto *t = new COrvaUserDevShare_Multi_Thread(this);
  t->m_id = m_device->m_devID.toUtf8();
  t->m_user = row->user().toUtf8();
  t->m_action = 2;
  if (runCloudCallAndDelete(t, this) != 0) {
    myMessageBox::warning(this, tr("Error"), cardkit::boxText(tr("Failed to cancel share to %1").arg(row->user())),
                          QMessageBox::Ok);
    return false;
  }
  // The row is taken out of the layout at once, but deleted later, because it may be the sender
  // still inside its own needDelete signal.
  ui->verticalLayout_4->removeWidget(row);
  row->hide();
  row->deleteLater();
  return true;
}

void UserConfig_myDeviceBox::onButtonGroup(int id) {
  if (silentRadio) return;
  // Choosing the sharing radio only shows the options; nothing is sent to the cloud.
  if (id == 1) {
    ui->frame_5->show();
    return;
  }
  if (id != 2) return;
  // Choosing not to share first turns a public share off; if that fails, the sharing radio is
  // restored and the slot stops.
  const int type = m_device->m_shareType;
  if (type == 1) {
    if (!m_device->setPublicShare(false, this)) {
      silentRadio = true;
      ui->radioButton->setChecked(true);
      silentRadio = false;
      myMessageBox::warning(this, tr("Error"), tr("Failed to cancel public share"), QMessageBox::Ok);
      return;
    }
    ui->frame_4->show();
    publicOn = false;
    ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/offline.png")));
  }
  if (type == 1 || type == 2) {
    // Counts down because each successful cancel removes a row from the layout. With three rows it
    // visits 2, 1, then 0. Items without a widget are skipped, and the first failed cancel stops
    // the slot, leaving the rows and frame_5 shown.
    for (int i = ui->verticalLayout_4->count() - 1; i >= 0; --i) {
      QWidget *row = ui->verticalLayout_4->itemAt(i)->widget();
      if (row && !cancelShareTo(row)) return;
    }
  }
  // Clears whatever is left, such as items without a widget, before hiding the options.
  removeShareRows();
  ui->frame_5->hide();
}

void UserConfig_myDeviceBox::onBoxNeedDelete() {
  // The sender is the row whose delete was asked for.
  if (auto *row = qobject_cast<QWidget *>(sender())) cancelShareTo(row);
}

void UserConfig_myDeviceBox::afterShare() {
  // The share type is read after shareDevice, so the panel shows the state it produced.
  const int type = m_device->m_shareType;
  if (type != 0) {
    ui->toolButton_3->show();
  } else {
    ui->toolButton_3->hide();
    ui->frame_3->hide();
  }
  removeShareRows();
  // A successful share always ends with the sharing radio checked and its options shown.
  if (!ui->radioButton->isChecked()) {
    silentRadio = true;
    ui->radioButton->setChecked(true);
    silentRadio = false;
    ui->frame_5->show();
  }
  // A public share has no recipient list, so it counts as loaded.
  if (type == 1) {
    ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/online.png")));
    publicOn = true;
    shareListLoaded = true;
    ui->frame_4->hide();
    return;
  }
  ui->toolButton_4->setIcon(QIcon(QStringLiteral(":/images/offline.png")));
  publicOn = false;
  ui->frame_4->show();
  // An open panel reloads its rows now; a closed one is marked to load at its next opening.
  if (ui->frame_3->isVisible()) {
    loadShareRows();
    shareListLoaded = true;
  } else {
    shareListLoaded = false;
  }
}

void UserConfig_myDeviceBox::placeToolbar(bool inside) {
  // For example, a 225 px card with a 100 px label gives w = 125. Inside puts the toolbar at x =
  // 0; outside puts it at x = 105, so 20 px stays within the card's right edge.
  const int w = width() - ui->label->width();
  toolbar->setGeometry(inside ? 0 : w - 20, 0, w, ui->frame_2->height());
}

void UserConfig_myDeviceBox::onMouseEnterLeave(bool inside) { placeToolbar(inside); }

void UserConfig_myDeviceBox::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  // A resize keeps the toolbar where the last hover state put it.
  placeToolbar(toolbar->mouseInside);
}

void UserConfig_myDeviceBox::updatePixmap() { cardkit::showDevicePicture(ui->label, m_device); }

// ---- UserConfig_myDevice ----

UserConfig_myDevice::UserConfig_myDevice(QWidget *parent) : deviceCardPage(1, parent), ui(new Ui::UserConfig_myDevice) {
  ui->setupUi(this);
  attach(ui->scrollArea, ui->scrollAreaWidgetContents);
}

UserConfig_myDevice::~UserConfig_myDevice() { delete ui; }

void UserConfig_myDevice::setType(int type) {
  // The same value returns without reloading; a new one clears the cards before the reload fills
  // them.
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
  // A filter outside 0 to 2 accepts no record.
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
  // boxList grows with each card made and is emptied through clearBoxList when the page reloads.
  boxList.append(card);
  return card;
}
