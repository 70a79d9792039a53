// Fish identification: the echo scan with its clutter and bottom limits, symmetry, acceptance,
// sizing tables and ordering; merging and copying fish lists; the fish history ring with its
// linking, strict criteria, duplication and reverse scrolling; the fish alarm.
#include "sonar/process/s_zadiza.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_sema.h"
#include "sonar/frontend/s_transducer.h"
#include "sonar/ping/t_n_ping_sched.h"
#include "support/service_fixture.h"

namespace {

constexpr U32 PERIOD = 26;

// Metres of echo depth for a sample index at 26 us and 1463 m/s.
float MetresForSamples(double samples) { return static_cast<float>(samples * PERIOD * 1463.0 / 2000000.0); }

struct Ping {
  std::vector<U8> tvg;
  PING_DESCRIPTOR p{};
  // n samples: clutter of 200 on the first 20, zeros, and a bottom of 250 from `bottom` on; the
  // ping's depth is at `depthSample`.
  Ping(BEAM beam, U32 n, U32 bottom, double depthSample, U8 cycles = 10) : tvg(n, 0) {
    for (U32 k = 0; k < 20 && k < n; k++) tvg[k] = 200;
    for (U32 k = bottom; k < n; k++) tvg[k] = 250;
    p.Beam = beam;
    p.u8TransmitCycles = cycles;
    p.u32NumberOfSamples = n;
    p.pu8TvgdData = tvg.data();
    p.u32SamplePeriodMicroSeconds = PERIOD;
    p.fDepthMetres = MetresForSamples(depthSample);
  }
  // A 3-sample echo at a, a+1, a+2 with the given values.
  void Echo(U32 a, U8 first, U8 second, U8 third) {
    tvg[a] = first;
    tvg[a + 1] = second;
    tvg[a + 2] = third;
  }
};

class Zadiza : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    g_u32SpeedOfSoundInWater = 1463;
    S_TRANSDUCER_vSet2DTransducer(15);
    S_TRANSDUCER_vSetCurrentTransducer(2, 0);
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), 83, P_NORMAL);
    S_ZADIZA_vSetReverseScroll(FALSE);
    Drain();
  }
  void TearDown() override { S_ZADIZA_vSetReverseScroll(FALSE); }

  static FISH_TARGET_LIST Scan(Ping& ping, WATER_TYPE water = WATER_SALT_DEEP, U8 sensitivity = 5) {
    FISH_TARGET_LIST list;
    list.u8NumberOfTargets = 99;
    list.bSimulatedFishList = TRUE;
    S_ZADIZA_vScanForFish(&list, &ping.p, water, sensitivity);
    return list;
  }
  static bool Signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 0) == 0; }
  static void Drain() {
    while (Signalled(SEMA_FISH_ALARM_LARGE) || Signalled(SEMA_FISH_ALARM_MEDIUM) || Signalled(SEMA_FISH_ALARM_SMALL)) {
    }
  }
  // Which fish semaphore is pending now (0 for none); clears them all.
  static SEMA Pending() {
    SEMA s = 0;
    if (Signalled(SEMA_FISH_ALARM_LARGE)) s = SEMA_FISH_ALARM_LARGE;
    if (Signalled(SEMA_FISH_ALARM_MEDIUM)) s = s == 0 ? SEMA_FISH_ALARM_MEDIUM : 1;
    if (Signalled(SEMA_FISH_ALARM_SMALL)) s = s == 0 ? SEMA_FISH_ALARM_SMALL : 1;
    return s;
  }
};

