// The live chart drawn into a chart pane's copy: which layers each pane wants, the boundary's
// pixels and what the descriptors are given (zoom, clip centre, bottom-type centre and scale),
// the resample throttle while a menu is open, the layers' order, "CALL"/"CACD", and the "Delete"
// entry offered while the cursor rests on recorded data. The live-charting calls are doubles
// that record what they were given and fill the descriptors and rasters themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/render/t_chart_placement.h"
#include "core/service/log_me.h"
#include "core/store/h_database.h"
#include "engine/gr/gr_context.h"
#include "engine/nv/nv_math.h"
#include "nav/exchange/t_nav_newdata.h"
#include "nav/overlay/t_nav_smx.h"
#include "nav/task/t_nav.h"
#include "nav/task/t_nav_smxmenu.h"
#include "support/nav_seams_table.h"
#include "support/nav_task_doubles.h"
#include "support/test_bitmap.h"

namespace {

constexpr S32 W = 400, H = 300;
constexpr double PI = 3.14159265358979323846;

// ---- The live-charting doubles

struct Boundary {
  bool present = true;
  double left = -0.0009, bottom = -0.0009, right = 0.0009, top = 0.0009;  // about +-100 m at the equator
};
Boundary g_boundary;
bool g_resampleOk = true, g_btOk = true, g_near = false;
int g_resamples = 0, g_btUpdates = 0, g_nearAsked = 0;
std::vector<BOOLEAN> g_frequent;
SMX_OVERLAY g_seenSmx;  // the descriptor's fields at the last resample (raster not copied)
BT_OVERLAY g_seenBt;
double g_nearLat = 0, g_nearLon = 0, g_nearDiameter = 0;
U8 g_depthIndex = 5;  // what the resample writes into the whole raster
U8 g_btLevel = 16 + 8;  // entry 1

const NAV_SEAMS kSeams = [] {
  NAV_SEAMS s{};
  s.U_MAPGENERATOR_bGetSoundmeshBoundary = [](double* l, double* b, double* r, double* t) -> BOOLEAN {
    if (!g_boundary.present) return FALSE;
    *l = g_boundary.left, *b = g_boundary.bottom, *r = g_boundary.right, *t = g_boundary.top;
    return TRUE;
  };
  s.U_MAPGENERATOR_bUpdateSMXBufferResample_V2 = [](SMX_OVERLAY* o, BOOLEAN bFrequent) -> BOOLEAN {
    g_resamples++;
    g_frequent.push_back(bFrequent);
    std::memcpy(static_cast<void*>(&g_seenSmx), o, offsetof(SMX_OVERLAY, s16DepthAfterResampleV2));
    // The whole raster, the clip centre in its middle; entry 0 opaque (t = 256), entry 5 red,
    // entry 6 the transparent index.
    std::memset(o->ps32SoundmeshBuffer, g_depthIndex, static_cast<size_t>(SMX_RASTER_SIZE) * SMX_RASTER_SIZE);
    o->s32FrameMinX = 0, o->s32FrameMaxX = SMX_RASTER_SIZE - 1;
    o->s32FrameMinY = 1, o->s32FrameMaxY = SMX_RASTER_SIZE;
    o->dScrCenterPixX = o->dScrCenterPixY = SMX_RASTER_SIZE / 2.0;
    for (S32 i = 0; i < SMX_COLOR_ENTRIES; i++) o->m_SoundmeshColor[i].cColor = {0, 0, 0, 255};
    o->m_SoundmeshColor[5].cColor = {255, 0, 0, 255};
    o->s32SoundmeshActiveColorNumber = 8;
    o->s32SoundmeshTransparentColorIndex = 6;
    o->MapLabels.bValid = FALSE;
    return g_resampleOk ? TRUE : FALSE;
  };
  s.U_MAPGENERATOR_bUpdateBTBuffer = [](BT_OVERLAY* o, BOOLEAN) -> BOOLEAN {
    g_btUpdates++;
    g_seenBt = *o;
    std::memset(o->ps32BtBuffer, g_btLevel, static_cast<size_t>(BT_RASTER_SIZE) * BT_RASTER_SIZE);
    o->bValidBT = TRUE;
    for (S32 i = 0; i < SMX_COLOR_ENTRIES; i++) o->BTColor[i].cColor = {0, 0, 0, 255};
    o->BTColor[1].cColor = {0, 255, 0, 255};
    o->s32BTTransparentColorIndex = 20;
    o->u16BTTransparency = 256;
    o->m_s32RangeMin = 17;
    return g_btOk ? TRUE : FALSE;
  };
  s.U_LIVEMAPPER_bRawDataCloseToCursor = [](double lat, double lon, double diameter) -> BOOLEAN {
    g_nearAsked++;
    g_nearLat = lat, g_nearLon = lon, g_nearDiameter = diameter;
    return g_near ? TRUE : FALSE;
  };
  return s;
}();

std::vector<std::string> g_deletes;
const NAV_SEAMS kMenuSeams = [] {
  NAV_SEAMS s{};
  s.U_LIVEMAPPER_vDeleteDataAndRefresh = [](double lat, double lon, double diameter) {
    char text[96];
    std::snprintf(text, sizeof text, "%.5f %.5f %.1f", lat, lon, diameter);
    g_deletes.push_back(text);
  };
  return s;
}();

// ---- Settings, the pane and the items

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

struct Pane {
  std::vector<U32> store = std::vector<U32>(W * H / 2 + 1);
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  explicit Pane(double dAngle = 0.0) {
    TEST_vBitmapOver(&bmp, &store, W, H);
    nvi.pBitmap = &bmp;
    gr_InitGC(&nvi.GrContext, PIXELDIM{W, H}, bmp.pBuffer);
    gr_SetClipArea(&nvi.GrContext, 0, 0, W, H);
    nvi.CenterOffset = POINT{W / 2, H / 2};
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, dAngle * 180.0 / PI);
    nvi.RotContext.AngleRad = dAngle;
    nvi.nPixelsPerMMM = 1 << 20;  // a pixel a metre
    nvi.nChartScale = 12;
  }
  COLOR at(S32 x, S32 y) { return reinterpret_cast<COLOR*>(store.data())[(H - 1 - y) * W + x]; }
  void render(BOOLEAN bLeft = TRUE, S32 cx = 0, S32 cy = 0) { T_NAV_vRenderSMX(&nvi, &bmp, cx, cy, 0, 0, W, H, bLeft); }
};

