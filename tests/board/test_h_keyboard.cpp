// The keypad driver and the key layer: physical flags to logical keys, cursor directions,
// repeat timing and counts on the fake clock, fetch order, the fake key, record filtering and
// the key thread on the board's keypad FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "board/devices/dd_keyboard.h"
#include "board/devices/h_keyboard.h"
#include "board/host/hostfs.h"
#include "board/host/keypad_dev.h"
#include "core/service/l_clock.h"
#include "core/service/options.h"
#include "support/child_process.h"
#include "support/keypad_records.h"
#include "support/service_fixture.h"
#include "support/thread_state.h"

namespace {

// Drives the keypad path at each of its levels: raw records, the driver's flags, the scan that
// turns flags into logical keys, and the fetch that hands out events. Most tests set flags or
// apply records directly, move this fake clock by hand and then scan and fetch; a few send bytes
// through a pipe or the board's keypad FIFO to a real thread. The clock is in milliseconds and
// atomic because the key thread can read it while a test moves it. The start-up cases run in child
// processes, since this process already has its own key thread.
std::atomic<S64> g_now{10000};
S64 s_fakeNow(void) { return g_now.load(); }

// One fetched event, together with the time of the scan after which s_poll fetched it.
struct EVENT {
  S64 at;  // ms after the start of the run
  HKEY_ID key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
};

// Polls like the keyboard task: every 25 ms a scan, and fetches until FALSE after a TRUE scan.
std::vector<EVENT> s_poll(S64 durationMs, S64 stepMs = 25) {
  std::vector<EVENT> events;
  const S64 start = g_now.load();
  // The end is included: s_poll(1000) scans 41 times, and s_poll(0) scans once without moving the
  // clock.
  for (S64 t = 0; t <= durationMs; t += stepMs) {
    g_now = start + t;
    // After a FALSE scan nothing is fetched, so an event that is already pending waits for the
    // next TRUE scan.
    if (!H_KEYBOARD_bProcessKeys()) continue;
    // The values are placeholders that the fetch overwrites; only the time is kept from here.
    EVENT e{t, HKEY_NUM_KEYS, KEY_UP, 0, CURSOR_UP};
    while (H_KEYBOARD_bFetchKeyEvent(&e.key, &e.state, &e.count, &e.cursor)) events.push_back(e);
  }
  return events;
}

// Fetches without scanning first, so it also shows what is pending after a scan that returned
// FALSE. The time of these events stays 0.
std::vector<EVENT> s_fetchAll(void) {
  std::vector<EVENT> events;
  EVENT e{0, HKEY_NUM_KEYS, KEY_UP, 0, CURSOR_UP};
  while (H_KEYBOARD_bFetchKeyEvent(&e.key, &e.state, &e.count, &e.cursor)) events.push_back(e);
  return events;
}

// Fixture for the tests of the key layer. All of them share the one key thread started for the
// suite, so SetUp brings flags, clock, fake key and key table back to a known state.
class KeyLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The key thread reads the board's keypad FIFO for the whole program.
    KEYPAD_DEV_vStart();
    // The fake clock goes in before the key layer is initialised, so its first time stamps are
    // already on that clock.
    L_CLOCK_vSetRawSource(s_fakeNow);
    DD_KEYBOARD_vResetFlags();
    H_KEYBOARD_vInit();
    // The thread starts up on its own; waiting here means that later FIFO records meet a reader.
    ASSERT_TRUE(TEST_WaitFor([] { return DD_KEYBOARD_bThreadReading() != FALSE; }));
  }
  static void TearDownTestSuite() { L_CLOCK_vSetRawSource(nullptr); }
  void SetUp() override {
    opt_fakekey = -1;
    g_now = 10000;
    // The flags are cleared before the init below, because init takes a key that is already
    // pressed as held and gives no event for it.
    DD_KEYBOARD_vResetFlags();
    // Undoes the cursor mode that another test may have set; it changes the delay before the first
    // repeat.
    H_KEYBOARD_vSetCursorKeyMode(static_cast<HKEY_ID>(NOT_CURSOR_KEY));
    H_KEYBOARD_vInit();
  }
  void TearDown() override {
    opt_fakekey = -1;
    // Many tests end with a key still pressed, and the driver's flags are shared with the tests
    // outside this fixture.
    DD_KEYBOARD_vResetFlags();
  }
};

