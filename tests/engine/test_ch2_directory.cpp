// Map, language and blue-pages directories, on chart files written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ch2/ch2_directory.h"
#include "engine/ch2/ch2_record.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

// Checks the loaders for the directories at the head of a chart: maps, languages with their text
// index, and blue pages. Helpers build chart bytes record by record, a test installs them as chart
// 0 or 1, and the loaders fill contexts that later calls in the same test go on reading. Offsets
// inside the helpers are worked out by hand, so a change to a record's size must be carried
// through to them and to the expected addresses.
class Directories : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }
};

// A chart of n maps: start record, map directory (type 4, 1-byte length), the end link, then
// the headers, each of 56 bytes.
TEST_ChartBytes ChartOfMaps(int n) {
  TEST_ChartBytes b = TEST_ChartStart();
  // The first header lies behind 8 bytes of start record, 3 of directory head, 4 per map and 7 of
  // end link. For two maps that is 26, with the second header at 26 + 56 = 82.
  const U32 first = 8 + 3 + 4 * n + 7;
  // The length is a single byte, which limits n to 63 maps.
  b.u16(0x8004).u8(4 * n);
  for (int i = 0; i < n; ++i) b.u32(first + 56 * i);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  for (int i = 0; i < n; ++i) {
    TEST_MapHeaderFields f;
    f.code = static_cast<U16>(100 + i);
    f.right = 100000;
    f.top = 100000;
    f.resX = 1000;
    f.resY = 1000;
    TEST_AppendMapHeader(b, f);
  }
  return b;
}

TEST_F(Directories, TwoChartsIntoADirectoryOfThree) {
  TEST_CHART_vSetChart(0, ChartOfMaps(2).v);
  TEST_CHART_vSetChart(1, ChartOfMaps(2).v);
  std::vector<MAPHEADER2> slots(3);
  // Room for three headers in storage owned by slots, so slots must not be resized while dir
  // points into it.
  MAPDIRECTORY2 dir{0, 3, slots.data()};
  ASSERT_EQ(ch2_ClearMapDirectory(&dir), 0x80000000u);
  CHARTCONFIG2 c0{0, FALSE, 0}, c1{1, FALSE, 0};
  SINT count = -1;
  EXPECT_EQ(ch2_GetMapDirectoryCount(&c0, &count), 0x80000000u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ch2_LoadMapDirectory(&c0, &dir, &count), 0x80000000u);
  EXPECT_EQ(count, 2);
  // Two slots are taken, so one of this chart's two maps fits. The count is the total now held, 3,
  // not the number added by this call.
  EXPECT_EQ(ch2_LoadMapDirectory(&c1, &dir, &count), 0x10008105u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(dir.iNumOfMaps, 3);
  // Map ids start again at 0 on the second chart, so its map is told apart by the chart id; its
  // code is 100 again because both charts are built alike.
  const SINT ids[] = {0, 1, 0}, charts[] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slots[i].iMapId, ids[i]);
    EXPECT_EQ(slots[i].iChartDeviceId, charts[i]);
    EXPECT_EQ(slots[i].usMapCode, 100 + ids[i]);
  }
  // Full: a further chart adds nothing.
  EXPECT_EQ(ch2_LoadMapDirectory(&c0, &dir, &count), 0x10008105u);
  EXPECT_EQ(count, 3);
}

