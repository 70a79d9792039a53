// The view key task: first view, factory reset, View and Exit keys, the quick view menu and
// the saved view, with recording doubles of its neighbours and the real layer list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "unit/startup/t_startup.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "gfx/view/t_view_list.h"
#include "unit/display/t_viewkey.h"
#include "unit/snapshot/t_view_review.h"
#include "unit/unit_seams.h"
#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"

namespace {

// Drives the view key task by calling its message and semaphore handlers directly, with no mailbox
// or timer in between. The doubles in s_doubles turn what the task asks of its neighbours into
// text in g_calls, while signalled semaphores go to g_signals; a test then compares these lists
// and the items CVEW, SVEW and CCST in the real database. The lists are shared by the whole
// process, so SetUp clears them, and tests clear them again to look at one step alone. The two
// fatal cases end their process and therefore run in a child.
std::vector<std::string> g_calls;
std::vector<SEMA> g_signals;
// How many of the next key registrations s_register still refuses; it counts down to 0, after
// which registrations are accepted.
int g_registerRefusals = 0;
int g_sleeps = 0;

// Logs before it decides, so a refused attempt is in g_calls too. The two flags are written
// without a space: "register 6 10 3 00 3 2" is mailbox 6, keys 10, state 3, no repeat, no
// acceleration, mode 3, usage 2.
BOOLEAN s_register(MBOX mbox, U32 keys, KEY_STATE state, BOOLEAN bRepeat, BOOLEAN bAccel, CURSOR_MODE mode,
                   KEY_USAGE usage) {
  g_calls.push_back("register " + std::to_string(mbox) + " " + std::to_string(keys) + " " + std::to_string(state) +
                    " " + std::to_string(bRepeat) + std::to_string(bAccel) + " " + std::to_string(mode) + " " +
                    std::to_string(usage));
  if (g_registerRefusals > 0) {
    --g_registerRefusals;
    return FALSE;
  }
  return TRUE;
}
void s_preview(void) { g_calls.push_back("preview off"); }
void s_unselect(void) { g_calls.push_back("n2k unregister select"); }
void s_select(void) { g_calls.push_back("n2k register select"); }
void s_saveN2k(void) { g_calls.push_back("n2k save"); }
void s_hot(U32 view) { g_calls.push_back("hot " + std::to_string(view)); }
// The review view runs for real; the sonar's playback file under it is a double, so that a
// stopped playback shows as the file closed.
BOOLEAN s_openPlayback(BOOLEAN bOpen, const char*) {
  // Opening leaves no entry, so a test that starts a playback finds only its end in the log.
  if (!bOpen) g_calls.push_back("stop playback");
  return TRUE;
}
void s_chirpMenu(void) {}
void s_imagingMenu(U32) {}
// Hands the caller's own slot back as the started timer and never fires; a test plays the expiry
// itself by passing the semaphore to the handler.
TIMER_INFO* s_timerStart(TIMER_INFO* slot, U32 start, U32 recur, SEMA sema) {
  g_calls.push_back("timer start " + std::to_string(start) + " " + std::to_string(recur) + " " + std::to_string(sema));
  return slot;
}
ERC s_timerStop(TIMER_INFO*) {
  g_calls.push_back("timer stop");
  return 0;
}
// Kept apart from g_calls, so the tests check which clicks came and how many, but not their order
// among the other calls.
ERC s_signal(SEMA sema) {
  g_signals.push_back(sema);
  return 0;
}
// Returns at once; the count stands in for the time waited.
void s_sleep(U32 ms) {
  EXPECT_EQ(ms, 1u);
  ++g_sleeps;
}

// The table is constant and lives as long as the program, because UNIT_vSetSeams is given its
// address. Entries not set below stay null from the empty initialiser.
const UNIT_SEAMS s_doubles = [] {
  UNIT_SEAMS s{};
  s.U_KEYBOARD_bRegisterKeys = s_register;
  s.T_NAV_vUnRegisterSnapshotPreviewLayer = s_preview;
  s.GUI_vUnRegisterSelectViewMenu = s_unselect;
  s.GUI_vRegisterSelectViewMenu = s_select;
  s.GUI_vSaveN2KViewsVisibility = s_saveN2k;
  s.U_MENU_vActivateSpecifiedHotMenu = s_hot;
  s.L_TIMER_Start = s_timerStart;
  s.L_TIMER_Stop = s_timerStop;
  s.L_SEMA_Signal = s_signal;
  s.L_CLOCK_Sleep = s_sleep;
  s.T_MMC_bOpenPlaybackFile = s_openPlayback;
  s.S_TRANSDUCER_vUpdateChirpFreqMenu = s_chirpMenu;
  s.S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = s_imagingMenu;
  s.S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = s_imagingMenu;
  return s;
}();

void s_vDraw(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

// Every test begins with an empty database, an empty view list and a newly started task. The
// review view is reset while the doubles are installed, both in SetUp and in TearDown, so a
// playback it may close reaches s_openPlayback.
class ViewKey : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  void SetUp() override {
    H_DATABASE_vInit();
    T_VIEW_vReset();
    T_VIEWKEY_vReset();
    UNIT_vSetSeams(&s_doubles);
    T_VIEW_vReviewReset();
    g_calls.clear();
    g_signals.clear();
    g_registerRefusals = 0;
    g_sleeps = 0;
    // Comes after H_DATABASE_vInit, since an item the task publishes before that would be lost.
    T_VIEWKEY_vStart();
  }
  void TearDown() override {
    T_VIEW_vReviewReset();
    UNIT_vSetSeams(nullptr);
    T_VIEW_vReset();
  }
  // The message is taken from the H_MEMORY pools and not touched after the call: it is given away
  // to the handler, as a received mail would be.
  static void send(CMD_ID cmd) {
    auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
    message->Cmd = cmd;
    T_VIEWKEY_vHandleMessage(message);
  }
  static void key(U32 bit, KEY_STATE state) {
    auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
    message->header.Cmd = CMD_ID_KEY_CHANGE;
    message->key = bit;
    message->state = state;
    T_VIEWKEY_vHandleMessage(message);
  }
  // Enters full-window layers in the real layer list, which is what the View and Exit keys step
  // through. The numbers are layer ids and also the values CVEW takes. The message may live on the
  // stack here, unlike those given to the task.
  static void views(std::initializer_list<S32> layers) {
    for (S32 layer : layers) {
      MSG_REGISTER_LAYER message{};
      message.layer = static_cast<LAYER_ID>(layer);
      message.where_used = USED_BY_NONE;
      message.pDrawFunction = s_vDraw;
      message.bDisplay = TRUE;
      message.eLocation = SPLIT_FULL_WINDOW;
      T_VIEW_bHandleRegisterLayer(&message);
    }
  }
  // The array reference admits only literals of four letters plus the closing zero. A result of
  // -99 means the fetch wrote nothing, as for an absent item.
  static S32 item(const char (&id)[5]) {
    S32 value = -99;
    H_DATABASE_bFetchS32(FCID(id), &value, nullptr, nullptr);
    return value;
  }
  // CCST is an unsigned item and needs its own fetch; 99 means that nothing was fetched.
  static S32 state(void) {
    U32 value = 99;
    H_DATABASE_bFetchU32(FCID("CCST"), &value, nullptr, nullptr);
    return static_cast<S32>(value);
  }
  // Compares whole entries, so the arguments in the text have to match as well.
  static int count(const std::string& call) {
    int n = 0;
    for (const auto& c : g_calls) n += c == call ? 1 : 0;
    return n;
  }
};

TEST_F(ViewKey, PublishesItsMailbox) {
  U32 mailbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TVKY"), &mailbox, nullptr, nullptr));
  // The key registration carries the same number, "register 6 ...", so key changes are requested
  // for the mailbox published here.
  EXPECT_EQ(mailbox, 6u);
}

TEST_F(ViewKey, FirstRunChoosesTheFirstView) {
  struct CASE {
    S32 state;  // -1: "CCST" absent
    S32 saved;  // -1: "SVEW" absent
    S32 before;
    S32 expected;
  };
  // The saved view counts only in normal run and simulation, giving 40. Point of sale, a missing
  // saved view and a missing state all lead to the default view 53, and the two service states
  // leave the 20 alone.
  const std::vector<CASE> cases = {
      {STATE_NORMAL_RUN, 40, 20, 40},    {STATE_SIMULATION, 40, 20, 40}, {STATE_POINT_OF_SALE, 40, 20, 53},
      {STATE_NORMAL_RUN, -1, 20, 53},    {-1, 40, 20, 53},               {STATE_DIAGNOSTIC, 40, 20, 20},
      {STATE_INLINE_TEST, 40, 20, 20},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " saved " + std::to_string(c.saved));
    H_DATABASE_vInit();
    T_VIEWKEY_vReset();
    T_VIEWKEY_vStart();
    // The database reset does not reach the wait kept by the view module. Without this call the 53
    // awaited in the fifth case would still be there in the sixth, which expects no wait.
    T_VIEW_vEndStartViewWait();
    g_calls.clear();
    if (c.state >= 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), static_cast<U32>(c.state), P_NORMAL);
    if (c.saved >= 0) H_DATABASE_bUpdateValueS32(FCID("SVEW"), c.saved, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.before, P_NORMAL);
    send(CMD_ID_RUN_SYSTEM);
    EXPECT_EQ(item("CVEW"), c.expected);
    // The view chosen (saved or the default one) is awaited until its owner registers it; the
    // service states choose none.
    EXPECT_EQ(T_VIEW_eAwaitedStartView(), c.expected == c.before ? NO_VIEW_PRIORITY : c.expected);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "register 6 10 3 00 3 2");
    // Only the first run does this.
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 77, P_NORMAL);
    // 77 occurs nowhere in the table, so finding it afterwards shows that the second message chose
    // no view; the single log entry shows that the keys were not registered again either.
    send(CMD_ID_RUN_SYSTEM);
    EXPECT_EQ(item("CVEW"), 77);
    EXPECT_EQ(g_calls.size(), 1u);
  }
}

