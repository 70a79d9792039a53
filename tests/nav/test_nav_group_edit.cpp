// The data manager's generic edit window: the step rules of the row kinds, the keys at row and
// position level, EXIT with and without changes, and the default-name number handed back only
// when a new item's form ends without saving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/service/l_mutex.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "gfx/text/u_wstring.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_edit.h"
#include "nav/manager/t_nav_group_keys.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_groups.h"
#include "nav/manager/t_nav_group_menus.h"
#include "nav/manager/t_nav_group_names.h"
#include "nav/manager/t_nav_group_wpt.h"
#include "board/navmath/u_nav_position.h"
#include "engine/nv/nv_math.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_group.h"
#include "nav/task/t_nav_route.h"
#include "nav/manager/t_nav_group_text.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "support/nav_doubles.h"
#include "support/nav_group_doubles.h"
#include "core/gen/service_tables.h"
#include "support/nav_task_doubles.h"
#include "nav/store/t_nav_twr_shared.h"
#include "nav/task/t_nav_alarm.h"
#include "support/test_bitmap.h"

namespace {

// Writes the language entry first and then has the text code update itself, so the order matters.
// The language is shared by every test in the program, and a test that switches it has to put
// English back.
void s_language(U32 lang) {
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), lang, 2);
  U_WSTRING_vUpdateCurrentLanguage();
}

// Reorders the arguments, because the function under test takes the list and its count first.
// Kinds that need only a count, such as 'L' and 'V', are called with a null list and just n. Kinds
// with a fixed range need neither.
U16 s_step(char mask, U16 v, bool fwd, const void* list = nullptr, U16 n = 0) {
  return T_NAV_GROUP_cEditWindowStepValue(list, n, v, mask, fwd ? TRUE : FALSE);
}

// Each row is one step from a value to its neighbour. The pairs at the ends of a range show the
// wrap, for example '3' goes from '3' to '0' forward and from '0' to '3' back. Values outside a
// kind's set are covered too, and the kinds treat them differently: 'C' gives 'A' in both
// directions. 'M' behaves as if it stood on its last code, 0xFDFF, so 0x0041 gives 0xFDD0 forward
// and 0xFDED back.
TEST(NavEditStep, EachKindForwardAndBackWithItsWrap) {
  // The hemisphere rows below hold for 8-bit text only. With a 16-bit language an unknown letter
  // becomes 0 instead of staying as it is, which the Japanese part at the end checks.
  s_language(LANGUAGE_ENGLISH);
  // For kind 'A' the stepped value is an index into this list, not an id. Index 4 holds id 30, so
  // a step forward from index 3 lands on 5 and a step back from 5 lands on 3.
  static const U16 alerts[] = {9, 11, 51, 52, 30, 58};
  // With id 30 as the sole entry there is no other index to move to. The step has to end and give
  // index 0 again rather than search on.
  static const U16 mobOnly[] = {30};
  // A case names the mask character of the position, the value before, the direction and the value
  // expected after. The masks ' ' and 10 leave the value alone, while masks with no step rule,
  // '\0' and 'Z', give 255.
  struct CASE {
    char mask;
    U16 from;
    bool fwd;
    U16 to;
    const U16* list;
    // Number of choices for the kinds whose range comes from the caller. With 3 choices 'L' wraps
    // from 2 to 0, with 5 choices 'V' steps back from 0 to 4, and with 0 choices the value stays
    // 0.
    U16 n;
  } cases[] = {
      {'C', '+', true, 'A', nullptr, 0},      {'C', 'A', false, '+', nullptr, 0},
      {'C', 0xE9, true, 'A', nullptr, 0},     {'C', 0xE9, false, 'A', nullptr, 0},  // not in it: the first
      {'C', 0, true, '-', nullptr, 0},        // an empty position counts as a blank
      {'0', ' ', true, '0', nullptr, 0},      {'0', '9', true, ' ', nullptr, 0},
      {'0', 0, true, '0', nullptr, 0},        {'0', ' ', false, '9', nullptr, 0},
      {'3', '3', true, '0', nullptr, 0},      {'3', '0', false, '3', nullptr, 0},
      {'7', '7', true, '0', nullptr, 0},      {'1', '1', true, '0', nullptr, 0},
      {'5', '5', true, '0', nullptr, 0},      {'9', 'X', true, '0', nullptr, 0},
      {'S', 'N', true, 'S', nullptr, 0},      {'S', 'S', false, 'N', nullptr, 0},
      {'S', 'Q', true, 'Q', nullptr, 0},      // neither letter: unchanged in 8-bit text
      {'W', 'E', true, 'W', nullptr, 0},
      {'M', 0xFDD1, true, 0xFDD3, nullptr, 0}, {'M', 0xFDED, true, 0xFDFF, nullptr, 0},
      {'M', 0xFDFF, true, 0xFDD0, nullptr, 0}, {'M', 0x0041, false, 0xFDED, nullptr, 0},
      {'M', 0x0041, true, 0xFDD0, nullptr, 0}, {'M', 0xFDD0, false, 0xFDFF, nullptr, 0},
      {'A', 3, true, 5, alerts, 6},           {'A', 5, false, 3, alerts, 6},  // id 30 passed over
      {'A', 0, true, 0, mobOnly, 1},          // a lone man-overboard entry stays
      {'O', 15, true, 0, nullptr, 0},         {'O', 0, false, 15, nullptr, 0},
      {'O', 200, true, 1, nullptr, 0},        // a stored colour out of the table counts as 0
      {'R', 16, true, 0, nullptr, 0},         {'R', 0, false, 16, nullptr, 0},
      {'T', 3, true, 0, nullptr, 0},          {'T', 7, false, 3, nullptr, 0},
      {'P', 0, true, 1, nullptr, 0},          {'P', 1, false, 0, nullptr, 0},
      {'B', 7, true, 0, nullptr, 0},          {'B', 0, true, 1, nullptr, 0},
      {'I', 71, true, 0, nullptr, 0},         {'I', 0, false, 71, nullptr, 0},
      {'L', 2, true, 0, nullptr, 3},          {'V', 0, false, 4, nullptr, 5},
      {'L', 0, true, 0, nullptr, 0},          // an empty list keeps its value
      {' ', 5, true, 5, nullptr, 0},          {10, 1, true, 1, nullptr, 0},
      {'\0', 4, true, 255, nullptr, 0},       {'Z', 4, true, 255, nullptr, 0},
  };
  // The trace names the mask, the start value and the direction, so that a failing row can be
  // found although all rows share one expectation line.
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(1, c.mask) + " " + std::to_string(c.from) + (c.fwd ? " fwd" : " back"));
    EXPECT_EQ(s_step(c.mask, c.from, c.fwd, c.list, c.n), c.to);
  }
  // 16-bit hemisphere letters in Japanese; a code that is neither becomes 0.
  s_language(LANGUAGE_JAPANESE);
  // The 16-bit codes are those of 'N' and 'S', so the pair toggles just as in 8-bit text.
  EXPECT_EQ(s_step('S', 0x004E, true), 0x0053);
  EXPECT_EQ(s_step('W', 0x0057, true), 0x0045);
  EXPECT_EQ(s_step('S', 0x0041, true), 0);
  // Kind 'U' steps through 16-bit characters: the katakana 0x30A2 is followed by 0x30A4. The small
  // letter 0x30A3 between them is passed over.
  EXPECT_EQ(s_step('U', 0x30A2, true), 0x30A4);
  EXPECT_EQ(s_step('U', 0, false), 0x0039) << "an empty position is a blank";
  // Without this the tests that run next in the same process would start with 16-bit texts.
  s_language(LANGUAGE_ENGLISH);
}

// ---- A form over a fresh manager.
NAV_GROUP_TEXT s_txtName = U_WSTRING_ENGLISH_TEXTS("Name");
NAV_GROUP_TEXT s_txtLatitude = U_WSTRING_ENGLISH_TEXTS("Latitude");
NAV_GROUP_TEXT s_txtStyle = U_WSTRING_ENGLISH_TEXTS("Style");
NAV_GROUP_TEXT s_txtColor = U_WSTRING_ENGLISH_TEXTS("Color");
NAV_GROUP_TEXT s_txtSave = U_WSTRING_ENGLISH_TEXTS("Save");
NAV_GROUP_TEXT s_txtTitle = U_WSTRING_ENGLISH_TEXTS("Edit Waypoint");

// The window's callbacks append here in the order they are called. Comparing the whole vector
// therefore proves the order, and also that no other callback ran.
std::vector<std::string> s_log;
// The answer s_validate gives. A test sets it to false to play a form whose contents are refused.
bool s_bAccept = true;
// Logs before it answers, so a refused validation shows up in the log as well.
BOOLEAN s_validate(POPUP_EDIT_WINDOW*) {
  s_log.push_back("validate");
  return s_bAccept ? TRUE : FALSE;
}
// The index is the window's u32Index, which SetUp sets to 7, hence "save 7" and "cancel 7" in the
// expected logs. The data pointer is not used.
void s_save(void*, U32 index) { s_log.push_back("save " + std::to_string(index)); }
void s_cancel(U32 index) { s_log.push_back("cancel " + std::to_string(index)); }
void s_destroy(void) { s_log.push_back("destroy"); }

