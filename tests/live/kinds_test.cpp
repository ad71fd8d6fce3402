// The device types of the account's lists and of the LAN search, each in a live tile:
// what the type means (a table), and against orva-sim's cameras and recorders (a grid
// recorder, a one-channel recorder, a four-stream recorder, a recorder found on the LAN,
// which plays its channel 1 as a camera does) the channels each is asked for at the start
// and by the page buttons, what the device then streams and what the tile paints. Every
// type but the pan and tilt camera shows the page buttons; they page only where there are
// channels. A four-stream recorder's channel is shown full by a double click on its cell
// through the tile's window, and is then snapped, recorded, heard and talked to; a double
// click anywhere shows the grid again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/devicekind.h"
#include "core/hub/globaldata.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "ffmpeg_util.h"
#include "livefixture.h"
#include "live/playwidget.h"
#include "orva/device_api.h"
#include "simprocess.h"
#include "testpattern.h"

using apptest::waitFor;
using testpattern::Chroma;

namespace {

// ---- what a type means ----

TEST(DeviceKinds, EveryTypeOfTheListsAndTheLanSearch) {
  using L = deviceLayout;
  struct Case {
    int type;
    L layout;
    QList<int> channels;
    unsigned startChannel;
    bool panTilt, pages, gridControls;  // page buttons; snapshot, record, sound, talk only when full
    bool fourDecoders;
    bool recorder;  // recordings addressed on channel 0
  } cases[] = {
      {0, L::camera, {}, 1, false, true, false, false, false},
      {1, L::camera, {}, 1, true, false, false, false, false},
      {2, L::channelGrid, {1, 2, 3, 4}, 0, false, true, false, false, true},
      {3, L::channelGrid, {1, 2, 3, 4}, 0, false, true, false, false, true},
      {4, L::oneChannel, {1}, 0, false, true, false, false, true},
      {5, L::oneChannel, {1}, 0, false, true, false, false, true},
      {6, L::fourStreams, {1, 2, 3, 4}, 0, false, true, true, true, true},
      {7, L::fourStreams, {1, 2, 3, 4}, 0, false, true, true, true, true},
      {8, L::camera, {}, 1, false, true, false, false, false},
      {9, L::camera, {}, 1, false, true, false, false, false},
      {100, L::camera, {}, 1, false, true, false, false, true},  // a recorder found on the LAN
      {101, L::camera, {}, 1, false, true, false, false, false},
      {-1, L::camera, {}, 1, false, true, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type);
    const deviceKind k = deviceKindOf(c.type);
    EXPECT_EQ(int(k.layout), int(c.layout));
    EXPECT_EQ(k.channels, c.channels);
    EXPECT_EQ(k.startChannel, c.startChannel);
    EXPECT_EQ(k.panTilt, c.panTilt);
    EXPECT_EQ(k.recorder(), c.recorder);

    tileFacts f;
    f.playing = f.hovered = true;
    f.deviceType = c.type;
    f.getType = 1;
    f.accountSignedIn = true;
    f.accountUser = QStringLiteral("me@orvane.test");
    const tileControls grid = playwidget::controlsFor(f);
    EXPECT_EQ(grid.pages, c.pages);
    EXPECT_EQ(grid.snapshot && grid.record, !c.gridControls);
    f.oneChannelFull = true;
    const tileControls full = playwidget::controlsFor(f);
    EXPECT_TRUE(full.snapshot && full.record && full.soundTalk);

    decodeWidget surface(nullptr);
    decodeWidget::streamInfo info;
    info.deviceType = c.type;
    info.channelNum = 8;
    surface.startStream(info);
    EXPECT_EQ(surface.isMultiStream(), c.fourDecoders);
    EXPECT_EQ(surface.channelList(), c.channels);
    surface.stopPlay();
  }
}

// ---- against the simulated devices ----

constexpr int kCells = 4;

struct simDevice {
  const char *id;
  unsigned short port;
  const char *platform;  // more --platform-device options
  const char *camera;    // more --camera options
};
const simDevice kDevices[] = {
    {"CAM-K", 9120, "", ""},
    {"REC-GRID", 9121, ",type=nvr,channels=8", ",channels=8,layout=grid"},
    {"REC-ONE", 9122, ",type=nvr,channels=8", ",channels=8,layout=one"},
    {"REC-FOUR", 9123, ",type=nvr,channels=8", ",channels=8,layout=four"},
    {"REC-LAN", 9124, ",type=nvr,channels=8", ",channels=8,layout=four"},
    {"CAM-Z", 9125, "", ""},
};
unsigned short portOf(const char *id) {
  for (const simDevice &d : kDevices)
    if (std::string(d.id) == id) return d.port;
  return 0;
}

class KindsLive : public livetest::LiveFixture {
 protected:
  void SetUp() override {
    orvatest::SimProcess::Options o;
    o.args = {"--no-cloud"};
    for (const simDevice &d : kDevices) {
      o.args.push_back("--platform-device");
      o.args.push_back(std::string("id=") + d.id + ",lan=127.0.0.1:" + std::to_string(d.port) +
                       ",user=admin,pass=secret" + d.platform);
      o.args.push_back("--camera");
      o.args.push_back(std::string("id=") + d.id + ",width=160,height=120,fps=25,gop=5" + d.camera);
    }
    ASSERT_NO_FATAL_FAILURE(startWorld(o));
  }

