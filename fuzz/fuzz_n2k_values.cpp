// Values of the NMEA 2000 views from anyone: the input is a sequence of 12-byte records, each
// a data id (two bytes, little-endian), a slot, a unit item and its value (a selector byte and a
// 32-bit word), the value's 32 bits and a data-type byte. Each record sets the unit item (and
// retunes the dictionary as the view task does), puts the id into a slot of a data source, sets
// the fuel totals from the value bits, stores the value for the id as the gateway would, and
// runs the value through CNMEA2kData::bGetValue, CDataSource::GetData and the formatting of
// CDigitalWnd::DrawValue into a small bitmap. NaN, infinities, negative and huge floats are
// all fair game.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/n2k_seams.h"
#include "n2k/views/n2k_data_dict.h"
#include "n2k/views/n2k_digital_wnd.h"

namespace {

U32 Now(void) { return 100000; }
void NoSleep(U32) {}
BOOLEAN Ready(void) { return TRUE; }
// The Ethernet task's list as it would hold every offered gateway GPS (the latest 64 texts).
std::vector<std::array<char, 64>> s_offered;
void Remember(const char* pcName) {
  std::array<char, 64> text{};
  std::memcpy(text.data(), pcName, text.size());
  for (const auto& t : s_offered)
    if (t == text) return;
  if (s_offered.size() == 64) s_offered.erase(s_offered.begin());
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
ERC Drop(MBOX, void* p, PRIORITY, SEMA) {
  H_MEMORY_vFree(p);
  return 0;
}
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

struct UnitItem {
  const char* id;
  DATA_TYPE type;
};
const UnitItem kUnits[] = {{"SUTE", D_TEMPERATURE}, {"SUSP", D_SPEED},   {"SUDS", D_DISTANCE}, {"SUCP", D_HEADING},
                           {"SUDP", D_DEPTH},       {"SIDF", D_DATETIME}, {"SITF", D_TIME},     {"SUPN", D_PRESSURE},
                           {"SUFR", D_VOLUME},      {"SUHD", D_UNKNOWN}, {"IMGV", D_UNKNOWN},  {"SLTZ", D_UNKNOWN}};

FOURCHARID Id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}

U32 Word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<U32>(p[3]) << 24; }

BITMAP* s_pBitmap = nullptr;
tGAUGE_TEXT s_window[2];
CDigitalWnd* s_pWnd = nullptr;
CDataSource* s_pSource = nullptr;

void Start(void) {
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
  CNMEA2kData::pGetInstance()->vInitiaze();
  s_pBitmap = G_BUFFERS_pCreateBitmap(160, 120, nullptr, nullptr);
  // A left and a centred window whose anchors lie partly outside the small bitmap.
  s_window[0] = tGAUGE_TEXT{16, 4, 20, LEFT_JUSTFIED, 0xFFFF, 13, 150, 16, RIGHT_JUSTFIED, 0xFFFF,
                            57, 150, 596, RIGHT_JUSTFIED, 0xFFFF, 0.09f, 0, 0, 0, 0};
  s_window[1] = tGAUGE_TEXT{16, 80, 30, CENTER_JUSTFIED, 0xFFFF, 13, 80, 60, CENTER_JUSTFIED, 0xFFFF,
                            28, 80, 50, CENTER_JUSTFIED, 0xFFFF, 0.0f, 0, 0, 0, 0};
  s_pWnd = new CDigitalWnd();
  s_pWnd->Initiaze(s_window, 2, nullptr, 0);
  s_pSource = new CDataSource();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (Start(), true);
  (void)started;
  for (size_t at = 0; at + 12 <= size && at < 12 * 64; at += 12) {
    const uint8_t* r = data + at;
    const U32 dataId = (r[0] | r[1] << 8) % 340;
    const U32 slot = r[2] % 20;
    const UnitItem& unit = kUnits[r[3] % (sizeof kUnits / sizeof kUnits[0])];
    const U32 unitValue = Word(r + 4) & 0x3F;  // unit kinds and formats, some outside the tables
    const U32 bits = Word(r + 8) ^ (static_cast<U32>(r[5]) << 24);
    const DATA_TYPE type = static_cast<DATA_TYPE>(r[6] % NUMBER_OF_DATA_TYPES);
    H_DATABASE_bUpdateValueU32(Id(unit.id), unit.type == D_UNKNOWN ? bits : unitValue, P_NORMAL);
    if (unit.type != D_UNKNOWN) CNMEA2kData::pGetInstance()->vHandleUnitChanged(unit.type, unitValue);
    for (const char* fuel : {"FCTF", "FCTC", "FCFR", "ISOG"}) {
      if (r[7] & (1u << (Id(fuel) & 3))) H_DATABASE_bUpdateValueU32(Id(fuel), bits, P_NORMAL);
    }
    if (dataId >= 1 && dataId <= 332) {
      U32 index = 0;
      U8 instance = 0;
      const char* source = bIsForInstance2(dataId) ? "FUZZ\nTolvin,F,Instance 1\n2" : "FUZZ\nTolvin,F,Instance 0\n1";
      const U32 id = bIsForInstance2(dataId) ? dataId - 1 : dataId;
      NMEA2kSource_bSaveSource(id, source, &index, &instance);
      NMEA2kSource_bUpdateData(index, instance, id, type, bits);
    }
    s_pSource->SetSource(static_cast<DATA_ID>(dataId), slot);
    DB_DATA_TYPE value = s_pSource->GetData(slot < 18 ? slot : 0);
    float f = 0.0f;
    CNMEA2kData::pGetInstance()->bGetValue(dataId, value, &f);
    DB_DATA_TYPE raw = DB_VALUE_U32(bits);
    if (!CNMEA2kData::pGetInstance()->bGetValue(dataId, &raw)) raw = DB_VALUE_U32(bits);
    s_pWnd->DrawValue(s_pBitmap, &raw, type, r[2] & 1, static_cast<DATA_ID>(dataId));
    char text[N2K_TEXT_SIZE];
    CNMEA2kData::pGetInstance()->bGetUnit(dataId, text);
    if (std::memchr(text, 0, sizeof text) == nullptr) __builtin_trap();
  }
  return 0;
}