// Gives each test a five-row form open on its first row: name, latitude, track style, colour and
// save. The rows point straight at the fixture's own buffers, so a test can press keys and then
// read the edited value from name, lat, style or color.
class NavEdit : public ::testing::Test {
 protected:
  // The order counts: the doubles and the edit state are reset first, then the language is set and
  // the buffers filled. The form can be opened only when its rows are complete and the manager is
  // up.
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    s_language(LANGUAGE_ENGLISH);
    s_log.clear();
    s_bAccept = true;
    // The whole buffer is cleared, not just the two letters set, because the name grows one
    // position at a time and is compared as a string after each step.
    std::memset(name, 0, sizeof name);
    std::strcpy(name, "AB");
    // Twelve characters that match the twelve of the mask below. Highlight n stands for character
    // n - 1, so highlight 3 is lat[2], the tens of degrees.
    std::strcpy(lat, "N 45 30 000 ");
    style = 1;
    color = 9;
    // Eleven positions of mask 'C'. The buffer behind them has 26 bytes, which also leaves room
    // for eleven 16-bit characters and their terminator.
    rows[0] = EDIT_FIELD{s_txtName, 0, EDIT_TYPE_CHAR, 11, name, "CCCCCCCCCCC", 0, FALSE, nullptr, nullptr, 0, FALSE};
    // In the mask a blank marks a separator the cursor passes over, 'S' a hemisphere letter, and a
    // digit the highest value that position offers.
    rows[1] = EDIT_FIELD{s_txtLatitude, 0, EDIT_TYPE_CHAR, 12, lat, "S 79 59 999 ", 0, FALSE, nullptr, nullptr, 0, FALSE};
    // A whole-value row has no mask. Its value is a single byte read through the same char pointer
    // that text rows use for their string.
    rows[2] = EDIT_FIELD{s_txtStyle, 0, EDIT_TYPE_TRACKSTYLE, 1, reinterpret_cast<char*>(&style), nullptr, 0, FALSE,
                         nullptr, nullptr, 0, FALSE};
    rows[3] = EDIT_FIELD{s_txtColor, 0, EDIT_TYPE_COLOR, 1, reinterpret_cast<char*>(&color), nullptr, 0, FALSE, nullptr,
                         nullptr, 0, FALSE};
    rows[4] = EDIT_FIELD{s_txtSave, 0, EDIT_TYPE_SAVE, 1, nullptr, nullptr, 0, FALSE, nullptr, nullptr, 0, FALSE};
    // The window gets no row count, so this empty entry closes the list of rows. A new row has to
    // go in before it, and the array has to grow with it.
    rows[5] = EDIT_FIELD{};
    win = POPUP_EDIT_WINDOW{};
    win.window.strTitle = s_txtTitle;
    win.window.ptAnchor = POINT{300, 150};
    win.window.nWidth = 410;
    win.window.nHeight = 320;
    win.window.pDestoryFunc = s_destroy;
    win.pEditFields = rows;
    win.pUpdateDataFunc = s_validate;
    win.pSaveFunc = s_save;
    win.pCancelFunc = s_cancel;
    win.u32Index = 7;
    T_NAV_GROUP_vSetup();  // the manager open under the form
    T_NAV_GROUP_vOpenEditWindow(&win);
  }
  void TearDown() override { s_language(LANGUAGE_ENGLISH); }
  // Sends one key press and reduces the reply to a word: "good" for sema 100, "bad" for sema 101,
  // "none" for neither. The 101 is looked for first, so a press that gave both would count as bad.
  // The recorded calls are cleared beforehand, which lets a test ask afterwards what this one
  // press caused. It also expects the manager to report the key as handled.
  std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    EXPECT_TRUE(T_NAV_GROUP_bHandleKeys(&m));
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  std::string right() { return press(KEY_BIT_CURSOR, CURSOR_EAST); }
  std::string left() { return press(KEY_BIT_CURSOR, CURSOR_WEST); }
  std::string up() { return press(KEY_BIT_CURSOR, CURSOR_NORTH); }
  std::string down() { return press(KEY_BIT_CURSOR, CURSOR_SOUTH); }
  char name[2 * 12 + 2];
  char lat[16];
  U8 style, color;
  EDIT_FIELD rows[6];
  POPUP_EDIT_WINDOW win;
};

// Follows the highlight value of a row: -1 is not current, 0 is current at row level, and 1
// upwards is the position being edited. "AB" has two characters, so the third RIGHT reaches
// position 3 and appends a blank there, and the fourth appends another.
TEST_F(NavEdit, ATextRowOpensAtRowLevelAndGrowsOneBlankPerStep) {
  EXPECT_EQ(rows[0].highlight, 0);
  EXPECT_EQ(rows[1].highlight, -1);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win);
  // LEFT at row level has nothing to leave, and the answer must not depend on whether the texts
  // are 8-bit or 16-bit.
  for (U32 lang : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN, LANGUAGE_JAPANESE}) {
    s_language(lang);
    EXPECT_EQ(left(), "bad") << lang;
  }
  s_language(LANGUAGE_ENGLISH);
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(rows[0].highlight, 1);
  EXPECT_TRUE(T_NAV_GROUP_bEditMenuChange()) << "the editor is up at once";
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(rows[0].highlight, 3);
  EXPECT_STREQ(name, "AB ") << "one blank for the new position";
  EXPECT_EQ(right(), "good");
  EXPECT_STREQ(name, "AB  ");
  EXPECT_EQ(up(), "none") << "a step answers nothing";
  EXPECT_STREQ(name, "AB -") << "a blank steps forward to the next sign";
  // The first step back undoes the '-' and gives the blank again, the second goes on to '9', which
  // comes before the blank in the order of the characters.
  EXPECT_EQ(down(), "none");
  EXPECT_EQ(down(), "none");
  EXPECT_STREQ(name, "AB 9");
  EXPECT_TRUE(win.bDirty);
  // Back to the start and out of the editor; EXIT then only validates.
  for (int i = 0; i < 3; i++) EXPECT_EQ(left(), "good");
  // The cursor was on position 4, so three steps left bring it to 1. One more leaves the positions
  // and returns to row level.
  EXPECT_EQ(rows[0].highlight, 1);
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(rows[0].highlight, 0);
  EXPECT_TRUE(T_NAV_GROUP_bEditMenuChange()) << "up until EXIT or INFO";
  EXPECT_EQ(press(KEY_BIT_INFO), "good");
  // A single entry: leaving the editor checks the contents but neither saves nor cancels, although
  // the name was changed.
  EXPECT_EQ(s_log, std::vector<std::string>{"validate"});
  EXPECT_FALSE(T_NAV_GROUP_bEditMenuChange());
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win) << "still open";
}

// The mask's separators are at positions 2, 5, 8 and 12. Eight presses therefore visit the eight
// other positions, and the ninth finds no further one.
TEST_F(NavEdit, TheLatitudeMaskSkipsItsSeparatorsAndTheTensOfDegreesOfferZeroToSeven) {
  EXPECT_EQ(down(), "good");
  ASSERT_EQ(rows[1].highlight, 0);
  std::vector<int> visited;
  for (int i = 0; i < 8; i++) {
    EXPECT_EQ(right(), "good");
    // Recorded after each press, so the list shows both the positions reached and their order.
    visited.push_back(rows[1].highlight);
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 3, 4, 6, 7, 9, 10, 11}));
  // RIGHT past the end: validated, back to row level with the bad click; the flag stays.
  EXPECT_EQ(right(), "bad");
  EXPECT_EQ(rows[1].highlight, 0);
  EXPECT_EQ(s_log, std::vector<std::string>{"validate"});
  EXPECT_TRUE(T_NAV_GROUP_bEditMenuChange());
  EXPECT_EQ(press(KEY_BIT_EXIT), "good") << "EXIT only leaves the editor";
  EXPECT_FALSE(T_NAV_GROUP_bEditMenuChange());
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win);
  // The tens of degrees: eight values, then the first again.
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(right(), "good");
  ASSERT_EQ(rows[1].highlight, 3);
  std::string seen;
  // Starting from '4', the forward steps give 5, 6, 7, then 0 to 4 again. An '8' or '9' would
  // appear here if the mask digit were ignored.
  for (int i = 0; i < 8; i++) {
    up();
    seen += lat[2];
  }
  EXPECT_EQ(seen, "56701234");
  EXPECT_EQ(left(), "good") << "over the separator to the hemisphere";
  EXPECT_EQ(rows[1].highlight, 1);
}

// On a row that holds one whole value, RIGHT steps back and LEFT steps forward without entering a
// position. Style 1 goes to 0 with RIGHT, which makes the colour row inactive, and LEFT brings
// back both the style and the row.
TEST_F(NavEdit, ATrackStyleAtBreadcrumbsHidesTheColourRow) {
  down();
  EXPECT_EQ(down(), "good");
  ASSERT_EQ(rows[2].highlight, 0);
  EXPECT_EQ(right(), "good") << "RIGHT steps a whole value back";
  EXPECT_EQ(style, 0);
  EXPECT_TRUE(rows[3].bInactive);
  EXPECT_EQ(down(), "good") << "the hidden row is passed over";
  EXPECT_EQ(rows[4].highlight, 0);
  // Going up passes the hidden row as well, so the next LEFT acts on the style row and not on the
  // colour.
  EXPECT_EQ(up(), "good");
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(style, 1);
  EXPECT_FALSE(rows[3].bInactive);
  EXPECT_EQ(color, 9) << "the colour comes back unchanged";
}

