// User-interface drawing per frame, against the frame budget of 100 ms (the view task draws at
// most ten frames a second): every dialog wraps its text again at every frame, and the readout
// column draws six digits boxes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "ui/info/t_info_box.h"
#include "ui/dialog/u_dialog.h"
#include "ui/info/u_fonts.h"
#include "bench_check.h"

namespace {

// The static flag lets the body run once per process. The benchmark library may call a benchmark
// function several times while it settles the iteration count, and both benchmarks here start with
// this call.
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

// Wrapping a 500-character text at 326 pixels, as a dialog does at every frame.
void BM_WrapDialogText(benchmark::State& state) {
  s_vSetUp();
  std::string text;
  while (text.size() < 500) text += "Shallow water ahead of the boat. ";
  // The 33-character sentence is appended until the text reaches 500: fifteen copies give 495, so
  // a sixteenth makes 528, and the cut leaves exactly 500, ending in "Shall".
  text.resize(500);
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // This untimed first pass supplies the line count for the check and the counter, so neither adds
  // to the measured time.
  const U16 u16Lines = U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, myriad_pro_bold_size19_font_def_ptr, 326, FALSE);
  BENCH_vRequire(u16Lines >= 5 && u16Lines <= U_DIALOG_MAX_LINES, "the text was wrapped into " + std::to_string(u16Lines) + " lines");
  state.counters["lines"] = u16Lines;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        U_DIALOG_u16ExtractTextIntoLines(text.c_str(), lines, myriad_pro_bold_size19_font_def_ptr, 326, FALSE));
  }
  state.SetLabel("reference: the frame budget of 100 ms");
}
BENCHMARK(BM_WrapDialogText)->Unit(benchmark::kMicrosecond);

// One readout column: six digits boxes with size-62 digits.
void BM_ReadoutColumn(benchmark::State& state) {
  s_vSetUp();
  const char* ids[] = {"XBA1", "XBA2", "XBA3", "XBA4", "XBA5", "XBA6"};
  for (int i = 0; i < 6; i++) {
    FOURCHARID id = 0;
    // Copies the four letters without the terminating zero, so the id holds the bytes in the order
    // they are written.
    memcpy(&id, ids[i], 4);
    H_DATABASE_bUpdateEverythingFloat(id, 12.3f * static_cast<float>(i + 1), P_NORMAL, D_DEPTH, nullptr,
                                      DB_NEVER_EXPIRES);
  }
  // A pixel takes 16 bits, so 307200 words hold the 614400 pixels. The vector starts at zero,
  // which lets the check below count any other value as drawn.
  std::vector<U32> pixels(1024 * 600 / 2);
  BITMAP b{};
  b.pBuffer = pixels.data();
  b.pixels_wide = b.pixels_wide_full_screen = 1024;
  b.pixels_high = b.pixels_high_full_screen = 600;
  // The clip edges are inclusive, hence one less than the width and the height.
  b.s32ClipRight = b.s32ClipRight_full_screen = 1023;
  b.s32ClipTop = b.s32ClipTop_full_screen = 599;
  b.__u32PixelWidthOfBuffer = 1024;
  b.__u32PixelHeightOfBuffer = 600;
  {
    FOURCHARID id = 0;
    memcpy(&id, ids[0], 4);
    T_INFO_nDrawDigitsInfoBox(&b, 158, 98, 0, 500, id, myriad_pro_bold_size62_font_def_ptr, myriad_pro_bold_size14_font_def_ptr,
                              myriad_pro_bold_size32_font_def_ptr, SMALL_TENTHS, IBS_GRAY_ROUNDED_BORDER,
                              INSTRUMENTATION_JUSTIFY_CENTER, 0);
  }
  // One box is drawn before the timing starts; if it left the buffer black, the function returns
  // without entering the loop.
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(pixels.data(), 1024 * 600, 0) > 0, "the readout box drew no pixel")) return;
  for (auto _ : state) {
    // One iteration is the whole column, so the reported time covers six boxes. The position
    // argument falls from 500 to 0 in steps of 100. The buffer isn't cleared between iterations.
    for (int k = 0; k < 6; k++) {
      FOURCHARID id = 0;
      memcpy(&id, ids[k], 4);
      benchmark::DoNotOptimize(T_INFO_nDrawDigitsInfoBox(&b, 158, 98, 0, 500 - 100 * k, id,
                                                         myriad_pro_bold_size62_font_def_ptr,
                                                         myriad_pro_bold_size14_font_def_ptr,
                                                         myriad_pro_bold_size32_font_def_ptr, SMALL_TENTHS,
                                                         IBS_GRAY_ROUNDED_BORDER, INSTRUMENTATION_JUSTIFY_CENTER, 0));
    }
  }
  state.SetLabel("reference: the frame budget of 100 ms");
}
BENCHMARK(BM_ReadoutColumn)->Unit(benchmark::kMicrosecond);

}  // namespace
