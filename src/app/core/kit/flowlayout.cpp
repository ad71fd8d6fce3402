/*
 * Lays out its items in rows: doLayout walks them in order, puts each at its size hint and starts
 * a new row when the next one would pass the right edge of the contents rect. setGeometry runs
 * that walk for real. heightForWidth runs it with testOnly set to get only the height, so a parent
 * can size the layout to its width. Spacings left at -1 come from the parent's style or layout,
 * and after that from each widget's own style.
 */
#include "core/kit/flowlayout.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent), horizontalSpace(hSpacing), verticalSpace(vSpacing) {
  setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing) : horizontalSpace(hSpacing), verticalSpace(vSpacing) {
  setContentsMargins(margin, margin, margin, margin);
}

// Deleting a taken item leaves its widget alive, because widgets belong to their parent widget and
// not to this layout.
FlowLayout::~FlowLayout() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items.append(item); }

void FlowLayout::insertItem(int index, QLayoutItem *item) {
  // An out-of-range index is clamped: -5 goes to the front, and 99 on a three-item list appends.
  items.insert(std::clamp(index, 0, int(items.size())), item);
}

void FlowLayout::insertWidget(int index, QWidget *widget) { insertItem(index, new QWidgetItem(widget)); }

int FlowLayout::horizontalSpacing() const {
  return horizontalSpace >= 0 ? horizontalSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const {
  return verticalSpace >= 0 ? verticalSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const { return items.size(); }

QLayoutItem *FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index) {
  return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

void FlowLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// Takes the largest item minimum in each direction and adds twice a shared margin. Items of 40 x
// 20 and 60 x 10 with margins of 5 give 70 x 30.
QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem *item : items) size = size.expandedTo(item->minimumSize());
  // The common margin of the four sides, -1 when they differ.
  int left, top, right, bottom;
  getContentsMargins(&left, &top, &right, &bottom);
  const int margin = left == top && top == right && right == bottom ? left : -1;
  size += QSize(2 * margin, 2 * margin);
  return size;
}

// Returns the height used from rect's top, with the bottom margin included. The top margin is
// already counted, since rows start at the top of the contents rect.
int FlowLayout::doLayout(const QRect &rect, bool testOnly) const {
  int left, top, right, bottom;
  getContentsMargins(&left, &top, &right, &bottom);
  const QRect effective = rect.adjusted(+left, +top, -right, -bottom);
  int x = effective.x();
  int y = effective.y();
  int lineHeight = 0;

  for (QLayoutItem *item : items) {
    const QWidget *wid = item->widget();
    int spaceX = horizontalSpacing();
    if (spaceX == -1 && wid)
      spaceX = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
    int spaceY = verticalSpacing();
    if (spaceY == -1 && wid)
      spaceY = wid->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
    const QSize hint = item->sizeHint();
    // Example: contents 200 wide from x 0 (right edge 199), items 80 wide, spacing 10. The second
    // item sits at 90 and ends at 169. The third would end at 260, past 199, so it wraps.
    int nextX = x + hint.width() + spaceX;
    // A row's first item never wraps because lineHeight is still 0 there, so an item wider than
    // the row keeps a row of its own.
    if (nextX - spaceX > effective.right() && lineHeight > 0) {
      x = effective.x();
      y = y + lineHeight + spaceY;
      nextX = x + hint.width() + spaceX;
      lineHeight = 0;
    }
    if (!testOnly) item->setGeometry(QRect(QPoint(x, y), hint));
    x = nextX;
    lineHeight = std::max(lineHeight, hint.height());
  }
  return y + lineHeight - rect.y() + bottom;
}

// Returns -1 with no parent, the style metric for a widget parent, and the layout's own spacing
// for a layout parent.
int FlowLayout::smartSpacing(QStyle::PixelMetric pm) const {
  QObject *parent = this->parent();
  if (!parent) return -1;
  if (parent->isWidgetType()) {
    auto *pw = static_cast<QWidget *>(parent);
    return pw->style()->pixelMetric(pm, nullptr, pw);
  }
  return static_cast<QLayout *>(parent)->spacing();
}
