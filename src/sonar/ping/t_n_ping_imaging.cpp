/*
 * Runs the two ping cycles that serve side-looking and imaging beams on three receive channels. A
 * cycle reads its settings, takes three descriptors, rebuilds the transmit command if its inputs
 * changed, then receives or simulates one ping and hands the filled channels to the director.
 * vPerformSideScanPing picks one of several command builders, while vPerformVexaImagingPing has
 * T_N_PING_vPlanImaging work out samples and sweeps for a single builder. Each cycle keeps its own
 * CycleState between calls, but the motor direction and position are shared. Every descriptor
 * taken has to be handed on or put back.
 */
#include "sonar/ping/t_n_ping_imaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/store/h_database.h"
#include "core/service/options.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/frontend/s_coproc.h"
#include "sonar/frontend/s_demultiplex.h"
#include "sonar/frontend/s_txcycles.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_cycles.h"
#include "sonar/ping/t_n_ping_director.h"
#include "sonar/ping/t_n_ping_int.h"
#include "sonar/ping/t_n_ping_pool.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_source.h"
#include "sonar/sonar_seams.h"

namespace {

// Must match the 50-byte noise array that T_N_PING_vExtractChannel takes.
constexpr U32 NOISE_BUFFER = 50;
constexpr U32 MIN_PING_SPACING_MS = 40;
constexpr float DEPTH_TOLERANCE_M = 0.05f;

// What the command of a cycle was built from; a change of any of them rebuilds it.
struct SideInputs {
  // A new value that the command depends on has to be added here, in s_bSame and where the cycle
  // fills it, or a change of it will not trigger a rebuild.
  U32 beam = 255, power = 0, cycles = 0;
  float P = 0.0f;
  U8 bwHigh = 0, bwLow = 0, bwSide = 0;
  U32 F = 0;
  BOOLEAN sim = FALSE;
  S32 view = 1;
  BOOLEAN burn = FALSE;
  float R = 0.0f;
  U32 csf2 = 200, csfl = 83, transducer = 0;
  BOOLEAN client = FALSE;
  U32 mask = 0, noiseFilter = 0;
  // The imaging cycle's own.
  U32 Fdi = 0;
  BOOLEAN background = FALSE;
  U32 sweep[4] = {0, 0, 0, 0};
  BOOLEAN valid = FALSE;
};

bool s_bSame(const SideInputs& a, const SideInputs& b) {
  // Depths are compared with those of the last rebuild, not of the last ping, so slow drift adds
  // up until it counts. After a build at 10.00 m, 10.04 m keeps the command and 10.06 m rebuilds
  // it. A state never filled has valid FALSE and so never matches.
  return a.valid && b.valid && a.beam == b.beam && a.power == b.power && a.cycles == b.cycles &&
         !(std::fabs(a.P - b.P) > DEPTH_TOLERANCE_M) && a.bwHigh == b.bwHigh && a.bwLow == b.bwLow &&
         a.bwSide == b.bwSide && a.F == b.F && a.sim == b.sim && a.view == b.view && a.burn == b.burn &&
         !(std::fabs(a.R - b.R) > DEPTH_TOLERANCE_M) && a.csf2 == b.csf2 && a.csfl == b.csfl &&
         a.transducer == b.transducer && a.client == b.client && a.mask == b.mask &&
         a.noiseFilter == b.noiseFilter && a.Fdi == b.Fdi && a.background == b.background &&
         std::equal(a.sweep, a.sweep + 4, b.sweep);
}

// One cycle kind's state: remembered inputs, noise, the beam-sequence countdown, the
// transmit-failure byte of the last real ping and its jigging turn.
struct CycleState {
  SideInputs last;
  U8 au8Noise[NOISE_BUFFER] = {};
  S8 s8Countdown = 0;
  S8 s8SequenceSave = 1;
  BOOLEAN bTxFail = FALSE;
  BOOLEAN bJigTurn = FALSE;
};

CycleState s_Side;
CycleState s_Imaging;
BOOLEAN s_bClockwise = TRUE;
BOOLEAN s_bStepped = FALSE;  // the cycles took the model's position

U32 s_u32Item(FOURCHARID id, U32 dflt) {
  U32 v = dflt;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &bValid, nullptr) || !bValid) return dflt;
  return v;
}

