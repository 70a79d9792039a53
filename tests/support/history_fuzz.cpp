#include "support/history_fuzz.h"

#include "sonar/history/views/t_n_history_combo.h"
#include "sonar/history/views/t_n_history_readouts.h"

#include "sonar/history/t_n_history_2d.h"
#include "support/test_bitmap.h"

#include <cstring>
#include <string>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_mem.h"
#include "core/service/l_mutex.h"
#include "core/service/l_queue.h"
#include "core/service/l_sema.h"
#include "core/service/l_task.h"
#include "core/service/l_timer.h"
#include "unit/startup/t_startup.h"
#include "sonar/history/s_tsu.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_process_acc.h"
#include "support/sonar_pings.h"

const std::vector<const char*>& HISTORY_FUZZ_Items(void) {
  static const std::vector<const char*> items = {
      "CSIR", "YDIF", "YSIF", "SSSL", "SDSL", "SSPL", "SSCI", "SSTO", "SSBV", "ISEN", "SSEN", "YSLD", "SSUD", "SSS2",
      "SDLC", "SSS8", "SSS5", "S2SG", "SSS4", "SDSC", "SSSC", "SSSS", "SSSN", "SMSC", "SMSS", "SMSN", "SMSG", "SDSS",
      "SDSN", "SSWV", "SSWU", "SSWL", "SSZL", "SSBL", "SSBR", "SSZB", "SSWF", "YUDP", "SSSP", "YICA", "SSRW", "SSRT",
      "SZRW", "SZRT", "SSQL", "CSCH", "CSCW", "YSWA", "SDBW", "YTVG", "LSTS", "SSTS", "YST1", "YST2", "YST3", "YST4",
      "ENPM", "ELPM", "ECPM", "YSSR", "SSSR", "YASR", "SIOL", "SIOR", "SSDL", "YSFI", "YSFA", "CSPD", "SSZW", "CVEW",
      "CVAS", "SZS2", "SZDH", "CSBP", "CCST", "CPTS", "SLNG", "SITM", "SCFB", "SCIC", "SCJC", "SCFE", "SCIE", "SCJE",
      "YCF1", "YCF2", "YCF3", "YCF4", "YCF5", "YCF6", "YCFE", "YCIE", "YCJE", "YCFT", "YCLL", "YCLU", "YC1L", "YC1U",
      "YCAL", "YCAU", "SDBO", "SIS1", "SC50", "YMDI", "IDEP", "YSSV", "SA2D", "SDLN", "SIRO"};
  return items;
}

namespace {

std::string s_Notice(const char* id, uint32_t value) {
  const std::vector<const char*>& items = HISTORY_FUZZ_Items();
  uint8_t index = 0;
  for (size_t k = 0; k < items.size(); k++)
    if (std::string(items[k]) == id) index = static_cast<uint8_t>(k);
  std::string b(1, static_cast<char>(index));
  for (int i = 0; i < 4; i++) b.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return b;
}
uint32_t s_FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

FOURCHARID s_id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}

void s_Empty(MBOX m) {
  while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

// Every mailbox the history's notices reach (a view unregistered on "TVUE" posts to mailbox 1):
// a block left in one would stay taken until an allocation waits for ever.
void s_EmptyAll(void) {
  for (int m = M_CBUG; m <= M_BRASK_NETWORKING; m++) s_Empty(static_cast<MBOX>(m));
}

std::vector<U8> s_samples[5];

// The layout as the views leave it.
void s_vLayout(void) {
  L_MUTEX_LockWait(RES_S_INFO);
  vSetupSonarWindows();
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.u32UpperSample = 0;
    w.u32LowerSample = 481;
  }
  L_MUTEX_Unlock(RES_S_INFO);
}

void s_vAddColumnOfEveryBeam(void) {
  for (BEAM b = 0; b < 5; b++) {
    PING_DESCRIPTOR p = TEST_SonarPing(b, &s_samples[b]);
    vPlaceInAccumulator(b, &p, nullptr);
    T_N_HISTORY_vAddColumns(1, b, 15);
  }
}

}  // namespace

