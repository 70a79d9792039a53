// The navigation task's modal dialogs over outside values. Input layout:
//   [0] dialog (mod 11): 0 track defaults, 1 current track, 2 CPA limits, 3 AIS target list,
//       4 waypoint list, 5 lake-chart lakes, 6 prediction-card lakes, 7 point list, 8 route list
//       with direction, 9 track list, 10 track edit of slot 0
//   [1] language (low 7 bits, mod 27); bit 7 opens the lists without a title
//   [2..33] eight settings words, little-endian: "SNWS", "SCPA" (float bits), "STCP", "SNCP",
//       "SNCC", "SNDS", "SNDC", "SNRC"
//   then the AIS pool: a count byte and that many 42-byte vessels (MMSI u32, latitude and
//       longitude s32 in 1e-6 degrees, COG and SOG u16 in tenths, TCPA s16 in tenths of a minute,
//       ship type, validity bits (name, SOG, COG, position), age u16 in seconds, 20 name bytes
//       without terminator); a lake list: a count byte, then per lake a flags byte (bit 0 high
//       definition, bit 1 the prediction card's list) and a length byte and that many name
//       bytes; a store: a count byte and that many 28-byte waypoint slots (a route of the first
//       two and a saved track are added);
//   then two bytes per step: the first mod 10 is up, down, right, left, EXIT, INFO, MENU, MARK,
//       an answer to the open question (Yes and No in turn) or the NMEA task's time-out check;
//       the second gives the key's repeat count (1 to 4).
// The dialog opens on that, plays the steps and draws frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/host/hostfs.h"
#include "board/navmath/nav_records.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "engine/ais_pool.h"
#include "gfx/raster/g_buffers.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit.h"
#include "nav/edit/t_nav_edit_ais.h"
#include "nav/edit/t_nav_edit_select.h"
#include "nav/edit/t_nav_edit_track.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "support/fuzz_folder.h"
#include "support/nav_edit_fuzz.h"

