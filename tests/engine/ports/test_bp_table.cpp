// The ports database's directory, sites, filters and name walk, over images from the writer and
// over bytes laid out by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ports/bp_fixture.h"

namespace {

// Appends the low n bytes of v, lowest first; higher bytes are dropped. n may be at most 4, the
// width of U32, or the shift would be undefined.
void Le(std::vector<U8>& b, U32 v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}
// Writes the 12-byte header that starts each table: length with the header included, type, a zero
// word, record size, record count. First records therefore sit at offset 12.
void Header(std::vector<U8>& b, U32 length, U32 type, U32 size, U32 count) {
  Le(b, length, 4);
  Le(b, type, 2);
  Le(b, 0, 2);
  Le(b, size, 2);
  Le(b, count, 2);
}

// One language (1 "EN", token "Fuel"), mode 1 without icons, no groups, one item (token 1), one
// port "Ab" at x 1000, y 2000 without services, written out byte by byte.
std::vector<U8> HandImage() {
  std::vector<U8> b;
  Le(b, 0, 4);
  Le(b, 0, 4);  // bytes 0-7 unused
  Le(b, 0, 2);  // ignored word
  Le(b, 10, 2); // ten entries
  // Table offsets from the image start. The directory's count is at byte 10 and its entries begin
  // at 12, so the first table is at 12 + 10 * 4 = 52. Each later offset is the previous one plus
  // that table's length, such as 52 + 23 = 75; changing a table moves all that follow.
  for (U32 at : {52u, 75u, 94u, 112u, 124u, 136u, 154u, 178u, 205u, 239u}) Le(b, at, 4);
  Header(b, 23, 2, 8, 1);  // 52: languages
  Le(b, 1, 2);             //   code 1
  Le(b, 75, 4);            //   token table at D + 75
  Le(b, 20, 2);            //   name at 20 of this table
  for (char c : std::string("EN")) b.push_back(static_cast<U8>(c));
  b.push_back(0);
  Header(b, 19, 3, 2, 1);  // 75: tokens
  Le(b, 14, 2);            //   "Fuel" at 14
  for (char c : std::string("Fuel")) b.push_back(static_cast<U8>(c));
  b.push_back(0);
  Header(b, 18, 4, 6, 1);  // 94: graphic modes
  Le(b, 1, 2);
  Le(b, 112, 4);
  Header(b, 12, 5, 2, 0);  // 112: icon data of mode 1
  Header(b, 12, 6, 6, 0);  // 124: groups
  Header(b, 18, 7, 6, 1);  // 136: items
  Le(b, 0, 2);             //   icon
  Le(b, 1, 2);             //   token 1
  Le(b, 0, 2);             //   principal
  Header(b, 24, 8, 12, 1); // 154: position index
  Le(b, 1000, 4);
  Le(b, 2000, 4);
  Le(b, 12, 4);            //   header position of code 1
  // Length 12 + 12 + 3 = 27: header, one record, and "Ab" with its terminator.
  Header(b, 27, 9, 12, 1); // 178: name index
  Le(b, 24, 4);            //   name at 24
  Le(b, 0, 4);             //   no main port
  Le(b, 12, 4);
  for (char c : std::string("Ab")) b.push_back(static_cast<U8>(c));
  b.push_back(0);
  // Length 12 + 12 + 10 = 34: header, one record, and the five words of the site record at offset
  // 24.
  Header(b, 34, 10, 12, 1); // 205: sites
  Le(b, 24, 4);             //   site record at 24
  Le(b, 12, 4);             //   position record at 12
  Le(b, 12, 4);             //   name record at 12
  Le(b, 0, 2);              //   flag: port
  Le(b, 0, 2);
  Le(b, 0, 2);              //   icon offsets
  Le(b, 0, 2);              //   no services
  Le(b, 0, 2);              //   end of the table
  Header(b, 12, 11, 4, 0);  // 239: item-to-table
  return b;
}

// The same content as HandImage, in the form the writer takes. The two must be changed together,
// since the test compares them byte for byte.
TEST_PortsImage HandDescription() {
  TEST_PortsImage img;
  img.languages.push_back({1, "EN", {"Fuel"}});
  img.modes.push_back({1, {}});
  img.items = {{0, 1, 0}};
  TEST_PortsSite s;
  s.x = 1000;
  s.y = 2000;
  s.name = "Ab";
  img.sites.push_back(s);
  return img;
}

TEST_F(PortsTest, HandLaidImageIsReadAndIsWhatTheWriterWrites) {
  const std::vector<U8> hand = HandImage();
  // The last table starts at 239 and is a bare 12-byte header, so the image ends at 251.
  ASSERT_EQ(hand.size(), 251u);
  // The writer is compared with the hand-made bytes, and the reader is then run on those bytes, so
  // a mistake shared by writer and reader cannot cancel out.
  EXPECT_EQ(TEST_PortsBuild(HandDescription()), hand);
  ASSERT_EQ(OpenBytes(hand), BP_SUCCESS);
  // Table addresses are chart addresses: the offset in the image plus the place where the image
  // starts in the chart.
  EXPECT_EQ(t.LangTab.BeginOfTabAddr, imageAt + 52);
  EXPECT_EQ(t.TokenTab.BeginOfTabAddr, imageAt + 75);
  // The end address is exclusive: 205 + 34 = 239, where the next table begins.
  EXPECT_EQ(t.SiteDataTab.EndOfTabAddr, imageAt + 239);
  EXPECT_EQ(t.SiteDataTab.nrecords, 1);
  ASSERT_EQ(bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr), BP_SUCCESS);
  char name[8] = {};
  EXPECT_EQ(bp_GetPortName(&t, 1, name, sizeof name), BP_SUCCESS);
  EXPECT_STREQ(name, "Ab");
  SLONG xy[2] = {};
  EXPECT_EQ(bp_GetPortCoord(&t, 1, xy), BP_SUCCESS);
  EXPECT_EQ(xy[0], 1000);
  EXPECT_EQ(xy[1], 2000);
  char token[8] = {};
  EXPECT_EQ(bp_GetToken(&t, 1, 1, token, sizeof token), BP_SUCCESS);
  EXPECT_STREQ(token, "Fuel");
}

