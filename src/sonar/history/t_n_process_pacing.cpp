/*
 * Turns processed and blank pings into scroll steps of each beam's history. A processed ping
 * passes the gates in T_N_PROCESS_vPaceHistory, vAddNewColumns converts it to whole columns, and
 * s_vAddColumns hands these to the adder. vDuplicatePingSequence then watches the order of the
 * beams and tops up those that dropped out of a cycle. A blank ping takes a shorter way through
 * the same counters. Counters and flags are plain statics without a lock, so the calls must stay
 * on one thread.
 */
#include "sonar/history/t_n_process_pacing.h"

#include "core/store/h_database.h"
#include "sonar/history/t_n_process_acc.h"
#include "core/net/net_source_type.h"
#include "sonar/frontend/s_transducer.h"

namespace {

constexpr U32 BEAMS = ACCUMULATOR_BEAMS;
// Lies outside the beam numbers 0-4, so an unseen entry cannot compare equal to its own index.
constexpr U16 NOT_SEEN = 255;
constexpr U32 RUN_STATE_PLAYBACK = 11;
// Playback modes of "CPSP" that scroll faster.
constexpr U32 PLAYBACK_4X_REVERSE = 2, PLAYBACK_2X_REVERSE = 3, PLAYBACK_2X_FORWARD = 9, PLAYBACK_4X_FORWARD = 10;

U32 s_u32ChartSpeed = 0;
U32 su32PingCnt[BEAMS];
U32 su32ColumnCnt[BEAMS];
U16 bBeamSeq1[BEAMS];
U16 bBeamSeq2[BEAMS];
U8 u8SequenceCnt = 0;
U8 u8SeqStartBeam = 0;
BOOLEAN bFirst = TRUE;

U32 s_u32RefillAccumulatorBeams = 0;
BOOLEAN s_bJiggingModeOn = FALSE;
BOOLEAN s_bHFBeamProcessed = FALSE;
PACING_ADD_COLUMNS* s_pAddColumns = nullptr;

U32 s_u32Fetch(FOURCHARID id, U32 u32Default) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(id, &value, &valid, nullptr) && valid) return value;
  return u32Default;
}

void s_vAddColumns(U32 n, BEAM beam, U8 transducer) {
  (s_pAddColumns != nullptr ? s_pAddColumns : T_N_HISTORY_vAddColumns)(n, beam, transducer);
}

void s_vRestartCounters() {
  for (U32 b = 0; b < BEAMS; b++) su32PingCnt[b] = su32ColumnCnt[b] = 0;
}

void s_vClearSequences() {
  for (U32 b = 0; b < BEAMS; b++) bBeamSeq1[b] = bBeamSeq2[b] = NOT_SEEN;
}

// Zeroed sequence arrays would make entry 0 look like beam 0 already seen, so NOT_SEEN has to be
// filled in before the first ping.
struct RESET_AT_START {
  RESET_AT_START() { T_N_PROCESS_vResetPacing(); }
} s_ResetAtStart;

}  // namespace

void T_N_PROCESS_vResetPacing(void) {
  s_vRestartCounters();
  s_u32ChartSpeed = 0;
  s_vClearSequences();
  u8SequenceCnt = 0;
  u8SeqStartBeam = 0;
  bFirst = TRUE;
  s_u32RefillAccumulatorBeams = 0;
  s_bJiggingModeOn = FALSE;
  s_bHFBeamProcessed = FALSE;
}

void T_N_PROCESS_vSetRefillAccumulatorBeams(U32 u32Pings) { s_u32RefillAccumulatorBeams = u32Pings; }
U32 T_N_PROCESS_u32RefillAccumulatorBeams(void) { return s_u32RefillAccumulatorBeams; }
void T_N_PROCESS_vSetJiggingMode(BOOLEAN bOn) { s_bJiggingModeOn = bOn; }
void T_N_PROCESS_vSetHFBeamProcessed(void) { s_bHFBeamProcessed = TRUE; }
void T_N_PROCESS_vSetAddColumns(PACING_ADD_COLUMNS* pAddColumns) { s_pAddColumns = pAddColumns; }

void T_N_PROCESS_vPaceHistory(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer, BOOLEAN bSweepOnly) {
  // The count drops before the sweep-only test, so a sweep ping uses up a refill ping too.
  if (s_u32RefillAccumulatorBeams != 0) {
    s_u32RefillAccumulatorBeams--;
    return;
  }
  if (bSweepOnly) return;
  if (!bCheckAddColumns(Beam, u8TransmitCycles, u8Transducer) &&
      s_u32Fetch(FCID("CCST"), 0) != RUN_STATE_PLAYBACK)
    return;
  // The left side leaves the flag standing and the right side clears it, so one beam-1 ping lets
  // both sides scroll.
  if ((Beam == BEAM_SI_LEFT || Beam == BEAM_SI_RIGHT) && s_bJiggingModeOn && s_u32Fetch(FCID("YST3"), 0) != 0) {
    if (!s_bHFBeamProcessed) return;
    if (Beam == BEAM_SI_RIGHT) s_bHFBeamProcessed = FALSE;
  }
  vAddNewColumns(Beam, u8Transducer);
}

