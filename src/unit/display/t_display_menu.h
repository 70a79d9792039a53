// The power-key menu: the state the display task's key handler and the menu's draw callback
// share, and the draw callback itself (CONTRAST_LAYER, run by the view task). One mutex guards
// the row list, count, window, highlighted row, motor state, control descriptions and the
// zoom-key press time: the draw callback holds it while it rebuilds them, the key handler while
// it reads them and chooses its action. Neither holds it across a wait or a blocking call.
#pragma once

#include "core/net/net_source_type.h"  // SONAR_SOURCE_360

#include <mutex>
#include <string>

#include "core/store/h_database.h"
#include "base/types.h"
#include "base/vectro_ng_state.h"
#include "base/g_types.h"
#include "gfx/view/u_view.h"
#include "ui/menu/u_menu.h"

typedef enum tag_POWER_KEY_MENU_ITEMS : U32 {
  PwrMnu_Prop_Combo = 0,
  PwrMnu_Prop_Control = 1,
  PwrMnu_Prop_Thrust = 2,
  PwrMnu_Cruise_Control = 3,
  PwrMnu_Prop_Trim = 4,
  PwrMnu_Motor_Stow = 5,
  PwrMnu_Motor_Deploy = 6,
  PwrMnu_Motor_Pause = 7,
  PwrMnu_Sonar_Control = 8,
  PwrMnu_Backlight_Adj = 9,
  PwrMnu_Contrast_Adj = 10,
  PwrMnu_BowMounted_Adj = 11,
  PwrMnu_Standby = 12,
  PwrMnu_Last_Item = 13,
} POWER_KEY_MENU_ITEMS;

typedef enum tag_COMBO_BOX_STATE : U32 {
  COMBO_STATE_PROP = 0,
  COMBO_STATE_CRUISE = 1,
  COMBO_STATE_JOG = 2,
  COMBO_STATE_HSB = 3,
} COMBO_BOX_STATE;

// The trolling motor's deploy state (base/vectro_ng_state.h) and type as the motor side writes them.
constexpr U32 QZ_MT_OSTRANE = 3;

constexpr U32 POWER_MENU_ROW_HEIGHT = 54;
constexpr U32 POWER_MENU_COMBO_HEIGHT = 162;
constexpr U32 POWER_MENU_MAX_ROWS = 8;
constexpr U32 POWER_MENU_SCROLL_STRIP = 24;  // the strip of the scroll arrows under the panel
constexpr U32 POWER_MENU_MIN_WIDTH = 266;
constexpr U32 POWER_MENU_NO_KEY_PRESS = 0;
constexpr U32 POWER_MENU_LONG_PRESS_SENT = 0xFFFFFFFF;
constexpr U32 POWER_MENU_LONG_PRESS_MS = 500;
constexpr U32 KEEPFIX_NONE = 0xFFFF;

struct DISPLAY_MENU_SHARED {
  // Menu.
  BOOLEAN bMenuOpen = FALSE;
  U32 aItems[PwrMnu_Last_Item] = {};
  U32 u32Count = 0;
  U32 u32Active = 0;
  U32 u32Top = 0;
  U32 u32Bottom = 0;
  U32 eActiveItem = PwrMnu_Last_Item;
  BOOLEAN bBacklightChanged = FALSE;
  BOOLEAN bBowMountedAdjust = FALSE;
  // Motor.
  BOOLEAN bPropMenuEnabled = FALSE;
  BOOLEAN bPropLockedOut = FALSE;
  BOOLEAN bPropMenuActive = FALSE;
  BOOLEAN bJogSupported = FALSE;
  U32 u32VectroVersion = 2;
  BOOLEAN bCruiseState = FALSE;
  BOOLEAN bHSBState = FALSE;
  BOOLEAN bKeepfixState = FALSE;
  U32 u32KeepfixIndex = KEEPFIX_NONE;
  U32 eMotorState = NG_UNKNOWN;
  U32 eMotorType = 0;
  float fPropThrust = 0.0f;
  float fSavedPropThrust = 0.0f;
  COMBO_BOX_STATE eComboBoxState = COMBO_STATE_PROP;
  BOOLEAN bComboBoxDisabled = FALSE;
  // Key timing.
  U32 u32LastCursorKey = 10;  // CURSOR_ILLEGAL
  BOOLEAN bContinuousPressStarted = FALSE;
  BOOLEAN bSinglePressActionStarted = FALSE;
  U32 u32StartKeyPress = POWER_MENU_NO_KEY_PRESS;
  BOOLEAN bRepeatKey = TRUE;
  // Control descriptions, filled by the draw callback.
  M_COMBO_BOX_PARAMETERS sComboBoxParams = {};
  M_SELECTION_BOX_PARAMETERS sPropOnOffParams = {};
  M_SELECTION_BOX_PARAMETERS sCruiseControlOnOffParams = {};
  M_SELECTION_BOX_PARAMETERS sSonarOnOffParams = {};
  M_SELECTION_BOX_PARAMETERS sBoxParameters = {};
  M_SELECTION_BOX_PARAMETERS sBMTStartStopParams = {};
  M_SLIDER_PARAMETERS sPropThrustParams = {};
  M_LEFT_RIGHT_ACTION_PARAMETERS sTrimParams = {};
};

