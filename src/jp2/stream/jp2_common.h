// Arithmetic helpers of the decoder and the level geometry of the inverse wavelet.
#pragma once

#include "base/types.h"

struct JP2_Resolution;

// One level of the inverse wavelet of a tile-component. Level n produces the tile-component
// at resolution NL - n; the last record only describes resolution 0. The geometry fields
// are filled by JP2_Common_Calc_Widths_Heights, the rest by the wavelet stage.
struct JP2_Wavelet_Level {
  U32 rows;
  U32 rows_left;
  JP2_Resolution* resolution;
  void* even_row;
  void* odd_row;
  void* first_output;
  void* second_output;
  void* ll_line;
  void* hl_line;
  void* lh_line;
  void* hh_line;
  void* ring[8];
  U32 started;
  U32 rows_to_skip;
  U32 columns;
  U32 low_columns;   // ceil(x1 / 2) - ceil(x0 / 2)
  U32 high_columns;  // floor(x1 / 2) - floor(x0 / 2)
  U32 rows_ready;
  U32 rows_taken;
  U32 x0_odd, x1_odd, y0_odd, y1_odd;
  U32 extended_rows;  // record 0: rows + (y0 modulo 2^levels)
  // The line pipeline's state: a ring of 8 rows (slot = row index mod 8), each an input row
  // after the horizontal synthesis, lifted vertically in place; input rows pulled, arrivals
  // made (input rows and the lifting steps they allow) and output rows delivered so far.
  U8* stage_rows;
  U32 row_bytes;
  // Room for a row of columns samples in split order (null: none), for the horizontal
  // synthesis of the fixed form.
  void* scratch;
  // The column (in the resolution's coordinates) of a row's first sample: a synthesised level
  // rebuilds only the span of columns the decode region needs.
  U32 first_column;
  U32 next_input;
  U32 next_output;
  U32 arrivals;
};

// Euclid on signed 32-bit values (b must not be 0), and a x b / gcd in 32-bit arithmetic.
S32 JP2_Common_GCD(S32 a, S32 b);
S32 JP2_Common_LCM(S32 a, S32 b);
// 0 on a little-endian machine, 1 on a big-endian one.
int JP2_Common_Get_Native_Byte_Order(void);
// Always 0: the decoder has no vector code paths.
int JP2_Common_SIMD_Support(void);
// Fills the levels + 1 records for a tile-component of width x height samples whose origin
// is (x0, y0): sizes, parities and the low- and high-pass column counts of every level.
int JP2_Common_Calc_Widths_Heights(U32 width, U32 height, U32 x0, U32 y0, U32 levels, JP2_Wavelet_Level* records);
