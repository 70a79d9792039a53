// The ports database's searches: nearest sites, by service, by area, by name, paged name scans
// and secondary sites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"

namespace {

// Builds small port images, serves them as a chart and checks which sites each search returns, in
// which order and with which answer. Every test adds its sites to the catalogue, calls Open, sets
// the site filters and then searches; the filters come after Open because Open resets the table. A
// site's code is its position in img.sites counted from 1. Searches write the number of codes into
// list[0] and the codes behind it, which is the form Codes unpacks, so each list has one element
// more than the limit passed to the search.
std::vector<SINT> Codes(const SINT* list) { return std::vector<SINT>(list + 1, list + 1 + list[0]); }

TEST_F(PortsTest, NearestSitesAndTies) {
  TEST_PortsImage img = Catalogue();
  const POINT q = At(25.70, 0.0);
  // Moves the site by whole metres from the query point, so that East and West are exactly 5000 m
  // away and the tie does not hang on rounding from degrees.
  const auto at = [&](U16 flag, S32 dx, S32 dy, const char* name) {
    TEST_PortsSite s = Site(flag, 25.70, 0.0, name);
    s.x = q.x + dx;
    s.y = q.y + dy;
    return s;
  };
  img.sites.push_back(at(0, 5000, 0, "East"));         // 1
  img.sites.push_back(at(0, -5000, 0, "West"));        // 2: as far as East, earlier in the index
  img.sites.push_back(at(0x220, 0, 2000, "Tide"));     // 3
  img.sites.push_back(at(0, 0, 0, "Here"));            // 4
  img.sites.push_back(at(0, 0, 200000, "Far"));        // 5
  ASSERT_EQ(Open(img), BP_SUCCESS);
  SINT list[1 + 10] = {};
  ASSERT_EQ(bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr), BP_SUCCESS);
  EXPECT_EQ(bp_GetClosestPortCodes(&t, q.x, q.y, list, 1), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4}));
  EXPECT_EQ(bp_GetClosestPortCodes(&t, q.x, q.y, list, 10), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4, 3, 2, 1, 5}));
  // The limit cuts through the tie: Here at 0 m and Tide at 2000 m come first, West takes the last
  // place and East drops out.
  EXPECT_EQ(bp_SmartGetClosestPortCodes(&t, q.x, q.y, list, 3), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4, 3, 2}));
  ASSERT_EQ(bp_SetSiteFilters(&t, TIDE_STATION, ALL_SITES, nullptr), BP_SUCCESS);
  EXPECT_EQ(bp_GetClosestPortCodes(&t, q.x, q.y, list, 5), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{3}));
  ASSERT_EQ(bp_SetSiteFilters(&t, CURRENT_STATION, ALL_SITES, nullptr), BP_SUCCESS);
  EXPECT_EQ(bp_GetClosestPortCodes(&t, q.x, q.y, list, 5), BP_NOTHING_FOUND);
  // A search that finds nothing also clears the count, so codes from the search before cannot be
  // taken for results.
  EXPECT_EQ(list[0], 0);
}

