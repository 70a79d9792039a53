// Frame composition and redraw scheduling: pane geometry, split lines, pane marking, the
// overlays, cancellation, the 100 ms merge of requests and the frozen screen.
#include "gfx/view/t_view_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "board/devices/dd_lcd.h"
#include "board/devices/h_display.h"
#include "board/host/fb_device.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_list.h"
#include "gfx/view/u_view.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"

namespace {

// Drives frame composition directly through the view task's handlers and checks the result by draw
// order and by the pixels shown. A test registers layers with recording draw functions, picks the
// view by writing the window specification, then calls a refresh, request or timer handler. Each
// draw appends its user word and a copy of its specification to s_drawn and may run a hook, which
// is how a request arrives in the middle of a frame. The record, the hook and the draw-lock table
// outlive a test, so the fixture clears them each time. The marking tests reuse the fixture with
// white panes and look for whatever is no longer white.
struct Drawn {
  U32 user;
  WINDOW_SPECIFICATION spec;
};
// At file scope because a draw function is a plain pointer with no place for a test's own context.
std::vector<Drawn> s_drawn;
// Runs at the end of a recording draw, after the entry is in s_drawn and the pixels are written.
// Being a plain function pointer it takes lambdas without captures, so hooks talk to the test
// through file-scope data.
void (*s_pfnDuringDraw)(U32 user) = nullptr;

// Records the call and fills the pane with the colour in the user word's low 16 bits.
void s_vFillPane(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // The specification is copied, not pointed to: the view task's own one changes afterwards.
  // bExpedited, for instance, is TRUE in the copies of an expedited frame and FALSE again once
  // that frame is over.
  s_drawn.push_back({pSpec->u32User, *pSpec});
  const WINDOW_LOCATION& w = pSpec->drawWindow;
  POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  // The clip edges are inclusive, hence the + 1: a left pane from 0 to 509 is filled 510 wide.
  G_BOX_vDrawFilled(pBitmap, static_cast<COLOR>(pSpec->u32User & 0xFFFF), &anchor,
                    static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
  if (s_pfnDuringDraw != nullptr) s_pfnDuringDraw(pSpec->u32User);
}
// Records the call and draws a 10 x 10 square at (600, 300) in the user word's colour.
void s_vMark(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // The square ignores the pane's clip edges, so all marks land on the same spot and the last one
  // drawn is the colour left there.
  s_drawn.push_back({pSpec->u32User, *pSpec});
  POINT anchor = {600, 300};
  G_BOX_vDrawFilled(pBitmap, static_cast<COLOR>(pSpec->u32User & 0xFFFF), &anchor, 10, 10);
  if (s_pfnDuringDraw != nullptr) s_pfnDuringDraw(pSpec->u32User);
}

class ViewFrame : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    T_VIEW_vFrameInit();
    // Draw locks are named per function and stay named until forgotten. Without this, a lock given
    // to s_vFillPane in one test would still be taken around its draws in the next.
    U_VIEW_vForgetDrawLocks();
    s_drawn.clear();
    s_pfnDuringDraw = nullptr;
  }
  void TearDown() override {
    s_pfnDuringDraw = nullptr;
    U_VIEW_vForgetDrawLocks();
    T_VIEW_vReset();
    TEST_vRemoveViewDoubles();
    DD_LCD_vReset();
    FB_DEVICE_vReset();
  }
  // Calls the handler directly, with no mailbox between. The fields not set here stay zero, so a
  // layer has no display item and its bDisplay of TRUE decides that it shows. The ASSERT leaves
  // this helper alone, not the calling test, when a registration is refused.
  static void reg(S32 layer, SPLIT_WINDOW_TYPE pane, U32 user, S32 whereUsed = USED_BY_NONE,
                  DRAW_FUNCTION* draw = s_vFillPane, FOURCHARID split = 0, BOOLEAN stacked = FALSE) {
    MSG_REGISTER_LAYER message{};
    message.layer = static_cast<LAYER_ID>(layer);
    message.where_used = static_cast<LAYER_ID>(whereUsed);
    message.pDrawFunction = draw;
    message.bDisplay = TRUE;
    message.user = user;
    message.eLocation = pane;
    message.fcidSplitControl = split;
    message.bHorizontalSplit = stacked;
    ASSERT_TRUE(T_VIEW_bHandleRegisterLayer(&message));
  }
  static std::vector<U32> users() {
    std::vector<U32> list;
    for (const Drawn& d : s_drawn) list.push_back(d.user);
    return list;
  }
  // Sets the view for the next frame without writing CVEW in the store, so a test can make the two
  // differ.
  static void show(S32 view) { T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(view); }
  static COLOR entry(U32 index) { return gCOLOR_pcolColorTable[index]; }
};