TEST_F(Zadiza, HalfFootAndTablesMatchHandValues) {
  // (304800 / 1463 + 13) / 26 = (208 + 13) / 26 = 8.
  EXPECT_EQ(S_ZADIZA_u32HalfFootSamples(), 8u);
  EXPECT_EQ(FishThresholdTable50kHzFresh.u8MaxPeak, 175);
  EXPECT_EQ(FishThresholdTable50kHzFresh.Table[10].u8Small, 18);
  EXPECT_EQ(FishThresholdTable83kHzSaltTransducer11.Table[10].u8Small, 7);
  EXPECT_EQ(FishThresholdTable83kHzFresh.Table[0].u8Large, 98);
  EXPECT_EQ(FishThresholdTable200kHzSalt.Table[5].u8Medium, 146);
  EXPECT_EQ(FishThresholdTable200kHzSaltTransducer11.Table[9].u8Medium, 68);
  EXPECT_EQ(FishThresholdTable455kHzFreshSide3.Table[9].u8Small, 52);
  EXPECT_EQ(FishSlopeTestValues[1].u8MinimumSlope, 4);
  EXPECT_EQ(FishSlopeTestValues[2].u32ValidUntilSample, 2240u);

  struct {
    BEAM beam;
    WATER_TYPE water;
    U32 lfKHz;
    U8 transducer2D;
    U8 sideTransducer;
    const FISH_SIZING_TABLE* expected;
  } cases[] = {
      {0, WATER_SALT_DEEP, 50, 15, 0, &FishThresholdTable50kHzSalt},
      {0, WATER_FRESH, 50, 11, 0, &FishThresholdTable50kHzFresh},
      {0, WATER_SALT_SHALLOW, 83, 15, 0, &FishThresholdTable83kHzSalt},
      {0, WATER_FRESH, 83, 11, 0, &FishThresholdTable83kHzFreshTransducer11},
      {1, WATER_SALT_DEEP, 83, 15, 0, &FishThresholdTable200kHzSalt},
      {1, WATER_SALT_DEEP, 83, 11, 0, &FishThresholdTable200kHzSaltTransducer11},
      {1, WATER_FRESH, 83, 15, 0, &FishThresholdTable200kHzFresh},
      {2, WATER_SALT_DEEP, 83, 15, 3, &FishThresholdTable455kHzSaltSide3},
      {3, WATER_FRESH, 83, 15, 4, &FishThresholdTable455kHzFreshImaging},
      {4, WATER_FRESH, 83, 15, 3, &FishThresholdTable455kHzFreshImaging},
      {5, WATER_FRESH, 83, 15, 3, nullptr},
      {200, WATER_SALT_DEEP, 83, 15, 3, nullptr},
  };
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), c.lfKHz, P_NORMAL);
    S_TRANSDUCER_vSet2DTransducer(c.transducer2D);
    S_TRANSDUCER_vSetCurrentTransducer(2, c.sideTransducer);
    EXPECT_EQ(S_ZADIZA_pGetSizingTable(c.beam, c.water), c.expected) << "beam " << int(c.beam);
  }
}

TEST_F(Zadiza, QuietWaterHasNoFish) {
  Ping ping(1, 500, 395, 400);
  FISH_TARGET_LIST l = Scan(ping);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
  EXPECT_FALSE(l.bSimulatedFishList);
}

TEST_F(Zadiza, SymmetricEchoIsSizedAndAsymmetricIsDropped) {
  // 200 kHz salt row 5: 124/146/168; accepted above 93 (124 x 3 / 4).
  struct {
    U8 a, b, c;
    int count;
    U8 size;
  } cases[] = {
      {40, 94, 40, 1, 0},    // just above 93
      {40, 93, 40, 0, 0},    // not above 93
      {40, 146, 40, 1, 0},   // small: not above medium
      {40, 147, 40, 1, 1},   // medium
      {40, 169, 40, 1, 2},   // large
      {40, 60, 150, 0, 0},   // peak on the last sample: ratio 8, counts with peak 0
      {150, 60, 40, 0, 0},   // peak on the first sample: ratio 1
  };
  for (const auto& c : cases) {
    Ping ping(1, 500, 395, 400);
    ping.Echo(200, c.a, c.b, c.c);
    FISH_TARGET_LIST l = Scan(ping);
    ASSERT_EQ(l.u8NumberOfTargets, c.count) << int(c.a) << "/" << int(c.b) << "/" << int(c.c);
    if (c.count == 0) continue;
    const FISH_TARGET& t = l.target[0];
    EXPECT_EQ(t.u32DepthInSamples, 201u);
    EXPECT_EQ(t.u8Size, c.size);
    EXPECT_EQ(t.u8Peak, c.b);
    EXPECT_EQ(t.beam, 1);
    EXPECT_TRUE(t.bIdPlusThisFish);
    EXPECT_FALSE(t.bIgnoreThisFish);
    EXPECT_EQ(t.pPreviousInstance, nullptr);
    // T = 5.0 x 10 = 50 us: minimum truncate(25 + 75) = 100, maximum ceil(500 / 26) x 26 = 520.
    EXPECT_EQ(t.criteria.u8MinPeakAmplitude, 124);
    EXPECT_EQ(t.criteria.u8MaxPeakAmplitude, 208);
    EXPECT_EQ(t.criteria.u32MinElongationUs, 100u);
    EXPECT_EQ(t.criteria.u32MaxElongationUs, 520u);
    EXPECT_EQ(t.criteria.u32ElongationUs, 78u);
  }
}

