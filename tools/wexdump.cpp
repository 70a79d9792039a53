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
// The file is reached through the unit's file layer: its folder becomes the card in slot 0 (a
// "wex.ini" beside it is the side file). A failure of the reader ends with
// "wexdump: FILE: MESSAGE" on standard error, exit 1; bad arguments exit 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "board/host/hostfs.h"
#include "board/host/sd_slots.h"
#include "vectortile/wex_file.h"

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

int s_iDump(const std::string& unitPath, const char* theme, const char* iconDir, bool features) {
  const bool ok = WexFile_Check(unitPath.c_str()) != FALSE;
  std::fprintf(s_out, "check %d\n", ok ? 1 : 0);
  if (!ok) return 1;
  WexFile f;
  std::fflush(s_out);
  f.Open(unitPath);
  std::fflush(stdout);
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

}  // namespace

int main(int argc, char** argv) {
  const char* theme = nullptr;
  const char* iconDir = nullptr;
  bool features = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--theme" && i + 1 < argc) theme = argv[++i];
    else if (a == "--icons" && i + 1 < argc) iconDir = argv[++i];
    else if (a == "--features") features = true;
    else if (!a.empty() && a[0] != '-' && file == nullptr) file = argv[i];
    else {
      std::fprintf(stderr, "usage: wexdump [--theme NAME] [--icons DIR] [--features] FILE\n");
      return 2;
    }
  }
  if (file == nullptr || (iconDir != nullptr && theme == nullptr)) {
    std::fprintf(stderr, "usage: wexdump [--theme NAME] [--icons DIR] [--features] FILE\n");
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
      status = s_iDump("/mnt/mmc0/" + host.filename().string(), theme, iconDir, features);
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
