/*
 * Compares current boat readings with thresholds and switches from the value store and posts raise
 * and clear messages to the alarm task's mailbox. A constant table supplies the alarms, which the
 * CAlarm singleton builds once into a map keyed by alarm slot. On each tick OnTick fetches one
 * reading per watched data id and hands it to vCheckNMEA2KAlarms, which walks the map and tests
 * the alarms bound to that id. The raised flag in each CAlarmProperty is the only memory between
 * ticks, and it turns a lasting condition into a single message.
 */
#include "n2k/views/n2k_alarm.h"

#include <cmath>
#include <cstring>

#include "board/util/u_convert.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/text/u_wstring.h"
#include "n2k/views/n2k_data_source.h"

namespace {

// These arrays need static lifetime: the table rows point to them, and a raise message carries the
// array's address rather than a copy of the text.
ARRAY_OF_STRING_PTRS NMEA2K_ShallowWater = U_WSTRING_ENGLISH_TEXTS("NMEA2K Shallow Water Alarm");
ARRAY_OF_STRING_PTRS NMEA2K_DeepWater = U_WSTRING_ENGLISH_TEXTS("NMEA2K Deep Water Alarm");
ARRAY_OF_STRING_PTRS NMEA2K_TempWater = U_WSTRING_ENGLISH_TEXTS("NMEA2K Temperature Alarm (Water)");
ARRAY_OF_STRING_PTRS NMEA2K_TempAir = U_WSTRING_ENGLISH_TEXTS("NMEA2K Temperature Alarm (Air)");
ARRAY_OF_STRING_PTRS Total_Fuel = U_WSTRING_ENGLISH_TEXTS("Total Fuel Alarm");
ARRAY_OF_STRING_PTRS Check_Engine = U_WSTRING_ENGLISH_TEXTS("Check Engine Alarm");
ARRAY_OF_STRING_PTRS Engine_Over_Temperature = U_WSTRING_ENGLISH_TEXTS("Engine Over Temperature Alarm");
ARRAY_OF_STRING_PTRS Engine_Low_Oil_Pressure = U_WSTRING_ENGLISH_TEXTS("Engine Low Oil Pressure Alarm");
ARRAY_OF_STRING_PTRS Engine_Low_Oil_Level = U_WSTRING_ENGLISH_TEXTS("Engine Low Oil Level Alarm");
ARRAY_OF_STRING_PTRS Engine_Low_Fuel_Pressure = U_WSTRING_ENGLISH_TEXTS("Engine Low Fuel Pressure Alarm");
ARRAY_OF_STRING_PTRS Engine_Low_System_Voltage = U_WSTRING_ENGLISH_TEXTS("Engine Low System Voltage Alarm");
ARRAY_OF_STRING_PTRS Engine_Low_Coolant_Level = U_WSTRING_ENGLISH_TEXTS("Engine Low Coolant Level Alarm");
ARRAY_OF_STRING_PTRS Engine_Water_Flow = U_WSTRING_ENGLISH_TEXTS("Engine Water Flow Alarm");
ARRAY_OF_STRING_PTRS Engine_Charge_Indicator = U_WSTRING_ENGLISH_TEXTS("Engine Charge Indicator Alarm");

// Marks a reading without a value. Read as a float this bit pattern is a NaN, so no real depth,
// temperature or level can collide with it.
constexpr U32 INVALID = 0xFFFFFFFFu;
constexpr U32 MESSAGE_PRIORITY = 3;

struct Row {
  // Both the map key and the priority sent in messages, so each row needs its own.
  ALARM_PRIORITY key;
  DATA_ID id;
  COMPARER comparer;
  const ARRAY_OF_STRING_PTRS* text;
  // Four-character id of the store entry holding the threshold or the on/off switch.
  const char* item;
  // Store entry of the user's unit. Null becomes 0 in the constructor, which makes the check skip
  // unit conversion.
  const char* unit;  // null: none
  // A threshold equal to this switches a unit-based alarm off; a compared threshold below it
  // clears a raised alarm.
  float min;
};
const Row s_rows[] = {
    {SHALLOW_WATER_DEPTH2_ALARM, DI_DEPTH, LOWER, &NMEA2K_ShallowWater, "SDA1", "SUDP", 0.0f},
    {DEEP_WATER_DEPTH2_ALARM, DI_DEPTH, GREATER, &NMEA2K_DeepWater, "SDA2", "SUDP", 0.0f},
    {SEA_TEMPERATURE_HIGH_ALARM, DI_SEA_TEMPERATURE, GREATER, &NMEA2K_TempWater, "SWTP", "SUTE", 0.0f},
    {AIR_TEMPERATURE_HIGH_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, GREATER, &NMEA2K_TempAir, "SATP", "SUTE", -41.0f},
    {SEA_TEMPERATURE_LOW_ALARM, DI_SEA_TEMPERATURE, LOWER, &NMEA2K_TempWater, "SWTP", "SUTE", 0.0f},
    {AIR_TEMPERATURE_LOW_ALARM, DI_AIR_TEMPERATURE_OUTSIDE, LOWER, &NMEA2K_TempAir, "SATP", "SUTE", -41.0f},
    {TOTAL_FUEL_ALARM, DI_TOTAL_FUEL_LEVEL, LOWER, &Total_Fuel, "SAI1", nullptr, 0.1f},
    {CHECK_ENGINE_ALARM, DI_CHECK_ENGINE, EQUALER, &Check_Engine, "SAI2", nullptr, 0.1f},
    {ENGINE_OVER_TEMP_ALARM, DI_ENGINE_OVER_TEMPERATORE, EQUALER, &Engine_Over_Temperature, "SAI4", nullptr, 0.0f},
    {ENGINE_LOW_OIL_PRESSURE_ALARM, DI_ENGINE_LOW_OIL_PRESSURE, EQUALER, &Engine_Low_Oil_Pressure, "SAI5", nullptr,
     0.0f},
    {ENGINE_LOW_OIL_VALUE_ALARM, DI_ENGINE_LOW_OIL_LEVEL, EQUALER, &Engine_Low_Oil_Level, "SAI6", nullptr, 0.0f},
    {ENGINE_LOW_FUEL_PRESSURE_ALARM, DI_ENGINE_LOW_FUEL_PRESSURE, EQUALER, &Engine_Low_Fuel_Pressure, "SAI7",
     nullptr, 0.0f},
    {ENGINE_LOW_SYSTEM_VOLTAGE_ALARM, DI_ENGIEN_LOW_SYSTEM_VOLTAGE, EQUALER, &Engine_Low_System_Voltage, "SAI8",
     nullptr, 0.0f},
    {ENGINE_LOW_COOLANT_LEVEL_ALARM, DI_ENGIEN_LOW_COOLANT_LEVEL, EQUALER, &Engine_Low_Coolant_Level, "SAI9",
     nullptr, 0.0f},
    {ENGINE_WATER_FLOW_ALARM, DI_ENGINE_WATER_FLOW, EQUALER, &Engine_Water_Flow, "SAIA", nullptr, 0.0f},
    {ENGINE_CHARGE_INDICATOR_ALARM, DI_ENGINE_CHARGE_INDICATOR, EQUALER, &Engine_Charge_Indicator, "SAIC", nullptr,
     0.0f},
};

// Packs the first character into the lowest byte: "SDA1" gives 0x31414453. The casts to U8 keep a
// character above 127 from sign-extending over the other bytes. p must hold at least four
// characters.
FOURCHARID s_id(const char* p) {
  return static_cast<FOURCHARID>(static_cast<U8>(p[0])) | static_cast<FOURCHARID>(static_cast<U8>(p[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(p[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(p[3])) << 24;
}

// Takes ownership of pMessage: it is freed here when the store has no valid mailbox under "TALR",
// otherwise it goes to the mailbox. Callers must not touch it afterwards.
void s_vPost(void* pMessage) {
  U32 mbox = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TALR"), &mbox, &bValid, nullptr) || !bValid) {
    H_MEMORY_vFree(pMessage);
    return;
  }
  L_MBOX_Send(static_cast<MBOX>(mbox), pMessage, MESSAGE_PRIORITY, 0);
}

}  // namespace

// The tick evaluates a row of s_rows only if its data id is listed here. An id shared by two rows,
// as a high and a low limit, needs one entry, since one check covers both.
const U32 u32AlarmDataIdArray[13] = {8, 154, 155, 46, 178, 179, 180, 181, 182, 183, 184, 185, 187};

CAlarm* CAlarm::pInstance = nullptr;

CAlarmProperty::CAlarmProperty(DATA_ID id, COMPARER comparer, const ARRAY_OF_STRING_PTRS* pMessage, FOURCHARID fcid,
                               FOURCHARID ufcid, float fMinValue)
    : m_DataID(id), m_Comparer(comparer), m_pMessage(pMessage), m_fcid(fcid), m_ufcid(ufcid), m_fMinValue(fMinValue) {}

CAlarm::CAlarm() {
  for (const Row& r : s_rows) {
    m_Alarms[r.key] = new CAlarmProperty(r.id, r.comparer, r.text, s_id(r.item), r.unit != nullptr ? s_id(r.unit) : 0,
                                         r.min);
  }
}

// The map holds plain pointers, so the properties are deleted before the nodes are cleared.
CAlarm::~CAlarm() {
  for (auto* p = m_Alarms.begin(); p != nullptr; p = p->pNext) delete p->second;
  m_Alarms.clear();
}

CAlarm* CAlarm::pGetInstance(void) {
  if (pInstance == nullptr) pInstance = new CAlarm();
  return pInstance;
}

// Pointers obtained earlier from pGetInstance or pGetAlarm dangle after this. The next
// pGetInstance builds a new object with no alarm marked as raised.
void CAlarm::vReleaseAlarmInstance(void) {
  delete pInstance;
  pInstance = nullptr;
}

CAlarmProperty* CAlarm::pGetAlarm(ALARM_PRIORITY priority) {
  auto* node = m_Alarms.find(static_cast<U32>(priority));
  return node != nullptr ? node->second : nullptr;
}

BOOLEAN CAlarm::OnTick(void) {
  for (U32 id : u32AlarmDataIdArray) {
    DB_DATA_TYPE value = CDataSource::pGetInstance()->GetData1(id);
    if (id == DI_TOTAL_FUEL_LEVEL) {
      // With a gateway's tanks the fill fraction of the fuel totals; otherwise (simulation)
      // the value store's level.
      float capacity = 0.0f, fraction = 0.0f;
      BOOLEAN bCapacity = FALSE, bFraction = FALSE;
      // A valid capacity above 0.1 commits to the gateway's figures: if the fraction is then
      // missing, fuel is skipped for this tick instead of falling back to the stored level.
      if (H_DATABASE_bFetchFloat(FCID("FCTC"), &capacity, &bCapacity, nullptr) && bCapacity && capacity > 0.1f) {
        if (!H_DATABASE_bFetchFloat(FCID("FCTF"), &fraction, &bFraction, nullptr) || !bFraction) continue;
        // Clears the whole value first, so nothing of the reading fetched above remains beside the
        // float.
        value.u64Raw = 0;
        value.fVal = fraction;
      }
    }
    // Skipping leaves the raised flags alone, so an alarm already raised stays raised while its
    // reading is missing.
    if (value.u32Val == INVALID) continue;
    DB_DATA_TYPE copy = value;
    vCheckNMEA2KAlarms(static_cast<DATA_ID>(id), &copy);
  }
  return TRUE;
}

void CAlarm::vCheckNMEA2KAlarms(DATA_ID DataId, DB_DATA_TYPE* pData) {
  if (pData == nullptr) return;
  // The loop position lives in the member m_It, so a nested or concurrent call on the same object
  // would disturb this walk.
  for (m_It = m_Alarms.begin(); m_It != nullptr; m_It = m_It->pNext) {
    CAlarmProperty* a = m_It->second;
    if (a == nullptr || a->GetDataID() != DataId) continue;
    const ALARM_PRIORITY key = static_cast<ALARM_PRIORITY>(m_It->first);
    float T = 0.0f;
    U32 S = 0;
    DB_ATTRIBUTES attributes{};
    UNIT_TYPE unit = U_NONE;
    if (a->GetUnitFcid() != 0) {
      float threshold = 0.0f;
      BOOLEAN bValid = FALSE;
      if (!H_DATABASE_bFetchFloat(a->GetFcid(), &threshold, &bValid, &attributes) || !bValid) continue;
      // A threshold not yet written with its kind of value (a first start, before the alarm
      // task set its defaults) cannot be brought to the user's unit: not evaluated.
      const DATA_TYPE kind = DataId == DI_DEPTH ? D_DEPTH : D_TEMPERATURE;
      if (attributes.DataType != kind) continue;
      if (std::fabs(threshold - a->GetMinValue()) < 1e-5f) continue;  // off
      U32 u = U_NONE;
      H_DATABASE_bFetchU32(a->GetUnitFcid(), &u, nullptr, nullptr);
      unit = static_cast<UNIT_TYPE>(u);
      // Threshold and reading are both converted to the user's unit, so the comparison below is
      // made on like values.
      T = static_cast<float>(dConvertFromInternal(threshold, attributes.DataType, unit));
      // -41 °F is about -40.55556 °C, so this narrow band catches the air alarms' off value once
      // converted, even if rounding got it past the test above.
      if (DataId == DI_AIR_TEMPERATURE_OUTSIDE && unit == U_CELSIUS && T > -40.55557f && T < -40.555546f) continue;
    } else if (DataId == DI_TOTAL_FUEL_LEVEL) {
      // "SAI1" holds a percentage as a float.
      BOOLEAN bValid = FALSE;
      if (!H_DATABASE_bFetchFloat(a->GetFcid(), &T, &bValid, nullptr) || !bValid) continue;
    } else {
      BOOLEAN bValid = FALSE;
      const BOOLEAN bRead = H_DATABASE_bFetchU32(a->GetFcid(), &S, &bValid, nullptr);
      if (bRead && a->GetComparer() == EQUALER && S > 1) H_DATABASE_bUpdateValueBoolean(a->GetFcid(), FALSE, P_NORMAL);
      if (!bRead || !bValid) continue;
      T = static_cast<float>(S);
    }
    // For example, a Check Engine switch of 0 gives T = 0.0, below its minimum of 0.1, so a raised
    // alarm is cleared and the reading is not compared.
    if (T < a->GetMinValue()) {
      if (a->GetStatus()) {
        a->SetStatus(FALSE);
        vClearAlarm(key);
      }
      continue;
    }
    float V = 0.0f;
    if (DataId == DI_DEPTH || DataId == DI_SEA_TEMPERATURE || DataId == DI_AIR_TEMPERATURE_OUTSIDE) {
      // attributes comes from the threshold fetch, whose data type was checked above to match this
      // reading.
      V = static_cast<float>(dConvertFromInternal(pData->fVal, attributes.DataType, unit));
    } else if (DataId == DI_TOTAL_FUEL_LEVEL) {
      // The reading is a fraction and the threshold a percentage: 0.25 becomes 25, which does not
      // raise an alarm set at 20.
      V = pData->fVal * 100.0f;
    } else {
      V = static_cast<float>(pData->u32Val);
    }
    BOOLEAN raise = FALSE, clear = FALSE;
    // Comparisons are strict, so equality changes nothing. With a shallow limit of 3.0, a reading
    // of 2.9 raises, 3.0 holds the state and 3.1 clears. Raise needs the flag down and clear needs
    // it up, so both can never be set together.
    switch (a->GetComparer()) {
      case GREATER:
        raise = !a->GetStatus() && T < V;
        clear = a->GetStatus() && T > V;
        break;
      case LOWER:
        raise = !a->GetStatus() && T > V;
        clear = a->GetStatus() && T < V;
        break;
      case EQUALER:
        // Without the S != 0 test, a switch that is off would match a status flag of 0 and raise
        // the alarm.
        raise = !a->GetStatus() && S != 0 && pData->u32Val == S;
        clear = a->GetStatus() && S != 0 && pData->u32Val != S;
        break;
    }
    if (raise) {
      a->SetStatus(TRUE);
      vAddAlarm(key, a->GetMessage());
    } else if (clear) {
      a->SetStatus(FALSE);
      vClearAlarm(key);
    }
  }
}

void CAlarm::vAddAlarm(ALARM_PRIORITY priority, const ARRAY_OF_STRING_PTRS* pMessage) {
  auto* p = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
  // Zeroes the fields that are not assigned below, so the receiver sees no leftover heap contents.
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_SET_ALARM;
  p->Priority = static_cast<U32>(priority);
  p->bExtended = FALSE;
  p->pMessageString = pMessage != nullptr ? *pMessage : nullptr;
  p->InitialToneID = TONE_GENERAL_ALERT;
  p->ReminderToneID = TONE_USE_CUSTOM;
  s_vPost(p);
}

// The clear message names its alarm by priority alone, so it must be the same slot the raise used.
void CAlarm::vClearAlarm(ALARM_PRIORITY priority) {
  auto* p = static_cast<ALARM_CLEAR_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_CLEAR_MESSAGE)));
  std::memset(p, 0, sizeof *p);
  p->header.Cmd = CMD_ID_CLEAR_ALARM;
  p->Priority = static_cast<U32>(priority);
  s_vPost(p);
}
