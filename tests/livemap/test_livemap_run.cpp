// In the running unit (simulator): the live-charting task publishes its mailbox and seeds, and
// once the simulated map settles "livemap dump" shows a gridded surface around the simulated
// position.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

// Builds the value from the highest byte down, so the host's byte order has no effect. The U8 cast
// keeps a byte above 0x7F from sign-extending: bytes 01 02 00 00 give 0x201 = 513.
U32 s_u32(const std::string& b, size_t at) {
  U32 v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<U8>(b[at + i]);
  return v;
}
// The bits are gathered in an integer and copied with memcpy, since the bytes at this offset need
// not be aligned for a double.
double s_f64(const std::string& b, size_t at) {
  U64 v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<U8>(b[at + i]);
  double d;
  std::memcpy(&d, &v, sizeof d);
  return d;
}
// Bytes FF FF become 65535 and then -1, so a cell holding -1 stays out of the count of positive
// depths below.
S16 s_s16(const std::string& b, size_t at) {
  return static_cast<S16>(static_cast<U8>(b[at]) | (static_cast<U8>(b[at + 1]) << 8));
}

TEST(LivemapRun, SimulatedMapSettlesIntoAGriddedSurfaceAroundTheSimulatedPosition) {
  const std::string board = TEST_FreshBoard("-livemap");
  const std::string dump = board + "/grid.lmg";
  const std::string log = board + "/host/livemap.log";
  enum { START, POLL, DONE } phase = START;
  int polls = 0;
  std::string settled;
  // Picks the next script lines from the phase; an empty string leaves the phase as it was, so the
  // next call tests the same condition again.
  auto next = [&](const std::string& out) -> std::string {
    switch (phase) {
      case START:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = POLL;
        return TEST_SimulatorStartScript() + "await log 60000 T_NAV_vHandleGPSDetected: GPS detected\n" +
               "item TSMX CSMX SACP\nlivemap dump " + dump + "\n";
      case POLL: {
        // The dump file's presence shows that the last dump command was carried out; only then is
        // the log's last line worth reading.
        if (access(dump.c_str(), F_OK) != 0) return "";
        const std::string line = TEST_LastLine(TEST_ReadFile(log));
        // Settled: a published surface, nothing mapping, no job open, nothing pending.
        if ((line.find(" valid=1 ") != std::string::npos && line.find(" mapping=0 ") != std::string::npos &&
             line.find(" seq=0 ") == std::string::npos) ||
            ++polls > 400) {
          // Also reached without settling, on the 401st unsettled poll, so the line is kept and
          // the checks on it after the run decide.
          settled = line;
          phase = DONE;
          return "term\n";
        }
        // The old dump must go before the next is asked for, or the access check above would pass
        // at once on the stale file.
        unlink(dump.c_str());
        return "wait 250\nlivemap dump " + dump + "\n";
      }
      case DONE:
        return "";
    }
    return "";
  };
  const ChildResult r = TEST_RunUnitDriven(board, next, {}, 240000);
  ASSERT_EQ(phase, DONE) << r.out;
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << r.out;
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  for (const auto& [id, value] : std::vector<std::pair<std::string, long long>>{{"TSMX", 73}, {"CSMX", 0}, {"SACP", 1}}) {
    const std::vector<long long> v = TEST_ItemValues(items, id);
    ASSERT_FALSE(v.empty()) << id << "\n" << items;
    EXPECT_EQ(v.back(), value) << id;
  }
  EXPECT_EQ(access((board + "/usr/tolvin/zr_sim").c_str(), F_OK), 0);
  EXPECT_EQ(access((board + "/usr/tolvin/zrdata").c_str(), F_OK), 0);
  ASSERT_NE(settled.find(" valid=1 "), std::string::npos) << settled;
  ASSERT_NE(settled.find(" mapping=0 "), std::string::npos) << settled;
  EXPECT_NE(settled.find(" rec=0 "), std::string::npos) << settled;
  EXPECT_EQ(settled.find(" loaded=0"), std::string::npos) << settled;

  // The dump: signature, a published surface, its box around the simulated position and depths
  // gridded in the frame.
  const std::string b = TEST_ReadFile(dump);
  // 64 header bytes plus two layers of 1024 x 1024 16-bit cells: 64 + 2 x 2097152 = 4194368.
  ASSERT_EQ(b.size(), 4194368u);
  EXPECT_EQ(b.substr(0, 4), "LMG1");
  EXPECT_GT(s_u32(b, 4), 0u);
  EXPECT_EQ(b[12], 1);
  const size_t simAt = settled.find(" sim=");
  ASSERT_NE(simAt, std::string::npos);
  double simLat = 0, simLon = 0;
  ASSERT_EQ(std::sscanf(settled.c_str() + simAt, " sim=%lf,%lf", &simLat, &simLon), 2) << settled;
  const double latMin = s_f64(b, 16), latMax = s_f64(b, 24), lonMin = s_f64(b, 32), lonMax = s_f64(b, 40);
  // The first value of a pair can be the larger one (offset 16 holds the north edge), so min and
  // max put them in order.
  EXPECT_LT(std::min(latMin, latMax), simLat);
  EXPECT_GT(std::max(latMin, latMax), simLat);
  EXPECT_LT(std::min(lonMin, lonMax), simLon);
  EXPECT_GT(std::max(lonMin, lonMax), simLon);
  int gridded = 0;
  for (size_t i = 0; i < 1024u * 1024u; ++i)
    if (s_s16(b, 64 + 2 * i) > 0) ++gridded;
  EXPECT_GT(gridded, 1000) << settled;
}

}  // namespace
