// The contact sheet: every icon of the set at the place the sheet reports, drawn exactly as
// G_ICON_vPut draws it on colour entry 34, with the background of entry 34 around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "gfx/raster_text.h"
#include "gfx/test_png_read.h"
#include "support/child_process.h"

namespace {

// The sheet's 8-bit colour of an RGB565 pixel: each channel widened by repeating its top bits.
void Widen(COLOR c, U8* rgb) {
  U32 r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = static_cast<U8>((r << 3) | (r >> 2));
  rgb[1] = static_cast<U8>((g << 2) | (g >> 4));
  rgb[2] = static_cast<U8>((b << 3) | (b >> 2));
}

TEST(IconSheet, ShowsEveryIconAsTheUnitDrawsIt) {
  const char* tool = getenv("TOLVIN_ICONSHEET");
  ASSERT_NE(tool, nullptr);
  const char* board = getenv("TOLVIN_BOARD");
  std::string out = std::string(board != nullptr ? board : "board") + "-icons.png";
  ChildResult r = TEST_RunProgram({tool, "--out", out}, {}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  raster::RgbImage sheet = raster::ReadPng(out);
  ASSERT_GT(sheet.width, 0u);
  std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_EQ(lines.size(), gICONS_u32SetCount);

  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  const COLOR background = gCOLOR_pcolColorTable[34];
  U8 backgroundRgb[3];
  Widen(background, backgroundRgb);
  EXPECT_EQ(std::vector<U8>(sheet.rgb.begin(), sheet.rgb.begin() + 3),
            std::vector<U8>(backgroundRgb, backgroundRgb + 3));
  for (U32 i = 0; i < gICONS_u32SetCount; i++) {
    char name[128];
    int w = 0, h = 0, left = 0, top = 0;
    ASSERT_EQ(sscanf(lines[i].c_str(), "%127s %dx%d at %d,%d", name, &w, &h, &left, &top), 5) << lines[i];
    const ICON* icon = gICONS_aSet[i].pIcon;
    EXPECT_EQ(std::string(name), gICONS_aSet[i].pcName);
    EXPECT_EQ(w, icon->nWidth);
    EXPECT_EQ(h, icon->nHeight);
    ASSERT_TRUE(left >= 1 && top >= 1 && left + w + 1 <= static_cast<int>(sheet.width) &&
                top + h + 1 <= static_cast<int>(sheet.height))
        << lines[i];
    // The icon alone, with a one-pixel frame of background.
    raster::TextBitmap alone(static_cast<U32>(w) + 2, static_cast<U32>(h) + 2, background);
    POINT at = {1, 1};
    G_ICON_vPut(alone.get(), icon, &at);
    for (int y = 0; y < h + 2; y++) {
      for (int x = 0; x < w + 2; x++) {
        U8 expected[3];
        Widen(alone.at(x, h + 1 - y), expected);
        const U8* got = &sheet.rgb[(static_cast<size_t>(top - 1 + y) * sheet.width + (left - 1 + x)) * 3];
        ASSERT_EQ(std::vector<U8>(got, got + 3), std::vector<U8>(expected, expected + 3))
            << name << " pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace
