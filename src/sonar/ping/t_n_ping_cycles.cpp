/*
 * Carries out the down-beam and DI ping cycles and supplies the steps they have in common. A cycle
 * takes its descriptors, works out the depths, sends a command when its inputs have changed,
 * stamps the descriptors and then either simulates the returns or receives a block. The sequence
 * echoed in that block decides which beam each channel holds, and each filled descriptor goes to
 * X_pingDataDirector while unused ones return to the pool. All cycles share gpu8NonCachedDataBlock
 * for sending and receiving, and one time of the last ping. That time keeps receives at least 40
 * ms apart.
 */
#include "sonar/ping/t_n_ping_cycles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_queue.h"
#include "core/service/options.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/frontend/h_xmitpower.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_txcycles.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"

// Copied by vPerformDIPing into the upper 16 bits of u32PPIPositionInfo.
S16 s_s16StepperPosition = 0;

// Shared by all cycles: when the front end last returned a ping.
static U32 s_u32LastPingMs = 0;
// Tells "no ping yet" apart from a last ping at time 0, so the first receive is not delayed.
static BOOLEAN s_bPinged = FALSE;

namespace {

// Size of each cycle's noise buffer, upper limit of the noise samples taken, and divisor of the
// noise average. It must agree with the au8Noise[50] parameter of T_N_PING_vExtractChannel.
constexpr U32 NOISE_BUFFER = 50;
constexpr U32 MIN_PING_SPACING_MS = 40;


// Everything the down-beam command depends on. The defaulted comparison covers each field, so a
// new input to the command needs a field here, or its change would not cause a new command. P is
// compared exactly, so the slightest change in depth sends one.
struct DownInputs {
  U32 beam = 255, power = 0, cycles = 0;
  float P = 0.0f;
  U8 bwHigh = 0, bwLow = 0;
  BOOLEAN sim = FALSE;
  S32 view = 1;
  BOOLEAN burn = FALSE;
  U32 csf2 = 200, csfl = 83, transducer = 0;
  BOOLEAN client = FALSE;
  bool operator==(const DownInputs&) const = default;
};

// The same record for the DI cycle, with the ping mask, the DI frequency and the flags that force
// a rebuild. s_bPing2DNoDI is not part of it.
struct DIInputs {
  U32 beam = 255, power = 0, cycles = 0, diCycles = 0;
  float P = 0.0f;
  U8 bwLow = 0, bwHigh = 0, bw455 = 0, bwDI = 0;
  U32 F = 0, csf2 = 200;
  BOOLEAN sim = FALSE;
  S32 view = 1;
  BOOLEAN burn = FALSE;
  float R = 0.0f;
  U32 transducer = 0, mask = 0;
  BOOLEAN client = FALSE, switchToLocal = FALSE, txFail = FALSE;
  U32 noiseFilter = 0;
  bool operator==(const DIInputs&) const = default;
};

DownInputs s_DownLast;
U8 s_au8DownNoise[NOISE_BUFFER];
DIInputs s_DILast;
U8 s_au8DINoise[NOISE_BUFFER];
// Number of further pings that belong to the DI command already sent. While it is above 0 the
// command is not reconsidered, so a command of several sequences runs to its end.
S8 s_s8BeamSequenceCountdown = 0;
S8 s_s8BeamSequenceSave = 1;
BOOLEAN s_bDITxFail = FALSE;
BOOLEAN s_bDownJigTurn = FALSE;
BOOLEAN s_bDIJigTurn = FALSE;

// Gives the default both when the item is missing and when its value is marked invalid.
U32 s_u32Item(const char (&id)[5], U32 dflt) {
  U32 v = dflt;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || !bValid) return dflt;
  return v;
}

BOOLEAN s_bItemFloat(const char (&id)[5], float* pf) {
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchFloat(FCID(id), pf, &bValid, nullptr) && bValid;
}

// Blocks until n descriptors are free, so n must not exceed what the pool can supply.
void s_vTake(PING_DESCRIPTOR** a, U32 n) {
  for (U32 k = 0; k < n; k++) L_QUEUE_GetWait(Q_PING, &a[k]);
}

// Skips null entries and clears the ones it returns. A descriptor already handed on or put back is
// therefore not queued a second time.
void s_vPutBack(PING_DESCRIPTOR** a, U32 n) {
  for (U32 k = 0; k < n; k++) {
    if (a[k] != nullptr) L_QUEUE_PutWait(Q_PING, &a[k]);
    a[k] = nullptr;
  }
}

