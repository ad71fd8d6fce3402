#include "discovery/adddevice.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/hub/camsdata.h"
#include "core/kit/mymessagebox.h"

adddevice::adddevice(camsData *data, QWidget *parent) : myBaseDialog(parent), m_data(data) {
  setObjectName(QStringLiteral("adddevice"));
  setTitle(tr("Add Device"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 54, 24, 20);
  auto *form = new QFormLayout;
  m_id = new QLineEdit(this);
  m_id->setObjectName(QStringLiteral("lineEdit_id"));
  m_id->setMaxLength(48);
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("lineEdit_name"));
  m_name->setMaxLength(47);
  form->addRow(tr("Device ID"), m_id);
  form->addRow(tr("Device name"), m_name);
  layout->addLayout(form);
  m_add = new QPushButton(tr("Add"), this);
  m_add->setObjectName(QStringLiteral("pushButton_add"));
  connect(m_add, &QPushButton::clicked, this, &adddevice::onAdd);
  layout->addWidget(m_add, 0, Qt::AlignRight);
  resize(420, 220);
}

void adddevice::onAdd() {
  const QString id = m_id->text().trimmed();
  if (id.isEmpty()) {
    QToolTip::showText(m_id->mapToGlobal(QPoint(0, m_id->height())), tr("Please enter the device ID"), m_id);
    return;
  }
  QString error;
  if (!m_data || !m_data->addDevice(id, m_name->text().trimmed(), this, error)) {
    myMessageBox::warning(this, tr("Error"), error.isEmpty() ? tr("Failed to add device") : error, QMessageBox::Ok);
    return;
  }
  myMessageBox::information(this, tr("Tip"), tr("Add device success"), QMessageBox::Ok);
  emit needUpdataMyDevList();
  accept();
}
