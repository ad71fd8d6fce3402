// The modal "Device Time" dialog of one connected camera: its clock, ticking once a second
// in its zone; the zone, one of the whole hours GMT-12:00 to GMT+13:00; synchronisation with
// the computer; the two NTP servers.
//
// Every read and write runs on a worker behind the busy box. A zone text the list lacks
// shows GMT+08:00 (and is sent back as the device gave it); a refused zone change puts the
// zone back silently; a refused synchronisation or server edit changes nothing shown. GUI
// thread only; the parameter page builds it on its stack and runs exec().
#pragma once

#include <memory>

#include "core/kit/mybasedialog.h"
#include "orva/video.h"

class orvaDevice;
namespace Ui {
class deviceTimeCFG;
}

class deviceTimeCFG : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs.
  deviceTimeCFG(orvaDevice *device, QWidget *parent);
  ~deviceTimeCFG() override;

  // The device's time settings as the dialog has them (device time plus local ticks).
  const orva_gettime_rsp &record() const { return *m_record; }
  // The zone list's text of a whole-hour offset: "GMT+08:00", "GMT-12:00".
  static QString zoneText(int hours);

 public slots:
  void loadData();

 protected:
  void timerEvent(QTimerEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private slots:
  void on_comboBox_currentIndexChanged(int index);
  void on_pushButton_clicked();
  void on_toolButton_clicked();
  void on_toolButton_2_clicked();

 private:
  // Selects the item whose text is `zone`, else the first one of offset 8, sending nothing.
  void selectZone(const QString &zone);
  // The clock shown: the low 32 bits of `time` at the offset of the zone box's item.
  void showClock();
  void editServer(int which);
  // One SetTime; 0 on success, else the code (-1 as well when the wait was cut short).
  int writeTime(uint32_t first, qint64 time, const QByteArray &zone, bool has1, const QByteArray &s1, bool has2,
                const QByteArray &s2);

  int m_timerId = 0;
  Ui::deviceTimeCFG *ui;
  std::unique_ptr<orva_gettime_rsp> m_record;
  orvaDevice *m_device;
  bool m_shown = false;
  bool m_loaded = false;
  // The zone box is being put back by the dialog itself: no write.
  bool m_settingZone = false;
};
