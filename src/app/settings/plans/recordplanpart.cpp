/*
 * Shows one plan as a row: the time range as HH:mm:ss text, the days as short names joined by ';',
 * and an on/off icon. It keeps the plan's values in public fields that the editor reads back when
 * saving. Clicking the switch and double-clicking the row are only forwarded as signals. The row
 * itself changes only when its update methods are called.
 */
#include "settings/plans/recordplanpart.h"

#include <QDate>
#include <QIcon>

#include "ui_recordplanpart.h"

recordPlanPart::recordPlanPart(int index, const QList<int> &days, const QTime &start, const QTime &end, bool on,
                               QWidget *parent)
    : QFrame(parent),
      index(index),
      days(days),
      startTime(start),
      endTime(end),
      enabled(on),
      ui(new Ui::recordPlanPart) {
  ui->setupUi(this);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  // The fields are already set by the initializer list, so the labels can be filled from them
  // straight after setupUi.
  showTimes();
  updateList(days);
  updateEnable(on);
}

recordPlanPart::~recordPlanPart() { delete ui; }

QString recordPlanPart::timeText() const { return ui->label->text(); }
QString recordPlanPart::dayText() const { return ui->label_2->text(); }

void recordPlanPart::showTimes() {
  ui->label->setText(QStringLiteral("%1 - %2").arg(startTime.toString(QStringLiteral("HH:mm:ss")),
                                                   endTime.toString(QStringLiteral("HH:mm:ss"))));
}

void recordPlanPart::updateList(const QList<int> &list) {
  days = list;
  QString text;
  // Days are shown in the order stored: [1, 3] gives the locale's short names for Monday and
  // Wednesday, separated by ';'.
  for (int d : days) {
    if (!text.isEmpty()) text += QLatin1Char(';');
    // The system locale's short name; a number outside 1..7 has none.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    text += QDate::shortDayName(d);
    QT_WARNING_POP
  }
  ui->label_2->setText(text);
}

void recordPlanPart::updateTime(const QTime &start, const QTime &end) {
  startTime = start;
  endTime = end;
  showTimes();
}

void recordPlanPart::updateEnable(bool on) {
  // Only stores and shows the state; nothing is sent to the device from here.
  enabled = on;
  ui->toolButton->setIcon(
      QIcon(on ? QStringLiteral(":/images/buttonon.png") : QStringLiteral(":/images/buttonoff.png")));
}

void recordPlanPart::updateStartT(const QTime &start) {
  startTime = start;
  showTimes();
}

void recordPlanPart::updateEndT(const QTime &end) {
  endTime = end;
  showTimes();
}

void recordPlanPart::on_toolButton_clicked() { emit clickedButton(); }

void recordPlanPart::mouseDoubleClickEvent(QMouseEvent *) { emit doubleclicked(); }
