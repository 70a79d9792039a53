// navedit and navdump on exchange data: a card written by one board and read by another, the
// PC-link stream both ways, peers' slices, and exports a card cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/navgen.h"
#include "support/navgen_exchange.h"

namespace {

using navgen::Bytes;
namespace fs = std::filesystem;

std::string s_tool(const char* name) {
  const char* bin = std::getenv("TOLVIN_BIN");
  return fs::path(bin == nullptr ? "tolvin" : bin).parent_path() / "tools" / name;
}

class NavExchangeTools : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::path(std::getenv("TOLVIN_BOARD")).string() + "-exchange";
    fs::remove_all(base);
    fs::create_directories(base + "/card");
  }
  // navedit on board NAME with the lines on standard input; its answers.
  std::vector<std::string> edit(const std::string& name, const std::string& input, std::vector<std::string> args = {}) {
    const std::string inputFile = base + "/" + name + ".txt";
    std::ofstream(inputFile) << input;
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$NAV_INPUT\"", s_tool("navedit")};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildResult r = TEST_RunProgram(argv, {"TOLVIN_BOARD=" + base + "/" + name, "NAV_INPUT=" + inputFile}, 120000);
    EXPECT_EQ(r.status, 0) << r.err;
    return TEST_Lines(r.out);
  }
  std::vector<std::string> dump(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {s_tool("navdump")};
    argv.insert(argv.end(), args.begin(), args.end());
    return TEST_Lines(TEST_RunProgram(argv, {}, 120000).out);
  }
  std::vector<std::string> card() { return {"--card", base + "/card"}; }
  // The listing lines of a board without the "ready" and "end" lines.
  std::vector<std::string> list(const std::string& name) {
    std::vector<std::string> lines = edit(name, "list\n");
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l == "ready" || l == "end"; }),
                lines.end());
    return lines;
  }
  std::string base;
};

const char* const kBoard =
    "wpt 1000 -2000 HOME icon=5 depth=250 date=1700000000\nwpt 5 6 TWO\nroute R 2 3 date=7\n"
    "track T date=5 1,1,0 20,20,3 40,41,5\n";