TEST_F(PortsTest, NothingAtHalfTheWorldOrMore) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 20.0, 179.99, "Antipode"));
  img.sites.push_back(Site(0, 0.0, 178.0, "Nearly"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  // This point is exactly opposite the first site: 20 south against 20 north, and 180 degrees of
  // longitude apart.
  const POINT q = At(-20.0, -0.01);
  FLOAT far = 0.0, near = 0.0;
  const POINT a = At(20.0, 179.99), b = At(0.0, 178.0);
  ASSERT_FALSE(ENG_bIsError(bp_LinearDistance(&q, &a, &far)));
  ASSERT_FALSE(ENG_bIsError(bp_LinearDistance(&q, &b, &near)));
  // These two checks secure the premise: 10800 is 180 degrees of 60 nautical miles, and the sites
  // must lie on either side of it for the next search to prove anything.
  ASSERT_GE(far, 10800.0);
  ASSERT_LT(near, 10800.0);
  SINT list[1 + 2] = {};
  EXPECT_EQ(bp_GetClosestPortCodes(&t, q.x, q.y, list, 2), BP_SUCCESS);
  // The list has room for both sites, so the first one is missing because of its distance and not
  // because of the limit.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2}));
  // The squared-metre search measures across the meridian and finds both.
  EXPECT_EQ(bp_SmartGetClosestPortCodes(&t, q.x, q.y, list, 2), BP_SUCCESS);
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(bp_LinearDistance(nullptr, &a, &far), BP_ERR_POSITION);
}

TEST_F(PortsTest, SquaredMetresAcrossTheMeridian) {
  TEST_PortsImage img = Catalogue();
  // Half of the 40076600 m round the world, so x runs from -edge to edge and the two ends meet.
  const S32 edge = 20038300;
  TEST_PortsSite a = Site(0, 10.0, 0.0, "A"), b = a, c = a;
  a.x = edge - 500;
  b.x = -edge + 500;  // 1000 m from A across the meridian
  c.x = edge - 2000;  // 1500 m from A on its side
  b.name = "B";
  c.name = "C";
  img.sites = {a, b, c};
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  SINT list[1 + 3] = {};
  EXPECT_EQ(bp_SmartGetClosestPortCodes(&t, a.x, a.y, list, 3), BP_SUCCESS);
  // From A, B is 1000 m away and C 1500 m. Without the wrap B would be 40075600 m away and would
  // come last.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 2, 3}));
  EXPECT_EQ(bp_SmartGetClosestPortCodes(&t, b.x, b.y, list, 3), BP_SUCCESS);
  // From B, A is 1000 m away and C 2500 m; a plain difference of x would put C before A.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2, 1, 3}));
}

TEST_F(PortsTest, NearestByService) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 25.70, -80.20, "Fuel dock", {{1, 0}}));
  img.sites.push_back(Site(0, 25.70, -80.26, "Yard", {{4, 0}}));
  img.sites.push_back(Site(0x020, 25.70, -80.25, "Pier", {{2, 0}}));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  const POINT q = At(25.70, -80.25);
  SINT list[1 + 5] = {};
  bp_SetSiteFilters(&t, GENERIC_SITE, PRIMARY_SITES, nullptr);
  // The 0 before the code asks for a group and a 1 asks for a single item. Diesel and Gasoline
  // both belong to Fuel, and Pier lies on the query point itself, so it comes before Fuel dock.
  EXPECT_EQ(bp_GetPortCodesByService(&t, q.x, q.y, 0, 1, list, 5), BP_SUCCESS);  // group Fuel
  EXPECT_EQ(Codes(list), (std::vector<SINT>{3, 1}));
  EXPECT_EQ(bp_SmartGetPortCodesByService(&t, q.x, q.y, 1, 4, list, 5), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2}));
  // Yard offers Repairs, whose group is Engines, and Engines lies under Marine. A group search
  // matches the item's own group and does not climb further.
  EXPECT_EQ(bp_GetPortCodesByService(&t, q.x, q.y, 0, 2, list, 5), BP_NOTHING_FOUND);  // grand-parent only
  EXPECT_EQ(bp_CheckSitesForService(&t, 1, 2), BP_SUCCESS);
  bp_SetSiteFilters(&t, PORT, ALL_SITES, nullptr);
  // Only Pier has item 2, and its flag 0x020 does not pass the PORT filter, so the same question
  // now finds nothing.
  EXPECT_EQ(bp_CheckSitesForService(&t, 1, 2), BP_NOTHING_FOUND);
}

TEST_F(PortsTest, AreaPagesAndTheWrappedRectangle) {
  TEST_PortsImage img = Catalogue();
  // The sites climb on a diagonal, so the rectangle's corner at 10.035, 20.035 takes in S0 to S3
  // and leaves out S4. North shares their longitudes but not their latitudes.
  for (int k = 0; k < 5; k++) img.sites.push_back(Site(0, 10.0 + 0.01 * k, 20.0 + 0.01 * k, "S" + std::to_string(k)));
  img.sites.push_back(Site(0, 30.0, 20.02, "North"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  const POINT sw = At(9.99, 19.995), ne = At(10.035, 20.035);
  SLONG rect[4] = {sw.x, sw.y, ne.x, ne.y};
  UINT32 range[2] = {};
  SINT list[1 + 2] = {};
  // The 1 starts a new search and fills range; later pages pass 0 and must hand back the same
  // range untouched.
  EXPECT_EQ(bp_GetPortCodesByArea(&t, rect, 1, range, list, 2), BP_MORE);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 2}));
  EXPECT_EQ(bp_GetPortCodesByArea(&t, rect, 0, range, list, 2), BP_MORE);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{3, 4}));
  // The second page was full and answered BP_MORE although no site was left, so a caller has to
  // accept an empty page at the end.
  EXPECT_EQ(bp_GetPortCodesByArea(&t, rect, 0, range, list, 2), BP_AREA_EMPTY);
  EXPECT_EQ(list[0], 0);
  // East below west: both become their wrapped values in the caller's rectangle.
  SLONG wrapped[4] = {ne.x, sw.y, -ne.x, ne.y};
  bp_FindRangeAddrForLon(&t, wrapped, range);
  EXPECT_EQ(wrapped[0], nv_AllAround(ne.x));
  EXPECT_EQ(wrapped[2], nv_AllAround(-ne.x));
  // The negative edge gains a full round and becomes the larger of the two, so the rectangle runs
  // from west to east again.
  EXPECT_EQ(wrapped[2], 40076600 - ne.x);
}

