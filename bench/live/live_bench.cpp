// The live view's cost per displayed frame, measured as a ratio against FFmpeg itself in
// the same run (goal: client <= 1.15 x anchor at the same output size).
//
//  Anchor/<w>x<h>/<out>: one thread, avcodec_send_packet/receive_frame plus sws_scale to
//    RGB24, one converter and one picture, at the full size and at the tile's size.
//  Client/<w>x<h>/<out>: the video surface as a tile uses it: every frame handed over by a
//    pump (receiceData: copy, queue), decoded and converted on the surface's decoder
//    thread, and each new picture painted once (the widget rendered into an image).
//  Time is the process's CPU time (all threads), reported per frame ("ms_per_frame").
//
//  Loopback/<fps>: glass to glass on loopback: orva-sim's camera (1280x720, wall-clock
//    timestamps taken before encoding) through the device session, a frame pump and the
//    surface to the painted picture; at 25 fps and at a rate the decoder cannot keep up
//    with (overload: the queue drops to the next key frame instead of growing). Needs its
//    own network namespace: scripts/netns-run build/bench/live/live_bench
//    --benchmark_filter=Loopback (skipped otherwise).
//  SixteenTiles: 16 surfaces of 720p25 fed in real time (and at 3x for overload) for a few
//    seconds: CPU share of one core, per-tile memory, dropped frames, queue-wait latency
//    (pump hand-over to painted), and the time stopPlay takes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "ffmpeg_util.h"
#include "live/decodewidget.h"
#include "orva/device_api.h"
#include "orva/video.h"
#include "simprocess.h"

namespace {

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long rssKiB() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      long v = 0;
      f >> v;
      return v;
    }
    std::getline(f, key);
  }
  return 0;
}

const std::vector<mediatest::VideoFrame> &clip(int width, int height) {
  static std::map<int, std::vector<mediatest::VideoFrame>> clips;
  auto &c = clips[width];
  if (c.empty()) {
    mediatest::H264Options o;
    o.width = width;
    o.height = height;
    o.frames = 100;
    o.gop = 50;
    o.high = true;  // what cameras send
    c = mediatest::makeH264(o, 0);
  }
  return c;
}

QSize outSize(int width, int height, int64_t out) { return out ? QSize(640, 360) : QSize(width, height); }

