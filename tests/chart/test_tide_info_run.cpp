// The running unit with the demonstration card in the simulator: the cursor is moved from beside
// the boat onto one of the card's tide stations (the harmonic gauge; the Admiralty quay) and INFO
// opens the chart-information window, which lists the station ("TIDE STATION: |..."), its
// position and the day's high and low waters of the simulator's date, and draws the 25-hour tide
// graph; EXIT closes it. The window's lines are read through the host verb "chartinfo". Every step waits for its condition on the unit's
// log, its item log or the verb's file, within the run's deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/unit_run.h"
#include "support/unit_session.h"

namespace fs = std::filesystem;

namespace {

// The lines of the window's report that begin with "info " and hold text.
std::vector<std::string> InfoLines(const std::string& report) {
  std::vector<std::string> out;
  for (const std::string& l : TEST_Lines(report))
    if (l.rfind("info ", 0) == 0) out.push_back(l);
  return out;
}

// A tide station of the card: where it lies, its window's heading and position lines.
struct Station {
  const char* board;
  double lat, lon;
  const char* heading;
  const char* latitude;
  const char* longitude;
};

void InfoAtTheStation(const Station& st) {
  const std::string board = TEST_FreshBoard(st.board);
  const std::string fifo = board + "/host/ctl";
  const auto write = [&](const std::string& text) {
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
  };
  const double kLat = st.lat, kLon = st.lon;
  // The window's report on request, one at a time: the next is asked for once the last was read.
  int reports = 0;
  bool pending = false;
  auto lastAsk = std::chrono::steady_clock::now();
  const auto reportName = [&](int i) { return board + "/window" + std::to_string(i) + ".txt"; };
  auto latestReport = [&](std::string* pText) {
    const auto now = std::chrono::steady_clock::now();
    if (pending && fs::exists(reportName(reports - 1))) {
      *pText = TEST_ReadFile(reportName(reports - 1));
      pending = false;
      return true;
    }
    const bool due = pending ? now - lastAsk > std::chrono::seconds(3) : now - lastAsk > std::chrono::milliseconds(300);
    if (due && write("chartinfo " + reportName(reports) + "\n")) {
      reports++;
      pending = true;
      lastAsk = now;
    }
    return false;
  };
  auto lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto query = [&](const std::string& q) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastQuery >= std::chrono::milliseconds(500) && write(q)) lastQuery = now;
  };
  bool moving = false;
  double movedFrom[2] = {0, 0};
  int presses = 0;
  int east = -1, south = -1;   // the ways to the station, once the cursor's position is known
  std::string shown;   // the open window's report
  bool closed = false;
  struct Step {
    std::string name;
    std::function<bool(const std::string& log)> done;  // sends the step's keys when it holds
  };
  std::vector<Step> steps = {
      {"splash", [&](const std::string& log) {
         for (const std::string& t : TEST_SplashTakesKeys())
           if (log.find(t) == std::string::npos) return false;
         return write(TEST_SimulatorStartScript() + "sd insert 0 " + DEMO_CARD + "\n");
       }},
      {"card", [&](const std::string& log) {
         // The chart views exist once the GPS is detected: chosen earlier, the view task would
         // replace the chart view with another.
         if (log.find("update CSL0 0, CSL1 -1") == std::string::npos || log.find("run state 4") == std::string::npos ||
             log.find("T_NAV_vHandleGPSDetected: GPS detected") == std::string::npos)
           return false;
         return write("view 40\n");
       }},
      {"chart view", [&](const std::string&) {
         const auto items = TEST_LastItems(board);
         if (items.count("CVEW") == 0 || items.at("CVEW") != 40 || items.count("ICPM") == 0 || items.at("ICPM") == 0) {
           // The start may still put its own view (53 on a fresh board, once the sonar views
           // register) in place of the one chosen: the chart view is chosen again until it holds.
           const bool replaced = items.count("CVEW") != 0 && items.at("CVEW") != 40;
           query(replaced ? "view 40\nitem CVEW ICPM\n" : "item CVEW ICPM\n");
           return false;
         }
         return write("key tap RIGHT\n");
       }},
      {"cursor active", [&](const std::string&) {
         const auto items = TEST_LastItems(board);
         if (items.count("ICAC") == 0 || items.at("ICAC") != 1) {
           query("item ICAC\n");
           return false;
         }
         return true;
       }},
      // Across to the station's longitude, then up or down to its latitude (each way until the
      // cursor passed it); each press waits until the cursor's position moved (asked again every
      // half second).
      {"cursor on the station", [&](const std::string&) {
         const auto floats = TEST_LastFloats(board);
         if (floats.count("ICTD") == 0 || floats.count("ICND") == 0) {
           query("item ICTD ICND\n");
           return false;
         }
         const double lat = floats.at("ICTD"), lon = floats.at("ICND");
         if (moving) {
           if (lat == movedFrom[0] && lon == movedFrom[1]) {
             query("item ICTD ICND\n");
             return false;
           }
           moving = false;
         }
         if (east < 0) {
           east = lon < kLon ? 1 : 0;
           south = lat > kLat ? 1 : 0;
         }
         const bool across = east == 1 ? lon < kLon : lon > kLon;
         const bool along = south == 1 ? lat > kLat : lat < kLat;
         const char* key = across ? (east == 1 ? "RIGHT" : "LEFT") : along ? (south == 1 ? "DOWN" : "UP") : nullptr;
         if (key == nullptr) return write("key tap INFO\n");
         if (++presses > 400) return false;   // stuck: the run's deadline reports it
         movedFrom[0] = lat;
         movedFrom[1] = lon;
         moving = write(std::string("key tap ") + key + "\nitem ICTD ICND\n");
         return false;
       }},
      // The window opens retrieving; its lines and graph come once the stations are read.
      {"window with the gauge", [&](const std::string&) {
         std::string report;
         if (!latestReport(&report)) return false;
         if (report.rfind("window open\n", 0) != 0 || report.find("graph 1\n") == std::string::npos) return false;
         shown = report;
         return write("key tap EXIT\n");
       }},
      {"window closed", [&](const std::string&) {
         std::string report;
         if (!latestReport(&report) || report != "window closed\n") return false;
         closed = true;
         return write("term\n");
       }},
  };
  size_t next = 0;
  auto feed = [&](const std::string& log) {
    if (next < steps.size() && steps[next].done(log)) ++next;
    return false;
  };
  const std::vector<std::string> env = {"TOLVIN_BOARD=" + board, "TOLVIN_VSYNC_HZ=0"};
  ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, env, feed, 0, 240000);
  ASSERT_EQ(next, steps.size()) << "stuck at: " << (next < steps.size() ? steps[next].name : "") << "\n"
                                << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(closed);
  // The gauge's lines: its name, its position, then two high and two low waters of the day, each
  // with a time and a height (the simulator's clock stands on 14 June 2008).
  const std::vector<std::string> lines = InfoLines(shown);
  size_t station = lines.size();
  for (size_t i = 0; i < lines.size(); i++)
    if (lines[i].find(st.heading) != std::string::npos) station = i;
  ASSERT_LT(station + 6, lines.size()) << shown;
  EXPECT_NE(lines[station + 1].find(st.latitude), std::string::npos) << shown;
  EXPECT_NE(lines[station + 2].find(st.longitude), std::string::npos) << shown;
  int highs = 0, lows = 0;
  for (size_t i = station + 3; i < lines.size() && i < station + 8; i++) {
    const bool high = lines[i].find("High Tide: |") != std::string::npos;
    const bool low = lines[i].find("Low Tide: |") != std::string::npos;
    if (!high && !low) break;
    highs += high ? 1 : 0;
    lows += low ? 1 : 0;
    // "H:MM AM|PM" and a height.
    const std::string value = lines[i].substr(lines[i].find('|') + 1);
    EXPECT_TRUE(value.find(" AM ") != std::string::npos || value.find(" PM ") != std::string::npos) << lines[i];
    EXPECT_EQ(value.find("---"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(highs, 2) << shown;
  EXPECT_EQ(lows, 2) << shown;
}

TEST(TideInfoRun, InfoAtTheTideGaugeListsItsHighAndLowWatersAndDrawsTheGraph) {
  InfoAtTheStation({"-tideinfo", 25.7050, -80.2150, "TIDE STATION: |Tolvin Tide Gauge", "Latitude: |N 25\u00BA42.300'",
                    "Longitude: |W 080\u00BA12.900'"});
}

// The Admiralty standard port west of the harbour, predicted by the Admiralty method.
TEST(TideInfoRun, InfoAtTheAdmiraltyQuayListsItsHighAndLowWatersAndDrawsTheGraph) {
  InfoAtTheStation({"-quayinfo", 25.7160, -80.2380, "TIDE STATION: |Tolvin Quay", "Latitude: |N 25\u00BA42.960'",
                    "Longitude: |W 080\u00BA14.280'"});
}

}  // namespace
