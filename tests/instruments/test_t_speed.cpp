// The speed task's polls on the test thread, with a scripted paddle wheel and stopwatch.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "instruments/instruments_seams.h"
#include "instruments/sensors/t_speed.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

std::deque<float> g_readings;  // NAN: no valid reading
U32 g_u32Millis = 0;
void (*g_pfnDuringStopwatch)(void) = nullptr;

BOOLEAN Reading(float* pf) {
  if (g_readings.empty()) return FALSE;
  const float f = g_readings.front();
  g_readings.pop_front();
  if (std::isnan(f)) return FALSE;
  *pf = f;
  return TRUE;
}
void NoInit(void) {}
U64 Millis(void) {
  if (g_pfnDuringStopwatch != nullptr) g_pfnDuringStopwatch();
  return g_u32Millis;
}
BOOLEAN NoInfoBox(FOURCHARID, U32) { return FALSE; }
INSTRUMENTS_SEAMS s_seams{};

class SpeedTask : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_SPEED_vReset();
    g_readings.clear();
    g_u32Millis = 5000;
    g_pfnDuringStopwatch = nullptr;
    s_seams = INSTRUMENTS_SEAMS{};
    s_seams.H_SPEED_bGetSpeed = Reading;
    s_seams.H_SPEED_vInit = NoInit;
    s_seams.L_CLOCK_qwGetTimeInMillis = Millis;
    s_seams.U_INFO_bDisplayInInfoBox = NoInfoBox;
    INSTRUMENTS_vSetSeams(&s_seams);
    T_SPEED_vStart();
  }
  void TearDown() override {
    INSTRUMENTS_vSetSeams(nullptr);
    T_SPEED_vReset();
  }
  static void Poll(float reading, U32 after) {
    g_u32Millis += after;
    g_readings.push_back(reading);
    T_SPEED_vPoll();
  }
  static float F(const char (&id)[5]) {
    float f = NAN;
    EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr)) << id;
    return f;
  }
  static U32 U(const char (&id)[5]) {
    U32 u = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(FCID(id), &u, nullptr, nullptr)) << id;
    return u;
  }
  static bool Exists(const char (&id)[5]) {
    DB_DATA_TYPE v;
    return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) == TRUE;
  }
};

TEST_F(SpeedTask, CalibratedWaterSpeedFromTheSecondReading) {
  H_DATABASE_bUpdateValueS32(FCID("SCAS"), 10, P_NORMAL);
  auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  m->Header.Cmd = CMD_ID_NEW_DATA;
  m->FourCharId = FCID("SCAS");
  m->dbValue = DB_VALUE_S32(10);
  m->bValid = TRUE;
  T_SPEED_vHandleMessage(m);
  Poll(5.0f, 1000);
  EXPECT_FALSE(Exists("ISTW"));
  EXPECT_TRUE(Exists("BSPD"));  // speed features with the first speed
  EXPECT_FLOAT_EQ(F("ISPD"), 5.5f);
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("ISTW"), 5.5f);
  EXPECT_EQ(U("BSTW"), FCID("ISTW"));
  // After a gap the first reading is not published.
  Poll(NAN, 1000);
  Poll(8.0f, 1000);
  EXPECT_FLOAT_EQ(F("ISTW"), 5.5f);
  Poll(8.0f, 1000);
  EXPECT_FLOAT_EQ(F("ISTW"), 8.8f);
}

TEST_F(SpeedTask, TripLogCountsDistanceTimeAndRemainder) {
  Poll(5.0f, 1000);  // sets up the trip log
  EXPECT_EQ(F("STLD"), 0.0f);
  EXPECT_EQ(U("STLT"), 0u);
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  Poll(5.0f, 500);
  EXPECT_FLOAT_EQ(F("STLD"), 12.5f);
  EXPECT_EQ(U("STLT"), 2u);
  EXPECT_FLOAT_EQ(F("ITLS"), 5.0f);  // 12.5 / (2 + 0.5)
  Poll(5.0f, 500);                   // the remainder makes a whole second
  EXPECT_EQ(U("STLT"), 3u);
  EXPECT_FLOAT_EQ(F("ITLS"), 5.0f);
}