TEST_F(ViewFrame, PaneGeometry) {
  BITMAP* screen = G_BUFFERS_pCreateFullScreenBitmapHeader();
  // Builds a list item by hand, so the geometry is tested without registration or a stored
  // percentage.
  auto pane = [&](SPLIT_WINDOW_TYPE split, S32 percent, BOOLEAN stacked) {
    LAYER_ITEM item{};
    item.eSplit = split;
    item.s32SplitPercentage = percent;
    item.bHorizontalSplit = stacked;
    const WINDOW_LOCATION w = T_VIEW_paneGeometry(screen, &item);
    return std::vector<S32>{w.s32ClipLeft, w.s32ClipRight, w.s32ClipBottom, w.s32ClipTop};
  };
  // left, right, bottom, top
  EXPECT_EQ(pane(SPLIT_LEFT_WINDOW, 50, FALSE), (std::vector<S32>{0, 509, 0, 599}));
  // At 50% the split lies at 1024 * 50 / 100 = 512. The left pane ends 3 before it at 509 and the
  // right one starts 3 after it at 515, leaving columns 510 to 514 for the split line.
  EXPECT_EQ(pane(SPLIT_RIGHT_WINDOW, 50, FALSE), (std::vector<S32>{515, 1023, 0, 599}));
  // Stacked, the left pane is the upper one and y counts up from the bottom. 40% of 600 is 240, so
  // the split lies at 600 - 240 = 360; the upper pane starts at 363 and the lower one ends at 357.
  EXPECT_EQ(pane(SPLIT_LEFT_WINDOW, 40, TRUE), (std::vector<S32>{0, 1023, 363, 599}));
  EXPECT_EQ(pane(SPLIT_RIGHT_WINDOW, 40, TRUE), (std::vector<S32>{0, 1023, 0, 357}));
  EXPECT_EQ(pane(SPLIT_FULL_WINDOW, 0, FALSE), (std::vector<S32>{0, 1023, 0, 599}));
  EXPECT_EQ(pane(SPLIT_QUICK_WINDOW, 0, FALSE), (std::vector<S32>{0, 1023, 0, 599}));
  T_VIEW_vVectroVirtualRemoteView(TRUE);
  // With the remote panel on, the two panes share what lies left of it: they meet around 379, so
  // 376 and 382 are again 3 to either side. The panel takes 758 to 1023, and a full window shrinks
  // too, ending at 753.
  EXPECT_EQ(pane(SPLIT_LEFT_WINDOW, 50, FALSE), (std::vector<S32>{0, 376, 0, 599}));
  EXPECT_EQ(pane(SPLIT_RIGHT_WINDOW, 50, FALSE), (std::vector<S32>{382, 753, 0, 599}));
  EXPECT_EQ(pane(SPLIT_REMOTE_WINDOW, 50, FALSE), (std::vector<S32>{758, 1023, 0, 599}));
  EXPECT_EQ(pane(SPLIT_FULL_WINDOW, 0, FALSE), (std::vector<S32>{0, 753, 0, 599}));
  T_VIEW_vVectroVirtualRemoteView(FALSE);
  // The readout column moves the split only with data boxes on.
  TEST_ViewRecord().u32XOrigin = 160;
  EXPECT_EQ(pane(SPLIT_RIGHT_WINDOW, 50, FALSE)[0], 515);
  T_VIEW_vSetDataBoxOption(DATA_BOXES_ON);
  // The split now halves the width right of the readout column: (1024 - 160) * 50 / 100 = 432,
  // counted from 160, plus the 3 of the half line, gives 595.
  EXPECT_EQ(pane(SPLIT_RIGHT_WINDOW, 50, FALSE)[0], 160 + 432 + 3);
  G_BUFFERS_vFreeFullScreenBitmapHeader(screen);
}