TEST_F(KeyLayer, CursorDirectionFromTheDirectionKeys) {
  struct CASE {
    std::vector<DKEY_ID> keys;
    CURSOR_MODE mode;
    CURSOR_POSITION expected;
  };
  // One key gives a main direction. Two neighbours give a diagonal in CURSOR_8 but are illegal in
  // CURSOR_4, and opposite keys are illegal in both, as are three or four keys together in
  // CURSOR_8.
  const std::vector<CASE> cases = {
      {{DKEY_CURSOR_UP}, CURSOR_4, CURSOR_NORTH},
      {{DKEY_CURSOR_DOWN}, CURSOR_4, CURSOR_SOUTH},
      {{DKEY_CURSOR_LEFT}, CURSOR_4, CURSOR_WEST},
      {{DKEY_CURSOR_RIGHT}, CURSOR_4, CURSOR_EAST},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_NORTH_EAST},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_RIGHT}, CURSOR_4, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_LEFT}, CURSOR_8, CURSOR_NORTH_WEST},
      {{DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT}, CURSOR_8, CURSOR_SOUTH_WEST},
      {{DKEY_CURSOR_DOWN, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_SOUTH_EAST},
      {{DKEY_CURSOR_DOWN, DKEY_CURSOR_RIGHT}, CURSOR_4, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN}, CURSOR_8, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN}, CURSOR_4, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT}, CURSOR_8, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_ILLEGAL},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    // Back to all keys up, so that the flags set below count as a new press in each case.
    DD_KEYBOARD_vResetFlags();
    H_KEYBOARD_vInit();
    H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, cases[i].mode);
    for (DKEY_ID key : cases[i].keys) DD_KEYBOARD_vSetFlag(key, TRUE);
    EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
    const auto events = s_fetchAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, HKEY_CURSOR);
    EXPECT_EQ(events[0].state, KEY_DOWN);
    // An illegal combination is still reported as a press, with CURSOR_ILLEGAL as its direction.
    EXPECT_EQ(events[0].cursor, cases[i].expected);
    // The key table keeps the direction after the event has been fetched.
    EXPECT_EQ(H_KEYBOARD_keyState(HKEY_CURSOR).cursor, cases[i].expected);
  }
}

TEST_F(KeyLayer, DirectionChangeWhileHeldIsPendingWithoutAScanResult) {
  H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, CURSOR_8);
  DD_KEYBOARD_vSetFlag(DKEY_CURSOR_UP, TRUE);
  ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
  ASSERT_EQ(s_fetchAll().size(), 1u);
  DD_KEYBOARD_vSetFlag(DKEY_CURSOR_RIGHT, TRUE);
  // The cursor key was already down, so the scan sees no press or release and returns FALSE. The
  // new direction is pending all the same, and a caller that fetches only after TRUE gets it
  // later.
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
  const auto events = s_fetchAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, HKEY_CURSOR);
  EXPECT_EQ(events[0].state, KEY_DOWN);
  EXPECT_EQ(events[0].cursor, CURSOR_NORTH_EAST);
}

TEST_F(KeyLayer, HeldKeyWithRepeatAndAccelerationRepeatsWithRisingCounts) {
  H_KEYBOARD_vSetupKey(HKEY_ZOOM_IN, TRUE, TRUE, NOT_CURSOR_KEY);
  DD_KEYBOARD_vSetFlag(DKEY_ZOOM_IN, TRUE);
  auto events = s_poll(1000);
  DD_KEYBOARD_vSetFlag(DKEY_ZOOM_IN, FALSE);
  // A single scan at the time of the last one, enough to pick up the release.
  const auto release = s_poll(0);
  struct EXPECTED {
    S64 at;
    U32 count;
  };
  // The first repeat comes 500 ms after the press and the next ones every 125 ms. With
  // acceleration on, the count rises by one each time.
  const std::vector<EXPECTED> expected = {{0, 1}, {500, 2}, {625, 3}, {750, 4}, {875, 5}, {1000, 6}};
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(events[i].key, HKEY_ZOOM_IN);
    EXPECT_EQ(events[i].state, KEY_DOWN);
    EXPECT_EQ(events[i].at, expected[i].at) << "event " << i;
    EXPECT_EQ(events[i].count, expected[i].count) << "event " << i;
  }
  ASSERT_EQ(release.size(), 1u);
  EXPECT_EQ(release[0].state, KEY_UP);
}

