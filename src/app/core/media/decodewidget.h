// The video surface: one device stream (live or recorded) turned into pictures, with the
// stream's sound, talkback, snapshots and recording. Live tiles and both replay dialogs
// each own one.
//
// Frame path: a frame pump calls receiceData for every compressed frame; the surface
// copies it and routes it by channel to one of its decoder threads (one, or four for the
// four-stream recorders) through a bounded queue that drops whole frames up to the next
// key frame when decoding falls behind. Each decoder converts pictures shown smaller or
// larger than the stream straight to the size they are shown at, in place into the one
// picture buffer its slot keeps (core/media/qh264decoder.h); paintEvent draws it unscaled. A
// picture shown at the stream's own size is kept as decoded and paintEvent converts it
// straight into the window (core/media/decodedpainter.h).
//
// Layouts, chosen at start from the device type (core/hub/devicekind.h):
//   four streams (6, 7, a LAN recorder)  four decoder threads, slots 1 to 4 = channel
//         list 1, 2, 3, 4 (a 2 x 2 grid, or one slot full after a double click);
//   one channel (4, 5)  one decoder, channel list {1};  channel grid (2, 3)  one decoder,
//         channel list 1, 2, 3, 4; camera (any other)  one decoder, empty channel list.
//   A single decoder takes every frame.
//
// Threads and locks: every member is called on the GUI thread unless its comment says
// otherwise. receiceData runs on the frame pump, receiveAudio, isPlaySound and
// isTalkActive on the audio pump, the pictureTarget calls on the decoder threads.
//   m_routeMutex  guards the decoder threads and the routing channels (pump vs GUI);
//   m_recordMutex guards the recording state; taken before m_imageMutex when both are;
//   m_imageMutex  guards the picture stores, the latest-frame channel, the full-view state,
//                 the selected channel and the pending thumbnail (decoders vs GUI);
//   a store's pictureMutex guards its picture buffer (a decoder fills it in place); taken
//                 alone, or after m_imageMutex;
//   m_spareMutex  guards the spare buffers; taken last, nothing taken under it.
// stopPlay joins the decoder threads before it returns; frames the pump still delivers
// afterwards find no decoder and no recording and are dropped.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/hub/mediasink.h"
#include "core/media/decodedpainter.h"
#include "core/media/mediastore.h"
#include "core/media/qh264decoder.h"
#include "orva/video.h"

class QPainter;
class audioSink;
class audioSource;
class orvaDevice;
class sendAudioThread;
class showRecordStateWidget;
struct AVFrame;

class decodeWidget : public QWidget, public pictureTarget, public mediaSink {
  Q_OBJECT
 public:
  explicit decodeWidget(QWidget *parent);
  // Stops a stream that still runs (talk, sound output, recording, decoders).
  ~decodeWidget() override;

  // What a stream needs of its device (startPlay takes it from an orvaDevice; replay
  // dialogs and tests may give it directly).
  struct streamInfo {
    int deviceType = 0;
    int channelNum = 1;            // the device's channel count (pages)
    orvavideo *handle = nullptr;   // the session: channel commands and talk
    QString deviceId, deviceName;  // recordings' folder and side file
  };

  // Figures for tests and benchmarks (any thread).
  struct surfaceStats {
    quint64 received = 0;    // frames routed to a decoder
    quint64 dropped = 0;     // frames the decoder queues dropped
    quint64 decoded = 0;     // pictures decoded
    quint64 displayed = 0;   // new pictures painted
    qint64 decodeCpuNs = 0;  // decoder threads' CPU time
    int maxQueue = 0;        // most frames ever waiting for a decoder
    // Glass-to-glass: painted time minus the frame's timestamp when the device stamps its
    // frames with the wall clock in milliseconds (the simulated cameras can); the last
    // and the largest value, in ms.
    qint64 lastLatencyMs = -1, maxLatencyMs = -1;
  };

  // ---- the stream ----
  // Prepares a stream of `device` (nothing while one is prepared). A null device: stored,
  // nothing else. The caller holds a counted reference on the device while it plays.
  void startPlay(orvaDevice *device);
  // The same from the stream's facts.
  void startStream(const streamInfo &info);
  // Ends the stream: talk off, sound flag off, recording finished, decoder threads joined,
  // pictures cleared. Nothing when idle.
  void stopPlay();
  bool isPlaying() const { return m_playing; }
  orvaDevice *device() const { return m_device; }
  int deviceType() const { return m_info.deviceType; }
  bool isMultiStream() const { return m_multi; }
  QObject *sinkObject() override { return this; }