// Walks through the three ways out of a form: cancel at once when nothing changed, and Yes or No
// to the question when something did. In each of them the destroy callback comes last, and as soon
// as the window is gone T_NAV_GROUP_pEditWindow gives null.
TEST_F(NavEdit, ExitWithoutChangesCancelsAndWithChangesAsks) {
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(s_log, (std::vector<std::string>{"cancel 7", "destroy"}));
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_FALSE(win.window.bActive);

  // Changed: the question; Yes with a refused validation keeps the window.
  s_log.clear();
  // The same window object is opened again. It starts on its first row each time, so two DOWN
  // presses always lead to the style row.
  T_NAV_GROUP_vOpenEditWindow(&win);
  down();
  down();
  // One step of the style is the change that makes EXIT ask.
  EXPECT_EQ(left(), "good");
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(g_navGroup.has("ask Save Changes?"));
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win) << "open behind the box";
  ASSERT_NE(g_navGroup.askYes, nullptr);
  s_bAccept = false;
  // The answer is given by calling the stored callback, not through press, so the calls recorded
  // for the EXIT have to be cleared by hand before the next check.
  g_navGroup.calls.clear();
  g_navGroup.askYes();
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win);
  EXPECT_EQ(s_log, std::vector<std::string>{"validate"});
  // Asked again, Yes saves.
  s_bAccept = true;
  s_log.clear();
  // The refused save left the window open and still changed, so EXIT asks a second time rather
  // than cancelling.
  press(KEY_BIT_EXIT);
  g_navGroup.askYes();
  EXPECT_EQ(s_log, (std::vector<std::string>{"validate", "save 7", "destroy"}));
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  // No cancels.
  s_log.clear();
  T_NAV_GROUP_vOpenEditWindow(&win);
  down();
  down();
  left();
  press(KEY_BIT_EXIT);
  // No goes straight to cancel. There is no "validate" in the log, since contents that are thrown
  // away need no check.
  g_navGroup.askNo();
  EXPECT_EQ(s_log, (std::vector<std::string>{"cancel 7", "destroy"}));
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
}

TEST_F(NavEdit, TheSaveRowAndMarkSave) {
  EXPECT_EQ(press(KEY_BIT_MARK), "none") << "not a mark picker: nothing";
  EXPECT_EQ(press(KEY_BIT_ZOOM_IN), "bad");
  // Four presses lead from the name to the save row, as the colour row is visible with style 1.
  for (int i = 0; i < 4; i++) down();
  ASSERT_EQ(rows[4].highlight, 0);
  EXPECT_EQ(left(), "bad");
  s_bAccept = false;
  // RIGHT on the save row validates first. A refusal gives the bad click and leaves the window
  // open, so the user can correct the entry and try again.
  EXPECT_EQ(right(), "bad");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), &win);
  s_bAccept = true;
  s_log.clear();
  EXPECT_EQ(right(), "good");
  EXPECT_EQ(s_log, (std::vector<std::string>{"validate", "save 7", "destroy"}));
  // A mark picker saves on MARK.
  s_log.clear();
  T_NAV_GROUP_vOpenEditWindow(&win);
  // The flag alone changes what MARK does. The rows are the same as before and the first one is
  // still current, so saving does not require moving to the save row.
  T_NAV_GROUP_vSetMarkFlag(TRUE);
  EXPECT_EQ(press(KEY_BIT_MARK), "good");
  EXPECT_EQ(s_log, (std::vector<std::string>{"validate", "save 7", "destroy"}));
}

// Asking for the default name already takes the number: with no entry stored it gives GP001 and
// leaves 2 in the store. The three rounds then end the form by saving, by No, and by EXIT without
// changes. After the save the next name is GP002, which moves the store to 3, and each abandoned
// form has to bring it back to 2.
TEST_F(NavEdit, ANewGroupsNumberGoesBackOnlyWhenNothingIsSaved) {
  H_DATABASE_vDeleteEntry(FCID("SGID"));
  // Reads the number afresh at each call. A missing entry would show as -1 if the fetch leaves the
  // variable alone, and cannot be taken for a valid number.
  auto sgid = [] {
    S32 v = -1;
    H_DATABASE_bFetchS32(FCID("SGID"), &v, nullptr, nullptr);
    return v;
  };
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP001");
  // Marks the open form as one that creates a new item. Just that makes the abandoned forms below
  // hand their number back.
  T_NAV_GROUP_vSetNewItemCreated(TRUE, FALSE);
  down();
  down();
  left();  // a change
  press(KEY_BIT_EXIT);
  EXPECT_EQ(sgid(), 2) << "asking keeps the advance";
  g_navGroup.askYes();
  EXPECT_EQ(sgid(), 2) << "saved: the number stays taken";
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP002");
  // Abandoned with No: handed back.
  T_NAV_GROUP_vOpenEditWindow(&win);
  T_NAV_GROUP_vSetNewItemCreated(TRUE, FALSE);
  down();
  down();
  left();
  press(KEY_BIT_EXIT);
  g_navGroup.askNo();
  // The second GP002 moved the number on to 3, so a 2 here means that the step back took place.
  EXPECT_EQ(sgid(), 2);
  // And EXIT without changes hands it back too.
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultGroupName(), "GP002");
  T_NAV_GROUP_vOpenEditWindow(&win);
  T_NAV_GROUP_vSetNewItemCreated(TRUE, FALSE);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(sgid(), 2);
}

// Checks single pixels of the drawn form. The expected places are worked out from the window's
// geometry: its top is at 150 + 320 = 470, the title bar takes 40 and each row 54.
TEST_F(NavEdit, SwatchesStylesArrowsAndTheTextEditor) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  NAV_GROUP_DOUBLES_vIconPalette();
  // The pixels are 16 bits wide, two to a U32, which gives 1024 * 600 / 2 words, plus one spare
  // word.
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP b = {};
  auto draw = [&] {
    TEST_vBitmapOver(&b, &store, 1024, 600);
    T_NAV_GROUP_vEditWindowDraw(&win.window, &b);
  };
  // The test counts y upwards from the bottom as the window's anchor does, while the physical rows
  // count downwards. Hence 599 - y on a screen 600 high.
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&b, x, 599 - y); };
  auto col = [](U32 n) { return NAV_GROUP_DOUBLES_colEntry(n); };
  const COLOR red = 0xF800, tray = 0x18E3, amber = 0xFDE0;
  // The colour row (9, red) not current: its swatch on the tray, right-aligned 11 pixels in.
  const S32 x = 300, wd = 410, mid = 470 - 40 - 4 * 54 + 27;
  draw();
  EXPECT_EQ(at(x + wd - 11 - 30, mid), red) << "the swatch's middle";
  EXPECT_EQ(at(x + wd - 11 - 60 + 4, mid), tray) << "the tray around it";
  EXPECT_NE(at(x + wd - 34 + 10, 470 - 40 - 27), col(238)) << "the current text row's action arrow";
  // A colour past the table shows swatch 0 (black).
  color = 200;
  draw();
  EXPECT_EQ(at(x + wd - 11 - 30, mid), 0x0000);
  color = 9;
  // Current: centred between the selection arrows (left at the middle of the window).
  down();
  down();
  down();
  ASSERT_EQ(rows[3].highlight, 0);
  draw();
  // With x = 300 and a width of 410, the left arrow starts at 505 and the right one at 671. Each
  // is 29 wide, so the middle of the gap is (505 + 29 + 671) / 2 = 602.
  const S32 leftArrow = x + wd / 2, rightArrow = x + wd - 10 - 29, slot = (leftArrow + 29 + rightArrow) / 2;
  EXPECT_EQ(at(slot, mid), red);
  // This was the red middle of the swatch while the row was not current. If it were still red, the
  // swatch would have been drawn in both places.
  EXPECT_NE(at(x + wd - 11 - 30, mid), red) << "no longer right-aligned";
  EXPECT_NE(at(leftArrow + 14, mid), col(238)) << "the left selection arrow";
  EXPECT_NE(at(rightArrow + 14, mid), col(238)) << "the right selection arrow";
  // The text editor on the name row's second position: the highlighted cell, once, above the
  // line 47 pixels over (600 - 174) / 2.
  up();
  up();
  up();
  right();
  right();
  ASSERT_EQ(rows[0].highlight, 2);
  draw();
  // Collects the number of amber pixels and their leftmost and rightmost columns in the band of
  // lines from 260 to 295, where the edited text is drawn.
  S32 lo = 1024, hi = -1, n = 0;
  for (S32 y = 213 + 47; y < 213 + 47 + 36; y++)
    for (S32 xx = 0; xx < 1024; xx++)
      if (at(xx, y) == amber) {
        n++;
        lo = std::min(lo, xx);
        hi = std::max(hi, xx);
      }
  // The count proves that the cell is filled, and the width below proves that just one cell is. A
  // count alone could also come from two half-covered cells.
  EXPECT_GT(n, 26 * 24) << "the cursor's cell (its character drawn over it)";
  EXPECT_LT(hi - lo, 28) << "one cell only";
  EXPECT_TRUE(T_NAV_GROUP_bEditMenuChange());
  // In a 16-bit language the editor's own texts are 16-bit too (an 8-bit text measured as
  // 16-bit read past its end).
  s_language(LANGUAGE_JAPANESE);
  draw();
  n = 0;
  for (S32 y = 213 + 47; y < 213 + 47 + 36; y++)
    for (S32 xx = 0; xx < 1024; xx++) n += at(xx, y) == amber ? 1 : 0;
  EXPECT_GT(n, 26 * 24);
}

