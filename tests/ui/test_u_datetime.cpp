// The date and time entry window: keys, wrapping fields, the confirmation, saving through the
// clock seam (the fields start from the time the window opens at, the wall clock's when none is
// given; the day is clamped to the month), and the window drawn at its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "unit/startup/main_start.h"
#include "gfx/raster/color.h"
#include "base/layer_id.h"
#include "support/ui_canvas.h"
#include "support/ui_posts.h"
#include "ui/dialog/u_datetime.h"
#include "ui/ui_seams.h"

namespace {

struct Record {
  std::vector<std::string> calls;
  std::vector<U32> dates;
  int good = 0, bad = 0;
  time_t now = 0;
};
Record R;

BOOLEAN s_regLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                   DB_TEXT_TABLE, DB_TEXT_TABLE) {
  R.calls.push_back("layer+ " + std::to_string(layer) + " " + std::to_string(where));
  return TRUE;
}
BOOLEAN s_unregLayer(LAYER_ID layer) {
  R.calls.push_back("layer- " + std::to_string(layer));
  return TRUE;
}
ERC s_signal(SEMA s) {
  if (s == SEMA_KEYCLICK_GOOD) R.good++;
  if (s == SEMA_KEYCLICK_BAD) R.bad++;
  return 0;
}
void s_setDate(U32 seconds) { R.dates.push_back(seconds); }

const UI_SEAMS kSeams = [] {
  UI_SEAMS s = {};
  s.L_SEMA_Signal = s_signal;
  s.L_UTILS_vSetSysDate = s_setDate;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  return s;
}();

// The key registrations asked of the keyboard task, as lines.
void s_vTakeKeys(void) {
  for (const TEST_UI_POST& p : TEST_UI_POSTS_Take()) {
    char t[96];
    if (p.cmd == CMD_ID_REGISTER_FOR_KEYS) {
      snprintf(t, sizeof t, "keys+ %d 0x%X %d %d %d %d %d", p.mailbox, p.keys, p.state, p.repeat, p.accelerate, p.mode,
               p.usage);
    } else if (p.cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      snprintf(t, sizeof t, "keys- %d 0x%X", p.mailbox, p.keys);
    } else {
      snprintf(t, sizeof t, "post %d", p.cmd);
    }
    R.calls.push_back(t);
  }
}

// 2024-01-31 10:00:00 UTC.
constexpr time_t JAN_31_2024_10H = 1706695200;

void s_key(U32 key, CURSOR_POSITION c = CURSOR_ILLEGAL) {
  MSG_KEY_CHANGE m = {};
  m.header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = key;
  m.state = KEY_DOWN;
  m.cursor = c;
  EXPECT_TRUE(U_DATETIME_bHandleKeys(&m));
}
void s_c(CURSOR_POSITION c, int n = 1) {
  for (int i = 0; i < n; ++i) s_key(KEY_BIT_CURSOR, c);
}

class DateTime : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    UI_vSetSeams(&kSeams);
    TEST_UI_POSTS_vPublish();
    R = Record{};
    R.now = JAN_31_2024_10H;
    U_DATETIME_vDateTimeSetupAt(R.now);
  }
  void TearDown() override {
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    UI_vSetSeams(nullptr);
    TEST_UI_POSTS_vWithdraw();
  }
  int count(const std::string& s) {
    int n = 0;
    s_vTakeKeys();
    for (const auto& c : R.calls) n += c == s;
    return n;
  }
};

TEST_F(DateTime, OpeningRegistersLayerAndKeysAndReadsTheClock) {
  EXPECT_EQ(count("layer+ 350 -1"), 1);
  EXPECT_EQ(count("keys+ 62 0xFFEF 2 0 0 3 6"), 1);
  EXPECT_EQ(count("keys+ 62 0x10 2 1 1 1 6"), 1);
  const DATE_TIME_FIELDS f = U_DATETIME_Fields();
  EXPECT_EQ(f.u32Hours, 10u);
  EXPECT_EQ(f.u32Minutes, 0u);
  EXPECT_EQ(f.u32Month, 1u);
  EXPECT_EQ(f.u32Day, 31u);
  EXPECT_EQ(f.u32Year, 24u);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_TIME);
}

