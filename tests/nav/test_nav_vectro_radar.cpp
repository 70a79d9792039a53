// The radar and sweep overlays, AIS on radar, casting rings and the cursor waypoint, drawn into
// a test bitmap by the overlay's own renderers and compared with pictures of the pieces drawn at
// the places the arithmetic gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/gen/service_tables.h"
#include "engine/gr/gr_context.h"
#include "support/ais_pool_double.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/edit/t_nav_edit_draw.h"
#include "instruments/nmea/t_nmea.h"
#include "instruments/nmea/t_nmea_ais.h"
#include "gfx/text/g_truetype.h"
#include "gfx/raster/g_box.h"
#include "core/store/h_database.h"
#include "core/service/l_mutex.h"
#include "gfx/raster/color.h"
#include "gfx/icons_generated.h"
#include "gfx/image/g_icon.h"
#include "nav/task/t_nav.h"
#include "nav/motor/t_nav_ftc.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_scan.h"
#include "nav/motor/t_nav_vectro.h"
#include "nav/motor/t_nav_vectro_radar.h"
#include "support/nav_motor_doubles.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"
#include "support/nav_seams_table.h"

namespace {

std::vector<std::string> s_lines;
void observe(const char* pc) { s_lines.push_back(pc); }
std::vector<std::string> with(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : s_lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// Wide enough for the labels' boxes right of the view centre at (100, 100).
constexpr S32 W = 360, H = 200;

class NavOverlay : public ::testing::Test {
 protected:
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bitmap = {};
  NAV_VIEW_INFO nvi = {};
  void SetUp() override {
    T_NAV_VECTRO_vReset();
    NAV_TASK_DOUBLES_vFresh(3);
    NAV_MOTOR_DOUBLES_vInstall();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    G_ICON_vSetIconPalette(&gCOLOR_pcolColorTable[80]);  // the 4-bit icons' colours
    s_lines.clear();
    T_NAV_OVERLAY_vSetObserver(observe);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    // The motor has been known (the recorded tracks and contour candidates are drawn).
    TEST_NAV_Seams().U_NAV_VECTRO_bIsVectroConnectedBefore = []() -> BOOLEAN { return TRUE; };
    TEST_NAV_vApplySeams();
    TEST_vBitmapOver(&bitmap, &store, W, H);
    nvi.pBitmap = &bitmap;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
    gr_SetPatternStatus(&nvi.GrContext, FALSE);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.ptCenterMM = POINT{0, 0};
    nvi.CenterOffset = POINT{100, 100};
    nvi.RotContext.IntCosAngle = 1024;
    nvi.RotContext.IntSinAngle = 0;
    nvi.nPixelsPerMMM = 1 << 20;  // one pixel a metre
    nvi.nChartScale = 12;
    const COLOR ring = 0xF81F, box = BOX;
    COLOR_vSetColorTableSection(37, 1, &ring);
    COLOR_vSetColorTableSection(238, 1, &box);
  }
  void TearDown() override {
    T_NAV_OVERLAY_vSetObserver(nullptr);
    T_NMEA_pAisPool()->NumOfTargets = 0;
    T_NAV_VECTRO_vReset();
    TEST_NAV_vResetSeams();
  }
  // A background no overlay colour has, and a label box colour no icon has.
  static constexpr U32 BACKGROUND = 0x12341234u;
  static constexpr COLOR BOX = 0x0421;
  // A picture of what a draw should leave, made with the drawing pieces at the places the
  // arithmetic gives, over the background.
  struct Reference {
    std::vector<U32> store = std::vector<U32>(W * H / 2 + 1, BACKGROUND);
    BITMAP bitmap = {};
    NAV_VIEW_INFO nvi = {};
    explicit Reference(const NAV_VIEW_INFO& from) {
      TEST_vBitmapOver(&bitmap, &store, W, H);
      nvi = from;
      nvi.pBitmap = &bitmap;
      gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bitmap.pBuffer);
      gr_SetPatternStatus(&nvi.GrContext, FALSE);
      gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    }
    void Name(const char* pc, S32 x, S32 y, U32 entry) {
      POINT at{x, y};
      T_NAV_EDIT_vRenderWyptRteTrkName(&bitmap, gCOLOR_pcolColorTable[entry], &at, T_NAV_EDIT_pNameFont(), pc);
    }
    void Box(S32 x, S32 y, U32 w, U32 h, U32 entry) {
      POINT at{x, y};
      G_BOX_vDrawFilled(&bitmap, gCOLOR_pcolColorTable[entry], &at, w, h);
    }
  };
  // How many pixels the reference draws, and how many of them the picture shows otherwise.
  std::pair<int, int> Compare(const Reference& ref) const {
    return TEST_ComparePixels(ref.store, store, static_cast<COLOR>(BACKGROUND));
  }
  // Pixels other than the background.
  int Drawn() const {
    const auto* p = reinterpret_cast<const U16*>(store.data());
    int n = 0;
    for (int i = 0; i < W * H; i++) n += p[i] != static_cast<U16>(BACKGROUND);
    return n;
  }
  static U32 NameWidth(const char* pc) { return T_NAV_EDIT_u32GetWidthWaypointName(T_NAV_EDIT_pNameFont(), pc); }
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
  // 2 x 10 m at one pixel a metre, scaled by the scale-12 row's metres (200 ft: 61 m) at the
  // equator, (61 x 1019) >> 10 = 60 over 61: 19.7, rounded 20 pixels.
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
  store.assign(store.size(), BACKGROUND);
  T_NAV_vRenderCursorWaypoint(&nvi, FALSE);
  const U32 tw = NameWidth("ABCDEFGHIJ");
  ASSERT_GT(tw, 0u);
  const Box b = colour(BOX);
  EXPECT_EQ(b.width, static_cast<int>(tw) + 9);
  EXPECT_EQ(b.height, 23);
  // The point in pixels (110, 95): icon 0 with its corner at (110 + 1 - 16, 95 - 16); the box 3
  // left of the label origin (127, 83); the name (its first 10 bytes) at the origin plus one in
  // entry 35.
  Reference ref(nvi);
  T_NAV_vRenderWaypointIcon(&ref.nvi, 0, TRUE, 95, 79);
  ref.Box(124, 83, tw + 9, 23, 238);
  ref.Name("ABCDEFGHIJ", 128, 84, 35);
  const auto [drawn, wrong] = Compare(ref);
  EXPECT_GT(drawn, static_cast<int>(tw) * 23);
  EXPECT_EQ(wrong, 0);
}

TEST_F(NavOverlay, ACursorWaypointOnTheClipBorderIsNotDrawn) {
  // Clip half-size 2^30 / 2^20 = 1024 metres. The view's centre pixel is put so that the point
  // would be drawn at (100, 100).
  struct Case {
    POINT pt;
    bool drawn;
  };
  const Case cases[] = {{{1023, 0}, true}, {{1024, 0}, false}, {{0, -1024}, false}, {{-1023, 1023}, true}};
  for (const Case& c : cases) {
    SetUp();
    nvi.nChartScale = 13;
    nvi.CenterOffset = POINT{100 - c.pt.x, 100 - c.pt.y};
    const U16 u = Waypoint(c.pt, "W");
    H_DATABASE_bUpdateValueU32(FCID("ICWP"), u, 2);
    store.assign(store.size(), BACKGROUND);
    T_NAV_vRenderCursorWaypoint(&nvi, FALSE);
    if (c.drawn) {
      // The icon and the name where the arithmetic puts them.
      Reference ref(nvi);
      T_NAV_vRenderWaypointIcon(&ref.nvi, 0, TRUE, 85, 84);
      ref.Box(114, 88, NameWidth("W") + 9, 23, 238);
      ref.Name("W", 118, 89, 35);
      const auto [drawn, wrong] = Compare(ref);
      EXPECT_GT(drawn, 100) << c.pt.x << " " << c.pt.y;
      EXPECT_EQ(wrong, 0) << c.pt.x << " " << c.pt.y;
    } else {
      EXPECT_EQ(Drawn(), 0) << c.pt.x << " " << c.pt.y;
    }
    TearDown();
  }
}

// The waypoints of the scan with the duplicate check (a duplicate whose twin shows is left out),
// the position-hold waypoint once, after the recorded tracks and without the check (drawn though
// a duplicate): its icon lies over the recorded track's start icon at the same point.
TEST_F(NavOverlay, ThePositionHoldWaypointIsDrawnOnceAfterTheRecordedTracks) {
  g_fNavRadarPixelsPerMM = 1.0f;
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vInitialScan();
  const U16 a = Waypoint(POINT{1, 1}, "A", NAV_KIND_TEMPORARY);
  const U16 holdTwin = Waypoint(POINT{40, 40}, "HOLD", NAV_KIND_TEMPORARY);
  const U16 hold = Waypoint(POINT{40, 40}, "HOLD");
  const U16 b = Waypoint(POINT{-40, -40}, "B");
  const U16 aTwin = Waypoint(POINT{1, 1}, "A");
  T_NAV_TWR_vSetDuplicateFlag(hold, holdTwin);
  T_NAV_TWR_vSetDuplicateFlag(aTwin, a);
  for (U16 u : {a, holdTwin, hold, b, aTwin}) ASSERT_NE(u, 0xFFFF);
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(hold));
  ASSERT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(aTwin));
  H_DATABASE_bUpdateValueU32(FCID("IPSL"), hold, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCP"), 2, 2);
  H_DATABASE_bUpdateValueU32(FCID("SNCC"), 5, 2);
  ROVELO* r = T_NAV_TWR_pRoveloSlot(2);
  std::memset(r, 0, sizeof *r);
  std::strncpy(r->tHeader.sName, "RV0002", 12);
  r->tHeader.nCount = 1;
  r->tHeader.u32Visible = 1;
  r->aTrackPoints[0] = POINT{40, 40};
  store.assign(store.size(), BACKGROUND);
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  std::vector<std::string> order;
  for (const std::string& l : with("overlay waypoint ")) order.push_back(l.substr(17, l.find(' ', 17) - 17));
  const std::vector<std::string> want = {std::to_string(a), std::to_string(holdTwin), std::to_string(b),
                                         std::to_string(hold)};
  EXPECT_EQ(order, want);
  // The hold waypoint's icon, drawn after the recorded track's markers at the same point, shows
  // whole.
  Reference ref(nvi);
  T_NAV_vRenderWaypointIcon(&ref.nvi, 0, TRUE, 140 + 1 - 16, 140 - 16);
  const auto [drawn, wrong] = Compare(ref);
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(wrong, 0);
  // Without the hold waypoint (and its twin elsewhere) the spot shows the recorded track's start
  // icon, in part at least, and not the waypoint's.
  H_DATABASE_bUpdateValueU32(FCID("IPSL"), 0xFFFF, 2);
  T_NAV_pGetWaypoint(hold)->u8Status = NAV_KIND_FREE;
  T_NAV_pGetWaypoint(holdTwin)->pt = POINT{-80, 80};
  store.assign(store.size(), BACKGROUND);
  s_lines.clear();
  T_NAV_vDrawRadarOverlay(&nvi, FALSE, FALSE);
  Reference track(nvi);
  POINT corner{};
  ASSERT_TRUE(T_NAV_vRenderRoveloIcon(&track.nvi, POINT{40, 40}, TRUE, &corner));
  const auto [trackDrawn, trackWrong] = Compare(track);
  EXPECT_GT(trackDrawn, 0);
  EXPECT_LT(trackWrong, trackDrawn);
  EXPECT_GT(Compare(ref).second, 0);
}

