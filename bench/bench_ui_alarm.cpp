// Message boxes and information layers per frame, against the frame budget of 100 ms (the view
// task draws at most ten frames a second): a message box wraps its statement again at every
// frame, and an information layer draws the readout column, the overlay digits and the cursor bar.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_cursor.h"
#include "ui/info/t_info_layers.h"
#include "ui/dialog/t_messagebox.h"
#include "ui/ui_seams.h"

#include "bench_check.h"

namespace {

// Runs its body on the first call only, so both benchmarks can call it at every start without
// initialising the services again.
void s_vSetUp(void) {
  static bool done = false;
  if (done) return;
  done = true;
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
}

// A black 1024 x 600 frame that owns its pixels, two to a word. The bitmap points into this
// object's own vector, so a copied Screen would still draw into the original's pixels.
struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP bmp{};
  Screen() {
    bmp.pBuffer = store.data();
    bmp.pixels_wide = bmp.pixels_wide_full_screen = 1024;
    bmp.pixels_high = bmp.pixels_high_full_screen = 600;
    bmp.s32ClipRight = bmp.s32ClipRight_full_screen = 1023;
    bmp.s32ClipTop = bmp.s32ClipTop_full_screen = 599;
    bmp.__u32PixelWidthOfBuffer = 1024;
    bmp.__u32PixelHeightOfBuffer = 600;
  }
};

// Packs the first four bytes of the text into an id; the text must have at least four characters.
FOURCHARID s_id(const char* text) {
  FOURCHARID id = 0;
  memcpy(&id, text, 4);
  return id;
}

// One frame of the message-box layer with a 500-character statement.
void BM_MessageBoxFrame(benchmark::State& state) {
  s_vSetUp();
  std::string text;
  while (text.size() < 500) text += "Shallow water ahead of the boat. ";
  text.resize(500);
  // The box is set up once, outside the timing, and stays up for the loop, so an iteration
  // measures drawing alone.
  T_MESSAGEBOX_vSetupConfMessageWithTitle(text.c_str(), nullptr, nullptr, TRUE, 0);
  Screen screen;
  // Drawn once before the loop so that the check can compare the frame with its initial zeros.
  T_MESSAGEBOX_vDrawMessageBoxLayer(&screen.bmp, nullptr);
  BENCH_vRequire(BENCH_nPixelsNot(screen.store.data(), 1024 * 600, 0) > 0, "the message box drew no pixel");
  for (auto _ : state) {
    T_MESSAGEBOX_vDrawMessageBoxLayer(&screen.bmp, nullptr);
    benchmark::DoNotOptimize(screen.store.data());
  }
  // Takes the message down again so that it doesn't stay set up for whatever runs next in the
  // process.
  T_MESSAGEBOX_vReset();
  state.SetLabel("reference: the frame budget of 100 ms");
}
BENCHMARK(BM_MessageBoxFrame)->Unit(benchmark::kMicrosecond);

// Answers TRUE for any position, so the code that asks through the seam takes the cursor to be in
// a chart view.
BOOLEAN s_chartCursor(S32, S32) { return TRUE; }
// Only this one seam is filled in; the other members stay zero. The table has static lifetime, so
// the installed pointer stays valid between calls.
const UI_SEAMS s_cursorSeams = [] {
  UI_SEAMS s = {};
  s.T_NAV_bIsMyChartCursorView = s_chartCursor;
  return s;
}();

// Fills the store with a chain of ids for each of the six readouts and installs the cursor seam.
// It has no run-once flag: a repeated call writes the same values and puts back the seam that the
// benchmark removes at its end.
void s_vReadouts(void) {
  const char* slots[6] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"};
  const char* choices[6] = {"BDEP", "BSPD", "BTMP", "BVLT", "BDTG", "BWTR"};
  const char* items[6] = {"IDEP", "ISPD", "ITMP", "IVLT", "IDTG", "IWTR"};
  const DATA_TYPE types[6] = {D_DEPTH, D_SPEED, D_TEMPERATURE, D_VOLTAGE, D_DISTANCE, D_TEMPERATURE};
  for (int k = 0; k < 6; k++) {
    // Written from the value back to the slot, so no entry names an item that isn't stored yet.
    // For k = 0, SIS1 holds the id BDEP, BDEP holds the id IDEP, and IDEP holds 12.3 as a depth;
    // for k = 5 the value is 17.3.
    H_DATABASE_bUpdateEverythingFloat(s_id(items[k]), 12.3f + k, P_HIGHEST, types[k], nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(s_id(choices[k]), s_id(items[k]), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(s_id(slots[k]), s_id(choices[k]), P_HIGHEST, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), TRUE, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICPX"), 500, P_HIGHEST, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ICPY"), 300, P_HIGHEST, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), 250.0f, P_HIGHEST, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), 1.0f, P_HIGHEST, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  UI_vSetSeams(&s_cursorSeams);
}

// One frame of the common information layer: the readout column (or, with bOverlay, the overlay
// digits) and the chart cursor bar.
void BM_InformationLayerFrame(benchmark::State& state) {
  // The set-up has to come first, because the readouts are written into the database it
  // initialises.
  s_vSetUp();
  s_vReadouts();
  const bool bOverlay = state.range(0) != 0;
  T_INFO_vStoreDataBoxOption(bOverlay ? DATA_BOXES_OVERLAY : DATA_BOXES_ON);
  WINDOW_SPECIFICATION spec{};
  // The layer must agree with the data box option stored above: argument 1 pairs the overlay with
  // layer 21, argument 0 pairs the boxes with layer 40.
  spec.currentLayer = static_cast<LAYER_ID>(bOverlay ? 21 : 40);
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.u32User = 3355443;
  Screen screen;
  T_INFO_vDrawInfoLayer_Instrumentation_Common(&screen.bmp, &spec, fcidSelectionSonar, T_INFO_SLOTS);
  BENCH_vRequire(BENCH_nPixelsNot(screen.store.data(), 1024 * 600, 0) > 0, "the information layer drew no pixel");
  for (auto _ : state) {
    T_INFO_vDrawInfoLayer_Instrumentation_Common(&screen.bmp, &spec, fcidSelectionSonar, T_INFO_SLOTS);

    benchmark::DoNotOptimize(screen.store.data());
  }
  // Removes the seam table after the last frame, so the cursor answer doesn't carry over into
  // later benchmarks.
  UI_vSetSeams(nullptr);
  state.SetLabel(bOverlay ? "overlay digits and cursor bar; reference: the frame budget of 100 ms"
                          : "six boxes and cursor bar; reference: the frame budget of 100 ms");
}
// Registers two runs, boxes first and then overlay. Times are in microseconds, so the 100 ms
// budget corresponds to 100000.
BENCHMARK(BM_InformationLayerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
