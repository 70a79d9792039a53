// Chart layer groups: the detail levels turned into the portrayal library's group and layer
// lists, the 28 user-switchable custom layer groups ("JL00".."JL27", bits of the mask "SLAY")
// with their "Custom Chart Layers" menu, and the coastline-only list of the temporary declutter.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "ui/menu/u_menu.h"

enum LAYER_TOKENS : S32 {
  GRP_NOT_INITIALIZED = 1,
  GRP_WEATHER = 2,
  GRP_UNDERWATER = 3,
  GRP_NAVIGATION = 4,
  GRP_BASIC = 5,
  GRP_CUSTOM = 6,
};

// The chart detail levels ("SCDL").
enum CHART_DETAIL_LEVEL : U32 {
  CDL_BASIC = 0,
  CDL_NAVIGATION = 1,
  CDL_UNDERWATER = 2,
  CDL_ALL = 3,
  CDL_CUSTOM = 4,
};

constexpr U32 T_CHART_LAYER_ROWS = 28;
constexpr U32 T_CHART_LAYER_GROUP_BYTES = 32;   // group numbers, the rest 0xFF
constexpr U32 T_CHART_LAYER_LAYER_BYTES = 200;  // layer codes, the rest 0
// The default mask: every group on, and for non-domestic units creek beds and nature of seabed
// off.
constexpr U32 T_CHART_LAYER_MASK_DOMESTIC = 0xFFFFFFFFu;
constexpr U32 T_CHART_LAYER_MASK_OTHER = 0xFFFCFFFFu;

void T_CHART_LAYER_vRegisterForDatabaseItems(MBOX mailBox);
void T_CHART_LAYER_vSetupDatabaseItems(BOOLEAN bForce);
void T_CHART_LAYER_vProcessLayerChange(FOURCHARID fcid, BOOLEAN bNewState);
void T_CHART_LAYER_vSetupCustomChartLayerMenu(BOOLEAN bAddMenu);
BOOLEAN T_CHART_LAYER_bIsCustomNeeded(void);

void T_CHART_LAYERS_vSetupLayers(LAYER_TOKENS eLayerToken);
void T_CHART_LAYERS_vSetupChartDeclutterLayer(void);
// {group list, NULL} and {layer list, NULL}, as plt_SetLayerOnOff takes them.
U8** T_CHART_LAYERS_pu8GetGroupListPointer(void);
U8** T_CHART_LAYERS_pu8GetLayerListPointer(void);

// The menu text of a row (English), NULL beyond the rows; and back to the start state (tests).
const char* T_CHART_LAYER_pcRowTitle(U32 u32Row);
void T_CHART_LAYER_vResetForTest(void);
