/*
 * Builds inputs for three sonar fuzz targets. Front-end seeds pair an encoded command with the
 * block the simulated device returns for it, or with made-up bytes or none. Column seeds are a
 * settings header and samples, and ping settings seeds are chains of five-byte change records. The
 * device is shared state: each exchange writes its command before reading, and the block function
 * resets the device at its start and end.
 */
#include "support/sonar_fuzz_seeds.h"

#include <cstring>
#include <string>

#include "sonar/frontend/sonar_dev.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_detect.h"
#include "sonar/frontend/s_multi_tx.h"

namespace {

// Goes through the encoder, so the seed holds the wire form and not the memory layout of the
// structure.
std::string s_Command(const MULTI_TX& command) {
  U8 wire[MULTI_TX_WIRE_SIZE];
  S_MULTI_TX_vEncode(&command, wire);
  return std::string(reinterpret_cast<const char*>(wire), sizeof wire);
}

// The command and what the simulated front end answers to it (at most `asked` bytes).
std::string s_Exchange(const std::string& command, size_t asked) {
  SONAR_DEV_sWriteCommand(command.data(), command.size());
  std::string block(asked, '\0');
  ssize_t got = SONAR_DEV_sReadPing(block.data(), asked);
  // A failed read leaves the command alone in the seed; a short one keeps just the bytes received.
  block.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return command + block;
}

}  // namespace

std::vector<FuzzSeed> TEST_FrontendBlockSeeds(void) {
  SONAR_DEV_vReset();
  SONAR_DEV_vSetRealtime(FALSE);
  // The scene is set after the reset, which would otherwise discard it, and before the first
  // exchange.
  SONAR_DEV_bSceneFromString("depth 1\nnoise 8 4\nfish 0.5 2\nseed 3\n");
  std::vector<FuzzSeed> seeds;

  MULTI_TX c{};
  S_COPROC_vBuildTxSequence200kHzParLF(&c, 12, 2, 60, 200, TXPOWER_MED, 8, 1, 40, 83, TXPOWER_HI, FALSE, 0, 200, 83);
  seeds.push_back({"par_lf", s_Exchange(s_Command(c), 2000)});

  // Clears the structure before each builder, so fields that a builder leaves alone do not carry
  // over from the previous command.
  c = MULTI_TX{};
  S_COPROC_vBuildTxSequence200kHzAltLF(&c, 20, TXPOWER_HI, 1, 30, 200, 6, TXPOWER_MED, 3, 20, 50, FALSE, 0, 200, 50);
  seeds.push_back({"alt_lf", s_Exchange(s_Command(c), 2000)});

  c = MULTI_TX{};
  S_COPROC_vBuildTxSequence200kHzParHighFrequency(&c, 9, TXPOWER_MED, 1, 30, 200, 15, TXPOWER_HI, 2, 50, 455, FALSE, 200);
  seeds.push_back({"par_high", s_Exchange(s_Command(c), 2000)});

  // The side-scan cycle's own: both sides alone, and alternating 2D beams beside the sides.
  c = MULTI_TX{};
  S_COPROC_vBuildSingleBeamSSPing455kHzLR(&c, 3, 15, TXPOWER_HI, 2, 60, 462, FALSE);
  seeds.push_back({"side_only", s_Exchange(s_Command(c), 2000)});
  c = MULTI_TX{};
  S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(&c, 9, TXPOWER_MED, 1, 30, 200, 6, TXPOWER_MED, 2, 30, 83, 15,
                                                       TXPOWER_HI, 2, 50, 462, FALSE, 200, 83);
  seeds.push_back({"alt_lf_par_high", s_Exchange(s_Command(c), 2000)});

  U8 detect[MULTI_TX_WIRE_SIZE] = {};
  S_DETECT_vWriteCommand(detect);
  std::string detectCommand(reinterpret_cast<const char*>(detect), sizeof detect);
  seeds.push_back({"detect", s_Exchange(detectCommand, 924)});
  // The same detection command again, but with the answer limited to 100 bytes instead of 924.
  seeds.push_back({"detect_short", s_Exchange(detectCommand, 100)});

  // A command that asks for more than any buffer, with a few bytes of block behind it.
  c = MULTI_TX{};
  S_COPROC_vBuildTxSequence200kHz(&c, 10, TXPOWER_LOW, 0, 0xFFFFFFFF, 200, FALSE, 200);
  // Raises the noise count to its 16-bit maximum beside a sample count of 0xFFFFFFFF. This command
  // is never sent to the device; the bytes behind it are made up.
  c.MultiSonar[0].u16NoiseSamples = 0xFFFF;
  std::string huge = s_Command(c);
  std::string garbage;
  // A fixed formula keeps the seed identical from run to run: 11, 84, 157, 230, then 303 wraps to
  // 47.
  for (int i = 0; i < 200; i++) garbage += static_cast<char>((i * 73 + 11) & 0xFF);
  seeds.push_back({"huge_counts", huge + garbage});
  seeds.push_back({"no_block", huge});
  // Leaves no scene behind for whoever uses the device next.
  SONAR_DEV_vReset();
  return seeds;
}

