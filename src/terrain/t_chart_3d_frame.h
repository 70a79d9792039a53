// The 3D chart's pictures: the colour table that turns a height and a shade texel into a colour,
// and the per-pass view update of the terrain library (camera, the tile under the centre, the
// water level, the tiles around it and the order to draw them in, nearest rings first).
#pragma once

#include "base/types.h"
#include "chart/task/t_chart_types.h"

constexpr S32 CHART_3D_RINGS = 8;            // rings 0 to 7 of 2048 m around the camera
constexpr S32 CHART_3D_QUERY_BEHIND = 12288; // the tile query from the centre tile's midpoint
constexpr S32 CHART_3D_QUERY_AHEAD = 16384;
constexpr float CHART_3D_SCREEN_ERROR = 22.0f;

// 65536 RGB565 entries, index height x 256 + shade.
void T_CHART_3D_vBuildColorTable(void);
const U16* T_CHART_3D_pColorTable(void);

// The view update of a pass: writes nCenterTile, nWaterHeightFixed and nNumTiles.
void T_CHART_3D_vUpdateDamView(NAV_VIEW_INFO* pNVI);
// The render order (nNumTiles entries of the last update) and the next index into it.
const S32* T_CHART_3D_pRenderOrder(void);
U32 T_CHART_3D_u32IterTile(void);
void T_CHART_3D_vSetIterTile(U32 u32Index);
// Forgets the centre tile of the last update (a dataset closed).
void T_CHART_3D_vForgetCentreTile(void);
