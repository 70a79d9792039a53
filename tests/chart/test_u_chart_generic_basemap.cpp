// The built-in vector base map with the fake vector-tile library: depth texts, themes and
// fonts, the placement and drawing of its render items, the render, the data information and
// queries, and the update of the internal data from a card.
#include <gtest/gtest.h>

#include <cmath>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/sendfile.h>
#include <vector>

#include "board/host/hostfs.h"
#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_basemap.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/main_start.h"
#include "core/service/l_mbox.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_seams_table.h"
#include "support/chart_cards.h"
#include "support/chart_source_fakes.h"
#include "support/log_capture.h"
#include "support/test_bitmap.h"
#include "gfx/text/u_wstring.h"

namespace {

// The canvas is filled with this value beforehand, so a pixel that differs from it counts as ink.
constexpr COLOR PAPER = 0x1234;  // a colour nothing draws

void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// "ICPM" as the chart pane writes it: signed pixels per 2^20 metres.
void SetPaneScale(S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID("ICPM"), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
// The text functions read the depth unit from "YUDP", so a test sets it before it asks for a text
// or places an item.
void Metres(void) { SetU32("YUDP", U_METRES); }
void Feet(void) { SetU32("YUDP", U_FEET); }
float FromFeet(double feet) { return static_cast<float>(feet / 3.280839895); }

// A bitmap in memory together with the view that draws into it. Its bitmap refers to its own store
// and its view to its own bitmap, so a copy would still draw into the original; build a new Canvas
// instead.
struct Canvas {
  std::vector<U32> store;
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  // Two 16-bit pixels share a 32-bit word, hence w * h / 2; the extra word covers the half that an
  // odd product loses.
  Canvas(S32 w = 1350, S32 h = 768) : store(static_cast<size_t>(w) * h / 2 + 1) {
    TEST_vBitmapOver(&bmp, &store, w, h);
    // Puts the paper colour into both halves of the word.
    for (U32& v : store) v = PAPER | static_cast<U32>(PAPER) << 16;
    nvi.pBitmap = &bmp;
    nvi.nPixelsPerMMM = 32768;
  }
  // Rows are counted from the bottom: y = 0 is the last row in memory. A larger y in these tests
  // is therefore higher up on the picture.
  COLOR at(S32 x, S32 y) const {
    return reinterpret_cast<const COLOR*>(store.data())[x + static_cast<size_t>(bmp.__u32PixelWidthOfBuffer) *
                                                                 (bmp.pixels_high_full_screen - 1 - y)];
  }
  // The upper limits are exclusive, and the rectangle is clipped to the bitmap, so the defaults
  // cover the whole canvas.
  size_t count(COLOR c, S32 x0 = 0, S32 y0 = 0, S32 x1 = 100000, S32 y1 = 100000) const {
    size_t n = 0;
    for (S32 y = std::max(y0, 0); y < std::min(y1, bmp.pixels_high); y++)
      for (S32 x = std::max(x0, 0); x < std::min(x1, bmp.pixels_wide); x++) n += at(x, y) == c;
    return n;
  }
  // The area is taken from the corners as given while count() clips them. The rectangle must
  // therefore lie within the bitmap, or the part outside it would count as ink.
  size_t inked(S32 x0, S32 y0, S32 x1, S32 y1) const {
    return static_cast<size_t>(std::max(0, x1 - x0) * std::max(0, y1 - y0)) - count(PAPER, x0, y0, x1, y1);
  }
  // Compares the whole buffer, so one stray pixel anywhere makes two canvases differ.
  bool operator==(const Canvas& o) const { return store == o.store; }
};

// Pixels are 5-6-5 colours. In the described items, text style 0 draws in red, 1 in blue and 2 in
// green, which lets a test tell by colour which label reached the canvas.
constexpr COLOR RED = 0xF800, BLUE = 0x001F, GREEN = 0x07E0;
// The icon palette: the fake's icon is drawn in entry 4.
COLOR s_iconPalette[16] = {0, 0, 0, 0, 0xABCD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Each test starts with metres, ASCII text, an icon palette and no base-map files in the internal
// folder. The render items live in lists_ and the instance points into them, so both belong to the
// fixture and last as long as the test.
class Basemap : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    // The fixture object is made anew for each test, so the flag is static: the fonts are
    // initialised once for the whole run. It is set only after the assertion, so a failed start is
    // tried again by the next test.
    static bool s_bFonts = false;
    if (!s_bFonts) {
      ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
      s_bFonts = true;
    }
    U_CONVERT_vInitialiseConversionUtility();
    G_ICON_vSetIconPalette(s_iconPalette);
    fakes_ = &TEST_vInstallChartSourceFakes();
    U_CHART_GENERIC_vResetBasemapForTest();
    Metres();
    G_TRUETYPE_vSetASCIIMode(TRUE);
    // No base map of an earlier test.
    char host[4096];
    ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin", host, sizeof host));
    std::error_code ec;
    // With the error code given, a folder that does not exist yields an empty iteration and no
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(host, ec)) {
      const std::string name = e.path().filename().string();
      // rfind from position 0 tests for a prefix. This takes out the main file, its numbered
      // segments and the test map, and leaves other files alone.
      if (name.rfind("yvbmwd.", 0) == 0 || name.rfind("test.w", 0) == 0) std::filesystem::remove_all(e.path(), ec);
    }
  }
  void TearDown() override {
    G_TRUETYPE_vSetASCIIMode(FALSE);
    // Takes back the pointer to this file's palette, so that later tests do not draw with it.
    G_ICON_vSetIconPalette(nullptr);
    U_CHART_GENERIC_vResetBasemapForTest();
    TEST_vChartSetupEnd();
  }
  // Places the described items on the canvas.
  TEST_WEX_LISTS& place(Canvas& canvas, const std::string& description, bool bSoundings = true) {
    // Parse, attach, place, in this order: the instance gets its pointers from the parsed lists.
    // The result is a reference to the one lists_ member, so a second call overwrites what an
    // earlier reference shows; check the first placement before placing again.
    lists_ = TEST_WexParse(description);
    TEST_WexAttach(lists_, &instance_);
    U_CHART_GENERIC_vPlaceRenderItems(&instance_, &canvas.nvi, bSoundings ? TRUE : FALSE);
    return lists_;
  }
  TEST_CHART_SOURCE_FAKES* fakes_ = nullptr;
  TEST_WEX_LISTS lists_;
  U_CHART_GENERIC_ChartInstance_RBTestChartData instance_{};
};

