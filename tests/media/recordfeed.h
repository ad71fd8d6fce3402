// A recording's input for the recorder tests: pictures and 160-byte A-law frames in time
// order, handed to a recording the way a device session hands them.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "ffmpeg_util.h"
#include "orva/video.h"

namespace mediatest {

// One frame as the recorder takes it (its data stays f's).
orva_av_data frameOf(int codec, const VideoFrame &f);

// H.264 pictures and the A-law sound of the same span (20 ms frames from start + 10 ms).
struct Feed {
  std::vector<VideoFrame> video, audio;
};
Feed makeFeed(int frames, uint32_t start, int gop = 10, int w = 640, int h = 360);

// Hands the pictures [from, to) to the recording h, each after the sound up to its time;
// the first nonzero result (0 when all were taken).
int feedAll(void *h, const Feed &f, size_t from = 0, size_t to = SIZE_MAX);

}  // namespace mediatest
