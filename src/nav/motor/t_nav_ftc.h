// The contour-following selection: what the contour pick of the Go To key fills (the kind of
// contour found at the cursor, the lake-chart contour context, the two candidate directions of
// a live-chart contour) and what contour following then acts on.
#pragma once

#include <atomic>

#include "base/types.h"

// One candidate direction of a traced contour.
struct NAV_FTC_CONTOUR_SELECT {
  BOOLEAN bSelected;
  S32 s32Section;    // 1 or 2: the section of the traced line
  S32 s32Direction;  // +1 or -1
};

struct NAV_FTC_DATA {
  // 0 none, 1 a lake-chart contour, 2 a live-chart contour, 3 a circle: written under
  // RES_NAV_DATA (T_NAV_FTC_vSetKind), read whole anywhere.
  std::atomic<S32> s32FtcType;
  S32 s32SelectedContour;          // the candidate chosen, 0 none
  S32 s32SelectedDirection;        // its direction, 0 none
  char sSoundmeshVectroPath[9];    // the card path of the lake-chart contour (8 characters)
  // Field by field (the kind read whole).
  NAV_FTC_DATA& operator=(const NAV_FTC_DATA& o) {
    s32FtcType = o.s32FtcType.load();
    s32SelectedContour = o.s32SelectedContour;
    s32SelectedDirection = o.s32SelectedDirection;
    for (unsigned i = 0; i < sizeof sSoundmeshVectroPath; i++) sSoundmeshVectroPath[i] = o.sSoundmeshVectroPath[i];
    return *this;
  }
};

// Contour line types.
constexpr S32 NAV_CONTOUR_LAKE_DEPTH = 1;
constexpr S32 NAV_CONTOUR_LIVE_DEPTH = 2;
constexpr S32 NAV_CONTOUR_HARDNESS = 4;
constexpr S32 NAV_CONTOUR_VEGETATION = 5;

extern NAV_FTC_DATA s_tFTCData;
extern void* s_pContourAddr;  // the lake-chart contour context, or null
extern NAV_FTC_CONTOUR_SELECT tFtcSMXContourSelect1;
extern NAV_FTC_CONTOUR_SELECT tFtcSMXContourSelect2;
extern S32 s_CurrentContourLineType;
extern BOOLEAN s_bInGoToContourMenu;
extern BOOLEAN s_bChartRefreshReqd;

// The live-chart display state the trace mode depends on (kept by the chart menus).
extern BOOLEAN s_bShowSMXData;
extern U32 s_u32SMXTransparency;
extern BOOLEAN s_bBottomLayer;
extern U32 s_u32BTType;  // 1 hardness, 2 vegetation
extern U32 s_u32BTBHTransparency;
extern U32 s_u32BTVegTransparency;
extern BOOLEAN s_bSMXDepthShading;
extern float s_fSMXContourIntervalValue;
extern S32 s_s32BTDisplayMinRange;

// The selection's kind (s_tFTCData.s32FtcType) and the kind being followed (s_CurrentFTCType),
// each written under RES_NAV_DATA: the view task's drawing reads them under it.
void T_NAV_FTC_vSetKind(S32 s32Kind);
void T_NAV_FTC_vSetCurrentType(S32 s32Type);

// Both candidate selections and the chosen contour and direction cleared.
void T_NAV_FTC_vClearSelections(void);
