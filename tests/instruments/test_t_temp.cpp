// The water temperature task's local half on the test thread: raw readings, offsets, units,
// menus, alarms and the simulated water, with recording menus, clock and alarm mailbox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "unit/startup/t_startup.h"
#include "instruments/sensors/t_temp.h"
#include "instruments/sensors/t_tone.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/temp_doubles.h"
#include "ui/alarm/t_alarm.h"

namespace {

class TempTask : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    TEST_TEMP_vInstallDoubles();
  }
  void TearDown() override { TEST_TEMP_vRemoveDoubles(); }

  // The analogue items as the front end publishes them, then the task's start.
  static void Start(U32 u32Transducer, U32 u32Paddle) {
    TEST_TEMP_vPublishRaw(FCID("AD02"), u32Transducer);
    TEST_TEMP_vPublishRaw(FCID("AD00"), u32Paddle);
    T_TEMP_vStart();
  }
  static float F(const char (&id)[5]) {
    float f = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr)) << id;
    return f;
  }
  static bool Exists(const char (&id)[5]) {
    DB_DATA_TYPE v;
    return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
  }
  static U32 U(const char (&id)[5]) {
    U32 u = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) << id;
    return u;
  }
};

TEST(TempTable, AnchorsAndRawRange) {
  const struct {
    U32 index;
    float value;
  } anchors[] = {{0, 99.9f},    {66, 99.9f},   {100, 85.37f},  {200, 61.05f},   {300, 46.54f},
                 {400, 35.51f}, {500, 26.04f}, {550, 21.56f},  {600, 17.14f},   {650, 12.69f},
                 {700, 8.10f},  {800, -2.04f}, {900, -15.34f}, {1000, -44.19f}, {1022, -83.96f},
                 {1023, -65.0f}};
  for (const auto& a : anchors) EXPECT_FLOAT_EQ(T_TEMP_fTableEntry(a.index), a.value) << a.index;
  for (U32 i = 67; i < 1022; i++) EXPECT_LT(T_TEMP_fTableEntry(i), T_TEMP_fTableEntry(i - 1)) << i;
  float f = 0.0f;
  ASSERT_TRUE(T_TEMP_bRawToCelsius(65535, 0.0f, U_CELSIUS, &f));
  EXPECT_FLOAT_EQ(f, -65.0f);  // entry 1023
  f = 1234.0f;
  EXPECT_FALSE(T_TEMP_bRawToCelsius(65536, 0.0f, U_CELSIUS, &f));  // beyond the table: no reading
  EXPECT_EQ(f, 1234.0f);
  ASSERT_TRUE(T_TEMP_bRawToCelsius(32000, 9.0f, U_FAHRENHEIT, &f));
  EXPECT_NEAR(f, 26.04f + 5.0f, 1e-4);  // 9 Fahrenheit degrees are 5 Celsius degrees
  ASSERT_TRUE(T_TEMP_bRawToCelsius(32000, 9.0f, U_CELSIUS, &f));
  EXPECT_FLOAT_EQ(f, 35.04f);
  EXPECT_FALSE(T_TEMP_bIsValidTemperature(-20.0f));
  EXPECT_FALSE(T_TEMP_bIsValidTemperature(80.0f));
  EXPECT_FALSE(T_TEMP_bIsValidTemperature(NAN));
  EXPECT_TRUE(T_TEMP_bIsValidTemperature(79.99f));
}

TEST_F(TempTask, TransducerReadingPublishesTemperatureMenusAndReadout) {
  Start(32000, 4095 * 16);
  EXPECT_FLOAT_EQ(F("ITMT"), 26.04f);
  EXPECT_FLOAT_EQ(F("ITMP"), 26.04f);
  EXPECT_EQ(U("IFTS"), 1u);
  EXPECT_EQ(U("TTEM"), static_cast<U32>(M_WTEMP));
  EXPECT_EQ(U("BTMP"), FCID("ITMP"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Offset", "SCAT"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Units - Temp", "SUTE"));
  EXPECT_FALSE(TEST_TEMP_bMenu("Aux. Temp. Alarm", "SATX"));
  EXPECT_FALSE(Exists("ITMS"));  // the open paddle-wheel input (entry 1023) publishes nothing
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(SENSOR_PADDLEWHEEL));
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TRANSDUCER));
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(-1));
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(6));
  // The readout went into the info box once, at slot 1.
  EXPECT_EQ(TEST_TEMP_InfoBoxRequests(), (std::vector<std::pair<FOURCHARID, U32>>{{FCID("BTMP"), 1u}}));
}

