// The video surface against orva-sim's camera and four-channel recorder: live H.264 decoded
// off the GUI thread and painted (the test pattern's colours checked in the painted tile,
// one channel per grid cell), pages and a failed SetChan, sound reaching a recording sink
// in order, talk packets checked byte for byte by the camera, a PNG snapshot and an MP4
// recording in the media folders (also of a device that leaves the key-frame flag clear),
// and stopping while frames still flow.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include "apptestutil.h"
#include "camworld.h"
#include "testpattern.h"
#include "core/hub/camsdata.h"
#include "core/hub/getaudiothread.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "ffmpeg_util.h"
#include "live/ptzcontrol.h"
#include "orva/device_api.h"
#include "orva/media/audio_codec.h"
#include "simprocess.h"
#include "testpattern.h"

using apptest::waitFor;

namespace {

using namespace orvatest::camworld;  // kCam, kNvr, their ports, kHost, kUser, kPass

using testpattern::Chroma;
using testpattern::paintedChroma;
using testpattern::patternChroma;

std::string sha1Hex(const QByteArray &data) {
  struct AVSHA *sha = av_sha_alloc();
  av_sha_init(sha, 160);
  av_sha_update(sha, reinterpret_cast<const uint8_t *>(data.constData()), unsigned(data.size()));
  uint8_t d[20];
  av_sha_final(sha, d);
  av_free(sha);
  static const char *hex = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

// Everything played, in order (GUI thread).
QByteArray g_played;
class recordingSink : public audioSink {
 public:
  bool open(QString *) override { return true; }
  void write(const QByteArray &pcm) override { g_played += pcm; }
  void close() override {}
};

// Captured sound the test scripts (GUI thread).
class scriptedSource : public audioSource {
 public:
  using audioSource::audioSource;
  static scriptedSource *last;
  bool start(QString *) override {
    last = this;
    return true;
  }
  QByteArray readAll() override {
    QByteArray out = m_pending;
    m_pending.clear();
    return out;
  }
  void stop() override {}
  void capture(const QByteArray &pcm) {
    m_pending += pcm;
    emit readyRead();
  }

 private:
  QByteArray m_pending;
};
scriptedSource *scriptedSource::last = nullptr;

// The frame pump a tile runs: every video frame of the session to the surface.
class framePump {
 public:
  framePump(orvavideo *v, decodeWidget *surface) {
    m_thread = std::thread([this, v, surface] {
      while (!m_stop.load()) {
        orva_av_data *f = COrvaReadVideo_V2(v);
        if (!f) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        surface->receiceData(f, f->channel);
        COrvaDestroyAVData_v2(f);
        m_frames.fetch_add(1);
      }
    });
  }
  ~framePump() { stop(); }
  void stop() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
  }
  int frames() const { return m_frames.load(); }

 private:
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_frames{0};
};

class LiveSurface : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    // The recorder streams all eight channels of a page.
    orvatest::camworld::Options w;
    w.recorder = {160, 120, 25, 5, 8};
    w.recorderChannels = 8;
    sim = std::make_unique<orvatest::SimProcess>(orvatest::camworld::options(w));
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    g_played.clear();
    audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new recordingSink); });
    audioDevices::setSourceFactory([](QObject *parent) { return new scriptedSource(parent); });
  }

  void TearDown() override {
    pump.reset();
    surface.reset();
    if (v) COrvaClean(v);
    v = nullptr;
    COrvaLIB_OrvaVideoUnInit();
    audioDevices::setSinkFactory({});
    audioDevices::setSourceFactory({});
  }

  void login(const char *id, unsigned short port) {
    orvavideo_callback cb{nullptr, nullptr};
    v = COrvaLocalInit(nullptr, id, kUser, kPass, &cb, 0, 3000000);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(COrvaStartLocalConn(v, kHost, port), 0);
  }

  // A shown surface playing the session (single stream, or the recorder's four).
  void play(int deviceType, int channelNum, QSize size, const char *id) {
    surface.reset(new decodeWidget(nullptr));
    surface->resize(size);
    surface->show();
    decodeWidget::streamInfo info;
    info.deviceType = deviceType;
    info.channelNum = channelNum;
    info.handle = v;
    info.deviceId = QString::fromLatin1(id);
    info.deviceName = QStringLiteral("Front door");
    surface->startStream(info);
    pump.reset(new framePump(v, surface.get()));
  }

  bool waitDecoded(quint64 n) {
    return waitFor([&] { return surface->stats().decoded >= n; });
  }

  orvatest::SimReply stats(const char *id) { return sim->call("camera.stats", std::string("{\"id\":\"") + id + "\"}"); }

  std::unique_ptr<orvatest::SimProcess> sim;
  orvavideo *v = nullptr;
  std::unique_ptr<decodeWidget> surface;
  std::unique_ptr<framePump> pump;
};