TEST_F(PortsTest, DirectoryCountsAndMissingSiteTable) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 25.7, -80.2, "Harbour"));
  const std::vector<U8> image = TEST_PortsBuild(img, &layout);
  ASSERT_EQ(OpenBytes(image), BP_SUCCESS);
  // Eight entries: refused before any table is read, although all of them are there.
  Patch16(10, 8);
  EXPECT_EQ(bp_ReadBPTableAddr(&t, CHART), BP_ERR_DIRECTORY);
  // The tables were filled by the successful open before, so zero here shows that the failed call
  // cleared them.
  EXPECT_EQ(t.LangTab.BeginOfTabAddr, 0u);
  // The site table's entry names the item-to-table table instead: types 2-9 are there.
  chart = TEST_PortsChart(image, &imageAt);
  // The chart is rebuilt because the count patched above would otherwise stop the reader before it
  // gets to the entries.
  TEST_CHART_vSetChart(CHART, chart);
  const U32 count = TEST_PortsGet16(image, 10);
  // Looks for the directory entry by its offset. Afterwards two entries lead to type 11 and none
  // to type 10.
  for (U32 i = 0; i < count; i++) {
    if (TEST_PortsGet32(image, 12 + 4 * i) == layout.tableAt[10]) Patch32(12 + 4 * i, layout.tableAt[11]);
  }
  EXPECT_EQ(bp_ReadBPTableAddr(&t, CHART), BP_ERR_DIRECTORY);
  EXPECT_EQ(t.SiteDataTab.BeginOfTabAddr, 0u);
  // Tables read before the failure was found stay filled, so a nonzero address does not mean that
  // the directory was accepted; the return code does.
  EXPECT_EQ(t.LangTab.BeginOfTabAddr, imageAt + layout.tableAt[2]);
  EXPECT_EQ(t.NameIndTab.BeginOfTabAddr, imageAt + layout.tableAt[9]);
}

TEST_F(PortsTest, RepeatedTypeReplacesTheEarlierTable) {
  TEST_PortsImage img = Catalogue();
  // Both tables have type 13 but belong to different items. The table of item 2, described later,
  // is the one kept.
  img.tables.push_back({13, 1, {{}}});
  img.tables.push_back({13, 2, {{}}});
  ASSERT_EQ(Open(img), BP_SUCCESS);
  EXPECT_EQ(t.TideStationDataTab.BeginOfTabAddr, imageAt + layout.dataTableAt[2]);
  EXPECT_NE(layout.dataTableAt[1], layout.dataTableAt[2]);
}

