// The radar view task's editors through its key dispatch: the cursor (steps, clamping, rotation,
// wrap, waypoint snap), markers at the cursor and the marker editor, the blank-sector and the
// heading-line editors, and what the overlay layer draws for them (key help box, grey preview
// line, the translucent sector).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/layer_id.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "core/store/h_database.h"
#include "gfx/image/g_icon.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/view/u_view.h"
#include "radar/t_radar.h"
#include "radar/t_radar_cursor.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_overlay.h"
#include "radar/radar_net.h"
#include "radar/radar_seams.h"
#include "radar/u_radar.h"
#include "ui/dialog/t_messagebox.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"
#include "support/wide_text.h"

namespace {

// Puts the view's x origin at 0, the left edge of the 1024-pixel test page.
U32 XOrigin(void) { return 0; }
POINT g_waypoint = {0, 0};
bool g_bWaypoint = false;
U16 FindWaypoint(POINT pt, S32 w, S32 h, U16) {
  if (!g_bWaypoint) return 0xFFFF;
  return (std::abs(pt.x - g_waypoint.x) <= w && std::abs(pt.y - g_waypoint.y) <= h) ? 7 : 0xFFFF;
}
void CopyWaypoint(U32, POINT* p) { *p = g_waypoint; }
RADAR_SEAMS MakeSeams() {
  RADAR_SEAMS s = {};
  s.T_INFO_u32XOrigin = XOrigin;
  s.T_NAV_nFindNearbyWaypoint = FindWaypoint;
  s.T_NAV_vCopyWaypointPoint = CopyWaypoint;
  return s;
}
const RADAR_SEAMS kSeams = MakeSeams();

constexpr MBOX kViewMailbox = M_RADAR_CLIENT;   // stands in for the view task's
constexpr MBOX kMenuMailbox = M_RADAR_SERVER_TCP;  // ... and the menu task's

// Reads a signed item. The parameter type takes exactly a four-character literal plus its
// terminator, so an id of the wrong length does not compile. A failed fetch fails the test, names
// the id and does not stop the run.
S32 S(const char (&id)[5]) {
  S32 v = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr)) << id;
  return v;
}
// Unlike S and F, this does not check the fetch result; v starts at 0. The tests also read boolean
// items such as "ICAC" and "CRXM" through it.
U32 U(const char (&id)[5]) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}
float F(const char (&id)[5]) {
  float v = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr)) << id;
  return v;
}
// The three setters write value, priority, type and expiry in one call, so they work whether or
// not an earlier test created the item. DB_NEVER_EXPIRES keeps a value from ageing out during a
// slow run.
void SetS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetF(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
}

// Gives each test a radar task in a known state and a 1024 x 600 page to draw on. Tests feed keys
// and item changes straight into the task's handlers, then look at the database, the click
// semaphores and the pixels. Task and database state is global, so SetUp rewrites the items the
// tests rely on and TearDown initialises the task again.
class RadarEditors : public testing::Test {
 protected:
  static void SetUpTestSuite() { TEST_vServiceInit(); }
  // The order matters: seams, mailbox ids and items come first, then the task's init and run
  // state, then the scanner model, and last a frame. The cursor tests need that frame, because it
  // fixes the display centre that their pixel numbers start from.
  void SetUp() override {
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
    RADAR_vSetSeams(&kSeams);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), kViewMailbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), kMenuMailbox, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    SetU32("SRMC", 6);
    SetU32("SRRI", 4);
    SetU32("CCST", 3);
    SetU32("CVEW", RADAR_VIEW_PRIORITY);
    SetU32("CVAS", SPLIT_FULL_WINDOW);
    // "SRRO" 1 is the bow-up display and 2 north-up, as the heading test shows; the other tests
    // run bow-up.
    SetU32("SRRO", 1);
    SetU32("SRWO", 0);
    SetU32("SRSB", 0);
    SetU32("SRSE", 0);
    SetS32("SRHA", 0);
    // A range of 1; the marker editor test raises it to 6 before it opens the editor.
    SetF("CRRG", 1.0f);
    SetS32("ILAT", 1000000);
    SetS32("ILON", 2000000);
    SetF("IHDG", 0.0f);
    SetF("ILTD", 0.0f);
    SetF("ILND", 0.0f);
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    g_bWaypoint = false;
    T_RADAR_vInit(FALSE);
    T_RADAR_vSetRunState(3);
    T_RADAR_vHandleNewData(FCID("SRMC"), 6, TRUE);
    // Puts both markers back to "not placed" in two places: the database items and the drawing
    // code's own values. Resetting one alone would let a marker from an earlier test show up
    // again.
    for (FOURCHARID id : {FCID("CRE1"), FCID("CRE2"), FCID("CRV1"), FCID("CRV2")}) {
      H_DATABASE_bUpdateValueFloat(id, RADAR_MARKER_NOT_PLACED, P_NORMAL);
      float f = RADAR_MARKER_NOT_PLACED;
      U32 bits;
      // Item changes travel as a U32, so a float is passed as its bit pattern. A cast would
      // convert the number and lose the fraction.
      std::memcpy(&bits, &f, 4);
      T_RADAR_DRAW_vItemChanged(id, bits);
    }
    Drain();
    // Two 16-bit pixels share one U32, hence the division by 2.
    store.assign(1024 * 600 / 2, 0);
    TEST_vBitmapOver(&page, &store, 1024, 600);
    Frame();  // the cursor window and the display centre
    // Throws away clicks given during set-up, so that a test's first Clicks call reports its own
    // keys.
    Clicks();
  }
  void TearDown() override {
    T_RADAR_vInit(FALSE);
    RADAR_vSetSeams(nullptr);
    Drain();
  }
  // Empties both mailboxes and gives each message back to the mail memory. Without this, messages
  // posted by one test would stay queued for the next.
  static void Drain() {
    for (MBOX m : {kViewMailbox, kMenuMailbox})
      while (void* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
  }
  // The good and bad clicks given since the last call.
  struct ClickCount {
    bool good, bad;
  };
  // Takes both click semaphores, waiting at most one tick for each. Taking them uses the clicks
  // up, so a test calls this once before the key it wants to judge and once after.
  static ClickCount Clicks() {
    ClickCount c = {L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 1) == lsSUCCESS, L_SEMA_WaitTicks(SEMA_KEYCLICK_BAD, 1) == lsSUCCESS};
    return c;
  }
  // Hands a key-down message directly to the key dispatch, with no mailbox between, so the effects
  // are there on return. INFO and EXIT keep the default CURSOR_ILLEGAL; count is the repeat count
  // that sets how far a cursor key moves.
  static void Key(U32 key, CURSOR_POSITION dir = CURSOR_ILLEGAL, U32 count = 1) {
    MSG_KEY_CHANGE m = {};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = key;
    m.state = KEY_DOWN;
    m.count = count;
    m.cursor = dir;
    T_RADAR_vHandleKey(&m);
  }
  // Draws a whole radar view over the full page. Rows count upwards: 599 is the top of the window
  // and 0 the bottom, so "north" on the screen means a larger y.
  void Frame(LAYER_ID view = RADAR_VIEW_PRIORITY) {
    WINDOW_SPECIFICATION window = {};
    window.currentLayer = view;
    window.drawWindow = {0, 599, 1023, 0};
    T_RADAR_vDrawView(&page, &window);
  }
  // Draws the overlay layer by itself on whatever the page holds, so tests call Clear first to be
  // able to tell drawn pixels from old ones.
  void Overlay() {
    WINDOW_SPECIFICATION window = {};
    window.currentLayer = RADAR_VIEW_PRIORITY;
    window.drawWindow = {0, 599, 1023, 0};
    T_RADAR_vDrawRadarOverlayLayer(&page, &window);
  }
  // Goes through G_PIXEL_iLogicalIndex because the buffer order need not match x and y; indexing
  // by y * 1024 + x would assume that it does.
  COLOR Px(S32 x, S32 y) const { return G_PIXEL_pcolBuffer(&page)[G_PIXEL_iLogicalIndex(&page, x, y)]; }
  void Clear(COLOR c) {
    for (S32 y = 0; y < 600; ++y)
      for (S32 x = 0; x < 1024; ++x) G_PIXEL_pcolBuffer(&page)[G_PIXEL_iLogicalIndex(&page, x, y)] = c;
  }
  std::vector<U32> store;
  BITMAP page{};
};