std::vector<FuzzSeed> HISTORY_FUZZ_SettingsSeeds(void) {
  return {
      {"bounds", s_Notice("SSZL", 9) + s_Notice("SSDL", 0xFFFFFFFF) + s_Notice("SSWV", 7) + s_Notice("YSSV", 9) +
                     s_Notice("YUDP", 99) + s_Notice("SSSP", 1000000)},
      {"not-numbers", s_Notice("YSLD", 0x7FC00000) + s_Notice("SSUD", 0x7F800000) + s_Notice("SSBR", 0xFF800000) +
                          s_Notice("IDEP", 0x7FC00001) + s_Notice("SSRT", 0x7F800000) + s_Notice("YC1U", 0x7FC00000)},
      {"depths", s_Notice("YUDP", 10) + s_Notice("YSLD", s_FloatBits(30.0f)) + s_Notice("SSUD", s_FloatBits(29.0f)) +
                     s_Notice("YSWA", 1) + s_Notice("SIOL", s_FloatBits(-1e30f))},
      {"imaging", s_Notice("YSIF", s_id("SSF1")) + s_Notice("SSSS", 0x80000000) + s_Notice("SSSN", 0xFFFFFFFF) +
                      s_Notice("YDIF", s_id("SSF3")) + s_Notice("SDSS", 0x7FFFFFFF) + s_Notice("SSSC", 99)},
      {"transducers", s_Notice("YST1", 255) + s_Notice("YST2", 34) + s_Notice("YST3", 0xFFFFFFFF) +
                          s_Notice("ISEN", 1) + s_Notice("ELPM", 0xFFFFFFFF) + s_Notice("LSTS", 3)},
      {"run-states", s_Notice("CCST", 11) + s_Notice("CSBP", 7) + s_Notice("CCST", 4) + s_Notice("ENPM", 15) +
                         s_Notice("SSEN", 0)},
      {"chirp", s_Notice("YCF1", 260) + s_Notice("YCF2", 0) + s_Notice("YCFE", 1) + s_Notice("YCFT", 0xFFFFFFFF) +
                    s_Notice("YCLU", 5) + s_Notice("YCLL", 9) + s_Notice("YICA", 77)},
      {"gains", s_Notice("SSS5", 0x80000000) + s_Notice("SSS8", 0x7FFFFFFF) + s_Notice("SSS4", 0x40000000) +
                    s_Notice("SSS2", 0xFFFF)},
      {"corner", s_Notice("CSCW", 5000) + s_Notice("CSCH", 0) + s_Notice("SSRW", 85) + s_Notice("CSCW", 170) +
                     s_Notice("CSCH", 0xFFFFFFFF) + s_Notice("SSRW", 113)},
      {"labels", s_Notice("SCFB", 1) + s_Notice("YSSV", 5) + s_Notice("SSRW", 86) + s_Notice("YCFT", 14) +
                     s_Notice("YDIF", s_id("SSF1")) + s_Notice("CCST", 11)},
  };
}

void HISTORY_FUZZ_vInit(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  for (const char* id : {"TVUE", "TPNG", "TSNR"}) H_DATABASE_bUpdateValueU32(s_id(id), 1, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  T_N_HISTORY_vReset();
  T_N_HISTORY_vSetSleep([](U32) {});
  T_N_HISTORY_vStart();
  s_Empty(M_HISTORY);
  vInitializeAccumulators();
  for (U32 b = 0; b < 5; b++) s_samples[b] = TEST_SonarStep(1000, 300 + 20 * b, 10, 200);
  // Every beam's column store full, as on a unit that has been pinging for a while: a rebuild
  // resamples a column with echo and only clears an empty one, so a store filling up (one column
  // a beam a notice) made each run slower than the one before until it was full, some 200 runs
  // of five notices. Every input meets the store the way the thousandth one does.
  s_vLayout();
  for (U32 c = 0; c < TSU_COLUMNS; c++) {
    s_vAddColumnOfEveryBeam();
    s_EmptyAll();
  }
  while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
  }
}

// The 2D layers draw into one screen. A layer other than the last one drawn is a view change to
// the history (a new layout and a full rebuild of its windows), so each notice is followed by a
// frame of one of them in turn: the full-screen view, the left pane of the 2D split view, the
// dual-beam view, the two corner windows over another view. Every input of four notices or more
// meets each of them; drawing all after every notice made every frame a view change, six full
// rebuilds a notice. The readouts draw after every notice.
// The notices followed by a frame (then only the last one is).
constexpr size_t FRAMES = 8;

