// The settings dialogs and pages on a real X server in English and Chinese, against
// orva-sim: every page shown with its loaded values, screenshots kept under
// <build>/test-artifacts/settings/shell, and every text drawn with its glyphs and fitting.
#include <QActionGroup>
#include <QDir>
#include <QInputDialog>
#include <QStackedWidget>
#include <QTranslator>

#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "screenshotkit.h"
#include "settings/configdevicedialog.h"
#include "settings/configdevicedialog2.h"
#include "settings/devicerename.h"
#include "settings/settingsthreads.h"
#include "settings/storagecfg.h"
#include "shellworld.h"
#include "ui_configdevicedialog2.h"

namespace {

using namespace shellworld;
using namespace screenshotkit;

// The bool parameter picks the language: false runs in English, true in Chinese. The translators
// are installed before World::SetUp, so the sign-in and every dialog built in the test already use
// that language. TearDown removes them only after World::TearDown has run.
class ShellScreens : public World, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    chinese = GetParam();
    lang = QLatin1String(chinese ? "zh" : "en");
    // The two translator members are handed over here and stay in use until TearDown removes them.
    // ASSERT_NO_FATAL_FAILURE ends SetUp early if installing them failed, so World::SetUp never
    // runs half-configured.
    ASSERT_NO_FATAL_FAILURE(useLanguage(chinese, app, qt));
    out = QDir(QString::fromStdString(orvatest::artifactDir("settings/shell")));
    World::SetUp();
  }
  void TearDown() override {
    World::TearDown();
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&app);
  }
  // Waits until nothing is busy over `top`, then keeps and checks its picture.
  void keep(QWidget *top, const QString &name) {
    // This first waits until no other modal widget is on top of `top`, so busy indicators and
    // pop-ups are gone before the picture is taken. The picture is saved as "<lang>_<name>.png",
    // for example "zh_settings_security.png".
    ASSERT_TRUE(apptest::waitFor(
        [&] { return QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == top; }));
    const QImage shot = shoot(top);
    EXPECT_TRUE(shot.save(out.filePath(lang + QLatin1Char('_') + name + QStringLiteral(".png"))));
    SCOPED_TRACE(name.toStdString());
    // Each visible text must have no missing glyphs and must not be clipped. It must also leave
    // more than 3 inked pixels inside its widget's rectangle, which is mapped into `top`'s
    // coordinates so it matches the screenshot.
    for (auto &[widget, text] : visibleTexts(top)) {
      EXPECT_EQ(missingGlyphs(text, widget->font()).toStdString(), "")
          << "empty boxes in \"" << text.toStdString() << "\"";
      EXPECT_EQ(clipped(widget).toStdString(), "") << "\"" << text.toStdString() << "\" does not fit";
      const QRect r(widget->mapTo(top, QPoint(0, 0)), widget->size());
      EXPECT_GT(inkPixels(shot, r), 3) << "no ink for \"" << text.toStdString() << "\"";
    }
  }
  // Joins every visible text with '|' into one string. Callers search it for a phrase and also
  // print it when a check fails.
  QString allTexts(QWidget *top) {
    QString all;
    for (auto &[widget, text] : visibleTexts(top)) all += text + QLatin1Char('|');
    return all;
  }

  bool chinese = false;
  QString lang;
  QTranslator app, qt;
  QDir out;
};

TEST_P(ShellScreens, EveryPageInBothLanguages) {
  orvaDevice *cam = camera(true);
  ASSERT_TRUE(cam->m_connected);
  // The camera's alarm state is set before the dialog opens. The wait on the GetAlarm count then
  // makes sure the security page has asked for these values before its picture is kept.
  ok("camera.alarm", "{\"id\":" + jsonQuote(kCamera) + ",\"alarm\":[2,3,0,0,0,0]}");
  {
    configDeviceDialog2 dialog(cam, nullptr);
    dialog.show();
    ASSERT_TRUE(apptest::waitFor([&] { return cameraCommands("GetAlarm") > 0; }));
    keep(&dialog, QStringLiteral("settings_security"));
    // The Chinese motion-detection label must appear exactly when the run is Chinese, which shows
    // the translation actually reached the dialog.
    EXPECT_EQ(allTexts(&dialog).contains(QString::fromUtf8("移动侦测")), chinese) << allTexts(&dialog).toStdString();
    dialog.form()->toolButton_3->click();
    keep(&dialog, QStringLiteral("settings_parameter"));
    // The name question of a rename.
    apptest::whenModal(
        [&](QWidget *w) {
          keep(w, QStringLiteral("settings_rename"));
          static_cast<QDialog *>(w)->reject();
        },
        &dialog);
    dialog.on_toolButton_5_clicked();
  }
  {
    // This is an owned account device whose cloud record carries total_days and one service entry.
    // The cloud's view of that record is what the following pages load.
    orvaDevice *own = accountDevice(
        "ORVSHOT1", kUser,
        R"("total_days":3,"services":[{"service_type":4,"service_arg":"","service_value":1,"expire_time":0}])");
    own->m_connected = true;  // shows the switch's state as the cloud has it
    configDeviceDialog2 dialog(own, nullptr);
    dialog.show();
    // The picture is kept only after the dialog reports exactly one notification shown.
    ASSERT_TRUE(apptest::waitFor([&] { return dialog.notificationShown() == 1; }));
    keep(&dialog, QStringLiteral("settings_account_device"));
    {
      AlarmStorageServiceCFG storage(own, &dialog);
      storage.show();
      ASSERT_TRUE(apptest::waitFor([&] { return storage.periodCode() == 3; }));
      keep(&storage, QStringLiteral("alarm_storage"));
    }
    // The connected flag set above is cleared, and the dialog is hidden, before the hub frees the
    // device the dialog still points at.
    own->m_connected = false;
    dialog.hide();
    hub.freeDevice(own);
  }
  {
    configDeviceDialog dialog(cam, nullptr);
    dialog.show();
    const char *names[] = {"four_page_basic", "four_page_security", "four_page_parameter", "four_page_storage"};
    const QList<QAction *> tabs = dialog.tabs()->actions();
    // Exactly four tabs are required, so that each triggered tab lines up with its entry in
    // `names`.
    ASSERT_EQ(tabs.size(), 4);
    for (int i = 0; i < 4; ++i) {
      tabs[i]->trigger();
      keep(&dialog, QString::fromLatin1(names[i]));
    }
  }
  // The camera is logged out and then freed from the hub at the end of the test.
  cam->unLogin();
  hub.freeDevice(cam);
}

INSTANTIATE_TEST_SUITE_P(Languages, ShellScreens, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Chinese" : "English"; });

}  // namespace