// Steps 6 and 7 of every cycle after the descriptors are taken: depth to ping and to listen;
// while jigging every second cycle (the cycle's own flag alternates) keeps them near the
// displayed range.
float s_fDepths(float* pfL, BOOLEAN* pbJigTurn) {
  float P;
  // The depths received from the network are used only if a client alone asks for bit 0; any local
  // request for it takes the local depth. A listen depth within 0.05 of zero counts as not yet
  // known and sets both depths to 10, whatever the network ping depth is.
  if (!(s_u32LocalPingMask & 1) && (s_u32ClientPingMask & 1)) {
    if (std::fabs(s_fNetworkActualDepthToListen) < 0.05f) {
      *pfL = 10.0f;
      P = 10.0f;
    } else {
      *pfL = s_fNetworkActualDepthToListen;
      P = s_fNetworkActualDepthToPing;
    }
  } else {
    P = fLocalFindDepthToPing(pfL);
  }
  // The flag belongs to the calling cycle, so the down and DI cycles alternate independently.
  // Starting at FALSE, the first jigging cycle keeps its depths, the second has them modified, and
  // so on.
  if (s_bJiggingModeOn) {
    if (*pbJigTurn) T_N_PING_vModifyPingDepth(&P, pfL);
    *pbJigTurn = !*pbJigTurn;
  }
  return P;
}

// All descriptors of one ping get the same position and time. The position counts as valid only if
// latitude and longitude were both fetched and both marked valid.
void s_vStamp(PING_DESCRIPTOR** a, U32 n) {
  SONAR_PING_LOCATION loc = {FALSE, 0, 0};
  S32 lat = 0, lon = 0;
  BOOLEAN vLat = FALSE, vLon = FALSE;
  const BOOLEAN hLat = H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &vLat, nullptr);
  const BOOLEAN hLon = H_DATABASE_bFetchS32(FCID("ILON"), &lon, &vLon, nullptr);
  loc.bPositionValid = hLat && hLon && vLat && vLon;
  loc.s32LongitudeMM = lon;
  loc.s32LatitudeMM = lat;
  const U32 now = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
  for (U32 k = 0; k < n; k++) {
    a[k]->Location = loc;
    a[k]->u32TimeStampMilliSeconds = now;
    a[k]->bReversePing = FALSE;
    a[k]->u32PingIndex = 0;
  }
}

// Encodes into the block that the next receive overwrites, so a command must be sent before
// s_u32Receive is called. In simulation the block is still encoded but nothing is transferred.
void s_vSendCommand(const MULTI_TX* pCmd) {
  memset(gpu8NonCachedDataBlock, 0, MULTI_TX_WIRE_SIZE);
  S_MULTI_TX_vEncode(pCmd, gpu8NonCachedDataBlock);
  if (!s_bSimulateCoprocessor) H_COPROC_s32Transfer(gpu8NonCachedDataBlock, MULTI_TX_WIRE_SIZE, SEND_TO_COPROC);
}

// The receive of a real front end with the minimum spacing between pings; the bytes read, 0
// when the descriptors went back.
U32 s_u32Receive(PING_DESCRIPTOR** a, U32 n) {
  T_N_PING_vWaitPingSpacing();
  const S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_TRANSFER_BYTES, RECEIVE_FROM_COPROC);
  // On failure the descriptors go back here and their pointers become null, so the caller must
  // return at once when it gets 0. The time of the last ping stays as it was, and the sleep keeps
  // a dead front end from being polled without pause.
  if (got < 1) {
    s_vPutBack(a, n);
    SONAR_SEAM(L_CLOCK_Sleep)(MIN_PING_SPACING_MS);
    return 0;
  }
  s_u32LastPingMs = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
  s_bPinged = TRUE;
  return static_cast<U32>(got);
}

// Step 15: the simulated front end; the last noted delay, at least the front end's spacing.
void s_vSimulated(PING_DESCRIPTOR** a, U32 n, BOOLEAN bSleeper, BOOLEAN bTxFail) {
  U32 u32DelayUs = 0;
  for (U32 k = 0; k < n; k++) {
    // A failed transmission produces no data, so each descriptor returns to the pool and only the
    // minimum sleep remains.
    if (bTxFail) {
      s_vPutBack(&a[k], 1);
      continue;
    }
    if (bSleeper && opt_sleeper > 0) SONAR_SEAM(L_CLOCK_Sleep)(static_cast<U32>(opt_sleeper / 1000));
    S_SYNTHSIM_fSynthesizeReturn(a[k]);
    a[k]->u8NoiseLevel = 0;
    a[k]->u8PeakNoiseLevel = 0;
    // Limits both factors before multiplying, so a descriptor with odd contents cannot ask for an
    // endless sleep. 2000 samples of 26 microseconds, if within the cap, give 52000, thus 52 ms;
    // 1000 samples give 26 ms, which is raised to 40.
    const U64 d = static_cast<U64>(std::min(a[k]->u32NumberOfSamples, PING_MAX_SAMPLES)) *
                  std::min<U32>(a[k]->u32SamplePeriodMicroSeconds, 1000);
    u32DelayUs = static_cast<U32>(d);
    PING_DESCRIPTOR* p = a[k];
    // Cleared before the hand-over, because the director receives the descriptor and this cycle
    // must not put it back or use it again.
    a[k] = nullptr;
    X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), FALSE, NETWORK_SONAR_PROCESS, p);
  }
  // A replay that filled nothing would leave no delay: never faster than the front end.
  SONAR_SEAM(L_CLOCK_Sleep)(std::max(u32DelayUs / 1000, MIN_PING_SPACING_MS));
}

