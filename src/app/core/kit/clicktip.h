// A tool tip asked for by a press or a double click: shown once the button is let go, since
// the release would take a tip shown earlier away at once. GUI thread only.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// Shows `text` at the global position `at` for the widget `w` now, or, while a mouse button
// is held, right after its release (nothing when `w` is gone by then).
void showTipAfterClick(QWidget *w, const QPoint &at, const QString &text);
