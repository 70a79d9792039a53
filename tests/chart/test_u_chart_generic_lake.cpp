// The lake-chart render with the fake lake-chart library: which depth settings it hands over,
// how it turns and scales, when it draws nothing, and the conversion of the index image.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/util/u_convert.h"
#include "chart/sources/u_chart_generic.h"
#include "chart/sources/u_chart_generic_lake.h"
#include "chart/task/t_chart.h"
#include "core/store/h_database.h"
#include "engine/nv/nv_math.h"
#include "support/chart_cards.h"
#include "support/chart_seams_table.h"
#include "support/chart_source_fakes.h"
#include "support/test_bitmap.h"

namespace {

void SetS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
}
void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetBool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void SetFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// How often a render asked whether mail waits in the chart task's mailbox: the first question
// of a render checkpoint with no stop pending.
int g_mailboxLooks = 0;
ERC MailboxLooks(SEMA sema) {
  if (sema == SEMA_MBOX_CHART) g_mailboxLooks++;
  return 0;
}

struct Pane {
  std::vector<U32> store;
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  Pane(S32 w = 1350, S32 h = 768) : store(static_cast<size_t>(w) * h / 2 + 1) {
    TEST_vBitmapOver(&bmp, &store, w, h);
    for (U32& v : store) v = 0x12341234u;  // a colour the render never writes
    nvi.pBitmap = &bmp;
    nvi.nPixelsPerMMM = 32768;
    nvi.ptCenterMM = POINT{0, 0};
    nvi.ptOffsetCenterMM = POINT{0, 0};
  }
  // Buffer row r from the top, column x.
  COLOR row(S32 r, S32 x) const {
    return reinterpret_cast<const COLOR*>(store.data())[static_cast<size_t>(r) * bmp.__u32PixelWidthOfBuffer + x];
  }
  bool untouched() const {
    for (U32 v : store)
      if (v != 0x12341234u) return false;
    return true;
  }
};

class LakeRender : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vChartSetupStart();
    fakes_ = &TEST_vInstallChartSourceFakes();
    TEST_CHART_Seams().L_SEMA_GetWaitingTaskID = MailboxLooks;
    TEST_CHART_vApplySeams();
    s_bAbortDetailedRender.store(false);
    U_CONVERT_vInitialiseConversionUtility();
    card_ = TEST_ChartCardInsert(0, "lake");
    ASSERT_TRUE(TEST_ChartCardMakeFolder(card_, "Shoalcft"));
    TEST_vChartLayerList({{"0AA", "2D", "/mnt/mmc0", 4, 0}, {"1AA", "ZR3", "/mnt/mmc1", 4, 1}});
    U_CHART_GENERIC_vChartCardOpen(0, 1350, 768);
    ASSERT_TRUE(U_CHART_GENERIC_bIsChartShoalcraft());
  }
  void TearDown() override {
    s_bAbortDetailedRender.store(false);
    TEST_vChartSetupEnd();
  }
  // Renders a fresh pane and returns the result.
  U32 render(BOOLEAN bRight = FALSE) {
    pane_ = std::make_unique<Pane>();
    return U_CHART_GENERIC_vRenderChart_Shoalcraft(&pane_->nvi, bRight);
  }
  TEST_CHART_SOURCE_FAKES* fakes_ = nullptr;
  std::string card_;
  std::unique_ptr<Pane> pane_;
};