TEST_F(PortsTest, SeparatePortsFilePrefix) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 25.7, -80.2, "Harbour"));
  img.bp2 = true;
  std::vector<U8> file = TEST_PortsBuild(img, &layout);
  // The intact prefix must come first, as the second pass overwrites the mark in the same byte
  // vector.
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark);
    if (!mark) TEST_PortsPut32(file, 4, 0x081273AAu);
    TEST_CHART_vSetChart(CHART, file);
    // Reset before the format is set, so that nothing read in the previous pass can make this one
    // succeed.
    bp_ResetBPTable(&t);
    bp_SetBluePagesStatus(&t, 3, 0);
    EXPECT_EQ(bp_GetChartFormat(&t), 3);
    // Without the mark the directory is looked for at byte 0, where the prefix holds no count.
    EXPECT_EQ(bp_ReadBPTableAddr(&t, CHART), mark ? BP_SUCCESS : BP_ERR_DIRECTORY);
    // The failed pass leaves the site table empty.
    EXPECT_EQ(t.SiteDataTab.nrecords, mark ? 1 : 0);
  }
}

TEST_F(PortsTest, FormatOneHeaderWords) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 25.7, -80.2, "Harbour"));
  const std::vector<U8> image = TEST_PortsBuild(img);
  // word0 is the word at byte 0, at54 the 32-bit value at byte 54, a and b the words at bytes 4
  // and 6. Either of the first two at 57 gives BP_BAD_HEADER, while a or b off by one gives
  // BP_NOT_PRESENT.
  struct Case {
    U32 word0, at54, a, b;
    ERRORCODE expected;
  } cases[] = {
      {58, 64, 0x9753, 0x8642, BP_SUCCESS},
      {57, 64, 0x9753, 0x8642, BP_BAD_HEADER},
      {58, 57, 0x9753, 0x8642, BP_BAD_HEADER},
      {58, 64, 0x9754, 0x8642, BP_NOT_PRESENT},
      {58, 64, 0x9753, 0x8643, BP_NOT_PRESENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // A 64-byte header with the image right behind it, so the good cases hold 64 at byte 54.
    std::vector<U8> file(64, 0);
    TEST_PortsPut16(file, 0, c.word0);
    TEST_PortsPut16(file, 4, c.a);
    TEST_PortsPut16(file, 6, c.b);
    TEST_PortsPut32(file, 54, c.at54);
    file.insert(file.end(), image.begin(), image.end());
    TEST_CHART_vSetChart(CHART, file);
    bp_ResetBPTable(&t);
    bp_SetBluePagesStatus(&t, 1, 0);
    EXPECT_EQ(bp_ReadBPTableAddr(&t, CHART), c.expected);
  }
}

// A chart whose presence mark goes when a byte at or past a trigger address is read.
std::vector<U8> s_vanishing;
// While this is 0 every read clears the mark, so a test has to set it before installing the hooks.
U32 s_trigger = 0;
// Returns the next n bytes and advances the address. The mark is cleared before the bytes are
// handed over, and only the start of a read is compared, so one that begins below the trigger and
// crosses it does not clear the mark. The range check adds in 64 bits because a 32-bit sum could
// wrap and pass.
const U8* Take(CHARTCONTEXT2* c, U32 n) {
  if (c->Address >= s_trigger) std::memset(s_vanishing.data() + 4, 0, 4);
  if (U64{c->Address} + n > s_vanishing.size()) throw CH2_READ_ESCAPE{c->ChartId, c->Address};
  const U8* p = s_vanishing.data() + c->Address;
  c->Address += n;
  return p;
}
UCHAR VByte(CHARTCONTEXT2* c) { return *Take(c, 1); }
UINT16 VWord(CHARTCONTEXT2* c) {
  const U8* p = Take(c, 2);
  return static_cast<UINT16>(p[0] | p[1] << 8);
}
// The bytes are widened to U32 before shifting; as an int, a top byte of 0x80 or more would reach
// the sign bit.
UINT32 VLong(CHARTCONTEXT2* c) {
  const U8* p = Take(c, 4);
  return U32{p[0]} | U32{p[1]} << 8 | U32{p[2]} << 16 | U32{p[3]} << 24;
}
void VBlock(void* d, UINT32 n, CHARTCONTEXT2* c) { std::memcpy(d, Take(c, n), n); }
const CH2_READ_HOOKS s_vanishingHooks = {VByte, VWord, VLong, VBlock, nullptr};

