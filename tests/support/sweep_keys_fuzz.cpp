#include "support/sweep_keys_fuzz.h"

#include <algorithm>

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
#include "gfx/image/g_icon.h"
#include "gfx/text/g_truetype.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/views/t_n_history_dialogs.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_draw.h"
#include "sonar/history/ppi/t_n_history_ppi_ping.h"
#include "sonar/history/ppi/t_n_history_sweep_keys.h"
#include "sonar/frontend/h_ppi_motor.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "support/ppi_doubles.h"
#include "support/test_bitmap.h"

namespace {

enum : uint8_t { OP_INFO, OP_EXIT, OP_ZOOM_IN, OP_ZOOM_OUT, OP_CURSOR, OP_NOTICE, OP_SECTOR, OP_ISOLATE, OPS };

FOURCHARID Id(const std::string& p) {
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}
void Put32(std::string* s, U32 v) {
  for (int i = 0; i < 4; i++) s->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
void Op(std::string* s, uint8_t op) { s->push_back(static_cast<char>(op)); }
void Cursor(std::string* s, CURSOR_POSITION dir, U32 count) {
  Op(s, OP_CURSOR);
  s->push_back(static_cast<char>(dir - 1));
  Put32(s, count);
}
void Notice(std::string* s, const std::string& id, U32 value) {
  const auto& items = SWEEP_KEYS_FUZZ_Items();
  Op(s, OP_NOTICE);
  s->push_back(static_cast<char>(std::find(items.begin(), items.end(), id) - items.begin()));
  Put32(s, value);
}
void Sector(std::string* s, U32 sector, bool cw) {
  Op(s, OP_SECTOR);
  Put32(s, sector << 16 | (cw ? 0x80u : 0u) | 4u);
}

bool s_bInTurn(S32 start) { return start >= 0 && start < PPI_SECTORS; }
bool s_bRange(S32 range) { return range >= 0 && range <= PPI_SECTORS; }
// The sweep area the keys gave the motor model keeps its start on the turn and its range within
// a turn.
bool s_bMotorOk() {
  const PPI_MOTOR_STATE m = H_PPI_MOTOR_GetState();
  return !m.bSweepAreaOn || (s_bInTurn(m.s32SweepAreaStart) && s_bRange(m.s32SweepAreaRange));
}

// The dialogs' neighbours in other areas: quiet, over the recording doubles of the 360 modules.
SONAR_SEAMS s_vSonarDoubles(void) {
  SONAR_SEAMS s = TEST_PPISeams();
  s.U_KEYBOARD_bRegisterKeys = [](MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) -> BOOLEAN {
    return TRUE;
  };
  s.U_KEYBOARD_bUnregisterKeys = [](MBOX, U32) -> BOOLEAN { return TRUE; };
  s.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                               DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  s.U_VIEW_eCurrentView = [] { return SONAR_PPI_DISPLAY_VIEW_PRIORITY; };
  s.U_VIEW_eCurrentSplit = [] { return SPLIT_FULL_WINDOW; };
  s.L_SEMA_Signal = [](SEMA) -> ERC { return lsSUCCESS; };
  s.T_MENU_vRemoveMenus = [] {};
  s.U_MENU_vClearMenus = [] {};
  s.T_MESSAGEBOX_vSetupBasicMessage = [](const char*, U32) {};
  s.T_INFO_u32XOrigin = []() -> U32 { return 0; };
  return s;
}
const SONAR_SEAMS kSonarSeams = s_vSonarDoubles();

// A start or display start: on the turn, or one of the "none" marks.
bool s_bStart(S32 s) { return s_bInTurn(s) || s == -PPI_SECTORS || s == -1; }

bool s_bBounded() {
  const U32 setting = s_MSSObject.SweepingSetting;
  const S32 range = s_MSSObject.s32SweepRange, display = s_MSSObject.s32SweepDisplayRange;
  const S32 quick = T_N_HISTORY_s32QuickSweepRangeInIsolate();
  return setting < SWEEP_NUM_ITEMS && s_bInTurn(s_s32PPISector) && s_bStart(s_MSSObject.s32SweepStart) &&
         s_bStart(s_MSSObject.s32SweepDisplayStart) && (s_bRange(range) || range == -1) &&
         (s_bRange(display) || display == -1) && s_bRange(quick) && T_N_HISTORY_u32PPIZoom() <= 8 && s_bMotorOk();
}

std::vector<U32> s_Screen(1024 * 600 / 2, 0);

}  // namespace

const std::vector<std::string>& SWEEP_KEYS_FUZZ_Items(void) {
  static const std::vector<std::string> items = {"YMSS", "MSSS", "YASS", "YQSS", "YQSR", "YMHL", "SMHL",
                                                 "PPIZ", "MHLE", "YISS", "YISR", "SSPO", "YSPL", "YMSE"};
  return items;
}

std::vector<FuzzSeed> SWEEP_KEYS_FUZZ_Seeds(void) {
  std::vector<FuzzSeed> seeds;
  std::string s;
  // A quick sweep in the simulation: INFO, the transducer turns, INFO, zoom, INFO back.
  s.push_back(1);
  Notice(&s, "YMSS", 2);
  Sector(&s, 100, true);
  Op(&s, OP_INFO);
  for (U32 k = 1; k <= 16; k++) Sector(&s, 100 + 8 * k, true);
  Op(&s, OP_INFO);
  Op(&s, OP_ZOOM_IN);
  Op(&s, OP_ZOOM_OUT);
  Op(&s, OP_INFO);
  seeds.push_back({"quick_sweep", s});
  // An isolated area placed and sized with the cursor, then EXIT, in normal run.
  s.clear();
  s.push_back(0);
  Notice(&s, "YMSS", 2);
  Sector(&s, 40, true);
  Op(&s, OP_ISOLATE);
  Cursor(&s, CURSOR_SOUTH, 40);
  Cursor(&s, CURSOR_EAST, 200);
  Cursor(&s, CURSOR_NORTH, 80);
  Cursor(&s, CURSOR_WEST, 3);
  Op(&s, OP_EXIT);
  seeds.push_back({"isolate_placement", s});
  // A quick sweep inside the isolated area, counter-clockwise across step 0.
  s.clear();
  s.push_back(1);
  Notice(&s, "YMSS", 2);
  Op(&s, OP_ISOLATE);
  Cursor(&s, CURSOR_SOUTH, 60);
  Op(&s, OP_INFO);
  Sector(&s, 1590, false);
  Op(&s, OP_INFO);
  for (U32 k = 1; k <= 10; k++) Sector(&s, 1590 - 8 * k, false);
  Op(&s, OP_INFO);
  Op(&s, OP_INFO);
  Op(&s, OP_EXIT);
  seeds.push_back({"quick_in_isolate", s});
  // Heading-offset editing: the offset steps east and west past its limits, INFO stores it.
  s.clear();
  s.push_back(0);
  Notice(&s, "YMSS", 2);
  Notice(&s, "YMHL", 100000);
  Notice(&s, "MHLE", 1);
  Cursor(&s, CURSOR_EAST, 500);
  Cursor(&s, CURSOR_WEST, 5);
  Op(&s, OP_INFO);
  Cursor(&s, CURSOR_WEST, 90);
  Op(&s, OP_EXIT);
  seeds.push_back({"heading_offset", s});
  return seeds;
}

void SWEEP_KEYS_FUZZ_vInit(void) {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_vInit();
  G_TRUETYPE_bInit();
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  // The history task's timers, which the pod starts and stops through the doubles.
  if (T_N_HISTORY_pTimer(HISTORY_TIMER_TRANSELECTION) == nullptr) T_N_HISTORY_vAllocateTimers();
  // The pixel-to-sector maps follow from the pane, centre and width alone, and the frame rebuilds
  // them whenever those change: kept from one input to the next, an input with the geometry of
  // the last one does not walk the 1024 x 600 pane again.
  T_N_HISTORY_vResetPPIDraw();
  // The pod deployed and one frame of the full pane at start-up: the maps for it and the first
  // touch of the screen and row buffers are paid here once, not by whichever input comes first.
  static const uint8_t kFrame[] = {1, OP_NOTICE, 0 /* YMSS */, 2, 0, 0, 0};
  SWEEP_KEYS_FUZZ_bRun(kFrame, sizeof(kFrame));
}

bool SWEEP_KEYS_FUZZ_bRun(const uint8_t* data, size_t size) {
  if (size == 0) return true;
  T_N_HISTORY_vResetCopies();
  T_N_HISTORY_vResetPPI();
  T_N_HISTORY_vResetPPIPing();
  T_N_HISTORY_vResetPod();
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetSweepKeys();
  TEST_vResetPPIRecord();
  SONAR_vSetSeams(&kSonarSeams);
  T_N_HISTORY_vSetSleep([](U32) {});
  TEST_vIdentitySweepTable();
  H_PPI_MOTOR_vResetForTest();
  T_N_HISTORY_pCopies()->u32SystemState = (data[0] & 1) != 0 ? STATE_SIMULATION : STATE_NORMAL_RUN;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  s_MSSObject.SweepStatus = FULL_SWEEP;
  s_MSSObject.s32SweepStart = s_MSSObject.s32SweepDisplayStart = -PPI_SECTORS;
  s_MSSObject.s32SweepRange = s_MSSObject.s32SweepDisplayRange = 0;
  s_MSSObject.s32SweepStartSaved = -1;
  s_MSSObject.s32SweepRangeSaved = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32UpperSample = 0;
  SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerSample = PPI_ROW_SAMPLES;
  for (const std::string& id : SWEEP_KEYS_FUZZ_Items())
    H_DATABASE_bUpdateEverythingU32(Id(id), 0, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_PPI_RECORD& r = TEST_PPIRecord();
  size_t i = 1;
  bool ok = true;
  // A sector update redoes the sector's display rows (several milliseconds here): an input of
  // sector updates only would ask for thousands. The first SECTORS of them run; later ones are
  // read and passed over, and the keys, notices and bounds after them still run.
  constexpr U32 SECTORS = 32;
  U32 sectors = 0;
  auto u32At = [&](size_t at) {
    U32 v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<U32>(data[at + k]) << (8 * k);
    return v;
  };
  while (i < size && ok) {
    const uint8_t op = data[i++] % OPS;
    switch (op) {
      case OP_INFO: T_N_HISTORY_vSweepInfoKey(); break;
      case OP_EXIT: T_N_HISTORY_bSweepExitKey(); break;
      case OP_ZOOM_IN: T_N_HISTORY_vSweepZoomKey(TRUE); break;
      case OP_ZOOM_OUT: T_N_HISTORY_vSweepZoomKey(FALSE); break;
      case OP_CURSOR: {
        if (size - i < 5) return ok;
        const CURSOR_POSITION dir = static_cast<CURSOR_POSITION>(1 + data[i] % 8);
        T_N_HISTORY_vSweepCursorKey(u32At(i + 1), dir);
        i += 5;
        break;
      }
      case OP_NOTICE: {
        if (size - i < 5) return ok;
        const std::vector<std::string>& items = SWEEP_KEYS_FUZZ_Items();
        const FOURCHARID id = Id(items[data[i] % items.size()]);
        const U32 value = u32At(i + 1);
        i += 5;
        H_DATABASE_bUpdateEverythingU32(id, value, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
        MESSAGE_NEW_DATA m{};
        m.FourCharId = id;
        m.dbValue = DB_VALUE_U32(value);
        m.bValid = TRUE;
        T_N_HISTORY_vPodNewData(&m);
        break;
      }
      case OP_SECTOR: {
        if (size - i < 4) return ok;
        const U32 word = u32At(i);
        i += 4;
        if (++sectors > SECTORS) break;
        TEST_vPPILive(2, static_cast<U8>(word));
        T_N_HISTORY_vProcessPPISonar(static_cast<S32>(word) >> 16, 2, word & 0x7F, (word & 0x80) != 0 ? TRUE : FALSE);
        break;
      }
      default: T_N_HISTORY_vSetIsolateSweepArea(); break;
    }
    r.calls.clear();
    ok = s_bBounded();
  }
  // One frame of view 24 and of each dialog, with a row chosen by the input.
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &s_Screen, 1024, 600);
  WINDOW_SPECIFICATION w{};
  w.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  w.drawWindowType = SPLIT_FULL_WINDOW;
  w.drawWindow = {0, 599, 1023, 0};
  T_N_HISTORY_vDrawPPIDisplay(&bmp, &w);
  const U32 row = data[size - 1] % 5;
  for (ENHANCE_DIALOG e : {ENHANCE_DIALOG_SI, ENHANCE_DIALOG_DI, ENHANCE_DIALOG_360})
    T_N_HISTORY_vSetEnhanceDialog(e, TRUE, row);
  T_N_HISTORY_vRenderSiEnhance(&bmp, &w);
  T_N_HISTORY_vRenderDiEnhance(&bmp, &w);
  T_N_HISTORY_vRenderSweepEnhance(&bmp, &w);
  SONAR_vSetSeams(nullptr);
  T_N_HISTORY_vSetSleep(nullptr);
  return ok && s_bBounded();
}