TEST_F(ViewKey, KeyRegistrationIsRetriedEveryMillisecondUntilAccepted) {
  // Four refusals and one acceptance make five registrations, with one sleep after each refusal.
  g_registerRefusals = 4;
  send(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(g_calls.size(), 5u);
  EXPECT_EQ(g_sleeps, 4);
}

TEST_F(ViewKey, FactoryResetReturnsToTheDefaultViewExceptInTheInlineTest) {
  // A missing state (-1) is treated like normal run: 40 becomes 53. Only the inline test keeps its
  // 40.
  for (S32 state : {-1, static_cast<S32>(STATE_NORMAL_RUN), static_cast<S32>(STATE_INLINE_TEST)}) {
    H_DATABASE_vInit();
    if (state >= 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), static_cast<U32>(state), P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, P_NORMAL);
    send(CMD_ID_RESET_POS);
    EXPECT_EQ(item("CVEW"), state == STATE_INLINE_TEST ? 40 : 53) << state;
  }
}

TEST_F(ViewKey, ViewReleaseStepsToTheNextViewWrappingAtTheEnd) {
  views({20, 40, 53});
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 53, P_NORMAL);
  // The result is dropped: the call uses up a mark left from before, so that the TRUE expected at
  // the end stems from the key.
  T_VIEW_bViewUpdateCancelled();
  key(KEY_BIT_VIEW, KEY_DOWN);
  // The press itself makes no other recorded call: it starts a timer of 1000 without recurrence,
  // on semaphore 273.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"timer start 1000 0 273"}));
  g_calls.clear();
  T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
  key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(item("CVEW"), 20);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"timer stop", "preview off"}));
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS) << "the full image's page was given back";
  // The signals were not cleared after the press, so this one click covers press and release
  // together.
  EXPECT_EQ(g_signals, (std::vector<SEMA>{SEMA_KEYCLICK_GOOD}));
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  EXPECT_TRUE(T_VIEW_bViewChangedWhileRendering());
}

