// Benchmarks of the chart information window, with its neighbours answered in memory:
// - T_NAV_INFO_vFill at a point with 472 empty ports tables, beside the 1,000 ms chart tick;
// - drawing the window with 286 lines, and with a tide graph, beside the 100 ms frame;
// - T_NAV_INFO_bDrawGraphInto of a tide day, beside the 100 ms frame.
// They report; they never fail.
#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "chart/info/t_nav_info_content.h"
#include "chart/info/t_nav_info_graph.h"
#include "chart/info/t_nav_info_window.h"
#include "chart/chart_seams.h"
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

int s_tables[472];
ERC NoSignal(SEMA) { return 0; }
BOOLEAN Keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN NoKeys(MBOX, U32) { return TRUE; }
BOOLEAN Layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
              DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN NoLayer(LAYER_ID) { return TRUE; }
BOOLEAN Map(CHART_FILETYPE e, const POINT*, MAPCONTEXT2* map, RESOURCECONTEXT2** res) {
  if (e != CHART_FILETYPE_NV2) return FALSE;
  *map = MAPCONTEXT2{};
  map->sMapView.fRange = 5.0f;
  if (res != nullptr) *res = nullptr;
  return TRUE;
}
BOOLEAN Vendor(void) { return TRUE; }
void* Table(S32 i) { return &s_tables[i]; }
ERRORCODE Filters(void*, S32, S32, void*) { return 0x80000000u; }
SINT NoSites(void*, S32, S32, SINT*, SINT) { return 0; }
// The tide station of the graph: its table, and its series of 25 hours at 15 minutes (step 5 in
// 3-minute units).
BPTABLE s_station{};
ERRORCODE Tide(BPTABLE*, SINT, UT_DATETIME, SINT hours, U32 step, TIDE* out) {
  const U32 n = step == 0 ? 0 : static_cast<U32>(hours) * 20 / step;
  for (U32 i = 0; i < n; i++) {
    out[i] = TIDE{0, 0, static_cast<FLOAT>(0.7 + 0.7 * std::sin(2 * M_PI * (i * 0.25) / 12.42))};
  }
  return 0x80000000u;
}
void Unit(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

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
    U_CHART_CACHE_vRegisterReaderThread();
    static CHART_SEAMS chart{};
    chart.L_SEMA_Signal = NoSignal;
    chart.U_KEYBOARD_bRegisterKeys = Keys;
    chart.U_KEYBOARD_bUnregisterKeys = NoKeys;
    chart.U_VIEW_bRegisterLayer = Layer;
    chart.U_VIEW_bUnRegisterLayer = NoLayer;
    chart.tc_GetTidesByPortCode = Tide;
    CHART_vSetSeams(&chart);
    Unit("YUDP", U_METRES);
    Unit("SUSP", U_KNOTS);
    Unit("SUHD", U_DEG_TRUE);
    U_CHART_GENERIC_vSetChartSourceVendor();  // the card's chart: the text window
    T_NAV_INFO_CONTENT_SEAMS c{};
    c.bGetMapContext = Map;
    c.bIsChartVendor = Vendor;
    c.pvPortTable = Table;
    c.eSetSiteFilters = Filters;
    c.nClosestPortCodes = NoSites;
    T_NAV_INFO_vSetContentSeams(&c);
  });
}

void BM_FillWith472EmptyTables(benchmark::State& state) {
  Init();
  POSITION pos{25.7083, -80.2224};
  POINT p{};
  nv_DegrToMeter(&pos, &p);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vFill(&p, &pos);
  NAV_INFO_STATE_COPY filled{};
  T_NAV_INFO_vCopyState(&filled);
  T_NAV_INFO_vReset();
  BENCH_vRequire(filled.u32Count > 0, "the fill wrote no line");
  for (auto _ : state) {
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFill(&p, &pos);
    T_NAV_INFO_vReset();
  }
  state.counters["budget_ms"] = kTickMs;
}
BENCHMARK(BM_FillWith472EmptyTables)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state) {
  Init();
  std::vector<U32> px(1024 * 600 / 2);
  BITMAP frame{};
  G_BUFFERS_pCreateBitmap(1024, 600, &frame, px.data());
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vSetRetrievingData(FALSE);
  if (state.range(0) != 0) {
    const NAV_INFO_GRAPH_REQUEST r{&s_station, 1, TRUE, 86400 * 100, 0};
    T_NAV_INFO_bStartGraph(&r);
  }
  for (int i = 0; i < 286; i++) T_NAV_INFO_bAddChartInfoLine("Label: ", "a value of some length", FALSE, 0);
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
  BENCH_vRequire(T_NAV_INFO_bDrawGraphInto(&b, &r) && BENCH_nNonZero(px.data(), px.size() * 4) > 0, "the graph drew no pixel");
  for (auto _ : state) benchmark::DoNotOptimize(T_NAV_INFO_bDrawGraphInto(&b, &r));

  state.counters["budget_ms"] = kFrameMs;
}
BENCHMARK(BM_DrawGraph)->Unit(benchmark::kMicrosecond);

}  // namespace
