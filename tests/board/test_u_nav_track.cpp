// Tests of the track record: its byte layout, appending (long steps, the antimeridian, gaps, a
// full ring), the walk, the gap test, cutting back, and records loaded with any values.
#include "board/navmath/u_nav_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/fuzz_seeds.h"

namespace {

struct WalkStep {
  TRACKPOINT_TYPE type;
  POINT pt;
  U16 depth;
  U16 iteratorAfter;
};

// A zeroed record on the heap, exactly one record long (AddressSanitizer sees any access past
// its end).
std::unique_ptr<TRACK> NewTrack() { return std::make_unique<TRACK>(); }

POINT Pt(S32 x, S32 y) { return POINT{x, y}; }

// Every step of a full walk up to (not including) the first TRACKPOINT_INVALID.
std::vector<WalkStep> Walk(TRACK* pTrack) {
  std::vector<WalkStep> steps;
  U16 iterator = 0;
  POINT pt{0, 0};
  for (int guard = 0; guard < 70000; guard++) {
    U16 depth = 0xFFFF;
    TRACKPOINT_TYPE type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth);
    if (type == TRACKPOINT_INVALID) return steps;
    steps.push_back({type, pt, depth, iterator});
  }
  ADD_FAILURE() << "the walk does not end";
  return steps;
}

void ExpectPoint(const POINT& actual, S32 x, S32 y) {
  EXPECT_EQ(actual.x, x);
  EXPECT_EQ(actual.y, y);
}

void ExpectEntry(const TRACK_DELTA_DEPTH_TRIPLE& entry, S16 x, S16 y, U16 depth) {
  EXPECT_EQ(entry.x, x);
  EXPECT_EQ(entry.y, y);
  EXPECT_EQ(entry.u16Depth, depth);
}

TEST(TrackLayout, FieldOffsetsAndSizes) {
  EXPECT_EQ(sizeof(TRACK), 131072u);
  EXPECT_EQ(sizeof(TRACK_HEADER), 60u);
  EXPECT_EQ(sizeof(TRACK_DELTA_DEPTH_TRIPLE), 6u);
  EXPECT_EQ(offsetof(TRACK_HEADER, u16Count), 0u);
  EXPECT_EQ(offsetof(TRACK_HEADER, u16FirstDelta), 2u);
  EXPECT_EQ(offsetof(TRACK_HEADER, u32DateTime), 4u);
  EXPECT_EQ(offsetof(TRACK_HEADER, ptFirst), 8u);
  EXPECT_EQ(offsetof(TRACK_HEADER, ptLast), 16u);
  EXPECT_EQ(offsetof(TRACK_HEADER, ptLowerLeft), 24u);
  EXPECT_EQ(offsetof(TRACK_HEADER, ptUpperRight), 32u);
  EXPECT_EQ(offsetof(TRACK_HEADER, sName), 40u);
  EXPECT_EQ(offsetof(TRACK, aDelta), 60u);
  EXPECT_EQ(offsetof(TRACK, aDelta[7]), 60u + 6u * 7u);
  EXPECT_EQ(offsetof(TRACK, u16Reserved), 131070u);
}

