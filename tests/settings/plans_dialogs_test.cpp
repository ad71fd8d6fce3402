// The plan entry dialog's checks and what it hands back, the OSD preview's percent and
// pixel table and its drag bounds, the plan row's texts, and the record channel rule:
// offscreen, no device.
#include <gtest/gtest.h>

#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <climits>

#include "apptestutil.h"
#include "core/hub/orvadevice.h"
#include "settings/osd/setosdtimeandname_xy.h"
#include "settings/plans/addrecordplandialog.h"
#include "settings/plans/recordplanpart.h"

namespace {

struct EntryCase {
  const char *what;
  QList<int> daysIn;
  QTime start, end;
  QList<int> clicks;  // day buttons pressed, in order
  bool accepted;
  QList<int> daysOut;  // the caller's list afterwards
  const char *tip;     // the tool tip shown, "" for none
};

TEST(PlanEntryDialog, ChecksAndResultTable) {
  const QTime t0(0, 0, 0), tEnd(23, 59, 59), t58(23, 59, 58), t8(8, 0, 0), t18(18, 0, 0);
  const EntryCase cases[] = {
      {"new plan, no day chosen", {}, t0, tEnd, {}, false, {}, "Please select at least one day"},
      {"no day and start after end: only the day tip", {}, t18, t8, {}, false, {}, "Please select at least one day"},
      {"start equal to end", {1}, t8, t8, {}, false, {1}, "Start time must be earlier than the end time"},
      {"start after end", {2}, t18, t8, {}, false, {2}, "Start time must be earlier than the end time"},
      {"one second apart", {3}, t58, tEnd, {}, true, {3}, ""},
      {"any order comes back ascending", {5, 1, 3}, t8, t18, {}, true, {1, 3, 5}, ""},
      {"numbers outside 1..7 are dropped", {0, 8, 2, -1}, t8, t18, {}, true, {2}, ""},
      {"a day clicked twice stays", {4}, t8, t18, {6, 6}, true, {4}, ""},
      {"choosing days on a new plan", {}, t0, tEnd, {7, 1, 3}, true, {1, 3, 7}, ""},
      {"unchoosing the only day", {2}, t8, t18, {2}, false, {2}, "Please select at least one day"},
  };
  for (const EntryCase &c : cases) {
    SCOPED_TRACE(c.what);
    QList<int> days = c.daysIn;
    QTime start = c.start, end = c.end;
    addRecordPlanDialog dlg(days, start, end, nullptr);
    QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), &dlg);  // stays unless the dialog shows one
    dlg.show();
    for (int d : c.clicks) dlg.dayButton(d)->click();
    dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(days, c.daysOut);
    if (c.accepted) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
    EXPECT_EQ(QToolTip::text(), *c.tip ? QString::fromUtf8(c.tip) : QStringLiteral("-"));
  }
}

