// What the pilot-book browser calls in other areas through a table, so that its tests can record
// the keys it claims, the view updates it signals, the pane widths and the colours it draws with.
#pragma once

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "chart/sources/u_chart_cache.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/view/t_view_frame.h"
#include "ui/keys/u_keyboard.h"

struct PILOTBOOK_SEAMS {
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  ERC (*L_SEMA_Signal)(SEMA sema);
  S32 (*T_VIEW_s32SplitViewLeftWidth)(S32 s32ViewWidth, S32 s32PositionPercent);
  S32 (*T_VIEW_s32SplitViewRightWidth)(S32 s32ViewWidth, S32 s32PositionPercent);
  COLOR* (*COLOR_pcolColorTable)(void);
  U_CHART_CACHE_ESCAPE_POINT* (*U_CHART_CACHE_pJumpBuffer)(void);
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void PILOTBOOK_vSetSeams(const PILOTBOOK_SEAMS* pSeams);
// The table in force, or nullptr.
const PILOTBOOK_SEAMS* PILOTBOOK_pSeams(void);
// The one calling form: PILOTBOOK_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE).
#define PILOTBOOK_SEAM(name) \
  ((PILOTBOOK_pSeams() != nullptr && PILOTBOOK_pSeams()->name != nullptr) ? PILOTBOOK_pSeams()->name : ::name)