// A track of three points, the third after a gap, written out: the bytes as the record's
// layout gives them, little-endian, set by hand.
TEST(TrackLayout, RecordBytesOfATrackWithAGap) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 2000), 7, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1100, 1950), 30, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(5000, -3000), 45, TRUE);
  track->sHeader.u32DateTime = 0x5F5E1234;
  std::memcpy(track->sHeader.sName, "Track 1", 8);
  track->u16Reserved = 0xBEEF;

  std::vector<U8> expected(TRACK_RECORD_BYTES, 0);
  auto put = [&expected](size_t offset, std::vector<U8> bytes) {
    std::memcpy(expected.data() + offset, bytes.data(), bytes.size());
  };
  put(0, {0x05, 0x00});                                      // u16Count: 2 points + pair + 1
  put(2, {0x00, 0x00});                                      // u16FirstDelta
  put(4, {0x34, 0x12, 0x5E, 0x5F});                          // u32DateTime
  put(8, {0xE8, 0x03, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00});  // ptFirst (1000, 2000)
  put(16, {0x88, 0x13, 0x00, 0x00, 0x48, 0xF4, 0xFF, 0xFF}); // ptLast (5000, -3000)
  put(24, {0xE8, 0x03, 0x00, 0x00, 0x48, 0xF4, 0xFF, 0xFF}); // ptLowerLeft (1000, -3000)
  put(32, {0x88, 0x13, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00}); // ptUpperRight (5000, 2000)
  put(40, {'T', 'r', 'a', 'c', 'k', ' ', '1'});              // sName
  put(60, {0x64, 0x00, 0xCE, 0xFF, 0x1E, 0x00});             // (100, -50), depth 30
  put(66, {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00});             // gap marker, first half
  put(72, {0x00, 0x80, 0x00, 0x80, 0x00, 0x00});             // gap marker, second half
  put(78, {0x3C, 0x0F, 0xAA, 0xEC, 0x2D, 0x00});             // (3900, -4950), depth 45
  put(131070, {0xEF, 0xBE});                                 // u16Reserved

  std::vector<U8> written(TRACK_RECORD_BYTES, 0xA5);
  U_NAV_vTrackToBytes(track.get(), written.data());
  EXPECT_EQ(written, expected);

  auto read = NewTrack();
  std::memset(read.get(), 0x5A, sizeof(TRACK));
  U_NAV_vTrackFromBytes(expected.data(), read.get());
  EXPECT_EQ(std::memcmp(read.get(), track.get(), sizeof(TRACK)), 0);
}

TEST(TrackAppend, LongStepStoresItsMidpointFirst) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(40000, 0), 9, FALSE);
  EXPECT_EQ(track->sHeader.u16Count, 3);
  ExpectEntry(track->aDelta[0], 20000, 0, 9);
  ExpectEntry(track->aDelta[1], 20000, 0, 9);
  ExpectPoint(track->sHeader.ptLast, 40000, 0);
}

TEST(TrackAppend, VeryLongStepBecomesAChainOfShortSteps) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(-3000000, 1000000), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(2000000, -500000), 4, FALSE);
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_EQ(steps.size(), track->sHeader.u16Count);
  ExpectPoint(steps.back().pt, 2000000, -500000);
  for (U16 i = 0; i + 1 < track->sHeader.u16Count; i++) {
    EXPECT_LT(std::abs(track->aDelta[i].x), 32768);
    EXPECT_LT(std::abs(track->aDelta[i].y), 32768);
  }
}

TEST(TrackAppend, AntimeridianIsCrossedTheShortWay) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(20038000, 100), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(-20038000, 100), 5, FALSE);
  EXPECT_EQ(track->sHeader.u16Count, 2);
  ExpectEntry(track->aDelta[0], 600, 0, 5);
  EXPECT_EQ(track->sHeader.ptLast.x, -20038000);
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].pt.x, -20038000);
}

TEST(TrackAppend, SmallStepOverZeroStaysSmall) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(-5, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(5, 0), 0, FALSE);
  EXPECT_EQ(track->sHeader.u16Count, 2);
  EXPECT_EQ(track->aDelta[0].x, 10);
}

TEST(TrackAppend, GapPointAddsAMarkerPairAndTheWalkSkipsIt) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(100, 0), 3, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(900, 400), 8, TRUE);
  EXPECT_EQ(track->sHeader.u16Count, 2 + 3);
  ExpectEntry(track->aDelta[1], 0x7FFF, 0x7FFF, 0);
  ExpectEntry(track->aDelta[2], -0x8000, -0x8000, 0);
  ExpectEntry(track->aDelta[3], 800, 400, 8);
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].type, TRACKPOINT_NORMAL);
  EXPECT_EQ(steps[1].type, TRACKPOINT_NORMAL);
  EXPECT_EQ(steps[1].iteratorAfter, 2);
  EXPECT_EQ(steps[2].type, TRACKPOINT_GAP);
  EXPECT_EQ(steps[2].iteratorAfter, 2 + 3);  // the pair and the point
  ExpectPoint(steps[2].pt, 900, 400);
  EXPECT_EQ(steps[2].depth, 8);
  // Past the end: TRACKPOINT_INVALID, and the iterator still counts.
  U16 iterator = 5;
  POINT pt{0, 0};
  U16 depth = 0;
  EXPECT_EQ(U_NAV_eScanTrack(track.get(), &iterator, &pt, &depth), TRACKPOINT_INVALID);
  EXPECT_EQ(iterator, 6);
}

