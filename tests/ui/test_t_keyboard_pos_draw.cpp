// The demonstration's message layer: balloon frame and text placement, annotations, a hidden
// balloon over a photo, and the exit box, probed on a screen whose colour entries are all
// distinct.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "gfx/text/g_fonts.h"
#include "gfx/text/g_string.h"
#include "support/pos_script_fixtures.h"
#include "support/ui_canvas.h"
#include "support/wide_text.h"
#include "ui/dialog/u_dialog.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/keys/t_keyboard_pos_draw.h"
#include "ui/info/u_fonts.h"
#include "ui/ui_seams.h"

namespace {

// Picture that s_request hands out. It points at a TestScreen living on one test's stack, so it
// has to be set before a script step reaches a PHOTO command and cleared before that test returns.
TestScreen* s_pPhoto = nullptr;
// Durations of the timers started so far, in order. Since s_timer records each start, an empty
// list after a script step shows that the step scheduled nothing further.
std::vector<U32> s_timers;
TIMER_INFO s_timerSlot;
// One shared slot is enough because no timer here ever fires: s_timer just records the request,
// and the tests advance the script by calling T_KEYBOARD_vProcessPOSScript themselves.
TIMER_INFO* s_allocate(void) { return &s_timerSlot; }
TIMER_INFO* s_timer(TIMER_INFO* slot, U32 ms, U32, SEMA) {
  s_timers.push_back(ms);
  return slot;
}
ERC s_signal(SEMA) { return 0; }
// Returns 0, the success value of access, for any path, so a script can name a photo that is not
// on disk.
int s_exists(const char*, int) { return 0; }
// Delivers the picture at once instead of leaving it to another task. The bitmap stays owned by
// the test's TestScreen, which is why s_free does nothing and s_wait can report success without
// waiting.
BOOLEAN s_request(BITMAP** pp, const char*, SEMA) {
  *pp = &s_pPhoto->bmp;
  return TRUE;
}
ERC s_wait(SEMA, U32) { return lsSUCCESS; }
void s_free(BITMAP*) {}
LAYER_ID s_view(const char*) { return UNKNOWN_VIEW; }

// The empty initialiser leaves the members not assigned here null, so a drawing path that needs
// another seam has to get its entry here first.
UI_SEAMS s_seams(void) {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = s_allocate;
  s.L_TIMER_Start = s_timer;
  s.L_SEMA_Signal = s_signal;
  s.HOSTFS_access = s_exists;
  s.T_VIEW_bRequestSnapshotImage = s_request;
  s.L_SEMA_WaitTicks = s_wait;
  s.G_BUFFERS_vFreeFullScreenBitmap = s_free;
  s.T_VIEW_GetSelectableView = s_view;
  return s;
}
// Installed by address in SetUp, so it lives at namespace scope and outlasts each test.
const UI_SEAMS kSeams = s_seams();

// Collects exact matches only: an edge pixel blended with the background has another colour and is
// left out. The result is a set of (x, y) pairs, so two drawings can be compared regardless of
// drawing order.
std::set<std::pair<S32, S32>> s_pixels(const TestScreen& screen, COLOR c) {
  std::set<std::pair<S32, S32>> out;
  for (S32 y = 0; y < 600; ++y)
    for (S32 x = 0; x < 1024; ++x)
      if (screen.get(x, y) == c) out.insert({x, y});
  return out;
}

// Fills a balloon directly, without going through a script. The fixed anchor (200, 150) and width
// 300 are the base of the coordinates expected below; a text longer than the field is cut by
// snprintf.
D_BALLOON s_balloon(const char* text, U8 lines) {
  D_BALLOON b = {};
  snprintf(b.title, sizeof b.title, "%s", "Title");
  b.widthPixels = 300;
  b.heightLines = lines;
  b.llAnchor = {200, 150};
  b.pointerAnchor = {-1, -1};
  snprintf(b.text, sizeof b.text, "%s", text);
  b.bActive = TRUE;
  return b;
}

class Layer : public ::testing::Test {
 protected:
  // The script state lives outside the fixture, so it is dropped here as well as in TearDown.
  // Distinct colour entries are what let a test tell the frame (entry 32) from the text (entry 35)
  // by colour alone.
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    UI_vSetSeams(&kSeams);
    T_KEYBOARD_POS_vForget();
    s_timers.clear();
  }
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    T_KEYBOARD_POS_vForget();
    UI_vSetSeams(nullptr);
  }
  // A script's balloon whose text holds an unknown annotation, shown (balloons visible).
  static void ShowBalloonWithAnUnknownAnnotation() {
    // The bad annotation sits in the balloon's text, so loading and stepping the script do not
    // report it; the error appears when the text is drawn.
    const std::string script = TEST_POS_Script({"CHAPTER x", "BALLOON 10 20 300 1 \"t\"", "[XYZZY] text",
                                                "ENDBALLOON", "WAIT 1", "ENDCHAPTER"});
    T_KEYBOARD_POS_vLoadScript(script.data(), static_cast<U32>(script.size()));
    // Makes balloons visible. The hidden-balloon test writes FALSE to the same item, so a test
    // that depends on it sets it before stepping the script.
    H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    // Two steps, matching the two commands ahead of WAIT: CHAPTER and BALLOON.
    T_KEYBOARD_vProcessPOSScript();
    T_KEYBOARD_vProcessPOSScript();
  }
};