BOOLEAN s_bSimOrPos(void) {
  const SYSTEM_STATE e = U_PING_eGetSystemState();
  return e == STATE_SIMULATION || e == STATE_POINT_OF_SALE;
}

// The side range: "SSSR", or "CSIR" when that is above 0.
float s_fSideRange(void) {
  float R = 0.0f;
  BOOLEAN bValid = FALSE;
  // Anything missing, invalid or not finite becomes 0, because a NaN would pass as unchanged in
  // s_bSame and reach the sample count.
  if (!H_DATABASE_bFetchFloat(FCID("SSSR"), &R, &bValid, nullptr) || !bValid || !std::isfinite(R)) R = 0.0f;
  float csir = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("CSIR"), &csir, &bValid, nullptr) && bValid && std::isfinite(csir) && csir > 0.0f)
    R = csir;
  return R;
}

// Steps 1 to 8 shared by both cycles; FALSE when the cycle ended (nothing requested).
struct Common {
  U8 bwHigh, bwLow, bwSide;
  FOURCHARID fcidSide;
  U32 F;
  float R;
  S32 view;
  U32 csf2, csfl, t, mask;
  // The depth to ping and the depth to listen; both stay unset when s_bRequested returns FALSE.
  float P, L;
};

void s_vBandwidths(Common* c) {
  c->bwHigh = u8FetchBandwidth(1);
  if (c->bwHigh == 0) c->bwHigh = 1;
  c->bwLow = u8FetchBandwidth(0);
  if (c->bwLow == 0) c->bwLow = 2;
  c->bwSide = u8FetchBandwidth(3);
  if (c->bwSide == 0) c->bwSide = 2;
  // The pause sleeps before any descriptor is taken, so a paused cycle holds nothing from the pool
  // meanwhile.
  if (s_bSystemPausePinging) SONAR_SEAM(L_CLOCK_Sleep)(250);
  // SSIF holds the id of another item, which in turn holds the frequency: if SSIF names SSF5, F is
  // read from SSF5, or is 455 when that item is unreadable.
  c->fcidSide = s_u32Item(FCID("SSIF"), FCID("SSF4"));
  c->F = s_u32Item(c->fcidSide, 455);
  c->R = s_fSideRange();
  c->view = static_cast<S32>(s_u32Item(FCID("CVEW"), 0));
  c->csf2 = s_u32Item(FCID("CSF2"), 200);
  c->csfl = s_u32Item(FCID("CSFL"), 83);
  c->t = s_db_TransducerSelect;
}

BOOLEAN s_bRequested(Common* c, PING_DESCRIPTOR** a, BOOLEAN* pbJigTurn) {
  c->mask = s_u32LocalPingMask | s_u32ClientPingMask;
  // Bits 1, 2 and 4 ask for the 2D, down and side beams. The descriptors go back before the sleep
  // so that an idle cycle does not hold them.
  if (s_bInStandByMode || !(c->mask & 7)) {
    T_N_PING_vPutBackDescriptors(a, 3);
    SONAR_SEAM(L_CLOCK_Sleep)(100);
    return FALSE;
  }
  c->P = T_N_PING_fCycleDepths(&c->L, pbJigTurn);
  // While jigging with an imaging beam asked, a ping depth short of the side range is raised to it
  // together with the listening depth: P 12 and R 30 give 30 for both.
  if (s_bJiggingModeOn && (c->mask & 6) && c->P < c->R) c->P = c->L = c->R;
  return TRUE;
}