// The shared state and its mutex.
DISPLAY_MENU_SHARED& T_DISPLAY_shared(void);
std::mutex& T_DISPLAY_menuMutex(void);

// What the row list is built from (items read before the lock is taken).
struct POWER_MENU_INPUTS {
  BOOLEAN bPropMenuActive;  // motor control available and not locked out
  U32 u32VectroVersion;
  BOOLEAN bCruiseState;
  U32 eMotorState;
  U32 eMotorType;
  BOOLEAN bBowMounted;  // "YBMT" TRUE, "YMSS" non-zero and the 360 bit of "ENPM"
};
// Writes the rows in their order into aItems (13 entries); returns the count.
U32 T_DISPLAY_u32BuildMenuRows(const POWER_MENU_INPUTS& inputs, U32 (&aItems)[PwrMnu_Last_Item]);
// Rows visible from the window start: 8 row heights, the combo first taking 3.
U32 T_DISPLAY_u32VisibleRows(U32 u32Count, U32 u32Top, BOOLEAN bComboFirst);
// The panel width from the texts' widths in the title font.
U32 T_DISPLAY_u32PanelWidth(U32 u32LightWidth, U32 u32BackgroundWidth, U32 u32TenWidth, U32 u32ChoiceOffWidth,
                            U32 u32ChoiceOnWidth, U32 u32StandbyWidth);
// The panel's left edge: half the readout column's x origin plus half of what the screen
// width leaves after the panel and 16 pixels.
S32 T_DISPLAY_s32PanelLeft(U32 u32XOrigin, U32 u32Width);
// The backlight value text: "%2d" of the level, "Dim" for 0 (8-bit languages); level + 1 in
// the 16-bit languages (widened).
void T_DISPLAY_vBacklightText(U32 u32Level, BOOLEAN bUnicode, char* pOut, U32 u32OutBytes);

// The draw callback of CONTRAST_LAYER (342).
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// Test hook: called by the draw callback in the middle of rebuilding the row list, with the
// mutex held (null: none).
void T_DISPLAY_vSetRebuildHook(void (*pfnHook)(void));
// The palette the previous frame saw back to "not yet seen" (tests).
void T_DISPLAY_vResetMenuDrawing(void);
// The open menu for the host's menu dump (a screen source): TRUE while it is open, with the kind
// "power", no title, the highlighted row's title and its value as the row shows it (a choice,
// the backlight level, the prop speed; empty for a row without a value), all in English.
BOOLEAN T_DISPLAY_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue);

// English texts of the menu (other languages fall back to English).
namespace display_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Vectro_Prop, PowerKey_Menu_Thrust, Cruise_Control, Trim, Stow_Ostrane, Deploy_Ostrane, Pause_Ostrane,
    Sonar, Light, Dim, Background, Night_Mode, n360_Ping, Standby, Steer, Jog, Target, High_Speed_Bypass, Left, Right,
    Forward, Back, Up, Down, On, Off, Press_and_hold_to_power_unit_Off, Color_Palette;
}  // namespace display_text
