// Port details of the chart information features: the port at the cursor (in the chart's
// companion ports-and-services table, within the limit of the view's range) and its pilot-book
// page opened in the pilot-book browser. Points are chart-frame Mercator metres.
#pragma once

#include "core/types.h"
#include "engine/engine_types.h"

constexpr U32 NAV_INFO_PILOT_BUFFER = 127;
constexpr S32 HTML_DEVICE_MMC0 = 2;
constexpr S32 HTML_DEVICE_MMC1 = 3;

// The port nearest the point: TRUE when it lies exactly there or strictly closer than the view
// range x 0.0390625 nautical miles.
BOOLEAN T_NAV_INFO_bGetPortAtCursor(POINT* pptCursor, POINT* pptPort, SINT* pPortCode);
// The pilot-book file of the port at the point; every output may be none. The file name and
// marina are cut to their lengths and terminated.
BOOLEAN T_NAV_INFO_bPortHasPilotBookEntry(POINT* pptMM, char* pFilename, SINT nFilenameLength, char* pMarina,
                                          SINT nMarinaLength, SINT* pChartId);
// Opens the port's page: "vendor/charts/pb" and the file name with "/" separators, on the card
// that holds the chart; switches to the chart beside pilot-book view when a home page exists
// and that view is not shown.
void T_NAV_INFO_vOpenPilotBook(POINT* pptMM);

// Neighbours that tests answer (a null entry keeps the real call).
struct T_NAV_INFO_DETAILS_SEAMS {
  BOOLEAN (*bGetMapContext)(const POINT* pptMM, SINT* pChartId, float* pfRange);
  void* (*pvCompanionTable)(SINT nChartId);
  ERRORCODE (*eGetExternFileName)(void* pTable, SINT nCode, SINT nKind, char* pcName, U32 u32Size);
  S32 (*s32ChartDevice)(SINT nChartId);
  char* (*psMakeURL)(const char* pcScheme, const char* pcHost, S32 nDevice, const char* pcPath);
  void (*vLoadURL)(S32 nBrowser, const char* pcUrl, S32 nDevice, const char* pcMarina, S32 nFlags);
  void (*vLeaveWindow)(void);  // the window's keys and layer removed for the pilot-book view
};
void T_NAV_INFO_vSetDetailsSeams(const T_NAV_INFO_DETAILS_SEAMS* pSeams);