SideInputs s_Inputs(const Common& c) {
  // Fdi, background and sweep keep their defaults here. The imaging cycle fills them in
  // afterwards; for the side cycle they always compare equal.
  SideInputs in;
  in.beam = U_PING_beamGetBeamSelected();
  in.power = s_u32TransmitPowerSetting;
  in.cycles = s_u32TransmitCyclesSetting;
  in.P = c.P;
  in.bwHigh = c.bwHigh;
  in.bwLow = c.bwLow;
  in.bwSide = c.bwSide;
  in.F = c.F;
  in.sim = s_bSimulateCoprocessor;
  in.view = c.view;
  in.burn = s_bBurnInMode;
  in.R = c.R;
  in.csf2 = c.csf2;
  in.csfl = c.csfl;
  in.transducer = c.t;
  in.client = s_bClientRegistered;
  in.mask = c.mask;
  in.noiseFilter = s_u32NoiseFilterValue;
  in.valid = TRUE;
  return in;
}

BOOLEAN s_bMustRebuild(const CycleState& st, const SideInputs& in) {
  // The last three conditions force a rebuild even with equal inputs; after a failed transmission
  // this makes the command go out again.
  return !s_bSame(in, st.last) || s_bPingMaskChanged || s_bSwitchToLocalPing || st.bTxFail;
}

TXPOWER s_eImagingPower(void) {
  if (s_bBurnInMode) return TXPOWER_MED;
  if (s_u32TransmitPowerSetting != 0 && s_u32TransmitPowerSetting <= TXPOWER_HI)
    return static_cast<TXPOWER>(s_u32TransmitPowerSetting);
  return TXPOWER_HI;
}

struct Cycles {
  U8 high, low, side;
};
Cycles s_Cycles(float P, U32 t) {
  Cycles c;
  // Only the low byte counts: 0x0103 gives 3 cycles to all three beams, while 0x0100 leaves them
  // to be calculated from the depth.
  if (s_u32TransmitCyclesSetting & 0xFF) {
    c.high = c.low = c.side = static_cast<U8>(s_u32TransmitCyclesSetting & 0xFF);
  } else {
    c.high = S_TXCYCLES_u8CalculateTxCycles(1, P, 0, t);
    c.low = S_TXCYCLES_u8CalculateTxCycles(0, P, 0, t);
    c.side = S_TXCYCLES_u8CalculateTxCycles(2, P, 0, t);
  }
  return c;
}

void s_vFinishRebuild(CycleState* st, const MULTI_TX& cmd, const SideInputs& in) {
  st->s8SequenceSave = static_cast<S8>(cmd.u8NumberOfSequences);
  T_N_PING_vSendCommand(&cmd);
  s_bSwitchToLocalPing = FALSE;
  s_bPingMaskChanged = FALSE;
  st->last = in;
}

void s_vCountdown(CycleState* st) {
  // With 4 sequences the countdown is set to 3 on the cycle that finds 0, then runs 2, 1, 0, so
  // inputs are checked on every fourth cycle. With 1 sequence it stays 0 and each cycle checks.
  if (st->s8Countdown > 0) {
    st->s8Countdown--;
  } else if (st->s8SequenceSave - 1 > 0) {
    st->s8Countdown = static_cast<S8>(st->s8SequenceSave - 1);
  }
}

void s_vHandOn(PING_DESCRIPTOR** a, U32 c) {
  PING_DESCRIPTOR* p = a[c];
  // The slot is cleared before the hand-on, so a later put-back cannot return a descriptor that
  // now belongs to someone else.
  a[c] = nullptr;
  X_pingDataDirector(T_N_PING_eGetNetSourceType(p->Beam), FALSE, NETWORK_SONAR_PROCESS, p);
}

