// One frame of the demonstration's message layer (T_KEYBOARD_vDrawPOSMessage): a full-screen
// photo copied over the frame and a balloon of ten text lines with bullets on top, beside the
// memcpy of one 1024 x 600 16-bit frame ("memcpy" benchmark) and the view task's frame budget of
// 100 ms ("budget_ms"). The script that sets it up runs through the player with neighbours
// that only answer. It reports; it never fails.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/text/g_truetype.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/keys/t_keyboard_pos_draw.h"
#include "ui/ui_seams.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;

// The store holds 307,200 words of two 16-bit pixels each, pre-filled with 0x39E7 so that a drawn
// pixel can be told from an untouched one. bmp.pBuffer points into the object's own store: a
// copied Frame would still draw into the original's pixels.
struct Frame {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2, 0x39E739E7u);
  BITMAP bmp{};
  Frame() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    // The clip edges are inclusive, hence 1023 and 599 for a 1024 x 600 frame.
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
  }
};

// The one photo handed out for each request, whatever its name. It has static storage, so Free has
// nothing to release.
Frame s_photo;
TIMER_INFO s_timerSlot;
TIMER_INFO* Allocate(void) { return &s_timerSlot; }
TIMER_INFO* Timer(TIMER_INFO* slot, U32, U32, SEMA) { return slot; }
ERC Signal(SEMA) { return 0; }
// Answers 0, the success value of POSIX access, for any path, so the script's photo need not exist
// on disk.
int Exists(const char*, int) { return 0; }
BOOLEAN Request(BITMAP** pp, const char*, SEMA) {
  *pp = &s_photo.bmp;
  return TRUE;
}
ERC Wait(SEMA, U32) { return lsSUCCESS; }
void Free(BITMAP*) {}

UI_SEAMS s_seams(void) {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = Allocate;
  s.L_TIMER_Start = Timer;
  s.L_SEMA_Signal = Signal;
  s.HOSTFS_access = Exists;
  s.T_VIEW_bRequestSnapshotImage = Request;
  s.L_SEMA_WaitTicks = Wait;
  s.G_BUFFERS_vFreeFullScreenBitmap = Free;
  return s;
}
// Kept at namespace scope because UI_vSetSeams is given its address, which must stay valid after
// s_vStart returns.
const UI_SEAMS kSeams = s_seams();

// The benchmark library may call a benchmark function several times while it settles the iteration
// count; the static flag keeps the services and the script from being set up again.
void s_vStart(void) {
  static bool bStarted = false;
  if (bStarted) return;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  G_TRUETYPE_bInit();
  UI_vSetSeams(&kSeams);
  std::string script = "CHAPTER x\nPHOTO PHOTO3.PNG\nEXITMESSAGEBOX\nBALLOON 300 150 560 10 \"Demonstration\"\n";
  for (int i = 0; i < 10; ++i) script += "[BULLET] Line " + std::to_string(i + 1) + " of the balloon text, ten in all\n";
  script += "ENDBALLOON\nWAIT 8\nENDCHAPTER\n";
  T_KEYBOARD_POS_vLoadScript(script.data(), static_cast<U32>(script.size()));
  // The timed loop never advances the script, so it draws the state these four calls leave. The
  // balloon must be active by then, or the check in the benchmark fails.
  for (int i = 0; i < 4; ++i) T_KEYBOARD_vProcessPOSScript();
  bStarted = true;
}

void BM_POSMessageFramePhotoAndTenLineBalloon(benchmark::State& state) {
  s_vStart();
  Frame frame;
  T_KEYBOARD_vDrawPOSMessage(&frame.bmp, nullptr);
  // The frame was filled with 0x39E7, so any pixel with another value was drawn by the untimed
  // call above.
  BENCH_vRequire(BENCH_nPixelsNot(frame.store.data(), 1024 * 600, 0x39E7) > 0 && T_KEYBOARD_POS_State().curBalloon.bActive,
                 "the message frame drew no pixel or no balloon");
  for (auto _ : state) {
    T_KEYBOARD_vDrawPOSMessage(&frame.bmp, nullptr);
    benchmark::DoNotOptimize(frame.store.data());
  }
  // Read after the loop: a counter of 0 tells that the balloon or the photo was gone by the end,
  // and the time is then not that of the full message.
  const T_KEYBOARD_POS_STATE st = T_KEYBOARD_POS_State();
  state.counters["balloon_shown"] = st.curBalloon.bActive ? 1 : 0;
  state.counters["photo_shown"] = st.bShowImage ? 1 : 0;
  state.counters["budget_ms"] = kFrameBudgetMs;
}

void BM_MemcpyOneFrame(benchmark::State& state) {
  // The two buffers start out different, 0x1234 against zero, so equal bytes after the first
  // memcpy prove that it copied.
  std::vector<U16> a(1024 * 600, 0x1234), b(1024 * 600);
  memcpy(b.data(), a.data(), a.size() * sizeof(U16));
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size() * sizeof(U16)) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size() * sizeof(U16));
    benchmark::DoNotOptimize(b.data());
    // Makes the compiler treat the written bytes as read, so it cannot drop the repeated,
    // identical copies.
    benchmark::ClobberMemory();
  }

  // 614,400 pixels of 2 bytes: 1,228,800.
  state.counters["bytes"] = static_cast<double>(a.size() * sizeof(U16));
}

}  // namespace

BENCHMARK(BM_POSMessageFramePhotoAndTenLineBalloon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyOneFrame)->Unit(benchmark::kMillisecond);
