// The entry points of the imaging dialogs and the small queries of the sonar history that
// menus and other tasks call: the three enhance dialogs (side-looking, down-looking and 360)
// with their layer draw functions, the start of the 360 heading-offset editing, two
// key-click-only menu actions, the side-looking imaging transducer, the side-or-down view
// predicate and the tone-state notice. The create actions run on the menu task's thread, the
// draw functions on the view task's; the dialogs' open flags and rows live with the history
// task's keys (t_n_history_keys.h).
#pragma once

#include "base/types.h"
#include "base/layer_id.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

void T_N_HISTORY_vCreateSiEnhanceDialog(void);
void T_N_HISTORY_vCreateDiEnhanceDialog(void);
void T_N_HISTORY_vCreateSweepEnhanceDialog(void);
void T_N_HISTORY_vRenderSiEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_N_HISTORY_vRenderDiEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
void T_N_HISTORY_vRenderSweepEnhance(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// Menu action of the 360 settings: starts heading-offset editing in a 360 pane.
void T_N_HISTORY_vSetHeadingOffsetStartArea(void);
// Key-click-only actions.
void T_N_HISTORY_vCreateSiSweepDialog(void);
void T_N_HISTORY_vSetSweepSpeed(void);
// The low byte of the side-looking imaging transducer selection ("YST3").
U8 T_N_HISTORY_u8CurrentSITransducer(void);
// TRUE for the side-looking and down-looking imaging views.
BOOLEAN T_N_HISTORY_bIsSideOrDownView(LAYER_ID eView);
// The tone task's notice: FALSE while a tone pulse plays, TRUE once it has finished.
void T_N_HISTORY_vUpdateToneState(BOOLEAN bComplete);
BOOLEAN T_N_HISTORY_bToneComplete(void);

// The neighbours of the entry points; tests replace them.
typedef struct tag_T_N_HISTORY_DIALOG_SEAMS {
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  LAYER_ID (*U_VIEW_eCurrentView)(void);
  SPLIT_WINDOW_TYPE (*U_VIEW_eCurrentSplit)(void);
  ERC (*L_SEMA_Signal)(SEMA sema);
  void (*T_MENU_vRemoveMenus)(void);
  void (*U_MENU_vClearMenus)(void);
  void (*T_MESSAGEBOX_vSetupBasicMessage)(DB_TEXT_TABLE pStatement, U32 u32Timer);
  U32 (*T_INFO_u32XOrigin)(void);
} T_N_HISTORY_DIALOG_SEAMS;
const T_N_HISTORY_DIALOG_SEAMS& T_N_HISTORY_dialogSeamsProduct(void);
// Null: the real functions again.
void T_N_HISTORY_vSetDialogSeams(const T_N_HISTORY_DIALOG_SEAMS* pSeams);
