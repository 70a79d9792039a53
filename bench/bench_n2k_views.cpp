// The NMEA 2000 views beside their references:
// - one Draw of each view after its static part, beside the 100 ms frame budget (counter
//   "frame_budget_ms"), and the static part alone;
// - CopyBitmap of the whole static picture, beside memcpy of its 1,228,800 bytes;
// - CNMEA2kData::bGetValue per call;
// - CAlarm::OnTick over the 13 watched ids, beside the 1000 ms tick;
// - GUI_vSetupDataSourceMenus building 128 entries (registrations posted to no menu task);
// - CViewSelectMenu::vRegisterMenuItem (every VIEW press that opens the views hot menu).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "core/store/h_database.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "n2k/n2k_seams.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_data_source.h"
#include "n2k/views/n2k_data_view.h"
#include "n2k/views/n2k_engine_views.h"
#include "n2k/views/n2k_gauge_view.h"
#include "n2k/views/n2k_gui.h"
#include "n2k/menus/n2k_source_menus.h"
#include "n2k/menus/n2k_view_select.h"
#include "n2k/views/n2k_alarm.h"

#include "bench_check.h"

namespace {

U32 Now(void) { return 100000; }
ERC Drop(MBOX, void* p, PRIORITY, SEMA) {
  H_MEMORY_vFree(p);
  return 0;
}
void NoSleep(U32) {}
BOOLEAN Ready(void) { return TRUE; }
// The Ethernet task's list as it would hold every offered gateway GPS.
std::vector<std::array<char, 64>> s_offered;
void Remember(const char* pcName) {
  std::array<char, 64> text{};
  std::memcpy(text.data(), pcName, text.size());
  s_offered.push_back(text);
}
void Listed(void (*pfVisit)(U32, const NETSOURCE_ITEM*, void*), void* pContext) {
  for (const auto& text : s_offered) {
    NETSOURCE_ITEM e{};
    e.eModel = ETH_MODEL_GATEWAY;
    std::memcpy(e.nmea2kSourceInfo, text.data(), sizeof e.nmea2kSourceInfo);
    pfVisit(0, &e, pContext);
  }
}
void Offer(const char* pcName, U32, U32, U32, U32, U32, BOOLEAN, BOOLEAN, const char*) { Remember(pcName); }
void NoStatus(BOOLEAN, U8) {}
N2K_SEAMS s_vSeams(void) {
  N2K_SEAMS s{};
  s.H_TICK_u32ReadFreeRunningTimerInMilliSeconds = Now;
  s.L_CLOCK_Sleep = NoSleep;
  s.L_MBOX_Send = Drop;
  s.T_ETHERNET_bIsAddressReady = Ready;
  s.T_ETHERNET_vAddNetSource = Offer;
  s.T_ETHERNET_vHandleNMEA2kNetSourceStatus = NoStatus;
  s.T_ETHERNET_vForEachSource = Listed;
  return s;
}
const N2K_SEAMS kSeams = s_vSeams();

BITMAP* s_pFrame = nullptr;

// The service layer, the dictionary, the four views and ten seconds of the simulation.
void Setup(void) {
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
    U_CONVERT_vInitialiseConversionUtility();
    G_TRUETYPE_bInit();
    N2K_vSetSeams(&kSeams);
    NMEA2kSource_bInit();
    N2K_VIEW_vSetClock(Now);
    GUI_bStart();
    GUI_bRunStart();
    T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
    for (int i = 0; i < 100; ++i) T_SIMULATION_vTick();
    s_pFrame = G_BUFFERS_pCreateBitmap(1024, 600, nullptr, nullptr);
  });
}

void BM_ViewDraw(benchmark::State& state) {
  Setup();
  CView* view = N2K_GUI_pView(static_cast<U32>(state.range(0)));
  view->vSetRedrawStaticPart();
  memset(s_pFrame->pBuffer, 0, G_SCREEN_BYTES);
  view->Draw(s_pFrame, 0, 0);  // the static part, once
  BENCH_vRequire(BENCH_nPixelsNot(s_pFrame->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the view drew no pixel");
  for (auto _ : state) view->Draw(s_pFrame, 0, 0);
  state.counters["frame_budget_ms"] = 100;
}
BENCHMARK(BM_ViewDraw)->Arg(156)->Arg(157)->Arg(158)->Arg(159)->Unit(benchmark::kMillisecond);

void BM_StaticPart(benchmark::State& state) {
  Setup();
  CView* view = N2K_GUI_pView(static_cast<U32>(state.range(0)));
  memset(s_pFrame->pBuffer, 0, G_SCREEN_BYTES);
  view->vSetRedrawStaticPart();
  view->Draw(s_pFrame, 0, 0);
  BENCH_vRequire(BENCH_nPixelsNot(s_pFrame->pBuffer, G_SCREEN_PIXELS, 0) > 0, "the static part drew no pixel");
  for (auto _ : state) {
    view->vSetRedrawStaticPart();
    view->Draw(s_pFrame, 0, 0);
  }
}
BENCHMARK(BM_StaticPart)->Arg(156)->Arg(159)->Unit(benchmark::kMillisecond);

void BM_CopyBitmap(benchmark::State& state) {
  Setup();
  // A window object of its own: the views' shared picture stays (a destroyed window frees it).
  static CDigitalWnd* wnd = new CDigitalWnd();
  memset(s_pFrame->pBuffer, 0x5A, G_SCREEN_BYTES);
  wnd->CopyBitmap(s_pFrame, 1024, 600);
  BENCH_vRequire(CDigitalWnd::pScreenBitmap != nullptr &&
                     BENCH_nBytesDiffer(s_pFrame->pBuffer, CDigitalWnd::pScreenBitmap->pBuffer, G_SCREEN_BYTES) == 0,
                 "the static picture was not copied");
  for (auto _ : state) wnd->CopyBitmap(s_pFrame, 1024, 600);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1228800);
}
BENCHMARK(BM_CopyBitmap);

void BM_MemcpyPicture(benchmark::State& state) {
  std::vector<char> a(1228800, 1), b(1228800);
  std::memcpy(b.data(), a.data(), a.size());
  BENCH_vRequire(BENCH_nBytesDiffer(a.data(), b.data(), a.size()) == 0, "memcpy copied nothing");
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1228800);
}
BENCHMARK(BM_MemcpyPicture);

