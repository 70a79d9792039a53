// What the info task and the readout library call of their neighbours: the navigation data store
// and overlays, the trolling motor, the countdown timer alarm and the readout layers.
#pragma once

#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "base/layer_id.h"

// The waypoint's name (index: bank in bits 12-13, slot in bits 0-11) widened to the screen
// text form, at most u32MaxBytes bytes with the terminator.
void T_NAV_vCopyWaypointName(U32 u32Index, char* pName, U32 u32Limit);
// The name of the trolling motor's current navigation target, at most 12 characters.
void T_NAV_INFOBOX_vGetVectroActiveStr(char* pText, const ICON** ppIcon, BOOLEAN bFinal);
// TRUE when that view (or -3: the current one) and pane is the bird's-eye view or the left pane
// of the chart-and-bird's-eye combination.
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(S32 s32View, S32 s32Pane);
// TRUE while the trolling motor's navigation is paused.
BOOLEAN T_VECTRO_bIsNavigationPaused(void);
// The countdown timer's once-a-second check, called on the info task's blink tick.
void T_ALARM_vCheckTimer(void);
// The motor's propeller and cruise icons beside a speed readout; moves tpPointPos->y down.
void T_INFO_vDisplayVectroSpeedBoxIcons(BITMAP* pBitmap, POINT* tpPointPos);
