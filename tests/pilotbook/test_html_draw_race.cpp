// The pilot book's pane on two threads as in the unit: the view task draws the pane as its frames
// do (U_VIEW_vCallDraw, under the draw lock the browser task names at its start) while the browser
// task sets the browser up again (its start's set-up, the pane geometry, the reset). Under
// ThreadSanitizer the pair is free of data races.
#include <gtest/gtest.h>

#include <vector>

#include "board/host/hostfs.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "pilotbook/t_html.h"
#include "support/chart_render.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"

namespace {

void s_vDropMail(void) {
  while (void* m = L_MBOX_Receive(M_HTML)) H_MEMORY_vDumpMail(m);
}

TEST(HtmlDrawRace, TheBrowserIsSetUpWhileTheViewDrawsThePane) {
  TEST_vServiceInit();
  HOSTFS_vInit();
  TEST_RENDER_vSetupEngine();
  H_DATABASE_vInit();
  U_VIEW_vForgetDrawLocks();
  T_HTML_vReset();
  T_HTML_vInit();
  // The task names the pane's lock at its start, before it writes anything the draw reads.
  ASSERT_EQ(U_VIEW_resDrawLock(T_HTML_vDrawHtmlView), RES_HTML);
  std::vector<U32> buffer0(1024 * HTML_BITMAP_ROWS / 2), buffer1(1024 * HTML_BITMAP_ROWS / 2);
  WINDOW_SPECIFICATION spec{};
  spec.drawWindowType = SPLIT_RIGHT_WINDOW;
  spec.drawWindow = WINDOW_LOCATION{512, 599, 1023, 0};
  const U32 draws = TEST_u32DrawRace(T_HTML_vDrawHtmlView, spec, 10000, [&](U32 r) {
    if (r % 100 == 99) {
      T_HTML_vReset();
    } else if (r % 2 == 0) {
      T_HTML_vInitBrowser(0, HTML_PILOT_BOOK_VIEW, SPLIT_RIGHT_WINDOW, FCID("SZCH"), RES_HTML, buffer0.data(),
                          buffer1.data());
    } else {
      T_HTML_vUpdateBrowserGraphicsContext(0);
    }
    s_vDropMail();
  });
  s_vDropMail();
  EXPECT_GE(draws, 20u);
  U_VIEW_vForgetDrawLocks();
}

}  // namespace
