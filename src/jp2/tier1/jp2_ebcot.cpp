// The code-block decoder.
#include "jp2/jp2_versions.h"
#include "jp2/tier1/jp2_ebcot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_mq.h"

namespace {

// Branch-free variants of the passes, each measured slower than the plain code on this machine
// and kept here only for the record (off by default; -DBF_SIG=1 and so on to build one):
// BF_SIG / BF_CLEANUP: the sign of a coded sample decided on copies of the registers and kept by
// selection, the neighbours told with masked values, in the significance / clean-up pass;
// BM_CLEANUP: the clean-up rows to code taken from a bit mask of the column, the run
// interruption's 4-way switch included; BF_REFINE: the refinement context chosen and written back
// by selection.
#ifndef BF_CLEANUP
#define BF_CLEANUP 0
#endif
#ifndef BF_SIG
#define BF_SIG 0
#endif
constexpr bool s_BF_CLEANUP = BF_CLEANUP;
constexpr bool s_BF_SIG = BF_SIG;
#ifndef BM_CLEANUP
#define BM_CLEANUP 0
#endif
constexpr bool s_BM_CLEANUP = BM_CLEANUP;
#ifndef BF_REFINE
#define BF_REFINE 0
#endif
constexpr bool s_BF_REFINE = BF_REFINE;

// The passes are built twice on x86-64 with GCC: once for any such processor and once for the
// x86-64-v3 level (BMI1, BMI2, LZCNT, AVX2), whose shifts by a register count (the MQ
// renormalisation's) are one instruction without flags, and whose leading-zero count and
// and-not are one instruction each; loading the program picks the one the processor runs (tier
// 1 about 5-8 % faster). The roots of each build are the code-block decoder, the clean-up passes
// and the refinement pass; all they call on every sample is inlined into them.

constexpr U32 s_CONTEXT_REFINE_FIRST_ALONE = 15;
constexpr U32 s_CONTEXT_REFINE_FIRST = 16;
constexpr U32 s_CONTEXT_REFINE_AGAIN = 17;

// yes when keep is all ones, no when it is 0, without a branch.
template <typename T>
[[gnu::always_inline]] inline T* s_select(U64 keep, T* yes, T* no) {
  std::uintptr_t y = reinterpret_cast<std::uintptr_t>(yes), n = reinterpret_cast<std::uintptr_t>(no);
  return reinterpret_cast<T*>(n ^ ((n ^ y) & keep));
}

// The arithmetic decoder's registers, held in locals for the length of a pass.
struct s_Arithmetic {
  U32 a;
  U64 c;
  U32 ct;
  U8* position;
  const JP2_MQ_State** contexts;

  explicit s_Arithmetic(const JP2_MQ_Decoder* decoder)
      : a(decoder->a), c(decoder->c), ct(decoder->ct), position(decoder->position), contexts(decoder->contexts) {}
  void Store(JP2_MQ_Decoder* decoder) const {
    decoder->a = a;
    decoder->c = c;
    decoder->ct = ct;
    decoder->position = position;
  }
  [[gnu::always_inline]] U32 Decide(U32 context) { return JP2_MQ_Decode(contexts + context, a, c, ct, position); }
  // The sign of a sample whose neighbourhood is state: a decision in the sign context,
  // flipped when the table says so.
  [[gnu::always_inline]] U32 Sign(U32 state, const U32* sign_table) {
    U32 entry = sign_table[state >> 12];
    return Decide(entry & 0xFF) ^ (entry >> 31);
  }
  // The sign of a sample that was coded significant exactly when coded is 1: decided on copies of
  // the registers and kept by selection, so that the significance decision's outcome feeds no
  // branch (it goes either way near even odds, and each wrong guess threw away the work issued
  // after it). 0 when coded is 0, with the registers and the sign context unchanged.
  [[gnu::always_inline]] U32 SignWhen(U32 coded, U32 state, const U32* sign_table) {
    U32 entry = sign_table[state >> 12];
    const JP2_MQ_State** context = contexts + (entry & 0xFF);
    const JP2_MQ_State* before = *context;
    U32 a2 = a;
    U64 c2 = c;
    U32 ct2 = ct;
    U8* position2 = position;
    U32 sign = JP2_MQ_Decode(context, a2, c2, ct2, position2) ^ (entry >> 31);
    U64 keep = 0ull - coded;
    a ^= (a ^ a2) & static_cast<U32>(keep);
    c ^= (c ^ c2) & keep;
    ct ^= (ct ^ ct2) & static_cast<U32>(keep);
    position = s_select(keep, position2, position);
    *context = s_select(keep, *context, before);
    return sign & coded;
  }
};

// The raw bit reader of the bypass: every decision and every sign is one bit.
struct s_Raw {
  U32 ct;
  U8* position;

