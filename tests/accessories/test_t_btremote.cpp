// The wireless remote task with recording doubles for its neighbours: the link to the dongle,
// the keys in the active view, the remote view map, the key assignments and their menus, and the
// screens. Relay messages, unit keys and item notices go straight into mailbox 71.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessories/btremote/t_btremote.h"
#include "accessories/btremote/t_btremote_int.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_parse.h"
#include "accessories/motor/t_vectro.h"
#include "accessories/motor/t_vectro_int.h"
#include "accessories/motor/t_vectro_modes.h"
#include "accessories/motor/u_nav_vectro.h"
#include "accessories/motor/vectro_msgs.h"
#include "engine/nv/nv_math.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_gps.h"
#include "radar/t_radar_menus.h"
#include "sonar/history/ppi/t_n_history_ppi_menus.h"
#include "sonar/views/s_menu_2d.h"
#include "support/btremote_doubles.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "support/vectro_doubles.h"

namespace {

// The key numbers carried by the dongle's button messages. Adding 7 gives the column of the same
// key's press-and-hold in the assignment table: Mark 0 and 7, Menu 3 and 10.
enum : S32 { MARK = 0, MINUS = 1, PLUS = 2, MENU = 3, DATABOX = 4, LEFT = 5, RIGHT = 6 };
// The unit's cursor key, which appears as 16 in the text form of recorded posts.
constexpr U32 CURSOR_KEY = 0x10;

TEST_BTREMOTE& D() { return TEST_BTREMOTE_State(); }

class BtRemote : public ::testing::Test {
 protected:
  // The data store has to exist before the neighbours' items are written, and the doubles before
  // the task handles the notices those writes raise.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    TEST_BTREMOTE_vInstallDoubles();
    Neighbours();
  }
  // The items of the neighbours the task reads: their mailboxes, the view, the side-looking beam.
  static void Neighbours() {
    // The task finds its neighbours' mailboxes through these items, so without them no key could
    // be posted on. View 21 is a plain 2D sonar view.
    Mailbox("TMNU", M_MENU);
    Mailbox("TVUE", M_VIEWKEY);
    Mailbox("TKBD", M_KEYB);
    SetS32("CVEW", 21);
    SetU32("YST3", 26);
  }
  // Waiting mail is handled while the doubles are still installed. What arrives after the reset is
  // freed unhandled, so the handler never runs without them.
  void TearDown() override {
    Drain();
    T_BTREMOTE_vReset();
    TEST_BTREMOTE_vRemoveDoubles();
    while (void* m = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(m);
  }
  // Clears the records after the start, so a test sees just the calls it causes itself.
  void Start() {
    T_BTREMOTE_vStart();
    Drain();
    TEST_BTREMOTE_vClear();
  }
  static void Drain() { TEST_BTREMOTE_vDrain(); }
  // The array reference takes exactly four characters and the terminator, so an id of the wrong
  // length does not compile.
  static void Mailbox(const char (&id)[5], U32 mbox) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), mbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  // Draining right after the write lets the task handle the item's notice before this returns. A
  // test can therefore check the effect on the next line.
  static void SetU32(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Drain();
  }
  static void SetS32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Drain();
  }
  static U32 U(const char (&id)[5]) {
    // The marker stays in place when the item is missing, so a comparison with 0 fails instead of
    // passing by accident.
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static void Post(void* m) {
    L_MBOX_Send(M_BT_REMOTE, m, NORMAL_PRIORITY, 0);
    Drain();
  }
  static void Generic(REMOTE_MSG_TYPE type, U8 value) { TEST_BTREMOTE_vGeneric(type, value); }
  static void Status(const char* text, S32 type = 1) { TEST_BTREMOTE_vStatus(text, type); }
  static void Button(S32 key, S32 state, U32 ms) { TEST_BTREMOTE_vButton(key, state, ms); }
  // A short press by default: 100 ms is well under the 1000 ms of the button timer. The times are
  // the message's own stamps, and nothing waits.
  static void Tap(S32 key, U32 at, U32 held = 100) {
    Button(key, 1, at);
    Button(key, 0, at + held);
  }
  // A key of the unit itself, not of the remote. The message is passed on with the post, so it is
  // not freed here.
  static void UnitKey(U32 key, CURSOR_POSITION cursor = static_cast<CURSOR_POSITION>(0)) {
    auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    m->header.Cmd = CMD_ID_KEY_CHANGE;
    m->key = key;
    m->state = KEY_DOWN;
    m->cursor = cursor;
    Post(m);
  }
  static T_BTREMOTE_STATUS Status() {
    T_BTREMOTE_STATUS s;
    T_BTREMOTE_vGetStatus(&s);
    return s;
  }
  // Posts to one mailbox, as "key:state:cursor" or "tx:type:value".
  static std::vector<std::string> Posts(MBOX mbox) {
    // The order of sending is kept and other mailboxes are skipped. "16:2:3" is key 0x10, state 2,
    // cursor 3; "tx:2:1" is a request to the dongle of type 2 with value 1.
    std::vector<std::string> out;
    for (const TEST_BT_POST& p : D().posts) {
      if (p.mbox != mbox) continue;
      if (p.cmd == CMD_ID_BLUETOOTH_REMOTE_TX) {
        out.push_back("tx:" + std::to_string(p.type) + ":" + std::to_string(p.value));
      } else {
        out.push_back(std::to_string(p.key) + ":" + std::to_string(p.state) + ":" + std::to_string(p.cursor));
      }
    }
    return out;
  }
  // Counts the starts of one timer with one period, so a timer that is armed again counts once
  // more.
  static int TimerStarts(SEMA sema, U32 start) {
    int n = 0;
    for (const auto& t : D().timerStarts) n += t.sema == sema && t.start == start ? 1 : 0;
    return n;
  }
  // A connected dongle with the remote marked connected.
  void Linked() {
    // The hello starts the dongle in idle mode, and mode "05" then marks the remote as connected.
    // The records of both are cleared.
    Start();
    Generic(BLUETOOTH_TYPE_HELLO, 0);
    Status("05");
    TEST_BTREMOTE_vClear();
  }
};

// State 2 is the key going down and 1 its release; cursor 3 is east and 7 is west. One step in a
// menu is a down and an up.
const std::string EAST_DOWN = "16:2:3", EAST_UP = "16:1:3", WEST_DOWN = "16:2:7", WEST_UP = "16:1:7";

// ---- link ----------------------------------------------------------------------------------

TEST_F(BtRemote, FirstMessageStartsTheDongleOnce) {
  Start();
  // The start alone writes 0: the dongle counts as present once it has sent something.
  EXPECT_EQ(U("IBTD"), 0u);
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  EXPECT_EQ(Status().eBtOpMode, BT_OP_MODE_IDLE);
  EXPECT_EQ(U("IBTD"), 1u);
  EXPECT_EQ(U("IBTR"), 0u);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_HB, 15000), 1);
  EXPECT_EQ(TEST_BTREMOTE_nCount("MainSubMenu Wireless Remote in=Accessories prio=773"), 1);
  // The first message is answered with a status request, sent through the NMEA task's mailbox. It
  // stays on record as the last message until it is acknowledged.
  EXPECT_EQ(Posts(M_NMEA), std::vector<std::string>{"tx:2:1"});
  EXPECT_EQ(Status().eLastMsgType, BLUETOOTH_TYPE_STATUS);
  // A second hello and a heartbeat start nothing again.
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  Generic(BLUETOOTH_TYPE_HEARTBEAT, 77);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_HB, 15000), 1);
  EXPECT_EQ(TEST_BTREMOTE_nCount("MainSubMenu"), 1);
  EXPECT_EQ(Posts(M_NMEA).size(), 1u);
  // A heartbeat's value is the battery level.
  EXPECT_EQ(Status().u32BatteryStatus, 77u);
}

