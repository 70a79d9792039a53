// The dequantiser's 9-7 forms and the one-dimensional inverse wavelet, on values worked out
// by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "jp2/jp2_band.h"
#include "jp2/jp2_dequant.h"
#include "jp2/jp2_ebcot.h"
#include "jp2/jp2_wavelet.h"

namespace {

// Dequantises one coefficient word (a 1 x 1 code-block) and returns the result word.
U32 DequantOne(U32 word, U32 irreversible, U32 roi, U32 short_form, U32 last_plane, float step, S32 q28) {
  std::vector<U32> work(JP2_EBCOT_Work_Area_Bytes(1, 4) / 4, 0);
  U32* coefficient = JP2_EBCOT_First_Sample(work.data(), 1) + 1;
  *coefficient = word;
  JP2_Band band{};
  band.scaled_step = step;
  band.scaled_step_q28 = q28;
  EXPECT_EQ(JP2_Dequant_Block(&band, 1, 1, coefficient, irreversible, roi, short_form, last_plane), 0);
  return *coefficient;
}

TEST(Jp2Dequant, ReversibleRoiShift) {
  EXPECT_EQ(DequantOne(16, 0, 4, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DequantOne(15, 0, 4, 0, 0, 0, 0), 15u);
  EXPECT_EQ(DequantOne(JP2_EBCOT_SIGN | 5, 0, 0, 0, 0, 0, 0), static_cast<U32>(-5));
}

// The fixed form with scaled_step_q28 = 2^16 yields D itself.
TEST(Jp2Dequant, IrreversibleFixedFormGivesD) {
  struct Case {
    U32 m, roi, last_plane;
    S32 d;
  } cases[] = {{16, 4, 0, 2}, {15, 4, 0, 30}, {3, 0, 1, 7}, {3, 0, 0, 6}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<S32>(DequantOne(c.m, 1, c.roi, 1, c.last_plane, 0, 1 << 16)), c.d) << c.m;
    EXPECT_EQ(static_cast<S32>(DequantOne(JP2_EBCOT_SIGN | c.m, 1, c.roi, 1, c.last_plane, 0, 1 << 16)), -c.d);
  }
}

// The float form holds float(D) x scaled_step x 2^31; a step of 2^-31 gives D.
TEST(Jp2Dequant, IrreversibleFloatForm) {
  U32 word = DequantOne(JP2_EBCOT_SIGN | 3, 1, 0, 0, 1, 1.0f / 2147483648.0f, 0);
  float value;
  std::memcpy(&value, &word, sizeof value);
  EXPECT_FLOAT_EQ(value, -7.0f);
}

// A corrupt maximal magnitude stays defined in the fixed form (64-bit product).
TEST(Jp2Dequant, MaximalMagnitudeFixedForm) {
  U32 word = DequantOne(JP2_EBCOT_MAGNITUDE, 1, 0, 1, 1, 0, 0x7FFFFFFF);
  EXPECT_EQ(word, static_cast<U32>((static_cast<S64>(0xFFFFFFFFu) * 0x7FFFFFFF) >> 16));
}

TEST(Jp2Wavelet, OneSample) {
  S32 scratch[4];
  S32 even[1] = {9};
  JP2_Wavelet_Inverse_53(even, 1, 4, scratch);
  EXPECT_EQ(even[0], 9);
  S32 odd[1] = {9};
  JP2_Wavelet_Inverse_53(odd, 1, 5, scratch);
  EXPECT_EQ(odd[0], 4);
  float fs[4];
  float f[1] = {9.0f};
  JP2_Wavelet_Inverse_97(f, 1, 3, fs);
  EXPECT_FLOAT_EQ(f[0], 4.5f);
}

// Two samples from an even position: low L = 10, high H = 4. Even: X0 = L - floor((H + H + 2)
// / 4) = 10 - 2 = 8; odd: X1 = H + floor((X0 + X0) / 2) = 12. From an odd position the first
// sample is the high one: X1' = ... computed the same way by reflection.
TEST(Jp2Wavelet, TwoSamples53) {
  S32 scratch[4];
  S32 line[2] = {10, 4};
  JP2_Wavelet_Inverse_53(line, 2, 0, scratch);
  EXPECT_EQ(line[0], 8);
  EXPECT_EQ(line[1], 12);
  // First coordinate odd: split order low (coordinate 2), high (coordinate 1); interleaved
  // [H, L]: L' = 10 - floor((4 + 4 + 2) / 4) = 8, H' = 4 + floor((8 + 8) / 2) = 12.
  S32 odd[2] = {10, 4};
  JP2_Wavelet_Inverse_53(odd, 2, 1, scratch);
  EXPECT_EQ(odd[0], 12);
  EXPECT_EQ(odd[1], 8);
}

}  // namespace