// ---- Depth texts, themes and fonts ----------------------------------------------------------

TEST_F(Basemap, SoundingTexts) {
  // In metres the depth is rounded to a tenth and split: 12.3 gives "12" and "3", while 12.96
  // rounds to 13.0 and loses its zero decimal. 150.4 shows no tenth. In feet the fraction is cut:
  // 7.6 gives "7" and 250.9 gives "250". Zero makes a text in feet but none in metres.
  struct Case {
    bool bFeet;
    float depth;
    bool made;
    const char* integer;
    const char* decimal;
  };
  const Case cases[] = {
      {false, 12.3f, true, "12", "3"},  {false, 12.0f, true, "12", ""},  {false, 150.4f, true, "150", ""},
      {false, 100.0f, true, "100", ""}, {false, 12.96f, true, "13", ""}, {false, 0.4f, true, "0", "4"},
      {false, 0.0f, false, "", ""},     {false, -3.0f, false, "", ""},   {true, FromFeet(7.6), true, "7", ""},
      {true, FromFeet(250.9), true, "250", ""}, {true, 0.0f, true, "0", ""},
  };
  for (const Case& c : cases) {
    if (c.bFeet) Feet(); else Metres();
    // The buffers are left unset on purpose of the checks below: the call has to write empty
    // strings even when it returns FALSE.
    char integer[24], decimal[4];
    EXPECT_EQ(U_CHART_GENERIC_bSoundingText(c.depth, integer, sizeof integer, decimal), c.made ? TRUE : FALSE) << c.depth;
    EXPECT_STREQ(integer, c.integer) << c.depth;
    EXPECT_STREQ(decimal, c.decimal) << c.depth;
  }
}

TEST_F(Basemap, ContourTexts) {
  // A contour depth is a single text. In metres it is rounded to a tenth first, so 99.96 becomes
  // "100", then shown with the tenth only if that is not zero and the depth is small: "12.5" and
  // "20", but "150" for 150.7. Feet are cut to whole numbers: 19.96 gives "19".
  struct Case {
    bool bFeet;
    float depth;
    bool made;
    const char* text;
  };
  const Case cases[] = {
      {true, FromFeet(19.96), true, "19"}, {true, FromFeet(20.0), true, "20"}, {false, 20.0f, true, "20"},
      {false, 12.5f, true, "12.5"},       {false, 150.7f, true, "150"},       {false, 0.0f, false, ""},
      {false, 99.96f, true, "100"},       {true, FromFeet(3.2), true, "3"},
  };
  for (const Case& c : cases) {
    if (c.bFeet) Feet(); else Metres();
    char text[24];
    EXPECT_EQ(U_CHART_GENERIC_bContourText(c.depth, text, sizeof text), c.made ? TRUE : FALSE) << c.depth;
    EXPECT_STREQ(text, c.text) << c.depth;
  }
}

// The arguments are large icons, large text and the palette. Palette 3 gives the night theme; 0, 1
// and 2 give day.
TEST_F(Basemap, ThemeNames) {
  EXPECT_EQ(U_CHART_GENERIC_sThemeName(TRUE, FALSE, 3), "Large-Icons_Small-Text_Night");
  EXPECT_EQ(U_CHART_GENERIC_sThemeName(FALSE, TRUE, 1), "Small-Icons_Large-Text_Day");
  EXPECT_EQ(U_CHART_GENERIC_sThemeName(FALSE, FALSE, 2), "Small-Icons_Small-Text_Day");
  EXPECT_EQ(U_CHART_GENERIC_sThemeName(TRUE, TRUE, 0), "Large-Icons_Large-Text_Day");
}

