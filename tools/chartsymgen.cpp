// chartsymgen [--symbols FILE] [--patterns FILE] (--out OUT.cpp | --sheet OUT.png)
//
// Draws the chart presentation library's 18 symbol bitmap tables and 5 fill-pattern tables
// from our own artwork descriptions and writes them as constant data (PL_asSymbolTables,
// PL_asPatternTables and the point pivot tables of engine/pl/pl_tables.h), or a contact sheet of
// every table and pattern with its numbers.
//
// Symbols (default assets/chart_symbols/symbols.txt): one line per symbol number of a table,
//   TABLE NUMBER SHAPE[:FILL[/OUTLINE]] ... [pivot=c|b|t|U,V]
// where TABLE is a table key (lights, small_lights, new_lights, navaids, smnavaids, point, wro,
// small_wro, trackroute, panoramic, psgii), colours are engine palette indexes 0-15 (7 is
// transparent), shapes are drawn in order over a transparent cell in coordinates 0..1 of the
// cell's central square (y down), and the pivot (default the centre) is the pixel placed on the
// object. Numbers without a line get a plain marker. The large tables (OE_...) are drawn from
// the lines of their small table at their own size.
//
// Patterns (default assets/chart_patterns/patterns.txt): "pattern SLOT INDEX" followed by the rows of a
// tile of '#' (set) and '.' (clear), repeated over the pattern; tile sizes divide the pattern's.
// Patterns without a tile get a sparse dot grid; slot 0 patterns are line styles (the 64 bits
// of an 8 x 8 pattern in drawing order, one row of 64 characters or 8 rows of 8).
//
// Errors: "chartsymgen: FILE:LINE: reason", exit 1.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/raster/color.h"

namespace {

// One symbol bitmap table: slot, w x h pixels per symbol, bytes per packed symbol and count of
// symbols. Two tables may share a key, and then both are drawn from the same description lines.
// The slot must be unique, because WriteSource builds the names kData<slot> and kPivots<slot> from
// it.
struct TableSpec {
  const char* key;    // description key
  const char* name;   // engine name
  int slot, w, h, bytes, count;
  bool large;
};

// In the order of installation.
const TableSpec kTables[18] = {
    {"lights", "Icon_Table_Lights", 57, 18, 18, 216, 14, false},
    {"small_lights", "Icon_Table_Small_Lights", 64, 21, 33, 396, 25, false},
    {"navaids", "Icon_Table_Navaids", 53, 32, 28, 448, 179, false},
    {"point", "Icon_Table_Point", 55, 29, 33, 528, 54, false},
    {"small_wro", "Icon_Table_SmallWRO", 56, 14, 12, 96, 12, false},
    {"smnavaids", "Icon_Table_SMNavaids", 60, 24, 15, 180, 156, false},
    {"trackroute", "Icon_Table_TrackRoute", 59, 30, 29, 464, 26, false},
    {"wro", "Icon_Table_WRO", 58, 28, 21, 336, 13, false},
    {"wro", "OE_Icon_Table_WRO", 61, 44, 36, 864, 13, true},
    {"trackroute", "OE_Icon_Table_TrackRoute", 62, 52, 52, 1456, 26, true},
    {"lights", "OE_Icon_Table_Lights", 51, 36, 34, 680, 14, true},
    {"new_lights", "OE_Icon_Table_New_Lights", 63, 36, 59, 1180, 6, true},
    {"navaids", "OE_Icon_Table_Navaids", 52, 54, 54, 1512, 179, true},
    {"point", "OE_Icon_Table_Point", 50, 58, 62, 1984, 54, true},
    {"panoramic", "Icon_Table_Panoromic", 65, 23, 23, 276, 16, false},
    {"psgii", "Icon_Table_PSGII", 67, 20, 20, 240, 29, false},
    {"panoramic", "OE_Icon_Table_Panoromic", 66, 46, 46, 1104, 16, true},
    {"psgii", "OE_Icon_Table_PSGII", 68, 34, 34, 680, 29, true},
};

// One fill-pattern table; bytes is the size of a single pattern, h rows of (w + 7) / 8 bytes. For
// 105 x 105 that is 14 * 105 = 1470.
struct PatternSpec {
  const char* name;
  int slot, w, h, bytes, count;
};
// The slots are not consecutive (there is no 2), so code looks a slot up by comparing it and never
// uses it as an index into this array.
const PatternSpec kPatterns[5] = {
    {"PL_Pattern_Table8x8", 0, 8, 8, 8, 16},          {"PL_Pattern_Table16x16", 1, 16, 16, 32, 12},
    {"PL_Pattern_Table64x64", 3, 64, 64, 512, 3},     {"PL_Pattern_Table104x104", 4, 104, 104, 1352, 3},
    {"PL_Pattern_Table105x105", 5, 105, 105, 1470, 34},
};

// Thrown by Fail and caught in main, which prints where and reason as one line and exits with 1.
struct Failure {
  std::string where;
  std::string reason;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& reason) {
  throw Failure{file + ":" + std::to_string(line), reason};
}

// One shape word.
struct Shape {
  std::string name;
  int fill = 0;
  // Negative means no outline, so edge pixels take the fill colour. With a value of 0 or more,
  // Draw recolours the shape's border pixels.
  int outline = -1;
};
// Shapes are kept in the order of the words on the line, since later ones paint over earlier ones.
// An empty list is valid and gives a fully transparent cell.
struct SymbolDesc {
  std::vector<Shape> shapes;
  // One of 'c', 'b' or 't' as read from the file, or 'p' when the file gave coordinates; Draw
  // reads pu and pv only for 'p'.
  char pivotKind = 'c';
  double pu = 0.5, pv = 0.5;
};

// --- Geometry in the unit square (y down). ---
struct Pt {
  double x, y;
};
// One filled area, tested point by point by Inside. Which fields count depends on kind: pts for
// polygons and segments, cx to ry for ellipses, width for segments. The radii of an ellipse must
// not be zero, as Inside divides by them.
struct Prim {
  enum Kind { POLY, ELLIPSE, SEGMENT } kind;
  std::vector<Pt> pts;   // polygon, or the two ends of a segment
  double cx = 0, cy = 0, rx = 0, ry = 0;
  double width = 0.08;   // segments: thickness in unit lengths
};

Prim Poly(std::vector<Pt> p) { return Prim{Prim::POLY, std::move(p)}; }
Prim Ell(double cx, double cy, double rx, double ry) {
  Prim p{Prim::ELLIPSE, {}};
  p.cx = cx, p.cy = cy, p.rx = rx, p.ry = ry;
  return p;
}
Prim Seg(double x0, double y0, double x1, double y1, double w = 0.08) {
  Prim p{Prim::SEGMENT, {{x0, y0}, {x1, y1}}};
  p.width = w;
  return p;
}

// Tells whether a point of the unit square lies in the primitive. minWidth applies to segments
// only and keeps thin strokes from falling between pixel centres in small cells.
bool Inside(const Prim& p, double x, double y, double minWidth) {
  switch (p.kind) {
    case Prim::ELLIPSE: {
      const double dx = (x - p.cx) / p.rx, dy = (y - p.cy) / p.ry;
      return dx * dx + dy * dy <= 1.0;
    }
    case Prim::SEGMENT: {
      const Pt a = p.pts[0], b = p.pts[1];
      const double vx = b.x - a.x, vy = b.y - a.y;
      const double len2 = vx * vx + vy * vy;
      // t is the position of the point's projection along the segment, 0 at a and 1 at b. A
      // segment of zero length gets t = 0 instead of a division by zero and is drawn as a disc.
      double t = len2 > 0 ? ((x - a.x) * vx + (y - a.y) * vy) / len2 : 0;
      // Clamping to the ends makes the distance beyond them count from the end point, so strokes
      // have round caps.
      t = std::fmax(0, std::fmin(1, t));
      const double dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
      const double hw = std::fmax(p.width, minWidth) / 2;
      return dx * dx + dy * dy <= hw * hw;
    }
    case Prim::POLY: {
      bool in = false;
      const size_t n = p.pts.size();
      // Even-odd rule: each edge crossed by a ray going towards larger x flips the result. j
      // trails i by one and starts at the last point, which closes the polygon.
      for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Pt& a = p.pts[i];
        const Pt& b = p.pts[j];
        // The first test is true only if the edge's ends lie on different sides of y, so b.y - a.y
        // can't be zero in the division. Using > for both ends counts a vertex shared by two edges
        // consistently.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
      }
      return in;
    }
  }
  return false;
}

