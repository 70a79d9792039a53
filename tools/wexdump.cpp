// wexdump [--theme NAME] [--icons DIR] [--features] FILE: opens a vector-tile chart file through
// the library and prints what it holds, one item per line:
//
//   check 0|1                        WexFile_Check (on 0 nothing more, exit 1)
//   header version V min M headersize H blockheader B segsize S segments N tilesize T
//          chains TILE PRES FEAT DICT info I software MA MI B R indexes BI EI PI build N part MAJ MIN
//   strings build "…" engrev "…" part "…"          ("-" for none)
//   block OFFSET id ID flags F size N next NEXT    along the dictionary, feature, presentation
//                                                  and tile chains (N: the stored DataSize)
//   dictionary COUNT language L, then word I "TEXT"      (bytes outside 0x20-0x7e, and the
//                                                        quote and backslash, as \xHH)
//   featuredef I name "…" type T point P line L area A roles C P L A T D B
//   attr I J name "…" flags 0xHHHH size S offset O
//   feature N def D offset A, value N J TYPE VALUE        (--features)
//   theme NAME index I                                    for every theme name
//   with --theme NAME, after the theme switch: colour, icon, areadef, linedef, pointdef,
//   options and style lines; --icons DIR writes each icon as DIR/iconI.png (top-down).
//
// With any of the tile options below, only "check" and their lines are printed, in this order:
//   --metres LAT,LON      degr2meter CODE X Y         fnv_DegrToMeter (the point zeroed first)
//                         meter2degr CODE LAT LON     fnv_MeterToDegr of that point (%.9f)
//                         tmm2rmm X Y | tmm2rmm error MESSAGE
//                         rmm2tmm X Y | rmm2tmm error MESSAGE | rmm2tmm -
//                         (codes as 0x and 8 upper-case hex digits)
//   --at LAT,LON PPMMM    tileat X Y L minx MINX miny MINY maxx MAXX maxy MAXY (metres, %.6f),
//                         or tileat none: the display-level tile that holds the position
//   --view LAT,LON PPMMM W H ROTDEG
//                         a view as the chart front end sets one (centre in the chart engine's
//                         metres from the position, PPMMM pixels per MMM, a W x H bitmap centred
//                         at (W / 2, H / 2), rotation in degrees):
//                         center RX RY mpp M level L   (Web Mercator centre, metres per pixel)
//                         range X0 Y0 X1 Y1 L          (the tiles searched)
//                         tile X Y L flags F offset O  (one per tile to draw, in drawing order)
//   --tile X,Y,L [--layer N]
//                         (--tile may be given several times: each tile's lines in turn, all
//                         of layer N; with --view, each through that view)
//                         vtile encoding E insig I header H objects N rings R chains C vertices V
//                         hints T, then object, ring, chain, vertex and hint lines (below), or
//                         vtile none when the tile has no data of the layer (0 by default):
//                         object I fid F geom G count C minlevel M overrides 0|1 hidelabel 0|1 type T
//                         ring I count C chain C0
//                         chain I count C flags F vertex V0
//                         vertex I X Y wide X32 Y32 [pixel X Y tmm X Y]   (with --view: the
//                                 pixel of the vertex with its object's type and its chart-engine
//                                 metres, through the transforms the renderer gives the tile)
//                         hint I fid F vertex V
//   --render LAT,LON PPMMM W H ROTDEG [--theme NAME] [--soundings] [--debug] OUT.png
//                         one frame of the rendering pass on an instance set up as the chart area
//                         sets it (centre in the chart engine's metres from the position, PPMMM,
//                         a W x H RGB565 bitmap centred at (W / 2, H / 2), the rotation, theme
//                         NAME, soundings on with --soundings, the unit's colour table), written
//                         as an RGB PNG (top row first); prints
//                         palette 37 0xHHHH 33 0xHHHH
//                         bounds L R T B cx cy rl rr rt rb rcx rcy ppr     (the edge fields)
//                         level N                                         (the display level)
//                         tile X Y L                  (per tile of the view with data, in order)
//                         styles N
//                         item I points N X,Y [X,Y] style S text "…"|- icon K|- offset X,Y|-
//                              depth D|- link 0|1 render 0|1     (positions y up; K the icon's
//                              index in the current sheet)
//                         then frees the lists. --debug: the reader's debugLevel 1 (its lines on
//                         standard error, as every line of the library here).
//   --query LAT,LON PPMMM [--radius N] [--debug]
//                         WexFile_ChartInfo at the position on an instance of scale PPMMM with a
//                         radius of N pixels (25 unless given, as the chart area asks); prints
//                         query N                     (the instance's nQueryItemCount)
//                         qitem type "…" lat %.9f lon %.9f depth %.9g|nan icon K|- attrs N
//                                                     (K the icon's index in the query sheet)
//                         qattr J "TITLE" "DESCRIPTION"
//                         then WexFile_FreeChartInfo and "query 0" again.
//
// The file is reached through the unit's file layer: its folder becomes the card in slot 0 (a
// "wex.ini" beside it is the side file). A failure of the reader ends with
// "wexdump: FILE: MESSAGE" on standard error, exit 1; bad arguments exit 2.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "vectortile/wex_file.h"
#include "vectortile/wex_library.h"
#include "vectortile/wex_metres.h"
#include "vectortile/wex_render.h"
#include "vectortile/wex_library.h"
#include "vectortile/wex_metres.h"

using namespace Tarvel;