TEST_F(NavExchangeTools, CardWrittenByOneBoardLoadsOnAnother) {
  EXPECT_EQ(edit("a", std::string(kBoard) + "export\n", card()),
            (std::vector<std::string>{"ready", "wpt 2", "wpt 3", "route 0", "track 0",
                                      "note Nav data successfully exported to MMC/SD card.", "ok"}));
  const Bytes ywr = navgen::ReadFile(base + "/card/TOLVIN/DATA.YWR");
  const Bytes home = navgen::ExRecord(2, 3, 2, navgen::ExWaypoint(1, 5, 250, 1700000000, 1000, -2000, "HOME"));
  EXPECT_NE(std::search(ywr.begin(), ywr.end(), home.begin(), home.end()), ywr.end());
  const std::vector<std::string> lines = dump({base + "/card/TOLVIN"});
  const std::vector<std::string> expected = {
      "F DATA.YWR 316",
      "H 0 type=2 version=3 size=36 index=0",
      "G 0 hide=0 ns=0 icon=1 depth=0 date=0 parent=ffff first=c001 name=486f6d650000000000000000",
      "H 36 type=2 version=3 size=36 index=1",
      "B 1 ns=0 next=cfff items=0002,0003,8800,8040,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff",
      "H 72 type=2 version=3 size=36 index=2",
      "W 2 kind=1 hide=0 ns=0 icon=5 depth=250 date=1700000000 x=1000 y=-2000 name=484f4d450000000000000000",
      "H 108 type=2 version=3 size=36 index=3",
      "W 3 kind=1 hide=0 ns=0 icon=0 depth=0 date=1 x=5 y=6 name=54574f000000000000000000",
      "H 144 type=2 version=3 size=36 index=2999",
      "B 2999 ns=1 next=ffff items=ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff",
      "H 180 type=3 version=3 size=136 index=0",
      "R 0 count=2 hide=0 ns=0 date=7 name=5200000000000000000000000000000000000000 points=0002,0003",
      "F 000.YT 131080",
      "H 0 type=1 version=3 size=0 index=0",
      "T 0 count=3 first=0 date=5 start=1,1 last=40,41 ll=1,1 ur=40,41 name=5400000000000000000000000000000000000000",
      "F DATA.YIT 0",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(edit("b", "import\n", card()),
            (std::vector<std::string>{"ready", "note Loaded 1 tracks, 2 waypoints and 1 routes.", "ok"}));
  EXPECT_EQ(list("b"), list("a"));
  // Its own card again: nothing new, no file changed.
  EXPECT_EQ(edit("b", "import\n", card()), (std::vector<std::string>{"ready", "note No new nav data found.", "ok"}));
  EXPECT_EQ(navgen::ReadFile(base + "/card/TOLVIN/DATA.YWR"), ywr);
}

TEST_F(NavExchangeTools, CardsThatCannotTakeTheExportKeepTheirFiles) {
  ASSERT_EQ(edit("a", std::string(kBoard) + "export\n", card()).back(), "ok");
  const Bytes ywr = navgen::ReadFile(base + "/card/TOLVIN/DATA.YWR");
  const Bytes yt = navgen::ReadFile(base + "/card/TOLVIN/000.YT");
  const std::vector<std::vector<std::string>> cases = {{"--card-ro", base + "/card"},
                                                       {"--card", base + "/card", "--card-free", "5000"}};
  for (const auto& args : cases) {
    EXPECT_EQ(edit("a", "wpt 9 9 MORE\nexport\n", args),
              (std::vector<std::string>{"ready", "wpt 4", "note Export to MMC/SD card failed.", "ok"}))
        << args[0];
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(base + "/card/TOLVIN")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000.YT", "DATA.YIT", "DATA.YWR"})) << args[0];
    EXPECT_EQ(navgen::ReadFile(base + "/card/TOLVIN/DATA.YWR"), ywr) << args[0];
    EXPECT_EQ(navgen::ReadFile(base + "/card/TOLVIN/000.YT"), yt) << args[0];
    edit("a", "delwpt 4\n");
  }
}

TEST_F(NavExchangeTools, PcLinkStreamRebuildsTheStore) {
  const std::string stream = base + "/stream.bin";
  // One track, two waypoints, one route and the root's three group slots.
  const size_t bytes = 131080 + 2 * 36 + 136 + 3 * 36;
  EXPECT_EQ(edit("a", std::string(kBoard) + "pcsend " + stream + "\n").back(),
            "pcsend " + std::to_string(bytes) + " " + std::to_string((bytes + 1023) / 1024));
  const std::vector<std::string> lines = dump({"--stream", stream});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "F stream.bin " + std::to_string(bytes));
  EXPECT_EQ(lines[1], "H 0 type=1 version=3 size=0 index=0");
  EXPECT_EQ(edit("b", "wpt 7 7 GONE\npcreceive " + stream + "\n").back(), "ok");
  EXPECT_EQ(list("b"), list("a"));
  // The older producer: no group slots, icons above 30 as 0.
  EXPECT_EQ(edit("a", "wpt 1 1 BIG icon=45 hide\npcsend " + stream + " nogroups\n").back(),
            "pcsend " + std::to_string(131080 + 3 * 36 + 136) + " " + std::to_string((131080 + 3 * 36 + 136 + 1023) / 1024));
  const std::vector<std::string> old = dump({"--stream", stream});
  EXPECT_NE(std::find(old.begin(), old.end(), "W 4 kind=1 hide=0 ns=0 icon=0 depth=0 date=1 x=1 y=1 name=424947000000000000000000"),
            old.end());
}

