// The display task and its power-key menu: key handling, run-state rules, motor items, the
// float steppers, the menu rows and window, and the mutex between the draw callback's rebuild
// and the key handler.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "unit/display/t_display.h"
#include "unit/unit_seams.h"
#include "board/util/u_convert.h"
#include <unistd.h>
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "gfx/icons_generated.h"
#include "ui/menu/u_menu_controls.h"
#include "gfx/text/u_wstring.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/thread_state.h"
#include "support/wide_text.h"

namespace {

// Guards g_calls and g_clicks, because the rebuild test lets a drawing thread and a key thread
// reach the doubles at the same time. g_now and g_elementBit are outside it: the test body sets
// them while no second thread runs.
std::mutex g_mutex;
// One line per recorded call, in call order: a fixed word or two, then the chosen arguments in
// decimal, separated by spaces. Tests compare whole lines, so a changed format in a double makes
// their counts drop to zero.
std::vector<std::string> g_calls;
std::vector<SEMA> g_clicks;
// The clock behind the lm_gettime double. It stands still until a test adds to it, so the length
// of a key press is exact.
U64 g_now = 100000;
// The answer of the element bit double whatever its arguments. The nine-row tests set it to 8
// together with YBMT and YMSS to get the 360 row; 0 is the state between tests.
U32 g_elementBit = 0;

void s_call(const std::string& text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_calls.push_back(text);
}
// Writes mailbox, key mask, key state, repeat flag and usage, in that order; the unnamed flag and
// the cursor mode are left out of the line. TRUE tells the caller that the registration worked.
BOOLEAN s_register(MBOX mbox, U32 keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN, CURSOR_MODE, KEY_USAGE usage) {
  s_call("keys " + std::to_string(mbox) + " " + std::to_string(keys) + " " + std::to_string(state) + " " +
         std::to_string(bRepeat) + " " + std::to_string(usage));
  return TRUE;
}
BOOLEAN s_unregister(MBOX, U32 keys) {
  s_call("unkeys " + std::to_string(keys));
  return TRUE;
}
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID where, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  s_call("layer " + std::to_string(layer) + " " + std::to_string(where));
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID layer) {
  s_call("unlayer " + std::to_string(layer));
  return TRUE;
}
// Key clicks go to their own list and not to g_calls, so a test can check sounds and other calls
// apart. Signals to other semaphores are accepted and leave no trace.
ERC s_signal(SEMA sema) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (sema == SEMA_KEYCLICK_GOOD || sema == SEMA_KEYCLICK_BAD) g_clicks.push_back(sema);
  return 0;
}
// Hands back the caller's own slot and starts nothing, so no timer ever fires in these tests. A
// frame comes only when a test draws it.
TIMER_INFO* s_timerStart(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  s_call("timer " + std::to_string(start) + " " + std::to_string(recur) + " " + std::to_string(sema));
  return slot;
}
ERC s_timerStop(TIMER_INFO*) { return 0; }
void s_initScreen(MBOX) {}
void s_powerDown(void) { s_call("power down"); }
void s_displayBitmap(BITMAP*) { s_call("display bitmap"); }
void s_intensity(DISPLAY_BACKLIGHT level) { s_call("intensity " + std::to_string(level)); }
void s_revision(U32 bits) { s_call("revision " + std::to_string(bits)); }
void s_save(void) { s_call("backlight save"); }
void s_restore(void) { s_call("backlight restore"); }
BOOLEAN s_change(S32 amount) {
  s_call("backlight change " + std::to_string(amount));
  return TRUE;
}
void s_enable(BOOLEAN bOn) { s_call(std::string("backlight ") + (bOn ? "on" : "off")); }
void s_pos(void) { s_call("pos palette"); }
void s_standard(void) { s_call("standard palette"); }
void s_sonarStandby(BOOLEAN bOn) { s_call(std::string("sonar standby ") + (bOn ? "on" : "off")); }
U32 s_elementBit(U32, U32) { return g_elementBit; }
void s_bypass(void) { s_call("bypass"); }
void s_stow(void) { s_call("stow"); }
void s_deploy(void) { s_call("deploy"); }
void s_pause(void) { s_call("pause"); }
void s_mask(BITMAP*) {}
// The up and down flags are written without a space between them: "arrows 266 01" means a width of
// 266, no up arrow and a down arrow.
void s_moreTab(BITMAP*, POINT*, U32 width, BOOLEAN bUp, BOOLEAN bDown, BOOLEAN, BOOLEAN) {
  s_call("arrows " + std::to_string(width) + " " + std::to_string(bUp) + std::to_string(bDown));
}
void s_notify(BITMAP*, const char* text) { s_call(std::string("notify ") + text); }
U32 s_xOrigin(void) { return 0; }
S64 s_now(struct timeval*) { return static_cast<S64>(g_now); }

// The table starts zeroed, so an entry not named here stays null. The mask, arrow and notification
// doubles draw nothing; the panel tests swap those three for the library's functions.
const UNIT_SEAMS s_doubles = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_register;
  s.U_KEYBOARD_bUnregisterKeys = s_unregister;
  s.U_VIEW_bRegisterLayer = s_layer;
  s.U_VIEW_bUnRegisterLayer = s_unlayer;
  s.L_SEMA_Signal = s_signal;
  s.L_TIMER_Start = s_timerStart;
  s.L_TIMER_Stop = s_timerStop;
  s.H_DISPLAY_vInitScreen = s_initScreen;
  s.H_DISPLAY_vPowerDown = s_powerDown;
  s.H_DISPLAY_vDisplayBitmap = s_displayBitmap;
  s.H_BACKLIGHT_vChangeIntensity = s_intensity;
  s.H_BACKLIGHT_vProcessRevisionBits = s_revision;
  s.H_BACKLIGHT_vSave = s_save;
  s.H_BACKLIGHT_vRestore = s_restore;
  s.H_BACKLIGHT_bChange = s_change;
  s.H_BACKLIGHT_vEnableDisableBacklight = s_enable;
  s.COLOR_vSetPOSPalette = s_pos;
  s.COLOR_vSetStandardPalette = s_standard;
  s.T_N_PING_vSonarStandbyMode = s_sonarStandby;
  s.S_TRANSDUCER_u32GetElementBit = s_elementBit;
  s.U_VECTRO_vSendHighSpeedBypassSetting = s_bypass;
  s.U_VECTRO_vStowMotor = s_stow;
  s.U_VECTRO_vDeployMotor = s_deploy;
  s.U_VECTRO_vPauseMotor = s_pause;
  s.T_MENU_vDrawMaskBackground = s_mask;
  s.T_MENU_vDrawMoreDownTab = s_moreTab;
  s.U_DIALOG_vDrawDialogGenericNotification = s_notify;
  s.T_INFO_u32XOrigin = s_xOrigin;
  s.lm_gettime = s_now;
  return s;
}();

