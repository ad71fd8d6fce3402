// Texts that fit their widgets, in every language.
//
// The forms keep the sizes the Parts give them. Where a text (a translated one, most often)
// does not fit, its widget grows to the text instead of cutting it: its minimum width
// becomes what the text needs by the widget's own font metrics and style, and every
// ancestor whose maximum size would stop that (up to the window, fixed or not) is widened
// with it. A text-only button whose one line its form's width cannot hold takes two lines
// instead (and the height they need). textFitFilter does this for every window when it is
// first shown, for every page of a stacked widget when it comes up and for a text changed
// while shown, so no form has to ask for it. GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QWidget;

// One text a widget shows and the room the widget gives it, in pixels.
struct textRoom {
  QString text;
  int needed = 0;
  int room = 0;
  bool vertical = false;  // ink height against the widget's height
};

// The texts of one widget: a label's (not a picture), a button's or check box's, a line
// edit's (its text, or its placeholder while empty; not a password), each tab of a tab bar.
QList<textRoom> textRooms(QWidget *widget);

// Lets every text widget under `top` (and `top` itself) grow to its text, widening the
// ancestors that must make room, at most to the screen's width. Returns whether anything grew.
bool growToText(QWidget *top);

// Installed on the application: runs growToText over each window as it is shown and over
// each page of a stacked widget as it comes up, and again over a page or window when a
// text set while it is shown (a label's, a button's, a line edit's hint) does not fit.
class textFitFilter : public QObject {
 public:
  explicit textFitFilter(QObject *parent) : QObject(parent) {}
  bool eventFilter(QObject *watched, QEvent *event) override;
};
