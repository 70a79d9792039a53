// What is drawn over the live chart's rasters: the depth labels (step by zoom, skipped labels
// and rows, the depth in the depth unit, readable angles, the clip) and the colour bar (which
// bar by setting, kind and palette, where it stands by view and north-up indicator, the range
// labels, unknown palette numbers) with its predicate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "board/navmath/u_nav_geometry.h"
#include "board/util/u_convert.h"
#include "chart/render/t_chart_placement.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "gfx/icons_generated.h"
#include "gfx/raster/color.h"
#include "gfx/text/g_truetype.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_overlay.h"
#include "nav/overlay/t_nav_smx.h"
#include "nav/overlay/t_nav_smx_labels.h"
#include "nav/overlay/t_nav_smx_legend.h"
#include "nav/task/t_nav.h"
#include "support/nav_task_doubles.h"
#include "ui/info/t_info.h"
#include "ui/info/t_info_layers.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 W = 400, H = 300;
constexpr COLOR BACKGROUND = 0x1234;

std::vector<std::string> g_lines;

struct Pane {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  explicit Pane(double dDegrees = 0.0) {
    TEST_vBitmapOver(&bmp, &store, W, H);
    for (S32 y = 0; y < H; y++)
      for (S32 x = 0; x < W; x++) at(x, y) = BACKGROUND;
    nvi.pBitmap = &bmp;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bmp.pBuffer);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.CenterOffset = POINT{W / 2, H / 2};
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, dDegrees);
    nvi.RotContext.AngleRad = dDegrees * M_PI / 180.0;
    nvi.nPixelsPerMMM = 1 << 20;
  }
  COLOR& at(S32 x, S32 y) { return reinterpret_cast<COLOR*>(store.data())[(H - 1 - y) * W + x]; }
  bool inked(S32 x0, S32 y0, S32 x1, S32 y1) {
    for (S32 y = std::max(y0, 0); y <= std::min(y1, H - 1); y++)
      for (S32 x = std::max(x0, 0); x <= std::min(x1, W - 1); x++)
        if (at(x, y) != BACKGROUND) return true;
    return false;
  }
};

void s_vSet(const char (&id)[5], DB_DATA_TYPE v) {
  H_DATABASE_bUpdateValue(FCID(id), v, 2);
  MESSAGE_NEW_DATA m = {};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID(id);
  m.dbValue = v;
  m.bValid = TRUE;
  T_NAV_vHandleNewData(&m);
}
void s_vU32(const char (&id)[5], U32 v) { s_vSet(id, DB_VALUE_U32(v)); }

class SmxDrawn : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), FALSE, 2);
    g_lines.clear();
    T_NAV_OVERLAY_vSetObserver([](const char* pc) { g_lines.push_back(pc); });
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
  }
  void TearDown() override { T_NAV_OVERLAY_vSetObserver(nullptr); }
  std::vector<std::string> lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& s : g_lines)
      if (s.rfind(prefix, 0) == 0) out.push_back(s.substr(prefix.size()));
    return out;
  }
};

// ---- Depth labels

