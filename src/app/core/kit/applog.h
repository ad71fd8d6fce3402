// The program's log: one Qt logging category per area. Quiet by default: warnings and worse
// are shown, debug and info lines only when enabled, with QT_LOGGING_RULES, e.g.
//   QT_LOGGING_RULES="orva.app.*=true"            every area, every level
//   QT_LOGGING_RULES="orva.app.hub.debug=true"    the session hub's debug lines
// or with the setting "LogRules" (the same rules, separated by ';'), read at start-up
// (applyLogRules, core/startup/appsettings.h); the environment wins over the setting.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHub)         // orva.app.hub: session hub, service addresses, web requests
Q_DECLARE_LOGGING_CATEGORY(lcLogin)       // orva.app.login: login and account windows
Q_DECLARE_LOGGING_CATEGORY(lcStartup)     // orva.app.startup: start-up, settings, one copy, keychain, restart
Q_DECLARE_LOGGING_CATEGORY(lcKit)         // orva.app.kit: overlays, message boxes, framed dialogs
Q_DECLARE_LOGGING_CATEGORY(lcShell)       // orva.app.shell: main window, title bar
Q_DECLARE_LOGGING_CATEGORY(lcAutomation)  // orva.app.automation: the test-only remote control
Q_DECLARE_LOGGING_CATEGORY(lcDevice)      // orva.app.device: devices, their sessions, the work area and its lists
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)   // orva.app.discovery: LAN search
Q_DECLARE_LOGGING_CATEGORY(lcUserCentre)  // orva.app.usercentre: the user centre and the cloud device lists
Q_DECLARE_LOGGING_CATEGORY(lcLibrary)     // orva.app.library: the local media library, its viewer and player
Q_DECLARE_LOGGING_CATEGORY(lcLive)        // orva.app.live: live view: decoding, sound, talk, recording
Q_DECLARE_LOGGING_CATEGORY(lcMessages)    // orva.app.messages: the message centre
Q_DECLARE_LOGGING_CATEGORY(lcReplay)      // orva.app.replay: SD-card and cloud replay