TEST_F(Basemap, FontsBySizeStepAndFamily) {
  // The family picks the face and the step picks the size. A step the face does not have falls
  // back to a size of its own: 14 for regular (step 11) and 9 for bold (steps 13 and 200). An
  // unknown family takes the regular face and still honours the step. Each fallback leaves one log
  // line.
  struct Case {
    int family;
    U8 step;
    bool bBold;
    U32 size;
    int height;
    const char* log;
  };
  const Case cases[] = {
      {1, 1, true, 9, 12, nullptr},     {1, 2, true, 14, 19, nullptr},    {0, 3, false, 16, 21, nullptr},
      {0, 4, false, 17, 23, nullptr},   {0, 5, false, 19, 25, nullptr},   {1, 6, true, 21, 28, nullptr},
      {0, 7, false, 26, 35, nullptr},   {0, 8, false, 32, 43, nullptr},   {0, 9, false, 38, 51, nullptr},
      {0, 10, false, 44, 60, nullptr},  {0, 12, false, 62, 84, nullptr},  {1, 14, true, 71, 96, nullptr},
      {0, 16, false, 76, 103, nullptr}, {0, 17, false, 100, 136, nullptr}, {1, 18, true, 133, 181, nullptr},
      {0, 1, false, 14, 19, "no font 1"}, {0, 11, false, 14, 19, "no font 11"}, {1, 13, true, 9, 12, "no font size 13"},
      {1, 200, true, 9, 12, "no font size 200"}, {7, 3, false, 16, 21, "no font no family 7"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so the count of 1 belongs to this style alone.
    LogCapture log;
    RavickTextStyle s{};
    s.fontFamily = static_cast<RavickFontFamilyType>(c.family);
    s.uSize = c.step;
    const RavickTarvelTextStyle f = U_CHART_GENERIC_FontOfStyle(&s);
    // Row 0 of the font table is the bold face and row 1 the regular one; the column is the size.
    EXPECT_EQ(f.font, &myriad_pro_fonts[c.bBold ? 0 : 1][c.size]) << c.family << "/" << int(c.step);
    EXPECT_EQ(f.s32FontHeight, c.height) << c.family << "/" << int(c.step);
    if (c.log != nullptr) {
      EXPECT_EQ(log.count(c.log), 1u) << c.log;
    }
  }
}

TEST_F(Basemap, InASixteenBitLanguageTheUnicodeFaceReplacesBoth) {
  SetU32("SLNG", LANGUAGE_KOREAN);
  // The language setting takes effect through this call, so it follows each change of "SLNG".
  U_WSTRING_vUpdateCurrentLanguage();
  ASSERT_EQ(U_WSTRING_bIsUnicodeLanguage(), TRUE);
  RavickTextStyle s{};
  s.fontFamily = RavickFontFamilyType_MyriadProBold;
  s.uSize = 7;
  EXPECT_EQ(U_CHART_GENERIC_FontOfStyle(&s).font, &arialuni_fonts[0][26]);
  s.fontFamily = RavickFontFamilyType_MyriadProRegular;
  // Regular has no step 1, so this is the fallback: size 14 is kept and only the face changes.
  s.uSize = 1;
  EXPECT_EQ(U_CHART_GENERIC_FontOfStyle(&s).font, &arialuni_fonts[0][14]);
  // Going back to English also keeps the 16-bit language from leaking into the tests that run
  // later.
  SetU32("SLNG", LANGUAGE_ENGLISH);
  U_WSTRING_vUpdateCurrentLanguage();
  EXPECT_EQ(U_CHART_GENERIC_FontOfStyle(&s).font, &myriad_pro_fonts[1][14]);
}

// ---- Placement -------------------------------------------------------------------------------

TEST_F(Basemap, OfTwoOverlappingLabelsTheEarlierIsDrawn) {
  Canvas canvas;
  // Each line describes an item: kind, text style, flags, position and text. "Second" lies 10
  // pixels right of and 5 above "First" and so inside its box; "Apart" shares the style of
  // "Second" but is far away, which is why the blue pixels are counted left and right of x = 600.
  TEST_WEX_LISTS& l = place(canvas, "point 0 r 400 400 First\npoint 1 r 410 405 Second\npoint 1 r 800 400 Apart\n");
  EXPECT_EQ(l.items[0].bTextDecluttered, 0);
  EXPECT_EQ(l.items[1].bTextDecluttered, 1);
  EXPECT_EQ(l.items[2].bTextDecluttered, 0);
  // A label that lost is neither drawn nor marked drawn.
  EXPECT_EQ(l.items[0].bItemRendered, 1);
  EXPECT_EQ(l.items[1].bItemRendered, 0);
  EXPECT_EQ(l.items[2].bItemRendered, 1);
  // Two of the three labels left a box; the one that lost takes no room.
  EXPECT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 2u);
  EXPECT_GT(canvas.count(RED), 10u);
  EXPECT_EQ(canvas.count(BLUE, 0, 0, 600, 768), 0u);
  EXPECT_GT(canvas.count(BLUE, 600, 0, 1350, 768), 10u);
  // The first box, written out: x0 = 400 + 0 - 3, y0 = 400 - 3 + 0 - 19 / 2, x1 = x0 + w + 3, y1 = y0 + 19 + 3.
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(&myriad_pro_fonts[1][14], "First"));
  // Style 0 uses the regular face at size 14, whose height of 19 enters the box. The first label
  // kept has index 0.
  const RavickLabelRect* r = U_CHART_GENERIC_pLabelBox(0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->s32XMin, 397);
  EXPECT_EQ(r->s32YMin, 388);
  EXPECT_EQ(r->s32XMax, 397 + w + 3);
  EXPECT_EQ(r->s32YMax, 410);
}

TEST_F(Basemap, SoundingsOffTakeNoRoomAndContourDepthsStay) {
  // The sounding and the label share a point, and the sounding comes first in the list, so
  // whichever takes the room shows in blue or red. The contour depth lies apart and must be there
  // in both runs.
  const std::string d = "sounding 1 r 300 300 12.3\npoint 0 r 300 300 Label\ncontour 2 r 600 200 900 200 20\n";
  Canvas on, off;
  TEST_WEX_LISTS& a = place(on, d, true);
  EXPECT_EQ(a.items[1].bTextDecluttered, 1);  // the sounding's box was there first
  EXPECT_GT(on.count(BLUE), 5u);
  EXPECT_EQ(on.count(RED), 0u);
  EXPECT_GT(on.inked(600, 150, 900, 260), 20u);
  // This placement refills the lists that "a" refers to as well, so the checks on "a" have to
  // stand above it.
  TEST_WEX_LISTS& b = place(off, d, false);
  EXPECT_EQ(b.items[1].bTextDecluttered, 0);
  EXPECT_EQ(off.count(BLUE), 0u);
  EXPECT_GT(off.count(RED), 5u);
  EXPECT_GT(off.inked(600, 150, 900, 260), 20u);
}

TEST_F(Basemap, NonAsciiTextsAndTheirLinkedIconsAreNeverDrawn) {
  Canvas canvas;
  // The literal is split after \xdf because a hexadecimal escape goes on as long as hex digits
  // follow, and the "e" would be taken into it.
  TEST_WEX_LISTS& l = place(canvas, "point 0 rli 300 300 Caf\xe9\nline 0 r 500 300 800 300 Stra\xdf" "e\n");
  EXPECT_EQ(l.items[0].bTextDecluttered, 1);
  EXPECT_EQ(l.items[0].bIconDecluttered, 1);
  EXPECT_EQ(l.items[1].bTextDecluttered, 1);
  EXPECT_EQ(canvas.inked(0, 0, 1350, 768), 0u);
  // An item given up for its text leaves no box, so it cannot push out another label.
  EXPECT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 0u);
}

TEST_F(Basemap, ALinkedIconFallsWithItsTextAnUnlinkedIconStands) {
  Canvas canvas;
  // A long label wins; B's linked icon and C's unlinked icon both lose their texts to it. The
  // icons lie below A's ink (A's baseline is at 491).
  TEST_WEX_LISTS& l = place(canvas,
                            "point 0 r 480 500 AAAAAAAAAAAAAAAAAA\n"
                            "point 0 rli 540 485 BBBB\n"
                            "point 0 ri 600 485 CCCC\n"
                            "icon - ri 900 100 -\n");
  // B and C lose their texts in the same way; they differ in the "l" flag alone, and only B's icon
  // goes with the text.
  EXPECT_EQ(l.items[1].bTextDecluttered, 1);
  EXPECT_EQ(l.items[1].bIconDecluttered, 1);
  EXPECT_EQ(l.items[2].bTextDecluttered, 1);
  EXPECT_EQ(l.items[2].bIconDecluttered, 0);
  // Icons: 6 x 4 pixels with the lower-left corner at (x, y - 4).
  EXPECT_EQ(canvas.inked(540, 481, 546, 485), 0u);
  EXPECT_EQ(canvas.count(0xABCD, 600, 481, 606, 485), 24u);
  EXPECT_EQ(canvas.count(0xABCD, 900, 96, 906, 100), 24u);
  // Nothing else of B or C is drawn.
  EXPECT_EQ(canvas.inked(480, 470, 700, 490), 24u);
}

