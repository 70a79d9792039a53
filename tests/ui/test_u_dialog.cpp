// The dialog library's first half: word wrap, frame, generic layout and the dialogs on it.
// Geometry is derived from the widths the font functions report; the frame is found by its
// outline (colour entry 32) on a screen with a distinct value in every colour entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "unit/startup/main_start.h"
#include "gfx/text/g_fonts.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_string.h"
#include "gfx/icons_generated.h"
#include "support/ui_canvas.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"

namespace {

class Dialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_UI_vInit(); }
  void SetUp() override {
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
  }
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
  }
  const FONT_DEF* font = myriad_pro_bold_size19_font_def_ptr;
};

// The frame: its outer outline of entry 32 is the box.
TestScreen::Box s_frame(const TestScreen& s) { return s.colored(TEST_UI_Entry(32)); }

// The baselines of the white text rows between x0 and x1, above row `above`, from the top.
std::vector<S32> s_baselines(const TestScreen& s, S32 x0, S32 x1, S32 above, const FONT_DEF* font) {
  const std::vector<S32> rows = s.rowsWith(G_COLOR_WHITE, x0, x1);
  std::vector<S32> bottoms;
  for (size_t i = 0; i < rows.size(); i++) {
    if (rows[i] <= above) continue;
    if (i == 0 || rows[i - 1] != rows[i] - 1 || rows[i - 1] <= above) bottoms.push_back(rows[i]);
  }
  std::vector<S32> baselines;
  const S32 lift = TEST_UI_BaselineLift(font);
  for (auto it = bottoms.rbegin(); it != bottoms.rend(); ++it) baselines.push_back(*it - lift);
  return baselines;
}

U32 s_width(const FONT_DEF* font, const char* text) { return G_STRING_u32GetWidth(font, text); }

// How far right of its anchor a text's first white pixel lies.
S32 s_bearing(const FONT_DEF* font, const char* text) {
  TestScreen s(400, 100);
  POINT at{20, 40};
  G_STRING_vPut(&s.bmp, G_COLOR_WHITE, &at, font, text);
  return s.white(0, 0, 399, 99).x - 20;
}

// ---- Word wrap

TEST_F(Dialog, WrapEscapeEndsTheLineAndIsNotDrawn) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const char* text = "HELLO\\n THERE";
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(text, lines, font, 1000, FALSE), 2);
  EXPECT_EQ(lines[0].pcStartOfText, text);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 5);
  U32 hello = 0;
  for (char c : std::string("HELLO")) hello += G_FONTS_u32GetWidth(font, static_cast<U8>(c));
  EXPECT_EQ(lines[0].u16WidthOfLine, hello - 1);
  EXPECT_EQ(std::string(lines[1].pcStartOfText, lines[1].u8NumberOfCharsInLine), " THERE");
  // Drawn: a dialog of that text shows no backslash; the same dialog of "HELLO" has the same
  // first line.
  TestScreen a, b;
  U_DIALOG_vDrawDialogWithConfirm(&a.bmp, "T", text, font, nullptr, nullptr, JUSTIFICATION_LEFT, JUSTIFICATION_TOP,
                                  FALSE, FALSE, FALSE, 0);
  U_DIALOG_vDrawDialogWithConfirm(&b.bmp, "T", "HELLO\\n X", font, nullptr, nullptr, JUSTIFICATION_LEFT,
                                  JUSTIFICATION_TOP, FALSE, FALSE, FALSE, 0);
  const TestScreen::Box fa = s_frame(a);
  // Rows of the first line: identical in both.
  const std::vector<S32> baselines = s_baselines(a, fa.x + 10, fa.x + fa.w - 10, fa.y + 10, font);
  ASSERT_EQ(baselines.size(), 3u);  // title, HELLO, THERE
  for (S32 y = baselines[1] - 3; y < baselines[1] + 20; y++) {
    for (S32 x = fa.x; x < fa.x + fa.w; x++) ASSERT_EQ(a.get(x, y), b.get(x, y)) << x << "," << y;
  }
}

