// Benchmarks of the chart information window, with its neighbours answered in memory:
// - T_NAV_INFO_vFill at a point with 472 empty ports tables, beside the 1,000 ms chart tick;
// - drawing the window with 286 lines, and with a tide graph, beside the 100 ms frame;
// - T_NAV_INFO_bDrawGraphInto of a tide day, beside the 100 ms frame.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <vector>

#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_graph.h"
#include "chart/info/t_nav_info_window.h"
#include "board/host/hostfs.h"
#include "chart/chart_seams.h"
#include "chart/task/t_chart.h"
#include "chart/sources/u_chart_cache.h"
#include "chart/sources/u_chart_generic.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "engine/nv/nv_math.h"
#include "engine/ports/bp.h"
#include "engine/tide/tc.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"

#include "bench_check.h"

namespace {

constexpr double kFrameMs = 100.0;
constexpr double kTickMs = 1000.0;

ERC NoSignal(SEMA) { return 0; }
BOOLEAN Keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN NoKeys(MBOX, U32) { return TRUE; }
BOOLEAN Layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
              DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN NoLayer(LAYER_ID) { return TRUE; }
// The 472 ports tables, every one without a site near the point.
BPTABLE s_tables[472];
ERRORCODE Filters(BPTABLE*, SITE_QUALIFIER, SITE_TYPE, WALKINFOTABLE*) { return 0x80000000u; }
// The first list entry is set to zero so the caller reads a defined, empty list rather than
// whatever its buffer held.
ERRORCODE NoSites(BPTABLE*, SLONG, SLONG, SINT* list, SINT) {
  list[0] = 0;
  return 0x80000000u;
}
// The chart at every point: one map over the whole world at scale 14 in a 64-byte chart file of
// the unit (its layer walk ends at once), its view range 5 nm.
MAPHEADER2 s_header{};
SINT s_best = 14;
MAPDIRECTORY2 s_directory{};
// Gives false as soon as a step fails: the path does not resolve, the file cannot be written, the
// cache refuses it, or no map context with a positive range comes back. Init turns that into a
// failed requirement, so no timing is taken without a chart.
bool s_bChart(void) {
  HOSTFS_vInit();
  static constexpr char kPath[] = "/usr/tolvin/BENCHINF.NV2";
  char host[4096];
  if (!HOSTFS_bResolve(kPath, host, sizeof host)) return false;
  {
    // The inner block ends the stream's life, so the 64 bytes are flushed and the file is closed
    // before the cache opens the same path.
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    const std::vector<char> bytes(64, 0);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  if (U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, kPath, CHART_FILETYPE_NV2) != 0) return false;
  s_header.iMaxScale = 40;
  s_header.slLeftInMercatorMeters = -20000000;
  s_header.slBottomInMercatorMeters = -15000000;
  s_header.slRightInMercatorMeters = 20000000;
  s_header.slTopInMercatorMeters = 15000000;
  s_header.slResolutionX = s_header.slResolutionY = 1024 << 14;
  s_header.sEnvLim.iMaxScale = 30;
  s_header.sEnvLim.iMaxOvz = 14;
  s_header.fMinField = 1.0f;
  s_directory.iNumOfMaps = s_directory.iMaxMaps = 1;
  // The chart tables keep plain pointers to these objects, which is why the header, the directory
  // and the best scale live at namespace scope and not inside this function.
  s_directory.sMapHeader = &s_header;
  s_MapDirectory[0] = &s_directory;
  s_nBestChartScale[0] = &s_best;
  s_nNumCharts.store(1);
  // The scale setting is the same 14 as s_best and is stored before the first context query below.
  // The database must already be initialised, so this function may run only late in Init.
  H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 14, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  MAPCONTEXT2 map{};
  const POINT centre{0, 0};
  // The first query runs with a minimum field of 1.0 just to learn which range that yields.
  // Writing the test as not greater than zero also rejects a NaN, which would otherwise reach the
  // division.
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_NV2, &centre, &map, nullptr) || !(map.sMapView.fRange > 0)) {
    return false;
  }
  // Scales the field so that the range comes out at 5: a measured range of 2.5 gives a field of
  // 2.0, and 2.0 times 2.5 is 5.
  s_header.fMinField = 5.0f / map.sMapView.fRange;
  return true;
}
// The tide station of the graph: its table, and its series of 25 hours at 15 minutes (step 5 in
// 3-minute units).
BPTABLE s_station{};
ERRORCODE Tide(BPTABLE*, SINT, UT_DATETIME, SINT hours, U32 step, TIDE* out) {
  // An hour holds twenty 3-minute units, so 25 hours at step 5 give 25 * 20 / 5 = 100 entries, the
  // last at 24.75 hours. A step of zero writes nothing and avoids the division. The caller's array
  // must have room for all n entries.
  const U32 n = step == 0 ? 0 : static_cast<U32>(hours) * 20 / step;
  for (U32 i = 0; i < n; i++) {
    // The height swings between 0 and 1.4 with a period of 12.42 hours. The factor 0.25 fixes the
    // spacing at a quarter of an hour, so the curve is true to time only for step 5.
    out[i] = TIDE{0, 0, static_cast<FLOAT>(0.7 + 0.7 * std::sin(2 * M_PI * (i * 0.25) / 12.42))};
  }
  return 0x80000000u;
}
// The array reference accepts only literals of four characters and the terminator, so a tag of the
// wrong length does not compile.
void Unit(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void Init(void) {
  static std::once_flag once;
  // Each benchmark calls Init, and the library may enter a benchmark function several times while
  // it settles the iteration count; the flag keeps the services from being started twice.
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
    U_CHART_CACHE_vRegisterReaderThread();
    // Static, because CHART_vSetSeams receives its address and the benchmarks use the seams long
    // after this lambda has returned.
    static CHART_SEAMS chart{};
    chart.L_SEMA_Signal = NoSignal;
    chart.U_KEYBOARD_bRegisterKeys = Keys;
    chart.U_KEYBOARD_bUnregisterKeys = NoKeys;
    chart.U_VIEW_bRegisterLayer = Layer;
    chart.U_VIEW_bUnRegisterLayer = NoLayer;
    chart.tc_GetTidesByPortCode = Tide;
    chart.bp_SetSiteFilters = Filters;
    chart.bp_GetClosestPortCodes = NoSites;
    CHART_vSetSeams(&chart);
    Unit("YUDP", U_METRES);
    Unit("SUSP", U_KNOTS);
    Unit("SUHD", U_DEG_TRUE);
    U_CHART_GENERIC_vSetChartSourceVendor();  // the card's chart: the text window
    for (U32 i = 0; i < 472; i++) g_pBluePagesTable[i] = &s_tables[i];
    // Comes last because it needs the database, the registered reader thread and the seams set up
    // above.
    BENCH_vRequire(s_bChart(), "the chart of the fill is not there");
  });
}

