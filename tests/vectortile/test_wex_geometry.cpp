// Transforms, vertices, coverage, tile addresses, Web Mercator and the metre conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vectortile/wex_library.h"
#include "vectortile/wex_metres.h"
#include "vectortile/wex_tile_id.h"

using namespace Tarvel;

namespace {

constexpr double PI = 3.14159265358979323846;
// NaN compares unequal to everything, itself included, so results are tested with isnan, and a
// table row can use it to mean that a value is not checked.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The tolerance is absolute, not relative, so callers working with large coordinates pass a wider
// one.
void s_vExpectPoint(KPoint p, double x, double y, double eps = 1e-9) {
  EXPECT_NEAR(p.X, x, eps);
  EXPECT_NEAR(p.Y, y, eps);
}

// Turns a raised WexException into its text, so a test can compare the exact message. If nothing
// is raised the returned text matches no expected message, and an exception of another type passes
// through and fails the test.
template <typename F>
std::string s_Raised(F f) {
  try {
    f();
  } catch (const WexException& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(WexTransform, TiePointsAndInverse) {
  // Three source points and their images fix the six coefficients. Going from (0,0) to (1,0) moves
  // X from 10 to 12, so X = 2x + 10; going to (0,1) moves Y from 20 to 23, so Y = 3y + 20. The
  // inverse then takes (14, 29) back to (2, 3).
  const Transform t(KPoint(0, 0), KPoint(1, 0), KPoint(0, 1), KPoint(10, 20), KPoint(12, 20), KPoint(10, 23));
  EXPECT_DOUBLE_EQ(t.Forward().X.A, 2);
  EXPECT_DOUBLE_EQ(t.Forward().X.B, 0);
  EXPECT_DOUBLE_EQ(t.Forward().X.C, 10);
  EXPECT_DOUBLE_EQ(t.Forward().Y.A, 0);
  EXPECT_DOUBLE_EQ(t.Forward().Y.B, 3);
  EXPECT_DOUBLE_EQ(t.Forward().Y.C, 20);
  s_vExpectPoint(t.ToSource(KPoint(14.0, 29.0)), 2, 3);
  for (const KPoint p : {KPoint(0.5, -7.25), KPoint(1e6, 3.0), KPoint(-2.0, 0.0)}) s_vExpectPoint(t.ToSource(t.ToDest(p)), p.X, p.Y, 1e-6);
}

TEST(WexTransform, ShortcutBranchesEqualTheGeneralFormula) {
  // s1.X == s3.X and s1.Y == s3.Y take the shortcuts; a rotated order takes the general formula.
  const KPoint a(1, 1), b(5, 2), c(1, 4), d(7, 1), e(3, 7);
  // A known affine map makes the images, so all three transforms must recover the same
  // coefficients whatever points they were built from. For example, a = (1, 1) goes to (1.5,
  // 3.25).
  auto image = [](KPoint p) { return KPoint(0.5 * p.X - 2 * p.Y + 3, 4 * p.X + 0.25 * p.Y - 1); };
  const Transform shortX(a, b, c, image(a), image(b), image(c));  // a.X == c.X
  const Transform shortY(a, b, d, image(a), image(b), image(d));  // a.Y == d.Y
  const Transform general(b, c, e, image(b), image(c), image(e));
  for (const Transform* t : {&shortX, &shortY, &general}) {
    EXPECT_NEAR(t->Forward().X.A, 0.5, 1e-12);
    EXPECT_NEAR(t->Forward().X.B, -2, 1e-12);
    EXPECT_NEAR(t->Forward().X.C, 3, 1e-12);
    EXPECT_NEAR(t->Forward().Y.A, 4, 1e-12);
    EXPECT_NEAR(t->Forward().Y.B, 0.25, 1e-12);
    EXPECT_NEAR(t->Forward().Y.C, -1, 1e-12);
  }
}

TEST(WexTransform, RotationScaleAndRoot) {
  const TiePoint tie(3, 4, 100, 200);
  const Transform shift(tie, 0, 1);
  s_vExpectPoint(shift.ToDest(KPoint(3, 4)), 100, 200);
  s_vExpectPoint(shift.ToDest(KPoint(5, 9)), 102, 205);
  // (4, 4) lies one unit right of the tie point. A quarter turn makes that offset (0, 1), the
  // scale doubles it to (0, 2), and adding (100, 200) gives (100, 202).
  const Transform turn(tie, PI / 2, 2);
  s_vExpectPoint(turn.ToDest(KPoint(4, 4)), 100, 202);
  s_vExpectPoint(turn.ToSource(KPoint(100, 202)), 4, 4);
  // At this many metres per pixel, 256 pixels cover about 40075017 metres, the full width of Web
  // Mercator, so pixels 0 to 256 map to 0 to 1.
  const Transform root = Transform::RootTransform(256, 256, 0, 0, 0, 156543.03392804097);
  s_vExpectPoint(root.ToDest(KPoint(128, 128)), 0.5, 0.5);
  s_vExpectPoint(root.ToDest(KPoint(0, 0)), 0, 0);
  s_vExpectPoint(root.ToDest(KPoint(256, 256)), 1, 1);
  EXPECT_EQ(KPoint(1.5, -2.0).ToString(), "(1.5, -2)");
  EXPECT_EQ(TiePoint(1, 2, 3, 4).ToString(), "[(1, 2), (3, 4)]");
}

TEST(WexUtil, NaNEmptyAndCopies) {
  EXPECT_FALSE(Util::isNaN(INF));
  EXPECT_FALSE(Util::isNaN(-INF));
  EXPECT_FALSE(Util::isNaN(std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(Util::isNaN(1.0));
  EXPECT_TRUE(Util::isNaN(NaN));
  EXPECT_TRUE(Util::isNaN(std::numeric_limits<double>::signaling_NaN()));
  EXPECT_TRUE(Util::isNaN(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_TRUE(Util::isNaN(std::numeric_limits<float>::signaling_NaN()));
  // The integer overloads take a raw bit pattern, not a number. A NaN has all exponent bits set
  // and a fraction that is not zero, so 0x7F800001 is one while 0x7F800000 is infinity.
  EXPECT_TRUE(Util::isNaN(UInt32{0x7F800001}));
  EXPECT_TRUE(Util::isNaN(UInt32{0xFFFFFFFF}));
  EXPECT_FALSE(Util::isNaN(UInt32{0x7F800000}));
  EXPECT_TRUE(Util::isNaN(UInt64{0x7FF0000000000001}));
  EXPECT_FALSE(Util::isNaN(UInt64{0xFFF0000000000000}));
  EXPECT_TRUE(Util::isEmpty(" \t\n"));
  EXPECT_TRUE(Util::isEmpty(""));
  EXPECT_FALSE(Util::isEmpty(" a"));
  // The explicit length keeps the zero byte inside the string. Comparing five bytes proves that
  // the copy goes on past it and still adds a terminator.
  char* copy = Util::stringToChar(std::string("ab\0c", 4));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, "ab\0c\0", 5), 0);
  // The copy belongs to the caller and is released with free, not delete.
  std::free(copy);
}

TEST(WexVertex, WideningQuadrantsAndChildren) {
  // Widening repeats the small value through all 32 bits, so 0x80 becomes 0x80808080. The largest
  // 8-bit or 16-bit value thus reaches 0xFFFFFFFF exactly, which a plain shift would miss.
  struct Case {
    Vertex32 in;
    WexVertexEncoding encoding;
    Vertex32 out;
  } cases[] = {{{0xFF, 0}, WexVertexEncoding_U8, {0xFFFFFFFF, 0}},
               {{0x80, 0x01}, WexVertexEncoding_U8, {0x80808080, 0x01010101}},
               {{0x1234, 0xFFFF}, WexVertexEncoding_U16, {0x12341234, 0xFFFFFFFF}},
               {{0x12345678, 9}, WexVertexEncoding_U32, {0x12345678, 9}}};
  for (const Case& c : cases) {
    const Vertex32 v = Vertex::ToVertex32(c.in, c.encoding);
    EXPECT_EQ(v.X, c.out.X);
    EXPECT_EQ(v.Y, c.out.Y);
  }
  EXPECT_EQ(Vertex::MaxVertexValue(WexVertexEncoding_U8), 255u);
  EXPECT_EQ(Vertex::MaxVertexValue(WexVertexEncoding_U16), 65535u);
  EXPECT_EQ(Vertex::MaxVertexValue(WexVertexEncoding_U32), 4294967295u);
  // The top bit of X adds 1 and the top bit of Y adds 2, so 0x7FFFFFFF still counts as the near
  // half.
  EXPECT_EQ(Vertex::Vertex32Quadrant(Vertex32{0x80000000, 0x7FFFFFFF}), 1);
  EXPECT_EQ(Vertex::Vertex32Quadrant(Vertex32{0, 0x80000000}), 2);
  // Going down to the child doubles each coordinate and drops the bit that chose the quadrant:
  // 0xC0000001 becomes 0x80000002.
  const Vertex32 child = Vertex32Range::ChildVertex(Vertex32{0xC0000001, 0x40000000});
  EXPECT_EQ(child.X, 0x80000002u);
  EXPECT_EQ(child.Y, 0x80000000u);
  // A 16-bit vertex stands for every position sharing its upper half, so the low 0x8000 is
  // ignored. 0x40000000 to 0x4000FFFF doubles to 0x80000000 to 0x8001FFFF. The 32-bit case keeps
  // all bits and covers two positions, and the 8-bit one covers 0x80000000 to 0x81FFFFFF.
  EXPECT_EQ(Vertex32Range::ChildCoverage(Vertex32{0x40008000, 0}, WexVertexEncoding_U16).ToStringHex(),
            "(V32(0x80000000, 0x00000000)..V32(0x8001FFFF, 0x0001FFFF))");
  EXPECT_EQ(Vertex32Range::ChildCoverage(Vertex32{0x40008000, 0}, WexVertexEncoding_U32).ToStringHex(),
            "(V32(0x80010000, 0x00000000)..V32(0x80010001, 0x00000001))");
  EXPECT_EQ(Vertex32Range::ChildCoverage(Vertex32{0x40008000, 0}, WexVertexEncoding_U8).ToString(),
            "(V32(2147483648, 0)..V32(2181038079, 33554431))");
  EXPECT_EQ(s_Raised([] { Vertex32Range::ChildCoverage(Vertex32{1, 1}, static_cast<WexVertexEncoding>(3)); }),
            "Unrecognized vertex encoding");
  EXPECT_EQ(Vertex::ToString(Vertex8{1, 255}), "V8(1, 255)");
  EXPECT_EQ(Vertex::ToStringHex(Vertex16{0xAB, 1}), "V16(0x00AB, 0x0001)");
}

TEST(WexVertex, RangesAndCoverage) {
  // The arguments run min X, min Y, max X, max Y, and both ends belong to the range.
  const Vertex32Range r = Vertex32Range::New(10, 20, 30, 40);
  EXPECT_TRUE(r.Contains(Vertex32{10, 20}));
  EXPECT_TRUE(r.Contains(Vertex32{30, 40}));
  EXPECT_FALSE(r.Contains(Vertex32{9, 20}));
  EXPECT_FALSE(r.Contains(Vertex32{10, 19}));
  EXPECT_FALSE(r.Contains(Vertex32{31, 40}));
  EXPECT_FALSE(r.Contains(Vertex32{30, 41}));
  const Coverage c(0, 0, 10, 10);
  EXPECT_TRUE(c.Contains(Vertex(10, 5, 0)));
  EXPECT_TRUE(c.OnBoundary(Vertex(10, 5, 0)));
  EXPECT_TRUE(c.Contains(Vertex(5, 5, 0)));
  EXPECT_FALSE(c.OnBoundary(Vertex(5, 5, 0)));
  // The point is on the line x = 10 but above the rectangle's top, so matching one edge coordinate
  // is not enough.
  EXPECT_FALSE(c.OnBoundary(Vertex(10, 11, 0)));
  // Sharing only the edge x = 10 counts as intersecting.
  EXPECT_TRUE(c.Intersects(Coverage(10, 0, 20, 10)));
  EXPECT_FALSE(c.Intersects(Coverage(10.5, 0, 20, 10)));
  EXPECT_DOUBLE_EQ(c.Perimeter(), 40);
  // A default coverage is empty: it contains nothing, meets nothing and has no boundary, and its
  // perimeter is NaN rather than 0.
  const Coverage none;
  EXPECT_FALSE(none.Contains(0, 0));
  EXPECT_FALSE(none.Intersects(c));
  EXPECT_FALSE(none.OnBoundary(Vertex(0, 0, 0)));
  EXPECT_TRUE(std::isnan(none.Perimeter()));
  const Coverage order(1, 2, 3, 4);
  EXPECT_EQ(order.MinX(), 1);
  EXPECT_EQ(order.MinY(), 2);
  EXPECT_EQ(order.MaxX(), 3);
  EXPECT_EQ(order.MaxY(), 4);
  // The third number plays no part: 9 and -9 differ, yet the result is the plain 3-4-5 distance.
  EXPECT_DOUBLE_EQ(Vertex(0, 0, 9).Distance(Vertex(3, 4, -9)), 5);
}

TEST(WexTileId, ColumnsPansAndFamily) {
  // Level 3 has 8 columns, and X(true) wraps into 0 to 7. In C++ -9 % 8 is -1, so negative columns
  // need a correction to reach 7; X(false) gives the column unwrapped.
  EXPECT_EQ(TileId(-1, 0, 3).X(true), 7);
  EXPECT_EQ(TileId(8, 0, 3).X(true), 0);
  EXPECT_EQ(TileId(-9, 0, 3).X(true), 7);
  EXPECT_EQ(TileId(-1, 0, 3).X(false), -1);
  EXPECT_EQ(TileId(5, 0, 0).X(true), 0);
  EXPECT_EQ(TileId(-5, 0, 0).X(true), 0);
  // Moves stop at the edge of the map instead of wrapping: 2 - 5 becomes column 0, not 5, and
  // panning 100 tiles ends at row or column 7.
  EXPECT_EQ(TileId(2, 1, 3).translate(-5, 0), TileId(0, 1, 3));
  EXPECT_EQ(TileId(2, 1, 3).PanSouth(100), TileId(2, 7, 3));
  EXPECT_EQ(TileId(2, 1, 3).PanEast(100), TileId(7, 1, 3));
  EXPECT_EQ(TileId(2, 1, 3).PanNorth(1), TileId(2, 0, 3));
  EXPECT_EQ(TileId(2, 1, 3).PanWest(1), TileId(1, 1, 3));
  // A child doubles the column and row, and quadrant 3 adds one to both: (2 + 1, 4 + 1) = (3, 5).
  EXPECT_EQ(TileId(1, 2, 2).Child(3), TileId(3, 5, 3));
  EXPECT_EQ(TileId(3, 5, 3).Parent(), TileId(1, 2, 2));
  EXPECT_EQ(s_Raised([] { TileId::Root().Parent(); }), "This tile has no parent");
  EXPECT_EQ(TileId(3, 5, 3).GetQuadrant(), 2);
  EXPECT_EQ(s_Raised([] { TileId::Root().GetQuadrant(); }), "Cannot find quadrant of root tile");
  // With 256-pixel tiles, 128 is the first pixel of the far half, so 127 still belongs to the near
  // one.
  EXPECT_EQ(TileId::GetQuadrant(128, 0), 1);
  EXPECT_EQ(TileId::GetQuadrant(127, 255), 2);
  EXPECT_EQ(*TileId(0, 0, 1).ChildForPoint(200, 200), TileId(1, 1, 2));
  EXPECT_EQ(*TileId(5, 6, 3).RelativeTileId(1), TileId(1, 2, 2));
  EXPECT_EQ(*TileId(5, 6, 3).RelativeTileId(3), TileId(0, 0, 0));
  // Level 3 can go up three levels at most, which reaches the root.
  EXPECT_EQ(s_Raised([] { TileId(5, 6, 3).RelativeTileId(4); }), "Invalid level adjustment");
  // The column takes the lowest 29 bits, the row the next 29, and the level starts at bit 58. That
  // is just enough for the 2^29 columns of level 29, the highest level ClampLevel allows.
  EXPECT_EQ(TileId(1, 2, 3).Encode(), (UInt64{3} << 58) + (UInt64{2} << 29) + 1);
  EXPECT_EQ(TileId(3, 5, 4).ToString(), "(3, 5) [4]");
  EXPECT_TRUE(TileId::Root().IsRoot());
}

TEST(WexTileId, TransformPointerCopyAndAssignment) {
  TileId a(1, 1, 1);
  const Transform root = Transform::RootTransform(512, 256, 1e6, -2e6, 0.4, 1000.0);
  a.SetTransform(root, 256);
  ASSERT_TRUE(a.TransformPtr);
  // The tile's own transform maps points in root units as the root transform does.
  for (const KPoint p : {KPoint(0.5, 0.5), KPoint(1.0, 1.0), KPoint(0.75, 0.6)}) {
    const KPoint want = root.ToDest(p);
    s_vExpectPoint(a.TransformPtr->ToDest(p), want.X, want.Y, 1e-6);
  }
  // Copy construction and assignment differ: a copy starts without a transform, while an assigned
  // tile points to the very same one. Equality is checked only after assignment here.
  const TileId copy(a);
  EXPECT_FALSE(copy.TransformPtr);
  TileId assigned(0, 0, 0);
  assigned = a;
  EXPECT_EQ(assigned.TransformPtr, a.TransformPtr);
  EXPECT_EQ(assigned, a);
}

TEST(WexTileId, RootTileAndLocation) {
  double rx = 0, ry = 0;
  // Pixel 128 of column 1 is pixel 256 + 128 = 384 on level 1, and halving gives 192 on the root
  // tile. Row 1 gives (256 + 0) / 2 = 128.
  TileId(1, 1, 1).ToRootTile(128, 0, &rx, &ry, 256);
  EXPECT_DOUBLE_EQ(rx, (256 + 128) / 2.0);
  EXPECT_DOUBLE_EQ(ry, 128);
  TileId(0, 0, 0).ToRootTile(Vertex32{4294967295u, 0}, &rx, &ry, 256);
  EXPECT_NEAR(rx, 256, 1e-9);
  // Starts at 1 so that the zeros below prove both outputs were written.
  double lat = 1, lon = 1;
  TileId(1, 1, 1).GetLocation(0, 0, &lat, &lon, 256);
  EXPECT_NEAR(lat, 0, 1e-9);
  EXPECT_NEAR(lon, 0, 1e-9);
}

TEST(WexWebMercator, TileIdsAtEdges) {
  EXPECT_EQ(WebMercator::GetTileId(1, 0, 0), TileId(1, 1, 1));
  // Level 3 tiles are about 5009377 metres wide, so one metre past the west edge is a tiny
  // negative fraction of a column, and it gives 0, not -1.
  EXPECT_EQ(WebMercator::GetTileId(3, -WebMercator::halfEC - 1, 0).X(false), 0);
  const TileId east = WebMercator::GetTileId(3, WebMercator::halfEC, 0);
  // The east edge belongs to the column after the last one, 7. Unwrapped it is 8, and wrapping
  // brings it to column 0.
  EXPECT_EQ(east.X(false), 8);
  EXPECT_EQ(east.X(true), 0);
  EXPECT_EQ(WebMercator::GetTileId(3, WebMercator::LonToX(-180, true), 0).X(false), 0);
  EXPECT_GT(WebMercator::LatToY(86), WebMercator::halfEC);
  // Latitude 86 lies about a quarter of a tile above the top edge and still gives row 0. At 1.5
  // times halfEC the point is two whole tiles outside, and the row goes negative.
  EXPECT_EQ(WebMercator::GetTileId(3, 0, WebMercator::LatToY(86)).Y(), 0);
  EXPECT_LT(WebMercator::GetTileId(3, 0, WebMercator::halfEC * 1.5).Y(), 0);
  EXPECT_EQ(s_Raised([] { WebMercator::GetTileId(3, NaN, 0); }), "Coordinate is not a number");
  // Infinity is refused with the same message as NaN.
  EXPECT_EQ(s_Raised([] { WebMercator::GetTileId(3, 0, INF); }), "Coordinate is not a number");
  EXPECT_TRUE(std::isnan(WebMercator::LatToY(91)));
}

TEST(WexWebMercator, CoverageAndDegrees) {
  const Coverage root = WebMercator::GetCoverage(TileId::Root());
  EXPECT_DOUBLE_EQ(root.MinX(), -20037508.342789244);
  EXPECT_DOUBLE_EQ(root.MinY(), -20037508.342789244);
  EXPECT_DOUBLE_EQ(root.MaxX(), 20037508.342789244);
  EXPECT_DOUBLE_EQ(root.MaxY(), 20037508.342789244);
  // Column -1 at level 1 wraps to column 1, so the two coverages must be identical, not just
  // close.
  const Coverage wrapped = WebMercator::GetCoverage(TileId(-1, 0, 1)), one = WebMercator::GetCoverage(TileId(1, 0, 1));
  EXPECT_EQ(wrapped.MinX(), one.MinX());
  EXPECT_EQ(wrapped.MaxX(), one.MaxX());
  EXPECT_EQ(wrapped.MinY(), one.MinY());
  EXPECT_EQ(wrapped.MaxY(), one.MaxY());
  int w = 0, h = 0, x = 0, y = 0;
  // The integer form cuts off the fraction, giving 20037508 from 20037508.34. X and Y are the
  // lower left corner, which for this tile is the centre of the map.
  WebMercator::GetCoverageRect(TileId(1, 0, 1), &w, &h, &x, &y);
  EXPECT_EQ(w, 20037508);
  EXPECT_EQ(h, 20037508);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // With wrapping, 190 degrees becomes 190 - 360 = -170, while exactly 180 stays positive. The
  // factor is the metres in one degree, 20037508.34 / 180.
  EXPECT_DOUBLE_EQ(WebMercator::LonToX(190, true), -170 * 111319.49079327357);
  EXPECT_DOUBLE_EQ(WebMercator::LonToX(190, false), 190 * 111319.49079327357);
  EXPECT_DOUBLE_EQ(WebMercator::LonToX(180, true), 180 * 111319.49079327357);
  for (double lon : {-180.0, -80.222, 0.0, 33.5, 179.9}) EXPECT_NEAR(WebMercator::XToLon(WebMercator::LonToX(lon, true)), lon, 1e-9);
  for (double lat : {-85.0, -25.7, 0.0, 45.0, 89.0}) EXPECT_NEAR(WebMercator::YToLat(WebMercator::LatToY(lat)), lat, 1e-9);
}

TEST(WexWebMercator, LevelsAndMinRatio) {
  // The ratio is shared by the whole process, so the Level results below hold only if it still has
  // this starting value.
  ASSERT_DOUBLE_EQ(WebMercator::MinRatio(), 0.5744);
  EXPECT_EQ(WebMercator::Level(0.5744), 0);
  EXPECT_EQ(WebMercator::Level(0.5743), -1);
  // Each further level needs twice the scale: level 1 begins at 2 * 0.5744 = 1.1488, which 1.15
  // just passes. Once the ratio is 1.0, level 1 begins at 2.0 and the same 1.15 gives 0.
  EXPECT_EQ(WebMercator::Level(1.15), 1);
  // Scales that are not finite and positive give level 0.
  for (double s : {0.0, -1.0, NaN, INF, -INF}) EXPECT_EQ(WebMercator::Level(s), 0) << s;
  EXPECT_EQ(WebMercator::Level(0), 0);
  EXPECT_EQ(WebMercator::Level(-5), 0);
  EXPECT_EQ(WebMercator::ClampLevel(-3), 0);
  EXPECT_EQ(WebMercator::ClampLevel(40), 29);
  // Values out of range are ignored rather than clamped, so the ratio is unchanged after both
  // calls.
  WebMercator::SetMinRatio(8);
  WebMercator::SetMinRatio(0.1);
  EXPECT_DOUBLE_EQ(WebMercator::MinRatio(), 0.5744);
  WebMercator::SetMinRatio(1.0);
  EXPECT_DOUBLE_EQ(WebMercator::MinRatio(), 1.0);
  EXPECT_EQ(WebMercator::Level(1.15), 0);
  // Puts the shared ratio back, since tests that run later in this process would otherwise see
  // 1.0.
  WebMercator::SetMinRatio(0.5744);
  // The results fit rootMPP divided by the argument, so 0 gives infinity. RootScaleFactor goes the
  // other way, a quarter of rootMPP giving 4.
  EXPECT_TRUE(std::isinf(WebMercator::LevelMpp(0)));
  EXPECT_DOUBLE_EQ(WebMercator::LevelMpp(1), WebMercator::rootMPP);
  EXPECT_DOUBLE_EQ(WebMercator::RootScaleFactor(WebMercator::rootMPP / 4), 4);
}

TEST(WexWebMercator, Vertex32OnTheTile) {
  const TileId t(1, 0, 1);
  const Coverage c = WebMercator::GetCoverage(t);
  // Vertex Y grows downwards, so the top left corner is MinX with MaxY.
  Vertex32 v = t.GetVertex32(c.MinX(), c.MaxY());
  EXPECT_EQ(v.X, 0u);
  EXPECT_EQ(v.Y, 0u);
  // The far corner gives the largest 32-bit value. A full 2^32 would not fit and would wrap to 0,
  // the opposite corner.
  v = t.GetVertex32(c.MaxX(), c.MinY());
  EXPECT_EQ(v.X, 4294967295u);
  EXPECT_EQ(v.Y, 4294967295u);
  const double half = (c.MaxX() - c.MinX()) / 2;
  EXPECT_EQ(s_Raised([&] { t.GetVertex32(c.MaxX() + half, c.MaxY()); }), "Coordinate is not on the tile");
  EXPECT_EQ(s_Raised([&] { t.GetVertex32(NaN, c.MaxY()); }), "Coordinate is not on the tile");
  v = TileId::Root().GetVertex32LL(0, 0);
  EXPECT_EQ(v.X, 2147483648u);
  EXPECT_EQ(v.Y, 2147483648u);
}

TEST(WexWebMercator, RangeIncludes) {
  TileId tl(2, 1, 2), br(2, 1, 2);
  const TileRange r(tl, br);
  // A coarser tile is included when it contains part of the range: (2, 1) at level 2 lies in (1,
  // 0) at level 1. A finer tile is not, even though (4, 2) at level 3 lies inside the range's only
  // tile.
  const TileId in1(1, 0, 1), in0(0, 0, 0), out2(3, 1, 2), fine(4, 2, 3);
  EXPECT_TRUE(r.Includes(&in1));
  EXPECT_TRUE(r.Includes(&in0));
  EXPECT_FALSE(r.Includes(&out2));
  EXPECT_FALSE(r.Includes(&fine));
  EXPECT_TRUE(r.Includes(&tl));
  EXPECT_EQ(r.ToString(), "((2, 1) [2] .. (2, 1) [2])");
}

TEST(WexMetres, DegreesToMetres) {
  struct Case {
    double lat, lon;
    ERRORCODE code;
    PIXEL x, y;
  } cases[] = {
      {0, 180, WEX_OK, 20038297, 0},
      {0, 181, WEX_OK, -19926979, 0},
      {0, -360, WEX_OK, 6, 0},
      {0, 360.5, WEX_LONGITUDE_RANGE, 0, 0},
      {86.0001, 10, WEX_LATITUDE_RANGE, 77, 0},  // x left as it was
      {NaN, 10, WEX_LATITUDE_RANGE, 77, 0},
      {INF, 10, WEX_LATITUDE_RANGE, 77, 0},
      {-INF, 10, WEX_LATITUDE_RANGE, 77, 0},
      {0, NaN, WEX_LONGITUDE_RANGE, 0, 0},
      {0, INF, WEX_LONGITUDE_RANGE, 0, 0},
      {0, -INF, WEX_LONGITUDE_RANGE, 0, 0},
  };
  // Wrapping fits a full circle of 40076600 metres, slightly more than 360 degrees give. So 181
  // degrees, 20149621 metres, becomes -19926979, and -360 degrees, -40076594 metres, becomes 6
  // rather than 0. On a latitude error y is set to 0 and x is left alone; on a longitude error
  // both are 0.
  for (const Case& c : cases) {
    const POSITION pos{c.lat, c.lon};
    POINT p{77, 99};
    EXPECT_EQ(fnv_DegrToMeter(&pos, &p), c.code) << c.lat << " " << c.lon;
    EXPECT_EQ(p.x, c.x) << c.lat << " " << c.lon;
    EXPECT_EQ(p.y, c.y) << c.lat << " " << c.lon;
  }
  // Exactly 86 degrees is still accepted, while 86.0001 in the table is not.
  const POSITION north{86.0, 0};
  POINT p{0, 0};
  EXPECT_EQ(fnv_DegrToMeter(&north, &p), WEX_OK);
  EXPECT_GT(p.y, 21000000);
}

TEST(WexMetres, MetresToDegrees) {
  struct Case {
    PIXEL x, y;
    ERRORCODE code;
    double lat, lon;  // NaN: not checked
  } cases[] = {
      {0, 15433198, WEX_OK, NaN, 0},
      {0, 15433199, WEX_LATITUDE_RANGE, 0, 55},  // lon left as it was
      {0, -15433199, WEX_LATITUDE_RANGE, 0, 55},
      {20038300, 0, WEX_OK, 0, 180.0},
      {-20038300, 0, WEX_OK, 0, -180.0},
      {20038301, 0, WEX_LONGITUDE_RANGE, 0, 0.0},
      {0, 0, WEX_OK, 0, 0},
  };
  // The latitude limit of 15433198 is inclusive and far below the 21000000 that DegrToMeter can
  // produce, so not every converted point can be converted back. A latitude error sets lat to 0
  // and stops before lon; a longitude error sets lon to 0.
  for (const Case& c : cases) {
    const POINT p{c.x, c.y};
    POSITION pos{55, 55};
    EXPECT_EQ(fnv_MeterToDegr(&p, &pos), c.code) << c.x << " " << c.y;
    // NaN equals nothing, so comparing it would fail every time.
    if (!std::isnan(c.lat)) {
      EXPECT_EQ(pos.lat, c.lat) << c.x << " " << c.y;
    }
    EXPECT_EQ(pos.lon, c.lon) << c.x << " " << c.y;
  }
  // A round trip through degrees at the simulator's start.
  const POSITION start{25.708, -80.222};
  POINT mm{0, 0};
  ASSERT_EQ(fnv_DegrToMeter(&start, &mm), WEX_OK);
  POSITION back{0, 0};
  ASSERT_EQ(fnv_MeterToDegr(&mm, &back), WEX_OK);
  // One metre is about 0.000009 degrees, so the tolerance leaves room for rounding to whole
  // metres.
  EXPECT_NEAR(back.lat, 25.708, 1e-5);
  EXPECT_NEAR(back.lon, -80.222, 1e-5);
}

TEST(WexMetres, TarvelRavickAndBitmap) {
  const POINT zero{0, 0};
  const POINT r = Util::TMMtoRMM(&zero);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  // This y is beyond the 15433198 metres that MetresToDegrees accepts.
  const POINT far{0, 20000000};
  EXPECT_EQ(s_Raised([&] { Util::TMMtoRMM(&far); }), "can't convert Tarvel MM to Ravick MM");
  const KPoint farK(0.0, 20000000.0);
  // The POINT and KPoint overloads raise differently worded messages, and the plain function uses
  // the KPoint wording. The exact texts are compared, so they must be kept.
  EXPECT_EQ(s_Raised([&] { Util::TMMtoRMM(&farK); }), "Can't convert TarvelMM to RavickMM");
  // Starts at 5 to show that a failed conversion leaves the output as it was.
  POINT out{5, 5};
  EXPECT_EQ(s_Raised([&] { WexFile_TarvelMMToRavickMM(nullptr, &far, &out); }), "Can't convert TarvelMM to RavickMM");
  EXPECT_EQ(out.x, 5);
  const POINT ravick{-8930000, 2960000};
  const POINT tarvel = Util::RMMtoTMM(&ravick);
  const POINT again = Util::TMMtoRMM(&tarvel);
  // Two conversions in a row may each round, hence the tolerance of 2.
  EXPECT_NEAR(again.x, ravick.x, 2);
  EXPECT_NEAR(again.y, ravick.y, 2);
  const KPoint north(0.0, 2.5e7);
  EXPECT_EQ(s_Raised([&] { Util::RMMtoTMM(&north); }), "can't convert Ravick MM to Tarvel MM");
  const KPoint p(1000 + 10, 2000 + 5);
  // The point is (10, 5) from the centre, and scale 1048576 keeps that size: 512 + 10, 300 + 5. A
  // quarter turn makes the offset (-5, 10), giving (507, 310). Half the scale halves it to (5,
  // 2.5), giving (517, 302.5).
  s_vExpectPoint(Util::TMMtoBitmap(&p, 1000, 2000, 512, 300, 0, 1048576), 522, 305);
  s_vExpectPoint(Util::TMMtoBitmap(&p, 1000, 2000, 512, 300, PI / 2, 1048576), 507, 310);
  s_vExpectPoint(Util::TMMtoBitmap(&p, 1000, 2000, 512, 300, 0, 524288), 517, 302.5);
}

}  // namespace
