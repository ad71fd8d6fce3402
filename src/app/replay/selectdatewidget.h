// The replay dialogs' day picker: a 50x50 picture of the day that unfolds into a calendar
// (320x260) keeping its lower right corner. GUI thread only.
#pragma once

#include <QDate>
#include <QPixmap>
#include <QWidget>

class QCalendarWidget;
class QToolButton;

class selectDateWidget : public QWidget {
  Q_OBJECT
 public:
  selectDateWidget(const QDate &date, QWidget *parent);
  // Places the picker so its lower right corner is 21 px left of the host rectangle's right
  // edge and 151 px above its bottom (50x50 collapsed, 320x260 expanded).
  void updateRect(const QRect &host);
  bool isExpanded() const { return m_expanded; }
  QDate currentDate() const { return m_date; }
  // The unfolded size: 320 x 260, wider or higher when the calendar needs it.
  QSize expandedSize() const;
  // The day picture: the day of the month under its English weekday name.
  static QPixmap dayPicture(const QDate &date);

 signals:
  void changeDate(QDate date);

 private slots:
  void onDateChanged();
  void switchMode();

 private:
  bool m_expanded = false;
  QDate m_date;
  QCalendarWidget *m_calendar;
  QToolButton *m_dayButton;
  QToolButton *m_closeButton;
};
