// The chart-select layer list, its set-up from the card slots, the lake-chart lake list and the
// fishing-area card lake list, on card trees written by tests/support/chart_select_cards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_lakes.h"
#include "chart/sources/u_chart_generic_layers.h"
#include "chart/sources/u_chart_generic_select.h"
#include "chart/sources/u_sfs.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "support/chart_cards.h"
#include "support/chart_select_cards.h"
#include "support/chart_source_fakes.h"

namespace {

// Turns a null answer into readable text, because building a std::string from a null pointer is
// undefined. A getter that unexpectedly returns null then fails its comparison with "(null)" in
// the message.
std::string Text(const char* p) { return p != nullptr ? p : "(null)"; }

// The parameter is an array of exactly five characters, so only a four-letter id plus its
// terminator compiles. The value is stored without expiry, so a slow test cannot lose it halfway.
void SetS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}

// The boat at a position, as the navigation task publishes it (Mercator metres).
void BoatAt(double lat, double lon) {
  // POSITION takes latitude first, while the result carries the northing in y and the easting in
  // x, hence the crossed order of the two writes below. The assertion ends only this helper: after
  // a failed conversion the calling test runs on with the old boat position.
  POSITION at{lat, lon};
  POINT p{};
  ASSERT_EQ(nv_DegrToMeter(&at, &p), 0x80000000u);
  SetS32("ILAT", p.y);
  SetS32("ILON", p.x);
}

// Records as "cacheid type group priority".
std::vector<std::string> Records(void) {
  // One string per record in list order, so a single comparison checks contents and sorting
  // together. A record keeps its cache id when it moves, which is why an expected list can show
  // 0AD ahead of 0AB.
  std::vector<std::string> out;
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); i++) {
    const LAYERITEM* r = U_CHART_GENERIC_pGetRecord(i);
    out.push_back(std::string(r->cCacheID) + " " + r->cLayerType + " " + std::to_string(r->u32Grouping) + " " +
                  std::to_string(r->s32Priority));
  }
  return out;
}

// Gives each test an empty layer list, a fresh card set-up and the fake UTM conversion. The layer
// list is global state behind the U_CHART_GENERIC functions, so it is reset both before and after
// a test.
class ChartSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    U_CHART_GENERIC_vResetLayerLists();
    U_SFS_vSetUTMtoLatLon(TEST_SfsFakeUTM);
  }
  // The order matters: the layer list is emptied first, so that the lake list loaded next is built
  // from no layers and carries no lakes over to the following test. The fake conversion is taken
  // out before the card set-up ends.
  void TearDown() override {
    U_CHART_GENERIC_vResetLayerLists();
    U_CHART_GENERIC_bLoadSFLakeList();
    U_SFS_vSetUTMtoLatLon(nullptr);
    TEST_vChartSetupEnd();
  }
  void Setup(bool b0, bool b1) {
    // Presets the flags to 99, which counts as true, so a flag that the set-up leaves unwritten
    // fails an EXPECT_FALSE instead of passing by chance.
    cs0 = cs1 = ss0 = ss1 = 99;
    U_CHART_GENERIC_vSetupMapwright(b0, b1, &cs0, &cs1, &ss0, &ss1);
  }
  // Appends records of the given group and priority by hand (cache ids of slot 0).
  void AddByHand(U32 group, S32 priority, const char* type, bool reprioritize) {
    // The new record goes at index n, the old count. Space is reserved first and pRecord is read
    // through the list afterwards, so the helper holds no pointer into an array that the
    // reservation may have replaced.
    LAYERLIST* list = U_CHART_GENERIC_pLayerList();
    const U32 n = list->u32NumRecords;
    ASSERT_TRUE(U_CHART_GENERIC_bReserveRecords(n + 1));
    // Clears the slot before filling it, so no text or number from an earlier use of the same
    // storage survives in the fields this helper does not set.
    list->pRecord[n] = LAYERITEM{};
    list->pRecord[n].u32Grouping = group;
    list->pRecord[n].s32Priority = priority;
    std::snprintf(list->pRecord[n].cLayerType, sizeof list->pRecord[n].cLayerType, "%s", type);
    U_CHART_GENERIC_vSetCacheID(n, 0);
    // The count is raised only once the record is complete. Reprioritizing comes last, because it
    // moves the record at index n among those already counted.
    list->u32NumRecords = n + 1;
    list->bIsLoaded = TRUE;
    if (reprioritize) U_CHART_GENERIC_vReprioritizeLayerList(n);
  }
  // The digit is the card slot. The cs flags report a card with chart-select layers and the ss
  // flags a fishing-area card, as the set-up tests below show.
  BOOLEAN cs0 = 0, cs1 = 0, ss0 = 0, ss1 = 0;
};

// ---- The list and its lookups --------------------------------------------------------------