  void TearDown() override {
    tile.reset();
    LiveFixture::TearDown();
  }

  // A shown 480 x 360 tile playing the simulated device `id` as a device of `type`.
  playwidget *play(const char *id, int type) {
    orvaDevice *d =
        hub->getDevice(QString::fromLatin1(id), QString(), type, 8, QStringLiteral("127.0.0.1"), portOf(id));
    devices.push_back(d);
    tile.reset(new playwidget(nullptr, 0, dense, nullptr, nullptr, nullptr));
    tile->resize(480, 360);
    tile->show();
    answerLogin();
    tile->startPlay(d, false, false);
    EXPECT_TRUE(waitFor([&] { return tile->isPlaying() && !tile->isStarting(); }));
    return tile.get();
  }

  orvatest::SimReply stats(const char *id) { return sim->call("camera.stats", std::string("{\"id\":\"") + id + "\"}"); }
  std::vector<int> chans(const char *id) {
    const orvatest::SimReply st = stats(id);
    std::vector<int> out;
    for (size_t i = 0; i < st["chans"].size(); ++i) out.push_back(int(st["chans"].at(i).integer()));
    return out;
  }
  std::vector<std::vector<int>> streams(const char *id) {
    const orvatest::SimReply st = stats(id);
    std::vector<std::vector<int>> out;
    for (size_t i = 0; i < st["streams"].size(); ++i) {
      out.emplace_back();
      for (size_t j = 0; j < st["streams"].at(i).size(); ++j)
        out.back().push_back(int(st["streams"].at(i).at(j).integer()));
    }
    return out;
  }

  // The surface paints these channels: one filling it, or one per cell of the 2 x 2 grid.
  static bool paints(decodeWidget *s, const std::vector<int> &channels) {
    const QImage img = s->grab().toImage();
    for (size_t i = 0; i < channels.size(); ++i) {
      const QRect r = channels.size() == 1 ? img.rect()
                                           : QRect(int(i % 2) * img.width() / 2, int(i / 2) * img.height() / 2,
                                                   img.width() / 2, img.height() / 2);
      const Chroma got = testpattern::paintedChroma(img, r), want = testpattern::patternChroma(channels[i]);
      if (std::abs(got.u - want.u) > 10 || std::abs(got.v - want.v) > 10) return false;
    }
    return true;
  }

  static QToolButton *button(playwidget *t, const char *name) {
    return t->findChild<QToolButton *>(QLatin1String(name));
  }

