// The NMEA 2000 alarms: thresholds in the user's unit, switches of the engine flags, the total
// fuel level, and one raise per crossing and one clear per return, read from the alarm task's
// mailbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "n2k/views/n2k_alarm.h"
#include "n2k_view_fixture.h"
#include "ui/alarm/t_alarm.h"

namespace {

// The messages of one scan: "+8" a raise of slot 8 (with its English text), "-8" a clear.
std::vector<std::string> Scan() {
  CAlarm::pGetInstance()->OnTick();
  std::vector<std::string> out;
  while (void* m = L_MBOX_Receive(M_ALARM)) {
    auto* h = static_cast<GENERIC_MESSAGE*>(m);
    if (h->Cmd == CMD_ID_SET_ALARM) {
      auto* a = static_cast<ALARM_SET_MESSAGE*>(m);
      out.push_back("+" + std::to_string(a->Priority) + " " + (a->pMessageString ? a->pMessageString[0] : "?"));
      EXPECT_EQ(a->InitialToneID, TONE_GENERAL_ALERT);
      EXPECT_EQ(a->ReminderToneID, TONE_USE_CUSTOM);
      EXPECT_FALSE(a->bExtended);
    } else if (h->Cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back("-" + std::to_string(static_cast<ALARM_CLEAR_MESSAGE*>(m)->Priority));
    } else {
      out.push_back("?");
    }
    H_MEMORY_vFree(m);
  }
  return out;
}
using L = std::vector<std::string>;
FOURCHARID Id(const char* p) {
  FOURCHARID id = 0;
  for (int i = 3; i >= 0; --i) id = id << 8 | static_cast<U8>(p[i]);
  return id;
}

class N2kAlarms : public ::testing::Test {
 protected:
  void SetUp() override {
    N2K_VIEW_TEST_vReset();
    CAlarm::vReleaseAlarmInstance();
    H_DATABASE_bUpdateValueU32(FCID("TALR"), M_ALARM, P_NORMAL);
    while (void* m = L_MBOX_Receive(M_ALARM)) H_MEMORY_vFree(m);
    Unit("SUDP", U_METRES);
    Unit("SUTE", U_CELSIUS);
  }
  void TearDown() override { CAlarm::vReleaseAlarmInstance(); }
  static void Unit(const char (&id)[5], U32 unit) { N2K_VIEW_TEST_vU32Item(id, unit); }
  // A threshold given in the user's unit, stored internal with its kind.
  static void Threshold(const char (&id)[5], double v, DATA_TYPE type, UNIT_TYPE unit) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), static_cast<float>(dConvertToInternal(v, type, unit)), P_NORMAL, type,
                                      nullptr, DB_NEVER_EXPIRES);
  }
  static void Depth(double metres) {
    ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_DEPTH, static_cast<float>(dConvertToInternal(metres, D_DEPTH, U_METRES))));
  }
  static void Flag(U32 id, U32 v) { ASSERT_TRUE(N2K_VIEW_TEST_bStore(id, v, D_UNSIGNED32)); }
};

TEST_F(N2kAlarms, ShallowWaterRaisesOnceAndClearsOnce) {
  Threshold("SDA1", 3.0, D_DEPTH, U_METRES);
  Depth(2.5);
  EXPECT_EQ(Scan(), (L{"+8 NMEA2K Shallow Water Alarm"}));
  EXPECT_EQ(Scan(), L{});  // still shallow: nothing more
  Depth(3.0);              // equal: nothing
  EXPECT_EQ(Scan(), L{});
  EXPECT_EQ(Scan(), L{});
  Depth(3.5);
  EXPECT_EQ(Scan(), (L{"-8"}));
  EXPECT_EQ(Scan(), L{});
}

TEST_F(N2kAlarms, ThresholdWithoutItsKindIsNotEvaluated) {
  // A first start: the thresholds hold plain numbers until the alarm task writes its defaults.
  N2K_VIEW_TEST_vFloatItem("SATP", 0.0f);
  N2K_VIEW_TEST_vFloatItem("SDA2", 0.5f);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_AIR_TEMPERATURE_OUTSIDE, 20.0f));
  Depth(25.0);
  EXPECT_EQ(Scan(), L{});
  Threshold("SDA2", 20.0, D_DEPTH, U_METRES);  // written with its kind: evaluated
  EXPECT_EQ(Scan(), (L{"+9 NMEA2K Deep Water Alarm"}));
}