TEST_F(PortsTest, NamesByPrefix) {
  TEST_PortsImage img = Catalogue();
  // Fifty characters is the longest prefix the search takes; one more is refused further down.
  const std::string fifty(50, 'q');
  for (const std::string& n : {std::string("Tolvin Harbour"), std::string("TOLVIN TIDE GAUGE"), std::string("Bay"),
                               std::string("tolvin channel current"), std::string("Abaco"), fifty, std::string("Zulu")})
    img.sites.push_back(Site(0, 10.0, 10.0 + 0.01 * img.sites.size(), n));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  SINT list[1 + 10] = {};
  UINT32 range[2] = {};
  EXPECT_EQ(bp_GetPortCodesByName(&t, "tolvin", 0, range, 1, list, 10), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4, 1, 2}));  // channel, harbour, tide: index order
  EXPECT_EQ(bp_GetPortCodesByName(&t, "a", 0, range, 1, list, 10), BP_SUCCESS);  // the first record
  EXPECT_EQ(Codes(list), (std::vector<SINT>{5}));
  EXPECT_EQ(bp_GetPortCodesByName(&t, fifty.c_str(), 0, range, 1, list, 10), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{6}));
  const std::string fiftyOne(51, 'q');
  // The read counter shows that the overlong name is turned down before the chart is touched.
  const U64 reads = TEST_CHART_u64Reads();
  UINT32 first = 1;
  EXPECT_EQ(bp_ReadPortsForName(&t, fiftyOne.c_str(), 0, range, &first, 0, list, 10), BP_NAME_NOT_FOUND);
  EXPECT_EQ(TEST_CHART_u64Reads(), reads);
  EXPECT_EQ(first, 0u);
  // Shares its first five letters with three names and sorts between them and Zulu, so a near
  // match must not be accepted.
  EXPECT_EQ(bp_GetPortCodesByName(&t, "tolvix", 0, range, 1, list, 10), BP_NAME_NOT_FOUND);
  // Pages of one: the range moves on.
  EXPECT_EQ(bp_GetPortCodesByName(&t, "TOL", 0, range, 1, list, 1), BP_MORE);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4}));
  // With 0 in place of 1 the search goes on from range: Harbour follows channel, and BP_MORE
  // stands for the tide gauge still to come.
  EXPECT_EQ(bp_GetPortCodesByName(&t, "TOL", 0, range, 0, list, 1), BP_MORE);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1}));
  // A filter that accepts none of them.
  bp_SetSiteFilters(&t, TOWN, ALL_SITES, nullptr);
  // Names that match but fail the filter get their own answer, distinct from BP_NAME_NOT_FOUND.
  EXPECT_EQ(bp_GetPortCodesByName(&t, "tolvin", 0, range, 1, list, 10), BP_FILTERED);
}

TEST_F(PortsTest, PagedScansWrap) {
  TEST_PortsImage img = Catalogue();
  for (const char* n : {"Delta", "Alpha", "Charlie", "Bravo", "Echo"}) img.sites.push_back(Site(0, 10.0, 10.0, n));
  img.sites[2].flag = 0x220;  // Charlie is a tide station
  ASSERT_EQ(Open(img), BP_SUCCESS);
  ASSERT_EQ(bp_SetSiteFilters(&t, PORT, ALL_SITES, nullptr), BP_SUCCESS);
  SINT list[1 + 4] = {};
  // Alpha, Bravo, Delta, Echo in name order (codes 2, 4, 1, 5).
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(&t, 0, list, 2), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2, 4}));
  // NextIdx counts index records, with Alpha at 0 and Bravo at 1. Charlie at 2 is filtered out and
  // already passed, so Delta at 3 is next.
  EXPECT_EQ(t.WalkNameInd.NextIdx, 3);
  // The position counts accepted sites instead of records: 2 means Delta here, although record 2
  // is Charlie.
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(&t, 2, list, 2), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 5}));
  EXPECT_EQ(t.WalkNameInd.NextIdx, t.WalkNameInd.FirstIdx);  // ended at the last record
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(&t, 1, list, 3), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4, 1, 5}));
  EXPECT_EQ(bp_GetSiteCodesByNameIdx(&t, 4, list, 3), BP_SUCCESS);
  // A position behind the four accepted sites still answers BP_SUCCESS, so only the count tells
  // that the page is empty.
  EXPECT_EQ(list[0], 0);
  img.sites[0].services = {{1, 0}};
  img.sites[4].services = {{2, 0}};
  // The new services reach the chart only when the image is built and opened again, and the filter
  // has to be set once more.
  ASSERT_EQ(Open(img), BP_SUCCESS);
  ASSERT_EQ(bp_SetSiteFilters(&t, PORT, ALL_SITES, nullptr), BP_SUCCESS);
  EXPECT_EQ(bp_GetAllPortCodesByService(&t, 0, 0, 1, list, 4), BP_SUCCESS);
  // Delta has Diesel and Echo has Gasoline, so group 1 finds both, while item 2 below finds Echo
  // alone.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 5}));
  EXPECT_EQ(bp_GetAllPortCodesByService(&t, 0, 1, 2, list, 4), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{5}));
}