TEST_F(LakeRender, TheBaseOrTheOverlaySettingsGoToTheLibrary) {
  // Base, overlay (left or main pane) and right-pane overlay settings, each set apart.
  SetS32("SCDC", 2);
  SetBool("SCCL", FALSE);
  SetFloat("SCHD", 3.0f);
  SetFloat("SCHR", 1.5f);
  SetFloat("SCHZ", 2.6f);
  SetS32("SCOC", 3);
  SetBool("SCOL", TRUE);
  SetFloat("SCOD", 5.0f);
  SetFloat("SCOQ", 0.25f);
  SetFloat("SCOZ", 1.0f);
  SetS32("SCRC", 1);
  SetBool("SCRL", FALSE);
  SetFloat("SCRD", 7.0f);
  SetFloat("SCRQ", 0.5f);
  SetFloat("SCRZ", 0.0f);
  SetFloat("SCLO", -0.5f);
  struct Case {
    const char* what;
    S32 clmo;
    BOOLEAN bRight;
    int colours, contours, highlight, range, safety;
    int show;
  };
  const Case cases[] = {
      {"no overlay: base", -1, FALSE, 2, 0, 12, 6, 10, 1},
      {"no overlay, right pane: base", -1, TRUE, 2, 0, 12, 6, 10, 1},
      {"the open folder is the overlay", 0, FALSE, 3, 1, 20, 1, 4, 1},
      {"the open folder is the right pane's overlay", 0, TRUE, 1, 0, 28, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SetS32("CLMO", c.clmo);
    ASSERT_EQ(render(c.bRight), 0x80000000u) << c.what;
    const ClRenderChartParams& p = fakes_->lastParams;
    EXPECT_EQ(p.iWantDepthColors, c.colours) << c.what;
    EXPECT_EQ(p.iWantContourLines, c.contours) << c.what;
    EXPECT_EQ(p.iHighlightDepth, c.highlight) << c.what;
    EXPECT_EQ(p.iHighlightDepthRange, c.range) << c.what;
    EXPECT_EQ(p.iSafetyDepth, c.safety) << c.what;
    EXPECT_EQ(p.bShowSafetyDepths, c.show) << c.what;
    EXPECT_EQ(p.iLakeLevelOffset, -2) << c.what;  // -0.5 m in quarter metres, whichever layer
    EXPECT_EQ(p.iHighLightSFLakes, 0) << c.what;
    EXPECT_EQ(p.iSeamless, 0) << c.what;
  }
}

TEST_F(LakeRender, MissingSettingsTakeTheirDefaults) {
  ASSERT_EQ(render(), 0x80000000u);
  const ClRenderChartParams& p = fakes_->lastParams;
  EXPECT_EQ(p.iWantDepthColors, 4);
  EXPECT_EQ(p.iWantContourLines, 1);
  EXPECT_EQ(p.iHighlightDepth, 0);
  EXPECT_EQ(p.iHighlightDepthRange, 0);
  EXPECT_EQ(p.iSafetyDepth, 0);
  EXPECT_EQ(p.bShowSafetyDepths, 0);
  EXPECT_EQ(p.iLakeLevelOffset, 0);
}

TEST_F(LakeRender, DepthsInQuarterMetresOnAMetricCardAndFeetOtherwise) {
  struct Case {
    bool bMetric;
    float metres;
    int expected;
  };
  // 2.6 m = 8.530 ft; 0.3 m = 0.984 ft; 1.2192 m = 4.0 ft; -2.6 m truncates towards zero.
  const Case cases[] = {{true, 2.6f, 10},  {false, 2.6f, 9},   {true, 0.3f, 1},    {false, 0.3f, 1},
                        {true, 0.2f, 0},   {false, 0.15f, 0},  {true, -2.6f, -10}, {false, -2.6f, -9},
                        {false, 1.2192f, 4}, {true, 1e12f, 2147483647}};
  for (const Case& c : cases) {
    fakes_->bMetric = c.bMetric;
    SetFloat("SCHZ", c.metres);
    ASSERT_EQ(render(), 0x80000000u);
    EXPECT_EQ(fakes_->lastParams.iSafetyDepth, c.expected) << c.metres << (c.bMetric ? " m" : " ft");
    EXPECT_EQ(fakes_->lastParams.bShowSafetyDepths, c.expected != 0 ? 1 : 0) << c.metres;
  }
}

TEST_F(LakeRender, NorthUpUnlessTheChartTurns) {
  struct Case {
    S32 rotation;
    U32 orientation;
    int northUp;
  };
  const Case cases[] = {{0, 0, 1}, {0, 2, 0}, {0, 1, 1}, {90, 0, 0}, {-45, 1, 0}};
  for (const Case& c : cases) {
    SetU32("SCOR", c.orientation);
    pane_ = std::make_unique<Pane>();
    pane_->nvi.nChartRotation = c.rotation;
    ASSERT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&pane_->nvi, FALSE), 0x80000000u);
    EXPECT_EQ(fakes_->lastParams.bIsNorthUp, c.northUp) << c.rotation << " " << c.orientation;
    EXPECT_EQ(fakes_->lastParams.iHeadingRotation, c.rotation);
  }
}

