// The live chart's overlays: the depth raster of a chart pane with its palettes, contour
// lines, highlights and depth labels, and the bottom-type raster, filled from the shared grid
// ZrShmGrid (u_mapgenerator.h). Everything but U_MAPGENERATOR_bSetSmxUpdated runs on the view
// task (the chart panes' draw callbacks); the grid is read under RES_SMX_BUFFER.
#pragma once

#include "base/types.h"
#include "livemap/smx_overlay.h"

// ---- Depth overlay (u_mapgenerator_render.cpp)

// Fills the depth and bottom-type palettes, the start-up bottom-type tables and the latest
// depth copy (-1). Once, before any overlay is used.
void U_MAPGENERATOR_vInitSoundmeshRendering(void);
// Binds a raster to a descriptor and sets the defaults (in-use copies that force a full first
// redraw) and the label cells. Nothing for a null pointer; the raster is not cleared.
BOOLEAN U_MAPGENERATOR_bInitSmxOverlay(SMX_OVERLAY* pSmxOverlay, char* pSmxData);
// Places the window and, unless bFrequentUpdate, brings the raster, colour table and labels up
// to date. FALSE when the grid holds no surface (raster all transparent); in frequent mode
// FALSE when the window was placed or moved.
BOOLEAN U_MAPGENERATOR_bUpdateSMXBufferResample_V2(SMX_OVERLAY* pSmxOverlay, BOOLEAN bFrequentUpdate);
// The grid's box from its first three corners (outputs untouched without a surface).
BOOLEAN U_MAPGENERATOR_bGetSoundmeshBoundary(double* dLeftLon, double* dBottomLat, double* dRightLon,
                                             double* dTopLat);
S32 U_MAPGENERATOR_s32GetSoundmeshActiveColorNum(void);
S32 U_MAPGENERATOR_s32GetSoundmeshTransparencyColorIndex(void);
Union_CLR* U_MAPGENERATOR_pGetSoundmeshColor(void);
// Writes "CACD" and "CALL" TRUE (the live chart changed; the panes redraw). Any task.
BOOLEAN U_MAPGENERATOR_bSetSmxUpdated(void);

// The depth grid in row order for the resampling and the label search: [y x 1024 + x] =
// grid cell [x][y], -1 no value.
extern S16 (&s16LatestSmxDepthBufferV2)[1024 * 1024];
// A depth palette's storage by its number 1-34 (others give ShoalcraftBlue): colours then the
// end marker. Filled by U_MAPGENERATOR_vInitSoundmeshRendering.
Union_CLR* U_MAPGENERATOR_pDepthPalette(S32 s32Palette);
// The half-extents in raster pixels of a pane of W x H turned by dRot radians (the move test).
void U_MAPGENERATOR_vPaneHalfExtents(S32 s32W, S32 s32H, double dRot, int* pEx, int* pEy);
// Colour code tables of the overlay's extra entries.
Union_CLR U_MAPGENERATOR_ContourColor(S32 s32Code);
Union_CLR U_MAPGENERATOR_HighlightColor(S32 s32Code);
Union_CLR U_MAPGENERATOR_HazardColor(S32 s32Code);

// ---- Depth labels (u_mapgenerator_labels.cpp)

BOOLEAN U_MAPGENERATOR_bInitLabelCellGrid(SMX_OVERLAY* pSmxOverlay);
BOOLEAN U_MAPGENERATOR_bInvalidAllLabels(SMX_OVERLAY* pSmxOverlay);
BOOLEAN U_MAPGENERATOR_bInvalidLabelsInArea(SMX_OVERLAY* pSmxOverlay, int s32StartX, int s32StartY, int s32EndX,
                                            int s32EndY);
BOOLEAN U_MAPGENERATOR_bUpdateLabelInArea(SMX_DEPTH_LABEL* pDepthLabel, S32 nLevCorr, S32 nLevCorr2,
                                          double dContourSpacingcm, int s32StartX, int s32StartY, int s32EndX,
                                          int s32EndY);
BOOLEAN U_MAPGENERATOR_bCheckDepth(int i, int j, SMX_DEPTH_LABEL* pDepthLabel, S32 nLevCorr, S32 nLevCorr2,
                                   double dContourSpacingcm);
// One label pass over the descriptor (the grid is read; RES_SMX_BUFFER held by the caller).
void U_MAPGENERATOR_vLabelPass(SMX_OVERLAY* pSmxOverlay, S32 nLevCorr, S32 nLevCorr2);
// The relative start of the next cell search (15, 15 at each pass; the last label found).
void U_MAPGENERATOR_vSetLastLabelStart(S32 s32X, S32 s32Y);
S32 U_MAPGENERATOR_s32LastLabelStartX(void);
S32 U_MAPGENERATOR_s32LastLabelStartY(void);

// ---- Bottom-type overlay (u_mapgenerator_bt.cpp)

BOOLEAN U_MAPGENERATOR_bInitBtOverlay(BT_OVERLAY* pBtOverlay, char* pBtData);
// FALSE without a bottom-type surface (raster all "nothing"); TRUE otherwise.
BOOLEAN U_MAPGENERATOR_bUpdateBTBuffer(BT_OVERLAY* pBtOverlay, BOOLEAN bFrequentUpdate);
// Build the module table of the type from the descriptor (null: the start-up table).
void U_MAPGENERATOR_vUpdateBTBHColorPallette(BT_OVERLAY* pBtOverlay);
void U_MAPGENERATOR_vUpdateBTVegColorPallette(BT_OVERLAY* pBtOverlay);
S32 U_MAPGENERATOR_s32GetBTActiveColorNum(BT_OVERLAY* pBtOverlay);
S32 U_MAPGENERATOR_s32GetBTTransparencyColorIndex(BT_OVERLAY* pBtOverlay);
Union_CLR* U_MAPGENERATOR_pGetBTColor(BT_OVERLAY* pBtOverlay);
// Fills the hardness and vegetation palettes (part of U_MAPGENERATOR_vInitSoundmeshRendering).
void U_MAPGENERATOR_vFillBTPalettes(void);
// A bottom-type palette's storage: type 1 hardness 1-6, else vegetation 1-7 (others the first).
Union_CLR* U_MAPGENERATOR_pBTPalette(S32 s32Type, S32 s32Palette);
// The module copies of the last opacities used.
double U_MAPGENERATOR_dBTBHTransparency(void);
double U_MAPGENERATOR_dBTVegTransparency(void);
