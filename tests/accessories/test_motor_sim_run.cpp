// In the running unit (simulator): the link task stands up the simulated trolling motor and the
// note "Vectro Connected" shows until its five-tick countdown ends; with "Vectro Navigation" on, its settings and
// the stow row join the menus; "vectro stow" and "vectro deploy" take their ten ticks; the bypass
// toggles and gives the old thrust back; the motor steers and holds at the boat; with "Vectro
// Controls" on in the sonar view and the panel as the active pane, a ZOOM_IN tap raises the
// propeller speed by one step; a go-to to a waypoint the boat left behind is followed by the
// simulated boat until it arrives within 2 m; the "Accessory Test" view lists the motor as
// connected.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/store/h_database.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/menu/u_menu_controls.h"

namespace {

constexpr long long FLOAT_7_0 = 0x40E00000;  // 7.0f
constexpr long long FLOAT_7_5 = 0x40F00000;  // 7.5f

using Clock = std::chrono::steady_clock;

// One reading of the item log: the unit's time, the value's bits and the same bits as a float.
struct Reading {
  long long ms = 0, bits = 0;
  double f = 0.0;
};
std::vector<Reading> Readings(const std::string& items, const std::string& id) {
  std::vector<Reading> out;
  std::istringstream in(items);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string name, state;
    Reading r;
    if (one >> r.ms >> name >> state && name == id && state == "valid" && one >> r.bits >> r.f) out.push_back(r);
  }
  return out;
}

// The unit's time (ms) of the first log line holding text, -1 when none ("  diff.ms   now.ms id
// TASK text").
long long LogTime(const std::string& log, const std::string& text) {
  const size_t at = log.find(text);
  if (at == std::string::npos) return -1;
  const size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
  std::istringstream line(log.substr(start, at - start));
  std::string diff, now;
  if (!(line >> diff >> now)) return -1;
  const size_t dot = now.find('.');
  if (dot == std::string::npos) return -1;
  return std::stoll(now.substr(0, dot)) * 1000 + std::stoll(now.substr(dot + 1));
}

// A piece of the screen as the unit's libraries draw it here, with the colour table of the start:
// the rectangle [x0, x1] x [y0, y1] of a frame the drawing went into.
struct Patch {
  S32 x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  std::vector<COLOR> px;
  S32 skipRow = -1;  // a row not compared (a line drawn over the text there)
  COLOR at(S32 x, S32 y) const { return px[static_cast<size_t>((y - y0) * (x1 - x0 + 1) + (x - x0))]; }
};
// The box of the pixels of frame inside rows [rowLo, rowHi] for which keep holds, widened by
// margin (within those rows), cut from frame.
template <typename Keep>
Patch Cut(const TestFrame& frame, S32 margin, Keep keep, S32 rowLo = 0, S32 rowHi = 599) {
  Patch p;
  p.x0 = 1024, p.y0 = 600;
  for (S32 y = rowLo; y <= rowHi; y++)
    for (S32 x = 0; x < 1024; x++)
      if (keep(frame.at(x, y))) {
        p.x0 = std::min(p.x0, x), p.y0 = std::min(p.y0, y), p.x1 = std::max(p.x1, x), p.y1 = std::max(p.y1, y);
      }
  if (p.x1 < 0) return p;
  p.x0 = std::max(0, p.x0 - margin), p.y0 = std::max(rowLo, p.y0 - margin);
  p.x1 = std::min(1023, p.x1 + margin), p.y1 = std::min(rowHi, p.y1 + margin);
  for (S32 y = p.y0; y <= p.y1; y++)
    for (S32 x = p.x0; x <= p.x1; x++) p.px.push_back(frame.at(x, y));
  return p;
}
// TRUE when the snapshot shows the patch moved dx pixels to the right, pixel for pixel.
bool Shows(const TestPng& snap, const Patch& p, S32 dx) {
  if (p.x1 < 0 || snap.width != 1024 || p.x1 + dx > 1023 || p.x0 + dx < 0) return false;
  for (S32 y = p.y0; y <= p.y1; y++) {
    if (y == p.skipRow) continue;
    for (S32 x = p.x0; x <= p.x1; x++)
      if (snap.at(static_cast<U32>(x + dx), static_cast<U32>(y)) != p.at(x, y)) return false;
  }
  return true;
}

