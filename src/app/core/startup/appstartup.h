// The steps of the program's start-up that main() puts together, each testable alone.
#pragma once

#include <QFont>
#include <QString>
#include <functional>

class QTranslator;
class appSettings;
class singleInstanceGuard;

// The application-wide style sheet of message boxes, input dialogs and tool tips.
QString applicationStyleSheet();
// The application font: `base` with the family "微软雅黑" at 12 points.
QFont applicationFont(const QFont &base);
// Maps the Windows and macOS face names the forms use to the installed CJK face.
void installFontSubstitutions();
// The face those names resolve to.
QString cjkFamily();

// Loads ":/lan_zh_CN.qm" when the store's "LanguageType" is absent or exactly
// "Chinese_s"; true when the Chinese catalogue was loaded.
bool loadApplicationCatalogue(QTranslator &translator, const appSettings &settings);
// Loads Qt's own Chinese catalogue (":/qt_zh_CN.qm") with the Chinese language only, so an
// English window's standard buttons read "OK" and "Cancel"; true when it was loaded.
bool loadQtCatalogue(QTranslator &translator, const appSettings &settings);
// A language asked for at start-up (the environment's ORVA_APP_LANGUAGE: "English", or
// "Chinese" / "Chinese_s") becomes the store's "LanguageType", as the system settings'
// choice would; empty or anything else changes nothing. True when the store was changed.
bool applyStartLanguage(appSettings &settings, const QByteArray &asked);

// The program after its set-up: the login window, the main window's loop and the end
// of the process. Returns the process status.
struct lifecycleSteps {
  std::function<int()> runLogin;  // the login window's exec() result
  std::function<int()> runMain;   // shows the main window, runs the loop; its result
};
int runLifecycle(const lifecycleSteps &steps, singleInstanceGuard *guard);
