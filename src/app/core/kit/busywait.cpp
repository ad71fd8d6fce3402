/*
 * Shows a modal, frameless busy box with an animated loading image and a Cancel button. The Cancel
 * click, the Escape key and a close from the window system all emit cancelRequested instead of
 * closing the box. Whoever listens decides what to do and ends the box through done(). The rounded
 * look comes from two steps: resizeEvent cuts the corners with a mask, and paintEvent fills the
 * rounded background.
 */
#include "core/kit/busywait.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

cancellableBusyDialog::cancellableBusyDialog(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
  setObjectName(QStringLiteral("cancellableBusyDialog"));
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  auto *label = new QLabel(this);
  auto *movie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), label);
  label->setMovie(movie);
  label->setAlignment(Qt::AlignCenter);
  movie->start();
  layout->addWidget(label);
  m_cancel = new QPushButton(tr("Cancel"), this);
  m_cancel->setObjectName(QStringLiteral("cancelButton"));
  m_cancel->setStyleSheet(
      QStringLiteral("QPushButton{border:none;border-radius:4px;background:#969696;color:white;"
                     "min-width:80px;min-height:26px;}"
                     "QPushButton:hover{background:#369EFF;}"));
  layout->addWidget(m_cancel, 0, Qt::AlignCenter);
  // The click only asks for a cancel; the box stays open until its owner calls done().
  connect(m_cancel, &QPushButton::clicked, this, &cancellableBusyDialog::cancelRequested);
  resize(180, 110);
}

// Round corners by a mask (a translucent window needs a compositor the desktop may lack),
// following the size.
void cancellableBusyDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  QBitmap mask(size());
  mask.fill(Qt::color0);
  QPainter p(&mask);
  p.setPen(Qt::color1);
  p.setBrush(Qt::color1);
  // The mask uses the same 8-pixel radius as paintEvent, so the cut corners match the painted
  // border.
  p.drawRoundedRect(QRect(QPoint(0, 0), size()), 8, 8);
  p.end();
  setMask(mask);
}

void cancellableBusyDialog::keyPressEvent(QKeyEvent *event) {
  // QDialog would reject and close the box on Escape; here Escape only asks for a cancel.
  if (event->key() == Qt::Key_Escape) {
    emit cancelRequested();
    return;
  }
  QDialog::keyPressEvent(event);
}

void cancellableBusyDialog::closeEvent(QCloseEvent *event) {
  // A close from the desktop counts as "Cancel"; the box itself closes only through done().
  event->ignore();
  emit cancelRequested();
}

void cancellableBusyDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(QColor(237, 236, 241));
  // The rect is shrunk by one pixel so the one-pixel pen stays inside the widget.
  p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 8, 8);
}