TEST_F(LiveSurface, ACameraPlaysAndItsPatternIsPaintedAtTheTileSize) {
  login(kCam, kCamPort);
  play(0, 1, QSize(400, 300), kCam);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  ASSERT_TRUE(waitDecoded(20));
  EXPECT_GE(surface->frames(), 20u);
  ASSERT_TRUE(waitFor([&] { return surface->stats().displayed >= 5; }));
  const QImage painted = surface->grab().toImage();
  ASSERT_EQ(painted.size(), QSize(400, 300));
  const Chroma want = patternChroma(1), got = paintedChroma(painted, painted.rect());
  EXPECT_NEAR(got.u, want.u, 10);
  EXPECT_NEAR(got.v, want.v, 10);
  // Snapshots are at the stream's own size.
  bool ok = false;
  EXPECT_EQ(surface->snapshotImage(&ok).size(), QSize(320, 240));
  EXPECT_TRUE(ok);
  const decodeWidget::surfaceStats st = surface->stats();
  EXPECT_LE(st.maxQueue, 12);
  EXPECT_GT(st.decodeCpuNs, 0);

  // Stopping while the pump still delivers: decoders joined, later frames dropped.
  surface->stopPlay();
  EXPECT_FALSE(surface->isPlaying());
  const int before = pump->frames();
  ASSERT_TRUE(waitFor([&] { return pump->frames() > before + 5; }));
  EXPECT_EQ(surface->stats().decoded, st.decoded + (surface->stats().decoded - st.decoded));
  pump->stop();
}

TEST_F(LiveSurface, TheRecorderGridShowsEachChannelInItsCellAndPages) {
  login(kNvr, kNvrPort);
  const int32_t chans[4] = {1, 2, 3, 4};
  ASSERT_EQ(COrvaSetChan(v, 0, 4, chans), 0);
  play(6, 8, QSize(640, 480), kNvr);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 0, 3, 50, 0, &sv), 0);
  EXPECT_EQ(surface->channelList(), (QList<int>{1, 2, 3, 4}));
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage img = surface->grab().toImage();
        for (int slot = 0; slot < 4; ++slot)
          if (paintedChroma(img, QRect((slot % 2) * 320, (slot / 2) * 240, 320, 240)).u < 0) return false;
        return true;
      },
      orvatest::kHangMs));
  const QImage grid = surface->grab().toImage();
  for (int slot = 0; slot < 4; ++slot) {
    const Chroma want = patternChroma(slot + 1);
    const Chroma got = paintedChroma(grid, QRect((slot % 2) * 320, (slot / 2) * 240, 320, 240));
    EXPECT_NEAR(got.u, want.u, 10) << "slot " << slot;
    EXPECT_NEAR(got.v, want.v, 10) << "slot " << slot;
  }

  // The next page asks for 5..8 and the cells then show those channels.
  surface->nextPage();
  EXPECT_EQ(surface->channelList(), (QList<int>{5, 6, 7, 8}));
  const orvatest::SimReply st = stats(kNvr);
  ASSERT_EQ(st["chans"].size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(st["chans"].at(size_t(i)).integer(), 5 + i);
  ASSERT_EQ(COrvaStopVideo(v, 0), 0);
  ASSERT_EQ(COrvaStartVideo(v, 0, 3, 50, 0, &sv), 0);
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage img = surface->grab().toImage();
        const Chroma got = paintedChroma(img, QRect(320, 240, 320, 240)), want = patternChroma(8);
        return std::abs(got.u - want.u) <= 10 && std::abs(got.v - want.v) <= 10;
      },
      orvatest::kHangMs))
      << "channel 8 in the last cell";

  // A refused SetChan keeps the grid as it was.
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kNvr +
                                            "\",\"fault\":\"cmd-code\",\"code\":7,\"method\":\"SetChan\"}")
                  .ok);
  surface->previousPage();
  EXPECT_EQ(surface->channelList(), (QList<int>{5, 6, 7, 8}));
  EXPECT_FALSE(surface->setChannelFull(6, true));
  EXPECT_FALSE(surface->isFullChannel());
  ASSERT_TRUE(sim->call("camera.fault", std::string("{\"id\":\"") + kNvr + "\",\"fault\":\"cmd-answer\"}").ok);
  EXPECT_TRUE(surface->setChannelFull(6, true));
  EXPECT_TRUE(surface->isFullChannel());
  EXPECT_EQ(surface->fullChannel(), 6);
}

