// Label drawing of the vector base map: the line clipper and the two label drawers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/sources/u_chart_labels.h"
#include "core/store/h_database.h"
#include "gfx/text/g_string.h"
#include "gfx/text/g_truetype.h"
#include "support/service_fixture.h"
#include "support/test_bitmap.h"

namespace {

struct Canvas {
  std::vector<U32> store;
  BITMAP bmp{};
  NAV_VIEW_INFO nvi{};
  Canvas(S32 w, S32 h) : store(static_cast<size_t>(w) * h / 2 + 1) {
    TEST_vBitmapOver(&bmp, &store, w, h);
    nvi.pBitmap = &bmp;
  }
  COLOR at(S32 x, S32 y) const {
    return reinterpret_cast<const COLOR*>(store.data())[x + static_cast<size_t>(bmp.__u32PixelWidthOfBuffer) *
                                                                 (bmp.pixels_high_full_screen - 1 - y)];
  }
  size_t inked() const {
    size_t n = 0;
    for (S32 y = 0; y < bmp.pixels_high; y++)
      for (S32 x = 0; x < bmp.pixels_wide; x++) n += at(x, y) != 0;
    return n;
  }
  // The rightmost inked column, -1 for none.
  S32 right() const {
    S32 r = -1;
    for (S32 y = 0; y < bmp.pixels_high; y++)
      for (S32 x = 0; x < bmp.pixels_wide; x++)
        if (at(x, y) != 0 && x > r) r = x;
    return r;
  }
  bool operator==(const Canvas& o) const { return store == o.store; }
};

RavickTextStyle Style(RavickTextJustificationType j = RavickTextJustificationType_Left, S8 h = 0, S8 v = 0) {
  RavickTextStyle s{};
  s.textColor = 0xFFFF;
  s.textJustification = j;
  s.horizontalOffset = h;
  s.verticalOffset = v;
  return s;
}

RavickTarvelTextStyle Font(void) { return RavickTarvelTextStyle{&myriad_pro_fonts[1][17], 23}; }

class Labels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TEST_vServiceInit();
    H_DATABASE_vInit();
    ASSERT_EQ(G_TRUETYPE_bInit(), TRUE);
  }
  void SetUp() override { G_TRUETYPE_vSetASCIIMode(TRUE); }
  void TearDown() override { G_TRUETYPE_vSetASCIIMode(FALSE); }
};

TEST(ClipLine, CohenSutherlandWithAtMostTwoSteps) {
  struct Case {
    const char* what;
    S32 in[4];
    S32 result;
    S32 out[4];
  };
  // The box is 0..100 x 0..50, both ends inclusive.
  const Case cases[] = {
      {"inside stays", {10, 10, 90, 40}, 0, {10, 10, 90, 40}},
      {"on the borders stays", {0, 0, 100, 50}, 0, {0, 0, 100, 50}},
      {"both left is rejected untouched", {-5, 10, -1, 40}, 1, {-5, 10, -1, 40}},
      {"both above is rejected", {10, 60, 90, 51}, 1, {10, 60, 90, 51}},
      // 10 + (150 - 10) ... the end moves onto x = 100: y = 10 + (30 - 10) * (100 - 10) / (150 - 10) = 22.
      {"inside to beyond the right", {10, 10, 150, 30}, 0, {10, 10, 100, 22}},
      // The start is below: x = 20 + (-10) * (20 - 40) / (30 - (-10)) = 20 + 200 / 40 = 25.
      {"start below", {20, -10, 40, 30}, 0, {25, 0, 40, 30}},
      // Start left: y = 10 + (-20) * (10 - 30) / (80 - (-20)) = 10 + 400 / 100 = 14.
      {"start left", {-20, 10, 80, 30}, 0, {0, 14, 80, 30}},
      // Above first: x = 50 + (60 - 50) * (50 - 70) / (20 - 70) = 50 + (-200) / (-50) = 54.
      {"start above", {50, 70, 60, 20}, 0, {54, 50, 60, 20}},
      // Start left and below (codes 1 and 4), end right and above (2 and 8). The first step takes
      // the lower border for the start: x = -50 + (-10) * (-50 - 150) / (70 + 10) = -25, still left;
      // the second and last step the left border: y = 0 + (-25) * (0 - 70) / (150 + 25) = 10. The
      // end stays outside.
      {"two borders at each end keeps an end outside", {-50, -10, 150, 70}, 0, {0, 10, 150, 70}},
      // A segment missing the box past a corner: the first step leaves both ends sharing a side.
      {"passing the corner is rejected", {-30, 40, 20, 90}, 1, {-30, 40, 20, 90}},
  };
  for (const Case& c : cases) {
    S32 p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    EXPECT_EQ(s32ClipLine(&p[0], &p[1], &p[2], &p[3], 100, 50), c.result) << c.what;
    EXPECT_EQ(std::vector<S32>(p, p + 4), std::vector<S32>(c.out, c.out + 4)) << c.what;
  }
}