// Burn-in comes before any setting. A setting from 1 up to TXPOWER_HI is used as it is; 0 or a
// larger value leaves the choice to the depth and the "YICE" item.
TXPOWER s_ePower(float P) {
  if (s_bBurnInMode) return TXPOWER_MED;
  if (s_u32TransmitPowerSetting != 0 && s_u32TransmitPowerSetting <= TXPOWER_HI)
    return static_cast<TXPOWER>(s_u32TransmitPowerSetting);
  return H_XMITPOWER_eSelectTransmitPower(P, s_u32Item("YICE", 0) != 0);
}

}  // namespace

// These wrappers give other cycles the same helpers, so they keep to the same ping spacing and the
// same transfer block.
void T_N_PING_vTakeDescriptors(PING_DESCRIPTOR** a, U32 n) { s_vTake(a, n); }
void T_N_PING_vPutBackDescriptors(PING_DESCRIPTOR** a, U32 n) { s_vPutBack(a, n); }
float T_N_PING_fCycleDepths(float* pfL, BOOLEAN* pbJigTurn) { return s_fDepths(pfL, pbJigTurn); }
void T_N_PING_vStampPings(PING_DESCRIPTOR** a, U32 n) { s_vStamp(a, n); }
void T_N_PING_vSendCommand(const MULTI_TX* pCmd) { s_vSendCommand(pCmd); }
U32 T_N_PING_u32ReceivePing(PING_DESCRIPTOR** a, U32 n) { return s_u32Receive(a, n); }
TXPOWER T_N_PING_e2DPower(float P) { return s_ePower(P); }

// Describes the descriptor from the sequence the front end reported. A pulse index out of range
// falls back to pulse 0. Frequencies arrive in kHz, so 200 becomes 200000 Hz, and only the low
// byte of the cycle count is kept.
void T_N_PING_vFillFromSequence(PING_DESCRIPTOR* p, const TX_SEQUENCE* pSeq, U32 k, BEAM beam, U32 u32Transducer) {
  const TX_PULSE& pulse = pSeq->TxPulse[k < TX_PULSES_PER_SEQUENCE ? k : 0];
  p->Beam = beam;
  p->u32SamplePeriodMicroSeconds = 26;
  p->u32TransmitFrequencyHertz = static_cast<U32>(pulse.u16TxFreq) * 1000;
  p->u32NumberOfSamples = std::min(pSeq->u32Samples, PING_MAX_SAMPLES);
  p->u8TransmitCycles = static_cast<U8>(pulse.u16TxCycles & 0xFF);
  p->u8TransmitPower = 1;
  p->u8Transducer = static_cast<U8>(u32Transducer);
  p->bSimulated = FALSE;
  memset(&p->SimulatedFishList, 0, sizeof(p->SimulatedFishList));
}

// Slot 0 is the low frequency and slot 1 is 200 kHz, each with the pulse that describes it. With
// csf2 200 and csfl 83, pulses 83 and 200 give BEAM_LF from pulse 0 and BEAM_200KHZ from pulse 1.
// A lone 200 pulse gives BEAM_NONE in slot 0 and pulse 0 in slot 1.
void T_N_PING_vDownBeamOnlyBeams(const TX_SEQUENCE* s, U32 csf2, U32 csfl, BEAM aBeam[2], U32 aPulse[2]) {
  aBeam[0] = s->TxPulse[0].u16TxFreq == csfl ? BEAM_LF : BEAM_NONE;
  aPulse[0] = 0;
  if (s->TxPulse[0].u16TxFreq == csf2) {
    aBeam[1] = BEAM_200KHZ;
    aPulse[1] = 0;
  } else if (s->TxPulse[1].u16TxFreq == csf2) {
    aBeam[1] = BEAM_200KHZ;
    aPulse[1] = 1;
  } else {
    aBeam[1] = BEAM_NONE;
    aPulse[1] = 0;
  }
}

