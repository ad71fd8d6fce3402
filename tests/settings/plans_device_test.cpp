// The plan editor and the OSD editor against orva-sim's camera, offscreen: every change is
// read back from the camera's state. Plans by the device's own numbers, the fourth plan
// refused, failures that change nothing, the handle counted during each call; the OSD
// keeping its custom strings and what was not edited, positions at 100 %, a date format
// the editor has no name for.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QToolTip>
#include <memory>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/kit/loadingwidget.h"
#include "device/orvadevice.h"
#include "orva/device_api.h"
#include "settings/osd/setosddialog.h"
#include "settings/osd/setosddlg.h"
#include "settings/osd/setosdtimeandname_xy.h"
#include "settings/plans/addrecordplandialog.h"
#include "settings/plans/recordplanpart.h"
#include "settings/plans/setrecordplandialog.h"
#include "simprocess.h"

namespace {

constexpr unsigned short kPort = 9100;
const char kId[] = "CAM-PLAN";

// Runs fn on the first modal dialog of type T that comes up (inside its exec()).
template <class T>
void whenDialog(std::function<void(T *)> fn) {
  auto *timer = new QTimer;
  auto *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, fn] {
    T *w = qobject_cast<T *>(QApplication::activeModalWidget());
    if ((w && w->isVisible()) || clock->elapsed() > 10000) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      if (w) fn(w);
      else ADD_FAILURE() << "no " << T::staticMetaObject.className() << " appeared";
    }
  });
  timer->start(5);
}

// Fills the entry dialog and presses "OK" (or "Cancel" when ok is false).
void answerEntry(QList<int> days, QTime start, QTime end, bool ok = true) {
  whenDialog<addRecordPlanDialog>([=](addRecordPlanDialog *d) {
    for (int day = 1; day <= 7; ++day)
      if (d->isDaySelected(day) != days.contains(day)) d->dayButton(day)->click();
    d->findChild<QTimeEdit *>(QStringLiteral("timeEdit"))->setTime(start);
    d->findChild<QTimeEdit *>(QStringLiteral("timeEdit_2"))->setTime(end);
    d->findChild<QPushButton *>(ok ? QStringLiteral("pushButton") : QStringLiteral("pushButton_2"))->click();
  });
}

// Closes the next message box, keeping its text.
void answerMessage(QString *text) {
  whenDialog<QMessageBox>([text](QMessageBox *m) {
    *text = m->text();
    m->accept();
  });
}

