// The log line, the fatal-error file and the ends of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "board/host/hostfs.h"
#include "core/service/l_clock.h"
#include "core/service/l_utils.h"
#include "core/service/log_me.h"
#include "core/service/options.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/log_capture.h"

namespace {

std::atomic<S64> s_fakeMillis{0};
S64 s_fakeClock(void) { return s_fakeMillis.load(); }

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    OPTIONS_vReset();
  }
  void TearDown() override { L_CLOCK_vSetRawSource(nullptr); }
};

TEST_F(Log, LineLayoutWithAnInjectedClock) {
  LogCapture capture;
  L_CLOCK_vSetRawSource(s_fakeClock);
  s_fakeMillis = 5000;
  log_me("first %d", 1);
  s_fakeMillis = 5000 + 1234;
  log_me("second");
  std::string text = capture.text();
  EXPECT_NE(text.find(" 72 MAINTHREAD first 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("    1.234     6.234 72 MAINTHREAD second\r\n"), std::string::npos) << text;
}

TEST_F(Log, TimesAreSixtyFourBitAndDoNotWrap) {
  LogCapture capture;
  L_CLOCK_vSetRawSource(s_fakeClock);
  s_fakeMillis = (S64{1} << 31) + 1234;
  log_me("late");
  EXPECT_NE(capture.text().find("2147484.882 72 MAINTHREAD late\r\n"), std::string::npos) << capture.text();
  // 3,000,000 s lie beyond that time: no quit.
  quit_seconds = S64{3000000} * 1000;
  log_me("still running");
  quit_seconds = 0;
  EXPECT_NE(capture.text().find("still running"), std::string::npos);
}

TEST_F(Log, ThreadsOutsideTheTableAreTheMainThread) {
  LogCapture capture;
  std::thread([] { log_me("from another thread"); }).join();
  EXPECT_NE(capture.text().find(" 72 MAINTHREAD from another thread\r\n"), std::string::npos);
}

TEST_F(Log, LongTextsAreCutAndKeepTheirLineEnd) {
  LogCapture capture;
  std::string longText(600, 'x');
  log_me("%s", longText.c_str());
  std::string text = capture.text();
  size_t at = text.find(std::string(255, 'x'));
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(text.substr(at + 255, 2), "\r\n");
}

TEST_F(Log, NoLogWritesNothing) {
  LogCapture capture;
  opt_nolog = TRUE;
  log_me("hidden");
  opt_nolog = FALSE;
  EXPECT_EQ(capture.text().find("hidden"), std::string::npos);
}

TEST_F(Log, SystemDateGoesThroughTheCommandSeamOncePerHourOfChange) {
  LogCapture capture;
  L_UTILS_vSetSysDate(1700000000);
  L_UTILS_vSetSysDate(1700001000);  // 1,000 s later: nothing
  std::string text = capture.text();
  size_t first = text.find("date -u -s 2023.11.14-22:13:20");
  EXPECT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.find("date -u -s", first + 1), std::string::npos);
}

std::string s_readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Fatal, ErrorAndResetAppendToFatalLogAndEndWithTen) {
  char path[4096];
  HOSTFS_vInit();
  ASSERT_TRUE(HOSTFS_bResolve("/usr/tolvin/FATAL.LOG", path, sizeof path));
  remove(path);
  for (int round = 0; round < 2; round++) {
    ChildResult r = TEST_RunInChild([] {
      ERROR_error("t_test.cpp", 42, "something broke");
      U_RESET_vReset(FALSE, FALSE);
    });
    EXPECT_EQ(r.status, 10);
    EXPECT_NE(r.out.find(" error: something broke in t_test.cpp at 42\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status 10\r\n"), std::string::npos);
  }
  std::string log = s_readFile(path);
  // Two appended pairs: the ctime line ("Sat Dec 12 02:30:18 2026\n") and the error line.
  std::istringstream lines(log);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    if (count % 2 == 0) {
      EXPECT_EQ(line.size(), 24u) << line;
      EXPECT_EQ(line[3], ' ');
    } else {
      EXPECT_EQ(line, "error: something broke in t_test.cpp at 42");
    }
    count++;
  }
  EXPECT_EQ(count, 4);
  EXPECT_EQ(log.back(), '\n');
}

