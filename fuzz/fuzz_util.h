// Helpers of the fuzz targets: typed values off the front of an input, and the check that
// stops a differential target when its two paths disagree.
//
// Every target of this folder is one LLVMFuzzerTestOneInput (and maybe an
// LLVMFuzzerInitialize) over a real entry point, with no network. The same sources build
// into the libFuzzer programs of the fuzz build (scripts/fuzz) and into the replay tests of
// normal builds (tests/fuzz), which feed them every file of fuzz/corpus and
// fuzz/regressions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orva::fuzz {

// Reads typed values off the front of the input; past its end every value reads as zero
// and every run of bytes as empty.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : p_(data), n_(size) {}
  size_t left() const { return n_; }
  bool empty() const { return n_ == 0; }
  uint8_t u8() { return uint8_t(take_int(1)); }
  uint16_t u16() { return uint16_t(take_int(2)); }
  uint32_t u32() { return uint32_t(take_int(4)); }
  bool flag() { return u8() & 1; }
  // Up to n bytes.
  std::vector<uint8_t> bytes(size_t n) {
    if (n > n_) n = n_;
    std::vector<uint8_t> v(p_, p_ + n);
    p_ += n;
    n_ -= n;
    return v;
  }
  // A run whose length comes first (one byte, or two when wide).
  std::vector<uint8_t> run(bool wide = false) { return bytes(wide ? u16() : u8()); }
  // A text of at most max characters, its length first (one byte), without zeros.
  std::string text(size_t max) {
    std::vector<uint8_t> b = bytes(std::min<size_t>(u8(), max));
    std::string s(b.begin(), b.end());
    for (char &c : s)
      if (!c) c = '?';
    return s;
  }
  std::vector<uint8_t> rest() { return bytes(n_); }
  const uint8_t *data() const { return p_; }

 private:
  uint64_t take_int(size_t k) {
    uint64_t v = 0;
    for (size_t i = 0; i < k; ++i) {
      v <<= 8;
      if (n_) {
        v |= *p_++;
        --n_;
      }
    }
    return v;
  }
  const uint8_t *p_;
  size_t n_;
};

// memcpy that accepts the null pointer of an empty vector.
inline void copy(void *dst, const void *src, size_t n) {
  if (n) std::memcpy(dst, src, n);
}

// memcmp == 0 that accepts the null pointer of an empty vector.
inline bool same(const void *a, const void *b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

[[noreturn]] inline void fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace orva::fuzz

// Stops the run (a crash to the fuzzer, a failure to the replay test) when cond is false.
#define FUZZ_CHECK(cond)                                        \
  do {                                                          \
    if (!(cond)) ::orva::fuzz::fail(#cond, __FILE__, __LINE__); \
  } while (0)
