// The live tile: which controls show in which state and for whom (a table), and against
// orva-sim's cameras over the LAN road: sound and talk on one tile at a time, a failed
// sound start that leaves no output open, a dropped camera that plays and records again
// about 2 s later, a tile destroyed during a reconnect leaving no device use behind, and
// the typed LAN password gone once the tile closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>
#include <string>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "live/audioio.h"
#include "live/decodewidget.h"
#include "live/playwidget.h"
#include "live/qh264decoder.h"
#include "orva/device_api.h"
#include "simprocess.h"

using apptest::waitFor;

namespace {

// ---- controls by state ----

struct ControlsCase {
  const char *name;
  tileFacts facts;
  tileControls want;
};

tileFacts facts(bool playing, bool hovered, int type, int getType = 1) {
  tileFacts f;
  f.playing = playing;
  f.hovered = hovered;
  f.deviceType = type;
  f.getType = getType;
  f.accountSignedIn = true;
  f.accountUser = QStringLiteral("me@orvane.test");
  return f;
}

TEST(TileControls, VisibleControlsByState) {
  auto with = [](tileFacts f, auto change) {
    change(f);
    return f;
  };
  const ControlsCase cases[] = {
      {"idle, pointer away", facts(false, false, 1), {}},
      {"idle, pointer over", facts(false, true, 1), {}},
      {"playing, pointer away", facts(true, false, 1), {false, false, false, false, false, false, false, false, true, true}},
      {"camera, pointer over", facts(true, true, 1), {true, true, true, true, true, false, true, true, true, true}},
      {"signed out: no cloud replay",
       with(facts(true, true, 1), [](tileFacts &f) { f.accountSignedIn = false; f.isLocal = true; }),
       {true, true, true, false, true, false, true, true, true, true}},
      {"recorder grid: no snapshot, record, sound or talk", facts(true, true, 6),
       {false, false, true, true, true, true, true, true, false, false}},
      {"recorder, one channel full",
       with(facts(true, true, 6), [](tileFacts &f) { f.oneChannelFull = true; }),
       {true, true, true, true, true, true, true, true, true, false}},
      {"four-channel camera (type 2) grid", facts(true, true, 2),
       {true, true, true, true, true, true, true, true, false, false}},
      {"pages hidden during pan and tilt",
       with(facts(true, true, 4), [](tileFacts &f) { f.ptzActive = true; }),
       {true, true, true, true, true, false, true, true, true, false}},
      {"badges while a channel is dragged over",
       with(facts(true, false, 4), [](tileFacts &f) { f.dragOver = true; }),
       {false, false, false, false, false, false, false, true, true, false}},
  };
  for (const ControlsCase &c : cases) {
    const tileControls got = playwidget::controlsFor(c.facts);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(got.snapshot, c.want.snapshot);
    EXPECT_EQ(got.record, c.want.record);
    EXPECT_EQ(got.sdReplay, c.want.sdReplay);
    EXPECT_EQ(got.cloudReplay, c.want.cloudReplay);
    EXPECT_EQ(got.toolbar, c.want.toolbar);
    EXPECT_EQ(got.pages, c.want.pages);
    EXPECT_EQ(got.picker, c.want.picker);
    EXPECT_EQ(got.badges, c.want.badges);
    EXPECT_EQ(got.soundTalk, c.want.soundTalk);
    EXPECT_EQ(got.pagesKeep, c.want.pagesKeep);
  }
}

// Sound, talk and the replays belong to the device's own account, a LAN device, a device
// shared without restriction, or the owner signed in now; a remembered "lastID" naming
// the owner grants nothing once signed out.
TEST(TileControls, RightsComeFromTheSignedInAccount) {
  {
    QSettings s(QStringLiteral("appData"), QStringLiteral("orvaCMS"));
    s.setValue(QStringLiteral("lastID"), QStringLiteral("owner@orvane.test"));
  }
  struct Case {
    const char *name;
    int getType, shareType;
    bool isLocal, signedIn;
    const char *account;
    bool want;
  } cases[] = {
      {"own device", 1, 0, false, true, "me@orvane.test", true},
      {"LAN device, nobody signed in", 0, 0, true, false, "", true},
      {"shared with the account", 2, 0, false, true, "me@orvane.test", true},
      {"collected, shared without restriction", 4, 0, false, true, "me@orvane.test", true},
      {"collected, publicly shared by another", 4, 1, false, true, "me@orvane.test", false},
      {"public device of another account", 3, 1, false, true, "me@orvane.test", false},
      {"public device, its owner signed in", 3, 1, false, true, "owner@orvane.test", true},
      {"public device, its owner only remembered", 3, 1, false, false, "", false},
  };
  for (const Case &c : cases) {
    tileFacts f;
    f.playing = true;
    f.deviceType = 1;
    f.getType = c.getType;
    f.shareType = c.shareType;
    f.isLocal = c.isLocal;
    f.ownerName = QStringLiteral("owner@orvane.test");
    f.accountSignedIn = c.signedIn;
    f.accountUser = QString::fromLatin1(c.account);
    EXPECT_EQ(playwidget::mayOperate(f), c.want) << c.name;
    EXPECT_EQ(playwidget::controlsFor(f).soundTalk, c.want) << c.name;
  }
}

// ---- against the simulated cameras ----

constexpr unsigned short kPortA = 9110, kPortB = 9111;

class nullSink : public audioSink {
public:
  bool open(QString *) override { return true; }
  void write(const QByteArray &) override {}
  void close() override {}
};

class quietSource : public audioSource {
public:
  using audioSource::audioSource;
  bool start(QString *) override { return true; }
  QByteArray readAll() override { return {}; }
  void stop() override {}
};

class LiveTile : public ::testing::Test {
protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    orvatest::SimProcess::Options o;
    for (auto [id, port] : {std::pair<const char *, int>{"CAM-A", kPortA}, {"CAM-B", kPortB}}) {
      o.args.push_back("--platform-device");
      o.args.push_back(std::string("id=") + id + ",lan=127.0.0.1:" + std::to_string(port) + ",user=admin,pass=secret");
      o.args.push_back("--camera");
      o.args.push_back(std::string("id=") + id + ",width=160,height=120,fps=25,gop=5");
    }
    o.args.insert(o.args.begin(), "--no-cloud");
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new nullSink); });
    audioDevices::setSourceFactory([](QObject *parent) { return new quietSource(parent); });
  }

  void TearDown() override {
    tiles.clear();
    for (orvaDevice *d : devices) hub->freeDevice(d);
    devices.clear();
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
    audioDevices::setSinkFactory({});
    audioDevices::setSourceFactory({});
  }

  orvaDevice *device(const char *id, unsigned short port) {
    orvaDevice *d = hub->getDevice(QString::fromLatin1(id), QString(), 1, 1, QStringLiteral("127.0.0.1"), port);
    devices.push_back(d);
    return d;
  }

  // A shown tile playing `d` after the LAN login was typed.
  playwidget *play(orvaDevice *d) {
    tiles.emplace_back(new playwidget(nullptr, unsigned(tiles.size()), dense, nullptr, nullptr, nullptr));
    playwidget *t = tiles.back().get();
    t->resize(480, 360);
    t->show();
    apptest::whenModal([](QWidget *w) {
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("admin"));
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("secret"));
      static_cast<QDialog *>(w)->accept();
    });
    t->startPlay(d, false, false);
    EXPECT_TRUE(waitFor([&] { return t->isPlaying() && !t->isStarting(); }, 30000));
    return t;
  }

  static QToolButton *button(playwidget *t, const char *name) {
    return t->findChild<QToolButton *>(QLatin1String(name));
  }

  void drop(const char *id) {
    ASSERT_TRUE(sim->call("camera.fault", std::string(R"({"id":")") + id + R"(","fault":"drop"})").ok);
  }

  QTemporaryDir dir;
  int dense = 0;
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  std::vector<orvaDevice *> devices;
  std::vector<std::unique_ptr<playwidget>> tiles;
};

