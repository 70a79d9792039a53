// Map view, zoom, coordinate conversions, ranges and grid steps of the chart reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ch2/ch2_mapview.h"
#include "engine/ch2/ch2_range.h"

namespace {

// A map whose header is set directly: resolutions in absolute pixels, as a loaded header holds.
MAPCONTEXT2 Map(S32 left, S32 bottom, S32 right, S32 top, S32 resX, S32 resY, SINT maxScale) {
  // Value initialisation zeroes what is not set below, the zoom and view parts included, so a test
  // that needs them must call the calculation or fill them itself.
  MAPCONTEXT2 map{};
  map.sMapHeader.iMapId = 0;
  map.sMapHeader.slLeftInMercatorMeters = left;
  map.sMapHeader.slBottomInMercatorMeters = bottom;
  map.sMapHeader.slRightInMercatorMeters = right;
  map.sMapHeader.slTopInMercatorMeters = top;
  map.sMapHeader.slResolutionX = resX;
  map.sMapHeader.slResolutionY = resY;
  map.sMapHeader.iMaxScale = maxScale;
  // Together with iMaxScale these two bound the zoom power from above: the limit is the smaller of
  // their sum, 20, and the map's own maximum.
  map.sMapHeader.sEnvLim = {6, 14};
  map.sMapHeader.fMinField = 1000.0;
  return map;
}

// The size is 512 shifted by the scaling actually used: 512 x 8 = 4096 at power 3 and 512 x 1024 =
// 524288 at power 12, which is held at 10. Codes of the form 0x1000xxxx come with usable results,
// so the fields are checked for them too; a short code such as 0x810B is a refusal.
TEST(MapZoom, PowersWithinAboveAndBelowTheMap) {
  const struct {
    SINT power, scaling;
    double ele;
    S32 size;
    ERRORCODE result;
  } cases[] = {
      {3, 3, 8.0, 4096, 0x80000000u},
      {12, 10, 1024.0, 524288, 0x10008101u},   // 12 > min(14 + 6, 10)
      {10, 10, 1024.0, 524288, 0x80000000u},
      {-3, 0, 1.0, 512, 0x10008102u},          // clamped scaling
  };
  for (const auto& c : cases) {
    MAPCONTEXT2 map = Map(0, 0, 100000, 100000, 32 << 14, 32 << 14, 10);
    EXPECT_EQ(ch2_CalcMapZoom(&map, c.power, 0, 0), c.result) << c.power;
    EXPECT_EQ(map.sMapZoom.iScaling, c.scaling) << c.power;
    EXPECT_EQ(map.sMapZoom.fEle, c.ele) << c.power;
    EXPECT_EQ(map.sMapZoom.slGCSizeX, c.size) << c.power;
    EXPECT_EQ(map.sMapZoom.slGCSizeY, c.size) << c.power;
    // The map size and the metres per absolute pixel come from the header alone, so they are the
    // same for every power.
    EXPECT_EQ(map.sMapZoom.slMsize, 256 << 14);
    EXPECT_FLOAT_EQ(map.sMapZoom.fMmPixX, 100000.0 / (32 << 14));
  }
  // One resolution of zero is enough for a refusal, because the metres per pixel are the extent
  // divided by it.
  MAPCONTEXT2 none = Map(0, 0, 100000, 100000, 0, 32 << 14, 10);
  EXPECT_EQ(ch2_CalcMapZoom(&none, 3, 0, 0), 0x810Bu);
}

TEST(MapConversions, AcrossTheDateLine) {
  // A left edge greater than the right one marks a map across the date line. Its width is 40076600
  // - 38000000 = 2076600 metres, the same number as the X resolution, so one pixel is one metre
  // and the expected values can be read off directly.
  MAPCONTEXT2 map = Map(19000000, 0, -19000000, 1000000, 2076600, 1000000, 5);
  // 20000000 lies 1000000 east of the left edge through nv_AllAround.
  const POINT x{20000000, 500000};
  POINT pixel{};
  EXPECT_EQ(ch2_MeterToPixel(&map, &x, &pixel), 0x80000000u);
  EXPECT_EQ(pixel.x, 1000000);
  EXPECT_EQ(pixel.y, 500000);
  // The right edge as a pixel: 19000000 + 2076600 = 21076600 metres, which must wrap by 40076600
  // to -19000000 instead of running past the date line.
  const POINT edge{2076600, 0};
  POINT metres{};
  EXPECT_EQ(ch2_PixelToMeter(&map, &edge, &metres), 0x80000000u);
  EXPECT_EQ(metres.x, -19000000);
}

TEST(MapConversions, OutsideTheMapAndTheMercatorRange) {
  MAPCONTEXT2 map = Map(0, 0, 1000, 1000, 1000, 1000, 5);
  const POINT before{-1, 0};
  POINT metres{};
  // A point off the map only gives a warning code and is still converted; here one pixel is one
  // metre, so -1 stays -1.
  EXPECT_EQ(ch2_PixelToMeter(&map, &before, &metres), 0x10008104u);
  EXPECT_EQ(metres.x, -1);
  const POINT north{0, 15433199}, east{20038301, 0};
  // The preset 7 shows that a refused conversion overwrites its output with 0 and does not leave
  // the old point standing. Y and x beyond the Mercator range have separate codes.
  POINT pixel{7, 7};
  EXPECT_EQ(ch2_MeterToPixel(&map, &north, &pixel), 0x8105u);
  EXPECT_EQ(pixel.x, 0);
  EXPECT_EQ(pixel.y, 0);
  EXPECT_EQ(ch2_MeterToPixel(&map, &east, &pixel), 0x8106u);
  const POINT far{2000, 500};
  EXPECT_EQ(ch2_MeterToPixel(&map, &far, &pixel), 0x10008104u);
  EXPECT_EQ(pixel.x, 2000);
}

TEST(MapConversions, HalvesRoundAwayFromZero) {
  // 100 metres over 8 pixels: pixel 1 is 12.5 m; 8 metres over 100 pixels: 1 m is 12.5 pixels.
  MAPCONTEXT2 toMetres = Map(0, 0, 100, 100, 8, 8, 5);
  MAPCONTEXT2 toPixels = Map(0, 0, 8, 8, 100, 100, 5);
  // Both maps give 12.5 per unit, so 3 becomes 37.5 and must round to 38, and -3 to -38. Plain
  // truncation after adding 0.5 would give -37.
  const struct {
    S32 in, out;
  } cases[] = {{1, 13}, {-1, -13}, {3, 38}, {-3, -38}};
  for (const auto& c : cases) {
    const POINT p{c.in, c.in};
    POINT r{};
    // The result code is left unchecked on purpose of the table: its negative points lie off the
    // map and give the warning, yet their converted values count.
    ch2_PixelToMeter(&toMetres, &p, &r);
    EXPECT_EQ(r.x, c.out) << c.in;
    EXPECT_EQ(r.y, c.out) << c.in;
    ch2_MeterToPixel(&toPixels, &p, &r);
    EXPECT_EQ(r.x, c.out) << c.in;
    EXPECT_EQ(r.y, c.out) << c.in;
  }
}

TEST(MapConversions, RelativeAndAbsolutePixels) {
  MAPCONTEXT2 map = Map(0, 0, 1000, 1000, 1 << 20, 1 << 20, 11);
  // Scaling 3 means 8 absolute pixels to one relative pixel. The x offset 780 - 800 = -20 gives -3
  // since the shift rounds down, and y 23 gives 2. The way back yields 800 - 24 = 776 and 1600 +
  // 16 = 1616, so a round trip can lose up to 7 absolute pixels.
  map.sMapZoom.iScaling = 3;
  map.sMapView.sPointScreenOrg = {800, 1600};
  const POINT absolute{780, 1623};
  POINT relative{}, back{};
  ch2_RelativePixels(&map, &absolute, &relative);
  EXPECT_EQ(relative.x, -3);   // arithmetic shift of -20
  EXPECT_EQ(relative.y, 2);
  ch2_AbsolutePixels(&map, &relative, &back);
  EXPECT_EQ(back.x, 776);
  EXPECT_EQ(back.y, 1616);
}

// The result is a sum of bits, 0 meaning inside with the edges included. Left is 8 and below is 2,
// making 10 for the lower left corner; right and above share 1 and 4, making 5 for the upper
// right.
TEST(MapView, RectangleCodes) {
  EXPECT_EQ(ch2_CheckPointAgainstRect(10, 5, 0, 0, 10, 10), 0);   // on the right edge
  EXPECT_EQ(ch2_CheckPointAgainstRect(11, 11, 0, 0, 10, 10), 5);
  EXPECT_EQ(ch2_CheckPointAgainstRect(-1, -1, 0, 0, 10, 10), 10);
  // Across the date line the x values are compared after nv_AllAround.
  EXPECT_EQ(ch2_CheckPointAgainstRectInMeter(20000000, 0, 19000000, -10, -19000000, 10), 0);
  // The right edge unrolls to 21076600, so x = 0 lies below the left edge 19000000 and counts as
  // left of the rectangle.
  EXPECT_EQ(ch2_CheckPointAgainstRectInMeter(0, 0, 19000000, -10, -19000000, 10), 8);
}

TEST(MapView, PlacementAndChartView) {
  // A grid of 256 x 256 units (2^22 absolute pixels) over 1000 km.
  MAPCONTEXT2 map = Map(0, 0, 1000000, 1000000, 1 << 22, 1 << 22, 13);
  map.sMapHeader.fMinField = 3704.54;   // fRange = fEle
  ASSERT_EQ(ch2_CalcMapZoom(&map, 2, 512, 512), 0x80000000u);
  EXPECT_EQ(map.sMapZoom.slGCSizeX, 2048);
  const POINT centre{1 << 21, 1 << 21};
  BOOL centred = FALSE;
  // The margin of 8 is in screen pixels; at fEle 4 it takes 8 x 4 = 32 absolute pixels off each
  // side of the view. Half the view, 2048 / 2 = 1024, lies between the centre and the origin.
  EXPECT_EQ(ch2_CalcMapView(&map, &centre, 8, &centred), 0x80000000u);
  EXPECT_TRUE(centred);
  EXPECT_EQ(map.sMapView.sPointScreenOrg.x, (1 << 21) - 1024);
  EXPECT_EQ(map.sMapView.sPointLeftBottom.x, (1 << 21) - 1024 + 32);
  EXPECT_EQ(map.sMapView.sPointRightTop.y, (1 << 21) + 1024 - 32);
  EXPECT_NEAR(map.sMapView.fRange, 4.0, 1e-6);
  EXPECT_EQ(map.sMapView.fGridStep, 2.0);   // log2 4 = 2: index 5
  // Near the corner the origin is clamped to the map and the view is not centred.
  const POINT corner{100, 100};
  EXPECT_EQ(ch2_CalcMapView(&map, &corner, 0, &centred), 0x80000000u);
  EXPECT_FALSE(centred);
  EXPECT_EQ(map.sMapView.sPointScreenOrg.x, 0);
  // The chart view in grid units.
  map.sMapView.sPointScreenOrg = {-3 << 14, 5 << 14};
  // The level is log2 of the range, rounded to the nearest integer, plus 3. The two middle cases
  // sit on either side of the rounding point: log2 0.7 is about -0.515 and goes to -1, log2 0.7072
  // is just above -0.5 and goes to 0.
  const struct {
    double range;
    SINT level;
  } levels[] = {{1.0, 3}, {0.7, 2}, {0.7072, 3}, {4.0, 5}};
  for (const auto& l : levels) {
    map.sMapView.fRange = l.range;
    ch2_CalcChartView(&map);
    EXPECT_EQ(map.sChartView.iZoomLevel, l.level) << l.range;
  }
  // A grid unit is 2^14 absolute pixels, so the chart view's scaling is the zoom's 2 less 14, and
  // the origin is shifted right by 14. The unsigned field holds a negative origin as its bit
  // pattern, hence the cast.
  EXPECT_EQ(map.sChartView.iScaling, 2 - 14);
  EXPECT_EQ(static_cast<S32>(map.sChartView.ulViewOrigX), -3);
  EXPECT_EQ(map.sChartView.ulViewOrigY, 5u);
  EXPECT_EQ(map.sChartView.ulViewSizeX, 0u);   // 2048 >> 14
  // A range of 0 holds the level instead of converting minus infinity.
  map.sMapView.fRange = 0;
  ch2_CalcChartView(&map);
  EXPECT_LT(map.sChartView.iZoomLevel, -1000);
}

TEST(MapView, MembershipAndIntersections) {
  MAPCONTEXT2 map{};
  map.sMapView.sPointLeftBottom = {0, 0};
  map.sMapView.sPointRightTop = {100, 100};
  // The margin shrinks the view on each side: with 10, x must be at least 10, so 5 is out; with 5,
  // y = 95 lies on the reduced edge and is still in.
  const struct {
    POINT p;
    SINT margin;
    BOOL inside;
  } points[] = {{{0, 0}, 0, TRUE}, {{100, 50}, 0, TRUE}, {{5, 50}, 10, FALSE}, {{50, 95}, 5, TRUE}, {{101, 50}, 0, FALSE}};
  for (const auto& c : points) {
    // The preset 2 is neither TRUE nor FALSE, so a call that leaves its output unwritten fails the
    // comparison.
    BOOL inside = 2;
    ch2_IsPointInsideView(&map, &c.p, c.margin, &inside);
    EXPECT_EQ(inside, c.inside) << c.p.x << "," << c.p.y << " margin " << c.margin;
  }
  // A segment is outside when both ends lie beyond the same side. The last one has both ends
  // outside but on opposite sides, and it crosses the view.
  const struct {
    POINT a, b;
    BOOL outside;
  } segments[] = {{{-5, 10}, {-1, 90}, TRUE}, {{-5, 10}, {5, 90}, FALSE}, {{10, 101}, {90, 150}, TRUE},
                  {{-50, -50}, {150, 150}, FALSE}};
  for (const auto& c : segments) {
    BOOL outside = 2;
    ch2_IsSegmentOutsideView(&map, &c.a, &c.b, 0, &outside);
    EXPECT_EQ(outside, c.outside) << c.a.x << "," << c.a.y;
  }
  // y = 10 + 0.5 x crosses the left and right edges; y = 2 x - 50 the bottom and the top.
  POINT first{-1, -1}, second{-1, -1};
  EXPECT_EQ(ch2_ViewIntersection(&map, 0.5, 10, &first, &second), 0x80000000u);
  EXPECT_EQ(first.x, 0);
  EXPECT_EQ(first.y, 10);
  EXPECT_EQ(second.x, 100);
  EXPECT_EQ(second.y, 60);
  // At x = 0 and x = 100 this line has y = -50 and 150, both off the view, so the points come from
  // the other two edges: x = 50 / 2 = 25 and 150 / 2 = 75.
  EXPECT_EQ(ch2_ViewIntersection(&map, 2, -50, &first, &second), 0x80000000u);
  EXPECT_EQ(first.x, 25);
  EXPECT_EQ(first.y, 0);
  EXPECT_EQ(second.x, 75);
  EXPECT_EQ(second.y, 100);
}

TEST(MapView, ScaleScreenSizeAndDegrees) {
  MAPCONTEXT2 map = Map(0, 0, 1000000, 1000000, 1000 << 14, 1000 << 14, 15);
  map.sMapHeader.fMinField = 3704.54;   // a range of 1 mile at power 0
  // The power is log2 of the range rounded to the nearest integer: log2 11.4 is about 3.51, giving
  // 4. Beyond the limits, below 0 or above 15 here, the power is reported unclamped with a
  // warning, unlike the scaling of ch2_CalcMapZoom.
  const struct {
    double range;
    SINT power;
    ERRORCODE result;
  } scales[] = {{1.0, 0, 0x80000000u}, {8.0, 3, 0x80000000u}, {11.4, 4, 0x80000000u}, {0.3, -2, 0x10008102u},
                {1e9, 30, 0x10008101u}};
  for (const auto& c : scales) {
    SINT power = 99;
    EXPECT_EQ(ch2_CalcScale(&map, c.range, &power), c.result) << c.range;
    EXPECT_EQ(power, c.power) << c.range;
  }
  ch2_ClearMapZoom(&map);
  EXPECT_EQ(map.sMapZoom.fEle, 1.0);
  map.sMapZoom.fEle = 4.0;
  // A side below 512 is raised to 512 before it is multiplied by fEle, so 300 gives 512 x 4 = 2048
  // while 1000 gives 4000.
  ch2_SetScreenSize(&map, 300, 1000);
  EXPECT_EQ(map.sMapZoom.slGCSizeX, 2048);
  EXPECT_EQ(map.sMapZoom.slGCSizeY, 4000);
  // Degrees to the map's absolute pixels and back, within one pixel's metres.
  const POSITION p{2.0, 3.0};
  POINT pixel{};
  ASSERT_EQ(ch2_DegrToPixel(&map, &p, &pixel), 0x80000000u);
  EXPECT_NEAR(pixel.x, 333958.0 * 16.384, 400);   // 3 degrees east: about 334 km
  POSITION back{};
  EXPECT_EQ(ch2_PixelToDegr(&map, &pixel, &back), 0x80000000u);
  EXPECT_NEAR(back.lat, 2.0, 1e-4);
  EXPECT_NEAR(back.lon, 3.0, 1e-4);
}

TEST(Ranges, GridSteps) {
  const double inf = std::numeric_limits<double>::infinity();
  // Steps change at whole powers of two, rounding down: 3.9 still has the step 1, while the range
  // 4 above has 2. Zero, negative and NaN ranges take the smallest step, and infinity takes the
  // largest.
  const struct {
    double range, step;
  } cases[] = {{0, 0.1},     {1.5, 0.5},         {3.9, 1},          {100, 20},   {0.01, 0.1},
               {131072, 2400}, {inf, 2400},     {std::nan(""), 0.1}, {-5, 0.1}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ch2_RoundGridStep(c.range), c.step) << c.range;
}

TEST(Ranges, RoundingAndRatios) {
  // Ranges go up to the next power of two, so 0.3 becomes 0.5, whereas ch2_CalcScale takes the
  // nearest power and gives -2, that is 0.25.
  const struct {
    double in, out;
  } ranges[] = {{3, 4}, {4, 4}, {0.3, 0.5}};
  for (const auto& c : ranges) {
    FLOAT r = 0;
    EXPECT_EQ(ch2_RoundRange(c.in, &r), 0x80000000u);
    EXPECT_EQ(r, c.out) << c.in;
  }
  FLOAT r = -1;
  // 1.26 / 0.25 = 5.04 rounds to 5 steps, or 1.25. A step of 0 is refused and clears the output,
  // as the zero divisor does below; the ratio itself drops its sign.
  EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0.25, &r), 0x80000000u);
  EXPECT_EQ(r, 1.25);
  EXPECT_EQ(ch2_RoundToMileFrac(1.26, 0, &r), 0x810Eu);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(ch2_CalcRatio(6, -4, &r), 0x80000000u);
  EXPECT_EQ(r, 1.5);
  EXPECT_EQ(ch2_CalcRatio(6, 0, &r), 0x810Bu);
  EXPECT_EQ(r, 0);
}

