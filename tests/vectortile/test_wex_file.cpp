// The plain-function interface, the reader's opening, the side file and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/wex_board.h"
#include "vectortile/wex_file.h"

using namespace Tarvel;

namespace {

// OpenAndGetters and SummaryOnOpen compare against values written here, so a change to a version
// number, a text or a featuredef must be carried into both. Two tests put another line in front of
// it, "header segment=400" or "compress all", so it has to stay valid as the tail of a longer
// description.
const char* const MAP =
    "header software=1.2.3.4 build=7000 part=12.3 buildtext=\"B7\" engrev=\"E1\" partname=\"Base map\"\n"
    "theme Day\ncolour 0 0x00FF8040\nicon 0 \"rr/rr\" 0 0\ntext 0 font=2 colour=0\nendtheme\n"
    "areadef 0 text=0 colour=0\n"
    "featuredef land type=general area=0 name:string:name\n"
    "featuredef buoy type=general point=0 colour:int:color\n"
    "feature land name=\"Key\"\n";

// A parse failure is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The test then goes on with whatever the writer holds, so the parse error is the
// message to read first.
WexWriter s_Writer(const std::string& description) {
  WexWriter w;
  std::string error;
  EXPECT_TRUE(WEX_bParseDescription(description, "test", ".", &w, &error)) << error;
  return w;
}

// Counts the entries of /proc/self/fd, so it needs Linux. The descriptor that opendir itself holds
// is counted too; as it adds one to each call, it cancels out when a test compares two counts.
int s_iOpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') n++;
  }
  closedir(d);
  return n;
}

// The error_code overload reports a missing file through ec instead of throwing, so this can be
// called whether or not a test left the file behind.
void s_vRemoveIni() {
  std::error_code ec;
  std::filesystem::remove(TEST_WexHost("/mnt/mmc0/wex.ini"), ec);
}

