// The chart-source layer: which source draws the chart panes (the vendor engine, the lake-chart
// library or the built-in vector base map), opening and closing the lake-chart and vector
// sources, the render dispatch to a non-vendor source, the lake-chart scale adjustment, card
// names, the lake chart's object texts and contour pick, and the point-of-sale chart demo flag.
// All its state is guarded by RES_CHART_GENERIC.
#pragma once

#include <cstdio>
#include <sys/types.h>

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "lakechart/cl_library.h"
#include "vectortile/wex_library.h"

// The map prefix and card name of a lake-chart card's "Shoalcft/setup.bin" (its first 24 bytes).
constexpr U32 U_CHART_GENERIC_SETUP_BYTES = 24;
typedef struct setupdata_tag {
  S32 iUTMZone;
  S32 iMaxDepthLayer;
  char cMapPrefix[4];
  char cCardName[12];
} SETUPDATA;
// Read field by field, little-endian.
BOOLEAN U_CHART_GENERIC_bParseSetup(const U8* pBytes, U32 u32Length, SETUPDATA* pSetup);

// The chart source ("IPCS"): 0 vendor engine, 1 lake-chart library, 4 vector base map.
U32 U_CHART_GENERIC_eGetChartSourceMode(void);
BOOLEAN U_CHART_GENERIC_bIsChartVendor(void);
BOOLEAN U_CHART_GENERIC_bIsChartShoalcraft(void);
BOOLEAN U_CHART_GENERIC_bIsChartRavick(void);
void U_CHART_GENERIC_vSetChartSourceVendor(void);

void U_CHART_GENERIC_vChartCardClose(void);
void U_CHART_GENERIC_vChartCardOpen(U32 u32LayerIndex, U32 nMapX, U32 nMapY);
void U_CHART_GENERIC_vChartCardOpenRavick(U32 u32LayerIndex);
U32 U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(U32 u32Index, U32 u32Width, U32 u32Height);
void U_CHART_GENERIC_vGetCurrentPathName(char* pcPath);
U32 U_CHART_GENERIC_vRenderChart(NAV_VIEW_INFO* pNVI, BOOLEAN bRight);
double U_CHART_GENERIC_fScaleAdjustment(NAV_VIEW_INFO* pNVI);

BOOLEAN U_CHART_GENERIC_bIsChartCardValid(U32 u32Slot);
char* U_CHART_GENERIC_pcChartCardName(U32 u32Slot);
// The two-character map prefix of "/mnt/mmc<slot>/Shoalcft/setup.bin" (pcPrefix gets 3 bytes);
// FALSE when the file is missing or shorter than 24 bytes.
BOOLEAN U_CHART_GENERIC_pGetPrefix(U32 u32Slot, char* pcPrefix);

BOOLEAN U_CHART_GENERIC_bIsPOSMode(void);
void U_CHART_GENERIC_vSetPOSMode(BOOLEAN bOn);

BOOLEAN U_CHART_GENERIC_bEnumChartInfoBegin(double dLatitude, double dLongitude);
const char* U_CHART_GENERIC_pcEnumChartInfoNext(void);
void U_CHART_GENERIC_pcEnumChartInfoEnd(void);
// The lake-chart contour pick at a position (the navigation task's Go To "Follow Contour"): the
// contour-follow context, or null when the lake-chart source is not current or no contour is
// within reach. pcText takes 32 characters; the two-entry arrays take each direction's azimuth from
// the start, its deeper flag (+1: deeper water on its right) and its user side, as the library gives them.
void* U_CHART_GENERIC_vQSVPilotInit(double dLat, double dLon, S32 s32Points, double dSpacing, char* pcText,
                                    int* pnDepth, int anAzimuth[2], int anDeeper[2], int anUserPicked[2]);

// Line u32Line (from 1) of a text file, at most u32Size - 1 characters kept (the rest of a
// longer line is passed over), without its line feed; FALSE when the file has no such line.
BOOLEAN U_CHART_GENERIC_bReadLine(FILE* pFile, U32 u32Line, char* pcLine, U32 u32Size);

// The lake-chart library's heap size for an image of nMapX x nMapY.
U32 U_CHART_GENERIC_u32HeapSize(U32 nMapX, U32 nMapY);

// The chart-select layer list (u_chart_generic_layers, u_chart_generic_select), the vector
// base-map data (u_chart_generic_basemap) and the non-vendor renders (u_chart_generic_lake,
// u_chart_generic_basemap); the source layer reaches them through the table below.
U32 U_CHART_GENERIC_u32NumOfRecords(void);
BOOLEAN U_CHART_GENERIC_bIsListLoaded(void);
char* U_CHART_GENERIC_pGetChartCacheID(U32 u32Index);
const char* U_CHART_GENERIC_pGetLayerID(U32 u32Index);
const char* U_CHART_GENERIC_pGetCardPath(U32 u32Index);
S32 U_CHART_GENERIC_eGetCardTypeFromIndex(U32 u32Index);
U32 U_CHART_GENERIC_u32GetGroupingOfIndex(U32 u32Index);
U32 U_CHART_GENERIC_u32FirstLayerOfType(S32 eCardType);
U32 U_CHART_GENERIC_u32NumOfLakeGroups(void);
void U_CHART_GENERIC_vFindClosestLake(U32* pu32Base, S32* ps32Overlay);
U32 U_CHART_GENERIC_u32IndexFromCacheID(const char* pcCacheID);
BOOLEAN U_CHART_GENERIC_bHasRavickData(void);
U32 U_CHART_GENERIC_u32GetRavickDataPartNumber(const char* pcPath);
U32 U_CHART_GENERIC_u32GetRavickDataVersionNumber(const char* pcPath);
U32 U_CHART_GENERIC_u32GetRavickDataSoftwareNumber(const char* pcPath);
U32 U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(void);
U32 U_CHART_GENERIC_u32InitUpdateMapdata(void);
U32 U_CHART_GENERIC_u32UpdateRavickEmbeddedData(const char* pcPath);
U32 U_CHART_GENERIC_vRenderChart_RvTestChartData(NAV_VIEW_INFO* pNVI);
U32 U_CHART_GENERIC_vRenderChart_Shoalcraft(NAV_VIEW_INFO* pNVI, BOOLEAN bRight);

// Back to the start state (mode 4, nothing open, names empty) for tests.
void U_CHART_GENERIC_vResetForTest(void);

// The lake-chart instance as its render uses it (RES_CHART_GENERIC held): the library instance,
// its index image and palette and the cache id of the open folder; FALSE when none is open.
struct U_CHART_GENERIC_SHOALCRAFT_RENDER {
  ClInstance pSFInstance;
  ClBitmap* pBitmap;
  const ClPalette* pPalette;
  const char* pcChartPath;  // 8 characters, not terminated
  U32 u32BitmapPixels;      // room of the index image
};
BOOLEAN U_CHART_GENERIC_bShoalcraftRender(U_CHART_GENERIC_SHOALCRAFT_RENDER* pRender);
// The vector base-map instance (fields guarded by RES_CHART_GENERIC).
U_CHART_GENERIC_ChartInstance_RBTestChartData* U_CHART_GENERIC_pRavickInstance(void);
