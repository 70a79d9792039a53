// NMEA output and the GPS diagnostic view: one whole output cycle with every sentence valid
// (formatted, checksummed and queued through a transmit call that only counts bytes), beside
// snprintf of the same twelve texts and the output's 1,000 ms period; one diagnostic-view
// frame with 40 satellites beside the view's 100 ms frame budget; the label relaxation of 20
// labels. They report, never fail.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "core/service/log_me.h"
#include "gfx/text/g_truetype.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea_diag.h"
#include "instruments/nmea/t_nmea_output.h"

#include "bench_check.h"

namespace {

// Each benchmark does its work once untimed, requires a visible result through BENCH_vRequire, and
// only then enters the timed loop. The output cycle and the diagnostic frame both depend on
// s_init, which starts the services, installs the seams and fills the database with records that
// never expire, so it must run before either calls into the NMEA code. Sent bytes come back
// through s_bCount into s_bytes, the evidence that the output rotation did something.
size_t s_bytes = 0;
// A zero or negative size adds nothing, because a negative int cast to size_t would wrap the total
// to a huge value.
BOOLEAN s_bCount(U8, const char*, int nSize) {
  s_bytes += static_cast<size_t>(nSize > 0 ? nSize : 0);
  return TRUE;
}
void s_vWaypointName(U32, char* pName, U32 u32Limit) { snprintf(pName, u32Limit, "WPT%03d", 7); }
void s_vWaypointPoint(U32, POINT* pPoint) { *pPoint = POINT{1200000, 6800000}; }

std::once_flag s_once;
void s_init(void) {
  // Two benchmarks call s_init and the library may enter each more than once, so call_once keeps
  // the services from being initialised again.
  std::call_once(s_once, [] {
    LOG_vSetOutput(fopen("/dev/null", "w"));
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    TIMER_Init();
    MBOX_Init();
    QUEUE_Init();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    G_TRUETYPE_bInit();
    // Static, so the table outlives this lambda: its address is handed to the seams and the
    // benchmarks run later.
    static INSTRUMENTS_SEAMS seams{};
    seams.U_UART_bTransmitData = s_bCount;
    seams.T_NAV_vCopyWaypointName = s_vWaypointName;
    seams.T_NAV_vCopyWaypointPoint = s_vWaypointPoint;
    INSTRUMENTS_vSetSeams(&seams);
    // The array reference accepts only a literal of four characters plus its terminator, so an id
    // of the wrong length does not compile.
    auto u32 = [](const char (&id)[5], U32 v) {
      H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    };
    auto f = [](const char (&id)[5], float v) {
      H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    };
    for (const char* id : {"SNOE", "SNGE", "SNNE", "INIP", "IPFI", "SDST", "IACE", "IPPD"}) {
      const char acId[5] = {id[0], id[1], id[2], id[3], '\0'};
      H_DATABASE_bUpdateEverythingU32(FCID(acId), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    H_DATABASE_bUpdateEverythingS32(FCID("SLTZ"), -300, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 6800000, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), 1200000, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    u32("IDTM", 1765500000);
    u32("IOWP", 1);
    u32("IDWP", 2);
    for (const char* id : {"IHDG", "ISPD", "IMGV", "IHDC", "IHDM", "ITRK", "IXTE", "IBRG", "IDTG", "IDCV", "IDEP",
                           "YDPO", "ITMP", "IHDP", "IALT"}) {
      const char acId[5] = {id[0], id[1], id[2], id[3], '\0'};
      f(acId, 12.5f);
    }
    // 20 satellites in each system for the view.
    static const char s_acChannels[] = "123456789ABCDEFGHIJK";
    for (int i = 0; i < 20; i++) {
      for (char system : {'A', 'B'}) {
        // The index picks the last character: i = 0 gives ISA1 and ISB1, i = 9 gives ISAA and
        // ISBA, i = 19 gives ISAK and ISBK.
        const char acId[5] = {'I', 'S', system, s_acChannels[i], '\0'};
        const U32 number = static_cast<U32>(system == 'A' ? i + 1 : i + 65);
        // Each field must stay inside its bits or it would spill into the next. At i = 19 in
        // system B the parts are 84 in bits 0-7, 67 in bits 8-14, 323 in bits 15-23 and 44 from
        // bit 24, with bit 31 set on every record.
        const U32 value = number | (10u + static_cast<U32>(i) * 3) << 8 | (static_cast<U32>(i) * 17 % 360) << 15 |
                          (25u + static_cast<U32>(i)) << 24 | 0x80000000u;
        H_DATABASE_bUpdateEverythingU32(FCID(acId), value, P_NORMAL, D_SAT_DATA, nullptr, DB_NEVER_EXPIRES);
      }
    }
  });
}

void BM_OutputCycle(benchmark::State& state) {
  s_init();
  // Cleared so that the check below counts only the bytes of the four untimed calls.
  s_bytes = 0;
  for (int i = 0; i < 4; i++) T_NMEA_vHandleTransmit();
  BENCH_vRequire(s_bytes > 0, "the output rotation sent no byte");
  for (auto _ : state) {
    // Four cycles: the whole rotation, every sentence once or more.
    for (int i = 0; i < 4; i++) T_NMEA_vHandleTransmit();
  }
  state.counters["rotations_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The reported time covers four calls, so divide it by four before comparing: 400 us per
  // iteration is 100 us per cycle.
  state.counters["budget_ms_per_cycle"] = 1000;
  benchmark::DoNotOptimize(s_bytes);
}
BENCHMARK(BM_OutputCycle)->Unit(benchmark::kMicrosecond);

void BM_SnprintfTwelveTexts(benchmark::State& state) {
  char text[128];
  BENCH_vRequire(snprintf(text, sizeof(text), "$INRMC,%s,A", "102030,") > 0 && text[1] == 'I', "snprintf wrote nothing");
  for (auto _ : state) {
    for (int i = 0; i < 12; i++) {
      benchmark::DoNotOptimize(snprintf(text, sizeof(text), "$INRMC,%s,A,%s%3.1f,%3.1f,%s%3.1f,%c*", "102030,",
                                        "5926.1234,N,01030.5678,E,", 6.5, 123.4, "121225,", 15.3, 'E'));
    }
  }
}
BENCHMARK(BM_SnprintfTwelveTexts)->Unit(benchmark::kMicrosecond);

void BM_DiagnosticFrame(benchmark::State& state) {
  s_init();
  // 1024 x 600 pixels at 2 bytes each make 1,228,800 bytes, or 307,200 U32 words. The zero fill
  // matters, since the check below takes any non-zero byte as drawn.
  std::vector<U32> store(1024 * 600 / 2, 0);
  BITMAP bitmap{};
  bitmap.pBuffer = store.data();
  bitmap.pixels_wide = bitmap.pixels_wide_full_screen = 1024;
  bitmap.pixels_high = bitmap.pixels_high_full_screen = 600;
  // The clip limits are inclusive, hence width - 1 here and height - 1 below.
  bitmap.s32ClipRight = bitmap.s32ClipRight_full_screen = 1023;
  bitmap.s32ClipTop = bitmap.s32ClipTop_full_screen = 599;
  bitmap.__u32PixelWidthOfBuffer = 1024;
  bitmap.__u32PixelHeightOfBuffer = 600;
  T_NMEA_vDrawDiagnosticView(&bitmap, nullptr);
  BENCH_vRequire(BENCH_nNonZero(store.data(), store.size() * 4) > 0, "the diagnostic view drew no pixel");
  for (auto _ : state) T_NMEA_vDrawDiagnosticView(&bitmap, nullptr);
  state.counters["budget_ms"] = 100;
}
BENCHMARK(BM_DiagnosticFrame)->Unit(benchmark::kMillisecond);

void BM_LabelRelaxation20(benchmark::State& state) {
  SAT_INFO sats[20] = {};
  // Azimuths 0, 7, 14 up to 133 crowd the labels into less than half the circle.
  for (int i = 0; i < 20; i++) sats[i].nAzimuth = static_cast<U16>(i * 7);
  T_NMEA_vPlaceLabels(sats, 20);
  bool bPlaced = false;
  // The array starts zeroed, so a single non-zero angle shows that the call wrote a result.
  for (const SAT_INFO& s : sats) bPlaced = bPlaced || s.nAngle != 0;
  BENCH_vRequire(bPlaced, "no label was placed");
  for (auto _ : state) {

    T_NMEA_vPlaceLabels(sats, 20);
    benchmark::DoNotOptimize(sats[0].nAngle);
  }
}
BENCHMARK(BM_LabelRelaxation20)->Unit(benchmark::kMicrosecond);

}  // namespace