TEST_F(RadarEditors, TheFirstMoveActivatesTheCursorAtTheBoatAndStepsGrowWithTheCount) {
  const double ppm = T_RADAR_fCalcPixelsPerMM();
  ASSERT_GT(ppm, 0.0);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 1);
  EXPECT_EQ(U("ICAC"), 1u);
  EXPECT_EQ(S("ICPX"), 512);
  EXPECT_EQ(S("ICPY"), 301) << "the boat at the centre (512, 300), one pixel north";
  EXPECT_EQ(S("ICLN"), 2000000);
  // One pixel covers 1 / ppm position units, so a pixel step is compared after rounding to the
  // nearest whole unit.
  EXPECT_EQ(S("ICLT"), 1000000 + static_cast<S32>(std::lround(1 / ppm)));
  EXPECT_TRUE(Clicks().good);
  struct Case {
    CURSOR_POSITION dir;
    U32 count;
    S32 dx, dy;
  };
  // A step is twice the count, but 1 pixel for counts 0 and 1 and at most 256: count 5 gives 10,
  // and 200 gives 256 instead of 400. A diagonal moves by the full step on both axes.
  for (const Case& c : {Case{CURSOR_EAST, 5, 10, 0}, Case{CURSOR_SOUTH_WEST, 2, -4, -4}, Case{CURSOR_SOUTH, 200, 0, -256},
                        Case{CURSOR_NORTH, 0, 0, 1}}) {
    // Read again for each case, since the cursor goes on from where the previous case left it.
    const S32 x = S("ICPX"), y = S("ICPY");
    Key(KEY_BIT_CURSOR, c.dir, c.count);
    EXPECT_EQ(S("ICPX") - x, c.dx) << c.count;
    EXPECT_EQ(S("ICPY") - y, c.dy) << c.count;
  }
  // Clamped so that the cursor icon (21 x 21) stays in the pane.
  for (int i = 0; i < 5; ++i) Key(KEY_BIT_CURSOR, CURSOR_EAST, 200);
  // Five steps of 256 make 1280 pixels, more than the pane's width, so the limit is reached from
  // any start. A 21-pixel icon has 10 pixels on each side of its middle, which leaves 1013 as the
  // last column.
  EXPECT_EQ(S("ICPX"), 1023 - 10);
  for (int i = 0; i < 5; ++i) Key(KEY_BIT_CURSOR, CURSOR_SOUTH, 200);
  EXPECT_EQ(S("ICPY"), 10);
  // The line from the centre (512, 300) to the cursor (1013, 10) crosses column 762 near row 155.
  Frame();
  // Takes eleven rows around the expected crossing and compares them with the same rows drawn
  // without a cursor. That way the test depends neither on the line's colour nor on its exact
  // rounding.
  std::vector<COLOR> with;
  for (S32 y = 150; y <= 160; ++y) with.push_back(Px(762, y));
  Key(KEY_BIT_EXIT);
  EXPECT_EQ(U("ICAC"), 0u);
  Frame();
  std::vector<COLOR> without;
  for (S32 y = 150; y <= 160; ++y) without.push_back(Px(762, y));
  EXPECT_NE(with, without) << "the cursor line is drawn while the cursor is active";
}

