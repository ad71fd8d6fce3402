/*
 * Builds the frameless settings dialog of one device: a header with its picture, name link and id,
 * three pages switched by a button group, and a message-notification switch shown only for account
 * devices. The constructor calls getDevice on camsData and the destructor calls freeDevice, both
 * only when a hub and a device exist. Device signals refresh the picture and name, and a lost
 * login closes the dialog. The switch's first state comes from a background service read started
 * at the first show; a click rereads the services in the foreground and then applies the opposite
 * value. The last list read is kept in m_services until it is replaced or the dialog goes.
 */
#include "settings/configdevicedialog2.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/windowchrome.h"
#include "settings/devicerename.h"
#include "settings/securityset.h"
#include "settings/settingsthreads.h"
#include "settings/somesettingcfg.h"
#include "settings/storagecfg.h"
#include "ui_configdevicedialog2.h"

namespace {
constexpr int kNotificationService = 4;  // the account's message notification service
}  // namespace

// The href is never read: any activation reaches onLickActivited, which ignores the link and opens
// the rename prompt. Escaping keeps a name such as "a<b" from being taken as markup.
QString deviceNameLink(const QString &name) {
  return QStringLiteral(
             "<a href=\"Retrieve password\"><span style=\" font-size:10pt; text-decoration:none; "
             "color:rgb(39,149,252);\">%1</span>")
      .arg(name.toHtmlEscaped());
}

configDeviceDialog2::configDeviceDialog2(orvaDevice *device, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::configDeviceDialog2), m_device(device) {
  ui->setupUi(this);
  setStyleSheet(QStringLiteral("background:transparent"));

  showPicture();
  ui->toolButton_min->hide();
  connect(ui->toolButton_min, &QToolButton::clicked, this, &QWidget::showMinimized);
  connect(ui->toolButton_close, &QToolButton::clicked, this, &QDialog::reject);

  ui->label_4->setTextFormat(Qt::RichText);
  ui->label_4->setWordWrap(true);
  // With no device the link is built from an empty name.
  ui->label_4->setText(deviceNameLink(m_device ? m_device->m_likeName : QString()));
  connect(ui->label_4, &QLabel::linkActivated, this, &configDeviceDialog2::onLickActivited, Qt::DirectConnection);
  ui->label_6->setTextFormat(Qt::PlainText);
  ui->label_6->setText(m_device ? m_device->m_devID : QString());
  // "Dev Name:" and "ID:" may be wider than their places in another font or language.
  for (QLabel *l : {ui->label_3, ui->label_11}) {
    // Four pixels of slack over the text width. Both limits are only ever raised, so a label whose
    // text measures 60 pixels and whose maximum is 50 ends with minimum and maximum 64.
    const int need = l->fontMetrics().horizontalAdvance(l->text()) + 4;
    l->setMaximumWidth(qMax(l->maximumWidth(), need));
    l->setMinimumWidth(qMax(l->minimumWidth(), need));
  }

  // Matched by freeDevice in the destructor under the same condition.
  if (camsData::m_currentData && m_device) camsData::m_currentData->getDevice(m_device);

  // Button ids go straight to setCurrentIndex, so ids 0, 1 and 2 select the stack's pages at those
  // indices; changing the order of these additions or the ids changes which tab shows which page.
  ui->stackedWidget->addWidget(new securitySet(m_device, ui->stackedWidget));
  ui->stackedWidget->addWidget(new someSettingCFG(m_device, ui->stackedWidget));
  ui->stackedWidget->addWidget(new storageCfG(m_device, ui->stackedWidget));
  m_tabs = new QButtonGroup(this);
  m_tabs->addButton(ui->toolButton_2, 0);
  m_tabs->addButton(ui->toolButton_3, 1);
  m_tabs->addButton(ui->toolButton_4, 2);
  connect(m_tabs, &QButtonGroup::idClicked, ui->stackedWidget, &QStackedWidget::setCurrentIndex);
  ui->toolButton_2->setChecked(true);
  ui->stackedWidget->setCurrentIndex(0);

  if (m_device) {
    connect(m_device, &orvaDevice::likeNameChanged, this, &configDeviceDialog2::onLikeNameChanged);
    connect(m_device, &orvaDevice::pixmapUpdate, this, &configDeviceDialog2::onpixmapUpdate);
    // Queued, so closing the open windows and showing the message box happen from the event loop
    // after the device's emit has returned.
    connect(m_device, &orvaDevice::logined, this, &configDeviceDialog2::onLogined, Qt::QueuedConnection);
  }

  DrawRoundWin();
  // The filter swaps the close icon on hover; see eventFilter.
  ui->toolButton_close->installEventFilter(this);

  // With the switch hidden, showEvent starts no background read, because it checks that the switch
  // is visible.
  if (!m_device || m_device->m_isLocal || m_device->m_getType == 0) {
    ui->label_7->hide();
    ui->toolButton->hide();
  }
  // The storage page is still in the stack at index 2; only its tab button is hidden.
  ui->toolButton_4->hide();
}