  // One compressed video frame (frame pump thread); the frame stays the caller's.
  void receiceData(orva_av_data *frame, int channel) override;
  // A picture decoded elsewhere, as RGB24 rows without padding (any thread).
  void setImage(const QByteArray &rgb, int width, int height, int channel);
  // The picture shown (single stream) or of slot 1 (four streams) at the stream's own
  // resolution as RGB888; black 400 x 300 when there is none yet.
  QImage getImage();
  surfaceStats stats() const;
  // Called on the GUI thread for every new picture painted, with its frame's timestamp and
  // the wall clock of the paint in ms (tests measure pacing with it); empty: none.
  using paintProbe = std::function<void(uint32_t timestamp, qint64 paintedMs)>;
  void setPaintProbe(paintProbe probe) { m_paintProbe = std::move(probe); }
  // Video and sound frames handed in since the stream started (any thread).
  quint64 frames() const { return m_frames.load(); }
  quint64 audioFrames() const { return m_audioFrames.load(); }
  // A line shown over the surface (the tile's state, e.g. while it connects); empty: none.
  void setStatus(const QString &text);
  QString status() const { return m_status; }

  // ---- channels (core/media/decodewidget_paint.cpp) ----
  // Asks the device for these channels (behind the busy overlay); the list changes only
  // when the device agreed. False when it did not.
  bool setChannel(QList<int> &channels);
  // The next / previous group of channels of a device with more channels than shown.
  void nextPage();
  void previousPage();
  // true: asks the device for one channel and enters full-channel mode; false: asks for
  // the whole list again and leaves it. The mode changes only when the device agreed.
  bool setChannelFull(int channel, bool full);
  void setChannelVisable(bool visible);
  QList<int> channelList() const { return m_channels; }
  int selectedChannel() const;
  bool isFullChannel() const { return m_fullChannel; }
  int fullChannel() const { return m_fullChannelNo; }
  bool isFullView() const;
  int fullViewChannel() const;
  // The channel of the picture stored last (0 before the first).
  int latestChannel() const;
  // The list a page change would ask for (pure; for the tile and tests).
  // A double click at `pos` (in the surface) on a four-stream surface: in a cell's inner
  // part it shows that channel full, anywhere while one is full it shows the grid again.
  // False when the click is not the surface's (another layout, idle, outside the cells'
  // inner parts): the tile's own double click applies.
  bool doubleClickAt(const QPoint &pos);
  static QList<int> nextPageOf(const QList<int> &list, int channelCount);
  static QList<int> previousPageOf(const QList<int> &list, int channelCount);

  // ---- sound (core/media/decodewidget_sound.cpp) ----
  // Opens the sound output; false with a text for the user (no sound device, no usable
  // format). Called before the device's sound is started.
  bool OpenOutputDevice(QString *error = nullptr);
  void CloseOutputDevice();
  bool hasOutputDevice() const { return m_sink != nullptr; }
  void playSound();
  void stopSound();
  // Audio pump thread or GUI thread.
  bool isPlaySound() const override { return m_soundOn.load(); }
  bool isTalkActive() const override { return m_talkActive.load(); }
  // While set no received sound is played (the tile sets it around a talk).
  void setTalkActive(bool on) { m_talkActive.store(on); }

  // ---- talk (core/media/decodewidget_sound.cpp) ----
  // Starts capture and the sender on the playing stream's session; false with a text for
  // the user (no microphone, no usable format, not playing).
  bool starttalkback(QString *error = nullptr);
  // Stops both; returns after the sender ended (nothing is sent after it).
  void stoptalkback();
  bool isTalking() const { return m_sender != nullptr; }
  // Packets the current talk has sent (0 when none runs).
  quint64 talkPackets() const;

  // ---- snapshots and recording (core/media/decodewidget_record.cpp) ----
  // The picture a snapshot takes, at the stream's own resolution: the single picture (or
  // black 400 x 300 before the first), or on a four-stream surface the full-view slot's
  // (only in full view, and while the picture stored last is of the full-view channel).
  // Null with *ok false when there is none to take.
  QImage snapshotImage(bool *ok);
  // Saves snapshotImage() as PNG to `path` (the replay dialogs give their own paths).
  bool saveImage(const QString &path);
  // Starts recording into the media store (the first segment opens now; its first frame
  // is the next key frame). False with a text for the user when no recorder slot is free
  // or the files cannot be made. True at once when already recording. A file holds one
  // channel's stream: a single stream's recording goes on in a new segment from the first
  // key frame of another channel. A segment that never got a picture leaves no file.
  bool startRecord(QString *error = nullptr);
  // Finishes the segment and ends the recording; true.
  bool stopRecord();
  bool isRecording() const;
  // The MP4 file being written (empty when none).
  QString recordingFile() const;
  // One sound frame for the recording (audio pump thread).
  void receiveAudio(orva_av_data *frame) override;
  // Segments are split at the first key frame after the file reached this size.
  static constexpr qint64 SegmentBytes = 0x1E00000;  // 30 MiB

  // ---- decoder side (pictureTarget; decoder threads) ----
  QSize pictureSize(int slot) const override;
  QImage *lockPicture(int slot, const QSize &size) override;
  void unlockPicture(int slot) override;
  void takePicture(int slot, const AVFrame *decoded, bool converted, uint32_t ts, int channel) override;
  // Picture buffers of ended streams, kept for the next one (any thread): a buffer of
  // `size`, or a null image (spares of other sizes are let go); and one to keep. Saves
  // touching fresh memory (a page fault per 4 KiB) each time a stream starts.
  QImage sparePicture(const QSize &size);
  void keepSpare(QImage &picture);
  // Bytes of converted pictures the surface holds now, spares included (tests, benches).
  qint64 pictureBytes() const;