TEST_F(BtRemote, OperatingModesSetTheLinkItems) {
  struct Case {
    const char* text;
    U32 ibtr, ibtd;
  };
  // The remote was marked connected by a key first; modes 0-4 and 6 clear it, 5 and unnamed
  // modes keep it. A mode equal to the stored one changes nothing.
  const Case cases[] = {{"00", 0, 1}, {"01", 0, 1}, {"02", 0, 1}, {"03", 0, 1}, {"04", 0, 1},
                        {"06", 0, 1}, {"05", 1, 1}, {"FF", 1, 1}, {"7A", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a reset task, because a repeated mode is ignored and the previous case
    // would otherwise decide the outcome.
    T_BTREMOTE_vReset();
    Start();
    Generic(BLUETOOTH_TYPE_HELLO, 0);
    Status("7B");  // so that every mode of the table differs from the stored one
    Tap(MARK, 0);
    ASSERT_EQ(U("IBTR"), 1u);
    Status(c.text);
    EXPECT_EQ(U("IBTR"), c.ibtr);
    EXPECT_EQ(U("IBTD"), c.ibtd);
  }
  // Status types other than the operating mode are ignored, and so is the same mode again.
  Status("00", REMOTE_STATUS_TYPE_BATTERY);
  EXPECT_EQ(U("IBTR"), 1u);
  Status("7A");
  EXPECT_EQ(U("IBTR"), 1u);
}

// The pairing runs from the menu action to normal mode. Beginning in mode 03 leaves the remote
// unconnected, so the later 05 is a real change and can complete the pairing.
TEST_F(BtRemote, SyncCompletesOnNormalMode) {
  Start();
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  Status("03");
  TEST_BTREMOTE_vClear();
  T_BTREMOTE_vSyncNewRemote();
  Drain();
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RemoveMenus"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterKeys 71 0xFFEE"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 272 where=-1"));
  // Type 6 sets a mode, and 4 is the pairing mode.
  EXPECT_EQ(Posts(M_NMEA), std::vector<std::string>{"tx:6:4"});
  EXPECT_TRUE(Status().bSyncMessage);
  // The dongle reporting that it is pairing must not end the procedure; that is left to 05.
  Status("02");  // pairing
  EXPECT_EQ(U("IBTR"), 0u);
  TEST_BTREMOTE_vClear();
  Status("05");
  EXPECT_EQ(U("IBTR"), 1u);
  EXPECT_FALSE(Status().bSyncMessage);
  EXPECT_TRUE(Status().bSyncComplete);
  // The pairing dialog and the completion box share layer 272, so the old one has to be taken down
  // before the new one is registered.
  EXPECT_EQ(D().calls[0], "UnRegisterLayer 272");
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 272"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("Signal 100"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnregisterKeys 71 0xFFFE"));
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_CONF, 2000), 1);
  // The confirmation timer ends the completion box, which makes the second removal of the layer.
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_CONF);
  EXPECT_FALSE(Status().bSyncComplete);
  EXPECT_EQ(TEST_BTREMOTE_nCount("UnRegisterLayer 272"), 2);
}

// "Sync New Remote" runs on the menu task, which must never wait for ever on the pools: with
// every block of its message taken it returns without handing the pairing over; with blocks again
// the request goes out.
TEST_F(BtRemote, SyncWithThePoolsEmptyReturnsWithoutTheRequest) {
  // The dongle is brought up first, so that the missing message block is all that can hold the
  // request back.
  Start();
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  Status("03");
  TEST_BTREMOTE_vClear();
  // The action runs as the menu task with the blocks of its message size used up. The check is
  // that the call comes back at all.
  EXPECT_TRUE(TEST_ReturnsWithEmptyPool(TASK_MENUTASK, sizeof(GENERIC_MESSAGE), [] { T_BTREMOTE_vSyncNewRemote(); }));
  Drain();
  EXPECT_TRUE(Posts(M_NMEA).empty());
  EXPECT_FALSE(Status().bSyncMessage);
  T_BTREMOTE_vSyncNewRemote();
  Drain();
  EXPECT_EQ(Posts(M_NMEA), std::vector<std::string>{"tx:6:4"});
}

// The menu action writes nothing the remote's task owns: it closes the menus and posts one
// command to the task's mailbox. Only the task, taking that command, takes the unit keys, shows
// the dialog, sets its flag and records and sends the pairing request.
TEST_F(BtRemote, SyncActionHandsThePairingToTheTask) {
  Linked();
  // The checksum arms the acknowledgement timer, and running that timer counts one resend. With a
  // count other than zero the test can tell later who resets it.
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x33);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);  // one resend of the status request so far
  ASSERT_EQ(Status().u32Resends, 1u);
  TEST_BTREMOTE_vClear();
  T_BTREMOTE_vSyncNewRemote();
  EXPECT_EQ(D().calls, std::vector<std::string>{"RemoveMenus"});
  EXPECT_TRUE(D().posts.empty());
  // One message waiting and nothing else changed: up to here the action has closed the menus and
  // left the rest undone.
  EXPECT_EQ(L_MBOX_u32Pending(M_BT_REMOTE), 1u);
  T_BTREMOTE_STATUS s = Status();
  EXPECT_FALSE(s.bSyncMessage);
  // Still the status request with its one resend. Had the action written the pairing request
  // itself, these two values would differ already.
  EXPECT_EQ(s.eLastMsgType, BLUETOOTH_TYPE_STATUS);
  EXPECT_EQ(s.u32Resends, 1u);
  Drain();
  EXPECT_EQ(L_MBOX_u32Pending(M_BT_REMOTE), 0u);
  s = Status();
  EXPECT_TRUE(s.bSyncMessage);
  EXPECT_EQ(s.eLastMsgType, BLUETOOTH_TYPE_SET_MODE);
  EXPECT_EQ(s.u8LastValue, REMOTE_MODE_PAIRING);
  // A new request starts its own count, so the resend of the earlier one is not charged to it.
  EXPECT_EQ(s.u32Resends, 0u);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterKeys 71 0xFFEE"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 272"));
  EXPECT_EQ(Posts(M_NMEA), std::vector<std::string>{"tx:6:4"});
}

TEST_F(BtRemote, SyncDialogTakesUnitKeys) {
  struct Case {
    U32 key;
    CURSOR_POSITION cursor;
    bool closes;
  };
  // Key 0x8 and cursor east close the dialog with signal 100. Cursor west and the other keys get
  // signal 101 and leave it open.
  const Case cases[] = {{0x8, static_cast<CURSOR_POSITION>(0), true},
                        {CURSOR_KEY, CURSOR_EAST, true},
                        {CURSOR_KEY, CURSOR_WEST, false},
                        {0x2, static_cast<CURSOR_POSITION>(0), false},
                        {0x20, static_cast<CURSOR_POSITION>(0), false}};
  Linked();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    T_BTREMOTE_vSyncNewRemote();
    Drain();
    TEST_BTREMOTE_vClear();
    UnitKey(c.key, c.cursor);
    EXPECT_EQ(Status().bSyncMessage, c.closes ? FALSE : TRUE);
    EXPECT_TRUE(TEST_BTREMOTE_bCalled(c.closes ? "Signal 100" : "Signal 101"));
    EXPECT_EQ(TEST_BTREMOTE_bCalled("UnRegisterLayer 272"), c.closes);
    // A refused key leaves the dialog up, so it is closed here before the next case opens a new
    // one.
    if (!c.closes) UnitKey(0x8);
  }
}

// The checksum message gives the value that the acknowledgement must carry. It arms a 1000 ms
// timer, and when that runs out the request is sent again.
TEST_F(BtRemote, AcknowledgementAndResends) {
  Start();
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  TEST_BTREMOTE_vClear();
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x11);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_ACK, 1000), 1);
  // Another checksum stops the timer and keeps the request.
  Generic(BLUETOOTH_TYPE_ACK, 0x2B);
  EXPECT_EQ(Status().eLastMsgType, BLUETOOTH_TYPE_STATUS);
  EXPECT_EQ(TEST_BTREMOTE_nTimersAllocated(), 1);  // only the heartbeat
  // Each resend arms the timer again, five at most; then the request is dropped with a log line.
  for (int i = 0; i < 5; i++) {
    Generic(BLUETOOTH_TYPE_CHECKSUM, 0x11);
    T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);
    // The expected checksum is forgotten at each resend, since the repeated request is given its
    // own.
    EXPECT_EQ(Status().u8LastChecksum, 0);
  }
  EXPECT_EQ(Posts(M_NMEA), std::vector<std::string>(5, "tx:2:1"));
  // One start before the loop and five within it.
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_ACK, 1000), 6);
  // The sixth timeout after five resends. Nothing more is posted, the record goes back to none,
  // and the log names the request by type and value, "2,1".
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x11);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);
  EXPECT_EQ(Posts(M_NMEA).size(), 5u);
  EXPECT_EQ(Status().eLastMsgType, BLUETOOTH_TYPE_NONE);
  ASSERT_EQ(D().logs.size(), 1u);
  EXPECT_EQ(D().logs[0], "wireless remote: request 2,1 not acknowledged");
  // The matching acknowledgement clears a fresh request.
  T_BTREMOTE_vSyncNewRemote();
  Drain();
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x5A);
  Generic(BLUETOOTH_TYPE_ACK, 0x5A);
  EXPECT_EQ(Status().eLastMsgType, BLUETOOTH_TYPE_NONE);
  EXPECT_EQ(TEST_BTREMOTE_nTimersAllocated(), 1);
}