// Only the label "Name" looks at the window title. Latitude, Longitude, the date and the distance
// label have their own heading whatever the window is called, so their rows carry "x". A label or
// title without a rule gives "Unknown".
TEST(NavEditTitle, TheEditorTitleByRowLabelAndWindowTitle) {
  struct CASE {
    const char* label;
    const char* title;
    const char* editor;
  } cases[] = {
      {"Name", "Edit Waypoint", "Edit Waypoint Name"}, {"Name", "Create New Group", "Edit Group Name"},
      {"Name", "Save as Track", "Edit Track Name"},    {"Name", "New Route", "Edit Route Name"},
      {"Name", "Edit Rovelo", "Edit Rovelo Name"},     {"Name", "Search By Name", "Name"},
      {"Name", "Other", "Unknown"},                    {"Latitude", "Edit Waypoint", "Edit Latitude"},
      {"Longitude", "x", "Edit Longitude"},            {"mm/dd/yy", "x", "Date"},
      {"Dist Min (Mile)", "x", "Distance"},            {"Depth", "Edit Waypoint", "Unknown"},
  };
  for (const CASE& c : cases) {
    // Each text array holds a single entry, so element 0 is all that may be read. This works for
    // English, whose texts stand at that index.
    const char* const label[1] = {c.label};
    const char* const title[1] = {c.title};
    EXPECT_STREQ(T_NAV_GROUP_pEditorTitle(label, title), c.editor) << c.label << " / " << c.title;
  }
}

TEST_F(NavEdit, TheWindowsBarsRowsSeparatorsAndFrame) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  // Takes the bitmap as an argument, because the test compares two pictures and each of them needs
  // its own pixels.
  auto draw = [&](std::vector<U32>& store, BITMAP& bitmap) {
    TEST_vBitmapOver(&bitmap, &store, 1024, 600);
    T_NAV_GROUP_vEditWindowDraw(&win.window, &bitmap);
  };
  auto col = [](U32 n) { return NAV_GROUP_DOUBLES_colEntry(n); };
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP b = {};
  draw(store, b);
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetPhysicalPixel(&b, x, 599 - y); };
  const S32 x = 300, top = 150 + 320;
  EXPECT_EQ(at(x + 300, top - 20), col(239)) << "the title bar";
  EXPECT_EQ(at(x, top - 20), col(32)) << "its outline";
  EXPECT_EQ(at(x + 300, top - 2), col(236)) << "its bevel";
  // Two rows of 54 are the 108 below the title. The line starts 11 pixels in, so the pixel at x +
  // 5 on the same height must still have the fill colour.
  EXPECT_EQ(at(x + 11, top - 40 - 108), col(236)) << "the separator under row 1, inset 11";
  EXPECT_EQ(at(x + 5, top - 40 - 108), col(238)) << "not in the inset";
  // Five rows end at 470 - 40 - 270 = 160, ten pixels above the window's bottom edge at 150. The
  // separators belong between rows, so none follows the last one.
  EXPECT_EQ(at(x + 300, top - 40 - 5 * 54), col(238)) << "under the last row: full width in the fill";
  // The frame is three pixels wide, columns 0 to 2, and column 3 already shows the fill again.
  for (S32 k = 0; k < 3; k++) EXPECT_EQ(at(x + k, top - 40 - 27), col(241)) << "the current row's frame " << k;
  EXPECT_EQ(at(x + 3, top - 40 - 27), col(238));
  EXPECT_EQ(at(x + 200, 160), col(238)) << "the fifth row";
  // "Edit Track" with its colour row hidden: 54 pixels shorter from below.
  NAV_GROUP_TEXT editTrack = U_WSTRING_ENGLISH_TEXTS("Edit Track");
  win.window.strTitle = editTrack;
  // Set by hand, since the row is normally hidden by a step of the style and this test checks the
  // drawing alone.
  rows[3].bInactive = TRUE;
  std::vector<U32> store2(1024 * 600 / 2 + 1);
  BITMAP b2 = {};
  draw(store2, b2);
  // Physical pixel (10, 10) lies far outside the window and serves as the sample of an untouched
  // background. The height 160 was inside the fifth row in the first picture.
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b2, x + 200, 599 - 160), G_PIXEL_colorGetPhysicalPixel(&b2, 10, 10))
      << "nothing drawn below the shortened window";
  // The bottom edge has moved up by one row from 150 to 204, and 20 pixels above it the window's
  // fill is still there.
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&b2, x + 200, 599 - (150 + 54 + 20)), col(238));
}

// Five rows over two footer lines (the track form: 40 + 5 x 54 + 78 high) show all five, the
// save row framed while it is the current row.
TEST_F(NavEdit, TheSaveRowOfAFiveRowFormOverTwoFootersIsDrawn) {
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  // The list of footer lines has no count either and ends with a null pointer.
  static const char* const footers[] = {"25 Trackpoints", "Created: 06/14/08 11:31:13 AM", nullptr};
  win.window.ppStrFooter = footers;
  win.window.nHeight = 388;
  // The rows' state is set directly instead of by keys: first none is current, then the save row
  // alone. Two rows with a highlight of 0 would both count as current.
  for (EDIT_FIELD& f : rows) f.highlight = -1;
  rows[4].highlight = 0;
  std::vector<U32> store(1024 * 600 / 2 + 1);
  BITMAP b = {};
  TEST_vBitmapOver(&b, &store, 1024, 600);
  T_NAV_GROUP_vEditWindowDraw(&win.window, &b);
  const S32 x = 300, top = 150 + 388;
  const auto at = [&](S32 px, S32 py) { return G_PIXEL_colorGetPhysicalPixel(&b, px, 599 - py); };
  for (S32 k = 0; k < 3; k++)
    EXPECT_EQ(at(x + k, top - 40 - 4 * 54 - 27), NAV_GROUP_DOUBLES_colEntry(241)) << "the save row's frame " << k;
  EXPECT_EQ(at(x + 3, top - 40 - 27), NAV_GROUP_DOUBLES_colEntry(238)) << "the first row not framed";
}

// ---- The group forms over the manager's root.
class NavGroupForms : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    s_language(LANGUAGE_ENGLISH);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    // Without a stored number the first group created is named GP001, which several tests expect.
    // A number left over from another test would change the name.
    H_DATABASE_vDeleteEntry(FCID("SGID"));
    T_NAV_GROUP_vSetup();
  }
  // Unlike the form fixture's version it does not expect each key to be handled. It reports only
  // the click that followed.
  std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    T_NAV_GROUP_bHandleKeys(&m);
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  // Returns a copy. A header fetched before a change therefore keeps the old values, and a test
  // has to fetch it again to see the new ones.
  static GROUP_HEADER header(U16 link) {
    return NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(link)));
  }
  // Reads the members by entering the group, so the call changes the manager's current directory
  // and highlight. A test that needs a certain item highlighted has to enter its directory again
  // after calling this or groupsIn.
  static std::vector<U16> members(U16 link) {
    T_NAV_GROUP_bEnterGroup(link, NAV_GROUP_NO_ITEM);
    return std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + g_NavGroup.u16ListCount);
  }
  // Counts the groups linked directly in this one, not those nested deeper. It also goes through
  // members and so moves the listing.
  static U32 groupsIn(U16 link) {
    U32 n = 0;
    for (U16 m : members(link)) n += NAV_bIsGroupLink(m) ? 1 : 0;
    return n;
  }
  // Highlights item u16 in the shown listing.
  static void highlight(U16 link) {
    T_NAV_GROUP_bEnterDirectory(g_NavGroup.u16CurrentGroupID, link);
  }
  U16 root = 0xFFFF;
};

// A bank 0 with every free slot taken: no new waypoint and no new group, each with its text
// and the bad click, and no form opens.
TEST_F(NavGroupForms, AFullBankRefusesNewWaypointsAndGroups) {
  H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, 2);
  T_NAV_ALARM_vReset();
  // A new waypoint needs a known boat position. Without these two entries it would be refused for
  // that reason, and the message about full memory would not be tested.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, 2);
  ASSERT_TRUE(T_NAV_vRoomForWptOrGroup(FALSE)) << "a fresh bank has room";
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  // Only free slots are filled. The ones in use have to stay, because the root group the manager
  // works on is kept in this bank too.
  for (U32 s = 0; s < NAV_WAYPOINT_SLOTS; s++) {
    if (bank[s].u8Status != NAV_KIND_FREE) continue;
    bank[s] = WAYPOINT{};
    bank[s].u8Status = NAV_KIND_SAVED;
    bank[s].u32DateTime = 5 + s;
  }
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(FALSE));
  // The two menu functions have the same signature, so one loop can check the click, the absent
  // window and the text for each.
  struct Case {
    void (*open)(U32);
    const char* text;
  } cases[] = {{T_NAV_GROUP_vNewWaypoint, "No more waypoints can be saved. Out of waypoint memory."},
               {T_NAV_GROUP_vNewGroup, "No more groups can be saved. Out of group memory."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NAV_TASK_DOUBLES_Alarms();
    g_navGroup.calls.clear();
    c.open(0);
    EXPECT_TRUE(g_navGroup.has("sema 101"));
    EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
    bool shown = false;
    for (const std::string& a : NAV_TASK_DOUBLES_Alarms()) shown = shown || a.find(c.text) != std::string::npos;
    EXPECT_TRUE(shown);
  }
}

