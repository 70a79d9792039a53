// The sonar front end's per-ping work: de-interleaving the three channels of a full receive
// block (71,000 samples behind 20 noise values each) beside a memcpy of the block's 213,120
// bytes (the reference); every transmit-sequence builder; one ping of 20,000 samples made by
// the host's simulated front end (the stand-in's own cost, not the unit's).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "sonar/frontend/sonar_dev.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_multi_tx.h"

#include "bench_check.h"

namespace {

// Times the sonar front end's per-ping steps: splitting a receive block into channels, building
// and encoding a transmit sequence, and reading a simulated ping. The memcpy of an equally large
// block gives the floor against which the splitting is judged. The builder benchmarks all go
// through s_vBuilder, which takes a lambda with fixed arguments and times clear, build and encode
// together. The simulated ping follows the whole path: a sequence is built, encoded and written to
// the device, and blocks are then read back.
constexpr U32 SAMPLES = 71000;
constexpr U16 NOISE = 20;
// Three channels of 71,020 values make 213,060 bytes, and the offset in front of the data brings
// the block to 213,120.
constexpr size_t BLOCK = RX_BLOCK_DATA_OFFSET + RX_CHANNELS * (SAMPLES + NOISE);

void BM_MemcpyBlock(benchmark::State& state) {
  // The source holds 7 and the target starts at 0, so the comparison below fails unless the copy
  // took place.
  std::vector<U8> from(BLOCK, 7), to(BLOCK);
  memcpy(to.data(), from.data(), BLOCK);
  BENCH_vRequire(BENCH_nBytesDiffer(to.data(), from.data(), BLOCK) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(to.data(), from.data(), BLOCK);
    benchmark::DoNotOptimize(to.data());
    // Makes the compiler treat the copied bytes as observed; otherwise it could drop copies that
    // repeat the same result.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BLOCK);
}
BENCHMARK(BM_MemcpyBlock);

void BM_DeinterleaveThreeChannels(benchmark::State& state) {
  std::vector<U8> block(BLOCK);
  // The pattern counts from 0 to 255 and starts again, so neighbouring bytes, which belong to
  // different channels, differ.
  for (size_t i = 0; i < BLOCK; i++) block[i] = static_cast<U8>(i);
  std::vector<U8> noise(NOISE), samples(SAMPLES);
  S_DEMULTIPLEX_vGetExtractRxData(block.data() + RX_BLOCK_DATA_OFFSET, 1, NOISE, SAMPLES, noise.data(), samples.data());
  BENCH_vRequire(BENCH_nNonZero(samples.data(), samples.size()) > 0, "the channel's samples were not extracted");
  for (auto _ : state) {
    // One iteration extracts all the channels from the same block into the same two buffers, each
    // pass overwriting the last.
    for (U8 c = 0; c < RX_CHANNELS; c++) {
      S_DEMULTIPLEX_vGetExtractRxData(block.data() + RX_BLOCK_DATA_OFFSET, c, NOISE, SAMPLES, noise.data(),
                                      samples.data());
      benchmark::DoNotOptimize(samples.data());
    }
  }
  // Counts the block once, not once per channel, so the rate can be set beside that of
  // BM_MemcpyBlock.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BLOCK);
}
BENCHMARK(BM_DeinterleaveThreeChannels);

// A fixed range source, so that a build does not depend on settings held elsewhere.
U32 s_u32Feet(void) { return 100; }

// The builders take different argument lists; each lambda binds its own and leaves only the
// sequence to fill. The range source is set before the first build, and the encoded bytes are
// checked once before timing.
template <typename BUILD>
void s_vBuilder(benchmark::State& state, BUILD build) {
  S_COPROC_vSetLowerRangeSource(s_u32Feet);
  MULTI_TX c{};
  U8 wire[MULTI_TX_WIRE_SIZE] = {};
  build(&c);
  S_MULTI_TX_vEncode(&c, wire);
  BENCH_vRequire(BENCH_nNonZero(wire, sizeof wire) > 0, "the builder encoded an empty sequence");
  for (auto _ : state) {
    // Each build starts from the same empty sequence as the first, so nothing left by the previous
    // iteration can change the work. The clearing is part of the measured time.
    memset(&c, 0, sizeof c);
    build(&c);
    S_MULTI_TX_vEncode(&c, wire);
    benchmark::DoNotOptimize(wire);
  }
}

void BM_BuildSingleDown(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildTxSequenceForSingleDown(c, 10, TXPOWER_LOW, 3, 2000, 200, 1, FALSE, 0, 200); });
}
void BM_Build200kHzParLF(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzParLF(c, 12, 2, 3000, 200, TXPOWER_MED, 8, 1, 1000, 83, TXPOWER_HI, FALSE, 0, 200, 83);
  });
}
void BM_Build200kHz(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildTxSequence200kHz(c, 12, TXPOWER_MED, 1, 3000, 200, FALSE, 200); });
}
void BM_Build200kHzParDIFrequency(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 14, TXPOWER_LOW, 2, 4000, 455, FALSE, 200);
  });
}
// The arguments come in three groups of five, each with its own values. The closing 200 and 455
// repeat the last value of the first two groups, so change them together.
void BM_Build200kHzAlt455kHzParDIFrequency(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 455, 14,
                                                           TXPOWER_LOW, 2, 4000, 800, FALSE, 200, 455);
  });
}
void BM_Build200kHzAlt83And50kHzParDIFrequency(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 83,
                                                               14, TXPOWER_LOW, 2, 4000, 800, FALSE, 200, 83);
  });
}
void BM_Build200kHzAltDownLookingPing(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(c, 9, TXPOWER_MED, 1, 1500, 200, 11, TXPOWER_HI, 1, 900, 455, FALSE,
                                                      200, 455);
  });
}
void BM_BuildSingleBeamDIPing(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildSingleBeamDIPing(c, BEAM_DI, 14, TXPOWER_LOW, 2, 4000, 800, FALSE); });
}
void BM_Build200kHzAltLF(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAltLF(c, 20, TXPOWER_HI, 1, 2500, 200, 6, TXPOWER_MED, 3, 1200, 50, FALSE, 0, 200, 50);
  });
}
void BM_Build200kHzParHighFrequency(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzParHighFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 15, TXPOWER_HI, 2, 5000, 455, FALSE, 200);
  });
}
void BM_Build200kHzAltLFParHighFrequency(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) {
    S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(c, 9, TXPOWER_MED, 1, 1500, 200, 6, TXPOWER_LOW, 3, 1200, 50, 15,
                                                         TXPOWER_HI, 2, 5000, 455, FALSE, 200, 50);
  });
}
void BM_BuildSingleBeamSSPing455kHzLR(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(c, BEAM_SI_LEFT, 15, TXPOWER_MED, 1, 5000, 455, FALSE); });
}
// Takes the same values as the benchmark above, apart from the final flag this builder lacks, so
// the two times compare the builders alone.
void BM_BuildSingleBeamMSSPing455kHzLR(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildSingleBeamMSSPing455kHzLR(c, BEAM_SI_LEFT, 15, TXPOWER_MED, 1, 5000, 455); });
}
void BM_BuildTxSequenceForDISonarTest(benchmark::State& s) {
  s_vBuilder(s, [](MULTI_TX* c) { S_COPROC_vBuildTxSequenceForDISonarTest(c, 15, TXPOWER_MED, 1, 5000, 455, 2, FALSE, 4); });
}
// A benchmark runs only if it is registered here, so a new builder needs its line as well as its
// function.
BENCHMARK(BM_BuildSingleDown);
BENCHMARK(BM_Build200kHzParLF);
BENCHMARK(BM_Build200kHz);
BENCHMARK(BM_Build200kHzParDIFrequency);
BENCHMARK(BM_Build200kHzAlt455kHzParDIFrequency);
BENCHMARK(BM_Build200kHzAlt83And50kHzParDIFrequency);
BENCHMARK(BM_Build200kHzAltDownLookingPing);
BENCHMARK(BM_BuildSingleBeamDIPing);
BENCHMARK(BM_Build200kHzAltLF);
BENCHMARK(BM_Build200kHzParHighFrequency);
BENCHMARK(BM_Build200kHzAltLFParHighFrequency);
BENCHMARK(BM_BuildSingleBeamSSPing455kHzLR);
BENCHMARK(BM_BuildSingleBeamMSSPing455kHzLR);
BENCHMARK(BM_BuildTxSequenceForDISonarTest);

