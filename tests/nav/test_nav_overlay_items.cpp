// The item renderers of the navigation overlay drawn into a test bitmap: waypoints with their
// icons and labels, proximity flags, target rings and grid, waypoints in visible groups, routes,
// AIS vessels, alarm limits and the perspective overlay with its compass. Positions come from
// the observer lines and are checked against the arithmetic done by hand in each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/raster/g_box.h"
#include "nav/overlay/t_nav_highway.h"
#include "gfx/text/g_truetype.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "nav/manager/t_nav_group_visible.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "nav/overlay/t_nav_highway.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_overlay_ais.h"
#include "nav/overlay/t_nav_overlay_routes.h"
#include "nav/overlay/t_nav_overlay_waypoints.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_route.h"
#include "nav/task/t_nav_target.h"
#include "support/ais_pool_double.h"
#include "support/nav_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/nav_view.h"
#include "support/test_bitmap.h"

// The colour table (gfx/raster/color.h, whose motor colour names the recorded-track store also defines).
extern COLOR* const gCOLOR_pcolColorTable;
COLOR COLOR_vGetVectroColorDef(U32 u32ColorIndex);

namespace {

constexpr S32 W = 400, H = 300;
std::vector<std::string> s_lines;
void observe(const char* pc) { s_lines.push_back(pc); }


U16 s_aPalette[GR_PALETTE_ENTRIES];

bool has(const std::string& prefix) {
  return std::any_of(s_lines.begin(), s_lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}
std::vector<std::string> with(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : s_lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

class NavItems : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    for (int i = 0; i < GR_PALETTE_ENTRIES; i++) s_aPalette[i] = static_cast<U16>(0x1000 + i);
    gr_SetColorPalette(s_aPalette, GR_PALETTE_ENTRIES);
    TEST_vNavViewOver(&nvi, &bitmap, &store, W, H, 1 << 20, 12);  // a pixel a metre: L is 1024 m
    s_lines.clear();
    T_NAV_OVERLAY_vSetObserver(observe);
    for (FOURCHARID id : {FCID("SNWD"), FCID("SNWP"), FCID("ISPD"), FCID("SPAL"), FCID("CCNC"), FCID("INIP"),
                          FCID("CNDA"), FCID("IDLT"), FCID("IDLN"), FCID("SNAA"), FCID("SNAO"), FCID("IPNO"),
                          FCID("ITRK"), FCID("STCL"), FCID("SLBL"), FCID("ISOG"), FCID("SNGA"), FCID("SUHD"),
                          FCID("IMGV"), FCID("ICHD"), FCID("SAIS"), FCID("SIAA"), FCID("SIOC"), FCID("SUDS")})
      H_DATABASE_vDeleteEntry(id);
    H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), FALSE, 2);
    ROUTE* pCur = T_NAV_pGetCurrentRoute();
    std::memset(pCur, 0, sizeof(ROUTE));
    s_nRoutePointUsed = s_nRoutePointTarget = 0;
    s_pCurrentRoute = nullptr;
    s_bStartedRouteInMiddle = FALSE;
    s_u16MOBWaypoint = 0xFFFF;
    T_NMEA_pAisPool()->NumOfTargets = 0;
  }
  void TearDown() override {
    for (U32 u = 0; u < NAV_MAX_ROUTES; u++) std::memset(T_NAV_pGetRoute(u), 0, sizeof(ROUTE));
    std::memset(T_NAV_pGetCurrentRoute(), 0, sizeof(ROUTE));
    s_nRoutePointUsed = s_nRoutePointTarget = 0;
    T_NAV_OVERLAY_vSetObserver(nullptr);
    T_NMEA_pAisPool()->NumOfTargets = 0;
  }
  U16 px(S32 x, S32 y) const { return reinterpret_cast<const U16*>(store.data())[(H - 1 - y) * W + x]; }
  int count(U16 c) const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += reinterpret_cast<const U16*>(store.data())[i] == c;
    return n;
  }
  bool near(S32 x, S32 y, U16 c, S32 r = 2) const {
    for (S32 dy = -r; dy <= r; dy++)
      for (S32 dx = -r; dx <= r; dx++)
        if (x + dx >= 0 && x + dx < W && y + dy >= 0 && y + dy < H && px(x + dx, y + dy) == c) return true;
    return false;
  }
  static U16 Put(U32 bank, U32 slot, POINT pt, const char* name, U8 kind = NAV_KIND_SAVED, U8 icon = 0) {
    WAYPOINT wp = {};
    wp.u8Status = kind;
    wp.u8Icon = icon;
    wp.u32DateTime = 5;
    wp.pt = pt;
    std::memcpy(wp.sName, name, std::min<size_t>(std::strlen(name), sizeof wp.sName));
    T_NAV_TWR_pBank(bank)[slot] = wp;
    if (T_NAV_TWR_nGetMaxUsedWaypointIndex(static_cast<int>(bank)) < static_cast<int>(slot) + 1)
      T_NAV_TWR_vSetMaxUsedWaypointIndex(static_cast<int>(bank), static_cast<S32>(slot) + 1);
    return static_cast<U16>(bank * 4096 + slot);
  }
  // A background no label colour has, for the labels' pictures.
  static constexpr U32 BACKGROUND = 0x12341234u;
  // A label as the name drawer puts it at an anchor, into a bitmap of the test's size over the
  // background (or over a picture given): the four halo copies a pixel off on the diagonals
  // (halo < 0: none), the text on top.
  std::vector<U32> Label(POINT at, const FONT_DEF* pFont, const char* pcText, U32 text, int halo,
                         std::vector<U32> ref = {}) const {
    if (ref.empty()) ref.assign(store.size(), BACKGROUND);
    BITMAP b = {};
    TEST_vBitmapOver(&b, &ref, W, H);
    if (halo >= 0)
      for (const POINT o : {POINT{-1, -1}, POINT{1, 1}, POINT{-1, 1}, POINT{1, -1}}) {
        POINT a{at.x + o.x, at.y + o.y};
        T_NAV_EDIT_vRenderWyptRteTrkName(&b, gCOLOR_pcolColorTable[halo], &a, pFont, pcText);
      }
    POINT a = at;
    T_NAV_EDIT_vRenderWyptRteTrkName(&b, gCOLOR_pcolColorTable[text], &a, pFont, pcText);
    return ref;
  }
  // A filled box in a colour table entry over the background (what a label stands on).
  std::vector<U32> Box(POINT at, U32 w, U32 h, U32 entry) const {
    std::vector<U32> ref(store.size(), BACKGROUND);
    BITMAP b = {};
    TEST_vBitmapOver(&b, &ref, W, H);
    G_BOX_vDrawFilled(&b, gCOLOR_pcolColorTable[entry], &at, w, h);
    return ref;
  }
  // How many pixels the reference draws (over the background), and how many of them the picture
  // shows in another colour.
  std::pair<int, int> Compare(const std::vector<U32>& ref) const {
    return TEST_ComparePixels(ref, store, static_cast<COLOR>(BACKGROUND));
  }
  // Pixels of a colour from column x0 on.
  int CountFrom(S32 x0, U16 c) const {
    int n = 0;
    for (S32 y = 0; y < H; y++)
      for (S32 x = x0; x < W; x++) n += px(x, y) == c;
    return n;
  }
};

