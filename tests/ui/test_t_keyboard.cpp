// The keyboard task: each case runs in a child process on the keyboard task's own thread with
// a scripted key layer and a fake clock; other mailboxes stand in for the owners of keys.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_clock.h"
#include "unit/startup/main_start.h"
#include "base/layer_id.h"
#include "support/child_process.h"
#include "support/service_fixture.h"
#include "support/ui_keys_rig.h"
#include "ui/keys/t_keyboard.h"
#include "ui/keys/u_keyboard.h"
#include "gfx/text/u_wstring.h"

namespace {

// Owners of keys in these tests: mailboxes no task drains here.
constexpr MBOX VIEW_A = M_VIEW;
constexpr MBOX VIEW_B = M_NAV;
constexpr MBOX MENU = M_MENU;
// A mailbox given as a plain number. Besides dialog registrations it plays the unread mailbox that
// the silent-task case hangs the wait on.
constexpr MBOX DIALOG = 20;

// Runs one case in a child process, so that mailboxes, database items and key lists left by it
// cannot reach the next. The services, the database, the mailbox bindings and the scripted key
// layer are set up before the task starts, because T_KEYBOARD_vStart already uses them. The body
// then runs on the keyboard task's thread, right after the start. No task loop is reading the
// mailbox meanwhile, so a case that sends messages itself must drain it with
// TEST_vDrainKeyboardMailbox.
void s_vRunCase(const std::function<void()>& body) {
  ChildResult r = TEST_RunInChild(
      [&body] {
        TEST_vServiceInit();
        H_DATABASE_vInit();
        MAIN_vBindMailboxes();
        TEST_vInstallKeyLayer();
        // Written by the task's thread and polled by the child's main thread, hence atomic. It
        // stays false if the body hangs, which turns into exit code 1 below.
        std::atomic<bool> done{false};
        TEST_StartTask(TASK_KBDTASK, [&] {
          T_KEYBOARD_vStart();
          body();
          done.store(true);
        });
        // The wait of 15000 is shorter than the 20000 handed to TEST_RunInChild, so a stuck body
        // still gets its message printed and its exit code set here.
        if (!TEST_WaitFor([&] { return done.load(); }, 15000)) printf("the case did not finish\n");
        // _exit does not flush stdio, so without this the assertion texts of the child could be
        // lost from r.out.
        fflush(stdout);
        _exit(::testing::Test::HasFailure() || !done.load() ? 1 : 0);
      },
      20000);
  // A failed expectation in the child does not count in the parent by itself. It arrives as exit
  // status 1, and the child's output is attached to show which one it was.
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // A sanitizer can report and let the process go on to exit with 0, so its reports are looked for
  // in the text as well.
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

// Builds the text that TEST_TakeKeyEvents gives for one event: key bit in hex, then state, count,
// cursor and flag in decimal, then the message priority, fixed at 1. A flag of 0x5A5A therefore
// reads 23130.
std::string s_event(U32 key, KEY_STATE state, U32 count, CURSOR_POSITION cursor, U32 flag = 0) {
  // The longest possible text, with 32-bit fields, is 57 characters and the terminator, so 64
  // bytes hold it.
  char text[64];
  snprintf(text, sizeof(text), "0x%X %d %u %d %u 1", static_cast<unsigned>(key), state, static_cast<unsigned>(count),
           cursor, static_cast<unsigned>(flag));
  return text;
}

// Lists the mailboxes registered for a key, head first; the entry at index 0 is the one that gets
// the key's events. It reads the task's own lists directly, which works because the case runs on
// the task's thread.
std::vector<MBOX> s_owners(HKEY_ID key) {
  std::vector<MBOX> out;
  for (U32 i = 0; i < T_KEYBOARD_u32ListLength(key); i++) out.push_back(T_KEYBOARD_Entry(key, i).mailbox);
  return out;
}

TEST(KeyboardTask, StartPublishesItems) {
  s_vRunCase([] {
    U32 mailbox = 0;
    BOOLEAN bValid = FALSE;
    DB_ATTRIBUTES attributes{};
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TKBD"), &mailbox, &bValid, &attributes));
    EXPECT_EQ(mailbox, 10u);
    EXPECT_TRUE(bValid);
    EXPECT_EQ(attributes.DataType, D_MAILBOX);
    // Each flag starts at the opposite of the value expected below, so a fetch that reports
    // success without writing it is caught.
    BOOLEAN clicks = FALSE, suppressed = TRUE;
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CKCK"), &clicks, nullptr, nullptr));
    ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CDSM"), &suppressed, nullptr, nullptr));
    EXPECT_TRUE(clicks);
    EXPECT_FALSE(suppressed);
    EXPECT_EQ(TEST_KeyLayer().count("init"), 1);
    EXPECT_TRUE(TEST_KeyLayer().pollTimerStarted);
    // Until somebody registers, every press is refused with the bad click.
    TEST_vKeyEvent(HKEY_VIEW, KEY_DOWN);
    // Asking also takes the signal: after the release the same semaphore must read false, although
    // nothing else has cleared it.
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    TEST_vKeyEvent(HKEY_VIEW, KEY_UP);
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
  });
}

TEST(KeyboardTask, ListOrderByLevelNewestFirst) {
  s_vRunCase([] {
    TEST_vRegister(VIEW_A, KEY_BIT_MENU, KEY_DOWN, REGISTER_VIEW);
    TEST_vRegister(MENU, KEY_BIT_MENU, KEY_DOWN, REGISTER_MENU);
    TEST_vRegister(VIEW_B, KEY_BIT_MENU, KEY_DOWN, REGISTER_VIEW);
    // MENU registered second but leads by its level. Within the view level the later VIEW_B stands
    // before VIEW_A.
    EXPECT_EQ(s_owners(HKEY_MENU), (std::vector<MBOX>{MENU, VIEW_B, VIEW_A}));
    TEST_vRegister(DIALOG, KEY_BIT_MENU, KEY_DOWN, REGISTER_DIALOG_BOX);
    EXPECT_EQ(s_owners(HKEY_MENU), (std::vector<MBOX>{DIALOG, MENU, VIEW_B, VIEW_A}));
    // The event goes to the head only, at message priority 1, with the entry's flag.
    TEST_vKeyEvent(HKEY_MENU, KEY_DOWN, 0);
    EXPECT_EQ(TEST_TakeKeyEvents(DIALOG), (std::vector<std::string>{s_event(KEY_BIT_MENU, KEY_DOWN, 0, CURSOR_UP)}));
    EXPECT_TRUE(TEST_TakeKeyEvents(MENU).empty());
    EXPECT_TRUE(TEST_TakeKeyEvents(VIEW_A).empty());
    EXPECT_TRUE(TEST_TakeKeyEvents(VIEW_B).empty());
    // Two views: the newest has the key; when it lets go, the other one has it.
    TEST_vUnregister(DIALOG, KEY_BIT_MENU);
    // With the dialog and the menu gone, the two view entries are left and VIEW_B is the head.
    TEST_vUnregister(MENU, KEY_BIT_MENU);
    TEST_vKeyEvent(HKEY_MENU, KEY_DOWN, 0);
    EXPECT_EQ(TEST_TakeKeyEvents(VIEW_B).size(), 1u);
    TEST_vUnregister(VIEW_B, KEY_BIT_MENU);
    TEST_vKeyEvent(HKEY_MENU, KEY_DOWN, 0);
    EXPECT_EQ(TEST_TakeKeyEvents(VIEW_A).size(), 1u);
  });
}

TEST(KeyboardTask, FlagTravelsWithTheEvent) {
  s_vRunCase([] {
    // KEY_CHANGE asks for both edges, so one registration yields two events. Both must carry the
    // flag given at registration, along with the count and cursor of their own key event.
    TEST_vRegister(VIEW_A, KEY_BIT_CURSOR, KEY_CHANGE, REGISTER_VIEW, TRUE, TRUE, CURSOR_4, 0x5A5A);
    TEST_vKeyEvent(HKEY_CURSOR, KEY_DOWN, 3, CURSOR_EAST);
    TEST_vKeyEvent(HKEY_CURSOR, KEY_UP, 3, CURSOR_UP);
    EXPECT_EQ(TEST_TakeKeyEvents(VIEW_A), (std::vector<std::string>{s_event(KEY_BIT_CURSOR, KEY_DOWN, 3, CURSOR_EAST, 0x5A5A),
                                                                    s_event(KEY_BIT_CURSOR, KEY_UP, 3, CURSOR_UP, 0x5A5A)}));
  });
}

TEST(KeyboardTask, DeliveryRuleByWantedState) {
  s_vRunCase([] {
    // One wanted state and which of the two edges, press or release, must then reach the owner.
    struct Row {
      KEY_STATE wanted;
      bool press;
      bool release;
    };
    const Row rows[] = {{KEY_UP, false, true}, {KEY_DOWN, true, false}, {KEY_CHANGE, true, true}};
    for (const Row& row : rows) {
      // VIEW_B wants both edges, so it would accept anything the head turns down. Its empty
      // mailbox is thus proof that a refused event is dropped and not offered further along the
      // list.
      TEST_vRegister(VIEW_B, KEY_BIT_ZOOM_IN, KEY_CHANGE, REGISTER_VIEW);  // below the head
      TEST_vRegister(VIEW_A, KEY_BIT_ZOOM_IN, row.wanted, REGISTER_MENU);
      TEST_vKeyEvent(HKEY_ZOOM_IN, KEY_DOWN, 0);
      TEST_vKeyEvent(HKEY_ZOOM_IN, KEY_UP, 0);
      std::vector<std::string> expected;
      if (row.press) expected.push_back(s_event(KEY_BIT_ZOOM_IN, KEY_DOWN, 0, CURSOR_UP));
      if (row.release) expected.push_back(s_event(KEY_BIT_ZOOM_IN, KEY_UP, 0, CURSOR_UP));
      EXPECT_EQ(TEST_TakeKeyEvents(VIEW_A), expected) << "wanted " << row.wanted;
      // An unwanted event never passes down, and is not clicked.
      EXPECT_TRUE(TEST_TakeKeyEvents(VIEW_B).empty()) << "wanted " << row.wanted;
      EXPECT_FALSE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
      // Both entries go before the next row, so each row starts from an empty list and the wanted
      // state under test is the head's.
      TEST_vUnregister(VIEW_A, KEY_BIT_ZOOM_IN);
      TEST_vUnregister(VIEW_B, KEY_BIT_ZOOM_IN);
    }
  });
}

TEST(KeyboardTask, MasksAndUnregistration) {
  s_vRunCase([] {
    // The power key is claimed by a mask of exactly 0x0001. The same bit inside a larger mask is
    // ignored on registration, as the 0xFFFF case below shows.
    TEST_vRegister(VIEW_A, 0x0001, KEY_DOWN, REGISTER_VIEW);
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_POWER), 1u);
    for (U32 key = HKEY_MENU; key < HKEY_NUM_KEYS; key++) EXPECT_EQ(T_KEYBOARD_u32ListLength(static_cast<HKEY_ID>(key)), 0u);
    TEST_vRegister(VIEW_B, 0xFFFF, KEY_DOWN, REGISTER_VIEW);
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_POWER), 1u) << "the power bit among others claims nothing";
    for (U32 key = HKEY_MENU; key < HKEY_NUM_KEYS; key++) EXPECT_EQ(s_owners(static_cast<HKEY_ID>(key)), std::vector<MBOX>{VIEW_B});
    // 0x400 and bits above 0x2000 name no key.
    TEST_vRegister(DIALOG, 0x400 | 0x4000 | 0x10000, KEY_DOWN, REGISTER_DIALOG_BOX);
    // DIALOG registered at a level that outranks the views, so had one of those bits named a key
    // it would be the head there. Checking entry 0 is enough, and it exists because each list
    // holds one entry by now.
    for (U32 key = HKEY_POWER; key < HKEY_NUM_KEYS; key++) EXPECT_NE(T_KEYBOARD_Entry(static_cast<HKEY_ID>(key), 0).mailbox, DIALOG);
    // An unregistration for a mailbox without entries changes nothing.
    TEST_vUnregister(DIALOG, 0xFFFF);
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_POWER), 1u);
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_INFO), 1u);
    // The same mailbox twice: held until unregistered twice; 0xFFFF takes the first entry of
    // every list, power included.
    TEST_vRegister(VIEW_B, 0x0001, KEY_DOWN, REGISTER_VIEW);
    // The basic level ranks below the view level, so this entry goes behind the one VIEW_B already
    // has for the info key. The list then holds the same mailbox twice.
    TEST_vRegister(VIEW_B, KEY_BIT_INFO, KEY_DOWN, REGISTER_BASIC);
    EXPECT_EQ(s_owners(HKEY_POWER), (std::vector<MBOX>{VIEW_B, VIEW_A}));
    EXPECT_EQ(s_owners(HKEY_INFO), (std::vector<MBOX>{VIEW_B, VIEW_B}));
    // Unlike registration, unregistration does honour the power bit in a mixed mask. One entry of
    // VIEW_B leaves each list: power falls from two entries to VIEW_A alone, info from two to one,
    // menu from one to none.
    TEST_vUnregister(VIEW_B, 0xFFFF);
    EXPECT_EQ(s_owners(HKEY_POWER), std::vector<MBOX>{VIEW_A});
    EXPECT_EQ(s_owners(HKEY_INFO), std::vector<MBOX>{VIEW_B});
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_MENU), 0u);
    TEST_vUnregister(VIEW_B, KEY_BIT_INFO);
    EXPECT_EQ(T_KEYBOARD_u32ListLength(HKEY_INFO), 0u);
    // With the last entry gone the key is back in its state after the start, where a press gets
    // the bad click.
    TEST_vKeyEvent(HKEY_INFO, KEY_DOWN, 0);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_BAD));
  });
}

