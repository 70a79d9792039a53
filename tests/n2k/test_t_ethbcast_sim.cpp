// The built-in simulation: the table steps through the source and value path every tick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/store/h_database.h"
#include "n2k/n2k_data_mgr.h"
#include "n2k/nmea2k_source.h"
#include "n2k/t_ethbcast.h"
#include "support/n2k_doubles.h"

namespace {

void Ticks(int n) {
  for (int i = 0; i < n; i++) {
    N2K_TEST_vAdvance(100);
    T_SIMULATION_vTick();
  }
}

TEST(N2kSimulation, TableRows) {
  EXPECT_EQ(data_id_setting[0].dataid, 0u);
  EXPECT_EQ(data_id_setting[1].dataid, 1u);
  EXPECT_STREQ(data_id_setting[1].name, "SIMUDATA\nWYQ,SPD2000,Instance 0\n1011020060");
  EXPECT_EQ(data_id_setting[66].dataid, 129u);
  EXPECT_EQ(data_id_setting[66].datatype, static_cast<U32>(D_POSITION_LAT));
  EXPECT_EQ(data_id_setting[92].dataid, 139u);
  EXPECT_STREQ(data_id_setting[92].name, "SIMUDATA\nSimulation Data");
  EXPECT_EQ(data_id_setting[104].dataid, 333u);
  EXPECT_EQ(data_id_setting[104].interval, 1000);
}

TEST(N2kSimulation, StepsThroughTheSourceAndValuePath) {
  N2K_TEST_vReset();
  T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
  EXPECT_FALSE(T_SIMULATION_bGetSimulationMode());
  Ticks(1);
  EXPECT_TRUE(T_SIMULATION_bGetSimulationMode());
  const POSITION p = T_ETHBCAST_GetPosition();
  EXPECT_DOUBLE_EQ(p.lat, 26.30124);
  EXPECT_DOUBLE_EQ(p.lon, -78.47445);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER), 10.0f);
  Ticks(9);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER), 11.0f);
  Ticks(190);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER), 30.0f);
  Ticks(10);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER), 30.0f);
  Ticks(10);
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER), 29.0f);
  // Unsigned rows send integers; step-0 rows send nothing; the latitude row sends the fixed
  // latitude, and no longitude is sent.
  DB_DATA_TYPE v = DB_VALUE_U32(0);
  U32 stamp = 0;
  ASSERT_TRUE(DataMgr_bGetData(DI_ENGINE0_OIL_PRESSURE, &v, &stamp));
  EXPECT_GE(v.u32Val, 60u);
  EXPECT_LE(v.u32Val, 65u);
  EXPECT_FALSE(std::isnan(N2K_TEST_fValue(DI_APPARENT_WIND_SPEED)));
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_BEAUFORT_SCALE)));
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_POSITION_1), 26.30124f);
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_POSITION_2)));
  // The simulated GPS is no network source, and it was selected by its speed row.
  EXPECT_TRUE(N2K_TEST_Doubles().Offers().empty());
  EXPECT_FLOAT_EQ(N2K_TEST_fValue(DI_SPEED_OVER_GROUND_GPS_SPEED), 29.0f);
  U32 snid = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNID"), &snid, nullptr, nullptr));
  EXPECT_EQ(snid, 1u);
}

TEST(N2kSimulation, GpsSelectedOnceOnly) {
  N2K_TEST_vReset();
  T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
  Ticks(1);
  char other[64] = "GW\nWYQ,GPS3000,Instance 0\n1";
  U32 index = 0;
  U8 inst = 0;
  NMEA2kSource_bSaveSource(DI_POSITION_1, other, &index, &inst);
  ASSERT_TRUE(NMEA2kSource_bSetSelectedSource(e_NMEA2kSourceGPS, 1, 0));  // the user's choice
  Ticks(3);
  EXPECT_EQ(NMEA2kSource_u32GetSourceIndex(e_NMEA2kSourceGPS, 1), 0u);
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_SPEED_OVER_GROUND_GPS_SPEED)));
}

// A restore of defaults empties the source lists under a running simulation (a first start in
// the simulator does so once the simulation runs): the simulated GPS is chosen again, so speed
// and course over ground read again, and the other categories come back by themselves.
TEST(N2kSimulation, GpsChosenAgainAfterTheListsAreRebuilt) {
  N2K_TEST_vReset();
  T_ETHBCAST_vEnterMode(N2K_MODE_SIMULATION);
  Ticks(3);
  ASSERT_FALSE(std::isnan(N2K_TEST_fValue(DI_SPEED_OVER_GROUND_GPS_SPEED)));
  NMEA2kSource_vRemoveAllSouceList();
  DataMgr_vRemoveAllData();
  ASSERT_TRUE(NMEA2kSource_bInit());
  EXPECT_TRUE(std::isnan(N2K_TEST_fValue(DI_SPEED_OVER_GROUND_GPS_SPEED)));
  Ticks(3);
  EXPECT_FALSE(std::isnan(N2K_TEST_fValue(DI_SPEED_OVER_GROUND_GPS_SPEED)));
  EXPECT_FALSE(std::isnan(N2K_TEST_fValue(DI_COURSE_OVER_GROUND_TRUE)));
  EXPECT_FALSE(std::isnan(N2K_TEST_fValue(DI_SPEED_THROUGH_WATER)));
}

}  // namespace