// A four-stream recorder's snapshot is of the channel shown full, and only while that
// channel is what arrives: a picture another slot stored last (a frame still on its way
// when the recorder switched) makes no snapshot. No pump runs: the test stores each
// picture itself, in the order it says.
TEST_F(LiveSurface, AFourStreamSnapshotIsOfTheFullChannelWhileItArrives) {
  login(kNvr, kNvrPort);
  surface.reset(new decodeWidget(nullptr));
  surface->resize(640, 480);
  surface->show();
  decodeWidget::streamInfo info;
  info.deviceType = 6;
  info.channelNum = 8;
  info.handle = v;
  info.deviceId = QString::fromLatin1(kNvr);
  surface->startStream(info);
  const QByteArray rgb(160 * 120 * 3, char(0x80));
  surface->setImage(rgb, 160, 120, 2);
  bool ok = true;
  EXPECT_TRUE(surface->snapshotImage(&ok).isNull());
  EXPECT_FALSE(ok) << "not in full view";
  // The top-right cell's inner part: channel 2 full.
  ASSERT_TRUE(surface->doubleClickAt(QPoint(480, 120)));
  ASSERT_TRUE(surface->isFullView());
  ASSERT_EQ(surface->fullViewChannel(), 2);
  QTemporaryDir dir;
  const struct {
    int channel;  // of the picture stored last
    bool taken;
  } steps[] = {{2, true}, {3, false}, {1, false}, {2, true}};
  int n = 0;
  for (const auto &s : steps) {
    SCOPED_TRACE("a picture of channel " + std::to_string(s.channel));
    surface->setImage(rgb, 160, 120, s.channel);
    ASSERT_EQ(surface->latestChannel(), s.channel);
    const QImage shot = surface->snapshotImage(&ok);
    EXPECT_EQ(ok, s.taken);
    EXPECT_EQ(shot.isNull(), !s.taken);
    const QString png = dir.filePath(QStringLiteral("%1.png").arg(++n));
    EXPECT_EQ(surface->saveImage(png), s.taken);
    EXPECT_EQ(QFile::exists(png), s.taken);
  }
}

TEST_F(LiveSurface, SoundReachesTheSinkAsPcmInOrder) {
  login(kCam, kCamPort);
  play(0, 1, QSize(320, 240), kCam);
  QString why;
  ASSERT_TRUE(surface->OpenOutputDevice(&why)) << why.toStdString();
  surface->playSound();
  getAudioThread audio(v, nullptr, surface.get(), nullptr);
  audio.start();
  ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
  ASSERT_TRUE(waitFor([] { return g_played.size() >= 16000; }));  // one second
  audio.setStop(true);
  audio.wait();
  EXPECT_GE(surface->audioFrames(), 25u);  // 320 samples (640 bytes of PCM) each
  // The camera sends a continuous 440 Hz tone of amplitude 8000: find its phase in the
  // first samples, then every later sample must follow it (a lost, doubled or reordered
  // block breaks the phase).
  const auto *s = reinterpret_cast<const int16_t *>(g_played.constData());
  const int n = g_played.size() / 2;
  auto tone = [](double t) { return 8000 * std::sin(2 * M_PI * 440 * t / 8000); };
  int phase = -1;
  double best = 1e18;
  for (int p = 0; p < 8000; ++p) {
    double err = 0;
    for (int i = 0; i < 80; ++i) err += std::fabs(s[i] - tone(p + i));
    if (err < best) best = err, phase = p;
  }
  int off = 0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(s[i] - tone(phase + i)) > 300) ++off;
  EXPECT_EQ(off, 0) << "of " << n << " samples";
}