void T_N_PING_vDIBeams(const TX_SEQUENCE* s, U32 t, U32 csf2, U32 csfl, U32 F, BEAM aBeam[3], U32 aPulse[3]) {
  for (U32 c = 0; c < 3; c++) {
    aBeam[c] = BEAM_NONE;
    aPulse[c] = 0;
  }
  const TX_PULSE* P = s->TxPulse;
  // These transducers are sorted by frequency alone, and slot 1 stays BEAM_NONE. With F 462 and
  // pulses 462 and 200, slot 0 is BEAM_200KHZ from pulse 1 and slot 2 is BEAM_DI from pulse 0.
  if (t == 17 || t == 18 || t == 33) {
    if (P[0].u16TxFreq == csf2) {
      aBeam[0] = BEAM_200KHZ;
    } else if (P[1].u16TxFreq == csf2) {
      aBeam[0] = BEAM_200KHZ;
      aPulse[0] = 1;
    } else if (P[0].u16TxFreq == csfl || P[0].u16TxFreq == F) {
      aBeam[0] = BEAM_LF;
    }
    if (P[0].u16TxFreq == F) aBeam[2] = BEAM_DI;
    return;
  }
  // For the others a slot is used when its receive bit is clear, so the enable bits work inverted,
  // and when some pulse drives the matching output bit.
  const U8 out = P[0].u8TxOutput | P[1].u8TxOutput | P[2].u8TxOutput;
  const U8 en = s->bRxEnable;
  // Finds the lowest pulse that has a frequency and drives the given output. It can be -1 even
  // though the combined output bits matched, since those include pulses with frequency 0; hence
  // the checks on k below.
  auto first = [&](U8 bit) -> S32 {
    for (U32 k = 0; k < 3; k++) {
      if (P[k].u16TxFreq != 0 && (P[k].u8TxOutput & bit)) return static_cast<S32>(k);
    }
    return -1;
  };
  if (!(en & 0x02) && (out & 0x01)) {
    const S32 k = first(0x01);
    if (k >= 0) {
      aPulse[0] = static_cast<U32>(k);
      // For transducer 15 a pulse other than csf2 is not reported in slot 0. It can still appear
      // as BEAM_LF in slot 1, which looks at the same output.
      aBeam[0] = P[k].u16TxFreq == csf2 ? BEAM_200KHZ : (t == 15 ? BEAM_NONE : BEAM_LF);
    }
  }
  if (!(en & 0x08) && (out & 0x01)) {
    const S32 k = first(0x01);
    if (k >= 0) {
      aPulse[1] = static_cast<U32>(k);
      aBeam[1] = BEAM_LF;
    }
  }
  if (!(en & 0x10) && (out & 0x04)) {
    const S32 k = first(0x04);
    if (k >= 0) {
      aPulse[2] = static_cast<U32>(k);
      aBeam[2] = BEAM_DI;
    }
  }
}

void T_N_PING_vExtractChannel(const U8* pau8Block, U32 u32Received, U8 u8Channel, const TX_SEQUENCE* pSeq,
                              U8 au8Noise[50], PING_DESCRIPTOR* p) {
  const U16 noise = static_cast<U16>(std::min<U32>(pSeq->u16NoiseSamples, NOISE_BUFFER));
  U32 samples = std::min(pSeq->u32Samples, PING_MAX_SAMPLES);
  // Noise values and samples share the room of one channel, so the noise count is taken off before
  // the samples are limited.
  samples = std::min(samples, RX_MAX_VALUES_PER_CHANNEL - noise);
  // A block no longer than the data offset counts as having no data, which avoids an unsigned
  // wrap. The noise test relies on three interleaved channels: for channel 2 with 50 values the
  // last one sits at 2 + 3 * 49 = 149, so at least 150 data bytes are needed. With no noise asked
  // for, the test passes without computing noise - 1.
  const U32 dataBytes = u32Received > RX_BLOCK_DATA_OFFSET ? u32Received - RX_BLOCK_DATA_OFFSET : 0;
  // A short block: only what was read is taken; without all its noise values nothing is.
  const BOOLEAN bNoiseWithin = noise == 0 || u8Channel + 3u * (noise - 1u) < dataBytes;
  samples = bNoiseWithin ? S_DEMULTIPLEX_u32SamplesWithin(u32Received, u8Channel, noise, samples) : 0;
  S_DEMULTIPLEX_vGetExtractRxData(pau8Block + RX_BLOCK_DATA_OFFSET, u8Channel, bNoiseWithin ? noise : 0, samples,
                                  au8Noise, p->pu8RawSonarData);
  // Replaces the count from the sequence with the number really extracted, so a short block
  // shortens the descriptor.
  p->u32NumberOfSamples = samples;
  U32 sum = 0;
  U8 peak = 0;
  for (U32 k = 0; k < NOISE_BUFFER; k++) {
    sum += au8Noise[k];
    peak = std::max(peak, au8Noise[k]);
  }
  p->u8PeakNoiseLevel = peak;
  p->u8NoiseLevel = static_cast<U8>(sum / NOISE_BUFFER);
}