// Counts exact matches of the whole line since the last clear(). A mistyped line gives 0, so an
// expectation of 0 is only as good as its spelling.
int s_count(const std::string& call) {
  std::lock_guard<std::mutex> lock(g_mutex);
  int n = 0;
  for (const auto& c : g_calls) n += c == call ? 1 : 0;
  return n;
}

class Display : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  }
  // The order matters. The store is set up first because starting the task publishes items into
  // it, and the doubles go in before the start so that its calls reach them. The final clear()
  // then drops those start calls, so a test counts only what it causes itself.
  void SetUp() override {
    H_DATABASE_vInit();
    T_DISPLAY_vReset();
    T_DISPLAY_vResetMenuDrawing();
    UNIT_vSetSeams(&s_doubles);
    T_DISPLAY_vSetRebuildHook(nullptr);
    g_elementBit = 0;
    g_now = 100000;
    T_DISPLAY_vStart();
    clear();
  }
  // The seams are taken out first because the derived fixture installs a table that is its own
  // member and dies with it. The bitmap exists only if the test called draw().
  void TearDown() override {
    UNIT_vSetSeams(nullptr);
    T_DISPLAY_vSetRebuildHook(nullptr);
    if (pBitmap != nullptr) G_BUFFERS_vFreeFullScreenBitmap(pBitmap);
  }
  static void clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_clicks.clear();
  }
  // Runs the message handler directly on the calling thread instead of posting to a mailbox, so
  // the effects are complete on return. The zeroed message is handed over and not touched here
  // again.
  static void send(CMD_ID cmd) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    message->Cmd = cmd;
    T_DISPLAY_vHandleMessage(message);
  }
  // The cursor argument counts for KEY_BIT_CURSOR; for other keys the default CURSOR_UP just fills
  // the field. The handler runs on the caller's thread, which lets the rebuild test block a key
  // press in a thread of its own.
  static void key(U32 bit, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    message->header.Cmd = CMD_ID_KEY_CHANGE;
    message->key = bit;
    message->state = state;
    message->cursor = cursor;
    T_DISPLAY_vHandleMessage(message);
  }
  // Sends only the notification and does not write the store. A test that needs the stored value
  // as well must update the item itself. The array type admits only ids of four characters and a
  // terminator.
  static void notice(const char (&id)[5], DB_DATA_TYPE value) {
    auto* message = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    message->Header.Cmd = CMD_ID_NEW_DATA;
    message->FourCharId = FCID(id);
    message->dbValue = value;
    message->bValid = TRUE;
    T_DISPLAY_vHandleMessage(message);
  }
  // SQCD must be TRUE, since POWER opens nothing without it outside the point of sale state. A
  // failed ASSERT leaves only this helper, not the test that called it.
  static void openMenu() {
    H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), TRUE, P_NORMAL);
    key(KEY_BIT_POWER, KEY_DOWN);
    ASSERT_TRUE(T_DISPLAY_shared().bMenuOpen);
  }
  // The bitmap is created on the first call and reused, so later frames are drawn over earlier
  // ones. That is enough for tests that look at state and recorded calls; pixel tests use a fresh
  // Frame.
  void draw() {
    if (pBitmap == nullptr) pBitmap = G_BUFFERS_pCreateFullScreenBitmap();
    ASSERT_NE(pBitmap, nullptr);
    T_DISPLAY_vDrawLayer(pBitmap, nullptr);
  }
  // Returns a copy taken under the menu mutex, so that rows, count, window and highlight belong to
  // one moment even when another thread draws.
  static DISPLAY_MENU_SHARED state() {
    std::lock_guard<std::mutex> lock(T_DISPLAY_menuMutex());
    return T_DISPLAY_shared();
  }
  static std::vector<SEMA> clicks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_clicks;
  }
  BITMAP* pBitmap = nullptr;
};

// The 4 in TDSP is the task's mailbox number, the same one that leads the "keys 4 ..." lines of
// the menu test. CSBM is read into a variable that starts as TRUE, so FALSE must come from the
// store.
TEST_F(Display, StartPublishesItsItems) {
  U32 u32 = 0;
  void* pointer = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TDSP"), &u32, nullptr, nullptr));
  EXPECT_EQ(u32, 4u);
  EXPECT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("DSFB"), &pointer, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SPAL"), &u32, nullptr, nullptr));
  EXPECT_EQ(u32, 1u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("MBMS"), &u32, nullptr, nullptr));
  EXPECT_EQ(u32, 0u);
  BOOLEAN b = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CSBM"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
}

// The backlight level is saved on the key press itself, before it is settled whether a menu opens.
TEST_F(Display, PowerWithoutQuickSetupClicksAndSavesButOpensNothing) {
  H_DATABASE_bUpdateValueBoolean(FCID("SQCD"), FALSE, P_NORMAL);
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_EQ(clicks(), std::vector<SEMA>{SEMA_KEYCLICK_GOOD});
  EXPECT_EQ(s_count("backlight save"), 1);
  EXPECT_EQ(s_count("layer 342 -1"), 0);
  EXPECT_FALSE(state().bMenuOpen);
}

// SQCD is not written here, so the state alone opens the menu. The keys are registered in three
// disjoint masks, the first without repeat and the other two with it: 65422 + 96 + 16 = 65534, the
// single mask that is released later.
TEST_F(Display, PowerInPointOfSaleOpensTheMenu) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_TRUE(state().bMenuOpen);
  EXPECT_EQ(s_count("layer 342 -1"), 1);
  EXPECT_EQ(s_count("keys 4 65422 3 0 11"), 1);
  EXPECT_EQ(s_count("keys 4 96 3 1 11"), 1);
  EXPECT_EQ(s_count("keys 4 16 3 1 11"), 1);
  BOOLEAN ckck = FALSE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CKCK"), &ckck, nullptr, nullptr));
  EXPECT_TRUE(ckck);
}

