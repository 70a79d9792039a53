// terrgen DESC OUTDIR: writes a terrain dataset from a plain description: the info file
// NAME.DDS, the texture link file NAME.D2T, the tile files in OUTDIR/3D/ and the aerial photos
// in OUTDIR/TopDown/. One item per line, "#" starts a comment, degrees north and east positive:
//
//   dataset NAME                     origin LAT LON
//   tiles COLUMNS ROWS SIZE GRID     supertiles C R
//   terrain flat|lake|coast SEED     shore LAT   island S W N E   floor D1 D2   land H
//   heights FILE.pgm                 water LEVEL
//   blocks fixed|plain|zlib SIZE     stages N    normals on|off
//   textures DIM QUALITY | none      texture-heights FILE.pgm   texture-shade FILE.pgm
//   jp2-texture TILE height|shade FILE
//   photo NAME [FILE.ppm]            invalid TILE C0 R0 C1 R1
//
// A folder "3D" or "TopDown" that OUTDIR already holds in another letter case is used (FAT cards).
//
// "terrgen DESC OUTDIR DESC OUTDIR ..." writes several datasets in turn in one run, a
// description that fails reported and the next one still written.
//
// Errors: "terrgen: DESC:LINE: reason" (or "terrgen: reason"), exit 1 (when any description
// failed).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/nv/nv_math.h"
#include "support/aerial_synth.h"
#include "support/terrain_builder.h"
#include "support/terrain_writer.h"
#include "support/tpg_writer.h"
#include "terrain/dam/dam_codecs.h"
#include "terrain/dam/dam_tile.h"
#include "terrain/dam/dam_txl.h"

namespace {

using terrain::Bytes;

// Thrown by Fail and caught in main, so one bad description ends its own Run and not the whole
// program. It does not derive from std::exception, which is why main has a second handler.
struct Failure {
  std::string text;
};
std::string s_desc;
// Above 0 only while Parse is reading lines. A Failure thrown there leaves the number behind, so
// main sets it back to 0 before each description.
int s_line = 0;
[[noreturn]] void Fail(const std::string& why) {
  throw Failure{s_line > 0 ? s_desc + ":" + std::to_string(s_line) + ": " + why : why};
}

// A rectangle of cells in one tile with both ends included. It may reach past the tile, as Run
// clips it.
struct Invalid {
  int tile, c0, r0, c1, r1;
};
struct Jp2Texture {
  int tile;
  bool height;
  std::string file;
};

// One parsed description, holding the defaults for items left out. The has... flags tell a value
// of 0 from no value, so "water 0" differs from no water line. A grid of 0 means no tiles line was
// seen, and stCols of 0 means one file per tile.
struct Desc {
  std::string name;
  bool hasOrigin = false;
  double lat = 0, lon = 0;
  int columns = 0, rows = 0, grid = 0;
  double size = 0;
  int stCols = 0, stRows = 0;
  std::string terrain = "flat";
  U32 seed = 1;
  bool hasShore = false;
  double shore = 0;
  bool hasIsland = false;
  double island[4] = {0, 0, 0, 0};  // S W N E
  double floor1 = 10, floor2 = 20, land = 15;
  std::string heights;
  bool hasWater = false;
  double water = 0;
  terrain::BlockKind blocks = terrain::BlockKind::Zlib;
  int blockSize = 4096;
  int stages = 1;
  bool normals = false;
  bool textures = true;
  int dim = 512, quality = 85;
  std::string textureHeights, textureShade;
  std::vector<Jp2Texture> jp2;
  bool hasPhoto = false;
  std::string photo, photoFile;
  std::vector<Invalid> invalid;
};

// The whole word has to be a finite number, so "12x", "inf" and "nan" are refused.
double Number(const std::string& s) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v)) Fail("not a number: " + s);
  return v;
}
// Goes through Number, so "1e3" is accepted as 1000 and 2.5 is refused. The limit of 1e9 keeps the
// cast within the range of int.
int Integer(const std::string& s) {
  const double v = Number(s);
  if (v != std::floor(v) || std::fabs(v) > 1e9) Fail("not a whole number: " + s);
  return static_cast<int>(v);
}

