// The small sonar windows drawn over another view in the upper right corner of the screen: a
// 2D window with its live strip, and a down-looking imaging window. Both are layer callbacks;
// the window's size comes from "CSCW" (width) and "CSCH" (height) through the history's copies.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

void T_N_HISTORY_vDrawComboViewSonarOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_N_HISTORY_vDrawComboViewDIOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The height of the 360 unit's status icon above the window.
U32 T_N_HISTORY_u32MSSIconYOffset(void);

// The corner window's size as drawn: the width within 1-1024, the height within 1-600 (the
// items may hold anything a settings file or a PC gave them).
U32 T_N_HISTORY_u32ComboWidth(U32 u32Item);
U32 T_N_HISTORY_u32ComboHeight(U32 u32Item);
