// The process task: its start, its mailbox and the per-ping road.
#include "sonar/process/t_n_process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_clock.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "unit/cards/t_mmc_status.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_process_acc.h"
#include "sonar/history/t_n_process_pacing.h"
#include "sonar/process/s_depth.h"
#include "sonar/process/s_depthalarm.h"
#include "sonar/process/s_filter.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/process/s_tvg.h"
#include "sonar/ping/t_n_ping.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "sonar/ping/t_n_ping_settings.h"
#include "sonar/process/t_n_process_depth.h"
#include "sonar/process/t_n_process_int.h"
#include "sonar/process/t_n_process_offset.h"
#include "sonar/sonar_seams.h"

namespace {

constexpr U32 RING_PERIODS = 64;
constexpr U32 EXP_AVG_COUNT_MAX = 13;
constexpr U32 EXP_AVG_COUNT_USE = 5;
constexpr float EXP_AVG_DEPTH_METRES = 50.0f;
constexpr float DI_SSF5_MAX_METRES = 6.0f;
constexpr U32 DEPTH_ITEM_TIMEOUT_S = 2;
constexpr U32 REFILL_PINGS = 7;
constexpr U32 MSS_STATE_SWEEP_ONLY = 2;
constexpr U8 TRANSDUCER_360 = 16;

constexpr U8 kList3[] = {15, 17, 18, 26, 28, 30, 31, 35};
bool InList3(U8 u8Transducer) {
  for (U8 t : kList3)
    if (t == u8Transducer) return true;
  return false;
}

// Fields not set here start at zero because of the empty braces. T_N_PROCESS_vResetForTest calls
// the same function, so a default changed here reaches both the program start and the test reset.
T_N_PROCESS_STATE StartState(void) {
  T_N_PROCESS_STATE s{};
  s.bSonarEnabled = TRUE;
  s.u32Selected2DTransducer = 15;
  s.bUseEnergyAboveThreshold = TRUE;
  s.u32NoiseFilterValue = 25;
  s.u32FishSensitivity = 5;
  s.CutOffs = {80, 100, 160, 255};
  s.bSelectTvgView = TRUE;
  s.bSelectImagingTvgView = TRUE;
  s.bExpAverageSelect = TRUE;
  s.u32ExpAverageFactor = 3;
  s.u32DigitalDepthSource = 1;
  s.u32BeamSelected = 1;
  s.fcidDIFreq = FCID("SSF4");
  s.u32ChirpType = 10;
  return s;
}
T_N_PROCESS_STATE s_State = StartState();

// Work buffers of the task's thread: nothing is allocated per ping.
U8 s_u8TmpTvgData[PING_MAX_SAMPLES];
FISH_TARGET_LIST s_FishList;
S32 s_s32LastShift = 0;
float s_fLastBeamDepth = 0.0f;

U32 ReadU32(const char (&id)[5], U32 dflt) {
  U32 v = dflt;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, &bValid, nullptr) || bValid == FALSE) return dflt;
  return v;
}

U32 SpeedOfSound(void) { return g_u32SpeedOfSoundInWater.load() != 0 ? g_u32SpeedOfSoundInWater.load() : 1463; }

// A descriptor goes back to the pool; the ping task cannot go on without it.
void ReturnDescriptor(PING_DESCRIPTOR* pPing) {
  // Zero from L_QUEUE_Put means the pointer was queued. From then on the ping belongs to the pool,
  // so a caller copies whatever it still needs before coming here.
  if (L_QUEUE_Put(Q_PING, &pPing) == 0) return;
  ERROR_error(__FILE__, __LINE__, "Couldn't return descriptor to queue");
  U_RESET_vReset(FALSE, FALSE);
}

bool IsSinglePass(BEAM beam) { return beam >= BEAM_SI_LEFT && T_N_PROCESS_bIsSinglePassImagingBeam(beam) != FALSE; }

