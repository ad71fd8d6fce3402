// The surface's snapshots and recordings: segments of at most about 30 MiB through the
// recorder, each with its thumbnail and side file, all named by the media store.
#include <QDebug>
#include "core/kit/applog.h"
#include "core/kit/privatefiles.h"
#include <QFile>

extern "C" {
#include <libavutil/frame.h>
}

#include "core/hub/camsdata.h"
#include "core/media/decodewidget.h"
#include "core/media/showrecordstatewidget.h"
#include "orva/media/recorder.h"

QImage decodeWidget::snapshotImage(bool *ok) {
  *ok = false;
  if (!m_playing) return QImage();
  QMutexLocker lock(&m_imageMutex);
  int slot = 0;
  if (m_multi) {
    // Only while the full-view channel is what arrives (not a picture another slot
    // decoded just before the device switched).
    if (!m_fullView || m_latestChannel != m_fullViewChannel) return QImage();
    slot = m_fullViewSlot;
  }
  const slotStore &s = m_stores[slot];
  QImage out;
  QMutexLocker pictureLock(&s.pictureMutex);
  if (s.decoded && s.decoded->width > 0) {
    out = decodedToImage(s.decoded);
  } else if (!s.picture.isNull()) {
    out = s.picture.convertToFormat(QImage::Format_RGB888);
  } else {
    out = QImage(400, 300, QImage::Format_RGB888);
    out.fill(Qt::black);
  }
  *ok = !out.isNull();
  return out;
}

bool decodeWidget::saveImage(const QString &path) {
  bool ok = false;
  const QImage picture = snapshotImage(&ok);
  return ok && privatefiles::saveImage(picture, path, "png");
}

bool decodeWidget::isRecording() const {
  QMutexLocker lock(&m_recordMutex);
  return m_recording;
}

QString decodeWidget::recordingFile() const {
  QMutexLocker lock(&m_recordMutex);
  return m_recordHandle ? m_recordFiles.mp4 : QString();
}

bool decodeWidget::startRecord(QString *error) {
  QMutexLocker lock(&m_recordMutex);
  if (m_recording) return true;
  if (!m_playing) {
    if (error) *error = tr("The device is not playing.");
    return false;
  }
  m_place = mediaPlace::forWriter(camsData::m_currentData);
  // A file holds one channel: on a four-stream recorder the full-view one alone; on any
  // other surface the channel of the frames, a new file from the first key frame of
  // another (the user chose another channel or page).
  m_recordChannel = -1;
  if (m_multi) {
    QMutexLocker imageLock(&m_imageMutex);
    if (!m_fullView) {
      if (error) *error = tr("Show one channel full to record it.");
      return false;
    }
    m_recordChannel = m_fullViewChannel;
  }
  // The first segment opens now, so that a missing recorder slot or an unwritable folder
  // is reported at once.
  QString why;
  if (!openSegmentLocked(&why)) {
    if (error) *error = why;
    return false;
  }
  m_recording = true;
  lock.unlock();
  m_indicator = new showRecordStateWidget(QDateTime::currentDateTime(), this);
  const QRect r = contentsRect();
  m_indicator->setGeometry(r.left(), r.bottom() - 57, 150, 16);
  m_indicator->show();
  return true;
}

bool decodeWidget::stopRecord() {
  {
    QMutexLocker lock(&m_recordMutex);
    if (m_recording) stopRecordingLocked();
  }
  delete m_indicator;
  m_indicator = nullptr;
  return true;
}

void decodeWidget::stopRecordingLocked() {
  m_recording = false;
  closeSegmentLocked();
}

bool decodeWidget::openSegmentLocked(QString *error) {
  const QDateTime now = QDateTime::currentDateTime();
  recordingFiles files = mediaStore::beginRecording(m_place, m_info.deviceId, m_info.deviceName, now);
  if (!files.ok()) {
    *error = tr("The recording could not be started: %1").arg(files.error);
    return false;
  }
  // The side file also takes the sample index, so a recording the program cannot finish
  // is completed at its next start.
  void *handle =
      OrvaStartRecordIndexed(QFile::encodeName(files.mp4).constData(), QFile::encodeName(files.base).constData());
  if (!handle) {
    mediaStore::abandonRecording(files);
    *error = tr("The recording could not be started: all four recorders are busy, or the file could not be made.");
    return false;
  }
  m_recordHandle = handle;
  m_recordFiles = files;
  m_segmentHasVideo = false;
  return true;
}

void decodeWidget::closeSegmentLocked() {
  if (!m_recordHandle) return;
  const int r = OrvaStopRecord(m_recordHandle);
  if (r != 0) qCWarning(lcLive) << "decodeWidget: the recording's output failed:" << r;
  m_recordHandle = nullptr;
  // Not one picture: nothing worth keeping, none of the segment's files stays. (Its
  // thumbnail is asked for only once a picture went in.)
  if (m_segmentHasVideo)
    mediaStore::endRecording(m_recordFiles);
  else
    mediaStore::discardRecording(m_recordFiles);
  m_recordFiles = recordingFiles{};
  QMutexLocker imageLock(&m_imageMutex);
  m_thumbPending = false;
  m_thumbFiles = recordingFiles{};
}

void decodeWidget::recordVideoLocked(orva_av_data *frame, int channel, bool key) {
  if (channel != m_recordChannel) {
    if (!key) return;
    if (m_recordChannel >= 0) {
      // A four-stream recorder's other channels never go in. A single stream shows
      // another channel now: its stream gets a file of its own, whose header holds its
      // parameter sets, from this key frame on.
      if (m_multi) return;
      if (m_segmentHasVideo) closeSegmentLocked();
    }
    m_recordChannel = channel;
  }
  if (key && m_recordHandle && m_segmentHasVideo && OrvaRecordSize(m_recordHandle) >= SegmentBytes)
    closeSegmentLocked();
  if (!m_recordHandle) {
    if (!key) return;
    QString why;
    if (!openSegmentLocked(&why)) {
      stopRecordingLocked();
      emit recordFailed(why);
      return;
    }
  }
  // Every segment starts with a key frame.
  if (!m_segmentHasVideo && !key) return;
  if (OrvaHandVideo(m_recordHandle, frame) != 0) {
    stopRecordingLocked();
    emit recordFailed(tr("The recording stopped: the disk is full or cannot be written."));
    return;
  }
  if (!m_segmentHasVideo) {
    // The segment's first picture: its thumbnail is the next one of this channel shown.
    m_segmentHasVideo = true;
    QMutexLocker imageLock(&m_imageMutex);
    m_thumbPending = true;
    m_thumbFiles = m_recordFiles;
    m_thumbChannel = m_recordChannel;
  }
}

void decodeWidget::receiveAudio(orva_av_data *frame) {
  if (!frame || !frame->data || frame->len == 0) return;
  m_audioFrames.fetch_add(1, std::memory_order_relaxed);
  QMutexLocker lock(&m_recordMutex);
  if (!m_recording || !m_recordHandle || !m_segmentHasVideo) return;
  if (OrvaHandAudio(m_recordHandle, frame) != 0) {
    stopRecordingLocked();
    emit recordFailed(tr("The recording stopped: the disk is full or cannot be written."));
  }
}

void decodeWidget::onRecordFailed(QString) {
  // The recording already ended on the pump; the indicator goes too. The tile shows the
  // text (it is connected to recordFailed as well).
  QMutexLocker lock(&m_recordMutex);
  if (m_recording) return;  // a new recording began meanwhile
  lock.unlock();
  delete m_indicator;
  m_indicator = nullptr;
}