TEST_F(LiveTile, SoundAndTalkPlayOnOneTileAtATime) {
  playwidget *a = play(device("CAM-A", kPortA));
  playwidget *b = play(device("CAM-B", kPortB));
  ASSERT_TRUE(a->isPlaying() && b->isPlaying());

  button(a, "toolButton_sound")->click();
  ASSERT_TRUE(a->isSoundOn());
  EXPECT_EQ(button(a, "toolButton_sound")->toolTip(), QStringLiteral("Stop sound"));
  button(b, "toolButton_sound")->click();
  EXPECT_TRUE(b->isSoundOn());
  EXPECT_FALSE(a->isSoundOn()) << "the first tile fell silent";
  EXPECT_FALSE(a->surface()->hasOutputDevice());
  EXPECT_EQ(button(a, "toolButton_sound")->toolTip(), QStringLiteral("Start sound"));

  button(a, "toolButton_talk")->click();
  ASSERT_TRUE(a->isTalking());
  EXPECT_TRUE(a->surface()->isTalkActive());
  button(b, "toolButton_talk")->click();
  EXPECT_TRUE(b->isTalking());
  EXPECT_FALSE(a->isTalking()) << "the first tile stopped talking";
  EXPECT_FALSE(a->surface()->isTalkActive());
  EXPECT_EQ(button(b, "toolButton_talk")->toolTip(), QStringLiteral("Stop talk"));

  // Closing a tile ends its sound and talk.
  a->closePlay(true);
  b->closePlay(true);
  EXPECT_FALSE(b->isSoundOn());
  EXPECT_FALSE(b->isTalking());
  EXPECT_FALSE(b->surface()->hasOutputDevice());
}