TEST(KeyboardTask, KeyLayerSetUpOnlyWhenAHeadChanges) {
  s_vRunCase([] {
    TEST_KEY_LAYER& layer = TEST_KeyLayer();
    // The start has already recorded its init call; clearing the log leaves just the calls made by
    // the registrations.
    layer.calls.clear();
    TEST_vRegister(VIEW_A, KEY_BIT_CURSOR, KEY_CHANGE, REGISTER_VIEW, TRUE, TRUE, CURSOR_8);
    // The recorded numbers are key, repeat, accelerate and cursor mode: key 4 with TRUE, TRUE and
    // CURSOR_8 gives "4 1 1 2". CURSOR_4 is recorded as 1 and NOT_CURSOR_KEY as 3.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"setup 4 1 1 2"}));
    layer.calls.clear();
    // A lower registration leaves the head: no set-up.
    TEST_vRegister(VIEW_B, KEY_BIT_CURSOR, KEY_CHANGE, REGISTER_BASIC, FALSE, FALSE, CURSOR_4);
    EXPECT_TRUE(layer.calls.empty());
    // Power is never handed to the key layer.
    TEST_vRegister(VIEW_B, KEY_BIT_POWER, KEY_DOWN, REGISTER_VIEW, TRUE, TRUE, CURSOR_4);
    EXPECT_TRUE(layer.calls.empty());
    TEST_vUnregister(VIEW_A, KEY_BIT_CURSOR);
    // VIEW_B moves up to the head and its own settings, FALSE, FALSE and CURSOR_4, are handed to
    // the key layer.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"setup 4 0 0 1"}));
    layer.calls.clear();
    TEST_vUnregister(VIEW_B, KEY_BIT_CURSOR);
    // The defaults for an empty list equal what VIEW_B had asked for. Only because the log was
    // cleared just before does this text prove a second call.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"setup 4 0 0 1"})) << "an empty list: (FALSE, FALSE, CURSOR_4)";
    layer.calls.clear();
    // A registration of several keys sets them up in the task's order.
    TEST_vRegister(MENU, KEY_BIT_GOTO | KEY_BIT_VIEW | KEY_BIT_MENU, KEY_DOWN, REGISTER_MENU, TRUE, FALSE, NOT_CURSOR_KEY);
    // The calls come in rising key number, 1, 3, 8, whatever order the bits were written in.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"setup 1 1 0 3", "setup 3 1 0 3", "setup 8 1 0 3"}));
  });
}