// -1 absent, else 0/1.
int s_item(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) ? (b ? 1 : 0) : -1;
}

class SmxRender : public ::testing::Test {
 protected:
  void SetUp() override {
    NAV_TASK_DOUBLES_vFresh(3);
    TEST_NAV_vAddSeams(kSeams);
    TEST_NAV_vAddSeams(kMenuSeams);
    T_NAV_SMX_vReset();
    g_boundary = Boundary{};
    g_resampleOk = g_btOk = true;
    g_near = false;
    g_resamples = g_btUpdates = g_nearAsked = 0;
    g_frequent.clear();
    g_deletes.clear();
    g_depthIndex = 5;
    g_btLevel = 16 + 8;
    s_vU32("SACT", 0);  // transparency 0: opacity 100
    s_vU32("SART", 0);
    s_vU32("SACH", 1);
    s_vU32("SARO", 1);
    s_vU32("CMNU", 0);
    s_s32hasSoundmeshOnChartImageMain = s_s32hasSoundmeshOnChartImageRight = 0;
    NAV_TASK_DOUBLES_vWatchMenus();
    NAV_TASK_DOUBLES_Menus();
  }
  void TearDown() override {
    TEST_NAV_vDropSeams(kSeams);
    TEST_NAV_vDropSeams(kMenuSeams);
    T_NAV_SMX_vReset();
  }
};

// ---- Pane selection

