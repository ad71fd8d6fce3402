#include "orva/media/mp4_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

// ---- C file ----
// The handle is a small record around the C stream, so the stream can have a buffer of
// our size (glibc ignores the size when setvbuf is given no buffer).

namespace {
constexpr size_t kFileBuffer = 65536;
struct CFile {
  FILE *f;
  char *buf;
};
}  // namespace

void *c_wrap(FILE *f, bool buffered) {
  if (!f) return nullptr;
  CFile *h = new (std::nothrow) CFile{f, nullptr};
  if (!h) return nullptr;
  if (buffered) {
    h->buf = static_cast<char *>(malloc(kFileBuffer));
    if (h->buf) setvbuf(f, h->buf, _IOFBF, kFileBuffer);
  }
  return h;
}

FILE *c_file(void *h) { return h ? static_cast<CFile *>(h)->f : nullptr; }

void *c_open(const char *path, int mode) {
  if (!path) return nullptr;
  FILE *f = nullptr;
  if (mode == MP4_OPEN_WRITE || mode == MP4_OPEN_CREATE_NEW) {
    // Recordings are camera media: made for the owner alone (0600), whatever the umask; a
    // file written over is made so too.
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (mode == MP4_OPEN_WRITE ? O_TRUNC : O_EXCL), 0600);
    if (fd < 0) return nullptr;
    if (mode == MP4_OPEN_WRITE) fchmod(fd, 0600);
    f = fdopen(fd, "wb");
    if (!f) {
      close(fd);
      return nullptr;
    }
  } else {
    f = fopen(path, mode == MP4_OPEN_UPDATE ? "rb+" : "rb");
  }
  if (!f) return nullptr;
  void *h = c_wrap(f, mode == MP4_OPEN_WRITE || mode == MP4_OPEN_UPDATE || mode == MP4_OPEN_CREATE_NEW);
  if (!h) fclose(f);
  return h;
}

int c_write(void *h, const void *data, uint32_t len) {
  FILE *f = c_file(h);
  if (!f) return -1;
  const uint8_t *p = static_cast<const uint8_t *>(data);
  uint32_t left = len;
  while (left > 0) {
    // A stream belongs to one writer at a time: no stdio locking needed.
    const size_t n = fwrite_unlocked(p, 1, left, f);
    // A short count is an error (full disk, file size limit, I/O error): report it
    // instead of trying again forever.
    if (n == 0 || ferror_unlocked(f)) return -1;
    p += n;
    left -= uint32_t(n);
  }
  return int(len);
}

int c_read(void *h, void *buf, uint32_t len) {
  FILE *f = c_file(h);
  if (!f) return 0;
  return int(fread(buf, 1, len, f));
}

int64_t c_getpos(void *h) {
  FILE *f = c_file(h);
  return f ? int64_t(ftello(f)) : -1;
}

int64_t c_setpos(void *h, int64_t offset, int whence) {
  FILE *f = c_file(h);
  if (!f) return -1;
  const int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (w < 0) return -1;
  return fseeko(f, off_t(offset), w);
}

int c_close(void *h) {
  CFile *c = static_cast<CFile *>(h);
  if (!c) return -1;
  const int rc = fclose(c->f) == 0 ? 0 : -1;
  free(c->buf);
  delete c;
  return rc;
}

const MP4StreamOps c_ops = {c_open, c_write, c_read, c_getpos, c_setpos, c_close};

// ---- position sink ----

namespace {
struct NullSink {
  int64_t size;
  int64_t pos;
};

// The position a seek of the position sink or the memory stream asks for, kept within
// [0, size] (sums beyond the 64-bit range saturate); false for an unknown whence.
bool seekTarget(int64_t pos, int64_t size, int64_t offset, int whence, int64_t *out) {
  int64_t v;
  if (whence == 0)
    v = offset;
  else if (whence == 1)
    v = __builtin_add_overflow(pos, offset, &v) ? (offset > 0 ? INT64_MAX : INT64_MIN) : v;
  else if (whence == 2)
    v = __builtin_sub_overflow(size, offset, &v) ? (offset < 0 ? INT64_MAX : INT64_MIN) : v;
  else
    return false;
  *out = v < 0 ? 0 : (v > size ? size : v);
  return true;
}

// The table's own functions (the names stay out of the global namespace).
void *_null_open(const char *, int) { return new (std::nothrow) NullSink{0, 0}; }

int _null_write(void *h, const void *, uint32_t len) {
  NullSink *s = static_cast<NullSink *>(h);
  if (!s) return -1;
  s->pos += len;
  if (s->pos > s->size) s->size = s->pos;
  return 0;
}

int _null_read(void *h, void *, uint32_t len) {
  NullSink *s = static_cast<NullSink *>(h);
  if (!s) return 0;
  seekTarget(s->pos, s->size, len, 1, &s->pos);
  return 0;
}

int64_t _null_getpos(void *h) { return h ? static_cast<NullSink *>(h)->pos : -1; }

int64_t _null_setpos(void *h, int64_t offset, int whence) {
  NullSink *s = static_cast<NullSink *>(h);
  if (!s || !seekTarget(s->pos, s->size, offset, whence, &s->pos)) return -1;
  return s->pos;
}

int _null_close(void *h) {
  delete static_cast<NullSink *>(h);
  return 0;
}

}  // namespace

