/*
 * Implements the hint dialog: a picture scaled to its label, a line of text, and a rich-text link.
 * Activating the link is handled by mode: mode 1 shows a help tool tip and mode 0 requests a
 * restart.
 */
#include "core/startup/myhintwindlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <QToolTip>

#include "core/startup/apprestart.h"
#include "ui_myhintwindlg.h"

MyHintWinDlg::MyHintWinDlg(int mode, QWidget *parent) : myBaseDialog(parent), ui(new Ui::MyHintWinDlg), mode(mode) {
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("Presentation"));
  ui->label_3->setText(linkText(tr("Help")));
  // DirectConnection makes the handler run at once, in the thread that emits linkActivated.
  connect(ui->label_3, &QLabel::linkActivated, this, &MyHintWinDlg::onLickActivited, Qt::DirectConnection);
}

MyHintWinDlg::~MyHintWinDlg() { delete ui; }

// The href is fixed and onLickActivited ignores it, so only mode decides what the link does.
QString MyHintWinDlg::linkText(const QString &text) {
  return QStringLiteral(
             "<a href=\"Retrieve password\"><span style=\" font-size:10pt; "
             "text-decoration:underline; color:rgb(39,149,252);\">%1</span>")
      .arg(text);
}

void MyHintWinDlg::setImages(QString path) {
  QPixmap pic(path);
  // A path that yields no picture leaves the label's current picture in place.
  if (pic.isNull()) return;
  // The larger side is fitted and the aspect ratio is kept. For example, a 300×600 picture with a
  // 150-pixel-high label becomes 75×150.
  if (pic.width() < pic.height())
    pic = pic.scaledToHeight(ui->label_2->height(), Qt::FastTransformation);
  else
    pic = pic.scaledToWidth(ui->label_2->width(), Qt::FastTransformation);
  ui->label_2->setPixmap(pic);
}

void MyHintWinDlg::setHintWord(QString text) { ui->label->setText(text); }

void MyHintWinDlg::SetHelpOrLoin(QString text) { ui->label_3->setText(linkText(text)); }

void MyHintWinDlg::on_toolButton_clicked() { close(); }

QPoint MyHintWinDlg::toolTipPosition(const QString &text) const {
  const int w = QFontMetrics(QToolTip::font()).horizontalAdvance(text);
  const QRect r = contentsRect();
  const QPoint centre((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
  const QPoint c = mapToGlobal(centre);
  // Centres the text horizontally on the dialog's centre, then applies fixed offsets. Example:
  // centre (500,300) and a 200-pixel text give (357,265).
  return QPoint(c.x() - w / 2 - 43, c.y() - 35);
}

void MyHintWinDlg::onLickActivited(QString) {
  // A mode other than 0 or 1 makes the link do nothing.
  if (mode == 1) {
    const QString text = tr("Device is offline(Please use the phone APP set up device online first)");
    setStyleSheet(
        QStringLiteral("QToolButton{border:none}QToolTip{font-size: 12pt; min-height: 25px; max-height: 25px;}"));
    QToolTip::showText(toolTipPosition(text), text, this);
  } else if (mode == 0) {
    // Pending events are handled before the restart is requested.
    QApplication::processEvents();
    requestRestart();
  }
}
