// The vector-tile library as the chart area calls it: the check and opening of a vector base-map
// file and its part and build numbers. The library itself is not in this build
// (src/pending/vectortile.cpp); the chart-source layer calls it through U_CHART_GENERIC_SEAMS.
#pragma once

#include "core/types.h"

typedef struct wex_file_tag* WexFileH;

// TRUE when the file (and its segment files) is a vector-tile chart file the library reads.
BOOLEAN WexFile_Check(const char* pcPath);
WexFileH WexFile_Open(const char* pcPath);
void WexFile_Close(WexFileH file);
U32 WexFile_PartNumberMajor(WexFileH file);
U32 WexFile_PartNumberMinor(WexFileH file);
// The build number text, null when the file has none.
const char* WexFile_BuildNumber(WexFileH file);
U32 WexFile_BuildNumberTimes1000(WexFileH file);
