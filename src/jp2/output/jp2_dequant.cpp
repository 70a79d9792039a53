// Dequantisation.
#include "jp2/jp2_versions.h"
#include "jp2/output/jp2_dequant.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdint>

#include "jp2/tier1/jp2_band.h"
#include "jp2/jp2_decompress.h"
#include "jp2/tier1/jp2_ebcot.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/tier1/jp2_precinct.h"
#include "jp2/tier1/jp2_resolution.h"

namespace {

// The step of one band, (1 + mantissa / 2048) x 2^-(guard + exponent), doubled for HL and LH,
// quadrupled for HH.
float s_step(U32 mantissa, U32 exponent, U32 guard, U32 slot) {
  double step = (1.0 + mantissa / 2048.0) * std::ldexp(1.0, -static_cast<int>(guard + exponent));
  if (slot == JP2_BAND_HL || slot == JP2_BAND_LH) step *= 2;
  if (slot == JP2_BAND_HH) step *= 4;
  return static_cast<float>(step);
}

S32 s_q28(float step) {
  double scaled = std::trunc(static_cast<double>(step) * 268435456.0);
  return scaled >= 2147483647.0 ? INT32_MAX : static_cast<S32>(scaled);
}

}  // namespace

int JP2_Dequant_Fixed_Exponent(U32 depth) { return 12 - static_cast<int>(depth); }

int JP2_Dequant_Fixed_Factor_Exponent(U32 depth, U32 guard) {
  // D x step is v x 2^(1 - G - R).
  int product = 1 - static_cast<int>(guard) - static_cast<int>(depth);
  return JP2_Dequant_Fixed_Exponent(depth) - product - JP2_DEQUANT_FIXED_PRODUCT_SHIFT;
}

bool JP2_Dequant_Fixed_Form_Serves(U32 depth, U32 levels, U32 guard) {
  return depth >= 1 && depth <= 16 && levels <= JP2_DEQUANT_FIXED_MAX_LEVELS && guard <= JP2_DEQUANT_FIXED_MAX_GUARD_BITS;
}

U32 JP2_Dequant_Max_Magnitude_Bits(const JP2_Component* component) {
  U32 bands = 3 * static_cast<U32>(component->num_levels) + 1;
  U32 most = 0;
  for (U32 b = 0; b < bands && b < JP2_MAX_QUANT_VALUES; b++) {
    S64 exponent = component->exponent[b];
    if (component->quant_style == 1) {
      // Derived: the bands of resolution r above 0 have the first exponent + 1 - r.
      U32 r = b == 0 ? 0 : (b - 1) / 3 + 1;
      exponent = static_cast<S64>(component->exponent[0]) + (r == 0 ? 0 : 1 - static_cast<S64>(r));
    } else if (b >= component->quant_count) {
      break;
    }
    S64 bits = exponent + component->guard_bits - 1;
    if (bits > static_cast<S64>(most)) most = static_cast<U32>(bits);
  }
  return most;
}

int JP2_Dequant_Calculate_Step_Sizes(const JP2_Image* image, JP2_Tile* tile) {
  for (U32 c = 0; c < image->num_components; c++) {
    JP2_Component& tc = tile->components[c];
    if (tc.resolutions == nullptr) continue;
    U32 levels = tc.num_levels;
    U32 guard = tc.guard_bits;
    bool derived = tc.quant_style == 1;
    if (!derived && tc.quant_count < 3 * levels + 1) return JP2_ERR_CODESTREAM;
    for (U32 r = 0; r <= levels; r++) {
      JP2_Resolution& res = tc.resolutions[r];
      for (U32 k = 0; k < res.num_bands; k++) {
        U32 b = r == 0 ? 0 : 3 * (r - 1) + 1 + k;
        if (derived && r > 0) {
          S64 exponent = static_cast<S64>(tc.exponent[0]) + 1 - static_cast<S64>(r);
          if (exponent < 0) return JP2_ERR_CODESTREAM;
          tc.exponent[b] = static_cast<U32>(exponent);
          tc.mantissa[b] = tc.mantissa[0];
        }
        S64 magnitude = static_cast<S64>(tc.exponent[b]) - 1 + guard;
        if (magnitude < 0) return JP2_ERR_CODESTREAM;
        float step = 1.0f;
        S32 q28 = JP2_STEP_Q28_ONE;
        if (tc.quant_style != 0) {
          step = s_step(tc.mantissa[b], tc.exponent[b], guard, JP2_Resolution_Band_Slot(r, k));
          q28 = s_q28(step);
        }
        U64 precincts = JP2_Resolution_Num_Precincts(&res);
        for (U64 p = 0; p < precincts && res.precincts != nullptr; p++) {
          JP2_Band& band = res.precincts[p].bands[k];
          band.step = step;
          band.step_q28 = q28;
          band.scaled_step = 0.0f;
          band.scaled_step_q28 = 0;
          band.mag_bits = static_cast<U32>(magnitude);
        }
      }
    }
  }
  return JP2_OK;
}

// The common forms' loops are built twice on x86-64 with GCC: once for any such processor and
// once with AVX2 (and with it SSE4.1's rounding instruction for the fixed form's floor); loading
// the program picks the one the processor runs.

