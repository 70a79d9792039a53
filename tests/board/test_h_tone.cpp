// The buzzer: the tone calls and the host's buzzer device, its log and its settings, and a
// process started without standard input.
#include "board/devices/h_tone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "board/host/buzzer_dev.h"
#include "board/host/hostfs.h"
#include "board/host/std_fds.h"
#include "core/service/l_clock.h"
#include "core/service/options.h"
#include "support/child_process.h"
#include "support/settings_files.h"

namespace {

std::vector<std::string> s_texts(void) {
  std::vector<std::string> texts;
  for (const BUZZER_EVENT& event : BUZZER_DEV_Events()) texts.push_back(event.text);
  return texts;
}

std::string s_log(void) {
  TEST_Bytes bytes = TEST_ReadBoardFile("/host/buzzer.log");
  return std::string(bytes.begin(), bytes.end());
}

S64 s_s64FakeMillis(void) { return 4321; }

class Buzzer : public testing::Test {
 protected:
  void SetUp() override {
    HOSTFS_vInit();
    BUZZER_DEV_vStart();
    unsetenv("TOLVIN_NO_BUZZER");
    BUZZER_DEV_vReadSettings();
    opt_notone = FALSE;
    H_TONE_vStopTone();
    TEST_RemoveBoardPath("/host/buzzer.log");
    BUZZER_DEV_vClearEvents();
  }
  void TearDown() override {
    H_TONE_vStopTone();
    opt_notone = FALSE;
    unsetenv("TOLVIN_NO_BUZZER");
    BUZZER_DEV_vReadSettings();
    L_CLOCK_vSetRawSource(nullptr);
  }
};

TEST_F(Buzzer, StartOpensOnceAndWritesEachFrequency) {
  H_TONE_vInit();
  H_TONE_vStartTone(440.0f);
  EXPECT_NE(H_TONE_nHandle(), -1);
  H_TONE_vStartTone(880.0f);
  EXPECT_EQ(BUZZER_DEV_u32OpenCount(), 1u);
  H_TONE_vStopTone();
  EXPECT_EQ(H_TONE_nHandle(), -1);
  EXPECT_EQ(BUZZER_DEV_u32OpenCount(), 0u);
  EXPECT_EQ(s_texts(), (std::vector<std::string>{"open /dev/buzzer0", "tone 440", "tone 880", "close"}));
}

TEST_F(Buzzer, StopClosesAndTheNextStartOpensAgain) {
  H_TONE_vStartTone(1000.9f);  // converted to an integer
  H_TONE_vStopTone();
  H_TONE_vStopTone();  // closed already: nothing
  H_TONE_vStartTone(2500.0f);
  H_TONE_vStopTone();
  EXPECT_EQ(s_texts(), (std::vector<std::string>{"open /dev/buzzer0", "tone 1000", "close", "open /dev/buzzer0",
                                                 "tone 2500", "close"}));
}

// The unit's clock stands at 4321 ms. A tone is stamped with the moment it was written: the
// reader takes off how long ago the kernel received it (a loaded machine can delay the reader by
// a few milliseconds).
TEST_F(Buzzer, EventsGoToTheBoardLogWithTheirTimes) {
  L_CLOCK_vSetRawSource(s_s64FakeMillis);
  H_TONE_vStartTone(440.0f);
  H_TONE_vStopTone();
  const std::vector<BUZZER_EVENT> events = BUZZER_DEV_Events();
  ASSERT_EQ(events.size(), 3u);
  std::istringstream log(s_log());
  for (const BUZZER_EVENT& event : events) {
    SCOPED_TRACE(event.text);
    if (event.text.rfind("tone", 0) == 0) {
      EXPECT_LE(event.s64Millis, 4321);
      EXPECT_GE(event.s64Millis, 4321 - 1000);
    } else {
      EXPECT_EQ(event.s64Millis, 4321);
    }
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line, std::to_string(event.s64Millis) + " " + event.text);
  }
  EXPECT_EQ(events[0].text, "open /dev/buzzer0");
  EXPECT_EQ(events[1].text, "tone 440");
  EXPECT_EQ(events[2].text, "close");
}

