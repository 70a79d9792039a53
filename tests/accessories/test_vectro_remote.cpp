// The on-screen motor remote: its task (the per-view settings, the hot-menu switch, showing and
// closing the panel, the keys) and its panel (list, combined control, keys, slider steps,
// drawing into a test bitmap). The view task, the keyboard and the clock are recording doubles;
// the menu registrations are read from the menu task's mailbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_remote.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "support/gmsg_testing.h"
#include "support/nav_task_doubles.h"
#include "support/ui_canvas.h"
#include "support/vectro_doubles.h"

using namespace vectro_remote;

namespace {

std::vector<std::string> g_calls;
int g_good = 0, g_bad = 0;
U64 g_now = 1000;
U32 g_held = 0;  // the key bit held on the keypad

std::string Fmt(const char* f, long a = 0, long b = 0, long c = 0) {
  char buf[160];
  snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

// The remote's neighbours, over the motor link's doubles.
ACCESSORIES_SEAMS s_vDoubles(void) {
  ACCESSORIES_SEAMS d = TEST_VECTRO_Doubles();
  d.U_VIEW_bRegisterLayerSplit = [](DRAW_FUNCTION*, LAYER_ID layer, LAYER_ID view, U32, FOURCHARID, BOOLEAN,
                                    DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE, SPLIT_WINDOW_TYPE pane,
                                    FOURCHARID) -> BOOLEAN {
    g_calls.push_back(Fmt("layer+ %ld view %ld pane %ld", layer, view, pane));
    return TRUE;
  };
  d.U_VIEW_bUnRegisterLayerSplit = [](LAYER_ID layer, SPLIT_WINDOW_TYPE pane) -> BOOLEAN {
    g_calls.push_back(Fmt("layer- %ld pane %ld", layer, pane));
    return TRUE;
  };
  d.U_KEYBOARD_bRegisterKeys = [](MBOX, U32 keys, KEY_STATE, BOOLEAN repeat, BOOLEAN, CURSOR_MODE mode,
                                  KEY_USAGE) -> BOOLEAN {
    g_calls.push_back(Fmt("keys+ 0x%lx repeat %ld mode %ld", keys, repeat, mode));
    return TRUE;
  };
  d.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32 keys) -> BOOLEAN {
    g_calls.push_back(Fmt("keys- 0x%lx", keys));
    return TRUE;
  };
  d.T_VIEW_vVectroVirtualRemoteView = [](BOOLEAN b) { g_calls.push_back(Fmt("remote view %ld", b)); };
  d.T_N_HISTORY_vSetVectroRemoteView = [](BOOLEAN b) { g_calls.push_back(Fmt("history %ld", b)); };
  d.T_VIEW_vResetSplitControls = [](LAYER_ID v, BOOLEAN split, FOURCHARID) {
    g_calls.push_back(Fmt("split controls %ld %ld", v, split));
  };
  d.L_SEMA_Signal = [](SEMA s) -> ERC {
    if (s == SEMA_KEYCLICK_GOOD) g_good++;
    if (s == SEMA_KEYCLICK_BAD) g_bad++;
    return 0;
  };
  d.lm_gettime = [](struct timeval*) -> S64 { return static_cast<S64>(g_now); };
  d.H_KEYBOARD_bIsHeld = [](HKEY_ID key) -> BOOLEAN {
    return (key == HKEY_ZOOM_IN && g_held == KEY_BIT_ZOOM_IN) || (key == HKEY_ZOOM_OUT && g_held == KEY_BIT_ZOOM_OUT)
               ? TRUE
               : FALSE;
  };
  return d;
}
ACCESSORIES_SEAMS s_doubles{};

// The high-speed bypass toggles the panel sent to the motor link.
int Bypasses(void) {
  int n = 0;
  for (const VECTRO_POSTED& p : TEST_VECTRO_Posted()) {
    if (p.u32Cmd == CMD_ID_VECTRO && p.request.eVectroCmd == QZ_CMD_SEND_CMD_ONEPARAM &&
        p.request.u32ItemIndex == QZ_CMD_TOGGLE_HSB)
      n++;
  }
  return n;
}

class VectroRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    g_calls.clear();
    g_good = g_bad = 0;
    g_held = 0;
    TEST_VECTRO_vInstallDoubles();
    T_VECTRO_vReset();
    s_doubles = s_vDoubles();
    ACCESSORIES_vSetSeams(&s_doubles);
    T_VECTRO_REMOTE_vReset();
    NAV_TASK_DOUBLES_vWatchMenus();
    for (const char* id : {"IPVR", "IPUF", "IPNE", "IPPL", "IPMS", "IPMT", "IPHS", "IPCA", "IPJG", "CMNU"}) Set(id, 0);
    Set("IPSL", 0xFFFF);
    SetF("IPPT", 7.0f);
    Set("CVAS", 1);
    SetS("CVEW", 21);
    for (const char* id : {"SO01", "SO02", "SO03", "SO04", "SO05", "SO06", "SO07", "SO08", "SO09", "SO10", "SO11", "SO12",
                           "SO13", "SO14"}) {
      Set(id, 0);
    }
    Drain();
  }
  void TearDown() override {
    Drain();
    ACCESSORIES_vSetSeams(nullptr);
    TEST_VECTRO_vRemoveDoubles();
  }
  static FOURCHARID Id(const char* p) {
    return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
           static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
  }
  static void Set(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void SetS(const char* id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(Id(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void SetF(const char* id, float v) {
    H_DATABASE_bUpdateEverythingFloat(Id(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static U32 U(const char* id) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(Id(id), &v, nullptr, nullptr);
    return v;
  }
  static float F(const char* id) {
    float v = -1.0f;
    H_DATABASE_bFetchFloat(Id(id), &v, nullptr, nullptr);
    return v;
  }
  static void Drain() {
    while (void* m = L_MBOX_Receive(M_VECTRO_REMOTE)) T_VECTRO_REMOTE_vHandleMessage(m);
  }
  static std::vector<std::string> Menus() { return NAV_TASK_DOUBLES_Menus(); }
  static int Count(const std::vector<std::string>& v, const std::string& prefix) {
    return static_cast<int>(std::count_if(v.begin(), v.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
  }
  static bool Called(const std::string& s) { return std::find(g_calls.begin(), g_calls.end(), s) != g_calls.end(); }
  // A linked motor that supports the remote and may navigate, the panel on (and focused) in
  // the sonar view.
  static void Link(bool bFocus = true) {
    Set("SO01", 1 | (bFocus ? 5u : 3u) << 2);
    T_VECTRO_REMOTE_vHandleStartup();
    Set("IPVR", 1);
    Set("IPUF", 1);
    Set("IPNE", 1);
    Drain();
  }
  // ms: when the key layer took the edge (0: not stamped).
  static void Key(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_ILLEGAL, U64 ms = 0) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = state;
    m->cursor = cursor;
    m->u32Ms = static_cast<U32>(ms);
    T_VECTRO_REMOTE_vHandleMessage(m);
    Drain();
  }
  // The task's step at frame rate, then a frame of the view task.
  static void Frame() {
    T_VECTRO_REMOTE_vFrameTick();
    TestScreen screen;
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(21);
    spec.activeWindow = SPLIT_REMOTE_WINDOW;
    spec.drawWindowType = SPLIT_REMOTE_WINDOW;
    spec.drawWindow = {1024 - 266, 599, 1023, 0};
    T_VECTRO_REMOTE_vDrawLayer(&screen.bmp, &spec);
  }
  static std::vector<U32> List() {
    T_VECTRO_REMOTE_vBuildList();
    const VECTRO_REMOTE& r = T_VECTRO_REMOTE_State();
    return std::vector<U32>(r.aMenuItemList, r.aMenuItemList + r.u32MenuItemCount);
  }
};

TEST_F(VectroRemote, SwitchAppearsInTheTwentySevenPanesOnlyWithAMotorThatSupportsIt) {
  T_VECTRO_REMOTE_vHandleStartup();
  Set("IPUF", 1);
  Set("IPNE", 1);
  Drain();
  std::vector<std::string> m = Menus();
  EXPECT_EQ(Count(m, "hot+ Vectro Controls"), 0);
  EXPECT_FALSE(T_VECTRO_REMOTE_State().bMenuDisplayed);
  Set("IPVR", 1);
  Drain();
  m = Menus();
  EXPECT_EQ(Count(m, "hot+ Vectro Controls"), 27);
  EXPECT_EQ(Count(m, "hot+ Vectro Controls 21 1"), 1);
  EXPECT_EQ(Count(m, "hot+ Vectro Controls 25 2"), 1);
  EXPECT_EQ(Count(m, "hot+ Vectro Controls 77 3"), 1);
  // The motor stops supporting it: the switch goes from every pane.
  Set("IPVR", 0);
  Drain();
  EXPECT_EQ(Count(Menus(), "hot- Vectro Controls"), 27);
}

TEST_F(VectroRemote, SplitViewStoredWithTheFullWindowGetsThePanelPane) {
  Set("SO05", 1 | 1 << 2);
  Set("SO06", 0);
  T_VECTRO_REMOTE_vHandleStartup();
  EXPECT_EQ(U("SO05"), 1u | 5u << 2);
  EXPECT_EQ(U("SO06"), 12u);  // 0 reads as unset: the split default
  EXPECT_EQ(U("SO01"), 4u);
}

TEST_F(VectroRemote, PanelShowsOnceNavigationIsAllowedAndClosesInAViewOutsideTheTable) {
  Set("SO01", 1 | 5 << 2);
  T_VECTRO_REMOTE_vHandleStartup();
  Set("IPVR", 1);
  Set("IPUF", 1);
  Drain();
  EXPECT_FALSE(T_VECTRO_REMOTE_State().bMenuDisplayed);
  // The run tests tap the panel's keys once the log says they are taken (after the
  // registrations are sent), once per change.
  TEST_LogCapture log;
  Set("IPNE", 1);
  Drain();
  EXPECT_EQ(log.count("motor panel: keys taken"), 1u);
  const VECTRO_REMOTE& r = T_VECTRO_REMOTE_State();
  EXPECT_TRUE(r.bMenuDisplayed);
  EXPECT_TRUE(r.bMenuHasFocus);
  EXPECT_TRUE(Called("layer+ 68 view 21 pane 5"));
  EXPECT_TRUE(Called("remote view 1"));
  EXPECT_TRUE(Called("history 1"));
  EXPECT_TRUE(Called("keys+ 0x10 repeat 1 mode 1"));
  EXPECT_TRUE(Called("keys+ 0x60 repeat 1 mode 3"));
  EXPECT_TRUE(Called("keys+ 0x600 repeat 0 mode 3"));
  EXPECT_EQ(U("CVAS"), 5u);
  g_calls.clear();
  SetS("CVEW", 99);
  Drain();
  EXPECT_FALSE(r.bMenuDisplayed);
  EXPECT_FALSE(r.bMenuHasFocus);
  EXPECT_TRUE(Called("layer- 68 pane 5"));
  EXPECT_TRUE(Called("remote view 0"));
  EXPECT_TRUE(Called("keys- 0xfffe"));
  EXPECT_EQ(U("CVAS"), 3u);  // the saved pane
  EXPECT_EQ(log.count("motor panel: keys taken"), 1u);
  EXPECT_EQ(log.count("motor panel: keys given back"), 1u);
}

TEST_F(VectroRemote, SelectionOnStowFollowsTheMotorToPause) {
  Set("IPMT", 3);
  Set("IPMS", 3);
  Link();
  const std::vector<U32> l = List();
  const auto at = std::find(l.begin(), l.end(), VectroRemote_Motor_Stow);
  ASSERT_NE(at, l.end());
  T_VECTRO_REMOTE_State().u32ActiveMenuIndex = static_cast<U32>(at - l.begin());
  T_VECTRO_REMOTE_vBuildList();
  Set("IPMS", 4);
  Drain();
  EXPECT_EQ(T_VECTRO_REMOTE_State().eActiveMenuItem, VectroRemote_Motor_Pause);
}

TEST_F(VectroRemote, PlusTappedStepsAndHeldTogglesTheBypassOnce) {
  Link();
  Frame();
  // 300 ms: one step.
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 150;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);  // a repeat of the same press does nothing
  g_now += 150;
  Key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.5f);
  EXPECT_EQ(Bypasses(), 0);
  // A press taken as long is logged with its length (a run test tells it from a lost key).
  TEST_LogCapture log;
  // 600 ms released before the next frame.
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 600;
  Key(KEY_BIT_ZOOM_IN, KEY_UP);
  Frame();
  EXPECT_EQ(Bypasses(), 1);
  // 600 ms with a frame before the release: served at the frame, not again at the release.
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  g_now += 600;
  Frame();
  Key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(Bypasses(), 2);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.5f);
  EXPECT_EQ(log.count("motor panel: long press (600 ms): high-speed bypass"), 1u);
  EXPECT_EQ(log.count("motor panel: long press (held): high-speed bypass"), 1u);
}

// The panel times "+" by when the key layer took its press and release, so a loaded panel task
// that gets them late still sees the person's tap or hold.
TEST_F(VectroRemote, PlusIsTimedWhereTheKeyLayerTookIt) {
  Link();
  Frame();
  // A 50 ms tap whose press reached the panel 400 ms late and its release 550 ms after that.
  const U64 t = g_now;
  g_now = t + 400;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN, CURSOR_ILLEGAL, t);
  g_now = t + 950;
  Key(KEY_BIT_ZOOM_IN, KEY_UP, CURSOR_ILLEGAL, t + 50);
  EXPECT_FLOAT_EQ(F("IPPT"), 7.5f);
  EXPECT_EQ(Bypasses(), 0);
  // A 150 ms tap whose release is still on its way at a frame 600 ms after the press: the key
  // is up on the keypad, so the frame does not take it for a hold.
  const U64 u = g_now;
  g_held = KEY_BIT_ZOOM_IN;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN, CURSOR_ILLEGAL, u);
  g_held = 0;
  g_now = u + 600;
  Frame();
  Key(KEY_BIT_ZOOM_IN, KEY_UP, CURSOR_ILLEGAL, u + 150);
  EXPECT_FLOAT_EQ(F("IPPT"), 8.0f);
  EXPECT_EQ(Bypasses(), 0);
  // Held 600 ms by the key layer's times, delivered 10 ms apart: the bypass.
  const U64 v = g_now;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN, CURSOR_ILLEGAL, v - 610);
  g_now = v + 10;
  Key(KEY_BIT_ZOOM_IN, KEY_UP, CURSOR_ILLEGAL, v - 10);
  EXPECT_EQ(Bypasses(), 1);
  // Still held at a frame 600 ms after the press: served there, not again at the release.
  const U64 w = g_now;
  g_held = KEY_BIT_ZOOM_IN;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN, CURSOR_ILLEGAL, w);
  g_now = w + 600;
  Frame();
  EXPECT_EQ(Bypasses(), 2);
  g_held = 0;
  Key(KEY_BIT_ZOOM_IN, KEY_UP, CURSOR_ILLEGAL, w + 700);
  EXPECT_EQ(Bypasses(), 2);
  EXPECT_FLOAT_EQ(F("IPPT"), 8.0f);
}

