// Completing a recording that was cut short: its samples are fed again, from the media
// data on disk in the order the sample index gives, to a new writer whose file is written
// beside the old one. The new writer starts from the first one's time base and creation
// time, so the tables are those the first writer would have written for those samples.
#include "orva/media/mp4_repair.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "media_log.h"
#include "mp4_boxes.h"
#include "mp4_index.h"
#include "orva/media/codec_ids.h"
#include "orva/media/mp4_stream.h"
#include "orva/media/mp4_writer.h"

using orva::media::mp4writer::rd32;
namespace idx = orva::media::mp4index;

namespace {

constexpr uint32_t kMaxSample = 64u << 20;  // larger than any picture a device sends
constexpr size_t kRecordsPerRead = 4096;

// A file descriptor closed when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
};

bool readAt(int fd, void *buf, size_t n, int64_t at) {
  uint8_t *p = static_cast<uint8_t *>(buf);
  while (n > 0) {
    const ssize_t k = ::pread(fd, p, n, off_t(at));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= size_t(k);
    at += k;
  }
  return true;
}

// The completed file: created new with mode 0600, synced before it is closed.
void *repairOpen(const char *path, int) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  void *h = c_wrap(f, true);
  if (!h) fclose(f);
  return h;
}

int repairClose(void *h) {
  FILE *f = c_file(h);
  const bool synced = f && fflush(f) == 0 && fsync(fileno(f)) == 0;
  return c_close(h) == 0 && synced ? 0 : -1;
}

const MP4StreamOps kRepairOps = {repairOpen, c_write, c_read, c_getpos, c_setpos, repairClose};

bool syncFolderOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return d.fd >= 0 && fsync(d.fd) == 0;
}

bool readHeader(const char *indexPath, int64_t indexAt, idx::Header *h) {
  if (!indexPath || indexAt < 0) return false;
  Fd fd(::open(indexPath, O_RDONLY | O_CLOEXEC));
  uint8_t b[idx::kHeaderSize];
  return fd.fd >= 0 && readAt(fd.fd, b, sizeof b, indexAt) && idx::decodeHeader(b, h);
}

// Cuts the index off again: indexPath keeps what it held before the recording began.
bool cutIndex(const char *indexPath, int64_t indexAt) {
  Fd fd(::open(indexPath, O_WRONLY | O_CLOEXEC));
  if (fd.fd < 0) return false;
  return ftruncate(fd.fd, off_t(indexAt)) == 0 && fsync(fd.fd) == 0;
}

bool knownCodec(int codec) {
  return codec == MEDIA_CODEC_H264 || codec == MEDIA_CODEC_MJPEG || mediaCodecIsAudio(codec);
}

// An H.264 sample as stored (each NAL unit behind its 4-byte length) back into the
// Annex B form the writer takes. False when the lengths do not fill the sample exactly.
bool toAnnexB(std::vector<uint8_t> &s) {
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < 5) return false;
    const uint32_t n = rd32(s.data() + at);
    if (n == 0 || n > s.size() - at - 4) return false;
    s[at] = s[at + 1] = s[at + 2] = 0;
    s[at + 3] = 1;
    at += 4 + size_t(n);
  }
  return true;
}

}  // namespace

int MP4_FileState(const char *path) {
  if (!path) return MP4_FILE_UNREADABLE;
  Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.fd < 0 || fstat(fd.fd, &st) != 0) return MP4_FILE_UNREADABLE;
  const int64_t size = st.st_size;
  int64_t pos = 0;
  bool moov = false, whole = true;
  while (pos < size) {
    uint8_t h[16];
    if (size - pos < 8) {
      whole = false;
      break;
    }
    if (!readAt(fd.fd, h, 8, pos)) return MP4_FILE_UNREADABLE;
    if (pos == 0 && memcmp(h + 4, "ftyp", 4) != 0) return MP4_FILE_NOT_MP4;
    uint64_t box = rd32(h);
    if (box == 1) {  // a 64-bit size follows
      if (size - pos < 16 || !readAt(fd.fd, h + 8, 8, pos + 8)) {
        whole = false;
        break;
      }
      box = uint64_t(rd32(h + 8)) << 32 | rd32(h + 12);
      if (box < 16) return pos == 0 ? MP4_FILE_NOT_MP4 : MP4_FILE_UNFINISHED;
    } else if (box == 0) {  // runs to the end: a media data box whose size was never written
      whole = false;
      break;
    } else if (box < 8) {
      return pos == 0 ? MP4_FILE_NOT_MP4 : MP4_FILE_UNFINISHED;
    }
    if (box > uint64_t(size - pos)) {
      whole = false;
      break;
    }
    if (memcmp(h + 4, "moov", 4) == 0) moov = true;
    pos += int64_t(box);
  }
  if (size < 8) return size == 0 ? MP4_FILE_UNFINISHED : MP4_FILE_NOT_MP4;
  return moov && whole ? MP4_FILE_COMPLETE : MP4_FILE_UNFINISHED;
}

bool MP4HasIndex(const char *indexPath, int64_t indexAt) {
  idx::Header h;
  return readHeader(indexPath, indexAt, &h);
}

