// The 360 sweep's per-ping processing: each ping of a side face (beam 2 left, beam 3 right)
// becomes colour rows of the sweep image, one row per sector the transducer covered, fading
// from the previous echo to the new one in the turning direction.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "sonar/history/ppi/t_n_history_ppi.h"

constexpr U32 PPI_INTERPOLATION_ROWS = 16;
constexpr U32 PPI_GUARD_BYTES = 32;
constexpr U8 PPI_GUARD_VALUE = 0xA5;

// The state of the two faces and the shared interpolation buffers (each buffer is followed by
// guard bytes that no ping may touch).
typedef struct tag_PPI_PING_STATE {
  S32 Pos[2];  // the expected next sector of each face, -1 none
  U8 PreviousPPIValue[2][PPI_ROW_SAMPLES];
  U8 FilterBuffer[2][3 * PPI_ROW_SAMPLES];
  S32 FilterLine[2];
  BOOLEAN bFilterInit[2];
  U8 AveragePPIValue[PPI_INTERPOLATION_ROWS][PPI_ROW_SAMPLES];
  U8 au8AverageGuard[PPI_GUARD_BYTES];
  COLOR AvgPPIColor[PPI_INTERPOLATION_ROWS][PPI_ROW_SAMPLES];
  U8 au8ColorGuard[PPI_GUARD_BYTES];
  BOOLEAN bPPIinited;
  BOOLEAN bAvgReady;
  U8 TempPPIValue[PPI_ROW_SAMPLES];
} PPI_PING_STATE;
PPI_PING_STATE* T_N_HISTORY_pPPIPingState(void);
// The faces back to their start (expected sectors -1, buffers uninitialised, guards set).
void T_N_HISTORY_vResetPPIPing(void);
// Asks both faces to clear their filter state at their next use (sweep settings changed).
void T_N_HISTORY_vInitPPIFilters(void);