TEST_F(Zadiza, SevenEchoesGiveSixStrongestFirst) {
  Ping ping(1, 500, 395, 400);
  const U8 peaks[7] = {130, 100, 160, 110, 150, 120, 140};
  for (U32 k = 0; k < 7; k++) ping.Echo(40 + k * 40, 40, peaks[k], 40);
  FISH_TARGET_LIST l = Scan(ping);
  ASSERT_EQ(l.u8NumberOfTargets, 6);
  const U8 expected[6] = {160, 150, 140, 130, 120, 110};
  const U32 depth[6] = {121, 201, 281, 41, 241, 161};
  for (U32 k = 0; k < 6; k++) {
    EXPECT_EQ(l.target[k].u8Peak, expected[k]) << k;
    EXPECT_EQ(l.target[k].u32DepthInSamples, depth[k]) << k;
  }
}

TEST_F(Zadiza, SensitivityRowsAndOutOfRangeValues) {
  // 50 kHz fresh, row 10 small 18: a peak needs to exceed 13; values above 10 use row 10.
  H_DATABASE_bUpdateValueU32(FCID("CSFL"), 50, P_NORMAL);
  struct {
    U8 sensitivity;
    U8 peak;
    int count;
  } cases[] = {{10, 13, 0}, {10, 14, 1}, {11, 14, 1}, {255, 14, 1}, {255, 13, 0}, {9, 17, 0}, {9, 18, 1}};
  for (const auto& c : cases) {
    Ping ping(0, 500, 395, 400, 2);  // T = 20 x 2 = 40 us
    ping.Echo(200, 10, c.peak, 10);
    EXPECT_EQ(Scan(ping, WATER_FRESH, c.sensitivity).u8NumberOfTargets, c.count)
        << "sensitivity " << int(c.sensitivity) << " peak " << int(c.peak);
  }
}

TEST_F(Zadiza, SaltLowFrequencySearchStopsAtEightyPercent) {
  // 40 m of depth: salt water searches to 32 m (sample 1683), fresh water to the bottom.
  const double depth40 = 40.0 * 2000000.0 / 1463.0 / PERIOD;
  for (WATER_TYPE water : {WATER_SALT_DEEP, WATER_FRESH}) {
    Ping ping(0, 2300, 2250, depth40, 4);
    ping.Echo(1600, 40, 150, 40);
    ping.Echo(1750, 40, 150, 40);
    FISH_TARGET_LIST l = Scan(ping, water);
    ASSERT_EQ(l.u8NumberOfTargets, water == WATER_FRESH ? 2 : 1) << "water " << water;
    EXPECT_EQ(l.target[0].u32DepthInSamples, water == WATER_FRESH ? 1751u : 1601u);
  }
  // Below 30 m nothing is cut: 29 m searches to the bottom.
  Ping shallow(0, 2300, 2250, 29.0 * 2000000.0 / 1463.0 / PERIOD, 4);
  shallow.Echo(1500, 40, 150, 40);
  EXPECT_EQ(Scan(shallow).u8NumberOfTargets, 1);
}

TEST_F(Zadiza, UntrustedPingsGiveNoFishOrStayInside) {
  // A depth far beyond the ping: the bottom index is held to its last sample.
  Ping deep(1, 500, 500, 0);
  deep.p.fDepthMetres = 1000.0f;
  deep.Echo(200, 40, 150, 40);
  EXPECT_EQ(Scan(deep).u8NumberOfTargets, 1);
  deep.p.fDepthMetres = 1e30f;
  EXPECT_EQ(Scan(deep).u8NumberOfTargets, 1);
  for (float bad : {std::nanf(""), -5.0f}) {
    deep.p.fDepthMetres = bad;
    EXPECT_EQ(Scan(deep).u8NumberOfTargets, 0);
  }
  // Beams outside 0-4, a period of 0, no samples.
  for (BEAM beam : {BEAM(5), BEAM(200)}) {
    Ping ping(1, 500, 395, 400);
    ping.Echo(200, 40, 150, 40);
    ping.p.Beam = beam;
    EXPECT_EQ(Scan(ping).u8NumberOfTargets, 0) << int(beam);
  }
  Ping zero(1, 500, 395, 400);
  zero.Echo(200, 40, 150, 40);
  zero.p.u32SamplePeriodMicroSeconds = 0;
  EXPECT_EQ(Scan(zero).u8NumberOfTargets, 0);
  zero.p.u32SamplePeriodMicroSeconds = PERIOD;
  zero.p.u32NumberOfSamples = 0;
  EXPECT_EQ(Scan(zero).u8NumberOfTargets, 0);
}