TEST_F(KeyLayer, RepeatWithoutAccelerationKeepsCountOneAndLateScansKeepThePeriod) {
  H_KEYBOARD_vSetupKey(HKEY_MARK, TRUE, FALSE, NOT_CURSOR_KEY);
  DD_KEYBOARD_vSetFlag(DKEY_MARK, TRUE);
  // Scans every 40 ms: repeats fall due at 500, 625, 750 and are seen at the next scan.
  const auto events = s_poll(800, 40);
  std::vector<S64> at;
  for (const auto& e : events) {
    EXPECT_EQ(e.count, 1u);
    at.push_back(e.at);
  }
  // The period runs from the time a repeat was due, not from the late scan: due at 500, 625 and
  // 750, seen at 520, 640 and 760. Counting from the scan at 520 would move the next one to 645,
  // seen at 680.
  EXPECT_EQ(at, (std::vector<S64>{0, 520, 640, 760}));
}

TEST_F(KeyLayer, CursorFirstRepeatDependsOnTheCursorKeyMode) {
  struct CASE {
    U32 mode;
    std::vector<S64> at;
  };
  // Mode 3 starts repeating after 200 ms and mode 1 after 400 ms; both then go on every 125 ms. In
  // mode 1 the repeat after 525 would be due at 650, past the end of the run.
  const std::vector<CASE> cases = {{3, {0, 200, 325, 450, 575}}, {1, {0, 400, 525}}};
  for (const CASE& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    DD_KEYBOARD_vResetFlags();
    H_KEYBOARD_vInit();
    H_KEYBOARD_vSetCursorKeyMode(static_cast<HKEY_ID>(c.mode));
    H_KEYBOARD_vSetupKey(HKEY_CURSOR, TRUE, TRUE, CURSOR_4);
    DD_KEYBOARD_vSetFlag(DKEY_CURSOR_DOWN, TRUE);
    const auto events = s_poll(575);
    std::vector<S64> at;
    for (const auto& e : events) {
      at.push_back(e.at);
      EXPECT_EQ(e.cursor, CURSOR_SOUTH);
    }
    EXPECT_EQ(at, c.at);
  }
}

TEST_F(KeyLayer, KeyWithoutRepeatGivesExactlyPressAndRelease) {
  DD_KEYBOARD_vSetFlag(DKEY_GOTO, TRUE);
  // Two seconds is far longer than the 500 ms repeat delay, so a key that repeated by mistake
  // would show up here.
  auto events = s_poll(2000);
  DD_KEYBOARD_vSetFlag(DKEY_GOTO, FALSE);
  const auto release = s_poll(100);
  events.insert(events.end(), release.begin(), release.end());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].key, HKEY_GOTO);
  EXPECT_EQ(events[0].state, KEY_DOWN);
  EXPECT_EQ(events[1].key, HKEY_GOTO);
  EXPECT_EQ(events[1].state, KEY_UP);
}

TEST_F(KeyLayer, PendingEventsAreFetchedLowestKeyFirst) {
  // The flags are set in a mixed order, so the order of the result can only come from the key
  // layer.
  for (DKEY_ID key : {DKEY_CURSOR_LEFT, DKEY_VIEW, DKEY_EXIT, DKEY_MENU, DKEY_POWER, DKEY_SOFT_KEY_3}) {
    DD_KEYBOARD_vSetFlag(key, TRUE);
  }
  ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
  std::vector<HKEY_ID> order;
  for (const auto& e : s_fetchAll()) order.push_back(e.key);
  // The order follows the logical key numbers. The left direction key shows up as HKEY_CURSOR.
  EXPECT_EQ(order, (std::vector<HKEY_ID>{HKEY_POWER, HKEY_MENU, HKEY_EXIT, HKEY_VIEW, HKEY_CURSOR, HKEY_SOFT_KEY_3}));
}