TEST_F(LiveTile, AFailedSoundStartLeavesNoOutputOpen) {
  playwidget *a = play(device("CAM-A", kPortA));
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-code","code":1,"method":"StartAudio"})").ok);
  button(a, "toolButton_sound")->click();
  EXPECT_FALSE(a->isSoundOn());
  EXPECT_FALSE(a->surface()->hasOutputDevice());
  EXPECT_EQ(button(a, "toolButton_sound")->toolTip(), QStringLiteral("Start sound"));
}

TEST_F(LiveTile, ADroppedCameraPlaysAndRecordsAgainAndClosingWipesTheLanLogin) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  auto *record = button(a, "toolButton_record");
  record->click();
  ASSERT_TRUE(record->isChecked());
  ASSERT_TRUE(a->surface()->isRecording());
  EXPECT_TRUE(a->hasLanLogin());

  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending() && !a->isPlaying(); }, 20000));
  EXPECT_FALSE(record->isChecked());
  EXPECT_TRUE(a->hasLanLogin()) << "kept for the reconnect";
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); }, 30000));
  EXPECT_FALSE(a->reconnectPending());
  EXPECT_TRUE(record->isChecked()) << "recording resumed";
  EXPECT_TRUE(a->surface()->isRecording());

  a->closePlay(true);
  EXPECT_FALSE(a->surface()->isRecording());
  EXPECT_FALSE(a->hasLanLogin()) << "the typed password is gone once the tile closed";
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "only the test's own use is left";
}

TEST_F(LiveTile, ATileDestroyedDuringAReconnectLeavesNoDeviceUse) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  ASSERT_EQ(hub->deviceUseCount(cam), 2);
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending(); }, 20000));
  tiles.clear();
  EXPECT_EQ(hub->deviceUseCount(cam), 1);

  // Again while the reconnect's start is on its way.
  playwidget *b = play(cam);
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return b->reconnectPending(); }, 20000));
  ASSERT_TRUE(waitFor([&] { return b->isStarting() || (b->isPlaying() && !b->isStarting()); }, 30000));
  tiles.clear();
  EXPECT_TRUE(waitFor([&] { return hub->deviceUseCount(cam) == 1; }, 20000)) << hub->deviceUseCount(cam);
}

TEST_F(LiveTile, TheToolbarShowsWhileThePointerIsOver) {
  playwidget *a = play(device("CAM-A", kPortA));
  auto *bar = a->findChild<QWidget *>(QStringLiteral("playWidgetToolBar"));
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isVisible());
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(a, &enter);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_TRUE(button(a, "toolButton_snapshot")->isVisible());
  EXPECT_TRUE(button(a, "toolButton_stop")->isVisible());
  EXPECT_FALSE(button(a, "toolButton_previous")->isVisible()) << "a camera has no pages";
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(a, &leave);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_FALSE(button(a, "toolButton_snapshot")->isVisible());
}

TEST_F(LiveTile, PanAndTiltFromThePointerZonesReachTheCameraInOrder) {
  playwidget *a = play(device("CAM-A", kPortA));
  // The middle and the toolbar band move nothing; the top edge moves up, then stops.
  for (QPoint p : {QPoint(240, 160), QPoint(240, 350), QPoint(240, 8)}) {
    apptest::mouse(a, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(a, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  a->closePlay(true);  // the tile's queue has sent everything once closed
  const orvatest::SimReply st = sim->call("camera.stats", R"({"id":"CAM-A"})");
  EXPECT_EQ(st.num("commands.PtzCtrl"), 2);
  EXPECT_EQ(st.num("ptz.ptz_cmd"), 100) << "the stop came after the move";
}

}  // namespace
