// The 360 display's overlays: where the action and info boxes go, the boat with its
// mounting-offset marker, the overlay scale and navigation context, the chart overlay's call,
// and the cursor's chart position.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "engine/engine_types.h"
#include "engine/nv/nv_math.h"
#include "gfx/image/g_icon.h"
#include "gfx/icons_generated.h"
#include "sonar/history/t_n_history.h"
#include "sonar/history/t_n_history_2d.h"
#include "sonar/history/t_n_history_int.h"
#include "sonar/history/ppi/t_n_history_ppi.h"
#include "sonar/history/ppi/t_n_history_ppi_overlay.h"
#include "sonar/history/t_n_history_ranges.h"
#include "sonar/history/views/t_n_history_readouts.h"
#include "sonar/history/views/t_n_history_windows.h"
#include "sonar/sonar_seams.h"
#include "support/ppi_doubles.h"
#include "support/ui_canvas.h"
#include "ui/menu/u_menu_controls.h"

namespace {

std::vector<std::string> g_calls;

// The recording doubles of the 360 modules, with the navigation calls recorded here.
SONAR_SEAMS s_vNavDoubles(void) {
  SONAR_SEAMS s = TEST_PPISeams();
  s.T_NAV_vDrawSweepOverlay = [](NAV_VIEW_INFO* p, BOOLEAN bCursorWaypoint, BOOLEAN bLeft) {
    g_calls.push_back("overlay " + std::to_string(bCursorWaypoint) + " " + std::to_string(bLeft) + " " +
                      std::to_string(p->CenterOffset.x) + "," + std::to_string(p->CenterOffset.y));
  };
  s.T_NAV_vUpdateCursorWaypoint = [](U16 u) { g_calls.push_back("cursor waypoint " + std::to_string(u)); };
  return s;
}
const SONAR_SEAMS kSeams = s_vNavDoubles();

class PpiOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(0);
    H_DATABASE_vInit();
    T_N_HISTORY_vResetCopies();
    T_N_HISTORY_vResetPPI();
    T_N_HISTORY_vResetPPIOverlay();
    TEST_vResetPPIRecord();
    SONAR_vSetSeams(&kSeams);
    g_calls.clear();
    T_N_HISTORY_vSetRemoteViewOn(FALSE);
    B("PPIZ", FALSE);
    SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = 30.48f;  // 100 ft
    Pane(0);
    s_bMSSDeployed = TRUE;
  }
  void TearDown() override {
    SONAR_vSetSeams(nullptr);
    T_N_HISTORY_vSetRemoteViewOn(FALSE);
  }
  // The full 360 view over the whole screen: centre (511, 300), width 289.
  void Pane(S32 left) {
    spec = WINDOW_SPECIFICATION{};
    spec.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
    spec.activeWindow = spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = {left, 599, 1023, 0};
    vInitPPIDisplayDescriptor(&spec);
  }
  static void S32Item(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), static_cast<U32>(v), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void B(const char (&id)[5], BOOLEAN v) { S32Item(id, v); }
  static S32 Fetch(const char (&id)[5], BOOLEAN* pValid = nullptr) {
    S32 v = 0;
    H_DATABASE_bFetchS32(FCID(id), &v, pValid, nullptr);
    return v;
  }
  static void Simulation(float heading) {
    T_N_HISTORY_pCopies()->u32SystemState = STATE_SIMULATION;
    F("IHDG", heading);
  }
  WINDOW_SPECIFICATION spec{};
};

// ---- Boxes

