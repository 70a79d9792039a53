#include "support/sonar_sweep_fuzz.h"

#include <cstring>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "support/ppi_doubles.h"
#include "support/test_bitmap.h"

namespace {

FOURCHARID Id(const std::string& p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

void Put32(std::string* s, U32 v) {
  for (int i = 0; i < 4; i++) s->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
// The position word of a ping.
U32 Word(U32 sector, U32 step, bool cw) { return sector << 16 | (cw ? 0x80u : 0u) | (step & 0x7F); }
void Ping(std::string* s, U32 word, U8 beam, U8 value) {
  s->push_back(0);
  Put32(s, word);
  s->push_back(static_cast<char>(beam));
  s->push_back(4);
  for (int i = 0; i < 4; i++) s->push_back(static_cast<char>(value + 20 * i));
}
size_t Item(const std::string& id) {
  const auto& items = SONAR_SWEEP_FUZZ_Items();
  for (size_t i = 0; i < items.size(); i++)
    if (items[i] == id) return i;
  return 0;
}
void Notice(std::string* s, const std::string& id, U32 value) {
  s->push_back(1);
  s->push_back(static_cast<char>(Item(id)));
  Put32(s, value);
}
void Frame(std::string* s) { s->push_back(2); }

std::vector<U32> s_Screen(1024 * 600 / 2, 0);

bool s_bGuardsIntact(void) {
  const PPI_PING_STATE* p = T_N_HISTORY_pPPIPingState();
  for (U32 i = 0; i < PPI_GUARD_BYTES; i++)
    if (p->au8AverageGuard[i] != PPI_GUARD_VALUE || p->au8ColorGuard[i] != PPI_GUARD_VALUE) return false;
  return true;
}

}  // namespace

const std::vector<std::string>& SONAR_SWEEP_FUZZ_Items(void) {
  static const std::vector<std::string> items = {
      "YMSS", "MSSS", "YMSE", "YBMT", "SMDD", "YASS", "YISS", "YISR", "YQSS", "YQSR", "YMHL",
      "PPIZ", "SSPO", "SSPS", "SMSC", "SMSL", "SMTM", "YSPL", "ISPD", "YMSM", "CVEW", "MBMS"};
  return items;
}

std::vector<FuzzSeed> SONAR_SWEEP_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  std::string s;
  // A clockwise turn of the deployed pod, both faces, step 4, a frame every few pings.
  Notice(&s, "YMSS", 2);
  for (U32 k = 0; k < 24; k++) {
    Ping(&s, Word(4 * k, 4, true), 2, static_cast<U8>(10 * k));
    Ping(&s, Word(4 * k, 4, true), 3, static_cast<U8>(5 * k));
    if (k % 8 == 7) Frame(&s);
  }
  seeds.push_back({"turn", s});
  // A reversal.
  s.clear();
  Notice(&s, "YMSS", 2);
  for (U32 k = 0; k < 8; k++) Ping(&s, Word(100 + 4 * k, 4, true), 2, 50);
  for (U32 k = 0; k < 8; k++) Ping(&s, Word(132 - 4 * k, 4, false), 2, 90);
  Frame(&s);
  seeds.push_back({"reversal", s});
  // Gaps: filled, not filled, a long step.
  s.clear();
  Notice(&s, "YMSS", 2);
  for (U32 p : {100u, 107u, 130u, 131u, 300u}) Ping(&s, Word(p, 2, true), 2, 70);
  Ping(&s, Word(400, 127, true), 3, 70);
  Frame(&s);
  seeds.push_back({"gaps", s});
  // A quick sweep being set, then on.
  s.clear();
  Notice(&s, "YMSS", 2);
  Notice(&s, "YQSS", 1000);
  Notice(&s, "YASS", 1);
  for (U32 k = 0; k < 12; k++) Ping(&s, Word(900 + 8 * k, 8, true), 3, 40);
  Frame(&s);
  Notice(&s, "YASS", 2);
  Frame(&s);
  seeds.push_back({"quick_sweep", s});
  // An isolated sector across step 0, zoomed, in the left layout.
  s.clear();
  Notice(&s, "YMSS", 2);
  Notice(&s, "YISS", 100);
  Notice(&s, "YISR", 200);
  Notice(&s, "YASS", 4);
  Notice(&s, "PPIZ", 2);
  for (U32 p : {1500u, 1580u, 20u, 90u}) Ping(&s, Word(p, 4, true), 2, 120);
  Frame(&s);
  Frame(&s);
  seeds.push_back({"isolate_across_zero", s});
  return seeds;
}

void SONAR_SWEEP_FUZZ_vInit(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  // The history task's timers, which the pod starts and stops through the doubles.
  if (T_N_HISTORY_pTimer(HISTORY_TIMER_TRANSELECTION) == nullptr) T_N_HISTORY_vAllocateTimers();
  // The pixel-to-sector maps follow from the pane, centre and width alone, and the frame rebuilds
  // them whenever those change: kept from one input to the next, an input with the geometry of
  // the last one does not walk the 1024 x 600 pane again.
  T_N_HISTORY_vResetPPIDraw();
  // The pod deployed and one frame of the full pane at start-up: the maps for it and the first
  // touch of the screen and row buffers are paid here once, not by whichever input comes first.
  static const uint8_t kFrame[] = {1, 0 /* YMSS */, 2, 0, 0, 0, 2};
  SONAR_SWEEP_FUZZ_bRun(kFrame, sizeof(kFrame));
}

bool SONAR_SWEEP_FUZZ_bRun(const uint8_t* data, size_t size) {
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vResetPPI();
  T_N_HISTORY_vResetPPIPing();
  T_N_HISTORY_vResetPod();
  TEST_vResetPPIRecord();
  SONAR_vSetSeams(&TEST_PPISeams());
  T_N_HISTORY_vSetSleep([](U32) {});
  TEST_vIdentitySweepTable();
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
  s_MSSObject.s32SweepStartSaved = -1;
  s_MSSObject.s32SweepRangeSaved = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
  for (const std::string& id : SONAR_SWEEP_FUZZ_Items())
    H_DATABASE_bUpdateEverythingU32(Id(id), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &s_Screen, 1024, 600);
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  w.drawWindowType = SPLIT_FULL_WINDOW;
  w.drawWindow = {0, 599, 1023, 0};
  TEST_PPI_RECORD& r = TEST_PPIRecord();
  // A frame draws the whole 1024 x 600 pane (tens of milliseconds in the fuzzing build) while an
  // op is one byte: unbounded, one input of frame bytes asks for seconds of drawing and checks
  // nothing more than its first few frames do. The frames past this count are skipped; the pings
  // and notices around them still run.
  constexpr int kFramesPerInput = 3;
  int frames = 0;
  size_t i = 0;
  bool ok = true;
  while (i < size && ok) {
    const U8 op = data[i++] % 3;
    if (op == 0) {
      if (size - i < 6) break;
      U32 word = 0;
      for (int k = 0; k < 4; k++) word |= static_cast<U32>(data[i + k]) << (8 * k);
      const U8 beam = data[i + 4];
      const U32 n = std::min<U32>(data[i + 5], 16);
      i += 6;
      if (size - i < n) break;
      std::vector<U8> live(PPI_ROW_SAMPLES, 0);
      for (U32 k = 0; k < PPI_ROW_SAMPLES && n > 0; k++) live[k] = data[i + k % n];
      i += n;
      TEST_vPPILive(beam, live);
      T_N_HISTORY_vProcessPPISonar(static_cast<S32>(word) >> 16, beam, word & 0x7F, (word & 0x80) != 0 ? TRUE : FALSE);
    } else if (op == 1) {
      if (size - i < 5) break;
      const std::vector<std::string>& items = SONAR_SWEEP_FUZZ_Items();
      const std::string& id = items[data[i] % items.size()];
      U32 value = 0;
      for (int k = 0; k < 4; k++) value |= static_cast<U32>(data[i + 1 + k]) << (8 * k);
      i += 5;
      H_DATABASE_bUpdateEverythingU32(Id(id), value, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      MESSAGE_NEW_DATA m{};
      m.FourCharId = Id(id);
      m.dbValue = DB_VALUE_U32(value);
      m.bValid = TRUE;
      T_N_HISTORY_vPodNewData(&m);
    } else if (frames < kFramesPerInput) {
      frames++;
      T_N_HISTORY_vDrawPPIDisplay(&bmp, &w);
      ok = s_PPIDisplayDescriptor.u32MaxSamples <= PPI_ROW_SAMPLES && s_PPIDisplayDescriptor.u32Width <= PPI_MAX_WIDTH;
    }
    r.calls.clear();
    const S32 sector = s_s32PPISector;
    ok = ok && sector >= 0 && sector < PPI_SECTORS && s_bGuardsIntact();
    for (S32 p : T_N_HISTORY_pPPIPingState()->Pos) ok = ok && p >= -1 && p < PPI_SECTORS;
  }
  SONAR_vSetSeams(nullptr);
  T_N_HISTORY_vSetSleep(nullptr);
  return ok;
}
