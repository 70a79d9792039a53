// navedit and navdump as programs: the files a fresh board gets, point of sale, navdump's lines
// for folders written by hand, and a restart after navedit is killed.
#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/navgen.h"

namespace {

using navgen::Bytes;

std::string s_tool(const char* name) {
  const char* bin = std::getenv("TOLVIN_BIN");
  return std::filesystem::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / name;
}

class NavTools : public ::testing::Test {
 protected:
  void SetUp() override {
    board = std::filesystem::path(std::getenv("TOLVIN_BOARD")).string() + "-tools";
    std::filesystem::remove_all(board);
    std::filesystem::create_directories(board);
  }
  std::string root() const { return board + "/usr/tolvin"; }
  // navedit with the given lines on standard input; its answers.
  std::vector<std::string> edit(const std::string& input, const std::vector<std::string>& args = {}) {
    const std::string inputFile = board + "/input.txt";
    std::ofstream(inputFile) << input;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$NAV_INPUT\"", s_tool("navedit")};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + board, "NAV_INPUT=" + inputFile}, 120000);
    EXPECT_EQ(r.status, 0) << r.err;
    return TEST_Lines(r.out);
  }
  ChildResult dump(const std::vector<std::string>& paths) {
    std::vector<std::string> argv = {s_tool("navdump")};
    argv.insert(argv.end(), paths.begin(), paths.end());
    return TEST_RunProgram(argv, {}, 120000);
  }
  std::string board;
};

// scripts/nav-demo leaves a store that holds waypoints as it is, also when a switch-off left an
// unfinished save beside them (navdump reports it and exits 1): the demonstration is not added a
// second time.
TEST_F(NavTools, TheDemonstrationIsAddedOnlyToAStoreWithoutWaypoints) {
  const std::string build = std::filesystem::path(s_tool("navedit")).parent_path().parent_path().string();
  const auto demo = [&] {
    const ChildResult r = TEST_RunProgram({"/bin/bash", std::string(TOLVIN_SOURCE_DIR) + "/scripts/nav-demo", build},
                                          {"TOLVIN_BOARD=" + board, "PATH=/usr/bin:/bin"}, 120000);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  };
  const auto waypoints = [&] {
    const std::vector<std::string> lines = TEST_Lines(dump({root()}).out);
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("W ", 0) == 0; });
  };
  EXPECT_NE(demo().find("waypoints A-E"), std::string::npos);
  ASSERT_EQ(waypoints(), 7);
  std::ofstream(root() + "/wpts/40.tmp") << "cut short";
  ASSERT_EQ(dump({root()}).status, 1);
  EXPECT_NE(demo().find("left as it is"), std::string::npos);
  EXPECT_EQ(waypoints(), 7);
}

TEST_F(NavTools, FreshBoardGetsTheWaypointFile) {
  // Slots 0 and 1 hold the root group and its shared body.
  EXPECT_EQ(edit("wpt 1000 -2000 HOME icon=5 depth=250 date=1700000000\n"), (std::vector<std::string>{"ready", "wpt 2"}));
  const Bytes expected = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x02, 0x00, 0x01, 0x05, 0xfa, 0x00,
                          0x00, 0xf1, 0x53, 0x65, 0xe8, 0x03, 0x00, 0x00, 0x30, 0xf8, 0xff, 0xff,
                          0x48, 0x4f, 0x4d, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(navgen::ReadFile(root() + "/wpts/2"), expected);
  for (const char* folder : {"wpts", "routes", "tracks", "rovelos", "cr_track"}) {
    EXPECT_TRUE(std::filesystem::is_directory(root() + "/" + folder)) << folder;
  }
  // Route, track and recorded-track files have their lengths; bad lines are answered.
  EXPECT_EQ(edit("route R1 0 date=5\ntrack T 1,1,0 2,2,0\nbogus\nwpt 1 2\n"),
            (std::vector<std::string>{"ready", "route 0", "track 0", "error unknown command bogus",
                                      "error X Y NAME expected"}));
  EXPECT_EQ(std::filesystem::file_size(root() + "/routes/0"), 136u);
  EXPECT_EQ(std::filesystem::file_size(root() + "/tracks/0"), 131080u);
}

