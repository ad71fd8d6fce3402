/*
 * Puts a busy animation over a window during a blocking call. loadingWidget::exec runs a nested
 * event loop and raises the busy count of the one ignoreUserInputFilter, whose eventFilter then
 * swallows presses, keys, wheel, drops, close and quit. The loop ends on onThreadFinished, a close
 * or the overlay's destruction, and then the count drops again. loadingWidget2 is a frameless
 * dialog clipped to a rounded grey box, and waitDialog is a framed dialog with an endless progress
 * bar.
 */
#include "core/kit/loadingwidget.h"

#include <QAction>
#include <QBitmap>
#include <QCloseEvent>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/kit/applog.h"

namespace {

QLabel *makeAnimationLabel(QWidget *owner) {
  auto *label = new QLabel(owner);
  auto *movie = new QMovie(QStringLiteral(":/images/loading.gif"), QByteArray(), label);
  label->setMovie(movie);
  movie->start();
  return label;
}

void addDeadEscape(QWidget *owner) {
  // Esc goes to a shortcut that does nothing, so it cannot end an overlay.
  auto *esc = new QAction(owner);
  esc->setShortcut(QKeySequence(Qt::Key_Escape));
  owner->addAction(esc);
}

// A 100 x 100 square centred in a widget of the given size.
QRect centredLabelRect(const QSize &s) {
  // Example: in a 150 x 50 box the square runs from (25, -25) to (124, 74), so only its middle
  // band lies inside the box.
  const int cx = s.width() / 2, cy = s.height() / 2;
  return QRect(QPoint(cx - 50, cy - 50), QPoint(cx + 49, cy + 49));
}

// Radii are percentages (RelativeSize), scaled so both corner radii come out close in pixels. At
// 150 x 50, w is 149 and h is 49, giving 3 % of 149 and 10 % of 49, about 4.5 and 4.9 pixels. A
// size under 2 in either direction gives an empty path.
QPainterPath roundedBox(const QSize &size) {
  const int w = size.width() - 1, h = size.height() - 1;
  QPainterPath path;
  if (w <= 0 || h <= 0) return path;
  if (w > h)
    path.addRoundedRect(0, 0, w, h, int(h * 10 / w), 10, Qt::RelativeSize);
  else
    path.addRoundedRect(0, 0, w, h, 10, int(w * 10 / h), Qt::RelativeSize);
  return path;
}

}  // namespace

// ---- loadingWidget ----

loadingWidget::loadingWidget(QWidget *parent)
    : QWidget(parent, Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput) {
  setStyleSheet(QStringLiteral("background:transparent"));
  qCDebug(lcKit) << "loadingWidget::loadingWidget";
  addDeadEscape(this);
  m_label = makeAnimationLabel(this);
}

loadingWidget::~loadingWidget() {
  if (m_loop) m_loop->exit(0);
  qCDebug(lcKit) << "loadingWidget::~loadingWidget()";
}

int loadingWidget::exec() {
  QEventLoop loop;
  m_loop = &loop;
  m_endedByThread = false;
  setWindowModality(Qt::WindowModal);
  show();
  ignoreUserInputFilter *filter = ignoreUserInputFilter::m_obj;
  // When no filter has been made yet, the wait still runs but input is not blocked.
  if (filter) ++filter->m_busyCount;
  QPointer<loadingWidget> self(this);
  const int result = loop.exec();
  // The filter may be gone if the application is being torn down meanwhile.
  if (filter && ignoreUserInputFilter::m_obj == filter) --filter->m_busyCount;
  // The overlay itself may have been destroyed while we waited.
  if (!self) return result;
  close();
  m_loop = nullptr;
  return result;
}

void loadingWidget::onThreadFinished() {
  // Outside a running wait this does nothing; the flag is set only while a loop runs.
  if (!m_loop) return;
  m_endedByThread = true;
  m_loop->exit(0);
}

void loadingWidget::resizeEvent(QResizeEvent *event) {
  m_label->setGeometry(centredLabelRect(size()));
  QWidget::resizeEvent(event);
}

void loadingWidget::closeEvent(QCloseEvent *event) {
  qCDebug(lcKit) << 123 << "void loadingWidget::closeEvent(QCloseEvent *event)";
  // A close from elsewhere also ends the wait, with finishedByThread still false, so the caller
  // can tell the two cases apart.
  if (m_loop) m_loop->exit(0);
  QWidget::closeEvent(event);
}

// ---- loadingWidget2 ----

loadingWidget2::loadingWidget2(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setStyleSheet(QStringLiteral("background:transparent"));
  addDeadEscape(this);
  m_label = makeAnimationLabel(this);
  resize(150, 50);
}

void loadingWidget2::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const QColor grey(237, 236, 241);
  p.setPen(grey);
  p.setBrush(grey);
  p.drawPath(roundedBox(size()));
}

void loadingWidget2::resizeEvent(QResizeEvent *event) {
  m_label->setGeometry(centredLabelRect(size()));
  QBitmap mask(size());
  mask.fill(Qt::color0);
  {
    QPainter p(&mask);
    p.setPen(Qt::color1);
    p.setBrush(Qt::color1);
    p.drawPath(roundedBox(size()));
  }
  setMask(mask);
  QDialog::resizeEvent(event);
}

// ---- ignoreUserInputFilter ----

ignoreUserInputFilter *ignoreUserInputFilter::m_obj = nullptr;

// The filter made last becomes the process-wide one. The destructor clears the pointer only if it
// still points here.
ignoreUserInputFilter::ignoreUserInputFilter(QObject *parent) : QObject(parent) { m_obj = this; }

ignoreUserInputFilter::~ignoreUserInputFilter() {
  if (m_obj == this) m_obj = nullptr;
}

// Mouse releases and moves are not in the list, so a click or drag started before the wait can
// still finish.
bool ignoreUserInputFilter::isSwallowed(int type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
    case QEvent::Quit:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    default: return false;
  }
}

// A swallowed event is accepted and filtered out, so no widget sees it. Any other event, or any
// event while idle or disabled, goes on as usual.
bool ignoreUserInputFilter::eventFilter(QObject *watched, QEvent *event) {
  if (m_disabled || m_busyCount <= 0 || !isSwallowed(event->type())) return QObject::eventFilter(watched, event);
  event->accept();
  return true;
}

// ---- MyEventFilter, waitDialog ----

bool MyEventFilter::nativeEventFilter(const QByteArray &, void *, long *) { return false; }

waitDialog::waitDialog(QWidget *parent) : myBaseDialog(parent) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  auto *bar = new QProgressBar(this);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  layout->addWidget(bar);
  setMoveAble(true);
  // With the close button hidden, myBaseDialog::keyPressEvent ignores Esc too, so the user cannot
  // dismiss the dialog.
  setCloseVsiabel(false);
}