// Steps 11 to 16 of both cycles: receive (or replay), one descriptor per channel, the 360
// model. bKeepDown: a simulated down-looking ping goes on (the imaging cycle) or back.
void s_vReceiveAndHandOn(CycleState* st, PING_DESCRIPTOR** a, BOOLEAN bKeepDown) {
  s_vCountdown(st);
  T_N_PING_vStampPings(a, 3);
  const BOOLEAN bSimState = s_bSimOrPos();
  if (bSimState && !s_bStepped) {
    // The first simulated ping stands where the model stands (1200 clockwise after its start).
    PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
    // The state is held in a local copy, so it has to be read again after the model is
    // initialized.
    if (!m.bInitialized) {
      H_PPI_MOTOR_vInitialize();
      m = H_PPI_MOTOR_GetState();
    }
    s_s16StepperPosition = static_cast<S16>(m.s32CurrentPPIPosition);
    s_bClockwise = m.bRotatingClockwise;
    s_bStepped = TRUE;
  }
  // Packed before the model steps at the end, so all channels of one ping carry the same position.
  const U32 ppi = T_N_PING_u32PPIPositionInfo(s_s16StepperPosition, s_bClockwise, s_u16PPISectorStepFactor);
  if (s_bSimulateCoprocessor) {
    U32 u32DelayUs = 0;
    for (U32 c = 0; c < 3; c++) {
      if (st->bTxFail) {
        T_N_PING_vPutBackDescriptors(&a[c], 1);
        continue;
      }
      if (opt_sleeper > 0) SONAR_SEAM(L_CLOCK_Sleep)(static_cast<U32>(opt_sleeper / 1000));
      S_SYNTHSIM_fSynthesizeReturn(a[c]);
      // T_N_PING_beamSideScanChannel makes the same swap for real pings; the two have to be
      // changed together.
      if (s_u32SIOrientation == 1) {
        if (a[c]->Beam == BEAM_SI_LEFT) {
          a[c]->Beam = BEAM_SI_RIGHT;
        } else if (a[c]->Beam == BEAM_SI_RIGHT) {
          a[c]->Beam = BEAM_SI_LEFT;
        }
      }
      if ((a[c]->Beam == BEAM_DI && !bKeepDown) || a[c]->Beam == BEAM_NONE) {
        T_N_PING_vPutBackDescriptors(&a[c], 1);
        continue;
      }
      a[c]->u8NoiseLevel = 0;
      a[c]->u8PeakNoiseLevel = 0;
      // Worked out before the hand-on, which empties the slot. The caps keep the product within 32
      // bits: 71,000 samples at 1,000 microseconds make 71,000,000. The last channel handed on
      // sets the wait.
      const U64 d = static_cast<U64>(std::min(a[c]->u32NumberOfSamples, PING_MAX_SAMPLES)) *
                    std::min<U32>(a[c]->u32SamplePeriodMicroSeconds, 1000);
      u32DelayUs = static_cast<U32>(d);
      if (bSimState) a[c]->u32PPIPositionInfo = ppi;
      s_vHandOn(a, c);
    }
    // A replay that filled nothing leaves no delay: never faster than the front end.
    SONAR_SEAM(L_CLOCK_Sleep)(std::max(u32DelayUs / 1000, MIN_PING_SPACING_MS));
  } else {
    const U32 got = T_N_PING_u32ReceivePing(a, 3);
    if (got != 0) {
      TX_SEQUENCE raw, echo;
      U8* pData = nullptr;
      S_DEMULTIPLEX_bExtractTxSequence(gpu8NonCachedDataBlock, &raw, &pData);
      // Channels are described from the sequence the front end echoed, not from the command last
      // built.
      S_COPROC_vCopyAndConvertEndianTxSequence(&raw, &echo);
      // Set before the channel loop, so one failure sends all three descriptors back.
      st->bTxFail = echo.bTxFail != 0;
      for (U8 c = 0; c < 3; c++) {
        // Has to precede the extraction, which takes its sample limit from the descriptor.
        vConvertSideScanTxSequenceToPingDescriptor(c, &echo, a[c]);
        if (a[c]->Beam == BEAM_NONE || st->bTxFail) {
          T_N_PING_vPutBackDescriptors(&a[c], 1);
          continue;
        }
        T_N_PING_vExtractChannel(gpu8NonCachedDataBlock, got, c, &echo, st->au8Noise, a[c]);
        if (bSimState) a[c]->u32PPIPositionInfo = ppi;
        s_vHandOn(a, c);
      }
    }
  }
  if (bSimState) s_s16StepperPosition = static_cast<S16>(H_PPI_MOTOR_s32Step(s_u16PPISectorStepFactor, &s_bClockwise));
}

}  // namespace

