// The readout layers (column, overlays, man-overboard bar) and the cursor readout bars, drawn
// into a 1024 x 600 bitmap (1100 wide where the bars' right edge past the screen is looked at)
// with a colour table whose entries are all distinct; the neighbours (sonar history, navigation,
// radar, motor) are doubles. Pictures for looking at go to test-output/ui.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "board/host/png_dump.h"
#include "core/store/h_database.h"
#include "unit/startup/main_start.h"
#include "unit/startup/t_startup.h"
#include "gfx/raster/color.h"
#include "gfx/raster/g_box.h"
#include "gfx/icons_generated.h"
#include "support/ui_canvas.h"
#include "support/wide_text.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_cursor.h"
#include "ui/info/t_info_layers.h"
#include "ui/info/t_info_services.h"
#include "ui/dialog/u_dialog_bars.h"
#include "ui/ui_seams.h"

namespace {

struct Neighbours {
  BOOLEAN bSonarCursor = FALSE, bChartCursor = FALSE, bRadarInfo = FALSE, bSi = FALSE, bDi = FALSE;
  U32 u32Zoom = 4;
  BOOLEAN bMob = FALSE, bWpm = FALSE, bKeepfix = FALSE;
  U32 u32Source = 0;
  int nTargetBars = 0;
  int nPointerDraws = 0;
} s_n;

BOOLEAN s_sonarCursor(S32, S32) { return s_n.bSonarCursor; }
BOOLEAN s_si(BITMAP*, WINDOW_SPECIFICATION*, S32* z, S32*) {
  *z = s_n.bSi ? static_cast<S32>(s_n.u32Zoom) : 0;
  return s_n.bSi;
}
BOOLEAN s_di(BITMAP*, WINDOW_SPECIFICATION*, S32* z, S32*) {
  *z = s_n.bDi ? static_cast<S32>(s_n.u32Zoom) : 0;
  return s_n.bDi;
}
BOOLEAN s_false(void) { return FALSE; }
BOOLEAN s_offset(POINT*) { return FALSE; }
BOOLEAN s_chartCursor(S32, S32) { return s_n.bChartCursor; }
BOOLEAN s_birdsEye(S32, S32) { return FALSE; }
BOOLEAN s_radarInfo(S32) { return s_n.bRadarInfo; }
BOOLEAN s_mob(void) { return s_n.bMob; }
BOOLEAN s_wpm(void) { return s_n.bWpm; }
BOOLEAN s_keepfix(void) { return s_n.bKeepfix; }
U32 s_source(void) { return s_n.u32Source; }
void s_setReadout(void) {}
S32 s_drawReadout(BITMAP*, S32, S32) { return 0; }
S32 s_split(S32, S32) { return 0; }
BOOLEAN s_radarSplit(S32, S32) { return FALSE; }
// The target bar asks for the contour-following circle once per bar while the motor navigates.
BOOLEAN s_circleMode(void) {
  s_n.nTargetBars++;
  return FALSE;
}
U16 s_keepfixIndex(void) { return 0; }
BOOLEAN s_navEnabled(void) { return TRUE; }
const UI_SEAMS s_seams = [] {
  UI_SEAMS s = {};
  s.T_N_HISTORY_bIsMyCursorView = s_sonarCursor;
  s.T_N_HISTORY_bDrawSiZoomWindow = s_si;
  s.T_N_HISTORY_bDrawDiZoomWindow = s_di;
  s.T_N_HISTORY_bInSideImageView = s_false;
  s.T_N_HISTORY_bInDownImageView = s_false;
  s.T_N_HISTORY_bMSSCursorOffset = s_offset;
  s.T_N_HISTORY_bCursoredWaypointInMSS = s_false;
  s.T_NAV_bIsMyChartCursorView = s_chartCursor;
  s.T_NAV_bIsMyBirdsEyeCursorView = s_birdsEye;
  s.T_RADAR_bIsMyRadarInfoView = s_radarInfo;
  s.T_NAV_bIsMOBInProgress = s_mob;
  s.T_NAV_GROUP_bIsWPMWindowUp = s_wpm;
  s.T_VECTRO_bIsKeepfixActive = s_keepfix;
  s.U_CHART_GENERIC_eGetChartSourceMode = s_source;
  s.T_RADAR_vSetReadoutBoxDrawing = s_setReadout;
  s.T_RADAR_vDrawReadoutInfoBox = s_drawReadout;
  s.T_RADAR_s32CalculateSplitPosition = s_split;
  s.T_RADAR_bIsMyRadarSplitView = s_radarSplit;
  s.T_VECTRO_u16GetKeepfixIndex = s_keepfixIndex;
  s.T_NAV_bIsFTCCircleMode = s_circleMode;
  s.U_NAV_VECTRO_bIsVectroNavigationEnabled = s_navEnabled;
  return s;
}();
// The same neighbours, the target bar's own answering "nothing there".
const UI_SEAMS s_seamsRealBar = [] {
  UI_SEAMS s = {};
  s.T_N_HISTORY_bIsMyCursorView = s_sonarCursor;
  s.T_N_HISTORY_bDrawSiZoomWindow = s_si;
  s.T_N_HISTORY_bDrawDiZoomWindow = s_di;
  s.T_N_HISTORY_bInSideImageView = s_false;
  s.T_N_HISTORY_bInDownImageView = s_false;
  s.T_N_HISTORY_bMSSCursorOffset = s_offset;
  s.T_N_HISTORY_bCursoredWaypointInMSS = s_false;
  s.T_NAV_bIsMyChartCursorView = s_chartCursor;
  s.T_NAV_bIsMyBirdsEyeCursorView = s_birdsEye;
  s.T_RADAR_bIsMyRadarInfoView = s_radarInfo;
  return s;
}();

void s_vDrawPointer(BITMAP* pBitmap, POINT* pPt, U32, U32) {
  s_n.nPointerDraws++;
  POINT pt = *pPt;
  G_BOX_vDrawFilled(pBitmap, TEST_UI_Entry(5), &pt, 10, 10);
}

void s_vU32(const char* id, U32 value, DATA_TYPE type = D_UNKNOWN) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  H_DATABASE_bUpdateEverythingU32(fcid, value, P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}
void s_vS32(const char* id, S32 value) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  H_DATABASE_bUpdateEverythingS32(fcid, value, P_HIGHEST, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void s_vFloat(const char* id, float value, DATA_TYPE type) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  H_DATABASE_bUpdateEverythingFloat(fcid, value, P_HIGHEST, type, nullptr, DB_NEVER_EXPIRES);
}
void s_vBool(const char* id, BOOLEAN value) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  H_DATABASE_bUpdateEverythingBoolean(fcid, value, P_HIGHEST, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void s_vDelete(const char* id) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  H_DATABASE_vDeleteEntry(fcid);
}
FOURCHARID s_id(const char* id) {
  FOURCHARID fcid = 0;
  memcpy(&fcid, id, 4);
  return fcid;
}

// Slot k (0-5) of the sonar slots shows the readout choice "B..." naming the instrument item.
void s_vSlot(int k, const char* choice, const char* item) {
  const char* slots[6] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6"};
  s_vU32(choice, s_id(item), D_FCID);
  s_vU32(slots[k], s_id(choice), D_FCID);
}

void s_vPng(const TestScreen& s, const char* name) {
  const char* dir = std::getenv("TOLVIN_TEST_OUTPUT");
  const std::string path = std::string(dir != nullptr ? dir : ".") + "/" + name;
  EXPECT_TRUE(PNG_DUMP_bWriteRgb565(path.c_str(), reinterpret_cast<const U16*>(s.store.data()),
                                    static_cast<U32>(s.bmp.pixels_wide), static_cast<U32>(s.bmp.pixels_high),
                                    static_cast<U32>(s.bmp.pixels_wide)));
}

const char* const kCleared[] = {"SIS1", "SIS2", "SIS3", "SIS4", "SIS5", "SIS6", "SC55", "INIP", "IPNO", "ICAC", "ICPX",
                                "ICPY", "ICLV", "ICDP", "ICCD", "ICBH", "ICBD", "ICWP", "ICIT", "HACH", "SIRO", "BDEP",
                                "BSPD", "BTMP", "BHDG", "IDTM", "SSPL", "SDSC", "SSSC", "SPAL", "CVEW", "ICCV"};

class InfoLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_UI_vInit();
    TEST_UI_vDistinctColors();
    TEST_UI_vLanguage(LANGUAGE_ENGLISH);
    for (const char* id : kCleared) s_vDelete(id);
    s_vU32("YUDP", U_METRES, D_UNITS);
    s_n = Neighbours{};
    UI_vSetSeams(&s_seams);
    view(21);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  }
  void TearDown() override {
    UI_vSetSeams(nullptr);
    T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
  }
  void view(S32 v) {
    spec = WINDOW_SPECIFICATION{};
    spec.currentLayer = static_cast<LAYER_ID>(v);
    spec.activeWindow = SPLIT_FULL_WINDOW;
    spec.drawWindowType = SPLIT_FULL_WINDOW;
    spec.drawWindow = {0, 599, 1023, 0};
    spec.u32User = 3355443;
    s_vU32("CVEW", static_cast<U32>(v));
  }
  void cursor(bool bSonar) {
    s_vBool("ICAC", TRUE);
    s_vS32("ICPX", 500);
    s_vS32("ICPY", 300);
    s_vFloat("ICBH", 1.0f, D_HEADING);
    s_vFloat("ICBD", 100.0f, D_DISTANCE);
    s_vFloat("ICCD", 12.0f, D_DEPTH);
    if (bSonar) s_n.bSonarCursor = TRUE; else s_n.bChartCursor = TRUE;
  }
  WINDOW_SPECIFICATION spec{};
};

