// Render items: the point features, soundings and area and line labels of a pass that the chart
// area draws itself (text, icon, depth), kept as a list of RavickRenderItem records in the chart
// instance, suppressed where a later tile covers them, and freed by WexFile_FreeLists.
// Positions are view pixels, y up from the bottom row.
#pragma once

#include <set>

#include "vectortile/wex_file.h"
#include "vectortile/wex_library.h"

// Appends one item and takes ownership of pointsBitmap (a malloc block of nPoints positions).
// With checkBounds the first position must lie in 0..width, 0..height (both ends included), else
// the block is freed and nothing added. textDefinitionIndex and iconIndex -1: none; depth NaN:
// none. With a text-once set a label text is given only to the first item of its dictionary
// index. A failed allocation drops the item (its blocks freed), never the list.
void WexFile_AddToRenderItems(Tarvel::WexFile* file, Tarvel::WexFeatureDefinition* wexFeatureDefinition, Tarvel::WexFeature* kf,
                              int nPoints, POINT* pointsBitmap, bool checkBounds, int width, int height, int textDefinitionIndex,
                              int iconIndex, float depth, bool linkTextAndIcon, std::set<int>* textIndicesAlreadyRendered,
                              RavickRenderItem** renderItems, U32* nRenderItemCount);

// The items of one point object (Point or VirtualPoint): one per vertex, with the point
// definition's icon, text style and link, and the depth of a sounding when soundings are shown.
void WexFile_AddRenderPointToList(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst,
                                  Tarvel::WexFeatureDefinition* wexFeatureDefinition, Tarvel::WexVectorTilePtr vectorTilePtr,
                                  Tarvel::VectorObjectStruct* point, BITMAP* pBitmap, int displayLevel,
                                  RavickRenderItem** renderItems, U32* nRenderItemCount);

// bRenderThisItem 0 for every one-position item inside the rectangle (borders included; the
// top-left corner has the larger y).
void WexFile_RemovePointsFromRenderItems(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst,
                                         const Tarvel::KPoint* topLeftBitmap, const Tarvel::KPoint* bottomRightBitmap);