// Reads one item a line into a Desc. A repeated item replaces the earlier one, except jp2-texture
// and invalid, which add up. Values are checked on their own line where possible, and those that
// depend on other lines after the loop.
Desc Parse(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path);
  Desc d;
  std::string line;
  while (std::getline(in, line)) {
    s_line++;
    const size_t hash = line.find('#');
    // The comment is cut at the first "#" anywhere, and words are split at white space, so names
    // and file paths can contain neither.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> a;
    for (std::string w; words >> w;) a.push_back(w);
    if (a.empty()) continue;
    const std::string& k = a[0];
    // lo and hi count the values after the keyword, while a also holds the keyword itself, hence
    // the + 1. need(1, 2) accepts lines of two or three words.
    auto need = [&](size_t lo, size_t hi) {
      if (a.size() < lo + 1 || a.size() > hi + 1) Fail("wrong number of values for " + k);
    };
    if (k == "dataset") {
      need(1, 1);
      // The name becomes a file name directly inside OUTDIR, so it must not lead into another
      // folder.
      if (a[1].size() > 200 || a[1].find('/') != std::string::npos) Fail("bad dataset name");
      d.name = a[1];
    } else if (k == "origin") {
      need(2, 2);
      d.lat = Number(a[1]);
      d.lon = Number(a[2]);
      if (std::fabs(d.lat) > 80 || std::fabs(d.lon) > 180) Fail("origin outside the chart");
      d.hasOrigin = true;
    } else if (k == "tiles") {
      need(4, 4);
      d.columns = Integer(a[1]);
      d.rows = Integer(a[2]);
      d.size = Number(a[3]);
      d.grid = Integer(a[4]);
      // Looks for the k that gives the grid: 65 is found at k = 6. If none fits, the loop ends at
      // 11. This admits 3 to 1025 points a side.
      int kk = 1;
      while (kk <= 10 && (1 << kk) + 1 != d.grid) kk++;
      if (kk > 10) Fail("GRID must be 2^k + 1 with k 1..10");
      // Each factor can be as large as 1e9, so the product is formed in 64 bits. Once past this
      // test, columns * rows fits an int everywhere below.
      if (d.columns < 1 || d.rows < 1 || static_cast<S64>(d.columns) * d.rows > 16383) Fail("1 to 16383 tiles");
      // Makes the grid step a whole number: SIZE 6400 with GRID 65 gives 100 a cell.
      if (d.size <= 0 || std::fmod(d.size, d.grid - 1) != 0) Fail("SIZE must be a multiple of GRID - 1");
    } else if (k == "supertiles") {
      need(2, 2);
      d.stCols = Integer(a[1]);
      d.stRows = Integer(a[2]);
      if (d.stCols < 1 || d.stRows < 1) Fail("bad supertile size");
    } else if (k == "terrain") {
      need(2, 2);
      if (a[1] != "flat" && a[1] != "lake" && a[1] != "coast") Fail("unknown terrain " + a[1]);
      d.terrain = a[1];
      d.seed = static_cast<U32>(Integer(a[2]));
    } else if (k == "shore") {
      need(1, 1);
      d.shore = Number(a[1]);
      d.hasShore = true;
    } else if (k == "island") {
      need(4, 4);
      for (int i = 0; i < 4; i++) d.island[i] = Number(a[1 + i]);
      // West must be below east, so an island cannot be given across the 180 degree meridian.
      if (d.island[0] >= d.island[2] || d.island[1] >= d.island[3]) Fail("island S W N E out of order");
      d.hasIsland = true;
    } else if (k == "floor") {
      need(2, 2);
      d.floor1 = Number(a[1]);
      d.floor2 = Number(a[2]);
    } else if (k == "land") {
      need(1, 1);
      d.land = Number(a[1]);
    } else if (k == "heights") {
      need(1, 1);
      d.heights = a[1];
    } else if (k == "water") {
      need(1, 1);
      d.water = Number(a[1]);
      d.hasWater = true;
    } else if (k == "blocks") {
      need(2, 2);
      if (a[1] == "fixed") {
        d.blocks = terrain::BlockKind::Fixed;
      } else if (a[1] == "plain") {
        d.blocks = terrain::BlockKind::Plain;
      } else if (a[1] == "zlib") {
        d.blocks = terrain::BlockKind::Zlib;
      } else {
        Fail("unknown block layout " + a[1]);
      }
      d.blockSize = Integer(a[2]);
      if (d.blockSize < 32 || d.blockSize > 4096) Fail("block size 32 to 4096");
    } else if (k == "stages") {
      need(1, 1);
      d.stages = Integer(a[1]);
      if (d.stages < 1 || d.stages > 16) Fail("1 to 16 stages");
    } else if (k == "normals") {
      need(1, 1);
      if (a[1] != "on" && a[1] != "off") Fail("normals on or off");
      d.normals = a[1] == "on";
    } else if (k == "textures") {
      if (a.size() == 2 && a[1] == "none") {
        d.textures = false;
      } else {
        need(2, 2);
        d.textures = true;
        d.dim = Integer(a[1]);
        d.quality = Integer(a[2]);
        if (d.dim < 8 || d.dim > 2048 || d.quality < 1 || d.quality > 100) Fail("textures DIM 8..2048 QUALITY 1..100");
      }
    } else if (k == "texture-heights" || k == "texture-shade") {
      need(1, 1);
      (k == "texture-heights" ? d.textureHeights : d.textureShade) = a[1];
    } else if (k == "jp2-texture") {
      need(3, 3);
      if (a[2] != "height" && a[2] != "shade") Fail("jp2-texture TILE height|shade FILE");
      d.jp2.push_back({Integer(a[1]), a[2] == "height", a[3]});
    } else if (k == "photo") {
      need(1, 2);
      d.hasPhoto = true;
      d.photo = a[1];
      // Run copies the name into the link entry's 16-byte field, so this limit is what keeps that
      // copy in bounds.
      if (d.photo.size() > 16 || d.photo.find('/') != std::string::npos) Fail("a photo name of at most 16 characters");
      if (a.size() == 3) d.photoFile = a[2];
    } else if (k == "invalid") {
      need(5, 5);
      d.invalid.push_back({Integer(a[1]), Integer(a[2]), Integer(a[3]), Integer(a[4]), Integer(a[5])});
    } else {
      Fail("unknown item " + k);
    }
  }
  // The remaining checks concern the description as a whole, so the line number is dropped and the
  // messages name the file themselves. Tile numbers are checked only now because the tiles line
  // may come after the lines that refer to it.
  s_line = 0;
  if (d.name.empty()) Fail(s_desc + ": no dataset NAME");
  if (d.grid == 0) Fail(s_desc + ": no tiles");
  if (!d.hasOrigin) Fail(s_desc + ": no origin");
  for (const Jp2Texture& j : d.jp2) {
    if (j.tile < 0 || j.tile >= d.columns * d.rows) Fail(s_desc + ": jp2-texture of a tile that does not exist");
  }
  for (const Invalid& v : d.invalid) {
    if (v.tile < 0 || v.tile >= d.columns * d.rows) Fail(s_desc + ": invalid cells of a tile that does not exist");
  }
  return d;
}

