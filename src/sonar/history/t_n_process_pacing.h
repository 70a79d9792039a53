// History column pacing: after each processed ping, whether the beam's history scrolls and by
// how many columns (the chart speed "SSSP" over 5 per ping, the fraction carried), keeping the
// beams a ping cycle skipped in step, and the blank ping. Runs on the process task's thread.
#pragma once

#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"

// The chart speed the pacing takes at most (the menu's largest); stored or written larger
// speeds are taken as this before the playback factor.
constexpr U32 PACING_MAX_CHART_SPEED = 10;

// Counters, chart speed and ping-cycle sequences back to their start; the refill count and
// the jigging flags cleared.
void T_N_PROCESS_vResetPacing(void);

// The decision after a processed ping: adds the columns the ping is worth unless refill pings
// are pending, the ping went only to the 360 sweep, the beam may not scroll outside playback,
// or (jigging, beams 2 and 3) no beam-1 ping came since the last beam-3 column.
void T_N_PROCESS_vPaceHistory(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer, BOOLEAN bSweepOnly);
// The process task's state the decision reads: pings to process without columns after a
// playback direction change, jigging mode ("SJIG"), a beam-1 ping processed.
void T_N_PROCESS_vSetRefillAccumulatorBeams(U32 u32Pings);
U32 T_N_PROCESS_u32RefillAccumulatorBeams(void);
void T_N_PROCESS_vSetJiggingMode(BOOLEAN bOn);
void T_N_PROCESS_vSetHFBeamProcessed(void);

// May this beam scroll: its picture's transducer is selected ("YST1" 2D for beams 0 and 1,
// "YST3" for 2 and 3, "YST2" for 4) and the local sonar is on ("ISEN"), or the network takes
// the beam's source ("ENPM").
BOOLEAN bCheckAddColumns(BEAM Beam, U8 u8TransmitCycles, U8 u8Transducer);
// Adds the columns this ping is worth.
void vAddNewColumns(BEAM Beam, U8 u8Transducer);
// Gives the beams a ping cycle skipped the same columns once the cycle has come round twice.
void vDuplicatePingSequence(BEAM Beam, S32 iNewColumns, U8 u8Transducer);

// CMD_ID_BLANK_SCROLL_PING: empties the beam's accumulator (data bytes and live samples stay)
// and, when the beam may scroll, adds its columns, which read the empty accumulator as blank.
// A beam above 4 is ignored.
void T_N_PROCESS_vBlankScrollPing(const MSG_BLANK_SCROLL_PING* pMessage);

// The column adder the pacing calls (T_N_HISTORY_vAddColumns); tests may replace it (nullptr
// restores it).
typedef void PACING_ADD_COLUMNS(U32 u32NumColumns, U8 Beam, U8 u8Transducer);
void T_N_PROCESS_vSetAddColumns(PACING_ADD_COLUMNS* pAddColumns);
void T_N_HISTORY_vAddColumns(U32 u32NumColumns, U8 Beam, U8 u8Transducer);
