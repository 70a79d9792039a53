// The keyboard task at rest: with every key up it stops its poll timer and its thread does not
// wake at all; the key thread's next edge starts the polls again, and every key behaviour
// (press, repeats with their counts, release, a tap shorter than a poll, the fake key) is as
// with the timer always running. Each case runs in a child process on a board folder of its
// own: the service layer, the data store, the host keypad FIFO and the real keyboard task on
// the real timers; a mailbox no task drains stands in for the owner of the keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "board/devices/dd_keyboard.h"
#include "board/host/hostctl.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_task.h"
#include "core/service/options.h"
#include "core/store/h_database.h"
#include "support/child_process.h"
#include "support/keypad_records.h"
#include "support/service_fixture.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/u_keyboard.h"

namespace {

constexpr MBOX OWNER = M_VIEW;
// Long enough for about 120 polls of a running timer.
constexpr int QUIET_CHECK_MS = 3000;

// Voluntary and involuntary context switches of the thread called name: every wake-up of a
// thread that sleeps in its wait is one; -1 when there is no such thread.
long s_lSwitches(const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string line;
    if (!std::getline(comm, line) || line != name) continue;
    std::ifstream status(entry.path() / "status");
    long total = 0;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    return total;
  }
  return -1;
}

// The owner's key events so far, as "D1" (down, count 1), "U1" and so on.
std::vector<std::string> s_events;
void s_vTakeEvents(void) {
  while (void* message = L_MBOX_Receive(OWNER)) {
    const auto* header = static_cast<const GENERIC_MESSAGE*>(message);
    if (header->Cmd == CMD_ID_KEY_CHANGE) {
      const auto* e = static_cast<const MSG_KEY_CHANGE*>(message);
      s_events.push_back((e->state == KEY_DOWN ? "D" : "U") + std::to_string(e->count));
    }
    H_MEMORY_vDumpMail(message);
  }
}
std::string s_seen(void) {
  std::string text;
  for (const std::string& e : s_events) text += e + " ";
  return text;
}
bool s_bEvents(size_t count) {
  s_vTakeEvents();
  return s_events.size() >= count;
}

// The keyboard task neither polls nor wakes for QUIET_CHECK_MS: the wait for a change must run
// out.
void s_vExpectNoWake(const char* when) {
  const U32 polls = T_KEYBOARD_u32Polls();
  const long switches = s_lSwitches("KBDTASK");
  ASSERT_GE(switches, 0);
  EXPECT_FALSE(TEST_WaitFor([&] { return T_KEYBOARD_u32Polls() != polls || s_lSwitches("KBDTASK") != switches; },
                            QUIET_CHECK_MS))
      << when << ": " << T_KEYBOARD_u32Polls() - polls << " polls, " << s_lSwitches("KBDTASK") - switches
      << " wakes";
}

// The child's start: a fresh board folder, the service layer, the keypad FIFO and the keyboard
// task; the owner claims MENU with repeat and repeat counts.
std::string s_boot(const std::string& name) {
  const std::string fifo = TEST_KeypadBoot(name);
  EXPECT_EQ(L_TASK_Start(TASK_KBDTASK), 0);
  EXPECT_TRUE(TEST_WaitFor("TKBD published", [] {
    BOOLEAN bValid = FALSE;
    return H_DATABASE_bFetchU32(FCID("TKBD"), nullptr, &bValid, nullptr) && bValid;
  }));
  EXPECT_TRUE(U_KEYBOARD_bRegisterKeys(OWNER, KEY_BIT_MENU | KEY_BIT_VIEW, KEY_CHANGE, TRUE, TRUE, NOT_CURSOR_KEY,
                                       REGISTER_VIEW));
  EXPECT_TRUE(TEST_WaitFor("the key thread reading", [] { return DD_KEYBOARD_bThreadReading() != FALSE; }));
  return fifo;
}