// The draw after opening is needed because the cursor keys move over the rows that a frame has
// built. Without a motor there are four rows, so three presses south reach index 3, the last.
// POWER away from the first row only goes home; on the first row it closes.
TEST_F(Display, PowerMovesTheHighlightHomeThenCloses) {
  openMenu();
  draw();
  for (int i = 0; i < 3; ++i) key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(state().u32Active, 3u);
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_EQ(state().u32Active, 0u);
  EXPECT_TRUE(state().bMenuOpen);
  clear();
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_FALSE(state().bMenuOpen);
  EXPECT_EQ(s_count("unkeys 65534"), 1);
  EXPECT_EQ(s_count("unlayer 342"), 1);
  EXPECT_EQ(s_count("backlight restore"), 1);
  // A backlight change inside the menu keeps the new level.
  openMenu();
  draw();
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);  // backlight row
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  // The highlight is on the backlight row, so EXIT is sent twice, as POWER was above. The record
  // is cleared between the two so that the count covers the closing press.
  key(KEY_BIT_EXIT, KEY_DOWN);
  clear();
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_FALSE(state().bMenuOpen);
  EXPECT_EQ(s_count("backlight restore"), 0);
}

// In standby a key must leave no trace at all, neither a click nor a recorded call, which is why
// both lists are checked for being empty. The second clear() comes before the waking POWER, so the
// release of mask 65534 counted at the end belongs to the waking and not to the menu closing.
TEST_F(Display, StandbyDropsKeysUntilPower) {
  openMenu();
  draw();
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);  // wraps to the last row: standby
  EXPECT_EQ(state().aItems[state().u32Active], PwrMnu_Standby);
  clear();
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSBM"), &b, nullptr, nullptr);
  EXPECT_TRUE(b);
  EXPECT_FALSE(state().bMenuOpen);
  EXPECT_EQ(s_count("backlight off"), 1);
  EXPECT_EQ(s_count("sonar standby on"), 1);
  clear();
  key(KEY_BIT_MENU, KEY_DOWN);
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  EXPECT_TRUE(clicks().empty());
  EXPECT_EQ(g_calls.size(), 0u);
  key(KEY_BIT_POWER, KEY_DOWN);
  EXPECT_EQ(clicks(), std::vector<SEMA>{SEMA_KEYCLICK_GOOD});
  H_DATABASE_bFetchBoolean(FCID("CSBM"), &b, nullptr, nullptr);
  EXPECT_FALSE(b);
  EXPECT_EQ(s_count("backlight on"), 1);
  EXPECT_EQ(s_count("sonar standby off"), 1);
  EXPECT_EQ(s_count("unkeys 65534"), 1);
}

// The steps are one sequence and each starts from the state the last one left, so they can't be
// reordered. Switching on cruise or high speed takes over from the other. IPCA going to 0 returns
// cruise to jog, but leaves high speed as it is.
TEST_F(Display, ComboStateFollowsTheMotorItems) {
  struct STEP {
    const char* id;
    U32 value;
    COMBO_BOX_STATE expected;
  };
  const std::vector<STEP> steps = {
      {"IPSL", 3, COMBO_STATE_JOG},     {"IPCA", 1, COMBO_STATE_CRUISE}, {"IPCA", 0, COMBO_STATE_JOG},
      {"IPHS", 1, COMBO_STATE_HSB},     {"IPCA", 1, COMBO_STATE_CRUISE}, {"IPHS", 1, COMBO_STATE_HSB},
      {"IPCA", 0, COMBO_STATE_HSB},     {"IPHS", 0, COMBO_STATE_JOG},    {"IPSL", 0xFFFF, COMBO_STATE_PROP},
  };
  for (const STEP& s : steps) {
    // The id is a plain pointer in the table, while notice() takes an array of five. The cast
    // holds only as long as each id in the table is a literal of exactly four characters.
    notice(*reinterpret_cast<const char(*)[5]>(s.id), DB_VALUE_U32(s.value));
    EXPECT_EQ(state().eComboBoxState, s.expected) << s.id << " " << s.value;
  }
}

