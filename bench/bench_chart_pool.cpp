// Benchmarks of the chart image pool and the chart pane, with the chart task's neighbours
// replaced by the tests' doubles:
// - T_CHART_pGetChartImage over 24 images (every one a candidate), beside the 100 ms frame budget;
// - a pane frame without news (one copy of 1024 x 600 pixels) and a frame placing a pool image,
//   beside memcpy of 1,228,800 bytes and the frame budget;
// - the composite blend of 1350 x 768 pixels, beside memcpy of 2,073,600 bytes and the 1,000 ms
//   chart tick;
// - T_CHART_eChooseView over 472 charts of 10 maps each.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "chart/task/t_chart.h"
#include "chart/render/t_chart_images.h"
#include "chart/render/t_chart_pane.h"
#include "chart/task/t_chart_render.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "support/chart_doubles.h"

#include "bench_check.h"

namespace {

constexpr double kFrameMs = 100.0;
constexpr double kTickMs = 1000.0;

// Works in two parts: the services start once per process, while the doubles, the chart state and
// the image pool are set up anew on every call.
void Init(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    TASK_Init();
    H_DATABASE_vInit();
    G_TRUETYPE_bInit();
  });
  CHART_DOUBLES_vInstall();
  // The fresh state matters because BM_Lookup24 takes every image out of the pool and other
  // benchmarks change the chart globals; a later entry must not inherit either.
  T_CHART_vResetForTest();
  T_CHART_vInitImagePool();
}

void BM_Lookup24(benchmark::State& state) {
  Init();
  for (int i = 0; i < CHART_IMAGE_COUNT; i++) {
    CHART_IMAGE* p = T_CHART_pTakeChartImage();
    // Clearing the context also puts the map's left and bottom edges at zero. With edges and
    // resolution both at 1,000,000, one map unit equals one Mercator metre, so the relative
    // centres below compare directly with the centre asked for.
    std::memset(&p->MapContext, 0, sizeof p->MapContext);
    p->MapContext.sMapHeader.slRightInMercatorMeters = 1000000;
    p->MapContext.sMapHeader.slTopInMercatorMeters = 1000000;
    p->MapContext.sMapHeader.slResolutionX = 1000000;
    p->MapContext.sMapHeader.slResolutionY = 1000000;
    gr_ResetRotationContext(&p->RotContext);
    // Centres run from 5000 upwards in steps of one and rotations from 0, so no two images are
    // alike, yet all lie close to the wanted point. Scale, path and the two flags are the same for
    // all, so none of these rules an image out early.
    p->ptCenterRel = POINT{5000 + i, 5000};
    p->nChartScale = 12;
    p->nChartRotation = i;
    p->bRenderComplete = TRUE;
    p->bChartView = TRUE;
    // Three bytes: the two letters and the terminator.
    std::memcpy(p->PathID, "NV", 3);
  }
  s_nBorderPixelsLeft = s_nBorderPixelsRight = 300;
  s_nBorderPixelsTop = s_nBorderPixelsBottom = 200;
  const POINT centre{5000, 5000};
  {
    BOOLEAN covered = FALSE;
    POINT rel;
    BENCH_vRequire(T_CHART_pGetChartImage(&centre, 30, 12, &rel, &covered, FALSE, "NV", 0, CHART_TYPE_MAIN, FALSE) != nullptr,
                   "no image of the pool was found for the view");
  }
  for (auto _ : state) {
    // The outputs are declared inside the loop, so no pass starts with the answer of the one
    // before.
    BOOLEAN covered = FALSE;
    POINT rel;
    benchmark::DoNotOptimize(T_CHART_pGetChartImage(&centre, 30, 12, &rel, &covered, FALSE, "NV", 0, CHART_TYPE_MAIN, FALSE));
  }
  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_Lookup24)->Unit(benchmark::kMicrosecond);

