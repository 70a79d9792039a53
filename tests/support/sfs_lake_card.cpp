// Fishing-area prediction card generator.

#include "support/sfs_lake_card.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "fishing/sfs_utm.h"

namespace {

// Generates fishing-area cards from nothing but a lake description. The bowl step computes a depth
// field and derives a record for each water cell; those records become a delta-coded cell file,
// which is compressed behind a small header into the archive. The lake writer puts the archive
// beside the grid text, species text and previews, and the card writer repeats that for each lake
// and adds the list. Numbers go out low byte first, except in the PNG, which needs big-endian
// ones.
void put16(std::vector<U8>& v, unsigned x) {
  v.push_back(static_cast<U8>(x));
  v.push_back(static_cast<U8>(x >> 8));
}
void put32(std::vector<U8>& v, unsigned x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
void putBE32(std::vector<U8>& v, unsigned x) {
  v.push_back(static_cast<U8>(x >> 24));
  v.push_back(static_cast<U8>(x >> 16));
  v.push_back(static_cast<U8>(x >> 8));
  v.push_back(static_cast<U8>(x));
}

// The limits are inclusive: 25 feet is class 1, 25.1 is class 2, and anything above 500 is class
// 6.
unsigned distClass(double feet) {
  if (feet <= 25) return 1;
  if (feet <= 50) return 2;
  if (feet <= 100) return 3;
  if (feet <= 250) return 4;
  if (feet <= 500) return 5;
  return 6;
}

}  // namespace

// Works in two passes, because slope, aspect and curvature of a cell need the finished depths of
// its neighbours. Existing cells are replaced, and the new ones come out in ascending index order,
// which the cell file writer relies on.
void SFSCARD_vBowl(SFSCARD_LAKE* pLake, int maxDepthFeet) {
  const int w = pLake->width, h = pLake->height;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  // The floor of 1 keeps tiny grids from dividing by almost nothing. A 40 by 30 grid gets radii of
  // 16.8 and 12.6 cells around column 19.5, row 14.5.
  const double rx = std::max(1.0, w * 0.42), ry = std::max(1.0, h * 0.42);
  // Metres to feet, so a 5 metre cell is about 16.4 feet wide.
  const double feetPerCell = pLake->cellSize * 3.28084;
  // Height field: depth in feet (0 = land). Row 0 is the northernmost.
  std::vector<double> depth(static_cast<size_t>(w) * h, 0.0);
  // On the 40 by 30 grid the tip lies at 17.65 and the tongue is 1.344 cells to either side, so
  // columns 19 and 20 become land from row 18 southward.
  const double pointX = cx, pointTipY = cy + ry * 0.25;  // the point reaches north from the south shore
  const double coveX = cx + rx * 1.15, coveY = cy;        // the cove opens to the east
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const double dx = (c - cx) / rx, dy = (r - cy) / ry;
      double d2 = dx * dx + dy * dy;
      const double covd = std::hypot((c - coveX) / (rx * 0.35), (r - coveY) / (ry * 0.3));
      double dep = 0;
      // A paraboloid: full depth at the centre, 0 at the rim. Halfway out d2 is 0.25, which gives
      // 30 of 40 feet.
      if (d2 < 1) dep = maxDepthFeet * (1 - d2);
      // Taking the larger depth lets the cove extend the bowl without making any of it shallower;
      // the cove reaches at most a quarter of the full depth.
      if (covd < 1) dep = std::max(dep, maxDepthFeet * 0.25 * (1 - covd * covd));
      // The point: land along a narrow tongue from the south shore.
      if (std::fabs(c - pointX) < std::max(1.0, rx * 0.08) && r > pointTipY) dep = 0;
      depth[static_cast<size_t>(r) * w + c] = dep;
    }
  }
  // Clamping makes a cell on the grid's edge stand in for its own missing neighbour, so the
  // differences below need no special case.
  auto at = [&](int r, int c) {
    r = std::clamp(r, 0, h - 1);
    c = std::clamp(c, 0, w - 1);
    return depth[static_cast<size_t>(r) * w + c];
  };
  // Distance (cells) to the bowl's shore along its radius, and to the point's tongue.
  auto shoreCells = [&](int r, int c) {
    const double dx = (c - cx) / rx, dy = (r - cy) / ry;
    // Negative outside the bowl, as for cove cells; the final max turns that into 0, the nearest
    // class.
    const double toRim = (1 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
    const double toPoint = r > pointTipY ? std::fabs(c - pointX) : std::hypot(c - pointX, r - pointTipY);
    return std::max(0.0, std::min(toRim, toPoint));
  };
  pLake->cells.clear();
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const double dep = depth[static_cast<size_t>(r) * w + c];
      // Land gets no record, and the index gaps this leaves are what the delta coding has to
      // bridge.
      if (dep <= 0) continue;
      CSfsData d{};
      // Rounds to whole feet, so a water cell shallower than half a foot is still recorded, with
      // depth 0.
      d.depth = static_cast<U16>(std::lround(dep));
      // Gradient: east and north components of the rise of the bottom (depth decreasing).
      const double gE = (at(r, c - 1) - at(r, c + 1)) / 2, gN = (at(r + 1, c) - at(r - 1, c)) / 2;
      // The halved two-cell differences are feet per cell; dividing by the cell width gives rise
      // over run. One foot per 5 metre cell is about 0.061, which falls in class 3.
      const double slope = std::hypot(gE, gN) / feetPerCell;
      d.slope = slope < 0.02 ? 1 : slope < 0.05 ? 2 : slope < 0.1 ? 3 : slope < 0.2 ? 4 : 5;
      // A level bottom faces nowhere, so it gets 0 rather than whatever direction atan2 would
      // report for two zeros.
      if (std::hypot(gE, gN) < 1e-9) {
        d.aspect = 0;
      } else {
        // The direction the slope faces (down the slope): 1 N ... 8 NW.
        const double bearing = std::fmod(std::atan2(-gE, -gN) * 180 / M_PI + 360 + 22.5, 360);
        d.aspect = static_cast<unsigned>(bearing / 45) + 1;
      }
      // Sum of the four neighbours' depths less four times the cell's own: positive on a hump,
      // negative in a hollow. Inside the default 40 by 30 bowl it is about -0.8, within the dead
      // band of 2, so plan stays 1 there and other values come up near shores. The column parity
      // then picks between the two codes of each kind.
      const double curv = at(r - 1, c) + at(r + 1, c) + at(r, c - 1) + at(r, c + 1) - 4 * dep;
      d.plan = curv > 2 ? 2 + (c % 2) : curv < -2 ? 4 + (c % 2) : 1;
      d.prof = d.slope >= 4 ? 4 + (r % 2) : d.slope == 3 ? 2 + (r % 2) : 1;
      // The cove overlaps the bowl; cells in both count as bowl, so only the part beyond the rim
      // becomes region 3.
      const bool inCove = std::hypot((c - coveX) / (rx * 0.35), (r - coveY) / (ry * 0.3)) < 1 &&
                          ((c - cx) / rx) * ((c - cx) / rx) + ((r - cy) / ry) * ((r - cy) / ry) >= 1;
      d.region = inCove ? 3 : 1;
      // South, southeast and southwest slopes get the highest exposure, due north the lowest, and
      // the rest, level cells included, the middle one.
      const unsigned exposure = d.aspect == 5 || d.aspect == 4 || d.aspect == 6 ? 3 : d.aspect == 1 ? 1 : 2;
      d.springMorning = d.springMidday = d.springAfternoon = exposure;
      d.summerMorning = d.summerMidday = d.summerAfternoon = exposure;
      d.autumnMorning = d.autumnMidday = d.autumnAfternoon = exposure;
      d.shorelineDist = distClass(shoreCells(r, c) * feetPerCell);
      d.pointsDist = distClass(std::hypot(c - pointX, r - pointTipY) * feetPerCell);
      d.covesDist = inCove ? 1 : distClass(std::hypot(c - coveX, r - coveY) * feetPerCell);
      // An estimate from depth, not a measured distance. With the default sizes, a cell 30 of 40
      // feet deep comes to about 69 feet from the deep (class 3) and 207 from the shallows (class
      // 4). A maximum depth of 0 leaves only land, so the division is never reached with it.
      d.deepDist = distClass((maxDepthFeet - dep) / maxDepthFeet * rx * feetPerCell);
      d.shallowDist = distClass(dep / maxDepthFeet * rx * feetPerCell);
      // These features have no geometry of their own here: a cell either has the trait and gets 1,
      // or gets 9.
      d.dropoffDist = d.ledgesDist = d.sharpslopeDist = d.prof >= 4 ? 1 : 9;
      d.insidebendsDist = d.plan >= 4 ? 1 : 9;
      d.boatrampDist = d.vegetationDist = d.inletsDist = 9;
      d.mainlakeDist = inCove ? 4 : 1;
      pLake->cells.push_back({static_cast<unsigned>(r * w + c), d});
    }
  }
}

