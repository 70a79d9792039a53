// What the chart task does when the chart material changes: the layer choices ("CLMB", "CLMO",
// "CLRO"), a card going into or out of a slot ("CSD0", "CSD1"), the offer and the run of an
// update of the built-in vector base map ("IBMU"), the "Map Source" selector ("SCSL") and the
// lake-chart paths of the trolling motor's contour following.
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

// The chart-select task's manual-choice flags (t_chart_select.cpp) and the reset of the chosen
// layers (t_chart_detailed.cpp).
BOOLEAN T_CHART_SELECT_bIsManual(CS_LAYER_TYPE eKind);
void T_CHART_SELECT_vResetManual(CS_LAYER_TYPE eKind);
void T_CHART_vResetLayerIndices(void);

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