TEST_F(KeyLayer, KeyChangingTwiceBetweenFetchesReportsItsLatestState) {
  DD_KEYBOARD_vSetFlag(DKEY_INFO, TRUE);
  ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
  DD_KEYBOARD_vSetFlag(DKEY_INFO, FALSE);
  ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
  const auto events = s_fetchAll();
  // A key has one pending event, so the second scan replaces the unfetched press with the release.
  // A caller that needs both has to fetch between scans.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, KEY_UP);
}

// Presses whose release comes before the next scan (a quick tap, or a scan held up by a busy
// task) each give one press and one release, in order, however many fell between two scans.
TEST_F(KeyLayer, PressesShorterThanTheScanPeriodAreNotLost) {
  for (int taps : {1, 2, 5}) {
    for (int i = 0; i < taps; i++) {
      DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_CURSOR_LEFT], DD_KEYBOARD_PRESSED});
      DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_CURSOR_LEFT], DD_KEYBOARD_RELEASED});
    }
    DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_MENU], DD_KEYBOARD_PRESSED});
    DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_MENU], DD_KEYBOARD_RELEASED});
    // Each tap takes two scans, one for the press and one for the release. One tap gives 100 ms,
    // which is five scans, leaving three spare ones in which an extra event would show.
    const auto events = s_poll(25 * (2 * taps + 2));
    std::string seen;
    for (const EVENT& e : events) {
      // W is the cursor key pointing west and c the cursor key with any other direction, as on a
      // release, when no direction key is down.
      seen += e.key == HKEY_MENU ? "M" : e.key == HKEY_CURSOR ? (e.cursor == CURSOR_WEST ? "W" : "c") : "?";
      seen += e.state == KEY_DOWN ? "+" : "-";
    }
    // The first scan gives both presses and the second both releases, with the menu key ahead of
    // the cursor key. Further taps follow one by one: two taps give M+W+M-c-W+c-.
    std::string expected = "M+W+M-c-";
    for (int i = 1; i < taps; i++) expected += "W+c-";
    EXPECT_EQ(seen, expected) << taps << " taps";
  }
  // A key held across scans is still one press, its release one release.
  DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_GOTO], DD_KEYBOARD_PRESSED});
  auto held = s_poll(300);
  DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_GOTO], DD_KEYBOARD_RELEASED});
  const auto released = s_poll(100);
  held.insert(held.end(), released.begin(), released.end());
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0].state, KEY_DOWN);
  EXPECT_EQ(held[1].state, KEY_UP);
}

// Each edge is timed when the key thread took it, however late the scan that passes it on.
TEST_F(KeyLayer, EdgesAreTimedWhenTheKeyThreadTookThem) {
  struct Case {
    DKEY_ID physical;
    HKEY_ID key;
  } cases[] = {{DKEY_ZOOM_IN, HKEY_ZOOM_IN}, {DKEY_CURSOR_RIGHT, HKEY_CURSOR}};
  for (const Case& c : cases) {
    g_now = 20000;
    DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[c.physical], DD_KEYBOARD_PRESSED});
    // H_KEYBOARD_bIsHeld follows the records at once; no scan has run yet.
    EXPECT_TRUE(H_KEYBOARD_bIsHeld(c.key));
    g_now = 20150;
    DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[c.physical], DD_KEYBOARD_RELEASED});
    EXPECT_FALSE(H_KEYBOARD_bIsHeld(c.key));
    // The first scan comes 600 ms after the press: a press, then at the next scan a release.
    g_now = 20600;
    std::vector<U32> stamps;
    // Both edges are already waiting, but a scan passes on one per key: the press at 20600, the
    // release at 20625.
    for (int scan = 0; scan < 2; scan++, g_now += 25) {
      ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
      HKEY_ID key;
      KEY_STATE state;
      U32 count;
      CURSOR_POSITION cursor;
      while (H_KEYBOARD_bFetchKeyEvent(&key, &state, &count, &cursor)) {
        EXPECT_EQ(key, c.key);
        // Read straight after the fetch, so it belongs to the edge just handed out; the next scan
        // brings a different one.
        stamps.push_back(H_KEYBOARD_u32EdgeMs(key));
      }
    }
    // The stamps are the times at which the records were applied, not the scan times 20600 and
    // 20625.
    EXPECT_EQ(stamps, (std::vector<U32>{20000, 20150})) << c.key;
  }
  // A repeat is timed by the scan that made it.
  H_KEYBOARD_vSetupKey(HKEY_ZOOM_OUT, TRUE, FALSE, NOT_CURSOR_KEY);
  g_now = 30000;
  DD_KEYBOARD_vApplyEvent({0, 0, DD_KEYBOARD_EV_KEY, dev_key_codes[DKEY_ZOOM_OUT], DD_KEYBOARD_PRESSED});
  const auto events = s_poll(550);
  ASSERT_EQ(events.size(), 2u);
  // The second event is the first repeat, made by the scan 500 ms into the run, so its stamp is
  // 30500.
  EXPECT_EQ(H_KEYBOARD_u32EdgeMs(HKEY_ZOOM_OUT), static_cast<U32>(30000 + events[1].at));
}