// Cells must be in ascending index order, because the unsigned difference would wrap on a step
// backwards. The first distance is counted from index 0.
std::vector<U8> SFSCARD_CellFile(const std::vector<SFSCARD_CELL>& cells) {
  std::vector<U8> out;
  unsigned previous = 0;
  bool first = true;
  for (const SFSCARD_CELL& cell : cells) {
    const unsigned distance = first ? cell.index : cell.index - previous;
    CSfsData d = cell.data;
    U8 bytes[SFS_CELL_BYTES];
    // A distance too large for the 16-bit delta travels in a record of its own, and the cell after
    // it then adds 0. Going from cell 3 to 70003 writes an escape for 70000 followed by the real
    // record.
    if (distance >= SFS_ESCAPE_DELTA) {
      SFS_vWriteCell(SFS_EscapeCell(distance), bytes);
      out.insert(out.end(), bytes, bytes + SFS_CELL_BYTES);
      d.delta = 0;
    } else {
      d.delta = static_cast<U16>(distance);
    }
    SFS_vWriteCell(d, bytes);
    out.insert(out.end(), bytes, bytes + SFS_CELL_BYTES);
    previous = cell.index;
    first = false;
  }
  return out;
}

std::vector<U8> SFSCARD_Archive(const std::vector<U8>& cellFile, int width, int height) {
  // The buffer starts at zlib's worst-case size; compress2 sets size to the bytes really used, and
  // the resize drops the rest so the header's first field is exact.
  uLongf size = compressBound(static_cast<uLong>(cellFile.size()));
  std::vector<U8> z(size);
  if (compress2(z.data(), &size, cellFile.data(), static_cast<uLong>(cellFile.size()), 6) != Z_OK)
    throw std::runtime_error("compress2");
  z.resize(size);
  std::vector<U8> out;
  // The header is 12 bytes: two 32-bit sizes, then width and height, of which only the low 16 bits
  // are kept.
  put32(out, static_cast<unsigned>(z.size()));
  put32(out, static_cast<unsigned>(cellFile.size()));
  put16(out, static_cast<unsigned>(width) & 0xFFFF);
  put16(out, static_cast<unsigned>(height) & 0xFFFF);
  out.insert(out.end(), z.begin(), z.end());
  return out;
}