TEST_F(RadarEditors, TheNavigationTickKeepsTheCursorOnScreenAndMovesItsPosition) {
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 5);
  const S32 x = S("ICPX"), lon = S("ICLN");
  // The pixel position is the fixed quantity in a tick and the world position follows from it: the
  // boat goes 500 east, so the point under the cursor does too.
  SetS32("ILON", 2000000 + 500);  // the boat moved 500 m east
  T_RADAR_vUpdateCursorPosition();
  EXPECT_EQ(S("ICPX"), x) << "the cursor stays where it is on the screen";
  EXPECT_EQ(S("ICLN"), lon + 500);
  Key(KEY_BIT_EXIT);
  SetS32("ILON", 2000000 + 900);
  T_RADAR_vUpdateCursorPosition();
  EXPECT_EQ(U("ICAC"), 0u) << "no cursor: the tick changes nothing";
}

TEST_F(RadarEditors, TheBearingScaleFollowsItsSwitch) {
  T_RADAR_DRAW_vItemChanged(FCID("SRBS"), 1);
  Frame();
  EXPECT_NE(Px(512 + 280, 300), 0) << "the 90 degree tick, 276 to 299 pixels from the centre";
  EXPECT_NE(Px(512 - 290, 300), 0) << "the 270 degree tick";
  EXPECT_EQ(Px(512 + 270, 300), 0) << "inside the ticks";
  T_RADAR_DRAW_vItemChanged(FCID("SRBS"), 0);
  Frame();
  EXPECT_EQ(Px(512 + 280, 300), 0);
  // Switched on again at the end because SetUp sends no "SRBS" change of its own.
  T_RADAR_DRAW_vItemChanged(FCID("SRBS"), 1);
}

TEST_F(RadarEditors, TheMessageLayerDrawsTheShownTextOnly) {
  Clear(0);
  T_RADAR_vDrawMessage(&page);
  // Samples every third pixel in both directions and stops at the first one that is not 0; a
  // dialog is far larger than the gaps.
  bool any = false;
  for (S32 y = 0; y < 600 && !any; y += 3)
    for (S32 x = 0; x < 1024 && !any; x += 3) any = Px(x, y) != 0;
  EXPECT_FALSE(any) << "no message: nothing drawn";
  T_RADAR_vShowMessage(RADAR_NOT_ALLOWED_MSG);
  EXPECT_FALSE(T_RADAR_bMessageGenericFormat()) << "the plain dialog";
  T_RADAR_vDrawMessage(&page);
  EXPECT_NE(Px(512, 300), 0) << "a dialog in the middle of the screen";
  // This replaces the message shown before it: clearing RADAR_READY_MSG alone leaves nothing
  // showing.
  T_RADAR_vShowMessage(RADAR_READY_MSG);
  EXPECT_TRUE(T_RADAR_bMessageGenericFormat());
  T_RADAR_vClearMessage(RADAR_READY_MSG);
  EXPECT_EQ(T_RADAR_pcMessageShowing(), nullptr);
}

TEST_F(RadarEditors, TheCursorTurnsWithTheHeadingUnlessNorthUp) {
  const double ppm = T_RADAR_fCalcPixelsPerMM();
  SetF("IHDG", 90.0f);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 5);  // 1 pixel for the first press ... count 5 gives 10
  const S32 d = static_cast<S32>(std::lround(10 / ppm));
  EXPECT_EQ(S("ICLN") - 2000000, d) << "bow up, heading east: up on screen is east";
  EXPECT_NEAR(S("ICLT"), 1000000, 1);
  // A move keeps the heading the cursor was taken at; the navigation tick takes the new one.
  SetF("IHDG", 180.0f);
  // The heading is now 180, but the cursor still carries 90 in "ICHD", so this second press adds
  // another d to the east. The two presses together put the cursor 20 pixels above the centre.
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 5);
  EXPECT_EQ(S("ICLN") - 2000000, 2 * d);
  EXPECT_FLOAT_EQ(F("ICHD"), 90.0f);
  // The tick takes over heading 180 and works the position out again from the same pixel. The
  // offset of 2 * d that pointed east now points south.
  T_RADAR_vUpdateCursorPosition();
  EXPECT_FLOAT_EQ(F("ICHD"), 180.0f);
  EXPECT_EQ(S("ICLT") - 1000000, -2 * d) << "heading south: up on screen is south";
  // Leaving first makes the next press start a new cursor at the boat instead of moving the old
  // one.
  Key(KEY_BIT_EXIT);
  SetF("IHDG", 90.0f);
  SetU32("SRRO", 2);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 5);
  EXPECT_NEAR(S("ICLN"), 2000000, 1);
  EXPECT_EQ(S("ICLT") - 1000000, d) << "north up: up on screen is north";
}

TEST_F(RadarEditors, TheCursorWrapsAtTheDateLineAndStopsAtTheWorldsTopAndBottom) {
  const double ppm = T_RADAR_fCalcPixelsPerMM();
  // The boat sits one unit short of both limits, so a single diagonal step crosses the two of them
  // together.
  SetS32("ILON", 20038300 - 1);
  SetS32("ILAT", 15433198 - 1);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH_EAST, 5);
  const S32 x = 20038300 - 1 + static_cast<S32>(std::lround(10 / ppm));
  // 40076600 is the full way round, twice 20038300. With a step of 100, for example, 20038399
  // becomes -20038201. Latitude does not wrap; it stops at 15433198.
  EXPECT_EQ(S("ICLN"), x - 40076600);
  EXPECT_EQ(S("ICLT"), 15433198);
}

