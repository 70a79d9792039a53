// The renderer's fixed-point matrices: the sine table and its quadrants, the camera matrix
// (worked by hand for a quarter turn), the perspective matrix of the 3D chart, products that
// keep the low 64 bits and shift the sum once, and the conversion to floats.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "terrain/render/ts_matrix.h"

namespace {

std::vector<int64_t> Entries(const tsMatrix& m) { return std::vector<int64_t>(&m.m[0][0], &m.m[0][0] + 16); }

tsMatrix Identity() {
  tsMatrix m;
  tsMatrix_Identity(&m);
  return m;
}

TEST(TsMatrix, SineTableRows) {
  const struct {
    int i, v;
  } rows[] = {{0, 0}, {1, 25}, {64, 1607}, {256, 6275}, {341, 8192}, {512, 11594}, {768, 15144}, {1022, 16383}, {1023, 16384}, {1024, 16384}};
  for (const auto& r : rows) EXPECT_EQ(SinTab[r.i], r.v) << r.i;
}

TEST(TsMatrix, TrigByQuadrant) {
  const struct {
    S32 angle, sin, cos;
  } cases[] = {
      {0, 0, 0x40000000},
      {0x10000, 0x40000000, 0},
      {0x10000 - 64, 0x40000000, 25 << 16},  // entry 1023 already 16384; cosine entry 1
      {0x40000, 0, 0x40000000},
      {-0x10000, -0x40000000, 0},            // taken as 0x30000
      {0x20000, 0, -0x40000000},
      {0x20000 + 64, -(25 << 16), -0x40000000},
      {64 * 341, 8192 << 16, 0},             // cosine: (0x20000 - 87360) >> 6 = entry 683
  };
  for (const auto& c : cases) {
    TrigRec t{};
    tsMatrix_Trig(c.angle, &t);
    EXPECT_EQ(t.sin, c.sin) << c.angle;
    if (c.angle == 64 * 341) {
      EXPECT_EQ(t.cos, SinTab[683] << 16);
    } else {
      EXPECT_EQ(t.cos, c.cos) << c.angle;
    }
  }
}

TEST(TsMatrix, CameraMatrix) {
  tsMatrix m;
  const S32 zero[3] = {0, 0, 0};
  tsMatrix_Set(&m, 0, 0, 12345, zero);
  EXPECT_EQ(Entries(m), Entries(Identity()));
  const S32 c[3] = {1 << 16, 2 << 16, 3 << 16};
  tsMatrix_Set(&m, 0, 0, 0, c);
  tsMatrix t = Identity();
  tsMatrix_Translatex(&t, c[0], c[1], c[2]);
  EXPECT_EQ(Entries(m), Entries(t));
  // A quarter turn of yaw: sY 1.0, cY 0. Rows (0, 0, 1), (0, 1, 0), (-1, 0, 0); translation
  // tx = -cz, u = cx, ty = cy, tz = u.
  tsMatrix_Set(&m, 0x10000, 0, 0, c);
  EXPECT_EQ(Entries(m), (std::vector<int64_t>{0, 0, 0x10000, 0, 0, 0x10000, 0, 0, -0x10000, 0, 0, 0, -(3 << 16), 2 << 16,
                                              1 << 16, 0x10000}));
  // The task's pitch 245396 (337 degrees): cP and sP from the table, -sP in m[1][2].
  TrigRec p;
  tsMatrix_Trig(245396, &p);
  tsMatrix_Set(&m, 0, 245396, 0, zero);
  EXPECT_EQ(m.m[1][1], p.cos >> 14);
  EXPECT_EQ(m.m[1][2], -(p.sin >> 14));
  EXPECT_EQ(m.m[2][1], (int64_t{0x10000} * (p.sin >> 14)) >> 16);
  EXPECT_LT(p.sin, 0);
}

TEST(TsMatrix, PerspectiveOfThe3DChart) {
  tsMatrix m;
  tsMatrix_SetFOV(&m, 35, 1024.0f / 600.0f, 0.1f, 10000);
  std::vector<int64_t> want(16, 0);
  want[0] = 121789;
  want[5] = 207853;
  want[10] = 65536;
  want[11] = 65536;
  want[14] = -6553;
  EXPECT_EQ(Entries(m), want);
}

TEST(TsMatrix, ProductsKeepTheLow64BitsAndShiftTheSumOnce) {
  tsMatrix a;
  for (int i = 0; i < 16; i++) a.m[i / 4][i % 4] = (i * 0x12345) - 0x40000;
  const tsMatrix id = Identity();
  tsMatrix r;
  tsMatrix_Multiply(&r, &a, &id);
  EXPECT_EQ(Entries(r), Entries(a));
  tsMatrix_Multiply(&r, &id, &a);
  EXPECT_EQ(Entries(r), Entries(a));
  // Two halves of 0.5 x 1/65536 make one unit: the sum is shifted, not each product.
  tsMatrix m1{}, m2{};
  m2.m[0][0] = m2.m[0][1] = 1;
  m1.m[0][0] = m1.m[1][0] = 0x8000;
  tsMatrix_Multiply(&r, &m1, &m2);
  EXPECT_EQ(r.m[0][0], 1);
  // 2^40 x 2^40 wraps to 0 in 64 bits; a negative sum shifts arithmetically.
  m2 = tsMatrix{};
  m1 = tsMatrix{};
  m2.m[0][0] = int64_t{1} << 40;
  m1.m[0][0] = int64_t{1} << 40;
  m2.m[1][0] = -1;
  m1.m[0][1] = 1;
  tsMatrix_Multiply(&r, &m1, &m2);
  EXPECT_EQ(r.m[0][0], 0);
  EXPECT_EQ(r.m[1][1], -1);  // -1 >> 16
  // m2 acts first: a translation then a scale by 2 moves (1, 0, 0) to (2 + 2t, ...).
  tsMatrix tr = Identity(), sc = Identity(), both;
  tsMatrix_Translatex(&tr, 3 << 16, 0, 0);
  sc.m[0][0] = 2 << 16;
  tsMatrix_Multiply(&both, &sc, &tr);
  EXPECT_EQ(both.m[3][0], 6 << 16);
}

TEST(TsMatrix, ConversionsInMemoryOrder) {
  float f[16];
  const tsMatrix id = Identity();
  tsMatrix_ToFloat(f, &id);
  for (int i = 0; i < 16; i++) EXPECT_EQ(f[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
  tsMatrix m{};
  m.m[3][2] = -6553;
  m.m[0][1] = int64_t{0x123456789} ;
  tsMatrix_ToFloat(f, &m);
  EXPECT_EQ(f[14], -6553.0f * 1.5258789e-05f);
  S32 x[16];
  tsMatrix_ToFix(x, &m);
  EXPECT_EQ(x[14], -6553);
  EXPECT_EQ(x[1], 0x23456789);
}

}  // namespace