// The columns (x) where a 2 x 52 separator in entry 236 stands in row y + 20 of a bar.
std::vector<S32> s_separators(const TestScreen& s, S32 y) {
  std::vector<S32> xs;
  for (S32 x = 1; x < s.bmp.pixels_wide; x++) {
    if (s.get(x, y + 20) == TEST_UI_Entry(236) && s.get(x - 1, y + 20) != TEST_UI_Entry(236)) xs.push_back(x);
  }
  return xs;
}

TEST_F(InfoLayers, BoxesDrawTheLeftColumnOfSixBoxes) {
  const char* items[6] = {"IDEP", "ISPD", "ITMP", "IVLT", "IDTG", "IWTR"};
  const char* choices[6] = {"BDEP", "BSPD", "BTMP", "BVLT", "BDTG", "BWTR"};
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vFloat("ISPD", 4.5f, D_SPEED);
  s_vFloat("ITMP", 18.0f, D_TEMPERATURE);
  s_vFloat("IVLT", 12.6f, D_VOLTAGE);
  s_vFloat("IDTG", 1800.0f, D_DISTANCE);
  s_vFloat("IWTR", 21.0f, D_TEMPERATURE);
  for (int k = 0; k < 6; k++) s_vSlot(k, choices[k], items[k]);
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(T_INFO_u8Alpha(), 0x33);  // the low byte of the user word
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(k);
    const S32 y = 501 - 100 * k;
    bool any = false;
    for (S32 x = 0; x < 158 && !any; x++) any = s.get(x, y + 50) != TEST_UI_BACKGROUND;
    EXPECT_TRUE(any);
    if (k >= 1) {  // the divider between two drawn boxes
      EXPECT_EQ(s.get(4, y + 98), TEST_UI_Entry(236));
      EXPECT_EQ(s.get(155, y + 99), TEST_UI_Entry(236));
      EXPECT_NE(s.get(3, y + 98), TEST_UI_Entry(236));
    }
  }
  EXPECT_EQ(s.get(158, 0), TEST_UI_Entry(239));  // slot 5's edge down to row 0
  EXPECT_EQ(s.get(159, 100), TEST_UI_Entry(239));
  // Nothing right of the column.
  EXPECT_LE(s.drawn().x + s.drawn().w, 160);

  COLOR saved[COLOR_TABLE_SIZE];
  memcpy(saved, gCOLOR_pcolColorTable, sizeof saved);
  COLOR_vSetStandardPalette();
  T_INFO_vApplyPalette(1);
  TestScreen real(1024, 600, 0);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&real.bmp, &spec);
  memcpy(gCOLOR_pcolColorTable, saved, sizeof saved);
  s_vPng(real, "info_layer_boxes.png");
}

