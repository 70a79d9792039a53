// The view task: its start, its mailbox commands, the change notices it follows and the
// status banner.
#include "gfx/view/t_view.h"
#include "unit/snapshot/t_view_snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "unit/startup/t_startup.h"
#include "unit/unit_seams.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"

namespace {

// Only entry 0 of each table has a text; the initialiser leaves any further language entries null.
// The three texts differ so that a banner test can tell which of them was picked for a state.
const char* const s_simText[DB_LANGUAGE_COUNT] = {"Chart Simulation"};
const char* const s_playText[DB_LANGUAGE_COUNT] = {"Chart Playback"};
const char* const s_posText[DB_LANGUAGE_COUNT] = {"Chart Demo"};
void s_vDrawView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

// Drives the view task by hand: a test hands a message to the task's handler, serves the mailbox,
// and then looks at the store's items, the semaphores, the layer list or the calls recorded by the
// view doubles. Banner time is driven by hand as well, since tick() passes the timer semaphore to
// the handler directly.
class ViewTask : public testing::Test {
 protected:
  // The store is set up before the start because T_VIEW_vStart creates its items there. The
  // doubles and the fresh display are in place before the start too, and the drain keeps leftovers
  // of an earlier test from being taken for results of this one.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    TEST_vFreshDisplay();
    drain();
    T_VIEW_vStart();
  }
  // The doubles are removed last, so the reset still runs against them.
  void TearDown() override {
    drain();
    T_VIEW_vReset();
    TEST_vRemoveViewDoubles();
  }
  static void drain() {
    while (void* message = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(message);
    // Puts both semaphores back to pending, so a later signalled() reports only what the test
    // itself caused.
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  }
  // Posts a notice as the data store would and lets the task handle its mailbox.
  static void notice(const char* id, U32 value) {
    // The zeroed allocation leaves the fields not set below at 0. The message is handed over with
    // T_VIEW_vHandleMessage; the test neither frees nor reads it afterwards.
    auto* message = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    message->Header.Cmd = CMD_ID_NEW_DATA;
    message->FourCharId = FCID_of(id);
    // The value travels in the message only; the store's item is not written here. Tests that need
    // the item itself changed call H_DATABASE directly.
    message->dbValue = DB_VALUE_U32(value);
    message->bValid = TRUE;
    T_VIEW_vHandleMessage(message);
    // Handles any mail that the handling above put in the mailbox, before the test checks results.
    T_VIEW_vServeMailbox();
  }
  static void command(CMD_ID cmd) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    message->Cmd = cmd;
    T_VIEW_vHandleMessage(message);
    T_VIEW_vServeMailbox();
  }
  // Packs the first character into the lowest byte: "CVEW" (43 56 45 57 hex) becomes 0x57455643.
  // The cast to U8 comes first so that a character with its top bit set is not sign-extended over
  // the others. The id needs at least four characters.
  static FOURCHARID FCID_of(const char* id) {
    return static_cast<FOURCHARID>(static_cast<U8>(id[0])) | static_cast<FOURCHARID>(static_cast<U8>(id[1])) << 8 |
           static_cast<FOURCHARID>(static_cast<U8>(id[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(id[3])) << 24;
  }
  static S32 item(const char* id) {
    // The fetch's result is ignored; 12345 is a value no test expects, so an item that yields
    // nothing fails the comparison.
    S32 value = 12345;
    H_DATABASE_bFetchS32(FCID_of(id), &value, nullptr, nullptr);
    return value;
  }
  // Waits one tick at most, so a semaphore that was not posted gives false instead of blocking the
  // test.
  static bool signalled(SEMA sema) { return L_SEMA_WaitTicks(sema, 1) == 0; }
  static void registerView(S32 layer, FOURCHARID display = 0) {
    // The playback, simulation and demo texts have the same type, so the compiler would not notice
    // them swapped; the banner tests would. A display id names the item that shows or hides the
    // view.
    U_VIEW_bRegisterLayer(s_vDrawView, static_cast<LAYER_ID>(layer), USED_BY_NONE, 0, display, TRUE, s_playText,
                          s_simText, s_posText);
    T_VIEW_vServeMailbox();
  }
  static bool bannerRegistered() { return T_VIEW_bIsLayerActive(SIMULATION_MESSAGE_LAYER) == TRUE; }
  // The banner's text as drawn now, "" for none.
  static std::string bannerText() {
    // Old entries are cleared first, so the last dialog can only come from the drawing below. The
    // draw function gets no bitmap: the text is taken from the doubles' record, not from pixels.
    TEST_ViewRecord().dialogs.clear();
    for (LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr; p = p->next)
      if (p->layer == SIMULATION_MESSAGE_LAYER) p->pDrawFunction(nullptr, T_VIEW_pWindowSpec());
    return TEST_ViewRecord().dialogs.empty() ? "" : TEST_ViewRecord().dialogs.back();
  }
  // Stands for one expiry of the banner timer, which is one second of its recurring 1000 period.
  static void tick() { T_VIEW_vHandleSemaphore(SEMA_TIMER_SIM_MSG); T_VIEW_vServeMailbox(); }
  // Simulation with the current view 20 registered.
  void simulation() {
    // The view comes first because the banner shows the text registered with the current view; the
    // state notice then brings the banner up.
    registerView(20);
    notice("CVEW", 20);
    notice("CCST", STATE_SIMULATION);
  }
};

TEST_F(ViewTask, StartCreatesItsItems) {
  // Nothing has been sent since SetUp, so these are pure start values. The -2 goes with
  // NO_VIEW_PRIORITY below, and the 3 in "CVAS" with the right window.
  EXPECT_EQ(item("CVEW"), -2);
  EXPECT_EQ(item("CVAS"), 3);
  EXPECT_EQ(item("CSRE"), 0);
  EXPECT_EQ(item("CPSP"), 13);
  EXPECT_EQ(item("CPSM"), 6);
  EXPECT_EQ(item("TVUE"), 5);
  EXPECT_EQ(U_VIEW_eCurrentView(), NO_VIEW_PRIORITY);
  EXPECT_EQ(U_VIEW_eCurrentSplit(), SPLIT_RIGHT_WINDOW);
}

TEST_F(ViewTask, StartLogsItsThread) {
  LogCapture log;
  // SetUp has already started the task once, so the store is set up again before the second start.
  H_DATABASE_vInit();
  T_VIEW_vStart();
  EXPECT_EQ(log.count("T_VIEW_vMain: LWP ID "), 1u);
}

TEST_F(ViewTask, RefusedMailboxItemIsFatal) {
  // The refusal ends the process with status 10, so it runs in a child to keep the test program
  // alive. "TVUE" is entered as a mailbox item before the start to provoke it.
  const ChildResult result = TEST_RunInChild([] {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), 77, 0, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    T_VIEW_vStart();
  });
  EXPECT_EQ(result.status, 10);
  EXPECT_NE((result.out + result.err).find("Somebody else registered the View Task Maibox"), std::string::npos);
}

TEST_F(ViewTask, SetViewWritesTheViewAndTheNextFrameMovesOn) {
  const char* const name[DB_LANGUAGE_COUNT] = {"Hidden View"};
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVHH"), FALSE, 2, D_UNKNOWN, name, DB_NEVER_EXPIRES);
  registerView(20);
  registerView(40, FCID("SVHH"));
  auto* message = static_cast<MSG_LAYER_FROM_HOT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_LAYER_FROM_HOT)));
  message->header.Cmd = CMD_ID_SET_VIEW;
  message->layer = static_cast<LAYER_ID>(40);
  LogCapture log;
  // The mailbox is deliberately not served here, so the checks below see what the command alone
  // did: it wrote the item and cancelled the update. The notice that follows makes 40 the current
  // layer.
  T_VIEW_vHandleMessage(message);
  EXPECT_EQ(item("CVEW"), 40);
  EXPECT_EQ(log.count("update CVEW to 40"), 1u);
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  notice("CVEW", 40);
  EXPECT_EQ(T_VIEW_pWindowSpec()->currentLayer, 40);
  EXPECT_EQ(T_VIEW_eExpeditedViewUpdateState(), EVU_REQUESTED);
  T_VIEW_vHandleViewUpdateRequest();  // the hidden view is not drawn; the view moves on
  EXPECT_EQ(item("CVEW"), 20);
}

