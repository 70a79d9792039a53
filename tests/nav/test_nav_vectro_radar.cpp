// The radar and sweep overlays, AIS on radar, casting rings and the cursor waypoint, drawn into
// a test bitmap with recording renderers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "gfx/image/g_icon.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/store/t_nav_twr.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"
#include "support/nav_seams_table.h"

namespace {

std::vector<std::string> s_draws;
SCALE_BAR_LENGTHS s_row = {"1", "", "", nullptr, 1000};
U32 s_nameWidth = 40;
int s_aisTargets = 0;

void add(const std::string& s) { s_draws.push_back(s); }
void target(NAV_VIEW_INFO*, BOOLEAN) { add("target"); }
void grid(NAV_VIEW_INFO*, BOOLEAN) { add("grid"); }
void limits(NAV_VIEW_INFO*, BOOLEAN) { add("limits"); }
void route(NAV_VIEW_INFO*, BOOLEAN) { add("route"); }
void track(NAV_VIEW_INFO*, TRACK*, U32 s, U32 c, BOOLEAN cur, BOOLEAN) {
  add("track " + std::to_string(s) + " " + std::to_string(c) + " " + std::to_string(cur));
}
void waypoint(NAV_VIEW_INFO*, U32 u, S32, BOOLEAN check, BOOLEAN) {
  add("wpt " + std::to_string(u) + " " + std::to_string(check));
}
void rovelo(NAV_VIEW_INFO*, ROVELO* p, BOOLEAN markers, BOOLEAN) {
  add("rovelo " + std::string(p->tHeader.sName, strnlen(p->tHeader.sName, 12)) + " " + std::to_string(markers));
}
void arrow(NAV_VIEW_INFO*, BOOLEAN) { add("arrow"); }
void ftc(NAV_VIEW_INFO*, BOOLEAN) { add("ftc"); }
void recording(NAV_VIEW_INFO*, BOOLEAN) { add("recording"); }
void routeTo(NAV_VIEW_INFO*, BOOLEAN) { add("routeto"); }
void candidates(NAV_VIEW_INFO*, BOOLEAN) { add("candidates"); }
void ais(NAV_VIEW_INFO*, ais_DeviceInfo*, BOOLEAN) { add("ais"); }
void cursorRovelo(NAV_VIEW_INFO*, BOOLEAN) { add("cursorrovelo"); }
void icon(NAV_VIEW_INFO*, U32 i, BOOLEAN, S32 x, S32 y) {
  add("icon " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y));
}
U32 width(const FONT_DEF*, const char*) { return s_nameWidth; }
// The colour as its colour table entry where it is one the overlays use, else in hex.
std::string Entry(COLOR c) {
  for (U32 k : {35u, 101u, 32u})
    if (gCOLOR_pcolColorTable[k] == c) return std::to_string(k);
  char ac[8];
  std::snprintf(ac, sizeof ac, "%04x", c);
  return ac;
}
void name(BITMAP*, COLOR c, POINT* at, const FONT_DEF*, const char* pc) {
  add("name " + std::string(pc) + " " + std::to_string(at->x) + " " + std::to_string(at->y) + " " + Entry(c));
}
SCALE_BAR_LENGTHS* scale(S32) { return &s_row; }
BOOLEAN connected(void) { return TRUE; }
void polyline(NAV_VIEW_INFO*, POINT*, int n, COLOR, U32 size, BOOLEAN) {
  add("polyline " + std::to_string(n) + " " + std::to_string(size));
}
void circleIcon(NAV_VIEW_INFO*, U32 i, S32 x, S32 y, int deg) {
  add("circleicon " + std::to_string(i) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(deg));
}
BOOLEAN roveloIcon(NAV_VIEW_INFO*, POINT mm, BOOLEAN, POINT* pIcon) {
  add("roveloicon " + std::to_string(mm.x) + " " + std::to_string(mm.y));
  *pIcon = POINT{20, 30};
  return TRUE;
}
BOOLEAN scanAis(S32 i, ais_DeviceInfo** pp) {
  *pp = nullptr;
  return i < s_aisTargets ? TRUE : FALSE;
}

constexpr S32 W = 200, H = 200;

