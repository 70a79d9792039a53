// The live chart on the chart panes: the pane settings (one copy, kept by the navigation task's
// setting reactions), the depth and bottom-type rasters of each pane with their descriptors,
// T_NAV_vRenderSMX that resamples and draws them into a pane's chart copy, the "Delete" entry
// offered while the cursor rests on recorded data, and the community tile outlines. Runs on the
// view task (the chart panes' draw callbacks); the settings are read without a lock.
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"
#include "livemap/smx_overlay.h"

// ---- Pane settings

// What one pane shows of the live chart (main pane: "SACT", "SACH", "SABL", "SAHL", "SAVL",
// "SACL", "SAC4", "SACD", "SACI", "SACB", "SACE"; right pane: "SART", "SARO", "SABR", "SARH",
// "SARV", "SARL", "SARC", "SARD", "SARI", "SARA", "SARE") and the settings both panes share.
// Opacities are percentages (100 minus the stored transparency), 0 not drawn.
struct T_NAV_SMX_PANE {
  U32 u32Opacity;             // depth layer
  BOOLEAN bShowData;          // depth layer visible
  BOOLEAN bBottomLayer;       // bottom-type layer on
  U32 u32BHOpacity, u32VegOpacity;
  BOOLEAN bContourLinesOn;
  U32 u32ContourColor;        // 1 black, 2 grey, 3 blue, 4 by depth
  BOOLEAN bDepthShading;
  U32 u32ContourIntervalIndex;
  float fContourIntervalValue;  // metres
  U32 u32ColorBar;            // 1 depth, 2 bottom type, other none
  BOOLEAN bShowBoundary;      // community tile outlines
  // Shared by both panes.
  U32 u32BTType;              // 1 hardness, 2 vegetation
  U32 u32SMXColorPalette, u32BTBHColorPalette, u32BTVegColorPalette;
  U32 u32BTBHMinRange, u32BTBHMaxRange, u32BTVegMinRange, u32BTVegMaxRange;
  float fSMXMinRange, fSMXMaxRange;  // metres
  float fDepthHighlight, fDepthHighlightRange, fShallowWaterHighlight, fWaterLevelOffset;
  U32 u32HighlightColor, u32ShallowColor;
  U32 u32DepthUnit;           // U_METRES 10, U_FEET 11, U_FATHOMS 12
};
T_NAV_SMX_PANE T_NAV_SMX_tPane(BOOLEAN bLeftPane);
// The depth layer is wanted with a non-zero opacity and the layer visible; the bottom-type layer
// with the layer on and, for kind 1, a non-zero hardness opacity, for kind 2 a non-zero
// vegetation opacity, for any other kind always.
BOOLEAN T_NAV_SMX_bDepthWanted(const T_NAV_SMX_PANE& pane);
BOOLEAN T_NAV_SMX_bBottomWanted(const T_NAV_SMX_PANE& pane);

// The delete neighbourhood from the scale bar's length L (metres), the Mercator scaling S of the
// view centre's northing and the view's pixels per 2^20 Mercator metres: *pdGround the ground
// metres of 1,024 pixels, L x 2^30 / (ppm x ((L x S) >> 10)), and *pdDiameter those of 64 pixels,
// L x 2^26 / (same), in 64-bit arithmetic. FALSE (nothing written) when the divisor is 0 or
// negative.
BOOLEAN T_NAV_SMX_bDeleteGround(U32 u32BarMetres, U32 u32Scaling, S32 nPixelsPerMMM, double* pdGround,
                                double* pdDiameter);
// The same for a chart scale (its scale-bar row in the current distance unit) and a view centre's
// northing; FALSE for a scale outside 8 to 25 (no delete entry is offered then).
BOOLEAN T_NAV_SMX_bDeleteNeighbourhood(S32 nChartScale, S32 nCentreNorthingMM, S32 nPixelsPerMMM, double* pdGround,
                                       double* pdDiameter);

// ---- Community tile outlines

// The live-charting task's community tiles and overlay calls are reached through NAV_SEAMS
// (nav/nav_seams.h).

// ---- The pane render

// Draws the live chart into a pane's chart copy (pBitmap): the image centre in Mercator metres,
// the pane's rectangle in screen pixels (left, bottom, width, height) and which pane. Resamples
// the wanted layers into the pane's rasters and blits them turned with the pane, the depth
// labels over the depth layer; sets the pane flag to 15 and writes "CALL" (main pane) or "CACD"
// (right pane) FALSE after a render that had a boundary. Nothing when neither layer is wanted
// or the boundary lies wholly off the bitmap (50-pixel margin). Offers or withdraws "Delete".
void T_NAV_vRenderSMX(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 ChartRelativeCenterX, S32 ChartRelativeCenterY,
                      S32 s32ScreenClipXLeft, S32 s32ScreenClipYBottom, S32 s32ScreenClipWidth,
                      S32 s32ScreenClipHeight, BOOLEAN bLeftPane);
// A pane's descriptors (made on the first render; null before) and the frequent-update flag the
// last render passed on.
SMX_OVERLAY* T_NAV_SMX_pDepthOverlay(BOOLEAN bLeftPane);
BT_OVERLAY* T_NAV_SMX_pBtOverlay(BOOLEAN bLeftPane);
BOOLEAN T_NAV_SMX_bFrequentUpdate(void);
// The bottom-type range minimum of the last bottom-type update.
S32 T_NAV_SMX_s32BTDisplayMinRange(void);
// Whether the "Delete" entries are registered; the test's reset (entries forgotten, menu count 0).
BOOLEAN T_NAV_SMX_bDeleteRegistered(void);
void T_NAV_SMX_vReset(void);

// Mercator metres relative to the image centre to bitmap pixels: with the date-line correction
// (an east offset beyond +-20,038,300 m wraps by 40,076,600 m), (offset x ppm + 2^19) >> 20 in
// 64 bits (offset x 16 and ppm / 16 above 65,536 pixels per 2^20 m), plus the half sizes.
S64 T_NAV_SMX_s64EastPixel(S64 s64Offset, S32 nPixelsPerMMM, S32 s32Half);
S64 T_NAV_SMX_s64NorthPixel(S64 s64Offset, S32 nPixelsPerMMM, S32 s32Half);
// The outlines of the community tiles in the view (the pane's outline setting on and tiles shown
// at its scale): each tile flagged 2 drawn in chart-engine colour 9, its north and west edges
// only when flagged 8 and 4; the walk ends at the tile flagged 1, or after as many tiles as the
// enumeration counted.
void T_NAV_vRenderSocialFrames(NAV_VIEW_INFO* pNVI, BOOLEAN bLeftPane);