// The primitives of a shape name; empty for an unknown name.
std::vector<Prim> Primitives(const std::string& n) {
  if (n == "dot") return {Ell(0.5, 0.5, 0.13, 0.13)};
  if (n == "circle") return {Ell(0.5, 0.5, 0.36, 0.36)};
  // The area is a full disc. It looks like a ring only when the line gives a transparent fill and
  // an outline, as in ring:7/0; fill 7 also clears what earlier shapes painted there.
  if (n == "ring") return {Ell(0.5, 0.5, 0.38, 0.38)};
  if (n == "square") return {Poly({{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}})};
  if (n == "diamond") return {Poly({{0.5, 0.1}, {0.9, 0.5}, {0.5, 0.9}, {0.1, 0.5}})};
  if (n == "triangle") return {Poly({{0.5, 0.12}, {0.88, 0.85}, {0.12, 0.85}})};
  if (n == "triangle_down") return {Poly({{0.12, 0.15}, {0.88, 0.15}, {0.5, 0.88}})};
  if (n == "cross") return {Seg(0.5, 0.12, 0.5, 0.88, 0.12), Seg(0.12, 0.5, 0.88, 0.5, 0.12)};
  if (n == "x") return {Seg(0.18, 0.18, 0.82, 0.82, 0.12), Seg(0.82, 0.18, 0.18, 0.82, 0.12)};
  if (n == "star")
    return {Seg(0.5, 0.1, 0.5, 0.9), Seg(0.1, 0.5, 0.9, 0.5), Seg(0.22, 0.22, 0.78, 0.78), Seg(0.78, 0.22, 0.22, 0.78)};
  if (n == "rock") return {Seg(0.2, 0.5, 0.8, 0.5, 0.1), Seg(0.5, 0.2, 0.5, 0.8, 0.1), Ell(0.5, 0.5, 0.1, 0.1)};
  // Buoys stand on their pivot at the bottom centre.
  if (n == "can") return {Poly({{0.3, 0.35}, {0.7, 0.35}, {0.74, 0.85}, {0.26, 0.85}})};
  if (n == "cone") return {Poly({{0.5, 0.25}, {0.76, 0.85}, {0.24, 0.85}})};
  if (n == "sphere") return {Ell(0.5, 0.62, 0.25, 0.24)};
  if (n == "pillar") return {Poly({{0.42, 0.2}, {0.58, 0.2}, {0.7, 0.85}, {0.3, 0.85}})};
  if (n == "pillar_top") return {Poly({{0.42, 0.2}, {0.58, 0.2}, {0.64, 0.52}, {0.36, 0.52}})};
  if (n == "pillar_bottom") return {Poly({{0.36, 0.52}, {0.64, 0.52}, {0.7, 0.85}, {0.3, 0.85}})};
  if (n == "spar") return {Poly({{0.46, 0.15}, {0.54, 0.15}, {0.6, 0.85}, {0.4, 0.85}})};
  if (n == "barrel") return {Ell(0.5, 0.68, 0.3, 0.17)};
  if (n == "super") return {Poly({{0.2, 0.55}, {0.8, 0.55}, {0.85, 0.85}, {0.15, 0.85}}), Seg(0.5, 0.2, 0.5, 0.55, 0.1)};
  if (n == "waterline") return {Seg(0.1, 0.88, 0.9, 0.88, 0.06)};
  if (n == "band") return {Poly({{0.28, 0.5}, {0.72, 0.5}, {0.73, 0.64}, {0.27, 0.64}})};
  // Topmarks above a body.
  if (n == "top_n") return {Poly({{0.5, 0.0}, {0.6, 0.1}, {0.4, 0.1}}), Poly({{0.5, 0.1}, {0.6, 0.2}, {0.4, 0.2}})};
  if (n == "top_s") return {Poly({{0.4, 0.0}, {0.6, 0.0}, {0.5, 0.1}}), Poly({{0.4, 0.1}, {0.6, 0.1}, {0.5, 0.2}})};
  if (n == "top_e") return {Poly({{0.5, 0.0}, {0.6, 0.1}, {0.4, 0.1}}), Poly({{0.4, 0.1}, {0.6, 0.1}, {0.5, 0.2}})};
  if (n == "top_w") return {Poly({{0.4, 0.0}, {0.6, 0.0}, {0.5, 0.1}}), Poly({{0.5, 0.1}, {0.6, 0.2}, {0.4, 0.2}})};
  if (n == "top_spheres") return {Ell(0.5, 0.05, 0.06, 0.05), Ell(0.5, 0.16, 0.06, 0.05)};
  if (n == "top_sphere") return {Ell(0.5, 0.1, 0.08, 0.08)};
  if (n == "top_x") return {Seg(0.4, 0.02, 0.6, 0.2, 0.06), Seg(0.6, 0.02, 0.4, 0.2, 0.06)};
  if (n == "top_can") return {Poly({{0.42, 0.02}, {0.58, 0.02}, {0.58, 0.18}, {0.42, 0.18}})};
  if (n == "top_cone") return {Poly({{0.5, 0.02}, {0.6, 0.18}, {0.4, 0.18}})};
  // Beacons.
  if (n == "stake") return {Seg(0.5, 0.15, 0.5, 0.88, 0.1), Seg(0.35, 0.88, 0.65, 0.88, 0.06)};
  if (n == "tower") return {Poly({{0.4, 0.2}, {0.6, 0.2}, {0.66, 0.88}, {0.34, 0.88}})};
  if (n == "lattice")
    return {Seg(0.38, 0.88, 0.5, 0.2), Seg(0.62, 0.88, 0.5, 0.2), Seg(0.42, 0.6, 0.58, 0.6), Seg(0.4, 0.75, 0.6, 0.45)};
  if (n == "cairn") return {Poly({{0.5, 0.35}, {0.8, 0.88}, {0.2, 0.88}})};
  // Lights: a flare leaning from the pivot at the bottom centre.
  if (n == "flare") return {Poly({{0.5, 0.95}, {0.62, 0.45}, {0.66, 0.2}, {0.54, 0.08}, {0.44, 0.22}, {0.44, 0.6}})};
  if (n == "flood")
    return {Seg(0.5, 0.9, 0.2, 0.2, 0.06), Seg(0.5, 0.9, 0.5, 0.12, 0.06), Seg(0.5, 0.9, 0.8, 0.2, 0.06)};
  if (n == "strip") return {Poly({{0.15, 0.45}, {0.85, 0.45}, {0.85, 0.6}, {0.15, 0.6}})};
  if (n == "vessel") return {Poly({{0.1, 0.6}, {0.9, 0.6}, {0.75, 0.85}, {0.25, 0.85}}), Seg(0.5, 0.2, 0.5, 0.6, 0.08)};
  // Wrecks and obstructions.
  if (n == "hull") return {Poly({{0.15, 0.45}, {0.85, 0.45}, {0.7, 0.72}, {0.3, 0.72}})};
  if (n == "wreck")
    return {Seg(0.1, 0.5, 0.9, 0.5, 0.08), Seg(0.5, 0.25, 0.5, 0.75, 0.08), Seg(0.3, 0.32, 0.3, 0.68, 0.08),
            Seg(0.7, 0.32, 0.7, 0.68, 0.08)};
  if (n == "danger") return {Ell(0.5, 0.5, 0.46, 0.4)};
  if (n == "obstruction") return {Ell(0.5, 0.5, 0.42, 0.42)};
  // Point features.
  if (n == "anchor")
    return {Seg(0.5, 0.2, 0.5, 0.8, 0.08), Seg(0.3, 0.3, 0.7, 0.3, 0.08), Ell(0.5, 0.16, 0.06, 0.06),
            Seg(0.22, 0.62, 0.5, 0.82, 0.08), Seg(0.78, 0.62, 0.5, 0.82, 0.08)};
  if (n == "house") return {Poly({{0.5, 0.15}, {0.85, 0.45}, {0.75, 0.45}, {0.75, 0.85}, {0.25, 0.85}, {0.25, 0.45}, {0.15, 0.45}})};
  if (n == "flag") return {Seg(0.3, 0.15, 0.3, 0.88, 0.08), Poly({{0.3, 0.15}, {0.8, 0.28}, {0.3, 0.42}})};
  if (n == "fish") return {Poly({{0.15, 0.5}, {0.4, 0.32}, {0.65, 0.38}, {0.85, 0.28}, {0.85, 0.72}, {0.65, 0.62}, {0.4, 0.68}})};
  if (n == "platform") return {Poly({{0.2, 0.35}, {0.8, 0.35}, {0.8, 0.5}, {0.2, 0.5}}), Seg(0.3, 0.5, 0.3, 0.88), Seg(0.7, 0.5, 0.7, 0.88)};
  if (n == "tide") return {Seg(0.15, 0.4, 0.85, 0.4, 0.08), Seg(0.15, 0.6, 0.85, 0.6, 0.08), Seg(0.85, 0.4, 0.7, 0.3, 0.08)};
  if (n == "arrow") return {Seg(0.15, 0.5, 0.85, 0.5, 0.1), Poly({{0.85, 0.5}, {0.62, 0.3}, {0.62, 0.7}})};
  if (n == "camera") return {Poly({{0.15, 0.35}, {0.85, 0.35}, {0.85, 0.8}, {0.15, 0.8}}), Ell(0.5, 0.57, 0.14, 0.14)};
  if (n == "box") return {Poly({{0.1, 0.25}, {0.9, 0.25}, {0.9, 0.75}, {0.1, 0.75}})};
  if (n == "marker") return {Poly({{0.32, 0.32}, {0.68, 0.32}, {0.68, 0.68}, {0.32, 0.68}})};
  return {};
}

