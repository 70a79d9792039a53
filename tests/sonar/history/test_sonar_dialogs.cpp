// The imaging dialogs' entry points and the enhance dialogs' drawing: every region is computed
// from the dialog's layout and compared with the screen, the progress bars with a bar drawn by
// the menu controls at the place and on the scale the layout gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "support/ui_canvas.h"
#include "ui/menu/u_menu.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "sonar/sonar_seams.h"

namespace {

// Checks the enhance dialogs' pictures and the entry points that open dialogs or start heading
// offset editing. The doubles replace the services the dialogs call: they append to one call list
// and answer from file-level variables, so a test sets the surroundings, makes one call and reads
// the list back by index. Pictures are checked by drawing the real dialog on one screen and the
// expected text or bar on a second one, then comparing pixels of a palette entry or a rectangle.
// The fixture must install the doubles and reset keys, items and text flags before a dialog is
// drawn or opened.
struct Call {
  std::string what;
  // The meaning of a to f depends on which double filled them in, so read them against that
  // double's push_back. Fields it doesn't give stay 0 and p stays null.
  U32 a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  const void* p = nullptr;
};
// One list for all doubles, in call order, so a test can check the order between different
// services, such as the click coming before the key registration.
std::vector<Call> g_calls;
U32 g_origin = 0;
LAYER_ID g_view = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
SPLIT_WINDOW_TYPE g_split = SPLIT_FULL_WINDOW;

BOOLEAN Keys(MBOX m, U32 keys, KEY_STATE s, BOOLEAN repeat, BOOLEAN accel, CURSOR_MODE mode, KEY_USAGE usage) {
  // Both flags are packed into d: 0 is neither, 1 acceleration alone, 2 repeat alone, 3 both.
  g_calls.push_back({"keys", static_cast<U32>(m), keys, static_cast<U32>(s), static_cast<U32>(repeat) * 2 + accel,
                     static_cast<U32>(mode), static_cast<U32>(usage)});
  return TRUE;
}
BOOLEAN Layer(DRAW_FUNCTION* fn, LAYER_ID layer, LAYER_ID where, U32 user, FOURCHARID control, BOOLEAN on,
              DB_TEXT_TABLE pb, DB_TEXT_TABLE sim, DB_TEXT_TABLE pos) {
  // f is 1 if at least one of the three text tables was passed, so an expected 0 means all three
  // were null. The draw function goes into p as a plain pointer, to be compared with the dialog's
  // render function.
  g_calls.push_back({"layer", static_cast<U32>(layer), static_cast<U32>(where), user, control, on,
                     static_cast<U32>(pb != nullptr || sim != nullptr || pos != nullptr), reinterpret_cast<void*>(fn)});
  return TRUE;
}
ERC Sema(SEMA s) {
  // Any other semaphore is recorded as "sema" rather than dropped, so an unexpected signal still
  // changes the list's length and the joined call names.
  g_calls.push_back({s == SEMA_KEYCLICK_GOOD ? "good" : s == SEMA_KEYCLICK_BAD ? "bad" : "sema"});
  return lsSUCCESS;
}
// The text follows the word "message" and a space, so a test can cut at the first space to check
// the order of calls or compare the whole string to check the wording.
void Message(const char* text, U32 seconds) { g_calls.push_back({std::string("message ") + text, seconds}); }

// The answers are read from g_view, g_split and g_origin at the time of the call, so a test can
// change them between two cases without installing the table again.
SONAR_SEAMS s_vDoubles(void) {
  SONAR_SEAMS s = {};
  s.U_KEYBOARD_bRegisterKeys = Keys;
  s.U_VIEW_bRegisterLayer = Layer;
  s.U_VIEW_eCurrentView = [] { return g_view; };
  s.U_VIEW_eCurrentSplit = [] { return g_split; };
  s.L_SEMA_Signal = Sema;
  s.T_MENU_vRemoveMenus = [] { g_calls.push_back({"remove menus"}); };
  s.U_MENU_vClearMenus = [] { g_calls.push_back({"clear menus"}); };
  s.T_MESSAGEBOX_vSetupBasicMessage = Message;
  s.T_INFO_u32XOrigin = [] { return g_origin; };
  return s;
}
const SONAR_SEAMS kSeams = s_vDoubles();

// The reference to an array of five accepts a literal of exactly four characters and its
// terminator, so an item name of the wrong length doesn't compile.
void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetS(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
U32 Get(const char (&id)[5]) {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  H_DATABASE_bFetchU32(FCID(id), &v, &valid, nullptr);
  // 0xDEAD stands for an item without a valid value, so a missing item can't pass for the 0 or 1
  // that a test expects.
  return valid ? v : 0xDEAD;
}

class SonarDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    // The tests recognise a palette entry by its colour alone, which works only while the entries
    // they compare have different colours.
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(0);
    SONAR_vSetSeams(&kSeams);
    T_N_HISTORY_vResetKeys();
    // Cleared after the doubles are installed and the keys reset, so a test's list starts empty
    // whatever those steps recorded.
    g_calls.clear();
    g_origin = 0;
    g_view = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
    g_split = SPLIT_FULL_WINDOW;
    T_N_HISTORY_vResetPPI();
    H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
    // The loop variable is a plain pointer and has lost the array length that Set asks for; the
    // cast restores it. It is valid because each name here is four characters and a terminator,
    // five bytes in all.
    for (const char* id : {"SSSS", "SDSS", "SMSS"}) Set(*reinterpret_cast<const char(*)[5]>(id), 10);
    for (const char* id : {"SSSN", "SDSN", "SMSN"}) Set(*reinterpret_cast<const char(*)[5]>(id), 5);
    for (const char* id : {"SSSL", "SDSL", "SMSL", "SITM", "SMTM"}) Set(*reinterpret_cast<const char(*)[5]>(id), 0);
    T_N_HISTORY_COPIES* c = T_N_HISTORY_pCopies();
    // A dialog loads its texts while its flag is set and clears the flag when drawn. Setting all
    // three makes the first drawing of each test load the texts of language 0 rather than keep
    // those of an earlier test.
    c->bEnhanceModeNeedsInit = c->bDiEnhanceModeNeedsInit = c->bSweepEnhanceModeNeedsInit = TRUE;
  }
  void TearDown() override {
    // The installed table and the language are global and would otherwise carry over into
    // whichever test runs next.
    SONAR_vSetSeams(nullptr);
    TEST_UI_vLanguage(0);
  }
};

