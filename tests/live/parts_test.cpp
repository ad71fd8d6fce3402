// The live view's frame-path pieces on their own: the pump-to-decoder queue under overload,
// key-frame detection, the channel pages, sound decoding by codec id, the talk sender's
// packet split and the PCM converter.
#include <gtest/gtest.h>

#include <QAudioFormat>
#include <QSignalSpy>
#include <condition_variable>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "apptestutil.h"
#include "core/hub/getaudiothread.h"
#include "core/media/codedframequeue.h"
#include "core/media/decodewidget.h"
#include "core/media/pcmconverter.h"
#include "core/media/qh264decoder.h"
#include "core/media/showrecordstatewidget.h"
#include "ffmpeg_util.h"
#include "orva/media/codec_ids.h"

namespace {

// ---- the bounded queue ----

struct QueueScenario {
  const char *name;
  int maxFrames;
  const char *ops;           // K: push a key frame, P: push a predicted frame, x: the decoder takes one
  std::vector<int> decoded;  // op indexes of the frames the decoder gets, in order
  quint64 dropped;
};

const QueueScenario kQueueScenarios[] = {
    {"nothing before the first key frame", 3, "PPKPP", {2, 3, 4}, 2},
    {"a full queue drops up to the next key frame, which replaces the backlog", 3, "KPPPPKP", {5, 6}, 5},
    {"a key frame at a full queue replaces the backlog", 3, "KPPK", {3}, 3},
    {"a decoder that keeps up loses nothing", 3, "KPPxPxP", {0, 1, 2, 4, 6}, 0},
    {"after a drop, predicted frames wait for a key frame even with room", 2, "KPPxxPPK", {0, 1, 7}, 3},
};

codedFrame frameOf(int id, bool key, int bytes = 100) {
  codedFrame f;
  f.data = QByteArray(bytes, '\0');
  f.size = bytes;
  f.key = key;
  f.ts = uint32_t(id);
  return f;
}

TEST(CodedFrameQueue, DropsWholeFramesUpToTheNextKeyFrame) {
  for (const QueueScenario &s : kQueueScenarios) {
    SCOPED_TRACE(s.name);
    codedFrameQueue q(s.maxFrames);
    std::vector<int> got;
    const std::string ops = s.ops;
    for (size_t i = 0; i < ops.size(); ++i) {
      if (ops[i] == 'x') {
        codedFrame f;
        ASSERT_TRUE(q.pop(&f));
        got.push_back(int(f.ts));
      } else {
        q.push(frameOf(int(i), ops[i] == 'K'));
      }
    }
    while (q.stats().depth > 0) {
      codedFrame f;
      ASSERT_TRUE(q.pop(&f));
      got.push_back(int(f.ts));
    }
    EXPECT_EQ(got, s.decoded);
    EXPECT_EQ(q.stats().dropped, s.dropped);
    EXPECT_LE(q.stats().maxDepth, s.maxFrames);
  }
}

TEST(CodedFrameQueue, TheByteBoundHoldsAndCloseEndsBothSides) {
  codedFrameQueue q(100, 1000);
  EXPECT_TRUE(q.push(frameOf(0, true, 600)));
  EXPECT_FALSE(q.push(frameOf(1, false, 600))) << "over the byte bound";
  EXPECT_TRUE(q.push(frameOf(2, true, 600))) << "a key frame replaces what waits";
  EXPECT_EQ(q.stats().depth, 1);
  q.close();
  codedFrame f;
  EXPECT_FALSE(q.pop(&f));
  EXPECT_FALSE(q.push(frameOf(3, true)));
}

TEST(CodedFrameQueue, KeyAccessUnits) {
  struct Case {
    const char *name;
    std::vector<uint8_t> au;
    bool flagged, key;
  } cases[] = {
      {"flagged by the device", {0, 0, 0, 1, 0x41, 0x9a}, true, true},
      {"SPS first", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce}, false, true},
      {"IDR after an access unit delimiter", {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x65, 0x88}, false, true},
      {"a predicted slice", {0, 0, 0, 1, 0x41, 0x9a, 0x12}, false, false},
      {"SEI, then IDR", {0, 0, 0, 1, 0x06, 0x05, 0x01, 0, 0, 1, 0x65, 0x88}, false, true},
      {"a predicted slice whose data holds an IDR start code",
       {0, 0, 0, 1, 0x41, 0x9a, 0, 0, 1, 0x65, 0x88},
       false,
       false},
      {"empty", {}, false, false},
      {"truncated start code", {0, 0, 1}, false, false},
  };
  for (const Case &c : cases) {
    const QByteArray au(reinterpret_cast<const char *>(c.au.data()), int(c.au.size()));
    EXPECT_EQ(isKeyAccessUnit(au, c.flagged), c.key) << c.name;
  }
}

