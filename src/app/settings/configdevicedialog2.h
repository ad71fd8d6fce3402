// The "Device settings" dialog of one device: picture, name (click to rename), id, the
// message-notification switch of an account device, and the security, parameter and
// storage pages (the storage tab is not offered; the four-page dialog shows it).
//
// Holds one use of its device from construction to destruction. When the device session
// drops, everything open above the dialog is closed, "The device is offline" is shown and
// the dialog closes. GUI thread only; device and cloud calls run on workers.
#pragma once

#include <QDialog>
#include <QPointer>

#include "core/kit/windowchrome.h"
#include "orva/cloud.h"

class QButtonGroup;
class orvaDevice;
class COrvaUserDevServicesGet_Multi_Thread;
namespace Ui {
class configDeviceDialog2;
}

class configDeviceDialog2 : public QDialog {
  Q_OBJECT
 public:
  configDeviceDialog2(orvaDevice *device, QWidget *parent);
  ~configDeviceDialog2() override;

  Ui::configDeviceDialog2 *form() const { return ui; }
  // The notification state the switch shows: 1 on, 0 off, -1 not known yet.
  int notificationShown() const { return m_notification; }

 public slots:
  void onpixmapUpdate();
  void onLikeNameChanged(const QString &name);
  void onLogined(bool login);
  void on_toolButton_5_clicked();  // rename
  bool eventFilter(QObject *target, QEvent *e) override;
  void on_toolButton_clicked();  // notification switch
  void onLickActivited(const QString &link);

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void showEvent(QShowEvent *e) override;

 private slots:
  void onServicesRead();

 private:
  void DrawRoundWin();
  void ctrlShowSet(bool over);
  void showPicture();
  void showNotification(int value);
  // Keeps the list `read` received (the one kept before goes).
  void keepServices(COrvaUserDevServicesGet_Multi_Thread *read);

  Ui::configDeviceDialog2 *ui;
  orvaDevice *m_device;
  titleDrag m_drag{true};  // after the drag distance
  bool m_shown = false;
  int m_notification = -1;
  // The last service list read (null until a read succeeded); freed when replaced and at the end.
  DevServiceList *m_services = nullptr;
  QButtonGroup *m_tabs;
  // The first read of the service list, while it runs (it deletes itself if we go first).
  QPointer<COrvaUserDevServicesGet_Multi_Thread> m_servicesRead;
};

// The rich text of the name link: the name HTML-escaped in a span inside the anchor.
QString deviceNameLink(const QString &name);
