// Twofish-256 ECB through our API against libgcrypt called directly on the same buffers.
// Goal: our throughput at least 0.95 of the direct calls.
#include "runtime/crypto.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <cstring>
#include <vector>

namespace {

const char kKey[] = "0123456789abcdef0123456789abcdef";

void BM_TwofishOurApi(benchmark::State &state) {
  twofish_key *key = twofish_key_create(kKey, 32);
  std::vector<unsigned char> buf(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    benchmark::DoNotOptimize(twofish_encrypt_blocks(buf.data(), buf.data(), static_cast<int>(buf.size()), 16, key));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  twofish_key_free(key);
}

void BM_TwofishGcryptDirect(benchmark::State &state) {
  twofish_key_free(twofish_key_create(kKey, 32));  // the same library initialisation
  gcry_cipher_hd_t hd;
  gcry_cipher_open(&hd, GCRY_CIPHER_TWOFISH, GCRY_CIPHER_MODE_ECB, 0);
  gcry_cipher_setkey(hd, kKey, 32);
  std::vector<unsigned char> buf(static_cast<size_t>(state.range(0)), 0x5A);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gcry_cipher_encrypt(hd, buf.data(), buf.size(), nullptr, 0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  gcry_cipher_close(hd);
}

// A media header (16 bytes), a small message (1 KiB) and a video frame (64 KiB).
BENCHMARK(BM_TwofishOurApi)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_TwofishGcryptDirect)->Arg(16)->Arg(1024)->Arg(65536);

}  // namespace