class NavOverlay : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    T_NAV_VECTRO_vReset();
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_MOTOR_DOUBLES_vInstall();
    s_draws.clear();
    s_aisTargets = 0;
    static const T_NAV_OVERLAY_SEAMS seams = {target,  grid,      limits,    route,  track,     waypoint, rovelo,
                                              arrow,   ftc,       recording, routeTo, candidates, ais,     cursorRovelo,
                                              icon,    width,     name,      scale,  connected, scanAis,  polyline,
                                              circleIcon, roveloIcon, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    T_NAV_OVERLAY_vSetSeams(&seams);
    TEST_vBitmapOver(&bitmap, &store, W, H);
    nvi.pBitmap = &bitmap;
    nvi.ptCenterMM = POINT{0, 0};
    nvi.CenterOffset = POINT{W / 2, H / 2};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.RotContext.IntSinAngle = 0;
    nvi.nPixelsPerMMM = 1 << 20;  // one pixel a metre
    nvi.nChartScale = 12;
    const COLOR ring = 0xF81F, box = 0x07E0;
    COLOR_vSetColorTableSection(37, 1, &ring);
    COLOR_vSetColorTableSection(238, 1, &box);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetSeams(nullptr);
    T_NAV_VECTRO_vReset();
    TEST_NAV_vResetSeams();
  }
  // Pixels of one colour and the width and height of their box.
  struct Box {
    int count = 0, width = 0, height = 0;
  };
  Box colour(COLOR c) const {
    const auto* px = reinterpret_cast<const U16*>(store.data());
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    Box b;
    for (int i = 0; i < W * H; i++)
      if (px[i] == c) {
        b.count++;
        x0 = std::min(x0, i % W), x1 = std::max(x1, i % W);
        y0 = std::min(y0, i / W), y1 = std::max(y1, i / W);
      }
    if (b.count > 0) b.width = x1 - x0 + 1, b.height = y1 - y0 + 1;
    return b;
  }
  U16 Waypoint(POINT pt, const char* nm, U8 kind = NAV_KIND_SAVED) {
    WAYPOINT wp = {};
    wp.u8Status = kind;
    wp.pt = pt;
    std::memcpy(wp.sName, nm, std::min(std::strlen(nm), sizeof wp.sName));  // a full field keeps no end byte
    return T_NAV_nAddWaypoint(&wp, TRUE);
  }
};

TEST_F(NavOverlay, CastingRingsOnlyAtCloseScales) {
  // 2 x 10 m at one pixel a metre, scaled by (1000 x 1019) >> 10 / 1000 at the equator: 20 pixels.
  EXPECT_EQ(T_NAV_s32PixelsOfMetres(&nvi, 20.0), 20);
  H_DATABASE_bUpdateValueFloat(FCID("SNCR"), 10.0f, 2);
  POINT c = {100, 100};
  nvi.nChartScale = 13;
  T_NAV_vDrawCastingRings(&nvi, &c);
  EXPECT_EQ(colour(0xF81F).count, 0);
  nvi.nChartScale = 12;
  T_NAV_vDrawCastingRings(&nvi, &c);
  const Box b = colour(0xF81F);
  // Four outlines of 20 to 23 pixels: the outermost spans 23 or 24 pixels.
  EXPECT_GE(b.width, 23);
  EXPECT_LE(b.width, 24);
  EXPECT_EQ(b.width, b.height);
  EXPECT_GT(b.count, 100);  // more than one outline
  // Without the casting distance nothing.
  std::fill(store.begin(), store.end(), 0u);
  H_DATABASE_vDeleteEntry(FCID("SNCR"));
  T_NAV_vDrawCastingRings(&nvi, &c);
  EXPECT_EQ(colour(0xF81F).count, 0);
}

TEST_F(NavOverlay, TheCursorWaypointsLabelBox) {
  nvi.nChartScale = 13;  // no rings
  const U16 u = Waypoint(POINT{10, -5}, "ABCDEFGHIJKL");
  ASSERT_NE(u, 0xFFFF);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), u, 2);
  T_NAV_vRenderCursorWaypoint(&nvi, FALSE);
  const Box b = colour(0x07E0);
  EXPECT_EQ(b.width, 40 + 9);
  EXPECT_EQ(b.height, 23);
  // The point in pixels (110, 95): the icon's corner at (110 + 1 - 16, 95 - 16); the name (its
  // first 10 bytes) at the label origin (127, 83) plus one.
  ASSERT_EQ(s_draws.size(), 2u);
  EXPECT_EQ(s_draws[0], "icon 0 95 79");
  EXPECT_EQ(s_draws[1], "name ABCDEFGHIJ 128 84 35");
}

