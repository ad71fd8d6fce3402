// The "Storage management" page and the cloud alarm-storage dialog it opens.
//
// The dialog reads how long the cloud keeps the device's alarm events (a period code 0-7:
// off, 7 ... 180 days) and sets a new one; only the device id is used, no device session.
// GUI thread; the cloud commands run on workers behind the busy dialog.
#pragma once

#include <QWidget>

#include "core/kit/mybasedialog.h"

class QButtonGroup;
class orvaDevice;
namespace Ui {
class storageCfG;
class AlarmStorageServiceCFG;
}  // namespace Ui

class storageCfG : public QWidget {
  Q_OBJECT
 public:
  // The hosting dialog holds a use of the device for the page's whole life.
  storageCfG(orvaDevice *device, QWidget *parent);
  ~storageCfG() override;
  Ui::storageCfG *form() const { return ui; }

 private slots:
  void on_pushButton_clicked();    // "Cloud storage"
  void on_pushButton_2_clicked();  // "SD card plan management"

 private:
  Ui::storageCfG *ui;
  orvaDevice *m_device;
};

class AlarmStorageServiceCFG : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs.
  AlarmStorageServiceCFG(orvaDevice *device, QWidget *parent);
  ~AlarmStorageServiceCFG() override;
  Ui::AlarmStorageServiceCFG *form() const { return ui; }
  // The period code of the last read (0 after a failed one).
  int periodCode() const { return m_code; }

 public slots:
  void loadData();

 private slots:
  void on_pushButton_clicked();  // "OK"

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  Ui::AlarmStorageServiceCFG *ui;
  orvaDevice *m_device;
  bool m_loaded = false;
  int m_code = 0;
  QButtonGroup *m_group;
};
