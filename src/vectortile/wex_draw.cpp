// Area fill and line drawing of the vector-tile pass.
#include "vectortile/wex_draw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/raster/g_line.h"
#include "vectortile/wex_items.h"

// Paints the areas and lines of a vector tile into a bitmap and collects their labels as render
// items. An area object names rings, a ring names chains and a chain names vertices, while a line
// object names its chains directly; areas are filled first, then their boundary chains take the
// same path as line objects. Lines with both a foreground and a background wait in a BufferedLines
// until the style changes, so the caller has to render that buffer after the last object. The
// quadrant counter here is shared by all calls and shifts the label place from one labelled chain
// to the next.
std::atomic<int> chainSelectionQuadrant{0};

namespace {

using namespace Tarvel;

// Vertices of one area object at most: a real tile holds a few thousand; a tile whose rings
// repeat its chains without end must not size the fill's arrays.
constexpr Int64 AREA_VERTICES_MAX = Int64{1} << 22;

WexFile* s_pFile(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  return inst != nullptr ? WexFile_pReader(inst->wexFile) : nullptr;
}

// A text definition the object may use: inside the table and shown at the level; else -1.
int s_UsableText(WexFile* file, int text, int displayLevel) {
  if (text == -1 || file == nullptr || !file->currentTextDefinitionBlockPtr) return -1;
  const WexTextDefinitionBlockPtr& texts = file->currentTextDefinitionBlockPtr;
  if (text < 0 || text >= texts->Count()) return -1;
  // A definition with MinLevel 12 is dropped at level 10 and used from level 12 on.
  return texts->AtIndex(text).MinLevel > displayLevel ? -1 : text;
}

// A chain's vertex count, checked against the tile's vertex table.
Int32 s_ChainCount(const WexVectorTile& tile, const ChainStruct& chain) {
  if (chain.Count <= 0) return 0;
  // A chain can't have more vertices than the whole table, and this limit also bounds the callers'
  // allocations and loops. A zero or negative count was already taken as an empty chain.
  if (chain.Count > tile.VertexTableCount()) throw WexException("corrupt tile");
  return chain.Count;
}

void s_vSegments(BITMAP* pBitmap, const std::vector<POINT>& line, COLOR colour, int thickness) {
  if (line.size() < 2) return;
  // Capped because the cast alone would wrap: 300 would become 44. A thickness of 1 or less takes
  // the thin line below.
  const U8 t = static_cast<U8>(thickness > 255 ? 255 : thickness);
  for (size_t i = 0; i + 1 < line.size(); i++) {
    // The line functions get the addresses of copies, so the stored points stay as they are for
    // the next segment and for the foreground pass.
    POINT a = line[i], b = line[i + 1];
    if (thickness > 1) G_LINE_vDrawThick(pBitmap, colour, &a, &b, t);
    else G_LINE_vDraw(pBitmap, colour, &a, &b);
  }
}

}  // namespace

