// Texture images: the fusion of shade and height (map rows bottom-up), with photos (the shading
// of photo pixels, the enlarged walk), in-place shading, the 24-bit reductions and expansion,
// halving and the mip-map chain; channel arithmetic worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "terrain/render/ts_display.h"

namespace {

constexpr int N = 512;

struct Maps {
  std::vector<U8> shade, height;
  std::vector<U16> cmap, out;
  Maps(U8 h, U8 s) : shade(N * N, s), height(N * N, h), cmap(256 * 256), out(N * N, 0xDEAD) {
    for (int i = 0; i < 256 * 256; i++) cmap[i] = static_cast<U16>(i * 7 + 1);
  }
};

TEST(TsTexture, FuseShadeHeight) {
  Maps m(5, 7);
  m.height[511 * N + 0] = 9;  // map row 511 is output row 0
  m.shade[511 * N + 0] = 3;
  tsDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.cmap.data());
  EXPECT_EQ(m.out[0], m.cmap[9 * 256 + 3]);
  for (int i = 1; i < N * N; i++) ASSERT_EQ(m.out[i], m.cmap[5 * 256 + 7]) << i;
}

TEST(TsTexture, FusePhoto) {
  Maps m(129, 255);
  std::vector<U16> photo(N * N, 0xFFFF);
  m.height[511 * N + 1] = 128;  // output (0, 1): the map
  photo[2] = 0xF800;            // output (0, 2): red shaded by 31/32
  m.shade[511 * N + 3] = 0;     // output (0, 3): shade 0 -> (0 + 16) >> 3 = 2
  tsDisplay_FusePhotoShadeHeight(m.out.data(), photo.data(), m.shade.data(), m.height.data(), m.cmap.data(), 0);
  EXPECT_EQ(m.out[0], 0xF7BE);
  EXPECT_EQ(m.out[1], m.cmap[128 * 256 + 255]);
  EXPECT_EQ(m.out[2], 30 << 11);
  // 0xFFFF by 2/32: R 31 x 2 / 32 = 1, G 63 x 2 / 32 = 3, B 1.
  EXPECT_EQ(m.out[3], (1 << 11) | (3 << 5) | 1);
  EXPECT_EQ(m.out[N * N - 1], 0xF7BE);
  // Enlarged: a 256 x 256 photo, each pixel for a 2 x 2 block.
  std::vector<U16> small(256 * 256, 0);
  small[0] = 0x1234;
  small[1] = 0xFFFF;
  small[256] = 0xF800;
  Maps e(200, 255);
  tsDisplay_FusePhotoShadeHeight(e.out.data(), small.data(), e.shade.data(), e.height.data(), e.cmap.data(), 1);
  auto shaded = [](U16 p) {
    U32 x = (p | (static_cast<U32>(p) << 16)) & 0x07E0F81F;
    x = ((x * 31) >> 5) & 0x07E0F81F;
    return static_cast<U16>(x | (x >> 16));
  };
  for (int at : {0, 1, N, N + 1}) EXPECT_EQ(e.out[at], shaded(0x1234)) << at;
  EXPECT_EQ(e.out[2], 0xF7BE);
  EXPECT_EQ(e.out[3], 0xF7BE);
  EXPECT_EQ(e.out[2 * N], 30 << 11);
  EXPECT_EQ(e.out[3 * N + 1], 30 << 11);
}

TEST(TsTexture, ShadeInPlace) {
  std::vector<U16> land(256 * 256, 0xFFFF);
  std::vector<U8> shade(N * N, 223);
  shade[0] = 0;             // land (0, 0)
  shade[2 * N + 2] = 255;   // land (1, 1)
  shade[1] = 0;             // not sampled
  shade[2 * N * 5 + 2 * 7] = 100;  // land (5, 7): (133 >> 3) = 16
  tsDisplay_Shade(land.data(), shade.data());
  EXPECT_EQ(land[0], (3 << 11) | (7 << 5) | 3);  // 4/32 of 31, 63, 31
  EXPECT_EQ(land[1], 0xFFFF);
  EXPECT_EQ(land[257], 0xFFFF);
  EXPECT_EQ(land[5 * 256 + 7], (15 << 11) | (31 << 5) | 15);
}