// A drawn symbol before packing: px holds w * h colours by row, top row first, and the pivot is a
// pixel position counted from the top left.
struct Cell {
  int w, h;
  std::vector<int> px;  // colour 0-15, 7 transparent
  int pivotX, pivotY;
};

// Rasterises the shapes one after another, each through a mask of its own, then places the pivot.
// The same description can be drawn at any cell size because the geometry is in fractions of the
// central square.
Cell Draw(const SymbolDesc& d, int w, int h) {
  Cell c{w, h, std::vector<int>(static_cast<size_t>(w * h), 7), 0, 0};
  const int side = std::min(w, h);
  // Offsets that centre the square in the cell. A 21 x 33 cell has side 21, ox 0 and oy 6, leaving
  // 6 rows free above and below.
  const double ox = (w - side) / 2.0, oy = (h - side) / 2.0;
  // Strokes are at least 1.2 pixels thick. At side 12 this is 0.1, so a 0.06 stroke is widened; at
  // side 52 it is about 0.023 and changes none of the widths used above.
  const double minWidth = 1.2 / side;
  for (const Shape& s : d.shapes) {
    const std::vector<Prim> prims = Primitives(s.name);
    // A fresh mask for each shape, filled completely before any colouring, because the edge test
    // below needs to know the neighbours on all four sides.
    std::vector<char> in(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Samples the pixel's centre. In a 21 x 33 cell row 16 gives v = (16.5 - 6) / 21 = 0.5,
        // while row 0 gives about -0.26, outside the square.
        const double u = (x + 0.5 - ox) / side, v = (y + 0.5 - oy) / side;
        for (const Prim& p : prims) {
          if (Inside(p, u, v, minWidth)) in[y * w + x] = 1;
        }
      }
    }
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!in[y * w + x]) continue;
        // An edge pixel lies on the cell border or has an unset neighbour above, below, left or
        // right; diagonal neighbours don't count. The border tests must come first: they stop the
        // evaluation before an index outside the mask is formed.
        bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1 || !in[y * w + x - 1] || !in[y * w + x + 1] ||
                    !in[(y - 1) * w + x] || !in[(y + 1) * w + x];
        // Overwrites whatever earlier shapes left here, including with 7, which makes the pixel
        // transparent again.
        c.px[y * w + x] = (edge && s.outline >= 0) ? s.outline : s.fill;
      }
    }
  }
  double pu = 0.5, pv = 0.5;
  // The bottom and top pivots sit a tenth of the square inside it, not on the cell's border.
  if (d.pivotKind == 'b') pv = 0.9;
  if (d.pivotKind == 't') pv = 0.1;
  if (d.pivotKind == 'p') pu = d.pu, pv = d.pv;
  // The fraction is cut off, then the result is clamped so that coordinates outside 0..1 still
  // give a pixel of the cell. For a 21 x 33 cell with pivot b, x is 10.5, cut to 10, and y is 6 +
  // 18.9 = 24.9, cut to 24.
  c.pivotX = std::min(w - 1, std::max(0, static_cast<int>(ox + pu * side)));
  c.pivotY = std::min(h - 1, std::max(0, static_cast<int>(oy + pv * side)));
  return c;
}