// ---------------------------------------------------------------- waypoints

TEST_F(NavItems, KindsOneToThreeAreDrawnFreeAndGroupSlotsAreNot) {
  const U8 kinds[] = {NAV_KIND_SAVED, NAV_KIND_TEMPORARY, NAV_KIND_MOB, NAV_KIND_FREE, NAV_KIND_GROUP_HEADER,
                      NAV_KIND_GROUP_BODY};
  for (U32 i = 0; i < 6; i++) {
    Put(0, i, POINT{static_cast<S32>(10 * i), 20}, "W", kinds[i]);
    T_NAV_vRenderWaypoint(&nvi, i, 0, FALSE, FALSE);
  }
  // Pixel of (10 i, 20) m: (200 + 10 i, 170).
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay waypoint 0 200 170 icon 0 label W",
                                                "overlay waypoint 1 210 170 icon 0 label W",
                                                "overlay waypoint 2 220 170 icon 0 label W"}));
  // Strictly inside the 1024-pixel limit only.
  s_lines.clear();
  Put(0, 7, POINT{1024, 0}, "EDGE");
  Put(0, 8, POINT{1023, -1023}, "IN");
  T_NAV_vRenderWaypoint(&nvi, 7, 0, FALSE, FALSE);
  T_NAV_vRenderWaypoint(&nvi, 8, 0, FALSE, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay waypoint 8 1223 -873 icon 0 label IN"}));
}

TEST_F(NavItems, ADuplicateIsLeftOutOnlyWithTheCheck) {
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vInitialScan();
  Put(0, 0, POINT{5, 5}, "SAME");
  Put(0, 1, POINT{5, 5}, "SAME");
  T_NAV_TWR_vSetDuplicateFlag(1, 0);
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(1));
  T_NAV_vRenderWaypoint(&nvi, 1, 0, TRUE, FALSE);
  EXPECT_TRUE(s_lines.empty());
  T_NAV_vRenderWaypoint(&nvi, 1, 0, FALSE, FALSE);
  EXPECT_EQ(s_lines.size(), 1u);
}

TEST_F(NavItems, DeclutterDotsStartIconAndIconNumbersFromPeers) {
  H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), TRUE, 2);
  Put(0, 0, POINT{0, 0}, "LOCAL", NAV_KIND_SAVED, 3);
  Put(1, 4, POINT{10, 0}, "PEER", NAV_KIND_SAVED, 3);
  Put(0, 2, POINT{20, 0}, "MOB", NAV_KIND_MOB, 30);
  Put(2, 9, POINT{30, 0}, "BADICON", NAV_KIND_SAVED, 200);
  T_NAV_vRenderWaypoint(&nvi, 0, -1, FALSE, FALSE);
  T_NAV_vRenderWaypoint(&nvi, 4096 + 4, -1, FALSE, FALSE);
  T_NAV_vRenderWaypoint(&nvi, 2, -1, FALSE, FALSE);  // the man-overboard icon is never the dot (no label)
  T_NAV_vRenderWaypoint(&nvi, 2 * 4096 + 9, 0, FALSE, FALSE);  // icon 200 from a peer: icon 0
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay waypoint 0 200 150 icon dctr label -",
                                                "overlay waypoint 4100 210 150 icon dctr label -",
                                                "overlay waypoint 2 220 150 icon 30 label -",
                                                "overlay waypoint 8201 230 150 icon 0 label BADICON"}));
  EXPECT_EQ(T_NAV_pWaypointIcon(200, FALSE), g_NAV_Icons_Remote[0]);
  EXPECT_EQ(T_NAV_pWaypointIcon(82, TRUE), &Waypoint_ice);
  // The origin of the route being navigated gets the start icon.
  s_lines.clear();
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 2;
  pCur->anWaypoint[0] = 0;
  pCur->anWaypoint[1] = 2;
  T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay waypoint 0 200 150 icon start label LOCAL"}));
}

TEST_F(NavItems, LabelsAreCutToTheFreeSpace) {
  H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), TRUE, 2);
  Put(0, 0, POINT{0, 0}, "ABCDEFGH");
  const FONT_DEF* f = myriad_pro_bold_size14_font_def_ptr;
  const S32 name = static_cast<S32>(G_TRUETYPE_M_u32GetWidth("ABCDEFGH", f));
  const S32 dots = static_cast<S32>(G_TRUETYPE_M_u32GetWidth("...", f));
  const S32 icon = Waypoint1_icon.nWidth;
  auto label = [&](S32 free) {
    s_lines.clear();
    T_NAV_vRenderWaypoint(&nvi, 0, free, FALSE, FALSE);  // a pixel a metre: the free space in pixels
    return s_lines.at(0).substr(s_lines.at(0).find("label ") + 6);
  };
  EXPECT_EQ(label(name + icon), "ABCDEFGH");  // fits exactly
  EXPECT_EQ(label(0), "ABCDEFGH");            // below one pixel: whole
  // Prefix: each character keeps the sum strictly below free - icon - "...".
  const S32 free = icon + dots + 30;
  std::string expect;
  S32 sum = 0;
  for (char c : std::string("ABCDEFGH")) {
    const char one[2] = {c, 0};
    const S32 w = static_cast<S32>(G_TRUETYPE_M_u32GetWidth(one, f));
    if (sum + w >= 30) break;
    sum += w;
    expect += c;
  }
  ASSERT_FALSE(expect.empty());
  EXPECT_EQ(label(free), expect + "...");
  EXPECT_EQ(label(icon + dots), "-");  // "..." does not fit strictly
  EXPECT_EQ(label(icon + dots + 1), "...");
  // Declutter off: whole whatever the space.
  H_DATABASE_bUpdateValueBoolean(FCID("SNWD"), FALSE, 2);
  EXPECT_EQ(label(icon + dots), "ABCDEFGH");
}

