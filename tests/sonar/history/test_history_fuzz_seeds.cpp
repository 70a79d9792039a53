// The seeds of fuzz_sonar_settings through the code they feed, and a few hostile inputs made
// here: every bound holds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sonar/history/s_tsu.h"
#include "sonar/history/t_n_history_update.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "support/fuzz_seeds.h"
#include "support/history_fuzz.h"

namespace {

void InitOnce(void) {
  static const bool done = (HISTORY_FUZZ_vInit(), true);
  (void)done;
}

// The former hang input: the start's run state chosen over and over.
std::string RunStatesSeed(void) {
  for (const FuzzSeed& s : TEST_FuzzSeeds("fuzz_sonar_settings"))
    if (s.name == "run-states") return s.bytes;
  return {};
}

TEST(HistoryFuzzSeeds, EverySeedKeepsTheBounds) {
  InitOnce();
  const std::vector<FuzzSeed> seeds = TEST_FuzzSeeds("fuzz_sonar_settings");
  ASSERT_GE(seeds.size(), 6u);
  for (const FuzzSeed& s : seeds)
    EXPECT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size())) << s.name;
  // Every item with every byte pattern of value.
  std::string all;
  for (size_t k = 0; k < HISTORY_FUZZ_Items().size(); k++) {
    for (uint32_t v : {0u, 0xFFFFFFFFu, 0x7FC00000u, 0x80000000u}) {
      all.push_back(static_cast<char>(k));
      for (int i = 0; i < 4; i++) all.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
  }
  for (size_t at = 0; at < all.size(); at += 5 * 64)
    EXPECT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(all.data()) + at,
                                  std::min<size_t>(5 * 64, all.size() - at)))
        << at;
}

// The full rebuilds a run of the fuzz harness makes, counted through the rebuild's view-change
// poll (one call each 16 columns rebuilt), run after run of the same input: a notice's frame
// rebuilds the windows of one view, at most a screen's width of columns (drawing every view after
// every notice rebuilt three screens' worth), and every run as many as the one before.
std::atomic<unsigned> s_polls{0};

TEST(HistoryFuzzSeeds, RunsOfOneInputRebuildTheSameFewColumns) {
  InitOnce();
  const std::string input = RunStatesSeed();
  ASSERT_FALSE(input.empty());
  const size_t notices = input.size() / 5;
  // A view's windows share the screen: at most a ring's 1044 columns a notice.
  const unsigned bound = static_cast<unsigned>(notices) * (1044 / 16 + 1);
  T_N_HISTORY_vSetViewChangedPoll([]() -> BOOLEAN {
    s_polls++;
    return FALSE;
  });
  std::vector<unsigned> polls;
  for (int run = 0; run < 30; run++) {
    s_polls = 0;
    ASSERT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(input.data()), input.size())) << run;
    polls.push_back(s_polls.load());
  }
  T_N_HISTORY_vSetViewChangedPoll(nullptr);
  EXPECT_GT(polls[1], 0u);
  for (size_t run = 1; run < polls.size(); run++) {
    EXPECT_LE(polls[run], bound) << "run " << run;
    EXPECT_EQ(polls[run], polls[1]) << "run " << run;
  }
}

// Every input meets a full column store, as the thousandth input of a process does: a rebuild
// resamples each stored column with echo and only clears an empty one, so a store that started
// empty and filled one column a beam a notice made each run slower than the one before for the
// first couple of hundred runs.
TEST(HistoryFuzzSeeds, EveryInputMeetsEveryBeamsColumnStoreFull) {
  InitOnce();
  const std::string input = RunStatesSeed();
  ASSERT_FALSE(input.empty());
  auto emptyColumns = [](BEAM b) {
    const FULL_SCREEN_TSU* store = s_sBeamInfo[b].pTSUStore;
    if (store == nullptr) return TSU_COLUMNS;
    U32 empty = 0;
    for (const TSU_STORE_COLUMN& col : store->aTsuStore)
      if (col.u8SampleFactor == 0 || col.u32SamplesInStore == 0) empty++;
    return empty;
  };
  for (int run = 0; run < 3; run++) {
    for (BEAM b = 0; b < 5; b++) EXPECT_EQ(emptyColumns(b), 0u) << "beam " << int(b) << ", before run " << run;
    ASSERT_TRUE(HISTORY_FUZZ_bRun(reinterpret_cast<const uint8_t*>(input.data()), input.size())) << run;
  }
}

// The longest input the fuzzer makes, one byte repeated (64 notices of one item and value):
// frames after the first eight notices and the last, each at most a ring's columns rebuilt, where
// a frame after every notice rebuilt a view's windows 64 times (seconds an input).
TEST(HistoryFuzzSeeds, AnInputOfManyNoticesRebuildsAFewFramesWorth) {
  InitOnce();
  T_N_HISTORY_vSetViewChangedPoll([]() -> BOOLEAN {
    s_polls++;
    return FALSE;
  });
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xCA}, uint8_t{0x91}}) {
    const std::vector<uint8_t> input(4096, fill);
    s_polls = 0;
    EXPECT_TRUE(HISTORY_FUZZ_bRun(input.data(), input.size())) << int{fill};
    // Nine frames, and the windows of the view drawn before (another input's) taken down.
    EXPECT_LE(s_polls.load(), 10u * (1044 / 16 + 1)) << int{fill};
  }
  T_N_HISTORY_vSetViewChangedPoll(nullptr);
}

}  // namespace