TEST_F(ChartSelect, AnEmptyListAnswersNothingThere) {
  // Index lookups answer 0 here, which would also be a valid first index, so a caller has to look
  // at the record count before using the result. Text getters answer null instead.
  EXPECT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapwrightGroups(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfType(LK_MAPWRIGHT), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfGroup(2), 0u);
  // An unknown cache id is answered with the record count, and that count is 0 for an empty list.
  // The test of the cache id range shows the same rule with 652 records.
  EXPECT_EQ(U_CHART_GENERIC_u32IndexFromCacheID("0AA"), 0u);
  EXPECT_EQ(U_CHART_GENERIC_s32GetIndexFromProductLayerID("X"), 0);
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerID(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerPath(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetChartCacheID(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetGroupLakeID(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetMapwrightLakeName(0), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetPartialLayerPath("P"), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetDuplicateProductLayerID(0), nullptr);
  // The defaults differ by getter: the card type is -1, the group display id is 1 and the grouping
  // is 0. Code that tells "no record" from a real one cannot use a single value for all three.
  EXPECT_EQ(U_CHART_GENERIC_eGetCardTypeFromIndex(0), -1);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex(0), 1u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetGroupingFromIndex(0), 0u);
}

// Covers three outcomes: a key found in any letter case, a numbered key whose number appears in
// brackets, and a key the table lacks, which comes back unchanged. AER2051 is of the last kind, as
// the aerial years end at 2050.
TEST_F(ChartSelect, LayerTypesFindTheirDescriptorsWithoutRegardToCase) {
  const struct {
    const char* type;
    const char* descriptor;
  } cases[] = {{"bt", "Bottom Hardness"},  {"XYZ", "XYZ"},          {"AER1977", "Aerial (1977)"},
               {"CUST20", "Custom (20)"},  {"ZR3", "Soundmesh (3)"}, {"highres10", "High-res (10)"},
               {"TEMP2", "Water Temperature (2)"}, {"Water Current", "Currents"}, {"AER2051", "AER2051"}};
  for (const auto& c : cases) EXPECT_EQ(Text(U_CHART_GENERIC_pcFindLayerDescriptor(c.type)), c.descriptor) << c.type;
  // The fixed row numbers pin the table's order. AER1940 stands in row 7 with one row per year
  // after it, so 2050 must be in row 7 + 110 = 117. Adding a row ahead of these shifts the indices
  // checked here.
  const LAYER_TYPE_ROW* t = U_CHART_GENERIC_pLayerTypeTable();
  EXPECT_STREQ(t[0].cKey, "2D");
  EXPECT_STREQ(t[0].cDescriptor, "2D Map");
  EXPECT_STREQ(t[6].cKey, "AER");
  EXPECT_STREQ(t[7].cKey, "AER1940");
  EXPECT_STREQ(t[117].cDescriptor, "Aerial (2050)");
  EXPECT_STREQ(t[LAYER_TYPE_ROWS - 1].cKey, "WATER CURRENT");
  EXPECT_STREQ(t[LAYER_TYPE_ROWS - 1].cDescriptor, "Currents");
}

// The two letters count in base 26 behind the slot digit. Index 26 gives BA, 649 = 24 * 26 + 25
// gives YZ, and 650 = 25 * 26 gives ZA. From there the id stays the same, so records 650 and 651
// share 0ZA and the id no longer singles out one record.
TEST_F(ChartSelect, CacheIdsRunFromAAToZAAndStayThere) {
  for (int i = 0; i < 652; i++) AddByHand(0, 1, "ZR", false);
  const LAYERLIST* list = U_CHART_GENERIC_pLayerList();
  EXPECT_STREQ(list->pRecord[0].cCacheID, "0AA");
  EXPECT_STREQ(list->pRecord[1].cCacheID, "0AB");
  EXPECT_STREQ(list->pRecord[26].cCacheID, "0BA");
  EXPECT_STREQ(list->pRecord[649].cCacheID, "0YZ");
  EXPECT_STREQ(list->pRecord[650].cCacheID, "0ZA");
  EXPECT_STREQ(list->pRecord[651].cCacheID, "0ZA");
  EXPECT_EQ(U_CHART_GENERIC_u32IndexFromCacheID("0BA"), 26u);
  EXPECT_EQ(U_CHART_GENERIC_u32IndexFromCacheID("1AA"), 652u);  // unknown: the record count
}

// The hand-made records are sorted by group and then by ascending priority. ZR1 with priority 3
// starts at index 3 and moves up past both records of priority 6, stopping behind ZR with priority
// 2. Its id 0AD moves with it.
TEST_F(ChartSelect, ANewRecordLandsBehindTheLastOfItsGroupWithAPriorityNotAbove) {
  AddByHand(0, 2, "ZR", false);
  AddByHand(0, 6, "BT", false);
  AddByHand(0, 6, "BT1", false);
  AddByHand(0, 3, "ZR1", true);
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2", "0AD ZR1 0 3", "0AB BT 0 6", "0AC BT1 0 6"}));
  AddByHand(0, 6, "SI", true);  // equal to its predecessor: stays
  EXPECT_EQ(Records().back(), "0AE SI 0 6");
  AddByHand(1, 1, "2D", true);  // never crosses into the group before
  EXPECT_EQ(Records().back(), "0AF 2D 1 1");
  // Priority 0 moves 3D ahead of 2D inside group 1, but not past SI at index 4, although that
  // record's priority of 6 is higher. The group border stops the move.
  AddByHand(1, 0, "3D", true);
  EXPECT_EQ(Records()[5], "0AG 3D 1 0");
  EXPECT_EQ(Records()[6], "0AF 2D 1 1");
}

// ---- The metadata file ---------------------------------------------------------------------

// A metadata file written byte by byte: head, fields 1-19, nine numeric fields.
std::vector<U8> HandMetadata(void) {
  // The head is four 32-bit words, 16 bytes in all, so field 1's length word starts at offset 16.
  // The damage tests below rely on that offset in generated files too.
  std::vector<U8> b = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0};
  // Writes a field's length word: the field number in the upper 16 bits and the byte count in the
  // lower 16, little-endian. Field 2 below holds 20 characters, giving 0x00020014 and the bytes 14
  // 00 02 00.
  auto word = [&](U32 n, U32 len) {
    const U32 w = n * 65536 + len;
    b.insert(b.end(), {static_cast<U8>(w), static_cast<U8>(w >> 8), static_cast<U8>(w >> 16), static_cast<U8>(w >> 24)});
  };
  // The text follows its length word without a terminator, so a reader must take the end from the
  // length and add the zero itself.
  auto text = [&](U32 n, const char* t) {
    word(n, static_cast<U32>(std::strlen(t)));
    b.insert(b.end(), t, t + std::strlen(t));
  };
  text(1, "");
  text(2, "Mille Lacs,Aitkin,MN");
  text(3, "Contours HD");
  text(4, "ZR1");
  text(5, "x");
  text(6, "V23");
  text(7, "PL-0042");
  text(8, "GROUP-LAKE-ID-12345-6789");  // 24 characters
  // Of these eleven fields only number 12 has content. It makes the reader step over seven bytes
  // it does not keep; a reader that expected empty fields here would lose its place before the
  // numbers.
  for (U32 n = 9; n <= 19; n++) text(n, n == 12 ? "skipped" : "");
  // group id 0x01020304, display type 2, priority -3, acres 1200, a skipped word,
  // longitude -93.5 and latitude 46.25 as little-endian doubles, two skipped words
  b.insert(b.end(), {0, 0, 20, 0, 0x04, 0x03, 0x02, 0x01});
  // The same kind of word precedes each number. Field 20 just above declares a length of 0
  // although four value bytes follow it, so the length in that word cannot be used to find the
  // value's size.
  b.insert(b.end(), {4, 0, 21, 0, 2, 0, 0, 0});
  // Minus three in two's complement is 0xFFFFFFFD, which checks that the priority is read as a
  // signed number.
  b.insert(b.end(), {4, 0, 22, 0, 0xFD, 0xFF, 0xFF, 0xFF});
  // B0 04 00 00 is 0x04B0, which is 1200.
  b.insert(b.end(), {4, 0, 23, 0, 0xB0, 0x04, 0, 0});
  b.insert(b.end(), {4, 0, 24, 0, 9, 9, 9, 9});
  b.insert(b.end(), {8, 0, 25, 0, 0, 0, 0, 0, 0, 0x60, 0x57, 0xC0});  // -93.5
  b.insert(b.end(), {8, 0, 26, 0, 0, 0, 0, 0, 0, 0x20, 0x47, 0x40});  // 46.25
  b.insert(b.end(), {4, 0, 27, 0, 0, 0, 0, 0, 4, 0, 28, 0, 0, 0, 0, 0});
  return b;
}

// Reads the hand-made bytes in fill mode: the TRUE argument asks for the whole record, and the two
// null pointers are the outputs of group-id mode. The bytes do not come from the generator, so an
// error shared by generator and reader would still show here.
TEST_F(ChartSelect, AMetadataFileWrittenByHandFillsEveryField) {
  const std::vector<U8> bytes = HandMetadata();
  LAYERITEM r{};
  BOOLEAN valid = FALSE;
  ASSERT_TRUE(U_CHART_GENERIC_bParseMetaData(bytes.data(), bytes.size(), &r, &valid, TRUE, nullptr, nullptr));
  EXPECT_TRUE(valid);
  EXPECT_STREQ(r.cLakeName, "Mille Lacs");
  EXPECT_STREQ(r.cCountyName, "Aitkin");
  EXPECT_STREQ(r.cStateName, "MN");
  EXPECT_STREQ(r.cLayerDescriptor, "Contours HD");
  EXPECT_STREQ(r.cLayerType, "ZR1");
  // "V23" is 23 tenths, hence 2.3.
  EXPECT_STREQ(r.cVersion, "2.3");
  EXPECT_STREQ(r.cLayerId, "PL-0042");
  EXPECT_STREQ(r.cGroupLakeId, "GROUP-LAKE-ID-12345");  // 19 characters kept
  EXPECT_EQ(r.u32GroupID, 0x01020304u);
  EXPECT_EQ(r.u32GroupDisplayType, 2u);
  EXPECT_EQ(r.s32Priority, -3);
  EXPECT_EQ(r.u32Acres, 1200u);
  EXPECT_DOUBLE_EQ(r.dLon, -93.5);
  EXPECT_DOUBLE_EQ(r.dLat, 46.25);
  // The generator writes the same layout.
  TEST_SELECT_LAYER l;
  l.lake = "Mille Lacs";
  l.county = "Aitkin";
  // The generator's head differs from the 1, 2, 3, 4 written by hand, yet both kinds of file are
  // read, so the reader accepts either content there. The comparison covers 20 bytes: the 16 of
  // the head and field 1's word, 00 00 01 00, for an empty field.
  const std::vector<U8> made = TEST_SelectMetadata(l);
  EXPECT_EQ(std::vector<U8>(made.begin(), made.begin() + 20), (std::vector<U8>{0x00, 0x00, 0x11, 0x11, 0x01, 0x00, 0x11,
                                                                              0x11, 0x02, 0x00, 0x11, 0x11, 0x03, 0x00,
                                                                              0x11, 0x11, 0x00, 0x00, 0x01, 0x00}));
}

// Group-id mode takes a null record and hands back only the group id and the version. It is the
// short read that can match a layer to a known lake without needing the numeric fields.
TEST_F(ChartSelect, GroupIdModeStopsAfterField8WithCutTexts) {
  std::vector<U8> bytes = HandMetadata();
  // Field 6 "V23" becomes "V1234": 123.4 is cut to four characters.
  const U8 v6[] = {'V', '2', '3'};
  auto at = std::search(bytes.begin(), bytes.end(), v6, v6 + 3);
  ASSERT_NE(at, bytes.end());
  // The position is kept as a number because the erase and the insert below invalidate iterators
  // into the vector.
  const size_t pos = static_cast<size_t>(at - bytes.begin());
  // The low byte of the length word lies four bytes before the text. It must grow from 3 to 5
  // along with the text, or the reader would look for field 7 two bytes too early.
  bytes[pos - 4] = 5;
  bytes.erase(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos) + 3);
  bytes.insert(bytes.begin() + static_cast<long>(pos), {'V', '1', '2', '3', '4'});
  // Cut after field 8: group-id mode needs nothing more.
  const U8 f9[] = {0, 0, 9, 0};
  auto nine = std::search(bytes.begin(), bytes.end(), f9, f9 + 4);
  ASSERT_NE(nine, bytes.end());
  bytes.erase(nine, bytes.end());
  // The version buffer holds four characters and a terminator, so 123.4 becomes "123.". The group
  // buffer is filled with question marks and has no terminator, so the string comparison passes
  // only if the reader writes one.
  char version[5] = "????", group[20];
  std::memset(group, '?', sizeof group);
  BOOLEAN valid = TRUE;
  EXPECT_TRUE(U_CHART_GENERIC_bParseMetaData(bytes.data(), bytes.size(), nullptr, &valid, FALSE, group, version));
  // The call succeeds and still sets valid to FALSE, so valid speaks of a filled record, not of
  // success in this mode. It starts as TRUE to prove that it is written.
  EXPECT_FALSE(valid);
  EXPECT_STREQ(version, "123.");
  EXPECT_STREQ(group, "GROUP-LAKE-ID-12345");
  // The same shortened bytes fail in fill mode, which needs the fields from 9 on.
  LAYERITEM r{};
  EXPECT_FALSE(U_CHART_GENERIC_bParseMetaData(bytes.data(), bytes.size(), &r, &valid, TRUE, nullptr, nullptr));
}

