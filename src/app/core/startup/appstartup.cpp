/*
 * Builds the pieces main() assembles at start-up: the shared style sheet and font, face
 * substitutions toward one CJK family, the two Chinese translation catalogues, a language override
 * applied to the settings store, and the login-then-main-window lifecycle. The catalogue loaders
 * and applyStartLanguage share the store's language entry, so the override has to be applied
 * before the catalogues are loaded for it to count. runLifecycle frees the single-instance guard
 * and starts a new copy only when the main window's loop returns the restart status.
 */
#include "core/startup/appstartup.h"

#include <QDebug>
#include <QDialog>
#include <QFontDatabase>
#include <QTranslator>

#include "core/kit/applog.h"
#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "core/startup/singleinstance.h"

QString applicationStyleSheet() {
  return QString::fromUtf8(
      "QInputDialog QWidget, QMessageBox QWidget{font-size: 12pt;color:#666666}"
      "QInputDialog QPushButton, QMessageBox QPushButton {border: 1px solid #d1d1d1;background-color:  "
      "#d1d1d1;border-radius: 3px;padding: 4 4px;font: 100 12pt \"微软雅黑\";min-width: 80px;color : "
      "rgb(110,110,110);}"
      "QInputDialog QPushButton:enabled,QMessageBox QPushButton:enabled{border: 1px solid "
      "#d1d1d1;background-color:  #d1d1d1;font: 100 12pt \"微软雅黑\";}"
      "QToolTip{font-size: 14pt;background-color:white;color:#888888}");
}

QFont applicationFont(const QFont &base) {
  QFont f = base;
  f.setFamily(QString::fromUtf8("微软雅黑"));
  f.setPointSize(12);
  return f;
}

QString cjkFamily() {
  static const QString preferred = QStringLiteral("Noto Sans CJK SC");
  return preferred;
}

// When a requested face from this list is not available, Qt tries cjkFamily() in its place, so
// forms and style sheets naming these faces still draw with one installed family.
void installFontSubstitutions() {
  const char *faces[] = {"微软雅黑", "Microsoft YaHei", "华文细黑", "STXihei", "SimSun",
                         "宋体",     "SimHei",          "黑体",     "Aharoni", "Bauhaus 93"};
  for (const char *face : faces) QFont::insertSubstitution(QString::fromUtf8(face), cjkFamily());
}

bool loadApplicationCatalogue(QTranslator &translator, const appSettings &settings) {
  // A non-Chinese language returns false without touching the translator. A load failure is only
  // logged, so the program goes on with untranslated texts.
  if (!settings.languageIsChinese()) return false;
  const bool ok = translator.load(QStringLiteral(":/lan_zh_CN.qm"));
  if (!ok) qCWarning(lcStartup) << "the Chinese catalogue is missing; English texts are shown";
  return ok;
}

bool loadQtCatalogue(QTranslator &translator, const appSettings &settings) {
  if (!settings.languageIsChinese()) return false;
  const bool ok = translator.load(QStringLiteral(":/qt_zh_CN.qm"));
  if (!ok) qCWarning(lcStartup) << "Qt's Chinese catalogue is missing";
  return ok;
}

// Example: "English" stores settingsKey::EnglishValue and returns true. "chinese" matches neither
// spelling, so it logs a warning, returns false and leaves the store unchanged.
bool applyStartLanguage(appSettings &settings, const QByteArray &asked) {
  if (asked.isEmpty()) return false;
  QString value;
  if (asked == "English")
    value = QLatin1String(settingsKey::EnglishValue);
  else if (asked == "Chinese" || asked == settingsKey::ChineseValue)
    value = QLatin1String(settingsKey::ChineseValue);
  if (value.isEmpty()) {
    qCWarning(lcStartup) << "ORVA_APP_LANGUAGE: English or Chinese expected, not" << asked;
    return false;
  }
  settings.setValue(settingsKey::LanguageType, value);
  return true;
}

int runLifecycle(const lifecycleSteps &steps, singleInstanceGuard *guard) {
  // Any login result other than Accepted, such as a closed login window, ends with status 0 and
  // never runs the main window.
  if (steps.runLogin() != QDialog::Accepted) return 0;
  const int result = steps.runMain();
  if (result != orva::app::kRestartStatus) return result;
  // The copy must find the guard free (it also waits a little, should we be slow).
  if (guard) guard->release();
  if (!startRestartedCopy()) qCWarning(lcStartup) << "restart: the new copy did not start";
  // The restart status is returned even when the new copy failed to start.
  return result;
}
