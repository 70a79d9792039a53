// The sonar views' registrations and the transducer enable walks, through the recording double
// of tests/support/sonar_registrations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/store/h_database.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "support/service_fixture.h"
#include "support/sonar_registrations.h"
#include "ui/info/t_info_layers.h"

namespace {

// Shared ground for the tests: registrations and enable calls don't reach the real menus but end
// up in two lists of the recording double, which the tests read through R() and C(). Several tests
// count entries from their first call on, so both lists must be empty once SetUp is done.
class SonarViews : public ::testing::Test {
 protected:
  // The order matters: services first, then the database, then the enable state, and the recording
  // last, so that the lists show what the test itself causes.
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    S_TRANSDUCER_vResetEnable();
    TEST_vSonarRegistrationsOn();
  }
  void TearDown() override { TEST_vSonarRegistrationsOff(); }
  // This is the double's own list, not a copy. Clearing it between steps resets the record, and a
  // reference to one of its elements ends with that clear.
  static std::vector<SONAR_REGISTRATION>& R() { return TEST_SonarRegistrations(); }
  static std::vector<SONAR_ENABLE_CALL>& C() { return TEST_SonarEnableCalls(); }
  // Matches the function and the flag together. A table walk makes one call per row, so a function
  // named in several rows counts several times.
  static size_t Count(PVFUNC f, BOOLEAN b) {
    return static_cast<size_t>(
        std::count_if(C().begin(), C().end(), [&](const SONAR_ENABLE_CALL& c) { return c.pvf == f && c.bEnable == b; }));
  }
};

