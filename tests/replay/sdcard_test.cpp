// SD-card replay against orva-sim's camera over the LAN road (its card's recordings given
// outright): the day's list paged (20, 20, 7; a short page; a page ending on a later day; a
// device repeating its page), a clicked time played, the play clock crossing a gap into the
// next recording, a refused start leaving the dialog idle and a failed list saying "No
// record", and a snapshot landing in the media folders. Offscreen, under a fixed time zone
// (UTC+8).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <memory>
#include <string>

#include "apptestutil.h"
#include "camworld.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "orva/device_api.h"
#include "replay/sdcardreplay.h"
#include "simprocess.h"

using apptest::waitFor;
using namespace orvatest::camworld;  // kCam, its port, kHost, kUser, kPass

namespace {

struct Seg {
  qint64 start;
  int length;
  int type;
};

// The day shown: yesterday as the binary started, so that a midnight during the run leaves
// the card's recordings and the dialogs on one day.
QDate shownDay() {
  static const QDate d = QDate::currentDate().addDays(-1);
  return d;
}

class nullSink : public audioSink {
 public:
  bool open(QString *) override { return true; }
  void write(const QByteArray &pcm) override { bytes += pcm.size(); }
  void close() override {}
  static inline std::atomic<qint64> bytes{0};
};

class SDReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    // The camera of the LAN world, with small pictures; its recorder is not used.
    Options w;
    w.camera = {160, 96, 25, 5};
    sim = std::make_unique<orvatest::SimProcess>(options(w));
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    // A cleaned session's record is freed soon (read when the library starts): a read of a
    // freed record shows in the sanitizer build within the tests' time.
    orva_config(ORVA_CFG_SESSION_FREE_DELAY_MS, "100");
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    device = hub->getDevice(QString::fromLatin1(kCam), QString(), 1, 1, QString::fromLatin1(kHost), kCamPort);
    ASSERT_TRUE(device->login(QString::fromLatin1(kUser), QString::fromLatin1(kPass), &window, false));
  }

  void TearDown() override {
    dialog.reset();
    audioDevices::setSinkFactory({});
    if (device) hub->freeDevice(device);
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
    orva_config(ORVA_CFG_SESSION_FREE_DELAY_MS, nullptr);
  }

  // Local time of the shown day.
  static qint64 at(int h, int m, int s = 0) { return QDateTime(day(), QTime(h, m, s)).toSecsSinceEpoch(); }
  static QDate day() { return shownDay(); }

  void card(const std::vector<Seg> &segs, bool repeat = false) {
    QJsonArray list;
    for (const Seg &s : segs)
      list.append(QJsonObject{{"start", double(s.start)}, {"length", s.length}, {"type", s.type}});
    const QJsonObject args{{"id", kCam}, {"segments", list}, {"repeat_page", repeat}};
    const auto r = sim->call("camera.sd", QJsonDocument(args).toJson(QJsonDocument::Compact).toStdString());
    ASSERT_TRUE(r.ok) << r.error;
  }
  orvatest::SimReply stats() { return sim->call("camera.stats", std::string("{\"id\":\"") + kCam + "\"}"); }
  int recListCalls() { return int(stats()["commands"]["RecList"].num()); }
  long long lastRecListStart() {
    return sim->call("camera.requests", std::string("{\"id\":\"") + kCam + "\"}")["requests"]["RecList"]["10"]
        .integer();
  }
  long long playbackStart() { return stats()["playback"]["start"].integer(); }

  // A shown dialog with its day loaded.
  SDCardReplay *open() {
    dialog = std::make_unique<SDCardReplay>(device, day(), nullptr);
    dialog->resize(1280, 800);
    dialog->show();
    EXPECT_TRUE(waitFor([&] { return dialog->loadsDone() > 0; }));
    return dialog.get();
  }

  QTemporaryDir dir;
  QWidget window;
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  orvaDevice *device = nullptr;
  std::unique_ptr<SDCardReplay> dialog;
};

// Records every `step` seconds of `length` seconds from 00:10 of the day.
std::vector<Seg> evenly(int count, int step, int length, int firstHour = 0) {
  std::vector<Seg> out;
  const qint64 first = QDateTime(shownDay(), QTime(firstHour, 10)).toSecsSinceEpoch();
  for (int i = 0; i < count; ++i) out.push_back({first + qint64(i) * step, length, i % 7 == 3 ? 2 : 1});
  return out;
}

