// smxblit: the live chart's raster blits of the chart panes on a 1024 x 600 bitmap, written out
// as an RGB PNG.
//
//   smxblit depth|bt RASTER.pgm PALETTE OUT.png --centre U,V --angle RAD --clip X,Y,W,H
//           [--frame MINX,MAXX,MINY,MAXY] [--scale S] [--transparent T] [--count N]
//           [--under IMAGE.png]
//
// RASTER is a binary PGM of 1600 x 1600 (depth) or 1024 x 1024 (bottom type) index bytes, its top
// row the raster's top row (the raster counts rows upward). PALETTE has 32 lines "R G B A": for
// depth the overlay's palette (N valid colours, T the transparent index), put through the
// palette vector and the depth blit; for bottom type the premultiplied entries, the alpha of the
// first line being the layer's transparency (0 to 256) and T its transparent index, put through
// the bottom-type blit with S raster cells per pixel. The bitmap is black, or IMAGE.png in
// RGB565. Clip and centre are screen pixels counted up from the bottom. Prints
// "smxblit pixels K", the pixels changed; exits 2 on bad arguments or files.
//
//   smxblit bars DIR
//
// writes the colour-bar pictures of the chart panes into DIR as RGBA PNGs, each drawn from the
// live chart's palette it stands for (assets/icons/png/smx holds the result):
// soundmesh_generic_palette_1..12.png (127 x 13, the depth palettes 1, 2, 3, 6, 8, 9, 10, 11,
// 31-34, shallow on the left), soundmesh_range_colorbar.png (115 x 11, a light-to-dark range),
// soundmesh_hardness_palette_1..6.png (127 x 40) and soundmesh_vegetation_palette_1..7.png
// (127 x 45), soft or bare on the left; soundmesh_highlight_color_1..2.png and
// soundmesh_shallow_color_1..2.png (127 x 13), the colours of the depth highlight ("SAC2") and
// of the shallow water ("SAC3"). Every picture has a one-pixel black rim.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/png_dump.h"
#include "livemap/u_mapgenerator_render.h"
#include "nav/overlay/t_nav_smx_blit.h"

namespace {

constexpr S32 W = 1024, H = 600;

int s_usage(const char* why) {
  std::fprintf(stderr, "smxblit: %s\n", why);
  std::fprintf(stderr,
               "usage: smxblit depth|bt RASTER.pgm PALETTE OUT.png --centre U,V --angle RAD --clip X,Y,W,H "
               "[--frame MINX,MAXX,MINY,MAXY] [--scale S] [--transparent T] [--count N] [--under IMAGE.png]\n");
  return 2;
}

// Comma-separated numbers, exactly n of them.
bool s_bNumbers(const char* text, size_t n, std::vector<double>* pOut) {
  pOut->clear();
  std::string t(text);
  std::stringstream in(t);
  std::string field;
  while (std::getline(in, field, ',')) {
    char* end = nullptr;
    const double d = std::strtod(field.c_str(), &end);
    if (field.empty() || end == nullptr || *end != '\0' || !std::isfinite(d)) return false;
    pOut->push_back(d);
  }
  return pOut->size() == n;
}

// A binary PGM of w x h bytes (maximum value 255); its rows are turned so that row 0 is the
// bottom one.
bool s_bReadPgm(const std::string& path, S32 w, S32 h, std::vector<U8>* pOut) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  long width = 0, height = 0, maxval = 0;
  if (!(in >> magic >> width >> height >> maxval) || magic != "P5" || width != w || height != h || maxval != 255)
    return false;
  in.get();  // the one white-space byte before the pixels
  std::vector<U8> top(static_cast<size_t>(w) * h);
  if (!in.read(reinterpret_cast<char*>(top.data()), static_cast<std::streamsize>(top.size()))) return false;
  pOut->resize(top.size());
  for (S32 r = 0; r < h; r++)
    std::memcpy(pOut->data() + static_cast<size_t>(h - 1 - r) * w, top.data() + static_cast<size_t>(r) * w, w);
  return true;
}

bool s_bReadPalette(const std::string& path, T_NAV_SMX_CLR (&out)[NAV_SMX_PALETTE_ENTRIES]) {
  std::ifstream in(path);
  for (T_NAV_SMX_CLR& e : out) {
    int r = 0, g = 0, b = 0, a = 0;
    if (!(in >> r >> g >> b >> a) || r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255 || a < 0 || a > 256)
      return false;
    e = T_NAV_SMX_CLR{static_cast<U8>(r), static_cast<U8>(g), static_cast<U8>(b), static_cast<U8>(std::min(a, 255))};
  }
  return true;
}