TEST(SmxLabelRules, StepTextAndAngle) {
  U_CONVERT_vInitialiseConversionUtility();
  const struct {
    double zoom;
    S32 step;
  } steps[] = {{2.0, 1}, {0.9, 1}, {0.89, 2}, {0.5, 2}, {0.49, 3}, {0.25, 3}, {0.24, 5}, {0.0, 5}};
  for (const auto& c : steps) EXPECT_EQ(T_NAV_SMX_s32LabelStep(c.zoom), c.step) << c.zoom;

  const struct {
    double metres;
    U32 unit;
    const char* text;  // null: not drawn
  } texts[] = {{12.4, U_METRES, "12"},   {12.5, U_METRES, "13"},   {-3.0, U_METRES, "0"},
               {-0.4, U_METRES, "0"},    {0.0, U_METRES, "0"},     {3.048, U_FEET, "10"},
               {4.8, U_FATHOMS, "3"},    {NAN, U_METRES, nullptr}, {INFINITY, U_FEET, nullptr},
               {-INFINITY, U_METRES, nullptr}};
  for (const auto& c : texts) {
    char text[16] = "x";
    EXPECT_EQ(T_NAV_SMX_bLabelText(c.metres, c.unit, text, sizeof text) != FALSE, c.text != nullptr) << c.metres;
    if (c.text != nullptr) {
      EXPECT_STREQ(text, c.text) << c.metres << " " << c.unit;
    }
  }

  const struct {
    double pane, label, angle;
  } angles[] = {{0, 0, 0},   {0, 100, 80},  {0, -100, -80}, {30, -80, -70}, {0, 270, -90},
                {90, 0, 90}, {-90, 0, -90}, {200, 10, 10},  {0, 91, 89},    {359, -1, 0}};
  for (const auto& c : angles) EXPECT_DOUBLE_EQ(T_NAV_SMX_dLabelAngle(c.pane, c.label), c.angle) << c.pane << " " << c.label;
}

// A descriptor whose labels all lie inside a 400 x 300 pane around the image centre.
std::unique_ptr<SMX_OVERLAY> s_labels(void) {
  auto o = std::make_unique<SMX_OVERLAY>();
  o->MapLabels.bValid = TRUE;
  o->u32CurrentDepthUnit = U_METRES;
  for (S32 i = 0; i < SMX_LABEL_CELLS; i++) {
    for (S32 j = 0; j < SMX_LABEL_CELLS; j++) {
      SMX_DEPTH_LABEL& l = o->MapLabels.eDepthLabels[i][j];
      l.bIsValid = TRUE;
      l.bConvertedIntoMM = TRUE;
      l.s32LabelLongMM = i * 10 - 125;
      l.s32LabelLatMM = j * 10 - 125;
      l.dDepth = 4.0;
    }
  }
  return o;
}

std::vector<std::pair<int, int>> s_drawn(const std::vector<std::string>& lines) {
  std::vector<std::pair<int, int>> out;
  for (const std::string& s : lines) {
    int i = -1, j = -1;
    if (std::sscanf(s.c_str(), "%d %d", &i, &j) == 2) out.emplace_back(i, j);
  }
  return out;
}

TEST_F(SmxDrawn, LabelsAreThinnedByTheZoomRowByRow) {
  auto o = s_labels();
  struct Case {
    double zoom;
    size_t count;
    int stride;
  } const cases[] = {{1.0, 676, 1}, {0.5, 169, 2}, {0.3, 81, 3}, {0.1, 36, 5}};
  for (const Case& c : cases) {
    Pane p;
    g_lines.clear();
    T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), 0, 0, 0, 0, W, H, c.zoom);
    const auto drawn = s_drawn(lines("overlay smx label "));
    EXPECT_EQ(drawn.size(), c.count) << c.zoom;
    for (const auto& d : drawn) {
      EXPECT_EQ(d.first % c.stride, 0) << c.zoom;
      EXPECT_EQ(d.second % c.stride, 0) << c.zoom;
    }
  }
  // A row without a drawn label skips nothing; an undrawable label skips nothing in its row.
  for (S32 j = 0; j < SMX_LABEL_CELLS; j++) o->MapLabels.eDepthLabels[0][j].bIsValid = FALSE;
  o->MapLabels.eDepthLabels[1][0].bNeedUpdate = TRUE;
  o->MapLabels.eDepthLabels[3][0].dDepth = NAN;
  o->MapLabels.eDepthLabels[5][0].s32LabelLongMM = 1000;  // outside the clip
  Pane p;
  g_lines.clear();
  T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), 0, 0, 0, 0, W, H, 0.5);
  const auto drawn = s_drawn(lines("overlay smx label "));
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front(), (std::pair<int, int>{1, 1}));  // row 1 walked, its label 1 taken
  const auto has = [&drawn](int i, int j) {
    for (const auto& d : drawn)
      if (d.first == i && d.second == j) return true;
    return false;
  };
  EXPECT_TRUE(has(3, 1));
  EXPECT_TRUE(has(5, 1));
  EXPECT_FALSE(has(2, 0));
  EXPECT_FALSE(has(2, 2));
  // The set not valid: nothing.
  o->MapLabels.bValid = FALSE;
  g_lines.clear();
  T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), 0, 0, 0, 0, W, H, 1.0);
  EXPECT_TRUE(lines("overlay smx label ").empty());
}

