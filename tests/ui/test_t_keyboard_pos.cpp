// The demonstration player: fixture scripts run step by step on the test thread with recording
// neighbours (the requested timer delays, sent key events, layers, view lookups, photo files
// and the card task's answer), the limits of the script language, the card file bound, the
// built-in script, the view loop and the hand-over.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "base/layer_id.h"
#include "support/pos_script_fixtures.h"
#include "support/ui_canvas.h"
#include "support/ui_posts.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/ui_seams.h"

namespace {

// One key event as the player posted it. s_send copies the fields out of the message, so a test
// can still read them after the message has been freed.
struct Sent {
  MBOX mailbox;
  U32 key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
  U32 flag;
};

// Holds both sides of a test. The test sets files, answer, cardScript and ice to decide how the
// neighbours behave, while the fakes fill the rest with what the player asked of them. SetUp
// assigns a fresh Record, so counters and lists start empty for each test.
struct Record {
  std::vector<U32> timers;
  std::vector<std::string> calls;
  std::vector<Sent> keys;
  std::set<std::string> files;          // unit paths that exist
  std::vector<std::string> requests;    // photo paths asked of the card task
  bool answer = true;                   // the card task answers
  std::string cardScript;               // "/mnt/mmc0/POSDemo.txt" when not empty
  bool ice = false;
  int resets = 0;
  int good = 0, bad = 0;
  BITMAP photo = {};
};
Record R;

TIMER_INFO s_timerSlot;
TIMER_INFO* s_allocate(void) { return &s_timerSlot; }
// Nothing waits here: the delay is only noted and the test makes the next step itself. A new entry
// in R.timers is also how Player::run sees that the script goes on.
TIMER_INFO* s_timer(TIMER_INFO* slot, U32 ms, U32, SEMA) {
  R.timers.push_back(ms);
  return slot;
}
ERC s_release(TIMER_INFO*) {
  R.calls.push_back("timer-release");
  return 0;
}
ERC s_signal(SEMA s) {
  if (s == SEMA_KEYCLICK_GOOD) R.good++;
  if (s == SEMA_KEYCLICK_BAD) R.bad++;
  return 0;
}
BOOLEAN s_regLayer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                   DB_TEXT_TABLE) {
  R.calls.push_back("layer+ " + std::to_string(layer));
  return TRUE;
}
BOOLEAN s_unregLayer(LAYER_ID layer) {
  R.calls.push_back("layer- " + std::to_string(layer));
  return TRUE;
}
// The name is noted even when the lookup misses. A name outside the table gives UNKNOWN_VIEW.
LAYER_ID s_findView(const char* name) {
  static const std::map<std::string, LAYER_ID> views = {{"SONAR VIEW", SONAR_VIEW_PRIORITY},
                                                        {"CHART VIEW", CHART_PLUS_2D_VIEW_PRIORITY},
                                                        {"NADIVIEW VIEW", static_cast<LAYER_ID>(30)},
                                                        {"NMEA2K ONE ENGINE VIEW", NMEA2K_GAGUE_VIEW}};
  auto it = views.find(name);
  R.calls.push_back(std::string("find ") + name);
  return it == views.end() ? UNKNOWN_VIEW : it->second;
}
void s_splashOn(void) { R.calls.push_back("splash+"); }
void s_splashOff(void) { R.calls.push_back("splash-"); }
BOOLEAN s_ice(void) { return R.ice ? TRUE : FALSE; }
void s_chart(BOOLEAN on) { R.calls.push_back(on ? "chart-pos+" : "chart-pos-"); }
int s_access(const char* path, int) { return R.files.count(path) ? 0 : -1; }
// Only this exact path opens, and only while R.cardScript has text; otherwise the card looks as if
// it held no script. The rewind is needed because the write leaves the position at the end of the
// temporary file. The stream belongs to the code that opened it.
FILE* s_open(const char* path, const char*) {
  if (R.cardScript.empty() || std::string(path) != "/mnt/mmc0/POSDemo.txt") return nullptr;
  FILE* f = tmpfile();
  fwrite(R.cardScript.data(), 1, R.cardScript.size(), f);
  rewind(f);
  return f;
}
// Accepts the request even when R.answer is false, but then leaves *pp alone. The player therefore
// learns of the failure from the wait in s_wait and not from this return value.
BOOLEAN s_request(BITMAP** pp, const char* path, SEMA) {
  R.requests.push_back(path);
  if (R.answer) *pp = &R.photo;
  return TRUE;
}
// Returns at once, so a card task that stays silent costs the test no real time. The requested
// limit goes into the line, which lets a test check the 5000 ms.
ERC s_wait(SEMA, U32 ms) {
  R.calls.push_back("wait-photo " + std::to_string(ms));
  return R.answer ? lsSUCCESS : lsTIMEOUT;
}
void s_freePhoto(BITMAP*) { R.calls.push_back("photo-free"); }
// The key events sent to the tasks.
ERC s_send(MBOX m, void* pMessage, PRIORITY, SEMA) {
  const auto* k = static_cast<const MSG_KEY_CHANGE*>(pMessage);
  EXPECT_EQ(k->header.Cmd, CMD_ID_KEY_CHANGE);
  R.keys.push_back({m, k->key, k->state, k->count, k->cursor, k->flag});
  H_MEMORY_vFree(pMessage);
  return 0;
}