// The saved waypoints in the board's flash folder (36-byte files, status 1): slot and position.
struct SavedWaypoint {
  int slot = -1;
  S32 x = 0, y = 0;
};
std::vector<SavedWaypoint> SavedWaypoints(const std::string& board) {
  std::vector<SavedWaypoint> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(board + "/usr/tolvin/wpts", ec)) {
    const std::string f = TEST_ReadFile(e.path().string());
    if (f.size() != 36 || (static_cast<unsigned char>(f[8]) & 0x3F) != 1) continue;
    const auto u8 = [&](size_t i) { return static_cast<U32>(static_cast<unsigned char>(f[i])); };
    const auto u32 = [&](size_t i) { return u8(i) | u8(i + 1) << 8 | u8(i + 2) << 16 | u8(i + 3) << 24; };
    out.push_back({static_cast<int>(u8(6) | u8(7) << 8), static_cast<S32>(u32(16)), static_cast<S32>(u32(20))});
  }
  return out;
}

TEST(MotorSimRun, SimulatedMotorStowsDeploysTakesThePanelsKeysAndGoesToAWaypoint) {
  const std::string board = TEST_FreshBoard("-motor-sim");
  const std::string menus = board + "/menus.txt";
  const std::string items = board + "/host/items.log";
  const std::string seven = std::to_string(FLOAT_7_0);

  // What the unit should show, drawn here by its own libraries with the colour table of the
  // start: the note "Vectro Connected" in the alarm bar along the top (the text and the bar
  // around it; the bar's text stands centred right of the readout column, so it may lie up to
  // 81 pixels further right), and the motor's row of the "Accessory Test" view, its name (right
  // of the readout column, when shown) and its status right-aligned to 1012.
  TEST_vServiceInit();
  H_DATABASE_vInit();
  ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  TestFrame noteFrame(0x1111);
  U_DIALOG_vDrawDialogAlarm(&noteFrame.bmp, "Vectro Connected");
  const COLOR barFill = gCOLOR_pcolColorTable[241], barText = gCOLOR_pcolColorTable[32];
  // The bar's fill rows (where its far right shows the fill); the patch: the text's box there,
  // with the fill around it.
  S32 fillLo = 600, fillHi = -1;
  for (S32 y = 0; y < 600; y++)
    if (noteFrame.at(1000, y) == barFill) fillLo = std::min(fillLo, y), fillHi = std::max(fillHi, y);
  ASSERT_GT(fillHi, fillLo) << "the alarm bar was not drawn here";
  const Patch note = Cut(noteFrame, 3, [&](COLOR px) { return px == barText; }, fillLo, fillHi);
  ASSERT_GT(note.x1 - note.x0, 100) << "the note's text was not drawn here";
  const COLOR body = gCOLOR_pcolColorTable[237];
  const std::string motorName = "Vectro BT v9.999";  // the hand remote's 9999 adds " BT"
  const FONT_DEF* bold17 = U_MENU_pFont(17, TRUE);
  const S32 connectedWidth = U_MENU_s32TextWidth(bold17, "CONNECTED");
  // Rows from y 531, 38 pixels apart: the patches of the name (readout column shown or not)
  // and of the status on every row.
  std::vector<Patch> names[2], connected;
  for (S32 k = 0; k < 13; k++) {
    const S32 y = 531 - 38 * k;
    for (int c = 0; c < 2; c++) {
      TestFrame f(body);
      U_MENU_vText(&f.bmp, 35, (c == 0 ? 0 : 160) + 12, y, U_MENU_pFont(17, FALSE), motorName.c_str());
      names[c].push_back(Cut(f, 2, [&](COLOR px) { return px != body; }));
      names[c].back().skipRow = y;  // the leader line runs along the text's base
    }
    TestFrame f(body);
    U_MENU_vText(&f.bmp, 241, 1012 - connectedWidth, y, bold17, "CONNECTED");
    connected.push_back(Cut(f, 2, [&](COLOR px) { return px != body; }));
  }
  auto noteShown = [&](const TestPng& s) {
    for (S32 dx : {0, 80, 81})
      if (Shows(s, note, dx)) return true;
    return false;
  };
  auto motorRow = [&](const TestPng& s) {
    for (S32 k = 0; k < 13; k++)
      if ((Shows(s, names[0][k], 0) || Shows(s, names[1][k], 0)) && Shows(s, connected[k], 0)) return k;
    return -1;
  };

  // Each step waits for what the unit shows, with deadlines: the note by snapshots while the
  // start goes on (the rest of the start waits), the motor's menus in a `menu dump`, the heading
  // after the steering, the hold's propeller on, the panel's keys taken, then one ZOOM_IN tap and
  // the propeller speed it steps, the waypoint the motor marks, the boat's distance from it, the motor navigating until it arrives, and the view.
  enum { SPLASH, NOTE, MOTOR, MENUS, STEER, PANEL, MARKED, AWAY, NAVIGATING, VIEW, DONE } phase = SPLASH;
  auto last = [&](const char* id) {
    const std::vector<long long> v = TEST_ItemValues(TEST_ReadFile(items), id);
    return v.empty() ? -1 : v.back();
  };
  const std::vector<const char*> motorRows = {"Vectro Navigation", "Auto upload Data", "Vectro Pre-Arrival Alarm",
                                              "BackTrack Distance", "Arrival Mode", "Stow Ostrane"};
  // The "Accessory Test" view: "Vectro Controls" off in the sonar view first, then the view shown
  // by its switch and chosen by its item (153).
  const std::string kShowAccessories =
      "item set SO01 0\nitem set SVAC 1\nview 153\nawait item CVEW = 153 30000\n";
  const std::string start = TEST_SimulatorStartScript();
  const std::string runState = "await log 300000 run state 4\n";
  const size_t split = start.find(runState);
  ASSERT_NE(split, std::string::npos) << start;
  Clock::time_point since{}, phaseStart{};
  int tries = 0, snaps = 0, noteSeen = 0, viewRow = -1;
  long long heading = -1, noteLastSeenMs = -1, noteGoneMs = -1;
  std::string snapFile, failure;
  SavedWaypoint target;
  auto shoot = [&](const std::string& name) {
    snapFile = board + "/" + name + "-" + std::to_string(++snaps) + ".png";
    return "snap " + snapFile + "\nitem IPUF CVEW\n";
  };
  // The unit's time of the item line that followed the last snapshot.
  auto snapMs = [&]() {
    const std::vector<Reading> r = Readings(TEST_ReadFile(items), "IPUF");
    return r.empty() ? -1 : r.back().ms;
  };
  auto next = [&](const std::string& out) -> std::string {
    const Clock::time_point now = Clock::now();
    switch (phase) {
      case SPLASH:
        for (const std::string& text : TEST_SplashTakesKeys())
          if (out.find(text) == std::string::npos) return "";
        phase = NOTE;
        phaseStart = now;
        return start.substr(0, split + runState.size()) + shoot("note");
      case NOTE: {
        // Snapshots until the note has shown and gone again (at most 60 s: a loaded machine may
        // switch the simulated motor on late).
        const TestPng s = TEST_ReadPng(snapFile);
        if (s.width != 1024 || s.height != 600) return "";
        const size_t lines = TEST_ItemValues(TEST_ReadFile(items), "IPUF").size();
        if (lines < static_cast<size_t>(snaps)) return "";  // the item line after the snapshot
        const bool shown = noteShown(s);
        if (shown) {
          noteSeen++;
          noteLastSeenMs = snapMs();
        } else if (noteSeen > 0) {
          noteGoneMs = snapMs();
        }
        if ((noteSeen > 0 && !shown) || now - phaseStart > std::chrono::seconds(60)) {
          if (noteSeen == 0) failure += "the note \"Vectro Connected\" never showed; ";
          else if (shown) failure += "the note \"Vectro Connected\" never went; ";
          phase = MOTOR;
          since = now;
          tries = 0;
          return start.substr(split + runState.size()) +
                 "await item IPUF = 1 60000\n"
                 "await item IPPT = " + seven + " 30000\n"
                 "item IPUF IPMT IPMS IPVR IP30 IPJG IPPT\n"
                 "item set SINE 1\n"
                 "await item IPNE = 1 30000\n"
                 "menu dump " + menus + "\n";
        }
        return shoot("note");
      }
      case MOTOR: {
        // The settings and the stow row join the menus once "Vectro Navigation" is on.
        const std::string dump = TEST_ReadFile(menus);
        if (!std::all_of(motorRows.begin(), motorRows.end(),
                         [&](const char* row) { return dump.find(row) != std::string::npos; })) {
          if (now - since < std::chrono::milliseconds(500)) return "";
          if (++tries > 120) {
            failure += "the motor's menus never showed; ";
            phase = DONE;
            return "term\n";
          }
          since = now;
          return "menu dump " + menus + "\n";
        }
        phase = MENUS;
        return "vectro stow\n"
               "await item IPMS = 4 10000\n"
               "await item IPPL = 1 10000\n"  // the lock-out follows the stowing report
               "item IPMS IPPL\n"
               "await item IPMS = 1 30000\n"
               "item IPMS IPPL\n"
               "vectro deploy\n"
               "await item IPMS = 2 10000\n"
               "item IPMS\n"
               "await item IPMS = 3 30000\n"
               "await item IPPL = 0 10000\n"  // the lock-out is lifted just after the report
               "item IPMS IPPL\n"
               "vectro bypass\n"
               "await item IPHS = 1 10000\n"
               "item IPHS IPPT\n"
               "vectro bypass\n"
               "await item IPHS = 0 10000\n"
               "await item IPPT = " + seven + " 10000\n"
               "item IPHS IPPT\n"
               "item IPMH\n";
      }
      case MENUS:
        // Steering right from the heading read (if any): held until the heading has moved on,
        // then stopped.
        if (TEST_ReadFile(items).find(" IPMH ") == std::string::npos) return "";
        heading = last("IPMH");
        phase = STEER;
        return "vectro steer right\n" +
               (heading < 0 ? std::string("await item IPMH >= 0 10000\n")
                            : "await item IPMH != " + std::to_string(heading) + " 10000\n") +
               "vectro steer stop\n"
               "item IPMH\n"
               "vectro cmd 16\n"
               "await item IPSL != 65535 10000\n"
               "await item IPPT = 0 10000\n"
               "await item IPRP = 1 10000\n"  // the propeller's own report follows the hold's
               "item IPSL SWID IPRP\n"
               "vectro cmd 18\n"
               "await item IPSL = 65535 10000\n"
               "await item IPPT = " + seven + " 10000\n"
               "item IPSL\n"
               "view 21\n"
               "item set SO01 21\n"
               "await item CVAS = 5 10000\n"
               "await log 10000 motor panel: keys taken\n"
               "item CVAS\n";
      case STEER:
        if (TEST_ItemValues(TEST_ReadFile(items), "CVAS").empty()) return "";
        phase = PANEL;
        since = phaseStart = now;
        return "key tap ZOOM_IN 150\nitem IPPT\n";
      case PANEL: {
        // The panel holds the keys (its pane active, its keys taken): the one tap steps the
        // propeller. Asked every 250 ms until the speed leaves 7.0 (at most 30 s). Then the motor
        // marks a hold waypoint at the boat (command 29, "KF002") and runs its propeller.
        const bool moved = last("IPPT") != FLOAT_7_0 && last("IPPT") >= 0;
        if (moved || now - phaseStart > std::chrono::seconds(30)) {
          if (last("IPPT") != FLOAT_7_5) {
            const bool longPress = out.find("motor panel: long press") != std::string::npos;
            failure += "the ZOOM_IN tap did not step the propeller (speed " + std::to_string(last("IPPT")) +
                       (longPress ? ", taken as a long press" : "") + "; view " + std::to_string(last("CVEW")) +
                       ", pane " + std::to_string(last("CVAS")) + ", menu " + std::to_string(last("CMNU")) + "); ";
          }
          phase = MARKED;
          phaseStart = since = now;
          return "item CVEW CVAS CMNU\n"
                 "vectro cmd 29\n"
                 "await item SWID = 2 10000\n"
                 "vectro cmd 24 1\n"
                 "await item IPRP = 1 10000\n"
                 "item SWID IPRP\n";
        }
        if (now - since < std::chrono::milliseconds(250)) return "";
        since = now;
        return "item IPPT\n";
      }
      case MARKED: {
        // The one saved waypoint in flash (the hold's temporary one went with the hold).
        if (now - since < std::chrono::milliseconds(250)) return "";
        since = now;
        const std::vector<SavedWaypoint> saved = SavedWaypoints(board);
        if (saved.size() == 1 && last("SWID") == 2) {
          target = saved[0];
          phase = AWAY;
          phaseStart = now;
          return "item ILAT ILON\n";
        }
        if (now - phaseStart > std::chrono::seconds(20)) {
          failure += "no waypoint was marked (" + std::to_string(saved.size()) + " saved); ";
          phase = VIEW;
          return kShowAccessories + shoot("view");
        }
        return "";
      }
      case AWAY: {
        // The boat sails on until the waypoint lies 30 Mercator metres behind it (at most 120 s),
        // asked once a second.
        const std::vector<long long> lat = TEST_ItemValues(TEST_ReadFile(items), "ILAT");
        const std::vector<long long> lon = TEST_ItemValues(TEST_ReadFile(items), "ILON");
        if (lat.empty() || lon.size() != lat.size()) return "";
        const double d = std::hypot(static_cast<double>(static_cast<S32>(lon.back()) - target.x),
                                    static_cast<double>(static_cast<S32>(lat.back()) - target.y));
        if (d >= 30.0) {
          phase = NAVIGATING;
          phaseStart = since = now;
          return "vectro goto " + std::to_string(target.slot) +
                 "\nawait item IPNO = 1 10000\nitem IPNO IPMD\nitem IBRG IDTG IDST IPNO ILAT ILON\n";
        }
        if (now - phaseStart > std::chrono::seconds(120)) {
          failure += "the boat never left the waypoint behind; ";
          phase = VIEW;
          return kShowAccessories + shoot("view");
        }
        if (now - since < std::chrono::seconds(1)) return "";
        since = now;
        return "item ILAT ILON\n";
      }
      case NAVIGATING: {
        // Once a second until the motor no longer navigates (at most 240 s).
        const std::vector<long long> ipno = TEST_ItemValues(TEST_ReadFile(items), "IPNO");
        const bool began = std::find(ipno.begin(), ipno.end(), 1) != ipno.end();
        if ((began && !ipno.empty() && ipno.back() == 0) || now - phaseStart > std::chrono::seconds(240)) {
          if (!began || ipno.back() != 0) failure += "the go-to never arrived; ";
          phase = VIEW;
          phaseStart = now;
          return "item IPNO IPRP SINC INIP ILAT ILON\n" + kShowAccessories + shoot("view");
        }
        if (now - since < std::chrono::seconds(1)) return "";
        since = now;
        return "item IBRG IDTG IDST IPNO ILAT ILON\n";
      }
      case VIEW: {
        // Snapshots until the motor's row reads "CONNECTED" (at most 60 s).
        const TestPng s = TEST_ReadPng(snapFile);
        if (s.width != 1024 || s.height != 600) return "";
        viewRow = motorRow(s);
        if (viewRow >= 0 || now - phaseStart > std::chrono::seconds(60)) {
          if (viewRow < 0) failure += "the accessory view never showed the motor connected; ";
          std::filesystem::copy_file(snapFile, board + "/accessory_view.png",
                                     std::filesystem::copy_options::overwrite_existing);
          phase = DONE;
          return "item set SVAC 0\nterm\n";
        }
        return shoot("view");
      }
      case DONE:
        return "";
    }
    return "";
  };
  // A transducer on the front end (scripts/run gives the unit a scene as well): without one the
  // sonar's "Transducer not connected" takes the alarm bar at the start.
  std::ofstream(board + ".scene") << "depth 8.5\n";
  const ChildResult r = TEST_RunUnitDriven(board, next, {"TOLVIN_SONAR_SCENE=" + board + ".scene"}, 540000);
  if (FILE* log = std::fopen((board + "/host/unit.log").c_str(), "w")) {  // kept for a failed run
    std::fwrite(r.out.data(), 1, r.out.size(), log);
    std::fclose(log);
  }
  EXPECT_EQ(failure, "") << TEST_Ending(r);
  EXPECT_EQ(r.status, 2) << TEST_Ending(r);
  EXPECT_EQ(TEST_FailedScriptSteps(r.out), "") << TEST_Ending(r);
  const std::string logged = TEST_ReadFile(items);
  auto values = [&](const char* id) { return TEST_ItemValues(logged, id); };
  // The motor the simulator stands up.
  const std::vector<std::pair<const char*, long long>> first = {{"IPUF", 1}, {"IPMT", 3}, {"IPVR", 1},
                                                                {"IP30", 1}, {"IPJG", 0}};
  for (const auto& [id, want] : first) {
    ASSERT_FALSE(values(id).empty()) << id << logged;
    EXPECT_EQ(values(id).back(), want) << id;
  }
  // "Vectro Connected" showed from the switch-on (or, when the alarm task came up after it on a
  // loaded machine, from the next navigation tick) and went after the note's fifth navigation tick
  // (one a second, from when GPS detection starts the navigation timer, a few seconds after the
  // switch-on; later on a loaded machine). The switch-on is read from the log line the motor link
  // writes after it, which a loaded machine may delay by a second or so: the bounds allow for it.
  const long long on = LogTime(r.out, "motor link: simulated motor switched on");
  ASSERT_GE(on, 0) << TEST_Ending(r);
  std::printf("note: %d snapshots showed it, the last %lld ms and the first without it %lld ms after the switch-on\n",
              noteSeen, noteLastSeenMs - on, noteGoneMs - on);
  EXPECT_GT(noteSeen, 0);
  EXPECT_GE(noteLastSeenMs - on, 1500) << "the note was last seen " << noteLastSeenMs - on << " ms after the switch-on";
  EXPECT_GE(noteGoneMs - on, 2000) << "the note went " << noteGoneMs - on << " ms after the switch-on";
  EXPECT_LE(noteGoneMs - on, 30000) << "the note went " << noteGoneMs - on << " ms after the switch-on";
  // IPMS: deployed, stowing, stowed, deploying, deployed.
  EXPECT_EQ(values("IPMS"), (std::vector<long long>{3, 4, 1, 2, 3})) << logged;
  // IPPL: locked at once when stowing, still when stowed, free when deployed again.
  EXPECT_EQ(values("IPPL"), (std::vector<long long>{1, 1, 0})) << logged;
  EXPECT_EQ(values("IPHS"), (std::vector<long long>{1, 0})) << logged;
  // IPPT: 7.0 at the start, 10.0 (thrust 20) while the bypass is on, 7.0 again; after the
  // ZOOM_IN tap 7.0 while its answer was on its way, then 7.5 - one step, never two.
  const std::vector<long long> ippt = values("IPPT");
  ASSERT_GE(ippt.size(), 4u) << logged;
  EXPECT_EQ(ippt[0], FLOAT_7_0);
  EXPECT_EQ(ippt[1], 0x41200000);
  const size_t stepped = std::find(ippt.begin() + 2, ippt.end(), FLOAT_7_5) - ippt.begin();
  ASSERT_LT(stepped, ippt.size()) << logged;
  for (size_t i = 2; i < ippt.size(); i++) EXPECT_EQ(ippt[i], i < stepped ? FLOAT_7_0 : FLOAT_7_5) << i << logged;
  // Steering right: steps of 20 tenths (the first at once), round the compass (3590 -> 10).
  const std::vector<long long> ipmh = values("IPMH");
  ASSERT_EQ(ipmh.size(), 2u) << logged;
  EXPECT_NE(ipmh[1], ipmh[0]);
  EXPECT_EQ((ipmh[1] - ipmh[0] + 3600) % 3600 % 20, 0) << ipmh[0] << " -> " << ipmh[1];
  // A hold at the boat: its waypoint's slot, "SWID" 1, the prop on; stopped: no slot. The
  // waypoint the motor marked next is "SWID" 2.
  const std::vector<long long> ipsl = values("IPSL");
  ASSERT_EQ(ipsl.size(), 2u) << logged;
  EXPECT_NE(ipsl[0], 0xFFFF);
  EXPECT_EQ(ipsl[1], 0xFFFF);
  EXPECT_EQ(values("SWID"), (std::vector<long long>{1, 2}));
  ASSERT_GE(values("IPRP").size(), 2u) << logged;
  EXPECT_EQ(values("IPRP")[0], 1);
  EXPECT_EQ(values("IPRP")[1], 1);
  // The go-to: the motor navigates a go-to (mode 5); the distance to go, first at least 15 m,
  // falls to the arrival (the last reading before the end within 2 m and one second's sailing);
  // the bearing is published as the boat turns towards the waypoint; "SINC" 1 (the default) stops
  // the propeller at the arrival, and the unit's own navigation ends with it.
  const std::vector<Reading> dtg = Readings(logged, "IDTG"), brg = Readings(logged, "IBRG");
  EXPECT_EQ(values("IPMD"), std::vector<long long>{5}) << logged;
  ASSERT_GE(dtg.size(), 3u) << logged;
  EXPECT_GE(dtg.front().f, 15.0) << logged;
  double nearest = 1e9;
  for (const Reading& d : dtg) nearest = std::min(nearest, d.f);
  EXPECT_LE(nearest, 4.0) << logged;
  std::vector<double> bearings;
  for (const Reading& b : brg) bearings.push_back(b.f);
  std::sort(bearings.begin(), bearings.end());
  EXPECT_GE(std::unique(bearings.begin(), bearings.end()) - bearings.begin(), 3) << logged;
  for (const char* id : {"SINC", "IPNO", "INIP"}) ASSERT_FALSE(values(id).empty()) << id << logged;
  EXPECT_EQ(values("SINC").back(), 1);
  EXPECT_EQ(values("IPNO").back(), 0);
  EXPECT_EQ(values("IPRP").back(), 0);
  EXPECT_EQ(values("INIP").back(), 0);
  // The accessory view: the motor's row (the ninth of the nine rows sorted by name: "GPS",
  // "NMEA2K Gateway", "Orbiview", "Radar", "Remote", "Remote Dongle", "Speed", "Temperature",
  // "Vectro") reads "CONNECTED".
  EXPECT_EQ(viewRow, 8) << "the motor's row in accessory_view.png";
  // The menus with "Vectro Navigation" on.
  const std::string dump = TEST_ReadFile(menus);
  for (const char* row : motorRows) {
    EXPECT_NE(dump.find(row), std::string::npos) << row << "\n" << dump;
  }
  EXPECT_NE(r.out.find("motor link: simulated motor switched on"), std::string::npos);
}

}  // namespace
