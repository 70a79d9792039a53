// Arbitrary "POSDemo.txt" bytes through the demonstration player: the line reader, every
// command's parser (KEY, WAIT, SET, BALLOON with its text, MOREINFO, SELECTCHAPTER ...) for up
// to 300 steps, and the balloon's text with its annotations drawn into a screen bitmap. The
// script is an exact-size heap copy, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/text/g_truetype.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/keys/t_keyboard_pos_draw.h"
#include "ui/ui_seams.h"

namespace {
// Links the timer double to the step loop: Timer sets it, and the loop clears it before each step.
bool s_bTimer = false;
TIMER_INFO s_timerSlot;
TIMER_INFO* Allocate(void) { return &s_timerSlot; }
// No time passes here. The double records the request and hands the slot back, so the loop can
// take the next step at once.
TIMER_INFO* Timer(TIMER_INFO* slot, U32, U32, SEMA) {
  s_bTimer = true;
  return slot;
}
ERC Release(TIMER_INFO*) { return 0; }
ERC Signal(SEMA) { return 0; }
LAYER_ID View(const char* name) { return name[0] == 'S' ? SONAR_VIEW_PRIORITY : UNKNOWN_VIEW; }
void Nothing(void) {}
BOOLEAN Ice(void) { return FALSE; }
void ChartMode(BOOLEAN) {}
// Follows the access() convention of 0 for present and -1 for absent, judged by the second
// character: "/usr/x" is present, "/tmp/x" is not. A file reported present still fails to open,
// since Open returns null.
int Exists(const char* path, int) { return path[1] == 'u' ? 0 : -1; }
FILE* Open(const char*, const char*) { return nullptr; }
BOOLEAN Request(BITMAP**, const char*, SEMA) { return FALSE; }
ERC Wait(SEMA, U32) { return lsTIMEOUT; }
void Free(BITMAP*) {}
// Key events to the tasks are dropped.
ERC Send(MBOX, void* pMessage, PRIORITY, SEMA) {
  // The double takes the message over from the sender; without this free each dropped event would
  // leak.
  H_MEMORY_vFree(pMessage);
  return 0;
}

// Seams not assigned here stay null from the empty initialiser, so a newly used one needs its
// double added.
UI_SEAMS s_seams(void) {
  UI_SEAMS s = {};
  s.L_TIMER_Allocate = Allocate;
  s.L_TIMER_Start = Timer;
  s.L_TIMER_Release = Release;
  s.L_SEMA_Signal = Signal;
  s.L_SEMA_WaitTicks = Wait;
  s.L_MBOX_Send = Send;
  s.T_VIEW_GetSelectableView = View;
  s.MODEL_bIceModel = Ice;
  s.U_CHART_GENERIC_vSetPOSMode = ChartMode;
  s.HOSTFS_access = Exists;
  s.HOSTFS_fopen = Open;
  s.G_BUFFERS_vFreeFullScreenBitmap = Free;
  s.T_STARTUP_vRegisterSplashScreen = Nothing;
  s.T_STARTUP_vUnRegisterSplashScreen = Nothing;
  s.T_VIEW_bRequestSnapshotImage = Request;
  return s;
}
const UI_SEAMS kSeams = s_seams();

// 1024 x 600 is 614,400 pixels; at two pixels to a 32-bit word that makes 307,200 words.
std::vector<U32> s_pixels(1024 * 600 / 2);
BITMAP s_screen;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LOG_vSetOutput(fopen("/dev/null", "w"));
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  UI_vSetSeams(&kSeams);
  s_screen.pBuffer = s_pixels.data();
  s_screen.pixels_wide = s_screen.pixels_wide_full_screen = 1024;
  s_screen.pixels_high = s_screen.pixels_high_full_screen = 600;
  s_screen.s32ClipRight = s_screen.s32ClipRight_full_screen = 1023;
  s_screen.s32ClipTop = s_screen.s32ClipTop_full_screen = 599;
  s_screen.__u32PixelWidthOfBuffer = 1024;
  s_screen.__u32PixelHeightOfBuffer = 600;
  H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The limit also keeps the narrowing of the length to U32 below lossless.
  if (size > 65536) return 0;
  std::vector<char> text(data, data + size);
  T_KEYBOARD_POS_vForget();
  T_KEYBOARD_POS_vLoadScript(text.data(), static_cast<U32>(text.size()));
  for (int step = 0; step < 300; ++step) {
    s_bTimer = false;
    T_KEYBOARD_vProcessPOSScript();
    const T_KEYBOARD_POS_STATE st = T_KEYBOARD_POS_State();
    if (st.curBalloon.bActive) T_KEYBOARD_POS_vDrawBalloon(&s_screen, &st.curBalloon);
    // A step that started no timer has asked for no further step, so the run ends before the
    // 300-step cap.
    if (!s_bTimer) break;
  }
  // Runs while the text buffer still exists, so the player lets go of the script before its bytes
  // are freed.
  T_KEYBOARD_POS_vForget();
  return 0;
}