TEST_F(Buzzer, NoToneOptionOpensNothing) {
  opt_notone = TRUE;
  H_TONE_vStartTone(440.0f);
  EXPECT_EQ(H_TONE_nHandle(), -1);
  H_TONE_vStopTone();
  EXPECT_TRUE(s_texts().empty());
}

// A missing buzzer leaves the unit silent; the next start tries again.
TEST_F(Buzzer, MissingDeviceIsTriedAgainAtTheNextStart) {
  setenv("TOLVIN_NO_BUZZER", "1", 1);
  BUZZER_DEV_vReadSettings();
  EXPECT_EQ(HOSTFS_open("/dev/buzzer", O_WRONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  H_TONE_vStartTone(440.0f);
  EXPECT_EQ(H_TONE_nHandle(), -1);
  EXPECT_TRUE(s_texts().empty());
  unsetenv("TOLVIN_NO_BUZZER");
  BUZZER_DEV_vReadSettings();
  H_TONE_vStartTone(660.0f);
  H_TONE_vStopTone();
  EXPECT_EQ(s_texts(), (std::vector<std::string>{"open /dev/buzzer0", "tone 660", "close"}));
}

TEST_F(Buzzer, WritesOfOtherSizesAreLogged) {
  int fd = HOSTFS_open("/dev/buzzer", O_WRONLY);
  ASSERT_NE(fd, -1);
  const U8 two[2] = {1, 2};
  EXPECT_EQ(write(fd, two, 2), 2);
  const int frequency = 3000;
  EXPECT_EQ(write(fd, &frequency, 4), 4);
  EXPECT_EQ(HOSTFS_close(fd), 0);
  EXPECT_EQ(s_texts(), (std::vector<std::string>{"open /dev/buzzer", "bad write 2", "tone 3000", "close"}));
}

// The child prints the events it saw, one per line.
void s_vPrintEventsAndExit(void) {
  for (const std::string& text : s_texts()) printf("%s\n", text.c_str());
  fflush(stdout);
  _exit(0);
}

TEST_F(Buzzer, WithoutBuzzer0TheOtherNameIsUsed) {
  ChildResult child = TEST_RunInChild([] {
    HOSTFS_vClaimDevice("/dev/buzzer0", nullptr);  // no such device any more
    H_TONE_vStartTone(440.0f);
    H_TONE_vStopTone();
    s_vPrintEventsAndExit();
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, "open /dev/buzzer\ntone 440\nclose\n");
}

// Descriptor 0 is a device like any other: a unit started without standard input still sounds.
TEST_F(Buzzer, DescriptorZeroIsNoFailure) {
  ChildResult child = TEST_RunInChild([] {
    close(0);
    H_TONE_vStartTone(440.0f);
    printf("handle %d\n", H_TONE_nHandle());
    H_TONE_vStopTone();
    s_vPrintEventsAndExit();
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, "handle 0\nopen /dev/buzzer0\ntone 440\nclose\n");
}

// The host layer fills a closed standard descriptor with the host's null device, so no
// device is handed one.
TEST_F(Buzzer, ClosedStandardInputIsFilledBeforeDevicesOpen) {
  ChildResult child = TEST_RunInChild([] {
    close(0);
    HOST_STDFDS_vGuard();
    struct stat in;
    struct stat null;
    bool isNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
    printf("fd 0 null %d\n", isNull ? 1 : 0);
    H_TONE_vStartTone(440.0f);
    printf("handle above 2 %d\n", H_TONE_nHandle() > 2 ? 1 : 0);
    H_TONE_vStopTone();
    s_vPrintEventsAndExit();
  });
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.out, "fd 0 null 1\nhandle above 2 1\nopen /dev/buzzer0\ntone 440\nclose\n");
  EXPECT_NE(s_log().find(" tone 440\n"), std::string::npos);
}

}  // namespace
