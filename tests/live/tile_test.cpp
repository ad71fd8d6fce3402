// The live tile: which controls show in which state and for whom (a table), and against
// orva-sim's cameras over the LAN road: sound and talk on one tile at a time, a failed
// sound start that leaves no output open, a dropped camera that plays and records again
// about 2 s later, a refused reconnect login that ends the reconnection, a refused start
// that is tried again until it plays, a tile destroyed during a reconnect leaving no device
// use behind, and the typed LAN password gone once the tile closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QDialog>
#include <QDirIterator>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <memory>
#include <string>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/devicethreads.h"
#include "core/hub/globaldata.h"
#include "core/kit/loadingwidget.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "core/startup/appsettings.h"
#include "livefixture.h"
#include "live/playwidget.h"
#include "live/ptzcontrol.h"
#include "live/selectchannelwidget.h"
#include "live/videoflapsetting.h"
#include "orva/device_api.h"
#include "shell/featureanswers.h"
#include "simprocess.h"
#include "testsupport.h"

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
      // Idle: the page buttons keep the state closePlay left them in (hidden).
      {"idle, pointer away",
       facts(false, false, 1),
       {false, false, false, false, false, false, false, false, false, true}},
      {"idle, pointer over",
       facts(false, true, 0),
       {false, false, false, false, false, false, false, false, false, true}},
      {"playing, pointer away",
       facts(true, false, 1),
       {false, false, false, false, false, false, false, false, true, true}},
      {"pan and tilt camera, pointer over: no pages",
       facts(true, true, 1),
       {true, true, true, true, true, false, true, true, true, true}},
      {"camera (type 0), pointer over: pages",
       facts(true, true, 0),
       {true, true, true, true, true, true, true, true, true, false}},
      {"recorder found on the LAN (100): as a camera",
       facts(true, true, 100),
       {true, true, true, true, true, true, true, true, true, false}},
      {"signed out: no cloud replay",
       with(facts(true, true, 1),
            [](tileFacts &f) {
              f.accountSignedIn = false;
              f.isLocal = true;
            }),
       {true, true, true, false, true, false, true, true, true, true}},
      {"recorder grid: no snapshot, record, sound or talk",
       facts(true, true, 6),
       {false, false, true, true, true, true, true, true, false, false}},
      {"recorder, one channel full",
       with(facts(true, true, 6), [](tileFacts &f) { f.oneChannelFull = true; }),
       {true, true, true, true, true, true, true, true, true, false}},
      {"four-channel camera (type 2) grid",
       facts(true, true, 2),
       {true, true, true, true, true, true, true, true, false, false}},
      {"pages keep their state during pan and tilt",
       with(facts(true, true, 4), [](tileFacts &f) { f.ptzActive = true; }),
       {true, true, true, true, true, false, true, true, true, true}},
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
// shared without restriction, or the owner signed in now (the rule over the tile's facts;
// LiveTile.RightsFollowTheSignedInAccountNotTheRememberedOne shows a tile taking them from
// the hub while "lastID" names the owner).
TEST(TileControls, RightsComeFromTheSignedInAccount) {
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

constexpr unsigned short kPortA = 9110, kPortB = 9111, kPortR = 9112;

class LiveTile : public livetest::LiveFixture {
 protected:
  void SetUp() override {
    orvatest::SimProcess::Options o;
    for (auto [id, port] : {std::pair<const char *, int>{"CAM-A", kPortA}, {"CAM-B", kPortB}}) {
      o.args.push_back("--platform-device");
      o.args.push_back(std::string("id=") + id + ",lan=127.0.0.1:" + std::to_string(port) + ",user=admin,pass=secret");
      o.args.push_back("--camera");
      o.args.push_back(std::string("id=") + id + ",width=160,height=120,fps=25,gop=5");
    }
    // A four-channel recorder, shown as a four-channel camera's grid (type 2).
    o.args.push_back("--platform-device");
    o.args.push_back("id=REC-A,lan=127.0.0.1:" + std::to_string(kPortR) +
                     ",user=admin,pass=secret,type=nvr,channels=4");
    o.args.push_back("--camera");
    o.args.push_back("id=REC-A,width=160,height=120,fps=25,gop=5,channels=4");
    o.args.insert(o.args.begin(), "--no-cloud");
    ASSERT_NO_FATAL_FAILURE(startWorld(o));
  }

  void TearDown() override {
    tiles.clear();
    LiveFixture::TearDown();
  }

  orvaDevice *device(const char *id, unsigned short port, int type = 1, int channels = 1) {
    orvaDevice *d =
        hub->getDevice(QString::fromLatin1(id), QString(), type, channels, QStringLiteral("127.0.0.1"), port);
    devices.push_back(d);
    return d;
  }

  // A shown tile playing `d` after the LAN login was typed.
  playwidget *play(orvaDevice *d) {
    tiles.emplace_back(new playwidget(nullptr, unsigned(tiles.size()), dense, nullptr, nullptr, nullptr));
    playwidget *t = tiles.back().get();
    t->resize(480, 360);
    t->show();
    answerLogin();
    t->startPlay(d, false, false);
    EXPECT_TRUE(waitFor([&] { return t->isPlaying() && !t->isStarting(); }));
    return t;
  }

  static QToolButton *button(playwidget *t, const char *name) {
    return t->findChild<QToolButton *>(QLatin1String(name));
  }

  int ptzCommands() { return int(sim->call("camera.stats", R"({"id":"CAM-A"})").num("commands.PtzCtrl")); }

  void drop(const char *id) {
    ASSERT_TRUE(sim->call("camera.fault", std::string(R"({"id":")") + id + R"(","fault":"drop"})").ok);
  }

  std::vector<std::unique_ptr<playwidget>> tiles;
};

// The members nothing calls: the tile notice "Will open soon", a sound start back that
// always refuses, and the flag the work area clears.
TEST_F(LiveTile, TheMembersWithoutACaller) {
  playwidget t(nullptr, 7, dense, nullptr, nullptr, nullptr);
  t.resize(480, 360);
  t.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
  t.onShowTextHaha();
  EXPECT_TRUE(waitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Will open soon"));
  QToolTip::hideText();
  EXPECT_FALSE(t.startSoundBack());
  EXPECT_FALSE(t.m_autoConnect);
}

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
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending() && !a->isPlaying(); }));
  EXPECT_FALSE(record->isChecked());
  EXPECT_TRUE(a->hasLanLogin()) << "kept for the reconnect";
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); }));
  EXPECT_FALSE(a->reconnectPending());
  EXPECT_TRUE(record->isChecked()) << "recording resumed";
  EXPECT_TRUE(a->surface()->isRecording());

  a->closePlay(true);
  EXPECT_FALSE(a->surface()->isRecording());
  EXPECT_FALSE(a->hasLanLogin()) << "the typed password is gone once the tile closed";
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "only the test's own use is left";
}