TEST_F(VectroRemote, SpeedStepsRoundToTheStepAndStopAtTheEnds) {
  Link();
  struct Case {
    float from;
    bool up;
    float to;
    bool moved;
  };
  const MENU_LIMITS limits[] = {{U_NONE, 0, 10, 0.5f}};
  for (const Case& c : std::vector<Case>{{9.8f, true, 10.0f, true}, {10.0f, true, 10.0f, false},
                                         {0.7f, false, 0.0f, true}, {0.0f, false, 0.0f, false},
                                         {0.75f, true, 1.5f, true}, {1.25f, true, 1.5f, true}}) {
    SetF("IPPT", c.from);
    const BOOLEAN moved = c.up ? T_VECTRO_REMOTE_bIncrementFloatSlider(FCID("IPPT"), limits)
                               : T_VECTRO_REMOTE_bDecrementFloatSlider(FCID("IPPT"), limits);
    EXPECT_EQ(moved, c.moved ? TRUE : FALSE) << c.from;
    EXPECT_FLOAT_EQ(F("IPPT"), c.to) << c.from;
  }
  // Through the panel: at 10 the "+" tap gives the bad click.
  Drain();
  SetF("IPPT", 10.0f);
  Frame();
  g_bad = 0;
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  Key(KEY_BIT_ZOOM_IN, KEY_UP);
  EXPECT_EQ(g_bad, 1);
}

