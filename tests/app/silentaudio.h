// Sound devices for tests that play and talk without a sound card: a sink that drops what it
// is given and a microphone that captures nothing. Tests install them with
// audioDevices::setSinkFactory / setSourceFactory and clear the factories afterwards.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/media/audioio.h"

namespace apptest {

class nullSink : public audioSink {
 public:
  bool open(QString *) override { return true; }
  void write(const QByteArray &) override {}
  void close() override {}
};

class quietSource : public audioSource {
 public:
  using audioSource::audioSource;
  bool start(QString *) override { return true; }
  QByteArray readAll() override { return {}; }
  void stop() override {}
};

}  // namespace apptest
