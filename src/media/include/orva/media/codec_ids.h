// One number space for every media codec of the system: device frames carry it in their
// codec byte, the talk sender writes it, the MP4 writer uses it as the track ID and the
// audio codec layer is selected by it.
#pragma once

typedef int MediaCodecId;

enum {
  MEDIA_CODEC_H264 = 1,         // Annex B byte stream with start codes
  MEDIA_CODEC_MJPEG = 3,        // one JPEG picture per frame
  MEDIA_CODEC_G711A = 101,      // A-law, 8 bits per sample
  MEDIA_CODEC_G711U = 103,      // mu-law, 8 bits per sample
  MEDIA_CODEC_PCM16 = 104,      // 16-bit signed, host byte order
  MEDIA_CODEC_IMA_ADPCM = 105,  // 4 bits per sample
  MEDIA_CODEC_G726_16 = 108,
  MEDIA_CODEC_G726_24 = 109,
  MEDIA_CODEC_G726_32 = 110,
  MEDIA_CODEC_G726_40 = 111,
  MEDIA_CODEC_AAC = 112,  // raw access units
};

// Ids 1 to 4 are video and 101 to 112 audio, whether or not a codec stands behind them.
inline bool mediaCodecIsVideo(int id) { return id >= 1 && id <= 4; }
inline bool mediaCodecIsAudio(int id) { return id >= 101 && id <= 112; }
