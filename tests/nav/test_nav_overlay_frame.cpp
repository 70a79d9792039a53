// The chart overlay's frame with recording renderers: the order of its steps, the proximity
// flags, the colour bar by pane, the bird's-eye outline and the popup preview's item ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "board/navmath/u_nav_highway.h"
#include "chart/render/t_chart_placement.h"
#include "core/gen/service_tables.h"
#include "core/service/h_memory.h"
#include "core/service/l_mbox.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d_view.h"

namespace {

constexpr S32 W = 400, H = 300;
std::vector<std::string> s_trace, s_lines;
int s_nAis = 0;
bool s_bConnected = false, s_bProximity = false;
void observe(const char* pc) { s_lines.push_back(pc); }
void add(const std::string& s) { s_trace.push_back(s); }

void social(NAV_VIEW_INFO*, BOOLEAN b) { add("social " + std::to_string(b)); }
void ais(NAV_VIEW_INFO*, ais_DeviceInfo*, BOOLEAN) { add("ais"); }
BOOLEAN scanAis(S32 i, ais_DeviceInfo** pp) {
  *pp = nullptr;
  return i < s_nAis ? TRUE : FALSE;
}
void rings(NAV_VIEW_INFO*, BOOLEAN) { add("rings"); }
void grid(NAV_VIEW_INFO*, BOOLEAN) { add("grid"); }
void alarm(NAV_VIEW_INFO*, BOOLEAN) { add("alarm"); }
void route(NAV_VIEW_INFO*, BOOLEAN) { add("route"); }
void track(NAV_VIEW_INFO*, TRACK*, U32, U32, BOOLEAN bCurrent, BOOLEAN) { add(bCurrent ? "current" : "saved"); }
void waypoint(NAV_VIEW_INFO*, U32 u, S32 declutter, BOOLEAN bDup, BOOLEAN) {
  add("wpt " + std::to_string(u) + " " + std::to_string(declutter) + " " + std::to_string(bDup));
  if (s_bProximity) T_NAV_OVERLAY_vAddProximity(u);
}
void rovelo(NAV_VIEW_INFO*, ROVELO*, BOOLEAN, BOOLEAN) { add("rovelo"); }
void candidates(NAV_VIEW_INFO*, BOOLEAN) { add("candidates"); }
BOOLEAN connected(void) { return s_bConnected ? TRUE : FALSE; }
void cursorRovelo(NAV_VIEW_INFO*, BOOLEAN) { add("cursor-rovelo"); }
void cursorWpt(NAV_VIEW_INFO*, BOOLEAN) { add("cursor-wpt"); }
void boat(NAV_VIEW_INFO*) { add("boat"); }
void nup(NAV_VIEW_INFO*) { add("nup"); }
void flag(NAV_VIEW_INFO*, POINT px, float) { add("flag " + std::to_string(px.x) + " " + std::to_string(px.y)); }
void colourBar(NAV_VIEW_INFO*, BOOLEAN b) { add("colourbar " + std::to_string(b)); }
void savedRoute(ROUTE* p, NAV_VIEW_INFO*, BOOLEAN, BOOLEAN b) {
  add("savedroute " + std::to_string(p - T_NAV_pGetRoute(0)) + " " + std::to_string(b));
}
void popupRoute(ROUTE* p, NAV_VIEW_INFO*) { add("popuproute " + std::to_string(p - T_NAV_pGetRoute(0))); }
std::vector<POINT> s_polyLine;  // the points of the last line drawn
void polyLine(NAV_VIEW_INFO*, POINT* p, int n, COLOR, U32 size, BOOLEAN) {
  add("polyline " + std::to_string(n) + " size " + std::to_string(size));
  s_polyLine.assign(p, p + n);
}

// The outline's report line of the last pass: points, corner, side angle, projections of the two
// searches; false when the pass drew no outline.
struct Outline {
  unsigned n = 0, p1 = 0, p2 = 0;
  long long x = 0, y = 0;
  int a = 0;
};
bool s_bOutline(Outline* o) {
  const auto line = std::find_if(s_lines.begin(), s_lines.end(),
                                 [](const std::string& s) { return s.rfind("overlay outline", 0) == 0; });
  return line != s_lines.end() &&
         std::sscanf(line->c_str(), "overlay outline %u corner %lld %lld angle %d projections %u %u", &o->n, &o->x,
                     &o->y, &o->a, &o->p1, &o->p2) == 6;
}

// The 3D chart's last frame as the outline reads it: a camera E metres behind the centre,
// looking along the heading; a pinhole of 512 pixels' focal length, the horizon at H; a point at or
// behind the camera is refused and left as it was.
struct Frame3D {
  bool valid = false;
  S32 eye = 1024, horizon = 4096;
  float heading = 30.0f;
  POINT centre = {5000, 7000};
} s_frame;
BOOLEAN copy3D(NAV_VIEW_INFO* p, tsDisplay*) {
  *p = NAV_VIEW_INFO{};
  p->nEyeOffsetMM = s_frame.eye;
  p->nHorizonMM = s_frame.horizon;
  p->fHeading = s_frame.heading;
  p->ptOffsetCenterMM = s_frame.centre;
  p->ptCenterMM = s_frame.centre;
  return s_frame.valid ? TRUE : FALSE;
}
// North-frame offset -> camera frame (x right, y ahead): turned by the heading.
void s_vToCamera(const POINT& in, double* px, double* py) {
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  gr_SetRotationAngle(&rot, static_cast<double>(s_frame.heading));
  POINT p = in, q{};
  U_NAV_vRotatePoint(&rot, &p, &q);
  *px = q.x;
  *py = q.y;
}
void project3D(POINT* pt, S32, POINT*, POINT*, tsDisplay*) {
  double cx = 0, cy = 0;
  s_vToCamera(*pt, &cx, &cy);
  const double d = cy + s_frame.eye;
  if (d <= 0) return;
  pt->x = static_cast<S32>(std::lround(256 + 512 * cx / d));
  pt->y = static_cast<S32>(std::lround(512 * cy / d));
}

class NavOverlayFrameOrder : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    TEST_vBitmapOver(&bitmap, &store, W, H);
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.CenterOffset = POINT{200, 150};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.nPixelsPerMMM = 1 << 20;
    nvi.nChartScale = 12;
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
    T_NAV_OVERLAY_SEAMS seams = {};
    seams.T_NAV_vRenderSocialFrames = social;
    seams.T_NAV_vRenderAIS = ais;
    seams.T_NMEA_bScanAisPoints = scanAis;
    seams.T_NAV_vRenderWaypointTarget = rings;
    seams.T_NAV_vRenderWaypointGrid = grid;
    seams.T_NAV_vRenderAlarmLimits = alarm;
    seams.T_NAV_vRenderRoute = route;
    seams.T_NAV_vRenderTrack = track;
    seams.T_NAV_vRenderWaypoint = waypoint;
    seams.T_NAV_vRenderRovelo = rovelo;
    seams.T_NAV_vRenderCandidates = candidates;
    seams.U_NAV_VECTRO_bIsVectroConnectedBefore = connected;
    seams.T_NAV_vRenderCursorRovelo = cursorRovelo;
    seams.T_NAV_vRenderCursorWaypoint = cursorWpt;
    seams.T_NAV_vRenderBoat = boat;
    seams.T_NAV_vRenderNupArrow = nup;
    seams.T_NAV_vDrawProximityFlag = flag;
    seams.T_NAV_vRenderSMXColorBar = colourBar;
    seams.T_NAV_vRenderSavedRoute = savedRoute;
    seams.T_NAV_vRenderRouteForPopupWindow = popupRoute;
    seams.T_NAV_vRenderPolyLineMM = polyLine;
    seams.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = copy3D;
    seams.T_CHART_3D_vProjectPoint = project3D;
    T_NAV_OVERLAY_vSetSeams(&seams);
    s_frame = Frame3D{};
    T_NAV_OVERLAY_vSetObserver(observe);
    s_trace.clear();
    s_lines.clear();
    s_nAis = 0;
    s_bConnected = s_bProximity = false;
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, 2);
  }
  void TearDown() override {
    for (U32 u = 0; u < NAV_MAX_ROUTES; u++) std::memset(T_NAV_pGetRoute(u), 0, sizeof(ROUTE));
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
    T_NAV_OVERLAY_vSetSeams(nullptr);
    T_NAV_OVERLAY_vSetObserver(nullptr);
  }
  static U16 Waypoint(POINT pt, const char* name) {
    WAYPOINT wp = {};
    wp.u8Status = NAV_KIND_SAVED;
    wp.pt = pt;
    std::strncpy(wp.sName, name, sizeof wp.sName);
    const U16 u = T_NAV_nAddWaypoint(&wp, TRUE);
    // In a visible group, as the navigation task's waypoint timer finds a new waypoint.
    T_NAV_GROUP_vSetWaypointVisible(u);
    return u;
  }
};

