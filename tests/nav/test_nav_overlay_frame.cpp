// The chart overlay's frame drawn by its own renderers, read from the observer's lines and the
// pixels: the order of its steps, the proximity flags, the colour bar by pane, the bird's-eye
// outline and the popup preview's item ids.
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
#include "gfx/image/g_icon.h"
#include "support/nav_seams_table.h"
#include "support/ais_pool_double.h"
#include "nav/task/t_nav_route.h"
#include "nav/overlay/t_nav_smx_legend.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/exchange/t_nav_newdata.h"
#include "instruments/nmea/t_nmea.h"
#include "gfx/text/g_truetype.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/task/t_nav.h"
#include "support/nav_task_doubles.h"
#include "support/nav_view.h"
#include "support/test_bitmap.h"
#include "terrain/render/ts_display.h"
#include "terrain/t_chart_3d_view.h"

// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;
COLOR COLOR_vGetVectroColorDef(U32 u32ColorIndex);

namespace {

constexpr S32 W = 400, H = 300;
constexpr U32 BACKGROUND = 0x12341234u;
std::vector<std::string> s_lines;
bool s_bConnected = false;
U16 s_aPalette[GR_PALETTE_ENTRIES];
void observe(const char* pc) { s_lines.push_back(pc); }
BOOLEAN connected(void) { return s_bConnected ? TRUE : FALSE; }

// The live-charting task's community tiles: one tile, drawn, the last.
BOOLEAN tilesShown(S32) { return TRUE; }
S32 tiles(double, double, double, double) { return 1; }
U32 nextTile(double* pdMinLat, double* pdMaxLat, double* pdMinLon, double* pdMaxLon) {
  *pdMinLat = -0.0005, *pdMaxLat = 0.0005, *pdMinLon = -0.0005, *pdMaxLon = 0.0005;
  return 1 | 2 | 4 | 8;
}

// A setting as the navigation task's reactions copy it.
void s_vSetting(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateValue(FCID(id), DB_VALUE_U32(v), 2);
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = DB_VALUE_U32(v);
  m.bValid = TRUE;
  T_NAV_vHandleNewData(&m);
}

// The observer's lines as the overlay's steps: the tile outlines ("social", drawn only for the
// main pane's flag here), AIS vessels, target rings, grid, alarm limits, the current route, the
// current track, saved routes with their index, waypoints with their slot, the boat, the north-up
// box and the live chart's colour bar with the pane whose bar it is.
std::vector<std::string> s_vSteps(const NAV_VIEW_INFO& nvi) {
  const T_NAV_SMX_BAR main = T_NAV_SMX_tColorBar(&nvi, FALSE);
  const T_NAV_SMX_BAR right = T_NAV_SMX_tColorBar(&nvi, TRUE);
  std::vector<std::string> out;
  auto add = [&](const std::string& step) {
    if (step == "alarm" && !out.empty() && out.back() == step) return;  // its circle and corridor
    if (step == "social" && !out.empty() && out.back() == step) return;
    out.push_back(step);
  };
  for (const std::string& l : s_lines) {
    int n = 0, x = 0, y = 0, w = 0, h = 0;
    unsigned u = 0;
    if (l.rfind("overlay tile ", 0) == 0) add("social");
    else if (l.rfind("overlay ais ", 0) == 0) add("ais");
    else if (l.rfind("overlay rings ", 0) == 0) add("rings");
    else if (l.rfind("overlay grid ", 0) == 0) add("grid");
    else if (l.rfind("overlay limit ", 0) == 0) add("alarm");
    else if (l.rfind("overlay route current ", 0) == 0) add("route");
    else if (l.rfind("overlay current ", 0) == 0) add("current");
    else if (std::sscanf(l.c_str(), "overlay route saved %d", &n) == 1) add("savedroute " + std::to_string(n));
    else if (std::sscanf(l.c_str(), "overlay route popup %d", &n) == 1) add("popuproute " + std::to_string(n));
    else if (std::sscanf(l.c_str(), "overlay waypoint %u", &u) == 1) add("wpt " + std::to_string(u));
    else if (l.rfind("overlay boat", 0) == 0) add("boat");
    else if (l.rfind("overlay nup ", 0) == 0) add("nup");
    else if (std::sscanf(l.c_str(), "overlay smx bar %dx%d %d %d", &w, &h, &x, &y) == 4) {
      const bool bMain = main.pIcon != nullptr && x == main.ptLowerLeft.x && y == main.ptLowerLeft.y;
      const bool bRight = right.pIcon != nullptr && x == right.ptLowerLeft.x && y == right.ptLowerLeft.y;
      const S32 view = static_cast<S32>(U_VIEW_eCurrentView());
      const bool bPanes = view == 46 || view == 78;  // chart + chart: a bar for each pane
      add(bMain && (!bRight || !bPanes) ? "colourbar 0" : bRight && !bMain ? "colourbar 1" : "colourbar ?");
    }
  }
  return out;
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
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1, BACKGROUND);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    // Palette entries of the drawing library, all distinct and unlike the direct colours.
    for (int i = 0; i < GR_PALETTE_ENTRIES; i++) s_aPalette[i] = static_cast<U16>(0x1000 + i);
    gr_SetColorPalette(s_aPalette, GR_PALETTE_ENTRIES);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);  // the 4-bit icons' colours
    TEST_vNavViewOver(&nvi, &bitmap, &store, W, H, 1 << 20, 12);
    TEST_NAV_Seams().U_NAV_VECTRO_bIsVectroConnectedBefore = connected;
    TEST_NAV_Seams().U_SOCIALDATAMNG_bDisplayChartTiles = tilesShown;
    TEST_NAV_Seams().U_SOCIALDATAMNG_s32EnumerateChartTiles = tiles;
    TEST_NAV_Seams().U_SOCIALDATAMNG_u32GetNextChartTile = nextTile;
    TEST_NAV_Seams().T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = copy3D;
    TEST_NAV_Seams().T_CHART_3D_vProjectPoint = project3D;
    TEST_NAV_vApplySeams();
    s_frame = Frame3D{};
    T_NAV_OVERLAY_vSetObserver(observe);
    s_lines.clear();
    s_bConnected = false;
    T_NMEA_pAisPool()->NumOfTargets = 0;
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, 2);
  }
  void TearDown() override {
    for (U32 u = 0; u < NAV_MAX_ROUTES; u++) std::memset(T_NAV_pGetRoute(u), 0, sizeof(ROUTE));
    std::memset(T_NAV_pGetCurrentRoute(), 0, sizeof(ROUTE));
    s_nRoutePointUsed = s_nRoutePointTarget = 0;
    for (U32 k = 0; k < 2; k++) std::memset(k == 0 ? &s_tFtcSMXCandidate1 : &s_tFtcSMXCandidate2, 0, sizeof(FTC_CONTOUR_SELECT));
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
    T_NMEA_pAisPool()->NumOfTargets = 0;
    T_NAV_OVERLAY_vSetObserver(nullptr);
    TEST_NAV_vResetSeams();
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
  // The live chart's hardness bar in both panes, the boundary (the tile outlines) in the main one.
  static void LiveChartSettings() {
    s_vSetting("SACT", 0), s_vSetting("SACH", 1), s_vSetting("SART", 0), s_vSetting("SARO", 1);
    s_vSetting("SACB", 2), s_vSetting("SARA", 2), s_vSetting("SABL", 1), s_vSetting("SABR", 1);
    s_vSetting("SABT", 1), s_vSetting("SAHL", 0), s_vSetting("SARH", 0), s_vSetting("SABC", 1);
    s_vSetting("SACE", 1), s_vSetting("SARE", 0);
  }
  // The pixels this picture has and another (over the background) has not.
  std::vector<bool> Added(const std::vector<U32>& without) const {
    const auto* p = reinterpret_cast<const U16*>(store.data());
    const auto* q = reinterpret_cast<const U16*>(without.data());
    std::vector<bool> m(W * H);
    for (int i = 0; i < W * H; i++) m[i] = p[i] != q[i];
    return m;
  }
  // An outline's pixels: how many, how many in a colour, how many have a neighbour of the set
  // left, right, above or below (every pixel of a line of the two-pixel pen has one).
  struct Line {
    int n = 0, coloured = 0, wide = 0;
  };
  Line Traced(const std::vector<bool>& m, COLOR c) const {
    const auto* p = reinterpret_cast<const U16*>(store.data());
    Line l;
    for (int i = 0; i < W * H; i++) {
      if (!m[i]) continue;
      l.n++;
      l.coloured += p[i] == static_cast<U16>(c);
      const int x = i % W, y = i / W;
      l.wide += (x > 0 && m[i - 1]) || (x + 1 < W && m[i + 1]) || (y > 0 && m[i - W]) || (y + 1 < H && m[i + W]);
    }
    return l;
  }
  // Whether a relative point (metres) falls within r pixels of a pixel of the set.
  bool OnLine(const std::vector<bool>& m, POINT rel, S32 r = 2) const {
    U_NAV_vConvertMMToPixel(&rel, const_cast<GP_ROTCONTEXT*>(&nvi.RotContext), const_cast<POINT*>(&nvi.CenterOffset),
                            nvi.nPixelsPerMMM);
    for (S32 dy = -r; dy <= r; dy++)
      for (S32 dx = -r; dx <= r; dx++) {
        const S32 X = rel.x + dx, Y = rel.y + dy;
        if (X >= 0 && X < W && Y >= 0 && Y < H && m[(H - 1 - Y) * W + X]) return true;
      }
    return false;
  }
  // Whether the set closes round its centre: a fill from the centre of its box never reaches the
  // bitmap's edge.
  static bool Closed(const std::vector<bool>& m) {
    int x0 = W, x1 = -1, y0 = H, y1 = -1;
    for (int i = 0; i < W * H; i++)
      if (m[i]) x0 = std::min(x0, i % W), x1 = std::max(x1, i % W), y0 = std::min(y0, i / W), y1 = std::max(y1, i / W);
    if (x1 < 0 || x0 == 0 || y0 == 0 || x1 == W - 1 || y1 == H - 1) return false;
    int start = ((y0 + y1) / 2) * W + (x0 + x1) / 2;
    if (m[start]) return false;
    std::vector<bool> seen(W * H);
    std::vector<int> todo{start};
    seen[start] = true;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % W, y = i / W;
      if (x == 0 || y == 0 || x == W - 1 || y == H - 1) return false;
      for (const int j : {i - 1, i + 1, i - W, i + W})
        if (!m[j] && !seen[j]) seen[j] = true, todo.push_back(j);
    }
    return true;
  }
  // Whether a colour is within r pixels of (x, y), y up.
  bool Near(S32 x, S32 y, COLOR c, S32 r = 2) const {
    const auto* p = reinterpret_cast<const U16*>(store.data());
    for (S32 dy = -r; dy <= r; dy++)
      for (S32 dx = -r; dx <= r; dx++) {
        const S32 X = x + dx, Y = y + dy;
        if (X >= 0 && X < W && Y >= 0 && Y < H && p[(H - 1 - Y) * W + X] == static_cast<U16>(c)) return true;
      }
    return false;
  }
};