void Anchor(benchmark::State &state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QSize out = outSize(w, h, state.range(2));
  const auto &frames = clip(w, h);
  const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  double cpu = 0;
  size_t total = 0;
  for (auto _ : state) {
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVFrame *frame = av_frame_alloc();
    AVPacket *pkt = av_packet_alloc();
    SwsContext *sws = nullptr;
    std::vector<uint8_t> rgb(size_t(out.width()) * out.height() * 3);
    const double t0 = processCpuSeconds();
    for (const auto &f : frames) {
      pkt->data = const_cast<uint8_t *>(f.data.data());
      pkt->size = int(f.data.size());
      avcodec_send_packet(ctx, pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), out.width(),
                                   out.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *dst[4] = {rgb.data(), nullptr, nullptr, nullptr};
        int stride[4] = {out.width() * 3, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        ++total;
      }
    }
    const double used = processCpuSeconds() - t0;
    cpu += used;
    state.SetIterationTime(used);
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  state.counters["ms_per_frame"] = total ? cpu * 1000 / double(total) : 0;
}

void Client(benchmark::State &state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QSize out = outSize(w, h, state.range(2));
  const auto &frames = clip(w, h);
  decodeWidget surface(nullptr);
  surface.setAttribute(Qt::WA_DontShowOnScreen);
  surface.resize(out);
  surface.show();
  QImage canvas(out, QImage::Format_RGB32);
  // Each new picture wakes the bench (as it would queue a repaint of the tile).
  QSemaphore ready;
  QObject::connect(&surface, &decodeWidget::imageReady, &surface, [&ready] { ready.release(); }, Qt::DirectConnection);
  double cpu = 0, decodeCpu = 0;
  quint64 total = 0;
  for (auto _ : state) {
    decodeWidget::streamInfo info;
    surface.startStream(info);
    const quint64 displayedBefore = surface.stats().displayed;
    const qint64 decodeBefore = surface.stats().decodeCpuNs;
    const double t0 = processCpuSeconds();
    for (const auto &f : frames) {
      orva_av_data d{};
      d.codec_id = 1;
      d.channel = 1;
      d.keyframe = f.key;
      d.timestamp = f.ts;
      d.len = f.data.size();
      d.data = const_cast<uint8_t *>(f.data.data());
      surface.receiceData(&d, 1);
      ready.acquire();
      QCoreApplication::sendPostedEvents(&surface);  // the queued imageReady handler
      surface.render(&canvas);
    }
    const double used = processCpuSeconds() - t0;
    total += surface.stats().displayed - displayedBefore;
    decodeCpu += double(surface.stats().decodeCpuNs - decodeBefore) * 1e-9;
    surface.stopPlay();
    cpu += used;
    state.SetIterationTime(used);
  }
  state.counters["ms_per_frame"] = total ? cpu * 1000 / double(total) : 0;
  state.counters["decode_convert_ms"] = total ? decodeCpu * 1000 / double(total) : 0;
  state.counters["frames"] = double(total) / double(state.iterations());
}

void SixteenTiles(benchmark::State &state) {
  const int rate = int(state.range(0));  // 1: real time, 3: three times too many frames
  const auto &frames = clip(1280, 720);
  const long rss0 = rssKiB();
  std::vector<std::unique_ptr<decodeWidget>> tiles;
  std::vector<QImage> canvases;
  for (int i = 0; i < 16; ++i) {
    tiles.emplace_back(new decodeWidget(nullptr));
    tiles.back()->setAttribute(Qt::WA_DontShowOnScreen);
    tiles.back()->resize(320, 180);
    tiles.back()->show();
    canvases.emplace_back(QSize(320, 180), QImage::Format_RGB32);
  }
  double cpuShare = 0, tileKiB = 0, stopMs = 0;
  quint64 dropped = 0, received = 0, displayed = 0;
  for (auto _ : state) {
    for (auto &t : tiles) t->startStream(decodeWidget::streamInfo{});
    QElapsedTimer clock;
    clock.start();
    const double t0 = processCpuSeconds();
    const int seconds = 4, fps = 25 * rate;
    for (int n = 0; n < seconds * fps; ++n) {
      const auto &f = frames[size_t(n) % frames.size()];
      for (auto &t : tiles) {
        orva_av_data d{};
        d.codec_id = 1;
        d.keyframe = f.key;
        d.timestamp = uint32_t(clock.elapsed());
        d.len = f.data.size();
        d.data = const_cast<uint8_t *>(f.data.data());
        t->receiceData(&d, 1);
      }
      // The GUI thread paints what is new, like the tiles' imageReady updates would.
      for (size_t i = 0; i < tiles.size(); ++i) tiles[i]->render(&canvases[i]);
      const qint64 due = qint64(n + 1) * 1000 / fps;
      const qint64 wait = due - clock.elapsed();
      if (wait > 0) QThread::msleep(quint64(wait));
    }
    const double wall = double(clock.elapsed()) / 1000;
    cpuShare = (processCpuSeconds() - t0) / wall;
    tileKiB = double(rssKiB() - rss0) / 16;
    dropped = received = displayed = 0;
    for (auto &t : tiles) {  // (one iteration: the counters start at zero)
      const auto st = t->stats();
      dropped += st.dropped;
      received += st.received;
      displayed += st.displayed;
    }
    QElapsedTimer stop;
    stop.start();
    for (auto &t : tiles) t->stopPlay();
    stopMs = double(stop.nsecsElapsed()) / 1e6 / 16;
    state.SetIterationTime(wall);
  }
  state.counters["cpu_cores"] = cpuShare;
  state.counters["tile_KiB"] = tileKiB;
  state.counters["dropped"] = double(dropped);
  state.counters["received"] = double(received);
  state.counters["displayed"] = double(displayed);
  state.counters["stopPlay_ms"] = stopMs;
}


void Loopback(benchmark::State &state) {
  const int fps = int(state.range(0));
  const std::string cam = "id=CAM-1,width=1280,height=720,gop=50,kbps=2000,clock=wall,fps=" + std::to_string(fps);
  orvatest::SimProcess sim({"--no-cloud", "--platform-device", "id=CAM-1,lan=127.0.0.1:9100,user=admin,pass=secret",
                            "--camera", cam});
  if (!sim.start()) {
    state.SkipWithError("orva-sim did not start (run under scripts/netns-run)");
    return;
  }
  COrvaLIB_OrvaVideoInit();
  orvavideo_callback cb{nullptr, nullptr};
  orvavideo *v = COrvaLocalInit(nullptr, "CAM-1", "admin", "secret", &cb, 0, 3000000);
  if (!v || COrvaStartLocalConn(v, "127.0.0.1", 9100) != 0) {
    state.SkipWithError("no session");
    return;
  }
  decodeWidget surface(nullptr);
  surface.setAttribute(Qt::WA_DontShowOnScreen);
  surface.resize(640, 360);
  surface.show();
  QImage canvas(640, 360, QImage::Format_RGB32);
  std::vector<qint64> latencies;
  double stopMs = 0, cpuShare = 0;
  quint64 dropped = 0, received = 0;
  for (auto _ : state) {
    surface.startStream(decodeWidget::streamInfo{});
    std::atomic<bool> stop{false};
    std::thread pump([&] {
      while (!stop) {
        if (orva_av_data *f = COrvaReadVideo_V2(v)) {
          surface.receiceData(f, f->channel);
          COrvaDestroyAVData_v2(f);
        } else {
          QThread::usleep(1000);  // the pump's idle poll (10 ms in the program's pump)
        }
      }
    });
    orva_startvideo_rsp sv;
    COrvaStartVideo(v, 1, 3, 50, 0, &sv);
    QElapsedTimer clock;
    clock.start();
    const double t0 = processCpuSeconds();
    // The GUI thread paints whatever is new, as the tile's update would; each painted
    // picture's latency is sampled.
    quint64 seen = surface.stats().displayed;
    while (clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      surface.render(&canvas);
      const auto st = surface.stats();
      if (st.displayed != seen && st.lastLatencyMs >= 0 && clock.elapsed() > 1000) latencies.push_back(st.lastLatencyMs);
      seen = st.displayed;
      QThread::usleep(2000);
    }
    cpuShare = (processCpuSeconds() - t0) / (double(clock.elapsed()) / 1000);
    const auto st = surface.stats();
    COrvaStopVideo(v, 1);
    QElapsedTimer stopping;
    stopping.start();
    surface.stopPlay();
    stopMs = double(stopping.nsecsElapsed()) / 1e6;
    stop = true;
    pump.join();
    dropped = surface.stats().dropped;
    received = st.received;
    state.SetIterationTime(double(clock.elapsed()) / 1000);
  }
  COrvaClean(v);
  COrvaLIB_OrvaVideoUnInit();
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) { return latencies.empty() ? -1.0 : double(latencies[size_t(p * double(latencies.size() - 1))]); };
  state.counters["latency_p50_ms"] = pct(0.5);
  state.counters["latency_p95_ms"] = pct(0.95);
  state.counters["latency_max_ms"] = pct(1.0);
  state.counters["received"] = double(received);
  state.counters["dropped"] = double(dropped);
  state.counters["cpu_cores"] = cpuShare;
  state.counters["stopPlay_ms"] = stopMs;
}

}  // namespace

BENCHMARK(Anchor)->Args({1920, 1080, 0})->Args({1280, 720, 0})->Args({1920, 1080, 1})->Args({1280, 720, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Client)->Args({1920, 1080, 0})->Args({1280, 720, 0})->Args({1920, 1080, 1})->Args({1280, 720, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Loopback)->Arg(25)->Arg(250)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SixteenTiles)->Arg(1)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QH264decoder::init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