void s_vRunCase(const std::string& name, const std::function<void(const std::string& fifo)>& body, S32 fakeKey = -1) {
  const ChildResult r = TEST_RunInChild(
      [&] {
        opt_fakekey = fakeKey;
        const std::string fifo = s_boot(name);
        if (!::testing::Test::HasFailure()) body(fifo);
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      40000);
  EXPECT_EQ(r.status, 0) << TEST_Ending(r);
  EXPECT_EQ(r.out.find("no key scan saw"), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// Idle, the task sleeps; a held key brings back the polls with the repeats and their rising
// counts; after the release it rests again; a tap that is over before any poll still gives one
// press and one release.
TEST(KeyboardIdle, TheTaskSleepsWithEveryKeyUpAndTheFirstEdgeWakesIt) {
  s_vRunCase("idle", [](const std::string& fifo) {
    ASSERT_TRUE(TEST_WaitFor("the poll timer resting", [] { return T_KEYBOARD_bPollResting() != FALSE; }));
    s_vExpectNoWake("idle after the start");

    // Held: the press at once, then repeats (500 ms, then every 125 ms) counting up.
    const U32 polls = T_KEYBOARD_u32Polls();
    ASSERT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey("MENU", 1)}));
    ASSERT_TRUE(TEST_WaitFor("the press and three repeats", [] { return s_bEvents(4); })) << s_seen();
    EXPECT_FALSE(T_KEYBOARD_bPollResting());
    // The first repeat alone takes 20 polls of 25 ms.
    EXPECT_GE(T_KEYBOARD_u32Polls() - polls, 20u);
    ASSERT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey("MENU", 0)}));
    ASSERT_TRUE(TEST_WaitFor("the release", [] {
      s_vTakeEvents();
      return !s_events.empty() && s_events.back()[0] == 'U';
    })) << s_seen();
    ASSERT_GE(s_events.size(), 5u);
    EXPECT_EQ(s_events[0] + s_events[1] + s_events[2] + s_events[3], "D1D2D3D4") << s_seen();
    ASSERT_TRUE(TEST_WaitFor("the poll timer resting again", [] { return T_KEYBOARD_bPollResting() != FALSE; }));
    s_vExpectNoWake("idle after the release");

    // A press and its release in one write reach a resting task together.
    s_events.clear();
    ASSERT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey("VIEW", 1), TEST_KeypadKey("VIEW", 0)}));
    ASSERT_TRUE(TEST_WaitFor("the tap's press and release", [] { return s_bEvents(2); })) << s_seen();
    EXPECT_FALSE(TEST_WaitFor([] { return s_bEvents(3); }, 300)) << s_seen();
    EXPECT_EQ(s_seen(), "D1 U1 ");
    ASSERT_TRUE(TEST_WaitFor("the poll timer resting after the tap", [] { return T_KEYBOARD_bPollResting() != FALSE; }));

    // The host keypad's tap waits for two scans after each of its records; the task makes them
    // before it rests again, however late the verb looks (at worst it waits 30 s and says so).
    s_events.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HOSTCTL_bExecuteLine("key tap VIEW 0"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_TRUE(TEST_WaitFor("the verb's press and release", [] { return s_bEvents(2); })) << s_seen();
    EXPECT_EQ(s_seen(), "D1 U1 ");
  });
}

// The fake key changes only at a poll: with the option set the task never rests, and the key
// goes on being pressed and released.
TEST(KeyboardIdle, TheFakeKeyKeepsThePollsGoing) {
  s_vRunCase(
      "fake",
      [](const std::string&) {
        // Three presses with their releases: some 1.1 s at 100 ms down, 250 ms up. The fake key
        // runs from the task's start, so on a slow start its first press may come before the
        // owner claims the key: the owner's first event is then that press's release.
        ASSERT_TRUE(TEST_WaitFor("three fake presses", [] { return s_bEvents(7); })) << s_seen();
        EXPECT_FALSE(T_KEYBOARD_bPollResting());
        const size_t first = s_events[0][0] == 'U' ? 1 : 0;
        for (size_t i = 0; i < 6; i++) EXPECT_EQ(s_events[first + i][0], i % 2 == 0 ? 'D' : 'U') << s_seen();
      },
      DKEY_VIEW);
}

}  // namespace