TEST(ClipLine, FarPointsDoNotOverflow) {
  S32 p[4] = {-2000000000, 25, 2000000000, 25};
  EXPECT_EQ(s32ClipLine(&p[0], &p[1], &p[2], &p[3], 1350, 768), 0);
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[2], 1350);
  EXPECT_EQ(p[1], 25);
  EXPECT_EQ(p[3], 25);
}

TEST(LabelGeometry, AnglesNeverReadUpsideDownAndTheCentreMovesSideways) {
  EXPECT_DOUBLE_EQ(U_CHART_LABELS_dReadableAngle(0, 0, 10, 0), 0.0);
  EXPECT_DOUBLE_EQ(U_CHART_LABELS_dReadableAngle(10, 0, 0, 0), 0.0);     // 180 -> 0
  EXPECT_DOUBLE_EQ(U_CHART_LABELS_dReadableAngle(0, 10, 0, 0), -90.0);   // -90 stays
  EXPECT_DOUBLE_EQ(U_CHART_LABELS_dReadableAngle(0, 0, 0, 10), -90.0);   // 90 -> -90
  EXPECT_NEAR(U_CHART_LABELS_dReadableAngle(10, 10, 0, 0), 45.0, 1e-9);  // -135 -> 45
  // Middle (15, 5) of (10, 0)-(21, 10), integer halves; 4 pixels along 90 degrees for a level label.
  const POINT c = U_CHART_LABELS_ptLabelCentre(10, 0, 21, 11, 0.0, 4);
  EXPECT_EQ(c.x, 15);
  EXPECT_EQ(c.y, 9);
}

TEST_F(Labels, ALineDrawnFromRightToLeftReadsLeftToRight) {
  Canvas forward(300, 100), backward(300, 100);
  char a[] = "Harbour", b[] = "Harbour";
  vDrawTextFollowLine(40, 50, 260, 50, &forward.bmp, a, Style(), Font());
  vDrawTextFollowLine(260, 50, 40, 50, &backward.bmp, b, Style(), Font());
  EXPECT_GT(forward.inked(), 50u);
  EXPECT_TRUE(forward == backward);
  // A segment wholly outside draws nothing.
  Canvas none(300, 100);
  char c[] = "Harbour";
  vDrawTextFollowLine(-50, 10, -5, 90, &none.bmp, c, Style(), Font());
  EXPECT_EQ(none.inked(), 0u);
}

TEST_F(Labels, APointLabelAtTheRightEdgeIsDrawnOnePixelBeyondItIsNot) {
  // The offsets bring the text well inside: only the point decides.
  struct Case {
    int x, y;
    S8 h, v;
    bool drawn;
  };
  const Case cases[] = {{200, 50, -100, 0, true}, {201, 50, -100, 0, false}, {0, 50, 50, 0, true},
                        {-1, 50, 50, 0, false},   {100, 100, 0, -40, true},  {100, 101, 0, -40, false},
                        {100, 0, 0, 40, true},    {100, -1, 0, 40, false}};
  for (const Case& c : cases) {
    Canvas canvas(200, 100);
    char text[] = "Isle";
    vDrawTextAtPoint(c.x, c.y, &canvas.nvi, text, Style(RavickTextJustificationType_Left, c.h, c.v), Font());
    EXPECT_EQ(canvas.inked() > 0, c.drawn) << c.x << "," << c.y;
  }
}