TEST(KeyboardTask, LongGoToSignalsOncePerPress) {
  s_vRunCase([] {
    TEST_vRegister(VIEW_A, KEY_BIT_GOTO, KEY_DOWN, REGISTER_VIEW);
    TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, 0);
    // The holds add up on one press: 1400 ms is short of the 1500 ms limit, 200 more make 1600 and
    // pass it, and 8400 more make 10000.
    TEST_vHoldFor(1400);
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO)) << "under 1.5 s";
    TEST_vHoldFor(200);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO));
    TEST_vHoldFor(8400);
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO)) << "still once at 10 s";
    // The long press is told by semaphore alone; the owner still sees just the one press event.
    EXPECT_EQ(TEST_TakeKeyEvents(VIEW_A), (std::vector<std::string>{s_event(KEY_BIT_GOTO, KEY_DOWN, 0, CURSOR_UP)}));
    TEST_vKeyEvent(HKEY_GOTO, KEY_UP, 0);
    // A new press re-arms; MARK works the same way on its own semaphore.
    TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, 0);
    TEST_vHoldFor(1600);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO));
    TEST_vKeyEvent(HKEY_GOTO, KEY_UP, 0);
    // Nobody registered the mark key in this case, yet its long press is signalled: the timing
    // does not depend on an owner.
    TEST_vKeyEvent(HKEY_MARK, KEY_DOWN, 0);
    TEST_vHoldFor(1600);
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYBOARD_LONG_MARK));
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO));
  });
}

