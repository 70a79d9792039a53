// Types shared by the chart task, its image pool, the background render and the chart panes:
// what a render is for, chart file kinds, map sources, the pane's drawing context and the
// states of a pane's saved copy.
#pragma once

#include "base/types.h"
#include "engine/ch2/ch2_mapcontext.h"
#include "engine/gr/gr_context.h"
#include "base/g_types.h"

// Open chart file slots of the block cache; every per-chart table has this many entries.
constexpr S32 CHART_MAX_CHARTS = 472;

// What a background render is for. In a chart + chart view the main type is the right pane.
enum CHART_TYPE : U8 {
  CHART_TYPE_MAIN = 0,
  CHART_TYPE_LEFT = 1,
  CHART_TYPE_WEATHER = 2,
  CHART_TYPE_POPUP = 3,
};

// Kinds of chart file in a block cache slot.
enum CHART_FILETYPE : S32 {
  CHART_FILETYPE_NONE = 0,
  CHART_FILETYPE_NV2 = 1,
  CHART_FILETYPE_BP2 = 2,
  CHART_FILETYPE_PSG = 3,
  CHART_FILETYPE_PP = 4,
  CHART_FILETYPE_AP = 5,
};

// The map source ("SCSL").
enum CHART_SELECT_FILE_TYPE : U32 {
  CHART_SELECT_AUTO = 0,
  CHART_SELECT_INTERNAL = 1,
  CHART_SELECT_BOTTOMCHART = 2,
  CHART_SELECT_BOTTOMFISHNCHIP = 3,
  CHART_SELECT_TOPCHART = 4,
  CHART_SELECT_TOPFISHNCHIP = 5,
  CHART_SELECT_RAVICK_BASEMAP = 6,
  MAX_CHART_SELECTIONS = 7,
};

// The chart source ("IPCS").
enum U_CHART_GENERIC_CHART_SOURCE_MODE : U32 {
  CSM_NORMAL = 0,
  CSM_SHOALCRAFT = 1,
  CSM_RAVICKBASEMAP = 4,
};

// What a pane's saved copy holds.
enum RENDERING_STATE : S32 {
  SBS_NONE = 0,
  SBS_FAST_IN_PROGRESS = 1,
  SBS_FAST_COMPLETE = 2,
  SBS_PARTIAL_PLUS_FAST_IN_PROGRESS = 3,
  SBS_PARTIAL_PLUS_FAST_COMPLETE = 4,
  SBS_COMPLETE = 5,
};

// The drawing context of one chart pane or chart image, handed to the renderers and the
// navigation overlay.
typedef struct nav_view_info_tag {
  BITMAP* pBitmap;
  GR_CONTEXT GrContext;
  POINT ptBoatMM;           // boat, Mercator metres
  float fBoatHeading;
  POINT ptCenterMM;         // chart centre before the map offset
  POINT CenterOffset;       // pixel of the chart centre in the bitmap
  POINT ptOffsetCenterMM;   // centre after the map offset
  POINT ptCenterRel;        // chart-relative pixel of the centre
  float fHeading;
  S32 nChartRotation;       // whole degrees
  GP_ROTCONTEXT RotContext;
  S32 nWindowWidth;
  S32 nWindowHeight;
  S32 nChartScale;
  S32 nPixelsPerMMM;        // pixels per 2^20 Mercator metres
  S32 nEyeOffsetMM;
  POINT ptDataOrigin;
  BOOLEAN bRederudiRender;
  BOOLEAN bCursorActive;
  BOOLEAN bOldEyes;
  // The 3D chart's view: the horizon distance and the ground seen between the bottom row and
  // row 99, heading-up, in metres from the centre (set by the 3D view services).
  S32 nHorizonMM;
  S32 nClipBottom;
  S32 nClipLeftBottom;
  S32 nClipRightBottom;
  S32 nClipLeftHorizon;
  S32 nClipRightHorizon;
  U32 u32VerticalExaggeration;
  S32 nNumTiles;            // tiles in the 3D render order
  S32 nCenterTile;          // the 3D dataset's tile under the centre
  S32 nWaterHeightFixed;    // water level under the centre (1/8 m)
} NAV_VIEW_INFO;

// Views (LAYER_ID values) the chart code tests.
constexpr S32 CHART_VIEW_40 = 40;
constexpr S32 CHART_VIEW_41 = 41;
constexpr S32 CHART_PLUS_CHART_VIEW_46 = 46;
constexpr S32 CHART_ICE_VIEW_75 = 75;
constexpr S32 CHART_PLUS_CHART_ICE_VIEW_78 = 78;

// A bounding box of a 3D dataset tile in Mercator metres, as the perspective chart outlines it.
struct CHART_3D_TILE_BOX {
  S32 s32South;
  S32 s32West;
  S32 s32North;
  S32 s32East;
};
constexpr S32 CHART_3D_MAX_TILES = 16384;  // the open dataset's tile rectangle list
