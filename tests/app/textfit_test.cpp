// Texts fit their widgets: a button whose form width cannot hold its line takes two lines
// (also behind a style sheet's padding, also on a page that comes up later, also after its
// action changes); a text that fits keeps the form's size; a label grows to its text.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

#include "automation/clippedtexts.h"
#include "core/kit/textfit.h"

namespace {

struct Case {
  const char *name;
  const char *text;
  const char *style;  // the button's style sheet
  int formMax;        // the button's maximum width in its form
  bool onLaterPage;   // on a stacked page that comes up after the window
  bool twoLines;      // expected: the text is shown on two lines
};

const Case kCases[] = {
    {"short_text_keeps_its_line", "Email", "", 120, false, false},
    {"long_text_wraps_in_its_width", "Retrieve password through mobile phone", "", 120, false, true},
    {"padding_counts_against_the_room", "Retrieve by phone number",
     "QToolButton{border:1px solid #369EFF;padding:12 40px;}", 150, false, true},
    {"a_page_that_comes_up_later", "Retrieve password through mobile phone", "", 120, true, true},
};

class TextFit : public ::testing::TestWithParam<Case> {};

TEST_P(TextFit, ButtonsShowTheirTextWhole) {
  const Case &c = GetParam();
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);
  QWidget window;
  window.setObjectName(QStringLiteral("window"));
  window.setFixedSize(320, 240);
  auto *stack = new QStackedWidget(&window);
  auto *outer = new QVBoxLayout(&window);
  outer->addWidget(stack);
  auto *first = new QWidget;
  auto *page = new QWidget;
  stack->addWidget(first);
  stack->addWidget(page);
  auto *row = new QHBoxLayout(page);
  auto *button = new QToolButton(page);
  button->setObjectName(QStringLiteral("button"));
  button->setStyleSheet(QString::fromLatin1(c.style));
  button->setMaximumSize(c.formMax, 36);
  auto *action = new QAction(QString::fromLatin1(c.text), button);
  action->setCheckable(true);
  button->setDefaultAction(action);
  row->addWidget(button);
  row->addStretch();
  stack->setCurrentWidget(c.onLaterPage ? first : page);
  window.show();
  if (c.onLaterPage) stack->setCurrentWidget(page);
  QApplication::processEvents();

  EXPECT_EQ(button->text().contains(QLatin1Char('\n')), c.twoLines) << button->text().toStdString();
  QString plain = button->text();
  plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
  EXPECT_EQ(plain, QString::fromLatin1(c.text)) << "only a break, no other change";
  EXPECT_EQ(window.width(), 320) << "the fixed window keeps its size";
  const QList<clippedText> cut = clippedTexts(&window);
  EXPECT_TRUE(cut.isEmpty()) << describeClipped(cut).toStdString();
  // The action changing (checked) keeps what the button shows.
  const QString shown = button->text();
  action->setChecked(!action->isChecked());
  EXPECT_EQ(button->text(), shown);
  qApp->removeEventFilter(&fit);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// A label too narrow for its text, in a window that may grow, grows to it.
TEST(TextFitLabel, ALabelGrowsToItsText) {
  textFitFilter fit(nullptr);
  qApp->installEventFilter(&fit);
  QWidget window;
  auto *layout = new QHBoxLayout(&window);
  auto *label = new QLabel(QStringLiteral("Personal information of the account"), &window);
  label->setMaximumWidth(40);
  layout->addWidget(label);
  window.show();
  QApplication::processEvents();
  EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
  const QList<clippedText> cut = clippedTexts(&window);
  EXPECT_TRUE(cut.isEmpty()) << describeClipped(cut).toStdString();
  qApp->removeEventFilter(&fit);
}

// A window whose child is placed by hand grows across to a text that grew, and grows in
// height only for a text cut at its top or bottom: a child's taller layout alone is no
// reason (the main window keeps its height so).
TEST(TextFitByHand, AWindowGrowsInHeightOnlyForATextCutUpright) {
  const struct {
    const char *name;
    int childHeight;
    bool taller;
  } cases[] = {{"room enough for the text", 60, false}, {"the text cut upright", 8, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    textFitFilter fit(nullptr);
    qApp->installEventFilter(&fit);
    QWidget window;
    window.resize(300, 60);
    auto *child = new QWidget(&window);
    auto *column = new QVBoxLayout(child);
    column->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("A caption wider than its place"), child);
    label->setMaximumWidth(40);
    column->addWidget(label);
    auto *tall = new QWidget(child);
    tall->setMinimumHeight(200);
    column->addWidget(tall);
    child->setGeometry(0, 0, 300, c.childHeight);
    window.show();
    QApplication::processEvents();
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
    EXPECT_EQ(window.height() > 60, c.taller) << window.height();
    qApp->removeEventFilter(&fit);
  }
}

}  // namespace

namespace {

// A line edit's hint that the measure says fits is painted whole: at each width around
// the one the hint needs, the picture of the field agrees with that of a much wider field
// (over the part both show) exactly when the measure says it fits.
TEST(TextFitLineEdit, AHintMeasuredAsFittingIsNeverElided) {
  const QString hint = QStringLiteral("Please confirm the new password");
  auto field = [&](int width) {
    auto *e = new QLineEdit;
    e->setStyleSheet(QStringLiteral("QLineEdit{border:1px solid gray;padding:0 16px;min-height:34px;}"));
    e->setPlaceholderText(hint);
    // A size whose glyph advances are fractions of a pixel, as on many desktops.
    QFont font = e->font();
    font.setPointSizeF(10.7);
    e->setFont(font);
    e->setFixedWidth(width);
    e->show();
    QApplication::processEvents();
    return std::unique_ptr<QLineEdit>(e);
  };
  const auto wide = field(1000);
  const int need = textRooms(wide.get()).at(0).needed;
  const QImage reference = wide->grab().toImage();
  int fits = 0, cut = 0;
  for (int width = need + 20; width <= need + 44; ++width) {
    const auto e = field(width);
    const QList<textRoom> rooms = textRooms(e.get());
    ASSERT_FALSE(rooms.isEmpty());
    const bool measuredFit = rooms.at(0).needed <= rooms.at(0).room;
    // The text area, short of the right padding and border.
    const QRect text(0, 0, width - 18, e->height());
    const bool paintedWhole = e->grab().toImage().copy(text) == reference.copy(text);
    EXPECT_EQ(measuredFit, paintedWhole) << "width " << width;
    (measuredFit ? fits : cut)++;
  }
  EXPECT_GT(fits, 0);
  EXPECT_GT(cut, 0);
}

}  // namespace