// The field's number is divided by ten: 7 gives 0.7 and 20 gives 2.0. A result of zero, whether
// from "V0" or from text without a number, becomes 1.0, while an empty field becomes 1.5.
TEST_F(ChartSelect, VersionsAreTenthsOfTheNumberAfterV) {
  const struct {
    const char* field;
    const char* version;
  } cases[] = {{"V7", "0.7"}, {"V0", "1.0"}, {"", "1.5"}, {"V20", "2.0"}, {"V15", "1.5"}, {"junk", "1.0"}};
  for (const auto& c : cases) {
    TEST_SELECT_LAYER l;
    l.version = c.field;
    const std::vector<U8> bytes = TEST_SelectMetadata(l);
    LAYERITEM r{};
    BOOLEAN valid = FALSE;
    ASSERT_TRUE(U_CHART_GENERIC_bParseMetaData(bytes.data(), bytes.size(), &r, &valid, TRUE, nullptr, nullptr));
    EXPECT_STREQ(r.cVersion, c.version) << c.field;
  }
}

// Damages a good file in one way at a time. The record and flag are shared by all the steps, and
// valid starts as TRUE so that the first failure has to clear it.
TEST_F(ChartSelect, BadMetadataEndsTheReadWithoutPassingItsBuffers) {
  TEST_SELECT_LAYER good;
  const std::vector<U8> base = TEST_SelectMetadata(good);
  LAYERITEM r{};
  BOOLEAN valid = TRUE;
  // Each required field empty.
  for (int field : {2, 3, 4, 7, 8}) {
    TEST_SELECT_LAYER l;
    (field == 2 ? l.lake : field == 3 ? l.descriptor : field == 4 ? l.type : field == 7 ? l.layerId : l.groupLakeId) = "";
    // Field 2 is the lake, county and state joined by commas, so clearing the lake alone would
    // leave text in the other two parts.
    if (field == 2) l.county = l.state = "";
    const std::vector<U8> b = TEST_SelectMetadata(l);
    if (field == 2) continue;  // ",," is still three bytes
    EXPECT_FALSE(U_CHART_GENERIC_bParseMetaData(b.data(), b.size(), &r, &valid, TRUE, nullptr, nullptr)) << field;
    EXPECT_FALSE(valid);
  }
  // A length word below its field number's base, and a length running past the end.
  std::vector<U8> low = base;
  // Field 1's word sits at offsets 16 to 19, and offset 18 is the low byte of its field number.
  // Clearing it makes the word 0, less than 65536, so a length found by plain subtraction would
  // wrap to a huge unsigned value.
  low[16 + 2] = 0;  // field 1's word loses its field number
  EXPECT_FALSE(U_CHART_GENERIC_bParseMetaData(low.data(), low.size(), &r, &valid, TRUE, nullptr, nullptr));
  std::vector<U8> past = base;
  // Only the two length bytes change, so the field number is still right and the reader has to
  // compare the claimed length with the bytes that remain.
  past[16] = 0xFF;
  past[17] = 0xFF;  // field 1 claims 65535 bytes
  EXPECT_FALSE(U_CHART_GENERIC_bParseMetaData(past.data(), past.size(), &r, &valid, TRUE, nullptr, nullptr));
  // Every prefix of a good file fails in fill mode, none reads past its end.
  for (size_t n = 0; n < base.size(); n++) {
    // Each prefix is copied to a vector of exactly n bytes, so a read past the end leaves the
    // vector's contents and a memory checker can report it. For n = 0 the data pointer may be
    // null.
    std::vector<U8> cut(base.begin(), base.begin() + static_cast<long>(n));
    EXPECT_FALSE(U_CHART_GENERIC_bParseMetaData(cut.data(), cut.size(), &r, &valid, TRUE, nullptr, nullptr)) << n;
  }
  // A 300-byte descriptor keeps 127 bytes, and the fields behind it are read.
  TEST_SELECT_LAYER big;
  // 300 is 0x012C, so the length needs both of its low bytes. The type and priority checks below
  // prove that the reader advances by the full 300 bytes and not by the 127 it keeps.
  big.descriptor = std::string(300, 'd');
  const std::vector<U8> b = TEST_SelectMetadata(big);
  ASSERT_TRUE(U_CHART_GENERIC_bParseMetaData(b.data(), b.size(), &r, &valid, TRUE, nullptr, nullptr));
  EXPECT_EQ(std::string(r.cLayerDescriptor), std::string(127, 'd'));
  EXPECT_STREQ(r.cLayerType, "ZR");
  EXPECT_EQ(r.s32Priority, 2);
}