TEST_F(NavItems, ATwelveCharacterNameDrawsTenAndTheRecordStays) {
  Put(0, 0, POINT{0, 0}, "ABCDEFGHIJKL");
  WAYPOINT before = *T_NAV_pGetWaypoint(0);
  T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, FALSE);
  EXPECT_EQ(s_lines.at(0), "overlay waypoint 0 200 150 icon 0 label ABCDEFGHIJ");
  EXPECT_EQ(std::memcmp(&before, T_NAV_pGetWaypoint(0), sizeof before), 0);
}

TEST_F(NavItems, LabelPlaceAndHaloByPalette) {
  store.assign(store.size(), BACKGROUND);
  Put(0, 0, POINT{10, 20}, "NAME");
  T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, FALSE);
  // Pixel (210, 170); icon 32 x 32 at (210 - 16 + 1, 170 - 16) = (195, 154), centre (211, 170);
  // label at (211 + 16 + 1, 170 - 9) = (228, 161): its halo in entry 32, its text in 35 on top.
  auto [drawn, wrong] = Compare(Label(POINT{228, 161}, T_NAV_EDIT_pNameFont(), "NAME", 35, 32));
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(wrong, 0);
  // Palette 1: the colours change places.
  store.assign(store.size(), BACKGROUND);
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, 2);
  T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, FALSE);
  std::tie(drawn, wrong) = Compare(Label(POINT{228, 161}, T_NAV_EDIT_pNameFont(), "NAME", 32, 35));
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(wrong, 0);
  // Radar: no halo, the text in 35.
  store.assign(store.size(), BACKGROUND);
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 0, 2);
  g_fNavRadarPixelsPerMM = 1.0f;
  T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, TRUE);
  std::tie(drawn, wrong) = Compare(Label(POINT{228, 161}, T_NAV_EDIT_pNameFont(), "NAME", 35, -1));
  EXPECT_GT(drawn, 20);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(CountFrom(227, static_cast<U16>(gCOLOR_pcolColorTable[32])), 0) << "no halo";
}

// ---------------------------------------------------------------- proximity

TEST_F(NavItems, ProximityListAndFlagTexts) {
  Put(0, 0, POINT{0, 0}, "P");
  H_DATABASE_bUpdateValueBoolean(FCID("SNWP"), TRUE, 2);
  struct Case {
    S32 scale;
    float speed;
    U32 added;
  } cases[] = {{16, 15.0f, 1}, {17, 0.0f, 0}, {12, 15.5f, 0}, {8, 0.0f, 1}};
  for (const Case& c : cases) {
    T_NAV_OVERLAY_vClearProximity();
    nvi.nChartScale = c.scale;
    H_DATABASE_bUpdateValueFloat(FCID("ISPD"), c.speed, 2);
    T_NAV_vRenderWaypoint(&nvi, 0, 0, FALSE, FALSE);
    EXPECT_EQ(T_NAV_OVERLAY_u32ProximityCount(), c.added) << c.scale << " " << c.speed;
  }
  T_NAV_OVERLAY_vClearProximity();
  for (U32 i = 0; i < 3005; i++) T_NAV_OVERLAY_vAddProximity(0);
  EXPECT_EQ(T_NAV_OVERLAY_u32ProximityCount(), 3000u);
  char text[32];
  T_NAV_OVERLAY_vProximityText(300, U_STAT_MILES, text, sizeof text);
  EXPECT_STREQ(text, "984ft");
  T_NAV_OVERLAY_vProximityText(270, U_NAUT_MILES_FT, text, sizeof text);
  EXPECT_STREQ(text, "0.15nm");
  T_NAV_OVERLAY_vProximityText(999, U_KM, text, sizeof text);
  EXPECT_STREQ(text, "999m");
  T_NAV_OVERLAY_vProximityText(1000, U_KM, text, sizeof text);
  EXPECT_STREQ(text, "1.00km");
  T_NAV_OVERLAY_vProximityText(std::numeric_limits<float>::quiet_NaN(), U_KM, text, sizeof text);
  EXPECT_STREQ(text, "  0m");
}

TEST_F(NavItems, FlagsHangDownAtTheTopAndPointLeftAtTheRight) {
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_KM, 2);
  T_NAV_vDrawProximityFlag(&nvi, POINT{100, 100}, 50);
  T_NAV_vDrawProximityFlag(&nvi, POINT{100, 260}, 50);  // 260 + 59 above the top (299)
  T_NAV_vDrawProximityFlag(&nvi, POINT{390, 100}, 50);
  T_NAV_vDrawProximityFlag(&nvi, POINT{390, 260}, 50);
  T_NAV_vDrawProximityFlag(&nvi, POINT{10, -5}, 50);    // below the bottom: nothing
  ASSERT_EQ(s_lines.size(), 4u);
  EXPECT_NE(s_lines[0].find(" up-right "), std::string::npos);
  EXPECT_NE(s_lines[1].find(" down-right "), std::string::npos);
  EXPECT_NE(s_lines[2].find(" up-left "), std::string::npos);
  EXPECT_NE(s_lines[3].find(" down-left "), std::string::npos);
  // Text places: up-right at the first slice (131, 122) less (8, -13); down-right (126, 216).
  EXPECT_NE(s_lines[0].find(" 123 135"), std::string::npos) << s_lines[0];
  EXPECT_NE(s_lines[1].find(" 126 216"), std::string::npos) << s_lines[1];
}

// ---------------------------------------------------------------- rings and grid