TEST_F(PpiOverlay, ActionBoxesStartAtThePaneOrRightOfTheDataBoxes) {
  struct Case {
    S32 left;
    U32 origin;
    S32 x;
  } cases[] = {{0, 0, 0}, {0, 160, 161}, {300, 160, 300}};
  for (const Case& c : cases) {
    TEST_PPIRecord().u32XOrigin = c.origin;
    PIXEL clip[4] = {c.left, 599, 1023, 0};
    TestScreen angle, area;
    T_N_HISTORY_vDrawOverlayCursorActionBox(&angle.bmp, clip);
    T_N_HISTORY_vDrawIsolateActionBox(&area.bmp, clip);
    const TestScreen::Box a = angle.drawn(), i = area.drawn();
    EXPECT_EQ(a.x, c.x) << c.left << " " << c.origin;
    EXPECT_EQ(a.y, 530);
    EXPECT_EQ(a.h, 70);
    EXPECT_EQ(i.x, c.x);
    EXPECT_EQ(i.y, 500);
    EXPECT_EQ(i.h, 100);
    EXPECT_EQ(angle.get(c.x, 530), TEST_UI_Entry(32));
    // "Adjust Position" is the widest text of the isolate box: its width + 66.
    const S32 widest = U_MENU_s32TextWidth(U_MENU_pFont(14, FALSE), "Adjust Position");
    EXPECT_EQ(i.w, std::max(widest + 66, 156));
    EXPECT_EQ(a.w, std::max(U_MENU_s32TextWidth(U_MENU_pFont(14, FALSE), "Adjust Angle") + 66, 156));
    // Texts start at X + 53 (entry 35), the icons left of them.
    const TestScreen::Box t = area.colored(TEST_UI_Entry(35));
    EXPECT_GE(t.x, c.x + 53);
    EXPECT_LE(t.x, c.x + 56);
  }
}

TEST_F(PpiOverlay, TheZoomBoxSitsAtTheRightEdgeOrLeftOfTheRemotePanel) {
  TestScreen none;
  T_N_HISTORY_vDrawSweepZoomInfoBox(&none.bmp);
  EXPECT_EQ(none.drawn().w, 0);  // zoom 0 draws nothing

  struct Case {
    S32 level;
    BOOLEAN remote;
    const char* text;
    S32 right;
  } cases[] = {{1, FALSE, " 2x ", 1021}, {3, FALSE, " 6x ", 1021}, {1, TRUE, " 2x ", 757}};
  for (const Case& c : cases) {
    s_PPIDisplayDescriptor.u8ZoomLevel = c.level;
    T_N_HISTORY_vSetRemoteViewOn(c.remote);
    TestScreen s;
    T_N_HISTORY_vDrawSweepZoomInfoBox(&s.bmp);
    const S32 tw = U_MENU_s32TextWidth(U_MENU_pFont(14, TRUE), c.text);
    const TestScreen::Box b = s.drawn();
    EXPECT_EQ(b.x, c.right - tw) << c.level << " " << c.remote;
    EXPECT_EQ(b.y, 47);
    EXPECT_EQ(b.h, 23);
    EXPECT_EQ(s.get(c.right - tw, 47), TEST_UI_Entry(32));
  }
}

TEST_F(PpiOverlay, TheQuickSweepBoxStaysRightOfTheReadouts) {
  for (PIXEL left : {0, 160, 300}) {
    TestScreen s;
    T_N_HISTORY_vDrawQuickSweepInfoBox(&s.bmp, &left);
    const TestScreen::Box b = s.drawn();
    EXPECT_EQ(b.x, std::max<S32>(left, 160)) << left;
    EXPECT_EQ(b.y, 568);
    EXPECT_EQ(b.h, 30);
    EXPECT_EQ(b.w, U_MENU_s32TextWidth(U_MENU_pFont(14, FALSE), "Quick Sweep") + 24);
  }
}

TEST_F(PpiOverlay, TheLayerDrawsEachBoxInItsState) {
  struct Case {
    U32 setting;
    U32 headingEdit;
    LAYER_ID layer;
    bool angle, area, quick;
  } cases[] = {
      {SWEEP_SETTING_OFF, 0, SONAR_PPI_DISPLAY_VIEW_PRIORITY, false, false, false},
      {SWEEP_SETTING_OFF, 1, SONAR_PPI_DISPLAY_VIEW_PRIORITY, true, false, false},
      {ISOLATE_SWEEP_SETTING, 0, SONAR_PPI_DISPLAY_VIEW_PRIORITY, false, true, false},
      {ISOLATE_SWEEP_SETTING, 0, SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, false, false, false},
      {QUICK_SWEEP_ON, 0, SONAR_PPI_DISPLAY_VIEW_PRIORITY, false, false, true},
  };
  for (const Case& c : cases) {
    s_MSSObject.SweepingSetting = c.setting;
    s_u32360HeadingOffsetEnabled = c.headingEdit;
    spec.currentLayer = c.layer;
    TestScreen s;
    T_N_HISTORY_vDrawPPIBoxes(&s.bmp, &spec);
    // The bottom frame line of each box: the angle box at y 530, the area box at y 500, the
    // quick-sweep box at y 568 from x 160.
    EXPECT_EQ(s.get(10, 530) == TEST_UI_Entry(32), c.angle) << c.setting << " " << c.headingEdit;
    EXPECT_EQ(s.get(10, 500) == TEST_UI_Entry(32), c.area) << c.setting << " " << c.layer;
    EXPECT_EQ(s.get(170, 568) == TEST_UI_Entry(32), c.quick) << c.setting;
  }
}

