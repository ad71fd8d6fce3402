#include "core/kit/textfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionToolButton>
#include <QAction>
#include <QTabBar>
#include <QTextDocument>
#include <QVariant>
#include <QToolButton>
#include <climits>
#include <cmath>

namespace {

// A button's text as drawn: "&&" is one "&", a single "&" marks the mnemonic.
QString shownText(QString text) {
  text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

int widestLine(const QFontMetrics &fm, const QString &text) {
  int w = 0;
  for (const QString &line : text.split(QLatin1Char('\n'))) w = qMax(w, fm.horizontalAdvance(line));
  return w;
}

// Height of the ink of the text's lines (the first and last line's glyphs, whole lines between).
int inkHeight(const QFontMetrics &fm, const QString &text) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  int ink = 0;
  for (const QString &line : lines) ink = qMax(ink, fm.tightBoundingRect(line).height());
  return ink + (lines.size() - 1) * fm.lineSpacing();
}

void note(QList<textRoom> &out, const QString &text, int needed, int room, bool vertical) {
  out.append({text, needed, room, vertical});
}

void checkLabel(QLabel *l, QList<textRoom> &out) {
  if (!l->pixmap(Qt::ReturnByValue).isNull() || l->movie() || l->text().trimmed().isEmpty()) return;
  QRect room = l->contentsRect();
  const int m = l->margin();
  room.adjust(m, m, -m, -m);
  const bool rich =
      l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
  if (rich) {
    QTextDocument doc;
    doc.setDefaultFont(l->font());
    doc.setDocumentMargin(0);
    doc.setHtml(l->text());
    const QString plain = doc.toPlainText();
    if (l->wordWrap()) {
      doc.setTextWidth(room.width());
      note(out, plain, int(std::ceil(doc.idealWidth())), room.width(), false);
      note(out, plain, int(std::ceil(doc.size().height())), room.height(), true);
    } else {
      note(out, plain, int(std::ceil(doc.idealWidth())), room.width(), false);
    }
    return;
  }
  const QFontMetrics fm(l->font());
  const QString text = l->text();
  if (l->wordWrap()) {
    const QRect br = fm.boundingRect(QRect(0, 0, qMax(1, room.width()), 1 << 20), Qt::TextWordWrap, text);
    const int lines = qMax(1, (br.height() + fm.leading()) / fm.lineSpacing());
    note(out, text, br.width(), room.width(), false);
    note(out, text, (lines - 1) * fm.lineSpacing() + fm.tightBoundingRect(QStringLiteral("Xg")).height(), room.height(),
         true);
  } else {
    note(out, text, widestLine(fm, text), room.width(), false);
    note(out, text, inkHeight(fm, text), room.height(), true);
  }
}

// What a tool button's style (its border and padding, in a style sheet too) takes around
// the label, in pixels.
QSize toolButtonChrome(QToolButton *t) {
  QStyleOptionToolButton opt;
  opt.initFrom(t);
  opt.text = t->text();
  opt.icon = t->icon();
  opt.iconSize = t->iconSize();
  opt.toolButtonStyle = t->toolButtonStyle();
  opt.subControls = QStyle::SC_ToolButton;
  opt.features = QStyleOptionToolButton::None;
  // Measured around a large label, so a style's minimum size does not count as chrome.
  const QSize large(4096, 4096);
  return t->style()->sizeFromContents(QStyle::CT_ToolButton, &opt, large, t) - large;
}

// The room a button gives its label: a tool button's style takes its border and padding.
QSize labelRoom(QAbstractButton *b) {
  if (auto *t = qobject_cast<QToolButton *>(b)) return (t->size() - toolButtonChrome(t)).expandedTo(QSize(0, 0));
  return b->contentsRect().size();
}

void checkButton(QAbstractButton *b, QList<textRoom> &out) {
  const QString text = shownText(b->text());
  if (text.trimmed().isEmpty()) return;
  const QFontMetrics fm(b->font());
  int needed = widestLine(fm, text);
  const QSize label = labelRoom(b);
  int room = label.width();
  const bool hasIcon = !b->icon().isNull();
  if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QRect contents = b->style()->subElementRect(
        qobject_cast<QCheckBox *>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
    room = b->width() - contents.left();
    if (hasIcon) needed += b->iconSize().width() + 4;
  } else if (auto *t = qobject_cast<QToolButton *>(b)) {
    const Qt::ToolButtonStyle style = t->toolButtonStyle();
    if (hasIcon && (style == Qt::ToolButtonIconOnly || style == Qt::ToolButtonFollowStyle)) return;
    if (hasIcon && style == Qt::ToolButtonTextBesideIcon) needed += t->iconSize().width() + 4;
  } else if (hasIcon) {
    needed += b->iconSize().width() + 4;
  }
  note(out, text, needed, room, false);
  note(out, text, inkHeight(fm, text), label.height(), true);
}

void checkLineEdit(QLineEdit *e, QList<textRoom> &out) {
  QString text = e->text();
  if (text.isEmpty())
    text = e->placeholderText();
  else if (e->echoMode() != QLineEdit::Normal)
    return;
  if (text.trimmed().isEmpty()) return;
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->rect();  // as the line edit paints: its whole rectangle, the style takes the rest
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  if (e->isReadOnly()) opt.state |= QStyle::State_ReadOnly;
  opt.features = QStyleOptionFrame::None;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
  // QLineEdit keeps 2 px free on each side of its text, and elides a hint by the text's
  // unrounded width.
  const QFontMetrics fm(e->font());
  const int room = r.width() - 4;
  int needed = int(std::ceil(QFontMetricsF(e->font()).horizontalAdvance(text)));
  if (needed <= room && fm.elidedText(text, Qt::ElideRight, room) != text) needed = room + 1;
  note(out, text, needed, room, false);
  note(out, text, fm.tightBoundingRect(text).height(), r.height(), true);
}

void checkTabs(QTabBar *bar, QList<textRoom> &out) {
  const QFontMetrics fm(bar->font());
  const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  for (int i = 0; i < bar->count(); ++i) {
    const QString text = shownText(bar->tabText(i));
    if (text.isEmpty()) continue;
    int needed = fm.horizontalAdvance(text) + space;
    if (!bar->tabIcon(i).isNull()) needed += bar->iconSize().width() + 4;
    note(out, text, needed, bar->tabRect(i).width(), false);
  }
}

}  // namespace

