// scripts/run starts the program, and its first window comes up on a real X server; with
// --english or --chinese the program starts in that language (its windows show no other)
// and keeps it as its setting.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "apptestutil.h"
#include "core/startup/appsettings.h"
#include "screenshotkit.h"
#include "testsupport.h"

namespace {

// A top-level window as the X server reports it: the name comes from _NET_WM_NAME, or from WM_NAME
// when that gives nothing, and stays empty when neither is set. The geometry is relative to the
// parent, which is the root here, so it can be cut straight out of a root-window grab.
struct xWindow {
  QString name;
  QRect geometry;
};

// The mapped top-level windows of the display, with their titles.
std::vector<xWindow> mappedWindows() {
  std::vector<xWindow> out;
  // A new connection is opened on each call, so each poll sees the current window tree. A null
  // display name means the DISPLAY variable is used. When the connection fails, an empty list
  // comes back and the caller simply keeps waiting.
  xcb_connection_t *c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return out;
  }
  // Only the first screen's root is searched.
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  // Interns with only_if_exists 0, so the atom is created when missing. A missing reply gives
  // XCB_ATOM_NONE, whose property reads then return nothing.
  auto atom = [c](const char *name) {
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
  };
  const xcb_atom_t netName = atom("_NET_WM_NAME");
  // Only direct children of the root are listed, not windows nested deeper.
  xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
  if (tree) {
    const xcb_window_t *kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t *attr =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      // VIEWABLE means the window and all its ancestors are mapped, so merely created or unmapped
      // windows are left out.
      const bool mapped = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
      free(attr);
      if (!mapped) continue;
      xWindow w;
      // The order matters: once _NET_WM_NAME has filled the name, the isEmpty check keeps WM_NAME
      // from replacing it. The length of 256 is in 32-bit units, so up to 1024 bytes of title are
      // read.
      for (xcb_atom_t prop : {netName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        xcb_get_property_reply_t *p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (p && xcb_get_property_value_length(p) > 0 && w.name.isEmpty())
          w.name =
              QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(p)), xcb_get_property_value_length(p));
        free(p);
      }
      xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
      if (g) w.geometry = QRect(g->x, g->y, g->width, g->height);
      free(g);
      // Untitled windows are kept too. The caller's title match filters them out.
      out.push_back(w);
    }
    free(tree);
  }
  xcb_disconnect(c);
  return out;
}

// The CPU time, in tenths of a second, that a process and what it started and still runs
// have used so far: a start that uses CPU is under way however long a busy machine takes;
// one that uses none (an idle world's odd clock tick aside) hangs.
qint64 treeCpuTenths(qint64 root) {
  QHash<qint64, qint64> parent, ticks;
  // Every numeric directory in /proc is a process. Other entries, such as "self" or "sys", fail
  // the number check and are skipped.
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    // A process can exit between the listing and the open. It is then skipped, and its time is not
    // counted.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    // After the name in parentheses: the parent 2nd, utime and stime 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) continue;
    parent.insert(pid, fields.at(1).toLongLong());
    ticks.insert(pid, fields.at(11).toLongLong() + fields.at(12).toLongLong());
  }
  qint64 sum = 0;
  // Each process walks up its parent chain until it meets the root or pid 0. A pid missing from
  // the map yields 0, so every walk ends. The root's own ticks count, because the walk starts at
  // the process itself.
  for (auto it = ticks.cbegin(); it != ticks.cend(); ++it)
    for (qint64 p = it.key(); p > 0; p = parent.value(p, 0))
      if (p == root) {
        sum += it.value();
        break;
      }
  // Clock ticks become tenths of a second, truncated. For example, 250 ticks at 100 ticks per
  // second give 250*10/100 = 25, that is 2.5 s.
  return sum * 10 / ::sysconf(_SC_CLK_TCK);
}

TEST(RunScript, OpensTheFirstWindow) {
  const QString top = QString::fromStdString(orvatest::sourceDir());
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Both variables go to the script unchanged, through the copied system environment.
  env.insert(QStringLiteral("ORVA_BUILD_DIR"), QString::fromStdString(orvatest::binaryDir()));
  env.insert(QStringLiteral("ORVA_RUN_PREBUILT"), QStringLiteral("1"));
  run.setProcessEnvironment(env);
  // The script's and the program's output appear in the test's own output.
  run.setProcessChannelMode(QProcess::ForwardedChannels);
  run.start(top + QStringLiteral("/scripts/run"), QStringList());
  // This only proves the script was launched, not that the program is up.
  ASSERT_TRUE(run.waitForStarted(orvatest::kHangMs));

  xWindow found;
  // The first lambda ends the wait once a titled, non-empty window is mapped, or once the script
  // has ended. Ending on exit reports the failure at once instead of after a timeout. The second
  // lambda supplies the CPU total of the script and its descendants, as the sign that start-up is
  // still moving.
  const bool up = apptest::waitWhileMoving(
      [&] {
        for (const xWindow &w : mappedWindows())
          if (w.name == QLatin1String("Orvane CMS") && !w.geometry.isEmpty()) {
            found = w;
            return true;
          }
        return run.state() == QProcess::NotRunning;
      },
      [&] { return treeCpuTenths(run.processId()); });
  EXPECT_TRUE(up && run.state() == QProcess::Running) << "exit code " << run.exitCode();
  // This is an assertion, because everything below needs the window's rectangle.
  ASSERT_FALSE(found.name.isEmpty()) << "no window titled \"Orvane CMS\"";

  // The window is drawn by another process: wait until its area shows something.
  auto drawn = [&](QImage *shot) {
    *shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QImage window = shot->copy(found.geometry);
    // The window counts as drawn when more than 50 of its pixels differ from the top-left one, so
    // a window still filled with one colour reads as empty.
    const QRgb first = window.pixel(0, 0);
    int other = 0;
    for (int y = 0; y < window.height(); ++y)
      for (int x = 0; x < window.width(); ++x) other += window.pixel(x, y) != first;
    return other > 50;
  };
  QImage screen;
  EXPECT_TRUE(apptest::waitFor([&] { return drawn(&screen); })) << "the window stayed empty";
  // The last grab is saved even when the wait failed, so the artifact shows what was on screen.
  screen.save(QDir(QString::fromStdString(orvatest::artifactDir("run"))).filePath(QStringLiteral("first_window.png")));
  EXPECT_EQ(run.state(), QProcess::Running);

  run.kill();
  // Waiting reaps the killed script before the QProcess goes out of scope.
  run.waitForFinished(orvatest::kHangMs);
}