U32 T_N_PING_u32PPIPositionInfo(S16 s16Position, BOOLEAN bClockwise, U16 u16StepFactor) {
  // Position 1200, clockwise, with factor 2 gives 0x04B00082. The factor is ORed in unmasked, so
  // it must stay below 0x80 to leave the direction bit alone.
  return (static_cast<U32>(static_cast<U16>(s16Position)) << 16) | (bClockwise ? 0x80u : 0u) | u16StepFactor;
}

BEAM T_N_PING_beamSideScanChannel(U8 u8Channel, const TX_SEQUENCE* pSeq, U32 u32Csf2, U32 u32Orientation,
                                  U32* pu32Pulse) {
  const TX_PULSE* P = pSeq->TxPulse;
  *pu32Pulse = 0;
  if (u8Channel > 2 || P[0].u8ChannelId == 255) return BEAM_NONE;
  const U8 out = P[0].u8TxOutput | P[1].u8TxOutput | P[2].u8TxOutput;
  // Channel c: its receiver's enable bit (set: off) and its output flag.
  static const U8 kEnable[3] = {0x02, 0x04, 0x10};
  static const U8 kOutput[3] = {0x01, 0x02, 0x04};
  // The enable bits work in reverse: with bRxEnable 0x10, channel 2 gives no beam even if output
  // flag 0x04 is set.
  if ((pSeq->bRxEnable & kEnable[u8Channel]) || !(out & kOutput[u8Channel])) return BEAM_NONE;
  U32 k = 0;
  while (k < TX_PULSES_PER_SEQUENCE && !(P[k].u16TxFreq != 0 && (P[k].u8TxOutput & kOutput[u8Channel]))) k++;
  // Flagged pulses that all have frequency 0 carry nothing to describe.
  if (k == TX_PULSES_PER_SEQUENCE) return BEAM_NONE;
  *pu32Pulse = k;
  // Channel 0 serves both 2D beams, told apart by frequency: with CSF2 at 200, a 200 pulse is
  // BEAM_200KHZ and an 83 pulse BEAM_LF.
  if (u8Channel == 0) return P[k].u16TxFreq == u32Csf2 ? BEAM_200KHZ : BEAM_LF;
  // Channel 1 is left and channel 2 right; orientation 1 reverses both.
  const BOOLEAN bLeft = (u8Channel == 1) != (u32Orientation == 1);
  return bLeft ? BEAM_SI_LEFT : BEAM_SI_RIGHT;
}

void vConvertSideScanTxSequenceToPingDescriptor(U8 u8ADCChannel, const TX_SEQUENCE* pTxSequence,
                                                PING_DESCRIPTOR* pPing) {
  U32 k = 0;
  const BEAM beam = T_N_PING_beamSideScanChannel(u8ADCChannel, pTxSequence, s_u32Item(FCID("CSF2"), 200),
                                                 s_u32SIOrientation, &k);
  pPing->Beam = beam;
  // Without a beam the other fields keep their old contents, so callers must test Beam first.
  if (beam != BEAM_NONE) T_N_PING_vFillFromSequence(pPing, pTxSequence, k, beam, s_db_TransducerSelect);
}

