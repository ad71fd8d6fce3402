// The OSD editor of one camera: whether the channel name and the date and time are shown,
// where (dragged in the preview), the date format, the clock, the week day and flicker.
// Loads on every show, saves on "Save Setting".
//
// A save sends the loaded record with the controls' values: the custom strings and every
// field without a control here go back as the device gave them, and so does the position
// of a box that was not dragged. GUI thread only.
#pragma once

#include "core/kit/mybasedialog.h"
#include "orva/video.h"

class orvaDevice;
class setosdtimeandname_xy;
namespace Ui {
class setosddlg;
}

class setosddlg : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs (exec()).
  setosddlg(orvaDevice *device, QWidget *parent);
  ~setosddlg() override;

  setosdtimeandname_xy *previewWidget() const { return preview; }
  // The record the next save starts from (the last load), for tests.
  const orva_getosd_rsp &loadedRecord() const { return m_loaded; }
  // Number of loads that finished (whatever their outcome).
  int loads() const { return m_loads; }
  // The record a save would send now.
  orva_getosd_rsp recordToSave() const;

 public slots:
  void loadData();
  void on_pushButton_clicked();
  void NameCtrlShowOrHide();
  void TimeCtrlShowOrHide();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  orvaDevice *m_device;
  setosdtimeandname_xy *preview;
  orva_getosd_rsp m_loaded{};
  int m_loads = 0;
  Ui::setosddlg *ui;
};
