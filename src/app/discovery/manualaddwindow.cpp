#include "discovery/manualaddwindow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/mymessagebox.h"

manualAddWindow::manualAddWindow(camsData *data, QWidget *parent) : QFrame(parent), m_data(data) {
  setObjectName(QStringLiteral("manualAddWindow"));
  auto *layout = new QVBoxLayout(this);
  auto *backButton = new QPushButton(QIcon(QStringLiteral(":/images/42_32.png")), tr("Return"), this);
  backButton->setObjectName(QStringLiteral("pushButton_back"));
  connect(backButton, &QPushButton::clicked, this, &manualAddWindow::back);
  layout->addWidget(backButton, 0, Qt::AlignLeft);
  auto *form = new QFormLayout;
  m_id = new QLineEdit(this);
  m_id->setObjectName(QStringLiteral("lineEdit_id"));
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("lineEdit_name"));
  form->addRow(tr("Device ID"), m_id);
  form->addRow(tr("Name"), m_name);
  layout->addLayout(form);
  auto *add = new QPushButton(tr("Add"), this);
  add->setObjectName(QStringLiteral("pushButton_add"));
  connect(add, &QPushButton::clicked, this, &manualAddWindow::onAdd);
  layout->addWidget(add, 0, Qt::AlignLeft);
  layout->addStretch();
}

void manualAddWindow::setID(const QString &id) { m_id->setText(id); }

void manualAddWindow::onAdd() {
  if (!m_data || !m_data->isLogined()) {
    myMessageBox::information(this, tr("Tip"), tr("Please login account before add equipment."));
    return;
  }
  if (m_id->text().isEmpty()) {
    myMessageBox::information(this, tr("Tip"), tr("Device ID can't be empty!"));
    return;
  }
  if (m_name->text().isEmpty()) {
    myMessageBox::information(this, tr("Tip"), tr("Like name can't be empty!"));
    return;
  }
  QString error;
  if (!m_data->addDevice(m_id->text(), m_name->text(), this, error)) {
    myMessageBox::warning(this, tr("Error"), tr("Failed to add device(%1)").arg(error));
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Device added successfully"));
  emit successful();
}