// The device refuses logins after its session dropped: the tile says the connection was
// lost and tries once, 2000 ms later; the refused background login ends the reconnection.
// The tile stays idle, still saying so, even once the device takes logins again; a user's
// start plays it again.
TEST_F(LiveTile, AFailedReconnectLoginEndsTheReconnection) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  button(a, "toolButton_record")->click();
  ASSERT_TRUE(a->surface()->isRecording());
  auto authSeen = [&] { return int(sim->call("platform.device.info", R"({"id":"CAM-A"})").num("authSeen")); };
  ASSERT_TRUE(sim->call("platform.device.set", R"({"id":"CAM-A","auth":"refuse"})").ok);
  const int before = authSeen();
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending() && !a->isPlaying(); }));
  EXPECT_FALSE(a->surface()->isRecording()) << "the recording was finished";
  EXPECT_EQ(a->surface()->status(), QStringLiteral("The connection has been disconnected"));
  ASSERT_TRUE(waitFor([&] { return !a->reconnectPending(); })) << "the refused login ended it";
  EXPECT_EQ(authSeen(), before + 1);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(a->surface()->status(), QStringLiteral("The connection has been disconnected"));
  EXPECT_FALSE(a->hasLanLogin()) << "nothing left to reconnect with";
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "only the test's own use is left";

  // Nothing tries again, also once the device would take the login: three periods of the
  // reconnect pass without a login.
  ASSERT_TRUE(sim->call("platform.device.set", R"({"id":"CAM-A","auth":""})").ok);
  QTest::qWait(3 * 2000);
  EXPECT_EQ(authSeen(), before + 1);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(a->reconnectPending());

  answerLogin();
  a->startPlay(cam, false, false);
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); })) << "the user's start plays it";
  EXPECT_TRUE(a->surface()->status().isEmpty());
  EXPECT_FALSE(a->surface()->isRecording()) << "a user's start does not record";
  a->closePlay(true);
  EXPECT_EQ(hub->deviceUseCount(cam), 1);
}

