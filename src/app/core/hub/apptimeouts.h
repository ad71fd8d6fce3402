// Time constants of the sign-in windows that tests need shorter. Each reads an environment
// variable once per call and falls back to the given default.
//   ORVA_LOGIN_ADDRESS_WAIT_MS  how long a cloud call waits for the service addresses (30000)
//   ORVA_LOGIN_TIMEOUT_MS       overall bound of one account login, waiting included (60000)
//   ORVA_COUNTDOWN_TICK_MS      one "second" of the resend countdowns (1000)
//   ORVA_SESSION_POLL_MS        period of the main window's session check (1000)
//   ORVA_MESSAGE_READ_MS        how long a message must be in view before it is marked read (1000)
#pragma once

#include <QtGlobal>

namespace orva::app {

inline int envMs(const char *name, int def) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : def;
}

inline int addressWaitMs() { return envMs("ORVA_LOGIN_ADDRESS_WAIT_MS", 30000); }
inline int loginTimeoutMs() { return envMs("ORVA_LOGIN_TIMEOUT_MS", 60000); }
inline int countdownTickMs() { return envMs("ORVA_COUNTDOWN_TICK_MS", 1000); }
inline int sessionPollMs() { return envMs("ORVA_SESSION_POLL_MS", 1000); }
inline int messageReadMs() { return envMs("ORVA_MESSAGE_READ_MS", 1000); }

}  // namespace orva::app
