// The Ethernet task: its start (seeds, MAC tail, ice fishing, a second registration), the
// interfaces file against bytes written out by hand, link and address events with their
// alarms, saving new settings, the defaults and the "Network" menu. The task's handlers run on
// the test thread; its notices are pumped from mailbox 45, alarms read from mailbox 20.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "board/host/hostfs.h"
#include "unit/power/t_battery.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/net/u_service_directory.h"
#include "net/net_seams.h"
#include "net/t_ethernet.h"
#include "net/t_ethernet_sources.h"
#include "core/service/l_sema.h"
#include "core/service/l_timer.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/net_address_double.h"
#include "support/service_fixture.h"
#include "support/settings_files.h"

namespace {

constexpr MBOX WATCH_BOX = 70;  // a mailbox nobody else uses here: counts item notices

// What the doubles below record for the tests to compare. SetUp empties all three; a test that
// wants only the calls made after its start clears them again itself.
std::vector<std::string> s_commands;
std::vector<std::string> s_menus;
int s_ended = 0;
// What the doubles answer: whether a transducer is found, and one bit per sonar kind whose switch
// to the local sonar succeeds. SetUp puts both back to nothing found.
BOOLEAN s_bTransducer = FALSE;
U32 s_u32SwitchMask = 0;

// Joins the arguments with single spaces, so {"/sbin/ifdown", "eth0", nullptr} is recorded as
// "/sbin/ifdown eth0". The array must end in a null pointer. Nothing is executed, and the 0
// returned tells the caller that the command worked.
int s_run(const char* const argv[]) {
  std::string line;
  for (int i = 0; argv[i] != nullptr; i++) line += (i ? " " : "") + std::string(argv[i]);
  s_commands.push_back(line);
  return 0;
}
ERC s_wait(SEMA) { return 0; }
BOOLEAN s_transducer(void) { return s_bTransducer; }
// Picks the answer for one kind out of the mask: with 0x5 (binary 101) kinds 0 and 2 succeed and
// kind 1 fails. The shift needs a kind below 32.
BOOLEAN s_switch(U32 kind) { return (s_u32SwitchMask >> kind) & 1; }
// Records the first text of the table and the priority, for example "tab Network 11". The icon and
// user level are not recorded, so no test here checks them.
BOOLEAN s_tab(DB_TEXT_TABLE t, TAB_PRIORITY p, const ICON*, MENU_USER_LEVEL) {
  s_menus.push_back(std::string("tab ") + t[0] + " " + std::to_string(p));
  return TRUE;
}
BOOLEAN s_untab(DB_TEXT_TABLE t) {
  s_menus.push_back(std::string("untab ") + t[0]);
  return TRUE;
}
BOOLEAN s_action(DB_TEXT_TABLE item, DB_TEXT_TABLE tab, MENU_PRIORITY p, MENU_FUNCTION, BOOLEAN, MENU_USER_LEVEL) {
  s_menus.push_back(std::string("action ") + item[0] + " in " + tab[0] + " " + std::to_string(p));
  return TRUE;
}
// Puts the whole selector on one line: item, tab, priority, the id of the stored item, then each
// choice with the value it stores, as in "selector Share Waypoints in Network 622 SEND Off=0
// On=1". The choices and values arrays must both hold n entries.
BOOLEAN s_selector(DB_TEXT_TABLE item, DB_TEXT_TABLE tab, MENU_PRIORITY p, FOURCHARID id, U32 n,
                   const DB_TEXT_TABLE* choices, const U32* values, MENU_USER_LEVEL) {
  char name[5];
  std::string line = std::string("selector ") + item[0] + " in " + tab[0] + " " + std::to_string(p) + " " +
                     H_DATABASE_pcIdText(id, name);
  for (U32 i = 0; i < n; i++) line += std::string(" ") + choices[i][0] + "=" + std::to_string(values[i]);
  s_menus.push_back(line);
  return TRUE;
}
BOOLEAN s_unitem(DB_TEXT_TABLE item, DB_TEXT_TABLE) {
  s_menus.push_back(std::string("unitem ") + item[0]);
  return TRUE;
}
void s_noGateway(void) {}
// Counts the call and returns, where a real termination would not come back. That is why the start
// can still report FALSE to the test that makes the task end itself.
ERC s_end(TASK) {
  s_ended++;
  return 0;
}

BOOLEAN s_keys(MBOX, U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) { return TRUE; }
BOOLEAN s_unkeys(MBOX, U32) { return TRUE; }
BOOLEAN s_layer(DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE, DB_TEXT_TABLE,
                DB_TEXT_TABLE) {
  return TRUE;
}
BOOLEAN s_unlayer(LAYER_ID) { return TRUE; }
ERC s_signal(SEMA) { return 0; }
char s_same(U32, char c) { return c; }

// Builds the table of replacements the task calls through. It is value-initialised first, so a
// seam that is not assigned here is null instead of holding a random address.
NET_SEAMS s_doubles(void) {
  NET_SEAMS seams{};
  seams.HOST_CMD_iRun = s_run;
  seams.L_SEMA_Wait = s_wait;
  seams.T_STARTUP_bIsSonarTransducerDetected = s_transducer;
  seams.T_N_PING_vSwitchToLocalSonar = s_switch;
  seams.U_MENU_bRegisterTab = s_tab;
  seams.U_MENU_bUnregisterTab = s_untab;
  seams.U_MENU_bRegisterMainActionMenu = s_action;
  seams.U_MENU_bRegisterMainSelectorMenu = s_selector;
  seams.U_MENU_bUnregisterMainMenuItem = s_unitem;
  seams.T_ETHBCAST_vRestoreDefault = s_noGateway;
  seams.HOST_NETIF_bGetFlags = TEST_NET_bGetFlags;  // "eth0" up, running with an address while ready
  seams.HOST_NETIF_bGetAddress = TEST_NET_bGetAddress;
  seams.L_TASK_Terminate = s_end;
  seams.U_KEYBOARD_bRegisterKeys = s_keys;
  seams.U_KEYBOARD_bUnregisterKeys = s_unkeys;
  seams.U_VIEW_bRegisterLayer = s_layer;
  seams.U_VIEW_bUnRegisterLayer = s_unlayer;
  seams.L_SEMA_Signal = s_signal;
  seams.T_NAV_cNextCharInAlphabet = s_same;
  seams.T_NAV_cPrevCharInAlphabet = s_same;
  return seams;
}
// Lives as long as the program, because NET_vSetSeams is handed its address for the length of each
// test.
const NET_SEAMS s_seams = s_doubles();

// Reads a stored item as a number. The odd start value shows when the fetch writes nothing, so a
// missing item cannot pass for a stored 0. For BOOLEAN items the callers mask the result with 0xFF
// and compare the low byte only.
U32 s_u32(const char* id) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(ETH_FCID(id), &v, nullptr, nullptr);
  return v;
}
// Tells whether an item exists at all, whatever its value; s_u32 cannot separate the two cases as
// clearly.
bool s_has(const char* id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(ETH_FCID(id), &v, nullptr, nullptr);
}