TEST_F(NavOverlay, ACursorWaypointOnTheClipBorderIsNotDrawn) {
  // Clip half-size 2^30 / 2^20 = 1024 metres.
  struct Case {
    POINT pt;
    size_t draws;
  };
  const Case cases[] = {{{1023, 0}, 2}, {{1024, 0}, 0}, {{0, -1024}, 0}, {{-1023, 1023}, 2}};
  for (const Case& c : cases) {
    SetUp();
    nvi.nChartScale = 13;
    const U16 u = Waypoint(c.pt, "W");
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), u, 2);
    T_NAV_vRenderCursorWaypoint(&nvi, FALSE);
    EXPECT_EQ(s_draws.size(), c.draws) << c.pt.x << " " << c.pt.y;
  }
}

TEST_F(NavOverlay, ThePositionHoldWaypointIsDrawnOnceAfterTheRecordedTracks) {
  const U16 a = Waypoint(POINT{1, 1}, "A");
  const U16 hold = Waypoint(POINT{2, 2}, "HOLD");
  const U16 b = Waypoint(POINT{3, 3}, "B");
  H_DATABASE_bUpdateValueU32(FCID("IPSL"), hold, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCC"), 5, 2);
  ROVELO* r = T_NAV_TWR_pRoveloSlot(2);
  std::memset(r, 0, sizeof *r);
  std::strncpy(r->tHeader.sName, "RV0002", 12);
  r->tHeader.nCount = 1;
  r->tHeader.u32Visible = 1;
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  const std::vector<std::string> want = {"target", "grid", "limits", "route", "track 2 5 1",
                                         "wpt " + std::to_string(a) + " 1", "wpt " + std::to_string(b) + " 1",
                                         "candidates", "rovelo RV0002 1", "wpt " + std::to_string(hold) + " 0"};
  EXPECT_EQ(s_draws, want);
}

TEST_F(NavOverlay, AisOffDrawsNothingButReleasesTheLock) {
  s_aisTargets = 3;
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  EXPECT_TRUE(s_draws.empty());
  // Another task takes the AIS lock at once.
  std::atomic<bool> taken{false};
  std::thread other([&] {
    L_MUTEX_LockWait(RES_AIS_DATA);
    taken = true;
    L_MUTEX_Unlock(RES_AIS_DATA);
  });
  other.join();
  EXPECT_TRUE(taken);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  EXPECT_EQ(s_draws, (std::vector<std::string>{"ais", "ais", "ais"}));
}

TEST_F(NavOverlay, TheFollowedCircleRingAndItsRadiusLabel) {
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), 1, 2);
  ASSERT_TRUE(T_NAV_bUpdateNetworkPatternMode(0, -1, 0, 0, 30.0, 0, 0));
  // 30 m at one pixel a metre at the equator: 30 pixels; a ring of pixel size 3 in entry 37.
  nvi.nChartScale = 12;
  T_NAV_vDrawCircleModeOverlay(&nvi, FALSE);
  const Box ring = colour(0xF81F);
  EXPECT_GE(ring.width, 60);
  EXPECT_LE(ring.width, 64);
  // The label box: arrow 16 + 3 + text 40, plus 6; 16 + 6 high.
  const Box box = colour(0x07E0);
  EXPECT_EQ(box.width, 16 + 3 + 40 + 6);
  EXPECT_EQ(box.height, 16 + 6);
  // The bottom point (100, 70): the label line 20 above it at y 50. Counter-clockwise: the text
  // at (100 - 59 / 2, 50 + 3 - 14 / 2), then the arrow after it, centred at (71 + 40 + 1 + 8, 50);
  // the centre icon; the start arrow at the top of the ring, turned by 360 - 0 - 0.
  const std::vector<std::string> want = {"name 30m 71 46 35", "circleicon 3 120 50 0", "circleicon 1 100 100 0",
                                         "circleicon 4 100 130 0"};
  EXPECT_EQ(s_draws, want);
  // At scale 13 the ring is the active ring as one Mercator line of 361 points.
  std::fill(store.begin(), store.end(), 0u);
  s_draws.clear();
  nvi.nChartScale = 13;
  T_NAV_vDrawCircleModeOverlay(&nvi, FALSE);
  EXPECT_EQ(colour(0xF81F).count, 0);
  EXPECT_EQ(std::count(s_draws.begin(), s_draws.end(), "polyline 361 2"), 1);
}