using V = std::vector<std::string>;

// Hidden waypoints are skipped, the position-hold waypoint comes after the motor's pictures even
// when hidden; saved routes follow the current track, the one under the cursor highlighted (drawn
// a second time), the travelled one skipped; boat, north-up and colour bar after the cursor items.
// The motor's candidate lines and the cursor's track and waypoint have no observer line: their
// pixels show whether they were drawn.
TEST_F(NavOverlayFrameOrder, TheStepsComeInTheirOrder) {
  s_bConnected = true;
  LiveChartSettings();
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
  AISPOOL* pool = T_NMEA_pAisPool();
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 111, 0.0002, 0.0003, 2.0, 90.0, 1000, 36));
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, 222, -0.0002, -0.0003, 2.0, 90.0, 1000, 36));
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
  T_NAV_pGetRoute(2)->anWaypoint[0] = a;  // its points stored waypoints (slot 0 is the root group's)
  T_NAV_pGetRoute(2)->anWaypoint[1] = b;
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), a, 2);
  // Target rings and grid on A; the route being travelled from A to B with its alarm limits.
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), a, 2);
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), a, 2);
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 2;
  pCur->anWaypoint[0] = a;
  pCur->anWaypoint[1] = b;
  s_ptRoutePoint[0] = POINT{10, 10};
  s_ptRoutePoint[1] = POINT{20, 20};
  s_nRoutePointUsed = 2;
  s_nRoutePointTarget = 1;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 30.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 40.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ITRK"), 45.0f, 2);
  // The motor's two candidate lines, south of the boat.
  s_tFtcSMXCandidate1.nTrackPoints = s_tFtcSMXCandidate2.nTrackPoints = 2;
  s_tFtcSMXCandidate1.FTCTrackPoints[0] = FTC_POINT{-150, -100};
  s_tFtcSMXCandidate1.FTCTrackPoints[1] = FTC_POINT{150, -100};
  s_tFtcSMXCandidate2.FTCTrackPoints[0] = FTC_POINT{-150, -120};
  s_tFtcSMXCandidate2.FTCTrackPoints[1] = FTC_POINT{150, -120};
  const COLOR side1 = COLOR_vGetVectroColorDef(21), side2 = COLOR_vGetVectroColorDef(22);
  // The cursor's recorded track (not shown as a track) starting west of the boat.
  ROVELO* rv = T_NAV_TWR_pRoveloSlot(5);
  std::memset(rv, 0, sizeof *rv);
  std::memcpy(rv->tHeader.sName, "CUR", 3);
  rv->tHeader.nCount = 2;
  rv->tHeader.u32DateTime = 1;
  rv->aTrackPoints[0] = POINT{-120, 60};
  rv->aTrackPoints[1] = POINT{-110, 60};
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 5, 2);
  NAV_VIEW_INFO startNvi = nvi;
  std::vector<U32> startStore(store.size(), BACKGROUND);
  BITMAP startBitmap = {};
  TEST_vBitmapOver(&startBitmap, &startStore, W, H);
  startNvi.pBitmap = &startBitmap;
  gr_InitGC(&startNvi.GrContext, PIXELDIM{W, H}, startBitmap.pBuffer);
  gr_SetClipArea(&startNvi.GrContext, 0, 0, W, H);
  POINT startIcon{};
  ASSERT_TRUE(T_NAV_vRenderRoveloIcon(&startNvi, rv->aTrackPoints[0], FALSE, &startIcon));
  auto startIconShown = [&] {
    const auto* r = reinterpret_cast<const U16*>(startStore.data());
    const auto* p = reinterpret_cast<const U16*>(store.data());
    int drawn = 0, same = 0;
    for (int i = 0; i < W * H; i++)
      if (r[i] != static_cast<U16>(BACKGROUND)) drawn++, same += p[i] == r[i];
    return drawn > 0 && same == drawn;
  };
  // The cursor waypoint's label box right of A at (210, 160): from x 210 + 1 + 16 - 3, y 148.
  const COLOR labelBox = gCOLOR_pcolColorTable[238];
  s_s32hasSoundmeshOnChartImageMain = 1;
  T_NAV_vDrawChartOverlay(&nvi, TRUE, FALSE);
  const std::string sa = "wpt " + std::to_string(a), sh = "wpt " + std::to_string(hold);
  EXPECT_EQ(s_vSteps(nvi), (V{"social", "ais", "ais", "rings", "grid", "alarm", "route", "current", "savedroute 0",
                              "savedroute 0", "route", sa, sh, "boat", "nup", "colourbar 0"}));
  // The candidate lines at 100 and 120 m south: pixel rows 50 and 30.
  for (S32 x : {80, 200, 320}) {
    EXPECT_TRUE(Near(x, 50, side1)) << "the candidate lines " << x;
    EXPECT_TRUE(Near(x, 30, side2)) << "the candidate lines " << x;
  }
  EXPECT_TRUE(startIconShown()) << "the cursor's recorded track";
  EXPECT_TRUE(Near(226, 150, labelBox)) << "the cursor waypoint's label box";
  // Without the cursor items, AIS, a motor and the north-up box; the travelled route is not
  // highlighted while "CCRT" is 50.
  s_lines.clear();
  store.assign(store.size(), BACKGROUND);
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), FALSE, 2);
  H_DATABASE_bUpdateValueS32(FCID("CCRT"), 50, 2);
  s_bConnected = false;
  s_s32hasSoundmeshOnChartImageMain = 0;
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  EXPECT_EQ(s_vSteps(nvi), (V{"social", "rings", "grid", "alarm", "route", "current", "savedroute 0", "savedroute 2",
                              "route", sa, sh, "boat"}));
  for (S32 x : {80, 200, 320}) {
    EXPECT_FALSE(Near(x, 50, side1)) << x;
    EXPECT_FALSE(Near(x, 30, side2)) << x;
  }
  EXPECT_FALSE(startIconShown());
  EXPECT_FALSE(Near(226, 150, labelBox));
}

