// The view task on its own thread with a test task that registers layers through the client
// calls and asks for frames; the shown pages are checked and written as PNG files into a
// temporary folder, removed when the test passed. Runs in a child process, since the task
// thread never ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "board/host/fb_device.h"
#include "board/host/png_dump.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/view/t_view.h"
#include "gfx/view/u_view.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"

namespace {

// Runs the view task on a real thread and judges it by single pixels of the shown pages. Both
// painters take their colour from the user word of their registration, so a pixel tells which
// layer drew it last. A second task registers the layers once the view task is up; then frames are
// requested and "CVEW" switches from the full view to the split one. The parent sees only the
// child's exit status, its error text and the two picture files.
void s_vFill(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  const WINDOW_LOCATION& w = pSpec->drawWindow;
  POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  // Both clip edges belong to the window, hence the + 1: left 0 and right 1023 give a width of
  // 1024.
  G_BOX_vDrawFilled(pBitmap, static_cast<COLOR>(pSpec->u32User), &anchor,
                    static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}
void s_vSquare(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // The user word holds the left edge in its upper half and the colour in its lower: (700 << 16) |
  // 0xFFE0 paints x 700 to 719, y 300 to 319, which takes in the checked pixel 705, 305.
  POINT anchor = {static_cast<PIXEL>(pSpec->u32User >> 16), 300};
  G_BOX_vDrawFilled(pBitmap, static_cast<COLOR>(pSpec->u32User & 0xFFFF), &anchor, 20, 20);
}

// Asks for a frame and waits until it is shown.
bool s_bFrame() {
  // Read before the signal; a page shown between signal and reading would otherwise be missed and
  // the wait would run out.
  const U32 presents = FB_DEVICE_u32PresentCount();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return TEST_WaitFor([&] { return FB_DEVICE_u32PresentCount() > presents; }, 5000);
}

bool s_bSnap(const std::string& path) {
  std::vector<U16> pixels = TEST_ScreenPixels();
  return PNG_DUMP_bWriteRgb565(path.c_str(), pixels.data(), 1024, 600, 1024) == TRUE;
}

// A gtest failure noted in the child would stay in the child's memory, so a failed check goes out
// as text and exit status 20.
void s_vCheck(bool condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "failed: %s\n", what);
    _exit(20);
  }
}

TEST(ViewTaskRunning, FullSplitAndOverlays) {
  // mkdtemp fills in the X's in place, before the child starts, so both processes know the same
  // folder.
  char folder[] = "/tmp/tolvin-view-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  const ChildResult result = TEST_RunInChild([dir] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    TEST_vSetViewClock(0);
    L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);  // as the process entry binds it
    TEST_StartTask(TASK_VIEWTASK, T_VIEW_vMain);
    s_vCheck(TEST_WaitFor([] { return U_VIEW_eCurrentView() == NO_VIEW_PRIORITY; }), "CVEW");
    s_vCheck(TEST_WaitFor([] {
               U32 box = 0;
               return H_DATABASE_bFetchU32(FCID("TVUE"), &box, nullptr, nullptr) && box == M_VIEW;
             }),
             "TVUE");
    bool done = false;
    TEST_StartTask(TASK_UARTTASK, [&] {
      // Both split layers name this entry; at 50 the dividing line is checked at x 512, the middle
      // of 1024.
      H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      U_VIEW_bRegisterLayer(s_vFill, static_cast<LAYER_ID>(20), USED_BY_NONE, 0xF800, 0, TRUE, nullptr, nullptr,
                            nullptr);
      U_VIEW_bRegisterLayerSplit(s_vFill, static_cast<LAYER_ID>(30), USED_BY_NONE, 0x07E0, 0, TRUE, nullptr, nullptr,
                                 nullptr, SPLIT_LEFT_WINDOW, FCID("SZCC"));
      U_VIEW_bRegisterLayerSplit(s_vFill, static_cast<LAYER_ID>(30), USED_BY_NONE, 0x001F, 0, TRUE, nullptr, nullptr,
                                 nullptr, SPLIT_RIGHT_WINDOW, FCID("SZCC"));
      // Layer 260 belongs to view 30 alone and 270 to all views, so pixel 705, 305 must stay
      // 0xF800 in view 20 and turn 0xFFE0 in view 30.
      U_VIEW_bRegisterLayer(s_vSquare, static_cast<LAYER_ID>(260), static_cast<LAYER_ID>(30), (700u << 16) | 0xFFE0, 0,
                            TRUE, nullptr, nullptr, nullptr);
      U_VIEW_bRegisterLayer(s_vSquare, static_cast<LAYER_ID>(270), USED_BY_ALL, (100u << 16) | 0xFFFF, 0, TRUE,
                            nullptr, nullptr, nullptr);
      done = true;
    });
    s_vCheck(TEST_WaitFor([&] { return done; }), "registrations");
    // The first frame finds no view, shows the plain page and moves "CVEW" on to 20.
    s_vCheck(s_bFrame(), "first frame");
    s_vCheck(TEST_WaitFor([] { return U_VIEW_eCurrentView() == 20; }), "view 20");
    TEST_vAdvanceViewClock(1000);
    s_vCheck(s_bFrame(), "full view frame");
    std::vector<U16> screen = TEST_ScreenPixels();
    s_vCheck(TEST_Pixel(screen, 500, 100) == 0xF800, "full view");
    s_vCheck(TEST_Pixel(screen, 105, 305) == 0xFFFF, "all-view overlay");
    s_vCheck(TEST_Pixel(screen, 705, 305) == 0xF800, "overlay of another view");
    s_vCheck(s_bSnap(dir + "/full.png"), "snap full");

    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 30, 2);
    TEST_vAdvanceViewClock(1000);
    // Polls for the right pane's colour instead of counting pages, since a further page of view 20
    // would also raise the count.
    s_vCheck(TEST_WaitFor([&] {
               std::vector<U16> s = TEST_ScreenPixels();
               return TEST_Pixel(s, 900, 100) == 0x001F;
             }),
             "split frame");
    screen = TEST_ScreenPixels();
    s_vCheck(TEST_Pixel(screen, 300, 100) == 0x07E0, "left pane");
    s_vCheck(TEST_Pixel(screen, 512, 100) == gCOLOR_pcolColorTable[131], "split line");
    s_vCheck(TEST_Pixel(screen, 705, 305) == 0xFFE0, "overlay of the split view");
    s_vCheck(TEST_Pixel(screen, 105, 305) == 0xFFFF, "all-view overlay over the split");
    s_vCheck(s_bSnap(dir + "/split.png"), "snap split");
    _exit(0);
  }, 20000);
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* name : {"/full.png", "/split.png"}) {
    EXPECT_EQ(access((dir + name).c_str(), R_OK), 0) << name;
  }
  // Kept for a look when the test failed; gone otherwise.
  if (!testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