// ---- pages ----

TEST(ChannelPages, NextAndPreviousFollowTheCyclicSearch) {
  struct Case {
    QList<int> list;
    int count;
    QList<int> next, previous;
  } cases[] = {
      {{1, 2, 3, 4}, 8, {5, 6, 7, 8}, {5, 6, 7, 8}},
      {{5, 6, 7, 8}, 8, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, 5, {5, 2, 3, 4}, {1, 2, 3, 5}},
      {{1, 2, 3, 4}, 4, {1, 2, 3, 4}, {1, 2, 3, 4}},  // all shown: no page change
      {{3}, 9, {4}, {2}},
      {{9}, 9, {1}, {8}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(decodeWidget::nextPageOf(c.list, c.count), c.next) << c.count;
    EXPECT_EQ(decodeWidget::previousPageOf(c.list, c.count), c.previous) << c.count;
  }
}

// ---- sound ----

TEST(DeviceAudioDecoder, DecodesByCodecIdAndSizesFromTheInput) {
  std::vector<int16_t> tone(4000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(6000 * std::sin(2 * M_PI * 440 * double(i) / 8000));
  struct Case {
    const char *encoder;
    int codec;
  } cases[] = {{"pcm_alaw", MEDIA_CODEC_G711A}, {"pcm_mulaw", MEDIA_CODEC_G711U}};
  for (const Case &c : cases) {
    // 4000 bytes in one frame: more than the 2 KiB a fixed 4 KiB output would take.
    const std::vector<uint8_t> coded = mediatest::ffEncodeAudio(c.encoder, tone);
    ASSERT_EQ(coded.size(), tone.size());
    deviceAudioDecoder dec;
    const QByteArray pcm = dec.decode(c.codec, coded.data(), int(coded.size()));
    ASSERT_EQ(pcm.size(), int(tone.size() * 2)) << c.encoder;
    const auto *s = reinterpret_cast<const int16_t *>(pcm.constData());
    const std::vector<int16_t> ref =
        mediatest::ffDecodeAudio(c.encoder == std::string("pcm_alaw") ? "pcm_alaw" : "pcm_mulaw", coded);
    ASSERT_EQ(ref.size(), tone.size());
    for (size_t i = 0; i < tone.size(); ++i) ASSERT_EQ(s[i], ref[i]) << c.encoder << " sample " << i;
  }
  deviceAudioDecoder dec;
  const uint8_t junk[16] = {};
  EXPECT_TRUE(dec.decode(1 /* H.264 */, junk, 16).isEmpty());
  EXPECT_EQ(dec.unsupported(), 1);
}

// The second sound player nothing creates: its loop runs, a frame's payload goes out with
// a copy of the record, and it ends when it goes.
TEST(SecondAudioPlayer, CarriesPayloadAndRecordAndEnds) {
  auto *t = new orvaAudioThread(nullptr, nullptr);
  QSignalSpy sent(t, &orvaAudioThread::sendData);
  t->start();
  orva_av_data frame{};
  frame.codec_id = 101;
  frame.len = 3;
  t->receiveData(QByteArray("abc"), &frame);
  ASSERT_EQ(sent.count(), 1);
  EXPECT_EQ(sent.at(0).at(0).toByteArray(), QByteArray("abc"));
  const QByteArray record = sent.at(0).at(1).toByteArray();
  ASSERT_EQ(record.size(), int(sizeof frame));
  EXPECT_EQ(reinterpret_cast<const orva_av_data *>(record.constData())->codec_id, 101);
  delete t;  // ends the loop and waits
}

TEST(PcmConverter, ChangesRateWithoutChangingSpeed) {
  QAudioFormat out = pcmConverter::deviceFormat();
  out.setSampleRate(48000);
  out.setChannelCount(2);
  pcmConverter conv(pcmConverter::deviceFormat(), out);
  ASSERT_TRUE(conv.ok());
  // One second in (in odd pieces), about one second out.
  QByteArray in(16000, '\0');
  QByteArray total;
  for (int at = 0; at < in.size(); at += 333) total += conv.convert(in.mid(at, 333));
  const double seconds = double(total.size()) / (48000 * 2 * 2);
  EXPECT_NEAR(seconds, 1.0, 0.01);

  QAudioFormat bigEndian = pcmConverter::deviceFormat();
  bigEndian.setByteOrder(QAudioFormat::BigEndian);
  EXPECT_FALSE(pcmConverter::convertible(bigEndian));
  EXPECT_FALSE(pcmConverter(pcmConverter::deviceFormat(), bigEndian).ok());
}

TEST(RecordIndicator, ElapsedText) {
  EXPECT_EQ(showRecordStateWidget::elapsedText(5), QStringLiteral("0:05"));
  EXPECT_EQ(showRecordStateWidget::elapsedText(62), QStringLiteral("1:02"));
  EXPECT_EQ(showRecordStateWidget::elapsedText(3723), QStringLiteral("1:02:03"));
}

}  // namespace

// ---- the channel picker ----

#include <QApplication>
#include <QMouseEvent>
#include <QMimeData>
#include <QWheelEvent>

#include "live/selectchannelwidget.h"

namespace {

void wheel(QWidget *w, int delta) {
  QWheelEvent e(QPointF(5, 5), QPointF(w->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, delta), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

TEST(ChannelPicker, ScrollsOnlyAsFarAsTheLastSquare) {
  selectChannelWidget picker(2, nullptr);
  picker.resize(31, 200);  // squares of 30 rows
  picker.setChannelNum(16);
  wheel(&picker, 120);
  EXPECT_EQ(picker.scrollOffset(), 0) << "one notch up from the top";
  wheel(&picker, -120);
  EXPECT_EQ(picker.scrollOffset(), -29);
  for (int i = 0; i < 40; ++i) wheel(&picker, -120);
  EXPECT_EQ(picker.scrollOffset(), 199 - 30 * 16) << "the last square's bottom at the bottom edge";
  EXPECT_EQ(picker.channelAt(198), 16);

  selectChannelWidget tall(2, nullptr);
  tall.resize(31, 400);
  tall.setChannelNum(4);
  wheel(&tall, -120);
  EXPECT_EQ(tall.scrollOffset(), 0) << "all squares fit";
  EXPECT_EQ(tall.channelAt(0), 1);
  EXPECT_EQ(tall.channelAt(119), 4);
  EXPECT_EQ(tall.channelAt(120), 0) << "below the last square";
}

TEST(ChannelPicker, APressBelowTheLastSquareStartsNoDragButSetsTheCurrentChannel) {
  selectChannelWidget picker(0, nullptr);
  picker.resize(31, 400);  // squares of 30 rows; four channels end at row 119
  picker.setChannelNum(4);
  EXPECT_EQ(picker.currentChannel(), 1);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&picker, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(10, 200 + 3 * QApplication::startDragDistance()), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&picker, &move);  // a drag would run its own loop here
  EXPECT_EQ(picker.currentChannel(), 7) << "row 200 lies in the seventh square's place";
}

TEST(ChannelPicker, DragDataIsOneBigEndianIntCheckedOnDrop) {
  std::unique_ptr<QMimeData> mime(selectChannelWidget::channelMime(3, 7));
  ASSERT_TRUE(mime->hasFormat(QStringLiteral("orvacms/3/channel")));
  EXPECT_EQ(mime->data(QStringLiteral("orvacms/3/channel")), QByteArray("\x00\x00\x00\x07", 4));
  EXPECT_EQ(selectChannelWidget::channelOfMime(mime.get(), 3, 8), 7);
  EXPECT_EQ(selectChannelWidget::channelOfMime(mime.get(), 2, 8), 0) << "another tile's channel";
  EXPECT_EQ(selectChannelWidget::channelOfMime(mime.get(), 3, 4), 0) << "beyond the device's channels";
  std::unique_ptr<QMimeData> zero(selectChannelWidget::channelMime(3, 0));
  EXPECT_EQ(selectChannelWidget::channelOfMime(zero.get(), 3, 8), 0);
  QMimeData junk;
  junk.setData(QStringLiteral("orvacms/3/channel"), QByteArray("\x00\x07", 2));
  EXPECT_EQ(selectChannelWidget::channelOfMime(&junk, 3, 8), 0) << "not one int";
}

TEST(ChannelPicker, MarkedChannelsAreFilled) {
  selectChannelWidget picker(0, nullptr);
  picker.resize(31, 200);
  picker.setChannelNum(4);
  picker.setSelectChannel({2});
  const QImage img = picker.grab().toImage();
  // Inside square 1 (outline only) and square 2 (filled), away from the numbers.
  const QColor empty = img.pixelColor(3, 3), filled = img.pixelColor(3, 30 + 3);
  EXPECT_GT(filled.red() + filled.green() + filled.blue(), empty.red() + empty.green() + empty.blue() + 150);
}

}  // namespace

// ---- the quality and flip popup ----

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "core/kit/videoflaptoolbutton.h"
#include "live/videoflapsetting.h"

namespace {

TEST(QualityFlipPopup, BandsAndReleasedValues) {
  struct Case {
    int value, band;
  } cases[] = {{1, 0}, {25, 0}, {26, 1}, {50, 1}, {51, 2}, {75, 2}, {76, 3}, {100, 3}, {0, -1}, {101, -1}};
  for (const Case &c : cases) EXPECT_EQ(videoFlapSetting::bandOf(c.value), c.band) << c.value;

  videoFlapSetting popup(0, 51, nullptr);
  QSignalSpy spy(&popup, &videoFlapSetting::ResNum);
  EXPECT_EQ(popup.slider()->value(), 51);
  popup.slider()->setValue(25);  // tracking is off: this is the released value
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 25);
  const QList<QLabel *> labels = popup.findChildren<QLabel *>();
  int highlighted = 0;
  for (QLabel *l : labels)
    if (l->styleSheet().contains(QStringLiteral("22,121,214"))) {
      ++highlighted;
      EXPECT_EQ(l->text(), QStringLiteral("Fluent"));
    }
  EXPECT_EQ(highlighted, 1);
}

TEST(QualityFlipPopup, AFlipClickSetsQuality60AndClosesWithThatFlip) {
  videoFlapSetting popup(3, 51, nullptr);
  QSignalSpy spy(&popup, &videoFlapSetting::ResNum);
  int flipWhenQualityCame = -2;
  QObject::connect(&popup, &videoFlapSetting::ResNum, [&] { flipWhenQualityCame = popup.isVisible() ? 1 : 0; });
  QTimer::singleShot(0, [&] { popup.findChild<QToolButton *>(QStringLiteral("flip2"))->click(); });
  EXPECT_EQ(popup.exec(QRect(100, 100, 300, 250)), 2);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 60);
  EXPECT_EQ(flipWhenQualityCame, 1) << "the quality goes before exec returns";
  EXPECT_FALSE(popup.isVisible());

  // The current flip's button at 0.95, the others at 0.6.
  for (int i = 0; i < 4; ++i) {
    auto *b = popup.findChild<videoFlapToolButton *>(QStringLiteral("flip%1").arg(i));
    ASSERT_TRUE(b);
    EXPECT_DOUBLE_EQ(b->opacity(), i == 3 ? 0.95 : 0.6) << i;
  }

  // Closed from outside: no flip, no quality.
  QTimer::singleShot(0, [&] { popup.hide(); });
  EXPECT_EQ(popup.exec(QRect(100, 100, 300, 250)), -1);
  EXPECT_EQ(spy.count(), 1);
}

}  // namespace

