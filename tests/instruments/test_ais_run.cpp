// The running unit with an AIS receiver: aistalk plays the demonstration scene on the external
// port (host/ttyO3) and the own boat's RMC and GGA on the internal one (host/ttyO1). The first
// AIS sentence brings the AIS menu; "Tracking Target" is switched on with the keys, each key
// chosen from the "menu dump" verb's "active" line; then the "ais" verb lists the scene's
// vessels with their static data, positions and courses as sent, and collision values.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// The value of key=... in a target line ("" when absent); quoted values without their quotes.
std::string s_field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return "";
  const size_t start = at + key.size() + 2;
  if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
  return line.substr(start, line.find(' ', start) - start);
}

// The target lines of an "ais" verb file by MMSI, and its "pool N" line.
std::map<unsigned, std::string> s_targets(const std::string& text, std::string* pPool) {
  std::map<unsigned, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("pool ", 0) == 0) *pPool = line;
    if (line.rfind("target ", 0) == 0) out[static_cast<unsigned>(std::stoul(s_field(line, "mmsi")))] = line;
  }
  return out;
}

std::string s_toolsDir() {
  const std::string unit = TEST_UnitBinary();
  const size_t slash = unit.rfind('/');
  return (slash == std::string::npos ? std::string(".") : unit.substr(0, slash)) + "/tools/";
}

struct SceneVessel {
  unsigned mmsi;
  double lat, lon, cog;
  const char* name;
  const char* call;
  const char* flag;
};

const SceneVessel kScene[] = {
    {366123456, 25.708, -80.1665, 270, "GULF STREAM", "WDC1234", "USA"},
    {244650123, 25.760, -80.180, 180, "NOORDZEE", "PD1234", "Netherlands"},
    {209000001, 25.650, -80.250, 0, "AGIOS NIKOLAOS", "5BCD2", "Cyprus"},
    {235012345, 25.740, -80.300, 0, "LADY ANNE", "MABC3", "United Kingdom"},
    {338000001, 25.690, -80.200, 300, "SEA SPRAY", "WDE5678", "USA"},
    {316001234, 25.720, -80.150, 200, "NORTHERN LIGHT", "CFN4321", "Canada"},
    {538004567, 25.800, -80.100, 240, "PACIFIC TRADER", "V7AB9", "Marshall Is"},
    {636012345, 25.620, -80.120, 200, "MONROVIA STAR", "A8CD4", "Liberia"},
};

// Every vessel of the scene in the pool with its name and call sign (its static data decoded).
bool s_bAllNamed(const std::string& text) {
  std::string pool;
  const std::map<unsigned, std::string> targets = s_targets(text, &pool);
  for (const SceneVessel& v : kScene) {
    const auto it = targets.find(v.mmsi);
    if (it == targets.end() || s_field(it->second, "name").empty() || s_field(it->second, "call").empty()) return false;
  }
  return true;
}

// The last float value of item ID in an "item" verb log, and whether it was valid there.
bool s_bLastFloat(const std::string& items, const std::string& id, double* pValue) {
  std::istringstream in(items);
  bool bFound = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream one(line);
    std::string ms, name, state, bits;
    double value = 0.0;
    if (one >> ms >> name >> state >> bits >> value && name == id) {
      bFound = state == "valid";
      *pValue = value;
    }
  }
  return bFound;
}

// The own boat as the scene sails it: "ISOG" (metres per second) 6 knots, "IHDG" east.
bool s_bOwnBoatSettled(const std::string& items) {
  double sog = 0.0, heading = 0.0;
  return s_bLastFloat(items, "ISOG", &sog) && std::fabs(sog / 0.514444 - 6.0) < 0.05 &&
         s_bLastFloat(items, "IHDG", &heading) && std::fabs(heading - 90.0) < 1.0;
}

// The latest receive time (seconds) of the targets of an "ais" verb file.
long long s_lastReceived(const std::string& text) {
  std::string pool;
  long long last = 0;
  for (const auto& [mmsi, line] : s_targets(text, &pool)) {
    const std::string time = s_field(line, "time");
    if (!time.empty()) last = std::max(last, std::stoll(time));
  }
  return last;
}

