// The fusion of the down-looking picture's left, right and down columns: the share of the
// smaller and larger side by "SDBW", the down column below the bottom row for sonar type 34,
// the blank column of the 360 unit that is not sweeping, and the bounds of the work.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "board/util/u_convert.h"
#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_colors.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 N = 8;  // rows of beam 6's main window
constexpr U8 GUARD = 0xA5;
constexpr COLOR ENTRY_32 = 0x12AB;

class Combine : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    g_u32SpeedOfSoundInWater = 1463;
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vCreateRings();
    SonarViewInfo.unitsDepth = U_FEET;
    for (BEAM_INFO& b : s_sBeamInfo) b.pMain = nullptr;
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.Beam = SONAR_NO_BEAM;
    SonarViewInfo.Window[2].Beam = 6;
    SonarViewInfo.Window[2].u32HistoryHeight = N;
    s_sBeamInfo[6].pMain = &SonarViewInfo.Window[2];
    s_bMSSDeployed = FALSE;
    s_MSSObject.SweepStatus = 0;
    saved32 = gCOLOR_pcolColorTable[32];
    gCOLOR_pcolColorTable[32] = ENTRY_32;
    // The displayed range 0-10 m: the bottom row of 5 m is row 4 of 8 (samples 263 of 526).
    Float("SSUD", 0.0f);
    Float("YSLD", 10.0f);
    out.fill(GUARD);
  }
  void TearDown() override { gCOLOR_pcolColorTable[32] = saved32; }
  template <size_t K>
  static void U32Item(const char (&id)[K], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  template <size_t K>
  static void Float(const char (&id)[K], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  }
  // Output rows 0..N-1 between guard bytes.
  std::array<U8, N + 2> out{};
  U8* Out() { return out.data() + 1; }
  COLOR saved32 = 0;
};

std::array<U8, N> Rows(U8 v) {
  std::array<U8, N> a{};
  a.fill(v);
  return a;
}

TEST_F(Combine, TheFusionShareWeighsTheSmallerAndTheLargerSide) {
  struct Case {
    const char* why;
    bool sdbwSet;
    U32 sdbw;
    U8 left, right, expected;
  };
  // a = fusion x 256 / 100: 100 -> 256, 65 -> 166 (beta 90), 0 -> 0.
  const Case cases[] = {
      {"SDBW 0: the smaller side", true, 0, 200, 50, 50},
      {"SDBW 0, sides swapped", true, 0, 50, 200, 50},
      {"SDBW 1: (90 x 200 + 166 x 100) >> 8", true, 1, 200, 100, 135},
      {"SDBW 1, equal sides stay", true, 1, 77, 77, 77},
      {"SDBW 2: the larger side", true, 2, 200, 50, 200},
      {"SDBW large: the larger side", true, 0xFFFFFFFF, 3, 250, 250},
      {"SDBW invalid: the larger side", false, 0, 10, 90, 90},
  };
  for (const Case& c : cases) {
    SetUp();
    U32Item("YST2", 9);
    if (c.sdbwSet) U32Item("SDBW", c.sdbw);
    auto L = Rows(c.left), R = Rows(c.right), D = Rows(255);
    vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
    for (U32 i = 0; i < N; i++) ASSERT_EQ(Out()[i], c.expected) << c.why << " row " << i;
    EXPECT_EQ(out[0], GUARD) << c.why;
    EXPECT_EQ(out[N + 1], GUARD) << c.why;
    TearDown();
  }
}

TEST_F(Combine, SonarType34TakesTheDownColumnBelowTheBottomRow) {
  struct Case {
    const char* why;
    U32 sdbw, adjust;
    U8 side, down;
    BOOLEAN zoomed;
    float depth;
    std::array<U8, N> expected;
  };
  const Case cases[] = {
      // Rows 0-4 lie above the bottom (row 4 = trunc(263 / 526 x 8)); below it the down column
      // joins in.
      {"larger, bottom at 5 m", 2, 0, 10, 50, FALSE, 5.0f, {10, 10, 10, 10, 10, 50, 50, 50}},
      {"smaller, bottom at 5 m", 0, 0, 10, 4, FALSE, 5.0f, {10, 10, 10, 10, 10, 4, 4, 4}},
      // The amplitude adjustment: a down sample equal to it counts as 0.
      {"smaller, down equals the adjustment", 0, 7, 10, 7, FALSE, 5.0f, {10, 10, 10, 10, 10, 0, 0, 0}},
      {"larger, down less the adjustment", 2, 20, 10, 50, FALSE, 5.0f, {10, 10, 10, 10, 10, 30, 30, 30}},
      // A down sample below the adjustment goes negative: the fused value stays at 0 instead of
      // wrapping to a strong echo ((-332) >> 8 = -2 would be 254).
      {"share 65, down below the adjustment", 1, 5, 0, 3, FALSE, 5.0f, {0, 0, 0, 0, 0, 0, 0, 0}},
      // Zoomed: every row, no adjustment.
      {"zoomed: all rows", 2, 9, 10, 9, TRUE, 5.0f, {10, 10, 10, 10, 10, 10, 10, 10}},
      {"zoomed, deep down echo", 2, 9, 10, 60, TRUE, 5.0f, {60, 60, 60, 60, 60, 60, 60, 60}},
      // A bottom at the upper edge: bottom row 0, every later row is below it.
      {"bottom at 0 m", 2, 0, 10, 50, FALSE, 0.0f, {10, 50, 50, 50, 50, 50, 50, 50}},
      // A bottom beyond the lower edge: no row is below it.
      {"bottom at 40 m", 2, 0, 10, 50, FALSE, 40.0f, {10, 10, 10, 10, 10, 10, 10, 10}},
  };
  for (const Case& c : cases) {
    SetUp();
    U32Item("YST2", 34);
    U32Item("SDBW", c.sdbw);
    T_N_HISTORY_pCopies()->u32AmplitudeAdjust = c.adjust;
    auto L = Rows(c.side), R = Rows(c.side), D = Rows(c.down);
    vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), c.depth, c.zoomed);
    for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], c.expected[i]) << c.why << " row " << i;
    TearDown();
  }
}