// The device takes the reconnect's logins but refuses to stream: each refused start arms
// the reconnection again, 2000 ms later, as long as the device logs in; once it streams
// again the tile plays and records by itself. A user's close ends the tries.
TEST_F(LiveTile, AStartRefusedAfterTheLoginTriesAgainUntilItPlays) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  button(a, "toolButton_record")->click();
  ASSERT_TRUE(a->surface()->isRecording());
  auto starts = [&] { return int(sim->call("camera.stats", R"({"id":"CAM-A"})").num("commands.StartVideo")); };
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-code","code":1,"method":"StartVideo"})").ok);
  const int before = starts();
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending() && !a->isPlaying(); }));
  ASSERT_TRUE(waitFor([&] { return starts() >= before + 3; })) << "three refused starts";
  EXPECT_TRUE(a->reconnectPending() || a->isStarting()) << "still trying";
  EXPECT_TRUE(cam->m_connected) << "the logins succeeded";
  EXPECT_FALSE(a->surface()->isRecording());

  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-answer"})").ok);
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); })) << "it came back by itself";
  EXPECT_FALSE(a->reconnectPending());
  EXPECT_TRUE(a->surface()->status().isEmpty());
  EXPECT_TRUE(waitFor([&] { return a->surface()->isRecording(); })) << "and records again";

  // Closing a tile that is still trying ends the tries.
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-code","code":1,"method":"StartVideo"})").ok);
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending() && !a->isPlaying(); }));
  a->closePlay(false);
  EXPECT_FALSE(a->reconnectPending());
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "only the test's own use is left";
}

TEST_F(LiveTile, ATileDestroyedDuringAReconnectLeavesNoDeviceUse) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  ASSERT_EQ(hub->deviceUseCount(cam), 2);
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return a->reconnectPending(); }));
  tiles.clear();
  EXPECT_EQ(hub->deviceUseCount(cam), 1);

  // Again while the reconnect's start is on its way.
  playwidget *b = play(cam);
  drop("CAM-A");
  ASSERT_TRUE(waitFor([&] { return b->reconnectPending(); }));
  ASSERT_TRUE(waitFor([&] { return b->isStarting() || (b->isPlaying() && !b->isStarting()); }));
  tiles.clear();
  EXPECT_TRUE(waitFor([&] { return hub->deviceUseCount(cam) == 1; })) << hub->deviceUseCount(cam);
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
  ASSERT_TRUE(waitFor([&] { return ptzCommands() == 2; })) << ptzCommands();
  // The release on the top edge shows that zone's arrow; moving to the middle or onto the
  // toolbar band brings the normal cursor back.
  EXPECT_EQ(a->cursor().shape(), Qt::BitmapCursor);
  for (QPoint p : {QPoint(240, 160), QPoint(8, 160), QPoint(240, 350)}) {
    apptest::mouse(a, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->cursor().shape() == Qt::BitmapCursor, p.x() == 8) << p.x() << "," << p.y();
  }
  // The columns are eighths of the tile's own width, its frame included: the last pixel of
  // the left column, and at the right edge the last of the middle one and the first of the
  // right column.
  const int w = a->width(), left = a->contentsRect().left();
  ASSERT_GT(left, 0) << "the tile has a frame";
  const struct {
    int x;
    bool arrow;
  } edges[] = {{left + w / 8 - 1, true}, {left + w - w / 8, false}, {left + w - w / 8 + 1, true}};
  for (const auto &e : edges) {
    apptest::mouse(a, QEvent::MouseMove, QPoint(240, 160), Qt::NoButton, Qt::NoButton);
    apptest::mouse(a, QEvent::MouseMove, QPoint(e.x, 160), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(a->cursor().shape() == Qt::BitmapCursor, e.arrow) << e.x;
  }
  a->closePlay(true);
  const orvatest::SimReply st = sim->call("camera.stats", R"({"id":"CAM-A"})");
  EXPECT_EQ(st.num("commands.PtzCtrl"), 2);
  EXPECT_EQ(st.num("ptz.ptz_cmd"), 100) << "the stop came after the move";
}

