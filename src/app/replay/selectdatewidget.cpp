/*
 * Shows a 50x50 picture of the chosen day that unfolds into a calendar when clicked, and emits
 * changeDate when a day is picked there. switchMode() swaps between the two states, showing either
 * the picture button or the calendar with its close button, and resizes the widget so its lower
 * right corner stays where it was. updateRect() places the widget relative to a host rectangle,
 * and picking a date folds the calendar back up.
 */
#include "replay/selectdatewidget.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QToolButton>

namespace {

// Not translated: the picture always names the day in English.
const char *const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

}  // namespace

selectDateWidget::selectDateWidget(const QDate &date, QWidget *parent) : QWidget(parent), m_date(date) {
  m_dayButton = new QToolButton(this);
  m_dayButton->setObjectName(QStringLiteral("dayButton"));
  m_dayButton->setGeometry(0, 0, 50, 50);
  m_dayButton->setStyleSheet(QStringLiteral("QToolButton{border:none}"));
  m_dayButton->setIconSize(QSize(50, 50));
  // The picture button and the close button both call switchMode(), so either one toggles the
  // state.
  m_dayButton->setIcon(dayPicture(m_date));
  connect(m_dayButton, &QToolButton::clicked, this, &selectDateWidget::switchMode);

  m_calendar = new QCalendarWidget(this);
  m_calendar->setObjectName(QStringLiteral("calendar"));
  m_calendar->setGeometry(0, 0, 320, 260);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  m_calendar->setSelectedDate(m_date);
  m_calendar->setStyleSheet(QStringLiteral("QWidget{font: 75 12pt \"微软雅黑\"}"));
  connect(m_calendar, &QCalendarWidget::selectionChanged, this, &selectDateWidget::onDateChanged);
  m_calendar->hide();

  m_closeButton = new QToolButton(this);
  m_closeButton->setObjectName(QStringLiteral("closeButton"));
  m_closeButton->setIcon(QIcon(QStringLiteral(":/images/close2.png")));
  m_closeButton->setIconSize(QSize(24, 24));
  m_closeButton->setStyleSheet(
      QStringLiteral("QToolButton{border: 0px solid white;border-radius:15px;background-color:rgba(50, 50, 50, 200)}"));
  m_closeButton->setGeometry(290, 230, 30, 30);
  connect(m_closeButton, &QToolButton::clicked, this, &selectDateWidget::switchMode);
  m_closeButton->hide();
}

QPixmap selectDateWidget::dayPicture(const QDate &date) {
  QPixmap pm(50, 50);
  pm.fill(QColor(193, 224, 255));
  QPainter p(&pm);
  p.fillRect(QRect(QPoint(6, 15), QPoint(43, 29)), QColor(233, 233, 233));
  p.fillRect(QRect(QPoint(6, 30), QPoint(43, 44)), QColor(184, 184, 184));
  QFont big(QStringLiteral("Times"), 20);
  big.setWeight(75);
  p.setFont(big);
  p.setPen(Qt::black);
  p.drawText(QRect(QPoint(6, 15), QPoint(43, 44)), Qt::AlignCenter, QString::number(date.day()));
  p.setFont(QFont(QStringLiteral("Times"), 7));
  p.setPen(QColor(60, 60, 60));
  const int dow = date.dayOfWeek();
  // QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the index dow - 1; an invalid
  // date gives 0, so no name is drawn.
  if (dow >= 1 && dow <= 7)
    p.drawText(QRect(QPoint(0, 0), QPoint(49, 14)), Qt::AlignCenter, QString::fromLatin1(kWeekdays[dow - 1]));
  return pm;
}

QSize selectDateWidget::expandedSize() const {
  // 320 x 260, or what the calendar needs for its font and language.
  return QSize(320, 260).expandedTo(m_calendar->sizeHint());
}

void selectDateWidget::updateRect(const QRect &host) {
  // Example: a host spanning (0,0) to (799,599) gives a corner at (778,448), so the collapsed
  // picker covers (729,399) to (778,448).
  const QPoint br(host.right() - 21, host.bottom() - 151);
  const QSize size = m_expanded ? expandedSize() : QSize(50, 50);
  setGeometry(QRect(QPoint(br.x() - size.width() + 1, br.y() - size.height() + 1), size));
}

void selectDateWidget::switchMode() {
  m_expanded = !m_expanded;
  m_calendar->setVisible(m_expanded);
  m_closeButton->setVisible(m_expanded);
  m_dayButton->setVisible(!m_expanded);
  // The lower right corner stays where it is.
  const QPoint corner = geometry().bottomRight();
  const QSize size = m_expanded ? expandedSize() : QSize(50, 50);
  if (m_expanded) {
    m_calendar->setGeometry(QRect(QPoint(0, 0), size));
    m_closeButton->move(size.width() - 30, size.height() - 30);
  }
  setGeometry(QRect(corner - QPoint(size.width() - 1, size.height() - 1), size));
  // Raised so the unfolded calendar covers sibling widgets it now overlaps.
  raise();
}

void selectDateWidget::onDateChanged() {
  m_date = m_calendar->selectedDate();
  m_dayButton->setIcon(dayPicture(m_date));
  // Picking a date folds the calendar; the new date is stored and its picture updated before
  // changeDate is emitted.
  if (m_expanded) switchMode();
  emit changeDate(m_date);
}
