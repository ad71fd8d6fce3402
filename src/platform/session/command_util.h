// Small helpers of the command families: bounded copies of decoded texts and lists into
// the caller's fixed fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orva::session {

// Copies at most N - 1 characters of a decoded text (itself at most M bytes) and ends it.
template <size_t N, size_t M>
void copy_field(char (&dst)[N], const char (&src)[M]) {
  const size_t max = (N < M ? N : M) - 1;
  const size_t len = strnlen(src, max);
  std::memcpy(dst, src, len);
  dst[len] = 0;
}

// A decoded count, never more than the destination array holds.
template <class T, size_t N>
uint64_t bounded_count(size_t count, const T (&)[N]) {
  return count < N ? count : N;
}

}  // namespace orva::session
