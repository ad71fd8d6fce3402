// The world of the plan and OSD editor tests: the camera-plus-recorder world of
// tests/common/camworld.h (small, slow streams), the session hub, the camera logged in
// over the LAN road, and helpers that answer the editors' modal dialogs and read the
// camera's state back.
#pragma once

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
#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "orva/device_api.h"
#include "settings/osd/setosddialog.h"
#include "settings/osd/setosddlg.h"
#include "settings/osd/setosdtimeandname_xy.h"
#include "settings/plans/addrecordplandialog.h"
#include "settings/plans/recordplanpart.h"
#include "settings/plans/setrecordplandialog.h"
#include "simprocess.h"

namespace planworld {

inline constexpr unsigned short kPort = orvatest::camworld::kCamPort;
inline constexpr const char *kId = orvatest::camworld::kCam;
// The recorder beside the camera (found on the LAN: device type 100).
inline constexpr unsigned short kNvrPort = orvatest::camworld::kNvrPort;
inline constexpr const char *kNvrId = orvatest::camworld::kNvr;

// Runs fn on the first modal dialog of type T that comes up (inside its exec()).
template <class T>
inline void whenDialog(std::function<void(T *)> fn) {
  auto *timer = new QTimer;
  auto *clock = new QElapsedTimer;
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, fn] {
    T *w = qobject_cast<T *>(QApplication::activeModalWidget());
    if ((w && w->isVisible()) || clock->elapsed() > orvatest::kHangMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      if (w)
        fn(w);
      else
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " appeared";
    }
  });
  timer->start(5);
}

// Fills the entry dialog and presses "OK" (or "Cancel" when ok is false).
inline void answerEntry(QList<int> days, QTime start, QTime end, bool ok = true) {
  whenDialog<addRecordPlanDialog>([=](addRecordPlanDialog *d) {
    for (int day = 1; day <= 7; ++day)
      if (d->isDaySelected(day) != days.contains(day)) d->dayButton(day)->click();
    d->findChild<QTimeEdit *>(QStringLiteral("timeEdit"))->setTime(start);
    d->findChild<QTimeEdit *>(QStringLiteral("timeEdit_2"))->setTime(end);
    d->findChild<QPushButton *>(ok ? QStringLiteral("pushButton") : QStringLiteral("pushButton_2"))->click();
  });
}

// Closes the next message box, keeping its text.
inline void answerMessage(QString *text) {
  whenDialog<QMessageBox>([text](QMessageBox *m) {
    *text = m->text();
    m->accept();
  });
}

class PlansWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    orvatest::camworld::Options w;
    w.camera = {160, 120, 5, 5};
    w.recorder = {160, 120, 5, 5, 4};
    w.extra = simExtra;
    sim = std::make_unique<orvatest::SimProcess>(orvatest::camworld::options(w));
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    ASSERT_NO_FATAL_FAILURE(loginCamera());
    QObject::connect(&handles, &globalData::handleReleased, [this](void *h) {
      if (dev && h == dev->m_handle) ++released;
    });
  }

  // The camera on the LAN road, logged in.
  void loginCamera() {
    dev = hub->getDevice(QString::fromLatin1(kId), QString(), 1, 1, QString::fromLatin1(orvatest::camworld::kHost),
                         kPort);
    dev->m_likeName = QStringLiteral("Front Door");
    ASSERT_TRUE(dev->login(QString::fromLatin1(orvatest::camworld::kUser),
                           QString::fromLatin1(orvatest::camworld::kPass), nullptr, false));
    ASSERT_NE(dev->m_handle, nullptr);
  }

  void TearDown() override {
    if (dev) hub->freeDevice(dev);
    dev = nullptr;
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
  }

  QJsonObject call(const std::string &cmd, const QJsonObject &args, const char *id = kId) {
    QJsonObject a = args;
    a.insert(QStringLiteral("id"), QString::fromLatin1(id));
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
  static QToolButton *switchOf(recordPlanPart *row) {
    return row->findChild<QToolButton *>(QStringLiteral("toolButton"));
  }
  static void doubleClick(recordPlanPart *row) {
    apptest::mouse(row, QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
  }

  std::vector<std::string> simExtra;  // more orva-sim arguments, set before SetUp
  QTemporaryDir dir;
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  orvaDevice *dev = nullptr;
  int released = 0;
};

}  // namespace planworld