TEST(TrackAppend, FullRingDropsTheOldestPoint) {
  auto track = NewTrack();
  for (S32 i = 0; i < TRACK_MAX_POINTS; i++) U_NAV_vAddTrackPoint(track.get(), Pt(i * 10, -i), 1, FALSE);
  EXPECT_EQ(track->sHeader.u16Count, TRACK_MAX_POINTS);
  ExpectPoint(track->sHeader.ptFirst, 0, 0);
  U_NAV_vAddTrackPoint(track.get(), Pt(TRACK_MAX_POINTS * 10, -TRACK_MAX_POINTS), 1, FALSE);
  EXPECT_EQ(track->sHeader.u16Count, TRACK_MAX_POINTS);
  ExpectPoint(track->sHeader.ptFirst, 10, -1);
  EXPECT_EQ(track->sHeader.u16FirstDelta, 1);
  // The box is not shrunk by the drop.
  ExpectPoint(track->sHeader.ptLowerLeft, 0, -TRACK_MAX_POINTS);
  ExpectPoint(track->sHeader.ptUpperRight, TRACK_MAX_POINTS * 10, 0);
}

TEST(TrackAppend, OldestGapIsDroppedWhole) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(500, 500), 0, TRUE);
  S32 x = 500;
  while (track->sHeader.u16Count < TRACK_MAX_POINTS) U_NAV_vAddTrackPoint(track.get(), Pt(x += 5, 500), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(x += 5, 500), 0, FALSE);
  EXPECT_EQ(track->sHeader.u16FirstDelta, 3);
  EXPECT_EQ(track->sHeader.u16Count, TRACK_MAX_POINTS - 3 + 1);
  ExpectPoint(track->sHeader.ptFirst, 500, 500);
}

TEST(TrackAppend, GapPointIntoANearlyFullRingDropsFirst) {
  auto track = NewTrack();
  for (S32 i = 0; i < TRACK_MAX_POINTS - 1; i++) U_NAV_vAddTrackPoint(track.get(), Pt(i, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(30000, 0), 0, TRUE);
  EXPECT_EQ(track->sHeader.u16Count, TRACK_MAX_POINTS);
  ExpectPoint(track->sHeader.ptFirst, 2, 0);
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back().type, TRACKPOINT_GAP);
  ExpectPoint(steps.back().pt, 30000, 0);
}

TEST(TrackAppend, LatitudeBeyondTheWorldIsLimited) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 15420000), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 15500000), 0, FALSE);
  EXPECT_EQ(track->sHeader.ptLast.y, 15433198);
  EXPECT_EQ(track->sHeader.ptUpperRight.y, 15433198);
  // Far beyond the limit, twice: the halving of the long step ends (it chases the limited
  // point), and the walk agrees with the header.
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 20000000), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(0, -20000000), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(0, -20000000), 0, FALSE);
  EXPECT_EQ(track->sHeader.ptLast.y, -15433198);
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_EQ(steps.size(), track->sHeader.u16Count);
  ExpectPoint(steps.back().pt, 0, -15433198);
}