// The items found missing must appear with the value 0, and the 99 in the variable shows that the
// fetch really wrote it. IPHS is 1 in the first half, yet the start state is prop: only IPCA leads
// to another one here. The store is kept for the second half, where IP30 at 1 turns version 2 into
// version 3.
TEST_F(Display, RunSystemCreatesMissingMotorItemsAndStartsInCruiseOrProp) {
  H_DATABASE_bUpdateValueU32(FCID("IPSL"), 2, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IPHS"), 1, P_NORMAL);
  send(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(state().eComboBoxState, COMBO_STATE_PROP);
  for (const char* id : {"IPJG", "IPPT", "IPNE", "IPPL", "IPMS", "IPMT", "IPCA", "IP30"}) {
    U32 value = 99;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(*reinterpret_cast<const char(*)[5]>(id)), &value, nullptr, nullptr)) << id;
    EXPECT_EQ(value, 0u) << id;
  }
  EXPECT_EQ(state().u32VectroVersion, 2u);
  T_DISPLAY_vReset();
  H_DATABASE_bUpdateValueU32(FCID("IPCA"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IP30"), 1, P_NORMAL);
  send(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(state().eComboBoxState, COMBO_STATE_CRUISE);
  EXPECT_EQ(state().u32VectroVersion, 3u);
}

// SBAK and SPAL are put back to 4 and 3 before each case, so 10 and 1 afterwards show that the
// state forced them, and 4 and 3 that normal run left them alone. The record is cleared after
// these writes and before the notice, so one palette call is expected per case.
TEST_F(Display, RunStateRules) {
  struct CASE {
    U32 state;
    U32 sbak, spal;
    const char* palette;
  };
  for (const CASE& c : {CASE{STATE_POINT_OF_SALE, 10, 1, "pos palette"}, CASE{STATE_INLINE_TEST, 10, 1, "standard palette"},
                        CASE{STATE_BURN_IN, 10, 1, "standard palette"}, CASE{STATE_NORMAL_RUN, 4, 3, "standard palette"}}) {
    H_DATABASE_bUpdateValueU32(FCID("SBAK"), 4, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SPAL"), 3, P_NORMAL);
    clear();
    notice("CCST", DB_VALUE_U32(c.state));
    U32 sbak = 0, spal = 0;
    H_DATABASE_bFetchU32(FCID("SBAK"), &sbak, nullptr, nullptr);
    H_DATABASE_bFetchU32(FCID("SPAL"), &spal, nullptr, nullptr);
    EXPECT_EQ(sbak, c.sbak) << c.state;
    EXPECT_EQ(spal, c.spal) << c.state;
    EXPECT_EQ(s_count(c.palette), 1) << c.state;
  }
  clear();
  // The store still holds 4 from the last case and the notice carries 7, so the 10 that follows
  // the revision call comes from neither of them.
  notice("SBAK", DB_VALUE_U32(7));
  notice("CREV", DB_VALUE_U32(2));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"intensity 7", "revision 2", "intensity 10"}));
}

TEST_F(Display, FloatSteppers) {
  struct CASE {
    float start;
    bool up;
    float written;
    bool moved;
  };
  // Thrust moves on a grid of 0.5 from 0 to 10. A value between two steps first drops to the one
  // below: 3.2 counts as 3.0, which gives 3.5 up and 2.5 down, and 9.8 counts as 9.5, which gives
  // 10.0. At a limit the value stays and the result is FALSE.
  const std::vector<CASE> cases = {
      {9.8f, true, 10.0f, true}, {10.0f, true, 10.0f, false}, {0.0f, false, 0.0f, false},
      {0.5f, false, 0.0f, true}, {3.2f, true, 3.5f, true},    {3.2f, false, 2.5f, true},
  };
  for (const CASE& c : cases) {
    H_DATABASE_bUpdateValueFloat(FCID("IPPT"), c.start, P_NORMAL);
    const BOOLEAN moved = c.up ? T_DISPLAY_bIncrementFloatSlider(FCID("IPPT"), s_aThrustLimits)
                               : T_DISPLAY_bDecrementFloatSlider(FCID("IPPT"), s_aThrustLimits);
    float value = -1;
    H_DATABASE_bFetchFloat(FCID("IPPT"), &value, nullptr, nullptr);
    EXPECT_FLOAT_EQ(value, c.written) << c.start << (c.up ? " up" : " down");
    EXPECT_EQ(moved != FALSE, c.moved) << c.start;
  }
  // Cruise target in knots: the first limits row (0 to 9.9 by 0.1) whatever the unit.
  H_DATABASE_bUpdateValueU32(FCID("SUSP"), U_KNOTS, P_NORMAL);
  // The store keeps the speed in internal units, so the test converts on the way in and out and
  // allows 1e-4 for rounding in float. 9.85 knots counts as 9.8 and steps to 9.9, the maximum,
  // where the next step is refused.
  H_DATABASE_bUpdateValueFloat(FCID("IPCT"), static_cast<float>(dConvertToInternal(9.85, D_SPEED, U_KNOTS)), P_NORMAL);
  EXPECT_TRUE(T_DISPLAY_bIncrementFloatSlider(FCID("IPCT"), s_aCruiseLimits));
  float internal = 0;
  H_DATABASE_bFetchFloat(FCID("IPCT"), &internal, nullptr, nullptr);
  EXPECT_NEAR(dConvertFromInternal(internal, D_SPEED, U_KNOTS), 9.9, 1e-4);
  EXPECT_FALSE(T_DISPLAY_bIncrementFloatSlider(FCID("IPCT"), s_aCruiseLimits));
  H_DATABASE_bUpdateValueFloat(FCID("IPCT"), static_cast<float>(dConvertToInternal(0.1, D_SPEED, U_KNOTS)), P_NORMAL);
  EXPECT_TRUE(T_DISPLAY_bDecrementFloatSlider(FCID("IPCT"), s_aCruiseLimits));
  H_DATABASE_bFetchFloat(FCID("IPCT"), &internal, nullptr, nullptr);
  EXPECT_NEAR(dConvertFromInternal(internal, D_SPEED, U_KNOTS), 0.0, 1e-4);
  // The combo action clicks by the result.
  H_DATABASE_bUpdateValueFloat(FCID("IPPT"), 9.8f, P_NORMAL);
  // The first call takes 9.8 to 10.0 and gives the good click; the second finds the maximum and
  // gives the bad one. The direct stepper calls above make no click, so the list holds just these
  // two.
  T_DISPLAY_vIncrementValue();
  T_DISPLAY_vIncrementValue();
  EXPECT_EQ(clicks(), (std::vector<SEMA>{SEMA_KEYCLICK_GOOD, SEMA_KEYCLICK_BAD}));
}

// The two notices make the combo the top row, so a short press shows as a thrust step. Held for
// 600 the key sends the bypass and leaves 2.0 alone; held for 300 it steps to 2.5 and sends none.
// The bypass count is not cleared between the presses, so it runs 1, 1, 2.
TEST_F(Display, ZoomInHeldLongSendsTheBypassShortRunsTheTopAction) {
  notice("IPNE", DB_VALUE_U32(1));
  notice("IP30", DB_VALUE_U32(1));
  openMenu();
  draw();
  ASSERT_EQ(state().aItems[0], PwrMnu_Prop_Combo);
  H_DATABASE_bUpdateValueFloat(FCID("IPPT"), 2.0f, P_NORMAL);
  clear();
  key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 600;
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(s_count("bypass"), 1);
  float thrust = 0;
  H_DATABASE_bFetchFloat(FCID("IPPT"), &thrust, nullptr, nullptr);
  EXPECT_FLOAT_EQ(thrust, 2.0f);
  key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 300;
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(s_count("bypass"), 1);
  H_DATABASE_bFetchFloat(FCID("IPPT"), &thrust, nullptr, nullptr);
  EXPECT_FLOAT_EQ(thrust, 2.5f);
  // A long press seen by a frame first is sent once, by the frame.
  key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 700;
  draw();
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(s_count("bypass"), 2);
}

TEST_F(Display, SecondOwnerOfTheMailboxItemIsFatal) {
  // The fatal path ends the process, so it needs a child. The 9 at the highest priority stands for
  // another owner of the item. _exit(0) is reached only if the start returns, so it can't be taken
  // for the expected status 10. The text must match the message letter for letter, spelling
  // included.
  const ChildResult r = TEST_RunInChild([] {
    H_DATABASE_bUpdateEverythingU32(FCID("TDSP"), 9, P_HIGHEST, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_DISPLAY_vStart();
    _exit(0);
  });
  EXPECT_EQ(r.status, 10);
  EXPECT_NE(r.out.find("Somebody else registered the Display Task Maibox"), std::string::npos) << r.out;
}

// ---- the menu rows and window

TEST(PowerMenuRows, RowsByMotorAndSonarState) {
  // The inputs are filled by position. As the cases show, the first brings the prop rows, 3 in the
  // second adds the combo, TRUE in the third drops the thrust row, and the last adds the bow row.
  // The stow, deploy and pause rows need both a fitting state and the Ostrane motor type.
  struct CASE {
    POWER_MENU_INPUTS in;
    std::vector<U32> rows;
  };
  const std::vector<U32> tail = {PwrMnu_Sonar_Control, PwrMnu_Backlight_Adj, PwrMnu_Contrast_Adj, PwrMnu_Standby};
  // Builds the expected list from the motor rows and the common tail. The tail is copied without
  // its last entry so that the bow row can go in before standby, which stays last in every case.
  auto with = [&](std::vector<U32> head, bool bow = false) {
    head.insert(head.end(), tail.begin(), tail.end() - 1);
    if (bow) head.push_back(PwrMnu_BowMounted_Adj);
    head.push_back(PwrMnu_Standby);
    return head;
  };
  const std::vector<CASE> cases = {
      {{FALSE, 2, FALSE, NG_UNKNOWN, 0, FALSE}, with({})},
      {{FALSE, 2, FALSE, NG_UNKNOWN, 0, TRUE}, with({}, true)},
      {{TRUE, 2, FALSE, NG_UNKNOWN, 0, FALSE}, with({PwrMnu_Prop_Control, PwrMnu_Prop_Thrust, PwrMnu_Cruise_Control})},
      {{TRUE, 2, TRUE, NG_UNKNOWN, 0, FALSE}, with({PwrMnu_Prop_Control, PwrMnu_Cruise_Control})},
      {{TRUE, 3, FALSE, NG_UNKNOWN, 0, FALSE}, with({PwrMnu_Prop_Combo, PwrMnu_Prop_Control, PwrMnu_Cruise_Control})},
      {{FALSE, 2, FALSE, NG_PAUSED, QZ_MT_OSTRANE, FALSE}, with({PwrMnu_Motor_Stow, PwrMnu_Motor_Deploy})},
      {{FALSE, 2, FALSE, NG_DEPLOYING, QZ_MT_OSTRANE, FALSE}, with({PwrMnu_Motor_Pause})},
      {{FALSE, 2, FALSE, NG_STOWED, QZ_MT_OSTRANE, FALSE}, with({PwrMnu_Motor_Deploy})},
      {{FALSE, 2, FALSE, NG_STATE_6, QZ_MT_OSTRANE, FALSE}, with({})},
      {{TRUE, 3, FALSE, NG_DEPLOYED, QZ_MT_OSTRANE, TRUE},
       with({PwrMnu_Prop_Combo, PwrMnu_Prop_Control, PwrMnu_Prop_Trim, PwrMnu_Motor_Stow, PwrMnu_Cruise_Control}, true)},
      {{FALSE, 2, FALSE, NG_PAUSED, 1, FALSE}, with({})},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The function fills the caller's array and returns how many entries it used; only those are
    // compared. The array has room for PwrMnu_Last_Item rows.
    U32 rows[PwrMnu_Last_Item] = {};
    const U32 n = T_DISPLAY_u32BuildMenuRows(cases[i].in, rows);
    EXPECT_EQ(std::vector<U32>(rows, rows + n), cases[i].rows) << "case " << i;
  }
}

TEST(PowerMenuRows, WindowPanelAndTexts) {
  // The arguments are the row count, the first row shown and a flag. The result is what remains
  // from the first row on, capped at 8, or at 6 with the flag: 11 rows from row 5 leave 6, and 5
  // rows from row 5 leave none.
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(11, 0, FALSE), 8u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(11, 5, FALSE), 6u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(4, 0, FALSE), 4u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(11, 0, TRUE), 6u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(11, 2, TRUE), 6u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(5, 4, FALSE), 1u);
  EXPECT_EQ(T_DISPLAY_u32VisibleRows(5, 5, FALSE), 0u);
  // Where the texts decide, the width is the fourth argument plus 4 and the first plus 14: 20 + 4
  // and 300 + 14 give 338. In the first case the same sum is only 24 + 54 = 78, and the panel
  // keeps 266.
  EXPECT_EQ(T_DISPLAY_u32PanelWidth(40, 80, 16, 20, 18, 50), 266u);
  EXPECT_EQ(T_DISPLAY_u32PanelWidth(300, 80, 16, 20, 18, 50), 338u);  // V + L = 24 + 314
  EXPECT_EQ(T_DISPLAY_u32PanelWidth(100, 80, 16, 200, 18, 50), 204u + 114u);
  // Both expectations come to 371: with an x origin of 160, half of it, 80, is added to 291.
  EXPECT_EQ(T_DISPLAY_s32PanelLeft(0, 266), 371);
  EXPECT_EQ(T_DISPLAY_s32PanelLeft(160, 266), 80 + 291);
  char text[32];
  T_DISPLAY_vBacklightText(0, FALSE, text, sizeof text);
  EXPECT_STREQ(text, "Dim");
  T_DISPLAY_vBacklightText(5, FALSE, text, sizeof text);
  EXPECT_STREQ(text, " 5");
  T_DISPLAY_vBacklightText(10, FALSE, text, sizeof text);
  EXPECT_STREQ(text, "10");
}

TEST_F(Display, FrameOfNineRowsShowsEightAndTheDownArrow) {
  notice("IPNE", DB_VALUE_U32(1));
  notice("IP30", DB_VALUE_U32(1));
  notice("IPMT", DB_VALUE_U32(QZ_MT_OSTRANE));
  notice("IPMS", DB_VALUE_U32(NG_DEPLOYED));
  notice("IPCA", DB_VALUE_U32(0));
  H_DATABASE_bUpdateValueBoolean(FCID("YBMT"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YMSS"), 1, P_NORMAL);
  g_elementBit = 8;
  // Protocol 2 without cruise, a deployed Ostrane and the 360 row: nine rows, no combo.
  notice("IP30", DB_VALUE_U32(0));
  openMenu();
  clear();
  draw();
  const DISPLAY_MENU_SHARED s = state();
  // Nine rows from row 0 leave room for eight, so the bottom index is 0 + 8 - 1 = 7. The ninth row
  // lies below the window, which is why only the down flag is set in the arrows line.
  EXPECT_EQ(s.u32Count, 9u);
  EXPECT_EQ(s.u32Top, 0u);
  EXPECT_EQ(s.u32Bottom, 7u);
  EXPECT_EQ(s_count("arrows 266 01"), 1);
  EXPECT_EQ(s_count("notify Press and hold POWER to turn unit Off"), 1);
}

// The open menu names itself to the host's menu dump (it takes the keys ahead of every other
// screen): the highlighted row and its value as the row shows them; nothing while it is closed.
TEST_F(Display, TheOpenMenuNamesItsHighlightedRowAndValueToTheMenuDump) {
  std::string kind, title, row, value;
  EXPECT_FALSE(T_DISPLAY_bShownScreen(&kind, &title, &row, &value));
  H_DATABASE_bUpdateValueU32(FCID("SBAK"), 7, P_NORMAL);
  openMenu();
  draw();
  std::vector<std::pair<std::string, std::string>> seen;
  // The four presses visit each row of the menu without a motor, and the last one wraps back to
  // the first row. That is why a single press north further down lands on standby.
  for (int press = 0; press < 4; press++) {
    ASSERT_TRUE(T_DISPLAY_bShownScreen(&kind, &title, &row, &value));
    EXPECT_EQ(kind, "power");
    EXPECT_EQ(title, "");
    seen.emplace_back(row, value);
    key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
    draw();
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"Sonar", "Off"}, {"Light", "7"}, {"Night Mode", "Off"}, {"Standby", ""}}));
  // Night mode on reads "On"; the backlight at its lowest "Dim".
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);  // standby
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);  // night mode
  draw();
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  draw();
  ASSERT_TRUE(T_DISPLAY_bShownScreen(&kind, &title, &row, &value));
  EXPECT_EQ(row + "=" + value, "Night Mode=On");
  // Written after the frame that followed the night mode change. The backlight double only records
  // its calls, so this 0 is still in the store when the Light row is read.
  H_DATABASE_bUpdateValueU32(FCID("SBAK"), 0, P_NORMAL);
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
  draw();
  ASSERT_TRUE(T_DISPLAY_bShownScreen(&kind, &title, &row, &value));
  EXPECT_EQ(row + "=" + value, "Light=Dim");
  key(KEY_BIT_EXIT, KEY_DOWN);
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_FALSE(T_DISPLAY_bShownScreen(&kind, &title, &row, &value));
}

