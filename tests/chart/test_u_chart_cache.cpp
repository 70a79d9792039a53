// The chart file block cache and its read hooks, on files written by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/host/hostfs.h"
#include "chart/sources/u_chart_cache.h"
#include "core/service/h_memory.h"
#include "support/chart_cards.h"
#include "support/child_process.h"

namespace {

// Bytes whose value at offset i is (i * 7 + i / 256) & 0xFF, so that every offset is recognisable.
std::vector<U8> Pattern(size_t n) {
  // The i / 256 term tells blocks apart. Without it the values would repeat every 256 bytes, and a
  // read from the wrong 512-byte block would go unnoticed: offset 0 gives 0, offset 512 gives 2.
  std::vector<U8> b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<U8>((i * 7 + i / 256) & 0xFF);
  return b;
}

class ChartCache : public ::testing::Test {
 protected:
  void SetUp() override { TEST_vChartSetupStart(); }
  void TearDown() override { TEST_vChartSetupEnd(); }

  // Writes the file and opens it in one step, returning the cache slot or U_CHART_CACHE_NO_CHART.
  // The folder decides the device: below /usr/ it is internal flash, anything else counts as a
  // card, by default the one in slot 1.
  U32 open(const std::string& name, const std::vector<U8>& bytes, CHART_FILETYPE type = CHART_FILETYPE_NV2,
           const std::string& folder = "/mnt/mmc1/VENDOR/CHARTS/") {
    // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(TEST_ChartWriteUnitFile(folder + name, bytes));
    return U_CHART_CACHE_u32OpenChartFile(folder.rfind("/usr/", 0) == 0 ? DEVICE_MOVINAND : DEVICE_MMC,
                                          (folder + name).c_str(), type);
  }
};

TEST_F(ChartCache, ValuesAcrossABlockBoundaryComeFromBothBlocks) {
  const std::vector<U8> b = Pattern(2048);
  const U32 id = open("A.NV2", b);
  ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
  // Offset 511 is the last byte of the first block, so the word's low byte comes from there and
  // its high byte from the next block.
  CHARTCONTEXT2 c{static_cast<SINT>(id), 511, 0};
  EXPECT_EQ(ch2_ReadWord(&c), static_cast<U16>(b[511] | b[512] << 8));
  EXPECT_EQ(c.Address, 513u);
  // 32-bit values at 509, 510 and 511 take 3, 2 and 1 bytes from the first block.
  for (U32 at : {509u, 510u, 511u, 1023u}) {
    c.Address = at;
    // The cast is needed for the top byte: shifted by 24 as a plain int, a value from 0x80 up
    // would run into the sign bit.
    const U32 want = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
    EXPECT_EQ(ch2_ReadLong(&c), want) << at;
    EXPECT_EQ(c.Address, at + 4);
  }
  // A block copy over three blocks, and single bytes.
  std::vector<U8> out(1100);
  c.Address = 300;
  // Bytes 300 to 1399: 212 from the first block, 512 from the second and 376 from the third.
  ch2_ReadBlock(out.data(), 1100, &c);
  EXPECT_EQ(0, std::memcmp(out.data(), b.data() + 300, 1100));
  EXPECT_EQ(c.Address, 1400u);
  EXPECT_EQ(ch2_ReadByte(&c), b[1400]);
  EXPECT_EQ(c.Address, 1401u);
}

TEST_F(ChartCache, ReadsAtTheEndOfAFileEscapeAndLeaveTheCacheConsistent) {
  const std::vector<U8> b = Pattern(1000);  // the last block holds 488 bytes
  const U32 id = open("A.NV2", b);
  const U32 other = open("B.NV2", Pattern(600));
  ASSERT_NE(id, U_CHART_CACHE_NO_CHART);
  ASSERT_NE(other, U_CHART_CACHE_NO_CHART);
  CHARTCONTEXT2 o{static_cast<SINT>(other), 0, 0};
  // Loads the one block of the second file before the free blocks are counted, so the count below
  // changes through the first file alone.
  EXPECT_EQ(ch2_ReadByte(&o), Pattern(600)[0]);
  const U32 freeBefore = U_CHART_CACHE_u32FreeBlocks();
  // The addresses sit on both sides of the end at 1000. The word at 999 and the long at 997 start
  // on good bytes and run over by one; 990 + 20 ends at 1010; 1024 and 5000 lie in blocks that do
  // not exist in the file.
  struct Case {
    U32 address;
    int kind;  // 0 byte, 1 word, 2 long, 3 block of 20
  } cases[] = {{1000, 0}, {999, 1}, {997, 2}, {990, 3}, {1024, 0}, {5000, 2}};
  for (const Case& k : cases) {
    CHARTCONTEXT2 c{static_cast<SINT>(id), k.address, 0};
    U8 buffer[20];
    auto read = [&]() {
      switch (k.kind) {
        case 0: ch2_ReadByte(&c); break;
        case 1: ch2_ReadWord(&c); break;
        case 2: ch2_ReadLong(&c); break;
        default: ch2_ReadBlock(buffer, 20, &c); break;
      }
    };
    EXPECT_THROW(read(), CH2_READ_ESCAPE) << k.address;
    // The escape leaves the read half-way. A lock still held at that point would block the next
    // read of any chart.
    EXPECT_TRUE(U_CHART_CACHE_bIsLockFree()) << k.address;
  }
  // The last block stayed (its bytes are good), nothing else was taken from the pool for the
  // failed loads.
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), freeBefore - 1);
  CHARTCONTEXT2 c{static_cast<SINT>(id), 999, 0};
  EXPECT_EQ(ch2_ReadByte(&c), b[999]);
  // After closing, every read of the slot escapes; the other file's block is still cached.
  U_CHART_CACHE_vCloseChartFile(id);
  c.Address = 0;
  EXPECT_THROW(ch2_ReadByte(&c), CH2_READ_ESCAPE);
  EXPECT_TRUE(U_CHART_CACHE_bIsLockFree());
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), freeBefore);  // its one block went back
  EXPECT_TRUE(U_CHART_CACHE_bIsCached(other, 0));
  o.Address = 1;
  EXPECT_EQ(ch2_ReadByte(&o), Pattern(600)[1]);
}

