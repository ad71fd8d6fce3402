#include "device/checkcam.h"

#include <QCloseEvent>
#include <QCoreApplication>

#include "core/hub/devicethreads.h"
#include "ui_checkcam.h"

CheckCam::CheckCam(orvavideo *handle, QString user, QString password, orvaDevice *device, bool cancelEnabled,
                   QWidget *parent)
    : QDialog(parent),
      ui(new Ui::CheckCam),
      m_handle(handle),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_device(device) {
  ui->setupUi(this);
  setWindowTitle(QCoreApplication::applicationName());
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  ui->pushButton->setEnabled(cancelEnabled);
  connect(ui->pushButton, &QPushButton::released, this, &QDialog::reject);
  m_thread = new connectThread(m_user, m_password, m_device, false, this);
  connect(m_thread, &QThread::finished, this, &QDialog::accept);
  m_thread->start(QThread::InheritPriority);
}

CheckCam::~CheckCam() {
  m_thread->wait();
  delete ui;
}

void CheckCam::closeEvent(QCloseEvent *event) { event->ignore(); }
