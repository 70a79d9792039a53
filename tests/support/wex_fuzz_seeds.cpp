// Seeds of fuzz_wex_file: small files of every block kind, plain and compressed, with short
// headers, segment files, and both forms of text definitions and vector options.
#include "support/wex_fuzz_seeds.h"

#include <algorithm>
#include <cstring>

namespace {

// s_Files replaces the two %...% marks, so their spelling must match there. %TEXTBLOCK% has no
// line end of its own: its replacement brings one, or is empty and leaves no blank line. The value
// -9000000000 lies below the 32-bit range, and 0.125 has an exact binary form.
const char* const BASE =
    "header software=1.2.3.4 build=7000 part=12.3 buildtext=\"B7\" engrev=\"E1\" partname=\"Seed\"\n"
    "theme Day\n"
    "colour 0 0x102030\n"
    "colour 1 0xFF8040\n"
    "icon 0 \"rk/kr\" 1 -1\n"
    "icon 1 \"ggg/g.g\" 0 0\n"
    "text 0 font=3 colour=1 bg=0 outline=0,2 box=1,2,1,50 type=1 just=1 upper=1 hoff=-2 voff=3 minlevel=4\n"
    "endtheme\n"
    "theme Night\n"
    "colour 0 0x000000\n"
    "icon 0 \"w\" 0 0\n"
    "text 0 font=29 colour=0\n"
    "%TEXTBLOCK%"
    "endtheme\n"
    "areadef 0 text=0 colour=1\n"
    "linedef 0 text=0 colour=0 thick=2 casing=1,4\n"
    "pointdef 0 text=0 icon=1 link=1\n"
    "%OPTIONS%\n"
    "featuredef buoy type=general point=0 name:string:name colour:int:color depth:single:depth big:int64 exact:double\n"
    "featuredef contour type=contour line=0 depth:single:depth\n"
    "feature buoy name=\"Red 2\" colour=1 depth=3.5 big=-9000000000 exact=0.125\n"
    "feature contour depth=10\n";

// Replaces the first occurrence only. A key that is not found leaves the text as it was, without
// an error, so a misspelt mark would go on to the parser.
std::string s_Fill(std::string text, const std::string& key, const std::string& value) {
  const size_t at = text.find(key);
  if (at != std::string::npos) text.replace(at, key.size(), value);
  return text;
}

// Puts extra on lines before BASE, so header and compress settings are read ahead of the themes
// and features. A description that does not parse gives an empty list, which TEST_WexFileSeeds
// takes as a reason to skip the case.
std::vector<WexBytes> s_Files(const std::string& extra, bool oldForms) {
  std::string text = s_Fill(BASE, "%TEXTBLOCK%", oldForms ? "textblock old\n" : "");
  text = s_Fill(text, "%OPTIONS%", oldForms ? "options old background=0 radius=3" : "options background=0 radius=3 sounding=0");
  WexWriter w;
  std::string error;
  if (!WEX_bParseDescription(extra + "\n" + text, "seed", ".", &w, &error)) return {};
  return w.Build();
}

}  // namespace

// Layout: one byte with the number of files less one, then for each file a 4-byte little-endian
// length and its bytes, then the indexes as 4-byte little-endian words up to the end. Two files of
// 3 and 5 bytes start with 01, 03 00 00 00, three bytes, 05 00 00 00, five bytes.
// TEST_WexFuzzDecode reads the same order, so change both together.
std::string TEST_WexFuzzEncode(const WEX_FUZZ_INPUT& in) {
  std::string out;
  // Capped at 3 because the decoder keeps just the low two bits of this byte; files after the
  // fourth are left out.
  const size_t n = in.files.empty() ? 0 : std::min<size_t>(in.files.size() - 1, 3);
  out.push_back(static_cast<char>(n));
  for (size_t i = 0; i <= n && i < in.files.size(); i++) {
    const uint32_t len = static_cast<uint32_t>(in.files[i].size());
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>(len >> (8 * b)));
    out.append(in.files[i].begin(), in.files[i].end());
  }
  for (uint32_t v : in.indexes) {
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>(v >> (8 * b)));
  }
  return out;
}