// The stop button closes the tile at once even while a move waits for a camera that does
// not answer: the moves queued behind it are dropped, the move on its way still gets its
// stop, and the queue lets the connection handle go by itself.
TEST_F(LiveTile, ClosingWithPanAndTiltQueuedAgainstASilentCameraDoesNotWait) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  void *handle = cam->m_handle;
  ASSERT_TRUE(handle);
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-silent","method":"PtzCtrl"})").ok);
  const QPoint top(240, 8), left(8, 160);
  for (QPoint p : {top, left, top}) {
    apptest::mouse(a, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    apptest::mouse(a, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  ASSERT_TRUE(waitFor([&] { return ptzCommands() == 1; })) << "the first move is on its way";

  button(a, "toolButton_stop")->click();
  EXPECT_FALSE(a->isPlaying());
  EXPECT_EQ(ptzQueue::retiredRunning(), 1) << "closed while the move still waits for its answer";
  EXPECT_TRUE(handles.hasHandle(handle)) << "the queue still counts the handle";
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "the tile let its device go";

  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-answer"})").ok);
  ASSERT_TRUE(waitFor([&] { return ptzQueue::retiredRunning() == 0 && !handles.hasHandle(handle); }));
  const orvatest::SimReply st = sim->call("camera.stats", R"({"id":"CAM-A"})");
  EXPECT_EQ(st.num("commands.PtzCtrl"), 2) << "the move, then its stop; the queued ones dropped";
  EXPECT_EQ(st.num("ptz.ptz_cmd"), 100);
  EXPECT_EQ(handles.useCount(handle), 0);
  EXPECT_EQ(hub->deviceUseCount(cam), 1);
}

// The flip query waits behind an overlay for a camera that does not answer, and the widget
// it was asked for goes meanwhile: the wait ends as a failure (0, with the cut wait's own
// code), the worker goes by itself once the device's answer is given up, and nothing is
// freed twice.
TEST_F(LiveTile, AFlipQueryWhoseWidgetGoesDuringTheWaitEndsCleanly) {
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-silent","method":"GetFlip"})").ok);
  auto *asker = new QWidget;
  asker->resize(200, 100);
  asker->show();
  QTimer::singleShot(300, asker, [asker] { delete asker; });
  int code = 0;
  EXPECT_EQ(cam->getFlip(asker, &code), 0);
  EXPECT_EQ(code, orvaDevice::kWaitCutShort) << "a wait that ended early is a failure of its own";
  EXPECT_TRUE(a->isPlaying());
  ASSERT_TRUE(sim->call("camera.fault", R"({"id":"CAM-A","fault":"cmd-answer"})").ok);
  a->closePlay(false);
  cam->unLogin();  // the waiting query ends with the clean; its worker lets the handle go
  EXPECT_TRUE(waitFor([&] { return handles.handleCount() == 0; }));
}

// ---- the tile's own buttons and pointer, against the simulated cameras ----

// What came up modal after a click: its class and text; closed again at once.
struct modalSeen {
  QString cls, text;
};
void closeNextModal(modalSeen *seen) {
  apptest::whenModal([seen](QWidget *w) {
    seen->cls = QString::fromLatin1(w->metaObject()->className());
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
      seen->text = box->text();
      box->accept();
    } else if (auto *dialog = qobject_cast<QDialog *>(w)) {
      dialog->reject();
    }
  });
}

