// Labels and symbols after rotation: depth label texts, the contour-label spacing, the name
// list's competition for room, scale limits, the flip of upside-down labels, an abort, and
// renders whose names stay upright when the chart turns.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "lake_test.h"
#include "lakechart/card/cl_card.h"
#include "lakechart/image/cl_colors.h"
#include "lakechart/image/cl_compose.h"
#include "lakechart/card/cl_file.h"
#include "lakechart/card/cl_geo.h"
#include "lakechart/objects/cl_labels.h"
#include "lakechart/objects/cl_objects.h"
#include "lakechart/follow/cl_vectro.h"

extern int g_bIsChartPostProcessing;

namespace {

constexpr double E0 = 500000, N0 = 3000000;
constexpr U32 LAKE_COLOUR = 0x030201;  // red 1, green 2, blue 3: no shade of the chart has it

class Labels : public LakeTest {
 protected:
  void SetUp() override {
    LakeTest::SetUp();
    saved_ = g_ClParams;
    unit_ = g_eUnitType;
    metric_ = isMetricEncoded;
  }
  void TearDown() override {
    if (ctx_.instance != nullptr) TextImagesDestroy(&ctx_.instance->text);
    if (in_ != nullptr) ClDestroyInstance(in_);
    in_ = nullptr;
    ClLabelListEnd();
    if (NamesOnScreenBuffer != nullptr) cl_free(NamesOnScreenBuffer);
    NamesOnScreenBuffer = nullptr;
    g_ClParams = saved_;
    g_eUnitType = unit_;
    isMetricEncoded = metric_;
    DoFilter = 1;
    FlipText = 1;
    DepthOffset = 0;
    Dbug = 0;
    LakeTest::TearDown();
  }
  // The small lake (20 feet, radius 200 m) with its name, a city, contour labels every 5 feet
  // and fonts of 14, 16 and 18 pixels.
  void open(const std::string& parms = "MNLTS=1\r\nMNCTYTS=1\r\n", bool city = true) {
    LakeCardDesc d = LAKE_SmallCard();
    d.fontSizes = {18, 14, 16};
    d.parms = parms;
    d.contourLabelStep = 5;
    d.objects.push_back({LakeObject::LakeName, E0 + 256, N0 + 256, 500, "07", "Pike Lake", 1, ""});
    if (city) d.objects.push_back({LakeObject::City, E0 + 60, N0 + 60, 90, "", "Elk", 2, ""});
    const std::string root = freshCard("labels");
    ASSERT_TRUE(LAKE_WriteCard(host(root), d));
    ClEmptyReadCache();
    in_ = ClCreateInstance(root.c_str(), 0);
    ASSERT_NE(in_, nullptr);
    g_ClParams.LakeTextColor = LAKE_COLOUR;
  }
  // A label context over a W x H output at the card's centre.
  void context(int w, int h, int rotation, double m) {
    px_.assign(static_cast<size_t>(w) * h, 0);
    ctx_ = CL_LABEL_CONTEXT{};
    ctx_.instance = in_;
    ctx_.output.width = w;
    ctx_.output.height = h;
    ctx_.output.pixels = px_.data();
    PaletteClear(&ctx_.output.palette);
    int i = 0;
    PaletteColorAdd(&ctx_.output.palette, 0x808080, &i);
    ctx_.centreX = static_cast<S32>(E0 + 256);
    ctx_.centreY = static_cast<S32>(N0 + 256);
    ctx_.rotation = rotation;
    BmInit(&ctx_.scratch);
    MetersPerPixel = m;
    ASSERT_EQ(TextImagesInit(&in_->text, in_->path, 18), 0);
  }
  int pass(double m, ClAbortCallback abort = nullptr) {
    DisplayContourText = 1;
    return QSVPostRotationProcessing(&ctx_, ctx_.output.width, ctx_.output.height, ctx_.centreX, ctx_.centreY, m, 0, 0, 1,
                                     1, 0, 0, 0, 0, abort);
  }
  // A whole render of the lake's middle into b, north up for heading 0, with depth colours and
  // contour lines; the lake names in LAKE_COLOUR.
  int render(ClBitmap* b, double scale, int heading = 0, int lakeLevel = 0, ClAbortCallback abort = nullptr) {
    ClRenderChartParams p{};
    UTMtoLL(CL_WGS84, N0 + 256, E0 + 256, 17, 1, &p.dblLatitude, &p.dblLongitude);
    p.dblScale = scale;
    p.bIsNorthUp = heading == 0 ? 1 : 0;
    p.iHeadingRotation = heading;
    p.iWantDepthColors = 1;
    p.iWantContourLines = 1;
    p.iLakeLevelOffset = lakeLevel;
    g_ClParams.LakeTextColor = LAKE_COLOUR;
    return ClRenderChart(in_, &p, b, abort, 0);
  }
  // Output pixels of a colour (red + green x 256 + blue x 65536).
  int count(U32 colour) const {
    int n = 0;
    for (U8 v : px_) {
      const ClColor& c = ctx_.output.palette.colors[v];
      if (v < ctx_.output.palette.nColorCount && static_cast<U32>(c.ucRed | c.ucGreen << 8 | c.ucBlue << 16) == colour) n++;
    }
    return n;
  }
  int inked() const {
    int n = 0;
    for (U8 v : px_) n += v != 0 ? 1 : 0;
    return n;
  }
  CL_PARAMS saved_{};
  U32 unit_ = 0;
  int metric_ = 0;
  ClInstance in_ = nullptr;
  CL_LABEL_CONTEXT ctx_{};
  std::vector<U8> px_;
};

TEST_F(Labels, DepthLabelTextsByEncodingAndUnit) {
  const struct {
    int metric;
    U32 unit;
    int depth;
    const char* text;
  } cases[] = {
      {0, 0, 25, "25"},  {0, 1, 25, "7.6"}, {0, 1, 23, "7"},   {0, 1, 36, "11.0"}, {0, 2, 25, "4.2"},
      {0, 2, 11, "1.8"}, {1, 1, 28, "7"},   {1, 1, 30, "7.5"}, {1, 1, 29, "7.25"}, {1, 0, 8, "6.6"},
      {1, 0, 6, "4.9"},  {1, 2, 8, "1.1"},  {0, 0, 70, "70"},  {1, 1, 40, "10"},
  };
  for (const auto& c : cases) {
    isMetricEncoded = c.metric;
    g_eUnitType = c.unit;
    char text[16];
    ClDepthLabelText(c.depth, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.metric << " " << c.unit << " " << c.depth;
  }
}

TEST_F(Labels, ContourLabelsThatAreNeverDrawnAndTheFlip) {
  open();
  context(120, 120, 90, 2.0);
  DoFilter = 0;
  const S32 x = ctx_.centreX, y = ctx_.centreY;
  DisplayTextChar(&ctx_, "0", 1, x, y, 0, 18, 1);
  DisplayTextChar(&ctx_, "12345678", 8, x, y, 0, 18, 1);
  DepthOffset = -5;
  DisplayTextChar(&ctx_, "5", 1, x, y, 0, 18, 1);
  EXPECT_EQ(inked(), 0);
  DepthOffset = 0;
  DisplayTextChar(&ctx_, "5", 1, x, y, 0, 18, 1);
  EXPECT_GT(inked(), 0);
  EXPECT_EQ(ctx_.result[0], 0);
  // At 1800 tenths on a chart turned 90 degrees the label is turned a further 180 degrees with
  // FlipText: as a label at 3600 (an angle of 0 would be drawn unturned); without FlipText it
  // stands upside down against that.
  auto image = [&](int flip, int angle) {
    std::fill(px_.begin(), px_.end(), 0);
    FlipText = flip;
    DisplayTextChar(&ctx_, "15", 2, x, y, angle, 18, 1);
    return px_;
  };
  const std::vector<U8> flipped = image(1, 1800), upright = image(0, 3600), turned = image(0, 1800);
  EXPECT_EQ(flipped, upright);
  EXPECT_NE(flipped, turned);
  // A font size the card does not have is recorded in the context and nothing is drawn.
  std::fill(px_.begin(), px_.end(), 0);
  DisplayTextChar(&ctx_, "5", 1, x, y, 0, 11, 1);
  EXPECT_EQ(ctx_.result[0], clError_FontFileMissing);
  EXPECT_EQ(inked(), 0);
}

TEST_F(Labels, SpacingOfContourLabelsAndTheFullList) {
  ASSERT_EQ(ClLabelListStart(), 1);
  DoFilter = 1;
  YvImageBounds = MNMXCORL{0, 0, 1000000, 1000000};
  SameDepthFilter = 300;
  DiffDepthFilter = 48;
  EXPECT_EQ(FilterNearbyText(10, 1000, 1000), 0);
  EXPECT_EQ(FilterNearbyText(10, 1200, 1099), 1);  // same depth within 300
  EXPECT_EQ(FilterNearbyText(12, 1020, 1020), 1);  // other depth within 48
  EXPECT_EQ(FilterNearbyText(12, 1030, 1020), 0);  // 50 away
  EXPECT_EQ(FilterNearbyText(10, 2000000, 5), 1);  // outside the image
  EXPECT_EQ(nTextInImage, 2);
  // Fill the list far apart, then one more: tested, kept, not recorded.
  for (int i = nTextInImage; i < CL_MAX_CONTOUR_LABELS; i++) EXPECT_EQ(FilterNearbyText(10, 5000 + i * 400, 500000), 0);
  EXPECT_EQ(nTextInImage, CL_MAX_CONTOUR_LABELS);
  EXPECT_EQ(ii, 0);
  EXPECT_EQ(FilterNearbyText(10, 5000, 900000), 0);
  EXPECT_EQ(ii, 1);
  EXPECT_EQ(nTextInImage, CL_MAX_CONTOUR_LABELS);
  EXPECT_EQ(FilterNearbyText(10, 5000 + 7 * 400, 500100), 1);  // near a recorded one
  DoFilter = 0;
  EXPECT_EQ(FilterNearbyText(10, 1000, 1000), 0);
}

TEST_F(Labels, NamesCompeteForRoom) {
  MaxNamesOnScreen = 8;
  NamesOnScreenBuffer = static_cast<CL_NAME_ON_SCREEN*>(cl_malloc(sizeof(CL_NAME_ON_SCREEN) * 8));
  nNamesOnScreen = 0;
  MetersPerPixel = 1.0;
  MinDistBetweenShields = 100;
  const MNMXCORL a{0, 0, 50, 20}, b{40, 10, 90, 30};
  // Overlapping lake names: the more populous takes the first one's place.
  EXPECT_EQ(RoomForNameOnScreen("Small", 5, 0, 100, 14, 1, 2, &a), 1);
  EXPECT_EQ(RoomForNameOnScreen("Large", 5, 0, 900, 16, 3, 4, &b), 0);
  ASSERT_EQ(nNamesOnScreen, 1);
  EXPECT_STREQ(NamesOnScreenBuffer[0].text, "Large");
  EXPECT_EQ(NamesOnScreenBuffer[0].priority, 900);
  EXPECT_EQ(NamesOnScreenBuffer[0].fontSize, 16);
  EXPECT_EQ(NamesOnScreenBuffer[0].box.xmn, 40);
  // Overlapping chart texts (priority 0): the first stays.
  nNamesOnScreen = 0;
  EXPECT_EQ(RoomForNameOnScreen("Pier", 4, 0, 0, 14, 1, 2, &a), 1);
  EXPECT_EQ(RoomForNameOnScreen("Dock", 4, 0, 0, 14, 1, 2, &b), 0);
  EXPECT_STREQ(NamesOnScreenBuffer[0].text, "Pier");
  // The same shield text with a gap of 200 (boxes widened by 100 each): only the first; 201: both.
  nNamesOnScreen = 0;
  const MNMXCORL s1{0, 0, 30, 20}, s2{230, 0, 260, 20}, s3{231, 40, 261, 60};
  EXPECT_EQ(RoomForNameOnScreen("41", 2, 41, 0, 14, 1, 2, &s1), 1);
  EXPECT_EQ(RoomForNameOnScreen("41", 2, 41, 0, 14, 1, 2, &s2), 0);
  EXPECT_EQ(RoomForNameOnScreen("41", 2, 41, 0, 14, 1, 2, &s3), 1);
  EXPECT_EQ(RoomForNameOnScreen("42", 2, 41, 0, 14, 1, 2, &s2), 1);  // another text
  // Plain texts with the same text apart: the first only.
  nNamesOnScreen = 0;
  EXPECT_EQ(RoomForNameOnScreen("Ramp", 4, 0, 0, 14, 1, 2, &s1), 1);
  EXPECT_EQ(RoomForNameOnScreen("Ramp", 4, 0, 0, 14, 1, 2, &s2), 0);
  // A text longer than an entry's 67 characters is cut; a full list takes no more.
  nNamesOnScreen = 0;
  const std::string longText(100, 'q');
  EXPECT_EQ(RoomForNameOnScreen(longText.c_str(), 100, 0, 0, 14, 1, 2, &a), 1);
  EXPECT_EQ(std::strlen(NamesOnScreenBuffer[0].text), 67u);
  for (int i = 1; i < 8; i++) {
    const MNMXCORL k{i * 1000, 0, i * 1000 + 10, 10};
    EXPECT_EQ(RoomForNameOnScreen("x", 1, 0, 0, 14, 1, 2, &k), 1);
  }
  const MNMXCORL far{50000, 0, 50010, 10};
  EXPECT_EQ(RoomForNameOnScreen("y", 1, 0, 0, 14, 1, 2, &far), 0);
  // The box of a text: half a font size a character pair in x, a font size and one in y.
  MetersPerPixel = 2.0;
  const MNMXCORL box = ClNameBox(1000, 2000, 9, 14);
  EXPECT_EQ(box.xmn, 1000 - 70);
  EXPECT_EQ(box.xmx, 1000 + 70);
  EXPECT_EQ(box.ymn, 2000 - 30);
  EXPECT_EQ(box.ymx, 2000 + 30);
}

TEST_F(Labels, LakeNamesNeedAScaleAboveTheirLimit) {
  open("MNLTS=3\r\n", false);
  context(200, 200, 0, 3.0);
  ASSERT_EQ(pass(3.0), 1);
  EXPECT_EQ(count(LAKE_COLOUR), 0);  // m equal to the limit
  context(200, 200, 0, 3.01);
  ASSERT_EQ(pass(3.01), 1);
  EXPECT_GT(count(LAKE_COLOUR), 0);
  // Up to 50 world units a pixel every name counts; above, the least population grows.
  context(40, 40, 0, 50.9);
  ASSERT_EQ(pass(50.9), 1);
  EXPECT_EQ(MinPopulation, 0);
  context(40, 40, 0, 60);
  ASSERT_EQ(pass(60), 1);
  EXPECT_EQ(MinPopulation, 100 / 7);
}

BOOLEAN abortInLabels(void) { return g_bIsChartPostProcessing != 0 ? TRUE : FALSE; }

TEST_F(Labels, AnAbortDuringTheContourLabelsDrawsNoName) {
  open();
  std::vector<U8> px(200 * 200, 0);
  ClBitmap b{200, 200, px.data()};
  auto lakePixels = [&]() {
    ClPalette* pal = nullptr;
    ClGetChartPalette(in_, &pal);
    int n = 0;
    for (U8 v : px) {
      const ClColor& c = pal->colors[v];
      n += v < pal->nColorCount && (c.ucRed | c.ucGreen << 8 | c.ucBlue << 16) == LAKE_COLOUR ? 1 : 0;
    }
    return n;
  };
  const int aborts = nPRTAborts, cells = nCellsRead;
  EXPECT_EQ(render(&b, 2, 0, 0, abortInLabels), clError_ChartRenderAbort);
  EXPECT_EQ(lakePixels(), 0);
  EXPECT_EQ(nPRTAborts, aborts + 1);
  EXPECT_EQ(nCellsRead, cells + 1);  // stopped after the first cell of contour labels
  // Without the abort the name is drawn, north up and with the chart turned.
  for (int heading : {0, 45, 200}) {
    std::fill(px.begin(), px.end(), 0);
    EXPECT_EQ(render(&b, 2, heading), 0) << heading;
    EXPECT_GT(lakePixels(), 20) << heading;
  }
}

TEST_F(Labels, AMissingSymbolBitmapIsTheRenderResultWithThePictureDrawn) {
  LakeCardDesc d = LAKE_SmallCard();
  d.parms = "MNLTS=1\r\n";
  d.fontSizes = {18, 14};
  d.objects.push_back({LakeObject::Symbol, E0 + 200, N0 + 256, 7, "", "", 1, ""});
  d.objects.push_back({LakeObject::LakeName, E0 + 256, N0 + 256, 500, "07", "Pike Lake", 2, ""});
  const std::string root = freshCard("nobmp");
  ASSERT_TRUE(LAKE_WriteCard(host(root), d));
  std::filesystem::remove(host(folder(root) + "mn7.bmp"));
  ClEmptyReadCache();
  in_ = ClCreateInstance(root.c_str(), 0);
  ASSERT_NE(in_, nullptr);
  g_ClParams.LakeTextColor = LAKE_COLOUR;
  ClRenderChartParams p{};
  UTMtoLL(CL_WGS84, N0 + 256, E0 + 256, 17, 1, &p.dblLatitude, &p.dblLongitude);
  p.dblScale = 2;
  p.bIsNorthUp = 1;
  p.iWantDepthColors = 1;
  std::vector<U8> px(160 * 160, 0);
  ClBitmap b{160, 160, px.data()};
  EXPECT_EQ(ClRenderChart(in_, &p, &b, nullptr, 0), clError_FileIo);
  ClPalette* pal = nullptr;
  ClGetChartPalette(in_, &pal);
  int lake = 0, shades = 0;
  for (U8 v : px) {
    const ClColor& c = pal->colors[v];
    lake += static_cast<U32>(c.ucRed | c.ucGreen << 8 | c.ucBlue << 16) == LAKE_COLOUR ? 1 : 0;
    shades += c.ucBlue == 255 && c.ucRed == c.ucGreen && c.ucRed < 255 ? 1 : 0;
  }
  EXPECT_GT(lake, 20);     // the names are still drawn
  EXPECT_GT(shades, 1000);  // over the depth picture
}

// The statistics overlay: drawn only once a render with the lake-level offset -1 has switched the
// debug timing on, which needs "DBUG=" in the card's parameters; eight lines in colour 0xA4, one
// 30 pixels apart from 120 above to 90 below the centre, whose counters follow the renders.
TEST_F(Labels, TheDebugSwitchDrawsTheStatisticsOverlay) {
  open();
  constexpr int W = 320, H = 320;
  constexpr U32 STAT_COLOUR = 0xA4;
  std::vector<U8> px(W * H, 0);
  ClBitmap b{W, H, px.data()};
  auto draw = [&](int lakeLevel, double scale) {
    std::fill(px.begin(), px.end(), 0);
    return render(&b, scale, 0, lakeLevel);
  };
  // Rows holding pixels of the overlay's colour (the library's rows run from the bottom up).
  auto statRows = [&]() {
    ClPalette* pal = nullptr;
    ClGetChartPalette(in_, &pal);
    std::vector<int> rows(H, 0);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const U8 v = px[static_cast<size_t>(y) * W + x];
        const ClColor& c = pal->colors[v];
        rows[y] += v < pal->nColorCount && static_cast<U32>(c.ucRed | c.ucGreen << 8 | c.ucBlue << 16) == STAT_COLOUR;
      }
    return rows;
  };
  auto total = [](const std::vector<int>& rows) {
    int n = 0;
    for (int r : rows) n += r;
    return n;
  };
  // Off: without the parameter, or without the offset -1, nothing is drawn and the switch stays off.
  const struct {
    int allow, lakeLevel;
    double scale;
  } off[] = {{0, -1, 2.0}, {1, 0, 2.5}, {0, 0, 3.0}};
  for (const auto& k : off) {
    g_ClParams.AllowDbug = k.allow;
    ASSERT_EQ(draw(k.lakeLevel, k.scale), 0) << k.allow << " " << k.lakeLevel;
    EXPECT_EQ(Dbug, 0) << k.allow << " " << k.lakeLevel;
    EXPECT_EQ(total(statRows()), 0) << k.allow << " " << k.lakeLevel;
  }
  // On: the eight lines, each centred on its row.
  g_ClParams.AllowDbug = 1;
  const int calls = NumImageCalls;
  ASSERT_EQ(draw(-1, 2.0), 0);
  EXPECT_EQ(Dbug, 1);
  const std::vector<int> rows = statRows();
  for (int offset : {120, 90, 60, 30, 0, -30, -60, -90}) {
    const int centre = H / 2 + offset;
    int n = 0;
    for (int y = centre - 8; y <= centre + 8; y++) n += rows[y];
    EXPECT_GT(n, 20) << "line at " << offset;
    EXPECT_EQ(rows[centre - 14] + rows[centre + 14], 0) << "gap around " << offset;  // the lines are apart
  }
  // The lines, from the counters of that render.
  char lines[CL_STAT_LINES][CL_STAT_LINE_CHARS];
  auto read = [&]() {
    ClStatisticsLines(lines, static_cast<S32>(E0 + 256), static_cast<S32>(N0 + 256), W, H, 2.0);
  };
  read();
  int x = 0, y = 0, iw = 0, ih = 0, lev = -9, ab = -1, ic = 0;
  float scl = 0;
  ASSERT_EQ(std::sscanf(lines[0], "PARM  X-%i  Y-%i  IW-%i  IH-%i  SCL-%f LEV-%i AB-%i IC-%i", &x, &y, &iw, &ih, &scl,
                        &lev, &ab, &ic),
            8)
      << lines[0];
  EXPECT_EQ(x, static_cast<int>(E0 + 256));
  EXPECT_EQ(y, static_cast<int>(N0 + 256));
  EXPECT_EQ(iw, W);
  EXPECT_EQ(ih, H);
  EXPECT_FLOAT_EQ(scl, 2.0f);
  EXPECT_GE(lev, 0);
  EXPECT_EQ(ic, calls + 1);
  int nc = 0, ti = -1, ns = 0, ts = -1, pr = -1, rd = -1, ex = -1;
  ASSERT_EQ(std::sscanf(lines[1], "DBTIMES  NC-%i  TI-%i  NS-%i  TS-%i  PR-%i RD-%i EX-%i", &nc, &ti, &ns, &ts, &pr, &rd,
                        &ex),
            7)
      << lines[1];
  EXPECT_GT(ns, 0);  // tiles stretched into the image
  EXPECT_GE(ti, ts);
  int opens = 0, maxOpen = -1, seeks = -1, maxSeek = -1, reads = 0, requested = 0, actual = -1, notNeeded = -1, slots = 0;
  ASSERT_EQ(std::sscanf(lines[2], "IO  opens %i maxopentime %i seeks %i  maxtime %i  reads %i  totread %i:%i  nnread %i no %i",
                        &opens, &maxOpen, &seeks, &maxSeek, &reads, &requested, &actual, &notNeeded, &slots),
            9)
      << lines[2];
  EXPECT_GT(opens, 0);
  EXPECT_GT(reads, 0);
  EXPECT_GE(requested, actual);
  EXPECT_GT(slots, 0);
  // 35 read counts (the composition's tiles at least) and 35 times.
  for (int row : {3, 4}) {
    std::istringstream in(lines[row]);
    int v = 0, n = 0, sum = 0;
    while (in >> v) {
      n++;
      sum += v;
    }
    EXPECT_EQ(n, 35) << lines[row];
    if (row == 3) {
      EXPECT_GE(sum, ns) << lines[row];
    }
  }
  // The five slowest files: the card's files by key, with the bytes read from each.
  {
    std::istringstream in(lines[5]);
    int files = 0, bytes = 0;
    for (std::string entry; in >> entry; files++) {
      char key[10] = {};
      int kb = -1, kt = -1;
      ASSERT_EQ(std::sscanf(entry.c_str(), "%9[^-]-%i-%i", key, &kb, &kt), 3) << lines[5];
      EXPECT_EQ(key[0], '/') << lines[5];
      bytes += kb;
    }
    EXPECT_EQ(files, 5) << lines[5];
    EXPECT_GT(bytes, 0) << lines[5];
  }
  int ia = -1, pa = -1, cp = -1, tl = -1, dt = -1;
  EXPECT_EQ(std::sscanf(lines[6], "IAborts: %i PAborts: %i IPCPtim: %i IPTLtim: %i IPDtim: %i", &ia, &pa, &cp, &tl, &dt), 5)
      << lines[6];
  EXPECT_EQ(ia, nImageAborts);
  EXPECT_EQ(pa, nPRTAborts);
  int o1 = -1, o3 = -1, oo = -1, tr = -1;
  EXPECT_EQ(std::sscanf(lines[7], "IPOpt1: %i IPOpt3: %i IPOOff: %i IPTrk: %i", &o1, &o3, &oo, &tr), 4) << lines[7];
  // Another composition: the call count moves, the per-composition counters start afresh (the
  // reads piled up in between are gone).
  constexpr int PILE = 5000;
  ASSERT_LT(reads, PILE);
  U8 scratch[4];
  for (int i = 0; i < PILE; i++) db_fread(scratch, 0, 4, nullptr);
  ASSERT_GE(ClFileStats().numreads, PILE);
  ASSERT_EQ(draw(-1, 3.0), 0);
  EXPECT_GT(total(statRows()), 100);
  read();
  int ic2 = 0;
  ASSERT_EQ(std::sscanf(lines[0], "PARM  X-%*i  Y-%*i  IW-%*i  IH-%*i  SCL-%*f LEV-%*i AB-%*i IC-%i", &ic2), 1);
  EXPECT_EQ(ic2, ic + 1);
  int reads2 = 0;
  ASSERT_EQ(std::sscanf(lines[2], "IO  opens %*i maxopentime %*i seeks %*i  maxtime %*i  reads %i", &reads2), 1);
  EXPECT_GT(reads2, 0);
  EXPECT_LT(reads2, PILE);
}

}  // namespace