BOOLEAN bCheckAddColumns(BEAM Beam, U8, U8) {
  FOURCHARID transducerItem = 0;
  U32 source = 0;
  if (Beam == BEAM_LF || Beam == BEAM_200KHZ) {
    transducerItem = FCID("YST1");
    source = SONAR_SOURCE_2D;
  } else if (Beam == BEAM_SI_LEFT || Beam == BEAM_SI_RIGHT) {
    transducerItem = FCID("YST3");
    source = SONAR_SOURCE_SI;
  } else if (Beam == BEAM_DI) {
    transducerItem = FCID("YST2");
    source = SONAR_SOURCE_DI;
  } else {
    return FALSE;
  }
  // With no transducer selected the beam stays still, whatever "ISEN" and "ENPM" say.
  if (s_u32Fetch(transducerItem, 0) == 0) return FALSE;
  BOOLEAN enabled = FALSE;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchBoolean(FCID("ISEN"), &enabled, &valid, nullptr) && valid && enabled) return TRUE;
  return S_TRANSDUCER_u32GetElementBit(s_u32Fetch(FCID("ENPM"), 0), source) != 0 ? TRUE : FALSE;
}

void vAddNewColumns(BEAM Beam, U8 u8Transducer) {
  if (Beam >= BEAMS) return;
  U32 speed = s_u32Fetch(FCID("SSSP"), 0);
  if (speed > PACING_MAX_CHART_SPEED) speed = PACING_MAX_CHART_SPEED;
  if (s_u32Fetch(FCID("CCST"), 0) == RUN_STATE_PLAYBACK) {
    const U32 mode = s_u32Fetch(FCID("CPSP"), 0);
    if (mode == PLAYBACK_4X_REVERSE || mode == PLAYBACK_4X_FORWARD) speed *= 4;
    if (mode == PLAYBACK_2X_REVERSE || mode == PLAYBACK_2X_FORWARD) speed *= 2;
  }
  // Counts made at another speed would falsify the carried fraction, so a change restarts the
  // counters of all beams.
  if (speed != s_u32ChartSpeed) {
    s_vRestartCounters();
    s_u32ChartSpeed = speed;
  }
  const U32 pings = ++su32PingCnt[Beam];
  const U32 product = speed * pings;
  // At speed 3 the pings 1 to 5 reach 0.6, 1.2, 1.8, 2.4 and 3.0 columns; less those already
  // added, they give 0, 1, 0, 1 and 1. At product 15 nothing is left over and both counters
  // restart.
  const S32 newColumns = static_cast<S32>(static_cast<double>(product) * 0.2 - su32ColumnCnt[Beam]);
  if (newColumns > 0) {
    if (product % 5 == 0) {
      su32PingCnt[Beam] = 0;
      su32ColumnCnt[Beam] = 0;
    } else {
      su32ColumnCnt[Beam] += static_cast<U32>(newColumns);
    }
    s_vAddColumns(static_cast<U32>(newColumns), Beam, u8Transducer);
  }
  if (!s_bJiggingModeOn) vDuplicatePingSequence(Beam, newColumns > 0 ? newColumns : 0, u8Transducer);
}

void vDuplicatePingSequence(BEAM Beam, S32 iNewColumns, U8 u8Transducer) {
  if (Beam >= BEAMS) return;
  // The count rises when the start beam returns. Pings 1, 2, 3, 1, 2, 1 reach 2 at the last one:
  // beam 3 stands in the first sequence but not in the second, so it gets this ping's columns.
  // Beams seen in both cycles or in neither get nothing here.
  if (bFirst) {
    u8SeqStartBeam = Beam;
  } else if (Beam == u8SeqStartBeam) {
    if (u8SequenceCnt < 255) u8SequenceCnt++;
  } else if (u8SequenceCnt == 0) {
    if (bBeamSeq1[Beam] == Beam) {
      u8SequenceCnt = 1;
      bBeamSeq2[Beam] = Beam;
    } else {
      bBeamSeq1[Beam] = Beam;
    }
  } else if (bBeamSeq2[Beam] == Beam) {
    if (u8SequenceCnt < 255) u8SequenceCnt++;
  }
  if (u8SequenceCnt == 0) {
    bBeamSeq1[Beam] = Beam;
  } else if (u8SequenceCnt == 1) {
    bBeamSeq2[Beam] = Beam;
  } else if (u8SequenceCnt == 2) {
    for (U32 i = 0; i < BEAMS; i++)
      if (bBeamSeq1[i] != bBeamSeq2[i]) s_vAddColumns(static_cast<U32>(iNewColumns), static_cast<U8>(i), u8Transducer);
    s_vClearSequences();
    u8SequenceCnt = 0;
    bBeamSeq1[Beam] = Beam;
  }
  bFirst = FALSE;
}

void T_N_PROCESS_vBlankScrollPing(const MSG_BLANK_SCROLL_PING* pMessage) {
  if (pMessage == nullptr || pMessage->Beam >= BEAMS) return;
  const BEAM beam = pMessage->Beam;
  // Emptying comes first because the added columns read the accumulator. The refill and jigging
  // gates do not apply to a blank ping.
  T_N_PROCESS_vEmptyAccumulator(beam);
  if (bCheckAddColumns(beam, 5, S_TRANSDUCER_u8CurrentTransducer(1))) vAddNewColumns(beam, 0);
}