// Takes arbitrary bytes without failing: whatever is missing reads as zero and a length that is
// too large is cut to what remains. Input of one byte or more gives one to four files, some
// possibly empty; empty input gives none.
WEX_FUZZ_INPUT TEST_WexFuzzDecode(const uint8_t* data, size_t size) {
  WEX_FUZZ_INPUT in;
  if (size == 0) return in;
  const size_t n = data[0] & 3;
  size_t at = 1;
  for (size_t i = 0; i <= n; i++) {
    uint32_t len = 0;
    // Length bytes past the end count as 0. For the input 00 05 00, len becomes 5, at is clamped
    // to 3, take is min(5, 0) = 0, and the result is one empty file.
    for (int b = 0; b < 4; b++) len |= static_cast<uint32_t>(at + b < size ? data[at + b] : 0) << (8 * b);
    at = std::min(at + 4, size);
    const size_t take = std::min<size_t>(len, size - at);
    in.files.emplace_back(data + at, data + at + take);
    at += take;
  }
  // One to three bytes left over at the end are ignored, and words after the sixteenth are not
  // read.
  for (; at + 4 <= size && in.indexes.size() < 16; at += 4) {
    in.indexes.push_back(static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                         (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24));
  }
  return in;
}

std::vector<FuzzSeed> TEST_WexFileSeeds(void) {
  struct CASE {
    const char* name;
    const char* extra;
    bool oldForms;
  };
  // The second member is description text for s_Files to put before BASE; the third picks the old
  // forms of the text block and options.
  const CASE cases[] = {
      {"plain", "", false},
      {"compressed", "compress all", false},
      {"old_forms", "", true},
      {"old_forms_compressed", "compress all", true},
      {"header_128", "header headersize=128", false},
      {"header_40", "header headersize=40", false},
      {"segments", "header segment=640", false},
      {"segments_compressed", "header segment=512\ncompress all", false},
  };
  std::vector<FuzzSeed> seeds;
  for (const CASE& c : cases) {
    WEX_FUZZ_INPUT in;
    in.files = s_Files(c.extra, c.oldForms);
    // Empty means the description did not parse. More than four files would lose their tail in
    // TEST_WexFuzzEncode, leaving a seed with segments cut off, so such a case is skipped instead.
    if (in.files.empty() || in.files.size() > 4) continue;
    in.indexes = {0, 1, 2, 0xFFFFFFFFu};
    seeds.push_back({std::string("wex_") + c.name, TEST_WexFuzzEncode(in)});
  }
  return seeds;
}

// ---- fuzz_wex_render ----

std::vector<FuzzSeed> TEST_WexRenderSeeds(void) {
  // Geometry lines name a feature by its position among the feature lines, counting from 0: land
  // 0, road 1, buoy 2, sounding 3, contour 4. Inserting a feature shifts these numbers and the
  // cases below must follow. The text ends with a line break so that the geometry starts on its
  // own line.
  const std::string map =
      "theme Day\ncolour 0 0x102030\ncolour 1 0xA0C0E0\ncolour 2 0xE0D0A0\ncolour 3 0x404040\n"
      "icon 0 \"rk/kr\" 1 -1\ntext 0 font=3 colour=0\ntext 1 font=5 colour=3 type=1\nendtheme\n"
      "areadef 0 text=0 colour=2\nareadef 1 text=-1 colour=1\n"
      "linedef 0 text=1 colour=3 thick=1 casing=0,3\nlinedef 1 text=-1 colour=3 thick=2\n"
      "pointdef 0 text=0 icon=0 link=1\n"
      "options background=1 sounding=0\n"
      "featuredef land type=general area=0 line=1 name:string:label\n"
      "featuredef road type=general line=0 name:string:label\n"
      "featuredef buoy type=general point=0 name:string:label\n"
      "featuredef sounding type=sounding depth:single:depth\n"
      "featuredef contour type=contour line=1 depth:single:depth\n"
      "feature land name=\"Key\"\nfeature road name=\"Road\"\nfeature buoy name=\"G 1\"\n"
      "feature sounding depth=3.5\nfeature contour depth=5\n"
      "levels 0 12\n";
  // In area_with_hole the ring after the slash lies inside the first, from 10.005 to 10.015 within
  // 10 to 10.02. The degenerate case has one ring that only goes out and back along a line, and
  // one that repeats a single point.
  struct CASE {
    const char* name;
    const char* geometry;
  } cases[] = {
      {"area_with_hole", "area 0 10,10 10,10.02 10.02,10.02 10.02,10 / 10.005,10.005 10.015,10.005 10.015,10.015 10.005,10.015\n"},
      {"casings", "line 1 9.99,9.99 10.01,10.01 10.02,9.99\nline 1 10,9.98 10,10.02\n"},
      {"points", "point 2 10.001,10.001\npoint 2 minlevel=11 10.002,10.003\n"},
      {"soundings", "point 3 10.001,10.002\npoint 3 9.999,10\n"},
      {"contours", "line 4 9.99,10 10.01,10.001 10.02,10.01\n"},
      {"degenerate", "area 0 10,10 10.01,10 10,10\narea 0 10,10 10,10 10,10\n"},
  };
  std::vector<FuzzSeed> seeds;
  for (const CASE& c : cases) {
    WexWriter w;
    std::string error;
    if (!WEX_bParseDescription(map + c.geometry, c.name, ".", &w, &error)) continue;
    WEX_FUZZ_INPUT in;
    in.files = w.Build();
    if (in.files.empty() || in.files.size() > 4) continue;
    in.indexes = {10005000u, 10005000u, 300000u};
    seeds.push_back({std::string("render_") + c.name, TEST_WexFuzzEncode(in)});
  }
  return seeds;
}