TEST_F(InfoLayers, OnlySlotsZeroAndTwoGetClosingLinesAndNoDivider) {
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vSlot(0, "BDEP", "IDEP");
  s_vSlot(2, "BDEP", "IDEP");
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  // Below slot 0 (rows 498 and 499) and above slot 2 (rows 399 and 400), x 0 to 157.
  for (S32 row : {498, 499, 399, 400}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(s.get(0, row), TEST_UI_Entry(239));
    EXPECT_EQ(s.get(157, row), TEST_UI_Entry(239));
  }
  for (int k = 1; k < 6; k++) EXPECT_NE(s.get(80, 501 - 100 * k + 99), TEST_UI_Entry(236)) << k;  // no divider
  // The edge beside slot 0 runs from row 498 up; beside slot 2 from row 298 up to 400.
  EXPECT_EQ(s.get(158, 498), TEST_UI_Entry(239));
  EXPECT_EQ(s.get(159, 600 - 2), TEST_UI_Entry(239));
  EXPECT_EQ(s.get(158, 298), TEST_UI_Entry(239));
  EXPECT_NE(s.get(158, 450), TEST_UI_Entry(239));  // slot 1's place stays empty
}

TEST_F(InfoLayers, PointerChoiceDrawsThroughItsFunctionAndANullOneCountsAsDrawn) {
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  void* pf = reinterpret_cast<void*>(&s_vDrawPointer);
  H_DATABASE_bUpdateEverythingVoidPointer(s_id("BPTR"), pf, P_HIGHEST, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingVoidPointer(s_id("BNUL"), nullptr, P_HIGHEST, D_POINTER, nullptr, DB_NEVER_EXPIRES);
  s_vU32("SIS1", s_id("BPTR"), D_FCID);
  s_vU32("SIS2", s_id("BNUL"), D_FCID);
  s_vSlot(2, "BDEP", "IDEP");
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nPointerDraws, 1);
  const TestScreen::Box box = s.colored(TEST_UI_Entry(5));
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 501);
  // Slots 0, 1 and 2 all count as drawn: dividers between them, no closing line.
  EXPECT_EQ(s.get(4, 401 + 98), TEST_UI_Entry(236));
  EXPECT_EQ(s.get(4, 301 + 98), TEST_UI_Entry(236));
  EXPECT_NE(s.get(0, 399), TEST_UI_Entry(239));
}

TEST_F(InfoLayers, OverlayDrawsOutlinedDigitsFromTheBottomLeft) {
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vU32("BDEP", s_id("IDEP"), D_FCID);
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  U32 outline = 0;
  const COLOR text = static_cast<COLOR>(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(21), &outline));
  const TestScreen::Box t = s.colored(text), o = s.colored(static_cast<COLOR>(outline));
  ASSERT_GT(t.w, 0);
  ASSERT_GT(o.w, 0);
  EXPECT_GE(t.x, 20);
  EXPECT_LE(t.x, 24);
  EXPECT_GE(t.y, 19);
  EXPECT_LE(t.y, 25);
  EXPECT_EQ(o.x, t.x - 1);  // the one-pixel outline
  EXPECT_EQ(o.y, t.y - 1);

  COLOR saved[COLOR_TABLE_SIZE];
  memcpy(saved, gCOLOR_pcolColorTable, sizeof saved);
  COLOR_vSetStandardPalette();
  TestScreen real(1024, 600, 0x4208);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&real.bmp, &spec);
  memcpy(gCOLOR_pcolColorTable, saved, sizeof saved);
  s_vPng(real, "info_layer_overlay.png");
}

bool s_bDisjoint(S32 ax, S32 ay, S32 aw, S32 ah, S32 bx, S32 by, S32 bw, S32 bh) {
  return ax + aw <= bx || bx + bw <= ax || ay + ah <= by || by + bh <= ay;
}