TEST_F(RadarEditors, TheCursorSnapsToAWaypointWithinTenPixelsWhileTheOverlayIsOn) {
  const double ppm = T_RADAR_fCalcPixelsPerMM();
  g_bWaypoint = true;
  g_waypoint = {2000000 + static_cast<S32>(std::lround(35 / ppm)), 1000000};  // 35 pixels east of the boat
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 1);
  EXPECT_EQ(T_RADAR_CURSOR_u32Waypoint(), 0xFFFFu) << "overlay off: no snap";
  // "SRWO" switches the waypoint overlay on. The cursor stands 1 pixel east of the boat at this
  // point, and the distances below count on from there.
  SetU32("SRWO", 1);
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 9);  // 18 more: 19 pixels east, 16 short of the waypoint
  EXPECT_EQ(T_RADAR_CURSOR_u32Waypoint(), 0xFFFFu);
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 4);  // 27 pixels east: within 10
  EXPECT_EQ(T_RADAR_CURSOR_u32Waypoint(), 7u);
  EXPECT_EQ(S("ICLN"), g_waypoint.x);
  EXPECT_EQ(S("ICPX"), 512 + 35) << "the cursor jumps onto the waypoint";
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 4);  // 8 pixels past it: still snapped
  EXPECT_EQ(T_RADAR_CURSOR_u32Waypoint(), 7u);
  EXPECT_EQ(S("ICLN"), g_waypoint.x);
  // Steps add up while the cursor is held on the waypoint: 8 pixels from the last press and 4 from
  // this one make 12, beyond the limit of 10. If each press started again from the waypoint, small
  // steps could never leave it.
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 2);  // 12 pixels past: dropped
  EXPECT_EQ(T_RADAR_CURSOR_u32Waypoint(), 0xFFFFu);
  EXPECT_GT(S("ICLN"), g_waypoint.x);
}

TEST_F(RadarEditors, OutsideTheRadarViewsTheCursorKeyGivesTheBadClick) {
  SetU32("CVEW", 1);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 1);
  EXPECT_TRUE(Clicks().bad);
  EXPECT_EQ(U("ICAC"), 0u);
  // The view alone does not decide: in the combined view the active pane in "CVAS" counts as well.
  SetU32("CVEW", RADAR_PLUS_CHART_VIEW_PRIORITY);
  SetU32("CVAS", SPLIT_RIGHT_WINDOW);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 1);
  EXPECT_EQ(U("ICAC"), 1u) << "the right pane of view 57 is a radar view";
}

TEST_F(RadarEditors, InfoAtTheCursorPlacesMarkerOneThenTwoThenRefuses) {
  Key(KEY_BIT_INFO);
  EXPECT_TRUE(Clicks().bad) << "no cursor";
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 1);
  // Bearing and distance are written by hand after the cursor move, which gives the markers round
  // numbers. The distance is in metres and the ring in nautical miles: 926 m becomes 0.5.
  SetF("ICBH", 30.0f);
  SetF("ICBD", 1852.0f * 0.5f);
  SetF("IHDG", 350.0f);
  Clicks();
  Key(KEY_BIT_INFO);
  EXPECT_TRUE(Clicks().good);
  EXPECT_FLOAT_EQ(F("CRE1"), 40.0f) << "bearing 30 less heading 350, plus 360";
  EXPECT_FLOAT_EQ(F("CRV1"), 0.5f);
  EXPECT_FLOAT_EQ(F("CRV2"), RADAR_MARKER_NOT_PLACED);
  // Marker 1 now holds a value, so the next INFO goes to marker 2. Its bearing is 340 - 350 = -10,
  // plus 360 gives 350.
  SetF("ICBH", 340.0f);
  Key(KEY_BIT_INFO);
  EXPECT_FLOAT_EQ(F("CRE2"), 350.0f);
  EXPECT_FLOAT_EQ(F("CRV2"), 0.5f);
  Clicks();
  Key(KEY_BIT_INFO);
  EXPECT_TRUE(Clicks().bad) << "both placed";
  EXPECT_FLOAT_EQ(F("CRE2"), 350.0f);
}