// ---- fuzz_wex_query ----

std::vector<FuzzSeed> TEST_WexQuerySeeds(void) {
  // The values 0.1 and 0.3 have no exact binary form, unlike the 3.5 of the sounding, so f and d
  // hold rounded numbers at two precisions. Features are numbered as in the render seeds: buoy 0,
  // sounding 1.
  const std::string map =
      "theme Day\ncolour 0 0x102030\nicon 0 \"rk/kr\" 1 -1\nicon 1 \"kk/kk\" 0 0\ntext 0 font=3 colour=0\nendtheme\n"
      "pointdef 0 text=0 icon=0 link=1\npointdef 1 text=0 icon=1 link=0\n"
      "featuredef buoy type=general point=0 name:string:name note:string:description n:int big:int64 f:single d:double "
      "sym:int:point\n"
      "featuredef sounding type=sounding depth:single:depth\n"
      "feature buoy name=\"G 1\" note=\"Green\" n=-5 big=-9 f=0.1 d=0.3 sym=1\n"
      "feature sounding depth=3.5\n";
  // The cases differ in levels and encoding. The u16 case names no encoding and so uses the
  // writer's default, while refine changes the encoding between levels 10 and 13 for one point
  // with six decimals.
  struct CASE {
    const char* name;
    const char* geometry;
  } cases[] = {
      {"u8", "levels 12 12\nencoding 12 u8\npoint 0 10.001,10.001\npoint 1 10.002,10.001\n"},
      {"u16", "levels 12 12\npoint 0 10.001,10.001\npoint 1 10.002,10.001\n"},
      {"u32", "levels 12 12\nencoding 12 u32\npoint 0 10.001,10.001\npoint 1 10.002,10.001\n"},
      {"parent", "levels 10 13\nhole 1125,1024,11\npoint 0 10.001,10.001\n"},
      {"refine", "levels 10 13\nencoding 10 u8\nencoding 11 u16\nencoding 12-13 u32\npoint 0 10.001234,10.004321\n"},
  };
  std::vector<FuzzSeed> seeds;
  for (const CASE& c : cases) {
    WexWriter w;
    std::string error;
    if (!WEX_bParseDescription(map + c.geometry, c.name, ".", &w, &error)) continue;
    WEX_FUZZ_INPUT in;
    in.files = w.Build();
    if (in.files.empty() || in.files.size() > 4) continue;
    // Twelve words, below the sixteen that TEST_WexFuzzDecode keeps, so the list comes back whole.
    in.indexes = {10001000u, 10001000u, 8000u, 25u, 10001000u, 10001000u, 60000u, 25u, 10002000u, 10001000u, 120000u, 400u};
    seeds.push_back({std::string("query_") + c.name, TEST_WexFuzzEncode(in)});
  }
  return seeds;
}