TEST_F(SDReplay, PagesThroughTheDay) {
  struct Case {
    const char *name;
    std::vector<Seg> segs;
    bool repeat;
    int calls, records;
  } cases[] = {
      {"pages of 20, 20 and 7", evenly(47, 1200, 600), false, 3, 47},
      {"a page of 9 ends the listing", evenly(9, 1200, 600), false, 1, 9},
      {"a page ending on a later day ends the listing (its later records stay)", evenly(30, 3600, 1800, 5), false, 1,
       20},
      {"a device repeating its page ends the listing (the page listed twice)", evenly(47, 1200, 600), true, 2, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    card(c.segs, c.repeat);
    const int before = recListCalls();
    dialog = std::make_unique<SDCardReplay>(device, day(), nullptr);
    dialog->resize(1280, 800);
    dialog->show();
    ASSERT_TRUE(waitFor([&] { return dialog->loadsDone() > 0; }));
    EXPECT_EQ(recListCalls() - before, c.calls);
    ASSERT_EQ(dialog->recordList().size(), c.records);
    EXPECT_EQ(dialog->timeline()->infoList().size(), c.records);
    for (int i = 0; i < c.records; ++i)
      EXPECT_EQ(dialog->recordList()[i].start, c.segs[size_t(c.repeat ? i % 20 : i)].start) << i;
    if (c.calls == 3) {
      // Each page from the end of the last record found.
      const Seg &fortieth = c.segs[39];
      EXPECT_EQ(lastRecListStart(), fortieth.start + fortieth.length);
    }
    EXPECT_TRUE(dialog->lastTip().isEmpty()) << dialog->lastTip().toStdString();
    EXPECT_FALSE(dialog->isPlaying()) << "a loaded day waits for a click";
    dialog.reset();
  }
}

TEST_F(SDReplay, PlaysAClickedTimeAndCrossesAGap) {
  card({{at(10, 0), 300, 1}, {at(10, 7), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 2; }));

  // In the gap: the next recording from its start, without a tip.
  emit d->timeline()->clicked(at(10, 6));
  ASSERT_TRUE(d->isPlaying()) << d->message().toStdString();
  EXPECT_TRUE(d->lastTip().isEmpty()) << d->lastTip().toStdString();
  EXPECT_EQ(d->playClock(), at(10, 7));
  EXPECT_EQ(d->segmentIndex(), 1);
  EXPECT_TRUE(waitFor([&] { return playbackStart() == at(10, 7); }));
  EXPECT_TRUE(waitFor([&] { return d->surface()->stats().decoded > 3; })) << "the replay reaches the surface";
  EXPECT_TRUE(d->timeline()->cursorShown());

  // Inside the first: from the clicked second; the tick past its end moves on to the next.
  emit d->timeline()->clicked(at(10, 4, 58));
  ASSERT_TRUE(d->isPlaying());
  EXPECT_TRUE(waitFor([&] { return playbackStart() == at(10, 4, 58); }));
  EXPECT_EQ(d->segmentIndex(), 0);
  d->advanceClock();
  d->advanceClock();
  EXPECT_EQ(d->playClock(), at(10, 5, 0));
  EXPECT_EQ(d->segmentIndex(), 0);
  d->advanceClock();  // 10:05:01 lies in the gap
  ASSERT_TRUE(d->isPlaying());
  EXPECT_EQ(d->playClock(), at(10, 7));
  EXPECT_EQ(d->segmentIndex(), 1);
  EXPECT_TRUE(waitFor([&] { return playbackStart() == at(10, 7); }));

  // After the last recording: playback stops, nothing starts, no tip.
  emit d->timeline()->clicked(at(11, 0));
  EXPECT_FALSE(d->isPlaying());
  EXPECT_TRUE(d->lastTip().isEmpty()) << d->lastTip().toStdString();
  EXPECT_TRUE(d->message().isEmpty()) << d->message().toStdString();
  EXPECT_FALSE(d->timeline()->cursorShown());
  EXPECT_TRUE(waitFor([&] { return !stats()["playback"]["playing"].boolean(); }));
}

// A start the device refuses leaves the dialog idle without a word; a list the device
// refuses leaves it empty with "No record".
TEST_F(SDReplay, RefusalsLeaveTheDialogIdle) {
  card({{at(10, 0), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 1; }));
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kCam +
                                            "\",\"fault\":\"cmd-code\",\"code\":7,\"method\":\"RecPlay\"}")
                  .ok);
  emit d->timeline()->clicked(at(10, 1));
  EXPECT_FALSE(d->isPlaying());
  EXPECT_FALSE(d->surface()->isPlaying());
  EXPECT_FALSE(d->timeline()->cursorShown());
  EXPECT_TRUE(d->message().isEmpty()) << d->message().toStdString();
  EXPECT_TRUE(d->lastTip().isEmpty()) << d->lastTip().toStdString();

  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kCam +
                                            "\",\"fault\":\"cmd-code\",\"code\":9,\"method\":\"RecList\"}")
                  .ok);
  d->updateList();
  EXPECT_TRUE(d->recordList().isEmpty());
  EXPECT_EQ(d->lastTip(), QStringLiteral("No record"));
  EXPECT_TRUE(d->message().isEmpty()) << d->message().toStdString();
}