TEST_F(RadarEditors, TheMarkerEditorStartsAtTenDegreesAndAThirdOfTheRangeAndClampsTheRing) {
  SetF("CRRG", 6.0f);
  T_RADAR_vHandleEblVrm1();
  EXPECT_EQ(T_RADAR_CURSOR_u8EditingMarker(), 1);
  EXPECT_FLOAT_EQ(T_RADAR_DRAW_fEbl(0), 10.0f);
  // The starting ring is 0.33 of the range, 6 x 0.33 = 1.98, not an exact third.
  EXPECT_NEAR(T_RADAR_DRAW_fVrm(0), 1.98f, 1e-5);
  Key(KEY_BIT_CURSOR, CURSOR_WEST, 3);
  // Each count turns the bearing line by 360 / 1024 = 0.3515625 degrees, so three counts west take
  // 10 to about 8.945.
  EXPECT_NEAR(T_RADAR_DRAW_fEbl(0), 10.0f - 3 * 0.3515625f, 1e-4);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH_EAST, 1);
  EXPECT_NEAR(T_RADAR_DRAW_fEbl(0), 10.0f - 3 * 0.3515625f, 1e-4) << "diagonals do nothing";
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 2);
  // Each count moves the ring by a 300th of the range, here 0.02, so two counts give 2.02.
  EXPECT_NEAR(T_RADAR_DRAW_fVrm(0), 1.98f + 2 * 6.0f / 300, 1e-4);
  Clicks();
  // 200 counts are 4.0, more than the 2.02 there is, so the ring stops at 0 and the limit is
  // answered with the bad click.
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH, 200);
  EXPECT_FLOAT_EQ(T_RADAR_DRAW_fVrm(0), 0.0f);
  EXPECT_TRUE(Clicks().bad) << "below 0";
  // The first press brings the ring to 4.0, still within the range; the second would make 8.0 and
  // meets the upper limit of 6.
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 200);
  Key(KEY_BIT_CURSOR, CURSOR_NORTH, 200);
  EXPECT_FLOAT_EQ(T_RADAR_DRAW_fVrm(0), 6.0f) << "above the range: the range";
  EXPECT_TRUE(Clicks().bad);
  EXPECT_FLOAT_EQ(F("CRV1"), RADAR_MARKER_NOT_PLACED) << "nothing written before INFO";
  // The overlay: the editing box at the top right, the bearing line dashed in marker 1's colour.
  Clear(0);
  Overlay();
  EXPECT_EQ(Px(1023, 599), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(Px(1023, 500), gCOLOR_pcolColorTable[32]);
  // INFO is what copies the edited pair into the database and closes the editor; until then the
  // change lives in the drawing values.
  Key(KEY_BIT_INFO);
  EXPECT_EQ(T_RADAR_CURSOR_u8EditingMarker(), 0);
  EXPECT_FLOAT_EQ(F("CRV1"), 6.0f);
  EXPECT_NEAR(F("CRE1"), 10.0f - 3 * 0.3515625f, 1e-4);
  // Editing again and leaving with EXIT restores the values.
  T_RADAR_vHandleEditEblVrm();
  // Ten counts lower the ring to 5.8 on the display, so the return to 6.0 after EXIT is a real
  // restore.
  Key(KEY_BIT_CURSOR, CURSOR_SOUTH, 10);
  Key(KEY_BIT_EXIT);
  EXPECT_FLOAT_EQ(T_RADAR_DRAW_fVrm(0), 6.0f);
  EXPECT_FLOAT_EQ(F("CRV1"), 6.0f);
  // Delete: both values not placed.
  T_RADAR_vHandleDeleteEblVrm();
  EXPECT_FLOAT_EQ(F("CRV1"), RADAR_MARKER_NOT_PLACED);
  EXPECT_FLOAT_EQ(F("CRE1"), RADAR_MARKER_NOT_PLACED);
}

TEST_F(RadarEditors, TheEditorsRefuseOutsideTheRadarViews) {
  SetU32("CVEW", 1);
  Clicks();
  T_RADAR_vHandleEblVrm1();
  T_RADAR_vHandleSectorBlanking();
  T_RADAR_vHandleAdjustHeadingLine();
  // One check after the three calls shows that a bad click was given; the next line shows that
  // none of the editors opened.
  EXPECT_TRUE(Clicks().bad);
  EXPECT_FALSE(T_RADAR_CURSOR_bAnyEditor());
}

TEST_F(RadarEditors, AnAnticlockwiseSectorIsWrittenClockwiseAndCancelLeavesTheItems) {
  SetU32("SRSB", 100);
  SetU32("SRSE", 0);
  T_RADAR_vHandleSectorBlanking();
  ASSERT_TRUE(T_RADAR_CURSOR_bSectorEditing());
  Key(KEY_BIT_INFO);  // the start stays at 100; now the end
  // The end starts out from the chosen start, not from the stored "SRSE". Sector angles are in
  // 1024ths of a turn and move by the plain count, so four presses of 10 west lead from 100 to 60.
  for (int i = 0; i < 4; ++i) Key(KEY_BIT_CURSOR, CURSOR_WEST, 10);
  EXPECT_EQ(T_RADAR_CURSOR_State().s8SectorFillDirection, -1);
  EXPECT_EQ(T_RADAR_CURSOR_State().u32SectorBlankingEnd, 60u);
  Key(KEY_BIT_EXIT);
  EXPECT_EQ(U("SRSB"), 100u);
  EXPECT_EQ(U("SRSE"), 0u);
  EXPECT_FALSE(T_RADAR_CURSOR_bSectorEditing());
  T_RADAR_vHandleSectorBlanking();
  Key(KEY_BIT_INFO);
  for (int i = 0; i < 4; ++i) Key(KEY_BIT_CURSOR, CURSOR_WEST, 10);
  // The stored pair is read clockwise from "SRSB" to "SRSE". An arc drawn from 100 back to 60
  // covers the same angles as one from 60 up to 100, so the two ends are exchanged when written.
  Key(KEY_BIT_INFO);
  EXPECT_EQ(U("SRSB"), 60u);
  EXPECT_EQ(U("SRSE"), 100u);
  // Moving the start wraps at 0 and 1024.
  SetU32("SRSB", 2);
  T_RADAR_vHandleSectorBlanking();
  // 2 - 5 = -3, plus 1024 gives 1021.
  Key(KEY_BIT_CURSOR, CURSOR_WEST, 5);
  EXPECT_EQ(T_RADAR_CURSOR_State().u32SectorBlankingStart, 1021u);
  Key(KEY_BIT_EXIT);
  T_RADAR_vHandleClearSectorBlanking();
  EXPECT_EQ(U("SRSB"), 0u);
  EXPECT_EQ(U("SRSE"), 0u);
}