// Many points with gaps, through several turns of the ring: the walk gives exactly the most
// recent points in order, gaps marked, and ends at ptLast.
TEST(TrackAppend, WalkReturnsTheNewestPointsThroughManyTurns) {
  auto track = NewTrack();
  std::mt19937 random(7);
  std::vector<std::pair<POINT, bool>> model;
  S64 x = 20030000, y = 0;
  for (int i = 0; i < 50000; i++) {
    bool gap = !model.empty() && random() % 97 == 0;
    x += static_cast<S64>(random() % 2001) - 500;
    y += static_cast<S64>(random() % 2001) - 1000;
    if (x > TRACK_X_LIMIT) x -= TRACK_WORLD_WIDTH;
    POINT pt = Pt(static_cast<S32>(x), static_cast<S32>(y));
    U_NAV_vAddTrackPoint(track.get(), pt, static_cast<U16>(i), gap ? TRUE : FALSE);
    model.push_back({pt, gap});
  }
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_GT(steps.size(), 18000u);
  size_t offset = model.size() - steps.size();
  for (size_t i = 0; i < steps.size(); i++) {
    ExpectPoint(steps[i].pt, model[offset + i].first.x, model[offset + i].first.y);
    if (i > 0) {
      EXPECT_EQ(steps[i].type == TRACKPOINT_GAP, model[offset + i].second) << i;
    }
  }
  ExpectPoint(track->sHeader.ptLast, model.back().first.x, model.back().first.y);
}

TEST(TrackGapTest, EmptyRingAtIndexZeroIsNoGap) {
  auto track = NewTrack();
  for (U16 i = 0; i < 4; i++) {
    track->aDelta[i].x = i % 2 == 0 ? TRACK_GAP_MARK_FIRST : TRACK_GAP_MARK_SECOND;
    track->aDelta[i].y = track->aDelta[i].x;
  }
  track->sHeader.u16FirstDelta = 0;
  track->sHeader.u16Count = 1;  // last index 0 + 1 - 2 = 0xFFFF
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(track.get(), 0));
  track->sHeader.u16FirstDelta = 1;
  track->sHeader.u16Count = 0;
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(track.get(), 0));
  // The same pair with an entry after it in use is a gap.
  track->aDelta[2] = {5, 5, 0};
  track->sHeader.u16FirstDelta = 0;
  track->sHeader.u16Count = 4;
  EXPECT_TRUE(U_NAV_bTrackDeltaIsGapPoint(track.get(), 0));
  // A pair that ends the track is not.
  track->sHeader.u16Count = 3;
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(track.get(), 0));
}

// A marker pair that ends a ring which wraps (left so by a cut back) is read as plain
// entries: the walk never reads the unused entry after it.
TEST(TrackGapTest, TrailingPairInAWrappedRingIsNoGap) {
  auto track = NewTrack();
  track->sHeader.u16FirstDelta = TRACK_DELTA_COUNT - 1;
  track->sHeader.u16Count = 4;
  track->sHeader.ptFirst = Pt(1000, 1000);
  track->aDelta[TRACK_DELTA_COUNT - 1] = {10, 20, 1};
  track->aDelta[0] = {TRACK_GAP_MARK_FIRST, TRACK_GAP_MARK_FIRST, 0};
  track->aDelta[1] = {TRACK_GAP_MARK_SECOND, TRACK_GAP_MARK_SECOND, 0};
  track->aDelta[2] = {500, 500, 99};  // not in use
  EXPECT_FALSE(U_NAV_bTrackDeltaIsGapPoint(track.get(), 0));
  std::vector<WalkStep> steps = Walk(track.get());
  ASSERT_EQ(steps.size(), 4u);
  for (const WalkStep& step : steps) {
    EXPECT_EQ(step.type, TRACKPOINT_NORMAL);
    EXPECT_NE(step.depth, 99);
  }
  ExpectPoint(steps[3].pt, 1010 - 1, 1020 - 1);
}

TEST(TrackCutBack, PointOnTheNewestSegmentRemovesOnlyTheNewestPoint) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, -800), 0, FALSE);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(1000, -400)));
  EXPECT_EQ(track->sHeader.u16Count, 2);
  ExpectPoint(track->sHeader.ptLast, 1000, 0);
  ExpectPoint(track->sHeader.ptLowerLeft, 0, 0);
  ExpectPoint(track->sHeader.ptUpperRight, 1000, 0);
}

TEST(TrackCutBack, PointOnAnOlderSegmentCutsThere) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 800), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(3000, 800), 0, FALSE);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(400, 0)));
  EXPECT_EQ(track->sHeader.u16Count, 1);
  ExpectPoint(track->sHeader.ptLast, 0, 0);
  ExpectPoint(track->sHeader.ptUpperRight, 0, 0);
}