TEST_F(SmxRender, EachPaneWantsTheLayersOfItsOwnSettings) {
  struct Case {
    const char* name;
    bool left;
    U32 sact, sach, sart, saro;  // transparencies and visibilities
    U32 sabl, sabr, sabt, sahl, savl, sarh, sarv;
    bool depth, bottom;
  } const cases[] = {
      {"main depth only", true, 0, 1, 100, 0, 0, 0, 1, 0, 0, 0, 0, true, false},
      {"main depth fully transparent", true, 100, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, false, false},
      {"main depth hidden", true, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, false, false},
      {"main hardness", true, 100, 0, 0, 1, 1, 0, 1, 0, 100, 100, 100, false, true},
      {"main hardness transparent, vegetation not", true, 100, 0, 0, 1, 1, 0, 1, 100, 0, 0, 0, false, false},
      {"main vegetation", true, 100, 0, 0, 1, 1, 0, 2, 100, 0, 100, 100, false, true},
      {"main vegetation transparent", true, 100, 0, 0, 1, 1, 0, 2, 0, 100, 0, 0, false, false},
      {"main other kind always", true, 100, 0, 0, 1, 1, 0, 3, 100, 100, 100, 100, false, true},
      {"right by its own settings", false, 0, 1, 100, 1, 1, 0, 1, 0, 0, 0, 0, false, false},
      {"right depth", false, 100, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, true, false},
      {"right hardness by its own opacity", false, 100, 0, 100, 0, 0, 1, 1, 100, 100, 0, 100, false, true},
      {"right vegetation transparent", false, 100, 0, 100, 0, 0, 1, 2, 0, 0, 0, 100, false, false},
      {"right both", false, 100, 0, 0, 1, 0, 1, 2, 100, 100, 100, 0, true, true},
  };
  for (const Case& c : cases) {
    s_vU32("SACT", c.sact), s_vU32("SACH", c.sach), s_vU32("SART", c.sart), s_vU32("SARO", c.saro);
    s_vU32("SABL", c.sabl), s_vU32("SABR", c.sabr), s_vU32("SABT", c.sabt);
    s_vU32("SAHL", c.sahl), s_vU32("SAVL", c.savl), s_vU32("SARH", c.sarh), s_vU32("SARV", c.sarv);
    const T_NAV_SMX_PANE pane = T_NAV_SMX_tPane(c.left ? TRUE : FALSE);
    EXPECT_EQ(T_NAV_SMX_bDepthWanted(pane) != FALSE, c.depth) << c.name;
    EXPECT_EQ(T_NAV_SMX_bBottomWanted(pane) != FALSE, c.bottom) << c.name;
    H_DATABASE_bUpdateValueBoolean(FCID("CALL"), TRUE, 2);
    H_DATABASE_bUpdateValueBoolean(FCID("CACD"), TRUE, 2);
    g_resamples = g_btUpdates = 0;
    Pane p;
    p.render(c.left ? TRUE : FALSE);
    EXPECT_EQ(g_resamples, c.depth ? 1 : 0) << c.name;
    EXPECT_EQ(g_btUpdates, c.bottom ? 1 : 0) << c.name;
    // Nothing wanted: no item written; else the pane's own item FALSE, the other left.
    EXPECT_EQ(s_item("CALL"), c.left && (c.depth || c.bottom) ? 0 : 1) << c.name;
    EXPECT_EQ(s_item("CACD"), !c.left && (c.depth || c.bottom) ? 0 : 1) << c.name;
  }
}

TEST_F(SmxRender, ANullBitmapIsLoggedAndNothingElseHappens) {
  FILE* log = std::tmpfile();
  ASSERT_NE(log, nullptr);
  LOG_vSetOutput(log);
  Pane p;
  H_DATABASE_bUpdateValueBoolean(FCID("CALL"), TRUE, 2);
  T_NAV_vRenderSMX(&p.nvi, nullptr, 0, 0, 0, 0, W, H, TRUE);
  LOG_vSetOutput(nullptr);
  std::rewind(log);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), log));
  std::fclose(log);
  EXPECT_NE(text.find("T_NAV_vRenderSMX: SMX will fail because pBitmap is NULL"), std::string::npos) << text;
  EXPECT_EQ(g_resamples, 0);
  EXPECT_EQ(s_item("CALL"), 1);
}

// ---- Geometry

