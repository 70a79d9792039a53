// Resource texts of a chart file, on text records written out by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ch2/ch2_text.h"
#include "support/chart_fixtures.h"
#include "support/chart_memory.h"

namespace {

struct Item {
  U16 id;
  std::vector<U8> text;
};

std::vector<U8> Bytes(const std::string& s) { return std::vector<U8>(s.begin(), s.end()); }

// A text record (type 48) with a 1- or 2-byte length: first id, last id, the items.
void AppendText(TEST_ChartBytes& b, U16 first, U16 last, const std::vector<Item>& items) {
  size_t length = 4;
  for (const Item& i : items) length += 4 + i.text.size();
  if (length < 256)
    b.u16(0x8030).u8(static_cast<U32>(length));
  else
    b.u16(0x8070).u16(static_cast<U32>(length));
  b.u16(first).u16(last);
  for (const Item& i : items) {
    b.u16(i.id).u16(static_cast<U32>(i.text.size()));
    b.v.insert(b.v.end(), i.text.begin(), i.text.end());
  }
}

// A language directory (type 5, 1-byte length) of entries {code, unicode, run offset}; the
// offsets are patched by the caller through the returned positions.
std::vector<size_t> AppendLanguages(TEST_ChartBytes& b, const std::vector<std::pair<std::string, U8>>& languages) {
  b.u16(0x8005).u8(static_cast<U32>(7 * languages.size()));
  std::vector<size_t> at;
  for (const auto& [code, unicode] : languages) {
    b.u8(code[0]).u8(code[1]).u8(unicode);
    at.push_back(b.size());
    b.u32(0);
  }
  return at;
}

class Texts : public ::testing::Test {
 protected:
  void SetUp() override { TEST_CHART_vInstall(); }
  void TearDown() override { TEST_CHART_vUninstall(); }

  void Load(const TEST_ChartBytes& b, UINT16 language) {
    TEST_CHART_vSetChart(0, b.v);
    SINT count = 0;
    ASSERT_EQ(ch2_LoadLanguageDirectory(0, res.get(), &count), ENG_SUCCESS);
    res->usCurrentlySelectedLanguage = language;
    const ERRORCODE e = ch2_LoadTextResourceTable(res.get());
    ASSERT_TRUE(e == ENG_SUCCESS || e == CH2_TEXT_INDEX_FULL);
  }
  // The text of id, or the result code when there is none.
  std::pair<ERRORCODE, std::string> Get(UINT16 id, UINT16 room = 64) {
    std::vector<UCHAR> buffer(room + 1, 0xCC);
    UINT16 length = room;
    const ERRORCODE e = ch2_GetResourceText(id, res.get(), buffer.data(), &length);
    EXPECT_EQ(buffer[room], 0xCC) << "written beyond the buffer";
    return {e, e == ENG_SUCCESS ? std::string(buffer.begin(), buffer.begin() + length) : std::string()};
  }

