// The plan editor against orva-sim's camera, offscreen: every change is read back from the
// camera's state. Plans by their positions, the fourth plan refused, failures that change
// nothing, the channels, the handle counted during each call, and what was set on the camera
// still there after orva-sim started again on its state file.
#include "plans_world.h"
#include "testsupport.h"

using namespace planworld;

namespace {

// Plans placed on the camera before opening, and how many rows the editor must then show.
struct LoadCase {
  const char *what;
  QJsonArray plans;
  int rows;
};

// A row is known by its position; the device's own plan numbers are not read.
TEST_F(PlansWorld, LoadsZeroToThreePlansByTheirPositions) {
  // "plan 2 alone" still lands on row 0, and the out-of-order three keep their JSON order, so row
  // i is compared with plans[i].
  const LoadCase cases[] = {
      {"none", {}, 0},
      {"one", {plan(1, {1, 2}, "08:00:00", "09:00:00", 1)}, 1},
      {"plan 2 alone", {plan(2, {7}, "10:00:00", "11:00:00", 0)}, 1},
      {"three, numbered out of order",
       {plan(3, {3}, "01:00:00", "02:00:00", 0), plan(1, {1}, "03:00:00", "04:00:00", 1),
        plan(2, {5, 1, 3}, "05:00:00", "06:00:00", 0)},
       3},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.what);
    // The plans are stored on the camera first, so the dialog opened next reads them.
    putPlans(c.plans);
    auto d = openPlans();
    ASSERT_EQ(d->rows().size(), c.rows);
    for (int i = 0; i < c.rows; ++i) {
      recordPlanPart *row = d->rows().at(i);
      const QJsonObject p = c.plans.at(i).toObject();
      // The row index is its position, whatever plan number the device gave: plan 3 listed first
      // is index 0.
      EXPECT_EQ(row->index, i);
      EXPECT_EQ(row->startTime.toString(QStringLiteral("HH:mm:ss")), p.value("start").toString());
      // Any non-zero status counts as enabled.
      EXPECT_EQ(row->enabled, p.value("status").toInt() != 0);
      QList<int> days;
      for (const QJsonValue &v : p.value("week").toArray()) days.append(v.toInt());
      EXPECT_EQ(row->days, days) << "the device's order is kept";
    }
  }
  // The last row of the three goes to the device as plan 3, whatever number it had.
  auto d = openPlans();
  // camera.requests reports the arguments of the latest request by kind. Argument "2" of
  // RecPlanSet is the plan number sent: position 2 + 1 = 3.
  switchOf(d->rows().at(2))->click();
  EXPECT_EQ(call("camera.requests", {}).value("requests").toObject().value("RecPlanSet").toObject().value("2").toInt(),
            3);
}

TEST_F(PlansWorld, AddsUpToThreeAndRefusesTheFourth) {
  // The only plan is numbered 2 but sits at position 0. New ones are sent by position, so the
  // camera ends up with two plans numbered 2.
  putPlans({plan(2, {6, 7}, "00:00:00", "23:59:59", 1)});
  auto d = openPlans();
  ASSERT_EQ(d->rows().size(), 1);
  // The first free position is 1 (plan number 2), then 2 (plan number 3).
  answerEntry({3, 1}, QTime(7, 0), QTime(8, 0));
  addButton(d.get())->click();
  answerEntry({5}, QTime(20, 0), QTime(22, 30));
  addButton(d.get())->click();
  ASSERT_EQ(d->rows().size(), 3);
  EXPECT_EQ(d->rows().at(1)->index, 1);
  EXPECT_EQ(d->rows().at(2)->index, 2);
  EXPECT_FALSE(d->rows().at(1)->enabled) << "a new plan starts off";
  const QJsonArray after = plans();
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after.at(0).toObject(), plan(2, {6, 7}, "00:00:00", "23:59:59", 1)) << "the first plan untouched";
  EXPECT_EQ(after.at(1).toObject(), plan(2, {1, 3}, "07:00:00", "08:00:00", 0));
  EXPECT_EQ(after.at(2).toObject(), plan(3, {5}, "20:00:00", "22:30:00", 0));

  // The number of RecPlanSet requests so far; the refused fourth add must not raise it.
  const int sets = count("RecPlanSet");
  // A placeholder tip is shown first, so the check below proves the refusal replaced it.
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), d.get());
  addButton(d.get())->click();  // no entry dialog comes up
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Supports up to 3 plans"));
  EXPECT_EQ(count("RecPlanSet"), sets) << "nothing sent";
  EXPECT_EQ(d->rows().size(), 3);
}

// Both a cancelled add and a cancelled edit (double click) must leave the camera and the row
// unchanged.
TEST_F(PlansWorld, CancelledEntrySendsNothing) {
  putPlans({plan(1, {1}, "08:00:00", "09:00:00", 1)});
  auto d = openPlans();
  const int sets = count("RecPlanSet");
  answerEntry({2}, QTime(1, 0), QTime(2, 0), false);
  addButton(d.get())->click();
  answerEntry({2}, QTime(1, 0), QTime(2, 0), false);
  doubleClick(d->rows().at(0));
  EXPECT_EQ(count("RecPlanSet"), sets);
  EXPECT_EQ(d->rows().size(), 1);
  EXPECT_EQ(d->rows().at(0)->days, QList<int>{1});
}