// The fuzz seeds of the card texts are what their names say to the readers they choose.
TEST_F(ChartSelect, TheCardTextSeedsReadAsNamed) {
  // A seed's first byte selects the reader and the rest is that reader's input. The branches cover
  // the selectors 0, 1, 2, 3 and 6; a seed with another selector is only checked for not being
  // empty.
  const std::vector<FuzzSeed> seeds = TEST_CardTextSeeds();
  ASSERT_EQ(seeds.size(), 12u);
  for (const FuzzSeed& seed : seeds) {
    ASSERT_FALSE(seed.bytes.empty()) << seed.name;
    const U8* p = reinterpret_cast<const U8*>(seed.bytes.data()) + 1;
    const size_t n = seed.bytes.size() - 1;
    const int selector = static_cast<U8>(seed.bytes[0]);
    LAYERITEM r{};
    BOOLEAN valid = FALSE;
    char group[20] = {}, version[5] = {};
    if (selector == 0) {
      // The expected result comes from the seed's name: in fill mode only the cut file may fail.
      // For the set-up and info readers below it is the other way round, and only the seed with
      // the plain name may succeed.
      EXPECT_EQ(U_CHART_GENERIC_bParseMetaData(p, n, &r, &valid, TRUE, nullptr, nullptr) != FALSE,
                seed.name != "metadata-fill-cut")
          << seed.name;
    } else if (selector == 1) {
      EXPECT_TRUE(U_CHART_GENERIC_bParseMetaData(p, n, nullptr, &valid, FALSE, group, version)) << seed.name;
      EXPECT_STREQ(group, "G1");
      EXPECT_STREQ(version, "1.5");
    } else if (selector == 2) {
      SETUPDATA setup{};
      EXPECT_EQ(U_CHART_GENERIC_bParseSetup(p, static_cast<U32>(n), &setup) != FALSE, seed.name == "setup") << seed.name;
    } else if (selector == 3) {
      // The info reader takes a FILE, so the bytes are wrapped in a memory stream. The stream is
      // opened for reading only, which makes casting away const acceptable.
      FILE* f = fmemopen(const_cast<U8*>(p), n, "rb");
      ASSERT_NE(f, nullptr);
      char lake[64] = {}, type[16] = {};
      EXPECT_EQ(U_CHART_GENERIC_bParseMInfo(f, lake, sizeof lake, type, sizeof type) != FALSE, seed.name == "minfo")
          << seed.name;
      std::fclose(f);
      if (seed.name == "minfo") {
        EXPECT_STREQ(lake, "Alpha Lake");
        // The reader drops the newline but keeps the carriage return of a CRLF line end, so a
        // comparison with a bare "ZR" has to allow for it.
        EXPECT_STREQ(type, "ZR\r");
      }
    } else if (selector == 6) {
      double e = 0, north = 0;
      S32 zone = 0;
      EXPECT_TRUE(U_SFS_bParseGrid(reinterpret_cast<const char*>(p), n, &e, &north, &zone));
      EXPECT_DOUBLE_EQ(e, -93000);
      EXPECT_DOUBLE_EQ(north, 45000);
      EXPECT_EQ(zone, 15);
    }
  }
}

// ---- The set-up ----------------------------------------------------------------------------

