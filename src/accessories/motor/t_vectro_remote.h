// The on-screen motor remote ("VECTROREMOTETASK", task 67, mailbox M_VECTRO_REMOTE 75, item
// "TIPR"): a 266-pixel panel at the right of a sonar or chart view, switched on per view by the
// "Vectro Controls" selector of the hot menus ("SO01"..."SO14": bits 0-1 on/off, bits 2 and up
// the view's active pane while the panel is shown, 5 = the panel). The task follows the motor's
// items, shows and closes the panel and takes the keys while the panel is the active pane
// (t_vectro_remote); the panel's list, combined control, keys and drawing are
// t_vectro_remote_panel. The task owns the state below: it builds the list at frame rate while the
// panel is shown (T_VECTRO_REMOTE_vFrameTick) and publishes what a frame shows after each of its
// steps (T_VECTRO_REMOTE_vPublishPanel); the draw callback, on the view task's thread, draws that
// copy, taken under the panel's own lock, and changes nothing.
#pragma once

#include "base/key_types.h"
#include "base/layer_id.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "ui/menu/u_menu.h"

namespace vectro_remote {
// The entries of the panel's list (value = identity and place in the drawing switch).
enum ITEM : U32 {
  VectroRemote_Prop_Combo = 0,
  VectroRemote_Prop_Control = 1,
  VectroRemote_Prop_Trim = 2,
  VectroRemote_Motor_Stow = 3,
  VectroRemote_Motor_Deploy = 4,
  VectroRemote_Motor_Pause = 5,
  VectroRemote_Cancel_Navigation = 6,
  VectroRemote_Keepfix = 7,
  VectroRemote_Resume_Navigation = 8,
  VectroRemote_Auto_Pilot = 9,
  VectroRemote_Backtrack = 10,
  VectroRemote_Cruise_Control = 11,
  VectroRemote_Rovelo_Record = 12,
  VectroRemote_Rovelo_Stop_Record = 13,
  VectroRemote_Save_Keepfix = 14,
  VectroRemote_Save_Waypoint_At_Circle = 15,
  VectroRemote_Last_Item = 16,
};
// Modes of the combined control.
enum COMBO : U32 { COMBO_STATE_PROP = 0, COMBO_STATE_CRUISE = 1, COMBO_STATE_JOG = 2, COMBO_STATE_HSB = 3 };
constexpr U32 MAX_ITEMS = 16;
constexpr U32 PANEL_WIDTH = 266;
constexpr U32 ROW_HEIGHT = 54;
constexpr U32 COMBO_HEIGHT = 162;
constexpr U32 LIST_ROWS = 7;       // rows under the combined control
constexpr U32 LONG_PRESS_MS = 500;
constexpr U32 KEY_STAMP_BELIEVED_MS = 60000;  // a key stamp older than this (or ahead) is taken as now
constexpr U64 PRESS_SERVED = ~0ull;
constexpr U32 FRAME_MS = 100;  // the task's step while the panel is shown
}  // namespace vectro_remote

struct VECTRO_REMOTE {
  BOOLEAN bVirtualRemoteSupported, bPropMenuActive, bPropMenuEnabled, bPropLockedOut, bJogSupported;
  U32 eMotorState, eMotorType, u32KeepfixIndex;
  BOOLEAN bKeepfixState, bHSBState, bCruiseState;
  float fPropThrust, fSavedPropThrust;
  U32 eComboBoxState;
  U32 aMenuItemList[vectro_remote::MAX_ITEMS];
  U32 u32MenuItemCount;
  U32 u32ActiveMenuIndex, eActiveMenuItem, u32TopMenuIndex, u32BottomMenuIndex;
  BOOLEAN bMenuDisplayed, bMenuHasFocus, bExitKeyRegistered;
  BOOLEAN bContinuousPressStarted, bSinglePressActionStarted;
  U32 u32LastCursorKey;
  U64 u64StartKeyPress;  // ms of a "+"/"-" press that may become long; 0 none; PRESS_SERVED
  U32 u32TimedKey;       // that press's key bit when the key layer timed it, else 0
  BOOLEAN bRepeatKey;
  LAYER_ID eCurrentView;
  BOOLEAN bCurrentViewIsSplit;
  FOURCHARID fcidSplitControl;
  U32 u32SavedActiveSplit, u32ActiveMenu;
  BOOLEAN bEvivereMenuRegistered;
  BOOLEAN bComboBoxDisabled;
  M_COMBO_BOX_PARAMETERS sCombo;  // rebuilt with the list
};
// The remote task's state: its own thread only (tests read and set it between steps).
VECTRO_REMOTE& T_VECTRO_REMOTE_State(void);