struct Dialog {
  ENHANCE_DIALOG e;
  DRAW_FUNCTION* draw;
  // Each row takes 54 lines and the title part 33: four rows give 4 x 54 + 33 = 249, the three
  // rows of DI give 3 x 54 + 33 = 195.
  S32 height;
  const char* title;
};
const Dialog kDialogs[] = {{ENHANCE_DIALOG_SI, T_N_HISTORY_vRenderSiEnhance, 249, "SI Enhance"},
                           {ENHANCE_DIALOG_DI, T_N_HISTORY_vRenderDiEnhance, 195, "DI Enhance"},
                           {ENHANCE_DIALOG_360, T_N_HISTORY_vRenderSweepEnhance, 249, "360 Enhance"}};

// Pixels of colour c inside [x0, x1] x [y0, y1], as (x, y) pairs.
std::vector<std::pair<S32, S32>> Pixels(const TestScreen& s, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
  // Filled row by row from y0, so two lists from the same rectangle can be compared directly, and
  // a text shifted by a single pixel makes them differ. Both bounds are inclusive.
  std::vector<std::pair<S32, S32>> out;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++)
      if (s.get(x, y) == c) out.emplace_back(x, y);
  return out;
}
// Every pixel of the rectangle equal in both screens.
bool Same(const TestScreen& a, const TestScreen& b, S32 x0, S32 y0, S32 x1, S32 y1) {
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++)
      if (a.get(x, y) != b.get(x, y)) return false;
  return true;
}
// A text right-aligned to x in entry 241 and font, on a screen of the dialog's body colour.
void RightText(TestScreen* s, const char* text, S32 right, S32 y, const FONT_DEF* font) {
  // The left edge is the right edge minus the text's width in that font, so texts of different
  // lengths end at the same x.
  U_MENU_vText(&s->bmp, 241, right - U_MENU_s32TextWidth(font, text), y, font, text);
}

