// The chart-select task ("MAPWRIGHTTASK", mailbox 76, item "TCSM"): the overlay in which the
// user picks the base layer, the chart pane's overlay and the right pane's overlay from the
// chart-select layer list. Beside the open menu it shows a panel of lakes (one row per group of
// the list) and, for the chosen lake, a panel of its layers; a choice is written to "CLMB",
// "CLMO" or "CLRO", which the chart task follows. The lake rows change only while the lakes
// are not ready; lake and layer rows are shared with the view task's drawing under
// RES_CHART_SELECT_MENU.
#pragma once

#include "chart/task/t_chart_cards.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "ui/info/t_info_box.h"
#include "ui/menu/t_menu_open.h"
#include "ui/menu/t_menu_strings.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 CHART_SELECT_ROW_HEIGHT = 40;
constexpr U32 CHART_SELECT_MIN_WIDTH = 176;
constexpr U32 CHART_SELECT_OVERLAY_ROWS = 13;
constexpr U32 CHART_SELECT_ROW_NONE = 0xFFFFFFFFu;  // u32Index of the OFF row

void T_CHART_SELECT_vMain(void);
void T_CHART_SELECT_vSetupMenuBase(void);
void T_CHART_SELECT_vSetupMenuOverlayMain(void);
void T_CHART_SELECT_vSetupMenuOverlayEvivere(void);
void T_CHART_SELECT_vSetupMenuOverlay(BOOLEAN bEvivere);
BOOLEAN T_CHART_SELECT_bIsLayerListUp(void);
void T_CHART_SELECT_vCleanUp(void);
// The task's steps, callable one by one: the mailbox item and the subscriptions, one message
// (freed here), the keys, and the drawing layer's callback.
void T_CHART_SELECT_vStart(void);
void T_CHART_SELECT_vHandleMessage(void* pMessage);
void T_CHART_SELECT_vHandleKeys(const MSG_KEY_CHANGE* pKey);
void T_CHART_SELECT_vDrawMasterList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// What the overlay shows, for tools and tests.
struct T_CHART_SELECT_VIEW {
  BOOLEAN bBaseMenuUp, bOverlayMenuUp, bEvivere, bLakesReady, bLayersReady;
  U32 u32LakeRows;  // s_u32NumGroups: lake rows, the OFF row included
  U32 u32LayerRows;
  U32 u32MaxLakesOnScreen, u32MaxLayersOnScreen, u32MaxLayersAllowedOnScreen;
  U32 u32LakeWidth, u32LayerWidth;
  S32 s32LakeTop, s32LakeBottom, s32LakeCursor;  // lake rows count from 1
  S32 s32LayerTop, s32LayerBottom, s32LayerCursor;
  S32 s32LakeX, s32LakeTopEdge, s32LayerX, s32LayerTopEdge;  // panel positions as drawn
  S32 s32SelectedBase, s32SelectedOverlay, s32SelectedOverlayR;
  S32 s32GroupBase, s32GroupOverlay, s32GroupOverlayR;
};
T_CHART_SELECT_VIEW T_CHART_SELECT_View(void);
// Lake row k (from 1): its text (screen form), layer count and group; FALSE beyond the rows.
BOOLEAN T_CHART_SELECT_bLakeRow(U32 u32Row, const char** ppcName, U32* pu32Layers, S32* ps32Grouping);
// Layer row k (from 0), copied under RES_CHART_SELECT_MENU; FALSE beyond the rows.
BOOLEAN T_CHART_SELECT_bLayerRow(U32 u32Row, LAYERINFONODE* pRow);

// Back to the start state (rows freed, choices -1 / 0, flags clear) for tests.
void T_CHART_SELECT_vResetForTest(void);