TEST_F(ViewTask, KeysOtherThanMarkSoft1AndCursorClickBad) {
  // Mark goes on to the navigation task's mark handling; here a recorder takes it.
  static int s_nMarks;
  // The counter is static so that the lambda, which captures nothing, can reach it; it is
  // therefore zeroed for each run.
  s_nMarks = 0;
  static UNIT_SEAMS s_seams;
  s_seams = UNIT_SEAMS{};
  s_seams.T_NAV_vHandleMarkKey = [] { s_nMarks++; };
  UNIT_vSetSeams(&s_seams);
  struct Case {
    U32 key;
    bool bad;
  } cases[] = {{0x80, false}, {0x10, false}, {0x2, true}, {0x20, true},
               // Soft key 1 takes a snapshot only while "SCSC" is on; it is off here.
               {0x800, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    message->header.Cmd = CMD_ID_KEY_CHANGE;
    message->key = c.key;
    message->state = KEY_DOWN;
    T_VIEW_vHandleMessage(message);
    EXPECT_EQ(signalled(SEMA_KEYCLICK_BAD), c.bad);
    EXPECT_TRUE(signalled(SEMA_VIEW_UPDATE));
  }
  // The loop uses EXPECT, not ASSERT, so a failed case still gets here and the recorder does not
  // stay installed for later tests.
  UNIT_vSetSeams(nullptr);
  EXPECT_EQ(s_nMarks, 1);
}

TEST_F(ViewTask, ReviewViewTakesTheCursorKey) {
  // The second, equal notice must not claim the key again: the whole record is compared and holds
  // one call. Likewise, going on from 20 to 30 does not release it twice.
  notice("CVEW", 155);
  notice("CVEW", 155);
  EXPECT_EQ(TEST_ViewRecord().calls, (std::vector<std::string>{"keys 5 16 2 1 0 1 3"}));
  notice("CVEW", 20);
  notice("CVEW", 30);
  EXPECT_EQ(TEST_ViewRecord().count("unkeys 5 16"), 1);
}

TEST_F(ViewTask, GatewayMenusFollowChangesOnly) {
  notice("SNID", 0);
  EXPECT_EQ(TEST_ViewRecord().count("gui "), 0);
  notice("SNID", 1);
  notice("SNID", 1);
  EXPECT_EQ(TEST_ViewRecord().calls, (std::vector<std::string>{"gui gateway on", "gui units on"}));
  notice("SNID", 0);
  EXPECT_EQ(TEST_ViewRecord().count("gui gateway off"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("gui units off"), 1);
}

TEST_F(ViewTask, ActivePaneAndDataBoxNotices) {
  notice("CVAS", 2);
  EXPECT_EQ(T_VIEW_pWindowSpec()->activeWindow, SPLIT_LEFT_WINDOW);
  EXPECT_TRUE(signalled(SEMA_VIEW_UPDATE));
  // The origin is set before the notice that makes the task take it up. Of the 1024 columns 864
  // remain to its right; 50 percent is 432, so the left pane's figure is 160 + 432 - 2 = 590.
  TEST_ViewRecord().u32XOrigin = 160;
  notice("SDBO", DATA_BOXES_ON);
  EXPECT_EQ(T_VIEW_s32SplitViewClipLeft(1024, 50, SPLIT_LEFT_WINDOW), 160);
  EXPECT_EQ(T_VIEW_s32SplitViewLeftWidth(1024, 50), 160 + 432 - 2);
}

TEST_F(ViewTask, FactoryDefaults) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVAA"), FALSE, 2, D_UNKNOWN, s_simText, DB_NEVER_EXPIRES);
  registerView(20, FCID("SVAA"));  // default TRUE
  H_DATABASE_bUpdateEverythingU32(FCID("SCSC"), 2, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FCID("CCST"), STATE_INLINE_TEST, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  command(CMD_ID_RESET_POS);
  EXPECT_EQ(item("SCSC"), 0);
  EXPECT_EQ(item("SVCR"), 1);
  EXPECT_EQ(item("SVAA"), 0);  // not during the in-line test
  // The first reset left "SVAA" at 0 because of the in-line test; with the state changed, the same
  // command restores its default of 1. The slots are reset both times.
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  command(CMD_ID_RESET_POS);
  EXPECT_EQ(item("SVAA"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("gui slots default"), 2);
}

TEST_F(ViewTask, RunSystemTwiceRepeatsNeitherMenuNorReviewView) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  command(CMD_ID_RUN_SYSTEM);
  command(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(TEST_ViewRecord().count("main Setup /Simulation Playback Messages 219 SMSG Off,On 0,1 1"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("main Accessories Screen Snapshot Waypoint 762 SCSC Off,On 0,2 1"), 2);
  EXPECT_EQ(TEST_ViewRecord().count("main Views Snapshot and Recording View 155 SVCR Hidden,Visible 0,1 1"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("evivere 155 1"), 2);
  EXPECT_EQ(TEST_ViewRecord().count("gui runstart"), 1);
  EXPECT_EQ(item("SMSG"), 1);
  EXPECT_EQ(item("SCSC"), 0);
  EXPECT_EQ(item("SVCR"), 1);
  int reviewItems = 0;
  // Items are linked by next, and further ones hang below each by pSplit. Both links are followed,
  // since a second review item under another view would otherwise go uncounted.
  for (LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr; p = p->next)
    for (LAYER_ITEM* q = p; q != nullptr; q = q->pSplit) reviewItems += q->layer == 155 ? 1 : 0;
  EXPECT_EQ(reviewItems, 1);
}

TEST_F(ViewTask, MessagesOfUnknownCommandAreDisposed) {
  auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, 64));
  message->Cmd = CMD_ID_PLAY_TONE;
  T_VIEW_vHandleMessage(message);  // freed: a leak would fail under the address sanitizer
  SUCCEED();
}

TEST_F(ViewTask, SimulationBannerShows3sAndHides8s) {
  simulation();
  ASSERT_TRUE(bannerRegistered());
  EXPECT_EQ(bannerText(), "Chart Simulation");
  ASSERT_FALSE(TEST_ViewRecord().timers.empty());
  EXPECT_EQ(TEST_ViewRecord().timers.back().u32Start, 1000u);
  EXPECT_EQ(TEST_ViewRecord().timers.back().u32Recur, 1000u);
  EXPECT_EQ(TEST_ViewRecord().timers.back().sema, SEMA_TIMER_SIM_MSG);
  std::string phases;
  // The first visible second passes before the first tick, so ticks 1 and 2 complete the three.
  // Ticks 3 to 10 are hidden, 11 to 13 visible, 14 to 21 hidden, and 22 begins the next visible
  // phase.
  for (int second = 1; second <= 22; ++second) {
    tick();
    phases += T_VIEW_bBannerVisible() ? 'V' : '-';
  }
  EXPECT_EQ(phases, "VV--------VVV--------V");
  EXPECT_EQ(bannerText(), "Chart Simulation");
  tick();
  tick();
  EXPECT_EQ(bannerText(), "Chart Simulation");  // still its third second
  tick();
  EXPECT_EQ(bannerText(), "");  // the hidden phase draws nothing
}

TEST_F(ViewTask, BannerTextsByState) {
  registerView(20);
  notice("CVEW", 20);
  notice("CCST", STATE_PLAYBACK);
  // Only the item changes and no notice is sent, so the text has to follow the item when the
  // banner is drawn. The values 6, 15 and 16 read as paused, 1 as playing.
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 6, 2);
  EXPECT_EQ(bannerText(), "Playback Paused");
  for (U32 paused : {15u, 16u}) {
    H_DATABASE_bUpdateValueU32(FCID("CPSP"), paused, 2);
    EXPECT_EQ(bannerText(), "Playback Paused");
  }
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), 1, 2);
  EXPECT_EQ(bannerText(), "Chart Playback");
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_FALSE(bannerRegistered());
  notice("CCST", STATE_POINT_OF_SALE);
  EXPECT_EQ(bannerText(), "Chart Demo");
  H_DATABASE_bUpdateEverythingBoolean(FCID("CDSM"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  EXPECT_EQ(bannerText(), "");
}

TEST_F(ViewTask, RecordingBannerReplacesAndReturnsTheModeBanner) {
  simulation();
  notice("CSRE", 1);
  EXPECT_EQ(bannerText(), "Recording");
  std::string phases;
  // Recording blinks faster, two seconds shown and three hidden. The notice starts the first shown
  // second, so tick 1 is the second one, ticks 2 to 4 are hidden and 5 and 6 shown.
  for (int second = 1; second <= 10; ++second) {
    tick();
    phases += T_VIEW_bBannerVisible() ? 'V' : '-';
  }
  EXPECT_EQ(phases, "V---VV---V");
  notice("CSRE", 0);
  EXPECT_EQ(bannerText(), "Chart Simulation");
}

TEST_F(ViewTask, SonarAndTrackRecordingsAlternate) {
  simulation();
  notice("CSRE", 1);
  notice("IPRA", 1);
  std::vector<std::string> shown;
  for (int second = 1; second <= 20; ++second) {
    const bool before = T_VIEW_bBannerVisible();
    tick();
    // Notes the text only when a tick turns the banner from hidden to visible, so each entry is
    // one new appearance. The text already showing before the loop is not noted.
    if (!before && T_VIEW_bBannerVisible()) shown.push_back(bannerText());
  }
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown[0], "TRACK 7");
  EXPECT_EQ(shown[1], "Recording");
  EXPECT_EQ(shown[2], "TRACK 7");
}

// The banner's text is known through both phases of its blinking (the readouts and labels that
// stand clear of its box keep their place), is the text drawn in the visible phase, follows the
// recording banner and its return, and is none without a banner.
TEST_F(ViewTask, BannerTextIsKnownThroughBothPhases) {
  // Starts as "x" so that the empty string below proves the call clears the buffer even when it
  // returns FALSE.
  char text[64] = "x";
  EXPECT_FALSE(T_VIEW_bBannerText(text, sizeof text));
  EXPECT_STREQ(text, "");
  simulation();
  int shown = 0, hidden = 0;
  for (int second = 1; second <= 12; ++second) {
    tick();
    ASSERT_TRUE(T_VIEW_bBannerText(text, sizeof text)) << second;
    EXPECT_STREQ(text, "Chart Simulation") << second;
    if (T_VIEW_bBannerVisible()) {
      shown++;
      EXPECT_EQ(bannerText(), text) << second;
    } else {
      hidden++;
      EXPECT_EQ(bannerText(), "") << second;
    }
  }
  // Guards against a loop that saw one phase only. By the 3 and 8 second rhythm, 4 of the 12 ticks
  // are visible and 8 hidden.
  EXPECT_GT(shown, 0);
  EXPECT_GT(hidden, 0);
  // Room for five characters and the terminator, so "Chart Simulation" is cut to "Chart" and the
  // call still succeeds.
  char small[6];
  ASSERT_TRUE(T_VIEW_bBannerText(small, sizeof small));
  EXPECT_STREQ(small, "Chart");
  notice("CSRE", 1);
  ASSERT_TRUE(T_VIEW_bBannerText(text, sizeof text));
  EXPECT_STREQ(text, "Recording");
  notice("CSRE", 0);
  ASSERT_TRUE(T_VIEW_bBannerText(text, sizeof text));
  EXPECT_STREQ(text, "Chart Simulation");
  notice("SMSG", 0);
  EXPECT_FALSE(T_VIEW_bBannerText(text, sizeof text));
  notice("SMSG", 1);
  notice("CCST", STATE_NORMAL_RUN);
  EXPECT_FALSE(T_VIEW_bBannerText(text, sizeof text));
  EXPECT_STREQ(text, "");
}

TEST_F(ViewTask, SimMessagesOffStopsTheBanner) {
  simulation();
  ASSERT_TRUE(bannerRegistered());
  notice("SMSG", 0);
  EXPECT_FALSE(bannerRegistered());
  EXPECT_FALSE(T_VIEW_bBannerVisible());
  // No new "CCST" notice is sent, so the task must have kept the simulation state while the
  // messages were off.
  notice("SMSG", 1);
  EXPECT_TRUE(bannerRegistered());
}

}  // namespace
