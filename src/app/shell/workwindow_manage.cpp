// The work area's user panel, side buttons, device-management page, device removal and the
// commands of the selected-device bar, and the local media buttons.
#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolTip>

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/plaintext.h"
#include "core/kit/waiting.h"
#include "core/startup/appsettings.h"
#include "core/startup/myhintwindlg.h"
#include "discovery/adddevice.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "live/playwidget.h"
#include "login/personalinfo.h"
#include "messages/msgboxshow.h"
#include "shell/featureanswers.h"
#include "shell/orvadeviceinfo.h"
#include "shell/workwindow.h"
#include "ui_workwindow.h"
#include "usercentre/devicepages.h"
#include "usercentre/sharetootherbubble.h"

// ---- user panel ----

void workwindow::showAvatar(const QPixmap &picture, int heightOffset, int widthOffset) {
  // Portrait pictures are fitted to the label's height and all others to its width, each less its
  // offset. A 200×100 picture in an 80-wide label with widthOffset 13 becomes 67 wide; qMax keeps
  // the target at least 1 when the label is smaller than the offset.
  QLabel *l = ui->label_4;
  const QPixmap scaled = picture.width() < picture.height()
                             ? picture.scaledToHeight(qMax(1, l->height() - heightOffset), Qt::FastTransformation)
                             : picture.scaledToWidth(qMax(1, l->width() - widthOffset), Qt::FastTransformation);
  l->setPixmap(scaled);
}

void workwindow::showSignature(const QString &text) {
  // The panel is narrow: a longer signature is drawn smaller (down to 9 pt), and only what
  // does not fit even then is elided, with the whole text as the tool tip.
  QLabel *l = ui->label_7;
  const int room = l->width() - 4;
  int points = 14;
  QFont font = l->font();
  // Tries 14 pt down to 10 pt and stops at the first size that fits. When none fits, the loop ends
  // with points at 9, which is never measured; elidedText below then cuts the text at 9 pt. With
  // room 196 and a text 240 px wide at 13 pt but 190 px at 12 pt, the result is 12 pt.
  for (; points > 9; --points) {
    font.setPointSize(points);
    if (QFontMetrics(font).horizontalAdvance(text) <= room) break;
  }
  font.setPointSize(points);
  // The style sheet carries the chosen size too, so the label draws at the size that was measured.
  l->setStyleSheet(QStringLiteral("color:#707070;font:50 %1pt \"微软雅黑\";").arg(points));
  const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
  l->setText(shown);
  // A tool tip that looks like markup is drawn as rich text: the signature goes in escaped.
  l->setToolTip(shown == text ? QString() : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
}

QString workwindow::avatarFile() const {
  if (!m_data) return QString();
  // The user name passes through safePathComponent before it becomes part of the path. An empty
  // result gives an empty file name, so the load fails and callers fall back to a built-in
  // picture.
  const QString name = camsData::safePathComponent(m_data->getUserName());
  return name.isEmpty() ? QString() : QStringLiteral("%1/Users/%2/user.png").arg(m_data->getAppDataPath(), name);
}

void workwindow::initCtrlInfo() {
  // Signed-in account: the combo box gets the account's three list kinds and the panel shows the
  // account's signature, names and avatar. Without an account, the panel shows "unlogin" and the
  // combo box is hidden.
  if (m_data && m_data->isLogined()) {
    ui->pushButton_8->hide();
    ui->comboBox->setCurrentIndex(0);
    ui->comboBox->addItem(tr("My Devices"), 1);
    ui->comboBox->addItem(tr("My Collection"), 4);
    ui->comboBox->addItem(tr("Friend Share"), 2);
    const QString sign = m_data->getSignInfo();
    showSignature(sign.isEmpty() ? tr("This is my character signature!") : sign);
    ui->label_5->setText(m_data->getLikeName());
    ui->label_12->setText(m_data->getUserName());
    QPixmap avatar;
    // If the account has no avatar file, or it fails to load as PNG, the built-in picture is shown
    // with offsets 12 and 14 instead of 13 and 13.
    if (avatar.load(avatarFile(), "PNG"))
      showAvatar(avatar, 13, 13);
    else
      showAvatar(QPixmap(QStringLiteral(":/images/10_26.png")), 12, 14);
    return;
  }
  showAvatar(QPixmap(QStringLiteral(":/images/user.png")), 13, 13);
  ui->label_5->setText(tr("unlogin"));
  ui->label_12->setText(tr("unlogin"));
  showSignature(tr("This is my character signature!"));
  ui->comboBox->hide();
}

void workwindow::followAccount() {
  // Does nothing for a local login, so the local-login link and the hidden combo box stay as they
  // are.
  if (!m_data || !m_data->isLogined()) return;
  ui->label_22->hide();
  ui->comboBox->show();
  initCtrlInfo();
}

void workwindow::updateLikeName() {
  if (m_data) ui->label_5->setText(m_data->getLikeName());
}

void workwindow::updateSignInfo() {
  if (m_data) showSignature(m_data->getSignInfo());
}

void workwindow::UpdateHeadIconPic() {
  if (!m_data) return;
  QPixmap avatar;
  if (avatar.load(avatarFile(), "PNG"))
    showAvatar(avatar, 13, 13);
  else
    showAvatar(QPixmap(QStringLiteral(":/images/10_26.png")), 12, 12);
}

// ---- side buttons ----

void workwindow::on_toolButton_11_clicked() {
  if (m_data && m_data->isLogined()) {
    // The dialog lives on the stack; the QPointer clears itself when the dialog is destroyed at
    // the end of this block, so m_personalInfo is non-null only while exec runs. m_messages and
    // m_addDevice below work the same way.
    personalinfo dialog(m_data, this);
    m_personalInfo = &dialog;
    dialog.exec();
    return;
  }
  MyHintWinDlg hint(0, this);
  hint.setImages(QStringLiteral(":/images/45_58.png"));
  hint.setHintWord(tr("After login account can do this!"));
  hint.SetHelpOrLoin(tr("Account login"));
  hint.exec();
}

void workwindow::on_toolButton_7_clicked() {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Local login can't operate!"), QMessageBox::Ok);
    return;
  }
  msgboxshow dialog(this);
  m_messages = &dialog;
  dialog.exec();
}

