// Cloud replay against orva-sim's cloud and object store (real TLS with the test CA, signed
// range requests, libx264 recordings): 45 records listed in 3 pages and the first segment
// played at once with its video paced to the records' timestamps (measured from the frame
// timestamps against the times the pictures were painted), snapshots in the picture
// folder, both store kinds from the one endpoint, a recorder under its own name, refused
// storage details leaving the dialog idle, and a hostile store (403, refused connections, a
// truncated or stalled object, a refused store kind) ending playback with its reason and no
// reader left open, while records of bad lengths are skipped. Offscreen, under a fixed time
// zone.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/orvadevice.h"
#include "core/kit/loadingwidget.h"
#include "core/media/decodewidget.h"
#include "core/media/qh264decoder.h"
#include "orva/cloudrec.h"
#include "orva/config.h"
#include "orva/config_keys.h"
#include "replay/cloudreplay.h"
#include "simprocess.h"

using apptest::waitFor;
using orvatest::jsonQuote;

namespace {

const char kUser[] = "viewer@orvane.test";

class CloudReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    orva_config(ORVA_CFG_TLS_CA_FILE, orvatest::testCaFile("ca.pem").c_str());
    orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT, "127.0.0.20");
    // The deadlines stay far off but in the case that is about one: a busy machine (the
    // simulator makes a recording while the cloud answers) must not end the others.
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "60000000");
    deadlines(kFarMs, kFarMs, "1");
    sim = std::make_unique<orvatest::SimProcess>(std::vector<std::string>{"--objstore"});
    ASSERT_TRUE(sim->start()) << sim->error();
    ok("cloud.add_account", std::string("{\"user\":\"") + kUser + "\",\"password\":\"secret12\"}");
    hub = std::make_unique<camsData>(nullptr);
    QString error;
    ASSERT_TRUE(hub->login(QString::fromLatin1(kUser), QStringLiteral("secret12"), error, &window))
        << error.toStdString();
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
  }

  static constexpr const char *kFarMs = "120000";
  static void deadlines(const char *readMs, const char *windowMs, const char *windowBytes) {
    orva_config(ORVA_CFG_CLOUDREC_CONNECT_BUDGET_MS, kFarMs);
    orva_config(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, readMs);
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS, windowMs);
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES, windowBytes);
  }

  void TearDown() override {
    dialog.reset();
    for (orvaDevice *d : devices) hub->freeDevice(d);
    hub.reset();
    if (sim) {
      EXPECT_EQ(sim->call("objstore.requests").num("violations"), 0) << sim->call("objstore.requests").raw;
    }
  }

  orvatest::SimReply ok(const std::string &cmd, const std::string &args = "{}") {
    orvatest::SimReply r = sim->call(cmd, args);
    EXPECT_TRUE(r.ok) << cmd << " " << args << ": " << r.error;
    return r;
  }

  // Yesterday as the binary started: a midnight during the run leaves the records and the
  // dialogs on one day.
  static QDate day() {
    static const QDate d = QDate::currentDate().addDays(-1);
    return d;
  }
  static qint64 atMs(int h, int m) { return QDateTime(day(), QTime(h, m)).toMSecsSinceEpoch(); }

  // A device of the account with `count` cloud records from 01:00 of the day, every 20 min.
  orvaDevice *deviceWithRecords(const std::string &id, int count, int site = 5, int type = 1) {
    ok("cloud.add_device", "{\"device_id\":" + jsonQuote(id) + ",\"owner_name\":" + jsonQuote(kUser) +
                               ",\"device_type\":" + std::to_string(type) +
                               ",\"channel_num\":" + std::to_string(type == 100 ? 4 : 1) + "}");
    if (count > 0) {
      lastRecords = ok("cloud.add_cloud_records",
                       "{\"device_id\":" + jsonQuote(id) + ",\"chan_no\":1,\"count\":" + std::to_string(count) +
                           ",\"start_time\":" + std::to_string(atMs(1, 0)) +
                           ",\"step_ms\":1200000,\"time_len\":600000,\"save_site\":" + std::to_string(site) + "}");
    }
    DevInf inf{};
    qstrncpy(inf.device_id, id.c_str(), sizeof inf.device_id);
    qstrncpy(inf.like_name, ("Cam " + id).c_str(), sizeof inf.like_name);
    qstrncpy(inf.owner_name, kUser, sizeof inf.owner_name);
    inf.device_type = type;
    inf.channel_num = type == 100 ? 4 : 1;
    inf.online = 1;
    inf.get_type = 1;
    orvaDevice *d = hub->getDevice(inf);
    devices.push_back(d);
    return d;
  }

  // A shown dialog once its day was loaded (and, with records, its first start done).
  cloudReplay *open(orvaDevice *d) {
    dialog = std::make_unique<cloudReplay>(d, day(), nullptr);
    dialog->resize(1280, 800);
    dialog->surface()->setPaintProbe([this](uint32_t ts, qint64 at) {
      std::lock_guard<std::mutex> lock(paintsMutex);
      paints.emplace_back(ts, at);
    });
    dialog->show();
    EXPECT_TRUE(waitFor([&] { return dialog->loadsDone() > 0 && !QApplication::activeModalWidget(); }, 120000));
    return dialog.get();
  }

  std::vector<int> pagesAsked() {
    std::vector<int> out;
    const auto r = sim->call("cloud.requests", R"({"cmd":"UserRecordList"})");
    for (size_t i = 0; i < r["requests"].size(); ++i) out.push_back(int(r["requests"].at(i)["request.page"].integer()));
    return out;
  }

  QTemporaryDir dir;
  QWidget window;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  std::vector<orvaDevice *> devices;
  std::unique_ptr<cloudReplay> dialog;
  orvatest::SimReply lastRecords;
  std::mutex paintsMutex;
  std::vector<std::pair<uint32_t, qint64>> paints;
};