// ---- The range box under the sweep

// Pixels of the 149 x 47 range box at (876, 10) that differ between two screens.
U32 RangeBoxDiffers(const TestScreen& a, const TestScreen& b) {
  U32 n = 0;
  for (S32 y = 10; y <= 57; y++)
    for (S32 x = 876; x <= 1023; x++) n += a.get(x, y) != b.get(x, y) ? 1 : 0;
  return n;
}

TEST_F(PpiOverlay, TheRangeBoxShowsTheWindowRangeInTheDepthUnit) {
  struct Case {
    float metres;  // the 360 window's lower edge
    U32 unit;      // "YUDP"
    BOOLEAN rings;
    float range;  // the 360 range in metres
    float shown;  // in the depth unit, worked out by hand
  } cases[] = {
      {30.48f, 11, TRUE, 30.48f, 100.0f},    // 30.48 / 0.3048
      {45.72f, 11, FALSE, 45.72f, 150.0f},   // rings off: "Ring:----- ft"
      {30.0f, 10, TRUE, 30.0f, 30.0f},       // metres as they are
      {54.864f, 12, TRUE, 54.864f, 30.0f},   // 54.864 / 1.8288
      {0.0f, 11, TRUE, 0.0f, 0.0f},          // no range yet
      {-12.0f, 11, TRUE, 0.0f, 0.0f},        // not a range
      {NAN, 10, TRUE, 0.0f, 0.0f},
      {INFINITY, 10, TRUE, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = c.metres;
    S32Item("YUDP", static_cast<S32>(c.unit));
    B("SRNG", c.rings);
    EXPECT_FLOAT_EQ(T_N_HISTORY_f360RangeMetres(), c.range) << c.metres;
    TestScreen layer, expected, empty;
    T_N_HISTORY_vDrawPPIBoxes(&layer.bmp, &spec);
    T_N_HISTORY_vDrawRangeBox(&expected.bmp, 876, 10, c.shown, c.rings, c.unit);
    EXPECT_EQ(RangeBoxDiffers(layer, expected), 0u) << c.metres << " " << c.unit;
    // The box's text tells the ranges apart: a range box of 0 looks different.
    T_N_HISTORY_vDrawRangeBox(&empty.bmp, 876, 10, 0.0f, c.rings, c.unit);
    if (c.shown != 0.0f) {
      EXPECT_GT(RangeBoxDiffers(layer, empty), 0u) << c.metres;
    }
  }
}

TEST_F(PpiOverlay, TheSweepRangeSettingBecomesTheRangeOfTheDeployedPod) {
  S32Item("CVEW", SONAR_PPI_DISPLAY_VIEW_PRIORITY);
  SonarViewInfo.unitsDepth = U_FEET;
  T_N_HISTORY_pCopies()->au32TransducerSelect[2] = 0;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 20.0f;
  SonarViewInfo.Window[0].bManualDepthRange = TRUE;
  F("YASR", 45.72f);
  struct Case {
    BOOLEAN deployed;
    float metres;
    U32 digits;
  } cases[] = {
      {TRUE, 45.72f, 150},  // "YASR": 150 ft
      {FALSE, 20.0f, 66},   // no pod: the 2D window's 20 m (65.6 ft), under the 160 ft limit
  };
  for (const Case& c : cases) {
    s_bMSSDeployed = c.deployed;
    vSetSideBeamRange(TRUE);
    EXPECT_FLOAT_EQ(T_N_HISTORY_f360RangeMetres(), c.metres) << c.deployed;
    EXPECT_EQ(SonarViewInfo.Window[PPI_SONAR_WINDOW].u32LowerDigits, c.digits) << c.deployed;
  }
}

// ---- The boat and the mounting offset

TEST_F(PpiOverlay, MountingOffsetInPixelsOfTheRing) {
  struct Case {
    S32 feet;
    U32 bow;
    float metres;
    S32 px;
  } cases[] = {
      {10, 0, 30.48f, 29},    // 10 / 100 x 289 = 28.9
      {10, 1, 30.48f, -29},   // a bow mount counts the other way
      {-50, 0, 30.48f, -145}, // 144.5 rounds away from 0
      {10, 0, 0.0f, 0},       // no range: no marker, no division by zero
      {10, 0, NAN, 0},
  };
  for (const Case& c : cases) {
    S32Item("YMSO", c.feet);
    s_u32PodIsBowMounted = c.bow;
    SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = c.metres;
    EXPECT_EQ(T_N_HISTORY_s32PPIMountingOffsetPixels(), c.px) << c.feet << " " << c.bow << " " << c.metres;
  }
}

TEST_F(PpiOverlay, TheMarkerIsJoinedToTheBoatOnItsSideElseTheBoatStaysOnTop) {
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  ASSERT_EQ(d.pIcon, &Sweep_Boat_icon);
  const S32 bh = static_cast<S32>(G_ICON_u32GetHeight(&Sweep_Boat_icon));
  const S32 mh = static_cast<S32>(G_ICON_u32GetHeight(&Sweep_Offset_icon));
  // Above the boat (transom mount, +29 px): the marker's centre 29 px up, a connector between.
  S32Item("YMSO", 10);
  {
    TestScreen s;
    T_N_HISTORY_vDrawPPIBoat(&s.bmp);
    const TestScreen::Box b = s.drawn();
    EXPECT_EQ(b.y, d.CenterY - bh / 2);
    EXPECT_EQ(b.y + b.h - 1, d.CenterY + 29 - mh / 2 + mh - 1);
    for (S32 y = d.CenterY + bh / 2 + 1; y < d.CenterY + 29 - mh / 2; y++) {
      EXPECT_EQ(s.get(d.CenterX, y), TEST_UI_Entry(38)) << y;
      EXPECT_EQ(s.get(d.CenterX - 1, y), TEST_UI_Entry(38)) << y;
    }
  }
  // The other side (-29 px): no connector, and the boat is drawn last, over the marker.
  S32Item("YMSO", -10);
  {
    TestScreen s, boat;
    T_N_HISTORY_vDrawPPIBoat(&s.bmp);
    POINT at = {d.CenterX - static_cast<S32>(G_ICON_u32GetWidth(d.pIcon)) / 2, d.CenterY - bh / 2};
    G_ICON_vPut(&boat.bmp, d.pIcon, &at);
    EXPECT_TRUE(s.rowsWith(TEST_UI_Entry(38), 0, 1023).empty());
    const TestScreen::Box b = boat.drawn();
    for (S32 y = b.y; y < b.y + b.h; y++) {
      for (S32 x = b.x; x < b.x + b.w; x++) {
        if (boat.get(x, y) != TEST_UI_BACKGROUND) {
          ASSERT_EQ(s.get(x, y), boat.get(x, y)) << x << "," << y;
        }
      }
    }
  }
  // "SMSB" off: only the marker.
  B("SMSB", FALSE);
  S32Item("YMSO", 0);
  TestScreen s;
  T_N_HISTORY_vDrawPPIBoat(&s.bmp);
  EXPECT_EQ(s.drawn().w, 0);
}

// ---- Scale, navigation context and the chart overlay

TEST_F(PpiOverlay, PixelsPerMetreSpanTheRangeNorthOfTheBoat) {
  EXPECT_EQ(T_N_HISTORY_fCalcPixelsPerMM(), 0.0f);  // no position
  F("ILTD", 45.0f);
  F("ILND", 10.0f);
  SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = 1852.0f;
  // 1852 m is 1.00002 nautical miles: that many minutes of latitude north.
  POSITION a{45.0, 10.0}, b{45.0 + 1852.0 * 5.3997e-4 / 60.0, 10.0};
  POINT pa{}, pb{};
  ASSERT_EQ(nv_DegrToMeter(&a, &pa), ENG_SUCCESS);
  ASSERT_EQ(nv_DegrToMeter(&b, &pb), ENG_SUCCESS);
  const double expected = 291.0 / (pb.y - pa.y);
  EXPECT_NEAR(T_N_HISTORY_fCalcPixelsPerMM(), expected, expected * 1e-5);
  // About 291 px for 2600 Mercator metres at 45 degrees north (1852 / cos 45).
  EXPECT_NEAR(T_N_HISTORY_fCalcPixelsPerMM(), 291.0 / 2619.0, 0.002);
  // A range of 0 gives no span.
  SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = 0.0f;
  EXPECT_EQ(T_N_HISTORY_fCalcPixelsPerMM(), 0.0f);
  // A locked position uses its own latitude (60 degrees: about twice the metres).
  SonarViewInfo.Window[PPI_SONAR_WINDOW].fLowerDisplayedMetres = 1852.0f;
  s_bMSSDataLocked = TRUE;
  s_bLockedPosValid = TRUE;
  s_fLockedLat = 60.0f;
  s_fLockedLon = 10.0f;
  EXPECT_NEAR(T_N_HISTORY_fCalcPixelsPerMM(), 291.0 / 3704.0, 0.002);
}

TEST_F(PpiOverlay, TheNavigationContextNeedsPositionAndHeading) {
  TestScreen s;
  // No position: zeros, not ready.
  Simulation(90.0f);
  EXPECT_FALSE(T_N_HISTORY_bSetupNVI(&s.bmp, &spec));
  EXPECT_FALSE(s_bPPICompassReady);
  S32Item("ILAT", 5000000);
  S32Item("ILON", -7000000);
  s_fPixelsPerMM = 0.25f;
  EXPECT_TRUE(T_N_HISTORY_bSetupNVI(&s.bmp, &spec));
  const NAV_VIEW_INFO& n = s_PPINavViewInfo;
  EXPECT_EQ(n.ptBoatMM.x, -7000000);
  EXPECT_EQ(n.ptBoatMM.y, 5000000);
  EXPECT_EQ(n.fHeading, 90.0f);
  EXPECT_EQ(n.CenterOffset.x, 511);
  EXPECT_EQ(n.CenterOffset.y, 300);
  EXPECT_EQ(n.nPixelsPerMMM, 262144);  // 0.25 x 2^20
  EXPECT_EQ(n.nWindowWidth, 1024);
  EXPECT_EQ(n.nWindowHeight, 600);
  EXPECT_TRUE(s_bPPICompassReady);
  // A normal run needs the compass.
  T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
  EXPECT_FALSE(T_N_HISTORY_bSetupNVI(&s.bmp, &spec));
  EXPECT_EQ(s_PPINavViewInfo.ptBoatMM.x, 0);
  EXPECT_EQ(s_PPINavViewInfo.fHeading, 0.0f);
}

TEST_F(PpiOverlay, TheCompassHeadingIsAveragedUntilItJumps) {
  TestScreen s;
  T_N_HISTORY_pCopies()->u32SystemState = STATE_NORMAL_RUN;
  S32Item("ILAT", 1);
  S32Item("ILON", 1);
  struct Step {
    float reading, heading;
  } steps[] = {{10.0f, 10.0f}, {11.0f, 10.5f}, {12.5f, (12.5f + 2 * 10.5f) / 3}, {20.0f, 20.0f}, {18.0f, 19.0f}};
  for (const Step& st : steps) {
    F("IHDC", st.reading);
    ASSERT_TRUE(T_N_HISTORY_bSetupNVI(&s.bmp, &spec));
    EXPECT_FLOAT_EQ(s_PPINavViewInfo.fHeading, st.heading) << st.reading;
  }
}

TEST_F(PpiOverlay, TheChartOverlayIsDrawnWithNavigationOnAndAPosition) {
  TestScreen s;
  Simulation(0.0f);
  F("ILTD", 45.0f);
  F("ILND", 10.0f);
  S32Item("ILAT", 5000000);
  S32Item("ILON", 1000000);
  T_N_HISTORY_vDrawPPINavOverlay(&s.bmp, &spec);
  EXPECT_TRUE(g_calls.empty());  // "SNIM" off
  s_bNavInMSS = TRUE;
  struct Case {
    LAYER_ID layer;
    SPLIT_WINDOW_TYPE active, drawn;
    const char* call;
  } cases[] = {
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, SPLIT_FULL_WINDOW, SPLIT_FULL_WINDOW, "overlay 1 0 511,300"},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, SPLIT_RIGHT_WINDOW, "overlay 1 0 511,300"},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW, "overlay 0 0 511,300"},
  };
  for (const Case& c : cases) {
    g_calls.clear();
    spec.currentLayer = c.layer;
    spec.activeWindow = c.active;
    spec.drawWindowType = c.drawn;
    T_N_HISTORY_vDrawPPINavOverlay(&s.bmp, &spec);
    EXPECT_EQ(g_calls, std::vector<std::string>({c.call})) << c.layer << " " << c.active;
  }
  // Frozen data without a saved position: nothing.
  g_calls.clear();
  s_bMSSDataLocked = TRUE;
  s_bLockedPosValid = FALSE;
  T_N_HISTORY_vDrawPPINavOverlay(&s.bmp, &spec);
  EXPECT_TRUE(g_calls.empty());
}

