// Chart image composition.
#include "lakechart/image/cl_compose.h"

#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/follow/cl_vectro_walk.h"
#include "lakechart/image/cl_tiles.h"

int DisplayContourText = 0;
int NumImageCalls = 0;
int nImageAborts = 0;
int NumStretchCalls = 0;
U32 TotStretchTime = 0;
U32 TotImageTime = 0;
int NotNeededReads = 0;

namespace {

CL_COMPOSE_STATS s_stats{};
// The pixel count at which a level is taken to fill the image.
long s_PixelsPerScreen = 0;

// Pixels of the tile's target rectangle that fall inside the image, taken for this tile alone
// without regard to overlap. A tile at dstX -10 with dstW 30 contributes 20 columns. The sums use
// long so that a far-off position does not overflow int.
long clippedArea(const CL_TILE* t, int w, int h) {
  const long x0 = t->dstX < 0 ? 0 : t->dstX, y0 = t->dstY < 0 ? 0 : t->dstY;
  const long x1 = static_cast<long>(t->dstX) + t->dstW > w ? w : static_cast<long>(t->dstX) + t->dstW;
  const long y1 = static_cast<long>(t->dstY) + t->dstH > h ? h : static_cast<long>(t->dstY) + t->dstH;
  return x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) : 0;
}

}  // namespace

CL_COMPOSE_STATS ClComposeStats(void) { return s_stats; }

