#include "settings/osd/setosdtimeandname_xy.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <cmath>
#include "core/kit/plaintext.h"

#include "ui_setosdtimeandname_xy.h"

int osdPercentToPixel(int percent, int extent) {
  if (extent <= 0) return 0;
  const int p = qBound(0, percent, 100);
  return int(std::lround(double(p) * extent / 100.0));
}

int osdPixelToPercent(int pixel, int extent) {
  if (extent <= 0) return 0;
  const int px = qBound(0, pixel, extent);
  return int(std::lround(double(px) * 100.0 / extent));
}

setosdtimeandname_xy::setosdtimeandname_xy(const QString &nameText, const QString &timeText, QWidget *parent)
    : QFrame(parent), m_nameText(nameText), m_timeText(timeText), ui(new Ui::setosdtimeandname_xy) {
  ui->setupUi(this);
  setFixedSize(kOsdAreaWidth + 2, kOsdAreaHeight + 2);
  ui->widget->setAttribute(Qt::WA_StyledBackground, true);
  ui->frame->hide();
  ui->frame_2->hide();
  // A long name is cut with an ellipsis inside its box (the whole name in the tip), so
  // the box keeps the size the drag bounds count with.
  const int inner = kOsdBoxWidth - 4;
  ui->label_4->setTextFormat(Qt::PlainText);  // the device's name
  ui->label_4->setText(QFontMetrics(ui->label_4->font()).elidedText(nameText, Qt::ElideRight, inner));
  ui->label_4->setToolTip(plaintext::tip(nameText));
  ui->label_5->setText(QFontMetrics(ui->label_5->font()).elidedText(timeText, Qt::ElideRight, inner));
  namePos = ui->frame->pos();
  timePos = ui->frame_2->pos();
  const QPoint e = extent();
  m_namePercent = QPoint(osdPixelToPercent(namePos.x(), e.x()), osdPixelToPercent(namePos.y(), e.y()));
  m_timePercent = QPoint(osdPixelToPercent(timePos.x(), e.x()), osdPixelToPercent(timePos.y(), e.y()));
}

setosdtimeandname_xy::~setosdtimeandname_xy() { delete ui; }

QWidget *setosdtimeandname_xy::nameBox() const { return ui->frame; }
QWidget *setosdtimeandname_xy::timeBox() const { return ui->frame_2; }
QWidget *setosdtimeandname_xy::area() const { return ui->widget; }

QPoint setosdtimeandname_xy::namePercent() const { return m_namePercent; }
QPoint setosdtimeandname_xy::timePercent() const { return m_timePercent; }

QPoint setosdtimeandname_xy::room(QWidget *box) const {
  return QPoint(qMax(0, ui->widget->width() - box->width()), qMax(0, ui->widget->height() - box->height()));
}

QPoint setosdtimeandname_xy::extent() const { return QPoint(ui->widget->width(), ui->widget->height()); }

void setosdtimeandname_xy::NameCtrlShowOrHide_xy(bool show) { ui->frame->setVisible(show); }
void setosdtimeandname_xy::TimeCtrlShowOrHide_xy(bool show) { ui->frame_2->setVisible(show); }

void setosdtimeandname_xy::place(QWidget *box, QPoint *pos, QPoint percent) {
  const QPoint r = room(box), e = extent();
  // Drawn inside the picture, where it can be grabbed, whatever the position.
  *pos = QPoint(qMin(osdPercentToPixel(percent.x(), e.x()), r.x()), qMin(osdPercentToPixel(percent.y(), e.y()), r.y()));
  box->move(*pos);
}

void setosdtimeandname_xy::SetNameCtrlPos_xy(int x, int y) {
  m_namePercent = QPoint(qBound(0, x, 100), qBound(0, y, 100));
  m_nameMoved = false;
  place(ui->frame, &namePos, m_namePercent);
}

void setosdtimeandname_xy::SetTimeCtrlPos_xy(int x, int y) {
  m_timePercent = QPoint(qBound(0, x, 100), qBound(0, y, 100));
  m_timeMoved = false;
  place(ui->frame_2, &timePos, m_timePercent);
}

void setosdtimeandname_xy::mousePressEvent(QMouseEvent *e) {
  const QPoint p = ui->widget->mapFrom(this, e->pos());
  draggingName = draggingTime = false;
  if (e->button() != Qt::LeftButton) return;
  // The name box wins where both overlap; a hidden box is not grabbed.
  if (ui->frame->isVisibleTo(this) && ui->frame->geometry().contains(p)) {
    nameGrab = p - ui->frame->pos();
    draggingName = true;
  } else if (ui->frame_2->isVisibleTo(this) && ui->frame_2->geometry().contains(p)) {
    timeGrab = p - ui->frame_2->pos();
    draggingTime = true;
  }
}

void setosdtimeandname_xy::mouseMoveEvent(QMouseEvent *e) {
  const QPoint p = ui->widget->mapFrom(this, e->pos());
  QWidget *box = draggingName ? ui->frame : draggingTime ? ui->frame_2 : nullptr;
  if (!box) return;
  // Held against the edge rather than left behind when the pointer runs past it.
  const QPoint r = room(box);
  const QPoint grab = draggingName ? nameGrab : timeGrab;
  const QPoint n(qBound(0, p.x() - grab.x(), r.x()), qBound(0, p.y() - grab.y(), r.y()));
  box->move(n);
  const QPoint percent(osdPixelToPercent(n.x(), extent().x()), osdPixelToPercent(n.y(), extent().y()));
  if (draggingName) {
    namePos = n;
    m_namePercent = percent;
    m_nameMoved = true;
  } else {
    timePos = n;
    m_timePercent = percent;
    m_timeMoved = true;
  }
  e->accept();
}

void setosdtimeandname_xy::mouseReleaseEvent(QMouseEvent *) { draggingName = draggingTime = false; }
