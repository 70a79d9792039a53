// Keeping the sonar windows in step with the screen: the check a sonar view layer makes before
// it draws (a new view or split lays the windows out again with fresh ranges), the update of
// all views after a transducer or element change, and the full-rebuild mark of all windows.
#pragma once

#include "base/types.h"
#include "base/g_types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"

void vVerifyAndUpdateWindowSettings(LAYER_ID LayerId);
void T_N_HISTORY_vUpdateAllViews(void);
void vTriggerAllTotalScreenUpdate(void);

// The view and split the windows were last laid out for (-2 / 0 before the first layout).
LAYER_ID T_N_HISTORY_eCurrentView(void);
SPLIT_WINDOW_TYPE T_N_HISTORY_eCurrentSplit(void);
// A local transducer selection changed: after the first enabling pass the next update of all
// views restarts the 2000 ms selection timer instead of enabling at once.
void T_N_HISTORY_vSetLocalTransducerChange(BOOLEAN bChanged);
// The first enabling pass has run.
BOOLEAN T_N_HISTORY_bTransducersInitialised(void);
// TRUE for the views whose live strip may be drawn per ping.
BOOLEAN T_N_HISTORY_bLvsUpdateableView(LAYER_ID LayerId);
// The views' state back to its start (tests).
void T_N_HISTORY_vResetViews(void);

// The manual-range mark of the depth scale, its lower-left corner left of (x, y) by its width
// and 3 pixels, and 3 pixels lower.
void T_N_HISTORY_vDrawManualIcon(BITMAP* pBitmap, S32 s32TextX, S32 s32TextY);
// The manual-range mark's size: it stands left of the text from 3 rows below the text's anchor.
U32 T_N_HISTORY_u32ManualIconWidth(void);
U32 T_N_HISTORY_u32ManualIconHeight(void);