namespace {

FILE* s_out = stdout;

std::string s_Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 0x20 && c <= 0x7e && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

std::string s_Text(const char* s) { return s == nullptr ? std::string("-") : s_Quoted(s); }

void s_vChain(WexFile& f, Int64 start) {
  Int64 offset = start;
  WexChainGuard guard(start);
  while (offset > 0) {
    WexBlockHeader h;
    h.Read(f.seekTo(offset));
    std::fprintf(s_out, "block %lld id %u flags %u size %d next %lld\n", static_cast<long long>(offset),
                 static_cast<unsigned>(h.BlockId), static_cast<unsigned>(h.Flags), static_cast<int>(h.DataSize),
                 static_cast<long long>(h.NextBlockOffset));
    offset = h.NextBlockOffset;
    if (offset > 0) guard.Visit(offset);
  }
}

const char* s_TypeName(int type) {
  switch (type) {
    case 1: return "string";
    case 2: return "int";
    case 3: return "int64";
    case 4: return "single";
    case 5: return "double";
    default: return "none";
  }
}

void s_vFeatures(WexFile& f) {
  if (!f.featureTablePtr) return;
  for (UInt32 n = 0; n < f.featureTablePtr->Count(); n++) {
    const WexFeature feature = f.featureTablePtr->AtIndex(n);
    std::fprintf(s_out, "feature %u def %u offset %u\n", static_cast<unsigned>(n), static_cast<unsigned>(feature.VectorSourceIndex),
                 static_cast<unsigned>(feature.AttributeOffset));
    const WexFeatureDefinition& d = f.DefinitionOf(feature);
    for (size_t j = 0; j < d.attributeDefinitions.size(); j++) {
      const int a = static_cast<int>(j);
      const int type = d.attributeDefinitions[j].ValueType();
      std::fprintf(s_out, "value %u %d %s ", static_cast<unsigned>(n), a, s_TypeName(type));
      switch (type) {
        case 1: std::fprintf(s_out, "%s\n", s_Quoted(f.GetFeatureValueAsString(feature, a)).c_str()); break;
        case 2: std::fprintf(s_out, "%d\n", static_cast<int>(f.GetFeatureValueAsInt32(feature, a))); break;
        case 3: std::fprintf(s_out, "%lld\n", static_cast<long long>(f.GetFeatureValueAsInt64(feature, a))); break;
        case 4: std::fprintf(s_out, "%.9g\n", static_cast<double>(f.GetFeatureValueAsFloat(feature, a))); break;
        case 5: std::fprintf(s_out, "%.17g\n", f.GetFeatureValueAsDouble(feature, a)); break;
        default: std::fprintf(s_out, "-\n"); break;
      }
    }
  }
}

bool s_bWriteIcon(const ICON* icon, const std::string& path) {
  const auto* src = static_cast<const unsigned char*>(icon->pBitmap);
  const size_t row = static_cast<size_t>(icon->nWidth) * 4;
  std::vector<unsigned char> topDown(row * static_cast<size_t>(icon->nHeight));
  for (int r = 0; r < icon->nHeight; r++) {
    std::memcpy(topDown.data() + static_cast<size_t>(r) * row, src + static_cast<size_t>(icon->nHeight - 1 - r) * row, row);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon->nWidth);
  image.height = static_cast<png_uint_32>(icon->nHeight);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, topDown.data(), 0, nullptr) != 0;
}

void s_vTheme(WexFile& f, const std::string& name, const char* iconDir) {
  f.UpdateTheme(f.getThemeNameIndex(name));
  if (f.currentColorTableBlockPtr) {
    for (Int32 i = 0; i < f.currentColorTableBlockPtr->Count(); i++) {
      const UInt32 c = f.currentColorTableBlockPtr->AtIndex(i);
      std::fprintf(s_out, "colour %d 0x%06X pixel 0x%04X\n", static_cast<int>(i), static_cast<unsigned>(c & 0xFFFFFF),
                   static_cast<unsigned>(WexColorToPixel(c)));
    }
  }
  if (f.textureMapBlockPtr) {
    for (Int32 i = 0; i < f.textureMapBlockPtr->Count(); i++) {
      const TextureInfo t = f.textureMapBlockPtr->AtIndex(i);
      const ICON* icon = f.textureMapBlockPtr->GetIconAt(i);
      std::fprintf(s_out, "icon %d %d %d %.9g %.9g\n", static_cast<int>(i), static_cast<int>(t.Width), static_cast<int>(t.Height),
                   static_cast<double>(t.DeltaX), static_cast<double>(t.DeltaY));
      if (iconDir != nullptr && icon != nullptr && !s_bWriteIcon(icon, std::string(iconDir) + "/icon" + std::to_string(i) + ".png")) {
        throw WexException(std::string("cannot write icons into ") + iconDir);
      }
    }
  }
  if (f.areaDefinitionBlockPtr) {
    for (Int32 i = 0; i < f.areaDefinitionBlockPtr->Count(); i++) {
      const WexAreaDefinition d = f.areaDefinitionBlockPtr->AtIndex(i);
      std::fprintf(s_out, "areadef %d %d %d\n", static_cast<int>(i), static_cast<int>(d.TextIndex), static_cast<int>(d.ColorIndex));
    }
  }
  if (f.lineDefinitionBlockPtr) {
    for (Int32 i = 0; i < f.lineDefinitionBlockPtr->Count(); i++) {
      const WexLineDefinition d = f.lineDefinitionBlockPtr->AtIndex(i);
      std::fprintf(s_out, "linedef %d %d %d %d %d %d\n", static_cast<int>(i), static_cast<int>(d.TextIndex), static_cast<int>(d.ColorIndex),
                   static_cast<int>(d.Thickness), static_cast<int>(d.BackgroundColorIndex), static_cast<int>(d.BackgroundThickness));
    }
  }
  if (f.pointDefinitionBlockPtr) {
    for (Int32 i = 0; i < f.pointDefinitionBlockPtr->Count(); i++) {
      const WexPointDefinition d = f.pointDefinitionBlockPtr->AtIndex(i);
      std::fprintf(s_out, "pointdef %d %d %d %d\n", static_cast<int>(i), static_cast<int>(d.TextIndex), static_cast<int>(d.IconIndex),
                   d.LinkTextAndIcon() ? 1 : 0);
    }
  }
  if (f.vectorOptionsBlockPtr) {
    const WexVectorOptionsBlock& o = *f.vectorOptionsBlockPtr;
    std::fprintf(s_out, "options background %d radius %d sounding %d querytheme %u old %d\n", static_cast<int>(o.BackgroundColorIndex()),
                 static_cast<int>(o.SoundingRadius()), static_cast<int>(o.SoundingTextIndex()), static_cast<unsigned>(o.QueryThemeName()),
                 o.OldVectorOptionsStruct() ? 1 : 0);
  }
  if (f.currentTextDefinitionBlockPtr && f.textStyles != nullptr) {
    for (Int32 i = 0; i < f.currentTextDefinitionBlockPtr->Count(); i++) {
      const RavickTextStyle& s = f.textStyles[i];
      std::fprintf(s_out,
                   "style %d family %d size %u text 0x%04X outline %u 0x%04X box %u 0x%04X pad %u transp %u stroke %u 0x%04X pos %d "
                   "just %d hoff %d voff %d upper %u\n",
                   static_cast<int>(i), static_cast<int>(s.fontFamily), s.uSize, s.textColor, s.uOutlineThickness, s.outlineColor,
                   s.uBackground, s.backgroundColor, s.uPixelPadding, s.uTransparency, s.uStrokeThickness, s.strokeColor,
                   static_cast<int>(s.textPosition), static_cast<int>(s.textJustification), s.horizontalOffset, s.verticalOffset,
                   s.upperCase);
    }
  }
}