FISH_TARGET Fish(U32 depth, U8 size, BEAM beam = 1, U8 peak = 150) {
  FISH_TARGET t{};
  t.u32DepthInSamples = depth;
  t.u8Size = size;
  t.u8Peak = peak;
  t.beam = beam;
  t.bIdPlusThisFish = TRUE;
  t.criteria.u8MinPeakAmplitude = 124;
  t.criteria.u8MaxPeakAmplitude = 208;
  t.criteria.u32MinElongationUs = 100;
  t.criteria.u32MaxElongationUs = 520;
  t.criteria.u32ElongationUs = 130;
  return t;
}
FISH_TARGET_LIST List(std::initializer_list<FISH_TARGET> fish, BOOLEAN simulated = FALSE) {
  FISH_TARGET_LIST l{};
  for (const FISH_TARGET& t : fish) l.target[l.u8NumberOfTargets++] = t;
  l.bSimulatedFishList = simulated;
  return l;
}

TEST_F(Zadiza, MergeAbsorbsWithinHalfAFoot) {
  // 0.3 ft is 5 samples: one target with the larger size and beam.
  FISH_TARGET_LIST existing = List({Fish(100, 0, 0)});
  FISH_TARGET_LIST incoming = List({Fish(105, 2, 1), Fish(108, 1), Fish(92, 1)});
  S_ZADIZA_vMergeFishTargetLists(&existing, &incoming);
  ASSERT_EQ(existing.u8NumberOfTargets, 3);  // 8 samples away is not within reach
  EXPECT_EQ(existing.target[0].u8Size, 2);
  EXPECT_EQ(existing.target[0].beam, 1);
  EXPECT_EQ(existing.target[1].u32DepthInSamples, 108u);
  EXPECT_EQ(existing.target[2].u32DepthInSamples, 92u);
  EXPECT_FALSE(existing.bSimulatedFishList);

  // A full list drops further fish; a simulated list marks the existing one.
  FISH_TARGET_LIST full = List({Fish(10, 0), Fish(30, 0), Fish(50, 0), Fish(70, 0), Fish(90, 0), Fish(110, 0)});
  FISH_TARGET_LIST more = List({Fish(300, 2), Fish(52, 2)}, TRUE);
  S_ZADIZA_vMergeFishTargetLists(&full, &more);
  EXPECT_EQ(full.u8NumberOfTargets, 6);
  EXPECT_EQ(full.target[2].u8Size, 2);
  EXPECT_TRUE(full.bSimulatedFishList);

  // An ignored existing target absorbs nothing; an empty list takes the new ones.
  FISH_TARGET ignored = Fish(100, 0);
  ignored.bIgnoreThisFish = TRUE;
  FISH_TARGET_LIST withIgnored = List({ignored});
  FISH_TARGET_LIST one = List({Fish(101, 1)});
  S_ZADIZA_vMergeFishTargetLists(&withIgnored, &one);
  EXPECT_EQ(withIgnored.u8NumberOfTargets, 2);

  // A count beyond 6 from a peer reads at most 6.
  FISH_TARGET_LIST empty{};
  FISH_TARGET_LIST lying = List({Fish(10, 0), Fish(30, 0), Fish(50, 0), Fish(70, 0), Fish(90, 0), Fish(110, 0)});
  lying.u8NumberOfTargets = 200;
  S_ZADIZA_vMergeFishTargetLists(&empty, &lying);
  EXPECT_EQ(empty.u8NumberOfTargets, 6);
}

TEST_F(Zadiza, CopyTakesCountFlagAndUsedTargets) {
  FISH_TARGET_LIST source = List({Fish(10, 1), Fish(20, 2)}, TRUE);
  FISH_TARGET_LIST dest = List({Fish(1, 0), Fish(2, 0), Fish(3, 0)});
  S_ZADIZA_vCopyFishTargetList(&dest, &source);
  EXPECT_EQ(dest.u8NumberOfTargets, 2);
  EXPECT_TRUE(dest.bSimulatedFishList);
  EXPECT_EQ(dest.target[1].u32DepthInSamples, 20u);
  EXPECT_EQ(dest.target[1].u8Size, 2);
  source.u8NumberOfTargets = 255;
  S_ZADIZA_vCopyFishTargetList(&dest, &source);
  EXPECT_EQ(dest.u8NumberOfTargets, 6);
}

