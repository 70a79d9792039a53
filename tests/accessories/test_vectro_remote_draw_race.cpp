// The on-screen motor remote's panel on two threads as in the unit: the view task draws the panel
// as its frames do (U_VIEW_vCallDraw) and hands the remote's split data on when the panel's pane
// goes, while the remote task takes the panel's keys, the motor's item changes and its own steps at
// frame rate, and the motor task offers and withdraws the recording entry. Under ThreadSanitizer
// the pair is free of data races, and the frames register no key.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

#include "accessories/accessories_seams.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_remote.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "support/draw_race.h"
#include "support/nav_task_doubles.h"
#include "support/ui_canvas.h"
#include "support/vectro_doubles.h"

using namespace vectro_remote;

namespace {

// What the neighbours saw, from either thread.
std::atomic<U64> g_now{1000};
std::atomic<U32> g_keyCalls{0};       // key registrations and releases
std::atomic<U32> g_splitResets{0};    // the split controls handed on
std::atomic<S32> g_splitView{-1};     // the view they were handed on for

ACCESSORIES_SEAMS s_vDoubles(void) {
  ACCESSORIES_SEAMS d = TEST_VECTRO_Doubles();
  d.U_VIEW_bRegisterLayerSplit = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                    DB_TEXT_TABLE, DB_TEXT_TABLE, SPLIT_WINDOW_TYPE, FOURCHARID) -> BOOLEAN { return TRUE; };
  d.U_VIEW_bUnRegisterLayerSplit = [](LAYER_ID, SPLIT_WINDOW_TYPE) -> BOOLEAN { return TRUE; };
  d.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    g_keyCalls++;
    return TRUE;
  };
  d.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN {
    g_keyCalls++;
    return TRUE;
  };
  d.T_VIEW_vVectroVirtualRemoteView = [](BOOLEAN) {};
  d.T_N_HISTORY_vSetVectroRemoteView = [](BOOLEAN) {};
  d.T_VIEW_vResetSplitControls = [](LAYER_ID v, BOOLEAN, FOURCHARID) {
    g_splitResets++;
    g_splitView.store(static_cast<S32>(v));
  };
  d.L_SEMA_Signal = [](SEMA) -> ERC { return 0; };
  d.lm_gettime = [](struct timeval*) -> S64 { return static_cast<S64>(g_now.load()); };
  d.H_KEYBOARD_bIsHeld = [](HKEY_ID) -> BOOLEAN { return TRUE; };
  return d;
}
ACCESSORIES_SEAMS s_doubles{};

FOURCHARID Id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}
void Set(const char* id, U32 v) { H_DATABASE_bUpdateEverythingU32(Id(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES); }
// The panel's pane of the sonar view, the active pane.
WINDOW_SPECIFICATION s_spec(void) {
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(21);
  spec.activeWindow = SPLIT_REMOTE_WINDOW;
  spec.drawWindowType = SPLIT_REMOTE_WINDOW;
  spec.drawWindow = {1024 - 266, 599, 1023, 0};
  return spec;
}
void Drain() {
  while (void* m = L_MBOX_Receive(M_VECTRO_REMOTE)) T_VECTRO_REMOTE_vHandleMessage(m);
}
void Key(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_ILLEGAL) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = state;
  m->cursor = cursor;
  m->u32Ms = static_cast<U32>(g_now.load());
  T_VECTRO_REMOTE_vHandleMessage(m);
}

class VectroRemoteDrawRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    TEST_VECTRO_vInstallDoubles();
    T_VECTRO_vReset();
    s_doubles = s_vDoubles();
    ACCESSORIES_vSetSeams(&s_doubles);
    T_VECTRO_REMOTE_vReset();
    NAV_TASK_DOUBLES_vWatchMenus();
    for (const char* id : {"IPVR", "IPUF", "IPNE", "IPPL", "IPMS", "IPMT", "IPHS", "IPCA", "IPJG", "CMNU", "IPRP"}) Set(id, 0);
    Set("IPSL", 0xFFFF);
    H_DATABASE_bUpdateEverythingFloat(FCID("IPPT"), 5.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Set("CVAS", 1);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 21, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Set("SO01", 1 | 5u << 2);  // the panel on and focused in the sonar view
    Drain();
    Set("IPMT", 3);  // a motor with stow, deploy, pause and trim
    Set("IPMS", 3);
    T_VECTRO_REMOTE_vHandleStartup();
    Set("IPVR", 1);
    Set("IPUF", 1);
    Set("IPNE", 1);
    Drain();
  }
  void TearDown() override {
    Drain();
    NAV_TASK_DOUBLES_Menus();
    ACCESSORIES_vSetSeams(nullptr);
    TEST_VECTRO_vRemoveDoubles();
  }
};

