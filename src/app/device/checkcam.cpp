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
  // A login still running is not waited for: it passes to the device, which waits for its
  // login threads before it goes, and deletes itself when it ends.
  if (m_thread->isRunning() && m_device) {
    disconnect(m_thread, nullptr, this, nullptr);
    m_device->adoptLogin(m_thread);
  }
  delete ui;
}

void CheckCam::closeEvent(QCloseEvent *event) { event->ignore(); }