TEST_F(ChartSelect, TwoCardsMergeTheirLakes) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "select1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  Setup(true, true);
  EXPECT_TRUE(cs0);
  EXPECT_TRUE(cs1);
  EXPECT_FALSE(ss0);
  EXPECT_FALSE(ss1);
  // Slot 1's SI layer joins the lake already known from slot 0 and is placed by its priority of 4
  // between ZR and BT. Cache letters count separately for each slot, so it is 1AA, and later tests
  // use the order of this list for their record numbers.
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2", "1AA SI 0 4", "0AC BT 0 6", "0AB AER2010 0 8", "0AD ZR 1 2"}));
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapwrightGroups(), 2u);
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetCardPath(1)), "/mnt/mmc1/alpha/si/");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetCardPath(3)), "/mnt/mmc0/alpha/aer2010/");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetMapwrightLakeName(1)), "Beta Lake");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetGroupLakeID(0)), "G1");
  EXPECT_EQ(U_CHART_GENERIC_u32NumberLayers(0), 4u);
  // Slot 1 also brings LAYER-ZR in version 2.0. The record from slot 0 with version 1.5 stays
  // listed and the other goes to the duplicates, so the newer version does not replace the first
  // one found.
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfDuplicateRecords(), 1u);
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetDuplicateProductLayerID(0)), "LAYER-ZR");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetDuplicateProductLayerVersion(0)), "2.0");
  ASSERT_EQ(U_CHART_GENERIC_u32NumOfPartialRecords(), 1u);
  // The id is stored with the line end of its file, yet the lookup on the next line finds it by
  // the bare text. Code that shows this id must expect the trailing CRLF.
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetPartialProductLayerID(0)), "PARTIAL-7\r\n");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetPartialLayerPath("PARTIAL-7")), "/mnt/mmc0/gamma/shoalcft/");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetProductLayerVersion(0)), "1.5");
  EXPECT_EQ(U_CHART_GENERIC_s32GetIndexFromProductLayerID("LAYER-BT"), 2);
  BoatAt(45.0, -93.0);
  U32 base = 99;
  S32 overlay = 99;
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  // Alpha Lake holds records 0 to 3. Its aerial record 3 becomes the base and its first record, 0,
  // becomes the overlay. Beta Lake has no aerial layer, so its one record is the base and the
  // overlay is -1.
  EXPECT_EQ(base, 3u);  // the aerial layer becomes the base
  EXPECT_EQ(overlay, 0);
  BoatAt(46.6, -94.6);  // beside Beta Lake: its only layer, no aerial
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(base, 4u);
  EXPECT_EQ(overlay, -1);
}

TEST_F(ChartSelect, ARecordWhoseFolderWentAwayKeepsOnlyItsType) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "select1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  Setup(true, true);
  // Proves that the getter answered before the folder was removed, so the nulls below come from
  // the removal. The getters check the card at the time of the call, not just at set-up.
  ASSERT_NE(U_CHART_GENERIC_pGetChartCacheID(4), nullptr);
  std::filesystem::remove_all(std::filesystem::path(c0) / "beta" / "shoalcft");
  EXPECT_EQ(U_CHART_GENERIC_pGetChartCacheID(4), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetLayerPath(4), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_pGetProductLayerID(4), nullptr);
  // The record itself stays in the list with its index; only the answers that depend on the folder
  // turn null. Other records, such as number 0, are not affected.
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetLayerID(4)), "ZR");
  EXPECT_EQ(Text(U_CHART_GENERIC_pGetLayerPath(0)), "/mnt/mmc0/alpha/");
}

TEST_F(ChartSelect, ASecondCardAloneStartsItsGroupsAtZeroAndItsIdsAt1AA) {
  const std::string c0 = TEST_ChartCardInsert(0, "empty0"), c1 = TEST_ChartCardInsert(1, "select1");
  // Slot 0 does hold a card with a folder, but no layer in it, so its flag stays false and it uses
  // up neither a group nor a cache id.
  ASSERT_TRUE(TEST_ChartCardMakeFolder(c0, "nothing/here"));
  TEST_SELECT_LAYER a, b;
  b.lake = "Other Lake";
  b.type = "BT";
  ASSERT_TRUE(TEST_SelectWriteLayer(c1, "lake1/", a));
  ASSERT_TRUE(TEST_SelectWriteLayer(c1, "lake2/", b));
  Setup(true, true);
  EXPECT_FALSE(cs0);
  EXPECT_TRUE(cs1);
  EXPECT_EQ(Records(), (std::vector<std::string>{"1AA ZR 0 2", "1AB BT 1 2"}));
}

TEST_F(ChartSelect, TheNearestLakesOnlyAerialLayerIsBaseAndOverlay) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0");
  TEST_SELECT_LAYER aer;
  aer.type = "AER2001";
  aer.lat = 45.0;
  aer.lon = -93.0;
  // The copy keeps the longitude of -93 and changes the latitude to 10, so it lies 35 degrees from
  // the boat. It is written to the folder "a/" and becomes record 0, so a search that merely
  // returned the first lake would fail.
  TEST_SELECT_LAYER far = aer;
  far.lake = "Far Lake";
  far.type = "ZR";
  far.lat = 10;
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "a/", far));
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "b/", aer));
  Setup(true, false);
  BoatAt(45.0, -93.0);
  U32 base = 0;
  S32 overlay = 0;
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  // The lake's only record serves as base and overlay at once, unlike a lake with just a
  // non-aerial layer, whose overlay is -1.
  EXPECT_EQ(base, 1u);
  EXPECT_EQ(overlay, 1);
  // Without a valid boat position: record 0 and no overlay.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  U_CHART_GENERIC_vFindClosestLake(&base, &overlay);
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(overlay, -1);
}

TEST_F(ChartSelect, ALakeChartPlusCardFollowsTheChartSelectLakes) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "plus1");
  // The second card's files go to a folder beside card 0 that is in no slot. That leaves the four
  // records of slot 0, two lakes in groups 0 and 1, and the added card takes group 2.
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c0 + "/../unused"));
  Setup(true, false);
  // The slot's card type is published before the card is added, with the same value that is passed
  // to the call.
  SetS32("CSL1", LK_SHOALCRAFT_PLUS);
  U_CHART_GENERIC_vAddCard(LK_SHOALCRAFT_PLUS, 1);
  const std::vector<std::string> r = Records();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(r[4], "1AA 2D 2 1");
  EXPECT_EQ(r[5], "1AB AER 2 5");
  const LAYERITEM* aer = U_CHART_GENERIC_pGetRecord(5);
  EXPECT_STREQ(aer->cPath, "/mnt/mmc1/aer/");
  EXPECT_EQ(aer->eCardType, LK_SHOALCRAFT_PLUS);
  EXPECT_EQ(aer->u32GroupDisplayType, 2u);
  EXPECT_STREQ(aer->cLayerDescriptor, "Aerial");
  // The aerial layer shares group 2 with the 2D layer but carries the lake name with a plus sign
  // added, so comparing names alone would take them for two lakes.
  EXPECT_EQ(std::string(aer->cLakeName), std::string(U_CHART_GENERIC_pGetRecord(4)->cLakeName) + "+");
  EXPECT_STREQ(U_CHART_GENERIC_pGetRecord(4)->cPath, "/mnt/mmc1/");
  EXPECT_STREQ(U_CHART_GENERIC_pGetRecord(4)->cLayerDescriptor, "2D Map");
  EXPECT_EQ(U_CHART_GENERIC_u32GetMapwrightGroups(), 3u);
  EXPECT_EQ(U_CHART_GENERIC_u32FirstLayerOfType(LK_SHOALCRAFT_PLUS), 4u);
}

