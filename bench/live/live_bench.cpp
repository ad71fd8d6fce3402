// The live view's cost per displayed frame, measured as a ratio against FFmpeg itself in
// the same run (goal: client <= 1.15 x anchor at the same output size).
//
//  Anchor/<w>/<h>/<out>/<steady>/<conv>: one thread, avcodec_send_packet/receive_frame
//    plus sws_scale, one converter and one picture, at the full size (out 0) and at the
//    tile's size (out 1). conv 0 is the reference (RGB24, SWS_BILINEAR); conv 1 does the
//    client's own conversion (BGRA, SWS_FAST_BILINEAR) to show what the format costs.
//  Client/<w>/<h>/<out>/<steady>: the video surface as a tile uses it: every frame handed
//    over by a pump (receiceData: copy, queue), decoded and converted on the surface's
//    decoder thread, and each new picture painted once (the widget rendered into an
//    image); "decode_convert_ms" and "paint_ms" are the parts.
//  steady 0: every iteration a new stream of the 100-frame clip, its set-up counted (the
//    client's two picture buffers are touched for the first time: "faults_per_frame");
//    steady 1: one stream warmed up by a pass of the clip, then each pass timed: the cost
//    per displayed frame while a tile plays.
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

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Minor page faults of the process so far: fresh memory touched for the first time.
long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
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

// One decoder and converter as FFmpeg's own example uses them (the anchor).
struct ffmpegDecoder {
  ffmpegDecoder(const QSize &out, bool clientConversion) : out(out), clientConversion(clientConversion) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    frame = av_frame_alloc();
    pkt = av_packet_alloc();
    picture.resize(size_t(out.width()) * out.height() * (clientConversion ? 4 : 3));
  }
  ~ffmpegDecoder() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  // Decodes and converts the clip; returns the pictures made.
  size_t run(const std::vector<mediatest::VideoFrame> &frames) {
    size_t n = 0;
    const AVPixelFormat format = clientConversion ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24;
    const int flags = clientConversion ? SWS_FAST_BILINEAR : SWS_BILINEAR;
    for (const auto &f : frames) {
      pkt->data = const_cast<uint8_t *>(f.data.data());
      pkt->size = int(f.data.size());
      avcodec_send_packet(ctx, pkt);
      while (avcodec_receive_frame(ctx, frame) == 0) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), out.width(),
                                   out.height(), format, flags, nullptr, nullptr, nullptr);
        uint8_t *dst[4] = {picture.data(), nullptr, nullptr, nullptr};
        int stride[4] = {out.width() * (clientConversion ? 4 : 3), 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        ++n;
      }
    }
    return n;
  }
  QSize out;
  bool clientConversion;
  AVCodecContext *ctx = nullptr;
  AVFrame *frame = nullptr;
  AVPacket *pkt = nullptr;
  SwsContext *sws = nullptr;
  std::vector<uint8_t> picture;
};

// Args: width, height, out (0 full size, 1 tile size), steady (0: each iteration a new
// stream, its set-up counted; 1: one stream, warmed up by one pass, then each pass timed),
// conversion (0: RGB24 with SWS_BILINEAR, the reference; 1: the client's own, BGRA with
// SWS_FAST_BILINEAR).
void Anchor(benchmark::State &state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QSize out = outSize(w, h, state.range(2));
  const bool steady = state.range(3) != 0, same = state.range(4) != 0;
  const auto &frames = clip(w, h);
  double cpu = 0;
  size_t total = 0;
  long faults = 0;
  std::unique_ptr<ffmpegDecoder> kept;
  if (steady) {
    kept.reset(new ffmpegDecoder(out, same));
    kept->run(frames);
  }
  for (auto _ : state) {
    std::unique_ptr<ffmpegDecoder> fresh;
    if (!steady) fresh.reset(new ffmpegDecoder(out, same));
    ffmpegDecoder &d = steady ? *kept : *fresh;
    const long f0 = minorFaults();
    const double t0 = processCpuSeconds();
    total += d.run(frames);
    const double used = processCpuSeconds() - t0;
    faults += minorFaults() - f0;
    cpu += used;
    state.SetIterationTime(used);
  }
  state.counters["ms_per_frame"] = total ? cpu * 1000 / double(total) : 0;
  state.counters["faults_per_frame"] = total ? double(faults) / double(total) : 0;
}

