// The view task's frame composition and layer list. They report beside their references and
// never fail:
// - a full 1024 x 600 frame (a full-screen background and 20 overlays of boxes, lines and
//   icons; vertical sync off) and the same with a 50% split, beside the frame budget of
//   100 ms;
// - the time from an expedited request to the abandon of the frame under way (the layer being
//   drawn finishes first);
// - inserting 300 registrations into the list.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "board/devices/dd_lcd.h"
#include "board/devices/h_display.h"
#include "board/host/fb_device.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/service/h_memory.h"
#include "gfx/raster/g_box.h"
#include "gfx/image/g_image32.h"
#include "gfx/raster/g_line.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "gfx/gfx_seams.h"

#include "bench_check.h"

namespace {

// Static because GFX_vSetSeams receives its address; filled once in s_vSetUp.
GFX_SEAMS s_quiet;
// Written by s_vRequestingOverlay in the middle of a frame and read by BM_ExpeditedAbandon once
// that frame returns.
std::chrono::steady_clock::time_point s_requested;

// Services, seams and screen are set up once per process. The database and the view are started
// afresh on each call, so that layers and the split value of an earlier scene do not carry over.
void s_vSetUp() {
  static bool s_bDone = false;
  if (!s_bDone) {
    s_bDone = true;
    MUTEX_Init();
    SEMA_Init();
    MBOX_Init();
    TIMER_Init();
    TASK_Init();
    // Starts from the product's table, so that only the entries replaced below differ from it.
    s_quiet = GFX_seamsProduct();
    // The neighbours not built yet would log on every frame.
    s_quiet.GUI_OnTick = []() {};
    s_quiet.GUI_vSetRedrawStaticPart = []() {};
    s_quiet.T_INFO_u32XOrigin = []() -> U32 { return 0; };
    s_quiet.T_MENU_u32GetHotMenuView = []() -> U32 { return 0; };
    s_quiet.T_N_HISTORY_bInSideImageView = []() -> BOOLEAN { return FALSE; };
    s_quiet.U_MENU_bRegisterEvivereMenu = [](LAYER_ID, SPLIT_WINDOW_TYPE) -> BOOLEAN { return TRUE; };
    s_quiet.U_MENU_bRegisterHotSelectorMenu = [](DB_TEXT_TABLE, const ICON*, MENU_PRIORITY, FOURCHARID, U32,
                                                 const DB_TEXT_TABLE*, const U32*, MENU_USER_LEVEL, LAYER_ID,
                                                 SPLIT_WINDOW_TYPE) -> BOOLEAN { return TRUE; };
    s_quiet.U_MENU_bRegisterHotSliderMenu = [](DB_TEXT_TABLE, const ICON*, MENU_PRIORITY, FOURCHARID,
                                               const MENU_LIMITS*, DB_TEXT_TABLE, DB_TEXT_TABLE, DB_TEXT_TABLE,
                                               MENU_USER_LEVEL, LAYER_ID, SPLIT_WINDOW_TYPE) -> BOOLEAN {
      return TRUE;
    };
    GFX_vSetSeams(&s_quiet);
    // Must come before FB_DEVICE_vReadSettings, or a wait for vertical sync could enter the frame
    // times.
    setenv("TOLVIN_VSYNC_HZ", "0", 1);
    FB_DEVICE_vReadSettings();
    FB_DEVICE_vReset();
    DD_LCD_vReset();
    H_DISPLAY_vInitScreen(0);
  }
  H_DATABASE_vInit();
  T_VIEW_vReset();
}

U32 s_u32Draws = 0;  // layer drawings, counted for the did-work checks

// Fills the whole clip window of its pane. The edges are inclusive, hence the + 1: 0 to 1023 gives
// a width of 1024.
void s_vBackground(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  s_u32Draws++;
  const WINDOW_LOCATION& w = pSpec->drawWindow;
  POINT anchor = {w.s32ClipLeft, w.s32ClipBottom};
  G_BOX_vDrawFilled(pBitmap, 0x1234, &anchor, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}

// The user value n staggers the overlays. The last, n = 19, has its 120 x 60 box at (875, 420),
// which ends before x = 995 and y = 480 and so still lies inside the frame.
void s_vOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  s_u32Draws++;
  const S32 n = static_cast<S32>(pSpec->u32User);
  POINT anchor = {20 + n * 45, 40 + n * 20};
  G_BOX_vDrawFilled(pBitmap, 0xF800, &anchor, 120, 60);
  G_BOX_vDraw(pBitmap, 0xFFFF, &anchor, 120, 60);
  // The lines run from edge to edge at changing slopes: n = 0 is the full diagonal, n = 19 goes
  // from y = 475 to y = 124.
  POINT a = {0, n * 25};
  POINT b = {1023, 599 - n * 25};
  G_LINE_vDraw(pBitmap, 0x07E0, &a, &b);
  POINT icon = {anchor.x + 10, anchor.y + 10};
  G_IMAGE32_vPutOld(pBitmap, T_VIEW_pActivePaneArrow(), &icon);
}

// Calls the registration handler directly, so the layer is in the list when this returns. The
// message is zeroed first, so fields not set here are 0.
void s_vRegister(S32 layer, SPLIT_WINDOW_TYPE pane, DRAW_FUNCTION* draw, S32 whereUsed, U32 user, FOURCHARID split) {
  MSG_REGISTER_LAYER message{};
  message.layer = static_cast<LAYER_ID>(layer);
  message.where_used = static_cast<LAYER_ID>(whereUsed);
  message.pDrawFunction = draw;
  message.bDisplay = TRUE;
  message.user = user;
  message.eLocation = pane;
  message.fcidSplitControl = split;
  T_VIEW_bHandleRegisterLayer(&message);
}

// Builds a background on layer 20, once for the full window or once for each pane, and 20
// full-window overlays on layers 250 to 269. Each benchmark calls it before its first refresh.
void s_vScene(bool split) {
  s_vSetUp();
  if (split) {
    // The split position in percent. Both pane registrations name the same SZCC entry as their
    // split control.
    H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    s_vRegister(20, SPLIT_LEFT_WINDOW, s_vBackground, USED_BY_NONE, 0, FCID("SZCC"));
    s_vRegister(20, SPLIT_RIGHT_WINDOW, s_vBackground, USED_BY_NONE, 0, FCID("SZCC"));
  } else {
    s_vRegister(20, SPLIT_FULL_WINDOW, s_vBackground, USED_BY_NONE, 0, 0);
  }
  for (U32 i = 0; i < 20; ++i) s_vRegister(250 + static_cast<S32>(i), SPLIT_FULL_WINDOW, s_vOverlay, USED_BY_ALL, i, 0);
  // The backgrounds are registered as USED_BY_NONE, unlike the USED_BY_ALL overlays, so their own
  // layer is made the current one.
  T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(20);
}

void BM_ComposeFullFrame(benchmark::State& state) {
  s_vScene(false);
  s_u32Draws = 0;
  T_VIEW_vHandleRefreshDisplay();
  // One background and 20 overlays; the untimed frame must have drawn them all.
  BENCH_vRequire(s_u32Draws >= 21, "the frame drew fewer than its 21 layers");
  for (auto _ : state) T_VIEW_vHandleRefreshDisplay();
  state.counters["budget_ms"] = 100;
  T_VIEW_vReset();
}
BENCHMARK(BM_ComposeFullFrame)->Unit(benchmark::kMillisecond);

void BM_ComposeSplitFrame(benchmark::State& state) {
  s_vScene(true);
  s_u32Draws = 0;
  T_VIEW_vHandleRefreshDisplay();
  // Two pane backgrounds and 20 overlays.
  BENCH_vRequire(s_u32Draws >= 22, "the split frame drew fewer than its 22 layers");
  for (auto _ : state) T_VIEW_vHandleRefreshDisplay();
  state.counters["budget_ms"] = 100;
  T_VIEW_vReset();
}
BENCHMARK(BM_ComposeSplitFrame)->Unit(benchmark::kMillisecond);

// The request comes from the 5th overlay; the time runs until the composer gives the page back.
void s_vRequestingOverlay(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec) {
  // The overlay draws before it asks, so its own drawing is not part of the measured time. The
  // clock is read before the request, so the cost of the request call is.
  s_vOverlay(pBitmap, pSpec);
  if (pSpec->u32User == 5) {
    s_requested = std::chrono::steady_clock::now();
    T_VIEW_vRequestExpeditedViewUpdate();
  }
}

void BM_ExpeditedAbandon(benchmark::State& state) {
  s_vSetUp();
  s_vRegister(20, SPLIT_FULL_WINDOW, s_vBackground, USED_BY_NONE, 0, 0);
  for (U32 i = 0; i < 20; ++i)
    s_vRegister(250 + static_cast<S32>(i), SPLIT_FULL_WINDOW, s_vRequestingOverlay, USED_BY_ALL, i, 0);
  T_VIEW_pWindowSpec()->currentLayer = static_cast<LAYER_ID>(20);
  s_u32Draws = 0;
  T_VIEW_vHandleRefreshDisplay();
  // The same clearing up as after each timed frame, so that the first timed refresh starts from
  // the same state as the later ones.
  T_VIEW_vHandleViewUpdateRequest();
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  // Only one drawing is asked for, because an abandoned frame does not reach all of its layers.
  BENCH_vRequire(s_u32Draws > 0, "the frame drew no layer");
  double total = 0;
  for (auto _ : state) {
    T_VIEW_vHandleRefreshDisplay();
    // Taken as soon as the refresh returns. The benchmark's own time covers the frame from its
    // start, this sum only the part after the request.
    total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - s_requested).count();
    state.PauseTiming();
    // Must follow the sum above: a frame drawn here can run the requesting overlay again and
    // overwrite s_requested.
    T_VIEW_vHandleViewUpdateRequest();  // the expedited frame that follows, outside the measure
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
    state.ResumeTiming();
  }
  // The mean over all iterations, in microseconds.
  state.counters["request_to_abandon_us"] = total / static_cast<double>(state.iterations());
  T_VIEW_vReset();
}
BENCHMARK(BM_ExpeditedAbandon)->Unit(benchmark::kMillisecond);

void BM_Insert300Registrations(benchmark::State& state) {
  s_vSetUp();
  {
    // 7919 and 351 share no factor, so the 300 layer numbers are distinct and arrive out of order
    // within 1 to 351: 1, 198, 44, 241 and so on.
    for (S32 i = 0; i < 300; ++i) s_vRegister((i * 7919) % 351 + 1, SPLIT_FULL_WINDOW, s_vOverlay, USED_BY_ALL, 0, 0);
    U32 n = 0;
    // The bound on n ends the walk even if the list were linked into a loop.
    for (LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr && n <= 1000; p = p->next) n++;
    T_VIEW_vListClear();
    BENCH_vRequire(n > 0, "no registration was listed");
  }
  for (auto _ : state) {
    for (S32 i = 0; i < 300; ++i)
 s_vRegister((i * 7919) % 351 + 1, SPLIT_FULL_WINDOW, s_vOverlay, USED_BY_ALL, 0, 0);
    state.PauseTiming();
    // Each iteration must start with an empty list, or later ones would insert among the layers of
    // earlier ones. Clearing stays outside the measure.
    T_VIEW_vListClear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Insert300Registrations)->Unit(benchmark::kMicrosecond);

}  // namespace