// The round-trip time (us) from which the bottom search starts.
U32 SearchStartMicroSeconds(const PING_DESCRIPTOR* pPing) {
  const double c = SpeedOfSound();
  // Metres become round-trip microseconds as metres * 2000000 / c. Outside deep salt water the
  // search starts at 0.6096 m: 1219200 / 1463 gives 833 us.
  if (s_State.u32WaterType != WATER_SALT_DEEP) return static_cast<U32>(1219200.0 / c);
  const float lower = s_State.fLowerDepth;
  // In deep salt water the start is 5 % of the lower range, held at 22 m: a range of 100 m starts
  // at 5 m, or 6835 us at 1463 m/s, and ranges from 440 m up all start at 22 m.
  if (std::isfinite(lower) && lower > 0.0f)
    return static_cast<U32>(std::min(0.05 * lower, 22.0) * 2000000.0 / c);
  // Without a usable lower range the ping's own length decides: one reaching beyond 60.96 m starts
  // at 3.048 m (4166 us at 1463 m/s), a shorter one at 0.6096 m.
  const double length = static_cast<double>(pPing->u32NumberOfSamples) * pPing->u32SamplePeriodMicroSeconds;
  return static_cast<U32>((length > 121920000.0 / c ? 6096000.0 : 1219200.0) / c);
}