TEST_F(ChartSelect, ABlankCardsLayerFoldersStandInPriorityOrder) {
  const std::string c1 = TEST_ChartCardInsert(1, "blank1");
  // A folder counts as a layer when it holds a "shoalcft" folder, which "notalayer" lacks.
  // Together with the 2D record for the card itself that makes five records.
  for (const char* folder : {"AUX3", "zr", "SI", "MYSTERY"}) ASSERT_TRUE(TEST_ChartCardMakeFolder(c1, std::string(folder) + "/shoalcft"));
  ASSERT_TRUE(TEST_ChartCardMakeFolder(c1, "notalayer"));
  SetS32("CSL1", LK_NULLMARK);
  U_CHART_GENERIC_vAddCard(LK_NULLMARK, 1);
  EXPECT_EQ(Records().size(), 5u);
  // The check leaves out the cache ids, because a directory listing has no fixed order and the ids
  // depend on which folder is met first. The type keeps the folder's spelling, as in "zr", and an
  // unknown type gets priority 10000, which puts it last.
  std::vector<std::string> order;
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); i++) {
    const LAYERITEM* r = U_CHART_GENERIC_pGetRecord(i);
    order.push_back(std::string(r->cLayerType) + ":" + std::to_string(r->s32Priority));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"2D:1", "zr:2", "SI:4", "AUX3:11", "MYSTERY:10000"}));
  EXPECT_STREQ(U_CHART_GENERIC_pGetRecord(1)->cLayerDescriptor, "Soundmesh");
  EXPECT_STREQ(U_CHART_GENERIC_pGetRecord(4)->cLayerDescriptor, "MYSTERY");
  EXPECT_STREQ(U_CHART_GENERIC_pGetRecord(2)->cPath, "/mnt/mmc1/SI/");
}

TEST_F(ChartSelect, ARootThatCannotBeListedKeepsTheFirstSlotsRecords) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0");
  TEST_SELECT_LAYER a;
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/", a));
  Setup(true, true);  // slot 1 holds no card
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2"}));
  EXPECT_TRUE(U_CHART_GENERIC_bIsListLoaded());
}

// Skipped layers use up no cache id: the three good ones are numbered 0AA, 0AB and 0AC without a
// gap. The bad layers are spread around the good ones to show that a failure ends neither the lake
// nor the card.
TEST_F(ChartSelect, LayersThatCannotBeRecordsAreSkippedAndTheirNeighboursStay) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0");
  TEST_SELECT_LAYER a, noId, second;
  noId.type = "BT";
  noId.layerId = "";  // empty field 7
  second.type = "SI";
  second.priority = 4;
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/", a));
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/b/", second));
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/c/", noId));  // the lake's last layer fails
  // A setup.bin shorter than 24 bytes, a partial layer with an empty file, a path too long.
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/d/", a));
  // Replaces the set-up file of a layer that is otherwise complete, so its size of 23 bytes, one
  // below the minimum, is what the case adds.
  ASSERT_TRUE(TEST_ChartCardWrite(c0, "lake/d/shoalcft/setup.bin", std::vector<U8>(23, 'Q')));
  ASSERT_TRUE(TEST_ChartCardWriteText(c0, "lake/e/shoalcft/partial.txt", ""));
  const std::string longName(140, 'x');
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "lake/" + longName + "/", a));
  TEST_SELECT_LAYER other;
  other.lake = "Other";
  ASSERT_TRUE(TEST_SelectWriteLayer(c0, "other/", other));
  Setup(true, false);
  // The second lake has a group of its own although the first lake's last layer failed.
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2", "0AB SI 0 4", "0AC ZR 1 2"}));
  EXPECT_EQ(U_CHART_GENERIC_u32NumOfPartialRecords(), 0u);
}

TEST_F(ChartSelect, AFailedReadOfANewLayerForAKnownLakeLeavesTheListIntact) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "select1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  // The slot-1 "si" layer's metadata loses its numeric fields: group-id mode still reads it.
  std::vector<U8> meta = TEST_SelectMetadata(TEST_SELECT_LAYER{});
  // Cutting 20 bytes from the end removes the last numeric fields and leaves the texts up to field
  // 8 whole. The layer is therefore matched to Alpha Lake first and fails only in the full read,
  // when the lake's group is already known.
  meta.resize(meta.size() - 20);
  ASSERT_TRUE(TEST_ChartCardWrite(c1, "alpha/si/shoalcft/QSmdata.bin", meta));
  Setup(true, true);
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2", "0AC BT 0 6", "0AB AER2010 0 8", "0AD ZR 1 2"}));
}

TEST_F(ChartSelect, ASecondCardLayerWithoutItsLayerTypeLineIsSkipped) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "select1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c1));
  // The metadata of this layer is left alone; only the info file loses the line with the type.
  // That is enough to drop the layer, so a second card's layer needs both files.
  ASSERT_TRUE(TEST_ChartCardWriteText(c1, "alpha/si/shoalcft/QSminfo.txt", "Alpha Lake,Pine,MN\r\nlayer information\r\n"));
  Setup(true, true);
  EXPECT_EQ(Records(), (std::vector<std::string>{"0AA ZR 0 2", "0AC BT 0 6", "0AB AER2010 0 8", "0AD ZR 1 2"}));
  EXPECT_EQ(U_CHART_GENERIC_u32NumOfDuplicateRecords(), 1u);  // the lake's own "ZR" still matched
}

// ---- The lake-chart lake list --------------------------------------------------------------

class LakeList : public ChartSelect {
 protected:
  void SetUp() override {
    // The base set-up runs first, so the fakes are installed on top of a list and card state that
    // are already reset.
    ChartSelect::SetUp();
    TEST_vInstallChartSourceFakes();
  }
  // The lake-chart library as the chart source (through the fake library), opened on the layer
  // of the set-up's list that lies in the folder.
  void LakeChartSource(const std::string& folder = "/mnt/mmc1/") {
    // The record count stands for "not found", which the assertion below turns into a failure that
    // names the folder. Without it an index past the end would be opened.
    U32 index = U_CHART_GENERIC_u32NumOfRecords();
    for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); i++) {
      if (U_CHART_GENERIC_pGetCardPath(i) == folder) index = i;
    }
    ASSERT_LT(index, U_CHART_GENERIC_u32NumOfRecords()) << folder;
    U_CHART_GENERIC_vChartCardOpen(index, 64, 64);
    // Type 0 lake queries answer only while this source mode is active, so the helper confirms it
    // before a test relies on those answers.
    ASSERT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), static_cast<U32>(CSM_SHOALCRAFT));
  }
};