TEST_F(CloudReplayTest, ListsInPagesAndPlaysTheFirstSegmentPaced) {
  orvaDevice *d = deviceWithRecords("CLD-0001", 45);
  // The first recording a minute long: a busy machine paints only some of the pictures
  // (late ones are dropped or painted over), and 225 must be painted.
  constexpr int kFrames = 1500;
  const std::string path = lastRecords["records"].at(0)["save_path"].str();
  ASSERT_TRUE(sim->call("objstore.add_recording",
                        "{\"bucket\":\"orva-rec\",\"key_id\":\"OWNKEY\",\"secret\":\"own-secret\",\"site\":5,"
                        "\"frames\":" +
                            std::to_string(kFrames) + ",\"prefix\":" + jsonQuote(path.substr(0, path.size() - 8)) + "}",
                        300000)
                  .ok);
  cloudReplay *c = open(d);
  EXPECT_EQ(pagesAsked(), (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(c->recordList().size(), 45);
  EXPECT_EQ(c->recordList()[0].start, atMs(1, 0));
  EXPECT_EQ(c->recordList()[0].length, 600000) << "the cloud's seconds in milliseconds";
  EXPECT_EQ(c->recordList()[44].start, atMs(1, 0) + 44 * 1200000LL);
  EXPECT_EQ(c->timeline()->infoList().size(), 45);

  // The day starts playing at once, from its first recording.
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  EXPECT_EQ(c->playClock(), atMs(1, 0));
  EXPECT_TRUE(c->readerOpen());
  // Until enough were painted, or the whole recording went to the decoder.
  constexpr size_t kStarting = 25, kPaced = 200;
  auto painted = [&] {
    std::lock_guard<std::mutex> lock(paintsMutex);
    return paints.size() >= kStarting + kPaced;
  };
  waitFor([&] { return painted() || c->surface()->stats().received >= quint64(kFrames); }, 150000);
  ASSERT_TRUE(painted()) << "pictures painted: " << paints.size() << " of " << c->surface()->stats().decoded
                         << " decoded, " << c->surface()->stats().dropped << " dropped";

  // Pacing, over about eight seconds of the recording (the first second, while the
  // decoder starts, is left out). A picture is painted late when the machine is busy,
  // never early, so the pace is read from the earliest ones: the earliest offset (paint
  // time minus timestamp) of the last third of the span lies within a quarter of the span
  // of the earliest of the first third. A pump that does not wait (the recording painted
  // as fast as it decodes) or waits twice as long is off by seconds; the pacing rule's
  // milliseconds are the pacer's own test (parts_test).
  std::vector<std::pair<uint32_t, qint64>> steady;
  {
    std::lock_guard<std::mutex> lock(paintsMutex);
    steady.assign(paints.begin() + kStarting, paints.begin() + kStarting + kPaced);
  }
  const qint64 first = steady.front().first;
  const qint64 span = qint64(steady.back().first) - first;
  ASSERT_GE(span, qint64(kPaced - 1) * 40) << "timestamps 40 ms apart";
  const qint64 base = steady.front().second - first;
  qint64 early = std::numeric_limits<qint64>::max(), late = early;
  std::string seen;  // every tenth: timestamp and offset, from the first
  for (size_t i = 0; i < steady.size(); ++i) {
    const qint64 at = qint64(steady[i].first) - first, offset = steady[i].second - qint64(steady[i].first) - base;
    if (at <= span / 3) early = std::min(early, offset);
    if (at >= span - span / 3) late = std::min(late, offset);
    if (i % 10 == 0) seen += std::to_string(at) + ":" + std::to_string(offset) + " ";
  }
  EXPECT_LE(std::llabs(late - early), span / 4)
      << "over " << span << " ms the earliest offset went from " << early << " to " << late << ": " << seen;

  // A snapshot lands in the picture folder.
  auto *snap = c->findChild<QToolButton *>(QStringLiteral("toolButton_snapshot"));
  ASSERT_TRUE(snap && snap->isVisible());
  const QDate before = QDate::currentDate();
  snap->click();
  const QDate after = QDate::currentDate();  // the day it was taken, midnight or not
  EXPECT_EQ(c->lastTip(), QStringLiteral("Picture has been saved"));
  QStringList shots;
  QDirIterator it(hub->m_picturePath + QStringLiteral("/Orva Picture"), {QStringLiteral("*.png")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) shots << it.next();
  ASSERT_EQ(shots.size(), 1);
  EXPECT_TRUE(shots[0].contains(before.toString(QStringLiteral("yyyy-MM-dd"))) ||
              shots[0].contains(after.toString(QStringLiteral("yyyy-MM-dd"))))
      << shots[0].toStdString();

  // Stopping closes the reader; cloud audio is never heard, but the switch still works.
  c->findChild<QToolButton *>(QStringLiteral("toolButton_sound"))->click();
  EXPECT_TRUE(c->isSoundOn());
  c->stopPartPlay();
  EXPECT_FALSE(c->isPlaying());
  EXPECT_FALSE(c->readerOpen());
  EXPECT_GE(c->videoRecordsHanded(), 100u);
  EXPECT_TRUE(c->isSoundOn()) << "sound stays wanted across segments";
}

TEST_F(CloudReplayTest, BothStoreKindsPlayFromTheOneEndpoint) {
  for (int site : {3, 5}) {
    SCOPED_TRACE(site);
    sim->call("objstore.requests", R"({"clear":true})");
    const std::string id = "CLD-SITE" + std::to_string(site);
    cloudReplay *c = open(deviceWithRecords(id, 2, site));
    ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
    EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 5; }));
    // The reader of the dialog before may still finish a request after the clear: only
    // this device's objects count.
    const auto r = sim->call("objstore.requests");
    size_t mine = 0;
    for (size_t i = 0; i < r["requests"].size(); ++i) {
      if (r["requests"].at(i)["object"].str().rfind(id + "/", 0) != 0) continue;
      EXPECT_EQ(r["requests"].at(i)["kind"].str(), site == 3 ? "AWS" : "OSS");
      ++mine;
    }
    EXPECT_GT(mine, 0u);
    dialog.reset();
  }
}

