/*
 * Shows the pictures of one folder one at a time in a frameless dialog, from the name list
 * mediaStore::pictureNames gives at construction. Previous, Next and Delete are QActions that
 * carry the keyboard shortcuts and drive the tool buttons. showAt keeps their enabled states in
 * step with m_index before loading. Each load decodes the file on the global thread pool and
 * returns the image queued to the GUI thread, tagged with a generation number so that only the
 * latest step's picture is kept. paintEvent stretches whatever pixmap is current, the grey square
 * included, over the middle of the window.
 */
#include "library/viewpicturedialog.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRunnable>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QThread>
#include <QThreadPool>

#include "core/kit/applog.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/plaintext.h"
#include "core/kit/videoflaptoolbutton.h"
#include "core/kit/windowchrome.h"
#include "core/media/mediastore.h"
#include "ui_viewpicturedialog.h"

namespace {

const char kButtonStyle[] = "QToolButton{border:none;background:none;}";
// A picture larger than this is shown from a scaled decode (it is drawn stretched over the
// window anyway), so a huge file cannot take the machine's memory.
constexpr qint64 kMaxShownPixels = qint64(4096) * 4096;
// Larger pictures are not ours (the tiles refuse them too): they are not decoded at all.
constexpr qint64 kMaxSourcePixels = qint64(16384) * 16384;

// A 100 x 100 grey square, shown while nothing is decoded; it is stretched like any picture.
QPixmap greyPlaceholder() {
  QPixmap p(100, 100);
  p.fill(Qt::gray);
  return p;
}

// Any thread: the picture of a file, or a null one when it is none or too large.
QImage loadPicture(const QString &path) {
  QImageReader reader(path);
  const QSize size = reader.size();
  // An invalid size means the reader could not tell the image's dimensions, for a missing file or
  // one that is not a picture; the caller then gets a null image.
  if (!size.isValid()) return QImage();
  // Computed in 64 bits because width times height can exceed the int range. For example, 20000 x
  // 10000 is 200 million pixels: under the 268,435,456 limit but over 16,777,216, so it is read
  // scaled to 4096 x 2048.
  const qint64 pixels = qint64(size.width()) * size.height();
  if (pixels > kMaxSourcePixels) {
    qCWarning(lcLibrary).noquote() << "picture viewer:" << path << "is" << size.width() << "x" << size.height()
                                   << "pixels, not shown";
    return QImage();
  }
  // The scaled size keeps the aspect ratio inside 4096 x 4096, and the reader returns the image at
  // that size.
  if (pixels > kMaxShownPixels) reader.setScaledSize(size.scaled(4096, 4096, Qt::KeepAspectRatio));
  return reader.read();
}

}  // namespace

// ---- imageBackgroundbutton2 ----

imageBackgroundbutton2::imageBackgroundbutton2(double opacity, QWidget *parent)
    : QToolButton(parent), m_background(QStringLiteral(":/images/bBUS2.png")), m_opacity(opacity) {}

// The background is drawn at the opacity, then the opacity goes back to 1 so the button's frame
// and icon draw fully opaque on top.
void imageBackgroundbutton2::paintEvent(QPaintEvent *) {
  QStylePainter p(this);
  p.setOpacity(m_opacity);
  p.drawPixmap(rect(), m_background);
  p.setOpacity(1.0);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  p.drawComplexControl(QStyle::CC_ToolButton, option);
}

// ---- viewPictureDialog ----

