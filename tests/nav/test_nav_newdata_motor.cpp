// The navigation task's reactions to the trolling motor's settings, handed over as the task's
// loop hands notices over: the move/copy preview of a recorded track, the lake level under a
// followed lake-chart contour (shallow-path alarm and contour name), the contour offset and its
// settling timer, and the followed circle's radius.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/exchange/t_nav_newdata_motor.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "nav/motor/t_nav_vectro.h"
#include "support/nav_task_doubles.h"
#include "support/nav_seams_table.h"

namespace {

std::vector<int> s_depths;        // what the lake-chart library answers for the followed track
bool s_minimumKnown = false;      // the live chart's minimum depth under its contour
float s_minimum = 0.0f;
std::vector<std::string> s_calls;

void s_vNotice(const char (&id)[5], DB_DATA_TYPE value, bool bValid = true) {
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = value;
  m.bValid = bValid ? TRUE : FALSE;
  T_NAV_vHandleNewData(&m);
}
DB_DATA_TYPE s_f(float f) {
  DB_DATA_TYPE v = {};
  v.fVal = f;
  return v;
}
float s_item(const char (&id)[5]) {
  float f = -999.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}

class NavNewDataMotor : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_NAV_vResetSeams();  // before the task's doubles, which go into the same table
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_SEAMS v = {};
    v.GetFTCTrackDepths = [](void*, int* p, int n) -> int {
      int i = 0;
      for (; i < n && i < static_cast<int>(s_depths.size()); ++i) p[i] = s_depths[static_cast<size_t>(i)];
      return i;
    };
    // The lake-chart library gives no track for the canned contexts of these tests.
    v.QSVVectroRequestTrack = [](void*, int, double, double, double, double, double, int, int, int) -> void* {
      return nullptr;
    };
    v.U_MAPGENERATOR_bGetFtcMinimumDepth = [](double* p) -> BOOLEAN {
      *p = s_minimum;
      return s_minimumKnown ? TRUE : FALSE;
    };
    v.T_VECTRO_vSendPatternModeData = [] { s_calls.push_back("pattern"); };
    v.U_VECTRO_vUpdateContourStr = [](const char* t) { s_calls.push_back(std::string("name ") + t); };
    TEST_NAV_vAddSeams(v);
    s_calls.clear();
    s_depths.clear();
    s_minimumKnown = false;
    s_tFTCData = NAV_FTC_DATA{};
    s_pContourAddr = nullptr;
    s_tFTCTrack.pVectroStructAddr = nullptr;
    s_tFTCTrack.nPickDepthActual = 0;
    s_tFTCTrack.fCtrOffsetInMeters = 0.0f;
    s_tFTCTrack.nOffsetSign = 1;
    s_CurrentFTCType = 0;
    NAV_TASK_DOUBLES_Alarms();
  }
  void TearDown() override {
    s_tFTCTrack.pVectroStructAddr = nullptr;
    s_pContourAddr = nullptr;
    s_CurrentFTCType = 0;
    TEST_NAV_vResetSeams();
  }
};

// The preview copy is the source track moved by "IPIO" metres along "IPID" degrees: -90 is 270,
// west; no offset leaves the points; without a source track the preview stays.
TEST_F(NavNewDataMotor, MoveCopyPreviewMovesEveryPointAlongTheDirection) {
  ROVELO r = {};
  std::snprintf(r.tHeader.sName, sizeof r.tHeader.sName, "%s", "T");
  r.tHeader.nCount = 3;
  r.aTrackPoints[0] = POINT{-9345639, 5300000};
  r.aTrackPoints[1] = POINT{-9345000, 5300500};
  r.aTrackPoints[2] = POINT{-9344000, 5301000};
  ASSERT_TRUE(T_NAV_bSaveRovelo(2, &r, FALSE));
  s_u32MoveCopyRoveloId = 2;
  // The Mercator metres of a nautical mile at this latitude: more than 1852, less than 1.5 of it.
  struct Case {
    float direction, offset;
    double dxMin, dxMax, dyMax;  // moved x - source x within [dxMin, dxMax], |dy| <= dyMax
  };
  const Case cases[] = {
      {-90.0f, 1852.0f, -1852.0 * 1.5, -1852.0, 2.0},
      {270.0f, 1852.0f, -1852.0 * 1.5, -1852.0, 2.0},
      {90.0f, 1852.0f, 1852.0, 1852.0 * 1.5, 2.0},
      {0.0f, 0.0f, 0.0, 0.0, 0.0},
  };
  std::vector<POINT> west;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.offset));
    s_tMoveCopyRovelo = ROVELO{};
    H_DATABASE_bUpdateValueFloat(FCID("IPID"), c.direction, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IPIO"), c.offset, 2);
    s_vNotice("IPIO", s_f(c.offset));
    for (U32 i = 0; i < 3; ++i) {
      const double dx = s_tMoveCopyRovelo.aTrackPoints[i].x - r.aTrackPoints[i].x;
      const double dy = s_tMoveCopyRovelo.aTrackPoints[i].y - r.aTrackPoints[i].y;
      EXPECT_GE(dx, c.dxMin) << i;
      EXPECT_LE(dx, c.dxMax) << i;
      EXPECT_LE(std::fabs(dy), c.dyMax) << i;
    }
    if (c.direction == -90.0f) west.assign(s_tMoveCopyRovelo.aTrackPoints, s_tMoveCopyRovelo.aTrackPoints + 3);
    if (c.direction == 270.0f)
      for (U32 i = 0; i < 3; ++i) {
        EXPECT_EQ(s_tMoveCopyRovelo.aTrackPoints[i].x, west[i].x);
        EXPECT_EQ(s_tMoveCopyRovelo.aTrackPoints[i].y, west[i].y);
      }
  }
  s_u32MoveCopyRoveloId = 40;  // no such track
  s_tMoveCopyRovelo.aTrackPoints[0] = POINT{7, 7};
  s_vNotice("IPID", s_f(45.0f));
  EXPECT_EQ(s_tMoveCopyRovelo.aTrackPoints[0].x, 7);
  s_u32MoveCopyRoveloId = 0xFFFF;
}

