// AAC conversion of recorded sound: A-law or 16-bit PCM in, AAC-LC access units out
// (FFmpeg's native encoder, input scaled to [-1, 1]).
#pragma once
#include <stdint.h>

struct AacConvCtx;

// rate and channels of the input; format 0 raw access units, 1 ADTS. Null when the
// encoder refuses (then "Unsupported output format!" goes to standard error).
AacConvCtx *AacConvBegin(int rate, int channels, int format);
// Takes samples from *data (advancing it and shrinking *remaining) and advances
// *timestamp by their duration. Returns the bytes of one AAC frame now in the output
// buffer (AacConvOutput), 0 when none is ready, -1 for a codec it cannot convert (only
// 101 A-law and 104 PCM are taken). Called with data null (or *remaining 0 and nothing
// else queued) it flushes: the partial frame and the encoder's delay come out, one frame
// per call, until 0. A timestamp earlier than the samples already taken, or more than
// 500 ms later, drops the partial frame and starts the clock over.
int AacConv(int codec, const uint8_t **data, int *remaining, uint32_t *timestamp, AacConvCtx *c);
// The frame last returned: its bytes and the time (ms) its decoded sound belongs to. The
// first frame is the encoder's priming (AacConvDelay samples that decode to nothing heard),
// stamped that long before the first sound; a file must keep it, since the decoder needs
// it before the first sound, and skip its duration when playing.
const uint8_t *AacConvOutput(const AacConvCtx *c);
uint32_t AacConvOutputTime(const AacConvCtx *c);
// The encoder's delay in samples (its priming at the start of the stream).
int AacConvDelay(const AacConvCtx *c);
// Frames ready to be taken without more input.
int AacConvPending(const AacConvCtx *c);
// The decoder-specific information the encoder reports (AudioSpecificConfig).
int AacConvDecoderInfo(const AacConvCtx *c, const uint8_t **bytes);
void AacConvEnd(AacConvCtx *c);