TEST_F(SmxDrawn, ALabelIsPlacedFromItsDegreesTurnedWithThePaneAndStrictlyInsideTheClip) {
  auto o = std::make_unique<SMX_OVERLAY>();
  o->MapLabels.bValid = TRUE;
  o->u32CurrentDepthUnit = U_FEET;
  SMX_DEPTH_LABEL& l = o->MapLabels.eDepthLabels[4][7];
  l.bIsValid = TRUE;
  l.dLabelLat = 0.0;
  l.dLabelLong = 0.0009;  // about 100 m east of the image centre's meridian
  l.dDepth = 3.048;
  l.dRotation = 120.0;
  POINT mm{};
  const POSITION pos{0.0, 0.0009};
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&pos, &mm)));
  const S32 cx = 20, cy = -30;
  {
    Pane p;
    T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), cx, cy, 0, 0, W, H, 1.0);
    EXPECT_TRUE(l.bConvertedIntoMM);
    EXPECT_EQ(l.s32LabelLongMM, mm.x);
    char expected[80];
    std::snprintf(expected, sizeof expected, "4 7 %d %d 10 60.0", mm.x - cx + W / 2, mm.y - cy + H / 2);
    EXPECT_EQ(lines("overlay smx label "), (std::vector<std::string>{expected}));
    EXPECT_TRUE(p.inked(mm.x - cx + W / 2 - 20, mm.y - cy + H / 2 - 20, mm.x - cx + W / 2 + 20, mm.y - cy + H / 2 + 20));
  }
  // Turned a quarter: the point east of the centre comes out north of it; the text's angle is
  // 90 - 120 = -30.
  {
    g_lines.clear();
    Pane p(90.0);
    T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), cx, cy, 0, 0, W, H, 1.0);
    POINT before{mm.x - cx, mm.y - cy}, after{};
    U_NAV_vRotatePoint(&p.nvi.RotContext, &before, &after);
    char expected[80];
    std::snprintf(expected, sizeof expected, "4 7 %d %d 10 -30.0", after.x + W / 2, after.y + H / 2);
    EXPECT_EQ(lines("overlay smx label "), (std::vector<std::string>{expected}));
  }
  // On the clip's edge: not drawn (strictly inside).
  {
    g_lines.clear();
    Pane p;
    const S32 x = mm.x - cx + W / 2;
    T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), cx, cy, x, 0, W - x, H, 1.0);
    EXPECT_TRUE(lines("overlay smx label ").empty());
    T_NAV_vRenderSMXLabel(&p.nvi, &p.bmp, o.get(), cx, cy, x - 1, 0, W - x, H, 1.0);
    EXPECT_EQ(lines("overlay smx label ").size(), 1u);
  }
}

// ---- Colour bar

struct BarCase {
  const char* name;
  U32 sacb, sabl, sabt, sahl, savl, sabc, savc, sac1;
  const ICON* icon;  // null: none
  bool labels;
};

