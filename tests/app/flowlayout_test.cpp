// Flow layout: rows by width, spacing from the style, item ownership.
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/kit/flowlayout.h"

namespace {

// Reports one fixed size as both its hint and its minimum, so every position in these tests
// follows directly from the sizes given.
class card : public QWidget {
 public:
  card(QSize hint, QWidget *parent) : QWidget(parent), m_hint(hint) {}
  QSize sizeHint() const override { return m_hint; }
  QSize minimumSizeHint() const override { return m_hint; }

 private:
  QSize m_hint;
};

// The cards are children of the page widget, so they live exactly as long as the Page.
struct Page {
  QWidget page;
  FlowLayout *layout;
  std::vector<card *> cards;
  Page(int margin, int space, std::vector<QSize> sizes) {
    layout = new FlowLayout(&page, margin, space, space);
    for (QSize s : sizes) {
      cards.push_back(new card(s, &page));
      layout->addWidget(cards.back());
    }
  }
  // A height of 1000 is far above any stack of rows here, so only the width decides where rows
  // wrap.
  void layoutAt(int width) { layout->setGeometry(QRect(0, 0, width, 1000)); }
};

// Three 100x50 cards with spacing 10: a card stays on its row only while its end is at most width
// - 1, so 220 + 100 = 320 fits at 321 but not at 320, and 110 + 100 = 210 fits at 211 but not at
// 210.
TEST(FlowLayout, WidthTable) {
  struct Case {
    int width;
    std::vector<QPoint> positions;
    int height;
  } cases[] = {
      {400, {{0, 0}, {110, 0}, {220, 0}}, 50},  //
      {321, {{0, 0}, {110, 0}, {220, 0}}, 50},  // the third card ends one column short
      {320, {{0, 0}, {110, 0}, {0, 60}}, 110},  // a row keeps one column to spare
      {211, {{0, 0}, {110, 0}, {0, 60}}, 110},  //
      {210, {{0, 0}, {0, 60}, {0, 120}}, 170},  //
      {50, {{0, 0}, {0, 60}, {0, 120}}, 170},   // too narrow: each card alone, overflowing
  };
  for (const Case &c : cases) {
    Page p(0, 10, {{100, 50}, {100, 50}, {100, 50}});
    p.layoutAt(c.width);
    for (size_t i = 0; i < c.positions.size(); ++i)
      EXPECT_EQ(p.cards[i]->geometry(), QRect(c.positions[i], QSize(100, 50))) << c.width << " card " << i;
    // Rows stack as 50 high plus 10 for each further row, giving 50, 110 and 170, in step with the
    // placements above.
    EXPECT_EQ(p.layout->heightForWidth(c.width), c.height) << c.width;
  }
}

TEST(FlowLayout, MarginsRowHeightsAndZeroHeightItems) {
  // With margin 5 and spacing 4, the third card would end at 133 + 60 = 193, past 144, so it
  // wraps; the fifth card wraps the same way.
  Page p(5, 4, {{60, 30}, {60, 10}, {60, 20}, {60, 0}, {40, 40}});
  p.layoutAt(150);  // area x 5..144
  EXPECT_EQ(p.cards[0]->pos(), QPoint(5, 5));
  EXPECT_EQ(p.cards[1]->pos(), QPoint(69, 5));
  EXPECT_EQ(p.cards[2]->pos(), QPoint(5, 39));  // row height is the tallest, 30
  EXPECT_EQ(p.cards[3]->pos(), QPoint(69, 39));
  // The second row is 20 high (card 3 has no height), so the third row starts at 39 + 20 + 4 = 63.
  EXPECT_EQ(p.cards[4]->pos(), QPoint(5, 63));
  EXPECT_EQ(p.layout->heightForWidth(150), 63 + 40 + 5);

  // A zero-height item leaves the row open: the next item stays on it.
  Page z(0, 0, {{100, 0}, {100, 20}});
  z.layoutAt(50);
  // The second card would end at 200, far past the 50-wide area, yet it stays on the row because
  // the row's height is still zero.
  EXPECT_EQ(z.cards[1]->pos(), QPoint(100, 0));
}

TEST(FlowLayout, HeightGrowsAsWidthShrinksAndEmptyIsItsMargins) {
  Page p(0, 10, std::vector<QSize>(6, QSize(100, 50)));
  int last = 0;
  for (int w : {700, 500, 300, 200, 100}) {
    const int h = p.layout->heightForWidth(w);
    EXPECT_GE(h, last) << w;
    last = h;
  }
  QWidget page;
  auto *empty = new FlowLayout(&page, 7, 3, 3);
  // 14 is the top and bottom margins of 7 each, with no rows between them.
  EXPECT_EQ(empty->heightForWidth(100), 14);
  EXPECT_TRUE(empty->hasHeightForWidth());
  EXPECT_EQ(empty->expandingDirections(), Qt::Orientations());
}

// Width 50 comes from the second card and height 20 from the first, because the minimum takes the
// largest value in each dimension separately.
TEST(FlowLayout, MinimumSizeIsTheLargestItemAndTwiceTheCommonMargin) {
  struct Case {
    QMargins margins;
    QSize expected;
  } cases[] = {
      {{5, 5, 5, 5}, {50 + 10, 20 + 10}},  //
      {{1, 2, 3, 4}, {50 - 2, 20 - 2}},    // no common margin: it counts as -1
  };
  for (const Case &c : cases) {
    QWidget page;
    auto *layout = new FlowLayout(&page, 0, 2, 2);
    layout->setContentsMargins(c.margins);
    layout->addWidget(new card({30, 20}, &page));
    layout->addWidget(new card({50, 10}, &page));
    EXPECT_EQ(layout->minimumSize(), c.expected);
    EXPECT_EQ(layout->sizeHint(), layout->minimumSize());
  }
}

TEST(FlowLayout, StyleSpacingAndIndexChecks) {
  Page p(-1, -1, {{10, 10}, {10, 10}});
  const int styleH = p.page.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &p.page);
  EXPECT_EQ(p.layout->horizontalSpacing(), styleH);
  FlowLayout orphan(0, -1, -1);
  // With no parent widget there is no style to ask, so -1 comes back.
  EXPECT_EQ(orphan.horizontalSpacing(), -1);
  EXPECT_EQ(orphan.verticalSpacing(), -1);
  p.layoutAt(200);
  // Counts the pixels between the first card's last column and the second card's first column.
  const int gap = p.cards[1]->x() - p.cards[0]->geometry().right() - 1;
  // When the style's metric is negative, the gap is expected to match the style's spacing between
  // two push-button controls.
  const int expected = styleH >= 0 ? styleH
                                   : p.cards[0]->style()->layoutSpacing(QSizePolicy::PushButton,
                                                                        QSizePolicy::PushButton, Qt::Horizontal);
  EXPECT_EQ(gap, expected);

  // Out-of-range indices on either side give null, and takeAt removes nothing, as the unchanged
  // count of 2 confirms.
  EXPECT_EQ(p.layout->itemAt(-1), nullptr);
  EXPECT_EQ(p.layout->itemAt(2), nullptr);
  EXPECT_EQ(p.layout->takeAt(2), nullptr);
  EXPECT_EQ(p.layout->takeAt(-1), nullptr);
  EXPECT_EQ(p.layout->count(), 2);
}

TEST(FlowLayout, DestroyingTheLayoutKeepsTheCards) {
  QWidget page;
  auto *layout = new FlowLayout(&page, 0, 0, 0);
  QPointer<card> c = new card({10, 10}, &page);
  layout->addWidget(c);
  layout->insertWidget(0, new card({5, 5}, &page));
  EXPECT_EQ(layout->count(), 2);
  // The cards are children of the page, not of the layout, so they must survive the layout's
  // deletion; the QPointer would become null if a card were deleted.
  delete layout;
  EXPECT_FALSE(c.isNull());
}

}  // namespace