// Follows a group from the form to the picking of members: two DOWN presses reach the third row,
// RIGHT saves the group, and the manager goes on in MODE_EDIT_GROUP with the new group as the one
// being edited. The group is thus already stored and linked before any member is chosen.
TEST_F(NavGroupForms, CreatingAGroupLeadsIntoPickingItsMembers) {
  const U32 before = groupsIn(root);
  // groupsIn has just moved the listing, so the directory the new group is to be made in is set
  // explicitly.
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewGroup(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Create New Group");
  EXPECT_STREQ(w->pEditFields[0].value_string, "GP001");
  EXPECT_EQ(w->window.nWidth, 410);
  // Three rows: 40 for the title, 3 * 54 = 162, and 39 more, half of the 78 that the track form
  // uses for two footer lines.
  EXPECT_EQ(w->window.nHeight, 241);
  EXPECT_STREQ(w->pEditFields[2].name[0], "Add Items");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_EQ(groupsIn(root), before + 1);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_GROUP);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Select items and save");
  EXPECT_STREQ(g_NavGroup.strLowSelectionBarText, "Save GP001");
  const U16 made = g_NavGroup.u16CurrentEditGroupID;
  ASSERT_TRUE(NAV_bIsGroupLink(made));
  EXPECT_EQ(std::string(header(made).sName), "GP001");
  EXPECT_EQ(header(made).u16ParentIndex, root);
  EXPECT_EQ(header(made).bHide, 0) << "a new group starts visible";
  S32 sgid = 0;
  H_DATABASE_bFetchS32(FCID("SGID"), &sgid, nullptr, nullptr);
  // The saved group keeps number 1, so the next default name takes 2.
  EXPECT_EQ(sgid, 2);
}

// A group form accepts this with the good click and closes, but makes no group and does not go on
// to picking members. The waypoint form differs: there a blank name gives the bad click.
TEST_F(NavGroupForms, ANameOfOneBlankSavesNothing) {
  const U32 before = groupsIn(root);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewGroup(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  std::strcpy(w->pEditFields[0].value_string, "   ");  // trailing blanks go, the first stays
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(groupsIn(root), before);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
}

// The form edits the name and the visibility. Everything else in the header has to come through
// unchanged, so the test sets a date, a sharing bit and a nested member beforehand and compares
// them afterwards.
TEST_F(NavGroupForms, RenamingKeepsMembersParentAndSharing) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u16ParentIndex = root;
  // 0xFFFF says that the group has no body yet, which means that it starts without members.
  h.u16FirstBodyIndex = 0xFFFF;
  h.u32DateTime = 1000;
  std::strcpy(h.sName, "Old");
  const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
  ASSERT_NE(grp, 0xFFFF);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, grp));
  const U16 inner = T_NAV_GROUP_DATA_nNewGroup(&h);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(grp, inner));
  GROUP_HEADER marked = header(grp);  // the sharing bit set after linking
  marked.bWpNotShared = 1;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bModifyGroup(grp, &marked));
  const std::vector<U16> before = members(grp);
  // members has left the manager inside the group. The edit form works on the highlighted item, so
  // the root is entered again with the group highlighted, and the two checks below confirm it.
  T_NAV_GROUP_bEnterGroup(root, grp);
  ASSERT_LT(g_NavGroup.u16HighlightIndex, g_NavGroup.u16ShowItemsCount) << g_NavGroup.u16ListCount << " " << grp << " " << members(root).size();
  ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], grp);
  T_NAV_GROUP_vEditGroup(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->pEditFields[0].value_string, "Old");
  EXPECT_EQ(std::string(w->window.ppStrFooter[0]).rfind("Created: ", 0), 0u);
  // RIGHT goes to position 1, the 'O', and the step forward turns it into 'P'. That is why the
  // saved name is "Pld".
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_NORTH), "none");
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_WEST), "good");  // Visible -> Hidden
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  const GROUP_HEADER after = header(grp);
  EXPECT_EQ(std::string(after.sName), "Pld");
  EXPECT_EQ(after.bHide, 1);
  EXPECT_EQ(after.bWpNotShared, 1);
  EXPECT_EQ(after.u16ParentIndex, root);
  EXPECT_EQ(after.u32DateTime, 1000u);
  EXPECT_EQ(members(grp), before);
}

// Stores the header first, since linking needs the slot number it returns, and then adds that slot
// to the parent. A group that is not linked would not be listed anywhere.
U16 s_newGroup(U16 parent, const char* name) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u16ParentIndex = parent;
  h.u16FirstBodyIndex = 0xFFFF;
  std::strcpy(h.sName, name);
  const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
  EXPECT_NE(grp, 0xFFFF);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, grp));
  return grp;
}
// Makes a waypoint that is a member of the root group, so that tests can find and highlight it
// there. Linking it to a second group later makes it a member of both.
U16 s_wp(const char* name) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 5;
  w.pt = {100, 200};
  std::strncpy(w.sName, name, sizeof w.sName);
  const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), slot);  // listed in the root
  return slot;
}

// The groups are nested as A over B over C, and C is the one being edited. Adding A or B to C
// would close a ring of groups, and adding C would make it its own member. Each refusal gives the
// bad click and must leave all parents and the undo list as they were.
TEST_F(NavGroupForms, AGroupIsNeverAddedIntoItselfOrAGroupInsideIt) {
  const U16 a = s_newGroup(root, "A"), b = s_newGroup(a, "B"), c = s_newGroup(b, "C");
  const U16 w = s_wp("W1");
  T_NAV_GROUP_bEnterGroup(b, c);
  T_NAV_GROUP_vAddRemoveGroup(0);
  ASSERT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_GROUP);
  ASSERT_EQ(g_NavGroup.u16CurrentEditGroupID, c);
  EXPECT_STREQ(g_NavGroup.strInstructionText, "Edit Group: C, then select Save");
  for (U16 refused : {a, c, b}) {
    g_navGroup.calls.clear();
    EXPECT_FALSE(T_NAV_GROUP_bEditGroupAddItem(refused)) << refused;
    EXPECT_TRUE(g_navGroup.has("sema 101"));
  }
  EXPECT_EQ(header(a).u16ParentIndex, root);
  EXPECT_EQ(header(b).u16ParentIndex, a);
  EXPECT_EQ(header(c).u16ParentIndex, b);
  EXPECT_EQ(g_NavGroup.u32GroupEditUndoListCount, 0u);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  EXPECT_TRUE(T_NAV_GROUP_bEditGroupAddItem(w));
  ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "Waypoint W1 added to Group C");
  EXPECT_EQ(g_NavGroup.u32GroupEditUndoListCount, 1u);
  // Adding a member twice still returns TRUE, but only the message differs. No undo entry is made,
  // because undoing it would otherwise remove the link that the first entry already covers.
  EXPECT_TRUE(T_NAV_GROUP_bEditGroupAddItem(w));
  EXPECT_STREQ(g_NavGroup.pPopupAlarmWindow->pStrMessage, "Waypoint W1 is already in the Group C");
  EXPECT_EQ(g_NavGroup.u32GroupEditUndoListCount, 1u);
  EXPECT_EQ(members(c), std::vector<U16>{w});
}

// Three waypoints are added and the original member is removed, which makes four journal entries.
// After the discard the group must hold W1 alone, so both kinds of entry have to be undone.
TEST_F(NavGroupForms, DiscardingAGroupEditRestoresItInReverseOrder) {
  const U16 grp = s_newGroup(root, "G");
  const U16 w1 = s_wp("W1"), w2 = s_wp("W2"), w3 = s_wp("W3"), w4 = s_wp("W4");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(grp, w1));
  T_NAV_GROUP_bEnterGroup(root, grp);
  T_NAV_GROUP_vAddRemoveGroup(0);
  for (U16 w : {w2, w3, w4}) {
    // Highlights the waypoint in the root listing. Being outside the edited group is what makes
    // RIGHT add the item instead of asking to remove it.
    T_NAV_GROUP_bEnterGroup(root, w);
    g_NavGroup.InputState = STATE_ITEM_LIST;  // the focus on the list
    ASSERT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], w);
    EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good") << "added from another directory";
    ASSERT_NE(g_NavGroup.pPopupAlarmWindow, nullptr);
    // "Waypoint W2" has 11 characters, so the fixed part of the message has to start at 11
    // whichever waypoint was added.
    EXPECT_EQ(std::string(g_NavGroup.pPopupAlarmWindow->pStrMessage).rfind(" added to Group G"), 11u) << "Waypoint WN added to Group G";
  }
  // RIGHT on a member of the edited group asks to remove it.
  T_NAV_GROUP_bEnterGroup(grp, w1);
  EXPECT_EQ(members(grp).size(), 4u);
  // The count above went through members, which enters the group without an item, so W1 has to be
  // highlighted again before the key is sent.
  T_NAV_GROUP_bEnterGroup(grp, w1);
  g_NavGroup.InputState = STATE_ITEM_LIST;
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_TRUE(g_navGroup.has("ask Delete Waypoint?"));
  g_navGroup.askYes();
  EXPECT_EQ(members(grp).size(), 3u);
  EXPECT_EQ(g_NavGroup.u32GroupEditUndoListCount, 4u);
  // EXIT to the bar, EXIT again: the question; Yes undoes all four.
  T_NAV_GROUP_bEnterGroup(grp, NAV_GROUP_NO_ITEM);
  g_NavGroup.InputState = STATE_ITEM_LIST;
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(g_navGroup.has("ask Exit and Discard?"));
  g_navGroup.askYes();
  EXPECT_EQ(members(grp), std::vector<U16>{w1});
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u32GroupEditUndoListCount, 0u);
}

