// The parameter page, the three single-purpose pages and the time, Wi-Fi and LAN dialogs
// on a real X server in English and in Chinese, loaded from the camera of
// tests/common/camworld.h. Screenshots are kept under <build>/test-artifacts/settings/pages;
// every text is drawn from real glyphs and fits its widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTranslator>
#include <functional>
#include <memory>
#include <string>

#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "orva/device_api.h"
#include "screenshotkit.h"
#include "settings/devicetimecfg.h"
#include "settings/lanset.h"
#include "settings/setwificfg.h"
#include "settings/smallpages.h"
#include "settings/somesettingcfg.h"
#include "simprocess.h"
#include "testsupport.h"

using namespace screenshotkit;

namespace {

// Flushes pending events, then waits until no top-level loadingWidget2 is visible. The second
// processEvents lets the paints queued by its closing run before a shot is taken.
void settle() {
  QCoreApplication::processEvents();
  apptest::waitFor([] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (qobject_cast<loadingWidget2 *>(w) && w->isVisible()) return false;
    return true;
  });
  QCoreApplication::processEvents();
}

// One simulated camera serves every page. The device logs in once, each page is built anew per
// language, and every shot is saved as <lang>_<name>.png.
TEST(SettingsPagesScreens, EveryPageAndDialogInBothLanguages) {
  namespace world = orvatest::camworld;
  world::Options w;
  w.camera = {160, 120, 25, 25};
  orvatest::SimProcess sim(world::options(w));
  ASSERT_TRUE(sim.start()) << sim.error();
  // The library is initialised before any device is made and uninitialised last, after the device
  // and hub are gone.
  ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
  globalData handles;
  auto hub = std::make_unique<camsData>(nullptr, false);
  orvaDevice *dev = hub->getDevice(QString::fromLatin1(world::kCam), QString(), 1, 1, QString::fromLatin1(world::kHost),
                                   world::kCamPort);
  {
    // The host widget only has to outlive the login call; the block destroys it right after.
    QWidget host;
    ASSERT_TRUE(dev->login(QString::fromLatin1(world::kUser), QString::fromLatin1(world::kPass), &host, false));
  }
  const QDir out(QString::fromStdString(orvatest::artifactDir("settings/pages")));

  for (bool chinese : {false, true}) {
    SCOPED_TRACE(chinese ? "Chinese" : "English");
    const QString lang = QLatin1String(chinese ? "zh" : "en");
    // Both translators live on the loop's stack, so they are removed at the end of each pass
    // before they are destroyed. The next pass then installs its own.
    QTranslator app, qt;
    ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));

    // Shows the widget, waits for loading to end, grabs it, checks its texts against the grabbed
    // image, and saves the file under the language prefix.
    auto shot = [&](QWidget *w, const char *name) {
      w->show();
      settle();
      // The busy box over the window went away: have the whole window drawn anew.
      w->repaint();
      const QImage image = shoot(w);
      checkTexts(w, image);
      EXPECT_TRUE(image.save(out.filePath(lang + QLatin1Char('_') + QLatin1String(name) + QStringLiteral(".png"))));
    };
    {
      someSettingCFG page(dev, nullptr);
      // Each side is the larger of the page's minimum size hint and 620×480.
      page.resize(page.minimumSizeHint().expandedTo(QSize(620, 480)));
      shot(&page, "parameter_page");
      // The check runs after the shot, so the page has finished loading when radioButton_5 is
      // expected on screen.
      EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("radioButton_5"))->isVisible());
    }
    {
      deviceTimeCFG dialog(dev, nullptr);
      shot(&dialog, "time_dialog");
    }
    {
      setWifiCFG dialog(dev, nullptr);
      shot(&dialog, "wifi_dialog");
    }
    {
      lanSet dialog(dev, nullptr);
      shot(&dialog, "lan_dialog");
    }
    {
      flipScreenSetting flip(dev, nullptr);
      shot(&flip, "flip_page");
      powerfrequencySet freq(dev, nullptr);
      shot(&freq, "frequency_page");
      InitializationCFG init(dev, nullptr);
      shot(&init, "initialization_page");
    }
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&app);
  }
  // The device is returned to the hub before the hub is destroyed; reversing these would leave the
  // device outliving its owner.
  hub->freeDevice(dev);
  hub.reset();
  COrvaLIB_OrvaVideoUnInit();
}

}  // namespace