// Empties a mailbox without handling anything. Whoever receives a message owns it, so each one is
// given back to the memory service here.
void s_drain(MBOX box) {
  while (void* m = L_MBOX_Receive(box)) H_MEMORY_vDumpMail(m);
}

// Handles everything mailbox 45 holds, as the task's loop does.
void s_pump(void) {
  while (void* m = L_MBOX_Receive(M_ETHERNET)) T_ETHERNET_vHandleMessage(static_cast<GENERIC_MESSAGE*>(m));
}

// Sends a message and then handles the mailbox until it is empty. When this returns, older
// messages, this one and whatever its handling posted to the same mailbox are all done, so a test
// can check results at once. The message must come from the memory service and must not be touched
// afterwards.
void s_post(GENERIC_MESSAGE* m) {
  L_MBOX_Send(M_ETHERNET, m, NORMAL_PRIORITY, 0);
  s_pump();
}
// Delivers one link or address event as mail. The header has to be the first member of the
// message, because mail travels as a pointer to the header and the block is released through that
// same pointer.
void s_event(U32 event) {
  auto* m = static_cast<MSG_ETHERNET_EVENT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_ETHERNET_EVENT)));
  m->header.Cmd = CMD_ID_ETHERNET_EVENT;
  m->eEvent = event;
  s_post(&m->header);
}

// Lets the task run its own shutdown, which also releases the first-boot timer. Tests that start
// the task several times call it between the starts.
void s_shutdown(void) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_SHUTDOWN;
  s_post(m);
}