using V = std::vector<std::string>;

// Hidden waypoints are skipped, the position-hold waypoint comes after the motor's pictures even
// when hidden; saved routes follow the current track, the one under the cursor highlighted, the
// travelled one skipped; boat, north-up and colour bar after the cursor items.
TEST_F(NavOverlayFrameOrder, TheStepsComeInTheirOrder) {
  s_nAis = 2;
  s_bConnected = true;
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
  const U16 a = Waypoint(POINT{10, 10}, "A");
  const U16 b = Waypoint(POINT{20, 20}, "B");
  const U16 hold = Waypoint(POINT{30, 30}, "HOLD");
  T_NAV_pGetWaypoint(b)->bHide = 1;
  T_NAV_pGetWaypoint(hold)->bHide = 1;
  H_DATABASE_bUpdateValueU32(FCID("IPSL"), hold, 2);
  ROUTE* r0 = T_NAV_pGetRoute(0);
  r0->nCount = 2;
  r0->anWaypoint[0] = a;
  r0->anWaypoint[1] = b;
  T_NAV_pGetRoute(1)->nCount = 2;
  T_NAV_pGetRoute(1)->bHide = 1;
  T_NAV_pGetRoute(2)->nCount = 2;
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), a, 2);
  s_s32hasSoundmeshOnChartImageMain = 1;
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  const std::string sa = std::to_string(a), sh = std::to_string(hold);
  EXPECT_EQ(s_trace, (V{"social 1", "ais", "ais", "rings", "grid", "alarm", "route", "current", "savedroute 0 0",
                        "savedroute 0 1", "route", "wpt " + sa + " 0 1", "candidates", "wpt " + sh + " 0 0",
                        "cursor-rovelo", "cursor-wpt", "boat", "nup", "colourbar 0"}));
  // Without the cursor items, AIS, a motor and the north-up box; the travelled route is not
  // highlighted while "CCRT" is 50.
  s_trace.clear();
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), FALSE, 2);
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), 50, 2);
  s_bConnected = false;
  s_s32hasSoundmeshOnChartImageMain = 0;
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(s_trace, (V{"social 1", "rings", "grid", "alarm", "route", "current", "savedroute 0 0", "savedroute 2 0",
                        "route", "wpt " + sa + " 0 1", "wpt " + sh + " 0 0", "boat"}));
}