TEST_F(PortsTest, NamePagesTiedToAWalk) {
  TEST_PortsImage img = Catalogue();
  for (const char* n : {"Cay One", "Cay Two", "Cay Three", "Dock"}) img.sites.push_back(Site(0, 10.0, 10.0, n));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  WALKINFOTABLE w{};
  // The same walk goes to the filter call and to each page request, which keeps its position apart
  // from the table's own walk.
  ASSERT_EQ(bp_SetSiteFilters(&t, PORT, ALL_SITES, &w), BP_SUCCESS);
  SINT list[1 + 2] = {};
  // Cay One (0), Cay Three (1), Cay Two (2), Dock (3).
  bp_GetSiteCodesByName(&t, "cay", 0, &w, 0, list, 2);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 3}));
  EXPECT_EQ(w.NextIdx, 2);
  bp_GetSiteCodesByName(&t, "cay", 0, &w, 2, list, 2);
  // Only Cay Two is left, because Dock no longer matches the prefix, and the page stays short.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2}));
  // Position 1 lies before the page just read, so the walk must also be able to go back.
  bp_GetSiteCodesByName(&t, "cay", 0, &w, 1, list, 2);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{3, 2}));
}

TEST_F(PortsTest, SecondarySitesPaged) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Main"));
  for (const char* n : {"Sub C", "Sub A", "Sub B"}) img.sites.push_back(Site(0, 10.0, 10.0, n, {}, 1));
  // Belongs to site 2, itself a secondary site, and must not show up under site 1.
  img.sites.push_back(Site(0, 10.0, 10.0, "Other", {}, 2));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  SINT list[1 + 2] = {};
  UINT32 range[2] = {};
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(&t, 1, range, 1, list, 2), BP_MORE);
  // Secondary sites come in name order, not code order: Sub A is 3, Sub B is 4, and Sub C with
  // code 2 is left for the next page.
  EXPECT_EQ(Codes(list), (std::vector<SINT>{3, 4}));
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(&t, 1, range, 0, list, 2), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{2}));
  EXPECT_EQ(bp_GetSecondaryPortCodesByMainPortCode(&t, 4, range, 1, list, 2), BP_NOTHING_FOUND);
}

TEST_F(PortsTest, LatitudeWalkResumes) {
  TEST_PortsImage img = Catalogue();
  for (int k = 0; k < 4; k++) img.sites.push_back(Site(0, 10.0, 10.0 + 0.001 * k, "S"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  const POINT a = At(9.0, 9.0), b = At(11.0, 11.0);
  const SLONG rect[4] = {a.x, a.y, b.x, b.y};
  // Index records are 12 bytes long, and the four sites sit at offsets 12, 24, 36 and 48. The
  // second value is the address of the last record, which is still read.
  UINT32 range[2] = {t.GeoIndTab.BeginOfTabAddr + 12, t.GeoIndTab.BeginOfTabAddr + 12 + 3 * 12};
  SINT list[1 + 3] = {};
  EXPECT_EQ(bp_ReadPortsForLat(&t, rect, range, list, 3), BP_MORE);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{1, 2, 3}));
  // Three records were read, so the start has moved from offset 12 to 48, the first one not yet
  // read.
  EXPECT_EQ(range[0], t.GeoIndTab.BeginOfTabAddr + 12 + 3 * 12);
  EXPECT_EQ(bp_ReadPortsForLat(&t, rect, range, list, 3), BP_SUCCESS);
  EXPECT_EQ(Codes(list), (std::vector<SINT>{4}));
  // The start lies one byte behind the end, and such a range is refused.
  UINT32 bad[2] = {t.GeoIndTab.BeginOfTabAddr + 13, t.GeoIndTab.BeginOfTabAddr + 12};
  EXPECT_EQ(bp_ReadPortsForLat(&t, rect, bad, list, 3), BP_ERR_OFFSET);
}

}  // namespace