// The two checks lie one second apart on the doubles' clock: at 1045 the link still holds and at
// 1046 it is gone, which puts the last sign of life at 1000 and the limit above 45 seconds.
TEST_F(BtRemote, SilenceOf46SecondsLosesTheLink) {
  Linked();
  Tap(MARK, 0);
  D().now = 1045;
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
  EXPECT_EQ(U("IBTR"), 1u);
  EXPECT_EQ(U("IBTD"), 1u);
  D().now = 1046;
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
  EXPECT_EQ(U("IBTR"), 0u);
  EXPECT_EQ(U("IBTD"), 0u);
  EXPECT_EQ(Status().u32LastHeartbeat, 0u);
  // Losing the link clears both link items and the heartbeat time but leaves the stored mode and
  // the menus as they were.
  EXPECT_EQ(Status().eBtOpMode, BT_OP_MODE_NORMAL);
  EXPECT_TRUE(Status().bMenusRegistered);
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("UnregisterMain"));
  // One timer is left after the loss.
  EXPECT_EQ(TEST_BTREMOTE_nTimersAllocated(), 1);
}

TEST_F(BtRemote, SixteenBitLanguageOnlyClearsTheRemote) {
  // The language flag is set before the start, so the very first message already takes the reduced
  // path.
  D().unicode = TRUE;
  Start();
  Tap(MARK, 0);  // the first message: mode idle, only "IBTR" 0; then the key sets it
  EXPECT_EQ(U("IBTR"), 1u);
  EXPECT_EQ(U("IBTD"), 0u);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_HB, 15000), 0);
  // In this language even normal mode clears IBTR, which it would otherwise set.
  Status("05");
  EXPECT_EQ(U("IBTR"), 0u);
  EXPECT_EQ(U("IBTD"), 0u);
  // A hello, unlike the key and the status before it, starts the heartbeat timer and registers the
  // menus here too.
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_HB, 15000), 1);
  EXPECT_TRUE(Status().bMenusRegistered);
}

TEST_F(BtRemote, IceFishingModeAtStartDoesNothing) {
  // Written before the start, because the mode is to be in force when the task comes up. After
  // that a hello, a status, a key and the heartbeat timer must each pass without a post, a timer
  // or a change to the link items.
  SetU32("SICE", 1);
  Start();
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  Status("05");
  Tap(PLUS, 0);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
  EXPECT_EQ(U("IBTD"), 0u);
  EXPECT_EQ(U("IBTR"), 0u);
  EXPECT_TRUE(D().posts.empty());
  EXPECT_TRUE(D().timerStarts.empty());
  EXPECT_FALSE(Status().bMenusRegistered);
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(BtRemote, FivePlusPressesMoveFiveStepsUnderOneConfirmation) {
  // The taps come 300 ms apart, so each falls within the 2000 ms confirmation of the one before.
  // The menu is activated once, each press sends its own step, and each starts the confirmation
  // timer again.
  Linked();
  for (U32 i = 0; i < 5; i++) Tap(PLUS, i * 300);
  std::vector<std::string> expected;
  for (int i = 0; i < 5; i++) expected.insert(expected.end(), {EAST_DOWN, EAST_UP});
  EXPECT_EQ(Posts(M_MENU), expected);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Activate Sensitivity view=21 display=1 loop=0"), 1);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_CONF, 2000), 5);
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("UnregisterSingle"));
  // The menu row goes when the confirmation ends, not when the key is let go.
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_CONF);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnregisterSingle Sensitivity"));
  EXPECT_EQ(Status().pMenuString, nullptr);
  // Minus moves it back.
  TEST_BTREMOTE_vClear();
  // The row was closed above, yet Minus still sends its step: west down, west up.
  Tap(MINUS, 2000);
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{WEST_DOWN, WEST_UP}));
}

TEST_F(BtRemote, APressOfTheHeldKeyEndsItWhenItsReleaseWasLost) {
  Linked();
  // The second press arrives while the key still counts as held. The first press is finished as if
  // released, giving one step, and the real release gives the other. Without this a lost message
  // would swallow a press.
  Button(PLUS, 1, 0);
  Button(PLUS, 1, 400);  // the release between them never came
  Button(PLUS, 0, 500);
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP, EAST_DOWN, EAST_UP}));
  EXPECT_EQ(Status().eKey, REMOTE_KEY_NONE);
  // A short Mark whose release was lost marks once for that press, once for the next.
  TEST_BTREMOTE_vClear();
  Button(MARK, 1, 1000);
  Button(MARK, 1, 1300);
  Button(MARK, 0, 1400);
  // Mark acts when a press ends, and two presses ended: one by the press at 1300, one by the
  // release at 1400.
  EXPECT_EQ(TEST_BTREMOTE_nCount("HandleMark"), 2);
}

// Order matters because both confirmations use layer 272: the box of Plus goes first, then its
// Sensitivity row, and then the Menu key's own row and box come up with a new 2000 ms.
TEST_F(BtRemote, MenuAfterPlusReplacesTheConfirmation) {
  Linked();
  Tap(PLUS, 0);
  TEST_BTREMOTE_vClear();
  Tap(MENU, 1000, 200);
  EXPECT_EQ(D().calls[0], "UnRegisterLayer 272");
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnregisterSingle Sensitivity"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("Activate 2D Display Frequency view=21 display=0 loop=1 in=Sonar"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 272"));
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP}));
  EXPECT_TRUE(Status().bMessageBox);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_CONF, 2000), 1);
}

TEST_F(BtRemote, MenuHoldRunsAtTheButtonTimer) {
  Linked();
  // Row 1 of the Menu key's press-and-hold in the 2D view.
  SetU32("SK14", 1);  // press-and-hold: sonar recording
  Button(MENU, 1, 0);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_BUTTON, 1000), 1);
  // The hold acts when the timer runs out, while the key is still down. The key then waits for its
  // release, so letting go at 1500 does nothing more.
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
  EXPECT_EQ(TEST_BTREMOTE_nCount("ToggleRecording"), 1);
  EXPECT_EQ(Status().eKey, REMOTE_KEY_WAITING_FOR_RELEASE);
  Button(MENU, 0, 1500);
  EXPECT_EQ(TEST_BTREMOTE_nCount("ToggleRecording"), 1);
  EXPECT_TRUE(Posts(M_MENU).empty());
  EXPECT_EQ(Status().eKey, REMOTE_KEY_NONE);
  // 999 ms is a short press: the short-press row (the display frequency, one step east).
  TEST_BTREMOTE_vClear();
  // One millisecond under the limit counts as short, so the recording is left alone.
  Tap(MENU, 3000, 999);
  EXPECT_EQ(TEST_BTREMOTE_nCount("ToggleRecording"), 0);
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP}));
  // A release naming another key ends the held key.
  TEST_BTREMOTE_vClear();
  Button(MENU, 1, 6000);
  // Menu had been down for 100 ms, so it ends as a short press and still steps its own row. The
  // Plus named in the release does nothing.
  Button(PLUS, 0, 6100);
  EXPECT_EQ(Status().eKey, REMOTE_KEY_NONE);
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP}));
}

// An arrow acts at the press: key 8 down and up for left, key 2 for right. With the second arrow
// down the keys are locked, so even Plus sends nothing. The release at 30 ends the lock, and the
// next tap counts again.
TEST_F(BtRemote, BothArrowsDoNothingUntilARelease) {
  Linked();
  Button(LEFT, 1, 0);
  EXPECT_EQ(Posts(M_VIEWKEY), (std::vector<std::string>{"8:2:0", "8:1:0"}));
  Button(RIGHT, 1, 10);
  Button(PLUS, 1, 20);
  EXPECT_EQ(Posts(M_VIEWKEY).size(), 2u);
  EXPECT_TRUE(Posts(M_MENU).empty());
  Button(RIGHT, 0, 30);
  Tap(RIGHT, 40);
  EXPECT_EQ(Posts(M_VIEWKEY), (std::vector<std::string>{"8:2:0", "8:1:0", "2:2:0", "2:1:0"}));
}

TEST_F(BtRemote, ViewsWithoutAssignmentsStillMarkAndShowData) {
  struct Case {
    S32 view;
    SPLIT_WINDOW_TYPE pane;
  };
  // Three ways to have no assignments: a view that has none, the right pane of a view whose left
  // pane has some, and the radar view with no radar announced.
  const Case cases[] = {{51, SPLIT_LEFT_WINDOW}, {50, SPLIT_RIGHT_WINDOW}, {160, SPLIT_LEFT_WINDOW}};
  Linked();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    SetS32("CVEW", c.view);
    D().split = c.pane;
    TEST_BTREMOTE_vClear();
    Tap(PLUS, 0);
    Tap(MINUS, 200);
    Tap(MENU, 400);
    EXPECT_TRUE(Posts(M_MENU).empty());
    EXPECT_FALSE(TEST_BTREMOTE_bCalled("Activate"));
    Tap(MARK, 600);
    EXPECT_EQ(TEST_BTREMOTE_nCount("HandleMark"), 1);
    // The Data Box key toggles, so the second tap takes the page down and leaves the next case a
    // clean start.
    Tap(DATABOX, 800);
    EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 271"));
    EXPECT_TRUE(Status().bDataBarDisplayOn);
    Tap(DATABOX, 1000);
    EXPECT_FALSE(Status().bDataBarDisplayOn);
  }
}