SymbolDesc Marker() {
  SymbolDesc d;
  d.shapes.push_back(Shape{"marker", 13, 0});
  return d;
}

// 4 bits per pixel, the even pixel in the high nibble, rows of bytes/h bytes, bottom row first.
std::vector<unsigned char> Pack(const Cell& c, int bytes) {
  // Starting from 0x77 makes both nibbles of every byte transparent, so the padding after the last
  // pixel of a row stays transparent too. An 18-pixel row uses 9 of its 12 bytes and leaves 3 at
  // 0x77.
  std::vector<unsigned char> out(static_cast<size_t>(bytes), 0x77);
  // The row length comes from the table's byte count and not from the width, so bytes must be a
  // multiple of the height and leave room for (w + 1) / 2 bytes per row.
  const int rowBytes = bytes / c.h;
  for (int y = 0; y < c.h; ++y) {
    // Flips the rows: in a cell 18 high, drawn row 0 is stored as row 17.
    const int stored = c.h - 1 - y;
    for (int x = 0; x < c.w; ++x) {
      unsigned char& b = out[static_cast<size_t>(stored * rowBytes + x / 2)];
      const int v = c.px[y * c.w + x] & 15;
      // Replaces one nibble and keeps the other. Pixel 5 with colour 3 goes to the low half of
      // byte 2, turning 0x77 into 0x73.
      b = (x & 1) ? static_cast<unsigned char>((b & 0xF0) | v) : static_cast<unsigned char>((b & 0x0F) | (v << 4));
    }
  }
  return out;
}

