// Recordings of a video surface fed real H.264 (libx264) as a frame pump would feed it,
// probed afterwards with FFmpeg: a surface that shows one stream at a time records on when
// the device's frames turn to another channel (the user chose another channel or page),
// each channel's stream in a file of its own that plays, with its own thumbnail and side
// file; a recording that ends before its first picture leaves no file behind.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/media/decodewidget.h"
#include "core/media/mediastore.h"
#include "core/media/qh264decoder.h"
#include "ffmpeg_util.h"

namespace {

using mediatest::VideoFrame;

void feed(decodeWidget &surface, const std::vector<VideoFrame> &frames, int channel, size_t from = 0) {
  for (size_t i = from; i < frames.size(); ++i) {
    const VideoFrame &f = frames[i];
    orva_av_data d{};
    d.codec_id = 1;
    d.channel = uint8_t(channel);
    d.keyframe = f.key ? 1 : 0;
    d.timestamp = f.ts;
    d.len = uint32_t(f.data.size());
    d.data = const_cast<uint8_t *>(f.data.data());
    surface.receiceData(&d, channel);
  }
}

std::vector<VideoFrame> stream(QSize size, int frames, uint32_t startTs) {
  mediatest::H264Options o;
  o.width = size.width();
  o.height = size.height();
  o.frames = frames;
  o.gop = 10;
  return mediatest::makeH264(o, startTs);
}

class SurfaceRecording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    hub.reset(new camsData(nullptr, false));
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
  }
  void TearDown() override {
    if (surface) surface->stopPlay();
    surface.reset();
    QThreadPool::globalInstance()->waitForDone();  // thumbnails still being written
    hub.reset();
  }

  void play(int deviceType, const QString &id) {
    surface.reset(new decodeWidget(nullptr));
    surface->resize(320, 240);
    surface->show();
    decodeWidget::streamInfo info;
    info.deviceType = deviceType;
    info.channelNum = 8;
    info.deviceId = id;
    info.deviceName = QStringLiteral("Hall");
    surface->startStream(info);
  }

  // Every file under the video folder, by name.
  QStringList videoFiles(const QString &suffix = QString()) const {
    QStringList out;
    QDirIterator it(hub->m_videoPath, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      if (suffix.isEmpty() || f.endsWith(suffix)) out << f;
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<camsData> hub;
  std::unique_ptr<decodeWidget> surface;
};

// The device's frames turn to another channel during a recording: the recording goes on,
// from the new channel's first key frame in a file of its own whose header holds that
// stream's parameter sets (here also another picture size), so every file plays whole.
TEST_F(SurfaceRecording, ASingleStreamRecordsOnWhenItsChannelChanges) {
  const struct Case {
    const char *name;
    int type;
    int before, after;  // the frames' channel
    QSize first, second;
    size_t joinedAt;  // the new channel's frames come from this one on
    int secondPackets;
  } cases[] = {
      {"one channel at a time (type 4), channel 1, then 2", 4, 1, 2, {320, 240}, {352, 288}, 0, 30},
      {"a grid of channels (type 2), page 1 to 4, then 5 to 8", 2, 1, 5, {320, 240}, {320, 240}, 0, 30},
      {"the new channel's stream joined between its key frames", 5, 3, 4, {176, 144}, {320, 240}, 4, 20},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = QStringLiteral("REC-%1").arg(++n);
    play(c.type, id);
    const std::vector<VideoFrame> a = stream(c.first, 30, 0), b = stream(c.second, 30, 30 * 40);
    ASSERT_EQ(a.size(), 30u);
    ASSERT_EQ(b.size(), 30u);
    // Each part lasts until its file has its thumbnail (a picture shown after it began).
    auto thumbnailMade = [&] {
      return apptest::waitFor([&] { return QFile::exists(mediaStore::thumbnailOf(surface->recordingFile())); });
    };
    QString why;
    ASSERT_TRUE(surface->startRecord(&why)) << why.toStdString();
    feed(*surface, a, c.before);
    ASSERT_TRUE(thumbnailMade());
    const QString firstFile = surface->recordingFile();
    feed(*surface, b, c.after, c.joinedAt);
    EXPECT_TRUE(surface->isRecording());
    EXPECT_NE(surface->recordingFile(), firstFile) << "a new file for the new channel";
    ASSERT_TRUE(thumbnailMade());
    EXPECT_TRUE(surface->stopRecord());
    surface->stopPlay();
    QThreadPool::globalInstance()->waitForDone();  // thumbnails written off the decoders

    QStringList files;
    for (const QString &f : videoFiles(QStringLiteral(".mp4")))
      if (f.contains(QStringLiteral("/") + id + QStringLiteral("/"))) files << f;
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    const struct {
      QSize size;
      int packets;
    } want[2] = {{c.first, 30}, {c.second, c.secondPackets}};
    int pictures = 0;
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(files[i].toStdString());
      const mediatest::ProbeResult probe = mediatest::probeFile(files[i].toStdString());
      ASSERT_TRUE(probe.opened) << probe.error;
      ASSERT_TRUE(probe.hasVideo);
      EXPECT_EQ(QSize(probe.video.width, probe.video.height), want[i].size);
      EXPECT_EQ(probe.video.packets, want[i].packets);
      EXPECT_EQ(probe.video.decoded, want[i].packets) << "every picture decodes";
      EXPECT_EQ(probe.video.decodeErrors, 0);
      ASSERT_FALSE(probe.video.keyIndexes.empty());
      EXPECT_EQ(probe.video.keyIndexes.front(), 0) << "the file starts at a key frame";
      pictures += probe.video.packets;
      EXPECT_TRUE(QFile::exists(mediaStore::sideFileOf(files[i]))) << "its side file";
      // The thumbnail is a picture of the file's own channel (where no frame of the new
      // channel came before its key frame, a picture of its own stream).
      const QString thumbnail = mediaStore::thumbnailOf(files[i]);
      EXPECT_TRUE(QFile::exists(thumbnail)) << "its thumbnail";
      if (i == 0 || c.joinedAt == 0) {
        EXPECT_EQ(QImage(thumbnail).size(), want[i].size);
      }
    }
    EXPECT_EQ(pictures, 30 + c.secondPackets) << "the recording kept every picture";
  }
}