struct TILE_OPTIONS {
  bool metres = false, at = false, view = false, tile = false;
  double lat = 0, lon = 0;           // --metres
  double atLat = 0, atLon = 0;       // --at
  int atScale = 0;
  double viewLat = 0, viewLon = 0;   // --view
  int viewScale = 0, width = 0, height = 0;
  double rotationDeg = 0;
  int x = 0, y = 0, level = 0, layer = 0;  // --tile
  std::vector<std::array<int, 3>> tiles;     // X, Y, L of every --tile, in order
  bool query = false;  // --query
  double queryLat = 0, queryLon = 0;
  int queryScale = 0, queryRadius = 25;
  bool radiusGiven = false;
  bool render = false, soundings = false, debug = false;  // --render
  double renderLat = 0, renderLon = 0, renderRotDeg = 0;
  int renderScale = 0, renderWidth = 0, renderHeight = 0;
  const char* renderOut = nullptr;
  const char* theme = nullptr;
  bool Any() const { return metres || at || view || tile; }
};

// The view of --view as the renderer holds it.
struct VIEW {
  POINT centerMM;
  POINT centerRavick;
  double mpp;
  double rotationRad;
};

void s_vMetres(double lat, double lon) {
  const POSITION pos{lat, lon};
  POINT mm{0, 0};
  const ERRORCODE c1 = fnv_DegrToMeter(&pos, &mm);
  std::fprintf(s_out, "degr2meter 0x%08X %d %d\n", static_cast<unsigned>(c1), static_cast<int>(mm.x), static_cast<int>(mm.y));
  POSITION back{0, 0};
  const ERRORCODE c2 = fnv_MeterToDegr(&mm, &back);
  std::fprintf(s_out, "meter2degr 0x%08X %.9f %.9f\n", static_cast<unsigned>(c2), back.lat, back.lon);
  POINT ravick{0, 0};
  bool haveRavick = false;
  try {
    ravick = Util::TMMtoRMM(&mm);
    haveRavick = true;
    std::fprintf(s_out, "tmm2rmm %d %d\n", static_cast<int>(ravick.x), static_cast<int>(ravick.y));
  } catch (const WexException& e) {
    std::fprintf(s_out, "tmm2rmm error %s\n", e.what());
  }
  if (!haveRavick) {
    std::fprintf(s_out, "rmm2tmm -\n");
    return;
  }
  try {
    const POINT tarvel = Util::RMMtoTMM(&ravick);
    std::fprintf(s_out, "rmm2tmm %d %d\n", static_cast<int>(tarvel.x), static_cast<int>(tarvel.y));
  } catch (const WexException& e) {
    std::fprintf(s_out, "rmm2tmm error %s\n", e.what());
  }
}

VIEW s_View(const TILE_OPTIONS& o) {
  VIEW v{};
  const POSITION pos{o.viewLat, o.viewLon};
  if (fnv_DegrToMeter(&pos, &v.centerMM) != WEX_OK) throw WexException("the view's position does not convert");
  v.centerRavick = Util::TMMtoRMM(&v.centerMM);
  v.mpp = 1e6 / (o.viewScale * 6082904.815673828 / 6378137.0);
  v.rotationRad = o.rotationDeg * 3.14159265358979323846 / 180.0;
  return v;
}

void s_vView(WexFile& f, const TILE_OPTIONS& o, const VIEW& v) {
  const int level = WebMercator::ClampLevel(WebMercator::Level(WebMercator::RootScaleFactor(v.mpp)));
  std::fprintf(s_out, "center %d %d mpp %.6f level %d\n", static_cast<int>(v.centerRavick.x), static_cast<int>(v.centerRavick.y), v.mpp,
               level);
  const POINT size{o.width, o.height};
  const TileRange r = WexFile::ViewRange(v.centerRavick, size, v.mpp, v.rotationRad);
  std::fprintf(s_out, "range %d %d %d %d %d\n", r.TL.X(false), r.TL.Y(), r.BR.X(false), r.BR.Y(), r.TL.Level());
  for (const RenderTile& t : f.FindTilesEx(v.centerRavick, size, v.mpp, v.rotationRad, 0)) {
    std::fprintf(s_out, "tile %d %d %d flags %u offset %lld\n", t.ptrTileId->X(false), t.ptrTileId->Y(), t.ptrTileId->Level(),
                 static_cast<unsigned>(t.pointer.Flags), static_cast<long long>(t.pointer.Offset));
  }
}

