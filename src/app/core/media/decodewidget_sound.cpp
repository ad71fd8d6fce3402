// The surface's sound output and talkback capture.
#include <QDebug>
#include "core/kit/applog.h"

#include "core/hub/orvadevice.h"
#include "core/media/audioio.h"
#include "core/media/decodewidget.h"
#include "core/media/sendaudiothread.h"

// Any open sink is closed first, so a second call replaces the sink instead of adding one. On
// failure m_sink stays empty, the reason goes to the log and, when the caller asked, to error.
bool decodeWidget::OpenOutputDevice(QString *error) {
  CloseOutputDevice();
  std::unique_ptr<audioSink> sink = audioDevices::makeSink(this);
  QString why;
  if (!sink || !sink->open(&why)) {
    qCWarning(lcLive).noquote() << "decodeWidget: no sound output:" << why;
    if (error) *error = why;
    return false;
  }
  m_sink = std::move(sink);
  return true;
}

void decodeWidget::CloseOutputDevice() {
  if (!m_sink) return;
  m_sink->close();
  m_sink.reset();
}

// PCM blocks are dropped while no sink is open or sound is off; the atomic flag is read for each
// block, so a stop takes effect from the next block on.
void decodeWidget::dealData(QByteArray pcm) {
  if (m_sink && m_soundOn.load()) m_sink->write(pcm);
}

// The device is asked to start its audio before the flag turns on, so no block is written to the
// sink ahead of that request.
void decodeWidget::playSound() {
  if (m_soundOn.load()) return;
  if (m_device) m_device->startAudioPlay();
  m_soundOn.store(true);
}

void decodeWidget::stopSound() {
  // The exchange makes a second stop a no-op, so stopAudioPlay is sent once per playSound.
  if (!m_soundOn.exchange(false)) return;
  if (m_device) m_device->stopAudioPlay();
}

// Capture starts before the sender thread is made, so a failed capture leaves neither a thread nor
// a source behind.
bool decodeWidget::starttalkback(QString *error) {
  if (m_sender) return true;
  if (!m_playing || !m_info.handle) {
    if (error) *error = tr("The device is not playing.");
    return false;
  }
  audioSource *source = audioDevices::makeSource(this);
  QString why;
  if (!source || !source->start(&why)) {
    qCWarning(lcLive).noquote() << "decodeWidget: no capture:" << why;
    delete source;
    if (error) *error = why;
    return false;
  }
  m_sender = new sendAudioThread(m_info.handle, nullptr);
  m_sender->start(QThread::InheritPriority);
  m_source = source;
  // Queued, so GetData always runs on this object's thread, never on the capture's.
  connect(m_source, &audioSource::readyRead, this, &decodeWidget::GetData, Qt::QueuedConnection);
  return true;
}

void decodeWidget::GetData() {
  if (!m_source || !m_sender) return;
  const QByteArray pcm = m_source->readAll();
  if (!pcm.isEmpty()) m_sender->sendData(pcm);
}

void decodeWidget::stoptalkback() {
  // The source is disconnected and deleted before the sender, and GetData checks both pointers, so
  // a read that arrives late finds nothing to send to.
  if (m_source) {
    m_source->stop();
    disconnect(m_source, nullptr, this, nullptr);
    delete m_source;
    m_source = nullptr;
  }
  delete m_sender;  // ends its loop and waits
  m_sender = nullptr;
}

// 0 while no talkback runs.
quint64 decodeWidget::talkPackets() const { return m_sender ? m_sender->packets() : 0; }
