// The view set-up and the rendering pass of the vector-tile library: WexFile_FindBoundaries
// (wex_library.h) derives the view's edges and scale in both metre kinds, and
// WexFile_DrawPolygonsAndLines draws the tiles of the view, coarse first, into the bitmap: each
// tile's background, its areas and lines (wex_draw) and its point, sounding and label items
// (wex_items). Nothing raised while drawing leaves the pass: a tile that does not read or an
// object that does not fit the file is skipped and the rest drawn.
#pragma once

#include <set>

#include "vectortile/wex_file.h"
#include "vectortile/wex_fill.h"
#include "vectortile/wex_library.h"

// Fills the whole buffer.
void WexFile_FillFramebuffer(COLOR color, WEX_BITMAP* pBitmap);
// Fills the tile's square through its pixel transform.
void WexFile_FillTileArea(Tarvel::WexVectorTilePtr vectorTilePtr, COLOR color, WEX_BITMAP* pBitmap);
// Draws one tile of the view (the pass's steps for each tile); false when the tile has no data.
bool WexFile_DrawTile(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, int displayLevel, Tarvel::TileId tileId, BITMAP* pBitmap,
                      WEX_BITMAP* wexBitmap, std::set<int>* textIndicesAlreadyRendered, bool overlapsAPreviousTile);
// Only runs WexFile_FindBoundaries.
void WexFile_DrawRasterTiles(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst);
// The display level of the pass for the instance's pixelsPerRavickMMM.
int WexFile_DisplayLevel(const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst);
