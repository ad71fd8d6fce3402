// Twofish-256 ECB through our API against libgcrypt called directly on the same buffers.
// Goal: ratio (our time over theirs) at most 1.05.
#include "runtime/crypto.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

const char kKey[] = "0123456789abcdef0123456789abcdef";

// Our API and the direct calls on the same buffer, alternately in runs of 64 calls so that
// the machine's load hits both; ratio = our time / the direct calls' time (goal: at most
// 1.05).
void BM_Twofish(benchmark::State &state) {
  using Clock = std::chrono::steady_clock;
  twofish_key *key = twofish_key_create(kKey, 32);
  gcry_cipher_hd_t hd;
  gcry_cipher_open(&hd, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_ECB, 0);
  gcry_cipher_setkey(hd, kKey, 32);
  std::vector<unsigned char> buf(static_cast<size_t>(state.range(0)), 0x5A);
  const int len = static_cast<int>(buf.size());
  double ours = 0, direct = 0;
  bool ours_first = true;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      const bool run_ours = (k == 0) == ours_first;
      const auto t0 = Clock::now();
      for (int i = 0; i < 64; ++i) {
        if (run_ours)
          benchmark::DoNotOptimize(twofish_encrypt_blocks(buf.data(), buf.data(), len, 16, key));
        else
          benchmark::DoNotOptimize(gcry_cipher_encrypt(hd, buf.data(), buf.size(), nullptr, 0));
        benchmark::ClobberMemory();
      }
      (run_ours ? ours : direct) += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    ours_first = !ours_first;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * state.range(0));
  state.counters["ratio"] = ours / direct;
  gcry_cipher_close(hd);
  twofish_key_free(key);
}

// A media header (16 bytes), a small message (1 KiB) and a video frame (64 KiB).
BENCHMARK(BM_Twofish)->Arg(16)->Arg(1024)->Arg(65536);

}  // namespace