viewPictureDialog::viewPictureDialog(const QString &folder, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), ui(new Ui::viewPictureDialog), m_folder(folder) {
  // setupUi builds the designed parts, among them horizontalFrame_2, the strip used for dragging
  // and for double-click resizing.
  ui->setupUi(this);
  // The list is read once. Files added to the folder later are not picked up, and Delete edits
  // this copy.
  m_names = mediaStore::pictureNames(folder, true);
  m_picture = greyPlaceholder();
  // The first load starts before the actions exist, which works because loadCurrent touches only
  // the picture state.
  loadCurrent();
  setStyleSheet(
      QStringLiteral("QToolButton{background:none; border: none; color:white;}"
                     "QMessageBox QToolButton{background: none;}"));

  auto makeAction = [this](const char *icon, const QString &text, QKeySequence key, void (viewPictureDialog::*slot)()) {
    auto *a = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
    a->setShortcut(key);
    connect(a, &QAction::triggered, this, slot);
    // Added to the dialog so the shortcuts work while it is the active window, whichever child has
    // focus.
    addAction(a);
    return a;
  };
  m_previous =
      makeAction(":/images/br_left.png", tr("Previous"), QKeySequence(Qt::Key_Left), &viewPictureDialog::Previous);
  m_next = makeAction(":/images/br_right.png", tr("Next"), QKeySequence(Qt::Key_Right), &viewPictureDialog::Next);
  m_delete =
      makeAction(":/images/Del_pic.png", tr("Delete"), QKeySequence(QKeySequence::Delete), &viewPictureDialog::Delete);
  // Index 0 has no previous picture. Next is enabled only with at least two names; with none,
  // size() - 1 is -1.
  m_previous->setEnabled(false);
  m_next->setEnabled(m_index < m_names.size() - 1);
  // With nothing listed there is nothing to name or remove.
  m_delete->setEnabled(!m_names.isEmpty());

  auto makeButton = [this](QAction *action, QSize iconSize, const char *name) {
    auto *b = new videoFlapToolButton(0.6, this);
    b->setObjectName(QString::fromLatin1(name));
    // With a default action, each button takes the action's icon and enabled state and triggers
    // it, so shortcuts and buttons share one path.
    b->setDefaultAction(action);
    b->setStyleSheet(QString::fromLatin1(kButtonStyle));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(iconSize);
    return b;
  };
  m_previousButton = makeButton(m_previous, QSize(40, 80), "toolButton_previous");
  m_nextButton = makeButton(m_next, QSize(30, 60), "toolButton_next");
  m_deleteButton = makeButton(m_delete, QSize(48, 48), "toolButton_delete");

  m_close = new imageBackgroundbutton2(0.6, this);
  m_close->setObjectName(QStringLiteral("toolButton_close"));
  m_close->setStyleSheet(QString::fromLatin1(kButtonStyle));
  m_close->setIcon(QIcon(QStringLiteral(":/images/45_10.png")));
  m_close->setToolButtonStyle(Qt::ToolButtonIconOnly);
  m_close->setIconSize(QSize(32, 32));
  connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
  m_close->installEventFilter(this);
  m_toggle = true;
}

viewPictureDialog::~viewPictureDialog() { delete ui; }

QWidget *viewPictureDialog::titleStrip() const { return ui->horizontalFrame_2; }

// The one place that moves the index: the enabled states follow the new position, then the picture
// reloads.
void viewPictureDialog::showAt(int index) {
  m_index = index;
  m_previous->setEnabled(m_index > 0);
  m_next->setEnabled(m_index < m_names.size() - 1);
  m_delete->setEnabled(!m_names.isEmpty());
  loadCurrent();
}

void viewPictureDialog::loadCurrent() {
  // The placeholder shows until the picture is decoded on a worker (a large one takes
  // seconds); a picture of an earlier step that comes late is dropped.
  const int generation = ++m_generation;
  // Every step shows the placeholder at once and clears m_readOn, so the getters describe the new
  // step before its decode ends.
  m_placeholder = true;
  m_picture = greyPlaceholder();
  m_readOn = nullptr;
  // An index off the list, as with an empty folder, leaves loading false and starts no worker.
  m_loading = m_index >= 0 && m_index < m_names.size();
  update();
  if (!m_loading) return;
  const QString path = QStringLiteral("%1/%2").arg(m_folder, m_names.at(m_index));
  // The worker captures a QPointer and the path by value, not this, so a dialog closed while
  // decoding is never touched.
  QPointer<viewPictureDialog> self(this);
  QThreadPool::globalInstance()->start(QRunnable::create([self, path, generation] {
    const QImage picture = loadPicture(path);
    QThread *readOn = QThread::currentThread();
    // Posting to qApp with a queued connection runs the lambda on the GUI thread, where
    // pictureLoaded and the QPixmap conversion take place.
    QMetaObject::invokeMethod(
        qApp,
        [self, generation, picture, readOn] {
          if (self) self->pictureLoaded(generation, picture, readOn);
        },
        Qt::QueuedConnection);
  }));
}