// "slot text tone" of every alarm posted, in order.
std::vector<std::string> s_alarms(void) {
  std::vector<std::string> out;
  while (void* m = L_MBOX_Receive(M_ALARM)) {
    const auto* a = static_cast<const ALARM_SET_MESSAGE*>(m);
    if (a->header.Cmd == CMD_ID_SET_ALARM) {
      // An alarm in slot 23 with first tone 8 and reminder tone 0 becomes "23 Ethernet Connection
      // Fault 8 0". The word "extra" is added when any optional part is set, so a match with the
      // plain text also proves that the alarm has no choices, no cancel function and is not
      // extended. Other commands in the mailbox are dropped unreported.
      out.push_back(std::to_string(a->Priority) + " " + a->pMessageString[0] + " " +
                    std::to_string(a->InitialToneID) + " " + std::to_string(a->ReminderToneID) +
                    (a->bExtended || a->pLeftChoice || a->pRightChoice || a->pFunctionAlarmCancel ? " extra" : ""));
    }
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

// Notices of the watched items since the last call: "IEIF=1" ...
std::vector<std::string> s_notices(void) {
  std::vector<std::string> out;
  while (void* m = L_MBOX_Receive(WATCH_BOX)) {
    const auto* d = static_cast<const MESSAGE_NEW_DATA*>(m);
    char name[5];
    // Only the low byte is shown, which is enough for the BOOLEAN items watched here. Order and
    // repeats are kept, so a drop followed by a rise appears as two entries.
    out.push_back(std::string(H_DATABASE_pcIdText(d->FourCharId, name)) + "=" + std::to_string(d->dbValue.u32Val & 0xFF));
    H_MEMORY_vDumpMail(m);
  }
  return out;
}

// Gives the file's bytes unchanged, so that comparisons also cover tabs, line ends and the final
// newline.
std::string s_file(void) {
  TEST_Bytes b = TEST_ReadBoardFile("/etc/network/interfaces");
  return std::string(b.begin(), b.end());
}

// The interfaces file, written out by hand from its line table.
const std::string FILE_HEAD =
    "# /etc/network/interfaces -- configuration file ofr ifup/ifdown -- written by Tolvin application.\n"
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "auto eth0\n";
// Follows the eth0 part in both the DHCP and the static form, and never depends on the settings.
// The text must agree byte for byte, spelling included, and the second alias has no broadcast
// line.
const std::string FILE_ALIASES =
    "auto eth0:radar\n"
    "iface eth0:radar inet static\n"
    "\taddress 192.168.0.2\n"
    "\tnetmask 255.255.0.0\n"
    "\tnetwork 192.168.0.0\n"
    "\tbroadcast 192.168.255.255\n"
    "auto eth0:Riroved\n"
    "iface eth0:Riroved inet static\n"
    "\taddress 192.168.31.2\n"
    "\tnetmask 255.255.255.0\n"
    "\tnetwork 192.168.31.0\n";

// Gives each test an empty store, a reset task, empty mailboxes and the doubles in place. The task
// is not started here, because many tests must first store the values that the start is going to
// read.
class EthernetTask : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    HOSTFS_vInit();
  }
  // The mailboxes are drained after the store and the task are reset, so notices caused by either
  // are thrown away as well. The doubles go in last, just before the test body runs.
  void SetUp() override {
    H_DATABASE_vInit();
    T_ETHERNET_vReset();
    s_drain(M_ETHERNET);
    s_drain(M_ALARM);
    s_drain(WATCH_BOX);
    s_commands.clear();
    s_menus.clear();
    s_ended = 0;
    TEST_NET_vSetAddressReady(FALSE);
    s_bTransducer = FALSE;
    s_u32SwitchMask = 0;
    TEST_RemoveBoardPath("/etc/network/interfaces");
    HOSTFS_vInit();
    NET_vSetSeams(&s_seams);
  }
  // Handles leftover mail and shuts the task down while the doubles are still installed, since the
  // handlers call through them. An existing first-boot timer is the sign that the task was started
  // and not yet shut down; without one no shutdown is sent.
  void TearDown() override {
    s_pump();
    if (T_ETHERNET_pFirstBootTimer() != nullptr) s_shutdown();
    NET_vSetSeams(nullptr);
    s_drain(M_ALARM);
    s_drain(WATCH_BOX);
  }
  // Starts the task and handles the notices the start produced. It returns void because
  // ASSERT_TRUE needs that, so a failed start ends this helper but not the test that called it.
  static void start() {
    ASSERT_TRUE(T_ETHERNET_bStart());
    s_pump();
  }
};

TEST_F(EthernetTask, FreshStoreIsSeededForDhcp) {
  start();
  // The task publishes its mailbox number under this item, which is how others find it.
  EXPECT_EQ(s_u32("TETH"), 45u);
  EXPECT_EQ(s_u32("SIPD") & 0xFF, 1u);
  for (const char* id : {"SIPA", "SIPM", "SIPG", "SMAC"}) EXPECT_EQ(s_u32(id), 0u) << id;
  for (const char* id : {"IEIF", "IERD", "IELK", "SSET"}) EXPECT_EQ(s_u32(id) & 0xFF, 0u) << id;
  // The seeds are weak: a stored value written at priority 14 replaces them.
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 7, P_NVR);
  EXPECT_EQ(s_u32("SIPA"), 7u);
  EXPECT_NE(T_ETHERNET_pFirstBootTimer(), nullptr) << "the task owns the first-boot timer";
}

TEST_F(EthernetTask, StoredSettingsSurviveTheSeeds) {
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0xC0A80114, P_NORMAL);
  start();
  EXPECT_EQ(s_u32("SIPD") & 0xFF, 0u);
  EXPECT_EQ(s_u32("SIPA"), 0xC0A80114u);
}