TEST_F(SonarDialogs, FrameTitleAndBarsStandWhereTheLayoutPutsThem) {
  // The 266 wide dialog is centred in what the data boxes leave of the 1024 columns: (1024 - 266)
  // / 2 = 379, and with an origin of 160, 160 + (1024 - 160 - 266) / 2 = 459.
  struct Case {
    Dialog d;
    U32 origin;
    S32 x0;
  } cases[] = {{kDialogs[0], 0, 379}, {kDialogs[1], 0, 379}, {kDialogs[2], 0, 379}, {kDialogs[0], 160, 459}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d.title);
    g_origin = c.origin;
    TestScreen s;
    c.d.draw(&s.bmp, nullptr);
    // y counts upwards from the bottom of the screen, so the title bar has the highest values: 249
    // - 33 = 216 for SI and 360, 195 - 33 = 162 for DI.
    const S32 titleY = c.d.height - 33;
    const TestScreen::Box outline = s.colored(TEST_UI_Entry(32));
    EXPECT_EQ(outline.x, c.x0);
    EXPECT_EQ(outline.y, 0);
    EXPECT_EQ(outline.w, 266);
    EXPECT_EQ(outline.h, c.d.height);
    // Body, title bar and its bevel lines (text blends may produce any colour, so single
    // pixels away from the texts are probed).
    EXPECT_EQ(s.get(c.x0 + 1, 1), TEST_UI_Entry(237));
    // The outline occupies columns x0 and x0 + 265, so x0 + 1 and x0 + 264 are the first and last
    // columns inside it.
    EXPECT_EQ(s.get(c.x0 + 264, titleY - 2), TEST_UI_Entry(237));
    EXPECT_EQ(s.get(c.x0 + 1, titleY + 1), TEST_UI_Entry(238));
    EXPECT_EQ(s.get(c.x0 + 264, titleY + 29), TEST_UI_Entry(238));
    EXPECT_EQ(s.get(c.x0 + 1, titleY + 30), TEST_UI_Entry(239));
    EXPECT_EQ(s.get(c.x0 + 1, titleY), TEST_UI_Entry(236));
    EXPECT_EQ(s.get(c.x0 + 1, titleY - 1), TEST_UI_Entry(32));
    EXPECT_EQ(s.get(c.x0 + 265, titleY + 1), TEST_UI_Entry(32));
    EXPECT_EQ(s.get(c.x0 + 266, titleY + 1), TEST_UI_BACKGROUND);
    // Nothing outside the outline.
    const TestScreen::Box all = s.drawn();
    EXPECT_EQ(all.x, c.x0);
    EXPECT_EQ(all.w, 266);
    EXPECT_EQ(all.h, c.d.height);
    // The title in entry 35 at (x0 + 9, title bar + 8).
    TestScreen ref(1024, 600, TEST_UI_Entry(238));
    U_MENU_vText(&ref.bmp, 35, c.x0 + 9, titleY + 8, U_MENU_pFont(19, TRUE), c.d.title);
    EXPECT_EQ(Pixels(s, TEST_UI_Entry(35), c.x0 + 1, titleY + 1, c.x0 + 264, titleY + 29),
              Pixels(ref, TEST_UI_Entry(35), c.x0 + 1, titleY + 1, c.x0 + 264, titleY + 29));
    // The labels in entry 35, the bottom one at y 32.
    const std::vector<S32> labelRows = s.rowsWith(TEST_UI_Entry(35), c.x0 + 10, c.x0 + 120);
    ASSERT_FALSE(labelRows.empty());
    // A range rather than an exact row, because the lowest row holding the pure colour depends on
    // the glyph shapes and on how their edges blend.
    EXPECT_LT(labelRows.front(), 40);
    EXPECT_GE(labelRows.front(), 28);
  }
}

