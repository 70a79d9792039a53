// chartshot --info end to end: the chart-info task on the demonstration card, the info key
// played at the marina and 5 km from it, the window printed and drawn over the pane; the
// chart's objects under the cursor come first as sentences. Without a card, the base map's
// vector window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "gfx/raster/color.h"
#include "support/unit_run.h"

namespace {

struct ToolRun {
  int status;
  std::string out, err;
};

std::string Dir(void) {
  const std::string dir = std::filesystem::temp_directory_path() / ("chartshot-info-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

ToolRun Chartshot(const std::string& args) {
  const std::string dir = Dir();
  const std::string out = dir + "/out.txt", err = dir + "/err.txt";
  const std::string command = std::string(CHARTSHOT_BIN) + " " + args + " >" + out + " 2>" + err;
  const int raw = std::system(command.c_str());
  return ToolRun{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, TEST_ReadFile(out), TEST_ReadFile(err)};
}

// The report's lines from "title" on.
std::string InfoPart(const std::string& out) {
  const size_t at = out.find("title ");
  return at == std::string::npos ? std::string() : out.substr(at);
}

class ChartshotInfo : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(Dir()); }
};

TEST_F(ChartshotInfo, TheMarinaListsItsPositionNameAndTelephoneFromTheGuide) {
  const std::string png = Dir() + "/marina.png";
  const ToolRun r =
      Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.7080,-80.2224 --info 25.7083,-80.2224 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(InfoPart(r.out),
            "title Chart Info\n"
            "info 0 0 Latitude: |N 25\u00BA42.498'\n"
            "info 1 0 Longitude: |W 080\u00BA13.344'\n"
            "info 2 0 |Green lateral buoy (can, i.e. cylindrical \n"
            "info 3 1 |shape) \"Tolvin Channel 1\" having \n"
            "info 4 1 |green flashing light with a period of \n"
            "info 5 1 |4 seconds and a range of 3 miles. \n"
            "info 6 1 |Green topmark; shape: cylinder \n"
            "info 7 1 |(can).\n"
            "info 8 0 |Depth area (5-10 m).\n"
            "info 9 0 |\n"
            "info 10 0 |Tolvin Marina\n"
            "info 11 0 |tel: 555 0100\n"
            "graph 0\n")
      << r.out;
  EXPECT_NE(r.err.find("[194]T_CHART_INFO_vMain: LWP ID "), std::string::npos);
  // The box over the pane: 12 lines (the channel buoy 190 m away comes first) are more than the
  // six the box shows, so it is 420 x (192 + 55) with a scroll tab, in the middle of the screen,
  // its outline in colour-table entry 32.
  const TestPng p = TEST_ReadPng(png);
  ASSERT_EQ(p.width, 1024u);
  const COLOR edge = gCOLOR_pcolColorTable[32];
  const U32 x = (1024 - 420) / 2, y = (600 - 247) / 2;
  EXPECT_EQ(p.at(x, y + 95), edge);
  EXPECT_EQ(p.at(x + 419, y + 95), edge);
  EXPECT_EQ(p.at(x + 210, y), edge);
  EXPECT_EQ(p.at(x + 210, y + 246), edge);
  EXPECT_NE(p.at(x + 210, y + 247), edge);
}

TEST_F(ChartshotInfo, TheChannelBuoyIsOneSentenceWithItsLightAndTopmark) {
  const std::string png = Dir() + "/buoy.png";
  const ToolRun r =
      Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.7080,-80.2224 --info 25.7100,-80.2224 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  // The buoy's group of the point layer is one sentence, wrapped as the window wraps it; then
  // the depth area, and the marina 200 m away.
  EXPECT_EQ(InfoPart(r.out),
            "title Chart Info\n"
            "info 0 0 Latitude: |N 25\u00BA42.600'\n"
            "info 1 0 Longitude: |W 080\u00BA13.344'\n"
            "info 2 0 |Green lateral buoy (can, i.e. cylindrical \n"
            "info 3 1 |shape) \"Tolvin Channel 1\" having \n"
            "info 4 1 |green flashing light with a period of \n"
            "info 5 1 |4 seconds and a range of 3 miles. \n"
            "info 6 1 |Green topmark; shape: cylinder \n"
            "info 7 1 |(can).\n"
            "info 8 0 |Depth area (5-10 m).\n"
            "info 9 0 |\n"
            "info 10 0 |Tolvin Marina\n"
            "info 11 0 |tel: 555 0100\n"
            "graph 0\n")
      << r.out;
}

TEST_F(ChartshotInfo, FiveKilometresFromTheMarinaOnlyThePositionIsListed) {
  const std::string png = Dir() + "/away.png";
  const ToolRun r =
      Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.7080,-80.2224 --info 25.7533,-80.2224 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(InfoPart(r.out),
            "title Chart Info\n"
            "info 0 0 Latitude: |N 25\u00BA45.198'\n"
            "info 1 0 Longitude: |W 080\u00BA13.344'\n"
            "info 2 0 |Land area.\n"
            "graph 0\n")
      << r.out;
}

TEST_F(ChartshotInfo, TheHarbourListsItsServicesAndTheSitesWithinTheLimit) {
  const std::string png = Dir() + "/harbour.png";
  const ToolRun r =
      Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.70797,-80.22242 --info 25.7110,-80.2300 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  // The card's ports data: the harbour with its services (Fuel's items one step in), the pier
  // 330 m away; the tide and current stations lie beyond the window's limit.
  EXPECT_EQ(InfoPart(r.out),
            "title Chart Info\n"
            "info 0 0 Latitude: |N 25\u00BA42.660'\n"
            "info 1 0 Longitude: |W 080\u00BA13.800'\n"
            "info 2 0 |Depth area (5-10 m).\n"
            "info 3 0 PORT: |Tolvin Harbour\n"
            "info 4 0 Latitude: |N 25\u00BA42.660'\n"
            "info 5 0 Longitude: |W 080\u00BA13.800'\n"
            "info 6 1 |Fuel\n"
            "info 7 2 |Diesel\n"
            "info 8 2 |Gasoline\n"
            "info 9 1 |Slipway\n"
            "info 10 1 |Repairs\n"
            "info 11 0 POINT OF INTEREST: |Fishing Pier\n"
            "info 12 0 Latitude: |N 25\u00BA42.570'\n"
            "info 13 0 Longitude: |W 080\u00BA13.620'\n"
            "graph 0\n")
      << r.out;
}

// "Nearest Port", "Nearest Tide Station" and "Nearest Current Station" of the "Chart Info" menu
// with the boat at the simulator's start: the cursor moves onto the nearest site of the card's
// ports data and the window lists it (the harbour with its services, the tide gauge, the channel
// current). A card without ports data gives each entry's note instead.
TEST_F(ChartshotInfo, TheNearestSiteOfEachKindIsFoundOrItsNoteShown) {
  const struct {
    const char* kind;
    const char* cursor;
    const char* heading;
  } found[] = {{"port", "cursor 25.71100 -80.23000\n", "info 3 0 PORT: |Tolvin Harbour\ninfo 4 0 Latitude: |N 25\u00BA42.660'\n"},
               {"tide", "cursor 25.70500 -80.21500\n", "info 3 0 TIDE STATION: |Tolvin Tide Gauge\n"},
               {"current", "cursor 25.70000 -80.22501\n", "CURRENT STATION: |\ninfo 5 0   |Tolvin Channel Current\n"}};
  for (const auto& c : found) {
    SCOPED_TRACE(c.kind);
    const ToolRun r = Chartshot(std::string("--card0 ") + DEMO_CARD + " --at 25.70797,-80.22242 --nearest " + c.kind +
                                " " + Dir() + "/nearest.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("note "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.cursor), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("title Chart Info\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.heading), std::string::npos) << r.out;
  }
  // The same map with land and a depth area, and no ports data.
  const std::string card = Dir() + "/noports";
  std::filesystem::create_directories(card + "/VENDOR/CHARTS");
  {
    std::ofstream desc(Dir() + "/noports.txt");
    desc << "map -80.60 25.40 -79.85 26.00 41747 36861\n"
            "layer 38 unit=m limits=50,100\n"
            "area DEPARE 0 15 DRVAL1=5 DRVAL2=10 25.40,-80.60 25.40,-79.85 25.72,-79.85 25.72,-80.60\n"
            "layer 62\n"
            "area LNDARE 0 15 25.72,-80.60 25.72,-79.85 26.00,-79.85 26.00,-80.60\n";
  }
  const std::string make = std::string(CHARTGEN_BIN) + " " + Dir() + "/noports.txt " + card + "/VENDOR/CHARTS/BARE.NV2";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const struct {
    const char* kind;
    const char* note;
  } notes[] = {{"port", "note No Port information is available in this chart\n"},
               {"tide", "note No Tide Station information is available in this chart\n"},
               {"current", "note No Current Station information is available in this chart\n"}};
  for (const auto& c : notes) {
    SCOPED_TRACE(c.kind);
    const ToolRun r =
        Chartshot("--card0 " + card + " --at 25.70797,-80.22242 --nearest " + c.kind + " " + Dir() + "/none.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(InfoPart(r.out), "") << r.out;
    EXPECT_NE(r.out.find(c.note), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cursor "), std::string::npos) << r.out;
  }
}

// "H:MM AM|PM" of a UT_TIMEOFS integer HHMMSS of the day.
std::string Clock(long hhmmss) {
  const long h = hhmmss / 10000, m = hhmmss / 100 % 100;
  return std::to_string(h % 12 == 0 ? 12 : h % 12) + ":" + (m < 10 ? "0" : "") + std::to_string(m) +
         (h < 12 ? " AM" : " PM");
}

TEST_F(ChartshotInfo, TheTideAndCurrentStationsListTheDaysEventsOfTheTablesWithTheirGraph) {
  // The simulator's date, 14 June 2008, in 12-hour times; each station's day as tidecalc reads it
  // from the same card.
  struct Case {
    const char* at;
    const char* code;
    const char* command;
    const char* heading;
  };
  const Case cases[] = {{"25.7050,-80.2150", "3", "daily", "info 3 0 TIDE STATION: |Tolvin Tide Gauge\n"},
                        // The channel current lies near the 10 m contour, listed before it.
                        {"25.7000,-80.2250", "4", "dailycurrents", "info 3 0 |Depth contour (10 m).\n"
                                                                   "info 4 0 CURRENT STATION: |\n"
                                                                   "info 5 0   |Tolvin Channel Current\n"},
                        // The Admiralty standard port and the tidal stream over the bar.
                        {"25.7160,-80.2380", "5", "daily", "info 3 0 TIDE STATION: |Tolvin Quay\n"},
                        {"25.6980,-80.2320", "6", "dailycurrents", "info 3 0 CURRENT STATION: |Tolvin Bar Stream\n"}};
  const char* const tideLabels[2] = {"High Tide: |", "Low Tide: |"};
  const char* const currentLabels[4] = {"Max Flood:|", "Max Ebb:|", "Slack Before Flood:|", "Slack Before Ebb:|"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ToolRun r = Chartshot(std::string("--card0 ") + DEMO_CARD +
                                " --at 25.70797,-80.22242 --item IDTM=1213461000 --item SITF=1 --info " + c.at + " " +
                                Dir() + "/station.png");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string window = InfoPart(r.out);
    EXPECT_NE(window.find(c.heading), std::string::npos) << window;
    EXPECT_NE(window.find("graph 1\n"), std::string::npos) << window;
    const std::string table = Dir() + "/day.txt";
    const std::string command = std::string(TIDECALC_BIN) + " port " + DEMO_CARD + "/VENDOR/CHARTS/DEMO.NV2 " + c.code +
                                " " + c.command + " 140608 >" + table;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::istringstream in(TEST_ReadFile(table));
    std::string word;
    int listed = 0;
    while (in >> word) {
      if (word == "daily") {
        in >> word;
        continue;
      }
      int type = 0;
      long time = 0;
      double a = 0, b = 0;
      in >> type >> time >> a;
      if (word == "current") in >> b;
      const bool tide = word == "tide";
      if (time >= 240000 || type > (tide ? 1 : 3)) continue;   // another day, or no event
      // The line: its label, its time, and for a tide its height in metres (the tool's unit).
      std::string line = std::string(tide ? tideLabels[type] : currentLabels[type]) + Clock(time);
      if (tide) {
        char h[16];
        std::snprintf(h, sizeof h, " %.2f", a);
        line += h;
      }
      EXPECT_NE(window.find(line), std::string::npos) << line << "\n" << window;
      listed++;
    }
    EXPECT_GE(listed, 4);
  }
}

}  // namespace

namespace {

// Without a card, with the hand-made bay of the base map (assets/basemap/basemap.txt: buoys and
// soundings, which the real base map has not) and the world chart in the flash: the vector
// window of the base map at a channel buoy (its icon beside its position, then its attributes), at a spot
// sounding (its depth in the settings' unit, feet) and on open water farther than the query's
// 25 pixels from every object (the cursor's entry alone). The objects' positions are those of
// the base map's finest tiles; the cursor's entry always carries the cursor icon (21 x 21).
TEST_F(ChartshotInfo, TheBaseMapListsTheObjectUnderTheCursorInTheVectorWindow) {
  const struct {
    const char* at;
    const char* items;
    const char* want;
  } cases[] = {
      {"25.7085,-80.25", "",
       "title Chart Info\n"
       "info 0 0 Latitude: |N 25\u00BA42.510'\n"
       "info 1 0 Longitude: |W 080\u00BA15.000'\n"
       "info 2 0 Latitude: |N 25\u00BA42.510'\n"
       "info 3 0 Longitude: |W 080\u00BA15.001'\n"
       "info 4 0 |name: G 1\n"
       "info 5 0 |colour: 10\n"
       "icon 0 21 21\n"
       "icon 1 7 7\n"
       "graph 0\n"},
      {"25.705,-80.23", " --item YUDP=11",
       "title Chart Info\n"
       "info 0 0 Latitude: |N 25\u00BA42.300'\n"
       "info 1 0 Longitude: |W 080\u00BA13.800'\n"
       "info 2 0 Latitude: |N 25\u00BA42.300'\n"
       "info 3 0 Longitude: |W 080\u00BA13.800'\n"
       "info 4 0 |Depth: 24.6ft\n"
       "icon 0 21 21\n"
       "graph 0\n"},
      {"25.60,-80.30", "",
       "title Chart Info\n"
       "info 0 0 Latitude: |N 25\u00BA36.000'\n"
       "info 1 0 Longitude: |W 080\u00BA18.000'\n"
       "icon 0 21 21\n"
       "graph 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const std::string png = Dir() + "/basemap.png";
    const ToolRun r = Chartshot(std::string("--flash ") + BASEMAP_DIR + " --at 25.708,-80.222" + c.items + " --info " + c.at +
                                " " + png);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("render main 0x80000000 complete 1 scale 17 "), std::string::npos) << r.out;
    EXPECT_EQ(InfoPart(r.out), c.want) << r.out;
  }
}

// The built-in base map itself (the world's shorelines, nameless water and land): the vector
// window beside the simulator's start, in Biscayne Bay, lists the cursor's entry alone.
TEST_F(ChartshotInfo, TheRealBaseMapListsTheCursorsPosition) {
  const std::string png = Dir() + "/real.png";
  const ToolRun r = Chartshot(std::string("--flash ") + REAL_BASEMAP_DIR + " --at 25.708,-80.222 --info 25.708,-80.215 " + png);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("render main 0x80000000 complete 1 scale 17 "), std::string::npos) << r.out;
  EXPECT_EQ(InfoPart(r.out),
            "title Chart Info\n"
            "info 0 0 Latitude: |N 25\u00BA42.480'\n"
            "info 1 0 Longitude: |W 080\u00BA12.900'\n"
            "icon 0 21 21\n"
            "graph 0\n")
      << r.out;
}

}  // namespace
