/*
 * Binds a device to the logged-in account from the typed id and name: the button's slot checks the
 * id, then the name, then the login, then asks the hub's addDevice, and emits successful only when
 * that call reports success.
 */
#include "discovery/manualaddwindow.h"

#include <QLineEdit>
#include <QToolTip>

#include "core/hub/camsdata.h"
#include "core/kit/mymessagebox.h"
#include "ui_manualaddwindow.h"

manualAddWindow::manualAddWindow(camsData *data, QWidget *parent)
    : QFrame(parent), ui(new Ui::manualAddWindow), m_data(data) {
  ui->setupUi(this);
  connect(ui->toolButton_2, &QToolButton::clicked, this, &manualAddWindow::back);
}

manualAddWindow::~manualAddWindow() { delete ui; }

void manualAddWindow::setID(const QString &id) { ui->lineEdit_2->setText(id); }

void manualAddWindow::on_pushButton_clicked() {
  const QString id = ui->lineEdit_2->text();
  const QString name = ui->lineEdit->text();
  // Each empty field shows a tooltip at that field's top-left corner and stops before any login
  // check or cloud call.
  if (id.isEmpty()) {
    QToolTip::showText(ui->lineEdit_2->mapToGlobal(QPoint(0, 0)), tr("Device ID can't be empty!"), ui->lineEdit_2);
    return;
  }
  if (name.isEmpty()) {
    QToolTip::showText(ui->lineEdit->mapToGlobal(QPoint(0, 0)), tr("Like name can't be empty!"), ui->lineEdit);
    return;
  }
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Please login account before add equipment."));
    return;
  }
  QString error;
  // On failure, addDevice fills error, which the message shows.
  if (!m_data->addDevice(id, name, this, error)) {
    myMessageBox::information(this, tr("Error"), tr("Failed to add device(%1)").arg(error));
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Device added successfully"));
  emit successful();
}