// The replay buttons refuse with a box for a device or account without the right, and
// open the replay otherwise (the tile plays again after the SD-card replay).
TEST_F(LiveTile, ReplayButtonsRefuseWithoutTheRightAndOpenOtherwise) {
  const QString sdRefused = QStringLiteral("Under the current state cannot operate SD card storage service!");
  const QString cloudRefused = QStringLiteral("Under the current state cannot operate cloud storage service!");
  struct Case {
    const char *name;
    const char *button;
    int getType, shareType;
    bool isLocal;
    int online;
    QString refusal;     // the box's text; empty: the replay opens
    const char *replay;  // the replay dialog's class
  } cases[] = {
      {"SD card: a public camera of another account", "toolButton_sdReplay", 3, 1, false, 1, sdRefused, nullptr},
      {"SD card: an offline cloud camera of the account", "toolButton_sdReplay", 1, 0, false, 0, sdRefused, nullptr},
      {"SD card: a LAN camera", "toolButton_sdReplay", 0, 0, true, 0, QString(), "SDCardReplay"},
      {"cloud: a public camera of another account", "toolButton_cloudReplay", 3, 1, false, 1, cloudRefused, nullptr},
      {"cloud: collected from a public share", "toolButton_cloudReplay", 4, 1, false, 1, cloudRefused, nullptr},
      {"cloud: the account's own camera", "toolButton_cloudReplay", 1, 0, false, 1, QString(), "cloudReplay"},
  };
  answerFeatureAsks();  // the program's answer opens the replay a tile asks for
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); }));
    cam->m_getType = c.getType;
    cam->m_shareType = c.shareType;
    cam->m_isLocal = c.isLocal;
    cam->m_online = c.online;
    modalSeen seen;
    closeNextModal(&seen);
    button(a, c.button)->click();
    waitFor([&] { return !seen.cls.isEmpty(); });
    if (!c.refusal.isEmpty()) {
      EXPECT_EQ(seen.cls, QStringLiteral("myMessageBox"));
      EXPECT_EQ(seen.text, c.refusal);
      EXPECT_TRUE(a->isPlaying()) << "a refusal leaves the tile playing";
    } else {
      EXPECT_EQ(seen.cls, QLatin1String(c.replay));
    }
    cam->m_isLocal = true;
    cam->m_getType = 1;
  }
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); })) << "plays again after the replay";
  a->closePlay(true);
  EXPECT_EQ(hub->deviceUseCount(cam), 1) << "the replays let their device uses go";
}

// A public camera of another account: sound, talk and its SD-card replay are its owner's,
// and the tile asks the hub who is signed in. The remembered "lastID" names the owner
// throughout and grants nothing: not signed out, not to another account; the owner signed
// in gets them.
TEST_F(LiveTile, RightsFollowTheSignedInAccountNotTheRememberedOne) {
  const QString owner = QStringLiteral("owner@orvane.test");
  appSettings().setValue(settingsKey::lastID, owner);
  const QString sdRefused = QStringLiteral("Under the current state cannot operate SD card storage service!");
  struct Case {
    const char *name;
    bool signedIn;
    const char *account;
    bool want;
  } cases[] = {
      {"nobody signed in", false, "", false},
      {"another account signed in", true, "me@orvane.test", false},
      {"the owner signed in", true, "owner@orvane.test", true},
  };
  answerFeatureAsks();  // the program's answer opens the replay a tile asks for
  orvaDevice *cam = device("CAM-A", kPortA);
  playwidget *a = play(cam);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); }));
    cam->m_isLocal = false;
    cam->m_getType = 3;  // public
    cam->m_shareType = 1;
    cam->m_online = 1;
    cam->m_ownerName = owner;
    hub->m_logined = c.signedIn;
    hub->m_userName = QString::fromLatin1(c.account);
    ASSERT_EQ(appSettings().value(settingsKey::lastID).toString(), owner);

    // Sound and talk show while the pointer moves over the tile.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(a, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(a->width() / 2, a->height() / 2), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(a, &move);
    EXPECT_EQ(!button(a, "toolButton_sound")->isHidden(), c.want);
    EXPECT_EQ(!button(a, "toolButton_talk")->isHidden(), c.want);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(a, &leave);

    modalSeen seen;
    closeNextModal(&seen);
    button(a, "toolButton_sdReplay")->click();
    waitFor([&] { return !seen.cls.isEmpty(); });
    if (c.want) {
      EXPECT_EQ(seen.cls, QStringLiteral("SDCardReplay"));
    } else {
      EXPECT_EQ(seen.cls, QStringLiteral("myMessageBox"));
      EXPECT_EQ(seen.text, sdRefused);
    }
    cam->m_isLocal = true;
    cam->m_getType = 1;
  }
  hub->m_logined = false;
  hub->m_userName.clear();
  appSettings().remove(settingsKey::lastID);
  ASSERT_TRUE(waitFor([&] { return a->isPlaying() && !a->isStarting(); })) << "plays again after the replay";
  a->closePlay(true);
}