TEST_F(PlansWorld, TogglesAndEditsTheRowsOwnPlan) {
  putPlans({plan(3, {5, 1}, "08:00:00", "18:30:00", 1), plan(1, {6}, "09:00:00", "10:00:00", 0)});
  auto d = openPlans();
  ASSERT_EQ(d->rows().size(), 2);
  recordPlanPart *first = d->rows().at(0);
  // The fixture counts handle releases; reset so only this click's release is counted.
  released = 0;
  // The first row held plan 3. The toggle sends it as plan 1, its position + 1, with status 0.
  switchOf(first)->click();
  EXPECT_FALSE(first->enabled);
  EXPECT_EQ(released, 1) << "the worker counted the handle and let it go";
  EXPECT_EQ(handles.useCount(dev->m_handle), 0);
  // Plan number 1 (the first position), days in the device's order and times; the other
  // plan untouched.
  EXPECT_EQ(plans().at(0).toObject(), plan(1, {5, 1}, "08:00:00", "18:30:00", 0));
  EXPECT_EQ(plans().at(1).toObject(), plan(1, {6}, "09:00:00", "10:00:00", 0));
  switchOf(first)->click();
  EXPECT_TRUE(first->enabled);
  EXPECT_EQ(plans().at(0).toObject().value("status").toInt(), 1);

  // Editing row 1 sends plan number 2 with status 0 kept. Row 0 still reads as after its second
  // toggle.
  answerEntry({2, 4}, QTime(6, 15, 30), QTime(7, 45));
  doubleClick(d->rows().at(1));
  EXPECT_EQ(d->rows().at(1)->days, (QList<int>{2, 4}));
  EXPECT_EQ(d->rows().at(1)->startTime, QTime(6, 15, 30));
  EXPECT_EQ(plans().at(1).toObject(), plan(2, {2, 4}, "06:15:30", "07:45:00", 0)) << "status kept";
  EXPECT_EQ(plans().at(0).toObject(), plan(1, {5, 1}, "08:00:00", "18:30:00", 1));
}

TEST_F(PlansWorld, RefusedChangesLeaveTheRowsAsTheyWere) {
  putPlans({plan(1, {1}, "08:00:00", "09:00:00", 1)});
  auto d = openPlans();
  // The camera now answers RecPlanSet with error 7, so every change below must leave the rows as
  // loaded.
  fault("RecPlanSet", 7);
  recordPlanPart *row = d->rows().at(0);
  // Placeholder tip, so the failure text is known to come from this toggle.
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), d.get());
  switchOf(row)->click();
  EXPECT_TRUE(row->enabled);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Failed to save plan"));
  answerEntry({3}, QTime(1, 0), QTime(2, 0));
  doubleClick(row);
  EXPECT_EQ(row->days, QList<int>{1});
  EXPECT_EQ(row->startTime, QTime(8, 0));
  answerEntry({3}, QTime(1, 0), QTime(2, 0));
  addButton(d.get())->click();
  EXPECT_EQ(d->rows().size(), 1) << "no row for a plan the device refused";
  EXPECT_TRUE(row->enabled);
  // timeText joins start and end as "HH:mm:ss - HH:mm:ss".
  EXPECT_EQ(row->timeText(), QStringLiteral("08:00:00 - 09:00:00"));
}

TEST_F(PlansWorld, AnUnreadableTimeIsRefusedNotSentBlank) {
  // "8 o'clock" can't be parsed, so the row's start time is an invalid QTime.
  putPlans({plan(1, {1}, "8 o'clock", "09:00:00", 1)});
  auto d = openPlans();
  ASSERT_EQ(d->rows().size(), 1);
  EXPECT_FALSE(d->rows().at(0)->startTime.isValid());
  const int sets = count("RecPlanSet");
  switchOf(d->rows().at(0))->click();
  EXPECT_TRUE(d->rows().at(0)->enabled);
  EXPECT_EQ(count("RecPlanSet"), sets) << "the library refuses the empty time before sending";
}

TEST_F(PlansWorld, AFailedLoadClosesTheDialog) {
  // The camera fails the plan read with error 9; answerMessage captures the message box's text
  // instead of showing it.
  fault("RecPlanGet", 9);
  QString text;
  answerMessage(&text);
  setRecordPlanDialog d(dev, nullptr);
  d.show();
  // Loading finishes after show returns. The test waits for both the load and the hide, then
  // expects a rejected, empty dialog.
  ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded() && !d.isVisible(); }));
  EXPECT_EQ(text, QStringLiteral("Failed to load record plan config"));
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(d.rows().isEmpty());
}