// ---- fuzz_wex_tiles ----

namespace {

// Has no geometry lines: the tile and its index nodes are added as raw blocks by
// TEST_WexTilesFiles, which lets the fuzzer change their bytes directly.
const char* const TILES_MAP =
    "theme Day\ncolour 0 0x102030\nicon 0 \"rk/kr\" 1 -1\ntext 0 font=3 colour=0\nendtheme\n"
    "areadef 0 text=0 colour=0\n"
    "featuredef land type=general area=0 line=0 point=0 name:string:name\n"
    "feature land name=\"Key\"\n"
    "feature land name=\"Rock\"\n";

// Copies the value's memory as it stands. The size given by the caller must equal that of the type
// TEST_WexTilesReadParams reads at the same place, or each later field shifts.
void s_vPut(WexBytes& b, const void* value, size_t n) {
  const auto* p = static_cast<const uint8_t*>(value);
  // The host is little-endian, as the layout.
  b.insert(b.end(), p, p + n);
}

// A read cursor over bytes it does not own, so the buffer must outlive it. The position moves on
// even when a read passes the end, so it can become larger than the buffer.
struct FIELDS {
  const WexBytes& b;
  size_t at = 0;
  // Missing bytes are zero one by one, so a value cut in the middle keeps the bytes that were
  // there: a uint16_t with only 0x34 left reads as 0x0034. The memcpy avoids an unaligned access
  // through a cast pointer.
  template <class T>
  T Get() {
    T v{};
    uint8_t raw[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); i++) raw[i] = at + i < b.size() ? b[at + i] : 0;
    at += sizeof(T);
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
};

}  // namespace

// Fields are written one at a time, so no struct padding gets in. The fixed part takes 46 bytes,
// followed by up to eight 4-byte indexes, 78 bytes at most.
WexBytes TEST_WexTilesParams(const WEX_TILES_PARAMS& p) {
  WexBytes b;
  s_vPut(b, &p.centerX, 4);
  s_vPut(b, &p.centerY, 4);
  s_vPut(b, &p.width, 2);
  s_vPut(b, &p.height, 2);
  s_vPut(b, &p.mpp, 8);
  s_vPut(b, &p.rotationDeg, 2);
  s_vPut(b, &p.meridianDistance, 4);
  s_vPut(b, &p.latitude, 8);
  s_vPut(b, &p.longitude, 8);
  s_vPut(b, &p.pixelsPerMMM, 4);
  for (size_t i = 0; i < p.indexes.size() && i < 8; i++) s_vPut(b, &p.indexes[i], 4);
  return b;
}

// Mirrors TEST_WexTilesParams field by field. Ranges are not checked, so arbitrary bytes can give
// a zero width or a NaN in the doubles. With fewer than 50 bytes there is no whole index after the
// fixed 46, and the list stays empty.
WEX_TILES_PARAMS TEST_WexTilesReadParams(const WexBytes& bytes) {
  FIELDS f{bytes};
  WEX_TILES_PARAMS p;
  p.centerX = f.Get<int32_t>();
  p.centerY = f.Get<int32_t>();
  p.width = f.Get<uint16_t>();
  p.height = f.Get<uint16_t>();
  p.mpp = f.Get<double>();
  p.rotationDeg = f.Get<int16_t>();
  p.meridianDistance = f.Get<int32_t>();
  p.latitude = f.Get<double>();
  p.longitude = f.Get<double>();
  p.pixelsPerMMM = f.Get<int32_t>();
  while (f.at + 4 <= bytes.size() && p.indexes.size() < 8) p.indexes.push_back(f.Get<uint32_t>());
  return p;
}

// Layout: the flags byte, then tile, node A and node B, each behind a 4-byte little-endian length,
// then the parameters without a length, because they run to the end.
std::string TEST_WexTilesEncode(const WEX_TILES_INPUT& in) {
  std::string out(1, static_cast<char>(in.flags));
  for (const WexBytes* part : {&in.tile, &in.nodeA, &in.nodeB}) {
    const auto len = static_cast<uint32_t>(part->size());
    for (int b = 0; b < 4; b++) out.push_back(static_cast<char>(len >> (8 * b)));
    out.append(part->begin(), part->end());
  }
  out.append(in.params.begin(), in.params.end());
  return out;
}

