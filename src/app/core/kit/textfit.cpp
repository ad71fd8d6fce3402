#include "core/kit/textfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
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
  const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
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
    note(out, text, (lines - 1) * fm.lineSpacing() + fm.tightBoundingRect(QStringLiteral("Xg")).height(),
         room.height(), true);
  } else {
    note(out, text, widestLine(fm, text), room.width(), false);
    note(out, text, inkHeight(fm, text), room.height(), true);
  }
}

void checkButton(QAbstractButton *b, QList<textRoom> &out) {
  const QString text = shownText(b->text());
  if (text.trimmed().isEmpty()) return;
  const QFontMetrics fm(b->font());
  int needed = widestLine(fm, text);
  int room = b->contentsRect().width();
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
  note(out, text, inkHeight(fm, text), b->contentsRect().height(), true);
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
  opt.rect = e->contentsRect();
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  if (e->isReadOnly()) opt.state |= QStyle::State_ReadOnly;
  opt.features = QStyleOptionFrame::None;
  const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
  // QLineEdit keeps 2 px free on each side of its text.
  const QFontMetrics fm(e->font());
  note(out, text, fm.horizontalAdvance(text), r.width() - 4, false);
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

// Widens `w`'s maximum (and a window's fixed size) to what its layout needs now.
void makeRoom(QWidget *w, int widest) {
  QLayout *layout = w->layout();
  QSize need;
  if (layout) {
    layout->invalidate();
    need = layout->totalMinimumSize();
  } else {
    // Children placed by hand: each takes at least its minimum, and w covers them all.
    for (QObject *o : w->children()) {
      auto *c = qobject_cast<QWidget *>(o);
      if (!c || c->isWindow()) continue;
      QSize min = c->minimumSize();
      if (QLayout *l = c->layout()) min = min.expandedTo(l->totalMinimumSize());
      if (c->width() < min.width() || c->height() < min.height()) c->resize(c->size().expandedTo(min));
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

bool growToText(QWidget *top) {
  if (!top) return false;
  const QScreen *screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
  const int widest = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
  QList<QWidget *> widgets = top->findChildren<QWidget *>();
  widgets.prepend(top);
  QList<QWidget *> grown;
  for (QWidget *w : widgets) {
    if (w->window() != top->window()) continue;
    int target = 0;
    for (const textRoom &t : textRooms(w))
      if (!t.vertical && t.needed > t.room) target = qMax(target, w->width() + t.needed - t.room);
    target = qMin(target, widest);
    if (target <= w->minimumWidth() && target <= w->width()) continue;
    if (target > w->minimumWidth()) w->setMinimumWidth(target);
    if (target > w->maximumWidth()) w->setMaximumWidth(target);
    grown << w;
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

bool textFitFilter::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Show && watched->isWidgetType()) {
    auto *w = static_cast<QWidget *>(watched);
    if (w->isWindow() || qobject_cast<QStackedWidget *>(w->parentWidget())) growToText(w);
  }
  return false;
}
