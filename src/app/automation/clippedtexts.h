// Test tooling: the texts a window does not show whole. A label, button, check box, radio
// button, tab or line edit (its text, or its placeholder while empty) counts when its text is
// wider than the room its widget gives it, or taller than it in ink, as the widget's own font
// and style measure it: the text is then cut at the widget's edge or elided. Hidden widgets,
// pictures and password fields are left out.
//
// Used by the screenshot tests in the test process and, through the automation command
// "clipped", against the running program.
#pragma once

#include <QList>
#include <QString>

class QWidget;

struct clippedText {
  QString widget;  // objectName (or class) of the widget, with its window's
  QString text;
  int needed = 0;  // pixels the text needs
  int room = 0;    // pixels the widget gives it
  bool vertical = false;
};

QList<clippedText> clippedTexts(QWidget *top);
// One line per entry, for a test's failure message.
QString describeClipped(const QList<clippedText> &list);