TEST_F(BtRemote, RadarRangeReversesTheCursor) {
  // SRMC must match the code the double gives for a CHIRP radar, otherwise view 160 has no
  // assignments. Its first row is the range, where Plus sends west instead of east.
  D().chirpCode = 0x1234;
  SetU32("SRMC", 0x1234);
  Linked();
  SetS32("CVEW", 160);
  TEST_BTREMOTE_vClear();
  Tap(PLUS, 0);
  EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{WEST_DOWN, WEST_UP}));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterLayer 272"));
}

TEST_F(BtRemote, KeysOutsideTheRemoteAreIgnored) {
  Linked();
  // The remote's keys run from 0 to 6, so 7 is the first number past the end. The negative numbers
  // and the largest value must not be used as an index either.
  for (S32 key : {-1, -2, 7, 0x3a, 0x7FFFFFFF}) {
    Button(key, 1, 0);
    Button(key, 0, 100);
  }
  EXPECT_TRUE(D().posts.empty());
  EXPECT_EQ(Status().eKey, REMOTE_KEY_NONE);
  // The unknown keys do not disturb the link.
  EXPECT_EQ(U("IBTR"), 1u);
}

TEST_F(BtRemote, MarkHoldDeployTitleFollowsTheBowMount) {
  SetU32("YBMT", 1);
  SetU32("YMSS", 1);
  Linked();
  // Row 2 of the Mark key's press-and-hold. With YBMT at 1 it opens as "360 Pinging" with start
  // and stop as its choices.
  SetU32("SK01", 2);
  Button(MARK, 1, 0);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
  ASSERT_NE(Status().pMessageBoxString, nullptr);
  EXPECT_STREQ(Status().pMessageBoxString[0], "360 Pinging");
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("Selector 360 Pinging YMSS display=0 loop=0 Start=0 Start=1 Stop=2"));
  EXPECT_EQ(TEST_BTREMOTE_nCount("Deploy"), 1);
  EXPECT_EQ(TimerStarts(SEMA_TIMER_BT_CONF, 2000), 1);
  Button(MARK, 0, 1500);
  // The hold has used up the key, so its release must not mark a waypoint as well.
  EXPECT_EQ(TEST_BTREMOTE_nCount("HandleMark"), 0);
  // Without the bow mount the same row is "Deploy/Retract".
  T_BTREMOTE_vClearVisualConfirmation();
  SetU32("YBMT", 0);
  Button(MARK, 1, 3000);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
  ASSERT_NE(Status().pMessageBoxString, nullptr);
  EXPECT_STREQ(Status().pMessageBoxString[0], "Deploy/Retract");
}

// ---- the trolling motor's rows of the Mark press-and-hold ----------------------------------

// The remote with the real trolling-motor calls: the navigation task (its neighbours recorded)
// plans the circle and takes the start, the motor link task sends the position hold to the
// motor (its sends recorded).
class BtRemoteMotor : public BtRemote {
 protected:
  void SetUp() override {
    BtRemote::SetUp();
    // The fresh data store wipes what the base SetUp wrote, which is why the neighbours' items are
    // written again below.
    NAV_TASK_DOUBLES_vFresh(3);  // a fresh data store: the remote's neighbours again
    NAV_MOTOR_DOUBLES_vInstall();
    T_NAV_VECTRO_vReset();
    // Globals of the navigation code, cleared by hand so that no circle from an earlier test
    // carries over.
    s_tFTCData = NAV_FTC_DATA{};
    s_pContourAddr = nullptr;
    s_CurrentFTCType = 0;
    Neighbours();
    TEST_VECTRO_vInstallDoubles();
    T_VECTRO_vReset();
    // The doubles, with the navigation task's circle at the vessel the real one.
    static ACCESSORIES_SEAMS s_real;
    // Copies the installed table and swaps one entry, so the circle is really planned while the
    // other calls stay recorded. The copy is static because its address is handed over and has to
    // outlive this function.
    s_real = *ACCESSORIES_pSeams();
    s_real.T_NAV_bInitBluetoothRemoteCircleAtVessel = T_NAV_bInitBluetoothRemoteCircleAtVessel;
    ACCESSORIES_vSetSeams(&s_real);
  }
  void TearDown() override {
    // The base teardown handles the waiting mail first, while the motor doubles are still in
    // place.
    BtRemote::TearDown();
    TEST_VECTRO_vRemoveDoubles();
    T_NAV_VECTRO_vReset();
    while (void* m = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(m);
  }
  // The Mark key held past the button timer, then let go.
  static void HoldMark(U32 at) {
    // The press, the timer and the release in their real order. The timer is run by hand because
    // no clock moves here.
    Button(MARK, 1, at);
    T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
    Button(MARK, 0, at + 1500);
  }
  static std::vector<U32> MotorCommands() {
    std::vector<U32> out;
    for (const VECTRO_SENT& s : TEST_VECTRO_SentWithId(GMSG_ID_VECTRO_COMMAND)) out.push_back(s.cmd.u32Command);
    return out;
  }
  // The boat at 45 N 10 E heading north, the cursor on it, a planned radius of 30 m.
  static POINT Boat() {
    // nv_DegrToMeter turns degrees into metres, y for latitude and x for longitude. Boat and
    // cursor get the same point, which is returned so a test can compare it with the circle's
    // centre.
    const POSITION p = {45.0, 10.0};
    POINT m;
    nv_DegrToMeter(&p, &m);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), m.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), m.x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), m.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), m.x, 2);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SPCR"), 30.0f, 2);
    return m;
  }
};

TEST_F(BtRemoteMotor, KeepfixRowStartsAndStopsTheMotorsPositionHold) {
  Linked();
  // Row 3 is the position hold. The first hold of the key sends one start command, closes the
  // menus and gives one good click.
  SetU32("SK01", 3);
  HoldMark(0);
  EXPECT_EQ(MotorCommands(), std::vector<U32>{QZ_CMD_START_KEEPFIX});
  EXPECT_TRUE(TEST_VECTRO_bCalled("T_MENU_vRemoveMenus"));
  EXPECT_EQ(TEST_VECTRO_nClicks(true), 1);
  // While the motor holds, the same key lets go of the position.
  TEST_VECTRO_vClear();
  // Set by hand in place of a report from the motor. The row decides between start and stop by
  // this flag.
  T_VECTRO_Link().bKeepfixActive = TRUE;
  HoldMark(5000);
  EXPECT_EQ(MotorCommands(), std::vector<U32>{QZ_CMD_STOP_KEEPFIX});
  // A short Mark still marks a waypoint and tells the motor nothing.
  TEST_VECTRO_vClear();
  Tap(MARK, 9000);
  EXPECT_EQ(TEST_BTREMOTE_nCount("HandleMark"), 1);
  EXPECT_TRUE(MotorCommands().empty());
}

TEST_F(BtRemoteMotor, CircleRowCirclesTheBoatWhileTheMotorIsConnected) {
  const POINT boat = Boat();
  Linked();
  // Row 4 is the circle. It is selected before a motor is connected, so the refusal is seen first:
  // signal 101, no circle type and nothing posted.
  SetU32("SK01", 4);
  // Without a connected motor: a bad click, no circle.
  HoldMark(0);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Signal 101"), 1);
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("Signal 100"));
  EXPECT_EQ(s_tFTCData.s32FtcType, 0);
  EXPECT_TRUE(TEST_VECTRO_Posted().empty());
  // Connected: the "Circle" choice is offered, and the key plans a circle around the boat and
  // asks the navigation task to start it counter-clockwise.
  TEST_BTREMOTE_vClear();
  // The notice rebuilds the menu, so the choice appears without a new start of the task.
  SetU32("IPNE", 1);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Circle in=Mark (Press and Hold) prio=7 ctx=116"));
  HoldMark(5000);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Signal 100"), 1);
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("Signal 101"));
  EXPECT_EQ(s_tFTCData.s32FtcType, 3);
  // The centre is the boat's own position and the radius the 30 m stored in SPCR.
  EXPECT_EQ(CircleModePlanning.dCircleModelMMX, boat.x);
  EXPECT_EQ(CircleModePlanning.dCircleModelMMY, boat.y);
  EXPECT_EQ(CircleModePlanning.dCircleModeRadiusInMeter, 30.0);
  const std::vector<VECTRO_POSTED>& posts = TEST_VECTRO_Posted();
  // Stops here when nothing was posted, since the lines below read the first entry.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].u32Mailbox, static_cast<U32>(M_NAV));
  EXPECT_EQ(posts[0].navCmd, NAV_VECTRO_FTC);
  EXPECT_EQ(posts[0].navSub, NAV_QZ_FTC_START_1);
  // The navigation task's start sends the circle's points and the pattern to the motor.
  NAV_MOTOR_vPost(posts[0].navCmd, posts[0].navSub, nullptr);
  EXPECT_TRUE(T_NAV_bIsFTCCircleMode());
  EXPECT_EQ(g_navMotor.count("pattern"), 1u);
  // The trailing space keeps "follow 60 " from also matching a longer number such as 600.
  EXPECT_EQ(g_navMotor.count("follow 60 "), 1u);
  // The motor gone: the choice leaves the menu and the key clicks bad again.
  TEST_BTREMOTE_vClear();
  // SK01 still holds row 4, so the key must check the connection on every press and not rely on
  // the menu having hidden the choice.
  SetU32("IPNE", 0);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnregisterSub Circle in=Mark (Press and Hold)"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Circle"));
  HoldMark(9000);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Signal 101"), 1);
}

