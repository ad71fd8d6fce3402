// The modal "Wifi Setting" dialog of one connected camera: the networks the device sees
// (name, encryption, signal), a mark on the one it is joined to, and a join by double click
// after the key was typed.
//
// Reads and the join run on workers behind the busy box. The current network's answer
// carries the device's key: only the name is taken from it and the record is wiped when
// its worker goes; the typed key is wiped once sent. A join the device refuses leaves the
// mark where it was, silently. GUI thread only; the parameter page runs it with exec().
#pragma once

#include "core/kit/mybasedialog.h"

class QTreeWidgetItem;
class orvaDevice;
namespace Ui {
class setWifiCFG;
}

class setWifiCFG : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs.
  setWifiCFG(orvaDevice *device, QWidget *parent);
  ~setWifiCFG() override;

  // The encryption name shown for a device's enc_type ("Invalid" for one it has no name for).
  static QString encryptionName(unsigned int encType);
  // The signal picture for a quality of 0 to 100 (more counts as 100).
  static QString qualityIcon(unsigned int quality);
  // The row carrying the current-network mark, or null.
  QTreeWidgetItem *currentRow() const { return m_current; }

 public slots:
  void loadData();

 protected:
  void showEvent(QShowEvent *event) override;

 private slots:
  void on_treeWidget_itemDoubleClicked(QTreeWidgetItem *item, int column);

 private:
  Ui::setWifiCFG *ui;
  orvaDevice *m_device;
  bool m_shown = false;
  QTreeWidgetItem *m_current = nullptr;
};