TEST(Ranges, AutoRange) {
  POINT a{}, b{};
  const POSITION pa{0.0, 0.0}, pb{0.1, 0.0};   // six nautical miles north-south
  ASSERT_EQ(nv_DegrToMeter(&pa, &a), 0x80000000u);
  ASSERT_EQ(nv_DegrToMeter(&pb, &b), 0x80000000u);
  FLOAT range = 0;
  // Six miles are three on either side of the centre, rounded up to 4. With 256 pixels instead of
  // 512 the need doubles to six, rounded up to 8. The third argument is a lower bound, which wins
  // at 16.
  EXPECT_EQ(ch2_AutoRange(&a, &b, 1.0, 512, &range), 0x80000000u);
  EXPECT_EQ(range, 4.0);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 1.0, 256, &range), 0x80000000u);
  EXPECT_EQ(range, 8.0);
  EXPECT_EQ(ch2_AutoRange(&a, &b, 16.0, 512, &range), 0x80000000u);
  EXPECT_EQ(range, 16.0);
  // Equal points have no distance to fit, so the lower bound is returned with a warning.
  EXPECT_EQ(ch2_AutoRange(&a, &a, 2.0, 512, &range), 0x1000810Eu);
  EXPECT_EQ(range, 2.0);
  // The distance itself: six miles within the rounding of the metres.
  MAPCONTEXT2 map{};
  FLOAT d = 0;
  EXPECT_EQ(ch2_LinearDistance(&map, &a, &b, TRUE, &d), 0x80000000u);
  EXPECT_NEAR(d, 6.0, 0.001);
}

TEST(Ranges, FieldOfOneDegree) {
  POINT one{};
  const POSITION p{1.0, 0.0};
  ASSERT_EQ(nv_DegrToMeter(&p, &one), 0x80000000u);
  FLOAT field = 0;
  EXPECT_EQ(ch2_CalcField(0, one.y, 0, 0, &field), 0x80000000u);
  // One degree is 60 miles of 1852.27 metres, or 111136.2. Each zoom power halves the field, so
  // power 3 below divides it by 8.
  EXPECT_NEAR(field, 111136.2, 2.0);
  EXPECT_EQ(ch2_CalcField(0, one.y, 3, 0, &field), 0x80000000u);
  EXPECT_NEAR(field, 111136.2 / 8, 1.0);
  // The same y limit as in ch2_MeterToPixel applies, with the same code, and the field is cleared.
  EXPECT_EQ(ch2_CalcField(0, 15433199, 0, 0, &field), 0x8105u);
  EXPECT_EQ(field, 0);
}

}  // namespace