TEST_F(Basemap, LinkedIconAndTextStandTogetherAndOffsetsMoveTheIcon) {
  Canvas canvas, text;
  place(canvas, "point 0 rlio 300 300 Pier\n");
  // Offset (2, 3): lower-left at (302, 300 - 4 - 3).
  EXPECT_EQ(canvas.inked(302, 293, 308, 297), 24u);
  // The text is drawn as well: when both are kept, neither hides the other.
  EXPECT_GT(canvas.count(RED), 5u);
  place(text, "point 0 r 300 300 Pier\n");
  // The offset belongs to the icon. The label has as many red pixels as the same label without an
  // icon.
  EXPECT_EQ(canvas.count(RED), text.count(RED));
}

TEST_F(Basemap, SoundingsDrawTheirDecimalSmallAndLower) {
  struct Case {
    bool bFeet;
    float depth;
    const char* integer;
    const char* decimal;
  };
  // The depths are written into the description as text and parsed again. They pass through the
  // stream with six digits, so 7.6 feet still arrive as 7.6 and are cut to 7.
  const Case cases[] = {{false, 12.3f, "12", "3"}, {false, 12.0f, "12", nullptr}, {false, 150.4f, "150", nullptr},
                        {true, FromFeet(7.6), "7", nullptr}};
  const FONT_DEF* big = &myriad_pro_fonts[0][19];   // style 1: bold step 5, height 25
  const FONT_DEF* small = &myriad_pro_fonts[0][9];
  for (const Case& c : cases) {
    if (c.bFeet) Feet(); else Metres();
    Canvas canvas, expected;
    std::ostringstream d;
    d << "sounding 1 r 400 300 " << c.depth << "\n";
    place(canvas, d.str());
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(big, c.integer));
    const S32 wd = c.decimal != nullptr ? static_cast<S32>(G_STRING_u32GetWidth(small, c.decimal)) : 0;
    // Integer and decimal are centred as one piece: the pen starts half of their joint width left
    // of x = 400, and 25 / 2 = 12 pixels below y = 300, at 288.
    POINT pen{400 - (w + wd) / 2, 300 - 25 / 2};
    // Drawing moves the pen to the end of the integer, which is where the decimal begins; the
    // order of the two calls matters.
    G_STRING_vPut(&expected.bmp, BLUE, &pen, big, c.integer);
    if (c.decimal != nullptr) {
      // The decimal stands 6 pixels lower than the integer, since y grows upwards.
      POINT low{pen.x, pen.y - 6};
      G_STRING_vPut(&expected.bmp, BLUE, &low, small, c.decimal);
    }
    EXPECT_TRUE(canvas == expected) << c.depth;
    EXPECT_GT(canvas.count(BLUE), 5u) << c.depth;
  }
}

TEST_F(Basemap, AnOutlinedSoundingIsDrawnFourTimesInItsOutlineColourFirst) {
  Canvas canvas, expected;
  place(canvas, "style 1 1 5 0 0 0 0 1 0 001F\nsounding 1 r 400 300 8.5\n");
  const FONT_DEF* big = &myriad_pro_fonts[0][19];
  const FONT_DEF* small = &myriad_pro_fonts[0][9];
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(big, "8")), wd = static_cast<S32>(G_STRING_u32GetWidth(small, "5"));
  const POINT at{400 - (w + wd) / 2, 300 - 12};
  // The four diagonal neighbours come first and the centre last, so that the text colour covers
  // the outline where they overlap. With the centre drawn earlier, the outline would eat into the
  // digits.
  const POINT offsets[5] = {{-1, -1}, {1, 1}, {-1, 1}, {1, -1}, {0, 0}};
  for (int k = 0; k < 5; k++) {
    // The first four passes use the outline colour, the fifth the style's own blue.
    const COLOR c = k < 4 ? 0xFFFF : BLUE;
    POINT pen{at.x + offsets[k].x, at.y + offsets[k].y};
    G_STRING_vPut(&expected.bmp, c, &pen, big, "8");
    POINT low{pen.x, pen.y - 6};
    G_STRING_vPut(&expected.bmp, c, &low, small, "5");
  }
  EXPECT_TRUE(canvas == expected);
}

TEST_F(Basemap, ALineLabelOutsideTheBitmapIsGivenUp) {
  Canvas canvas;
  // The first label lies left of and below the bitmap, the second beyond its 1350 x 768 pixels.
  // Both are marked as decluttered just like labels that lost to another one, and they leave no
  // box.
  TEST_WEX_LISTS& l = place(canvas, "line 0 r -100 -50 -10 -5 River\ncontour 2 r 1400 800 1500 900 10\n"
                                    "line 0 r 100 100 600 100 Channel\n");
  EXPECT_EQ(l.items[0].bTextDecluttered, 1);
  EXPECT_EQ(l.items[1].bTextDecluttered, 1);
  EXPECT_EQ(l.items[2].bTextDecluttered, 0);
  EXPECT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 2u);  // the two boxes of the channel label
  EXPECT_GT(canvas.inked(100, 60, 600, 140), 20u);
}

TEST_F(Basemap, TheTwoBoxesOfALevelLineLabel) {
  Canvas canvas;
  // The end points are 100 and 301, so the centre of 200.5 is cut to 200.
  place(canvas, "line 0 r 100 100 301 100 Channel\n");
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(&myriad_pro_fonts[1][14], "Channel"));
  // Centre (200, 100), a = w / 2 + 2, b = 19 / 2 + 2 = 11; level, so the boxes are the two halves.
  const S32 a = w / 2 + 2;
  ASSERT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 2u);
  // The half on the left is stored at index 0 and the half on the right at index 1. They meet at
  // the centre, and both reach 11 pixels up and down: 100 - 11 = 89 and 100 + 11 = 111.
  const RavickLabelRect* second = U_CHART_GENERIC_pLabelBox(0);
  const RavickLabelRect* first = U_CHART_GENERIC_pLabelBox(1);
  EXPECT_EQ(first->s32XMin, 200);
  EXPECT_EQ(first->s32XMax, 200 + a);
  EXPECT_EQ(first->s32YMin, 89);
  EXPECT_EQ(first->s32YMax, 111);
  EXPECT_EQ(second->s32XMin, 200 - a);
  EXPECT_EQ(second->s32XMax, 200);
  EXPECT_EQ(second->s32YMin, 89);
  EXPECT_EQ(second->s32YMax, 111);
}