void BM_GetValue(benchmark::State& state) {
  Setup();
  CNMEA2kData* dict = CNMEA2kData::pGetInstance();
  float f = 0.0f;
  U32 i = 0;
  const U32 ids[] = {DI_SEA_TEMPERATURE, DI_SPEED_THROUGH_WATER, DI_DEPTH, DI_HEADING_TRUE, DI_BAROMETRIC_PRESSURE};
  {
    bool bAnswered = false;
    for (U32 id : ids) bAnswered = bAnswered || dict->bGetValue(id, &f);
    BENCH_vRequire(bAnswered, "the dictionary answered no value");
  }
  for (auto _ : state) {
    f = 12.5f;
    dict->bGetValue(ids[i++ % 5], &f);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_GetValue);

void BM_AlarmTick(benchmark::State& state) {
  Setup();
  H_DATABASE_bUpdateValueU32(FCID("SAI2"), 1, P_NORMAL);
  {
    // Once before timing: the simulation gives values to the watched ids, so that the tick
    // compares them with their alarms.
    int valued = 0;
    for (U32 id : {8u, 154u, 155u, 46u, 178u, 179u, 180u, 181u, 182u, 183u, 184u, 185u, 187u})
      valued += CDataSource::pGetInstance()->GetData1(id).u32Val != 0xFFFFFFFFu ? 1 : 0;
    BENCH_vRequire(valued > 0 && CAlarm::pGetInstance()->OnTick(), "no watched id has a value: the tick compares nothing");
    state.counters["valued_ids"] = valued;
  }
  for (auto _ : state) CAlarm::pGetInstance()->OnTick();
  state.counters["tick_ms"] = 1000;
}
BENCHMARK(BM_AlarmTick)->Unit(benchmark::kMicrosecond);

void BM_SourceMenus128(benchmark::State& state) {
  Setup();
  static std::once_flag once;
  std::call_once(once, [] {
    U32 index = 0;
    U8 instance = 0;
    for (U32 id : {DI_ENGINE0_RPM, DI_HEADING_TRUE, DI_SPEED_THROUGH_WATER}) {
      for (int i = 0; i < 63; ++i) {
        char text[64];
        snprintf(text, sizeof text, "GW\nTolvin,DEV%d,Instance 0\n%u", i, id);
        NMEA2kSource_bSaveSource(id, text, &index, &instance);
      }
    }
  });
  // The registrations go to the menu task's mailbox, emptied between the builds.
  H_DATABASE_bUpdateValueU32(FCID("TMNU"), M_MENU, P_NORMAL);
  auto drain = [] {
    while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vFree(m);
  };
  GUI_vSetupDataSourceMenus();
  drain();
  BENCH_vRequire(N2K_MENU_u32EntryCount() > 0, "the source menus hold no entry");
  for (auto _ : state) {
    GUI_vSetupDataSourceMenus();
    state.PauseTiming();

    drain();
    state.ResumeTiming();
  }
  state.counters["entries"] = N2K_MENU_u32EntryCount();
  H_DATABASE_vDeleteEntry(FCID("TMNU"));
  drain();
}
BENCHMARK(BM_SourceMenus128)->Unit(benchmark::kMicrosecond);

void BM_ViewSelectMenu(benchmark::State& state) {
  Setup();
  for (U32 layer : {21u, 40u, 44u, 53u, 151u, 152u, 155u}) GUI_vSetViewRegisteration(static_cast<LAYER_ID>(layer), TRUE);
  H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  {
    // Once before timing, with the menu task's mailbox known: the hot menu's groups and views
    // are posted to it.
    H_DATABASE_bUpdateValueU32(FCID("TMNU"), M_MENU, P_NORMAL);
    CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
    int posted = 0;
    while (void* m = L_MBOX_Receive(M_MENU)) {
      H_MEMORY_vFree(m);
      posted++;
    }
    H_DATABASE_vDeleteEntry(FCID("TMNU"));
    BENCH_vRequire(posted >= 8, "the views hot menu posted " + std::to_string(posted) + " registrations");
    state.counters["registrations"] = posted;
  }
  for (auto _ : state) CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
}
BENCHMARK(BM_ViewSelectMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

