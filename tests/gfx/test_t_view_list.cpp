// The layer list: registration order, the duplicate rule and split partners, removal, the
// display and split-control items, and the choice of the view.
#include "gfx/view/t_view_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "gfx/view/t_view.h"
#include "gfx/view/t_view_frame.h"
#include "support/log_capture.h"
#include "support/service_fixture.h"
#include "support/view_doubles.h"

namespace {

void s_vDrawA(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
void s_vDrawB(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

const char* const s_chart[DB_LANGUAGE_COUNT] = {"Chart"};

class ViewList : public testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    T_VIEW_vReset();
    TEST_vInstallViewDoubles();
    while (void* message = L_MBOX_Receive(M_VIEW)) H_MEMORY_vDumpMail(message);
  }
  void TearDown() override {
    T_VIEW_vReset();
    TEST_vRemoveViewDoubles();
  }

  // Registers through the view task's handler, as the message would.
  static BOOLEAN reg(LAYER_ID layer, SPLIT_WINDOW_TYPE pane = SPLIT_FULL_WINDOW, FOURCHARID split = 0,
                     LAYER_ID whereUsed = USED_BY_NONE, FOURCHARID display = 0, BOOLEAN bDefault = TRUE,
                     DRAW_FUNCTION* draw = s_vDrawA, BOOLEAN bStacked = FALSE) {
    MSG_REGISTER_LAYER message{};
    message.header.Cmd = CMD_ID_REGISTER_LAYER;
    message.layer = layer;
    message.where_used = whereUsed;
    message.pDrawFunction = draw;
    message.fcidDisplayFlag = display;
    message.bDisplay = bDefault;
    message.eLocation = pane;
    message.fcidSplitControl = split;
    message.bHorizontalSplit = bStacked;
    return T_VIEW_bHandleRegisterLayer(&message);
  }
  static BOOLEAN unreg(LAYER_ID layer, SPLIT_WINDOW_TYPE pane = SPLIT_FULL_WINDOW) {
    MSG_UNREGISTER_LAYER message{};
    message.header.Cmd = CMD_ID_UNREGISTER_LAYER;
    message.layer = layer;
    message.eLocation = pane;
    return T_VIEW_bHandleUnregisterLayer(&message);
  }
  // "id" per primary item, "id/pane,pane" for a chain.
  static std::string list() {
    std::string text;
    for (const LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr; p = p->next) {
      text += (text.empty() ? "" : " ") + std::to_string(p->layer);
      if (p->pSplit != nullptr || p->eSplit != SPLIT_FULL_WINDOW) {
        text += "/";
        for (const LAYER_ITEM* q = p; q != nullptr; q = q->pSplit)
          text += std::to_string(q->eSplit) + (q->pSplit ? "," : "");
      }
    }
    return text;
  }
  static LAYER_ITEM* item(LAYER_ID layer) {
    for (LAYER_ITEM* p = T_VIEW_pListHead(); p != nullptr; p = p->next)
      if (p->layer == layer) return p;
    return nullptr;
  }
  static void setView(S32 view) {
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), view, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static S32 view() {
    S32 value = 0;
    H_DATABASE_bFetchS32(FCID("CVEW"), &value, nullptr, nullptr);
    return value;
  }
};

TEST_F(ViewList, RegistrationsAreKeptInIdOrder) {
  EXPECT_TRUE(reg(static_cast<LAYER_ID>(40)));
  EXPECT_TRUE(reg(static_cast<LAYER_ID>(20)));
  EXPECT_TRUE(reg(static_cast<LAYER_ID>(30)));
  EXPECT_EQ(list(), "20 30 40");
}

TEST_F(ViewList, DuplicatesAreDropped) {
  const FOURCHARID split = FCID("SZCC");
  struct Case {
    const char* name;
    SPLIT_WINDOW_TYPE first, second;
    FOURCHARID firstSplit, secondSplit;
  } cases[] = {
      {"second full window", SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, 0, 0},
      {"same pane twice", SPLIT_LEFT_WINDOW, SPLIT_LEFT_WINDOW, split, split},
      {"other split-control item", SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW, split, FCID("SXXX")},
      {"full window then a pane", SPLIT_LEFT_WINDOW, SPLIT_FULL_WINDOW, split, split},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    T_VIEW_vListClear();
    ASSERT_TRUE(reg(static_cast<LAYER_ID>(20), c.first, c.firstSplit));
    EXPECT_FALSE(reg(static_cast<LAYER_ID>(20), c.second, c.secondSplit));
    EXPECT_EQ(item(static_cast<LAYER_ID>(20))->pSplit, nullptr);
  }
}

TEST_F(ViewList, LeftThenRightMakeOnePrimaryWithOnePartner) {
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 40, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(reg(static_cast<LAYER_ID>(10)));
  ASSERT_TRUE(reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"), USED_BY_NONE, 0, TRUE, s_vDrawA));
  ASSERT_TRUE(reg(static_cast<LAYER_ID>(20), SPLIT_RIGHT_WINDOW, FCID("SZCC"), USED_BY_NONE, 0, TRUE, s_vDrawB));
  ASSERT_TRUE(reg(static_cast<LAYER_ID>(30)));
  EXPECT_EQ(list(), "10 20/2,3 30");
  const LAYER_ITEM* left = item(static_cast<LAYER_ID>(20));
  ASSERT_NE(left->pSplit, nullptr);
  EXPECT_EQ(left->pSplit->pDrawFunction, s_vDrawB);
  EXPECT_EQ(left->pSplit->s32SplitPercentage, 40);
  // Each pane registered its hot menu, "Active Pane" selector and "Split Position" slider.
  EXPECT_EQ(TEST_ViewRecord().count("evivere 20 "), 2);
  EXPECT_EQ(TEST_ViewRecord().count("hotselector Active Pane 0 CVAS Left,Right 2,3 1 20 "), 2);
  EXPECT_EQ(TEST_ViewRecord().count("hotslider Split Position 17 SZCC 20..80/10 Left,Right 20 "), 2);

  // Removing the left pane leaves the right one as the primary item in the same place.
  EXPECT_TRUE(unreg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW));
  EXPECT_EQ(list(), "10 20/3 30");
  EXPECT_EQ(item(static_cast<LAYER_ID>(20))->pDrawFunction, s_vDrawB);
  EXPECT_EQ(item(static_cast<LAYER_ID>(10))->next, item(static_cast<LAYER_ID>(20)));
  EXPECT_EQ(TEST_ViewRecord().count("unhot Split Position 20 2"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("unhot Active Pane 20 2"), 1);
}

TEST_F(ViewList, StackedPanesTitleTheirControlsUpperAndLower) {
  ASSERT_TRUE(reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"), USED_BY_NONE, 0, TRUE, s_vDrawA, TRUE));
  EXPECT_EQ(TEST_ViewRecord().count("hotselector Active Pane 0 CVAS Upper,Lower 2,3 1 20 2"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("hotslider Split Position 17 SZCC 20..80/10 Upper,Lower 20 2"), 1);
}

TEST_F(ViewList, RemovingAPaneTheViewLacksChangesNothing) {
  for (int partners : {1, 2}) {
    SCOPED_TRACE(partners);
    T_VIEW_vListClear();
    reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"));
    reg(static_cast<LAYER_ID>(20), SPLIT_RIGHT_WINDOW, FCID("SZCC"));
    if (partners == 2) reg(static_cast<LAYER_ID>(20), SPLIT_REMOTE_WINDOW, FCID("SZCC"));
    const std::string before = list();
    EXPECT_FALSE(unreg(static_cast<LAYER_ID>(20), SPLIT_QUICK_WINDOW));
    EXPECT_FALSE(unreg(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW));
    EXPECT_FALSE(unreg(static_cast<LAYER_ID>(25), SPLIT_FULL_WINDOW));
    EXPECT_EQ(list(), before);
  }
  EXPECT_EQ(list(), "20/2,3,5");
  EXPECT_EQ(TEST_ViewRecord().count("remote reset"), 1);
}

TEST_F(ViewList, ALayerInsertedBehindASplitViewIsReachedFromEitherPane) {
  reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"));
  reg(static_cast<LAYER_ID>(20), SPLIT_RIGHT_WINDOW, FCID("SZCC"));
  reg(static_cast<LAYER_ID>(300), SPLIT_FULL_WINDOW, 0, USED_BY_ALL);
  reg(static_cast<LAYER_ID>(250), SPLIT_FULL_WINDOW, 0, USED_BY_ALL);
  const LAYER_ITEM* left = item(static_cast<LAYER_ID>(20));
  ASSERT_NE(left->pSplit, nullptr);
  EXPECT_EQ(left->next->layer, 250);
  EXPECT_EQ(left->pSplit->next->layer, 250);
  EXPECT_EQ(left->pSplit->next->next->layer, 300);
}

TEST_F(ViewList, SplitControlChangeUpdatesOnlyTheFirstLayerNamingIt) {
  H_DATABASE_bUpdateEverythingS32(FCID("SZCC"), 50, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"));
  reg(static_cast<LAYER_ID>(20), SPLIT_RIGHT_WINDOW, FCID("SZCC"));
  reg(static_cast<LAYER_ID>(30), SPLIT_LEFT_WINDOW, FCID("SZCC"));
  EXPECT_TRUE(T_VIEW_bHandleListItemChange(FCID("SZCC"), DB_VALUE_S32(30)));
  EXPECT_EQ(item(static_cast<LAYER_ID>(20))->s32SplitPercentage, 30);
  EXPECT_EQ(item(static_cast<LAYER_ID>(20))->pSplit->s32SplitPercentage, 30);
  EXPECT_EQ(item(static_cast<LAYER_ID>(30))->s32SplitPercentage, 50);
  EXPECT_FALSE(T_VIEW_bHandleListItemChange(FCID("ZZZZ"), DB_VALUE_S32(1)));
}

TEST_F(ViewList, DisplayItemChangeUpdatesTheFirstPrimaryAndItsPartners) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCR"), TRUE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  reg(static_cast<LAYER_ID>(20), SPLIT_LEFT_WINDOW, FCID("SZCC"), USED_BY_NONE, FCID("SVCR"));
  reg(static_cast<LAYER_ID>(20), SPLIT_RIGHT_WINDOW, FCID("SZCC"));
  reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SVCR"));
  EXPECT_TRUE(item(static_cast<LAYER_ID>(20))->pSplit->bCurrentDisplayMode);
  EXPECT_TRUE(T_VIEW_bHandleListItemChange(FCID("SVCR"), DB_VALUE_U32(0)));
  EXPECT_FALSE(item(static_cast<LAYER_ID>(20))->bCurrentDisplayMode);
  EXPECT_FALSE(item(static_cast<LAYER_ID>(20))->pSplit->bCurrentDisplayMode);
  EXPECT_TRUE(item(static_cast<LAYER_ID>(40))->bCurrentDisplayMode);
}

TEST_F(ViewList, DisplayItemGivesTheViewsMenuEntry) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCH"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  reg(static_cast<LAYER_ID>(45), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SVCH"), TRUE);
  EXPECT_FALSE(item(static_cast<LAYER_ID>(45))->bCurrentDisplayMode);  // the item's value, not the default
  EXPECT_EQ(TEST_ViewRecord().calls,
            (std::vector<std::string>{"main Views Chart 45 SVCH Hidden,Visible 0,1 1", "gui view 45 1"}));
  unreg(static_cast<LAYER_ID>(45));
  EXPECT_EQ(TEST_ViewRecord().count("unmain Views Chart"), 1);
  EXPECT_EQ(TEST_ViewRecord().count("gui view 45 0"), 1);
}

TEST_F(ViewList, BadDisplayItems) {
  // Missing item: the registration's default state, no menu.
  reg(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SNON"), FALSE);
  EXPECT_FALSE(item(static_cast<LAYER_ID>(20))->bCurrentDisplayMode);
  // An item without a text table: an error line and no menu entry; the view keeps working.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SNOT"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  LogCapture log;
  reg(static_cast<LAYER_ID>(30), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SNOT"), FALSE);
  EXPECT_TRUE(item(static_cast<LAYER_ID>(30))->bCurrentDisplayMode);
  EXPECT_EQ(log.count("!!!Error!!! Try to register menu with null pointer! "), 1u);
  EXPECT_EQ(log.count("  SNOT"), 1u);
  EXPECT_EQ(TEST_ViewRecord().count("main "), 0);
}

TEST_F(ViewList, UnregisteringTheCurrentViewMovesOn) {
  reg(static_cast<LAYER_ID>(20));
  reg(static_cast<LAYER_ID>(40));
  setView(20);
  LogCapture log;
  EXPECT_TRUE(unreg(static_cast<LAYER_ID>(20)));
  EXPECT_EQ(view(), 40);
  EXPECT_EQ(log.count("call T_VIEWKEY_vSetBackgroundLayer(40)"), 1u);
  EXPECT_EQ(log.count("update CVEW to 40"), 1u);
}

// At start the saved view 40 is chosen before its owner registers it: the first frame steps on to
// 21, 21 goes (the transducer published again) and 57 follows; 40 registered then is taken back.
TEST_F(ViewList, TheSavedViewRegisteredLateIsTaken) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SV40"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  struct Case {
    const char* what;
    bool await;
    S32 chosenMeanwhile;  // 0: none; a view written by another task or chosen by a menu
    bool endWait;         // a key or a menu chose a view
    bool hidden;          // the saved view's display item is off
    S32 expected;
  } cases[] = {
      {"saved view taken back", true, 0, false, false, 40},
      {"no saved view (a fresh unit)", false, 0, false, false, 57},
      {"a view chosen by key or menu stands", true, 0, true, false, 57},
      {"a view another task named stands", true, 60, false, false, 60},
      {"a hidden saved view is not taken", true, 0, false, true, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_VIEW_vListClear();
    setView(40);
    if (c.await) T_VIEW_vAwaitStartView(static_cast<LAYER_ID>(40));
    reg(static_cast<LAYER_ID>(21));
    reg(static_cast<LAYER_ID>(57));
    reg(static_cast<LAYER_ID>(60));
    T_VIEW_vReplaceMissingView(static_cast<LAYER_ID>(40));  // the first frame finds no view 40
    ASSERT_EQ(view(), 21);
    unreg(static_cast<LAYER_ID>(21));
    ASSERT_EQ(view(), 57);
    if (c.chosenMeanwhile != 0) setView(c.chosenMeanwhile);
    if (c.endWait) T_VIEW_vEndStartViewWait();
    H_DATABASE_bUpdateValueBoolean(FCID("SV40"), c.hidden ? FALSE : TRUE, P_NORMAL);
    T_VIEW_vFrameReset();
    LogCapture log;
    EXPECT_TRUE(reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40")));
    EXPECT_EQ(view(), c.expected);
    EXPECT_EQ(log.count("update CVEW to 40"), c.expected == 40 ? 1u : 0u);
    EXPECT_EQ(T_VIEW_bViewUpdateCancelled(), c.expected == 40);
    // Gone and back again (the transducer published once more), the saved view still returns.
    if (c.expected == 40) {
      unreg(static_cast<LAYER_ID>(40));
      ASSERT_EQ(view(), 57);
      reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40"));
      EXPECT_EQ(view(), 40);
    }
  }
}

// At start the saved view 53 (chart and down-looking) may never come: the unit was given a
// transducer without down-looking. The first frame stepped on to the only view there, the
// review view 155; views registered later take its place while each is nearer 53 in the list's
// order, so the start ends in a chart or sonar view like the saved one, never in the review view.
// A view chosen by key ends the wait; the saved view, when it comes after all, is taken.
TEST_F(ViewList, WhileTheSavedViewIsAwaitedTheNearestViewStands) {
  struct Case {
    const char* what;
    bool endWait;     // VIEW pressed after the first registrations
    bool savedComes;  // 53 registers last
    S32 expected;
  } cases[] = {
      {"the nearest view of those that came", false, false, 55},
      {"the saved view when it comes after all", false, true, 53},
      {"a view chosen by key stands", true, true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_VIEW_vListClear();
    setView(53);
    T_VIEW_vAwaitStartView(static_cast<LAYER_ID>(53));
    reg(static_cast<LAYER_ID>(155));
    T_VIEW_vReplaceMissingView(static_cast<LAYER_ID>(53));  // the first frame finds no view 53
    ASSERT_EQ(view(), 155);
    reg(static_cast<LAYER_ID>(21));
    EXPECT_EQ(view(), 21);
    reg(static_cast<LAYER_ID>(40));
    EXPECT_EQ(view(), 40);
    if (c.endWait) T_VIEW_vEndStartViewWait();
    reg(static_cast<LAYER_ID>(160));  // farther than the view shown: no change
    reg(static_cast<LAYER_ID>(55));
    reg(static_cast<LAYER_ID>(56));  // as far as 55 is not nearer
    if (c.savedComes) reg(static_cast<LAYER_ID>(53));
    EXPECT_EQ(view(), c.expected);
  }
  // A view registered hidden counts once its display item turns on (the factory settings of a
  // first start write them after the views registered).
  T_VIEW_vListClear();
  H_DATABASE_bUpdateEverythingBoolean(FCID("SV55"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  setView(53);
  T_VIEW_vAwaitStartView(static_cast<LAYER_ID>(53));
  reg(static_cast<LAYER_ID>(155));
  T_VIEW_vReplaceMissingView(static_cast<LAYER_ID>(53));
  reg(static_cast<LAYER_ID>(55), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV55"));
  EXPECT_EQ(view(), 155);
  DB_DATA_TYPE on{};
  on.u32Val = 1;
  EXPECT_TRUE(T_VIEW_bHandleListItemChange(FCID("SV55"), on));
  EXPECT_EQ(view(), 55);
  // A view the user or another task chose is not the one the list stepped on to: it stands.
  T_VIEW_vListClear();
  setView(53);
  T_VIEW_vAwaitStartView(static_cast<LAYER_ID>(53));
  reg(static_cast<LAYER_ID>(155));
  T_VIEW_vReplaceMissingView(static_cast<LAYER_ID>(53));
  reg(static_cast<LAYER_ID>(160));
  setView(160);
  reg(static_cast<LAYER_ID>(40));
  EXPECT_EQ(view(), 160);
}

// A view chosen after the start (a key, a menu, the host's verb) whose owner has not registered it
// yet (the chart view comes with the GPS fix), or that is taken away while shown and registered
// again: the frames show the view the list stepped on to meanwhile, and the chosen view is taken
// back when it comes. A view chosen since, or one another task named, stands.
TEST_F(ViewList, AChosenViewThatWentMissingIsTakenBackWhenItComes) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SV40"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  struct Case {
    const char* what;
    bool chosen;        // the view was chosen (not only the store's value of a fresh unit)
    bool shownFirst;    // 40 was there and shown, then taken away
    S32 chosenLater;    // 0: none; a view chosen by key or menu meanwhile
    S32 namedLater;     // 0: none; a view another task named meanwhile
    bool secondGone;    // the view stepped on to went as well
    bool hidden;        // 40 registers hidden, its display item turns on after
    S32 expected;
  } cases[] = {
      {"chosen before it registered", true, false, 0, 0, false, false, 40},
      {"taken away while shown and registered again", true, true, 0, 0, false, false, 40},
      {"the view stepped on to went too", true, false, 0, 0, true, false, 40},
      {"registered hidden, then shown", true, false, 0, 0, false, true, 40},
      {"another view chosen since stands", true, false, 21, 0, false, false, 21},
      {"a view another task named stands", true, false, 0, 60, false, false, 60},
      {"never chosen (a fresh unit's stored view)", false, false, 0, 0, false, false, 155},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_VIEW_vListClear();
    H_DATABASE_bUpdateValueBoolean(FCID("SV40"), c.hidden ? FALSE : TRUE, P_NORMAL);
    reg(static_cast<LAYER_ID>(155));
    reg(static_cast<LAYER_ID>(160));
    if (c.shownFirst) reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40"));
    if (c.chosen) T_VIEW_vEndStartViewWait();
    setView(40);
    if (c.shownFirst) unreg(static_cast<LAYER_ID>(40));
    else T_VIEW_vReplaceMissingView(static_cast<LAYER_ID>(40));  // a frame finds no view 40
    ASSERT_EQ(view(), 155);
    if (c.secondGone) {
      unreg(static_cast<LAYER_ID>(155));
      ASSERT_EQ(view(), 160);
    }
    reg(static_cast<LAYER_ID>(21));  // another view registering changes nothing
    if (c.secondGone) ASSERT_EQ(view(), 160);
    else ASSERT_EQ(view(), 155);
    if (c.chosenLater != 0) {
      T_VIEW_vEndStartViewWait();
      setView(c.chosenLater);
    }
    if (c.namedLater != 0) {
      reg(static_cast<LAYER_ID>(c.namedLater));
      setView(c.namedLater);
    }
    T_VIEW_vFrameReset();
    LogCapture log;
    EXPECT_TRUE(reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40")));
    if (c.hidden) {
      EXPECT_NE(view(), 40);
      DB_DATA_TYPE on{};
      on.u32Val = 1;
      H_DATABASE_bUpdateValueBoolean(FCID("SV40"), TRUE, P_NORMAL);
      EXPECT_TRUE(T_VIEW_bHandleListItemChange(FCID("SV40"), on));
    }
    EXPECT_EQ(view(), c.expected);
    EXPECT_EQ(log.count("update CVEW to 40"), c.expected == 40 ? 1u : 0u);
    EXPECT_EQ(T_VIEW_bViewUpdateCancelled(), c.expected == 40);
    // Taken back once: the view the boater moves to from there is theirs.
    if (c.expected == 40) {
      T_VIEW_vEndStartViewWait();
      setView(155);
      unreg(static_cast<LAYER_ID>(40));
      reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40"));
      EXPECT_EQ(view(), 155);
    }
  }
}

TEST_F(ViewList, QueriesBeforeTheItemsExist) {
  EXPECT_EQ(U_VIEW_eCurrentView(), NO_VIEW_PRIORITY);
  EXPECT_EQ(U_VIEW_eCurrentSplit(), NO_SPLIT_WINDOW);
}

TEST_F(ViewList, ClientCallsNeedTheViewTaskMailbox) {
  EXPECT_FALSE(U_VIEW_bRegisterLayer(s_vDrawA, static_cast<LAYER_ID>(20), USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr,
                                     nullptr));
  EXPECT_FALSE(U_VIEW_bUnRegisterLayer(static_cast<LAYER_ID>(20)));
  EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);

  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, 2, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  EXPECT_TRUE(U_VIEW_bRegisterLayerSplitHorizontal(s_vDrawB, static_cast<LAYER_ID>(22), USED_BY_NONE, 7,
                                                   FCID("SVCR"), FALSE, nullptr, s_chart, nullptr, SPLIT_LEFT_WINDOW,
                                                   FCID("SZCC")));
  EXPECT_TRUE(U_VIEW_bUnRegisterLayerSplit(static_cast<LAYER_ID>(22), SPLIT_RIGHT_WINDOW));
  auto* registration = static_cast<MSG_REGISTER_LAYER*>(L_MBOX_Receive(M_VIEW));
  ASSERT_NE(registration, nullptr);
  EXPECT_EQ(registration->header.Cmd, CMD_ID_REGISTER_LAYER);
  EXPECT_EQ(registration->layer, 22);
  EXPECT_EQ(registration->where_used, USED_BY_NONE);
  EXPECT_EQ(registration->pDrawFunction, s_vDrawB);
  EXPECT_EQ(registration->user, 7u);
  EXPECT_EQ(registration->fcidDisplayFlag, FCID("SVCR"));
  EXPECT_EQ(registration->bDisplay, FALSE);
  EXPECT_EQ(registration->pSimString, s_chart);
  EXPECT_EQ(registration->eLocation, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(registration->fcidSplitControl, FCID("SZCC"));
  EXPECT_EQ(registration->bHorizontalSplit, TRUE);
  H_MEMORY_vDumpMail(registration);
  auto* removal = static_cast<MSG_UNREGISTER_LAYER*>(L_MBOX_Receive(M_VIEW));
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(removal->header.Cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(removal->layer, 22);
  EXPECT_EQ(removal->eLocation, SPLIT_RIGHT_WINDOW);
  H_MEMORY_vDumpMail(removal);
}

TEST_F(ViewList, SelectableViewByUpperCaseName) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SVCH"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  reg(static_cast<LAYER_ID>(45), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SVCH"));
  EXPECT_EQ(T_VIEW_GetSelectableView("CHART"), 45);
  BOOLEAN shown = FALSE;
  H_DATABASE_bFetchBoolean(FCID("SVCH"), &shown, nullptr, nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(T_VIEW_GetSelectableView("SONAR"), UNKNOWN_VIEW);
  EXPECT_EQ(T_VIEW_GetSelectableView("Chart"), UNKNOWN_VIEW);
}

TEST_F(ViewList, NextPreviousAndSpecifiedView) {
  H_DATABASE_bUpdateEverythingBoolean(FCID("SV40"), FALSE, 2, D_UNKNOWN, s_chart, DB_NEVER_EXPIRES);
  reg(static_cast<LAYER_ID>(20));
  reg(static_cast<LAYER_ID>(40), SPLIT_FULL_WINDOW, 0, USED_BY_NONE, FCID("SV40"));
  reg(static_cast<LAYER_ID>(60));
  reg(static_cast<LAYER_ID>(300), SPLIT_FULL_WINDOW, 0, USED_BY_ALL);  // an overlay is never a view
  struct Case {
    S32 current, next, previous;
  } cases[] = {{20, 60, 60}, {60, 20, 20}, {40, 20, 0}, {NO_VIEW_PRIORITY, 20, 60}};  // 0: not asked
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    setView(c.current);
    if (c.previous != 0) {
      EXPECT_EQ(T_VIEW_ePreviousBackgroundLayer(), c.previous);
    }
    LogCapture log;
    T_VIEW_vSetNextBackgroundLayer();
    EXPECT_EQ(view(), c.next);
    EXPECT_EQ(log.count("update CVEW to " + std::to_string(c.next)), 1u);
  }
  setView(20);
  T_VIEW_vSetSpcifiedBackgroundLayer(static_cast<LAYER_ID>(60));
  EXPECT_EQ(view(), 60);
  LogCapture log;
  T_VIEW_vSetSpcifiedBackgroundLayer(static_cast<LAYER_ID>(40));
  EXPECT_EQ(view(), NO_VIEW_PRIORITY);
  EXPECT_EQ(log.count("update CVEW to -2"), 1u);
  EXPECT_EQ(log.count("call T_VIEWKEY_vSetBackgroundLayer"), 0u);

  T_VIEW_vListClear();
  setView(20);
  T_VIEW_vSetNextBackgroundLayer();
  EXPECT_EQ(view(), NO_VIEW_PRIORITY);
  EXPECT_EQ(T_VIEW_ePreviousBackgroundLayer(), NO_VIEW_PRIORITY);
}

TEST_F(ViewList, SetBackgroundLayerWritesAndCancels) {
  LogCapture log;
  T_VIEW_vSetBackgroundLayer(static_cast<LAYER_ID>(77));
  EXPECT_EQ(view(), 77);
  EXPECT_TRUE(T_VIEW_bViewUpdateCancelled());
  EXPECT_TRUE(T_VIEW_bViewChangedWhileRendering());
  EXPECT_EQ(log.count("update CVEW to 77"), 1u);
  EXPECT_FALSE(T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(77)));
  reg(static_cast<LAYER_ID>(77));
  EXPECT_TRUE(T_VIEW_bIsLayerActive(static_cast<LAYER_ID>(77)));
}

TEST_F(ViewList, RemotePanelSelectors) {
  T_VIEW_vVectroVirtualRemoteView(TRUE);
  T_VIEW_vResetSplitControls(static_cast<LAYER_ID>(20), TRUE, 0);
  EXPECT_EQ(TEST_ViewRecord().count("unhot Active Pane "), 3);
  EXPECT_EQ(TEST_ViewRecord().count("hotselector Active Pane 0 CVAS Left,Middle,Right 2,3,5 1 "), 3);
  TEST_ViewRecord().calls.clear();
  T_VIEW_vResetSplitControls(static_cast<LAYER_ID>(20), FALSE, 0);
  EXPECT_EQ(TEST_ViewRecord().calls,
            (std::vector<std::string>{"unhot Active Pane 20 1", "unhot Split Position 68 5", "unhot Active Pane 68 5",
                                      "hotselector Active Pane 0 CVAS Left,Right 1,5 1 20 1",
                                      "hotselector Active Pane 0 CVAS Left,Right 1,5 1 68 5"}));
}

}  // namespace