TEST_F(RadarEditors, HeadingLineStepsForBothScannersAndTheGreyPreviewLine) {
  SetS32("SRHA", 0);
  T_RADAR_vHandleAdjustHeadingLine();
  ASSERT_TRUE(T_RADAR_CURSOR_State().bHeadingLineAdjustmentInProgress);
  // No change yet: the help box and the heading line only.
  Clear(0);
  Overlay();
  // The pixel checks are relative to the drawing code's own centre, so they follow it if the
  // layout moves.
  const POINT c = T_RADAR_DRAW_ptCentre();
  EXPECT_EQ(Px(c.x, c.y + 100), RADAR_HEADING_LINE_COLOR);
  EXPECT_EQ(Px(c.x - 200, c.y), 0) << "no grey line";
  // A pulse scanner counts the heading offset in 1024ths of a turn, one per count: 2 x 128 = 256.
  // The running value is kept in "CRHA" while "SRHA" waits for INFO.
  for (int i = 0; i < 2; ++i) Key(KEY_BIT_CURSOR, CURSOR_EAST, 128);
  EXPECT_EQ(S("CRHA"), 256);
  Clear(0);
  Overlay();
  EXPECT_EQ(Px(c.x - 200, c.y), 0xB596) << "+256 (a quarter turn): the grey line points left";
  EXPECT_EQ(Px(c.x + 200, c.y), 0);
  EXPECT_EQ(Px(1023, 530), gCOLOR_pcolColorTable[32]) << "the key help box";
  Key(KEY_BIT_CURSOR, CURSOR_WEST, 300);
  EXPECT_EQ(S("CRHA"), 1024 + 256 - 300) << "below 0: plus 1024";
  Key(KEY_BIT_EXIT);
  EXPECT_EQ(S("CRHA"), 0) << "EXIT writes the saved value back";
  EXPECT_FALSE(T_RADAR_CURSOR_bAnyEditor());
  // Accepting on a pulse scanner also writes "SRHA", which the pulse server sends.
  T_RADAR_vHandleAdjustHeadingLine();
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 3);
  Key(KEY_BIT_INFO);
  EXPECT_EQ(S("SRHA"), 3);
  EXPECT_EQ(S("CRHA"), 3);
  // CHIRP: half a degree per count, 1800 + one step wraps to -1795; +900 points left as well.
  SetS32("SRHA", 1800);
  T_RADAR_vHandleNewData(FCID("SRMC"), 83, TRUE);
  T_RADAR_vHandleAdjustHeadingLine();
  // CHIRP offsets are in tenths of a degree, 5 per count, and wrap over 3600: 1800 + 5 = 1805,
  // less 3600 gives -1795.
  Key(KEY_BIT_CURSOR, CURSOR_EAST, 1);
  EXPECT_EQ(S("CRHA"), -1795);
  Key(KEY_BIT_EXIT);
  SetS32("SRHA", 0);
  T_RADAR_vHandleAdjustHeadingLine();
  // A diagonal with an east part counts as east here, unlike in the marker editor. 2 x 90 counts
  // of 5 make 900, a quarter turn like 256 on the pulse scanner, so the same pixel is checked.
  for (int i = 0; i < 2; ++i) Key(KEY_BIT_CURSOR, CURSOR_SOUTH_EAST, 90);
  EXPECT_EQ(S("CRHA"), 900);
  Clear(0);
  Overlay();
  EXPECT_EQ(Px(c.x - 200, c.y), 0xB596);
  Key(KEY_BIT_INFO);
  EXPECT_EQ(S("SRHA"), 0) << "the CHIRP scanner confirms the value in SRHA itself";
}

// The sector fill against a bearing computed with atan2: every pixel within radius 300 more than
// half a step from a step boundary is blended exactly when its step lies on the arc.
TEST_F(RadarEditors, TheSectorFillCoversTheArcThroughTheTopWithinRadius300) {
  const COLOR old = 0x8410;  // r 16, g 32, b 16
  Clear(old);
  const POINT c = {512, 300};
  // Steps run clockwise from straight up, 1024 to the turn, and both end steps are filled: 1000 to
  // 1023 and 0 to 24, 49 steps in all. The start is larger than the end, so the arc passes through
  // 0.
  T_RADAR_vFillArc(&page, c, 1000, 24);
  // The fill mixes 205 parts white with 51 parts of the old pixel out of 256, channel by channel
  // and rounding down. Red and blue become 7171 / 256 = 28 and green 14547 / 256 = 56, which makes
  // 0xE71C.
  const COLOR blended = static_cast<COLOR>(((31 * 205 + 16 * 51) / 256) << 11 | ((63 * 205 + 32 * 51) / 256) << 5 |
                                           ((31 * 205 + 16 * 51) / 256));
  U32 inside = 0, checked = 0;
  for (S32 dy = -302; dy <= 299; ++dy) {
    for (S32 dx = -302; dx <= 302; ++dx) {
      if (c.y + dy < 0 || c.y + dy > 599) continue;
      const S32 r2 = dx * dx + dy * dy;
      // With dx as the first argument, the angle is measured clockwise from up, as a bearing is:
      // dx 1, dy 0 gives 90 degrees. Negative results on the left side are brought into 0 to 360.
      double deg = std::atan2(dx, dy) * 180.0 / 3.14159265358979323846;
      if (deg < 0) deg += 360.0;
      const double step = deg * 1024.0 / 360.0;
      const double frac = step - std::floor(step);
      if (frac < 0.05 || frac > 0.95) continue;  // too near a step boundary to tell
      if (r2 > 89000 && r2 < 91000) continue;  // the rim is drawn by whole rows
      const bool bOnArc = r2 >= 4 && r2 <= 90000 && (step >= 1000.0 || step < 25.0) && (dy != 0 || dx != 0);
      const COLOR p = Px(c.x + dx, c.y + dy);
      ++checked;
      if (bOnArc) {
        ++inside;
        // ASSERT ends the test at the first wrong pixel; with several hundred thousand pixels,
        // EXPECT could flood the output.
        ASSERT_EQ(p, blended) << dx << "," << dy;
      } else {
        ASSERT_EQ(p, old) << dx << "," << dy;
      }
    }
  }
  // Guards against the skips above emptying the test. 49 of 1024 steps in a circle of radius 300
  // are about 13500 pixels, of which some nine tenths remain after the boundary strips are left
  // out.
  EXPECT_GT(inside, 10000u);
  EXPECT_GT(checked, 300000u);
  // About 351.6 degrees to 8.4 degrees: the top is filled, 345 and 15 degrees are not.
  EXPECT_EQ(Px(512, 500), blended);
  EXPECT_EQ(Px(512 + static_cast<S32>(200 * std::sin(15 * 3.14159265 / 180)), 300 + static_cast<S32>(200 * std::cos(15 * 3.14159265 / 180))), old);
}

