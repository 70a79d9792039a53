// The unit's program on a fresh board brought to the simulator: the history task starts,
// publishes its mailbox, serves its settings notices, and the settings it declares reach the
// NVRAM files at once (each value as the little-endian word at 4 x the base-36 value of the
// id's last three characters, its bit set in the status bits).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/types.h"
#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

std::map<std::string, std::string> s_LastItems(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::string ms, id, state, u;
    if (l >> ms >> id >> state >> u) out[id] = state + " " + u;
  }
  return out;
}

U32 s_Index(const char* id) {
  auto digit = [](char c) -> U32 { return c >= '0' && c <= '9' ? static_cast<U32>(c - '0') : static_cast<U32>(c - 'A' + 10); };
  return digit(id[1]) * 36 * 36 + digit(id[2]) * 36 + digit(id[3]);
}

TEST(HistoryUnitRun, TheTaskStartsServesItsSettingsAndSavesThem) {
  const std::string board = TEST_FreshBoard("-historyrun");
  std::ifstream sim(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
  std::stringstream script;
  script << sim.rdbuf();
  script << "wait 15000\nitem TSMG SSTS ICCV YASS\nterm\n";
  const ChildResult r = TEST_RunUnitAfter(board, TEST_SplashTakesKeys(), script.str(), {"TOLVIN_VSYNC_HZ=0"}, 240000);
  ASSERT_FALSE(r.timedOut);
  EXPECT_NE(r.out.find("T_N_HISTORY_vMain: LWP ID "), std::string::npos);
  EXPECT_NE(r.out.find("vHandleNewData: got SSEN, u32SonarElementSelect = "), std::string::npos);
  EXPECT_EQ(r.out.find("T_N_HISTORY_vMain: not in this build"), std::string::npos);
  auto items = s_LastItems(TEST_ReadFile(board + "/host/items.log"));
  EXPECT_EQ(items["TSMG"], "valid 31");
  EXPECT_EQ(items["SSTS"], "valid 15");
  EXPECT_EQ(items["ICCV"], "valid 1");
  EXPECT_EQ(items["YASS"], "valid 0");

  const std::string entries = TEST_ReadFile(board + "/usr/tolvin/nvr_entries.dat");
  const std::string bits = TEST_ReadFile(board + "/usr/tolvin/nvr_statbit.dat");
  struct Want {
    const char* id;
    U32 value;
  } wants[] = {{"SSPL", 3},   {"SSSP", 5}, {"SSSC", 6},  {"SSZB", 25}, {"SSZW", 432}, {"SSWF", 140},
               {"SDSC", 6},   {"SZS2", 30}, {"SZRW", 85}, {"SSRT", 0x3F800000}, {"SSDL", 3}, {"SSTS", 15}};
  for (const Want& w : wants) {
    const U32 n = s_Index(w.id);
    ASSERT_LE(4 * n + 4, entries.size()) << w.id;
    const U32 v = static_cast<U8>(entries[4 * n]) | static_cast<U8>(entries[4 * n + 1]) << 8 |
                  static_cast<U8>(entries[4 * n + 2]) << 16 | static_cast<U32>(static_cast<U8>(entries[4 * n + 3])) << 24;
    EXPECT_EQ(v, w.value) << w.id;
    ASSERT_LT(n / 8, bits.size()) << w.id;
    EXPECT_NE(static_cast<U8>(bits[n / 8]) & (1u << (n % 8)), 0u) << w.id;
  }
}

}  // namespace
