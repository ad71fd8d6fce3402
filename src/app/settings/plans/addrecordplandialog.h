// The "Record Plan" dialog: the week days and the start and end time of one recording plan.
// It edits its caller's three variables in place and writes them only on "OK" with at
// least one day and a start before the end; it sends nothing to the device. GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QTime>

#include "core/kit/mybasedialog.h"

class QToolButton;
namespace Ui {
class addRecordPlanDialog;
}

class addRecordPlanDialog : public myBaseDialog {
  Q_OBJECT
 public:
  // Day numbers 1 (Monday) to 7 (Sunday); other numbers select nothing and are dropped on
  // "OK". The three references must outlive the dialog (the caller runs exec() on its stack).
  addRecordPlanDialog(QList<int> &days, QTime &start, QTime &end, QWidget *parent);
  ~addRecordPlanDialog() override;

  // The day button of a day number 1..7, null for any other (tests and the screenshot
  // script press them).
  QToolButton *dayButton(int day) const;
  bool isDaySelected(int day) const;

 public slots:
  void onToolButtonClicked();
  void on_pushButton_clicked();

 private:
  QList<int> &m_days;
  QTime &m_start;
  QTime &m_end;
  QMap<QToolButton *, bool> dayButtons;
  QList<QToolButton *> m_order;  // the buttons of days 1..7
  Ui::addRecordPlanDialog *ui;
};