TEST_F(KeyLayer, FakeKeyPressesForOneHundredAndReleasesForTwoHundredFiftyMs) {
  // The option holds a physical key number, while the events below carry the logical key.
  opt_fakekey = DKEY_VIEW;
  g_now = 0;
  DD_KEYBOARD_vResetFlags();
  H_KEYBOARD_vInit();
  const auto events = s_poll(1500, 5);
  std::vector<std::pair<S64, KEY_STATE>> seen;
  for (const auto& e : events) {
    ASSERT_EQ(e.key, HKEY_VIEW);
    seen.emplace_back(e.at, e.state);
  }
  // The first toggle is due after 200 ms; then 100 ms down, 250 ms up.
  const std::vector<std::pair<S64, KEY_STATE>> expected = {
      {205, KEY_DOWN}, {310, KEY_UP}, {565, KEY_DOWN}, {670, KEY_UP}, {925, KEY_DOWN}, {1030, KEY_UP},
      {1285, KEY_DOWN}, {1390, KEY_UP}};
  // A toggle happens at the first 5 ms scan after its time has fully passed, and the next one is
  // counted from that scan. So 200 is seen at 205, 205 + 100 = 305 at 310, and 310 + 250 = 560 at
  // 565, which makes a cycle of 360 ms.
  EXPECT_EQ(seen, expected);
}

TEST_F(KeyLayer, FakeKeyOutsideTheKeypadIsIgnored) {
  for (S32 key : {16, 1000, -2}) {
    opt_fakekey = key;
    g_now = 100000;
    // A valid fake key would have toggled several times within this second.
    EXPECT_TRUE(s_poll(1000, 5).empty()) << key;
  }
}

TEST_F(KeyLayer, KeyHeldAtInitIsDownWithoutAnEvent) {
  DD_KEYBOARD_vSetFlag(DKEY_MENU, TRUE);
  // Init copies the current flags into the key table, so the key counts as down with no change to
  // report.
  H_KEYBOARD_vInit();
  EXPECT_TRUE(H_KEYBOARD_bIsDown(HKEY_MENU));
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_POWER));
  EXPECT_TRUE(s_fetchAll().empty());
  EXPECT_FALSE(H_KEYBOARD_bProcessKeys());
  DD_KEYBOARD_vSetFlag(DKEY_MENU, FALSE);
  // The later release is an ordinary edge and does give an event.
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  const auto events = s_fetchAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, KEY_UP);
}

TEST_F(KeyLayer, PowerPressedReadsTheFlagsAndLeavesTheTableAlone) {
  EXPECT_FALSE(H_KEYBOARD_bIsPowerPressed());
  DD_KEYBOARD_vSetFlag(DKEY_POWER, TRUE);
  // Power is read from the driver's flag directly, so the answer needs no scan. The checks below
  // show that asking leaves no state or event behind.
  EXPECT_TRUE(H_KEYBOARD_bIsPowerPressed());
  const H_KEY_STATE power = H_KEYBOARD_keyState(HKEY_POWER);
  EXPECT_EQ(power.state, KEY_UP);
  EXPECT_FALSE(power.changed);
  EXPECT_FALSE(H_KEYBOARD_bIsDown(HKEY_POWER));
  EXPECT_TRUE(s_fetchAll().empty());
}

