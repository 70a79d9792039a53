// The live map's data against two tasks at once, as in the unit. The simulation track: the
// navigation task places the simulated boat (and so fills the track again) while the
// live-charting task switches the simulation on (filling it too) and reads the track point by
// point; every fill holds the 1216 points once and no read goes past the last point. The
// community-tile inventory: the live-charting task scans the card while the chart's tile-border
// walk looks tiles up in it; a tile on the card is always found. Under ThreadSanitizer the pairs
// show no data race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "livemap/u_datafilemng.h"
#include "livemap/u_sim_track.h"
#include "livemap/u_socialdatamng.h"
#include "support/livemap_cards.h"
#include "support/livemap_fixture.h"
#include "support/nav_card.h"

namespace {

constexpr double kRefLat = 57.8253666, kRefLon = 11.6242166;
constexpr int kPoints = 1216;

struct Place {
  double lat, lon;
};
const Place kPlaces[] = {{45.0, 10.0}, {-33.5, 151.25}};

// The track point i placed at p.
void s_vExpected(const Place& p, int i, double* pdLat, double* pdLon, float* pfDpt) {
  double lat = 0, lon = 0, dpt = 0;
  ASSERT_TRUE(GetTestDataRecord(i, &lat, &lon, &dpt));
  *pdLat = p.lat - kRefLat + lat;
  *pdLon = p.lon - kRefLon + lon;
  *pfDpt = static_cast<float>(dpt);
}

// The place and track index a read point is, or -1.
int s_nWhich(double lat, double lon, float dpt, int* pnPlace) {
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kPoints; ++i) {
      double el = 0, eo = 0;
      float ed = 0;
      s_vExpected(kPlaces[k], i, &el, &eo, &ed);
      if (el == lat && eo == lon && ed == dpt) {
        *pnPlace = k;
        return i;
      }
    }
  }
  return -1;
}

class SimTrackRace : public ::testing::Test {
 protected:
  void SetUp() override {
    LIVE_vInstallDoubles();
    U_DATAFILEMNG_vSetSimulationMode(FALSE);
    U_DATAFILEMNG_vInit();
  }
  void TearDown() override { U_DATAFILEMNG_vSetSimulationMode(FALSE); }
};

TEST_F(SimTrackRace, TwoFillersAtOnceLeaveEveryPointOnce) {
  constexpr int kRounds = 300;
  std::atomic<int> started{0}, badReads{0}, reads{0};
  U_DATAFILEMNG_vSetSimulationPosition(kPlaces[1].lat, kPlaces[1].lon);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  auto together = [&] {
    started++;
    while (started.load() < 2) std::this_thread::yield();
  };
  std::thread navigation([&] {
    together();
    for (int r = 0; r < kRounds; ++r) U_DATAFILEMNG_vSetSimulationPosition(kPlaces[r % 2].lat, kPlaces[r % 2].lon);
  });
  std::thread live([&] {
    together();
    for (int r = 0; r < kRounds; ++r) {
      U_DATAFILEMNG_vSetSimulationMode(TRUE);
      for (int n = 0; n < 40; ++n) {
        double lat = 0, lon = 0;
        float dpt = 0;
        if (!U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &dpt)) continue;
        int place = 0;
        if (s_nWhich(lat, lon, dpt, &place) < 0) ++badReads;
        ++reads;
      }
    }
  });
  navigation.join();
  live.join();
  EXPECT_EQ(badReads.load(), 0) << "of " << reads.load() << " points read during the fills";
  EXPECT_GT(reads.load(), 0);

  // The last fill is whole: 1216 points read in turn are the track at the last place, each once.
  const Place& last = kPlaces[(kRounds - 1) % 2];
  U_DATAFILEMNG_vSetSimulationPosition(last.lat, last.lon);
  EXPECT_EQ(U_DATAFILEMNG_s32SimulationTrackLast(), kPoints - 1);
  std::vector<int> seen(kPoints, 0);
  for (int n = 0; n < kPoints; ++n) {
    double lat = 0, lon = 0;
    float dpt = 0;
    ASSERT_TRUE(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &dpt));
    double el = 0, eo = 0;
    float ed = 0;
    s_vExpected(last, n, &el, &eo, &ed);
    EXPECT_EQ(lat, el) << n;
    EXPECT_EQ(lon, eo) << n;
    EXPECT_EQ(dpt, ed) << n;
    int place = -1;
    const int i = s_nWhich(lat, lon, dpt, &place);
    ASSERT_GE(i, 0) << n;
    ++seen[i];
  }
  for (int i = 0; i < kPoints; ++i) EXPECT_EQ(seen[i], 1) << "track point " << i;
}

// Two readers of the record-by-record interface: the shared read index never passes the last
// record (the out-of-bounds read of the old reading), whoever moves it.
TEST(SimTrackCursor, TwoReadersNeverReadPastTheLastRecord) {
  vInitTestData();
  std::atomic<int> outside{0};
  auto reader = [&] {
    for (int r = 0; r < 10000; ++r) {
      const double lat = GetLat(), lon = GetLong(), dpt = GetDpt();
      if (lat < 57.82 || lat > 57.83 || lon < 11.62 || lon > 11.63 || dpt < 7.6 || dpt > 25.5) ++outside;
    }
  };
  std::thread a(reader), b(reader);
  a.join();
  b.join();
  EXPECT_EQ(outside.load(), 0);
  // Records are read by index as they are: the first and the last, nothing past the end.
  double lat = 0, lon = 0, dpt = 0;
  ASSERT_TRUE(GetTestDataRecord(0, &lat, &lon, &dpt));
  EXPECT_EQ(dpt, 19.06);
  ASSERT_TRUE(GetTestDataRecord(1215, &lat, &lon, &dpt));
  EXPECT_EQ(dpt, 20.58);
  EXPECT_FALSE(GetTestDataRecord(1216, &lat, &lon, &dpt));
  EXPECT_FALSE(GetTestDataRecord(-1, &lat, &lon, &dpt));
}

TEST(SocialInventoryRace, TilesOnTheCardAreFoundWhileTheCardIsScannedAgain) {
  memset(&SocialDataMng, 0, sizeof SocialDataMng);
  const std::string card = ::testing::TempDir() + "/socialrace";
  std::filesystem::remove_all(card);
  std::filesystem::create_directories(card + "/zrsocial");
  for (int i = 0; i < 40; i++) std::ofstream(card + "/zrsocial/" + LIVE_SocialTileName(100 + 3 * i, 200 + i));
  ASSERT_TRUE(NAV_CARD_bInsert(0, card, false));
  U_SOCIALDATAMNG_vSetCardPaths(0);
  ASSERT_EQ(U_SOCIALDATAMNG_s32ScanSocialData(), 40);

  constexpr int SCANS = 2000;
  std::atomic<bool> scanning{true};
  std::thread live([&] {
    for (int r = 0; r < SCANS; r++) U_SOCIALDATAMNG_s32ScanSocialData();
    scanning.store(false);
  });
  U32 missed = 0, foundAbsent = 0, looks = 0;
  while (scanning.load() || looks < 10000) {
    const int i = static_cast<int>(looks % 40);
    if (!U_SOCIALDATAMNG_bInventoryLookUpQK(100 + 3 * i, 200 + i, 0)) missed++;
    if (U_SOCIALDATAMNG_bInventoryLookUpQK(101 + 3 * i, 200 + i, 0)) foundAbsent++;
    looks++;
  }
  live.join();
  EXPECT_EQ(missed, 0u) << "of " << looks << " look-ups";
  EXPECT_EQ(foundAbsent, 0u);
  NAV_CARD_vRemove(0);
}

}  // namespace