// A recording that ends before a picture went into it leaves none of its files behind: not
// stopped at once, nor after pictures were shown while no key frame came to begin it.
TEST_F(SurfaceRecording, ARecordingStoppedBeforeItsFirstPictureLeavesNothing) {
  const std::vector<VideoFrame> frames = stream(QSize(320, 240), 10, 0);
  ASSERT_EQ(frames.size(), 10u);
  const struct Case {
    const char *name;
    bool picturesMeanwhile;
  } cases[] = {{"stopped at once", false}, {"pictures shown, but no key frame came", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    play(0, QStringLiteral("CAM-1"));
    if (c.picturesMeanwhile) {
      // The stream's key frame and two more before the recording, the rest during it.
      std::vector<VideoFrame> head(frames.begin(), frames.begin() + 3);
      feed(*surface, head, 1);
      ASSERT_TRUE(apptest::waitFor([&] { return surface->stats().decoded >= 3; }));
    }
    QString why;
    ASSERT_TRUE(surface->startRecord(&why)) << why.toStdString();
    const QString mp4 = surface->recordingFile();
    ASSERT_FALSE(mp4.isEmpty());
    if (c.picturesMeanwhile) {
      feed(*surface, frames, 1, 3);
      ASSERT_FALSE(frames[3].key);
      ASSERT_TRUE(apptest::waitFor([&] { return surface->stats().decoded >= 4; })) << "a picture while recording";
    }
    EXPECT_TRUE(surface->stopRecord());
    surface->stopPlay();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(videoFiles(), QStringList());
    EXPECT_FALSE(mediaStore::isRecordingOpen(mp4));
  }
}

}  // namespace