// ---- remote view ---------------------------------------------------------------------------

TEST(BtRemoteView, EveryViewAndPane) {
  // Short names to keep the table narrow: X stands for a pane without key assignments.
  constexpr REMOTE_KEY_VIEW D2 = REMOTE_VIEW_SONAR_2D, DI = REMOTE_VIEW_SONAR_DI, SI = REMOTE_VIEW_SONAR_SI,
                            P = REMOTE_VIEW_SONAR_360, C = REMOTE_VIEW_CHART_NAV, RA = REMOTE_VIEW_RADAR,
                            X = REMOTE_VIEW_INVALID;
  struct Row {
    std::vector<S32> views;
    REMOTE_KEY_VIEW left, right;
  };
  // Each row gives the expected key view for the left and then the right pane. View 56 is chart
  // left and 360 right; view 104 has assignments on the right alone. The last row holds numbers
  // just outside the used ranges, such as 20, 63 and 161, and must give nothing.
  const Row rows[] = {
      {{21, 26, 29, 31, 32, 72, 73, 74}, D2, D2}, {{22, 34}, DI, DI},     {{23, 35, 37}, SI, SI},
      {{24, 62}, P, P},                           {{25}, D2, DI},         {{27, 38}, SI, DI},
      {{28, 36}, D2, SI},                         {{30}, D2, P},          {{33}, DI, SI},
      {{39}, SI, D2},
      {{40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 60, 75, 78}, C, C},
      {{50, 76}, C, X},                           {{52, 77}, D2, C},      {{53}, DI, C},
      {{54, 55}, SI, C},                          {{56}, C, P},           {{57}, C, RA},
      {{58, 59}, C, D2},                          {{61}, C, SI},          {{104}, X, C},
      {{160}, RA, RA},                            {{51, 0, 20, 63, 161, 999}, X, X},
  };
  for (const Row& r : rows) {
    for (S32 v : r.views) {
      SCOPED_TRACE(v);
      // FALSE says that the chart is not one of the unit's own, so every chart here is expected as
      // the Nav view.
      EXPECT_EQ(T_BTREMOTE_eRemoteViewOf(static_cast<LAYER_ID>(v), SPLIT_LEFT_WINDOW, FALSE), r.left);
      EXPECT_EQ(T_BTREMOTE_eRemoteViewOf(static_cast<LAYER_ID>(v), SPLIT_RIGHT_WINDOW, FALSE), r.right);
    }
  }
  // The unit's own charts (lake-chart cards, base map) are the other chart view.
  EXPECT_EQ(T_BTREMOTE_eRemoteViewOf(static_cast<LAYER_ID>(40), SPLIT_LEFT_WINDOW, TRUE), REMOTE_VIEW_CHART_KESH);
  EXPECT_EQ(T_BTREMOTE_eRemoteViewOf(static_cast<LAYER_ID>(56), SPLIT_LEFT_WINDOW, TRUE), REMOTE_VIEW_CHART_KESH);
}

TEST_F(BtRemote, ChartSourcePicksTheChartView) {
  Start();
  SetS32("CVEW", 40);
  EXPECT_EQ(T_BTREMOTE_eActiveView(), REMOTE_VIEW_CHART_NAV);
  // Either source is enough by itself: each flag is set while the other is off and gives the same
  // chart view.
  D().shoalcraft = TRUE;
  EXPECT_EQ(T_BTREMOTE_eActiveView(), REMOTE_VIEW_CHART_KESH);
  D().shoalcraft = FALSE;
  D().ravick = TRUE;
  EXPECT_EQ(T_BTREMOTE_eActiveView(), REMOTE_VIEW_CHART_KESH);
}

// ---- assignments ---------------------------------------------------------------------------

TEST_F(BtRemote, SetSelectedFillsTheViewKeyDefinitions) {
  Start();
  // Copies the 7 views by 14 columns, 98 cells, so that a stray write anywhere in the table shows
  // up.
  auto Snapshot = [] {
    std::vector<U32> all;
    for (U32 v = 0; v < 7; v++) {
      for (U32 col = 0; col < 14; col++) all.push_back(T_BTREMOTE_u32ViewKeyDef(v, col));
    }
    return all;
  };
  T_BTREMOTE_vSetSelected(FCID("SK01"), 4);
  // The Mark key's press-and-hold is shared by the views, so one item fills column 7 of all seven
  // rows.
  for (U32 v = 0; v < 7; v++) EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(v, 7), 4u) << v;
  struct Case {
    const char* item;
    U32 row;
    std::vector<U32> columns;
  };
  // The first digit names the view and the second the key: 2 fills both Minus and Plus, 3 the Menu
  // key, 4 its press-and-hold. The rows do not simply follow the digit: SK5x goes to row 5 and
  // SK6x to row 4.
  const Case cases[] = {{"SK12", 0, {1, 2}}, {"SK23", 1, {3}},  {"SK34", 2, {10}}, {"SK42", 3, {1, 2}},
                        {"SK52", 5, {1, 2}}, {"SK53", 5, {3}},  {"SK62", 4, {1, 2}}, {"SK64", 4, {10}},
                        {"SK73", 6, {3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // FCID needs an array of five characters, and the table keeps plain pointers. The cast holds
    // because each literal has four characters and its terminator.
    const FOURCHARID id = FCID(*reinterpret_cast<const char(*)[5]>(c.item));
    T_BTREMOTE_vSetSelected(id, 2);
    for (U32 col : c.columns) EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(c.row, col), 2u) << col;
    // Going from 2 to 0 shows that both writes arrive; a 0 checked first could be the initial
    // value.
    T_BTREMOTE_vSetSelected(id, 0);
    for (U32 col : c.columns) EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(c.row, col), 0u) << col;
  }
  // Other items are ignored.
  const std::vector<U32> before = Snapshot();
  // SK11 and SK82 look like assignment items but have no key or view behind them, and SSS2 belongs
  // to something else.
  T_BTREMOTE_vSetSelected(FCID("SK11"), 3);
  T_BTREMOTE_vSetSelected(FCID("SSS2"), 3);
  T_BTREMOTE_vSetSelected(FCID("SK82"), 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BtRemote, DefaultsKeepStoredValuesAndFactoryResetWritesThem) {
  // Stored before the start, like a setting kept from an earlier run. The start must take it over
  // and not write its default on top.
  H_DATABASE_bUpdateEverythingU32(FCID("SK12"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  Start();
  EXPECT_EQ(U("SK12"), 3u);
  EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(0, 2), 3u);
  U32 start = 0;
  // The choices of an item lie next to each other in the menu map, so the selected one is the
  // group's start plus the stored value.
  ASSERT_TRUE(T_BTREMOTE_bGroupOf(FCID("SK12"), &start, nullptr));
  EXPECT_TRUE(T_BTREMOTE_bMenuMapSelected(start + 3));
  EXPECT_FALSE(T_BTREMOTE_bMenuMapSelected(start));
  // A fresh unit: first rows except the down-looking Menu key and hold ("Imaging Colors").
  EXPECT_EQ(U("SK23"), 1u);
  EXPECT_EQ(U("SK24"), 1u);
  for (const char* id : {"SK01", "SK13", "SK14", "SK22", "SK32", "SK33", "SK34", "SK42", "SK43", "SK44", "SK52",
                         "SK53", "SK54", "SK62", "SK63", "SK64", "SK72", "SK73", "SK74"}) {
    EXPECT_EQ(U(*reinterpret_cast<const char(*)[5]>(id)), 0u) << id;
  }
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  // This command writes the defaults even over valid stored values: the 3 from above goes back to
  // 0, in the item and in the table.
  m->Cmd = CMD_ID_RESET_POS;
  Post(m);
  EXPECT_EQ(U("SK12"), 0u);
  EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(0, 2), 0u);
}

