// Orvane CMS: one instance per user; settings, look and catalogues; the login window;
// the main window's event loop. The loop's result is the process status, 123 restarts.
#include <QApplication>
#include <QDebug>
#include <QTextCodec>
#include <QTranslator>

#include "automation/automation.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/kit/applog.h"
#include "core/kit/loadingwidget.h"
#include "core/kit/textfit.h"
#include "core/startup/appinfo.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "core/startup/platformsettings.h"
#include "core/startup/programend.h"
#include "core/startup/quitsignals.h"
#include "core/startup/singleinstance.h"
#include "library/mediarepair.h"
#include "login/loginwindow.h"
#include "shell/endsessions.h"
#include "shell/featureanswers.h"
#include "shell/mainwindow.h"

int main(int argc, char **argv) {
  QApplication app(argc, argv);

  singleInstanceGuard guard;
  // A copy started by a restart waits for its predecessor to let the guard go.
  const int handoverMs = takeRestartHandoverWait();
  if (handoverMs > 0) qCInfo(lcStartup) << "waiting for the previous copy to end";
  if (!guard.acquire(handoverMs)) {
    guard.sendMessage(QStringLiteral("raies"), 5000);
    return 0;
  }

  // SIGTERM, SIGINT and SIGHUP end the program as its close button does.
  installQuitSignals(&app);

  // What one feature opens of another.
  answerFeatureAsks();

  // Test-only remote control; nothing listens unless ORVA_AUTOMATION names a socket.
  automationServer::startFromEnvironment(&app);

  QApplication::setApplicationName(QString::fromLatin1(orva::app::kDisplayName));
  QApplication::setQuitOnLastWindowClosed(false);
  auto *inputFilter = new ignoreUserInputFilter(&app);
  app.installEventFilter(inputFilter);
  // Texts that do not fit their widget (a translation, most often) widen it instead of being cut.
  app.installEventFilter(new textFitFilter(&app));

  installFontSubstitutions();
  QApplication::setFont(applicationFont(QApplication::font()));
  app.setStyleSheet(applicationStyleSheet());
  QTextCodec::setCodecForLocale(QTextCodec::codecForName("utf8"));

  QTranslator appTranslator;
  appSettings settings;
  applyLogRules(settings);
  // The platform library's settings, before anything starts the library.
  platformSettings::apply(settings);
  applyStartLanguage(settings, qgetenv("ORVA_APP_LANGUAGE"));
  loadApplicationCatalogue(appTranslator, settings);
  QApplication::installTranslator(&appTranslator);
  QTranslator qtTranslator;
  loadQtCatalogue(qtTranslator, settings);
  QApplication::installTranslator(&qtTranslator);

  // Both live as long as the process.
  new globalData;
  auto *hub = new camsData;
  // Recordings a killed or crashed run left unfinished are completed in the background.
  recordingRepairAtStart repair(hub->getVideoPath());

  // A second start's "raies" reaches the guard, and nothing here acts on it.
  loginWindow login(hub, nullptr);

  lifecycleSteps steps;
  steps.runLogin = [&] { return login.exec(); };
  steps.runMain = [&] {
    int result = 0;
    {
      mainWindow window(hub, nullptr);
      window.show();
      result = app.exec();
    }
    // The screens are gone (their streams stopped first): the sessions are cleaned before
    // the process ends.
    endSessions(hub);
    return result;
  };
  return runLifecycle(steps, &guard);
}