TEST_F(VectroRemote, CursorWestAndEastSteerUntilReleased) {
  Link();
  Frame();
  TEST_VECTRO_vClear();
  auto steers = [] {
    std::vector<U32> out;
    for (const VECTRO_POSTED& p : TEST_VECTRO_Posted()) {
      if (p.u32Cmd == CMD_ID_VECTRO && p.request.eVectroCmd == QZ_CMD_SEND_CMD_ONEPARAM &&
          p.request.u32ItemIndex == QZ_CMD_STEER)
        out.push_back(p.request.u32flags);
    }
    return out;
  };
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST);
  EXPECT_TRUE(T_VECTRO_Link().bSendSteerContinue);
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST);  // the held key's repeats send nothing more
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  EXPECT_FALSE(T_VECTRO_Link().bSendSteerContinue);
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  EXPECT_EQ(steers(), (std::vector<U32>{QZ_STEER_LEFT, QZ_STEER_STOP, QZ_STEER_RIGHT, QZ_STEER_STOP}));
}

TEST_F(VectroRemote, JogWithoutSupportIsDisabled) {
  Set("IPSL", 7);
  Link();
  Set("IPSL", 7);
  Drain();
  Frame();
  ASSERT_EQ(T_VECTRO_REMOTE_State().eComboBoxState, COMBO_STATE_JOG);
  EXPECT_TRUE(T_VECTRO_REMOTE_State().bComboBoxDisabled);
  g_bad = 0;
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST);
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_EAST);
  Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  Key(KEY_BIT_ZOOM_IN, KEY_DOWN);
  Key(KEY_BIT_ZOOM_OUT, KEY_DOWN);
  EXPECT_EQ(g_bad, 4);
  EXPECT_EQ(TEST_VECTRO_Sent().size(), 0u);
}