TEST_F(SonarViews, The2DViewRegistersItsPaneThenItsInformationLayer) {
  vView2D(TRUE);
  // ASSERT and not EXPECT: the lines below index the list and would read past its end if a
  // registration were absent.
  ASSERT_EQ(R().size(), 2u);
  const SONAR_REGISTRATION& a = R()[0];
  EXPECT_EQ(a.verb, "register");
  EXPECT_EQ(a.pfnDraw, T_N_HISTORY_vDrawFullScreenSonar);
  EXPECT_EQ(a.layer, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(a.where, USED_BY_NONE);
  EXPECT_EQ(a.control, FCID("SVSO"));
  EXPECT_TRUE(a.bDefault);
  EXPECT_STREQ(a.playback[0], "Playback");
  EXPECT_STREQ(a.sim[0], "Simulation");
  EXPECT_STREQ(a.pos[0], "Simulation");
  const SONAR_REGISTRATION& b = R()[1];
  EXPECT_EQ(b.pfnDraw, T_INFO_vDrawInfoLayer_Instrumentation_SonarView);
  EXPECT_EQ(static_cast<S32>(b.layer), 210);
  // The information layer names the pane's layer as the place where it is used, which ties it to
  // this view; the pane itself is used by none.
  EXPECT_EQ(b.where, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(b.user, 3355443u);
  EXPECT_EQ(b.control, 0u);
  EXPECT_TRUE(b.bDefault);
  EXPECT_EQ(b.playback, nullptr);
  EXPECT_STREQ(Accessory_Required_Banner[0], "Optional Accessory Required to Support This View");

  // FALSE of a view never enabled sends only removals: information layer, pane, ice view.
  R().clear();
  // The references a and b pointed into the list just cleared and must not be read from here on.
  vView2D(FALSE);
  ASSERT_EQ(R().size(), 3u);
  EXPECT_EQ(R()[0].verb, "unregister");
  EXPECT_EQ(static_cast<S32>(R()[0].layer), 210);
  EXPECT_EQ(R()[1].layer, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(R()[2].layer, SONAR_ICE_VIEW_PRIORITY);
}

// The view decides by the transducer in YST1 at the moment it is enabled. With 1 or 4 it registers
// the pane and its information layer; with the other values, up to 0xFFFFFFFF, it must register
// nothing at all.
TEST_F(SonarViews, TheDualBeamViewNeedsASecond2DBeam) {
  struct Case {
    U32 yst1;
    size_t registrations;
  } cases[] = {{1, 2}, {4, 2}, {7, 0}, {0, 0}, {36, 0}, {200, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) {
    // Cleared in each pass, so that the size below counts this case alone.
    R().clear();
    H_DATABASE_bUpdateValueU32(FCID("YST1"), c.yst1, 2);
    vViewDualBeamScreen(TRUE);
    EXPECT_EQ(R().size(), c.registrations) << c.yst1;
    if (c.registrations == 2) {
      EXPECT_EQ(R()[0].pfnDraw, T_N_HISTORY_vDrawDualBeamView);
      EXPECT_EQ(R()[0].layer, SONAR_DUAL_BEAM_VIEW_PRIORITY);
      EXPECT_EQ(R()[0].control, FCID("SVSS"));
      EXPECT_FALSE(R()[0].bDefault);
      EXPECT_EQ(static_cast<S32>(R()[1].layer), 219);
      EXPECT_EQ(R()[1].user, 0u);
    }
  }
  R().clear();
  // YST1 still holds 0xFFFFFFFF from the last case, so this also shows that removal does not
  // depend on a transducer with two beams.
  vViewDualBeamScreen(FALSE);
  ASSERT_EQ(R().size(), 3u);
  EXPECT_EQ(R()[2].layer, SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY);
}

// The 360 views: each row is verb, draw function (D the disc, S the 2D pane, I the information
// layer), layer, where used, control, user word, point-of-sale banner (first letter), split,
// split control.
TEST_F(SonarViews, The360ViewsRegisterTheDiscPaneWithTheAccessoryBanner) {
  // Turns a registration into one line of text, so that a whole sequence is compared in order with
  // a single string. The full 360 pane gives "register D 24 0 SVPD 0 O 1 -": layer 24, used by 0,
  // control SVPD, user word 0, a banner starting with O, split 1 and no split control.
  auto Line = [](const SONAR_REGISTRATION& r) {
    const std::string pos = r.pos == nullptr ? "-" : std::string(1, r.pos[0][0]);
    // A removal carries none of these three draw functions and so prints "-".
    const char* draw = r.pfnDraw == T_N_HISTORY_vDrawPPIDisplay                             ? "D"
                       : r.pfnDraw == T_N_HISTORY_vDrawSonarSplit                           ? "S"
                       : r.pfnDraw == T_INFO_vDrawInfoLayer_Instrumentation_SonarView      ? "I"
                                                                                            : "-";
    // The control words are printed as the four bytes they occupy in memory. The length 4 is given
    // because no terminating zero follows them.
    return r.verb + " " + draw + " " + std::to_string(r.layer) + " " + std::to_string(r.where) + " " +
           (r.control == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&r.control), 4)) + " " +
           std::to_string(r.user) + " " + pos + " " + std::to_string(r.split) + " " +
           (r.splitControl == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&r.splitControl), 4));
  };
  // Reading the lines also empties the list, so the text for FALSE does not start with the lines
  // for TRUE.
  auto Lines = [&] {
    std::string out;
    for (const SONAR_REGISTRATION& r : R()) out += Line(r) + "\n";
    R().clear();
    return out;
  };
  // The texts fix the order as well: the panes are registered before the information layer, and
  // the information layer is removed before the panes.
  struct Case {
    PVFUNC pvf;
    const char* on;
    const char* off;
  } cases[] = {
      {vViewPPIDisplay, "register D 24 0 SVPD 0 O 1 -\nregister I 223 24 - 3355443 - 1 -\n",
       "unregister - 223 0 - 0 - 1 -\nunregister - 24 0 - 0 - 1 -\n"},
      {vViewPPIHalfDisplay, "register D 62 0 SVPH 0 O 1 -\nregister I 224 62 - 3355443 - 1 -\n",
       "unregister - 224 0 - 0 - 1 -\nunregister - 62 0 - 0 - 1 -\n"},
      {vViewPPIDisplay2DCombo,
       "split D 30 0 SVP2 0 O 3 SZP2\nsplit S 30 0 SVP2 0 S 2 SZP2\nregister I 222 30 - 3355443 - 1 -\n",
       "unregister - 222 0 - 0 - 1 -\nunsplit - 30 0 - 0 - 3 -\nunsplit - 30 0 - 0 - 2 -\n"},
  };
  for (const Case& c : cases) {
    // A zoom of 5 beforehand tells a view that resets it to 0 from one that leaves it alone.
    H_DATABASE_bUpdateValueU32(FCID("PPIZ"), 5, 2);
    R().clear();
    c.pvf(TRUE);
    EXPECT_EQ(Lines(), c.on);
    c.pvf(FALSE);
    EXPECT_EQ(Lines(), c.off);
    // 99 is neither of the expected values, so a fetch that leaves the variable untouched fails
    // the check.
    U32 zoom = 99;
    H_DATABASE_bFetchU32(FCID("PPIZ"), &zoom, nullptr, nullptr);
    EXPECT_EQ(zoom, c.pvf == vViewPPIDisplay ? 0u : 5u);  // only the full view starts at zoom 0
  }
}