class FishHistory : public Zadiza {
 protected:
  std::unique_ptr<FISH_TARGET_HISTORY> h = std::make_unique<FISH_TARGET_HISTORY>();
  void SetUp() override {
    Zadiza::SetUp();
    S_ZADIZA_vInitialiseHistory(h.get());
  }
  void Add(FISH_TARGET_LIST l) { S_ZADIZA_vAddFishTargetListToHistory(h.get(), &l); }
  FISH_TARGET_LIST& Newest() { return h->Items[h->u16IndexToMostRecentTargets]; }
  // Targets in the whole ring that would be drawn.
  int Drawn() {
    int n = 0;
    for (const FISH_TARGET_LIST& l : h->Items)
      for (U32 k = 0; k < l.u8NumberOfTargets; k++) n += l.target[k].bIgnoreThisFish ? 0 : 1;
    return n;
  }
};

TEST_F(FishHistory, OneFishAcrossFiveColumnsIsDrawnOnceAndAlarmsOnce) {
  int alarms = 0;
  for (U32 k = 0; k < 5; k++) {
    Add(List({Fish(100 + 5 * k, k == 2 ? 2 : 1)}));
    S_ZADIZA_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
    alarms += Pending() != 0 ? 1 : 0;
  }
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 5);
  EXPECT_EQ(alarms, 1);
  EXPECT_EQ(Drawn(), 1);
  ASSERT_EQ(Newest().u8NumberOfTargets, 1);
  EXPECT_FALSE(Newest().target[0].bIgnoreThisFish);
  EXPECT_EQ(Newest().target[0].pPreviousInstance, &h->Items[4].target[0]);
  EXPECT_EQ(Newest().target[0].u8Size, 2) << "the larger size travels with the track";
}

TEST_F(FishHistory, LinkReachGrowsWithColumnsAndDeepJumpKeepsTheOlder) {
  // One column back the reach is 8 samples: 8 deeper does not link.
  Add(List({Fish(100, 1)}));
  Add(List({Fish(108, 1)}));
  EXPECT_EQ(Newest().target[0].pPreviousInstance, nullptr);
  S_ZADIZA_vInitialiseHistory(h.get());
  // Three columns back the reach is 24: 18 deeper links but, more than 16 deeper, the new echo
  // is hidden and the older keeps the larger size.
  Add(List({Fish(100, 0, 0)}));
  S_ZADIZA_vAddEmptyFishTargetListToHistory(h.get());
  S_ZADIZA_vAddEmptyFishTargetListToHistory(h.get());
  Add(List({Fish(118, 2, 0)}));
  EXPECT_EQ(Newest().target[0].pPreviousInstance, &h->Items[1].target[0]);
  EXPECT_TRUE(Newest().target[0].bIgnoreThisFish);
  EXPECT_FALSE(h->Items[1].target[0].bIgnoreThisFish);
  EXPECT_EQ(h->Items[1].target[0].u8Size, 2);
  EXPECT_EQ(Newest().target[0].beam, 0) << "the older was not on the 200 kHz beam";
  // A link to a 200 kHz fish moves the new one to that beam.
  Add(List({Fish(121, 0, 0)}));
  ASSERT_NE(Newest().target[0].pPreviousInstance, nullptr);
  EXPECT_EQ(Newest().target[0].beam, 0);
  S_ZADIZA_vInitialiseHistory(h.get());
  Add(List({Fish(100, 0, 1)}));
  Add(List({Fish(103, 0, 0)}));
  EXPECT_EQ(Newest().target[0].beam, 1);
  // Beyond 12 columns nothing links.
  S_ZADIZA_vInitialiseHistory(h.get());
  Add(List({Fish(100, 0)}));
  for (int k = 0; k < 12; k++) S_ZADIZA_vAddEmptyFishTargetListToHistory(h.get());
  Add(List({Fish(101, 0, 0)}));
  EXPECT_EQ(Newest().target[0].pPreviousInstance, nullptr);
}

