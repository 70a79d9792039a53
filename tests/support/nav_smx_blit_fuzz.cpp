/*
 * Feeds arbitrary control values, palettes and raster bytes to the two rotating raster blits, and
 * builds seeds in the same input layout. A run decodes the fixed control block, then the palette,
 * then an offset with raster bytes, and bit 0 of the first byte picks the bottom-type or the depth
 * blit. The seed writer and the decoder mirror each other field by field, so a change to one needs
 * the same change in the other. The rasters are kept between runs and cleared each time, while the
 * target bitmap is new for every run.
 */
#include "support/nav_smx_blit_fuzz.h"

#include <cstring>
#include <string>

#include "nav/overlay/t_nav_smx_blit.h"

namespace {

constexpr S32 W = 1024, H = 600;

S16 s_s16(const uint8_t* p) { return static_cast<S16>(p[0] | p[1] << 8); }

void s_vPut16(std::string& s, S32 v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

struct Control {
  bool bt;
  double angle;
  S32 clip[4], frame[4];
  double cu, cv;
  U8 scale;
  S8 transparent, count;
  U16 transparency;
};

std::string s_seed(const Control& c, U8 paletteAlpha, U32 offset, const std::string& raster) {
  std::string s;
  s.push_back(c.bt ? 1 : 0);
  // The angle is stored in steps of 1/8192 rad and cut toward zero: 0.3 becomes 2457 and is read
  // back as about 0.29993.
  s_vPut16(s, static_cast<S32>(c.angle * 8192.0));
  for (S32 v : c.clip) s_vPut16(s, v);
  for (S32 v : c.frame) s_vPut16(s, v);
  s_vPut16(s, static_cast<S32>(c.cu * 4));
  s_vPut16(s, static_cast<S32>(c.cv * 4));
  s.push_back(static_cast<char>(c.scale));
  s.push_back(static_cast<char>(c.transparent));
  s.push_back(static_cast<char>(c.count));
  s_vPut16(s, c.transparency);
  // Every entry gets its own colour. Entry 0 takes the caller's alpha, the others run from 201 to
  // 231.
  for (int i = 0; i < 32; i++) {
    s.push_back(static_cast<char>(i * 8));
    s.push_back(static_cast<char>(255 - i * 8));
    s.push_back(static_cast<char>(i * 5));
    s.push_back(static_cast<char>(i == 0 ? paletteAlpha : 200 + i));
  }
  for (int k = 0; k < 4; k++) s.push_back(static_cast<char>((offset >> (8 * k)) & 0xFF));
  return s + raster;
}

// Rows of a pattern: indexes or levels cycling through `values`, `width` bytes a row.
std::string s_rows(S32 rows, S32 width, const std::vector<U8>& values) {
  // The value changes every 7 columns and moves on by one every 5 rows. With {1, 2, 3, 0, 12}, row
  // 0 starts with seven 1s and then seven 2s, and row 5 starts with 2.
  std::string s;
  for (S32 r = 0; r < rows; r++)
    for (S32 c = 0; c < width; c++) s.push_back(static_cast<char>(values[static_cast<size_t>((c / 7 + r / 5)) % values.size()]));
  return s;
}

}  // namespace

void NAV_SMX_BLIT_FUZZ_vRun(const uint8_t* data, size_t size) {
  if (size < NAV_SMX_BLIT_FUZZ_CONTROL) return;
  static std::vector<U8> s_depth(1600u * 1600u), s_bt(1024u * 1024u);
  // Allocated at exactly the bitmap's size, so a write outside it leaves the heap block, where a
  // memory checker can notice it.
  std::vector<U16> pixels(static_cast<size_t>(W) * H, 0x1234);
  BITMAP bmp = {};
  bmp.pBuffer = reinterpret_cast<U32*>(pixels.data());
  bmp.pixels_wide = bmp.pixels_wide_full_screen = W;
  bmp.pixels_high = bmp.pixels_high_full_screen = H;
  // The clip limits are inclusive, hence 1023 and 599 for a 1024 x 600 bitmap.
  bmp.s32ClipRight = bmp.s32ClipRight_full_screen = W - 1;
  bmp.s32ClipTop = bmp.s32ClipTop_full_screen = H - 1;
  bmp.__u32PixelWidthOfBuffer = W;
  bmp.__u32PixelHeightOfBuffer = H;

  const bool bBt = (data[0] & 1) != 0;
  const double angle = s_s16(data + 1) / 8192.0;
  S32 clip[4], frame[4];
  for (int i = 0; i < 4; i++) clip[i] = s_s16(data + 3 + 2 * i);
  for (int i = 0; i < 4; i++) frame[i] = s_s16(data + 11 + 2 * i);
  const double cu = s_s16(data + 19) / 4.0, cv = s_s16(data + 21) / 4.0;
  // Byte 63 gives 1.0 cell per pixel, 31 gives 0.5 and 127 gives 2.0; the + 1 keeps the scale
  // above zero.
  const double scale = (data[23] + 1) / 64.0;
  const S32 transparent = static_cast<S8>(data[24]);
  const S32 count = static_cast<S8>(data[25]);
  const U16 transparency = static_cast<U16>(data[26] | data[27] << 8);
  T_NAV_SMX_CLR palette[NAV_SMX_PALETTE_ENTRIES] = {};
  size_t at = NAV_SMX_BLIT_FUZZ_CONTROL;
  for (U32 i = 0; i < NAV_SMX_PALETTE_ENTRIES && at + 4 <= size; i++, at += 4)
    palette[i] = T_NAV_SMX_CLR{data[at], data[at + 1], data[at + 2], data[at + 3]};
  // Set afresh because the palette loop stops early on a short input. The offset starts at byte
  // 156, so an input below 160 bytes leaves the raster all zero.
  at = NAV_SMX_BLIT_FUZZ_CONTROL + 4 * NAV_SMX_PALETTE_ENTRIES;
  std::vector<U8>& raster = bBt ? s_bt : s_depth;
  std::fill(raster.begin(), raster.end(), 0);
  if (at + 4 <= size) {
    U32 offset = static_cast<U32>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<U32>(data[at + 3]) << 24);
    for (size_t i = at + 4; i < size; i++) raster[(offset++) % raster.size()] = data[i];
  }
  const S32 n = bBt ? 1024 : 1600;
  const IMAGE32 image = {raster.data(), nullptr, n, n, 0};
  if (bBt) {
    T_NAV_SMX_BT_FRAME f = {};
    f.bValidBT = TRUE;
    for (U32 i = 0; i < NAV_SMX_PALETTE_ENTRIES; i++) f.BTColor[i] = palette[i];
    f.s32BTTransparentColorIndex = transparent;
    f.u16BTTransparency = transparency;
    f.dScale = scale;
    f.dScrCenterPixX = cu;
    f.dScrCenterPixY = cv;
    vPutRotatedBT(&bmp, &image, angle, clip[0], clip[1], clip[2], clip[3], &f);
  } else {
    // The depth frame carries no colours, so the palette has to be set before the blit; the
    // bottom-type frame brings its own. Scale and transparency are not used on this path.
    T_NAV_vUpdateSMXNeonColorPaletteVector(palette, count);
    const T_NAV_SMX_DEPTH_FRAME f = {frame[0], frame[1], frame[2], frame[3], cu, cv, transparent};
    vPutRotatedSMX_V2(&bmp, &image, angle, clip[0], clip[1], clip[2], clip[3], &f);
  }
}