TEST_F(TempTask, InputsNotPublishedYetDoNotHoldTheStart) {
  // Neither raw input exists (the analogue inputs are read only while the sonar side runs): the
  // start ends all the same, so that the Ethernet task waiting for it can start, and the first
  // reading that comes starts the sensor with the input's own time-out. Run in a child, so that
  // a start waiting for ever fails at the deadline instead of stopping the test program.
  const ChildResult r = TEST_RunInChild([] {
    T_TEMP_vStart();
    std::printf("started\n");
    TEST_TEMP_vNotice(FCID("AD02"), 32000);
    float f = NAN;
    DB_DATA_TYPE v;
    DB_ATTRIBUTES a{};
    U32 found = 0;
    const bool ok = H_DATABASE_bFetchFloat(FCID("ITMT"), &f, nullptr, nullptr) && f == 26.04f &&
                    H_DATABASE_bFetch(FCID("ITMT"), &v, nullptr, &a) && a.u32TimeOut == 8000 &&
                    H_DATABASE_bFetchU32(FCID("IFTS"), &found, nullptr, nullptr) && found == 1 &&
                    !H_DATABASE_bFetch(FCID("ITMS"), &v, nullptr, nullptr);
    std::printf("ITMT %.2f time-out %u IFTS %u\n", static_cast<double>(f), a.u32TimeOut, found);
    std::fflush(stdout);
    _exit(ok ? 0 : 1);
  }, 20000);
  EXPECT_FALSE(r.timedOut) << "the start waited for an input nobody publishes";
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("started\n"), std::string::npos) << r.out;
}

TEST_F(TempTask, ReadingsOutOfRangeAreNotPublished) {
  Start(2000, 65535);  // 99.9 and -65.0
  EXPECT_FALSE(Exists("ITMT"));
  EXPECT_FALSE(Exists("ITMP"));
  EXPECT_FALSE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  TEST_TEMP_vAdvance(6000);
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 20.0f, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  for (U32 raw : {2000u, 65536u, 70000u, 0xFFFFFFFFu}) {
    TEST_TEMP_vNotice(FCID("AD02"), raw);
    EXPECT_FALSE(Exists("ITMT")) << raw;
  }
  EXPECT_EQ(TEST_TEMP_Alarms().size(), 0u);
}

TEST_F(TempTask, UnitsChangeConvertsAndLimitsOffsets) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NVR, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCAT"), 6.0f, P_NVR, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  Start(32000, 65535);
  EXPECT_FLOAT_EQ(F("ITMT"), 32.04f);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_FAHRENHEIT, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  EXPECT_FLOAT_EQ(F("SCAT"), 10.0f);  // 10.8 limited
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_NEAR(F("ITMT"), 26.04f + 5.555556f, 1e-4);
  H_DATABASE_bUpdateValueU32(FCID("SUTE"), U_CELSIUS, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  EXPECT_NEAR(F("SCAT"), 5.5556f, 1e-4);
}

TEST_F(TempTask, AlarmFiresOnceAndRearmsBeyondWindowAndHysteresis) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NVR, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  Start(TEST_TEMP_u32RawFor(15.0f), 65535);
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 20.0f, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  // Within the first 5000 ms nothing is judged, even at the set point.
  TEST_TEMP_vAdvance(4000);
  TEST_TEMP_vNotice(FCID("AD02"), TEST_TEMP_u32RawFor(20.0f));
  EXPECT_EQ(TEST_TEMP_Alarms().size(), 0u);
  TEST_TEMP_vAdvance(2000);
  // Water rising from 15: the first judged reading sets the direction, 19.5 raises it once.
  const struct {
    float water;
    size_t alarms;
  } steps[] = {{15.0f, 0}, {19.0f, 0}, {19.5f, 1}, {20.0f, 1}, {20.9f, 1}, {20.5f, 1},  // not beyond 21
               {21.1f, 1}, {20.6f, 1}, {20.4f, 2},                                        // above 21, back below 20.5
               {19.1f, 2}, {18.9f, 2}, {19.4f, 2}, {19.6f, 3}};                           // down to 19, up to 19.5
  for (const auto& s : steps) {
    TEST_TEMP_vNotice(FCID("AD02"), TEST_TEMP_u32RawFor(s.water));
    EXPECT_EQ(TEST_TEMP_Alarms().size(), s.alarms) << s.water << " (reading " << F("ITMT") << ")";
  }
  ASSERT_FALSE(TEST_TEMP_Alarms().empty());
  const TEST_TEMP_ALARM& a = TEST_TEMP_Alarms().front();
  EXPECT_TRUE(a.bSet);
  EXPECT_EQ(a.u32Slot, static_cast<U32>(WATER_TEMPERATURE_ALARM));
  EXPECT_EQ(a.text, "Temp. Alarm");
  EXPECT_EQ(a.u32Tone, static_cast<U32>(TONE_GENERAL_ALERT));
  EXPECT_EQ(a.priority, 3u);
}