TEST_F(Layer, BalloonOfNoLinesHasTheMinimumAreaAndTextBelowTheAnchor) {
  // The message area follows 34 L + 20: one line gives 54 and three give 122. No lines would give
  // 20, which is raised to the minimum of 43, so the whole frame is 98 high.
  struct Case {
    U8 lines;
    S32 height;  // the frame: message area + 55
  } cases[] = {{0, 43 + 55}, {1, 54 + 55}, {3, 122 + 55}};
  for (const Case& c : cases) {
    TestScreen screen;
    const D_BALLOON b = s_balloon("H\r", c.lines);
    T_KEYBOARD_POS_vDrawBalloon(&screen.bmp, &b);
    const TestScreen::Box frame = screen.colored(TEST_UI_Entry(32));
    EXPECT_EQ(frame.x, 200);
    EXPECT_EQ(frame.y, 150);
    // 36 is the 18-pixel text inset taken on both sides of the 300-pixel message width.
    EXPECT_EQ(frame.w, 300 + 36);
    EXPECT_EQ(frame.h, c.height) << int(c.lines);
    // The text's pen starts at (x + 18, y + 34 L - 5).
    const TestScreen::Box text = screen.colored(TEST_UI_Entry(35));
    ASSERT_GT(text.w, 0);
    // The lift converts the pen's height to the row where ink begins. For three lines the pen is
    // at 150 + 102 - 5 = 247.
    EXPECT_EQ(text.y, 150 + 34 * c.lines - 5 + TEST_UI_BaselineLift(U_FONTS_pRegularFont(17))) << int(c.lines);
    EXPECT_GE(text.x, 218);
    // The few pixels of slack allow for the blank column or blended edge at the left of the glyph.
    EXPECT_LT(text.x, 218 + 4);
  }
}

TEST_F(Layer, BulletDrawsADotAndMovesTheWordTwentyPixels) {
  TestScreen plain, bullet;
  const D_BALLOON a = s_balloon("W\r", 1);
  const D_BALLOON b = s_balloon("[BULLET]W\r", 1);
  T_KEYBOARD_POS_vDrawBalloon(&plain.bmp, &a);
  T_KEYBOARD_POS_vDrawBalloon(&bullet.bmp, &b);
  const auto word = s_pixels(plain, TEST_UI_Entry(35));
  const auto both = s_pixels(bullet, TEST_UI_Entry(35));
  ASSERT_FALSE(word.empty());
  // Every pixel of the word 20 to the right; the rest is the dot around (x + 18 + 5, pen y + 9).
  size_t dot = 0;
  for (const auto& p : word) EXPECT_TRUE(both.count({p.first + 20, p.second})) << p.first << "," << p.second;
  const S32 penY = 150 + 34 - 5;
  for (const auto& p : both) {
    // A pixel whose position 20 to the left belongs to the plain word is part of the moved word;
    // what remains must be the dot. With the pen at y = 179 its centre is (223, 188), so it has to
    // lie within x 220 to 226 and y 185 to 191.
    if (word.count({p.first - 20, p.second})) continue;
    ++dot;
    EXPECT_LE(std::abs(p.first - (218 + 5)), 3);
    EXPECT_LE(std::abs(p.second - (penY + 9)), 3);
  }
  // The loop checks only the pixels it finds, so a bullet that drew nothing would pass without
  // this count.
  EXPECT_GT(dot, 0u);
}

