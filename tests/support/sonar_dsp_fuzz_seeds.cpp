/*
 * Builds inputs for two fuzz targets. The depth chain seeds are pings, each a 24-byte
 * little-endian header and its samples, taken from the simulated front end, from fSynthesizeReturn
 * or from deliberately contradictory headers. The replay seeds are a small big-endian index and
 * recording. The front end keeps its state between calls, so the depth chain function resets it
 * before and after setting its scene.
 */
#include "support/sonar_dsp_fuzz_seeds.h"

#include <cstring>
#include <string>

#include "sonar/frontend/sonar_dev.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_multi_tx.h"
#include "sonar/frontend/s_synthsim.h"

namespace {

void put32(std::string& b, U32 v) {
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One ping of fuzz_depth_chain: the 24-byte header, then the samples.
std::string ping(U8 beam, U8 transducer, U32 period, U32 frequency, float offset, U32 nf, const std::string& samples,
                 U32 count = 0xFFFFFFFF) {
  // The default count stands for the real number of samples. Another count makes the header
  // disagree with the data, but 0xFFFFFFFF itself cannot be announced this way.
  std::string b;
  b.push_back(static_cast<char>(beam));
  b.push_back(static_cast<char>(transducer));
  b.push_back(8);
  b.push_back(12);
  put32(b, period);
  put32(b, frequency);
  U32 bits = 0;
  memcpy(&bits, &offset, 4);
  put32(b, bits);
  put32(b, count == 0xFFFFFFFF ? static_cast<U32>(samples.size()) : count);
  put32(b, nf);
  return b + samples;
}

// Channel c's echo samples of one ping of the host front end for a 200 + 83 kHz command.
std::string frontEndSamples(U32 channel, U32 samples) {
  MULTI_TX c{};
  S_COPROC_vBuildTxSequence200kHzParLF(&c, 12, 1, samples, 200, TXPOWER_MED, 8, 2, samples, 83, TXPOWER_MED, FALSE, 236,
                                       200, 83);
  U8 wire[MULTI_TX_WIRE_SIZE];
  S_MULTI_TX_vEncode(&c, wire);
  SONAR_DEV_sWriteCommand(wire, sizeof wire);
  // Room for three interleaved channels with 64 samples to spare, which covers the 50 skipped
  // values: for 400 samples, k runs from 50 to 449, below 464.
  std::string block(RX_BLOCK_DATA_OFFSET + 3 * (samples + 64), '\0');
  const ssize_t got = SONAR_DEV_sReadPing(block.data(), block.size());
  std::string out;
  // Noise values first (at most 50), then the echo; value k of channel c at 60 + 3k + c.
  for (U32 k = 0; RX_BLOCK_DATA_OFFSET + 3 * k + channel < static_cast<size_t>(got > 0 ? got : 0) && out.size() < samples; k++)
    if (k >= 50) out.push_back(block[RX_BLOCK_DATA_OFFSET + 3 * k + channel]);
  // Empty when the read fails, and shorter than asked when the block ends early.
  return out;
}

}  // namespace

std::vector<FuzzSeed> TEST_DepthChainSeeds(void) {
  std::vector<FuzzSeed> seeds;
  SONAR_DEV_vReset();
  SONAR_DEV_vSetRealtime(FALSE);
  SONAR_DEV_bSceneFromString("depth 3\nhardness 200\nfish 1.5 2\nseed 5\n");
  std::string front;
  // Even pings use beam 1 at 200 kHz with channel 1, odd ones beam 0 at 83 kHz with channel 0.
  for (int k = 0; k < 6; k++) front += ping(k % 2 == 0 ? 1 : 0, 15, 26, k % 2 == 0 ? 200000 : 83000, 0.0f, 25, frontEndSamples(k % 2 == 0 ? 1 : 0, 400));
  seeds.push_back({"front-end-3m", front});
  SONAR_DEV_vReset();
  // Pings of the simulator's scene, beams 1, 0 and 3.
  std::string scene;
  // Both buffers are reused for every beam; the descriptor only points into them, so the samples
  // are copied into the seed before the next round.
  std::string raw(2048, '\0'), tvg(2048, '\0');
  const BEAM beams[3] = {1, 0, 3};
  for (BEAM b : beams) {
    PING_DESCRIPTOR d{};
    d.Beam = b;
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = b == 1 ? 200000 : b == 0 ? 83000 : 455000;
    d.pu8RawSonarData = reinterpret_cast<U8*>(raw.data());
    d.pu8TvgdData = reinterpret_cast<U8*>(tvg.data());
    fSynthesizeReturn(&d);
    // Beam 3 of the simulator is written as 4 in the header. Of the 2048 bytes, the first 1200 are
    // kept.
    scene += ping(b == 3 ? 4 : b, 15, 26, d.u32TransmitFrequencyHertz, 0.0f, 25, raw.substr(0, 1200));
  }
  seeds.push_back({"scene", scene});
  // Hostile headers: period 0, a huge count with few samples, NaN offset, a huge noise filter.
  std::string hostile = ping(1, 15, 0, 200000, 0.0f, 25, std::string(64, '\x90'));
  // Announces 0xFFFFFFFE samples while 400 follow; the next ping announces 71001 with 64.
  hostile += ping(0, 8, 26, 50000, 1e30f, 0xFFFFFFFF, std::string(400, '\xC8'), 0xFFFFFFFF - 1);
  hostile += ping(2, 26, 1, 455000, __builtin_nanf(""), 125, std::string(64, '\xFF'), 71001);
  seeds.push_back({"hostile", hostile});
  return seeds;
}

std::vector<FuzzSeed> TEST_SynthsimReplaySeeds(void) {
  auto be32 = [](std::string& b, U32 v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
  };
  // A record is a 23-byte header and then count samples of one value, so record(1, 60, 40) is 83
  // bytes long.
  auto record = [&](U8 beam, U32 count, U8 fill) {
    std::string r(1, static_cast<char>(beam));
    be32(r, 200000);
    be32(r, 0);
    be32(r, 0);
    r.push_back(20);
    r.push_back(2);
    be32(r, count);
    be32(r, 26);
    return r + std::string(count, static_cast<char>(fill));
  };
  auto seed = [&](const std::vector<U32>& offsets, const std::string& son) {
    std::string idx;
    for (U32 o : offsets) be32(idx, o);
    std::string b;
    // The prefix is the index size in bytes, not entries, and is little-endian unlike the rest:
    // two offsets give 08 00.
    b.push_back(static_cast<char>(idx.size() & 0xFF));
    b.push_back(static_cast<char>(idx.size() >> 8));
    return b + idx + son;
  };
  const std::string a = record(1, 60, 40), b = record(3, 30, 90);
  std::vector<FuzzSeed> seeds;
  // The second offset is the length of the first record, 83, which is where the second one starts.
  seeds.push_back({"two-records", seed({0, static_cast<U32>(a.size())}, a + b)});
  // Keeps the 23 header bytes and 17 of the 60 announced samples; both offsets point at this
  // record.
  seeds.push_back({"truncated", seed({0, 0}, a.substr(0, 40))});
  // Two offsets lie beyond the 83 bytes, and offset 1 starts inside the record's header.
  seeds.push_back({"offsets-past-the-end", seed({5000, 0xFFFFFFFF, 1}, a)});
  seeds.push_back({"empty-index", seed({}, a)});
  return seeds;
}