// The tail is the low byte of the date code followed by the low 16 bits of the serial number: 86
// is 0x56 and 1234 is 0x04D2, giving 0x5604D2. Wider values are cut, so 0x1FF and 0x12345678 give
// 0xFF5678. A serial of 0, 1 or 0xFFFFFFFF, a date of 0 or 0xFFFFFFFF, or a missing item gives no
// tail. Only the placeholder 1 is replaced; 0x123456 stays as it is.
TEST_F(EthernetTask, MacTailFromSerialAndDateCode) {
  struct CASE {
    U32 smac;
    bool haveSerial;
    U32 serial;
    bool haveDate;
    U32 date;
    U32 expected;
  } cases[] = {
      {1, true, 1234, true, 86, 0x5604D2}, {1, true, 0x12345678, true, 0x1FF, 0xFF5678},
      {1, true, 0, true, 86, 1},           {1, true, 1, true, 86, 1},
      {1, true, 0xFFFFFFFF, true, 86, 1},  {1, true, 1234, true, 0, 1},
      {1, true, 1234, true, 0xFFFFFFFF, 1}, {1, false, 0, true, 86, 1},
      {1, true, 1234, false, 0, 1},        {0x123456, true, 1234, true, 86, 0x123456},
  };
  // Each case gets an empty store, as otherwise the tail, serial number and mailbox registration
  // of the case before would still be there.
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.smac) + " " + std::to_string(c.serial) + " " + std::to_string(c.date));
    H_DATABASE_vInit();
    T_ETHERNET_vReset();
    s_drain(M_ETHERNET);
    H_DATABASE_bUpdateValueU32(FCID("SMAC"), c.smac, P_NORMAL);
    // Skipping the write leaves the item absent, which is a different case from storing 0.
    if (c.haveSerial) H_DATABASE_bUpdateValueU32(FCID("SENU"), c.serial, P_NORMAL);
    if (c.haveDate) H_DATABASE_bUpdateValueU32(FCID("SEDU"), c.date, P_NORMAL);
    ASSERT_TRUE(T_ETHERNET_bStart());
    s_pump();
    // Without a tail only the seed 0 (priority 15) is offered: the stored placeholder stays.
    EXPECT_EQ(s_u32("SMAC"), c.expected);
    s_shutdown();
  }
}

// Both items must be TRUE for the task to give up. It then takes the interface down, ends itself
// and reports FALSE before it has registered its mailbox, which is why TETH must not exist.
TEST_F(EthernetTask, IceFishingOnATestedUnitTakesEth0DownAndEnds) {
  H_DATABASE_bUpdateValueBoolean(FCID("SITP"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SICE"), TRUE, P_NORMAL);
  EXPECT_FALSE(T_ETHERNET_bStart());
  EXPECT_EQ(s_commands, std::vector<std::string>{"/sbin/ifdown eth0"});
  EXPECT_EQ(s_ended, 1);
  EXPECT_FALSE(s_has("TETH"));
  // Untested unit: ice fishing does not stop the task.
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueBoolean(FCID("SICE"), TRUE, P_NORMAL);
  s_commands.clear();
  start();
  // Still 1 from the first half, since the counter is not cleared in between: the second start has
  // not ended the task.
  EXPECT_EQ(s_ended, 1);
  EXPECT_EQ(s_u32("TETH"), 45u);
}

TEST_F(EthernetTask, SecondMailboxRegistrationIsFatal) {
  // The fatal error ends the process, so it runs in a child. If the start came back, _exit(0)
  // would report 0; the expected status 10 therefore proves that the start itself stopped the
  // process. Mailbox 12 plays the earlier owner of the registration.
  ChildResult r = TEST_RunInChild([] {
    H_DATABASE_bUpdateEverythingU32(FCID("TETH"), 12, P_TESTMODE, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_ETHERNET_bStart();
    _exit(0);
  });
  EXPECT_EQ(r.status, 10) << r.out << r.err;
  EXPECT_NE(r.out.find("Somebody else registered the Ethernet Task Maibox"), std::string::npos) << r.out;
}

TEST_F(EthernetTask, InterfacesFileByteForByte) {
  // Checks the handwritten header line by its length, newline included, before the file is
  // compared with it.
  const std::string head_line = FILE_HEAD.substr(0, FILE_HEAD.find('\n') + 1);
  ASSERT_EQ(head_line.size(), 98u);
  // Called directly, without starting the task: everything that goes into the eth0 part is passed
  // in as text.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(FALSE, "192.168.1.20", "255.255.255.0", "192.168.1.1",
                                               "02:54:4c:56:04:d2");
  EXPECT_EQ(s_file(), FILE_HEAD +
                          "iface eth0 inet static\n"
                          "\taddress 192.168.1.20\n"
                          "\tnetmask 255.255.255.0\n"
                          "\tgateway 192.168.1.1\n"
                          "\thwaddress ether 02:54:4c:56:04:d2\n" +
                          FILE_ALIASES);
  // The order matters: the interface goes down before it comes up again with the new file.
  EXPECT_EQ(s_commands, (std::vector<std::string>{"/sbin/ifdown eth0", "/sbin/ifup eth0"}));
  s_commands.clear();
  // With DHCP the three addresses are ignored, and the placeholders "x", "y" and "z" would show in
  // the file if they were not. The hardware address is written in both forms.
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(TRUE, "x", "y", "z", "02:54:4c:00:00:00");
  EXPECT_EQ(s_file(), FILE_HEAD + "iface eth0 inet dhcp\n\thwaddress ether 02:54:4c:00:00:00\n" + FILE_ALIASES);
  EXPECT_EQ(s_commands.size(), 2u);
}

// When the file cannot be written the interface is left alone, so a failed save does not cut a
// working connection.
TEST_F(EthernetTask, NoFolderNoFileNoCommand) {
  TEST_RemoveBoardPath("/etc/network");
  T_ETHERNET_vHandleSaveNetworkInterfaceConfig(TRUE, "", "", "", "02:54:4c:00:00:00");
  EXPECT_FALSE(TEST_BoardFileExists("/etc/network/interfaces"));
  EXPECT_TRUE(s_commands.empty());
  HOSTFS_vInit();
}

TEST_F(EthernetTask, MacTailChangeRewritesTheFileFromTheItems) {
  start();
  s_commands.clear();
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPA"), 0x0A00054D, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPM"), 0xFFFF0000, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SIPG"), 0x0A000001, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  s_pump();
  EXPECT_EQ(s_file(), FILE_HEAD +
                          "iface eth0 inet static\n\taddress 10.0.5.77\n\tnetmask 255.255.0.0\n"
                          "\tgateway 10.0.0.1\n\thwaddress ether 02:54:4c:57:10:e1\n" +
                          FILE_ALIASES);
  EXPECT_EQ(s_commands.size(), 2u);
}

TEST_F(EthernetTask, SaveWithoutChangeTouchesNothing) {
  start();
  s_commands.clear();
  TEST_RemoveBoardPath("/etc/network/interfaces");
  auto* m = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvMalloc(sizeof(MSG_SAVE_IP_SETUP)));
  // Fills the texts with letters and no terminator, so reading them as strings would run past
  // their ends. The handler has to look at bChanged before it touches them.
  std::memset(m, 0x41, sizeof *m);  // texts never set by the editor
  m->header.Cmd = CMD_ID_SAVE_IP_SETUP;
  m->bChanged = FALSE;
  s_post(&m->header);
  EXPECT_FALSE(TEST_BoardFileExists("/etc/network/interfaces"));
  EXPECT_TRUE(s_commands.empty());
  // A changed setting is written with the message's texts.
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  s_pump();
  // Forgets whatever the switch to a static address ran, so the count at the end belongs to the
  // save alone.
  s_commands.clear();
  auto* n = static_cast<MSG_SAVE_IP_SETUP*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SAVE_IP_SETUP)));
  n->header.Cmd = CMD_ID_SAVE_IP_SETUP;
  n->bChanged = TRUE;
  std::strcpy(n->sIPAddress, "10.0.5.77");
  std::strcpy(n->sSubnetMask, "255.255.255.0");
  std::strcpy(n->sDefaultGateway, "10.0.5.1");
  s_post(&n->header);
  // The addresses come from the message, while the static form comes from the stored SIPD and the
  // zero tail from the seeded SMAC.
  EXPECT_EQ(s_file(), FILE_HEAD +
                          "iface eth0 inet static\n\taddress 10.0.5.77\n\tnetmask 255.255.255.0\n"
                          "\tgateway 10.0.5.1\n\thwaddress ether 02:54:4c:00:00:00\n" +
                          FILE_ALIASES);
  EXPECT_EQ(s_commands.size(), 2u);
}