namespace {

// The common forms without a region of interest, each a loop of its own: the 5-3 one turns
// sign and magnitude into two's complement without a branch, a cell of four words at a time
// (so it vectorises); the fixed 9-7 one as the general loop below does, each zero word passed
// over.
JP2_AVX2_VERSIONS void s_reversible(U32* coefficients, U64 stripes, U64 stripeSamples, U32 width) {
  for (U64 s = 0; s < stripes; s++) {
    U32* __restrict cell = coefficients + s * stripeSamples;
    for (U32 i = 0; i < width * JP2_EBCOT_CELL_SAMPLES; i++) {
      U32 word = cell[i];
      U32 negative = 0u - (word >> 31);  // all ones for a negative word
      cell[i] = ((word & JP2_EBCOT_MAGNITUDE) ^ negative) - negative;
    }
  }
}

JP2_AVX2_VERSIONS void s_fixed(U32* coefficients, U64 stripes, U64 stripeSamples, U32 width, double fixedStep,
                             bool lastPlane) {
  for (U64 s = 0; s < stripes; s++) {
    U32* cell = coefficients + s * stripeSamples;
    for (U32 i = 0; i < width * JP2_EBCOT_CELL_SAMPLES; i++) {
      U32 word = cell[i];
      if (word == 0) continue;
      U32 magnitude = word & JP2_EBCOT_MAGNITUDE;
      U64 d = static_cast<U64>(magnitude) * 2 + (magnitude != 0 && lastPlane ? 1 : 0);
      double product = std::floor(std::min(static_cast<double>(d) * fixedStep, 4.0e18) + 0.5);
      S64 value = static_cast<S64>(product);
      cell[i] = static_cast<U32>((word & JP2_EBCOT_SIGN) != 0 ? -value : value);
    }
  }
}

}  // namespace

int JP2_Dequant_Block(JP2_Band* band, U32 width, U32 height, U32* coefficients, U32 irreversible, U32 roi_shift,
                      U32 short_form, U32 last_plane) {
  U64 stripes = (static_cast<U64>(height) + 3) / 4;
  U64 stripeSamples = JP2_EBCOT_Stripe_Samples(width);
  // Magnitudes hold 31 bits: a shift of 31 or more leaves every one of them in the background.
  U64 threshold = roi_shift == 0 ? 0 : U64{1} << std::min<U32>(roi_shift, 63);
  // The 9-7 forms: the float factor is taken once per code-block; the fixed product is made
  // in 64 bits, since D = 2m + 1 reaches 2^32 on corrupt data.
  float floatStep = band->scaled_step * 2147483648.0f;
  double fixedStep = std::ldexp(static_cast<double>(band->scaled_step), JP2_DEQUANT_FIXED_PRODUCT_SHIFT);
  if (threshold == 0 && !irreversible) {
    s_reversible(coefficients, stripes, stripeSamples, width);
    return JP2_OK;
  }
  if (threshold == 0 && short_form) {
    s_fixed(coefficients, stripes, stripeSamples, width, fixedStep, last_plane != 0);
    return JP2_OK;
  }
  for (U64 s = 0; s < stripes; s++) {
    U32* cell = coefficients + s * stripeSamples;
    for (U32 x = 0; x < width; x++, cell += JP2_EBCOT_CELL_SAMPLES) {
      // A zero word (no sign, no magnitude) is zero in every form, the float one's +0.0
      // included: a column of four of them is passed over with one test, and so is each one.
      U64 column[2];
      static_assert(sizeof column == JP2_EBCOT_CELL_SAMPLES * sizeof(U32));
      std::memcpy(column, cell, sizeof column);
      if ((column[0] | column[1]) == 0) continue;
      for (U32 r = 0; r < JP2_EBCOT_CELL_SAMPLES; r++) {
        U32 word = cell[r];
        if (word == 0) continue;
        U32 magnitude = word & JP2_EBCOT_MAGNITUDE;
        bool negative = (word & JP2_EBCOT_SIGN) != 0;
        if (!irreversible) {
          if (threshold != 0 && magnitude >= threshold) magnitude >>= roi_shift;
          cell[r] = negative ? 0u - magnitude : magnitude;
          continue;
        }
        U64 d = static_cast<U64>(magnitude) * 2;
        if (d != 0 && last_plane) d += 1;
        if (threshold != 0 && magnitude >= threshold) d >>= std::min<U32>(roi_shift, 63);
        if (short_form) {
          // The fixed form: D x scaled_step x 2^13, v x 2^JP2_Dequant_Fixed_Exponent(R) with
          // the band buffer's factor in scaled_step, from the float step
          // (24 significant bits; the 28-fraction-bit step keeps only about 10 of them for
          // the coarse bands of deep images), rounded to the nearest unit rather than
          // floored (a floor would lower every coefficient by half a unit, a bias the
          // synthesis carries into every sample). Bounded before the conversion; the band
          // buffer keeps the low 16 bits.
          double product = static_cast<double>(d) * fixedStep;
          product = std::floor(std::min(product, 4.0e18) + 0.5);
          S64 value = static_cast<S64>(product);
          if (negative) value = -value;
          cell[r] = static_cast<U32>(value);
        } else {
          float value = d == 0 ? 0.0f : static_cast<float>(d) * floatStep;
          if (negative) value = -value;
          std::memcpy(&cell[r], &value, sizeof value);
        }
      }
    }
  }
  return JP2_OK;
}