// ---- The cursor's chart position

TEST_F(PpiOverlay, TheCursorPositionTurnsWithTheHeading) {
  S32Item("ILAT", 1000000);
  s_bNavInMSS = TRUE;
  s_fPixelsPerMM = 0.5f;
  B("ICAC", TRUE);
  // The picture moved 20 px down: the cursor is 20 px (40 m) up the screen from the boat. The
  // turned offset in metres is offset / scale + 0.5, truncated: -39.5 gives -39, 40.5 gives 40.
  s_PPIDisplayDescriptor.s32CursorOffset = POINT{0, -20};
  struct Case {
    float heading;
    S32 lon, east, north;
  } cases[] = {
      {0.0f, 2000000, 2000000, 1000039},
      {90.0f, 2000000, 2000039, 1000000},
      {180.0f, 2000000, 2000000, 999960},
      {90.0f, 20038290, -20038271, 1000000},  // east past half the turn comes in from the west
  };
  for (const Case& c : cases) {
    Simulation(c.heading);
    S32Item("ILON", c.lon);
    T_N_HISTORY_vPPICursorPosition();
    BOOLEAN valid = FALSE;
    EXPECT_EQ(Fetch("ICLN"), c.east) << c.heading;
    EXPECT_EQ(Fetch("ICLT"), c.north) << c.heading;
    EXPECT_EQ(Fetch("ICLV", &valid), TRUE);
    EXPECT_TRUE(valid);
  }
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PpiOverlay, NoCursorPositionWithoutScaleNavigationOrPosition) {
  Simulation(0.0f);
  s_fPixelsPerMM = 0.5f;
  S32Item("ILAT", 1000);
  // Navigation off; then no position; then no scale.
  T_N_HISTORY_vPPICursorPosition();
  s_bNavInMSS = TRUE;
  T_N_HISTORY_vPPICursorPosition();
  S32Item("ILON", 2000);
  s_fPixelsPerMM = 0.0f;
  T_N_HISTORY_vPPICursorPosition();
  BOOLEAN valid = FALSE;
  Fetch("ICLV", &valid);
  EXPECT_FALSE(valid);
  // The cursor is off ("ICAC" not set): the cursored waypoint is forgotten on each call.
  EXPECT_EQ(g_calls, std::vector<std::string>({"cursor waypoint 65535"}));
}

TEST_F(PpiOverlay, TheCursorKeyPublishesTheChartPosition) {
  Simulation(0.0f);
  s_bNavInMSS = TRUE;
  s_fPixelsPerMM = 1.0f;
  S32Item("ILAT", 3000);
  S32Item("ILON", 4000);
  U32 count = 1;
  CURSOR_POSITION dir = CURSOR_NORTH;
  T_N_HISTORY_vHandleKeyPPICursor(&count, &dir);  // switches the cursor on at the boat
  EXPECT_EQ(Fetch("ICLT"), 3000);
  count = 10;
  T_N_HISTORY_vHandleKeyPPICursor(&count, &dir);  // 20 px north: -20 + 0.5 truncated
  EXPECT_EQ(Fetch("ICLT"), 3019);
  EXPECT_EQ(Fetch("ICLN"), 4000);
}

}  // namespace