TEST(PlanEntryDialog, EditedTimesReachTheCallerOnlyOnOk) {
  QList<int> days{1};
  QTime start(8, 0), end(9, 0);
  {
    addRecordPlanDialog dlg(days, start, end, nullptr);
    dlg.show();
    dlg.findChild<QTimeEdit *>(QStringLiteral("timeEdit"))->setTime(QTime(6, 30, 15));
    dlg.dayButton(2)->click();
    dlg.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();  // Cancel
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  EXPECT_EQ(days, QList<int>{1});
  EXPECT_EQ(start, QTime(8, 0));
  {
    addRecordPlanDialog dlg(days, start, end, nullptr);
    dlg.show();
    EXPECT_TRUE(dlg.isDaySelected(1));
    EXPECT_FALSE(dlg.isDaySelected(2));
    dlg.findChild<QTimeEdit *>(QStringLiteral("timeEdit"))->setTime(QTime(6, 30, 15));
    dlg.findChild<QTimeEdit *>(QStringLiteral("timeEdit_2"))->setTime(QTime(20, 0, 1));
    dlg.dayButton(2)->click();
    dlg.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
  EXPECT_EQ(days, (QList<int>{1, 2}));
  EXPECT_EQ(start, QTime(6, 30, 15));
  EXPECT_EQ(end, QTime(20, 0, 1));
}

TEST(PlanRow, TextsFollowTheValues) {
  recordPlanPart row(0, {5, 1, 9}, QTime(8, 0), QTime(18, 30), true, nullptr);
  const QLocale sys = QLocale::system();
  EXPECT_EQ(row.timeText(), QStringLiteral("08:00:00 - 18:30:00"));
  // Device order kept; a number outside 1..7 has no name, its separator stays.
  EXPECT_EQ(row.dayText(), sys.dayName(5, QLocale::ShortFormat) + QLatin1Char(';') +
                               sys.dayName(1, QLocale::ShortFormat) + QLatin1Char(';'));
  row.updateTime(QTime(), QTime(1, 2, 3));
  EXPECT_EQ(row.timeText(), QStringLiteral(" - 01:02:03"));
  row.updateList({});
  EXPECT_EQ(row.dayText(), QString());
}

// The switch pictures fill the icon sizes their buttons give: the settings dialog's 42 x 20
// notification switch all of it, the plan row's 58 x 55 its whole width (a switch is wide,
// not square).
TEST(SwitchPictures, FillTheIconSizesOfTheirButtons) {
  recordPlanPart row(0, {1}, QTime(8, 0), QTime(9, 0), true, nullptr);
  auto *button = row.findChild<QToolButton *>(QStringLiteral("toolButton"));
  ASSERT_TRUE(button);
  ASSERT_EQ(button->iconSize(), QSize(58, 55));
  const struct {
    QSize iconSize;
    int width, height;  // of the switch drawn
  } cases[] = {{{42, 20}, 42, 20}, {{58, 55}, 58, 27}};
  for (const char *name : {":/images/buttonon.png", ":/images/buttonoff.png"}) {
    for (const auto &c : cases) {
      const QImage picture = QIcon(QLatin1String(name)).pixmap(c.iconSize).toImage();
      QRect drawn;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          if (qAlpha(picture.pixel(x, y)) > 128) drawn |= QRect(x, y, 1, 1);
      EXPECT_GE(drawn.width(), c.width) << name << " at " << c.iconSize.width() << " x " << c.iconSize.height();
      EXPECT_GE(drawn.height(), c.height) << name << " at " << c.iconSize.width() << " x " << c.iconSize.height();
    }
  }
}

struct PercentCase {
  int percent, room, pixel, back;
};

// Positions are percentages of the picture's sides (384 x 202), turned into pixels and
// back in single precision and truncated, unclamped: most percentages come back one less.
TEST(OsdPreview, PercentPixelTable) {
  const int ex = kOsdAreaWidth, ey = kOsdAreaHeight;
  ASSERT_EQ(ex, 384);
  ASSERT_EQ(ey, 202);
  const PercentCase cases[] = {
      {0, ex, 0, 0},     {1, ex, 3, 0},       {50, ex, 192, 50},   {62, ex, 238, 61},
      {63, ex, 241, 62}, {99, ex, 380, 98},   {100, ex, 384, 100}, {101, ex, 387, 100},
      {-4, ex, -15, -3}, {0, ey, 0, 0},       {1, ey, 2, 0},       {50, ey, 101, 50},
      {84, ey, 169, 83}, {100, ey, 202, 100}, {250, ey, 505, 250}, {50, 0, 0, 0},
  };
  for (const PercentCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% of " << c.room);
    EXPECT_EQ(osdPercentToPixel(c.percent, c.room), c.pixel);
    EXPECT_EQ(osdPixelToPercent(c.pixel, c.room), c.back);
  }
  // Values no device means stay far outside the picture, within int's reach.
  EXPECT_EQ(osdPercentToPixel(INT_MAX, ex), 1 << 24);
  EXPECT_EQ(osdPercentToPixel(INT_MIN, ey), -(1 << 24));
  EXPECT_EQ(osdPixelToPercent(INT_MAX, 1), 1 << 24);
  // Where a drag can put a box's corner (0 to W - 141 and H - 31) saves as 0 to 63 % and 84 %.
  int mostX = 0, mostY = 0;
  for (int x = 0; x <= ex - kOsdBoxWidth; ++x) mostX = qMax(mostX, osdPixelToPercent(x, ex));
  for (int y = 0; y <= ey - kOsdBoxHeight; ++y) mostY = qMax(mostY, osdPixelToPercent(y, ey));
  EXPECT_EQ(mostX, 63);
  EXPECT_EQ(mostY, 84);
}

// Where a placed box is drawn (its percentage of the picture, truncated, wherever that
// is) and what a save counts from there.
TEST(OsdPreview, BoxesAreDrawnWhereTheCameraDrawsTheText) {
  const struct {
    QPoint percent, at, counted;
    bool inside;  // the box lies wholly inside the picture
  } cases[] = {{{0, 0}, {0, 0}, {0, 0}, true},          {{50, 50}, {192, 101}, {50, 50}, true},
               {{63, 84}, {241, 169}, {62, 83}, true},  {{20, 20}, {76, 40}, {19, 19}, true},
               {{64, 85}, {245, 171}, {63, 84}, false}, {{100, 100}, {384, 202}, {100, 100}, false},
               {{150, 0}, {576, 0}, {150, 0}, false}};
  setosdtimeandname_xy preview(QStringLiteral("Front Door"), QStringLiteral("yyyy-mm-dd"), nullptr);
  preview.show();
  preview.NameCtrlShowOrHide_xy(true);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent.x() << "," << c.percent.y());
    preview.SetNameCtrlPos_xy(c.percent.x(), c.percent.y());
    EXPECT_EQ(preview.nameBox()->pos(), c.at);
    EXPECT_EQ(preview.namePos, c.at);
    EXPECT_EQ(preview.namePercent(), c.counted);
    EXPECT_FALSE(preview.nameMoved());
    EXPECT_EQ(preview.area()->rect().contains(preview.nameBox()->geometry()), c.inside);
  }
}

