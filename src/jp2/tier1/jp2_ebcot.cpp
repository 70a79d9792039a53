// The code-block decoder.
#include "jp2/jp2_versions.h"
#include "jp2/tier1/jp2_ebcot.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jp2/tier1/jp2_band.h"
#include "jp2/tier1/jp2_block_array.h"
#include "jp2/stream/jp2_cache.h"
#include "jp2/jp2_decompress.h"
#include "jp2/output/jp2_dequant.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_mq.h"

namespace {

// The passes are built twice on x86-64 with GCC: once for any such processor and once for the
// x86-64-v3 level (BMI1, BMI2, LZCNT, AVX2), whose shifts by a register count (the MQ
// renormalisation's) are one instruction without flags, and whose leading-zero count and
// and-not are one instruction each; loading the program picks the one the processor runs (tier
// 1 about 5-8 % faster). The roots of each build are the code-block decoder, the clean-up passes
// and the refinement pass; all they call on every sample is inlined into them.

constexpr U32 s_CONTEXT_REFINE_FIRST_ALONE = 15;
constexpr U32 s_CONTEXT_REFINE_FIRST = 16;
constexpr U32 s_CONTEXT_REFINE_AGAIN = 17;

// The arithmetic decoder's registers, held in locals for the length of a pass.
template <bool FILL_OUT_OF_LINE>
struct s_ArithmeticOf {
  static constexpr bool kFillOutOfLine = FILL_OUT_OF_LINE;
  U32 a;
  U64 c;
  U32 ct;
  U8* position;
  const JP2_MQ_State** contexts;

  explicit s_ArithmeticOf(const JP2_MQ_Decoder* decoder)
      : a(decoder->a), c(decoder->c), ct(decoder->ct), position(decoder->position), contexts(decoder->contexts) {}
  void Store(JP2_MQ_Decoder* decoder) const {
    decoder->a = a;
    decoder->c = c;
    decoder->ct = ct;
    decoder->position = position;
  }
  [[gnu::always_inline]] U32 Decide(U32 context) { return JP2_MQ_Decode<FILL_OUT_OF_LINE>(contexts + context, a, c, ct, position); }
  // The sign of a sample whose neighbourhood is state: a decision in the sign context,
  // flipped when the table says so.
  [[gnu::always_inline]] U32 Sign(U32 state, const U32* sign_table) {
    U32 entry = sign_table[state >> 12];
    return Decide(entry & 0xFF) ^ (entry >> 31);
  }
};
// One code-block's decoder, and each of two decoders whose walks go together.
using s_Arithmetic = s_ArithmeticOf<false>;
using s_ArithmeticTogether = s_ArithmeticOf<true>;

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

// The sample at state s and coefficient c (row R) becomes significant: its sign is decoded,
// its coefficient takes the significance value of the bit-plane and its neighbours are told.
template <int R, bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_becomeSignificant(U16* s, U32* c, Coder& coder, const s_Pass& pass) {
  U32 negative = coder.Sign(*s, pass.sign);
  *c |= (negative << 31) | pass.significance;
  s_set(s, JP2_EBCOT_SIGNIFICANT);
  s_tell<R, CAUSAL>(s, pass.step, negative);
}

// Clean-up pass, one row by the normal rule: samples coded in the significance pass, already
// significant or outside the code-block are passed over (and lose the coded mark).
template <int R, bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_cleanupRow(U16* s, U32* c, Coder& coder, const s_Pass& pass) {
  U32 state = *s;
  if (state & (JP2_EBCOT_VISITED | JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE)) {
    *s = static_cast<U16>(state & ~JP2_EBCOT_VISITED);
    return;
  }
  if (coder.Decide(pass.zc[state & JP2_EBCOT_NEIGHBOURS])) s_becomeSignificant<R, CAUSAL>(s, c, coder, pass);
}

// A pass over one code-block is a walk: Step() codes the next column of the walk, More() tells
// whether one is left, Finish() hands the registers back to the decoder. A code-block's pass
// walks alone (s_walk); two code-blocks' passes of one kind walk together (s_walkTogether),
// a column of one and then a column of the other, so that the processor runs the two decoders'
// serial chains of decisions side by side.
template <typename Walk>
[[gnu::always_inline]] inline void s_walk(Walk& walk) {
  while (walk.More()) walk.Step();
}
template <typename WalkA, typename WalkB>
[[gnu::always_inline]] inline void s_walkTogether(WalkA& a, WalkB& b) {
  while (a.More() && b.More()) {
    a.Step();
    b.Step();
  }
  s_walk(a);
  s_walk(b);
}

template <bool CAUSAL, typename Coder = s_Arithmetic>
struct s_CleanupWalk {
  Coder coder;
  s_Pass pass;
  s_CoefficientOf coefficientOf;
  U16* next;
  U16* end;

