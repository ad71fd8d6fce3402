// Stream back ends of the MP4 writer and reader: one table of six operations, with a C
// file, a position-only sink and a growable memory buffer behind it.
#pragma once
#include <stdint.h>

// whence: 0 from the start, 1 from the current position, 2 relative to the end. The
// position sink and the memory stream count a whence-2 offset backwards from the end;
// the file back end hands it to fseek unchanged.
struct MP4StreamOps {
  void *(*open)(const char *name, int mode);
  int (*write)(void *h, const void *data, uint32_t len);  // len, or -1 on an error
  int (*read)(void *h, void *buf, uint32_t len);          // bytes read
  int64_t (*getpos)(void *h);
  int64_t (*setpos)(void *h, int64_t offset, int whence);
  int (*close)(void *h);
};

// File open modes of c_open: 2 "wb", 3 "rb+", 4 create a new file only (fails when the
// name exists), anything else "rb". Files opened for writing get mode 0600.
enum { MP4_OPEN_READ = 0, MP4_OPEN_WRITE = 2, MP4_OPEN_UPDATE = 3, MP4_OPEN_CREATE_NEW = 4 };

extern const MP4StreamOps c_ops;
extern const MP4StreamOps null_ops;
extern const MP4StreamOps memOps;

#include <stdio.h>

// The c_ops handle is a small record around a C stream: c_file gives the stream,
// c_wrap makes a handle of an open stream (with a 64 KiB buffer when asked).
void *c_open(const char *path, int mode);
FILE *c_file(void *h);
void *c_wrap(FILE *f, bool buffered);
int c_write(void *h, const void *data, uint32_t len);
int c_read(void *h, void *buf, uint32_t len);
int64_t c_getpos(void *h);
int64_t c_setpos(void *h, int64_t offset, int whence);
int c_close(void *h);

// Position sink: nothing is stored, only the size and the position are kept. null_ops
// runs its own set of these functions (_null_open ...); this set behaves the same.
void *null_open(const char *name, int mode);
int null_write(void *h, const void *data, uint32_t len);
int null_read(void *h, void *buf, uint32_t len);
int64_t null_getpos(void *h);
int64_t null_setpos(void *h, int64_t offset, int whence);
int null_close(void *h);

struct MemStream {
  uint32_t capacity;
  uint32_t size;
  uint8_t *data;
  int64_t pos;
  uint32_t step;
  bool failed;  // an allocation failed: later writes are refused
};

// Embedded streams: InitMemStream allocates the initial capacity (0 on success, -1 when
// memory cannot be had); UninitMemStream frees the data.
int InitMemStream(MemStream *s, uint32_t capacity, uint32_t step);
void UninitMemStream(MemStream *s);

// Heap streams (capacity and step 4096).
void *MemStream_Open(const char *name, int mode);
// Returns len, or -1 when the buffer cannot grow (the stream is left as it was).
int MemStream_Write(void *s, const void *data, uint32_t len);
int MemStream_Read(void *s, void *buf, uint32_t len);
int64_t MemStream_GetPos(void *s);
int64_t MemStream_SetPos(void *s, int64_t offset, int whence);
uint32_t MemStream_GetDataSize(void *s);
int MemStream_Close(void *s);
