/*
 * Implements the audio interface over Qt Multimedia's default devices, with factory hooks that
 * replace them when set. Both sides pick a format with usableFormat and, when it differs from the
 * device format, add a pcmConverter in the matching direction. The sink keeps a bounded backlog
 * and pushes it into the output on each write and on the output's notify ticks. The source
 * forwards readyRead queued and converts on readAll. open/start and close/stop reset all state, so
 * they may be called again.
 */
#include "core/media/audioio.h"
#include "core/kit/applog.h"

#include <QAudioDeviceInfo>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QPointer>

#include "core/media/pcmconverter.h"

namespace {

// Empty until set; an empty function makes makeSink and makeSource fall back to the Qt devices.
audioDevices::sinkFactory g_sinkFactory;      // GUI thread
audioDevices::sourceFactory g_sourceFactory;  // GUI thread

// The format to use on a device: the devices' own when it takes it, else its nearest when
// that can be converted; an invalid format when neither.
QAudioFormat usableFormat(const QAudioDeviceInfo &info) {
  const QAudioFormat wanted = pcmConverter::deviceFormat();
  if (info.isFormatSupported(wanted)) return wanted;
  qCWarning(lcLive) << "Default format not supported 2- trying to use nearest";
  const QAudioFormat nearest = info.nearestFormat(wanted);
  // The nearest format is used only when pcmConverter can convert it; otherwise the invalid result
  // makes callers refuse the device.
  if (nearest.isValid() && pcmConverter::convertible(nearest)) return nearest;
  return QAudioFormat();
}

class qtAudioSink : public audioSink {
 public:
  explicit qtAudioSink(QObject *parent) : m_parent(parent) {}
  ~qtAudioSink() override { close(); }

  bool open(QString *error) override {
    // Reopening starts from nothing: any earlier output, converter and backlog go first.
    close();
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultOutputDevice();
    if (info.isNull()) {
      if (error)
        *error = QCoreApplication::translate("audioDevices", "No sound output device was found on this computer.");
      return false;
    }
    const QAudioFormat format = usableFormat(info);
    if (!format.isValid()) {
      if (error)
        *error = QCoreApplication::translate("audioDevices", "The sound output device cannot play the camera's sound.");
      return false;
    }
    if (format != pcmConverter::deviceFormat())
      m_converter.reset(new pcmConverter(pcmConverter::deviceFormat(), format));
    m_output = new QAudioOutput(info, format, m_parent);
    // A quarter of a second of buffer: enough against the pump's jitter, short enough
    // that sound keeps up with the picture.
    m_output->setBufferSize(format.bytesForDuration(250000));
    // Every 20 ms the notify signal flushes the backlog, so sound keeps flowing between writes.
    m_output->setNotifyInterval(20);
    m_device = m_output->start();
    if (!m_device) {
      if (error) *error = QCoreApplication::translate("audioDevices", "The sound output device could not be opened.");
      close();
      return false;
    }
    // The backlog is capped at another quarter second in the output's format.
    m_maxBacklog = int(format.bytesForDuration(250000));
    // The connection's context is the output, so it ends when close() deletes the output and never
    // calls into a closed sink.
    QObject::connect(m_output, &QAudioOutput::notify, m_output, [this] { flush(); });
    return true;
  }

  void write(const QByteArray &pcm) override {
    if (!m_device) return;
    m_backlog += m_converter ? m_converter->convert(pcm) : pcm;
    // Drops the oldest bytes over the cap: with a cap of 4000 and 4600 queued, the first 600 go.
    if (m_backlog.size() > m_maxBacklog) m_backlog.remove(0, m_backlog.size() - m_maxBacklog);
    flush();
  }

  void close() override {
    if (m_output) {
      m_output->stop();
      delete m_output;
    }
    m_output = nullptr;
    m_device = nullptr;  // owned by the output
    m_converter.reset();
    m_backlog.clear();
  }

 private:
  void flush() {
    if (!m_device || !m_output || m_backlog.isEmpty()) return;
    // Writes only what the output's buffer can take now; the rest waits for the next write or
    // notify.
    const int room = m_output->bytesFree();
    if (room <= 0) return;
    const qint64 n = m_device->write(m_backlog.constData(), qMin<qint64>(room, m_backlog.size()));
    if (n > 0) m_backlog.remove(0, int(n));
  }

  QObject *m_parent;
  QPointer<QAudioOutput> m_output;
  QIODevice *m_device = nullptr;
  std::unique_ptr<pcmConverter> m_converter;
  QByteArray m_backlog;  // converted sound that has not fitted yet
  int m_maxBacklog = 0;
};

class qtAudioSource : public audioSource {
 public:
  explicit qtAudioSource(QObject *parent) : audioSource(parent) {}
  ~qtAudioSource() override { stop(); }

  bool start(QString *error) override {
    stop();
    const QAudioDeviceInfo info = QAudioDeviceInfo::defaultInputDevice();
    if (info.isNull()) {
      if (error) *error = QCoreApplication::translate("audioDevices", "No microphone was found on this computer.");
      return false;
    }
    const QAudioFormat format = usableFormat(info);
    if (!format.isValid()) {
      if (error)
        *error = QCoreApplication::translate("audioDevices",
                                             "The microphone cannot record in a format the camera can take.");
      return false;
    }
    if (format != pcmConverter::deviceFormat())
      m_converter.reset(new pcmConverter(format, pcmConverter::deviceFormat()));
    // Parented to the source, so it is deleted with it even without stop().
    m_input = new QAudioInput(info, format, this);
    m_device = m_input->start();
    if (!m_device) {
      if (error) *error = QCoreApplication::translate("audioDevices", "The microphone could not be opened.");
      stop();
      return false;
    }
    // Queued, so readers run from the event loop and not inside the device's own signal.
    connect(m_device, &QIODevice::readyRead, this, &audioSource::readyRead, Qt::QueuedConnection);
    return true;
  }

  QByteArray readAll() override {
    if (!m_device) return QByteArray();
    const QByteArray raw = m_device->readAll();
    // Converts from the microphone's format into the device format.
    return m_converter ? m_converter->convert(raw) : raw;
  }

  void stop() override {
    if (m_input) {
      m_input->stop();
      delete m_input;
    }
    m_input = nullptr;
    m_device = nullptr;  // owned by the input
    m_converter.reset();
  }

 private:
  QPointer<QAudioInput> m_input;
  QIODevice *m_device = nullptr;
  std::unique_ptr<pcmConverter> m_converter;
};

}  // namespace

namespace audioDevices {

std::unique_ptr<audioSink> makeSink(QObject *parent) {
  if (g_sinkFactory) return g_sinkFactory(parent);
  return std::unique_ptr<audioSink>(new qtAudioSink(parent));
}

audioSource *makeSource(QObject *parent) {
  if (g_sourceFactory) return g_sourceFactory(parent);
  return new qtAudioSource(parent);
}

void setSinkFactory(sinkFactory factory) { g_sinkFactory = std::move(factory); }
void setSourceFactory(sourceFactory factory) { g_sourceFactory = std::move(factory); }

}  // namespace audioDevices