TEST(KeyboardTask, RepeatWithoutAccelerationNeverReachesTheLongPress) {
  s_vRunCase([] {
    TEST_vRegister(VIEW_A, KEY_BIT_GOTO, KEY_DOWN, REGISTER_VIEW, TRUE, FALSE);
    TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, 1);
    // Sixteen steps of 125 ms make 2000 ms, well over the limit. Since a repeat with count 1 sets
    // the stamp anew, no more than 125 ms ever lie between stamp and check.
    for (int i = 0; i < 16; i++) {
      TEST_vHoldFor(125);
      TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, 1);  // each repeat restamps
    }
    EXPECT_FALSE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO));
    // Accelerated repeats (count 2 and up) keep the first stamp.
    TEST_vKeyEvent(HKEY_GOTO, KEY_UP, 1);
    // The release and this press with count 1 give a fresh stamp, from which the accelerated
    // repeats are measured.
    TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, 1);
    // Counts 2 to 15 are 14 steps of 125 ms, 1750 ms since the press, which passes 1500 ms because
    // these repeats leave the stamp alone.
    for (U32 count = 2; count < 16; count++) {
      TEST_vHoldFor(125);
      TEST_vKeyEvent(HKEY_GOTO, KEY_DOWN, count);
    }
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYBOARD_LONG_GOTO));
  });
}

