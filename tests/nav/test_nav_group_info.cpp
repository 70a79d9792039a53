// The data manager's information windows: the route window's rows, scrolling, legs and footer;
// the recorded-track window's lines (a closest point outside the track, an empty track) and the
// stand-alone window's keys and layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/gen/service_tables.h"
#include "core/store/h_database.h"
#include "core/store/h_language.h"
#include "board/util/u_convert.h"
#include "engine/nv/nv_math.h"
#include "gfx/raster/g_pixel.h"
#include "gfx/text/g_truetype.h"
#include "gfx/text/u_wstring.h"
#include "support/test_bitmap.h"
#include "nav/manager/t_nav_group.h"
#include "nav/manager/t_nav_group_dir.h"
#include "nav/manager/t_nav_group_info.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"
#include "support/nav_group_doubles.h"

namespace {

class NavInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_GROUP_DOUBLES_vFresh();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueU32(FCID("SLNG"), LANGUAGE_ENGLISH, 2);
    U_WSTRING_vUpdateCurrentLanguage();
    H_DATABASE_bUpdateValueU32(FCID("SUDS"), U_NAUT_MILES_FT, 2);
    H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_TRUE, 2);
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    T_NAV_GROUP_vSetup();
    g_navGroup.calls.clear();
  }
  // A waypoint at a position in degrees.
  static U16 wpAt(const char* name, double lat, double lon) {
    WAYPOINT w = {};
    w.u8Status = NAV_KIND_SAVED;
    POSITION pos = {lat, lon};
    EXPECT_FALSE(ENG_bIsError(nv_DegrToMeter(&pos, &w.pt)));
    std::strncpy(w.sName, name, sizeof w.sName);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  U16 routeOf(std::vector<U16> points) {
    ROUTE r = {};
    r.nCount = static_cast<U32>(points.size());
    r.u32DateTime = 1700000000;
    std::strcpy(r.sName, "LEGS");
    for (size_t i = 0; i < points.size(); i++) r.anWaypoint[i] = points[i];
    const U16 slot = T_NAV_nAddRoute(&r);
    const U16 link = static_cast<U16>(0x8800 | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, link));
    return link;
  }
  // Route "LEGS" of points P0, P1, ... 0.1 degree apart northward, open in the window.
  void openPoints(int n) {
    std::vector<U16> pts;
    for (int i = 0; i < n; i++) pts.push_back(wpAt(("P" + std::to_string(i)).c_str(), 25.0 + i * 0.1, -80.0));
    open(routeOf(pts));
  }
  // A whole screen to draw the windows on, with the fonts ready.
  struct Screen {
    std::vector<U32> px = std::vector<U32>(1024 * 600 / 2 + 1);
    BITMAP bitmap = {};
    Screen() {
      EXPECT_EQ(G_TRUETYPE_bInit(), TRUE);
      TEST_vBitmapOver(&bitmap, &px, 1024, 600);
    }
  };
  void open(U16 link) {
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, link));
    T_NAV_GROUP_vRouteInfo(0);
    ASSERT_NE(T_NAV_GROUP_pInfoWindow(), nullptr);
  }
  static std::vector<NAV_GROUP_INFO_LINE> rows() {
    std::vector<NAV_GROUP_INFO_LINE> out(NAV_INFO_ROWS);
    out.resize(T_NAV_GROUP_u32RouteInfoRows(out.data(), NAV_INFO_ROWS));
    return out;
  }
  static std::string key(U32 k, CURSOR_POSITION dir = static_cast<CURSOR_POSITION>(0)) {
    MSG_KEY_CHANGE m = {};
    m.key = k;
    m.cursor = dir;
    g_navGroup.calls.clear();
    EXPECT_TRUE(T_NAV_GROUP_pInfoWindow() == nullptr || T_NAV_GROUP_pInfoWindow()->pKeyHandleFunc(&m));
    return g_navGroup.has("sema 101") ? "bad" : g_navGroup.has("sema 100") ? "good" : "none";
  }
  U16 root = 0xFFFF;
};