TEST(TsTexture, ScalingAndExpansion) {
  // 4 x 4 halved: averages, copied last column and last row's pairs.
  std::vector<U16> src(16);
  for (int i = 0; i < 16; i++) src[i] = static_cast<U16>(((i & 31) << 11) | ((2 * i) << 5) | (31 - i));
  std::vector<U16> half(4, 0);
  tsDisplay_DownScale(half.data(), 4, 4, src.data());
  auto avg = [](std::vector<U16> ps) {
    U32 r = 0, g = 0, b = 0;
    for (U16 p : ps) {
      r += p >> 11;
      g += (p >> 5) & 63;
      b += p & 31;
    }
    const U32 n = static_cast<U32>(ps.size());
    return static_cast<U16>(((r / n) << 11) | ((g / n) << 5) | (b / n));
  };
  EXPECT_EQ(half[0], avg({src[0], src[1], src[4], src[5]}));
  EXPECT_EQ(half[1], src[2]);
  EXPECT_EQ(half[2], avg({src[8], src[9]}));
  EXPECT_EQ(half[3], src[10]);
  // A mip-map chain of 8 x 8: level 1 after 64 pixels, level 2 after 16 more.
  std::vector<U16> chain(64 + 16 + 4 + 1, 0x5555);
  for (int i = 0; i < 64; i++) chain[i] = static_cast<U16>(i * 1000);
  std::vector<U16> l1(16), l2(4);
  tsDisplay_DownScale(l1.data(), 8, 8, chain.data());
  tsDisplay_DownScale(l2.data(), 4, 4, l1.data());
  tsDisplay_CreateMipMap(chain.data(), 8, 8, nullptr, 2);
  EXPECT_EQ(std::vector<U16>(chain.begin() + 64, chain.begin() + 80), l1);
  EXPECT_EQ(std::vector<U16>(chain.begin() + 80, chain.begin() + 84), l2);
  EXPECT_EQ(chain[84], 0x5555);
  // 24-bit reduction: 1024 wide takes every second pixel of every second row.
  std::vector<U8> big(1024 * 1024 * 3, 0);
  big[(2 * 1024 + 4) * 3] = 0xFF;  // source (2, 4) -> output (1, 2)
  big[(2 * 1024 + 5) * 3] = 0xFF;  // (2, 5) never sampled
  std::vector<U16> out(N * N, 1);
  tsDisplay_DownScale24(out.data(), 1024, 1024, big.data());
  EXPECT_EQ(out[1 * N + 2], 0xF800);
  EXPECT_EQ(out[1 * N + 3], 0);
  tsDisplay_FlipDownScale24(out.data(), 1024, 1024, big.data());
  EXPECT_EQ(out[510 * N + 2], 0xF800);
  // Narrower than 512: step 0, each output row repeats its row's first source pixel... of row 0.
  std::vector<U8> narrow(256 * 256 * 3, 0);
  narrow[0] = 0x80;
  narrow[1] = 0x40;
  narrow[2] = 0x08;
  narrow[3] = 0xFF;
  tsDisplay_DownScale24(out.data(), 256, 256, narrow.data());
  const U16 first = static_cast<U16>((0x10 << 11) | (0x10 << 5) | 1);
  EXPECT_EQ(out[0], first);
  EXPECT_EQ(out[511], first);
  EXPECT_EQ(out[N * N - 1], first);
  // Expansion.
  const U16 px[2] = {0xFFFF, 0xF800};
  U8 rgb[6];
  tsDisplay_UpScale24(rgb, 2, 1, px);
  EXPECT_EQ(std::vector<U8>(rgb, rgb + 6), (std::vector<U8>{0xF8, 0xFC, 0xF8, 0xF8, 0, 0}));
}

}  // namespace