// A member only the edited group held, removed in the edit: discarding the edit keeps it (the
// journal links it again), saving deletes it; after a start it is there or gone, nothing loose.
TEST_F(NavGroupForms, AMemberOnlyTheGroupHeldIsKeptByADiscardAndGoneAfterASave) {
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "discarded");
    // Called again by hand, since the framework runs it once per test and the second pass must not
    // see the first pass's group and waypoint.
    SetUp();
    const U16 grp = s_newGroup(root, "G");
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 5;
    w.pt = {300, 400};
    std::strncpy(w.sName, "ONLY", sizeof w.sName);
    // Added directly and not with s_wp, which would link it to the root too. The group has to be
    // the only one that holds it.
    const U16 only = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(grp, only));
    T_NAV_GROUP_bEnterGroup(root, grp);
    T_NAV_GROUP_vAddRemoveGroup(0);
    T_NAV_GROUP_bEnterGroup(grp, only);
    g_NavGroup.InputState = STATE_ITEM_LIST;
    press(KEY_BIT_CURSOR, CURSOR_EAST);
    ASSERT_TRUE(g_navGroup.has("ask Delete Waypoint?"));
    g_navGroup.askYes();
    EXPECT_TRUE(members(grp).empty());
    T_NAV_GROUP_bEnterGroup(grp, NAV_GROUP_NO_ITEM);
    g_NavGroup.InputState = STATE_ITEM_LIST;
    if (save) {
      T_NAV_GROUP_vEditGroupDone();
    } else {
      press(KEY_BIT_EXIT);
      press(KEY_BIT_EXIT);
      ASSERT_TRUE(g_navGroup.has("ask Exit and Discard?"));
      g_navGroup.askYes();
    }
    // The checks read the data as it is after a restart, so a result that existed only in memory
    // would not pass.
    NAV_DOUBLES_vRestart();
    const WAYPOINT* after = T_NAV_TWR_pcSlot(0, only);
    // Both sides are truth values: the slot still holds the saved waypoint named ONLY exactly when
    // the edit was discarded.
    EXPECT_EQ(after->u8Status == NAV_KIND_SAVED && std::strcmp(after->sName, "ONLY") == 0, !save);
    EXPECT_EQ(members(grp), save ? std::vector<U16>{} : std::vector<U16>{only});
    EXPECT_EQ(members(root), std::vector<U16>{grp}) << "nothing loose in Home";
  }
}

// The group was already stored when its form was saved, so discarding the choice of members has to
// delete the group itself and not just undo the links.
TEST_F(NavGroupForms, DiscardingTheMembersOfANewGroupRemovesIt) {
  const U32 before = groupsIn(root);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewGroup(0);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  ASSERT_EQ(g_NavGroup.GroupMgrMode, MODE_EDIT_GROUP);
  EXPECT_EQ(groupsIn(root), before + 1);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  // Puts the focus on the lower bar directly. From the list a first EXIT would only move there,
  // and the question would need a second one.
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  g_navGroup.askYes();
  EXPECT_EQ(groupsIn(root), before);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  // "Save" on the lower bar keeps a created group.
  T_NAV_GROUP_vNewGroup(0);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  g_NavGroup.InputState = STATE_OPTIONS_MENU;
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(groupsIn(root), before + 1);
}

// The order is checked in three places: the stored route, the manager's list of ids and the rows
// shown. A reversal that changed the store alone would leave the display out of step.
TEST_F(NavGroupForms, TheUpperBarReversesAShownRouteUnlessItIsInUse) {
  const U16 w1 = s_wp("W1"), w2 = s_wp("W2"), w3 = s_wp("W3");
  ROUTE r = {};
  r.nCount = 3;
  r.u32DateTime = 9;
  r.anWaypoint[0] = w1;
  r.anWaypoint[1] = w2;
  r.anWaypoint[2] = w3;
  std::strcpy(r.sName, "R");
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NO_INDEX);
  // A route is entered like a directory, by a link made of 0x8800 and the route's slot.
  const U16 link = static_cast<U16>(0x8800 | slot);
  ASSERT_TRUE(T_NAV_GROUP_bEnterDirectory(link, NAV_GROUP_NO_ITEM));
  EXPECT_EQ(std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + 3), (std::vector<U16>{w1, w2, w3}));
  g_NavGroup.InputState = STATE_SORTBY_MENU;
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  // Points into the store and is not a copy, so the comparison after the refused attempt sees the
  // route's contents at that moment.
  const ROUTE* saved = T_NAV_pGetRoute(slot);
  EXPECT_EQ(std::vector<U16>(saved->anWaypoint, saved->anWaypoint + 3), (std::vector<U16>{w3, w2, w1}));
  EXPECT_EQ(std::vector<U16>(g_NavGroup.u16ListIDs, g_NavGroup.u16ListIDs + 3), (std::vector<U16>{w3, w2, w1}));
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[0], w3) << "the rows follow";
  // A waypoint of it in the route being navigated: refused, nothing changes.
  ROUTE* current = T_NAV_vGetCurrentRoute();
  current->nCount = 1;
  // One shared waypoint is enough for the refusal. The navigated route need not be the same route
  // as the one shown.
  current->anWaypoint[0] = w2;
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "bad");
  EXPECT_EQ(std::vector<U16>(saved->anWaypoint, saved->anWaypoint + 3), (std::vector<U16>{w3, w2, w1}));
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_WEST), "bad") << "left on a route: nothing";
  *current = ROUTE{};
}

// ---- The waypoint settings form and the mark icon pickers, opened without the manager.
class NavWaypointForms : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    T_NAV_GROUP_vResetEditState();
    s_language(LANGUAGE_ENGLISH);
    // These entries are removed so that the forms meet the state in which nothing has been stored
    // yet, and the value they then write can be checked.
    for (FOURCHARID id : {FCID("SWDI"), FCID("STOS"), FCID("ICAC")}) H_DATABASE_vDeleteEntry(id);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), 2000, 2);
    g_navGroup.calls.clear();
  }
  std::string press(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL) {
    g_navGroup.calls.clear();
    MSG_KEY_CHANGE m = {};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = dir;
    T_NAV_GROUP_bHandleKeys(&m);
    if (g_navGroup.has("sema 101")) return "bad";
    if (g_navGroup.has("sema 100")) return "good";
    return "none";
  }
  // Gives 0xFFFFFFFF for an entry that is missing or not valid. That is outside the range of slots
  // and icon ids, so a later bounds check also catches a missing entry.
  static U32 item(FOURCHARID id) {
    U32 v = 0xFFFFFFFF;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return 0xFFFFFFFF;
    return v;
  }
};

// The rows are the category, the icon, the question and Save. Changing the category gives the icon
// row a new list and selects its first icon, which is why SWDI ends up as 4 although the icon row
// was never stepped.
TEST_F(NavWaypointForms, TheSettingsFormWritesTheDefaultIconAndTheMarkQuestion) {
  T_NAV_GROUP_vWaypointSettings_Setup();
  EXPECT_TRUE(g_navGroup.has("keys 65519 2 0 0 3 6"));
  EXPECT_TRUE(g_navGroup.has("keys 16 2 1 1 1 6"));
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_WAYPOINTSETTINGS);
  EXPECT_EQ(g_NavGroup.InputState, STATE_ITEM_LIST);
  EXPECT_EQ(item(FCID("SWDI")), 0u) << "absent: 0 written";
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Waypoint Settings");
  EXPECT_EQ(w->window.nHeight, 256);
  EXPECT_EQ(static_cast<U8>(w->pEditFields[1].value_string[0]), 0) << "icon 0 preselected";
  // Category Environment (its first icon, 4), then "Select", then Save.
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_WEST), "good");
  EXPECT_EQ(w->pEditFields[1].nDisplayList, 16);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_WEST), "good");
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(item(FCID("SWDI")), 4u);
  EXPECT_EQ(item(FCID("STOS")), 1u);
  EXPECT_TRUE(g_navGroup.has("unkeys 65534")) << "the form gives its keys back";
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(g_NavGroup.InputState, STATE_SLEEP);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
}