// Needs two descriptors, one for each channel. The command is rebuilt only when DownInputs differ
// from those of the last one sent; the receive runs in every cycle.
void vPerformDownBeamOnlyPing(void) {
  U8 bwHigh = u8FetchBandwidth(1);
  if (bwHigh == 0) bwHigh = 1;
  U8 bwLow = u8FetchBandwidth(0);
  if (bwLow == 0) bwLow = 2;
  const U32 t = s_db_TransducerSelect;
  if (t == 19 || t == 20) bwHigh = bwLow;
  if (s_bSystemPausePinging) SONAR_SEAM(L_CLOCK_Sleep)(250);
  const S32 view = static_cast<S32>(s_u32Item("CVEW", 0));
  const U32 csf2 = s_u32Item("CSF2", 200);
  const U32 csfl = s_u32Item("CSFL", 83);
  PING_DESCRIPTOR* a[2] = {nullptr, nullptr};
  s_vTake(a, 2);
  // Checked after the wait for descriptors, so a standby or mask change made during that wait
  // still stops the ping. Only bit 0 of the masks matters to this cycle.
  if (s_bInStandByMode || !((s_u32LocalPingMask | s_u32ClientPingMask) & 1)) {
    s_vPutBack(a, 2);
    SONAR_SEAM(L_CLOCK_Sleep)(100);
    return;
  }
  float L = 0.0f;
  const float P = s_fDepths(&L, &s_bDownJigTurn);
  DownInputs in;
  in.beam = U_PING_beamGetBeamSelected();
  in.power = s_u32TransmitPowerSetting;
  in.cycles = s_u32TransmitCyclesSetting;
  in.P = P;
  in.bwHigh = bwHigh;
  in.bwLow = bwLow;
  in.sim = s_bSimulateCoprocessor;
  in.view = view;
  in.burn = s_bBurnInMode;
  in.csf2 = csf2;
  in.csfl = csfl;
  in.transducer = t;
  in.client = s_bClientRegistered;
  if (!(in == s_DownLast)) {
    const TXPOWER power = s_ePower(P);
    U8 high, low;
    // A nonzero low byte of the cycle setting overrides the calculation for both pulses.
    if (s_u32TransmitCyclesSetting & 0xFF) {
      high = low = static_cast<U8>(s_u32TransmitCyclesSetting & 0xFF);
    } else {
      high = S_TXCYCLES_u8CalculateTxCycles(1, P, 0, t);
      low = S_TXCYCLES_u8CalculateTxCycles(0, P, 0, t);
      if (t == 19 || t == 20) high = low;
    }
    H_DATABASE_bUpdateValueFloat(FCID("CSPD"), P, P_NORMAL);
    MULTI_TX cmd;
    memset(&cmd, 0, sizeof(cmd));
    // One 200 kHz pulse is enough only for shallow depths, away from views 32 and 74 and with no
    // client registered. With chirp off and beam 0 selected the pair is sent at any depth; with
    // chirp on and P at 250 it is sent as well.
    const BOOLEAN bSingle = (s_bChirp2DOn || (in.beam != 0 && in.beam != 5)) && P <= 200.0f && view != 32 &&
                            view != 74 && !in.client;
    if (bSingle) {
      S_COPROC_vBuildTxSequenceForSingleDown(&cmd, high, power, bwHigh, T_N_PING_u32SamplesForRange(L),
                                             static_cast<U16>(csf2), 1, s_bSimulateCoprocessor, 236,
                                             static_cast<U16>(csf2));
    } else {
      // The 200 kHz pulse listens no deeper than 350 while the low one takes the full depth: L of
      // 500 gives sample counts for 350 and 500.
      S_COPROC_vBuildTxSequence200kHzParLF(&cmd, high, bwHigh, T_N_PING_u32SamplesForRange(std::min(L, 350.0f)),
                                           static_cast<U16>(csf2), power, low, bwLow, T_N_PING_u32SamplesForRange(L),
                                           static_cast<U16>(csfl), power, s_bSimulateCoprocessor, 236,
                                           static_cast<U16>(csf2), static_cast<U16>(csfl));
    }
    s_vSendCommand(&cmd);
    // Stored only after sending, so it always describes the last command built here.
    s_DownLast = in;
  }
  s_vStamp(a, 2);
  if (s_bSimulateCoprocessor) {
    s_vSimulated(a, 2, FALSE, FALSE);
    return;
  }
  const U32 got = s_u32Receive(a, 2);
  if (got == 0) return;
  TX_SEQUENCE echo;
  U8* pData = nullptr;
  TX_SEQUENCE raw;
  S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &raw, &pData);
  // The echoed sequence is brought from wire order to host order before any field is read. Beams
  // are taken from this echo, not from the command, because it tells what the block really holds.
  S_COPROC_vCopyAndConvertEndianTxSequence(&raw, &echo);
  BEAM beams[2];
  U32 pulses[2];
  T_N_PING_vDownBeamOnlyBeams(&echo, csf2, csfl, beams, pulses);
  for (U8 c = 0; c < 2; c++) {
    T_N_PING_vFillFromSequence(a[c], &echo, pulses[c], beams[c], t);
    if (beams[c] == BEAM_NONE) {
      s_vPutBack(&a[c], 1);
      continue;
    }
    T_N_PING_vExtractChannel(gpu8NonCachedDataBlock, got, c, &echo, s_au8DownNoise, a[c]);
    PING_DESCRIPTOR* p = a[c];
    a[c] = nullptr;
    X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), FALSE, NETWORK_SONAR_PROCESS, p);
  }
}

