// The tile decoder and the tile index on hostile bytes: the input (layout in
// tests/support/wex_fuzz_seeds.h) gives one tile block and two index nodes, placed behind a valid
// header and map built with the writer. The tile is decoded directly (every accessor for every
// index in and out of range, PixelAtIndex with every geometry type, the text hints), then the
// file is opened and searched: FindTilesEx for views from the input (and beside the 180-degree
// meridian on both sides), TileAtLatLon, ReadTile and ReadVectorTile at every level to 8, each
// tile found decoded the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/wex_fuzz.h"
#include "support/wex_fuzz_seeds.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

const WexGeometryType TYPES[] = {WexGeometryType_None,          WexGeometryType_Point,         WexGeometryType_Line,
                                 WexGeometryType_Area,          WexGeometryType_Point63,       WexGeometryType_Line63,
                                 WexGeometryType_Area63,        WexGeometryType_FullTile,      WexGeometryType_Virtual,
                                 WexGeometryType_VirtualPoint,  WexGeometryType_VirtualLine,   WexGeometryType_VirtualArea,
                                 WexGeometryType_VirtualPoint63, WexGeometryType_VirtualLine63, WexGeometryType_VirtualArea63,
                                 static_cast<WexGeometryType>(77)};

// Indexes around a table of count records, and those of the input.
template <class F>
void s_vIndexes(Int32 count, const std::vector<uint32_t>& extra, F f) {
  const Int32 top = count < 512 ? count : 512;
  for (Int32 i = -1; i <= top + 1; i++) WEX_FUZZ_vQuietly([&] { f(i); });
  for (uint32_t e : extra) WEX_FUZZ_vQuietly([&] { f(static_cast<Int32>(e)); });
}

void s_vExercise(WexVectorTile& t, const WEX_TILES_PARAMS& p) {
  const double m = t.MaxVertexValue();
  t.SetPixelTransform(Transform(KPoint(0.0, 0.0), KPoint(m, 0.0), KPoint(m, m), KPoint(0.0, 600.0), KPoint(static_cast<double>(p.width), 600.0),
                                KPoint(static_cast<double>(p.width), 0.0)));
  t.SetTarvelTransform(Transform(TiePoint(0.0, 0.0, p.centerX, p.centerY), p.rotationDeg * 0.0174533, p.mpp));
  (void)t.ObjectTableSize();
  (void)t.TextHintTableSize();
  s_vIndexes(t.ObjectTableCount(), p.indexes, [&](Int32 i) {
    const VectorObjectStruct o = t.VectorObjectAtIndex(i);
    (void)o.MinLevel();
    (void)o.HasRenderOverrides();
    (void)o.HideLabel();
    // The object's geometry as the renderer walks it (bounded).
    for (Int32 g = 0; g < o.Count && g < 64; g++) {
      WEX_FUZZ_vQuietly([&] {
        const Int32 index = WexVectorTile::RecordIndex(o.GeometryIndex, g);
        if ((o.GeometryType & 0x7F) == WexGeometryType_Area) {
          const RingStruct r = t.RingStructAtIndex(index);
          for (Int32 k = 0; k < r.Count && k < 64; k++) {
            const ChainStruct c = t.ChainStructAtIndex(WexVectorTile::RecordIndex(r.ChainIndex, k));
            for (Int32 v = 0; v < c.Count && v < 64; v++) (void)t.PixelAtIndex(WexVectorTile::RecordIndex(c.VertexIndex, v), static_cast<WexGeometryType>(o.GeometryType));
          }
        } else if ((o.GeometryType & 0x7F) == WexGeometryType_Line) {
          const ChainStruct c = t.ChainStructAtIndex(index);
          for (Int32 v = 0; v < c.Count && v < 64; v++) (void)t.PixelAtIndex(WexVectorTile::RecordIndex(c.VertexIndex, v), static_cast<WexGeometryType>(o.GeometryType));
        } else {
          (void)t.PixelAtIndex(index);
        }
      });
    }
  });
  s_vIndexes(t.RingTableCount(), p.indexes, [&](Int32 i) { (void)t.RingStructAtIndex(i); });
  s_vIndexes(t.ChainTableCount(), p.indexes, [&](Int32 i) { (void)t.ChainStructAtIndex(i); });
  s_vIndexes(t.TextHintTableCount(), p.indexes, [&](Int32 i) { (void)t.TextHintAtIndex(i); });
  s_vIndexes(t.VertexTableCount(), p.indexes, [&](Int32 i) {
    WEX_FUZZ_vQuietly([&] { (void)t.Vertex8AtIndex(i); });
    WEX_FUZZ_vQuietly([&] { (void)t.Vertex16AtIndex(i); });
    WEX_FUZZ_vQuietly([&] { (void)t.Vertex32AtIndex(i); });
    WEX_FUZZ_vQuietly([&] { (void)t.ConvertVertexAtIndexToVertex32(i); });
    WEX_FUZZ_vQuietly([&] { (void)t.TarvelMMAtIndex(i); });
    WEX_FUZZ_vQuietly([&] { (void)t.TarvelMMAtTextHintIndex(i); });
    for (WexGeometryType type : TYPES) WEX_FUZZ_vQuietly([&] { (void)t.PixelAtIndex(i, type); });
  });
  const KPoint corner(m, m);
  (void)t.PixelAtTileCoords(&corner);
  for (Int32 feature : {0, 1, -1}) WEX_FUZZ_vQuietly([&] { (void)t.TextHintIndexForFeature(feature); });
  for (uint32_t e : p.indexes) WEX_FUZZ_vQuietly([&] { (void)t.TextHintIndexForFeature(static_cast<Int32>(e)); });
}