WEX_TILES_INPUT TEST_WexTilesDecode(const uint8_t* data, size_t size) {
  WEX_TILES_INPUT in;
  if (size == 0) return in;
  in.flags = data[0];
  size_t at = 1;
  for (WexBytes* part : {&in.tile, &in.nodeA, &in.nodeB}) {
    uint32_t len = 0;
    for (int b = 0; b < 4; b++) len |= static_cast<uint32_t>(at + b < size ? data[at + b] : 0) << (8 * b);
    at = std::min(at + 4, size);
    // A length of 0xFFFFFFFF with 10 bytes left takes those 10, and the parts after it come out
    // empty.
    const size_t take = std::min<size_t>(len, size - at);
    part->assign(data + at, data + at + take);
    at += take;
  }
  in.params.assign(data + at, data + size);
  return in;
}

// Bit 0 of the flags makes node A an inner node (type 4) instead of a leaf (type 5), bit 1 does so
// for node B, and bit 2 sets the tile block's last member, as the compressed seed does. The order
// node A, node B, tile must stay: TEST_WexTilesSeeds computes its offsets from it.
std::vector<WexBytes> TEST_WexTilesFiles(const WEX_TILES_INPUT& in) {
  WexWriter w;
  std::string error;
  if (!WEX_bParseDescription(TILES_MAP, "tiles", ".", &w, &error)) return {};
  w.blocks.push_back({WEX_CHAIN_TILE, static_cast<uint16_t>((in.flags & 1) != 0 ? 4 : 5), in.nodeA, false});
  w.blocks.push_back({WEX_CHAIN_TILE, static_cast<uint16_t>((in.flags & 2) != 0 ? 4 : 5), in.nodeB, false});
  w.blocks.push_back({WEX_CHAIN_TILE, 516, in.tile, (in.flags & 4) != 0});
  return w.Build();
}