namespace Tarvel {

// Does not touch the chains already held, so they must be rendered first or they would be drawn in
// the new style.
void BufferedLines::SetParameters(UInt32 source, bool fg, COLOR fgColour, int fgThickness, bool bg, COLOR bgColour, int bgThickness) {
  vectorSourceIndex = source;
  drawForeground = fg;
  foregroundColor = fgColour;
  foregroundThickness = fgThickness;
  drawBackground = bg;
  backgroundColor = bgColour;
  backgroundThickness = bgThickness;
  parametersSet = true;
}

bool BufferedLines::CompareParameters(UInt32 source, bool fg, COLOR fgColour, int fgThickness, bool bg, COLOR bgColour,
                                      int bgThickness) const {
  // After Clear, or a Render that drew chains, nothing matches, which makes the caller set the
  // style again.
  if (!parametersSet) return false;
  // The source 0xFFFFFFFF matches any stored one, so chains of different definitions can share a
  // buffer if their style is equal.
  if (source != 0xFFFFFFFFu && source != vectorSourceIndex) return false;
  return fg == drawForeground && fgColour == foregroundColor && fgThickness == foregroundThickness && bg == drawBackground &&
         bgColour == backgroundColor && bgThickness == backgroundThickness;
}

// Turns the vertices into pixels at once, so the buffer keeps no reference to the tile or to the
// caller's chain, which is often a loop variable. A missing tile or chain adds an empty line that
// draws nothing.
void BufferedLines::AddChain(WexVectorTilePtr tile, ChainStruct* chain) {
  std::vector<POINT> line;
  if (tile && chain != nullptr) {
    const Int32 n = s_ChainCount(*tile, *chain);
    line.reserve(static_cast<size_t>(n));
    for (Int32 i = 0; i < n; i++) line.push_back(tile->PixelAtIndex(WexVectorTile::RecordIndex(chain->VertexIndex, i), WexGeometryType_Line));
  }
  chains.push_back(std::move(line));
}

void BufferedLines::Render(BITMAP* pBitmap) {
  if (chains.empty()) return;
  if (pBitmap != nullptr) {
    // All backgrounds go down before any foreground. Drawn chain by chain, the wider background of
    // one would cover the foreground of another where they meet.
    if (drawBackground) {
      for (const auto& line : chains) s_vSegments(pBitmap, line, backgroundColor, backgroundThickness);
    }
    if (drawForeground) {
      for (const auto& line : chains) s_vSegments(pBitmap, line, foregroundColor, foregroundThickness);
    }
  }
  // Also reached without a bitmap, in which case the chains are dropped undrawn.
  Clear();
}

void BufferedLines::Clear() {
  chains.clear();
  parametersSet = false;
}

std::string BufferedLines::ToString() const {
  char text[256];
  std::snprintf(text, sizeof text,
                "Parameters set: %d, fg draw, color, thickness: %d, %x, %d, bg draw, color, thickness: %d, %x, %d, "
                "vectorSourceIndex: %u, chain count = %zu",
                parametersSet ? 1 : 0, drawForeground ? 1 : 0, static_cast<unsigned>(foregroundColor), foregroundThickness,
                drawBackground ? 1 : 0, static_cast<unsigned>(backgroundColor), backgroundThickness,
                static_cast<unsigned>(vectorSourceIndex), chains.size());
  return text;
}

}  // namespace Tarvel

// Gives 0 for a missing table or an index outside it; a caller that must tell this from a real
// colour passes pValid.
COLOR WexFile_ColorOfIndex(WexFile* file, int index, bool* pValid) {
  if (pValid != nullptr) *pValid = false;
  if (file == nullptr || !file->currentColorTableBlockPtr || index < 0 || index >= file->currentColorTableBlockPtr->Count()) return 0;
  if (pValid != nullptr) *pValid = true;
  return WexColorToPixel(file->currentColorTableBlockPtr->AtIndex(index));
}

// An override found for the feature goes before the definition's own index, and -1 means that
// there is no line style. The override is looked up only if the object is marked as having some.
Int32 WexFile_GetLineDefinitionIndex(WexFile* file, WexFeatureDefinition* def, WexFeature* feature, VectorObjectStruct* object) {
  if (file != nullptr && feature != nullptr && object != nullptr && object->HasRenderOverrides()) {
    const int o = file->findOverrideLineDefinition(*feature);
    if (o != -1) return o;
  }
  return def != nullptr ? def->LineDefinitionIndex : -1;
}

void WexFile_DrawVerticesToBitmap(int vertexCount, POINT* vertices, int thickness, COLOR color, BITMAP* pBitmap) {
  if (vertexCount < 2 || vertices == nullptr || pBitmap == nullptr) return;
  s_vSegments(pBitmap, std::vector<POINT>(vertices, vertices + vertexCount), color, thickness);
}

