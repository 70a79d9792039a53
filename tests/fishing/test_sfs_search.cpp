// The engine's entry points, its searches and the result bit map.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/store/h_database.h"
#include "fishing/sfs_engine.h"
#include "fishing/sfs_utm.h"
#include "support/sfs_engine_fixture.h"

namespace {

using SfsSearch = SfsEngineTest;

// Runs first in this program: the engine has never been used.
TEST_F(SfsSearch, AFreshEngineReportsNothing) {
  // Every output starts at a value the test doesn't expect, so one that the call leaves unwritten
  // fails the checks below.
  char name[16] = "xxxxxxxxxxxxxxx";
  BOOLEAN loaded = TRUE, finished = TRUE;
  U32 lt = 7, lp = 7, st = 7, sp = 7;
  S32 total = 7;
  vGetSfsStatus(name, sizeof name, &loaded, &lt, &lp, &finished, &st, &sp, &total);
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(finished);
  EXPECT_EQ(lt + lp + st + sp, 0u);
  EXPECT_EQ(total, 0);
  // Each output is optional: a status call with nothing but nulls only has to return.
  vGetSfsStatus(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(Sfs_IsLakeLoaded());
  EXPECT_FALSE(Sfs_bRenderOverlay(0));
  EXPECT_FALSE(Sfs_bRenderOverlay(5));
  // No lake: searches do nothing.
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  EXPECT_FALSE(Sfs_SearchLakeBySpieces(&info));
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  EXPECT_FALSE(Sfs_SearchLakeAdvanceSearch(&a));
  // The refused searches above must not have advanced the sequence number, which is still at its
  // starting 0.
  EXPECT_EQ(CFishSearch::instance()->s32GetSequenceNo(), 0);
}

// All other fields are zero, and f runs after the depth is set, so it can overwrite the depth as
// well.
CSfsData cellOf(int depth, std::function<void(CSfsData&)> f = nullptr) {
  CSfsData d{};
  d.depth = static_cast<U16>(depth);
  if (f) f(d);
  return d;
}

FISH_INFO_SPECIES_SEARCH_INFO depths(int lo, int hi) {
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  info.s32SearchInfo = 1;
  // Only the leading depth pair restricts anything here. The 0 to 15 pairs admit the zero fields
  // that cellOf leaves, and 99 is the proximity type that Sfs_InitAdvanceSearch also sets.
  info.sSearchInfo[0] = {lo, hi, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15};
  return info;
}

// A cell's index is grid row times width plus column, with row 0 in the north. In a lake 10 wide,
// 99 * 10 + 3 is row 99, column 3. The folder is the same each time, so a later lake replaces an
// earlier one on the card.
SFSCARD_LAKE lakeOf(int width, int height, std::vector<SFSCARD_CELL> cells) {
  SFSCARD_LAKE lake;
  lake.folder = "grid";
  lake.width = width;
  lake.height = height;
  lake.cellSize = 10;
  lake.cells = std::move(cells);
  return lake;
}

// The chart task's redraw item after a load, a search and a clear.
bool csmrSetAfter(const std::function<void()>& f) {
  // The item is forced to FALSE first, so a TRUE read afterwards can only have come from f.
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), FALSE, 2);
  f();
  BOOLEAN csmr = FALSE, valid = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSMR"), &csmr, &valid, nullptr);
  return valid && csmr;
}