// The status banner ("Simulation", "Playback Paused", a recording's text) and the man-overboard
// bar along the bottom leave the overlay's readouts, its clock and the chart's north-up box in
// sight: in a sonar and a chart overlay view, with the clock and every readout valid and wide,
// each readout line's box is disjoint from the banner's box and, while it is drawn, from the
// man-overboard bar; the bar drawn by the layer over its own readouts covers none of their
// pixels; the north-up box (right edge, placed from T_NAV_OVERLAY_s32NupFloor) lies right of
// the banner and above the bar.
TEST_F(InfoLayers, BottomBannerAndManOverboardBarLeaveTheReadoutsInSight) {
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  s_vU32("IDTM", 1213461000u, D_DATETIME);
  s_vFloat("ITMP", 88.8f, D_TEMPERATURE);
  s_vFloat("ISPD", 88.8f, D_SPEED);
  s_vFloat("IDEP", 888.8f, D_DEPTH);
  s_vFloat("IHDG", 358.0f, D_HEADING);
  s_vU32("BTMP", s_id("ITMP"), D_FCID);
  s_vU32("BSPD", s_id("ISPD"), D_FCID);
  s_vU32("BDEP", s_id("IDEP"), D_FCID);
  s_vU32("BHDG", s_id("IHDG"), D_FCID);
  const char* const banners[] = {"Simulation", "Playback", "Playback Paused", "Recording",
                                 "Track: Spring Creek Bend 01"};
  const S32 nupX = 1024 - static_cast<S32>(NupBox.nWidth) - static_cast<S32>(NupArrow.nWidth) / 2 - 10;
  for (S32 v : {21, 40}) {
    for (bool bMob : {false, true}) {
      SCOPED_TRACE("view " + std::to_string(v) + (bMob ? " during MOB" : ""));
      view(v);
      s_n.bMob = bMob ? TRUE : FALSE;
      s_vBool("IPNO", bMob ? TRUE : FALSE);
      const S32 bar = T_INFO_s32BottomBarHeight();
      EXPECT_EQ(bar, bMob ? T_INFO_MOB_BAR_HEIGHT : 0);
      T_INFO_OVERLAY_BOXES boxes{};
      if (v == 21) {
        T_INFO_vSonarOverlayBoxes(static_cast<LAYER_ID>(v), &boxes);
      } else {
        T_INFO_vChartOverlayBoxes(static_cast<LAYER_ID>(v), &boxes);
      }
      ASSERT_EQ(boxes.u32Count, 4u);  // the clock, then three readouts
      for (U32 i = 0; i < boxes.u32Count; i++) {
        const T_INFO_OVERLAY_BOX& b = boxes.box[i];
        EXPECT_GE(b.y, bar) << "line " << i << " under the man-overboard bar";
        for (const char* text : banners) {
          const U_DIALOG_BOX n = U_DIALOG_tNotificationBox(1024, text);
          EXPECT_TRUE(s_bDisjoint(b.x, b.y, b.w, b.h, n.x, n.y, n.w, n.h))
              << "line " << i << " (" << b.x << "," << b.y << " " << b.w << "x" << b.h << ") under \"" << text
              << "\" (" << n.x << " " << n.w << "x" << n.h << ")";
          EXPECT_LE(n.x + n.w, nupX) << text << " over the north-up box";
          EXPECT_EQ(n.y, bar) << text << " on the bottom row or on the man-overboard bar";
        }
      }
      // The layer with the bar covers no pixel of the readouts drawn alone.
      U32 outline = 0;
      const COLOR text = static_cast<COLOR>(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(v), &outline));
      TestScreen alone, layer;
      if (v == 21) {
        T_INFO_vDrawSonarDataBoxOverlay(&alone.bmp, static_cast<LAYER_ID>(v));
        T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&layer.bmp, &spec);
      } else {
        T_INFO_vDrawChartDataBoxOverlay(&alone.bmp, static_cast<LAYER_ID>(v));
        T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&layer.bmp, &spec);
      }
      U32 drawn = 0, kept = 0;
      for (S32 y = 0; y < 600; y++)
        for (S32 x = 0; x < 1024; x++) {
          if (alone.get(x, y) != text) continue;
          drawn++;
          kept += layer.get(x, y) == text;
        }
      EXPECT_GT(drawn, 1000u);
      EXPECT_EQ(kept, drawn);
      if (bMob) {
        EXPECT_EQ(layer.get(500, 10), TEST_UI_Entry(238));  // the bar is there
      }
    }
  }
  s_vDelete("IPNO");
}

TEST_F(InfoLayers, OffStillDrawsTheCursorBarAndTheManOverboardBar) {
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OFF);
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vSlot(0, "BDEP", "IDEP");
  cursor(true);
  s_vBool("IPNO", TRUE);
  s_n.bMob = TRUE;
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s.get(0, 543), TEST_UI_Entry(239));   // the bar's left edge at x 0 (no column)
  EXPECT_EQ(s.get(0, 10), TEST_UI_Entry(239));    // the man-overboard bar's left edge
  EXPECT_EQ(s.get(500, 10), TEST_UI_Entry(238));  // and its fill
  EXPECT_EQ(s.get(46, 10), TEST_UI_Entry(36));    // a divider
  for (S32 y = 60; y < 530; y++)
    for (S32 x = 0; x < 158; x++) ASSERT_TRUE(s.get(x, y) != TEST_UI_Entry(239) && s.get(x, y) != TEST_UI_Entry(236));
  EXPECT_EQ(s_n.nTargetBars, 0);  // the man-overboard bar takes the place of the target bar
}

TEST_F(InfoLayers, TargetBarIsAskedForOnlyWhileTheMotorNavigates) {
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nTargetBars, 0);
  s_vBool("IPNO", TRUE);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nTargetBars, 1);
  s_vBool("IPNO", FALSE);
  s_n.bKeepfix = TRUE;  // position hold counts too
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nTargetBars, 2);
  view(40);
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nTargetBars, 3);
  s_n.bKeepfix = FALSE;
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&s.bmp, &spec);
  EXPECT_EQ(s_n.nTargetBars, 3);
}