void WexFile_DrawPolygonToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, WexFeature* feature, WexFeatureDefinition* def,
                                 WexVectorTilePtr tile, VectorObjectStruct* polygon, WEX_BITMAP* pWexBitmap, BITMAP* pBitmap,
                                 int displayLevel, std::set<int>* once, RavickRenderItem** renderItems, U32* nRenderItemCount,
                                 BufferedLines* bufferedLines) {
  WexFile* file = s_pFile(inst);
  if (file == nullptr || feature == nullptr || def == nullptr || !tile || polygon == nullptr || pBitmap == nullptr) return;
  if (polygon->GeometryType != WexGeometryType_Area && polygon->GeometryType != WexGeometryType_VirtualArea) return;
  // Presentation.
  int areaDef = def->AreaDefinitionIndex;
  int lineDef = WexFile_GetLineDefinitionIndex(file, def, feature, polygon);
  if (polygon->HasRenderOverrides()) {
    const int a = file->findOverrideAreaDefinition(*feature);
    // A result of -1 means the feature has no such override, and the definition's index stays in
    // force.
    if (a != -1) areaDef = a;
    const int l = file->findOverrideLineDefinition(*feature);
    if (l != -1) lineDef = l;
  }
  const bool haveArea = areaDef != -1 && file->areaDefinitionBlockPtr;
  const bool haveLine = lineDef != -1 && file->lineDefinitionBlockPtr;
  const WexAreaDefinition area = haveArea ? file->areaDefinitionBlockPtr->AtIndex(areaDef) : WexAreaDefinition{-1, 0};
  const WexLineDefinition line = haveLine ? file->lineDefinitionBlockPtr->AtIndex(lineDef) : WexLineDefinition{-1, 0, 0, 0, 0};
  int areaText = haveArea ? area.TextIndex : -1;
  int lineText = haveLine ? line.TextIndex : -1;
  // Hiding drops both texts whatever their level. A depth contour still gets its depth label from
  // WexFile_DrawLineChainToBitmap.
  if (polygon->HideLabel()) {
    areaText = lineText = -1;
  } else {
    areaText = s_UsableText(file, areaText, displayLevel);
    lineText = s_UsableText(file, lineText, displayLevel);
  }
  const int ringCount = polygon->Count;
  // Fill.
  if (haveArea) {
    const COLOR colour = WexFile_ColorOfIndex(file, area.ColorIndex, nullptr);
    // The fill takes one vertex count for each ring and a flat list of x, y pairs: rings of 4 and
    // 3 vertices give counts 4, 3 and 14 numbers.
    std::vector<int> counts;
    std::vector<int> vertices;
    counts.reserve(static_cast<size_t>(ringCount));
    POINT distinct[3]{};
    int distinctCount = 0;
    Int64 total = 0;
    const int height = pWexBitmap != nullptr ? pWexBitmap->height : 0;
    for (int r = 0; r < ringCount; r++) {
      const RingStruct ring = tile->RingStructAtIndex(WexVectorTile::RecordIndex(polygon->GeometryIndex, r));
      if (ring.Count > tile->ChainTableCount()) throw WexException("corrupt tile");
      Int64 ringVertices = 0;
      for (Int32 c = 0; c < ring.Count; c++) {
        const ChainStruct chain = tile->ChainStructAtIndex(WexVectorTile::RecordIndex(ring.ChainIndex, c));
        const Int32 n = s_ChainCount(*tile, chain);
        total += n;
        // The total runs over all rings and is tested before the chain's vertices are stored. The
        // limit on a single chain is not enough, since rings may name the same chain many times.
        if (total > AREA_VERTICES_MAX) throw WexException("corrupt tile");
        ringVertices += n;
        for (Int32 v = 0; v < n; v++) {
          const POINT p =
              tile->PixelAtIndex(WexVectorTile::RecordIndex(chain.VertexIndex, v), static_cast<WexGeometryType>(polygon->GeometryType));
          // Three different pixels are enough to show that a single ring is more than a point or a
          // segment, so the search stops there. With several rings it is not made at all.
          if (ringCount == 1 && distinctCount < 3) {
            bool fresh = true;
            for (int k = 0; k < distinctCount && k < 2; k++) {
              if (distinct[k].x == p.x && distinct[k].y == p.y) fresh = false;
            }
            if (fresh) distinct[distinctCount++] = p;
          }
          vertices.push_back(static_cast<int>(p.x));
          // The fill counts rows from the opposite edge: with a height of 256, y 0 becomes 255 and
          // y 255 becomes 0. The subtraction is done in 64 bits so that an extreme y can't
          // overflow it.
          vertices.push_back(static_cast<int>(height - 1 - static_cast<Int64>(p.y)));
        }
      }
      counts.push_back(static_cast<int>(ringVertices));
    }
    // A ring that shrinks to one or two pixels is drawn as a line in the fill colour instead of
    // being filled. With one pixel both ends are the same; with none nothing is drawn.
    if (ringCount == 1 && distinctCount < 3) {
      if (distinctCount > 0) {
        POINT a = distinct[0], b = distinct[distinctCount - 1];
        G_LINE_vDraw(pBitmap, colour, &a, &b);
      }
    } else if (pWexBitmap != nullptr && ringCount > 0) {
      polygonFill(pWexBitmap, colour, ringCount, counts.data(), vertices.data());
    }
  }
  // Outline.
  if (haveLine) {
    // Goes chain by chain because the edge flag belongs to a chain: edge chains shape the fill
    // above but get no outline.
    for (int r = 0; r < ringCount; r++) {
      const RingStruct ring = tile->RingStructAtIndex(WexVectorTile::RecordIndex(polygon->GeometryIndex, r));
      // Tested again because an object may have an outline and no fill, and then the loop above
      // has not run.
      if (ring.Count > tile->ChainTableCount()) throw WexException("corrupt tile");
      for (Int32 c = 0; c < ring.Count; c++) {
        ChainStruct chain = tile->ChainStructAtIndex(WexVectorTile::RecordIndex(ring.ChainIndex, c));
        WexFile_DrawLineChainToBitmap(inst, def, feature, line, tile, &chain, pBitmap, lineText, displayLevel, renderItems,
                                      nRenderItemCount, bufferedLines);
      }
    }
  }
  // Label at the feature's text hint.
  if (areaText != -1) {
    const Int32 hint = tile->TextHintIndexForFeature(polygon->FeatureId);
    if (hint != -1) {
      // The hint counts from VertexTableOffset: with an offset of 100, hint 5 means vertex 105.
      // The sum is made in 64 bits and tested against the table before it is narrowed.
      const Int64 index = Int64{hint} + tile->VertexTableOffset();
      if (index >= 0 && index < tile->VertexTableCount()) {
        // On the heap because the point is handed on to WexFile_AddToRenderItems and not used here
        // afterwards. If the allocation fails, only the label is lost.
        auto* block = static_cast<POINT*>(std::malloc(sizeof(POINT)));
        if (block != nullptr) {
          *block = tile->PixelAtIndex(static_cast<Int32>(index));
          // NAN stands for no depth. Area labels pass the once set on, while chain labels pass
          // none.
          WexFile_AddToRenderItems(file, def, feature, 1, block, true, pBitmap->pixels_wide, pBitmap->pixels_high, areaText, -1, NAN,
                                   false, once, renderItems, nRenderItemCount);
        }
      }
    }
  }
}