TEST_F(SonarDialogs, WithNoRowEditedEveryValueStandsRightAlignedAndNoBarIsDrawn) {
  Set("SSSL", 2);
  Set("SITM", 1);
  TestScreen s;
  T_N_HISTORY_vRenderSiEnhance(&s.bmp, nullptr);
  const S32 x0 = 379;
  const FONT_DEF* bold = U_MENU_pFont(17, TRUE);
  TestScreen ref(1024, 600, TEST_UI_Entry(237));
  // Without editing, a value stands 8 lines above its row's separator: 162 + 8 = 170, then 116, 62
  // and 8, one row height of 54 apart.
  RightText(&ref, "10", x0 + 254, 170, bold);
  RightText(&ref, "5", x0 + 254, 116, bold);
  RightText(&ref, "Med", x0 + 254, 62, bold);
  RightText(&ref, "On", x0 + 254, 8, bold);
  EXPECT_EQ(Pixels(s, TEST_UI_Entry(241), x0, 0, x0 + 265, 215), Pixels(ref, TEST_UI_Entry(241), x0, 0, x0 + 265, 215));
  // The bar's place in each row holds the body colour only.
  for (S32 sep : {162, 108, 54, 0})
    for (S32 y = sep + 1; y < sep + 24; y++)
      for (S32 x = x0 + 67; x < x0 + 199; x++) ASSERT_EQ(s.get(x, y), TEST_UI_Entry(237)) << x << "," << y;
  // The separators of the first three rows in entry 236.
  for (S32 sep : {162, 108, 54}) {
    // The fourth row starts at y 0, where the outline runs, so only three separators are checked.
    EXPECT_EQ(s.get(x0 + 10, sep), TEST_UI_Entry(236));
    EXPECT_EQ(s.get(x0 + 254, sep), TEST_UI_Entry(236));
  }
}

TEST_F(SonarDialogs, ValuesBeyondTheTextTablesShowTheLastText) {
  // An index past the end takes the last text. 0xFFFFFFFF is the extreme case, since it would be
  // -1 in a signed comparison and slip under an upper limit. The row with value 1 shows that an
  // index within the table keeps its own text.
  struct Case {
    const char* item;
    U32 value;
    DRAW_FUNCTION* draw;
    S32 y;
    const char* text;
  } cases[] = {{"SSSL", 7, T_N_HISTORY_vRenderSiEnhance, 62, "High"},
               {"SSSL", 0xFFFFFFFF, T_N_HISTORY_vRenderSiEnhance, 62, "High"},
               {"SMTM", 5, T_N_HISTORY_vRenderSweepEnhance, 8, "On"},
               {"SDSL", 3, T_N_HISTORY_vRenderDiEnhance, 8, "High"},
               {"SDSL", 1, T_N_HISTORY_vRenderDiEnhance, 8, "Low"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.value));
    Set(*reinterpret_cast<const char(*)[5]>(c.item), c.value);
    TestScreen s;
    c.draw(&s.bmp, nullptr);
    TestScreen ref(1024, 600, TEST_UI_Entry(237));
    RightText(&ref, c.text, 379 + 254, c.y, U_MENU_pFont(17, TRUE));
    // The strip from 6 lines below to 20 above the text's y stays within one row, so the other
    // rows' values, also in entry 241, don't enter the comparison.
    EXPECT_EQ(Pixels(s, TEST_UI_Entry(241), 379, c.y - 6, 379 + 265, c.y + 20),
              Pixels(ref, TEST_UI_Entry(241), 379, c.y - 6, 379 + 265, c.y + 20));
  }
}