TEST_F(Basemap, LabelsBeyondTheTableAreDrawnButNotRecorded) {
  // 10,000 soundings fill the table (never tested against each other); then two labels, the
  // second over the first: the first is drawn but not recorded, so the second is drawn too.
  std::string d;
  // All the soundings stand on one spot and each still takes an entry, so the table is exactly
  // full when the labels come.
  for (int i = 0; i < 10000; i++) d += "sounding 1 r 20 20 5\n";
  d += "point 0 r 700 400 Alpha\npoint 2 r 705 402 Beta\n";
  Canvas canvas;
  TEST_WEX_LISTS& l = place(canvas, d);
  EXPECT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 10000u);
  // Item 10000 is the first label and 10001 the second, counted from 0 after the soundings.
  EXPECT_EQ(l.items[10000].bTextDecluttered, 0);
  EXPECT_EQ(l.items[10001].bTextDecluttered, 0);
  EXPECT_GT(canvas.count(RED), 5u);
  EXPECT_GT(canvas.count(GREEN), 5u);
}

TEST_F(Basemap, BadStyleIndicesAndMissingPointersAreSkipped) {
  // The capture has to exist before the placement, which writes the messages.
  LogCapture log;
  Canvas canvas;
  TEST_WEX_LISTS& l = place(canvas,
                            "sounding 3 r 100 100 12.3\n"   // a style index of nTextStyleCount
                            "point 3 r 200 200 Bad\n"
                            "contour 99 r 10 10 300 10 5\n"
                            "point 0 r0 400 400 NoPoints\n"
                            "point - ri 500 500 NoStyle\n"
                            "sounding 1 r 600 600 -\n"      // a sounding without a depth
                            "point 0 - 700 700 NotWanted\n");
  // Three styles exist, so index 3 is the first one out of range. Two items use it, hence at least
  // two messages.
  EXPECT_GE(log.count("ERROR: bad text table index 3"), 2u);
  EXPECT_GE(log.count("ERROR: bad text table index 99"), 1u);
  EXPECT_EQ(U_CHART_GENERIC_u32LabelBoxes(), 0u);
  // Only the style-less item's icon is drawn.
  EXPECT_EQ(canvas.inked(0, 0, 1350, 768), 24u);
  EXPECT_EQ(canvas.inked(500, 496, 506, 500), 24u);
  // The item without the "r" flag is passed over before it is placed, so it is not marked as
  // drawn.
  EXPECT_EQ(l.items[6].bItemRendered, 0);
}

TEST_F(Basemap, UpperCaseChangesTheItemsTextWhereItIsPlaced) {
  Canvas canvas, expected;
  TEST_WEX_LISTS& l = place(canvas, "style 0 0 2 2 0 0 1 0 0 F800\npoint 0 r 700 400 Mud Bay\n");
  // The change to capitals is made in the item's own text and not in a copy. The width for the
  // justification has to be that of the capitals, which differs from the mixed-case one.
  EXPECT_STREQ(l.items[0].text, "MUD BAY");
  // Right-justified: the text ends at the point.
  POINT pen{700 - static_cast<S32>(G_STRING_u32GetWidth(&myriad_pro_fonts[1][14], "MUD BAY")), 400 - 9};
  G_STRING_vPut(&expected.bmp, RED, &pen, &myriad_pro_fonts[1][14], "MUD BAY");
  EXPECT_TRUE(canvas == expected);
}

// ---- Render -------------------------------------------------------------------------------------

class BasemapRender : public Basemap {
 protected:
  // Writes the internal base map with version 2 and software number 1000 unless the part is given
  // otherwise. Call it before the first use of the base map in a test, since the file is opened
  // then and kept open.
  void writeInternal(const std::string& description, U32 part = 7) {
    ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/yvbmwd.wex", TEST_WexFileBytes(part, 2, 1000, description)));
  }
};

TEST_F(BasemapRender, WithoutTheInternalFileNothingIsDrawn) {
  Canvas canvas;
  // A return of 0 means that nothing was drawn, against 0x80000000 for a finished render. The
  // library's draw call is not reached.
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_RvTestChartData(&canvas.nvi), 0u);
  EXPECT_EQ(canvas.inked(0, 0, 1350, 768), 0u);
  EXPECT_EQ(fakes_->wexDraws, 0);
}

TEST_F(BasemapRender, TheLibraryDrawsAreasAndTheItemsArePlaced) {
  writeInternal("point 0 r 300 600 Upper\nsounding 1 r 300 100 4.2\n");
  // These settings make up the theme: "SCYS" 1 for large icons, "SCTS" 0 for small text and "SPAL"
  // 3 for night. "SCSS" switches the soundings.
  SetU32("SCYS", 1);
  SetU32("SCTS", 0);
  SetU32("SPAL", 3);
  SetU32("SCSS", 1);
  Canvas canvas;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_RvTestChartData(&canvas.nvi), 0x80000000u);
  EXPECT_EQ(fakes_->lastTheme, "Large-Icons_Small-Text_Night");
  EXPECT_EQ(fakes_->lastSoundings, TRUE);
  EXPECT_EQ(fakes_->wexDraws, 1);
  // The lists from one draw are freed once. The instance's pointers have to be null afterwards, or
  // the next render could use lists that are already freed.
  EXPECT_EQ(fakes_->wexFrees, 1);
  // Near the bottom row the canvas is water and near the top it is land, which shows that the
  // areas lie the right way up in a bitmap whose rows are stored top first.
  EXPECT_EQ(canvas.at(5, 5), TEST_WEX_WATER);
  EXPECT_EQ(canvas.at(5, 760), TEST_WEX_LAND);
  EXPECT_GT(canvas.count(RED), 5u);
  EXPECT_GT(canvas.count(BLUE), 5u);
  // The lists are given back and the file stays open for the next render.
  const U_CHART_GENERIC_ChartInstance_RBTestChartData* inst = U_CHART_GENERIC_pRavickInstance();
  EXPECT_EQ(inst->renderItems, nullptr);
  EXPECT_EQ(inst->textStyles, nullptr);
  SetU32("SCSS", 0);
  Canvas again;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_RvTestChartData(&again.nvi), 0x80000000u);
  // The second render used the file opened by the first, while the sounding switch was read again
  // for it.
  EXPECT_EQ(fakes_->wexOpens, 1);
  EXPECT_EQ(fakes_->lastSoundings, FALSE);
  EXPECT_EQ(fakes_->lastTheme, "Large-Icons_Small-Text_Night");
  EXPECT_EQ(again.count(BLUE), 0u);
  // The chart-source dispatch that the detailed render calls draws the same in the base map's
  // mode.
  ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), 4u);
  Canvas through;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&through.nvi, FALSE), 0x80000000u);
  // The same settings and items through either entry have to give the same pixels throughout.
  EXPECT_TRUE(through == again);
}