// MARK does the work of the save row: the picker closes and a waypoint is stored at the boat's
// position with the icon shown. CLWC then holds the new slot, and a change of that entry tells
// that one was made.
TEST_F(NavWaypointForms, TheMarkIconPickerMarksTheBoatWithThePickedIconOnMark) {
  H_DATABASE_bUpdateValueU32(FCID("SWDI"), 5, 2);
  T_NAV_GROUP_vSelectWaypointIconForVesselMark();
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "New Waypoint Icon");
  EXPECT_EQ(w->window.nHeight, 202);
  EXPECT_EQ(w->pEditFields[0].left_part_percent, 60);
  EXPECT_EQ(static_cast<U8>(w->pEditFields[1].value_string[0]), 5) << "the default icon preselected";
  const U32 before = item(FCID("CLWC"));
  EXPECT_EQ(press(KEY_BIT_MARK), "good");
  const U32 slot = item(FCID("CLWC"));
  ASSERT_NE(slot, before) << "a waypoint was made";
  // Stops the test before the value is used as an index into the bank.
  ASSERT_LT(slot, 3000u);
  const WAYPOINT& wp = T_NAV_TWR_pBank0()[slot];
  EXPECT_EQ(wp.u8Icon, 5);
  EXPECT_EQ(wp.pt.x, 1000);
  EXPECT_EQ(wp.pt.y, 2000);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  // Without a fix nothing opens.
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  g_navGroup.calls.clear();
  T_NAV_GROUP_vSelectWaypointIconForVesselMark();
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_FALSE(g_navGroup.has("layer 286 -1 on"));
}

// The edit and create forms of a waypoint inside the manager.
class NavWaypointEdit : public NavWaypointForms {
 protected:
  void SetUp() override {
    // The base version makes the store fresh and must run first. Anything written before it would
    // be lost, and the root group can be asked for only afterwards.
    NavWaypointForms::SetUp();
    H_DATABASE_bUpdateValueU32(FCID("SIPF"), 6, 2);
    T_NAV_GROUP_vSetup();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  }
  // Adds a waypoint, links it in the root, highlights it there and puts the focus on the list, so
  // a form opened next works on it. After several calls the last one added is highlighted.
  U16 addWp(U8 kind, U8 icon, const char* name, POINT pt) {
    WAYPOINT w = {};
    w.u8Status = kind;
    w.u8Icon = icon;
    w.u32DateTime = 77;
    w.pt = pt;
    std::strncpy(w.sName, name, sizeof w.sName);
    const U16 slot = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    T_NAV_GROUP_DATA_bAddLink(root, slot);
    T_NAV_GROUP_bEnterGroup(root, slot);
    g_NavGroup.InputState = STATE_ITEM_LIST;
    return slot;
  }
  // Writes a position text for degrees into a row in the form's own format.
  static void setPos(EDIT_FIELD& row, DATA_TYPE type, double deg) {
    char text[80] = {};
    U_NAV_vFormatPosition(type, deg, text, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
    // The 80 bytes are cleared first so that nothing of a longer text remains behind the new one.
    // The row's buffer therefore has to be at least 80 bytes long.
    std::memset(row.value_string, 0, 80);
    std::strcpy(row.value_string, text);
  }
  // Eight presses are more than the longest of these forms needs. DOWN stops at the last row and
  // does not wrap, so they end on Save from any starting row.
  std::string save() {
    for (int i = 0; i < 8; i++) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
    return press(KEY_BIT_CURSOR, CURSOR_EAST);
  }
  U16 root = 0xFFFF;
};

// The text of a position has three decimals of a minute, which is coarser than the stored units.
// Converting it back would move the waypoint slightly each time the form is saved, so a position
// row that was not changed must leave the stored point exactly as it is.
TEST_F(NavWaypointEdit, AnUntouchedPositionStaysBitForBitAndTheLimitsOfLatitudeAndLongitude) {
  const POINT pt{1234567, -2345671};
  const U16 slot = addWp(NAV_KIND_SAVED, 7, "ABC", pt);
  T_NAV_GROUP_vEditWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Edit Waypoint");
  EXPECT_EQ(w->window.nHeight, 457);
  EXPECT_STREQ(w->pEditFields[4].candidate_mask, "S 79 59 999 ");
  EXPECT_EQ(static_cast<U8>(w->pEditFields[2].value_string[0]), 7);
  EXPECT_EQ(save(), "good");
  EXPECT_EQ(T_NAV_TWR_pBank0()[slot].pt.x, pt.x) << "bit for bit";
  EXPECT_EQ(T_NAV_TWR_pBank0()[slot].pt.y, pt.y);
  EXPECT_EQ(T_NAV_TWR_pBank0()[slot].u8Icon, 7);
  // 80 degrees is still accepted. 80.00002 is 0.0012 minutes more, which the text shows as 001 in
  // its last three digits, so it is the smallest step beyond the limit that the form can express.
  struct CASE {
    double lat, lon;
    bool ok;
  } cases[] = {{80.0, 10.0, true}, {80.00002, 10.0, false}, {-80.00002, 10.0, false}, {10.0, 180.5, false}, {-10.0, -170.0, true}};
  for (const CASE& c : cases) {
    T_NAV_GROUP_bEnterGroup(root, slot);
    g_NavGroup.InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vEditWaypoint(0);
    w = T_NAV_GROUP_pEditWindow();
    ASSERT_NE(w, nullptr);
    setPos(w->pEditFields[4], D_POSITION_LAT, c.lat);
    setPos(w->pEditFields[5], D_POSITION_LON, c.lon);
    EXPECT_EQ(save(), c.ok ? "good" : "bad") << c.lat << " " << c.lon;
    if (!c.ok) {
      EXPECT_EQ(T_NAV_GROUP_pEditWindow(), w) << "the window stays";
      // A refused save leaves the window open. It has to be closed here, or the next case would
      // find the old form still up.
      T_NAV_GROUP_vEditWindowCancelAndExit();
      continue;
    }
    POSITION pos = {};
    nv_MeterToDegr(&T_NAV_TWR_pBank0()[slot].pt, &pos);
    // The last digit of the text is worth 0.001 minutes, about 0.00002 degrees, so the tolerance
    // allows for rounding but not for a wrong digit in the degrees or whole minutes.
    EXPECT_NEAR(pos.lat, c.lat, 1e-4);
    EXPECT_NEAR(pos.lon, c.lon, 1e-4);
  }
}

TEST_F(NavWaypointEdit, AManOverboardWaypointChangesOnlyItsName) {
  const U16 slot = addWp(NAV_KIND_MOB, 30, "MOB", POINT{500, 600});
  T_NAV_GROUP_vEditWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  // With the five rows between the name and Save disabled, a single DOWN leads from the first to
  // the last.
  for (int i = 1; i <= 5; i++) EXPECT_TRUE(w->pEditFields[i].bDisabled) << i;
  EXPECT_EQ(w->pEditFields[2].nDisplayList, 1);
  std::strcpy(w->pEditFields[0].value_string, "MAN");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good") << "straight to Save";
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[slot].sName, 3), "MAN");
  EXPECT_EQ(T_NAV_TWR_pBank0()[slot].u8Icon, 30);
  EXPECT_EQ(T_NAV_TWR_pBank0()[slot].u8Status, NAV_KIND_MOB);
}

TEST_F(NavWaypointEdit, ANameOfOneBlankIsRefusedAndAPointOfTheNavigatedRouteIsNotEdited) {
  const U16 slot = addWp(NAV_KIND_SAVED, 1, "ABC", POINT{500, 600});
  T_NAV_GROUP_vEditWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  std::strcpy(w->pEditFields[0].value_string, " ");
  EXPECT_EQ(save(), "bad");
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[slot].sName, 3), "ABC");
  // Closes the refused form before the second half, which checks that no window opens.
  T_NAV_GROUP_vEditWindowCancelAndExit();
  ROUTE* current = T_NAV_vGetCurrentRoute();
  current->nCount = 1;
  // The waypoint is now part of the route being navigated. The form is refused before it opens,
  // not when it is saved.
  current->anWaypoint[0] = slot;
  T_NAV_GROUP_bEnterGroup(root, slot);
  g_navGroup.calls.clear();
  T_NAV_GROUP_vEditWaypoint(0);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
  *current = ROUTE{};
}

TEST_F(NavWaypointEdit, ANewWaypointAtTheBoatTakesTheDefaultNameAndIsListed) {
  // Sets the waypoint numbering to its start, which makes the default name WP001.
  H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NAV_GROUP_bEnterGroup(root, NAV_GROUP_NO_ITEM);
  T_NAV_GROUP_vNewWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Create New Waypoint");
  EXPECT_STREQ(w->pEditFields[0].value_string, "WP001");
  EXPECT_EQ(static_cast<U8>(w->pEditFields[2].value_string[0]), 0) << "SWDI absent: icon 0";
  EXPECT_EQ(save(), "good");
  const U32 slot = item(FCID("CLWC"));
  ASSERT_LT(slot, 3000u);
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[slot].sName, 5), "WP001");
  // The point may differ by up to two units, whereas an existing waypoint's untouched position
  // must match exactly.
  EXPECT_NEAR(T_NAV_TWR_pBank0()[slot].pt.x, 1000, 2) << "at the boat";
  EXPECT_NEAR(T_NAV_TWR_pBank0()[slot].pt.y, 2000, 2);
  ASSERT_LT(g_NavGroup.u16HighlightIndex, g_NavGroup.u16ShowItemsCount);
  EXPECT_EQ(g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex], slot) << "listed and highlighted";
  // No fix: nothing opens.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  g_navGroup.calls.clear();
  T_NAV_GROUP_vNewWaypoint(0);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  EXPECT_TRUE(g_navGroup.has("sema 101"));
}