// The ping rate of the 200 kHz beam over the last 64 pings, published as "CSPT" (ms).
void UpdatePingRateMeasure(void) {
  T_N_PROCESS_STATE& s = s_State;
  const U64 now = SONAR_SEAM(L_CLOCK_qwGetTimeInMillis)();
  if (s.bPingRateStarted == FALSE) {
    s.bPingRateStarted = TRUE;
    s.u64LastPingMs = now;
    return;
  }
  const U64 elapsed = now - s.u64LastPingMs;
  // The clamp keeps the sum in 32 bits: 64 * 0xFFFFFF is 1073741760. A clock that steps back wraps
  // the unsigned difference to a huge value, which is held to the same limit.
  const U32 period = elapsed > 0xFFFFFFu ? 0xFFFFFFu : static_cast<U32>(elapsed);
  s.u64LastPingMs = now;
  s.u32PeriodSum = s.u32PeriodSum - s.au32LastPeriod[s.u32NextPeriod] + period;
  s.au32LastPeriod[s.u32NextPeriod] = period;
  s.u32NextPeriod = (s.u32NextPeriod + 1) % RING_PERIODS;
  const U32 average = s.u32PeriodSum / RING_PERIODS;
  // A period above 1.5 times or below half the average restarts the ring. With 64 entries of 100
  // ms, a period of 160 makes the average 100 and 320 > 300, so all become 160; a period of 150
  // just blends in. The first period measured meets an all-zero ring and fills it this way.
  if (2 * period > 3 * average || 2 * period < average) {
    // A change of rate: the ring starts over at the new period.
    for (U32& p : s.au32LastPeriod) p = period;
    s.u32PeriodSum = period * RING_PERIODS;
  }
  H_DATABASE_bUpdateEverythingU32(FCID("CSPT"), s.u32PeriodSum / RING_PERIODS, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

// The ping's depth in metres (one step of the way that finds and publishes it).
void FindAndPublishDepth(PING_DESCRIPTOR* pPing, float fOffsetMetres) {
  T_N_PROCESS_STATE& s = s_State;
  const BEAM beam = pPing->Beam;
  const U8 transducer = pPing->u8Transducer;
  // Zero means this beam has no depth item of its own: the ping is not searched and takes the
  // depth chosen from the other beams' items. A DI ping gets an item only with a listed transducer
  // and digital depth source 0.
  FOURCHARID item = 0;
  if (beam == BEAM_200KHZ)
    item = FCID("IDE2");
  else if (beam == BEAM_LF)
    item = InList3(transducer) && s.u32DigitalDepthSource == 0 ? FCID("IDE4") : FCID("IDE8");
  else if (beam == BEAM_DI && InList3(transducer) && s.u32DigitalDepthSource == 0)
    item = FCID("IDE4");

  float depth = 0.0f;
  if (item == 0) {
    depth = fSelectBestDepth();
  } else if (pPing->bSimulated != FALSE) {
    // Peers fill simulated pings: a depth that is not a number counts as none.
    const double d = static_cast<double>(pPing->fDepthMetres) + (std::isfinite(fOffsetMetres) ? fOffsetMetres : 0.0f);
    // Only depths above 0 and below 1000000 m pass; everything else becomes 0, which stands for no
    // depth. The range is tested in double before narrowing to float.
    depth = std::isfinite(d) && d > 0.0 && d < 1.0e6 ? static_cast<float>(d) : 0.0f;
  } else {
    const U32 us = S_DEPTH_u32FindDepth(pPing, SearchStartMicroSeconds(pPing),
                                        pPing->u32NumberOfSamples * pPing->u32SamplePeriodMicroSeconds);
    depth = static_cast<float>(SpeedOfSound() * 5e-7 * us);
  }
  s_fLastBeamDepth = depth;
  // The bottom-hardness model learns from real echoes only: a simulated ping's samples are made up.
  if (item != 0 && pPing->bSimulated == FALSE && pPing->u32TransmitFrequencyHertz == 200000 && depth > 0.0f)
    SONAR_SEAM(BTUpdate)(pPing, depth, s.u32WaterType);

  // Reverse playback only sets the ping's own depth: returning here leaves the beam depth items
  // and "IDEP" unwritten.
  if (s.bReverseScroll != FALSE && s.u32SystemState == STATE_PLAYBACK) {
    for (float& f : s.afPlaybackDepth) f = 0.0f;
    if (depth > 0.0f && beam <= BEAM_DI) s.afPlaybackDepth[beam] = depth;
    pPing->fDepthMetres = T_N_PROCESS_fSelectBestDepthInMeters(s.afPlaybackDepth[BEAM_200KHZ],
                                                               s.afPlaybackDepth[BEAM_LF], -1.0f);
    return;
  }
  // A DI reading beyond 6 m on "SSF5" is dropped before its item is written, so it does not enter
  // the choice between the beams. s_fLastBeamDepth still holds it.
  if (beam == BEAM_DI && s.fcidDIFreq == FCID("SSF5") && depth > DI_SSF5_MAX_METRES) {
    pPing->fDepthMetres = 0.0f;
    return;
  }
  // The item is written first because fSelectBestDepth reads the depth back from the database. A
  // ping without an item already holds that choice, and asking twice could advance the valid and
  // invalid run counters twice for one ping.
  if (item != 0) H_DATABASE_bUpdateEverythingFloat(item, depth, P_NORMAL, D_DEPTH, nullptr, DEPTH_ITEM_TIMEOUT_S);
  pPing->fDepthMetres = item != 0 ? fSelectBestDepth() : depth;
  T_N_PROCESS_vUpdateDepthInDatabase(pPing->fDepthMetres);
}

}  // namespace

T_N_PROCESS_STATE& T_N_PROCESS_rState(void) { return s_State; }
const T_N_PROCESS_STATE* T_N_PROCESS_pGetState(void) { return &s_State; }
const FISH_TARGET_LIST* T_N_PROCESS_pLastFishList(void) { return &s_FishList; }
S32 T_N_PROCESS_s32LastOffsetShift(void) { return s_s32LastShift; }
float T_N_PROCESS_fLastBeamDepth(void) { return s_fLastBeamDepth; }
const U8* T_N_PROCESS_pu8DisplayTvg(void) { return s_u8TmpTvgData; }

void T_N_PROCESS_vResetForTest(void) {
  s_State = StartState();
  memset(s_u8TmpTvgData, 0, sizeof s_u8TmpTvgData);
  s_FishList = FISH_TARGET_LIST{};
  s_s32LastShift = 0;
  s_fLastBeamDepth = 0.0f;
}

void T_N_PROCESS_vStart(void) {
  T_N_PROCESS_vResetPacing();
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_N_PROCESS_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_N_PROCESS_vRegisterDatabaseItems(FALSE);
  vInitializeAccumulators();
  for (U32& n : s_State.au32ThresholdCntForExpAvg) n = 0;
  S_DEPTHALARM_vInitDepthAlarms();
  s_State.u32SupportedBeams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  T_N_PROCESS_vResetDepthChoice();
}

void T_N_PROCESS_vMain(void) {
  T_N_PROCESS_vStart();
  // The history task must be ready before the first column is added.
  L_SEMA_Wait(SEMA_TNHIST_WAIT);
  for (;;) {
    void* pMessage = L_MBOX_ReceiveWait(M_PROCESS);
    if (pMessage == nullptr) continue;
    if (T_N_PROCESS_bHandleMessage(pMessage) == FALSE) return;
  }
}

BOOLEAN T_N_PROCESS_bHandleMessage(void* pMessage) {
  if (pMessage == nullptr) return TRUE;
  switch (static_cast<GENERIC_MESSAGE*>(pMessage)->Cmd) {
    // The recording is closed before the drain, and pings still queued are handed back without
    // being recorded or drawn. Each mail's descriptor is taken out before the mail is dumped, as
    // the mail cannot be read afterwards.
    case CMD_ID_SHUTDOWN: {
      if (s_State.bRecordSonarActive != FALSE) T_MMC_vCloseSonarMMCFiles(FALSE);
      s_State.bRecordSonarActive = FALSE;
      H_MEMORY_vDumpMail(pMessage);
      // Whatever is still queued: descriptors go back to the pool unprocessed.
      while (void* pNext = L_MBOX_Receive(M_PROCESS)) {
        if (static_cast<GENERIC_MESSAGE*>(pNext)->Cmd == CMD_ID_SONAR_PROCESS_PING) {
          PING_DESCRIPTOR* pPing = static_cast<PING_MESSAGE*>(pNext)->pReturnDescriptor;
          if (pPing != nullptr) ReturnDescriptor(pPing);
        }
        H_MEMORY_vDumpMail(pNext);
      }
      return FALSE;
    }
    case CMD_ID_NEW_DATA:
      T_N_PROCESS_vHandleNewData(static_cast<MESSAGE_NEW_DATA*>(pMessage));
      break;
    case CMD_ID_RESET_POS:
      T_N_PROCESS_vRegisterDatabaseItems(TRUE);
      break;
    case CMD_ID_SONAR_PROCESS_PING:
      T_N_PROCESS_vProcessPing(static_cast<PING_MESSAGE*>(pMessage)->pReturnDescriptor);
      break;
    case CMD_ID_BLANK_SCROLL_PING:
      T_N_PROCESS_vBlankScrollPing(static_cast<MSG_BLANK_SCROLL_PING*>(pMessage));
      break;
    case CMD_ID_NEW_PLAYBACK_STATE:
      T_N_PROCESS_vSetPlaybackMode(static_cast<MSG_NEW_PLAYBACK_STATE*>(pMessage)->u32PlaybackMode);
      break;
    default:
      break;
  }
  H_MEMORY_vDumpMail(pMessage);
  return TRUE;
}

void T_N_PROCESS_vSetPlaybackMode(U32 u32NewMode) {
  T_N_PROCESS_STATE& s = s_State;
  if (u32NewMode == s.u32PlaybackMode) return;
  // In playback the history decides the direction for the new mode. Leaving the end-fill mode sets
  // the direction again even when it is unchanged; from other modes, only a change of direction
  // does any work.
  if (s.u32SystemState == STATE_PLAYBACK) {
    const BOOLEAN bReverse = T_N_HISTORY_bReverseScrollForMode(u32NewMode, s.bReverseScroll) != FALSE;
    if (s.u32PlaybackMode == PROCESS_PLAYBACK_MODE_END_FILL) {
      T_N_HISTORY_vSetReverseScroll(bReverse, FALSE);
    } else if (bReverse != s.bReverseScroll) {
      if (u32NewMode == PROCESS_PLAYBACK_MODE_END_FILL) {
        T_N_HISTORY_vSetReverseScroll(bReverse, TRUE);
      } else {
        S32 stamps[5] = {};
        T_N_HISTORY_vLookupColumnPingTimeStamps(bReverse, stamps);
        U32 seek[5];
        for (U32 k = 0; k < 5; k++) seek[k] = static_cast<U32>(stamps[k]);
        T_MMC_vSeekPingsInPlaybackFile(seek);
        T_N_HISTORY_vSetReverseScroll(bReverse, FALSE);
      }
      T_N_PROCESS_vSetRefillAccumulatorBeams(REFILL_PINGS);
    }
    s.bReverseScroll = bReverse;
  } else if (s.bReverseScroll != FALSE) {
    T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
    s.bReverseScroll = FALSE;
  }
  s.u32PlaybackMode = u32NewMode;
}

void T_N_PROCESS_vProcessRawSonar(PING_DESCRIPTOR* pPing) {
  T_N_PROCESS_STATE& s = s_State;
  const BEAM beam = pPing->Beam;
  const bool b2D = beam <= BEAM_200KHZ;
  const bool bImaging = beam >= BEAM_SI_LEFT;
  const U8 clutter = static_cast<U8>(std::min<U32>(ReadU32("SSCL", 5), 255));
  const WATER_TYPE water = static_cast<WATER_TYPE>(s.u32WaterType);

  U32 cutOff = 0;
  // vFilterSonarData must come first: the TVG passes read the filter's stores, and the cut-off it
  // returns decides below whether noise removal runs.
  vFilterSonarData(pPing, &cutOff);
  const bool bAverage = S_FILTER_bExpAverageSelect() != FALSE && b2D;
  const U8* input = bAverage ? S_FILTER_pu8ExpAveragedData() : S_FILTER_pu8TemporaryStore();
  const BOOLEAN bSuppress = b2D ? TRUE : FALSE;
  const bool bSinglePass = IsSinglePass(beam);

  if (bSinglePass) {
    S_TVG_TvgRawSonar(pPing, input, pPing->pu8TvgdData, clutter, FALSE, water, 0);
  } else {
    // The full curve serves bottom and fish detection; the display copy may be scaled.
    S_TVG_TvgRawSonar(pPing, input, pPing->pu8TvgdData, clutter, bSuppress, water, 0);
    if (!(s.u32MSSState == MSS_STATE_SWEEP_ONLY && bImaging)) {
      U32 scale = 0;
      if (s.bSelectTvgView == FALSE) scale = beam == BEAM_LF ? 308 : beam == BEAM_200KHZ ? 1 : 0;
      U32& count = s.au32ThresholdCntForExpAvg[beam];
      // Averaging of the display switches with a lag. Each ping deeper than 50 m raises the beam's
      // count up to 13, and the averaged data is shown from 6: six deep pings turn it on. From 13,
      // eight shallower pings bring it to 5 and turn it off, and the next clears it to 0. The
      // depth is the last published one, as this ping's own is not known yet.
      if (T_N_PROCESS_fGetCurrentDepth() > EXP_AVG_DEPTH_METRES)
        count = std::min(count + 1, EXP_AVG_COUNT_MAX);
      else
        count = count <= EXP_AVG_COUNT_USE ? 0 : count - 1;
      const U8* display = bAverage && count > EXP_AVG_COUNT_USE ? S_FILTER_pu8ExpAveragedData()
                                                                : S_FILTER_pu8TemporaryStore();
      S_TVG_TvgRawSonar(pPing, display, s_u8TmpTvgData, clutter, bSuppress, water, scale);
    }
  }

  float offset = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("YDPO"), &offset, &bValid, nullptr)) offset = 0.0f;
  const S32 shift = T_N_PROCESS_s32ApplyDepthOffset(pPing, s_u8TmpTvgData, offset);
  s_s32LastShift = shift;

  // A cut-off of 0 skips the step. Source and destination are the same display buffer, so this
  // changes what is drawn; pu8TvgdData, used for bottom and fish, is not passed in.
  if (cutOff != 0)
    S_FILTER_vNoiseRemoval(pPing->u32NumberOfSamples, pPing->pu8RawSonarData, s_u8TmpTvgData, s_u8TmpTvgData,
                           static_cast<U8>(std::min<U32>(cutOff, 255)));

  FindAndPublishDepth(pPing, offset);
  if (beam == BEAM_200KHZ) UpdatePingRateMeasure();

  T_N_PROCESS_vFindFish(&s_FishList, pPing, shift, water, static_cast<U8>(std::min<U32>(s.u32FishSensitivity, 255)),
                        &s.CutOffs);

  if (bSinglePass || (bImaging && s.u32MSSState == MSS_STATE_SWEEP_ONLY))
    vOverwriteAccumulator(beam, pPing);
  else
    vPlaceInAccumulator(beam, pPing, &s_FishList, bImaging ? nullptr : s_u8TmpTvgData);

  if (ReadU32("CSRB", 255) == beam) L_SEMA_Signal(SEMA_LVS);
}

