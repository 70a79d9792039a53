/*
 * Holds one calibration offset per data id and keeps it in step with the setting items.
 * CDataSource::Init clears the offsets and loads them from the items at start; afterwards
 * GUI_bApplyDataOffsetItem takes the bits of a changed item and SetOffset spreads the value over
 * that item's data ids. Readers call fOffset, which takes no lock, because the floats of s_Offset
 * are loaded and stored atomically one by one. The menus edit the setting items and not s_Offset,
 * so a slider's change counts only once it comes back through GUI_bApplyDataOffsetItem.
 */
#include "n2k/n2k_data_offset.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/menu_priority.h"
#include "core/store/h_language.h"
#include "ui/menu/menu_texts.h"

// Indexed directly by data id, so s_Offset[8] belongs to data id 8; 0.0 means no correction.
float CDataSource::s_Offset[N2K_DATA_ID_COUNT] = {};

// No data id stands in two of these lists, so items with different lists cannot overwrite each
// other's offset. SetOffset walks a list until DI_NULL and knows no length: a list without that
// end mark would be read past its end.
const U32 s_Offset_Depth1DataIdList[] = {8, 10, 11, 12, DI_NULL};
const U32 s_Offset_Depth2DataIdList[] = {9, DI_NULL};
const U32 s_Offset_HeadingDataIdList[] = {125, 126, DI_NULL};
const U32 s_Offset_TempWaterDataIdList[] = {154, DI_NULL};
const U32 s_Offset_PitchRollDataIdList[] = {132, 133, DI_NULL};
const U32 s_Offset_STWDataIdList[] = {1, 5, 6, DI_NULL};
const U32 s_Offset_WindAngleDataIdList[] = {162, 164, 170, 171, DI_NULL};
const U32 s_Offset_WindSpeedDataIdList[] = {161, 163, 172, 173, 174, 175, DI_NULL};

const MENU_LIMITS DepthOffsetLimits[] = {
    {U_FEET, -10.0f, 10.0f, 0.1f}, {U_METRES, -3.0f, 3.0f, 0.1f}, {U_FATHOMS, -4.0f, 4.0f, 0.1f}, {U_NONE, -10.0f, 10.0f, 0.1f}};
// From -179 to 180 in steps of 1 gives 360 settings, one full turn; -180 is left out because it is
// the same turn as 180.
const MENU_LIMITS HeadingOffsetLimits[] = {
    {U_DEG_TRUE, -179.0f, 180.0f, 1.0f}, {U_DEG_MAGNETIC, -179.0f, 180.0f, 1.0f}, {U_NONE, -179.0f, 180.0f, 1.0f}};
const MENU_LIMITS TempWaterOffsetLimits[] = {
    {U_FAHRENHEIT, -10.0f, 10.0f, 1.0f}, {U_CELSIUS, -24.0f, 12.0f, 0.5f}, {U_NONE, -10.0f, 10.0f, 1.0f}};
const MENU_LIMITS AuxTempWaterOffsetLimits[] = {
    {U_FAHRENHEIT, -10.0f, 10.0f, 1.0f}, {U_CELSIUS, -24.0f, 12.0f, 0.5f}, {U_NONE, -10.0f, 10.0f, 1.0f}};
// The rows span about the same speed in each unit: 10 mph is roughly 16 km/h or 8.7 knots.
const MENU_LIMITS SpeedCalibration[] = {
    {U_MPH, -10.0f, 10.0f, 0.5f}, {U_KPH, -16.0f, 16.0f, 0.5f}, {U_KNOTS, -9.0f, 9.0f, 0.5f}, {U_NONE, -10.0f, 10.0f, 0.5f}};

