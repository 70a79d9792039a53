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
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/host/png_dump.h"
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

}  // namespace

int main(int argc, char** argv) {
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