TEST_F(NavItems, TargetRingsLabelsAndTheShiftAtLargeScales) {
  Put(0, 3, POINT{0, 0}, "T");
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_KM, 2);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 3, 2);
  // At the equator 1019 Mercator metres a kilometre.
  ASSERT_EQ(U_NAV_u16ScalingMMPerKm(0), 1019);
  // Scale 12 in kilometres: 50 m a step, 50 x 1019 / 1024 = 49 Mercator metres, 49 pixels.
  T_NAV_vRenderWaypointTarget(&nvi, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay rings 3 200 150 49", "overlay ringlabel 1 200 101 50",
                                                "overlay ringlabel 2 200 52 100", "overlay ringlabel 3 200 3 150"}));
  EXPECT_TRUE(near(249, 150, 0x1000 + 23));
  EXPECT_TRUE(near(200, 248, 0x1000 + 23));
  EXPECT_FALSE(near(225, 150, 0x1000 + 23));
  // Scale 8 (5 m, 4 Mercator metres) at 16 pixels a metre: 2^24 is shifted by 9 bits to 2^15,
  // the step to 2048; 2048 x 2^15 / 2^20 = 64 pixels a step.
  s_lines.clear();
  nvi.nChartScale = 8;
  nvi.nPixelsPerMMM = 1 << 24;
  T_NAV_vRenderWaypointTarget(&nvi, FALSE);
  EXPECT_EQ(s_lines.at(0), "overlay rings 3 200 150 64");
  EXPECT_EQ(s_lines.at(1), "overlay ringlabel 1 200 86 5");
  // No target, or a free slot: nothing.
  s_lines.clear();
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 0xFFFF, 2);
  T_NAV_vRenderWaypointTarget(&nvi, FALSE);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 44, 2);
  T_NAV_vRenderWaypointTarget(&nvi, FALSE);
  EXPECT_TRUE(s_lines.empty());
}

TEST_F(NavItems, GridAt45DegreesIsADiamond) {
  Put(0, 3, POINT{0, 0}, "G");
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_KM, 2);
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), 3, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNGA"), 45.0f, 2);
  nvi.nPixelsPerMMM = 1 << 19;  // half a pixel a metre: 49 Mercator metres, 24 pixels a step
  T_NAV_vRenderWaypointGrid(&nvi, FALSE);
  ASSERT_EQ(s_lines.at(0), "overlay grid 3 200 150 24 45");
  // The outer square turned by 45 degrees has its corners 3 x 49 x sqrt(2) = 208 m = 104 pixels
  // from the waypoint along the axes.
  const U16 c = 0x1000 + 23;
  EXPECT_TRUE(near(200, 254, c, 3));
  EXPECT_TRUE(near(304, 150, c, 3));
  EXPECT_TRUE(near(200, 46, c, 3));
  EXPECT_TRUE(near(96, 150, c, 3));
  EXPECT_FALSE(near(320, 150, c, 3));
  // Labels at k = -1, -2, -3: (0, -49 k) turned by 45 degrees, 17.3 k pixels off each axis.
  const auto labels = with("overlay ringlabel");
  ASSERT_EQ(labels.size(), 3u);
  for (int k = 1; k <= 3; k++) {
    int kk = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(labels[k - 1].c_str(), "overlay ringlabel %d %d %d", &kk, &x, &y), 3);
    EXPECT_EQ(kk, k);
    EXPECT_NEAR(std::abs(x - 200), 17.32 * k, 1.5);
    EXPECT_NEAR(150 - y, 17.32 * k, 1.5);
  }
}

TEST_F(NavItems, RemovingTheTargetAndTheGridClearsTheirItems) {
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), 3, 2);
  H_DATABASE_bUpdateValueU32(FCID("IGWP"), 4, 2);
  T_NAV_vRemoveTarget();
  T_NAV_vRemoveGrid();
  U32 t = 0, g = 0;
  H_DATABASE_bFetchU32(FCID("ITWP"), &t, nullptr, nullptr);
  H_DATABASE_bFetchU32(FCID("IGWP"), &g, nullptr, nullptr);
  EXPECT_EQ(t, 0xFFFFu);
  EXPECT_EQ(g, 0xFFFFu);
}

// ---------------------------------------------------------------- visible groups

class NavVisibleGroups : public ::testing::Test {
 protected:
  void SetUp() override { NAV_DOUBLES_vFreshStore(3); }
  static U16 Wp(const char* name) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    w.u32DateTime = 1;
    w.pt = {100, 200};
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  static U16 Group(U16 parent, bool hide) {
    GROUP_HEADER h = {};
    h.u8Status = NAV_KIND_GROUP_HEADER;
    h.bHide = hide ? 1 : 0;
    h.u32DateTime = 7;
    h.u16ParentIndex = NAV_NO_INDEX;
    h.u16FirstBodyIndex = NAV_NO_INDEX;
    std::strncpy(h.sName, "G", sizeof h.sName);
    const U16 link = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, link));
    return link;
  }
};

TEST_F(NavVisibleGroups, HiddenGroupsHideUnlessAVisibleGroupOrRouteReaches) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 hidden = Group(root, true), shown = Group(root, false);
  const U16 a = Wp("A"), b = Wp("B"), c = Wp("C"), d = Wp("D");
  for (U16 w : {a, b, c, d}) T_NAV_GROUP_DATA_bRemoveLink(root, w);
  for (U16 w : {a, b, c, d}) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(hidden, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, b));  // b also in a visible group
  // c in a visible route of the visible group, d in a hidden route there.
  ROUTE r = {};
  r.nCount = 1;
  r.u32DateTime = 9;
  r.anWaypoint[0] = c;
  const U16 rc = T_NAV_nAddRoute(&r);
  r.anWaypoint[0] = d;
  r.bHide = 1;
  const U16 rd = T_NAV_nAddRoute(&r);
  ASSERT_NE(rc, NAV_NO_INDEX);
  ASSERT_NE(rd, NAV_NO_INDEX);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, static_cast<U16>(0x8800 + rc)));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(shown, static_cast<U16>(0x8800 + rd)));
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(a));
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(b));
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(c));
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(d));
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000));
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(4096 + 1));
  T_NAV_GROUP_vSetWaypointVisible(a);
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(a));
  T_NAV_GROUP_vSetWaypointVisible(3000);  // ignored
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(3000));
}

TEST_F(NavVisibleGroups, ABodyChainThatLoopsBackIsWalkedOnce) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const U16 g = Group(root, false);
  const U16 a = Wp("A");
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  const GROUP_HEADER h = NAV_GroupHeaderOf(&bank[NAV_u32GroupSlotOf(g)]);
  // The group's only body points back at itself.
  GROUP_SLOT slot;
  slot.body = NAV_GroupBodyOf(&bank[NAV_u32GroupSlotOf(h.u16FirstBodyIndex)]);
  slot.body.u16NextIndex = h.u16FirstBodyIndex;
  std::memcpy(&bank[NAV_u32GroupSlotOf(h.u16FirstBodyIndex)], &slot, sizeof slot);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();  // returns
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(a));
}

// ---------------------------------------------------------------- routes

