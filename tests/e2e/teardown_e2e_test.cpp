// When a session or the program ends, end to end: the real program on a private X server
// against orva-sim's demo world (every demo device a camera). With four tiles playing, one
// of them recording (and a cloud replay open over them), closing the program ("Sure to close
// the program?" -> OK) ends it with status 0 and "Login out" with status 6, never a crash,
// and the recording is a finished MP4. A cloud camera whose path is cut for 30 s (nftables
// in the test's own namespace) makes its tile say it lost the device; its one reconnect
// fails to log in, which ends the reconnection, and a double click plays the camera again
// once the path is back. Screenshots go to <build>/test-artifacts/teardown/.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include "core/startup/apprestart.h"
#include "core/startup/appsettings.h"
#include "programfixture.h"
#include "simprocess.h"

namespace {

struct language {
  const char *name;
  const char *setting;
};
const language kEnglish{"en", settingsKey::EnglishValue};

void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

// The demo world's cameras and the address each one talks from (in its order there).
const char *const kOwn[] = {"ORVC0001", "ORVC0002", "ORVN0001"};
const char *const kShared = "ORVC0101";
const char *const kCutCamera = "ORVC0001";
const char *const kCutAddress = "127.0.2.1";

bool nft(const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("nft"), args);
  return p.waitForFinished(orvatest::kHangMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class TeardownE2E : public e2e::ProgramTest<language> {
 protected:
  TeardownE2E()
      : ProgramTest({e2e::simArgs({"--demo", "--camera-all", "--objstore", "--location-key", "e2e-location-key"}),
                     std::nullopt, QStringLiteral("teardown")}) {}

  // As scripts/run starts the program: cloud recordings from the simulated store.
  static QStringList env() {
    return e2e::locationEnv() + QStringList{QStringLiteral("ORVA_APP_CLOUDREC_ENDPOINT=127.0.0.20")};
  }

  void SetUp() override {
    e2e::ProgramTest<language>::SetUp();
    // Recordings go to a folder of the test's own.
    appSettings settings;
    settings.setValue(settingsKey::videoPath, videos.path());
    settings.sync();
  }
  void TearDown() override {
    nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("orvacut")});
    e2e::ProgramTest<language>::TearDown();
  }

  QJsonObject tile(int i) {
    return app.call({{"cmd", "tile"}, {"window", "workwindow"}, {"name", QStringLiteral("playwidget_%1").arg(i)}});
  }
  bool playing(int i, double shown = 5) {
    const QJsonObject t = tile(i);
    return t.value("playing").toBool() && t.value("displayed").toDouble() >= shown;
  }
  // Plays the entry's device on tile i.
  void play(int i, const char *id) {
    ASSERT_TRUE(app.call({{"cmd", "invoke"}, {"name", QStringLiteral("playwidget_%1").arg(i)}, {"method", "clicked"}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return entries().contains(QLatin1String(id)); })) << id;
    ASSERT_TRUE(app.doubleClickEntry(QLatin1String(id)));
    ASSERT_TRUE(ProgramDriver::waitFor([&] { return playing(i); }))
        << id << " " << QJsonDocument(tile(i)).toJson().toStdString() << app.modalText().toStdString();
  }
  // Signs in and plays four tiles: the account's three online cameras and one shared to it;
  // the first tile records. Returns the recording's file.
  QString playFour() {
    startProgram(env());
    signInDemo();
    for (int i = 0; i < 3; ++i) {
      play(i, kOwn[i]);
      if (HasFatalFailure()) return QString();
    }
    // "Devices shared to me".
    app.call({{"cmd", "select"}, {"window", "workwindow"}, {"name", "comboBox"}, {"index", 1}});
    play(3, kShared);
    if (HasFatalFailure()) return QString();
    app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}});
    EXPECT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "toolButton_record"); }));
    EXPECT_TRUE(app.click("playwidget_0", "toolButton_record"));
    EXPECT_TRUE(ProgramDriver::waitFor([&] { return tile(0).value("recording").toBool(); }));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(playing(i)) << i;
    // The recording has its first frames (it begins at a key frame, late on a busy machine).
    const QString file = tile(0).value("recording_file").toString();
    EXPECT_TRUE(ProgramDriver::waitFor([&] { return QFileInfo(file).size() > 1000; })) << file.toStdString();
    return file;
  }
  // The program's end: a normal exit with `status`, and every recording finished (a tile
  // that lost its session on a busy machine records on into a new file).
  void expectEnded(int status, const QString &recording) {
    ASSERT_TRUE(app.process().waitForFinished(orvatest::kHangMs)) << "the program did not end";
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << "a crash";
    EXPECT_EQ(app.process().exitCode(), status);
    const QDir folder = QFileInfo(recording).dir();
    const QStringList files = folder.entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    qint64 largest = 0;
    for (const QString &name : files) {
      QFile mp4(folder.filePath(name));
      ASSERT_TRUE(mp4.open(QIODevice::ReadOnly)) << name.toStdString();
      const QByteArray data = mp4.readAll();
      largest = std::max<qint64>(largest, data.size());
      EXPECT_TRUE(data.contains("moov")) << "the recording was finished: " << name.toStdString();
    }
    EXPECT_GT(largest, 1000) << "frames were recorded";
  }

  QTemporaryDir videos;
};

