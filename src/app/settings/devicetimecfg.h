// The modal "Device Time" dialog of one connected camera: its clock, ticking once a second
// in its own zone; the zone (whole hours GMT-12:00 to GMT+13:00, plus the device's or
// computer's own zone when it is another offset); synchronisation with the computer; the
// two NTP servers.
//
// Every read and write runs on a worker behind the busy box. A write the device refuses
// puts the zone, servers and record back as the device kept them and says so. A zone text
// the list has no entry for is kept as the device gave it until the user picks another.
// GUI thread only; the parameter page builds it on its stack and runs exec().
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

  // The device's clock as the dialog has it (device time plus local ticks), and its zone.
  const orva_gettime_rsp &record() const { return *m_record; }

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
  // Selects the item for a zone text: its own item, an item added for a valid offset the
  // list lacks, or (nothing sensible in it) the GMT+08:00 item. Sends nothing.
  void selectZone(const QString &zone);
  // The item holding this offset, added in order when missing.
  int itemFor(int minutes, const QString &text);
  void showClock();
  void editServer(int which);
  // One SetTime with the record's clock; 0 on success, else the code (-1 when the wait was
  // cut short, `*interrupted` then set).
  int writeTime(uint32_t first, qint64 time, const QByteArray &zone, bool has1, const QByteArray &s1, bool has2,
                const QByteArray &s2, bool *interrupted);

  int m_timerId = 0;
  Ui::deviceTimeCFG *ui;
  std::unique_ptr<orva_gettime_rsp> m_record;
  orvaDevice *m_device;
  bool m_shown = false;
  bool m_loaded = false;
  // The zone box is being set by the dialog itself, not the user: no write.
  bool m_settingZone = false;
};