class PlansWorld : public ::testing::Test {
protected:
  void SetUp() override {
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud", "--platform-device",
              std::string("id=") + kId + ",lan=127.0.0.1:" + std::to_string(kPort) + ",user=admin,pass=secret",
              "--camera", std::string("id=") + kId + ",width=160,height=120,fps=5,gop=5"};
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    dev = hub->getDevice(QString::fromLatin1(kId), QString(), 1, 1, QStringLiteral("127.0.0.1"), kPort);
    dev->m_likeName = QStringLiteral("Front Door");
    ASSERT_TRUE(dev->login(QStringLiteral("admin"), QStringLiteral("secret"), nullptr, false));
    ASSERT_NE(dev->m_handle, nullptr);
    QObject::connect(&handles, &globalData::handleReleased, [this](void *h) {
      if (h == dev->m_handle) ++released;
    });
  }

  void TearDown() override {
    if (dev) hub->freeDevice(dev);
    dev = nullptr;
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
  }

  QJsonObject call(const std::string &cmd, const QJsonObject &args) {
    QJsonObject a = args;
    a.insert(QStringLiteral("id"), QString::fromLatin1(kId));
    const auto r = sim->call(cmd, QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString());
    EXPECT_TRUE(r.ok) << cmd << ": " << r.raw;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.raw)).object();
  }
  QJsonObject state() { return call("camera.state", {}).value("state").toObject(); }
  QJsonArray plans() { return state().value("plans").toObject().value("1").toArray(); }
  QJsonObject osd() { return state().value("osd").toObject().value("1").toObject(); }
  int count(const char *method) {
    return call("camera.stats", {}).value("commands").toObject().value(QLatin1String(method)).toInt();
  }
  void fault(const char *method, int code) {
    call("camera.fault", {{"fault", code ? "cmd-code" : "cmd-answer"}, {"method", method}, {"code", code}});
  }
  static QJsonObject plan(int no, QList<int> week, const char *start, const char *end, int status) {
    QJsonArray w;
    for (int d : week) w.append(d);
    return {{"no", no}, {"week", w}, {"start", start}, {"end", end}, {"status", status}};
  }
  void putPlans(const QJsonArray &list) { call("camera.store", {{"plans", list}}); }

  // A plan dialog shown and loaded (the load runs behind its busy box).
  std::unique_ptr<setRecordPlanDialog> openPlans() {
    auto d = std::make_unique<setRecordPlanDialog>(dev, nullptr);
    d->show();
    EXPECT_TRUE(apptest::waitFor([&] { return d->isLoaded(); }));
    return d;
  }
  // The list header's add button (each row has a "toolButton" of its own).
  static QToolButton *addButton(setRecordPlanDialog *d) {
    for (QToolButton *b : d->findChildren<QToolButton *>(QStringLiteral("toolButton")))
      if (!qobject_cast<recordPlanPart *>(b->parentWidget())) return b;
    return nullptr;
  }
  static QToolButton *switchOf(recordPlanPart *row) { return row->findChild<QToolButton *>(QStringLiteral("toolButton")); }
  static void doubleClick(recordPlanPart *row) {
    apptest::mouse(row, QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
  }

  QTemporaryDir dir;
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  orvaDevice *dev = nullptr;
  int released = 0;
};

struct LoadCase {
  const char *what;
  QJsonArray plans;
  int rows;
  QList<int> numbers;  // the plan number of each row
};

TEST_F(PlansWorld, LoadsZeroToThreePlansByTheirOwnNumbers) {
  const LoadCase cases[] = {
      {"none", {}, 0, {}},
      {"one", {plan(1, {1, 2}, "08:00:00", "09:00:00", 1)}, 1, {1}},
      {"plan 2 alone", {plan(2, {7}, "10:00:00", "11:00:00", 0)}, 1, {2}},
      {"three, listed out of order",
       {plan(3, {3}, "01:00:00", "02:00:00", 0), plan(1, {1}, "03:00:00", "04:00:00", 1),
        plan(2, {5, 1, 3}, "05:00:00", "06:00:00", 0)},
       3,
       {3, 1, 2}},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.what);
    putPlans(c.plans);
    auto d = openPlans();
    ASSERT_EQ(d->rows().size(), c.rows);
    for (int i = 0; i < c.rows; ++i) {
      recordPlanPart *row = d->rows().at(i);
      const QJsonObject p = c.plans.at(i).toObject();
      EXPECT_EQ(row->planNo, c.numbers.at(i));
      EXPECT_EQ(row->startTime.toString(QStringLiteral("HH:mm:ss")), p.value("start").toString());
      EXPECT_EQ(row->enabled, p.value("status").toInt() != 0);
      QList<int> days;
      for (const QJsonValue &v : p.value("week").toArray()) days.append(v.toInt());
      EXPECT_EQ(row->days, days) << "the device's order is kept";
    }
  }
}

