// The dequantiser's 9-7 forms and the fixed form's scale, and the one-dimensional inverse
// wavelet, on values worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "jp2/tier1/jp2_band.h"
#include "jp2/output/jp2_band_buffer.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"
#include "jp2/output/jp2_wavelet.h"
#include "support/jp2_decode.h"
#include "support/jp2_writer.h"

namespace {

// Dequantises one coefficient word (a 1 x 1 code-block) and returns the result word.
U32 DequantOne(U32 word, U32 irreversible, U32 roi, U32 short_form, U32 last_plane, float step, S32 q28) {
  std::vector<U32> work(JP2_EBCOT_Work_Area_Bytes(1, 4) / 4, 0);
  U32* coefficient = JP2_EBCOT_Coefficients(work.data()) + JP2_EBCOT_Index(1, 0, 0);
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

// The fixed form holds D x scaled_step x 2^13 rounded half up (in magnitude): a step of 2^-13
// yields D itself, one of 2^-14 yields D / 2 with halves rounded away from zero.
TEST(Jp2Dequant, IrreversibleFixedFormGivesD) {
  struct Case {
    U32 m, roi, last_plane;
    float step;
    S32 value;
  } cases[] = {{16, 4, 0, 1.0f / 8192, 2}, {15, 4, 0, 1.0f / 8192, 30}, {3, 0, 1, 1.0f / 8192, 7},
               {3, 0, 0, 1.0f / 8192, 6},  {0, 0, 1, 1.0f / 8192, 0},   {3, 0, 1, 1.0f / 16384, 4},
               {3, 0, 0, 1.0f / 16384, 3}, {1, 0, 1, 1.0f / 32768, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<S32>(DequantOne(c.m, 1, c.roi, 1, c.last_plane, c.step, 0)), c.value) << c.m;
    EXPECT_EQ(static_cast<S32>(DequantOne(JP2_EBCOT_SIGN | c.m, 1, c.roi, 1, c.last_plane, c.step, 0)), -c.value);
  }
}

// The float form holds float(D) x scaled_step x 2^31; a step of 2^-31 gives D.
TEST(Jp2Dequant, IrreversibleFloatForm) {
  U32 word = DequantOne(JP2_EBCOT_SIGN | 3, 1, 0, 0, 1, 1.0f / 2147483648.0f, 0);
  float value;
  std::memcpy(&value, &word, sizeof value);
  EXPECT_FLOAT_EQ(value, -7.0f);
}

// A corrupt maximal magnitude stays defined in the fixed form (the product is bounded before
// its conversion): D = 2^32 - 1 with a step of 1 is 0x1FFFFFFFE000, whose low word is kept;
// with a step of 2^60 the product is held at 4 x 10^18 (0x3782DACE9D900000).
TEST(Jp2Dequant, MaximalMagnitudeFixedForm) {
  EXPECT_EQ(DequantOne(JP2_EBCOT_MAGNITUDE, 1, 0, 1, 1, 1.0f, 0), 0xFFFFE000u);
  EXPECT_EQ(DequantOne(JP2_EBCOT_MAGNITUDE, 1, 0, 1, 1, 1152921504606846976.0f, 0), 0x9D900000u);
}

// The fixed form's one scale, through the decoder's own steps: a 16 x 16 9-7 codestream
// without levels, one component of depth R, G guard bits and an expounded LL step
// (exponent e, mantissa u). The band's step, the band buffer's factor and the dequantiser
// take magnitude m, last bit-plane decoded, to (m + 1/2) x 2^(R - e) x (1 + u / 2^11) in
// sample units (the step of the LL band) times 2^(12 - R), rounded: the same for every
// guard-bit count 0 to 7 and every depth 1 to 16.
TEST(Jp2Dequant, FixedFormScaleForEveryGuardBitCountAndDepth) {
  const U32 mantissa = 0x2A5;
  for (U32 guard = 0; guard <= 7; guard++) {
    for (U32 depth = 1; depth <= 16; depth++) {
      SCOPED_TRACE("G " + std::to_string(guard) + " R " + std::to_string(depth));
      const U32 exponent = depth + 3;
      EXPECT_EQ(JP2_Dequant_Fixed_Exponent(depth), 12 - static_cast<int>(depth));
      TEST_JP2_Siz siz;
      siz.xsiz = siz.ysiz = siz.xtsiz = siz.ytsiz = 16;
      siz.components.push_back({static_cast<U8>(depth - 1), 1, 1});
      std::string cod = TEST_JP2_COD(0, 0, 1, 0, 0, 4, 4, 0, 0);
      std::string qcd = TEST_JP2_QCD(static_cast<U8>(guard << 5 | 2), TEST_JP2_Be16(exponent << 11 | mantissa));
      TEST_JP2_Decoder d;
      ASSERT_EQ(d.Start(TEST_JP2_Codestream(siz, cod + qcd, {TEST_JP2_TilePart{}})), JP2_OK);
      ASSERT_EQ(JP2_Decomp_Read_For_Tiles(d.handle, nullptr, 32), JP2_OK);
      JP2_Image* image = d.handle->image;
      JP2_Component& tc = image->tiles[0].components[0];
      ASSERT_EQ(tc.transform, 0u);
      ASSERT_EQ(tc.guard_bits, guard);
      image->region[0] = image->region[2] = 0;
      image->region[1] = image->region[3] = 16;
      tc.wide_arith = 0;  // the fixed form, as the output stage chooses it
      JP2_Band_Buffer* bb = nullptr;
      ASSERT_EQ(JP2_Band_Buffer_New(&bb, d.handle->memory, image, 0, 0, 0, 0, 1.0f), JP2_OK);
      const JP2_Band& band = tc.resolutions[0].precincts[0].bands[0];
      EXPECT_EQ(band.mag_bits, guard + exponent - 1);
      float scaled = band.step * bb->factor;
      EXPECT_EQ(JP2_Band_Buffer_Delete(&bb, d.handle->memory), JP2_OK);
      const U32 m = (1u << depth) + 5;
      double expected = (m + 0.5) * std::ldexp(1.0 + mantissa / 2048.0, static_cast<int>(depth) - static_cast<int>(exponent)) *
                        std::ldexp(1.0, 12 - static_cast<int>(depth));
      S32 got = static_cast<S32>(DequantOne(m, 1, 0, 1, 1, scaled, 0));
      EXPECT_LE(std::fabs(got - expected), 0.5 + 1e-3) << got << " against " << expected;
      EXPECT_EQ(static_cast<S32>(DequantOne(JP2_EBCOT_SIGN | m, 1, 0, 1, 1, scaled, 0)), -got);
    }
  }
}

// Which reconstructions take the fixed form: unsigned depths 1 to 16 through at most five
// levels (the lowest band of six levels carries K^12 = 12.1 times its value, which with the
// lifting's overshoot passes the form's four bits of headroom) with at most two guard bits
// (three let an HH coefficient of the stream reach 2^16 in the form); everything else the
// float form.
TEST(Jp2Dequant, FixedFormServesUpToFiveLevelsAndTwoGuardBits) {
  for (U32 guard = 0; guard <= 7; guard++)
    for (U32 depth = 0; depth <= 17; depth++)
      for (U32 levels = 0; levels <= 32; levels++)
        EXPECT_EQ(JP2_Dequant_Fixed_Form_Serves(depth, levels, guard),
                  depth >= 1 && depth <= 16 && levels <= 5 && guard <= 2)
            << depth << " bits, " << levels << " levels, " << guard << " guard bits";
}

// The magnitude bit-planes a tile-component's bands can hold, G + exponent - 1 at most:
// expounded values as given, derived ones from the first (exponent + 1 - r at resolution r).
TEST(Jp2Dequant, MostMagnitudeBitsOfATileComponent) {
  JP2_Component tc{};
  tc.num_levels = 2;
  tc.guard_bits = 3;
  tc.quant_style = 2;
  tc.quant_count = 7;
  const U32 expounded[7] = {9, 10, 10, 12, 11, 11, 13};
  std::memcpy(tc.exponent, expounded, sizeof expounded);
  EXPECT_EQ(JP2_Dequant_Max_Magnitude_Bits(&tc), 3u + 13 - 1);
  tc.quant_style = 1;
  tc.quant_count = 1;
  tc.exponent[0] = 14;
  EXPECT_EQ(JP2_Dequant_Max_Magnitude_Bits(&tc), 3u + 14 - 1) << "resolution 1 keeps the first exponent";
  tc.quant_style = 0;
  tc.quant_count = 7;
  tc.guard_bits = 1;
  std::memcpy(tc.exponent, expounded, sizeof expounded);
  EXPECT_EQ(JP2_Dequant_Max_Magnitude_Bits(&tc), 13u);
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


// The level record of a row of n columns whose first column has parity o.
JP2_Wavelet_Level RowLevel(U32 n, U32 o) {
  JP2_Wavelet_Level level{};
  level.columns = n;
  level.x0_odd = o;
  level.low_columns = (o + n + 1) / 2 - (o + 1) / 2;
  level.high_columns = (o + n) / 2 - o / 2;
  return level;
}

// Seeded values in [-range, range].
std::vector<S32> Values(U32 n, U32 seed, S32 range) {
  std::vector<S32> v(n);
  U64 x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (S32& s : v) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    s = static_cast<S32>(static_cast<S64>((x >> 16) % (2 * static_cast<U64>(range) + 1)) - range);
  }
  return v;
}

// One column at an even position is the low-pass sample, at an odd one half the high-pass
// sample; a missing line where two are needed leaves the row untouched.
TEST(Jp2WaveletHorizontal, OneColumnAndAbsentLines) {
  const S32 low[1] = {9};
  const S32 high[1] = {-9};
  JP2_Wavelet_Level even = RowLevel(1, 0), odd = RowLevel(1, 1);
  S32 out[3] = {77, 77, 77};
  JP2_Wavelet_Synthesis_Horizontal_Long(&even, low, nullptr, out + 1);
  EXPECT_EQ(out[1], 9);
  JP2_Wavelet_Synthesis_Horizontal_Long(&odd, nullptr, high, out + 1);
  EXPECT_EQ(out[1], -4);  // -9 / 2 rounded towards zero, as the reference decoder does
  EXPECT_EQ(out[0], 77);
  EXPECT_EQ(out[2], 77);
  const S16 low16[1] = {9}, high16[1] = {9};
  S16 out16[1] = {0};
  JP2_Wavelet_Synthesis_Horizontal_Short(&odd, nullptr, high16, out16);
  EXPECT_EQ(out16[0], 4);
  JP2_Wavelet_Synthesis_Horizontal_Fixed(&even, low16, nullptr, out16);
  EXPECT_EQ(out16[0], 9);
  const float lowF[1] = {9.0f}, highF[1] = {9.0f};
  float outF[1] = {0};
  JP2_Wavelet_Synthesis_Horizontal_Float(&odd, nullptr, highF, outF);
  EXPECT_EQ(outF[0], 4.5f);
  JP2_Wavelet_Synthesis_Horizontal_Float(&even, lowF, nullptr, outF);
  EXPECT_EQ(outF[0], 9.0f);
  // Two columns with one line missing: nothing written.
  JP2_Wavelet_Level two = RowLevel(2, 0);
  S32 kept[2] = {5, 6};
  JP2_Wavelet_Synthesis_Horizontal_Long(&two, low, nullptr, kept);
  JP2_Wavelet_Synthesis_Horizontal_Long(&two, nullptr, high, kept);
  EXPECT_EQ(kept[0], 5);
  EXPECT_EQ(kept[1], 6);
}

// Rows of 1 to 17 columns from even and odd first columns: the long and float forms equal the
// whole-line inverse transform of the same split line (low-pass samples, then high-pass), so
// a row from an odd column starts with a high-pass sample. The short form equals the long one
// on values of 8-bit images. Rows of 32-bit extremes run UBSan-clean in 64-bit sums.
TEST(Jp2WaveletHorizontal, RowsEqualTheWholeLineTransform) {
  for (U32 n = 1; n <= 17; n++) {
    for (U32 o = 0; o < 2; o++) {
      for (S32 range : {300, 0x7FFFFFFF}) {
        JP2_Wavelet_Level level = RowLevel(n, o);
        ASSERT_EQ(level.low_columns + level.high_columns, n);
        std::vector<S32> split = Values(n, n * 2 + o, range);
        std::vector<S32> expected = split, scratch(n);
        JP2_Wavelet_Inverse_53(expected.data(), n, o, scratch.data());
        const S32* low = split.data();
        const S32* high = split.data() + level.low_columns;
        std::vector<S32> out(n, 0);
        JP2_Wavelet_Synthesis_Horizontal_Long(&level, level.low_columns ? low : nullptr, high, out.data());
        EXPECT_EQ(out, expected) << n << " columns from parity " << o << ", range " << range;
        if (range != 300) continue;
        std::vector<S16> split16(split.begin(), split.end()), out16(n, 0);
        JP2_Wavelet_Synthesis_Horizontal_Short(&level, level.low_columns ? split16.data() : nullptr,
                                               split16.data() + level.low_columns, out16.data());
        EXPECT_EQ(std::vector<S32>(out16.begin(), out16.end()), expected) << n << " columns, short, parity " << o;
        std::vector<float> splitF(split.begin(), split.end()), expectedF = splitF, scratchF(n), outF(n, 0);
        JP2_Wavelet_Inverse_97(expectedF.data(), n, o, scratchF.data());
        JP2_Wavelet_Synthesis_Horizontal_Float(&level, level.low_columns ? splitF.data() : nullptr,
                                               splitF.data() + level.low_columns, outF.data());
        EXPECT_EQ(outF, expectedF) << n << " columns, float, parity " << o;
      }
    }
  }
}

// The fixed form rounds every update half up, negative sums too: 16384 x 29066 is 7266.5 in
// Q16 units, so x = 0 becomes -7267; -16384 gives +7266. A sum of 32,000 times alpha's
// -103949 needs more than 32 bits: (32000 x -103949 + 0x8000) >> 16 = -50756, and 0 + 50756
// stored in 16 bits is -14780. UBSan watches the arithmetic.
TEST(Jp2WaveletHorizontal, FixedUpdateRoundsHalfUpInWideArithmetic) {
  struct Case {
    S32 x, a, b, k;
    S16 result;
  } cases[] = {
      {0, 8192, 8192, JP2_WAVELET_FIXED_DELTA, -7267},
      {0, -8192, -8192, JP2_WAVELET_FIXED_DELTA, 7266},
      {100, -1, -2, JP2_WAVELET_FIXED_DELTA, 101},  // -87198 + 32768 >> 16 = -1
      {100, -1, 0, JP2_WAVELET_FIXED_DELTA, 100},   // -29066 + 32768 >> 16 = 0
      {0, 16000, 16000, JP2_WAVELET_FIXED_ALPHA, -14780},
      // -65536 x -103949 + 0x8000 >> 16 = 103949; -32768 - 103949 = -136717, -5645 in 16 bits
      {-32768, -32768, -32768, JP2_WAVELET_FIXED_ALPHA, -5645},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JP2_Wavelet_Fixed_Update(c.x, c.a, c.b, c.k), c.result) << c.x << " " << c.a << " " << c.b << " " << c.k;
    EXPECT_EQ(JP2_Wavelet_Fixed_Update_16(static_cast<S16>(c.x), static_cast<S16>(c.a), static_cast<S16>(c.b),
                                          JP2_Wavelet_Fixed_Split(c.k)),
              c.result)
        << "in 16-bit pieces: " << c.x << " " << c.a << " " << c.b << " " << c.k;
  }
}

// The update in 16-bit pieces equals the one in wide arithmetic for every sum of two 16-bit
// samples (-65536 to 65534, split into a and b three ways: halves, one extreme, the other
// extreme), each factor of the 9-7 steps and x at both ends and between.
TEST(Jp2WaveletHorizontal, FixedUpdateIn16BitPiecesEqualsTheWideOne) {
  const S32 factors[] = {JP2_WAVELET_FIXED_DELTA, JP2_WAVELET_FIXED_GAMMA, JP2_WAVELET_FIXED_BETA,
                         JP2_WAVELET_FIXED_ALPHA};
  U64 compared = 0, wrong = 0;
  for (S32 k : factors) {
    JP2_Wavelet_Fixed_Factor split = JP2_Wavelet_Fixed_Split(k);
    for (S32 sum = -65536; sum <= 65534; sum++) {
      // a as half the sum, as small and as large as b in 16 bits allows.
      for (S32 a : {sum >> 1, std::max(-32768, sum - 32767), std::min(32767, sum + 32768)}) {
        S32 b = sum - a;
        for (S32 x : {-32768, -1, 0, 12345, 32767}) {
          compared++;
          if (JP2_Wavelet_Fixed_Update_16(static_cast<S16>(x), static_cast<S16>(a), static_cast<S16>(b), split) !=
              JP2_Wavelet_Fixed_Update(x, a, b, k))
            wrong++;
        }
      }
    }
  }
  EXPECT_EQ(compared, 4u * 131071u * 3u * 5u);
  EXPECT_EQ(wrong, 0u);
}

// The 16-bit forms lift in the level's scratch row when it has one: rows of 1 to 70 columns
// from both parities, of values over the whole 16-bit range (whose sums leave 16 bits) and
// of an 8-bit image's, come out as on the row itself (the steps over interleaved samples,
// which the whole-line transforms check), only the columns of the row written.
TEST(Jp2WaveletHorizontal, ShortAndFixedRowsLiftedInTheScratchRowEqualThoseLiftedOnTheRow) {
  using Form = void (*)(const JP2_Wavelet_Level*, const S16*, const S16*, S16*);
  for (Form form : {&JP2_Wavelet_Synthesis_Horizontal_Short, &JP2_Wavelet_Synthesis_Horizontal_Fixed}) {
    const char* name = form == &JP2_Wavelet_Synthesis_Horizontal_Short ? "short" : "fixed";
    for (U32 n = 1; n <= 70; n++) {
      for (U32 o = 0; o < 2; o++) {
        for (S32 range : {32767, 600}) {
          JP2_Wavelet_Level level = RowLevel(n, o);
          std::vector<S32> split = Values(n, 7 * n + o, range);
          std::vector<S16> split16(split.begin(), split.end()), onRow(n + 2, 77), inScratch(n + 2, 77), scratch(n + 4);
          const S16* low = level.low_columns ? split16.data() : nullptr;
          const S16* high = split16.data() + level.low_columns;
          form(&level, low, high, onRow.data() + 1);
          level.scratch = scratch.data();
          form(&level, low, high, inScratch.data() + 1);
          EXPECT_EQ(inScratch, onRow) << name << ", " << n << " columns from parity " << o << ", range " << range;
          EXPECT_EQ(inScratch.front(), 77);
          EXPECT_EQ(inScratch.back(), 77);
          // Its input lines are only read.
          EXPECT_EQ(std::vector<S32>(split16.begin(), split16.end()), split);
        }
      }
    }
  }
}

// The fixed form against the float form on the same row: each of its four steps rounds by at
// most half a unit, and the later steps carry the earlier errors (alpha's 1.586 on each side
// most), which keeps a row within eight units of the float lifting.
TEST(Jp2WaveletHorizontal, FixedFormFollowsTheFloatForm) {
  for (U32 n = 2; n <= 33; n += 5) {
    for (U32 o = 0; o < 2; o++) {
      JP2_Wavelet_Level level = RowLevel(n, o);
      std::vector<S32> split = Values(n, 90 + n + o, 4000);
      std::vector<S16> split16(split.begin(), split.end()), out16(n, 0);
      std::vector<float> splitF(split.begin(), split.end()), outF(n, 0);
      JP2_Wavelet_Synthesis_Horizontal_Fixed(&level, split16.data(), split16.data() + level.low_columns, out16.data());
      JP2_Wavelet_Synthesis_Horizontal_Float(&level, splitF.data(), splitF.data() + level.low_columns, outF.data());
      for (U32 c = 0; c < n; c++) EXPECT_NEAR(out16[c], outF[c], 8.0) << n << " columns, parity " << o << ", column " << c;
    }
  }
}

}  // namespace