// Opened without a time, the window starts from the wall clock's local time (read again when the
// minute turned between the two readings around the opening).
TEST_F(DateTime, OpeningWithoutATimeStartsFromTheWallClock) {
  bool bSteady = false;
  for (int attempt = 0; attempt < 5 && !bSteady; ++attempt) {
    const time_t before = time(nullptr);
    U_DATETIME_vDateTimeSetup();
    const time_t after = time(nullptr);
    struct tm a = {}, b = {};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    if (a.tm_min != b.tm_min || a.tm_hour != b.tm_hour || a.tm_mday != b.tm_mday) continue;
    bSteady = true;
    const DATE_TIME_FIELDS f = U_DATETIME_Fields();
    EXPECT_EQ(f.u32Hours, static_cast<U32>(a.tm_hour));
    EXPECT_EQ(f.u32Minutes, static_cast<U32>(a.tm_min));
    EXPECT_GE(f.u32Seconds, static_cast<U32>(a.tm_sec > 59 ? 59 : a.tm_sec));
    EXPECT_LE(f.u32Seconds, static_cast<U32>(b.tm_sec > 59 ? 59 : b.tm_sec));
    EXPECT_EQ(f.u32Day, static_cast<U32>(a.tm_mday));
    EXPECT_EQ(f.u32Month, static_cast<U32>(a.tm_mon + 1));
    const int year = a.tm_year + 1900 - 2000;
    EXPECT_EQ(f.u32Year, static_cast<U32>(year < 0 ? 0 : year > 38 ? 38 : year));
  }
  EXPECT_TRUE(bSteady);
  EXPECT_TRUE(U_DATETIME_bOpen());
}

TEST_F(DateTime, YearOutsideTheWindowIsClamped) {
  struct Case {
    time_t now;
    U32 year;
  } cases[] = {{0, 0}, {946684799, 0}, {946684800, 0}, {2145916800 /* 2038-01-01 */, 38}, {4102444800 /* 2100 */, 38}};
  for (const Case& c : cases) {
    R.now = c.now;
    U_DATETIME_vDateTimeSetupAt(R.now);
    EXPECT_EQ(U_DATETIME_Fields().u32Year, c.year) << c.now;
  }
}

TEST_F(DateTime, ExitAtOnceClosesWithoutQuestion) {
  s_vTakeKeys();
  R.calls.clear();
  s_key(KEY_BIT_EXIT);
  EXPECT_FALSE(U_DATETIME_bOpen());
  EXPECT_EQ(R.good + R.bad, 0);
  EXPECT_EQ(count("layer- 350"), 1);
  EXPECT_EQ(count("keys- 62 0xFFEF"), 1);
  EXPECT_EQ(count("keys- 62 0x10"), 1);
  EXPECT_TRUE(R.dates.empty());
}

TEST_F(DateTime, FieldsWrap) {
  struct Case {
    int rights;  // from Time
    CURSOR_POSITION dir;
    U32 start;
    U32 expected;
    U32 DATE_TIME_FIELDS::*field;
  } cases[] = {
      {1, CURSOR_NORTH, 23, 0, &DATE_TIME_FIELDS::u32Hours},   {1, CURSOR_SOUTH, 0, 23, &DATE_TIME_FIELDS::u32Hours},
      {2, CURSOR_NORTH, 59, 0, &DATE_TIME_FIELDS::u32Minutes}, {3, CURSOR_SOUTH, 0, 59, &DATE_TIME_FIELDS::u32Seconds},
      {5, CURSOR_NORTH, 12, 1, &DATE_TIME_FIELDS::u32Month},   {5, CURSOR_SOUTH, 1, 12, &DATE_TIME_FIELDS::u32Month},
      {6, CURSOR_NORTH, 31, 1, &DATE_TIME_FIELDS::u32Day},     {6, CURSOR_SOUTH, 1, 31, &DATE_TIME_FIELDS::u32Day},
      {7, CURSOR_NORTH, 38, 0, &DATE_TIME_FIELDS::u32Year},    {7, CURSOR_SOUTH, 0, 38, &DATE_TIME_FIELDS::u32Year},
  };
  for (const Case& c : cases) {
    U_DATETIME_vDateTimeSetupAt(R.now);
    s_c(CURSOR_EAST, c.rights);
    // Bring the field to its start value by stepping (from the clock's value).
    for (int guard = 0; guard < 80 && U_DATETIME_Fields().*c.field != c.start; ++guard) s_c(CURSOR_NORTH);
    ASSERT_EQ(U_DATETIME_Fields().*c.field, c.start);
    R.good = R.bad = 0;
    s_c(c.dir);
    EXPECT_EQ(U_DATETIME_Fields().*c.field, c.expected) << c.rights << " " << c.dir;
    EXPECT_EQ(R.good, 1);
    EXPECT_TRUE(U_DATETIME_Ctrl().bDateTimeChanged);
  }
}