TEST_F(ChartCache, AFullCacheEvictsTheOldestBlockOfAnyFile) {
  // 32 MiB and one block: every block of the first file fills the pool.
  const size_t big = static_cast<size_t>(U_CHART_CACHE_BLOCK_COUNT) * 512;
  // One constant value is enough for the big file, since this test is about which blocks stay and
  // not about their contents.
  const U32 a = open("BIG.NV2", std::vector<U8>(big, 0x5A));
  const U32 b = open("SMALL.NV2", Pattern(1024));
  ASSERT_NE(a, U_CHART_CACHE_NO_CHART);
  CHARTCONTEXT2 c{static_cast<SINT>(a), 0, 0};
  for (U32 k = 0; k < U_CHART_CACHE_BLOCK_COUNT; k++) {
    // One byte from each block loads the whole block, so this loop fills the pool exactly.
    c.Address = k * 512;
    ASSERT_EQ(ch2_ReadByte(&c), 0x5A);
  }
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), 0u);
  // Block 0 is touched again, so block 512 is now the oldest.
  c.Address = 0;
  // Reading block 0 again makes it the newest. If age went by loading instead of by use, block 0
  // would be the one to go below.
  ch2_ReadByte(&c);
  CHARTCONTEXT2 s{static_cast<SINT>(b), 512, 0};
  EXPECT_EQ(ch2_ReadByte(&s), Pattern(1024)[512]);
  EXPECT_FALSE(U_CHART_CACHE_bIsCached(a, 512));
  EXPECT_TRUE(U_CHART_CACHE_bIsCached(a, 0));
  // The next in age stays, so room was made for one block and no more.
  EXPECT_TRUE(U_CHART_CACHE_bIsCached(a, 1024));
  EXPECT_TRUE(U_CHART_CACHE_bIsCached(b, 512));
}

TEST_F(ChartCache, SlotsUnitsAndRefusals) {
  const U32 card = open("A.NV2", Pattern(10));
  const U32 internal = open("B.nv2", Pattern(10), CHART_FILETYPE_NV2, "/usr/tolvin/VENDOR/CHARTS/");
  // The answer is the card slot's number, 1 for mmc1. Internal flash also answers 0, so eGetDevice
  // is needed to tell it from slot 0.
  EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(card), 1);
  EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(internal), 0);
  EXPECT_EQ(U_CHART_CACHE_eGetDevice(internal), DEVICE_MOVINAND);
  // The extra character is for the terminating zero.
  char name[U_CHART_CACHE_NAME_CHARS + 1];
  EXPECT_TRUE(U_CHART_CACHE_bGetChartFilename(internal, name));
  EXPECT_STREQ(name, "B.nv2");
  // Missing files, other devices and over-long names are refused.
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/VENDOR/CHARTS/NONE.NV2", CHART_FILETYPE_NV2),
            U_CHART_CACHE_NO_CHART);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_NAND0, "/mnt/mmc1/VENDOR/CHARTS/A.NV2", CHART_FILETYPE_NV2),
            U_CHART_CACHE_NO_CHART);
  // The lowest free slot is taken; 472 open slots refuse the next open.
  U_CHART_CACHE_vCloseChartFile(card);
  EXPECT_EQ(open("C.NV2", Pattern(10)), card);
  // B.nv2 and C.NV2 are open at this point, so the count starts at 2.
  U32 opened = 2;
  while (U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/VENDOR/CHARTS/C.NV2", CHART_FILETYPE_NV2) !=
         U_CHART_CACHE_NO_CHART) {
    opened++;
    // Ends the loop with a failure if the cache never refuses.
    ASSERT_LE(opened, 472u);
  }
  EXPECT_EQ(opened, 472u);
}