TEST_F(NavExchangeTools, PeersSlicesAndFetches) {
  Bytes records;
  for (const Bytes& r : {navgen::Waypoint(1, 3, 0, 11, 100, 200, "P1"), navgen::Waypoint(16, 0, 0, 0, 0, 0, "G"),
                         navgen::Waypoint(2, 4, 0, 12, 300, 400, "P2")}) {
    records.insert(records.end(), r.begin(), r.end());
  }
  navgen::WriteFile(base + "/slice.bin", records);
  const std::vector<std::string> answers =
      edit("a", "peer add 127.0.0.2\npeer add 127.0.0.2\npeer add 127.0.0.1\npeer add 127.0.0.3\npeer add 127.0.0.4\n"
                "peer add 127.0.0.5\nslice 127.0.0.2 add 10 " + base + "/slice.bin\n"
                "fetch 127.0.0.2 10 3 " + base + "/fetched.bin\nfetch 127.0.0.2 2999 2 " + base + "/none.bin\n"
                "slice 127.0.0.9 add 0 " + base + "/slice.bin\nlist\npeer del 127.0.0.3\npeer del 127.0.0.3\n"
                "peer add 127.0.0.5\n");
  const std::vector<std::string> expected = {
      "ready",    "peer 1",  "peer 1",  "peer 0",  "peer 2",  "peer 3",  "peer -1", "slice 1", "fetch 1", "fetch 0",
      "slice 0",
      "G 0 hide=0 ns=0 icon=1 depth=0 date=0 parent=ffff first=c001 name=486f6d650000000000000000",
      "B 1 ns=0 next=cfff items=ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff",
      "B 2999 ns=1 next=ffff items=ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff,ffff",
      "W 4106 kind=1 hide=0 ns=0 icon=3 depth=0 date=11 x=100 y=200 name=503100000000000000000000",
      "W 4108 kind=2 hide=0 ns=0 icon=4 depth=0 date=12 x=300 y=400 name=503200000000000000000000",
      "end",      "peer 2",  "peer -1", "peer 2"};
  EXPECT_EQ(answers, expected);
  const Bytes fetched = navgen::ReadFile(base + "/fetched.bin");
  ASSERT_EQ(fetched.size(), 84u);
  EXPECT_EQ(Bytes(fetched.begin(), fetched.begin() + 28), Bytes(records.begin(), records.begin() + 28));
  EXPECT_EQ(Bytes(fetched.begin() + 28, fetched.begin() + 56), Bytes(28, 0));  // the group slot was not kept
}

// navedit ends (its input at an end) right after an export, whose closed files its "sync" thread
// flushes a moment later; the flush resolves the board folder through the file layer's tables,
// the card's mount among them. The tool's end is held open after the program's static
// destructors (tool_end_pause) for longer than the sync thread's rest: a tool that left by
// returning from main would have freed those tables under the flush.
TEST_F(NavExchangeTools, TheToolEndsWhileItsSyncThreadFlushes) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  const std::string inputFile = base + "/a.txt";
  std::ofstream(inputFile) << kBoard << "export\n";
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$NAV_INPUT\"", s_tool("navedit")};
  for (const std::string& a : card()) argv.push_back(a);
  const ChildResult r = TEST_RunProgram(argv,
                                        {"TOLVIN_BOARD=" + base + "/a", "NAV_INPUT=" + inputFile,
                                         std::string("LD_PRELOAD=") + TOOL_END_PAUSE, "TOLVIN_TEST_END_PAUSE_MS=8000",
                                         "ASAN_OPTIONS=" + options},
                                        120000);
  EXPECT_FALSE(r.sanitizer);  // the report itself is in the failure the wait adds
  EXPECT_EQ(r.status, 0) << TEST_Ending(r);
  const std::vector<std::string> lines = TEST_Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ok");
}

// A navedit process whose standard input we hold, killed with SIGKILL once a condition holds.
struct Running {
  pid_t pid = -1;
  int in = -1, out = -1;
};

Running s_start(const std::string& board, const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const std::string tool = s_tool("navedit");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    setenv("TOLVIN_BOARD", board.c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  return {pid, in[1], out[0]};
}

// Waits (at most 60 s) until the condition holds or the process answered `line`; then kills it.
void s_killWhen(Running& r, const std::string& command, const std::function<bool()>& condition) {
  ASSERT_EQ(write(r.in, command.data(), command.size()), static_cast<ssize_t>(command.size()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    pollfd p = {r.out, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      char buffer[256];
      if (read(r.out, buffer, sizeof buffer) <= 0) break;
    }
  }
  kill(r.pid, SIGKILL);
  waitpid(r.pid, nullptr, 0);
  close(r.in);
  close(r.out);
}

std::map<std::string, Bytes> s_folder(const std::string& dir) {
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = navgen::ReadFile(e.path().string());
  return files;
}

// The names of the files that differ between two folders' contents ("" when none).
std::string s_differences(const std::map<std::string, Bytes>& a, const std::map<std::string, Bytes>& b) {
  std::string out;
  for (const auto& [name, bytes] : a) {
    if (b.count(name) == 0 || b.at(name) != bytes) out += " " + name;
  }
  for (const auto& [name, bytes] : b) {
    if (a.count(name) == 0) out += " +" + name;
  }
  return out;
}

bool s_anyTemporary(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.path().filename().string().back() == '~') return true;
  }
  return false;
}

