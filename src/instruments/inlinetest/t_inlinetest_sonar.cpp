// The in-line sonar tests: one test ping through the front end, test 7's evaluation of the
// strongest echo, its depth and the noise against a beam row's limits, and test 21's raw
// samples for tuning.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/gen/service_tables.h"
#include "board/host/areas/instruments_host.h"
#include "instruments/instruments_seams.h"
#include "core/service/log_me.h"
#include "instruments/inlinetest/t_inlinetest.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_multi_tx.h"

// Runs one sonar ping at a time through the coprocessor and judges the samples that come back.
// Starting a test copies the caller's limits into the current beam row and starts a timer; ticks
// then ping and evaluate until there is a pass or a fail, and the tick after that sends the result
// text once. Tuning uses the same ping but returns samples as text instead of a verdict. Both
// paths share the two sample buffers and the current beam index, which must be set before a ping
// because the frequency, receiver and bandwidth are read from that row.
const INLINETEST_BEAM_ROW aBeamOrder[INLINETEST_BEAM_ROWS] = {
    {BEAM_200KHZ, " KHz ", "Switch #2 ", 0},     {BEAM_LF, " KHz ", "Switch #2 ", 0},
    {BEAM_SI_LEFT, " KHz Down ", "Switch #2 ", 1}, {BEAM_SI_LEFT, " KHz Left ", "Switch #3 ", 1},
    {BEAM_SI_RIGHT, " KHz Right ", "Switch #4 ", 2}, {BEAM_DI, " KHz DI ", "Switch #6 ", 2},
};

namespace {

// Sample index times this gives the echo time; 16 samples make 416, the divisor for one unit of
// depth.
constexpr U32 SAMPLE_PERIOD_US = 26;
// The peak searches skip samples 0 to 49, so the smallest depth an echo can give is 50 * 26 / 416
// = 3.
constexpr U32 FIRST_ECHO_SAMPLE = 50;

S32 s_s32BeamTimeoutms = 0;
// TRUE from the start of a test until its result text is sent, which keeps later ticks from
// sending it again.
BOOLEAN s_bReturnPingResults = FALSE;
SONAR_DISPLAY_DATA s_sonarCurrentDisplayData{};
char s_strSonarResult[52] = "";
// Evaluated pings without a verdict; multiplied by the ping interval it stands for the elapsed
// time.
S32 s_s32PingCounter = 0;
U8 s_au8RawSonarData[INLINETEST_SONAR_SAMPLES];
U8 s_au8RawNoiseData[INLINETEST_NOISE_SAMPLES];

T_INLINETEST_STATE& St(void) { return *T_INLINETEST_pState(); }
const V3_BEAM_DATA& Row(void) { return St().testParams.aBeamData[St().u8CurrentBeam]; }
void s_vRedraw(void) {
  T_INLINETEST_vPublishScreen();
  INSTRUMENTS_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE);
}
// Must be tested on the int before it is narrowed to U8, since 256 would otherwise become row 0.
// The index goes into both aBeamOrder and the parameter rows.
BOOLEAN s_bRowOk(int nRow) { return nRow >= 0 && nRow < static_cast<int>(INLINETEST_BEAM_ROWS); }

}  // namespace

void T_INLINETEST_vResetSonar(void) {
  s_s32BeamTimeoutms = 0;
  s_bReturnPingResults = FALSE;
  s_sonarCurrentDisplayData = SONAR_DISPLAY_DATA{};
  s_strSonarResult[0] = '\0';
  s_s32PingCounter = 0;
  memset(s_au8RawSonarData, 0, sizeof s_au8RawSonarData);
  memset(s_au8RawNoiseData, 0, sizeof s_au8RawNoiseData);
}