// The lake level under a followed lake-chart contour: a depth below 5.0 (tenths) raises the
// shallow-path alarm, none lowers it, no depths list lowers it; the contour's name is the pick
// depth plus the level in whole feet, never below 0. Nothing without a followed contour.
TEST_F(NavNewDataMotor, LakeLevelDrivesTheShallowAlarmAndTheContourName) {
  int context = 0;
  s_tFTCData.s32FtcType = 1;
  s_tFTCTrack.nPickDepthActual = 12;
  struct Case {
    std::vector<int> depths;
    float level;
    const char* alarm;  // "+17 ..." raised, "-17" lowered
    const char* name;
  };
  const Case cases[] = {
      {{60, 45, 80}, static_cast<float>(2 * 0.3048 + 0.01), "+17", "name 14 feet"},
      {{60, 70}, 0.0f, "-17", "name 12 feet"},
      {{}, -5.0f, "-17", "name 0 feet"},
  };
  s_vNotice("SCLO", s_f(1.0f));
  EXPECT_TRUE(s_calls.empty());
  EXPECT_FLOAT_EQ(s_fSFWaterLevelOffset, 1.0f);
  s_tFTCTrack.pVectroStructAddr = &context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_depths = c.depths;
    s_calls.clear();
    s_vNotice("SCLO", s_f(c.level));
    const std::vector<std::string> alarms = NAV_TASK_DOUBLES_Alarms();
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(alarms[0].rfind(c.alarm, 0), 0u) << alarms[0];
    EXPECT_EQ(s_calls, std::vector<std::string>{c.name});
    EXPECT_FLOAT_EQ(s_fSFWaterLevelOffset, c.level);
  }
  // A followed live-chart contour: its minimum depth plus the level against 1.524 m.
  s_tFTCData.s32FtcType = 2;
  s_CurrentFTCType = 2;
  s_minimumKnown = true;
  s_minimum = 1.0f;
  s_vNotice("SCLO", s_f(0.5f));
  std::vector<std::string> alarms = NAV_TASK_DOUBLES_Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0].rfind("+17", 0), 0u);
  s_vNotice("SCLO", s_f(0.6f));
  alarms = NAV_TASK_DOUBLES_Alarms();
  ASSERT_EQ(alarms.size(), 1u);
  EXPECT_EQ(alarms[0], "-17");
}

// The contour offset restarts the settling timer only while a contour is followed; a timed-out
// offset that cannot be followed puts back the offset in force; a valid timer means nothing
// pending.
TEST_F(NavNewDataMotor, ContourOffsetSettlesOrIsPutBack) {
  int context = 0, picked = 0;
  struct Case {
    S32 type;
    void* pPicked;
    void* pFollowed;
    bool restarts;
  };
  const Case cases[] = {
      {1, &picked, &context, false},
      {1, nullptr, nullptr, false},
      {1, nullptr, &context, true},
      {2, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.pPicked ? " picked" : "") + (c.pFollowed ? " followed" : ""));
    s_tFTCData.s32FtcType = c.type;
    s_pContourAddr = c.pPicked;
    s_tFTCTrack.pVectroStructAddr = c.pFollowed;
    H_DATABASE_bUpdateValueFloat(FCID("IPOT"), 0.0f, 2);
    s_vNotice("IPFO", s_f(4.0f));
    EXPECT_FLOAT_EQ(s_item("IPOT"), c.restarts ? 4.0f : 0.0f);
  }
  s_tFTCData.s32FtcType = 1;
  s_pContourAddr = nullptr;
  s_tFTCTrack.pVectroStructAddr = &context;
  s_tFTCTrack.fCtrOffsetInMeters = 2.0f;
  H_DATABASE_bUpdateValueFloat(FCID("IPFO"), 6.0f, 2);
  s_vNotice("IPOT", s_f(6.0f), false);  // the library gives no track at that offset
  EXPECT_NEAR(s_item("IPFO"), dConvertToInternal(2.0, D_DISTANCE, U_METRES), 1e-5);
  EXPECT_FLOAT_EQ(s_tFTCTrack.fCtrOffsetInMeters, 2.0f);
  s_nOffsetRoveloTimeout = 3;
  s_vNotice("IPOT", s_f(6.0f), true);
  EXPECT_EQ(s_nOffsetRoveloTimeout, -1);
}

// The followed circle's radius: only in circle mode, sent to the motor, and the settling timer
// restarted while a contour is followed.
TEST_F(NavNewDataMotor, CircleRadiusWhileNavigatingReachesTheMotorInCircleMode) {
  CircleModeNavigating.dCircleModeRadiusInMeter = 30.0;
  s_vNotice("SPCN", s_f(45.0f));
  EXPECT_TRUE(s_calls.empty());
  EXPECT_EQ(CircleModeNavigating.dCircleModeRadiusInMeter, 30.0);
  s_CurrentFTCType = 3;
  s_tFTCData.s32FtcType = 3;
  H_DATABASE_bUpdateValueFloat(FCID("IPOT"), 0.0f, 2);
  s_vNotice("SPCN", s_f(45.0f));
  EXPECT_EQ(s_calls, std::vector<std::string>{"pattern"});
  EXPECT_EQ(CircleModeNavigating.dCircleModeRadiusInMeter, 45.0);
  EXPECT_FLOAT_EQ(s_item("IPOT"), 45.0f);
}

}  // namespace