TEST_F(InfoLayers, TargetBarAppearsOnlyWithBoxes) {
  UI_vSetSeams(&s_seamsRealBar);  // the real bar; its neighbours answer "nothing there"
  s_vBool("IPNO", TRUE);
  for (DATA_BOXES_OPTION option : {DATA_BOXES_OFF, DATA_BOXES_OVERLAY}) {
    T_INFO_vStoreDataBoxOption(option);
    TestScreen s;
    POINT pt = {160, 0};
    T_INFO_vDrawInfoLayer_WaypointIndicatorBar(&s.bmp, &pt);
    EXPECT_EQ(s.drawn().w, 0) << option;
  }
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  TestScreen s;
  POINT pt = {160, 0};
  T_INFO_vDrawInfoLayer_WaypointIndicatorBar(&s.bmp, &pt);
  // Navigating without a target: the lead icon only, a box S - 3 + 24 wide (S the icon's
  // width) and 47 high.
  const S32 W = VectroNav_icon.nWidth - 3 + 24, h = 47;
  const TestScreen::Box outline = s.colored(TEST_UI_Entry(32));
  EXPECT_EQ(outline.x, 160);
  EXPECT_EQ(outline.y, 0);
  EXPECT_EQ(outline.w, W);
  EXPECT_EQ(outline.h, h);
  EXPECT_EQ(s.get(160, 10), TEST_UI_Entry(238));          // the two left edge columns
  EXPECT_EQ(s.get(160, h - 1), TEST_UI_Entry(32));        // the outline's top row
  EXPECT_EQ(s.get(160 + W - 3, 20), TEST_UI_Entry(239));  // the right edge line
  EXPECT_EQ(s.get(160 + W - 1, 20), TEST_UI_Entry(32));
  EXPECT_EQ(s.get(170, h - 3), TEST_UI_Entry(236));
  EXPECT_GT(s.colored(TEST_UI_Entry(80 + 10)).w, 0);  // the green navigation icon
  UI_vSetSeams(&s_seams);
}

TEST_F(InfoLayers, MotorSpeedIconsMoveThePointDownAndShowARunningPropeller) {
  for (const char* id : {"IPRP", "IPPT", "IPMD", "IPAH", "IPCA", "IPRA"}) s_vDelete(id);
  const COLOR white = TEST_UI_Entry(80 + 4), green = TEST_UI_Entry(80 + 10);
  // Idle motor: nothing drawn, the point still moves below the icon's place.
  TestScreen idle;
  POINT pt = {100, 300};
  T_INFO_vDisplayVectroSpeedBoxIcons(&idle.bmp, &pt);
  EXPECT_EQ(pt.y, 300 - VectroNav_prop_A_icon.nHeight - 4);
  EXPECT_EQ(idle.drawn().w, 0);
  // Running with thrust: a propeller frame, steady, at (x + 11, y + 1).
  s_vBool("IPRP", TRUE);
  s_vFloat("IPPT", 40.0f, D_PERCENT);
  TestScreen running;
  pt = {100, 300};
  T_INFO_vDisplayVectroSpeedBoxIcons(&running.bmp, &pt);
  const TestScreen::Box prop = running.colored(white);
  ASSERT_GT(prop.w, 0);
  EXPECT_GE(prop.x, 111);
  EXPECT_GE(prop.y, pt.y + 1);
  EXPECT_LE(prop.x + prop.w, 111 + VectroNav_prop_A_icon.nWidth);
  // Cruise control adds its icon to the right of the propeller.
  s_vU32("IPCA", 1);
  TestScreen cruise;
  pt = {100, 300};
  T_INFO_vDisplayVectroSpeedBoxIcons(&cruise.bmp, &pt);
  const TestScreen::Box c = cruise.colored(green);
  ASSERT_GT(c.w, 0);
  EXPECT_GE(c.x, 100 + VectroNav_prop_A_icon.nWidth + 12);
  for (const char* id : {"IPRP", "IPPT", "IPCA"}) s_vDelete(id);
}

TEST_F(InfoLayers, SideLookingImagingWithoutItsReadoutsShowsTheOverlayEvenWithBoxes) {
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vSlot(0, "BDEP", "IDEP");
  for (S32 v : {23, 35, 38, 39}) {
    SCOPED_TRACE(v);
    view(v);
    TestScreen s;
    T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
    U32 outline = 0;
    const COLOR text = static_cast<COLOR>(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(v), &outline));
    const TestScreen::Box t = s.colored(text);
    EXPECT_GT(t.w, 0);
    EXPECT_LT(t.y, 40);
    EXPECT_NE(s.get(4, 498), TEST_UI_Entry(239));  // no column
  }
  s_vBool("SIRO", TRUE);
  view(23);
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  EXPECT_EQ(s.get(0, 498), TEST_UI_Entry(239));  // the column with its closing line
}

TEST_F(InfoLayers, RadarOverlayStacksDownAndDropsWhileTheCursorIsActive) {
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  view(RADAR_VIEW_PRIORITY);
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vU32("BDEP", s_id("IDEP"), D_FCID);
  U32 outline = 0;
  const COLOR text = static_cast<COLOR>(T_INFO_u32GetDataBoxOverlayColor(RADAR_VIEW_PRIORITY, &outline));
  TestScreen a;
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&a.bmp, &spec);
  const TestScreen::Box ta = a.colored(text);
  ASSERT_GT(ta.w, 0);
  EXPECT_GE(ta.y, 515);  // near the top of the screen
  s_vBool("ICAC", TRUE);
  TestScreen b;
  T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView(&b.bmp, &spec);
  const TestScreen::Box tb = b.colored(text);
  EXPECT_EQ(tb.y, ta.y - 45);
  EXPECT_EQ(tb.h, ta.h);
}

