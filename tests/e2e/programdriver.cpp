/*
 * Runs the program as a child process and talks to it over a local socket in a private temporary
 * folder, one compact JSON object per line each way. The constructor picks the folder and socket
 * path. start puts that path into the child's environment and polls a ping until a process
 * answers. Every helper builds a command object and sends it through call, which opens a new
 * connection for each command. waitFor polls a predicate while processing the test's own Qt
 * events, and stop ends the child and then kills any other process still answering on the socket.
 */
#include "programdriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <limits>

#include "simprocess.h"
#include "testsupport.h"

#ifndef ORVA_CMS_BINARY
#error "ORVA_CMS_BINARY must name the program"
#endif

ProgramDriver::ProgramDriver() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orva-e2e-XXXXXX"));
  // Auto-removal is off so the folder outlives this scope and the socket path stays usable; the
  // destructor removes the folder.
  dir.setAutoRemove(false);
  m_dir = dir.path();
  m_socket = m_dir + QStringLiteral("/automation.sock");
}

ProgramDriver::~ProgramDriver() {
  // The program is stopped before its socket's folder is deleted.
  stop();
  QDir(m_dir).removeRecursively();
}

bool ProgramDriver::start(const QStringList &env) {
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert(QStringLiteral("ORVA_AUTOMATION"), m_socket);
  e.insert(QStringLiteral("ORVA_TLS_CA_FILE"), QString::fromStdString(orvatest::testCaFile("ca.pem")));
  // Each entry is split at its first '=', so "A=b=c" sets A to "b=c". Entries given here replace
  // system ones of the same name.
  for (const QString &kv : env) e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
  m_process.setProcessEnvironment(e);
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.setStandardOutputFile(QProcess::nullDevice());
  m_process.start(QStringLiteral(ORVA_CMS_BINARY), QStringList());
  if (!m_process.waitForStarted(orvatest::kHangMs)) return false;
  // The deadline is effectively unbounded; the wait is bounded only by idleness instead. idle
  // restarts whenever the tick count changes, so a slow but busy start keeps waiting. If the ticks
  // stay at, say, 37 for longer than kHangMs, the wait ends and start returns false.
  qint64 used = cpuTicks();
  QElapsedTimer idle;
  idle.start();
  bool up = false;
  waitFor(
      [&] {
        up = answeringPid() > 0;
        const qint64 now = cpuTicks();
        if (now != used) idle.restart();
        used = now;
        return up || now < 0 || idle.elapsed() > orvatest::kHangMs;
      },
      std::numeric_limits<int>::max());
  return up;
}

qint64 ProgramDriver::cpuTicks() const {
  if (m_process.state() != QProcess::Running) return -1;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // After the name in parentheses: the state first, utime and stime 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

void ProgramDriver::stop() {
  if (m_process.state() != QProcess::NotRunning) {
    // A SIGTERM first; SIGKILL only if the process has not ended within kHangMs.
    m_process.terminate();
    if (!m_process.waitForFinished(orvatest::kHangMs)) {
      m_process.kill();
      m_process.waitForFinished(orvatest::kHangMs);
    }
  }
  // A copy started by a restart is not our child: end it by its socket's pid.
  for (int i = 0; i < 3; ++i) {
    const qint64 pid = answeringPid();
    if (pid <= 0) break;
    QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-9"), QString::number(pid)});
    waitFor([&] { return answeringPid() != pid; });
  }
}

qint64 ProgramDriver::answeringPid() {
  const QJsonObject r = call(QJsonObject{{"cmd", "ping"}});
  // 0 both when nobody answers and when the reply lacks "ok":true.
  return r.value("ok").toBool() ? qint64(r.value("pid").toDouble()) : 0;
}

int ProgramDriver::runningCopies() const {
  int n = 0;
  const QByteArray marker = "ORVA_AUTOMATION=" + QFile::encodeName(m_socket);
  const QString exe = QFileInfo(QStringLiteral(ORVA_CMS_BINARY)).canonicalFilePath();
  // A process counts when its exe resolves to the program's canonical path and its environment
  // holds the exact socket entry. Processes whose exe or environ cannot be read are not counted.
  for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    pid.toLongLong(&number);
    if (!number) continue;
    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != exe) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) continue;
    if (environ.readAll().split('\0').contains(marker)) ++n;
  }
  return n;
}