TEST_P(TeardownE2E, ClosingAndLoggingOutWithFourTilesPlayingEndsInOrder) {
  struct Case {
    const char *name;
    int status;
    std::function<void()> end;
  } cases[] = {
      {"close, with a cloud replay open over the tiles", 0,
       [&] {
         app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}});
         ASSERT_TRUE(app.click("playwidget_0", "toolButton_cloudReplay"));
         ASSERT_TRUE(app.waitModal("cloudReplay"));
         // Its first recording plays (the time over it runs).
         EXPECT_TRUE(ProgramDriver::waitFor([&] { return !app.text("cloudReplay", "label_time").isEmpty(); }));
         app.screenshot(shot("replay_open"));
         ASSERT_TRUE(app.click("orvaHeadWidget", "toolButton_close"));
         ASSERT_TRUE(app.waitModal("myMessageBox"));
         EXPECT_EQ(app.modalText(), QStringLiteral("Sure to close the program?"));
         ASSERT_TRUE(app.call({{"cmd", "answer"}, {"button", "Ok"}}).value("ok").toBool());
       }},
      {"Login out", orva::app::kLogoutStatus,
       [&] {
         ASSERT_TRUE(app.click("orvaHeadWidget", "toolButton_2"));
         ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("topMenu", "topMenu"); }));
         ASSERT_TRUE(app.click("AccountCFg", "pushButton_2"));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString recording = playFour();
    ASSERT_FALSE(HasFatalFailure());
    app.screenshot(shot(c.status == 0 ? "four_tiles_close" : "four_tiles_logout"));
    c.end();
    ASSERT_FALSE(HasFatalFailure());
    expectEnded(c.status, recording);
    app.stop();
  }
}

TEST_P(TeardownE2E, ACloudCameraCutOffFor30sIsLostThenPlaysAgainOnADoubleClick) {
  startProgram(env());
  signInDemo();
  play(0, kCutCamera);
  ASSERT_FALSE(HasFatalFailure());
  const double before = tile(0).value("displayed").toDouble();

  // Nothing reaches or leaves the camera's address, in either direction.
  ASSERT_TRUE(nft({QStringLiteral("add"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("orvacut")}));
  ASSERT_TRUE(nft({QStringLiteral("add"), QStringLiteral("chain"), QStringLiteral("inet"), QStringLiteral("orvacut"),
                   QStringLiteral("out"), QStringLiteral("{ type filter hook output priority 0 ; }")}));
  ASSERT_TRUE(nft({QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("orvacut"),
                   QStringLiteral("out"), QStringLiteral("ip"), QStringLiteral("daddr"), QLatin1String(kCutAddress),
                   QStringLiteral("drop")}));
  ASSERT_TRUE(nft({QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"), QStringLiteral("orvacut"),
                   QStringLiteral("out"), QStringLiteral("ip"), QStringLiteral("saddr"), QLatin1String(kCutAddress),
                   QStringLiteral("drop")}));
  QElapsedTimer cut;
  cut.start();

  // The tile says it lost the device and tries once to log it in again.
  // Four unanswered heartbeats (4 s apart) at the latest.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile(0).value("reconnecting").toBool(); }))
      << QJsonDocument(tile(0)).toJson().toStdString();
  EXPECT_FALSE(tile(0).value("playing").toBool());
  EXPECT_EQ(tile(0).value("status").toString(), QStringLiteral("The connection has been disconnected"));
  app.screenshot(shot("camera_lost"));

  // That login fails on the cut path, which ends the reconnection: the tile stays idle and
  // still says the device was lost. The path stays cut for 30 s at least.
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !tile(0).value("reconnecting").toBool(); }, 180000))
      << QJsonDocument(tile(0)).toJson().toStdString();
  ProgramDriver::waitFor([&] { return cut.elapsed() >= 30000; }, 40000);  // the cut's 30 s: shows no second try
  EXPECT_FALSE(tile(0).value("reconnecting").toBool()) << "no second try";
  EXPECT_FALSE(tile(0).value("playing").toBool());
  EXPECT_TRUE(tile(0).value("device").toString().isEmpty());
  EXPECT_EQ(tile(0).value("status").toString(), QStringLiteral("The connection has been disconnected"));
  app.screenshot(shot("camera_given_up"));

  // The path comes back; the tile does not play by itself, a double click on the camera's
  // entry plays it again (the device may take a moment to be reachable: a refused login
  // is answered and the double click given again).
  ASSERT_TRUE(
      nft({QStringLiteral("delete"), QStringLiteral("table"), QStringLiteral("inet"), QStringLiteral("orvacut")}));
  EXPECT_FALSE(tile(0).value("playing").toBool());
  QElapsedTimer back;
  back.start();
  bool played = false;
  while (!played && back.elapsed() < 120000) {
    ASSERT_TRUE(app.doubleClickEntry(QLatin1String(kCutCamera)));
    ProgramDriver::waitFor([&] { return playing(0, 5) || !app.modalText().isEmpty(); });
    played = playing(0, 5);
    if (!played && !app.modalText().isEmpty()) {
      app.screenshot(shot("camera_login_refused"));
      app.clickModal(QStringLiteral("OK"));
      ProgramDriver::waitFor([&] { return app.modalText().isEmpty(); });
      ProgramDriver::waitFor([] { return false; }, 2000);  // a pause between tries, not a deadline
    }
  }
  ASSERT_TRUE(played) << QJsonDocument(tile(0)).toJson().toStdString();
  EXPECT_FALSE(tile(0).value("reconnecting").toBool());
  EXPECT_TRUE(tile(0).value("status").toString().isEmpty());
  EXPECT_EQ(tile(0).value("device").toString(), QLatin1String(kCutCamera));
  const double again = tile(0).value("displayed").toDouble();
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return tile(0).value("displayed").toDouble() > again + 5; }))
      << "new pictures, not a frozen one (" << before << " before the cut)";
  app.screenshot(shot("camera_back"));
}

INSTANTIATE_TEST_SUITE_P(Languages, TeardownE2E, ::testing::Values(kEnglish),
                         [](const ::testing::TestParamInfo<language> &i) { return std::string(i.param.name); });

}  // namespace