TEST_F(ChartCache, CompanionsShareTheNameUpToTheFirstDot) {
  const U32 abc = open("ABC.NV2", Pattern(10));
  const U32 abcBp = open("ABC.BP2", Pattern(10), CHART_FILETYPE_BP2);
  const U32 abcd = open("ABCD.NV2", Pattern(10));
  const U32 abcdBp = open("ABCD.BP2", Pattern(10), CHART_FILETYPE_BP2);
  // Has two dots on purpose: cut at the last one its name would be "ABC.X" and it would not belong
  // to ABC.
  const U32 abcPp = open("ABC.X.PP", Pattern(10), CHART_FILETYPE_PP);
  const U32 internal = open("ABC.nv2", Pattern(10), CHART_FILETYPE_NV2, "/usr/tolvin/VENDOR/CHARTS/");
  // Builds the links the calls below look up, so it has to run after the files are opened. Its
  // answer tells whether a photo file is among them.
  EXPECT_TRUE(U_CHART_CACHE_bSetupRederudiCharts());  // a photo file is open
  EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(abc), static_cast<S32>(abc));
  EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(abc), static_cast<S32>(abcBp));
  EXPECT_EQ(U_CHART_CACHE_s32GetPPChartId(abc), static_cast<S32>(abcPp));
  // The links work from any member of the group: the ports file finds its chart as well.
  EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(abcBp), static_cast<S32>(abc));
  EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(abcd), static_cast<S32>(abcd));
  EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(abcd), static_cast<S32>(abcdBp));
  EXPECT_EQ(U_CHART_CACHE_s32GetPSGChartId(abc), -1);
  // Internal flash charts are their own chart and link nothing.
  EXPECT_EQ(U_CHART_CACHE_s32GetNV2ChartId(internal), static_cast<S32>(internal));
  EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(internal), -1);
  // Without photo files the answer is FALSE.
  U_CHART_CACHE_vCloseChartFile(abcPp);
  EXPECT_FALSE(U_CHART_CACHE_bSetupRederudiCharts());
}