void WexFile_DrawLineToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, WexFeature* feature, WexFeatureDefinition* def,
                              WexVectorTilePtr tile, VectorObjectStruct* object, BITMAP* pBitmap, int displayLevel,
                              RavickRenderItem** renderItems, U32* nRenderItemCount, BufferedLines* bufferedLines) {
  WexFile* file = s_pFile(inst);
  if (file == nullptr || feature == nullptr || def == nullptr || !tile || object == nullptr || pBitmap == nullptr) return;
  if (object->GeometryType != WexGeometryType_Line && object->GeometryType != WexGeometryType_VirtualLine) return;
  const Int32 lineDef = WexFile_GetLineDefinitionIndex(file, def, feature, object);
  // Without a line style nothing is drawn and no label is made, not even for a text override.
  if (lineDef == -1 || !file->lineDefinitionBlockPtr) return;
  const WexLineDefinition line = file->lineDefinitionBlockPtr->AtIndex(lineDef);
  int text = line.TextIndex;
  if (object->HasRenderOverrides()) {
    const int o = file->findOverrideTextDefinition(*feature);
    if (o != -1) text = o;
  }
  // Hiding wins over a text override, and an override is held to the same level test as the line's
  // own text.
  text = object->HideLabel() ? -1 : s_UsableText(file, text, displayLevel);
  for (int i = 0; i < object->Count; i++) {
    ChainStruct chain = tile->ChainStructAtIndex(WexVectorTile::RecordIndex(object->GeometryIndex, i));
    WexFile_DrawLineChainToBitmap(inst, def, feature, line, tile, &chain, pBitmap, text, displayLevel, renderItems, nRenderItemCount,
                                  bufferedLines);
  }
}

