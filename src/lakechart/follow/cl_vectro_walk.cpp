// Contour following across tiles: the pick, the trace and the painting of a followed contour.
//
// Positions in the pixel list are grid-pixel positions (the pixel raster of the whole grid), so
// that they name the same pixel whichever tile holds it. Visited pixels are recoloured with the
// tile's marker slots, so a walk never turns back and ends where the contour does; each step
// moves onto a pixel of the contour colour, so a walk is bounded by the pixels of the tiles it
// can reach (the working bounds) and by the pixel list.
#include "lakechart/follow/cl_vectro_walk.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_grid.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/follow/cl_vectro_trace.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/objects/cl_pick.h"

namespace {

struct WALK_TILE {
  CL_TILE* tile;
  int cell;
  U32 stamp;
};

CL_RGBQUAD s_contourColour(const VECTRO* v) {
  CL_RGBQUAD q{};
  std::memcpy(&q, v->contourColour, sizeof q);
  return q;
}

VECTRO* s_pWalking = nullptr;  // the context of the command being run (its tiles get the seam repair)

WALK_TILE s_tiles[VECTRO_WALK_TILES];
// The latest tiles of the seam repair as the card holds them (never marked): the neighbours of
// the tiles a walk enters are mostly those of the tiles it entered just before.
constexpr int RAW_TILES = 16;
WALK_TILE s_raw[RAW_TILES];
U32 s_stamp = 0;
int s_grid = -1;
VECTRO_WALK_STATS s_stats{};

void s_vReleaseTiles(void) {
  for (WALK_TILE& w : s_tiles) {
    if (w.tile != nullptr) cl_free(w.tile);
    w = WALK_TILE{nullptr, -1, 0};
  }
  for (WALK_TILE& w : s_raw) {
    if (w.tile != nullptr) cl_free(w.tile);
    w = WALK_TILE{nullptr, -1, 0};
  }
}

// A neighbour for the seam repair: during a command from the latest raw tiles (the least
// recently used one giving way; *owned FALSE), else loaded for the caller to free (*owned TRUE).
CL_TILE* s_pRawTile(int level, int cell, bool* owned) {
  int error = 0;
  *owned = s_pWalking == nullptr;
  if (*owned) return GetQSVImageTileFromScaleAndID(level, cell, &error);
  WALK_TILE* slot = &s_raw[0];
  for (WALK_TILE& w : s_raw) {
    if (w.tile != nullptr && w.cell == cell) {
      w.stamp = ++s_stamp;
      return w.tile;
    }
    if (slot->tile != nullptr && (w.tile == nullptr || w.stamp < slot->stamp)) slot = &w;
  }
  CL_TILE* t = GetQSVImageTileFromScaleAndID(level, cell, &error);
  if (t == nullptr) return nullptr;
  if (slot->tile != nullptr) cl_free(slot->tile);
  *slot = WALK_TILE{t, cell, ++s_stamp};
  return t;
}

// The tile of a cell of the working grid, from the walk's tiles or loaded into a free slot. No
// tile is dropped during a walk (a reloaded tile would have lost its marks and be walked again):
// with every slot taken, or the heap full, the tile is not there and the walk ends at its edge.
CL_TILE* s_pTile(int cell, const CL_TILE* = nullptr) {
  WALK_TILE* free = nullptr;
  for (WALK_TILE& w : s_tiles) {
    if (w.tile != nullptr && w.cell == cell) {
      w.stamp = ++s_stamp;
      return w.tile;
    }
    if (w.tile == nullptr && free == nullptr) free = &w;
  }
  if (free == nullptr) return nullptr;
  int error = 0;
  CL_TILE* t = GetQSVImageTileFromScaleAndID(s_grid, cell, &error);
  if (t == nullptr) return nullptr;
  s_stats.tilesLoaded++;
  if (s_pWalking != nullptr) {
    const CL_RGBQUAD colour = s_contourColour(s_pWalking);
    FixTopAndRightEdge(t, s_pWalking, VectroContourIndex(t, &colour), static_cast<U8>(t->spare[0]));
  }
  *free = WALK_TILE{t, cell, ++s_stamp};
  return t;
}


// A walker: the current pixel in its tile and the tile's contour index.
struct WALKER {
  VECTRO* v;
  CL_TILE* tile;
  int x, y;
  U8 index;
};

VECTRO_PIXEL s_gridPixel(const CL_TILE* t, int x, int y) {
  return VECTRO_PIXEL{t->gridPixels.xmn + x, t->gridPixels.ymn + y};
}

DPOINT s_world(const CL_TILE* t, int x, int y) {
  DPOINT p{};
  TilePointToWorldPoint2(&p, x, y, t);
  return p;
}

bool s_bAppend(VECTRO* v, VECTRO_PIXEL p) {
  if (v->pixels == nullptr || v->pixelCount >= v->pixelCapacity) return false;
  v->pixels[v->pixelCount++] = p;
  return true;
}

U8& s_pixel(CL_TILE* t, int x, int y) { return t->pixels[static_cast<size_t>(y) * t->width + x]; }

// The candidate test: inside the tile a pixel of the contour index; outside, a pixel of the
// adjoining tile's contour index inside the working bounds, with room in the pixel list for
// both seam positions (appended; the walker moves into that tile).
bool s_bGoToNextPoint(WALKER* w, int cx, int cy) {
  CL_TILE* t = w->tile;
  if (cx >= 0 && cy >= 0 && cx < t->width && cy < t->height) return s_pixel(t, cx, cy) == w->index;
  if (!TilePointOnScreen(cx, cy, t)) return false;
  const int dc = cx < 0 ? -1 : cx >= t->width ? 1 : 0;
  const int dr = cy < 0 ? -1 : cy >= t->height ? 1 : 0;
  const int col = t->cell % nGridCol + dc, row = t->cell / nGridCol + dr;
  if (col < 0 || col >= nGridCol || row < 0 || row >= nGridRow) return false;
  if (w->v->pixelCount + 2 > w->v->pixelCapacity) return false;
  const int cell = row * nGridCol + col;
  CL_TILE* next = s_pTile(cell, t);
  if (next == nullptr || next->width != t->width || next->height != t->height) return false;
  const int nx = cx - dc * t->width, ny = cy - dr * t->height;
  const CL_RGBQUAD colour = s_contourColour(w->v);
  const U8 index = VectroContourIndex(next, &colour);
  if (index == VECTRO_NO_CONTOUR || s_pixel(next, nx, ny) != index) return false;
  s_bAppend(w->v, s_gridPixel(t, w->x, w->y));
  s_bAppend(w->v, s_gridPixel(next, nx, ny));
  w->tile = next;
  w->index = index;
  w->x = nx;
  w->y = ny;
  return true;
}

// Moves the walker to the next contour pixel of rings 1 to 5; false when there is none.
bool s_bNextPixel(WALKER* w) {
  for (const VECTRO_OFFSET& o : VectroRingOffsets) {
    const int cx = w->x + o.dx, cy = w->y + o.dy;
    const CL_TILE* before = w->tile;
    if (!s_bGoToNextPoint(w, cx, cy)) continue;
    if (w->tile == before) {
      w->x = cx;
      w->y = cy;
    }
    return true;
  }
  return false;
}

// The marker of a direction in the walker's tile.
U8 s_marker(const CL_TILE* t, int direction) { return static_cast<U8>(t->spare[direction == 1 ? 0 : 1]); }

void s_vNote(const DPOINT& p) {
  const S32 x = static_cast<S32>(p.x), y = static_cast<S32>(p.y);
  MNMXCORL& b = s_stats.walked;
  if (s_stats.pixels == 0) {
    b = MNMXCORL{x, y, x, y};
  } else {
    if (x < b.xmn) b.xmn = x;
    if (x > b.xmx) b.xmx = x;
    if (y < b.ymn) b.ymn = y;
    if (y > b.ymx) b.ymx = y;
  }
  s_stats.pixels++;
}

// Puts the walker on the context's contour hit; false when its tile cannot be loaded or the
// hit is no contour pixel of it.
bool s_bStart(WALKER* w, VECTRO* v) {
  w->v = v;
  w->tile = s_pTile(v->cell);
  if (w->tile == nullptr) return false;
  const CL_RGBQUAD colour = s_contourColour(v);
  w->index = VectroContourIndex(w->tile, &colour);
  w->x = v->column;
  w->y = v->row;
  return w->index != VECTRO_NO_CONTOUR && w->x >= 0 && w->y >= 0 && w->x < w->tile->width &&
         w->y < w->tile->height;
}

struct WALK_RESULT {
  int steps;
  VECTRO_PIXEL last;
  VECTRO_PIXEL half;  // the grid-pixel position at step halfAt
  bool halfSet;
};

// One direction walked from the hit: every pixel is marked (and its ring-1 neighbours of the
// contour), the first 8 pixels recorded (with record set), the 8th giving the direction point;
// at most limit pixels (0: no limit).
WALK_RESULT s_walk(VECTRO* v, int direction, int limit, int halfAt, bool record) {
  WALK_RESULT r{0, {0, 0}, {0, 0}, false};
  WALKER w{};
  if (!s_bStart(&w, v)) return r;
  s_stats.walks++;
  const int d = direction == 1 ? 0 : 1;
  if (record) v->nFirst[d] = 0;
  for (;;) {
    VectroMarkPixelInTile(w.tile, w.x, w.y, w.index, s_marker(w.tile, direction), 0);
    const DPOINT here = s_world(w.tile, w.x, w.y);
    s_vNote(here);
    r.last = s_gridPixel(w.tile, w.x, w.y);
    if (record && v->nFirst[d] < VECTRO_FIRST_PIXELS) {
      const int k = v->nFirst[d]++;
      v->first[d][k] = VECTRO_PIXEL{w.x, w.y};
      v->firstCell[d][k] = w.tile->cell;
      v->firstIndex[d][k] = w.index;
    }
    // The direction point: the 8th pixel, or the last one of a shorter walk.
    if (r.steps < VECTRO_FIRST_PIXELS) v->directionPoint[d] = here;
    r.steps++;
    if (halfAt > 0 && r.steps == halfAt) {
      r.half = r.last;
      r.halfSet = true;
    }
    if (limit > 0 && r.steps >= limit) break;
    if (!s_bNextPixel(&w)) break;
  }
  return r;
}

int s_manhattan(VECTRO_PIXEL a, VECTRO_PIXEL b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Step 2 of a command: the contour hit at the start point within the radius; false without one.
bool s_bFindContour(VECTRO* v, double imageScale, char* text, int length) {
  const double pickScale = VectroPickScale();
  const double radius = imageScale * v->pickSize + 1;
  const CL_POINT p = DPOINTtoCL_POINT(&v->start);
  ClEnumTextHandle h = nullptr;
  const MNMXCORL saved = YvImageBounds;
  if (!QSVBeginEnumObjectsText(p.x, p.y, radius, pickScale, &h)) return false;
  char buffer[96] = {};
  const int got = QSVEnumNextObjectText(h, buffer, sizeof buffer - 1);
  const bool found = got != 0 && h->kind == CL_PICK_CONTOUR && h->grid >= 0;
  if (found) {
    v->grid = h->grid;
    v->cell = h->cell;
    v->column = h->column;
    v->row = h->row;
    std::memcpy(v->contourColour, h->info, 4);
    std::snprintf(text, static_cast<size_t>(length), "%s", buffer);
  }
  QSVEndEnumObjectsText(h);
  YvImageBounds = saved;
  return found;
}

// The working bounds around the start point: half the image at imageScale, one grid cell more.
void s_vBounds(const VECTRO* v, double imageScale, int halfImage, S32 widen) {
  const double half = halfImage * imageScale + 1;
  YvImageBounds = MNMXCORL{static_cast<S32>(v->start.x - half), static_cast<S32>(v->start.y - half),
                           static_cast<S32>(v->start.x + half), static_cast<S32>(v->start.y + half)};
  InflateMnMxL(&YvImageBounds, widen);
  s_stats.bounds = YvImageBounds;
}

// Command 3: the chosen direction traced into the source track.
void s_vTrace(VECTRO* v) {
  WALKER w{};
  if (!s_bStart(&w, v) || v->source == nullptr || v->maxPoints < 1) return;
  s_stats.walks++;
  const int d = v->direction == 2 ? 1 : 0;
  const double gridScale = GridDefs[v->grid].MetersPerPixel > 0 ? GridDefs[v->grid].MetersPerPixel : 1.0;
  const int c = static_cast<int>(v->spacing / gridScale) / 3;
  v->start = s_world(w.tile, w.x, w.y);
  v->nSource = 0;
  v->source[v->nSource++] = v->start;
  s_bAppend(v, s_gridPixel(w.tile, w.x, w.y));
  double length = 0;
  const double wanted = v->maxPoints * v->spacing;
  int walked = 0, step = 0;
  for (;;) {
    VectroMarkPixelInTile(w.tile, w.x, w.y, w.index, s_marker(w.tile, v->direction), 0);
    const DPOINT here = s_world(w.tile, w.x, w.y);
    s_vNote(here);
    walked++;
    if (walked >= c + 2) {
      const DPOINT& last = v->source[v->nSource - 1];
      const double dist = distpd(&last, &here);
      if (dist >= v->spacing) {
        v->source[v->nSource++] = here;
        length += dist;
        walked = 0;
      }
    }
    if (v->nSource >= v->maxPoints || (wanted > 1.0 && length >= wanted)) {
      s_bAppend(v, s_gridPixel(w.tile, w.x, w.y));
      break;
    }
    step++;
    // The recorded first pixels of the direction lead the trace away from the hit.
    if (step < v->nFirst[d]) {
      CL_TILE* t = v->firstCell[d][step] == w.tile->cell ? w.tile : s_pTile(v->firstCell[d][step], w.tile);
      if (t == nullptr) break;
      if (t != w.tile) {
        if (!s_bAppend(v, s_gridPixel(w.tile, w.x, w.y)) ||
            !s_bAppend(v, s_gridPixel(t, v->first[d][step].x, v->first[d][step].y)))
          break;
      }
      w.tile = t;
      w.x = v->first[d][step].x;
      w.y = v->first[d][step].y;
      w.index = v->firstIndex[d][step];
      continue;
    }
    if (!s_bNextPixel(&w)) break;
  }
  if (v->nSource > 2) {
    v->end = v->source[v->nSource - 1];
    v->beforeEnd = v->source[v->nSource - 2];
    v->continuous = distpd(&v->end, &v->start) <= 2 * v->spacing ? 1 : 0;
  }
  v->command = VECTRO_HIGHLIGHT;
}

// Step 7: azimuths, user sides and deeper flags of the two directions.
void s_vDescribe(VECTRO* v, const DPOINT& touched, int pickedDepth) {
  const double d = 2.0 * g_ClParams.MAX_CONTOURTEXT_SCALE;
  for (int k = 0; k < 2; k++) {
    const DPOINT& dp = v->directionPoint[k];
    v->azimuth[k] = GetAZMInDegrees(v->start.x, v->start.y, dp.x, dp.y);
    const double az = getazmd(&v->start, &dp);
    v->userSide[k] = DeltaAZ(az, getazmd(&v->start, &touched)) < 0 ? 1 : -1;
    // Perpendicular to the direction: the +d side lies to its right.
    const double right = az - 3.14159265358979323846 / 2;
    DPOINT a{}, b{};
    dnewpt(&a, &dp, right, d);
    dnewpt(&b, &dp, right, -d);
    v->deeper[k] = GetDepthAtPoint(a) >= GetDepthAtPoint(b) ? 1 : -1;
    if (pickedDepth <= HazardDepth) v->userSide[k] = v->deeper[k];
  }
}

// Commands 1 and 5 to 8: the hit found, both directions walked from it.
int s_nPickDirections(VECTRO* v, double imageScale) {
  const DPOINT touched = v->pickPoint;
  char text[96] = {};
  if (!s_bFindContour(v, imageScale, text, sizeof text)) return 0;
  v->pickBusy = 1;
  std::snprintf(v->pickText, sizeof v->pickText, "%.31s", text);
  s_grid = v->grid;
  if (!SetGridVals(s_grid)) return 0;
  const bool pick = v->command == VECTRO_PICK;
  s_vBounds(v, imageScale, pick ? 1024 : 512, GridWidth > GridHeight ? GridWidth : GridHeight);
  s_vReleaseTiles();
  const int limit = pick ? 0 : VECTRO_FIRST_PIXELS;
  WALKER start{};
  if (!s_bStart(&start, v)) return 0;
  v->start = s_world(start.tile, start.x, start.y);
  const VECTRO_PIXEL hit = s_gridPixel(start.tile, start.x, start.y);
  v->pixelCount = 0;
  v->nFirst[0] = v->nFirst[1] = 0;
  s_bAppend(v, hit);
  WALK_RESULT r = s_walk(v, 1, limit, 0, true);
  int h = 0;
  VECTRO_PIXEL quarter{};
  bool quarterSet = false;
  // A contour that comes back on itself: direction 1 again for half the previous walk.
  while (pick && r.steps >= 2 && s_manhattan(r.last, hit) <= VECTRO_CLOSE_PIXELS) {
    h = r.steps / 2;
    s_vReleaseTiles();
    v->pixelCount = 0;
    s_bAppend(v, hit);
    r = s_walk(v, 1, h, h / 2, true);
    quarter = r.half;
    quarterSet = r.halfSet;
    v->marker = r.last;
  }
  if (pick && h == 0) v->marker = r.last;
  if (quarterSet) s_bAppend(v, quarter);
  v->secondStart = v->pixelCount;
  const WALK_RESULT r2 = s_walk(v, 2, limit, h > 0 ? h / 2 : 0, true);
  if (h > 0) {
    if (r2.halfSet) s_bAppend(v, r2.half);
    s_bAppend(v, v->pixels[0]);
  }
  v->pickBusy = 0;
  if (pick) {
    int depth = 0;
    std::sscanf(v->pickText, "%d", &depth);
    s_vDescribe(v, touched, depth);
    v->command = VECTRO_SHOW_DIRECTIONS;
    return 1;
  }
  return 1;
}

}  // namespace

VECTRO_WALK_STATS VectroWalkStats(void) { return s_stats; }

int FixTopAndRightEdge(CL_TILE* tile, const VECTRO* v, U8 contourIndex, U8 marker) {
  if (tile == nullptr || v == nullptr || contourIndex == VECTRO_NO_CONTOUR || nGridCol < 1) return 0;
  if (v->command != VECTRO_PICK && v->command != VECTRO_TRACE) return 0;
  const int col = tile->cell % nGridCol, row = tile->cell / nGridCol;
  bool ownAbove = false, ownRight = false;
  CL_TILE* above = row + 1 < nGridRow ? s_pRawTile(tile->level, tile->cell + nGridCol, &ownAbove) : nullptr;
  CL_TILE* right = col + 1 < nGridCol ? s_pRawTile(tile->level, tile->cell + 1, &ownRight) : nullptr;
  const CL_RGBQUAD colour = s_contourColour(v);
  const int n = VectroFixSeams(tile, above, right, contourIndex, &colour, marker);
  if (ownAbove && above != nullptr) cl_free(above);
  if (ownRight && right != nullptr) cl_free(right);
  return n;
}

int ProcessVectroCommand(VECTRO* v, double imageScale) {
  if (v == nullptr || !(imageScale > 0)) return 0;
  s_stats = VECTRO_WALK_STATS{};
  s_pWalking = v;
  const MNMXCORL saved = YvImageBounds;
  int result = 0;
  for (int pass = 0; pass < 2; pass++) {
    if (v->command == VECTRO_EXTEND || v->command == VECTRO_REVERSE) {
      v->start = v->end;
      v->pickPoint = v->end;
      v->pixelCount = 0;
      if (v->command == VECTRO_REVERSE) v->offset = -v->offset;
    }
    if (v->command == VECTRO_TRACE) {
      s_grid = v->grid;
      if (!SetGridVals(s_grid)) break;
      s_vBounds(v, imageScale, 512, 200000);
      s_vReleaseTiles();
      v->pixelCount = 0;
      const U32 t0 = GetClockTicks();
      s_vTrace(v);
      ipOpt3Time += static_cast<int>(GetClockTicks() - t0);
      result = 1;
      break;
    }
    if (v->command != VECTRO_PICK && (v->command < VECTRO_EXTEND || v->command > VECTRO_RETRACE_BACK)) break;
    const int command = v->command;
    const DPOINT reference = command <= VECTRO_REVERSE ? v->beforeEnd : v->end;
    const U32 t0 = GetClockTicks();
    const int found = s_nPickDirections(v, imageScale);
    ipOpt1Time += static_cast<int>(GetClockTicks() - t0);
    if (!found) break;
    if (command == VECTRO_PICK) {
      result = 1;
      break;
    }
    // Commands 5 to 8: the direction whose point lies on the wanted side of the reference.
    const double d1 = distpd(&v->directionPoint[0], &reference);
    const double d2 = distpd(&v->directionPoint[1], &reference);
    if (command == VECTRO_EXTEND || command == VECTRO_RETRACE_BACK) v->direction = d1 < d2 ? 2 : 1;
    else v->direction = d1 > d2 ? 2 : 1;
    v->command = VECTRO_TRACE;
    imageScale = GridDefs[v->grid].MetersPerPixel;
  }
  s_vReleaseTiles();
  s_pWalking = nullptr;
  YvImageBounds = saved;
  return result;
}

void VectroSetMarkerColours(const VECTRO* v, CL_TILE* tile) {
  if (v == nullptr || tile == nullptr || tile->level != v->grid) return;
  // The second slot only for the choice of directions: elsewhere it may be a pixel colour.
  const int slots = v->command == VECTRO_SHOW_DIRECTIONS ? 2 : 1;
  for (int k = 0; k < slots; k++) {
    const int slot = tile->spare[k];
    if (slot >= 0 && slot < 256) tile->palette[slot] = CL_RGBQUAD{v->colour[k][2], v->colour[k][1], v->colour[k][0], 0};
  }
}

void ProcessVectroCrossingPoints(VECTRO* v, CL_TILE* tile) {
  if (v == nullptr || tile == nullptr || tile->pixels == nullptr) return;
  if (v->command == VECTRO_HIGHLIGHT && !v->highlightOn) return;
  const U8 markerA = static_cast<U8>(tile->spare[0]), markerB = static_cast<U8>(tile->spare[1]);
  VectroSetMarkerColours(v, tile);
  // The pixel list names pixels of the context's grid only.
  if (tile->level != v->grid) return;
  const CL_RGBQUAD colour = s_contourColour(v);
  const U8 index = VectroContourIndex(tile, &colour);
  if (index == VECTRO_NO_CONTOUR || v->pixels == nullptr) return;
  FixTopAndRightEdge(tile, v, index, markerA);
  const bool selection = v->command == VECTRO_SHOW_DIRECTIONS;
  const int width = v->command == VECTRO_TRACE ? 0 : v->lineWidth;
  const size_t bytes = static_cast<size_t>(tile->width) * static_cast<size_t>(tile->height);
  U8* wide = nullptr;
  if (width > 0) {
    wide = static_cast<U8*>(cl_trymalloc(bytes));
    if (wide != nullptr) std::memcpy(wide, tile->pixels, bytes);
  }
  auto inTile = [&](const VECTRO_PIXEL& p, int* x, int* y) {
    const MNMXCORL& g = tile->gridPixels;
    if (p.x < g.xmn || p.x >= g.xmx || p.y < g.ymn || p.y >= g.ymx) return false;
    *x = p.x - g.xmn;
    *y = p.y - g.ymn;
    return true;
  };
  int x = 0, y = 0;
  if (v->pixelCount > 0 && inTile(v->pixels[0], &x, &y)) SetWidePoint(tile->pixels, x, y, markerA, 5, tile);
  if (v->pixelCount > 1 && inTile(v->pixels[v->pixelCount - 1], &x, &y))
    SetWidePoint(tile->pixels, x, y, markerA, 5, tile);
  if (selection && inTile(v->marker, &x, &y)) SetWidePoint(tile->pixels, x, y, markerA, 3, tile);
  int dash = 0;
  // In the hit's tile both directions leave the hit: it and its neighbours take marker A, then
  // each direction is painted from its second recorded pixel, as the pick walked it.
  const bool hitTile = tile->cell == v->cell && tile->level == v->grid;
  const VECTRO_PIXEL hit = s_gridPixel(tile, v->column, v->row);
  if (hitTile && v->column >= 0 && v->row >= 0 && v->column < tile->width && v->row < tile->height) {
    VectroMarkPixelInTile(tile, v->column, v->row, index, markerA, 0);
    for (int d = 0; d < 2; d++) {
      if (!selection && d != (v->direction == 2 ? 1 : 0)) continue;
      if (v->nFirst[d] < 2 || v->firstCell[d][1] != tile->cell) continue;
      const bool second = selection && d == 1;
      VECTRO_PAINT paint{second ? markerB : markerA, width, second && v->dashed, &dash, wide, 0, 0, 0};
      VectroPaintFromPixel(tile, v->first[d][1].x, v->first[d][1].y, index, &paint);
    }
  }
  const int passes = selection ? 2 : 1;
  for (int pass = 0; pass < passes; pass++) {
    for (int i = 0; i + 1 < v->pixelCount; i++) {
      if (hitTile && v->pixels[i].x == hit.x && v->pixels[i].y == hit.y) continue;
      if (!inTile(v->pixels[i], &x, &y)) continue;
      const bool second = selection && i >= v->secondStart;
      VECTRO_PAINT paint{second ? markerB : markerA, width, second && v->dashed, &dash, wide, 0, 0, 0};
      VectroPaintFromPixel(tile, x, y, index, &paint);
    }
  }
  if (wide != nullptr) {
    std::memcpy(tile->pixels, wide, bytes);
    cl_free(wide);
  }
}
