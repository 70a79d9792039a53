// The seeds of fuzz_sonar_sweep through the 360 sweep: each keeps its bounds, and the turn
// leaves echoes on the disc.
#include <gtest/gtest.h>

#include "sonar/history/ppi/t_n_history_ppi.h"
#include "support/sonar_sweep_fuzz.h"

TEST(PpiFuzzSeeds, EverySeedKeepsItsBoundsAndTheTurnPaints) {
  SONAR_SWEEP_FUZZ_vInit();
  const auto seeds = SONAR_SWEEP_FUZZ_Seeds();
  ASSERT_EQ(seeds.size(), 5u);
  for (const FuzzSeed& s : seeds) {
    EXPECT_TRUE(SONAR_SWEEP_FUZZ_bRun(reinterpret_cast<const uint8_t*>(s.bytes.data()), s.bytes.size())) << s.name;
    if (s.name == "turn") {
      EXPECT_TRUE(s_bMSSDeployed);
      EXPECT_EQ(s_s32PPISector.load(), 4 * 23 + 4);  // the last right-face ping, p + n
      int painted = 0;
      for (S32 r = 0; r < 96; r++) painted += s_aPPIColorData[r][10] != 0 ? 1 : 0;
      EXPECT_GT(painted, 80);
    }
  }
}
