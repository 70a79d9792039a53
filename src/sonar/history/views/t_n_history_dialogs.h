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