TEST_F(ViewKey, AViewChosenByKeyEndsTheWaitForTheSavedView) {
  views({20, 40});
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  // Four ways of leaving the start view: View released, Exit pressed, the quick menu and the
  // factory reset. The third needs its press first, because the semaphore does nothing for a key
  // that is not down.
  const std::vector<std::function<void()>> choices = {
      [] { key(KEY_BIT_VIEW, KEY_UP); },
      [] { key(KEY_BIT_EXIT, KEY_DOWN); },
      [] {
        key(KEY_BIT_VIEW, KEY_DOWN);
        T_VIEWKEY_vHandleSemaphore(SEMA_TIMER_QUICK_VIEW);
      },
      [] { send(CMD_ID_RESET_POS); },
  };
  for (size_t i = 0; i < choices.size(); ++i) {
    SCOPED_TRACE(i);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 20, P_NORMAL);
    // 57 is not among the registered views 20 and 40, so the wait cannot end by a registration,
    // only by the choice under test.
    T_VIEW_vAwaitStartView(static_cast<LAYER_ID>(57));
    choices[i]();
    EXPECT_EQ(T_VIEW_eAwaitedStartView(), NO_VIEW_PRIORITY);
  }
}

TEST_F(ViewKey, HoldingViewOpensTheQuickMenuAndTheReleaseStillSteps) {
  views({20, 40});
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 20, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  key(KEY_BIT_VIEW, KEY_DOWN);
  g_calls.clear();
  T_VIEWKEY_vHandleSemaphore(SEMA_TIMER_QUICK_VIEW);
  // The order is part of the check: the select menu is unregistered and registered anew before hot
  // menu 351 opens, and the timer is stopped last.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"n2k unregister select", "n2k register select", "hot 351", "timer stop"}));
  EXPECT_EQ(g_signals, (std::vector<SEMA>{SEMA_KEYCLICK_GOOD}));
  key(KEY_BIT_VIEW, KEY_UP);
  EXPECT_EQ(item("CVEW"), 40);
}

