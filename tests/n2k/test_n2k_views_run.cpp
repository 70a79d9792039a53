// The running unit in the simulator: the NMEA 2000 views are in the view rotation; VIEW brings
// the gauge view (156) and the data view (159), each snapped with its numbers and dials (the
// data view's speed and course over ground as numbers), and the items read back show the gauge
// and data views shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/unit_run.h"

namespace {

// The views VIEW brought so far, one line per press.
std::vector<long long> Views(const std::string& log) {
  std::vector<long long> views;
  const std::string key = "T_VIEW_vSetNextBackgroundLayer: update CVEW to ";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
    views.push_back(std::atoll(log.c_str() + at + key.size()));
  return views;
}

// Distinct colours in a snapshot's rows: a drawn view, not an empty frame.
size_t Colours(const TestPng& p) {
  std::vector<bool> seen(65536, false);
  size_t n = 0;
  for (U32 y = 0; y < p.height; y += 3)
    for (U32 x = 0; x < p.width; x += 3)
      if (!seen[p.at(x, y)]) {
        seen[p.at(x, y)] = true;
        ++n;
      }
  return n;
}

// The view's own background in a snapshot: the gauge view's bar well right of the left bar's
// fill, the data view's grid line under its large windows (16-bit pictures: exact colours),
// and many colours besides (art, numbers).
// Rows of a window's value area (x0..x1, y0..y1 from the bottom, as the snapshot reads) holding near-white ink: a number
// is some 100 rows tall, the dashes of a value without a source some 15.
int InkRows(const TestPng& p, U32 x0, U32 x1, U32 y0, U32 y1) {
  int rows = 0;
  for (U32 y = y0; y < y1; y++) {
    bool ink = false;
    for (U32 x = x0; x < x1 && !ink; x++) {
      const COLOR c = p.at(x, y);
      ink = (c >> 11) > 26 && ((c >> 5) & 63) > 54 && (c & 31) > 26;
    }
    rows += ink ? 1 : 0;
  }
  return rows;
}

bool Shows(long long view, const TestPng& p) {
  if (p.width != 1024 || Colours(p) <= 50) return false;
  if (view == 156) return p.at(74, 520) == 0x10C5;
  // The data view, with speed over ground (window 1) and course over ground (window 4) read
  // from the simulated GPS: numbers, not dashes, also after the first start's restore of
  // defaults emptied the source lists.
  return p.at(100, 399) == 0x42CF && InkRows(p, 350, 680, 402, 540) > 40 && InkRows(p, 350, 680, 205, 345) > 40;
}

TEST(N2kViewsRun, ViewBringsTheGaugeAndDataViewsOfTheSimulation) {
  const std::string board = TEST_FreshBoard("-n2kviews");
  using Clock = std::chrono::steady_clock;
  const std::vector<long long> targets = {156, 159};
  enum { SPLASH, VIEWS, ITEMS, DONE } phase = SPLASH;
  size_t target = 0, viewsAtTap = 0;
  int taps = 0;
  std::string snap;
  std::vector<std::string> shots;
  Clock::time_point since = Clock::now();
  int snaps = 0;
  auto feed = [&](const std::string& log) {
    switch (phase) {
      case SPLASH:
        for (const std::string& t : TEST_SplashTakesKeys())
          if (log.find(t) == std::string::npos) return false;
        // The views join the rotation once the simulation's connection shows them; the VIEW
        // taps written later run after these steps.
        if (TEST_WriteControl(board, TEST_SimulatorStartScript() + "await item IVND = 1 300000")) phase = VIEWS;
        return false;
      case VIEWS: {
        if (log.find("run state 4") == std::string::npos) return false;
        const std::vector<long long> views = Views(log);
        if (views.empty() || views.back() != targets[target]) {
          // The next VIEW once the last one brought its view (or, unseen, after 20 s).
          if (taps == 0 || views.size() > viewsAtTap || Clock::now() - since > std::chrono::seconds(20)) {
            if (taps++ > 60 || !TEST_WriteControl(board, "key tap VIEW")) {
              phase = DONE;
              TEST_WriteControl(board, "term");
              return false;
            }
            viewsAtTap = views.size();
            since = Clock::now();
          }
          return false;
        }
        // In the view: snapshots, each once the one before is written, until one shows it
        // drawn (many colours), for at most 60 s.
        if (!snap.empty() && TEST_ReadPng(snap).width != 1024) return false;
        if (snap.empty() || !Shows(targets[target], TEST_ReadPng(snap))) {
          if (Clock::now() - since > std::chrono::seconds(60)) {
            phase = DONE;
            TEST_WriteControl(board, "term");
            return false;
          }
          snap = board + "/n2k-" + std::to_string(targets[target]) + "-" + std::to_string(++snaps) + ".png";
          TEST_WriteControl(board, "snap " + snap);
          return false;
        }
        shots.push_back(snap);
        snap.clear();
        taps = 0;
        if (++target == targets.size()) {
          phase = ITEMS;
          TEST_WriteControl(board, "item SNID IVNG IVN1 IVNE IVND\nterm");
        }
        return false;
      }
      default:
        return false;
    }
  };
  const ChildResult r = TEST_RunProgramUntil({TEST_UnitBinary()}, {"TOLVIN_BOARD=" + board}, feed, 0, 300000);
  ASSERT_EQ(phase, ITEMS) << "views seen: " << Views(r.out).size() << "\n"
                          << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  ASSERT_EQ(shots.size(), targets.size());
  for (size_t i = 0; i < shots.size(); ++i) EXPECT_TRUE(Shows(targets[i], TEST_ReadPng(shots[i]))) << shots[i];
  const std::string items = TEST_ReadFile(board + "/host/items.log");
  for (const char* shown : {"SNID", "IVNG", "IVN1", "IVND"}) {
    const size_t at = items.rfind(std::string(" ") + shown + " ");
    ASSERT_NE(at, std::string::npos) << shown << "\n" << items;
    EXPECT_EQ(items.substr(at + 6, 8), "valid 1 ") << shown << "\n" << items;
  }
  const size_t e = items.rfind(" IVNE ");
  ASSERT_NE(e, std::string::npos) << items;
  EXPECT_EQ(items.substr(e + 6, 8), "valid 0 ") << items;
}

}  // namespace