TEST_F(RadarEditors, TheSectorEditorDrawsItsLinesAndTheFill) {
  SetU32("SRSB", 1000);
  SetU32("SRSE", 0);
  T_RADAR_vHandleSectorBlanking();
  Key(KEY_BIT_INFO);
  // 1000 + 48 = 1048, less 1024 gives 24; the direction stays clockwise although the end is now
  // the smaller number.
  for (int i = 0; i < 2; ++i) Key(KEY_BIT_CURSOR, CURSOR_EAST, 24);  // 1000 -> 24 clockwise
  EXPECT_EQ(T_RADAR_CURSOR_State().s8SectorFillDirection, 1);
  Clear(0x0000);
  Overlay();
  const POINT c = T_RADAR_DRAW_ptCentre();
  // Three columns beside the centre keep the sample off the upright heading line while its
  // bearing, about 0.7 degrees, is still inside the arc. White over black gives 24, 50, 24, that
  // is 0xC658.
  EXPECT_EQ(Px(c.x + 3, c.y + 250), static_cast<COLOR>((31 * 205 / 256) << 11 | (63 * 205 / 256) << 5 | (31 * 205 / 256)));
  EXPECT_EQ(Px(c.x, c.y - 100), 0) << "nothing below the centre";
  // A clockwise arc is written as it was entered, without exchanging the ends.
  Key(KEY_BIT_INFO);
  EXPECT_EQ(U("SRSB"), 1000u);
  EXPECT_EQ(U("SRSE"), 24u);
}

TEST_F(RadarEditors, TheCaptionsBlinkThreeTicksOnAndEightOff) {
  T_RADAR_vLoadStandbyMessageLayer(TRUE);
  EXPECT_TRUE(T_RADAR_OVERLAY_bStandbyShown());
  std::vector<int> shown;
  for (int i = 0; i < 22; ++i) {
    T_RADAR_OVERLAY_vBlinkTick(TRUE);
    shown.push_back(T_RADAR_OVERLAY_bStandbyShown() ? 1 : 0);
  }
  // Loading shows the caption at once and counts as the first of its three ticks, so two remain
  // here before eight ticks off. The full cycle is 11 ticks.
  const std::vector<int> want = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(shown, want);
  T_RADAR_vLoadStandbyMessageLayer(FALSE);
  EXPECT_FALSE(T_RADAR_OVERLAY_bStandbyLoaded());
  T_RADAR_vLoadStandbyMessageLayer(FALSE);  // no timer: nothing happens
}

TEST_F(RadarEditors, TheChirpStandboxBoxFollowsTheScannersStateInItsPane) {
  // The model goes into the database and also to the handler, since the test passes item changes
  // on itself.
  SetU32("SRMC", RADAR_MODEL_CHIRP);
  T_RADAR_vHandleNewData(FCID("SRMC"), RADAR_MODEL_CHIRP, TRUE);
  SetU32("CVEW", RADAR_PLUS_CHART_VIEW_PRIORITY);
  T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_STANDBY, TRUE);  // standing by: ready to transmit
  ASSERT_EQ(T_RADAR_u32State(), static_cast<U32>(RADAR_STATE_READY));
  ASSERT_EQ(T_MESSAGEBOX_u32LocalCount(), 1u);
  MESSAGEBOX_LOCAL_CONF_NODE box = {};
  ASSERT_TRUE(T_MESSAGEBOX_bFrontLocal(&box));
  EXPECT_STREQ(box.pTitle, "Radar");
  EXPECT_STREQ(box.pStatement, "Standby");
  EXPECT_STREQ(box.pLeftChoice, "Off");
  EXPECT_EQ(box.pYes, T_RADAR_vStartChirpTransmit);
  // In the combined view the box belongs to the right pane; in the full radar view below it takes
  // the whole window.
  EXPECT_EQ(box.eViewSplit, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(box.u32SplitSizeFcid, FCID("SZRC"));
  // Asleep: the power icon and one "Standby" button that connects.
  SetU32("CVEW", RADAR_VIEW_PRIORITY);
  T_RADAR_vHandleNewData(FCID("CRSE"), QUANTUM_MODE_SLEEP, TRUE);
  ASSERT_EQ(T_MESSAGEBOX_u32LocalCount(), 1u) << "the earlier box was removed";
  ASSERT_TRUE(T_MESSAGEBOX_bFrontLocal(&box));
  EXPECT_EQ(box.pLeftChoice, nullptr);
  EXPECT_STREQ(box.pRightChoice, "Standby");
  EXPECT_EQ(box.pYes, T_RADAR_vConnectToRadar);
  EXPECT_EQ(box.eViewSplit, SPLIT_FULL_WINDOW);
  T_RADAR_vDisplayInPaneMessage(FALSE);
  EXPECT_EQ(T_MESSAGEBOX_u32LocalCount(), 0u);
  // In a 16-bit language the box takes its texts in their 16-bit form (the box measures and
  // copies them as 16-bit text), and the removal finds it by the same text.
  struct English {
    // Runs even when an ASSERT leaves the test early, so the 16-bit language cannot leak into
    // later tests.
    ~English() { SetU32("SLNG", 0); }
  } english;
  SetU32("SLNG", 24);
  T_RADAR_vDisplayInPaneMessage(TRUE);
  ASSERT_EQ(T_MESSAGEBOX_u32LocalCount(), 1u);
  ASSERT_TRUE(T_MESSAGEBOX_bFrontLocal(&box));
  // High byte first, ended by two zero bytes. The comparison is by memcmp because the text begins
  // with a zero byte, where string functions would already stop.
  const char wideStandby[] = {0, 'S', 0, 't', 0, 'a', 0, 'n', 0, 'd', 0, 'b', 0, 'y', 0, 0};
  ASSERT_NE(box.pRightChoice, nullptr);
  EXPECT_EQ(std::memcmp(box.pRightChoice, wideStandby, sizeof wideStandby), 0);
  const char wideRadar[] = {0, 'R', 0, 'a', 0, 'd', 0, 'a', 0, 'r', 0, 0};
  EXPECT_EQ(std::memcmp(box.pTitle, wideRadar, sizeof wideRadar), 0);
  T_RADAR_vDisplayInPaneMessage(FALSE);
  EXPECT_EQ(T_MESSAGEBOX_u32LocalCount(), 0u);
}