  s_CleanupWalk(const JP2_EBCOT_Pass_Context* context, const JP2_MQ_Decoder* decoder)
      : coder(decoder),
        pass(context),
        coefficientOf(context->states, context->coefficients),
        next(context->states),
        end(s_walkEnd(context)) {}
  bool More() const { return next != end; }
  void Finish(JP2_MQ_Decoder* decoder) const { coder.Store(decoder); }
  [[gnu::always_inline]] void Step() {
    s_opaque(next);
    U16* cell = next;
    next += JP2_EBCOT_CELL_SAMPLES;
    U64 column = s_column(cell);
    // Run-length mode: four samples of the code-block without a significant neighbour.
    // (The coefficient pointer is taken only where a sample is coded.)
    if ((column & s_four(JP2_EBCOT_NEIGHBOURS | JP2_EBCOT_OUTSIDE)) == 0) {
      if (!coder.Decide(JP2_MQ_CONTEXT_RUN)) return;
      U32* c = coefficientOf(cell);
      U32 row = coder.Decide(JP2_MQ_CONTEXT_UNIFORM) << 1;
      row |= coder.Decide(JP2_MQ_CONTEXT_UNIFORM);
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
      return;
    }
    // A column whose four samples are each coded already, significant or outside has
    // nothing to code: only the coded marks go.
    // (The marks lie in bits 8-11 of each row: adding 0x7F00 carries into bit 15 exactly
    // when a row has one, never into the next row.)
    U64 passed = column & s_four(JP2_EBCOT_VISITED | JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE);
    if (((passed + s_four(0x7F00)) & s_four(0x8000)) == s_four(0x8000)) {
      column &= ~s_four(JP2_EBCOT_VISITED);
      std::memcpy(cell, &column, sizeof column);
      return;
    }
    U32* c = coefficientOf(cell);
    s_cleanupRow<0, CAUSAL>(cell, c, coder, pass);
    s_cleanupRow<1, CAUSAL>(cell + 1, c + 1, coder, pass);
    s_cleanupRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
    s_cleanupRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
  }
};

template <bool CAUSAL>
[[gnu::always_inline]] inline void s_cleanupPass(JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder) {
  s_CleanupWalk<CAUSAL> walk(context, decoder);
  s_walk(walk);
  walk.Finish(decoder);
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
  if (coder.Decide(pass.zc[state & JP2_EBCOT_NEIGHBOURS])) s_becomeSignificant<R, CAUSAL>(s, c, coder, pass);
}

template <bool CAUSAL, typename Coder>
struct s_SignificanceWalk {
  Coder& coder;
  s_Pass pass;
  s_CoefficientOf coefficientOf;
  U16* next;
  U16* end;

