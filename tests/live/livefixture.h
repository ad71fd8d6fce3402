// The fixture of the live tests that play tiles against orva-sim's devices: the simulator
// and the device library, a hub whose media folders are a private temporary tree, silent
// sound devices, and the LAN login a tile asks for before it plays.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "apptestutil.h"
#include "core/hub/camsdata.h"
#include "core/hub/globaldata.h"
#include "core/media/audioio.h"
#include "core/media/qh264decoder.h"
#include "orva/device_api.h"
#include "silentaudio.h"
#include "simprocess.h"

namespace livetest {

class LiveFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { QH264decoder::init(); }

  // Starts the simulator with o, the library and the hub; sound goes nowhere.
  void startWorld(const orvatest::SimProcess::Options &o) {
    sim = std::make_unique<orvatest::SimProcess>(o);
    ASSERT_TRUE(sim->start()) << sim->error() << "\n" << sim->output();
    ASSERT_EQ(COrvaLIB_OrvaVideoInit(), 0);
    hub = std::make_unique<camsData>(nullptr, false);
    hub->m_picturePath = dir.filePath(QStringLiteral("pictures"));
    hub->m_videoPath = dir.filePath(QStringLiteral("videos"));
    audioDevices::setSinkFactory([](QObject *) { return std::unique_ptr<audioSink>(new apptest::nullSink); });
    audioDevices::setSourceFactory([](QObject *parent) { return new apptest::quietSource(parent); });
  }

  // The fixture's own TearDown closes its tiles first, then calls this.
  void TearDown() override {
    for (orvaDevice *d : devices) hub->freeDevice(d);
    devices.clear();
    hub.reset();
    COrvaLIB_OrvaVideoUnInit();
    audioDevices::setSinkFactory({});
    audioDevices::setSourceFactory({});
  }

  // Types the simulated devices' LAN login into the dialog the next tile asks it with.
  static void answerLogin() {
    apptest::whenModal([](QWidget *w) {
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("admin"));
      w->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(QStringLiteral("secret"));
      static_cast<QDialog *>(w)->accept();
    });
  }

  QTemporaryDir dir;
  int dense = 0;
  globalData handles;
  std::unique_ptr<orvatest::SimProcess> sim;
  std::unique_ptr<camsData> hub;
  std::vector<orvaDevice *> devices;
};

}  // namespace livetest