TEST_F(CloudReplayTest, ARecorderPlaysUnderItsName) {
  cloudReplay *c = open(deviceWithRecords("CLD-NVR1", 1, 5, 100));
  EXPECT_EQ(c->findChild<QLabel *>(QStringLiteral("label_name"))->text(), QStringLiteral("Cam CLD-NVR1"));
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 5; })) << "its pictures are shown";
}

TEST_F(CloudReplayTest, ADayWithoutRecordsSaysSo) {
  cloudReplay *c = open(deviceWithRecords("CLD-NONE", 0));
  EXPECT_TRUE(c->recordList().isEmpty());
  EXPECT_FALSE(c->isPlaying());
  EXPECT_EQ(c->lastTip(), QStringLiteral("No record"));
}

// The cloud refuses the storage details: the start fails without a word, the surface is
// stopped and the dialog stays idle.
TEST_F(CloudReplayTest, RefusedStorageDetailsLeaveTheDialogIdle) {
  orvaDevice *d = deviceWithRecords("CLD-DET1", 1);
  ok("cloud.fault", R"({"server":"account","mode":"code","code":10,"cmd":"UserDeviceGetRecordInfo","count":-1})");
  cloudReplay *c = open(d);
  EXPECT_EQ(c->recordList().size(), 1);
  EXPECT_FALSE(c->isPlaying());
  EXPECT_FALSE(c->readerOpen());
  EXPECT_FALSE(c->surface()->isPlaying());
  EXPECT_FALSE(c->timeline()->cursorShown());
  EXPECT_TRUE(c->message().isEmpty()) << c->message().toStdString();
  EXPECT_TRUE(c->lastTip().isEmpty()) << c->lastTip().toStdString();
}

