// The keys of the sonar views: the history task keeps its key registrations in step with the
// view and pane in front, and handles the zoom keys (sensitivity, 2D zoom, imaging zoom under
// the cursor), INFO (cone angle, beam, CHIRP type, imaging frequency), the cursor key (switches
// the sonar cursor on and moves it, or walks an open enhance dialog) and EXIT (closes a dialog
// or switches the cursor off). Everything runs on the history task's thread.
#pragma once

#include "base/types.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 HISTORY_KEY_EXIT = 0x8;
constexpr U32 HISTORY_KEY_CURSOR = 0x10;
constexpr U32 HISTORY_KEY_ZOOM_IN = 0x20;
constexpr U32 HISTORY_KEY_ZOOM_OUT = 0x40;
constexpr U32 HISTORY_KEY_ZOOMS = 0x60;
constexpr U32 HISTORY_KEY_INFO = 0x200;
constexpr U32 HISTORY_KEYS_BUT_CURSOR = 0xFFEF;

// Keeps the registrations in step with a view and pane (-3: the current one).
void vCheckKeyRegistration(S32 s32View, S32 s32Split);
// One key event of the task.
void vHandleKeys(MSG_KEY_CHANGE* pMessage);

// The three enhance dialogs: their open flags and edited rows (0 none, 1 to 4; 3 for the
// down-looking dialog). Their entry points open them with no row chosen; EXIT and the destroy
// calls close them.
typedef enum tag_ENHANCE_DIALOG : U32 {
  ENHANCE_DIALOG_SI = 0,
  ENHANCE_DIALOG_DI = 1,
  ENHANCE_DIALOG_360 = 2,
} ENHANCE_DIALOG;
void T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG eDialog, BOOLEAN bActive, U32 u32Row);
BOOLEAN T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG eDialog);
U32 T_N_HISTORY_u32EnhanceDialogRow(ENHANCE_DIALOG eDialog);
void T_N_HISTORY_vDestroySiEnhanceDialog(void);
void T_N_HISTORY_vDestroyDiEnhanceDialog(void);
void T_N_HISTORY_vDestroySweepEnhanceDialog(void);

// TRUE while the question whether to deploy the 360 unit is shown: the cursor key stays
// unregistered.
void T_N_HISTORY_vSetDeployQuestionShown(BOOLEAN bShown);
// The INFO and cursor registration flags (tests).
BOOLEAN T_N_HISTORY_bInfoKeyRegistered(void);
BOOLEAN T_N_HISTORY_bCursorKeyRegistered(void);
// The key state back to its start (tests).
void T_N_HISTORY_vResetKeys(void);
