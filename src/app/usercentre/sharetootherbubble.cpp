/*
 * Draws and runs the share bubble: a popup masked to a rounded box with a downward arrow, placed
 * above an anchor point and run in its own event loop until an answer or a dismissal.
 * shareToOtherBubble fills it with a square button and an account line; either answer ends the
 * loop with 1, and its exec checks a typed square value once more before writing the caller's
 * string.
 */
#include "usercentre/sharetootherbubble.h"

#include <QBitmap>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/kit/mymessagebox.h"

namespace {
QPainterPath bubbleOutline(int w, int h) {
  QPainterPath path;
  // The box stops 11 px above the bottom to leave room for the arrow, a triangle 22 px wide whose
  // tip is at x 164, one pixel above the bottom edge.
  path.addRoundedRect(QRectF(0, 0, w, h - 11), 10, 10);
  QPainterPath arrow;
  arrow.moveTo(153, h - 12);
  arrow.lineTo(164, h - 1);
  arrow.lineTo(175, h - 12);
  arrow.closeSubpath();
  return path.united(arrow);
}
}  // namespace

bubbleDialog::bubbleDialog(QWidget *parent) : QWidget(parent, Qt::Popup) {
  // The bottom margin of 25 is the other sides' 14 plus the 11 px of the arrow.
  setContentsMargins(14, 14, 14, 25);
  setAutoFillBackground(false);
}

int bubbleDialog::exec(QPoint anchor) {
  QEventLoop loop;
  m_loop = &loop;
  m_result = -1;
  show();
  // Placed after show(); x is the anchor's minus the left margin and 164, so an anchor at x 500
  // puts the left edge at 322, and y puts the bottom edge at the anchor's height.
  move(anchor.x() - contentsMargins().left() - 164, anchor.y() - height());
  m_inLoop = true;
  loop.exec();
  // m_inLoop is cleared before hide(), so the hideEvent of a normal end does not overwrite the
  // result with -1.
  m_inLoop = false;
  hide();
  m_loop = nullptr;
  return m_result;
}

void bubbleDialog::exitLoop(int code) {
  m_result = code;
  // The code is kept even with no loop running; exec resets it to -1 at its start.
  if (m_loop) m_loop->exit(code);
}

void bubbleDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::white);
  p.setBrush(Qt::white);
  p.drawPath(bubbleOutline(width(), height()));
}

void bubbleDialog::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  QBitmap mask(size());
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  p.setBrush(Qt::black);
  p.drawPath(bubbleOutline(width(), height()));
  p.end();
  // The mask cuts the window to the outline, so the corners and the space beside the arrow are
  // neither drawn nor clickable.
  setMask(mask);
}

void bubbleDialog::hideEvent(QHideEvent *event) {
  // A popup hidden while waiting, as by a click outside it, ends the wait with -1.
  if (m_inLoop) {
    m_result = -1;
    if (m_loop) m_loop->exit(-1);
  }
  QWidget::hideEvent(event);
}

shareToOtherBubble::shareToOtherBubble(QString &account, QWidget *parent) : bubbleDialog(parent), m_account(&account) {
  setObjectName(QStringLiteral("shareToOtherBubble"));
  auto *layout = new QVBoxLayout(this);
  m_square = new QPushButton(tr("Share to video square"), this);
  m_square->setObjectName(QStringLiteral("pushButton_square"));
  m_square->setStyleSheet(
      QStringLiteral("QPushButton{border: 0px solid lightgray;padding:4 7px;background:none;"
                     "text-align:left}QPushButton:hover{border-radius: 5px;background-color:white}"));
  m_square->setMinimumWidth(300);
  connect(m_square, &QPushButton::clicked, this, &shareToOtherBubble::onButtonClicked);
  layout->addWidget(m_square);
  auto *row = new QHBoxLayout;
  auto *label = new QLabel(tr("Share to"), this);
  label->setStyleSheet(QStringLiteral("QLabel{background-color:white}"));
  row->addWidget(label);
  m_line = new withButtonLineEdit(this);
  m_line->setObjectName(QStringLiteral("lineEdit_account"));
  m_line->setText(account);
  m_line->setPlaceholderText(tr("Please enter the account to share"));
  m_line->setStyleSheet(
      QStringLiteral("QLineEdit{border: none;border-bottom: 1px solid gray;padding: 0 6px;"
                     "background: white;min-width: 250px;selection-background-color: darkgray;}"));
  connect(m_line, &QLineEdit::returnPressed, this, &shareToOtherBubble::onLineEditEntered);
  row->addWidget(m_line);
  layout->addLayout(row);
}

const QString &shareToOtherBubble::publicSquare() {
  static const QString square = QStringLiteral("xxxx");
  return square;
}

int shareToOtherBubble::exec(QPoint anchor) {
  // Any result but 1 returns -1 and leaves the caller's string as it was.
  if (bubbleDialog::exec(anchor) != 1) return -1;
  // The cloud reads a typed "xxxx" as the square too: an account of that name would make
  // the device public without the user choosing the square.
  if (m_typed && m_answer == publicSquare() &&
      myMessageBox::information(parentWidget(), tr("Tip"),
                                tr("Share this device to the video square? Everyone can watch it there."),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return -1;
  *m_account = m_answer;
  return 1;
}

void shareToOtherBubble::onButtonClicked() {
  m_answer = publicSquare();
  // The button's answer is not marked typed, so it skips the question.
  m_typed = false;
  exitLoop(1);
}

void shareToOtherBubble::onLineEditEntered() {
  const QString text = m_line->text();
  // An empty line is ignored and the bubble stays open.
  if (text.isEmpty()) return;
  m_answer = text;
  m_typed = true;
  exitLoop(1);
}
