// The tide and current graph of the chart information window: one local day of a station's
// predictions drawn into a 460 x 180 bitmap (bitmap coordinates, y up). The time axis runs from
// x = 68 (local midnight) to 452 (the next midnight), 16 pixels an hour.
#pragma once

#include "base/types.h"
#include "engine/engine_types.h"
#include "base/g_types.h"

constexpr U32 NAV_INFO_GRAPH_VALUES = 97;      // 00:00 to 24:00 every 15 minutes
constexpr U32 NAV_INFO_GRAPH_PREDICTIONS = 100;

// One prediction of a station: height (m) or speed (kn), and the current's direction (degrees).
struct NAV_INFO_PREDICTION {
  double dIntensity;
  double dDirection;
};

// What a graph shows: the station (its ports table and site code), the kind, the time whose
// local day is drawn, and the station's offset to local time (seconds).
struct NAV_INFO_GRAPH_REQUEST {
  void* pTable;
  SINT nSiteCode;
  BOOLEAN bTide;
  S32 nGraphDate;
  S32 nLocalTimeOffset;
};

// Draws the graph into pBitmap (460 x 180); FALSE, the bitmap unchanged, when the prediction
// fails.
BOOLEAN T_NAV_INFO_bDrawGraphInto(BITMAP* pBitmap, const NAV_INFO_GRAPH_REQUEST* pRequest);

// The tide scale of heights in the display unit: top = max + 0.5 and bottom = min - 0.5, both
// rounded to the nearest integer (ties to even), top at least 0 and bottom at most 0.
void T_NAV_INFO_vTideScale(const double* pdHeights, U32 u32Count, S32* ps32Bottom, S32* ps32Top);
// The y of the tide graph's zero line.
S32 T_NAV_INFO_s32TideZeroY(S32 s32Bottom, S32 s32Top);
// The x of the current-time mark.
S32 T_NAV_INFO_s32TimeMarkX(S32 nLocalTimeOffset, S32 nGraphDate);
// The time label k (0..4) of the axis, 12-hour or 24-hour.
const char* T_NAV_INFO_pcTimeLabel(U32 k, BOOLEAN b12Hour);