TEST_F(LakeList, ChartSelectFoldersGiveOneLakeAndLakeChartCardsAllTheirLines) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0"), c1 = TEST_ChartCardInsert(1, "lakes1");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c0 + "/../unused"));
  ASSERT_TRUE(TEST_ChartCardWriteText(c1, "shoalcft/lakelist.txt",
                                      "HEADER\n" + TEST_LakeChartLakeLine("Cedar", "Lake", 44.5, -92.5, 100, 100, 0, "-") +
                                          "\n" + TEST_LakeChartLakeLine("Dove", "Otter Tail", 46, -95, 2000, 900, 40, "QD") +
                                          "\n"));
  // Slot 0 gives one lake for each of its two groups, Alpha and Beta. The card added in slot 1
  // gives a lake for each line of its list after the header, Cedar and Dove, which makes four.
  Setup(true, false);
  SetS32("CSL1", LK_SHOALCRAFT);
  U_CHART_GENERIC_vAddCard(LK_SHOALCRAFT, 1);
  // The load succeeds before the source is opened, so the empty answers that follow come from the
  // source mode and not from a missing list. The same four lakes appear once the source is open,
  // without another load.
  EXPECT_TRUE(U_CHART_GENERIC_bLoadSFLakeList());
  // Not the lake-chart source: type 0 answers as an empty list.
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 0u);
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(0, 0), nullptr);
  EXPECT_FALSE(U_CHART_GENERIC_bLakeListIsRecordValid(0, 0));
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(0), 0);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(0), "");
  LakeChartSource();
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 4u);
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(0, 0)), "Alpha Lake");
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(1, 0)), "Beta Lake");
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(2, 0)), "Cedar");
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(3, 0)), "Dove");
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(4, 0), nullptr);
  // The info lines.
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(0), "Pine County");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(0), "Hi-Def Sondrel, 1200 Acres");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(2), "Lake");  // 0 acres: the county alone
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(2), "");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(3), "Hi-Def Sondrel, 40 Acres");
  EXPECT_TRUE(U_CHART_GENERIC_bLakeListIsHiDef(3));
  EXPECT_FALSE(U_CHART_GENERIC_bLakeListIsHiDef(1));
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_dLakeListGetLatitude(3), 46.0);
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_dLakeListGetLongitude(3), -95.0);
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(0), 16);  // 10,000 x 3,000
  // An index past the end gives the lowest step, 8, while the source is active. Before it was
  // opened the scale was 0, so the two cases can be told apart.
  EXPECT_EQ(U_CHART_GENERIC_s32LakeListGetChartScale(9), 8);
  EXPECT_EQ(U_CHART_GENERIC_dLakeListGetLatitude(9), 0);
}

TEST_F(LakeList, AGroupWithoutAListLeavesTheNextGroupsListed) {
  const std::string c0 = TEST_ChartCardInsert(0, "select0");
  ASSERT_TRUE(TEST_SelectWriteExampleCards(c0, c0 + "/../unused"));
  std::filesystem::remove(std::filesystem::path(c0) / "alpha" / "shoalcft" / "lakelist.txt");
  // A line of 300 characters keeps its first 255 and does not become a second lake.
  ASSERT_TRUE(TEST_ChartCardWriteText(c0, "beta/shoalcft/lakelist.txt",
                                      "HEADER\n" + TEST_LakeChartLakeLine("Beta Lake", "Cass", 46.5, -94.5, 800, 600, 0, "-") +
                                          std::string(300, ' ') + "tail\n"));
  Setup(true, false);
  // Here the source is opened before the list is loaded, the reverse of the test above, so the
  // loading works in either order.
  LakeChartSource("/mnt/mmc0/beta/");
  U_CHART_GENERIC_bLoadSFLakeList();
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(0), 1u);
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(0, 0)), "Beta Lake");
  EXPECT_DOUBLE_EQ(U_CHART_GENERIC_dLakeListGetLongitude(0), -94.5);
}

// The step stays between 8 and 31: an empty extent gives 8 and the largest 32-bit one gives 31.
// The width does not count at face value, since the highest bit of 10000 is bit 13 and would give
// 17, not 16. The height counts as well, as 1000 x 6000 shows.
TEST_F(LakeList, TheDisplayScaleIsTheHighestBitOfTheExtentPlusFour) {
  const struct {
    U32 width, height;
    S32 step;
  } cases[] = {{10000, 3000, 16}, {1024, 600, 13},   {0, 0, 8},          {40, 20, 8},
               {1000, 6000, 16},  {0xFFFFFFFFu, 0xFFFFFFFFu, 31},       {5000000, 10, 25}};
  for (const auto& c : cases) EXPECT_EQ(U_CHART_GENERIC_s32ScaleOfExtent(c.width, c.height), c.step) << c.width << "x" << c.height;
}

TEST_F(LakeList, LinesAreCutToTheirFields) {
  SFLakeListItem lake{};
  const std::string name(100, 'n'), county(90, 'c');
  // Tabs separate the name, the county and the numbers. An overlong text is cut to 63 characters,
  // but the next field is still read from behind its tab. The "x" is no number, so the width stays
  // 0.
  U_CHART_GENERIC_vParseLakeLine((name + "\t" + county + "\t1.5 2.5 x y").c_str(), &lake);
  EXPECT_EQ(std::string(lake.cLakeName), name.substr(0, 63));
  EXPECT_EQ(std::string(lake.cCounty), county.substr(0, 63));
  EXPECT_DOUBLE_EQ(lake.dLat, 1.5);
  EXPECT_DOUBLE_EQ(lake.dLon, 2.5);
  EXPECT_EQ(lake.u32Width, 0u);
  EXPECT_FALSE(lake.bSondrel);
}

// ---- The fishing-area card lake list -------------------------------------------------------

class FishingLakes : public ChartSelect {
 protected:
  // Writes a list line and a folder for each lake and, if asked, the marker file that makes it a
  // fishing-area card. The folders have no grid file and the lakes share the same corners, so
  // nothing but the order can tie a lake to its folder.
  void Card(U32 slot, const std::string& name, const std::vector<std::pair<std::string, std::string>>& lakes,
            bool bMarker = true) {
    const std::string c = TEST_ChartCardInsert(slot, name);
    std::string list;
    for (const auto& l : lakes) {
      const double corners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
      list += TEST_SfsLakeLine(l.first, corners) + "\n";
      ASSERT_TRUE(TEST_ChartCardMakeFolder(c, "lakes/" + l.second));
    }
    ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/lakelist.txt", list));
    if (bMarker) {
      ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/qsyvbp.bin", "x"));
    }
  }
  std::vector<std::string> Lakes(void) {
    std::vector<std::string> out;
    for (U32 i = 0; i < U_SFS_u32NumberOfRecords(); i++) {
      out.push_back(Text(U_SFS_pGetLakeName(i)) + "|" + Text(U_SFS_pGetPath(i)) + "|" + Text(U_SFS_pGetLakeDirectory(i)));
    }
    return out;
  }
};