TEST_F(SonarDialogs, TheEditedRowShowsItsBarOnTheScaleOfItsDialog) {
  struct Case {
    ENHANCE_DIALOG e;
    DRAW_FUNCTION* draw;
    U32 row;
    const char* item;
    S32 stored;
    // On the -10 to 20 scale the bar gets the stored value plus 11, as it works on unsigned
    // numbers from 1: -10 gives 1, 0 gives 11, 20 gives 31. The 1 to 20 scale passes the value
    // unchanged. Values beyond the scale stop at its end, 99 at 31 and 25 at 20, while the text
    // still shows the stored number.
    U32 barValue, barMin, barMax;
    const char *minLabel, *maxLabel, *text;
    S32 sep;
  } cases[] = {
      {ENHANCE_DIALOG_SI, T_N_HISTORY_vRenderSiEnhance, 1, "SSSS", -10, 1, 1, 31, "-10", "20", "-10", 162},
      {ENHANCE_DIALOG_SI, T_N_HISTORY_vRenderSiEnhance, 1, "SSSS", 20, 31, 1, 31, "-10", "20", "20", 162},
      {ENHANCE_DIALOG_SI, T_N_HISTORY_vRenderSiEnhance, 1, "SSSS", 99, 31, 1, 31, "-10", "20", "99", 162},
      {ENHANCE_DIALOG_SI, T_N_HISTORY_vRenderSiEnhance, 2, "SSSN", 25, 20, 1, 20, "1", "20", "25", 108},
      {ENHANCE_DIALOG_DI, T_N_HISTORY_vRenderDiEnhance, 1, "SDSS", 0, 11, 1, 31, "-10", "20", "0", 108},
      {ENHANCE_DIALOG_DI, T_N_HISTORY_vRenderDiEnhance, 2, "SDSN", 7, 7, 1, 20, "1", "20", "7", 54},
      {ENHANCE_DIALOG_360, T_N_HISTORY_vRenderSweepEnhance, 1, "SMSS", 12, 12, 1, 20, "1", "20", "12", 162},
      {ENHANCE_DIALOG_360, T_N_HISTORY_vRenderSweepEnhance, 2, "SMSN", 1, 1, 1, 20, "1", "20", "1", 108},
  };
  const S32 x0 = 379;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.stored));
    // Stored as signed because the first case is negative.
    SetS(*reinterpret_cast<const char(*)[5]>(c.item), c.stored);
    // Rows count from 1 at the top; row 0 means that none is being edited.
    T_N_HISTORY_vSetEnhanceDialog(c.e, TRUE, c.row);
    TestScreen s;
    c.draw(&s.bmp, nullptr);
    TestScreen ref(1024, 600, TEST_UI_Entry(237));
    M_PROGRESS_BAR_PARAMETERS bar = {};
    bar.minValue = DB_VALUE_U32(c.barMin);
    bar.maxValue = DB_VALUE_U32(c.barMax);
    bar.stepValue = DB_VALUE_U32(1);
    strcpy(bar.minString, c.minLabel);
    strcpy(bar.maxString, c.maxLabel);
    // The bar takes the lowest 24 lines of the row, where the value stands when the row isn't
    // edited. That is why the value moves up to the label's line, at separator + 32.
    U_MENU_vDrawControlProgressBar(&ref.bmp, POINT{x0 + 67, c.sep}, DB_VALUE_U32(c.barValue), &bar, DF_UNSIGNED32,
                                   132, 24);
    // Inside the highlight (three lines thick) the bar row matches the reference.
    EXPECT_TRUE(Same(s, ref, x0 + 4, c.sep + 3, x0 + 261, c.sep + 23));
    // The stored value on the label's line, right-aligned.
    TestScreen text(1024, 600, TEST_UI_Entry(237));
    RightText(&text, c.text, x0 + 254, c.sep + 32, U_MENU_pFont(17, TRUE));
    // The highlight uses entry 241 like the text, so this rectangle ends before its upper lines,
    // separator + 51 to + 53, and before its right side from x0 + 262.
    EXPECT_EQ(Pixels(s, TEST_UI_Entry(241), x0 + 130, c.sep + 26, x0 + 260, c.sep + 50),
              Pixels(text, TEST_UI_Entry(241), x0 + 130, c.sep + 26, x0 + 260, c.sep + 50));
    // The highlight: 264 x 54 from (x0 + 1, separator) in entry 241.
    EXPECT_EQ(s.get(x0 + 1, c.sep), TEST_UI_Entry(241));
    EXPECT_EQ(s.get(x0 + 264, c.sep + 53), TEST_UI_Entry(241));
    EXPECT_EQ(s.get(x0 + 3, c.sep + 2), TEST_UI_Entry(241));
    T_N_HISTORY_vSetEnhanceDialog(c.e, FALSE, 0);
  }
  // The two ends of the scale draw differently (the comparison above can tell them apart).
  TestScreen lo(1024, 600, TEST_UI_Entry(237)), hi(1024, 600, TEST_UI_Entry(237));
  M_PROGRESS_BAR_PARAMETERS bar = {};
  bar.minValue = DB_VALUE_U32(1);
  bar.maxValue = DB_VALUE_U32(31);
  U_MENU_vDrawControlProgressBar(&lo.bmp, POINT{446, 162}, DB_VALUE_U32(1), &bar, DF_UNSIGNED32, 132, 24);
  U_MENU_vDrawControlProgressBar(&hi.bmp, POINT{446, 162}, DB_VALUE_U32(31), &bar, DF_UNSIGNED32, 132, 24);
  // The same rectangle as in the loop for separator 162: 379 + 4 = 383 to 379 + 261 = 640, and 165
  // to 185. If both ends of the scale looked alike there, the comparisons above would prove
  // nothing about the bar's value.
  EXPECT_FALSE(Same(lo, hi, 383, 165, 640, 185));
}