// What a frame of the panel shows, as the task last published it.
struct VECTRO_REMOTE_PANEL {
  U32 aMenuItemList[vectro_remote::MAX_ITEMS];
  U32 u32MenuItemCount, u32ActiveMenuIndex, u32TopMenuIndex, u32BottomMenuIndex;
  U32 u32LastCursorKey, u32ActiveMenu;
  BOOLEAN bMenuHasFocus, bComboBoxDisabled, bContinuousPressStarted;
  M_COMBO_BOX_PARAMETERS sCombo;
  // The view's split data that T_VECTRO_REMOTE_vResetSplitControls hands on (view task).
  LAYER_ID eCurrentView;
  BOOLEAN bCurrentViewIsSplit;
  FOURCHARID fcidSplitControl;
};
VECTRO_REMOTE_PANEL T_VECTRO_REMOTE_sPanel(void);
// The task, after each of its steps: holds or gives back the EXIT key as the selection says and
// publishes the frame's copy.
void T_VECTRO_REMOTE_vPublishPanel(void);
// The task's step at frame rate while the panel is shown: the list and the control rebuilt, a
// long "+"/"-" press served, the propeller item set right, the copy published; the view asked for
// a frame when the copy changed.
void T_VECTRO_REMOTE_vFrameTick(void);
// The recording entry the motor task offers (any task): whether it is offered and, in *pbStart,
// whether it starts (TRUE) or stops recording.
BOOLEAN T_VECTRO_REMOTE_bRecordOffered(BOOLEAN* pbStart);

// Its calls into other areas go through ACCESSORIES_SEAMS (accessories/accessories_seams.h).
// The free-running clock in milliseconds, and whether the key of a key bit is held on the keypad
// now (the key layer's driver flags; "+" and "-" only).
U64 T_VECTRO_REMOTE_u64NowMs(void);
BOOLEAN T_VECTRO_REMOTE_bKeyHeld(U32 u32KeyBit);

// ---- the task (t_vectro_remote) ----
void T_VECTRO_REMOTE_vMain(void);
// The start-up handling (also on CMD_ID_RUN_SYSTEM) and one mailbox message (freed here).
void T_VECTRO_REMOTE_vHandleStartup(void);
void T_VECTRO_REMOTE_vHandleMessage(void* pMessage);
void T_VECTRO_REMOTE_vReset(void);
void T_VECTRO_REMOTE_vRoveloRecordMenu(BOOLEAN bActive, BOOLEAN bStart);
void T_VECTRO_REMOTE_vResetSplitControls(void);
void T_VECTRO_REMOTE_vRegisterEvivereMenus(BOOLEAN bRegister);
void T_VECTRO_REMOTE_vDisplayVectroRemoteMenu(void);
void T_VECTRO_REMOTE_vCloseRemote(void);
// The setting item of a view, 0 for a view outside the table.
FOURCHARID T_VECTRO_REMOTE_fcidSetting(LAYER_ID eView);

// ---- the panel (t_vectro_remote_panel) ----
void T_VECTRO_REMOTE_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_VECTRO_REMOTE_vHandleKey(const MSG_KEY_CHANGE* pKey);
// Rebuilds the list and the combined control's record (the task's frame step and every key).
void T_VECTRO_REMOTE_vBuildList(void);
// The selection follows the motor state when it is on stow, deploy or pause.
void T_VECTRO_REMOTE_vFollowMotorState(void);
// A long "+"/"-" press seen at the task's frame step.
void T_VECTRO_REMOTE_vCheckLongPress(void);
void T_VECTRO_REMOTE_vIncrementValue(void);
void T_VECTRO_REMOTE_vDecrementValue(void);
void T_VECTRO_REMOTE_vCancelHSBAndIncrementValue(void);
void T_VECTRO_REMOTE_vCancelHSBAndDecrementValue(void);
BOOLEAN T_VECTRO_REMOTE_bIncrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits);
BOOLEAN T_VECTRO_REMOTE_bDecrementFloatSlider(FOURCHARID FourCharId, const MENU_LIMITS* pLimits);