TEST_F(N2kAlarms, DeepWaterWithTheShallowAlarmOffAndOldDepthsIgnored) {
  Threshold("SDA1", 0.0, D_DEPTH, U_METRES);  // off
  Threshold("SDA2", 20.0, D_DEPTH, U_METRES);
  Depth(25.0);
  EXPECT_EQ(Scan(), (L{"+9 NMEA2K Deep Water Alarm"}));
  // A depth older than 10 s is not evaluated: the raised alarm stays, nothing is sent.
  Threshold("SDA2", 30.0, D_DEPTH, U_METRES);
  N2K_TEST_vAdvance(11000);
  EXPECT_EQ(Scan(), L{});
  Depth(25.0);  // heard again: now below the new threshold
  EXPECT_EQ(Scan(), (L{"-9"}));
}

TEST_F(N2kAlarms, EngineSwitches) {
  N2K_VIEW_TEST_vU32Item("SAI2", 1);
  Flag(DI_CHECK_ENGINE, 1);
  EXPECT_EQ(Scan(), (L{"+55 Check Engine Alarm"}));
  Flag(DI_CHECK_ENGINE, 0);
  EXPECT_EQ(Scan(), (L{"-55"}));
  Flag(DI_CHECK_ENGINE, 1);
  EXPECT_EQ(Scan(), (L{"+55 Check Engine Alarm"}));
  N2K_VIEW_TEST_vU32Item("SAI2", 0);  // below its minimum 0.1: cleared
  EXPECT_EQ(Scan(), (L{"-55"}));
  // The over-temperature alarm (minimum 0): a switch set to 0 leaves it raised.
  N2K_VIEW_TEST_vU32Item("SAI4", 1);
  Flag(DI_ENGINE_OVER_TEMPERATORE, 1);
  EXPECT_EQ(Scan(), (L{"+56 Engine Over Temperature Alarm"}));
  N2K_VIEW_TEST_vU32Item("SAI4", 0);
  EXPECT_EQ(Scan(), L{});
  EXPECT_TRUE(CAlarm::pGetInstance()->pGetAlarm(ENGINE_OVER_TEMP_ALARM)->GetStatus());
  // A switch holding 2 is written back as 0 by the next scan with a valid value.
  N2K_VIEW_TEST_vU32Item("SAI5", 2);
  Flag(DI_ENGINE_LOW_OIL_PRESSURE, 2);
  EXPECT_EQ(Scan(), L{"+57 Engine Low Oil Pressure Alarm"});  // this pass still uses the 2 read
  U32 v = 9;
  H_DATABASE_bFetchU32(FCID("SAI5"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);
}

TEST_F(N2kAlarms, TemperaturesOffAndBelowTheMinimum) {
  // Air threshold left at the Fahrenheit slider's "Off" end (-41 °F), shown in degrees Celsius
  // (-40.5556): both air alarms are off.
  H_DATABASE_bUpdateEverythingFloat(FCID("SATP"), static_cast<float>(dConvertToInternal(-41.0, D_TEMPERATURE, U_FAHRENHEIT)),
                                    P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_AIR_TEMPERATURE_OUTSIDE,
                                        static_cast<float>(dConvertToInternal(-45.0, D_TEMPERATURE, U_CELSIUS))));
  EXPECT_EQ(Scan(), L{});
  // Sea: 20 °C high threshold, 25 °C raises the high alarm; a threshold below 0 °C clears it.
  Threshold("SWTP", 20.0, D_TEMPERATURE, U_CELSIUS);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_SEA_TEMPERATURE,
                                        static_cast<float>(dConvertToInternal(25.0, D_TEMPERATURE, U_CELSIUS))));
  EXPECT_EQ(Scan(), (L{"+47 NMEA2K Temperature Alarm (Water)"}));
  Threshold("SWTP", -2.0, D_TEMPERATURE, U_CELSIUS);
  EXPECT_EQ(Scan(), (L{"-47"}));
  EXPECT_EQ(Scan(), L{});
}