void BM_SimulatedPing20000(benchmark::State& state) {
  // The reset comes first, so that it cannot undo the realtime flag and the scene set after it.
  SONAR_DEV_vReset();
  SONAR_DEV_vSetRealtime(FALSE);
  SONAR_DEV_bSceneFromString("depth 8.5\nfish 3 2\nfish 5.5 1\n");
  MULTI_TX c{};
  S_COPROC_vSetLowerRangeSource(s_u32Feet);
  // The same builder as in BM_Build200kHz, but with 20000 where that one passes 3000.
  S_COPROC_vBuildTxSequence200kHz(&c, 12, TXPOWER_MED, 1, 20000, 200, FALSE, 200);
  U8 wire[MULTI_TX_WIRE_SIZE];
  S_MULTI_TX_vEncode(&c, wire);
  // The sequence is written once; the reads in the loop all rely on it and send no further
  // command.
  SONAR_DEV_sWriteCommand(wire, sizeof wire);
  std::vector<U8> block(COPROC_TRANSFER_BYTES);
  // A positive return alone would not show that data arrived, so the block, which starts as zeros,
  // is searched for a non-zero byte too.
  BENCH_vRequire(SONAR_DEV_sReadPing(block.data(), block.size()) > 0 && BENCH_nNonZero(block.data(), block.size()) > 0,
                 "the simulated ping delivered nothing");
  for (auto _ : state)
 benchmark::DoNotOptimize(SONAR_DEV_sReadPing(block.data(), block.size()));
}
BENCHMARK(BM_SimulatedPing20000);

}  // namespace
