// What the menu task does with a key event: MENU and EXIT open and close menus, the cursor
// key moves the highlight through the active list and edits the highlighted item's value
// (sliders, progress bars, numeric entries, selectors, angles), opens choice lists and
// sub-menus and runs actions, with or without a confirmation dialog. Every edit ends as a
// data-store write at writer priority 2. All of it runs on the menu task's thread with
// RES_MENU held (ui/menu/t_menu_open.h).
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "ui/menu/t_menu.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

// The dispatcher, called for every key event after the exit hold.
void T_MENU_vHandleKeys(MSG_KEY_CHANGE* pMessage);
// One cursor step of the highlighted item; count is the event's repeat count.
void T_MENU_vHandleCursorKey(U32& count, CURSOR_POSITION direction);
// Move the highlight one entry (s32Rows: the window's rows); TRUE when it moved.
BOOLEAN T_MENU_bMoveUpMenuList(S32 s32Rows);
BOOLEAN T_MENU_bMoveDownMenuList(S32 s32Rows);
// One edit in display units of u32Steps steps; value receives the stored form. TRUE when the
// value moved; at the limit the value is set exactly to it and FALSE is returned.
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue, DATA_FORMAT format,
                               UNIT_TYPE units, DB_DATA_TYPE& maxValue, DB_DATA_TYPE& stepValue, U32 u32Steps);
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE& value, DB_DATA_TYPE& unitsValue, DATA_FORMAT format,
                               UNIT_TYPE units, DB_DATA_TYPE& minValue, DB_DATA_TYPE& maxValue,
                               DB_DATA_TYPE& stepValue, U32 u32Steps);
// The multiplier of a variable-step slider at display value fValue; may set u32Steps to 1.
STEP_LEVEL T_MENU_eGetStepLevel(float fValue, float fAccelStep1, float fAccelStep2, U32& u32Steps, BOOLEAN bUp);
// The answers of the language-mode warning.
void T_MENU_vConfirmLanguageModeChange(void);
void T_MENU_vCancelLanguageModeChange(void);
// Steps for a held key with repeat count u32Count: 1 below 20, then count - 19.
U32 T_MENU_u32StepsForCount(U32 u32Count);

// The module's text tables (27 languages).
namespace menu_keys_text {
extern const char* const Asian_Mode[];
extern const char* const International_Mode[];
extern const char* const Language_Mode_Warning[];
}  // namespace menu_keys_text
