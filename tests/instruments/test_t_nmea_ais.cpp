// Collision values, predicted positions, the alarm test, time-outs and ship-type texts of the
// AIS pool, with vessels put into the pool by a double of the decoder's side.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/util/u_convert.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "instruments/instruments_seams.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "support/ais_pool_double.h"
#include "support/service_fixture.h"

namespace {

// Calls to the deletion seam in order, each as the vessel's number and its pool index. Deleted is
// a free function without a fixture to write to, so the record sits at namespace level and SetUp
// must clear it.
std::vector<std::pair<ULONG, int>> g_deleted;
void Deleted(ULONG mmsi, int index) { g_deleted.push_back({mmsi, index}); }

constexpr double KNOT = 1852.0 / 3600.0;  // metres per second
// Distances are the rhumb-line miles times 0.8689765802121867: 0.1 degree of latitude, six
// miles, reads 5.214.
constexpr double SIX_MILES = 6.0 * 0.8689765802121867;

// The pool and the database outlive a single test, so SetUp empties both; otherwise vessels, own
// position, clock or alarm limits would carry over into the next test.
class NmeaAis : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_NMEA_vReset();
    pool = T_NMEA_pAisPool();
    *pool = AISPOOL{};
    g_deleted.clear();
    // Removal goes to the pool double, so a timed-out vessel really leaves the pool, while the
    // navigation side is replaced by the recorder Deleted.
    seams.ais_RemoveTarget = AIS_POOL_DOUBLE_vRemoveTarget;
    seams.T_NAV_vDeleteTargetListIndex = Deleted;
    // The table is passed by address, so it is a fixture member that lives through the test body;
    // TearDown withdraws it with nullptr before the fixture is destroyed.
    INSTRUMENTS_vSetSeams(&seams);
  }
  void TearDown() override {
    INSTRUMENTS_vSetSeams(nullptr);
    *pool = AISPOOL{};
  }
  // The own boat at a position in degrees, speed in knots, course.
  static POINT Own(double lat, double lon, double knots, double course) {
    // Latitude and longitude become metres, y and x, and are stored that way. Speed goes in as
    // metres per second, so 10 knots is stored as 5.144. The closing 4 takes the place of
    // DB_NEVER_EXPIRES, so these entries have a limited life.
    const POSITION p = {lat, lon};
    POINT m = {0, 0};
    EXPECT_EQ(nv_DegrToMeter(&p, &m), ENG_SUCCESS);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), m.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, 4);
    H_DATABASE_bUpdateEverythingS32(FCID("ILON"), m.x, P_NORMAL, D_POSITION_LON_MM, nullptr, 4);
    H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), static_cast<float>(knots * KNOT), P_NORMAL, D_SPEED, nullptr, 4);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), static_cast<float>(course), P_NORMAL, D_HEADING, nullptr, 4);
    return m;
  }
  // Measures with the module's own projection and distance function, so a vessel's CPA can be
  // compared to 1e-9 with its present distance. The comparisons with SIX_MILES check the absolute
  // size separately.
  static double DistanceTo(const POINT& own, const ais_DeviceInfo& v) {
    const POSITION p = {v.aisInfo.Latitude, v.aisInfo.Longitude};
    POINT m = {0, 0};
    nv_DegrToMeter(&p, &m);
    return T_NMEA_dAisDistance(&own, &m);
  }
  AISPOOL* pool = nullptr;
  INSTRUMENTS_SEAMS seams{};
};

TEST_F(NmeaAis, PredictedPositionAtTheEquator) {
  const POINT start = {1000, 0};
  POINT end = {0, 0};
  // Ten knots for six minutes is one nautical mile, 1852 m. The factor 1019/1024 makes it 1842.96,
  // and truncation leaves 1842. Course 90 adds to x.
  T_NMEA_vCalFuturePos(&start, 10.0, 90.0, 6.0, &end);
  EXPECT_EQ(end.x, 1000 + 1842);  // 1019 x 1852 / 1024, truncated
  EXPECT_EQ(end.y, 0);
  T_NMEA_vCalFuturePos(&start, 10.0, 180.0, 6.0, &end);
  EXPECT_EQ(end.x, 1000);
  // Truncation is towards zero, so the southward step is -1842 and not -1843.
  EXPECT_EQ(end.y, -1842);
}