// IMAGE.png as RGB565 rows from the top; exactly 1024 x 600.
bool s_bReadUnder(const std::string& path, std::vector<U16>* pOut) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  if (image.width != static_cast<png_uint_32>(W) || image.height != static_cast<png_uint_32>(H)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<U8> rgb(static_cast<size_t>(W) * H * 3);
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return false;
  pOut->resize(static_cast<size_t>(W) * H);
  for (size_t i = 0; i < pOut->size(); i++)
    (*pOut)[i] = static_cast<U16>(((rgb[3 * i] >> 3) << 11) | ((rgb[3 * i + 1] >> 2) << 5) | (rgb[3 * i + 2] >> 3));
  return true;
}

// One bar: w x h, a black rim, the colours left to right across the inside.
bool s_bWriteBar(const std::string& path, S32 w, S32 h, const std::vector<Union_CLR>& colours) {
  std::vector<U8> rgba(static_cast<size_t>(w) * h * 4, 0);
  for (S32 y = 0; y < h; y++) {
    for (S32 x = 0; x < w; x++) {
      U8* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[3] = 255;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1 || colours.empty()) continue;  // black
      const size_t i = static_cast<size_t>(x - 1) * colours.size() / static_cast<size_t>(w - 2);
      p[0] = colours[i].cColor.r;
      p[1] = colours[i].cColor.g;
      p[2] = colours[i].cColor.b;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// A palette's colours up to its end marker (at most 64).
std::vector<Union_CLR> s_palette(const Union_CLR* p) {
  std::vector<Union_CLR> out;
  for (size_t i = 0; p != nullptr && i < 64 && p[i].u32Color != SMX_PALETTE_END; i++) out.push_back(p[i]);
  return out;
}

int s_bars(const std::string& dir) {
  U_MAPGENERATOR_vInitSoundmeshRendering();
  static const S32 kGeneric[12] = {1, 2, 3, 6, 8, 9, 10, 11, 31, 32, 33, 34};
  bool ok = true;
  for (S32 i = 0; i < 12; i++)
    ok = ok && s_bWriteBar(dir + "/soundmesh_generic_palette_" + std::to_string(i + 1) + ".png", 127, 13,
                           s_palette(U_MAPGENERATOR_pDepthPalette(kGeneric[i])));
  std::vector<Union_CLR> range;
  for (S32 k = 0; k < 16; k++) {
    Union_CLR c{};
    const U8 v = static_cast<U8>(230 - k * 12);
    c.cColor = {v, v, static_cast<U8>(std::min(255, v + 20)), 255};
    range.push_back(c);
  }
  ok = ok && s_bWriteBar(dir + "/soundmesh_range_colorbar.png", 115, 11, range);
  for (S32 p = 1; p <= 6; p++)
    ok = ok && s_bWriteBar(dir + "/soundmesh_hardness_palette_" + std::to_string(p) + ".png", 127, 40,
                           s_palette(U_MAPGENERATOR_pBTPalette(1, p)));
  for (S32 p = 1; p <= 7; p++)
    ok = ok && s_bWriteBar(dir + "/soundmesh_vegetation_palette_" + std::to_string(p) + ".png", 127, 45,
                           s_palette(U_MAPGENERATOR_pBTPalette(2, p)));
  for (S32 c = 1; c <= 2; c++) {
    ok = ok && s_bWriteBar(dir + "/soundmesh_highlight_color_" + std::to_string(c) + ".png", 127, 13,
                           {U_MAPGENERATOR_HighlightColor(c)});
    ok = ok && s_bWriteBar(dir + "/soundmesh_shallow_color_" + std::to_string(c) + ".png", 127, 13,
                           {U_MAPGENERATOR_HazardColor(c)});
  }
  if (!ok) return s_usage("the bars cannot be written");
  std::printf("smxblit bars 30\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "bars") return s_bars(argv[2]);
  if (argc < 5) return s_usage("too few arguments");
  const std::string kind = argv[1];
  if (kind != "depth" && kind != "bt") return s_usage("the kind is depth or bt");
  const bool bDepth = kind == "depth";
  const S32 rw = bDepth ? 1600 : 1024;
  std::vector<double> centre, clip, frame = {0, static_cast<double>(rw - 1), 1, static_cast<double>(rw)};
  double angle = 0, scale = 1, transparent = 0, count = 32;
  bool bCentre = false, bAngle = false, bClip = false;
  std::string under;
  for (int i = 5; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) return s_usage(("no value after " + opt).c_str());
    const char* value = argv[i + 1];
    std::vector<double> one;
    if (opt == "--centre") bCentre = s_bNumbers(value, 2, &centre);
    else if (opt == "--angle") bAngle = s_bNumbers(value, 1, &one) && (angle = one[0], true);
    else if (opt == "--clip") bClip = s_bNumbers(value, 4, &clip);
    else if (opt == "--frame") {
      if (!s_bNumbers(value, 4, &frame)) return s_usage("bad --frame");
    } else if (opt == "--scale") {
      if (!s_bNumbers(value, 1, &one)) return s_usage("bad --scale");
      scale = one[0];
    } else if (opt == "--transparent") {
      if (!s_bNumbers(value, 1, &one)) return s_usage("bad --transparent");
      transparent = one[0];
    } else if (opt == "--count") {
      if (!s_bNumbers(value, 1, &one)) return s_usage("bad --count");
      count = one[0];
    } else if (opt == "--under") {
      under = value;
    } else {
      return s_usage(("unknown option " + opt).c_str());
    }
  }
  if (!bCentre || !bAngle || !bClip) return s_usage("--centre, --angle and --clip are needed");
  std::vector<U8> raster;
  if (!s_bReadPgm(argv[2], rw, rw, &raster)) return s_usage("the raster is not a binary PGM of the kind's size");
  T_NAV_SMX_CLR palette[NAV_SMX_PALETTE_ENTRIES];
  if (!s_bReadPalette(argv[3], palette)) return s_usage("the palette needs 32 lines R G B A (0-255, A up to 256)");
  std::vector<U16> pixels(static_cast<size_t>(W) * H, 0);
  if (!under.empty() && !s_bReadUnder(under, &pixels)) return s_usage("--under is not a 1024 x 600 PNG");
  const std::vector<U16> before = pixels;

  BITMAP bmp = {};
  bmp.pBuffer = reinterpret_cast<U32*>(pixels.data());
  bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
  bmp.pixels_high = bmp.pixels_high_full_screen = H;
  bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
  bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
  bmp.__u32PixelWidthOfBuffer = W;
  bmp.__u32PixelHeightOfBuffer = H;
  const IMAGE32 image = {raster.data(), nullptr, rw, rw, 0};
  const auto s32 = [](double d) { return static_cast<S32>(std::fmax(-2.0e9, std::fmin(2.0e9, d))); };
  if (bDepth) {
    T_NAV_vUpdateSMXNeonColorPaletteVector(palette, s32(count));
    const T_NAV_SMX_DEPTH_FRAME f = {s32(frame[0]), s32(frame[1]), s32(frame[2]), s32(frame[3]), centre[0], centre[1],
                                     s32(transparent)};
    vPutRotatedSMX_V2(&bmp, &image, angle, s32(clip[0]), s32(clip[1]), s32(clip[2]), s32(clip[3]), &f);
  } else {
    // The first line's alpha, as read (up to 256), is the layer's transparency.
    std::ifstream in(argv[3]);
    int r = 0, g = 0, b = 0, a = 0;
    in >> r >> g >> b >> a;
    T_NAV_SMX_BT_FRAME f = {};
    f.bValidBT = TRUE;
    for (U32 i = 0; i < NAV_SMX_PALETTE_ENTRIES; i++) f.BTColor[i] = palette[i];
    f.s32BTTransparentColorIndex = s32(transparent);
    f.u16BTTransparency = static_cast<U16>(a);
    f.dScale = scale;
    f.dScrCenterPixX = centre[0];
    f.dScrCenterPixY = centre[1];
    vPutRotatedBT(&bmp, &image, angle, s32(clip[0]), s32(clip[1]), s32(clip[2]), s32(clip[3]), &f);
  }
  size_t changed = 0;
  for (size_t i = 0; i < pixels.size(); i++) changed += pixels[i] != before[i];
  // The buffer's rows run from the top already (row full height - 1 - y).
  if (!PNG_DUMP_bWriteRgb565(argv[4], pixels.data(), W, H, W)) return s_usage("the output cannot be written");
  std::printf("smxblit pixels %zu\n", changed);
  return 0;
}