std::string SFSCARD_GridText(const SFSCARD_LAKE& l) {
  char text[512];
  // The temporary string behind c_str() lives until the end of this call, so the text must be used
  // within it. Zone 0 selects the line without a zone.
  std::snprintf(text, sizeof text,
                "g_numberRows,%d\r\ng_numberCols,%d\r\ng_xllCenter,%ld\r\ng_yllCenter,%ld\r\ng_cellSize,%d\r\n"
                "g_projeciton,%s\r\n",
                l.height, l.width, l.xll, l.yll, l.cellSize,
                l.zone != 0 ? ("+proj=utm +zone=" + std::to_string(l.zone) + " +datum=WGS84").c_str()
                            : "+proj=merc +datum=WGS84");
  return text;
}

// Each c1 or c2 string holds twelve comma-separated numbers. The entries vary on purpose in shape:
// a condition with a message and two criteria, one with only a depth change, and species with one
// or two times of day.
std::string SFSCARD_DefaultFishXml() {
  return "<?xml version=\"1.0\"?>\n"
         "<fish>\n"
         " <species name=\"Largemouth Bass\">\n"
         "  <season name=\"Summer\">\n"
         "   <time_of_day name=\"Morning\">\n"
         "    <condition name=\"none\">\n"
         "     <str name=\"message\">Bass hold on the point at dawn</str>\n"
         "     <str name=\"c1\">4,12,1,5,1,5,1,5,6,3,0,9</str>\n"
         "     <str name=\"c2\">12,30,1,9,4,5,1,5,99,0,0,9</str>\n"
         "    </condition>\n"
         "    <condition name=\"Cold Front\"><str name=\"changeInDepth\">5</str></condition>\n"
         "   </time_of_day>\n"
         "   <time_of_day name=\"Midday\">\n"
         "    <condition name=\"none\"><str name=\"c1\">15,40,1,9,1,9,1,9,99,0,0,9</str></condition>\n"
         "   </time_of_day>\n"
         "  </season>\n"
         " </species>\n"
         " <species name=\"Crappie\">\n"
         "  <season name=\"Spring\">\n"
         "   <time_of_day name=\"Afternoon\">\n"
         "    <condition name=\"none\"><str name=\"c1\">2,10,1,9,1,9,1,9,10,2,3,4</str></condition>\n"
         "   </time_of_day>\n"
         "  </season>\n"
         " </species>\n"
         "</fish>\n";
}