TEST_F(SmxDrawn, TheBarFollowsTheSettingKindAndPalette) {
  const BarCase cases[] = {
      {"depth", 1, 0, 1, 0, 0, 1, 1, 1, &Soundmesh_Generic_Palette_1, true},
      {"depth palette 34", 1, 0, 1, 0, 0, 1, 1, 34, &Soundmesh_Generic_Palette_12, true},
      {"depth palette 6", 1, 0, 1, 0, 0, 1, 1, 6, &Soundmesh_Generic_Palette_4, true},
      {"depth palette without a picture", 1, 0, 1, 0, 0, 1, 1, 5, &Soundmesh_Range_ColorBar, true},
      {"bottom type of kind 0", 2, 1, 0, 0, 0, 1, 1, 2, &Soundmesh_Generic_Palette_2, true},
      {"hardness", 2, 1, 1, 0, 100, 3, 1, 1, &Soundmesh_Hardness_Palette_3, false},
      {"hardness transparent", 2, 1, 1, 100, 0, 3, 1, 1, nullptr, false},
      {"bottom layer off", 2, 0, 1, 0, 0, 3, 1, 1, nullptr, false},
      {"vegetation", 2, 1, 2, 100, 0, 1, 7, 1, &Soundmesh_Vegetation_Palette_7, false},
      {"vegetation transparent", 2, 1, 2, 0, 100, 1, 7, 1, nullptr, false},
      {"other kind", 2, 1, 3, 0, 0, 1, 1, 1, &Soundmesh_Range_ColorBar, false},
      // Palette numbers from the settings file outside their ranges: the plain bar, no labels.
      {"hardness 0", 2, 1, 1, 0, 0, 0, 1, 1, &Soundmesh_Range_ColorBar, false},
      {"hardness 7", 2, 1, 1, 0, 0, 7, 1, 1, &Soundmesh_Range_ColorBar, false},
      {"hardness 255", 2, 1, 1, 0, 0, 255, 1, 1, &Soundmesh_Range_ColorBar, false},
      {"vegetation 0", 2, 1, 2, 0, 0, 1, 0, 1, &Soundmesh_Range_ColorBar, false},
      {"vegetation 8", 2, 1, 2, 0, 0, 1, 8, 1, &Soundmesh_Range_ColorBar, false},
      {"vegetation 255", 2, 1, 2, 0, 0, 1, 255, 1, &Soundmesh_Range_ColorBar, false},
      {"none", 0, 1, 1, 0, 0, 1, 1, 1, nullptr, false},
      {"unknown setting", 3, 1, 1, 0, 0, 1, 1, 1, nullptr, false},
  };
  s_vU32("SACT", 0), s_vU32("SACH", 1);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  for (const BarCase& c : cases) {
    s_vU32("SACB", c.sacb), s_vU32("SABL", c.sabl), s_vU32("SABT", c.sabt), s_vU32("SAHL", c.sahl);
    s_vU32("SAVL", c.savl), s_vU32("SABC", c.sabc), s_vU32("SAVC", c.savc), s_vU32("SAC1", c.sac1);
    Pane p;
    const T_NAV_SMX_BAR bar = T_NAV_SMX_tColorBar(&p.nvi, FALSE);
    EXPECT_EQ(bar.pIcon, c.icon) << c.name;
    if (c.icon == nullptr) continue;
    EXPECT_EQ(bar.bLabels != FALSE, c.labels) << c.name;
    // Lower right: 10 pixels in from the clip's right; a depth bar 21 pixels higher.
    EXPECT_EQ(bar.ptLowerLeft.x, W - 1 - c.icon->nWidth - 10) << c.name;
    EXPECT_EQ(bar.ptLowerLeft.y, c.labels ? 31 : 10) << c.name;
  }
  // The depth layer hidden: setting 1 draws nothing.
  s_vU32("SACB", 1), s_vU32("SACH", 0);
  Pane p;
  EXPECT_EQ(T_NAV_SMX_tColorBar(&p.nvi, FALSE).pIcon, nullptr);
}