// Twelve candidates: the ten nearest get flags, the farthest drawn first; nearest to the boat,
// or to the view centre while the cursor is active.
TEST_F(NavOverlayFrameOrder, ProximityFlagsForTheTenNearest) {
  s_bProximity = true;
  for (int i = 0; i < 12; i++) Waypoint(POINT{100 * (i + 1), 0}, ("P" + std::to_string(i)).c_str());
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  V want;
  for (int i = 9; i >= 0; i--) want.push_back("flag " + std::to_string(200 + 100 * (i + 1)) + " 150");
  V flags;
  for (const std::string& s : s_trace)
    if (s.rfind("flag", 0) == 0) flags.push_back(s);
  EXPECT_EQ(flags, want);
  // The cursor: centre at 1,300 m east, the view drawn around it.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  nvi.ptCenterMM = POINT{1300, 0};
  s_trace.clear();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  want.clear();
  for (int i = 2; i <= 11; i++) want.push_back("flag " + std::to_string(200 + 100 * (i + 1) - 1300) + " 150");
  flags.clear();
  for (const std::string& s : s_trace)
    if (s.rfind("flag", 0) == 0) flags.push_back(s);
  EXPECT_EQ(flags, want);
  // Each pass starts from an empty table.
  EXPECT_EQ(T_NAV_OVERLAY_u32ProximityCount(), 12u);
}