TEST_F(InfoLayers, OverlayColours) {
  const COLOR normalText = TEST_UI_Entry(32), normalOutline = TEST_UI_Entry(35);
  struct Case {
    S32 view;
    const char* item;
    U32 value;
    bool inverted;
  } cases[] = {{21, "SSPL", 18, false}, {21, "SSPL", 17, true},  {21, "SSPL", 8, true},   {21, "SSPL", 7, false},
               {39, "SSPL", 22, true},  {39, "SSPL", 23, false}, {22, "SDSC", 2, false},  {22, "SDSC", 3, true},
               {23, "SSSC", 2, false},  {55, "SSSC", 1, true},   {24, "SSPL", 0, true},   {160, "SSPL", 0, true},
               {90, "SSPL", 17, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " " + c.item + " " + std::to_string(c.value));
    s_vU32(c.item, c.value);
    U32 outline = 0;
    const U32 textColour = T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(c.view), &outline);
    EXPECT_EQ(textColour, c.inverted ? normalOutline : normalText);
    EXPECT_EQ(outline, c.inverted ? normalText : normalOutline);
  }
  // Chart views: the user palette on a chart vendor or base-map chart gives the fixed grey text.
  U32 outline = 0;
  EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(40), &outline), normalText);  // no "SPAL"
  s_vU32("SPAL", 2);
  EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(40), &outline), 0x94B2u);
  EXPECT_EQ(outline, normalOutline);
  s_n.u32Source = 2;
  EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(40), &outline), normalText);
  s_vU32("SPAL", 1);
  s_n.u32Source = 4;
  EXPECT_EQ(T_INFO_u32GetDataBoxOverlayColor(static_cast<LAYER_ID>(40), &outline), normalText);
}

// ---- Cursor bars.

TEST_F(InfoLayers, CursorBarPictureAtItsRowBelowHach) {
  cursor(true);
  s_vBool("ICLV", TRUE);
  s_vFloat("ICDP", 14.0f, D_DEPTH);
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vSlot(0, "BDEP", "IDEP");
  TestScreen s;
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&s.bmp, &spec);
  // The left edge at x 159 (beside the column's own edge) and the bottom line from x 160 on row 543.
  EXPECT_EQ(s.get(160, 543), TEST_UI_Entry(239));
  EXPECT_EQ(s.get(600, 543), TEST_UI_Entry(239));
  EXPECT_NE(s.get(600, 542), TEST_UI_Entry(239));
  EXPECT_NE(s.get(160, 542), TEST_UI_Entry(239));
  COLOR saved[COLOR_TABLE_SIZE];
  memcpy(saved, gCOLOR_pcolColorTable, sizeof saved);
  COLOR_vSetStandardPalette();
  T_INFO_vApplyPalette(1);
  TestScreen real(1024, 600, 0x4208);
  T_INFO_vDrawInfoLayer_Instrumentation_SonarView(&real.bmp, &spec);
  memcpy(gCOLOR_pcolColorTable, saved, sizeof saved);
  s_vPng(real, "info_layer_cursor_bar.png");
}

TEST_F(InfoLayers, BarStartsBesideTheColumnExceptInSideLookingImagingWithoutReadouts) {
  s_vFloat("IDEP", 12.3f, D_DEPTH);
  s_vSlot(0, "BDEP", "IDEP");
  cursor(true);
  s_vBool("ICLV", TRUE);
  const struct {
    S32 view;
    DATA_BOXES_OPTION option;
    S32 x;
  } cases[] = {{21, DATA_BOXES_ON, 159}, {23, DATA_BOXES_ON, 0},  {35, DATA_BOXES_ON, 0},
               {38, DATA_BOXES_ON, 159}, {39, DATA_BOXES_ON, 159}, {21, DATA_BOXES_OFF, 0},
               {21, DATA_BOXES_OVERLAY, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.option));
    view(c.view);
    T_INFO_vStoreDataBoxOption(c.option);
    TestScreen s(1100, 600);
    T_INFO_vDrawInfoLayer_ActiveCursor(&s.bmp, &spec, POINT{-2, 541});
    EXPECT_EQ(s.get(c.x, 543 + 30), TEST_UI_Entry(239));
    if (c.x > 0) {
      EXPECT_NE(s.get(c.x - 1, 543 + 30), TEST_UI_Entry(239));
    }
    // The right edge line just past the screen.
    EXPECT_EQ(s.get(1025, 543 + 30), TEST_UI_Entry(239));
    EXPECT_EQ(s.get(1026, 543 + 30), TEST_UI_BACKGROUND);
    EXPECT_EQ(s_separators(s, 543).size(), 4u);
  }
}

TEST_F(InfoLayers, ChartBarRightEdgeIsPastTheScreen) {
  cursor(false);
  for (DATA_BOXES_OPTION option : {DATA_BOXES_ON, DATA_BOXES_OFF}) {
    T_INFO_vStoreDataBoxOption(option);
    view(40);
    TestScreen s(1100, 600);
    T_INFO_vDrawInfoLayer_ActiveCursor(&s.bmp, &spec, POINT{-2, 541});
    const S32 x = option == DATA_BOXES_ON ? 159 : 0;
    EXPECT_EQ(s.get(x, 543 + 56), TEST_UI_Entry(239));  // the left edge up to the top row
    EXPECT_EQ(s.get(x + 1, 543), TEST_UI_Entry(239));
    EXPECT_EQ(s.get(1025, 543 + 30), TEST_UI_Entry(239));
    EXPECT_EQ(s_separators(s, 543).size(), 3u);
  }
}