TEST_F(SmxRender, OffsetsBecomePixelsWithTheDateLineAndRounding) {
  struct Case {
    S64 offset;
    S32 ppm, half;
    S64 east, north;
  } const cases[] = {
      // (8 x 65,536 + 2^19) >> 20 = 1: a half pixel rounds up; 7 gives 0; -8 gives 0.
      {8, 65536, 0, 1, 1},
      {7, 65536, 0, 0, 0},
      {-8, 65536, 0, 0, 0},
      // 3,000,000 x 65,536 passes 32 bits: 187,500 + the half width 200.
      {3000000, 65536, 200, 187700, 187700},
      // Above 65,536: offset x 16 and 196,623 / 16 = 12,288 first: 187,500, not 187,514.
      {1000000, 196623, 0, 187500, 187500},
      // Past the date line east: 20,038,301 - 40,076,600 = -20,038,299 m; the north offset is not wrapped.
      {20038301, 1 << 10, 0, (-20038299LL * 1024 + 0x80000) >> 20, (20038301LL * 1024 + 0x80000) >> 20},
      {-20038301, 1 << 10, 10, ((20038299LL * 1024 + 0x80000) >> 20) + 10, ((-20038301LL * 1024 + 0x80000) >> 20) + 10},
      {20038300, 1 << 10, 0, (20038300LL * 1024 + 0x80000) >> 20, (20038300LL * 1024 + 0x80000) >> 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_NAV_SMX_s64EastPixel(c.offset, c.ppm, c.half), c.east) << c.offset << " " << c.ppm;
    EXPECT_EQ(T_NAV_SMX_s64NorthPixel(c.offset, c.ppm, c.half), c.north) << c.offset << " " << c.ppm;
  }
}

TEST_F(SmxRender, ARotatedPaneGivesTheDescriptorsTheirZoomCentreAndScale) {
  s_vU32("SABL", 1), s_vU32("SABT", 1), s_vU32("SAHL", 20);  // hardness opacity 80
  s_vU32("SAC1", 9);
  Pane p(PI / 2);
  // The right half of a 400 x 300 screen: (200 - 200 + 100, 0 - 150 + 150) = (100, 0) from the
  // screen centre, turned a quarter: (0, -100); -100 + 0.5 truncates to -99.
  const S32 cx = 50, cy = 30;  // metres east and north of the boundary's middle
  T_NAV_vRenderSMX(&p.nvi, &p.bmp, cx, cy, 200, 0, 200, 300, TRUE);
  ASSERT_EQ(g_resamples, 1);
  ASSERT_EQ(g_btUpdates, 1);
  POINT bl{}, tr{};
  const POSITION a{g_boundary.bottom, g_boundary.left}, b{g_boundary.top, g_boundary.right};
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&a, &bl)));
  ASSERT_FALSE(ENG_bIsError(nv_DegrToMeter(&b, &tr)));
  const S64 lx = bl.x - cx + 200, rx = tr.x - cx + 200, by = bl.y - cy + 150, ty = tr.y - cy + 150;
  EXPECT_DOUBLE_EQ(g_seenSmx.dScale, 1024.0 / static_cast<double>(rx - lx));
  EXPECT_DOUBLE_EQ(g_seenSmx.dScale2, g_seenSmx.dScale);
  EXPECT_DOUBLE_EQ(g_seenBt.dScale, g_seenSmx.dScale);
  POSITION centre{};
  const POINT centreMM{cx + 0, cy - 99};
  ASSERT_FALSE(ENG_bIsError(nv_MeterToDegr(&centreMM, &centre)));
  EXPECT_DOUBLE_EQ(g_seenSmx.dChartCenterLat, centre.lat);
  EXPECT_DOUBLE_EQ(g_seenSmx.dChartCenterLong, centre.lon);
  EXPECT_DOUBLE_EQ(g_seenSmx.dChartRot, PI / 2);
  EXPECT_EQ(g_seenSmx.s32ScreenW, 200);
  EXPECT_EQ(g_seenSmx.s32ScreenH, 300);
  // The clip centre at pixel (0 + 200, -99 + 150) of the bitmap.
  EXPECT_DOUBLE_EQ(g_seenBt.dScrCenterPixX, (200.0 - lx) * 1023.0 / static_cast<double>(rx - lx));
  EXPECT_DOUBLE_EQ(g_seenBt.dScrCenterPixY, (51.0 - by) * 1023.0 / static_cast<double>(ty - by));
  EXPECT_DOUBLE_EQ(g_seenBt.dPixRelScale, 1023.0 / static_cast<double>(ty - by));
  // The settings copied across.
  EXPECT_EQ(g_seenSmx.m_s32SMXColorPalette, 9);
  EXPECT_DOUBLE_EQ(g_seenSmx.m_dTransparency, 1.0);
  EXPECT_EQ(g_seenBt.s32BtType, 1);
  EXPECT_DOUBLE_EQ(g_seenBt.m_dBTBHTransparency, 0.8);
  EXPECT_EQ(T_NAV_SMX_s32BTDisplayMinRange(), 17);
  EXPECT_EQ(s_s32hasSoundmeshOnChartImageMain, 15);
}

