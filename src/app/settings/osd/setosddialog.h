// The compact OSD form: every part of the display as numbers, the two custom strings
// included. Loads on its first show, "Save" sends the record and closes on success.
// Nothing in the program opens it yet. GUI thread only.
#pragma once

#include "core/kit/mybasedialog.h"
#include "orva/video.h"

class orvaDevice;
namespace Ui {
class setOsdDialog;
}

class setOsdDialog : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs (exec()).
  setOsdDialog(orvaDevice *device, QWidget *parent);
  ~setOsdDialog() override;

  // The longest custom string the form takes, in UTF-8 bytes (the library refuses more than
  // 44 of a shown one).
  static constexpr int kMaxTextBytes = 45;

  bool isLoaded() const { return m_loadDone; }
  // The record a save would send now; false (with the line edit at fault) when a custom
  // string is too long.
  bool recordToSave(orva_getosd_rsp *out, QWidget **tooLong) const;

 public slots:
  void loadData();
  void on_pushButton_2_clicked();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  orvaDevice *m_device;
  bool loaded = false;
  bool m_loadDone = false;
  orva_getosd_rsp m_loaded{};
  Ui::setOsdDialog *ui;
};