TEST(TrackCutBack, SinglePointTrack) {
  auto track = NewTrack();
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(track.get(), Pt(0, 0)));
  U_NAV_vAddTrackPoint(track.get(), Pt(70, 80), 0, FALSE);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(track.get(), Pt(70, 81)));
  EXPECT_EQ(track->sHeader.u16Count, 1);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(70, 80)));
  EXPECT_EQ(track->sHeader.u16Count, 0);
  // A cleared track takes its next point as a fresh first point.
  U_NAV_vAddTrackPoint(track.get(), Pt(-9, 9), 0, FALSE);
  ExpectPoint(track->sHeader.ptFirst, -9, 9);
  ExpectPoint(track->sHeader.ptLowerLeft, -9, 9);
}

TEST(TrackCutBack, FirstPointOnlyMatchesExactly) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 100), 0, FALSE);
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(track.get(), Pt(50, 50)));
  EXPECT_EQ(track->sHeader.u16Count, 2);
}

// Differences are taken in 32 bits: a cursor 65 km along the line of a 100 m segment is not on
// it (16-bit differences would wrap and cut the track there).
TEST(TrackCutBack, FarPointOnTheSegmentLineIsNotOnTheSegment) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(100, 0), 0, FALSE);
  std::vector<U8> before(TRACK_RECORD_BYTES);
  U_NAV_vTrackToBytes(track.get(), before.data());
  EXPECT_FALSE(U_NAV_bRemoveTrackPoint(track.get(), Pt(65586, 0)));
  std::vector<U8> after(TRACK_RECORD_BYTES);
  U_NAV_vTrackToBytes(track.get(), after.data());
  EXPECT_EQ(before, after);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(50, 0)));
  EXPECT_EQ(track->sHeader.u16Count, 1);
  ExpectPoint(track->sHeader.ptLast, 0, 0);
}

TEST(TrackCutBack, SegmentAcrossTheAntimeridian) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(20038000, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(-20038000, 0), 0, FALSE);
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(-20038250, 0)));  // the same as 20038350
  EXPECT_EQ(track->sHeader.u16Count, 1);
  ExpectPoint(track->sHeader.ptLast, 20038000, 0);
}

TEST(TrackCutBack, GapPairsMoveTheBoxByMinusOne) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(0, 0), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 1000), 0, TRUE);
  U_NAV_vAddTrackPoint(track.get(), Pt(1000, 2000), 0, FALSE);
  // On the newest segment: the track ends at the gap point, the pair recounted in the box.
  EXPECT_TRUE(U_NAV_bRemoveTrackPoint(track.get(), Pt(1000, 1500)));
  EXPECT_EQ(track->sHeader.u16Count, 4);
  ExpectPoint(track->sHeader.ptLast, 1000, 1000);
  ExpectPoint(track->sHeader.ptLowerLeft, -1, -1);
  ExpectPoint(track->sHeader.ptUpperRight, 32767, 32767);
}

TEST(TrackClear, OnlyCountAndFirstIndexChange) {
  auto track = NewTrack();
  U_NAV_vAddTrackPoint(track.get(), Pt(1, 2), 0, FALSE);
  U_NAV_vAddTrackPoint(track.get(), Pt(3, 4), 0, FALSE);
  track->sHeader.u16FirstDelta = 17;
  U_NAV_vClearTrack(&track->sHeader);
  EXPECT_EQ(track->sHeader.u16Count, 0);
  EXPECT_EQ(track->sHeader.u16FirstDelta, 0);
  ExpectPoint(track->sHeader.ptLast, 3, 4);
}