TEST_F(ChartCache, TheTwoFieldCursorAndTheMemoryReaders) {
  const U32 id = open("A.NV2", Pattern(600));
  CH_CHARTCONTEXT c{static_cast<SINT>(id), 510};
  const std::vector<U8> b = Pattern(600);
  EXPECT_EQ(ch_GetChUDblWord(&c), b[510] | b[511] << 8 | b[512] << 16 | static_cast<U32>(b[513]) << 24);
  EXPECT_EQ(c.Address, 514u);
  EXPECT_EQ(ch_ReadWord(&c), static_cast<U16>(b[514] | b[515] << 8));
  U8 out[4];
  ch_ReadBlock(&c, 4, out);
  // Four bytes from 510, two from 514 and four from 516 make 520.
  EXPECT_EQ(c.Address, 520u);
  c.Address = 599;
  EXPECT_EQ(ch_ReadByte(&c), b[599]);
  EXPECT_THROW(ch_ReadByte(&c), CH2_READ_ESCAPE);
  // The failed read does not move the cursor: it stays at 600, where the good read of 599 left it.
  EXPECT_EQ(c.Address, 600u);

  // Little-endian single floats: 00 00 80 3F is 0x3F800000, which is 1.0. With the exponent bits
  // all zero the result is 0.0 even if fraction bits are set, as in FF FF 7F 00. With them all
  // one, as in 00 00 80 7F, it is a double with every bit set.
  struct Float {
    U8 bytes[4];
    double value;
    bool allOnes;
  } floats[] = {{{0x00, 0x00, 0x80, 0x3F}, 1.0, false}, {{0x00, 0x00, 0x00, 0x00}, 0.0, false},
                {{0x00, 0x00, 0x80, 0x7F}, 0, true},    {{0x00, 0x00, 0x20, 0xC1}, -10.0, false},
                {{0x00, 0x00, 0x00, 0x3F}, 0.5, false}, {{0xFF, 0xFF, 0x7F, 0x00}, 0.0, false}};
  for (const Float& f : floats) {
    const U8* p = f.bytes;
    const double v = ch_ReadFloatCache(&p);
    EXPECT_EQ(p, f.bytes + 4);
    if (f.allOnes) {
      // Every bit set is a NaN, which is unequal even to itself, so the bits are compared instead
      // of the values.
      U64 bits;
      std::memcpy(&bits, &v, sizeof bits);
      EXPECT_EQ(bits, ~0ull);
    } else {
      EXPECT_EQ(v, f.value);
    }
  }
  const U8 ffff[] = {0xFF, 0xFF};
  const U8* p = ffff;
  EXPECT_EQ(ch_ReadWordCache(&p), -1);
  EXPECT_EQ(p, ffff + 2);
  const U8 words[][4] = {{0x00, 0x80, 0x00, 0x00}, {0x01, 0x02, 0x03, 0x04}, {0xFF, 0xFF, 0xFF, 0xFF}};
  // The low half is taken as signed and added to the high half: 00 80 gives -32768 and not 32768,
  // and four FF give -65536 - 1 = -65537 where a plain 32-bit read would give -1. Both readers are
  // expected to agree on this.
  const S32 expect[] = {-32768, 0x04030201, -65537};  // FF FF: b1 signed lowers by 65,536
  for (int k = 0; k < 3; k++) {
    p = words[k];
    EXPECT_EQ(ch_GetChUDblWordCache(&p), expect[k]);
    p = words[k];
    EXPECT_EQ(ch_GetChSDblWordCache(&p), expect[k]);
    EXPECT_EQ(p, words[k] + 4);
  }
  const U8 neg = 0x80;
  p = &neg;
  EXPECT_EQ(ch_ReadByteCache(&p), -128);
}

TEST_F(ChartCache, AerialPhotoNamesAndTheirFileTest) {
  const U32 id = open("A.AP", Pattern(10), CHART_FILETYPE_AP);
  // The caller owns the returned string and frees it with H_MEMORY_vFree. The photo folder TOPDOWN
  // lies beside the chart file.
  char* name = U_CHART_CACHE_pComposeAerialPhotoName(id, "P1.JP2");
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "/mnt/mmc1/VENDOR/CHARTS/TOPDOWN/P1.JP2");
  H_MEMORY_vFree(name);
  // Removes a photo left by an earlier run. The result is ignored, as there is usually nothing to
  // remove.
  HOSTFS_unlink("/mnt/mmc1/VENDOR/CHARTS/TOPDOWN/P1.JP2");
  EXPECT_FALSE(ap_CheckFile(static_cast<SINT>(id), "P1.JP2"));
  ASSERT_TRUE(TEST_ChartWriteUnitFile("/mnt/mmc1/VENDOR/CHARTS/TOPDOWN/P1.JP2", {1}));
  EXPECT_TRUE(ap_CheckFile(static_cast<SINT>(id), "P1.JP2"));
  // No chart is open in slot 471, so the answer is FALSE although the photo exists.
  EXPECT_FALSE(ap_CheckFile(471, "P1.JP2"));
  // A path that grows too long gives null, so callers have to check before using the name.
  EXPECT_EQ(U_CHART_CACHE_pComposeAerialPhotoName(id, std::string(200, 'x').c_str()), nullptr);
}

TEST_F(ChartCache, OnlyReadingTasksAndDeclaredReadersHaveAnEscapePoint) {
  // The seven reading tasks and declared readers have one each; the test's thread is declared.
  EXPECT_NE(U_CHART_CACHE_pJumpBuffer(), nullptr);
  for (int kind = 0; kind < 2; kind++) {
    // Runs in a child process because the refusal ends the whole process with status 10. The new
    // thread inside it has not been declared as a reader.
    const ChildResult r = TEST_RunInChild([kind]() {
      std::thread other([kind]() {
        if (kind == 0) {
          U_CHART_CACHE_pJumpBuffer();
        } else {
          // No chart is open in slot 3, so the read has to escape and needs the escape point this
          // thread does not have.
          CHARTCONTEXT2 c{3, 0, 0};
          ch2_ReadByte(&c);
        }
      });
      other.join();
    });
    EXPECT_EQ(r.status, 10) << kind << r.out << r.err;
    EXPECT_NE(r.out.find("Unknown task requested jump buffer."), std::string::npos) << kind << r.out;
  }
}

}  // namespace
