// What the fishing-area prediction calls in other areas through a table, so that its tests can
// record the layers, keys, message boxes and signals of the task and give it a lake list of
// their own.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "chart/sources/u_sfs.h"
#include "core/service/l_sema.h"
#include "gfx/view/u_view.h"
#include "nav/task/t_nav_lakes.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/keys/u_keyboard.h"

struct FISHING_SEAMS {
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  // The box of an 8-bit (or, in a 16-bit language, 16-bit) text.
  void (*T_MESSAGEBOX_vSetupBasicMessage)(const char* pStatement, U32 u32Timer);
  void (*T_NAV_vSelectQBLakeListToCursorTo)(void);
  ERC (*L_SEMA_Signal)(SEMA sema);
  // The prediction card's lake list (null when the index names no lake).
  const char* (*U_SFS_pGetLakeName)(U32 u32Index);
  const char* (*U_SFS_pGetPath)(U32 u32Index);
  const char* (*U_SFS_pGetLakeDirectory)(U32 u32Index);
  // A card in the slot holds a fishing-area prediction lake list.
  BOOLEAN (*U_SFS_bIsBiteplannerCard)(U32 u32Slot);
};
// Replaces the table (tests); nullptr, or a null member, means the real neighbour.
void FISHING_vSetSeams(const FISHING_SEAMS* pSeams);
// The table in force, or nullptr.
const FISHING_SEAMS* FISHING_pSeams(void);
// The one calling form: FISHING_SEAM(L_SEMA_Signal)(SEMA_VIEW_UPDATE). The real function is
// taken in the member's type (the message box's setup has a 16-bit overload).
#define FISHING_SEAM(name)                                            \
  ((FISHING_pSeams() != nullptr && FISHING_pSeams()->name != nullptr) \
       ? FISHING_pSeams()->name                                       \
       : static_cast<decltype(FISHING_SEAMS::name)>(::name))
