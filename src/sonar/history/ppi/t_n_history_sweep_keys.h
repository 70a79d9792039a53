// The keys of the 360 pane (the 360 view, or the right pane of the 360 split views): INFO walks
// the quick sweep and the quick sweep inside an isolated area, and stores an edited heading
// offset; the cursor key places and sizes the isolated area, adjusts the heading offset or
// moves the 360 cursor; the zoom keys zoom the picture; EXIT leaves the settings. The key
// dispatch of the sonar views (t_n_history_keys) hands them over; everything runs on the
// history task's thread. In the simulation and point-of-sale run states the keys drive the
// simulated 360 motor directly; otherwise they write the items the mirrored settings carry to
// the 360 unit.
//
// Every start computed with the heading offset is reduced to 0-1599 by the non-negative
// remainder: the offset ("YMHL") arrives from peers at any value.
#pragma once

#include "base/types.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "ui/keys/u_keyboard.h"

void T_N_HISTORY_vSweepInfoKey(void);
void T_N_HISTORY_vSweepZoomKey(BOOLEAN bZoomIn);
void T_N_HISTORY_vSweepCursorKey(U32 u32Count, CURSOR_POSITION eCursor);
// EXIT in settings 1, 3 and 5, or with heading-offset editing on; FALSE when the key is not
// the 360 keys' (the dispatch then treats it as usual).
BOOLEAN T_N_HISTORY_bSweepExitKey(void);

// The quick-sweep range inside an isolated area (steps) and the 360 zoom copy.
S32 T_N_HISTORY_s32QuickSweepRangeInIsolate(void);
U32 T_N_HISTORY_u32PPIZoom(void);
// The key state back to its start (tests).
void T_N_HISTORY_vResetSweepKeys(void);

// The 360 cursor of the pane (moves the picture under a cursor that stays in the middle).
void T_N_HISTORY_vHandleKeyPPICursor(U32* pu32Count, CURSOR_POSITION* peCursor);