TEST_F(Directories, EmptyMissingAndForeignDirectories) {
  std::vector<MAPHEADER2> slots(2);
  // One directory serves all the loads below without a clear, so anything an earlier load left
  // behind would show in the final count of 1.
  MAPDIRECTORY2 dir{0, 2, slots.data()};
  CHARTCONFIG2 c{0, FALSE, 0};
  SINT count = -1;
  TEST_CHART_vSetChart(0, ChartOfMaps(0).v);   // a directory of length 0
  EXPECT_EQ(ch2_LoadMapDirectory(&c, &dir, &count), 0x80000000u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(dir.iNumOfMaps, 0);

  TEST_ChartBytes none = TEST_ChartStart();
  TEST_AppendLink(none, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, none.v);
  EXPECT_EQ(ch2_GetMapDirectoryCount(&c, &count), 0x8101u);
  EXPECT_EQ(ch2_LoadMapDirectory(&c, &dir, &count), 0x8101u);

  // Nothing follows the start record, not even an end link, so this result has to come from the
  // start itself.
  TEST_CHART_vSetChart(0, TEST_ChartStart(0x1103EF70u).v);
  EXPECT_EQ(ch2_LoadMapDirectory(&c, &dir, &count), 0x1000810Du);

  // A map offset that leads to another record type stops with 0x8118, keeping the maps before.
  TEST_ChartBytes bad = ChartOfMaps(2);
  // 8 + 3 + 4 = 15 is the place of the second offset: start record, directory head, first offset.
  bad.put32(8 + 3 + 4, 8);   // the second map's offset points at the directory itself
  TEST_CHART_vSetChart(0, bad.v);
  EXPECT_EQ(ch2_LoadMapDirectory(&c, &dir, &count), 0x8118u);
  EXPECT_EQ(dir.iNumOfMaps, 1);
}

// A language directory of the given codes, each language's text run at its offset.
TEST_ChartBytes ChartOfLanguages(int n) {
  TEST_ChartBytes b = TEST_ChartStart();
  b.u16(0x8005).u8(7 * n);
  // Seven bytes per language: two letters, the Unicode indicator and an offset. Entry 1 becomes b,
  // B, 1, 0x1001. The offsets lie beyond these small charts and serve as numbers to compare.
  for (int i = 0; i < n; ++i) b.u8('a' + i).u8('A' + i).u8(i & 1).u32(0x1000 + i);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  return b;
}

TEST_F(Directories, Languages) {
  TEST_CHART_vSetChart(0, ChartOfLanguages(2).v);
  RESOURCECONTEXT2* res = new RESOURCECONTEXT2{};
  SINT count = -1;
  ASSERT_EQ(ch2_LoadLanguageDirectory(0, res, &count), 0x80000000u);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(res->sLanguageDirectory.sLanglist[1].cLanguage[0], 'b');
  EXPECT_EQ(res->sLanguageDirectory.sLanglist[1].ucUnicodeIndicator, 1);
  EXPECT_EQ(res->sLanguageDirectory.sLanglist[1].ulAddressOfTheResourceTable, 0x1001u);
  const UCHAR second[] = {'b', 'B', 0};
  EXPECT_EQ(ch2_SetLanguage(second, res), 0x80000000u);
  EXPECT_EQ(res->usCurrentlySelectedLanguage, 1);
  // A failed selection must leave the earlier one, index 1, in force.
  const UCHAR unknown[] = {'z', 'Z', 0};
  EXPECT_EQ(ch2_SetLanguage(unknown, res), 0x10008113u);
  EXPECT_EQ(res->usCurrentlySelectedLanguage, 1);
  UCHAR code[2] = {0, 0};
  EXPECT_EQ(ch2_GetLanguage(code, res), 0x80000000u);
  EXPECT_EQ(code[0], 'b');
  EXPECT_EQ(code[1], 'B');
  // Two languages are loaded, so index 2 is the first one out of range and the table load must
  // refuse it.
  res->usCurrentlySelectedLanguage = 2;
  EXPECT_EQ(ch2_LoadTextResourceTable(res), 0x8126u);

  // Twelve entries: the list holds ten.
  TEST_CHART_vSetChart(0, ChartOfLanguages(12).v);
  // The same context is loaded again; the first ten entries are kept, so index 9 is 'a' + 9 = 'j'.
  ASSERT_EQ(ch2_LoadLanguageDirectory(0, res, &count), 0x80000000u);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(res->sLanguageDirectory.sLanglist[9].cLanguage[0], 'j');

  // None at all.
  TEST_ChartBytes none = TEST_ChartStart();
  TEST_AppendLink(none, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, none.v);
  EXPECT_EQ(ch2_LoadLanguageDirectory(0, res, &count), 0x811Cu);
  delete res;
}

// A chart with one language whose run holds n text records (ids 2i, 2i+1), a type-7 record
// among them, then the type-0 end.
TEST_ChartBytes ChartOfTexts(int n, U32* runStart, U32* recordOffset5001, U32* endOffset) {
  TEST_ChartBytes b = TEST_ChartStart();
  b.u16(0x8005).u8(7).u8('e').u8('n').u8(0).u32(8 + 10 + 7);
  TEST_AppendLink(b, 0xFFFFFFFFu);
  *runStart = static_cast<U32>(b.size());
  b.u16(0x8007).u8(1).u8(0);
  for (int i = 0; i < n; ++i) {
    // Reached only when n is above 5000; with exactly 5000 records the caller's value stays as it
    // was.
    if (i == 5000) *recordOffset5001 = static_cast<U32>(b.size());
    // Nine bytes per record: 3 of head, two ids of 2 bytes and 2 bytes of text. Record 5000,
    // counted from 0, thus starts at 25 + 4 + 5000 * 9 = 45029.
    b.u16(0x8030).u8(6).u16(2 * i).u16(2 * i + 1).u16(0xEEEE);
  }
  *endOffset = static_cast<U32>(b.size());
  TEST_AppendLink(b, 0xFFFFFFFFu);
  return b;
}

TEST_F(Directories, TextIndexOf5000And5001Records) {
  RESOURCECONTEXT2* res = new RESOURCECONTEXT2{};
  U32 runStart = 0, offset5001 = 0, end = 0;
  TEST_CHART_vSetChart(0, ChartOfTexts(5000, &runStart, &offset5001, &end).v);
  // 8 bytes of start, 10 of language directory and 7 of link.
  EXPECT_EQ(runStart, 25u);
  ASSERT_EQ(ch2_LoadLanguageDirectory(0, res, nullptr), 0x80000000u);
  EXPECT_EQ(ch2_LoadTextResourceTable(res), 0x80000000u);
  const RESOURCETABLE2& t = res->sTextResourceTable;
  EXPECT_EQ(t.iNumOfEntries, 5000);
  EXPECT_EQ(t.usMinId[0], 0);
  EXPECT_EQ(t.usMaxId[0], 1);
  EXPECT_EQ(t.ulStartAddress[0], runStart + 4 + 3 + 4);   // behind the type-7 record and the ids
  EXPECT_EQ(t.usMinId[4999], 9998);
  EXPECT_EQ(t.ulAddressOfFirstRecordOutsideTable, end);    // the type-0 record ending the run

  // The language directory is not loaded again: the new chart has its run at the same offset 25,
  // so the entry in res still fits.
  TEST_CHART_vSetChart(0, ChartOfTexts(5001, &runStart, &offset5001, &end).v);
  EXPECT_EQ(ch2_LoadTextResourceTable(res), 0x10008128u);
  EXPECT_EQ(t.iNumOfEntries, 5000);
  EXPECT_EQ(t.ulAddressOfFirstRecordOutsideTable, offset5001);   // the first record not indexed
  delete res;
}

TEST_F(Directories, BluePages) {
  // Six bytes hold one whole 4-byte offset; the two left over must not be returned as a second
  // one.
  const struct {
    int bytes, offsets;
  } cases[] = {{8, 2}, {6, 1}, {0, 0}};
  for (const auto& c : cases) {
    TEST_ChartBytes b = TEST_ChartStart();
    b.u16(0x8006).u8(c.bytes);
    for (int i = 0; i < c.bytes; ++i) b.u8(0x10 + i);
    TEST_AppendLink(b, 0xFFFFFFFFu);
    TEST_CHART_vSetChart(0, b.v);
    BLUEPAGESCONTEXT2 pages{};
    ASSERT_EQ(ch2_LoadBluePagesDirectory(0, &pages), 0x80000000u);
    EXPECT_EQ(pages.ulBeginAddress, 11u);
    EXPECT_EQ(pages.ulEndAddress, 11u + c.bytes);
    UINT32 address = 0;
    // The bytes count up from 0x10 and are read low byte first, so 10 11 12 13 gives 0x13121110.
    const U32 expected[] = {0x13121110u, 0x17161514u};
    for (int i = 0; i < c.offsets; ++i) {
      EXPECT_EQ(ch2_GetBluePagesAddress(&pages, &address, i == 0 ? 1 : 0), 0x80000000u) << c.bytes;
      EXPECT_EQ(address, expected[i]);
    }
    // With no offsets this is the first call and has to restart; otherwise it continues behind the
    // last offset. The end also sets the address to 0xFFFFFFFF.
    EXPECT_EQ(ch2_GetBluePagesAddress(&pages, &address, c.offsets == 0 ? 1 : 0), 0x10008127u) << c.bytes;
    EXPECT_EQ(address, 0xFFFFFFFFu);
    EXPECT_EQ(ch2_GetBluePagesAddress(&pages, &address, 0), 0x10008127u) << c.bytes;
  }
  TEST_ChartBytes none = TEST_ChartStart();
  TEST_AppendLink(none, 0xFFFFFFFFu);
  TEST_CHART_vSetChart(0, none.v);
  BLUEPAGESCONTEXT2 pages{};
  EXPECT_EQ(ch2_LoadBluePagesDirectory(0, &pages), 0x10008126u);
  // The failed load marks the context with chart id -1, and the address call below reports the
  // same missing directory.
  EXPECT_EQ(pages.iChartId, -1);
  UINT32 address = 0;
  EXPECT_EQ(ch2_GetBluePagesAddress(&pages, &address, 1), 0x10008126u);
}

}  // namespace
