// Local media library speed, run by hand (offscreen unless QT_QPA_PLATFORM says otherwise):
//  - listing a library of 10,000 snapshots (100 days of 100) and 1,000 recordings (50 days,
//    2 devices): the store's listing, and each page opened with its tiles built; tile
//    pictures are made lazily, so the "thumbs" counter stays 0 at open. Anchor: a bare
//    QDir listing of the same folders, run alternately with each, so ratios hold on any
//    machine (every benchmark prints ratio = ours / anchor);
//  - one day of 10,000 snapshots opened as picture cards (the worst single view);
//  - the player: Qt Multimedia (GStreamer) against the project's MP4 reader with FFmpeg
//    decoding, for the same 10 s 640 x 360 H.264 + AAC recording: time to the first
//    picture and CPU seconds per second of video (ratio: CPU).
#include <benchmark/benchmark.h>
#include <math.h>
#include <sys/resource.h>

#include <QAbstractVideoSurface>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVideoSurfaceFormat>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "core/hub/camsdata.h"
#include "core/kit/flowlayout.h"
#include "core/media/mediastore.h"
#include "core/startup/appsettings.h"
#include "core/startup/appstartup.h"
#include "ffmpeg_util.h"
#include "library/localpicturepage.h"
#include "library/localvideopage.h"
#include "library/mediapagekit.h"
#include "library/mediathumbs.h"
#include "library/mediatiles.h"
#include "library/videomanage.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_reader.h"
#include "orva/media/mp4_writer.h"

namespace {

QApplication *app() {
  static QApplication *a = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "library_bench";
    static char *argv[] = {name, nullptr};
    auto *made = new QApplication(argc, argv);
    // The program's own style sheet: every tile is polished through it, as in the program.
    made->setStyleSheet(applicationStyleSheet());
    return made;
  }();
  return a;
}

