// The lake-chart lake list: every lake that the inserted lake-chart cards cover (name, county,
// position, extent, acreage, high-definition mark), loaded from the "shoalcft/lakelist.txt" of
// the card folders the chart-select layer list knows. The accessors serve the navigation task's
// lake dialogs: type 0 the lake-chart list (answered only while the lake-chart library is the
// chart source), any other type the fishing-area list (u_sfs).
#pragma once

#include "base/types.h"

struct SFLakeListItem {
  char cLakeName[64];
  char cCounty[64];
  double dLat, dLon;
  U32 u32Width, u32Height;
  U32 u32Acres;
  BOOLEAN bSondrel;  // high-definition survey
};

BOOLEAN U_CHART_GENERIC_bLoadSFLakeList(void);
U32 U_CHART_GENERIC_nLakeListGetNumberOfRecords(U32 u32Type);
BOOLEAN U_CHART_GENERIC_bLakeListIsRecordValid(U32 u32Index, U32 u32Type);
const char* U_CHART_GENERIC_pcLakeListGetName(U32 u32Index, U32 u32Type);
BOOLEAN U_CHART_GENERIC_bLakeListIsHiDef(U32 u32Index);
const char* U_CHART_GENERIC_pcLakeListGetInfo1(U32 u32Index);
const char* U_CHART_GENERIC_pcLakeListGetInfo2(U32 u32Index);
double U_CHART_GENERIC_dLakeListGetLatitude(U32 u32Index);
double U_CHART_GENERIC_dLakeListGetLongitude(U32 u32Index);
S32 U_CHART_GENERIC_s32LakeListGetChartScale(U32 u32Index);

// One list line into a lake (the fuzz target's entry): name and county tab-ended, then
// latitude, longitude, width, height, acres and the mark ("QD...": high definition).
void U_CHART_GENERIC_vParseLakeLine(const char* pcLine, SFLakeListItem* pItem);
// The display scale step of an extent: 8 to 31.
S32 U_CHART_GENERIC_s32ScaleOfExtent(U32 u32Width, U32 u32Height);
// The lake-chart list as loaded (tools and tests).
U32 U_CHART_GENERIC_u32LakeCount(void);
const SFLakeListItem* U_CHART_GENERIC_pGetLake(U32 u32Index);