TEST_F(InfoLayers, WithoutBearingAndDistanceOnlyDepthAndCursorShow) {
  cursor(true);
  TestScreen two;
  T_INFO_vDrawInfoLayer_ActiveCursor(&two.bmp, &spec, POINT{-2, 541});
  EXPECT_EQ(s_separators(two, 543).size(), 2u);
  s_n.bSi = TRUE;
  TestScreen three;
  T_INFO_vDrawInfoLayer_ActiveCursor(&three.bmp, &spec, POINT{-2, 541});
  EXPECT_EQ(s_separators(three, 543).size(), 3u);
  // The zoom factor in entry 128 in the rightmost column.
  const TestScreen::Box zoom = three.colored(TEST_UI_Entry(128));
  ASSERT_GT(zoom.w, 0);
  EXPECT_GT(zoom.x, s_separators(three, 543).front());
}

// In language 24 the imaging cursor bars' composed texts (the zoom factor and its "x", the
// bearing's width sample, "Zoom <n>x") are 16-bit, as the text drawing reads them; both bar
// forms draw their zoom text.
TEST_F(InfoLayers, ImagingCursorBarsComposeSixteenBitTexts) {
  const TEST_LANGUAGE chinese(LANGUAGE_SIMPLIFIED_CHINESE);
  cursor(true);
  s_n.bSi = TRUE;
  TestScreen zoomColumn;
  T_INFO_vDrawInfoLayer_ActiveCursor(&zoomColumn.bmp, &spec, POINT{-2, 541});
  EXPECT_GT(zoomColumn.colored(TEST_UI_Entry(128)).w, 0);
  s_vBool("ICLV", TRUE);
  TestScreen bearingRow;
  T_INFO_vDrawInfoLayer_ActiveCursor(&bearingRow.bmp, &spec, POINT{-2, 541});
  EXPECT_EQ(s_separators(bearingRow, 543).size(), 4u);
  EXPECT_FALSE(bearingRow.store == zoomColumn.store);
}

TEST_F(InfoLayers, DepthTitleStaysWhileTheDepthIsZero) {
  cursor(true);
  s_vBool("ICLV", TRUE);
  TestScreen missing, zero, some;
  T_INFO_vDrawInfoLayer_ActiveCursor(&missing.bmp, &spec, POINT{-2, 541});
  s_vFloat("ICDP", 0.0f, D_DEPTH);
  T_INFO_vDrawInfoLayer_ActiveCursor(&zero.bmp, &spec, POINT{-2, 541});
  s_vFloat("ICDP", 14.0f, D_DEPTH);
  T_INFO_vDrawInfoLayer_ActiveCursor(&some.bmp, &spec, POINT{-2, 541});
  EXPECT_TRUE(zero.store == missing.store);
  EXPECT_FALSE(some.store == zero.store);
  // The title: entry 35 text in the top rows of the "Depth" column (the third from the right).
  const std::vector<S32> seps = s_separators(zero, 543);
  ASSERT_EQ(seps.size(), 4u);
  const TestScreen::Box title = zero.colored(TEST_UI_Entry(35));
  bool inDepth = false;
  for (S32 y = 543 + 40; y < 600 && !inDepth; y++)
    for (S32 x = seps[1] + 2; x < seps[2] && !inDepth; x++) inDepth = zero.get(x, y) == TEST_UI_Entry(35);
  EXPECT_TRUE(inDepth);
  EXPECT_GT(title.w, 0);
}

TEST_F(InfoLayers, HachLowersEveryBar) {
  for (bool bSonar : {true, false}) {
    SCOPED_TRACE(bSonar);
    s_n = Neighbours{};
    cursor(bSonar);
    s_vBool("ICLV", TRUE);
    s_vS32("HACH", 0);
    TestScreen up;
    T_INFO_vDrawInfoLayer_ActiveCursor(&up.bmp, &spec, POINT{-2, 541});
    s_vS32("HACH", 20);
    TestScreen down;
    T_INFO_vDrawInfoLayer_ActiveCursor(&down.bmp, &spec, POINT{-2, 541});
    s_vS32("HACH", 0);
    // Every bar pixel of the upper frame is found 20 rows lower in the other (the cursor icon
    // at the cursor point stays where it is, rows 280-320).
    int compared = 0;
    for (S32 y = 400; y < 600; y++) {
      for (S32 x = 0; x < 1024; x++) {
        ASSERT_EQ(down.get(x, y - 20), up.get(x, y)) << x << "," << y;
        compared += up.get(x, y) != TEST_UI_BACKGROUND;
      }
    }
    EXPECT_GT(compared, 1000);
  }
}

TEST_F(InfoLayers, RadarCursorOverAWaypointShowsTheWaypointCursor) {
  s_n.bRadarInfo = TRUE;
  cursor(false);
  s_n.bChartCursor = FALSE;
  view(RADAR_VIEW_PRIORITY);
  const COLOR amber = TEST_UI_Entry(80 + 7), white = TEST_UI_Entry(80 + 4);
  auto around = [](const TestScreen& s, COLOR c) {
    for (S32 y = 285; y <= 315; y++)
      for (S32 x = 485; x <= 515; x++)
        if (s.get(x, y) == c) return true;
    return false;
  };
  s_vU32("ICWP", 0xFFFF);
  TestScreen plain;
  T_INFO_vDrawInfoLayer_ActiveCursor(&plain.bmp, &spec, POINT{0, 541});
  EXPECT_TRUE(around(plain, white));
  EXPECT_FALSE(around(plain, amber));
  s_vU32("ICWP", 12);
  TestScreen over;
  T_INFO_vDrawInfoLayer_ActiveCursor(&over.bmp, &spec, POINT{0, 541});
  EXPECT_TRUE(around(over, amber));
}