// The quality presets and the quality and flip popup reach the camera: each preset its
// value, the slider its own, and a flip quality 60 first, then the flip; the popup opens
// centred on the tile's picture and shows the tile's quality.
TEST_F(LiveTile, PresetsAndFlipReachTheCamera) {
  playwidget *a = play(device("CAM-A", kPortA));
  auto lastRequest = [&](const char *method) {
    return sim->call("camera.requests", R"({"id":"CAM-A"})")["requests"][method];
  };
  auto setVideos = [&] { return int(sim->call("camera.stats", R"({"id":"CAM-A"})").num("commands.SetVideo")); };
  const struct {
    const char *preset;
    int quality;
  } presets[] = {{"Fluent", 40}, {"SD", 50}, {"HD", 65}, {"SHD", 80}};
  auto *popup = a->findChild<QWidget *>(QStringLiteral("qualityPresets"));
  ASSERT_TRUE(popup);
  for (const auto &p : presets) {
    SCOPED_TRACE(p.preset);
    QToolButton *b = nullptr;
    for (QToolButton *t : popup->findChildren<QToolButton *>())
      if (t->defaultAction() && t->defaultAction()->text() == QLatin1String(p.preset)) b = t;
    ASSERT_TRUE(b);
    const int before = setVideos();
    b->click();
    ASSERT_TRUE(waitFor([&] { return setVideos() == before + 1; }));
    EXPECT_EQ(lastRequest("SetVideo")["3"].integer(), p.quality)
        << sim->call("camera.requests", R"({"id":"CAM-A"})").raw;
    EXPECT_EQ(button(a, "toolButton_qualityText")->text(), QLatin1String(p.preset));
  }

  // The popup: the slider's quality, then a flip; each opening shows the tile's quality.
  const int flipBefore = int(sim->call("camera.state", R"({"id":"CAM-A"})")["state"]["flip"].integer());
  const int wantFlip = (flipBefore + 2) % 4;
  int videosAfterSlider = -1, shownQuality = -1;
  QRect shownAt;
  QTimer poll;
  auto openPopup = [&](std::function<void(videoFlapSetting *)> act) {
    QObject::connect(&poll, &QTimer::timeout, [&, act] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *flap = qobject_cast<videoFlapSetting *>(w);
        if (!flap || !flap->isVisible()) continue;
        poll.stop();
        poll.disconnect();
        shownQuality = flap->slider()->value();
        shownAt = flap->geometry();
        act(flap);
        return;
      }
    });
    poll.start(5);
    button(a, "toolButton_flip")->click();
  };
  openPopup([&](videoFlapSetting *flap) {
    const int before = setVideos();
    flap->setLineEditValue(30);
    waitFor([&] { return setVideos() == before + 1; });
    videosAfterSlider = setVideos();
    flap->findChild<QToolButton *>(QStringLiteral("flip%1").arg(wantFlip))->click();
  });
  ASSERT_GE(videosAfterSlider, 0) << "the popup came up";
  EXPECT_EQ(shownQuality, 51) << "a start leaves the tile at 51";
  const QRect c = a->contentsRect();
  const QPoint centre = a->mapToGlobal(QPoint((c.left() + c.right()) / 2, (c.top() + c.bottom()) / 2));
  EXPECT_EQ(shownAt.topLeft(), centre - QPoint(shownAt.width() / 2, shownAt.height() / 2))
      << "centred on the tile's picture";
  EXPECT_EQ(int(sim->call("camera.state", R"({"id":"CAM-A"})")["state"]["flip"].integer()), wantFlip);
  EXPECT_EQ(setVideos(), videosAfterSlider + 1) << "a flip sends quality 60 first";
  EXPECT_EQ(lastRequest("SetVideo")["3"].integer(), 60);
  // The next opening shows the slider at 60; closed from outside it sends nothing.
  openPopup([&](videoFlapSetting *flap) { QTimer::singleShot(0, flap, [flap] { flap->hide(); }); });
  EXPECT_EQ(shownQuality, 60);
  EXPECT_EQ(int(sim->call("camera.state", R"({"id":"CAM-A"})")["state"]["flip"].integer()), wantFlip);
}

