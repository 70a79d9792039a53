// File header, acceptance, segment files, blocks, inflation and chain walks.
#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// One block as s_File writes it. next goes into the block header unchanged, so it is an absolute
// file offset, and 0 ends the chain.
struct RAW {
  uint16_t id;
  uint16_t flags;
  WexBytes data;
  int64_t next;
  // INT32_MIN marks a size that was not given, which leaves -1 and INT32_MAX free to be written as
  // bad sizes.
  int32_t storedSize = INT32_MIN;  // the DataSize written, when not the data's size
};

// A header and blocks laid out one after the other from offset 168.
WexBytes s_File(WEX_HEADER_FIELDS h, const std::vector<RAW>& blocks) {
  // The caller's headerSize is overridden so that the first block starts at 168, the offset the
  // tests pass to Read and put in their chains. When blocks carry no data, the next ones start at
  // 184, 200 and 216.
  h.headerSize = 168;
  WexBytes out = WEX_HeaderBytes(h);
  for (const RAW& b : blocks) {
    const WexBytes bh = WEX_BlockHeaderBytes(b.id, b.flags, b.storedSize == INT32_MIN ? static_cast<int32_t>(b.data.size()) : b.storedSize, b.next);
    out.insert(out.end(), bh.begin(), bh.end());
    out.insert(out.end(), b.data.begin(), b.data.end());
  }
  return out;
}

