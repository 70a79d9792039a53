// View set-up and rendering pass of the vector-tile library.
#include "vectortile/wex_render.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gfx/raster/color.h"
#include "vectortile/wex_draw.h"
#include "vectortile/wex_items.h"
#include "vectortile/wex_metres.h"

namespace {

using namespace Tarvel;

// Derives a view's edges and scale from its centre, bitmap size and nPixelsPerMMM, then draws the
// vector tiles that cover it. WexFile_FindBoundaries has to run first, because
// WexFile_DrawPolygonsAndLines takes the centre and pixelsPerRavickMMM that it stores in the
// instance. The pass switches the theme, finds the tiles, clears the frame and the item list, and
// gives each tile to WexFile_DrawTile. Fills and lines go straight into the pixels, while points
// are collected in inst->renderItems. The tiles share that list, so their order matters.
constexpr double WORLD_TARVEL_MM = 40076600.0;
// Half of WORLD_TARVEL_MM: the x of the 180-degree meridian.
constexpr double EDGE_TARVEL_MM = 20038300.0;
constexpr double TARVEL_Y_MAX = 15433198.0;

// The Web Mercator metres of a chart-engine point. A point past the conversion's limits (a view
// zoomed far out near a pole, an edge past the 180-degree meridian) is held at the nearest point
// that converts: the failure is printed by the conversion, and the frame goes on.
POINT s_Ravick(const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, POINT tmm) {
  POINT r{0, 0};
  try {
    WexFile_TarvelMMToRavickMM(inst, &tmm, &r);
  } catch (const WexException&) {
    POINT held = tmm;
    // An x of 25000000 is held at 20038300, and a y of -16000000 at -15433198; a coordinate
    // already inside the limits is unchanged.
    held.x = static_cast<PIXEL>(std::fmax(-EDGE_TARVEL_MM, std::fmin(EDGE_TARVEL_MM, static_cast<double>(tmm.x))));
    held.y = static_cast<PIXEL>(std::fmax(-TARVEL_Y_MAX, std::fmin(TARVEL_Y_MAX, static_cast<double>(tmm.y))));
    r = Util::TMMtoRMM(&held);
  }
  return r;
}

void s_vPrintPoint(const char* what, POINT p) {
  std::printf("WexFile_FindBoundaries %s x,y: %d, %d\n", what, static_cast<int>(p.x), static_cast<int>(p.y));
  std::fflush(stdout);
}

// Both scales are tested because the pass divides 1e6 by pixelsPerRavickMMM, which is only set
// once WexFile_FindBoundaries has run with a positive nPixelsPerMMM.
bool s_bScaleUsable(const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  return inst->nPixelsPerMMM > 0 && std::isfinite(inst->pixelsPerRavickMMM) && inst->pixelsPerRavickMMM > 0;
}

}  // namespace