QList<textRoom> textRooms(QWidget *w) {
  QList<textRoom> out;
  if (auto *l = qobject_cast<QLabel *>(w))
    checkLabel(l, out);
  else if (auto *b = qobject_cast<QAbstractButton *>(w))
    checkButton(b, out);
  else if (auto *e = qobject_cast<QLineEdit *>(w))
    checkLineEdit(e, out);
  else if (auto *t = qobject_cast<QTabBar *>(w))
    checkTabs(t, out);
  return out;
}

namespace {

// A layout's minimum of a nested layout is cached until that layout itself is invalidated;
// a changed widget invalidates only its parent's top layout.
void invalidateAll(QLayout *layout) {
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout *inner = layout->itemAt(i)->layout()) invalidateAll(inner);
  layout->invalidate();
}

// Whether a text shown in w or below it is cut at its top or bottom.
bool cutUpright(QWidget *w) {
  QList<QWidget *> all = w->findChildren<QWidget *>();
  all.prepend(w);
  for (QWidget *c : all) {
    if (c != w && !c->isVisibleTo(w)) continue;
    for (const textRoom &t : textRooms(c))
      if (t.vertical && t.needed > t.room) return true;
  }
  return false;
}

// Widens `w`'s maximum (and a window's fixed size) to what its layout needs now.
void makeRoom(QWidget *w, int widest) {
  // A stacked widget's own minimum width, set by its form, hides from its parent's layout
  // what the page now up needs: raise it to that (only that page: the others are fitted
  // when they come up).
  if (auto *stack = qobject_cast<QStackedWidget *>(w)) {
    if (QWidget *page = stack->currentWidget()) {
      QSize pageNeed = page->minimumSize();
      if (QLayout *l = page->layout()) {
        invalidateAll(l);
        pageNeed = pageNeed.expandedTo(l->totalMinimumSize());
      }
      const int need = qMin(pageNeed.width(), widest);

      if (stack->minimumWidth() > 0 && need > stack->minimumWidth()) stack->setMinimumWidth(need);
      if (need > stack->maximumWidth()) stack->setMaximumWidth(need);
    }
  }
  QLayout *layout = w->layout();
  QSize need;
  if (layout) {
    invalidateAll(layout);
    need = layout->totalMinimumSize();
    // The parent's layout keeps w's size hints in a cache that only this clears.
    w->updateGeometry();
  } else {
    // Children placed by hand: each takes at least its minimum width (texts grow across),
    // its minimum height only when a text in it is cut upright, and w covers them all.
    for (QObject *o : w->children()) {
      auto *c = qobject_cast<QWidget *>(o);
      if (!c || c->isWindow()) continue;
      QSize min = c->minimumSize();
      if (QLayout *l = c->layout()) {
        invalidateAll(l);
        min = min.expandedTo(l->totalMinimumSize());
      }
      QSize to = c->size();
      to.setWidth(qMax(to.width(), min.width()));
      if (to.height() < min.height() && cutUpright(c)) to.setHeight(min.height());
      if (to != c->size()) c->resize(to);
    }
    const QRect covered = w->childrenRect();
    if (covered.isEmpty()) return;
    need = QSize(covered.right() + 1, covered.bottom() + 1);
    if (need.width() > w->minimumWidth()) w->setMinimumWidth(qMin(need.width(), widest));
  }
  need = need.boundedTo(QSize(widest, QWIDGETSIZE_MAX));
  const QSize max = w->maximumSize();
  if (max.width() < need.width() || max.height() < need.height()) w->setMaximumSize(max.expandedTo(need));
  if (w->isWindow()) {
    if (!w->minimumSize().isNull()) w->setMinimumSize(w->minimumSize().expandedTo(need));
    if (w->width() < need.width() || w->height() < need.height()) w->resize(w->size().expandedTo(need));
  }
}

}  // namespace

