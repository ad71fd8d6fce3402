// The newcomer's path through the live view, end to end: the real program on a private X
// server against orva-sim's demo world (as scripts/run starts it: every demo device a
// camera). Sign in with the demo account, double-click a demo camera, and its picture is
// painted in the first tile (the test pattern's colour checked in the grabbed tile); the
// sound button starts the camera's sound, which reaches the program's (test-only)
// counting sound output, and stops it again. Screenshots in English and Chinese go to
// <build>/test-artifacts/live-e2e/. The demo recorder pages through its eight channels, and
// a channel double-clicked through the window system is shown full, snapped, heard and
// recorded, every window in one language.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include "core/startup/appsettings.h"
#include "programfixture.h"
#include "screenshotkit.h"
#include "simprocess.h"
#include "testpattern.h"
#include "testsupport.h"

namespace {

const char *const kCamera = "ORVC0001";  // "Front Door", one of the demo account's own cameras

struct language {
  const char *name;
  const char *setting;
  QString stopSound, startSound;  // the sound button's tool tips
  QString pictureSaved;           // the snapshot's notice
};
const language kEnglish{"en", settingsKey::EnglishValue, "Stop sound", "Start sound", "Picture has been saved"};
const language kChinese{"zh", settingsKey::ChineseValue, "关闭声音", "开启声音", "图片已保存"};

void PrintTo(const language &l, std::ostream *os) { *os << l.name; }

class LiveE2E : public e2e::ProgramTest<language> {
 protected:
  // As scripts/run starts the world.
  LiveE2E()
      : ProgramTest({e2e::simArgs({"--demo", "--camera-all", "--location-key", "e2e-location-key"}), std::nullopt,
                     QStringLiteral("live-e2e")}) {}

  QJsonObject tile() { return app.call({{"cmd", "tile"}, {"window", "workwindow"}, {"name", "playwidget_0"}}); }
  QJsonObject sound() { return app.call({{"cmd", "audio_devices"}}); }
  double cameraStat(const char *path) {
    return sim.call("camera.stats", std::string(R"({"id":")") + kCamera + "\"}").num(path);
  }
  // The tile as painted now, grabbed by the program.
  // Read back from the test's own folder (another run of the same binary, the whole one
  // beside the single case, writes the kept copy at the same time).
  QImage grabTile() {
    const QString name = shot("tile_grab") + QStringLiteral(".png");
    const QString path = QDir(QString::fromStdString(orvatest::privateHome())).filePath(name);
    const QJsonObject r =
        app.call({{"cmd", "screenshot"}, {"window", "workwindow"}, {"name", "playwidget_0"}, {"path", path}});
    if (!r.value("ok").toBool()) return QImage();
    const QString kept = QDir(QString::fromStdString(orvatest::artifactDir("live-e2e"))).filePath(name);
    QFile::remove(kept);
    QFile::copy(path, kept);
    return QImage(path);
  }
};

TEST_P(LiveE2E, TheDemoAccountsCameraPlaysWithSoundAfterADoubleClick) {
  ASSERT_NO_FATAL_FAILURE(startProgram(e2e::locationEnv(), [&] {
    // Sound goes to a counting output: the X server has no sound card.
    ASSERT_TRUE(app.call({{"cmd", "audio_devices"}, {"mode", "record"}}).value("ok").toBool());
  }));

  // Sign in with the demo account.
  ASSERT_NO_FATAL_FAILURE(signInDemo());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return entries().contains(QLatin1String(kCamera)); }))
      << QStringList(entries().values()).join(',').toStdString();

  // Double-click the camera: it plays on the first tile.
  ASSERT_TRUE(app.doubleClickEntry(QLatin1String(kCamera)));
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] {
        const QJsonObject t = tile();
        return t.value("playing").toBool() && t.value("displayed").toDouble() >= 10;
      },
      orvatest::kHangMs))
      << QJsonDocument(tile()).toJson().toStdString() << app.modalText().toStdString();
  EXPECT_EQ(tile().value("device").toString(), QLatin1String(kCamera));
  EXPECT_GE(cameraStat("frames"), 10);

  // The painted tile shows the camera's test pattern.
  const QImage painted = grabTile();
  ASSERT_FALSE(painted.isNull());
  const testpattern::Chroma want = testpattern::patternChroma(1);
  const testpattern::Chroma got = testpattern::paintedChroma(painted, painted.rect().adjusted(0, 0, 0, -60));
  EXPECT_NEAR(got.u, want.u, 10) << "painted chroma " << got.u << "," << got.v;
  EXPECT_NEAR(got.v, want.v, 10);
  app.screenshot(shot("camera_playing"));

  // The sound button on the tile's toolbar starts the camera's sound.
  ASSERT_TRUE(app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "toolButton_sound"); }));
  // A pan and tilt camera (type 1) is the one kind without page buttons.
  EXPECT_FALSE(app.visible("playwidget_0", "toolButton_next"));
  EXPECT_FALSE(app.visible("playwidget_0", "toolButton_previous"));
  EXPECT_EQ(app.find("playwidget_0", "toolButton_sound").value("tooltip").toString(), GetParam().startSound);
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_sound"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("sound_on").toBool(); }))
      << app.call({{"cmd", "tooltip"}}).value("text").toString().toStdString();
  // Half a second of the camera's tone, decoded to PCM, reaches the output.
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] {
        const QJsonObject s = sound();
        return s.value("bytes").toDouble() >= 8000 && s.value("loud_samples").toDouble() >= 2000;
      },
      orvatest::kHangMs))
      << QJsonDocument(sound()).toJson().toStdString();
  EXPECT_GT(tile().value("audio_frames").toDouble(), 0);
  EXPECT_TRUE(tile().value("output_open").toBool());
  EXPECT_GT(cameraStat("audio"), 0);
  EXPECT_EQ(sound().value("opens").toInt(), 1);
  EXPECT_EQ(app.find("playwidget_0", "toolButton_sound").value("tooltip").toString(), GetParam().stopSound);
  app.screenshot(shot("camera_with_sound"));

  // And stops it: the output is closed, the picture plays on.
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_sound"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !tile().value("sound_on").toBool(); }));
  EXPECT_FALSE(tile().value("output_open").toBool());
  EXPECT_EQ(sound().value("closes").toInt(), sound().value("opens").toInt());
  const double displayed = tile().value("displayed").toDouble();
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return tile().value("displayed").toDouble() > displayed + 5; }));
}

