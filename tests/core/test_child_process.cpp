// The tests' child processes: a child that ends by a sanitizer's report, or hangs, fails the
// running test with its whole output in the log, and the wait for it ends with the report or
// the hang guard, not with the test program's own time limit.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace {

struct Observed {
  ChildResult r;
  std::vector<std::string> failures;  // the failures the wait added to the running test
  double seconds = 0;
};

// Runs start with the running test's failures caught, and times it.
Observed s_observe(const std::function<ChildResult()>& start) {
  Observed o;
  ::testing::TestPartResultArray results;
  const auto t0 = std::chrono::steady_clock::now();
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                        &results);
    o.r = start();
  }
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (int i = 0; i < results.size(); i++) o.failures.push_back(results.GetTestPartResult(i).message());
  return o;
}

ChildResult s_shell(const std::string& script, int timeoutMs = 120000) {
  return TEST_RunProgram({"/bin/sh", "-c", script}, {}, timeoutMs);
}

// A report as AddressSanitizer writes it, one printf argument a line.
const char* const kReport =
    "'==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010' "
    "'READ of size 8 at 0x602000000010 thread T3' "
    "'    #0 0x55d0 in s_pFindMountLocked hostfs.cpp:181' "
    "'    #1 0x55d1 in s_syncThread fs_utils.cpp:54' "
    "'SUMMARY: AddressSanitizer: heap-use-after-free hostfs.cpp:181'";
const char* const kReportLines[] = {"ERROR: AddressSanitizer: heap-use-after-free", "thread T3",
                                    "#0 0x55d0 in s_pFindMountLocked", "#1 0x55d1 in s_syncThread",
                                    "SUMMARY: AddressSanitizer"};

void s_vExpectWholeReport(const Observed& o) {
  ASSERT_EQ(o.failures.size(), 1u);
  EXPECT_NE(o.failures[0].find("ended by a sanitizer's report"), std::string::npos) << o.failures[0];
  for (const char* line : kReportLines) EXPECT_NE(o.failures[0].find(line), std::string::npos) << line;
}

// The report written, then the child hangs (a report raised while a process ends can stop it
// half-way): killed once its error output has been quiet for 10 s, long before its guard of
// 8 minutes.
TEST(ChildProcess, AChildThatHangsAfterASanitizerReportIsEndedByTheReport) {
  const Observed o = s_observe([] { return s_shell(std::string("printf '%s\\n' ") + kReport + " >&2; exec sleep 600"); });
  EXPECT_TRUE(o.r.sanitizer);
  EXPECT_FALSE(o.r.timedOut);
  EXPECT_EQ(o.r.signal, SIGKILL);
  EXPECT_LT(o.seconds, 60.0);
  s_vExpectWholeReport(o);
}

// The child ends with status 1 after its report while a program it started (a symbolizer, here
// a sleep) still holds its pipes: the wait ends with the child.
TEST(ChildProcess, AChildThatDiesOfASanitizerReportEndsTheWaitAtOnce) {
  const Observed o =
      s_observe([] { return s_shell(std::string("sleep 120 & echo $!; printf '%s\\n' ") + kReport + " >&2; exit 1"); });
  const std::vector<std::string> lines = TEST_Lines(o.r.out);
  ASSERT_FALSE(lines.empty());
  kill(atoi(lines[0].c_str()), SIGKILL);
  EXPECT_TRUE(o.r.sanitizer);
  EXPECT_EQ(o.r.status, 1);
  EXPECT_LT(o.seconds, 30.0);
  s_vExpectWholeReport(o);
}

// A child that hangs without a word is ended by its guard, and its output is in the failure.
TEST(ChildProcess, AChildThatHangsIsEndedByTheHangGuardWithItsOutput) {
  const TEST_ChildHangGuard guard(1500);
  const Observed o = s_observe([] { return s_shell("echo started; echo waiting for ever >&2; exec sleep 600", 1000); });
  EXPECT_TRUE(o.r.timedOut);
  EXPECT_FALSE(o.r.sanitizer);
  EXPECT_EQ(o.r.signal, SIGKILL);
  EXPECT_LT(o.seconds, 30.0);
  ASSERT_EQ(o.failures.size(), 1u);
  EXPECT_NE(o.failures[0].find("hung: killed by the hang guard after 1500 ms"), std::string::npos) << o.failures[0];
  EXPECT_NE(o.failures[0].find("waiting for ever"), std::string::npos) << o.failures[0];
  EXPECT_NE(o.failures[0].find("started"), std::string::npos) << o.failures[0];
}

// A child that ends well adds nothing, whatever it says about sanitizers in passing.
TEST(ChildProcess, AChildThatEndsWellAddsNoFailure) {
  const Observed o = s_observe([] { return s_shell("echo built with AddressSanitizer >&2; echo ok", 10000); });
  EXPECT_EQ(o.r.status, 0);
  EXPECT_FALSE(o.r.sanitizer);
  EXPECT_FALSE(o.r.timedOut);
  EXPECT_TRUE(o.failures.empty());
  EXPECT_EQ(o.r.out, "ok\n");
}

#if defined(__SANITIZE_ADDRESS__)
// A real report: a forked child reads a freed block.
TEST(ChildProcess, AForkedChildsHeapUseAfterFreeFailsTheTest) {
  const Observed o = s_observe([] {
    return TEST_RunInChild([] {
      volatile long* block = new long[4];
      delete[] block;
      std::printf("%ld\n", block[1]);
    });
  });
  EXPECT_TRUE(o.r.sanitizer);
  EXPECT_NE(o.r.status, 0);
  ASSERT_EQ(o.failures.size(), 1u);
  EXPECT_NE(o.failures[0].find("ERROR: AddressSanitizer: heap-use-after-free"), std::string::npos) << o.failures[0];
  EXPECT_NE(o.failures[0].find("READ of size 8"), std::string::npos) << o.failures[0];
}
#endif

}  // namespace