TEST_F(NavExchangeTools, KillsDuringTransfersLeaveWholeFiles) {
  // Old content on the card; the new content written once to another card for comparison.
  std::string tracks;
  for (int t = 0; t < 12; t++) tracks += "track T" + std::to_string(t) + " date=5 1,1,0 20,20,3 " + std::to_string(40 + t) + ",41,5\n";
  ASSERT_EQ(edit("a", std::string(kBoard) + tracks + "export\n", card()).back(), "ok");
  const std::map<std::string, Bytes> before = s_folder(base + "/card/TOLVIN");
  fs::create_directories(base + "/newcard");
  ASSERT_EQ(edit("a", "wpt 8 8 NEWER date=9\ndeltrack 3\nexport\n", {"--card", base + "/newcard"}).back(), "ok");
  const std::map<std::string, Bytes> after = s_folder(base + "/newcard/TOLVIN");
  const std::string folder = base + "/card/TOLVIN";

  // Export killed once its first temporary file exists, and once its last one does.
  const std::vector<std::function<bool()>> moments = {
      [&] { return s_anyTemporary(folder); }, [&] { return fs::exists(folder + "/DATA.YIT~"); }};
  for (size_t m = 0; m < moments.size(); m++) {
    Running r = s_start(base + "/a", card());
    s_killWhen(r, "export\n", moments[m]);
    for (const auto& [name, bytes] : s_folder(folder)) {
      if (name.back() == '~') continue;
      const bool old = before.count(name) != 0 && before.at(name) == bytes;
      const bool fresh = after.count(name) != 0 && after.at(name) == bytes;
      EXPECT_TRUE(old || fresh) << m << " " << name;
    }
    ChildResult dumped = TEST_RunProgram({s_tool("navdump"), base + "/a/usr/tolvin"}, {}, 120000);
    EXPECT_EQ(dumped.status, 0) << dumped.out;
  }
  // A finished export puts the whole new set in place and leaves no temporary file.
  ASSERT_EQ(edit("a", "export\n", card()).back(), "ok");
  EXPECT_EQ(s_differences(s_folder(folder), after), "");

  // Import and PC-link receive killed once the first flash file is written: the next start
  // reads every flash file, and the card is unchanged.
  const std::string stream = base + "/stream.bin";
  ASSERT_EQ(edit("a", "pcsend " + stream + "\n").back().rfind("pcsend ", 0), 0u);
  const std::vector<std::pair<std::string, std::string>> transfers = {{"b", "import\n"}, {"c", "pcreceive " + stream + "\n"}};
  for (const auto& [name, command] : transfers) {
    edit(name, "list\n");  // a board with its root
    const std::string tracksDir = base + "/" + name + "/usr/tolvin/tracks";
    Running r = s_start(base + "/" + name, card());
    s_killWhen(r, command, [&] {
      std::error_code ec;
      return fs::directory_iterator(tracksDir, ec) != fs::directory_iterator();
    });
    // Every record file reads; a save cut short leaves only its temporary file, which the next
    // start deletes.
    ChildResult dumped = TEST_RunProgram({s_tool("navdump"), base + "/" + name + "/usr/tolvin"}, {}, 120000);
    for (const std::string& line : TEST_Lines(dumped.out)) {
      if (line.rfind("E ", 0) == 0) {
        EXPECT_NE(line.find(".tmp unfinished save"), std::string::npos) << name << " " << line;
      }
    }
    EXPECT_EQ(s_differences(s_folder(folder), after), "") << name;
  }
}

}  // namespace
