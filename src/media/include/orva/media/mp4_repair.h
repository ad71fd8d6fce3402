// Recordings the program did not finish. The MP4 writer puts the movie box at the end, so
// a recording cut short by a crash or a kill has media data and no movie box: no player
// opens it. With the sample index the recorder keeps beside it (OrvaStartRecordIndexed)
// it can be completed: the samples whose bytes reached the disk are described there, in
// the order of the media data.
//
// Nothing here replaces a file with less than it holds: the completed file is written
// beside it (mode 0600), synced and renamed over it; a file that cannot be completed
// (no index, an index that does not describe all its media data, nothing whole in it)
// stays as it was. Any thread; files on disk only.
#pragma once
#include <stdint.h>

// What the top-level boxes of a file say.
enum {
  MP4_FILE_COMPLETE = 0,    // a movie box, and every box whole
  MP4_FILE_UNFINISHED = 1,  // an MP4 without a (whole) movie box: cut short while written
  MP4_FILE_NOT_MP4 = 2,     // does not start with a file type box
  MP4_FILE_UNREADABLE = 3,  // cannot be opened or read
};
int MP4_FileState(const char *path);

enum {
  MP4_REPAIR_WHOLE = 0,     // the file was complete already (a left-over index was cut off)
  MP4_REPAIR_DONE = 1,      // completed: the file now holds a movie box
  MP4_REPAIR_DAMAGED = -1,  // cannot be completed; the file is as it was
  MP4_REPAIR_FAILED = -2,   // could not be tried now (I/O error, no room, another repair of
                            // it under way); the file is as it was
};

struct MP4RepairResult {
  uint32_t video_samples;  // in the completed file
  uint32_t audio_samples;
  uint64_t dropped_bytes;  // media data cut off: the part of a sample that did not reach the disk
};

// Completes mp4Path from the sample index that starts at byte indexAt of indexPath. On
// MP4_REPAIR_DONE and MP4_REPAIR_WHOLE the index is cut off again (indexPath keeps its
// first indexAt bytes). result may be null.
int MP4Repair(const char *mp4Path, const char *indexPath, int64_t indexAt, MP4RepairResult *result);

// Whether an index starts at byte indexAt of indexPath (its header is read).
bool MP4HasIndex(const char *indexPath, int64_t indexAt);