TEST(KeyboardTask, PowerCountdown) {
  s_vRunCase([] {
    TEST_KEY_LAYER& layer = TEST_KeyLayer();
    TEST_vRegister(VIEW_A, KEY_BIT_POWER, KEY_DOWN, REGISTER_VIEW);
    // 0.9 s: nothing.
    TEST_vKeyEvent(HKEY_POWER, KEY_DOWN, 0);
    // Just under a second, so the countdown has not begun: no layer is registered, the stage is
    // still 0 and the release has nothing to undo.
    TEST_vHoldFor(900);
    EXPECT_EQ(layer.count("register"), 0);
    EXPECT_EQ(T_KEYBOARD_u32CountdownStage(), 0u);
    TEST_vKeyEvent(HKEY_POWER, KEY_UP, 0);
    EXPECT_EQ(layer.count("shutdown"), 0);
    // 1.2 s: the countdown layer on every view, "2" seconds; removed on release.
    TEST_vKeyEvent(HKEY_POWER, KEY_DOWN, 0);
    TEST_vHoldFor(1200);
    EXPECT_EQ(layer.count("register 347 -1 1"), 1);
    char text[KEYBOARD_SHUTDOWN_TEXT_BYTES];
    // The text depends on the message passed in and not on how long the key has been held, so all
    // three texts can be checked at this one moment.
    T_KEYBOARD_vBuildShutdownText(FIRST_SHUTDOWN_MESSAGE, text);
    EXPECT_STREQ(text, "Shutdown in 2 seconds");
    T_KEYBOARD_vBuildShutdownText(SECOND_SHUTDOWN_MESSAGE, text);
    EXPECT_STREQ(text, "Shutdown in 1 seconds");
    T_KEYBOARD_vBuildShutdownText(LAST_SHUTDOWN_MESSAGE, text);
    EXPECT_STREQ(text, "Shutting Down...");
    layer.calls.clear();
    TEST_vKeyEvent(HKEY_POWER, KEY_UP, 0);
    // Comparing the whole log, cleared just before the release, shows that removing the layer is
    // the single thing the release does.
    EXPECT_EQ(layer.calls, (std::vector<std::string>{"unregister 347"}));
    EXPECT_EQ(layer.count("shutdown"), 0);
    // 3 s: the shutdown, which waits for the release at most 20 x 250 ms.
    layer.calls.clear();
    // Keeps the contact closed for good, so the wait for the release runs to its cap of 20 sleeps,
    // 5000 ms, before the power goes down.
    layer.powerContact = true;
    TEST_vKeyEvent(HKEY_POWER, KEY_DOWN, 0);
    TEST_vHoldFor(3000);
    ASSERT_EQ(layer.count("shutdown"), 1);
    // count also matches on the opening of a call's text, which is why the short "shutdown" above
    // finds this same call.
    EXPECT_EQ(layer.count("shutdown TDSP,TKBD,TSND,TMSG,TSLP,TETH"), 1);
    EXPECT_EQ(layer.count("sleep 250"), 20);
    EXPECT_EQ(layer.calls.back(), "powerdown");
  });
}