TEST_F(ViewFrame, SplitGeometryFunctions) {
  // The widths account for every column: 510 on the left, 5 for the line and 509 on the right make
  // 1024. The odd line width is why the two halves differ by one.
  EXPECT_EQ(T_VIEW_s32SplitViewLeftWidth(1024, 50), 510);
  EXPECT_EQ(T_VIEW_s32SplitViewRightWidth(1024, 50), 509);
  EXPECT_EQ(T_VIEW_s32SplitViewClipLeft(1024, 50, SPLIT_RIGHT_WINDOW), 515);
  EXPECT_EQ(T_VIEW_s32SplitViewClipRight(1024, 50, SPLIT_LEFT_WINDOW), 509);
  EXPECT_EQ(T_VIEW_s32SplitViewClipRight(1024, 50, SPLIT_RIGHT_WINDOW), 1023);
  TEST_ViewRecord().u32XOrigin = 160;
  EXPECT_EQ(T_VIEW_s32SplitViewClipLeft(1024, 50, SPLIT_LEFT_WINDOW), 160);
}

TEST_F(ViewFrame, SplitViewWithOverlaysInIdOrder) {
  // The percentage is stored before the panes register, because registration reads it from the
  // item named as split control.
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(10, SPLIT_FULL_WINDOW, 0x0010);                       // a view with a smaller id: never drawn
  reg(20, SPLIT_LEFT_WINDOW, 0xF800, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
  reg(20, SPLIT_RIGHT_WINDOW, 0x07E0, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
  // Registered ahead of 250 on purpose: the draw order must come from the layer id, not from the
  // order of registration.
  reg(270, SPLIT_FULL_WINDOW, 0x001F, USED_BY_ALL, s_vMark);  // drawn last, over the panes
  reg(250, SPLIT_FULL_WINDOW, 0xFFE0, 20, s_vMark);           // overlay of this view
  reg(260, SPLIT_FULL_WINDOW, 0x1111, 30, s_vMark);           // overlay of another view
  show(20);
  const U32 presents = FB_DEVICE_u32PresentCount();
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
  // View 20 gives its left and right panes, then 250, which names view 20, then 270, which is for
  // all views. Layer 260 belongs to view 30 and is skipped, as is view 10.
  EXPECT_EQ(users(), (std::vector<U32>{0xF800, 0x07E0, 0xFFE0, 0x001F}));
  EXPECT_EQ(s_drawn[0].spec.drawWindowType, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(s_drawn[0].spec.drawWindow.s32ClipRight, 509);
  EXPECT_EQ(s_drawn[1].spec.drawWindowType, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(s_drawn[1].spec.drawWindow.s32ClipLeft, 515);
  EXPECT_EQ(s_drawn[1].spec.currentLayer, 20);
  EXPECT_EQ(s_drawn[1].spec.bExpedited, FALSE);
  const std::vector<U16> screen = TEST_ScreenPixels();
  EXPECT_EQ(TEST_Pixel(screen, 100, 100), 0xF800);
  EXPECT_EQ(TEST_Pixel(screen, 900, 100), 0x07E0);
  // Palette entries across the five columns 510 to 514: one outer column on each side and three
  // equal ones between. Checking y 0 and 599 shows that the line runs the full height.
  const U32 lineEntries[5] = {128, 131, 131, 131, 128};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TEST_Pixel(screen, 510 + i, 0), entry(lineEntries[i])) << i;
    EXPECT_EQ(TEST_Pixel(screen, 510 + i, 599), entry(lineEntries[i])) << i;
  }
  // Inside the square that both 250 and 270 fill, so the colour of 270 proves it came later.
  EXPECT_EQ(TEST_Pixel(screen, 605, 305), 0x001F);
  // Reading the count also clears it, which is why the second call gives 0.
  EXPECT_EQ(T_VIEW_s32RefreshesSinceLastRequest(), 1);
  EXPECT_EQ(T_VIEW_s32RefreshesSinceLastRequest(), 0);
}

TEST_F(ViewFrame, StackedSplitLines) {
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 40, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(20, SPLIT_LEFT_WINDOW, 0xF800, USED_BY_NONE, s_vFillPane, FCID("SZCC"), TRUE);
  reg(20, SPLIT_RIGHT_WINDOW, 0x07E0, USED_BY_NONE, s_vFillPane, FCID("SZCC"), TRUE);
  show(20);
  T_VIEW_vHandleRefreshDisplay();
  const std::vector<U16> screen = TEST_ScreenPixels();
  const U32 lineEntries[5] = {128, 131, 131, 131, 128};
  // Rows 358 to 362 lie between the lower pane's top at 357 and the upper pane's bottom at 363.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TEST_Pixel(screen, 0, 358 + i), entry(lineEntries[i])) << i;
  EXPECT_EQ(TEST_Pixel(screen, 300, 363), 0xF800);
  EXPECT_EQ(TEST_Pixel(screen, 300, 357), 0x07E0);
}

// No view is chosen here, so the palette colour covers the whole screen in place of panes. Layer
// 250 is tied to view 20 and stays out, while 270 needs no particular view.
TEST_F(ViewFrame, NoViewFillsWithEntry34AndDrawsTheAllViewOverlays) {
  reg(270, SPLIT_FULL_WINDOW, 0x001F, USED_BY_ALL, s_vMark);
  reg(250, SPLIT_FULL_WINDOW, 0xFFE0, 20, s_vMark);
  EXPECT_EQ(entry(34), 0xA514);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(users(), (std::vector<U32>{0x001F}));
  const std::vector<U16> screen = TEST_ScreenPixels();
  EXPECT_EQ(TEST_Pixel(screen, 0, 0), 0xA514);
  EXPECT_EQ(TEST_Pixel(screen, 1023, 599), 0xA514);
  EXPECT_EQ(TEST_Pixel(screen, 605, 305), 0x001F);
}

// A frame whose view is not there moves on to the next view, unless another task has named a
// view that is there since the frame's view was taken from the store (the start-up menu opened
// during the splash): that choice stands, and its change notice brings it.
TEST_F(ViewFrame, AMissingViewMovesOnUnlessTheStoreAlreadyNamesAnother) {
  reg(1, SPLIT_FULL_WINDOW, 0x1111);
  reg(2, SPLIT_FULL_WINDOW, 0x2222);
  auto stored = [] {
    S32 view = 0;
    EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("CVEW"), &view, nullptr, nullptr));
    return view;
  };
  show(53);
  // The frame still holds the missing view 53 while the store already names 2, which is
  // registered. The frame draws nothing and must leave the stored 2 alone.
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(stored(), 2);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(stored(), 2);
  EXPECT_TRUE(users().empty());
  show(2);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(users(), (std::vector<U32>{0x2222}));

  s_drawn.clear();
  // Now the store and the frame agree on the missing 53. No registered view has a higher id, so
  // the step to the next one wraps round to 1. The frame itself still draws nothing.
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 53, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_EQ(stored(), 53);
  show(53);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(stored(), 1);
  EXPECT_TRUE(users().empty());
}

