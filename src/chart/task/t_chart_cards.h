// What the chart task does when the chart material changes: the layer choices ("CLMB", "CLMO",
// "CLRO"), a card going into or out of a slot ("CSD0", "CSD1"), the offer and the run of an
// update of the built-in vector base map ("IBMU"), the "Map Source" selector ("SCSL") and the
// lake-chart paths of the trolling motor's contour following. The neighbours of these steps
// and of the chart set-up go through T_CHART_CARDS_SEAMS.
#pragma once

#include "chart/task/t_chart_types.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "base/menu_priority.h"
#include "ui/menu/u_menu.h"

// The layer kinds of the chart-select task, each with a manual-choice flag.
enum CS_LAYER_TYPE : U32 {
  Base = 0,
  Overlay = 1,
  OverlayR = 2,
};

// Neighbours under their own names (declared here until their areas have headers of their own).
BOOLEAN T_CHART_SELECT_bIsManual(CS_LAYER_TYPE eKind);
void T_CHART_SELECT_vResetManual(CS_LAYER_TYPE eKind);
void T_CHART_vResetLayerIndices(void);
void T_NAV_EDIT_vResetState(void);
void T_NAV_vSetNavUINote(DB_TEXT_TABLE pText, const char* sParam, BOOLEAN bParamWyptName);
void T_MENU_vRemoveMenus(void);
void T_MESSAGEBOX_vSetupUpdateBaseMapDialog(U32 u32CurrentVersion, U32 u32NewVersion, U32 u32MinorVersion);
void T_MESSAGEBOX_vRemoveBaseMapUpdate(void);

struct T_CHART_CARDS_SEAMS {
  void (*vSleepMs)(U32 u32Ms);
  ERC (*L_SEMA_Signal)(SEMA sema);
  decltype(&::T_NAV_EDIT_vResetState) T_NAV_EDIT_vResetState;
  decltype(&::T_CHART_vResetLayerIndices) T_CHART_vResetLayerIndices;
  decltype(&::T_CHART_SELECT_bIsManual) T_CHART_SELECT_bIsManual;
  decltype(&::T_CHART_SELECT_vResetManual) T_CHART_SELECT_vResetManual;
  decltype(&::T_NAV_vSetNavUINote) T_NAV_vSetNavUINote;
  decltype(&::T_MENU_vRemoveMenus) T_MENU_vRemoveMenus;
  decltype(&::T_MESSAGEBOX_vSetupUpdateBaseMapDialog) T_MESSAGEBOX_vSetupUpdateBaseMapDialog;
  decltype(&::T_MESSAGEBOX_vRemoveBaseMapUpdate) T_MESSAGEBOX_vRemoveBaseMapUpdate;
  decltype(&::U_MENU_bRegisterMainSelectorMenu) U_MENU_bRegisterMainSelectorMenu;
  // The full chart reload (T_CHART_vReloadCharts).
  void (*vReloadCharts)(U32 nLanguage);
};

// Replaces the table; a null member keeps the real call, a null table restores every one.
void T_CHART_CARDS_vSetSeams(const T_CHART_CARDS_SEAMS* pSeams);
const T_CHART_CARDS_SEAMS& T_CHART_CARDS_Seams(void);

// The item steps of the chart task's mail handler and the base-map offer for a slot value
// (1 slot 0, 2 slot 1).
void T_CHART_vHandleChartMaterialItem(FOURCHARID fcid, U32 u32Value, BOOLEAN bDetailedRenderInProgress);
void T_CHART_vOfferBaseMapUpdate(U8 u8SlotValue);

void T_CHART_vRegisterMapwrightMenuItem(void);
void T_CHART_vCallRegisterMapwrightMenuItem(void);
int T_CHART_vPrioritizeFTCPaths(U32 u32Base, S32 s32Overlay, char FirstPath[8], char SecondPath[8]);
int T_CHART_nGetFTCPaths(char paths[2][8]);
void T_CHART_vSetVectroPath(const char* pcPathID);

// The base-map offer's state, for tests.
U8 T_CHART_CARDS_u8BaseMapSlot(void);
void T_CHART_CARDS_vResetForTest(void);
