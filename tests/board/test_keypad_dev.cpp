// The host keypad: the FIFO of 16-byte records, the "key" verbs and the window's keys.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <cerrno>
#include <string>
#include <vector>

#include "board/devices/dd_keyboard.h"
#include "board/host/hostctl.h"
#include "board/host/hostfs.h"
#include "board/host/keypad_dev.h"
#include "core/service/l_clock.h"
#include "support/child_process.h"
#include "support/keypad_records.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

std::vector<U32> g_sleeps;
void s_recordSleep(U32 ms) { g_sleeps.push_back(ms); }
S64 s_fixedNow(void) { return 12345678; }

class KeypadDev : public ::testing::Test {
 protected:
  void SetUp() override {
    KEYPAD_DEV_vStart();
    fifo = TEST_KeypadFifo(HOSTFS_pcBoardRoot());
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << strerror(errno);
    drain();
    g_sleeps.clear();
    KEYPAD_DEV_vSetSleep(s_recordSleep);
    L_CLOCK_vSetRawSource(s_fixedNow);
  }
  void TearDown() override {
    L_CLOCK_vSetRawSource(nullptr);
    KEYPAD_DEV_vSetSleep(nullptr);
    if (reader >= 0) close(reader);
  }
  // Every record written since the last call.
  std::vector<std::array<U8, 16>> drain() {
    std::vector<std::array<U8, 16>> records;
    std::array<U8, 16> record;
    while (read(reader, record.data(), record.size()) == 16) records.push_back(record);
    return records;
  }
  static std::array<U8, 16> expected(U16 code, S32 value) {
    TEST_KEYPAD_RECORD r;
    r.u32Seconds = 12345;
    r.u32Micros = 678000;
    r.u16Code = code;
    r.s32Value = value;
    return TEST_KeypadRecordBytes(r);
  }
  std::string fifo;
  int reader = -1;
};

