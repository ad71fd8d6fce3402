/*
 * Paints a fixed 200 x 40 frameless entry with centred grey text and a divider line at the bottom.
 * Entering and leaving repaint it, so the hover look follows the pointer. A left press and gaining
 * focus both emit clickedWin.
 */
#include "library/mydevicelist.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include "ui_mydevicelist.h"

mydevicelist::mydevicelist(const QString &text, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint), m_text(text), ui(new Ui::mydevicelist) {
  ui->setupUi(this);
  setFixedSize(200, 40);
}

mydevicelist::~mydevicelist() { delete ui; }

void mydevicelist::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) emit clickedWin();
}

void mydevicelist::focusInEvent(QFocusEvent *event) {
  // Gaining focus reports the entry just as a left press does.
  emit clickedWin();
  QWidget::focusInEvent(event);
}

void mydevicelist::enterEvent(QEvent *) { update(); }
void mydevicelist::leaveEvent(QEvent *) { update(); }

void mydevicelist::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QRect r(0, 0, 196, 38);
  p.drawRect(r);
  p.setPen(QColor(228, 226, 227));
  p.drawRect(r);
  p.setPen(Qt::gray);
  p.drawText(r, Qt::AlignCenter, m_text);
  p.setPen(QColor(200, 200, 200));
  p.drawLine(10, 38, 180, 38);

  QStyleOption option;
  option.initFrom(this);
  if (option.state & QStyle::State_MouseOver) {
    p.setPen(QColor(180, 180, 180));
    p.setBrush(QColor(180, 180, 180));
    // The hover ground: a grey rectangle with a horizontal radius of 0 and a vertical radius of
    // 10; the outline is drawn again over it, and the text turns white.
    p.drawRoundedRect(QRect(0, 0, width() - 3, height()), 0, 10);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setPen(QColor(228, 226, 227));
    p.drawRect(r);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, m_text);
  }
}