// ---- Data information and queries -----------------------------------------------------------

TEST_F(BasemapRender, NumbersOfTheInternalFileAndOfACard) {
  // Without a file the questions are answered with FALSE, 0 and null, and the library is not asked
  // to open anything.
  EXPECT_EQ(U_CHART_GENERIC_bHasRavickData(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(), nullptr);
  EXPECT_EQ(fakes_->wexOpens, 0);
  // Four different bytes in the part number would show a wrong byte order, which a small number
  // such as 7 might hide less clearly.
  writeInternal("", 0x01020304);
  EXPECT_EQ(U_CHART_GENERIC_bHasRavickData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(), 0x01020304u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(), 0x01020304u);
  EXPECT_STREQ(U_CHART_GENERIC_pcGetRavickDataCurrentSoftwareNumber(), "1000");
  EXPECT_EQ(fakes_->wexOpens, 1);  // opened on the first call, kept
  // A card's copy: each number opens and closes its own handle.
  const std::string card = TEST_ChartCardInsert(0, "update");
  // The three numbers after the mark are 9, 4 and 0x3039 = 12345. The software number is reported
  // times 1000, as 12345000.
  ASSERT_TRUE(TEST_ChartCardWrite(card, "yvbmwd.wex", {'W', 'E', 'X', 'F', 9, 0, 0, 0, 4, 0, 0, 0, 0x39, 0x30, 0, 0}));
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataPartNumber("/mnt/mmc0"), 9u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataVersionNumber("/mnt/mmc0"), 4u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataSoftwareNumber("/mnt/mmc0"), 12345000u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetRavickDataPartNumber("/mnt/mmc1"), 0u);
  // One open for the internal file and three for the card's three numbers. The question to the
  // empty slot opened nothing.
  EXPECT_EQ(fakes_->wexOpens, 4);
  // The three card handles are closed again; the internal one is kept.
  EXPECT_EQ(fakes_->wexCloses, 3);
  // Forgetting the kept handle at run start: the next use opens the file again.
  WexFileH kept = U_CHART_GENERIC_pRavickInstance()->wexFile;
  ASSERT_NE(kept, nullptr);
  // This forgets the handle without closing it. The test therefore holds on to the pointer and
  // closes the file itself below.
  U_CHART_GENERIC_u32InitRavickLibrary();
  EXPECT_EQ(U_CHART_GENERIC_pRavickInstance()->wexFile, nullptr);
  CHART_SEAM(WexFile_Close)(kept);
}

TEST_F(BasemapRender, QueriesNearAPosition) {
  writeInternal("");
  EXPECT_EQ(U_CHART_GENERIC_bRavickInfo(45.5, -73.5), FALSE);  // "ICPM" not there
  // Without the pane's scale the query ends before the library is called.
  EXPECT_EQ(fakes_->wexQueries, 0);
  SetPaneScale(12);
  ASSERT_EQ(U_CHART_GENERIC_bRavickInfo(45.5, -73.5), TRUE);
  EXPECT_EQ(fakes_->lastQueryRadius, 25);
  EXPECT_EQ(fakes_->lastQueryPixelsPerMMM, 12);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTotalRavickItem(), 2u);
  U32 attributes = 0;
  double lat = 0, lon = 0;
  // Besides returning the icon, the call fills the attributes and the position of the item at this
  // index; indices start at 0.
  EXPECT_EQ(U_CHART_GENERIC_pGetRavickInfo(1, &attributes, &lat, &lon), TEST_WexIcon());
  EXPECT_EQ(attributes, 3u);
  EXPECT_DOUBLE_EQ(lat, 45.501);
  EXPECT_DOUBLE_EQ(lon, -73.501);
  U32 length = 0;
  // The text is the title, then ": " and the description: "Name" and "Red" make 4 + 2 + 3 = 9
  // characters. An attribute without a title is the description alone.
  EXPECT_STREQ(U_CHART_GENERIC_pcRavickInfoAttrib(0, 0, &length), "Name: Red");
  EXPECT_EQ(length, 9u);
  EXPECT_STREQ(U_CHART_GENERIC_pcRavickInfoAttrib(1, 2, &length), "charted 1990");  // no title
  EXPECT_EQ(length, 12u);
  // An index equal to the item count is past the end and yields an empty text with length 0, not
  // null.
  EXPECT_STREQ(U_CHART_GENERIC_pcRavickInfoAttrib(2, 0, &length), "");
  EXPECT_EQ(length, 0u);
  // The items' depths: a number, none for NaN (a point without one) or past the count.
  FLOAT depth = 0;
  EXPECT_TRUE(U_CHART_GENERIC_bGetRavickDepth(1, &depth));
  EXPECT_FLOAT_EQ(depth, 2.5f);
  // Writes into the instance's own copy of the results, which the depth function reads.
  U_CHART_GENERIC_pRavickInstance()->queryItems[0].depth = NAN;
  // 9 is a marker: a call that returns FALSE has to leave the caller's value as it was.
  depth = 9;
  EXPECT_FALSE(U_CHART_GENERIC_bGetRavickDepth(0, &depth));
  EXPECT_FALSE(U_CHART_GENERIC_bGetRavickDepth(2, &depth));
  EXPECT_FLOAT_EQ(depth, 9.0f);
  // "ICPM" no longer there: FALSE and the earlier results stay.
  fakes_->queryTitle = "Other";
  H_DATABASE_vInit();  // "ICPM" gone altogether
  // The line above emptied the whole database, so the depth unit has to be set again.
  Metres();
  // The library would now title the first attribute "Other". That the text still begins with
  // "Name" shows that no new query replaced the results.
  EXPECT_EQ(U_CHART_GENERIC_bRavickInfo(45.0, -73.0), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTotalRavickItem(), 2u);
  EXPECT_STREQ(U_CHART_GENERIC_pcRavickInfoAttrib(0, 0, &length), "Name: Red");
  U_CHART_GENERIC_vFreeRavickInfo();
  EXPECT_EQ(U_CHART_GENERIC_u32GetTotalRavickItem(), 0u);
  // The earlier results were kept through the failed query and are freed once, here.
  EXPECT_EQ(fakes_->wexQueryFrees, 1);
  EXPECT_FALSE(U_CHART_GENERIC_bGetRavickDepth(1, &depth));
}

