/*
 * Holds the My collection cards and the page that lists them. The base page calls makeCard once
 * per device of kind 4. Each card shows the name, online state, location and picture, and it
 * follows the device's location and picture signals. Taking the star away calls setLike(false); on
 * success the card emits needRemove over a queued connection, and the page drops it from boxList
 * and hands it to removeCard. The card's destructor returns its device to the current hub, if
 * there is one.
 */
#include "usercentre/userconfig_mycollection.h"

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "ui_userconfig_mycollection.h"
#include "ui_userconfig_mycollectionbox.h"
#include "usercentre/cardkit.h"

// ---- UserConfig_myCollectionBox ----

UserConfig_myCollectionBox::UserConfig_myCollectionBox(orvaDevice *device, QWidget *parent)
    : QFrame(parent), ui(new Ui::UserConfig_myCollectionBox), m_device(device) {
  ui->setupUi(this);
  cardkit::setElidedText(ui->label_2, m_device->m_likeName);
  if (m_device->m_online) ui->toolButton_2->setIcon(QIcon(QStringLiteral(":/images/online.png")));
  // Any nonzero m_isLike counts as collected; only the uncollected case changes the star icon
  // here.
  collected = m_device->m_isLike != 0;
  if (!collected) ui->toolButton->setIcon(QIcon(QStringLiteral(":/images/45_42.png")));
  cardkit::setElidedText(ui->label_3,
                         m_device->m_locationStr.isEmpty() ? tr("unknowAddress") : m_device->m_locationStr);
  connect(m_device, &orvaDevice::locationStrUpdated, this, &UserConfig_myCollectionBox::updateLocationStr);
  cardkit::showDevicePicture(ui->label, m_device);
  connect(m_device, &orvaDevice::pixmapUpdate, this, &UserConfig_myCollectionBox::updatePixmap);
  setFixedSize(225, 235);
}

UserConfig_myCollectionBox::~UserConfig_myCollectionBox() {
  delete ui;
  // This runs only while a hub exists; with no hub the device is not freed here.
  if (camsData *hub = camsData::m_currentData) hub->freeDevice(m_device);
}

// A later report replaces the text as it is (an empty one clears the label).
void UserConfig_myCollectionBox::updateLocationStr() { cardkit::setElidedText(ui->label_3, m_device->m_locationStr); }

void UserConfig_myCollectionBox::updatePixmap() { cardkit::showDevicePicture(ui->label, m_device); }

void UserConfig_myCollectionBox::on_toolButton_clicked() {
  QString error;
  // Asks for the opposite of the current state. On failure the flag and icon stay as they were,
  // and the tip names the action that failed, based on the state before the toggle.
  if (!m_device->setLike(!collected, error, this)) {
    cardkit::tip(ui->toolButton, QPoint(0, 0),
                 collected ? tr("Failed to cancel the collection of device") : tr("Failed to collect device"));
    return;
  }
  collected = !collected;
  ui->toolButton->setIcon(
      QIcon(collected ? QStringLiteral(":/images/star_share.png") : QStringLiteral(":/images/45_42.png")));
  // Only uncollecting emits. Because the page's connection is queued, this card is still alive
  // when the click returns.
  if (!collected) emit needRemove();
}

// ---- UserConfig_myCollection ----

UserConfig_myCollection::UserConfig_myCollection(QWidget *parent)
    : deviceCardPage(4, parent), ui(new Ui::UserConfig_myCollection) {
  ui->setupUi(this);
  attach(ui->scrollArea, ui->scrollAreaWidgetContents);
}

UserConfig_myCollection::~UserConfig_myCollection() { delete ui; }

void UserConfig_myCollection::onNeedRemove() {
  // The sender is the card that emitted; a direct call with no card sender does nothing.
  auto *card = qobject_cast<UserConfig_myCollectionBox *>(sender());
  if (!card) return;
  // The card is taken out of boxList before removeCard, so the list never keeps it.
  boxList.removeAll(card);
  removeCard(card);
}

QWidget *UserConfig_myCollection::makeCard(orvaDevice *device, QWidget *parent) {
  auto *card = new UserConfig_myCollectionBox(device, parent);
  // Queued: the reload deletes the cards, and the one that asked is still in its click.
  connect(card, &UserConfig_myCollectionBox::needRemove, this, &UserConfig_myCollection::onNeedRemove,
          Qt::QueuedConnection);
  // boxList grows with each card made and is emptied through clearBoxList when the page reloads.
  boxList.append(card);
  return card;
}