// Pins the table sizes. The tests that switch everything off add up the same row counts as
// literals, so a row added to a table changes those sums too.
TEST_F(SonarViews, TablesHaveTheirRows) {
  EXPECT_EQ(u32DownLookingRows, 171u);
  EXPECT_EQ(u32ImagingDIRows, 50u);
  EXPECT_EQ(u32ImagingSIRows, 66u);
  EXPECT_EQ(u32OrbiviewRows, 1u);
  EXPECT_EQ(u32CompositeRows, 59u);
  EXPECT_EQ(u32Composite360Rows, 1u);
  EXPECT_EQ(ALL_2D_VIEWS, 22u);
  EXPECT_EQ(All2DViews[21].eView, static_cast<LAYER_ID>(39));
  EXPECT_EQ(All2DViews[21].eSplit, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(AllSideViews[10].eView, static_cast<LAYER_ID>(61));
  EXPECT_EQ(AllNadiviewViews[5].eView, static_cast<LAYER_ID>(53));
}

TEST_F(SonarViews, A2DTransducerChangeSwitchesTheOldRowsOffAndTheNewOnes) {
  S_TRANSDUCER_v2DEnable(1);
  EXPECT_EQ(Count(vMenuBeam83kHzSelect, TRUE), 1u);
  EXPECT_EQ(Count(vView2D, TRUE), 1u);
  C().clear();
  S_TRANSDUCER_v2DEnable(4);
  // The rows of transducer 1 go off even where transducer 4 has the same function: vView2D is
  // called with FALSE and then with TRUE, while the 83 kHz beam row gets FALSE only.
  EXPECT_EQ(Count(vMenuBeam83kHzSelect, FALSE), 1u);
  EXPECT_EQ(Count(vMenu83kHzSensitivity, FALSE), 1u);
  EXPECT_EQ(Count(vView2D, FALSE), 1u);
  EXPECT_EQ(Count(vMenuBeam83kHzSelect, TRUE), 0u);
  for (PVFUNC f : {vMenuBeam50kHzSelect, vMenu50kHzSensitivity, vMenuLowerRange3280ft, vMenuUpperRange3280ft,
                   vMenuNoiseFilter, vViewDualBeamScreen, vView2D})
    EXPECT_EQ(Count(f, TRUE), 1u);
  // Off before on.
  const auto firstOn = std::find_if(C().begin(), C().end(), [](const SONAR_ENABLE_CALL& c) { return c.bEnable; });
  // From the first switch-on to the end there must be no switch-off. An empty range would pass
  // too, but the counts above have already shown that there are switch-ons.
  EXPECT_TRUE(std::none_of(firstOn, C().end(), [](const SONAR_ENABLE_CALL& c) { return !c.bEnable; }));
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 4);
  // The same transducer again switches nothing off.
  C().clear();
  // The rows are still called with TRUE again, so the enable functions must put up with a repeated
  // call.
  S_TRANSDUCER_v2DEnable(4);
  EXPECT_TRUE(std::none_of(C().begin(), C().end(), [](const SONAR_ENABLE_CALL& c) { return !c.bEnable; }));
  EXPECT_EQ(Count(vMenuBeam50kHzSelect, TRUE), 1u);
  // Transducer 17 has two 83 kHz sensitivity rows.
  C().clear();
  S_TRANSDUCER_v2DEnable(17);
  EXPECT_EQ(Count(vMenu83kHzSensitivity, TRUE), 2u);
}