std::vector<FuzzSeed> NAV_SMX_BLIT_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> out;
  const Control depthFlat = {false, 0.0, {0, 0, 1024, 600}, {0, 1599, 1, 1600}, 800, 800, 63, 0, 13, 0};
  out.push_back({"depth_unrotated", s_seed(depthFlat, 255, 1600u * 500u, s_rows(40, 1600, {1, 2, 3, 0, 12}))});
  const Control depthTurned = {false, 0.3, {-40, 100, 700, 560}, {-300, 2000, -5, 1700}, 790.5, 812.25, 63, 3, 31, 0};
  out.push_back({"depth_rotated_frame_beyond", s_seed(depthTurned, 128, 1600u * 780u, s_rows(60, 1600, {1, 3, 200, 255, 31, 32}))});
  const Control depthOff = {false, -1.2, {900, 500, 400, 300}, {0, 1599, 1, 1600}, -3000, 9000, 63, -1, -7, 0};
  out.push_back({"depth_far_centre", s_seed(depthOff, 5, 0, s_rows(3, 1600, {7, 8}))});
  const Control btEnlarged = {true, 0.0005, {0, 0, 1024, 600}, {0, 0, 0, 0}, 512, 512, 31, 1, 0, 256};
  out.push_back({"bt_enlarged", s_seed(btEnlarged, 255, 1024u * 500u, s_rows(30, 1024, {15, 16, 24, 25, 40, 255}))});
  const Control btReduced = {true, 2.5, {100, 50, 800, 500}, {0, 0, 0, 0}, 100.75, 900.5, 127, 28, 0, 128};
  out.push_back({"bt_reduced_rotated", s_seed(btReduced, 255, 1024u * 880u, s_rows(40, 1024, {16, 23, 240, 8}))});
  // Offset 0xFFFFFFF0 modulo 1048576 is 1048560, so 16 bytes fill the end of the raster and the
  // rest continues at its start.
  const Control btHuge = {true, -0.7, {-32768, -32768, 32767, 32767}, {0, 0, 0, 0}, 0, 0, 0, -128, 0, 65535};
  out.push_back({"bt_extremes", s_seed(btHuge, 255, 0xFFFFFFF0u, s_rows(2, 1024, {255, 16}))});
  return out;
}
