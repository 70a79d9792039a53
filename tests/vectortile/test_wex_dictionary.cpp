// Dictionary, feature table, feature definitions and feature values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <unistd.h>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// The attributes are numbered in this order, from name 0 to exact 4, and the tests use those
// numbers. The depth values are exact in binary, so EXPECT_EQ can compare them, and -9000000000
// does not fit 32 bits.
const char* const FEATURES =
    "theme Day\ncolour 0 0x000000\nendtheme\n"
    "featuredef buoy type=general point=0 name:string:name colour:int:color depth:single:depth big:int64 exact:double\n"
    "feature buoy name=\"Red 2\" colour=3 depth=3.5 big=-9000000000 exact=0.125\n"
    "feature buoy name=\"Green 1\" colour=-4 depth=-1.25 big=77 exact=1e300\n";

WexWriter s_Writer(const std::string& description) {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(description, "test", ".", &w, &error)) << error;
  return w;
}

// Returns a reference into w, so edits reach the next Build. The first block with the id is taken.
// A missing id fails the test and falls back to block 0, because a reference has to name
// something.
WexBytes& s_Block(WexWriter& w, uint16_t id) {
  for (WEX_BLOCK& b : w.blocks) {
    if (b.id == id) return b.data;
  }
  ADD_FAILURE() << "no block " << id;
  return w.blocks[0].data;
}

// Open may raise, and nothing here catches it, so the tests that expect a refusal call Open
// themselves.
std::unique_ptr<WexFile> s_Open(const WexWriter& w, const char* path = "/tmp/wd/map.wex") {
  EXPECT_TRUE(TEST_bWexPutFiles(path, w.Build()));
  auto f = std::make_unique<WexFile>();
  f->Open(path);
  return f;
}

template <class F>
std::string s_Message(F f) {
  try {
    f();
  } catch (const WexException& e) {
    return e.what();
  } catch (...) {
    return "(other)";
  }
  return "";
}

TEST(WexDictionary, TextsByIndex) {
  WexWriter w = s_Writer(FEATURES);
  // The block is replaced before the file is built. The last argument is the stored language: 1
  // reads back as English and, further down, 0 as Unknown.
  s_Block(w, 3) = WEX_DictionaryBytes({"abc", "Day", "buoy", "name", "colour", "depth", "big", "exact", "Red 2", "Green 1"}, 1);
  auto f = s_Open(w);
  ASSERT_TRUE(f->currentDictionaryPtr);
  EXPECT_EQ(f->currentDictionaryPtr->Count(), 10);
  EXPECT_EQ(f->currentDictionaryPtr->GetLanguage(), DictionaryLanguage_English);
  EXPECT_EQ(f->currentDictionaryPtr->AtIndex(0), "abc");
  EXPECT_EQ(f->currentDictionaryPtr->AtIndex(1), "Day");
  EXPECT_TRUE(f->StringDictionaryEqual("abc", 0));
  EXPECT_FALSE(f->StringDictionaryEqual("ab", 0));
  // Texts keep their stored length, zero bytes included.
  s_Block(w, 3) = WEX_DictionaryBytes({std::string("a\0b", 3), "x"}, 0);
  auto g = s_Open(w);
  // The explicit length of 3 is needed, since a std::string made from the bare literal would stop
  // at the zero byte.
  EXPECT_EQ(g->currentDictionaryPtr->AtIndex(0), std::string("a\0b", 3));
  EXPECT_EQ(g->currentDictionaryPtr->GetLanguage(), DictionaryLanguage_Unknown);
}

