/*
 * Paints two pieces of a live tile's overlay: a tool button over a checked or unchecked background
 * picture at a fixed opacity, and a translucent black strip.
 */
#include "live/imagebackgroundbutton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

imageBackgroundbutton::imageBackgroundbutton(double opacity, QWidget *parent)
    : QToolButton(parent),
      m_unchecked(QStringLiteral(":/images/bBUS.png")),
      m_checked(QStringLiteral(":/images/bBS.png")),
      m_opacity(opacity) {}

void imageBackgroundbutton::paintEvent(QPaintEvent *) {
  QStylePainter p(this);
  p.setOpacity(m_opacity);
  // The opacity is not reset, so the icon drawn next shares the background's opacity.
  p.drawPixmap(rect(), isChecked() ? m_checked : m_unchecked);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  p.drawComplexControl(QStyle::CC_ToolButton, option);
}

playWidgetToolBar::playWidgetToolBar(QWidget *parent) : QWidget(parent) {}

void playWidgetToolBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // Black at 0.7 opacity lets the video show faintly through the strip.
  p.setOpacity(0.7);
  p.fillRect(rect(), Qt::black);
}