// "Auto Tune" from the menu: the tuning messages, then the start-transmission question, whose
// Yes turns transmission on; a tune started by another unit does not ask. The question is in the
// language's text form (16-bit in language 24, as the message box reads it).
TEST_F(RadarEditors, AutoTuneFromTheMenuEndsWithTheStartTransmissionQuestion) {
  const std::string question = "Auto tune complete.  Start radar transmission?";
  for (U32 language : {0u, 24u}) {
    SCOPED_TRACE(language);
    const TEST_LANGUAGE chosen(language);
    // A text in the language's form; the statement with its terminator.
    const auto form = [language](const std::string& text) { return language == 24 ? TEST_WideText(text) : text; };
    // Includes the terminator, two zero bytes in the 16-bit form, so the comparison below also
    // shows that the text ends where it should.
    const std::string statement = form(question) + std::string(language == 24 ? 2 : 1, '\0');
    T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_ACTIVE, TRUE);
    T_RADAR_vClearMessage(RADAR_READY_MSG);  // "Radar Ready" ends by its timer
    // The scanner must be transmitting beforehand, as the message expected below says that
    // transmission was stopped.
    H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_RADAR_vHandleAutoTune();
    EXPECT_EQ(U("CRAT"), 1u);
    ASSERT_NE(T_RADAR_pcMessageShowing(), nullptr);
    EXPECT_EQ(TEST_ScreenText(T_RADAR_pcMessageShowing()),
              form("Transmission has been stopped while the radar is tuning"));
    T_RADAR_vHandleNewData(FCID("CRAT"), 1, TRUE);  // its own write coming back changes nothing
    T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_AUTO_TUNE, TRUE);
    EXPECT_EQ(TEST_ScreenText(T_RADAR_pcMessageShowing()), form("Radar Tuning"));
    // The checks compare against this count, so confirmations already waiting do not matter.
    const U32 before = T_MESSAGEBOX_u32ConfCount();
    T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_TUNING_DONE, TRUE);
    EXPECT_EQ(T_RADAR_pcMessageShowing(), nullptr);
    ASSERT_EQ(T_MESSAGEBOX_u32ConfCount(), before + 1);
    MESSAGEBOX_CONF_NODE box = {};
    ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&box));
    EXPECT_EQ(std::string(box.pStatement, statement.size()), statement);
    EXPECT_EQ(U("CRAT"), 0u);
    // Set to FALSE first, so that the 1 read after pYes can have come from the button alone.
    H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
    ASSERT_NE(box.pYes, nullptr);
    box.pYes();
    EXPECT_EQ(U("CRXM"), 1u) << "Yes starts the transmission";
    // Takes the question away again, which brings the count back to "before" for the check below
    // and for the next language.
    T_MESSAGEBOX_vRemoveAllMatching(statement.c_str());
    // Started by another unit: no question.
    T_RADAR_vHandleNewData(FCID("CRAT"), 1, TRUE);
    T_RADAR_vHandleNewData(FCID("CRSE"), RADAR_STATE_TUNING_DONE, TRUE);
    EXPECT_EQ(T_MESSAGEBOX_u32ConfCount(), before);
  }
}

// A confirmation of 8-bit text (the scanner's memory read-out) reaches the box in the language's
// text form: widened in language 24, cut to its first 128 characters.
TEST_F(RadarEditors, AConfirmationTextIsWidenedInASixteenBitLanguage) {
  const std::string text = "Device:0x00000000 Id:0x88000010 Instance:0x00 len:40 code:947101";
  const std::string wideEnd(2, '\0');
  // The third case is longer than the limit: 200 characters are cut to 128 before widening, which
  // gives 256 bytes and a two-byte terminator.
  const struct {
    U32 language;
    std::string text, statement;  // the statement with its terminator
  } cases[] = {
      {0, text, text + '\0'},
      {24, text, TEST_WideText(text) + wideEnd},
      {24, std::string(200, 'x'), TEST_WideText(std::string(128, 'x')) + wideEnd},
  };
  for (const auto& c : cases) {
    const TEST_LANGUAGE chosen(c.language);
    // Starts each case with no boxes, so the count of 1 and the front box belong to this case.
    T_MESSAGEBOX_vReset();
    RADAR_NET_vShowConfirmation(c.text.c_str());
    ASSERT_EQ(T_MESSAGEBOX_u32ConfCount(), 1u);
    MESSAGEBOX_CONF_NODE box = {};
    ASSERT_TRUE(T_MESSAGEBOX_bFrontConf(&box));
    // Builds the string with an explicit length, since widened text contains zero bytes that would
    // end it early.
    EXPECT_EQ(std::string(box.pStatement, c.statement.size()), c.statement) << c.language << " " << c.text.size();
  }
  T_MESSAGEBOX_vReset();
}

}  // namespace
