/*
 * Turns generated H.264 pictures and A-law sound into recorder input, interleaved by timestamp,
 * and calls nothing after the first nonzero result.
 */
#include "recordfeed.h"

#include <algorithm>

#include "orva/media/codec_ids.h"
#include "orva/media/recorder.h"

namespace mediatest {

orva_av_data frameOf(int codec, const VideoFrame &f) {
  orva_av_data d{};
  d.datatype = mediaCodecIsVideo(codec) ? 2 : 1;
  d.codec_id = uint8_t(codec);
  d.keyframe = f.key ? 1 : 0;
  d.timestamp = f.ts;
  d.len = f.data.size();
  // Points at the frame's own bytes, so f must outlive the returned value.
  d.data = const_cast<uint8_t *>(f.data.data());
  return d;
}

Feed makeFeed(int frames, uint32_t start, int gop, int w, int h) {
  Feed f;
  H264Options o;
  o.width = w;
  o.height = h;
  o.frames = frames;
  o.gop = gop;
  f.video = makeH264(o, start);
  f.audio = makeAlawTone(frames * 2, start + 10);  // 20 ms each: the same span
  return f;
}

int feedAll(void *h, const Feed &f, size_t from, size_t to) {
  int rc = 0;
  size_t a = 0;
  to = std::min(to, f.video.size());
  while (a < f.audio.size() && f.audio[a].ts < f.video[from].ts) ++a;
  for (size_t i = from; i < to; ++i) {
    while (a < f.audio.size() && f.audio[a].ts < f.video[i].ts) {
      orva_av_data d = frameOf(MEDIA_CODEC_G711A, f.audio[a++]);
      // Once rc is nonzero, later frames are built but not handed.
      rc = rc ? rc : OrvaHandAudio(h, &d);
    }
    orva_av_data d = frameOf(MEDIA_CODEC_H264, f.video[i]);
    rc = rc ? rc : OrvaHandVideo(h, &d);
  }
  return rc;
}

}  // namespace mediatest