TEST_F(NavOverlayFrameOrder, ChartPlusChartPanesTakeTheirColourBarFlagAndNorthUp) {
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
  struct Case {
    S32 view;
    BOOLEAN left;
    S32 main, right;
    V tail;  // what follows the boat
  } cases[] = {
      {46, FALSE, 0, 1, {"nup", "colourbar 1"}}, {46, FALSE, 1, 0, {"nup"}},
      {46, TRUE, 1, 0, {"colourbar 0"}},         {46, TRUE, 0, 1, {}},
      {78, FALSE, 0, 1, {"nup", "colourbar 1"}}, {40, FALSE, 0, 1, {"nup"}},
      {40, FALSE, 1, 0, {"nup", "colourbar 0"}},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, 2);
    s_s32hasSoundmeshOnChartImageMain = c.main;
    s_s32hasSoundmeshOnChartImageRight = c.right;
    s_trace.clear();
    T_NAV_vDrawChartOverlay(&nvi, FALSE, c.left);
    const auto at = std::find(s_trace.begin(), s_trace.end(), "boat");
    ASSERT_NE(at, s_trace.end());
    EXPECT_EQ(V(at + 1, s_trace.end()), c.tail) << c.view << " left " << c.left;
    EXPECT_EQ(s_trace.front(), c.view == 40 || c.left ? "social 1" : "social 0");
  }
}

// The outline of a flat bird's-eye pane (chart scale 16): the corner search lands on the pane's
// bottom-right pixel, the angle search takes at most 6 projections, 2k + 6 points.
TEST_F(NavOverlayFrameOrder, BirdsEyeOutlineOfTheFlatPane) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCX"), 256, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCY"), 596, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBEO"), 1024, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBPM"), 17 << 16, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCR"), 511, 2);
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  Outline o;
  ASSERT_TRUE(s_bOutline(&o));
  const unsigned n = o.n, p1 = o.p1, p2 = o.p2;
  const long long x = o.x, y = o.y;
  const int a = o.a;
  EXPECT_EQ(n, static_cast<unsigned>(2 * (a / 8) + 6));
  EXPECT_LE(p2, 6u);
  EXPECT_LE(p1, 10u) << "one projection per halving of 512";
  POINT corner{static_cast<S32>(x), static_cast<S32>(y)};
  GP_ROTCONTEXT rot;
  gr_ResetRotationContext(&rot);
  POINT offset{256, 596};
  U_NAV_vConvertMMToHighwayViewPixel(&corner, 0, &rot, &offset, 17 << 16, 1024);
  EXPECT_NEAR(corner.x, 511, 3);
  EXPECT_NEAR(corner.y, 0, 3);
  EXPECT_NE(std::find(s_trace.begin(), s_trace.end(), "polyline " + std::to_string(n) + " size 2"), s_trace.end());
  // No outline without "SPVO".
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), FALSE, 2);
  s_lines.clear();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  for (const std::string& s : s_lines) EXPECT_EQ(s.find("outline"), std::string::npos) << s;
}

