// The simulator's built-in track: its size, its telling rows and how it is read.
#include "livemap/u_sim_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

struct Rec {
  double lat, lon, dpt;
};

// Reads the track once, in record order, by calling the three getters in turn for each record.
// GetTestDataCount() gives the last index, not the number of records, so the loop bound is
// inclusive: 1215 gives 1216 records.
std::vector<Rec> ReadAll() {
  vInitTestData();
  std::vector<Rec> all;
  for (int i = 0; i <= GetTestDataCount(); ++i) {
    Rec r;
    r.lat = GetLat();
    r.lon = GetLong();
    r.dpt = GetDpt();
    all.push_back(r);
  }
  return all;
}

TEST(SimTrack, TellingRows) {
  std::vector<Rec> all = ReadAll();
  // Fatal on a mismatch, because the rows below index up to 1215.
  ASSERT_EQ(all.size(), 1216u);
  EXPECT_EQ(GetTestDataCount(), 1215);
  const struct {
    int i;
    double lat, lon, dpt;
  } rows[] = {{0, 57.825268, 11.623562, 19.06},    {1, 57.825267, 11.623548, 19.09},
              {2, 57.825265, 11.623531, 19.18},    {1213, 57.825038, 11.623085, 20.37},
              {1214, 57.825023, 11.623093, 20.37}, {1215, 57.824998, 11.623105, 20.58}};
  for (const auto& r : rows) {
    EXPECT_EQ(all[r.i].lat, r.lat) << r.i;
    EXPECT_EQ(all[r.i].lon, r.lon) << r.i;
    EXPECT_EQ(all[r.i].dpt, r.dpt) << r.i;
  }
  // On equal depths both searches return the first record, so the indexes below are those of the
  // earliest extreme.
  auto deepest = std::max_element(all.begin(), all.end(), [](const Rec& a, const Rec& b) { return a.dpt < b.dpt; });
  auto shallowest = std::min_element(all.begin(), all.end(), [](const Rec& a, const Rec& b) { return a.dpt < b.dpt; });
  EXPECT_EQ(deepest - all.begin(), 366);
  EXPECT_EQ(deepest->dpt, 25.45);
  EXPECT_EQ(shallowest - all.begin(), 919);
  EXPECT_EQ(shallowest->dpt, 7.69);
}

TEST(SimTrack, FormOfTheSurvey) {
  std::vector<Rec> all = ReadAll();
  std::set<std::pair<double, double>> positions;
  double latMin = 90, latMax = -90, lonMin = 180, lonMax = -180, sum = 0;
  std::vector<double> gaps;
  // Metres per degree; a degree of longitude shrinks with the cosine of the latitude, here to
  // about 59,200 m.
  const double mLat = 111177.4733520388, mLon = mLat * std::cos(57.8253666 * M_PI / 180);
  for (size_t i = 0; i < all.size(); ++i) {
    positions.insert({all[i].lat, all[i].lon});
    latMin = std::min(latMin, all[i].lat);
    latMax = std::max(latMax, all[i].lat);
    lonMin = std::min(lonMin, all[i].lon);
    lonMax = std::max(lonMax, all[i].lon);
    sum += all[i].dpt;
    // From record 0 to 1: 0.11 m north-south and 0.83 m east-west, a gap of about 0.84 m.
    if (i > 0) gaps.push_back(std::hypot((all[i].lat - all[i - 1].lat) * mLat, (all[i].lon - all[i - 1].lon) * mLon));
  }
  // No position occurs twice; a read that wrapped too early would repeat record 0 and fail here.
  EXPECT_EQ(positions.size(), all.size());
  EXPECT_EQ(latMin, 57.824338);
  EXPECT_EQ(latMax, 57.826168);
  EXPECT_EQ(lonMin, 11.622705);
  EXPECT_EQ(lonMax, 11.625493);
  EXPECT_NEAR(sum / all.size(), 16.6, 0.05);
  std::sort(gaps.begin(), gaps.end());
  // Of the 1215 sorted gaps, index 607 is the median and index 1093 the 90th percentile.
  EXPECT_NEAR(gaps[gaps.size() / 2], 2.5, 0.1);
  EXPECT_LT(gaps[gaps.size() * 9 / 10], 4.3);
  EXPECT_NEAR(gaps.back(), 13.7, 0.1);
}

TEST(SimTrack, ReadingWrapsToTheFirstRecord) {
  std::vector<Rec> all = ReadAll();
  // A full read leaves the index at record 0: the next read is record 0 again.
  EXPECT_EQ(GetLat(), all[0].lat);
  EXPECT_EQ(GetLong(), all[0].lon);
  EXPECT_EQ(GetDpt(), all[0].dpt);
  // One round of the three getters moves on by one record, so this latitude is record 1's.
  EXPECT_EQ(GetLat(), all[1].lat);
}

}  // namespace