TEST_F(BtRemote, StoredValuesOutsideTheirGroupFallBack) {
  // 5 is the nearest bad value, since SK12 offers 0 to 4. The largest U32 would turn negative in a
  // signed comparison.
  for (U32 bad : {99u, 0xFFFFFFFFu, 5u}) {
    SCOPED_TRACE(bad);
    T_BTREMOTE_vReset();
    H_DATABASE_bUpdateEverythingU32(FCID("SK12"), bad, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    Start();
    Drain();
    EXPECT_EQ(U("SK12"), 0u);
    EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(0, 2), 0u);
    // The corrected row must really work, not just read 0: Plus opens Sensitivity and steps it.
    Generic(BLUETOOTH_TYPE_HELLO, 0);
    TEST_BTREMOTE_vClear();
    Tap(PLUS, 0);
    EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP}));
    EXPECT_TRUE(TEST_BTREMOTE_bCalled("Activate Sensitivity"));
  }
  // A notice with a damaged value is checked the same way, with the log line.
  D().logs.clear();
  SetU32("SK63", 1000);
  EXPECT_EQ(U("SK63"), 0u);
  ASSERT_FALSE(D().logs.empty());
  EXPECT_EQ(D().logs[0], "wireless remote: SK63 value 1000 out of range");
}

// A stored value may be in range and yet name a choice the present transducer or chart does not
// offer. Such an item moves to one that is offered.
TEST_F(BtRemote, MenuCorrectionsMoveUnofferedChoices) {
  SetU32("YST1", 20);
  H_DATABASE_bUpdateEverythingU32(FCID("SK63"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("SK52"), 3, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  D().ravick = TRUE;
  Start();
  // Still 0 after the start: this correction comes with the building of the menus, which the first
  // hello sets off.
  EXPECT_EQ(U("SK13"), 0u);
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  EXPECT_EQ(U("SK13"), 1u);
  EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(0, 3), 1u);
  EXPECT_EQ(U("SK52"), 0u);
  EXPECT_EQ(U("SK63"), 0u);
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox 2D Display Frequency"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Chart Aerial Overlay"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Depth Colors"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Casting Rings in=Chart (Skerrymoor) +/- Keys prio=4 ctx=66"));
  // The Menu key follows at once: a short Menu press in 2D is sonar recording now.
  TEST_BTREMOTE_vClear();
  // Shows that the corrected value reached the key table: the press starts the recording and not
  // the display frequency.
  Tap(MENU, 0);
  EXPECT_EQ(TEST_BTREMOTE_nCount("ToggleRecording"), 1);
}

TEST_F(BtRemote, MenusListTheirChoices) {
  Linked();
  // Rebuilt on the radar's arrival: the CHIRP radar's +/- choices and Menu choices.
  D().chirpCode = 0x77;
  SetU32("SRMC", 0x77);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Sea in=Radar +/- Keys prio=5 ctx=99"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Rain in=Radar +/- Keys prio=6 ctx=100"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Interference Rejection in=Radar Menu Key"));
  // With a CHIRP radar this choice belongs to the +/- keys; with a pulse radar it is a Menu key
  // choice.
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Interference Rejection in=Radar +/- Keys"));
  // Options: "Power Off" and "MOB" always, "Sync New Remote"; Keepfix once a motor was linked.
  TEST_BTREMOTE_vClear();
  SetU32("SIUF", 1);
  // Row 0 of this group is context 112 with priority 3, and both count up together: row 3 is 115
  // with 6, and the circle, row 4, is 116 with 7.
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Power Off in=Mark (Press and Hold) prio=3 ctx=112"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("CheckBox Keepfix in=Mark (Press and Hold) prio=6 ctx=115"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Circle"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("CheckBox Sonar in=Mark"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("Action Sync New Remote in=Options prio=4"));
  // Selecting a choice writes its item; the task follows on the notice.
  EXPECT_TRUE(T_BTREMOTE_bSelect(113));
  Drain();
  EXPECT_EQ(U("SK01"), 1u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(113));
  EXPECT_FALSE(T_BTREMOTE_bIsSelected(112));
  EXPECT_EQ(T_BTREMOTE_u32ViewKeyDef(3, 7), 1u);
  // A number outside the map still returns TRUE; it just changes nothing.
  EXPECT_TRUE(T_BTREMOTE_bSelect(500));  // out of the map: nothing
  // A value written by another writer (a restored setting) moves the check mark too.
  SetU32("SK01", 4);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(116));
  EXPECT_FALSE(T_BTREMOTE_bIsSelected(113));
}

