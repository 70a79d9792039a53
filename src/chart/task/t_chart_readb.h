// The vendor chart file list: the chart files of both card slots and of internal flash opened
// into the block cache, one chart list entry per file, their map directories carved from the
// image pool and loaded, which slot holds which kind of vendor chart, and the card names.
#pragma once

#include <string>

#include "chart/task/t_chart_types.h"
#include "engine/ch2/ch2_directory.h"

// Files counted per card slot, and internal flash charts, at most.
constexpr S32 T_CHART_READB_MAX_CARD_FILES = 372;
constexpr S32 T_CHART_READB_MAX_INTERNAL_CHARTS = 100;

// Fills the chart list (472 entries) and the map directory table (472 pointers, by chart id);
// the number of list entries.
S32 T_CHART_READB_nInitCharts(CHARTCONFIG2* pChartList, MAPDIRECTORY2** ppMapDirectory);
BOOLEAN T_CHART_READB_bHasVendorChartFromSdCard(void);
BOOLEAN T_CHART_READB_bIsChartCard(U32 u32Slot);
BOOLEAN T_CHART_READB_bIsFishNChipCard(U32 u32Slot);

// The file a chart id was opened from ("" when none); the set-up leaves a file out of the next
// scan with T_CHART_READB_vExcludeFile and forgets the exclusions with T_CHART_READB_vClearExcluded.
std::string T_CHART_READB_PathOfChart(S32 nChartId);
void T_CHART_READB_vExcludeFile(const std::string& path);
void T_CHART_READB_vClearExcluded(void);