TEST_F(SmxRender, BoundariesOffTheBitmapInvertedOrMissing) {
  // About 300 m east of the centre: both corners beyond the right margin (x >= 400 - 49).
  struct Case {
    const char* name;
    Boundary b;
    bool calledItem;  // "CALL" written FALSE
  } const cases[] = {
      {"east", {true, 0.0016, -0.0009, 0.0030, 0.0009}, false},
      {"west", {true, -0.0030, -0.0009, -0.0017, 0.0009}, false},
      {"north", {true, -0.0009, 0.0013, 0.0009, 0.0020}, false},
      {"south", {true, -0.0009, -0.0020, 0.0009, -0.0013}, false},
      {"inverted", {true, 0.0009, -0.0009, -0.0009, 0.0009}, false},
      {"upside down", {true, -0.0009, 0.0009, 0.0009, -0.0009}, false},
      {"none", {false}, true},
  };
  for (const Case& c : cases) {
    g_boundary = c.b;
    g_resamples = 0;
    s_s32hasSoundmeshOnChartImageMain = 7;
    H_DATABASE_bUpdateValueBoolean(FCID("CALL"), TRUE, 2);
    Pane p;
    p.render();
    EXPECT_EQ(g_resamples, 0) << c.name;
    EXPECT_EQ(s_s32hasSoundmeshOnChartImageMain, 7) << c.name;
    EXPECT_EQ(s_item("CALL"), c.calledItem ? 0 : 1) << c.name;
    EXPECT_EQ(p.at(W / 2, H / 2), 0) << c.name;
  }
  // Partly on the bitmap (one corner inside the margin): drawn.
  g_boundary = Boundary{true, 0.0010, -0.0009, 0.0030, 0.0009};
  Pane p;
  p.render();
  EXPECT_EQ(g_resamples, 1);
}

// ---- Throttle

TEST_F(SmxRender, WhileAMenuIsOpenTheResampleIsFrequentTwoFramesInThree) {
  Pane p;
  p.render();  // takes the settings' change flag of the set-up
  s_vU32("CMNU", 5);
  T_NAV_NEWDATA_bTakeSettingUpdated();
  g_frequent.clear();
  for (int i = 0; i < 4; i++) p.render();
  EXPECT_EQ(g_frequent, (std::vector<BOOLEAN>{TRUE, TRUE, FALSE, TRUE}));
  // A changed setting: the next frame resamples in full, the one after is frequent again.
  T_NAV_NEWDATA_vSettingUpdated();
  g_frequent.clear();
  p.render();
  p.render();
  EXPECT_EQ(g_frequent, (std::vector<BOOLEAN>{FALSE, FALSE}));  // frames 5 and 6: changed, multiple of 3
  // Menu closed: never frequent, and the count starts again.
  s_vU32("CMNU", 0);
  T_NAV_NEWDATA_bTakeSettingUpdated();
  g_frequent.clear();
  p.render();
  s_vU32("CMNU", 5);
  T_NAV_NEWDATA_bTakeSettingUpdated();
  for (int i = 0; i < 3; i++) p.render();
  EXPECT_EQ(g_frequent, (std::vector<BOOLEAN>{FALSE, TRUE, TRUE, FALSE}));
}

// ---- Drawing

TEST_F(SmxRender, DepthShadingOrdersTheLayersAndNothingIsDrawnWhenAResampleFails) {
  s_vU32("SABL", 1), s_vU32("SABT", 1), s_vU32("SAHL", 0);
  const COLOR red = 0xF800, green = 0x07E0;
  struct Case {
    U32 sacd;
    bool depthOk, btOk;
    COLOR centre;
  } const cases[] = {
      {0, true, true, red},     // bottom type first, depth over it
      {1, true, true, green},   // depth first, bottom type over it
      {0, false, true, green},  // no depth surface
      {1, true, false, red},
      {0, false, false, 0},
  };
  for (const Case& c : cases) {
    s_vU32("SACD", c.sacd);
    g_resampleOk = c.depthOk, g_btOk = c.btOk;
    Pane p;
    p.render();
    EXPECT_EQ(p.at(W / 2, H / 2), c.centre) << c.sacd << c.depthOk << c.btOk;
    EXPECT_EQ(s_s32hasSoundmeshOnChartImageMain, 15);
  }
  // The transparent index leaves the chart as it was.
  s_vU32("SABL", 0);
  g_depthIndex = 6;
  Pane p;
  p.render();
  EXPECT_EQ(p.at(W / 2, H / 2), 0);
  EXPECT_EQ(g_resamples, 6);
}