  U32 Decide(U32) { return JP2_MQ_Raw_Bit(ct, position); }
  U32 Sign(U32, const U32*) { return JP2_MQ_Raw_Bit(ct, position); }
};

// The four states of the column whose row-0 state is at s, as one word (row r in bits
// 16r to 16r + 15), and a mask of state bits for all four rows.
inline U64 s_column(const U16* s) {
  U64 column;
  std::memcpy(&column, s, sizeof column);
  return column;
}
constexpr U64 s_four(U32 bits) { return bits * 0x0001000100010001ull; }

inline void s_set(U16* s, U32 bits) { *s = static_cast<U16>(*s | bits); }

// Tells the neighbours of the sample in row R of its stripe whose state is at s that it has
// become significant. step is the distance in samples to the next stripe. With the vertically
// causal context a row-0 sample keeps it from the stripe above.
template <int R, bool CAUSAL>
[[gnu::always_inline]] inline void s_tell(U16* s, std::ptrdiff_t step, U32 negative) {
  U32 horizontal = negative ? JP2_EBCOT_H_NEGATIVE : JP2_EBCOT_H_POSITIVE;
  U32 vertical = negative ? JP2_EBCOT_V_NEGATIVE : JP2_EBCOT_V_POSITIVE;
  constexpr std::ptrdiff_t column = JP2_EBCOT_CELL_SAMPLES;
  s_set(s - column, 0x10 | horizontal);  // the west neighbour's east
  s_set(s + column, 0x08 | horizontal);  // the east neighbour's west
  if (!(CAUSAL && R == 0)) {
    U16* north = R == 0 ? s - step + 3 : s - 1;
    s_set(north, 0x40 | vertical);  // its south
    s_set(north - column, 0x80);    // the north-west neighbour's south-east
    s_set(north + column, 0x20);    // the north-east neighbour's south-west
  }
  U16* south = R == 3 ? s + step - 3 : s + 1;
  s_set(south, 0x02 | vertical);  // its north
  s_set(south - column, 0x04);    // the south-west neighbour's north-east
  s_set(south + column, 0x01);    // the south-east neighbour's north-west
}

// Hides from the compiler where the walk's cell pointer came from, so that the pointers derived
// from it (coefficient, neighbours) are computed from it in each column rather than carried as
// pointers of their own, which the passes have too few registers for (they were kept in memory,
// a load and a store each on every column).
[[gnu::always_inline]] inline void s_opaque(U16*& cell) { asm("" : "+r"(cell)); }

// The coefficient of the sample whose state is at a given address: the coefficient grid has
// the state grid's layout in words twice as wide, so its address is twice the state's plus a
// constant of the code-block (one register for the walks instead of both grids' starts).
struct s_CoefficientOf {
  std::uintptr_t bias;

  s_CoefficientOf(const U16* states, U32* coefficients)
      : bias(reinterpret_cast<std::uintptr_t>(coefficients) - 2 * reinterpret_cast<std::uintptr_t>(states)) {}
  [[gnu::always_inline]] U32* operator()(const U16* cell) const {
    return reinterpret_cast<U32*>(2 * reinterpret_cast<std::uintptr_t>(cell) + bias);
  }
};

// Everything a pass needs of its context, in locals.
struct s_Pass {
  const U8* zc;
  const U32* sign;
  U32 significance;
  U32 half;
  std::ptrdiff_t step;  // samples from a stripe to the next