void BM_FillWith472EmptyTables(benchmark::State& state) {
  Init();
  POSITION pos{25.7083, -80.2224};
  POINT p{};
  nv_DegrToMeter(&pos, &p);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vFill(&p, &pos);
  // The state is copied before the reset, so the line count checked afterwards belongs to the fill
  // and not to an emptied window.
  NAV_INFO_STATE_COPY filled{};
  T_NAV_INFO_vCopyState(&filled);
  T_NAV_INFO_vReset();
  BENCH_vRequire(filled.u32Count > 0, "the fill wrote no line");
  for (auto _ : state) {
    // Setup and reset stay inside the timed loop, so each pass fills a fresh window; their cost is
    // part of the reported figure.
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFill(&p, &pos);
    T_NAV_INFO_vReset();
  }
  state.counters["budget_ms"] = kTickMs;
}
BENCHMARK(BM_FillWith472EmptyTables)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
  Init();
  // Two 16-bit pixels share one U32: 1024 * 600 / 2 is 307,200 words, or 1,228,800 bytes.
  std::vector<U32> px(1024 * 600 / 2);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, px.data());
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vSetRetrievingData(FALSE);
  // The argument selects the case: 0 draws the text lines alone, 1 starts a tide graph before the
  // lines are added.
  if (state.range(0) != 0) {
    const NAV_INFO_GRAPH_REQUEST r{&s_station, 1, TRUE, 86400 * 100, 0};
    T_NAV_INFO_bStartGraph(&r);
  }
  for (int i = 0; i < 286; i++) T_NAV_INFO_bAddChartInfoLine("Label: ", "a value of some length", FALSE, 0);
  // One untimed render feeds the check below. It also takes any first-use cost, such as preparing
  // glyphs, out of the loop.
  T_NAV_INFO_vRender(&frame, nullptr);
  BENCH_vRequire(BENCH_nNonZero(px.data(), px.size() * 4) > 0, "the window drew no pixel");
  for (auto _ : state) T_NAV_INFO_vRender(&frame, nullptr);
  T_NAV_INFO_vReset();
  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_Draw)->Arg(0)->Arg(1)->ArgName("graph")->Unit(benchmark::kMicrosecond);

void BM_DrawGraph(benchmark::State& state) {
  Init();
  std::vector<U32> px(460 * 180 / 2);
  BITMAP b{};
  G_BUFFERS_pCreateBitmap(460, 180, &b, px.data());
  const NAV_INFO_GRAPH_REQUEST r{&s_station, 1, TRUE, 86400 * 100, 0};
  // The pixel count is evaluated only when the draw reports success. The loop then draws over the
  // same bitmap without clearing it.
  BENCH_vRequire(T_NAV_INFO_bDrawGraphInto(&b, &r) && BENCH_nNonZero(px.data(), px.size() * 4) > 0, "the graph drew no pixel");
  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_INFO_bDrawGraphInto(&b, &r));

  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_DrawGraph)->Unit(benchmark::kMicrosecond);

}  // namespace