// The first frame only takes note of the palette; a later frame that finds another one adjusts the
// backlight. It does so in two relative steps, 10 down and then up to the wanted level: 6 for
// palette 3 and 10 for palette 1. With levels from 0 to 10, the first step reaches the bottom from
// anywhere. The flag checked at the end is what makes closing the menu keep the new level.
TEST_F(Display, NightModeChangeSetsTheBacklightAtTheNextFrame) {
  openMenu();
  draw();
  EXPECT_EQ(s_count("backlight change -10"), 0);
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 3, P_NORMAL);
  draw();
  EXPECT_EQ(s_count("backlight change -10"), 1);
  EXPECT_EQ(s_count("backlight change 6"), 1);
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, P_NORMAL);
  draw();
  EXPECT_EQ(s_count("backlight change -10"), 2);
  EXPECT_EQ(s_count("backlight change 10"), 1);
  EXPECT_TRUE(state().bBacklightChanged);
}

// The key handler never acts on a row list the draw callback is rebuilding.
std::mutex g_hookMutex;
std::condition_variable g_hookCv;
// Both flags are read and written under g_hookMutex. g_inHook tells the test that the rebuild has
// begun, and g_release lets it go on.
bool g_inHook = false;
bool g_release = false;
// Runs inside the draw callback, on the drawing thread, and holds it in the middle of the rebuild.
// The wait has no time limit, so g_release must be set before the drawing thread is joined. The
// predicate makes it ignore spurious wake-ups.
void s_pauseHook(void) {
  std::unique_lock<std::mutex> lock(g_hookMutex);
  g_inHook = true;
  g_hookCv.notify_all();
  g_hookCv.wait(lock, [] { return g_release; });
}