void s_vDrawFrame(size_t notice) {
  static std::vector<U32> store(1024 * 600 / 2);
  static BITMAP screen{};
  if (screen.pBuffer == nullptr) TEST_vBitmapOver(&screen, &store, 1024, 600);
  WINDOW_SPECIFICATION spec{};
  spec.activeWindow = SPLIT_FULL_WINDOW;
  spec.drawWindowType = SPLIT_FULL_WINDOW;
  spec.drawWindow = {0, 599, 1023, 0};
  switch (notice % 4) {
    case 0:
      spec.currentLayer = SONAR_VIEW_PRIORITY;
      T_N_HISTORY_vDrawFullScreenSonar(&screen, &spec);
      break;
    case 1:
      spec.currentLayer = DAVIDEVUZAV_PLUS_2D_VIEW_PRIORITY;
      spec.drawWindowType = SPLIT_LEFT_WINDOW;
      spec.activeWindow = SPLIT_LEFT_WINDOW;
      spec.drawWindow = {0, 599, 511, 0};
      T_N_HISTORY_vDrawSonarSplit(&screen, &spec);
      break;
    case 2:
      spec.currentLayer = SONAR_DUAL_BEAM_VIEW_PRIORITY;
      T_N_HISTORY_vDrawDualBeamView(&screen, &spec);
      break;
    default:
      spec.currentLayer = CHART_PLUS_2D_VIEW_PRIORITY;
      T_N_HISTORY_vDrawComboViewSonarOverlay(&screen, &spec);
      spec.currentLayer = CHART_PLUS_DAVIDEVUZAV_VIEW_PRIORITY;
      T_N_HISTORY_vDrawComboViewDIOverlay(&screen, &spec);
      break;
  }
  // The readouts.
  static U8 samples[A_SCOPE_ROWS];
  for (U32 i = 0; i < A_SCOPE_ROWS; i++) samples[i] = static_cast<U8>(i * 7);
  vDrawMonoAScopeLVS(&screen, samples, 871, 113);
  vDrawColorAScopeLVS(&screen, samples, 700, 86, -3);
  T_N_HISTORY_vDrawSonar2DFreqency(&screen, 4, 0, 1023, T_N_HISTORY_pCopies()->ChirpInfo.u32ChirpType);
  T_N_HISTORY_vDrawImagingFreqency(&screen, 520, 0, 1023, SONAR_SOURCE_DI);
  T_N_HISTORY_vDrawImagingFreqency(&screen, 4, 0, 511, SONAR_SOURCE_SI);
  T_N_HISTORY_vDrawTemperatureChart(&screen, 0, 503, 1024);
}

bool HISTORY_FUZZ_bRun(const uint8_t* data, size_t size) {
  s_vLayout();
  const std::vector<const char*>& items = HISTORY_FUZZ_Items();
  bool ok = true;
  for (size_t at = 0; at + 5 <= size && at < 5 * 64; at += 5) {
    MESSAGE_NEW_DATA m = {};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = s_id(items[data[at] % items.size()]);
    m.dbValue.u32Val = static_cast<U32>(data[at + 1]) | static_cast<U32>(data[at + 2]) << 8 |
                       static_cast<U32>(data[at + 3]) << 16 | static_cast<U32>(data[at + 4]) << 24;
    m.bValid = TRUE;
    L_MUTEX_LockWait(RES_S_INFO);
    t_n_history::vHandleNewData(&m);
    L_MUTEX_Unlock(RES_S_INFO);
    s_EmptyAll();
    // The bounds the views and the adder rely on.
    const T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
    ok = ok && SonarViewInfo.u32ZoomLevel <= 3 && SonarViewInfo.u32DepthLines <= 10 && c.beamSelect <= 5;
    for (U32 k = 0; k < 3; k++) ok = ok && c.au32SideBeamView[k] <= 3;
    const U32 u = SonarViewInfo.unitsDepth;
    ok = ok && (u == U_METRES || u == U_FEET || u == U_FATHOMS);
    s_vAddColumnOfEveryBeam();
    for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
      const BITMAP* bmp = w.ScreenHistory.pBmp;
      ok = ok && (bmp == nullptr || w.ScreenHistory.u16NextFreeColumn < bmp->pixels_wide);
    }
    // One frame of a 2D callback on a 1024 x 600 screen after each of the first notices (every
    // view twice) and after the last: each such frame is a view change, a full rebuild of the
    // history's windows, and a frame after each of 64 notices took seconds an input.
    const bool last = at + 10 > size || at + 5 >= 5 * 64;
    if (at / 5 < FRAMES || last) s_vDrawFrame(at / 5);
  }
  while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0) {
  }
  return ok;
}
