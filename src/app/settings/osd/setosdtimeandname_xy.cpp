/*
 * Converts OSD positions between the device's percent and the preview's pixels, and lets the user
 * drag two boxes in the picture area. A load places each box from percent through
 * SetNameCtrlPos_xy or SetTimeCtrlPos_xy, which clear its moved flag. A press grabs a box, moves
 * inside the area update namePos or timePos and set that flag, and a release ends the drag.
 * namePercent and timePercent turn the stored pixel positions back into percent for a save.
 */
#include "settings/osd/setosdtimeandname_xy.h"

#include <QMouseEvent>
#include <cmath>

#include "ui_setosdtimeandname_xy.h"

namespace {
// Far outside any picture, and far from int's limits in Qt's geometry arithmetic.
constexpr float kFar = float(1 << 24);

// Clamps to plus or minus 1 << 24 before the int conversion, which for out-of-range floats or NaN
// has no defined result; in range it rounds toward zero, so -0.7 gives 0 and 241.92 gives 241.
int truncated(float v) {
  if (!(v > -kFar)) return -(1 << 24);  // NaN too
  if (v >= kFar) return 1 << 24;
  return int(std::trunc(v));
}
}  // namespace

// 50 % of the 202-pixel height is 101 pixels, and 101 pixels converts back to exactly 50 %.
int osdPercentToPixel(int percent, int extent) { return truncated(float(percent) / 100.0f * float(extent)); }

int osdPixelToPercent(int pixel, int extent) {
  // A negative extent gives 0 as well.
  if (extent <= 0) return 0;
  return truncated(float(pixel) / float(extent) * 100.0f);
}

setosdtimeandname_xy::setosdtimeandname_xy(const QString &nameText, const QString &timeText, QWidget *parent)
    : QFrame(parent), m_nameText(nameText), m_timeText(timeText), ui(new Ui::setosdtimeandname_xy) {
  ui->setupUi(this);
  setFixedSize(kOsdAreaWidth + 2, kOsdAreaHeight + 2);
  ui->widget->setAttribute(Qt::WA_StyledBackground, true);
  // Both boxes start hidden until the editor shows them.
  ui->frame->hide();
  ui->frame_2->hide();
  ui->label_4->setTextFormat(Qt::PlainText);  // the device's name, as the user wrote it
  ui->label_4->setText(nameText);
  ui->label_5->setText(timeText);
  // Until a position is set, the stored positions are where the form placed the boxes.
  namePos = ui->frame->pos();
  timePos = ui->frame_2->pos();
}

setosdtimeandname_xy::~setosdtimeandname_xy() { delete ui; }

QWidget *setosdtimeandname_xy::nameBox() const { return ui->frame; }
QWidget *setosdtimeandname_xy::timeBox() const { return ui->frame_2; }
QWidget *setosdtimeandname_xy::area() const { return ui->widget; }

QPoint setosdtimeandname_xy::namePercent() const {
  return QPoint(osdPixelToPercent(namePos.x(), kOsdAreaWidth), osdPixelToPercent(namePos.y(), kOsdAreaHeight));
}

QPoint setosdtimeandname_xy::timePercent() const {
  return QPoint(osdPixelToPercent(timePos.x(), kOsdAreaWidth), osdPixelToPercent(timePos.y(), kOsdAreaHeight));
}

void setosdtimeandname_xy::NameCtrlShowOrHide_xy(bool show) { ui->frame->setVisible(show); }
void setosdtimeandname_xy::TimeCtrlShowOrHide_xy(bool show) { ui->frame_2->setVisible(show); }

void setosdtimeandname_xy::SetNameCtrlPos_xy(int x, int y) {
  namePos = QPoint(osdPercentToPixel(x, kOsdAreaWidth), osdPercentToPixel(y, kOsdAreaHeight));
  // Placing a box clears its moved flag, so after a new load the editor sends the loaded position
  // again even if the box was dragged before.
  m_nameMoved = false;
  ui->frame->move(namePos);
}

void setosdtimeandname_xy::SetTimeCtrlPos_xy(int x, int y) {
  timePos = QPoint(osdPercentToPixel(x, kOsdAreaWidth), osdPercentToPixel(y, kOsdAreaHeight));
  m_timeMoved = false;
  ui->frame_2->move(timePos);
}

void setosdtimeandname_xy::mousePressEvent(QMouseEvent *e) {
  const QPoint p = ui->widget->mapFrom(this, e->pos());
  // Any press first ends a drag in progress, so a right click drops it too.
  draggingName = draggingTime = false;
  if (e->button() != Qt::LeftButton) return;
  // Shown or not; the name box wins where both overlap.
  if (ui->frame->geometry().contains(p)) {
    // The grab offset keeps the same point of the box under the cursor while it moves.
    nameGrab = p - ui->frame->pos();
    draggingName = true;
  } else if (ui->frame_2->geometry().contains(p)) {
    timeGrab = p - ui->frame_2->pos();
    draggingTime = true;
  }
}

void setosdtimeandname_xy::mouseMoveEvent(QMouseEvent *e) {
  const QPoint p = ui->widget->mapFrom(this, e->pos());
  QWidget *box = draggingName ? ui->frame : draggingTime ? ui->frame_2 : nullptr;
  if (!box) return;
  // A new top-left is accepted only between 0 and area width minus box width; for the header's
  // 384-pixel area and 141-pixel box that is 0 to 243, and 0 to 171 in height.
  const QPoint n = p - (draggingName ? nameGrab : timeGrab);
  // A move that would take the box out of the picture is dropped: the box stays where the
  // last allowed move left it.
  if (n.x() < 0 || n.y() < 0 || n.x() > ui->widget->width() - box->width() ||
      n.y() > ui->widget->height() - box->height())
    return;
  box->move(n);
  if (draggingName) {
    // namePos, not the box's geometry, is what namePercent reads for a save.
    namePos = n;
    m_nameMoved = true;
  } else {
    timePos = n;
    m_timeMoved = true;
  }
  e->accept();
}

// Release ends the drag but keeps the moved flags, so the dragged position counts at the next
// save.
void setosdtimeandname_xy::mouseReleaseEvent(QMouseEvent *) { draggingName = draggingTime = false; }