TEST_F(NavTools, AnUnnamedWaypointTakesTheDefaultName) {
  EXPECT_EQ(edit("wpt 100 200 -\nwpt 300 400 -\n"), (std::vector<std::string>{"ready", "wpt 2", "wpt 3"}));
  // The name field: bytes 16..27 of the record after the 8-byte file header.
  for (const auto& [slot, name] : {std::pair<int, std::string>{2, "WP001"}, {3, "WP002"}}) {
    const Bytes file = navgen::ReadFile(root() + "/wpts/" + std::to_string(slot));
    ASSERT_EQ(file.size(), 36u);
    EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 24 + 5), name);
    EXPECT_EQ(file[29], 0) << "terminated";
  }
}

TEST_F(NavTools, PointOfSaleChangesOnlyWhatIsForced) {
  for (const char* state : {"6", "none"}) {
    SetUp();
    EXPECT_EQ(edit("wpt 1 2 A\nroute R 0 date=3\n", {"--state", state}),
              (std::vector<std::string>{"ready", "wpt 2", "route 0"}))
        << state;
    EXPECT_FALSE(navgen::Exists(root() + "/wpts/2")) << state;
    EXPECT_FALSE(navgen::Exists(root() + "/routes/0")) << state;
    EXPECT_EQ(edit("setwpt 2 1 2 A force\n", {"--state", state}), (std::vector<std::string>{"ready", "ok"}));
    EXPECT_TRUE(navgen::Exists(root() + "/wpts/2")) << state;
    EXPECT_EQ(edit("delwpt 2\n", {"--state", state}), (std::vector<std::string>{"ready", "del 1"}));
    EXPECT_TRUE(navgen::Exists(root() + "/wpts/2")) << state;
    EXPECT_EQ(edit("delwpt 2 force\n", {"--state", state}), (std::vector<std::string>{"ready", "del 1"}));
    EXPECT_FALSE(navgen::Exists(root() + "/wpts/2")) << state;
  }
}