TEST_F(VectroRemote, SelectionWrapsAndScrollsAndExitReturnsToTheControl) {
  // Many entries: prop, trim, stow, keepfix, autopilot, backtrack, cruise, record, save hold.
  Set("IPMT", 3);
  Set("IPMS", 3);
  VECTRO_LINK& l = T_VECTRO_Link();
  l.bRegisterBackTrack = TRUE;
  l.bSaveKeepfix = TRUE;
  T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE);
  Link();
  const U32 n = static_cast<U32>(List().size());
  ASSERT_GT(n, 8u);
  const VECTRO_REMOTE& r = T_VECTRO_REMOTE_State();
  // Up from the control: the last entry, the window at its end.
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH);
  EXPECT_EQ(r.u32ActiveMenuIndex, n - 1);
  EXPECT_EQ(r.u32TopMenuIndex, n - 7);
  // Down from the last entry: back to the control with the list at the top.
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(r.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(r.u32TopMenuIndex, 0u);
  // Down past the seventh row: the window scrolls from 0 straight to 2.
  for (int i = 0; i < 8; i++) Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_EQ(r.u32ActiveMenuIndex, 8u);
  EXPECT_EQ(r.u32TopMenuIndex, 2u);
  // EXIT from a list entry: back to the control.
  Frame();
  EXPECT_TRUE(r.bExitKeyRegistered);
  Key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(r.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(r.u32TopMenuIndex, 0u);
  EXPECT_FALSE(r.bExitKeyRegistered);
  EXPECT_TRUE(Called("keys- 0x8"));
  l.bRegisterBackTrack = l.bSaveKeepfix = FALSE;
}

TEST_F(VectroRemote, DrawsItsColumnDividerAndFocusFrames) {
  Link();
  TestScreen screen;
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(21);
  spec.activeWindow = SPLIT_RIGHT_WINDOW;
  spec.drawWindowType = SPLIT_REMOTE_WINDOW;
  spec.drawWindow = {1024 - 266, 599, 1023, 0};
  T_VECTRO_REMOTE_vDrawLayer(&screen.bmp, &spec);
  const S32 x0 = 1024 - 266;
  EXPECT_EQ(screen.get(x0, 2), TEST_UI_Entry(237));
  EXPECT_EQ(screen.get(1023, 2), TEST_UI_Entry(237));
  EXPECT_EQ(screen.get(x0 - 1 - 5, 2), TEST_UI_BACKGROUND);  // left of the divider: not drawn
  const U32 divider[] = {128, 131, 131, 131, 128};
  for (S32 i = 0; i < 5; i++) EXPECT_EQ(screen.get(1023 - 270 + i, 300), TEST_UI_Entry(divider[i])) << i;
  // Focused with the control selected: three nested frames around the control.
  const S32 y = 599 - 162 + 80;
  for (S32 i = 0; i < 3; i++) EXPECT_EQ(screen.get(x0 + i, y), TEST_UI_Entry(241)) << i;
  EXPECT_NE(screen.get(x0 + 3, y), TEST_UI_Entry(241));
}

// The combined control's slot icons, read at pixels of their art (column, row from the top of
// the 30 x 30 icon): the left arrow's tip (3, 14), the right arrow's (26, 14), the centre of the
// plus and minus (14, 14) and the minus's ring (1, 14). Palette index i draws colour entry 80 + i:
// 4 white, 6 orange, 2 grey; the ring's inside (5, 14) is transparent over the panel's fill.
TEST_F(VectroRemote, CombinedControlDrawsItsSlotIconsNormalPressedAndDisabled) {
  Link();
  const S32 x0 = 1024 - 266, w = 266, cx = x0 + w / 2, cy = 599 - 162 + 81;
  struct Slot {
    S32 left, bottom;  // the icon's lower-left pixel
  };
  const Slot left{x0 + 5, cy - 15}, right{x0 + w - 30 - 5, cy - 15}, top{cx - 15, cy + 59 - 15},
      lower{cx - 15, cy - 59 - 15};
  auto draw = [&](TestScreen& screen) {
    T_VECTRO_REMOTE_vFrameTick();  // the task's step before the frame
    WINDOW_SPECIFICATION spec{};
    spec.currentLayer = static_cast<LAYER_ID>(21);
    spec.activeWindow = SPLIT_REMOTE_WINDOW;
    spec.drawWindowType = SPLIT_REMOTE_WINDOW;
    spec.drawWindow = {x0, 599, 1023, 0};
    T_VECTRO_REMOTE_vDrawLayer(&screen.bmp, &spec);
  };
  auto px = [](const TestScreen& screen, const Slot& s, S32 col, S32 row) {
    return screen.get(s.left + col, s.bottom + 29 - row);
  };
  const COLOR white = TEST_UI_Entry(84), orange = TEST_UI_Entry(86), grey = TEST_UI_Entry(82);
  {
    SCOPED_TRACE("normal");
    TestScreen screen;
    draw(screen);
    EXPECT_EQ(px(screen, left, 3, 14), white);
    EXPECT_EQ(px(screen, left, 2, 14), TEST_UI_Entry(80));  // the black rim
    EXPECT_EQ(px(screen, right, 26, 14), white);
    EXPECT_EQ(px(screen, top, 14, 14), white);
    EXPECT_EQ(px(screen, top, 14, 9), white);  // the plus's upright
    EXPECT_EQ(px(screen, lower, 14, 14), white);
    EXPECT_NE(px(screen, lower, 14, 9), white);  // a minus has none
    EXPECT_EQ(px(screen, lower, 1, 14), white);
    EXPECT_EQ(px(screen, lower, 5, 14), TEST_UI_Entry(237));
  }
  {
    SCOPED_TRACE("steering left held");
    Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST);
    TestScreen screen;
    draw(screen);
    EXPECT_EQ(px(screen, left, 3, 14), orange);
    EXPECT_EQ(px(screen, right, 26, 14), white);
    Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP);
  }
  {
    SCOPED_TRACE("locked out");
    Set("IPPL", 1);
    Drain();
    TestScreen screen;
    draw(screen);
    ASSERT_TRUE(T_VECTRO_REMOTE_State().bComboBoxDisabled);
    EXPECT_EQ(px(screen, left, 3, 14), grey);
    EXPECT_EQ(px(screen, left, 2, 14), TEST_UI_Entry(81));  // the dark grey rim
    EXPECT_EQ(px(screen, right, 26, 14), grey);
    EXPECT_EQ(px(screen, top, 14, 14), grey);
    EXPECT_EQ(px(screen, lower, 14, 14), grey);
    Set("IPPL", 0);
    Drain();
  }
  {
    SCOPED_TRACE("bypass");
    Set("IPHS", 1);
    Drain();
    TestScreen screen;
    draw(screen);
    ASSERT_EQ(T_VECTRO_REMOTE_State().eComboBoxState, COMBO_STATE_HSB);
    // The mode icon centred at (cx, cy + 14), as the icon alone draws it over the panel's fill.
    TestScreen alone(1024, 600, TEST_UI_Entry(237));
    const POINT at = {cx - 15, cy + 14 - 15};
    G_ICON_vPut(&alone.bmp, &Vectro_HSB_Active, &at);
    int differ = 0, painted = 0;
    for (S32 y = at.y; y < at.y + 30; y++)
      for (S32 x = at.x; x < at.x + 30; x++) {
        differ += screen.get(x, y) != alone.get(x, y);
        painted += alone.get(x, y) != TEST_UI_Entry(237);
      }
    EXPECT_GT(painted, 300);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(px(screen, top, 14, 14), white);
  }
}

}  // namespace