namespace {

// Dynamic properties keeping a widget's width limits as its form gave them.
const char kFormMaxWidth[] = "orvaFormMaxWidth";
const char kFormMinWidth[] = "orvaFormMinWidth";

// A text-only push or tool button whose one-line text does not fit takes it on two lines,
// broken at the space that leaves the narrower widest line, which keeps the form's widths.
// It does when the button may be as high as two lines need, or when its maximum width could
// not hold the line anyway (then its height grows to the two lines). A tool button showing
// an action gets the break in the action's icon text (what the button shows), so a change
// of the action keeps it.
bool wrapButton(QAbstractButton *b) {
  if (!qobject_cast<QToolButton *>(b) && !qobject_cast<QPushButton *>(b)) return false;
  const QString raw = b->text();
  if (raw.contains(QLatin1Char('\n')) || !raw.contains(QLatin1Char(' ')) || !b->icon().isNull()) return false;
  const QFontMetrics fm(b->font());
  const QSize room = labelRoom(b);
  const int oneLine = fm.horizontalAdvance(shownText(raw));
  const QSize chrome = b->size() - room;
  // The form's own width limits (before any growth here): an earlier growth while the
  // button was hidden must not count as room its layout will give.
  const QVariant formMax = b->property(kFormMaxWidth);
  const int maxWidth = formMax.isValid() ? formMax.toInt() : b->maximumWidth();
  const bool widthBound = oneLine + chrome.width() > maxWidth;
  // A hidden button (a page not up) has no place of its own yet: only its form's width counts.
  if (!widthBound && (!b->isVisible() || oneLine <= room.width())) return false;
  QString best;
  int bestWidth = INT_MAX;
  for (int i = raw.indexOf(QLatin1Char(' ')); i >= 0; i = raw.indexOf(QLatin1Char(' '), i + 1)) {
    const QString two = raw.left(i) + QLatin1Char('\n') + raw.mid(i + 1);
    const int w = widestLine(fm, shownText(two));
    if (w < bestWidth) {
      bestWidth = w;
      best = two;
    }
  }
  const int height = inkHeight(fm, shownText(best)) + chrome.height() + 2;
  if (height > b->maximumHeight() && !widthBound) return false;
  auto *t = qobject_cast<QToolButton *>(b);
  if (t && t->defaultAction() && t->defaultAction()->iconText() == raw)
    t->defaultAction()->setIconText(best);
  else
    b->setText(best);
  // Back to the form's widths: what the two lines need is measured next.
  if (formMax.isValid()) {
    b->setMinimumWidth(b->property(kFormMinWidth).toInt());
    b->setMaximumWidth(maxWidth);
  }
  if (height > b->maximumHeight()) b->setMaximumHeight(height);
  if (height > b->minimumHeight()) b->setMinimumHeight(height);
  b->updateGeometry();
  return true;
}

// Lets the texts under top grow once; returns whether anything changed.
bool growOnce(QWidget *top, int widest) {
  QList<QWidget *> widgets = top->findChildren<QWidget *>();
  widgets.prepend(top);
  QList<QWidget *> grown;
  for (QWidget *w : widgets) {
    if (w->window() != top->window()) continue;
    // A page not up (or any widget hidden) has no width of its own to measure against:
    // it is fitted when it comes up, or when it is first painted.
    if (w != top && !w->isVisibleTo(top)) continue;
    bool wrapped = false;
    if (auto *b = qobject_cast<QAbstractButton *>(w)) wrapped = wrapButton(b);
    int target = 0;
    // An editable combo box's text is its line edit's, which the box lays out in its edit
    // field: the box grows, so the field (not the arrow beside it) takes the text.
    QWidget *grow = w;
    if (auto *box = qobject_cast<QComboBox *>(w->parentWidget()))
      if (box->lineEdit() == w) grow = box;
    for (const textRoom &t : textRooms(w))
      if (!t.vertical && t.needed > t.room) target = qMax(target, grow->width() + t.needed - t.room);
    target = qMin(target, widest);
    if (target <= grow->minimumWidth() && target <= grow->width()) {
      if (wrapped) grown << w;
      continue;
    }
    if (!grow->property(kFormMaxWidth).isValid()) {
      grow->setProperty(kFormMaxWidth, grow->maximumWidth());
      grow->setProperty(kFormMinWidth, grow->minimumWidth());
    }
    if (target > grow->minimumWidth()) grow->setMinimumWidth(target);
    if (target > grow->maximumWidth()) grow->setMaximumWidth(target);
    grown << grow;
  }
  if (grown.isEmpty()) return false;
  // Deepest first, so each ancestor sees what its children need now.
  QList<QWidget *> ancestors;
  for (QWidget *w : grown)
    for (QWidget *p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
      if (!ancestors.contains(p)) ancestors << p;
  auto depth = [](QWidget *w) {
    int d = 0;
    for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget()) ++d;
    return d;
  };
  std::stable_sort(ancestors.begin(), ancestors.end(), [&](QWidget *a, QWidget *b) { return depth(a) > depth(b); });
  for (QWidget *p : ancestors) makeRoom(p, widest);
  return true;
}

}  // namespace