// The countdown texts in both text forms: 8-bit text ends in one zero byte, 16-bit text is
// big-endian pairs ending in two zero bytes; nothing is written past the 100-byte buffer.
TEST(KeyboardTask, ShutdownTextInBothTextForms) {
  s_vRunCase([] {
    // One language setting, one countdown message and the exact bytes expected. The narrow text
    // takes 22 bytes, the wide countdown texts 44 and the wide last text 34, so each fits the
    // 100-byte buffer.
    struct Row {
      U32 language;  // "SLNG": 0 English (8-bit), 24 a 16-bit language
      SHUTDOWN_MESSAGE message;
      std::vector<U8> bytes;  // the text and its terminator
    };
    const std::vector<U8> narrow2 = {'S', 'h', 'u', 't', 'd', 'o', 'w', 'n', ' ', 'i', 'n', ' ', '2', ' ',
                                     's', 'e', 'c', 'o', 'n', 'd', 's', 0};
    const std::vector<U8> wide1 = {0, 'S', 0, 'h', 0, 'u', 0, 't', 0, 'd', 0, 'o', 0, 'w', 0, 'n', 0, ' ',
                                   0, 'i', 0, 'n', 0, ' ', 0, '1', 0, ' ', 0, 's', 0, 'e', 0, 'c', 0, 'o',
                                   0, 'n', 0, 'd', 0, 's', 0, 0};
    const std::vector<U8> wide2 = {0, 'S', 0, 'h', 0, 'u', 0, 't', 0, 'd', 0, 'o', 0, 'w', 0, 'n', 0, ' ',
                                   0, 'i', 0, 'n', 0, ' ', 0, '2', 0, ' ', 0, 's', 0, 'e', 0, 'c', 0, 'o',
                                   0, 'n', 0, 'd', 0, 's', 0, 0};
    const std::vector<U8> wideLast = {0, 'S', 0, 'h', 0, 'u', 0, 't', 0, 't', 0, 'i', 0, 'n', 0, 'g', 0, ' ',
                                      0, 'D', 0, 'o', 0, 'w', 0, 'n', 0, '.', 0, '.', 0, '.', 0, 0};
    const Row rows[] = {{0, FIRST_SHUTDOWN_MESSAGE, narrow2},
                        {24, FIRST_SHUTDOWN_MESSAGE, wide2},
                        {24, SECOND_SHUTDOWN_MESSAGE, wide1},
                        {24, LAST_SHUTDOWN_MESSAGE, wideLast}};
    // Creates the language item first, so that the value updates in the loop have an item to
    // change.
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    for (const Row& row : rows) {
      H_DATABASE_bUpdateValueU32(FCID("SLNG"), row.language, P_NORMAL);
      // A changed "SLNG" has to be taken over by the text module before the text is built, so this
      // call must stand between the update and the build.
      U_WSTRING_vUpdateCurrentLanguage();
      // The 16 extra bytes lie behind the space the builder may use and serve as a guard zone.
      U8 buffer[KEYBOARD_SHUTDOWN_TEXT_BYTES + 16];
      // A filler other than zero makes a missing terminator visible; in a zeroed buffer the text
      // would seem to end correctly.
      memset(buffer, 0xA5, sizeof(buffer));
      T_KEYBOARD_vBuildShutdownText(row.message, reinterpret_cast<char*>(buffer));
      // Takes exactly the expected length, terminator included. What lies between the terminator
      // and byte 100 is not compared.
      const std::vector<U8> text(buffer, buffer + row.bytes.size());
      EXPECT_EQ(text, row.bytes) << "language " << row.language << " message " << row.message;
      for (size_t i = KEYBOARD_SHUTDOWN_TEXT_BYTES; i < sizeof(buffer); i++) {
        ASSERT_EQ(buffer[i], 0xA5) << "written past the buffer at " << i;
      }
    }
  });
}