// Every power-down ends with status 10; the line before the exit line tells a switch-off (POWER
// held: the keyboard task calls H_SHUTDOWN_vShutdown) from a reset and from a fatal error.
TEST(Fatal, PowerDownSaysWhetherItIsASwitchOffAResetOrAnError) {
  struct Case {
    void (*end)(void);
    const char* said;
  };
  const Case cases[] = {
      {[] { H_SHUTDOWN_vShutdown(); }, " switched off: power down (status 10)\r\n"},
      {[] { U_RESET_vReset(TRUE, FALSE); }, " power down for a reset (status 10)\r\n"},
      {[] {
         setenv("TOLVIN_CWD", "/no/such/root", 1);  // FATAL.LOG of the test above stays as it is
         ERROR_error("t_test.cpp", 9, "broken");
         U_RESET_vReset(FALSE, FALSE);
       },
       " power down after a fatal error (status 10)\r\n"},
  };
  const char* const all[] = {"switched off", "for a reset", "after a fatal error"};
  for (const Case& c : cases) {
    ChildResult r = TEST_RunInChild([&] { c.end(); });
    EXPECT_EQ(r.status, 10) << c.said;
    const size_t at = r.out.find(c.said);
    ASSERT_NE(at, std::string::npos) << r.out;
    // The exit line follows it; no other cause is named.
    EXPECT_NE(r.out.find("status 10\r\n", at + strlen(c.said)), std::string::npos) << r.out;
    int named = 0;
    for (const char* cause : all) named += r.out.find(cause) != std::string::npos;
    EXPECT_EQ(named, 1) << r.out;
  }
}

TEST(Fatal, MissingRootStillLogsTheError) {
  ChildResult r = TEST_RunInChild([] {
    setenv("TOLVIN_CWD", "/no/such/root", 1);
    ERROR_error("t_test.cpp", 7, std::string(300, 'd').c_str());
    fflush(stdout);
  });
  EXPECT_NE(r.out.find(" Error opening /no/such/root/FATAL.LOG, Result = -1, error 2, No such file or directory\r\n"),
            std::string::npos)
      << r.out;
  // The error line is cut to its 128-byte buffer and keeps its line end.
  EXPECT_NE(r.out.find(" error: " + std::string(119, 'd') + "\r\n"), std::string::npos) << r.out;
}

TEST(Ends, QuitSecondsEndsWithFourEvenWithoutLog) {
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    opt_nolog = TRUE;
    quit_seconds = 1;
    for (;;) {
      log_me("tick");
      L_CLOCK_Sleep(1);
    }
  });
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out.find("tick"), std::string::npos);
}

TEST(Ends, QuitSecondsDumpsAndSaysWhy) {
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    quit_seconds = 1;
    for (;;) {
      log_me("tick");
      L_CLOCK_Sleep(1);
    }
  });
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(r.err.find("task information (72 total)"), std::string::npos);
  EXPECT_NE(r.err.find(" quit seconds expired\r\n"), std::string::npos);
  EXPECT_NE(r.err.find("status 4\r\n"), std::string::npos);
}

}  // namespace

namespace {

// Run by the test below in a process of its own.
TEST(Ends, DISABLED_InterruptWhileThreadsLog) {
  TEST_vServiceInit();
  for (int i = 0; i < 4; i++) {
    std::thread([] {
      for (;;) log_me("busy");
    }).detach();
  }
  L_CLOCK_Sleep(20);
  kill(getpid(), SIGINT);
  for (;;) L_CLOCK_Sleep(1000);
}

// The interrupt ends the process while four threads log without pause: no lock the loggers
// hold keeps it from ending. How long that takes depends on how the processor is shared, so
// the deadline is generous; a hang runs into it and a timed-out child has no status 2.
TEST(Ends, InterruptWhileThreadsLogEndsWithTwo) {
  for (int round = 0; round < 20; round++) {
    ChildResult r = TEST_RunSelfTest("Ends.DISABLED_InterruptWhileThreadsLog", 60000);
    EXPECT_FALSE(r.timedOut) << round;
    EXPECT_EQ(r.status, 2) << round;
    EXPECT_NE(r.err.find("memory block information (0 static 8 dynamic)"), std::string::npos) << round;
  }
}

}  // namespace
