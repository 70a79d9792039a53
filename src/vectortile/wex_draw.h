// Area fill and line drawing of the vector-tile pass: the presentation of an area or line object
// (definitions of the current theme, per-feature overrides, level limits), areas filled into the
// view's pixel buffer with the scan-line fill, outlines and lines drawn with the graphics
// layer's line primitives in batches per style (all casings of a batch before its foregrounds),
// and the labels of areas, lines and depth contours handed on as render items.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "vectortile/wex_file.h"
#include "vectortile/wex_fill.h"
#include "vectortile/wex_library.h"

namespace Tarvel {

// The lines of one style collected during one tile.
class BufferedLines {
 public:
  BufferedLines() = default;
  ~BufferedLines() = default;
  BufferedLines(const BufferedLines&) = delete;
  BufferedLines& operator=(const BufferedLines&) = delete;

  bool HasData() const { return !chains.empty(); }
  void SetParameters(UInt32 vectorSourceIndex, bool drawForeground, COLOR foregroundColor, int foregroundThickness,
                     bool drawBackground, COLOR backgroundColor, int backgroundThickness);
  // False before SetParameters; a vectorSourceIndex of -1 matches any.
  bool CompareParameters(UInt32 vectorSourceIndex, bool drawForeground, COLOR foregroundColor, int foregroundThickness,
                         bool drawBackground, COLOR backgroundColor, int backgroundThickness) const;
  // The chain's vertices as view pixels (line geometry).
  void AddChain(WexVectorTilePtr tile, ChainStruct* chain);
  // Casings of every polyline, then foregrounds; then the batch is empty and unset.
  void Render(BITMAP* pBitmap);
  void Clear();
  std::string ToString() const;

 private:
  UInt32 vectorSourceIndex = 0;
  bool drawForeground = false;
  bool drawBackground = false;
  COLOR foregroundColor = 0;
  COLOR backgroundColor = 0;
  int foregroundThickness = 0;
  int backgroundThickness = 0;
  std::vector<std::vector<POINT>> chains;
  bool parametersSet = false;
};

}  // namespace Tarvel

// The label counter: 0 at start, cycling 1, 2, 3, 0 over all labelled chains of the process.
// Touched by the chart task only (atomic for the tools and tests).
extern std::atomic<int> chainSelectionQuadrant;

// The RGB565 colour of a colour-table index of the current theme; 0 for an index outside the
// table or without a table. *pValid: the index was inside the table.
COLOR WexFile_ColorOfIndex(Tarvel::WexFile* file, int index, bool* pValid);

Tarvel::Int32 WexFile_GetLineDefinitionIndex(Tarvel::WexFile* file, Tarvel::WexFeatureDefinition* def, Tarvel::WexFeature* feature,
                                     Tarvel::VectorObjectStruct* object);

void WexFile_DrawPolygonToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, Tarvel::WexFeature* wexFeature,
                                 Tarvel::WexFeatureDefinition* wexFeatureDefinition, Tarvel::WexVectorTilePtr vectorTilePtr,
                                 Tarvel::VectorObjectStruct* polygon, WEX_BITMAP* pWexBitmap, BITMAP* pBitmap, int displayLevel,
                                 std::set<int>* textIndicesAlreadyRendered, RavickRenderItem** renderItems,
                                 U32* nRenderItemCount, Tarvel::BufferedLines* bufferedLines);

void WexFile_DrawLineToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, Tarvel::WexFeature* wexFeature,
                              Tarvel::WexFeatureDefinition* wexFeatureDefinition, Tarvel::WexVectorTilePtr vectorTilePtr,
                              Tarvel::VectorObjectStruct* line, BITMAP* pBitmap, int displayLevel, RavickRenderItem** renderItems,
                              U32* nRenderItemCount, Tarvel::BufferedLines* bufferedLines);

void WexFile_DrawLineChainToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, Tarvel::WexFeatureDefinition* def,
                                   Tarvel::WexFeature* feature, Tarvel::WexLineDefinition lineDefinition,
                                   Tarvel::WexVectorTilePtr vectorTilePtr, Tarvel::ChainStruct* chainStruct, BITMAP* pBitmap,
                                   int textDefinitionIndex, int displayLevel, RavickRenderItem** renderItems,
                                   U32* nRenderItemCount, Tarvel::BufferedLines* bufferedLines);

// The polyline through the vertices (nothing for fewer than two).
void WexFile_DrawVerticesToBitmap(int vertexCount, POINT* vertices, int thickness, COLOR color, BITMAP* pBitmap);
