// The running unit in its normal run with a GPS on its internal port (aistalk plays only the own
// boat): a writable card inserted in slot 0 becomes the live chart's save location, the only one
// "Save Location" then offers. The card holds two community tile archives (one in its root, one
// in "zrdata/") and a blank charting card's files; choosing it unpacks the archives into
// "zrsocial/" and removes them, moves the internal point log onto the card, and the "Soundmesh"
// menus gain "Soundmesh Layer", "Sharewell Data Borders" and "Shoreline Reference".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/livemap_cards.h"
#include "support/livemap_fixture.h"
#include "support/livemap_run.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPhaseMs = 300000;
// The own boat of the GPS talker, inside the area of the internal log.
constexpr double kLat = 57.85, kLon = 11.55;

void s_vWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> s_Read(const std::string& path) {
  const std::string text = TEST_ReadFile(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The registry rows of the menu dump as (kind, menu, title), and its active line.
struct MenuRows {
  std::vector<std::vector<std::string>> rows;
  std::string active;
  bool Has(const std::string& kind, const std::string& menu, const std::string& title) const {
    for (const std::vector<std::string>& f : rows)
      if (f.size() >= 6 && f[0] == kind && f[1] == menu && f[5] == title) return true;
    return false;
  }
};

MenuRows s_Dump(TestUnit& unit, int* pN) {
  // At most two dumps a second: the conditions awaited come from the unit's tasks, not the test.
  if (*pN > 0) unit.Control("wait 500");
  const std::string path = unit.board + "/menu" + std::to_string((*pN)++) + ".txt";
  MenuRows m;
  if (!unit.Control("menu dump " + path)) return m;
  if (!TEST_WaitFor([&] { return fs::exists(path); }, 30000)) return m;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("active\t", 0) == 0) m.active = l;
    else m.rows.push_back(TEST_TabFields(l));
  }
  return m;
}

TEST(LivemapCardRun, ACardChosenAsSaveLocationTakesInItsArchivesAndTheInternalLogs) {
  const std::string board = TEST_FreshBoard("-livemap-card");
  const std::string card = board + ".card0";
  fs::remove_all(card);

  // The card: an archive in the root and one in "zrdata/", a tile of the second's name already
  // unpacked (older, to be replaced), and a blank charting card.
  const LiveBytes tileA = LIVE_SocialTile({{100, 200, 350}, {30000, 40000, 720}}, 0.01f);
  const LiveBytes tileB = LIVE_SocialTile({{5, 6, 1200}}, 0.01f);
  const std::string nameA = LIVE_SocialTileName(0x8A3B, 0x4F21), nameB = LIVE_SocialTileName(0x8A3C, 0x4F21);
  s_vWrite(card + "/zrs1abcd.zip", LIVE_Zip({{nameA, tileA, 8}}));
  s_vWrite(card + "/zrdata/ZRS2ABCD.ZIP", LIVE_Zip({{nameB, tileB, 0}}));
  s_vWrite(card + "/zrsocial/" + nameB, LIVE_SocialTile({{1, 1, 100}}, 0.01f));
  LIVE_WriteBlankCard(card, LiveBlankCard{});

  // One dated log of an earlier day in internal memory, around the own boat.
  std::vector<LivePoint> points;
  for (int i = 0; i < 20; i++) points.push_back({kLat + i * 1e-5, kLon + i * 1e-5, 3.0f + 0.1f * i, 1000u * i, -1, -1});
  const std::vector<U8> log = LIVE_MakeLog(11, 1720000000, points);
  s_vWrite(board + "/usr/tolvin/zrdata/24071500.zru", log);

  TestUnit unit(board, {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"}, {}, 900000);
  ASSERT_TRUE(unit.WaitForControl());
  // The GPS talks once the run state took the serial ports.
  ASSERT_TRUE(unit.Control("await log 300000 run state 3"));
  const TestItem state = unit.Item("CCST", kPhaseMs);
  ASSERT_TRUE(state.valid && state.u32 == 3) << state.text << "\n" << unit.Tail();
  const LiveGps gps{LIVE_StartGps(board, kLat, kLon)};
  ASSERT_GT(gps.pid, 0);
  ASSERT_TRUE(unit.Control("await log 300000 GPS detected, navigation menus registered"));
  const TestItem lat = unit.Item("ILTD", kPhaseMs);
  ASSERT_TRUE(lat.valid) << lat.text << "\n" << unit.Tail();
  EXPECT_NEAR(lat.f, kLat, 1e-3);

  // Before the card: internal memory, no community rows, no shoreline row.
  int dumps = 0;
  MenuRows before;
  EXPECT_TRUE(TEST_WaitFor("Save Location under Soundmesh", [&] {
    before = s_Dump(unit, &dumps);
    return before.Has("sub", "Soundmesh", "Save Location");
  }, kPhaseMs));
  EXPECT_FALSE(before.Has("sub", "Soundmesh", "Soundmesh Layer"));
  EXPECT_FALSE(before.Has("sub", "Soundmesh Options", "Sharewell Data Borders"));
  EXPECT_FALSE(before.Has("sub", "Soundmesh Options", "Shoreline Reference"));

  ASSERT_TRUE(unit.Control("sd insert 0 " + card + " free=2000000"));
  ASSERT_TRUE(unit.Control("await log 300000 SACS triggered (0)"));
  ASSERT_TRUE(unit.Control("await log 300000 new path = /mnt/mmc0/zrdata"));
  const TestItem location = unit.Item("SACS", kPhaseMs);
  EXPECT_TRUE(location.valid && location.u32 == 0) << location.text;

  MenuRows after;
  EXPECT_TRUE(TEST_WaitFor("the community and shoreline rows", [&] {
    after = s_Dump(unit, &dumps);
    return after.Has("sub", "Soundmesh", "Soundmesh Layer") &&
           after.Has("sub", "Soundmesh Options", "Sharewell Data Borders") &&
           after.Has("sub", "Soundmesh Options", "Shoreline Reference");
  }, kPhaseMs));

  // The card now: the tiles unpacked byte for byte (the older one replaced), both archives gone,
  // the internal log on the card under its own name and gone from internal memory.
  EXPECT_TRUE(TEST_WaitFor("the log moved onto the card", [&] {
    return !fs::exists(board + "/usr/tolvin/zrdata/24071500.zru") && fs::exists(card + "/zrdata/24071500.zru");
  }, kPhaseMs));
  EXPECT_EQ(s_Read(card + "/zrdata/24071500.zru"), log);
  EXPECT_EQ(s_Read(card + "/zrsocial/" + nameA), tileA);
  EXPECT_EQ(s_Read(card + "/zrsocial/" + nameB), tileB);
  EXPECT_FALSE(fs::exists(card + "/zrs1abcd.zip"));
  EXPECT_FALSE(fs::exists(card + "/zrdata/ZRS2ABCD.ZIP"));

  EXPECT_EQ(unit.Stop(), 2) << TEST_Ending(unit.Result());
}

}  // namespace
