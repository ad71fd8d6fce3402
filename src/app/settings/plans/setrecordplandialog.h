// The SD-card recording plan editor of one device: up to three weekly plans, one row each.
// Every change goes to the device at once, one plan per command, on a worker behind the
// busy box; rows change only after the device took the change. "OK" only closes.
//
// A plan is known by its position in the device's list: it goes to the device as plan
// number position + 1 (the device's own numbers are not read). The plans are read on
// channel 1 and written on channel 0. GUI thread only.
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

  // The rows in the order shown (for tests and the screenshot script).
  QList<recordPlanPart *> rows() const { return plans.values(); }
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
  recordPlanPart *addRow(int index, const QList<int> &days, const QTime &start, const QTime &end, bool on);
  void showTip(const QString &text, QPoint at);

  orvaDevice *m_device;
  bool loaded = false;
  bool m_loadDone = false;
  QMap<int, recordPlanPart *> plans;  // position -> row
  Ui::setRecordPlanDialog *ui;
};