bool growToText(QWidget *top) {
  if (!top) return false;
  const QScreen *screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
  const int widest = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
  // What grew takes room from its neighbours once the layouts run again: look once more
  // at the places they then give.
  bool any = false;
  for (int round = 0; round < 3 && growOnce(top, widest); ++round) {
    any = true;
    for (QWidget *w : top->findChildren<QWidget *>())
      if (w->layout() && w->window() == top->window()) w->layout()->activate();
    if (top->layout()) top->layout()->activate();
  }
  return any;
}

namespace {

const char kShownText[] = "orvaFitShownText";
const char kRefitPending[] = "orvaFitPending";

// What a text widget shows now (null for other widgets), to notice a change.
QString shownNow(QWidget *w) {
  if (auto *l = qobject_cast<QLabel *>(w)) return l->text();
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return b->text();
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text().isEmpty() ? e->placeholderText() : e->text();
  if (auto *t = qobject_cast<QTabBar *>(w)) {
    QString all = QStringLiteral("");
    for (int i = 0; i < t->count(); ++i) all += t->tabText(i) + QLatin1Char('\n');
    return all;
  }
  return QString();
}

bool fitsAcross(QWidget *w) {
  for (const textRoom &t : textRooms(w))
    if (!t.vertical && t.needed > t.room) return false;
  return true;
}

// The page of a stacked widget that holds w, or else its window: what a refit walks.
QWidget *fitRoot(QWidget *w) {
  for (QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<QStackedWidget *>(p->parentWidget())) return p;
  return w->window();
}

// A text changed while its widget is shown: once painted, if it does not fit, its page or
// window is fitted again (later, not inside the paint).
void refitIfCut(QWidget *w) {
  const QString shown = shownNow(w);
  if (shown.isNull()) return;
  const QVariant before = w->property(kShownText);
  if (before.isValid() && before.toString() == shown) return;
  w->setProperty(kShownText, shown);
  if (fitsAcross(w)) return;
  QWidget *root = fitRoot(w);
  if (root->property(kRefitPending).toBool()) return;
  root->setProperty(kRefitPending, true);
  QPointer<QWidget> guard(root);
  QTimer::singleShot(0, root, [guard] {
    if (!guard) return;
    guard->setProperty(kRefitPending, false);
    if (guard->isVisible()) growToText(guard);
  });
}

}  // namespace

bool textFitFilter::eventFilter(QObject *watched, QEvent *event) {
  if (!watched->isWidgetType()) return false;
  auto *w = static_cast<QWidget *>(watched);
  if (event->type() == QEvent::Show) {
    if (w->isWindow() || qobject_cast<QStackedWidget *>(w->parentWidget())) growToText(w);
  } else if (event->type() == QEvent::Paint) {
    refitIfCut(w);
  }
  return false;
}
