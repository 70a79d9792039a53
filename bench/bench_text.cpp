// Benchmarks of the TrueType text. Each checks once before timing that it drew (or measured); they report, never fail.
//
// - G_TRUETYPE_M_vPut of 40 characters at size 17, 8-bit and 16-bit, beside the frame budget
//   of 100 ms ("budget_percent" of one frame).
// - The same text alternating sizes 14 and 17, under the cache limits of a model with the CJK
//   face (1 size, 32,768 bytes) and of a domestic model (4 sizes, 262,144 bytes): the first
//   shows the cache thrash.
// - vDrawRotateText at 30 degrees.
// - Measuring 1,000 strings.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "board/devices/model.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/g_truetype_rotated.h"

#include "bench_check.h"

namespace {

constexpr double kFrameBudgetMs = 100.0;
const char kText[] = "Depth 12.5 ft  Speed 7.3 kn  Temp 18.2 C";  // 40 characters

bool s_bSixteen = false;
BOOLEAN s_bQuery(void) { return s_bSixteen ? TRUE : FALSE; }

// Starts the fonts for a domestic model or one with the CJK face.
void s_vStart(bool bDomestic) {
  static bool bServices = false;
  if (!bServices) {
    MUTEX_Init();
    SEMA_Init();
    H_DATABASE_vInit();
    bServices = true;
  }
  U32 model = 494;
  if (bDomestic) {
    for (U32 m = 471; m <= 643; m++) {
      H_DATABASE_bUpdateValueU32(FCID("SMDL"), m, P_NORMAL);
      if (MODEL_bDomesticModel()) {
        model = m;
        break;
      }
    }
  }
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), model, P_NORMAL);
  G_TRUETYPE_bInit();
  G_TRUETYPE_vSetUnicodeLanguageQuery(s_bQuery);
}

std::string s_wide(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back('\0');
    out.push_back(c);
  }
  out.append(2, '\0');
  return out;
}

class Screen {
 public:
  Screen() : m_pixels(G_SCREEN_PIXELS / 2, 0) { G_BUFFERS_pCreateBitmap(1024, 600, &m_bitmap, m_pixels.data()); }
  BITMAP* get() { return &m_bitmap; }
  size_t nDrawn() const { return BENCH_nPixelsNot(m_pixels.data(), G_SCREEN_PIXELS, 0); }  // pixels not black

 private:
  std::vector<U32> m_pixels;
  BITMAP m_bitmap{};
};

void s_vPut(benchmark::State& state, bool bSixteen) {
  s_vStart(false);
  s_bSixteen = bSixteen;
  const std::string text = bSixteen ? s_wide(kText) : std::string(kText);
  const FONT_DEF* font = bSixteen ? &arialuni_fonts[0][17] : &myriad_pro_fonts[0][17];
  Screen screen;
  {
    POINT anchor = {10, 300};
    G_TRUETYPE_M_vPut(screen.get(), text.c_str(), &anchor, G_COLOR_WHITE, font);
  }
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the text drew no pixel")) {
    s_bSixteen = false;
    return;
  }
  for (auto _ : state) {
    POINT anchor = {10, 300};
    G_TRUETYPE_M_vPut(screen.get(), text.c_str(), &anchor, G_COLOR_WHITE, font);
    benchmark::DoNotOptimize(anchor);
  }
  s_bSixteen = false;
  // The time column is one draw; the frame budget beside it.
  state.counters["budget_ms"] = kFrameBudgetMs;
}
void BM_M_vPut_40Chars_8bit(benchmark::State& state) { s_vPut(state, false); }
void BM_M_vPut_40Chars_16bit(benchmark::State& state) { s_vPut(state, true); }
BENCHMARK(BM_M_vPut_40Chars_8bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_M_vPut_40Chars_16bit)->Unit(benchmark::kMicrosecond);

void s_vAlternate(benchmark::State& state, bool bDomestic) {
  s_vStart(bDomestic);
  Screen screen;
  U32 size = 14;
  {
    POINT anchor = {10, 300};
    G_TRUETYPE_M_vPut(screen.get(), kText, &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][size]);
  }
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the text drew no pixel")) {
    s_vStart(false);
    return;
  }
  for (auto _ : state) {
    POINT anchor = {10, 300};
    G_TRUETYPE_M_vPut(screen.get(), kText, &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][size]);
    size = size == 14 ? 17 : 14;
  }
  s_vStart(false);
}
void BM_AlternatingSizes_CjkModelCache(benchmark::State& state) { s_vAlternate(state, false); }
void BM_AlternatingSizes_DomesticCache(benchmark::State& state) { s_vAlternate(state, true); }
BENCHMARK(BM_AlternatingSizes_CjkModelCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlternatingSizes_DomesticCache)->Unit(benchmark::kMicrosecond);

void BM_vDrawRotateText_30Degrees(benchmark::State& state) {
  s_vStart(false);
  Screen screen;
  const POINT anchor = {400, 300}, centre = {0, 0};
  vDrawRotateText(screen.get(), "Depth 12.5", &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][21], &centre,
                  30.0 * 3.14159265358979 / 180, 1, G_COLOR_BLACK, TRUE, G_COLOR_BLUE);
  if (!BENCH_bDidWork(state, screen.nDrawn() > 0, "the rotated text drew no pixel")) return;
  for (auto _ : state) {
    vDrawRotateText(screen.get(), "Depth 12.5", &anchor, G_COLOR_WHITE, &myriad_pro_fonts[0][21], &centre,
                    30.0 * 3.14159265358979 / 180, 1, G_COLOR_BLACK, TRUE, G_COLOR_BLUE);
  }
}
BENCHMARK(BM_vDrawRotateText_30Degrees)->Unit(benchmark::kMicrosecond);

void BM_Measure_1000Strings(benchmark::State& state) {
  s_vStart(false);
  std::vector<std::string> strings;
  for (int i = 0; i < 1000; i++) strings.push_back("WPT " + std::to_string(i * 37) + " N 45.5");
  auto measure = [&strings]() {
    U32 total = 0;
    for (const std::string& s : strings) total += G_TRUETYPE_M_u32GetWidth(s.c_str(), &myriad_pro_fonts[1][17]);
    return total;
  };
  if (!BENCH_bDidWork(state, measure() > 0, "the strings measured no width")) return;
  for (auto _ : state) benchmark::DoNotOptimize(measure());
}
BENCHMARK(BM_Measure_1000Strings)->Unit(benchmark::kMillisecond);

}  // namespace
