// Drives a real orvacms process through its automation socket (ORVA_AUTOMATION): starts it
// with a private socket, sends JSON-line commands and waits on what the program reports.
#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

#include "testsupport.h"

class ProgramDriver {
 public:
  ProgramDriver();
  ~ProgramDriver();

  // Starts the program with extra NAME=VALUE entries in its environment and waits until it
  // answers on its socket: however long a busy machine takes, unless it ended or used no
  // CPU for the hang deadline (it hangs).
  bool start(const QStringList &env = {});
  // The CPU time the program has used so far, in clock ticks; -1 when it does not run.
  qint64 cpuTicks() const;
  // Asks the program to end (it is killed when it takes too long).
  void stop();
  QProcess &process() { return m_process; }
  QString socketPath() const { return m_socket; }
  // The pid that answers on the socket now (0 when nobody answers).
  qint64 answeringPid();
  // The orvacms processes that carry this driver's socket in their environment.
  int runningCopies() const;

  // One command; an object with "ok":false when the program did not answer.
  QJsonObject call(const QJsonObject &command);
  QJsonObject find(const QString &window, const QString &name);
  QString text(const QString &window, const QString &name);
  bool visible(const QString &window, const QString &name);
  bool setText(const QString &window, const QString &name, const QString &text);
  bool click(const QString &window, const QString &name);
  // Clicks the button with this caption in the active modal window.
  bool clickModal(const QString &caption);
  // Double-clicks the work area's entry of a device.
  bool doubleClickEntry(const QString &deviceId);
  // Types the password into the LAN login dialog that is up and accepts it.
  bool answerLanLogin(const QString &password);
  QJsonObject windows();
  QJsonObject session();
  QString modalText();
  // The text of the modal window once one whose class inherits `cls` is up.
  bool waitModal(const QString &cls, QString *text = nullptr, int ms = orvatest::kHangMs);
  // A screenshot of the whole screen into the test's artifact folder ("signin" unless set).
  void screenshot(const QString &name);
  void setArtifactFolder(const QString &folder) { m_artifacts = folder; }
  // Processes events until pred holds or ms passed; only a wait that shows something does NOT
  // happen passes a short ms of its own.
  static bool waitFor(const std::function<bool()> &pred, int ms = orvatest::kHangMs);

 private:
  QProcess m_process;
  QString m_dir, m_socket;
  QString m_artifacts = QStringLiteral("signin");
};