TEST_F(PlansWorld, ReadsOnChannelOneAndWritesOnChannelZeroWhateverTheDevice) {
  // A second device on its own simulated port; both are checked with the same steps.
  orvaDevice *nvr = hub->getDevice(QString::fromLatin1(kNvrId), QString(), 100, 4,
                                   QString::fromLatin1(orvatest::camworld::kHost), kNvrPort);
  ASSERT_TRUE(nvr->login(QString::fromLatin1(orvatest::camworld::kUser), QString::fromLatin1(orvatest::camworld::kPass),
                         nullptr, false));
  struct Case {
    orvaDevice *device;
    const char *id;
  } cases[] = {{dev, kId}, {nvr, kNvrId}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    // The id routes the call to that device's simulated camera.
    call("camera.store", {{"plans", QJsonArray{plan(2, {1}, "08:00:00", "09:00:00", 0)}}}, c.id);
    setRecordPlanDialog d(c.device, nullptr);
    d.show();
    ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded(); }, orvatest::kHangMs));
    ASSERT_EQ(d.rows().size(), 1);
    switchOf(d.rows().at(0))->click();
    ASSERT_TRUE(d.rows().at(0)->enabled);
    const QJsonObject req = call("camera.requests", {}, c.id).value("requests").toObject();
    // Argument "1" is the channel: 1 for every read and 0 for every write, on both devices.
    EXPECT_EQ(req.value("RecPlanGet").toObject().value("1").toInt(-1), 1) << "read";
    EXPECT_EQ(req.value("RecPlanSet").toObject().value("1").toInt(-1), 0) << "written";
    EXPECT_EQ(req.value("RecPlanSet").toObject().value("2").toInt(), 1) << "plan number: position + 1";
  }
  // The NVR is freed here; dev is left to the fixture.
  hub->freeDevice(nvr);
}

}  // namespace

namespace {

// orva-sim keeping its world in a state file, as scripts/run starts it.
class PlansKept : public PlansWorld {
 protected:
  // The state file is removed first so no earlier run's state is loaded. simExtra is set in the
  // constructor, which gtest runs before SetUp.
  PlansKept() {
    stateFile = QString::fromStdString(orvatest::privateHome()) + QStringLiteral("/camera-state.json");
    QFile::remove(stateFile);
    simExtra = {"--state", stateFile.toStdString()};
  }
  // The base teardown runs first, then the state file is deleted so the next test starts without
  // it.
  void TearDown() override {
    PlansWorld::TearDown();
    QFile::remove(stateFile);
  }
  QString stateFile;
};

// A restarted orva-sim still has what was set on its camera: flip, mains frequency, display
// and plans, as a real camera keeps them.
TEST_F(PlansKept, WhatIsSetOnTheCameraOutlivesARestartOfTheSimulator) {
  // Flip, mains frequency and display are set through the library on channel 0, then one plan is
  // added through the editor.
  ASSERT_EQ(COrvaSetFlip(dev->m_handle, 0, 2), 0);
  ASSERT_EQ(COrvaSetPowerfreq(dev->m_handle, 0, 1), 0);
  orva_getosd_rsp osdSet{};
  osdSet.chan_name_show = 1;
  osdSet.show_name_x = 20;
  osdSet.show_name_y = 30;
  osdSet.show_format = 4;
  osdSet.hour_format = 1;
  ASSERT_EQ(COrvaSetOsd(dev->m_handle, 0, &osdSet), 0);
  putPlans({});
  {
    // The block closes the editor before the device logs out.
    auto d = openPlans();
    answerEntry({2, 4}, QTime(6, 0), QTime(7, 30));
    addButton(d.get())->click();
    ASSERT_EQ(d->rows().size(), 1);
  }

  // The device logs out and is freed before the simulator stops. loginCamera sets dev again once
  // the simulator is back.
  dev->unLogin();
  hub->freeDevice(dev);
  dev = nullptr;
  ASSERT_TRUE(sim->stop());
  // The same simulator starts again on the same state file, so anything read back must have come
  // from that file.
  ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
  ASSERT_NO_FATAL_FAILURE(loginCamera());

  uint32_t flip = 0;
  orva_getpowerfreq_rsp freq{};
  orva_getosd_rsp osdGot{};
  ASSERT_EQ(COrvaGetFlip(dev->m_handle, 0, &flip), 0);
  ASSERT_EQ(COrvaGetPowerfreq(dev->m_handle, 0, &freq), 0);
  ASSERT_EQ(COrvaGetOsd(dev->m_handle, 0, &osdGot), 0);
  // Only the values that were set are compared; show_format and hour_format are not read back.
  EXPECT_EQ(flip, 2u);
  EXPECT_EQ(freq.freq, 1u);
  EXPECT_EQ(osdGot.chan_name_show, 1u);
  EXPECT_EQ(osdGot.show_name_x, 20u);
  EXPECT_EQ(osdGot.show_name_y, 30u);
  auto d = openPlans();
  ASSERT_EQ(d->rows().size(), 1);
  EXPECT_EQ(d->rows().at(0)->days, (QList<int>{2, 4}));
  EXPECT_EQ(d->rows().at(0)->startTime, QTime(6, 0));
  EXPECT_EQ(d->rows().at(0)->endTime, QTime(7, 30));
}

}  // namespace
