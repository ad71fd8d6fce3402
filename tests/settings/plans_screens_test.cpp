// The plan editor with three plans, its entry dialog and the OSD editor on a real X server
// in English and in Chinese, against the camera of tests/common/camworld.h. Screenshots are kept under
// <build>/test-artifacts/settings/plans; every text is drawn from real glyphs and fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>

#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/textfit.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "orva/device_api.h"
#include "screenshotkit.h"
#include "settings/osd/setosddialog.h"
#include "settings/osd/setosddlg.h"
#include "settings/configdevicedialog2.h"
#include "settings/somesettingcfg.h"
#include "settings/plans/addrecordplandialog.h"
#include "settings/plans/setrecordplandialog.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace screenshotkit;

namespace {

// The parameter is true for the Chinese run and false for the English one; the name generator at
// the bottom turns it into "Chinese" or "English" in the test names.
class PlanScreens : public ::testing::TestWithParam<bool> {};

TEST_P(PlanScreens, PlanEditorEntryAndOsd) {
  const bool chinese = GetParam();
  // The language code prefixes every screenshot file name, so the two runs write "en_plans.png"
  // and "zh_plans.png" side by side in the same folder.
  const QString lang = QLatin1String(chinese ? "zh" : "en");
  // Both translators live on this test's stack, so they are removed at the end of the test before
  // they go out of scope.
  QTranslator app, qt;
  ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
  // The static initialiser runs once per process, so both parameter runs share one filter and it
  // is never installed on qApp twice; qApp is its parent and owns it.
  static textFitFilter *fit = [] {
    auto *f = new textFitFilter(qApp);
    qApp->installEventFilter(f);
    return f;
  }();
  Q_UNUSED(fit)
  const QDir out(QString::fromStdString(orvatest::artifactDir("settings/plans")));

  namespace world = orvatest::camworld;
  world::Options w;
  w.camera = {320, 240, 25, 25};
  orvatest::SimProcess sim(world::options(w));
  ASSERT_TRUE(sim.start()) << sim.error();
  ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  QTemporaryDir dir;
  globalData handles;
  {
    camsData hub(nullptr, false);
    hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub.m_videoPath = dir.filePath(QStringLiteral("videos"));
    orvaDevice *dev = hub.getDevice(QString::fromLatin1(world::kCam), QString(), 1, 1,
                                    QString::fromLatin1(world::kHost), world::kCamPort);
    // The device's name is set in the run's script, so any text built from it appears in the
    // screenshots in that language.
    dev->m_likeName = chinese ? QString::fromUtf8("前门") : QStringLiteral("Front Door");
    ASSERT_TRUE(dev->login(QString::fromLatin1(world::kUser), QString::fromLatin1(world::kPass), nullptr, false));
    // Three plans with different day sets, both status values and a full-day range, so the list
    // shows enabled and disabled rows together.
    const QJsonArray plans{
        QJsonObject{
            {"no", 1}, {"week", QJsonArray{1, 2, 3, 4, 5}}, {"start", "08:00:00"}, {"end", "18:30:00"}, {"status", 1}},
        QJsonObject{{"no", 2}, {"week", QJsonArray{6, 7}}, {"start", "00:00:00"}, {"end", "23:59:59"}, {"status", 0}},
        QJsonObject{{"no", 3}, {"week", QJsonArray{3}}, {"start", "21:00:00"}, {"end", "23:00:00"}, {"status", 1}}};
    // The plans are stored in the simulated camera before any editor opens, so the editor's load
    // reads these three and nothing else.
    ASSERT_TRUE(sim.call("camera.store", QJsonDocument(QJsonObject{{"id", world::kCam}, {"plans", plans}})
                                             .toJson(QJsonDocument::Compact)
                                             .toStdString())
                    .ok);
    {
      configDeviceDialog2 host(dev, nullptr);
      // Each editor gets the someSettingCFG page inside a configDeviceDialog2 as its parent; if
      // the page is not found, the editor is shown with no parent.
      QWidget *page = host.findChild<someSettingCFG *>();
      setRecordPlanDialog d(dev, page);
      d.move(40, 40);
      d.show();
      // The load runs behind a busy box, so the shot is taken only once it has finished; otherwise
      // the list would still be empty.
      ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded(); }));
      ASSERT_EQ(d.rows().size(), 3);
      const QImage shot = shoot(&d);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_plans.png"))));
      checkTexts(&d, shot);
    }
    {
      configDeviceDialog2 host(dev, nullptr);
      QWidget *page = host.findChild<someSettingCFG *>();
      QList<int> days{1, 3, 5};
      QTime start(8, 0), end(18, 30);
      // The entry dialog takes its days and times in the constructor, so it has nothing to load
      // and can be shot at once.
      addRecordPlanDialog d(days, start, end, page);
      d.move(40, 40);
      d.show();
      const QImage shot = shoot(&d);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_plan_entry.png"))));
      checkTexts(&d, shot);
    }
    {
      configDeviceDialog2 host(dev, nullptr);
      QWidget *page = host.findChild<someSettingCFG *>();
      setosddlg d(dev, page);
      d.move(40, 40);
      d.show();
      // The OSD editor reports how many loads have finished; one is enough for its fields to hold
      // the camera's values.
      ASSERT_TRUE(apptest::waitFor([&] { return d.loads() > 0; }));
      const QImage shot = shoot(&d);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_osd.png"))));
      checkTexts(&d, shot);
    }
    {
      // The compact OSD dialog is shown with no host page as its parent.
      setOsdDialog d(dev, nullptr);
      d.move(40, 40);
      d.show();
      ASSERT_TRUE(apptest::waitFor([&] { return d.isLoaded(); }));
      const QImage shot = shoot(&d);
      EXPECT_TRUE(shot.save(out.filePath(lang + QStringLiteral("_osd_compact.png"))));
      checkTexts(&d, shot);
    }
    // The device is freed while the hub that handed it out still exists.
    hub.freeDevice(dev);
  }
  COrvaLIB_OrvaVideoUnInit();
  // An installed translator left behind would point at a destroyed object once this test returns.
  QCoreApplication::removeTranslator(&app);
  QCoreApplication::removeTranslator(&qt);
}

// Without the generator the two runs would be named by index only.
INSTANTIATE_TEST_SUITE_P(Languages, PlanScreens, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Chinese" : "English"); });

}  // namespace