TEST_F(NmeaAis, CollisionValues) {
  const POINT own = Own(0.0, 0.0, 10.0, 0.0);
  // Six miles at 10 + 10 = 20 knots closing takes 0.3 hours, which is the 18 minutes expected
  // below.
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 1, 0.1, 0.0, 10.0, 180.0, 0));   // head on, 6 miles ahead
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 2, -0.1, 0.0, 20.0, 180.0, 0));  // behind, moving away
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 3, 0.0, 0.05, 10.0, 0.0, 0));    // beside, same course and speed
  T_NMEA_vAisCalculateCollisionValue(pool);
  const aisTargetINFO& head = pool->TargetStruct[0].aisInfo;
  EXPECT_NEAR(head.TCPA, 18.0, 0.5);  // 6 miles closing at 20 knots
  EXPECT_LT(head.CPA, 0.1);
  // A vessel drawing away was closest in the past. Its TCPA is exactly 0 and its CPA is the
  // present distance, not a negative time.
  EXPECT_EQ(pool->TargetStruct[1].aisInfo.TCPA, 0.0);
  EXPECT_NEAR(pool->TargetStruct[1].aisInfo.CPA, DistanceTo(own, pool->TargetStruct[1]), 1e-9);
  EXPECT_NEAR(pool->TargetStruct[1].aisInfo.CPA, SIX_MILES, 0.05);
  // With equal course and speed the relative velocity is zero and no time of closest approach
  // exists; the result must still be 0 and the present distance, here three miles.
  EXPECT_EQ(pool->TargetStruct[2].aisInfo.TCPA, 0.0);
  EXPECT_NEAR(pool->TargetStruct[2].aisInfo.CPA, SIX_MILES / 2, 0.05);
}

TEST_F(NmeaAis, SlowOwnBoatGivesPresentDistances) {
  // At 0.2 knots the own course is not used for a prediction. Both vessels steer straight at the
  // own boat and would otherwise give about 35 minutes (6 miles at 10.2 knots) and 24 minutes (6
  // miles at 15 knots).
  const POINT own = Own(0.0, 0.0, 0.2, 0.0);
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 1, 0.1, 0.0, 10.0, 180.0, 0));
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 2, 0.0, 0.1, 15.0, 270.0, 0));
  T_NMEA_vAisCalculateCollisionValue(pool);
  for (UINT i = 0; i < pool->NumOfTargets; i++) {
    EXPECT_EQ(pool->TargetStruct[i].aisInfo.TCPA, 0.0) << i;
    EXPECT_NEAR(pool->TargetStruct[i].aisInfo.CPA, DistanceTo(own, pool->TargetStruct[i]), 1e-9) << i;
    EXPECT_NEAR(pool->TargetStruct[i].aisInfo.CPA, SIX_MILES, 0.05) << i;
  }
  // Without an own position nothing is computed.
  H_DATABASE_vInit();
  // No distance can be -1, so finding it unchanged shows that the calculation wrote nothing.
  pool->TargetStruct[0].aisInfo.CPA = -1.0;
  T_NMEA_vAisCalculateCollisionValue(pool);
  EXPECT_EQ(pool->TargetStruct[0].aisInfo.CPA, -1.0);
}

