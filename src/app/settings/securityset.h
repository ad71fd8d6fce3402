// The "Security settings" page: the camera's motion and sound detection levels.
//
// Reads the device's alarm record once, at the first show, and writes it back on "Save"
// with only the two levels the page shows changed; the other values go back as read. A
// level other than 1 to 3 shows Close and is saved as 0. GUI thread; the device commands
// run on workers behind the busy dialog.
#pragma once

#include <QWidget>

#include "orva/video.h"

class QButtonGroup;
class orvaDevice;
namespace Ui {
class securitySet;
}

class securitySet : public QWidget {
  Q_OBJECT
 public:
  // The hosting dialog holds a use of the device for the page's whole life.
  securitySet(orvaDevice *device, QWidget *parent);
  ~securitySet() override;

  // The record as last read or saved (for tests).
  const orva_getalarm_rsp &alarmRecord() const { return *m_alarm; }
  Ui::securitySet *form() const { return ui; }

 public slots:
  void loadData();

 private slots:
  void on_pushButton_clicked();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void showLevel(QButtonGroup *group, uint32_t level);

  Ui::securitySet *ui;
  orvaDevice *m_device;
  bool m_loaded = false;
  QButtonGroup *m_motionGroup;
  QButtonGroup *m_soundGroup;
  orva_getalarm_rsp *m_alarm;
};