// The first frame puts sonar in row 0, and the two notices mean that the next rebuild puts stow
// there. A key pressed while that rebuild is held must wait and then act on stow. SSEN starts at
// 0, so a change to it would show that the old row was used.
TEST_F(Display, KeyDuringARebuildActsOnTheRebuiltRow) {
  openMenu();
  draw();
  ASSERT_EQ(state().aItems[0], PwrMnu_Sonar_Control);
  H_DATABASE_bUpdateValueU32(FCID("SSEN"), 0, P_NORMAL);
  // The motor becomes a paused Ostrane: row 0 will be stow.
  notice("IPMT", DB_VALUE_U32(QZ_MT_OSTRANE));
  notice("IPMS", DB_VALUE_U32(NG_PAUSED));
  // The flags are globals and keep their values from an earlier run, so they are reset before the
  // hook goes in. The hook is installed only after the first draw, which would otherwise be held
  // as well.
  g_inHook = false;
  g_release = false;
  T_DISPLAY_vSetRebuildHook(s_pauseHook);
  std::thread drawer([this] { draw(); });
  {
    std::unique_lock<std::mutex> lock(g_hookMutex);
    ASSERT_TRUE(g_hookCv.wait_for(lock, std::chrono::seconds(5), [] { return g_inHook; }));
  }
  std::atomic<bool> handled{false};
  std::thread handler([&] {
    TEST_vNameThread("key handler");
    key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
    handled = true;
  });
  // Looking at handled alone would prove little, since the thread might not have started yet.
  // Finding it asleep under the name it gave itself shows that it got as far as a wait.
  EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("key handler"); }));
  EXPECT_FALSE(handled.load()) << "the handler waits for the rebuild";
  EXPECT_EQ(s_count("stow"), 0);
  {
    // Set under the mutex so that the change can't fall between the hook's check of the flag and
    // its wait, where the notification would be lost.
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_release = true;
  }
  g_hookCv.notify_all();
  // Both threads are joined before the results are read and before the hook is removed, so nothing
  // is still using either.
  drawer.join();
  handler.join();
  T_DISPLAY_vSetRebuildHook(nullptr);
  EXPECT_EQ(s_count("stow"), 1);
  U32 sonar = 9;
  H_DATABASE_bFetchU32(FCID("SSEN"), &sonar, nullptr, nullptr);
  EXPECT_EQ(sonar, 0u) << "the old row 0 (sonar) was not acted on";
}