// The bitmap is created on the vector's memory, so a copied Screen would still draw into the
// original's store. The vector is ready before the constructor body runs.
struct Screen {
  std::vector<U32> store = std::vector<U32>(1024 * 600 / 2);
  BITMAP bmp{};
  Screen() { G_BUFFERS_pCreateBitmap(1024, 600, &bmp, store.data()); }
};

// Scale 14 and position (0, 0) in the database match the picture pooled at the end; with a
// mismatch the pane would find no picture for its view. The settings come after Init because Init
// resets the chart state.
void PaneSetUp(void) {
  Init();
  H_DATABASE_bUpdateEverythingU32(FCID("SCOR"), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 14, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("IPFI"), 1, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 0, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  s_bChartsAvailable = true;
  // The background render's finished picture of the boat's place at the pane's scale.
  CHART_DOUBLES_pPoolPicture(CHART_POOL_PICTURE{POINT{0, 0}, 14});
}

WINDOW_SPECIFICATION FullPane(void) {
  WINDOW_SPECIFICATION spec{};
  spec.currentLayer = static_cast<LAYER_ID>(40);
  spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
  // Edges are inclusive, so this is all of the 1024 x 600 screen.
  spec.drawWindow = WINDOW_LOCATION{0, 599, 1023, 0};
  return spec;
}

void BM_PaneFrameWithoutNews(benchmark::State& state) {
  PaneSetUp();
  Screen screen;
  WINDOW_SPECIFICATION spec = FullPane();
  // The first draw does the placing, outside the timing. The loop raises no update flag, so its
  // frames only repeat the picture already made.
  T_CHART_vDrawChartView(&screen.bmp, &spec);
  // If nothing was drawn the function leaves before the loop, so no time is reported for an empty
  // frame.
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.store.data(), 1024 * 600, 0) > 0, "the pane drew no pixel")) return;
  for (auto _ : state) T_CHART_vDrawChartView(&screen.bmp, &spec);
  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_PaneFrameWithoutNews)->Unit(benchmark::kMicrosecond);

void BM_PaneFramePlacingAnImage(benchmark::State& state) {
  PaneSetUp();
  Screen screen;
  WINDOW_SPECIFICATION spec = FullPane();
  T_CHART_PANE_vSetUpdateAvailable();
  T_CHART_vDrawChartView(&screen.bmp, &spec);
  if (!BENCH_bDidWork(state, BENCH_nPixelsNot(screen.store.data(), 1024 * 600, 0) > 0, "the pane placed no image")) return;
  for (auto _ : state) {
    // The flag is raised before every frame; without it the later frames would turn into the
    // cheaper case without news.
    T_CHART_PANE_vSetUpdateAvailable();
    T_CHART_vDrawChartView(&screen.bmp, &spec);
  }
  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_PaneFramePlacingAnImage)->Unit(benchmark::kMicrosecond);

void BM_MemcpyScreen(benchmark::State& state) {
  // The size equals the screen store: 1024 * 600 pixels of 2 bytes. Different fill values make an
  // undone copy visible to the check.
  std::vector<U8> a(1228800, 1), b(1228800);
  std::memcpy(b.data(), a.data(), a.size());
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1228800);
}
BENCHMARK(BM_MemcpyScreen)->Unit(benchmark::kMicrosecond);