// The keyboard task's key lists, filled through its own messages (the key layer is not set up).
void s_noSetup(HKEY_ID, BOOLEAN, BOOLEAN, CURSOR_MODE) {}
// Built once by a lambda that starts from an empty table, so a seam that is not named below stays
// null. UI_vSetSeams gets the address of this object, which lives as long as the program.
const UI_SEAMS kSeams = [] {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = s_allocate;
  s.L_TIMER_Start = s_timer;
  s.L_TIMER_Release = s_release;
  s.L_SEMA_Signal = s_signal;
  s.L_SEMA_WaitTicks = s_wait;
  s.L_MBOX_Send = s_send;
  s.H_KEYBOARD_vSetupKey = s_noSetup;
  s.U_VIEW_bRegisterLayer = s_regLayer;
  s.U_VIEW_bUnRegisterLayer = s_unregLayer;
  s.T_VIEW_GetSelectableView = s_findView;
  s.MODEL_bIceModel = s_ice;
  s.U_CHART_GENERIC_vSetPOSMode = s_chart;
  s.HOSTFS_access = s_access;
  s.HOSTFS_fopen = s_open;
  s.G_BUFFERS_vFreeFullScreenBitmap = s_freePhoto;
  s.T_STARTUP_vRegisterSplashScreen = s_splashOn;
  s.T_STARTUP_vUnRegisterSplashScreen = s_splashOff;
  s.T_VIEW_bRequestSnapshotImage = s_request;
  return s;
}();

// The key registrations and menu items the player asks of the keyboard and menu tasks, and the
// resets it posts to the tasks (the menu task's mailbox among them), read back as lines.
void s_take(void) {
  for (const TEST_UI_POST& p : TEST_UI_POSTS_Take()) {
    switch (p.cmd) {
      case CMD_ID_REGISTER_FOR_KEYS:
        R.calls.push_back("keys+ " + std::to_string(p.mailbox) + " " + std::to_string(p.keys) + " " +
                          std::to_string(p.usage));
        break;
      case CMD_ID_UNREGISTER_FOR_KEYS:
        R.calls.push_back("keys- " + std::to_string(p.mailbox) + " " + std::to_string(p.keys));
        break;
      case CMD_ID_REGISTER_MENU_ITEM:
        R.calls.push_back(p.name == keyboard_pos_text::Demo_Balloons ? "balloon-menu" : std::string("item+ ") + p.name[0]);
        break;
      case CMD_ID_RESET_POS:
        R.resets++;
        break;
      default:
        R.calls.push_back("menu " + std::to_string(p.cmd));
        break;
    }
  }
}
// Takes the waiting posts first, so a test can ask for a line without calling s_take itself. The
// count covers everything since R.calls was last cleared.
int s_count(const std::string& line) {
  s_take();
  return static_cast<int>(std::count(R.calls.begin(), R.calls.end(), line));
}
// The count keeps growing through a test, so compare it with an earlier reading to see the effect
// of one action.
int s_resets(void) {
  s_take();
  return R.resets;
}

// Hands the message straight to the keyboard task's handler on the test thread, so the key list is
// up to date on return. The message remains the helper's own and is freed here after the call. The
// flag comes back in the key events sent to this owner, as KeyGoesToTheHighestOtherOwner checks.
void s_register(MBOX m, U32 keys, KEY_USAGE usage, U32 flag = 0) {
  auto* msg = static_cast<MSG_REGISTER_FOR_KEYS*>(H_MEMORY_pvCalloc(1, sizeof(MSG_REGISTER_FOR_KEYS)));
  msg->header.Cmd = CMD_ID_REGISTER_FOR_KEYS;
  msg->keys = keys;
  msg->flag = flag;
  msg->mailbox = m;
  msg->state = KEY_CHANGE;
  msg->usage = usage;
  msg->cursor_mode = CURSOR_4;
  T_KEYBOARD_vHandleMessage(msg);
  H_MEMORY_vFree(msg);
}
void s_unregister(MBOX m, U32 keys) {
  auto* msg = static_cast<MSG_UNREGISTER_FOR_KEYS*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNREGISTER_FOR_KEYS)));
  msg->header.Cmd = CMD_ID_UNREGISTER_FOR_KEYS;
  msg->keys = keys;
  msg->mailbox = m;
  T_KEYBOARD_vHandleMessage(msg);
  H_MEMORY_vFree(msg);
}