// Works from Bitmap, ptCenterMM and nPixelsPerMMM, and has to run again whenever one of them
// changes, since the edges, the degrees per MMM and the second scale are all derived here.
void WexFile_FindBoundaries(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  // A scale of zero or below has no extent: the instance stays as it was.
  if (inst == nullptr || inst->nPixelsPerMMM <= 0) return;
  // 524288 is half of 1048576, the length of one MMM. A bitmap 800 pixels wide at 400 pixels per
  // MMM spans two of them, so its half width is 1048576.
  const double halfWidth = inst->Bitmap.iWidth / static_cast<double>(inst->nPixelsPerMMM) * 524288.0;
  const double halfHeight = inst->Bitmap.iHeight / static_cast<double>(inst->nPixelsPerMMM) * 524288.0;
  const POINT centre = inst->ptCenterMM;
  POINT off = centre;
  // The second point lies one MMM towards zero, so that it does not step over the edge of the
  // world: a centre x of 20000000 gives 18951424. The direction does not matter to the result,
  // which is an absolute difference.
  off.x += centre.x > 0 ? -1048576 : 1048576;
  off.y += centre.y > 0 ? -1048576 : 1048576;
  POSITION c{0, 0}, o{0, 0};
  fnv_MeterToDegr(&centre, &c);
  fnv_MeterToDegr(&off, &o);
  inst->fLatitudePerMMM = std::fabs(c.lat - o.lat);
  inst->fLongitudePerMMM = std::fabs(c.lon - o.lon);
  double left = centre.x - halfWidth, right = centre.x + halfWidth;
  const double top = centre.y + halfHeight, bottom = centre.y - halfHeight;
  if (std::fabs(left) > EDGE_TARVEL_MM) left = std::fabs(left + EDGE_TARVEL_MM);
  if (right > EDGE_TARVEL_MM) right = EDGE_TARVEL_MM - right;
  // The extents are doubles and can outgrow an integer: 8192 pixels at nPixelsPerMMM 1 give a half
  // width of 4294967296, more than 32 bits hold.
  inst->nLeftEdgeMM = WexSaturatingInt(left);
  inst->nRightEdgeMM = WexSaturatingInt(right);
  inst->nTopEdgeMM = WexSaturatingInt(top);
  inst->nBottomEdgeMM = WexSaturatingInt(bottom);
  inst->nCenterXMM = centre.x;
  inst->nCenterYMM = centre.y;
  s_vPrintPoint("ptCenterTMM", centre);
  const POINT rc = s_Ravick(inst, centre);
  const POINT tl{inst->nLeftEdgeMM, inst->nTopEdgeMM}, tr{inst->nRightEdgeMM, inst->nTopEdgeMM};
  const POINT bl{inst->nLeftEdgeMM, inst->nBottomEdgeMM}, br{inst->nRightEdgeMM, inst->nBottomEdgeMM};
  s_vPrintPoint("topLeftTMM", tl);
  const POINT rtl = s_Ravick(inst, tl);
  s_vPrintPoint("topRightTMM", tr);
  s_Ravick(inst, tr);
  s_vPrintPoint("bottomLeftTMM", bl);
  s_Ravick(inst, bl);
  s_vPrintPoint("bottomRightTMM", br);
  const POINT rbr = s_Ravick(inst, br);
  inst->nCenterXRavickMM = rc.x;
  inst->nCenterYRavickMM = rc.y;
  // Two opposite corners give all four edges: left and top from the top-left one, right and bottom
  // from the bottom-right one.
  inst->nLeftEdgeRavickMM = rtl.x;
  inst->nTopEdgeRavickMM = rtl.y;
  inst->nRightEdgeRavickMM = rbr.x;
  inst->nBottomEdgeRavickMM = rbr.y;
  // The factor is about 0.9537, so 400 pixels per MMM become about 381.5 here.
  inst->pixelsPerRavickMMM = inst->nPixelsPerMMM * 6082904.815673828 / 6378137.0;
}

void WexFile_DrawRasterTiles(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) { WexFile_FindBoundaries(inst); }

// Repeats the level calculation of WexFile_DrawPolygonsAndLines, so the two must be changed
// together. The negated comparison also catches NaN, which gives level 0 like a scale of zero.
int WexFile_DisplayLevel(const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst) {
  if (inst == nullptr || !(inst->pixelsPerRavickMMM > 0)) return 0;
  const double mpp = 1e6 / inst->pixelsPerRavickMMM;
  return WebMercator::Level(WebMercator::RootScaleFactor(mpp));
}

void WexFile_FillFramebuffer(COLOR color, WEX_BITMAP* pBitmap) {
  if (pBitmap == nullptr) return;
  const int counts[1] = {4};
  // The ring holds x, y pairs. A view whose width and height were set to 0 shrinks to a single
  // point here.
  const int ring[8] = {0, 0, 0, pBitmap->height, pBitmap->width, pBitmap->height, pBitmap->width, 0};
  polygonFill(pBitmap, color, 1, counts, ring);
}

// The tile's pixel transform must be set before this call, as WexFile_DrawTile does. All four
// corners go through it, so a rotated view fills a rotated square and not its bounding box.
void WexFile_FillTileArea(WexVectorTilePtr tile, COLOR color, WEX_BITMAP* pBitmap) {
  if (!tile || pBitmap == nullptr) return;
  const double m = tile->MaxVertexValue();
  const KPoint corners[4] = {KPoint(0.0, 0.0), KPoint(m, 0.0), KPoint(m, m), KPoint(0.0, m)};
  int ring[8];
  for (int i = 0; i < 4; i++) {
    const POINT p = tile->PixelAtTileCoords(&corners[i]);
    ring[2 * i] = p.x;
    // The y axis is mirrored for the fill: with a height of 480, y 0 becomes row 479 and y 479
    // becomes row 0. The subtraction runs in 64 bits because a far-off corner could overflow an
    // int.
    ring[2 * i + 1] = static_cast<int>(static_cast<Int64>(pBitmap->height) - 1 - p.y);
  }
  const int counts[1] = {4};
  polygonFill(pBitmap, color, 1, counts, ring);
}