TEST(KeyboardTask, PowerDownEndsWhenTheKeyIsLetGo) {
  s_vRunCase([] {
    TEST_KEY_LAYER& layer = TEST_KeyLayer();
    layer.powerContact = true;
    // The contact reads as closed for three polls and then as open, so the wait ends after 3
    // sleeps, 750 ms, instead of the full 20.
    layer.powerContactPolls = 3;
    T_KEYBOARD_vShutdown(POWER_DOWN);
    EXPECT_EQ(layer.count("sleep 250"), 3);
    EXPECT_EQ(layer.calls.back(), "powerdown");
  });
}

TEST(KeyboardTask, InitiateShutdownFlags) {
  s_vRunCase([] {
    // The two flags of the message and the last call expected of the key layer; nullptr means that
    // no call may be made. Just one flag set picks the reset or the power-down, while both or
    // neither make the request void.
    struct Row {
      BOOLEAN reset;
      BOOLEAN powerOff;
      const char* last;
    };
    const Row rows[] = {{TRUE, TRUE, nullptr}, {FALSE, FALSE, nullptr}, {TRUE, FALSE, "reset"}, {FALSE, TRUE, "powerdown"}};
    for (const Row& row : rows) {
      TEST_KeyLayer().calls.clear();
      // The message is allocated from H_MEMORY and not touched again after the send, which passes
      // it to whoever reads the keyboard mailbox.
      auto* m = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_INITIATE_SHUTDOWN)));
      memset(m, 0, sizeof(*m));
      m->header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
      m->bReset = row.reset;
      m->bPowerOff = row.powerOff;
      L_MBOX_Send(M_KEYB, m, NORMAL_PRIORITY, 0);
      // The case itself occupies the task's thread, so the message would stay in the mailbox
      // without this drain.
      TEST_vDrainKeyboardMailbox();
      if (row.last == nullptr) {
        EXPECT_TRUE(TEST_KeyLayer().calls.empty()) << int(row.reset) << int(row.powerOff);
      } else {
        ASSERT_FALSE(TEST_KeyLayer().calls.empty());
        EXPECT_EQ(TEST_KeyLayer().calls.back(), row.last);
        EXPECT_EQ(TEST_KeyLayer().count("shutdown TDSP"), 1);
      }
    }
  });
}

TEST(KeyboardTask, SilentKeptTaskIsLeftBehind) {
  s_vRunCase([] {
    // "TMSG" names a mailbox nobody reads: the wait gives up after 500 ticks.
    H_DATABASE_bUpdateEverythingU32(FCID("TMSG"), DIALOG, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    const U64 before = L_CLOCK_qwGetTimeInMillis();
    T_KEYBOARD_vShutdown(RESET);
    const U64 took = L_CLOCK_qwGetTimeInMillis() - before;
    // The lower bound shows that the wait really took place, the upper one that it came to an end.
    // The reset must follow all the same.
    EXPECT_GE(took, 450u);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(TEST_KeyLayer().calls.back(), "reset");
  });
}

// Every "T" mailbox but the keyboard task's gets CMD_ID_RESET_POS.
void s_vExpectResetEveryTask(void) {
  // Comparing with a list of one also fails when the command arrives twice or another one comes
  // with it. Call s_vTwoTasks first, or these two mailboxes are not known as tasks.
  EXPECT_EQ(TEST_TakeCommands(VIEW_A), std::vector<int>{CMD_ID_RESET_POS});
  EXPECT_EQ(TEST_TakeCommands(VIEW_B), std::vector<int>{CMD_ID_RESET_POS});
  EXPECT_TRUE(TEST_TakeCommands(M_KEYB).empty());
}

// Publishes two mailboxes under names starting with "T" and of type D_MAILBOX, which is how the
// keyboard task finds the others. Its own "TKBD" is already there from the start.
void s_vTwoTasks(void) {
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), VIEW_A, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), VIEW_B, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

TEST(KeyboardTask, ModelChangeResetsEveryOtherTask) {
  s_vRunCase([] {
    s_vTwoTasks();
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    TEST_vDrainKeyboardMailbox();  // the creation notice
    // Throws away whatever the creation of "SMDL" led to, so that the commands checked later come
    // from the change from 1 to 2 alone.
    TEST_TakeCommands(VIEW_A);
    TEST_TakeCommands(VIEW_B);
    H_DATABASE_bUpdateValueU32(FCID("SMDL"), 2, P_NORMAL);
    TEST_vDrainKeyboardMailbox();
    s_vExpectResetEveryTask();
  });
}