// The same sink under the names without the underscore, which no table refers to.
void *null_open(const char *name, int mode) { return _null_open(name, mode); }
int null_write(void *h, const void *data, uint32_t len) { return _null_write(h, data, len); }
int null_read(void *h, void *buf, uint32_t len) { return _null_read(h, buf, len); }
int64_t null_getpos(void *h) { return _null_getpos(h); }
int64_t null_setpos(void *h, int64_t offset, int whence) { return _null_setpos(h, offset, whence); }
int null_close(void *h) { return _null_close(h); }

const MP4StreamOps null_ops = {_null_open, _null_write, _null_read, _null_getpos, _null_setpos, _null_close};

// ---- memory stream ----

int InitMemStream(MemStream *s, uint32_t capacity, uint32_t step) {
  s->size = 0;
  s->pos = 0;
  s->step = step ? step : 4096;
  s->failed = false;
  s->data = capacity ? static_cast<uint8_t *>(malloc(capacity)) : nullptr;
  s->capacity = s->data ? capacity : 0;
  if (capacity && !s->data) {
    s->failed = true;
    return -1;
  }
  return 0;
}

void UninitMemStream(MemStream *s) {
  if (!s) return;
  free(s->data);
  s->data = nullptr;
  s->capacity = s->size = 0;
  s->pos = 0;
}

void *MemStream_Open(const char *, int) {
  MemStream *s = new (std::nothrow) MemStream;
  if (!s) return nullptr;
  if (InitMemStream(s, 4096, 4096) != 0) {
    delete s;
    return nullptr;
  }
  return s;
}

int MemStream_Write(void *h, const void *data, uint32_t len) {
  MemStream *s = static_cast<MemStream *>(h);
  if (!s || s->failed) return -1;
  if (len == 0) return 0;
  const uint64_t end = uint64_t(s->pos) + len;
  if (end > 0xFFFFFFFFull) {
    s->failed = true;
    return -1;
  }
  if (end > s->capacity) {
    const uint64_t cap = uint64_t(s->step) * (end / s->step + 1);
    if (cap > 0xFFFFFFFFull) {
      s->failed = true;
      return -1;
    }
    uint8_t *p = static_cast<uint8_t *>(realloc(s->data, size_t(cap)));
    if (!p) {
      s->failed = true;
      return -1;
    }
    s->data = p;
    s->capacity = uint32_t(cap);
  }
  memcpy(s->data + s->pos, data, len);
  s->pos = int64_t(end);
  if (end > s->size) s->size = uint32_t(end);
  return int(len);
}

int MemStream_Read(void *h, void *buf, uint32_t len) {
  MemStream *s = static_cast<MemStream *>(h);
  if (!s || s->pos >= s->size) return 0;
  const uint32_t n = uint32_t(std::min<int64_t>(len, int64_t(s->size) - s->pos));
  memcpy(buf, s->data + s->pos, n);
  s->pos += n;
  return int(n);
}

int64_t MemStream_GetPos(void *h) { return h ? static_cast<MemStream *>(h)->pos : -1; }

int64_t MemStream_SetPos(void *h, int64_t offset, int whence) {
  MemStream *s = static_cast<MemStream *>(h);
  if (!s || !seekTarget(s->pos, s->size, offset, whence, &s->pos)) return -1;
  return s->pos;
}

uint32_t MemStream_GetDataSize(void *h) { return h ? static_cast<MemStream *>(h)->size : 0; }

int MemStream_Close(void *h) {
  MemStream *s = static_cast<MemStream *>(h);
  if (!s) return 0;
  UninitMemStream(s);
  delete s;
  return 0;
}

const MP4StreamOps memOps = {MemStream_Open,   MemStream_Write,  MemStream_Read,
                             MemStream_GetPos, MemStream_SetPos, MemStream_Close};