// Both kinds of overlay are tried, one for all views and one naming view 3 itself, and neither may
// be drawn over it.
TEST_F(ViewFrame, DisclaimerGetsNoOverlay) {
  reg(3, SPLIT_FULL_WINDOW, 0x1234);
  reg(270, SPLIT_FULL_WINDOW, 0x001F, USED_BY_ALL, s_vMark);
  reg(280, SPLIT_FULL_WINDOW, 0x001F, 3, s_vMark);
  show(3);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(users(), (std::vector<U32>{0x1234}));
}

TEST_F(ViewFrame, ExpeditedRequestAbandonsTheFrameUnderWay) {
  reg(20, SPLIT_FULL_WINDOW, 0x1111);
  reg(270, SPLIT_FULL_WINDOW, 0x2222, USED_BY_ALL, s_vMark);
  reg(280, SPLIT_FULL_WINDOW, 0x3333, USED_BY_ALL, s_vMark);
  show(20);
  // The request comes while layer 270 is drawing in an ordinary frame. That draw runs to its end;
  // the cancellation takes effect before 280.
  s_pfnDuringDraw = [](U32 user) {
    if (user == 0x2222) T_VIEW_vRequestExpeditedViewUpdate();
  };
  const U32 presents = FB_DEVICE_u32PresentCount();
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(users(), (std::vector<U32>{0x1111, 0x2222}));  // stopped after the current layer
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents);        // not shown
  // An abandoned frame must give its display page back, or repeated cancellations would use up the
  // pages and no frame could start.
  for (int row = 0; row < 4; ++row) EXPECT_NE(DD_LCD_iBufferStatus(row), BUFFER_IS_ALLOCATED) << row;
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_REQUESTED);
  s_pfnDuringDraw = nullptr;
  s_drawn.clear();
  // The test clock has not moved since the abandoned frame, yet this one is drawn at once: an
  // expedited request does not wait for the 100 ms merge.
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(users(), (std::vector<U32>{0x1111, 0x2222, 0x3333}));
  for (const Drawn& d : s_drawn) EXPECT_EQ(d.spec.bExpedited, TRUE);
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_DONE);
  // Counted over both frames, so the abandoned one made no such call.
  EXPECT_EQ(TEST_ViewRecord().count("gui static"), 1);
  EXPECT_EQ(T_VIEW_pWindowSpec()->bExpedited, FALSE);
}