TEST_F(Layer, UnknownAnnotationStopsTheScriptAtItsNextStep) {
  ShowBalloonWithAnUnknownAnnotation();
  ASSERT_TRUE(T_KEYBOARD_POS_State().curBalloon.bActive);
  // No error yet, although the balloon is already active: annotations are interpreted by the draw
  // below, not by the script step.
  EXPECT_EQ(T_KEYBOARD_POS_State().scriptError, NO_ERROR);
  TestScreen screen;
  T_KEYBOARD_vDrawPOSMessage(&screen.bmp, nullptr);
  EXPECT_EQ(T_KEYBOARD_POS_State().scriptError, ERR_BAD_ANNOTATION);
  // Forgets the timers started by the earlier steps, so that the list speaks for the next step
  // alone.
  s_timers.clear();
  T_KEYBOARD_vProcessPOSScript();
  EXPECT_TRUE(s_timers.empty());
  EXPECT_STREQ(POS_errorMessages[ERR_BAD_ANNOTATION], "Error in text annotation");
}

// In a 16-bit language the script's 8-bit texts reach the dialogs in their 16-bit form: the
// balloon's title (drawn as the title bar draws its 16-bit form) and the error message.
TEST_F(Layer, InASixteenBitLanguageTheTitleAndTheErrorAreSixteenBitText) {
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  const D_BALLOON b = s_balloon("", 1);
  TestScreen shown, expected;
  T_KEYBOARD_POS_vDrawBalloon(&shown.bmp, &b);
  // A 16-bit string ends with two zero bytes. They are appended explicitly because c_str()
  // guarantees just one after the contents.
  const std::string title = TEST_WideText("Title") + std::string(2, '\0');
  // The sizes are those of a one-line balloon: 300 + 36 = 336 wide, message area 54, and 54 + 55 =
  // 109 high. The empty balloon text leaves frame and title as the whole picture.
  U_DIALOG_vDrawBorderAndTitle(&expected.bmp, &b.llAnchor, title.c_str(), JUSTIFICATION_CENTER, 336, 109, 54, FALSE);
  EXPECT_TRUE(shown.store == expected.store);
  // The error of an unknown annotation, shown at the next frame.
  ShowBalloonWithAnUnknownAnnotation();
  TestScreen first, error, errorExpected;
  T_KEYBOARD_vDrawPOSMessage(&first.bmp, nullptr);
  ASSERT_EQ(T_KEYBOARD_POS_State().scriptError, ERR_BAD_ANNOTATION);
  T_KEYBOARD_vDrawPOSMessage(&error.bmp, nullptr);
  const std::string message = TEST_WideText("Error in text annotation") + std::string(2, '\0');
  U_DIALOG_vDrawDialog(&errorExpected.bmp, message.c_str(), U_FONTS_pBoldFont(17), nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_SCREEN_CENTER);
  // Guards the comparison below: two blank screens would also be equal.
  EXPECT_GT(errorExpected.drawn().w, 0);
  EXPECT_TRUE(error.store == errorExpected.store);
}

TEST_F(Layer, AnnotationWithoutClosingBracketEndsAtCarriageReturn) {
  TestScreen screen;
  // The text has no closing bracket at all, so the search for one must stop at the carriage
  // return. The test asks that this is not counted as an annotation error.
  const D_BALLOON b = s_balloon("A [HSPACE 20\r", 1);
  T_KEYBOARD_POS_vDrawBalloon(&screen.bmp, &b);
  EXPECT_EQ(T_KEYBOARD_POS_State().scriptError, NO_ERROR);
}

TEST_F(Layer, HiddenBalloonOverAPhotoDrawsThePhotoAlone) {
  TestScreen photo(1024, 600, TEST_UI_Entry(200));
  s_pPhoto = &photo;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const std::string script = TEST_POS_Script(
      {"CHAPTER x", "PHOTO PHOTO3.PNG", "BALLOON 10 20 300 1 \"t\"", "text", "ENDBALLOON", "WAIT 1", "ENDCHAPTER"});
  T_KEYBOARD_POS_vLoadScript(script.data(), static_cast<U32>(script.size()));
  for (int i = 0; i < 3; ++i) T_KEYBOARD_vProcessPOSScript();
  ASSERT_TRUE(T_KEYBOARD_POS_State().bShowImage);
  ASSERT_FALSE(T_KEYBOARD_POS_State().curBalloon.bActive);
  TestScreen screen;
  T_KEYBOARD_vDrawPOSMessage(&screen.bmp, nullptr);
  const TestScreen::Box all = screen.colored(TEST_UI_Entry(200));
  EXPECT_EQ(all.w, 1024);
  EXPECT_EQ(all.h, 600);
  // The bounding box above would stay full-screen even with a balloon drawn in the middle, so each
  // pixel is counted as well.
  size_t same = 0;
  for (S32 y = 0; y < 600; ++y)
    for (S32 x = 0; x < 1024; ++x) same += screen.get(x, y) == TEST_UI_Entry(200);
  EXPECT_EQ(same, 1024u * 600u);
  // Both are done before the local photo is destroyed. TearDown would be too late, as it runs
  // after the test body has returned.
  s_pPhoto = nullptr;
  T_KEYBOARD_POS_vForget();
}