  std::unique_ptr<playwidget> tile;
};

// Each kind is asked for its channels when it starts, and the next page asks for the next
// ones: the device streams them and the tile paints them. A camera's page buttons (and
// those of a recorder found on the LAN, played as a camera) show and ask for nothing.
TEST_F(KindsLive, EachKindStartsAndPagesAsItsTypeSays) {
  struct Case {
    const char *name, *id;
    int type;
    std::vector<int> startChans;                 // SetChan at the start (empty: none sent)
    std::vector<std::vector<int>> startStreams;  // what the device streams then
    std::vector<int> painted;                    // a channel filling the tile, or the grid's
    bool pages;                                  // the page buttons show
    std::vector<int> nextChans;                  // SetChan of the next page (empty: none sent)
    std::vector<std::vector<int>> nextStreams;
    std::vector<int> nextPainted;
  } cases[] = {
      {"a pan and tilt camera (type 1)", "CAM-K", 1, {}, {{1}}, {1}, false, {}, {{1}}, {1}},
      {"a camera (type 0)", "CAM-Z", 0, {}, {{1}}, {1}, true, {}, {{1}}, {1}},
      {"a grid of channels (type 2)",
       "REC-GRID",
       2,
       {1, 2, 3, 4},
       {{1, 2, 3, 4}},
       {1, 2, 3, 4},
       true,
       {5, 6, 7, 8},
       {{5, 6, 7, 8}},
       {5, 6, 7, 8}},
      {"one channel at a time (type 4)", "REC-ONE", 4, {1}, {{1}}, {1}, true, {2}, {{2}}, {2}},
      {"four streams (type 6)",
       "REC-FOUR",
       6,
       {1, 2, 3, 4},
       {{1}, {2}, {3}, {4}},
       {1, 2, 3, 4},
       true,
       {5, 6, 7, 8},
       {{5}, {6}, {7}, {8}},
       {5, 6, 7, 8}},
      {"a recorder found on the LAN (100): its channel 1", "REC-LAN", 100, {}, {{1}}, {1}, true, {}, {{1}}, {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const int setChanBefore = int(stats(c.id).num("commands.SetChan"));
    playwidget *t = play(c.id, c.type);
    ASSERT_TRUE(t->isPlaying());
    EXPECT_EQ(int(stats(c.id).num("commands.SetChan")) - setChanBefore, c.startChans.empty() ? 0 : 1);
    if (!c.startChans.empty()) {
      EXPECT_EQ(chans(c.id), c.startChans);
    }
    EXPECT_EQ(int(sim->call("camera.requests", std::string("{\"id\":\"") + c.id + "\"}")["requests"]["StartVideo"]["1"]
                      .integer()),
              c.startChans.empty() ? 1 : 0)
        << "the start's channel";
    EXPECT_EQ(streams(c.id), c.startStreams);
    EXPECT_TRUE(waitFor([&] { return paints(t->surface(), c.painted); })) << "the start's channels painted";

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(t, &enter);
    QToolButton *next = button(t, "toolButton_next");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->isVisible(), c.pages);
    EXPECT_EQ(button(t, "toolButton_previous")->isVisible(), c.pages);
    if (c.pages) {
      const int setChans = int(stats(c.id).num("commands.SetChan"));
      next->click();
      EXPECT_EQ(int(stats(c.id).num("commands.SetChan")) - setChans, c.nextChans.empty() ? 0 : 1);
      if (!c.nextChans.empty()) {
        EXPECT_EQ(chans(c.id), c.nextChans) << "the page's channels reached the device";
      }
      EXPECT_EQ(streams(c.id), c.nextStreams);
      EXPECT_TRUE(waitFor([&] { return paints(t->surface(), c.nextPainted); })) << "the page's channels painted";
    }
    t->closePlay(true);
    // The stop goes out on the session's lane without the GUI thread waiting for it.
    EXPECT_TRUE(waitFor([&] { return streams(c.id).empty(); })) << "stopped";
  }
}

// A four-stream recorder's channel full through a double click on its cell (through the
// tile's window, where the surface leaves the pointer to the tile), then everything a
// channel shown full offers; a double click anywhere shows the grid again.
TEST_F(KindsLive, AFourStreamChannelShownFullIsSnappedRecordedAndHeard) {
  const char *id = "REC-FOUR";
  const int type = 6;
  playwidget *t = play(id, type);
  QWindow *win = t->window()->windowHandle();
  ASSERT_TRUE(win);
  ASSERT_TRUE(waitFor([&] { return paints(t->surface(), {1, 2, 3, 4}); }));
  // The pointer comes over the tile (the offscreen windows report no entering of their own).
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(t, &enter);
  QTest::mouseMove(win, QPoint(240, 180));
  EXPECT_TRUE(button(t, "toolButton_stop")->isVisible());
  EXPECT_FALSE(button(t, "toolButton_snapshot")->isVisible()) << "not on the grid";
  EXPECT_FALSE(button(t, "toolButton_sound")->isVisible());

  // The inner part of the top-right cell.
  QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, QPoint(360, 90));
  ASSERT_TRUE(t->surface()->isFullView());
  EXPECT_EQ(t->surface()->fullViewChannel(), 2);
  EXPECT_EQ(chans(id), (std::vector<int>{2}));
  EXPECT_EQ(streams(id), (std::vector<std::vector<int>>{{2}}));
  EXPECT_TRUE(waitFor([&] { return paints(t->surface(), {2}); })) << "channel 2 fills the tile";
  QTest::mouseMove(win, QPoint(250, 170));
  for (const char *b : {"toolButton_snapshot", "toolButton_record", "toolButton_sound", "toolButton_talk"})
    EXPECT_TRUE(button(t, b)->isVisible()) << b;

  // Snapshot: channel 2 at the stream's own size, once channel 2 is what arrives (not a
  // picture of another channel still in a decoder when the recorder switched).
  ASSERT_TRUE(waitFor([&] { return t->surface()->latestChannel() == 2; }));
  const QString pictures = hub->m_picturePath;
  auto saved = [&] {
    QStringList out;
    QDirIterator it(pictures, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  };
  const int before = saved().size();
  button(t, "toolButton_snapshot")->click();
  const QStringList shots = saved();
  ASSERT_EQ(shots.size(), before + 1);
  QImage shot;
  for (const QString &p : shots) {
    const QImage img(p);
    if (!img.isNull()) shot = img;
  }
  EXPECT_EQ(shot.size(), QSize(160, 120));

  // Sound and talk.
  button(t, "toolButton_sound")->click();
  EXPECT_TRUE(t->isSoundOn());
  EXPECT_TRUE(waitFor([&] { return t->surface()->audioFrames() > 5; })) << "the recorder's sound comes";
  button(t, "toolButton_talk")->click();
  EXPECT_TRUE(t->isTalking());

  // Recording: channel 2 alone goes into the file.
  QToolButton *record = button(t, "toolButton_record");
  record->click();
  ASSERT_TRUE(record->isChecked());
  ASSERT_TRUE(t->surface()->isRecording());
  const QString mp4 = t->surface()->recordingFile();
  ASSERT_FALSE(mp4.isEmpty());
  const quint64 decoded = t->surface()->stats().decoded;
  ASSERT_TRUE(waitFor([&] { return t->surface()->stats().decoded >= decoded + 50; }));
  record->click();
  EXPECT_FALSE(t->surface()->isRecording());
  const mediatest::ProbeResult probe = mediatest::probeFile(mp4.toStdString());
  ASSERT_TRUE(probe.opened) << probe.error;
  ASSERT_TRUE(probe.hasVideo);
  EXPECT_EQ(probe.video.width, 160);
  EXPECT_GE(probe.video.packets, 20);
  EXPECT_EQ(probe.video.decodeErrors, 0);

  // Anywhere else: the grid again, and the controls of a channel go.
  record->click();
  ASSERT_TRUE(t->surface()->isRecording());
  QTest::mouseDClick(win, Qt::LeftButton, Qt::NoModifier, QPoint(240, 180));
  EXPECT_FALSE(t->surface()->isFullView());
  EXPECT_EQ(chans(id), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(streams(id).size(), size_t(kCells));
  EXPECT_FALSE(t->surface()->isRecording()) << "the recording was of the channel shown full";
  EXPECT_FALSE(record->isChecked());
  QTest::mouseMove(win, QPoint(250, 190));
  EXPECT_FALSE(button(t, "toolButton_snapshot")->isVisible());
  EXPECT_FALSE(button(t, "toolButton_talk")->isVisible());
  t->closePlay(true);
}

}  // namespace