// Needs three descriptors, one for each channel. It follows the down-beam cycle, but a command may
// hold several sequences, and a new one is considered only between two such runs.
void vPerformDIPing(void) {
  const U8 l0 = u8FetchBandwidth(0);
  const U8 h = u8FetchDIBandwidth(1, 200000);
  const U8 b455 = u8FetchDIBandwidth(2, 455000);
  const U8 bwLow = l0 != 0 ? h : 1;
  const U8 bwHigh = h == 0 ? 2 : bwLow;
  if (s_bSystemPausePinging) SONAR_SEAM(L_CLOCK_Sleep)(250);
  // "SDIF" holds the identifier of another item, and that item holds the DI frequency in kHz.
  // Hence two fetches, with "SSF4" and 462 as the fallbacks.
  const U32 sdif = s_u32Item("SDIF", FCID("SSF4"));
  U32 F = 462;
  {
    U32 v = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(sdif, &v, &bValid, nullptr) && bValid) F = v;
  }
  float R = 10.0f;
  s_bItemFloat("SSSR", &R);
  const S32 view = static_cast<S32>(s_u32Item("CVEW", 0));
  const U32 csf2 = s_u32Item("CSF2", 200);
  const U32 t = s_db_TransducerSelect;
  // Transducer 15 has a fixed low frequency of 462, so "CSFL" is not read for it.
  const U32 csfl = t == 15 ? 462 : s_u32Item("CSFL", 83);
  const U8 bwDI = u8FetchDIBandwidth(3, F * 1000);
  PING_DESCRIPTOR* a[3] = {nullptr, nullptr, nullptr};
  s_vTake(a, 3);
  const U32 mask = s_u32LocalPingMask | s_u32ClientPingMask;
  if (s_bInStandByMode || !(mask & 3)) {
    s_vPutBack(a, 3);
    SONAR_SEAM(L_CLOCK_Sleep)(100);
    return;
  }
  float L = 0.0f;
  const float P = s_fDepths(&L, &s_bDIJigTurn);
  U8 diCycles;
  if (F == 812 || F == 1210) {
    diCycles = 28;
  } else {
    float d = P;
    float fLower = 0.0f;
    // In shallow water the lower limit from "CSLD" replaces the depth in the DI cycle calculation
    // if it is below 10. With P at 12 a limit of 6 gives d = 6, while a limit of 11 leaves d at
    // 12.
    if (P <= 12.5f && s_bItemFloat("CSLD", &fLower) && fLower < 10.0f) d = fLower;
    diCycles = S_TXCYCLES_u8CalculateTxCycles(3, d, 0, t);
  }
  if (s_s8BeamSequenceCountdown == 0) {
    DIInputs in;
    in.beam = U_PING_beamGetBeamSelected();
    in.power = s_u32TransmitPowerSetting;
    in.cycles = s_u32TransmitCyclesSetting;
    in.diCycles = diCycles;
    in.P = P;
    in.bwLow = bwLow;
    in.bwHigh = bwHigh;
    in.bw455 = b455;
    in.bwDI = bwDI;
    in.F = F;
    in.csf2 = csf2;
    in.sim = s_bSimulateCoprocessor;
    in.view = view;
    in.burn = s_bBurnInMode;
    in.R = R;
    in.transducer = t;
    in.mask = mask;
    in.client = s_bClientRegistered;
    in.switchToLocal = s_bSwitchToLocalPing;
    in.txFail = s_bDITxFail;
    in.noiseFilter = s_u32NoiseFilterValue;
    // A failed transmission forces a new command in the next cycle that may build one, even if
    // nothing else has changed.
    if (!(in == s_DILast) || s_bSwitchToLocalPing || s_bDITxFail) {
      TXPOWER p2D, pDI;
      if (s_bBurnInMode) {
        p2D = pDI = TXPOWER_MED;
      } else {
        p2D = s_ePower(P);
        pDI = (s_u32TransmitPowerSetting != 0 && s_u32TransmitPowerSetting <= TXPOWER_HI)
                  ? static_cast<TXPOWER>(s_u32TransmitPowerSetting)
                  : TXPOWER_HI;
        // Overrides the power setting for the 2D pulses of transducer 15. The DI power keeps its
        // own value, and burn-in keeps medium power for both.
        if (t == 15) p2D = TXPOWER_LOW;
      }
      U8 low, high, c455;
      if (s_u32TransmitCyclesSetting & 0xFF) {
        low = high = c455 = diCycles = static_cast<U8>(s_u32TransmitCyclesSetting & 0xFF);
      } else {
        low = S_TXCYCLES_u8CalculateTxCycles(0, P, 0, t);
        high = S_TXCYCLES_u8CalculateTxCycles(1, P, 0, t);
        c455 = S_TXCYCLES_u8CalculateTxCycles(2, P, 0, t);
      }
      H_DATABASE_bUpdateValueFloat(FCID("CSPD"), P, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FCID("CSSD"), R, P_NORMAL);
      const BOOLEAN b2D = (mask & 1) != 0;
      const BOOLEAN bDI = (mask & 2) != 0;
      const BOOLEAN both = b2D && bDI && !s_bPing2DNoDI;
      // Selects the commands in which 200 kHz alternates with a lower frequency. A registered
      // client or view 32 or 74 needs it whatever beam is selected; otherwise chirp must be off
      // with beam 0 or 2, or the transducer must be 17 or 18.
      const BOOLEAN dual = (!s_bChirp2DOn && (in.beam == 0 || in.beam == 2)) || view == 32 || view == 74 ||
                           in.client || t == 17 || t == 18;
      const U32 nL = T_N_PING_u32SamplesForRange(L);
      const U32 nLh = T_N_PING_u32SamplesForRange(std::min(L, 350.0f));
      const BOOLEAN sim = s_bSimulateCoprocessor;
      MULTI_TX cmd;
      memset(&cmd, 0, sizeof(cmd));
      if (!b2D && bDI) {
        if (!s_bPing2DNoDI) S_COPROC_vBuildSingleBeamDIPing(&cmd, 3, diCycles, pDI, bwDI, nL, static_cast<U16>(F), sim);
      } else if (dual && both && t == 15) {
        S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(&cmd, high, p2D, bwHigh, nLh, static_cast<U16>(csf2),
                                                                c455, p2D, b455, nL, 462, diCycles, pDI, bwDI, nL,
                                                                static_cast<U16>(F), sim, static_cast<U16>(csf2), 462);
      } else if (dual && both) {
        S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(
            &cmd, high, p2D, bwHigh, nLh, static_cast<U16>(csf2), low, p2D, bwLow, nL, static_cast<U16>(csfl), diCycles,
            pDI, bwDI, nL, static_cast<U16>(F), sim, static_cast<U16>(csf2), static_cast<U16>(csfl));
      } else if (dual) {
        S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(&cmd, high, p2D, bwHigh, nLh, static_cast<U16>(csf2),
                                                          t == 15 ? c455 : low, p2D, t == 15 ? b455 : bwLow, nL,
                                                          static_cast<U16>(csfl), sim, static_cast<U16>(csf2),
                                                          static_cast<U16>(csfl));
      } else if (both) {
        S_COPROC_vBuildTxSequence200kHzParDIFrequency(&cmd, high, p2D, bwHigh, nL, static_cast<U16>(csf2), diCycles,
                                                      pDI, bwDI, nL, static_cast<U16>(F), sim, static_cast<U16>(csf2));
      } else {
        S_COPROC_vBuildTxSequence200kHz(&cmd, high, p2D, bwHigh, nL, static_cast<U16>(csf2), sim,
                                        static_cast<U16>(csf2));
      }
      s_s8BeamSequenceSave = static_cast<S8>(cmd.u8NumberOfSequences);
      s_vSendCommand(&cmd);
      s_bSwitchToLocalPing = FALSE;
      s_bPing2DNoDI = FALSE;
      // The flag has just been cleared, so the stored copy must say the same. Otherwise the next
      // comparison would find a difference and send the command once more.
      in.switchToLocal = FALSE;
      s_DILast = in;
    }
  }
  // With 3 sequences the sending cycle sets the countdown to 2 and the next two cycles lower it to
  // 0, so the fourth may build again. With 0 or 1 sequences it stays at 0 and the inputs are
  // compared every cycle.
  if (s_s8BeamSequenceCountdown > 0) {
    s_s8BeamSequenceCountdown--;
  } else if (s_s8BeamSequenceSave - 1 > 0) {
    s_s8BeamSequenceCountdown = static_cast<S8>(s_s8BeamSequenceSave - 1);
  }
  s_vStamp(a, 3);
  // The cast through U16 keeps a negative stepper position from spreading into other bits: -1
  // fills the upper half with 0xFFFF. Position 5 with "SSPS" at 100 gives 5 * 65536 + 100 =
  // 327780.
  const U32 ppi = (static_cast<U32>(static_cast<U16>(s_s16StepperPosition)) << 16) | (s_u32Item("SSPS", 0) & 0xFFFF);
  if (s_bSimulateCoprocessor) {
    // Has to come before s_vSimulated, which hands the descriptors on and clears the pointers.
    for (PING_DESCRIPTOR* p : a) p->u32PPIPositionInfo = ppi;
    s_vSimulated(a, 3, TRUE, s_bDITxFail);
    return;
  }
  const U32 got = s_u32Receive(a, 3);
  if (got == 0) return;
  TX_SEQUENCE echo;
  TX_SEQUENCE raw;
  U8* pData = nullptr;
  S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &raw, &pData);
  S_COPROC_vCopyAndConvertEndianTxSequence(&raw, &echo);
  // Kept for the next cycle, where it forces a rebuild. In this one it sends all three descriptors
  // back to the pool, since the block holds no usable return.
  s_bDITxFail = echo.bTxFail != 0;
  BEAM beams[3];
  U32 pulses[3];
  T_N_PING_vDIBeams(&echo, t, csf2, csfl, F, beams, pulses);
  for (U8 c = 0; c < 3; c++) {
    T_N_PING_vFillFromSequence(a[c], &echo, pulses[c], beams[c], t);
    if (beams[c] == BEAM_NONE || s_bDITxFail) {
      s_vPutBack(&a[c], 1);
      continue;
    }
    T_N_PING_vExtractChannel(gpu8NonCachedDataBlock, got, c, &echo, s_au8DINoise, a[c]);
    a[c]->u32PPIPositionInfo = ppi;
    PING_DESCRIPTOR* p = a[c];
    a[c] = nullptr;
    X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), FALSE, NETWORK_SONAR_PROCESS, p);
  }
}

