/*
 * Draws the whole tool button through the style at one opacity, which is clamped into 0 to 1 when
 * the button is built.
 */
#include "core/kit/videoflaptoolbutton.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

videoFlapToolButton::videoFlapToolButton(double opacity, QWidget *parent)
    : QToolButton(parent), m_opacity(qBound(0.0, opacity, 1.0)) {
  setContentsMargins(0, 5, 0, 3);
}

void videoFlapToolButton::paintEvent(QPaintEvent *) {
  QStylePainter painter(this);
  // Set before drawing, so frame, icon and text all blend at this opacity.
  painter.setOpacity(m_opacity);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
