// The four-page device settings dialog (basic information, security, parameters, storage)
// and its basic information page. Holds one use of its device from construction to
// destruction; a dropped device session shows "The device is offline" and rejects. GUI
// thread only.
#pragma once

#include <QDialog>
#include <QWidget>

#include "core/kit/windowchrome.h"

class QAction;
class QActionGroup;
class orvaDevice;
namespace Ui {
class configDeviceDialog;
class basicInfoConfig;
}  // namespace Ui

class configDeviceDialog : public QDialog {
  Q_OBJECT
 public:
  configDeviceDialog(orvaDevice *device, QWidget *parent);
  ~configDeviceDialog() override;
  Ui::configDeviceDialog *form() const { return ui; }
  QActionGroup *tabs() const { return m_tabs; }

 public slots:
  void onLikeNameChanged(const QString &name);
  void onAction(QAction *action);
  void onLogined(bool login);

 protected:
  void mousePressEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void paintEvent(QPaintEvent *e) override;

 private:
  Ui::configDeviceDialog *ui;
  orvaDevice *m_device;
  titleDrag m_drag{true};  // after the drag distance
  QActionGroup *m_tabs;
};

// Picture, name and id of the device; the edit button renames it in the cloud (whatever the
// device, whatever the answer).
class basicInfoConfig : public QWidget {
  Q_OBJECT
 public:
  // The hosting dialog holds a use of the device for the page's whole life.
  basicInfoConfig(orvaDevice *device, QWidget *parent);
  ~basicInfoConfig() override;
  Ui::basicInfoConfig *form() const { return ui; }

 private slots:
  void on_toolButton_clicked();

 private:
  Ui::basicInfoConfig *ui;
  orvaDevice *m_device;
};