namespace {

// The items in the order of the start-up load, their lists and their declared types (D_UNKNOWN:
// read only; bFloat: rewritten as a float, else as an unsigned).
struct OffsetItem {
  FOURCHARID id;
  const U32* pList;
  DATA_TYPE type;
  bool bFloat;
};
// The order decides between items that share a list. Six items cover data id 154, and the last one
// holding a usable non-zero value wins at start: with SOT0 at 2.0 and SOTP at 1.5 the offset
// becomes 1.5, with SOTP at 0 it stays 2.0.
const OffsetItem s_items[] = {
    {FCID("SOD1"), s_Offset_Depth1DataIdList, D_DEPTH, true},
    {FCID("SOAX"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, false},
    {FCID("SOT0"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, true},
    {FCID("SOT1"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, false},
    {FCID("SOT2"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, false},
    {FCID("SOT3"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, false},
    {FCID("SOD2"), s_Offset_Depth2DataIdList, D_DEPTH, false},
    {FCID("SOHD"), s_Offset_HeadingDataIdList, D_FLOAT, true},
    {FCID("SOTP"), s_Offset_TempWaterDataIdList, D_TEMPERATURE_OFFSET, false},
    {FCID("SOPR"), s_Offset_PitchRollDataIdList, D_UNKNOWN, false},
    {FCID("SOSW"), s_Offset_STWDataIdList, D_SPEED, true},
    {FCID("SOWA"), s_Offset_WindAngleDataIdList, D_UNKNOWN, false},
    {FCID("SOWS"), s_Offset_WindSpeedDataIdList, D_UNKNOWN, false},
};

// Reinterprets the bits and does not convert the number: 0x3F800000 gives 1.0. The copy through
// memcpy avoids the undefined behaviour of a pointer cast.
float s_fBits(U32 u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The menus' texts. The menu task reads a registration's tables later, on its own thread, and
// keeps them: each lives as long as the process.
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
TABLE NMEA2K_DATA_OFFSET = U_WSTRING_ENGLISH_TEXTS("NMEA2K Data Offset");
TABLE TEMP_ADJUSTMENT = U_WSTRING_ENGLISH_TEXTS("Temp(Water) Adjustment");
TABLE Temp__Water__Adjustment = U_WSTRING_ENGLISH_TEXTS("Temp (Water) Adjustment");
TABLE Aux_Temp_Offset = U_WSTRING_ENGLISH_TEXTS("Aux. Temp. Offset");
TABLE DEPTH_ADJUSTMENT = U_WSTRING_ENGLISH_TEXTS("Depth Adjustment");
TABLE Heading_Adjustment = U_WSTRING_ENGLISH_TEXTS("Heading Adjustment");
TABLE STW_ADJUSTMENT = U_WSTRING_ENGLISH_TEXTS("STW Adjustment");
TABLE Degrees = U_WSTRING_ENGLISH_TEXTS("\xBA");
const DB_TEXT_TABLE s_dataOffsetChoices[1] = {NMEA2K_DATA_OFFSET};

// The items whose change is applied while the unit runs, and their lists.
struct LiveItem {
  FOURCHARID id;
  const U32* pList;
};
// Six of these items write data id 154, so while the unit runs the latest change wins, whatever
// the order here.
const LiveItem s_liveItems[] = {
    {FCID("SOT0"), s_Offset_TempWaterDataIdList}, {FCID("SOT1"), s_Offset_TempWaterDataIdList},
    {FCID("SOT2"), s_Offset_TempWaterDataIdList}, {FCID("SOT3"), s_Offset_TempWaterDataIdList},
    {FCID("SOTP"), s_Offset_TempWaterDataIdList}, {FCID("SOAX"), s_Offset_TempWaterDataIdList},
    {FCID("SOD1"), s_Offset_Depth1DataIdList},    {FCID("SOHD"), s_Offset_HeadingDataIdList},
    {FCID("SOSW"), s_Offset_STWDataIdList},
};

}  // namespace

float CDataSource::fOffset(U32 u32DataId) {
  // An id beyond the table has no offset, and 0.0 leaves the caller's sum unchanged.
  if (u32DataId >= N2K_DATA_ID_COUNT) return 0.0f;
  // Relaxed order is enough because each float stands alone. A reader may see the new offset for
  // one id of a list while the next id still has the old one.
  return std::atomic_ref<float>(s_Offset[u32DataId]).load(std::memory_order_relaxed);
}

BOOLEAN CDataSource::SetOffset(const U32* pDataID, float fOffset) {
  // No list means nothing to set, which counts as success; N2K_OFFSET_pDataIdList returns null for
  // an unknown item.
  if (pDataID == nullptr) return TRUE;
  for (const U32* p = pDataID; *p != DI_NULL; p++) {
    // Ids outside the table are passed over, and the rest of the list is still set.
    if (*p < N2K_DATA_ID_COUNT) std::atomic_ref<float>(s_Offset[*p]).store(fOffset, std::memory_order_relaxed);
  }
  return TRUE;
}

BOOLEAN CDataSource::SetOffset(const U32* pDataID) { return SetOffset(pDataID, 0.0f); }

BOOLEAN CDataSource::Init(void) {
  // Clearing first makes a repeated call start afresh: an item that is now 0 is skipped below and
  // could not remove its old offset itself.
  for (float& f : s_Offset) std::atomic_ref<float>(f).store(0.0f, std::memory_order_relaxed);
  for (const OffsetItem& item : s_items) {
    U32 u32Value = 0;
    BOOLEAN bValid = FALSE;
    const BOOLEAN bFetched = H_DATABASE_bFetchU32(item.id, &u32Value, &bValid, nullptr);
    // A value that is not a finite float would spoil every value of the list: it is left out.
    if (bFetched && bValid && u32Value != 0 && std::isfinite(s_fBits(u32Value))) SetOffset(item.pList, s_fBits(u32Value));
    if (item.type == D_UNKNOWN) continue;
    // An item that could not be fetched is written as 0, so that it exists with its declared type;
    // a fetched one keeps its bits, even those not taken as an offset above.
    const U32 u32Keep = bFetched ? u32Value : 0;
    if (item.bFloat) {
      H_DATABASE_bUpdateEverythingFloat(item.id, s_fBits(u32Keep), P_NORMAL, item.type, nullptr, DB_NEVER_EXPIRES);
    } else {
      H_DATABASE_bUpdateEverythingU32(item.id, u32Keep, P_NORMAL, item.type, nullptr, DB_NEVER_EXPIRES);
    }
  }
  return TRUE;
}

const U32* N2K_OFFSET_pDataIdList(FOURCHARID id) {
  for (const OffsetItem& item : s_items) {
    if (item.id == id) return item.pList;
  }
  return nullptr;
}

BOOLEAN GUI_bDataAdjustOffset(U32 dataId) {
  // These are the 23 ids of the offset lists taken together. An id added to a list has to be added
  // here too, or it gets an offset that this test denies.
  static constexpr U32 ids[] = {1, 5, 6, 8, 9, 10, 11, 12, 125, 126, 132, 133, 154, 161, 162, 163, 164, 170, 171, 172, 173, 174, 175};
  for (U32 id : ids) {
    if (id == dataId) return TRUE;
  }
  return FALSE;
}

// Hands out the live table, not a copy: the index is the data id, and the length is
// N2K_DATA_ID_COUNT.
float* GUI_pGetDataOffsetArray(void) { return CDataSource::s_Offset; }

void GUI_vSetDataOffsetDefaultVal(void) {
  // Only the setting items are written here. The offsets in force follow when each change reaches
  // GUI_bApplyDataOffsetItem, which, unlike the load at start, also applies a zero.
  for (FOURCHARID id : {FCID("SOT0"), FCID("SOD1"), FCID("SOHD"), FCID("SOSW")}) {
    H_DATABASE_bUpdateValueFloat(id, 0.0f, P_NORMAL);
  }
}

void GUI_vRegisterDataOffsetMenus(BOOLEAN bNmea2kConnected) {
  // The sub-menu comes first because every slider below names it as its parent.
  U_MENU_bRegisterMainSubMenu(NMEA2K_DATA_OFFSET, menu_text::Setup, MENU_SA_DATA_OFFSETS, s_dataOffsetChoices,
                              s_dataOffsetChoices, nullptr, 1, M_ADVANCED);
  // The choice made here has to be repeated when the menus are withdrawn:
  // GUI_vUnRegisterDataOffsetMenus needs the same flag to name the sliders that were registered.
  if (bNmea2kConnected) {
    U_MENU_bRegisterSubMenuSliderMenu(TEMP_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_TEMP1,
                                      FCID("SOT0"), TempWaterOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  } else {
    U_MENU_bRegisterSubMenuSliderMenu(Temp__Water__Adjustment, NMEA2K_DATA_OFFSET, nullptr,
                                      MENU_DATA_OFFSETS_TEMPWATER, FCID("SOTP"), TempWaterOffsetLimits, nullptr,
                                      nullptr, nullptr, M_ADVANCED);
    U_MENU_bRegisterSubMenuSliderMenu(Aux_Temp_Offset, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_AUXTEMPWATER,
                                      FCID("SOAX"), AuxTempWaterOffsetLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  }
  U_MENU_bRegisterSubMenuSliderMenu(DEPTH_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_DEPTH,
                                    FCID("SOD1"), DepthOffsetLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(Heading_Adjustment, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_HEADING,
                                    FCID("SOHD"), HeadingOffsetLimits, nullptr, nullptr, Degrees, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(STW_ADJUSTMENT, NMEA2K_DATA_OFFSET, nullptr, MENU_DATA_OFFSETS_STW, FCID("SOSW"),
                                    SpeedCalibration, nullptr, nullptr, nullptr, M_BASIC);
}

void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bNmea2kConnected) {
  // The sliders go before the sub-menu that holds them, the reverse of the registration.
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, DEPTH_ADJUSTMENT);
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Heading_Adjustment);
  U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, STW_ADJUSTMENT);
  if (bNmea2kConnected) {
    U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, TEMP_ADJUSTMENT);
  } else {
    U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Temp__Water__Adjustment);
    U_MENU_bUnregisterSubMenuItem(NMEA2K_DATA_OFFSET, Aux_Temp_Offset);
  }
  U_MENU_bUnregisterMainMenuItem(NMEA2K_DATA_OFFSET, menu_text::Setup);
}

BOOLEAN GUI_bApplyDataOffsetItem(FOURCHARID id, U32 u32Bits) {
  const float fValue = s_fBits(u32Bits);
  // Tested before any store, so infinity or NaN can never reach the values the offset is added to.
  if (!std::isfinite(fValue)) return FALSE;
  for (const LiveItem& item : s_liveItems) {
    if (item.id == id) return CDataSource::SetOffset(item.pList, fValue);
  }
  return FALSE;
}