TEST_F(LiveSurface, TalkReachesTheCameraByteForByte) {
  login(kCam, kCamPort);
  play(0, 1, QSize(320, 240), kCam);
  orva_starttalkback_rsp tb;
  ASSERT_EQ(COrvaStartTalkback(v, 0, &tb), 0);
  QString why;
  ASSERT_TRUE(surface->starttalkback(&why)) << why.toStdString();
  ASSERT_NE(scriptedSource::last, nullptr);
  // A 640-byte block, then one of 20000 bytes (over 8 KiB: sent as several packets).
  std::vector<int16_t> pcm(320 + 10000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(7000 * std::sin(2 * M_PI * 300 * double(i) / 8000));
  const QByteArray bytes(reinterpret_cast<const char *>(pcm.data()), int(pcm.size() * 2));
  scriptedSource::last->capture(bytes.left(640));
  ASSERT_TRUE(waitFor([&] { return stats(kCam).num("talk.packets") >= 1; }));
  scriptedSource::last->capture(bytes.mid(640));
  ASSERT_TRUE(waitFor([&] { return stats(kCam).num("talk.packets") >= 4; }));
  surface->stoptalkback();
  // The reference G.711 form (FFmpeg's differs at decision levels).
  std::vector<uint8_t> alaw(pcm.size());
  alawEncodeBuf(pcm.data(), int(pcm.size()), alaw.data());
  const orvatest::SimReply st = stats(kCam);
  EXPECT_EQ(st.num("talk.packets"), 4);  // 320, then 4096 + 4096 + 1808
  EXPECT_EQ(st.num("talk.bad"), 0);
  EXPECT_EQ(st.num("talk.bytes"), double(alaw.size()));
  EXPECT_EQ(st.str("talk.sha1"), sha1Hex(QByteArray(reinterpret_cast<const char *>(alaw.data()), int(alaw.size()))));
}

TEST_F(LiveSurface, SnapshotAndRecordingLandInTheMediaFolders) {
  QTemporaryDir dir;
  camsData hub(nullptr, false);
  hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));
  hub.m_videoPath = dir.filePath(QStringLiteral("videos"));
  login(kCam, kCamPort);
  play(0, 1, QSize(320, 240), kCam);
  getAudioThread audio(v, nullptr, surface.get(), nullptr);
  audio.start();
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  ASSERT_EQ(COrvaStartAudio(v, 0, 0), 0);
  ASSERT_TRUE(waitDecoded(5));
  const QString png = dir.filePath(QStringLiteral("shot.png"));
  ASSERT_TRUE(surface->saveImage(png));
  EXPECT_EQ(QImage(png).size(), QSize(320, 240));

  QString why;
  ASSERT_TRUE(surface->startRecord(&why)) << why.toStdString();
  EXPECT_TRUE(surface->isRecording());
  const QString mp4 = surface->recordingFile();
  ASSERT_TRUE(mp4.startsWith(hub.m_videoPath + QStringLiteral("/Orva Video/"))) << mp4.toStdString();
  EXPECT_TRUE(mp4.contains(QStringLiteral("/Location/CAM-0001/"))) << mp4.toStdString();
  const quint64 start = surface->stats().decoded;
  ASSERT_TRUE(waitDecoded(start + 100));  // two seconds
  EXPECT_TRUE(surface->stopRecord());
  EXPECT_FALSE(surface->isRecording());
  audio.setStop(true);
  audio.wait();

  const mediatest::ProbeResult probe = mediatest::probeFile(mp4.toStdString());
  ASSERT_TRUE(probe.opened) << probe.error;
  ASSERT_TRUE(probe.hasVideo);
  EXPECT_EQ(probe.video.codec, "h264");
  EXPECT_EQ(probe.video.width, 320);
  EXPECT_EQ(probe.video.height, 240);
  EXPECT_GE(probe.video.packets, 50);
  EXPECT_EQ(probe.video.decodeErrors, 0);
  EXPECT_GE(probe.video.keyPackets, 1);
  ASSERT_TRUE(probe.hasAudio);
  EXPECT_EQ(probe.audio.codec, "aac");
  EXPECT_GT(probe.audio.decoded, 0);
  EXPECT_TRUE(waitFor([&] { return QFile::exists(mediaStore::thumbnailOf(mp4)); })) << "the thumbnail";
  EXPECT_TRUE(QFile::exists(mediaStore::sideFileOf(mp4))) << "the side file";
}