// Starts from a marker that no test expects, so an item that cannot be fetched does not pass for a
// plausible value such as 0.
U32 s_item(FOURCHARID id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// Each test loads a script and steps it by hand. Two entry points are used:
// T_KEYBOARD_vProcessPOSScript, through run, executes script commands only, while
// T_KEYBOARD_vPOSTimer goes through the whole run with its start, preamble and idle time.
class Player : public ::testing::Test {
 protected:
  // The fakes are installed before the player is reset, so that whatever the reset calls lands in
  // them. The database items are written afresh because tests change them: SDBV true lets balloons
  // show, and CDSM false makes it visible when one does.
  void SetUp() override {
    TEST_UI_vInit();
    R = Record{};
    UI_vSetSeams(&kSeams);
    TEST_UI_POSTS_vPublish();
    T_KEYBOARD_POS_vForget();
    H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), 53, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SSPL"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingBoolean(FCID("CDSM"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The player is reset while the fakes are still in place; only then are the seams and the posts
  // taken away.
  void TearDown() override {
    T_KEYBOARD_POS_vForget();
    UI_vSetSeams(nullptr);
    TEST_UI_POSTS_vWithdraw();
  }
  void load(const std::string& text) { T_KEYBOARD_POS_vLoadScript(text.data(), static_cast<U32>(text.size())); }
  // Runs steps until the script stops (no timer requested) or n steps.
  std::vector<U32> run(int n) {
    R.timers.clear();
    for (int i = 0; i < n; ++i) {
      const size_t before = R.timers.size();
      T_KEYBOARD_vProcessPOSScript();
      if (R.timers.size() == before) break;
    }
    return R.timers;
  }
  ERROR_CODE error() { return T_KEYBOARD_POS_State().scriptError; }
};

// One round is VIEW 100 ms, WAIT 5000 ms and ENDCHAPTER 100 ms, together 5200 ms. CHAPTER costs
// its 100 ms only once because ENDCHAPTER goes back to the line after it; ten steps are thus one
// CHAPTER and three rounds.
TEST_F(Player, LoopRepeatsEveryFivePointTwoSeconds) {
  load(TEST_POS_Fixture("loop"));
  const std::vector<U32> delays = run(10);
  // CHAPTER, then VIEW, WAIT 5, ENDCHAPTER over and over.
  const std::vector<U32> expected = {100, 100, 5000, 100, 100, 5000, 100, 100, 5000, 100};
  EXPECT_EQ(delays, expected);
  EXPECT_EQ(s_item(FCID("CVEW")), static_cast<U32>(SONAR_VIEW_PRIORITY));
  EXPECT_EQ(error(), NO_ERROR);
}

// A failing command requests no timer, so those rows show only the 100 ms of CHAPTER although five
// steps are allowed. The good rows stop at two steps, since their scripts would otherwise run on.
// SET takes 300 ms where other commands without a wait take 100.
TEST_F(Player, CommandTable) {
  struct Case {
    const char* fixture;
    int steps;
    std::vector<U32> delays;
    ERROR_CODE error;
  } cases[] = {
      {"wait_fraction", 2, {100, 2500}, NO_ERROR},
      {"wait_missing", 5, {100}, ERR_NO_WAIT},
      {"key_banana", 5, {100}, ERR_BAD_KEY},
      {"set_hex", 2, {100, 300}, NO_ERROR},
      {"set_missing", 5, {100}, ERR_NO_FCID_DATA},
      {"balloon_no_title", 5, {100}, ERR_BALLOON_PARAMETERS},
      {"balloon_no_x", 5, {100}, ERR_NO_BALLOON},
      {"photo_missing", 5, {100}, ERR_NO_PHOTO},
      {"select_none", 5, {100}, ERR_NO_CHAPTER},
  };
  for (const Case& c : cases) {
    T_KEYBOARD_POS_vForget();
    load(TEST_POS_Fixture(c.fixture));
    EXPECT_EQ(run(c.steps), c.delays) << c.fixture;
    EXPECT_EQ(error(), c.error) << c.fixture;
  }
  EXPECT_STREQ(POS_errorMessages[ERR_NO_WAIT], "No wait time in POS script");
  EXPECT_STREQ(POS_errorMessages[ERR_BAD_KEY], "Bad Key name in POS script");
  EXPECT_STREQ(POS_errorMessages[ERR_NO_FCID_DATA], "No FCID data to set");
  EXPECT_STREQ(POS_errorMessages[ERR_BALLOON_PARAMETERS], "Error: Not enough balloon parameters");
  EXPECT_STREQ(POS_errorMessages[ERR_NO_BALLOON], "No Balloon info in POS script");
  EXPECT_STREQ(POS_errorMessages[ERR_NO_PHOTO], "Error photo not found");
  EXPECT_STREQ(POS_errorMessages[ERR_NO_CHAPTER], "No Chapter name in POS script");
}

// The expected values are given in decimal: 18 is hexadecimal 12 and 10 is octal 12, so a value
// read in the wrong base would not match.
TEST_F(Player, SetWritesNumbersWithTheirBase) {
  struct Case {
    const char* fixture;
    U32 value;
  } cases[] = {{"set_hex", 18}, {"set_octal", 10}};
  for (const Case& c : cases) {
    T_KEYBOARD_POS_vForget();
    load(TEST_POS_Fixture(c.fixture));
    run(2);
    EXPECT_EQ(s_item(FCID("SSPL")), c.value) << c.fixture;
  }
}

// The refusal is silent: SET still takes its 300 ms, the script goes on to WAIT and no error is
// set. The item must keep the old address, because a number from a script would otherwise be used
// as a pointer.
TEST_F(Player, SetRefusesAPointerItem) {
  // Static, because the database keeps this address and the item is not removed when the test
  // ends.
  static int target = 0;
  H_DATABASE_bUpdateEverythingVoidPointer(FCID("PPTR"), &target, P_NORMAL, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  load(TEST_POS_Script({"CHAPTER x", "SET PPTR 0x1234", "WAIT 1", "ENDCHAPTER"}));
  EXPECT_EQ(run(3), (std::vector<U32>{100, 300, 1000}));
  DB_DATA_TYPE value = {};
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("PPTR"), &value, nullptr, nullptr));
  EXPECT_EQ(value.vpPointer, &target);
  EXPECT_EQ(error(), NO_ERROR);
}