TEST_F(NavOverlay, AisOffDrawsNothingButReleasesTheLock) {
  g_fNavRadarPixelsPerMM = 1.0f;
  AISPOOL* pool = T_NMEA_pAisPool();
  for (ULONG mmsi : {11ul, 22ul, 33ul}) {
    ASSERT_TRUE(AIS_POOL_DOUBLE_bAdd(pool, mmsi, 0.0001 * static_cast<double>(mmsi), 0.0, 2.0, 90.0, 1000, 36));
    pool->TargetStruct[pool->NumOfTargets - 1].aisInfo.validityFlag[COG_FLAG_INDEX] = TRUE;
  }
  H_DATABASE_bUpdateValueBoolean(FCID("SAIS"), FALSE, 2);
  T_NAV_vDrawRadarAisOverlay(&nvi);
  EXPECT_TRUE(with("overlay ais ").empty());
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
  std::vector<std::string> vessels;
  for (const std::string& l : with("overlay ais ")) vessels.push_back(l.substr(12, l.find(' ', 12) - 12));
  EXPECT_EQ(vessels, (std::vector<std::string>{"11", "22", "33"}));
}

TEST_F(NavOverlay, TheFollowedCircleRingAndItsRadiusLabel) {
  H_DATABASE_bUpdateValueU32(FCID("SUDS"), 1, 2);
  ASSERT_TRUE(T_NAV_bUpdateNetworkPatternMode(0, -1, 0, 0, 30.0, 0, 0));
  // 30 m at one pixel a metre at the equator: 30 pixels; a ring of pixel size 3 in entry 37.
  nvi.nChartScale = 12;
  store.assign(store.size(), BACKGROUND);
  T_NAV_vDrawCircleModeOverlay(&nvi, FALSE);
  const Box ring = colour(0xF81F);
  EXPECT_GE(ring.width, 60);
  EXPECT_LE(ring.width, 64);
  // The label box: arrow 16 + 3 + the text's width, plus 6; 16 + 6 high.
  const S32 tw = static_cast<S32>(NameWidth("30m"));
  ASSERT_GT(tw, 0);
  const S32 w = 16 + 3 + tw;
  const Box box = colour(BOX);
  EXPECT_EQ(box.width, w + 6);
  EXPECT_EQ(box.height, 16 + 6);
  // The bottom point (100, 70): the label line 20 above it at y 50. Counter-clockwise: the text
  // at (100 - w / 2, 50 + 3 - 14 / 2) in entry 35, then the arrow after it, centred at
  // (100 - w / 2 + tw + 1 + 8, 50); the centre icon; the start arrow at the top of the ring,
  // turned by 360 - 0 - 0.
  Reference ref(nvi);
  ref.Box(100 - w / 2 - 4, 70 - 24 - 8, static_cast<U32>(w + 6), 16 + 6, 238);
  ref.Name("30m", 100 - w / 2, 46, 35);
  T_NAV_vDrawCircleIcon(&ref.nvi, NAV_CIRCLE_ICON_ARROW_CCW, 100 - w / 2 + tw + 1 + 8, 50, 0);
  T_NAV_vDrawCircleIcon(&ref.nvi, NAV_CIRCLE_ICON_CENTRE, 100, 100, 0);
  T_NAV_vDrawCircleIcon(&ref.nvi, NAV_CIRCLE_ICON_START_ARROW, 100, 130, 0);
  const auto [drawn, wrong] = Compare(ref);
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(wrong, 0);
  // At scale 13 the ring is the active ring as one Mercator line of 361 points, pixel size 2:
  // the ring's pixels are those of that line (the first lap done: no start arrow over it).
  ASSERT_EQ(tFtcSMXSelectedContour.nTrackPoints, 361);
  s32CircleTotalIndexPassed = 360;
  store.assign(store.size(), BACKGROUND);
  nvi.nChartScale = 13;
  T_NAV_vDrawCircleModeOverlay(&nvi, FALSE);
  Reference line(nvi);
  std::vector<POINT> points;
  for (int i = 0; i < 361; i++)
    points.push_back(POINT{tFtcSMXSelectedContour.FTCTrackPoints[i].x - nvi.ptCenterMM.x,
                           tFtcSMXSelectedContour.FTCTrackPoints[i].y - nvi.ptCenterMM.y});
  T_NAV_vRenderPolyLineMM(&line.nvi, points.data(), 361, gCOLOR_pcolColorTable[37], 2, FALSE);
  const auto* lp = reinterpret_cast<const U16*>(line.store.data());
  const auto* pp = reinterpret_cast<const U16*>(store.data());
  int lineRing = 0, drawnRing = 0, both = 0;
  for (int i = 0; i < W * H; i++) {
    lineRing += lp[i] == 0xF81F;
    drawnRing += pp[i] == 0xF81F;
    both += lp[i] == 0xF81F && pp[i] == 0xF81F;
  }
  EXPECT_GT(lineRing, 100);
  EXPECT_EQ(drawnRing, lineRing);
  EXPECT_EQ(both, lineRing);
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
  store.assign(store.size(), BACKGROUND);
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 0xFFFF, 2);
  T_NAV_vRenderCurosrRovelo(&nvi, FALSE);
  EXPECT_EQ(Drawn(), 0);
  H_DATABASE_bUpdateValueU32(FCID("ICIT"), 5, 2);
  T_NAV_vRenderCurosrRovelo(&nvi, FALSE);
  // The start icon centred on the point's pixel (107, 108); from its corner (taken as a 32-pixel
  // icon's) the name at
  // (corner + 32 + 1, corner + 16 - 11) in entry 35, the box 4 left and 1 below it, the name's
  // width + 8 wide and 23 high.
  Reference ref(nvi);
  POINT icon{};
  ASSERT_TRUE(T_NAV_vRenderRoveloIcon(&ref.nvi, POINT{7, 8}, FALSE, &icon));
  EXPECT_EQ(icon.x + static_cast<S32>(G_ICON_u32GetWidth(&roveloStart_icon)) / 2 - 1, 107);
  EXPECT_EQ(icon.y + static_cast<S32>(G_ICON_u32GetHeight(&roveloStart_icon)) / 2, 108);
  const U32 tw = NameWidth("TROLLING#ONE");
  ref.Box(icon.x + 33 - 4, icon.y + 5 - 1, tw + 8, 23, 238);
  ref.Name("TROLLING#ONE", icon.x + 33, icon.y + 5, 35);
  const auto [drawn, wrong] = Compare(ref);
  EXPECT_GT(drawn, static_cast<int>(tw) * 23);
  EXPECT_EQ(wrong, 0);
  const Box b = colour(BOX);
  EXPECT_EQ(b.width, static_cast<int>(tw) + 8);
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
