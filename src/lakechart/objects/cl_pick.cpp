// The pick enumeration of the chart information box and the depth at a point.
#include "lakechart/objects/cl_pick.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/card/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/image/cl_tiles.h"

namespace {

// Answers what lies at a chart point as a series of short texts. The begin call stores centre,
// radius and scale in a heap handle and leaves the search rectangle in the global YvImageBounds,
// which the first next call reads, so nothing may change it in between. That first call yields
// either the largest lake name, which ends the series, or a contour or depth from the image tiles;
// symbol texts follow. GetDepthAtPoint makes one such round and turns the text back into a number.
constexpr int TEXT_CHARS = 96;
int s_probes = 0;

// The grid of a pick scale: the first usable grid whose resolution is not above it, else the last.
int gridForScale(double scale) {
  // Usable resolutions 8, 4 and 2 with a scale of 5 give the grid of 4; a scale of 1 gives the
  // grid of 2. The result is -1 when no grid is usable.
  int last = -1;
  for (int i = 0; i < NumGrids; i++) {
    if (!GridUsable[i]) continue;
    if (GridDefs[i].MetersPerPixel <= scale) return i;
    last = i;
  }
  return last;
}

// length leaves out the terminator, so the buffer needs length + 1 bytes. With length 4, "AB  CD"
// is copied as "AB  " and ends up as "AB".
void cut(char* buffer, int length, const char* text) {
  if (buffer == nullptr || length < 0) return;
  int k = 0;
  while (text[k] != '\0' && k < length) {
    buffer[k] = text[k];
    k++;
  }
  while (k > 0 && buffer[k - 1] == ' ') k--;  // depth texts end with a blank
  buffer[k] = '\0';
}

// The largest lake name around the centre; 1 when there is one.
int largestLakeName(cl_enum_text_tag* h, char* buffer, int length) {
  CL_OBJ_ENUM* e = nullptr;
  if (!QSVBeginEnumObjects(h->centreX, h->centreY, h->radius, h->scale, CL_OBJ_LAKE, &e)) return 0;
  MinPopulation = 0;
  int best = 0;
  CL_OBJECT* o = nullptr;
  while (QSVEnumNextName(e, &o)) {
    // The strict comparison keeps the first of several equally large names, and best also tells at
    // the end whether the buffer was filled.
    if (o->textLength > 0 && o->size > 0 && o->size > best) {
      best = o->size;
      cut(buffer, length, o->text);
    }
    cl_free(o);
  }
  QSVEndEnumObjects(e);
  return best > 0 ? 1 : 0;
}

// The contour or depth under the centre on grid g; the result kind.
int searchImage(cl_enum_text_tag* h, int g, char* text) {
  text[0] = '\0';
  const double mpp = GridDefs[g].MetersPerPixel;
  const MNMXCORL bounds = YvImageBounds;
  // Neighbours run from -(n - 1) to n - 1: a radius of 100 pixels gives n = 50 and offsets up to
  // 49, a radius of 3 or less gives none.
  const int n = h->radiusPx / 2;
  // best is -1 until a contour is met, then the distance of the nearest one; 0 is a contour right
  // under the centre, which ends both outer loops.
  int best = -1, found = CL_PICK_NONE;
  char letter = 'A';
  for (int guard = 0; guard < 32 && letter <= MaxSubFileID && best != 0; guard++, letter++) {
    // The call gets a pointer to this copy, so the loop's own letter stays as it is.
    char l = letter;
    if (!ImageBoundsInFileBounds(g, &l, &bounds)) continue;
    const long side = static_cast<long>((bounds.xmx - bounds.xmn) / mpp) + 1;
    const int px = side < 1 ? 1 : side > 4096 ? 4096 : static_cast<int>(side);
    CL_POINT scan{};
    if (!GetQSVImageInit(px, px, h->centreX, h->centreY, mpp, g, letter, 0, ShowDepthColors, ShowContourLines,
                         HighlightDepth, HighlightDepthRange, &scan)) {
      GetQSVImageTerminate();
      continue;
    }
    int error = 0;
    CL_TILE* t = nullptr;
    while (best != 0 && (t = GetQSVImageTile(&scan, g, nullptr, &error)) != nullptr) {
      const long w = static_cast<long>(t->bounds.xmx) - t->bounds.xmn, hgt = static_cast<long>(t->bounds.ymx) - t->bounds.ymn;
      if (w > 0 && hgt > 0) {
        CL_POINT at{};
        WorldPointToTilePoint(&at, h->centreX, h->centreY, t);
        const int col = at.x, row = at.y;
        char here[TEXT_CHARS];
        CL_RGBQUAD q{};
        s_probes++;
        const int r = GetTileElevAtPoint(col, row, t, &q, here, sizeof here);
        if (r == 2) {
          best = 0;
          found = CL_PICK_CONTOUR;
          std::snprintf(text, TEXT_CHARS, "%s", here);
          h->cell = t->cell;
          h->column = col;
          h->row = row;
          std::memcpy(h->info, &q, 4);
        } else {
          // A contour found in an earlier tile or sub-file outranks a depth, while a later depth
          // replaces an earlier one.
          if (r == 1 && here[0] != '\0' && found != CL_PICK_CONTOUR) {  // land answers 1 without a text
            found = CL_PICK_DEPTH;
            std::snprintf(text, TEXT_CHARS, "%s", here);
            h->cell = t->cell;
            h->column = col;
            h->row = row;
            h->info[0] = q.rgbBlue;
            h->info[1] = q.rgbGreen;
            h->info[2] = q.rgbRed;
            h->info[3] = q.rgbReserved;
          }
          for (int dy = -(n - 1); dy <= n - 1; dy++) {
            if (dy == 0) continue;
            for (int dx = -(n - 1); dx <= n - 1; dx++) {
              if (dx == 0) continue;
              // Distance is columns plus rows. Once a contour at (2, -3) has set best to 5, a
              // pixel at (4, 1) is not even read, and one at (1, 2) still is.
              const int d = std::abs(dx) + std::abs(dy);
              if (best >= 0 && d >= best) continue;
              s_probes++;
              CL_RGBQUAD pq{};
              if (GetTileElevAtPoint(col + dx, row + dy, t, &pq, here, sizeof here) != 2) continue;
              best = d;
              found = CL_PICK_CONTOUR;
              std::snprintf(text, TEXT_CHARS, "%s", here);
              h->cell = t->cell;
              h->column = col + dx;
              h->row = row + dy;
              h->info[0] = pq.rgbBlue;
              h->info[1] = pq.rgbGreen;
              h->info[2] = pq.rgbRed;
              h->info[3] = pq.rgbReserved;
            }
          }
        }
      }
      cl_free(t);
    }
    GetQSVImageTerminate();
  }
  YvImageBounds = bounds;
  return found;
}

// The next symbol's text; 1 with a text.
int nextSymbolText(cl_enum_text_tag* h, char* buffer, int length) {
  CL_OBJECT* o = nullptr;
  // Symbols without a text or a type name are skipped. The text may lie inside the object, so it
  // is copied before the object is freed.
  while (h->objects != nullptr && QSVEnumNextObject(h->objects, &o)) {
    char name[TEXT_CHARS];
    const char* text = o->text;
    if (o->textLength == 0) {
      text = QSVGetObjectNameFromID(o->value, name, sizeof name) ? name : "";
    }
    const bool any = text[0] != '\0';
    if (any) cut(buffer, length, text);
    cl_free(o);
    if (any) return 1;
  }
  return 0;
}

}  // namespace