// Multiplying by the odd number 37 gives all 256 indices a different red, so a colour identifies
// its index. Index 1 is red 37, green 244, blue 77.
void SFSCARD_vPaletteColour(unsigned index, U8* pRed, U8* pGreen, U8* pBlue) {
  *pRed = static_cast<U8>(index * 37 % 256);
  *pGreen = static_cast<U8>(255 - index * 11 % 256);
  *pBlue = static_cast<U8>(64 + index * 13 % 192);
}

// Only the size shapes the picture: 0 outside an ellipse, rising from 1 at its rim to 15 at the
// centre. Staying within 15 lets the same indices serve a 4-bit bitmap.
std::vector<U8> SFSCARD_PreviewIndices(int width, int height) {
  std::vector<U8> v(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = (x - width / 2.0) / (width * 0.45), dy = (y - height / 2.0) / (height * 0.45);
      const double d2 = dx * dx + dy * dy;
      v[static_cast<size_t>(y) * width + x] = d2 >= 1 ? 0 : static_cast<U8>(1 + (1 - d2) * 14);
    }
  return v;
}

std::vector<U8> SFSCARD_Bmp(int width, int height, int bits, const std::vector<U8>& indices) {
  const unsigned paletteEntries = bits == 8 ? 256 : bits == 4 ? 16 : 0;
  // Rows are padded to whole 32-bit words. At width 13 that makes 8 bytes for 4 bits, 16 for 8
  // bits and 40 for 24 bits.
  const unsigned stride = (static_cast<unsigned>(width) * bits + 31) / 32 * 4;
  // File header, info header, then four bytes per palette entry: 1078 for 8 bits, 118 for 4 bits,
  // 54 for 24 bits.
  const unsigned offset = 14 + 40 + paletteEntries * 4;
  const unsigned imageBytes = stride * static_cast<unsigned>(height);
  std::vector<U8> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + imageBytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<unsigned>(width));
  // A positive height means the bottom row is stored first, so row 0 of the indices is the bottom
  // of the picture.
  put32(out, static_cast<unsigned>(height));
  put16(out, 1);
  put16(out, static_cast<unsigned>(bits));
  put32(out, 0);
  put32(out, imageBytes);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, paletteEntries);
  put32(out, 0);
  for (unsigned i = 0; i < paletteEntries; ++i) {
    U8 r, g, b;
    SFSCARD_vPaletteColour(i, &r, &g, &b);
    // Palette entries are stored blue, green, red and a zero byte, as are the 24-bit pixels below
    // without the zero.
    out.insert(out.end(), {b, g, r, 0});
  }
  for (int y = 0; y < height; ++y) {
    std::vector<U8> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const U8 index = indices[static_cast<size_t>(y) * width + x];
      if (bits == 8) {
        row[x] = index;
      } else if (bits == 4) {
        // The left pixel of a pair takes the high half of the byte; the OR keeps it when the right
        // pixel is added.
        row[x / 2] = static_cast<U8>(row[x / 2] | (x % 2 == 0 ? (index & 0xF) << 4 : index & 0xF));
      } else {
        U8 r, g, b;
        SFSCARD_vPaletteColour(index, &r, &g, &b);
        row[3 * x] = b;
        row[3 * x + 1] = g;
        row[3 * x + 2] = r;
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::vector<U8> SFSCARD_Png(int width, int height) {
  // The checksum covers the chunk's type and data but not its length, so the two are joined in
  // body first.
  auto chunk = [](std::vector<U8>& out, const char* type, const std::vector<U8>& data) {
    putBE32(out, static_cast<unsigned>(data.size()));
    std::vector<U8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBE32(out, static_cast<unsigned>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  std::vector<U8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<U8> ihdr;
  putBE32(ihdr, static_cast<unsigned>(width));
  putBE32(ihdr, static_cast<unsigned>(height));
  // Eight bits per channel, truecolour, default compression and filtering, no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", ihdr);
  std::vector<U8> raw;
  for (int y = 0; y < height; ++y) {
    // Every PNG row starts with a filter byte; 0 means the row is stored unfiltered.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.insert(raw.end(), {static_cast<U8>(x * 2), 96, static_cast<U8>(y * 2)});
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<U8> z(size);
  compress2(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  z.resize(size);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

void SFSCARD_vWriteFile(const std::string& hostPath, const std::vector<U8>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  std::ofstream f(hostPath, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Throwing here stops a test at the failed write instead of letting it go on with an incomplete
  // card.
  if (!f) throw std::runtime_error("cannot write " + hostPath);
}

void SFSCARD_vWriteFile(const std::string& hostPath, const std::string& text) {
  SFSCARD_vWriteFile(hostPath, std::vector<U8>(text.begin(), text.end()));
}

void SFSCARD_vWriteLake(const std::string& hostDir, const SFSCARD_LAKE& lake) {
  const std::string dir = hostDir + "/" + lake.folder;
  std::filesystem::create_directories(dir);
  SFSCARD_vWriteFile(dir + "/data.qb", SFSCARD_Archive(SFSCARD_CellFile(lake.cells), lake.width, lake.height));
  SFSCARD_vWriteFile(dir + "/grid.txt", SFSCARD_GridText(lake));
  SFSCARD_vWriteFile(dir + "/fish.xml", lake.fishXml.empty() ? SFSCARD_DefaultFishXml() : lake.fishXml);
  // With previews switched off nothing is deleted, so a file from an earlier write into the same
  // folder stays.
  if (lake.previewBits != 0)
    SFSCARD_vWriteFile(dir + "/preview.bmp",
                       SFSCARD_Bmp(lake.previewWidth, lake.previewHeight, lake.previewBits,
                                   SFSCARD_PreviewIndices(lake.previewWidth, lake.previewHeight)));
  if (lake.writePng) SFSCARD_vWriteFile(dir + "/preview.png", SFSCARD_Png(16, 12));
}

void SFSCARD_vWriteCard(const std::string& hostCardDir, const std::vector<SFSCARD_LAKE>& lakes) {
  const std::string dir = hostCardDir + "/lakes";
  std::filesystem::create_directories(dir);
  std::string list;
  std::vector<SFSCARD_LAKE> sorted = lakes;
  // Sorting a copy makes the list order depend on folder names alone, not on the caller's order.
  std::sort(sorted.begin(), sorted.end(), [](const SFSCARD_LAKE& a, const SFSCARD_LAKE& b) { return a.folder < b.folder; });
  for (const SFSCARD_LAKE& l : sorted) {
    double lat1, lon1, lat3, lon3;
    // Only the lower-left and upper-right corners are converted. The line pairs their values into
    // four corners, longitude first: lower left, lower right, upper right, upper left. The default
    // lake spans 470000 to 470200 east and 5120000 to 5120150 north.
    ConvertUTMtoLatLonDouble(static_cast<double>(l.xll), static_cast<double>(l.yll), &lat1, &lon1, l.zone);
    ConvertUTMtoLatLonDouble(static_cast<double>(l.xll + static_cast<long>(l.width) * l.cellSize),
                             static_cast<double>(l.yll + static_cast<long>(l.height) * l.cellSize), &lat3, &lon3, l.zone);
    char line[512];
    std::snprintf(line, sizeof line, "%s|%.9f|%.9f|%.9f|%.9f|%.9f|%.9f|%.9f|%.9f\r\n", l.name.c_str(), lon1, lat1, lon3,
                  lat1, lon3, lat3, lon1, lat3);
    list += line;
    SFSCARD_vWriteLake(dir, l);
  }
  SFSCARD_vWriteFile(dir + "/lakelist.txt", list);
  // The explicit length of 8 keeps the zero byte and the one after it.
  SFSCARD_vWriteFile(dir + "/qsyvbp.bin", std::string("QSYVBP\0\1", 8));
}