TEST_F(EthernetTask, EventsChangeStateOnlyOnChangeAndRaiseAlarms) {
  start();
  // Throws away older notices before the two items are watched, so the first step begins with an
  // empty mailbox.
  s_drain(WATCH_BOX);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IEIF"), WATCH_BOX, FALSE, FALSE, TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FCID("IERD"), WATCH_BOX, FALSE, FALSE, TRUE);
  const std::string tone = " 8 0";
  // The steps build on each other: each starts from the state the one before left. Event 1 raises
  // IEIF; 2, 5, 6, 8 and 10 lower it, and nothing is announced if it is down already, as with 2
  // after 10. Event 3 raises IERD; 4 and 12 lower it. Events 5 to 10 each raise an alarm, and 9
  // does so without touching IEIF. Event 11 does nothing while there is no address, and unknown
  // numbers are ignored.
  struct STEP {
    U32 event;
    std::vector<std::string> notices;
    std::vector<std::string> alarms;
  } steps[] = {
      {0, {}, {}},
      {14, {}, {}},
      {13, {}, {}},
      {0xFFFFFFFF, {}, {}},
      {1, {"IEIF=1"}, {}},
      {1, {}, {}},
      {9, {}, {"23 Ethernet Connection Fault" + tone}},
      {11, {}, {}},
      {5, {"IEIF=0"}, {"19 DHCP Error" + tone}},
      {1, {"IEIF=1"}, {}},
      {6, {"IEIF=0"}, {"20 IP Address Conflict" + tone}},
      {7, {}, {"21 MAC Address Conflict" + tone}},
      {1, {"IEIF=1"}, {}},
      {8, {"IEIF=0"}, {"22 IP Setup Error" + tone}},
      {1, {"IEIF=1"}, {}},
      {10, {"IEIF=0"}, {"24 Fatal Ethernet Error" + tone}},
      {2, {}, {}},
      {1, {"IEIF=1"}, {}},
      {2, {"IEIF=0"}, {}},
      {3, {"IERD=1"}, {}},
      {3, {}, {}},
      {4, {"IERD=0"}, {}},
      {4, {}, {}},
      {3, {"IERD=1"}, {}},
      {12, {"IERD=0"}, {}},
      {12, {}, {}},
  };
  for (const STEP& s : steps) {
    SCOPED_TRACE("event " + std::to_string(s.event));
    // The event is fully handled on return, so the two mailboxes hold exactly what this step
    // caused, and reading them empties them for the next one.
    s_event(s.event);
    EXPECT_EQ(s_notices(), s.notices);
    EXPECT_EQ(s_alarms(), s.alarms);
  }
  // A link down and up again with the address in place, too brief for the discovery client's
  // once-a-second look: the link coming back announces the address.
  TEST_NET_vSetAddressReady(TRUE);
  // Brings IERD up again, since the table ended with it down; the notice is thrown away on the
  // next line so that only the loss is compared.
  s_event(3);
  s_notices();
  s_event(12);
  EXPECT_EQ(s_notices(), std::vector<std::string>{"IERD=0"});
  s_event(11);
  EXPECT_EQ(s_notices(), std::vector<std::string>{"IERD=1"});
  EXPECT_TRUE(T_ETHERNET_bAddressReadyFlag());
  s_event(11);
  EXPECT_TRUE(s_notices().empty());
  TEST_NET_vSetAddressReady(FALSE);
  // With a static address a DHCP loss leaves the interface up.
  H_DATABASE_bUpdateValueBoolean(FCID("SIPD"), FALSE, P_NORMAL);
  s_pump();
  // Raises IEIF first, because a loss is only announced when the interface was up.
  s_event(1);
  s_notices();
  s_event(2);
  // The item is lowered and raised again at once, so watchers see both changes although the
  // interface ends up where it was.
  EXPECT_EQ(s_notices(), (std::vector<std::string>{"IEIF=0", "IEIF=1"}));
  EXPECT_TRUE(T_ETHERNET_bInterfaceUp());
}