void workwindow::on_pushButton_4_clicked() {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Local login can't operate!"), QMessageBox::Ok);
    return;
  }
  adddevice dialog(m_data, this);
  m_addDevice = &dialog;
  // The signal fires while the dialog is still open, so the "My Devices" list reloads behind it.
  connect(&dialog, &adddevice::needUpdataMyDevList, this, &workwindow::UpdataMyDevList);
  dialog.exec();
}

void workwindow::on_pushButton_6_clicked() {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Local login can't operate!"), QMessageBox::Ok);
    return;
  }
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("My Device"));
  InitDeviceManage();
  // m_extraPageShown makes the next loadList switch the stack back to the live page (page 0).
  ui->stackedWidget->setCurrentIndex(3);
  m_extraPageShown = true;
}

void workwindow::on_pushButton_8_clicked() { ui->stackedWidget->setCurrentIndex(0); }

// ---- device management ----

void workwindow::clearDeviceManage() {
  // The pages of an earlier opening go, so openings do not pile pages up.
  for (QWidget *page : qAsConst(m_managePages)) {
    // Each page is taken out of the stack before deleteLater, so the indexes handed out by
    // addWidget on the next opening start where the form's own pages end.
    ui->stackedWidget_2->removeWidget(page);
    page->deleteLater();
  }
  m_managePages.clear();
  // Deleting the group leaves its buttons in the form; only their grouping and the idClicked
  // connection go.
  delete m_manageGroup;
  m_manageGroup = nullptr;
}

void workwindow::InitDeviceManage() {
  clearDeviceManage();
  auto *mine = new UserConfig_myDevice(ui->stackedWidget_2);
  auto *collection = new UserConfig_myCollection(ui->stackedWidget_2);
  auto *shared = new userConfig_shareconfig_shareTome(ui->stackedWidget_2);
  // The stack indexes double as the group's button ids, so onButtonGroup can pass a clicked id
  // straight to setCurrentIndex. toolButton_17 leads to own devices, toolButton_18 to the
  // collection, and toolButton_16 to devices shared to the account.
  const int i1 = ui->stackedWidget_2->addWidget(mine);
  const int i2 = ui->stackedWidget_2->addWidget(collection);
  const int i3 = ui->stackedWidget_2->addWidget(shared);
  m_managePages = {mine, collection, shared};
  m_manageGroup = new QButtonGroup(this);
  m_manageGroup->addButton(ui->toolButton_17, i1);
  m_manageGroup->addButton(ui->toolButton_18, i2);
  m_manageGroup->addButton(ui->toolButton_16, i3);
  connect(m_manageGroup, &QButtonGroup::idClicked, this, &workwindow::onButtonGroup);
  ui->stackedWidget_2->setCurrentIndex(i1);
  ui->toolButton_17->setChecked(true);
  ui->label_17->setText(tr("myself Device"));
}

void workwindow::onButtonGroup(int id) { ui->stackedWidget_2->setCurrentIndex(id); }
void workwindow::on_toolButton_17_clicked() { ui->label_17->setText(tr("myself Device")); }
void workwindow::on_toolButton_18_clicked() { ui->label_17->setText(tr("my Collect Device")); }
void workwindow::on_toolButton_16_clicked() { ui->label_17->setText(tr("friend Share Device")); }