// The demo account's recorder (eight channels, four streams at a time): its grid pages
// through its channels, a double click on a cell through the window system shows that
// channel full, which is then snapped, heard and recorded; a double click shows the grid
// again. Every window shows one language.
TEST_P(LiveE2E, TheDemoRecorderPagesAndShowsAChannelFull) {
  const char *rec = "ORVN0001";
  ASSERT_NO_FATAL_FAILURE(startProgram(e2e::locationEnv(), [&] {
    ASSERT_TRUE(app.call({{"cmd", "audio_devices"}, {"mode", "record"}}).value("ok").toBool());
  }));
  ASSERT_NO_FATAL_FAILURE(signInDemo());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return entries().contains(QLatin1String(rec)); }));
  auto stats = [&] { return sim.call("camera.stats", std::string(R"({"id":")") + rec + "\"}"); };
  auto chans = [&] {
    QList<int> out;
    const orvatest::SimReply st = stats();
    for (size_t i = 0; i < st["chans"].size(); ++i) out << int(st["chans"].at(i).integer());
    return out;
  };
  auto tileChannels = [&] {
    QList<int> out;
    for (const QJsonValue &v : tile().value("channels").toArray()) out << v.toInt();
    return out;
  };
  auto oneLanguage = [&](const char *when) {
    QStringList other;
    for (const QJsonValue &v : app.call({{"cmd", "texts"}}).value("texts").toArray()) {
      const QJsonObject t = v.toObject();
      const QString text = t.value("text").toString();
      static const QStringList qtButtons{"OK", "Cancel", "Yes", "No", "Close", "Apply"};
      if (GetParam().name == std::string("en") ? screenshotkit::hasChinese(text)
                                               : t.value("button").toBool() && qtButtons.contains(text))
        other << t.value("widget").toString() + QLatin1Char('=') + text;
    }
    EXPECT_TRUE(other.isEmpty()) << when << ": " << other.join(QLatin1Char(' ')).toStdString();
  };

  ASSERT_TRUE(app.doubleClickEntry(QLatin1String(rec)));
  ASSERT_TRUE(ProgramDriver::waitFor(
      [&] {
        const QJsonObject t = tile();
        return t.value("playing").toBool() && t.value("displayed").toDouble() >= 20;
      },
      orvatest::kHangMs))
      << QJsonDocument(tile()).toJson().toStdString() << app.modalText().toStdString();
  EXPECT_EQ(tile().value("device").toString(), QLatin1String(rec));
  EXPECT_EQ(tileChannels(), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(chans(), (QList<int>{1, 2, 3, 4}));
  EXPECT_EQ(stats()["streams"].size(), 4u);
  app.screenshot(shot("recorder_grid"));
  oneLanguage("the grid");

  // The pages: channels 5 to 8, and back.
  ASSERT_TRUE(app.call({{"cmd", "hover"}, {"window", "workwindow"}, {"name", "playwidget_0"}}).value("ok").toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", "toolButton_next"); }));
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_next"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tileChannels() == QList<int>{5, 6, 7, 8}; }));
  EXPECT_EQ(chans(), (QList<int>{5, 6, 7, 8})) << "the recorder was asked for the next page";
  const double shown = tile().value("displayed").toDouble();
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return tile().value("displayed").toDouble() > shown + 20; }));
  app.screenshot(shot("recorder_page_2"));
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_previous"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tileChannels() == QList<int>{1, 2, 3, 4}; }));

  // A double click on the top-right cell, as the mouse gives it: channel 2 full.
  const QJsonArray g = app.find("workwindow", "playwidget_0").value("geometry").toArray();
  const int w = g.at(2).toInt(), h = g.at(3).toInt();
  ASSERT_TRUE(app.call({{"cmd", "mouse"},
                        {"window", "workwindow"},
                        {"name", "playwidget_0"},
                        {"action", "double"},
                        {"x", w * 3 / 4},
                        {"y", h / 4}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("full_view").toBool(); }))
      << QJsonDocument(tile()).toJson().toStdString();
  EXPECT_EQ(tile().value("full_view_channel").toInt(), 2);
  EXPECT_EQ(chans(), (QList<int>{2}));
  ASSERT_TRUE(app.call({{"cmd", "mouse"},
                        {"window", "workwindow"},
                        {"name", "playwidget_0"},
                        {"action", "move"},
                        {"x", w / 2},
                        {"y", h / 2}})
                  .value("ok")
                  .toBool());
  for (const char *b : {"toolButton_snapshot", "toolButton_record", "toolButton_sound", "toolButton_talk"})
    EXPECT_TRUE(ProgramDriver::waitFor([&] { return app.visible("playwidget_0", b); })) << b;

  // Snapshot, sound, recording. A snapshot is of channel 2 once that is what arrives (not a
  // picture of another channel still in a decoder when the recorder switched).
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("latest_channel").toInt() == 2; }));
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_snapshot"));
  EXPECT_TRUE(ProgramDriver::waitFor([&] {
    return !app.call({{"cmd", "tooltip"}}).value("text").toString().isEmpty();
  }));
  EXPECT_EQ(app.call({{"cmd", "tooltip"}}).value("text").toString(), GetParam().pictureSaved);
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_sound"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("sound_on").toBool(); }));
  EXPECT_TRUE(ProgramDriver::waitFor([&] { return sound().value("loud_samples").toDouble() >= 2000; }))
      << "the recorder's sound is heard";
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_record"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("recording").toBool(); }));
  const QString file = tile().value("recording_file").toString();
  const double decoded = tile().value("decoded").toDouble();
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return tile().value("decoded").toDouble() > decoded + 50; }));
  app.screenshot(shot("recorder_channel_full"));
  oneLanguage("a channel full");
  ASSERT_TRUE(app.click("playwidget_0", "toolButton_record"));
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !tile().value("recording").toBool(); }));
  EXPECT_GT(QFileInfo(file).size(), 10000) << file.toStdString();

  // A double click anywhere: the grid again.
  ASSERT_TRUE(app.call({{"cmd", "mouse"},
                        {"window", "workwindow"},
                        {"name", "playwidget_0"},
                        {"action", "double"},
                        {"x", w / 2},
                        {"y", h / 2}})
                  .value("ok")
                  .toBool());
  ASSERT_TRUE(ProgramDriver::waitFor([&] { return !tile().value("full_view").toBool(); }));
  EXPECT_EQ(chans(), (QList<int>{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Languages, LiveE2E, ::testing::Values(kEnglish, kChinese),
                         [](const ::testing::TestParamInfo<language> &i) { return std::string(i.param.name); });

}  // namespace