// Sets the tile's two transforms, fills its background and then walks its objects in stored order.
// Fills go to wexBitmap and lines to pBitmap, which the pass points at the same pixels; points are
// appended to the instance's item list.
bool WexFile_DrawTile(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, int displayLevel, TileId tileId, BITMAP* pBitmap,
                      WEX_BITMAP* wexBitmap, std::set<int>* once, bool overlapsAPreviousTile) {
  WexFile* file = inst != nullptr ? WexFile_pReader(inst->wexFile) : nullptr;
  if (file == nullptr || pBitmap == nullptr || inst->nPixelsPerMMM <= 0) return false;
  const bool debug = file->debugLevel > 0;
  if (debug) {
    std::printf("Attempting to draw (%d, %d)[%d]\n", tileId.X(false), tileId.Y(), tileId.Level());
    std::fflush(stdout);
  }
  // X(false) may lie outside the level's columns when the view crosses the edge of the world, and
  // the shifts below depend on that. The file is asked with X(true) instead.
  WexVectorTilePtr tile = file->ReadVectorTile(tileId.X(true), tileId.Y(), tileId.Level(), 0);
  if (!tile) return false;
  // Corners in RavickMM, TarvelMM and view pixels: top-left, top-right, bottom-left, bottom-right.
  const Coverage c = WebMercator::GetCoverage(tileId);
  const KPoint ravick[4] = {KPoint(c.MinX(), c.MaxY()), KPoint(c.MaxX(), c.MaxY()), KPoint(c.MinX(), c.MinY()), KPoint(c.MaxX(), c.MinY())};
  KPoint tmm[4];
  for (int i = 0; i < 4; i++) tmm[i] = Util::RMMtoTMM(&ravick[i]);
  // A column outside 0 to 2^level - 1 belongs to a neighbouring copy of the world, so its corners
  // move by one world width: at level 3, column -1 moves by -40076600 and column 8 by +40076600.
  if (tileId.X(false) < 0) {
    for (KPoint& p : tmm) p.X -= WORLD_TARVEL_MM;
  } else if (tileId.Level() < 31 && tileId.X(false) >= (1 << tileId.Level())) {
    // The level test in the condition above keeps 1 << level within an int.
    for (KPoint& p : tmm) p.X += WORLD_TARVEL_MM;
  }
  // A right edge on the 180-degree meridian can convert to its negative side. Both right-hand
  // corners then move one world width east, so -20038300 becomes 20038300 and the tile keeps a
  // positive width.
  if (tmm[0].X > tmm[1].X) {
    tmm[1].X += WORLD_TARVEL_MM;
    tmm[3].X += WORLD_TARVEL_MM;
  }
  KPoint px[4];
  for (int i = 0; i < 4; i++) {
    px[i] = Util::TMMtoBitmap(&tmm[i], inst->ptCenterMM.x, inst->ptCenterMM.y, inst->CenterOffset.x, inst->CenterOffset.y,
                              inst->RotContext.AngleRad, inst->nPixelsPerMMM);
  }
  const double m = tile->MaxVertexValue();
  // Three corner pairs fix each mapping, so the bottom-left corner is not needed. Tile coordinates
  // start at the top left with y growing downwards, which is why t3 pairs with the bottom-right
  // corner. Both transforms must be in place before the background and the objects are drawn.
  const KPoint t0(0.0, 0.0), t1(m, 0.0), t3(m, m);
  tile->SetTarvelTransform(Transform(t0, t1, t3, tmm[0], tmm[1], tmm[3]));
  tile->SetPixelTransform(Transform(t0, t1, t3, px[0], px[1], px[3]));
  const Int32 count = tile->ObjectTableCount();
  if (debug) {
    std::printf("We have %d objects in this tile\n", static_cast<int>(count));
    std::fflush(stdout);
  }
  // Items left by earlier tiles in this tile's rectangle go first. Done any later, this would also
  // remove the tile's own points.
  if (overlapsAPreviousTile) WexFile_RemovePointsFromRenderItems(inst, &px[0], &px[3]);
  // Background: the vector options' colour when the file has options and a colour table.
  COLOR background = gCOLOR_pcolColorTable[33];
  if (file->vectorOptionsBlockPtr && file->currentColorTableBlockPtr) {
    background = WexFile_ColorOfIndex(file, file->vectorOptionsBlockPtr->BackgroundColorIndex(), nullptr);
  }
  WexFile_FillTileArea(tile, background, wexBitmap);
  BufferedLines batch;
  for (Int32 i = 0; i < count; i++) {
    try {
      VectorObjectStruct object = tile->VectorObjectAtIndex(i);
      // An object with MinLevel 5 is left out at display level 4 and drawn from level 5 on.
      if (object.MinLevel() > displayLevel) continue;
      if (!file->featureTablePtr) continue;
      WexFeature feature = file->featureTablePtr->AtIndex(static_cast<UInt32>(object.FeatureId));
      // The index comes from the file and the vector's [] does not check it, so this test must
      // stay ahead of the lookup.
      if (feature.VectorSourceIndex >= file->featureDefinitions.size()) continue;
      WexFeatureDefinition& def = file->featureDefinitions[feature.VectorSourceIndex];
      switch (object.GeometryType) {
        case WexGeometryType_Area:
        case WexGeometryType_VirtualArea:
          // Lines wait in the batch, so those of earlier objects are drawn before this area;
          // otherwise they would end up on top of it.
          batch.Render(pBitmap);
          WexFile_DrawPolygonToBitmap(inst, &feature, &def, tile, &object, wexBitmap, pBitmap, displayLevel, once, &inst->renderItems,
                                      &inst->nRenderItemCount, &batch);
          break;
        case WexGeometryType_Line:
        case WexGeometryType_VirtualLine:
          WexFile_DrawLineToBitmap(inst, &feature, &def, tile, &object, pBitmap, displayLevel, &inst->renderItems,
                                   &inst->nRenderItemCount, &batch);
          break;
        case WexGeometryType_Point:
        case WexGeometryType_VirtualPoint:
          // Nothing is drawn for a point here; it only joins the item list.
          WexFile_AddRenderPointToList(inst, &def, tile, &object, pBitmap, displayLevel, &inst->renderItems, &inst->nRenderItemCount);
          break;
        default:
          break;
      }
    } catch (const std::exception& e) {
      // An object that does not fit the file: skipped, the rest of the tile drawn.
      if (debug) {
        std::printf("object %d skipped: %s\n", static_cast<int>(i), e.what());
        std::fflush(stdout);
      }
    }
  }
  // Draws the lines still waiting after the last object. The batch is local to this tile, and the
  // next tile's background has to come after them.
  batch.Render(pBitmap);
  return true;
}