TEST_F(SonarDialogs, TheTextsFollowTheLanguageOnlyAfterTheRefreshFlag) {
  const S32 x0 = 379, titleY = 216;
  TestScreen first;
  // This drawing loads the language 0 texts and uses up the flag that SetUp set. Without it, the
  // next drawing would already load the new language.
  T_N_HISTORY_vRenderSiEnhance(&first.bmp, nullptr);
  // A 16-bit language: the wide title in the 16-bit face of the same size.
  TEST_UI_vLanguage(22);
  char wide[64] = {};
  U_WSTRING_vWidenNarrowText(wide, "SI Enhance", sizeof wide);
  TestScreen ref(1024, 600, TEST_UI_Entry(238));
  U_MENU_vText(&ref.bmp, 35, x0 + 9, titleY + 8, U_MENU_pFont(19, TRUE), wide);
  const auto expected = Pixels(ref, TEST_UI_Entry(35), x0 + 1, titleY + 1, x0 + 264, titleY + 29);
  // Two empty lists would compare equal, so the reference must contain title pixels for the later
  // comparisons to mean anything.
  ASSERT_FALSE(expected.empty());

  TestScreen stale;
  T_N_HISTORY_vRenderSiEnhance(&stale.bmp, nullptr);
  // The language has changed but the flag is still clear, so the dialog keeps the texts it loaded
  // before.
  EXPECT_NE(Pixels(stale, TEST_UI_Entry(35), x0 + 1, titleY + 1, x0 + 264, titleY + 29), expected);

  T_N_HISTORY_pCopies()->bEnhanceModeNeedsInit = TRUE;
  TestScreen fresh;
  T_N_HISTORY_vRenderSiEnhance(&fresh.bmp, nullptr);
  EXPECT_EQ(Pixels(fresh, TEST_UI_Entry(35), x0 + 1, titleY + 1, x0 + 264, titleY + 29), expected);
  EXPECT_FALSE(T_N_HISTORY_pCopies()->bEnhanceModeNeedsInit);
}