// The highlight is put on the last row, and then the motor rows go away. If the next frame did not
// pull it back, the index n - 1 would point past the shorter list, and the next key would act on a
// row that is not there.
TEST_F(Display, HighlightStaysInsideTheListWhenRowsDisappear) {
  notice("IPNE", DB_VALUE_U32(1));
  openMenu();
  draw();
  const U32 n = state().u32Count;
  key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
  EXPECT_EQ(state().u32Active, n - 1);
  notice("IPNE", DB_VALUE_U32(0));
  draw();
  const DISPLAY_MENU_SHARED s = state();
  EXPECT_LT(s.u32Active, s.u32Count);
  EXPECT_LE(s.u32Top, s.u32Active);
  EXPECT_LT(s.u32Bottom, s.u32Count);
}

// ---- the panel drawn with the menu library's own mask, scroll arrows and notification

using Frame = TestFrame;

constexpr COLOR BACKGROUND = 0x1111;

// The recording doubles, but the menu library's mask, scroll arrows and notification.
UNIT_SEAMS s_libraryDrawing(void) {
  // Works on a copy, so the shared table keeps its recording versions for the other tests. The x
  // origin double stays in place and returns 0, which the fixed pixel columns rely on.
  UNIT_SEAMS seams = s_doubles;
  seams.T_MENU_vDrawMaskBackground = T_MENU_vDrawMaskBackground;
  seams.T_MENU_vDrawMoreDownTab = T_MENU_vDrawMoreDownTab;
  seams.U_DIALOG_vDrawDialogGenericNotification = U_DIALOG_vDrawDialogGenericNotification;
  return seams;
}

// What the library draws alone over the background: the notification with the hint.
Frame s_hintAlone(void) {
  Frame f(BACKGROUND);
  U_DIALOG_vDrawDialogGenericNotification(&f.bmp, "Press and hold POWER to turn unit Off");
  return f;
}

// Repeats the display set-up with real drawing in place of the three drawing doubles, so that
// tests can compare pixels. The base set-up runs first and installs the recording table, which is
// then replaced by the fixture's own.
class DisplayPanel : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    // A colour table of distinct entries, none of them the background.
    for (U32 e = 0; e < COLOR_TABLE_SIZE; e++) {
      // Entry 17 becomes 4274 and entry 18 becomes 4525, so the background, 0x1111 or 4369, falls
      // between two entries. A change to the factor or the offset must keep that gap, or drawn
      // pixels could pass for untouched ones.
      const COLOR c = static_cast<COLOR>(e * 251u + 7u);
      COLOR_vSetColorTableSection(e, 1, &c);
    }
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    // Held in a member so that the table lives as long as the test; the base TearDown takes it out
    // before the fixture is destroyed.
    seams = s_libraryDrawing();
    UNIT_vSetSeams(&seams);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 20, P_NORMAL);
  }
  // A fresh data store and display task, for one more case of a table.
  void restart(S32 view) {
    // The same order as in SetUp, but the seams and the colour table stay as they are, and the
    // recorded calls are not cleared. The element bit goes back to 0 because nineRows() leaves it
    // at 8.
    H_DATABASE_vInit();
    T_DISPLAY_vReset();
    T_DISPLAY_vResetMenuDrawing();
    T_DISPLAY_vStart();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    g_elementBit = 0;
  }
  // Nine rows without the combo: protocol 2 without cruise, a deployed Ostrane and the 360 row.
  void nineRows() {
    notice("IPNE", DB_VALUE_U32(1));
    notice("IP30", DB_VALUE_U32(0));
    notice("IPMT", DB_VALUE_U32(QZ_MT_OSTRANE));
    notice("IPMS", DB_VALUE_U32(NG_DEPLOYED));
    notice("IPCA", DB_VALUE_U32(0));
    H_DATABASE_bUpdateValueBoolean(FCID("YBMT"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("YMSS"), 1, P_NORMAL);
    g_elementBit = 8;
  }
  void drawInto(Frame& f) { T_DISPLAY_vDrawLayer(&f.bmp, nullptr); }
  UNIT_SEAMS seams{};
};

// In language 24 the panel measures and draws its texts in their 16-bit form (the widest level
// "10" was measured as 8-bit text read as 16-bit, past its end).
TEST_F(DisplayPanel, ASixteenBitPanelIsDrawn) {
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  openMenu();
  Frame f(BACKGROUND);
  drawInto(f);
  EXPECT_GT(f.differ(Frame(BACKGROUND), 0, 200, 1023, 599), 0u);
}

TEST_F(DisplayPanel, EnglishPanelWithoutReadoutColumnIs266WideFrom371) {
  openMenu();
  Frame f(BACKGROUND);
  drawInto(f);
  // No motor: four rows from the top, 216 pixels; the border in entry 32 on both sides.
  const COLOR border = U_MENU_Color(32);
  for (S32 y : {384, 400, 500, 599}) {
    EXPECT_EQ(f.at(370, y), BACKGROUND) << y;
    EXPECT_EQ(f.at(637, y), BACKGROUND) << y;
  }
  for (S32 y : {400, 500}) {
    EXPECT_EQ(f.at(371, y), border) << y;
    EXPECT_EQ(f.at(636, y), border) << y;
  }
  // The last row's separator (entry 238) on the panel's lowest line.
  for (S32 x : {371, 500, 636}) EXPECT_EQ(f.at(x, 384), U_MENU_Color(238)) << x;
  EXPECT_EQ(f.at(500, 383), BACKGROUND);
  // The first row highlighted: three nested frames in entry 241 from row 546 up.
  const COLOR amber = U_MENU_Color(241);
  // y grows upwards and a row is 54 pixels high, so the top row covers 546 to 599. Frame k lies k
  // pixels further in on each side, which the two lower corners and one point of the lower edge
  // check.
  for (S32 k = 0; k < 3; k++) {
    EXPECT_EQ(f.at(371 + k, 546 + k), amber) << k;
    EXPECT_EQ(f.at(636 - k, 546 + k), amber) << k;
    EXPECT_EQ(f.at(380, 546 + k), amber) << k;
  }
  // No rows outside the window: no arrow strip, and under the panel only the hint.
  const Frame hint = s_hintAlone();
  EXPECT_EQ(f.differ(hint, 0, 0, 1023, 383), 0u);
}

