// Arbitrary "POSDemo.txt" bytes through the demonstration player: the line reader, every
// command's parser (KEY, WAIT, SET, BALLOON with its text, MOREINFO, SELECTCHAPTER ...) for up
// to 300 steps, and the balloon's text with its annotations drawn into a screen bitmap. The
// script is an exact-size heap copy, so a read past its end is caught.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/log_me.h"
#include "gfx/text/g_truetype.h"
#include "ui/keys/t_keyboard_pos.h"
#include "ui/keys/t_keyboard_pos_draw.h"

namespace {
bool s_bTimer = false;
void Timer(U32) { s_bTimer = true; }
void Nothing(void) {}
void Signal(SEMA) {}
BOOLEAN Keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN Unkeys(MBOX, U32) { return TRUE; }
LAYER_ID View(const char* name) { return name[0] == 'S' ? SONAR_VIEW_PRIORITY : UNKNOWN_VIEW; }
void Splash(BOOLEAN) {}
BOOLEAN Ice(void) { return FALSE; }
BOOLEAN Exists(const char* path) { return path[1] == 'u' ? TRUE : FALSE; }
FILE* Open(const char*) { return nullptr; }
BOOLEAN Request(BITMAP**, const char*) { return FALSE; }
BOOLEAN Wait(U32) { return FALSE; }
void Free(BITMAP*) {}
void Send(MBOX, U32, KEY_STATE, U32, CURSOR_POSITION, U32) {}

const T_KEYBOARD_POS_SEAMS kSeams = {Timer,  nullptr, Signal, Nothing, Keys,    Unkeys, nullptr,
                                     nullptr, View,   Splash, Ice,     Splash,  Exists, Open,
                                     Request, Wait,   Free,   Send,    Nothing};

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
  T_KEYBOARD_POS_vSetSeams(&kSeams);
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
  if (size > 65536) return 0;
  std::vector<char> text(data, data + size);
  T_KEYBOARD_POS_vForget();
  T_KEYBOARD_POS_vLoadScript(text.data(), static_cast<U32>(text.size()));
  for (int step = 0; step < 300; ++step) {
    s_bTimer = false;
    T_KEYBOARD_vProcessPOSScript();
    const T_KEYBOARD_POS_STATE st = T_KEYBOARD_POS_State();
    if (st.curBalloon.bActive) T_KEYBOARD_POS_vDrawBalloon(&s_screen, &st.curBalloon);
    if (!s_bTimer) break;
  }
  T_KEYBOARD_POS_vForget();
  return 0;
}