namespace {

constexpr size_t VESSEL = 42;
constexpr size_t MAX_STEPS = 64;
constexpr size_t MAX_WAYPOINTS = 32;


struct LAKE {
  std::string name;
  bool hd;
};
std::vector<LAKE> s_lakes[2];
U32 s_lakeCount(U32 t) { return static_cast<U32>(s_lakes[t ? 1 : 0].size()); }
const LAKE* s_lake(U32 i, U32 t) { return i < s_lakes[t ? 1 : 0].size() ? &s_lakes[t ? 1 : 0][i] : nullptr; }
BOOLEAN s_lakeValid(U32 i, U32 t) { return s_lake(i, t) != nullptr ? TRUE : FALSE; }
const char* s_lakeName(U32 i, U32 t) { return s_lake(i, t) != nullptr ? s_lake(i, t)->name.c_str() : nullptr; }
BOOLEAN s_lakeHD(U32 i) { return s_lake(i, 0) != nullptr && s_lake(i, 0)->hd ? TRUE : FALSE; }
const char* s_info(U32) { return "info"; }
double s_coord(U32 i) { return 45.0 + static_cast<double>(i % 100) * 0.01; }
S32 s_scale(U32) { return 12; }

std::vector<U32> s_pixels(1024 * 600 / 2, 0);
BITMAP s_frame = {};
std::vector<WAYPOINT> s_freshBank;

void s_vStartOnce(void) {
  static bool setUp = false;
  if (setUp) return;
  setUp = true;
  std::string boardPattern = FUZZ_sFolderRoot() + "/fuzz_nav_edit_dialogs_XXXXXX";
  char* board = boardPattern.data();
  if (mkdtemp(board) == nullptr) std::abort();
  setenv("TOLVIN_BOARD", board, 1);
  static std::string s_board = board;
  std::atexit([] { std::filesystem::remove_all(s_board); });
  HOSTFS_vReadSettings();
  MUTEX_Init();
  SEMA_Init();
  H_DATABASE_vInit();
  HOSTFS_vInit();
  // Point of sale: nothing is written to or deleted from flash.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 6, P_NORMAL);
  T_NAV_vInitTracksWaypointsRoutes();
  s_freshBank.assign(T_NAV_TWR_pBank0(), T_NAV_TWR_pBank0() + NAV_WAYPOINT_SLOTS);
  G_TRUETYPE_bInit();
  G_BUFFERS_pCreateBitmap(1024, 600, &s_frame, s_pixels.data());
  static NAV_SEAMS seams = {};
  NAV_EDIT_FUZZ_vFill(&seams);
  seams.U_CHART_GENERIC_nLakeListGetNumberOfRecords = s_lakeCount;
  seams.U_CHART_GENERIC_bLakeListIsRecordValid = s_lakeValid;
  seams.U_CHART_GENERIC_pcLakeListGetName = s_lakeName;
  seams.U_CHART_GENERIC_bLakeListIsHiDef = s_lakeHD;
  seams.U_CHART_GENERIC_pcLakeListGetInfo1 = s_info;
  seams.U_CHART_GENERIC_pcLakeListGetInfo2 = s_info;
  seams.U_CHART_GENERIC_dLakeListGetLatitude = s_coord;
  seams.U_CHART_GENERIC_dLakeListGetLongitude = s_coord;
  seams.U_CHART_GENERIC_s32LakeListGetChartScale = s_scale;
  NAV_vSetSeams(&seams);
}

U32 s_u32(const uint8_t* p) {
  return static_cast<U32>(p[0]) | static_cast<U32>(p[1]) << 8 | static_cast<U32>(p[2]) << 16 |
         static_cast<U32>(p[3]) << 24;
}
U16 s_u16(const uint8_t* p) { return static_cast<U16>(p[0] | p[1] << 8); }

// The AIS pool from the input, under its lock; the read position after it.
size_t s_vPool(const uint8_t* data, size_t size, size_t at) {
  L_MUTEX_SCOPE lock(RES_AIS_DATA);
  AISPOOL* pool = T_NMEA_pAisPool();
  ais_InitStruct(pool);
  if (at >= size) return at;
  const size_t n = data[at++];
  for (size_t k = 0; k < n && at + VESSEL <= size && pool->NumOfTargets < AIS_POOL_TARGETS; k++, at += VESSEL) {
    const uint8_t* p = data + at;
    ais_DeviceInfo& d = pool->TargetStruct[pool->NumOfTargets++];
    std::memset(&d, 0, sizeof d);
    aisTargetINFO& v = d.aisInfo;
    v.validTarget = TRUE;
    v.MMSI = s_u32(p);
    v.Latitude = static_cast<S32>(s_u32(p + 4)) * 1e-6;
    v.Longitude = static_cast<S32>(s_u32(p + 8)) * 1e-6;
    v.Cog = s_u16(p + 12) * 0.1;
    v.Sog = s_u16(p + 14) * 0.1;
    v.TCPA = static_cast<S16>(s_u16(p + 16)) * 0.1;
    v.ShipType = p[18];
    v.validityFlag[NAME_FLAG_INDEX] = (p[19] & 1) != 0;
    v.validityFlag[SOG_FLAG_INDEX] = (p[19] & 2) != 0;
    v.validityFlag[COG_FLAG_INDEX] = (p[19] & 4) != 0;
    v.validityFlag[SHIPPOS_FLAG_INDEX] = (p[19] & 8) != 0;
    // The name's 20 bytes and no terminator: every reader must stay within the field.
    std::memcpy(v.Name, p + 22, 20);
    v.Name[AIS_NAME_SIZE - 1] = static_cast<UCHAR>(p[22]);
    U32 now = 0;
    H_DATABASE_bFetchU32(FCID("IDTM"), &now, nullptr, nullptr);
    d.ReceiveLastTime = now - s_u16(p + 20);
  }
  return at;
}

size_t s_vLakes(const uint8_t* data, size_t size, size_t at) {
  s_lakes[0].clear();
  s_lakes[1].clear();
  if (at >= size) return at;
  const size_t n = data[at++];
  for (size_t k = 0; k < n && at + 2 <= size; k++) {
    const U8 flags = data[at], len = data[at + 1];
    at += 2;
    const size_t take = std::min<size_t>(len, size - at);
    s_lakes[(flags & 2) ? 1 : 0].push_back(LAKE{std::string(reinterpret_cast<const char*>(data + at), take).c_str(),
                                                 (flags & 1) != 0});
    at += take;
  }
  return at;
}

size_t s_vStore(const uint8_t* data, size_t size, size_t at) {
  L_MUTEX_SCOPE lock(RES_NAV_DATA);
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  std::memcpy(bank, s_freshBank.data(), s_freshBank.size() * sizeof(WAYPOINT));
  for (U32 r = 0; r < NAV_MAX_ROUTES; r++) std::memset(T_NAV_pGetRoute(r), 0, sizeof(ROUTE));
  for (U32 t = 0; t < NAV_MAX_TRACKS; t++)
    if (TRACK_HEADER* h = T_NAV_pGetTrackHeader(t)) std::memset(h, 0, sizeof *h);
  size_t n = at < size ? data[at++] : 0;
  n = std::min(n, MAX_WAYPOINTS);
  for (size_t k = 0; k < n && at + 28 <= size; k++, at += 28) NAV_vWaypointFromBytes(data + at, &bank[k]);
  T_NAV_TWR_vHashWaypoints();
  ROUTE* r = T_NAV_pGetRoute(0);
  std::strcpy(r->sName, "R1");
  r->nCount = 2;
  r->anWaypoint[0] = 0;
  r->anWaypoint[1] = 1;
  if (TRACK_HEADER* h = T_NAV_pGetTrackHeader(0)) {
    h->u16Count = 3;
    std::memcpy(h->sName, data + (size > 40 ? 20 : 0), std::min<size_t>(sizeof h->sName, size > 40 ? 20 : size));
  }
  return at;
}

void s_vSelected(U32) {}
void s_vSelectedQB(S32) {}
void s_vSelectedRoute(U32, BOOLEAN) {}
void s_vSelectedPoint(ST_POINT_TYPE_INDEX*) {}

void s_vOpen(U32 dialog, bool bTitle) {
  static const char* const s_title[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Select");
  const DB_TEXT_TABLE title = bTitle ? s_title : nullptr;
  static const char* const confirm[DB_LANGUAGE_COUNT] = U_WSTRING_ENGLISH_TEXTS("Sure?");
  switch (dialog) {
    case 0: T_NAV_EDIT_vTrackDefaultsSetup(); break;
    case 1: T_NAV_EDIT_vCurrentTrackAppearanceSetup(); break;
    case 2: T_NAV_EDIT_vAisLimitsSetUp(); break;
    case 3: T_NAV_vAisTargetListSetup(); break;
    case 4: T_NAV_EDIT_bSelectWaypointSetup(s_vSelected, confirm, title, TRUE); break;
    case 5: T_NAV_EDIT_bSelectLakeListSetupConfirm(s_vSelected, confirm, title, 0); break;
    case 6: T_NAV_EDIT_bSelectQBLakeListSetup(s_vSelectedQB, title); break;
    case 7: T_NAV_EDIT_bSelectTWRPointSetup(s_vSelectedPoint, nullptr, title, TRUE, TRUE, TRUE); break;
    case 8: T_NAV_EDIT_bSelectRouteSetup(TRUE, s_vSelectedRoute, confirm, title); break;
    case 9: T_NAV_EDIT_bSelectTrackSetup(s_vSelected, confirm, title); break;
    default: T_NAV_EDIT_vEditTrackSetup(0, s_vSelected, s_vSelected, title); break;
  }
}

void s_vFrame(void) {
  WINDOW_SPECIFICATION spec = {};
  T_NAV_EDIT_vRender(&s_frame, &spec);
  if (T_NAV_EDIT_eGetState() == NAV_AIS_LIST) T_NAV_vAisRenderTargetList(&s_frame, &spec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_vStartOnce();
  if (size < 34) return 0;
  const U32 dialog = data[0] % 11;
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), (data[1] & 0x7Fu) % 27, P_NORMAL);
  U_WSTRING_vUpdateCurrentLanguage();
  static const char* const s_ids[8] = {"SNWS", "SCPA", "STCP", "SNCP", "SNCC", "SNDS", "SNDC", "SNRC"};
  for (int k = 0; k < 8; k++) {
    const U32 v = s_u32(data + 2 + 4 * k);
    const FOURCHARID id = T_NAV_fcid(s_ids[k]);
    if (k == 1) {
      float f = 0;
      std::memcpy(&f, &v, sizeof f);
      H_DATABASE_bUpdateValueFloat(id, f, P_NORMAL);
    } else {
      H_DATABASE_bUpdateValueU32(id, v, P_NORMAL);
    }
  }
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 100000, P_NORMAL);
  size_t at = s_vPool(data, size, 34);
  at = s_vLakes(data, size, at);
  at = s_vStore(data, size, at);
  g_pfnNavEditFuzzNo = g_pfnNavEditFuzzYes = nullptr;
  T_NAV_EDIT_vResetState();
  s_vOpen(dialog, (data[1] & 0x80u) == 0);
  s_vFrame();
  // Step 9: the vessel pool's timeouts checked, as the NMEA task does every second.
  NAV_EDIT_FUZZ_vSteps(data, size, at, MAX_STEPS, 10, [](U32) {
    L_MUTEX_SCOPE lock(RES_AIS_DATA);
    AISPOOL* pool = T_NMEA_pAisPool();
    for (S32 i = static_cast<S32>(pool->NumOfTargets) - 1; i >= 0; --i)
      if (static_cast<UINT>(i) < pool->NumOfTargets) T_NMEA_bAisCheckTimeout(&pool->TargetStruct[i], static_cast<UINT>(i));
  }, s_vFrame);
  T_NAV_EDIT_vResetState();
  return 0;
}