TEST_F(DateTime, FocusMoves) {
  s_c(CURSOR_EAST, 4);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_DATE);
  s_c(CURSOR_EAST, 3);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_YEAR);
  s_c(CURSOR_EAST);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_SAVE);
  // Right on Save without changes: bad, the window stays.
  R.good = R.bad = 0;
  s_c(CURSOR_EAST);
  EXPECT_EQ(R.bad, 1);
  EXPECT_TRUE(U_DATETIME_bOpen());
  EXPECT_TRUE(R.dates.empty());
  // Up and down between the labels, bad at the ends.
  R.good = R.bad = 0;
  s_c(CURSOR_SOUTH);
  EXPECT_EQ(R.bad, 1);
  s_c(CURSOR_NORTH, 2);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_TIME);
  s_c(CURSOR_NORTH);
  EXPECT_EQ(R.bad, 2);
  // Left walks back; on a label it is bad.
  s_c(CURSOR_WEST);
  EXPECT_EQ(R.bad, 3);
  s_c(CURSOR_EAST, 3);
  s_c(CURSOR_WEST, 3);
  EXPECT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_TIME);
  // Other keys: bad.
  R.bad = 0;
  s_key(KEY_BIT_MENU);
  s_c(CURSOR_NORTH_EAST);
  EXPECT_EQ(R.bad, 2);
}

TEST_F(DateTime, ConfirmationLeftDiscardsExitAgainIsBadRightSaves) {
  s_c(CURSOR_EAST);
  s_c(CURSOR_NORTH);  // 11 h
  s_key(KEY_BIT_EXIT);
  EXPECT_TRUE(U_DATETIME_Ctrl().bConfirm);
  s_c(CURSOR_WEST);  // "No"
  EXPECT_FALSE(U_DATETIME_bOpen());
  EXPECT_TRUE(R.dates.empty());
  EXPECT_FALSE(U_DATETIME_Ctrl().bDateTimeChanged);

  // EXIT while the question shows on Save: bad.
  U_DATETIME_vDateTimeSetupAt(R.now);
  s_c(CURSOR_EAST);
  s_c(CURSOR_NORTH);
  s_c(CURSOR_SOUTH, 1);  // back to 10 h, still changed
  s_c(CURSOR_WEST);
  s_c(CURSOR_SOUTH, 2);  // Time -> Date -> Save
  ASSERT_EQ(U_DATETIME_Ctrl().eMenuState, EDIT_SAVE);
  s_key(KEY_BIT_EXIT);
  ASSERT_TRUE(U_DATETIME_Ctrl().bConfirm);
  R.bad = 0;
  s_key(KEY_BIT_EXIT);
  EXPECT_EQ(R.bad, 1);
  s_c(CURSOR_EAST);  // "Yes"
  ASSERT_EQ(R.dates.size(), 1u);
  EXPECT_EQ(R.dates[0], static_cast<U32>(JAN_31_2024_10H));
  const DATE_TIME_MENU_CTRL ctrl = U_DATETIME_Ctrl();
  EXPECT_EQ(ctrl.eMenuState, EDIT_TIME);
  EXPECT_FALSE(ctrl.bConfirm || ctrl.bDateTimeChanged);
  EXPECT_FALSE(U_DATETIME_bOpen());
}

// The clock at 2024-01-31 10:00:00: changing only the hour keeps the date; a day beyond the
// month's end is that month's last day.
TEST_F(DateTime, SavingKeepsTheDateAndClampsTheDay) {
  struct Case {
    const char* name;
    time_t now;
    int monthSteps;  // cursor up on the month
    U32 year;        // the year field is stepped to this
    int hourSteps;
    time_t expected;
  } cases[] = {
      {"hour only", JAN_31_2024_10H, 0, 24, 1, 1706698800 /* 2024-01-31 11:00 */},
      {"April 31", JAN_31_2024_10H, 3, 24, 0, 1714471200 /* 2024-04-30 10:00 */},
      {"February 2023", JAN_31_2024_10H - 365 * 86400 + 86400 * 2 /* 2023-02-02 */, 0, 23, 0, 0},
      {"February 2024 leap", JAN_31_2024_10H, 1, 24, 0, 1709200800 /* 2024-02-29 10:00 */},
  };
  for (const Case& c : cases) {
    R.now = c.now;
    R.dates.clear();
    U_DATETIME_vDateTimeSetupAt(R.now);
    s_c(CURSOR_EAST);
    s_c(CURSOR_NORTH, c.hourSteps);
    s_c(CURSOR_WEST);
    s_c(CURSOR_SOUTH);       // Date
    s_c(CURSOR_EAST);        // Month
    s_c(CURSOR_NORTH, c.monthSteps);
    s_c(CURSOR_EAST);        // Day
    if (std::string(c.name) == "February 2023") {
      s_c(CURSOR_SOUTH, 2);  // 2 -> 31 (wrapped below 1)
      s_c(CURSOR_NORTH, 29);  // 31 -> 1 -> ... -> 29
    }
    s_c(CURSOR_EAST);        // Year
    for (int guard = 0; guard < 40 && U_DATETIME_Fields().u32Year != c.year; ++guard) s_c(CURSOR_NORTH);
    s_c(CURSOR_EAST);        // Save
    if (!U_DATETIME_Ctrl().bDateTimeChanged) s_c(CURSOR_NORTH), s_c(CURSOR_SOUTH);
    s_c(CURSOR_EAST);
    ASSERT_EQ(R.dates.size(), 1u) << c.name;
    if (std::string(c.name) == "February 2023") {
      EXPECT_EQ(U_DATETIME_Fields().u32Day, 29u);
      EXPECT_EQ(R.dates[0], 1677578400u) << c.name;  // 2023-02-28 10:00
    } else {
      EXPECT_EQ(R.dates[0], static_cast<U32>(c.expected)) << c.name;
    }
  }
}