TEST_F(SmxDrawn, TheBarStandsAboveTheNorthUpBoxByView) {
  s_vU32("SACT", 0), s_vU32("SACH", 1), s_vU32("SART", 0), s_vU32("SARO", 1);
  s_vU32("SACB", 2), s_vU32("SARA", 2), s_vU32("SABL", 1), s_vU32("SABR", 1), s_vU32("SABT", 1);
  s_vU32("SAHL", 0), s_vU32("SARH", 0), s_vU32("SABC", 1);
  const S32 x0 = W - 1 - 127 - 10;
  struct Case {
    S32 view;
    bool right, northUp;
    S32 x, y;
  } const cases[] = {
      {40, false, false, x0, 10},       {40, false, true, x0, 73},       {46, false, true, x0, 10},
      {46, true, true, x0, 73},         {78, false, true, x0, 10},       {78, true, false, x0, 10},
      {41, false, true, x0 - 113, 96},  {41, false, false, x0, 96},      {48, false, true, x0 - 113, 96},
      {48, false, false, x0, 96},       {53, false, true, x0, 73},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), c.northUp ? TRUE : FALSE, 2);
    Pane p;
    const T_NAV_SMX_BAR bar = T_NAV_SMX_tColorBar(&p.nvi, c.right ? TRUE : FALSE);
    ASSERT_EQ(bar.pIcon, &Soundmesh_Hardness_Palette_1) << c.view;
    EXPECT_EQ(bar.ptLowerLeft.x, c.x) << c.view << " " << c.right << " " << c.northUp;
    EXPECT_EQ(bar.ptLowerLeft.y, c.y) << c.view << " " << c.right << " " << c.northUp;
  }
}

// The chart pane of the chart/sonar/down combination (view 58) is 305 columns wide, and the
// readouts lie over it at its left edge down to the clock: the legend where the lower right puts
// it would cover the clock's text and the scale bar's label, so it stands at the pane's top right.
// A pane wide enough keeps it at the lower right.
TEST_F(SmxDrawn, InAPaneTooNarrowBesideTheReadoutsTheBarStandsAtTheTopRight) {
  const auto u32 = [](const char (&id)[5], U32 v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_HIGHEST, t, nullptr, DB_NEVER_EXPIRES);
  };
  const auto f32 = [](const char (&id)[5], float v, DATA_TYPE t) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_HIGHEST, t, nullptr, DB_NEVER_EXPIRES);
  };
  const DATA_BOXES_OPTION eOption = T_INFO_eDataBoxOption();
  T_INFO_vStoreDataBoxOption(DATA_BOXES_OVERLAY);
  u32("IDTM", 1700000000u, D_UNKNOWN);
  f32("ISPD", 2.5f, D_SPEED);
  u32("BSPD", FCID("ISPD"), D_FCID);
  f32("IDEP", 12.4f, D_DEPTH);
  u32("BDEP", FCID("IDEP"), D_FCID);
  s_vU32("SACT", 0), s_vU32("SACH", 1), s_vU32("SACB", 1), s_vU32("SAC1", 1);
  H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), TRUE, 2);
  struct Case {
    S32 view, width;
    bool top;
  } const cases[] = {{58, 305, true}, {40, 1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, 2);
    std::vector<U32> store(static_cast<size_t>(c.width) * 600 / 2 + 1);
    BITMAP bmp{};
    TEST_vBitmapOver(&bmp, &store, c.width, 600);
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &bmp;
    nvi.nChartScale = 17;
    nvi.nPixelsPerMMM = 32768;
    const T_NAV_SMX_BAR bar = T_NAV_SMX_tColorBar(&nvi, FALSE);
    ASSERT_EQ(bar.pIcon, &Soundmesh_Generic_Palette_1);
    EXPECT_EQ(bar.ptBoxLowerLeft.x, c.width - 1 - 127 - 10);
    const S32 y0 = bar.ptBoxLowerLeft.y, y1 = y0 + bar.nBoxHeight - 1;
    EXPECT_EQ(y1, c.top ? 599 - 10 : 73 + 21 + 13 - 1);
    // Its box meets none of the readouts' lines (the clock lowest).
    T_INFO_OVERLAY_BOXES boxes{};
    T_INFO_vChartOverlayBoxes(static_cast<LAYER_ID>(c.view), &boxes);
    ASSERT_GE(boxes.u32Count, 3u);
    for (U32 i = 0; i < boxes.u32Count; i++) {
      const T_INFO_OVERLAY_BOX& b = boxes.box[i];
      const bool apart = b.x + b.w <= bar.ptBoxLowerLeft.x || bar.ptBoxLowerLeft.x + bar.nBoxWidth <= b.x ||
                         b.y + b.h <= y0 || y1 < b.y;
      EXPECT_TRUE(apart) << "readout line " << i;
    }
  }
  T_INFO_vStoreDataBoxOption(eOption);
}

