// FFmpeg as an independent reference in the media tests: audio codecs, H.264 and MJPEG
// streams, and a demux/decode check of finished MP4 files.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace mediatest {

// Encodes 8000 Hz mono 16-bit samples with an FFmpeg encoder ("pcm_alaw", "g726", ...).
// bitRate matters for G.726. Empty result and a failed expectation on error.
std::vector<uint8_t> ffEncodeAudio(const char *encoder, const std::vector<int16_t> &pcm, int64_t bitRate = 0);
// Decodes a byte stream with an FFmpeg decoder; bitsPerCode matters for G.726.
std::vector<int16_t> ffDecodeAudio(const char *decoder, const std::vector<uint8_t> &data, int bitsPerCode = 0);

// One compressed video frame as a device would send it.
struct VideoFrame {
  std::vector<uint8_t> data;  // Annex B access unit, or one JPEG picture
  bool key = false;
  uint32_t ts = 0;  // ms
};

struct H264Options {
  int width = 1280;
  int height = 720;
  int frames = 30;
  int fps = 25;
  int gop = 10;
  bool high = false;  // High profile (CABAC, 8x8 transform); else Baseline
};
// A moving test pattern through libx264: Annex B, SPS and PPS before every IDR,
// no B-frames.
std::vector<VideoFrame> makeH264(const H264Options &o, uint32_t startTs = 0);
std::vector<VideoFrame> makeMjpeg(int width, int height, int frames, int fps, uint32_t startTs = 0);

// A-law frames of 160 bytes (20 ms) of a tone, timestamps 20 ms apart.
std::vector<VideoFrame> makeAlawTone(int frames, uint32_t startTs, double hz = 440.0);

// What libavformat/libavcodec make of a file.
struct ProbeTrack {
  std::string codec;  // FFmpeg codec name
  int width = 0, height = 0;
  int sampleRate = 0, channels = 0;
  int packets = 0;  // demuxed packets
  int keyPackets = 0;
  std::vector<int> keyIndexes;  // packet numbers (0-based) flagged key
  int discarded = 0;            // packets the container's edits only decode, never present
  int decoded = 0;              // frames out of the decoder
  int decodeErrors = 0;
  double duration = 0;                         // seconds, from the stream
  double startTime = 0;                        // seconds
  std::vector<std::vector<uint8_t>> payloads;  // packet data, in order
  // Sound as the decoder gives it after the container's edits (first channel, in 16-bit
  // sample units), and the presentation time of its first sample (seconds).
  std::vector<float> pcm;
  double pcmStart = -1;
};
struct ProbeResult {
  bool opened = false;
  std::string error;
  double duration = 0;  // seconds, from the container
  ProbeTrack video, audio;
  bool hasVideo = false, hasAudio = false;
};
ProbeResult probeFile(const std::string &path, bool keepPayloads = false);

// Runs the ffprobe program; returns its output (key=value lines) and exit status.
std::string runFfprobe(const std::string &args, int *status);

// Annex B access unit with every start code made 4 bytes long (how the reader returns it).
std::vector<uint8_t> normaliseAnnexB(const std::vector<uint8_t> &au);

}  // namespace mediatest

namespace mediatest {
// Raw AAC-LC access units of 8000 Hz mono samples, from FFmpeg's encoder.
std::vector<std::vector<uint8_t>> ffEncodeAacPackets(const std::vector<int16_t> &pcm);

// A box found in a file: its type path ("moov/trak/tkhd"), offset of its body and size.
struct Box {
  std::string path;
  size_t body = 0, size = 0;  // body offset and body size
};
std::vector<Box> walkBoxes(const std::vector<uint8_t> &file);
// The nth box with that type path, or null.
const Box *findBox(const std::vector<Box> &boxes, const std::string &path, int nth = 0);
std::vector<uint8_t> readFile(const std::string &path);
// The file with the wall-clock creation and modification times of its movie, track and
// media headers zeroed: two writes of the same samples compare equal across a second tick.
std::vector<uint8_t> withoutWallClock(std::vector<uint8_t> file);
uint32_t be32At(const std::vector<uint8_t> &d, size_t at);
}  // namespace mediatest
