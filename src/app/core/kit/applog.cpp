/*
 * Defines the program's logging categories, each showing warnings and worse by default, and
 * applies extra filter rules taken from the settings.
 */
#include "core/kit/applog.h"

#include "core/startup/appsettings.h"

// With QtWarningMsg as the default, debug and info lines of a category stay hidden until a rule
// enables them.
Q_LOGGING_CATEGORY(lcHub, "orva.app.hub", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLogin, "orva.app.login", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "orva.app.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcKit, "orva.app.kit", QtWarningMsg)
Q_LOGGING_CATEGORY(lcShell, "orva.app.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAutomation, "orva.app.automation", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevice, "orva.app.device", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "orva.app.discovery", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUserCentre, "orva.app.usercentre", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLibrary, "orva.app.library", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLive, "orva.app.live", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMessages, "orva.app.messages", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReplay, "orva.app.replay", QtWarningMsg)

void applyLogRules(const appSettings &settings) {
  const QString rules = settings.value(settingsKey::LogRules).toString().trimmed();
  // The setting separates rules with ';' but setFilterRules expects one rule per line, so each ';'
  // becomes a newline; a blank setting leaves the current rules as they are.
  if (!rules.isEmpty()) QLoggingCategory::setFilterRules(QString(rules).replace(QLatin1Char(';'), QLatin1Char('\n')));
}