TEST_F(Dialog, WrapRules) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const U32 aaaa = s_width(font, "AAAA");
  // Blanks at a break start no line.
  const char* two = "AAAA   BBBB";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(two, lines, font, static_cast<U16>(aaaa + 10), TRUE), 2);
  EXPECT_EQ(lines[1].pcStartOfText, two + 7);
  EXPECT_EQ(lines[1].u8NumberOfCharsInLine, 4);
  EXPECT_FALSE(lines[0].bIndent);
  EXPECT_TRUE(lines[1].bIndent);
  // A word wider than the width on a line holding words starts the next line, cut one
  // character before the width is reached.
  const char* longWord = "AB CDEFGHIJKLMNOPQRSTUVWXYZ";
  const U32 W = s_width(font, "CDEFGHIJ") + 2;
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(longWord, lines, font, static_cast<U16>(W), FALSE);
  ASSERT_GE(n, 3);
  EXPECT_EQ(std::string(lines[0].pcStartOfText, lines[0].u8NumberOfCharsInLine), "AB");
  U32 fit = 0, sum = 0;
  for (const char* p = longWord + 3; *p != '\0'; p++) {
    const U32 cw = G_FONTS_u32GetWidth(font, static_cast<U8>(*p));
    if (sum + cw > W) break;
    sum += cw, fit++;
  }
  EXPECT_EQ(lines[1].pcStartOfText, longWord + 3);
  EXPECT_EQ(lines[1].u8NumberOfCharsInLine, fit - 1);
  EXPECT_EQ(lines[1].u16WidthOfLine, W - 1);
  // A word exactly as wide as the line fills an empty line.
  const char* exact = "CDEFGHIJ KL";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(exact, lines, font, static_cast<U16>(s_width(font, "CDEFGHIJ")), FALSE), 2);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 8);
  // Empty text, and the widest word.
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines("", lines, font, 100, FALSE), 0);
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("  AB  CDEFG H ", font), s_width(font, "CDEFG"));
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("   ", font), 0u);
}

TEST_F(Dialog, WrapLimits) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES + 1] = {};
  memset(&lines[U_DIALOG_MAX_LINES], 0x5A, sizeof lines[0]);
  std::string many;
  for (int i = 0; i < 40; i++) many += "WORD ";
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(many.c_str(), lines, font, 60, FALSE), 20);
  EXPECT_EQ(reinterpret_cast<const U8*>(&lines[U_DIALOG_MAX_LINES])[0], 0x5A);
  // No line longer than 202 bytes, however wide the line may be.
  const std::string narrow(600, 'i');
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(narrow.c_str(), lines, font, 60000, FALSE);
  U32 total = 0;
  for (U16 i = 0; i < n; i++) {
    EXPECT_LE(lines[i].u8NumberOfCharsInLine, U_DIALOG_MAX_LINE_BYTES);
    total += lines[i].u8NumberOfCharsInLine;
  }
  EXPECT_GE(total, 598u);  // each cut line keeps one character fewer than fit
}

std::string s_wide(const std::string& narrow) {
  std::string w;
  for (char c : narrow) w += std::string("\0", 1) + c;
  return w + std::string("\0\0", 2);
}