void T_N_PING_vImagingSweep(U32 f, const ImagingInfo* pInfo, U32* pu32Start, U32* pu32End) {
  // Without local CHIRP the sweep is a single frequency. With it, any f other than 812, 262 and
  // 1210 takes the 455 kHz limits.
  if (!pInfo->bLocalChirpOn) {
    *pu32Start = *pu32End = f;
  } else if (f == 812) {
    *pu32Start = pInfo->u32Imaging800kHzLowLimit;
    *pu32End = pInfo->u32Imaging800kHzUpperLimit;
  } else if (f == 262) {
    *pu32Start = pInfo->u32Imaging262kHzLowLimit;
    *pu32End = pInfo->u32Imaging262kHzUpperLimit;
  } else if (f == 1210) {
    *pu32Start = pInfo->u32Imaging1200kHzLowLimit;
    *pu32End = pInfo->u32Imaging1200kHzUpperLimit;
  } else {
    *pu32Start = pInfo->u32Imaging455kHzLowLimit;
    *pu32End = pInfo->u32Imaging455kHzUpperLimit;
  }
}

BOOLEAN T_N_PING_bFixedVexaSweep(BOOLEAN bSide, FOURCHARID id, U32* pu32Start, U32* pu32End) {
  struct Pair {
    FOURCHARID id;
    U32 side[2], down[2];
  };
  static const Pair kPairs[] = {
      {FCID("SSF1"), {1025, 1125}, {1075, 1175}},
      {FCID("SSF4"), {400, 500}, {420, 520}},
      {FCID("SSF5"), {790, 850}, {790, 850}},
  };
  for (const Pair& p : kPairs) {
    // An id not in the table leaves the outputs untouched, which lets the planner keep the sweep
    // it already had. SSF4 gives 400 to 500 for the side and 420 to 520 for down.
    if (p.id != id) continue;
    const U32* v = bSide ? p.side : p.down;
    *pu32Start = v[0];
    *pu32End = v[1];
    return TRUE;
  }
  return FALSE;
}

void T_N_PING_vPlanImaging(const IMAGING_PLAN_INPUTS* in, const ChirpInfo* pChirp, IMAGING_PLAN* plan) {
  T_N_PING_vImagingSweep(in->u32SidekHz, &pChirp->ImagingSI, &plan->u32SideStart, &plan->u32SideEnd);
  T_N_PING_vImagingSweep(in->u32DownkHz, &pChirp->ImagingDI, &plan->u32DownStart, &plan->u32DownEnd);
  const U32 nL = T_N_PING_u32SamplesForRange(in->fL);
  // The high and down beams listen no deeper than 350, the low beam to the full depth: an fL of
  // 500 gives them samples for 350 and 500.
  const U32 nLh = T_N_PING_u32SamplesForRange(std::min(in->fL, 350.0f));
  // A count of 0 marks a beam not asked for. The tests further down can take a beam out but never
  // add one.
  const BOOLEAN b2D = (in->u32Mask & 1) != 0;
  plan->u32HighSamples = b2D ? nLh : 0;
  plan->u32LowSamples = b2D ? nL : 0;
  plan->u32SideSamples = (in->u32Mask & 4) ? T_N_PING_u32SamplesForRange(in->fR) : 0;
  plan->u32DownSamples = (in->u32Mask & 2) ? nLh : 0;
  // With YST3 at 31 the side beam is left out unless a client asks for it, background pinging is
  // on or a side view is showing.
  if (!(in->u32ClientMask & 4) && !in->bBackground && !in->bSideView && in->u32Yst3 == 31)
    plan->u32SideSamples = 0;
  // The exact opposite of dual in vPerformSideScanPing, so keep the two in step. Beam 1 at depth
  // 150, with no client and view 1, loses the low beam; at 210 it stays.
  if ((in->bChirp2D || (in->u32Beam != 0 && in->u32Beam != 5)) && in->fP <= 200.0f && in->s32View != 32 &&
      in->s32View != 74 && !in->bClient) {
    plan->u32LowSamples = 0;
  }
  if (in->u32Transducer == 31 && in->u32MaxDI == 0) {
    T_N_PING_bFixedVexaSweep(TRUE, in->fcidSide, &plan->u32SideStart, &plan->u32SideEnd);
    T_N_PING_bFixedVexaSweep(FALSE, in->fcidDown, &plan->u32DownStart, &plan->u32DownEnd);
  }
}