// Twelve candidates: the ten nearest get flags, the farthest drawn first; nearest to the boat,
// or to the view centre while the cursor is active.
TEST_F(NavOverlayFrameOrder, ProximityFlagsForTheTenNearest) {
  H_DATABASE_bUpdateValueBoolean(FCID("SNWP"), TRUE, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISPD"), 0.0f, 2);
  // Twelve within the view's 1,024 m either way.
  for (int i = 0; i < 12; i++) Waypoint(POINT{80 * (i + 1), 0}, ("P" + std::to_string(i)).c_str());
  auto flags = [] {
    V out;
    int x = 0, y = 0;
    unsigned u = 0;
    for (const std::string& s : s_lines)
      if (std::sscanf(s.c_str(), "overlay proximity %u %d %d", &u, &x, &y) == 3)
        out.push_back("flag " + std::to_string(x) + " " + std::to_string(y));
    return out;
  };
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  V want;
  for (int i = 9; i >= 0; i--) want.push_back("flag " + std::to_string(200 + 80 * (i + 1)) + " 150");
  EXPECT_EQ(flags(), want);
  // The cursor: centre at 1,040 m east, the view drawn around it.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, 2);
  nvi.ptCenterMM = POINT{1040, 0};
  s_lines.clear();
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  want.clear();
  for (int i = 2; i <= 11; i++) want.push_back("flag " + std::to_string(200 + 80 * (i + 1) - 1040) + " 150");
  EXPECT_EQ(flags(), want);
  // Each pass starts from an empty table.
  EXPECT_EQ(T_NAV_OVERLAY_u32ProximityCount(), 12u);
}

TEST_F(NavOverlayFrameOrder, ChartPlusChartPanesTakeTheirColourBarFlagAndNorthUp) {
  LiveChartSettings();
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
    s_lines.clear();
    T_NAV_vDrawChartOverlay(&nvi, FALSE, c.left);
    const V steps = s_vSteps(nvi);
    const auto at = std::find(steps.begin(), steps.end(), "boat");
    ASSERT_NE(at, steps.end());
    EXPECT_EQ(V(at + 1, steps.end()), c.tail) << c.view << " left " << c.left;
    // The tile outlines for the main pane's flag: the left pane of chart + chart, every other pane.
    EXPECT_EQ(steps.front() == "social", c.view == 40 || c.left) << c.view << " left " << c.left;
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
  nvi.nPixelsPerMMM = 1 << 14;  // the outline's near part within the bitmap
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
  // No outline without "SPVO".
  const std::vector<U32> with = store;
  H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), FALSE, 2);
  s_lines.clear();
  store.assign(store.size(), BACKGROUND);
  T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
  for (const std::string& s : s_lines) EXPECT_EQ(s.find("outline"), std::string::npos) << s;
  // What "SPVO" added is the outline: a line of the two-pixel pen in entry 32.
  const std::vector<U32> without = store;
  store = with;
  const std::vector<bool> m = Added(without);
  const Line l = Traced(m, gCOLOR_pcolColorTable[32]);
  EXPECT_GT(l.n, 50);
  EXPECT_EQ(l.coloured, l.n);
  EXPECT_EQ(l.wide, l.n);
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
    nvi.nPixelsPerMMM = (1 << 22) / c.eye;  // the whole outline within the bitmap
    // Without and with "SPVO": what it adds is the outline.
    H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), FALSE, 2);
    store.assign(store.size(), BACKGROUND);
    T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
    const std::vector<U32> without = store;
    H_DATABASE_bUpdateValueBoolean(FCID("SPVO"), TRUE, 2);
    s_lines.clear();
    store.assign(store.size(), BACKGROUND);
    T_NAV_vDrawChartOverlay(&nvi, FALSE, FALSE);
    Outline o;
    ASSERT_TRUE(s_bOutline(&o)) << c.heading;
    const unsigned n = o.n;
    const long long x = o.x, y = o.y;
    const int a = o.a;
    EXPECT_EQ(n, static_cast<unsigned>(2 * (a / 8) + 6));
    // One closed line of the two-pixel pen in entry 32.
    const std::vector<bool> m = Added(without);
    const Line l = Traced(m, gCOLOR_pcolColorTable[32]);
    EXPECT_GT(l.n, 50) << c.heading;
    EXPECT_EQ(l.coloured, l.n) << c.heading;
    EXPECT_EQ(l.wide, l.n) << c.heading;
    EXPECT_TRUE(Closed(m)) << c.heading;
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
    // The line runs through that corner around the frame's centre, relative to the pane.
    EXPECT_TRUE(OnLine(m, POINT{north.x + (s_frame.centre.x - nvi.ptCenterMM.x),
                                north.y + (s_frame.centre.y - nvi.ptCenterMM.y)}))
        << c.heading;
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
  // A waypoint in slot 2999 and a route in slot 49 (a waypoint in 3000 and a route in 50 would
  // be beyond the kinds' ranges).
  WAYPOINT wp = {};
  wp.u8Status = NAV_KIND_SAVED;
  wp.pt = POINT{-50, 20};
  std::memcpy(wp.sName, "LAST", 4);
  T_NAV_TWR_pBank(0)[2999] = wp;
  if (T_NAV_TWR_nGetMaxUsedWaypointIndex(0) < 3000) T_NAV_TWR_vSetMaxUsedWaypointIndex(0, 3000);
  ROUTE* r49 = T_NAV_pGetRoute(49);
  r49->nCount = 2;
  r49->anWaypoint[0] = 2999;
  r49->anWaypoint[1] = Waypoint(POINT{50, -20}, "END");
  T_NAV_pGetRovelo(5);
  U16 ids[] = {2999, 3000, 0x8800 + 49, 0x8800 + 50, 0x4C00 + 5, 0x4C00 + 50, static_cast<U16>(0x8000 | (unit ^ 0x40)),
               0xFFFF};
  T_NAV_vDrawChartTwrSelected(&nvi, ids);
  EXPECT_EQ(s_vSteps(nvi), (V{"boat", "wpt 2999", "popuproute 49"}));
  // The recorded track of slot 5, when it has one: its start icon at its first point.
  const ROVELO* pRovelo = T_NAV_pGetRovelo(5);
  if (pRovelo != nullptr && pRovelo->tHeader.nCount > 0) {
    std::vector<U32> refStore(store.size(), BACKGROUND);
    BITMAP refBitmap = {};
    TEST_vBitmapOver(&refBitmap, &refStore, W, H);
    NAV_VIEW_INFO ref = nvi;
    ref.pBitmap = &refBitmap;
    gr_InitGC(&ref.GrContext, PIXELDIM{W, H}, refBitmap.pBuffer);
    gr_SetClipArea(&ref.GrContext, 0, 0, W, H);
    POINT icon{};
    if (T_NAV_vRenderRoveloIcon(&ref, pRovelo->aTrackPoints[0], FALSE, &icon)) {
      const auto* r = reinterpret_cast<const U16*>(refStore.data());
      const auto* p = reinterpret_cast<const U16*>(store.data());
      int drawn = 0, wrong = 0;
      for (int i = 0; i < W * H; i++)
        if (r[i] != static_cast<U16>(BACKGROUND)) drawn++, wrong += p[i] != r[i];
      EXPECT_GT(drawn, 0);
      EXPECT_EQ(wrong, 0) << drawn;
    }
  }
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
  TEST_NAV_Seams().T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = realFrame;
  TEST_NAV_Seams().T_CHART_3D_vProjectPoint = nullptr;  // the 3D chart's own
  TEST_NAV_vApplySeams();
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