// The two transforms the renderer installs for a tile of the view.
void s_vInstallTransforms(WexVectorTile& tile, const TileId& id, const TILE_OPTIONS& o, const VIEW& v) {
  const Coverage c = WebMercator::GetCoverage(id);
  const KPoint ravick[4] = {KPoint(c.MinX(), c.MaxY()), KPoint(c.MaxX(), c.MaxY()), KPoint(c.MinX(), c.MinY()), KPoint(c.MaxX(), c.MinY())};
  KPoint tmm[4];
  for (int i = 0; i < 4; i++) tmm[i] = Util::RMMtoTMM(&ravick[i]);
  const double world = 40076600.0;
  if (id.X(false) < 0) {
    for (KPoint& p : tmm) p.X -= world;
  } else if (id.X(false) >= (1 << id.Level())) {
    for (KPoint& p : tmm) p.X += world;
  }
  if (tmm[0].X > tmm[1].X) {
    tmm[1].X += world;
    tmm[3].X += world;
  }
  KPoint px[4];
  for (int i = 0; i < 4; i++) {
    px[i] = Util::TMMtoBitmap(&tmm[i], v.centerMM.x, v.centerMM.y, o.width / 2, o.height / 2, v.rotationRad, o.viewScale);
  }
  const double m = tile.MaxVertexValue();
  const KPoint t0(0.0, 0.0), t1(m, 0.0), t3(m, m);
  tile.SetTarvelTransform(Transform(t0, t1, t3, tmm[0], tmm[1], tmm[3]));
  tile.SetPixelTransform(Transform(t0, t1, t3, px[0], px[1], px[3]));
}

void s_vTile(WexFile& f, const TILE_OPTIONS& o, const VIEW* v) {
  const TileId id(o.x, o.y, o.level);
  const WexVectorTilePtr tile = f.ReadVectorTile(id.X(true), o.y, o.level, o.layer);
  if (!tile) {
    std::fprintf(s_out, "vtile none\n");
    return;
  }
  WexVectorTile& t = *tile;
  const VectorTileHeader& h = t.Header();
  std::fprintf(s_out, "vtile encoding %d insig %d header %d objects %d rings %d chains %d vertices %d hints %d\n", h.VertexEncoding,
               h.InsignificantBits, h.HeaderSize, static_cast<int>(t.ObjectTableCount()), static_cast<int>(t.RingTableCount()),
               static_cast<int>(t.ChainTableCount()), static_cast<int>(t.VertexTableCount()), static_cast<int>(t.TextHintTableCount()));
  // The type of the object that owns each vertex (for the pixel of --view).
  std::vector<int> owner(static_cast<size_t>(t.VertexTableCount()), WexGeometryType_None);
  auto own = [&](Int32 first, Int32 count, int type) {
    for (Int64 i = first < 0 ? 0 : first; i < Int64{first} + count && i < static_cast<Int64>(owner.size()); i++) {
      owner[static_cast<size_t>(i)] = type;
    }
  };
  for (Int32 i = 0; i < t.ObjectTableCount(); i++) {
    const VectorObjectStruct ob = t.VectorObjectAtIndex(i);
    std::fprintf(s_out, "object %d fid %d geom %d count %u minlevel %d overrides %d hidelabel %d type %u\n", static_cast<int>(i),
                 static_cast<int>(ob.FeatureId), static_cast<int>(ob.GeometryIndex), static_cast<unsigned>(ob.Count), ob.MinLevel(),
                 ob.HasRenderOverrides() ? 1 : 0, ob.HideLabel() ? 1 : 0, static_cast<unsigned>(ob.GeometryType));
    const int kind = ob.GeometryType & 0x7F;
    for (Int32 g = 0; g < ob.Count; g++) {
      const Int32 index = WexVectorTile::RecordIndex(ob.GeometryIndex, g);
      if (kind == WexGeometryType_Point) {
        own(index, 1, ob.GeometryType);
      } else if (kind == WexGeometryType_Line) {
        const ChainStruct c = t.ChainStructAtIndex(index);
        own(c.VertexIndex, c.Count, ob.GeometryType);
      } else if (kind == WexGeometryType_Area) {
        const RingStruct r = t.RingStructAtIndex(index);
        for (Int32 k = 0; k < r.Count; k++) {
          const ChainStruct c = t.ChainStructAtIndex(WexVectorTile::RecordIndex(r.ChainIndex, k));
          own(c.VertexIndex, c.Count, ob.GeometryType);
        }
      }
    }
  }
  for (Int32 i = 0; i < t.RingTableCount(); i++) {
    const RingStruct r = t.RingStructAtIndex(i);
    std::fprintf(s_out, "ring %d count %d chain %d\n", static_cast<int>(i), static_cast<int>(r.Count), static_cast<int>(r.ChainIndex));
  }
  for (Int32 i = 0; i < t.ChainTableCount(); i++) {
    const ChainStruct c = t.ChainStructAtIndex(i);
    std::fprintf(s_out, "chain %d count %d flags %u vertex %d\n", static_cast<int>(i), static_cast<int>(c.Count),
                 static_cast<unsigned>(c.Flags), static_cast<int>(c.VertexIndex));
  }
  if (v != nullptr) s_vInstallTransforms(t, id, o, *v);
  for (Int32 i = 0; i < t.VertexTableCount(); i++) {
    const Vertex32 raw = t.VertexAtIndex(i), wide = t.ConvertVertexAtIndexToVertex32(i);
    std::fprintf(s_out, "vertex %d %u %u wide %u %u", static_cast<int>(i), static_cast<unsigned>(raw.X), static_cast<unsigned>(raw.Y),
                 static_cast<unsigned>(wide.X), static_cast<unsigned>(wide.Y));
    if (v != nullptr) {
      const POINT p = t.PixelAtIndex(i, static_cast<WexGeometryType>(owner[static_cast<size_t>(i)]));
      const POINT m = t.TarvelMMAtIndex(i);
      std::fprintf(s_out, " pixel %d %d tmm %d %d", static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(m.x),
                   static_cast<int>(m.y));
    }
    std::fprintf(s_out, "\n");
  }
  for (Int32 i = 0; i < t.TextHintTableCount(); i++) {
    const TextHintStruct th = t.TextHintAtIndex(i);
    std::fprintf(s_out, "hint %d fid %d vertex %d\n", static_cast<int>(i), static_cast<int>(th.FeatureId), static_cast<int>(th.VertexOffset));
  }
}