TEST_F(SonarDialogs, EachCreateClicksSetsItsFlagRegistersKeysAndItsLayerAndClosesMenus) {
  struct Case {
    void (*create)(void);
    ENHANCE_DIALOG e;
    LAYER_ID layer;
    DRAW_FUNCTION* draw;
  } cases[] = {{T_N_HISTORY_vCreateSiEnhanceDialog, ENHANCE_DIALOG_SI, SI_ENHANCE_LAYER, T_N_HISTORY_vRenderSiEnhance},
               {T_N_HISTORY_vCreateDiEnhanceDialog, ENHANCE_DIALOG_DI, DI_ENHANCE_LAYER, T_N_HISTORY_vRenderDiEnhance},
               {T_N_HISTORY_vCreateSweepEnhanceDialog, ENHANCE_DIALOG_360, SWEEP_ENHANCE_LAYER,
                T_N_HISTORY_vRenderSweepEnhance}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.layer));
    T_N_HISTORY_vResetKeys();
    g_calls.clear();
    c.create();
    EXPECT_TRUE(T_N_HISTORY_bEnhanceDialogActive(c.e));
    EXPECT_EQ(T_N_HISTORY_u32EnhanceDialogRow(c.e), 0u);
    ASSERT_EQ(g_calls.size(), 5u);
    EXPECT_EQ(g_calls[0].what, "good");
    EXPECT_EQ(g_calls[1].what, "keys");
    EXPECT_EQ(g_calls[1].a, 31u);       // M_HISTORY
    // Together with the 0x10 of the second registration this makes 0xFFFF: the two masks cover all
    // sixteen bits without overlapping, so the cursor key alone gets repeat and acceleration.
    EXPECT_EQ(g_calls[1].b, 0xFFEFu);   // every key but the cursor key
    EXPECT_EQ(g_calls[1].c, static_cast<U32>(KEY_DOWN));
    EXPECT_EQ(g_calls[1].d, 0u);        // no repeat, no acceleration
    EXPECT_EQ(g_calls[1].e, 3u);        // NOT_CURSOR_KEY
    EXPECT_EQ(g_calls[1].f, 6u);        // REGISTER_DIALOG_BOX
    EXPECT_EQ(g_calls[2].b, 0x10u);
    EXPECT_EQ(g_calls[2].d, 3u);        // repeat and acceleration
    EXPECT_EQ(g_calls[2].e, 1u);        // CURSOR_4
    EXPECT_EQ(g_calls[2].f, 6u);
    EXPECT_EQ(g_calls[3].what, "layer");
    EXPECT_EQ(g_calls[3].a, static_cast<U32>(c.layer));
    // The double stored the argument as unsigned, so it is turned back to signed to compare with
    // -1.
    EXPECT_EQ(static_cast<S32>(g_calls[3].b), -1);
    EXPECT_EQ(g_calls[3].c, 0u);
    EXPECT_EQ(g_calls[3].d, 0u);
    EXPECT_EQ(g_calls[3].e, 1u);
    EXPECT_EQ(g_calls[3].f, 0u);
    EXPECT_EQ(g_calls[3].p, reinterpret_cast<void*>(c.draw));
    EXPECT_EQ(g_calls[4].what, "remove menus");
  }
}

