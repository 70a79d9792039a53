// Recording and playback in the running unit: the simulator replays the built-in recording with
// a card in slot 0; the VIEW key goes round to the review view, its hot menu's "Start Recording"
// starts a recording on the card, "Stop Recording" ends it, the thumbnail list then holds it and
// RIGHT plays it back (run state 11) until every beam has ended ("CPSP" 16). The files are
// checked byte by byte where the recording fixes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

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
    std::ofstream(script) << "sd insert 0 " << card_ << "\n" << src.rdbuf();
    std::vector<std::string> argv = {TEST_UnitBinary()};
    std::vector<std::string> env = {"TOLVIN_BOARD=" + board_, "TOLVIN_SCRIPT=" + script, "TOLVIN_VSYNC_HZ=0"};
    thread_ = std::thread([this, argv, env] { result_ = TEST_RunProgram(argv, env, 400000); });
  }
  void TearDown() override {
    if (thread_.joinable()) {
      TEST_WaitFor([&] { return s_bControl(board_, "term"); }, 10000);
      thread_.join();
    }
  }
  std::string items() const { return TEST_ReadFile(board_ + "/host/items.log"); }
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
  // A key tap once the host-control reader takes it.
  void tap(const std::string& key) { EXPECT_TRUE(TEST_WaitFor([&] { return s_bControl(board_, "key tap " + key); }, 20000)); }

  std::string board_, card_;
  ChildResult result_;
  std::thread thread_;
};

TEST_F(RecordRun, RecordOnTheCardThenPlayItBack) {
  // The simulator runs ("CCST" 4).
  ASSERT_TRUE(waitItem("CCST", 4, 180000)) << items();
  // VIEW goes round the views until the review view (layer 155) is shown.
  bool review = false;
  for (int k = 0; k < 40 && !review; k++) {
    tap("VIEW");
    review = waitItems("CVEW", [&](const std::string& log) {
      const Item v = s_Newest(log, "CVEW");
      return v.valid && v.value == 155;
    }, 3000);
  }
  ASSERT_TRUE(review) << items();
  // Its hot menu opens on "Start Recording"; RIGHT takes it.
  tap("MENU");
  tap("RIGHT");
  ASSERT_TRUE(waitItem("CSRE", 1, 30000)) << items();
  const std::string son = card_ + "/RECORD/R00001/B001.SON";
  ASSERT_TRUE(TEST_WaitFor([&] {
    std::error_code e;
    return fs::exists(son, e) && fs::file_size(son, e) > 30000;
  }, 120000));
  // "Stop Recording" is the recording screen's hot menu.
  tap("MENU");
  tap("RIGHT");
  ASSERT_TRUE(waitItem("CSRE", 0, 30000)) << items();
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
  // Every record of beam 1 begins with a simulated ping's magic; its index entries point at them.
  const std::string son1 = TEST_ReadHostFile(son);
  const std::string idx1 = TEST_ReadHostFile(card_ + "/RECORD/R00001/B001.IDX");
  ASSERT_GE(idx1.size(), 16u);
  EXPECT_EQ(idx1.size() % 8, 0u);
  for (size_t e = 0; e + 8 <= idx1.size(); e += 8) {
    const size_t at = (static_cast<unsigned char>(idx1[e + 4]) << 24) | (static_cast<unsigned char>(idx1[e + 5]) << 16) |
                      (static_cast<unsigned char>(idx1[e + 6]) << 8) | static_cast<unsigned char>(idx1[e + 7]);
    ASSERT_LT(at + 72, son1.size());
    EXPECT_EQ(son1.substr(at, 4), std::string("\xC0\xDE\xAB\x20", 4)) << at;
    EXPECT_EQ(son1.substr(at + 44, 2), std::string("\x50\x01", 2)) << at;
  }
  // The thumbnail list shows the recording; RIGHT plays it until every beam has ended.
  tap("RIGHT");
  ASSERT_TRUE(waitItem("CCST", 11, 30000)) << items();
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