TEST_F(EthernetTask, FirstAddressBuildsTheMenusOnce) {
  // Together with CCST 3 this makes the unit count as tested, which lets it store SFEF. The next
  // test uses CCST 9 with the same flag and nothing is stored.
  H_DATABASE_bUpdateValueBoolean(FCID("SITP"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUN0"), 0x48454C4D, P_NORMAL);  // "HELM"
  H_DATABASE_bUpdateValueU32(FCID("SUN1"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUN2"), 0, P_NORMAL);
  // Marks the name as chosen by the user; otherwise the start would put the default built from the
  // serial items in its place.
  H_DATABASE_bUpdateValueBoolean(FCID("SSET"), TRUE, P_NORMAL);
  start();
  // The unit-name item is labelled with the name, loaded when the menus are registered.
  EXPECT_EQ(s_menus, (std::vector<std::string>{"unitem ", "unitem Network Source Setup", "unitem Share Waypoints",
                                               "untab Network"}))
      << "no network yet: the menus are removed";
  EXPECT_FALSE(T_ETHERNET_bLinkFound());
  s_menus.clear();
  // The second event must add nothing: the expected list holds each menu entry once.
  s_event(3);
  s_event(3);
  EXPECT_EQ(s_menus, (std::vector<std::string>{"tab Network 11", "action HELM in Network 471",
                                               "action Network Source Setup in Network 472",
                                               "selector Share Waypoints in Network 622 SEND Off=0 On=1"}));
  EXPECT_EQ(s_u32("SFEF") & 0xFF, 1u) << "a tested unit remembers the network";
  EXPECT_TRUE(T_ETHERNET_bLinkFound());
}

TEST_F(EthernetTask, NoNetworkRememberedOutsideATestedUnit) {
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 9, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SITP"), TRUE, P_NORMAL);
  start();
  // The link is known for this run even though it is not stored for the next one.
  s_event(3);
  EXPECT_EQ(s_u32("SFEF") & 0xFF, 0u) << "in-line test state";
  EXPECT_TRUE(T_ETHERNET_bLinkFound());
}

// The address is there before the start, so the menus are built without any event.
TEST_F(EthernetTask, AddressAtStartBuildsTheMenus) {
  TEST_NET_vSetAddressReady(TRUE);
  start();
  EXPECT_TRUE(T_ETHERNET_bLinkFound());
  ASSERT_EQ(s_menus.size(), 4u);
  EXPECT_EQ(s_menus[0], "tab Network 11");
}

// The default name is the date code in six places, the line in two and the serial number in four,
// padded with zeros: 86, 3 and 1234 give "000086", "03" and "1234". A field of -1 keeps its sign
// inside the width, as in "-00001". The text is then packed four characters to a word, so "8603"
// is 0x38363033.
TEST_F(EthernetTask, DefaultUnitNameFromTheSerialItems) {
  // The name's three words, first character in bits 31-24, written out by hand.
  struct CASE {
    U32 date, line, serial;
    bool userSet;
    const char* name;
    U32 words[3];
  } cases[] = {
      {86, 3, 1234, false, "000086031234", {0x30303030, 0x38363033, 0x31323334}},
      // An unserialised unit (the header defaults of a fresh unit): each field reads -1.
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false, "-00001-1-001", {0x2D303030, 0x30312D31, 0x2D303031}},
      {86, 3, 0xFFFFFFFF, false, "00008603-001", {0x30303030, 0x38363033, 0x2D303031}},
      // A date code wider than its six places pushes the rest out: 12 characters are kept.
      {1234567, 3, 1234, false, "123456703123", {0x31323334, 0x35363730, 0x33313233}},
      {86, 3, 1234, true, "BOW", {0x424F5700, 0, 0}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    H_DATABASE_vInit();
    T_ETHERNET_vReset();
    s_drain(M_ETHERNET);
    H_DATABASE_bUpdateValueU32(FCID("SEDU"), c.date, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SEIU"), c.line, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SENU"), c.serial, P_NORMAL);
    // A user's name must survive although the serial items would give a valid default. "BOW" fills
    // one word with a zero at the end, and the zero words after it add nothing.
    if (c.userSet) {
      H_DATABASE_bUpdateValueBoolean(FCID("SSET"), TRUE, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SUN0"), 0x424F5700, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SUN1"), 0, P_NORMAL);
      H_DATABASE_bUpdateValueU32(FCID("SUN2"), 0, P_NORMAL);
    }
    ASSERT_TRUE(T_ETHERNET_bStart());
    s_pump();
    char name[13];
    T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(s_u32("SUN0"), c.words[0]);
    EXPECT_EQ(s_u32("SUN1"), c.words[1]);
    EXPECT_EQ(s_u32("SUN2"), c.words[2]);
    s_shutdown();
  }
  // Stored names are read as 12 bytes and terminated, whatever the items hold.
  for (const char* id : {"SUN0", "SUN1", "SUN2"}) H_DATABASE_bUpdateValueU32(ETH_FCID(id), 0x41424344, P_NORMAL);
  char name[13];
  // Filled with letters first, so a terminator that is not written would show: the three words use
  // all 12 characters and leave no zero of their own.
  std::memset(name, 'x', sizeof name);
  T_ETHERNET_vGetUnitName(name, THIS_UNIT_NAME);
  EXPECT_STREQ(name, "ABCDABCDABCD");
  T_ETHERNET_vGetUnitName(name, 10);
  EXPECT_STREQ(name, "") << "a bad prefix index reads nothing";
}

TEST_F(EthernetTask, FactoryResetForgetsSelectionsAndTheNetwork) {
  // Each item gets a value that differs from what the reset leaves, so the checks at the end
  // cannot pass just because the start seeded it. The remembered network also makes the link count
  // as found without an address.
  H_DATABASE_bUpdateValueBoolean(FCID("SFEF"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0x123456, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("S4NS"), 77, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("SGPD"), TRUE, P_NORMAL);
  start();
  EXPECT_TRUE(T_ETHERNET_bLinkFound()) << "a remembered network at start";
  EXPECT_EQ(s_u32("SN2D"), 0x123456u);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RESET_POS;
  s_post(m);
  EXPECT_FALSE(T_ETHERNET_bLinkFound());
  EXPECT_EQ(s_u32("SFEF") & 0xFF, 0u);
  EXPECT_EQ(s_u32("SNID"), 0u);
  // 31 has its five low bits set: after the reset every kind waits for its first source again.
  EXPECT_EQ(s_u32("SSFB"), 31u);
  EXPECT_EQ(s_u32("SGPD") & 0xFF, 0u);
  for (const char* id : {"SN2D", "S0NS", "SNDI", "S1NS", "SNSI", "S2NS", "S360", "S3NS", "SNT1", "ST1D", "SNT4",
                         "ST4D", "SNGP", "SDNG"}) {
    EXPECT_EQ(s_u32(id), 0xFFFFFFFFu) << id;
  }
  for (const char* id : {"S4NS", "S5NS", "S6NS", "S7NS"}) EXPECT_EQ(s_u32(id), 0u) << id;
}

// Sources another unit offered before a factory reset come back into the emptied lists from
// the directory: discovery only reports what appears, so they would otherwise stay out until
// that unit leaves and returns, and no TEMP or GPS tab could take them.
TEST_F(EthernetTask, FactoryResetKeepsTheSourcesOtherUnitsOffer) {
  // The unit's own tail differs from the 00:00:21 of the entries below, so these come from another
  // unit.
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x12, P_NORMAL);
  ServiceDirectoryType* pDirectory = U_SERVICE_DIRECTORY_pNew();
  for (const char* entry :
       {"(service=temperatureStream),(instance=base),(unitname=BOW),(unitmodel=60),(macaddress=02:54:4c:00:00:21),"
        "(source=0)",
        "(service=gpsStream),(instance=aux),(unitname=BOW),(unitmodel=60),(macaddress=02:54:4c:00:00:21),(type=1),"
        "(fix=2)"}) {
    ASSERT_TRUE(U_SERVICE_DIRECTORY_bAddElement(pDirectory, entry));
  }
  // Set before the start and left in place over the reset, because the lists are refilled from it.
  // It is taken away again at the end so that later tests do not find these entries.
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(pDirectory);
  TEST_NET_vSetAddressReady(TRUE);
  start();
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  m->Cmd = CMD_ID_RESET_POS;
  s_post(m);
  // Each temperature list holds the peer's transducer with its own slot bits; the GPS list its
  // internal receiver, which the first-boot wait (all kinds waiting after the reset) may take.
  for (U32 tab = 4; tab <= 8; tab++) {
    // The four temperature lists carry their slot in the top two bits, so one transducer has the
    // ids 0x21, 0x40000021, 0x80000021 and 0xC0000021 in tabs 4 to 7. Tab 8 is the GPS list and
    // uses 0x01000021.
    const U32 id = tab == 8 ? 0x01000021u : 0x21u | ((tab - 4) << 30);
    const NETSOURCE_ITEM* e = T_ETHERNET_pList(tab)->pHeadItem;
    while (e != nullptr && e->id != id) e = e->pNextItem;
    ASSERT_NE(e, nullptr) << "tab " << tab;
    EXPECT_FALSE(e->bGrayed) << "tab " << tab;
    EXPECT_EQ(e->eCol3Val, tab == 8 ? 1u : 0u) << "tab " << tab;
    EXPECT_EQ(std::string(e->sourceName), "BOW") << "tab " << tab;
  }
  EXPECT_EQ(s_u32("ITMC"), 1u);
  EXPECT_TRUE(T_ETHERNET_bFirstBootActive());
  U_SERVICE_DIRECTORY_bSetGobalServiceDirectory(nullptr);
}

TEST_F(EthernetTask, LocalSonarSwitchedAtStart) {
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL);
  s_bTransducer = TRUE;
  s_u32SwitchMask = 0x5;  // 2D and SI
  // Differs from the switch results on purpose: the mask of 0x5 can then only come from the kinds
  // that switched, not from this stored value.
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0x8, P_NORMAL);
  start();
  EXPECT_EQ(T_ETHERNET_u32LocalPingMask(), 0x5u);
  s_shutdown();
  EXPECT_EQ(T_ETHERNET_pFirstBootTimer(), nullptr) << "released at shutdown";
  // SetUp runs once per test, so the second start needs the store, the task and the mailbox
  // cleared by hand.
  H_DATABASE_vInit();
  T_ETHERNET_vReset();
  s_bTransducer = FALSE;
  s_drain(M_ETHERNET);
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0x8, P_NORMAL);
  start();
  EXPECT_EQ(T_ETHERNET_u32LocalPingMask(), 0u) << "no transducer detected";
  // While the task runs, a new value of this item is taken over as the mask, even with no
  // transducer detected.
  H_DATABASE_bUpdateValueU32(FCID("ELPM"), 0x3, P_NORMAL);
  s_pump();
  EXPECT_EQ(T_ETHERNET_u32LocalPingMask(), 0x3u);
}

