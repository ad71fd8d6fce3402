// The video surface of a live tile.
//
// STAND-IN until the live view lands: the surface takes the frames of the device's frame
// pump through the same calls (receiceData on the pump thread, startPlay/stopPlay and
// getImage on the GUI thread) but does not decode them; it counts them and shows the
// device's name and how many frames came. The live view replaces this file keeping these
// members.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <atomic>

#include "orva/video.h"

class orvaDevice;

class decodeWidget : public QWidget {
  Q_OBJECT
public:
  explicit decodeWidget(QWidget *parent);

  // One video frame of channel `channel` (pump thread). The frame stays the caller's.
  void receiceData(orva_av_data *frame, int channel);
  // One sound frame (audio pump thread). The frame stays the caller's.
  void receiveAudio(orva_av_data *frame);
  // Prepares for a stream of `device` / ends it (GUI thread).
  void startPlay(orvaDevice *device);
  void stopPlay();
  // The last decoded picture; null here (nothing is decoded).
  QImage getImage() const { return QImage(); }
  // Frames received since startPlay.
  quint64 frames() const { return m_frames.load(); }
  quint64 audioFrames() const { return m_audio.load(); }
  // A text shown over the surface (the tile's state).
  void setStatus(const QString &text);

signals:
  // A new picture is ready (never emitted by this stand-in, which decodes nothing).
  void imageReady();

protected:
  void paintEvent(QPaintEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

private:
  std::atomic<quint64> m_frames{0}, m_audio{0};
  quint64 m_shownFrames = 0;
  QString m_name, m_status;
  int m_timer = 0;
};

// The video decoder's one-time set-up (STAND-IN: nothing to set up).
class QH264decoder {
public:
  static void init();
};