namespace {

// The header of fuzz_sonar_column, little-endian, then the samples.
std::string s_SonarColumnSeed(U32 n, U32 e, U32 m, U8 flags, U8 sens, U8 gamma, U8 contrast, U8 mode, U8 level,
                              S8 gain, U32 bottom, U32 upper, U32 lower, U8 next, const std::string& samples,
                              U8 beam = 1, U8 accMode = 0) {
  std::string b;
  // Writes the low bytes of v, lowest first, and drops the rest: 70000 in four bytes is 70 11 01
  // 00, while in two it would shrink to 4464.
  auto put = [&b](U32 v, int bytes) {
    for (int i = 0; i < bytes; i++) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(n, 4);
  put(e, 4);
  put(m, 2);
  for (U8 v : {flags, sens, gamma, contrast, mode, level}) put(v, 1);
  // Goes through U8 to store the sign as two's complement: -10 becomes F6.
  put(static_cast<U8>(gain), 1);
  put(bottom, 2);
  put(upper, 2);
  put(lower, 2);
  put(next, 1);
  put(beam, 1);
  put(accMode, 1);
  return b + samples;
}

}  // namespace

std::vector<FuzzSeed> TEST_SonarColumnSeeds(void) {
  std::string ramp;
  // The low byte of i * 7 wraps: 252 at i = 36 is followed by 3.
  for (int i = 0; i < 3000; i++) ramp.push_back(static_cast<char>(i * 7));
  // The cases vary the three sizes against each other and against the samples present: "stretch"
  // has two samples for m = 4, "no-input" has none for m = 600. Sample text given as a literal
  // ends at its first NUL, so a zero sample needs a std::string with an explicit length.
  return {
      {"stretch", s_SonarColumnSeed(2, 2, 4, 0, 10, 20, 10, 0, 0, 0, 0, 3, 0, 0, "\x64\xC8")},
      {"shrink-wide-bins", s_SonarColumnSeed(3000, 3000, 10, 0, 10, 20, 10, 2, 0, -10, 5, 9, 0, 255, ramp)},
      {"no-input", s_SonarColumnSeed(0, 0, 600, 3, 120, 10, 4, 4, 0, 10, 300, 599, 300, 1, "")},
      {"side-dynamic", s_SonarColumnSeed(600, 400, 600, 4, 30, 15, 10, 4, 74, 0, 0, 599, 0, 100, ramp.substr(0, 600))},
      {"high-sensitivity", s_SonarColumnSeed(1000, 70000, 1024, 0, 200, 255, 255, 1, 140, 127, 0, 599, 0, 2, ramp)},
      {"beam-255-forced", s_SonarColumnSeed(600, 600, 600, 0, 10, 20, 10, 0, 0, 0, 1600, 599, 0, 0,
                                            ramp.substr(0, 600), 255, 1)},
      {"overwrite-one-too-many", s_SonarColumnSeed(3000, 0xFFFFFFFFu, 1024, 3, 10, 10, 10, 4, 0, 0, 1599, 10, 20, 9,
                                                   ramp, 3, 6)},
  };
}

const std::vector<const char*>& TEST_PingSettingItems(void) {
  // A record stores a position in this list, so inserting or reordering entries changes what saved
  // inputs mean. The index is one byte, which limits the list to 256 entries.
  static const std::vector<const char*> items = {
      "SSTP", "SSTC", "SRPS", "SUDP", "YSIO", "YSPL", "SSPS", "YSPS", "ENPM", "YMDI", "STVG", "SISF", "YJIG",
      "YSNF", "YSIA", "SLFD", "SSCG", "SCTL", "SCTU", "SC2L", "SC2U", "SC4L", "SC4U", "SC8L", "SC8U", "SC1L",
      "SC1U", "SCBL", "SCBU", "SCEL", "SCEU", "SCFL", "SCFU", "SCAL", "SCAU", "ELPM", "ECPM", "SSSR", "YMSS",
      "MSSS", "YBMT", "CSRE", "YMSD", "CLDC", "YSLD", "SSMD", "YHBT", "MHBT", "SDIF", "SSIF", "YDIF", "YSIF",
      "SSES", "SCLL", "SCLU", "SCML", "SCMU", "SCHL", "SCHU", "SSSV", "YCFT", "CVEW", "YSWA", "SSEN", "CCST",
      "CPSP", "SSTS", "YICA", "SICA"};
  return items;
}

namespace {

// One record: the item's index in TEST_PingSettingItems and the value, little-endian.
std::string s_Notice(const char* id, U32 value) {
  // Looks the item up by name and writes its position and value: SSTC with 0x1FF gives 01 FF 01 00
  // 00. A name that is not in the list silently yields index 0, which is SSTP, so check the
  // spelling of new seeds.
  const std::vector<const char*>& items = TEST_PingSettingItems();
  U8 index = 0;
  for (size_t k = 0; k < items.size(); k++) {
    if (std::string(items[k]) == id) index = static_cast<U8>(k);
  }
  std::string b(1, static_cast<char>(index));
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return b;
}

// Gives the bit pattern, not the rounded number: 1.125f becomes 0x3F900000.
U32 s_FloatBits(float f) {
  U32 v;
  memcpy(&v, &f, 4);
  return v;
}

}  // namespace

std::vector<FuzzSeed> TEST_PingSettingsSeeds(void) {
  // Records are joined in the order they are to be read, so a later one can change an item set
  // earlier, as SSEN does with 0 and then 1. The value 0x7FC00001 is a NaN written directly as
  // bits.
  return {
      {"depths", s_Notice("SUDP", 10) + s_Notice("SSMD", s_FloatBits(1e30f)) + s_Notice("SSMD", 0x7FC00001) +
                     s_Notice("YSLD", s_FloatBits(-3.0f))},
      {"chirp_limits", s_Notice("SSTS", 15) + s_Notice("SCHL", 100) + s_Notice("SCMU", 200) +
                           s_Notice("SC1L", s_FloatBits(1.125f)) + s_Notice("SCAU", 0xFFFFFFFF)},
      {"run_states", s_Notice("CCST", 3) + s_Notice("SSEN", 0) + s_Notice("SSEN", 1) + s_Notice("CPSP", 8) +
                         s_Notice("CPSP", 12)},
      {"views", s_Notice("YSWA", 1) + s_Notice("SSSV", 0) + s_Notice("CVEW", 32) + s_Notice("YCFT", 2)},
      {"transducers", s_Notice("SSTS", 33) + s_Notice("SSTP", 9) + s_Notice("SSTC", 0x1FF) +
                          s_Notice("SSTS", 0xFFFFFFFF) + s_Notice("SICA", 1)},
      {"masks", s_Notice("ELPM", 0) + s_Notice("ECPM", 1) + s_Notice("ENPM", 0xF) + s_Notice("YJIG", 1)},
  };
}
