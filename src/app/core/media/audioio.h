// Sound output and capture of the live view behind one small interface: the program uses
// the computer's default devices through Qt Multimedia; tests (and the automation's
// test-only devices) put a recording sink and a scripted source in their place.
//
// Both sides speak the devices' own format, 8000 Hz mono signed 16-bit little-endian
// (pcmConverter::deviceFormat()). A sound device that cannot take it is used in its
// nearest format through a pcmConverter; a format that cannot be converted is refused
// with a message, never played or captured at the wrong speed. A computer without a sound
// device gets a message on open/start.
//
// Threads: everything on the GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class audioSink {
 public:
  virtual ~audioSink() = default;
  // False with a text for the user in *error (no device, no usable format).
  virtual bool open(QString *error) = 0;
  // Plays PCM in the devices' format. What the device cannot take within its buffer and a
  // short backlog is dropped (the oldest first), so sound never lags behind the picture.
  virtual void write(const QByteArray &pcm) = 0;
  virtual void close() = 0;
};

class audioSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // False with a text for the user in *error (no microphone, no usable format).
  virtual bool start(QString *error) = 0;
  // Everything captured since the last call, in the devices' format.
  virtual QByteArray readAll() = 0;
  virtual void stop() = 0;

 signals:
  // Captured sound is waiting (readAll).
  void readyRead();
};

namespace audioDevices {
using sinkFactory = std::function<std::unique_ptr<audioSink>(QObject *parent)>;
using sourceFactory = std::function<audioSource *(QObject *parent)>;

// A new output / capture on the default devices, or on what the factories below make.
// The source is owned by `parent`.
std::unique_ptr<audioSink> makeSink(QObject *parent);
audioSource *makeSource(QObject *parent);

// Replace the devices (tests, automation); an empty function restores the real ones.
void setSinkFactory(sinkFactory factory);
void setSourceFactory(sourceFactory factory);
}  // namespace audioDevices
