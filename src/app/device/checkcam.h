// A small dialog that runs one login of a device and closes when it ended (accepted), or
// when the user cancels (rejected, when cancelling is allowed); its close button does
// nothing. Nothing in the program opens it today. GUI thread; the login runs on a
// connectThread owned by the dialog; one still running when the dialog goes passes to the
// device.
#pragma once

#include <QDialog>
#include <QString>

#include "orva/video.h"

class connectThread;
class orvaDevice;

namespace Ui {
class CheckCam;
}

class CheckCam : public QDialog {
  Q_OBJECT
 public:
  CheckCam(orvavideo *handle, QString user, QString password, orvaDevice *device, bool cancelEnabled, QWidget *parent);
  ~CheckCam() override;
  Ui::CheckCam *form() const { return ui; }

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  Ui::CheckCam *ui;
  orvavideo *m_handle;
  QString m_user, m_password;
  orvaDevice *m_device;
  connectThread *m_thread;
};