TEST_F(SonarViews, CompositeRowsNeedTheirElementBits) {
  // The second argument is a mask of the elements present. A row is switched on only when the bits
  // it needs are there: 0x3 is enough for the first two views checked, but not for the one with
  // the side-looking pane.
  S_TRANSDUCER_vCompositeEnable(26, 0x3);
  EXPECT_EQ(Count(vViewNadiviewPlus2D, TRUE), 1u);
  EXPECT_EQ(Count(vDigitalDepthSelectMenu, TRUE), 1u);
  EXPECT_EQ(Count(vViewNadiviewPlusSIPlusSonar, TRUE), 0u);
  EXPECT_EQ(Count(vMenuSensitivity, TRUE), 1u);
  // A row of 16 with 0xFFFFFFFF needs all four bits.
  C().clear();
  // 0x7 is binary 0111 and lacks the highest of the four bits; 0xF below has them all.
  S_TRANSDUCER_vCompositeEnable(16, 0x7);
  EXPECT_EQ(Count(vViewNadiviewPlus2D, TRUE), 0u);
  C().clear();
  S_TRANSDUCER_vCompositeEnable(16, 0xF);
  EXPECT_EQ(Count(vViewNadiviewPlus2D, TRUE), 1u);
  // The 360 composite row: 16 with 0x9.
  C().clear();
  // 0x9 is binary 1001, so bit 0 alone must not be enough. The list stays empty here, which is why
  // it is not cleared before the next call.
  S_TRANSDUCER_vComposite360Enable(16, 0x1);
  EXPECT_TRUE(C().empty());
  S_TRANSDUCER_vComposite360Enable(16, 0x9);
  EXPECT_EQ(Count(vViewPPIDisplay2DCombo, TRUE), 1u);
  C().clear();
  S_TRANSDUCER_vOrbiviewEnable(0);
  EXPECT_TRUE(C().empty());
}

TEST_F(SonarViews, LosingTheTransducerSwitchesEveryRowOff) {
  // Transducers are enabled first, because otherwise the zero check at the end could pass on the
  // state SetUp left behind.
  S_TRANSDUCER_v2DEnable(26);
  S_TRANSDUCER_vImagingEnable(26, 1);
  S_TRANSDUCER_vImagingEnable(26, 2);
  C().clear();
  S_TRANSDUCER_vEnable(FALSE);
  // One call per row of the six tables, 348 in all, whichever transducer a row belongs to. Rows
  // that were never on are switched off as well.
  EXPECT_EQ(C().size(), 59u + 1u + 1u + 171u + 50u + 66u);
  EXPECT_TRUE(std::none_of(C().begin(), C().end(), [](const SONAR_ENABLE_CALL& c) { return c.bEnable; }));
  // Tables in order: composite first, the side-looking table last.
  EXPECT_EQ(C().front().pvf, SonarCompositeEventBase[0].pvfEnableDisable);
  EXPECT_EQ(C().back().pvf, TransducerDataBaseImagingSI[u32ImagingSIRows - 1].pvfEnableDisable);
  // The same function gets FALSE 29 times in one walk, once per row naming it, so switching off
  // must be harmless when repeated.
  EXPECT_EQ(Count(vMenuNoiseFilter, FALSE), 29u);
  for (U32 s = 0; s < 3; s++) EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(s), 0) << s;
}

}  // namespace