int MP4Repair(const char *mp4Path, const char *indexPath, int64_t indexAt, MP4RepairResult *result) {
  MP4RepairResult res{};
  if (result) *result = res;
  if (!mp4Path || !indexPath || indexAt < 0) return MP4_REPAIR_DAMAGED;
  // One repair of a file at a time, also across processes (a restarted copy of the program
  // starts its own while the old one may still be at it).
  Fd in(::open(mp4Path, O_RDONLY | O_CLOEXEC));
  if (in.fd < 0 || flock(in.fd, LOCK_EX | LOCK_NB) != 0) return MP4_REPAIR_FAILED;
  const int state = MP4_FileState(mp4Path);
  if (state == MP4_FILE_UNREADABLE) return MP4_REPAIR_FAILED;
  idx::Header hdr;
  const bool indexed = readHeader(indexPath, indexAt, &hdr);
  if (state == MP4_FILE_COMPLETE) {
    // Finished, but ended before the index was cut off.
    if (indexed && !cutIndex(indexPath, indexAt)) return MP4_REPAIR_FAILED;
    return MP4_REPAIR_WHOLE;
  }
  if (state != MP4_FILE_UNFINISHED || !indexed) return MP4_REPAIR_DAMAGED;

  Fd index(::open(indexPath, O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (index.fd < 0 || fstat(in.fd, &st) != 0) return MP4_REPAIR_FAILED;
  const int64_t fileSize = st.st_size;
  // The media data box of the index: samples start behind its header; when its size made
  // it to the disk (the end was under way), what follows it is no media data.
  uint8_t mdat[8];
  const int64_t first = int64_t(hdr.mdatStart) + 8;
  if (first > fileSize || !readAt(in.fd, mdat, 8, hdr.mdatStart) || memcmp(mdat + 4, "mdat", 4) != 0)
    return MP4_REPAIR_DAMAGED;
  const uint32_t mdatSize = rd32(mdat);
  const int64_t dataEnd =
      mdatSize >= 8 && int64_t(hdr.mdatStart) + mdatSize <= fileSize ? int64_t(hdr.mdatStart) + mdatSize : fileSize;

  const std::string out = std::string(mp4Path) + ".repair";
  ::unlink(out.c_str());  // what an interrupted repair left
  void *w = nullptr;
  if (MP4Writer_BeginWritingTo(&kRepairOps, out.c_str(), MP4_OPEN_CREATE_NEW, &w) != MP4_OK) return MP4_REPAIR_FAILED;
  MP4Writer_Resume(w, hdr.base, hdr.creation);
  if (hdr.priming) MP4Writer_SetAudioPriming(w, hdr.priming);

  int verdict = 0;            // 0 going on; else a MP4_REPAIR_* code
  int64_t expected = first;   // where the next sample must start
  int64_t described = first;  // the media data the index accounts for
  std::vector<uint8_t> records(kRecordsPerRead * idx::kRecordSize);
  std::vector<uint8_t> sample;
  int64_t at = indexAt + int64_t(idx::kHeaderSize);
  bool more = true;
  while (more && !verdict) {
    ssize_t got;
    do got = ::pread(index.fd, records.data(), records.size(), off_t(at));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
      verdict = MP4_REPAIR_FAILED;
      break;
    }
    const size_t whole = size_t(got) / idx::kRecordSize;
    more = whole == kRecordsPerRead;
    at += int64_t(whole * idx::kRecordSize);
    for (size_t i = 0; i < whole && !verdict; ++i) {
      idx::Record r;
      idx::decodeRecord(records.data() + i * idx::kRecordSize, &r);
      if (!knownCodec(r.codec) || int64_t(r.offset) != expected || r.size == 0 || r.size > kMaxSample) {
        more = false;
        break;
      }
      const int64_t end = int64_t(r.offset) + r.size;
      described = end;
      if (end > dataEnd) {  // the rest of this sample never reached the disk
        more = false;
        break;
      }
      sample.resize(r.size);
      if (!readAt(in.fd, sample.data(), sample.size(), r.offset)) {
        verdict = MP4_REPAIR_FAILED;
        break;
      }
      const int rc = r.codec == MEDIA_CODEC_H264 && !toAnnexB(sample)
                         ? MP4_ERR_FORMAT
                         : MP4Writer_Write(uint32_t(r.codec), r.timestamp, sample.data(), r.size, r.sync ? 1 : 0, w);
      if (rc == MP4_ERR_WRITE) {
        verdict = MP4_REPAIR_FAILED;
      } else if (rc != MP4_OK) {  // the bytes are not what the index says
        described = r.offset;
        more = false;
      } else {
        expected = end;
      }
    }
  }
  uint32_t videoSamples = 0, audioSamples = 0;
  MP4Writer_SampleCounts(w, &videoSamples, &audioSamples);
  if (!verdict && described < dataEnd) {
    orva_media_log("MP4Repair: %s: the index describes %lld of %lld bytes of media data; left as it is\n", mp4Path,
                   (long long)(described - first), (long long)(dataEnd - first));
    verdict = MP4_REPAIR_DAMAGED;
  }
  if (!verdict && videoSamples == 0) verdict = MP4_REPAIR_DAMAGED;
  const int end = MP4Writer_EndWriting(w);
  if (!verdict && end != MP4_OK) verdict = MP4_REPAIR_FAILED;
  if (verdict) {
    ::unlink(out.c_str());
    return verdict;
  }
  if (::rename(out.c_str(), mp4Path) != 0) {
    ::unlink(out.c_str());
    return MP4_REPAIR_FAILED;
  }
  syncFolderOf(mp4Path);
  cutIndex(indexPath, indexAt);
  res.video_samples = videoSamples;
  res.audio_samples = audioSamples;
  res.dropped_bytes = uint64_t(dataEnd - expected);
  if (result) *result = res;
  orva_media_log("MP4Repair: %s completed with %u video and %u audio samples (%llu bytes cut off)\n", mp4Path,
                 videoSamples, audioSamples, (unsigned long long)res.dropped_bytes);
  return MP4_REPAIR_DONE;
}