// ---- pan and tilt ----

#include <QPixmap>
#include <mutex>
#include <thread>

#include "live/ptzcontrol.h"

namespace {

TEST(PanTilt, ZonesCommandsAndCursors) {
  // A 400 x 300 tile whose video band is 260 high (a 40-pixel toolbar below).
  const QRect contents(0, 0, 400, 300);
  struct Case {
    QPoint p;
    int zone, command;
  } cases[] = {
      {{10, 10}, 0, 105},   {{200, 10}, 1, 101},  {{395, 10}, 2, 107}, {{10, 130}, 3, 103},
      {{200, 130}, 4, 0},   {{395, 130}, 5, 104}, {{10, 250}, 6, 106}, {{200, 250}, 7, 102},
      {{395, 250}, 8, 108}, {{49, 31}, 0, 105},   {{50, 32}, 4, 0},    {{200, 261}, -1, 0},  // the toolbar
      {{-1, 10}, -1, 0},    {{400, 10}, -1, 0},
  };
  for (const Case &c : cases) {
    const int zone = ptz::zoneAt(contents, 400, 260, c.p);
    EXPECT_EQ(zone, c.zone) << c.p.x() << "," << c.p.y();
    EXPECT_EQ(ptz::commandOfZone(zone), c.command) << c.p.x() << "," << c.p.y();
    if (c.command) {
      const QPixmap cursor(ptz::cursorPictureOfZone(zone));
      EXPECT_FALSE(cursor.isNull()) << ptz::cursorPictureOfZone(zone).toStdString();
    } else {
      EXPECT_TRUE(ptz::cursorPictureOfZone(zone).isEmpty());
    }
  }
}

// A tile with a 1-pixel frame: the contents start at (1, 1) and are 398 wide, but the
// columns are eighths of the tile's 400, so the edge zones are 50 wide on both sides.
TEST(PanTilt, ColumnsAreEighthsOfTheTilesOwnWidth) {
  const QRect contents(1, 1, 398, 298);
  struct Case {
    int x, zone;
  } cases[] = {{1, 3}, {50, 3}, {51, 4}, {351, 4}, {352, 5}, {398, 5}};
  for (const Case &c : cases) EXPECT_EQ(ptz::zoneAt(contents, 400, 260, QPoint(c.x, 130)), c.zone) << c.x;
}

TEST(PanTilt, DropCells) {
  const QSize size(400, 300);
  EXPECT_EQ(ptz::listAfterDrop({1, 2, 3, 4}, 7, size, {390, 290}), (QList<int>{1, 2, 3, 7}));
  EXPECT_EQ(ptz::listAfterDrop({1, 2, 3, 4}, 7, size, {10, 10}), (QList<int>{7, 2, 3, 4}));
  EXPECT_EQ(ptz::listAfterDrop({1, 2, 3}, 7, size, {390, 290}), (QList<int>{1, 2, 3, 7})) << "an empty cell";
  EXPECT_EQ(ptz::listAfterDrop({1}, 5, size, {390, 290}), (QList<int>{5}));
  EXPECT_EQ(ptz::listAfterDrop({1, 2, 3, 4, 5}, 9, size, {399, 299}), (QList<int>{1, 2, 3, 4, 5, 9}));
}

TEST(PanTilt, CommandsLeaveInTheOrderGiven) {
  std::mutex mu;
  std::vector<int> seen;
  {
    ptzQueue queue([&](int command) {
      // A slow device: a later command must still wait for this one.
      std::this_thread::sleep_for(std::chrono::milliseconds(command == 101 ? 30 : 1));
      std::lock_guard<std::mutex> g(mu);
      seen.push_back(command);
      return 0;
    });
    for (int i = 0; i < 20; ++i) {
      queue.post(101 + i % 8);
      queue.post(ptz::Stop);
    }
  }  // the destructor sends what is queued, then joins
  ASSERT_EQ(seen.size(), 40u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(seen[size_t(2 * i)], 101 + i % 8);
    EXPECT_EQ(seen[size_t(2 * i + 1)], ptz::Stop);
  }
}

// Retiring a queue never waits for the device: commands not yet taken are dropped, a move
// already taken still gets its stop, and the thread lets go by itself once the device
// answers. The device here answers only when the test opens the gate.
struct RetireCase {
  const char *name;
  std::vector<int> taken;   // sent before the retire; the last one is still on its way
  std::vector<int> queued;  // posted behind it
  std::vector<int> sent;    // what the device gets in all
};

const RetireCase kRetireCases[] = {
    {"nothing given", {}, {}, {}},
    {"a move on its way gets its stop; later moves are dropped", {101}, {ptz::Stop, 102, ptz::Stop}, {101, ptz::Stop}},
    {"a move on its way with nothing behind it gets a stop", {103}, {}, {103, ptz::Stop}},
    {"a stop on its way: the camera stands, the rest is dropped", {101, ptz::Stop}, {104, ptz::Stop}, {101, ptz::Stop}},
    {"a second move on its way after a stop", {101, ptz::Stop, 105}, {ptz::Stop}, {101, ptz::Stop, 105, ptz::Stop}},
};

TEST(PanTilt, RetiringNeverWaitsForTheDevice) {
  for (const RetireCase &c : kRetireCases) {
    SCOPED_TRACE(c.name);
    std::mutex mu;
    std::condition_variable cv;
    std::vector<int> seen;
    bool gateOpen = false;
    auto *queue = new ptzQueue([&](int command) {
      std::unique_lock<std::mutex> g(mu);
      seen.push_back(command);
      cv.notify_all();
      // The last command taken before the retire hangs until the gate opens.
      if (seen.size() == c.taken.size()) cv.wait(g, [&] { return gateOpen; });
      return 0;
    });
    for (int command : c.taken) queue->post(command);
    {
      std::unique_lock<std::mutex> g(mu);
      ASSERT_TRUE(cv.wait_for(g, orvatest::kHang, [&] { return seen.size() == c.taken.size(); }));
    }
    for (int command : c.queued) queue->post(command);
    bool released = false;
    queue->retire([&] { released = true; });
    // Returned with the device still silent.
    if (!c.taken.empty()) {
      EXPECT_EQ(ptzQueue::retiredRunning(), 1);
    }
    EXPECT_FALSE(released);
    {
      std::lock_guard<std::mutex> g(mu);
      gateOpen = true;
      cv.notify_all();
    }
    ASSERT_TRUE(apptest::waitFor([&] { return released; }));
    EXPECT_TRUE(ptzQueue::waitRetired(orvatest::kHangMs));
    EXPECT_EQ(ptzQueue::retiredRunning(), 0);
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ(seen, c.sent);
  }
}

// ---- the decoder on its own ----

// Takes the pictures as they come out, painted from the decoded picture (no conversion).
class pictureLog : public pictureTarget {
 public:
  std::vector<uint32_t> ts;  // of each picture, in order
  QSize pictureSize(int) const override { return QSize(); }
  QImage *lockPicture(int, const QSize &) override { return nullptr; }
  void unlockPicture(int) override {}
  void takePicture(int, const AVFrame *, bool, uint32_t t, int) override { ts.push_back(t); }
};

// Live video: every whole access unit gives its own picture as it goes in, never one frame
// later; and one unit a device cut short (the second half of its only slice missing) costs at
// most its own picture: every later one still comes out at once.
TEST(VideoDecoder, EachUnitGivesItsPictureAtOnceAndACutOneStopsNoOther) {
  QH264decoder::init();
  const struct {
    bool high;
    int cut;  // the unit cut in half, -1 none
  } cases[] = {{false, -1}, {true, -1}, {false, 10}, {true, 10}, {false, 25}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.high ? "High" : "Baseline") << ", cut " << c.cut);
    mediatest::H264Options o;
    o.width = 320;
    o.height = 240;
    o.frames = 60;
    o.gop = 25;
    o.high = c.high;
    const std::vector<mediatest::VideoFrame> clip = mediatest::makeH264(o, 0);
    ASSERT_EQ(clip.size(), 60u);
    QH264decoder decoder;
    ASSERT_TRUE(decoder.isOpen());
    pictureLog log;
    decoder.setTarget(&log, 1);
    for (int i = 0; i < int(clip.size()); ++i) {
      const mediatest::VideoFrame &f = clip[size_t(i)];
      const int size = i == c.cut ? int(f.data.size() / 2) : int(f.data.size());
      const QByteArray unit = paddedPayload(f.data.data(), size);
      const size_t before = log.ts.size();
      decoder.inputData(unit, size, f.key, f.ts, 1);
      if (i == c.cut) {
        EXPECT_LE(log.ts.size(), before + 1);
        continue;
      }
      ASSERT_EQ(log.ts.size(), before + 1) << "unit " << i;
      EXPECT_EQ(log.ts.back(), f.ts) << "unit " << i << " came out late";
    }
  }
}