TEST_F(SfsSearch, ResultRowsCountFromTheSouthAndSearchesAddUp) {
  // The result row is the height less the grid row, counted from 1. With 100 rows, cell 0 in grid
  // row 0 becomes row 100, and cell 993 in grid row 99 becomes row 1. An ASSERT that fails inside
  // the lambda leaves only the lambda, not the test.
  EXPECT_TRUE(csmrSetAfter([&] { ASSERT_TRUE(load(lakeOf(10, 100, {{0, cellOf(3)}, {5, cellOf(15)}, {99 * 10 + 3, cellOf(7)}}))); }));
  // Read after the load and before the search, so this is the number the search moves on from. An
  // overlay is due when the caller's number differs from the current one: seq is out of date by
  // then, seq + 1 is not.
  const int seq = CFishSearch::instance()->s32GetSequenceNo();
  FISH_INFO_SPECIES_SEARCH_INFO shallow = depths(0, 10);
  EXPECT_TRUE(csmrSetAfter([&] { EXPECT_TRUE(Sfs_SearchLakeBySpieces(&shallow)); }));
  EXPECT_TRUE(CFishSearch::bIsCellSet(0, 100));
  EXPECT_TRUE(CFishSearch::bIsCellSet(3, 1));
  EXPECT_FALSE(CFishSearch::bIsCellSet(5, 100));
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 2);
  EXPECT_TRUE(Sfs_bRenderOverlay(0));
  EXPECT_TRUE(Sfs_bRenderOverlay(seq));
  EXPECT_FALSE(Sfs_bRenderOverlay(seq + 1));  // the current number
  // Depths 5 to 20 match the cells of depth 15 and 7. The latter is already set from the first
  // search, so the total goes from 2 to 3 and not to 4.
  FISH_INFO_SPECIES_SEARCH_INFO wider = depths(5, 20);
  EXPECT_TRUE(Sfs_SearchLakeBySpieces(&wider));
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 3);  // only the cell newly set counts
  EXPECT_TRUE(CFishSearch::bIsCellSet(5, 100));
  BOOLEAN finished = FALSE;
  U32 percent = 0;
  vGetSfsStatus(nullptr, 0, nullptr, nullptr, nullptr, &finished, nullptr, &percent, nullptr);
  EXPECT_TRUE(finished);
  EXPECT_EQ(percent, 100u);
  // A clear empties the result; the lake stays.
  H_DATABASE_bUpdateValueBoolean(FCID("CSMR"), FALSE, 2);
  Sfs_ClearSearchResult();
  BOOLEAN csmr = FALSE, valid = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CSMR"), &csmr, &valid, nullptr);
  EXPECT_TRUE(csmr);
  // The same call with 0 answered TRUE before the clear. A differing number is not enough without
  // a finished search.
  EXPECT_FALSE(Sfs_bRenderOverlay(0));
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 0);
  EXPECT_FALSE(CFishSearch::bIsCellSet(0, 100));
  EXPECT_TRUE(Sfs_IsLakeLoaded());
}

TEST_F(SfsSearch, DeltaZeroIsTheNextCellAndEscapesCrossRows) {
  SFSCARD_LAKE lake = lakeOf(400, 200, {});
  // Writes the lake's folder with no cells. Its data.qb is replaced below by a hand-made stream,
  // because the test needs control over each delta.
  writeLake(lake);
  std::vector<U8> raw;
  auto add = [&](const CSfsData& d) {
    U8 b[16];
    SFS_vWriteCell(d, b);
    raw.insert(raw.end(), b, b + 16);
  };
  // Deltas add up from cell 0: 2 gives cell 2, then 0 counts as one step and gives cell 3.
  CSfsData a = cellOf(5);
  a.delta = 2;  // cell 2
  add(a);
  CSfsData b = cellOf(5);
  b.delta = 0;  // cell 3
  add(b);
  // The escape adds its own distance to the running index: 3 + 70000 = 70003, and 70003 = 175 *
  // 400 + 3. Result row 25 is 200 - 175.
  add(SFS_EscapeCell(70000));  // cell 70,003: row 175, column 3
  CSfsData c = cellOf(5);
  // The record after an escape sits exactly where the escape landed. Were the 9 added, the match
  // would be in column 12 and the check of column 3 would fail.
  c.delta = 9;  // not read after an escape
  add(c);
  SFSCARD_vWriteFile(SFS_TEST_HostPath(std::string(SFS_TEST_CARD) + "/grid/data.qb"), SFSCARD_Archive(raw, 400, 200));
  ASSERT_TRUE(Sfs_LoadLakeData(SFS_TEST_CARD, "grid", "Grid"));
  FISH_INFO_SPECIES_SEARCH_INFO all = depths(0, 100);
  EXPECT_TRUE(Sfs_SearchLakeBySpieces(&all));
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 3);
  EXPECT_TRUE(CFishSearch::bIsCellSet(2, 200));
  EXPECT_TRUE(CFishSearch::bIsCellSet(3, 200));
  EXPECT_TRUE(CFishSearch::bIsCellSet(3, 25));
}