TEST_F(ViewKey, QuickMenuNeedsTheKeyDownAndInPointOfSaleTheKeyClickItem) {
  struct CASE {
    U32 state;
    S32 ckck;  // -1 absent
    bool down;
    bool opens;
  };
  // In point of sale CKCK must be true, and a missing item counts as false. Simulation opens the
  // menu even with CKCK at 0, and the last case fails only because the key is up.
  const std::vector<CASE> cases = {{STATE_POINT_OF_SALE, 0, true, false},
                                   {STATE_POINT_OF_SALE, -1, true, false},
                                   {STATE_POINT_OF_SALE, 1, true, true},
                                   {STATE_SIMULATION, 0, true, true},
                                   {STATE_NORMAL_RUN, 1, false, false}};
  for (const CASE& c : cases) {
    H_DATABASE_vInit();
    // Forgets the key held in the case before. The fourth case leaves View down, and the fifth
    // would otherwise open the menu.
    T_VIEWKEY_vReset();
    H_DATABASE_bUpdateValueU32(FCID("CCST"), c.state, P_NORMAL);
    if (c.ckck >= 0) H_DATABASE_bUpdateValueBoolean(FCID("CKCK"), static_cast<BOOLEAN>(c.ckck), P_NORMAL);
    if (c.down) key(KEY_BIT_VIEW, KEY_DOWN);
    g_calls.clear();
    T_VIEWKEY_vHandleSemaphore(SEMA_TIMER_QUICK_VIEW);
    EXPECT_EQ(count("hot 351"), c.opens ? 1 : 0) << c.state << " " << c.ckck;
    // The timer is stopped whether or not the menu opened.
    EXPECT_EQ(count("timer stop"), 1);
  }
}

TEST_F(ViewKey, ExitStepsBackAndOtherKeysClickBad) {
  views({20, 40, 53});
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, P_NORMAL);
  int released = 0;
  T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
  // Exit acts on the press, View on the release. From 40 it steps down to 20, and from the first
  // view it wraps to the last, 53.
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(item("CVEW"), 20);
  released += T_VIEW_eGetSRViewState() == SR_VIEW_THUMBNAILS ? 1 : 0;
  T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
  key(KEY_BIT_EXIT, KEY_DOWN);
  EXPECT_EQ(item("CVEW"), 53);
  released += T_VIEW_eGetSRViewState() == SR_VIEW_THUMBNAILS ? 1 : 0;
  T_VIEW_vSetSRViewState(SR_VIEW_FULLIMAGE);
  key(KEY_BIT_EXIT, KEY_UP);
  EXPECT_EQ(item("CVEW"), 53);
  EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_FULLIMAGE) << "a released Exit changes nothing";
  EXPECT_EQ(released, 2);
  g_signals.clear();
  key(KEY_BIT_MENU, KEY_DOWN);
  key(KEY_BIT_MARK, KEY_CHANGE);
  key(KEY_BIT_MENU, KEY_UP);
  // Three key messages give two clicks: a press and a change are refused aloud, a release stays
  // silent.
  EXPECT_EQ(g_signals, (std::vector<SEMA>{SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_BAD}));
}