QJsonObject ProgramDriver::call(const QJsonObject &command) {
  QLocalSocket s;
  s.connectToServer(m_socket);
  if (!s.waitForConnected(orvatest::kHangMs)) return {{"ok", false}, {"error", "no answer"}};
  s.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
  s.flush();
  QByteArray line;
  QElapsedTimer clock;
  clock.start();
  // Reads until a newline or kHangMs. The 200 ms slices let a dropped connection end the loop
  // early.
  while (!line.endsWith('\n') && clock.elapsed() < orvatest::kHangMs) {
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(200)) {
      if (s.state() != QLocalSocket::ConnectedState) break;
      continue;
    }
    line += s.readAll();
  }
  // An empty or unparsable reply gets the same answer as a failed connection.
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  return doc.isObject() ? doc.object() : QJsonObject{{"ok", false}, {"error", "no answer"}};
}

QJsonObject ProgramDriver::find(const QString &window, const QString &name) {
  QJsonObject c{{"cmd", "find"}, {"name", name}};
  // With no window, the command carries only the name.
  if (!window.isEmpty()) c.insert("window", window);
  return call(c);
}

QString ProgramDriver::text(const QString &window, const QString &name) {
  return find(window, name).value("text").toString();
}

bool ProgramDriver::visible(const QString &window, const QString &name) {
  return find(window, name).value("visible").toBool();
}

bool ProgramDriver::setText(const QString &window, const QString &name, const QString &text) {
  return call({{"cmd", "set_text"}, {"window", window}, {"name", name}, {"text", text}}).value("ok").toBool();
}

bool ProgramDriver::click(const QString &window, const QString &name) {
  return call({{"cmd", "click"}, {"window", window}, {"name", name}}).value("ok").toBool();
}

bool ProgramDriver::clickModal(const QString &caption) {
  if (call({{"cmd", "click"}, {"window", "@modal"}, {"caption", caption}, {"class", "QAbstractButton"}})
          .value("ok")
          .toBool())
    return true;
  // Qt's own boxes read their captions from Qt's catalogue.
  const QString button = caption == QLatin1String("Cancel") ? QStringLiteral("Cancel") : QStringLiteral("Ok");
  return call({{"cmd", "answer"}, {"button", button}}).value("ok").toBool();
}

bool ProgramDriver::doubleClickEntry(const QString &deviceId) {
  return call({{"cmd", "invoke"}, {"name", QStringLiteral("OrvaDeviceInfo:") + deviceId}, {"method", "doubleClicked"}})
      .value("ok")
      .toBool();
}

bool ProgramDriver::answerLanLogin(const QString &password) {
  // && short-circuits, so the dialog is accepted only after the password was set.
  return call({{"cmd", "set_text"}, {"window", "@modal"}, {"name", "lineEdit_2"}, {"text", password}})
             .value("ok")
             .toBool() &&
         call({{"cmd", "invoke"}, {"window", "@modal"}, {"name", "getUserNameAndPasswordDialog"}, {"method", "accept"}})
             .value("ok")
             .toBool();
}

QJsonObject ProgramDriver::windows() { return call({{"cmd", "windows"}}); }

QJsonObject ProgramDriver::session() { return call({{"cmd", "session"}}); }

QString ProgramDriver::modalText() { return windows().value("modal_text").toString(); }

bool ProgramDriver::waitModal(const QString &cls, QString *text, int ms) {
  QJsonObject w;
  const bool up = waitFor(
      [&] {
        w = windows();
        return w.value("modal_class").toString() == cls;
      },
      ms);
  // The text is written only when the modal came up and a pointer was given.
  if (up && text) *text = w.value("modal_text").toString();
  return up;
}

void ProgramDriver::screenshot(const QString &name) {
  const QString dir = QString::fromStdString(orvatest::artifactDir(m_artifacts.toStdString()));
  // The call's reply is not checked.
  call({{"cmd", "screenshot"}, {"path", QDir(dir).filePath(name + QStringLiteral(".png"))}});
}

bool ProgramDriver::waitFor(const std::function<bool()> &pred, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    // One last check after the deadline counts a condition that came true during the final sleep.
    // Each round takes at least about 20 ms, because of the sleep after event processing.
    if (clock.elapsed() > ms) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(20);
  }
  return true;
}