// Portable grey maps: "P5 W H MAX" then samples (1 byte, or 2 big-endian when MAX > 255).
struct Pgm {
  int w = 0, h = 0, max = 0;
  // One int per sample, wide enough for 16 bits. A colour picture has three samples in a row for
  // each pixel.
  std::vector<int> v;
};
// Reads a binary picture of the wanted kind, P5 with one channel or P6 with three. The header
// fields are read first and tested together, before anything is allocated from them.
Pgm ReadPnm(const std::string& path, const char* magic, int channels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::string m;
  Pgm p;
  in >> m;
  auto skip = [&]() {
    // Skips white space and whole "#" lines, which may stand between any two header fields.
    while (in >> std::ws && in.peek() == '#') {
      std::string c;
      std::getline(in, c);
    }
  };
  skip();
  in >> p.w;
  skip();
  in >> p.h;
  skip();
  in >> p.max;
  // Exactly one byte separates MAX from the samples. Skipping further white space here would
  // swallow samples that happen to have such a value.
  in.get();
  if (m != magic || !in || p.w < 1 || p.h < 1 || p.max < 1 || p.max > 65535 || static_cast<S64>(p.w) * p.h > (1 << 28)) {
    Fail(path + ": not a " + magic + " picture");
  }
  const size_t count = static_cast<size_t>(p.w) * p.h * channels;
  p.v.resize(count);
  for (size_t i = 0; i < count; i++) {
    int a = in.get();
    // Two-byte samples have the high byte first: 0x80 0x10 gives 32784. At the end of the file
    // get() returns -1, and the stream test below fails before that value is stored.
    if (p.max > 255) a = (a << 8) | in.get();
    if (!in) Fail(path + ": ends early");
    p.v[i] = a;
  }
  return p;
}