void T_N_PROCESS_vProcessPing(PING_DESCRIPTOR* pPing) {
  if (pPing == nullptr) return;
  T_N_PROCESS_STATE& s = s_State;
  // Peers and recordings fill descriptors with any values: a ping the road cannot take goes
  // back untouched and adds no column.
  if (T_N_PROCESS_eCheckPing(pPing) != PING_USABLE) {
    ReturnDescriptor(pPing);
    return;
  }
  // Switching the sonar off stops the unit's own pings only; those not marked local are still
  // processed.
  if (s.bSonarEnabled == FALSE && pPing->bIsLocal != FALSE) {
    ReturnDescriptor(pPing);
    return;
  }
  // Recording comes before processing, which writes depth and TVG data into the descriptor.
  if (s.bRecordSonarActive != FALSE) T_MMC_vSaveRawDataToMMC(pPing);
  if (s.bPrepareForPlayback != FALSE && pPing->u32PingIndex != 0) {
    T_N_HISTORY_vPrepareForPlayback();
    s.bPrepareForPlayback = FALSE;
  }
  SONAR_SEAM(InvalidBtData)();
  // A ping with no transmit cycles skips the processing, yet it still reaches vPaceHistory below.
  if (pPing->u8TransmitCycles != 0) T_N_PROCESS_vProcessRawSonar(pPing);
  if (s.bJiggingModeOn != FALSE && pPing->Beam == BEAM_200KHZ) T_N_PROCESS_vSetHFBeamProcessed();

  // Copied out because the descriptor may be refilled as soon as it is returned.
  const BEAM beam = pPing->Beam;
  const U8 transducer = pPing->u8Transducer;
  const U8 cycles = pPing->u8TransmitCycles;
  const U32 ppi = pPing->u32PPIPositionInfo;
  ReturnDescriptor(pPing);  // from here on the descriptor belongs to the ping task again

  const bool bScrollState = s.u32SystemState == STATE_SIMULATION || s.u32SystemState == STATE_POINT_OF_SALE ||
                            s.u32SystemState == STATE_PLAYBACK;
  const bool b360 = (s.u32MSSSweepState == 1 || s.u32MSSSweepState == 3) && transducer == TRANSDUCER_360 &&
                    (beam == BEAM_SI_LEFT || beam == BEAM_SI_RIGHT);
  if (b360 || bScrollState) {
    // The position word packs a signed position in its upper 16 bits, the step in bits 0 to 6 and
    // the direction in bit 7. 0xFFFE0085 unpacks to position -2, step 5, clockwise.
    const S32 position = static_cast<S32>(ppi) >> 16;
    const U32 step = ppi & 0x7F;
    const BOOLEAN bClockwise = (ppi & 0x80) != 0 ? TRUE : FALSE;
    if (s.u32SystemState == STATE_PLAYBACK) {
      U32 shown = 0;
      BOOLEAN bValid = FALSE;
      // In playback the step setting follows the recording, and is written only when it differs,
      // so pings with an unchanged step cause no database update.
      if (H_DATABASE_bFetchU32(FCID("YSPS"), &shown, &bValid, nullptr) && bValid != FALSE && shown != step)
        H_DATABASE_bUpdateValueU32(FCID("SSPS"), step, P_NORMAL);
    }
    // Bit 0 of "SSPB" lets the left beam through and bit 1 the right, so 3 draws both; with the
    // item missing neither is drawn.
    const U32 beams = ReadU32("SSPB", 0);
    if ((beam == BEAM_SI_LEFT && (beams & 1) != 0) || (beam == BEAM_SI_RIGHT && (beams & 2) != 0))
      T_N_HISTORY_vProcessPPISonar(position, beam, step, bClockwise);
  }
  // The last argument is TRUE only for a live 360 sweep; in simulation, point of sale and playback
  // it is FALSE even when the sweep is active.
  T_N_PROCESS_vPaceHistory(beam, cycles, transducer, b360 && !bScrollState ? TRUE : FALSE);
}