// Parses the symbol file into descriptions by table key and number, and stops at the first error.
// All names, numbers and colours are checked here, so Build and Draw can use them without further
// tests.
std::map<std::string, std::map<int, SymbolDesc>> ReadSymbols(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot read");
  std::map<std::string, std::map<int, SymbolDesc>> out;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    const size_t hash = text.find('#');
    // Everything from '#' on is a comment; a line left without words is skipped but still counted
    // for error messages.
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::string key;
    int number;
    if (!(words >> key)) continue;
    if (!(words >> number) || number < 0 || number > 254) Fail(path, line, "symbol number expected");
    bool known = false;
    int count = 0;
    for (const TableSpec& t : kTables) {
      // A key can match a small and a large table. Their counts must agree, as they do in kTables,
      // because a number accepted here is limited by the larger one only.
      if (key == t.key) known = true, count = std::max(count, t.count);
    }
    if (!known) Fail(path, line, "unknown table " + key);
    if (number >= count) Fail(path, line, "number beyond the table");
    SymbolDesc d;
    std::string w;
    while (words >> w) {
      // May stand anywhere among the shapes; if given more than once, the last one decides.
      if (w.rfind("pivot=", 0) == 0) {
        const std::string p = w.substr(6);
        if (p == "c" || p == "b" || p == "t") {
          d.pivotKind = p[0];
        } else if (std::sscanf(p.c_str(), "%lf,%lf", &d.pu, &d.pv) == 2) {
          d.pivotKind = 'p';
        } else {
          Fail(path, line, "bad pivot " + p);
        }
        continue;
      }
      Shape s;
      const size_t colon = w.find(':');
      // Without a colon find returns npos and substr takes the whole word. So "dot" gets fill 0
      // and no outline, "dot:4" fill 4 and no outline, and "dot:4/0" fill 4 with outline 0.
      s.name = w.substr(0, colon);
      if (colon != std::string::npos) {
        const std::string colours = w.substr(colon + 1);
        const size_t slash = colours.find('/');
        s.fill = std::atoi(colours.substr(0, slash).c_str());
        if (slash != std::string::npos) s.outline = std::atoi(colours.substr(slash + 1).c_str());
      }
      // No lower bound is tested for the outline, since a negative value means there is none.
      if (s.fill < 0 || s.fill > 15 || s.outline > 15) Fail(path, line, "colour outside 0-15");
      if (Primitives(s.name).empty()) Fail(path, line, "unknown shape " + s.name);
      d.shapes.push_back(s);
    }
    // Checked per key, so the same number may appear under different tables. The entry is stored
    // even without shapes, and then replaces the plain marker with an empty cell.
    if (out[key].count(number)) Fail(path, line, "number given twice");
    out[key][number] = d;
  }
  return out;
}

// Pattern bits by slot and index: rows top first, one char per pixel.
std::map<std::pair<int, int>, std::vector<std::string>> ReadPatterns(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail(path, 0, "cannot read");
  std::map<std::pair<int, int>, std::vector<std::string>> out;
  std::string text;
  int line = 0;
  // A negative slot means no header has been seen yet; finish then does nothing, and a row is an
  // error.
  std::pair<int, int> current{-1, -1};
  int headerLine = 0;
  // Checks the pattern just ended. Errors name its header line, as the reader is already past its
  // rows. The spec lookup can't fail here because the header was accepted only for a known slot.
  auto finish = [&]() {
    if (current.first < 0) return;
    const std::vector<std::string>& rows = out[current];
    const PatternSpec* spec = nullptr;
    for (const PatternSpec& p : kPatterns) {
      if (p.slot == current.first) spec = &p;
    }
    if (rows.empty()) Fail(path, headerLine, "pattern without rows");
    const size_t tw = rows[0].size();
    for (const std::string& r : rows) {
      if (r.size() != tw) Fail(path, headerLine, "rows of different lengths");
    }
    if (spec->slot == 0) {
      if (!(rows.size() == 1 && tw == 64) && !(rows.size() == 8 && tw == 8)) Fail(path, headerLine, "a line style has 64 bits");
    } else if (spec->w % static_cast<int>(tw) != 0 || spec->h % static_cast<int>(rows.size()) != 0) {
      Fail(path, headerLine, "tile size does not divide the pattern size");
    }
  };
  while (std::getline(in, text)) {
    ++line;
    // Comments start with ';' here because '#' is a set pixel.
    const size_t hash = text.find(';');
    if (hash != std::string::npos) text.resize(hash);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    if (text.empty()) continue;
    if (text.rfind("pattern ", 0) == 0) {
      // Must run before current is replaced, or the previous pattern would go unchecked.
      finish();
      int slot, index;
      if (std::sscanf(text.c_str(), "pattern %d %d", &slot, &index) != 2) Fail(path, line, "pattern SLOT INDEX");
      const PatternSpec* spec = nullptr;
      for (const PatternSpec& p : kPatterns) {
        if (p.slot == slot) spec = &p;
      }
      if (!spec || index < 0 || index >= spec->count) Fail(path, line, "no such pattern");
      current = {slot, index};
      headerLine = line;
      if (out.count(current)) Fail(path, line, "pattern given twice");
      // Creates the entry with no rows, so that a header with nothing under it is reported by
      // finish and a repeated header is noticed.
      out[current];
      continue;
    }
    if (current.first < 0) Fail(path, line, "rows before a pattern line");
    for (char ch : text) {
      if (ch != '#' && ch != '.') Fail(path, line, "rows hold '#' and '.'");
    }
    out[current].push_back(text);
  }
  // The last pattern has no following header to trigger its check.
  finish();
  return out;
}