// ---- picture buffers across streams ----

// A stream that ends leaves its one picture buffer (the decoder converts into the shown
// one in place) to the surface, and the next stream of the same size takes exactly that
// one: no fresh memory at a restart. Spares of a size no longer shown are let go.
TEST(VideoSurface, ARestartedStreamTakesTheBuffersTheLastOneLeft) {
  QH264decoder::init();
  mediatest::H264Options o;
  o.width = 320;
  o.height = 240;
  o.frames = 6;
  o.gop = 6;
  const std::vector<mediatest::VideoFrame> clip = mediatest::makeH264(o, 0);
  decodeWidget surface(nullptr);
  surface.resize(160, 120);
  surface.show();
  const QSize cell(160, 120);
  auto playClip = [&] {
    surface.startStream(decodeWidget::streamInfo{});
    const quint64 before = surface.stats().decoded;
    for (const auto &f : clip) {
      orva_av_data d{};
      d.codec_id = 1;
      d.channel = 1;
      d.keyframe = f.key;
      d.timestamp = f.ts;
      d.len = uint32_t(f.data.size());
      d.data = const_cast<uint8_t *>(f.data.data());
      surface.receiceData(&d, 1);
    }
    ASSERT_TRUE(apptest::waitFor([&] { return surface.stats().decoded >= before + clip.size(); }));
    surface.stopPlay();
  };
  // The buffers the surface holds now, taken out (their addresses) and given back.
  auto spares = [&] {
    std::vector<const uchar *> out;
    std::vector<QImage> taken;
    for (QImage i = surface.sparePicture(cell); !i.isNull(); i = surface.sparePicture(cell)) {
      EXPECT_EQ(i.size(), cell);
      out.push_back(i.constBits());
      taken.push_back(std::move(i));
    }
    for (QImage &i : taken) surface.keepSpare(i);
    std::sort(out.begin(), out.end());
    return out;
  };

  playClip();
  const std::vector<const uchar *> first = spares();
  EXPECT_EQ(first.size(), 1u) << "the shown picture, which is also the one the decoder fills";
  playClip();
  EXPECT_EQ(spares(), first) << "the second stream used the same buffer";

  EXPECT_TRUE(surface.sparePicture(QSize(80, 60)).isNull());
  EXPECT_TRUE(surface.sparePicture(cell).isNull()) << "spares of another size are let go";
}

}  // namespace