TEST_F(KeyLayer, SetupClearsAPendingEventAndResetsCounts) {
  DD_KEYBOARD_vSetFlag(DKEY_SOFT_KEY_2, TRUE);
  ASSERT_TRUE(H_KEYBOARD_bProcessKeys());
  // Setting a key up drops its unfetched event, so doing this between a scan and its fetch loses
  // the press.
  H_KEYBOARD_vSetupKey(HKEY_SOFT_KEY_2, FALSE, FALSE, NOT_CURSOR_KEY);
  EXPECT_TRUE(s_fetchAll().empty());
  const H_KEY_STATE key = H_KEYBOARD_keyState(HKEY_SOFT_KEY_2);
  EXPECT_EQ(key.count_down, 0);
  EXPECT_EQ(key.acceleration_count, 0u);
  // A key number outside the table gives a zero state.
  EXPECT_EQ(H_KEYBOARD_keyState(static_cast<HKEY_ID>(99)).state, 0u);
}

// ---- records and the driver's filter

TEST(KeypadRecord, DecodesTheLittleEndianFieldsWrittenByHand) {
  // time 0x01020304 s, 0x00050607 us, type 1, code 105 (0x69), value 1.
  const U8 bytes[DD_KEYBOARD_RECORD_SIZE] = {0x04, 0x03, 0x02, 0x01, 0x07, 0x06, 0x05, 0x00,
                                             0x01, 0x00, 0x69, 0x00, 0x01, 0x00, 0x00, 0x00};
  DD_KEYBOARD_EVENT event;
  DD_KEYBOARD_vDecodeRecord(bytes, &event);
  EXPECT_EQ(event.u32Seconds, 0x01020304u);
  EXPECT_EQ(event.u32Micros, 0x00050607u);
  EXPECT_EQ(event.type, 1);
  EXPECT_EQ(event.code, 105);
  EXPECT_EQ(event.value, 1);
  U8 back[DD_KEYBOARD_RECORD_SIZE];
  DD_KEYBOARD_vEncodeRecord(event, back);
  // Encoding the decoded event must give back the same 16 bytes.
  EXPECT_EQ(0, memcmp(back, bytes, sizeof bytes));
  // A negative value: 0xFFFFFFFF is -1.
  U8 negative[DD_KEYBOARD_RECORD_SIZE] = {};
  // The value takes up the last four bytes, 12 to 15.
  negative[12] = negative[13] = negative[14] = negative[15] = 0xFF;
  DD_KEYBOARD_vDecodeRecord(negative, &event);
  EXPECT_EQ(event.value, -1);
}

TEST(KeypadRecord, KeyCodesOfTheTable) {
  const std::vector<std::pair<DKEY_ID, const char*>> names = {
      {DKEY_POWER, "POWER"},      {DKEY_MENU, "MENU"},         {DKEY_EXIT, "EXIT"},   {DKEY_VIEW, "VIEW"},
      {DKEY_ZOOM_IN, "ZOOM_IN"},  {DKEY_ZOOM_OUT, "ZOOM_OUT"}, {DKEY_MARK, "MARK"},   {DKEY_GOTO, "GOTO"},
      {DKEY_INFO, "INFO"},        {DKEY_CURSOR_UP, "UP"},      {DKEY_CURSOR_DOWN, "DOWN"},
      {DKEY_CURSOR_LEFT, "LEFT"}, {DKEY_CURSOR_RIGHT, "RIGHT"}, {DKEY_SOFT_KEY_1, "SOFT1"},
      {DKEY_SOFT_KEY_2, "SOFT2"}, {DKEY_SOFT_KEY_3, "SOFT3"},
  };
  // Ties the driver's code table, indexed by physical key, to the key names the tests use when
  // they write records.
  for (const auto& [key, name] : names) EXPECT_EQ(dev_key_codes[key], TEST_KeypadCode(name)) << name;
}

