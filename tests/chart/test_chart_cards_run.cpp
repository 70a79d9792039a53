// The running unit with the demonstration card, brought to the simulator the way a person
// would (MENU during the splash, "Simulator", EXIT on the disclaimer and the quick set-up): the
// card goes into slot 0 beside a chart cut short, is typed as a vendor card and set up (the
// damaged chart dropped), and is taken out again. Observed through the unit's log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/chart_card_seeds.h"
#include "support/unit_run.h"

namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(ChartCardsRun, TheDemonstrationCardIsTypedSetUpAndTakenOut) {
  const std::string board = TEST_FreshBoard("-chartcards");
  const fs::path card = board + "-card0";
  fs::remove_all(card);
  fs::create_directories(card / "VENDOR" / "CHARTS");
  for (const char* name : {"DEMO.NV2", "DEMO.PSG"}) {
    fs::copy_file(fs::path(DEMO_CARD) / "VENDOR" / "CHARTS" / name, card / "VENDOR" / "CHARTS" / name);
  }
  const std::vector<U8> cut = TEST_ChartDemoCardFile(TRUE);
  std::ofstream(card / "VENDOR" / "CHARTS" / "BAD.NV2", std::ios::binary)
      .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  // Nobody rebuilds the layer list yet, so every set-up waits 5 s for "CSLR"; the waits leave
  // room for two set-ups per card change on a loaded machine.
  std::ostringstream script;
  // The simulator through the shared start script, which waits for what the unit shows.
  script << TEST_SimulatorStartScript()
         << "sd insert 0 " << card.string() << "\nwait 20000\n"
         << "sd remove 0\nwait 15000\n"
         << "term\n";
  ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {"TOLVIN_VSYNC_HZ=0"}, 150000);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::string& log = r.out;
  const size_t inserted = log.find("update CSL0 0, CSL1 -1");
  ASSERT_NE(inserted, std::string::npos) << log;
  EXPECT_NE(log.find("CSL0 0, CSL1 -1", inserted + 10), std::string::npos) << log;
  EXPECT_GE(Count(log, "BAD.NV2 dropped after read error"), 1u) << log;
  const size_t removed = log.find("update CSL0 -1, CSL1 -1", inserted);
  EXPECT_NE(removed, std::string::npos) << log;
  fs::remove_all(card);
}

}  // namespace
