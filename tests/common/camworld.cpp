/*
 * Turns a world description into orva-sim arguments: cloud off, two platform devices (camera and
 * recorder) logging in on loopback, a stream spec for each, then the caller's extra arguments.
 */
#include "camworld.h"

#include <algorithm>

namespace orvatest {
namespace camworld {

namespace {

std::string login(const char *id, unsigned short port) {
  return std::string("id=") + id + ",lan=" + kHost + ":" + std::to_string(port) + ",user=" + kUser + ",pass=" + kPass;
}

std::string stream(const char *id, const Stream &s) {
  std::string spec = std::string("id=") + id + ",width=" + std::to_string(s.width) +
                     ",height=" + std::to_string(s.height) + ",fps=" + std::to_string(s.fps) +
                     ",gop=" + std::to_string(s.gop);
  // The default camera gives "id=CAM-0001,width=320,height=240,fps=50,gop=10", with no channels
  // key.
  if (s.channels > 0) spec += ",channels=" + std::to_string(s.channels);
  return spec;
}

}  // namespace

SimProcess::Options options(const Options &world) {
  SimProcess::Options o;
  o.args = {"--no-cloud",
            "--platform-device",
            login(kCam, kCamPort),
            "--platform-device",
            login(kNvr, kNvrPort) + ",type=nvr,channels=" + std::to_string(world.recorderChannels),
            "--camera",
            stream(kCam, world.camera),
            "--camera",
            stream(kNvr, world.recorder)};
  o.args.insert(o.args.end(), world.extra.begin(), world.extra.end());
  // Cloud mode erases the first "--no-cloud", which is always the one put first above, so one
  // passed in extra stays.
  if (world.cloud) o.args.erase(std::find(o.args.begin(), o.args.end(), "--no-cloud"));
  return o;
}

}  // namespace camworld
}  // namespace orvatest