TEST_F(NavInfo, TwelvePointsScrollThreeRowsAndLegsFollowTheEngine) {
  openPoints(12);
  std::vector<NAV_GROUP_INFO_LINE> r = rows();
  ASSERT_EQ(r.size(), 9u);
  EXPECT_STREQ(r[0].sLabel, "Current Position");
  EXPECT_STREQ(r[0].sValue, "P0");
  EXPECT_STREQ(r[0].sValue2, "") << "no boat position: no numbers";
  EXPECT_STREQ(r[1].sValue, "P1");
  // Leg 0 by the engine: 0.1 degree of latitude north.
  POSITION a = {25.0, -80.0}, b = {25.1, -80.0};
  POINT pa, pb;
  nv_DegrToMeter(&a, &pa);
  nv_DegrToMeter(&b, &pb);
  FLOAT brg = 0, nm = 0;
  nv_RouteAngle(&pa, &pb, &brg);
  nv_CalcDistance(&a, &b, brg, &nm);
  EXPECT_NEAR(nm, 6.0, 0.05);
  char expect[64];
  std::snprintf(expect, sizeof expect, "%.2f nm  %03.0f\xBAt", nm, brg);
  EXPECT_STREQ(r[1].sValue2, expect);

  for (int i = 0; i < 8; i++) EXPECT_EQ(key(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  for (int i = 0; i < 3; i++) EXPECT_EQ(key(KEY_BIT_CURSOR, CURSOR_SOUTH), "good");
  EXPECT_EQ(key(KEY_BIT_CURSOR, CURSOR_SOUTH), "bad") << "the end";
  U16 first = 0, shown = 0, high = 0;
  T_NAV_GROUP_vRouteInfoScroll(&first, &shown, &high);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(shown, 9);
  EXPECT_EQ(high, 8);
  r = rows();
  EXPECT_STREQ(r[0].sValue, "P3");
  EXPECT_STREQ(r[0].sLabel, "") << "scrolled: an ordinary row";
  EXPECT_STREQ(r[8].sValue, "P11");
  EXPECT_EQ(key(KEY_BIT_CURSOR, CURSOR_EAST), "bad");
  EXPECT_EQ(key(KEY_BIT_EXIT), "good");
  EXPECT_EQ(g_NavGroup.pPopupWindow, nullptr);
}

TEST_F(NavInfo, OnePointShortLegsMagneticWithoutVariationAndTheFooter) {
  open(routeOf({wpAt("ONLY", 25.0, -80.0)}));
  std::vector<NAV_GROUP_INFO_LINE> r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_STREQ(r[0].sLabel, "Current Position");
  NAV_GROUP_INFO_LINE foot[4];
  ASSERT_EQ(T_NAV_GROUP_u32RouteInfoFooter(foot, 4), 4u);
  EXPECT_STREQ(foot[0].sLabel, "Route Info: ");
  EXPECT_STREQ(foot[0].sValue, "LEGS");
  EXPECT_STREQ(foot[1].sLabel, "Created: ");
  EXPECT_STRNE(foot[1].sValue, "");
  EXPECT_STREQ(foot[3].sValue, "1 Waypoints");
  key(KEY_BIT_EXIT);

  // 0.05 nm east: the short-distance unit; magnetic asked without "IMGV": true bearings.
  H_DATABASE_bUpdateValueU32(FCID("SUHD"), U_DEG_MAGNETIC, 2);
  const double dLon = 0.05 / 60.0 / std::cos(25.0 * 3.14159265358979 / 180.0);
  open(routeOf({wpAt("A", 25.0, -80.0), wpAt("B", 25.0, -80.0 + dLon)}));
  r = rows();
  ASSERT_EQ(r.size(), 2u);
  const std::string leg = r[1].sValue2;
  EXPECT_NE(leg.find(" ft  "), std::string::npos) << leg;
  EXPECT_NEAR(std::stod(leg), 0.05 * 6076.1, 5.0) << leg;
  EXPECT_NE(leg.find("  090\xBAm"), std::string::npos) << "the true value under the unit shown: " << leg;
}

// The route window drawn at the top of its list: under the title bar, each text line of the left
// column ("Current Position", then the points' names) stands alone between two separators, so
// the label never runs into point 0's name; scrolled, the label's line is gone.
TEST_F(NavInfo, CurrentPositionStandsInALineOfItsOwn) {
  Screen s;
  BITMAP& bitmap = s.bitmap;
  openPoints(12);
  // The left column of the window body: lines of text and separators, from under the title bar.
  auto column = [&]() {
    std::fill(s.px.begin(), s.px.end(), 0u);
    T_NAV_GROUP_pInfoWindow()->pDrawFunc(T_NAV_GROUP_pInfoWindow(), &bitmap);
    const COLOR body = G_PIXEL_colorGetPhysicalPixel(&bitmap, 512, 45);
    S32 left = 512;
    while (left > 0 && G_PIXEL_colorGetPhysicalPixel(&bitmap, left - 1, 45) == body) left--;
    std::string out;  // one character per screen row: 'S' separator, 'T' text, '.' body
    for (S32 y = 39; y < 440; y++) {  // the body of a window of nine rows, above its arrow strip
      int ink = 0;
      for (S32 x = left + 8; x < left + 130; x++) ink += G_PIXEL_colorGetPhysicalPixel(&bitmap, x, y) != body;
      out += ink >= 118 ? 'S' : ink > 0 ? 'T' : '.';
    }
    // Runs of equal characters, '.' left out: "TSTSTS..." when every line stands alone.
    std::string runs;
    for (size_t i = 0; i < out.size(); i++)
      if (out[i] != '.' && (i == 0 || out[i] != out[i - 1])) runs += out[i];
    return runs;
  };
  const std::string top = column();
  EXPECT_EQ(top.substr(0, 20), "TSTSTSTSTSTSTSTSTSTS") << "the label and nine points, each line between two separators: " << top;
  for (int i = 0; i < 9; i++) key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  U16 first = 0;
  T_NAV_GROUP_vRouteInfoScroll(&first, nullptr, nullptr);
  ASSERT_EQ(first, 1);
  const std::string scrolled = column();
  EXPECT_EQ(scrolled.substr(0, 18), "TSTSTSTSTSTSTSTSTS") << scrolled;
  EXPECT_NE(scrolled.substr(18, 2), "TS") << "scrolled: nine point rows and no label line: " << scrolled;
}

// ---- recorded tracks
class NavRoveloInfo : public NavInfo {
 protected:
  std::unique_ptr<ROVELO> track(U32 count, U32 closest) {
    auto r = std::make_unique<ROVELO>();
    std::memset(r.get(), 0, sizeof(ROVELO));
    r->tHeader.nCount = count;
    r->tHeader.u32ClosestTP = closest;
    r->tHeader.u32TotalLengthFt = 6076;
    r->tHeader.u32DateTime = 1700000000;
    std::strcpy(r->tHeader.sName, "ROV");
    for (U32 i = 0; i < NAV_MAX_ROVELO_POINTS; i++) {
      POSITION p = {25.0 + i * 0.001, -80.0};
      nv_DegrToMeter(&p, &r->aTrackPoints[i]);
    }
    return r;
  }
  static std::vector<NAV_GROUP_INFO_LINE> lines(const ROVELO* r) {
    std::vector<NAV_GROUP_INFO_LINE> out(10);
    out.resize(T_NAV_GROUP_u32RoveloInfoLines(r, out.data(), 10));
    return out;
  }
};

TEST_F(NavRoveloInfo, ClosestPointsOutsideTheTrackLeaveTheirLinesEmpty) {
  auto same = track(5, 0);
  std::vector<NAV_GROUP_INFO_LINE> l = lines(same.get());
  ASSERT_EQ(l.size(), 10u);
  EXPECT_STREQ(l[0].sLabel, "First Point: ");
  EXPECT_STREQ(l[2].sLabel, "Closest Point-Position: ");
  EXPECT_STRNE(l[0].sValue, "");
  EXPECT_STREQ(l[0].sValue, l[2].sValue) << "the first point twice";
  EXPECT_STREQ(l[1].sValue, l[3].sValue);
  EXPECT_STREQ(l[6].sValue, "5 Rovelo Points");
  EXPECT_STREQ(l[7].sLabel, "Rovelo Length ");
  EXPECT_STREQ(l[7].sValue, "1.00 nm") << "6,076 ft is a nautical mile";

  auto far = track(5, 5000);
  l = lines(far.get());
  EXPECT_STRNE(l[0].sValue, "");
  EXPECT_STREQ(l[2].sValue, "") << "index 5000";
  EXPECT_STREQ(l[3].sValue, "");
  auto beyondCount = track(5, 7);
  EXPECT_STREQ(lines(beyondCount.get())[2].sValue, "") << "below the table but past the count";
  auto empty = track(0, 0);
  l = lines(empty.get());
  EXPECT_STREQ(l[0].sValue, "") << "an empty track has no first point";
  EXPECT_STREQ(l[2].sValue, "");
}

TEST_F(NavRoveloInfo, TheStandAloneWindowRegistersAndExitRemovesKeysAndLayer) {
  auto r = track(3, 1);
  const U16 slot = T_NAV_u16RoveloAdd(r.get());
  ASSERT_LT(slot, NAV_MAX_ROVELOS);
  T_NAV_GROUP_vClose();
  g_navGroup.calls.clear();
  T_NAV_GROUP_vSelectedRoveloInfo(slot, FALSE);
  EXPECT_EQ(g_navGroup.count("keys "), 2u);
  EXPECT_TRUE(g_navGroup.has("layer 286 -1 on")) << ::testing::PrintToString(g_navGroup.calls);
  EXPECT_EQ(g_NavGroup.GroupMgrMode, MODE_ROVELO_SETTINGS);
  ASSERT_NE(T_NAV_GROUP_pInfoWindow(), nullptr);
  EXPECT_EQ(key(KEY_BIT_CURSOR, CURSOR_SOUTH), "bad");
  EXPECT_EQ(key(KEY_BIT_EXIT), "good");
  EXPECT_TRUE(g_navGroup.has("unlayer 286"));
  EXPECT_EQ(g_navGroup.count("unkeys"), 1u);
  EXPECT_EQ(g_NavGroup.InputState, STATE_SLEEP);
  EXPECT_EQ(T_NAV_GROUP_pInfoWindow(), nullptr);
}

// Both windows drawn over a screen: the title bar's fill and the value colour reach it, and a
// record replaced under the open window (closest point 5000, no points) draws without reading
// outside it.
TEST_F(NavRoveloInfo, BothWindowsDrawAndAReplacedRecordStaysInside) {
  Screen s;
  BITMAP& bitmap = s.bitmap;
  std::vector<U32>& screen = s.px;
  openPoints(3);
  T_NAV_GROUP_pInfoWindow()->pDrawFunc(T_NAV_GROUP_pInfoWindow(), &bitmap);
  const COLOR bar = G_PIXEL_colorGetPhysicalPixel(&bitmap, 512, 599 - 580);
  EXPECT_NE(bar, G_PIXEL_colorGetPhysicalPixel(&bitmap, 5, 5)) << "the title bar over the cleared screen";
  key(KEY_BIT_EXIT);

  auto r = track(3, 1);
  const U16 slot = T_NAV_u16RoveloAdd(r.get());
  ASSERT_LT(slot, NAV_MAX_ROVELOS);
  T_NAV_GROUP_vSelectedRoveloInfo(slot, TRUE);
  ASSERT_NE(T_NAV_GROUP_pInfoWindow(), nullptr);
  for (U32 closest : {5000u, 0u}) {
    ROVELO* stored = T_NAV_pGetRovelo(slot);
    stored->tHeader.u32ClosestTP = closest;
    stored->tHeader.nCount = closest == 0 ? 0 : 3;
    std::fill(screen.begin(), screen.end(), 0u);
    T_NAV_GROUP_pInfoWindow()->pDrawFunc(T_NAV_GROUP_pInfoWindow(), &bitmap);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&bitmap, 512, 599 - 580), bar) << "the same title bar";
  }
}

}  // namespace