void s_vTileOptions(WexFile& f, const TILE_OPTIONS& o) {
  if (o.metres) s_vMetres(o.lat, o.lon);
  if (o.at) {
    TileId t;
    Coverage c;
    if (f.TileAtLatLon(o.atScale, o.atLat, o.atLon, &t, &c)) {
      std::fprintf(s_out, "tileat %d %d %d minx %.6f miny %.6f maxx %.6f maxy %.6f\n", t.X(false), t.Y(), t.Level(), c.MinX(), c.MinY(),
                   c.MaxX(), c.MaxY());
    } else {
      std::fprintf(s_out, "tileat none\n");
    }
  }
  VIEW view{};
  if (o.view) {
    view = s_View(o);
    s_vView(f, o, view);
  }
  for (const std::array<int, 3>& t : o.tiles) {
    TILE_OPTIONS one = o;
    one.x = t[0];
    one.y = t[1];
    one.level = t[2];
    s_vTile(f, one, o.view ? &view : nullptr);
  }
}


// The index of an icon in the current sheet, -1 when it is not one of them.
int s_IconIndex(WexFile& f, const ICON* icon) {
  if (icon == nullptr || !f.textureMapBlockPtr) return -1;
  for (Int32 i = 0; i < f.textureMapBlockPtr->Count(); i++) {
    if (f.textureMapBlockPtr->GetIconAt(i) == icon) return static_cast<int>(i);
  }
  return -1;
}