void s_vView(WexFile& f, POINT center, const WEX_TILES_PARAMS& p) {
  const POINT size{p.width % 1025, p.height % 1025};
  WEX_FUZZ_vQuietly([&] {
    for (const RenderTile& r : f.FindTilesEx(center, size, p.mpp, p.rotationDeg * 0.0174533, 0)) {
      (void)r.ptrTileId->X(true);
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WEX_FUZZ_sStart("fuzz-wex-tiles");
  const WEX_TILES_INPUT in = TEST_WexTilesDecode(data, size);
  const WEX_TILES_PARAMS p = TEST_WexTilesReadParams(in.params);
  WEX_FUZZ_vQuietly([&] {
    WexVectorTile tile(in.tile);
    s_vExercise(tile, p);
  });
  const std::vector<WexBytes> files = TEST_WexTilesFiles(in);
  if (files.size() != 1) return 0;
  WEX_FUZZ_vWriteFiles("tiles.wex", files);
  WexFile f;
  try {
    f.Open("/tmp/wex/tiles.wex");
  } catch (...) {
    std::abort();  // the map around the tiles is valid: it must open
  }
  s_vView(f, POINT{p.centerX, p.centerY}, p);
  const int d = p.meridianDistance < 0 ? -(p.meridianDistance / 2) : p.meridianDistance / 2;
  s_vView(f, POINT{20037508 - d, p.centerY}, p);
  s_vView(f, POINT{-20037508 + d, p.centerY}, p);
  TileId at;
  Coverage c;
  const bool found = f.TileAtLatLon(p.pixelsPerMMM, p.latitude, p.longitude, &at, &c);
  WEX_FUZZ_vQuietly([&] { (void)f.getTileIndex(at); });
  for (int level = 0; level <= 8; level++) {
    int x = 0, y = 0;
    if (found) {
      WEX_FUZZ_vQuietly([&] {
        const TileId t = WebMercator::GetTileId(level, WebMercator::LonToX(p.longitude, true), WebMercator::LatToY(p.latitude));
        x = t.X(true);
        y = t.Y();
      });
    }
    WEX_FUZZ_vQuietly([&] { (void)f.ReadTile(x, y, level, 0); });
    WEX_FUZZ_vQuietly([&] {
      const WexVectorTilePtr t = f.ReadVectorTile(x, y, level, 0);
      if (t) s_vExercise(*t, p);
    });
    WEX_FUZZ_vQuietly([&] { (void)f.ReadVectorTile(x, y, level, 1); });
  }
  return 0;
}
