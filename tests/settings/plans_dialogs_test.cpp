// The plan entry dialog's checks and what it hands back, the OSD preview's percent and
// pixel table and its drag bounds, the plan row's texts, and the record channel rule:
// offscreen, no device.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>

#include "apptestutil.h"
#include "core/hub/orvadevice.h"
#include "core/hub/recordchannel.h"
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
  recordPlanPart row(0, 2, {5, 1, 9}, QTime(8, 0), QTime(18, 30), true, nullptr);
  const QLocale sys = QLocale::system();
  EXPECT_EQ(row.timeText(), QStringLiteral("08:00:00 - 18:30:00"));
  // Device order kept; a number outside 1..7 shows as nothing and adds no separator.
  EXPECT_EQ(row.dayText(),
            sys.dayName(5, QLocale::ShortFormat) + QLatin1Char(';') + sys.dayName(1, QLocale::ShortFormat));
  row.updateTime(QTime(), QTime(1, 2, 3));
  EXPECT_EQ(row.timeText(), QStringLiteral(" - 01:02:03"));
  row.updateList({});
  EXPECT_EQ(row.dayText(), QString());
}

struct PercentCase {
  int percent, room, pixel, back;
};

// Positions are percentages of the picture's sides (384 x 202), as the camera draws them.
TEST(OsdPreview, PercentPixelTable) {
  const int ex = kOsdAreaWidth, ey = kOsdAreaHeight;
  ASSERT_EQ(ex, 384);
  ASSERT_EQ(ey, 202);
  const PercentCase cases[] = {
      {0, ex, 0, 0},     {1, ex, 4, 1},       {50, ex, 192, 50},   {62, ex, 238, 62},   {63, ex, 242, 63},
      {99, ex, 380, 99}, {100, ex, 384, 100}, {101, ex, 384, 100}, {-4, ex, 0, 0},      {0, ey, 0, 0},
      {50, ey, 101, 50}, {84, ey, 170, 84},   {100, ey, 202, 100}, {250, ey, 202, 100}, {50, 0, 0, 0},
  };
  for (const PercentCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% of " << c.room);
    EXPECT_EQ(osdPercentToPixel(c.percent, c.room), c.pixel);
    EXPECT_EQ(osdPixelToPercent(c.pixel, c.room), c.back);
  }
  // Every percentage survives the trip through pixels on both axes.
  for (int p = 0; p <= 100; ++p) {
    EXPECT_EQ(osdPixelToPercent(osdPercentToPixel(p, ex), ex), p);
    EXPECT_EQ(osdPixelToPercent(osdPercentToPixel(p, ey), ey), p);
  }
  EXPECT_EQ(osdPixelToPercent(400, ex), 100);
  EXPECT_EQ(osdPixelToPercent(-9, ey), 0);
}

// Where a placed box is drawn: at its percentage of the picture, or against the far edge
// when the box would not fit there (it keeps its percentage).
TEST(OsdPreview, BoxesAreDrawnWhereTheCameraDrawsTheText) {
  const struct {
    QPoint percent, at;
  } cases[] = {{{0, 0}, {0, 0}},     {{50, 50}, {192, 101}}, {{63, 84}, {242, 170}},
               {{20, 20}, {77, 40}}, {{64, 85}, {243, 171}}, {{100, 100}, {243, 171}}};
  setosdtimeandname_xy preview(QStringLiteral("Front Door"), QStringLiteral("yyyy-mm-dd"), nullptr);
  preview.show();
  preview.NameCtrlShowOrHide_xy(true);
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent.x() << "," << c.percent.y());
    preview.SetNameCtrlPos_xy(c.percent.x(), c.percent.y());
    EXPECT_EQ(preview.nameBox()->pos(), c.at);
    EXPECT_EQ(preview.namePercent(), c.percent);
  }
}

struct DragCase {
  const char *what;
  bool nameShown, timeShown;
  QPoint name, time;    // placed at, percent
  QPoint press;         // in the box's own coordinates from its top-left, or area
  bool onName, onTime;  // press relative to that box (else: area coordinates)
  Qt::MouseButton button;
  QList<QPoint> moves;  // deltas from the press
  QPoint namePercent, timePercent;
  bool nameMoved, timeMoved;
};

TEST(OsdPreview, DragTable) {
  // clang-format off
  const DragCase cases[] = {
      {"right to the edge and past it", true, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::LeftButton,
       {{100, 0}, {1000, 0}}, {63, 0}, {50, 50}, true, false},
      {"down and left past both edges", true, true, {50, 50}, {0, 0}, {5, 5}, true, false, Qt::LeftButton,
       {{-1000, 1000}}, {0, 85}, {0, 0}, true, false},
      {"a loaded 100 % box can be grabbed and pulled back", true, true, {100, 100}, {0, 0}, {10, 10}, true, false,
       Qt::LeftButton, {{-243, -171}}, {0, 0}, {0, 0}, true, false},
      {"the time box", true, true, {0, 0}, {20, 20}, {3, 3}, false, true, Qt::LeftButton, {{49, 0}}, {0, 0},
       {33, 20}, false, true},
      {"right button starts nothing", true, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::RightButton,
       {{100, 0}}, {0, 0}, {50, 50}, false, false},
      {"outside both boxes starts nothing", true, true, {0, 0}, {0, 100}, {300, 20}, false, false, Qt::LeftButton,
       {{-100, 0}}, {0, 0}, {0, 100}, false, false},
      {"a hidden box is not grabbed", false, true, {0, 0}, {50, 50}, {5, 5}, true, false, Qt::LeftButton,
       {{100, 0}}, {0, 0}, {50, 50}, false, false},
      {"the name box wins where both lie", true, true, {0, 0}, {0, 0}, {5, 5}, true, false, Qt::LeftButton,
       {{0, 171}}, {0, 85}, {0, 0}, true, false},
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
    EXPECT_EQ(preview.namePercent(), c.namePercent);
    EXPECT_EQ(preview.timePercent(), c.timePercent);
    EXPECT_EQ(preview.nameMoved(), c.nameMoved);
    EXPECT_EQ(preview.timeMoved(), c.timeMoved);
    // Boxes never leave the picture area.
    for (QWidget *box : {preview.nameBox(), preview.timeBox()})
      EXPECT_TRUE(area->rect().contains(box->geometry())) << box->objectName().toStdString();
  }
}

// The device's name in the preview's name box and its tool tip is shown as written.
TEST(OsdPreview, TheDevicesNameIsShownAsWritten) {
  const QString name = QStringLiteral("<i>G</i>&lt;");  // short: the box shows it whole
  setosdtimeandname_xy preview(name, QStringLiteral("yyyy-mm-dd"), nullptr);
  auto *label = preview.findChild<QLabel *>(QStringLiteral("label_4"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(apptest::shownText(label->text(), label->textFormat()), name);
  EXPECT_EQ(apptest::shownText(label->toolTip()), name);
}

TEST(RecordChannel, OneRulePerDeviceType) {
  struct Case {
    int type, channel;
  } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}, {100, 0}, {101, 1}};
  for (const Case &c : cases) {
    orvaDevice d(QStringLiteral("X"), QString(), c.type, 1, QStringLiteral("127.0.0.1"), 9100, nullptr);
    EXPECT_EQ(recordChannelFor(&d), c.channel) << "type " << c.type;
  }
  EXPECT_EQ(recordChannelFor(nullptr), 1);
}

}  // namespace
