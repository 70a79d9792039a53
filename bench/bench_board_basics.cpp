// Benchmarks of the board's checksums, digest, cipher and byte run-length coding, each over
// 1 MiB and reported in bytes per second beside its reference:
//
// - CRC-16 (augmented form, in calls of at most 65,535 bytes) and the word-wise CRC-32 over
//   the same 1 MiB, beside zlib's crc32;
// - SHA-1 and AES-128 (block by block, encryption and decryption) over 1 MiB, beside memcpy;
// - byte run-length encoding and decoding of 1 MiB of random data and of run-heavy data
//   (runs of 1 to 300 bytes), beside memcpy.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>
#include <zlib.h>

#include "board/util/u_aes.h"
#include "board/util/u_crc16.h"
#include "board/util/u_crcst.h"
#include "board/util/u_rle.h"
#include "board/util/u_sha1.h"

#include "bench_check.h"

namespace {

// Times checksum, digest, cipher and run-length routines over two shared 1 MiB buffers, one random
// and one made of runs. The buffers come from fixed seeds, so each run of the program works on the
// same bytes. Each benchmark fetches its buffer and tries its routine once before the loop, which
// keeps building and checking out of the time. Rates count the plain 1 MiB handled per iteration,
// so they can be read side by side. BENCHMARK_CAPTURE registers one function twice, for the two
// cipher directions or the two buffers.
constexpr size_t kBytes = 1 << 20;

// The buffer is built on the first call and kept until the program ends, so the returned reference
// stays valid. Callers share it and must not change it.
const std::vector<U8>& RandomData(void) {
  static const std::vector<U8> data = [] {
    std::vector<U8> bytes(kBytes);
    std::mt19937 random(1);
    for (U8& b : bytes) b = static_cast<U8>(random());
    return bytes;
  }();
  return data;
}

// Values come from only 16 choices, so about one run in sixteen repeats its neighbour's value and
// merges with it; a stretch of equal bytes can then exceed 300.
const std::vector<U8>& RunHeavyData(void) {
  static const std::vector<U8> data = [] {
    std::vector<U8> bytes;
    bytes.reserve(kBytes);
    std::mt19937 random(2);
    while (bytes.size() < kBytes) {
      size_t run = 1 + random() % 300;
      U8 value = static_cast<U8>(random() % 16);
      // The size test cuts the last run to fit: at 1,048,500 bytes, a run of 300 adds only 76.
      for (size_t i = 0; i < run && bytes.size() < kBytes; i++) bytes.push_back(value);
    }
    return bytes;
  }();
  return data;
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<U8>& in = RandomData();
  std::vector<U8> out(kBytes);
  memcpy(out.data(), in.data(), kBytes);
  BENCH_vRequire(BENCH_nBytesDiffer(out.data(), in.data(), kBytes) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(out.data(), in.data(), kBytes);
    // These two calls make the compiler assume the output is read, so it cannot drop the repeated
    // copy.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Memcpy);

void BM_Crc16(benchmark::State& state) {
  const std::vector<U8>& in = RandomData();
  {
    U16 crc = 0;
    U_CRC16_vCrc16(&crc, in.data(), 4096, FALSE);
    BENCH_vRequire(crc != 0, "the CRC-16 was not computed");
  }
  for (auto _ : state) {
    U16 crc = 0;
    // The length parameter is a U16, so 1 MiB goes in as 16 calls of 65,535 bytes and a last one
    // of 16. The crc variable carries the state from call to call.
    for (size_t at = 0; at < kBytes; at += 65535) {
      size_t n = kBytes - at < 65535 ? kBytes - at : 65535;
      U_CRC16_vCrc16(&crc, in.data() + at, static_cast<U16>(n), FALSE);
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Crc16);

void BM_Crc32Words(benchmark::State& state) {
  const std::vector<U8>& in = RandomData();
  // The routine takes U32 words, so the bytes are copied into a word vector, which also gives them
  // the right alignment.
  std::vector<U32> words(kBytes / 4);
  memcpy(words.data(), in.data(), kBytes);
  // The length counts words: 1,024 of them cover 4,096 bytes. A result equal to the start value
  // would mean that nothing was computed.
  BENCH_vRequire(U_CRCST_u32Calc(0xFFFFFFFF, words.data(), 1024) != 0xFFFFFFFF, "the CRC-32 was not computed");
  for (auto _ : state) {
    U32 crc = U_CRCST_u32Calc(0xFFFFFFFF, words.data(), static_cast<int>(words.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Crc32Words);

void BM_ZlibCrc32(benchmark::State& state) {
  const std::vector<U8>& in = RandomData();
  BENCH_vRequire(crc32(0L, in.data(), 4096) != 0, "zlib's CRC-32 was not computed");
  for (auto _ : state) {
    uLong crc = crc32(0L, in.data(), static_cast<uInt>(kBytes));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_ZlibCrc32);

void BM_Sha1(benchmark::State& state) {
  const std::vector<U8>& in = RandomData();
  {
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    U_SHA1_vInput(&ctx, in.data(), 4096);
    // 0x67452301 is SHA-1's initial first state word, so finding it unchanged means no block was
    // processed.
    BENCH_vRequire(!U_SHA1_bFinal(&ctx) && ctx.H[0] != 0x67452301u, "SHA-1 digested nothing");  // FALSE: finished
  }
  for (auto _ : state) {
    // Each iteration starts a new digest, because the final step closes the old one.
    SHA1_CTX ctx;
    U_SHA1_vReset(&ctx);
    U_SHA1_vInput(&ctx, in.data(), static_cast<U32>(kBytes));
    U_SHA1_bFinal(&ctx);
    benchmark::DoNotOptimize(ctx.H[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_Sha1);

void BM_Aes128(benchmark::State& state, bool decrypt) {
  const std::vector<U8>& in = RandomData();
  std::vector<U8> out(kBytes);
  U8 key[16];
  for (int i = 0; i < 16; i++) key[i] = static_cast<U8>(i);
  U32 rk[U_AES_MAX_SCHEDULE_WORDS];
  // Decryption needs its own key schedule. It is expanded once here, so the loop times the blocks
  // alone.
  int rounds = decrypt ? U_AES_nSetupDecrypt(rk, key, 128) : U_AES_nSetupEncrypt(rk, key, 128);
  if (decrypt) {
    U_AES_vDecrypt(rk, rounds, in.data(), out.data());
  } else {
    U_AES_vEncrypt(rk, rounds, in.data(), out.data());
  }
  BENCH_vRequire(rounds > 0 && BENCH_nBytesDiffer(out.data(), in.data(), 16) > 0, "AES left the block as it was");
  for (auto _ : state) {
    // The 65,536 blocks are independent, with no chaining. Decryption can run on the random bytes
    // directly, since any 16 bytes form a valid block.
    for (size_t at = 0; at < kBytes; at += 16) {
      if (decrypt) {
        U_AES_vDecrypt(rk, rounds, in.data() + at, out.data() + at);
      } else {
        U_AES_vEncrypt(rk, rounds, in.data() + at, out.data() + at);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK_CAPTURE(BM_Aes128, encrypt, false);
BENCHMARK_CAPTURE(BM_Aes128, decrypt, true);

// The data comes as a function, so a buffer is built when its benchmark runs and not at
// registration.
void BM_RleEncode(benchmark::State& state, const std::vector<U8>& (*data)(void)) {
  const std::vector<U8>& in = data();
  std::vector<U8> out(kBytes * 2 + 1);
  int n = U_RLE_Compress(in.data(), out.data(), static_cast<unsigned int>(kBytes));
  BENCH_vRequire(n > 0, "the run-length code is empty");
  for (auto _ : state) {
    n = U_RLE_Compress(in.data(), out.data(), static_cast<unsigned int>(kBytes));
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
  // n holds the code length of the last pass. A value above 100 means that the code is longer than
  // its input; 524,288 code bytes would give 50.
  state.counters["code_percent"] = 100.0 * n / kBytes;
}
BENCHMARK_CAPTURE(BM_RleEncode, random, RandomData);
BENCHMARK_CAPTURE(BM_RleEncode, runs, RunHeavyData);

void BM_RleDecode(benchmark::State& state, const std::vector<U8>& (*data)(void)) {
  const std::vector<U8>& in = data();
  std::vector<U8> code(kBytes * 2 + 1);
  int n = U_RLE_Compress(in.data(), code.data(), static_cast<unsigned int>(kBytes));
  std::vector<U8> out(kBytes);
  // The round trip must return the full length and the same bytes; the bytes are compared only
  // when the length is right.
  BENCH_vRequire(U_RLE_Uncompress(code.data(), out.data(), static_cast<unsigned int>(n), static_cast<unsigned int>(kBytes)) ==
                         static_cast<int>(kBytes) &&
                     BENCH_nBytesDiffer(out.data(), in.data(), kBytes) == 0,
                 "the run-length code did not decode to its input");
  for (auto _ : state) {
    int length = U_RLE_Uncompress(code.data(), out.data(), static_cast<unsigned int>(n), static_cast<unsigned int>(kBytes));
    benchmark::DoNotOptimize(length);
    benchmark::ClobberMemory();
  }
  // The rate counts decoded bytes, not code bytes, so it compares directly with encoding and
  // memcpy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}
BENCHMARK_CAPTURE(BM_RleDecode, random, RandomData);
BENCHMARK_CAPTURE(BM_RleDecode, runs, RunHeavyData);

}  // namespace