TEST_F(ViewFrame, RequestDuringAnExpeditedFrameBringsOneMore) {
  reg(20, SPLIT_FULL_WINDOW, 0x1111);
  show(20);
  T_VIEW_vRequestExpeditedViewUpdate();
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_REQUESTED);
  T_VIEW_vRequestExpeditedViewUpdate();  // already requested: nothing more
  // A request during an expedited frame does not cancel it, or steady requests could keep any
  // frame from being shown. The state goes from EVU_IN_PROGRESS back to EVU_REQUESTED, and
  // finishing the frame must not overwrite that with EVU_DONE.
  s_pfnDuringDraw = [](U32) {
    EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_IN_PROGRESS);
    T_VIEW_vRequestExpeditedViewUpdate();
  };
  const U32 presents = FB_DEVICE_u32PresentCount();
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);  // the frame under way finishes
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_REQUESTED);
  s_pfnDuringDraw = nullptr;
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 2);
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_DONE);
}

TEST_F(ViewFrame, RequestsAreMergedIntoOneFramePer100Ms) {
  reg(20, SPLIT_FULL_WINDOW, 0x1111);
  show(20);
  const U32 presents = FB_DEVICE_u32PresentCount();
  T_VIEW_vHandleViewUpdateRequest();  // the first frame: at once
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
  // Times from the first frame: requests at 30 and 50 ms are both held back, the timer fires at
  // 100, and the last request comes at 250, which is 150 after the second frame.
  TEST_vAdvanceViewClock(30);
  T_VIEW_vHandleViewUpdateRequest();
  TEST_vAdvanceViewClock(20);
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
  ASSERT_EQ(TEST_ViewRecord().timers.size(), 1u);
  EXPECT_TRUE(TEST_ViewRecord().timers[0].bStart);
  // Set by the request at 30 ms: 100 - 30 = 70. The one at 50 ms finds the timer already running
  // and starts no second one.
  EXPECT_EQ(TEST_ViewRecord().timers[0].u32Start, 70u);  // 100 ms after the frame began
  EXPECT_EQ(TEST_ViewRecord().timers[0].u32Recur, 0u);
  EXPECT_EQ(TEST_ViewRecord().timers[0].sema, SEMA_TIMER_VIEW_UPDATE);
  TEST_vAdvanceViewClock(50);
  T_VIEW_vHandleViewUpdateTimer();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 2);
  TEST_vAdvanceViewClock(150);
  T_VIEW_vHandleViewUpdateRequest();  // 150 ms after: at once
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 3);
  EXPECT_EQ(TEST_ViewRecord().timers.size(), 1u);
}

TEST_F(ViewFrame, NoFreePageNoFrame) {
  reg(20, SPLIT_FULL_WINDOW, 0x1111);
  show(20);
  std::vector<U32*> taken;
  while (U32* page = H_DISPLAY_pu32GetDisplayBuffer()) taken.push_back(page);
  const U32 presents = FB_DEVICE_u32PresentCount();
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents);
  EXPECT_TRUE(s_drawn.empty());
  for (U32* page : taken) H_DISPLAY_vFreeDisplayBuffer(page);
  // Moves the clock past the merge interval, so the request below is drawn at once and does not
  // wait for a timer.
  TEST_vAdvanceViewClock(200);
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
}

TEST_F(ViewFrame, FrozenScreenShowsOnlyAlarmAndCardMessages) {
  reg(20, SPLIT_FULL_WINDOW, 0x1111);
  // The layer id doubles as the colour, so the pixel read back at the end names the layer drawn
  // last.
  for (S32 layer : {330, 331, 332, 333}) reg(layer, SPLIT_FULL_WINDOW, static_cast<U32>(layer), USED_BY_ALL, s_vMark);
  show(20);
  std::vector<U16> frozen(1024 * 600, 0x4321);
  T_VIEW_vSetFrozenScreen(frozen.data());
  const U32 presents = FB_DEVICE_u32PresentCount();
  // While the screen is frozen a request shows no frame; the timer handler does, laying the
  // permitted messages over the frozen picture.
  T_VIEW_vHandleViewUpdateRequest();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents);
  T_VIEW_vHandleViewUpdateTimer();
  EXPECT_EQ(FB_DEVICE_u32PresentCount(), presents + 1);
  EXPECT_EQ(users(), (std::vector<U32>{330, 332, 333}));
  const std::vector<U16> screen = TEST_ScreenPixels();
  EXPECT_EQ(TEST_Pixel(screen, 0, 0), 0x4321);
  EXPECT_EQ(TEST_Pixel(screen, 605, 305), 333);
  // The view code holds a pointer into the local vector, so it must be cleared before the vector
  // goes out of scope.
  T_VIEW_vSetFrozenScreen(nullptr);
}