TEST_F(Combine, AnEmptyOrInvertedDisplayedRangeHasNoBottomRowDivision) {
  U32Item("YST2", 34);
  U32Item("SDBW", 2);
  auto L = Rows(10), R = Rows(10), D = Rows(50);
  // Upper and lower edge both 10 m: a bottom below them leaves every row above it.
  Float("SSUD", 10.0f);
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 12.0f, FALSE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 10) << i;
  // Upper edge below the lower one.
  Float("SSUD", 20.0f);
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 25.0f, FALSE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 10) << i;
  // Sonar type 34 without a down column (the inset passes none): the sides alone.
  Float("SSUD", 0.0f);
  vCombineNadiviewBeams(L.data(), R.data(), nullptr, Out(), 5.0f, TRUE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 10) << i;
}

TEST_F(Combine, TheOutputMayBeOneOfTheSides) {
  U32Item("YST2", 9);
  U32Item("SDBW", 1);
  std::array<U8, N> L{200, 0, 255, 10, 100, 1, 2, 3}, R{100, 255, 0, 10, 200, 3, 2, 1}, D = Rows(0);
  std::array<U8, N> expected{};
  for (U32 i = 0; i < N; i++) {
    const int mn = std::min(L[i], R[i]), mx = std::max(L[i], R[i]);
    expected[i] = static_cast<U8>((90 * mx + 166 * mn) >> 8);
  }
  EXPECT_EQ(expected[0], 135);
  EXPECT_EQ(expected[1], 89);  // (90 x 255) >> 8
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), R.data(), 5.0f, FALSE);
  EXPECT_EQ(R, expected);
}

TEST_F(Combine, The360UnitThatDoesNotSweepBlanksTheDownLookingPicture) {
  U32Item("YST2", 16);
  U32Item("SDBW", 2);
  auto L = Rows(40), R = Rows(60), D = Rows(0);
  // Not deployed: the column is the low byte of entry 32; the windows stay.
  SONAR_WINDOW& dw = SonarViewInfo.Window[2];
  SONAR_WINDOW& other = SonarViewInfo.Window[0];
  other.Beam = 1;
  COLOR* ring = reinterpret_cast<COLOR*>(dw.ScreenHistory.pBmp->pBuffer);
  COLOR* otherRing = reinterpret_cast<COLOR*>(other.ScreenHistory.pBmp->pBuffer);
  dw.ScreenHistory.u16NextFreeColumn = 300;
  other.ScreenHistory.u16NextFreeColumn = 300;
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 0xAB) << i;
  EXPECT_EQ(dw.ScreenHistory.u16NextFreeColumn, 300);
  EXPECT_EQ(ring[0], 0);
  // Deployed and sweeping: the sides fuse as usual.
  s_bMSSDeployed = TRUE;
  s_MSSObject.SweepStatus = 2;
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 60) << i;
  EXPECT_EQ(dw.ScreenHistory.u16NextFreeColumn, 300);
  // Deployed, not sweeping: every beam-6 ring is blank from column 0, other rings stay.
  s_MSSObject.SweepStatus = 1;
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
  for (U32 i = 0; i < N; i++) EXPECT_EQ(Out()[i], 0xAB) << i;
  EXPECT_EQ(dw.ScreenHistory.u16NextFreeColumn, 0);
  for (size_t k : {size_t{0}, size_t{1043}, size_t{1044} * 600 - 1}) EXPECT_EQ(ring[k], ENTRY_32) << k;
  EXPECT_EQ(other.ScreenHistory.u16NextFreeColumn, 300);
  EXPECT_EQ(otherRing[0], 0);
  EXPECT_EQ(otherRing[1044 * 600 - 1], 0);
}

TEST_F(Combine, NoWindowOrATallWindowLeavesTheOutput) {
  U32Item("YST2", 9);
  auto L = Rows(40), R = Rows(60), D = Rows(0);
  s_sBeamInfo[6].pMain = nullptr;
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
  for (U8 b : out) EXPECT_EQ(b, GUARD);
  s_sBeamInfo[6].pMain = &SonarViewInfo.Window[2];
  SonarViewInfo.Window[2].u32HistoryHeight = 601;
  vCombineNadiviewBeams(L.data(), R.data(), D.data(), Out(), 5.0f, FALSE);
  for (U8 b : out) EXPECT_EQ(b, GUARD);
}

}  // namespace