namespace {

BOOLEAN Jigging(void) {
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(FCID("YJIG"), &b, nullptr, nullptr);
  return b;
}

// vMenuJigging takes the 2D and the side-looking transducer and remembers between calls whether it
// is registered. YJIG is cleared only on the step from registered to removed, so it is set TRUE
// beforehand to make that step visible.
TEST_F(SonarViews, JiggingFollowsTheSideLookingTransducer) {
  H_DATABASE_bUpdateValueBoolean(FCID("YJIG"), TRUE, 2);
  // Not registered: removing changes nothing.
  vMenuJigging(9, 0);
  EXPECT_TRUE(Jigging());
  // Registered once for a 2D transducer of the jigging kind with a side-looking one ...
  vMenuJigging(9, 5);
  // The repeated call must not count as a second registration: the single removal below is enough
  // to switch jigging off.
  vMenuJigging(9, 5);
  EXPECT_TRUE(Jigging());
  // ... and removed without one; with no local or remote side-looking use it is switched off.
  vMenuJigging(9, 0);
  EXPECT_FALSE(Jigging());
  // A 2D transducer outside the kind does not register it.
  H_DATABASE_bUpdateValueBoolean(FCID("YJIG"), TRUE, 2);
  // YJIG was set again because the removal above cleared it. Transducer 4 registers nothing, so
  // the following call has nothing to remove and the value stays TRUE.
  vMenuJigging(4, 5);
  vMenuJigging(4, 0);
  EXPECT_TRUE(Jigging());
}

}  // namespace

// The check of the sonar layers before they draw, and the update of all views.
#include "unit/startup/t_startup.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_views.h"
#include "sonar/history/views/t_n_history_windows.h"

namespace {

// Adds the history's own state to the fixture. The copies, views, ranges and windows are global
// and outlive a test, so each test has to start by resetting them.
class AllViews : public SonarViews {
 protected:
  void SetUp() override {
    // The base comes first: the write to CVAS below needs the initialised database.
    SonarViews::SetUp();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetViews();
    T_N_HISTORY_vResetRanges();
    H_DATABASE_bUpdateValueU32(FCID("CVAS"), SPLIT_FULL_WINDOW, 2);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  }
  // One window without the trigger is enough for FALSE, so this proves a redraw of all windows,
  // but its negation does not prove that none was triggered.
  static bool AllTriggered() {
    for (const SONAR_WINDOW& w : SonarViewInfo.Window)
      if (!w.bTriggerTotalScreenUpdate) return false;
    return true;
  }
};

TEST_F(AllViews, TheSameLayerAndSplitLeaveTheWindows) {
  H_DATABASE_bUpdateValueFloat(FCID("SSUD"), 3.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_TRUE(AllTriggered());
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fUpperDisplayedMetres, 3.0f);
  EXPECT_TRUE(bLvsWindowUpdateable);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  // 7.0 differs from the 3.0 in SSUD. A new layout would write 3.0 back, so a value still at 7.0
  // shows that the second call left the window alone.
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 7.0f;
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fUpperDisplayedMetres, 7.0f);
  // The zoom view: upper depth 0 and the zoom range computed.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_ZOOM_VIEW_PRIORITY, 2);
  T_N_HISTORY_pAddState()->fCurrentDepth = 5.0f;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 20.0f;
  vVerifyAndUpdateWindowSettings(SONAR_ZOOM_VIEW_PRIORITY);
  EXPECT_EQ(SonarViewInfo.Window[0].fUpperDisplayedMetres, 0.0f);
  EXPECT_TRUE(SonarViewInfo.Window[1].bTriggerTotalScreenUpdate);
  EXPECT_EQ(T_N_HISTORY_eCurrentView(), SONAR_ZOOM_VIEW_PRIORITY);
}