void vPerformSideScanPing(void) {
  CycleState& st = s_Side;
  Common c;
  s_vBandwidths(&c);
  PING_DESCRIPTOR* a[3] = {nullptr, nullptr, nullptr};
  T_N_PING_vTakeDescriptors(a, 3);
  if (!s_bRequested(&c, a, &st.bJigTurn)) return;
  if (st.s8Countdown == 0) {
    SideInputs in = s_Inputs(c);
    if (s_bMustRebuild(st, in)) {
      TXPOWER p2D, pSide;
      if (s_bBurnInMode) {
        p2D = pSide = TXPOWER_MED;
      } else {
        p2D = T_N_PING_e2DPower(c.P);
        pSide = s_eImagingPower();
      }
      const Cycles cy = s_Cycles(c.P, c.t);
      // Written only on a rebuild, so CSPD and CSSD give the depth and range the command was built
      // for.
      H_DATABASE_bUpdateValueFloat(FCID("CSPD"), c.P, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FCID("CSSD"), c.R, P_NORMAL);
      const BOOLEAN dual = (!s_bChirp2DOn && (in.beam == 0 || in.beam == 5)) || c.P > 200.0f || c.view == 32 ||
                           c.view == 74 || in.client;
      const BOOLEAN b2D = (c.mask & 1) != 0;
      const BOOLEAN bImg = (c.mask & 6) != 0;
      const U32 nL = T_N_PING_u32SamplesForRange(c.L);
      // The 350 limit applies only where the low beam alternates and covers the greater depth;
      // otherwise the 200 kHz beam listens to the full L.
      const U32 nLh = T_N_PING_u32SamplesForRange(std::min(c.L, 350.0f));
      const U32 nR = T_N_PING_u32SamplesForRange(c.R);
      const BOOLEAN sim = s_bSimulateCoprocessor;
      const U16 F = static_cast<U16>(c.F), csf2 = static_cast<U16>(c.csf2), csfl = static_cast<U16>(c.csfl);
      MULTI_TX cmd;
      memset(&cmd, 0, sizeof(cmd));
      if (!b2D) {
        S_COPROC_vBuildSingleBeamSSPing455kHzLR(&cmd, BEAM_SI_RIGHT, cy.side, pSide, c.bwSide, nR, F, sim);
      } else if (dual && bImg) {
        S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(&cmd, cy.high, p2D, c.bwHigh, nLh, csf2, cy.low, p2D,
                                                             c.bwLow, nL, csfl, cy.side, pSide, c.bwSide, nR, F, sim,
                                                             csf2, csfl);
      } else if (dual) {
        S_COPROC_vBuildTxSequence200kHzAltLF(&cmd, cy.high, p2D, c.bwHigh, nLh, csf2, cy.low, p2D, c.bwLow, nL, csfl,
                                             sim, 236, csf2, csfl);
      } else if (bImg) {
        S_COPROC_vBuildTxSequence200kHzParHighFrequency(&cmd, cy.high, p2D, c.bwHigh, nL, csf2, cy.side, pSide,
                                                        c.bwSide, nR, F, sim, csf2);
      } else {
        S_COPROC_vBuildTxSequence200kHz(&cmd, cy.high, p2D, c.bwHigh, nL, csf2, sim, csf2);
      }
      s_vFinishRebuild(&st, cmd, in);
    }
  }
  s_vReceiveAndHandOn(&st, a, FALSE);
}