TEST_F(PlansWorld, AddsUpToThreeAndRefusesTheFourth) {
  putPlans({plan(2, {6, 7}, "00:00:00", "23:59:59", 1)});
  auto d = openPlans();
  ASSERT_EQ(d->rows().size(), 1);
  // The first free number is 1 (plan 2 is the device's), then 3.
  answerEntry({3, 1}, QTime(7, 0), QTime(8, 0));
  addButton(d.get())->click();
  answerEntry({5}, QTime(20, 0), QTime(22, 30));
  addButton(d.get())->click();
  ASSERT_EQ(d->rows().size(), 3);
  EXPECT_EQ(d->rows().at(1)->planNo, 1);
  EXPECT_EQ(d->rows().at(2)->planNo, 3);
  EXPECT_FALSE(d->rows().at(1)->enabled) << "a new plan starts off";
  const QJsonArray after = plans();
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after.at(0).toObject(), plan(2, {6, 7}, "00:00:00", "23:59:59", 1)) << "plan 2 untouched";
  EXPECT_EQ(after.at(1).toObject(), plan(1, {1, 3}, "07:00:00", "08:00:00", 0));
  EXPECT_EQ(after.at(2).toObject(), plan(3, {5}, "20:00:00", "22:30:00", 0));

  const int sets = count("RecPlanSet");
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), d.get());
  addButton(d.get())->click();  // no entry dialog comes up
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Supports up to 3 plans"));
  EXPECT_EQ(count("RecPlanSet"), sets) << "nothing sent";
  EXPECT_EQ(d->rows().size(), 3);
}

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
  released = 0;
  switchOf(first)->click();
  EXPECT_FALSE(first->enabled);
  EXPECT_EQ(released, 1) << "the worker counted the handle and let it go";
  EXPECT_EQ(handles.useCount(dev->m_handle), 0);
  // Its own number, days in the device's order and times; the other plan untouched.
  EXPECT_EQ(plans().at(0).toObject(), plan(3, {5, 1}, "08:00:00", "18:30:00", 0));
  EXPECT_EQ(plans().at(1).toObject(), plan(1, {6}, "09:00:00", "10:00:00", 0));
  switchOf(first)->click();
  EXPECT_TRUE(first->enabled);
  EXPECT_EQ(plans().at(0).toObject().value("status").toInt(), 1);

  answerEntry({2, 4}, QTime(6, 15, 30), QTime(7, 45));
  doubleClick(d->rows().at(1));
  EXPECT_EQ(d->rows().at(1)->days, (QList<int>{2, 4}));
  EXPECT_EQ(d->rows().at(1)->startTime, QTime(6, 15, 30));
  EXPECT_EQ(plans().at(1).toObject(), plan(1, {2, 4}, "06:15:30", "07:45:00", 0)) << "status kept";
  EXPECT_EQ(plans().at(0).toObject(), plan(3, {5, 1}, "08:00:00", "18:30:00", 1));
}

TEST_F(PlansWorld, RefusedChangesLeaveTheRowsAsTheyWere) {
  putPlans({plan(1, {1}, "08:00:00", "09:00:00", 1)});
  auto d = openPlans();
  fault("RecPlanSet", 7);
  recordPlanPart *row = d->rows().at(0);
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
  EXPECT_EQ(row->timeText(), QStringLiteral("08:00:00 - 09:00:00"));
}

TEST_F(PlansWorld, AnUnreadableTimeIsRefusedNotSentBlank) {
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
  fault("RecPlanGet", 9);
  QString text;
  answerMessage(&text);
  setRecordPlanDialog d(dev, nullptr);
  d.show();
  ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded() && !d.isVisible(); }));
  EXPECT_EQ(text, QStringLiteral("Failed to load record plan config"));
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_TRUE(d.rows().isEmpty());
}

// ---- OSD ----

std::unique_ptr<setosddlg> openOsd(orvaDevice *dev) {
  auto d = std::make_unique<setosddlg>(dev, nullptr);
  d->show();
  EXPECT_TRUE(apptest::waitFor([&] { return d->loads() > 0; }));
  return d;
}

void save(setosddlg *d, QString *message) {
  answerMessage(message);
  d->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
}