configDeviceDialog2::~configDeviceDialog2() {
  // A service read still under way goes on alone and frees its list when done.
  if (m_servicesRead) releaseWhenDone(m_servicesRead);
  // Freed before the device use is returned and before the form is deleted.
  if (m_services) COrvaFreeDevServicesGet(&m_services);
  if (camsData::m_currentData && m_device) camsData::m_currentData->freeDevice(m_device);
  delete ui;
}

void configDeviceDialog2::showPicture() {
  // A null device or an empty device image falls back to the bundled picture, which is stretched
  // to the icon size without keeping its aspect ratio.
  QImage picture = m_device ? m_device->m_image : QImage();
  if (picture.isNull()) picture.load(QStringLiteral(":/images/46_47.png"));
  const QSize size = ui->toolButton_5->iconSize();
  ui->toolButton_5->setIcon(QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

void configDeviceDialog2::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  // Only the first show starts a read; hiding and showing again does nothing.
  if (m_shown) return;
  m_shown = true;
  // The switch's first state: read in the background, so opening never waits on the cloud.
  if (ui->toolButton->isVisibleTo(this) && m_device) {
    m_servicesRead = new COrvaUserDevServicesGet_Multi_Thread(m_device->m_devID, this);
    connect(m_servicesRead, &QThread::finished, this, &configDeviceDialog2::onServicesRead);
    m_servicesRead->start(QThread::InheritPriority);
  }
}

// The member is cleared first, so the destructor no longer treats this thread as running. A null
// pointer means the thread object is already gone. On a failed read the switch keeps its state of
// -1 and its icon is left alone.
void configDeviceDialog2::onServicesRead() {
  COrvaUserDevServicesGet_Multi_Thread *t = m_servicesRead;
  m_servicesRead = nullptr;
  if (!t) return;
  // Makes sure run() has returned before the result and list are touched.
  t->wait();
  if (t->result == 0) {
    int value = 0;
    // On only when the notification service's record exists with value 1; a value of 2 or a
    // missing record shows off.
    const bool on = t->serviceValue(kNotificationService, &value) && value == 1;
    // The value is read from the thread before keepServices takes its list.
    keepServices(t);
    if (m_services && m_services->num > 0)
      qCDebug(lcDevice) << "type:" << m_services->records[0].service_type
                        << "           openType:" << m_services->records[0].service_value;
    showNotification(on ? 1 : 0);
  }
  // Safe to delete here because the thread has finished and has been waited on.
  delete t;
}

void configDeviceDialog2::keepServices(COrvaUserDevServicesGet_Multi_Thread *read) {
  if (m_services) COrvaFreeDevServicesGet(&m_services);
  m_services = read->takeList();
}

void configDeviceDialog2::showNotification(int value) {
  // This is the value notificationShown reports.
  m_notification = value;
  ui->toolButton->setIcon(
      QIcon(value == 1 ? QStringLiteral(":/images/buttonon.png") : QStringLiteral(":/images/buttonoff.png")));
}

void configDeviceDialog2::DrawRoundWin() { setMask(roundedMask(size(), 15, 15, 20)); }

void configDeviceDialog2::ctrlShowSet(bool over) { ui->toolButton_close->setIcon(closeButtonPicture(over)); }

// Hover enter and leave on the close button swap its icon. The event is always passed on, so
// nothing is swallowed.
bool configDeviceDialog2::eventFilter(QObject *target, QEvent *e) {
  bool entered = false;
  if (target == ui->toolButton_close && pointerCrossing(e, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(target, e);
}

void configDeviceDialog2::paintEvent(QPaintEvent *e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  p.setPen(QColor(209, 209, 209));
  // Grey border on the left, bottom and right edges only; no top line is drawn.
  p.drawLine(0, 0, 0, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void configDeviceDialog2::mousePressEvent(QMouseEvent *e) {
  // A press always reaches QDialog as well; a move or release reaches it only when m_drag did not
  // handle it.
  m_drag.press(this, ui->frame, e);
  QDialog::mousePressEvent(e);
}

void configDeviceDialog2::mouseMoveEvent(QMouseEvent *e) {
  if (!m_drag.move(this, e)) QDialog::mouseMoveEvent(e);
}

void configDeviceDialog2::mouseReleaseEvent(QMouseEvent *e) {
  if (!m_drag.release(this, e)) QDialog::mouseReleaseEvent(e);
}

void configDeviceDialog2::onpixmapUpdate() { showPicture(); }

void configDeviceDialog2::onLikeNameChanged(const QString &name) { ui->label_4->setText(deviceNameLink(name)); }

void configDeviceDialog2::onLickActivited(const QString &) { on_toolButton_5_clicked(); }

// A cancelled prompt returns quietly. A successful rename shows up through likeNameChanged and
// onLikeNameChanged, not here.
void configDeviceDialog2::on_toolButton_5_clicked() {
  if (!m_device) return;
  QString name;
  if (!askDeviceName(this, m_device->m_likeName, &name)) return;
  renameDevice(m_device, name, this);
}

// Refuses with a tip when the device is not connected or m_getType is 0. Otherwise it reads the
// services again behind the overlay and writes the opposite value, so the switch follows the cloud
// rather than the icon.
void configDeviceDialog2::on_toolButton_clicked() {
  if (!m_device) return;
  if (!m_device->m_connected) {
    myMessageBox::information(this, tr("Tip"), tr("After login account can do this!"));
    return;
  }
  if (m_device->m_getType == 0) {
    myMessageBox::information(this, tr("Tip"), tr("My equipment can do this!"));
    return;
  }
  // Always act on the state the cloud has now, not on the icon.
  if (m_services) COrvaFreeDevServicesGet(&m_services);
  auto *read = new COrvaUserDevServicesGet_Multi_Thread(m_device->m_devID, this);
  // A false return leaves with no message.
  if (!runSettingsCall(read, this, settingsWait::Overlay)) return;
  const int readResult = read->result;
  int value = 0;
  // The notification service's own record (another service may come first); none means off.
  const bool found = readResult == 0 && read->serviceValue(kNotificationService, &value);
  if (readResult == 0) keepServices(read);
  delete read;
  if (readResult != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Setting the message failed!"));
    return;
  }
  qCDebug(lcDevice) << "openType:" << (found ? value : 0);
  // Turns off only when the record exists with value 1; a value of 1 gives 0, while no record or
  // any other value gives 1.
  const int want = found && value == 1 ? 0 : 1;
  auto *apply = new COrvaUserDevServicesApply_Multi_Thread(m_device->m_devID, kNotificationService, want, this);
  if (!runSettingsCall(apply, this, settingsWait::Overlay)) return;
  const int applied = apply->result;
  delete apply;
  if (applied != 0) {
    myMessageBox::warning(this, tr("Error"),
                          want == 0 ? tr("Setting the message close failed!") : tr("Setting the message open failed!"));
    return;
  }
  // Reached only when the apply succeeded; on any failure the icon stays as it was.
  showNotification(want);
}

void configDeviceDialog2::onLogined(bool login) {
  // A successful login needs nothing; only a drop closes the dialog.
  if (login) return;
  closeModalsAbove(this);
  myMessageBox::warning(this, tr("Error"), tr("The device is offline"));
  close();
}