TEST_F(NavItems, AOnePointRouteDrawsTheActiveLegFromTheOrigin) {
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 2;
  pCur->anWaypoint[0] = Put(0, 0, POINT{-100, 0}, "O");
  pCur->anWaypoint[1] = Put(0, 1, POINT{100, 0}, "P1");
  s_ptRoutePoint[0] = POINT{-100, 0};
  s_ptRoutePoint[1] = POINT{100, 0};
  s_nRoutePointUsed = 2;
  s_nRoutePointTarget = 1;
  T_NAV_vRenderRoute(&nvi, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay route current 2 1"}));
  EXPECT_EQ(px(200, 150), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(count(0x1000 + 7), 0);  // no passed legs
  // Palette 1: the active leg is black (entry 32).
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, 2);
  T_NAV_vRenderRoute(&nvi, FALSE);
  EXPECT_EQ(px(200, 150), gCOLOR_pcolColorTable[32]);
}

TEST_F(NavItems, StartedAtTheThirdWaypointTheSkippedLegsAndTheLegToThePointInProgress) {
  // Stored route A(-150,-100) B(-50,-100) C(50,0) D(150,0); navigation from origin O(-150,50) at C.
  const U16 A = Put(0, 0, POINT{-150, -100}, "A"), B = Put(0, 1, POINT{-50, -100}, "B");
  const U16 C = Put(0, 2, POINT{50, 0}, "C"), D = Put(0, 3, POINT{150, 0}, "D");
  const U16 O = Put(0, 4, POINT{-150, 50}, "O");
  ROUTE* stored = T_NAV_pGetRoute(0);
  stored->nCount = 4;
  const U16 pts[4] = {A, B, C, D};
  std::copy(pts, pts + 4, stored->anWaypoint);
  s_pCurrentRoute = stored;
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 3;
  pCur->anWaypoint[0] = O;
  pCur->anWaypoint[1] = C;
  pCur->anWaypoint[2] = D;
  s_ptRoutePoint[0] = POINT{-150, 50};
  s_ptRoutePoint[1] = POINT{50, 0};
  s_ptRoutePoint[2] = POINT{150, 0};
  s_nRoutePointUsed = 3;
  s_nRoutePointTarget = 1;
  s_bStartedRouteInMiddle = TRUE;
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  T_NAV_vRenderRoute(&nvi, FALSE);
  const U16 skipped = 0x1000 + 7;
  EXPECT_TRUE(near(200 - 150, 150 - 25, skipped));  // origin to A, halfway
  EXPECT_TRUE(near(200 - 100, 150 - 100, skipped));  // A to B
  EXPECT_TRUE(near(200, 150 - 50, skipped));         // B to C
  EXPECT_FALSE(near(200 + 100, 150, skipped));       // C to D is not skipped
  EXPECT_TRUE(near(200 - 50, 150 + 25, gCOLOR_pcolColorTable[35]));  // the active leg O to C
  EXPECT_TRUE(near(200 + 100, 150, gCOLOR_pcolColorTable[238]));     // ahead C to D
}

TEST_F(NavItems, ContinuousCourseDrawsOnlyTheCourseLineUnlessManOverboard) {
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 2;
  pCur->anWaypoint[0] = Put(0, 0, POINT{-100, 100}, "O");
  pCur->anWaypoint[1] = Put(0, 1, POINT{100, 0}, "D");
  s_ptRoutePoint[0] = POINT{-100, 100};
  s_ptRoutePoint[1] = POINT{100, 0};
  s_nRoutePointUsed = 2;
  s_nRoutePointTarget = 1;
  nvi.ptBoatMM = POINT{-100, -100};
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), TRUE, 2);
  T_NAV_vRenderRoute(&nvi, FALSE);
  EXPECT_TRUE(near(200, 100, 0x1000 + 20));  // boat to destination, halfway (0, -50)
  EXPECT_EQ(count(gCOLOR_pcolColorTable[35]), 0);
  // The cursor active: the dashed line from the destination to the centre in black.
  store.assign(store.size(), 0);
  nvi.bCursorActive = TRUE;
  T_NAV_vRenderRoute(&nvi, FALSE);
  // During man overboard the normal drawing.
  store.assign(store.size(), 0);
  nvi.bCursorActive = FALSE;
  s_u16MOBWaypoint = 1;
  T_NAV_vRenderRoute(&nvi, FALSE);
  EXPECT_GT(count(gCOLOR_pcolColorTable[35]), 0);
  EXPECT_EQ(count(0x1000 + 20), 0);
  s_u16MOBWaypoint = 0xFFFF;
}