// The instance's Ravick centre and scale must be current. The order inside matters too: the theme
// is switched first, because the colours, text styles and icons used further down come from the
// reader's current blocks.
void WexFile_DrawPolygonsAndLines(U_CHART_GENERIC_ChartInstance_RBTestChartData* inst, BITMAP* pBitmap) {
  if (inst == nullptr || pBitmap == nullptr) return;
  WexFile* file = WexFile_pReader(inst->wexFile);
  if (file == nullptr) return;
  if (!s_bScaleUsable(inst)) {
    // A scale of zero or below draws nothing: the lists are empty.
    inst->renderItems = nullptr;
    inst->nRenderItemCount = 0;
    inst->textStyles = nullptr;
    inst->nTextStyleCount = 0;
    return;
  }
  const bool debug = file->debugLevel > 0;
  if (debug) {
    std::printf("leftEdgeMM = %d\nrightEdgeMM = %d\ntopEdgeMM = %d\nbottomEdgeMM = %d\n", static_cast<int>(inst->nLeftEdgeMM),
                static_cast<int>(inst->nRightEdgeMM), static_cast<int>(inst->nTopEdgeMM), static_cast<int>(inst->nBottomEdgeMM));
    std::printf("Themename = %s\n", inst->themeName != nullptr ? inst->themeName : "(null)");
    std::printf("RotContext AngleRad, AngleNorm, Quadrant = %g, %g, %d\n", inst->RotContext.AngleRad, inst->RotContext.AngleNorm,
                static_cast<int>(inst->RotContext.Quadrant));
    std::fflush(stdout);
  }
  try {
    file->UpdateTheme(file->getThemeNameIndex(inst->themeName != nullptr ? inst->themeName : ""));
  } catch (const std::exception& e) {
    // The previous theme stays.
    std::printf("UpdateTheme: %s\n", e.what());
    std::fflush(stdout);
  }
  file->spotSoundingVisible = inst->bSpotSoundingVisible != 0;
  // The view shares pBuffer with pBitmap, so fills and lines land in the same memory.
  WEX_BITMAP view{pBitmap->pBuffer, pBitmap->pixels_wide, pBitmap->pixels_high, 2};
  // The fill addresses rows at the drawing width: a buffer whose stride differs gets no fills.
  if (pBitmap->pBuffer == nullptr || (pBitmap->__u32PixelWidthOfBuffer != 0 &&
                                      pBitmap->__u32PixelWidthOfBuffer != static_cast<U32>(pBitmap->pixels_wide))) {
    // A stride of 0 counts as matching and keeps the fills; a stride of 1024 with 800 pixels drawn
    // does not.
    view.width = 0;
    view.height = 0;
  }
  // Metres per pixel: a scale of 381.5 gives about 2621. The scale test above rules out a division
  // by zero.
  const double mpp = 1e6 / inst->pixelsPerRavickMMM;
  const int displayLevel = WebMercator::Level(WebMercator::RootScaleFactor(mpp));
  const POINT centre{inst->nCenterXRavickMM, inst->nCenterYRavickMM};
  if (debug) {
    std::printf("inst->pixelsPerRavickMMM = %g\nmeters/pixel = %g\ncenterPoint x, y = %d, %d\n", inst->pixelsPerRavickMMM, mpp,
                static_cast<int>(centre.x), static_cast<int>(centre.y));
    std::printf("centerPoint lat, lon = %g, %g\ndisplayLevel = %d\n", WebMercator::YToLat(centre.y), WebMercator::XToLon(centre.x),
                displayLevel);
    std::fflush(stdout);
  }
  std::vector<RenderTile> tiles;
  try {
    // If this throws, the tile list stays empty, but the frame is still cleared and the item list
    // still reset.
    tiles = file->FindTilesEx(centre, POINT{pBitmap->pixels_wide, pBitmap->pixels_high}, mpp, inst->RotContext.AngleRad, 0);
  } catch (const std::exception& e) {
    std::printf("FindTilesEx: %s\n", e.what());
    std::fflush(stdout);
  }
  // Pointer and count are reset together before the loop, because each tile appends through both.
  inst->renderItems = nullptr;
  inst->nRenderItemCount = 0;
  const bool texts = file->currentTextDefinitionBlockPtr && file->textStyles != nullptr;
  // The instance only borrows the reader's array. UpdateTheme may just have freed the previous
  // one, so the pointer is set again on every pass.
  inst->textStyles = texts ? file->textStyles : nullptr;
  inst->nTextStyleCount = texts ? static_cast<U32>(file->currentTextDefinitionBlockPtr->Count()) : 0;
  // Tile backgrounds cover only the tiles that could be read, so the whole frame gets a colour
  // first.
  WexFile_FillFramebuffer(gCOLOR_pcolColorTable[37], &view);
  // One set serves the whole pass, so what one tile enters is seen by the later ones.
  std::set<int> once;
  for (const RenderTile& t : tiles) {
    if (!t.ptrTileId) continue;
    try {
      // The last argument is true for every tile, so a finer tile replaces the points of the
      // coarser ones drawn before it.
      WexFile_DrawTile(inst, displayLevel, *t.ptrTileId, pBitmap, &view, &once, true);
    } catch (const std::exception& e) {
      // A tile that does not decode is skipped.
      if (debug) {
        std::printf("tile %s skipped: %s\n", t.ptrTileId->ToString().c_str(), e.what());
        std::fflush(stdout);
      }
    }
  }
}
