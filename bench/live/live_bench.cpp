// The live view's cost, each figure a ratio against an anchor that does the same work in
// the same run, the two interleaved pass by pass so that the machine's load falls on both.
//
//  Live/<clip>/<w>/<h>/<tile>/<fresh>: CPU per displayed frame. The client is the video
//    surface as a tile uses it, a child of a window: every frame handed over by a pump
//    (receiceData: copy, queue), decoded on the surface's decoder thread and converted
//    there (or, at the stream's own size, by the paint), and each new picture painted
//    once into the window's backing store by the repaint its imageReady asks for. The
//    anchor is FFmpeg alone doing what the client does: one decoder thread, low delay, a
//    cached SWS_FAST_BILINEAR converter to BGRA at the same size, into one 64-byte-aligned
//    picture, from the same padded packets. tile 0: the picture at the stream's size; 1: a
//    640 x 360 tile. fresh 0: one stream each, warmed by a pass, then each pass timed (a
//    tile playing); fresh 1: each pass a new stream, its set-up counted
//    ("faults_per_frame": fresh memory touched). Time is the process's CPU (all threads).
//    Counters: client_ms and anchor_ms per frame, ratio (their sums), the median, lowest
//    and highest ratio of one pass (the median shrugs off a pass a load spike hit one side
//    of), and the client's parts.
//  TileMemory/<clip>/<w>/<h>/<tile>: memory per playing tile: eight surfaces playing at
//    once against eight bare decoder + converter + picture sets, each side in a process
//    of its own (this program again, --memory-child), three of each alternately; growth of
//    the resident set and of the heap in use per tile, medians.
//  Loopback/<fps>: glass to glass on loopback: orva-sim's camera (1280x720, wall-clock
//    timestamps taken before encoding) through the device session, a frame pump and the
//    surface (640 x 360, in a window) to the picture its own repaint paints; at 25 fps and at a rate the decoder cannot
//    keep up with (overload: the queue drops to the next key frame instead of growing). Needs its own network
//    namespace: scripts/netns-run build/bench/live/live_bench
//    --benchmark_filter=Loopback (skipped otherwise).
//  SixteenTiles: 16 surfaces of the 720p camera clip fed in real time (and at 3x for
//    overload) for a few seconds: CPU share of one core, per-tile memory, dropped frames,
//    and the time stopPlay takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "clips.h"
#include "core/media/decodewidget.h"
#include "orva/device_api.h"
#include "orva/video.h"
#include "simprocess.h"

using livebench::clip;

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

// Bytes the allocator hands out now (every arena, and its own mappings).
double heapKiB() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / 1024;
}

QSize outSize(int width, int height, bool tile) { return tile ? QSize(640, 360) : QSize(width, height); }

std::vector<QByteArray> padded(const std::vector<mediatest::VideoFrame> &frames) {
  std::vector<QByteArray> out;
  for (const auto &f : frames) out.push_back(paddedPayload(f.data.data(), int(f.data.size())));
  return out;
}

// The anchor: FFmpeg's decoder and converter used as the surface's decoder uses them, and
// one picture.
struct anchorDecoder {
  explicit anchorDecoder(const QSize &out) : out(out) {
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(ctx, codec, nullptr);
    frame = av_frame_alloc();
    pkt = av_packet_alloc();
    picture = makeAlignedPicture(out);
  }
  ~anchorDecoder() {
    sws_freeContext(sws);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
  anchorDecoder(const anchorDecoder &) = delete;
  anchorDecoder &operator=(const anchorDecoder &) = delete;
  // Decodes and converts one packet; the pictures made.
  int put(const QByteArray &p, int size) {
    int n = 0;
    pkt->data = reinterpret_cast<uint8_t *>(const_cast<char *>(p.constData()));
    pkt->size = size;
    avcodec_send_packet(ctx, pkt);
    while (avcodec_receive_frame(ctx, frame) == 0) {
      sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), out.width(),
                                 out.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
      uint8_t *dst[4] = {picture.bits(), nullptr, nullptr, nullptr};
      int stride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      av_frame_unref(frame);
      ++n;
    }
    return n;
  }
  size_t run(const std::vector<QByteArray> &packets, const std::vector<mediatest::VideoFrame> &frames, size_t from = 0,
             size_t to = SIZE_MAX) {
    size_t n = 0;
    for (size_t i = from; i < std::min(to, packets.size()); ++i)
      n += size_t(put(packets[i], int(frames[i].data.size())));
    return n;
  }
  QSize out;
  AVCodecContext *ctx = nullptr;
  AVFrame *frame = nullptr;
  AVPacket *pkt = nullptr;
  SwsContext *sws = nullptr;
  QImage picture;
};