TEST_F(Dialog, WrapSixteenBitLanguages) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES] = {};
  const std::string text = s_wide("AAAA BBBB");
  const U32 aaaa = s_width(font, "AAAA");
  // Japanese (22): between any two characters.
  TEST_UI_vLanguage(LANGUAGE_JAPANESE);
  const U32 wideA = s_width(font, s_wide("AAA").c_str());
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, font, static_cast<U16>(wideA + 1), FALSE), 3);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 6);
  EXPECT_EQ(lines[1].pcStartOfText, text.c_str() + 6);
  // 16-bit English (26): between words, lines pointing into the 16-bit text.
  TEST_UI_vLanguage(LANGUAGE_ENGLISH_UNICODE);
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, font, static_cast<U16>(aaaa + 10), FALSE), 2);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 8);
  EXPECT_EQ(lines[1].pcStartOfText, text.c_str() + 10);
  EXPECT_EQ(lines[1].u8NumberOfCharsInLine, 8);
  // The escape takes its 4 bytes off the line.
  const std::string escaped = s_wide("AB\\n CD");
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(escaped.c_str(), lines, font, 1000, FALSE), 2);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 4);
  // At most 511 characters are wrapped.
  std::string words;
  while (words.size() < 700) words += "WW ";
  const std::string longText = s_wide(words);
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(longText.c_str(), lines, font, 2000, FALSE);
  U32 bytes = 0;
  for (U16 i = 0; i < n; i++) bytes = static_cast<U32>(lines[i].pcStartOfText - longText.c_str()) + lines[i].u8NumberOfCharsInLine;
  EXPECT_LE(bytes, 2u * U_DIALOG_MAX_WIDE_ENGLISH_CHARS);
  EXPECT_GE(bytes, 2u * (U_DIALOG_MAX_WIDE_ENGLISH_CHARS - 3));
}

// ---- Dialog geometry

TEST_F(Dialog, ConfirmDialogWithoutTitle) {
  const char* text = "Shallow water ahead";
  const U32 w = s_width(font, text);
  ASSERT_LT(w, 482u);
  struct Row {
    BOOLEAN choice;
    S32 M, T;
  };
  for (const Row& row : {Row{FALSE, 112, 40}, Row{TRUE, 80, 22}}) {
    TestScreen s;
    U_DIALOG_vDrawDialogWithConfirm(&s.bmp, nullptr, text, font, "No", "Yes", JUSTIFICATION_LEFT,
                                    JUSTIFICATION_CENTER, row.choice, row.choice, FALSE, 0);
    const TestScreen::Box f = s_frame(s);
    EXPECT_EQ(f.w, static_cast<S32>(w + 94)) << int(row.choice);
    EXPECT_EQ(f.h, row.M + 16);
    EXPECT_EQ(f.x, (1024 - f.w) / 2);
    EXPECT_EQ(f.y, (600 - f.h) / 2);
    const std::vector<S32> baselines = s_baselines(s, f.x + 44, f.x + f.w - 44, f.y + 40, font);
    ASSERT_EQ(baselines.size(), 1u);
    EXPECT_EQ(baselines[0], f.y + row.M - row.T - 15);
    // The text (or the left label) starts at its margin, plus the glyph's left bearing.
    const char* first = row.choice ? "No" : text;
    EXPECT_EQ(s.white(f.x, f.y, f.x + f.w, f.y + f.h).x, f.x + (row.choice ? 42 : 47) + s_bearing(font, first));
  }
  // A text wider than 481 pixels: a 420-pixel box wrapped at 326.
  std::string longText;
  while (s_width(font, longText.c_str()) <= 3 * 481) longText += "Depth ";
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines(longText.c_str(), lines, font, 326, FALSE);
  ASSERT_GE(n, 3);
  TestScreen s;
  U_DIALOG_vDrawDialogWithConfirm(&s.bmp, nullptr, longText.c_str(), font, nullptr, nullptr, JUSTIFICATION_LEFT,
                                  JUSTIFICATION_TOP, FALSE, FALSE, FALSE, 0);
  const TestScreen::Box f = s_frame(s);
  EXPECT_EQ(f.w, 420);
  EXPECT_EQ(f.h, 34 * n + 49 + 16);
  EXPECT_EQ(f.y + f.h, 600);
  EXPECT_EQ(s_baselines(s, f.x, f.x + f.w, f.y, font).size(), n);
}