TEST_F(Player, KeyGoesToTheHighestOtherOwner) {
  // Nobody but the player holds the cursor: nothing is sent.
  s_register(M_KEYB, 0xFFFE, REGISTER_POS_TUTORIAL);
  load(TEST_POS_Fixture("key_right"));
  run(2);
  EXPECT_TRUE(R.keys.empty());
  EXPECT_EQ(error(), NO_ERROR);
  // A view and a menu below the player: the menu (higher) gets both events.
  s_register(M_NAV, KEY_BIT_CURSOR, REGISTER_VIEW, 5);
  s_register(M_MENU, KEY_BIT_CURSOR, REGISTER_MENU, 9);
  // Resets the player only. The key lists belong to the keyboard task and keep the registrations
  // made above, which is what the second part relies on.
  T_KEYBOARD_POS_vForget();
  load(TEST_POS_Fixture("key_right"));
  run(2);
  ASSERT_EQ(R.keys.size(), 2u);
  EXPECT_EQ(R.keys[0].mailbox, M_MENU);
  EXPECT_EQ(R.keys[0].state, KEY_DOWN);
  EXPECT_EQ(R.keys[1].state, KEY_UP);
  for (const Sent& s : R.keys) {
    EXPECT_EQ(s.key, KEY_BIT_CURSOR);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.cursor, CURSOR_EAST);
    // 9 is the flag the menu registered with, where the view gave 5, so the event carries the data
    // of the owner it goes to.
    EXPECT_EQ(s.flag, 9u);
  }
  // The lists outlive a reset of the player, so the three owners are taken out by hand to keep
  // them from receiving keys in a later test.
  s_unregister(M_KEYB, 0xFFFE);
  s_unregister(M_NAV, KEY_BIT_CURSOR);
  s_unregister(M_MENU, KEY_BIT_CURSOR);
}

// The same script is loaded twice and only the model answer differs: the Ice model reaches the
// WAIT of 3 s, the other one the WAIT of 2 s.
TEST_F(Player, SelectChapterByModel) {
  for (bool ice : {false, true}) {
    T_KEYBOARD_POS_vForget();
    R.ice = ice;
    load(TEST_POS_Fixture("select_chapter"));
    // CHAPTER, SELECTCHAPTER, then the WAIT after the chosen SUBCHAPTER.
    EXPECT_EQ(run(3), (std::vector<U32>{100, 100, ice ? 3000u : 2000u})) << ice;
  }
}

// Follows the chapter stack through an offer. MOREINFO raises stackTop from 0 to 1 at once, before
// the user accepts. If ENDMOREINFO comes first the entry is dropped again; after a visit it stays
// and is reused by the next offer, so a looping demonstration does not fill the stack.
TEST_F(Player, MoreInfoOfferEnterReturnAndWithdraw) {
  load(TEST_POS_Fixture("more_info"));
  // Not entered: the offer is withdrawn at ENDMOREINFO.
  EXPECT_EQ(run(3), (std::vector<U32>{100, 100, 1000}));
  EXPECT_TRUE(T_KEYBOARD_POS_State().curBalloon.bMoreInfo);
  EXPECT_EQ(T_KEYBOARD_POS_State().stackTop, 1);
  EXPECT_EQ(run(2), (std::vector<U32>{100, 2000}));  // ENDMOREINFO, WAIT 2
  EXPECT_FALSE(T_KEYBOARD_POS_State().curBalloon.bMoreInfo);
  EXPECT_EQ(T_KEYBOARD_POS_State().stackTop, 0);
  // Around again (ENDCHAPTER, MOREINFO, WAIT 1); this time the shopper enters with cursor right.
  EXPECT_EQ(run(3), (std::vector<U32>{100, 100, 1000}));
  MSG_KEY_CHANGE right = {};
  right.header.Cmd = CMD_ID_KEY_CHANGE;
  right.key = KEY_BIT_CURSOR;
  right.state = KEY_DOWN;
  right.cursor = CURSOR_EAST;
  // Earlier steps may already have posted resets, so only the difference caused by the key press
  // is checked.
  const int resetsBefore = s_resets();
  T_KEYBOARD_vPOSKeyEvent(&right);
  EXPECT_EQ(R.good, 1);
  EXPECT_EQ(s_resets(), resetsBefore + 1);
  // The chapter's second line (WAIT 8), its ENDCHAPTER, then back after ENDMOREINFO (WAIT 2).
  EXPECT_EQ(run(3), (std::vector<U32>{8000, 100, 2000}));
  EXPECT_EQ(T_KEYBOARD_POS_State().activeChapter, 0);
  EXPECT_EQ(T_KEYBOARD_POS_State().stackTop, 1);
  // The same MOREINFO again offers without a new stack entry.
  run(3);
  EXPECT_EQ(T_KEYBOARD_POS_State().stackTop, 1);
  EXPECT_EQ(error(), NO_ERROR);
  // Without an offer cursor right is refused.
  T_KEYBOARD_POS_vForget();
  load(TEST_POS_Fixture("loop"));
  T_KEYBOARD_vPOSKeyEvent(&right);
  EXPECT_EQ(R.bad, 1);
}