TEST_F(FishingLakes, OneCardTiesItsLakesToItsFoldersInOrder) {
  // The folder names sort in the same order as the list lines, which is what the pairing by order
  // needs. Square brackets in a lake name come back as dashes.
  Card(0, "fish0", {{"Big [North] Lake", "a_big"}, {"Clear", "b_clear"}, {"Deep", "c_deep"}});
  EXPECT_TRUE(U_SFS_bIsBiteplannerCard(0));
  EXPECT_FALSE(U_SFS_bIsBiteplannerCard(1));
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_MMC0));
  EXPECT_EQ(Lakes(), (std::vector<std::string>{"Big -North- Lake|/mnt/mmc0/lakes|a_big", "Clear|/mnt/mmc0/lakes|b_clear",
                                               "Deep|/mnt/mmc0/lakes|c_deep"}));
  EXPECT_EQ(U_SFS_pGetLakeName(3), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(1), 3u);  // type 1: whatever the chart source
  EXPECT_EQ(Text(U_CHART_GENERIC_pcLakeListGetName(1, 1)), "Clear");
  // Type 7 is answered from this list just as type 1 is, although the lake-chart source was not
  // opened.
  EXPECT_TRUE(U_CHART_GENERIC_bLakeListIsRecordValid(2, 7));
}

TEST_F(FishingLakes, ACardWithoutItsMarkerIsNoFishingAreaCard) {
  Card(1, "fish1", {{"A", "a"}}, false);
  EXPECT_FALSE(U_SFS_bIsBiteplannerCard(1));
  // Loading a slot without a card fails and leaves no records, so callers can rely on the count
  // after a failure as well.
  EXPECT_FALSE(U_SFS_bLoadLakeList(SFS_MMC0));  // slot 0 is empty
  EXPECT_EQ(U_SFS_u32NumberOfRecords(), 0u);
}

TEST_F(FishingLakes, FoldersWhoseGridOriginsMatchTheOtherLakeAreSwapped) {
  const std::string c = TEST_ChartCardInsert(0, "fish0");
  // The first two values are a corner's longitude and latitude; the folders are matched on these,
  // so the other corners can stay 0.
  const double a[8] = {-93.0, 45.0, 0, 0, 0, 0, 0, 0}, b[8] = {-94.0, 46.0, 0, 0, 0, 0, 0, 0},
               d[8] = {-95.0, 47.0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/lakelist.txt",
                                      TEST_SfsLakeLine("Ash", a) + "\n" + TEST_SfsLakeLine("Birch", b) + "\n" +
                                          TEST_SfsLakeLine("Dogwood", d) + "\n"));
  ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/qsyvbp.bin", "x"));
  // Fake UTM: kilometres read as degrees. "f1" holds Ash, "f2" Dogwood's origin, "f3" Birch's.
  ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/f1/grid.txt", TEST_SfsGrid(-93000, 45000, 15)));
  // By order alone Birch would get f2 and Dogwood f3. The grid of f2 reads as -95, 47 after the
  // fake conversion, which is Dogwood's corner, and f3 holds Birch's, so the two folders change
  // places while Ash keeps f1.
  ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/f2/grid.txt", TEST_SfsGrid(-95000, 47000, 15)));
  ASSERT_TRUE(TEST_ChartCardWriteText(c, "lakes/f3/grid.txt", TEST_SfsGrid(-94000, 46000, 15)));
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_MMC0));
  EXPECT_EQ(Lakes(), (std::vector<std::string>{"Ash|/mnt/mmc0/lakes|f1", "Birch|/mnt/mmc0/lakes|f3",
                                               "Dogwood|/mnt/mmc0/lakes|f2"}));
  double e = 0, n = 0;
  S32 zone = 0;
  const std::string grid = TEST_SfsGrid(1, 2, 16);
  ASSERT_TRUE(U_SFS_bParseGrid(grid.data(), grid.size(), &e, &n, &zone));
  EXPECT_EQ(zone, 16);
  EXPECT_FALSE(U_SFS_bParseGrid("a\nb\nc\n", 6, &e, &n, &zone));
}

TEST_F(FishingLakes, TwoCardsMergeByWholeNamesInSortedOrder) {
  // Moose is on both cards and is listed once, with the path of slot 0. Lake and Lakeside show
  // that a merge compares whole names: one being the start of the other does not make them the
  // same lake.
  Card(0, "fish0", {{"Lakeside", "l0"}, {"Moose", "m0"}, {"Zebra", "z0"}});
  Card(1, "fish1", {{"Aaron", "a1"}, {"Lake", "l1"}, {"Moose", "m1"}});
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_BOTH));
  EXPECT_EQ(Lakes(), (std::vector<std::string>{"Aaron|/mnt/mmc1/lakes|a1", "Lake|/mnt/mmc1/lakes|l1",
                                               "Lakeside|/mnt/mmc0/lakes|l0", "Moose|/mnt/mmc0/lakes|m0",
                                               "Zebra|/mnt/mmc0/lakes|z0"}));
  // The second argument is the index after which the search starts, so -1 includes the first
  // record. Unlike the merge, the search matches beginnings: "Lake" after index 1 finds Lakeside
  // at 2.
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Aaron", -1), 0);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 0), 1);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 1), 2);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 2), -1);  // "Moose" sorts after
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Zz", 3), -1);
}

TEST_F(FishingLakes, TheNameSearchReturnsTheNextLakeBeginningWithTheText) {
  Card(0, "fish0", {{"Arrow", "a"}, {"Bass", "b"}, {"Lake Alpha", "c"}, {"Lake Beta", "d"}, {"Lake Gamma", "e"},
                    {"Pike", "f"}});
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_MMC0));
  // Passing the last hit back in steps through the matches: from 1 to 2, from 3 to 4, and from 4
  // to -1, because Pike does not begin with the text. The search does not wrap round to the start.
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 3), 4);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 1), 2);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Lake", 4), -1);
  EXPECT_EQ(U_SFS_s32ExistingLakeIndex("Bass", -1), 1);
}

TEST_F(FishingLakes, LongNamesAndFoldersAreCut) {
  QBLakeListItem item{};
  const std::string name(200, 'N');
  // Bars separate the fields, and each corner gives its longitude before its latitude. The "x" is
  // no number, so the second longitude becomes 0 without spoiling the values before it.
  U_SFS_vParseLine((name + "| 1 | 2 | x").c_str(), &item);
  EXPECT_EQ(std::string(item.cLakeName), name.substr(0, 127));
  EXPECT_DOUBLE_EQ(item.dLon1, 1);
  EXPECT_DOUBLE_EQ(item.dLat1, 2);
  EXPECT_DOUBLE_EQ(item.dLon2, 0);
  Card(0, "fish0", {{"Only", std::string(40, 'f')}});
  ASSERT_TRUE(U_SFS_bLoadLakeList(SFS_MMC0));
  EXPECT_EQ(Text(U_SFS_pGetLakeDirectory(0)), std::string(19, 'f'));
}

TEST_F(FishingLakes, TheSetupReportsFishingAreaCards) {
  Card(1, "fish1", {{"A", "a"}});
  // Only slot 1 is asked for. A fishing-area card sets its ss flag and adds no layer records, so
  // its lakes are reached through the U_SFS functions and not through the layer list.
  Setup(false, true);
  EXPECT_TRUE(ss1);
  EXPECT_FALSE(cs1);
  EXPECT_EQ(U_CHART_GENERIC_u32NumOfRecords(), 0u);
}

}  // namespace