// A hostile store ends the playback with a message and leaves no reader open.
TEST_F(CloudReplayTest, AHostileStoreEndsPlaybackWithAMessage) {
  struct Case {
    const char *name;
    std::string fault;  // objstore command and its arguments, empty: none
    std::string args;
    int site;
    int reason;
  } cases[] = {
      {"403", "objstore.fault", R"({"mode":"status","status":403})", 5, ORVA_CLOUD_ERR_STATUS},
      {"refused connections", "objstore.refuse", R"({"on":true})", 5, ORVA_CLOUD_ERR_CONNECT},
      {"a truncated object", "objstore.fault", R"({"mode":"truncate","after":3000})", 3, ORVA_CLOUD_ERR_ANSWER},
      {"a stalled store", "objstore.fault", R"({"mode":"stall","after":3000})", 5, ORVA_CLOUD_ERR_STALL},
      {"a dripping store", "objstore.fault", R"({"mode":"drip","after":3000,"every_ms":50})", 3, ORVA_CLOUD_ERR_SLOW},
      {"a refused store kind", "", "", 2, ORVA_CLOUD_ERR_SITE},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the deadline a case is about is short.
    deadlines(c.reason == ORVA_CLOUD_ERR_STALL ? "1000" : kFarMs, c.reason == ORVA_CLOUD_ERR_SLOW ? "600" : kFarMs,
              c.reason == ORVA_CLOUD_ERR_SLOW ? "1024" : "1");
    orvaDevice *d = deviceWithRecords("CLD-BAD" + std::to_string(n++), 1, c.site);
    if (!c.fault.empty()) ok(c.fault, c.args);
    cloudReplay *dlg = open(d);
    ASSERT_TRUE(waitFor([&] { return !dlg->message().isEmpty(); })) << "playing: " << dlg->isPlaying();
    EXPECT_EQ(dlg->message(), cloudReplay::endReasonText(c.reason));
    EXPECT_FALSE(dlg->isPlaying());
    EXPECT_FALSE(dlg->readerOpen());
    EXPECT_FALSE(dlg->surface()->isPlaying());
    dialog.reset();
    ok("objstore.clear_faults");
  }
}