TEST_F(NavItems, SavedRoutesLabelsAndFarOffRoutes) {
  const U16 A = Put(0, 0, POINT{0, 0}, "A"), B = Put(0, 1, POINT{100, 50}, "B"), C = Put(0, 2, POINT{-100, -50}, "C");
  ROUTE* r0 = T_NAV_pGetRoute(0);
  ROUTE* r1 = T_NAV_pGetRoute(1);
  r0->nCount = 2;
  r0->anWaypoint[0] = A;
  r0->anWaypoint[1] = B;
  r0->u32DateTime = 10;
  std::strcpy(r0->sName, "OLDER");
  r1->nCount = 2;
  r1->anWaypoint[0] = A;
  r1->anWaypoint[1] = C;
  r1->u32DateTime = 20;
  std::strcpy(r1->sName, "NEWER");
  T_NAV_vRenderSavedRoute(r0, &nvi, FALSE, FALSE);
  T_NAV_vRenderSavedRoute(r1, &nvi, FALSE, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay route saved 0 label NEWER", "overlay route saved 1 label NEWER"}));
  EXPECT_TRUE(near(250, 175, 0xBDD7));
  // A route whose first waypoint is far off: drawn where it crosses, without a label.
  s_lines.clear();
  const U16 far = Put(0, 5, POINT{-3000, 0}, "FAR");
  ROUTE* r2 = T_NAV_pGetRoute(2);
  r2->nCount = 2;
  r2->anWaypoint[0] = far;
  r2->anWaypoint[1] = Put(0, 6, POINT{3000, 10}, "E");
  r2->u32DateTime = 30;
  store.assign(store.size(), 0);
  T_NAV_vRenderSavedRoute(r2, &nvi, FALSE, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay route saved 2 label -"}));
  EXPECT_TRUE(near(200, 155, 0xBDD7));
  // Palette 1: plain routes black; a slot naming no waypoint breaks the line only there.
  H_DATABASE_bUpdateValueU32(FCID("SPAL"), 1, 2);
  store.assign(store.size(), 0);
  T_NAV_vRenderSavedRoute(r0, &nvi, FALSE, FALSE);
  EXPECT_TRUE(near(250, 175, gCOLOR_pcolColorTable[32]));
}

TEST_F(NavItems, SavedRouteLabelStyles) {
  const U16 A = Put(0, 0, POINT{0, 0}, "A");
  ROUTE* r0 = T_NAV_pGetRoute(0);
  r0->nCount = 2;
  r0->anWaypoint[0] = A;
  r0->anWaypoint[1] = Put(0, 1, POINT{50, 50}, "B");
  r0->u32DateTime = 1;
  std::strcpy(r0->sName, "R");
  // Anchor (200 + 16, 150 - 39); the larger face under the cursor; the text over its halo.
  struct Case {
    bool cursor, highlight;
    U32 text, halo;
  } cases[] = {{false, false, 101, 35}, {false, true, 35, 32}, {true, false, 101, 35}, {true, true, 35, 32}};
  for (const Case& c : cases) {
    store.assign(store.size(), BACKGROUND);
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), c.cursor ? A : 0xFFFF, 2);
    T_NAV_vRenderSavedRoute(r0, &nvi, FALSE, c.highlight ? TRUE : FALSE);
    const FONT_DEF* pFont = c.cursor ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    // Under the cursor the label stands on a box: entry 100 from the anchor, the name's width + 1
    // wide and 25 high; highlighted, entry 238 from 4 left and 1 below, the width + 9 by 23.
    const U32 u32Width = T_NAV_EDIT_u32GetWidthWaypointName(pFont, "R");
    std::vector<U32> ref = c.cursor ? Box(c.highlight ? POINT{212, 110} : POINT{216, 111},
                                          c.highlight ? u32Width + 9 : u32Width + 1, c.highlight ? 23 : 25,
                                          c.highlight ? 238 : 100)
                                    : std::vector<U32>(store.size(), BACKGROUND);
    ref = Label(POINT{216, 111}, pFont, "R", c.text, static_cast<int>(c.halo), ref);
    const auto [drawn, wrong] = Compare(ref);
    EXPECT_GT(drawn, 10) << c.cursor << c.highlight;
    EXPECT_EQ(wrong, 0) << c.cursor << c.highlight;
  }
}

// ---------------------------------------------------------------- AIS

class NavAis : public NavItems {
 protected:
  ais_DeviceInfo* Add(ULONG mmsi, POINT pixel, double course, double knots, UCHAR type) {
    // The position of a pixel (a metre a pixel from the centre at 0, 0).
    POINT mm{pixel.x - 200, pixel.y - 150};
    POSITION pos{};
    nv_MeterToDegr(&mm, &pos);
    AISPOOL* pool = T_NMEA_pAisPool();
    EXPECT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, mmsi, pos.lat, pos.lon, knots, course, 1000, type));
    ais_DeviceInfo* v = &pool->TargetStruct[pool->NumOfTargets - 1];
    v->aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
    return v;
  }
};

TEST_F(NavAis, FamiliesVariantsTurnsAndLabels) {
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1660, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("SLBL"), TRUE, 2);
  H_DATABASE_bUpdateValueS32(FCID("STCL"), 0, 2);
  ais_DeviceInfo* lost = Add(111, POINT{100, 100}, 14, 5, 52);
  ais_DeviceInfo* alarm = Add(222, POINT{300, 100}, 15, 5, 90);
  alarm->bAisAlarmActive = TRUE;
  ais_DeviceInfo* fresh = Add(333, POINT{200, 200}, 0, 5, 36);
  fresh->ReceiveLastTime = 1001;  // 659 s
  std::memcpy(fresh->aisInfo.CallSign, "CALLSGN", 8);
  T_NAV_vRenderAIS(&nvi, lost, FALSE);
  T_NAV_vRenderAIS(&nvi, alarm, FALSE);
  T_NAV_vRenderAIS(&nvi, fresh, FALSE);
  const auto lines = with("overlay ais ");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "overlay ais 111 100 100 family tug variant grey turn 1 label 111");
  EXPECT_EQ(lines[1], "overlay ais 222 300 100 family unknown variant red turn 2 label 222");
  EXPECT_EQ(lines[2], "overlay ais 333 200 200 family sail variant normal turn 0 label CALLSGN");
  // "STCL" 0: the course line shrinks to the circle on the symbol.
  EXPECT_EQ(with("overlay aisline ")[0], "overlay aisline 111 100 100");
  // In alarm with TCPA 0 and no own speed: the crosses on the target and on the boat.
  nvi.ptBoatMM = POINT{0, 0};
  EXPECT_EQ(with("overlay cpa ")[0], "overlay cpa 222 300 100");
  EXPECT_EQ(with("overlay ownvector ")[0], "overlay ownvector 200 150");
  // Above chart scale 17 no labels.
  s_lines.clear();
  nvi.nChartScale = 18;
  T_NAV_vRenderAIS(&nvi, fresh, FALSE);
  EXPECT_EQ(with("overlay ais ")[0], "overlay ais 333 200 200 family sail variant normal turn 0 label -");
}