// Here the form is opened for a given slot and not for the highlighted item, with the manager
// asleep. After saving it must return to STATE_SLEEP and release its keys and its layer.
TEST_F(NavWaypointForms, TheNavigationTasksEditFormTakesItsOwnKeysAndLayer) {
  WAYPOINT wpt = {};
  wpt.u8Status = NAV_KIND_SAVED;
  wpt.pt = POINT{300, 400};
  std::strcpy(wpt.sName, "CUR");
  const U16 slot = T_NAV_u16WaypointAdd(&wpt, TRUE, FALSE);
  ASSERT_TRUE(T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(slot));
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on"));
  EXPECT_FALSE(g_navGroup.has("sema 100")) << "the caller clicks";
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  std::strcpy(w->pEditFields[0].value_string, "NEW");
  for (int i = 0; i < 8; i++) press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[slot].sName, 3), "NEW");
  EXPECT_TRUE(g_navGroup.has("unkeys 65534"));
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(g_NavGroup.InputState, STATE_SLEEP);
  EXPECT_FALSE(T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(0x4000)) << "not a waypoint";
}

// The form starts with the source's own name, and saving it unchanged is refused with the window
// left open. Once accepted, the copy gets its own slot with the icon and position of the source.
TEST_F(NavWaypointEdit, SaveAsNeedsANewNameAndAddsACopy) {
  const U16 slot = addWp(NAV_KIND_SAVED, 9, "SRC", POINT{700, 800});
  T_NAV_GROUP_vSaveAsWaypoint(0);
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Save as Waypoint");
  EXPECT_EQ(w->window.nHeight, 148);
  EXPECT_STREQ(w->pEditFields[0].value_string, "SRC");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "bad") << "the same name";
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), w);
  std::strcpy(w->pEditFields[0].value_string, "COPY  ");
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  ASSERT_LT(g_NavGroup.u16HighlightIndex, g_NavGroup.u16ShowItemsCount);
  const U16 copy = g_NavGroup.u16ShowItemIDs[g_NavGroup.u16HighlightIndex];
  ASSERT_NE(copy, slot);
  const WAYPOINT& c = T_NAV_TWR_pBank0()[copy];
  // Takes five characters, so the comparison holds only if the fifth is the terminator, meaning
  // both blanks were removed before the name was stored.
  EXPECT_STREQ(std::string(c.sName, 5).c_str(), "COPY") << "trailing blanks gone";
  EXPECT_EQ(c.u8Icon, 9);
  EXPECT_EQ(c.pt.x, 700);
  EXPECT_EQ(c.pt.y, 800);
  EXPECT_EQ(std::string(T_NAV_TWR_pBank0()[slot].sName, 3), "SRC") << "the source stays";
}


// ---- Icons of a multi-selection.
TEST_F(NavWaypointEdit, TheSelectedWaypointsTakeTheIconAndManOverboardOnesKeepTheirs) {
  const U16 a = addWp(NAV_KIND_SAVED, 5, "A", POINT{10, 10});
  const U16 mob = addWp(NAV_KIND_MOB, NAV_ICON_MOB, "MOB", POINT{20, 20});
  const U16 b = addWp(NAV_KIND_SAVED, 7, "B", POINT{30, 30});
  // The selection is filled in by hand in place of picking the items. Ids and parents are parallel
  // arrays, and the same index must describe the same item in both.
  g_NavGroup.GroupMgrMode = MODE_MULTI_SELECT;
  g_NavGroup.u16SelectedCount = 3;
  for (U16 i = 0; i < 3; i++) {
    g_NavGroup.u16SelectedIDs[i] = std::vector<U16>{a, mob, b}[i];
    g_NavGroup.u16SelectedIDParents[i] = root;
  }
  T_NAV_GROUP_vSetWaypointIconForSelectedItems();
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "New Waypoint Icon");
  EXPECT_EQ(w->window.nHeight, 202);
  // EXIT without a change goes back to choosing waypoints.
  EXPECT_EQ(press(KEY_BIT_EXIT), "good");
  EXPECT_EQ(g_NavGroup.GroupMultiSelectMode, GROUP_MULTI_SELECT_SETWAYPOINTICON);
  // The function is remembered as the one to call when the selection is done, so finishing it
  // again leads back to this icon form.
  EXPECT_EQ(g_NavGroup.FuncPtr_MultiSelectDone, T_NAV_GROUP_vSetWaypointIconForSelectedItems);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr);
  // Opened again: the All list's fourth icon (id 3) saved.
  T_NAV_GROUP_vSetWaypointIconForSelectedItems();
  w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  // LEFT steps forward through the list, so three presses from the first icon reach the fourth, id
  // 3.
  for (int i = 0; i < 3; i++) press(KEY_BIT_CURSOR, CURSOR_WEST);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  EXPECT_EQ(T_NAV_TWR_pBank0()[a].u8Icon, 3);
  EXPECT_EQ(T_NAV_TWR_pBank0()[b].u8Icon, 3);
  EXPECT_EQ(T_NAV_TWR_pBank0()[mob].u8Icon, NAV_ICON_MOB) << "a man-overboard waypoint keeps its icon";
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_BROWSE);
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
}

// The selection mixes a group, a waypoint listed in the root and a waypoint whose recorded parent
// is 0xFFFF. The icon of a group is in its header and that of a waypoint in the bank, so two ways
// of writing are covered.
TEST_F(NavWaypointEdit, SetIconWritesAGroupsHeaderAndSkipsItemsWithoutParent) {
  GROUP_HEADER h = {};
  h.u8Status = NAV_KIND_GROUP_HEADER;
  h.u16ParentIndex = root;
  h.u16FirstBodyIndex = 0xFFFF;
  std::strcpy(h.sName, "G");
  const U16 grp = T_NAV_GROUP_DATA_nNewGroup(&h);
  ASSERT_NE(grp, 0xFFFF);
  const U16 a = addWp(NAV_KIND_SAVED, 5, "A", POINT{10, 10});
  const U16 loose = addWp(NAV_KIND_SAVED, 6, "L", POINT{20, 20});
  g_NavGroup.GroupMgrMode = MODE_MULTI_SELECT;
  g_NavGroup.u16SelectedCount = 3;
  g_NavGroup.u16SelectedIDs[0] = grp;
  g_NavGroup.u16SelectedIDParents[0] = root;
  g_NavGroup.u16SelectedIDs[1] = a;
  g_NavGroup.u16SelectedIDParents[1] = root;
  g_NavGroup.u16SelectedIDs[2] = loose;
  g_NavGroup.u16SelectedIDParents[2] = 0xFFFF;
  T_NAV_GROUP_vSetIconOfSelectedItems();
  POPUP_EDIT_WINDOW* w = T_NAV_GROUP_pEditWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->window.strTitle[0], "Set Icon");
  EXPECT_EQ(w->window.nHeight, 148);
  EXPECT_EQ(w->pEditFields[0].type, EDIT_TYPE_ICON);
  EXPECT_STREQ(w->pEditFields[1].name[0], "Set");
  // RIGHT takes the single position, RIGHT past it steps the id back from 0 to 71 (72 ids) with
  // the bad click; then the "Set" row saves.
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(w->pEditFields[0].highlight, 1);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "bad");
  EXPECT_EQ(static_cast<U8>(w->pEditFields[0].value_string[0]), 71);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(press(KEY_BIT_CURSOR, CURSOR_EAST), "good");
  const GROUP_HEADER after = NAV_GroupHeaderOf(reinterpret_cast<const WAYPOINT*>(T_NAV_pGetGroupSlot(grp)));
  EXPECT_EQ(after.u8Icon, 71);
  EXPECT_EQ(std::string(after.sName, 1), "G") << "the rest of the header stays";
  EXPECT_EQ(T_NAV_TWR_pBank0()[a].u8Icon, 71);
  EXPECT_EQ(T_NAV_TWR_pBank0()[loose].u8Icon, 6) << "an item without a parent is left";
  EXPECT_EQ(g_NavGroup.u16SelectedCount, 0);
  // The navigation data is held no deeper than before.
  bool taken = false;
  // The lock is tried from another thread, because the test's own thread might be able to take it
  // again while still holding it. A result of 0 means it was obtained, and the same thread then
  // releases it.
  std::thread([&] {
    taken = L_MUTEX_LockTime(RES_NAV_DATA, 1) == 0;
    if (taken) L_MUTEX_Unlock(RES_NAV_DATA);
  }).join();
  EXPECT_TRUE(taken);
}

// Asking for a default group name advances the number at once. The refusal therefore has to come
// before the name is asked for, and the 7 stored at the start must still be there.
TEST_F(NavWaypointEdit, ANewGroupRefusedInsideARouteTakesNoGroupNumber) {
  H_DATABASE_bUpdateEverythingS32(FCID("SGID"), 7, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ROUTE r = {};
  r.u32DateTime = 4;
  std::strncpy(r.sName, "R", sizeof r.sName);
  const U16 idx = T_NAV_u16RouteAdd(&r);
  ASSERT_LT(idx, 50);
  ASSERT_TRUE(T_NAV_GROUP_bEnterRoute(static_cast<U16>(0x8800 + idx), 0xFFFF));
  T_NAV_GROUP_vNewGroup(0);
  EXPECT_EQ(T_NAV_GROUP_pEditWindow(), nullptr) << "no group is made inside a route";
  S32 sgid = 0;
  H_DATABASE_bFetchS32(FCID("SGID"), &sgid, nullptr, nullptr);
  EXPECT_EQ(sgid, 7) << "and its number is not taken";
}

}  // namespace