TEST_F(SmxDrawn, TheDepthBarShowsTheRangeInTheDepthUnit) {
  s_vU32("SACT", 0), s_vU32("SACH", 1), s_vU32("SACB", 1), s_vU32("SAC1", 1);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2);
  struct Case {
    U32 unit;
    float min, max;
    const char* labels;
  } const cases[] = {{U_METRES, 2.4f, 17.6f, "2 18"},
                     {U_FEET, 3.048f, 30.48f, "10 100"},
                     {U_FATHOMS, 0.0f, 18.288f, "0 10"},
                     {U_METRES, -1.0f, 0.4f, "0 0"}};
  for (const Case& c : cases) {
    s_vU32("YUDP", c.unit);
    H_DATABASE_bUpdateValueFloat(FCID("SACN"), c.min, 2);
    H_DATABASE_bUpdateValueFloat(FCID("SACX"), c.max, 2);
    g_lines.clear();
    Pane p;
    T_NAV_vRenderSMXColorBar(&p.nvi, FALSE);
    EXPECT_EQ(lines("overlay smx bar labels "), (std::vector<std::string>{c.labels})) << c.unit;
    const S32 x = W - 1 - 127 - 10;
    EXPECT_EQ(lines("overlay smx bar "), (std::vector<std::string>{"127x13 " + std::to_string(x) + " 31",
                                                                   std::string("labels ") + c.labels}));
    // The picture drawn from its lower-left corner; the minimum's box (entry 237) at (x, 10).
    EXPECT_NE(p.at(x + 5, 31 + 6), BACKGROUND);
    EXPECT_EQ(p.at(x, 10), gCOLOR_pcolColorTable[237]);
    EXPECT_EQ(p.at(x + 127 - 3, 10), gCOLOR_pcolColorTable[237]);  // the maximum's box ends 2 pixels inside the picture
  }
  // A bottom-type bar has no labels.
  s_vU32("SACB", 2), s_vU32("SABL", 1), s_vU32("SABT", 2), s_vU32("SAVL", 0), s_vU32("SAVC", 4);
  g_lines.clear();
  Pane p;
  T_NAV_vRenderSMXColorBar(&p.nvi, FALSE);
  EXPECT_EQ(lines("overlay smx bar "), (std::vector<std::string>{"127x45 " + std::to_string(W - 1 - 137) + " 10"}));
  EXPECT_EQ(p.at(W - 1 - 137, 9), BACKGROUND);
}

