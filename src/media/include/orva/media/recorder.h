// The recorder: up to four MP4 recordings at once, fed with the device's frames. Video
// goes to the MP4 writer one picture per sample; A-law and PCM sound is converted to
// AAC on the fly; AAC frames are written as they come.
#pragma once
#include <stdint.h>

// A media frame as the device session hands it out (orva/video.h of the platform layer).
struct orva_av_data;

enum { ORVA_RECORD_SLOTS = 4 };

// Opens a recording to a new file (an existing file is never replaced). Null when all
// four slots are busy, another recording writes that name, or the file cannot be created.
void *OrvaStartRecord(const char *path);
// The same, and the place of every sample is also appended to indexPath (made with mode
// 0600 when it does not exist) before the sample's bytes go to the file, so a recording the
// program could not finish can be completed later (MP4Repair, orva/media/mp4_repair.h,
// with the size indexPath had before). OrvaStopRecord cuts indexPath back to that size
// once the file is finished. Null also when indexPath cannot be opened.
void *OrvaStartRecordIndexed(const char *path, const char *indexPath);
// Finishes the file (the sound still in the converter is written first) and frees the
// slot. 0, or 1107 when the output failed during the recording (the file then holds what
// reached the disk, completed where possible). An unknown handle gives 0 and does nothing.
int OrvaStopRecord(void *handle);
// Feed one frame; the frame stays the caller's. 0, or 1107 once the output has failed:
// the recording then writes nothing more and the caller should stop it.
int OrvaHandVideo(void *handle, const orva_av_data *frame);
int OrvaHandAudio(void *handle, const orva_av_data *frame);
// Bytes written to the recording's file so far (0 for an unknown handle).
int64_t OrvaRecordSize(void *handle);