TEST_F(ViewKey, ShutdownSavesTheViewInTheRunningStates) {
  struct CASE {
    S32 state;
    S32 view;
    S32 expected;
    bool stop;
  };
  const std::vector<CASE> cases = {
      {STATE_NORMAL_RUN, 40, 40, false}, {STATE_SIMULATION, 41, 41, false},
      // Playback shows view 53; stopped, the unit shows the review view, which is saved.
      {STATE_PLAYBACK, 53, CAPTURE_REVIEW_VIEW_PRIORITY, true},
      {STATE_DIAGNOSTIC, 40, 7, false},  {STATE_NORMAL_RUN, -2, 7, false},  {-1, 40, 7, false},
  };
  for (const CASE& c : cases) {
    T_VIEW_vReviewReset();
    H_DATABASE_vInit();
    // 7 marks an untouched item: where the table expects 7, the shutdown saved no view. This holds
    // for diagnostic, for a missing state and for the negative view -2.
    H_DATABASE_bUpdateValueS32(FCID("SVEW"), 7, P_NORMAL);
    if (c.stop) {
      // A recording plays in the review view: the review view itself sets the playback state
      // and shows the playback view.
      H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
      T_VIEW_vSetSRViewState(SR_VIEW_PLAYBACK);
      // Stops here if the review view did not bring about the playback itself, since the checks
      // after the shutdown would then mean nothing.
      ASSERT_EQ(state(), c.state);
      ASSERT_EQ(item("CVEW"), c.view);
    } else {
      if (c.state >= 0) H_DATABASE_bUpdateValueU32(FCID("CCST"), static_cast<U32>(c.state), P_NORMAL);
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
    }
    g_calls.clear();
    send(CMD_ID_SHUTDOWN);
    EXPECT_EQ(item("SVEW"), c.expected) << c.state << " " << c.view;
    EXPECT_EQ(count("stop playback"), c.stop ? 1 : 0);
    if (c.stop) {
      // Playback stopped: back to the thumbnails of the review view, in the state before it.
      EXPECT_EQ(T_VIEW_eGetSRViewState(), SR_VIEW_THUMBNAILS);
      EXPECT_EQ(state(), STATE_NORMAL_RUN);
    }
    while (void* m = L_MBOX_Receive(M_MENU)) H_MEMORY_vDumpMail(m);  // the stopped playback's Exit key
    // Holds in all the cases, including those where no view is saved.
    EXPECT_EQ(count("n2k save"), 1);
  }
}

// The DISABLED_ prefix keeps this out of a normal run; MissingOrInvalidCurrentViewIsFatal starts
// it by name in a child process. CVEW is never written, so the Exit key has no view to step from.
TEST(ViewKeyFatal, DISABLED_ExitWithoutCurrentView) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  T_VIEWKEY_vStart();
  auto* message = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_KEY_CHANGE)));
  message->header.Cmd = CMD_ID_KEY_CHANGE;
  message->key = KEY_BIT_EXIT;
  message->state = KEY_DOWN;
  T_VIEWKEY_vHandleMessage(message);
  // Reached only if the handler returns. Status 0 then fails the parent's check for 10.
  _exit(0);
}

TEST(ViewKeyFatal, DISABLED_ShutdownWithInvalidCurrentView) {
  TEST_vServiceInit();
  H_DATABASE_vInit();
  T_VIEWKEY_vStart();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  // Here CVEW exists but is made invalid by the next call, which gives a different fatal text from
  // that of a missing item.
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), 40, P_NORMAL, D_UNKNOWN, nullptr, 0);
  H_DATABASE_vSendAllInvalidData();
  auto* message = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  message->Cmd = CMD_ID_SHUTDOWN;
  T_VIEWKEY_vHandleMessage(message);
  _exit(0);
}

TEST(ViewKeyFatal, MissingOrInvalidCurrentViewIsFatal) {
  struct CASE {
    const char* test;
    const char* text;
  };
  for (const CASE& c : {CASE{"ViewKeyFatal.DISABLED_ExitWithoutCurrentView", "T_VIEW, no CVEW item"},
                        CASE{"ViewKeyFatal.DISABLED_ShutdownWithInvalidCurrentView", "T_VIEW, CVEW invalid"}}) {
    const ChildResult r = TEST_RunSelfTest(c.test);
    // 10 tells the fatal end from the 0 of _exit and from the 1 with which a failed gtest run
    // ends.
    EXPECT_EQ(r.status, 10) << r.out << r.err;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
  }
}

}  // namespace