TEST(KeypadFilter, OnlyPressAndReleaseOfKnownKeysChangeFlags) {
  struct CASE {
    U16 type;
    U16 code;
    S32 value;
    bool changes;
  };
  const std::vector<CASE> cases = {
      {1, 28, 1, true},    // view pressed
      {1, 28, 2, false},   // auto-repeat of the device
      {1, 28, -1, false},  // nonsense value
      {1, 28, 7, false},
      {0, 28, 1, false},    // synchronisation record
      {4, 28, 1, false},    // scan code record
      {1, 29, 1, false},    // a code the keypad does not have
      {1, 0, 1, false},
      {1, 0xFFFF, 1, false},
  };
  for (const CASE& c : cases) {
    DD_KEYBOARD_vResetFlags();
    DD_KEYBOARD_vApplyEvent({0, 0, c.type, c.code, c.value});
    bool any = false;
    // Looks at every flag, so a record that set the wrong key would count as a change too.
    for (U32 k = 0; k < DKEY_NUM_KEYS; ++k) any = any || DD_KEYBOARD_bFlag(static_cast<DKEY_ID>(k));
    EXPECT_EQ(any, c.changes) << c.type << " " << c.code << " " << c.value;
  }
  // A value-2 record on a pressed key leaves it pressed; a release clears it.
  DD_KEYBOARD_vResetFlags();
  // Code 49 is the right direction key.
  DD_KEYBOARD_vApplyEvent({0, 0, 1, 49, 1});
  DD_KEYBOARD_vApplyEvent({0, 0, 1, 49, 2});
  EXPECT_TRUE(DD_KEYBOARD_bFlag(DKEY_CURSOR_RIGHT));
  DD_KEYBOARD_vApplyEvent({0, 0, 1, 49, 0});
  EXPECT_FALSE(DD_KEYBOARD_bFlag(DKEY_CURSOR_RIGHT));
  DD_KEYBOARD_vResetFlags();
}

TEST(KeypadReader, RecordInPiecesIsUsedOnlyWhenComplete) {
  DD_KEYBOARD_vResetFlags();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::atomic<U32> records{0};
  std::thread reader([&] {
    TEST_vNameThread("record reader");
    // Returns the number of complete records once the write end of the pipe has been closed.
    records = DD_KEYBOARD_u32ReadRecords(fds[0]);
  });
  const auto bytes = TEST_KeypadRecordBytes(TEST_KeypadKey("SOFT1", 1));
  // A record is 16 bytes, sent here as 5 and then 11.
  ASSERT_EQ(write(fds[1], bytes.data(), 5), 5);
  // The write made the reader ready to run; asleep again, it has taken the five bytes.
  EXPECT_TRUE(TEST_WaitFor([] { return TEST_bThreadAsleep("record reader"); }));
  // Means something only after the wait above: without it the flag could be clear just because the
  // reader had not run yet.
  EXPECT_FALSE(DD_KEYBOARD_bFlag(DKEY_SOFT_KEY_1));
  ASSERT_EQ(write(fds[1], bytes.data() + 5, 11), 11);
  EXPECT_TRUE(TEST_WaitFor([] { return DD_KEYBOARD_bFlag(DKEY_SOFT_KEY_1) != FALSE; }));
  // Three trailing bytes of a record never completed are not used.
  const auto release = TEST_KeypadRecordBytes(TEST_KeypadKey("SOFT1", 0));
  ASSERT_EQ(write(fds[1], release.data(), 3), 3);
  // Closing the write end gives the reader its end of file, which lets the join below return.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(records.load(), 1u);
  // The release never arrived in full, so the key still counts as pressed.
  EXPECT_TRUE(DD_KEYBOARD_bFlag(DKEY_SOFT_KEY_1));
  DD_KEYBOARD_vResetFlags();
}

TEST_F(KeyLayer, RecordsInTheKeypadFifoReachTheLayer) {
  const std::string fifo = TEST_KeypadFifo(HOSTFS_pcBoardRoot());
  ASSERT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey("EXIT", 1)}));
  // The key thread takes the record in its own time, so the scan has to wait until the flag is
  // set.
  ASSERT_TRUE(TEST_WaitFor([] { return DD_KEYBOARD_bFlag(DKEY_EXIT) != FALSE; }));
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  auto events = s_fetchAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, HKEY_EXIT);
  EXPECT_EQ(events[0].state, KEY_DOWN);
  // Value 2 and a foreign record change nothing; the release does.
  TEST_KEYPAD_RECORD sync;
  sync.u16Type = 0;
  ASSERT_TRUE(TEST_WriteKeypadRecords(fifo, {TEST_KeypadKey("EXIT", 2), sync, TEST_KeypadKey("EXIT", 0)}));
  // The FIFO keeps its order, so once the release has taken effect the two records before it have
  // been handled as well.
  ASSERT_TRUE(TEST_WaitFor([] { return DD_KEYBOARD_bFlag(DKEY_EXIT) == FALSE; }));
  EXPECT_TRUE(H_KEYBOARD_bProcessKeys());
  events = s_fetchAll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].state, KEY_UP);
}