// Over 3D terrain the outline comes from the 3D chart's last frame: its corner is the ground
// point the frame's projection puts on the pane's bottom-right pixel, its fan follows the frame's
// heading around the frame's centre; without a valid frame, or without "SPVO", nothing is drawn.
TEST_F(NavOverlayFrameOrder, BirdsEyeOutlineOverThe3DTerrain) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IBP3"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCR"), 511, 2);
  nvi.ptCenterMM = POINT{4000, 6000};
  struct Case {
    S32 eye;
    float heading;
  } cases[] = {{1024, 30.0f}, {1024, 200.0f}, {4096, 0.0f}, {256, 315.0f}};
  for (const Case& c : cases) {
    s_frame.valid = true;
    s_frame.eye = c.eye;
    s_frame.horizon = 4 * c.eye;
    s_frame.heading = c.heading;
    s_lines.clear();
    s_polyLine.clear();
    T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
    Outline o;
    ASSERT_TRUE(s_bOutline(&o)) << c.heading;
    const unsigned n = o.n;
    const long long x = o.x, y = o.y;
    const int a = o.a;
    EXPECT_EQ(n, static_cast<unsigned>(2 * (a / 8) + 6));
    ASSERT_EQ(s_polyLine.size(), n);
    // The corner, turned to north and projected as the frame does, is the pane's bottom-right pixel.
    GP_ROTCONTEXT rot;
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, -static_cast<double>(c.heading));
    POINT corner{static_cast<S32>(x), static_cast<S32>(y)}, north{};
    U_NAV_vRotatePoint(&rot, &corner, &north);
    POINT px = north;
    project3D(&px, 0, nullptr, nullptr, nullptr);
    // The search ends at a whole metre: a metre is 512 / E pixels near the bottom of the pane.
    const int tolerance = 3 + 1024 / c.eye;
    EXPECT_NEAR(px.x, 511, tolerance) << c.heading;
    EXPECT_NEAR(px.y, 0, tolerance) << c.heading;
    // The line's second point is that corner around the frame's centre, relative to the pane.
    EXPECT_NEAR(s_polyLine[1].x, north.x + (s_frame.centre.x - nvi.ptCenterMM.x), 2) << c.heading;
    EXPECT_NEAR(s_polyLine[1].y, north.y + (s_frame.centre.y - nvi.ptCenterMM.y), 2) << c.heading;
    EXPECT_EQ(s_polyLine.front().x, s_polyLine.back().x);
    EXPECT_EQ(s_polyLine.front().y, s_polyLine.back().y);
  }
  // No valid frame, or "SPVO" off: no outline.
  s_frame.valid = false;
  s_lines.clear();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  s_frame.valid = true;
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), FALSE, 2);
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  for (const std::string& s : s_lines) EXPECT_EQ(s.find("outline"), std::string::npos) << s;
}

TEST_F(NavOverlayFrameOrder, PopupPreviewTakesItsIdsByKind) {
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  T_NAV_pGetRovelo(5);
  U16 ids[] = {2999, 3000, 0x8800 + 49, 0x8800 + 50, 0x4C00 + 5, 0x4C00 + 50, static_cast<U16>(0x8000 | (unit ^ 0x40)),
               0xFFFF};
  T_NAV_vDrawChartTwrSelected(&nvi, ids);
  const bool bRovelo = T_NAV_pGetRovelo(5) != nullptr;
  V want = {"boat", "wpt 2999 0 0", "popuproute 49"};
  if (bRovelo) want.push_back("rovelo");
  EXPECT_EQ(s_trace, want);
}

}  // namespace

namespace {

// Armed, the first pane that draws the cursor items registers the thumbnail layer on the current
// view once; every such pane leaves its context; a pane without the cursor items does neither.
TEST_F(NavOverlayFrameOrder, SnapshotPreviewRegistersItsLayerOnce) {
  H_DATABASE_bUpdateValueU32(FCID("TVUE"), M_VIEW, 2);
  auto registrations = [] {
    std::vector<std::string> out;
    for (void* p = L_MBOX_Receive(M_VIEW); p != nullptr; p = L_MBOX_Receive(M_VIEW)) {
      const auto* g = static_cast<GENERIC_MESSAGE*>(p);
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* m = static_cast<MSG_REGISTER_LAYER*>(p);
        out.push_back(std::to_string(m->layer) + " on " + std::to_string(m->where_used) +
                      (m->pDrawFunction == T_NAV_vDrawPreviewThumbnail ? " thumbnail" : " ?"));
      }
      H_MEMORY_vDumpMail(p);
    }
    return out;
  };
  registrations();
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  EXPECT_TRUE(registrations().empty()) << "not armed";
  alignas(16) static U8 s_snapshot[256] = {};
  T_NAV_OVERLAY_vArmSnapshotPreview(reinterpret_cast<THUMBNAIL_HEADER_TYPE*>(s_snapshot));
  nvi.ptCenterMM = POINT{1234, -55};
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_TRUE(registrations().empty()) << "a pane without the cursor items";
  EXPECT_NE(T_NAV_OVERLAY_pSnapshotNVI()->ptCenterMM.x, 1234);
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  EXPECT_EQ(registrations(), std::vector<std::string>{"209 on 40 thumbnail"});
  const NAV_VIEW_INFO* p = T_NAV_OVERLAY_pSnapshotNVI();
  EXPECT_EQ(p->ptCenterMM.x, 1234);
  EXPECT_EQ(p->ptCenterMM.y, -55);
  EXPECT_EQ(p->CenterOffset.x, 200);
  EXPECT_EQ(p->nPixelsPerMMM, 1 << 20);
  EXPECT_FALSE(p->bOldEyes);
  nvi.ptCenterMM = POINT{99, 99};
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  EXPECT_TRUE(registrations().empty()) << "registered once";
  EXPECT_EQ(T_NAV_OVERLAY_pSnapshotNVI()->ptCenterMM.x, 99);
  T_NAV_OVERLAY_vClearSnapshotPreview();
  EXPECT_EQ(T_NAV_OVERLAY_pSnapshotPreview(), nullptr);
}

}  // namespace