// A double click: on a camera's picture (not at its edges, not on the toolbar band) it is
// the tile's; on a grid, the middle is the tile's, a cell's inner part shows that channel
// alone once the device agreed, and any other place of a full channel shows the grid
// again. Steps run in order on one tile of each kind.
TEST_F(LiveTile, DoubleClickZones) {
  struct Step {
    const char *name;
    QPoint at;  // in a 480 x 360 tile
    bool tileSignal;
    int fullChannel;  // 0: the grid shows
  };
  const Step camera[] = {
      {"the middle", {240, 180}, true, 0},
      {"the left edge", {20, 180}, false, 0},
      {"the top edge", {240, 20}, false, 0},
      {"the toolbar band", {240, 330}, false, 0},
  };
  const Step grid[] = {
      {"the middle", {240, 180}, true, 0},       {"between the cells", {240, 90}, false, 0},
      {"the first cell", {120, 90}, false, 1},   {"anywhere else of a full channel", {400, 300}, false, 0},
      {"the fourth cell", {360, 270}, false, 4}, {"the first cell's place of a full channel", {120, 90}, false, 0},
      {"the second cell", {360, 90}, false, 2},
  };
  auto run = [&](playwidget *t, const char *id, const Step *steps, size_t n) {
    QSignalSpy spy(t, &playwidget::doubleclicked);
    for (size_t i = 0; i < n; ++i) {
      const Step &s = steps[i];
      SCOPED_TRACE(std::string(id) + ": " + s.name);
      spy.clear();
      apptest::mouse(t, QEvent::MouseButtonDblClick, s.at, Qt::LeftButton, Qt::LeftButton);
      EXPECT_EQ(spy.count(), s.tileSignal ? 1 : 0);
      EXPECT_EQ(t->surface()->isFullChannel(), s.fullChannel != 0);
      if (s.fullChannel) {
        EXPECT_EQ(t->surface()->fullChannel(), s.fullChannel);
        const orvatest::SimReply st = sim->call("camera.stats", std::string(R"({"id":")") + id + "\"}");
        ASSERT_EQ(st["chans"].size(), 1u);
        EXPECT_EQ(st["chans"].at(0).integer(), s.fullChannel) << "the device was asked for that channel";
      }
    }
  };
  run(play(device("CAM-A", kPortA)), "CAM-A", camera, std::size(camera));
  playwidget *r = play(device("REC-A", kPortR, 2, 4));
  ASSERT_EQ(r->surface()->channelList(), (QList<int>{1, 2, 3, 4}));
  run(r, "REC-A", grid, std::size(grid));
  EXPECT_EQ(r->surface()->channelList(), (QList<int>{1, 2, 3, 4}));
}