struct DragCase {
  const char *what;
  bool nameShown, timeShown;
  QPoint name, time;    // placed at, percent
  QPoint press;         // in the box's own coordinates from its top-left, or area
  bool onName, onTime;  // press relative to that box (else: area coordinates)
  Qt::MouseButton button;
  QList<QPoint> moves;      // deltas from the press
  QPoint namePos, timePos;  // where the boxes are afterwards, pixels
  QPoint namePercent, timePercent;
  bool nameMoved, timeMoved;
};

TEST(OsdPreview, DragTable) {
  // clang-format off
  const DragCase cases[] = {
      {"right to the edge; a move past it is ignored", true, true, {0, 0}, {50, 50}, {5, 5}, true, false,
       Qt::LeftButton, {{243, 0}, {244, 0}}, {243, 0}, {192, 101}, {63, 0}, {50, 50}, true, false},
      {"a fast drag stops short of the edge", true, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::LeftButton,
       {{100, 0}, {1000, 0}}, {100, 0}, {192, 101}, {26, 0}, {50, 50}, true, false},
      {"down to the bottom edge", true, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::LeftButton,
       {{0, 171}, {0, 172}}, {0, 171}, {192, 101}, {0, 84}, {50, 50}, true, false},
      {"past two edges at once: nothing moves", true, true, {50, 50}, {0, 0}, {5, 5}, true, false,
       Qt::LeftButton, {{-1000, 1000}}, {192, 101}, {0, 0}, {50, 50}, {0, 0}, false, false},
      {"a loaded 100 % box lies outside, a press inside the picture grabs nothing", true, true, {100, 100},
       {0, 0}, {380, 198}, false, false, Qt::LeftButton, {{-100, -100}}, {384, 202}, {0, 0}, {100, 100},
       {0, 0}, false, false},
      {"the time box", true, true, {0, 0}, {20, 20}, {3, 3}, false, true, Qt::LeftButton, {{49, 0}}, {0, 0},
       {125, 40}, {0, 0}, {32, 19}, false, true},
      {"right button starts nothing", true, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::RightButton,
       {{100, 0}}, {0, 0}, {192, 101}, {0, 0}, {50, 50}, false, false},
      {"outside both boxes starts nothing", true, true, {0, 0}, {0, 100}, {300, 20}, false, false, Qt::LeftButton,
       {{-100, 0}}, {0, 0}, {0, 202}, {0, 0}, {0, 100}, false, false},
      {"a hidden box is grabbed too", false, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::LeftButton,
       {{100, 0}}, {100, 0}, {192, 101}, {26, 0}, {50, 50}, true, false},
      {"the name box wins where both lie", true, true, {0, 0}, {0, 0}, {5, 5}, true, false, Qt::LeftButton,
       {{0, 171}}, {0, 171}, {0, 0}, {0, 84}, {0, 0}, true, false},
  };
  // clang-format on
  for (const DragCase &c : cases) {
    SCOPED_TRACE(c.what);
    setosdtimeandname_xy preview(QStringLiteral("Front Door"), QStringLiteral("yyyy-mm-dd"), nullptr);
    preview.show();
    preview.NameCtrlShowOrHide_xy(c.nameShown);
    preview.TimeCtrlShowOrHide_xy(c.timeShown);
    preview.SetNameCtrlPos_xy(c.name.x(), c.name.y());
    preview.SetTimeCtrlPos_xy(c.time.x(), c.time.y());
    QWidget *area = preview.area();
    QPoint p = c.press;
    if (c.onName) p += preview.nameBox()->pos();
    if (c.onTime) p += preview.timeBox()->pos();
    p = area->mapTo(&preview, p);
    apptest::mouse(&preview, QEvent::MouseButtonPress, p, c.button, c.button);
    for (const QPoint &d : c.moves) apptest::mouse(&preview, QEvent::MouseMove, p + d, Qt::NoButton, c.button);
    apptest::mouse(&preview, QEvent::MouseButtonRelease, p + (c.moves.isEmpty() ? QPoint() : c.moves.last()), c.button,
                   Qt::NoButton);
    EXPECT_EQ(preview.namePos, c.namePos);
    EXPECT_EQ(preview.timePos, c.timePos);
    EXPECT_EQ(preview.nameBox()->pos(), c.namePos);
    EXPECT_EQ(preview.timeBox()->pos(), c.timePos);
    EXPECT_EQ(preview.namePercent(), c.namePercent);
    EXPECT_EQ(preview.timePercent(), c.timePercent);
    EXPECT_EQ(preview.nameMoved(), c.nameMoved);
    EXPECT_EQ(preview.timeMoved(), c.timeMoved);
    EXPECT_EQ(preview.nameBox()->isVisible(), c.nameShown) << "a drag neither shows nor hides a box";
    // A drag never takes a box out of the picture.
    for (QWidget *box : {preview.nameBox(), preview.timeBox()})
      if (box == preview.nameBox() ? c.nameMoved : c.timeMoved) {
        EXPECT_TRUE(area->rect().contains(box->geometry())) << box->objectName().toStdString();
      }
  }
}