  explicit s_Pass(const JP2_EBCOT_Pass_Context* context)
      : zc(context->zc_table),
        sign(context->sign_table),
        significance(context->significance),
        half(context->half),
        step(static_cast<std::ptrdiff_t>(context->stripe_step)) {}
};

// Every pass walks the cells of the code-block in one run, from column 0 of the first stripe to
// the last column of the last one, through the border cells between one stripe and the next:
// those are outside in all four rows, so every pass's column test passes over them. One pointer
// and its end are all the walk keeps (a counter per stripe and column, and the bounds read
// through the context, which every coefficient store may alias, kept the walk in memory).
inline U16* s_walkEnd(const JP2_EBCOT_Pass_Context* context) {
  return context->states + static_cast<std::ptrdiff_t>(context->stripes - 1) * context->stripe_step +
         static_cast<std::ptrdiff_t>(context->width) * JP2_EBCOT_CELL_SAMPLES;
}

// s_tell for a sample that became significant exactly when keep is all ones (0 or 0xFFFF):
// every neighbour's mark is or'ed in masked, so that nothing branches on it.
template <int R, bool CAUSAL>
[[gnu::always_inline]] inline void s_tellWhen(U16* s, std::ptrdiff_t step, U32 negative, U32 keep) {
  static_assert(JP2_EBCOT_H_NEGATIVE == JP2_EBCOT_H_POSITIVE << 1 && JP2_EBCOT_V_NEGATIVE == JP2_EBCOT_V_POSITIVE << 1);
  U32 horizontal = JP2_EBCOT_H_POSITIVE << negative;
  U32 vertical = JP2_EBCOT_V_POSITIVE << negative;
  constexpr std::ptrdiff_t column = JP2_EBCOT_CELL_SAMPLES;
  s_set(s - column, (0x10 | horizontal) & keep);
  s_set(s + column, (0x08 | horizontal) & keep);
  if (!(CAUSAL && R == 0)) {
    U16* north = R == 0 ? s - step + 3 : s - 1;
    s_set(north, (0x40 | vertical) & keep);
    s_set(north - column, 0x80 & keep);
    s_set(north + column, 0x20 & keep);
  }
  U16* south = R == 3 ? s + step - 3 : s + 1;
  s_set(south, (0x02 | vertical) & keep);
  s_set(south - column, 0x04 & keep);
  s_set(south + column, 0x01 & keep);
}

// The sample at state s and coefficient c (row R) becomes significant: its sign is decoded,
// its coefficient takes the significance value of the bit-plane and its neighbours are told.
template <int R, bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_becomeSignificant(U16* s, U32* c, Coder& coder, const s_Pass& pass) {
  U32 negative = coder.Sign(*s, pass.sign);
  *c |= (negative << 31) | pass.significance;
  s_set(s, JP2_EBCOT_SIGNIFICANT);
  s_tell<R, CAUSAL>(s, pass.step, negative);
}

// The significance decision of the sample at state s (its state before the decision is state)
// and what follows from it, without a branch on the outcome.
template <int R, bool CAUSAL>
[[gnu::always_inline]] inline void s_decideSignificance(U16* s, U32* c, s_Arithmetic& coder, const s_Pass& pass,
                                                        U32 state) {
  U32 coded = coder.Decide(pass.zc[state & JP2_EBCOT_NEIGHBOURS]);
  U32 negative = coder.SignWhen(coded, state, pass.sign);
  U32 keep = 0u - coded;
  *c |= ((negative << 31) | pass.significance) & keep;
  s_set(s, JP2_EBCOT_SIGNIFICANT & keep);
  s_tellWhen<R, CAUSAL>(s, pass.step, negative, keep & 0xFFFF);
}

// Clean-up pass, one row by the normal rule: samples coded in the significance pass, already
// significant or outside the code-block are passed over (and lose the coded mark).
template <int R, bool CAUSAL>
[[gnu::always_inline]] inline void s_cleanupRow(U16* s, U32* c, s_Arithmetic& coder, const s_Pass& pass) {
  U32 state = *s;
  if (state & (JP2_EBCOT_VISITED | JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE)) {
    *s = static_cast<U16>(state & ~JP2_EBCOT_VISITED);
    return;
  }
  if constexpr (s_BF_CLEANUP) {
    s_decideSignificance<R, CAUSAL>(s, c, coder, pass, state);
  } else {
    if (coder.Decide(pass.zc[state & JP2_EBCOT_NEIGHBOURS])) s_becomeSignificant<R, CAUSAL>(s, c, coder, pass);
  }
}

// s_tell for a row known only at run time (0-3): the neighbours across the stripe's edges
// chosen by selection; with the vertically causal context row 0 or's nothing into the stripe
// above.
template <bool CAUSAL>
[[gnu::always_inline]] inline void s_tellRow(U16* s, std::ptrdiff_t step, U32 negative, U32 row) {
  U32 horizontal = JP2_EBCOT_H_POSITIVE << negative;
  U32 vertical = JP2_EBCOT_V_POSITIVE << negative;
  constexpr std::ptrdiff_t column = JP2_EBCOT_CELL_SAMPLES;
  s_set(s - column, 0x10 | horizontal);
  s_set(s + column, 0x08 | horizontal);
  U16* north = row == 0 ? s - step + 3 : s - 1;
  U32 above = (CAUSAL && row == 0) ? 0u : 0xFFFFu;
  s_set(north, (0x40 | vertical) & above);
  s_set(north - column, 0x80 & above);
  s_set(north + column, 0x20 & above);
  U16* south = row == 3 ? s + step - 3 : s + 1;
  s_set(south, 0x02 | vertical);
  s_set(south - column, 0x04);
  s_set(south + column, 0x01);
}

template <bool CAUSAL>
[[gnu::always_inline]] inline void s_significantRow(U16* s, U32* c, s_Arithmetic& coder, const s_Pass& pass,
                                                    U32 row) {
  U32 negative = coder.Sign(*s, pass.sign);
  *c |= (negative << 31) | pass.significance;
  s_set(s, JP2_EBCOT_SIGNIFICANT);
  s_tellRow<CAUSAL>(s, pass.step, negative, row);
}

// The clean-up decisions of the rows of one column whose bit 16r is set in rows (at least one):
// the rows are taken by their bits rather than tested one by one, so that a column with some
// rows coded already costs one loop's branches instead of a branch on each row's marks.
template <bool CAUSAL>
[[gnu::always_inline]] inline void s_cleanupRows(U16* cell, U32* c, U64 rows, s_Arithmetic& coder,
                                                 const s_Pass& pass) {
  do {
    U32 row = static_cast<U32>(__builtin_ctzll(rows)) >> 4;
    rows &= rows - 1;
    U16* s = cell + row;
    if (coder.Decide(pass.zc[*s & JP2_EBCOT_NEIGHBOURS])) s_significantRow<CAUSAL>(s, c + row, coder, pass, row);
  } while (rows != 0);
}

template <bool CAUSAL>
[[gnu::always_inline]] inline void s_cleanupPass(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder) {
  s_Arithmetic coder(decoder);
  s_Pass pass(context);
  U16* const states = context->states;
  const s_CoefficientOf coefficientOf(states, context->coefficients);
  U16* const end = s_walkEnd(context);
  for (U16* cell = states; cell != end; cell += JP2_EBCOT_CELL_SAMPLES) {
    s_opaque(cell);
    U64 column = s_column(cell);
    // Run-length mode: four samples of the code-block without a significant neighbour.
    // (The coefficient pointer is taken only where a sample is coded.)
    if ((column & s_four(JP2_EBCOT_NEIGHBOURS | JP2_EBCOT_OUTSIDE)) == 0) {
      if (!coder.Decide(JP2_MQ_CONTEXT_RUN)) continue;
      U32* c = coefficientOf(cell);
      U32 row = coder.Decide(JP2_MQ_CONTEXT_UNIFORM) << 1;
      row |= coder.Decide(JP2_MQ_CONTEXT_UNIFORM);
      if constexpr (s_BM_CLEANUP) {
        s_significantRow<CAUSAL>(cell + row, c + row, coder, pass, row);
        U64 rest = (s_four(1) << (16 * row)) << 16;
        if (rest != 0) s_cleanupRows<CAUSAL>(cell, c, rest, coder, pass);
        continue;
      }
      switch (row) {
        case 0:
          s_becomeSignificant<0, CAUSAL>(cell, c, coder, pass);
          s_cleanupRow<1, CAUSAL>(cell + 1, c + 1, coder, pass);
          s_cleanupRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
          s_cleanupRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
          break;
        case 1:
          s_becomeSignificant<1, CAUSAL>(cell + 1, c + 1, coder, pass);
          s_cleanupRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
          s_cleanupRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
          break;
        case 2:
          s_becomeSignificant<2, CAUSAL>(cell + 2, c + 2, coder, pass);
          s_cleanupRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
          break;
        default:
          s_becomeSignificant<3, CAUSAL>(cell + 3, c + 3, coder, pass);
          break;
      }
      continue;
    }
    // A column whose four samples are each coded already, significant or outside has
    // nothing to code: only the coded marks go.
    // (The marks lie in bits 8-11 of each row: adding 0x7F00 carries into bit 15 exactly
    // when a row has one, never into the next row.)
    U64 passed = column & s_four(JP2_EBCOT_VISITED | JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE);
    if (((passed + s_four(0x7F00)) & s_four(0x8000)) == s_four(0x8000)) {
      column &= ~s_four(JP2_EBCOT_VISITED);
      std::memcpy(cell, &column, sizeof column);
      continue;
    }
    U32* c = coefficientOf(cell);
    if constexpr (s_BM_CLEANUP) {
      U64 rows = ~(((passed + s_four(0x7F00)) & s_four(0x8000)) >> 15) & s_four(1);
      column &= ~s_four(JP2_EBCOT_VISITED);
      std::memcpy(cell, &column, sizeof column);
      s_cleanupRows<CAUSAL>(cell, c, rows, coder, pass);
      continue;
    }
    s_cleanupRow<0, CAUSAL>(cell, c, coder, pass);
    s_cleanupRow<1, CAUSAL>(cell + 1, c + 1, coder, pass);
    s_cleanupRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
    s_cleanupRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
  }
  coder.Store(decoder);
}

JP2_X86_64_V3_VERSIONS void s_cleanupPassCausal(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder) {
  s_cleanupPass<true>(context, decoder);
}
JP2_X86_64_V3_VERSIONS void s_cleanupPassPlain(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder) {
  s_cleanupPass<false>(context, decoder);
}

// Significance propagation, one row: an insignificant sample of the code-block with a
// significant neighbour is coded, and marked as coded in this bit-plane.
template <int R, bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_significanceRow(U16* s, U32* c, Coder& coder, const s_Pass& pass) {
  U32 state = *s;
  if ((state & (JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE)) != 0 || (state & JP2_EBCOT_NEIGHBOURS) == 0) return;
  *s = static_cast<U16>(state | JP2_EBCOT_VISITED);
  if constexpr (s_BF_SIG && std::is_same_v<Coder, s_Arithmetic>) {
    s_decideSignificance<R, CAUSAL>(s, c, coder, pass, state);
  } else {
    if (coder.Decide(pass.zc[state & JP2_EBCOT_NEIGHBOURS])) s_becomeSignificant<R, CAUSAL>(s, c, coder, pass);
  }
}

template <bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_significancePass(const JP2_EBCOT_Pass_Context* context, Coder& coder) {
  s_Pass pass(context);
  U16* const states = context->states;
  const s_CoefficientOf coefficientOf(states, context->coefficients);
  U16* const end = s_walkEnd(context);
  for (U16* cell = states; cell != end; cell += JP2_EBCOT_CELL_SAMPLES) {
    s_opaque(cell);
    U32* c = coefficientOf(cell);
    U64 column = s_column(cell);
    // Nothing to code unless some sample has a significant neighbour while neither
    // significant itself nor outside: a sample's significance or outside mark clears its
    // neighbour bits in this test.
    U64 blocked = column & s_four(JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE);
    U64 open = ~((blocked >> 9) | (blocked >> 11)) & s_four(1);  // bit 0 of each open row
    if ((column & (open * JP2_EBCOT_NEIGHBOURS)) == 0) continue;
    s_significanceRow<0, CAUSAL>(cell, c, coder, pass);
    s_significanceRow<1, CAUSAL>(cell + 1, c + 1, coder, pass);
    s_significanceRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
    s_significanceRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
  }
}

// Magnitude refinement, one row: a sample significant before this bit-plane gets bit p
// decided (it was set as the half of the bit-plane above) and the half of bit-plane p.
template <typename Coder>
inline void s_refinementRow(U16* s, U32* c, Coder& coder, U32 bit, U32 half) {
  U32 state = *s;
  if ((state & (JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_VISITED)) != JP2_EBCOT_SIGNIFICANT) return;
  U32 context = s_CONTEXT_REFINE_AGAIN;
  if ((state & JP2_EBCOT_REFINED) == 0) {
    *s = static_cast<U16>(state | JP2_EBCOT_REFINED);
    context = (state & JP2_EBCOT_NEIGHBOURS) ? s_CONTEXT_REFINE_FIRST : s_CONTEXT_REFINE_FIRST_ALONE;
  }
  U32 coefficient = *c;
  if (!coder.Decide(context)) coefficient &= ~bit;
  *c = coefficient | half;
}

template <typename Coder>
void s_refinementPass(const JP2_EBCOT_Pass_Context* context, Coder& coder, S32 plane) {
  U32 bit = 1u << plane;
  U32 half = context->half;
  U16* const states = context->states;
  const s_CoefficientOf coefficientOf(states, context->coefficients);
  U16* const end = s_walkEnd(context);
  for (U16* cell = states; cell != end; cell += JP2_EBCOT_CELL_SAMPLES) {
    s_opaque(cell);
    U32* c = coefficientOf(cell);
    // Only samples significant and not coded in this bit-plane's significance pass: the
    // visited mark one bit below the significance bit is lifted onto it and taken away.
    U64 column = s_column(cell);
    if (((column & s_four(JP2_EBCOT_SIGNIFICANT)) & ~(column << 1)) == 0) continue;
    s_refinementRow(cell, c, coder, bit, half);
    s_refinementRow(cell + 1, c + 1, coder, bit, half);
    s_refinementRow(cell + 2, c + 2, coder, bit, half);
    s_refinementRow(cell + 3, c + 3, coder, bit, half);
  }
}

// Clears the grids a code-block of w x h uses and marks the border columns and the rows
// below the block's height in the last stripe as outside.
void s_prepareWorkArea(void* work, U32 width, U32 height) {
  U64 cells = JP2_EBCOT_Cells(width, height);
  std::memset(work, 0, cells * JP2_EBCOT_CELL_SAMPLES * 6);
  U16* states = JP2_EBCOT_States(work, width, height);
  U64 stripes = (static_cast<U64>(height) + 3) / 4;
  U64 stripeSamples = JP2_EBCOT_Stripe_Samples(width);
  for (U64 s = 0; s <= stripes + 1; s++) {
    U16* left = states + s * stripeSamples;
    U16* right = left + (stripeSamples - JP2_EBCOT_CELL_SAMPLES);
    for (U32 r = 0; r < 4; r++) left[r] = right[r] = JP2_EBCOT_OUTSIDE;
  }
  if (height % 4 != 0) {
    U16* last = states + stripes * stripeSamples;
    for (U64 x = 1; x <= width; x++) {
      for (U32 r = height % 4; r < 4; r++) last[x * JP2_EBCOT_CELL_SAMPLES + r] = JP2_EBCOT_OUTSIDE;
    }
  }
}

// Opens the segments pass begins in the code-block style; true when the pass is raw.
bool s_openSegments(const JP2_Component* component, JP2_MQ_Decoder* decoder, JP2_MQ_Segment_Cursor* cursor,
                    U32 pass, S64* left) {
  if (component->bypass && component->termall)
    return JP2_MQ_Decoder_Prepare_All_Term_Bypass(decoder, cursor, pass, left) != 0;
  if (component->bypass) return JP2_MQ_Decoder_Prepare_Bypass(decoder, cursor, pass, left) != 0;
  if (component->termall) JP2_MQ_Decoder_Init_J(decoder, cursor, left);
  return false;
}

// End of the pass on bit-plane plane: the segmentation symbol after a clean-up pass (four
// uniform decisions, not checked) and the reset of the contexts.
void s_endPass(const JP2_Component* component, const JP2_Image* image, JP2_MQ_Decoder* decoder, bool cleanup) {
  if (cleanup && component->segsym) {
    s_Arithmetic coder(decoder);
    for (int i = 0; i < 4; i++) coder.Decide(JP2_MQ_CONTEXT_UNIFORM);
    coder.Store(decoder);
  }
  if (component->reset) JP2_MQ_Decoder_Reset_States(decoder, image->mq_states);
}

// The refinement pass with the arithmetic decoder: the three refinement contexts are held in
// registers for the whole pass (consecutive decisions mostly share a context, and a context
// kept in memory makes every decision wait for the store of the one before).
struct s_RefineContexts {
  const JP2_MQ_State* alone;  // first refinement, no significant neighbour
  const JP2_MQ_State* first;  // first refinement, a significant neighbour
  const JP2_MQ_State* again;  // refined before
};

[[gnu::always_inline]] inline void s_refineRowArithmetic(U16* s, U32* c, s_Arithmetic& coder, s_RefineContexts& k,
                                                         U32 bit, U32 half) {
  if constexpr (s_BF_REFINE) {
    U32 state = *s;
    if ((state & (JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_VISITED)) != JP2_EBCOT_SIGNIFICANT) return;
    // The context chosen and written back by selection: whether a sample was refined before and
    // whether it has a significant neighbour go either way from sample to sample (the branch on
    // the first was mispredicted about once in six).
    bool again = (state & JP2_EBCOT_REFINED) != 0;
    bool first = !again && (state & JP2_EBCOT_NEIGHBOURS) != 0;
    bool alone = !again && !first;
    const JP2_MQ_State* entry = again ? k.again : first ? k.first : k.alone;
    *s = static_cast<U16>(state | JP2_EBCOT_REFINED);
    U32 decision = JP2_MQ_Decode(&entry, coder.a, coder.c, coder.ct, coder.position);
    k.again = again ? entry : k.again;
    k.first = first ? entry : k.first;
    k.alone = alone ? entry : k.alone;
    U32 coefficient = *c;
    coefficient &= ~(bit & (decision - 1u));
    *c = coefficient | half;
    return;
  }
  U32 state = *s;
  if ((state & (JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_VISITED)) != JP2_EBCOT_SIGNIFICANT) return;
  U32 decision;
  if (state & JP2_EBCOT_REFINED) {
    decision = JP2_MQ_Decode(&k.again, coder.a, coder.c, coder.ct, coder.position);
  } else {
    *s = static_cast<U16>(state | JP2_EBCOT_REFINED);
    if (state & JP2_EBCOT_NEIGHBOURS)
      decision = JP2_MQ_Decode(&k.first, coder.a, coder.c, coder.ct, coder.position);
    else
      decision = JP2_MQ_Decode(&k.alone, coder.a, coder.c, coder.ct, coder.position);
  }
  U32 coefficient = *c;
  if (!decision) coefficient &= ~bit;
  *c = coefficient | half;
}

JP2_X86_64_V3_VERSIONS void s_refinementPassArithmetic(const JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder,
                                                S32 plane) {
  s_Arithmetic coder(decoder);
  U32 bit = 1u << plane;
  U32 half = context->half;
  s_RefineContexts k{coder.contexts[s_CONTEXT_REFINE_FIRST_ALONE], coder.contexts[s_CONTEXT_REFINE_FIRST],
                     coder.contexts[s_CONTEXT_REFINE_AGAIN]};
  U16* const states = context->states;
  const s_CoefficientOf coefficientOf(states, context->coefficients);
  U16* const end = s_walkEnd(context);
  for (U16* cell = states; cell != end; cell += JP2_EBCOT_CELL_SAMPLES) {
    s_opaque(cell);
    U32* c = coefficientOf(cell);
    U64 column = s_column(cell);
    if (((column & s_four(JP2_EBCOT_SIGNIFICANT)) & ~(column << 1)) == 0) continue;
    s_refineRowArithmetic(cell, c, coder, k, bit, half);
    s_refineRowArithmetic(cell + 1, c + 1, coder, k, bit, half);
    s_refineRowArithmetic(cell + 2, c + 2, coder, k, bit, half);
    s_refineRowArithmetic(cell + 3, c + 3, coder, k, bit, half);
  }
  coder.contexts[s_CONTEXT_REFINE_FIRST_ALONE] = k.alone;
  coder.contexts[s_CONTEXT_REFINE_FIRST] = k.first;
  coder.contexts[s_CONTEXT_REFINE_AGAIN] = k.again;
  coder.Store(decoder);
}

// The passes of a code-block from the first bit-plane down; returns the bit-plane of the last
// pass decoded.
[[gnu::always_inline]] inline S32 s_decodePasses(const JP2_Image* image, const JP2_Component* component,
                                                 JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder,
                                                 JP2_MQ_Segment_Cursor* cursor, S64* left, S32 plane, S32 passes) {
  bool causal = component->vcausal != 0;
  for (U32 k = 0;; k += 3) {
    s_openSegments(component, decoder, cursor, k, left);
    if (causal)
      s_cleanupPassCausal(context, decoder);
    else
      s_cleanupPassPlain(context, decoder);
    s_endPass(component, image, decoder, true);
    S32 last = plane;
    if (*left < 0) return last;
    passes -= 1;
    plane -= 1;
    context->half >>= 1;
    context->significance >>= 1;
    if (passes <= 0 || plane < 0) return last;

    if (s_openSegments(component, decoder, cursor, k + 1, left)) {
      JP2_EBCOT_Decoder_Significance_C_Raw(context, &decoder->ct, &decoder->position, component->vcausal);
    } else {
      s_Arithmetic coder(decoder);
      if (causal)
        s_significancePass<true>(context, coder);
      else
        s_significancePass<false>(context, coder);
      coder.Store(decoder);
    }
    s_endPass(component, image, decoder, false);
    if (passes == 1 || *left < 0) return plane;

    if (s_openSegments(component, decoder, cursor, k + 2, left))
      JP2_EBCOT_Decoder_Refinement_C_Raw(context, &decoder->ct, &decoder->position, plane);
    else
      s_refinementPassArithmetic(context, decoder, plane);
    s_endPass(component, image, decoder, false);
    passes -= 2;
    if (passes <= 0 || *left < 0) return plane;
  }
}

}  // namespace