TEST_F(NavAis, CourseLinesAndVectorsInPixels) {
  H_DATABASE_bUpdateValueS32(FCID("STCL"), 300, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ISOG"), 0.0f, 2);
  // 1 knot for 300 s: 154.33 m, 154 m: ((154 x 2^20 + 512) >> 10) = 157696, x 1019 (the equator's
  // scaling) + 2^19 >> 20 = 153 pixels.
  ais_DeviceInfo* v = Add(5, POINT{200, 150}, 90, 1, 70);
  T_NAV_vRenderAIS(&nvi, v, FALSE);
  EXPECT_EQ(with("overlay aisline ")[0], "overlay aisline 5 353 150");
  // In alarm, TCPA 2 minutes at 1 knot: 61.73 m: (61 x 1024 x 1019 + 2^19) >> 20 = 61 pixels.
  s_lines.clear();
  v->bAisAlarmActive = TRUE;
  v->aisInfo.TCPA = 2;
  T_NAV_vRenderAIS(&nvi, v, FALSE);
  EXPECT_EQ(with("overlay cpa ")[0], "overlay cpa 5 261 150");
  // No valid course: unturned, no lines.
  s_lines.clear();
  v->aisInfo.validityFlag[COG_FLAG_INDEX] = FALSE;
  T_NAV_vRenderAIS(&nvi, v, FALSE);
  EXPECT_FALSE(has("overlay aisline"));
  EXPECT_FALSE(has("overlay cpa"));
  EXPECT_NE(with("overlay ais ")[0].find("turn -"), std::string::npos);
}

TEST_F(NavAis, NumbersThatAreNotNumbers) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  H_DATABASE_bUpdateValueS32(FCID("STCL"), 300, 2);
  for (double b : bad) {
    ais_DeviceInfo* v = Add(7, POINT{200, 150}, 90, 1, 70);
    v->bAisAlarmActive = TRUE;
    s_lines.clear();
    v->aisInfo.Latitude = b;
    T_NAV_vRenderAIS(&nvi, v, FALSE);
    EXPECT_TRUE(s_lines.empty());
    v = Add(8, POINT{200, 150}, 90, 1, 70);
    v->bAisAlarmActive = TRUE;
    v->aisInfo.Cog = b;
    s_lines.clear();
    T_NAV_vRenderAIS(&nvi, v, FALSE);
    EXPECT_FALSE(has("overlay aisline"));
    v->aisInfo.Cog = 90;
    v->aisInfo.Sog = b;
    s_lines.clear();
    T_NAV_vRenderAIS(&nvi, v, FALSE);
    EXPECT_FALSE(has("overlay aisline"));
    v->aisInfo.Sog = 1;
    v->aisInfo.TCPA = b;
    s_lines.clear();
    T_NAV_vRenderAIS(&nvi, v, FALSE);
    EXPECT_EQ(with("overlay cpa ")[0], "overlay cpa 8 200 150");  // TCPA taken as 0
    T_NMEA_pAisPool()->NumOfTargets = 0;
  }
}

// ---------------------------------------------------------------- alarm limits

TEST_F(NavItems, AlarmLimitsByNavigationState) {
  const U16 o = Put(0, 0, POINT{-100, 0}, "O"), d = Put(0, 1, POINT{100, 0}, "D");
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 2;
  pCur->anWaypoint[0] = o;
  pCur->anWaypoint[1] = d;
  H_DATABASE_bUpdateValueFloat(FCID("CNDA"), 0.0f, 2);
  H_DATABASE_bUpdateValueS32(FCID("IDLT"), 20, 2);
  H_DATABASE_bUpdateValueS32(FCID("IDLN"), 10, 2);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAA"), 30.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SNAO"), 40.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ITRK"), 90.0f, 2);
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  // Radii: 30 x 1019 / 1024 = 29 and 40 x 1019 / 1024 = 39 Mercator metres (pixels).
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay limit arrival 300 150 29", "overlay limit corridor 300 150 39"}));
  // The corridor's sides at y +-39 pixels, its end round the origin at x 100 - 39.
  EXPECT_TRUE(near(200, 189, 0x1000 + 20));
  EXPECT_TRUE(near(200, 111, 0x1000 + 20));
  EXPECT_TRUE(near(61, 150, 0x1000 + 20));
  // Drift on; continuous course: the drift circle only; man overboard: the same.
  H_DATABASE_bUpdateValueFloat(FCID("CNDA"), 25.5f, 2);
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), TRUE, 2);
  s_lines.clear();
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay limit drift 210 170 24"}));
  H_DATABASE_bUpdateValueBoolean(FCID("CCNC"), FALSE, 2);
  s_u16MOBWaypoint = 0;
  s_lines.clear();
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay limit drift 210 170 24"}));
  s_u16MOBWaypoint = 0xFFFF;
}

TEST_F(NavItems, TheMotorOnARouteDrawsTheArrivalCircleOnTheLastLegInOrange) {
  const U16 a = Put(0, 0, POINT{-100, 0}, "A"), b = Put(0, 1, POINT{0, 0}, "B"), c = Put(0, 2, POINT{100, 0}, "C");
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 3;
  pCur->anWaypoint[0] = a;
  pCur->anWaypoint[1] = b;
  pCur->anWaypoint[2] = c;
  H_DATABASE_bUpdateValueBoolean(FCID("IPNO"), TRUE, 2);
  H_DATABASE_bUpdateValueU32(FCID("IPMD"), 0, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SIAA"), 20.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SIOC"), 20.0f, 2);
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  EXPECT_TRUE(s_lines.empty());  // not the last leg; the motor draws no corridor
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 2, 2);
  T_NAV_vRenderAlarmLimits(&nvi, FALSE);
  EXPECT_EQ(s_lines, (std::vector<std::string>{"overlay limit arrival 300 150 19"}));
  EXPECT_TRUE(near(319, 150, COLOR_vGetVectroColorDef(16)));
  H_DATABASE_vDeleteEntry(FCID("IPMD"));
}

// ---------------------------------------------------------------- perspective overlay

class NavHighway : public NavItems {
 protected:
  static constexpr S32 E = 1000;
  void SetUp() override {
    NavItems::SetUp();
    nvi.nEyeOffsetMM = E;
    nvi.nPixelsPerMMM = 1 << 18;
    nvi.nChartScale = 16;
    T_NAV_HIGHWAY_vResetEdgeForTest();
  }
};

TEST_F(NavHighway, SideRaysBackLimitAndHorizon) {
  struct Case {
    POINT p;
    U32 limits;
  } cases[] = {
      {{0, 0}, NAV_HIGHWAY_ALL},
      {{0, -E / 2}, NAV_HIGHWAY_ALL},                           // 2y' = -E: on the back limit
      {{0, -E / 2 - 1}, NAV_HIGHWAY_ALL & ~NAV_HIGHWAY_BACK},   // right behind: not drawn
      {{E / 2, 0}, NAV_HIGHWAY_ALL},                            // 2x' - y' = E: on the ray
      {{E / 2 + 1, 0}, NAV_HIGHWAY_ALL & ~NAV_HIGHWAY_RIGHT},
      {{-E / 2 - 1, 0}, NAV_HIGHWAY_ALL & ~NAV_HIGHWAY_LEFT},
      {{0, 14 * E}, NAV_HIGHWAY_ALL},
      {{0, 14 * E + 1}, NAV_HIGHWAY_ALL & ~NAV_HIGHWAY_HORIZON},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_NAV_HIGHWAY_u32Limits(&nvi, c.p), c.limits) << c.p.x << "," << c.p.y;
}