TEST_F(LakeRender, PositionFromTheOffsetCentreScaleFromTheCentre) {
  POSITION at{45.5, -73.5};
  POINT offset{};
  ASSERT_EQ(nv_DegrToMeter(&at, &offset), 0x80000000u);
  pane_ = std::make_unique<Pane>();
  pane_->nvi.ptOffsetCenterMM = offset;
  pane_->nvi.ptCenterMM = POINT{offset.x + 5000, 0};  // the equator's scaling, 1019 metres per km
  pane_->nvi.nPixelsPerMMM = 32768;
  ASSERT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&pane_->nvi, FALSE), 0x80000000u);
  EXPECT_NEAR(fakes_->lastParams.dblLatitude, 45.5, 1e-5);
  EXPECT_NEAR(fakes_->lastParams.dblLongitude, -73.5, 1e-5);
  // 1024 / 1019 x 1,048,576 / 32,768 = 32768 / 1019.
  EXPECT_NEAR(fakes_->lastParams.dblScale, 32.157016683, 1e-8);
}

TEST_F(LakeRender, AnOverlayWhoseFolderIsGoneDrawsNothing) {
  struct Case {
    const char* what;
    S32 clmo;
    bool bListLoaded;
  };
  const Case cases[] = {
      {"card of the overlay not there", 1, true},
      {"no such record", 2, true},
      {"layer list not loaded", 0, false},
  };
  for (const Case& c : cases) {
    SetS32("CLMO", c.clmo);
    TEST_vChartLayerListLoaded(c.bListLoaded);
    const int before = fakes_->renders;
    EXPECT_EQ(render(), 0x8100u) << c.what;
    EXPECT_EQ(fakes_->renders, before) << c.what;
    EXPECT_TRUE(pane_->untouched()) << c.what;
  }
  // The folder of the open layer removed from the card.
  TEST_vChartLayerListLoaded(true);
  SetS32("CLMO", 0);
  TEST_ChartCardRemove(0);
  EXPECT_EQ(render(), 0x8100u);
  EXPECT_TRUE(pane_->untouched());
}

TEST_F(LakeRender, AStoppedOrFailedRenderDrawsNothing) {
  struct Case {
    ClError answer;
    bool bAbort;
    int checkpoints;
  };
  // 13 answered by the library, the abort callback asked by the fake's render (a stop asked for
  // by the chart task), another error. A checkpoint either takes the pending stop (the stop is
  // gone afterwards) or, with none pending, looks at the task's mailbox.
  const Case cases[] = {{13, false, 1}, {0, true, 1}, {4, false, 0}, {12, false, 0}};
  for (const Case& c : cases) {
    fakes_->renderAnswer = c.answer;
    s_bAbortDetailedRender.store(c.bAbort);
    g_mailboxLooks = 0;
    EXPECT_EQ(render(), 0x8100u) << c.answer;
    const int stopsTaken = c.bAbort && !s_bAbortDetailedRender.load() ? 1 : 0;
    EXPECT_EQ(stopsTaken + g_mailboxLooks, c.checkpoints) << c.answer;
    EXPECT_TRUE(pane_->untouched()) << c.answer;
    s_bAbortDetailedRender.store(false);
  }
  s_bAbortDetailedRender.store(true);
  EXPECT_EQ(U_CHART_GENERIC_bAbortCallBack_Shoalcraft(), TRUE);
  s_bAbortDetailedRender.store(false);
  EXPECT_EQ(U_CHART_GENERIC_bAbortCallBack_Shoalcraft(), FALSE);
}