// ---- the key thread on descriptor 0 (run in a fresh process)

TEST(KeyThreadStdin, DISABLED_DescriptorZeroIsAGoodKeypad) {
  KEYPAD_DEV_vStart();
  // open returns the lowest free descriptor, so with 0 closed the keypad gets it. This must come
  // before the init that starts the key thread.
  close(0);
  H_KEYBOARD_vInit();
  // Each step has its own exit status, which tells the parent test where the child failed; 0 is
  // reached only at the end.
  if (!TEST_WaitFor([] { return DD_KEYBOARD_bThreadReading() != FALSE; })) _exit(3);
  char link[256] = {};
  // readlink adds no terminator. The zeroed buffer and the size less one leave a zero at the end.
  if (readlink("/proc/self/fd/0", link, sizeof link - 1) <= 0) _exit(4);
  if (std::string(link).find("event6") == std::string::npos) _exit(5);
  if (!TEST_WriteKeypadRecords(TEST_KeypadFifo(HOSTFS_pcBoardRoot()), {TEST_KeypadKey("VIEW", 1)})) _exit(6);
  if (!TEST_WaitFor([] { return DD_KEYBOARD_bFlag(DKEY_VIEW) != FALSE; })) _exit(7);
  H_KEYBOARD_bProcessKeys();
  if (!H_KEYBOARD_bIsDown(HKEY_VIEW)) _exit(8);
  _exit(0);
}

// Runs a disabled test of this program in a fresh process on a board folder of its own (the
// key thread of this process reads the usual board's keypad).
ChildResult s_runOnFreshBoard(const std::string& testName) {
  // mkdtemp writes the final name into this array, so it cannot be a string constant.
  char dir[] = "/tmp/tolvin-keys-XXXXXX";
  if (mkdtemp(dir) == nullptr) return ChildResult{};
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string old = getenv("TOLVIN_BOARD") != nullptr ? getenv("TOLVIN_BOARD") : "";
  // The child inherits the environment, and with it the fresh board folder.
  setenv("TOLVIN_BOARD", dir, 1);
  const ChildResult r = TEST_RunSelfTest(testName);
  setenv("TOLVIN_BOARD", old.c_str(), 1);
  const std::string rm = std::string("rm -rf ") + dir;
  if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;
  return r;
}

TEST(KeyThreadStdin, KeysReachTheLayerWhenTheKeypadGetsDescriptorZero) {
  // The DISABLED_ prefix keeps the inner test out of a normal run, where its _exit would end the
  // whole program.
  const ChildResult r = s_runOnFreshBoard("KeyThreadStdin.DISABLED_DescriptorZeroIsAGoodKeypad");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(KeyThreadMissing, DISABLED_MissingDeviceEndsWithAllKeysUp) {
  // Pressed beforehand, so that the thread clearing the flags can be seen.
  DD_KEYBOARD_vSetFlag(DKEY_POWER, TRUE);  // left over from before
  // No keypad FIFO in this board folder: the thread ends at once with every key up.
  DD_KEYBOARD_vInit();
  if (!TEST_WaitFor([] { return DD_KEYBOARD_bFlag(DKEY_POWER) == FALSE; })) _exit(3);
  // The thread (named once DD_KEYBOARD_vInit returns) has ended, not merely stopped reading.
  if (!TEST_WaitFor([] { return TEST_nThreadsNamed("keyboard") == 0; })) _exit(5);
  _exit(DD_KEYBOARD_bThreadReading() ? 4 : 0);
}

TEST(KeyThreadMissing, MissingDeviceEndsTheThreadWithAllKeysUp) {
  const ChildResult r = s_runOnFreshBoard("KeyThreadMissing.DISABLED_MissingDeviceEndsWithAllKeysUp");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The child's output must also mention the key thread's priority, so an exit status of 0 alone
  // is not enough.
  EXPECT_NE(r.out.find("priority for \"key thread\""), std::string::npos) << r.out;
}

}  // namespace