  std::unique_ptr<RESOURCECONTEXT2> res = std::make_unique<RESOURCECONTEXT2>();
};

// Two languages: English (8-bit) with three records, German (16-bit) with one.
TEST_F(Texts, HalvingSearchLengthsAndLanguages) {
  TEST_ChartBytes b = TEST_ChartStart();
  const auto at = AppendLanguages(b, {{"en", 0}, {"de", 1}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[0], static_cast<U32>(b.size()));
  AppendText(b, 9, 12, {{9, Bytes("Nine")}, {12, Bytes("0123456789")}});
  AppendText(b, 20, 30, {{20, Bytes("Twenty")}, {30, Bytes("Thirty")}});
  AppendText(b, 40, 40, {{40, Bytes("Forty")}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[1], static_cast<U32>(b.size()));
  AppendText(b, 20, 21, {{20, {'Z', 0, 'w', 0, 'a', 0, 'n', 0, 'z', 0}}, {21, {'X', 0, 'Y'}}});
  TEST_AppendLink(b, 0xFFFFFFFFu);

  Load(b, 0);
  ASSERT_EQ(res->sTextResourceTable.iNumOfEntries, 3);
  EXPECT_EQ(Get(9).second, "Nine");
  EXPECT_EQ(Get(30).second, "Thirty");
  EXPECT_EQ(Get(40).second, "Forty");
  EXPECT_EQ(Get(25).first, CH2_TEXT_NOT_FOUND);   // inside a record's range, no item
  EXPECT_EQ(Get(15).first, CH2_TEXT_NOT_FOUND);   // between records
  EXPECT_EQ(Get(41).first, CH2_TEXT_NOT_FOUND);   // behind the last record
  // A buffer of 4 for a 10-byte text: 4 bytes, length 4.
  EXPECT_EQ(Get(12, 4), std::make_pair(ENG_SUCCESS, std::string("0123")));
  // Ids 0-8: the first byte is cleared.
  for (UINT16 id = 0; id <= 8; ++id) {
    UCHAR buffer[4] = {7, 7, 7, 7};
    UINT16 length = 4;
    EXPECT_EQ(ch2_GetResourceText(id, res.get(), buffer, &length), CH2_TEXT_ID_RESERVED);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(length, 0);
  }

  Load(b, 1);
  // 16-bit texts: whole characters, the length counts characters; an odd last byte is left out.
  UCHAR wide[16];
  UINT16 length = 7;
  ASSERT_EQ(ch2_GetResourceText(20, res.get(), wide, &length), ENG_SUCCESS);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(wide, wide + 6), std::string("Z\0w\0a\0", 6));
  length = 16;
  ASSERT_EQ(ch2_GetResourceText(21, res.get(), wide, &length), ENG_SUCCESS);
  EXPECT_EQ(length, 1);
  // Missing in German, found in English: widened to 16-bit characters, whole ones only.
  for (const auto& [room, want] : std::vector<std::pair<UINT16, std::string>>{
           {16, std::string("F\0o\0r\0t\0y\0", 10)}, {5, std::string("F\0o\0", 4)}}) {
    length = room;
    ASSERT_EQ(ch2_GetResourceText(40, res.get(), wide, &length), ENG_SUCCESS);
    EXPECT_EQ(length, want.size() / 2);
    EXPECT_EQ(std::string(wide, wide + want.size()), want);
  }
  EXPECT_EQ(Get(99).first, CH2_TEXT_NOT_FOUND);

  // A language beyond the directory: not found without a read.
  res->usCurrentlySelectedLanguage = 2;
  const U64 reads = TEST_CHART_u64Reads();
  EXPECT_EQ(Get(9).first, CH2_TEXT_NOT_FOUND);
  EXPECT_EQ(TEST_CHART_u64Reads(), reads);
}

// Language 2's run lies right behind language 1's end record: its text is not language 1's.
TEST_F(Texts, ARunEndsAtItsEndRecord) {
  TEST_ChartBytes b = TEST_ChartStart();
  const auto at = AppendLanguages(b, {{"en", 0}, {"fr", 0}, {"es", 0}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[0], static_cast<U32>(b.size()));
  AppendText(b, 10, 10, {{10, Bytes("Ten")}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[1], static_cast<U32>(b.size()));
  AppendText(b, 10, 10, {{10, Bytes("Dix")}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[2], static_cast<U32>(b.size()));
  AppendText(b, 50, 50, {{50, Bytes("Cincuenta")}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  Load(b, 1);
  EXPECT_EQ(Get(10).second, "Dix");
  EXPECT_EQ(Get(50).first, CH2_TEXT_NOT_FOUND);
  Load(b, 2);
  EXPECT_EQ(Get(50).second, "Cincuenta");
  EXPECT_EQ(Get(10).second, "Ten");
}

// The first language in 16-bit characters, the selected one in 8-bit: a fallback text is
// narrowed to its low bytes, '?' for characters beyond 255.
TEST_F(Texts, FallbackTextIsNarrowed) {
  TEST_ChartBytes b = TEST_ChartStart();
  const auto at = AppendLanguages(b, {{"ja", 1}, {"en", 0}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[0], static_cast<U32>(b.size()));
  AppendText(b, 10, 10, {{10, {'T', 0, 'e', 0, 0x14, 0x20, 'n', 0}}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[1], static_cast<U32>(b.size()));
  TEST_AppendLink(b, 0xFFFFFFFFu);
  Load(b, 1);
  EXPECT_EQ(Get(10).second, "Te?n");
  EXPECT_EQ(Get(10, 2).second, "Te");
}

// 5001 records: the last one is not indexed and is found by the walk behind the index; a
// table never loaded is walked from the run's start.
TEST_F(Texts, RecordsBehindTheIndex) {
  TEST_ChartBytes b = TEST_ChartStart();
  const auto at = AppendLanguages(b, {{"en", 0}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[0], static_cast<U32>(b.size()));
  for (U16 i = 0; i < 5001; ++i) {
    const U16 id = static_cast<U16>(10 + 2 * i);
    AppendText(b, id, static_cast<U16>(id + 1), {{id, Bytes("t" + std::to_string(id))}});
  }
  TEST_AppendLink(b, 0xFFFFFFFFu);
  Load(b, 0);
  ASSERT_EQ(res->sTextResourceTable.iNumOfEntries, 5000);
  EXPECT_EQ(Get(10).second, "t10");
  EXPECT_EQ(Get(10 + 2 * 2500).second, "t5010");
  EXPECT_EQ(Get(10 + 2 * 5000).second, "t10010");
  EXPECT_EQ(Get(11 + 2 * 5000).first, CH2_TEXT_NOT_FOUND);
  res->sTextResourceTable.iNumOfEntries = 0;
  EXPECT_EQ(Get(10 + 2 * 4999).second, "t10008");
}

TEST_F(Texts, ItemsLeavingTheirRecord) {
  TEST_ChartBytes b = TEST_ChartStart();
  const auto at = AppendLanguages(b, {{"en", 0}});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.put32(at[0], static_cast<U32>(b.size()));
  // The record says 12 bytes, its item 20 bytes of text.
  b.u16(0x8030).u8(12).u16(9).u16(9).u16(9).u16(20).raw({'a', 'b', 'c', 'd'});
  TEST_AppendLink(b, 0xFFFFFFFFu);
  b.pad(32);
  Load(b, 0);
  EXPECT_EQ(Get(9).first, CH2_ERR_DAMAGED);
}

}  // namespace
