// One entry of a day list (a day folder's name), 200 x 40; a click reports itself.
// GUI thread only.
#pragma once

#include <QWidget>

namespace Ui {
class mydevicelist;
}

class mydevicelist : public QWidget {
  Q_OBJECT
 public:
  mydevicelist(const QString &text, QWidget *parent);
  ~mydevicelist() override;
  QString text() const { return m_text; }

 signals:
  void clickedWin();

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void enterEvent(QEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QString m_text;
  Ui::mydevicelist *ui;
};
