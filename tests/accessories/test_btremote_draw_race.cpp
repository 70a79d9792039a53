// The wireless remote's screens on two threads as in the unit: the view task draws them as its
// frames do (U_VIEW_vCallDraw, under the draw lock the remote's task names at its start) while the
// remote's task takes the remote's heartbeats (the battery) and the data-box key (the page), or
// completes a pairing and takes the "Remote Syncing is Complete" box away again. And the menu
// task's "Sync New Remote" beside the remote's task taking its mail, the dongle's modes and its
// resends. Under ThreadSanitizer each pair is free of data races.
#include <gtest/gtest.h>

#include <atomic>

#include "accessories/btremote/t_btremote.h"
#include "accessories/accessories_seams.h"
#include "accessories/btremote/t_btremote_int.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea.h"
#include "support/btremote_doubles.h"
#include "support/draw_race.h"
#include "support/service_fixture.h"

namespace {

constexpr S32 DATABOX = 4;

void s_vMailbox(const char (&id)[5], U32 mbox) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), mbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

class BtRemoteDrawRace : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    COLOR_vSetStandardPalette();
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    U_VIEW_vForgetDrawLocks();
    TEST_BTREMOTE_vInstallDoubles();
    s_vMailbox("TMNU", M_MENU);
    s_vMailbox("TVUE", M_VIEWKEY);
    s_vMailbox("TKBD", M_KEYB);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 21, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_BTREMOTE_vStart();
    TEST_BTREMOTE_vDrain();
    TEST_BTREMOTE_vGeneric(BLUETOOTH_TYPE_HELLO, 0);
    TEST_BTREMOTE_vStatus("05");
    TEST_BTREMOTE_vClear();
  }
  void TearDown() override {
    TEST_BTREMOTE_vDrain();
    T_BTREMOTE_vReset();
    TEST_BTREMOTE_vRemoveDoubles();
    while (void* m = L_MBOX_Receive(M_BT_REMOTE)) H_MEMORY_vDumpMail(m);
    U_VIEW_vForgetDrawLocks();
  }
};

TEST_F(BtRemoteDrawRace, TheTaskTakesHeartbeatsAndPageKeysWhileTheViewDrawsThePage) {
  // The task names the page's lock at its start, before it writes anything the draw reads.
  ASSERT_EQ(U_VIEW_resDrawLock(T_BTREMOTE_vDrawRemoteInfoLayer), RES_BT_REMOTE);
  U32 ms = 0;
  TEST_BTREMOTE_vButton(DATABOX, 1, ms);
  TEST_BTREMOTE_vButton(DATABOX, 0, ms += 100);
  T_BTREMOTE_STATUS status;
  T_BTREMOTE_vGetStatus(&status);
  ASSERT_TRUE(status.bDataBarDisplayOn);
  WINDOW_SPECIFICATION spec{};
  const U32 draws = TEST_u32DrawRace(T_BTREMOTE_vDrawRemoteInfoLayer, spec, 10000, [&](U32 r) {
    if (r % 10 == 0) {
      TEST_BTREMOTE_vButton(DATABOX, 1, ms += 1000);  // the page turned
      TEST_BTREMOTE_vButton(DATABOX, 0, ms += 100);
    } else {
      TEST_BTREMOTE_vGeneric(BLUETOOTH_TYPE_HEARTBEAT, static_cast<U8>(r % 101));
    }
    TEST_BTREMOTE_vClear();
  });
  EXPECT_GE(draws, 20u);
  T_BTREMOTE_vGetStatus(&status);
  EXPECT_TRUE(status.bDataBarDisplayOn);
}

TEST_F(BtRemoteDrawRace, TheTaskCompletesPairingsWhileTheViewDrawsTheConfirmationBox) {
  ASSERT_EQ(U_VIEW_resDrawLock(T_BTREMOTE_vRenderMessageBox), RES_BT_REMOTE);
  WINDOW_SPECIFICATION spec{};
  U32 u32Shown = 0;
  const U32 draws = TEST_u32DrawRace(T_BTREMOTE_vRenderMessageBox, spec, 10000, [&](U32 r) {
    if (r % 2 == 0) {
      T_BTREMOTE_vSyncNewRemote();   // the instruction dialog (the menu action)
      TEST_BTREMOTE_vStatus("02");   // pairing
      TEST_BTREMOTE_vStatus("05");   // normal again: the box shows
      T_BTREMOTE_STATUS status;
      T_BTREMOTE_vGetStatus(&status);
      if (status.bSyncComplete) u32Shown++;
    } else {
      T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_CONF);  // its 2 s are over
    }
    TEST_BTREMOTE_vClear();
  });
  EXPECT_GE(draws, 20u);
  EXPECT_EQ(u32Shown, 5000u);
  T_BTREMOTE_STATUS status;
  T_BTREMOTE_vGetStatus(&status);
  EXPECT_FALSE(status.bSyncComplete);
}