TEST_F(BasemapRender, ALongTitleLeavesRoomForTwoCharactersOfDescription) {
  writeInternal("");
  SetPaneScale(3);
  // The text holds 254 characters. A title of 250 and the separator leave two for the description,
  // 251 leaves one and 252 none; a title of 300 is itself cut to 254. With 10 the whole text fits:
  // 10 + 2 + 3 = 15. A null tail stands for a title that fills the text alone.
  struct Case {
    size_t title;
    const char* expectedTail;
    U32 length;
  };
  // "Red" after the title and ": ", cut so that the text keeps 254 characters at most.
  const Case cases[] = {{250, "Re", 254}, {252, "", 254}, {251, "R", 254}, {300, nullptr, 254}, {10, "Red", 15}};
  for (const Case& c : cases) {
    fakes_->queryTitle = std::string(c.title, 't');
    // Each round asks again, so that the new title takes the place of the one from the round
    // before.
    ASSERT_EQ(U_CHART_GENERIC_bRavickInfo(45.5, -73.5), TRUE);
    U32 length = 0;
    const std::string text = U_CHART_GENERIC_pcRavickInfoAttrib(0, 0, &length);
    EXPECT_EQ(length, c.length) << c.title;
    EXPECT_EQ(text.size(), c.length) << c.title;
    if (c.expectedTail != nullptr) {
      EXPECT_EQ(text, std::string(c.title, 't') + ": " + c.expectedTail) << c.title;
    } else {
      EXPECT_EQ(text, std::string(254, 't'));
    }
  }
}

// ---- Data update --------------------------------------------------------------------------------

std::string HostPath(const std::string& unitPath) {
  char host[4096];
  EXPECT_TRUE(HOSTFS_bResolve(unitPath.c_str(), host, sizeof host));
  return host;
}

// Every file of a host folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // The map sorts by name, so two snapshots compare equal whatever order the folder was listed in.
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (!e.is_regular_file()) {
      // A folder has no bytes to compare, but it still takes an entry and so would not go
      // unnoticed.
      files[e.path().filename().string()] = "<dir>";
      continue;
    }
    std::ifstream f(e.path(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    files[e.path().filename().string()] = s.str();
  }
  return files;
}

std::vector<U8> Bytes(const std::string& text) { return std::vector<U8>(text.begin(), text.end()); }

// sendfile moving at most 7 bytes a call, noting the progress shown at each call.
std::vector<U32> s_progressAtCalls;
ssize_t ShortSendfile(int out, int in, off_t* offset, size_t count) {
  // Records the progress before the bytes move, so an entry shows the value during the copy and
  // not after it.
  s_progressAtCalls.push_back(U_CHART_GENERIC_u32GetUpdateMapdataPercent());
  // The short transfers force the copy to go on until the whole file is over: a file of 18 bytes
  // needs at least three calls.
  return sendfile(out, in, offset, std::min<size_t>(count, 7));
}
// A result of 0 means that the input has ended. The copy is still short of the file's size then,
// and must count as failed instead of being tried for ever.
ssize_t EndsEarly(int, int, off_t*, size_t) { return 0; }

// Starts with an inserted card and a wholly empty internal folder, so a snapshot of that folder
// contains just what the test or the update put there.
class BasemapUpdate : public Basemap {
 protected:
  void SetUp() override {
    // The base set-up comes first: it prepares the unit's folders and the fakes that the lines
    // below build on.
    Basemap::SetUp();
    card_ = TEST_ChartCardInsert(0, "update");
    internal_ = HostPath("/usr/tolvin");
    std::filesystem::create_directories(internal_);
    for (const auto& e : std::filesystem::directory_iterator(internal_)) std::filesystem::remove_all(e.path());
    // The record is shared by the whole file and would still hold the calls of an earlier test.
    s_progressAtCalls.clear();
  }
  void useSendfile(ssize_t (*fn)(int, int, off_t*, size_t)) {
    TEST_CHART_Seams().CHARTHOST_sSendFile = fn;
    TEST_CHART_vApplySeams();
  }
  void unit(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(TEST_ChartWriteUnitFile("/usr/tolvin/" + name, Bytes(bytes)));
  }
  void onCard(const std::string& name, const std::string& bytes) { ASSERT_TRUE(TEST_ChartCardWrite(card_, name, Bytes(bytes))); }
  std::string card_, internal_;
};

TEST_F(BasemapUpdate, TheCardsSetReplacesTheInternalOneByteForByte) {
  // The old set: a longer main file, 13 segments, a test map.
  unit("yvbmwd.wex", std::string(5000, 'o'));
  // The old set has two segments more than the new one, w0c and w0d. They have to go, or they
  // would be mixed with the new map; the longer old main file likewise shows whether a tail of old
  // bytes stays behind.
  for (int n = 1; n <= 13; n++) {
    char name[16];
    std::snprintf(name, sizeof name, "yvbmwd.w%02x", n);
    unit(name, "old segment " + std::to_string(n));
  }
  // The test map is replaced along with the base map: its files are not in the expected set,
  // whereas the unrelated other.txt is.
  unit("test.wex", "test");
  unit("test.w01", "test 1");
  unit("other.txt", "kept");
  // The new set: 11 segments, the eleventh named "w0b".
  std::map<std::string, std::string> expected;
  expected["yvbmwd.wex"] = "WEXF new main file";
  onCard("yvbmwd.wex", expected["yvbmwd.wex"]);
  for (int n = 1; n <= 11; n++) {
    char name[16];
    std::snprintf(name, sizeof name, "yvbmwd.w%02x", n);
    // Each segment has its own length and letter, from 103 bytes of 'b' to 1103 of 'l', so a
    // swapped or cut segment cannot go unnoticed.
    expected[name] = std::string(100 * n + 3, static_cast<char>('a' + n));
    onCard(name, expected[name]);
  }
  expected["other.txt"] = "kept";
  ASSERT_TRUE(std::filesystem::exists(card_ + "/yvbmwd.w0b"));
  SetU32("SCSL", 6);
  // Registered after the value is set and before the update. The mailbox is then emptied, so a
  // message found later was caused by the update.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SCSL"), M_CHART, TRUE, FALSE, TRUE);
  while (void* p = L_MBOX_Receive(M_CHART)) H_MEMORY_vDumpMail(p);
  useSendfile(ShortSendfile);
  U_CHART_GENERIC_u32InitUpdateMapdata();
  // 0 means success, and the progress reads 100 afterwards.
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0"), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  EXPECT_EQ(Snapshot(internal_), expected);
  // "SCSL" was written again with its value.
  auto* note = static_cast<MESSAGE_NEW_DATA*>(L_MBOX_Receive(M_CHART));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->FourCharId, FCID("SCSL"));
  // The value itself has not changed; the message alone tells the listeners that the data behind
  // it is new.
  EXPECT_EQ(note->dbValue.u32Val, 6u);
  H_MEMORY_vDumpMail(note);
  EXPECT_EQ(U_CHART_GENERIC_bUpdatingData(), FALSE);
}