TEST_F(PlansWorld, OsdSaveKeepsCustomStringsAndUneditedFields) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1}, {"show_name_x", 63}, {"show_name_y", 7},
                                            {"datetime_show", 1}, {"show_datetime_x", 50}, {"show_datetime_y", 100},
                                            {"show_format", 3}, {"hour_format", 1}, {"show_week", 0},
                                            {"datetime_attr", 1}, {"custom1_show", 1},
                                            {"show_custom1_str", QString::fromUtf8("门口 Gate")},
                                            {"show_custom1_x", 4}, {"show_custom1_y", 90}, {"custom2_show", 1},
                                            {"show_custom2_str", "Second"}, {"show_custom2_x", 60},
                                            {"show_custom2_y", 80}}}});
  const QJsonObject before = osd();
  auto d = openOsd(dev);
  EXPECT_TRUE(d->findChild<QCheckBox *>(QStringLiteral("checkBox"))->isChecked());
  EXPECT_EQ(d->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), 3);
  EXPECT_TRUE(d->findChild<QRadioButton *>(QStringLiteral("radioButton_2"))->isChecked());
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd(), before) << "a save without edits changes nothing (63 % stays 63 %, custom strings stay)";

  // Edit the week day only: that field changes, nothing else.
  d->findChild<QRadioButton *>(QStringLiteral("radioButton_3"))->click();
  save(d.get(), &message);
  QJsonObject expect = before;
  expect.insert(QStringLiteral("16"), 1);  // show_week
  EXPECT_EQ(osd(), expect);
}

TEST_F(PlansWorld, OsdPositionsAtTheEdgesRoundTrip) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1}, {"show_name_x", 100}, {"show_name_y", 100},
                                            {"datetime_show", 1}, {"show_datetime_x", 0}, {"show_datetime_y", 0},
                                            {"show_format", 0}}}});
  auto d = openOsd(dev);
  setosdtimeandname_xy *p = d->previewWidget();
  QWidget *name = p->nameBox();
  ASSERT_TRUE(name->isVisible());
  EXPECT_TRUE(p->area()->rect().contains(name->geometry())) << "a 100 % box lies inside and can be grabbed";
  // Drag the name box to the left by a quarter of its travel, the time box past the far corner.
  const QPoint grab = p->area()->mapTo(p, name->pos() + QPoint(20, 10));
  apptest::mouse(p, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseMove, grab - QPoint(61, 0), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseButtonRelease, grab - QPoint(61, 0), Qt::LeftButton, Qt::NoButton);
  const QPoint tgrab = p->area()->mapTo(p, p->timeBox()->pos() + QPoint(5, 5));
  apptest::mouse(p, QEvent::MouseButtonPress, tgrab, Qt::LeftButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseMove, tgrab + QPoint(900, 900), Qt::NoButton, Qt::LeftButton);
  apptest::mouse(p, QEvent::MouseButtonRelease, tgrab + QPoint(900, 900), Qt::LeftButton, Qt::NoButton);
  QString message;
  save(d.get(), &message);
  const QJsonObject o = osd();
  EXPECT_EQ(o.value("2").toInt(), 75);   // (243 - 61) / 243
  EXPECT_EQ(o.value("3").toInt(), 100);
  EXPECT_EQ(o.value("12").toInt(), 100) << "a drag reaches 100 %";
  EXPECT_EQ(o.value("13").toInt(), 100);
}

TEST_F(PlansWorld, OsdFormatWithoutANameIsKept) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 0}, {"datetime_show", 0}, {"show_format", 7},
                                            {"hour_format", 0}}}});
  auto d = openOsd(dev);
  auto *combo = d->findChild<QComboBox *>(QStringLiteral("comboBox"));
  EXPECT_EQ(combo->currentIndex(), -1);
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("14").toInt(), 7) << "the time is off: its format stays the device's";

  // Shown with that format: the editor asks for a format instead of sending one it cannot.
  d->findChild<QCheckBox *>(QStringLiteral("checkBox_2"))->click();
  EXPECT_TRUE(d->previewWidget()->timeBox()->isVisible());
  const int sets = count("SetOsd");
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Please choose a time format"));
  EXPECT_EQ(count("SetOsd"), sets);
  combo->setCurrentIndex(2);
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info successful!"));
  EXPECT_EQ(osd().value("10").toInt(), 1);
  EXPECT_EQ(osd().value("14").toInt(), 2);
}

