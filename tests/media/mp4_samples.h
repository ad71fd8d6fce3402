// Recordings for the MP4 tests: encoder output merged in time order as a recording
// receives it, and the writer calls that turn it into a file.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "ffmpeg_util.h"

namespace mediatest {

// A file in the test's private home.
std::string tempPath(const std::string &name);

// 8000 Hz tone.
std::vector<int16_t> tone(size_t n, double hz = 440);

struct Sample {
  int codec;
  uint32_t ts;
  std::vector<uint8_t> data;
  bool key;
};

// Video frames and AAC packets (128 ms apart, starting audioDelay after the video)
// merged in time order, as a recording receives them.
std::vector<Sample> merge(const std::vector<VideoFrame> &video, int videoCodec, bool withAudio,
                          uint32_t audioDelay = 100);

// Writes every sample; returns the last nonzero result (0 if all were taken).
int writeAll(void *w, const std::vector<Sample> &samples);
// A whole mode-0 file of the samples.
void writeFile(const std::string &path, const std::vector<Sample> &samples);

// A short 854x478 High profile stream from 777 ms, 40 ms apart, a key frame every 5.
std::vector<VideoFrame> smallHigh(int frames = 12);

}  // namespace mediatest