TEST_F(SfsSearch, ZeroConditionsWalkAndFindNothing) {
  ASSERT_TRUE(load(lakeOf(10, 10, {{0, cellOf(3)}, {55, cellOf(4)}})));
  FISH_INFO_SPECIES_SEARCH_INFO none{};
  // Capturing has to start before the search, since the counts are checked only through what the
  // search prints.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(Sfs_SearchLakeBySpieces(&none));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("png count: 2, match count 0\n"), std::string::npos) << out;
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 0);
  EXPECT_TRUE(Sfs_bRenderOverlay(0));  // finished, nothing drawn though
}

TEST_F(SfsSearch, SpeciesConditionsAndProximity) {
  // Cells 0..9: depth 10, plan = index, shoreline class = index.
  std::vector<SFSCARD_CELL> cells;
  for (unsigned i = 0; i < 10; ++i) cells.push_back({i, cellOf(10, [i](CSfsData& d) {
                                                         d.plan = i;
                                                         d.shorelineDist = i;
                                                         d.region = 1;
                                                       })});
  ASSERT_TRUE(load(lakeOf(10, 1, cells)));
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  info.s32SearchInfo = 2;
  // A cell must pass all parts of one condition, but any one condition is enough. Cell 3 has plan
  // 3, which is in range, but its shoreline class 3 is beyond 2, so the first condition yields
  // cell 2 alone. The second adds cells 8 and 9, both ends included.
  info.sSearchInfo[0] = {0, 20, 2, 3, 0, 15, 0, 15, CS_SHORELINE, 2, 1, 1};  // plan 2-3 within class 2
  info.sSearchInfo[1] = {0, 20, 8, 9, 0, 15, 0, 15, -1, -1, 0, 4};           // plan 8-9, no proximity
  EXPECT_TRUE(Sfs_SearchLakeBySpieces(&info));
  for (int c = 0; c < 10; ++c) EXPECT_EQ(CFishSearch::bIsCellSet(c, 1), c == 2 || c == 8 || c == 9) << c;
}

// Runs an advanced search over cells 0..9 whose field `set` takes the cell's index; answers
// which cells matched as a bit mask.
unsigned advanced(SfsEngineTest* t, std::function<void(CSfsData&, unsigned)> set,
                  std::function<void(CAdvancedSearchData&)> criteria, int depth = 10) {
  (void)t;
  std::vector<SFSCARD_CELL> cells;
  for (unsigned i = 0; i < 10; ++i) {
    // Depth and region get defaults before set runs, so the depth and region tests can replace
    // them with the cell's index.
    CSfsData d = cellOf(depth);
    d.region = 1;
    set(d, i);
    cells.push_back({i, d});
  }
  SFSCARD_LAKE lake = lakeOf(10, 1, cells);
  SFSCARD_vWriteLake(SFS_TEST_HostPath(SFS_TEST_CARD), lake);
  // Loading again drops the previous result. Searches on one loaded lake add up, so without this
  // each mask would contain the bits of the earlier calls.
  EXPECT_TRUE(Sfs_LoadLakeData(SFS_TEST_CARD, lake.folder.c_str(), "Grid"));
  CAdvancedSearchData a;
  Sfs_InitAdvanceSearch(&a);
  // Initialising leaves this at 0. It is set before criteria runs, so a test of single regions can
  // switch it off again.
  a.bEntireLake = 1;
  criteria(a);
  EXPECT_TRUE(Sfs_SearchLakeAdvanceSearch(&a));
  unsigned mask = 0;
  // The lake is one row high, so all cells are in result row 1, and bit c stands for column c.
  for (int c = 0; c < 10; ++c) mask |= CFishSearch::bIsCellSet(c, 1) ? 1u << c : 0;
  return mask;
}

