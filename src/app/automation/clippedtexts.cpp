/*
 * Finds the visible texts of one window that do not fit. Each widget of the window, the top one
 * included, is measured by textRooms. Its room is then cut by what an ancestor or the window's
 * mask hides, and every text needing more than what is left is reported under a window-qualified
 * name. describeClipped turns the list into text.
 */
#include "automation/clippedtexts.h"

#include <QRegion>
#include <QWidget>

#include "core/kit/textfit.h"

namespace {
// Example: a widget named okButton in a window named MainWindow gives "MainWindow/okButton". An
// unnamed one falls back to its class name, and a top-level widget gives its own name alone.
QString nameOf(const QWidget *w) {
  const QString own = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  const QWidget *top = w->window();
  if (top == w) return own;
  const QString window =
      top->objectName().isEmpty() ? QString::fromLatin1(top->metaObject()->className()) : top->objectName();
  return window + QLatin1Char('/') + own;
}
}  // namespace

QList<clippedText> clippedTexts(QWidget *top) {
  QList<clippedText> out;
  if (!top) return out;
  QList<QWidget *> widgets = top->findChildren<QWidget *>();
  widgets.prepend(top);
  for (QWidget *w : widgets) {
    // Widgets of other windows, such as child dialogs found among the children, are skipped.
    if (!w->isVisible() || w->window() != top->window()) continue;
    const QList<textRoom> rooms = textRooms(w);
    // A widget wide enough for its text may still be cut by an ancestor that is narrower,
    // or by its window's shape (a mask made for a smaller size).
    QRegion seen = w->visibleRegion();
    const QRegion mask = w->window()->mask();
    // The mask is in window coordinates, so it is moved by the widget's offset into the widget's
    // own coordinates before the intersection.
    if (!mask.isEmpty()) seen &= mask.translated(-w->mapTo(w->window(), QPoint(0, 0)));
    const QRect shown = seen.boundingRect();
    for (const textRoom &t : rooms) {
      int room = t.room;
      // Example: a 200 px wide label of which 150 px are seen loses 50 px, so a room of 190
      // becomes 140 and a text needing 180 is reported.
      if (!t.vertical && shown.width() < w->width()) room -= w->width() - shown.width();
      if (t.vertical && shown.height() < w->height()) room -= w->height() - shown.height();
      if (t.needed <= room) continue;
      out.append({nameOf(w), t.text, t.needed, room, t.vertical});
    }
  }
  return out;
}

QString describeClipped(const QList<clippedText> &list) {
  QString text;
  for (const clippedText &c : list)
    text += QStringLiteral("%1 \"%2\": needs %3 px %4, has %5\n")
                .arg(c.widget, c.text)
                .arg(c.needed)
                .arg(c.vertical ? QStringLiteral("high") : QStringLiteral("wide"))
                .arg(c.room);
  return text;
}