TEST_F(KeypadDev, TheKeypadIsAFifoInTheBoardFolder) {
  struct stat st;
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Starting again on the same folder keeps it.
  KEYPAD_DEV_vStart();
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(KeypadDev, DownAndUpWriteOneRecordEach) {
  ASSERT_TRUE(HOSTCTL_bExecuteLine("key down VIEW"));
  ASSERT_TRUE(HOSTCTL_bExecuteLine("key up ZOOM_OUT"));
  const auto records = drain();
  ASSERT_EQ(records.size(), 2u);
  // Bytes written out by hand: 12345 s = 0x3039, 678000 us = 0x000A5870, type 1, code 28, value 1.
  const std::array<U8, 16> viewDown = {0x39, 0x30, 0x00, 0x00, 0x70, 0x58, 0x0A, 0x00,
                                       0x01, 0x00, 0x1C, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(records[0], viewDown);
  EXPECT_EQ(records[1], expected(103, 0));
}

TEST_F(KeypadDev, TapPressesForTheGivenTime) {
  struct CASE {
    const char* line;
    U16 code;
    U32 ms;
  };
  const std::vector<CASE> cases = {{"key tap POWER", 46, 100}, {"key tap SOFT3 1000", 37, 1000}, {"key tap UP 0", 105, 0}};
  for (const CASE& c : cases) {
    g_sleeps.clear();
    ASSERT_TRUE(HOSTCTL_bExecuteLine(c.line)) << c.line;
    const auto records = drain();
    ASSERT_EQ(records.size(), 2u) << c.line;
    EXPECT_EQ(records[0], expected(c.code, 1));
    EXPECT_EQ(records[1], expected(c.code, 0));
    EXPECT_EQ(g_sleeps, std::vector<U32>{c.ms});
  }
}

// The scan tests run their body in this test program started again for that one test (a fresh
// process, not a fork of this one: a fork copies locks that other threads of the test program
// may hold at that moment, held for ever in the child). In that process the body runs and ends
// it with its status.
ChildResult s_RunAlone(const char* test, const std::function<void()>& body) {
  const char* alone = getenv("TOLVIN_KEYPAD_SCAN_ALONE");
  if (alone != nullptr && strcmp(alone, test) == 0) {
    body();
    _exit(3);  // the body ends the process itself
  }
  return TEST_RunProgram({"/proc/self/exe", std::string("--gtest_filter=KeypadDevScan.") + test},
                         {std::string("TOLVIN_KEYPAD_SCAN_ALONE=") + test}, 60000);
}

// Once the unit's key thread runs, a tap returns only after a key scan saw the press and one
// saw the release: a tap of 0 ms, between two scans 20 ms apart, still reaches the key layer.
// In a process of its own (see s_RunAlone): the key thread reads the board's keypad for the rest
// of the process.
TEST(KeypadDevScan, ATapLastsUntilAKeyScanSawItsPressAndRelease) {
  const ChildResult r = s_RunAlone("ATapLastsUntilAKeyScanSawItsPressAndRelease", [] {
    KEYPAD_DEV_vStart();
    DD_KEYBOARD_vInit();
    std::atomic<bool> sawPress{false};
    std::mutex mutex;
    std::condition_variable stopped;
    bool stop = false;
    // The stand-in key task: a scan every 20 ms (the unit's come on a timer tick) until the end.
    std::thread scanner([&] {
      std::unique_lock<std::mutex> lock(mutex);
      do {
        BOOLEAN keys[DKEY_NUM_KEYS];
        DD_KEYBOARD_vGetState(keys);
        if (keys[DKEY_MENU]) sawPress.store(true);
      } while (!stopped.wait_for(lock, std::chrono::milliseconds(20), [&] { return stop; }));
    });
    int failures = 0;
    for (int tap = 0; tap < 5; tap++) {
      sawPress.store(false);
      const U32 before = DD_KEYBOARD_u32Scans();
      if (!HOSTCTL_bExecuteLine("key tap MENU 0")) failures++;
      const U32 scans = DD_KEYBOARD_u32Scans() - before;
      // Two scans after the press was taken, two after the release.
      if (!sawPress.load() || scans < 4 || DD_KEYBOARD_bFlag(DKEY_MENU)) {
        printf("tap %d: press seen %d, scans %u, still down %d\n", tap, sawPress.load() ? 1 : 0,
               static_cast<unsigned>(scans), DD_KEYBOARD_bFlag(DKEY_MENU) ? 1 : 0);
        failures++;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    stopped.notify_one();
    scanner.join();
    fflush(stdout);
    _exit(failures == 0 ? 0 : 1);
  });
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// The key layer takes its first scan as the keypad at rest. A tap made after the key thread
// started but before that scan says so and holds its press back until the scan is over, so the
// press is not taken for a key held at power-on.
TEST(KeypadDevScan, ATapBeforeTheFirstKeyScanWaitsForIt) {
  const ChildResult r = s_RunAlone("ATapBeforeTheFirstKeyScanWaitsForIt", [] {
    LogCapture log;
    KEYPAD_DEV_vStart();
    DD_KEYBOARD_vInit();
    std::atomic<bool> tapped{false};
    std::thread tap([&] { tapped.store(HOSTCTL_bExecuteLine("key tap MENU 0") == TRUE); });
    const bool waits = TEST_WaitFor([&] { return log.count("key MENU waits for the key layer's first scan") == 1; }, 30000);
    // The first scan: the press has not been sent, the keypad is at rest.
    BOOLEAN keys[DKEY_NUM_KEYS];
    DD_KEYBOARD_vGetState(keys);
    const bool restClean = !keys[DKEY_MENU];
    // Scans (one per look) until the tap is over; one of them saw the press.
    bool sawPress = false;
    const bool done = TEST_WaitFor([&] {
      DD_KEYBOARD_vGetState(keys);
      sawPress = sawPress || keys[DKEY_MENU];
      return tapped.load();
    }, 30000);
    tap.join();
    printf("waits %d, rest clean %d, press seen %d, tapped %d\n", waits, restClean, sawPress, done);
    fflush(stdout);
    _exit(waits && restClean && sawPress && done ? 0 : 1);
  });
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST_F(KeypadDev, EveryKeyNameHasItsCode) {
  for (const auto& [name, code] : TEST_KeypadNames()) {
    EXPECT_EQ(KEYPAD_DEV_s32KeyCode(name.c_str()), code) << name;
    ASSERT_TRUE(HOSTCTL_bExecuteLine(("key down " + name).c_str()));
    const auto records = drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], expected(static_cast<U16>(code), 1)) << name;
  }
  EXPECT_EQ(KEYPAD_DEV_s32KeyCode("view"), -1);
  EXPECT_EQ(KEYPAD_DEV_s32KeyCode(nullptr), -1);
}

TEST_F(KeypadDev, BadLinesAreLoggedAndWriteNothing) {
  LogCapture log;
  for (const char* line : {"key", "key down", "key press VIEW", "key down FOO", "key down VIEW MENU", "key tap VIEW x",
                           "key tap VIEW 1 2", "key tap VIEW -5", "key tap VIEW 86400001"}) {
    EXPECT_FALSE(HOSTCTL_bExecuteLine(line)) << line;
  }
  EXPECT_TRUE(drain().empty());
  EXPECT_TRUE(g_sleeps.empty());
  EXPECT_GE(log.count("host control: key"), 9u);
}

TEST_F(KeypadDev, WindowKeysMapToTheKeypad) {
  struct CASE {
    SDL_Keycode key;
    int code;
  };
  const std::vector<CASE> cases = {
      {SDLK_p, 46},        {SDLK_m, 50},         {SDLK_ESCAPE, 30},  {SDLK_v, 28},     {SDLK_PLUS, 106},
      {SDLK_KP_PLUS, 106}, {SDLK_EQUALS, 106},   {SDLK_PAGEUP, 106}, {SDLK_MINUS, 103}, {SDLK_KP_MINUS, 103},
      {SDLK_PAGEDOWN, 103}, {SDLK_k, 36},        {SDLK_g, 18},       {SDLK_i, 24},     {SDLK_UP, 105},
      {SDLK_DOWN, 108},    {SDLK_LEFT, 23},      {SDLK_RIGHT, 49},   {SDLK_F1, 48},    {SDLK_F2, 33},
      {SDLK_F3, 37},       {SDLK_a, -1},         {SDLK_F4, -1},      {SDLK_RETURN, -1},
  };
  for (const CASE& c : cases) EXPECT_EQ(KEYPAD_DEV_s32WindowKeyCode(c.key), c.code) << c.key;
  KEYPAD_DEV_vWindowKey(SDLK_v, TRUE, FALSE);
  KEYPAD_DEV_vWindowKey(SDLK_v, TRUE, TRUE);
  KEYPAD_DEV_vWindowKey(SDLK_v, FALSE, FALSE);
  KEYPAD_DEV_vWindowKey(SDLK_a, TRUE, FALSE);
  const auto records = drain();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], expected(28, 1));
  EXPECT_EQ(records[1], expected(28, 2));
  EXPECT_EQ(records[2], expected(28, 0));
}

TEST(KeypadDevFile, AFileInThePlaceOfTheFifoIsReplaced) {
  char dir[] = "/tmp/tolvin-keypad-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string old = getenv("TOLVIN_BOARD") != nullptr ? getenv("TOLVIN_BOARD") : "";
  const std::string path = std::string(dir) + "/dev/input/event6";
  ASSERT_EQ(system(("mkdir -p " + std::string(dir) + "/dev/input && echo x > " + path).c_str()), 0);
  setenv("TOLVIN_BOARD", dir, 1);
  HOSTFS_vReadSettings();
  KEYPAD_DEV_vStart();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(KEYPAD_DEV_bSendKey(28, 1));
  setenv("TOLVIN_BOARD", old.c_str(), 1);
  HOSTFS_vReadSettings();
  KEYPAD_DEV_vStart();
  ASSERT_EQ(system(("rm -rf " + std::string(dir)).c_str()), 0);
}

}  // namespace
