// Cloud replay against orva-sim's cloud and object store (real TLS with the test CA, signed
// range requests, libx264 recordings): 45 records listed in 3 pages and the first segment
// played at once with its video paced to the records' timestamps (measured from the frame
// timestamps against the times the pictures were painted), snapshots in the picture
// folder, both store kinds, a recorder showing its channel, and failures shown: the
// storage details refused, and a hostile store (403, refused connections, a truncated or
// stalled object, a refused store kind) ending playback with a message and no reader left
// open, while records of bad lengths are skipped. Offscreen, under a fixed time zone.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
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
    orva_config(ORVA_CFG_CLOUD_EXCHANGE_BUDGET_US, "8000000");
    orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT_AWS, "127.0.0.20");
    orva_config(ORVA_CFG_APP_CLOUDREC_ENDPOINT_OSS, "127.0.0.20");
    orva_config(ORVA_CFG_CLOUDREC_READ_TIMEOUT_MS, "1000");
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_WINDOW_MS, "600");
    orva_config(ORVA_CFG_CLOUDREC_PROGRESS_MIN_BYTES, "1024");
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

  static QDate day() { return QDate::currentDate().addDays(-1); }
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
    EXPECT_TRUE(waitFor([&] { return dialog->loadsDone() > 0 && !QApplication::activeModalWidget(); }, 30000));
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
  apptest::guiWatchdog watch;
  watch.start();
  ASSERT_TRUE(waitFor(
      [&] {
        std::lock_guard<std::mutex> lock(paintsMutex);
        return paints.size() >= 100;
      },
      30000))
      << "pictures painted: " << paints.size();
  // How late this run's threads could be: twice the longest time the GUI loop did not run
  // while the pictures came (a few ms on a quiet machine).
  const qint64 late = 2 * watch.longestStallMs();
  std::printf("pacing: a busy machine's lateness %lld ms\n", static_cast<long long>(late));

  // Pacing: a picture is painted when its timestamp says, give or take 10 ms (the first
  // second, while the decoder starts, is left out). A paint may come late when the machine
  // is busy (the GUI loop has other work), never early, so the pace is read from the
  // earliest paints: in every run of 15 pictures the earliest one's offset (paint time
  // minus timestamp) lies within 10 ms of the others' (no drift, no pace too fast or too
  // slow), and no picture is painted more than 10 ms before that pace; a busy machine adds
  // the lateness measured above to those 10 ms.
  std::vector<std::pair<uint32_t, qint64>> steady;
  {
    std::lock_guard<std::mutex> lock(paintsMutex);
    steady.assign(paints.begin() + 25, paints.begin() + 100);
  }
  std::vector<qint64> offsets, earliest;
  for (auto &[ts, at] : steady) offsets.push_back(at - qint64(ts));
  for (size_t i = 0; i + 15 <= offsets.size(); i += 15)
    earliest.push_back(*std::min_element(offsets.begin() + long(i), offsets.begin() + long(i + 15)));
  std::sort(earliest.begin(), earliest.end());
  const qint64 pace = earliest[earliest.size() / 2];
  std::string seen;
  for (size_t i = 0; i < offsets.size(); ++i)
    seen += std::to_string(steady[i].first) + ":" + std::to_string(offsets[i] - pace) + " ";
  EXPECT_LE(earliest.back() - pace, 10 + late) << "the pace drifts: " << seen;
  EXPECT_GE(earliest.front() - pace, -10 - late) << "the pace drifts: " << seen;
  EXPECT_GE(*std::min_element(offsets.begin(), offsets.end()) - pace, -10 - late) << "a picture came early: " << seen;

  // A snapshot lands in the picture folder.
  auto *snap = c->findChild<QToolButton *>(QStringLiteral("toolButton_snapshot"));
  ASSERT_TRUE(snap && snap->isVisible());
  snap->click();
  EXPECT_EQ(c->lastTip(), QStringLiteral("Picture has been saved"));
  QStringList shots;
  QDirIterator it(hub->m_picturePath + QStringLiteral("/Orva Picture"), {QStringLiteral("*.png")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) shots << it.next();
  ASSERT_EQ(shots.size(), 1);
  EXPECT_TRUE(shots[0].contains(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))) << shots[0].toStdString();

  // Stopping closes the reader; cloud audio is never heard, but the switch still works.
  c->findChild<QToolButton *>(QStringLiteral("toolButton_sound"))->click();
  EXPECT_TRUE(c->isSoundOn());
  c->stopPartPlay();
  EXPECT_FALSE(c->isPlaying());
  EXPECT_FALSE(c->readerOpen());
  EXPECT_GE(c->videoRecordsHanded(), 100u);
  EXPECT_TRUE(c->isSoundOn()) << "sound stays wanted across segments";
}

