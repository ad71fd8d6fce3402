// MP4 reader: loads the sample tables of one video and one audio track and hands out the
// samples in time order (ties go to video), with seeking to key frames.
#pragma once
#include <stdint.h>

struct MP4FileInfo {
  uint32_t start_time;  // Unix seconds (movie creation time)
  uint32_t end_time;    // start + duration / 1000
  uint64_t file_size;
  uint32_t duration_ms;  // filled by MP4Reader_Probe only
  uint32_t reserved[3];
};

struct MP4ReaderOps {
  int (*Probe)(const char *path, MP4FileInfo *info);
  int (*BeginReading)(const char *path, void **reader);
  int (*GetFileInfo)(MP4FileInfo *info, void *reader);
  void *unused;
  int (*LookAhead)(int *codec, uint32_t *time, int *key, uint32_t *size, void *reader);
  int (*Read)(int *codec, uint32_t *time, uint8_t *buffer, uint32_t *size, int *key, void *reader);
  int (*ReadTag)(void *reader);
  uint32_t (*SeekKeyFrame)(uint32_t timeMs, void *reader);
  void (*EndReading)(void *reader);
};
typedef MP4ReaderOps MP4Reader;
const MP4Reader *GetMP4Reader();

// 0, 1106 (file not openable) or 1101 (structure not recognised).
int MP4Reader_Probe(const char *path, MP4FileInfo *info);
int MP4Reader_BeginReading(const char *path, void **reader);
int MP4Reader_GetFileInfo(MP4FileInfo *info, void *reader);
// Describes the next sample without taking it (size in bytes); 1105 when none is left.
int MP4Reader_LookAhead(int *codec, uint32_t *time, int *key, uint32_t *size, void *reader);
// Takes the next sample. *size holds the buffer's capacity on entry and the sample's
// size on return; a sample larger than the buffer gives 1101 and is not taken. H.264
// samples come back in Annex B form (a start code in front of every NAL unit). 1105 when
// no sample is left; 1101 (the sample is skipped) when it cannot be read.
int MP4Reader_Read(int *codec, uint32_t *time, uint8_t *buffer, uint32_t *size, int *key, void *reader);
int MP4Reader_ReadTag(void *reader);
int MP4Reader_GetDownloadProgress(void *reader);
// Moves the video track to the last key frame at or before the time, the audio track to
// the time the video reached; returns that time (ms).
uint32_t MP4Reader_SeekKeyFrame(uint32_t timeMs, void *reader);
void MP4Reader_EndReading(void *reader);
// Decoder-specific information of the video track (kinds 1 to 4) or of the audio track
// (other kinds): its length, with *bytes pointing into the reader; -1 when the track is
// absent.
int MP4ReaderGetAacDecDescr(int kind, const uint8_t **bytes, void *reader);