void T_N_PING_vWaitPingSpacing(void) {
  // Front-end pings at least 40 ms apart; the clock counts whole milliseconds, one more keeps
  // the spacing whatever the rounding.
  const U32 now = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
  // With 15 ms gone since the last ping the sleep is 41 - 15 = 26 ms. The unsigned difference
  // stays right when the 32-bit millisecond count wraps.
  if (s_bPinged && now - s_u32LastPingMs < MIN_PING_SPACING_MS + 1) {
    SONAR_SEAM(L_CLOCK_Sleep)(MIN_PING_SPACING_MS + 1 - (now - s_u32LastPingMs));
  }
}

// For a receive made outside the cycles, such as the one at the start of the run, so that the next
// ping keeps its distance from it.
void T_N_PING_vNoteFrontEndPing(void) {
  s_u32LastPingMs = static_cast<U32>(SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)());
  s_bPinged = TRUE;
}

void T_N_PING_vResetCyclesForTest(void) {
  s_u32LastPingMs = 0;
  s_bPinged = FALSE;
  s_DownLast = DownInputs();
  s_DILast = DIInputs();
  memset(s_au8DownNoise, 0, sizeof(s_au8DownNoise));
  memset(s_au8DINoise, 0, sizeof(s_au8DINoise));
  s_s8BeamSequenceCountdown = 0;
  s_s8BeamSequenceSave = 1;
  s_bDITxFail = FALSE;
  s_bDownJigTurn = FALSE;
  s_bDIJigTurn = FALSE;
  s_s16StepperPosition = 0;
}