TEST_F(TempTask, BothSensorsOrPaddleWheelAlone) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NVR, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  Start(32000, 32000);
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Offset", "SCAT"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Aux. Temp. Offset", "SCAX"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Aux. Temp. Alarm", "SATX"));
  EXPECT_EQ(U("BTMX"), FCID("ITMS"));
  EXPECT_EQ(U("IFTA"), 1u);
  TEMP_SENSOR_CONTROL pw{};
  ASSERT_TRUE(T_TEMP_bSensor(SENSOR_PADDLEWHEEL, &pw));
  EXPECT_EQ(pw.fcidCalibrationItem, FCID("SCAX"));
  EXPECT_EQ(pw.fcidAlarmItem, FCID("SATX"));
  // Each sensor follows its own offset; "ITMP" is the transducer's.
  H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 2.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SCAX"), 1.0f, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  TEST_TEMP_vNotice(FCID("AD00"), 32000);
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_FLOAT_EQ(F("ITMT"), 28.04f);
  EXPECT_FLOAT_EQ(F("ITMS"), 27.04f);
  EXPECT_FLOAT_EQ(F("ITMP"), 28.04f);
  // The auxiliary set point raises the auxiliary alarm.
  TEST_TEMP_vAdvance(6000);
  H_DATABASE_bUpdateValueFloat(FCID("SATX"), 30.0f, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  TEST_TEMP_Alarms().clear();
  TEST_TEMP_vNotice(FCID("AD00"), 32000);
  TEST_TEMP_vNotice(FCID("AD00"), TEST_TEMP_u32RawFor(29.6f));
  ASSERT_EQ(TEST_TEMP_Alarms().size(), 1u);
  EXPECT_EQ(TEST_TEMP_Alarms()[0].u32Slot, static_cast<U32>(AUX_WATER_TEMPERATURE_ALARM));
  EXPECT_EQ(TEST_TEMP_Alarms()[0].text, "Aux. Temp. Alarm");

  TearDown();
  SetUp();
  Start(65535, 32000);
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Offset", "SCAT"));
  EXPECT_TRUE(TEST_TEMP_bMenu("Temp. Alarm", "SATM"));
  EXPECT_FALSE(TEST_TEMP_bMenu("Aux. Temp. Alarm", "SATX"));
  EXPECT_FLOAT_EQ(F("ITMS"), 26.04f);
  EXPECT_FLOAT_EQ(F("ITMP"), 26.04f);  // the paddle wheel feeds "ITMP"
  ASSERT_TRUE(T_TEMP_bSensor(SENSOR_PADDLEWHEEL, &pw));
  EXPECT_EQ(pw.fcidCalibrationItem, FCID("SCAT"));
  EXPECT_EQ(pw.fcidAlarmItem, FCID("SATM"));
}

TEST_F(TempTask, SliderOffClearsAndSimulatorRestoresDefaults) {
  H_DATABASE_bUpdateEverythingU32(FCID("SUTE"), U_CELSIUS, P_NVR, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  Start(32000, 65535);
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 25.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SATX"), 25.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("SCAT"), 3.0f, P_NORMAL);
  TEST_TEMP_vDeliverNotices();
  TEST_TEMP_Alarms().clear();
  H_DATABASE_bUpdateValueFloat(FCID("SATM"), 0.0f, P_NORMAL);  // "Off"
  TEST_TEMP_vDeliverNotices();
  ASSERT_GE(TEST_TEMP_Alarms().size(), 1u);
  EXPECT_FALSE(TEST_TEMP_Alarms()[0].bSet);
  EXPECT_EQ(TEST_TEMP_Alarms()[0].u32Slot, static_cast<U32>(WATER_TEMPERATURE_ALARM));
  // Entering the simulator: units, offsets and set points back to their defaults.
  H_DATABASE_bUpdateEverythingU32(FCID("SLNS"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_TEMP_vRunSystem();
  EXPECT_EQ(U("SUTE"), static_cast<U32>(U_FAHRENHEIT));
  EXPECT_EQ(F("SCAT"), 0.0f);
  EXPECT_EQ(F("SATM"), 0.0f);
  EXPECT_EQ(F("SATX"), 0.0f);
  EXPECT_EQ(U("IFTS"), 1u);  // the transducer stays announced
  EXPECT_EQ(U("IFTA"), 0u);
}

TEST_F(TempTask, SimulatedWaterSwingsOver480Readings) {
  Start(32000, 65535);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TEST_TEMP_vRunSystem();
  float fMin = 1000.0f, fMax = -1000.0f;
  std::vector<float> seen;
  for (int i = 0; i < 480; i++) {
    TEST_TEMP_vNotice(FCID("AD02"), 32000);  // the notice's value is ignored
    seen.push_back(F("ITMT"));
    fMin = std::fmin(fMin, seen.back());
    fMax = std::fmax(fMax, seen.back());
  }
  EXPECT_FLOAT_EQ(fMin, 12.69f);
  EXPECT_FLOAT_EQ(fMax, 21.56f);
  EXPECT_FLOAT_EQ(seen[240 - 34], 21.56f);   // position 240: raw 35200, entry 550
  EXPECT_FLOAT_EQ(seen[480 - 34], 12.69f);   // position 0: raw 41600, entry 650
  TEST_TEMP_vNotice(FCID("AD02"), 32000);
  EXPECT_FLOAT_EQ(F("ITMT"), seen[0]);  // one turn later, the same reading
  EXPECT_FLOAT_EQ(F("ITMP"), F("ITMT"));
}

}  // namespace