TEST_F(VectroRemoteDrawRace, TheTaskTakesKeysItemsAndStepsWhileTheViewDrawsThePanel) {
  ASSERT_TRUE(T_VECTRO_REMOTE_State().bMenuDisplayed);
  ASSERT_TRUE(T_VECTRO_REMOTE_State().bMenuHasFocus);
  // The remote task's work, one row a round in turn: the list walked (the EXIT key taken and
  // given back), steering and trim held and let go, "+" tapped and held into a long press, the
  // motor's state, lock-out, cruise, bypass and hold changing the list and the control, the
  // recording entry offered and withdrawn by the motor task, the task's frame step.
  const std::vector<std::function<void()>> rows = {
      [] { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH); },
      [] { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH); },
      [] { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_NORTH); },
      [] { Key(KEY_BIT_EXIT, KEY_DOWN); },
      [] { Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_WEST); },
      [] { Key(KEY_BIT_CURSOR, KEY_UP, CURSOR_UP); },
      [] { Key(KEY_BIT_ZOOM_IN, KEY_DOWN); },
      [] { g_now += 600; },
      [] { T_VECTRO_REMOTE_vFrameTick(); },
      [] { Key(KEY_BIT_ZOOM_IN, KEY_UP); },
      [] {
        Set("IPMS", 4);
        Drain();
      },
      [] {
        Set("IPMS", 3);
        Drain();
      },
      [] {
        Set("IPPL", 1);
        Drain();
      },
      [] {
        Set("IPPL", 0);
        Drain();
      },
      [] {
        Set("IPCA", 1);
        Drain();
      },
      [] {
        Set("IPCA", 0);
        Drain();
      },
      [] {
        Set("IPHS", 1);
        Drain();
      },
      [] {
        Set("IPHS", 0);
        Drain();
      },
      [] { T_VECTRO_REMOTE_vRoveloRecordMenu(TRUE, TRUE); },
      [] { T_VECTRO_REMOTE_vFrameTick(); },
      [] { T_VECTRO_REMOTE_vRoveloRecordMenu(FALSE, FALSE); },
      [] {
        g_now += FRAME_MS;
        T_VECTRO_REMOTE_vFrameTick();
      },
  };
  WINDOW_SPECIFICATION spec = s_spec();
  const U32 draws = TEST_u32DrawRace(
      T_VECTRO_REMOTE_vDrawLayer, spec, 10000, [&](U32 r) { rows[r % rows.size()](); },
      // The view task hands the remote's split data on (as when the panel's pane goes).
      [](const BITMAP&) { T_VECTRO_REMOTE_vResetSplitControls(); });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(g_splitView.load(), 21);
  EXPECT_GE(g_splitResets.load(), draws);
  // The long presses were served by the task's steps.
  int bypasses = 0;
  for (const VECTRO_POSTED& p : TEST_VECTRO_Posted()) {
    if (p.u32Cmd == CMD_ID_VECTRO && p.request.eVectroCmd == QZ_CMD_SEND_CMD_ONEPARAM &&
        p.request.u32ItemIndex == QZ_CMD_TOGGLE_HSB)
      bypasses++;
  }
  EXPECT_GT(bypasses, 0);
}

// A frame draws what the task published and calls nothing of the task's: no key is registered or
// given back from the view thread, whatever the selection.
TEST_F(VectroRemoteDrawRace, AFrameRegistersNoKey) {
  TestScreen screen;
  WINDOW_SPECIFICATION spec = s_spec();
  for (CURSOR_POSITION c : {CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_NORTH, CURSOR_NORTH}) {
    Key(KEY_BIT_CURSOR, KEY_DOWN, c);
    const U32 u32Before = g_keyCalls.load();
    const VECTRO_REMOTE_PANEL before = T_VECTRO_REMOTE_sPanel();
    U_VIEW_vCallDraw(T_VECTRO_REMOTE_vDrawLayer, &screen.bmp, &spec);
    EXPECT_EQ(g_keyCalls.load(), u32Before) << c;
    const VECTRO_REMOTE_PANEL after = T_VECTRO_REMOTE_sPanel();
    EXPECT_EQ(after.u32ActiveMenuIndex, before.u32ActiveMenuIndex) << c;
    EXPECT_EQ(after.u32MenuItemCount, before.u32MenuItemCount) << c;
  }
  // The EXIT key follows the selection, held by the task itself.
  EXPECT_FALSE(T_VECTRO_REMOTE_State().bExitKeyRegistered);
  Key(KEY_BIT_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  EXPECT_TRUE(T_VECTRO_REMOTE_State().bExitKeyRegistered);
}

}  // namespace
