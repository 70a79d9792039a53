// Small exported calls of the sonar history for other tasks: the lower depth range shown,
// which views begin with a 2D pane, the side-looking imaging clear request, the trolling-motor
// remote pane, and the zoom view's reset-bottom and show-cursor menu actions. They run on the
// caller's thread.
#pragma once

#include "base/types.h"

// The lower range (metres) shown now when the range is automatic, else the setting "YSLD".
float T_N_HISTORY_fGetLowerRangeForDisplay(void);
// The same in whole feet, rounded.
U32 T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(void);
// TRUE for the views whose first pane is 2D sonar (-3: the view shown).
BOOLEAN T_N_HISTORY_bIs2DiewWithoutSplit(S32 s32View);
// Asks the side-looking imaging view to empty both side column stores at its next frame; the
// view takes the request (TRUE once).
void T_N_HISTORY_vClearSIBuffer(void);
BOOLEAN T_N_HISTORY_bTakeClearSIBuffer(void);
// The trolling-motor remote pane is shown (it narrows the 2D view): the windows are laid out
// again and every picture is rebuilt.
void T_N_HISTORY_vSetVectroRemoteView(BOOLEAN bViewOn);
// Menu actions of the zoom view.
void T_N_HISTORY_vResetBottomZoom(void);
void T_N_HISTORY_vShowCursor(void);
// The show-cursor request of that action, cleared when EXIT puts the cursor away.
BOOLEAN T_N_HISTORY_bShowCursor(void);
void T_N_HISTORY_vHideCursor(void);
