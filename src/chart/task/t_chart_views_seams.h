// The neighbours of the popup chart, the perspective chart view and the aerial-photo overlay:
// the navigation overlays drawn on them, the readout column, the 3D chart's tiles and tests, and
// the image toolkit, as one table that tests replace with recording doubles.
#pragma once

#include "chart/task/t_chart_types.h"
#include "gfx/view/u_view.h"
#include "terrain/image/iit_toolkit.h"
#include "terrain/render/ts_display.h"

// The image toolkit's images and rectangles under the chart's names.
typedef ItlImage IIT_IMAGE;
typedef ItlRect IIT_RECT;
// A bounding box of a 3D dataset tile in Mercator metres.
struct CHART_3D_TILE_BOX {
  S32 s32South;
  S32 s32West;
  S32 s32North;
  S32 s32East;
};
constexpr S32 CHART_3D_MAX_TILES = 16384;  // the open dataset's tile rectangle list

// Neighbours under their own names.
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsToShow);
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);
BOOLEAN T_NAV_bIsMyBirdsEyeCursorView(S32 s32View, S32 s32Pane);
U32 T_INFO_u32XOrigin(void);
// Copies the open 3D dataset's tile rectangles (at most CHART_3D_MAX_TILES boxes) under the
// list's lock: the copy stays whole when another dataset is opened afterwards.
void T_CHART_3D_vGetTilesInCurrentDataset(CHART_3D_TILE_BOX* pBoxes, S32* pnCount);
BOOLEAN T_CHART_3D_bIn3DView(POINT* pPoint, S32 s32Test, NAV_VIEW_INFO* pNVI);
void T_CHART_3D_vProjectPoint(POINT* pPoint, S32 s32Altitude, POINT* pOffsetCenter, POINT* pDataOrigin, tsDisplay* pDisplay);
BOOLEAN T_CHART_3D_bClipLineTo3DView(POINT* pA, POINT* pB, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);

struct T_CHART_VIEWS_SEAMS {
  decltype(&::T_NAV_vDrawChartTwrSelected) T_NAV_vDrawChartTwrSelected;
  decltype(&::T_NAV_vDrawHighwayOverlay) T_NAV_vDrawHighwayOverlay;
  decltype(&::T_NAV_vDrawHighwayCompass) T_NAV_vDrawHighwayCompass;
  decltype(&::T_NAV_bIsMyBirdsEyeCursorView) T_NAV_bIsMyBirdsEyeCursorView;
  decltype(&::T_INFO_u32XOrigin) T_INFO_u32XOrigin;
  decltype(&::T_CHART_3D_vGetTilesInCurrentDataset) T_CHART_3D_vGetTilesInCurrentDataset;
  decltype(&::T_CHART_3D_bIn3DView) T_CHART_3D_bIn3DView;
  decltype(&::T_CHART_3D_vProjectPoint) T_CHART_3D_vProjectPoint;
  decltype(&::T_CHART_3D_bClipLineTo3DView) T_CHART_3D_bClipLineTo3DView;
  decltype(&::iitReadImage) iitReadImage;
  decltype(&::itlRotateImage) itlRotateImage;
  // The aerial-photo file of a chart and the card path of a photo's image (a pool block).
  S32 (*U_CHART_CACHE_s32GetAPChartId)(S32 nChartId);
  char* (*U_CHART_CACHE_pComposeAerialPhotoName)(S32 nChartId, const char* pcFileName);
};

// Replaces the table; a null entry keeps the real call, a null table restores every one.
void T_CHART_VIEWS_vSetSeams(const T_CHART_VIEWS_SEAMS* pSeams);
const T_CHART_VIEWS_SEAMS& T_CHART_VIEWS_Seams(void);

// The 3D chart's layer callback of the bird's-eye view (and of the left pane of the chart +
// bird's-eye view), registered by the navigation task.
void T_CHART_3D_vDrawRederudi(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