TEST_F(NavOverlay, ARadarRangeOfZeroDrawsNoPixelCircle) {
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 40, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SPCR"), 30.0f, 2);
  POINT c = {0, 0};
  T_NAV_bInitializeCircleMode(&c);
  ASSERT_TRUE(T_NAV_bUpdateCircleModeRaidus(30.0, FALSE, &CircleModePlanning, TRUE));
  g_fNavRadarPixelsPerMM = 1.0f;
  const COLOR c2 = COLOR_vGetVectroColorDef(22);
  struct Case {
    float range;
    bool drawn;
  };
  for (const Case k : {Case{0.0f, false}, Case{0.1f, true}}) {
    std::fill(store.begin(), store.end(), 0u);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), k.range, 2);
    T_NAV_VECTRO_vRenderContourSelectLowerScaleSMX(&nvi, TRUE);
    EXPECT_EQ(colour(c2).count > 0, k.drawn) << k.range;
  }
}

TEST_F(NavOverlay, TheCursorTracksMarkerAndName) {
  ROVELO* r = T_NAV_TWR_pRoveloSlot(5);
  std::memset(r, 0, sizeof *r);
  std::memcpy(r->tHeader.sName, "TROLLING#ONE", 12);  // twelve bytes, no terminator
  r->tHeader.nCount = 2;
  r->aTrackPoints[0] = POINT{7, 8};
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 0xFFFF, 2);
  T_NAV_vRenderCurosrRovelo(&nvi, FALSE);
  EXPECT_TRUE(s_draws.empty());
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 5, 2);
  T_NAV_vRenderCurosrRovelo(&nvi, FALSE);
  // The icon's corner (20, 30): the name at (20 + 32 + 1, 30 + 16 - 11), the box 4 left and 1 below
  // it, the name's width + 8 wide and 23 high.
  EXPECT_EQ(s_draws, (std::vector<std::string>{"roveloicon 7 8", "name TROLLING#ONE 53 35 35"}));
  const Box b = colour(0x07E0);
  EXPECT_EQ(b.width, 40 + 8);
  EXPECT_EQ(b.height, 23);
}

TEST_F(NavOverlay, CircleIconsAreDrawnCentredAndTurnedByQuarters) {
  G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);
  const COLOR green = gCOLOR_pcolColorTable[90];  // the arrow's palette index A
  // The start point's arrow points left; the angle turns it counter-clockwise on the screen, by
  // the nearest quarter.
  struct Case {
    int degrees;
    char apex;  // the side the arrow points to: 'u', 'l', 'd', 'r'
  };
  const Case cases[] = {{0, 'l'}, {44, 'l'}, {45, 'd'}, {90, 'd'}, {180, 'r'}, {270, 'u'}, {-90, 'u'}, {359, 'l'}};
  const auto* px = reinterpret_cast<const U16*>(store.data());
  // The bitmap is y up: screen row y is memory row H - 1 - y.
  auto at = [&](int x, int y) { return px[(H - 1 - y) * W + x] == green; };
  for (const Case& c : cases) {
    std::fill(store.begin(), store.end(), 0x12341234u);  // no palette colour
    T_NAV_vDrawCircleIcon(&nvi, NAV_CIRCLE_ICON_START_ARROW, 60, 70, c.degrees);
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (at(x, y)) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    ASSERT_GE(x1, 0) << c.degrees;
    // Centred on (60, 70) within a pixel and a half.
    EXPECT_NEAR((x0 + x1) / 2.0, 60.0, 1.5) << c.degrees;
    EXPECT_NEAR((y0 + y1) / 2.0, 70.0, 1.5) << c.degrees;
    // The apex is the narrow end of the triangle.
    auto row = [&](int y) { int n = 0; for (int x = 0; x < W; x++) n += at(x, y); return n; };
    auto column = [&](int x) { int n = 0; for (int y = 0; y < H; y++) n += at(x, y); return n; };
    switch (c.apex) {
      case 'u': EXPECT_LT(row(y1), row(y0)) << c.degrees; break;
      case 'd': EXPECT_LT(row(y0), row(y1)) << c.degrees; break;
      case 'l': EXPECT_LT(column(x0), column(x1)) << c.degrees; break;
      default: EXPECT_LT(column(x1), column(x0)) << c.degrees; break;
    }
  }
  // An icon number beyond the set draws nothing.
  std::fill(store.begin(), store.end(), 0x12341234u);
  T_NAV_vDrawCircleIcon(&nvi, 5, 60, 70, 0);
  EXPECT_EQ(std::count(store.begin(), store.end(), 0x12341234u), static_cast<long>(store.size()));
}

TEST_F(NavOverlay, TheRadarCursorDistanceIsInTheInternalUnit) {
  // 1852 m north along a meridian at the equator: about a nautical mile, in metres.
  const POINT a = {0, 0}, b = {0, 1843};
  const float f = T_NAV_fRadarDistanceBetweenPoints(&a, &b);
  EXPECT_NEAR(f, 1843.0f, 20.0f);
}

}  // namespace