TEST_F(SfsSearch, AdvancedAcceptanceTables) {
  auto aspect = [](CSfsData& d, unsigned i) { d.aspect = i; };
  auto slope = [](CSfsData& d, unsigned i) { d.slope = i; };
  auto shore = [](CSfsData& d, unsigned i) { d.shorelineDist = i; };
  // Mask 0x003 is aspects 0 and 1; the northwest mask 0x101 is aspects 0 and 8. Aspect 0 passes
  // both, while 9 passes only when no direction is chosen.
  EXPECT_EQ(advanced(this, aspect, [](CAdvancedSearchData& a) { a.bNorth = 1; }), 0x003u);
  EXPECT_EQ(advanced(this, aspect, [](CAdvancedSearchData& a) { a.bNorthwest = 1; }), 0x101u);
  EXPECT_EQ(advanced(this, aspect, [](CAdvancedSearchData&) {}), 0x3FFu);
  // Only slope class 1 counts as flat. Class 0 is rejected here, yet passes when no slope is
  // chosen.
  EXPECT_EQ(advanced(this, slope, [](CAdvancedSearchData& a) { a.bFlat = 1; }), 0x002u);
  EXPECT_EQ(advanced(this, slope, [](CAdvancedSearchData&) {}), 0x3FFu);
  EXPECT_EQ(advanced(this, shore,
                     [](CAdvancedSearchData& a) {
                       a.s32ProximityEnum = 1;
                       a.s32ProximityDistance = 100;
                       a.s32ProximitySearchType = CS_SHORELINE;
                     }),
            0x00Eu);  // classes 1, 2, 3
  // With the same distance, this mode takes other classes than mode 1 above. Classes 0, 7 and 8
  // match in neither.
  EXPECT_EQ(advanced(this, shore,
                     [](CAdvancedSearchData& a) {
                       a.s32ProximityEnum = 2;
                       a.s32ProximityDistance = 100;
                       a.s32ProximitySearchType = CS_SHORELINE;
                     }),
            0x270u);  // classes 4, 5, 6, 9
  auto region = [](CSfsData& d, unsigned i) { d.region = i; };
  EXPECT_EQ(advanced(this, region,
                     [](CAdvancedSearchData& a) {
                       a.bEntireLake = 0;
                       a.bInlets = 1;
                       a.bCovesBaysSideChannel = 1;
                     }),
            0x014u);
  auto plan = [](CSfsData& d, unsigned i) { d.plan = i; d.prof = 0; };
  EXPECT_EQ(advanced(this, plan, [](CAdvancedSearchData& a) { a.bPointsHumps = 1; }), 0x00Cu);
  auto depth = [](CSfsData& d, unsigned i) { d.depth = static_cast<U16>(i * 10); };
  // Cell i is i * 10 deep and both limits are included: 20, 30 and 40 are cells 2, 3 and 4, so
  // 0x01C.
  EXPECT_EQ(advanced(this, depth, [](CAdvancedSearchData& a) {
              a.s32DepthEnum = CS_DEPTH_LGB_BETWEEN;
              a.s32DepthLower = 20;
              a.s32DepthHigher = 40;
            }),
            0x01Cu);
  // The limit itself is excluded: depths 0 and 10 match, 20 does not.
  EXPECT_EQ(advanced(this, depth, [](CAdvancedSearchData& a) {
              a.s32DepthEnum = CS_DEPTH_LGB_LESS;
              a.s32DepthLower = 20;
            }),
            0x003u);
}

TEST_F(SfsSearch, SunExposure) {
  // The class repeats every four cells, so class 2 is in cells 2 and 6, which is the mask 0x044
  // expected at 10 ft.
  auto exposure = [](CSfsData& d, unsigned i) { d.summerMorning = i % 4; };
  // 25 ft: class 1 whatever the fields.
  for (int wanted : {1, 2}) {
    const unsigned m = advanced(this, exposure, [wanted](CAdvancedSearchData& a) {
      a.s32Season = 2;
      a.s32TimeOfDay = 1;
      a.s32SunExposure = wanted;
    }, 25);
    EXPECT_EQ(m, wanted == 1 ? 0x3FFu : 0u);
  }
  // 10 ft in a summer morning: the field's class.
  EXPECT_EQ(advanced(this, exposure, [](CAdvancedSearchData& a) {
              a.s32Season = 2;
              a.s32TimeOfDay = 1;
              a.s32SunExposure = 2;
            }),
            0x044u);
  // 1 ft in the morning always fails; at midday it is tested.
  EXPECT_EQ(advanced(this, [](CSfsData& d, unsigned) { d.summerMorning = 1; }, [](CAdvancedSearchData& a) {
              // The field already holds the wanted class 1, so the empty mask is due to the depth
              // and time of day alone.
              a.s32Season = 2;
              a.s32TimeOfDay = 1;
              a.s32SunExposure = 1;
            }, 1),
            0u);
  // Only the midday field is filled. A full mask therefore also shows that time of day 2 reads
  // summerMidday and not the morning field.
  EXPECT_EQ(advanced(this, [](CSfsData& d, unsigned) { d.summerMidday = 1; }, [](CAdvancedSearchData& a) {
              a.s32Season = 2;
              a.s32TimeOfDay = 2;
              a.s32SunExposure = 1;
            }, 1),
            0x3FFu);
}

