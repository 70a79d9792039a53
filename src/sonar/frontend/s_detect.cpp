/*
 * Decides whether a transducer is connected, taking the first evidence found: the start option,
 * then the configured transducer, then up to ten test pings. Each ping refills the shared transfer
 * block, checks the thermistor input and, failing that, compares the mean echo with the mean
 * noise. Measuring goes through the demultiplexer into two file-wide buffers, so two measurements
 * must not run at once. The front end is initialised before any answer is given.
 */
#include "sonar/frontend/s_detect.h"

#include <algorithm>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_transducer.h"

namespace {

constexpr U32 DETECT_SAMPLES = 32;
constexpr U32 DETECT_NOISE = 256;
constexpr U32 DETECT_PINGS = 10;
constexpr U32 DETECT_PASSES_NEEDED = 6;
constexpr U32 DETECT_PUBLISHED = 5;
constexpr U32 SDET_DEFAULT = 32;
constexpr U32 THERMISTOR_LIMIT = 64767;
constexpr FOURCHARID DET_ITEMS[DETECT_PUBLISHED] = {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"),
                                                    FCID("DET5")};

U8 au8NoiseData[DETECT_NOISE];
U8 au8SampleData[DETECT_SAMPLES];

// The bytes of the detection command that are set, with their values: one 200 kHz pulse of
// 10 cycles at low power on receiver 1, 32 samples behind 256 noise values, one sequence.
struct COMMAND_BYTE {
  U8 offset;
  U8 value;
};
constexpr COMMAND_BYTE DETECT_COMMAND[] = {
    {0, 0},    {1, 0xC8}, {2, 0x00}, {3, 0xC8}, {4, 0x00}, {5, 0x0A}, {6, 0x00}, {7, 2},     {8, 1},
    {9, 50},   {12, 0},   {13, 0},   {16, 0},   {17, 0},   {18, 3},   {19, 0},   {20, 50},  {23, 0},
    {24, 0},   {27, 0},   {28, 0},   {29, 3},   {30, 0},   {31, 50},  {33, 1},   {34, 0},   {35, 0},
    {36, 0},   {37, 1},   {38, 0},   {39, 0},   {40, 0},   {43, 0},   {45, 0x20}, {46, 0},  {47, 0},
    {48, 0},   {49, 0x00}, {50, 0x01}, {51, 0xFC}, {52, 1},  {53, 0xF5}, {54, 1},  {116, 1}};

U32 s_u32Mean(const U8* values, U32 count) {
  if (count == 0) return 0;
  U32 sum = 0;
  for (U32 i = 0; i < count; i++) sum += values[i];
  return (sum / count) & 0xFF;
}

// "SSTS" 0 names no transducer (the ids start at 1): nothing is configured, so the front end
// is probed rather than a transducer taken as fitted.
bool s_bNoTransducerSelected(void) {
  U32 selected = 0;
  BOOLEAN valid = FALSE;
  // A missing or invalid item yields false, so a non-default transducer then still counts as
  // connected.
  return H_DATABASE_bFetchU32(FCID("SSTS"), &selected, &valid, nullptr) && valid && selected == 0;
}

}  // namespace

void S_DETECT_vWriteCommand(U8* pau8Block) {
  for (const COMMAND_BYTE& b : DETECT_COMMAND) pau8Block[b.offset] = b.value;
}

void S_DETECT_vMeasure(const U8* pau8Block, S32* ps32Energy, S32* ps32Noise) {
  TX_SEQUENCE echo{};
  TX_SEQUENCE copy{};
  U8* data = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(pau8Block, &echo, &data);
  S_COPROC_vCopyAndConvertEndianTxSequence(&echo, &copy);
  // The counts come from the echo in the block, so they are capped to the sizes of the two static
  // buffers before values are copied.
  U32 n = std::min<U32>(copy.u32Samples, DETECT_SAMPLES);
  U32 m = std::min<U32>(copy.u16NoiseSamples, DETECT_NOISE);
  S_DEMULTIPLEX_vGetExtractRxData(data, 0, static_cast<U16>(m), n, au8NoiseData, au8SampleData);
  *ps32Noise = static_cast<S32>(s_u32Mean(au8NoiseData, m));
  *ps32Energy = static_cast<S32>(s_u32Mean(au8SampleData, n));
}

S32 S_DETECT_s32Value(S32 s32Difference) { return s32Difference * 90 / 256; }

BOOLEAN S_DETECT_bTransducerConnected(void) {
  H_COPROC_vInitialize();
  // The start option "fake_transducer" stands for a connected transducer: the front end is
  // made ready and no test ping is sent.
  if (opt_fake_transducer) return TRUE;
  log_me("[%d]%s: in here", __LINE__, "S_DETECT_bTransducerConnected");
  if (!S_TRANSDUCER_bIsDefaultTransducer() && !s_bNoTransducerSelected()) {
    log_me("[%d]%s: transducer detected (not default)", __LINE__, "S_DETECT_bTransducerConnected");
    return TRUE;
  }
  // Clears the results of an earlier run, since a thermistor reading can end the loop before all
  // five are written again.
  for (FOURCHARID id : DET_ITEMS) H_DATABASE_bUpdateValueU32(id, 0, P_NORMAL);
  U32 sdet = 0;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("SDET"), &sdet, &valid, nullptr) || sdet == 0) {
    sdet = SDET_DEFAULT;
    H_DATABASE_bUpdateValueU32(FCID("SDET"), sdet, P_NORMAL);
  }
  // Turns the setting back into a raw difference: the default 32 gives 8192 / 90 = 91. A
  // difference of exactly 91 passes although its published value is 8190 / 256 = 31.
  const S32 threshold = static_cast<S32>(static_cast<U64>(sdet) * 256 / 90);
  U8* block = gpu8NonCachedDataBlock;
  if (block == nullptr) return FALSE;

  // Reads the block first because the command sets only some of its 117 bytes; the rest go back to
  // the front end as they were received.
  H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
  S_DETECT_vWriteCommand(block);
  H_COPROC_s32Transfer(block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  // This block is not measured; the first receive in the loop overwrites it.
  H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);

  U32 passes = 0;
  // Stops at the sixth pass, so success by echo alone needs at least six pings. After five misses
  // the echoes can no longer succeed, but the thermistor still can on the remaining pings.
  for (U32 attempt = 0; attempt < DETECT_PINGS && passes < DETECT_PASSES_NEEDED; attempt++) {
    H_COPROC_s32Transfer(block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
    U32 thermistor = 0;
    if (H_DATABASE_bFetchU32(FCID("AD02"), &thermistor, &valid, nullptr) && thermistor <= THERMISTOR_LIMIT) {
      log_me("[%d]%s: transducer detected (thermister)", __LINE__, "S_DETECT_bTransducerConnected");
      return TRUE;
    }
    S32 energy = 0;
    S32 noise = 0;
    S_DETECT_vMeasure(block, &energy, &noise);
    S32 value = S_DETECT_s32Value(energy - noise);
    if (attempt < DETECT_PUBLISHED) H_DATABASE_bUpdateValueU32(DET_ITEMS[attempt], static_cast<U32>(value), P_NORMAL);
    log_me("attempt #%d ping_energy %d noise measure %d calc value %d", static_cast<int>(attempt), energy, noise, value);
    if (energy - noise >= threshold) passes++;
  }
  return passes >= DETECT_PASSES_NEEDED ? TRUE : FALSE;
}