TEST_F(Labels, RightJustificationWithAnOffsetEndsTheTextLeftOfThePoint) {
  char text[] = "Lighthouse";
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(Font().font, text));
  ASSERT_GT(w, 20);
  Canvas right(300, 100), left(300, 100), centre(300, 100), odd(300, 100);
  vDrawTextAtPoint(200, 50, &right.nvi, text, Style(RavickTextJustificationType_Right, -3), Font());
  // The same text placed by its left end: x' = 200 - w - 3.
  vDrawTextAtPoint(200 - w - 3, 50, &left.nvi, text, Style(RavickTextJustificationType_Left), Font());
  EXPECT_TRUE(right == left);
  EXPECT_LE(right.right(), 200 - 3);
  EXPECT_GE(right.right(), 200 - 3 - 4);
  // Centre and an unknown justification both centre on the point.
  vDrawTextAtPoint(150, 50, &centre.nvi, text, Style(RavickTextJustificationType_Center), Font());
  vDrawTextAtPoint(150, 50, &odd.nvi, text, Style(static_cast<RavickTextJustificationType>(9)), Font());
  EXPECT_TRUE(centre == odd);
  Canvas leftOfCentre(300, 100);
  vDrawTextAtPoint(150 - w / 2, 50, &leftOfCentre.nvi, text, Style(), Font());
  EXPECT_TRUE(centre == leftOfCentre);
}

TEST_F(Labels, VerticalOffsetBackgroundAndOutline) {
  char text[] = "Reef";
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(Font().font, text));
  // Background: (w + 4) x (23 + 4) pixels from (x' - 2, y' - 2), y' = 50 - 11 + 5.
  RavickTextStyle s = Style(RavickTextJustificationType_Left, 0, 5);
  s.uBackground = 1;
  s.backgroundColor = 0x1234;
  Canvas boxed(200, 100);
  vDrawTextAtPoint(60, 50, &boxed.nvi, text, s, Font());
  EXPECT_EQ(boxed.at(58, 42), 0x1234);
  EXPECT_EQ(boxed.at(58 + w + 3, 42 + 26), 0x1234);
  EXPECT_EQ(boxed.at(57, 42), 0);
  EXPECT_EQ(boxed.at(58 + w + 4, 42), 0);
  EXPECT_EQ(boxed.at(58, 41), 0);
  EXPECT_EQ(boxed.at(58, 42 + 27), 0);
  // An outline of 2 pixels in its colour around the text.
  RavickTextStyle o = Style();
  o.uOutlineThickness = 2;
  o.outlineColor = 0x07E0;
  Canvas outlined(200, 100);
  vDrawTextAtPoint(60, 50, &outlined.nvi, text, o, Font());
  size_t outline = 0, body = 0;
  for (S32 y = 0; y < 100; y++)
    for (S32 x = 0; x < 200; x++) {
      outline += outlined.at(x, y) == 0x07E0;
      body += outlined.at(x, y) == 0xFFFF;
    }
  EXPECT_GT(outline, 10u);
  EXPECT_GT(body, 10u);
}

TEST_F(Labels, UpperCaseChangesTheCallersText) {
  RavickTextStyle s = Style();
  s.upperCase = 1;
  Canvas a(300, 100), b(300, 100);
  char point[] = "Big Bay";
  vDrawTextAtPoint(20, 50, &a.nvi, point, s, Font());
  EXPECT_STREQ(point, "BIG BAY");
  char line[] = "Long river";
  vDrawTextFollowLine(10, 50, 290, 50, &b.bmp, line, s, Font());
  EXPECT_STREQ(line, "LONG RIVER");
  // Without it the text stays.
  char kept[] = "Big Bay";
  vDrawTextAtPoint(20, 50, &a.nvi, kept, Style(), Font());
  EXPECT_STREQ(kept, "Big Bay");
}

TEST_F(Labels, LongTextsAreCutAt99Characters) {
  std::string longText(300, 'm');
  std::string cut(99, 'm');
  char out[2 * U_CHART_LABEL_CHARS + 2];
  const U32 w = U_CHART_LABELS_u32Prepare(longText.c_str(), Font().font, out);
  EXPECT_EQ(std::strlen(out), 99u);
  EXPECT_EQ(w, G_STRING_u32GetWidth(Font().font, cut.c_str()));
  Canvas canvas(200, 100);
  vDrawTextAtPoint(10, 50, &canvas.nvi, longText.data(), Style(), Font());
  vDrawTextFollowLine(0, 10, 200, 90, &canvas.bmp, longText.data(), Style(), Font());
  EXPECT_GT(canvas.inked(), 0u);
}

}  // namespace