// Each group of getters has its own failure value: -1 for the software version, null for texts,
// 0xFFFFFFFF for the unsigned numbers. Close must accept null too, which the loops below rely on
// when an open has failed.
TEST(WexInterface, NullHandles) {
  EXPECT_EQ(WexFile_SoftwareVersionMajor(nullptr), -1);
  EXPECT_EQ(WexFile_SoftwareVersionMinor(nullptr), -1);
  EXPECT_EQ(WexFile_SoftwareVersionBuild(nullptr), -1);
  EXPECT_EQ(WexFile_SoftwareVersionRevision(nullptr), -1);
  EXPECT_EQ(WexFile_BuildNumber(nullptr), nullptr);
  EXPECT_EQ(WexFile_EngineeringRev(nullptr), nullptr);
  EXPECT_EQ(WexFile_PartName(nullptr), nullptr);
  EXPECT_EQ(WexFile_BuildNumberTimes1000(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(WexFile_PartNumberMajor(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(WexFile_PartNumberMinor(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(WexFile_Open(nullptr), nullptr);
  WexFile_Close(nullptr);
}

TEST(WexInterface, OpenAndGetters) {
  // The side file changes debugLevel, and the check for 0 further down holds only without it.
  s_vRemoveIni();
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wf/map.wex", s_Writer(MAP).Build()));
  ASSERT_EQ(WexFile_Check("/tmp/wf/map.wex"), TRUE);
  WexFileH h = WexFile_Open("/tmp/wf/map.wex");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(WexFile_SoftwareVersionMajor(h), 1);
  EXPECT_EQ(WexFile_SoftwareVersionMinor(h), 2);
  EXPECT_EQ(WexFile_SoftwareVersionBuild(h), 3);
  EXPECT_EQ(WexFile_SoftwareVersionRevision(h), 4);
  EXPECT_STREQ(WexFile_BuildNumber(h), "B7");
  EXPECT_STREQ(WexFile_EngineeringRev(h), "E1");
  EXPECT_STREQ(WexFile_PartName(h), "Base map");
  EXPECT_EQ(WexFile_BuildNumberTimes1000(h), 7000u);
  EXPECT_EQ(WexFile_PartNumberMajor(h), 12u);
  EXPECT_EQ(WexFile_PartNumberMinor(h), 3u);
  const WexFile* f = WexFile_pReader(h);
  EXPECT_EQ(f->debugLevel, 0);
  // Opening selects no theme even though MAP defines one, so the index is still 0xFFFFFFFF and
  // there are no text styles.
  EXPECT_EQ(f->currentThemeNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(f->textStyles, nullptr);
  EXPECT_TRUE(f->areaDefinitionBlockPtr);
  EXPECT_FALSE(f->vectorOptionsBlockPtr);
  WexFile_Close(h);
}

TEST(WexInterface, TextsEndAtTheirFirstZero) {
  WexWriter w = s_Writer(MAP);
  // The build-number text holds a zero byte: the copy ends there.
  WexBytes& d = w.blocks[0].data;
  const std::string b7 = "B7";
  // Finds the build text by its bytes and then overwrites its '7' in place, so the block keeps its
  // size and "B7" reads back as "B".
  const auto at = std::search(d.begin(), d.end(), b7.begin(), b7.end());
  ASSERT_NE(at, d.end());
  *(at + 1) = 0;
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wf/zero.wex", w.Build()));
  WexFileH h = WexFile_Open("/tmp/wf/zero.wex");
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(WexFile_BuildNumber(h), "B");
  WexFile_Close(h);
}

TEST(WexInterface, FailuresGiveNull) {
  // The first failure's log line may open the log; later ones must not open anything.
  EXPECT_EQ(WexFile_Open("/tmp/wf/absent.wex"), nullptr);
  const WexWriter good = s_Writer(MAP);
  struct CASE {
    const char* what;
    std::function<void(WexWriter&)> change;
  };
  // An id that no block carries yields the first block, so a case must name an id that MAP really
  // produces or it damages the wrong block.
  auto block = [](WexWriter& w, uint16_t id) -> WEX_BLOCK& {
    for (WEX_BLOCK& b : w.blocks) {
      if (b.id == id) return b;
    }
    return w.blocks[0];
  };
  auto drop = [](WexWriter& w, uint16_t id) {
    w.blocks.erase(std::remove_if(w.blocks.begin(), w.blocks.end(), [id](const WEX_BLOCK& b) { return b.id == id; }), w.blocks.end());
  };
  const CASE cases[] = {
      {"header does not read", [](WexWriter& w) { w.header.headerSize = 16; }},
      {"no dictionary", [&](WexWriter& w) { drop(w, 3); }},
      {"no feature definitions", [&](WexWriter& w) { drop(w, 515); }},
      {"no icon sheet", [&](WexWriter& w) { drop(w, 769); }},
      {"bad zlib", [&](WexWriter& w) {
         // Neither 9, 9 nor 1, 2 can begin a zlib stream, as the low four bits of its first byte
         // must be 8.
         WEX_BLOCK& b = block(w, 515);
         b.compress = true;
         b.stored = true;
         b.data = {9, 9, 9, 9, 1, 2, 3};
       }},
      {"definition past its block", [&](WexWriter& w) { block(w, 515).data.resize(36); }},
      {"corrupt first icon sheet", [&](WexWriter& w) { block(w, 769).data[8] = 99; }},
      {"build-number index past the dictionary", [](WexWriter& w) { w.header.buildNumberIndex = 1000; }},
  };
  for (const CASE& c : cases) {
    // Each case starts from a fresh copy, so one case's damage does not carry into the next.
    WexWriter w = good;
    c.change(w);
    ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wf/bad.wex", w.Build()));
    const int before = s_iOpenDescriptors();
    WexFileH h = WexFile_Open("/tmp/wf/bad.wex");
    EXPECT_EQ(h, nullptr) << c.what;
    // Does nothing for the expected null. If the open wrongly succeeded, it releases the handle so
    // that the count below still speaks of leaks alone.
    WexFile_Close(h);
    EXPECT_EQ(s_iOpenDescriptors(), before) << c.what;
  }
  // A missing segment file.
  WexWriter seg = s_Writer(std::string("header segment=400\n") + MAP);
  std::vector<WexBytes> files = seg.Build();
  // The segment size must be small enough to split the map, otherwise files[1] would not exist.
  ASSERT_GE(files.size(), 2u);
  files[1].clear();
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wf/seg.wex", files));
  EXPECT_EQ(WexFile_Check("/tmp/wf/seg.wex"), FALSE);
  EXPECT_EQ(WexFile_Open("/tmp/wf/seg.wex"), nullptr);
  EXPECT_EQ(WexFile_Open("/tmp/wf/absent.wex"), nullptr);
}

TEST(WexInterface, ThousandsOfCorruptFilesLeakNoDescriptor) {
  const WexBytes good = s_Writer(std::string("compress all\n") + MAP).Build()[0];
  // Repeated here because this test may run alone: a first failure may open the log, which must
  // happen before the descriptors are counted.
  EXPECT_EQ(WexFile_Open("/tmp/wf/absent.wex"), nullptr);
  const int before = s_iOpenDescriptors();
  // A fixed seed and 32-bit wrap-around arithmetic give the same 10000 files on each run, so a
  // failure can be reproduced.
  uint32_t seed = 12345;
  int opened = 0;
  for (int i = 0; i < 10000; i++) {
    WexBytes b = good;
    // One to four flips per file: i = 0 gives one, i = 3 gives four, i = 4 one again.
    for (int k = 0; k < 1 + i % 4; k++) {
      seed = seed * 1103515245u + 12345u;
      // Bits 8 and up of the seed choose the byte, bits 4 to 6 the bit within it. The first seed,
      // 3554416254, gives byte 13884438 modulo the size and mask 0x80. Two flips of the same bit
      // cancel out.
      b[(seed >> 8) % b.size()] ^= static_cast<uint8_t>(1u << ((seed >> 4) % 8));
    }
    ASSERT_TRUE(TEST_bWexPut("/tmp/wf/corrupt.wex", b));
    (void)WexFile_Check("/tmp/wf/corrupt.wex");
    WexFileH h = WexFile_Open("/tmp/wf/corrupt.wex");
    if (h != nullptr) {
      opened++;
      try {
        // An exception is an accepted answer to damaged data. It is caught inside the loop body so
        // that the handle is still closed below.
        WexFile_pReader(h)->UpdateTheme(0xFFFFFFFEu);
      } catch (const std::exception&) {
      }
    }
    WexFile_Close(h);
  }
  EXPECT_EQ(s_iOpenDescriptors(), before);
  // Some bytes are not looked at: those files still open.
  EXPECT_GT(opened, 0);
}

TEST(WexSideFile, Settings) {
  struct CASE {
    const char* what;
    std::string text;
    int debugLevel;
    double ratio;  // negative: not set
  };
  // 119 + 12 + 107 + 62 characters and the newline make 301. The setting starts at character 119,
  // exactly where the second piece begins, so it is read as if it opened a line.
  const std::string longLine = std::string(119, 'x') + (std::string("debuglevel=7") + std::string(107, ' ')) + std::string(62, 'y') + "\n";
  // A side file that exists, even an empty one, gives debugLevel 1. In the last row the ratio
  // stays unset because the key is matched by case, while the number before "abc" still counts.
  const CASE cases[] = {
      {"debuglevel 0", "debuglevel = 0\n", 0, -1},
      {"empty file", "", 1, -1},
      {"mintilesize", "  mintilesize = 128\n", 1, 0.5},
      {"colon instead of =", "debuglevel : 3\n", 1, -1},
      {"comment", "  # debuglevel = 4\n", 1, -1},
      {"later line wins", "debuglevel=2\ndebuglevel=5\n", 5, -1},
      {"300-character line in pieces of 119", longLine, 7, -1},
      {"value with trailing text", "debuglevel = 3abc\nMinTileSize = 64\n", 3, -1},
  };
  ASSERT_EQ(longLine.size(), 301u);
  for (const CASE& c : cases) {
    ASSERT_TRUE(TEST_bWexPut("/mnt/mmc0/wex.ini", WexBytes(c.text.begin(), c.text.end())));
    WexFile f;
    // No map is opened here, so the tile size is set by hand; mintilesize 128 then gives 128 / 256
    // = 0.5.
    f.wexfileHeader.TileSize = 256;
    f.HandleWexIni();
    EXPECT_EQ(f.debugLevel, c.debugLevel) << c.what;
    EXPECT_EQ(f.MinTileRatio(), c.ratio) << c.what;
  }
  s_vRemoveIni();
  WexFile none;
  // Starts at 3 so that the 0 below can only come from HandleWexIni finding no file.
  none.debugLevel = 3;
  none.HandleWexIni();
  EXPECT_EQ(none.debugLevel, 0);
}

TEST(WexSideFile, SummaryOnOpen) {
  ASSERT_TRUE(TEST_bWexPutFiles("/tmp/wf/map.wex", s_Writer(MAP).Build()));
  // An empty side file is enough to raise debugLevel to 1, and with it the open prints its
  // summary.
  ASSERT_TRUE(TEST_bWexPut("/mnt/mmc0/wex.ini", {}));
  testing::internal::CaptureStdout();
  WexFileH h = WexFile_Open("/tmp/wf/map.wex");
  const std::string out = testing::internal::GetCapturedStdout();
  // Removed before the ASSERT, which would leave the test early and let the file affect later
  // ones.
  s_vRemoveIni();
  ASSERT_NE(h, nullptr);
  WexFile_Close(h);
  EXPECT_EQ(out,
            "Software Version: Major, Minor, Build, Revision = 1, 2, 3, 4\n"
            "Build Number, Part Number Minor, Part Number Major = 7000, 3, 12\n"
            "Build Number string: \"B7\"\n"
            "Engineering Rev string: \"E1\"\n"
            "Part Name string: \"Base map\"\n"
            "Feature Definitions:\n"
            "0 name = \"land\" (5)\n"
            "0 0 name = \"name\" (6)\n"
            "1 name = \"buoy\" (7)\n"
            "1 0 name = \"colour\" (8)\n");
}

}  // namespace
