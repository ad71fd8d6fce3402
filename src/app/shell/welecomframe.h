// The welcome page the main window can show before its work area: a login link and
// buttons to add a device, open the public devices and work locally. Nothing in the running
// program shows it (mainWindow::loadData has no caller).
#pragma once

#include <QFrame>
#include <QThread>

class orvaDevice;
namespace Ui {
class welecomFrame;
}

class welecomFrame : public QFrame {
  Q_OBJECT
 public:
  explicit welecomFrame(QWidget *parent);
  ~welecomFrame() override;
  Ui::welecomFrame *form() const { return ui; }

 signals:
  void needLogin();
  void needAddDevice();
  void needPublicDevice();
  void needLocalMode();

 private:
  Ui::welecomFrame *ui;
};

// A frame that darkens itself with a black rounded rectangle and takes every mouse press.
class designFrame : public QFrame {
  Q_OBJECT
 public:
  explicit designFrame(QWidget *parent);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
};

// Loads a device's placeholder picture off the GUI thread.
class loadPixmapThread : public QThread {
  Q_OBJECT
 public:
  loadPixmapThread(orvaDevice *device, QObject *parent);
  // Waits up to 5000 ms for a thread still running.
  ~loadPixmapThread() override;

  orvaDevice *device() const { return m_device; }
  // Valid once done is set (a picture object may be made off the GUI thread only as QImage).
  QImage picture;
  bool done = false;

 protected:
  void run() override;

 private:
  orvaDevice *m_device;
};