void BM_CompositeBlend(benchmark::State& state) {
  Init();
  // Three pool images serve as overlay, base and target. They are separate buffers, so the blend
  // never reads what it has just written and every pass has the same input.
  BITMAP* o = T_CHART_pChartImage(0)->pBitmap;
  BITMAP* b = T_CHART_pChartImage(1)->pBitmap;
  BITMAP* out = T_CHART_pChartImage(2)->pBitmap;
  // A white overlay over a black base: every pixel of the composite is grey.
  std::memset(o->pBuffer, 0xFF, CHART_IMAGE_BYTES);
  std::memset(b->pBuffer, 0x00, CHART_IMAGE_BYTES);
  std::memset(out->pBuffer, 0x00, CHART_IMAGE_BYTES);
  T_CHART_vBlendImages(out, o, b, 128);
  // Counts pixels, not bytes: at 2 bytes each there are CHART_IMAGE_BYTES / 2, and a single one
  // left at zero fails the requirement.
  BENCH_vRequire(BENCH_nPixelsNot(out->pBuffer, CHART_IMAGE_BYTES / 2, 0) == CHART_IMAGE_BYTES / 2, "the blend left pixels black");
  for (auto _ : state) T_CHART_vBlendImages(out, o, b, 128);
  state.counters["budget_ms"] = kTickMs;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CHART_IMAGE_BYTES);
}
BENCHMARK(BM_CompositeBlend)->Unit(benchmark::kMillisecond);

void BM_MemcpyImage(benchmark::State& state) {
  // Uses the byte count of one pool image, so its rate can be set directly against the blend's.
  std::vector<U8> a(CHART_IMAGE_BYTES, 1), b(CHART_IMAGE_BYTES);
  std::memcpy(b.data(), a.data(), a.size());
  if (!BENCH_bDidWork(state, BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing")) return;
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * CHART_IMAGE_BYTES);
}
BENCHMARK(BM_MemcpyImage)->Unit(benchmark::kMicrosecond);

void BM_ChooseView472x10(benchmark::State& state) {
  Init();
  // The tables are held on the heap and owned until the function ends, so they outlive the loop
  // that searches them.
  auto tables = std::make_unique<CHART_TEST_TABLES>();
  for (int chart = 0; chart < CHART_MAX_CHARTS; chart++) {
    std::vector<CHART_TEST_MAP> maps;
    for (int m = 0; m < 10; m++) {
      // Half widths double from 100,000 at m = 0 to 12,800,000 at m = 7, then start again at
      // 100,000 for m = 8. The last field runs from 8 to 17 and so includes the 14 asked for
      // below.
      const S32 half = 100000 << (m % 8);
      // Charts shift east in 20 steps of 50,000. For the smallest map, charts 0 to 2 of each
      // twenty contain the centre at 10,000, while chart 3 begins at 50,000 and misses it; the
      // search thus meets both hits and misses.
      const S32 east = (chart % 20) * 50000;
      maps.push_back(CHART_TEST_MAP{east - half, -half, east + half, half, 8 + m});
    }
    tables->nAddChart(maps, chart % 2 == 0 ? TRUE : FALSE);
  }
  tables->vPublish();
  // Half of 1350 and half of 768, so the view reaches over the whole image from its centre.
  s_nBorderPixelsLeft = s_nBorderPixelsRight = 675;
  s_nBorderPixelsTop = s_nBorderPixelsBottom = 384;
  const POINT centre{10000, 10000};
  MAPCONTEXT2 context;
  {
    T_CHART_vInitializeMapContext(&context, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    S32 suit = 0;
    BOOLEAN covered = FALSE;
    POINT rel;
    BENCH_vRequire(T_CHART_eChooseView(CHART_FILETYPE_NV2, 14, &centre, &context, &rel, 6, &suit, &covered, FALSE) == ENG_SUCCESS,
                   "no chart was chosen for the view");
  }
  for (auto _ : state) {
    // The choice writes into the context, so it is initialised again for every pass; that small
    // cost is inside the timing.
    T_CHART_vInitializeMapContext(&context, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
    S32 suit = 0;
    BOOLEAN covered = FALSE;
    POINT rel;
    benchmark::DoNotOptimize(T_CHART_eChooseView(CHART_FILETYPE_NV2, 14, &centre, &context, &rel, 6, &suit, &covered, FALSE));
  }
  state.counters["budget_ms"] = kTickMs;
}
BENCHMARK(BM_ChooseView472x10)->Unit(benchmark::kMicrosecond);

}  // namespace