TEST(AisRun, DemoSceneDecodedOnceTrackingIsSwitchedOnByTheKeys) {
  const std::string board = TEST_FreshBoard("-ais-run");
  const std::string dump = board + "/menus.txt";
  const std::string pool = board + "/ais.txt";
  const std::string snap = board + "/ais-menu.png";
  const std::string scene = std::string(TOLVIN_SOURCE_DIR) + "/assets/ais/demo.scene";
  enum { START, WAIT_MENU, WALK, CLOSE, POOL, DONE } phase = START;
  pid_t talker = -1;
  std::string previous, poolText;
  int steps = 0, unchanged = 0;
  long long settledAt = 0;  // the clock (IDTM) when the own boat's items were first seen settled
  // How long the unit may take to parse the first AIS sentence, and to hear every vessel's
  // static data once tracking is on (it comes every sixth second).
  const auto kPatience = std::chrono::seconds(120);
  auto since = std::chrono::steady_clock::now();
  std::vector<std::string> walk;
  auto take = [](const std::string& path) {
    std::string text = TEST_ReadFile(path);
    if (!text.empty()) unlink(path.c_str());
    return text;
  };
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START: {
        // The receiver speaks once the run state has taken the external port for the NMEA task.
        if (out.find("T_STARTUP_vStartSystem: run state 3") == std::string::npos) return "";
        if (access((board + "/host/ttyO3").c_str(), F_OK) != 0 || access((board + "/host/ttyO1").c_str(), F_OK) != 0)
          return "";
        const std::string tool = s_toolsDir() + "aistalk";
        const std::string port = board + "/host/ttyO3", gps = board + "/host/ttyO1";
        talker = fork();
        if (talker == 0) {
          const int devnull = open("/dev/null", O_WRONLY);
          if (devnull >= 0) dup2(devnull, 1);
          execl(tool.c_str(), tool.c_str(), "--port", port.c_str(), "--gps", gps.c_str(), "--seconds", "900",
                scene.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        }
        phase = WAIT_MENU;
        since = std::chrono::steady_clock::now();
        return "menu dump " + dump + "\n";
      }
      case WAIT_MENU: {
        // The AIS menu is registered by the first AIS sentence the unit parses.
        const std::string text = take(dump);
        if (text.empty()) return "";
        if (std::chrono::steady_clock::now() - since > kPatience) {
          phase = DONE;
          return "term\n";
        }
        if (text.find("\tsub_menu\t-\tAIS\n") == std::string::npos) return "menu dump " + dump + "\n";
        phase = WALK;
        return "key tap MENU\nmenu dump " + dump + "\n";
      }
      case WALK: {
        const std::string active = TEST_LastLine(take(dump));
        if (active.empty()) return "";
        if (++steps > 150) {
          phase = DONE;
          return "term\n";
        }
        // A key the menu has not handled yet leaves the line as it was: look again a few times
        // before the same key goes again.
        if (active == previous && ++unchanged < 4) return "menu dump " + dump + "\n";
        unchanged = 0;
        previous = active;
        walk.push_back(active);
        const std::vector<std::string> f = TEST_TabFields(active);
        std::string key;
        if (f.size() < 2 || f[1] == "none" || f[1] == "hot") key = "MENU";
        else if (f.size() < 5) key = "EXIT";
        else if (f[1] == "main" && f[2] != "Accessories") key = f[3] == "-" ? "RIGHT" : "UP";
        else if (f[1] == "main") key = f[3] == "AIS" ? "RIGHT" : "DOWN";
        else if (f[1] != "sub" || f[2] != "AIS") key = "EXIT";
        else if (f[3] != "Tracking Target") key = "DOWN";
        else if (f[4] != "On") key = "RIGHT";
        else {
          phase = CLOSE;
          return "await item SAIS = 1 30000\nitem SAIS\nsnap " + snap + "\nkey tap EXIT\nmenu dump " + dump + "\n";
        }
        return "key tap " + key + "\nmenu dump " + dump + "\n";
      }
      case CLOSE: {
        const std::string active = TEST_LastLine(take(dump));
        if (active.empty()) return "";
        if (active == "active\tnone" || ++steps > 150) {
          phase = POOL;
          since = std::chrono::steady_clock::now();
          return "item ISOG IHDG IDTM\nais " + pool + "\n";
        }
        return "key tap EXIT\nmenu dump " + dump + "\n";
      }
      case POOL: {
        // Static data comes every sixth second: the pool is looked at until every vessel has
        // its name and call sign. The own speed is the mean of the last ten RMC speeds, so it
        // reaches the scene's 6 knots only at the tenth fix: the collision values count once
        // the own boat's items show 6 knots east and a position report was decoded in a later
        // second than the one they were seen in (every report computes them all again).
        const std::string text = take(pool);
        if (text.empty()) return "";
        poolText = text;
        const std::string items = TEST_ReadFile(board + "/host/items.log");
        const std::vector<long long> clock = TEST_ItemValues(items, "IDTM");
        if (settledAt == 0 && s_bOwnBoatSettled(items) && !clock.empty()) settledAt = clock.back();
        const bool bReady = s_bAllNamed(text) && settledAt != 0 && s_lastReceived(text) > settledAt;
        if (!bReady && std::chrono::steady_clock::now() - since < kPatience) {
          return "item ISOG IHDG IDTM\nais " + pool + "\n";
        }
        phase = DONE;
        return "item SAIS ILTD ILND IDTM\nterm\n";
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary(), "fake_transducer", "nodisclaimer"},
                                             {"TOLVIN_BOARD=" + board},
                                             [&, pending = std::string()](const std::string& out) mutable {
                                               if (pending.empty()) pending = next(out);
                                               if (pending.empty()) return false;
                                               const int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                                               if (fd < 0) return false;
                                               const ssize_t n = write(fd, pending.data(), pending.size());
                                               close(fd);
                                               if (n > 0) pending.erase(0, static_cast<size_t>(n));
                                               return false;
                                             },
                                             0, 240000);
  if (talker > 0) {
    kill(talker, SIGTERM);
    waitpid(talker, nullptr, 0);
  }
  std::ofstream(pool) << poolText;  // the last listing stays in the board folder to be read
  std::string path;
  for (const std::string& a : walk) path += a + "\n";
  ASSERT_EQ(phase, DONE) << path << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  EXPECT_NE(r.out.find("T_STARTUP_vStartSystem: run state 3"), std::string::npos);

  // "Tracking Target" reached and set through the keys, the item written.
  const std::vector<long long> sais = TEST_ItemValues(TEST_ReadFile(board + "/host/items.log"), "SAIS");
  ASSERT_FALSE(sais.empty()) << path;
  EXPECT_EQ(sais.back(), 1) << path;
  EXPECT_EQ(access(snap.c_str(), F_OK), 0) << snap;

  // The pool: the eight vessels in MMSI order, each with its static data, flag state, course as
  // sent and its position near where the scene started it (the vessels move at up to 15 knots
  // for as long as the run lasts).
  std::string poolLine;
  const std::map<unsigned, std::string> targets = s_targets(poolText, &poolLine);
  ASSERT_EQ(poolLine, "pool 8") << poolText;
  unsigned last = 0;
  {
    std::istringstream in(poolText);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("target ", 0) != 0) continue;
      const unsigned mmsi = static_cast<unsigned>(std::stoul(s_field(line, "mmsi")));
      EXPECT_LT(last, mmsi) << poolText;
      last = mmsi;
    }
  }
  for (const SceneVessel& v : kScene) {
    const auto it = targets.find(v.mmsi);
    ASSERT_NE(it, targets.end()) << v.mmsi << "\n" << poolText;
    const std::string& line = it->second;
    EXPECT_EQ(s_field(line, "flag"), v.flag) << line;
    EXPECT_EQ(s_field(line, "name"), v.name) << line;
    EXPECT_EQ(s_field(line, "call"), v.call) << line;
    EXPECT_DOUBLE_EQ(std::stod(s_field(line, "cog")), v.cog) << line;
    const std::string pos = s_field(line, "pos");
    const size_t comma = pos.find(',');
    ASSERT_NE(comma, std::string::npos) << line;
    EXPECT_NEAR(std::stod(pos.substr(0, comma)), v.lat, 0.05) << line;
    EXPECT_NEAR(std::stod(pos.substr(comma + 1)), v.lon, 0.05) << line;
    // The receive time is the clock the own boat's RMC set.
    EXPECT_GT(std::stoul(s_field(line, "time")), 1600000000ul) << line;
  }
  // The NMEA task's collision values against the own boat heading east at 6 knots: the vessel
  // head-on passes within a cable in about 11 minutes (less as the run goes on), the others clear.
  const std::string& headOn = targets.at(366123456);
  EXPECT_LT(std::stod(s_field(headOn, "cpa")), 0.2) << headOn;
  EXPECT_GT(std::stod(s_field(headOn, "tcpa")), 3.0) << headOn;
  EXPECT_LT(std::stod(s_field(headOn, "tcpa")), 16.0) << headOn;
  for (const SceneVessel& v : kScene) {
    if (v.mmsi != 366123456) {
      EXPECT_GT(std::stod(s_field(targets.at(v.mmsi), "cpa")), 0.5) << targets.at(v.mmsi);
    }
  }
}

}  // namespace
