// The running unit (a normal run, as `scripts/run fake_transducer nodisclaimer` starts it; in the
// simulator the NMEA task only marks what it receives) with our wireless remote: remotepeer plays
// the dongle on the external port (host/ttyO3), says hello until the unit acknowledges it and
// answers the status request; a GPS receiver on the internal port (host/ttyO1) gives the boat a
// position. Three + taps in the 2D view then move the sensitivity three steps up, a Menu tap
// moves the sonar's display frequency on, + assigned to the lower range shows the sonar's own
// "Lower Range" row as the single-centred menu, a Mark tap saves a waypoint at the boat, the right
// arrow shows the next view and the left one goes back, and "Sync New Remote" sends the pairing
// request, which the remote's sync completes; EXIT closes the sync dialog and gives the unit's
// keys back to the menus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/gps_receiver.h"
#include "support/menu_walk.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"
#include "support/unit_session.h"

namespace {

constexpr int kDeadlineMs = 240000;

std::string s_toolsDir() {
  const std::string unit = TEST_UnitBinary();
  const size_t slash = unit.rfind('/');
  return (slash == std::string::npos ? std::string(".") : unit.substr(0, slash)) + "/tools/";
}

// remotepeer on the port, its script lines through a pipe, its lines into a file.
struct Peer {
  pid_t pid = -1;
  int fd = -1;
  Peer(const std::string& port, const std::string& log) {
    int p[2];
    if (pipe(p) != 0) return;
    const std::string tool = s_toolsDir() + "remotepeer";
    pid = fork();
    if (pid == 0) {
      dup2(p[0], 0);
      close(p[1]);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) dup2(out, 1);
      execl(tool.c_str(), tool.c_str(), "--tty", port.c_str(), "--heartbeat", "5", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(p[0]);
    fd = p[1];
  }
  void Say(const std::string& line) {
    const std::string text = line + "\n";
    if (fd >= 0 && write(fd, text.data(), text.size()) < 0) perror("remotepeer script");
  }
  ~Peer() {
    if (fd >= 0) close(fd);  // end of its script: it quits
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The waypoint records in the unit's flash ("/usr/tolvin/wpts"; a ".tmp" is a save under way).
size_t s_waypointFiles(const std::string& board) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(board + "/usr/tolvin/wpts", ec))
    if (e.is_regular_file() && e.path().extension() != ".tmp") n++;
  return n;
}

size_t s_count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(BtRemoteRun, TheRemotesKeysWorkTheUnitInANormalRun) {
  const std::string board = TEST_FreshBoard("-btremote-run");
  TestUnit unit(board, {TEST_UnitBinary(), "fake_transducer", "nodisclaimer"}, {}, kDeadlineMs + 60000);
  ASSERT_TRUE(unit.WaitForControl());
  ASSERT_TRUE(TEST_WaitFor("run state 3", [&] {
    const TestItem ccst = unit.Item("CCST");
    return ccst.valid && ccst.u32 == 3 && std::filesystem::exists(board + "/host/ttyO3") &&
           std::filesystem::exists(board + "/host/ttyO1");
  }, kDeadlineMs));
  TestGpsReceiver gps(board + "/host/ttyO1", "4807.038,N", "01131.000,E");
  ASSERT_TRUE(gps.ok());

  const std::string log = board + "/remotepeer.log";
  Peer peer(board + "/host/ttyO3", log);
  ASSERT_GT(peer.pid, 0);
  peer.Say("hello");
  peer.Say("heartbeat on");
  ASSERT_TRUE(TEST_WaitFor("dongle seen", [&] { return unit.Item("IBTD").u32 == 1; }, 120000))
      << TEST_ReadFile(log) << unit.Tail();
  // The relay acknowledged the hello, and the unit asked for the mode, which the peer answered.
  EXPECT_TRUE(TEST_WaitFor("status request", [&] { return TEST_ReadFile(log).find("status-request") != std::string::npos; },
                           60000))
      << TEST_ReadFile(log);
  EXPECT_EQ(unit.Item("IBTR").u32, 0u);

  // The 2D view is chosen until it holds: until the sonar views are registered the view task
  // replaces a view that is not there with the next one (21 -> 22 -> 155 under load), so a "CVEW"
  // of 21 seen once says nothing about the view the remote's next key finds.
  auto hold2D = [&] {
    int tries = 0, held = 0;
    return TEST_WaitFor("2D view held", [&] {
      if (unit.Item("CVEW").u32 == 21) return ++held >= 20;  // about 2 s of polls without a change
      held = 0;
      if (tries++ % 5 == 0) unit.Control("view 21");
      return false;
    }, 90000);
  };
  ASSERT_TRUE(hold2D());
  // The view registers its hot menu's rows when it draws: the + key reaches the sensitivity only
  // once the 2D view's row for it is there. The quick set-up menu of a first start may cover the
  // view: EXIT closes it, as a person would, when the dump's active line shows it.
  const std::string dump = board + "/menus.txt";
  int polls = 0;
  ASSERT_TRUE(TEST_WaitFor("the 2D view's sensitivity row", [&] {
    if (polls++ % 500 == 0) {
      const std::vector<std::string> active = TEST_TabFields(TEST_LastLine(TEST_ReadFile(dump)));
      if (active.size() >= 2 && active[1] == "quick") unit.Control("key tap EXIT");
      unit.Control("menu dump " + dump);
    }
    return TEST_ReadFile(dump).find("hot\t21/1\t30\tprogress_bar\tSSS2\t") != std::string::npos;
  }, 90000)) << TEST_LastLine(TEST_ReadFile(dump));
  const TestItem before = unit.Item("SSS2");
  ASSERT_TRUE(before.valid) << before.text;
  // Each tap moves the setting one step up (its single-centred menu holds the value meanwhile).
  // A tap is sent again only when the view was replaced under it; in the 2D view it must act.
  for (U32 i = 1; i <= 3; i++) {
    bool moved = false;
    for (int send = 0; send < 3 && !moved; send++) {
      ASSERT_TRUE(hold2D());
      peer.Say("key plus tap 100");
      moved = TEST_WaitFor("step " + std::to_string(i), [&] { return unit.Item("SSS2").u32 == before.u32 + i; }, 15000);
      if (!moved) {
        ASSERT_NE(unit.Item("CVEW").u32, 21u) << "a + tap in the 2D view left SSS2 at " << unit.Item("SSS2").text
                                              << "\n" << TEST_ReadFile(log);
      }
    }
    ASSERT_TRUE(moved) << "SSS2 was " << before.u32 << ", now " << unit.Item("SSS2").text << "\n"
                       << TEST_ReadFile(log);
  }
  EXPECT_EQ(unit.Item("IBTR").u32, 1u);

  // A short Menu press runs the 2D view's Menu assignment, the sonar's "2D Display Frequency" of
  // the "Sonar" tab: the menu task opens that row behind the confirmation box and moves it on.
  ASSERT_NE(TEST_ReadFile(dump).find("\tYSSV\t2D Display Frequency\n"), std::string::npos)
      << TEST_ReadFile(dump);
  // As for +: the tap is sent again only when the view was replaced under it.
  const TestItem frequency = unit.Item("YSSV");
  ASSERT_TRUE(frequency.valid) << frequency.text;
  bool frequencyMoved = false;
  for (int send = 0; send < 3 && !frequencyMoved; send++) {
    ASSERT_TRUE(hold2D());
    peer.Say("key menu tap 100");
    frequencyMoved = TEST_WaitFor("the display frequency moved",
                                  [&] { return unit.Item("YSSV").u32 != frequency.u32; }, 15000);
    if (!frequencyMoved) {
      ASSERT_NE(unit.Item("CVEW").u32, 21u) << "a Menu tap in the 2D view left YSSV at " << frequency.text << "\n"
                                            << TEST_ReadFile(log);
    }
  }
  EXPECT_TRUE(frequencyMoved) << "YSSV stayed " << frequency.text << "\n" << TEST_ReadFile(log);

  // +/- assigned to the 2D view's "Lower Range" ("SK12" 3): a held + shows the sonar's own hot
  // row as the single-centred menu.
  unit.Control("item set SK12 3");
  ASSERT_TRUE(TEST_WaitFor("SK12 3", [&] { return unit.Item("SK12").u32 == 3; }, 30000));
  // The press is made again when it opened nothing: the view may have been replaced under it, or
  // the press reached the view before the new assignment did (it then moved the sensitivity).
  std::string active;
  bool lowerOpen = false;
  for (int send = 0; send < 3 && !lowerOpen; send++) {
    ASSERT_TRUE(hold2D());
    peer.Say("key plus press");
    polls = 0;
    lowerOpen = TEST_WaitFor("Lower Range open", [&] {
      if (polls++ % 100 == 0) unit.Control("menu dump " + dump);
      active = TEST_LastLine(TEST_ReadFile(dump));
      const std::vector<std::string> fields = TEST_TabFields(active);
      return fields.size() >= 4 && fields[1] == "single" && fields[3] == "Lower Range";
    }, 30000);
    if (!lowerOpen) {
      peer.Say("key plus release");
      unit.Control("key tap EXIT");
    }
  }
  EXPECT_TRUE(lowerOpen) << active;
  peer.Say("key plus release");

  // A short Mark saves a waypoint at the boat: a new record in the flash's "wpts".
  ASSERT_TRUE(TEST_WaitFor("a GPS fix", [&] { return unit.Item("ILAT").valid && unit.Item("ILON").valid; }, 120000))
      << unit.Tail();
  const size_t waypoints = s_waypointFiles(board);
  ASSERT_TRUE(hold2D());
  peer.Say("key mark tap 100");
  EXPECT_TRUE(TEST_WaitFor("a new waypoint file", [&] { return s_waypointFiles(board) > waypoints; }, 30000))
      << TEST_ReadFile(log) << unit.Tail();

  // The right arrow is the VIEW key (the next view), the left one EXIT (the view before it).
  ASSERT_TRUE(hold2D());
  peer.Say("key right tap 100");
  U32 next = 21;
  EXPECT_TRUE(TEST_WaitFor("the next view", [&] { return (next = unit.Item("CVEW").u32) != 21; }, 30000));
  peer.Say("key left tap 100");
  EXPECT_TRUE(TEST_WaitFor("back to the 2D view", [&] { return unit.Item("CVEW").u32 == 21; }, 30000))
      << "the view after " << next << " is " << unit.Item("CVEW").text;

  // "Sync New Remote" (Accessories, Wireless Remote, Options) shows the dialog and sends the
  // pairing request; the remote answers it in pairing mode (02: not connected). Its sync (mode
  // 05) connects it again while the dialog is up - with no key pressed, only the dialog does
  // that - and shows "Remote Syncing is Complete".
  TestMenuWalk walk(unit, board + "/walk.txt");
  auto toSync = [&] {
    return walk.ToSubRow("Accessories", "Wireless Remote", "Options") &&
           walk.Walk([](const std::vector<std::string>& f) -> std::string {
             if (f.size() >= 4 && f[1] == "sub" && f[2] == "Options") return f[3] == "Sync New Remote" ? "" : "DOWN";
             return "RIGHT";  // on "Options" of the "Wireless Remote" menu
           }, 20) &&
           // RIGHT on the row runs it (given again while the row stays: the menu ignores a sideways
           // key right after a row change); the action closes the menus.
           walk.Walk([](const std::vector<std::string>& f) -> std::string {
             return f.size() >= 4 && f[1] == "sub" && f[3] == "Sync New Remote" ? "RIGHT" : "";
           }, 10);
  };
  ASSERT_TRUE(toSync()) << walk.Path();
  EXPECT_TRUE(TEST_WaitFor("the pairing request", [&] { return s_count(TEST_ReadFile(log), "rx $DUVO126,04*") >= 1; },
                           30000))
      << TEST_ReadFile(log);
  EXPECT_TRUE(TEST_WaitFor("pairing mode", [&] { return unit.Item("IBTR").u32 == 0; }, 30000));
  peer.Say("pair");
  EXPECT_TRUE(TEST_WaitFor("synced", [&] { return unit.Item("IBTR").u32 == 1; }, 30000)) << TEST_ReadFile(log);

  // Again; EXIT closes the dialog, and the unit's keys reach the menus again.
  const size_t requests = s_count(TEST_ReadFile(log), "rx $DUVO126,04*");
  ASSERT_TRUE(toSync()) << walk.Path();
  EXPECT_TRUE(TEST_WaitFor("the second pairing request",
                           [&] { return s_count(TEST_ReadFile(log), "rx $DUVO126,04*") > requests; }, 30000))
      << TEST_ReadFile(log);
  unit.Control("key tap EXIT");
  EXPECT_TRUE(walk.ToMainRow("Accessories", "Wireless Remote")) << walk.Path();
  EXPECT_TRUE(walk.CloseMenus()) << walk.Path();
  EXPECT_EQ(unit.Stop(), 2) << unit.Tail();  // "term" ends the unit with status 2
}

}  // namespace