// Paints of a widget, by whatever asks for them.
struct paintCounter : QObject {
  quint64 paints = 0;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

orva_av_data frameOf(const mediatest::VideoFrame &f) {
  orva_av_data d{};
  d.codec_id = 1;
  d.channel = 1;
  d.keyframe = f.key;
  d.timestamp = f.ts;
  d.len = uint32_t(f.data.size());
  d.data = const_cast<uint8_t *>(f.data.data());
  return d;
}

// The client: a surface placed in a window as a tile is (at an offset that puts its rows
// off any alignment), painted by its own update() through the window's backing store.
struct clientTile {
  explicit clientTile(const QSize &out) {
    window.resize(out + QSize(17, 9));
    surface.setParent(&window);
    surface.setGeometry(QRect(QPoint(13, 5), out));
    window.show();
    QCoreApplication::processEvents();
    surface.installEventFilter(&counter);
    // Each new picture wakes the bench (as it queues the repaint of the tile).
    QObject::connect(
        &surface, &decodeWidget::imageReady, &surface, [this] { ready.release(); }, Qt::DirectConnection);
  }
  // Frames [from, to) of the clip, every picture painted; the process CPU it took.
  double pass(const std::vector<mediatest::VideoFrame> &frames, size_t from = 0, size_t to = SIZE_MAX) {
    const double t0 = processCpuSeconds();
    for (size_t i = from; i < std::min(to, frames.size()); ++i) {
      orva_av_data d = frameOf(frames[i]);
      const double h0 = threadCpuSeconds();
      surface.receiceData(&d, 1);
      handCpu += threadCpuSeconds() - h0;
      ready.acquire();
      const double e0 = threadCpuSeconds();
      QCoreApplication::sendPostedEvents(&surface, QEvent::MetaCall);  // imageReady: update()
      const double p0 = threadCpuSeconds();
      eventCpu += p0 - e0;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);  // the repaint
      paintCpu += threadCpuSeconds() - p0;
    }
    return processCpuSeconds() - t0;
  }
  QWidget window;
  decodeWidget surface{nullptr};
  paintCounter counter;
  QSemaphore ready;
  double handCpu = 0, eventCpu = 0, paintCpu = 0;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Args: clip, width, height, tile (0 the stream's size, 1 640 x 360), fresh (0 one stream
// warmed up, 1 a new stream each pass).
void Live(benchmark::State &state) {
  const int kind = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  const QSize out = outSize(w, h, state.range(3) != 0);
  const bool fresh = state.range(4) != 0;
  const auto &frames = clip(kind, w, h);
  const std::vector<QByteArray> packets = padded(frames);
  clientTile client(out);
  std::unique_ptr<anchorDecoder> kept;
  if (!fresh) {
    client.surface.startStream(decodeWidget::streamInfo{});
    client.pass(frames);
    kept.reset(new anchorDecoder(out));
    kept->run(packets, frames);
  }
  client.handCpu = client.eventCpu = client.paintCpu = 0;
  double clientCpu = 0, anchorCpu = 0, decodeCpu = 0;
  quint64 clientFrames = 0, anchorFrames = 0, paints = 0;
  long clientFaults = 0, anchorFaults = 0;
  std::vector<double> ratios;
  // A pass is the whole clip for each side, taken in turns of half a key-frame interval (a
  // second of video; the order swapping each turn), so that a change in the machine's load
  // falls on both.
  constexpr size_t kTurn = 25;
  int turn = 0;
  for (auto _ : state) {
    std::unique_ptr<anchorDecoder> one;
    double c = 0, a = 0;
    quint64 cn = 0;
    size_t an = 0;
    if (fresh) {
      const long f0 = minorFaults();
      const double t0 = processCpuSeconds();
      client.surface.startStream(decodeWidget::streamInfo{});
      c += processCpuSeconds() - t0;
      clientFaults += minorFaults() - f0;
    }
    for (size_t from = 0; from < frames.size(); from += kTurn) {
      auto clientTurn = [&] {
        const auto s0 = client.surface.stats();
        const quint64 p0 = client.counter.paints;
        const long f0 = minorFaults();
        c += client.pass(frames, from, from + kTurn);
        clientFaults += minorFaults() - f0;
        const auto s1 = client.surface.stats();
        cn += s1.displayed - s0.displayed;
        decodeCpu += double(s1.decodeCpuNs - s0.decodeCpuNs) * 1e-9;
        paints += client.counter.paints - p0;
      };
      auto anchorTurn = [&] {
        const long f0 = minorFaults();
        const double t0 = processCpuSeconds();
        if (fresh && !one) one.reset(new anchorDecoder(out));
        an += (fresh ? *one : *kept).run(packets, frames, from, from + kTurn);
        a += processCpuSeconds() - t0;
        anchorFaults += minorFaults() - f0;
      };
      if (turn++ % 2 == 0) {
        clientTurn();
        anchorTurn();
      } else {
        anchorTurn();
        clientTurn();
      }
    }
    if (fresh) {
      const double t0 = processCpuSeconds();
      client.surface.stopPlay();
      const double t1 = processCpuSeconds();
      one.reset();
      c += t1 - t0;
      a += processCpuSeconds() - t1;
    }
    clientCpu += c;
    anchorCpu += a;
    clientFrames += cn;
    anchorFrames += an;
    ratios.push_back(a > 0 && cn && an ? (c / double(cn)) / (a / double(an)) : 0);
    state.SetIterationTime(c + a);
  }
  if (!fresh) client.surface.stopPlay();
  const double cms = clientFrames ? clientCpu * 1000 / double(clientFrames) : 0;
  const double ams = anchorFrames ? anchorCpu * 1000 / double(anchorFrames) : 0;
  auto perFrame = [&](double s) { return clientFrames ? s * 1000 / double(clientFrames) : 0; };
  state.counters["client_ms"] = cms;
  state.counters["anchor_ms"] = ams;
  state.counters["ratio"] = ams > 0 ? cms / ams : 0;
  state.counters["ratio_median"] = median(ratios);
  state.counters["ratio_lo"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_hi"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
  state.counters["decode_ms"] = perFrame(decodeCpu);
  state.counters["paint_ms"] = perFrame(client.paintCpu);
  state.counters["handover_ms"] = perFrame(client.handCpu);
  state.counters["events_ms"] = perFrame(client.eventCpu);
  state.counters["paints_per_frame"] = clientFrames ? double(paints) / double(clientFrames) : 0;
  state.counters["frames"] = double(clientFrames);
  state.counters["kbps"] = livebench::clipKbps(frames);
  if (fresh) {
    state.counters["faults_per_frame"] = clientFrames ? double(clientFaults) / double(clientFrames) : 0;
    state.counters["anchor_faults_per_frame"] = anchorFrames ? double(anchorFaults) / double(anchorFrames) : 0;
  }
  state.SetLabel(livebench::clipName(kind));
}

// ---- memory per tile ----

constexpr int kMemoryUnits = 8;

// The clip handed to a memory child: per frame its key flag, timestamp, size and bytes.
bool writeClip(const std::vector<mediatest::VideoFrame> &frames, const QString &path) {
  FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const auto &fr : frames) {
    const uint32_t head[3] = {fr.key ? 1u : 0u, fr.ts, uint32_t(fr.data.size())};
    ok = ok && std::fwrite(head, sizeof head, 1, f) == 1 &&
         std::fwrite(fr.data.data(), 1, fr.data.size(), f) == fr.data.size();
  }
  return std::fclose(f) == 0 && ok;
}

std::vector<mediatest::VideoFrame> readClip(const char *path) {
  std::vector<mediatest::VideoFrame> frames;
  FILE *f = std::fopen(path, "rb");
  if (!f) return frames;
  uint32_t head[3];
  while (std::fread(head, sizeof head, 1, f) == 1 && head[2] < (64u << 20)) {
    mediatest::VideoFrame fr;
    fr.key = head[0] != 0;
    fr.ts = head[1];
    fr.data.resize(head[2]);
    if (std::fread(fr.data.data(), 1, head[2], f) != head[2]) break;
    frames.push_back(std::move(fr));
  }
  std::fclose(f);
  return frames;
}

// Plays `frames` on `units` clients (surfaces, each with its decoder thread, painted into
// `canvas`) or anchors, all alive at once, every unit taking each frame in turn.
void playUnits(bool isClient, const std::vector<mediatest::VideoFrame> &frames, const QSize &out, int units,
               QImage &canvas, const std::function<void()> &whilePlaying) {
  const std::vector<QByteArray> packets = padded(frames);
  std::vector<std::unique_ptr<decodeWidget>> tiles;
  std::vector<std::unique_ptr<anchorDecoder>> anchors;
  std::vector<std::unique_ptr<std::atomic<int>>> ready;
  for (int i = 0; i < units; ++i) {
    if (isClient) {
      tiles.emplace_back(new decodeWidget(nullptr));
      tiles.back()->resize(out);
      tiles.back()->startStream(decodeWidget::streamInfo{});
      ready.emplace_back(new std::atomic<int>(0));
      std::atomic<int> *r = ready.back().get();
      QObject::connect(
          tiles.back().get(), &decodeWidget::imageReady, tiles.back().get(), [r] { ++*r; }, Qt::DirectConnection);
    } else {
      anchors.emplace_back(new anchorDecoder(out));
    }
  }
  for (size_t n = 0; n < frames.size(); ++n) {
    orva_av_data d = frameOf(frames[n]);
    // Each picture painted once it is stored, as its imageReady asks.
    for (size_t i = 0; i < tiles.size(); ++i) {
      decodeWidget &t = *tiles[i];
      const int before = ready[i]->load();
      t.receiceData(&d, 1);
      for (int wait = 0; wait < 25000 && ready[i]->load() == before; ++wait) QThread::usleep(200);
      QCoreApplication::sendPostedEvents(&t, QEvent::MetaCall);
      t.render(&canvas);
    }
    for (auto &a : anchors) a->put(packets[n], int(frames[n].data.size()));
  }
  whilePlaying();
  for (auto &t : tiles) t->stopPlay();
}

// In a process of its own: kMemoryUnits clients or anchors playing the clip in `clipFile`
// (w x h) at once; prints the growth of the resident set and of the heap in use per unit, in KiB.
// A small stream played first on the same kind of unit brings in the code both need.
int memoryChild(bool isClient, const char *clipFile, int w, int h, bool tile) {
  const std::vector<mediatest::VideoFrame> frames = readClip(clipFile);
  if (frames.empty()) return 1;
  mediatest::H264Options small;
  small.width = 320;
  small.height = 192;
  small.frames = 10;
  small.high = true;
  QImage smallCanvas(160, 96, QImage::Format_RGB32);
  playUnits(isClient, mediatest::makeH264(small, 0), QSize(160, 96), 1, smallCanvas, [] {});
  QImage canvasFull(320, 192, QImage::Format_RGB32);
  playUnits(isClient, mediatest::makeH264(small, 0), QSize(320, 192), 1, canvasFull, [] {});
  const QSize out = outSize(w, h, tile);
  QImage canvas(out, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  const long rss0 = rssKiB();
  const double heap0 = heapKiB();
  playUnits(isClient, frames, out, kMemoryUnits, canvas, [&] {
    std::printf("rss_kib=%.1f heap_kib=%.1f\n", double(rssKiB() - rss0) / kMemoryUnits,
                (heapKiB() - heap0) / kMemoryUnits);
  });
  return 0;
}

struct memoryFigure {
  double rss = 0, heap = 0;
};

memoryFigure runMemoryChild(bool isClient, const QString &clipFile, int w, int h, bool tile) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(),
          {QStringLiteral("--memory-child"), QString::number(isClient ? 1 : 0), clipFile, QString::number(w),
           QString::number(h), QString::number(tile ? 1 : 0)});
  p.waitForFinished(-1);
  memoryFigure f;
  const QByteArray line = p.readAllStandardOutput();
  std::sscanf(line.constData(), "rss_kib=%lf heap_kib=%lf", &f.rss, &f.heap);
  return f;
}

// Args: clip, width, height, tile.
void TileMemory(benchmark::State &state) {
  const int kind = int(state.range(0)), w = int(state.range(1)), h = int(state.range(2));
  const bool tile = state.range(3) != 0;
  QTemporaryFile file;
  // Two key-frame intervals: memory is steady well before their end.
  const auto &all = clip(kind, w, h);
  const std::vector<mediatest::VideoFrame> frames(all.begin(), all.begin() + std::min<size_t>(100, all.size()));
  if (!file.open() || !writeClip(frames, file.fileName())) {
    state.SkipWithError("the clip could not be written for the children");
    return;
  }
  std::vector<double> crss, cheap, arss, aheap;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int rep = 0; rep < 3; ++rep) {
      const memoryFigure c = runMemoryChild(true, file.fileName(), w, h, tile);
      const memoryFigure a = runMemoryChild(false, file.fileName(), w, h, tile);
      crss.push_back(c.rss);
      cheap.push_back(c.heap);
      arss.push_back(a.rss);
      aheap.push_back(a.heap);
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["client_KiB"] = median(crss);
  state.counters["anchor_KiB"] = median(arss);
  state.counters["ratio"] = median(arss) > 0 ? median(crss) / median(arss) : 0;
  state.counters["client_heap_KiB"] = median(cheap);
  state.counters["anchor_heap_KiB"] = median(aheap);
  state.counters["heap_ratio"] = median(aheap) > 0 ? median(cheap) / median(aheap) : 0;
  state.counters["rss_spread"] =
      crss.empty() ? 0 : *std::max_element(crss.begin(), crss.end()) - *std::min_element(crss.begin(), crss.end());
  state.SetLabel(livebench::clipName(kind));
}

void SixteenTiles(benchmark::State &state) {
  const int rate = int(state.range(0));  // 1: real time, 3: three times too many frames
  const auto &frames = clip(livebench::Camera, 1280, 720);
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
  orvatest::SimProcess sim(
      {"--no-cloud", "--platform-device", "id=CAM-1,lan=127.0.0.1:9100,user=admin,pass=secret", "--camera", cam});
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
  surface.resize(640, 360);
  surface.show();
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
    // The GUI thread's event loop paints each new picture as the surface's imageReady
    // asks (as in a tile); each painted picture's latency is sampled after the first second.
    surface.setPaintProbe([&](uint32_t ts, qint64 paintedMs) {
      const int32_t latency = int32_t(uint32_t(paintedMs) - ts);
      if (clock.elapsed() > 1000 && latency >= 0 && latency < 60000) latencies.push_back(latency);
    });
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    surface.setPaintProbe({});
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
  auto pct = [&](double p) {
    return latencies.empty() ? -1.0 : double(latencies[size_t(p * double(latencies.size() - 1))]);
  };
  state.counters["latency_p50_ms"] = pct(0.5);
  state.counters["latency_p95_ms"] = pct(0.95);
  state.counters["latency_max_ms"] = pct(1.0);
  state.counters["received"] = double(received);
  state.counters["dropped"] = double(dropped);
  state.counters["cpu_cores"] = cpuShare;
  state.counters["stopPlay_ms"] = stopMs;
}

}  // namespace

void liveCases(benchmark::internal::Benchmark *b) {
  for (int kind : {livebench::Camera, livebench::Entropy})
    for (auto [w, h] : {std::pair<int, int>{1920, 1080}, {1280, 720}})
      for (int tile : {0, 1}) b->Args({kind, w, h, tile, 0});
  for (auto [w, h] : {std::pair<int, int>{1920, 1080}, {1280, 720}})
    for (int tile : {0, 1}) b->Args({livebench::Camera, w, h, tile, 1});
}
BENCHMARK(Live)->Apply(liveCases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(TileMemory)
    ->Apply([](benchmark::internal::Benchmark *b) {
      for (int kind : {livebench::Camera, livebench::Entropy})
        for (auto [w, h] : {std::pair<int, int>{1920, 1080}, {1280, 720}})
          for (int tile : {0, 1}) b->Args({kind, w, h, tile});
    })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Loopback)->Arg(25)->Arg(250)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SixteenTiles)->Arg(1)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QH264decoder::init();
  if (argc == 7 && std::strcmp(argv[1], "--memory-child") == 0)
    return memoryChild(std::atoi(argv[2]) != 0, argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                       std::atoi(argv[6]) != 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
