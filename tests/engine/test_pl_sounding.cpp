// Spot soundings: the conversion into whole display units and tenths, checked against values
// worked out by hand, and over every stored value word in every unit pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/pl_point.h"

namespace {

struct Converted {
  SINT whole, tenths;
  UCHAR flags;
};

Converted Convert(FLOAT v, SINT from, SINT to) {
  Converted c{-7, -7, 0xEE};
  EXPECT_EQ(ConvertSpotSoundings(v, from, to, &c.whole, &c.tenths, &c.flags), ENG_SUCCESS);
  return c;
}

TEST(SpotSoundings, ConvertsIntoWholeUnitsAndTenths) {
  const struct {
    FLOAT value;
    SINT from, to;
    Converted want;
  } cases[] = {
      {12.34, 0, 0, {12, 3, 0}},
      {12.04, 0, 0, {12, 0, 1}},
      {31.5, 0, 0, {31, 5, 1}},
      {-1.2, 0, 0, {1, 2, 2}},
      {10, 1, 0, {3, 0, 1}},            // 3.048 m
      {30.0, 0, 0, {30, 0, 1}},
      {29.95, 0, 0, {29, 9, 0}},
      {30.05, 0, 0, {30, 0, 1}},
      {30.15, 0, 0, {30, 1, 1}},        // above 30 m: no tenth
      {98.42519685, 1, 1, {98, 4, 0}},  // at the feet threshold: tenth shown
      {98.5, 1, 1, {98, 5, 1}},
      {16.4105997, 2, 2, {16, 4, 0}},
      {16.42, 2, 2, {16, 4, 1}},
      {1, 0, 1, {3, 2, 0}},             // 3.280839895 ft
      {1, 0, 2, {0, 5, 0}},             // 0.54701999 fm
      {1, 2, 0, {1, 8, 0}},             // 1.8280867578532185 m
      {3, 2, 1, {17, 9, 0}},            // 3 x 1.82808... x 3.28083... = 17.99
      {-0.0, 0, 0, {0, 0, 1}},
      {5, 7, -3, {5, 0, 1}},            // unknown units count as metres
  };
  for (const auto& c : cases) {
    const Converted got = Convert(c.value, c.from, c.to);
    EXPECT_EQ(got.whole, c.want.whole) << c.value << " " << c.from << "→" << c.to;
    EXPECT_EQ(got.tenths, c.want.tenths) << c.value << " " << c.from << "→" << c.to;
    EXPECT_EQ(got.flags, c.want.flags) << c.value << " " << c.from << "→" << c.to;
  }
}

// A value word of 8191 with scale 3 in a fathom layer shown in feet: 819,100 fm are
// 4,912,683.279 ft, beyond 32 bits in thousandths; whole without tenth.
TEST(SpotSoundings, LargeFathomValueInFeetDoesNotOverflow) {
  const Converted got = Convert(819100.0, 2, 1);
  EXPECT_EQ(got.whole, 4912683);
  EXPECT_EQ(got.flags & 1, 1);
  EXPECT_EQ(got.flags & 2, 0);
}

// Every value word (13 bits) of every scale (value x 10^scale, scale 0-3), in each of the nine
// unit pairs: whole and tenths stay within a tenth of the converted value.
TEST(SpotSoundings, EveryValueWordOfEveryScaleInEveryUnitPair) {
  const double toMetres[3] = {1.0, 0.3048000000012192, 1.8280867578532185};
  const double fromMetres[3] = {1.0, 3.280839895, 0.54701999};
  for (SINT from = 0; from < 3; ++from) {
    for (SINT to = 0; to < 3; ++to) {
      for (int scale = 0; scale <= 3; ++scale) {
        const double factor = std::pow(10.0, scale);
        for (int word = 0; word < 8192; ++word) {
          const double v = word * factor;
          SINT whole = 0, tenths = 0;
          UCHAR flags = 0;
          ConvertSpotSoundings(v, from, to, &whole, &tenths, &flags);
          const double want = from == to ? v : v * toMetres[from] * fromMetres[to];
          const double got = static_cast<double>(whole) * 1000.0 + tenths * 100.0;
          ASSERT_LE(std::fabs(got - want * 1000.0), 100.0) << word << "e" << scale << " " << from << "→" << to;
          ASSERT_GE(tenths, 0);
          ASSERT_LE(tenths, 9);
        }
      }
    }
  }
}

}  // namespace