TEST_F(NmeaAis, AlarmByPresentDistanceTimeAndPrediction) {
  Own(0.0, 0.0, 10.0, 0.0);
  // The limits for the alarm: a distance of 0.5 and a time of 10 minutes.
  H_DATABASE_bUpdateEverythingFloat(FCID("SCPA"), 0.5f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("STCP"), 10, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 1, 0.005, 0.0, 0.0, 0.0, 0));  // 0.3 miles now
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 2, 0.1, 0.0, 10.0, 180.0, 0));  // meets in 18 min
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 3, 0.06, 0.0, 26.0, 180.0, 0));  // meets in 10 min
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 4, 0.1, 0.0, 10.0, 0.0, 0));  // ahead, same course and speed
  T_NMEA_vAisCalculateCollisionValue(pool);
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(&pool->TargetStruct[0]));
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(&pool->TargetStruct[1]));  // TCPA 18 > 10, far apart after 10 min
  // 3.6 miles at 10 + 26 = 36 knots closing gives a TCPA of 6 minutes, inside the limit of 10,
  // with a CPA near zero.
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(&pool->TargetStruct[2]));
  // TCPA is 0 here, but the CPA is the present 5.2, far above 0.5, so a short time alone raises no
  // alarm.
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(&pool->TargetStruct[3]));
  // TCPA 12 with the limit 10: the predicted distance after 10 minutes decides.
  ais_DeviceInfo v = pool->TargetStruct[1];
  // Works on a copy, with a TCPA beyond the limit so that the time test cannot raise the alarm.
  v.aisInfo.TCPA = 12.0;
  v.aisInfo.CPA = 0.0;
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(&v));  // 6 miles apart closing at 20 knots: 2.7 miles after 10 min
  // Only the position changes while TCPA and CPA stay, so the new answer comes from the
  // prediction: 3.40 miles less 3.33 run in 10 minutes.
  v.aisInfo.Latitude = 0.0567;  // 3.4 miles: 0.07 miles after 10 min
  EXPECT_TRUE(T_NMEA_bAisHasAlarm(&v));
  H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 0, P_NORMAL, D_POSITION_LAT_MM, nullptr, 0);
  H_DATABASE_vDeleteEntry(FCID("ILON"));
  // This vessel raised the alarm above on its present distance; without an own position there is
  // no alarm.
  EXPECT_FALSE(T_NMEA_bAisHasAlarm(&pool->TargetStruct[0]));
}

TEST_F(NmeaAis, SilentVesselsAreRemoved) {
  const U32 now = 1623666030u;
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), now, P_NORMAL, D_DATETIME, nullptr, 4);
  // The limit is inclusive: a silence of 959 is kept, 960 is removed.
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 11, 0.1, 0.0, 1.0, 0.0, now - 959));
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 12, 0.1, 0.0, 1.0, 0.0, now - 960));
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 13, 0.1, 0.0, 1.0, 0.0, now));
  ais_DeviceInfo* p = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &p));
  EXPECT_FALSE(T_NMEA_bAisCheckTimeout(p, 0));
  ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &p));
  EXPECT_TRUE(T_NMEA_bAisCheckTimeout(p, 1));
  EXPECT_EQ(g_deleted, (std::vector<std::pair<ULONG, int>>{{12, 1}}));
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
  // Removal closes the gap, so vessel 13 moves from index 2 to 1. A loop that removes a vessel
  // must look at the same index again, and fetch the pointer anew.
  ASSERT_TRUE(T_NMEA_bScanAisPoints(1, &p));
  EXPECT_EQ(p->aisInfo.MMSI, 13u);
  // An index equal to the number of targets is refused, as is a negative one.
  EXPECT_FALSE(T_NMEA_bScanAisPoints(2, &p));
  EXPECT_FALSE(T_NMEA_bScanAisPoints(-1, &p));
  EXPECT_EQ(T_NMEA_s32GetAisIndex(13), 1);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(12), -1);
}

TEST_F(NmeaAis, ShipTypeTexts) {
  struct Case {
    ULONG code;
    // The pairs 19 and 20, 99 and 100 lie on both sides of the outer limits. Codes without a text
    // give a single space, not an empty string.
    const char* text;
  } cases[] = {{30, "Fishing"}, {35, "Millitary"}, {51, " "}, {0, " "}, {19, " "}, {20, "Wing in ground"},
               {37, "Passenger"}, {65, "Passenger"}, {52, "Tugs"}, {99, "Unknown"}, {100, " "}};
  // One buffer serves all cases, so a code that wrote nothing would show the text of the case
  // before: 51 would still read as 35.
  char text[64];
  for (const Case& c : cases) {
    T_NMEA_vGetShipTypeStr(c.code, 0, text);
    EXPECT_STREQ(text, c.text) << c.code;
  }
}

}  // namespace