namespace {

std::vector<U32> s_front3D(1024 * 600), s_back3D(1024 * 600);

// The 3D chart's own camera for a frame of the given eye offset and heading.
BOOLEAN realFrame(NAV_VIEW_INFO* p, tsDisplay* d) {
  *p = *T_CHART_3D_psTaskView();
  *d = *T_CHART_3D_psDisplay();
  return TRUE;
}

// With the 3D chart's own camera and projection, the outline's corner is the ground point that
// projection puts on the pane's bottom-right pixel ("IBCR", bottom row).
TEST_F(NavOverlayFrameOrder, BirdsEyeOutlineCornerThroughThe3DChartsOwnProjection) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 2);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_RIGHT_WINDOW, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("IBP3"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("IBCR"), 1000, 2);
  T_NAV_OVERLAY_SEAMS seams = g_NavOverlaySeams;
  seams.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = realFrame;
  seams.T_CHART_3D_vProjectPoint = T_CHART_3D_vProjectPoint;
  T_NAV_OVERLAY_vSetSeams(&seams);
  for (const float heading : {0.0f, 75.0f}) {
    tsDisplay* d = T_CHART_3D_psDisplay();
    tsDisplay_Init(d, 1024, 600, s_front3D.data(), s_back3D.data(), nullptr);
    T_CHART_3D_vInitViewStack();
    NAV_VIEW_INFO* v = T_CHART_3D_psTaskView();
    v->nWindowWidth = 1024;
    v->nWindowHeight = 600;
    v->CenterOffset = {512, 596};
    v->nEyeOffsetMM = 4096;
    v->fHeading = heading;
    v->ptOffsetCenterMM = {1000, 2000};
    v->ptDataOrigin = {1000, 2000};
    gr_ResetRotationContext(&v->RotContext);
    gr_SetRotationAngle(&v->RotContext, heading);
    T_CHART_3D_vUpdate3DView(v);
    ASSERT_GT(v->nHorizonMM, 0);
    s_lines.clear();
    T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
    Outline o;
    ASSERT_TRUE(s_bOutline(&o)) << heading;
    const unsigned n = o.n;
    const long long x = o.x, y = o.y;
    const int a = o.a;
    GP_ROTCONTEXT rot;
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, -static_cast<double>(heading));
    POINT corner{static_cast<S32>(x), static_cast<S32>(y)}, px{};
    U_NAV_vRotatePoint(&rot, &corner, &px);
    POINT centre = v->ptOffsetCenterMM, origin = v->ptDataOrigin;
    T_CHART_3D_vProjectPoint(&px, 0, &centre, &origin, d);
    EXPECT_NEAR(px.x, 1000, 8) << heading;
    EXPECT_NEAR(px.y, 0, 8) << heading;
    EXPECT_EQ(n, static_cast<unsigned>(2 * (a / 8) + 6));
  }
  tsDisplay_Release(T_CHART_3D_psDisplay());
}

}  // namespace
