// Recording and playback in the running unit: the simulator replays the built-in recording with
// a card in slot 0; the review view is chosen, its hot menu's "Start Recording"
// starts a recording on the card, "Stop Recording" ends it, the thumbnail list then holds it and
// RIGHT plays it back (run state 11) until every beam has ended ("CPSP" 16). The files are
// checked byte by byte where the recording fixes them.
#include <gtest/gtest.h>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/card_doubles.h"
#include "support/service_fixture.h"
#include "support/unit_run.h"

namespace {

namespace fs = std::filesystem;

bool s_bControl(const std::string& board, const std::string& line) {
  int fd = open((board + "/host/ctl").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

struct Item {
  bool seen = false;
  bool valid = false;
  unsigned long value = 0;
};
// The newest line of an item in items.log: "<ms> <ID> valid|expired <u32> <f32>" or "missing".
Item s_Newest(const std::string& items, const std::string& id) {
  Item it;
  std::istringstream in(items);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream one(line);
    std::string ms, name, state;
    if (!(one >> ms >> name >> state) || name != id) continue;
    it = Item{};
    it.seen = true;
    unsigned long bits = 0;
    if (state == "valid" && one >> bits) {
      it.valid = true;
      it.value = bits;
    }
  }
  return it;
}

class RecordRun : public ::testing::Test {
 protected:
  void SetUp() override {
    board_ = TEST_FreshBoard("-record-run");
    card_ = board_ + "-card";
    fs::remove_all(card_);
    fs::create_directories(card_);
    const fs::path from = fs::path(TEST_UnitBinary()).parent_path() / "generated/sonar/SONARSIM";
    fs::create_directories(board_ + "/usr/tolvin/SONARSIM");
    for (const char* f : {"DIREV2.SON", "DIREV2.IDX"}) fs::copy_file(from / f, board_ + "/usr/tolvin/SONARSIM/" + f);
    const std::string script = board_ + "/start.ctl";
    std::ifstream src(std::string(TOLVIN_SOURCE_DIR) + "/scripts/simulator.ctl");
    // The last line marks the end of the start script in items.log. Before it, the views settle:
    // two seconds after the start the first sonar views go again and the view task moves on to
    // the review view by itself, which must not be taken for the view a key brought.
    std::ofstream(script) << "sd insert 0 " << card_ << "\n"
                          << src.rdbuf() << "\nawait log 60000 update CVEW to 155\nitem SVCR\n";
    std::vector<std::string> argv = {TEST_UnitBinary()};
    std::vector<std::string> env = {"TOLVIN_BOARD=" + board_, "TOLVIN_SCRIPT=" + script, "TOLVIN_VSYNC_HZ=0"};
    thread_ = std::thread([this, argv, env] { result_ = TEST_RunProgram(argv, env, 400000); });
  }
  void TearDown() override {
    if (thread_.joinable()) {
      TEST_WaitFor([&] { return s_bControl(board_, "term"); }, 10000);
      thread_.join();
      if (HasFailure()) ADD_FAILURE() << "the unit: " << TEST_Ending(result_);
    }
  }
  std::string items() const { return TEST_ReadFile(board_ + "/host/items.log"); }
  // A snap of the scanned-out page (width 0 when none could be read).
  TestPng snap() {
    const std::string png = board_ + "/screen-" + std::to_string(snaps_++) + ".png";
    TestPng p;
    if (!s_bControl(board_, "snap " + png)) return p;
    TEST_WaitFor([&] {
      p = TEST_ReadPng(png);
      return p.width == 1024;
    }, 5000);
    return p;
  }
  // Whether the screen shows the review view's grey panel.
  bool reviewDrawn() {
    const TestPng p = snap();
    if (p.width != 1024) return false;
    auto grey = [](COLOR c) {
      const int r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
      return r == b && std::abs(g / 2 - r) <= 1 && r >= 5 && r <= 20;
    };
    const COLOR c = p.at(700, 300);
    return grey(c) && p.at(900, 200) == c && p.at(500, 100) == c;
  }
  // Whether a hot menu hangs from the top with its first row active (an amber border along the
  // top rows of the screen's middle).
  bool hotMenuDrawn() {
    const TestPng p = snap();
    if (p.width != 1024) return false;
    for (U32 y = 590; y < 600; y++) {
      for (U32 x = 400; x < 600; x += 50) {
        const COLOR c = p.at(x, y);
        if ((c >> 11) >= 24 && ((c >> 5) & 0x3F) >= 32 && (c & 0x1F) <= 8) return true;
      }
    }
    return false;
  }
  // Asks for the items about every 300 ms until the condition holds.
  bool waitItems(const std::string& ids, const std::function<bool(const std::string&)>& done, int timeoutMs) {
    int polls = 0;
    return TEST_WaitFor(
        [&] {
          if (polls++ % 300 == 0) s_bControl(board_, "item " + ids);
          return done(items());
        },
        timeoutMs);
  }
  bool waitItem(const std::string& id, unsigned long value, int timeoutMs) {
    return waitItems(id, [&](const std::string& log) {
      const Item it = s_Newest(log, id);
      return it.valid && it.value == value;
    }, timeoutMs);
  }
  // The menu ignores sideways keys for a moment after it opened or moved: RIGHT is tapped again
  // until the item shows the value (each tap waits long enough to see its effect, on a loaded
  // machine too).
  bool rightUntil(const std::string& id, unsigned long value) {
    for (int k = 0; k < 6; k++) {
      tap("RIGHT");
      if (waitItem(id, value, 20000)) return true;
    }
    return false;
  }
  // EXIT until no menu is open ("CMNU" 0); EXIT is tapped only while a menu shows.
  bool closeMenu() {
    for (int k = 0; k < 6; k++) {
      if (waitItem("CMNU", 0, 2000)) return true;
      tap("EXIT");
      if (waitItem("CMNU", 0, 5000)) return true;
    }
    return false;
  }
  // The `menu dump` verb's active line ("" when none came).
  std::string active() {
    const std::string file = board_ + "/menus-" + std::to_string(dumps_++) + ".txt";
    if (!s_bControl(board_, "menu dump " + file)) return "";
    TEST_WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, 10000);
    return TEST_LastLine(TEST_ReadFile(file));
  }
  // DOWN until the open hot menu's highlighted row is row (a linked motor's rows may come
  // first), each step once the dump showed the last one; a DOWN that changes nothing within 3 s
  // goes again.
  bool downTo(const std::string& row) {
    std::string now = active();
    for (int k = 0; k < 20; k++) {
      const std::vector<std::string> f = TEST_TabFields(now);
      if (f.size() >= 4 && f[1] == "hot" && f[3] == row) return true;
      const std::string before = now;
      tap("DOWN");
      TEST_WaitFor([&] { return (now = active()) != before; }, 3000);
    }
    return false;
  }
  // A key tap once the host-control reader takes it.
  void tap(const std::string& key) { EXPECT_TRUE(TEST_WaitFor([&] { return s_bControl(board_, "key tap " + key); }, 20000)); }

  std::string board_, card_;
  int snaps_ = 0, dumps_ = 0;
  ChildResult result_;
  std::thread thread_;
};

TEST_F(RecordRun, RecordOnTheCardThenPlayItBack) {
  // The start script has ended and the simulator runs ("CCST" 4).
  ASSERT_TRUE(TEST_WaitFor([&] { return s_Newest(items(), "SVCR").seen; }, 240000)) << items();
  ASSERT_TRUE(waitItem("CCST", 4, 60000)) << items();
  // The views may still change right after the start (views not there yet are replaced, a late
  // EXIT goes back a view), so each try chooses the review view (layer 155) again and checks that
  // the recording started.
  bool recording = false;
  for (int attempt = 0; attempt < 4 && !recording; attempt++) {
    ASSERT_TRUE(closeMenu()) << items();
    // The review view chosen with the "view" verb, as the hot menu chooses one, again until it
    // has held for 3 s.
    auto heldSince = std::chrono::steady_clock::now();
    bool held = false;
    const bool review = TEST_WaitFor([&] {
      if (!waitItem("CVEW", 155, 1000)) {
        s_bControl(board_, "view 155");
        held = false;
        return false;
      }
      if (!held) heldSince = std::chrono::steady_clock::now();
      held = true;
      return std::chrono::steady_clock::now() - heldSince >= std::chrono::seconds(3);
    }, 90000);
    ASSERT_TRUE(review) << items();
    // The view registers its hot menu's items when it draws: its first frame is awaited. The
    // hot menu ("CMNU" 2) then opens; DOWN to "Start Recording", RIGHT takes it.
    int polls = 0;
    ASSERT_TRUE(TEST_WaitFor([&] { return polls++ % 500 == 0 && reviewDrawn(); }, 60000));
    // A five-second note of the start takes the key that closes it: MENU again while no hot menu
    // opened.
    bool hot = false;
    for (int k = 0; k < 3 && !hot; k++) {
      tap("MENU");
      hot = waitItem("CMNU", 2, 10000);
    }
    ASSERT_TRUE(hot) << items();
    polls = 0;
    TEST_WaitFor([&] { return polls++ % 500 == 0 && hotMenuDrawn(); }, 30000);
    ASSERT_TRUE(downTo("Start Recording")) << active();
    recording = rightUntil("CSRE", 1);
  }
  ASSERT_TRUE(recording) << items();
  ASSERT_TRUE(closeMenu()) << items();
  const std::string son = card_ + "/RECORD/R00001/B001.SON";
  ASSERT_TRUE(TEST_WaitFor([&] {
    std::error_code e;
    return fs::exists(son, e) && fs::file_size(son, e) > 30000;
  }, 120000));
  // "Stop Recording" is the recording screen's hot menu.
  tap("MENU");
  ASSERT_TRUE(waitItem("CMNU", 2, 30000)) << items();
  ASSERT_TRUE(downTo("Stop Recording")) << active();
  ASSERT_TRUE(rightUntil("CSRE", 0)) << items();
  ASSERT_TRUE(closeMenu()) << items();
  const std::string datPath = card_ + "/RECORD/R00001.DAT";
  ASSERT_TRUE(TEST_WaitFor([&] {
    std::error_code e;
    return fs::exists(datPath, e) && fs::file_size(datPath, e) == 64;
  }, 30000));
  const std::string dat = TEST_ReadHostFile(datPath);
  EXPECT_EQ(static_cast<unsigned char>(dat[0]), 0xC1);
  EXPECT_EQ(dat.substr(32, 12), std::string("R00001.SON\0\0", 12));
  const unsigned pings = (static_cast<unsigned char>(dat[44]) << 24) | (static_cast<unsigned char>(dat[45]) << 16) |
                         (static_cast<unsigned char>(dat[46]) << 8) | static_cast<unsigned char>(dat[47]);
  EXPECT_GT(pings, 0u);
  // Every index entry of beam 1 points at a record's magic and its beam tag.
  const std::string son1 = TEST_ReadHostFile(son);
  const std::string idx1 = TEST_ReadHostFile(card_ + "/RECORD/R00001/B001.IDX");
  ASSERT_GE(idx1.size(), 16u);
  EXPECT_EQ(idx1.size() % 8, 0u);
  for (size_t e = 0; e + 8 <= idx1.size(); e += 8) {
    const size_t at = (static_cast<unsigned char>(idx1[e + 4]) << 24) | (static_cast<unsigned char>(idx1[e + 5]) << 16) |
                      (static_cast<unsigned char>(idx1[e + 6]) << 8) | static_cast<unsigned char>(idx1[e + 7]);
    ASSERT_LT(at + 72, son1.size());
    EXPECT_EQ(son1.substr(at, 3), std::string("\xC0\xDE\xAB", 3)) << at;
    EXPECT_EQ(static_cast<unsigned char>(son1[at + 3]) & 0xFE, 0x20) << at;  // 0x21, or 0x20 simulated
    EXPECT_EQ(son1.substr(at + 44, 2), std::string("\x50\x01", 2)) << at;
  }
  // The thumbnail list shows the recording; RIGHT plays it until every beam has ended.
  // (the list is read again on the view's next frames: RIGHT is repeated until playback runs).
  ASSERT_TRUE(rightUntil("CCST", 11)) << items();
  EXPECT_TRUE(waitItem("CPSP", 16, 240000)) << items();
  EXPECT_TRUE(waitItems("ILAT ILON IHDG ISPD IDTM", [](const std::string& l) {
    for (const char* id : {"ILAT", "ILON", "IDTM"})
      if (!s_Newest(l, id).valid) return false;
    return true;
  }, 20000)) << items();
  TEST_WaitFor([&] { return s_bControl(board_, "term"); }, 10000);
  thread_.join();
  EXPECT_EQ(result_.status, 2) << result_.out;
  EXPECT_EQ(result_.out.find("Couldn't return descriptor"), std::string::npos);
}

}  // namespace