// What the seams both threads call in this race see, counted without a lock of ours (relaxed
// atomics order nothing between the threads, so they hide no race): the recording doubles keep
// their lists unlocked and stay with the remote's thread.
std::atomic<U32> s_u32PairingRequests{0};
std::atomic<U32> s_u32MenusRemoved{0};
std::atomic<U32> s_u32DialogKeysTaken{0};

ERC s_ercCountRequest(MBOX mbox, void* message, PRIORITY, SEMA) {
  const auto* pRequest = static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(message);
  if (mbox == M_NMEA && pRequest->header.Cmd == CMD_ID_BLUETOOTH_REMOTE_TX &&
      pRequest->eMsgtype == BLUETOOTH_TYPE_SET_MODE && pRequest->u8Value == REMOTE_MODE_PAIRING) {
    s_u32PairingRequests.fetch_add(1, std::memory_order_relaxed);
  }
  H_MEMORY_vFree(message);
  return 0;
}

TEST_F(BtRemoteDrawRace, TheMenuTaskChoosesSyncNewRemoteWhileTheTaskTakesItsMail) {
  const ACCESSORIES_SEAMS* pDoubles = ACCESSORIES_pSeams();
  ACCESSORIES_SEAMS seams = *pDoubles;
  seams.L_MBOX_Send = s_ercCountRequest;
  seams.T_MENU_vRemoveMenus = [] { s_u32MenusRemoved.fetch_add(1, std::memory_order_relaxed); };
  seams.U_KEYBOARD_bRegisterKeys = [](MBOX, U32 u32Keys, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE,
                                      KEY_USAGE) -> BOOLEAN {
    if (u32Keys == 0xFFEE) s_u32DialogKeysTaken.fetch_add(1, std::memory_order_relaxed);
    return TRUE;
  };
  seams.U_VIEW_bRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID, LAYER_ID, U32, FOURCHARID, BOOLEAN, DB_TEXT_TABLE,
                                   DB_TEXT_TABLE, DB_TEXT_TABLE) -> BOOLEAN { return TRUE; };
  s_u32PairingRequests = 0;
  s_u32MenusRemoved = 0;
  s_u32DialogKeysTaken = 0;
  ACCESSORIES_vSetSeams(&seams);
  constexpr U32 ROUNDS = 10000;
  constexpr U32 BACKLOG = 64;  // choices the task has not taken yet, at most
  U32 u32Completed = 0;        // the remote's thread's own
  const U32 reads = TEST_u32TaskRace(
      ROUNDS,
      [&](U32 r) {
        // The menu task: the person chooses "Sync New Remote" again and again.
        EXPECT_TRUE(TEST_WaitFor("the task taking the choices", [&] {
          return r < s_u32DialogKeysTaken.load(std::memory_order_relaxed) + BACKLOG;
        }, 60000));
        T_BTREMOTE_vSyncNewRemote();
      },
      [&] {
        // The remote's task: its mail, the dongle pairing and back to normal, an unacknowledged
        // request resent, the box's 2 s over.
        TEST_BTREMOTE_vDrain();
        TEST_BTREMOTE_vStatus("02");
        TEST_BTREMOTE_vStatus("05");
        if (TEST_BTREMOTE_bCalled("Signal 100")) u32Completed++;  // the box shown, with its click
        TEST_BTREMOTE_vGeneric(BLUETOOTH_TYPE_CHECKSUM, 0x5A);
        T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);
        T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_CONF);
        TEST_BTREMOTE_vClear();
      });
  TEST_BTREMOTE_vDrain();
  ACCESSORIES_vSetSeams(pDoubles);
  EXPECT_GE(reads, 20u);
  // Every choice closed the menus once and reached the task once: the dialog's keys taken and the
  // pairing request sent (with resends of it besides); pairings went on to the box.
  EXPECT_EQ(s_u32MenusRemoved.load(), ROUNDS);
  EXPECT_EQ(s_u32DialogKeysTaken.load(), ROUNDS);
  EXPECT_GE(s_u32PairingRequests.load(), ROUNDS);
  EXPECT_GE(u32Completed, 1u);
  EXPECT_EQ(TEST_BTREMOTE_State().fatal, "");
}

}  // namespace