TEST_F(BasemapUpdate, ProgressStepsByTheCountedFilesAndStopsAtTheFirstGap) {
  onCard("yvbmwd.wex", "main");
  onCard("yvbmwd.w01", "one");
  onCard("yvbmwd.w02", "two");
  // Segment 3 is not on the card, so the set ends with segment 2 and this file must not be copied.
  onCard("yvbmwd.w04", "four");
  // Old segments from the gap onwards are removed, though the card offers nothing in their place;
  // kept, they would continue the new map with old data.
  unit("yvbmwd.w03", "old three");
  unit("yvbmwd.w04", "old four");
  useSendfile(ShortSendfile);
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0"), 0u);
  // Calls for the main file at 0, segment 1 at 25, segment 2 at 50; then 100.
  EXPECT_EQ(s_progressAtCalls, (std::vector<U32>{0, 25, 50}));
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  const std::map<std::string, std::string> expected = {{"yvbmwd.wex", "main"}, {"yvbmwd.w01", "one"}, {"yvbmwd.w02", "two"}};
  EXPECT_EQ(Snapshot(internal_), expected);
}

TEST_F(BasemapUpdate, AFailedCopyKeepsTheInternalDataAsItWas) {
  unit("yvbmwd.wex", "WEXF the old map");
  unit("yvbmwd.w01", "old one");
  unit("yvbmwd.w02", "old two");
  unit("test.wex", "test");
  // Taken once, before the loop: each failure has to leave this state, so the cases can follow one
  // another without restoring it.
  const auto before = Snapshot(internal_);
  struct Case {
    const char* what;
    bool bUnreadableSegment;
    bool bEndsEarly;
    bool bNoMain;
  };
  // The failures strike at different points: on a later segment after the main file could be
  // copied, in the first transfer, and before there is anything to copy.
  const Case cases[] = {{"a segment that cannot be read", true, false, false},
                        {"a transfer that ends early", false, true, false},
                        {"no base map on the card", false, false, true}};
  for (const Case& c : cases) {
    // The card is built anew for each case, so that the folder made for the first one does not
    // make the others fail.
    std::filesystem::remove_all(card_);
    std::filesystem::create_directories(card_);
    if (!c.bNoMain) {
      onCard("yvbmwd.wex", "WEXF new");
    }
    onCard("yvbmwd.w01", "new one");
    if (c.bUnreadableSegment) {
      // A folder under the segment's name exists but cannot be read as a file.
      ASSERT_TRUE(TEST_ChartCardMakeFolder(card_, "yvbmwd.w02"));
    }
    onCard("yvbmwd.w03", "new three");
    useSendfile(c.bEndsEarly ? EndsEarly : nullptr);
    LogCapture log;
    U_CHART_GENERIC_u32InitUpdateMapdata();
    EXPECT_NE(U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0"), 0u) << c.what;
    // A failed update must not read as complete, since the progress is a separate value from the
    // result.
    EXPECT_LT(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u) << c.what;
    // The whole folder is compared, so the test map has to survive as well, and no half-copied
    // file may be left behind.
    EXPECT_EQ(Snapshot(internal_), before) << c.what;
    EXPECT_EQ(log.count("base map update failed"), 1u) << c.what;
    // The busy state ends on failure too; otherwise callers would go on waiting for an update that
    // is over.
    EXPECT_EQ(U_CHART_GENERIC_bUpdatingData(), FALSE) << c.what;
  }
}

TEST_F(BasemapUpdate, TheUpdateClosesTheKeptFileAndARenderReopensIt) {
  // The mark and twelve zero bytes, three zero numbers, are enough for the file to be opened and
  // drawn.
  unit("yvbmwd.wex", std::string("WEXF") + std::string(12, '\0'));
  Canvas canvas;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_RvTestChartData(&canvas.nvi), 0x80000000u);
  EXPECT_EQ(fakes_->wexOpens, 1);
  onCard("yvbmwd.wex", std::string("WEXF") + std::string(12, '\1'));
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateRavickEmbeddedData("/mnt/mmc0"), 0u);
  // The kept handle refers to the old file, so it has to be closed and forgotten when the data is
  // replaced.
  EXPECT_EQ(fakes_->wexCloses, 1);
  EXPECT_EQ(U_CHART_GENERIC_pRavickInstance()->wexFile, nullptr);
  // Asking for the part number opens the new file, as a render would: four bytes of 1 read as
  // 0x01010101, where the old file had 0.
  EXPECT_EQ(U_CHART_GENERIC_u32GetCurrentRavickDataPartNumber(), 0x01010101u);
  EXPECT_EQ(fakes_->wexOpens, 2);
}

// Segment numbers are two hexadecimal digits in lower case: 10 is 0a and 99 is 63, since 6 * 16 +
// 3 = 99. Decimal names would agree up to 9 and then miss the files. It needs no fixture, because
// it only builds strings.
TEST(BasemapNames, SegmentsAreNumberedInHexadecimal) {
  EXPECT_EQ(U_CHART_GENERIC_sSegmentName("/usr/tolvin", 1), "/usr/tolvin/yvbmwd.w01");
  EXPECT_EQ(U_CHART_GENERIC_sSegmentName("/usr/tolvin", 10), "/usr/tolvin/yvbmwd.w0a");
  EXPECT_EQ(U_CHART_GENERIC_sSegmentName("/mnt/mmc1", 11), "/mnt/mmc1/yvbmwd.w0b");
  EXPECT_EQ(U_CHART_GENERIC_sSegmentName("/mnt/mmc1", 99), "/mnt/mmc1/yvbmwd.w63");
}

}  // namespace
