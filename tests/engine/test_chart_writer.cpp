// The chart writer of the tests and tools, pinned against bytes written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "support/chart_writer.h"

namespace {

// Checks the exact bytes the writer appends to its buffer, from whole records down to chains and
// packed values. A record here starts with a type in the low six bits and a size code in the top
// two, then a flag byte, then a little-endian length of one, two or four bytes. Records land one
// after another, so call order fixes the offsets; the last two tests use free functions and no
// writer.
typedef std::vector<U8> Bytes;

TEST(ChartWriter, StartRecordAndLinks) {
  TEST_ChartWriter w;
  EXPECT_EQ(w.start(), 0u);
  // The start record fills 8 bytes, header and body 4 each, so the link begins at offset 8.
  EXPECT_EQ(w.link(0xFFFFFFFFu), 8u);
  w.link(0x12345678u, false);
  EXPECT_EQ(w.bytes, (Bytes{0x41, 0x80, 0x04, 0x00, 0xAB, 0x73, 0x12, 0x08,   //
                            0x00, 0x80, 0x04, 0xFF, 0xFF, 0xFF, 0xFF,         //
                            0x00, 0x00, 0x04, 0x78, 0x56, 0x34, 0x12}));
}

TEST(ChartWriter, MapHeader) {
  TEST_MapHeader h;
  h.code = 0x0102;
  h.type = -2;
  h.left = -1;
  h.bottom = 0x01020304;
  h.right = 0x10;
  h.top = 0x20;
  h.title = 0x0A0B;
  h.notes = 0x0C0D;
  h.resolutionX = 4000;
  h.resolutionY = 8000;
  h.usage = 1;
  h.limitations = 2;
  h.rangeUpper = 3;
  h.rangeLower = 4;
  h.spatialData = 5;
  h.firstLayer = 0x100;
  TEST_ChartWriter w;
  w.mapHeader(h);
  EXPECT_EQ(w.bytes, (Bytes{0x11, 0x80, 0x34,                                  // type 17, 1-byte length 52
                            0x02, 0x01, 0xFE, 0xFF,                            // code, type
                            0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,    // left, bottom
                            0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,    // right, top
                            0x0B, 0x0A, 0x0D, 0x0C,                            // title, notes
                            0xA0, 0x0F, 0x00, 0x00, 0x40, 0x1F, 0x00, 0x00,    // resolutions
                            0x01, 0x00, 0x02, 0x00,                            // usage, limitations
                            0x03, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,    // ranges
                            0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00}));  // spatial, first layer
}

TEST(ChartWriter, SoundingsRecordInEverySizeCode) {
  // attributes({}) writes just a zero count, as wide as the record's length field, so the body is
  // 14 + 1 + 12 = 27 bytes (0x1B) with one-byte lengths and 14 + 4 + 12 = 30 (0x1E) with four.
  auto body = [](TEST_RecordBody& b) {
    b.s32(1000).s32(-1).u16(300).u16(2).u8(129).u8(0x3F).attributes({});
    b.u16(0x4005).u16(0).u16(1);
    b.u16(0x2001).u16(300).u16(2);
  };
  const Bytes items = {0xE8, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0x02, 0x00, 0x81, 0x3F};
  const Bytes tail = {0x05, 0x40, 0x00, 0x00, 0x01, 0x00, 0x01, 0x20, 0x2C, 0x01, 0x02, 0x00};
  const struct {
    int code;
    Bytes head, attributes;
  } cases[] = {
      {-1, {0x2D, 0x80, 0x1B}, {0x00}},                                       // smallest: 1-byte length
      {1, {0x6D, 0x80, 0x1C, 0x00}, {0x00, 0x00}},
      {2, {0xAD, 0x80, 0x1E, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {3, {0xED, 0x80, 0x1E, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    TEST_ChartWriter w;
    size_t bodyAt = 0;
    w.record(45, body, 0, c.code, true, &bodyAt);
    Bytes expected = c.head;
    expected.insert(expected.end(), items.begin(), items.end());
    expected.insert(expected.end(), c.attributes.begin(), c.attributes.end());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(w.bytes, expected) << c.code;
    EXPECT_EQ(bodyAt, c.head.size());
  }
}

TEST(ChartWriter, SmallestSizeHoldsLengthAndInnerCounts) {
  TEST_ChartWriter w;
  // The two-byte body would fit a one-byte length; the inner count is what raises the size code.
  w.record(5, [](TEST_RecordBody& b) { b.sized(300); });   // a count of 300 needs two bytes
  w.record(6, [](TEST_RecordBody& b) { b.bytes(Bytes(256, 0xEE)); }, 0x4000, -1, false);
  ASSERT_EQ(w.bytes.size(), 6u + 4 + 256);
  EXPECT_EQ(Bytes(w.bytes.begin(), w.bytes.begin() + 10),
            (Bytes{0x45, 0x80, 0x02, 0x00, 0x2C, 0x01,    // type 5, 2-byte length 2, count 300
                   0x46, 0x40, 0x00, 0x01}));              // type 6 deleted, flag 14, length 256
}

TEST(ChartWriter, ChainWithEveryOpcodeForm) {
  // Small steps pack dx and dy as two signed nibbles: (-2, 5) gives 0xE5. A step of 300 exceeds a
  // signed byte, so 0x88 introduces absolute 16-bit coordinates. A repeated point would pack as
  // (0, 0), which is 0x00, the byte that ends the chain, so it has to be dropped.
  const Bytes chain = TEST_EncodeChain({{100, 100}, {101, 102}, {99, 107}, {199, 107}, {219, 100}, {222, 227},
                                        {222, 227}, {522, 227}, {515, 227}, {515, 99}});
  EXPECT_EQ(chain, (Bytes{0x64, 0x00, 0x64, 0x00,        // first point
                          0x12,                          // (1, 2)
                          0xE5,                          // (-2, 5)
                          0x80, 0x64,                    // (100, 0)
                          0x89, 0x14, 0xF9,              // (20, -7): dy -7 has no one-byte S8-dx form
                          0x38, 0x7F,                    // (3, 127); the repeat is dropped
                          0x88, 0x0A, 0x02, 0xE3, 0x00,  // (300, 0): absolute 522, 227
                          0x90,                          // (-7, 0)
                          0x08, 0x80,                    // (0, -128)
                          0x00}));
}

TEST(ChartWriter, ValueWords) {
  // The top two bits pick a unit of 0.1, 1, 10 or 100 and the low 14 hold a signed count of it. So
  // 819.1 is 8191 tenths, while 819.2 moves to whole units and rounds to 819 (0x333), giving
  // 0x4333.
  const struct {
    double v;
    U16 word;
  } cases[] = {{5, 0x0032},       {819.1, 0x1FFF}, {-819.1, 0x2001}, {819.2, 0x4333},
               {8191, 0x5FFF},    {8192, 0x8333},  {819149, 0xDFFF}, {-0.04, 0x0000}};
  for (const auto& c : cases) {
    U16 word = 0xFFFF;
    EXPECT_TRUE(TEST_bValueWord(c.v, &word)) << c.v;
    EXPECT_EQ(word, c.word) << c.v;
  }
  U16 word = 0;
  EXPECT_FALSE(TEST_bValueWord(1e7, &word));
}

}  // namespace
