// The recording indicator over a recording surface: a red dot and the time recorded so far
// (m:ss, from one hour on h:mm:ss), repainted once a second. GUI thread.
#pragma once

#include <QDateTime>
#include <QWidget>

class showRecordStateWidget : public QWidget {
  Q_OBJECT
 public:
  showRecordStateWidget(const QDateTime &start, QWidget *parent);
  // The elapsed text for `seconds` ("0:05", "1:02:03").
  static QString elapsedText(qint64 seconds);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  QDateTime m_start;
};