// ---- The "Delete" entry

TEST_F(SmxRender, DeleteIsOfferedOnceWhileTheCursorRestsOnRecordedData) {
  g_navTask.menuDetail = true;
  H_DATABASE_bUpdateValueFloat(FCID("ICTD"), 0.0004f, 2);
  H_DATABASE_bUpdateValueFloat(FCID("ICND"), -0.0003f, 2);
  Pane p;
  p.nvi.nPixelsPerMMM = 1 << 22;  // 4 px a metre: 1,024 pixels are well under 1,000 m
  double ground = 0, diameter = 0;
  ASSERT_TRUE(T_NAV_SMX_bDeleteNeighbourhood(12, 0, 1 << 22, &ground, &diameter));
  ASSERT_LT(ground, 1000);
  // Cursor off: nothing registered, nothing removed, nothing asked.
  p.render();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  EXPECT_EQ(g_nearAsked, 0);
  // Cursor on, no data near: nothing to remove.
  p.nvi.bCursorActive = TRUE;
  p.render();
  EXPECT_EQ(g_nearAsked, 1);
  EXPECT_NEAR(g_nearLat, 0.0004, 1e-7);
  EXPECT_NEAR(g_nearLon, -0.0003, 1e-7);
  EXPECT_DOUBLE_EQ(g_nearDiameter, diameter);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  // Data near: registered once, under "Soundmesh" and in its floating menu.
  g_near = true;
  p.render();
  std::vector<std::string> menus = NAV_TASK_DOUBLES_Menus();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0].rfind("menu+ Soundmesh/Delete", 0), 0u) << menus[0];
  EXPECT_EQ(menus[1].rfind("float+ Soundmesh/Delete", 0), 0u) << menus[1];
  EXPECT_TRUE(T_NAV_SMX_bDeleteRegistered());
  // The other pane of a chart + chart view, without the cursor, leaves the offer alone.
  Pane right;
  right.render(FALSE);
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  EXPECT_TRUE(T_NAV_SMX_bDeleteRegistered());
  // Later frames only refresh the remembered area.
  H_DATABASE_bUpdateValueFloat(FCID("ICTD"), 0.0005f, 2);
  p.render();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  T_NAV_vDeleteSMXData();
  ASSERT_EQ(g_deletes.size(), 1u);
  char expected[96];
  std::snprintf(expected, sizeof expected, "%.5f %.5f %.1f", static_cast<double>(0.0005f),
                static_cast<double>(-0.0003f), diameter);
  EXPECT_EQ(g_deletes[0], expected);
  // Zoomed out to 1,000 m or more per 1,024 pixels: left as they are, nothing asked.
  p.nvi.nPixelsPerMMM = 1 << 19;
  g_nearAsked = 0;
  g_near = false;
  p.render();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  EXPECT_EQ(g_nearAsked, 0);
  EXPECT_TRUE(T_NAV_SMX_bDeleteRegistered());
  // A chart scale outside the scale-bar table offers nothing and changes nothing.
  p.nvi.nPixelsPerMMM = 1 << 22;
  p.nvi.nChartScale = 7;
  p.render();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  EXPECT_EQ(g_nearAsked, 0);
  // The data gone: removed once.
  p.nvi.nChartScale = 12;
  p.render();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"menu- Delete", "float- Soundmesh/Delete"}));
  p.render();
  EXPECT_TRUE(NAV_TASK_DOUBLES_Menus().empty());
  // Registered again, then the cursor leaves: removed.
  g_near = true;
  p.render();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus().size(), 2u);
  p.nvi.bCursorActive = FALSE;
  p.render();
  EXPECT_EQ(NAV_TASK_DOUBLES_Menus(), (std::vector<std::string>{"menu- Delete", "float- Soundmesh/Delete"}));
  EXPECT_FALSE(T_NAV_SMX_bDeleteRegistered());
}

}  // namespace
