/*
 * Builds the frameless device settings dialog: four pages in a stacked widget, each chosen by one
 * checkable action in an exclusive group whose data is the page index. The dialog takes a use of
 * the device from camsData when it is constructed and frees it when destroyed, follows the
 * device's name changes, and closes with a warning when the device reports a failed login.
 * basicInfoConfig shows the device's picture, name and id, and renames the device through a
 * settings thread, updating both its own field and the device only when the call returns 0.
 */
#include "settings/configdevicedialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/mymessagebox.h"
#include "settings/getimputstringdialog.h"
#include "settings/securityset.h"
#include "settings/settingsthreads.h"
#include "settings/somesettingcfg.h"
#include "settings/storagecfg.h"
#include "ui_basicinfoconfig.h"
#include "ui_configdevicedialog.h"

configDeviceDialog::configDeviceDialog(orvaDevice *device, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::configDeviceDialog), m_device(device) {
  ui->setupUi(this);
  ui->toolButton_min->hide();
  connect(ui->toolButton_min, &QToolButton::clicked, this, &QWidget::showMinimized);
  connect(ui->toolButton_close, &QToolButton::clicked, this, &QDialog::reject);
  ui->label->setTextFormat(Qt::PlainText);
  ui->label->setText(m_device ? m_device->m_likeName : QString());
  // Paired with freeDevice() in the destructor; both only happen when the shared data and a device
  // exist.
  if (camsData::m_currentData && m_device) camsData::m_currentData->getDevice(m_device);

  // The page order here must match the action data 0 to 3 set below, because onAction() uses that
  // data as the stacked-widget index.
  ui->stackedWidget->addWidget(new basicInfoConfig(m_device, ui->stackedWidget));
  ui->stackedWidget->addWidget(new securitySet(m_device, ui->stackedWidget));
  ui->stackedWidget->addWidget(new someSettingCFG(m_device, ui->stackedWidget));
  ui->stackedWidget->addWidget(new storageCfG(m_device, ui->stackedWidget));

  struct tab {
    const char *icon;
    QString text;
    QToolButton *button;
  };
  const tab tabs[] = {{":/images/basicconfig.png", tr("Basic"), ui->toolButton},
                      {":/images/shield.png", tr("Security"), ui->toolButton_2},
                      {":/images/editList.png", tr("Parameter"), ui->toolButton_3},
                      {":/images/storage.png", tr("Storage"), ui->toolButton_4}};
  m_tabs = new QActionGroup(this);
  m_tabs->setExclusive(true);
  for (int i = 0; i < 4; ++i) {
    auto *a = new QAction(QIcon(QString::fromLatin1(tabs[i].icon)), tabs[i].text, this);
    a->setData(i);
    a->setCheckable(true);
    // Only the first tab starts checked, matching the stacked widget's initial page 0.
    a->setChecked(i == 0);
    m_tabs->addAction(a);
    tabs[i].button->setDefaultAction(a);
  }
  connect(m_tabs, &QActionGroup::triggered, this, &configDeviceDialog::onAction);
  if (m_device) {
    connect(m_device, &orvaDevice::likeNameChanged, this, &configDeviceDialog::onLikeNameChanged);
    // Queued, so the warning and the reject run from the event loop rather than inside the
    // device's own emit.
    connect(m_device, &orvaDevice::logined, this, &configDeviceDialog::onLogined, Qt::QueuedConnection);
  }
}

configDeviceDialog::~configDeviceDialog() {
  if (camsData::m_currentData && m_device) camsData::m_currentData->freeDevice(m_device);
  delete ui;
}

void configDeviceDialog::onAction(QAction *action) {
  if (action) ui->stackedWidget->setCurrentIndex(action->data().toInt());
}

void configDeviceDialog::onLikeNameChanged(const QString &name) { ui->label->setText(name); }

void configDeviceDialog::onLogined(bool login) {
  // A successful login changes nothing.
  if (login) return;
  // Unlike the settings dialog, what is open above stays: the message comes over it.
  myMessageBox::warning(this, tr("Error"), tr("The device is offline"));
  reject();
}

void configDeviceDialog::paintEvent(QPaintEvent *e) {
  QDialog::paintEvent(e);
  QPainter p(this);
  p.setPen(QColor(22, 121, 214));
  // Left, bottom and right edges only; the top edge is not drawn.
  p.drawLine(0, 0, 0, height() - 1);
  p.drawLine(0, height() - 1, width() - 1, height() - 1);
  p.drawLine(width() - 1, 0, width() - 1, height() - 1);
}

void configDeviceDialog::mousePressEvent(QMouseEvent *e) {
  // The press is handed to the drag helper together with the title frame, then also passed to the
  // base handler.
  m_drag.press(this, ui->frame, e);
  QDialog::mousePressEvent(e);
}

void configDeviceDialog::mouseMoveEvent(QMouseEvent *e) {
  // A move or release the drag helper handles does not reach the base handler.
  if (!m_drag.move(this, e)) QDialog::mouseMoveEvent(e);
}

void configDeviceDialog::mouseReleaseEvent(QMouseEvent *e) {
  if (!m_drag.release(this, e)) QDialog::mouseReleaseEvent(e);
}

basicInfoConfig::basicInfoConfig(orvaDevice *device, QWidget *parent)
    : QWidget(parent), ui(new Ui::basicInfoConfig), m_device(device) {
  ui->setupUi(this);
  QImage picture = m_device ? m_device->m_image : QImage();
  // A device with no picture shows a built-in image instead.
  if (picture.isNull()) picture.load(QStringLiteral(":/images/46_47.png"));
  ui->label->setPixmap(
      QPixmap::fromImage(picture.scaled(QSize(320, 180), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
  ui->lineEdit->setText(m_device ? m_device->m_likeName : QString());
  ui->lineEdit_2->setText(m_device ? m_device->m_devID : QString());
}

basicInfoConfig::~basicInfoConfig() {
  delete ui;
  ui = nullptr;
}

void basicInfoConfig::on_toolButton_clicked() {
  if (!m_device) return;
  QString name = m_device->m_likeName;
  {
    getImputStringDialog ask(tr("Set Device Name"), tr("Device Name"), name, this);
    if (ask.exec() != QDialog::Accepted) return;
  }
  // Any answer, also an empty one, and any device goes to the cloud as it is.
  QPointer<basicInfoConfig> self(this);
  auto *t = new COrvaUserDevEdit_Multi_Thread(this);
  t->m_id = m_device->m_devID.toUtf8();
  t->m_name = name.toUtf8();
  if (!runSettingsCall(t, this, settingsWait::Overlay)) return;
  const int result = t->result;
  delete t;
  if (!self) return;
  // Any result other than 0 counts as failure, and the name is left unchanged.
  if (result != 0) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to set device name"));
    return;
  }
  ui->lineEdit->setText(name);
  // The device is told last, and its likeNameChanged signal updates the hosting dialog's title
  // label.
  m_device->updateLikeName(name);
}