// Mixes a lattice position and the seed in unsigned arithmetic, where overflow wraps by
// definition. Equal inputs give equal results, so a description produces the same terrain on every
// run.
U32 Hash(S32 x, S32 y, U32 seed) {
  U32 h = static_cast<U32>(x) * 374761393u + static_cast<U32>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Smooth noise from 0 to 1. The four lattice points around the position get values from Hash,
// which are blended with a curve that is level at both ends, so no creases show along the lattice
// lines. At x = 450 with cell 300, tx is 0.5 and sx is 0.5.
double Noise(double x, double y, double cell, U32 seed) {
  const double fx = x / cell, fy = y / cell;
  // floor and not a plain cast, because a cast rounds negative positions towards zero and would
  // make the cells on either side of 0 share one index.
  const S32 ix = static_cast<S32>(std::floor(fx)), iy = static_cast<S32>(std::floor(fy));
  const double tx = fx - ix, ty = fy - iy;
  auto v = [&](S32 a, S32 b) { return (Hash(a, b, seed) & 0xFFFF) / 65535.0; };
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  const double top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
  const double bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Chart Mercator metres of a position.
POINT Mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT m{0, 0};
  nv_DegrToMeter(&p, &m);
  return m;
}

// The heights of every grid point of the dataset, row 0 at the south edge, in eighths of a unit.
struct Field {
  int w = 0, h = 0;
  std::vector<float> z;
  float At(int x, int y) const { return z[static_cast<size_t>(y) * w + x]; }
};

// Fills the field from the heights picture if one is named, otherwise computes it from the terrain
// kind, the shore, the island and the seed. Run cuts the tiles out of this one field, and so
// neighbours agree along their edges.
Field Heights(const Desc& d, double ox, double oy) {
  Field f;
  // Neighbouring tiles share their edge points: two columns with GRID 65 make 129 points, not 130.
  f.w = d.columns * (d.grid - 1) + 1;
  f.h = d.rows * (d.grid - 1) + 1;
  f.z.resize(static_cast<size_t>(f.w) * f.h);
  const double step = d.size / (d.grid - 1);
  if (!d.heights.empty()) {
    const Pgm p = ReadPnm(d.heights, "P5", 1);
    if (p.w != f.w || p.h != f.h || p.max <= 255) {
      Fail(d.heights + ": a 16-bit picture of " + std::to_string(f.w) + " x " + std::to_string(f.h) + " points");
    }
    for (int y = 0; y < f.h; y++) {
      // The picture has north at the top while the field starts in the south, so rows are flipped.
      // A sample of 32768 is height 0 and one count is an eighth: 32784 becomes 2.0.
      for (int x = 0; x < f.w; x++) f.z[static_cast<size_t>(y) * f.w + x] = (p.v[static_cast<size_t>(f.h - 1 - y) * f.w + x] - 32768) / 8.0f;
    }
    return f;
  }
  const double W = d.columns * d.size, H = d.rows * d.size;
  // Shore and island in dataset coordinates.
  const double shoreY = d.hasShore ? Mercator(d.shore, d.lon).y - oy : H * 0.6;
  double is = 0, iw = 0, in = 0, ie = 0;
  if (d.hasIsland) {
    const POINT sw = Mercator(d.island[0], d.island[1]), ne = Mercator(d.island[2], d.island[3]);
    is = sw.y - oy, iw = sw.x - ox, in = ne.y - oy, ie = ne.x - ox;
  } else if (d.terrain == "lake") {
    iw = W * 0.25, ie = W * 0.35, is = H * 0.55, in = H * 0.62;
  } else {
    iw = W * 0.55, ie = W * 0.7, is = shoreY - H * 0.2, in = shoreY - H * 0.17;
  }
  // Lake and coast have an island even when none is described, placed by the fractions above. Flat
  // terrain has none, and the test further down makes an island line without effect there.
  const bool island = d.hasIsland || d.terrain == "lake" || d.terrain == "coast";
  for (int y = 0; y < f.h; y++) {
    for (int x = 0; x < f.w; x++) {
      const double px = x * step, py = y * step;
      const double grain = Noise(px, py, 300, d.seed) - 0.5;
      double z = 0;
      if (d.terrain == "coast") {
        const double dy = py - shoreY;
        if (dy >= 0) {
          // Land rises from 0.5 at the shore and levels off towards the land height. With land 15,
          // a point 900 north of the shore is at about 9.35 before the grain.
          z = std::min(d.land, 0.5 + (d.land - 1) * (1 - std::exp(-dy / 900)) + grain);
        } else {
          // The bottom falls evenly from floor1 at the shore to floor2 at the south edge: halfway
          // between 10 and 20 it is 15 deep. At least 1 is used, so a shore on or below the south
          // edge does not divide by zero.
          const double reach = std::max(shoreY, 1.0);
          z = -(d.floor1 + (d.floor2 - d.floor1) * std::min(1.0, -dy / reach)) + 0.6 * grain;
          if (-dy < 150) z = -d.floor1 * (-dy / 150) + 0.6 * grain;  // the beach slope
        }
      } else if (d.terrain == "lake") {
        // Distance from the centre scaled so that 1 is the shore of an ellipse covering 90 % of
        // the dataset each way.
        const double r = std::hypot((px - W / 2) / (W * 0.45), (py - H / 2) / (H * 0.45));
        if (r < 1) {
          // Deepest in the middle, at floor2. The factor (1 - r) * 8 brings the depth to 0 at the
          // shore and has no effect inside r = 0.875. With floors 10 and 20, r = 0.5 is 17.5 deep
          // before the grain.
          z = -(d.floor1 + (d.floor2 - d.floor1) * (1 - r * r)) * std::min(1.0, (1 - r) * 8) + 0.5 * grain;
        } else {
          z = std::min(d.land, 0.5 + (r - 1) * d.land * 4) + grain;
        }
      }
      if (island && d.terrain != "flat") {
        // Land inside the island's rectangle, sloping into the water around it.
        const double qx = std::max({iw - px, 0.0, px - ie}), qy = std::max({is - py, 0.0, py - in});
        const double outside = std::hypot(qx, qy);
        const double inside = std::min({px - iw, ie - px, py - is, in - py});
        // Inside, the ground climbs 1 for every 30 from the nearest edge, up to 60 % of the land
        // height: 90 inside with land 15 gives 3.5. Outside it drops by floor1 over 250. Taking
        // the larger of this and z means an island only ever raises the ground.
        const double zi = outside > 0 ? 0.5 - outside * d.floor1 / 250 : 0.5 + std::min(d.land * 0.6, inside / 30);
        z = std::max(z, zi + 0.3 * grain);
      }
      z = std::clamp(z, -4000.0, 4000.0);
      // Rounded to the field's eighths: 1.3 is stored as 1.25.
      f.z[static_cast<size_t>(y) * f.w + x] = static_cast<float>(std::round(z * 8) / 8);
    }
  }
  return f;
}

// Height between grid points, with x and y counted in points. Positions beyond the edge take the
// edge's height, which the slope samples in Run need at the border. x0 and y0 stop one short of
// the last point, so x0 + 1 exists and tx becomes 1 there.
double Bilinear(const Field& f, double x, double y) {
  x = std::clamp(x, 0.0, f.w - 1.0);
  y = std::clamp(y, 0.0, f.h - 1.0);
  const int x0 = std::min(static_cast<int>(x), f.w - 2), y0 = std::min(static_cast<int>(y), f.h - 2);
  const double tx = x - x0, ty = y - y0;
  const double a = f.At(x0, y0) + (f.At(x0 + 1, y0) - f.At(x0, y0)) * tx;
  const double b = f.At(x0, y0 + 1) + (f.At(x0 + 1, y0 + 1) - f.At(x0, y0 + 1)) * tx;
  return a + (b - a) * ty;
}

// The texture level of a height: the water level maps to 128.
U8 Level(double z, double zmin, double zmax) {
  // Heights below and above 0 have separate scales, 0 to 127 and 128 to 255. With zmin -20 a
  // height of -5 gives 95, and with zmax 40 a height of 10 gives 160. The tests on zmin and zmax
  // avoid dividing by zero.
  double level;
  if (z < 0) {
    level = zmin < 0 ? (z - zmin) * 127 / -zmin : 0;
  } else {
    level = zmax > 0 ? 128 + z * 127 / zmax : 128;
  }
  return static_cast<U8>(std::clamp(std::lround(level), 0L, 255L));
}

Bytes Jpeg(const std::vector<U8>& grey, int dim, int quality) {
  // Two bytes a pixel plus a fixed 4096 for the headers, which outweigh the pixels in a small
  // picture. The buffer is cut to the real size after compression.
  std::vector<U8> out(static_cast<size_t>(dim) * dim * 2 + 4096);
  JpegParams p{dim, dim, 1, quality, grey.data(), static_cast<U32>(grey.size()), out.data(), static_cast<U32>(out.size()), 0};
  if (!JpegCompress(&p)) Fail("a texture cannot be compressed");
  out.resize(p.outputSize);
  return out;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of OUTDIR: one that exists under the name in any letter case (cards are FAT, where
// "TOPDOWN" and "TopDown" are one folder), else made with the name as given.
std::string Folder(const std::string& outDir, const std::string& name) {
  // With an error code the iterator reports a folder it cannot open by yielding no entries instead
  // of throwing, and the function goes on to create it.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(outDir, error)) {
    const std::string found = entry.path().filename().string();
    if (entry.is_directory() && strcasecmp(found.c_str(), name.c_str()) == 0) return outDir + "/" + found;
  }
  std::filesystem::create_directories(outDir + "/" + name);
  return outDir + "/" + name;
}

void Write(const std::string& path, const Bytes& bytes) {
  if (!terrain::WriteFile(path, bytes)) Fail("cannot write " + path);
  std::printf("file %s %zu\n", path.c_str(), bytes.size());
}

// Builds one dataset: the description, the height field, the tile numbering, then each tile with
// its textures and validity map. The info file comes after the tiles, since it records their
// sizes, height ranges and offsets. The texture links and the photo come last.
int Run(const std::string& descPath, const std::string& outDir) {
  s_desc = descPath;
  const Desc d = Parse(descPath);
  const POINT o = Mercator(d.lat, d.lon);
  const double ox = o.x, oy = o.y;
  const Field f = Heights(d, ox, oy);
  const double step = d.size / (d.grid - 1);
  const int tiles = d.columns * d.rows;
  // The height range of the whole dataset, not of one tile. It sets the grey scale of all height
  // textures, so the same height has the same shade on both sides of a tile edge.
  double zmin = f.z[0], zmax = f.z[0];
  for (float z : f.z) {
    zmin = std::min<double>(zmin, z);
    zmax = std::max<double>(zmax, z);
  }
  std::filesystem::create_directories(outDir);
  const std::string tileDir = Folder(outDir, "3D");
  // Tile numbers: row by row from the south, or supertile by supertile.
  std::vector<std::pair<int, int>> cells;  // (column, row) of each tile number
  std::vector<terrain::SupertileRecord> supers;
  std::vector<int> superOf;
  if (d.stCols > 0) {
    // Rounded up, so 5 columns in supertiles of 2 make 3, the last one narrower.
    const int sc = (d.columns + d.stCols - 1) / d.stCols, sr = (d.rows + d.stRows - 1) / d.stRows;
    if (sc * sr > 4096) Fail("more than 4096 supertiles");
    for (int y = 0; y < sr; y++) {
      for (int x = 0; x < sc; x++) {
        terrain::SupertileRecord s;
        s.first = static_cast<S32>(cells.size());
        // The tiles of a supertile get consecutive numbers, as its record holds only a first
        // number and a count. With 4 x 2 tiles in supertiles of 2 x 2, tiles 0 to 3 are the
        // western block and tile 4 is column 2, row 0.
        for (int r = y * d.stRows; r < std::min(d.rows, (y + 1) * d.stRows); r++) {
          for (int c = x * d.stCols; c < std::min(d.columns, (x + 1) * d.stCols); c++) {
            cells.push_back({c, r});
            superOf.push_back(static_cast<int>(supers.size()));
          }
        }
        s.count = static_cast<U16>(cells.size() - s.first);
        char name[16];
        std::snprintf(name, sizeof name, "S%04d", static_cast<int>(supers.size()));
        s.name = name;
        s.xMin = x * d.stCols * d.size;
        s.yMin = y * d.stRows * d.size;
        s.xMax = std::min(d.columns, (x + 1) * d.stCols) * d.size;
        s.yMax = std::min(d.rows, (y + 1) * d.stRows) * d.size;
        // Starts with the limits reversed, so the first tile of the supertile sets both.
        s.minZ = 1e30f, s.maxZ = -1e30f;
        supers.push_back(s);
      }
    }
  } else {
    for (int r = 0; r < d.rows; r++) {
      for (int c = 0; c < d.columns; c++) cells.push_back({c, r});
    }
  }
  // Whole-dataset texture pictures, cut per tile.
  Pgm texHeights, texShade;
  const int pw = d.columns * d.dim, ph = d.rows * d.dim;
  if (!d.textureHeights.empty()) texHeights = ReadPnm(d.textureHeights, "P5", 1);
  if (!d.textureShade.empty()) texShade = ReadPnm(d.textureShade, "P5", 1);
  for (const Pgm* p : {&texHeights, &texShade}) {
    if (!p->v.empty() && (p->w != pw || p->h != ph || p->max > 255)) Fail("texture pictures must be 8-bit " + std::to_string(pw) + " x " + std::to_string(ph));
  }
  std::printf("dataset %s origin %.17g %.17g extents %.17g %.17g %.17g %.17g tiles %d resolution %.17g\n", d.name.c_str(), ox, oy,
              ox, oy, ox + d.columns * d.size, oy + d.rows * d.size, tiles, step);
  std::vector<terrain::TileRecord> records;
  std::vector<terrain::TileFileEntry> entries(static_cast<size_t>(tiles));
  std::vector<Bytes> superBytes(supers.size());
  std::vector<bool> aboveWater(static_cast<size_t>(tiles));
  // Unit vector towards the light, from the south-east since y grows northwards. Level ground
  // comes out at 0.57735 * 255, grey level 147.
  const double light[3] = {0.57735, -0.57735, 0.57735};
  for (int t = 0; t < tiles; t++) {
    const int c = cells[t].first, r = cells[t].second;
    terrain::HeightGrid g;
    g.n = d.grid;
    g.z.resize(static_cast<size_t>(d.grid) * d.grid);
    for (int y = 0; y < d.grid; y++) {
      for (int x = 0; x < d.grid; x++) g.z[static_cast<size_t>(y) * d.grid + x] = f.At(c * (d.grid - 1) + x, r * (d.grid - 1) + y);
    }
    terrain::BuildOptions opt;
    opt.blockSize = d.blockSize;
    opt.normals = d.normals;
    opt.stages = d.stages;
    opt.cell = step;
    terrain::BuiltTile built;
    // Failures of the builder are turned into a Failure here to add the tile number, which the
    // handler in main could not know.
    try {
      built = terrain::BuildTile(g, opt);
    } catch (const std::exception& e) {
      Fail(std::string("tile ") + std::to_string(t) + ": " + e.what());
    }
    const int blocks = static_cast<int>(built.data.blocks.size());
    if (blocks > (d.blocks == terrain::BlockKind::Fixed ? 1024 : 1023)) {
      Fail("tile " + std::to_string(t) + " needs " + std::to_string(blocks) + " blocks: more than a tile holds (larger blocks?)");
    }
    terrain::TileData& td = built.data;
    if (d.hasWater) {
      td.water = true;
      // Water heights are stored in sixteenths: a level of 2.5 becomes 40.
      for (S32& w : td.cornerWater) w = static_cast<S32>(std::lround(d.water * 16));
    }
    if (d.textures) {
      std::vector<U8> hm(static_cast<size_t>(d.dim) * d.dim), sh(hm.size());
      for (int j = 0; j < d.dim; j++) {
        for (int i = 0; i < d.dim; i++) {
          const size_t at = static_cast<size_t>(j) * d.dim + i;  // row 0 at the south edge
          // Texture rows run from the south but picture rows from the north. With 2 rows and DIM
          // 512, the first texture row of a southern tile is picture row 1023, the last one.
          const int px = c * d.dim + i, py = (d.rows - 1 - r) * d.dim + (d.dim - 1 - j);
          // The centre of the pixel, converted from dataset distance to grid points as Bilinear
          // expects them.
          const double gx = (c * d.size + (i + 0.5) * d.size / d.dim) / step;
          const double gy = (r * d.size + (j + 0.5) * d.size / d.dim) / step;
          const double water = d.hasWater ? d.water : 0;
          // Heights and limits are all taken relative to the water level, because Level puts its
          // 128 at 0.
          hm[at] = texHeights.v.empty() ? Level(Bilinear(f, gx, gy) - water, zmin - water, zmax - water)
                                        : static_cast<U8>(texHeights.v[static_cast<size_t>(py) * pw + px]);
          if (texShade.v.empty()) {
            // Slope across one grid step, measured half a step to each side of the pixel.
            const double dx = (Bilinear(f, gx + 0.5, gy) - Bilinear(f, gx - 0.5, gy)) / step;
            const double dy = (Bilinear(f, gx, gy + 0.5) - Bilinear(f, gx, gy - 0.5)) / step;
            const double n = std::sqrt(dx * dx + dy * dy + 1);
            const double lit = (-dx * light[0] - dy * light[1] + light[2]) / n;
            sh[at] = static_cast<U8>(std::clamp(std::lround(lit * 255), 0L, 255L));
          } else {
            sh[at] = static_cast<U8>(texShade.v[static_cast<size_t>(py) * pw + px]);
          }
        }
      }
      td.height = Jpeg(hm, d.dim, d.quality);
      td.shade = Jpeg(sh, d.dim, d.quality);
      td.header.height = {0, 0, static_cast<U16>(d.dim), DAM_CODEC_JPEG};
      td.header.shade = {0, 0, static_cast<U16>(d.dim), DAM_CODEC_JPEG};
      td.header.heightMinZ = static_cast<float>(zmin);
      td.header.heightMaxZ = static_cast<float>(zmax);
    }
    // Runs after the generated textures, so a JPEG 2000 file replaces the JPEG for that tile. It
    // also works with "textures none", which is why the height range is set again below.
    for (const Jp2Texture& j : d.jp2) {
      if (j.tile != t) continue;
      int w = 0, h = 0;
      Bytes stream = ReadAll(j.file);
      // Decoded only to check the image and learn its size. The tile stores the file's own bytes.
      if (!Jp2_DecodeImage(stream.data(), static_cast<U32>(stream.size()), &w, &h) || w != h) Fail(j.file + ": not a square JPEG 2000 image");
      Jp2_GetImage(nullptr, 1, 0, 0);  // ends the decoder
      (j.height ? td.height : td.shade) = stream;
      (j.height ? td.header.height : td.header.shade) = {0, 0, static_cast<U16>(w), DAM_CODEC_JP2};
      if (j.height) td.header.heightMinZ = static_cast<float>(zmin), td.header.heightMaxZ = static_cast<float>(zmax);
    }
    bool anyInvalid = false;
    // One bit a cell, 1 for valid, so everything starts valid and the rectangles clear bits.
    std::vector<U8> bitmap(static_cast<size_t>(d.grid - 1) * (d.grid - 1) / 8 + 1, 0xFF);
    bitmap.resize(static_cast<size_t>(d.grid - 1) * (d.grid - 1) / 8);
    for (const Invalid& v : d.invalid) {
      if (v.tile != t) continue;
      for (int rr = std::max(0, v.r0); rr <= std::min(d.grid - 2, v.r1); rr++) {
        for (int cc = std::max(0, v.c0); cc <= std::min(d.grid - 2, v.c1); cc++) {
          const size_t bit = static_cast<size_t>(d.grid - 1) * rr + cc;
          // The first cell is the highest bit of a byte: cell 10 clears 0x20 in byte 1. The size
          // test matters for GRID 3, whose 4 cells do not make a whole byte.
          if (bit / 8 < bitmap.size()) bitmap[bit / 8] &= static_cast<U8>(~(0x80 >> (bit & 7)));
          anyInvalid = true;
        }
      }
    }
    if (anyInvalid) {
      // compressBound gives the largest size the result can have. compress2 then puts the real
      // size into length, and the second resize cuts the buffer to it.
      uLongf length = compressBound(bitmap.size());
      td.validity.resize(length);
      compress2(td.validity.data(), &length, bitmap.data(), bitmap.size(), 9);
      td.validity.resize(length);
    }
    const Bytes file = terrain::TileFileBytes(td, d.blocks);
    char name[16];
    std::snprintf(name, sizeof name, "T%05d", t);
    terrain::TileRecord rec;
    rec.name = name;
    // Tile extents are relative to the dataset's south-west corner. The info header further down
    // holds the chart metres.
    rec.xMin = c * d.size;
    rec.yMin = r * d.size;
    rec.xMax = rec.xMin + d.size;
    rec.yMax = rec.yMin + d.size;
    rec.minZ = static_cast<float>(td.header.minZ);
    rec.maxZ = static_cast<float>(td.header.maxZ);
    rec.step = step;
    rec.grid = static_cast<U16>(d.grid);
    rec.stages = static_cast<U16>(td.stages.size());
    rec.dataSize = static_cast<S32>(file.size());
    records.push_back(rec);
    // Remembered for the photo links below: a tile with no point above the water gets none.
    aboveWater[t] = td.header.maxZ > (d.hasWater ? d.water : 0);
    std::printf("tile %d %s %.17g %.17g %.17g %.17g zmin %.9g zmax %.9g levels %d blocks %d %d stages %zu bytes %zu\n", t, name,
                rec.xMin, rec.yMin, rec.xMax, rec.yMax, rec.minZ, rec.maxZ, built.levels, td.header.blocks0, td.header.blocks1,
                td.stages.size(), file.size());
    if (d.stCols > 0) {
      const int s = superOf[t];
      // The offset is the size of the supertile so far, so it must be taken before the tile's
      // bytes are appended.
      entries[t] = terrain::TileFileEntry{static_cast<U16>(s), static_cast<U32>(superBytes[s].size())};
      superBytes[s].insert(superBytes[s].end(), file.begin(), file.end());
      supers[s].minZ = std::min(supers[s].minZ, rec.minZ);
      supers[s].maxZ = std::max(supers[s].maxZ, rec.maxZ);
    } else {
      Write(tileDir + "/" + name + ".dam", file);
    }
  }
  for (size_t s = 0; s < supers.size(); s++) Write(tileDir + "/" + supers[s].name + ".tdm", superBytes[s]);
  terrain::InfoHeader h;
  h.xMin = ox, h.yMin = oy, h.xMax = ox + d.columns * d.size, h.yMax = oy + d.rows * d.size;
  h.originX = ox, h.originY = oy;
  h.minZ = static_cast<float>(zmin), h.maxZ = static_cast<float>(zmax);
  h.resolution = step;
  if (d.stCols > 0) {
    h.supertileColumns = static_cast<U16>((d.columns + d.stCols - 1) / d.stCols);
    h.supertileRows = static_cast<U16>((d.rows + d.stRows - 1) / d.stRows);
  }
  Write(outDir + "/" + d.name + ".DDS", terrain::InfoFile(h, records, entries, supers));
  // The texture links, and the photo they name.
  const std::string d2t = outDir + "/" + d.name + ".D2T";
  // Two resolution levels with an entry for each tile. The file is made even when there is no
  // photo.
  if (!DamTxl_CreateIndexFile(d2t.c_str(), 2, tiles)) Fail("cannot write " + d2t);
  if (d.hasPhoto) {
    const int w = d.columns * 512, hh = d.rows * 512;
    std::vector<U8> rgb;
    if (!d.photoFile.empty()) {
      const Pgm p = ReadPnm(d.photoFile, "P6", 3);
      if (p.w != w || p.h != hh || p.max > 255) Fail(d.photoFile + ": an 8-bit picture of " + std::to_string(w) + " x " + std::to_string(hh));
      rgb.assign(p.v.begin(), p.v.end());
    } else {
      rgb = TEST_IMG_Synth(w, hh, d.seed);
    }
    const Bytes tpg = TEST_TPG_Write(rgb, static_cast<U32>(w), static_cast<U32>(hh), TEST_TPG_OPTIONS{});
    if (tpg.empty()) Fail("the photo cannot be compressed");
    Write(Folder(outDir, "TopDown") + "/" + d.photo + ".tpg", tpg);
    DamTxlMgr m{};
    if (!DamTxl_OpenTxlMgr(&m, d2t.c_str(), 1)) Fail("cannot write " + d2t);
    for (int t = 0; t < tiles; t++) {
      if (!aboveWater[t]) continue;
      DamTxlEntry e{};
      std::memcpy(e.name, d.photo.data(), d.photo.size());
      // The photo has 512 pixels a tile and north at the top, so the row is flipped: with 3 rows,
      // a tile of row 0 starts at pixel row 1024. Both levels get the same rectangle.
      e.left = cells[t].first * 512;
      e.top = (d.rows - 1 - cells[t].second) * 512;
      e.width = e.height = 512;
      DamTxl_UpdateEntry(&m, 1, t, &e);
      DamTxl_UpdateEntry(&m, 2, t, &e);
    }
    DamTxl_CloseTxlMgr(&m);
  }
  // The link manager has been closed by now, so the size printed is that of the finished file.
  std::printf("file %s %ju\n", d2t.c_str(), static_cast<uintmax_t>(std::filesystem::file_size(d2t)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Host paths: the board folder is the host's root.
  setenv("TOLVIN_BOARD", "/", 1);
  // Arguments come in pairs after the program name, so argc has to be odd.
  if (argc < 3 || argc % 2 != 1) {
    std::fprintf(stderr, "usage: terrgen DESC OUTDIR [DESC OUTDIR ...]\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; i += 2) {
    s_line = 0;
    try {
      // Made absolute because the board folder is the host's root. The description's path is used
      // as given.
      const std::string out = std::filesystem::absolute(argv[i + 1]).lexically_normal().string();
      if (Run(argv[i], out) != 0) status = 1;
    } catch (const Failure& f) {
      std::fprintf(stderr, "terrgen: %s\n", f.text.c_str());
      status = 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "terrgen: %s\n", e.what());
      status = 1;
    }
  }
  return status;
}
