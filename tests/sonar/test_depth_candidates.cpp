// Candidate lists ordered by energy and the multi-return pattern test.
#include "sonar/process/s_depth_candidates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TARGETCANDIDATE cand(U32 peak, U64 e, U32 start = 0, U32 stop = 0) {
  TARGETCANDIDATE c{};
  c.u32PeakIndex = peak;
  c.u32StartIndex = start == 0 ? peak : start;
  c.u32StopIndex = stop == 0 ? peak : stop;
  c.u64Energy = e;
  c.u64EnergyTotal = e * 2;
  return c;
}

class Candidates : public testing::Test {
 protected:
  void SetUp() override { S_DEPTH_vSetEnergyCriteriaFlag(TRUE); }
};

TEST_F(Candidates, InsertionIntoAFullList) {
  TARGETCANDIDATE list[10];
  U32 n = 0;
  for (U32 k = 0; k < 10; k++) {
    const TARGETCANDIDATE c = cand(100 + k, 1000 - 10 * k);
    S_DEPTH_vAddCandidateToList(list, &n, &c, 10);
  }
  ASSERT_EQ(n, 10u);
  const TARGETCANDIDATE weak = cand(5, 1);
  S_DEPTH_vAddCandidateToList(list, &n, &weak, 10);
  EXPECT_EQ(n, 10u);
  for (U32 k = 0; k < 10; k++) EXPECT_EQ(list[k].u32PeakIndex, 100 + k) << "unchanged";
  const TARGETCANDIDATE eq3 = cand(7, list[3].u64Energy);
  S_DEPTH_vAddCandidateToList(list, &n, &eq3, 10);
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(list[3].u32PeakIndex, 7u) << "before the equal one";
  EXPECT_EQ(list[4].u32PeakIndex, 103u);
  EXPECT_EQ(list[9].u32PeakIndex, 108u) << "the old tenth fell out";
}

TEST_F(Candidates, CountNeverAboveCapacityAndOrderByTheChosenEnergy) {
  TARGETCANDIDATE list[3];
  U32 n = 0;
  for (U32 k = 0; k < 20; k++) {
    const TARGETCANDIDATE c = cand(k + 1, (k * 37) % 11);
    S_DEPTH_vAddCandidateToList(list, &n, &c, 3);
    ASSERT_LE(n, 3u);
  }
  EXPECT_GE(list[0].u64Energy, list[1].u64Energy);
  EXPECT_GE(list[1].u64Energy, list[2].u64Energy);
  // Total energy orders instead when the criterion is off.
  S_DEPTH_vSetEnergyCriteriaFlag(FALSE);
  TARGETCANDIDATE a = cand(1, 10), b = cand(2, 5);
  a.u64EnergyTotal = 1;
  TARGETCANDIDATE l2[2];
  U32 m = 0;
  S_DEPTH_vAddCandidateToList(l2, &m, &a, 2);
  S_DEPTH_vAddCandidateToList(l2, &m, &b, 2);
  EXPECT_EQ(l2[0].u32PeakIndex, 2u);
}

TEST_F(Candidates, PatternNeedsTwoCandidates) {
  const TARGETCANDIDATE one[1] = {cand(200, 100)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(one, 1, 0, 0), -1);
}

TEST_F(Candidates, HalfDepthPeakByPassOne) {
  // 200 / 2 - 104 = -4: found; 105: -5, not by pass 1 (pass 2 uses mid-points: make them far).
  TARGETCANDIDATE a[2] = {cand(200, 100, 190, 210), cand(104, 100, 30, 40)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 2, 0, 0), 1);
  a[1] = cand(105, 100, 30, 40);
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 2, 0, 0), -1);
  a[1] = cand(71, 100, 30, 40);  // 100 - 71 = 29: the upper bound
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 2, 0, 0), 1);
  a[1] = cand(70, 100, 30, 40);
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 2, 0, 0), -1);
}

TEST_F(Candidates, PassTwoByMidPoints) {
  // Reference mid-point (190 + 230) / 2 = 210; candidate mid-point (90 + 110) = 200 summed:
  // (210 - 200) / 2 = 5 lies in -4..29; its peak 60 fails pass 1 (100 - 60 = 40).
  TARGETCANDIDATE a[2] = {cand(200, 100, 190, 230), cand(60, 100, 90, 110)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 2, 0, 0), 1);
}

TEST_F(Candidates, AnIndexZeroMatchIsReplacedByALaterOne) {
  // Reference 2 at 400; candidate 0 at 200 (first match) and candidate 1 at 190, weaker: the
  // later match replaces index 0 whatever its energy.
  TARGETCANDIDATE a[3] = {cand(200, 1000), cand(190, 20), cand(400, 100)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 3, 2, 0), 1);
}

TEST_F(Candidates, PassThreePrefersTheShallowerFirstReturn) {
  // Reference 0 at 400; 1 at 200 matches pass 1; 1 and 2 (at 100) form a pair: 200 / 2 - 100 = 0,
  // so pass 3 offers the shallower 2.
  TARGETCANDIDATE a[3] = {cand(400, 100), cand(200, 100), cand(100, 100)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 3, 0, 0), 2);
}

TEST_F(Candidates, EnergyFactors) {
  // Pattern candidate at 100 with a tenth of the reference's energy: factor 12 passes the first
  // check; with a reference other than 0 and a last peak of 600 the factor is 2: rejected.
  TARGETCANDIDATE a[3] = {cand(10, 5000), cand(200, 1000), cand(100, 100)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 3, 1, 140), 2) << "factor 16 up to 149";
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(a, 3, 1, 600), -1);
  TARGETCANDIDATE b[2] = {cand(200, 1000), cand(100, 100)};
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(b, 2, 0, 600), 1) << "reference 0: the first check only";
  b[1] = cand(100, 83);  // 12 x 83 = 996 < 1000
  EXPECT_EQ(S_DEPTH_s32FindMultiReturnPattern(b, 2, 0, 600), -1);
}

}  // namespace
