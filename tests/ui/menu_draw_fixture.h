// Shared set-up of the menu drawing tests: the service layer, the data store with an
// international model, the fonts, a colour table with a distinct colour in every entry, and a
// full-screen bitmap to probe.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "gfx/text/u_wstring.h"

// A full-screen bitmap, y up, cleared to 0.
struct MenuBitmap {
  std::vector<U32> store;
  BITMAP bmp{};
  explicit MenuBitmap(S32 w = 1024, S32 h = 600) : store(static_cast<size_t>(w) * h / 2 + 1) {
    TEST_vBitmapOver(&bmp, &store, w, h);
  }
  COLOR at(S32 x, S32 y) const {
    if (x < 0 || y < 0 || x >= bmp.pixels_wide || y >= bmp.pixels_high) return 0;
    return reinterpret_cast<const COLOR*>(store.data())[x + static_cast<size_t>(bmp.__u32PixelWidthOfBuffer) *
                                                              (bmp.pixels_high_full_screen - 1 - y)];
  }
  // Pixels of one colour in the rectangle x0..x1, y0..y1 (inclusive).
  int count(COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = x0; x <= x1; x++) n += at(x, y) == c;
    return n;
  }
  int countAll(COLOR c) const { return count(c, 0, 0, bmp.pixels_wide - 1, bmp.pixels_high - 1); }
  bool sameAs(const MenuBitmap& other) const { return store == other.store; }
};

// Entry e of the colour table during the tests: distinct for every entry and never 0.
inline COLOR TEST_MenuColor(U32 e) { return static_cast<COLOR>(e * 251u + 7u); }

class MenuDrawTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 494, P_NORMAL);  // an international model: the CJK face
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  }
  void SetUp() override {
    for (U32 e = 0; e < COLOR_TABLE_SIZE; e++) {
      const COLOR c = TEST_MenuColor(e);
      COLOR_vSetColorTableSection(e, 1, &c);
    }
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    SetLanguage(LANGUAGE_ENGLISH);
  }
  void TearDown() override { SetLanguage(LANGUAGE_ENGLISH); }
  static void SetLanguage(U32 language) {
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), language, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U_WSTRING_vUpdateCurrentLanguage();
  }
};

// Text tables alive for the whole test program (kept, so never reported as leaks).
struct TestMenuTable {
  std::string text;
  const char* entries[NUMBER_OF_LANGUAGES];
};
inline DB_TEXT_TABLE TEST_MenuTable(const std::string& text, bool bEveryLanguage) {
  static std::deque<TestMenuTable> s_tables;
  TestMenuTable& t = s_tables.emplace_back();
  t.text = text;
  for (int i = 0; i < static_cast<int>(NUMBER_OF_LANGUAGES); i++) t.entries[i] = bEveryLanguage ? t.text.c_str() : nullptr;
  t.entries[LANGUAGE_ENGLISH] = t.text.c_str();
  return t.entries;
}
// The same text in every language.
inline DB_TEXT_TABLE TEST_MenuText(const std::string& text) { return TEST_MenuTable(text, true); }
// Only the English entry.
inline DB_TEXT_TABLE TEST_MenuEnglishOnly(const std::string& text) { return TEST_MenuTable(text, false); }