int ClPickProbeCount(void) { return s_probes; }

int QSVBeginEnumObjectsText(S32 x, S32 y, double radius, double scale, ClEnumTextHandle* handle) {
  *handle = nullptr;
  // Written as a negation so that NaN becomes 0 too; the upper bound keeps the cast to S32 in
  // range.
  if (!(radius >= 0)) radius = 0;
  if (radius > 1e8) radius = 1e8;
  const S32 r = static_cast<S32>(radius + 0.5);
  // The extra unit on each side gives a radius of 0 a rectangle two units wide instead of an empty
  // one.
  YvImageBounds = MNMXCORL{x - (r + 1), y - (r + 1), x + (r + 1), y + (r + 1)};
  auto* h = static_cast<cl_enum_text_tag*>(cl_trymalloc(sizeof(cl_enum_text_tag)));
  if (h == nullptr) return 0;
  std::memset(h, 0, sizeof *h);
  h->centreX = x;
  h->centreY = y;
  h->radius = radius;
  // A scale of 0 (the front end's scale unknown) takes the resolution of the grid it chooses.
  if (!(scale > 0) || !std::isfinite(scale)) {
    const int g = gridForScale(0);
    scale = g >= 0 ? GridDefs[g].MetersPerPixel : 1.0;
    if (!(scale > 0)) scale = 1.0;
  }
  h->scale = scale;
  const double px = radius / scale;
  // A radius of 30 at scale 4 is 7.5 and becomes 7 pixels.
  h->radiusPx = !(px >= 1) ? 1 : px > CL_PICK_MAX_RADIUS_PX ? CL_PICK_MAX_RADIUS_PX : static_cast<int>(px);
  h->first = 1;
  h->grid = -1;
  WantExtendedText = 1;
  *handle = h;
  return 1;
}

int QSVEnumNextObjectText(ClEnumTextHandle h, char* buffer, int length) {
  if (h == nullptr || buffer == nullptr || length < 0) return 0;
  buffer[0] = '\0';
  if (h->ended) return 0;
  if (h->first) {
    h->first = 0;
    h->kind = CL_PICK_NONE;
    s_probes = 0;
    const int g = gridForScale(h->scale);
    if (g < 0) {
      h->ended = 1;
      return 0;
    }
    if (g < MaxDepthLayer) {
      // Set before the search, so the next call returns 0 whether or not a lake name is found.
      h->ended = 1;
      return largestLakeName(h, buffer, length);
    }
    char text[TEXT_CHARS];
    const int kind = searchImage(h, g, text);
    // Opened even when a contour or depth is returned now, because the next call goes on with the
    // symbols. If objects stays null, nextSymbolText returns 0.
    QSVBeginEnumObjects(h->centreX, h->centreY, h->radius, h->scale, CL_OBJ_SYMBOL, &h->objects);
    if (kind != CL_PICK_NONE) {
      h->kind = kind;
      h->grid = g;
      cut(buffer, length, text);
      return 1;
    }
    // Neither contour nor depth: straight on to the first symbol's text.
  }
  return nextSymbolText(h, buffer, length);
}

void QSVEndEnumObjectsText(ClEnumTextHandle h) {
  if (h == nullptr) return;
  if (h->objects != nullptr) QSVEndEnumObjects(h->objects);
  else GetObjectText(nullptr, nullptr);
  cl_free(h);
}

int ClBeginEnumObjectsText(ClInstance instance, double lat, double lon, double radius, double scale,
                           ClEnumTextHandle* pHandle) {
  if (pHandle == nullptr) return 0;
  *pHandle = nullptr;
  // Infinite and NaN positions need their own test, since a NaN would pass both range comparisons.
  if (instance == nullptr || instance->zone == 0 || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 84 ||
      std::fabs(lon) > 180)
    return 0;
  S32 x = 0, y = 0;
  GeoToBitmapCoord(lat, lon, &x, &y);
  return QSVBeginEnumObjectsText(x, y, radius, scale, pHandle);
}

int ClEnumNextObjectText(ClEnumTextHandle handle, char* pcBuffer, int nLength) {
  if (pcBuffer == nullptr || nLength <= 0) return 0;
  pcBuffer[0] = '\0';
  return QSVEnumNextObjectText(handle, pcBuffer, nLength - 1) == 1 ? 1 : 0;
}

void ClEndEnumObjectsText(ClEnumTextHandle handle) { QSVEndEnumObjectsText(handle); }

double GetDepthAtPoint(DPOINT point) {
  const MNMXCORL saved = YvImageBounds;
  const CL_POINT p = DPOINTtoCL_POINT(&point);
  // The scale nearest to one world unit per pixel among the valid grids.
  double s = -1, prev = -1;
  int prevIndex = -1;
  // Resolutions 4, 1.2 and 0.5 give 1.2, and 4, 1.6 and 0.5 give 0.5. This takes the grids to run
  // from coarse to fine.
  for (int i = 0; i < NumGrids; i++) {
    if (!GridDefsValid[i]) continue;
    const double m = GridDefs[i].MetersPerPixel;
    if (m <= 1.0) {
      if (i == 0) s = 1.0;
      else if (prevIndex >= 0 && std::fabs(prev - 1.0) < std::fabs(m - 1.0)) s = prev;
      else s = m;
      break;
    }
    prev = m;
    prevIndex = i;
  }
  if (s < 0) s = prevIndex >= 0 ? prev : 1.0;
  double depth = 0.0;
  ClEnumTextHandle h = nullptr;
  // Radius and scale are equal, so the pixel radius is 1 and searchImage reads just the centre
  // pixel of each tile.
  if (QSVBeginEnumObjectsText(p.x, p.y, s, s, &h)) {
    char text[TEXT_CHARS];
    if (QSVEnumNextObjectText(h, text, sizeof text - 1)) {
      int a = 0, b = 0;
      // "10 to 15 feet" gives 12.5. The range has to be tried first, as the shorter pattern would
      // also match its leading 10.
      if (std::sscanf(text, "%d to %d feet", &a, &b) == 2) depth = (a + b) / 2.0;
      else if (std::sscanf(text, "%d feet", &a) == 1) depth = a;
    }
    QSVEndEnumObjectsText(h);
  }
  YvImageBounds = saved;
  return depth;
}