// Whether another thread finds the lock taken (as the owner's task would, wanting to write).
bool s_bHeldElsewhere(RESOURCE res) {
  // Waits for the other thread to answer, so the probe happens while the draw is still running and
  // its lock, if any, is still held.
  return std::async(std::launch::async, [res] {
           // The attempt has to come back at once with the busy code. If it waited for the lock,
           // the drawing thread, which holds it and is blocked in get(), would never release it. A
           // successful attempt is undone, so the probe leaves nothing locked.
           if (L_MUTEX_Lock(res) == -lsMUTEX_BUSY) return true;
           L_MUTEX_Unlock(res);
           return false;
         }).get();
}
std::vector<std::pair<U32, bool>> s_held;  // user word, draw lock held during the draw

TEST_F(ViewFrame, EveryDrawRunsUnderTheLockNamedForIt) {
  // The panes' draw reads state of an area guarded by RES_S_INFO; the overlays' draw names none.
  ASSERT_TRUE(U_VIEW_bNameDrawLock(s_vFillPane, RES_S_INFO));
  // The fixture does not clear this list, so each use starts by emptying it.
  s_held.clear();
  s_pfnDuringDraw = [](U32 user) { s_held.push_back({user, s_bHeldElsewhere(RES_S_INFO)}); };
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(20, SPLIT_LEFT_WINDOW, 0xF800, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
  reg(20, SPLIT_RIGHT_WINDOW, 0x07E0, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
  reg(250, SPLIT_FULL_WINDOW, 0xFFE0, 20, s_vMark);
  // Uses the same draw function as the panes. The lock goes with the function and not with the
  // layer, so this overlay is drawn under RES_S_INFO while 250 is not.
  reg(330, SPLIT_FULL_WINDOW, 0x0330, USED_BY_ALL, s_vFillPane);  // the alarm layer
  show(20);
  T_VIEW_vHandleRefreshDisplay();
  EXPECT_EQ(s_held, (std::vector<std::pair<U32, bool>>{{0xF800, true}, {0x07E0, true}, {0xFFE0, false}, {0x0330, true}}));
  EXPECT_FALSE(s_bHeldElsewhere(RES_S_INFO)) << "released after each draw";
  // The frozen screen's alarm and card messages likewise.
  s_held.clear();
  std::vector<U16> frozen(1024 * 600, 0x4321);
  T_VIEW_vSetFrozenScreen(frozen.data());
  T_VIEW_vHandleViewUpdateTimer();
  T_VIEW_vSetFrozenScreen(nullptr);
  EXPECT_EQ(s_held, (std::vector<std::pair<U32, bool>>{{0x0330, true}}));
  EXPECT_FALSE(s_bHeldElsewhere(RES_S_INFO));
}

// Distinct draws that draw nothing.
template <size_t N>
void s_vStandIn(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
template <size_t... N>
std::vector<DRAW_FUNCTION*> s_StandIns(std::index_sequence<N...>) {
  // One instance of the template per index, giving as many different function pointers. The lock
  // table tells draws apart by pointer, so repeating one function would not fill it.
  return {s_vStandIn<N>...};
}

TEST_F(ViewFrame, ADrawIsNamedOneLockOnce) {
  EXPECT_EQ(U_VIEW_resDrawLock(s_vMark), VIEW_NO_DRAW_LOCK);
  EXPECT_TRUE(U_VIEW_bNameDrawLock(s_vMark, RES_NAV_DATA));
  EXPECT_TRUE(U_VIEW_bNameDrawLock(s_vMark, RES_NAV_DATA)) << "the same lock again: kept";
  EXPECT_FALSE(U_VIEW_bNameDrawLock(s_vMark, RES_S_INFO)) << "another lock: refused";
  EXPECT_EQ(U_VIEW_resDrawLock(s_vMark), RES_NAV_DATA);
  EXPECT_FALSE(U_VIEW_bNameDrawLock(nullptr, RES_S_INFO));
  EXPECT_EQ(U_VIEW_resDrawLock(nullptr), VIEW_NO_DRAW_LOCK);
  EXPECT_EQ(U_VIEW_resDrawLock(s_vFillPane), VIEW_NO_DRAW_LOCK);
  // The table holds VIEW_DRAW_LOCKS draws; one more is refused and the named ones stand.
  const std::vector<DRAW_FUNCTION*> others = s_StandIns(std::make_index_sequence<VIEW_DRAW_LOCKS - 1>{});
  // s_vMark holds one place already, and neither naming it again nor the refused calls took
  // another. VIEW_DRAW_LOCKS - 1 more draws therefore fill the table exactly.
  for (DRAW_FUNCTION* pfn : others) ASSERT_TRUE(U_VIEW_bNameDrawLock(pfn, RES_HISTORY));
  EXPECT_FALSE(U_VIEW_bNameDrawLock(s_vFillPane, RES_S_INFO));
  EXPECT_EQ(U_VIEW_resDrawLock(s_vFillPane), VIEW_NO_DRAW_LOCK);
  EXPECT_EQ(U_VIEW_resDrawLock(s_vMark), RES_NAV_DATA);
  U_VIEW_vForgetDrawLocks();
  EXPECT_EQ(U_VIEW_resDrawLock(s_vMark), VIEW_NO_DRAW_LOCK);
  EXPECT_TRUE(U_VIEW_bNameDrawLock(s_vFillPane, RES_S_INFO));
}

TEST_F(ViewFrame, PaneHighlightOnA40By30Pane) {
  BITMAP* bitmap = G_BUFFERS_pCreateBitmap(200, 200, nullptr, nullptr);
  POINT origin = {0, 0};
  G_BOX_vDrawFilled(bitmap, 0x1234, &origin, 200, 200);
  WINDOW_SPECIFICATION spec{};
  // The pane is 139 - 100 + 1 = 40 wide and 129 - 100 + 1 = 30 high, set well inside the bitmap so
  // that pixels just outside its edges can be checked too.
  spec.drawWindow = {100, 129, 139, 100};  // L 100, T 129, R 139, B 100
  T_VIEW_vDrawPaneHighlight(bitmap, &spec);
  // Pixels worked out by hand from the shape table, in order of drawing (later shapes win).
  struct Case {
    S32 x, y;
    U32 entry;  // 999: untouched
  } cases[] = {
      {100, 100, 240}, {139, 129, 240}, {100, 129, 240}, {101, 128, 240},  // the two outer boxes
      {102, 127, 241}, {106, 106, 241}, {104, 104, 241},                   // the five boxes of 241
      {106, 107, 240}, {107, 108, 240}, {133, 121, 240}, {132, 114, 240},                   // the two inner boxes of 240
      {101, 100, 242}, {139, 100, 242}, {140, 100, 242}, {140, 101, 242},  // bottom lines, one past R
      {139, 128, 242}, {138, 127, 242}, {105, 107, 242}, {106, 123, 242},  // right and left lines
      {120, 123, 242}, {120, 122, 242}, {133, 123, 242},                   // top lines
      {107, 109, 32},  {131, 114, 32},  {120, 121, 32},                    // the innermost box
      {120, 115, 999}, {99, 100, 999},  {141, 100, 999}, {100, 130, 999},
  };
  for (const Case& c : cases) {
    const COLOR expected = c.entry == 999 ? 0x1234 : entry(c.entry);
    // The expected points count y up from the bottom, while the physical rows of this 200-row
    // bitmap count down from the top: y 100 is row 99.
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(bitmap, c.x, 199 - c.y), expected) << c.x << "," << c.y;
  }
  G_BUFFERS_vFreeBitmap(bitmap);
}

// Adds a split view with plain white panes and a search for pixels that are no longer white, so a
// mark can be located without knowing its colours.
class ViewMarking : public ViewFrame {
 protected:
  // A side-by-side split view 20 at 50% with white panes, the right pane active.
  void splitView(S32 view, SPLIT_WINDOW_TYPE active) {
    H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    reg(view, SPLIT_LEFT_WINDOW, 0xFFFF, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
    reg(view, SPLIT_RIGHT_WINDOW, 0xFFFF, USED_BY_NONE, s_vFillPane, FCID("SZCC"));
    show(view);
    T_VIEW_pWindowSpec()->activeWindow = active;
  }
  // The box around every pixel of the region that is not white.
  static std::vector<S32> changed(const std::vector<U16>& screen, S32 x0, S32 x1) {
    // The start values are beyond any screen coordinate. A region with no change returns them as
    // they are, so a maxX of -1 means that nothing was drawn there.
    S32 minX = 9999, maxX = -1, minY = 9999, maxY = -1;
    for (S32 y = 0; y < 600; ++y)
      for (S32 x = x0; x <= x1; ++x)
        if (TEST_Pixel(screen, x, y) != 0xFFFF) {
          minX = std::min(minX, x);
          maxX = std::max(maxX, x);
          minY = std::min(minY, y);
          maxY = std::max(maxY, y);
        }
    return {minX, maxX, minY, maxY};
  }
};

TEST_F(ViewMarking, HotMenuDimsTheInactivePaneAndFramesTheActiveOne) {
  splitView(20, SPLIT_RIGHT_WINDOW);
  H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_ViewRecord().u32HotMenuView = 20;
  T_VIEW_vHandleRefreshDisplay();
  const std::vector<U16> screen = TEST_ScreenPixels();
  // White dimmed to about a fifth: 0x3186 is red 6 of 31, green 12 of 63 and blue 6 of 31. The
  // second point is the pane's far corner, so the whole pane is covered.
  EXPECT_EQ(TEST_Pixel(screen, 100, 100), 0x3186);
  EXPECT_EQ(TEST_Pixel(screen, 509, 599), 0x3186);
  EXPECT_EQ(TEST_Pixel(screen, 515, 0), entry(240));
  // 7 right of and 9 above the pane's lower left corner, the same offset at which the 40 by 30
  // pane above has its innermost box at (107, 109).
  EXPECT_EQ(TEST_Pixel(screen, 522, 9), entry(32));
  EXPECT_EQ(TEST_Pixel(screen, 700, 300), 0xFFFF);
}

TEST_F(ViewMarking, OnlyTheArrowWithoutAHotMenuOrWithTheQuickViewMenu) {
  const ICON* arrow = T_VIEW_pActivePaneArrow();
  ASSERT_GT(arrow->nWidth, 0);
  // 0 stands for no hot menu open. With 351 a menu is open, but it belongs to another view than
  // the one shown, so neither dimming nor frame appears.
  for (U32 hotView : {0u, 351u}) {
    SCOPED_TRACE(hotView);
    // The list must be emptied on each pass: registering the same pane of view 20 again would be
    // refused as a duplicate.
    T_VIEW_vListClear();
    splitView(20, SPLIT_RIGHT_WINDOW);
    H_DATABASE_bUpdateEverythingU32(FCID("CMNU"), hotView == 0 ? 0 : 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    TEST_ViewRecord().u32HotMenuView = hotView;
    T_VIEW_vHandleRefreshDisplay();
    const std::vector<U16> screen = TEST_ScreenPixels();
    // Index 1 is maxX, and -1 there means no changed pixel in the whole left pane.
    EXPECT_EQ(changed(screen, 0, 509)[1], -1);  // the inactive pane untouched
    const std::vector<S32> box = changed(screen, 515, 1023);
    // Right pane side by side: x = pane left + 14, 66 below the top.
    EXPECT_GE(box[0], 515 + 14);
    EXPECT_LT(box[1], 515 + 14 + arrow->nWidth);
    EXPECT_GE(box[2], 599 - 66);
    EXPECT_LT(box[3], 599 - 66 + arrow->nHeight);
  }
}

TEST_F(ViewMarking, ArrowPlacementOfTheLeftPaneAndTheIceViews) {
  const ICON* arrow = T_VIEW_pActivePaneArrow();
  for (S32 view : {20, 69, 70, 76}) {
    SCOPED_TRACE(view);
    T_VIEW_vListClear();
    splitView(view, SPLIT_LEFT_WINDOW);
    T_VIEW_vHandleRefreshDisplay();
    const std::vector<U16> screen = TEST_ScreenPixels();
    // Views 69, 70 and 76 have the arrow 24 lower than other views: y starts at 599 - 90 = 509 and
    // not at 599 - 66 = 533.
    const S32 below = view == 20 ? 66 : 90;
    const std::vector<S32> box = changed(screen, 0, 509);
    // Needed because an untouched region gives minima of 9999 and maxima of -1, which would
    // satisfy all four bounds below without any arrow.
    ASSERT_NE(box[1], -1);
    // Mirrored against the right pane's arrow: here the 14 columns of margin are measured from the
    // pane's right edge, so the icon ends before x 495.
    EXPECT_GE(box[0], 509 - 14 - arrow->nWidth);
    EXPECT_LT(box[1], 509 - 14);
    EXPECT_GE(box[2], 599 - below);
    EXPECT_LT(box[3], 599 - below + arrow->nHeight);
  }
}

}  // namespace
