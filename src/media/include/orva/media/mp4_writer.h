// MP4 writer: turns H.264 / Motion JPEG video and AAC (or G.711) audio frames into an ISO
// base media file as they arrive. Sample data goes straight to the output; the sample
// tables grow in memory and the movie box is written at the end (mode 0), or first
// (modes 1 to 3).
#pragma once
#include <stdint.h>

#include "orva/media/mp4_stream.h"

enum {
  MP4_OK = 0,
  MP4_ERR_FORMAT = 1101,   // format or structure not supported
  MP4_ERR_NO_MORE = 1105,  // no more samples (reader)
  MP4_ERR_OPEN = 1106,     // file cannot be opened
  MP4_ERR_WRITE = 1107,    // the output refused data (disk full, size limit, I/O error)
};

// Writer modes, given in *handle to MP4Writer_BeginWriting.
enum {
  MP4_MODE_FILE = 0,       // media data first, movie box at the end
  MP4_MODE_DRY_RUN = 1,    // positions and tables only, kept in memory for mode 3
  MP4_MODE_TEMP_FILE = 2,  // media data to a temporary file, then one file, movie box first
  MP4_MODE_SECOND_PASS = 3,
};

struct MP4WriterOps {
  int (*BeginWriting)(const char *path, int unused, void **handle);
  int (*Write)(unsigned codec, uint32_t timestamp, const uint8_t *data, uint32_t length, int key, void *writer);
  int (*WriteTag)(void *writer);
  int (*EndWriting)(void *writer);
};
typedef MP4WriterOps MP4Writer;
const MP4Writer *GetMP4Writer();

// On entry *handle holds the mode (0, 1 or 2) or a finished mode-1 writer (then mode 3).
// Returns 0 and stores the writer, or 1106 when the output cannot be opened (the handle
// is left as it was).
int MP4Writer_BeginWriting(const char *path, int unused, void **handle);
// Mode 0 on any stream back end, opened with `openMode` (see mp4_stream.h).
int MP4Writer_BeginWritingTo(const MP4StreamOps *ops, const char *name, int openMode, void **handle);

// One sample per call: a whole H.264 access unit (Annex B, any start code length), one
// JPEG picture, or one audio frame. 0 when written or dropped by the rules (audio before
// the first video, samples before the time base, parameter sets held for the next
// picture); 1101 for a codec the file cannot carry or a malformed frame (not written);
// 1107 once the output has failed (nothing more is written).
int MP4Writer_Write(unsigned codec, uint32_t timestamp, const uint8_t *data, uint32_t length, int key, void *writer);
int MP4Writer_WriteTag(void *writer);
// Declares that the audio track (AAC) starts with `ms` of encoder priming, one frame that
// only primes the decoder: the frame is kept and the track's edit list starts the sound
// after it. An AAC frame that lies before the time base (or comes before the first
// picture) is held back; the one just before the first frame that can start the track
// goes into the file as the frame that primes the decoder, so the sound plays whole from
// its start. Call before the first audio frame; 0 when taken, 1101 otherwise.
int MP4Writer_SetAudioPriming(void *writer, uint32_t ms);
// Completes the file and frees the writer (a mode-1 writer stays for mode 3). Returns 0,
// or 1107 when the file could not be completed. After an output failure in mode 0 on a
// file the samples that reached the disk are kept: the file is cut after the last whole
// sample that leaves room for the movie box, and completed there when possible.
int MP4Writer_EndWriting(void *writer);

// The first output error (0 while none), and the bytes handed to the output so far.
int MP4Writer_GetError(void *writer);
int64_t MP4Writer_GetSize(void *writer);

// Picture size from a JPEG frame's markers (bounds-checked); 0 x 0 when none is found.
void extract_jpg_size(const uint8_t *data, uint32_t length, int *width, int *height);
