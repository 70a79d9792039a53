// The host-control verb "await": scripts wait for a log text, an item's value or a pixel.
#include "board/host/await_verb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <string>
#include <thread>
#include <vector>

#include "board/host/fb_device.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "core/service/log_observer.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

class AwaitVerb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
    AWAIT_VERB_vStart();
  }
  static void TearDownTestSuite() { LOG_vSetObserver(nullptr); }
  void SetUp() override {
    H_DATABASE_vInit();
    AWAIT_VERB_vReset();
  }
};

TEST_F(AwaitVerb, LogTextsAreFoundInOrderEachOnce) {
  log_me("T_STARTUP_vStartSystem: run state %d", 2);
  log_me("first mark");
  log_me("second mark");
  // Logged before the wait began: found at once, words joined by one blank.
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await log 0 run   state 2"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await log 0 second mark"));
  // The search goes on after the last match: the earlier line does not count again.
  LogCapture log;
  EXPECT_FALSE(HOSTCTL_bExecuteLine("await log 0 first mark"));
  EXPECT_TRUE(log.count("host control: await log timed out after 0 ms: first mark") == 1);
  // Text is matched within one logged line, never across two.
  log_me("alpha");
  log_me("beta");
  EXPECT_FALSE(HOSTCTL_bExecuteLine("await log 0 alpha beta"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await log 0 beta"));
}

TEST_F(AwaitVerb, AWaitingReaderWakesOnTheLine) {
  // Another thread logs the line while the reader waits (or just before it began).
  std::thread logger([] {
    for (int i = 0; i < 200; i++) log_me("tick %d", i);
    log_me("the awaited line");
  });
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await log 60000 the awaited line"));
  logger.join();
}

TEST_F(AwaitVerb, ItemComparisons) {
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("AD05"), 35200, 5));
  struct Case {
    const char* line;
    BOOLEAN met;
  } cases[] = {
      {"await item AD05 = 35200 0", TRUE},   {"await item AD05 != 35200 0", FALSE},
      {"await item AD05 < 35201 0", TRUE},   {"await item AD05 <= 35199 0", FALSE},
      {"await item AD05 > 35199 0", TRUE},   {"await item AD05 >= 35201 0", FALSE},
      {"await item ZZZZ = 0 0", FALSE},  // missing
  };
  for (const Case& c : cases) EXPECT_EQ(HOSTCTL_bExecuteLine(c.line), c.met) << c.line;
}

TEST_F(AwaitVerb, BadLinesAreRefusedWithAReason) {
  LogCapture log;
  for (const char* line : {"await", "await log", "await log 5", "await log x text", "await log 86400001 text",
                           "await item AD5 = 1 0", "await item AD05 == 1 0", "await item AD05 = -1 0",
                           "await item AD05 = 1", "await pixel 1024 0 0x0000 0", "await pixel 0 600 0x0000 0",
                           "await pixel 0 0 0x00000 0", "await pixel 0 0 0xZZZZ 0", "await beep 0"})
    EXPECT_FALSE(HOSTCTL_bExecuteLine(line)) << line;
  EXPECT_EQ(log.count("timed out"), 0u);
  EXPECT_GE(log.count("host control: await item needs ID OP VALUE MS"), 4u);
  EXPECT_EQ(log.count("host control: await needs log, item or pixel"), 2u);
}

// "if item": the rest of the line runs as a line of its own only while the item compares so.
std::vector<std::string> s_marks;
BOOLEAN s_bVerbMark(int argc, char* argv[]) {
  std::string words;
  for (int i = 1; i < argc; i++) words += std::string(i > 1 ? " " : "") + argv[i];
  s_marks.push_back(words);
  return TRUE;
}

TEST_F(AwaitVerb, IfRunsTheRestOfTheLineOnlyWhileTheItemComparesSo) {
  HOSTCTL_vRegisterVerb("mark", s_bVerbMark);
  ASSERT_FALSE(H_DATABASE_bUpdateValueU32(FCID("AD05"), 35200, 5));
  struct Case {
    const char* line;
    BOOLEAN ran;
    const char* marked;  // the words the inner line gave the verb ("" when it did not run)
  } cases[] = {
      {"if item AD05 = 35200 mark a   b", TRUE, "a b"},
      {"if item AD05 >= 35201 mark c", FALSE, ""},
      {"if item AD05 != 1 mark", TRUE, ""},
      {"if item ZZZZ = 0 mark d", FALSE, ""},  // missing
      {"if item AD05 < 40000 await item AD05 = 35200 0", TRUE, nullptr},
      {"if item AD05 < 40000 await item AD05 = 1 0", FALSE, nullptr},  // the inner line's answer
  };
  LogCapture log;
  for (const Case& c : cases) {
    s_marks.clear();
    EXPECT_EQ(HOSTCTL_bExecuteLine(c.line), c.ran) << c.line;
    if (c.marked == nullptr) continue;
    const bool marks = c.ran && std::string(c.line).find(" mark") != std::string::npos;
    EXPECT_EQ(s_marks, marks ? std::vector<std::string>{c.marked} : std::vector<std::string>{}) << c.line;
  }
  // A condition that does not hold is no fault: only the inner await's time-out was logged.
  EXPECT_EQ(log.count("host control: if"), 0u);
  EXPECT_EQ(log.count("timed out"), 1u);
  for (const char* line : {"if", "if item", "if item AD05 = 35200", "if log 0 x mark", "if item AD5 = 1 mark",
                           "if item AD05 == 1 mark", "if item AD05 = -1 mark"}) {
    s_marks.clear();
    EXPECT_FALSE(HOSTCTL_bExecuteLine(line)) << line;
    EXPECT_TRUE(s_marks.empty()) << line;
  }
  EXPECT_EQ(log.count("host control: if needs item ID OP VALUE and a line"), 7u);
}

TEST_F(AwaitVerb, PixelsCountUpFromTheBottomLine) {
  setenv("TOLVIN_VSYNC_HZ", "0", 1);
  unsetenv("TOLVIN_NO_FB");
  FB_DEVICE_vReadSettings();
  FB_DEVICE_vReset();
  const int fd = HOSTFS_open("/dev/fb0", O_RDWR);
  ASSERT_GE(fd, 0) << strerror(errno);
  void* base = HOSTFS_mmap(nullptr, FB_DEVICE_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ASSERT_NE(base, MAP_FAILED);
  U16* pixels = static_cast<U16*>(base);
  pixels[599 * 1024 + 3] = 0xF800;  // the bottom line of page 0, x 3
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await pixel 3 0 0xF800 0"));
  EXPECT_TRUE(HOSTCTL_bExecuteLine("await pixel 3 599 !0xF800 0"));
  EXPECT_FALSE(HOSTCTL_bExecuteLine("await pixel 4 0 0xF800 0"));
  HOSTFS_close(fd);
  FB_DEVICE_vReset();
}

}  // namespace
