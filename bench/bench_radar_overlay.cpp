// The radar's overlays beside the view task's 100 ms frame: the translucent sector fill over half
// a turn, the overlay layer of a running sector editor (key help box, lines and the fill), and
// the readout boxes of both columns stacked two high.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/key_types.h"
#include "base/layer_id.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "board/util/u_convert.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_overlay.h"
#include "radar/t_radar_readouts.h"
#include "radar/u_radar.h"

#include "bench_check.h"

namespace {

// Times three of the radar's overlay drawings on one shared 1024 x 600 bitmap. Page starts the
// services and makes the bitmap on its first call, so each case calls it before touching the
// database or the radar. A case then sets up its state, clears the bitmap, draws once and requires
// a nonzero pixel before the timed loop starts. The timed draws go over the previous picture
// without clearing it, so clearing is not part of the result.
BITMAP* Page(void) {
  static BITMAP* s_pPage = nullptr;
  // The library may call a case several times while it settles the iteration count, so the pointer
  // also serves as the mark that the services are already running.
  if (s_pPage != nullptr) return s_pPage;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  s_pPage = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  return s_pPage;
}

// Copies the float's bit pattern instead of converting its value: 45.0f becomes 0x42340000, where
// a cast would give 45.
U32 Bits(float f) {
  U32 u;
  std::memcpy(&u, &f, 4);
  return u;
}

void BM_FillArcHalfTurn_Frame100ms(benchmark::State& state) {
  BITMAP* page = Page();
  memset(page->pBuffer, 0, G_SCREEN_BYTES);
  T_RADAR_vFillArc(page, POINT{512, 300}, 0, 511);
  BENCH_vRequire(BENCH_nPixelsNot(page->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the arc filled no pixel");
  for (auto _ : state) T_RADAR_vFillArc(page, POINT{512, 300}, 0, 511);
}
BENCHMARK(BM_FillArcHalfTurn_Frame100ms)->Unit(benchmark::kMillisecond);

void BM_OverlayLayerSectorEditor_Frame100ms(benchmark::State& state) {
  BITMAP* page = Page();
  // None of the three values expires, so they hold however long the timed loop runs.
  H_DATABASE_bUpdateEverythingU32(FCID("CVEW"), RADAR_VIEW_PRIORITY, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRSB"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SRSE"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_RADAR_CURSOR_vReset();
  T_RADAR_vHandleSectorBlanking();
  MSG_KEY_CHANGE key = {};
  key.header.Cmd = CMD_ID_KEY_CHANGE;
  key.state = KEY_DOWN;
  key.key = KEY_BIT_INFO;
  T_RADAR_bHandleSectorBlankingKeys(&key);
  key.key = KEY_BIT_CURSOR;
  key.cursor = CURSOR_EAST;
  // The same message goes out twice, 2 x 255 = 510 counts, close to the end value 511 of the fill
  // case.
  key.count = 255;
  T_RADAR_bHandleSectorBlankingKeys(&key);
  T_RADAR_bHandleSectorBlankingKeys(&key);  // half a turn, clockwise
  WINDOW_SPECIFICATION window = {};
  window.currentLayer = RADAR_VIEW_PRIORITY;
  window.drawWindow = {0, 599, 1023, 0};
  memset(page->pBuffer, 0, G_SCREEN_BYTES);
  T_RADAR_vDrawRadarOverlayLayer(page, &window);
  BENCH_vRequire(BENCH_nPixelsNot(page->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the overlay layer drew no pixel");
  for (auto _ : state) T_RADAR_vDrawRadarOverlayLayer(page, &window);
  // The cursor state outlives this function; without the reset the sector editor would carry over
  // into the next case.
  T_RADAR_CURSOR_vReset();
}
BENCHMARK(BM_OverlayLayerSectorEditor_Frame100ms)->Unit(benchmark::kMillisecond);

void BM_ReadoutBoxesBothColumns_Frame100ms(benchmark::State& state) {
  BITMAP* page = Page();
  H_DATABASE_bUpdateEverythingU32(FCID("CRGN"), 128, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("CRRG"), 0.75f, P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  T_RADAR_DRAW_vSetState(RADAR_STATE_ACTIVE, RADAR_MODEL_PULSA_6);
  T_RADAR_DRAW_vSetRange(RADAR_MODEL_PULSA_6, 3);
  // The item handler takes a U32, so each float is handed over as its bits.
  T_RADAR_DRAW_vItemChanged(FCID("CRE1"), Bits(45.0f));
  T_RADAR_DRAW_vItemChanged(FCID("CRV1"), Bits(0.5f));
  T_RADAR_DRAW_vItemChanged(FCID("CRE2"), Bits(300.0f));
  T_RADAR_DRAW_vItemChanged(FCID("CRV2"), Bits(12.5f));
  memset(page->pBuffer, 0, G_SCREEN_BYTES);
  benchmark::DoNotOptimize(T_RADAR_vDrawReadoutInfoBox(page, 0, -1));
  BENCH_vRequire(BENCH_nPixelsNot(page->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the readout boxes drew no pixel");
  for (auto _ : state) benchmark::DoNotOptimize(T_RADAR_vDrawReadoutInfoBox(page, 0, -1));

}
BENCHMARK(BM_ReadoutBoxesBothColumns_Frame100ms)->Unit(benchmark::kMillisecond);

}  // namespace