// A channel dropped on a grid replaces the cell under it, once the device agreed; a drop
// of a channel the device does not have, or meant for another tile, changes nothing.
TEST_F(LiveTile, ChannelDropsOnTheTile) {
  playwidget *r = play(device("REC-A", kPortR, 2, 4));
  ASSERT_EQ(r->surface()->channelList(), (QList<int>{1, 2, 3, 4}));
  struct Case {
    const char *name;
    int tile, channel;
    QPoint at;
    bool accepted;
    QList<int> list;  // the grid afterwards
  } cases[] = {
      {"channel 3 on the first cell", 0, 3, {100, 80}, true, {3, 2, 3, 4}},
      {"channel 1 on the fourth cell", 0, 1, {400, 300}, true, {3, 2, 3, 1}},
      {"channel 5 of a four-channel device", 0, 5, {100, 80}, false, {3, 2, 3, 1}},
      {"channel 0", 0, 0, {100, 80}, false, {3, 2, 3, 1}},
      {"a negative channel", 0, -2, {100, 80}, false, {3, 2, 3, 1}},
      {"a channel meant for another tile", 1, 2, {100, 80}, false, {3, 2, 3, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QMimeData> mime(selectChannelWidget::channelMime(c.tile, c.channel));
    // The drag enters first, as a real one does (Qt delivers a drop only to the widget the
    // drag is over).
    QDragEnterEvent enter(c.at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &enter);
    EXPECT_EQ(enter.isAccepted(), c.tile == 0) << "a drag of this tile's channels is taken in";
    QDropEvent drop(QPointF(c.at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(r, &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted);
    EXPECT_EQ(r->surface()->channelList(), c.list);
  }
  const orvatest::SimReply st = sim->call("camera.stats", R"({"id":"REC-A"})");
  std::vector<int> chans;
  for (size_t i = 0; i < st["chans"].size(); ++i) chans.push_back(int(st["chans"].at(i).integer()));
  EXPECT_EQ(chans, (std::vector<int>{3, 2, 1})) << "the device shows what was asked last";
}

// The snapshot button saves a PNG of the stream's own size in the media folder; two in
// the same second do not overwrite each other.
TEST_F(LiveTile, TheSnapshotButtonSavesAPictureInTheMediaFolder) {
  playwidget *a = play(device("CAM-A", kPortA));
  ASSERT_TRUE(waitFor([&] { return a->surface()->stats().displayed >= 2; }));
  auto pictures = [&] {
    QStringList out;
    QDirIterator it(hub->m_picturePath, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
  };
  ASSERT_TRUE(pictures().isEmpty());
  button(a, "toolButton_snapshot")->click();
  button(a, "toolButton_snapshot")->click();
  const QStringList saved = pictures();
  ASSERT_EQ(saved.size(), 2) << saved.join(QLatin1Char(' ')).toStdString();
  for (const QString &path : saved) {
    const QImage img(path);
    EXPECT_EQ(img.size(), QSize(160, 120)) << path.toStdString();
  }
}

// Seen while a user's close runs: the busy overlay over the tile, with the tile's stop
// worker beside it; `during` runs then (a logout meanwhile, say).
class closeWatch : public QObject {
 public:
  closeWatch(playwidget *tile, std::function<void()> during) : m_tile(tile), m_during(std::move(during)) {
    qApp->installEventFilter(this);
  }
  ~closeWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject *watched, QEvent *event) override {
    auto *overlay = qobject_cast<loadingWidget *>(watched);
    if (event->type() == QEvent::Show && overlay && overlay->parentWidget() == m_tile && !overlaySeen) {
      overlaySeen = true;
      workerSeen = m_tile->findChild<stopViewPlayThread *>() != nullptr;
      if (m_during) m_during();
    }
    return false;
  }
  bool overlaySeen = false, workerSeen = false;

 private:
  playwidget *m_tile;
  std::function<void()> m_during;
};

// A close the user asks for stops the device's video on a worker behind the busy overlay;
// the pump has stopped and the device is told, also when the device logs out during that
// wait (the pump stops before the session is cleaned).
TEST_F(LiveTile, AUserCloseStopsTheVideoOnAWorkerBehindTheOverlay) {
  struct Case {
    const char *what;
    bool logoutMeanwhile;
  } cases[] = {{"a close", false}, {"a logout during the close", true}};
  orvaDevice *cam = device("CAM-A", kPortA);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    playwidget *a = play(cam);
    ASSERT_TRUE(cam->m_previewing);
    auto stops = [&] { return int(sim->call("camera.stats", R"({"id":"CAM-A"})").num("commands.StopVideo")); };
    const int before = stops();
    closeWatch watch(a, c.logoutMeanwhile ? std::function<void()>([cam] { cam->unLogin(); }) : nullptr);
    EXPECT_TRUE(a->closePlay(false));
    EXPECT_TRUE(watch.overlaySeen);
    EXPECT_TRUE(watch.workerSeen);
    EXPECT_EQ(a->findChild<stopViewPlayThread *>(), nullptr) << "the worker is deleted";
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(cam->m_previewing);
    EXPECT_EQ(cam->m_frameThread, nullptr);
    EXPECT_EQ(hub->deviceUseCount(cam), 1) << "only the test's own use is left";
    if (c.logoutMeanwhile) {
      EXPECT_FALSE(cam->m_connected);
      EXPECT_TRUE(waitFor([&] { return handles.handleCount() == 0; }, orvatest::kHangMs)) << "the session is cleaned";
    } else {
      EXPECT_TRUE(waitFor([&] { return stops() == before + 1; }, orvatest::kHangMs)) << "the device is told";
      cam->unLogin();
    }
  }
}

}  // namespace
