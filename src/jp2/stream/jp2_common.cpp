// Arithmetic helpers of the decoder.
#include "jp2/stream/jp2_common.h"

#include <cstring>

// Integer helpers that keep no state, and the pass that derives wavelet level geometry. The least
// common multiple builds on Euclid's loop. The geometry pass starts from the full-size
// tile-component and halves origin and size per level, so each record's size comes from the step
// before.
S32 JP2_Common_GCD(S32 a, S32 b) {
  while (b != 0) {
    S32 rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

S32 JP2_Common_LCM(S32 a, S32 b) {
  S32 divisor = JP2_Common_GCD(a, b);
  if (divisor == 0) return 0;
  // The product is formed in 64 bits, so it cannot overflow before the division.
  return static_cast<S32>(static_cast<S64>(a) * b / divisor);
}

int JP2_Common_Get_Native_Byte_Order(void) {
  U32 word = 0;
  U8 one = 1;
  // The byte lands at the word's lowest address, which reads back as 1 only on a little-endian
  // machine.
  std::memcpy(&word, &one, 1);
  return word == 1 ? 0 : 1;
}

int JP2_Common_SIMD_Support(void) { return 0; }

int JP2_Common_Calc_Widths_Heights(U32 width, U32 height, U32 x0, U32 y0, U32 levels, JP2_Wavelet_Level* records) {
  U64 period = levels >= 64 ? 0 : (1ull << levels);  // 2^levels, 0 standing for "beyond 64 bits"
  U64 extra = period != 0 ? y0 % period : y0;
  records[0].columns = width;
  records[0].rows = height;
  records[0].extended_rows = static_cast<U32>(height + extra);
  U64 left = x0, top = y0;
  U64 w = width, h = height;
  for (U32 n = 0; n < levels; n++) {
    U64 right = left + w, bottom = top + h;
    JP2_Wavelet_Level& level = records[n];
    level.x0_odd = static_cast<U32>(left & 1);
    level.x1_odd = static_cast<U32>(right & 1);
    level.y0_odd = static_cast<U32>(top & 1);
    level.y1_odd = static_cast<U32>(bottom & 1);
    if (level.columns != 0) {
      level.low_columns = static_cast<U32>((right + 1) / 2 - (left + 1) / 2);
      level.high_columns = static_cast<U32>(right / 2 - left / 2);
    }
    // An odd origin starts on a high-pass sample, so the low band rounds down: left 3, width 5
    // gives 2 low and 3 high columns.
    w = (left & 1) == 0 ? (w + 1) / 2 : w / 2;
    h = (top & 1) == 0 ? (h + 1) / 2 : h / 2;
    records[n + 1].columns = static_cast<U32>(w);
    records[n + 1].rows = static_cast<U32>(h);
    left = (left + 1) / 2;
    top = (top + 1) / 2;
  }
  return 0;
}