TEST_F(DisplayPanel, ScrollArrowsAreTheLibrarysFooterInAStripUnderThePanel) {
  struct CASE {
    const char* what;
    U32 cursorNorth;  // CURSOR_NORTH from the first row wraps to the last
    const ICON* footer;
  };
  for (const CASE& c : {CASE{"window at the top: down only", 0, &Yv_Torva_Footer_Down},
                        CASE{"window at the bottom: up only", 1, &Yv_Torva_Footer_Up}}) {
    SCOPED_TRACE(c.what);
    restart(20);
    nineRows();
    openMenu();
    Frame first(BACKGROUND);
    drawInto(first);  // the rows the cursor keys move over
    for (U32 k = 0; k < c.cursorNorth; k++) key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
    Frame f(BACKGROUND);
    drawInto(f);
    const DISPLAY_MENU_SHARED s = state();
    ASSERT_EQ(s.u32Count, 9u);
    ASSERT_EQ(s.u32Bottom - s.u32Top, 7u) << "eight rows shown";
    // Eight rows: 432 pixels from the top; the strip of 24 under them, framed as the panel.
    const S32 left = 371, right = 636, strip = 600 - 432 - 24;
    EXPECT_EQ(f.at(left, strip), U_MENU_Color(32));
    EXPECT_EQ(f.at(right, strip + 12), U_MENU_Color(32));
    EXPECT_EQ(f.at(left + 1, strip + 1), U_MENU_Color(237));
    EXPECT_EQ(f.at(left - 1, strip), BACKGROUND);
    // The footer icon centred in the strip, as the library draws it there.
    Frame expected = f;
    // The expected picture starts as a copy of the drawn frame, and its strip is painted anew
    // inside the border: 264 by 22 is 266 by 24 less one pixel on each side. Only that inner area
    // is compared, so the copied rest has no say in the result.
    POINT fill = {left + 1, strip + 1};
    G_BOX_vDrawFilled(&expected.bmp, U_MENU_Color(237), &fill, 264, 22);
    POINT icon = {left + static_cast<S32>((266 - G_ICON_u32GetWidth(c.footer)) / 2),
                  strip + static_cast<S32>((24 - G_ICON_u32GetHeight(c.footer)) / 2)};
    G_ICON_vPut(&expected.bmp, c.footer, &icon);
    EXPECT_EQ(f.differ(expected, left + 1, strip + 1, right - 1, strip + 22), 0u);
    EXPECT_GT(f.differ(Frame(BACKGROUND), left + 1, strip + 1, right - 1, strip + 22), 0u);
    // Under the strip only the hint.
    EXPECT_EQ(f.differ(s_hintAlone(), 0, 0, 1023, strip - 1), 0u);
  }
}

TEST_F(DisplayPanel, MaskOfTheMenusIsDrawnOverTheDiagnosticViewsOnly) {
  // The readout column stays out of it: the x origin double says 0 in every view.
  struct CASE {
    S32 view;
    bool masked;
  };
  for (const CASE& c : {CASE{20, false}, CASE{151, true}, CASE{153, true}}) {
    SCOPED_TRACE(c.view);
    restart(c.view);
    openMenu();
    Frame f(BACKGROUND);
    drawInto(f);
    Frame mask(BACKGROUND);
    const POINT origin = {0, 0};
    G_ICON_vPut(&mask.bmp, &Yv_Torva_10_Mask, &origin);
    // Without this check a mask that left the area blank would make the masked and unmasked cases
    // look alike, and the comparison below would pass for both.
    ASSERT_GT(mask.differ(Frame(BACKGROUND), 0, 200, 360, 599), 0u) << "the mask covers the left of the screen";
    // Left of the panel and above the notification: the mask, or the view untouched.
    EXPECT_EQ(f.differ(c.masked ? mask : Frame(BACKGROUND), 0, 200, 360, 599), 0u);
  }
}

TEST(PowerMenuTexts, BacklightValueByLanguageWidth) {
  // This test has no fixture, so it sets up the services and an empty store itself before it
  // writes the language item.
  TEST_vServiceInit();
  H_DATABASE_vInit();
  // The item is written before the update call, which makes the text module take up the new
  // language.
  auto language = [](U32 id) {
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), id, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    U_WSTRING_vUpdateCurrentLanguage();
  };
  struct CASE {
    U32 level;
    BOOLEAN bUnicode;
    std::vector<char> bytes;  // up to and with the terminator
  };
  const std::vector<CASE> cases = {
      {0, FALSE, {'D', 'i', 'm', 0}},
      {5, FALSE, {' ', '5', 0}},
      {10, FALSE, {'1', '0', 0}},
      // 16-bit languages: level + 1, two bytes a character, high byte first, two zero bytes.
      {0, TRUE, {0, ' ', 0, '1', 0, 0}},
      {5, TRUE, {0, ' ', 0, '6', 0, 0}},
      {10, TRUE, {0, '1', 0, '1', 0, 0}},
  };
  for (const CASE& c : cases) {
    language(c.bUnicode ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH);
    char text[32];
    // Filled with a byte that is not zero, so that a missing terminator shows in the comparison
    // and can't be hidden by a zero left in the buffer from before.
    memset(text, 0x55, sizeof text);
    T_DISPLAY_vBacklightText(c.level, c.bUnicode, text, sizeof text);
    EXPECT_EQ(std::vector<char>(text, text + c.bytes.size()), c.bytes) << c.level << " " << int(c.bUnicode);
  }
  // The language outlives this test, so English is put back for whatever runs next in the same
  // process.
  language(LANGUAGE_ENGLISH);
}

}  // namespace
