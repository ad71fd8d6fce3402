// The "Parameter setting" page of the device settings dialog: picture flip, mains
// frequency, the buttons that open the display, time, Wi-Fi, LAN and recording-plan
// editors, and restart, SD-card format and factory reset (each after a question whose
// default is Cancel).
//
// Flip and frequency are read on the first show only, so a settings dialog that never
// shows the page never asks the device. Every device call runs on a worker behind the
// busy box (GUI thread only); a write the device refuses puts the choice back and says so.
// A flip read that failed shows no choice, so nothing claims a value the device never gave.
#pragma once

#include <QWidget>

class QButtonGroup;
class orvaDevice;
namespace Ui {
class someSettingCFG;
}

class someSettingCFG : public QWidget {
  Q_OBJECT
 public:
  // The hosting dialog holds a use of the device for the page's whole life.
  someSettingCFG(orvaDevice *device, QWidget *parent);
  ~someSettingCFG() override;

  // The flip button shown for a device value: 1, 2 and 3 their own, any other "Upright" (0).
  static int flipButtonFor(unsigned int value);
  // Reads the device's flip through orvaDevice::getFlip behind its overlay over `page`;
  // `shown` becomes the button to show, -1 when the read failed; `code` the command's
  // result. False when `page` went or the wait was cut short (code -1): nothing more is
  // to be asked then.
  static bool readFlip(orvaDevice *device, QWidget *page, int *shown, int *code);

 public slots:
  // Reads flip and frequency (posted by the first show).
  void loadData();

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void onButton1(int value);
  void onButton2(int value);
  void on_pushButton_clicked();
  void on_pushButton_2_clicked();
  void on_pushButton_3_clicked();
  void on_pushButton_4_clicked();
  void on_pushButton_5_clicked();
  void on_pushButton_6_clicked();
  void on_pushButton_7_clicked();
  void on_pushButton_8_clicked();

 private:
  Ui::someSettingCFG *ui;
  orvaDevice *m_device;
  bool m_loaded = false;
  bool m_busy = false;
  QButtonGroup *m_flipGroup;
  QButtonGroup *m_freqGroup;
  // What each group showed before the user's last click (-1: nothing), to put back when
  // the device refuses the change.
  int m_flipShown = -1;
  int m_freqShown = -1;
};
