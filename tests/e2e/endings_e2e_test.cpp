// How the program ends while it records, end to end: the real program on a private X
// server against orva-sim's demo world records the demo camera on the first tile; then
// the desktop ends it (SIGTERM): it ends the orderly way (status 0 at the login window) and
// the recording plays whole; or it is killed (SIGKILL): the recording is left unfinished,
// and the next start completes it in the background so that it plays.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <signal.h>

#include "core/startup/appsettings.h"
#include "ffmpeg_util.h"
#include "orva/media/mp4_repair.h"
#include "programfixture.h"

namespace {

const char *const kCamera = "ORVC0001";  // "Front Door", one of the demo account's own cameras

struct language {
  const char *name;
  const char *setting;
};
const language kEnglish{"en", settingsKey::EnglishValue};
void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

class Endings : public e2e::ProgramTest<language> {
 protected:
  Endings()
      : ProgramTest({e2e::simArgs({"--demo", "--camera-all", "--location-key", "e2e-location-key"}), std::nullopt,
                     QStringLiteral("endings-e2e")}) {}

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_TRUE(m_media.isValid());
    appSettings settings;
    settings.setValue(settingsKey::videoPath, m_media.path() + QStringLiteral("/Videos"));
    settings.setValue(settingsKey::picturePath, m_media.path() + QStringLiteral("/Pictures"));
    settings.sync();
  }

  QJsonObject tile() { return app.call({{"cmd", "tile"}, {"window", "workwindow"}, {"name", "playwidget_0"}}); }

  // The recordings under the video folder.
  QStringList recordings() {
    QStringList out;
    QDirIterator it(m_media.path() + QStringLiteral("/Videos"), {QStringLiteral("*.mp4")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  }

  // Signs in, plays the demo camera on the first tile and records it until the recording's
  // file holds `bytes` (its first pictures are on the disk). The recording's path.
  QString record(qint64 bytes) {
    startProgram(e2e::locationEnv());
    if (HasFatalFailure()) return {};
    signInDemo();
    if (HasFatalFailure()) return {};
    if (!ProgramDriver::waitFor([&] { return entries().contains(QLatin1String(kCamera)); })) return {};
    app.doubleClickEntry(QLatin1String(kCamera));
    if (!ProgramDriver::waitFor([&] { return tile().value("playing").toBool(); })) {
      ADD_FAILURE() << QJsonDocument(tile()).toJson().toStdString();
      return {};
    }
    app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}});
    if (!ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "toolButton_record"); })) return {};
    app.click("playwidget_0", "toolButton_record");
    QString path;
    const bool grew = ProgramDriver::waitFor(
        [&] {
          const QStringList r = recordings();
          if (r.size() == 1) path = r.first();
          return !path.isEmpty() && QFileInfo(path).size() >= bytes;
        },
        orvatest::kHangMs);
    if (!grew) ADD_FAILURE() << "no recording grew to " << bytes << " bytes: " << recordings().join(',').toStdString();
    return grew ? path : QString();
  }

  // Sends sig to the program and waits for it to end.
  void endWith(int sig) {
    ASSERT_EQ(::kill(pid_t(app.process().processId()), sig), 0);
    ASSERT_TRUE(app.process().waitForFinished(orvatest::kHangMs)) << "the program did not end";
  }

  static QString sideFileOf(const QString &mp4) { return mp4.left(mp4.lastIndexOf(QLatin1Char('.'))); }

  // The recording plays: libavformat opens it and every picture decodes.
  static void expectPlays(const QString &mp4) {
    const mediatest::ProbeResult p = mediatest::probeFile(mp4.toStdString());
    ASSERT_TRUE(p.opened) << p.error;
    EXPECT_GT(p.video.packets, 10);
    EXPECT_EQ(p.video.decoded, p.video.packets);
    EXPECT_EQ(p.video.decodeErrors, 0);
    ASSERT_FALSE(p.video.keyIndexes.empty());
    EXPECT_EQ(p.video.keyIndexes.front(), 0);
    // The side file holds the device's name and nothing after it.
    QFile side(sideFileOf(mp4));
    ASSERT_TRUE(side.open(QIODevice::ReadOnly));
    const QByteArray bytes = side.readAll();
    ASSERT_GE(bytes.size(), 4);
    EXPECT_EQ(qint64(bytes.size()), 4 + qint64(qFromBigEndian<quint32>(bytes.constData())));
  }

  QTemporaryDir m_media;
};

TEST_P(Endings, SigtermAtTheLoginWindowEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(startProgram(e2e::locationEnv()));
  ASSERT_NO_FATAL_FAILURE(endWith(SIGTERM));
  EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit) << "ended by signal " << app.process().exitCode();
  EXPECT_EQ(app.process().exitCode(), 0);
}

TEST_P(Endings, SigtermWhileRecordingEndsTheProgramItsOwnWayAndTheRecordingPlays) {
  const QString mp4 = record(300 * 1024);
  ASSERT_FALSE(mp4.isEmpty());
  ASSERT_NO_FATAL_FAILURE(endWith(SIGTERM));
  // The program took the signal and went its close button's way (the teardown of the work
  // area with playing tiles is checked where the close button is).
  EXPECT_FALSE(app.process().exitStatus() == QProcess::CrashExit && app.process().exitCode() == SIGTERM)
      << "the signal ended it";
  EXPECT_EQ(MP4_FileState(QFile::encodeName(mp4).constData()), MP4_FILE_COMPLETE);
  expectPlays(mp4);
}

TEST_P(Endings, ARecordingKilledWithTheProgramPlaysAfterTheNextStart) {
  const QString mp4 = record(300 * 1024);
  ASSERT_FALSE(mp4.isEmpty());
  ASSERT_NO_FATAL_FAILURE(endWith(SIGKILL));
  ASSERT_EQ(MP4_FileState(QFile::encodeName(mp4).constData()), MP4_FILE_UNFINISHED);
  EXPECT_FALSE(mediatest::probeFile(mp4.toStdString()).opened);
  // The next start completes it while the login window is up.
  ASSERT_NO_FATAL_FAILURE(startProgram(e2e::locationEnv()));
  ASSERT_TRUE(
      ProgramDriver::waitFor([&] { return MP4_FileState(QFile::encodeName(mp4).constData()) == MP4_FILE_COMPLETE; }));
  expectPlays(mp4);
}

INSTANTIATE_TEST_SUITE_P(Languages, Endings, ::testing::Values(kEnglish),
                         [](const ::testing::TestParamInfo<language> &i) { return std::string(i.param.name); });

}  // namespace