SONAR_DISPLAY_DATA T_INLINETEST_SonarDisplayData(void) { return s_sonarCurrentDisplayData; }
// Hands out the live buffer, which the next ping clears and refills.
U8* T_INLINETEST_pu8SonarSamples(void) { return s_au8RawSonarData; }
U8* T_INLINETEST_pu8NoiseSamples(void) { return s_au8RawNoiseData; }
const char* T_INLINETEST_pcSonarResult(void) { return s_strSonarResult; }

// The beam argument selects only the transmit output; everything else comes from the current row
// and the shared cycle and power settings. Both buffers are cleared first, so an early return
// leaves zeros and not the samples of the previous ping.
void T_INLINETEST_vPingForSonarTestData(BEAM beam) {
  const V3_BEAM_DATA& row = Row();
  memset(s_au8RawSonarData, 0, sizeof s_au8RawSonarData);
  memset(s_au8RawNoiseData, 0, sizeof s_au8RawNoiseData);
  U8 u8TxOutput = 1;
  if (beam == BEAM_SI_RIGHT) {
    u8TxOutput = 4;
  } else if (beam == BEAM_SI_LEFT) {
    // The left beam has two outputs split by frequency: 200 uses output 1, 201 uses output 2.
    u8TxOutput = row.s16TransmitFrequency <= 200 ? 1 : 2;
  }
  const U8 u8Receiver = static_cast<U8>(row.s16RecieverNumber & 0xFF);
  U8* pu8Block = gpu8NonCachedDataBlock;
  if (pu8Block == nullptr) {
    T_INLINETEST_vFatal("Failed to communicate with coprocessor");
    return;
  }
  MULTI_TX command{};
  S_COPROC_vBuildTxSequenceForDISonarTest(&command, static_cast<U8>(St().s32TxCycles),
                                          static_cast<TXPOWER>(St().s32TxPower),
                                          static_cast<U8>(row.s16Bandwidth & 0xFF), INLINETEST_SONAR_SAMPLES,
                                          static_cast<U16>(row.s16TransmitFrequency), u8Receiver, FALSE, u8TxOutput);
  // One block serves both directions: the encoded command is sent from it, then the reply
  // overwrites it.
  memset(pu8Block, 0, MULTI_TX_WIRE_SIZE);
  S_MULTI_TX_vEncode(&command, pu8Block);
  INSTRUMENTS_SEAM(H_COPROC_s32Transfer)(pu8Block, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
  const S32 s32Received = INSTRUMENTS_SEAM(H_COPROC_s32Transfer)(pu8Block, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
  // Zero and negative counts must end here, because the count is converted to unsigned below and a
  // negative one would look like a huge reply.
  if (s32Received <= 0) {
    T_INLINETEST_vFatal("Failed to communicate with coprocessor");
    return;
  }
  TX_SEQUENCE echo;
  U8* pu8Start = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(pu8Block, &echo, &pu8Start);
  // Only what the block holds: a receiver beyond the three channels, or a short block, gives
  // fewer (or no) samples.
  const U32 u32Received = static_cast<U32>(s32Received);
  if (u8Receiver >= RX_CHANNELS || u32Received < RX_BLOCK_DATA_OFFSET + RX_CHANNELS * INLINETEST_NOISE_SAMPLES) {
    return;
  }
  const U32 u32Samples = S_DEMULTIPLEX_u32SamplesWithin(u32Received, u8Receiver, INLINETEST_NOISE_SAMPLES,
                                                         INLINETEST_SONAR_SAMPLES);
  S_DEMULTIPLEX_vGetExtractRxData(pu8Start, u8Receiver, INLINETEST_NOISE_SAMPLES, u32Samples, s_au8RawNoiseData,
                                  s_au8RawSonarData);
}

// Takes the strongest sample as the echo and the mean of the noise samples as the noise, then
// checks all three values against the row. A ping that misses a limit leaves the result PENDING
// until the timeout is used up.
void T_INLINETEST_vEvaluateSonarPing(void) {
  T_INLINETEST_STATE& st = St();
  s_s32PingCounter++;
  SONAR_DISPLAY_DATA& d = s_sonarCurrentDisplayData;
  d.u16Depth = 0;
  d.u16Signal = 0;
  d.u16Noise = 0;
  U8 u8Max = 0;
  for (U32 i = FIRST_ECHO_SAMPLE; i < INLINETEST_SONAR_SAMPLES; i++) {
    // The strict comparison keeps the earliest of equally strong samples, so the depth is that of
    // the nearest one.
    if (s_au8RawSonarData[i] > u8Max) {
      u8Max = s_au8RawSonarData[i];
      const U16 u16EchoUs = static_cast<U16>(i * SAMPLE_PERIOD_US);
      // Whole units only: sample 160 gives 4160 / 416 = 10, and sample 175 gives 4550 / 416, also
      // 10.
      d.u16Depth = static_cast<U16>(u16EchoUs / 416);
    }
  }
  d.u16Signal = u8Max;
  U32 u32Sum = 0;
  for (U8 u8 : s_au8RawNoiseData) u32Sum += u8;
  d.u16Noise = static_cast<U16>((u32Sum / INLINETEST_NOISE_SAMPLES) & 0xFF);
  const V3_BEAM_DATA& row = Row();
  d.bSignalPass = row.s16MinSignalLevel <= d.u16Signal && d.u16Signal <= row.s16MaxSignalLevel;
  d.bDepthPass = row.s16MinDepth <= d.u16Depth && d.u16Depth <= row.s16MaxDepth;
  d.bNoisePass = d.u16Noise <= row.s16NoiseFloor;
  if (d.bSignalPass && d.bDepthPass && d.bNoisePass) {
    s_s32PingCounter = 0;
    st.eTestResult = PASS;
  } else if (static_cast<S64>(st.s32TimeBetweenPingsMs) * s_s32PingCounter >= s_s32BeamTimeoutms) {
    s_s32PingCounter = 0;
    st.eTestResult = FAIL;
  }
  s_vRedraw();
  s_vRedraw();
}

// Needs pnF readable up to index 13. A bad row is refused before the timer or any state is
// touched.
BOOLEAN T_INLINETEST_bStartSonarTest(const int* pnF) {
  if (!s_bRowOk(pnF[1])) return FALSE;
  T_INLINETEST_STATE& st = St();
  T_INLINETEST_vTimerStop();
  st.eCurrentTest = TESTING_SONAR;
  st.u8CurrentBeam = static_cast<U8>(pnF[1]);
  V3_BEAM_DATA& row = st.testParams.aBeamData[st.u8CurrentBeam];
  row.s16TransmitFrequency = static_cast<S16>(pnF[2]);
  row.s16RecieverNumber = static_cast<S16>(pnF[3]);
  row.s16Bandwidth = static_cast<S16>(pnF[4]);
  row.s16MinSignalLevel = static_cast<S16>(pnF[5]);
  row.s16MaxSignalLevel = static_cast<S16>(pnF[6]);
  row.s16MinDepth = static_cast<S16>(pnF[7]);
  row.s16MaxDepth = static_cast<S16>(pnF[8]);
  row.s16NoiseFloor = static_cast<S16>(pnF[9]);
  s_s32BeamTimeoutms = pnF[10];
  // The optional values are nested: the interval counts only if the power is positive, and the
  // cycles only if both are.
  if (pnF[11] > 0) {
    st.s32TxPower = pnF[11];
    if (pnF[12] > 0) {
      st.s32TimeBetweenPingsMs = pnF[12];
      if (pnF[13] > 0) st.s32TxCycles = pnF[13];
    }
  }
  s_sonarCurrentDisplayData.bDepthPass = FALSE;
  s_sonarCurrentDisplayData.bSignalPass = FALSE;
  s_sonarCurrentDisplayData.bNoisePass = FALSE;
  s_bReturnPingResults = TRUE;
  st.eTestResult = PENDING;
  T_INLINETEST_vTimerStart(15, s_s32BeamTimeoutms != 0 ? static_cast<U32>(st.s32TimeBetweenPingsMs) : 0);
  return TRUE;
}

// A verdict is reported one tick after it is reached. That tick pings again but does not evaluate,
// so the text carries the values that decided the test.
void T_INLINETEST_vSonarTick(void) {
  T_INLINETEST_STATE& st = St();
  const bool bDecidedBefore = st.eTestResult != PENDING;
  T_INLINETEST_vPingForSonarTestData(aBeamOrder[st.u8CurrentBeam].sonarBeamEnum);
  if (!bDecidedBefore) {
    T_INLINETEST_vEvaluateSonarPing();
    return;
  }
  if (s_bReturnPingResults) {
    const SONAR_DISPLAY_DATA& d = s_sonarCurrentDisplayData;
    snprintf(s_strSonarResult, sizeof s_strSonarResult, "%s,%d,%d,%d",
             st.eTestResult == FAIL ? "Sonar Test Fail" : "Sonar Test Pass", d.u16Signal, d.u16Depth, d.u16Noise);
    // Counts reported tests, failed ones included.
    st.testParams.u8NumberSonarBeams++;
    T_INLINETEST_vSendString(s_strSonarResult);
    s_bReturnPingResults = FALSE;
    s_vRedraw();
  }
}

// Changes only the row's frequency, receiver and bandwidth, leaving its limits alone. pnF[6] of
// 100 or more lists the samples around depth pnF[5]; a smaller value returns just the peak.
BOOLEAN T_INLINETEST_bSonarTuning(const int* pnF, char* pcOut, size_t nSize) {
  if (!s_bRowOk(pnF[1]) || nSize == 0) return FALSE;
  T_INLINETEST_STATE& st = St();
  st.u8CurrentBeam = static_cast<U8>(pnF[1]);
  V3_BEAM_DATA& row = st.testParams.aBeamData[st.u8CurrentBeam];
  row.s16TransmitFrequency = static_cast<S16>(pnF[2]);
  row.s16RecieverNumber = static_cast<S16>(pnF[3]);
  row.s16Bandwidth = static_cast<S16>(pnF[4]);
  st.eTestResult = PENDING;
  st.eCurrentTest = TEST_SONAR_TUNING;
  T_INLINETEST_vPingForSonarTestData(aBeamOrder[st.u8CurrentBeam].sonarBeamEnum);
  pcOut[0] = '\0';
  if (pnF[6] >= 100) {
    // The centre sample of the depth; only samples inside the buffer are listed.
    const U64 u64Centre = static_cast<U64>(static_cast<U32>(pnF[5])) * 416 / SAMPLE_PERIOD_US;
    size_t nUsed = 0;
    // Up to 19 samples: depth 10 centres on 4160 / 26 = 160 and lists 151 to 169, while depth 0
    // lists 0 to 9. Signed indexes let the start fall below zero.
    for (S64 i = static_cast<S64>(u64Centre) - 9; i <= static_cast<S64>(u64Centre) + 9; i++) {
      if (i < 0 || i >= static_cast<S64>(INLINETEST_SONAR_SAMPLES)) continue;
      const int n = snprintf(pcOut + nUsed, nSize - nUsed, static_cast<U64>(i) == u64Centre ? ">> %d << " : "%d, ",
                             s_au8RawSonarData[i]);
      // A full buffer ends the list; snprintf has already terminated the shortened text.
      if (n < 0 || static_cast<size_t>(n) >= nSize - nUsed) break;
      nUsed += static_cast<size_t>(n);
    }
  } else {
    U8 u8Max = 0;
    for (U32 i = FIRST_ECHO_SAMPLE; i < INLINETEST_SONAR_SAMPLES; i++) u8Max = std::max(u8Max, s_au8RawSonarData[i]);
    snprintf(pcOut, nSize, "%d", u8Max);
  }
  return TRUE;
}