void vPerformVexaImagingPing(void) {
  CycleState& st = s_Imaging;
  Common c;
  s_vBandwidths(&c);
  const FOURCHARID fcidDown = s_u32Item(FCID("SDIF"), FCID("SSF4"));
  const U32 Fdi = s_u32Item(fcidDown, 455);
  PING_DESCRIPTOR* a[3] = {nullptr, nullptr, nullptr};
  T_N_PING_vTakeDescriptors(a, 3);
  if (!s_bRequested(&c, a, &st.bJigTurn)) return;
  if (st.s8Countdown == 0) {
    IMAGING_PLAN_INPUTS pin;
    pin.u32Mask = c.mask;
    pin.u32ClientMask = s_u32ClientPingMask;
    pin.bBackground = s_bSIBackgroundPinging;
    pin.bSideView = T_N_HISTORY_bIsSideImageViewWithoutSplit(UNKNOWN_VIEW);
    pin.u32Yst3 = s_u32Item(FCID("YST3"), 0);
    pin.u32Transducer = c.t;
    pin.u32MaxDI = s_u32MaxDI;
    pin.bChirp2D = s_bChirp2DOn;
    pin.u32Beam = U_PING_beamGetBeamSelected();
    pin.fP = c.P;
    pin.fL = c.L;
    pin.fR = c.R;
    pin.s32View = c.view;
    pin.bClient = s_bClientRegistered;
    pin.fcidSide = c.fcidSide;
    pin.fcidDown = fcidDown;
    pin.u32SidekHz = c.F;
    pin.u32DownkHz = Fdi;
    IMAGING_PLAN plan;
    // Planned before the comparison because the sweeps are among the remembered inputs: a moved
    // CHIRP limit that changes a sweep rebuilds the command.
    T_N_PING_vPlanImaging(&pin, &s_ChirpSettings, &plan);
    SideInputs in = s_Inputs(c);
    in.Fdi = Fdi;
    in.background = s_bSIBackgroundPinging;
    in.sweep[0] = plan.u32SideStart;
    in.sweep[1] = plan.u32SideEnd;
    in.sweep[2] = plan.u32DownStart;
    in.sweep[3] = plan.u32DownEnd;
    if (s_bMustRebuild(st, in)) {
      const TXPOWER p2D = s_bBurnInMode ? TXPOWER_MED : T_N_PING_e2DPower(c.P);
      const TXPOWER pImg = s_eImagingPower();
      const Cycles cy = s_Cycles(c.P, c.t);
      // Passes the manual setting alone, 0 when there is none, whereas the other beams then get
      // calculated cycles.
      const U8 downCycles = static_cast<U8>(s_u32TransmitCyclesSetting & 0xFF);
      H_DATABASE_bUpdateValueFloat(FCID("CSPD"), c.P, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FCID("CSSD"), c.R, P_NORMAL);
      const U16 csf2 = static_cast<U16>(c.csf2), csfl = static_cast<U16>(c.csfl);
      MULTI_TX cmd;
      memset(&cmd, 0, sizeof(cmd));
      S_COPROC_vBuildTxSequenceForAllBeams(
          &cmd, cy.high, plan.u32HighSamples, csf2, csf2, p2D, cy.low, plan.u32LowSamples, csfl, csfl, p2D, cy.side,
          plan.u32SideSamples, static_cast<U16>(plan.u32SideStart), static_cast<U16>(plan.u32SideEnd), pImg,
          downCycles, plan.u32DownSamples, static_cast<U16>(plan.u32DownStart), static_cast<U16>(plan.u32DownEnd),
          pImg, BOTH, c.t, s_u32MaxDI, static_cast<U8>(s_u32NoiseFilterValue & 0xFF));
      s_vFinishRebuild(&st, cmd, in);
    }
  }
  s_vReceiveAndHandOn(&st, a, TRUE);
}

void T_N_PING_vResetImagingForTest(void) {
  s_Side = CycleState();
  s_Imaging = CycleState();
  s_bClockwise = TRUE;
  // Makes the next simulated ping take its position from the motor model again; the model itself
  // is not reset here.
  s_bStepped = FALSE;
}