// A balloon is read from BALLOON to ENDBALLOON in a single step, so two steps are enough to fill
// curBalloon. With SDBV false the parameters are still read, but bActive and CDSM stay false.
TEST_F(Player, BalloonsReadAndHidden) {
  load(TEST_POS_Fixture("balloon"));
  run(2);
  // A copy, so the reset and second load further down do not change the values under test.
  D_BALLOON b = T_KEYBOARD_POS_State().curBalloon;
  EXPECT_STREQ(b.title, "Title");
  EXPECT_EQ(b.llAnchor.x, 100);
  EXPECT_EQ(b.llAnchor.y, 200);
  EXPECT_EQ(b.widthPixels, 300u);
  EXPECT_EQ(b.heightLines, 2);
  EXPECT_EQ(b.pointerAnchor.x, 40);
  EXPECT_EQ(b.pointerAnchor.y, 50);
  EXPECT_STREQ(b.text, "[BULLET] first\nsecond [HSPACE 20]x\r");
  EXPECT_TRUE(b.bActive);
  BOOLEAN cdsm = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CDSM"), &cdsm, nullptr, nullptr);
  EXPECT_TRUE(cdsm);
  // "Demo Balloons" hidden: read, not shown, and "CDSM" stays false.
  T_KEYBOARD_POS_vForget();
  H_DATABASE_bUpdateValueBoolean(FCID("SDBV"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CDSM"), FALSE, P_NORMAL);
  load(TEST_POS_Fixture("balloon"));
  run(2);
  b = T_KEYBOARD_POS_State().curBalloon;
  EXPECT_STREQ(b.title, "Title");
  EXPECT_FALSE(b.bActive);
  H_DATABASE_bFetchBoolean(FCID("CDSM"), &cdsm, nullptr, nullptr);
  EXPECT_FALSE(cdsm);
}

// The script's name is matched in capitals, photo7.png finding PHOTO7.PNG, and the request goes
// out without the extension. One request per PHOTO shows that the search ends at the first folder
// that has the file.
TEST_F(Player, PhotosFromTheFoldersAndACardTaskThatNeverAnswers) {
  R.files.insert("/usr/tolvin/posphoto/600_1024/PHOTO7.PNG");
  load(TEST_POS_Script({"CHAPTER x", "PHOTO photo7.png", "WAIT 1", "PHOTO OFF", "WAIT 1", "ENDCHAPTER"}));
  EXPECT_EQ(run(3), (std::vector<U32>{100, 100, 1000}));
  ASSERT_EQ(R.requests.size(), 1u);
  EXPECT_EQ(R.requests[0], "/usr/tolvin/posphoto/600_1024/PHOTO7");
  EXPECT_TRUE(T_KEYBOARD_POS_State().bShowImage);
  run(1);
  EXPECT_FALSE(T_KEYBOARD_POS_State().bShowImage);
  // The card's folder goes first.
  R.files.insert("/mnt/mmc0/PHOTO7.PNG");
  T_KEYBOARD_POS_vForget();
  R.requests.clear();
  load(TEST_POS_Script({"CHAPTER x", "PHOTO PHOTO7.PNG", "WAIT 1", "ENDCHAPTER"}));
  run(2);
  ASSERT_EQ(R.requests.size(), 1u);
  EXPECT_EQ(R.requests[0], "/mnt/mmc0/PHOTO7");
  // No answer within 5 s: the script stops with ERR_NO_PHOTO.
  T_KEYBOARD_POS_vForget();
  R.answer = false;
  // Turns the posts of the earlier parts into lines before they are cleared, so that the later
  // count starts from nothing.
  s_take();
  R.calls.clear();
  load(TEST_POS_Script({"CHAPTER x", "PHOTO PHOTO7.PNG", "WAIT 1", "ENDCHAPTER"}));
  EXPECT_EQ(run(5), (std::vector<U32>{100}));
  EXPECT_EQ(error(), ERR_NO_PHOTO);
  EXPECT_EQ(s_count("wait-photo 5000"), 1);
}

// Every element one beyond the language's limit stops the script with its error.
TEST_F(Player, LimitsPlusOne) {
  struct Case {
    std::string line;
    ERROR_CODE error;
  } cases[] = {
      {"WAIT " + std::string(95, '1'), ERR_BAD_ANNOTATION},                       // a 100-character line
      {std::string(16, 'W') + " 1", ERR_BAD_ANNOTATION},                          // command word 16
      {"KEY " + std::string(16, 'K'), ERR_BAD_KEY},                               // key name 16
      {"MOREINFO " + std::string(20, 'C'), ERR_NO_CHAPTER},                       // chapter name 20
      {"VIEW " + std::string(80, 'V'), ERR_BAD_VIEW},                             // view name 80
      {"WAIT 123456", ERR_NO_WAIT},                                               // wait 6 characters
      {"SET " + std::string(11, 'S') + " 1", ERR_NO_FCID},                        // item word 11
      {"SET SSPL " + std::string(11, '1'), ERR_NO_FCID_DATA},                     // value word 11
      {"PHOTO " + std::string(20, 'P'), ERR_NO_NAME},                             // photo name 20
      {"BALLOON 1 2 3 4 \"" + std::string(40, 'T') + "\"", ERR_BALLOON_PARAMETERS},  // title 40
  };
  for (const Case& c : cases) {
    T_KEYBOARD_POS_vForget();
    // The ENDBALLOON line is there for the balloon row: with it in place the error comes from the
    // long title and not from a missing end word. The other rows stop before reaching it.
    load(TEST_POS_Script({"CHAPTER x", c.line, "ENDBALLOON", "ENDCHAPTER"}));
    run(6);
    EXPECT_EQ(error(), c.error) << c.line.substr(0, 20);
  }
  // Exactly at the limits nothing fails.
  T_KEYBOARD_POS_vForget();
  // 19 characters is the longest chapter name and the five characters of 0.001 the longest wait
  // that fit, each one less than the failing rows above.
  load(TEST_POS_Script({"CHAPTER " + std::string(19, 'C'), "WAIT 0.001", "ENDCHAPTER"}));
  run(4);
  EXPECT_EQ(error(), NO_ERROR);
  // A balloon text of 500 bytes (5 lines of 99 and their separators).
  T_KEYBOARD_POS_vForget();
  std::vector<std::string> lines = {"CHAPTER x", "BALLOON 1 2 3 4 \"t\""};
  // Each line adds one separator byte, so 5 x 99 + 5 = 500, which is already refused. The lines
  // themselves are legal at 99 characters, so the error comes from the total.
  for (int i = 0; i < 5; ++i) lines.push_back(std::string(99, 'a'));
  lines.push_back("ENDBALLOON");
  lines.push_back("ENDCHAPTER");
  load(TEST_POS_Script(lines));
  run(3);
  EXPECT_EQ(error(), ERR_BALLOON_PARAMETERS);
  // A sixth chapter on the stack.
  T_KEYBOARD_POS_vForget();
  std::vector<std::string> deep = {"CHAPTER BASE"};
  // BASE holds stack index 0, so C1 to C5 would need indexes 1 to 5. The last one no longer fits
  // and must be refused without moving stackTop past POS_CHAPTERS - 1.
  for (int i = 1; i <= 5; ++i) deep.push_back("MOREINFO C" + std::to_string(i));
  deep.push_back("ENDMOREINFO");
  deep.push_back("ENDCHAPTER");
  // The chapters really exist, because MOREINFO with an unknown chapter gives the same
  // ERR_NO_CHAPTER and would hide the depth check.
  for (int i = 1; i <= 5; ++i) {
    deep.push_back("CHAPTER C" + std::to_string(i));
    deep.push_back("WAIT 1");
    deep.push_back("WAIT 1");
    deep.push_back("ENDCHAPTER");
  }
  load(TEST_POS_Script(deep));
  run(10);
  EXPECT_EQ(error(), ERR_NO_CHAPTER);
  EXPECT_LE(T_KEYBOARD_POS_State().stackTop, POS_CHAPTERS - 1);
}

// A search for an end word or a chapter must give up once it has gone through the script, or the
// step would never return. The rows lack ENDBALLOON, then ENDMOREINFO, then the chapter OTHER
// itself, and last a SUBCHAPTER 4 to match the default.
TEST_F(Player, MissingEndWordsStopAfterOnePass) {
  struct Case {
    std::vector<std::string> lines;
    ERROR_CODE error;
  } cases[] = {
      {{"CHAPTER x", "BALLOON 1 2 3 4 \"t\"", "text", "ENDCHAPTER"}, ERR_BALLOON_PARAMETERS},
      {{"CHAPTER x", "MOREINFO OTHER", "WAIT 1", "ENDCHAPTER"}, ERR_NO_CHAPTER},
      {{"CHAPTER x", "MOREINFO OTHER", "WAIT 1", "ENDMOREINFO", "ENDCHAPTER"}, ERR_NO_CHAPTER},
      {{"CHAPTER x", "SELECTCHAPTER DEFAULT 4", "SUBCHAPTER 3", "ENDCHAPTER"}, ERR_NO_CHAPTER},
  };
  for (const Case& c : cases) {
    T_KEYBOARD_POS_vForget();
    load(TEST_POS_Script(c.lines));
    run(5);
    EXPECT_EQ(error(), c.error) << c.lines[1];
  }
}

// Carriage returns, empty lines and blanks around a command cost no step, and ENDCHAPTER counts
// although the text ends without a line break.
TEST_F(Player, LastLineWithoutLineBreakAndCarriageReturns) {
  load("CHAPTER x\r\nWAIT 3\r\r\n\n   WAIT 4   \r\nENDCHAPTER");
  EXPECT_EQ(run(6), (std::vector<U32>{100, 3000, 4000, 100, 3000, 4000}));
  char line[100];
  // A third argument moves the reader to that position, here the start of the text; with nullptr
  // it continues after the line read last.
  U32 offset = 0, go = 0;
  EXPECT_EQ(T_KEYBOARD_eGetScriptLine(line, &offset, &go), VALID_LINE);
  EXPECT_STREQ(line, "CHAPTER x");
  EXPECT_EQ(T_KEYBOARD_eGetScriptLine(line, &offset, nullptr), VALID_LINE);
  EXPECT_STREQ(line, "WAIT 3");
  EXPECT_EQ(T_KEYBOARD_eGetScriptLine(line, &offset, nullptr), VALID_LINE);
  EXPECT_STREQ(line, "WAIT 4");
  // The offset is that of the first character after the leading blanks: CHAPTER x and its break
  // take bytes 0 to 10, WAIT 3 and the breaks after it 11 to 20, three blanks 21 to 23.
  EXPECT_EQ(offset, 24u);
}

TEST_F(Player, CardScriptBound) {
  U32 size = 0;
  FILE* big = tmpfile();
  ASSERT_NE(big, nullptr);
  // Seeking to the limit and writing one byte makes the file one byte too long without writing its
  // whole contents. The reader must refuse it with a null pointer and size 0.
  ASSERT_EQ(fseek(big, POS_MAX_SCRIPT_BYTES, SEEK_SET), 0);
  fputc('\n', big);
  EXPECT_EQ(T_KEYBOARD_POS_pcReadCardScript(big, &size), nullptr);
  EXPECT_EQ(size, 0u);
  fclose(big);
  FILE* small = tmpfile();
  // The stream is left at its end on purpose: the reader has to find the start itself. The text it
  // returns was allocated for the caller, who releases it with free, and its length is given by
  // size: nine characters and the line break make 10.
  fputs("CHAPTER x\n", small);
  char* data = T_KEYBOARD_POS_pcReadCardScript(small, &size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::string(data, size), "CHAPTER x\n");
  free(data);
  fclose(small);
}

TEST_F(Player, BuiltinEnglishScript) {
  U32 size = 0;
  const char* text = T_KEYBOARD_POS_pcBuiltinScript(0, &size);
  ASSERT_NE(text, nullptr);
  // Starts at 1 so that the 0 for a language without a script can only come from the call.
  U32 none = 1;
  EXPECT_EQ(T_KEYBOARD_POS_pcBuiltinScript(5, &none), nullptr);
  EXPECT_EQ(none, 0u);
  // 120 commands; the photos in order of the phases.
  std::vector<int> photos;
  int commands = 0, waits = 0, waitLines = 0, sets = 0;
  // Counts the commands without using the player, so that the two can be compared below. The loop
  // needs a line break at the end of the last line too, since strchr would otherwise return null.
  for (const char* p = text; *p != '\0';) {
    const char* end = strchr(p, '\n');
    std::string line(p, end - p);
    p = end + 1;
    // With a line of blanks only, find_first_not_of returns npos and the erase empties the line,
    // so it is skipped below.
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("//", 0) == 0 || line.empty()) continue;
    commands++;
    if (line.rfind("WAIT", 0) == 0) waits += std::stoi(line.substr(5)), waitLines++;
    if (line.rfind("SET", 0) == 0) sets++;
    // The prefix is 11 characters long, so the number starts at index 11. PHOTO OFF does not match
    // and is left out of the list.
    if (line.rfind("PHOTO PHOTO", 0) == 0) photos.push_back(std::stoi(line.substr(11)));
  }
  EXPECT_EQ(commands, 120);
  EXPECT_EQ(waits, 372);
  const std::vector<int> expected = {28, 16, 18, 7,  3,  5,  2,  4,  6,  8,  60, 9,  29, 15, 10, 12,
                                     14, 17, 34, 11, 26, 20, 22, 30, 31, 24, 19, 21, 23, 25, 27};
  EXPECT_EQ(photos, expected);
  // One pass through the player: 372 s of WAIT, 300 ms per SET, 100 ms per other command.
  for (int n : photos) R.files.insert("/usr/tolvin/posphoto/600_1024/PHOTO" + std::to_string(n) + ".PNG");
  load(std::string(text, size));
  run(1);  // the CHAPTER line
  // The 120 commands less the CHAPTER line already run. A command that failed would shorten the
  // list, so the size is checked before the sum.
  const std::vector<U32> delays = run(119);
  ASSERT_EQ(delays.size(), 119u);
  U32 total = 0;
  for (U32 d : delays) total += d;
  EXPECT_EQ(sets, 8);
  EXPECT_EQ(total, 372000u + 300u * sets + 100u * (119 - sets - waitLines));
  EXPECT_EQ(error(), NO_ERROR);
  EXPECT_EQ(R.requests.size(), photos.size());
}

// With neither a card script nor a built-in one the player steps through fixed views. View 52 is
// held for two timers, 5 s and 25 s, then 47 and 21 for 15 s each, so a round takes 60 s and eight
// timers make two rounds.
TEST_F(Player, ViewLoopWithoutAnyScript) {
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_KEYBOARD_vPOSTimer();  // starts a run: no card, no built-in script for this language
  EXPECT_TRUE(T_KEYBOARD_POS_State().bUseDefaultPOS);
  R.timers.clear();
  std::vector<U32> views;
  for (int i = 0; i < 8; ++i) {
    T_KEYBOARD_vPOSTimer();
    views.push_back(s_item(FCID("CVEW")));
  }
  EXPECT_EQ(R.timers, (std::vector<U32>{5000, 25000, 15000, 15000, 5000, 25000, 15000, 15000}));
  EXPECT_EQ(views, (std::vector<U32>{52, 52, 47, 21, 52, 52, 47, 21}));
  // SetUp does not write SLNG, so the language is put back here for the tests that follow.
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

TEST_F(Player, CardScriptRunsAfterThePreambleAndExitHandsOver) {
  R.cardScript = TEST_POS_Fixture("loop");
  T_KEYBOARD_vPOSTimer();  // the run starts with the card's script
  T_KEYBOARD_POS_STATE st = T_KEYBOARD_POS_State();
  EXPECT_TRUE(st.bUsingExtScript);
  EXPECT_TRUE(st.bInTutorial);
  EXPECT_GE(st.exitBoxAnchor.x, 0);
  // The fields are mailbox, keys and usage; 65534 is 0xFFFE, so the player takes all of the low 16
  // key bits except bit 0.
  EXPECT_EQ(s_count("keys+ 10 65534 7"), 1);
  // Six VIEW presses 10 s apart at power-up, then the script.
  R.timers.clear();
  // Six presses fill the first six timers; the last two are the CHAPTER and VIEW steps of the loop
  // script.
  for (int i = 0; i < 8; ++i) T_KEYBOARD_vPOSTimer();
  EXPECT_EQ(R.timers, (std::vector<U32>{10000, 10000, 10000, 10000, 10000, 10000, 100, 100}));
  // EXIT: the keys go back, three minutes of quiet, then a new run with seven presses.
  MSG_KEY_CHANGE exitKey = {};
  exitKey.header.Cmd = CMD_ID_KEY_CHANGE;
  exitKey.key = KEY_BIT_EXIT;
  exitKey.state = KEY_DOWN;
  R.timers.clear();
  T_KEYBOARD_vPOSKeyEvent(&exitKey);
  EXPECT_EQ(R.timers.back(), POS_IDLE_MS);
  EXPECT_EQ(s_count("keys- 10 65534"), 1);
  st = T_KEYBOARD_POS_State();
  EXPECT_FALSE(st.bInTutorial);
  // A negative x means that the exit box is not on the screen; during the run it was at 0 or
  // above.
  EXPECT_LT(st.exitBoxAnchor.x, 0);
  T_KEYBOARD_vPOSTimer();  // three minutes later
  R.timers.clear();
  // Seven presses this time, so the eighth timer is already the script's CHAPTER line.
  for (int i = 0; i < 8; ++i) T_KEYBOARD_vPOSTimer();
  EXPECT_EQ(R.timers, (std::vector<U32>{10000, 10000, 10000, 10000, 10000, 10000, 10000, 100}));
}

// A card change matters only if the card has a script. The running demonstration is then ended and
// a new start requested after 100 ms, without the idle time that follows EXIT.
TEST_F(Player, CardChangeRestartsAtOnceWhenTheCardHoldsAScript) {
  T_KEYBOARD_vEnterPOSMode(TRUE);
  EXPECT_TRUE(T_KEYBOARD_bPOSMode());
  EXPECT_EQ(R.timers, (std::vector<U32>{100}));
  load(TEST_POS_Fixture("loop"));
  run(3);
  // A card without a script changes nothing.
  R.timers.clear();
  T_KEYBOARD_vPOSCardChanged(FCID("CSD0"));
  EXPECT_TRUE(R.timers.empty());
  EXPECT_TRUE(T_KEYBOARD_POS_State().bInTutorial);
  // With "POSDemo.txt" in slot 0: restart now, and the next run takes the card's script.
  R.cardScript = TEST_POS_Script({"CHAPTER y", "WAIT 4", "ENDCHAPTER"});
  T_KEYBOARD_vPOSCardChanged(FCID("CSD0"));
  EXPECT_EQ(R.timers, (std::vector<U32>{100}));
  EXPECT_FALSE(T_KEYBOARD_POS_State().bInTutorial);
  EXPECT_EQ(T_KEYBOARD_POS_State().u32PreambleCount, 7u);
  T_KEYBOARD_vPOSTimer();
  EXPECT_TRUE(T_KEYBOARD_POS_State().bUsingExtScript);
  R.timers.clear();
  // Seven presses, CHAPTER and WAIT 4 make nine timers, so the last delay is the 4000 ms of the
  // card's script.
  for (int i = 0; i < 9; ++i) T_KEYBOARD_vPOSTimer();
  EXPECT_EQ(R.timers.back(), 4000u);
  // Leaving point of sale releases the timer and the layer.
  T_KEYBOARD_vLeavePOSMode();
  EXPECT_FALSE(T_KEYBOARD_bPOSMode());
  EXPECT_EQ(s_count("timer-release"), 1);
  // At least one, because the layer may also have been withdrawn at the restart above.
  EXPECT_GE(s_count("layer- 343"), 1);
}

}  // namespace