TEST_F(DateTime, DrawnAtItsPlace) {
  TEST_UI_vDistinctColors();
  TestScreen screen;
  U_DATETIME_vDrawDateTimeMenu(&screen.bmp, nullptr);
  // The panel and its title bar: 518 wide from x = 333; from y = 165 to the bar's top at 165 + 267 + 69.
  const TestScreen::Box drawn = screen.drawn();
  EXPECT_EQ(drawn.x, 333);
  EXPECT_EQ(drawn.y, 165);
  EXPECT_EQ(drawn.w, 518);
  EXPECT_EQ(drawn.h, 267 + 69);
  // The focused "Time" label box is filled in entry 64 at (353, 343).
  EXPECT_EQ(screen.get(353 + 3, 343 + 3), TEST_UI_Entry(64));
  // The hours box is not focused: its inside keeps the panel colour.
  EXPECT_EQ(screen.get(333 + 172 + 2, 165 + 164 + 2), TEST_UI_Entry(129));
  // With the confirmation: its filled box in entry 71 centred right of the readout column.
  s_c(CURSOR_EAST);
  s_c(CURSOR_NORTH);
  s_key(KEY_BIT_EXIT);
  TestScreen again;
  U_DATETIME_vDrawDateTimeMenu(&again.bmp, nullptr);
  const TestScreen::Box box = again.colored(TEST_UI_Entry(71));
  EXPECT_EQ(box.y, (600 - 138) / 2 + 2);
  EXPECT_EQ(box.h, 134);
  EXPECT_EQ(box.x + box.w / 2, 160 + (1024 - 160) / 2) ;
}

// In the 16-bit languages the window reads each text in the 16-bit form: the panel, its title
// and the confirmation take the places they take in English.
TEST_F(DateTime, DrawnAtItsPlaceInTheSixteenBitLanguages) {
  TEST_UI_vDistinctColors();
  TestScreen english;
  U_DATETIME_vDrawDateTimeMenu(&english.bmp, nullptr);
  const TestScreen::Box panel = english.drawn();
  for (U32 language : {22u, 23u, 24u, 25u, 26u}) {
    SCOPED_TRACE("language " + std::to_string(language));
    TEST_UI_vLanguage(language);
    U_DATETIME_vDateTimeSetupAt(R.now);
    TestScreen screen;
    U_DATETIME_vDrawDateTimeMenu(&screen.bmp, nullptr);
    const TestScreen::Box drawn = screen.drawn();
    EXPECT_EQ(drawn.x, panel.x);
    EXPECT_EQ(drawn.y, panel.y);
    EXPECT_EQ(drawn.w, panel.w);
    EXPECT_EQ(drawn.h, panel.h);
    EXPECT_EQ(screen.get(353 + 3, 343 + 3), TEST_UI_Entry(64));
    s_c(CURSOR_EAST);
    s_c(CURSOR_NORTH);
    s_key(KEY_BIT_EXIT);
    ASSERT_TRUE(U_DATETIME_Ctrl().bConfirm);
    TestScreen again;
    U_DATETIME_vDrawDateTimeMenu(&again.bmp, nullptr);
    const TestScreen::Box box = again.colored(TEST_UI_Entry(71));
    EXPECT_EQ(box.y, (600 - 138) / 2 + 2);
    EXPECT_EQ(box.h, 134);
    // Centred: its width follows the 16-bit fonts' text widths and may be odd.
    EXPECT_NEAR(2 * box.x + box.w, 2 * (160 + (1024 - 160) / 2), 1) << box.x << " " << box.w;
  }
}

}  // namespace