// A pane drawn while the view is switched away lays the windows out for the other view; once
// the view is back, the pane's next draw lays them out again (the live strip of the 2D view
// stayed the down-looking beam's before).
TEST_F(AllViews, APaneDrawnDuringAViewSwitchIsLaidOutAgainOnceItsViewIsBack) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  const BEAM live2D = SonarViewInfo.LVSBeam;
  // The test tells the two layouts apart by the live strip's beam, so the 2D view's beam must not
  // be the 6 of the other view.
  ASSERT_NE(live2D, 6);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), DAVIDEVUZAV_VIEW_PRIORITY, 2);
  vVerifyAndUpdateWindowSettings(DAVIDEVUZAV_VIEW_PRIORITY);
  // The view goes to 2D and back with no draw in between, so the windows are still those of the
  // other view when the late draw comes.
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), DAVIDEVUZAV_VIEW_PRIORITY, 2);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);  // the 2D pane's draw, late
  // The layout follows the view in CVEW and not the layer passed in. The view remembered as laid
  // out must be that one too, or the next 2D draw would see no change and keep beam 6.
  EXPECT_EQ(SonarViewInfo.LVSBeam, 6);
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, 2);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(SonarViewInfo.LVSBeam, live2D);
  EXPECT_EQ(T_N_HISTORY_eLaidOutView(), SONAR_VIEW_PRIORITY);
}

// The layers are plain numbers: 30 is the split layer of the 360 and 2D combination and 39 the
// last row of All2DViews, both with a live strip, while 53 from AllNadiviewViews has none.
TEST_F(AllViews, LiveStripViews) {
  for (S32 v : {4, 21, 25, 28, 30, 31, 39, 52, 69, 70, 72, 73, 77})
    EXPECT_TRUE(T_N_HISTORY_bLvsUpdateableView(static_cast<LAYER_ID>(v))) << v;
  for (S32 v : {22, 23, 32, 53, 155})
    EXPECT_FALSE(T_N_HISTORY_bLvsUpdateableView(static_cast<LAYER_ID>(v))) << v;
}

TEST_F(AllViews, NoElementsSwitchEverythingOffAndStillRedraw) {
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, 2);
  T_N_HISTORY_pCopies()->db_SonarElementSelect = 0;
  T_N_HISTORY_vUpdateAllViews();
  EXPECT_EQ(C().size(), 59u + 1u + 1u + 171u + 50u + 66u);
  EXPECT_TRUE(std::none_of(C().begin(), C().end(), [](const SONAR_ENABLE_CALL& c) { return c.bEnable; }));
  EXPECT_TRUE(AllTriggered());
  // Even with no element left, the update must run on past the switching off to the redraw and the
  // resampling.
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bForceResample);
}

TEST_F(AllViews, TheSimulatorOffersThe360WithoutAYst4) {
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 26, 2);
  T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
  // 0x9 holds the two element bits the 360 composite row of transducer 16 needs as well. YST4 is
  // deliberately left unwritten.
  T_N_HISTORY_pCopies()->db_SonarElementSelect = 0x9;
  T_N_HISTORY_vUpdateAllViews();
  EXPECT_EQ(Count(vViewPPIDisplay, TRUE), 1u);
  EXPECT_EQ(Count(vView2D, TRUE), 1u);
  EXPECT_TRUE(T_N_HISTORY_pCopies()->bMSSViewEnabled);
  EXPECT_TRUE(T_N_HISTORY_bTransducersInitialised());
  EXPECT_EQ(S_TRANSDUCER_u8EnabledTransducer(0), 26);
}

TEST_F(AllViews, TheCursorDepthNeedsAValidRow) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  w0.fUpperDisplayedMetres = 0.0f;
  w0.fLowerDisplayedMetres = 30.0f;
  T_N_HISTORY_vSetCursorWindow({0, 599, 983, 0});
  // ICPY has no value yet, so no cursor depth may be written to ICCD.
  vUpdateCursorDepthHorizScroll();
  float f = 0.0f;
  EXPECT_FALSE(H_DATABASE_bFetchFloat(FCID("ICCD"), &f, nullptr, nullptr));
  H_DATABASE_bUpdateValueS32(FCID("ICPY"), 399, 2);
  vUpdateCursorDepthHorizScroll();
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ICCD"), &f, nullptr, nullptr));
  // The tolerance is the depth of one row, 30 m / 600 = 0.05 m, so it does not matter whether the
  // scale divides by 599 or by 600 rows.
  EXPECT_NEAR(f, 10.0f, 0.05f);  // 200 rows below the top of 600 over 30 m
}

}  // namespace
