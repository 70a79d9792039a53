// The start-up IP address editor on two threads as in the unit: the view task draws the editor
// and its "Save Changes?" question as its frames do (U_VIEW_vCallDraw; they name no draw lock)
// while the start-up task takes the editor's keys: an octet changed, EXIT asks the question, and
// "No" answers it, which frees the question. Under ThreadSanitizer the pair is free of data races
// (and of a question drawn after it was freed): the draws copy what they show under the editor's
// lock.
#include <gtest/gtest.h>

#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"
#include "support/unit_quiet_seams.h"
#include "support/test_bitmap.h"
#include "unit/startup/t_startup_edit.h"
#include "unit/unit_seams.h"

namespace {

void s_vKey(U32 u32Key, CURSOR_POSITION eCursor = CURSOR_ILLEGAL) {
  MSG_KEY_CHANGE key{};
  key.state = KEY_DOWN;
  key.count = 1;
  key.key = u32Key;
  key.cursor = eCursor;
  if (!T_STARTUP_EDIT_bHandleConfKeys(&key)) T_STARTUP_EDIT_bHandleKeys(&key);
}

TEST(StartupEditDrawRace, TheStartupTaskTakesTheEditorsKeysWhileTheViewDrawsIt) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  COLOR_vSetStandardPalette();
  U_VIEW_vForgetDrawLocks();
  UNIT_vSetSeams(&TEST_UnitQuietSeams());
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A0005FF, P_NORMAL);
  std::vector<U32> store(1024 * 600 / 2);
  BITMAP screen;
  TEST_vBitmapOver(&screen, &store, 1024, 600);
  WINDOW_SPECIFICATION spec{};
  U32 u32Asked = 0;
  const U32 reads = TEST_u32TaskRace(
      10500,
      [&](U32 r) {
        switch (r % 7) {
          case 0: T_STARTUP_EDIT_vIPAddressSetup(); break;    // opened from the menu
          case 1: s_vKey(KEY_BIT_CURSOR, CURSOR_SOUTH); break;  // to the address
          case 2: s_vKey(KEY_BIT_CURSOR, CURSOR_EAST); break;   // into its first octet
          case 3: s_vKey(KEY_BIT_CURSOR, CURSOR_NORTH); break;  // one up
          case 4: s_vKey(KEY_BIT_EXIT); break;                  // back to the row
          case 5:
            s_vKey(KEY_BIT_EXIT);  // changed: "Save Changes?"
            if (T_STARTUP_EDIT_pcQuestion() != nullptr) u32Asked++;
            break;
          default: s_vKey(KEY_BIT_CURSOR, CURSOR_WEST); break;  // "No": the question freed, closed
        }
      },
      [&] {
        U_VIEW_vCallDraw(T_STARTUP_EDIT_vRenderIPAddressSetup, &screen, &spec);
        U_VIEW_vCallDraw(T_STARTUP_EDIT_vRenderConf, &screen, &spec);
      });
  EXPECT_GE(reads, 20u);
  EXPECT_EQ(u32Asked, 1500u);
  EXPECT_EQ(T_STARTUP_EDIT_pcQuestion(), nullptr);
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  EXPECT_EQ(L_MBOX_Receive(M_ETHERNET), nullptr) << "nothing saved";
  UNIT_vSetSeams(nullptr);
}

}  // namespace