TEST_F(InfoLayers, MissingCursorItemsDrawNothing) {
  cursor(true);
  s_vBool("ICLV", TRUE);
  s_vDelete("ICAC");
  TestScreen none;
  T_INFO_vDrawInfoLayer_ActiveCursor(&none.bmp, &spec, POINT{-2, 541});
  EXPECT_EQ(none.drawn().w, 0);
  s_vBool("ICAC", TRUE);
  s_vDelete("ICPX");
  TestScreen noIcon;
  T_INFO_vDrawCursor(&noIcon.bmp, 0, FALSE);
  EXPECT_EQ(noIcon.drawn().w, 0);
  // Missing values leave their boxes empty; the bar and titles stay.
  s_vDelete("ICBH");
  s_vDelete("ICBD");
  s_vDelete("ICCD");
  TestScreen empty;
  T_INFO_vDrawInfoLayer_ActiveCursor(&empty.bmp, &spec, POINT{-2, 541});
  EXPECT_EQ(s_separators(empty, 543).size(), 4u);
}

}  // namespace

// The boxes the chart overlay reports for its lines hold every pixel it draws, each box holds
// some of them, and the column right of them answers only for rows the lines reach.
TEST_F(InfoLayers, ChartOverlayBoxesHoldEveryLineItDraws) {
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  s_vU32("IDTM", 1700000000u);
  s_vFloat("IHDG", 4.5f, D_UNKNOWN);
  s_vU32("BHDG", s_id("IHDG"), D_FCID);
  s_vFloat("ISPD", 2.5f, D_SPEED);
  s_vU32("BSPD", s_id("ISPD"), D_FCID);
  s_vFloat("IDEP", 123.4f, D_DEPTH);
  s_vU32("BDEP", s_id("IDEP"), D_FCID);
  // The chart views' overlay; the chart combinations (58: chart, sonar and down-looking) have the
  // sonar overlay's lines over their chart pane, and the chart's scale bar goes beside them.
  struct Case {
    S32 view;
    void (*draw)(BITMAP*, LAYER_ID);
    U32 lines;
  } cases[] = {
      {40, T_INFO_vDrawChartDataBoxOverlay, 4},  // clock, heading, speed, depth
      {75, T_INFO_vDrawChartDataBoxOverlay, 4},
      {58, T_INFO_vDrawSonarDataBoxOverlay, 3},  // clock, speed, depth
      {53, T_INFO_vDrawSonarDataBoxOverlay, 3},
  };
  for (const Case& c : cases) {
    const S32 v = c.view;
    TestScreen s;
    c.draw(&s.bmp, static_cast<LAYER_ID>(v));
    T_INFO_OVERLAY_BOXES boxes{};
    T_INFO_vChartOverlayBoxes(static_cast<LAYER_ID>(v), &boxes);
    ASSERT_EQ(boxes.u32Count, c.lines) << "view " << v;
    auto inside = [&](S32 x, S32 y) {
      for (U32 i = 0; i < boxes.u32Count; i++) {
        const T_INFO_OVERLAY_BOX& b = boxes.box[i];
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
      }
      return false;
    };
    U32 drawnPixels = 0;
    std::vector<U32> perBox(boxes.u32Count, 0);
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 1024; x++) {
        if (s.get(x, y) == TEST_UI_BACKGROUND) continue;
        drawnPixels++;
        EXPECT_TRUE(inside(x, y)) << "view " << v << " pixel " << x << "," << y;
        for (U32 i = 0; i < boxes.u32Count; i++) {
          const T_INFO_OVERLAY_BOX& b = boxes.box[i];
          if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) perBox[i]++;
        }
      }
    ASSERT_GT(drawnPixels, 0u);
    for (U32 i = 0; i < boxes.u32Count; i++) EXPECT_GT(perBox[i], 0u) << "view " << v << " line " << i;
    // Lowest first.
    for (U32 i = 1; i < boxes.u32Count; i++) EXPECT_GT(boxes.box[i].y, boxes.box[i - 1].y) << "view " << v;
    const T_INFO_OVERLAY_BOX& clock = boxes.box[0];
    EXPECT_EQ(T_INFO_nChartOverlayRight(static_cast<LAYER_ID>(v), clock.y, clock.y), clock.x + clock.w);
    const T_INFO_OVERLAY_BOX& top = boxes.box[boxes.u32Count - 1];
    EXPECT_EQ(T_INFO_nChartOverlayRight(static_cast<LAYER_ID>(v), top.y + top.h, 599), 0);
  }
  // Nothing in a view without the overlay or with the readout column.
  T_INFO_OVERLAY_BOXES boxes{};
  T_INFO_vChartOverlayBoxes(static_cast<LAYER_ID>(151), &boxes);
  EXPECT_EQ(boxes.u32Count, 0u);
  T_INFO_vStoreDataBoxOption(DATA_BOXES_ON);
  T_INFO_vChartOverlayBoxes(static_cast<LAYER_ID>(40), &boxes);
  EXPECT_EQ(boxes.u32Count, 0u);
}