TEST_F(CloudReplayTest, BothStoreKindsPlayFromTheirEndpoint) {
  for (int site : {3, 5}) {
    SCOPED_TRACE(site);
    sim->call("objstore.requests", R"({"clear":true})");
    const std::string id = "CLD-SITE" + std::to_string(site);
    cloudReplay *c = open(deviceWithRecords(id, 2, site));
    ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
    EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 5; }, 20000));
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

TEST_F(CloudReplayTest, ARecorderShowsItsChannel) {
  cloudReplay *c = open(deviceWithRecords("CLD-NVR1", 1, 5, 100));
  EXPECT_TRUE(c->findChild<QLabel *>(QStringLiteral("label_name"))->text().contains(QStringLiteral("Channel 1")));
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 5; }, 20000)) << "its pictures are shown";
}

TEST_F(CloudReplayTest, ADayWithoutRecordsSaysSo) {
  cloudReplay *c = open(deviceWithRecords("CLD-NONE", 0));
  EXPECT_TRUE(c->recordList().isEmpty());
  EXPECT_FALSE(c->isPlaying());
  EXPECT_EQ(c->lastTip(), QStringLiteral("No record"));
}

TEST_F(CloudReplayTest, RefusedStorageDetailsAreShown) {
  orvaDevice *d = deviceWithRecords("CLD-DET1", 1);
  ok("cloud.fault", R"({"server":"account","mode":"code","code":10,"cmd":"UserDeviceGetRecordInfo","count":-1})");
  cloudReplay *c = open(d);
  EXPECT_EQ(c->recordList().size(), 1);
  EXPECT_FALSE(c->isPlaying());
  EXPECT_FALSE(c->readerOpen());
  EXPECT_TRUE(c->message().startsWith(QStringLiteral("The cloud did not give the recording")))
      << c->message().toStdString();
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
    orvaDevice *d = deviceWithRecords("CLD-BAD" + std::to_string(n++), 1, c.site);
    if (!c.fault.empty()) ok(c.fault, c.args);
    cloudReplay *dlg = open(d);
    ASSERT_TRUE(waitFor([&] { return !dlg->message().isEmpty(); }, 20000)) << "playing: " << dlg->isPlaying();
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
    EXPECT_TRUE(cloudReplay::waitClosers(20000));
    if (c->isPlaying()) continue;  // the start won the race: an ordinary start
    EXPECT_FALSE(c->readerOpen());
    EXPECT_FALSE(c->surface()->isPlaying());
  }
  c->stopPartPlay();
  ASSERT_TRUE(cloudReplay::waitClosers(20000));
  // Whatever was opened is closed: the store sees no more reads.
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
  EXPECT_TRUE(waitFor([&] { return c->surface()->stats().decoded > 10; }, 20000));
  EXPECT_TRUE(c->message().isEmpty()) << c->message().toStdString();
  c->stopPartPlay();
  EXPECT_FALSE(c->readerOpen());
}

// A click on the timeline where nothing was recorded says what happens: in a gap the next
// recording plays from its start; after the last one the playback ends.
TEST_F(CloudReplayTest, AClickWhereNothingWasRecordedSaysSo) {
  cloudReplay *c = open(deviceWithRecords("CLD-GAP1", 3));  // 01:00, 01:20, 01:40, ten minutes each
  ASSERT_TRUE(c->isPlaying()) << c->message().toStdString();
  replaySlider *line = c->timeline();
  auto click = [&](qint64 t) { QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->xOf(t), 5)); };
  const struct {
    const char *name;
    int h, m;
    bool playing;
    qint64 from;  // the play clock afterwards
    const char *tip;
  } cases[] = {
      {"inside a recording", 1, 25, true, atMs(1, 25), ""},
      {"in the gap before the third", 1, 33, true, atMs(1, 40), "No recording at %1; playing from 01:40"},
      {"after the last", 3, 0, false, 0, "No recording after 01:50"},
  };
  for (const auto &c0 : cases) {
    SCOPED_TRACE(c0.name);
    click(atMs(c0.h, c0.m));
    ASSERT_TRUE(waitFor([&] { return !QApplication::activeModalWidget(); }, 20000));
    EXPECT_EQ(c->isPlaying(), c0.playing) << c->message().toStdString();
    if (c0.playing) {
      EXPECT_LE(std::llabs(c->playClock() - c0.from), 120000) << c->playClock();
    }
    // The time under the pointer, as the timeline's pixels give it.
    const QString clicked =
        QDateTime::fromMSecsSinceEpoch(line->timeAt(line->xOf(atMs(c0.h, c0.m)))).toString(QStringLiteral("hh:mm"));
    QString tip = QString::fromLatin1(c0.tip);
    if (tip.contains(QLatin1String("%1"))) tip = tip.arg(clicked);
    EXPECT_EQ(c->lastTip(), tip);
  }
}

}  // namespace