// The legend is drawn over the routes, tracks and waypoints of the pane (the chart overlay draws
// it after them) and hides them whole: on a pane already inked everywhere in a route's colour,
// no pixel of the legend's box keeps that colour (the rows between the depth bar's picture and
// its labels and the columns between the two labels once let a route show through), and the
// legend stays inside its box. For the depth bar of every picture, a bottom-type bar, by view
// and north-up indicator; the labels' boxes lie inside the legend's box.
TEST_F(SmxDrawn, TheLegendHidesWhatWasDrawnUnderItsBoxWhole) {
  constexpr COLOR ROUTE = 0x07E0;
  struct Case {
    const char* name;
    U32 sacb, sac1, sabt;
    S32 view;
    bool northUp;
  } const cases[] = {
      {"depth palette 1", 1, 1, 0, 40, false},       {"depth palette 34", 1, 34, 0, 40, true},
      {"depth palette 5 (range bar)", 1, 5, 0, 41, true}, {"depth in the instrument view", 1, 2, 0, 48, false},
      {"bottom type of kind 0", 2, 3, 0, 53, true},  {"vegetation bar", 2, 1, 2, 40, true},
  };
  s_vU32("SACT", 0), s_vU32("SACH", 1), s_vU32("SABL", 1), s_vU32("SAVL", 0), s_vU32("SAVC", 4);
  H_DATABASE_bUpdateValueFloat(FCID("SACN"), 2.0f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("SACX"), 180.0f, 2);
  for (const Case& c : cases) {
    s_vU32("SACB", c.sacb), s_vU32("SAC1", c.sac1), s_vU32("SABT", c.sabt);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("SNUP"), c.northUp ? TRUE : FALSE, 2);
    Pane p;
    for (S32 y = 0; y < H; y++)
      for (S32 x = 0; x < W; x++) p.at(x, y) = ROUTE;
    const T_NAV_SMX_BAR bar = T_NAV_SMX_tColorBar(&p.nvi, FALSE);
    ASSERT_NE(bar.pIcon, nullptr) << c.name;
    T_NAV_vRenderSMXColorBar(&p.nvi, FALSE);
    const S32 bx = bar.ptBoxLowerLeft.x, by = bar.ptBoxLowerLeft.y, bw = bar.nBoxWidth, bh = bar.nBoxHeight;
    // The picture inside the box; the labels' row (18 high from its bottom) too.
    EXPECT_GE(bar.ptLowerLeft.x, bx) << c.name;
    EXPECT_LE(bar.ptLowerLeft.x + bar.pIcon->nWidth, bx + bw) << c.name;
    EXPECT_LE(bar.ptLowerLeft.y + bar.pIcon->nHeight, by + bh) << c.name;
    if (bar.bLabels) {
      EXPECT_EQ(by, bar.ptLowerLeft.y - 21) << c.name;
    }
    U32 through = 0, spilled = 0;
    for (S32 y = by; y < by + bh; y++)
      for (S32 x = bx; x < bx + bw; x++) through += p.at(x, y) == ROUTE;
    for (S32 x = bx - 1; x <= bx + bw; x++) spilled += (p.at(x, by - 1) != ROUTE) + (p.at(x, by + bh) != ROUTE);
    for (S32 y = by; y < by + bh; y++) spilled += (p.at(bx - 1, y) != ROUTE) + (p.at(bx + bw, y) != ROUTE);
    EXPECT_EQ(through, 0u) << c.name << ": box " << bx << "," << by << " " << bw << "x" << bh;
    EXPECT_EQ(spilled, 0u) << c.name;
  }
}

TEST_F(SmxDrawn, ThePredicateWantsAPaneWithTheLiveChartAndTheMainDepthLayer) {
  struct Case {
    S32 main, right;
    U32 sact, sach;
    bool will;
  } const cases[] = {{0, 0, 0, 1, false},  {15, 0, 0, 1, true},  {0, 1, 0, 1, true},
                     {15, 15, 100, 1, false}, {15, 15, 0, 0, false}, {-1, 0, 0, 1, false}};
  for (const Case& c : cases) {
    s_s32hasSoundmeshOnChartImageMain = c.main, s_s32hasSoundmeshOnChartImageRight = c.right;
    s_vU32("SACT", c.sact), s_vU32("SACH", c.sach);
    EXPECT_EQ(T_NAV_bWillRenderSMXColorBar() != FALSE, c.will) << c.main << " " << c.right << " " << c.sact;
  }
}

}  // namespace