// Read takes a plain descriptor, so the file is opened here under its host path. Failures use
// EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
int s_iHeaderRead(const WexBytes& bytes, WexFileHeader* h) {
  EXPECT_TRUE(TEST_bWexPut("/tmp/wb/header.wex", bytes));
  const int fd = ::open(TEST_WexHost("/tmp/wb/header.wex").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  const int rc = h->Read(fd);
  ::close(fd);
  return rc;
}

WEX_HEADER_FIELDS s_Fields() {
  WEX_HEADER_FIELDS f;
  f.tileOffset = 11;
  f.presentationOffset = 22;
  f.featureOffset = 33;
  f.dictionaryOffset = 44;
  f.infoOffset = 55;
  f.software[0] = 9;
  f.software[3] = 8;
  f.buildNumberIndex = 7;
  f.buildNumber = 6;
  f.partNumberMinor = 5;
  f.partNumberMajor = 4;
  return f;
}

// The same WexFileHeader is read three times, so each Read has to reset what the one before it
// left. DictionaryOffset is 44 after the first read and must be 0 after the 40-byte header.
TEST(WexHeader, ShortAndLongStoredHeaders) {
  WEX_HEADER_FIELDS f = s_Fields();
  f.headerSize = 128;
  WexFileHeader h;
  ASSERT_EQ(s_iHeaderRead(WEX_HeaderBytes(f), &h), 0);
  EXPECT_EQ(h.HeaderSize, 128);
  EXPECT_EQ(h.TileOffset, 11);
  EXPECT_EQ(h.DictionaryOffset, 44);
  EXPECT_EQ(h.InfoOffset, 55);
  EXPECT_EQ(h.SoftwareVersionMajor, 0);
  EXPECT_EQ(h.SoftwareVersionRevision, 0);
  EXPECT_EQ(h.BuildNumberIndex, 0u);
  EXPECT_EQ(h.BuildNumber, 0u);
  EXPECT_EQ(h.PartNumberMinor, 0u);
  EXPECT_EQ(h.PartNumberMajor, 0u);

  f.headerSize = 200;
  ASSERT_EQ(s_iHeaderRead(WEX_HeaderBytes(f), &h), 0);
  EXPECT_EQ(h.HeaderSize, 200);
  EXPECT_EQ(h.SoftwareVersionMajor, 9);
  EXPECT_EQ(h.SoftwareVersionRevision, 8);
  EXPECT_EQ(h.PartNumberMajor, 4u);

  // A header of 40 bytes keeps the defaults past them.
  f.headerSize = 40;
  ASSERT_EQ(s_iHeaderRead(WEX_HeaderBytes(f), &h), 0);
  EXPECT_EQ(h.Version, 1);
  EXPECT_EQ(h.TileSize, 256);
  EXPECT_EQ(h.DictionaryOffset, 0);
}

TEST(WexHeader, RefusedHeaders) {
  const WexBytes good = WEX_HeaderBytes(s_Fields());
  WexBytes sixteen(good.begin(), good.begin() + 16);
  struct CASE {
    const char* what;
    WexBytes bytes;
  };
  std::vector<CASE> cases = {{"16-byte file", sixteen}};
  for (int i = 0; i < 8; i++) {
    WexBytes b = good;
    // One bit changes in one of the first eight bytes per case, so a comparison that skips a byte
    // would let its case through.
    b[static_cast<size_t>(i)] ^= 0x01;
    cases.push_back({"magic byte changed", b});
  }
  WEX_HEADER_FIELDS f = s_Fields();
  f.headerSize = 16;
  cases.push_back({"HeaderSize 16", WEX_HeaderBytes(f)});
  // Starting again from s_Fields drops the HeaderSize of 16, which would otherwise cause the
  // refusal by itself.
  f = s_Fields();
  f.segmentSize = 0;
  cases.push_back({"FileSegmentSize 0", WEX_HeaderBytes(f)});
  f.segmentSize = -5;
  cases.push_back({"FileSegmentSize -5", WEX_HeaderBytes(f)});
  WexBytes cut = good;
  cut.resize(100);
  cases.push_back({"168-byte header cut at 100", cut});
  for (const CASE& c : cases) {
    WexFileHeader h;
    EXPECT_EQ(s_iHeaderRead(c.bytes, &h), -1) << c.what;
  }
}

// The rows fix the limits: version 4 passes with minimum 4 and fails with minimum 5, and version 3
// fails even with minimum 1. A count of 3 needs segment files 1 and 2 beside the main file.
TEST(WexCheck, VersionsAndSegments) {
  struct CASE {
    int64_t version, minimum, segments;
    std::vector<bool> present;  // segment files 1, 2, … on disk
    bool expected;
  };
  const CASE cases[] = {
      {4, 4, 1, {}, true},  {4, 5, 1, {}, false},           {3, 1, 1, {}, false},
      {7, 1, 1, {}, true},  {4, 4, 3, {true, false}, false}, {4, 4, 3, {true, true}, true},
      {4, 4, 0, {}, true},
  };
  for (const CASE& c : cases) {
    WEX_HEADER_FIELDS f;
    f.version = c.version;
    f.minimumVersion = c.minimum;
    f.segmentCount = c.segments;
    std::vector<WexBytes> files = {WEX_HeaderBytes(f)};
    // Entry 0 is the main file, so present[0] becomes segment 1. An empty entry stands for a
    // missing file, and a single byte is enough for a present one.
    for (bool p : c.present) files.push_back(p ? WexBytes{1} : WexBytes{});
    ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wb/check.wex", files));
    EXPECT_EQ(WexFile_Check("/tmp/wb/check.wex"), c.expected ? TRUE : FALSE) << c.version << " " << c.minimum << " " << c.segments;
  }
  EXPECT_EQ(WexFile_Check("/tmp/wb/absent.wex"), FALSE);
  EXPECT_EQ(WexFile_Check(nullptr), FALSE);
}

// Two hex digits follow the w: 26 is 1 * 16 + 10, hence 1a. For 256 the high digit is 16, which
// hexstring answers with x, hence x0. The name is cut at the last dot, even one in a directory, as
// /data.d/map shows, and a name without a dot is kept whole.
TEST(WexSegments, Names) {
  struct CASE {
    const char* base;
    int n;
    const char* name;
  };
  const CASE cases[] = {
      {"/a/b.wex", 0, "/a/b.wex"},  {"/a/b.wex", 1, "/a/b.w01"},  {"/a/b.wex", 10, "/a/b.w0a"},
      {"/a/b.wex", 26, "/a/b.w1a"}, {"/a/b.wex", 255, "/a/b.wff"}, {"/a/b.wex", 256, "/a/b.wx0"},
      {"/data.d/map", 1, "/data.w01"}, {"map", 2, "map.w02"},
  };
  for (const CASE& c : cases) {
    WexFile f;
    f.baseFilename = c.base;
    EXPECT_EQ(f.getSegmentFileName(c.n), c.name) << c.base << " " << c.n;
  }
  EXPECT_EQ(hexstring(9), "9");
  EXPECT_EQ(hexstring(15), "f");
  EXPECT_EQ(hexstring(16), "x");
  EXPECT_EQ(hexstring(-1), "x");
}

// With 1024-byte segments an offset splits into a file number and a place in that file: 1024 is
// the start of segment 1, 2048 of segment 2, and 3072 of segment 3, one past the last.
TEST(WexSegments, OpenedWhenTouched) {
  WEX_HEADER_FIELDS h;
  h.segmentSize = 1024;
  h.segmentCount = 3;
  WexBytes seg1(16, 0), seg2 = WEX_BlockHeaderBytes(3, 0, 2, 0);
  seg1 = WEX_BlockHeaderBytes(773, 0, 3, 0);
  seg1.insert(seg1.end(), {7, 8, 9});
  seg2.insert(seg2.end(), {5, 6});
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wb/seg.wex", {WEX_HeaderBytes(h), seg1, seg2}));
  WexFile f;
  ASSERT_TRUE(f.Check("/tmp/wb/seg.wex"));
  WexBlockPtr b = f.Read(1024);
  EXPECT_EQ(b->ID(), WexBlockId_AreaDefinitions);
  ASSERT_EQ(b->DataSize(), 3);
  EXPECT_EQ(b->Data()[2], 9);
  ASSERT_EQ(f.fileDescriptors.size(), 2u);
  // Reading from segment 1 grows the descriptor table to two entries but leaves the main file
  // closed.
  EXPECT_FALSE(f.fileDescriptors[0].opened);
  EXPECT_TRUE(f.fileDescriptors[1].opened);
  EXPECT_EQ(f.Read(2048)->DataSize(), 2);
  EXPECT_TRUE(f.fileDescriptors[2].opened);
  // A segment that is not there.
  try {
    f.Read(3072);
    ADD_FAILURE() << "no exception";
  } catch (const WexException& e) {
    EXPECT_STREQ(e.what(), "can't open /tmp/wb/seg.w03");
  }
}

// The message of the WexException that f raises ("" when none or another type).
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

TEST(WexBlocks, ReadPlainCompressedAndShort) {
  WexBytes content;
  for (int i = 0; i < 10000; i++) content.push_back(static_cast<uint8_t>(i * 7));
  const WexBytes z = WEX_Compress(content);
  WexBytes badZ = z;
  // Four bytes precede the zlib stream, so index 4 is the stream's first byte, whose low four bits
  // must be 8 in a zlib header.
  badZ[4] = 0x00;  // not a zlib header
  const WexBytes file = s_File(WEX_HEADER_FIELDS{}, {{773, 1, z, 0}, {772, 0, {1, 2, 3}, 0}, {771, 1, badZ, 0}});
  ASSERT_TRUE(TEST_bWexPut("/tmp/wb/blocks.wex", file));
  WexFile f;
  ASSERT_TRUE(f.Check("/tmp/wb/blocks.wex"));
  WexBlockPtr b = f.Read(168);
  EXPECT_TRUE(b->Compressed());
  ASSERT_EQ(b->DataSize(), 10000);
  EXPECT_TRUE(std::equal(content.begin(), content.end(), b->Data()));
  // Each block takes 16 header bytes plus its stored data, so the compressed size counts here, not
  // the 10000 bytes that DataSize reports after inflation.
  const int64_t second = 168 + 16 + static_cast<int64_t>(z.size());
  EXPECT_EQ(f.Read(second)->DataSize(), 3);
  EXPECT_THROW(f.Read(second + 16 + 3), WexDecompressException);
  // A header cut short, data cut short.
  EXPECT_EQ(s_Message([&] { f.Read(static_cast<int64_t>(file.size()) - 8); }), "can't read block header");
  WexBytes cut = s_File(WEX_HEADER_FIELDS{}, {{772, 0, {1, 2, 3, 4}, 0}});
  cut.resize(cut.size() - 1);
  ASSERT_TRUE(TEST_bWexPut("/tmp/wb/cut.wex", cut));
  WexFile g;
  ASSERT_TRUE(g.Check("/tmp/wb/cut.wex"));
  EXPECT_EQ(s_Message([&] { g.Read(168); }), "Can't read data");
}

// A compressed block of 2 bytes cannot even hold the 4 bytes before the zlib stream. The file ends
// at 168 + 16 + 4 = 188, so a size of 5 is the smallest that runs past it.
TEST(WexBlocks, DataSizeCheckedBeforeAllocation) {
  struct CASE {
    const char* what;
    uint16_t flags;
    int32_t stored;
  };
  const CASE cases[] = {{"DataSize -1", 0, -1},
                        {"compressed DataSize 2", 1, 2},
                        {"DataSize one past the file", 0, 5},
                        {"DataSize 2 GiB", 0, INT32_MAX}};
  for (const CASE& c : cases) {
    ASSERT_TRUE(TEST_bWexPut("/tmp/wb/size.wex", s_File(WEX_HEADER_FIELDS{}, {{772, c.flags, {1, 2, 3, 4}, 0, c.stored}})));
    WexFile f;
    ASSERT_TRUE(f.Check("/tmp/wb/size.wex"));
    EXPECT_EQ(s_Message([&] { f.Read(168); }), "Can't read data") << c.what;
  }
}

TEST(WexBlocks, FindOffsetAlongChains) {
  WEX_HEADER_FIELDS h;
  h.presentationOffset = 168;
  // 773 -> 770 -> 776 on the presentation chain.
  const WexBytes file = s_File(h, {{773, 0, {}, 184}, {770, 0, {}, 200}, {776, 0, {}, 0}});
  ASSERT_TRUE(TEST_bWexPut("/tmp/wb/chain.wex", file));
  WexFile f;
  ASSERT_TRUE(f.Check("/tmp/wb/chain.wex"));
  EXPECT_EQ(f.FindOffset(WexBlockId_AreaDefinitions), 168);
  // Text definitions are found under either of two ids: a search from the chain's start stops at
  // block 770 in 184, and one from 200 accepts block 776.
  EXPECT_EQ(f.FindOffset(WexBlockId_TextDefinitions), 184);
  EXPECT_EQ(f.FindOffset(WexBlockId_TextDefinitions_OLD), 184);
  EXPECT_EQ(f.FindOffset(WexBlockId_TextDefinitions, 200), 200);
  EXPECT_LE(f.FindOffset(WexBlockId_ColorTable), 0);
  EXPECT_EQ(s_Message([&] { f.FindOffset(static_cast<WexBlockId>(999)); }), "bad blockId in FindOffset(): 999");
  // An empty chain answers 0 without touching the file.
  WexFile empty;
  // No test here writes this file, so an attempt to open it would fail, and the empty descriptor
  // table confirms that none was made.
  empty.baseFilename = "/tmp/wb/none.wex";
  EXPECT_EQ(empty.FindOffset(WexBlockId_Dictionary), 0);
  EXPECT_TRUE(empty.fileDescriptors.empty());
}

// In the last case the walk goes 168, 184, 200, 216 and back to 184. It never returns to its
// start, so comparing with the first offset alone would not end it.
TEST(WexBlocks, ChainsThatLoopEnd) {
  WEX_HEADER_FIELDS h;
  h.presentationOffset = 168;
  h.featureOffset = 168;
  struct CASE {
    const char* what;
    std::vector<RAW> blocks;
  };
  const CASE cases[] = {
      {"self-link", {{773, 0, {}, 168}}},
      {"two-block loop", {{773, 0, {}, 184}, {772, 0, {}, 168}}},
      {"loop after a lead-in", {{773, 0, {}, 184}, {772, 0, {}, 200}, {771, 0, {}, 216}, {774, 0, {}, 184}}},
  };
  for (const CASE& c : cases) {
    ASSERT_TRUE(TEST_bWexPut("/tmp/wb/loop.wex", s_File(h, c.blocks)));
    WexFile f;
    ASSERT_TRUE(f.Check("/tmp/wb/loop.wex"));
    EXPECT_EQ(s_Message([&] { f.FindOffset(WexBlockId_ColorTable); }), "block chain loops") << c.what;
    EXPECT_EQ(WexFile_Open("/tmp/wb/loop.wex"), nullptr) << c.what;
  }
}

TEST(WexBlocks, DecompressEdges) {
  // A truncated stream yields what inflated; garbage raises the decompression error.
  WexBytes content(5000, 'x');
  const WexBytes z = WEX_Compress(content);
  // Skipping the 4 leading bytes and shortening the length by 4 hands over exactly the zlib
  // stream, which inflates to all 5000 bytes.
  EXPECT_EQ(Util::Decompress(z.data() + 4, static_cast<int>(z.size()) - 4), content);
  const unsigned char garbage[] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_THROW(Util::Decompress(garbage, 4), WexDecompressException);
  EXPECT_TRUE(Util::Decompress(garbage, 0).empty());
}

}  // namespace