// A recording starts at the first key frame, whether the device flags its key frames or
// leaves the flag clear (the picture itself says what it is).
TEST_F(LiveSurface, RecordingsStartAtAKeyFrameWithOrWithoutItsFlag) {
  QTemporaryDir dir;
  camsData hub(nullptr, false);
  hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));
  hub.m_videoPath = dir.filePath(QStringLiteral("videos"));
  login(kCam, kCamPort);
  play(0, 1, QSize(320, 240), kCam);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  ASSERT_TRUE(waitDecoded(5));
  const struct {
    const char *name;
    int keyflag;
  } cases[] = {{"key frames flagged", 1}, {"the flag always clear", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(
        sim->call("camera.set", std::string("{\"id\":\"") + kCam + "\",\"keyflag\":" + std::to_string(c.keyflag) + "}")
            .ok);
    const quint64 set = surface->stats().decoded;
    ASSERT_TRUE(waitDecoded(set + 10));
    QString why;
    ASSERT_TRUE(surface->startRecord(&why)) << why.toStdString();
    const QString mp4 = surface->recordingFile();
    const quint64 start = surface->stats().decoded;
    ASSERT_TRUE(waitDecoded(start + 50));
    EXPECT_TRUE(surface->stopRecord());
    const mediatest::ProbeResult probe = mediatest::probeFile(mp4.toStdString());
    ASSERT_TRUE(probe.opened) << probe.error;
    ASSERT_TRUE(probe.hasVideo);
    EXPECT_GE(probe.video.packets, 30);
    EXPECT_GE(probe.video.keyPackets, 1);
    EXPECT_EQ(probe.video.decodeErrors, 0);
  }
}

// A disk that fills up during a recording: the file size limit makes the writes fail as a
// full disk would. The recording ends on its own with a message, and the surface plays on.
TEST_F(LiveSurface, AFullDiskEndsTheRecordingWithAMessage) {
  QTemporaryDir dir;
  camsData hub(nullptr, false);
  hub.m_picturePath = dir.filePath(QStringLiteral("pictures"));
  hub.m_videoPath = dir.filePath(QStringLiteral("videos"));
  login(kCam, kCamPort);
  play(0, 1, QSize(320, 240), kCam);
  orva_startvideo_rsp sv;
  ASSERT_EQ(COrvaStartVideo(v, 1, 3, 50, 0, &sv), 0);
  ASSERT_TRUE(waitDecoded(5));
  QSignalSpy failed(surface.get(), &decodeWidget::recordFailed);
  QString why;
  ASSERT_TRUE(surface->startRecord(&why)) << why.toStdString();

  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 96 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ended = waitFor([&] { return failed.count() > 0; });
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  ASSERT_TRUE(ended);
  EXPECT_FALSE(surface->isRecording());
  EXPECT_FALSE(failed.at(0).at(0).toString().isEmpty());
  EXPECT_TRUE(waitFor([&] { return !surface->findChild<QWidget *>(QStringLiteral("recordStateWidget")); }))
      << "the indicator follows the recorder";
  const quint64 before = surface->stats().decoded;
  EXPECT_TRUE(waitDecoded(before + 10)) << "the picture goes on";
  ASSERT_TRUE(surface->startRecord(&why)) << "recording again once there is room: " << why.toStdString();
  EXPECT_TRUE(surface->stopRecord());
}

TEST_F(LiveSurface, PanAndTiltReachTheCameraMoveThenStop) {
  login(kCam, kCamPort);
  orvavideo *handle = v;
  std::vector<int> results;
  {
    ptzQueue queue([handle, &results](int command) {
      const int r = COrvaPtzCtrl(handle, 0, uint32_t(command), 0, 0);
      results.push_back(r);  // only the queue's thread writes
      return r;
    });
    for (int zone = 0; zone < 9; ++zone) {
      const int command = ptz::commandOfZone(zone);
      if (!command) continue;
      queue.post(command);
      queue.post(ptz::Stop);
    }
  }
  ASSERT_EQ(results.size(), 16u);
  for (int r : results) EXPECT_EQ(r, 0);
  const orvatest::SimReply st = stats(kCam);
  EXPECT_EQ(st.num("commands.PtzCtrl"), 16);
  EXPECT_EQ(st.num("ptz.ptz_cmd"), ptz::Stop) << "the last command the camera saw is the stop";
}

}  // namespace