TEST_F(N2kAlarms, TotalFuelFromTheFuelTotalsAsAPercentage) {
  N2K_VIEW_TEST_vFloatItem("SAI1", 10.0f);
  N2K_VIEW_TEST_vFloatItem("FCTC", 400.0f);
  N2K_VIEW_TEST_vFloatItem("FCTF", 0.05f);
  EXPECT_EQ(Scan(), (L{"+54 Total Fuel Alarm"}));
  N2K_VIEW_TEST_vFloatItem("FCTF", 0.2f);
  EXPECT_EQ(Scan(), (L{"-54"}));
  // Without a capacity (simulation) the value store's level is watched.
  N2K_VIEW_TEST_vFloatItem("FCTC", 0.0f);
  ASSERT_TRUE(N2K_VIEW_TEST_bStoreFloat(DI_TOTAL_FUEL_LEVEL, 0.08f));
  EXPECT_EQ(Scan(), (L{"+54 Total Fuel Alarm"}));
  N2K_VIEW_TEST_vFloatItem("SAI1", 0.0f);  // off: cleared
  EXPECT_EQ(Scan(), (L{"-54"}));
}

TEST_F(N2kAlarms, TableWrittenOutByHand) {
  struct {
    ALARM_PRIORITY key;
    U32 id;
    COMPARER comparer;
    const char* item;
    const char* unit;
    float min;
  } const rows[] = {
      {SHALLOW_WATER_DEPTH2_ALARM, 8, LOWER, "SDA1", "SUDP", 0},  {DEEP_WATER_DEPTH2_ALARM, 8, GREATER, "SDA2", "SUDP", 0},
      {SEA_TEMPERATURE_HIGH_ALARM, 154, GREATER, "SWTP", "SUTE", 0},
      {AIR_TEMPERATURE_HIGH_ALARM, 155, GREATER, "SATP", "SUTE", -41},
      {SEA_TEMPERATURE_LOW_ALARM, 154, LOWER, "SWTP", "SUTE", 0}, {AIR_TEMPERATURE_LOW_ALARM, 155, LOWER, "SATP", "SUTE", -41},
      {TOTAL_FUEL_ALARM, 46, LOWER, "SAI1", nullptr, 0.1f},       {CHECK_ENGINE_ALARM, 178, EQUALER, "SAI2", nullptr, 0.1f},
      {ENGINE_OVER_TEMP_ALARM, 179, EQUALER, "SAI4", nullptr, 0}, {ENGINE_LOW_OIL_PRESSURE_ALARM, 180, EQUALER, "SAI5", nullptr, 0},
      {ENGINE_LOW_OIL_VALUE_ALARM, 181, EQUALER, "SAI6", nullptr, 0},
      {ENGINE_LOW_FUEL_PRESSURE_ALARM, 182, EQUALER, "SAI7", nullptr, 0},
      {ENGINE_LOW_SYSTEM_VOLTAGE_ALARM, 183, EQUALER, "SAI8", nullptr, 0},
      {ENGINE_LOW_COOLANT_LEVEL_ALARM, 184, EQUALER, "SAI9", nullptr, 0},
      {ENGINE_WATER_FLOW_ALARM, 185, EQUALER, "SAIA", nullptr, 0},
      {ENGINE_CHARGE_INDICATOR_ALARM, 187, EQUALER, "SAIC", nullptr, 0},
  };
  for (const auto& r : rows) {
    CAlarmProperty* a = CAlarm::pGetInstance()->pGetAlarm(r.key);
    ASSERT_NE(a, nullptr) << r.key;
    EXPECT_EQ(static_cast<U32>(a->GetDataID()), r.id) << r.key;
    EXPECT_EQ(a->GetComparer(), r.comparer) << r.key;
    EXPECT_EQ(a->GetFcid(), Id(r.item)) << r.key;
    EXPECT_EQ(a->GetUnitFcid(), r.unit ? Id(r.unit) : 0u) << r.key;
    EXPECT_EQ(a->GetMinValue(), r.min) << r.key;
    EXPECT_FALSE(a->GetStatus()) << r.key;
  }
  EXPECT_EQ(std::vector<U32>(u32AlarmDataIdArray, u32AlarmDataIdArray + 13),
            (std::vector<U32>{8, 154, 155, 46, 178, 179, 180, 181, 182, 183, 184, 185, 187}));
}

}  // namespace