double cpuSeconds() {
  rusage r;
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void writeSmallPng(const QString &path, int i) {
  QImage image(160, 90, QImage::Format_RGB888);
  image.fill(QColor::fromHsv(i % 360, 150, 200));
  image.save(path, "PNG");
}

// The library, made once per run under a temporary folder.
struct library {
  QTemporaryDir dir;
  QString pictures, videos, oneDay;
  camsData *hub = nullptr;
  QStringList pictureDays, videoDays;
  library() {
    app();
    pictures = dir.filePath(QStringLiteral("Pictures"));
    videos = dir.filePath(QStringLiteral("Videos"));
    oneDay = dir.filePath(QStringLiteral("OneDay"));
    const QDate first(2023, 1, 1);
    int n = 0;
    for (int d = 0; d < 100; ++d) {
      const QString day = mediaStore::dayName(first.addDays(d));
      pictureDays << day;
      const QString folder = QStringLiteral("%1/Orva Picture/%2/Location").arg(pictures, day);
      QDir().mkpath(folder);
      for (int i = 0; i < 100; ++i, ++n)
        writeSmallPng(QStringLiteral("%1/%2").arg(folder, mediaStore::snapshotName(QTime(8, 0).addSecs(i * 30))), n);
    }
    const QByteArray mp4("not played here");
    QImage thumb(480, 270, QImage::Format_RGB888);
    thumb.fill(QColor(40, 90, 160));
    QByteArray thumbPng;
    {
      QBuffer b(&thumbPng);
      b.open(QIODevice::WriteOnly);
      thumb.save(&b, "PNG");
    }
    for (int d = 0; d < 50; ++d) {
      const QString day = mediaStore::dayName(first.addDays(d));
      videoDays << day;
      for (const char *device : {"CAM-1", "CAM-2"}) {
        const QString folder = QStringLiteral("%1/Orva Video/%2/Location/%3").arg(videos, day, QLatin1String(device));
        QDir().mkpath(folder);
        for (int i = 0; i < 10; ++i) {
          const QTime at(9, i, device[4] == '1' ? 0 : 30);
          const QString base = QStringLiteral("%1/%2").arg(folder, mediaStore::recordingBaseName(at));
          QFile f(base + QStringLiteral(".mp4"));
          f.open(QIODevice::WriteOnly);
          f.write(mp4);
          QFile t(base + QStringLiteral(".png"));
          t.open(QIODevice::WriteOnly);
          t.write(thumbPng);
          mediaStore::writeSideFile(base, QString::fromLatin1(device));
        }
      }
    }
    const QString big = QStringLiteral("%1/Orva Picture/2024-01-01/Location").arg(oneDay);
    QDir().mkpath(big);
    for (int i = 0; i < 10000; ++i)
      writeSmallPng(QStringLiteral("%1/%2").arg(big, mediaStore::snapshotName(QTime(0, 0).addMSecs(i * 8000))), i);
    hub = new camsData(nullptr, false);
    hub->m_picturePath = pictures;
    hub->m_videoPath = videos;
  }
};

library &lib() {
  static library *l = new library;
  return *l;
}

mediaPlace place(const QString &pictureRoot) { return {pictureRoot, lib().videos, QStringLiteral("Location")}; }

void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// ---- anchors: what listing the same folders costs at the least ----

int listPictureFolders(const QString &root) {
  int files = 0;
  const QString c = root + QStringLiteral("/Orva Picture");
  for (const QString &day : QDir(c).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    files += QDir(c + QLatin1Char('/') + day + QStringLiteral("/Location")).entryList(QDir::Files).size();
  return files;
}

int listVideoFolders(const QString &root) {
  int files = 0;
  const QString c = root + QStringLiteral("/Orva Video");
  for (const QString &day : QDir(c).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    for (const char *d : {"CAM-1", "CAM-2"})
      files += QDir(QStringLiteral("%1/%2/Location/%3").arg(c, day, QLatin1String(d))).entryList(QDir::Files).size();
  return files;
}

// Runs ours and the anchor once per iteration, the order swapped each time, `after` (checks
// and the event loop's clean-up) untimed behind ours; the manual time is ours, the counter
// ratio ours over the anchor's, summed over the run.
template <class Ours, class Anchor, class After>
void interleaved(benchmark::State &state, Ours ours, Anchor anchor, After after) {
  double to = 0, ta = 0;
  bool ours_first = true;
  for (auto _ : state) {
    double d[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const bool run_ours = (k == 0) == ours_first;
      QElapsedTimer clock;
      clock.start();
      if (run_ours)
        ours();
      else
        anchor();
      d[run_ours ? 0 : 1] = double(clock.nsecsElapsed()) / 1e9;
      if (run_ours) after();
    }
    ours_first = !ours_first;
    to += d[0];
    ta += d[1];
    state.SetIterationTime(d[0]);
  }
  state.counters["ratio"] = ta > 0 ? to / ta : 0;
}

// ---- the store, against listing the same folders ----

void BM_Store_List10000Pictures(benchmark::State &state) {
  library &l = lib();
  int n = 0;
  interleaved(
      state,
      [&] {
        n = 0;
        const mediaPlace p = place(l.pictures);
        for (const QString &day : mediaStore::userDays(mediaKind::Picture, p, false))
          n += mediaStore::pictureNames(mediaStore::pictureFolder(p, day), false).size();
      },
      [&] { benchmark::DoNotOptimize(listPictureFolders(l.pictures)); },
      [&] {
        if (n != 10000) state.SkipWithError("wrong count");
      });
  state.counters["pictures"] = 10000;
}
BENCHMARK(BM_Store_List10000Pictures)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Store_List1000Recordings(benchmark::State &state) {
  library &l = lib();
  int n = 0;
  interleaved(
      state, [&] { n = mediaPages::listRecordings(place(l.pictures), QString()).size(); },
      [&] { benchmark::DoNotOptimize(listVideoFolders(l.videos)); },
      [&] {
        if (n != 1000) state.SkipWithError("wrong count");
      });
  state.counters["recordings"] = 1000;
}
BENCHMARK(BM_Store_List1000Recordings)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// ---- the pages, tiles built, pictures lazy, against listing the same folders ----

void BM_Page_WorkAreaPictures(benchmark::State &state) {
  library &l = lib();
  localPicturePage page(nullptr);
  const int before = mediaThumbnails::instance()->made();
  interleaved(
      state,
      [&] {
        mediaStore::markRebuild(mediaKind::Picture, true);
        page.openPage();  // the day list and one stacked tile per day
      },
      [&] { benchmark::DoNotOptimize(listPictureFolders(l.pictures)); },
      [&] {
        if (page.dayEntries().size() != 100 || page.tileLayout()->count() != 100) state.SkipWithError("wrong count");
        settle();
      });
  state.counters["thumbs"] = mediaThumbnails::instance()->made() - before;
}
BENCHMARK(BM_Page_WorkAreaPictures)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Page_WorkAreaRecordings(benchmark::State &state) {
  library &l = lib();
  localVideoPage page(nullptr);
  const int before = mediaThumbnails::instance()->made();
  interleaved(
      state,
      [&] {
        mediaStore::markRebuild(mediaKind::Video, true);
        page.openPage();  // the day list and 1,000 recording tiles
      },
      [&] { benchmark::DoNotOptimize(listVideoFolders(l.videos)); },
      [&] {
        if (page.tileLayout()->count() != 1000) state.SkipWithError("wrong count");
        settle();
      });
  state.counters["thumbs"] = mediaThumbnails::instance()->made() - before;
}
BENCHMARK(BM_Page_WorkAreaRecordings)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Page_RecordFile(benchmark::State &state) {
  library &l = lib();
  videoManage page(nullptr);
  interleaved(
      state, [&] { page.loadData(); }, [&] { benchmark::DoNotOptimize(listVideoFolders(l.videos)); }, [] { settle(); });
}
BENCHMARK(BM_Page_RecordFile)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_Page_OneDayOf10000Pictures(benchmark::State &state) {
  library &l = lib();
  camsData *hub = l.hub;
  hub->m_picturePath = l.oneDay;
  {
    localPicturePage page(nullptr);
    page.openPage();
    const int before = mediaThumbnails::instance()->made();
    interleaved(
        state, [&] { page.PictureListShow(QStringLiteral("2024-01-01")); },
        [&] { benchmark::DoNotOptimize(listPictureFolders(l.oneDay)); },
        [&] {
          if (page.tileLayout()->count() != 10000) state.SkipWithError("wrong count");
          settle();
        });
    state.counters["thumbs"] = mediaThumbnails::instance()->made() - before;
  }
  hub->m_picturePath = l.pictures;
}
BENCHMARK(BM_Page_OneDayOf10000Pictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// What one tile picture costs, made eagerly: 10,000 of them at open would cost this many
// times more.
void BM_Anchor_OneTilePicture(benchmark::State &state) {
  library &l = lib();
  const QString file = QStringLiteral("%1/Orva Picture/%2/Location/%3")
                           .arg(l.pictures, l.pictureDays.first(), mediaStore::snapshotName(QTime(8, 0)));
  for (auto _ : state) benchmark::DoNotOptimize(pictureBox::makePicture(file));
}
BENCHMARK(BM_Anchor_OneTilePicture)->Unit(benchmark::kMicrosecond);

// ---- the player ----

// 10 s of 640 x 360 H.264 at 25 fps with AAC sound, written by the project's MP4 writer.
const QString &recording() {
  static QString path = [] {
    static QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("10_00_00.mp4"));
    mediatest::H264Options o;
    o.width = 640;
    o.height = 360;
    o.frames = 250;
    o.gop = 50;
    const auto video = mediatest::makeH264(o);
    std::vector<int16_t> pcm(8000 * 11);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(6000 * sin(2 * M_PI * 440 * double(i) / 8000));
    const auto aac = mediatest::ffEncodeAacPackets(pcm);
    void *w = nullptr;
    MP4Writer_BeginWriting(p.toLocal8Bit().constData(), 0, &w);
    size_t a = 0;
    for (const auto &f : video) {
      while (a < aac.size() && 40 + a * 128 < f.ts) {
        MP4Writer_Write(MEDIA_CODEC_AAC, uint32_t(40 + a * 128), aac[a].data(), uint32_t(aac[a].size()), 0, w);
        ++a;
      }
      MP4Writer_Write(MEDIA_CODEC_H264, f.ts, f.data.data(), uint32_t(f.data.size()), f.key, w);
    }
    MP4Writer_EndWriting(w);
    return p;
  }();
  return path;
}

// Counts the pictures Qt Multimedia hands to its video output.
class countingSurface : public QAbstractVideoSurface {
 public:
  int frames = 0;
  QElapsedTimer *clock = nullptr;
  qint64 firstMs = -1;
  double cpuAtFirst = 0;
  QList<QVideoFrame::PixelFormat> supportedPixelFormats(QAbstractVideoBuffer::HandleType type) const override {
    if (type != QAbstractVideoBuffer::NoHandle) return {};
    return {QVideoFrame::Format_RGB32, QVideoFrame::Format_ARGB32, QVideoFrame::Format_YUV420P};
  }
  bool present(const QVideoFrame &) override {
    if (frames++ == 0 && clock) {
      firstMs = clock->elapsed();
      cpuAtFirst = cpuSeconds();
    }
    return true;
  }
};

struct PlayRun {
  double wall_s = 0, first_ms = -1, start_cpu = 0, play_cpu = 0;
  int pictures = 0;
};

// The program's player: Qt Multimedia (GStreamer), paced in real time.
PlayRun playQt(const QString &path) {
  PlayRun r;
  QMediaPlayer player(nullptr, QMediaPlayer::VideoSurface);
  countingSurface surface;
  QElapsedTimer clock;
  surface.clock = &clock;
  player.setVideoOutput(&surface);
  const double cpu0 = cpuSeconds();
  clock.start();
  player.setMedia(QUrl::fromLocalFile(path));
  player.play();
  QEventLoop loop;
  QObject::connect(&player, &QMediaPlayer::stateChanged, &loop, [&](QMediaPlayer::State st) {
    if (st == QMediaPlayer::StoppedState) loop.quit();
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  const double cpuEnd = cpuSeconds();
  r.wall_s = clock.elapsed() / 1000.0;
  r.first_ms = double(surface.firstMs);
  r.start_cpu = surface.cpuAtFirst - cpu0;
  r.play_cpu = cpuEnd - surface.cpuAtFirst;
  r.pictures = surface.frames;
  return r;
}

// The project's MP4 reader feeding FFmpeg's decoders, each picture converted for showing:
// what a player of our own would do at the least (no pacing, no sound output).
PlayRun playOwn(const QString &path, std::vector<uint8_t> &buffer) {
  PlayRun r;
  const double cpu0 = cpuSeconds();
  QElapsedTimer clock;
  clock.start();
  void *reader = nullptr;
  if (MP4Reader_BeginReading(path.toLocal8Bit().constData(), &reader) != 0) return r;
  const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
  const AVCodec *aacCodec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  AVCodecContext *v = avcodec_alloc_context3(h264);
  AVCodecContext *a = avcodec_alloc_context3(aacCodec);
  const uint8_t *asc = nullptr;
  const int ascLen = MP4ReaderGetAacDecDescr(101, &asc, reader);
  if (ascLen > 0) {
    a->extradata = static_cast<uint8_t *>(av_mallocz(size_t(ascLen) + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(a->extradata, asc, size_t(ascLen));
    a->extradata_size = ascLen;
  }
  avcodec_open2(v, h264, nullptr);
  avcodec_open2(a, aacCodec, nullptr);
  AVPacket *pkt = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  SwsContext *sws = nullptr;
  QImage shown(640, 360, QImage::Format_RGB32);
  double cpuAtFirst = cpu0;
  for (;;) {
    int codec = 0, key = 0;
    uint32_t time = 0, size = uint32_t(buffer.size());
    const int rc = MP4Reader_Read(&codec, &time, buffer.data(), &size, &key, reader);
    if (rc == MP4_ERR_NO_MORE) break;
    if (rc != 0) continue;
    const bool video = mediaCodecIsVideo(codec);
    AVCodecContext *c = video ? v : a;
    pkt->data = buffer.data();
    pkt->size = int(size);
    if (avcodec_send_packet(c, pkt) < 0) continue;
    while (avcodec_receive_frame(c, frame) == 0) {
      if (video) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), 640, 360,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *dst[1] = {shown.bits()};
        int stride[1] = {int(shown.bytesPerLine())};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        if (r.pictures++ == 0) {
          r.first_ms = double(clock.elapsed());
          cpuAtFirst = cpuSeconds();
        }
      }
      av_frame_unref(frame);
    }
  }
  MP4Reader_EndReading(reader);
  sws_freeContext(sws);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&v);
  avcodec_free_context(&a);
  r.wall_s = clock.elapsed() / 1000.0;
  r.start_cpu = cpuAtFirst - cpu0;
  r.play_cpu = cpuSeconds() - cpuAtFirst;
  return r;
}

// The program's player against the bare reader and decoders, alternately; the manual
// time is the player's, ratio = the player's CPU seconds over the bare ones' for the same
// 10 s recording (the player paces in real time, the bare one does not).
void BM_Player(benchmark::State &state) {
  app();
  const QString path = recording();
  std::vector<uint8_t> buffer(4 << 20);
  double qtFirst = 0, ownFirst = 0, qtCpu = 0, ownCpu = 0;
  int runs = 0;
  bool qt_first = true;
  for (auto _ : state) {
    PlayRun q, o;
    if (qt_first) {
      q = playQt(path);
      o = playOwn(path, buffer);
    } else {
      o = playOwn(path, buffer);
      q = playQt(path);
    }
    qt_first = !qt_first;
    state.SetIterationTime(q.wall_s);
    if (q.pictures < 200 || o.pictures < 200) state.SkipWithError("the recording did not play");
    qtFirst += q.first_ms;
    ownFirst += o.first_ms;
    qtCpu += q.start_cpu + q.play_cpu;
    ownCpu += o.start_cpu + o.play_cpu;
    ++runs;
  }
  if (!runs) return;
  state.counters["first_picture_ms"] = qtFirst / runs;
  state.counters["bare_first_picture_ms"] = ownFirst / runs;
  state.counters["cpu_s_per_video_s"] = qtCpu / runs / 10.0;
  state.counters["bare_cpu_s_per_video_s"] = ownCpu / runs / 10.0;
  if (ownCpu > 0) state.counters["ratio"] = qtCpu / ownCpu;
}
BENCHMARK(BM_Player)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
