// The sonar cursor (switching on and off, what lies under it), the sonar view keys and their
// registrations, the view queries and menu actions, and the 360 alarms, against recording
// doubles of the neighbours and column stores with known contents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "board/navmath/datum.h"
#include "board/util/u_convert.h"
#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/h_memory.h"
#include "engine/nv/nv_math.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_add.h"
#include "sonar/history/t_n_history_alarm.h"
#include "sonar/history/views/t_n_history_cursor.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/views/t_n_history_keys.h"
#include "sonar/history/t_n_history_queries.h"
#include "sonar/history/t_n_history_range.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/frontend/s_transducer.h"
#include "support/service_fixture.h"
#include "support/sonar_cursor_fixture.h"
#include "support/sonar_cursor_fuzz.h"
#include "support/wide_text.h"

namespace {

// An item id from its four characters, the first in the low byte.
FOURCHARID Id(const char* p) {
  // Each character passes through U8 first, so one above 0x7F is not sign-extended over the bytes
  // beside it. Four characters are read whatever the length, so p must have at least that many.
  // "ICAC" gives 0x43414349.
  return static_cast<U32>(static_cast<U8>(p[0])) | static_cast<U32>(static_cast<U8>(p[1])) << 8 |
         static_cast<U32>(static_cast<U8>(p[2])) << 16 | static_cast<U32>(static_cast<U8>(p[3])) << 24;
}

// Clicks turns these numbers into the recorded text "sema N", so a test can tell an accepted key
// from a refused one.
constexpr U32 GOOD = SEMA_KEYCLICK_GOOD, BAD = SEMA_KEYCLICK_BAD;

// The cursor, its keys, the item store and the column stores are global, not members of the
// fixture, so SetUp has to put each of them into a known state. The helpers are static and work on
// that same global state. Tests act through View, Key and Place, then read the published items and
// the recorded calls back.
class SonarCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    R().clear();
    // The tests call clear() between View and Key and still count on the view they chose, so
    // clearing is not enough here. Assigning a new record also drops the view and pane that an
    // earlier test chose.
    R() = TEST_CURSOR_RECORD();
    SONAR_vSetSeams(&TEST_CursorSeams());
    T_N_HISTORY_vResetCursor();
    T_N_HISTORY_vResetKeys();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vLinkColumnStores();
    // The zoom view's expected columns rest on this width: the unzoomed picture starts at 1024 -
    // 432 = 592, and the zoomed one ends at 1023 - 432 - 3 = 588. Changing it moves the edges in
    // the zoom and gap tests.
    T_N_HISTORY_pCopies()->u32UnZoomedWidth = 432;
    // Beams are taken away from every window first, so a test sees data just in the windows it
    // sets up itself. Window 0 then gets beam 1, which is why the 2D tests fill TSUStore[1].
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.Beam = SONAR_NO_BEAM;
    SonarViewInfo.Window[0].Beam = 1;
    SonarViewInfo.bBottomLockZoom = FALSE;
    // A sweep setting other than 0 hands EXIT to the 360 keys, as the EXIT test shows, and the
    // cursor would then stay on.
    s_MSSObject.SweepingSetting = 0;
    // The order is left, top, right, bottom, with y counted upwards. The pane is 984 pixels wide,
    // so its newest column lies at x 983, the number used in the column sums below.
    T_N_HISTORY_vSetCursorWindow({0, 599, 983, 0});
    // The history task starts with the cursor data valid.
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICCV"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // The cursor and key state outlives the fixture object, so it is reset here as well as in SetUp,
  // and the record is detached from the code under test before the next user of these globals.
  void TearDown() override {
    R().clear();
    SONAR_vSetSeams(nullptr);
    T_N_HISTORY_vResetCursor();
    T_N_HISTORY_vResetKeys();
  }
  static TEST_CURSOR_RECORD& R() { return TEST_CursorRecord(); }
  // Sets the view and pane in front, the ones that -3 asks about. It does not register any keys; a
  // test that wants that calls vCheckKeyRegistration afterwards.
  static void View(LAYER_ID v, SPLIT_WINDOW_TYPE s = SPLIT_FULL_WINDOW) {
    R().eView = v;
    R().eSplit = s;
  }
  // Hands the message straight to the key handler on the test's own thread, so clicks and items
  // can be checked as soon as it returns. A count of 1 is a single press, and a higher count is a
  // key being held.
  static void Key(U32 key, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1) {
    MSG_KEY_CHANGE m{};
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = dir;
    vHandleKeys(&m);
  }
  // Items are written as valid for ever, so the time a test takes cannot make one expire halfway
  // through.
  static void U(const char* id, U32 v) {
    H_DATABASE_bUpdateEverythingU32(Id(id), v, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void S32W(const char* id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(Id(id), v, 2, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  }
  // The result of the fetch is not looked at. The start value is one that no test expects, so a
  // fetch that writes nothing shows up as a mismatch and is not taken for a real 0. GetS and GetF
  // work the same way.
  static U32 GetU(const char* id) {
    U32 u = 0xDEADBEEF;
    H_DATABASE_bFetchU32(Id(id), &u, nullptr, nullptr);
    return u;
  }
  static S32 GetS(const char* id) {
    S32 s = -12345678;
    H_DATABASE_bFetchS32(Id(id), &s, nullptr, nullptr);
    return s;
  }
  static float GetF(const char* id) {
    float f = -1.0e9f;
    H_DATABASE_bFetchFloat(Id(id), &f, nullptr, nullptr);
    return f;
  }
  // True needs three things: the item exists, it is valid and it is TRUE. EXPECT_FALSE(On(...))
  // therefore also passes for a missing or invalid item, not just for one that holds FALSE.
  static bool On(const char* id) {
    BOOLEAN b = FALSE, valid = FALSE;
    return H_DATABASE_bFetchBoolean(Id(id), &b, &valid, nullptr) && valid && b;
  }
  // Counts since the last clear() of the record, so a test clears before the key it wants to
  // judge.
  static int Clicks(U32 sema) { return R().count("sema " + std::to_string(sema)); }
  static POINT Pos() { return T_N_HISTORY_Cursor().Position; }
  // Moves the position without publishing anything. The items change when an update routine or a
  // cursor key runs afterwards, so a check straight after Place would still see the old values.
  static void Place(S32 x, S32 y) { T_N_HISTORY_vSetCursorPosition({x, y}); }
  // The column whose longitude was published.
  static S32 Column() { return GetS("ICLN") / 1000; }
};

// ---- Switching on

TEST_F(SonarCursor, TheCursorKeySwitchesTheCursorOnInTheMiddleOfThe2DPane) {
  // The second argument is the column the next ping will take, so the newest filled column is 99.
  // The ring has 1044 columns, and the expected one is 100 + 491 - 983 - 1 + 1044 = 651.
  TEST_vFillCursorStore(&TSUStore[1], 100);
  View(SONAR_VIEW_PRIORITY);
  // The press that switches the cursor on does not move it as well. Despite CURSOR_EAST it lands
  // on the middle of the pane, 983 / 2 = 491 and 599 / 2 = 299, and not on 492.
  Key(HISTORY_KEY_CURSOR, CURSOR_EAST);
  EXPECT_TRUE(T_N_HISTORY_Cursor().bActive);
  EXPECT_EQ(Pos().x, 491);
  EXPECT_EQ(Pos().y, 299);
  EXPECT_TRUE(On("ICAC"));
  EXPECT_EQ(GetS("ICPX"), 491);
  EXPECT_EQ(GetS("ICPY"), 299);
  // The newest column is at the pane's right pixel 983: x 491 is 492 columns back.
  EXPECT_EQ(Column(), 100 + 491 - 983 - 1 + 1044);
  EXPECT_FLOAT_EQ(GetF("ICDP"), TEST_CursorColumnDepth(100 + 491 - 983 - 1 + 1044));
  EXPECT_TRUE(On("ICLV"));
  // Key 0x8 is taken when the cursor comes up and must be given back exactly once when it goes,
  // which the EXIT part below checks with "keys- 0x8".
  EXPECT_EQ(R().count("keys+ 0x8 2 3 2 1 1"), 1);
  EXPECT_EQ(Clicks(GOOD), 1);
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bCursorActive);

  // EXIT switches it off; the view is left alone.
  R().clear();
  Key(HISTORY_KEY_EXIT);
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  EXPECT_FALSE(On("ICAC"));
  EXPECT_EQ(R().count("keys- 0x8"), 1);
  EXPECT_EQ(R().count("waypoint 65535"), 1);
  EXPECT_EQ(Clicks(GOOD), 1);
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bForceResample);
  EXPECT_FALSE(T_N_HISTORY_pAddState()->bCursorActive);

  // A second switch-off does nothing.
  R().clear();
  // The record must stay completely empty: an inactive cursor has no keys to give back, and doing
  // so again would take them from whoever registered them since.
  vMakeCursorInactive();
  EXPECT_TRUE(R().calls.empty());
}

TEST_F(SonarCursor, TheStartingPlaceFollowsTheDataBoxesAndTheSideReadouts) {
  // The expected x fit a middle taken from a left edge of at least 160 while data boxes show: (160
  // + 757) / 2 = 458, against 757 / 2 = 378 without them. A pane starting at 200 already clears
  // the boxes and gives (200 + 757) / 2 = 478. In the side view the shift also needs the readouts
  // on; the 2D view ignores them. For the narrow pane (160 + 100) / 2 = 130 is pulled back to its
  // right edge, 100.
  struct Case {
    LAYER_ID view;
    U32 boxes;
    BOOLEAN readouts;
    WINDOW_LOCATION window;
    S32 x, y;
  } cases[] = {
      {SONAR_SIDEVIEW, 2, TRUE, {0, 599, 757, 0}, 458, 299},
      {SONAR_SIDEVIEW, 2, FALSE, {0, 599, 757, 0}, 378, 299},
      {SONAR_VIEW_PRIORITY, 2, FALSE, {0, 599, 757, 0}, 458, 299},
      {SONAR_VIEW_PRIORITY, 0, TRUE, {0, 599, 757, 0}, 378, 299},
      {SONAR_VIEW_PRIORITY, 2, TRUE, {200, 599, 757, 300}, 478, 449},
      // A pane that ends left of the data boxes: the cursor stays in it.
      {SONAR_VIEW_PRIORITY, 2, TRUE, {0, 599, 100, 0}, 100, 299},
  };
  for (const Case& c : cases) {
    // The starting place is chosen when the cursor is switched on, so each case has to begin with
    // it off.
    T_N_HISTORY_vResetCursor();
    View(c.view);
    U("SSWV", 3);
    T_N_HISTORY_pCopies()->eDataBoxOption = c.boxes;
    H_DATABASE_bUpdateEverythingBoolean(FCID("SIRO"), c.readouts, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_N_HISTORY_vSetCursorWindow(c.window);
    T_N_HISTORY_vSetCursorActive();
    EXPECT_EQ(Pos().x, c.x) << c.view << " " << c.boxes << " " << c.readouts;
    EXPECT_EQ(Pos().y, c.y) << c.view;
  }
}

TEST_F(SonarCursor, CursorViewsByViewAndPane) {
  // In a split view the answer depends on the pane as well: chart plus 2D has its sonar on the
  // left, while the 360 plus chart view has it on the right. A split view asked about as a full
  // window is not the cursor's. The side view also depends on the transducer in "YST3": 26 gives
  // it a cursor and 3 does not.
  struct Case {
    S32 view, pane;
    U32 yst3;
    bool mine;
  } cases[] = {
      {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, true},
      {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, 26, true},
      {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, 3, false},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, 0, true},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, 0, false},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, 0, true},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, 0, false},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_FULL_WINDOW, 0, false},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW, 0, true},
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, false},
      {CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0, false},
  };
  for (const Case& c : cases) {
    U("YST3", c.yst3);
    EXPECT_EQ(T_N_HISTORY_bIsMyCursorView(c.view, c.pane) != FALSE, c.mine) << c.view << " " << c.pane;
  }
  // -3 asks about the view and pane in front.
  View(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  // Both arguments are replaced by what View set, so the same call answers differently for the
  // left and the right pane.
  EXPECT_TRUE(T_N_HISTORY_bIsMyCursorView(-3, -3));
  View(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_FALSE(T_N_HISTORY_bIsMyCursorView(-3, -3));
}

TEST_F(SonarCursor, PlaybackPausesWhileTheCursorIsUp) {
  // With "CCST" at 11, switching the cursor on puts 6 into "CPSP" and switching it off brings back
  // the 8 that was there. The old value has to be remembered before it is overwritten, or playback
  // would stay at 6.
  U("CCST", 11);
  U("CPSP", 8);
  T_N_HISTORY_vSetCursorActive();
  EXPECT_EQ(GetU("CPSP"), 6u);
  vMakeCursorInactive();
  EXPECT_EQ(GetU("CPSP"), 8u);
}

TEST_F(SonarCursor, InASideViewTheCursorArmsTheImagingZoomOnce) {
  View(SONAR_SIDEVIEW);
  U("SSWV", 3);
  // A factor left over from earlier use. Switching the cursor on must bring both "ISIZ" and "IDIZ"
  // to 0, so the inset does not open already enlarged.
  U("ISIZ", 2);
  T_N_HISTORY_vSetCursorActive();
  EXPECT_EQ(GetU("ISIZ"), 0u);
  EXPECT_EQ(GetU("IDIZ"), 0u);
  // Key mask 0x60 is the pair of zoom keys. The cursor registers them itself here because the view
  // has not done so, and notes it in bSiZoomKeysRegistered so that it knows to give them back.
  EXPECT_EQ(R().count("keys+ 0x60 2 3 3 0 0"), 1);
  EXPECT_TRUE(T_N_HISTORY_Cursor().bSiZoomKeysRegistered);
  EXPECT_FALSE(T_N_HISTORY_Cursor().bDiZoomKeysRegistered);
  // Switching off gives the zoom keys back: the view had not registered them.
  vMakeCursorInactive();
  EXPECT_EQ(R().count("keys- 0x60"), 1);
  EXPECT_FALSE(T_N_HISTORY_Cursor().bSiZoomKeysRegistered);

  // With the view's own registration in place the cursor neither adds nor removes one.
  R().clear();
  // Now the view owns the zoom keys. After a full on and off the count of registrations is still 1
  // and nothing is given back; if the cursor released them, the view would lose its zoom keys.
  vCheckKeyRegistration(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW);
  EXPECT_EQ(R().count("keys+ 0x60 2 3 3 0 0"), 1);
  T_N_HISTORY_vSetCursorActive();
  vMakeCursorInactive();
  EXPECT_EQ(R().count("keys+ 0x60 2 3 3 0 0"), 1);
  EXPECT_EQ(R().count("keys- 0x60"), 0);
}

// ---- What lies under the cursor

TEST_F(SonarCursor, TheColumnUnderTheCursorWrapsInTheRing) {
  View(SONAR_VIEW_PRIORITY);
  // The column is nextFree + x - 983 - 1, with 1044 added when that is negative. For nextFree 0
  // and x 983 it is -1, so column 1043, the last of the ring; for 10 and 980 it is 6; for 500 and
  // 0 it is 560.
  struct Case {
    U32 nextFree;
    S32 x;
    S32 column;
  } cases[] = {{0, 983, 1043}, {10, 980, 6}, {1, 983, 0}, {2, 983, 1}, {500, 0, 500 - 983 - 1 + 1044}};
  for (const Case& c : cases) {
    TEST_vFillCursorStore(&TSUStore[1], c.nextFree);
    Place(c.x, 100);
    vUpdateSonarCursorPositionHorizScroll(983);
    EXPECT_EQ(Column(), c.column) << c.nextFree << " " << c.x;
    EXPECT_EQ(GetS("ICLT"), TEST_CursorColumnLatitude(static_cast<U32>(c.column)));
    EXPECT_EQ(GetS("ICPX"), c.x);
  }
}

TEST_F(SonarCursor, TheZoomViewReadsTheZoomedPictureAndNotTheLiveStrip) {
  TEST_vFillCursorStore(&TSUStore[1], 300);
  View(SONAR_ZOOM_VIEW_PRIORITY);
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  // The zoom view reads its picture through window 1, which SetUp left without a beam.
  SonarViewInfo.Window[1].Beam = 1;
  T_N_HISTORY_COPIES& c = *T_N_HISTORY_pCopies();
  // No strip: the zoomed picture's newest column is at 588.
  c.u32SonarZoomLvsWidth = 0;
  Place(588, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  // At the picture's right edge, x 588, lies the newest column, 300 - 1 = 299. At x 400 it is 300
  // + 400 - 588 - 1 = 111.
  EXPECT_EQ(Column(), 299);
  Place(400, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  EXPECT_EQ(Column(), 300 + 400 - 588 - 1);

  // An 85-pixel strip: the zoomed picture ends at 506, the strip begins at 939.
  c.u32SonarZoomLvsWidth = 85;
  // The strip's width is scaled by this multiplier, so 1.0 keeps it at 85 pixels. It then covers
  // 939 to 1023, and the zoomed picture ends at 1023 - 85 - 432 = 506.
  c.fZoomViewLvsWidthMultiplier = 1.0f;
  Place(450, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  EXPECT_EQ(Column(), 300 + 450 - 506 - 1);
  EXPECT_TRUE(On("ICCV"));
  R().clear();
  // x 980 lies in the live strip, which has no column to read. The pixel position is still
  // published, but both validity items go false and the longitude keeps the value from x 450,
  // column 243. One redraw is asked for.
  Place(980, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  EXPECT_FALSE(On("ICCV"));
  EXPECT_FALSE(On("ICLV"));
  EXPECT_EQ(GetS("ICPX"), 980);
  EXPECT_EQ(Column(), 300 + 450 - 506 - 1);  // nothing read
  EXPECT_EQ(Clicks(SEMA_VIEW_UPDATE), 1);
  // Back over the picture the data is valid again.
  Place(100, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  EXPECT_TRUE(On("ICCV"));
  EXPECT_TRUE(On("ICLV"));

  // A width multiplier that is not a number means no strip.
  c.fZoomViewLvsWidthMultiplier = std::numeric_limits<float>::quiet_NaN();
  // With the strip ignored, the picture ends at 588 again, so this place gives the newest column
  // just as it did with a width of 0.
  Place(588, 100);
  vUpdateSonarCursorPositionHorizScroll(1023);
  EXPECT_EQ(Column(), 299);
}

TEST_F(SonarCursor, TheDualBeamLeftHalfEndsThreeLeftOfTheMiddle) {
  TEST_vFillCursorStore(&TSUStore[0], 700);
  TEST_vFillCursorStore(&TSUStore[1], 700);
  View(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  // The dual beam view needs a beam in window 1 too. Window 0 keeps beam 1, and both stores are
  // filled alike, so the checks are about the column and not about which store was read.
  SonarViewInfo.Window[1].Beam = 0;
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  for (U32 boxes : {0u, 2u}) {
    T_N_HISTORY_pCopies()->eDataBoxOption = boxes;
    // The split lies at 1024 / 2 = 512, or at (160 + 1024) / 2 = 592 with the data boxes, and the
    // left half ends 3 pixels before it, at 509 or 589. At x 300 the columns are therefore 490 and
    // 410.
    const S32 right = boxes == 2 ? 589 : 509;
    Place(right, 50);
    vUpdateSonarCursorPositionHorizScroll(1023);
    EXPECT_EQ(Column(), 699) << boxes;
    Place(300, 50);
    vUpdateSonarCursorPositionHorizScroll(1023);
    EXPECT_EQ(Column(), 700 + 300 - right - 1) << boxes;
  }
}

TEST_F(SonarCursor, TheSideRangeAndDepthUnderTheCursor) {
  TEST_vFillCursorStore(&TSUStore[2], 50);
  TEST_vFillCursorStore(&TSUStore[3], 50);
  View(SONAR_SIDEVIEW);
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  SonarViewInfo.Window[1].Beam = 2;
  SonarViewInfo.Window[2].Beam = 3;
  // Windows 1 and 2 show the two sides over the same 40 m, from 1.5 to 41.5. Each side is 512
  // pixels wide, so 256 pixels from the centre are 20 m and the range there is 1.5 + 20 = 21.5.
  for (U32 k : {1u, 2u}) {
    SonarViewInfo.Window[k].fUpperDisplayedMetres = 1.5f;
    SonarViewInfo.Window[k].fLowerDisplayedMetres = 41.5f;
  }
  U("SSWV", 3);
  // On the centre line: the pane's minimum range, close enough for the depth to show.
  Place(512, 599);
  vUpdateSonarCursorPositionVerticalScroll();
  EXPECT_FLOAT_EQ(GetF("ICCD"), 1.5f);
  EXPECT_FLOAT_EQ(GetF("ICDP"), TEST_CursorColumnDepth(49));
  // The slant range is shorter than the depth: the ping's own position.
  EXPECT_EQ(GetS("ICLN"), TEST_CursorColumnLongitude(49));
  EXPECT_EQ(GetS("ICLT"), TEST_CursorColumnLatitude(49));
  // Row 500 is 100 pings older; 256 pixels right of centre is 20 m out: no depth.
  Place(768, 500);
  vUpdateSonarCursorPositionVerticalScroll();
  EXPECT_FLOAT_EQ(GetF("ICCD"), 21.5f);
  EXPECT_FLOAT_EQ(GetF("ICDP"), 0.0f);
  S32 lon = 0, lat = 0;
  const U32 col = 50 + 500 - 600 + 1044;  // 994
  // The expected place comes from the same ground offset routine, which the next test checks with
  // plain numbers. What is tested here is its input: a range of 21.5, the depth of column 994 and
  // the heading 994 % 360 = 274. Right of that heading is close to north, so the latitude has to
  // change, as the last check demands.
  T_N_HISTORY_vGroundOffset(TEST_CursorColumnLongitude(col), TEST_CursorColumnLatitude(col), 21.5,
                            TEST_CursorColumnDepth(col), col % 360, &lon, &lat);
  EXPECT_EQ(GetS("ICLN"), lon);
  EXPECT_EQ(GetS("ICLT"), lat);
  EXPECT_NE(lat, TEST_CursorColumnLatitude(col));
}

TEST_F(SonarCursor, GroundOffsetsAcrossTheHeading) {
  const S32 lat0 = 5000000;
  const double scale = U_NAV_u16ScalingMMPerKm(lat0) / 1024.0;
  // The slant range is the long side of a right triangle whose other sides are the depth and the
  // ground distance, so r is about 11.66 and sqrt(r * r - 36) gives back 10 m. The expected
  // offsets below are that 10 m times scale.
  const double r = std::sqrt(10.0 * 10.0 + 6.0 * 6.0);  // g = 10 m over 6 m of water
  // A positive range lies right of the heading: at heading 0 only the longitude grows, and at 90
  // the latitude falls. A negative range lies to the left. 450.4 is cut to 450 and 450 - 360 = 90;
  // -270 also comes out as 90. Where the triangle cannot be formed or an input is not finite, the
  // offset is zero and the ping's own position stands.
  struct Case {
    double range, depth, heading;
    S64 dLon, dLat;
  } cases[] = {
      {r, 6.0, 0.0, std::llround(10 * scale), 0},
      {-r, 6.0, 0.0, -std::llround(10 * scale), 0},
      {r, 6.0, 90.0, 0, -std::llround(10 * scale)},
      {r, 6.0, 450.4, 0, -std::llround(10 * scale)},  // whole degrees modulo 360
      {r, 6.0, -270.0, 0, -std::llround(10 * scale)},
      {5.0, 6.0, 0.0, 0, 0},  // slant range shorter than the depth
      {r, std::numeric_limits<double>::quiet_NaN(), 0.0, 0, 0},
      {r, 1.0e30, 0.0, 0, 0},
      {r, 6.0, std::numeric_limits<double>::infinity(), 0, 0},
  };
  for (const Case& c : cases) {
    S32 lon = 0, lat = 0;
    T_N_HISTORY_vGroundOffset(1000, lat0, c.range, c.depth, c.heading, &lon, &lat);
    EXPECT_EQ(lon - 1000, c.dLon) << c.range << " " << c.depth << " " << c.heading;
    EXPECT_EQ(lat - lat0, c.dLat) << c.range << " " << c.depth << " " << c.heading;
  }
  // Near the ends of the S32 range the position is clamped.
  S32 lon = 0, lat = 0;
  // The start is 2 below the largest S32 and the offset is far more than that. Without the clamp
  // the sum would wrap round and put the cursor on the other side of the world.
  T_N_HISTORY_vGroundOffset(std::numeric_limits<S32>::max() - 2, 0, 5000.0, 0.0, 0.0, &lon, &lat);
  EXPECT_EQ(lon, std::numeric_limits<S32>::max());
  T_N_HISTORY_vGroundOffset(std::numeric_limits<S32>::min() + 2, 0, -5000.0, 0.0, 0.0, &lon, &lat);
  EXPECT_EQ(lon, std::numeric_limits<S32>::min());
}

TEST_F(SonarCursor, ASideSelectionOfZeroOrNoStoreLeavesTheUnitRunning) {
  TEST_vFillCursorStore(&TSUStore[2], 50);
  View(SONAR_SIDEVIEW);
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  SonarViewInfo.Window[1].Beam = SONAR_NO_BEAM;
  SonarViewInfo.Window[2].Beam = SONAR_NO_BEAM;
  // Values of "SSWV" that name no side: 0, one past 3, and the largest U32. None of them may be
  // used to pick a window.
  for (U32 sel : {0u, 4u, 0xFFFFFFFFu}) {
    T_N_HISTORY_vResetCursor();
    U("SSWV", sel);
    Key(HISTORY_KEY_CURSOR, CURSOR_EAST);
    // The first press puts the cursor at 1023 / 2 = 511, and this one moves it a pixel east to
    // 512. Moving and publishing the pixel go on although there is no data under the cursor.
    Key(HISTORY_KEY_CURSOR, CURSOR_EAST);
    EXPECT_TRUE(T_N_HISTORY_Cursor().bActive) << sel;
    EXPECT_FALSE(On("ICCV")) << sel;
    EXPECT_EQ(GetS("ICPX"), 512) << sel;
  }
  // A valid selection over a window without a store: the same, no reset.
  T_N_HISTORY_vResetCursor();
  U("SSWV", 2);
  Key(HISTORY_KEY_CURSOR, CURSOR_EAST);
  EXPECT_FALSE(On("ICCV"));
  // A column no ping has filled yet.
  View(SONAR_VIEW_PRIORITY);
  TEST_vFillCursorStore(&TSUStore[1], 10);
  // A sample factor of 0 marks a column that holds no ping. With the next free column at 10, x 979
  // is column 10 + 979 - 983 - 1 = 5, this empty one, while x 980 is column 6 and valid again.
  TSUStore[1].aTsuStore[5].u8SampleFactor = 0;
  Place(983 - 4, 10);
  vUpdateSonarCursorPositionHorizScroll(983);
  EXPECT_FALSE(On("ICCV"));
  EXPECT_FALSE(On("ICLV"));
  Place(983 - 3, 10);
  vUpdateSonarCursorPositionHorizScroll(983);
  EXPECT_TRUE(On("ICCV"));
  EXPECT_EQ(Column(), 6);
  // A 2D pane whose window has no beam.
  View(SONAR_VIEW_PRIORITY);
  // Without a beam there is no store to look in, so the data turns invalid, but the pixel position
  // is still published.
  SonarViewInfo.Window[0].Beam = SONAR_NO_BEAM;
  Place(10, 10);
  vUpdateSonarCursorPositionHorizScroll(983);
  EXPECT_FALSE(On("ICCV"));
  EXPECT_EQ(GetS("ICPX"), 10);
}

TEST_F(SonarCursor, TheCursorPositionIsPublishedInTheChosenDatum) {
  TEST_vFillCursorStore(&TSUStore[1], 0);
  U("SDTM", DATUM_European_1950_mean);
  // The longitude comes first. "ICLN" and "ICLT" keep the two numbers as passed, while the degrees
  // in "ICND" and "ICTD" are shifted to the datum chosen in "SDTM".
  vUpdateCursorNavData(1234567, 6543210);
  const POINT mm = {1234567, 6543210};
  POSITION deg{};
  nv_MeterToDegr(&mm, &deg);
  double lat = 0, lon = 0;
  WGS84_2_Datum(deg.lat, deg.lon, &lat, &lon, DATUM_European_1950_mean);
  EXPECT_FLOAT_EQ(GetF("ICTD"), static_cast<float>(lat));
  EXPECT_FLOAT_EQ(GetF("ICND"), static_cast<float>(lon));
  // Guards the check itself: if the datum made no difference at float precision, the comparisons
  // above would also pass for unshifted degrees.
  EXPECT_NE(static_cast<float>(lat), static_cast<float>(deg.lat));
  EXPECT_EQ(GetS("ICLN"), 1234567);
  EXPECT_EQ(GetS("ICLT"), 6543210);
  EXPECT_TRUE(On("ICLV"));
  EXPECT_EQ(R().count("nav-bearing"), 1);
  DB_ATTRIBUTES a{};
  // With null for the value and the valid flag, just the attributes are fetched. The data type
  // matters because it marks the item as a latitude or longitude for whoever displays it.
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ICTD"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_POSITION_LAT);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ICND"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_POSITION_LON);
}

// ---- Keys

TEST_F(SonarCursor, ZoomKeysByViewAndCursor) {
  // At either end of an item's range the value stays and the click is the bad one: 1 to 20 for
  // "SSS2", 0 to 3 for the inset factors. With the cursor up in a side or down view, the zoom keys
  // change the inset factor "ISIZ" or "IDIZ"; without it they change "SSSS" or "SDSS". Just a
  // changed inset factor asks for a redraw.
  struct Case {
    LAYER_ID view;
    bool cursor;
    const char* item;
    S32 before;
    U32 key;
    S32 after;
    int good, bad;
    int redraws;  // frames asked for by the key itself (a new inset factor)
  } cases[] = {
      {SONAR_VIEW_PRIORITY, false, "SSS2", 20, HISTORY_KEY_ZOOM_IN, 20, 0, 1, 0},
      {SONAR_VIEW_PRIORITY, false, "SSS2", 1, HISTORY_KEY_ZOOM_OUT, 1, 0, 1, 0},
      {SONAR_VIEW_PRIORITY, false, "SSS2", 7, HISTORY_KEY_ZOOM_IN, 8, 1, 0, 0},
      {SONAR_SIDEVIEW, true, "ISIZ", 0, HISTORY_KEY_ZOOM_OUT, 0, 0, 1, 0},
      {SONAR_SIDEVIEW, true, "ISIZ", 0, HISTORY_KEY_ZOOM_IN, 1, 1, 0, 1},
      {SONAR_SIDEVIEW, false, "SSSS", -10, HISTORY_KEY_ZOOM_OUT, -10, 0, 1, 0},
      {SONAR_SIDEVIEW, false, "SSSS", -3, HISTORY_KEY_ZOOM_OUT, -4, 1, 0, 0},
      {DAVIDEVUZAV_VIEW_PRIORITY, true, "IDIZ", 2, HISTORY_KEY_ZOOM_IN, 3, 1, 0, 1},
      {DAVIDEVUZAV_VIEW_PRIORITY, true, "IDIZ", 3, HISTORY_KEY_ZOOM_IN, 3, 0, 1, 0},
      {DAVIDEVUZAV_VIEW_PRIORITY, false, "SDSS", 20, HISTORY_KEY_ZOOM_IN, 20, 0, 1, 0},
      {SONAR_ZOOM_VIEW_PRIORITY, false, "SSZL", 3, HISTORY_KEY_ZOOM_IN, 3, 0, 1, 0},
      {SONAR_ZOOM_VIEW_PRIORITY, false, "SSZL", 1, HISTORY_KEY_ZOOM_OUT, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    R().clear();
    T_N_HISTORY_vResetCursor();
    View(c.view);
    U("SSWV", 3);
    if (c.cursor) T_N_HISTORY_vSetCursorActive();
    // Written after the cursor is switched on, because that sets both inset factors to 0 and would
    // wipe out the case's starting value. The clear below then drops the calls made by the
    // switching.
    S32W(c.item, c.before);
    R().clear();
    Key(c.key);
    EXPECT_EQ(GetS(c.item), c.after) << c.view << " " << c.item;
    EXPECT_EQ(Clicks(GOOD), c.good) << c.view << " " << c.item;
    EXPECT_EQ(Clicks(BAD), c.bad) << c.view << " " << c.item;
    EXPECT_EQ(Clicks(SEMA_VIEW_UPDATE), c.redraws) << c.view << " " << c.item;
  }
  // Bottom lock takes the zoom view's keys; an missing zoom level gives nothing at all.
  View(SONAR_ZOOM_VIEW_PRIORITY);
  // The level is still 3 steps from refusal here, having ended at 0, so the bad click comes from
  // bottom lock and not from the end of the range.
  SonarViewInfo.bBottomLockZoom = TRUE;
  R().clear();
  Key(HISTORY_KEY_ZOOM_IN);
  EXPECT_EQ(Clicks(BAD), 1);
  SonarViewInfo.bBottomLockZoom = FALSE;
  // With the item gone there is no level to step from. The key then leaves no trace at all, not
  // even the bad click that a refused step would give.
  H_DATABASE_vDeleteEntry(FCID("SSZL"));
  R().clear();
  Key(HISTORY_KEY_ZOOM_IN);
  EXPECT_TRUE(R().calls.empty());
}

TEST_F(SonarCursor, InfoCyclesTheBeamConeAndChirpOfThe2DTransducer) {
  View(SONAR_VIEW_PRIORITY);
  // The model carries every 2D beam (0x2 83/200, 0x4 50/200, 0x8 455 kHz).
  ASSERT_EQ(S_TRANSDUCER_u32GetBeamsSupportedByModel() & 0xEu, 0xEu);
  // Transducer 15 without CHIRP, with the 455 kHz beam: 0, 1, 0.
  U("YST1", 15);
  // CHIRP off makes INFO step the beam in "YSSV". Once it is on, further down, INFO steps "YCFT"
  // instead.
  H_DATABASE_bUpdateEverythingBoolean(FCID("YCFE"), FALSE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  U("YSSV", 0);
  Key(HISTORY_KEY_INFO);
  EXPECT_EQ(GetU("YSSV"), 1u);
  Key(HISTORY_KEY_INFO);
  EXPECT_EQ(GetU("YSSV"), 0u);
  EXPECT_EQ(Clicks(GOOD), 2);
  // Transducer 1 with the 83/200 pair: 0, 1, 5, 0.
  U("YST1", 1);
  // Starts from the 0 the transducer 15 part left in "YSSV", so the order of these parts matters.
  for (U32 expect : {1u, 5u, 0u}) {
    Key(HISTORY_KEY_INFO);
    EXPECT_EQ(GetU("YSSV"), expect);
  }
  // Transducer 28: the cone angle 1, 2, 0.
  U("YST1", 28);
  U("YICA", 0);
  for (U32 expect : {1u, 2u, 0u}) {
    Key(HISTORY_KEY_INFO);
    EXPECT_EQ(GetU("YICA"), expect);
  }
  // CHIRP on: the type sequence of the transducer.
  H_DATABASE_bUpdateEverythingBoolean(FCID("YCFE"), TRUE, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Each row is one step of a transducer's cycle: 4 goes 11, 13, 15 and back to 11, and 15 swaps
  // 13 and 17. A value outside the cycle, such as 99, falls to the first entry, 11. Transducer 3
  // leaves even 42 alone, and transducer 27 stays on 12.
  struct Case {
    U32 t, before, after;
  } cases[] = {{4, 99, 11}, {4, 11, 13}, {4, 13, 15}, {4, 15, 11}, {15, 13, 17}, {15, 17, 13},
               {1, 16, 12},  {19, 13, 11}, {23, 12, 14}, {3, 42, 42},  {27, 12, 12}};
  for (const Case& c : cases) {
    U("YST1", c.t);
    U("YCFT", c.before);
    Key(HISTORY_KEY_INFO);
    EXPECT_EQ(GetU("YCFT"), c.after) << c.t << " " << c.before;
  }
}

TEST_F(SonarCursor, InfoCyclesTheImagingFrequency) {
  // The side view steps "YSIF" according to the transducer in "YST3". In the down view "YST2"
  // decides, and also which item moves: 10 and 34 step "YSIF" and leave "YDIF" alone, while 15
  // steps "YDIF". Both items are checked in each case, so a step of the wrong one is noticed.
  struct Case {
    LAYER_ID view;
    const char* tItem;
    U32 t;
    BOOLEAN vexa;
    FOURCHARID sif, dif;
    FOURCHARID sifAfter, difAfter;
    int good, bad;
  } cases[] = {
      {SONAR_SIDEVIEW, "YST3", 26, FALSE, FCID("SSF4"), 0, FCID("SSF5"), 0, 1, 0},
      {SONAR_SIDEVIEW, "YST3", 26, FALSE, FCID("SSF5"), 0, FCID("SSF4"), 0, 1, 0},
      {SONAR_SIDEVIEW, "YST3", 31, TRUE, FCID("SSF5"), 0, FCID("SSF1"), 0, 1, 0},
      {SONAR_SIDEVIEW, "YST3", 33, FALSE, FCID("SSF1"), 0, FCID("SSF4"), 0, 1, 0},
      {SONAR_SIDEVIEW, "YST3", 9, FALSE, FCID("SSF4"), 0, FCID("SSF4"), 0, 0, 1},
      {DAVIDEVUZAV_VIEW_PRIORITY, "YST2", 9, FALSE, FCID("SSF5"), FCID("SSF4"), FCID("SSF5"), FCID("SSF5"), 0, 1},
      {DAVIDEVUZAV_VIEW_PRIORITY, "YST2", 10, FALSE, FCID("SSF4"), FCID("SSF4"), FCID("SSF5"), FCID("SSF4"), 1, 0},
      {DAVIDEVUZAV_VIEW_PRIORITY, "YST2", 15, FALSE, FCID("SSF4"), FCID("SSF5"), FCID("SSF4"), FCID("SSF4"), 1, 0},
      {DAVIDEVUZAV_VIEW_PRIORITY, "YST2", 34, FALSE, FCID("SSF1"), FCID("SSF5"), FCID("SSF4"), FCID("SSF5"), 1, 0},
  };
  for (const Case& c : cases) {
    R().clear();
    View(c.view);
    U("SSWV", 3);
    T_N_HISTORY_pCopies()->bVexaImagingCapable = c.vexa;
    // Clears the other transducer item, which an earlier case may have set, so the result depends
    // on the transducer of this case alone.
    U(c.view == SONAR_SIDEVIEW ? "YST2" : "YST3", 0);
    U(c.tItem, c.t);
    U("YSIF", c.sif);
    U("YDIF", c.dif);
    Key(HISTORY_KEY_INFO);
    EXPECT_EQ(GetU("YSIF"), c.sifAfter) << c.view << " " << c.t;
    EXPECT_EQ(GetU("YDIF"), c.difAfter) << c.view << " " << c.t;
    EXPECT_EQ(Clicks(GOOD), c.good) << c.view << " " << c.t;
    EXPECT_EQ(Clicks(BAD), c.bad) << c.view << " " << c.t;
  }
}

TEST_F(SonarCursor, HeldCursorKeysMoveFasterWithoutClicks) {
  View(SONAR_VIEW_PRIORITY);
  TEST_vFillCursorStore(&TSUStore[1], 0);
  T_N_HISTORY_vSetCursorActive();
  // A single press moves one pixel and clicks. A held key moves twice its count, so 5 gives 10, up
  // to 256 pixels, and stays silent. The count 0x7FFFFFFF must reach that limit too, without
  // overflowing when doubled. An illegal direction moves nothing but still clicks.
  struct Case {
    CURSOR_POSITION dir;
    U32 count;
    S32 dx, dy;
    int good;
  } cases[] = {
      {CURSOR_EAST, 1, 1, 0, 1},      {CURSOR_EAST, 5, 10, 0, 0},        {CURSOR_EAST, 200, 256, 0, 0},
      {CURSOR_WEST, 200, -256, 0, 0}, {CURSOR_NORTH_EAST, 2, 4, 4, 0},   {CURSOR_SOUTH_WEST, 1, -1, -1, 1},
      {CURSOR_NORTH_WEST, 3, -6, 6, 0}, {CURSOR_SOUTH, 0x7FFFFFFF, 0, -256, 0}, {CURSOR_ILLEGAL, 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Place(400, 300);
    R().clear();
    Key(HISTORY_KEY_CURSOR, c.dir, c.count);
    EXPECT_EQ(Pos().x, 400 + c.dx) << c.dir << " " << c.count;
    EXPECT_EQ(Pos().y, 300 + c.dy) << c.dir << " " << c.count;
    EXPECT_EQ(Clicks(GOOD), c.good) << c.dir << " " << c.count;
    EXPECT_EQ(GetS("ICPX"), 400 + c.dx);
  }
  // Clamped to the pane.
  Place(980, 590);
  Key(HISTORY_KEY_CURSOR, CURSOR_NORTH_EAST, 200);
  EXPECT_EQ(Pos().x, 983);
  EXPECT_EQ(Pos().y, 599);
  // One press covers at most 256 pixels, so crossing the 983 from the right edge takes four: three
  // would stop at 983 - 768 = 215.
  Key(HISTORY_KEY_CURSOR, CURSOR_SOUTH_WEST, 200);
  Key(HISTORY_KEY_CURSOR, CURSOR_SOUTH_WEST, 200);
  Key(HISTORY_KEY_CURSOR, CURSOR_SOUTH_WEST, 200);
  Key(HISTORY_KEY_CURSOR, CURSOR_SOUTH_WEST, 200);
  EXPECT_EQ(Pos().x, 0);
  EXPECT_EQ(Pos().y, 0);
}

TEST_F(SonarCursor, TheCursorJumpsTheGapsBetweenPictures) {
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  SonarViewInfo.Window[1].Beam = 0;
  // In the dual beam view pixels 510 to 512 belong to neither picture, or 590 to 592 with data
  // boxes, and the cursor crosses them in one press. With boxes, 513 is inside the left picture
  // and steps normally to 512. The zoom view jumps eastwards from 588 to 592, but westwards from
  // 592 it moves a single pixel.
  struct Case {
    LAYER_ID view;
    U32 boxes;
    S32 from;
    CURSOR_POSITION dir;
    S32 to;
  } cases[] = {
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 0, 513, CURSOR_WEST, 509},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 0, 509, CURSOR_EAST, 513},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 2, 593, CURSOR_WEST, 589},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 2, 589, CURSOR_EAST, 593},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 2, 513, CURSOR_WEST, 512},
      {SONAR_ZOOM_VIEW_PRIORITY, 0, 588, CURSOR_EAST, 592},
      {SONAR_ZOOM_VIEW_PRIORITY, 0, 592, CURSOR_WEST, 591},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetCursor();
    T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
    View(c.view);
    T_N_HISTORY_pCopies()->eDataBoxOption = c.boxes;
    T_N_HISTORY_vSetCursorActive();
    // Replaces the starting place that switching on has just chosen, so the order of these two
    // calls matters.
    Place(c.from, 300);
    Key(HISTORY_KEY_CURSOR, c.dir);
    EXPECT_EQ(Pos().x, c.to) << c.view << " " << c.boxes << " " << c.from;
  }
}

TEST_F(SonarCursor, TheCursorKeyWalksAndEditsAnOpenEnhanceDialog) {
  // East and west change the item of the current row, north and south change the row. The bad
  // click comes at the end of a range, such as -10 and 20 for "SSSS", and at the first and last
  // row: 4 for the side dialog, 3 for the down one. Row 0 has no item, so east is refused there,
  // while south leads to row 1.
  struct Case {
    ENHANCE_DIALOG dialog;
    U32 row;
    const char* item;
    S32 before;
    CURSOR_POSITION dir;
    S32 after;
    U32 rowAfter;
    int good, bad;
  } cases[] = {
      {ENHANCE_DIALOG_SI, 1, "SSSS", 20, CURSOR_EAST, 20, 1, 0, 1},
      {ENHANCE_DIALOG_SI, 1, "SSSS", -10, CURSOR_EAST, -9, 1, 1, 0},
      {ENHANCE_DIALOG_SI, 1, "SSSS", -10, CURSOR_WEST, -10, 1, 0, 1},
      {ENHANCE_DIALOG_SI, 3, "SSSL", 3, CURSOR_EAST, 3, 3, 0, 1},
      {ENHANCE_DIALOG_SI, 4, "SITM", 0, CURSOR_EAST, 1, 4, 1, 0},
      {ENHANCE_DIALOG_SI, 4, "SITM", 1, CURSOR_EAST, 1, 4, 0, 1},
      {ENHANCE_DIALOG_SI, 4, "SITM", 1, CURSOR_SOUTH, 1, 4, 0, 1},
      {ENHANCE_DIALOG_SI, 1, "SSSS", 0, CURSOR_NORTH, 0, 1, 0, 1},
      {ENHANCE_DIALOG_SI, 2, "SSSN", 5, CURSOR_NORTH, 5, 1, 1, 0},
      {ENHANCE_DIALOG_DI, 3, "SDSL", 1, CURSOR_SOUTH, 1, 3, 0, 1},
      {ENHANCE_DIALOG_DI, 2, "SDSN", 1, CURSOR_WEST, 1, 2, 0, 1},
      {ENHANCE_DIALOG_360, 1, "SMSS", 1, CURSOR_WEST, 1, 1, 0, 1},
      {ENHANCE_DIALOG_360, 1, "SMSS", 2, CURSOR_WEST, 1, 1, 1, 0},
      {ENHANCE_DIALOG_SI, 0, "SSSS", 5, CURSOR_SOUTH, 5, 1, 1, 0},
      {ENHANCE_DIALOG_DI, 0, "SDSS", 5, CURSOR_EAST, 5, 0, 0, 1},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetKeys();
    T_N_HISTORY_vSetEnhanceDialog(c.dialog, TRUE, c.row);
    S32W(c.item, c.before);
    R().clear();
    Key(HISTORY_KEY_CURSOR, c.dir);
    EXPECT_EQ(GetS(c.item), c.after) << c.item << " " << c.before << " " << c.dir;
    EXPECT_EQ(T_N_HISTORY_u32EnhanceDialogRow(c.dialog), c.rowAfter) << c.item;
    EXPECT_EQ(Clicks(GOOD), c.good) << c.item << " " << c.before << " " << c.dir;
    EXPECT_EQ(Clicks(BAD), c.bad) << c.item << " " << c.before << " " << c.dir;
    // An open dialog takes the cursor key for itself, so the sonar cursor must not come up behind
    // it.
    EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  }
}

TEST_F(SonarCursor, ExitClosesAnOpenEnhanceDialogBeforeTheCursor) {
  // Three things are open at once, and each EXIT closes one: first the 360 dialog, then the side
  // dialog, then the cursor. Comparing the whole list of calls also fixes the order in which keys
  // and layer are given back.
  T_N_HISTORY_vSetCursorActive();
  T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_360, TRUE, 2);
  T_N_HISTORY_vSetEnhanceDialog(ENHANCE_DIALOG_SI, TRUE, 1);
  R().clear();
  Key(HISTORY_KEY_EXIT);
  const std::vector<std::string> expect = {"keys- 0xFFEF", "keys- 0x10", "layer- 312", "sema 100"};
  EXPECT_EQ(R().calls, expect);
  EXPECT_FALSE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_360));
  EXPECT_TRUE(T_N_HISTORY_bEnhanceDialogActive(ENHANCE_DIALOG_SI));
  EXPECT_TRUE(T_N_HISTORY_Cursor().bActive);
  R().clear();
  Key(HISTORY_KEY_EXIT);
  EXPECT_EQ(R().count("layer- 310"), 1);
  EXPECT_TRUE(T_N_HISTORY_Cursor().bActive);
  Key(HISTORY_KEY_EXIT);
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  // During a 360 sweep setting EXIT is not this routine's: the 360 keys take it and give the
  // key back, the cursor's keys and layers stay.
  T_N_HISTORY_vSetCursorActive();
  s_MSSObject.SweepingSetting = 3;
  R().clear();
  Key(HISTORY_KEY_EXIT);
  EXPECT_TRUE(T_N_HISTORY_Cursor().bActive);
  EXPECT_EQ(R().calls, std::vector<std::string>{"keys- 0x8"});
}

TEST_F(SonarCursor, The360PaneKeysAreLeftAlone) {
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  for (U32 key : {HISTORY_KEY_CURSOR, HISTORY_KEY_ZOOM_IN, HISTORY_KEY_INFO}) Key(key, CURSOR_EAST);
  // Only the 360 keys' own bad clicks for the cursor, zoom and INFO (no 360 unit deployed here):
  // no key, layer or cursor call of the sonar cursor.
  const std::string bad = "sema " + std::to_string(SEMA_KEYCLICK_BAD);
  EXPECT_EQ(R().calls, (std::vector<std::string>{bad, bad, bad}));
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
}

TEST_F(SonarCursor, KeyRegistrationFollowsTheView) {
  // The three lambdas count registrations by key mask: 0x60 for zoom, 0x200 for INFO and 0x10 for
  // the cursor key. The numbers after the mask are part of the text and must match as well.
  auto zoom = [] { return R().count("keys+ 0x60 2 3 3 0 0"); };
  auto info = [] { return R().count("keys+ 0x200 2 3 3 0 0"); };
  auto cursor = [] { return R().count("keys+ 0x10 2 3 2 1 1"); };
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(zoom(), 1);
  EXPECT_EQ(info(), 1);
  EXPECT_EQ(cursor(), 1);
  // Again in the same view: nothing new.
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // Still the three calls from the first time. The check runs again and again while a view is
  // shown, so it must register just what is not yet registered.
  EXPECT_EQ(R().calls.size(), 3u);
  // Leaving for the capture review gives every key back.
  R().clear();
  vCheckKeyRegistration(CAPTURE_REVIEW_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(R().count("keys- 0x60"), 1);
  EXPECT_EQ(R().count("keys- 0x200"), 1);
  EXPECT_EQ(R().count("keys- 0x10"), 1);
  EXPECT_FALSE(T_N_HISTORY_bInfoKeyRegistered());
  EXPECT_FALSE(T_N_HISTORY_bCursorKeyRegistered());
  // The 360 view registers zoom and INFO every time.
  R().clear();
  vCheckKeyRegistration(SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  vCheckKeyRegistration(SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(zoom(), 2);
  EXPECT_EQ(info(), 2);
  // The trolling-motor panel's pane takes the keys of a sonar view while it is the active pane,
  // whether the history hears of the pane before or after its view; back in the sonar pane
  // the history takes them again.
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetCursor();
  R().clear();
  // Here the remote pane comes first, with nothing registered, so nothing may be taken. Further
  // down it comes after the sonar pane, and the keys already held have to be given back.
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
  EXPECT_EQ(R().calls.size(), 0u);
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(zoom() + info() + cursor(), 3);
  R().clear();
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
  EXPECT_EQ(R().count("keys- 0x60") + R().count("keys- 0x200") + R().count("keys- 0x10"), 3);
  EXPECT_FALSE(T_N_HISTORY_bInfoKeyRegistered());
  EXPECT_FALSE(T_N_HISTORY_bCursorKeyRegistered());
  R().clear();
  vCheckKeyRegistration(SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_REMOTE_WINDOW);
  EXPECT_EQ(R().calls.size(), 0u);
  // -3 is the view in front.
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetCursor();
  R().clear();
  View(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  vCheckKeyRegistration(-3, -3);
  EXPECT_EQ(cursor(), 1);
  // The cursor's own zoom registration stands in for the view's.
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetCursor();
  View(SONAR_SIDEVIEW);
  U("SSWV", 3);
  // Switching the cursor on registers the zoom keys, before the record is cleared. The view's
  // check then finds them taken and adds INFO without a second zoom registration.
  T_N_HISTORY_vSetCursorActive();
  R().clear();
  vCheckKeyRegistration(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW);
  EXPECT_EQ(zoom(), 0);
  EXPECT_EQ(info(), 1);
  // The deploy question holds the cursor key back.
  T_N_HISTORY_vResetKeys();
  T_N_HISTORY_vResetCursor();
  T_N_HISTORY_vSetDeployQuestionShown(TRUE);
  R().clear();
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(cursor(), 0);
  EXPECT_EQ(zoom(), 1);
}

// ---- Alarms and messages

TEST_F(SonarCursor, The360AlarmsAreSentFieldByField) {
  // The alarm functions need this item before they send anything; the test after this one leaves
  // it out and expects no mail.
  U("TALR", M_ALARM);
  struct Case {
    ALARM_PRIORITY slot;
    U32 cmd;
    const char* text;
    bool extended;
  } cases[] = {
      {MAINTENANCE_ALARM1, CMD_ID_SET_ALARM,
       "The QM 360 unit is due for maintenance.  Please refer to your owner's manual for details.", false},
      {MAINTENANCE_ALARM2, CMD_ID_SET_EXT_ALARM,
       "The QM 360 unit has passed its required maintenance schedule.  Further use may cause damage to the unit.",
       true},
      {RETRACTION_ALARM, CMD_ID_SET_ALARM,
       "The 360 unit has not fully retracted. Check for obstructions and retract again.", false},
      {DEPLOYMENT_ALARM, CMD_ID_SET_ALARM,
       "360 sonar deployed partially.  Please retract and re-deploy to reach requested depth.", false},
  };
  for (const Case& c : cases) {
    R().clear();
    T_N_HISTORY_vAlarm(c.slot);
    // Has to stop the test when it fails, since mail[0] is read right after it.
    ASSERT_EQ(R().mail.size(), 1u) << c.slot;
    EXPECT_EQ(R().calls, std::vector<std::string>{"send 3"});
    // Points at the recorded message, and clear() empties the mail, so everything is read before
    // the next turn of the loop clears the record.
    const auto* m = static_cast<const ALARM_SET_MESSAGE*>(R().mail[0]);
    EXPECT_EQ(static_cast<U32>(m->header.Cmd), c.cmd);
    EXPECT_EQ(m->Priority, static_cast<U32>(c.slot));
    EXPECT_STREQ(m->pMessageString[0], c.text);
    EXPECT_STREQ(m->pMessageString[5], c.text);  // every language falls back to English
    EXPECT_EQ(m->pLeftIcon, nullptr);
    EXPECT_EQ(m->pRightIcon, nullptr);
    EXPECT_EQ(m->pLeftChoice, nullptr);
    EXPECT_EQ(m->pFunctionCbLeftKeyAction, nullptr);
    EXPECT_EQ(m->InitialToneID, TONE_ALARM_ALERT);
    EXPECT_EQ(m->pInitialCustomTone, nullptr);
    EXPECT_EQ(m->ReminderToneID, TONE_USE_CUSTOM);
    EXPECT_EQ(m->pReminderCustomTone, nullptr);
    EXPECT_EQ(m->pFunctionAlarmCancel, nullptr);
    EXPECT_EQ(m->bExtended != FALSE, c.extended);
    if (c.extended) {
      EXPECT_STREQ(m->pRightChoice[0], "OK");
      // The overdue warning alone has a right key, and its callback is the function that remembers
      // the acknowledgement, called directly at the end of this test.
      EXPECT_EQ(m->pFunctionCbRightKeyAction, T_N_HISTORY_vMaintenanceWarningAcknowledged);
    } else {
      EXPECT_EQ(m->pRightChoice, nullptr);
      EXPECT_EQ(m->pFunctionCbRightKeyAction, nullptr);
    }
  }
  // Slots that are not the history task's are not raised.
  R().clear();
  // A slot outside the four above must be ignored, or the history task could raise or overwrite an
  // alarm that belongs to another one.
  T_N_HISTORY_vAlarm(DEPTH_ALARM);
  EXPECT_TRUE(R().mail.empty());
  // A clear names the slot.
  T_N_HISTORY_vClearAlarm(DEPLOYMENT_ALARM);
  ASSERT_EQ(R().mail.size(), 1u);
  const auto* clear = static_cast<const ALARM_CLEAR_MESSAGE*>(R().mail[0]);
  EXPECT_EQ(static_cast<U32>(clear->header.Cmd), static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(clear->Priority, 16u);
  EXPECT_EQ(R().calls, std::vector<std::string>{"send 3"});
  // The acknowledgement of the overdue warning is remembered.
  EXPECT_FALSE(T_N_HISTORY_bMaintenanceWarningAcknowledged());
  T_N_HISTORY_vMaintenanceWarningAcknowledged();
  EXPECT_TRUE(T_N_HISTORY_bMaintenanceWarningAcknowledged());
}

TEST_F(SonarCursor, WithoutTheAlarmTaskNothingIsSent) {
  // "TALR" is not written in this test, so there is nobody to send to. Raising and clearing must
  // both drop the message quietly.
  T_N_HISTORY_vAlarm(RETRACTION_ALARM);
  T_N_HISTORY_vClearAlarm(RETRACTION_ALARM);
  EXPECT_TRUE(R().mail.empty());
}

// In the language's text form: 16-bit in language 24, as the message box compares them.
TEST_F(SonarCursor, ClearMessageRemovesTheSeven360TextsInOrder) {
  const char* const texts[] = {
      "Orbiview is not pinging. Start pinging Orbiview?",
      "360 sonar unit is retracted.  Deploy 360 sonar?",
      "Start pinging 360 Sonar?",
      "Deploy 360 Sonar?",
      "Stopping 360",
      "360 sonar unit is retracting",
      "360 Paused",
  };
  for (U32 language : {0u, 24u}) {
    // The language holds for one turn of the loop. Clearing the calls comes after it, so whatever
    // the change itself may record does not count.
    const TEST_LANGUAGE chosen(language);
    R().calls.clear();
    T_N_HISTORY_vClearMessage();
    std::vector<std::string> expect;
    // The text to remove must have the form in which it was put up, or the comparison finds no
    // match and the message stays on screen. Language 24 therefore expects the wide form.
    for (const char* t : texts) expect.push_back("remove " + (language == 24 ? TEST_WideText(t) : t));
    expect.emplace_back("sema 104");
    EXPECT_EQ(R().calls, expect) << language;
  }
}

// ---- Queries and menu actions

TEST_F(SonarCursor, TheDisplayedLowerRangeInFeetFollowsTheScreen) {
  // An automatic setting: the range on screen (30 m for 25 m of water), not the setting.
  H_DATABASE_bUpdateEverythingFloat(FCID("YSLD"), 0.0f, 2, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  T_N_HISTORY_vSetDepthUnits(U_METRES);
  T_N_HISTORY_vResetRanges();
  // The automatic choice works from this depth, so it must be set before
  // vAutoSelectLowerDepthRange runs. A setting of 0 in "YSLD" stands for automatic, and 25 m of
  // water gives a range of 30 m.
  T_N_HISTORY_pAddState()->fCurrentDepth = 25.0f;
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 0.0f;
  vAutoSelectLowerDepthRange();
  ASSERT_FLOAT_EQ(T_N_HISTORY_fCurrentDisplayedLowerRange(), 30.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGetLowerRangeForDisplay(), 30.0f);
  EXPECT_EQ(T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(), 98u);  // 98.43 ft
  // A manual setting is answered as it is, rounded to the nearest foot.
  struct Case {
    float metres;
    U32 feet;
  } cases[] = {{30.48f, 100}, {15.24f, 50}, {1000.0f, 3281}, {1.5f, 5}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingFloat(FCID("YSLD"), c.metres, 2, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
    EXPECT_EQ(T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(), c.feet) << c.metres;
  }
}

TEST_F(SonarCursor, ViewsThatBeginWithA2DPane) {
  // Raw view numbers, tested one by one on both sides, since the views that qualify do not form
  // one range: 21 does, 22 to 24 do not, 25 does again. The value -1 names no view and must be
  // refused, unlike -3, which asks about the view in front.
  for (S32 v : {21, 25, 28, 29, 30, 31, 52, 63, 72, 73, 77}) EXPECT_TRUE(T_N_HISTORY_bIs2DiewWithoutSplit(v)) << v;
  for (S32 v : {22, 23, 24, 32, 35, 40, 74, 155, -1}) EXPECT_FALSE(T_N_HISTORY_bIs2DiewWithoutSplit(v)) << v;
  View(SONAR_ZOOM_ICE_VIEW_PRIORITY);
  EXPECT_TRUE(T_N_HISTORY_bIs2DiewWithoutSplit(-3));
  View(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_FALSE(T_N_HISTORY_bIs2DiewWithoutSplit(-3));
}

TEST_F(SonarCursor, TheRemotePaneRebuildsEveryWindow) {
  // The flags are cleared first, so finding them set afterwards proves that this call set them and
  // not an earlier one.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  T_N_HISTORY_pAddState()->bForceResample = FALSE;
  // The windows are laid out again for the view the view task shows ("CVEW").
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), SONAR_SIDEVIEW, 2, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // Without this check the test would pass even if the windows were never laid out again.
  ASSERT_NE(T_N_HISTORY_eLaidOutView(), SONAR_SIDEVIEW);
  T_N_HISTORY_vSetVectroRemoteView(TRUE);
  EXPECT_EQ(T_N_HISTORY_eLaidOutView(), SONAR_SIDEVIEW);
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) EXPECT_TRUE(w.bTriggerTotalScreenUpdate);
  EXPECT_TRUE(T_N_HISTORY_pAddState()->bForceResample);
  EXPECT_EQ(R().calls, (std::vector<std::string>{"sema 104"}));
  T_N_HISTORY_vSetVectroRemoteView(FALSE);
  // The side-looking clear request is taken once.
  T_N_HISTORY_vClearSIBuffer();
  // Reading the request also clears it, so a second reader gets false and the buffer is cleared
  // once for each request.
  EXPECT_TRUE(T_N_HISTORY_bTakeClearSIBuffer());
  EXPECT_FALSE(T_N_HISTORY_bTakeClearSIBuffer());
}

TEST_F(SonarCursor, TheZoomViewMenuActions) {
  View(SONAR_ZOOM_VIEW_PRIORITY);
  T_N_HISTORY_vSetCursorWindow({0, 599, 1023, 0});
  TEST_vFillCursorStore(&TSUStore[1], 0);
  T_N_HISTORY_vShowCursor();
  EXPECT_TRUE(T_N_HISTORY_Cursor().bActive);
  EXPECT_TRUE(On("ICAC"));
  // Guards the index size() - 2 below, which would wrap round to a huge number on a short list.
  // The good click comes first, and the menus are closed before the last call.
  ASSERT_GE(R().calls.size(), 3u);
  EXPECT_EQ(R().calls.front(), "sema 100");
  EXPECT_EQ(R().calls[R().calls.size() - 2], "menus-");
  EXPECT_EQ(R().calls.back(), "sema 37");
  EXPECT_TRUE(T_N_HISTORY_bShowCursor());
  Key(HISTORY_KEY_EXIT);
  EXPECT_FALSE(T_N_HISTORY_bShowCursor());
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  R().clear();
  // The two calls together leave one click and one closing of the menus in the record, so just one
  // of them may behave like a chosen menu entry.
  T_N_HISTORY_vSetTrackBottomZoom(FALSE);
  T_N_HISTORY_vResetBottomZoom();
  EXPECT_EQ(R().calls, (std::vector<std::string>{"sema 100", "menus-"}));
}

TEST_F(SonarCursor, TheFuzzSeedsKeepTheCursorInItsPane) {
  const std::vector<FuzzSeed> seeds = SONAR_CURSOR_FUZZ_Seeds();
  // Must stop the test if it fails, because seeds[1] is used again below for the truncated inputs.
  ASSERT_EQ(seeds.size(), 3u);
  for (const FuzzSeed& seed : seeds) {
    // Each run reports by its result whether the cursor stayed inside its pane. The bytes are
    // passed with their length, as they need not end in a zero.
    EXPECT_TRUE(SONAR_CURSOR_FUZZ_bRun(reinterpret_cast<const uint8_t*>(seed.bytes.data()), seed.bytes.size()))
        << seed.name;
  }
  // The 2D seed switches the cursor on and moves it: its last key is EXIT.
  EXPECT_FALSE(T_N_HISTORY_Cursor().bActive);
  // Truncated inputs are read as zeros past their end.
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{50}})
    EXPECT_TRUE(SONAR_CURSOR_FUZZ_bRun(reinterpret_cast<const uint8_t*>(seeds[1].bytes.data()), n)) << n;
}

}  // namespace
