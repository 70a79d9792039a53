// fuzz_sfs_lake's run over its seeds and damaged copies of them, in the sanitizer build.

#include <gtest/gtest.h>

#include "fishing/sfs_search.h"
#include "support/sfs_engine_fixture.h"
#include "support/sfs_fuzz.h"

namespace {

using SfsFuzzSeeds = SfsEngineTest;

// One run; the matches can never outnumber the cell records, and a lake counts as loaded only
// with records.
void run(const std::string& bytes) {
  SFS_FUZZ_vRun(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_LE(Sfs_GetTotalSearchResultPoints(), Sfs_GetTotalPoints());
  // An input that does not load is a valid outcome, so the record count is checked only for a
  // loaded lake.
  if (Sfs_IsLakeLoaded()) {
    EXPECT_GT(Sfs_GetTotalPoints(), 0);
  }
}

TEST_F(SfsFuzzSeeds, SeedsLoadAndSearch) {
  const std::vector<FuzzSeed> seeds = SFS_FUZZ_Seeds();
  ASSERT_EQ(seeds.size(), 4u);
  for (const FuzzSeed& s : seeds) {
    SFS_FUZZ_PARTS parts;
    ASSERT_TRUE(SFS_FUZZ_bSplit(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size(), &parts)) << s.name;
    // Splitting and joining must be exact inverses, since the damage test rebuilds its inputs from
    // the parts.
    EXPECT_EQ(SFS_FUZZ_Join(parts), s.bytes);
    testing::internal::CaptureStdout();
    run(s.bytes);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Sfs_IsLakeLoaded()) << s.name;
    EXPECT_GT(Sfs_GetTotalPoints(), 0) << s.name;
  }
}

TEST_F(SfsFuzzSeeds, DamagedPartsNeitherCrashNorHang) {
  const std::vector<FuzzSeed> seeds = SFS_FUZZ_Seeds();
  testing::internal::CaptureStdout();
  for (const FuzzSeed& s : seeds) {
    SFS_FUZZ_PARTS parts;
    SFS_FUZZ_bSplit(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size(), &parts);
    // The pointers lead to the fields of parts itself, so a change through part is what the next
    // join picks up.
    for (std::string* part : {&parts.archive, &parts.grid, &parts.fishXml, &parts.preview}) {
      const std::string keep = *part;
      // For an empty part the size less one wraps to a huge number; the min below brings that cut
      // back to zero.
      for (size_t cut : {size_t{0}, size_t{5}, size_t{13}, keep.size() / 2, keep.size() - 1}) {
        *part = keep.substr(0, std::min(cut, keep.size()));
        run(SFS_FUZZ_Join(parts));
      }
      // About nine places spread over the part: 90 bytes give 0, 10 and so on to 80. The step is
      // at least 1, or the loop would never advance in a part shorter than nine bytes.
      for (size_t at = 0; at < keep.size(); at += std::max<size_t>(1, keep.size() / 9)) {
        *part = keep;
        (*part)[at] = static_cast<char>((*part)[at] ^ 0xA5);
        run(SFS_FUZZ_Join(parts));
      }
      *part = keep;
    }
  }
  testing::internal::GetCapturedStdout();
}

}  // namespace