TEST_F(SfsSearch, BoxQueryFindsTheWesternmostCellOfTheSouthernmostRow) {
  // 10 x 10 cells of 10 m from (470000, 5120000); matches in grid rows 2 and 7.
  ASSERT_TRUE(load(lakeOf(10, 10, {{2 * 10 + 4, cellOf(5)}, {7 * 10 + 6, cellOf(5)}, {7 * 10 + 8, cellOf(5)}})));
  FISH_INFO_SPECIES_SEARCH_INFO all = depths(0, 100);
  ASSERT_TRUE(Sfs_SearchLakeBySpieces(&all));
  CFishSearch* e = CFishSearch::instance();
  double lon = 0, lat = 0;
  // Grid row 7 is result row 3 and covers northings 5,120,020 to 5,120,030.
  ASSERT_TRUE(e->bHasFishInBoundary(470000, 5120000, 470100, 5120100, &lon, &lat));
  double expLat = 0, expLon = 0;
  // The answer is the cell's south-west corner: column 6 starts at 470000 + 60, and result row 3
  // at 5120000 + 2 * 10. This function gives latitude first, whereas the box query gives longitude
  // first.
  ConvertUTMtoLatLonDouble(470060, 5120020, &expLat, &expLon, 15);
  EXPECT_NEAR(lat, expLat, 1e-9);
  EXPECT_NEAR(lon, expLon, 1e-9);
  // Result row 3 ends at northing 5,120,030 and grid row 2, which is result row 8, starts at
  // 5,120,070. A box that only touches those edges contains neither.
  EXPECT_FALSE(e->bHasFishInBoundary(470000, 5120030, 470100, 5120070, &lon, &lat));
  EXPECT_FALSE(e->bHasFishInBoundary(470000, 5120000, 470050, 5120020, &lon, &lat));
  // The northernmost grid row is found at the lake's top row.
  ASSERT_TRUE(load(lakeOf(10, 10, {{3, cellOf(5)}})));
  ASSERT_TRUE(Sfs_SearchLakeBySpieces(&all));
  ASSERT_TRUE(e->bHasFishInBoundary(470000, 5120000, 470100, 5120100, &lon, &lat));
  // Grid row 0 is result row 10, whose south edge is 9 * 10 m above the origin.
  ConvertUTMtoLatLonDouble(470030, 5120090, &expLat, &expLon, 15);
  EXPECT_NEAR(lat, expLat, 1e-9);
  EXPECT_NEAR(lon, expLon, 1e-9);
  // Huge boxes end.
  EXPECT_TRUE(e->bHasFishInBoundary(-1e12, -1e12, 1e12, 1e12, &lon, &lat));
}

TEST_F(SfsSearch, DepthUnitsAndInitialisation) {
  ASSERT_TRUE(load(lakeOf(5, 5, {{0, cellOf(30)}})));
  // 30 ft * 0.3048 is 9.144, returned as a whole number.
  EXPECT_EQ(Sfs_GetMaxDepth(U_METRES), 9);
  EXPECT_EQ(Sfs_GetMaxDepth(U_FATHOMS), 30);
  EXPECT_EQ(Sfs_GetMaxDepth(U_FEET), 30);
  Sfs_InitAdvanceSearch(nullptr);
  CAdvancedSearchData a;
  // A nonzero fill pattern exposes any checked field that the initialisation fails to write.
  std::memset(&a, 0x55, sizeof a);
  Sfs_InitAdvanceSearch(&a);
  EXPECT_EQ(a.s32ProximitySearchType, 99);
  EXPECT_EQ(a.bEntireLake + a.s32DepthEnum + a.bSpotsOnSpots + a.s32ProximityDistance, 0);
  // The search ran: TRUE with no match.
  a.s32DepthEnum = CS_DEPTH_LGB_GREATER;
  a.s32DepthLower = 100;
  a.bEntireLake = 1;
  EXPECT_TRUE(Sfs_SearchLakeAdvanceSearch(&a));
  EXPECT_EQ(Sfs_GetTotalSearchResultPoints(), 0);
}

}  // namespace