// A pattern's bytes: rows of (w + 7) / 8 bytes, the leftmost pixel in bit 0, the tile repeated.
std::vector<unsigned char> PatternBytes(const PatternSpec& p, const std::vector<std::string>* tile) {
  std::vector<unsigned char> out(static_cast<size_t>(p.bytes), 0);
  if (p.slot == 0) {
    // A line style: 64 bits in drawing order, bit 0 of byte 0 first.
    std::string bits;
    if (tile) {
      for (const std::string& r : *tile) bits += r;
    } else {
      bits = std::string(64, '#');
    }
    for (int i = 0; i < 64; ++i) {
      // Bit i goes to byte i / 8 at position i % 8, so character 10 sets bit 2 of byte 1.
      if (bits[i] == '#') out[i / 8] |= static_cast<unsigned char>(1u << (i % 8));
    }
    return out;
  }
  const int rowBytes = (p.w + 7) / 8;
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      bool set;
      if (tile) {
        // The remainders repeat the tile from the top left corner. As its size divides the
        // pattern's, the last copy is never cut off.
        const std::string& r = (*tile)[static_cast<size_t>(y) % tile->size()];
        set = r[static_cast<size_t>(x) % r.size()] == '#';
      } else {
        set = x % 8 == 0 && y % 8 == 0;
      }
      // Only set pixels are written, so the spare bits at the end of a row stay 0. With a width of
      // 105, pixel 104 is bit 0 of byte 13 and the 7 bits after it are unused.
      if (set) out[static_cast<size_t>(y * rowBytes + x / 8)] |= static_cast<unsigned char>(1u << (x % 8));
    }
  }
  return out;
}

// Everything both outputs need. The outer index is the position in kTables or kPatterns, not the
// slot; data and patterns hold the symbols or patterns of a table back to back, so entry n starts
// at n * bytes.
struct Built {
  std::vector<std::vector<unsigned char>> data;   // per table
  std::vector<std::vector<std::pair<int, int>>> pivots;
  std::vector<std::vector<Cell>> cells;
  std::vector<std::vector<unsigned char>> patterns;
  std::vector<std::pair<int, int>> objInfoPivots;  // slot 55: the centre of each symbol
};

// Produces an entry for every number from 0 to count - 1 whether described or not, so positions in
// the data match symbol numbers without gaps.
Built Build(const std::map<std::string, std::map<int, SymbolDesc>>& symbols,
            const std::map<std::pair<int, int>, std::vector<std::string>>& patterns) {
  Built b;
  for (const TableSpec& t : kTables) {
    std::vector<unsigned char> data;
    std::vector<std::pair<int, int>> piv;
    std::vector<Cell> cells;
    const auto it = symbols.find(t.key);
    for (int n = 0; n < t.count; ++n) {
      SymbolDesc d = Marker();
      // A key shared by two tables is drawn again for each at that table's own size; the small
      // bitmap is not scaled up.
      if (it != symbols.end() && it->second.count(n)) d = it->second.at(n);
      const Cell c = Draw(d, t.w, t.h);
      const std::vector<unsigned char> bytes = Pack(c, t.bytes);
      data.insert(data.end(), bytes.begin(), bytes.end());
      piv.push_back({c.pivotX, c.pivotY});
      cells.push_back(c);
      // Independent of the described pivot: each symbol of the 29 x 33 table gets 14, 16.
      if (t.slot == 55) b.objInfoPivots.push_back({t.w / 2, t.h / 2});
    }
    b.data.push_back(data);
    b.pivots.push_back(piv);
    b.cells.push_back(cells);
  }
  for (const PatternSpec& p : kPatterns) {
    std::vector<unsigned char> all;
    for (int n = 0; n < p.count; ++n) {
      const auto it = patterns.find({p.slot, n});
      const std::vector<unsigned char> bytes = PatternBytes(p, it == patterns.end() ? nullptr : &it->second);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    b.patterns.push_back(all);
  }
  return b;
}

// Writes the bytes as adjacent string literals of up to 64 bytes, which the compiler joins. The
// resulting array is one byte longer than the data because of the terminating zero, so its size
// must come from bytes and count, not from sizeof.
void WriteBlob(std::ostream& o, const char* name, const std::vector<unsigned char>& bytes) {
  o << "const char " << name << "[] =\n";
  for (size_t i = 0; i < bytes.size(); i += 64) {
    o << "    \"";
    for (size_t k = i; k < bytes.size() && k < i + 64; ++k) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%o", bytes[k]);
      // Octal escapes stop after three digits; pad to three so a digit never follows one.
      o << (bytes[k] < 8 ? "\\00" : bytes[k] < 64 ? "\\0" : "\\") << (buf + 1);
    }
    o << "\"\n";
  }
  if (bytes.empty()) o << "    \"\"";
  o << ";\n";
}