TEST_F(Layer, ExitBoxPlacement) {
  const std::string script = TEST_POS_Script({"CHAPTER x", "EXITMESSAGEBOX", "WAIT 1", "ENDCHAPTER"});
  T_KEYBOARD_POS_vLoadScript(script.data(), static_cast<U32>(script.size()));
  T_KEYBOARD_vProcessPOSScript();
  T_KEYBOARD_vProcessPOSScript();
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(U_FONTS_pBoldFont(17), "Press EXIT to leave demo"));
  const POINT anchor = T_KEYBOARD_POS_State().exitBoxAnchor;
  // 990 is the screen's 1024 less the 34 pixels the box adds to its text, so the box is centred.
  // For w = 300 the anchor is 345 and the box 334 wide, leaving 345 on the right too.
  EXPECT_EQ(anchor.x, (990 - w) / 2);
  EXPECT_EQ(anchor.y, 0);
  TestScreen screen;
  T_KEYBOARD_vDrawPOSMessage(&screen.bmp, nullptr);
  const TestScreen::Box outer = screen.colored(TEST_UI_Entry(32));
  EXPECT_EQ(outer.x, (990 - w) / 2);
  EXPECT_EQ(outer.y, 0);
  EXPECT_EQ(outer.w, w + 34);
  EXPECT_EQ(outer.h, 37);
  const TestScreen::Box text = screen.colored(TEST_UI_Entry(35));
  // The text starts 17 pixels inside the box, half of the 34 added: 362 against a box edge of 345
  // when w = 300.
  EXPECT_GE(text.x, (1024 - w) / 2);
  EXPECT_LT(text.x, (1024 - w) / 2 + 4);
  EXPECT_EQ(text.y, 10 + TEST_UI_BaselineLift(U_FONTS_pBoldFont(17)));
}

// In the 16-bit languages the exit box is measured and drawn from the language's own 16-bit
// text: its width is that of the widened English text in the 16-bit fonts, and the text covers
// what the widened text covers when put at the same place.
TEST_F(Layer, ExitBoxInTheSixteenBitLanguages) {
  const std::string script = TEST_POS_Script({"CHAPTER x", "EXITMESSAGEBOX", "WAIT 1", "ENDCHAPTER"});
  // High byte first, ending in a 16-bit zero. A digit placed right after \0 would be read as part
  // of the octal escape, so take care when changing the text.
  static const char kWide[] = "\0P\0r\0e\0s\0s\0 \0E\0X\0I\0T\0 \0t\0o\0 \0l\0e\0a\0v\0e\0 \0d\0e\0m\0o\0\0";
  for (U32 language : {22u, 23u, 24u, 25u, 26u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    TEST_UI_vLanguage(language);
    // Drops the state of the previous language, so the anchor is worked out anew from this
    // language's text width.
    T_KEYBOARD_POS_vForget();
    T_KEYBOARD_POS_vLoadScript(script.data(), static_cast<U32>(script.size()));
    T_KEYBOARD_vProcessPOSScript();
    T_KEYBOARD_vProcessPOSScript();
    // Measured after the language switch, because the width has to come from the 16-bit fonts.
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(U_FONTS_pBoldFont(17), kWide));
    ASSERT_GT(w, 0);
    const POINT anchor = T_KEYBOARD_POS_State().exitBoxAnchor;
    EXPECT_EQ(anchor.x, (990 - w) / 2);
    EXPECT_EQ(anchor.y, 0);
    TestScreen screen;
    T_KEYBOARD_vDrawPOSMessage(&screen.bmp, nullptr);
    const TestScreen::Box outer = screen.colored(TEST_UI_Entry(32));
    EXPECT_EQ(outer.x, (990 - w) / 2);
    EXPECT_EQ(outer.w, w + 34);
    // The widened text alone, put at the same place on the box's own shade (the glyphs' edges
    // blend with what lies under them).
    TestScreen alone(1024, 600, screen.get(outer.x + 5, 2));
    POINT at = {(1024 - w) / 2, 10};
    G_STRING_vPut(&alone.bmp, TEST_UI_Entry(35), &at, U_FONTS_pBoldFont(17), kWide);
    const std::set<std::pair<S32, S32>> wanted = s_pixels(alone, TEST_UI_Entry(35));
    ASSERT_FALSE(wanted.empty());
    // Set equality catches stray pixels as well as missing ones.
    EXPECT_EQ(s_pixels(screen, TEST_UI_Entry(35)), wanted);
  }
}

}  // namespace