TEST_F(SpeedTask, GpsSpeedLeadsTheTripLog) {
  Poll(2.0f, 1000);
  Poll(2.0f, 1000);
  H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), 6.0f, P_EXTERNAL_GPS, D_SPEED, nullptr, 4);
  Poll(2.0f, 1000);
  EXPECT_FLOAT_EQ(F("ISPD"), 6.0f);
  EXPECT_FLOAT_EQ(F("ISTW"), 2.0f);
  EXPECT_FLOAT_EQ(F("STLD"), 2.0f + 6.0f);
  // Without a paddle wheel the GPS speed alone keeps the trip log going.
  Poll(NAN, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 14.0f);
}

TEST_F(SpeedTask, PlaybackChangesNothing) {
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), 11, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  g_readings.clear();
  Poll(9.0f, 1000);
  EXPECT_EQ(g_readings.size(), 1u);  // the paddle wheel was not even asked
  EXPECT_FLOAT_EQ(F("STLD"), 5.0f);
  EXPECT_FLOAT_EQ(F("ISTW"), 5.0f);
}

TEST_F(SpeedTask, TripLogContinuesAfterARestart) {
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 10.0f);
  // A new start with the stored values.
  T_SPEED_vReset();
  T_SPEED_vStart();
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 15.0f);
  EXPECT_EQ(U("STLT"), 3u);
}

void ResetNow(void) {
  g_pfnDuringStopwatch = nullptr;
  T_SPEED_vResetTripLog();
}

TEST_F(SpeedTask, ResetDuringAPollIsKept) {
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 10.0f);
  // The menu task resets while a poll runs (after its stopwatch read, before its write).
  g_pfnDuringStopwatch = ResetNow;
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 5.0f);  // 0 plus that poll's share
  EXPECT_EQ(U("STLT"), 1u);
  // A reset between polls: the items read 0 at once.
  T_SPEED_vResetTripLog();
  EXPECT_EQ(F("STLD"), 0.0f);
  EXPECT_EQ(U("STLT"), 0u);
  Poll(5.0f, 1000);
  EXPECT_FLOAT_EQ(F("STLD"), 5.0f);
}

TEST_F(SpeedTask, TripLogReadout) {
  U_CONVERT_vInitialiseConversionUtility();
  struct Case {
    float metres;
    UNIT_TYPE units;
    U32 size;
  } cases[] = {{0.05f * 1609.344f, U_STAT_MILES, 21}, {150.0f * 1609.344f, U_STAT_MILES, 19},
               {99.9f * 1852.0f, U_NAUT_MILES_FT, 21}, {100.0f * 1852.0f, U_NAUT_MILES_M, 19},
               {500.0f, U_KM, 21},                      {120000.0f, U_KM, 19}};
  for (const Case& c : cases) EXPECT_EQ(IBRF_u32TripDistanceFontSize(c.metres, c.units), c.size) << c.metres;

  // "BTLX" holds the draw function from the first speed on.
  Poll(5.0f, 1000);
  void* p = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FCID("BTLX"), &p, nullptr, nullptr));
  EXPECT_EQ(p, reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox));

  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  gCOLOR_pcolColorTable[236] = 0x1234;
  std::vector<U32> store(200 * 120 / 2, 0);
  BITMAP bitmap;
  TEST_vBitmapOver(&bitmap, &store, 200, 120);
  const auto at = [&](S32 x, S32 y) { return G_PIXEL_pcolBuffer(&bitmap)[G_PIXEL_iLogicalIndex(&bitmap, x, y)]; };
  POINT pt = {10, 10};
  H_DATABASE_vDeleteEntry(FCID("ISPD"));
  IBRF_vRenderTripLogInfoBox(&bitmap, &pt, 0, 0);
  for (U32 word : store) ASSERT_EQ(word, 0u);  // nothing without a boat speed
  Poll(5.0f, 1000);
  IBRF_vRenderTripLogInfoBox(&bitmap, &pt, 0, 0);
  // The separators: 150 x 2 at (x + 4, y + 63), 2 x 59 at (x + 78, y + 4).
  EXPECT_EQ(at(10 + 4, 10 + 63), 0x1234);
  EXPECT_EQ(at(10 + 153, 10 + 64), 0x1234);
  EXPECT_EQ(at(10 + 78, 10 + 4), 0x1234);
  EXPECT_EQ(at(10 + 79, 10 + 62), 0x1234);
}

}  // namespace