// A clock that moves only when the test moves it, so deadlines pass without waiting and with the
// same result on every run.
U32 s_fakeNow = 70000;
U32 s_fakeClock(void) { return s_fakeNow; }

// The first-boot timer belongs to the Ethernet task: a source added on another thread only
// arms the deadline; the task starts, stops and finally releases its own timer.
TEST_F(EthernetTask, FirstBootTimerStaysWithTheTask) {
  H_DATABASE_bUpdateValueU32(FCID("SMAC"), 0x5710E1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSFB"), 31, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SN2D"), 0, P_NORMAL);
  start();
  T_ETHERNET_vSetSourceClock(s_fakeClock);
  TIMER_INFO* timer = T_ETHERNET_pFirstBootTimer();
  ASSERT_NE(timer, nullptr);
  // Joined at once, so the add is finished before the checks and the test thread never touches the
  // lists at the same time.
  std::thread([] {
    T_ETHERNET_vAddNetSource("BOW", 94, 20, 1, 0x000B0B, SONAR_SOURCE_2D, FALSE, FALSE, "X");
  }).join();
  EXPECT_TRUE(T_ETHERNET_bFirstBootActive());
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_XDUCER_DETECT_FIRSTBOOT), -5) << "the task was told";
  T_ETHERNET_vFirstBootTick();  // what the task does on the semaphore
  EXPECT_GT(L_TIMER_GetRemaining(timer), 0u) << "the task's timer runs";
  // Moves the clock from 70000 to 72001, past the deadline armed by the add. The next tick then
  // selects the waiting source.
  s_fakeNow += 2001;
  T_ETHERNET_vFirstBootTick();
  NETSOURCE_ITEM* e = T_ETHERNET_pList(0)->pHeadItem;
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->bSelected);
  EXPECT_EQ(L_TIMER_GetRemaining(timer), 0u) << "stopped once no deadline is armed";
  EXPECT_FALSE(T_ETHERNET_bFirstBootActive());
  s_shutdown();
  EXPECT_EQ(T_ETHERNET_pFirstBootTimer(), nullptr) << "released at shutdown";
  // Removes the test's clock so that later tests do not run on its frozen time.
  T_ETHERNET_vSetSourceClock(nullptr);
}

}  // namespace