// Writes the blobs and pivots first, inside an unnamed namespace, then the tables that point to
// them, since each name must be declared before it is used.
void WriteSource(const std::string& path, const Built& b) {
  std::ofstream o(path);
  o << "// Generated by tools/chartsymgen from assets/chart_symbols and assets/chart_patterns.\n";
  o << "#include \"engine/pl/pl_tables.h\"\n\nnamespace {\n\n";
  for (size_t i = 0; i < 18; ++i) {
    WriteBlob(o, ("kData" + std::to_string(kTables[i].slot)).c_str(), b.data[i]);
    o << "const PIXELPOS kPivots" << kTables[i].slot << "[] = {";
    for (const auto& p : b.pivots[i]) o << "{" << p.first << ", " << p.second << "}, ";
    o << "};\n\n";
  }
  o << "const PIXELPOS kPivotsObjInfo55[] = {";
  for (const auto& p : b.objInfoPivots) o << "{" << p.first << ", " << p.second << "}, ";
  o << "};\n\n";
  for (size_t i = 0; i < 5; ++i) WriteBlob(o, ("kPattern" + std::to_string(kPatterns[i].slot)).c_str(), b.patterns[i]);
  o << "\n}  // namespace\n\n";
  o << "const PL_SYMBOL_TABLE PL_asSymbolTables[PL_SYMBOL_TABLE_COUNT] = {\n";
  for (const TableSpec& t : kTables) {
    // The blobs are char arrays because they are initialised from string literals, hence the cast
    // to UCHAR in the generated text.
    o << "    {" << t.slot << ", \"" << t.name << "\", " << t.w << ", " << t.h << ", " << t.bytes << ", " << t.count
      << ", reinterpret_cast<const UCHAR*>(kData" << t.slot << "), kPivots" << t.slot << "},\n";
  }
  o << "};\n\nconst PL_PATTERN_TABLE PL_asPatternTables[PL_PATTERN_TABLE_COUNT] = {\n";
  for (const PatternSpec& p : kPatterns) {
    o << "    {" << p.slot << ", \"" << p.name << "\", " << p.w << ", " << p.h << ", " << p.bytes << ", " << p.count
      << ", reinterpret_cast<const UCHAR*>(kPattern" << p.slot << ")},\n";
  }
  o << "};\n\n";
  o << "const PIXELPOS* const Pivot_Table_Point_PLTK = kPivots55;\n";
  o << "const PIXELPOS* const Pivot_Table_Point_ObjInfo = kPivotsObjInfo55;\n";
  // Unlike the two lines before, this pointer and the next are written without a const of their
  // own, so code using the tables can point them elsewhere.
  o << "const PIXELPOS* Pivot_Table_Point = kPivots55;\n";
  o << "const PIXELPOS* OE_Pivot_Table_Point = kPivots50;\n";
  // A stream that failed to open or to write stays in that state and ignores later output, so one
  // test at the end covers the steps before it.
  if (!o) Fail(path, 0, "cannot write");
}