TEST_F(NavTools, DumpPrintsFoldersWrittenByHand) {
  const std::string r = root();
  navgen::WriteFile(r + "/wpts/3", navgen::File(147984, 2, 3, 3, navgen::Waypoint(0x41, 7, 250, 99, -5, 6, "AB")));
  Bytes group = navgen::Waypoint(0x10, 2, 0, 8, 0, 0, "GRP");
  group[8] = 0xFF;  // parent 0xFFFF
  group[9] = 0xFF;
  group[12] = 0x05;  // first body 5
  group[13] = 0x00;
  navgen::WriteFile(r + "/wpts/4", navgen::File(147984, 2, 3, 4, group));
  Bytes body = {0x91, 0x00, 0xFF, 0xFF};
  for (int i = 0; i < 12; i++) navgen::Put16(body, i == 0 ? 0x0003 : 0xFFFF);
  navgen::WriteFile(r + "/wpts/5", navgen::File(147984, 2, 3, 5, body));
  navgen::WriteFile(r + "/wpts/9", Bytes{1, 2, 3});
  navgen::WriteFile(r + "/routes/2", navgen::File(147984, 3, 3, 2, navgen::Route(2, true, false, 7, "RT", {3, 0x1005})));
  navgen::WriteFile(r + "/tracks/1", navgen::File(147984, 1, 3, 1,
                                                  navgen::Track(2, 0, 11, 1, 2, 4, 6, 1, 2, 4, 6, "TK", {{3, 4, 9}})));
  navgen::WriteFile(r + "/rovelos/0",
                    navgen::File(147984, 4, 1, 0, navgen::Rovelo(1, 12, "RV", 0x0000600000000001ull, {{7, 8}})));
  navgen::WriteFile(r + "/cr_track/track.2", navgen::Journal(100, 200, 0, {{1, -1, 5}}));
  ChildResult result = dump({r});
  EXPECT_EQ(result.status, 1);
  const std::vector<std::string> expected = {
      "E " + r + "/wpts/9 short header",
      "W 3 kind=1 hide=1 ns=0 icon=7 depth=250 date=99 x=-5 y=6 name=414200000000000000000000",
      "G 4 hide=0 ns=0 icon=2 depth=0 date=8 parent=ffff first=0005 name=475250000000000000000000",
      "B 5 ns=1 next=ffff items=0003,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff",
      "R 2 count=2 hide=1 ns=0 date=7 name=5254000000000000000000000000000000000000 points=0003,1005",
      "T 1 count=2 first=0 date=11 start=1,2 last=4,6 ll=1,2 ur=4,6 name=544b000000000000000000000000000000000000",
      "V 0 count=1 date=12 name=525600000000000000000000 uid=0000600000000001 visible=0 style=0 color=0 length=0 "
      "ll=0,0 ur=0,0",
      "J 0 100 200 0",  // the first point of a track carries no depth
      "J 1 101 199 5",
  };
  EXPECT_EQ(TEST_Lines(result.out), expected);
  EXPECT_TRUE(navgen::Exists(r + "/wpts/9"));  // the viewer deletes nothing
  // --points: the track's points and the recorded track's; one file alone.
  result = dump({"--points", r + "/tracks", r + "/rovelos/0"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(TEST_Lines(result.out),
            (std::vector<std::string>{
                "T 1 count=2 first=0 date=11 start=1,2 last=4,6 ll=1,2 ur=4,6 name=544b000000000000000000000000000000000000",
                "P 1 0 1 2 0", "P 1 1 4 6 9", expected[6], "Q 0 0 7 8"}));
}

// navedit killed after acknowledged changes: a restart (navdump) shows every one of them.
TEST_F(NavTools, AcknowledgedChangesSurviveAKill) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  const std::string tool = s_tool("navedit");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    setenv("TOLVIN_BOARD", board.c_str(), 1);
    execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  std::string answers;
  auto waitLines = [&](size_t lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<size_t>(std::count(answers.begin(), answers.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p = {out[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[256];
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      answers.append(buffer, static_cast<size_t>(n));
    }
    return static_cast<size_t>(std::count(answers.begin(), answers.end(), '\n')) >= lines;
  };
  ASSERT_TRUE(waitLines(1));
  for (int i = 0; i < 12; i++) {
    const std::string line = "wpt " + std::to_string(i * 100) + " 7 P" + std::to_string(i) + " date=5\ncur " +
                             std::to_string(i * 10) + " 3 1\n";
    ASSERT_EQ(write(in[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ASSERT_TRUE(waitLines(3 + 2 * static_cast<size_t>(i)));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(in[1]);
  close(out[0]);
  ChildResult result = dump({root()});
  EXPECT_EQ(result.status, 0) << result.out;
  const std::vector<std::string> lines = TEST_Lines(result.out);
  for (int i = 0; i < 12; i++) {
    const std::string depth = i == 0 ? "0" : "1";  // the first point of a track carries no depth
    EXPECT_NE(std::find(lines.begin(), lines.end(), "J " + std::to_string(i) + " " + std::to_string(i * 10) + " 3 " + depth),
              lines.end())
        << i;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) {
                              return l.rfind("W " + std::to_string(i + 2) + " kind=1", 0) == 0 &&
                                     l.find(" x=" + std::to_string(i * 100) + " ") != std::string::npos;
                            }),
              1)
        << i;
  }
}

TEST_F(NavTools, FreshBoardBuildsTheRootAndGroupCommandsWork) {
  EXPECT_EQ(edit("wpt 5 5 A date=1\nwpt 6 6 B date=1 ns\n"), (std::vector<std::string>{"ready", "wpt 2", "wpt 2998"}));
  Bytes body = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0x01, 0x00, 0x11, 0x00, 0xff, 0xcf, 0x02, 0x00};
  Bytes lock = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03, 0xb7, 0x0b, 0x91, 0x00, 0xff, 0xff, 0xb6, 0x0b};
  for (int i = 0; i < 22; i++) {
    body.push_back(0xff);
    lock.push_back(0xff);
  }
  EXPECT_EQ(navgen::ReadFile(root() + "/wpts/1"), body);
  EXPECT_EQ(navgen::ReadFile(root() + "/wpts/2999"), lock);
  ChildResult result = dump({root()});
  EXPECT_EQ(result.status, 0) << result.out;
  const std::vector<std::string> lines = TEST_Lines(result.out);
  for (const std::string& expected : {
           std::string("G 0 hide=0 ns=0 icon=1 depth=0 date=0 parent=ffff first=c001 name=486f6d650000000000000000"),
           std::string("B 1 ns=0 next=cfff items=0002,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff"),
           std::string("B 2999 ns=1 next=ffff items=0bb6,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff")}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
  // Groups, links and a collection; a restart keeps what is linked and drops what is not.
  EXPECT_EQ(edit("group F c000 icon=3 date=9\nlink c003 0002\nlink c003 0002\nwpt 7 7 C date=1 nolink\n"
                 "unlink c000 0002\nunlink c000 0002\ngroup G c003 date=4\ndelgroup c006\ndelgroup c006\ncollect\n"),
            (std::vector<std::string>{"ready", "group c003", "link 1", "link 0", "wpt 5", "unlink 1", "unlink 0", "group c006",
                                      "delgroup 1", "delgroup 0", "ok"}));
  // F (3) and its body (4) hold waypoint 2; the unlinked waypoint 5 and G (6) were collected.
  EXPECT_FALSE(navgen::Exists(root() + "/wpts/5"));
  EXPECT_FALSE(navgen::Exists(root() + "/wpts/6"));
  const std::vector<std::string> listed = edit("list\n");
  EXPECT_EQ(listed.size(), 9u);  // ready, G 0, B 1, W 2, G 3, B 4, W 2998, B 2999, end
  EXPECT_NE(std::find(listed.begin(), listed.end(), "W 2 kind=1 hide=0 ns=0 icon=0 depth=0 date=1 x=5 y=5 name=410000000000000000000000"),
            listed.end());
  EXPECT_NE(std::find_if(listed.begin(), listed.end(), [](const std::string& l) { return l.rfind("G 3 hide=0 ns=0 icon=3", 0) == 0; }),
            listed.end());
}

TEST_F(NavTools, HalvesHashSyncRecordAndBulkCommands) {
  const std::string sync = board + "/sync.bin";
  const std::vector<std::string> answers =
      edit("wpt 5 5 A date=1\nwpt 6 6 B date=1 ns\nroute R1 2 date=5\nhalves\nhash\nsyncout " + sync + "\n");
  ASSERT_EQ(answers.size(), 7u);
  EXPECT_EQ(answers[4], "halves wmax=2 wmin=2998 wsep=1500 rmax=0 rmin=49 rsep=24");
  ASSERT_EQ(answers[5].rfind("hash shared=", 0), 0u);
  EXPECT_EQ(answers[6], "syncout 224");  // 12 + 28 * 3 + 128
  const Bytes record = navgen::ReadFile(sync);
  ASSERT_EQ(record.size(), 224u);
  // The hash field, big-endian, is the shared hash navedit printed.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", record[0], record[1], record[2], record[3]);
  EXPECT_EQ(answers[5].substr(12, 8), hex);
  EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + 12), (Bytes{0, 3, 0, 1, 0, 0, 0, 0}));
  // Slot 2, waypoint A, in the exchange form: kind, icon, depth, date, x, y big-endian, name.
  const Bytes slot2 = {0x01, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 5, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(record.begin() + 12 + 56, record.begin() + 12 + 84), slot2);
  // Route 0: count 1, date 5, name, point 2.
  const Bytes route = {0, 0, 0, 1, 0, 0, 0, 5, 'R', '1'};
  EXPECT_EQ(Bytes(record.begin() + 96, record.begin() + 106), route);
  EXPECT_EQ(Bytes(record.begin() + 124, record.begin() + 126), (Bytes{0, 2}));

  // Delete-all leaves the rebuilt root; the record brings the shared half back, a cut one not.
  const Bytes cut(record.begin(), record.end() - 1);
  navgen::WriteFile(board + "/cut.bin", cut);
  EXPECT_EQ(edit("backup\nbackup\nrestore\nmoveroute 0\ndeleteall\nsyncin " + board + "/cut.bin\nsyncin " + sync + "\n"),
            (std::vector<std::string>{"ready", "backup 1", "backup 0", "restore 1", "moveroute 1", "ok", "syncin 0", "syncin 1"}));
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(root() + "/wpts")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"0", "1", "2", "2999"}));
  EXPECT_TRUE(navgen::Exists(root() + "/routes/0"));
  EXPECT_FALSE(navgen::Exists(root() + "/routes/1"));
}

