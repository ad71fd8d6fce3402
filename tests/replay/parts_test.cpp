// The replay dialogs' parts on their own, offscreen under a fixed time zone (TZ is set by
// the test's environment): the timeline's hover, click and drag handling and its painted
// segments and cursor, the same records on both twins, the time bubble, the day picker's
// folding and its signal, the cloud pumps' pacing rule, and the record channel rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QImage>
#include <QSignalSpy>
#include <QToolButton>

#include "apptestutil.h"
#include "replay/cloudreplay.h"
#include "replay/replaytimeline.h"
#include "replay/selectdatewidget.h"

namespace {

const QDate kDay(2026, 3, 14);

qint64 midnightS() { return QDateTime(kDay, QTime(0, 0)).toSecsSinceEpoch(); }

// Pointer events at widget coordinates.
void press(QWidget *w, QPoint p) { apptest::mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void move(QWidget *w, QPoint p, Qt::MouseButtons held = Qt::NoButton) {
  apptest::mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
void release(QWidget *w, QPoint p) { apptest::mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

TEST(ReplayTimeline, TheFixedTimeZoneIsInForce) {
  // The tables below assume the zone the test's environment sets (UTC+8, no summer time).
  EXPECT_EQ(QDateTime(kDay, QTime(0, 0)).offsetFromUtc(), 8 * 3600);
}

// Hovering: the time of day under the pointer, or hideText outside the bar's band.
TEST(ReplayTimeline, HoverTextsAlongTheBar) {
  sdCardReplaySlider sd(nullptr);
  cloudReplaySlider cloud(nullptr);
  struct Case {
    QPoint at;
    const char *text;  // nullptr: hideText
  } cases[] = {
      {{15, 20}, "0:00"},    {{720, 20}, "12:00"}, {{1424, 20}, "23:58"}, {{1425, 20}, "0:00"}, {{14, 20}, nullptr},
      {{1426, 20}, nullptr}, {{720, 40}, nullptr}, {{720, 39}, "12:00"},  {{73, 0}, "0:59"},    {{74, 10}, "1:00"},
  };
  for (replaySlider *t : {static_cast<replaySlider *>(&sd), static_cast<replaySlider *>(&cloud)}) {
    t->resize(1440, 100);
    t->setDate(kDay);
    QSignalSpy shown(t, &replaySlider::showText), hidden(t, &replaySlider::hideText);
    for (const Case &c : cases) {
      shown.clear();
      hidden.clear();
      move(t, c.at);
      SCOPED_TRACE(testing::Message() << "x " << c.at.x() << " y " << c.at.y());
      if (c.text) {
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0][0].toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(shown[0][1].toInt(), c.at.x());
        EXPECT_EQ(hidden.size(), 0);
      } else {
        EXPECT_EQ(shown.size(), 0);
        EXPECT_EQ(hidden.size(), 1);
      }
    }
    QEvent leave(QEvent::Leave);
    hidden.clear();
    QApplication::sendEvent(t, &leave);
    EXPECT_EQ(hidden.size(), 1) << "leaving hides the bubble";
  }
}

// A click: press and release at one place in the band; a drag or a press below the band
// emits nothing; the value is the time under the press position in the twin's unit.
TEST(ReplayTimeline, ClicksDragsAndTheirTimes) {
  struct Case {
    const char *name;
    QPoint pressAt, releaseAt;
    bool dragFirst;
    bool clicked;
    qint64 offsetS;  // the emitted time minus the day start, in seconds
  } cases[] = {
      {"middle of the day", {720, 20}, {720, 20}, false, true, 43200},
      {"at y 39", {720, 39}, {720, 39}, false, true, 43200},
      {"at y 40: below the band", {720, 40}, {720, 40}, false, false, 0},
      {"start of the day", {15, 10}, {15, 10}, false, true, 0},
      {"the release place does not count", {378, 5}, {382, 5}, false, true, (378 - 15) * 86400LL / 1410},
      {"a drag of the drag distance", {720, 20}, {720, 20}, true, false, 0},
  };
  sdCardReplaySlider sd(nullptr);
  cloudReplaySlider cloud(nullptr);
  for (replaySlider *t : {static_cast<replaySlider *>(&sd), static_cast<replaySlider *>(&cloud)}) {
    t->resize(1440, 100);
    t->setDate(kDay);
    const qint64 unit = t->unitsPerDay() / 86400;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      QSignalSpy clicks(t, &replaySlider::clicked);
      press(t, c.pressAt);
      if (c.dragFirst) {
        move(t, c.pressAt + QPoint(QApplication::startDragDistance(), 0), Qt::LeftButton);
        move(t, c.pressAt, Qt::LeftButton);
      }
      release(t, c.releaseAt);
      ASSERT_EQ(clicks.size(), c.clicked ? 1 : 0);
      if (c.clicked) {
        EXPECT_EQ(clicks[0][0].toLongLong(), midnightS() * unit + (c.pressAt.x() - 15) * t->unitsPerDay() / 1410);
        EXPECT_EQ(clicks[0][0].toLongLong() / unit, midnightS() + c.offsetS);
      }
      // A second release without a press emits nothing.
      release(t, c.releaseAt);
      EXPECT_EQ(clicks.size(), c.clicked ? 1 : 0);
    }
  }
}

// The drawn segments, from the same records in seconds and in milliseconds.
TEST(ReplayTimeline, SegmentsAsDrawnOnBothTwins) {
  struct Rec {
    int startS, lengthS, type;
  };
  struct Case {
    const char *name;
    std::vector<Rec> records;
    std::vector<replaySlider::drawnSegment> want;
  } cases[] = {
      {"empty list", {}, {}},
      {"one hour from 06:00",
       {{6 * 3600, 3600, 1}},
       {{15 + 6 * 3600 * 1410 / 86400, 15 + 7 * 3600 * 1410 / 86400, false}}},
      {"touching ordinary segments: the second one pixel right",
       {{3600, 3600, 1}, {7200, 3600, 1}},
       {{73, 132, false}, {133, 191, false}}},
      {"a short one after an overlap is not drawn", {{3600, 3600, 1}, {3660, 60, 1}}, {{73, 132, false}}},
      {"an alarm inside an ordinary one is drawn from its own start",
       {{3600, 7200, 1}, {5400, 600, 2}},
       {{73, 191, false}, {103, 112, true}}},
  };
  sdCardReplaySlider sd(nullptr);
  cloudReplaySlider cloud(nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QList<recordInfo> secs, ms;
    for (const Rec &r : c.records) {
      secs.append(recordInfo{midnightS() + r.startS, r.lengthS, r.type});
      ms.append(recordInfo{(midnightS() + r.startS) * 1000, r.lengthS * 1000, r.type});
    }
    for (replaySlider *t : {static_cast<replaySlider *>(&sd), static_cast<replaySlider *>(&cloud)}) {
      t->resize(1440, 100);
      t->setDate(kDay);
      t->clearInfoList();
      t->appendInfoList(t == &sd ? secs : ms);
      const auto got = t->drawnSegments();
      ASSERT_EQ(size_t(got.size()), c.want.size());
      for (size_t i = 0; i < c.want.size(); ++i) {
        EXPECT_EQ(got[int(i)].xs, c.want[i].xs) << i;
        EXPECT_EQ(got[int(i)].xe, c.want[i].xe) << i;
        EXPECT_EQ(got[int(i)].alarm, c.want[i].alarm) << i;
      }
    }
  }
}

// What is painted: background, base line, segment colours, hour dots and the cursor; both
// twins give the same picture for the same records.
TEST(ReplayTimeline, PaintedPicture) {
  sdCardReplaySlider sd(nullptr);
  cloudReplaySlider cloud(nullptr);
  sd.resize(1440, 100);
  cloud.resize(1440, 100);
  sd.setDate(kDay);
  cloud.setDate(kDay);
  sd.appendInfoList({recordInfo{midnightS() + 3600, 3600, 1}, recordInfo{midnightS() + 10 * 3600, 3600, 2}});
  cloud.appendInfoList(
      {recordInfo{(midnightS() + 3600) * 1000, 3600000, 1}, recordInfo{(midnightS() + 10 * 3600) * 1000, 3600000, 2}});
  sd.setCurrentTime(unsigned(midnightS() + 18 * 3600), true);
  cloud.setCurrentTime((unsigned long long)(midnightS() + 18 * 3600) * 1000, true);
  QImage a(sd.size(), QImage::Format_ARGB32), b(cloud.size(), QImage::Format_ARGB32);
  a.fill(Qt::white);
  b.fill(Qt::white);
  sd.render(&a);
  cloud.render(&b);
  EXPECT_EQ(a, b) << "the same records give the same picture";

  auto near = [](QRgb px, QColor want) {
    return qAbs(qRed(px) - want.red()) < 40 && qAbs(qGreen(px) - want.green()) < 40 &&
           qAbs(qBlue(px) - want.blue()) < 40;
  };
  struct Probe {
    const char *what;
    QPoint at;
    QColor want;
  } probes[] = {
      {"the strip above the bar is not painted", {700, 3}, Qt::white},
      {"dark background below the bar", {700, 80}, QColor(55, 55, 55)},
      {"an ordinary segment is blue", {100, 15}, QColor(54, 158, 254)},
      {"an alarm segment is red", {15 + 10 * 3600 * 1410 / 86400 + 20, 15}, QColor(200, 0, 0)},
      {"the base line is grey between segments", {400, 15}, QColor(210, 210, 210)},
      {"an hour dot", {15 + 4 * 1410 / 24, 13}, QColor(210, 210, 210)},
      {"the cursor's dot", {15 + 18 * 1410 / 24, 15}, QColor(54, 158, 254)},
  };
  for (const Probe &p : probes)
    EXPECT_TRUE(near(a.pixel(p.at), p.want)) << p.what << ": " << QColor(a.pixel(p.at)).name().toStdString();

  // Hiding the cursor takes it away.
  sd.setCurrentTime(0, false);
  a.fill(Qt::white);
  sd.render(&a);
  EXPECT_TRUE(near(a.pixel(15 + 18 * 1410 / 24, 15), QColor(210, 210, 210)));
  EXPECT_FALSE(sd.cursorShown());
  // A new day keeps the records and puts the cursor at its start.
  sd.setDate(kDay.addDays(1));
  EXPECT_EQ(sd.cursorTime(), midnightS() + 86400);
  EXPECT_EQ(sd.infoList().size(), 2);
}

TEST(ReplayTimeline, TheBubbleLetsThePointerThrough) {
  recordIndexWidget bubble(nullptr);
  bubble.resize(40, 43);
  bubble.setText(QStringLiteral("9:05"));
  EXPECT_TRUE(bubble.testAttribute(Qt::WA_TransparentForMouseEvents));
  QImage img(bubble.size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  bubble.render(&img);
  EXPECT_GT(QColor(img.pixel(20, 30)).red(), 190) << "the red line at x (w + 1) / 2";
  EXPECT_LT(QColor(img.pixel(20, 30)).green(), 60);
  EXPECT_LT(QColor(img.pixel(2, 2)).red(), 70) << "the dark text strip";
}

// The day picker: folding keeps the lower right corner; only a changed date is announced.
TEST(ReplayDayPicker, FoldsAndAnnouncesChangedDays) {
  QWidget host;
  host.resize(1200, 800);
  selectDateWidget picker(kDay, &host);
  picker.updateRect(host.rect());
  EXPECT_EQ(picker.geometry(), QRect(QPoint(1199 - 21 - 49, 799 - 151 - 49), QSize(50, 50)));
  host.show();
  QSignalSpy changed(&picker, &selectDateWidget::changeDate);
  auto *day = picker.findChild<QToolButton *>(QStringLiteral("dayButton"));
  auto *close = picker.findChild<QToolButton *>(QStringLiteral("closeButton"));
  auto *calendar = picker.findChild<QCalendarWidget *>(QStringLiteral("calendar"));
  ASSERT_TRUE(day && close && calendar);

  day->click();
  EXPECT_TRUE(picker.isExpanded());
  EXPECT_EQ(picker.geometry().bottomRight(), QPoint(1199 - 21, 799 - 151));
  EXPECT_GE(picker.width(), 320);
  EXPECT_GE(picker.height(), 260);
  EXPECT_GE(picker.width(), calendar->sizeHint().width()) << "the whole week fits";
  EXPECT_TRUE(calendar->isVisible());
  calendar->setSelectedDate(kDay);  // the date already chosen
  EXPECT_EQ(changed.size(), 0);
  EXPECT_TRUE(picker.isExpanded());
  close->click();
  EXPECT_FALSE(picker.isExpanded());
  EXPECT_EQ(changed.size(), 0) << "closing announces nothing";
  EXPECT_EQ(picker.geometry().bottomRight(), QPoint(1199 - 21, 799 - 151));

  day->click();
  calendar->setSelectedDate(kDay.addDays(-2));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toDate(), kDay.addDays(-2));
  EXPECT_FALSE(picker.isExpanded());
  EXPECT_EQ(picker.currentDate(), kDay.addDays(-2));
  EXPECT_NE(selectDateWidget::dayPicture(kDay).toImage(), selectDateWidget::dayPicture(kDay.addDays(-2)).toImage());
}

// The pumps' pacing: each record is held until its distance from the previous one passed,
// lateness carries over, and a timestamp that does not grow or jumps far is not held.
TEST(ReplayPacing, HoldTimesByTimestamps) {
  struct Step {
    uint32_t ts;
    qint64 now;   // when the record is taken
    qint64 hold;  // expected hold
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
  } cases[] = {
      {"a burst of 1000, 1040, 1080 is spread 40 ms apart", {{1000, 100, 0}, {1040, 100, 40}, {1080, 140, 40}}},
      {"a record on time is not held", {{1000, 100, 0}, {1040, 140, 0}}},
      {"a late record catches up without sleeping", {{1000, 100, 0}, {1040, 170, 0}, {1080, 170, 10}}},
      {"a timestamp that does not grow is handed on at once", {{1000, 100, 0}, {1000, 100, 0}, {990, 100, 0}}},
      {"after a timestamp 0 the next is not held", {{0, 100, 0}, {40, 100, 0}}},
      {"a jump in the recording is not waited for", {{1000, 100, 0}, {900000, 100, 0}, {900040, 100, 40}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    recordPacer p;
    qint64 handedAt = 0;
    for (const Step &s : c.steps) {
      const qint64 hold = p.holdFor(s.ts, s.now);
      EXPECT_EQ(hold, s.hold) << "ts " << s.ts;
      handedAt = s.now + hold;
      p.handed(s.ts, handedAt);
    }
  }
}

}  // namespace