// Records loaded with out-of-range counts, indexes and positions: every operation stays
// inside the record and ends.
TEST(TrackBadRecord, AnyHeaderStaysInsideTheRecord) {
  struct Case {
    U16 count;
    U16 first;
    POINT ptFirst;
    POINT ptLast;
  } cases[] = {
      {65535, 65535, {0, 0}, {0, 0}},
      {21837, 21835, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}},
      {40000, 30000, {20038300, -15433198}, {-20038300, 15433198}},
      {2, 65000, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto track = NewTrack();
    std::mt19937 random(c.count);
    for (U32 i = 0; i < TRACK_DELTA_COUNT; i++) {
      track->aDelta[i] = {static_cast<S16>(random()), static_cast<S16>(random()), static_cast<U16>(random())};
      if (i % 5 == 0) track->aDelta[i] = {TRACK_GAP_MARK_FIRST, TRACK_GAP_MARK_FIRST, 0};
      if (i % 5 == 1) track->aDelta[i] = {TRACK_GAP_MARK_SECOND, TRACK_GAP_MARK_SECOND, 0};
    }
    track->sHeader.u16Count = c.count;
    track->sHeader.u16FirstDelta = c.first;
    track->sHeader.ptFirst = c.ptFirst;
    track->sHeader.ptLast = c.ptLast;
    std::vector<WalkStep> steps = Walk(track.get());
    EXPECT_LE(steps.size(), static_cast<size_t>(TRACK_MAX_POINTS));
    // The first point is ptFirst as stored; every point after it is inside the world.
    for (size_t i = 1; i < steps.size(); i++) {
      EXPECT_LE(std::abs(static_cast<S64>(steps[i].pt.x)), TRACK_X_LIMIT);
      EXPECT_LE(std::abs(static_cast<S64>(steps[i].pt.y)), TRACK_Y_LIMIT);
    }
    U_NAV_vAddTrackPoint(track.get(), Pt(INT32_MAX, INT32_MIN), 1, FALSE);
    U_NAV_vAddTrackPoint(track.get(), Pt(INT32_MIN, INT32_MAX), 2, TRUE);
    EXPECT_LE(track->sHeader.u16Count, TRACK_MAX_POINTS);
    EXPECT_LE(std::abs(static_cast<S64>(track->sHeader.ptLast.x)), TRACK_X_LIMIT);
    EXPECT_LE(std::abs(static_cast<S64>(track->sHeader.ptLast.y)), TRACK_Y_LIMIT);
    U_NAV_bRemoveTrackPoint(track.get(), Pt(0, 0));
    U_NAV_bRemoveTrackPoint(track.get(), track->sHeader.ptFirst);
    Walk(track.get());
  }
}

// The seeds of the fuzz target written by appends each walk to their own last point. The one
// hand-made header, whose newest point has the largest x a S32 holds, walks to an end, and an
// append of that same extreme point lands inside the world.
TEST(TrackFuzzSeeds, SeedsAreTracks) {
  std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_track_record");
  ASSERT_GE(seeds.size(), 3u);
  for (const FuzzSeed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // A record shorter than a whole one is read with zeros after it, as the fuzz target does.
    std::vector<U8> record(TRACK_RECORD_BYTES, 0);
    std::memcpy(record.data(), seed.bytes.data(), std::min<size_t>(seed.bytes.size(), record.size()));
    auto track = NewTrack();
    U_NAV_vTrackFromBytes(record.data(), track.get());
    std::vector<WalkStep> steps = Walk(track.get());
    if (seed.name == "last-point-at-type-limit") {
      ASSERT_EQ(track->sHeader.ptLast.x, INT32_MAX);
      U_NAV_vAddTrackPoint(track.get(), Pt(INT32_MAX, track->sHeader.ptLast.y - 100), 1, FALSE);
      const POINT last = track->sHeader.ptLast;
      EXPECT_TRUE(last.x >= -TRACK_X_LIMIT && last.x <= TRACK_X_LIMIT && last.y >= -TRACK_Y_LIMIT &&
                  last.y <= TRACK_Y_LIMIT)
          << last.x << "," << last.y;
      continue;
    }
    if (track->sHeader.u16Count == 0) {
      EXPECT_TRUE(steps.empty());
      continue;
    }
    ASSERT_FALSE(steps.empty());
    ExpectPoint(steps.back().pt, track->sHeader.ptLast.x, track->sHeader.ptLast.y);
  }
}

}  // namespace