TEST_F(NavHighway, TheBoatArrowSquashesByItsRow) {
  // The boat at the centre projects half the eye offset below the centre offset: 500 m at a
  // quarter pixel a metre, 125 rows. The arrow is 40 high: its corner row is p.y - trunc(20 x
  // 0.70710677) = p.y - 14. Corner row 300: centre offset 300 + 14 + 125.
  nvi.CenterOffset = POINT{200, 439};
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(with("highway arrow").at(0), "highway arrow 0 180 300 factor 0.70710677");
  s_lines.clear();
  nvi.CenterOffset = POINT{200, 440};
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(with("highway arrow").at(0), "highway arrow 0 180 301 factor 0.42261824");
}

TEST_F(NavHighway, CursorHeadingTurnsTheArrowInTheBirdsEyePane) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 44, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ICHD"), 0.0f, 2);
  nvi.fBoatHeading = 120;
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(with("highway arrow").at(0).substr(0, 16), "highway arrow 0 ");
  s_lines.clear();
  H_DATABASE_bUpdateValueFloat(FCID("ICHD"), 90.0f, 2);  // (120 - 90 + 365) mod 360 = 35: arrow 3
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_EQ(with("highway arrow").at(0).substr(0, 16), "highway arrow 3 ");
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 40, 2);
}

TEST_F(NavHighway, PinsAndVesselLabels) {
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 3;
  w.pt = POINT{0, 500};
  std::strcpy(w.sName, "ONE");
  const U16 one = T_NAV_nAddWaypoint(&w, TRUE);
  w.pt = POINT{0, -E};  // right behind the eye: 2y' below -E
  std::strcpy(w.sName, "BEHIND");
  const U16 behind = T_NAV_nAddWaypoint(&w, TRUE);
  ROUTE* pCur = T_NAV_pGetCurrentRoute();
  pCur->nCount = 1;
  pCur->anWaypoint[0] = one;
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), TRUE, 2);
  POSITION pos{};
  POINT mm{0, 800};
  nv_MeterToDegr(&mm, &pos);
  ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(T_NMEA_pAisPool(), 4242, pos.lat, pos.lon, 1, 0, 5, 70));
  T_NAV_GROUP_vSetWaypointVisible(one);
  T_NAV_GROUP_vSetWaypointVisible(behind);
  T_NAV_vDrawHighwayOverlay(&nvi);
  const auto pins = with("highway pin ");
  ASSERT_EQ(pins.size(), 1u);  // a one-point route: no start or end pin
  EXPECT_NE(pins[0].find(" plain"), std::string::npos);
  const auto ais = with("highway ais ");
  ASSERT_EQ(ais.size(), 1u);
  EXPECT_NE(ais[0].find(" 4242", 16), std::string::npos);  // labelled with the MMSI
}

TEST_F(NavHighway, TheRecordedTrackBeingNavigated) {
  // A regular recorded track straight ahead, its closest point 2, navigated away from its start:
  // the part from point 2 to the end in light yellow (recorded-track colour 19), both pins.
  static ROVELO track;
  track = ROVELO{};
  track.tHeader.nCount = 5;
  track.tHeader.u32DateTime = 1;
  track.tHeader.u32Color = 3;
  for (int i = 0; i < 5; i++) track.aTrackPoints[i] = POINT{0, 200 * i};
  WAYPOINT w = {};
  w.u8Status = NAV_KIND_SAVED;
  w.u32DateTime = 3;
  w.pt = POINT{-300, 400};
  std::strcpy(w.sName, "S");
  const U16 start = T_NAV_nAddWaypoint(&w, TRUE);
  const ST_NAV_ROVELO_DATA saved = s_tNavRoveloData;
  s_tNavRoveloData.pRovelo = &track;
  s_tNavRoveloData.eRovlType = ROVELO_TYPE_REGULAR;
  s_tNavRoveloData.u16wpt = start;
  s_tNavRoveloData.u32ClosestTP = 2;
  s_tNavRoveloData.bToStart = FALSE;
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_TRUE(has("highway rovelo type 1 points 5"));
  // Point 3 (0, 600 m) lies on the yellow part: its projection carries the colour.
  const POINT p3 = T_NAV_HIGHWAY_ptProject(&nvi, POINT{0, 600});
  EXPECT_TRUE(near(p3.x, p3.y, COLOR_vGetVectroColorDef(19)));
  // Without a closest point: nothing of the regular kind.
  s_lines.clear();
  s_tNavRoveloData.u32ClosestTP = 0xFFFF;
  store.assign(store.size(), 0);
  T_NAV_vDrawHighwayOverlay(&nvi);
  EXPECT_FALSE(near(p3.x, p3.y, COLOR_vGetVectroColorDef(19)));
  s_tNavRoveloData = saved;
}

TEST_F(NavHighway, MagneticPostsSitOffTheirTrueDirections) {
  nvi.fHeading = 0;
  auto column = [&](int wanted) {
    for (const auto& l : with("highway post ")) {
      int dir = 0, x = 0, y = 0;
      if (std::sscanf(l.c_str(), "highway post %d %d %d", &dir, &x, &y) == 3 && dir == wanted) return x;
    }
    return -1;
  };
  T_NAV_vDrawHighwayCompass(&nvi);
  // True headings: "N" straight ahead, the centre column (corner one left); "E" is out of view.
  EXPECT_EQ(column(0), 199);
  EXPECT_TRUE(has("highway post 0 199 "));
  EXPECT_NE(with("highway post 0 ")[0].find(" N"), std::string::npos);
  EXPECT_NE(with("highway post 15 ")[0].find(" 015"), std::string::npos);
  EXPECT_NE(with("highway post 10 ")[0].find(" -"), std::string::npos);
  const int x10 = column(10), x15 = column(15);
  ASSERT_GT(x10, 199);
  ASSERT_GT(x15, x10);
  EXPECT_EQ(column(90), -1);
  // Magnetic with 12.6 degrees: M = 13; the posts start at ((0 - 13) / 5) x 5 + 320 = 310 and "N"
  // stands at 13 degrees true, between the true posts of 10 and 15 degrees.
  s_lines.clear();
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, 2);
  H_DATABASE_bUpdateValueFloat(FCID("IMGV"), 12.6f, 2);
  T_NAV_vDrawHighwayCompass(&nvi);
  const int xN = column(0);
  EXPECT_GT(xN, x10);
  EXPECT_LT(xN, x15);
  for (const auto& l : with("highway post ")) {
    int dir = 0;
    std::sscanf(l.c_str(), "highway post %d", &dir);
    EXPECT_TRUE(dir >= 310 || dir <= 30) << l;  // 17 posts from 310
  }
}

}  // namespace