// One command to the program's automation socket; "ok" false when it does not answer.
QJsonObject callProgram(const QString &socket, const QJsonObject &command) {
  // Each command uses its own connection, and the socket closes when the function returns.
  QLocalSocket s;
  s.connectToServer(socket);
  if (!s.waitForConnected(orvatest::kHangMs)) return {{"ok", false}};
  // The protocol is one compact JSON object per line, so the newline marks the end of the command.
  s.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
  s.flush();
  QByteArray line;
  QElapsedTimer clock;
  clock.start();
  while (!line.endsWith('\n') && clock.elapsed() < orvatest::kHangMs) {
    // The loop gives up early only when nothing is buffered, no data came within 200 ms and the
    // server has disconnected. A socket that is connected but silent is retried until kHangMs runs
    // out.
    if (s.bytesAvailable() == 0 && !s.waitForReadyRead(200) && s.state() != QLocalSocket::ConnectedState) break;
    line += s.readAll();
  }
  const QJsonDocument doc = QJsonDocument::fromJson(line);
  // A reply that is not a JSON object, including an empty one after a timeout, is reported like a
  // failed connection.
  return doc.isObject() ? doc.object() : QJsonObject{{"ok", false}};
}

TEST(RunScript, StartsInTheLanguageAskedFor) {
  const QString top = QString::fromStdString(orvatest::sourceDir());
  struct Case {
    const char *option, *name;
    bool chinese;
  } cases[] = {{"--english", "en", false}, {"--chinese", "zh", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    // Each case gets a fresh directory, so the state file and socket of one run never reach the
    // next. The directory is removed at the end of each iteration.
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("automation.sock"));
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVA_BUILD_DIR"), QString::fromStdString(orvatest::binaryDir()));
    env.insert(QStringLiteral("ORVA_RUN_PREBUILT"), QStringLiteral("1"));
    env.insert(QStringLiteral("ORVA_RUN_STATE"), dir.filePath(QStringLiteral("world.json")));
    env.insert(QStringLiteral("ORVA_AUTOMATION"), socket);
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::ForwardedChannels);
    run.start(top + QStringLiteral("/scripts/run"), {QLatin1String(c.option)});
    ASSERT_TRUE(run.waitForStarted(orvatest::kHangMs));

    // The login window, once it shows its texts.
    QJsonArray texts;
    const bool up = apptest::waitWhileMoving(
        [&] {
          // An exited program ends the wait at once, and the assertion below then fails with its
          // exit code.
          if (run.state() == QProcess::NotRunning) return true;
          // Texts are asked for only once the login window is the modal window. An empty list
          // keeps the wait going, because the window may not have set its texts yet.
          if (callProgram(socket, {{"cmd", "windows"}}).value("modal").toString() != QLatin1String("loginWindow"))
            return false;
          texts = callProgram(socket, {{"cmd", "texts"}, {"window", "loginWindow"}}).value("texts").toArray();
          return !texts.isEmpty();
        },
        [&] { return treeCpuTenths(run.processId()); });
    ASSERT_TRUE(up && run.state() == QProcess::Running) << "exit code " << run.exitCode();
    QStringList other;
    bool chineseSeen = false;
    // For English, every text with Chinese characters is collected as wrong. For Chinese, only the
    // presence of at least one Chinese text is required, and Latin texts are allowed.
    for (const QJsonValue &v : texts) {
      const QString text = v.toObject().value("text").toString();
      chineseSeen = chineseSeen || screenshotkit::hasChinese(text);
      if (!c.chinese && screenshotkit::hasChinese(text)) other << text;
    }
    EXPECT_TRUE(other.isEmpty()) << other.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(chineseSeen, c.chinese);
    const QString shot = QDir(QString::fromStdString(orvatest::artifactDir("run")))
                             .filePath(QStringLiteral("login_%1.png").arg(QLatin1String(c.name)));
    // The program takes its own screenshot through the socket and writes it straight to the
    // artifact path.
    EXPECT_TRUE(callProgram(socket, {{"cmd", "screenshot"}, {"path", shot}}).value("ok").toBool());
    // The test reads the same settings store the program wrote. The stored language must match the
    // option given on the command line.
    EXPECT_EQ(appSettings().value(settingsKey::LanguageType).toString(),
              QLatin1String(c.chinese ? settingsKey::ChineseValue : settingsKey::EnglishValue))
        << "kept as the program's setting";

    run.kill();
    run.waitForFinished(orvatest::kHangMs);
  }
}

}  // namespace