TEST_F(SDReplay, SnapshotsLandInThePictureFolder) {
  card({{at(10, 0), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 1; }));
  auto *snap = d->findChild<QToolButton *>(QStringLiteral("toolButton_snapshot"));
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->isVisible()) << "no snapshot while idle";
  emit d->timeline()->clicked(at(10, 1));
  ASSERT_TRUE(d->isPlaying());
  EXPECT_TRUE(snap->isVisible());
  ASSERT_TRUE(waitFor([&] { return d->surface()->stats().decoded > 3; }));
  const QDate before = QDate::currentDate();
  snap->click();
  const QDate after = QDate::currentDate();  // the day it was taken, midnight or not
  auto folder = [&](const QDate &taken) {
    return hub->m_picturePath + QStringLiteral("/Orva Picture/") + taken.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral("/Location");
  };
  QStringList files = QDir(folder(before)).entryList({QStringLiteral("*.png")}, QDir::Files);
  if (after != before) files += QDir(folder(after)).entryList({QStringLiteral("*.png")}, QDir::Files);
  EXPECT_EQ(files.size(), 1) << folder(before).toStdString();
  EXPECT_EQ(d->lastTip(), QStringLiteral("Picture has been saved"));
  d->stopPartPlay();
  EXPECT_FALSE(snap->isVisible());
  EXPECT_TRUE(waitFor([&] { return !stats()["playback"]["playing"].boolean(); })) << "the stop reached the camera";
}

// The device's session is lost while a recording plays: the dialog stops reading before
// the session goes; nothing of the device reads the session any more.
TEST_F(SDReplay, ALostSessionStopsTheReplay) {
  // The session's record is freed soon after its clean (see SetUp): nothing may read it
  // afterwards.
  audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new nullSink); });
  card({{at(10, 0), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 1; }));
  d->findChild<QToolButton *>(QStringLiteral("toolButton_sound"))->click();
  emit d->timeline()->clicked(at(10, 1));
  ASSERT_TRUE(d->isPlaying());
  ASSERT_TRUE(device->m_audioThread != nullptr);
  ASSERT_TRUE(waitFor([&] { return d->surface()->stats().decoded > 3; }));
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kCam + "\",\"fault\":\"drop\"}").ok);
  ASSERT_TRUE(waitFor([&] { return !device->m_connected; }));
  waitFor([] { return false; }, 1000);  // short: well past the record's free, nothing reads it
  EXPECT_FALSE(d->isPlaying());
  EXPECT_FALSE(d->surface()->isPlaying());
  EXPECT_FALSE(d->timeline()->cursorShown());
  EXPECT_TRUE(device->m_frameThread == nullptr);
  EXPECT_TRUE(device->m_audioThread == nullptr);
  EXPECT_FALSE(device->m_previewing);
}

// A start whose wait was cut short (the program's loops ended, the overlay closed) may
// still succeed on the device: it then feeds no surface. A pump runs exactly while the
// dialog plays, and none once the dialog is gone.
TEST_F(SDReplay, AStartCutShortFeedsNoSurface) {
  card({{at(10, 0), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 1; }));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    // Closed as soon as it is up, before the device's answer can come.
    QTimer::singleShot(0, [] {
      for (QWidget *w : QApplication::allWidgets())
        if (auto *overlay = qobject_cast<loadingWidget *>(w))
          if (overlay->isVisible()) overlay->close();
    });
    emit d->timeline()->clicked(at(10, 1));
    // The start settles (its answer or its drop; short: the pair below must match at any time).
    waitFor([] { return false; }, 300);
    EXPECT_EQ(device->m_previewing, d->isPlaying());
    EXPECT_EQ(device->m_frameThread != nullptr, d->isPlaying());
    d->stopPartPlay();
  }
  dialog.reset();
  EXPECT_FALSE(device->m_previewing);
  EXPECT_TRUE(device->m_frameThread == nullptr);
  // The starts let go end by themselves and give the device back (only the fixture's own
  // use is left); none is left running into the next test's world.
  EXPECT_TRUE(waitFor([&] { return hub->deviceUseCount(device) == 1; }));
}

// Sound wanted before playing comes with the next segment and stays wanted across stops;
// another view asking for sound silences the dialog.
TEST_F(SDReplay, SoundFollowsTheSegments) {
  audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new nullSink); });
  card({{at(10, 0), 300, 1}});
  SDCardReplay *d = open();
  ASSERT_TRUE(waitFor([&] { return d->recordList().size() == 1; }));
  auto *sound = d->findChild<QToolButton *>(QStringLiteral("toolButton_sound"));
  sound->click();
  EXPECT_TRUE(d->isSoundOn());
  emit d->timeline()->clicked(at(10, 1));
  ASSERT_TRUE(d->isPlaying());
  EXPECT_TRUE(d->isSoundOn());
  EXPECT_TRUE(d->surface()->isPlaySound());
  EXPECT_TRUE(device->m_audioThread != nullptr) << "the device's audio pump runs";
  d->stopPartPlay();
  EXPECT_TRUE(d->isSoundOn()) << "still wanted";
  EXPECT_TRUE(device->m_audioThread == nullptr);
  emit d->timeline()->clicked(at(10, 2));
  ASSERT_TRUE(d->isPlaying());
  EXPECT_TRUE(d->surface()->isPlaySound());
  hub->requestSound();  // another view takes the sound
  EXPECT_FALSE(d->isSoundOn());
  EXPECT_FALSE(d->surface()->isPlaySound());
  EXPECT_TRUE(device->m_audioThread == nullptr);
}

}  // namespace