// Nodes hold file offsets that are known only once the file is laid out, so each seed is built in
// two passes. The first uses zeroed nodes of the final size to find where the blocks land; the
// second fills in the real node bytes. The tile comes last, so its stored size, compressed or not,
// does not move the nodes.
std::vector<FuzzSeed> TEST_WexTilesSeeds(void) {
  // A tile of each encoding: a point, a line of two chains, an area of one ring, two hints.
  auto tile = [](uint8_t encoding, uint8_t insig) {
    WEX_TILE t;
    t.encoding = encoding;
    t.insignificantBits = insig;
    // The largest coordinate of the encoding: 255 for 0, 65535 for 1, 4294967295 for 2.
    const uint32_t m = encoding == 0 ? 0xFFu : (encoding == 1 ? 0xFFFFu : 0xFFFFFFFFu);
    // Mask that zeroes the low insig bits. With insig 4 it is 0xFFFFFFF0, so the 16-bit maximum
    // becomes 0xFFF0. With insig 16 and 16-bit coordinates nothing remains, and each vertex falls
    // on 0,0. Shifts of 32 and more are handled apart.
    const uint32_t clear = insig >= 32 ? 0 : ~((uint64_t{1} << insig) - 1);
    // Turns a fraction of the tile into a coordinate, rounding down: in the 8-bit tile q(0.5) is
    // 127, or 126 when one bit is insignificant.
    auto q = [&](double f) { return static_cast<uint32_t>(f * m) & clear; };
    t.objects = {{0, 0, 1, 0x45, 1}, {1, 0, 2, 0x20, 2}, {0, 0, 1, 0, 3}, {1, 1, 1, 0, 131}};
    t.rings = {{1, 2}};
    // The first number is the vertex count and the last the starting vertex: 2 from 1, 2 from 3, 4
    // from 5. With the point at vertex 0 this uses the nine vertices exactly, so adding a vertex
    // means moving the later starts.
    t.chains = {{2, 0, 1}, {2, 1, 3}, {4, 0, 5}};
    t.vertices = {{q(0.5), q(0.5)}, {0, 0},       {m & clear, q(0.5)}, {q(0.25), 0},     {q(0.25), m & clear},
                  {q(0.1), q(0.1)}, {q(0.9), q(0.1)}, {q(0.9), q(0.9)},  {q(0.1), q(0.9)}};
    t.hints = {{0, 5}, {1, 0}, {0, 7}};
    return WEX_VectorTileBytes(t);
  };
  struct CASE {
    const char* name;
    // Has to agree with shape: shape 1 needs bit 0, and shape 2 needs bits 0 and 1, since child
    // offsets belong to inner nodes.
    uint8_t flags;
    WexBytes tile;
    int shape;  // 0 leaf root with the tile; 1 inner root with a leaf child; 2 two inner nodes in a
                // cycle; 3 a root with layer 1 only
  };
  const CASE cases[] = {
      {"u8_leaf", 0, tile(0, 0), 0},
      {"u8_insig1", 0, tile(0, 1), 0},
      {"u16_inner", 1, tile(1, 0), 1},
      {"u16_insig4_compressed", 1 | 4, tile(1, 4), 1},
      {"u16_insig16", 0, tile(1, 16), 0},
      {"u32_cycle", 1 | 2, tile(2, 0), 2},
      {"u32_insig8", 1, tile(2, 8), 1},
      {"layer1_only", 0, tile(1, 4), 3},
  };
  std::vector<FuzzSeed> seeds;
  for (const CASE& c : cases) {
    WEX_TILES_INPUT in;
    in.flags = c.flags;
    in.tile = c.tile;
    const bool innerA = (c.flags & 1) != 0, innerB = (c.flags & 2) != 0;
    const size_t recordsA = 1, recordsB = 1;
    // Only the length matters in this pass: 32 bytes for the four 8-byte child offsets of an inner
    // node, and 16 for each record. WEX_TileIndexBytes has to return the same length below, or the
    // offsets would point elsewhere.
    in.nodeA.assign((innerA ? 32 : 0) + 16 * recordsA, 0);
    in.nodeB.assign((innerB ? 32 : 0) + 16 * recordsB, 0);
    // Where the blocks land: node A at TileOffset, then node B, then the tile.
    const std::vector<WexBytes> placed = TEST_WexTilesFiles(in);
    if (placed.empty()) continue;
    int64_t a = 0;
    for (int b = 0; b < 8; b++) a |= static_cast<int64_t>(placed[0][88 + b]) << (8 * b);
    // Each block takes 16 bytes on top of its content. With two leaf nodes of 16 bytes, node B
    // lands at a + 32 and the tile at a + 64; an inner node A moves both on by 32.
    const int64_t bOffset = a + 16 + static_cast<int64_t>(in.nodeA.size());
    const int64_t tOffset = bOffset + 16 + static_cast<int64_t>(in.nodeB.size());
    int64_t childrenA[4] = {0, 0, 0, 0}, childrenB[4] = {0, 0, 0, 0};
    // Both nodes refer to the same tile, so in shape 1 it can be reached from the root as well as
    // from the child.
    std::vector<WEX_TILE_RECORD> recA = {{0, 3, tOffset}}, recB = {{0, 5, tOffset}};
    switch (c.shape) {
      case 1: childrenA[1] = bOffset; break;
      case 2:
        // Each child of A is B and each child of B is A, so following children never arrives at a
        // leaf.
        for (int q = 0; q < 4; q++) {
          childrenA[q] = bOffset;
          childrenB[q] = a;
        }
        break;
      case 3: recA = {{1, 0, tOffset}}; break;
      default: break;
    }
    in.nodeA = WEX_TileIndexBytes(innerA, childrenA, recA);
    in.nodeB = WEX_TileIndexBytes(innerB, childrenB, recB);
    WEX_TILES_PARAMS p;
    p.width = 1024;
    p.height = 600;
    p.mpp = c.shape == 2 ? 20.0 : 80000.0;
    p.rotationDeg = 30;
    p.meridianDistance = 100000;
    p.latitude = 25.7;
    p.longitude = -80.2;
    p.pixelsPerMMM = 8;
    p.indexes = {0, 1, 2, 0xFFFFFFFFu};
    in.params = TEST_WexTilesParams(p);
    seeds.push_back({std::string("tiles_") + c.name, TEST_WexTilesEncode(in)});
  }
  return seeds;
}