// ---- removal ----

void workwindow::onNeedRemove() {
  // Held as a QPointer because the questions in onDeleteDevice_del run nested event loops, and the
  // entry can be deleted during them.
  QPointer<OrvaDeviceInfo> entry = qobject_cast<OrvaDeviceInfo *>(sender());
  if (!entry || !entry->m_device) return;
  const int k = entry->m_device->m_getType;
  qCDebug(lcDevice) << "************************* Info->getDevice()->getDeviceType() = " << k;
  // Reset so that the window number in the question comes only from this removal's
  // checkHasPlayed_Del.
  m_delWindowNumber = 0;
  // Only kinds 1 (own) and 2 (shared to the account) can be removed; other kinds return without
  // asking.
  if (k != 1 && k != 2) return;
  if (onDeleteDevice_del(entry, k)) {
    // The list the device was in comes again (the entry belongs to the list shown).
    loadList(ui->comboBox->currentIndex());
  }
}

bool workwindow::onDeleteDevice_del(OrvaDeviceInfo *entry, int k) {
  if (k != 1 && k != 2) return false;
  camsData *hub = camsData::m_currentData;
  if (!entry || !entry->m_device || !hub) return false;
  // The device stays ours while the questions below run nested loops.
  orvaDevice *d = hub->getDevice(entry->m_device);
  const QString id = d->m_devID;
  const QString name = d->m_likeName;
  bool removed = false;
  // An offline cloud device, or one that no tile is playing, gets the plain question. Otherwise
  // the question names the tile's window: m_index plus one, so a tile with m_index 3 is "window
  // number 4".
  if ((!d->m_isLocal && d->m_online == 0) || !checkHasPlayed_Del(entry, false)) {
    const auto answer =
        myMessageBox::information(this, tr("Tip"), plaintext::box(tr("Sure to delete device \"%1\" ?").arg(name)),
                                  QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    removed = answer == QMessageBox::Ok && DelDevice(id, k);
  } else {
    const auto answer = myMessageBox::information(
        this, tr("Tip"),
        plaintext::box(tr("Sure to delete device \"%1\", At window number %2 !").arg(name).arg(m_delWindowNumber)),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) {
      playwidget *tile = m_playing_Win;
      // The tile may have let the device go meanwhile (its session dropped): then there is
      // nothing to close and the removal goes ahead. It may play the camera through another
      // list's entry (collected, or its LAN address): the id is what was asked about.
      const bool stillShown = tile && tile->m_device && tile->m_device->m_devID == d->m_devID;
      // If the tile refuses to close, the removal is not attempted and false is returned.
      if (stillShown && !tile->closePlay(false)) {
        qCDebug(lcDevice) << "************************* m_playing_Win->closePlay() failed *************";
        myMessageBox::information(this, tr("Tip"), tr("Failed to delete device"), QMessageBox::Ok);
      } else {
        removed = DelDevice(id, k);
      }
    }
  }
  hub->freeDevice(d);
  return removed;
}

bool workwindow::checkHasPlayed_Del(OrvaDeviceInfo *entry, bool flag) {
  for (playwidget *t : qAsConst(m_tiles)) {
    if (!t || !t->m_device || !entry || !entry->m_device) continue;
    // Only a tile that is playing and not starting counts. The first such tile in m_tiles order is
    // recorded in m_playing_Win and m_delWindowNumber.
    if (t->m_device->m_devID != entry->m_device->m_devID || !t->isPlaying() || t->isStarting()) continue;
    if (flag) return false;
    m_delWindowNumber = int(t->m_index) + 1;
    m_playing_Win = t;
    return true;
  }
  return false;
}

bool workwindow::DelDevice(QString deviceId, int k) {
  int result = -1;
  // On a worker behind the overlay: the window keeps painting while the cloud answers.
  if (k == 2) {
    // Kind 2 removes the share to the account and kind 1 deletes the account's own device. Any
    // other kind leaves result at -1, which is reported as a failure.
    COrvaUserDevShareDel_Multi_Thread t(deviceId, this);
    result = runCloudCall(&t, this);
  } else if (k == 1) {
    COrvaUserDevDel_Multi_Thread t(deviceId, this);
    result = runCloudCall(&t, this);
  }
  qCDebug(lcDevice) << "************************* workwindow::DelDevice() -> failed *************" << result;
  // Only a result of 0 counts as success; each outcome shows its own message before returning.
  if (result == 0) {
    myMessageBox::information(this, tr("Tip"), tr("Delete device success"), QMessageBox::Ok);
    return true;
  }
  myMessageBox::information(this, tr("Tip"), tr("Failed to delete device"), QMessageBox::Ok);
  return false;
}

// ---- the selected-device bar ----

void workwindow::tipNoSelection() {
  // The tip is anchored at pushButton_2's top-left corner, in global coordinates.
  QToolTip::showText(ui->pushButton_2->mapToGlobal(QPoint(0, 0)), tr("No device currently selected!"),
                     ui->pushButton_2);
}

void workwindow::on_pushButton_2_clicked() {
  orvaDevice *d = selectedDevice();
  if (!d) {
    tipNoSelection();
    return;
  }
  QString error;
  // Asks for the opposite of the current collected state, so one button both collects and
  // uncollects. The error text from setLike is shown in brackets in the warning.
  if (!d->setLike(!m_selectedCollected, error, this))
    myMessageBox::warning(this, tr("Error"), tr("Collect failed!(%1)").arg(error), QMessageBox::Ok);
}

void workwindow::on_pushButton_3_clicked() {
  camsData *hub = camsData::m_currentData;
  orvaDevice *d = selectedDevice();
  if (!d || !hub) return;
  // The extra reference keeps the device alive while the bubble's loop runs; only devices of kind
  // 1 (own) offer sharing.
  d = hub->getDevice(d);
  if (d->m_getType == 1) {
    QString account;
    shareToOtherBubble bubble(account, this);
    bubble.setWindowOpacity(0.9);
    const QPoint anchor = ui->pushButton_3->mapToGlobal(QPoint(ui->pushButton_3->width() / 2, 0));
    // The account typed in the bubble is filled into `account`; a return value of 1 means it was
    // confirmed.
    if (bubble.exec(anchor) == 1) {
      QString error;
      d->shareDevice(account, error, this);
    }
  }
  hub->freeDevice(d);
}

void workwindow::onDeleteDevice() {
  camsData *hub = camsData::m_currentData;
  orvaDevice *d = selectedDevice();
  if (!d || !hub) {
    tipNoSelection();
    return;
  }
  // The kind is checked before the reference is taken, so the early return needs no freeDevice.
  if (d->m_getType != 1) return;
  d = hub->getDevice(d);
  const auto answer =
      myMessageBox::information(this, tr("Tip"), plaintext::box(tr("Sure to delete device \"%1\"").arg(d->m_likeName)),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer == QMessageBox::Ok) {
    // The tile keeps playing and the list stays as it is.
    COrvaUserDevDel_Multi_Thread t(d->m_devID, this);
    if (runCloudCall(&t, this) == 0)
      myMessageBox::information(this, tr("Tip"), tr("Delete device success"), QMessageBox::Ok);
    else
      myMessageBox::information(this, tr("Tip"), tr("Failed to delete device"), QMessageBox::Ok);
  }
  hub->freeDevice(d);
}

void workwindow::onConfigDevice() {
  orvaDevice *d = selectedDevice();
  if (!d) {
    tipNoSelection();
    return;
  }
  openDeviceSettings(d, this);
}

void workwindow::onShowDeviceState() {
  orvaDevice *d = selectedDevice();
  if (!d) {
    tipNoSelection();
    return;
  }
  openDeviceState(d, this);
}

void workwindow::onAlarmMessage() {
  orvaDevice *d = selectedDevice();
  if (!d) {
    tipNoSelection();
    return;
  }
  // Alarm messages open only for devices of kind 1 (own); any other kind returns silently.
  if (d->m_getType != 1) return;
  openAlarmMessages(d, this);
}

// ---- local media pages ----

void workwindow::InitPicAndVideoInfo() {
  if (!m_data) return;
  // The fields are found by object name, so a page without them is skipped.
  if (auto *edit = m_pictures->findChild<QLineEdit *>(QStringLiteral("lineEdit")))
    edit->setText(m_data->getPicturePath());
  if (auto *edit = m_videos->findChild<QLineEdit *>(QStringLiteral("lineEdit_2")))
    edit->setText(m_data->getVideoPath());
}

void workwindow::on_pushButton_5_clicked() {
  // The combo box is cleared to index -1 and shows edit text, so choosing any item afterwards
  // registers as a change. m_extraPageShown makes the next list load return to page 0.
  ui->stackedWidget->setCurrentWidget(m_pictures);
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("My Device"));
  m_pictures->openPage();
  m_extraPageShown = true;
}

void workwindow::on_pushButton_7_clicked() {
  ui->stackedWidget->setCurrentWidget(m_videos);
  ui->comboBox->setCurrentIndex(-1);
  ui->comboBox->setEditText(tr("My Device"));
  m_videos->openPage();
  m_extraPageShown = true;
}