TEST_F(PortsTest, ChartGoneDuringAQueryReplacesItsResult) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 25.7, -80.2, "Harbour"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  s_vanishing = chart;
  // Out of reach at first, so the query below proves that these hooks can serve a normal read.
  s_trigger = 0xFFFFFFFFu;
  CH2_vSetReadHooks(&s_vanishingHooks);
  char name[32] = {};
  ASSERT_EQ(bp_GetPortName(&t, 1, name, sizeof name), BP_SUCCESS);
  // The mark goes when the name text is read: the closing check reports it.
  s_trigger = imageAt + layout.tableAt[9] + 24;
  EXPECT_EQ(bp_GetPortName(&t, 1, name, sizeof name), BP_NOT_PRESENT);
  // The mark stays cleared, so this call finds it gone from the start.
  EXPECT_EQ(bp_GetPortName(&t, 1, name, sizeof name), BP_NOT_PRESENT);
  // The hooks are global, so the usual ones are put back for later tests.
  TEST_CHART_vInstall();
}

TEST_F(PortsTest, SiteClassesAndCodes) {
  // Pairs a site flag with its class. The low bits carry the visibility range and must not disturb
  // the class: 0x72A is still a park. A qualifier of 0 marks combinations that belong to no class.
  const struct {
    U16 flag;
    SINT qualifier;
  } classes[] = {{0x000, PORT},         {0x020, POINT_OF_INTEREST}, {0x040, TOWN},   {0x120, LAKE_POND},
                 {0x220, TIDE_STATION}, {0x320, CURRENT_STATION},   {0x420, HUT},    {0x520, STARTING_POINT},
                 {0x620, RESORT},       {0x72A, PARK},              {0x7E0, 0},      {0x060, 0}};
  TEST_PortsImage img = Catalogue();
  for (const auto& c : classes) img.sites.push_back(Site(c.flag, 10.0, 10.0 + img.sites.size(), "S"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  for (SINT code = 1; code <= static_cast<SINT>(img.sites.size()); code++) {
    const auto& c = classes[code - 1];
    SCOPED_TRACE(c.flag);
    SINT pos = 0, back = 0, q = -1;
    ASSERT_EQ(bp_GetPortHeaderPos(&t, code, &pos), BP_SUCCESS);
    // Site headers are 12 bytes each behind a 12-byte table header, so code 3 is at 12 + 12 * 2 =
    // 36.
    EXPECT_EQ(pos, 12 + 12 * (code - 1));
    EXPECT_EQ(bp_CalcPortCode(&t, static_cast<UINT32>(pos), &back, &q), c.qualifier ? BP_SUCCESS : BP_ERR_SITE_CLASS);
    // The code is delivered even when the class is unknown, since it follows from the position
    // alone.
    EXPECT_EQ(back, code);
    q = -1;
    EXPECT_EQ(bp_GetSiteQualifier(&t, code, &q), c.qualifier ? BP_SUCCESS : BP_ERR_SITE_CLASS);
    // For an unknown class the error comes with a written 0, not with the -1 set before.
    EXPECT_EQ(q, c.qualifier);
  }
}

TEST_F(PortsTest, PointOfInterestFilterIsNarrowForTheFlagOnly) {
  TEST_PortsImage img = Catalogue();
  // A lake's flag 0x120 includes the bit 0x020 that alone means a point of interest, yet the
  // filter turns it away.
  img.sites.push_back(Site(0x120, 10.0, 10.0, "Lake"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, POINT_OF_INTEREST, ALL_SITES, nullptr);
  UINT32 flag = 0;
  EXPECT_EQ(bp_GetPortFlag(&t, 1, &flag), BP_FILTERED);
  // A filtered site is reported as such, but its value is still delivered, here and in the
  // qualifier query below.
  EXPECT_EQ(flag, 0x120u);
  SINT q = 0;
  EXPECT_EQ(bp_GetSiteQualifier(&t, 1, &q), BP_FILTERED);
  EXPECT_EQ(q, LAKE_POND);
}

TEST_F(PortsTest, NamesAreCutToTheBuffer) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Tolvin Harbour"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  // The length counts the terminator. The name has 14 characters, so 14 loses the last one and 15
  // is the first length that fits.
  const struct {
    SINT len;
    const char* expected;
  } cases[] = {{1, ""}, {7, "Tolvin"}, {14, "Tolvin Harbou"}, {15, "Tolvin Harbour"}, {40, "Tolvin Harbour"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    // One byte more than the call is told about, to catch a write past the end.
    std::vector<char> buf(static_cast<size_t>(c.len) + 1, '#');
    EXPECT_EQ(bp_GetPortName(&t, 1, buf.data(), c.len), BP_SUCCESS);
    EXPECT_STREQ(buf.data(), c.expected);
    EXPECT_EQ(buf[static_cast<size_t>(c.len)], '#');  // nothing past the buffer
  }
}

TEST_F(PortsTest, MainPortsAndSiteTypeFilters) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Main"));
  // The last argument is the code of the main port.
  img.sites.push_back(Site(0, 10.0, 10.1, "Second", {}, 1));
  img.sites.push_back(Site(0, 10.0, 10.2, "Third", {}, 1));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  SINT main = 77;
  EXPECT_EQ(bp_GetMainPort(&t, 1, &main), BP_NO_MAIN_PORT);
  // Without a main port the caller's variable keeps its value.
  EXPECT_EQ(main, 77);
  EXPECT_EQ(bp_GetMainPort(&t, 3, &main), BP_SUCCESS);
  EXPECT_EQ(main, 1);
  const struct {
    SITE_TYPE type;
    SINT count;
  } cases[] = {{ALL_SITES, 3}, {PRIMARY_SITES, 1}, {SECONDARY_SITES, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(bp_SetSiteFilters(&t, GENERIC_SITE, c.type, nullptr), BP_SUCCESS);
    SINT n = 0;
    EXPECT_EQ(bp_GetPortsNumber(&t, &n), BP_SUCCESS);
    EXPECT_EQ(n, c.count);
  }
}

TEST_F(PortsTest, VisibilityRanges) {
  const struct {
    std::vector<U16> exponents;
    FLOAT range;
  } cases[] = {{{0}, 0.0}, {{0, 4}, 1.0}, {{4, 10, 0}, 64.0}, {{3}, 0.5}};
  for (const auto& c : cases) {
    TEST_PortsImage img = Catalogue();
    for (U16 r : c.exponents) img.sites.push_back(Site(r, 10.0, 10.0 + img.sites.size(), "S"));
    ASSERT_EQ(Open(img), BP_SUCCESS);
    FLOAT range = -1.0;
    EXPECT_EQ(bp_GetMaxSiteRange(&t, &range, 1), BP_SUCCESS);
    // Exact comparison works because these powers of two have exact floating-point forms.
    EXPECT_EQ(range, c.range);
    // The qualifier filter after reading is PORT: every site here is a port.
    EXPECT_EQ(bp_GetMaxIconsRange(&t, &range), BP_SUCCESS);
    EXPECT_EQ(range, c.range);
  }
}

TEST_F(PortsTest, CodesOutsideTheSiteTableReadNothing) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "One", {{1, 0}}));
  img.sites.push_back(Site(0, 10.0, 10.1, "Two"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  // Zero, one past the two sites, and extremes that would overflow or go negative if scaled to a
  // record position before being checked.
  for (SINT code : {0, 3, 0x7FFFFFFF, -1}) {
    SCOPED_TRACE(code);
    const U64 reads = TEST_CHART_u64Reads();
    SINT v = 55;
    UINT32 flag = 55, offset = 55;
    SLONG xy[2] = {55, 55};
    char name[8] = "x";
    PORTSERV nodes[4];
    EXPECT_EQ(bp_GetPortHeaderPos(&t, code, &v), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortFlag(&t, code, &flag), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetSiteQualifier(&t, code, &v), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortCoord(&t, code, xy), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortIconCoord(&t, code, xy), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortName(&t, code, name, sizeof name), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetMainPort(&t, code, &v), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortNumItems(&t, code, &v), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_CheckPortDataService(&t, code, 1, &offset), BP_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(bp_GetPortBPServices(&t, code, nodes, 4), BP_INDEX_OUT_OF_RANGE);
    // The outputs must keep their starting values: a refused code writes nothing.
    EXPECT_EQ(v, 55);
    EXPECT_EQ(flag, 55u);
    EXPECT_EQ(xy[0], 55);
    EXPECT_STREQ(name, "x");
    // Only the presence checks read (the mark at chart address 4).
    EXPECT_LE(TEST_CHART_u64Reads() - reads, 10u);
  }
}

TEST_F(PortsTest, OffsetsLeavingTheirTablesDeliverNothing) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Alpha"));
  img.sites.push_back(Site(0, 10.0, 10.1, "Beta"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  bp_SetSiteFilters(&t, GENERIC_SITE, ALL_SITES, nullptr);
  const U32 names = layout.tableAt[9];
  const U32 namesEnd = names + Get32(names);
  // Name record 1 (Alpha) points past the name index; site 2's name record offset too.
  Patch32(names + 12, namesEnd - names + 3);
  // Table header 12, first site's record 12, then 8 bytes to the field holding the name record's
  // position.
  Patch32(layout.tableAt[10] + 12 + 12 + 8, 0x7FFFFFF0u);
  for (SINT code : {1, 2}) {
    char name[16] = "untouched";
    EXPECT_EQ(bp_GetPortName(&t, code, name, sizeof name), BP_ERR_OFFSET);
    EXPECT_STREQ(name, "untouched");
  }
  // The last token of the last language loses its terminator: read to the table's end only.
  bp_SetLanguage(&t, 3);
  const U32 tokens = layout.tokenTables[1];
  const U32 end = tokens + Get32(tokens);
  // Confirms that the byte to be replaced is the last token's terminator, so the edit cannot hit
  // something else if the catalogue changes.
  ASSERT_EQ(chart[imageAt + end - 1], 0);
  chart[imageAt + end - 1] = 'X';
  TEST_CHART_vSetChart(CHART, chart);
  char text[64] = {};
  EXPECT_EQ(bp_GetToken(&t, 0, 3, text, sizeof text), BP_SUCCESS);  // group 3, token 7
  // A token with its own terminator is not affected.
  EXPECT_STREQ(text, "Motoren");
  char pier[64] = {};
  ASSERT_EQ(bp_GetTokenStringById(&t, 10, pier, sizeof pier), BP_SUCCESS);
  // The replaced terminator counts as text, and the end of the table closes the string.
  EXPECT_STREQ(pier, "StegX");
}

TEST_F(PortsTest, WalkPositionsAndWraps) {
  TEST_PortsImage img = Catalogue();
  img.sites.push_back(Site(0, 10.0, 10.0, "Charlie"));
  img.sites.push_back(Site(0x220, 10.0, 10.1, "Alpha Tide"));
  img.sites.push_back(Site(0, 10.0, 10.2, "Bravo"));
  img.sites.push_back(Site(0, 10.0, 10.3, "Delta"));
  ASSERT_EQ(Open(img), BP_SUCCESS);
  // No current station: a caller's walk stays at 0.
  WALKINFOTABLE w{5, 5, 5, 5};
  EXPECT_EQ(bp_SetSiteFilters(&t, CURRENT_STATION, ALL_SITES, &w), BP_SUCCESS);
  EXPECT_EQ(w.FirstIdx, 0);
  EXPECT_EQ(w.LastIdx, 0);
  EXPECT_EQ(w.NextIdx, 0);
  // Ports: names Alpha Tide (0, a tide station), Bravo (1), Charlie (2), Delta (3).
  ASSERT_EQ(bp_SetSiteFilters(&t, PORT, ALL_SITES, &w), BP_SUCCESS);
  // Positions count all names in sorted order, whatever the filter, so the first port is at 1 and
  // not at 0. They are not site codes: Bravo has code 3 but position 1.
  EXPECT_EQ(w.FirstIdx, 1);
  EXPECT_EQ(w.LastIdx, 3);
  EXPECT_EQ(bp_SetNameNextIdx(&t, 1, &w), BP_SUCCESS);
  EXPECT_EQ(w.NextIdx, 2);
  EXPECT_EQ(bp_SetNameNextIdx(&t, 3, &w), BP_SUCCESS);
  // The filter holds for the wrap as well: it skips the tide station at 0.
  EXPECT_EQ(w.NextIdx, 1);  // wraps to the first
  EXPECT_EQ(bp_SetNamePrevIdx(&t, 1, &w), BP_SUCCESS);
  EXPECT_EQ(w.PrevIdx, 3);  // wraps to the last
  EXPECT_EQ(bp_SetNamePrevIdx(&t, 3, &w), BP_SUCCESS);
  EXPECT_EQ(w.PrevIdx, 2);
}

}  // namespace
