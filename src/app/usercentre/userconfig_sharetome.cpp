/*
 * Holds the Share to me cards and the page that lists them (kind 2). Each card shows the device's
 * name, collect star, online state, owner name and picture. Its location text is set but kept
 * hidden, and the card does not follow later device updates. Deleting asks for confirmation, runs
 * a share-delete worker and, on success, emits needRemove; the page handles it queued by reloading
 * with clearBeforeFill set. The star toggles the collection through setLike, and the destructor
 * returns the device to the current hub, if there is one.
 */
#include "usercentre/userconfig_sharetome.h"

#include "core/hub/camsdata.h"
#include "core/hub/cloudcalls.h"
#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "ui_userconfig_sharetome.h"
#include "ui_userconfig_sharetomebox.h"
#include "usercentre/cardkit.h"

// ---- userConfig_shareConfig_shareToMeBox ----

userConfig_shareConfig_shareToMeBox::userConfig_shareConfig_shareToMeBox(orvaDevice *device, QWidget *parent)
    : QFrame(parent), ui(new Ui::userConfig_shareConfig_shareToMeBox), m_device(device) {
  ui->setupUi(this);
  cardkit::setElidedText(ui->label_2, m_device->m_likeName);
  // Any nonzero m_isLike counts as collected; only the collected case changes the star icon here.
  collected = m_device->m_isLike != 0;
  if (collected) ui->toolButton_3->setIcon(QIcon(QStringLiteral(":/images/star_share.png")));
  if (m_device->m_online) ui->toolButton_2->setIcon(QIcon(QStringLiteral(":/images/online.png")));
  // The location stays hidden on this card (the owner's account takes its place).
  cardkit::setElidedText(ui->label_4,
                         m_device->m_locationStr.isEmpty() ? tr("unknowAddress") : m_device->m_locationStr);
  ui->label_4->hide();
  cardkit::setElidedText(ui->label_5, m_device->m_ownerName);
  cardkit::showDevicePicture(ui->label, m_device);
  setFixedSize(225, 235);
}

userConfig_shareConfig_shareToMeBox::~userConfig_shareConfig_shareToMeBox() {
  delete ui;
  // This runs only while a hub exists; with no hub the device is not freed here.
  if (camsData *hub = camsData::m_currentData) hub->freeDevice(m_device);
}

void userConfig_shareConfig_shareToMeBox::on_toolButton_clicked() {
  // Cancel is the default button, so pressing Enter does not remove the share.
  const auto answer = myMessageBox::information(
      this, tr("Tip"), cardkit::boxText(tr("Sure to delete device \"%1\"").arg(m_device->m_likeName)),
      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
  if (answer != QMessageBox::Ok) return;
  // On a worker behind the overlay: the window keeps painting while the cloud answers.
  COrvaUserDevShareDel_Multi_Thread t(m_device->m_devID, this);
  if (runCloudCall(&t, this) == 0) {
    // A result of 0 counts as success, and the queued reload later deletes this card.
    emit needRemove();
    return;
  }
  // On failure the card stays and only a warning is shown.
  myMessageBox::warning(this, tr("Error"), tr("Failed to remove device"), QMessageBox::Ok);
}

void userConfig_shareConfig_shareToMeBox::on_toolButton_3_clicked() {
  QString error;
  // Asks for the opposite of the current state; on failure the flag and icon stay, and the tip
  // names the action that failed.
  if (!m_device->setLike(!collected, error, this)) {
    cardkit::tip(ui->toolButton_3, QPoint(0, 0),
                 collected ? tr("Failed to cancel the collection of device") : tr("Failed to collect device"));
    return;
  }
  collected = !collected;
  ui->toolButton_3->setIcon(
      QIcon(collected ? QStringLiteral(":/images/star_share.png") : QStringLiteral(":/images/45_42.png")));
}

// ---- userConfig_shareconfig_shareTome ----

userConfig_shareconfig_shareTome::userConfig_shareconfig_shareTome(QWidget *parent)
    : deviceCardPage(2, parent), ui(new Ui::userConfig_shareconfig_shareTome) {
  ui->setupUi(this);
  attach(ui->scrollArea, ui->scrollAreaWidgetContents);
}

userConfig_shareconfig_shareTome::~userConfig_shareconfig_shareTome() { delete ui; }

void userConfig_shareconfig_shareTome::onBoxNeedRemove() {
  // The whole list is refetched from the start instead of removing just the one card.
  clearBeforeFill = true;
  loadData();
}

QWidget *userConfig_shareconfig_shareTome::makeCard(orvaDevice *device, QWidget *parent) {
  auto *card = new userConfig_shareConfig_shareToMeBox(device, parent);
  // Queued: the reload deletes the cards, and the one that asked is still in its click
  // (its cloud worker, a child of it, on its stack).
  connect(card, &userConfig_shareConfig_shareToMeBox::needRemove, this,
          &userConfig_shareconfig_shareTome::onBoxNeedRemove, Qt::QueuedConnection);
  // boxList grows with each card made and is emptied through clearBoxList when the page reloads.
  boxList.append(card);
  return card;
}