TEST(WexDictionary, CorruptEntriesAndIndexes) {
  auto dictionary = [](uint32_t count, std::vector<uint32_t> offsets, const std::string& text) {
    // Sixteen zero bytes stand where the block header goes, so the count starts at offset 16.
    WexBytes b(16, 0);
    WEX_vPut32(b, count);
    WEX_vPut16(b, 0);
    WEX_vPut16(b, 1);
    WEX_vPut64(b, 0);
    // A sound table has count + 1 offsets: entry i runs from offset i up to offset i + 1, so {0,
    // 1, 2} over "ab" gives "a" and "b".
    for (uint32_t o : offsets) WEX_vPut32(b, o);
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  {
    // Offsets {0, 3, 3}: a 3-byte text and an empty one.
    const WexBytes block = dictionary(2, {0, 3, 3}, "abc");
    ASSERT_TRUE(TEST_bWexPut("/tmp/wd/dict.bin", block));
    const int fd = ::open(TEST_WexHost("/tmp/wd/dict.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    WexDictionary d;
    // The descriptor is closed straight after Open, so AtIndex has to work from what Open read.
    d.Open(fd, 0, static_cast<Int32>(block.size()));
    ::close(fd);
    EXPECT_EQ(d.Count(), 2);
    EXPECT_EQ(d.AtIndex(0), "abc");
    EXPECT_EQ(d.AtIndex(1), "");
  }
  struct CASE {
    const char* what;
    WexBytes block;
    uint32_t index;
    const char* message;
  };
  const CASE cases[] = {
      {"index = Count", dictionary(2, {0, 1, 2}, "ab"), 2, "index out of range"},
      {"index far past", dictionary(2, {0, 1, 2}, "ab"), 0x7FFFFFFF, "index out of range"},
      {"entry ends before its start", dictionary(2, {0, 1, 0}, "ab"), 1, "corrupt dictionary"},
      {"entry past the block", dictionary(2, {0, 1, 900}, "ab"), 1, "corrupt dictionary"},
  };
  for (const CASE& c : cases) {
    WexDictionary d;
    ASSERT_TRUE(TEST_bWexPut("/tmp/wd/dict.bin", c.block));
    const int fd = ::open(TEST_WexHost("/tmp/wd/dict.bin").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    d.Open(fd, 0, static_cast<Int32>(c.block.size()));
    ::close(fd);
    // Entry 0 stays readable beside a damaged neighbour, which shows that an entry's bounds are
    // checked in AtIndex and not for the whole table in Open. With {0, 1, 0}, entry 1 would run
    // from 1 back to 0.
    EXPECT_EQ(d.AtIndex(0), "a") << c.what;
    EXPECT_EQ(s_Message([&] { d.AtIndex(c.index); }), c.message) << c.what;
  }
  // A Count the block cannot hold, or a negative one, refuses the dictionary at once.
  for (uint32_t count : {1000000u, 0xFFFFFFFFu}) {
    // A million entries would need 4,000,004 bytes of offsets, and this block holds 8. Read as a
    // signed 32-bit number, 0xFFFFFFFF is -1.
    const WexBytes block = dictionary(count, {0, 1}, "a");
    ASSERT_TRUE(TEST_bWexPut("/tmp/wd/dict.bin", block));
    const int fd = ::open(TEST_WexHost("/tmp/wd/dict.bin").c_str(), O_RDONLY);
    WexDictionary d;
    EXPECT_EQ(s_Message([&] { d.Open(fd, 0, static_cast<Int32>(block.size())); }), "corrupt dictionary") << count;
    ::close(fd);
  }
}

TEST(WexFeatures, DefinitionsParsed) {
  WexWriter w = s_Writer(FEATURES);
  WexBytes defs;
  // Definitions are packed back to back, so the parser has to work out the length of one to find
  // the start of the next.
  auto add = [&defs](WEX_FEATUREDEF_FIELDS d) {
    const WexBytes b = WEX_FeatureDefinitionBytes(d);
    defs.insert(defs.end(), b.begin(), b.end());
  };
  add({1, 0, -1, -1, -1, {}});                                                   // no attributes
  add({2, 1, 4, -1, -1, {{3, 0x0604, 4}, {4, 0x0005, 8}, {5, 0x0C01, 4}}});        // sizes 4, 8, 4
  // With two depth attributes, at 0 and 1, the later one is kept, as the check of
  // DepthAttributeIndex shows. 0x0602 shares the high byte of 0x0604 but has value type 2, so it
  // is no depth.
  add({2, 2, -1, -1, 6, {{3, 0x0604, 4}, {4, 0x0604, 4}, {5, 0x0602, 4}, {6, 0x0502, 4}}});  // two depths, 0x0602
  s_Block(w, 515) = defs;
  auto f = s_Open(w);
  ASSERT_EQ(f->featureDefinitions.size(), 3u);
  const WexFeatureDefinition& a = f->featureDefinitions[0];
  EXPECT_TRUE(a.attributeDefinitions.empty());
  for (int role : {a.ColorAttributeIndex, a.PointAttributeIndex, a.LineAttributeIndex, a.AreaAttributeIndex, a.TextAttributeIndex,
                   a.DepthAttributeIndex, a.LabelAttributeIndex}) {
    EXPECT_EQ(role, -1);
  }
  const WexFeatureDefinition& b = f->featureDefinitions[1];
  EXPECT_EQ(b.FeatureType, 1);
  EXPECT_EQ(b.PointDefinitionIndex, 4);
  ASSERT_EQ(b.attributeDefinitions.size(), 3u);
  // Each offset is the sum of the sizes before it: 0, then 4, then 4 + 8 = 12.
  EXPECT_EQ(b.attributeDefinitions[0].ValueOffset(), 0);
  EXPECT_EQ(b.attributeDefinitions[1].ValueOffset(), 4);
  EXPECT_EQ(b.attributeDefinitions[2].ValueOffset(), 12);
  EXPECT_EQ(b.DepthAttributeIndex, 0);
  EXPECT_EQ(b.LabelAttributeIndex, 2);
  const WexFeatureDefinition& c = f->featureDefinitions[2];
  EXPECT_EQ(c.AreaDefinitionIndex, 6);
  EXPECT_EQ(c.DepthAttributeIndex, 1);
  EXPECT_EQ(c.TextAttributeIndex, 3);
  EXPECT_EQ(c.ColorAttributeIndex, -1);
  EXPECT_FALSE(c.attributeDefinitions[2].IsDepth());
  EXPECT_EQ(c.attributeDefinitions[2].ValueType(), 2);
}

TEST(WexFeatures, ValuesOfEveryType) {
  auto f = s_Open(s_Writer(FEATURES));
  ASSERT_TRUE(f->featureTablePtr);
  const WexFeature red = f->featureTablePtr->AtIndex(0);
  const WexFeature green = f->featureTablePtr->AtIndex(1);
  EXPECT_EQ(red.VectorSourceIndex, 0u);
  EXPECT_EQ(red.AttributeOffset, 0u);
  // One record takes 4 + 4 + 4 + 8 + 8 = 28 bytes, the string being stored as a 4-byte dictionary
  // index, so the second record begins at 28.
  EXPECT_EQ(green.AttributeOffset, 28u);
  EXPECT_EQ(f->GetFeatureValueAsString(red, 0), "Red 2");
  EXPECT_EQ(f->GetFeatureValueAsString(green, 0), "Green 1");
  EXPECT_EQ(f->GetFeatureValueAsInt32(red, 1), 3);
  EXPECT_EQ(f->GetFeatureValueAsInt32(green, 1), -4);
  EXPECT_EQ(f->GetFeatureValueAsFloat(red, 2), 3.5f);
  EXPECT_EQ(f->GetFeatureValueAsFloat(green, 2), -1.25f);
  EXPECT_EQ(f->GetFeatureValueAsInt64(red, 3), -9000000000LL);
  EXPECT_EQ(f->GetFeatureValueAsDouble(red, 4), 0.125);
  EXPECT_EQ(f->GetFeatureValueAsDouble(green, 4), 1e300);
  EXPECT_EQ(f->featureDefinitions[0].ColorAttributeIndex, 1);
}

TEST(WexFeatures, ValuesFromAnotherSegment) {
  // A long word fills the main file, so that the values land in segment 1.
  const std::string pad(280, 'p');
  WexWriter w = s_Writer("header segment=600 buildtext=\"" + pad + "\"\n" + FEATURES);
  auto f = s_Open(w, "/tmp/wd/seg.wex");
  // Confirms the setup: with 600-byte segments, values at 600 or later are outside the main file.
  // Without this check the test could pass on one segment alone.
  ASSERT_GE(f->featureValuesOffset, 600u);
  const WexFeature green = f->featureTablePtr->AtIndex(1);
  EXPECT_EQ(f->GetFeatureValueAsString(green, 0), "Green 1");
  EXPECT_EQ(f->GetFeatureValueAsInt32(green, 1), -4);
  EXPECT_EQ(f->GetFeatureValueAsFloat(green, 2), -1.25f);
  EXPECT_EQ(f->GetFeatureValueAsInt64(green, 3), 77);
  EXPECT_EQ(f->GetFeatureValueAsDouble(green, 4), 1e300);
  ASSERT_GE(f->fileDescriptors.size(), 2u);
  EXPECT_TRUE(f->fileDescriptors[1].opened);
}

// A block's data lies BlockHeaderSize bytes on in its segment, wrapping at the segment's end.
// A header stating a segment size near the top of the 64-bit range must wrap without
// overflowing (the sum of the block's place and the header size does not fit).
TEST(WexFeatures, BlockDataPlacedWithinASegmentOfAnySize) {
  struct CASE {
    int64_t segment, blockHeader;
    bool table;  // the feature table is found where the block says
  };
  const CASE cases[] = {
      {int64_t{1} << 30, 16, true},
      {INT64_MAX, 16, true},
      {INT64_MAX, INT64_MAX - 8, false},  // wraps to 24 bytes before the block header
      {INT64_MAX, INT64_MAX, false},      // wraps to the block header itself
  };
  for (const CASE& c : cases) {
    WexBytes bytes = s_Writer(FEATURES).Build()[0];
    for (int i = 0; i < 8; i++) {
      // The header stores both sizes lowest byte first, blockHeader at 16 and segment at 24. For 1
      // << 30 the only segment byte set is bytes[27], to 0x40.
      bytes[16 + i] = static_cast<uint8_t>(static_cast<uint64_t>(c.blockHeader) >> (8 * i));
      bytes[24 + i] = static_cast<uint8_t>(static_cast<uint64_t>(c.segment) >> (8 * i));
    }
    ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wd/wrap.wex", {bytes}));
    WexFile f;
    // In the last two rows the data is looked for in the wrong place, so Open may raise or return.
    // Either is accepted, and only the rows marked table are checked further.
    try {
      f.Open("/tmp/wd/wrap.wex");
    } catch (const WexException&) {
    }
    if (c.table) {
      ASSERT_TRUE(f.featureTablePtr) << c.segment << " " << c.blockHeader;
      EXPECT_EQ(f.GetFeatureValueAsString(f.featureTablePtr->AtIndex(1), 0), "Green 1");
    }
  }
}

TEST(WexFeatures, WrongTypeRaisedBeforeReading) {
  WexWriter w = s_Writer(FEATURES);
  auto f = s_Open(w);
  const WexFeature red = f->featureTablePtr->AtIndex(0);
  // Without the values block a read would fail otherwise.
  f->featureValuesOffset = 0;
  struct CASE {
    std::function<void()> call;
    const char* message;
  };
  // The first six rows use a getter that does not fit the attribute, and each must fail on the
  // type although the values cannot be read either. The last row uses the right getter and so
  // reaches the read. A float is not widened to double, and a string is not handed out as its
  // 4-byte index.
  const CASE cases[] = {
      {[&] { f->GetFeatureValueAsFloat(red, 1); }, "attempt to fetch non-float as float"},
      {[&] { f->GetFeatureValueAsDouble(red, 2); }, "attempt to fetch non-double as double"},
      {[&] { f->GetFeatureValueAsInt64(red, 4); }, "attempt to fetch non-Int64 as Int64"},
      {[&] { f->GetFeatureValueAsInt32(red, 0); }, "attempt to fetch non-Int32 as Int32"},
      {[&] { f->GetFeatureValueDictionaryIndex(red, 2); }, "attempt to fetch non-string as string"},
      {[&] { f->GetFeatureValueAsString(red, 3); }, "attempt to fetch non-string as string"},
      {[&] { f->GetFeatureValueAsInt32(red, 1); }, "can't read feature values"},
  };
  for (const CASE& c : cases) EXPECT_EQ(s_Message(c.call), c.message);
}

TEST(WexFeatures, IndexesFromTheFileChecked) {
  WexWriter w = s_Writer(FEATURES);
  // Feature 2 names definition 5; feature 3's record starts far past the values.
  WexBytes& table = s_Block(w, 513);
  // Each table entry is a definition index followed by a record offset. Entries 0 and 1 come from
  // FEATURES, so these calls append 2 and 3. Entry 3 names the valid definition 0, which leaves
  // its offset as the only cause of refusal.
  WEX_vPut32(table, 5);
  WEX_vPut32(table, 0);
  WEX_vPut32(table, 0);
  WEX_vPut32(table, 0x100000);
  // Open accepts both entries, because such indexes are checked only when they are used.
  auto f = s_Open(w);
  struct CASE {
    const char* what;
    std::function<void()> call;
    const char* message;
  };
  const CASE cases[] = {
      {"feature past the table", [&] { f->featureTablePtr->AtIndex(4); }, "index out of range"},
      {"VectorSourceIndex past the definitions", [&] { f->GetFeatureValueAsInt32(f->featureTablePtr->AtIndex(2), 1); }, "index out of range"},
      {"attribute past the definition", [&] { f->GetFeatureValueAsInt32(f->featureTablePtr->AtIndex(0), 5); }, "index out of range"},
      {"negative attribute", [&] { f->GetFeatureValueAsInt32(f->featureTablePtr->AtIndex(0), -1); }, "index out of range"},
      {"record past the file", [&] { f->GetFeatureValueAsInt32(f->featureTablePtr->AtIndex(3), 1); }, "index out of range"},
      {"dictionary index = Count", [&] { f->currentDictionaryPtr->AtIndex(static_cast<UInt32>(f->currentDictionaryPtr->Count())); },
       "index out of range"},
      {"override of a feature past the definitions", [&] { f->findOverridePointDefinition(f->featureTablePtr->AtIndex(2)); },
       "index out of range"},
  };
  for (const CASE& c : cases) EXPECT_EQ(s_Message(c.call), c.message) << c.what;
}

TEST(WexFeatures, DefinitionPastItsBlock) {
  WexWriter w = s_Writer(FEATURES);
  WexBytes& defs = s_Block(w, 515);
  // defs refers to the block inside w, so w.Build() writes the shortened data.
  defs.resize(defs.size() - 4);  // the last attribute cut
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wd/cut.wex", w.Build()));
  WexFile f;
  EXPECT_EQ(s_Message([&] { f.Open("/tmp/wd/cut.wex"); }), "definition out of range");
  // A 20-byte tail cannot hold a definition header.
  defs.resize(defs.size() + 4);
  // The resize brought the length back with four zero bytes, so the earlier definition fits its
  // block again and the 20-byte tail is what gets refused.
  defs.insert(defs.end(), 20, 0);
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wd/cut.wex", w.Build()));
  WexFile g;
  EXPECT_EQ(s_Message([&] { g.Open("/tmp/wd/cut.wex"); }), "definition out of range");
}

}  // namespace
