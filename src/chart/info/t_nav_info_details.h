// Port details of the chart information features: the port at the cursor (in the chart's
// companion ports-and-services table, within the limit of the view's range) and its pilot-book
// page opened in the pilot-book browser. Points are chart-frame Mercator metres.
#pragma once

#include "base/types.h"
#include "engine/ch2/ch2_search.h"
#include "engine/engine_types.h"

struct ais_DeviceInfo;

constexpr U32 NAV_INFO_PILOT_BUFFER = 127;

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

// The photo object at the point: with bIsPortPos the photo of the port found there (its
// service 215 names the photo's unique id in the chart's photo file), else the nearest photo
// point (layer 184, object 215) within the view's limit. On TRUE the contexts describe it.
BOOLEAN T_NAV_INFO_bSearchForPhoto(POINT* pptMM, MAPCONTEXT2* pMapContext, FEATURECONTEXT2* pFeatureContext,
                                   RESOURCECONTEXT2** pResourceContext, BOOLEAN bIsPortPos);
// Reads the photo into the window (open in photo mode): the first file of the photo's folder on
// either card whose name begins with the photo's number; "Retrieving Data" is cleared after.
void T_NAV_INFO_vOpenPanoramicPhoto(POINT* pptMM, POSITION* ppos, BOOLEAN bIsPortPos);

// Lists an AIS target's 26 detail lines under the title "Target Information"; the caller holds
// RES_AIS_DATA. Fields whose validity flag is clear show "---"; the first refused line ends it.
void T_NAV_INFO_vFillVessel(ais_DeviceInfo* pAisInfo);
