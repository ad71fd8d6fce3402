/*
 * Lets the user pick week days 1 to 7 and a start and end time. Each day's on/off state is kept in
 * a map keyed by its button and shown through that button's icon. The constructor fills the
 * buttons from the caller's days, and each click flips one button's state. The OK handler collects
 * the selected days in day order and checks them and the times. Only after both checks pass does
 * it write the caller's three referenced variables and accept.
 */
#include "settings/plans/addrecordplandialog.h"

#include <QIcon>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>

#include "ui_addrecordplandialog.h"

namespace {
const char kOn[] = ":/images/online.png";
const char kOff[] = ":/images/offline.png";
}  // namespace

addRecordPlanDialog::addRecordPlanDialog(QList<int> &days, QTime &start, QTime &end, QWidget *parent)
    : myBaseDialog(parent), m_days(days), m_start(start), m_end(end), ui(new Ui::addRecordPlanDialog) {
  ui->setupUi(this);
  setTitle(tr("Record Plan"));
  setMoveAble(true);
  ui->timeEdit->setTime(start);
  ui->timeEdit_2->setTime(end);
  // m_order ties day numbers to buttons at index day - 1, so toolButton is day 1 and toolButton_7
  // is day 7.
  m_order = {ui->toolButton,   ui->toolButton_2, ui->toolButton_3, ui->toolButton_4,
             ui->toolButton_5, ui->toolButton_6, ui->toolButton_7};
  for (int day = 1; day <= 7; ++day) {
    QToolButton *b = m_order.at(day - 1);
    const bool on = days.contains(day);
    // Only selected days get an icon here; the others keep whatever icon the form gave them until
    // they are clicked.
    if (on) b->setIcon(QIcon(QString::fromLatin1(kOn)));
    dayButtons.insert(b, on);
    connect(b, &QToolButton::clicked, this, &addRecordPlanDialog::onToolButtonClicked);
  }
  ui->frame_2->setStyleSheet(QStringLiteral("background:#F9F9F9"));
}

addRecordPlanDialog::~addRecordPlanDialog() { delete ui; }

QToolButton *addRecordPlanDialog::dayButton(int day) const {
  return day >= 1 && day <= 7 ? m_order.at(day - 1) : nullptr;
}

bool addRecordPlanDialog::isDaySelected(int day) const { return dayButtons.value(dayButton(day), false); }

void addRecordPlanDialog::onToolButtonClicked() {
  auto *b = qobject_cast<QToolButton *>(sender());
  if (!b || !dayButtons.contains(b)) return;
  // Flips the stored state and the icon follows it, so a day that starts off turns on with its
  // first click.
  const bool on = !dayButtons.value(b);
  dayButtons[b] = on;
  b->setIcon(QIcon(QString::fromLatin1(on ? kOn : kOff)));
}

void addRecordPlanDialog::on_pushButton_clicked() {
  QList<int> chosen;
  // Walking m_order instead of the pointer-keyed map gives a sorted list: clicking Sunday and then
  // Monday still yields [1, 7].
  for (int day = 1; day <= 7; ++day)
    if (dayButtons.value(m_order.at(day - 1))) chosen.append(day);
  if (chosen.isEmpty()) {
    QToolTip::showText(mapToGlobal(contentsRect().center()), tr("Please select at least one day"), this);
    return;
  }
  const QTime start = ui->timeEdit->time();
  const QTime end = ui->timeEdit_2->time();
  // Equal times are refused as well, so 08:00:00 to 08:00:00 fails and a plan can't run past
  // midnight.
  if (start >= end) {
    QToolTip::showText(ui->timeEdit_2->mapToGlobal(QPoint(0, 0)), tr("Start time must be earlier than the end time"),
                       this);
    return;
  }
  // The caller's variables change only here, after both checks, so Cancel or a refused OK leaves
  // them as they were passed in.
  m_start = start;
  m_end = end;
  m_days = chosen;
  accept();
}