TEST_F(FishHistory, EchoFailingStrictCriteriaIsNeverDrawnNorLinked) {
  FISH_TARGET loud = Fish(100, 2, 1, 220);  // peak above the table maximum 208
  Add(List({loud}));
  S_ZADIZA_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
  EXPECT_EQ(Pending(), 0);
  EXPECT_TRUE(Newest().target[0].bIgnoreThisFish);
  EXPECT_TRUE(Newest().target[0].criteria.bRemovedFish);
  EXPECT_EQ(Newest().target[0].pPreviousInstance, &Newest().target[0]);
  EXPECT_EQ(Drawn(), 0);
  // The next column's echo next to it does not link and stands on its own.
  Add(List({Fish(102, 1)}));
  EXPECT_EQ(Newest().target[0].pPreviousInstance, nullptr);
  S_ZADIZA_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
  EXPECT_EQ(Pending(), SEMA_FISH_ALARM_MEDIUM);
  // Each strict limit: peak at the minimum, elongation just outside either end.
  struct {
    U8 peak;
    U32 elongation;
    bool kept;
  } cases[] = {{124, 130, false}, {125, 130, true}, {207, 130, true}, {208, 130, false},
               {150, 99, false},  {150, 100, true}, {150, 520, true}, {150, 521, false}};
  for (const auto& c : cases) {
    S_ZADIZA_vInitialiseHistory(h.get());
    FISH_TARGET t = Fish(300, 0, 1, c.peak);
    t.criteria.u32ElongationUs = c.elongation;
    Add(List({t}));
    EXPECT_EQ(Newest().target[0].bIgnoreThisFish == FALSE, c.kept) << int(c.peak) << " " << c.elongation;
  }
}

TEST_F(FishHistory, AlarmSettingsChooseTheSignal) {
  struct {
    U32 setting;
    std::initializer_list<U8> sizes;
    SEMA expected;
  } cases[] = {
      {FISH_SIZE_ALARM_OFF, {2}, 0},
      {FISH_SIZE_ALARM_L, {1}, 0},
      {FISH_SIZE_ALARM_L, {0, 2}, SEMA_FISH_ALARM_LARGE},
      {FISH_SIZE_ALARM_ML, {0}, 0},
      {FISH_SIZE_ALARM_ML, {0, 1}, SEMA_FISH_ALARM_MEDIUM},
      {FISH_SIZE_ALARM_SML, {0}, SEMA_FISH_ALARM_SMALL},
      {FISH_SIZE_ALARM_SML, {0, 1, 2}, SEMA_FISH_ALARM_LARGE},
      {7, {2}, 0},
  };
  for (const auto& c : cases) {
    S_ZADIZA_vInitialiseHistory(h.get());
    FISH_TARGET_LIST l{};
    U32 depth = 100;
    for (U8 size : c.sizes) {
      l.target[l.u8NumberOfTargets++] = Fish(depth, size);
      depth += 100;
    }
    Add(l);
    S_ZADIZA_vCheckAlarm(h.get(), c.setting);
    EXPECT_EQ(Pending(), c.expected) << "setting " << c.setting;
  }
}

TEST_F(FishHistory, DuplicateEmptyAndReverseScrolling) {
  Add(List({Fish(100, 1)}));
  S_ZADIZA_vDuplicateFishTargetListInHistory(h.get());
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 2);
  EXPECT_TRUE(h->Items[1].target[0].bIgnoreThisFish);
  EXPECT_EQ(Newest().target[0].pPreviousInstance, &h->Items[1].target[0]);
  EXPECT_FALSE(Newest().target[0].bIgnoreThisFish);
  S_ZADIZA_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
  EXPECT_EQ(Pending(), 0) << "a repeated fish is not new";
  S_ZADIZA_vAddEmptyFishTargetListToHistory(h.get());
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 3);
  EXPECT_EQ(Newest().u8NumberOfTargets, 0);

  // Reverse scrolling steps back from 0 to 1043 and links to the column after it.
  S_ZADIZA_vInitialiseHistory(h.get());
  S_ZADIZA_vSetReverseScroll(TRUE);
  Add(List({Fish(100, 1)}));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 1043);
  Add(List({Fish(104, 1)}));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 1042);
  EXPECT_EQ(Newest().target[0].pPreviousInstance, &h->Items[1043].target[0]);
  S_ZADIZA_vSetReverseScroll(FALSE);
  Add(List({Fish(108, 1)}));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 1043);

  // Forward scrolling wraps 1043 to 0; a simulated list is stored without linking.
  S_ZADIZA_vInitialiseHistory(h.get());
  h->u16IndexToMostRecentTargets = 1043;
  Add(List({Fish(100, 1, 1, 250)}, TRUE));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 0);
  EXPECT_TRUE(Newest().bSimulatedFishList);
  EXPECT_FALSE(Newest().target[0].bIgnoreThisFish) << "simulated fish skip the strict criteria";
}

}  // namespace