// Args: width, height, out, steady as for the anchor.
void Client(benchmark::State &state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  const QSize out = outSize(w, h, state.range(2));
  const bool steady = state.range(3) != 0;
  const auto &frames = clip(w, h);
  decodeWidget surface(nullptr);
  surface.setAttribute(Qt::WA_DontShowOnScreen);
  surface.resize(out);
  // Shown once for its size, then hidden: render() below is its one paint per picture, as
  // the window's paint is in the program (a shown widget would also paint itself on
  // update(), twice per picture in all).
  surface.show();
  surface.hide();
  QImage canvas(out, QImage::Format_RGB32);
  // Paints of the surface, by whatever asks for them (render() or its own update()).
  struct paintCounter : QObject {
    quint64 paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  surface.installEventFilter(&counter);
  // Each new picture wakes the bench (as it would queue a repaint of the tile).
  QSemaphore ready;
  QObject::connect(&surface, &decodeWidget::imageReady, &surface, [&ready] { ready.release(); }, Qt::DirectConnection);
  double paintCpu = 0, handCpu = 0, eventCpu = 0;
  auto pass = [&] {
    for (const auto &f : frames) {
      orva_av_data d{};
      d.codec_id = 1;
      d.channel = 1;
      d.keyframe = f.key;
      d.timestamp = f.ts;
      d.len = f.data.size();
      d.data = const_cast<uint8_t *>(f.data.data());
      const double h0 = threadCpuSeconds();
      surface.receiceData(&d, 1);
      handCpu += threadCpuSeconds() - h0;
      ready.acquire();
      const double e0 = threadCpuSeconds();
      QCoreApplication::sendPostedEvents(&surface);  // the queued imageReady handler
      const double p0 = threadCpuSeconds();
      eventCpu += p0 - e0;
      surface.render(&canvas);
      paintCpu += threadCpuSeconds() - p0;
    }
  };
  if (steady) {
    surface.startStream(decodeWidget::streamInfo{});
    pass();
  }
  double cpu = 0, decodeCpu = 0;
  paintCpu = handCpu = eventCpu = 0;
  quint64 paints = 0;
  quint64 total = 0;
  long faults = 0;
  for (auto _ : state) {
    if (!steady) surface.startStream(decodeWidget::streamInfo{});
    const quint64 displayedBefore = surface.stats().displayed;
    const qint64 decodeBefore = surface.stats().decodeCpuNs;
    const quint64 paintsBefore = counter.paints;
    const long f0 = minorFaults();
    const double t0 = processCpuSeconds();
    pass();
    paints += counter.paints - paintsBefore;
    const double used = processCpuSeconds() - t0;
    faults += minorFaults() - f0;
    total += surface.stats().displayed - displayedBefore;
    decodeCpu += double(surface.stats().decodeCpuNs - decodeBefore) * 1e-9;
    if (!steady) surface.stopPlay();
    cpu += used;
    state.SetIterationTime(used);
  }
  surface.stopPlay();
  state.counters["ms_per_frame"] = total ? cpu * 1000 / double(total) : 0;
  state.counters["decode_convert_ms"] = total ? decodeCpu * 1000 / double(total) : 0;
  state.counters["paint_ms"] = total ? paintCpu * 1000 / double(total) : 0;
  state.counters["handover_ms"] = total ? handCpu * 1000 / double(total) : 0;
  state.counters["events_ms"] = total ? eventCpu * 1000 / double(total) : 0;
  state.counters["paints_per_frame"] = total ? double(paints) / double(total) : 0;
  state.counters["frames"] = double(total) / double(state.iterations());
  state.counters["faults_per_frame"] = total ? double(faults) / double(total) : 0;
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

void sizes(benchmark::internal::Benchmark *b, bool withConversion) {
  for (int steady : {0, 1})
    for (int out : {0, 1})
      for (auto [w, h] : {std::pair<int, int>{1920, 1080}, {1280, 720}}) {
        b->Args({w, h, out, steady, 0});
        if (withConversion && steady) b->Args({w, h, out, steady, 1});
      }
}
BENCHMARK(Anchor)->Apply([](benchmark::internal::Benchmark *b) { sizes(b, true); })
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Client)->Apply([](benchmark::internal::Benchmark *b) { sizes(b, false); })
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
