// The chart-select set-up: fills the layer list (u_chart_generic_layers) from the card slots.
// U_CHART_GENERIC_vSetupMapwright scans the slots that may hold lake-chart layer cards (one
// folder per lake, a "shoalcft" layer folder in it and in each of its sub-folders; a lake on
// both cards appears once), U_CHART_GENERIC_vAddCard appends every other chart card as one group,
// and U_CHART_GENERIC_vFindClosestLake proposes the default base layer and overlay.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "chart/sources/u_chart_generic_layers.h"
#include "base/types.h"

void U_CHART_GENERIC_vSetupMapwright(U32 u32Device0, U32 u32Device1, BOOLEAN* bCS0, BOOLEAN* bCS1, BOOLEAN* bSS0,
                                     BOOLEAN* bSS1);
void U_CHART_GENERIC_vAddCard(S32 eCard, U32 u32DeviceNum);
void U_CHART_GENERIC_vFindClosestLake(U32* u32BaseLayer, S32* s32OverlayLayer);

// The two-character map prefix of a "setup.bin" (pcPrefix gets 3 bytes): FALSE when the file is
// missing, shorter than 24 bytes, or its prefix is not two printable characters other than "/".
BOOLEAN U_CHART_GENERIC_bReadPrefix(const char* pcSetupFile, char* pcPrefix);

// Line 1 (the lake name up to its first comma) and line 3 (the layer type, at most 15
// characters) of a "minfo.txt"; FALSE when either is missing or empty.
BOOLEAN U_CHART_GENERIC_bParseMInfo(FILE* pFile, char* pcLake, size_t uLake, char* pcType, size_t uType);

// One entry of a folder listing.
struct CHART_FOLDER_ENTRY {
  std::string name;
  bool bFolder;
};
// Lists a folder (without "." and ".."), sorted by strcmp when bSorted; FALSE when it does not
// open.
bool U_CHART_GENERIC_bListFolder(const char* pcPath, bool bSorted, std::vector<CHART_FOLDER_ENTRY>* pEntries);