int JP2_EBCOT_Decoder_Refinement_C_Unrolled(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder, S32 plane) {
  s_refinementPassArithmetic(context, decoder, plane);
  return JP2_OK;
}

int JP2_EBCOT_Decoder_Significance_C_Raw(JP2_EBCOT_Pass_Context* context, U32* ct, U8** position, U32 vcausal) {
  s_Raw coder{*ct, *position};
  if (vcausal)
    s_significancePass<true>(context, coder);
  else
    s_significancePass<false>(context, coder);
  *ct = coder.ct;
  *position = coder.position;
  return JP2_OK;
}

int JP2_EBCOT_Decoder_Refinement_C_Raw(JP2_EBCOT_Pass_Context* context, U32* ct, U8** position, S32 plane) {
  s_Raw coder{*ct, *position};
  s_refinementPass(context, coder, plane);
  *ct = coder.ct;
  *position = coder.position;
  return JP2_OK;
}

int _JP2_EBCOT_Decode_Alloc_Code_Buffer(JP2_Block_Array* blocks, U32 block, JP2_Memory* memory, JP2_Cache* cache,
                                        U32 layers, U8** buffer, U32* bytes_read) {
  *buffer = nullptr;
  *bytes_read = 0;
  layers = std::min(layers, blocks->num_layers);
  U64 sum = 0;
  for (U32 l = 0; l < layers; l++) sum += JP2_Block_Array_Get_Code_Length(blocks, block, l);
  // The sum is taken in 64 bits: contributions that add up beyond one block fail here rather
  // than wrap into a small buffer.
  U8* code = static_cast<U8*>(JP2_Memory_Alloc(memory, sum + 3));
  if (code == nullptr) return JP2_ERR_MEMORY;
  code[0] = 0;
  U64 at = 1, read = 0;
  for (U32 l = 0; l < layers; l++) {
    U32 length = JP2_Block_Array_Get_Code_Length(blocks, block, l);
    if (length == 0) continue;
    U32 count = 0;
    int result = JP2_Cache_Read(cache, JP2_Block_Array_Get_Code_Position(blocks, block, l), length, &count, code + at);
    if (result != JP2_OK) {
      JP2_Memory_Free(memory, &code);
      return result;
    }
    read += count;
    if (count < length) {
      std::memset(code + at + count, 0, length - count);
      at += length;
      break;
    }
    at += length;
  }
  code[at] = 0xFF;
  code[at + 1] = 0xFF;
  *buffer = code;
  *bytes_read = static_cast<U32>(read);
  return JP2_OK;
}

