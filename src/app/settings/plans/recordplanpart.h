// One row of the plan editor: a plan's time range, its week days and its on/off switch.
// GUI thread only.
#pragma once

#include <QFrame>
#include <QList>
#include <QTime>

namespace Ui {
class recordPlanPart;
}

class recordPlanPart : public QFrame {
  Q_OBJECT
 public:
  // `index` is the plan's position (0 to 2); it goes to the device as plan number index + 1.
  recordPlanPart(int index, const QList<int> &days, const QTime &start, const QTime &end, bool on, QWidget *parent);
  ~recordPlanPart() override;

  void updateList(const QList<int> &days);
  void updateTime(const QTime &start, const QTime &end);
  void updateEnable(bool on);
  void updateIndex(int index) { this->index = index; }
  void updateStartT(const QTime &start);
  void updateEndT(const QTime &end);

  // The texts the row shows (time range, day names).
  QString timeText() const;
  QString dayText() const;

  int index;
  QList<int> days;  // in the order given
  QTime startTime, endTime;
  bool enabled;

 signals:
  void clickedButton();
  void doubleclicked();

 private slots:
  void on_toolButton_clicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent *e) override;

 private:
  void showTimes();
  Ui::recordPlanPart *ui;
};