// Adds at most one label item for the chain, then hands the chain to bufferedLines, which does the
// drawing. The tile is read again there, so the label's pixels are separate from the line's.
void WexFile_DrawLineChainToBitmap(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, WexFeatureDefinition* def, WexFeature* feature,
                                   WexLineDefinition line, WexVectorTilePtr tile, ChainStruct* chain, BITMAP* pBitmap, int text,
                                   int /*displayLevel*/, RavickRenderItem** renderItems, U32* nRenderItemCount,
                                   BufferedLines* bufferedLines) {
  WexFile* file = s_pFile(inst);
  if (file == nullptr || def == nullptr || feature == nullptr || !tile || chain == nullptr || pBitmap == nullptr) return;
  if ((chain->Flags & WexChainFlags_Edge) != 0) return;
  const Int32 count = s_ChainCount(*tile, *chain);
  float depth = NAN;
  bool labelled = text != -1;
  // A contour with a depth attribute is labelled even when text is -1, as the depth itself is what
  // the label carries.
  if (def->FeatureType == WexFeatureTypes_DepthContour && def->DepthAttributeIndex != -1) {
    depth = file->GetFeatureValueAsFloat(*feature, def->DepthAttributeIndex);
    labelled = true;
  }
  // Stays false when the colour index is outside the table, and the line then has no foreground.
  bool fg = false;
  const COLOR fgColour = WexFile_ColorOfIndex(file, line.ColorIndex, &fg);
  // A background counts only when wider than the line, since a foreground of equal width would
  // cover it: widths 1 and 3 give one, 3 and 3 do not.
  const bool bg = line.BackgroundColorIndex != -1 && line.Thickness < line.BackgroundThickness;
  const COLOR bgColour = bg ? WexFile_ColorOfIndex(file, line.BackgroundColorIndex, nullptr) : 0;
  if (labelled) {
    // Steps through 1, 2, 3, 0. Load and store are separate, so two threads may pick the same
    // quarter; only the place of a label depends on it.
    int q = chainSelectionQuadrant.load(std::memory_order_relaxed);
    q = (q + 1) % 4;
    chainSelectionQuadrant.store(q, std::memory_order_relaxed);
    std::vector<POINT> pixels;
    pixels.reserve(static_cast<size_t>(count));
    for (Int32 i = 0; i < count; i++) pixels.push_back(tile->PixelAtIndex(WexVectorTile::RecordIndex(chain->VertexIndex, i), WexGeometryType_Line));
    // Finds the first unbroken run of vertices that pass the position test; later runs are
    // ignored, even longer ones.
    int first = -1, last = -1;
    for (Int32 i = 0; i < count; i++) {
      const POINT& p = pixels[static_cast<size_t>(i)];
      const bool on = p.x >= 0 && p.x < pBitmap->pixels_wide && p.y >= 0 && p.y <= pBitmap->pixels_high;
      if (on) {
        if (first == -1) first = i;
        last = i;
      } else if (first != -1) {
        break;
      }
    }
    // A label takes two neighbouring vertices, or one if the chain has no more.
    const int n = count < 2 ? count : 2;
    if (first != -1 && last - first + 1 >= n && n > 0) {
      const int run = last - first + 1;
      // Aims at the middle of quarter q of the run: with 24 vertices the starts lie 3, 9, 15 and
      // 21 after first.
      int start = first + (run * (2 * q + 1)) / 8;
      // Falls back to the start of the run when the points would come too near its end, which
      // keeps the copy inside the run. In a run of 4 from vertex 0, q 2 gives start 2, and 2 + 2
      // is above 3, so start becomes 0.
      if (start + n > last) start = first;
      auto* block = static_cast<POINT*>(std::malloc(sizeof(POINT) * static_cast<size_t>(n)));
      if (block != nullptr) {
        std::memcpy(block, &pixels[static_cast<size_t>(start)], sizeof(POINT) * static_cast<size_t>(n));
        WexFile_AddToRenderItems(file, def, feature, n, block, true, pBitmap->pixels_wide, pBitmap->pixels_high, text, -1, depth, false,
                                 nullptr, renderItems, nRenderItemCount);
      }
    }
  }
  // Without a buffer the chain's label is still collected but no line is drawn.
  if (bufferedLines == nullptr) return;
  if (!bufferedLines->CompareParameters(0xFFFFFFFFu, fg, fgColour, line.Thickness, bg, bgColour, line.BackgroundThickness)) {
    // The chains held so far must go out in their own style before the new one is set.
    bufferedLines->Render(pBitmap);
    bufferedLines->SetParameters(feature->VectorSourceIndex, fg, fgColour, line.Thickness, bg, bgColour, line.BackgroundThickness);
  }
  bufferedLines->AddChain(tile, chain);
  // Waiting only helps when there are two passes to keep apart, so a chain lacking a foreground or
  // a background is drawn at once.
  if (!fg || !bg) bufferedLines->Render(pBitmap);
}