bool s_bWriteRgb565(const BITMAP& b, const std::string& path) {
  const int w = b.pixels_wide, h = b.pixels_high;
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  const auto* px = reinterpret_cast<const COLOR*>(b.pBuffer);
  for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); i++) {
    const COLOR c = px[i];
    const int r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, bl = c & 0x1F;
    rgb[3 * i] = static_cast<unsigned char>((r << 3) | (r >> 2));
    rgb[3 * i + 1] = static_cast<unsigned char>((g << 2) | (g >> 4));
    rgb[3 * i + 2] = static_cast<unsigned char>((bl << 3) | (bl >> 2));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

int s_iRender(const std::string& unitPath, const TILE_OPTIONS& o) {
  WexFileH handle = WexFile_Open(unitPath.c_str());
  if (handle == nullptr) throw WexException("does not open");
  WexFile& f = *WexFile_pReader(handle);
  if (o.debug) f.debugLevel = 1;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
  inst.wexFile = handle;
  const POSITION pos{o.renderLat, o.renderLon};
  if (fnv_DegrToMeter(&pos, &inst.ptCenterMM) != WEX_OK) {
    WexFile_Close(handle);
    throw WexException("the view's position does not convert");
  }
  inst.nPixelsPerMMM = o.renderScale;
  inst.CenterOffset = POINT{o.renderWidth / 2, o.renderHeight / 2};
  inst.RotContext.AngleRad = o.renderRotDeg * 3.14159265358979323846 / 180.0;
  std::string theme = o.theme != nullptr ? o.theme : "";
  inst.themeName = theme.data();
  inst.bSpotSoundingVisible = o.soundings ? TRUE : FALSE;
  std::vector<U32> pixels((static_cast<size_t>(o.renderWidth) * static_cast<size_t>(o.renderHeight) + 1) / 2 + 1, 0);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(static_cast<U32>(o.renderWidth), static_cast<U32>(o.renderHeight), &bitmap, pixels.data());
  std::fprintf(s_out, "palette 37 0x%04X 33 0x%04X\n", static_cast<unsigned>(gCOLOR_pcolColorTable[37]),
               static_cast<unsigned>(gCOLOR_pcolColorTable[33]));
  WexFile_FindBoundaries(&inst);
  std::fflush(stdout);
  std::fprintf(s_out, "bounds %d %d %d %d %d %d %d %d %d %d %d %d %.9g\n", static_cast<int>(inst.nLeftEdgeMM),
               static_cast<int>(inst.nRightEdgeMM), static_cast<int>(inst.nTopEdgeMM), static_cast<int>(inst.nBottomEdgeMM),
               static_cast<int>(inst.nCenterXMM), static_cast<int>(inst.nCenterYMM), static_cast<int>(inst.nLeftEdgeRavickMM),
               static_cast<int>(inst.nRightEdgeRavickMM), static_cast<int>(inst.nTopEdgeRavickMM),
               static_cast<int>(inst.nBottomEdgeRavickMM), static_cast<int>(inst.nCenterXRavickMM),
               static_cast<int>(inst.nCenterYRavickMM), inst.pixelsPerRavickMMM);
  std::fprintf(s_out, "level %d\n", WexFile_DisplayLevel(&inst));
  WexFile_DrawPolygonsAndLines(&inst, &bitmap);
  std::fflush(stdout);
  if (inst.pixelsPerRavickMMM > 0) {
    const double mpp = 1e6 / inst.pixelsPerRavickMMM;
    const POINT centre{inst.nCenterXRavickMM, inst.nCenterYRavickMM};
    for (const RenderTile& t : f.FindTilesEx(centre, POINT{o.renderWidth, o.renderHeight}, mpp, inst.RotContext.AngleRad, 0)) {
      bool drawn = false;
      try {
        drawn = f.ReadVectorTile(t.ptrTileId->X(true), t.ptrTileId->Y(), t.ptrTileId->Level(), 0) != nullptr;
      } catch (const std::exception&) {
      }
      if (drawn) std::fprintf(s_out, "tile %d %d %d\n", t.ptrTileId->X(false), t.ptrTileId->Y(), t.ptrTileId->Level());
    }
  }
  std::fflush(stdout);
  std::fprintf(s_out, "styles %u\n", static_cast<unsigned>(inst.nTextStyleCount));
  for (U32 i = 0; i < inst.nRenderItemCount; i++) {
    const RavickRenderItem& it = inst.renderItems[i];
    std::string line = "item " + std::to_string(i) + " points " + std::to_string(it.nPoints);
    for (U32 k = 0; k < it.nPoints; k++) {
      line += " " + std::to_string(it.ptLocationBitmap[k].x) + "," + std::to_string(it.ptLocationBitmap[k].y);
    }
    line += " style " + std::to_string(static_cast<int>(it.uTextStyleIndex));
    line += " text " + (it.text != nullptr ? s_Quoted(it.text) : std::string("-"));
    const int icon = s_IconIndex(f, it.icon);
    line += " icon " + (it.icon != nullptr ? std::to_string(icon) : std::string("-"));
    line += " offset " + (it.ptOffsetInPixel != nullptr
                              ? std::to_string(it.ptOffsetInPixel->x) + "," + std::to_string(it.ptOffsetInPixel->y)
                              : std::string("-"));
    char depth[64] = "-";
    if (it.depth != nullptr) std::snprintf(depth, sizeof depth, "%.9g", static_cast<double>(*it.depth));
    line += std::string(" depth ") + depth + " link " + std::to_string(it.bLinkTextAndIcon) + " render " +
            std::to_string(it.bRenderThisItem);
    std::fprintf(s_out, "%s\n", line.c_str());
  }
  WexFile_FreeLists(&inst);
  std::fflush(stdout);
  const bool written = s_bWriteRgb565(bitmap, o.renderOut);
  WexFile_Close(handle);
  if (!written) throw WexException(std::string("cannot write ") + o.renderOut);
  return 0;
}

void s_vPrintQuery(WexFile& f, const U_CHART_GENERIC_ChartInstance_RBTestChartData& inst) {
  std::fflush(stdout);
  std::fprintf(s_out, "query %u\n", static_cast<unsigned>(inst.nQueryItemCount));
  for (U32 i = 0; i < inst.nQueryItemCount && inst.queryItems != nullptr; i++) {
    const RavickQueryItem& q = inst.queryItems[i];
    int icon = -1;
    if (q.icon != nullptr && f.queryResponseIcons) {
      for (Int32 k = 0; k < f.queryResponseIcons->Count(); k++) {
        if (f.queryResponseIcons->GetIconAt(k) == q.icon) icon = static_cast<int>(k);
      }
    }
    char depth[64] = "nan";
    if (!std::isnan(q.depth)) std::snprintf(depth, sizeof depth, "%.9g", static_cast<double>(q.depth));
    std::fprintf(s_out, "qitem type %s lat %.9f lon %.9f depth %s icon %s attrs %u\n", s_Quoted(q.resultType != nullptr ? q.resultType : "").c_str(),
                 q.latitude, q.longitude, depth, q.icon != nullptr ? std::to_string(icon).c_str() : "-",
                 static_cast<unsigned>(q.nAttributeCount));
    for (U32 j = 0; j < q.nAttributeCount; j++) {
      const RavickQueryItemAttribute& a = q.attributes[j];
      std::fprintf(s_out, "qattr %u %s %s\n", static_cast<unsigned>(j), s_Quoted(a.title != nullptr ? a.title : "").c_str(),
                   s_Quoted(a.description != nullptr ? a.description : "").c_str());
    }
  }
}

int s_iQuery(const std::string& unitPath, const TILE_OPTIONS& o) {
  WexFileH handle = WexFile_Open(unitPath.c_str());
  if (handle == nullptr) throw WexException("does not open");
  WexFile& f = *WexFile_pReader(handle);
  if (o.debug) f.debugLevel = 1;
  U_CHART_GENERIC_ChartInstance_RBTestChartData inst{};
  inst.wexFile = handle;
  inst.nPixelsPerMMM = o.queryScale;
  WexFile_ChartInfo(&inst, o.queryLat, o.queryLon, o.queryRadius);
  s_vPrintQuery(f, inst);
  WexFile_FreeChartInfo(&inst);
  std::fprintf(s_out, "query %u\n", static_cast<unsigned>(inst.nQueryItemCount));
  WexFile_Close(handle);
  return 0;
}

int s_iDump(const std::string& unitPath, const char* theme, const char* iconDir, bool features, const TILE_OPTIONS& tiles) {
  const bool ok = WexFile_Check(unitPath.c_str()) != FALSE;
  std::fprintf(s_out, "check %d\n", ok ? 1 : 0);
  if (!ok) return 1;
  if (tiles.render) return s_iRender(unitPath, tiles);
  if (tiles.query) return s_iQuery(unitPath, tiles);
  WexFile f;
  std::fflush(s_out);
  f.Open(unitPath);
  std::fflush(stdout);
  if (tiles.Any()) {
    s_vTileOptions(f, tiles);
    return 0;
  }
  const WexFileHeader& h = f.Header();
  std::fprintf(s_out,
               "header version %lld min %lld headersize %lld blockheader %lld segsize %lld segments %lld tilesize %lld chains %lld %lld "
               "%lld %lld info %lld software %d %d %d %d indexes %u %u %u build %u part %u %u\n",
               static_cast<long long>(h.Version), static_cast<long long>(h.MinimumVersion), static_cast<long long>(h.HeaderSize),
               static_cast<long long>(h.BlockHeaderSize), static_cast<long long>(h.FileSegmentSize),
               static_cast<long long>(h.FileSegmentCount), static_cast<long long>(h.TileSize), static_cast<long long>(h.TileOffset),
               static_cast<long long>(h.PresentationOffset), static_cast<long long>(h.FeatureOffset),
               static_cast<long long>(h.DictionaryOffset), static_cast<long long>(h.InfoOffset), static_cast<int>(h.SoftwareVersionMajor),
               static_cast<int>(h.SoftwareVersionMinor), static_cast<int>(h.SoftwareVersionBuild),
               static_cast<int>(h.SoftwareVersionRevision), static_cast<unsigned>(h.BuildNumberIndex),
               static_cast<unsigned>(h.EngineeringRevIndex), static_cast<unsigned>(h.PartNameIndex), static_cast<unsigned>(h.BuildNumber),
               static_cast<unsigned>(h.PartNumberMajor), static_cast<unsigned>(h.PartNumberMinor));
  std::fprintf(s_out, "strings build %s engrev %s part %s\n", s_Text(f.BuildNumber()).c_str(), s_Text(f.EngineeringRev()).c_str(),
               s_Text(f.PartName()).c_str());
  s_vChain(f, h.DictionaryOffset);
  s_vChain(f, h.FeatureOffset);
  s_vChain(f, h.PresentationOffset);
  s_vChain(f, h.TileOffset);
  const WexDictionary& d = *f.currentDictionaryPtr;
  std::fprintf(s_out, "dictionary %d language %u\n", static_cast<int>(d.Count()), static_cast<unsigned>(d.GetLanguage()));
  for (Int32 i = 0; i < d.Count(); i++) {
    std::fprintf(s_out, "word %d %s\n", static_cast<int>(i), s_Quoted(d.AtIndex(static_cast<UInt32>(i))).c_str());
  }
  for (size_t i = 0; i < f.featureDefinitions.size(); i++) {
    const WexFeatureDefinition& def = f.featureDefinitions[i];
    std::fprintf(s_out, "featuredef %zu name %s type %d point %d line %d area %d roles %d %d %d %d %d %d %d\n", i,
                 s_Quoted(d.AtIndex(def.NameIndex)).c_str(), static_cast<int>(def.FeatureType), static_cast<int>(def.PointDefinitionIndex),
                 static_cast<int>(def.LineDefinitionIndex), static_cast<int>(def.AreaDefinitionIndex), def.ColorAttributeIndex,
                 def.PointAttributeIndex, def.LineAttributeIndex, def.AreaAttributeIndex, def.TextAttributeIndex, def.DepthAttributeIndex,
                 def.LabelAttributeIndex);
    for (size_t j = 0; j < def.attributeDefinitions.size(); j++) {
      const WexAttributeDefinition& a = def.attributeDefinitions[j];
      std::fprintf(s_out, "attr %zu %zu name %s flags 0x%04X size %d offset %lld\n", i, j, s_Quoted(d.AtIndex(a.NameIndex())).c_str(),
                   static_cast<unsigned>(a.Flags), a.ValueSize(), static_cast<long long>(a.ValueOffset()));
    }
  }
  if (features) s_vFeatures(f);
  for (const auto& [name, index] : f.themeNameIndices) {
    std::fprintf(s_out, "theme %s index %u\n", name.c_str(), static_cast<unsigned>(index));
  }
  if (theme != nullptr) s_vTheme(f, theme, iconDir);
  return 0;
}

const char* const USAGE =
    "usage: wexdump [--theme NAME] [--icons DIR] [--features] [--metres LAT,LON] [--at LAT,LON PPMMM]\n"
    "               [--view LAT,LON PPMMM W H ROTDEG] [--tile X,Y,L [--layer N]] FILE\n"
    "       wexdump --render LAT,LON PPMMM W H ROTDEG [--theme NAME] [--soundings] [--debug] OUT.png FILE\n"
    "       wexdump --query LAT,LON PPMMM [--radius N] [--debug] FILE\n";

bool s_bNumber(const char* s, double* out) {
  char* end = nullptr;
  *out = std::strtod(s, &end);
  return end != s && *end == '\0';
}

bool s_bInt(const char* s, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  if (end == s || *end != '\0' || v < -2147483647L || v > 2147483647L) return false;
  *out = static_cast<int>(v);
  return true;
}

bool s_bPair(const char* s, double* a, double* b) {
  const char* comma = std::strchr(s, ',');
  if (comma == nullptr) return false;
  return s_bNumber(std::string(s, static_cast<size_t>(comma - s)).c_str(), a) && s_bNumber(comma + 1, b);
}

}  // namespace

