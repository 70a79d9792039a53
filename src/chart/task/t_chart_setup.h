// Chart card detection and chart set-up: the kind of chart card in each SD slot ("CSL0",
// "CSL1", "CSLR"), and after every card change the layer choice of the lake-chart sources, the
// chart source that is open and the vendor engine's view of every chart file (languages, text
// resources, ports tables, best scales) on top of the chart file list.
#pragma once

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_directory.h"
#include "engine/ports/bp.h"

// LK_MAP_CARD_TYPE, the card kind of a slot.
enum LK_MAP_CARD_TYPE : S32 {
  LK_UNKNOWN = -1,
  LK_VENDOR = 0,
  LK_AEROLUX = 1,
  LK_NULLMARK = 2,
  LK_MAPWRIGHT = 3,
  LK_SHOALCRAFT = 4,
  LK_BITEPLANNER = 5,
  LK_SHOALCRAFT_PLUS = 6,
};

// Set-up restarts after read escapes, and the wait for the layer list's rebuild ("CSLR").
constexpr S32 T_CHART_SETUP_MAX_RESTARTS = 3;
constexpr U32 T_CHART_SETUP_CSLR_WAIT_MS = 5000;
// Bytes carved per ports table: the 9,416 the chart memory has always kept for one, which hold
// the table and the slack to align it (the chart memory carves at 4-byte steps, the table needs
// 8; the carve stays a multiple of 8 so that the carves after it keep their alignment).
constexpr U32 T_CHART_SETUP_PORTS_TABLE_BYTES = 9416;
static_assert(sizeof(BPTABLE) + alignof(BPTABLE) - 1 <= T_CHART_SETUP_PORTS_TABLE_BYTES,
              "a ports table must fit the bytes carved for it");

void T_CHART_vEstablishChartTypesInSlots(BOOLEAN bForce);
void T_CHART_vSetupCharts(U32 nLanguage);
void T_DEVELOPMENT_vMain(void);

// The chart language code ("EN", "DE", ...) and ports language of a user-interface language.
const char* T_CHART_pcChartLanguage(U32 nLanguage, S32* ps32PortsLanguage);
// The best scale of a map from its header.
S32 T_CHART_s32BestScale(const MAPHEADER2* pHeader);
// The chart list of the last set-up (472 entries, s_nNumCharts of them used).
const CHARTCONFIG2* T_CHART_pChartList(void);