 signals:
  void timeStampChange(qlonglong time);
  // A new picture is stored (at most one waits at a time).
  void imageReady();
  void intoFullChno();
  void exitFullChno();
  // Full view was left while recording (the tile stops its recording).
  void RecordVideoStop();
  // The recording ended on its own: a segment could not be opened or the disk is full.
  void recordFailed(QString text);

 public slots:
  // Decoded sound from the audio pump (GUI thread).
  void dealData(QByteArray pcm) override;
  // Captured sound is waiting: moves it to the sender.
  void GetData();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private slots:
  void onImageReady();
  void onRecordFailed(QString text);

 private:
  // One shown stream's latest picture (guarded by m_imageMutex, its buffer by pictureMutex).
  struct slotStore {
    mutable QMutex pictureMutex;
    QImage picture;              // RGB32 at its cell's size (pictureMutex)
    AVFrame *decoded = nullptr;  // the decoded picture it came from (own resolution)
    enum class shows { nothing, picture, decoded };
    shows shown = shows::nothing;  // what paintEvent draws (decoded: at its own size)
    decodedPainter painter;        // paints `decoded` (GUI thread)
    int width = 0, height = 0;     // the stream's own size
    uint32_t ts = 0;
    int channel = 0;
    quint64 seq = 0, paintedSeq = 0;
  };
  static constexpr int Slots = 4;

  // What a stream of this device needs (core/media/decodewidget_device.cpp: the one place that
  // reads the device object).
  static streamInfo streamOf(orvaDevice *device);
  void clearStores();
  void paintStatus(QPainter &p);
  void updateCellSizes();
  QRect cellRect(int slot) const;
  int slotOfChannel(int channel) const;  // guarded by m_routeMutex
  // Runs the channel command behind the busy overlay; its result.
  int sendChannels(const QList<int> &channels);
  void repaintBadges();
  void paintBadges(QPainter &p);
  // Recording (m_recordMutex held).
  void recordVideoLocked(orva_av_data *frame, int channel, bool key);
  bool openSegmentLocked(QString *error);
  void closeSegmentLocked();
  void stopRecordingLocked();

  // ---- the stream (GUI thread) ----
  streamInfo m_info;
  orvaDevice *m_device = nullptr;
  bool m_playing = false;
  bool m_multi = false;
  paintProbe m_paintProbe;
  quint64 m_generation = 0;  // one more at every start: tells a stream from the next
  QList<int> m_channels;     // the channels shown, in slot order
  QString m_status;
  bool m_badges = false, m_fullChannel = false;
  int m_fullChannelNo = 0;

  // ---- routing (m_routeMutex) ----
  mutable QMutex m_routeMutex;
  QH264DecoderThreaad *m_decoders[Slots] = {};
  int m_routeChannels[Slots] = {};  // channel of each slot (multi-stream)
  std::atomic<quint64> m_received{0};
  std::atomic<quint64> m_frames{0}, m_audioFrames{0};

  // ---- pictures (m_imageMutex) ----
  mutable QMutex m_imageMutex;
  slotStore m_stores[Slots];
  // Picture buffers of ended streams, for the next stream's decoders (at most one per
  // slot, all of one size; m_spareMutex).
  mutable QMutex m_spareMutex;
  std::vector<QImage> m_spares;
  int m_latestChannel = 0;
  bool m_fullView = false;
  int m_fullViewChannel = 0, m_fullViewSlot = 0;
  int m_selectedChannel = 1;
  bool m_thumbPending = false;
  int m_thumbChannel = -1;  // -1: any
  recordingFiles m_thumbFiles;
  std::atomic<quint32> m_cellSize[Slots];  // w << 16 | h, read by the decoders
  std::atomic<bool> m_readyPending{false};
  std::atomic<quint64> m_displayed{0};
  std::atomic<qint64> m_lastLatency{-1}, m_maxLatency{-1};
  quint64 m_retiredDecoded = 0, m_retiredDropped = 0;  // of decoders already joined (GUI)
  qint64 m_retiredCpu = 0;
  int m_retiredMaxQueue = 0;

  // ---- sound and talk ----
  std::atomic<bool> m_soundOn{false}, m_talkActive{false};
  std::unique_ptr<audioSink> m_sink;
  audioSource *m_source = nullptr;
  sendAudioThread *m_sender = nullptr;

  // ---- recording (m_recordMutex) ----
  mutable QMutex m_recordMutex;
  bool m_recording = false;
  void *m_recordHandle = nullptr;
  recordingFiles m_recordFiles;
  mediaPlace m_place;        // taken on the GUI thread at startRecord
  int m_recordChannel = -1;  // the channel recorded (-1 until the first key frame)
  bool m_segmentHasVideo = false;
  showRecordStateWidget *m_indicator = nullptr;  // GUI thread
};
