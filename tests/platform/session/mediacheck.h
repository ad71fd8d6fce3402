// Decoding what a session delivers beyond live video (h264check.h): JPEG pictures and the
// recording time a played-back frame carries.
#pragma once
#include <cstddef>
#include <cstdint>

#include "orva/video.h"

namespace mediacheck {

// Decodes one JPEG: true with its size.
bool decodeJpeg(const uint8_t *data, size_t len, int *width, int *height);
// The recording time (ms) of a played-back frame: the SEI message of unregistered user
// data with identifier "orva-record-time"; -1 when the frame carries none.
long long recordTimeMs(const orva_av_data *f);

}  // namespace mediacheck