TEST_F(LakeRender, TheIndexImageArrivesTopRowFirstThroughThePalette) {
  ASSERT_EQ(render(), 0x80000000u);
  // The fake's checkerboard of 8-pixel squares, indices 0 and 255 of a grey palette.
  for (S32 r : {0, 7, 8, 100, 767}) {
    for (S32 x : {0, 7, 8, 15, 16, 1349}) {
      const bool bWhite = ((x / 8 + r / 8) & 1) != 0;
      EXPECT_EQ(pane_->row(r, x), bWhite ? 0xFFFF : 0x0000) << r << "," << x;
    }
  }
  // Buffer row 0 is logical row pixels_high_full_screen - 1: the image's last row is the top.
  EXPECT_EQ(pane_->bmp.pixels_high_full_screen, 768);
  // The chart-source dispatch that the detailed render calls draws the same.
  Pane through;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart(&through.nvi, FALSE), 0x80000000u);
  EXPECT_EQ(through.store, pane_->store);
}

TEST(LakePalette, EveryIndexBecomesRgb565) {
  struct Case {
    ClColor c;
    COLOR expected;
  };
  const Case cases[] = {{{255, 255, 255}, 0xFFFF}, {{0, 0, 0}, 0x0000},     {{0xF8, 0, 0}, 0xF800},
                        {{0, 0xFC, 0}, 0x07E0},    {{0, 0, 0xF8}, 0x001F},  {{0x12, 0x34, 0x56}, 0x11AA},
                        {{0x07, 0x03, 0x07}, 0x0000}};
  for (const Case& c : cases) {
    EXPECT_EQ(U_CHART_GENERIC_colorOfPalette(c.c), c.expected) << int(c.c.ucRed) << "," << int(c.c.ucGreen) << ","
                                                               << int(c.c.ucBlue);
  }
  // A whole image through a palette with a black entry among colours: row order and columns.
  ClPalette palette{};
  palette.nColorCount = 256;
  for (int i = 0; i < 256; i++) palette.colors[i] = ClColor{static_cast<U8>(i), static_cast<U8>(255 - i), 0x80};
  palette.colors[7] = ClColor{0, 0, 0};
  std::vector<U8> index = {255, 7, 7, 7, 3, 3,   // row 0, the bottom row
                           7, 7, 200, 1, 7, 0};  // row 1, the top row
  ClBitmap image{6, 2, index.data()};
  std::vector<U32> store(16);
  BITMAP bmp{};
  TEST_vBitmapOver(&bmp, &store, 8, 4);
  for (U32& v : store) v = 0xAAAAAAAAu;
  U_CHART_GENERIC_vIndexToRgb565(&image, &palette, &bmp);
  const COLOR* px = reinterpret_cast<const COLOR*>(store.data());
  auto rgb = [](U8 r, U8 g, U8 b) { return static_cast<COLOR>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3); };
  const COLOR expected0[6] = {0, 0, rgb(200, 55, 0x80), rgb(1, 254, 0x80), 0, rgb(0, 255, 0x80)};
  const COLOR expected1[6] = {rgb(255, 0, 0x80), 0, 0, 0, rgb(3, 252, 0x80), rgb(3, 252, 0x80)};
  for (int x = 0; x < 6; x++) {
    EXPECT_EQ(px[x], expected0[x]) << x;
    EXPECT_EQ(px[bmp.__u32PixelWidthOfBuffer + x], expected1[x]) << x;
  }
  EXPECT_EQ(px[6], 0xAAAA);  // beyond the image's width
  EXPECT_EQ(px[2 * bmp.__u32PixelWidthOfBuffer], 0xAAAA);  // below its height
}

TEST_F(LakeRender, WithoutAnInstanceNothingIsDrawnAndAWiderPaneIsRefused) {
  Pane wide(1400, 768);
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&wide.nvi, FALSE), 0x8100u);
  EXPECT_TRUE(wide.untouched());
  U_CHART_GENERIC_vChartCardClose();
  const int before = fakes_->renders;
  EXPECT_EQ(render(), 0x80000000u);
  EXPECT_EQ(fakes_->renders, before);
  EXPECT_TRUE(pane_->untouched());
}

}  // namespace
