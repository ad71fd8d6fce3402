// The SD-card recording plan editor of one device: up to three weekly plans, one row each.
// Every change goes to the device at once, one plan per command, on a worker behind the
// busy box; rows change only after the device took the change. "OK" only closes.
//
// Plans are addressed by the device's own plan numbers (a device listing only plan 2 gets
// plan 2 changed, and an added plan takes the smallest free number of 1 to 3); the channel
// is recordChannelFor(device) for reading and writing alike. GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QTime>

#include "core/kit/mybasedialog.h"

class orvaDevice;
class recordPlanPart;
namespace Ui {
class setRecordPlanDialog;
}

class setRecordPlanDialog : public myBaseDialog {
  Q_OBJECT
 public:
  // The caller holds a use of the device while the dialog runs (exec()).
  setRecordPlanDialog(orvaDevice *device, QWidget *parent);
  ~setRecordPlanDialog() override;

  // The rows by plan number, in the order shown (for tests and the screenshot script).
  QList<recordPlanPart *> rows() const;
  // True once the first load finished (whatever its outcome).
  bool isLoaded() const { return m_loadDone; }

 public slots:
  void loadData();
  void on_toolButton_clicked();
  void onClickedButton();
  void onDoubleClicked();
  void on_pushButton_clicked();

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  // Sends one plan; 0 when the device took it. A failure shows "Failed to save plan".
  int savePlan(int planNo, const QList<int> &days, const QTime &start, const QTime &end, int status);
  recordPlanPart *addRow(int planNo, const QList<int> &days, const QTime &start, const QTime &end, bool on);
  void showTip(const QString &text, QPoint at);

  orvaDevice *m_device;
  bool loaded = false;
  bool m_loadDone = false;
  QMap<int, recordPlanPart *> plans;  // plan number -> row
  QList<recordPlanPart *> m_order;    // rows in the order shown
  Ui::setRecordPlanDialog *ui;
};