int main(int argc, char** argv) {
  TILE_OPTIONS tiles;
  bool layerGiven = false;
  const char* theme = nullptr;
  const char* iconDir = nullptr;
  bool features = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--theme" && i + 1 < argc) theme = argv[++i];
    else if (a == "--icons" && i + 1 < argc) iconDir = argv[++i];
    else if (a == "--features") features = true;
    else if (a == "--metres" && i + 1 < argc) {
      tiles.metres = s_bPair(argv[++i], &tiles.lat, &tiles.lon);
      if (!tiles.metres) file = nullptr, i = argc;
    } else if (a == "--at" && i + 2 < argc) {
      tiles.at = s_bPair(argv[i + 1], &tiles.atLat, &tiles.atLon) && s_bInt(argv[i + 2], &tiles.atScale);
      i += 2;
      if (!tiles.at) file = nullptr, i = argc;
    } else if (a == "--view" && i + 5 < argc) {
      tiles.view = s_bPair(argv[i + 1], &tiles.viewLat, &tiles.viewLon) && s_bInt(argv[i + 2], &tiles.viewScale) &&
                   s_bInt(argv[i + 3], &tiles.width) && s_bInt(argv[i + 4], &tiles.height) &&
                   s_bNumber(argv[i + 5], &tiles.rotationDeg) && tiles.viewScale > 0 && tiles.width >= 0 && tiles.height >= 0 &&
                   tiles.width <= 65536 && tiles.height <= 65536;
      i += 5;
      if (!tiles.view) file = nullptr, i = argc;
    } else if (a == "--tile" && i + 1 < argc) {
      const std::string v = argv[++i];
      const size_t c1 = v.find(','), c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
      tiles.tile = c2 != std::string::npos && s_bInt(v.substr(0, c1).c_str(), &tiles.x) &&
                   s_bInt(v.substr(c1 + 1, c2 - c1 - 1).c_str(), &tiles.y) && s_bInt(v.substr(c2 + 1).c_str(), &tiles.level) &&
                   tiles.level >= 0 && tiles.level <= 29;
      if (!tiles.tile) file = nullptr, i = argc;
      else tiles.tiles.push_back({tiles.x, tiles.y, tiles.level});
    } else if (a == "--render" && i + 6 < argc) {
      tiles.render = s_bPair(argv[i + 1], &tiles.renderLat, &tiles.renderLon) && s_bInt(argv[i + 2], &tiles.renderScale) &&
                     s_bInt(argv[i + 3], &tiles.renderWidth) && s_bInt(argv[i + 4], &tiles.renderHeight) &&
                     s_bNumber(argv[i + 5], &tiles.renderRotDeg) && tiles.renderWidth >= 0 && tiles.renderHeight >= 0 &&
                     tiles.renderWidth <= 8192 && tiles.renderHeight <= 8192;
      i += 5;
      if (!tiles.render) file = nullptr, i = argc;
    } else if (a == "--query" && i + 2 < argc) {
      tiles.query = s_bPair(argv[i + 1], &tiles.queryLat, &tiles.queryLon) && s_bInt(argv[i + 2], &tiles.queryScale);
      i += 2;
      if (!tiles.query) file = nullptr, i = argc;
    } else if (a == "--radius" && i + 1 < argc) {
      tiles.radiusGiven = s_bInt(argv[++i], &tiles.queryRadius);
      if (!tiles.radiusGiven) file = nullptr, i = argc;
    } else if (a == "--soundings") {
      tiles.soundings = true;
    } else if (a == "--debug") {
      tiles.debug = true;
    } else if (a == "--layer" && i + 1 < argc) {
      layerGiven = s_bInt(argv[++i], &tiles.layer);
      if (!layerGiven) file = nullptr, i = argc;
    }
    else if (!a.empty() && a[0] != '-' && tiles.render && tiles.renderOut == nullptr) tiles.renderOut = argv[i];
    else if (!a.empty() && a[0] != '-' && file == nullptr) file = argv[i];
    else {
      std::fprintf(stderr, "%s", USAGE);
      return 2;
    }
  }
  tiles.theme = theme;
  const bool renderBad = tiles.render && (tiles.renderOut == nullptr || tiles.Any() || features || iconDir != nullptr);
  const bool renderFlags = (!tiles.render && tiles.soundings) || (!tiles.render && !tiles.query && tiles.debug) ||
                           (tiles.radiusGiven && !tiles.query) || (tiles.query && (tiles.render || tiles.Any() || features || theme != nullptr));
  if (file == nullptr || (iconDir != nullptr && theme == nullptr) || (layerGiven && !tiles.tile) || renderBad || renderFlags) {
    std::fprintf(stderr, "%s", USAGE);
    return 2;
  }
  const std::filesystem::path host = std::filesystem::absolute(file);
  // The report goes to standard output; the library's own lines to standard error.
  s_out = fdopen(dup(STDOUT_FILENO), "w");
  dup2(STDERR_FILENO, STDOUT_FILENO);
  char pattern[] = "/tmp/wexdump-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    std::fprintf(stderr, "wexdump: cannot make a board folder\n");
    return 1;
  }
  setenv("TOLVIN_BOARD", pattern, 1);
  HOSTFS_vReadSettings();
  HOSTFS_vInit();
  SD_SLOTS_vStart();
  SD_SLOT_CARD card{};
  card.bReadOnly = TRUE;
  int status = 0;
  if (!SD_SLOTS_bInsert(0, host.parent_path().c_str(), &card) ||
      HOSTFS_mount("/dev/mmcblk0p1", "/mnt/mmc0", "msdos", MS_RDONLY, nullptr) != 0) {
    std::fprintf(stderr, "wexdump: %s: cannot reach the folder\n", file);
    status = 1;
  } else {
    try {
      status = s_iDump("/mnt/mmc0/" + host.filename().string(), theme, iconDir, features, tiles);
    } catch (const WexDecompressException&) {
      std::fflush(s_out);
      std::fprintf(stderr, "wexdump: %s: decompression error\n", file);
      status = 1;
    } catch (const std::exception& e) {
      std::fflush(s_out);
      std::fprintf(stderr, "wexdump: %s: %s\n", file, e.what());
      status = 1;
    }
  }
  std::fflush(s_out);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return status;
}