  s_SignificanceWalk(const JP2_EBCOT_Pass_Context* context, Coder& coder)
      : coder(coder),
        pass(context),
        coefficientOf(context->states, context->coefficients),
        next(context->states),
        end(s_walkEnd(context)) {}
  bool More() const { return next != end; }
  [[gnu::always_inline]] void Step() {
    s_opaque(next);
    U16* cell = next;
    next += JP2_EBCOT_CELL_SAMPLES;
    U32* c = coefficientOf(cell);
    U64 column = s_column(cell);
    // Nothing to code unless some sample has a significant neighbour while neither
    // significant itself nor outside: a sample's significance or outside mark clears its
    // neighbour bits in this test.
    U64 blocked = column & s_four(JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_OUTSIDE);
    U64 open = ~((blocked >> 9) | (blocked >> 11)) & s_four(1);  // bit 0 of each open row
    if ((column & (open * JP2_EBCOT_NEIGHBOURS)) == 0) return;
    s_significanceRow<0, CAUSAL>(cell, c, coder, pass);
    s_significanceRow<1, CAUSAL>(cell + 1, c + 1, coder, pass);
    s_significanceRow<2, CAUSAL>(cell + 2, c + 2, coder, pass);
    s_significanceRow<3, CAUSAL>(cell + 3, c + 3, coder, pass);
  }
};

template <bool CAUSAL, typename Coder>
[[gnu::always_inline]] inline void s_significancePass(const JP2_EBCOT_Pass_Context* context, Coder& coder) {
  s_SignificanceWalk<CAUSAL, Coder> walk(context, coder);
  s_walk(walk);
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

template <typename Coder>
[[gnu::always_inline]] inline void s_refineRowArithmetic(U16* s, U32* c, Coder& coder, s_RefineContexts& k,
                                                         U32 bit, U32 half) {
  U32 state = *s;
  if ((state & (JP2_EBCOT_SIGNIFICANT | JP2_EBCOT_VISITED)) != JP2_EBCOT_SIGNIFICANT) return;
  U32 decision;
  if (state & JP2_EBCOT_REFINED) {
    decision = JP2_MQ_Decode<Coder::kFillOutOfLine>(&k.again, coder.a, coder.c, coder.ct, coder.position);
  } else {
    *s = static_cast<U16>(state | JP2_EBCOT_REFINED);
    if (state & JP2_EBCOT_NEIGHBOURS)
      decision = JP2_MQ_Decode<Coder::kFillOutOfLine>(&k.first, coder.a, coder.c, coder.ct, coder.position);
    else
      decision = JP2_MQ_Decode<Coder::kFillOutOfLine>(&k.alone, coder.a, coder.c, coder.ct, coder.position);
  }
  U32 coefficient = *c;
  if (!decision) coefficient &= ~bit;
  *c = coefficient | half;
}

template <typename Coder = s_Arithmetic>
struct s_RefinementWalk {
  Coder coder;
  s_RefineContexts k;
  U32 bit;
  U32 half;
  s_CoefficientOf coefficientOf;
  U16* next;
  U16* end;

  s_RefinementWalk(const JP2_EBCOT_Pass_Context* context, const JP2_MQ_Decoder* decoder, S32 plane)
      : coder(decoder),
        k{coder.contexts[s_CONTEXT_REFINE_FIRST_ALONE], coder.contexts[s_CONTEXT_REFINE_FIRST],
          coder.contexts[s_CONTEXT_REFINE_AGAIN]},
        bit(1u << plane),
        half(context->half),
        coefficientOf(context->states, context->coefficients),
        next(context->states),
        end(s_walkEnd(context)) {}
  bool More() const { return next != end; }
  [[gnu::always_inline]] void Step() {
    s_opaque(next);
    U16* cell = next;
    next += JP2_EBCOT_CELL_SAMPLES;
    U32* c = coefficientOf(cell);
    U64 column = s_column(cell);
    if (((column & s_four(JP2_EBCOT_SIGNIFICANT)) & ~(column << 1)) == 0) return;
    s_refineRowArithmetic(cell, c, coder, k, bit, half);
    s_refineRowArithmetic(cell + 1, c + 1, coder, k, bit, half);
    s_refineRowArithmetic(cell + 2, c + 2, coder, k, bit, half);
    s_refineRowArithmetic(cell + 3, c + 3, coder, k, bit, half);
  }
  void Finish(JP2_MQ_Decoder* decoder) const {
    coder.contexts[s_CONTEXT_REFINE_FIRST_ALONE] = k.alone;
    coder.contexts[s_CONTEXT_REFINE_FIRST] = k.first;
    coder.contexts[s_CONTEXT_REFINE_AGAIN] = k.again;
    coder.Store(decoder);
  }
};

JP2_X86_64_V3_VERSIONS void s_refinementPassArithmetic(const JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder,
                                                       S32 plane) {
  s_RefinementWalk<> walk(context, decoder, plane);
  s_walk(walk);
  walk.Finish(decoder);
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

// The passes of two code-blocks walking together (the roots of both builds, like the passes of
// one code-block above); causal tells per code-block whether it uses the vertically causal context.
template <bool CAUSAL_A, bool CAUSAL_B>
[[gnu::always_inline]] inline void s_cleanupTogether(JP2_EBCOT_Pass_Context* const context[2],
                                                     JP2_MQ_Decoder* const decoder[2]) {
  s_CleanupWalk<CAUSAL_A, s_ArithmeticTogether> a(context[0], decoder[0]);
  s_CleanupWalk<CAUSAL_B, s_ArithmeticTogether> b(context[1], decoder[1]);
  s_walkTogether(a, b);
  a.Finish(decoder[0]);
  b.Finish(decoder[1]);
}

JP2_X86_64_V3_VERSIONS void s_cleanupPassesTogether(JP2_EBCOT_Pass_Context* const context[2],
                                                    JP2_MQ_Decoder* const decoder[2], const bool causal[2]) {
  if (causal[0]) {
    if (causal[1])
      s_cleanupTogether<true, true>(context, decoder);
    else
      s_cleanupTogether<true, false>(context, decoder);
  } else if (causal[1]) {
    s_cleanupTogether<false, true>(context, decoder);
  } else {
    s_cleanupTogether<false, false>(context, decoder);
  }
}

template <bool CAUSAL_A, bool CAUSAL_B>
[[gnu::always_inline]] inline void s_significanceTogether(JP2_EBCOT_Pass_Context* const context[2],
                                                          JP2_MQ_Decoder* const decoder[2]) {
  s_ArithmeticTogether coderA(decoder[0]);
  s_ArithmeticTogether coderB(decoder[1]);
  s_SignificanceWalk<CAUSAL_A, s_ArithmeticTogether> a(context[0], coderA);
  s_SignificanceWalk<CAUSAL_B, s_ArithmeticTogether> b(context[1], coderB);
  s_walkTogether(a, b);
  coderA.Store(decoder[0]);
  coderB.Store(decoder[1]);
}

JP2_X86_64_V3_VERSIONS void s_significancePassesTogether(JP2_EBCOT_Pass_Context* const context[2],
                                                         JP2_MQ_Decoder* const decoder[2], const bool causal[2]) {
  if (causal[0]) {
    if (causal[1])
      s_significanceTogether<true, true>(context, decoder);
    else
      s_significanceTogether<true, false>(context, decoder);
  } else if (causal[1]) {
    s_significanceTogether<false, true>(context, decoder);
  } else {
    s_significanceTogether<false, false>(context, decoder);
  }
}

JP2_X86_64_V3_VERSIONS void s_significancePassAlone(const JP2_EBCOT_Pass_Context* context, JP2_MQ_Decoder* decoder,
                                                    bool causal) {
  s_Arithmetic coder(decoder);
  if (causal)
    s_significancePass<true>(context, coder);
  else
    s_significancePass<false>(context, coder);
  coder.Store(decoder);
}

JP2_X86_64_V3_VERSIONS void s_refinementPassesTogether(JP2_EBCOT_Pass_Context* const context[2],
                                                       JP2_MQ_Decoder* const decoder[2], const S32 plane[2]) {
  s_RefinementWalk<s_ArithmeticTogether> a(context[0], decoder[0], plane[0]);
  s_RefinementWalk<s_ArithmeticTogether> b(context[1], decoder[1], plane[1]);
  s_walkTogether(a, b);
  a.Finish(decoder[0]);
  b.Finish(decoder[1]);
}

// One code-block on its way through the decoder: what its set-up made, and where its passes
// stand.
struct s_Block {
  U8* code = nullptr;
  JP2_MQ_Decoder mq;
  const JP2_MQ_State* contexts[JP2_MQ_NUM_CONTEXTS];
  JP2_EBCOT_Pass_Context pass{};
  JP2_MQ_Segment_Cursor cursor;
  S64 left = 0;
  S64 first = -1;
  S32 passes = 0;
  S32 lastPlane = -1;
  U32 width = 0, height = 0;
  bool started = false;  // set up: dequantised and released at the end
  bool decoding = false;  // passes still to decode
};

// Sets up the code-block of job: its code buffer, decoder and pass context on its cleared work
// area. 0 (started tells whether the block has anything to dequantise), or the error.
int s_start(const JP2_EBCOT_Job& job, s_Block& b) {
  JP2_Block_Array* blocks = job.band->blocks;
  if (blocks == nullptr || job.work == nullptr) return JP2_ERR_INTERNAL;
  U32 x0 = 0, y0 = 0;
  JP2_Block_Array_Get_Position(blocks, job.block, &x0, &y0, &b.width, &b.height);
  if (b.width == 0 || b.height == 0) return JP2_OK;
  // The first bit-plane: the coded bit-planes counted from the band's magnitude bits plus the
  // region-of-interest shift. Bit 31 of a coefficient word is its sign, so a magnitude
  // cannot reach bit-plane 31.
  // num_bitplanes is negative for a background code-block under a region-of-interest shift.
  b.first = static_cast<S64>(job.component->roi_shift) - 1 + static_cast<S32>(job.band->num_bitplanes[job.block]);
  if (b.first > JP2_EBCOT_MAX_PLANE) return JP2_ERR_CODESTREAM;
  b.passes = static_cast<S32>(JP2_Block_Array_Get_Passes_Read(blocks, job.block));

  U32 bytesRead = 0;
  int result =
      _JP2_EBCOT_Decode_Alloc_Code_Buffer(blocks, job.block, job.memory, job.cache, job.layers, &b.code, &bytesRead);
  if (result != JP2_OK) return result;
  b.started = true;
  JP2_MQ_Decoder_Start(&b.mq, b.contexts, job.image->mq_states, b.code);
  b.left = bytesRead;
  b.cursor.next = JP2_Block_Array_Get_Segment_Length_Array(blocks, job.block);
  b.cursor.end = b.cursor.next + blocks->max_segments;
  if (!job.component->bypass && !job.component->termall) JP2_MQ_Decoder_Init_J(&b.mq, &b.cursor, &b.left);

  s_prepareWorkArea(job.work, b.width, b.height);
  U64 first_sample = JP2_EBCOT_Index(b.width, 0, 0);
  JP2_EBCOT_Pass_Context* context = &b.pass;
  context->width = b.width;
  context->height = b.height;
  context->zc_table = job.zc_table;
  context->sign_table = reinterpret_cast<const U32*>(job.image->context_tables[JP2_SIGN_TABLE]);
  context->coefficients = JP2_EBCOT_Coefficients(job.work) + first_sample;
  context->states = JP2_EBCOT_States(job.work, b.width, b.height) + first_sample;
  context->stripe_step = static_cast<U32>(JP2_EBCOT_Stripe_Samples(b.width));
  context->stripes = (b.height + 3) / 4;
  if (b.first >= 0) {
    context->half = (1u << b.first) >> 1;
    context->significance = (1u << b.first) | context->half;
  }
  b.decoding = b.first >= 0 && b.passes > 0 && b.left >= 0;
  return JP2_OK;
}

// Dequantises the decoded code-block of job in place and releases its code buffer.
int s_finish(const JP2_EBCOT_Job& job, s_Block& b) {
  int result = JP2_Dequant_Block(job.band, b.width, b.height, b.pass.coefficients, job.component->transform == 0 ? 1 : 0,
                                 job.component->roi_shift, job.component->wide_arith ? 0 : 1, b.lastPlane == 0 ? 1 : 0);
  int released = JP2_Memory_Free(job.memory, &b.code);
  return result != JP2_OK ? result : released;
}

// The passes of the code-blocks of jobs (one or two) in step: each clean-up, significance and
// refinement pass of one code-block beside the same pass of the other (walking together where
// both are arithmetic-coded), until each has decoded its passes. The same passes, segments and
// ends as s_decodePasses takes for one code-block.
void s_decodePassesInStep(const JP2_EBCOT_Job* jobs, s_Block* blocks, U32 count) {
  JP2_EBCOT_Pass_Context* context[2] = {};
  JP2_MQ_Decoder* decoder[2] = {};
  bool causal[2] = {};
  S32 plane[2] = {};
  for (U32 i = 0; i < count; i++) {
    context[i] = &blocks[i].pass;
    decoder[i] = &blocks[i].mq;
    causal[i] = jobs[i].component->vcausal != 0;
    plane[i] = static_cast<S32>(blocks[i].first);
  }
  auto open = [&](U32 i, U32 pass) {
    return s_openSegments(jobs[i].component, decoder[i], &blocks[i].cursor, pass, &blocks[i].left);
  };
  auto end = [&](U32 i, bool cleanup) { s_endPass(jobs[i].component, jobs[i].image, decoder[i], cleanup); };
  auto decoding = [&](U32 i) { return i < count && blocks[i].decoding; };
  for (U32 k = 0; decoding(0) || decoding(1); k += 3) {
    for (U32 i = 0; i < count; i++) {
      if (decoding(i)) open(i, k);
    }
    if (decoding(0) && decoding(1)) {
      s_cleanupPassesTogether(context, decoder, causal);
    } else {
      U32 i = decoding(0) ? 0 : 1;
      if (causal[i])
        s_cleanupPassCausal(context[i], decoder[i]);
      else
        s_cleanupPassPlain(context[i], decoder[i]);
    }
    for (U32 i = 0; i < count; i++) {
      s_Block& b = blocks[i];
      if (!b.decoding) continue;
      end(i, true);
      b.lastPlane = plane[i];
      if (b.left < 0) {
        b.decoding = false;
        continue;
      }
      b.passes -= 1;
      plane[i] -= 1;
      context[i]->half >>= 1;
      context[i]->significance >>= 1;
      if (b.passes <= 0 || plane[i] < 0) b.decoding = false;
    }

    bool raw[2] = {};
    for (U32 i = 0; i < count; i++) {
      if (decoding(i)) raw[i] = open(i, k + 1);
    }
    if (decoding(0) && decoding(1) && !raw[0] && !raw[1]) {
      s_significancePassesTogether(context, decoder, causal);
    } else {
      for (U32 i = 0; i < count; i++) {
        if (!decoding(i)) continue;
        if (raw[i])
          JP2_EBCOT_Decoder_Significance_C_Raw(context[i], &decoder[i]->ct, &decoder[i]->position, causal[i]);
        else
          s_significancePassAlone(context[i], decoder[i], causal[i]);
      }
    }
    for (U32 i = 0; i < count; i++) {
      s_Block& b = blocks[i];
      if (!b.decoding) continue;
      end(i, false);
      b.lastPlane = plane[i];
      if (b.passes == 1 || b.left < 0) b.decoding = false;
    }

    for (U32 i = 0; i < count; i++) {
      if (decoding(i)) raw[i] = open(i, k + 2);
    }
    if (decoding(0) && decoding(1) && !raw[0] && !raw[1]) {
      s_refinementPassesTogether(context, decoder, plane);
    } else {
      for (U32 i = 0; i < count; i++) {
        if (!decoding(i)) continue;
        if (raw[i])
          JP2_EBCOT_Decoder_Refinement_C_Raw(context[i], &decoder[i]->ct, &decoder[i]->position, plane[i]);
        else
          s_refinementPassArithmetic(context[i], decoder[i], plane[i]);
      }
    }
    for (U32 i = 0; i < count; i++) {
      s_Block& b = blocks[i];
      if (!b.decoding) continue;
      end(i, false);
      b.passes -= 2;
      if (b.passes <= 0 || b.left < 0) b.decoding = false;
    }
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
  JP2_EBCOT_Job job{image, component, band, block, zc_table, layers, memory, cache, image->ebcot_buffer[0]};
  s_Block b;
  int result = s_start(job, b);
  if (!b.started) return result;
  if (b.decoding)
    b.lastPlane = s_decodePasses(image, component, &b.pass, &b.mq, &b.cursor, &b.left, static_cast<S32>(b.first), b.passes);
  return s_finish(job, b);
}

void JP2_EBCOT_Decode_Blocks_Together(const JP2_EBCOT_Job jobs[2], int results[2]) {
  s_Block blocks[2];
  for (U32 i = 0; i < 2; i++) results[i] = s_start(jobs[i], blocks[i]);
  s_decodePassesInStep(jobs, blocks, 2);
  for (U32 i = 0; i < 2; i++) {
    if (blocks[i].started) results[i] = s_finish(jobs[i], blocks[i]);
  }
}
