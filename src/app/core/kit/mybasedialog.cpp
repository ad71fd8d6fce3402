/*
 * Builds the frameless dialog from two parts. myBaseHeadWidget is the title bar: it turns drags
 * into NeedMove offsets and its close button into NeddClose. myBaseDialog places the bar across
 * its top, moves itself by those offsets and closes on the signal, while the top contents margin
 * keeps the dialog's own layout below the bar.
 */
#include "core/kit/mybasedialog.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <cmath>

namespace {
const char kHeadStyle[] =
    "myBaseHeadWidget{border: 1px solid #CCCCCC;background-color: qlineargradient(x1:0, y1:0, "
    "x2:0, y2:1, stop:0 #CCCCCC, stop:0.4 #C9C9C9,stop:0.5 #C4C4C4, stop:1 "
    "#CCCCCC);}QToolButton{border-style: none;}QLabel{color:white;}";
const char kTitleStyle[] = "color:#696969;font:100 14pt \"微软雅黑\"; ";
}  // namespace

// ---- myBaseHeadWidget ----

myBaseHeadWidget::myBaseHeadWidget(QWidget *parent) : QFrame(parent) {
  titleLabel = new QLabel(this);
  titleLabel->setAlignment(Qt::AlignCenter);
  titleLabel->setStyleSheet(QString::fromUtf8(kTitleStyle));
  closeButton = new QToolButton(this);
  closeButton->setAutoRaise(true);
  closeButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  closeButton->setIcon(QIcon(QStringLiteral(":/images/45_10.png")));
  closeButton->raise();
  connect(closeButton, &QToolButton::clicked, this, &myBaseHeadWidget::NeddClose);
  setStyleSheet(QString::fromLatin1(kHeadStyle));
  closeButton->installEventFilter(this);
}

void myBaseHeadWidget::setTitle(const QString &title) { titleLabel->setText(title); }
QString myBaseHeadWidget::title() const { return titleLabel->text(); }
void myBaseHeadWidget::setCloseVisable(bool visible) { closeButton->setVisible(visible); }
bool myBaseHeadWidget::isCloseVisable() const { return closeButton->isVisible(); }

void myBaseHeadWidget::ctrlShowSet(bool hover) {
  closeButton->setIcon(QIcon(hover ? QStringLiteral(":/images/45_16.png") : QStringLiteral(":/images/45_10.png")));
}

bool myBaseHeadWidget::eventFilter(QObject *target, QEvent *e) {
  if (target == closeButton && e->type() == QEvent::Enter) ctrlShowSet(true);
  if (target == closeButton && e->type() == QEvent::Leave) ctrlShowSet(false);
  return QObject::eventFilter(target, e);
}

// The press point is kept even when moving is off, because moveAble is checked only when a drag
// starts.
void myBaseHeadWidget::mousePressEvent(QMouseEvent *e) { pressPos = e->pos(); }

void myBaseHeadWidget::mouseMoveEvent(QMouseEvent *e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  if (!dragging) {
    if (!moveAble) return;
    // Example: pressed at (100, 10), pointer now at (112, 15), the offset (12, 5) is 13 pixels
    // long. Once that reaches the start-drag distance the dialog moves by (12, 5). The bar moves
    // with it, so the pointer is back at (100, 10) in bar coordinates and the next move reports
    // only new motion.
    const QPoint d = e->pos() - pressPos;
    const double distance = std::sqrt(double(d.x()) * d.x() + double(d.y()) * d.y());
    if (distance < QApplication::startDragDistance()) return;
    dragging = true;
  }
  emit NeedMove(e->pos().x() - pressPos.x(), e->pos().y() - pressPos.y());
  e->accept();
}

void myBaseHeadWidget::mouseReleaseEvent(QMouseEvent *e) {
  // A release without a drag is left alone, so a plain click on the bar moves nothing.
  if (!dragging) return;
  dragging = false;
  emit NeedMove(e->pos().x() - pressPos.x(), e->pos().y() - pressPos.y());
  e->accept();
}

void myBaseHeadWidget::resizeEvent(QResizeEvent *) {
  // The label covers the whole bar, so the title is centred across it.
  titleLabel->setGeometry(0, 0, width(), height());
  closeButton->setGeometry(10, 8, 16, 16);
}

// ---- myBaseDialog ----

myBaseDialog::myBaseDialog(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint) {
  head = new myBaseHeadWidget(this);
  connect(head, &myBaseHeadWidget::NeddClose, this, &QWidget::close);
  connect(head, &myBaseHeadWidget::NeedMove, this, &myBaseDialog::onNeedMove);
  // The top margin of 35 is the one-pixel outline plus the 34-pixel bar that resizeEvent places.
  setContentsMargins(1, 35, 1, 1);
}

void myBaseDialog::setTitle(const QString &title) { head->setTitle(title); }
void myBaseDialog::setCloseVsiabel(bool visible) { head->setCloseVisable(visible); }
void myBaseDialog::setMoveAble(bool able) { head->moveAble = able; }
bool myBaseDialog::isMoveAble() const { return head->moveAble; }

void myBaseDialog::onNeedMove(int x, int y) { move(pos() + QPoint(x, y)); }

void myBaseDialog::keyPressEvent(QKeyEvent *e) {
  // Esc never reaches QDialog, which would reject. Here it rejects only while the close button is
  // showing.
  if (e->key() == Qt::Key_Escape) {
    if (head->isCloseVisable()) reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void myBaseDialog::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  QPainterPath path;
  // The rectangle stops one pixel short so the one-pixel pen outline stays inside the widget.
  path.addRect(QRectF(0, 0, width() - 1, height() - 1));
  p.setPen(QColor(131, 148, 165));
  p.setBrush(Qt::white);
  p.drawPath(path);
  QWidget::paintEvent(e);
}

void myBaseDialog::resizeEvent(QResizeEvent *) { head->setGeometry(1, 1, width() - 2, 34); }