// Recorded tracks on flash, back-tracks from the current track, closest points, searches,
// duplicates and sorted lists through navedit.
TEST_F(NavTools, RecordedTracksSearchesAndLists) {
  EXPECT_EQ(edit("rovelo R1 date=7 0,0 100,0 100,100\n"), (std::vector<std::string>{"ready", "rovelo 0"}));
  const Bytes file = navgen::ReadFile(root() + "/rovelos/0");
  ASSERT_EQ(file.size(), 3080u);
  const Bytes start = {0x10, 0x42, 0x02, 0x00, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00,
                       0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x52, 0x31, 0x00};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 19), start);
  // A recorded track's id is made from its header when the store takes it: the lines are
  // compared without it, and a made id is checked for its form (6 in bits 44-47).
  const auto unid = [](std::vector<std::string> v) {
    for (std::string& l : v) l = std::regex_replace(l, std::regex("uid=[0-9a-f]{16}"), "uid=*");
    return v;
  };
  const std::string v0 =
      "V 0 count=3 date=7 name=523100000000000000000000 uid=0000000000000000 visible=1 style=0 color=0 length=0 "
      "ll=0,0 ur=100,100";
  ChildResult result = dump({root()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(TEST_Lines(result.out).back(), v0);
  // After a restart it is there, linked in the root.
  std::vector<std::string> lines = unid(edit("list\n"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), unid({v0})[0]), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "B 1 ns=0 next=cfff items=4c00,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff"),
            lines.end());

  // A back-track from six current-track points 20 m apart, northwards.
  std::string input = "boat 0 0\n";
  for (int y = 0; y <= 100; y += 20) input += "cur 0 " + std::to_string(y) + " 0\n";
  input += "backtrack\nclosest 1\nboat 100 90\nclosest 1\nclosest 50\n";
  lines = edit(input);
  // Its last point lies at the boat; from 100, 90 points 0 and 1 are equally near: the lower one.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"backtrack 1", "closest 5 0 0", "ok", "closest 0 275 100", "closest none"}));
  result = dump({"--points", root() + "/rovelos/1"});
  const std::vector<std::string> v1 = {
      "V 1 count=6 date=0 name=525630303032000000000000 uid=0000000000000000 visible=1 style=1 color=23 length=329 "
      "ll=0,0 ur=0,100",
      "Q 1 0 0 100", "Q 1 1 0 80", "Q 1 2 0 60", "Q 1 3 0 40", "Q 1 4 0 20", "Q 1 5 0 0"};
  EXPECT_EQ(unid(TEST_Lines(result.out)), unid(v1));
  std::smatch made;
  const std::string first = TEST_Lines(result.out).empty() ? "" : TEST_Lines(result.out)[0];
  ASSERT_TRUE(std::regex_search(first, made, std::regex("uid=([0-9a-f]{16})"))) << first;
  EXPECT_EQ((std::stoull(made[1].str(), nullptr, 16) >> 44) & 0xF, 6u) << first;
  // After a delete-all ("SIID" 0) the next one is RV0001.
  lines = edit("deleteall\nbacktrack\nlist\n");
  EXPECT_EQ(lines[2], "backtrack 0");
  EXPECT_NE(lines[lines.size() - 2].find("V 0 count=6 date=0 name=525630303031000000000000"), std::string::npos);

  // Searches, duplicates and lists. The back-track of no date ("IDTM" absent) was linked nowhere
  // and went with the start's collection, so R2 takes slot 0.
  lines = edit("wpt 500 500 A date=5\nwpt 500 500 A date=5\nwpt 1 1 M kind=3 date=4\nrovelo R2 date=9 7,7\n"
               "near 520 480 50 80\nnear 520 480 10 10\nat 500 500\nat 500 501 peers\ndups\n"
               "sort 0 motor ends\nsort 1 motor\nsort 2\nsortwpt 0 temp peers\nnearrovelo 0 0 10 10 dir=0\n");
  EXPECT_EQ(lines, (std::vector<std::string>{"ready", "wpt 2", "wpt 3", "wpt 4", "rovelo 0",
                                             "near 2", "near none", "at 2", "at none", "D 3 2", "end",
                                             "L 0 4 0", "L 0 2 0", "L 0 3 0", "L 1 0 1", "L 1 0 2", "end",
                                             "L 0 4 0", "L 1 0 0", "L 0 2 0", "L 0 3 0", "end",
                                             "L 0 4 0", "L 0 2 0", "L 0 3 0", "end",
                                             "L 0 4 0", "L 0 2 0", "L 0 3 0", "end", "nearrovelo none"}));
  EXPECT_EQ(edit("delrovelo 0\ndelrovelo 0\ndelrovelo 50\nboat 1\nsort 7\n"),
            (std::vector<std::string>{"ready", "delrovelo 1", "delrovelo 0", "delrovelo 0", "error boat X Y",
                                      "error sort ORDER [flags]"}));
}

}  // namespace