namespace {
// The encoded byte is an index into this table, not the size itself. Decoding masks with 3, so
// there must be four entries.
const int s_fillSizes[4] = {1, 2, 4, 3};

void s_vPut32(std::string& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>(v >> (8 * k)));
}
}  // namespace

std::string TEST_WexFillEncode(const WEX_FILL_INPUT& in) {
  std::string out;
  // The search stops at index 3 without comparing it: a pixel size of 4 gives 2, while 3, or a
  // size not in the table, gives 3.
  int size = 0;
  while (size < 3 && s_fillSizes[size] != in.pixelSize) ++size;
  out.push_back(static_cast<char>(size));
  out.push_back(static_cast<char>(in.width));
  out.push_back(static_cast<char>(in.height));
  out.push_back(static_cast<char>(in.counts.size()));
  for (int c : in.counts) out.push_back(static_cast<char>(static_cast<int8_t>(c)));
  s_vPut32(out, static_cast<uint32_t>(in.color));
  for (int v : in.vertices) s_vPut32(out, static_cast<uint32_t>(v));
  return out;
}

// Bytes past the end read as 0, so even empty input gives a valid result: pixel size 1, width and
// height 0, no rings. What TEST_WexFillEncode writes comes back unchanged for widths up to 64,
// heights up to 48, at most 15 rings and counts from -128 to 127.
WEX_FILL_INPUT TEST_WexFillDecode(const uint8_t* data, size_t size) {
  size_t at = 0;
  auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  auto word = [&]() -> uint32_t {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(byte()) << (8 * k);
    return v;
  };
  WEX_FILL_INPUT in;
  in.pixelSize = s_fillSizes[byte() & 3];
  in.width = byte() % 65;
  in.height = byte() % 49;
  const int rings = byte() % 16;
  int total = 0;
  for (int r = 0; r < rings; ++r) {
    // The byte is signed, so 0xFE is a count of -2. It stays in counts but adds no vertices, and a
    // negative count cannot lower the total. Fifteen rings of 127 points set the upper limit at
    // 1905 points.
    const int count = static_cast<int8_t>(byte());
    in.counts.push_back(count);
    if (count > 0) total += count;
  }
  in.color = static_cast<int>(word());
  for (int i = 0; i < 2 * total; ++i) in.vertices.push_back(static_cast<int>(word()));
  return in;
}

std::vector<FuzzSeed> TEST_WexFillSeeds(void) {
  // From -BIG to BIG is 2147483648, one more than a 32-bit int can hold, although each coordinate
  // fits.
  constexpr int BIG = 1 << 30;
  // A ring is a flat list of x and y, hence half its size as the point count; the empty ring gives
  // 0.
  auto seed = [](const char* name, int size, int w, int h, std::vector<std::vector<int>> rings) {
    WEX_FILL_INPUT in;
    in.pixelSize = size;
    in.width = w;
    in.height = h;
    in.color = 0x12345678;
    for (const auto& ring : rings) {
      in.counts.push_back(static_cast<int>(ring.size() / 2));
      in.vertices.insert(in.vertices.end(), ring.begin(), ring.end());
    }
    return FuzzSeed{name, TEST_WexFillEncode(in)};
  };
  // In the first seed both rings run in the same direction, so the hole is open under an even-odd
  // rule but filled under a nonzero one. The star's single ring crosses itself. Sizes stay within
  // the decoder's limits, so its modulo leaves them as they are.
  return {
      seed("fill_area_with_hole", 2, 16, 12, {{0, 0, 0, 12, 16, 12, 16, 0}, {4, 3, 4, 8, 11, 8, 11, 3}}),
      seed("fill_triangle_above", 1, 10, 6, {{0, -40, 30, 6, 0, 6}}),
      seed("fill_far_vertices", 4, 9, 7, {{-BIG, -BIG, 3, BIG, BIG, 2, 5, -7}}),
      seed("fill_degenerate_rings", 2, 8, 8, {{3, 3}, {1, 1, 6, 6}, {}, {2, 5, 2, 5, 2, 5}}),
      seed("fill_pixel_size_3", 3, 8, 8, {{0, 0, 0, 8, 8, 8}}),
      seed("fill_star", 1, 32, 32, {{16, 0, 20, 30, 0, 10, 32, 10, 12, 30}}),
  };
}