// A segment start whose wait was cut short (the program's loops ended, the overlay closed)
// is let go, not waited for: a reader it still opens is closed, nothing plays, and the
// store hears nothing more from it.
TEST_F(CloudReplayTest, AStartCutShortLeavesNoReaderOpen) {
  orvaDevice *d = deviceWithRecords("CLD-CUT1", 2);
  cloudReplay *c = open(d);
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    c->stopPartPlay();
    QTimer::singleShot(0, [] {
      for (QWidget *w : QApplication::allWidgets())
        if (auto *overlay = qobject_cast<loadingWidget *>(w))
          if (overlay->isVisible()) overlay->close();
    });
    emit c->timeline()->clicked(atMs(1, 1));
    EXPECT_TRUE(cloudReplay::waitClosers(orvatest::kHangMs));
    if (c->isPlaying()) continue;  // the start won the race: an ordinary start
    EXPECT_FALSE(c->readerOpen());
    EXPECT_FALSE(c->surface()->isPlaying());
  }
  c->stopPartPlay();
  ASSERT_TRUE(cloudReplay::waitClosers(orvatest::kHangMs));
  // Whatever was opened is closed: the store sees no more reads (short: shows none comes).
  waitFor([] { return false; }, 1500);
  const size_t reads = sim->call("objstore.requests")["requests"].size();
  waitFor([] { return false; }, 1000);
  EXPECT_EQ(sim->call("objstore.requests")["requests"].size(), reads);
}

// Records whose length words lie are skipped; the good ones still play and nothing fails.
TEST_F(CloudReplayTest, RecordsOfBadLengthsAreSkipped) {
  orvaDevice *d = deviceWithRecords("CLD-LEN1", 1);
  const std::string path = lastRecords["records"].at(0)["save_path"].str();
  ok("objstore.add_recording",
     "{\"bucket\":\"orva-rec\",\"key_id\":\"OWNKEY\",\"secret\":\"own-secret\",\"site\":5,"
     "\"prefix\":" +
         jsonQuote(path.substr(0, path.size() - 8)) +
         ",\"frames\":60,\"hostile\":[\"bad_length\",\"huge_length\",\"unknown_type\"]}");
  cloudReplay *c = open(d);
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 10; }));
  EXPECT_TRUE(c->message().isEmpty()) << c->message().toStdString();
  c->stopPartPlay();
  EXPECT_FALSE(c->readerOpen());
}

// A click on the timeline plays from where it falls inside a recording; in a gap the next
// recording from its start; after the last one the playback stops and nothing starts. None
// of them shows a tip.
TEST_F(CloudReplayTest, AClickPlaysThereOrTheNextRecordingOrNothing) {
  cloudReplay *c = open(deviceWithRecords("CLD-GAP1", 3));  // 01:00, 01:20, 01:40, ten minutes each
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  ASSERT_TRUE(c->lastTip().isEmpty()) << c->lastTip().toStdString();
  replaySlider *line = c->timeline();
  auto click = [&](qint64 t) { QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->xOf(t), 5)); };
  const struct {
    const char *name;
    int h, m;
    bool playing;
    qint64 from;  // the play clock afterwards
    int slack;    // ms the clicked pixel may stand off the clicked time
    int segment;
  } cases[] = {
      {"inside a recording", 1, 25, true, atMs(1, 25), 120000, 1},
      {"in the gap before the third", 1, 33, true, atMs(1, 40), 0, 2},
      {"after the last", 3, 0, false, 0, 0, 0},
  };
  for (const auto &c0 : cases) {
    SCOPED_TRACE(c0.name);
    click(atMs(c0.h, c0.m));
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }));
    EXPECT_EQ(c->isPlaying(), c0.playing) << c->message().toStdString();
    EXPECT_EQ(c->readerOpen(), c0.playing);
    EXPECT_EQ(c->timeline()->cursorShown(), c0.playing);
    if (c0.playing) {
      EXPECT_LE(std::llabs(c->playClock() - c0.from), c0.slack) << c->playClock();
      EXPECT_EQ(c->segmentIndex(), c0.segment);
    }
    EXPECT_TRUE(c->lastTip().isEmpty()) << c->lastTip().toStdString();
    EXPECT_TRUE(c->message().isEmpty()) << c->message().toStdString();
  }
}

}  // namespace