// --- Contact sheet. ---
// 3 x 5 digits, rows top first, bit 2 the leftmost column.
const unsigned char kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                      {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                      {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// An RGB image of 3 bytes per pixel without row padding, drawn with 16-bit colours of 5, 6 and 5
// bits.
struct Sheet {
  int w, h;
  std::vector<unsigned char> rgb;
  void Put(int x, int y, unsigned short c) {
    // Clips silently, so drawing code needn't test the sheet's borders.
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    unsigned char* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
    // Each part is shifted up to 8 bits with the low bits left 0, so 0xFFFF comes out as 248, 252,
    // 248 and the background 0xC618 as 192, 192, 192.
    p[0] = static_cast<unsigned char>((c >> 11) << 3);
    p[1] = static_cast<unsigned char>(((c >> 5) & 63) << 2);
    p[2] = static_cast<unsigned char>((c & 31) << 3);
  }
  // Digits advance by 4 pixels, 3 for the glyph and 1 for the gap. n must not be negative, as a
  // minus sign would index outside kDigits.
  void Number(int x, int y, int n, unsigned short c) {
    const std::string s = std::to_string(n);
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char* g = kDigits[s[i] - '0'];
      for (int r = 0; r < 5; ++r) {
        for (int k = 0; k < 3; ++k) {
          if (g[r] & (4 >> k)) Put(x + static_cast<int>(i) * 4 + k, y + r, c);
        }
      }
    }
  }
};

bool WriteSheet(const std::string& path, const Built& b) {
  // Symbol colour 0 is entry 148 of the engine's table, and colour 15 is entry 163.
  const COLOR* palette = &gCOLOR_pcolColorTable[148];
  constexpr int kColumns = 20;
  constexpr int kPad = 4;
  // Layout: one band per table (slot number first), then one per pattern table.
  int height = kPad;
  std::vector<int> bandTop;
  for (size_t i = 0; i < 18; ++i) {
    bandTop.push_back(height);
    const int rows = (kTables[i].count + kColumns - 1) / kColumns;
    // 8 rows for the slot number, then per row of symbols the cell height, 8 for its number and a
    // gap. The first table has 14 symbols in one row: 8 + (18 + 8 + 4) + 4 = 42. The drawing loops
    // below repeat these sums, so both must change together.
    height += 8 + rows * (kTables[i].h + 8 + kPad) + kPad;
  }
  for (size_t i = 0; i < 5; ++i) {
    bandTop.push_back(height);
    const int side = kPatterns[i].slot == 0 ? 8 : kPatterns[i].h;
    const int rows = (kPatterns[i].count + kColumns - 1) / kColumns;
    height += 8 + rows * (side + 8 + kPad) + kPad;
  }
  // Sized for the widest pitch, the 105-pixel patterns with 8 pixels of gap: 4 + 20 * 113 = 2264.
  const int width = kPad + kColumns * (105 + 2 * kPad);
  Sheet s{width, height, std::vector<unsigned char>(static_cast<size_t>(width * height * 3), 0)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s.Put(x, y, 0xC618);
  }
  for (size_t i = 0; i < 18; ++i) {
    const TableSpec& t = kTables[i];
    s.Number(kPad, bandTop[i], t.slot, 0xF800);
    // At least 16 pixels, so that a three-digit number, 11 pixels wide, doesn't run into the next
    // column.
    const int cw = std::max(t.w, 16) + kPad;
    for (int n = 0; n < t.count; ++n) {
      const int cx = kPad + (n % kColumns) * (cw + kPad);
      const int cy = bandTop[i] + 8 + (n / kColumns) * (t.h + 8 + kPad);
      s.Number(cx, cy, n, 0x0000);
      const Cell& c = b.cells[i][static_cast<size_t>(n)];
      for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
          const int v = c.px[y * c.w + x];
          // Transparent pixels are shown white, which sets them apart from the grey sheet.
          s.Put(cx + x, cy + 7 + y, v == 7 ? 0xFFFF : palette[v]);
        }
      }
      // Drawn after the cell so that the pivot mark stays visible on top of the symbol.
      s.Put(cx + c.pivotX, cy + 7 + c.pivotY, 0xF81F);
    }
  }
  for (size_t i = 0; i < 5; ++i) {
    const PatternSpec& p = kPatterns[i];
    s.Number(kPad, bandTop[18 + i], p.slot, 0x001F);
    for (int n = 0; n < p.count; ++n) {
      // Line styles are shown as a strip 64 pixels long, one pixel per bit, and 3 rows thick, not
      // as an 8 x 8 square.
      const int side = p.slot == 0 ? 64 : p.w;
      const int cx = kPad + (n % kColumns) * (std::max(side, 16) + kPad * 2);
      const int cy = bandTop[18 + i] + 8 + (n / kColumns) * ((p.slot == 0 ? 8 : p.h) + 8 + kPad);
      s.Number(cx, cy, n, 0x0000);
      const unsigned char* bytes = &b.patterns[i][static_cast<size_t>(n * p.bytes)];
      if (p.slot == 0) {
        for (int k = 0; k < 64; ++k) {
          const bool on = (bytes[k / 8] >> (k % 8)) & 1;
          for (int r = 0; r < 3; ++r) s.Put(cx + k, cy + 8 + r, on ? 0x0000 : 0xFFFF);
        }
        continue;
      }
      const int rowBytes = (p.w + 7) / 8;
      for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
          // Reads the packed bytes back with the same bit order as PatternBytes, so the sheet
          // shows what the generated source would hold.
          const bool on = (bytes[y * rowBytes + x / 8] >> (x % 8)) & 1;
          s.Put(cx + x, cy + 7 + y, on ? 0x0000 : 0xFFFF);
        }
      }
    }
  }
  // libpng's simplified API wants the structure zeroed and the version set before use.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The first 0 turns off conversion to 8 bits, as the data already has 8; the second, the row
  // stride, lets libpng assume rows without padding. The function returns 0 on failure.
  return png_image_write_to_file(&image, path.c_str(), 0, s.rgb.data(), 0, nullptr) != 0;
}

}  // namespace

// Exit status 2 means a wrong command line, 1 an error in reading or writing, and 0 success.
int main(int argc, char** argv) {
  std::string symbols = CHARTSYM_ASSETS "/chart_symbols/symbols.txt";
  std::string patterns = CHARTSYM_ASSETS "/chart_patterns/patterns.txt";
  std::string out, sheet;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Tested before the option is recognised, because every option takes a value; this also keeps
    // argv[++i] below within the arguments.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "chartsymgen: %s needs a value\n", a.c_str());
      return 2;
    }
    if (a == "--symbols") symbols = argv[++i];
    else if (a == "--patterns") patterns = argv[++i];
    else if (a == "--out") out = argv[++i];
    else if (a == "--sheet") sheet = argv[++i];
    else {
      std::fprintf(stderr, "usage: chartsymgen [--symbols F] [--patterns F] (--out OUT.cpp | --sheet OUT.png)\n");
      return 2;
    }
  }
  // True if both or neither output was given; exactly one is required.
  if (out.empty() == sheet.empty()) {
    std::fprintf(stderr, "usage: chartsymgen [--symbols F] [--patterns F] (--out OUT.cpp | --sheet OUT.png)\n");
    return 2;
  }
  try {
    // Both files are read and checked whichever output is wanted. C++ leaves the order of the two
    // reads open, so if both have errors, either may be the one reported.
    const Built b = Build(ReadSymbols(symbols), ReadPatterns(patterns));
    if (!out.empty()) {
      WriteSource(out, b);
    } else if (!WriteSheet(sheet, b)) {
      std::fprintf(stderr, "chartsymgen: %s: cannot write\n", sheet.c_str());
      return 1;
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "chartsymgen: %s: %s\n", f.where.c_str(), f.reason.c_str());
    return 1;
  }
  return 0;
}