TEST_F(Dialog, TwoLinesWithChoices) {
  const char* text = "FIRST\\n SECOND";
  for (const char* title : {static_cast<const char*>(nullptr), "Title"}) {
    TestScreen s;
    U_DIALOG_vDrawDialogWithConfirm(&s.bmp, title, text, font, "No", "Yes", JUSTIFICATION_LEFT, JUSTIFICATION_BOTTOM,
                                    TRUE, TRUE, FALSE, 0);
    const TestScreen::Box f = s_frame(s);
    EXPECT_EQ(f.y, 0);
    EXPECT_EQ(f.h, title == nullptr ? 124 : 163);
    const std::vector<S32> baselines = s_baselines(s, f.x + 44, f.x + f.w - 44, 40, font);
    ASSERT_GE(baselines.size(), 2u);
    const size_t first = title == nullptr ? 0 : 1;
    EXPECT_EQ(baselines[first], 79);
    EXPECT_EQ(baselines[first + 1], 45);
  }
}

TEST_F(Dialog, PlacementBesideTheReadoutColumn) {
  // The readout column is shown: boxes, and a slot that shows something.
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 53, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("XDPT"), 1, P_HIGHEST, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("BXDP"), FCID("XDPT"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SIS3"), FCID("BXDP"), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(T_INFO_u32XOrigin(), 160u);
  const char* text = "Centred";
  const S32 W = static_cast<S32>(s_width(font, text)) + 94;
  struct Row {
    JUSTIFICATION box;
    S32 x;
  };
  for (const Row& row : {Row{JUSTIFICATION_SCREEN_CENTER, (1024 - W) / 2}, Row{JUSTIFICATION_CENTER, 160 + (864 - W) / 2}}) {
    TestScreen s;
    U_DIALOG_vDrawDialogWithConfirm(&s.bmp, nullptr, text, font, nullptr, nullptr, JUSTIFICATION_LEFT, row.box, FALSE,
                                    FALSE, FALSE, 0);
    EXPECT_EQ(s_frame(s).x, row.x) << row.box;
  }
  H_DATABASE_vDeleteEntry(FCID("SIS3"));
}

TEST_F(Dialog, FixedImageDialogWidensAtSixLines) {
  const char* const five[] = {"one", "two", "three", "four", "five"};
  const char* const six[] = {"one", "two", "three", "four", "five", "six"};
  TestScreen a, b;
  U_DIALOG_vDrawDialogWithFixedImage(&a.bmp, nullptr, five, 5, font, nullptr, nullptr, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0, nullptr);
  U_DIALOG_vDrawDialogWithFixedImage(&b.bmp, nullptr, six, 6, font, nullptr, nullptr, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0, nullptr);
  EXPECT_EQ(s_frame(a).w, 420);
  EXPECT_EQ(s_frame(b).w, 670);
  // An icon wider than 326 widens the box to its width + 94 and grows it by its height + 37.
  TestScreen c, d;
  U_DIALOG_vDrawDialogWithFixedImage(&c.bmp, nullptr, five, 1, font, nullptr, nullptr, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0, nullptr);
  U_DIALOG_vDrawDialogWithFixedImage(&d.bmp, nullptr, five, 1, font, nullptr, nullptr, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_CENTER, FALSE, FALSE, FALSE, 0, &Yv_Torva_Footer_Both);
  EXPECT_EQ(s_frame(d).h - s_frame(c).h, static_cast<S32>(G_ICON_u32GetHeight(&Yv_Torva_Footer_Both)) + 37);
}

TEST_F(Dialog, FrameColours) {
  TestScreen s;
  const POINT at{100, 50};
  const S32 W = 300, H = 200, M = 100;
  U_DIALOG_vDrawBorderAndTitle(&s.bmp, &at, "T", JUSTIFICATION_LEFT, W, H, M, FALSE);
  // Outline at the corners, the amber band at insets 2-4, the inner outline at 6.
  for (auto [x, y] : {std::pair{100, 50}, std::pair{399, 50}, std::pair{100, 249}, std::pair{399, 249}}) {
    EXPECT_EQ(s.get(x, y), TEST_UI_Entry(32)) << x << "," << y;
  }
  for (S32 inset : {2, 3, 4}) {
    EXPECT_EQ(s.get(100 + inset, 150), TEST_UI_Entry(241)) << inset;
    EXPECT_EQ(s.get(250, 50 + inset), TEST_UI_Entry(241)) << inset;
  }
  EXPECT_EQ(s.get(106, 150), TEST_UI_Entry(32));
  EXPECT_EQ(s.get(101, 150), TEST_UI_Entry(240));
  EXPECT_EQ(s.get(398, 150), TEST_UI_Entry(242));
  // The title bar: 36 rows of entry 238 right of the title.
  const std::vector<S32> bar = s.rowsWith(TEST_UI_Entry(238), 380, 380);
  ASSERT_EQ(bar.size(), 36u);
  EXPECT_EQ(bar.front(), 50 + H - 44);
  EXPECT_EQ(s.get(380, 50 + H - 45), TEST_UI_Entry(239));
  EXPECT_EQ(s.get(380, 50 + H - 46), TEST_UI_Entry(32));
  // The message area.
  EXPECT_EQ(s.get(250, 58), TEST_UI_Entry(237));
  EXPECT_EQ(s.get(250, 57), TEST_UI_Entry(239));
  // The title starts 18 pixels in, left-justified.
  const S32 titleX = s.white(100, 50, 400, 250).x;
  EXPECT_GE(titleX, 118);
  EXPECT_LE(titleX, 121);
  TestScreen t;
  U_DIALOG_vDrawBorderAndTitle(&t.bmp, &at, nullptr, JUSTIFICATION_LEFT, W, H, M, TRUE);
  // The trailer bar: 36 rows of which the top two carry the separator lines.
  EXPECT_EQ(t.rowsWith(TEST_UI_Entry(238), 250, 250).size(), 34u);
  EXPECT_EQ(t.get(250, 92), TEST_UI_Entry(236));
  EXPECT_EQ(t.get(250, 93), TEST_UI_Entry(32));
}

TEST_F(Dialog, PopupRecordAndTextMessage) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const U16 n = U_DIALOG_u16ExtractTextIntoLines("A message of a few words", lines, font, 326, FALSE);
  TestScreen s;
  U_DIALOG_vSetPopupBox(TRUE);
  U_DIALOG_vDrawGenericDialog(&s.bmp, nullptr, lines, 420, font, nullptr, nullptr, JUSTIFICATION_LEFT,
                              JUSTIFICATION_TOP, FALSE, FALSE, n, FALSE, 0, 0, 0);
  POINT corner{};
  U32 height = 0;
  ASSERT_TRUE(U_DIALOG_bGetPopupBox(&corner, &height));
  U_DIALOG_vSetPopupBox(FALSE);
  EXPECT_FALSE(U_DIALOG_bGetPopupBox(&corner, &height));
  const TestScreen::Box f = s_frame(s);
  EXPECT_EQ(corner.x, f.x);
  EXPECT_EQ(corner.y, f.y);
  EXPECT_EQ(static_cast<S32>(height), f.h);
  // The message reader: "Close" on the left, its icon at the top left, the footer.
  TestScreen m;
  U_DIALOG_vDrawTextMsgPopup(&m.bmp, "A title far too long to be shown whole in the bar", lines, n, font, 3, 3, 0);
  const TestScreen::Box g = s_frame(m);
  EXPECT_EQ(g.w, 420);
  EXPECT_EQ(m.get(g.x + 16, g.y + 69), TEST_UI_Entry(35));
  EXPECT_EQ(m.get(g.x + 404, g.y + 69), TEST_UI_Entry(35));
  EXPECT_NE(m.white(g.x + 40, g.y + 10, g.x + 200, g.y + 40).x, -1);   // "Close"
  EXPECT_NE(m.white(g.x + 220, g.y + 10, g.x + 380, g.y + 40).x, -1);  // "(2) More"
}

}  // namespace