TEST(KeyboardTask, RestoreFactoryDefaults) {
  s_vRunCase([] {
    s_vTwoTasks();
    // Two of the five items exist beforehand with other values, 3 and 1, and must be overwritten
    // with 10 and 0. The other three are not set by this case, yet must be readable afterwards.
    H_DATABASE_bUpdateEverythingU32(FCID("SBAK"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("SCDW"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_KEYBOARD_vRestoreFactoryDefaults();
    s_vExpectResetEveryTask();
    struct Row {
      FOURCHARID id;
      const char* name;
      U32 value;
    };
    const Row rows[] = {{FCID("SDBV"), "SDBV", 1}, {FCID("SBAK"), "SBAK", 10}, {FCID("SRDF"), "SRDF", 1},
                        {FCID("SCDW"), "SCDW", 0}, {FCID("SCIW"), "SCIW", 0}};
    for (const Row& row : rows) {
      // 99 is none of the expected values, so a fetch that leaves the variable alone fails the
      // comparison.
      U32 value = 99;
      EXPECT_TRUE(H_DATABASE_bFetchU32(row.id, &value, nullptr, nullptr)) << row.name;
      EXPECT_EQ(value, row.value) << row.name;
    }
    EXPECT_TRUE(TEST_bSignalled(SEMA_KEYCLICK_GOOD));
  });
}

TEST(KeyboardTask, UnknownCommandsAreIgnored) {
  s_vRunCase([] {
    // Three commands meant for other tasks, queued together and drained in one go; a reaction
    // would show up as a further call in the key layer's log.
    for (CMD_ID cmd : {CMD_ID_PING_START, CMD_ID_SET_ALARM, CMD_ID_NAV_WIPE_FLASH}) {
      auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
      memset(m, 0, sizeof(*m));
      m->Cmd = cmd;
      L_MBOX_Send(M_KEYB, m, NORMAL_PRIORITY, 0);
    }
    TEST_vDrainKeyboardMailbox();
    EXPECT_TRUE(TEST_KeyLayer().calls.size() == 1u) << "only the start's init";
  });
}

// Does without s_vRunCase because the keyboard task must not be started: its start would publish
// "TKBD", whose absence is the point of the first half. The child's findings travel to the parent
// as one printed line.
TEST(KeyboardClient, FalseWithoutTheKeyboardItem) {
  ChildResult r = TEST_RunInChild([] {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    MAIN_vBindMailboxes();
    const bool a = U_KEYBOARD_bRegisterKeys(M_VIEW, KEY_BIT_MENU, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_VIEW);
    const bool b = U_KEYBOARD_bUnregisterKeys(M_VIEW, KEY_BIT_MENU);
    // No task reads the keyboard mailbox here, so an empty one proves that the two refused calls
    // sent nothing.
    const bool nothingSent = L_MBOX_Receive(M_KEYB) == nullptr;
    // Publishing the item by hand is enough for the client to find the mailbox; the task itself
    // need not run.
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    const bool c = U_KEYBOARD_bRegisterKeys(M_VIEW, 0x30, KEY_UP, TRUE, FALSE, CURSOR_8, REGISTER_ALARM);
    auto* m = static_cast<MSG_REGISTER_FOR_KEYS*>(L_MBOX_Receive(M_KEYB));
    // The null check comes first so that a missing message gives 0 in the output and not a crash.
    // The flag must be 0, as the call does not pass one.
    const bool fields = m != nullptr && m->header.Cmd == CMD_ID_REGISTER_FOR_KEYS && m->keys == 0x30 &&
                        m->mailbox == M_VIEW && m->state == KEY_UP && m->repeat == TRUE && m->accelerate == FALSE &&
                        m->cursor_mode == CURSOR_8 && m->usage == REGISTER_ALARM && m->flag == 0 &&
                        m->header.msghdr.MsgPriority == 3;
    printf("%d %d %d %d %d\n", a, b, nothingSent, c, fields);
    fflush(stdout);
    _exit(0);
  });
  const std::vector<std::string> lines = TEST_Lines(r.out);
  // Stops here when the child printed nothing, as back() on an empty vector is undefined.
  ASSERT_FALSE(lines.empty()) << r.err;
  // Both early calls return false and send nothing, the later one succeeds and its fields match.
  // Looking at the last line leaves room for earlier output.
  EXPECT_EQ(lines.back(), "0 0 1 1 1") << r.out << r.err;
}

}  // namespace