JP2_X86_64_V3_VERSIONS int JP2_EBCOT_Decode_Block(JP2_Image* image, JP2_Component* component, JP2_Band* band, U32 block,
                                           const U8* zc_table, U32 layers, JP2_Memory* memory, JP2_Cache* cache) {
  JP2_Block_Array* blocks = band->blocks;
  void* work = image->ebcot_buffer[0];
  if (blocks == nullptr || work == nullptr) return JP2_ERR_INTERNAL;
  U32 x0 = 0, y0 = 0, width = 0, height = 0;
  JP2_Block_Array_Get_Position(blocks, block, &x0, &y0, &width, &height);
  if (width == 0 || height == 0) return JP2_OK;
  // The first bit-plane: the coded bit-planes counted from the band's magnitude bits plus the
  // region-of-interest shift. Bit 31 of a coefficient word is its sign, so a magnitude
  // cannot reach bit-plane 31.
  // num_bitplanes is negative for a background code-block under a region-of-interest shift.
  S64 first = static_cast<S64>(component->roi_shift) - 1 + static_cast<S32>(band->num_bitplanes[block]);
  if (first > JP2_EBCOT_MAX_PLANE) return JP2_ERR_CODESTREAM;
  S32 passes = static_cast<S32>(JP2_Block_Array_Get_Passes_Read(blocks, block));

  U8* code = nullptr;
  U32 bytesRead = 0;
  int result = _JP2_EBCOT_Decode_Alloc_Code_Buffer(blocks, block, memory, cache, layers, &code, &bytesRead);
  if (result != JP2_OK) return result;
  // The decoder and the pass context live on the stack for the one code-block.
  JP2_MQ_Decoder mq;
  const JP2_MQ_State* contexts[JP2_MQ_NUM_CONTEXTS];
  JP2_MQ_Decoder_Start(&mq, contexts, image->mq_states, code);
  JP2_MQ_Decoder* decoder = &mq;
  JP2_EBCOT_Pass_Context pass{};
  JP2_EBCOT_Pass_Context* context = &pass;

  S64 left = bytesRead;
  JP2_MQ_Segment_Cursor cursor;
  cursor.next = JP2_Block_Array_Get_Segment_Length_Array(blocks, block);
  cursor.end = cursor.next + blocks->max_segments;
  if (!component->bypass && !component->termall) JP2_MQ_Decoder_Init_J(decoder, &cursor, &left);

  s_prepareWorkArea(work, width, height);
  U64 first_sample = JP2_EBCOT_Index(width, 0, 0);
  context->width = width;
  context->height = height;
  context->zc_table = zc_table;
  context->sign_table = reinterpret_cast<const U32*>(image->context_tables[JP2_SIGN_TABLE]);
  context->coefficients = JP2_EBCOT_Coefficients(work) + first_sample;
  context->states = JP2_EBCOT_States(work, width, height) + first_sample;
  context->stripe_step = static_cast<U32>(JP2_EBCOT_Stripe_Samples(width));
  context->stripes = (height + 3) / 4;
  if (first >= 0) {
    context->half = (1u << first) >> 1;
    context->significance = (1u << first) | context->half;
  }

  S32 lastPlane = -1;
  if (first >= 0 && passes > 0 && left >= 0) {
    lastPlane = s_decodePasses(image, component, context, decoder, &cursor, &left, static_cast<S32>(first), passes);
  }
  result = JP2_Dequant_Block(band, width, height, context->coefficients, component->transform == 0 ? 1 : 0,
                             component->roi_shift, component->wide_arith ? 0 : 1, lastPlane == 0 ? 1 : 0);

  int released = JP2_Memory_Free(memory, &code);
  return result != JP2_OK ? result : released;
}