TEST_F(PlansWorld, OsdFailuresAreShown) {
  auto d = openOsd(dev);
  fault("SetOsd", 4);
  QString message;
  save(d.get(), &message);
  EXPECT_EQ(message, QStringLiteral("Settings OSD Info failed!"));
  EXPECT_TRUE(d->isVisible()) << "stays open";
  fault("GetOsd", 4);
  answerMessage(&message);
  d->hide();
  d->show();  // every show loads
  ASSERT_TRUE(apptest::waitFor([&] { return d->loads() == 2 && !d->isVisible(); }));
  EXPECT_EQ(message, QStringLiteral("Failed to load osd settings"));
}

TEST_F(PlansWorld, CompactOsdFormTakesCustomStringsUpToTheDevicesLimit) {
  call("camera.store", {{"osd", QJsonObject{{"chan_name_show", 1}, {"show_name_x", 10}, {"show_name_y", 20},
                                            {"datetime_show", 1}, {"show_datetime_x", 30}, {"show_datetime_y", 40},
                                            {"show_format", 9}, {"custom1_show", 1},
                                            {"show_custom1_str", QString::fromUtf8("大门")}, {"show_custom1_x", 5},
                                            {"show_custom1_y", 95}, {"custom2_show", 0}}}});
  setOsdDialog d(dev, nullptr);
  d.show();
  ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded(); }));
  auto *text1 = d.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
  auto *text2 = d.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"));
  EXPECT_EQ(text1->text(), QString::fromUtf8("大门"));
  EXPECT_EQ(d.findChild<QSpinBox *>(QStringLiteral("spinBox_6"))->value(), 95);
  EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("comboBox"))->currentIndex(), -1);

  struct Case {
    const char *what;
    QString text;
    bool taken;
  } cases[] = {
      {"14 three-byte characters and two letters: 44 bytes", QString::fromUtf8("一二三四五六七八九十一二三四") + "ab", true},
      {"15 three-byte characters: 45 bytes", QString::fromUtf8("一二三四五六七八九十一二三四五"), false},
      {"45 letters", QString(45, QLatin1Char('x')), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    text2->setMaxLength(100);  // typed or pasted past the edit's own limit
    text2->setText(c.text);
    orva_getosd_rsp o{};
    QWidget *tooLong = nullptr;
    EXPECT_EQ(d.recordToSave(&o, &tooLong), c.taken);
    EXPECT_EQ(tooLong, c.taken ? nullptr : static_cast<QWidget *>(text2));
  }
  const int sets = count("SetOsd");
  QToolTip::showText(QPoint(0, 0), QStringLiteral("-"), &d);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(QToolTip::text(), QStringLiteral("String is too long"));
  EXPECT_EQ(count("SetOsd"), sets) << "nothing sent";

  // A format with no name here is asked for while the time is shown.
  text2->setText(QStringLiteral("Second line"));
  d.findChild<QGroupBox *>(QStringLiteral("groupBox_4"))->setChecked(true);
  QString message;
  answerMessage(&message);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(message, QStringLiteral("Please choose a time format"));
  d.findChild<QGroupBox *>(QStringLiteral("groupBox_2"))->setChecked(false);
  d.findChild<QPushButton *>(QStringLiteral("pushButton_2"))->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  const QJsonObject o = osd();
  EXPECT_EQ(o.value("21").toString(), QString::fromUtf8("大门"));
  EXPECT_EQ(o.value("30").toInt(), 1);
  EXPECT_EQ(o.value("31").toString(), QStringLiteral("Second line"));
  EXPECT_EQ(o.value("10").toInt(), 0);
  EXPECT_EQ(o.value("14").toInt(), 9) << "the device's format stays";
}

}  // namespace