TEST_F(SonarDialogs, HeadingOffsetEditingStartsOnlyInADeployedFullSweepingPane) {
  struct Case {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    BOOLEAN deployed;
    U32 setting, editing;
    const char* calls;
  } cases[] = {
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, 0, 0, "good clear keys keys"},
      {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, 0, 0, "good clear keys keys"},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, 0, 0, "good clear keys keys"},
      {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, 0, 0, "bad message"},
      {static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW, TRUE, 0, 0, "bad message"},
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, 1, 0, "bad"},
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, 4, 0, "bad"},
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, FALSE, 0, 0, "bad"},
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, 0, 1, "bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.split) + " " + std::to_string(c.setting));
    g_view = c.view;
    g_split = c.split;
    s_bMSSDeployed = c.deployed;
    s_MSSObject.SweepingSetting = c.setting;
    // The offset 3 and the cursor at 40, -25 differ from what a start leaves behind, 1 and 0, 0,
    // so a refusal that touched them would show.
    s_u32PPIViewOffset = 3;
    s_u32360HeadingOffsetEnabled = c.editing;
    s_PPIDisplayDescriptor.s32CursorOffset = POINT{40, -25};
    // Written for each case, since a case that started editing leaves the item at 1.
    H_DATABASE_bUpdateEverythingU32(FCID("MHLE"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_NEVER_EXPIRES);
    g_calls.clear();
    T_N_HISTORY_vSetHeadingOffsetStartArea();
    std::string calls;
    // Keeps the first word of each call, so "clear menus" becomes "clear". A name without a space
    // is kept whole, because the search then returns the largest length.
    for (const Call& k : g_calls) calls += (calls.empty() ? "" : " ") + k.what.substr(0, k.what.find(' '));
    EXPECT_EQ(calls, c.calls);
    const bool started = std::string(c.calls).rfind("good", 0) == 0;
    EXPECT_EQ(s_u32PPIViewOffset.load(), started ? 1u : 3u);
    EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.x, started ? 0 : 40);
    EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.y, started ? 0 : -25);
    EXPECT_EQ(Get("MHLE"), started ? 1u : 0u);
    if (started) {
      EXPECT_EQ(g_calls[2].b, 0x8u);
      EXPECT_EQ(g_calls[3].b, 0x200u);
      for (int k : {2, 3}) {
        EXPECT_EQ(g_calls[k].a, 31u);
        EXPECT_EQ(g_calls[k].d, 0u);
        EXPECT_EQ(g_calls[k].e, 3u);
        EXPECT_EQ(g_calls[k].f, static_cast<U32>(REGISTER_VIEW));
      }
    }
    if (std::string(c.calls).find("message") != std::string::npos) {
      EXPECT_EQ(g_calls[1].what,
                "message Change to a 360 sonar view before adjusting the installation settings");
      EXPECT_EQ(g_calls[1].a, 5u);
    }
  }
}

TEST_F(SonarDialogs, SideOrDownViewsAreExactlyTheImagingViews) {
  const std::vector<int> imaging = {22, 23, 25, 28, 33, 35, 36, 38, 39, 53, 55, 58, 59, 61};
  // Runs from below zero to well past the highest listed view, 61, so values that are no view at
  // all must be answered with FALSE too.
  for (int v = -3; v < 400; v++) {
    const bool expected = std::find(imaging.begin(), imaging.end(), v) != imaging.end();
    EXPECT_EQ(T_N_HISTORY_bIsSideOrDownView(static_cast<LAYER_ID>(v)), expected ? TRUE : FALSE) << v;
  }
}

TEST_F(SonarDialogs, SmallEntryPointsClickAndAnswerAsTheyShould) {
  T_N_HISTORY_vCreateSiSweepDialog();
  T_N_HISTORY_vSetSweepSpeed();
  // Exactly two calls: neither function registers keys or a layer through the doubles, they only
  // click.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].what, "bad");
  EXPECT_EQ(g_calls[1].what, "good");

  const U32 saved = T_N_HISTORY_pCopies()->au32TransducerSelect[2];
  // A value wider than a byte shows that only the low eight bits are returned: 0x1234 gives 0x34.
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 0x1234;
  EXPECT_EQ(T_N_HISTORY_u8CurrentSITransducer(), 0x34);
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = saved;

  // Set to FALSE first, so the later TRUE must come from the second update and not from an earlier
  // state.
  T_N_HISTORY_vUpdateToneState(FALSE);
  EXPECT_FALSE(T_N_HISTORY_bToneComplete());
  T_N_HISTORY_vUpdateToneState(TRUE);
  EXPECT_TRUE(T_N_HISTORY_bToneComplete());
}

}  // namespace