// The same stored row means different things to the two radars. Row 2 of the +/- keys is a Sea
// slider of its own on the CHIRP radar and the owner's STC menu on the pulse radar.
TEST_F(BtRemote, ChirpAndPulseRadarRows) {
  struct Case {
    U32 pulse, chirp;
    const char* call;
  };
  const Case cases[] = {{0, 0x51, "Slider Sea CRSC 0-100/1 display=1 loop=0"},
                        {0x52, 0, "Activate STC view=160 display=1 loop=0 in=-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    T_BTREMOTE_vReset();
    D().pulseCode = c.pulse;
    D().chirpCode = c.chirp;
    // One of the two codes is 0, so the OR gives the code of the radar that is fitted.
    SetU32("SRMC", c.pulse | c.chirp);
    SetU32("SK72", 2);
    Linked();
    SetS32("CVEW", 160);
    Tap(PLUS, 0);
    EXPECT_TRUE(TEST_BTREMOTE_bCalled(c.call));
    EXPECT_EQ(Posts(M_MENU), (std::vector<std::string>{EAST_DOWN, EAST_UP}));
  }
}

// A row without a choice list of its own opens the row its owner registered: the sonar's rows of
// the "Sonar" tab and of the views' hot menus, the chart and navigation rows of the "Chart", "Nav"
// and "Yv Chart" tabs, the radar's "Radar" sub-menu and its hot menus. The menu task finds them by
// the address of their title and location tables.
TEST_F(BtRemote, RowsOfOtherTasksOpenTheirOwnersMenus) {
  namespace nav = nav_menu_text;
  namespace radar = radar_menu_text;
  namespace sonar = sonar_menu_text;
  namespace ppi = ppi_menu_text;
  // One case stores a value in an item, brings up a view and presses a key, then names the tables
  // that must open. A null location means the title is opened without one, as for the rows of a
  // view's hot menus.
  struct Case {
    const char* item;
    U32 value;
    S32 key;
    S32 view;
    BOOLEAN ownChart;
    U32 pulse, chirp;
    DB_TEXT_TABLE title, location;
  };
  const Case cases[] = {
      {"SK12", 2, PLUS, 21, FALSE, 0, 0, sonar::Surface_Clutter, sonar::Sonar},
      {"SK12", 3, PLUS, 21, FALSE, 0, 0, sonar::Lower_Range, nullptr},
      {"SK13", 0, MENU, 21, FALSE, 0, 0, sonar::Display_Frequency_2D, sonar::Sonar},
      {"SK13", 2, MENU, 21, FALSE, 0, 0, sonar::LVS_Window, sonar::Sonar},
      {"SK13", 3, MENU, 21, FALSE, 0, 0, sonar::Pulsetwine_2D, sonar::Sonar},
      {"SK13", 5, MENU, 21, FALSE, 0, 0, sonar::Sonar_Colors, nullptr},
      {"SK13", 6, MENU, 21, FALSE, 0, 0, sonar::Finmark, sonar::Sonar},
      {"SK22", 0, PLUS, 22, FALSE, 0, 0, sonar::Down_Sensitivity, nullptr},
      {"SK32", 0, PLUS, 23, FALSE, 0, 0, sonar::SI_Sensitivity, nullptr},
      {"SK32", 4, PLUS, 23, FALSE, 0, 0, sonar::SI_Range, nullptr},
      {"SK42", 0, PLUS, 24, FALSE, 0, 0, ppi::Sensitivity_360, nullptr},
      {"SK42", 1, PLUS, 24, FALSE, 0, 0, ppi::Speed_360, nullptr},
      {"SK43", 3, MENU, 24, FALSE, 0, 0, ppi::Color_360, nullptr},
      {"SK52", 1, PLUS, 40, TRUE, 0, 0, nav::Casting_Rings, nav::Nav_Tab},
      {"SK52", 2, PLUS, 40, TRUE, 0, 0, nav::Depth_Colors, nav::Yv_Chart_Tab},
      {"SK52", 3, PLUS, 40, TRUE, 0, 0, nav::Shallow_Water_Highlight, nav::Yv_Chart_Tab},
      {"SK52", 4, PLUS, 40, TRUE, 0, 0, nav::Depth_Highlight, nav::Yv_Chart_Tab},
      {"SK53", 1, MENU, 40, TRUE, 0, 0, nav::Chart_Orientation, nav::Chart_Tab},
      {"SK62", 1, PLUS, 40, FALSE, 0, 0, nav::Casting_Rings, nav::Nav_Tab},
      {"SK62", 2, PLUS, 40, FALSE, 0, 0, nav::Shaded_Depth, nav::Chart_Tab},
      {"SK63", 0, MENU, 40, FALSE, 0, 0, nav::Chart_Detail_Level, nav::Chart_Tab},
      {"SK63", 2, MENU, 40, FALSE, 0, 0, nav::Chart_Orientation, nav::Chart_Tab},
      {"SK72", 0, PLUS, 160, FALSE, 0x52, 0, radar::Range, nullptr},
      {"SK72", 1, PLUS, 160, FALSE, 0x52, 0, radar::Gain, nullptr},
      {"SK72", 2, PLUS, 160, FALSE, 0x52, 0, radar::STC, nullptr},
      {"SK72", 3, PLUS, 160, FALSE, 0x52, 0, radar::FTC, nullptr},
      {"SK73", 2, MENU, 160, FALSE, 0x52, 0, radar::Interference_Rejection, radar::Radar},
      {"SK73", 3, MENU, 160, FALSE, 0x52, 0, radar::Radar_Colors, radar::Radar},
      {"SK73", 4, MENU, 160, FALSE, 0x52, 0, radar::Range_Rings, radar::Radar},
      {"SK72", 4, PLUS, 160, FALSE, 0, 0x51, radar::Interference_Rejection, radar::Radar},
      {"SK73", 0, MENU, 160, FALSE, 0, 0x51, radar::Radar, nullptr},
      {"SK73", 1, MENU, 160, FALSE, 0, 0x51, radar::Timed_Transmit, radar::Radar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.value) + " " + c.title[0]);
    T_BTREMOTE_vReset();
    D().shoalcraft = c.ownChart;
    D().pulseCode = c.pulse;
    D().chirpCode = c.chirp;
    SetU32("SRMC", c.pulse | c.chirp);
    SetU32("IPEN", 1);
    Linked();
    // Written once the link is up, so the task's start cannot replace it. This write does not
    // drain; the change of view below handles both notices.
    H_DATABASE_bUpdateEverythingU32(T_BTREMOTE_Id(c.item), c.value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    SetS32("CVEW", c.view);
    TEST_BTREMOTE_vClear();
    Tap(c.key, 0);
    // Guards front(), which must not be called on an empty list.
    ASSERT_FALSE(D().activations.empty());
    // Compares addresses and not letters: a table with the same text at another address would not
    // be found by the menu task.
    EXPECT_EQ(D().activations.front().first, c.title);
    EXPECT_EQ(D().activations.front().second, c.location);
  }
}

// The title and the item behind a row depend on what is fitted. YCFE chooses the CHIRP wording for
// a plain transducer, while types 28 and 31 get "Display Spectrum" whatever YCFE says.
TEST_F(BtRemote, RunTimeTitles) {
  struct Case {
    U32 yst1, ycfe;
    const char* title;
    const char* item;
  };
  const Case cases[] = {{0, 0, "2D Display Frequency", "SSSV"},
                        {0, 1, "2D CHIRP Display Frequency", "YCFT"},
                        {31, 1, "Display Spectrum", "YICA"},
                        {28, 0, "Display Spectrum", "YICA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    T_BTREMOTE_vReset();
    SetU32("YST1", c.yst1);
    SetU32("YCFE", c.ycfe);
    Start();
    Generic(BLUETOOTH_TYPE_HELLO, 0);
    const REMOTE_KEY_ACTION* row = T_BTREMOTE_pAction(RT_2D_MENU, 0);
    EXPECT_STREQ(row->pString[0], c.title);
    EXPECT_EQ(row->fcid, FCID(*reinterpret_cast<const char(*)[5]>(c.item)));
    // The menu choice must show the same title as the key's row. It is entry 5 of the map because
    // SK12's five choices come first.
    EXPECT_STREQ(T_BTREMOTE_pChoiceText(5)[0], c.title);
  }
  // Imaging rows by the beam's CHIRP flag and the composite mode.
  D().composite = TRUE;
  SetU32("YCIE", 1);
  EXPECT_STREQ(T_BTREMOTE_pAction(RT_DI_MENU, 0)->pString[0], "Imaging CHIRP Display Frequency");
  D().composite = FALSE;
  SetU32("YCJE", 1);
  EXPECT_STREQ(T_BTREMOTE_pAction(RT_SI_MENU, 2)->pString[0], "SI CHIRP Display Frequency");
  SetU32("YCJE", 0);
  EXPECT_STREQ(T_BTREMOTE_pAction(RT_SI_MENU, 2)->pString[0], "SI Display Frequency");
  // SI side item by view and pane.
  SetS32("CVEW", 35);
  SetS32("CVAS", SPLIT_LEFT_WINDOW);
  EXPECT_EQ(T_BTREMOTE_pAction(RT_SI_MENU, 1)->fcid, FCID("SSWU"));
  SetS32("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(T_BTREMOTE_pAction(RT_SI_MENU, 1)->fcid, FCID("SSWL"));
  SetS32("CVEW", 23);
  EXPECT_EQ(T_BTREMOTE_pAction(RT_SI_MENU, 1)->fcid, FCID("SSWV"));
}

TEST(BtRemoteChoices, ListsOfEveryKind) {
  struct Case {
    U32 kind;
    std::string texts;   // "text=value ..." or "slider MIN-MAX/STEP"
  };
  // The stored value is often not the position in the list: kind 10 offers 3 between 1 and 2, kind
  // 2 has "Deploy" for both 0 and 1, and kind 11 gives "Palette 1" the value 5. These values go
  // into the items, so they must not be renumbered.
  const Case cases[] = {
      {1, "Off=0 On=1"},
      {2, "Deploy=0 Deploy=1 Retract=2"},
      {3, "Hidden=0 Land=1 Land+Water=2"},
      {5, "slider 1-20/1"},
      {6, "Off=0 Low=1 Med=2 High=3"},
      {7, "Off=0 On=1"},
      {8, "Off=0 Low=25 Medium=50 High 1=75 High 2=100 High 3=125"},
      {9, "Hidden=0 Visible=1"},
      {10, "Left=1 Both=3 Right=2"},
      {11, "Palette 1=5 Palette 2=6 Palette 3=7 Palette 4=4 Palette 5=3 Palette 6=1 Palette 7=2 Palette 8=8 "
           "Palette 9=9 Palette 10=10 Palette 11=11 Palette 12=12"},
      {12, "455 kHz=" + std::to_string(FCID("SSF4")) + " 800 kHz=" + std::to_string(FCID("SSF5"))},
      {14, "slider 1-10/1"},
      {15, "360=1 Front=2 Rear=3 Left=4 Right=5"},
      {16, "slider 0-100/1"},
      {17, "Palette 1=1 Palette 2=2 Palette 3=3 Palette 4=4 Palette 5=5"},
  };
  // The frequency texts depend on the transducer state, so the task is reset before the lists are
  // compared.
  T_BTREMOTE_vReset();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    T_BTREMOTE_CHOICES ch;
    ASSERT_TRUE(T_BTREMOTE_bChoices(c.kind, &ch));
    std::string s;
    // A kind has either limits, which makes it a slider, or a list of texts with values. %g prints
    // whole numbers without decimals, as in "slider 1-20/1".
    if (ch.pLimits != nullptr) {
      char b[48];
      snprintf(b, sizeof(b), "slider %g-%g/%g", ch.pLimits->fMinimum, ch.pLimits->fMaximum, ch.pLimits->fIncrement);
      s = b;
    } else {
      for (U32 i = 0; i < ch.u32Count; i++) s += (i ? " " : "") + std::string(ch.pTexts[i][0]) + "=" + std::to_string(ch.pValues[i]);
    }
    EXPECT_EQ(s, c.texts);
  }
  T_BTREMOTE_CHOICES ch;
  // Kind 18 is the radar range, whose values are floats: 1/16 nm is 0.0625. They are read from
  // pfValues and not from pValues.
  ASSERT_TRUE(T_BTREMOTE_bChoices(18, &ch));
  ASSERT_EQ(ch.u32Count, 16u);
  EXPECT_STREQ(ch.pTexts[0][0], "1/16nm");
  EXPECT_FLOAT_EQ(ch.pfValues[0], 0.0625f);
  EXPECT_STREQ(ch.pTexts[7][0], "1 1/2nm");
  EXPECT_FLOAT_EQ(ch.pfValues[15], 24.0f);
  // 0 and 19 lie just outside the known kinds, and both must be refused.
  EXPECT_FALSE(T_BTREMOTE_bChoices(0, &ch));
  EXPECT_FALSE(T_BTREMOTE_bChoices(19, &ch));
}

// Kind 12 follows YST2 with the flag YCIE, kind 13 follows YST3 with YCJE. The type decides which
// frequencies are offered, and the flag just adds "CHIRP" to the texts.
TEST_F(BtRemote, FrequencyChoicesFollowTheTransducer) {
  struct Case {
    const char* item;
    U32 type, chirp, kind;
    const char* texts;
  };
  const Case cases[] = {{"YST2", 26, 0, 12, "455 kHz 800 kHz VEXA"},   {"YST2", 33, 0, 12, "455 kHz VEXA"},
                        {"YST2", 10, 1, 12, "455 kHz CHIRP 800 kHz CHIRP"}, {"YST3", 31, 1, 13, "455 kHz CHIRP 800 kHz CHIRP VEXA CHIRP"},
                        {"YST3", 35, 0, 13, "455 kHz 800 kHz"},        {"YST3", 34, 0, 13, "455 kHz VEXA"}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.type));
    SetU32(*reinterpret_cast<const char(*)[5]>(c.item), c.type);
    if (c.kind == 12) {
      SetU32("YCIE", c.chirp);
    } else {
      SetU32("YCJE", c.chirp);
    }
    T_BTREMOTE_CHOICES ch;
    ASSERT_TRUE(T_BTREMOTE_bChoices(c.kind, &ch));
    std::string s;
    for (U32 i = 0; i < ch.u32Count; i++) s += (i ? " " : "") + std::string(ch.pTexts[i][0]);
    EXPECT_EQ(s, c.texts);
  }
}