// Positions in both rectangles count from the top, while both pixel arrays run from the bottom up,
// hence the H - 1 - Y and th - 1 - srow below. Parts outside the tile or the image are clipped
// pixel by pixel, so the scale is that of the full rectangles.
void StretchYvBits(CL_BITMAP* image, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, const U8* pixels,
                   int tw, int th, int count, const CL_RGBQUAD* palette) {
  if (!BmIsValid(image) || pixels == nullptr || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;
  if (dx >= image->width || dy >= image->height || static_cast<long>(dx) + dw <= 0 || static_cast<long>(dy) + dh <= 0)
    return;
  if (sx >= tw || sy >= th || sx + sw <= 0 || sy + sh <= 0) return;
  (void)count;
  CL_PALETTE_MAP map;
  PaletteMapInit(&map);
  const int W = image->width, H = image->height;
  const bool fine = sw * 3 / 2 < dw;
  // A strong enlargement needs more fraction bits, or the truncated step drifts. Stretching 10
  // pixels to 1000 with 8 bits gives step 2, and the last pixel would read source column 7; with
  // 14 bits the step is 163 and it reads column 9.
  const int bits = fine ? 14 : 8;
  // Source pixels per destination pixel, as a fixed-point number.
  const long rx = (static_cast<long>(sw) << bits) / dw;
  const long ry = (static_cast<long>(sh) << bits) / dh;
  // Adds colours to the image palette as they are first used. When the palette is full, target
  // stays 0 and the pixel takes the first colour.
  auto put = [&](int X, int Y, U8 v) {
    int target = 0;
    PaletteColorIndexGet(&image->palette, &map, palette, v, &target);
    image->pixels[static_cast<size_t>(H - 1 - Y) * W + X] = static_cast<U8>(target);
  };
  if (rx <= (1L << bits) || ry <= (1L << bits) || fine) {
    // Enlarging or equal (in either direction): every destination pixel takes its source pixel.
    const int j0 = dy < 0 ? 0 : dy, j1 = dy + dh > H ? H : dy + dh;
    const int i0 = dx < 0 ? 0 : dx, i1 = dx + dw > W ? W : dx + dw;
    for (int j = j0; j < j1; j++) {
      const long srow = sy + (((j - dy) * ry) >> bits);  // top-down
      if (srow < 0 || srow >= th) continue;
      const U8* src = pixels + static_cast<size_t>(th - 1 - srow) * tw;
      for (int i = i0; i < i1; i++) {
        const long scol = sx + (((i - dx) * rx) >> bits);
        if (scol < 0 || scol >= tw) continue;
        put(i, j, src[scol]);
      }
    }
    return;
  }
  // Shrinking: every source pixel goes to its destination pixel; the first source row that
  // reaches a destination row writes it. A later source row on the same destination row
  // replaces a pixel only when its colour lies nearer (squared red, green and blue distance) to
  // its own colour scaled by the coverage factor than the stored colour does.
  const double coverage = 65536.0 / (static_cast<double>(rx) * static_cast<double>(ry));
  // Favours dark pixels, which keeps thin contour lines visible when the tile shrinks. Black
  // scaled is still black, so its own distance is 0 and it replaces a stored colour other than
  // black. White at coverage 0.25 aims at about 64, which stored black is nearer to, so black
  // remains.
  auto nearer = [&](int X, int Y, U8 v) {
    const CL_RGBQUAD& q = palette[v];
    const ClColor& c = image->palette.colors[image->pixels[static_cast<size_t>(H - 1 - Y) * W + X]];
    const double tr = q.rgbRed * coverage, tg = q.rgbGreen * coverage, tb = q.rgbBlue * coverage;
    auto distance = [&](double r, double g, double b) {
      return (r - tr) * (r - tr) + (g - tg) * (g - tg) + (b - tb) * (b - tb);
    };
    if (distance(q.rgbRed, q.rgbGreen, q.rgbBlue) < distance(c.ucRed, c.ucGreen, c.ucBlue)) put(X, Y, v);
  };
  // Source rows are taken in order and Y does not decrease, so comparing with the last row written
  // is enough to detect a shared one.
  int lastRow = -1;
  for (int r = 0; r < sh; r++) {
    const int srow = sy + r;
    if (srow < 0 || srow >= th) continue;
    // Divides by the step and rounds to the nearest row. With ry = 512, source rows 1 and 2 both
    // land on row 1 and row 3 on row 2. Rounding can reach one row past the rectangle, which the
    // next test drops.
    const int Y = dy + static_cast<int>(((static_cast<long>(r) << 8) * 256 / ry + 128) >> 8);
    if (Y < 0 || Y >= H || Y >= dy + dh) continue;
    const bool later = Y == lastRow;
    lastRow = Y;
    const U8* src = pixels + static_cast<size_t>(th - 1 - srow) * tw;
    for (int k = 0; k < sw; k++) {
      const int scol = sx + k;
      if (scol < 0 || scol >= tw) continue;
      const int X = dx + static_cast<int>(((static_cast<long>(k) << 8) * 256 / rx + 128) >> 8);
      if (X < 0 || X >= W || X >= dx + dw) continue;
      if (later) {
        nearer(X, Y, src[scol]);
      } else {
        // Within this first row, a later source column that lands on the same X overwrites the
        // earlier one.
        put(X, Y, src[scol]);
      }
    }
  }
}

// Draws the tiles of one level, sub-file by sub-file, and adds their visible area to *pixelsDrawn.
// It does not reset *error, so the caller must pass it as 0. With a null instance the tiles are
// still read, converted and counted, but not drawn.
int ShoalcraftToSkerrImage2(cl_instance_tag* instance, int width, int height, S32 cx, S32 cy, double* scale, int level,
                            int rotation, int depthColours, int contourLines, int highlightDepth, int highlightRange,
                            long* pixelsDrawn, ClAbortCallback abort, int* error) {
  const double s = *scale;
  // The bounds are the image's half size in chart units, widened by 1 to make up for the
  // truncation: width 400 at scale 2.5 gives cx - 501 to cx + 501.
  YvImageBounds.xmn = cx - static_cast<S32>(width / 2 * s) - 1;
  YvImageBounds.xmx = cx + static_cast<S32>(width / 2 * s) + 1;
  YvImageBounds.ymn = cy - static_cast<S32>(height / 2 * s) - 1;
  YvImageBounds.ymx = cy + static_cast<S32>(height / 2 * s) + 1;
  // The second condition ends the loop should the char wrap below 'A'.
  for (char letter = 'A'; letter <= MaxSubFileID && letter >= 'A'; letter++) {
    char l = letter;
    if (!ImageBoundsInFileBounds(level, &l, &YvImageBounds)) {
      if (l != letter) break;  // beyond the last sub-file
      continue;
    }
    CL_POINT scan{};
    if (!GetQSVImageInit(width, height, cx, cy, s, level, letter, rotation, depthColours, contourLines, highlightDepth,
                         highlightRange, &scan))
      continue;
    for (;;) {
      // A null tile ends this sub-file, whether it is finished or a tile failed; *error tells the
      // two apart after the scan is closed.
      CL_TILE* t = GetQSVImageTile(&scan, level, nullptr, error);
      if (t == nullptr) break;
      // The followed contour or the choice of directions, painted while the palette still holds
      // the card's colour codes; the markers take their colours after the conversion.
      VECTRO* painted = VectroCreateSelectionImage;
      if (painted != nullptr) {
        const U32 t0 = GetClockTicks();
        ProcessVectroCrossingPoints(painted, t);
        ipcptime += static_cast<int>(GetClockTicks() - t0);
      }
      ConvertSkerrColors(t->paletteCount, t->palette);
      if (painted != nullptr) VectroSetMarkerColours(painted, t);
      const long area = clippedArea(t, width, height);
      *pixelsDrawn += area;
      if (area == 0) NotNeededReads++;
      s_stats.tiles++;
      if (instance != nullptr) {
        const U32 t0 = GetClockTicks();
        NumStretchCalls++;
        StretchYvBits(&instance->work, t->dstX, t->dstY, t->dstW, t->dstH, t->srcX, t->srcY, t->srcW, t->srcH, t->pixels,
                      t->width, t->height, t->paletteCount, t->palette);
        TotStretchTime += GetClockTicks() - t0;
      }
      // The tile belongs to this loop and is freed before the abort check, so an abort does not
      // leak it.
      cl_free(t);
      if (abort != nullptr && abort()) {
        // An abort closes the scan in progress and then empties the read cache and the tile
        // buffer.
        GetQSVImageTerminate();
        ClEmptyReadCache();
        ClearImageTileBuffer();
        return 0;
      }
    }
    GetQSVImageTerminate();
    if (*error != 0) break;
  }
  return 1;
}

// Sets up the shared settings, then draws the level that suits the scale and goes on to coarser
// ones while the image is not covered. A tile error still gives a non-zero result, so callers must
// check *error as well.
int ShoalcraftToSkerrImage(cl_instance_tag* instance, int width, int height, S32 cx, S32 cy, double* scale,
                           int lakeLevelOffset, int, int, int rotation, int depthColours, int contourLines,
                           int highlightDepth, int highlightRange, int safetyOn, int safetyDepth, int snap,
                           ClAbortCallback abort, int* error) {
  DepthOffset = lakeLevelOffset;
  // The argument serves as both switch and strength: 0 and 1 give factor 1, and 3 gives factor 3.
  DepthFactor = depthColours > 1 ? depthColours : 1;
  *error = 0;
  s_stats = CL_COMPOSE_STATS{};
  ClFileResetStats();
  NumStretchCalls = 0;
  TotStretchTime = 0;
  TotImageTime = 0;
  NotNeededReads = 0;
  NumImageCalls++;
  // An offset of -1 also switches debugging on where the settings allow it; nothing here switches
  // it off again.
  if (lakeLevelOffset == -1 && g_ClParams.AllowDbug != 0) Dbug = 1;
  const U32 started = GetClockTicks();
  ShowHazardAreas = safetyOn;
  HazardDepth = safetyDepth;
  const bool wanted = contourLines != 0;
  // Beyond the limit, the requested setting is replaced by 5, a spacing of 4; beyond twice the
  // limit lines are dropped. With a limit of 10, scale 15 thins them and scale 25 removes them.
  // This uses the scale before snapping.
  if (wanted && *scale > g_ClParams.MAX_CONTOURLINE_SCALE)
    contourLines = *scale > 2.0 * g_ClParams.MAX_CONTOURLINE_SCALE ? 0 : 5;
  DisplayContourText = wanted && contourLines != 0 && *scale <= g_ClParams.MAX_CONTOURTEXT_SCALE ? 1 : 0;
  s_stats.contourSetting = contourLines;
  s_stats.contourText = DisplayContourText;
  // The snapped scale goes back to the caller through the pointer and must be fixed before the
  // level is chosen from it.
  if (snap != 0) *scale = AdjustToClosestScale(*scale);
  int level = ClLevelForScale(*scale);
  if (level < 0) return 1;  // no usable grid: nothing to draw
  SetGridVals(level);
  s_PixelsPerScreen = static_cast<long>(width) * height;
  int result = 0;
  for (;;) {
    // Starts at 0 for each level, so the coverage test looks at one level's pixels and not at the
    // running sum.
    long pixels = 0;
    if (s_stats.nLevels < 18) s_stats.levels[s_stats.nLevels++] = level;
    result = ShoalcraftToSkerrImage2(instance, width, height, cx, cy, scale, level, rotation, depthColours, contourLines,
                                     highlightDepth, highlightRange, &pixels, abort, error);
    s_stats.pixels += pixels;
    // Stops on an abort, an error, a covered image or a level of 6 or below.
    if (result == 0 || *error != 0 || pixels >= s_PixelsPerScreen || level <= 6) break;
    const int coarser = ClCoarserLevel(level);
    if (coarser < 0) break;
    level = coarser;
  }
  TotImageTime = GetClockTicks() - started;
  if (result == 0) nImageAborts++;
  return result;
}