// The device's name goes into the preview's name box as written, whatever its length, and
// a long one leaves the box at the size the drag bounds count with.
TEST(OsdPreview, TheDevicesNameIsShownAsWritten) {
  for (const QString &name : {QStringLiteral("<i>G</i>&lt;"), QStringLiteral("Front door camera by the garden gate")}) {
    setosdtimeandname_xy preview(name, QStringLiteral("yyyy-mm-dd"), nullptr);
    auto *label = preview.findChild<QLabel *>(QStringLiteral("label_4"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(apptest::shownText(label->text(), label->textFormat()), name);
    EXPECT_TRUE(label->toolTip().isEmpty());
    EXPECT_EQ(preview.nameBox()->size(), QSize(141, 31));
  }
}

// The boxes keep their white face and blue line under any window that opens the editor: the
// work area styles frames of the same names with a border picture.
TEST(OsdPreview, TheBoxesKeepTheirBorderUnderAStyledParent) {
  QFrame host;
  host.setObjectName(QStringLiteral("frame_2"));
  host.setStyleSheet(
      QStringLiteral("QFrame#frame_2{border-image:url(:/images/45_23.png);}"
                     "QFrame#frame{border-image:url(:/images/45_23.png);}"));
  setosdtimeandname_xy preview(QStringLiteral("Hall"), QStringLiteral("yyyy-mm-dd"), &host);
  preview.NameCtrlShowOrHide_xy(true);
  preview.TimeCtrlShowOrHide_xy(true);
  host.resize(400, 220);
  host.show();
  const QImage shot = preview.grab().toImage();
  for (QWidget *box : {preview.nameBox(), preview.timeBox()}) {
    const QRect r(preview.area()->mapTo(&preview, box->pos()), box->size());
    const int y = r.center().y();
    EXPECT_EQ(shot.pixelColor(r.left(), y), QColor(0x36, 0x9E, 0xFF)) << box->objectName().toStdString();
    EXPECT_EQ(shot.pixelColor(r.right(), y), QColor(0x36, 0x9E, 0xFF)) << box->objectName().toStdString();
    EXPECT_EQ(shot.pixelColor(r.left() + 1, r.top() + 1), QColor(Qt::white)) << box->objectName().toStdString();
  }
}

}  // namespace