// ---- screens -------------------------------------------------------------------------------

class BtRemoteScreens : public BtRemote {
 protected:
  void SetUp() override {
    BtRemote::SetUp();
    // The fonts are loaded once for the whole program; the static keeps the result, so each later
    // test checks it without loading them again.
    static const bool s_bFonts = G_TRUETYPE_bInit() != FALSE;
    ASSERT_TRUE(s_bFonts);
    COLOR_vSetStandardPalette();
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    // 1024 x 600 pixels of 16 bits, two to a U32 word. The vector must stay at this size because
    // the bitmap draws straight into its memory.
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&bmp, &store, 1024, 600);
  }
  // Goes through the bitmap's own index function, so the tests use the same coordinates as the
  // drawing code.
  COLOR Pixel(S32 x, S32 y) { return G_PIXEL_pcolBuffer(&bmp)[G_PIXEL_iLogicalIndex(&bmp, x, y)]; }
  BITMAP bmp{};
  std::vector<U32> store;
};

TEST_F(BtRemoteScreens, DataBoxPageGridAndBattery) {
  Linked();
  struct Case {
    U8 battery;
    S32 height;
    COLOR left, middle, right;
  };
  // The battery's height grows with the level and stops at 67, so 255 looks the same as 100. Even
  // level 1 shows 4 pixels. Levels 20 and 1 use another set of three colours than 25 and above.
  const Case cases[] = {{25, 18, 0x9ED4, 0x3DA9, 0x1AC4}, {100, 67, 0x9ED4, 0x3DA9, 0x1AC4},
                        {20, 11, 0xFC10, 0xF800, 0x7800}, {1, 4, 0xFC10, 0xF800, 0x7800},
                        {255, 67, 0x9ED4, 0x3DA9, 0x1AC4}};
  const COLOR grid = gCOLOR_pcolColorTable[236];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battery);
    Generic(BLUETOOTH_TYPE_HEARTBEAT, c.battery);
    T_BTREMOTE_vDrawRemoteInfoLayer(&bmp, nullptr);
    // The grid boxes (510, 13, 4, 285), (510, 312, 4, 285), (13, 298, 998, 4).
    for (auto [x, y] : {std::pair{510, 13}, {513, 297}, {510, 312}, {513, 596}, {13, 298}, {1010, 301}}) {
      EXPECT_EQ(Pixel(x, y), grid) << x << "," << y;
    }
    // One pixel to either side of the upright bar, which pins its width to 4.
    EXPECT_NE(Pixel(509, 100), grid);
    EXPECT_NE(Pixel(514, 100), grid);
    // Three columns from (976, 528), 3, 34 and 3 wide.
    EXPECT_EQ(Pixel(976, 528), c.left);
    EXPECT_EQ(Pixel(978, 528 + c.height - 1), c.left);
    EXPECT_EQ(Pixel(979, 528), c.middle);
    EXPECT_EQ(Pixel(1012, 528 + c.height - 1), c.middle);
    EXPECT_EQ(Pixel(1015, 528), c.right);
    EXPECT_NE(Pixel(990, 528 + c.height), c.middle);
    // The remote drawn over the charge from (979, 536): its black rim, its light grey body.
    EXPECT_EQ(Pixel(983, 563), gCOLOR_pcolColorTable[80]);
    EXPECT_EQ(Pixel(986, 571), gCOLOR_pcolColorTable[83]);
  }
  // Level 0: no battery drawn.
  Generic(BLUETOOTH_TYPE_HEARTBEAT, 0);
  T_BTREMOTE_vDrawRemoteInfoLayer(&bmp, nullptr);
  EXPECT_EQ(Pixel(990, 530), gCOLOR_pcolColorTable[238]);
}

TEST_F(BtRemoteScreens, DataBoxPageHidesOnAnyUnitKeyWithoutAClick) {
  Linked();
  Tap(DATABOX, 0);
  ASSERT_TRUE(Status().bDataBarDisplayOn);
  // 0xFFEE leaves out bit 0x10, the cursor key, so that key is registered by a call of its own.
  // Hiding the page gives both back at once with 0xFFFE.
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterKeys 71 0xFFEE"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("RegisterKeys 71 0x10"));
  // A held Data Box switches pages.
  Button(DATABOX, 1, 500);
  // The hold turns the page when the timer runs out; the release must not also count as a tap,
  // which would hide it.
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
  Button(DATABOX, 0, 2000);
  EXPECT_EQ(Status().u32DataBarPage, 2u);
  TEST_BTREMOTE_vClear();
  // The key takes the page down and makes no sound, unlike in the pairing dialog, where a key is
  // answered with signal 100 or 101.
  UnitKey(0x20);
  EXPECT_FALSE(Status().bDataBarDisplayOn);
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnRegisterLayer 271"));
  EXPECT_TRUE(TEST_BTREMOTE_bCalled("UnregisterKeys 71 0xFFFE"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("Signal 100"));
  EXPECT_FALSE(TEST_BTREMOTE_bCalled("Signal 101"));
  EXPECT_EQ(Status().u32DataBarPage, 2u);  // the page survives hiding
}

TEST_F(BtRemoteScreens, ConfirmationStatements) {
  SetU32("IPEN", 1);
  Linked();
  SetS32("CVEW", 40);
  SetU32("SK63", 1);  // Chart Declutter
  // The double reports the state before the switch. The box shows what the press leads to, so
  // "Off" must read "On".
  D().selectionText = "Off";
  Tap(MENU, 0);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Declutter"), 1);
  ASSERT_TRUE(Status().bMessageBox);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  CONF_MSG_BOX* box = T_BTREMOTE_State().pMessageBox;
  EXPECT_STREQ(box->cStatement, "On");
  // A long menu text is cut to the box's statement, terminated.
  T_BTREMOTE_vClearVisualConfirmation();
  SetU32("SK63", 0);
  D().selectionText = std::string(79, 'x');
  Tap(MENU, 1000);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  // The statement holds 47 characters and the terminator, so 79 characters are cut to 47.
  EXPECT_EQ(strlen(T_BTREMOTE_State().pMessageBox->cStatement), 47u);
  // Palettes by index.
  T_BTREMOTE_vClearVisualConfirmation();
  SetS32("CVEW", 21);
  SetU32("SK13", 5);  // Sonar Colors
  // The selection counts from 0 and the name from 1, so 18 reads "Palette 19". 19 is past the last
  // palette and gives an empty text, not a made-up name.
  D().selection = 18;
  Tap(MENU, 2000);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  EXPECT_STREQ(T_BTREMOTE_State().pMessageBox->cStatement, "Palette 19");
  D().selection = 19;
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  EXPECT_STREQ(T_BTREMOTE_State().pMessageBox->cStatement, "");
}

TEST_F(BtRemoteScreens, DeployRetractStatementIsFrozen) {
  SetU32("YMSS", 1);
  Linked();
  SetS32("CVEW", 24);  // 360, Menu row 0 by default: deploy/retract
  // The selection must be set before the key is pressed, because the statement is fixed for as
  // long as the box is up.
  D().selection = 1;
  Tap(MENU, 0);
  EXPECT_EQ(TEST_BTREMOTE_nCount("Deploy"), 1);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  EXPECT_STREQ(T_BTREMOTE_State().pMessageBox->cStatement, "Deploy");
  // Both the menu's selection and the item change under the open box. Drawing it again must still
  // give the first text, which is kept in cMSSStateString.
  D().selection = 2;
  SetU32("YMSS", 2);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  EXPECT_STREQ(T_BTREMOTE_State().pMessageBox->cStatement, "Deploy");
  T_BTREMOTE_vClearVisualConfirmation();
  // Closing the box empties the kept text. Otherwise the next press would show "Deploy" again,
  // although the selection is now 2 and must read "Retract".
  EXPECT_STREQ(T_BTREMOTE_State().cMSSStateString, "");
  Tap(MENU, 1000);
  T_BTREMOTE_vRenderMessageBox(&bmp, nullptr);
  EXPECT_STREQ(T_BTREMOTE_State().pMessageBox->cStatement, "Retract");
}

}  // namespace
