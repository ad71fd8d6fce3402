/*
 * Lets the user pick the square part of a picture to use as the account avatar. GetHeadPicture
 * stretches the picture into a fixed label and lays a PhotoShotDialog shade over it. The shade
 * dims everything outside the CutDialog frame it holds. Moving the pointer over the frame's outer
 * five rows or columns marks that side or corner for resizing; a press and drag then resizes the
 * frame through getResizeGem, or moves it when no side is marked, always inside the shade.
 * Confirming copies the preview under the frame, saves it as a PNG and checks its size. It then
 * runs UploadHeadPicture through runBlocking and, on success, passes the saved picture to camsData
 * and emits loadOk.
 */
#include "login/getheadpicture.h"

#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QStandardPaths>

#include "core/hub/camsdata.h"
#include "core/kit/applog.h"
#include "core/kit/privatefiles.h"
#include "core/kit/mymessagebox.h"
#include "core/kit/waiting.h"
#include "ui_getheadpicture.h"

// ---- CutDialog ----

CutDialog::CutDialog(QWidget *parent) : QFrame(parent, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("CutDialog"));
  // Tracking lets unpressed moves reach mouseMoveEvent, where hoverAt sets the edge flags and the
  // cursor.
  setMouseTracking(true);
  setGeometry(0, 0, 200, 200);
  m_picture.load(QStringLiteral(":/images/45_54.png"));
  m_label = new QLabel(this);
  m_label->setMouseTracking(true);
  if (!m_picture.isNull()) {
    // The label is still at its default size here; resizeEvent scales the picture again to the
    // frame's real size.
    m_label->setPixmap(m_picture.scaled(m_label->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    qCDebug(lcLogin) << "The value of cutpic is not null";
  } else {
    m_label->setText(QStringLiteral("Ha ha!"));
  }
  auto *grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(m_label);
}

void CutDialog::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  // The picture is stretched without keeping its aspect ratio, so it always fills the frame.
  if (!m_picture.isNull()) m_label->setPixmap(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void CutDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(QPen(QColor(54, 158, 254, 120), 1));
  p.drawRect(1, 1, w - 3, h - 3);
  QPen dash(Qt::white);
  dash.setDashPattern({5, 3, 5, 3});
  p.setPen(dash);
  // Thirds of the frame: a 200 by 200 frame draws lines at 66 and 132 on each axis.
  const int a = int(w / 3.0), b = int(h / 3.0);
  p.drawLine(a, 1, a, h);
  p.drawLine(2 * a, 1, 2 * a, h);
  p.drawLine(1, b, w, b);
  p.drawLine(1, 2 * b, w, 2 * b);
}

void CutDialog::mousePressEvent(QMouseEvent *event) {
  m_anchor = event->localPos().toPoint();
  // Only a left press starts a drag; other buttons still move the anchor.
  m_pressed = event->button() == Qt::LeftButton;
}

void CutDialog::mouseReleaseEvent(QMouseEvent *) { m_pressed = false; }

void CutDialog::hoverAt(QPoint p) {
  qCDebug(lcLogin) << "no  ";
  const int w = width(), h = height();
  // Each flag marks the pointer as within 5 pixels of that edge. For a width of 200, x = 197 is 2
  // from column 199, so the right flag is set.
  m_left = std::abs(p.x()) < 5;
  m_right = std::abs(p.x() - (w - 1)) < 5;
  m_bottom = std::abs(p.y() - (h - 1)) < 5;
  m_top = std::abs(p.y()) < 5;
  Qt::CursorShape shape = Qt::SizeAllCursor;
  const bool vertical = m_top || m_bottom, horizontal = m_left || m_right;
  // Top-left and bottom-right corners use the falling diagonal cursor; top-right and bottom-left
  // use the rising one.
  if (vertical && horizontal)
    shape = (m_top && m_left) || (m_right && m_bottom) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  else if (horizontal)
    shape = Qt::SizeHorCursor;
  else if (vertical)
    shape = Qt::SizeVerCursor;
  setCursor(shape);
}

void CutDialog::mouseMoveEvent(QMouseEvent *event) {
  const QPoint p = event->localPos().toPoint();
  if (!m_pressed) {
    // The flags are only updated while no button is down, so a drag keeps the edges chosen at the
    // press.
    hoverAt(p);
    return;
  }
  QWidget *shade = parentWidget();
  const QRect area = shade ? shade->rect() : QRect();
  const QRect next = getResizeGem(geometry(), p);
  // An edge outside the preview, or a frame below the smallest size, leaves it as it was.
  if (area.contains(next) && next.width() >= minimumSide() && next.height() >= minimumSide()) setGeometry(next);
  // Dragging the right or bottom edge leaves the frame's origin in place, so the anchor follows
  // the pointer and the next move measures only the new step. A left or top edge moves the origin
  // with the pointer, which has the same effect.
  if (m_right) m_anchor.setX(p.x());
  if (m_bottom) m_anchor.setY(p.y());
  if (m_left || m_right || m_bottom || m_top) return;
  const QPoint q = pos() + (p - m_anchor);
  const int W = area.width(), H = area.height(), w = width(), h = height();
  // The frame is moved by the pointer's offset from the anchor and held inside the shade. For W =
  // 400, w = 200 and q.x = 250, the right edge would reach 450, so x becomes 200.
  const int x = q.x() + w > W ? W - w : qMax(0, q.x());
  const int y = q.y() + h > H ? H - h : qMax(0, q.y());
  move(x, y);
}

QRect CutDialog::getResizeGem(QRect g, QPoint point) const {
  int left = g.left(), top = g.top(), right = g.right(), bottom = g.bottom();
  const QPoint d = point - m_anchor;
  const bool horizontal = m_left || m_right, vertical = m_top || m_bottom;
  if (horizontal && vertical) {
    // A corner drag moves both sides of the corner by the same step m, which keeps the frame
    // square. For the top-left corner, d = (-10, -6) gives m = 6, and left and top both move by
    // -6.
    const int m = qMin(std::abs(d.x()), std::abs(d.y()));
    const int sx = d.x() > 0 ? m : -m;
    const int sy = d.y() > 0 ? m : -m;
    const long long k = static_cast<long long>(d.x()) * d.y();
    // A corner moves only when the drag runs along its diagonal. For the top-left and bottom-right
    // corners, dx and dy must have the same sign (k > 0); for the other two corners they must have
    // opposite signs (k < 0).
    if (m_top && m_left && k > 0) {
      left += sx;
      top += sy;
    }
    if (m_right) {
      if (m_top && k < 0) {
        right += sx;
        top += sy;
      }
      if (m_bottom && k > 0) {
        right += sx;
        bottom += sy;
      }
    }
    if (m_left && m_bottom && k < 0) {
      left += sx;
      bottom += sy;
    }
  } else if (horizontal) {
    const int oldWidth = right - left + 1;
    if (m_left) left += d.x();
    if (m_right) right += d.x();
    const int delta = (right - left + 1) - oldWidth;
    // The width change is spread over the top and bottom so the frame stays square and roughly
    // centred. For d.x = +7 on the right edge, top moves up 3 and bottom moves down 4.
    const int c = delta / 2;
    top -= c;
    bottom += delta - c;
  } else if (vertical) {
    const int oldHeight = bottom - top + 1;
    if (m_top) top += d.y();
    if (m_bottom) bottom += d.y();
    const int delta = (bottom - top + 1) - oldHeight;
    // The same split as for a side edge, applied to the width: a change of 5 in height moves left
    // by -2 and right by +3.
    const int c = delta / 2;
    left -= c;
    right += delta - c;
  } else {
    // With no edge flagged the geometry is returned unchanged; mouseMoveEvent then moves the frame
    // instead.
    return g;
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// ---- PhotoShotDialog ----

PhotoShotDialog::PhotoShotDialog(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("PhotoShotDialog"));
  m_cut = new CutDialog(this);
  m_cut->show();
  // The shade covers its parent label entirely, and the frame starts centred in it.
  if (parent) setGeometry(0, 0, parent->width(), parent->height());
  m_cut->move(width() / 2 - m_cut->width() / 2, height() / 2 - m_cut->height() / 2);
}

void PhotoShotDialog::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The clip region leaves out the frame, so only the area around it is darkened by the 70% black
  // fill.
  const QRegion shade = QRegion(rect()) - QRegion(m_cut->geometry());
  p.setClipRegion(shade);
  p.setOpacity(0.7);
  p.fillRect(rect(), Qt::black);
}

// ---- UploadHeadPicture ----

UploadHeadPicture::UploadHeadPicture(QString path, QObject *parent)
    : cloudCallThread(parent), m_path(std::move(path)) {}

int UploadHeadPicture::call() {
  QFile file(m_path);
  // -1 signals an unreadable file; m_success then stays false.
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray base64 = file.readAll().toBase64();
  file.close();
  // The whole file goes in one Base64 string; a result of 0 counts as success.
  const int r = COrvaUserSetPhoto(base64.constData());
  m_success = r == 0;
  return r;
}

// ---- GetHeadPicture ----

QString GetHeadPicture::cropPath() {
  // Without a current data object, the platform's application data folder is used instead.
  const QString data = camsData::m_currentData ? camsData::m_currentData->getAppDataPath()
                                               : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return QStringLiteral("%1/Users/shot.png").arg(data);
}

GetHeadPicture::GetHeadPicture(QString path, QWidget *parent)
    : myBaseDialog(parent), ui(new Ui::GetHeadPicture), m_path(std::move(path)) {
  ui->setupUi(this);
  setMoveAble(true);
  setTitle(tr("Preview Picture"));
  resize(518, 427);
  // A file that claims an absurd picture size is not decoded at all.
  QImageReader reader(m_path);
  const QSize full = reader.size();
  if (full.isValid() && full.width() <= 20000 && full.height() <= 20000) m_picture = QPixmap::fromImage(reader.read());
  if (!m_picture.isNull())
    m_preview = m_picture.scaled(ui->label->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  ui->label->setPixmap(m_preview);
  m_shade = new PhotoShotDialog(ui->label);
  m_shade->show();
}

GetHeadPicture::~GetHeadPicture() {
  // Deleted here as well as being a child, so at most one upload object exists at a time.
  delete m_upload;
  delete ui;
}

void GetHeadPicture::on_pushButton_2_clicked() { close(); }

void GetHeadPicture::on_pushButton_clicked() {
  const QString path = cropPath();
  // Two levels above the crop file: the data folder that holds the Users folder.
  const QString data = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
  // The frame's geometry is in the shade's coordinates, and the shade covers the label at (0, 0),
  // so it also indexes the preview directly.
  const QPixmap crop = m_preview.copy(m_shade->cutFrame()->geometry());
  // The crop is the user's own picture: kept like the avatar, owner-only.
  if (!privatefiles::makeFolder(QFileInfo(path).absolutePath(), data) ||
      !privatefiles::saveImage(crop.toImage(), path, "PNG")) {
    myMessageBox::warning(this, tr("Error"), tr("The picture could not be saved"), QMessageBox::Ok);
    return;
  }
  // The size is checked on the saved file, so a crop that is too big is still left on disk.
  if (QFileInfo(path).size() >= maxCropBytes()) {
    myMessageBox::information(this, tr("Tip"), tr("Avatar picture is too big, can't load, please change!"),
                              QMessageBox::Ok);
    return;
  }
  // Any upload from an earlier click is freed before the new one is made.
  delete m_upload;
  m_upload = new UploadHeadPicture(path, this);
  const bool ended = runBlocking(m_upload, ui->label);
  if (ended && m_upload->m_success) {
    QPixmap avatar;
    // If the saved file cannot be reloaded, the built-in picture is used so the avatar is never
    // left empty.
    if (!avatar.load(path)) avatar.load(QStringLiteral(":/images/10_26.png"));
    if (camsData::m_currentData) camsData::m_currentData->onUserSetImage(avatar);
    emit loadOk();
  }
  // The dialog closes after an attempted upload whether it succeeded or not; only the early
  // returns above keep it open.
  close();
}
