// The wireless remote's screens and keys. The data-box page and a confirmation box are drawn
// into a 1024 x 600 page (the view task's frame budget is 100 ms); a + press and release from the
// relay's message to the cursor keys posted for the menu task (the keyboard task scans every
// 25 ms). Neighbours are the recording doubles of the tests.
#include <benchmark/benchmark.h>

#include <vector>

#include "accessories/btremote/t_btremote.h"
#include "accessories/btremote/t_btremote_int.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "support/btremote_doubles.h"
#include "support/btremote_fuzz.h"
#include "support/test_bitmap.h"

#include "bench_check.h"

namespace {

void Drain() {
  while (void* m = L_MBOX_Receive(M_BT_REMOTE)) T_BTREMOTE_vHandleMessage(m);
}

void Linked() {
  BTREMOTE_FUZZ_vSetUp();
  static const bool s_bFonts = G_TRUETYPE_bInit() != FALSE;
  (void)s_bFonts;
  COLOR_vSetStandardPalette();
  H_DATABASE_vInit();
  TEST_BTREMOTE_vInstallDoubles();
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 21, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_BTREMOTE_vStart();
  Drain();
}

void Relay(void* m) {
  L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
  Drain();
}

void Button(S32 key, S32 state, U32 ms) {
  auto* m = static_cast<MSG_BLUETOOTH_REMOTE_BUTTON*>(H_MEMORY_pvCalloc(1, sizeof(MSG_BLUETOOTH_REMOTE_BUTTON)));
  m->header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m->eMsgtype = BLUETOOTH_TYPE_BUTTON;
  m->eRemoteKey = key;
  m->eRemoteKeyState = state;
  m->u32Timestamp = ms;
  Relay(m);
}

void BM_DataBoxPage(benchmark::State& state) {
  Linked();
  T_BTREMOTE_State().u32BatteryStatus = 55;
  BITMAP bmp{};
  std::vector<U32> store(1024 * 600 / 2, 0);
  TEST_vBitmapOver(&bmp, &store, 1024, 600);
  T_BTREMOTE_vDrawRemoteInfoLayer(&bmp, nullptr);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the data-box page drew no pixel");
  for (auto _ : state) T_BTREMOTE_vDrawRemoteInfoLayer(&bmp, nullptr);
  T_BTREMOTE_vReset();
}
BENCHMARK(BM_DataBoxPage)->Unit(benchmark::kMillisecond);

void BM_ConfirmationBox(benchmark::State& state) {
  Linked();
  TEST_BTREMOTE_State().selectionText = "High";
  Button(3, 1, 0);  // Menu: the display frequency's box
  Button(3, 0, 100);
  BITMAP bmp{};
  std::vector<U32> store(1024 * 600 / 2, 0);
  TEST_vBitmapOver(&bmp, &store, 1024, 600);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the confirmation box drew no pixel");
  for (auto _ : state) T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);

  T_BTREMOTE_vReset();
}
BENCHMARK(BM_ConfirmationBox)->Unit(benchmark::kMillisecond);

void BM_PlusPressToMenuKeys(benchmark::State& state) {
  Linked();
  TEST_BTREMOTE_vClear();
  Button(2, 1, 0);
  Button(2, 0, 50);
  BENCH_vRequire(!TEST_BTREMOTE_State().posts.empty(), "the + press posted no key");
  TEST_BTREMOTE_vClear();
  U32 ms = 100;
  for (auto _ : state) {
    Button(2, 1, ms);

    Button(2, 0, ms + 50);
    ms += 100;
    TEST_BTREMOTE_vClear();
  }
  T_BTREMOTE_vReset();
}
BENCHMARK(BM_PlusPressToMenuKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