void viewPictureDialog::pictureLoaded(int generation, const QImage &picture, QThread *readOn) {
  // If Next is pressed twice quickly, it makes generations 2 and 3; the result tagged 2 arrives
  // after 3 was started and is ignored.
  if (generation != m_generation) return;
  m_loading = false;
  m_readOn = readOn;
  m_placeholder = picture.isNull();
  m_picture = m_placeholder ? greyPlaceholder() : QPixmap::fromImage(picture);
  update();
}

void viewPictureDialog::Next() {
  if (m_index >= m_names.size() - 1) return;
  showAt(m_index + 1);
}

void viewPictureDialog::Previous() {
  if (m_index <= 0) return;
  showAt(m_index - 1);
}

void viewPictureDialog::Delete() {
  // Nothing is listed, or the index is off the list: no question is asked.
  if (m_index < 0 || m_index >= m_names.size()) return;
  const QString name = m_names.at(m_index);
  // Cancel is the default button, so only an explicit Ok goes on to remove the file.
  if (myMessageBox::information(this, tr("Tip"), plaintext::box(tr("Sure to delete picure %1 ?").arg(name)),
                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  const removeResult r = mediaStore::removeSnapshot(QStringLiteral("%1/%2").arg(m_folder, name));
  if (!r.removed) {
    // The picture stays listed and on show: it is still there.
    myMessageBox::warning(this, tr("Error"), plaintext::box(r.error), QMessageBox::Ok);
    return;
  }
  // After removal, the same index points at the following picture. Of 3 names, deleting index 2
  // leaves 2 and shows index 1; deleting index 0 shows the former second picture at index 0.
  m_names.removeAt(m_index);
  if (m_names.isEmpty()) {
    // Removing the only remaining picture ends the dialog.
    reject();
    return;
  }
  showAt(qMin(m_index, m_names.size() - 1));
}

void viewPictureDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const int w = width(), h = height();
  // Stretched, not aspect-kept, over the window less 60 px at each side and 40 px at top and
  // bottom; in 1280 x 768 that is 1160 x 688.
  p.drawPixmap(QRect(60, 40, w - 120, h - 80), m_picture);
  p.setPen(QColor(200, 200, 200));
  // Using w - 1 and h - 1 keeps the one-pixel border inside the widget.
  p.drawRect(0, 0, w - 1, h - 1);
}

void viewPictureDialog::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  const int w = width(), h = height();
  // Previous and Next stay vertically centred on the left and right edges, Delete in the bottom
  // right corner and close at the top left.
  m_previousButton->setGeometry(10, h / 2 - 40, 40, 80);
  m_nextButton->setGeometry(w - 50, h / 2 - 40, 40, 80);
  m_deleteButton->setGeometry(w - 55, h - 55, 50, 50);
  m_close->setGeometry(9, 9, 16, 16);
}

void viewPictureDialog::ctrlShowSet(bool hover) { m_close->setIcon(closeButtonPicture(hover)); }

void viewPictureDialog::DrawRoundWin() { setMask(roundedMask(size(), 15, 20, 20)); }

bool viewPictureDialog::eventFilter(QObject *target, QEvent *event) {
  bool entered;
  if (target == m_close && pointerCrossing(event, &entered)) ctrlShowSet(entered);
  return QDialog::eventFilter(target, event);
}

void viewPictureDialog::mousePressEvent(QMouseEvent *event) {
  m_dragging = titleDrag::start(this, ui->horizontalFrame_2, event, &m_dragOffset);
}

void viewPictureDialog::mouseMoveEvent(QMouseEvent *event) { titleDrag::follow(this, event, m_dragOffset, m_dragging); }

void viewPictureDialog::mouseDoubleClickEvent(QMouseEvent *event) {
  // Only a double-click on the title strip toggles the size.
  if (!ui->horizontalFrame_2->geometry().contains(event->pos())) return;
  qCDebug(lcLibrary) << "++++++++++++++++++++++++++++";
  // m_toggle true means the window is at its normal size, so it now fills the primary screen's
  // available area. Otherwise it returns to 1280 x 768 around its centre; centre (960, 540) gives
  // origin (320, 156), each coordinate clamped at 0.
  if (m_toggle) {
    m_toggle = false;
    if (QScreen *screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  } else {
    m_toggle = true;
    const QPoint c = geometry().center();
    setGeometry(qMax(0, c.x() - 640), qMax(0, c.y() - 384), 1280, 768);
  }
}
