// The LAN camera-plus-recorder world of the device tests: orva-sim without its cloud, one
// camera and one recorder that take LocalAuth on loopback with the same user and password,
// each streaming its moving test pattern.
//
//   orvatest::camworld::Options w;
//   w.camera.fps = 100;
//   orvatest::SimProcess sim(orvatest::camworld::options(w));
//   ASSERT_TRUE(sim.start()) << sim.error();
//   COrvaLocalInit(nullptr, camworld::kCam, camworld::kUser, camworld::kPass, ...);
//   COrvaStartLocalConn(v, camworld::kHost, camworld::kCamPort);
#pragma once

#include <string>
#include <vector>

#include "simprocess.h"

namespace orvatest {
namespace camworld {

constexpr const char *kCam = "CAM-0001";
constexpr const char *kNvr = "NVR-0001";
constexpr unsigned short kCamPort = 9100, kNvrPort = 9101;
constexpr const char *kHost = "127.0.0.1";
constexpr const char *kUser = "admin";
constexpr const char *kPass = "secret";

// What one device streams.
struct Stream {
  int width, height, fps, gop;
  int channels = 0;  // streams the simulator serves; 0: as many as the device has
};

struct Options {
  Stream camera{320, 240, 50, 10};
  Stream recorder{160, 120, 50, 5};
  int recorderChannels = 4;
  std::vector<std::string> extra;  // more orva-sim arguments, after the world's
  bool cloud = false;              // the cloud servers too (accounts, devices, cloud records);
                                   // accounts go in extra as "--cloud-account", "USER:PASSWORD"
};

// orva-sim's options for the world (started by the caller, so its failure is the caller's).
SimProcess::Options options(const Options &world = Options());

}  // namespace camworld
}  // namespace orvatest
