// Inverse wavelet transform.
#include "jp2/jp2_versions.h"
#include "jp2/output/jp2_wavelet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "jp2/output/jp2_band_buffer.h"
#include "jp2/stream/jp2_decomp.h"
#include "jp2/tier1/jp2_image.h"
#include "jp2/stream/jp2_memory.h"
#include "jp2/tier1/jp2_resolution.h"

// The lifting runs are built twice on x86-64 with GCC: once for any such processor and once
// with AVX2 (16 samples of the 16-bit forms to a vector instead of 8); loading the program
// picks the one the processor runs.

namespace {

// Lifting constants of the 9-7 filter.
constexpr float s_alpha = -1.586134342f;
constexpr float s_beta = -0.052980118f;
constexpr float s_gamma = 0.882911076f;
constexpr float s_delta = 0.443506852f;

// Index of coordinate first + j after symmetric extension over [0, n).
inline S64 s_reflect(S64 j, S64 n) {
  if (j < 0) j = -j;
  if (j >= n) j = 2 * (n - 1) - j;
  return j;
}

// Puts the split line into interleaved order in scratch: coordinate first + j is low-pass
// when even.
template <typename T>
void s_interleave(const T* line, U32 n, U32 first, T* out) {
  U32 low = 0;
  for (U32 j = 0; j < n; j++)
    if (((first + j) & 1u) == 0) low++;
  U32 l = 0, h = low;
  for (U32 j = 0; j < n; j++) out[j] = ((first + j) & 1u) == 0 ? line[l++] : line[h++];
}

}  // namespace

void JP2_Wavelet_Inverse_53(S32* line, U32 n, U32 first, S32* scratch) {
  if (n == 0) return;
  if (n == 1) {
    // One sample: the low sample itself, or half the high sample.
    if (first & 1u) line[0] /= 2;
    return;
  }
  s_interleave(line, n, first, scratch);
  S64 len = n;
  U32 parity = first & 1u;  // index of the first high-pass sample's parity
  // Even coordinates: X = Y - floor((Y(-1) + Y(+1) + 2) / 4); sums in 64 bits.
  for (S64 j = parity ? 1 : 0; j < len; j += 2) {
    S64 sum = static_cast<S64>(scratch[s_reflect(j - 1, len)]) + scratch[s_reflect(j + 1, len)] + 2;
    line[j] = static_cast<S32>(static_cast<S64>(scratch[j]) - (sum >> 2));
  }
  for (S64 j = parity ? 1 : 0; j < len; j += 2) scratch[j] = line[j];
  // Odd coordinates: X = Y + floor((X(-1) + X(+1)) / 2).
  for (S64 j = parity ? 0 : 1; j < len; j += 2) {
    S64 sum = static_cast<S64>(scratch[s_reflect(j - 1, len)]) + scratch[s_reflect(j + 1, len)];
    line[j] = static_cast<S32>(static_cast<S64>(scratch[j]) + (sum >> 1));
  }
  for (S64 j = parity ? 1 : 0; j < len; j += 2) line[j] = scratch[j];
}

void JP2_Wavelet_Inverse_97(float* line, U32 n, U32 first, float* scratch) {
  if (n == 0) return;
  if (n == 1) {
    if (first & 1u) line[0] /= 2;
    return;
  }
  s_interleave(line, n, first, scratch);
  S64 len = n;
  S64 even = (first & 1u) ? 1 : 0;
  S64 odd = 1 - even;
  auto step = [&](S64 start, float k) {
    for (S64 j = start; j < len; j += 2) scratch[j] -= k * (scratch[s_reflect(j - 1, len)] + scratch[s_reflect(j + 1, len)]);
  };
  step(even, s_delta);
  step(odd, s_gamma);
  step(even, s_beta);
  step(odd, s_alpha);
  std::memcpy(line, scratch, sizeof(float) * n);
}

template <typename T, typename F>
static void s_synthesis(T* plane, U64 stride, U32 width, U32 height, U32 x0, U32 y0, T* scratch, T* column, F inverse) {
  for (U32 y = 0; y < height; y++) inverse(plane + y * stride, width, x0, scratch);
  for (U32 x = 0; x < width; x++) {
    for (U32 y = 0; y < height; y++) column[y] = plane[y * stride + x];
    inverse(column, height, y0, scratch);
    for (U32 y = 0; y < height; y++) plane[y * stride + x] = column[y];
  }
}

void JP2_Wavelet_Synthesis_53(S32* plane, U64 stride, U32 width, U32 height, U32 x0, U32 y0, S32* scratch, S32* column) {
  s_synthesis(plane, stride, width, height, x0, y0, scratch, column, JP2_Wavelet_Inverse_53);
}

void JP2_Wavelet_Synthesis_97(float* plane, U64 stride, U32 width, U32 height, U32 x0, U32 y0, float* scratch,
                              float* column) {
  s_synthesis(plane, stride, width, height, x0, y0, scratch, column, JP2_Wavelet_Inverse_97);
}

namespace {

// The 9-7 horizontal synthesis in either form: the four lifting steps with whole-sample
// symmetric extension (delta and beta on the low-pass samples, gamma and alpha on the high-pass
// ones), the first from the input lines into out by the parity of the first column, the other
// three in place on out; step updates a sample from its two neighbours, half is the one-sample
// rule.
template <typename T, typename Step, typename Half>
void s_horizontal(const JP2_Wavelet_Level* level, const T* low, const T* high, T* out, Half half, Step step) {
  U32 nLow = level->low_columns, nHigh = level->high_columns, o = level->x0_odd & 1u;
  if (nLow == 0) {
    if (high != nullptr && nHigh != 0) out[0] = half(high[0]);
    return;
  }
  if (nHigh == 0) {
    if (low != nullptr) out[0] = low[0];
    return;
  }
  if (low == nullptr || high == nullptr) return;
  S64 n = static_cast<S64>(nLow) + nHigh;
  S64 firstLow = o, firstHigh = 1 - static_cast<S64>(o);
  // The high-pass samples go to their places, and the first step (delta) writes the low-pass
  // ones straight into theirs from the high-pass line: low-pass sample i has the high-pass
  // neighbours i - 1 + o and i + o, the mirrored ends being their indices clamped into the
  // line. No interleaving pass.
  T* odd = out + firstHigh;
  for (U32 j = 0; j < nHigh; j++) odd[2 * static_cast<S64>(j)] = high[j];
  T* even = out + firstLow;
  const S64 lastHigh = static_cast<S64>(nHigh) - 1;
  auto h = [&](S64 j) { return high[std::clamp<S64>(j, 0, lastHigh)]; };
  constexpr std::integral_constant<U32, 0> delta{};
  S64 i = 0;
  for (; i < nLow && (i - 1 + o < 0 || i + o > lastHigh); i++)
    even[2 * i] = step(delta, low[i], h(i - 1 + o), h(i + o));
  for (const S64 inside = std::min<S64>(nLow, lastHigh + 1 - o); i < inside; i++)
    even[2 * i] = step(delta, low[i], high[i - 1 + o], high[i + o]);
  for (; i < nLow; i++) even[2 * i] = step(delta, low[i], h(i - 1 + o), h(i + o));
  // One lifting step over every other sample from start: the mirrored ends apart, so that
  // the loop over the inside has no test but its bound (n is at least 2 here).
  auto run = [&](S64 start, auto which) {
    S64 c = start;
    if (c == 0) {
      out[0] = step(which, out[0], out[1], out[1]);
      c = 2;
    }
    for (; c + 1 < n; c += 2) out[c] = step(which, out[c], out[c - 1], out[c + 1]);
    if (c < n) out[c] = step(which, out[c], out[c - 1], out[c - 1]);
  };
  run(firstHigh, std::integral_constant<U32, 1>{});
  run(firstLow, std::integral_constant<U32, 2>{});
  run(firstHigh, std::integral_constant<U32, 3>{});
}

// 5-3 steps: 0 the even step on low-pass samples, 1 the odd step on high-pass ones. The sums
// are formed in 64 bits for 32-bit samples; for 16-bit ones 32 bits hold them exactly, which
// lets the column loops vectorise.
template <typename T>
inline T s_step53(U32 which, T x, T a, T b) {
  using Wide = std::conditional_t<sizeof(T) == 2, S32, S64>;
  Wide sum = static_cast<Wide>(a) + b;
  if (which == 0) return static_cast<T>(static_cast<Wide>(x) - ((sum + 2) >> 2));
  return static_cast<T>(static_cast<Wide>(x) + (sum >> 1));
}

// Q16 factors of the 9-7 lifting steps in the order the synthesis applies them.
constexpr S32 s_liftFixed[4] = {JP2_WAVELET_FIXED_DELTA, JP2_WAVELET_FIXED_GAMMA, JP2_WAVELET_FIXED_BETA,
                                JP2_WAVELET_FIXED_ALPHA};


}  // namespace

namespace {

// The 5-3 horizontal synthesis without the interleaving pass: each low-pass sample is updated
// from its two high-pass neighbours straight into its place in out, then each high-pass
// sample from its two updated low-pass neighbours. The whole-sample symmetric extension at
// both ends amounts to clamping the neighbour's index into its line. The results are those
// of the lifting steps on the interleaved row, sample for sample.
template <typename T>
void s_horizontal53(const JP2_Wavelet_Level* level, const T* low, const T* high, T* out) {
  using Wide = std::conditional_t<sizeof(T) == 2, S32, S64>;
  const S64 nLow = level->low_columns, nHigh = level->high_columns;
  const S64 o = level->x0_odd & 1u;
  if (nLow == 0) {
    if (high != nullptr && nHigh != 0) out[0] = static_cast<T>(high[0] / 2);
    return;
  }
  if (nHigh == 0) {
    if (low != nullptr) out[0] = low[0];
    return;
  }
  if (low == nullptr || high == nullptr) return;
  T* even = out + o;      // low-pass sample i lands at even[2i]
  T* odd = out + 1 - o;   // high-pass sample j at odd[2j]
  auto h = [&](S64 j) { return static_cast<Wide>(high[std::clamp<S64>(j, 0, nHigh - 1)]); };
  auto lowStep = [&](S64 i, Wide a, Wide b) { even[2 * i] = static_cast<T>(static_cast<Wide>(low[i]) - ((a + b + 2) >> 2)); };
  // Low-pass sample i has the high-pass neighbours i - 1 + o and i + o.
  S64 i = 0;
  for (; i < nLow && (i - 1 + o < 0 || i + o >= nHigh); i++) lowStep(i, h(i - 1 + o), h(i + o));
  S64 inside = std::min(nLow, nHigh - o);
  for (; i < inside; i++) lowStep(i, high[i - 1 + o], high[i + o]);
  for (; i < nLow; i++) lowStep(i, h(i - 1 + o), h(i + o));
  // High-pass sample j has the updated low-pass neighbours j - o and j + 1 - o.
  auto l = [&](S64 k) { return static_cast<Wide>(even[2 * std::clamp<S64>(k, 0, nLow - 1)]); };
  auto highStep = [&](S64 j, Wide a, Wide b) { odd[2 * j] = static_cast<T>(static_cast<Wide>(high[j]) + ((a + b) >> 1)); };
  S64 j = 0;
  for (; j < nHigh && (j - o < 0 || j + 1 - o >= nLow); j++) highStep(j, l(j - o), l(j + 1 - o));
  inside = std::min(nHigh, nLow - 1 + o);
  for (; j < inside; j++) highStep(j, even[2 * (j - o)], even[2 * (j + 1 - o)]);
  for (; j < nHigh; j++) highStep(j, l(j - o), l(j + 1 - o));
}

}  // namespace

void JP2_Wavelet_Synthesis_Horizontal_Long(const JP2_Wavelet_Level* level, const S32* low, const S32* high, S32* out) {
  s_horizontal53(level, low, high, out);
}

namespace {

// One lifting step of a 16-bit form on the n samples of one kind at x from the m of the other
// kind at y: sample i from y[i + shift] and y[i + shift + 1], their indices clamped into the
// line (whole-sample symmetric extension). The run between the clamped ends has no test but its
// bound, so it vectorises.
template <typename Step>
[[gnu::always_inline]] inline void s_liftRun(S16* __restrict x, S64 n, const S16* __restrict y, S64 m, S64 shift,
                                             Step step) {
  auto at = [&](S64 j) { return y[std::clamp<S64>(j, 0, m - 1)]; };
  S64 i = 0;
  const S64 first = std::min(n, std::max<S64>(0, -shift)), inside = std::max(first, std::min(n, m - 1 - shift));
  for (; i < first; i++) x[i] = step(x[i], at(i + shift), at(i + shift + 1));
  const S16* y0 = y + shift;
  const S16* y1 = y + shift + 1;
  for (; i < inside; i++) x[i] = step(x[i], y0[i], y1[i]);
  for (; i < n; i++) x[i] = step(x[i], at(i + shift), at(i + shift + 1));
}

// The fixed-form step of factor K, its halves constants.
template <S32 K>
[[gnu::always_inline]] inline void s_liftFixedRun(S16* x, S64 n, const S16* y, S64 m, S64 shift) {
  s_liftRun(x, n, y, m, shift, [](S16 v, S16 a, S16 b) {
    return JP2_Wavelet_Fixed_Update_16(v, a, b, JP2_Wavelet_Fixed_Split(K));
  });
}

// Writes n0 samples of first and n1 of second (n1 is n0 or n0 - 1) alternately into out.
void s_interleave16(const S16* __restrict first, S64 n0, const S16* __restrict second, S64 n1, S16* __restrict out) {
  S64 pairs = std::min(n0, n1);
  for (S64 i = 0; i < pairs; i++) {
    out[2 * i] = first[i];
    out[2 * i + 1] = second[i];
  }
  if (n0 > pairs) out[2 * pairs] = first[pairs];
}

// A row of a 16-bit form in the level's scratch row: the two lines copied there in split
// order, lift(l, nLow, h, nHigh, o) runs the steps (low-pass sample i has the high-pass
// neighbours i - 1 + o and i + o, high-pass sample j the low-pass ones j - o and j + 1 - o),
// then the samples are interleaved into out. False, with nothing done, without a scratch row,
// for a row of one kind of sample or with a line missing.
template <typename Lift>
[[gnu::always_inline]] inline bool s_inScratch(const JP2_Wavelet_Level* level, const S16* low, const S16* high,
                                               S16* out, Lift lift) {
  S64 nLow = level->low_columns, nHigh = level->high_columns;
  if (level->scratch == nullptr || nLow == 0 || nHigh == 0 || low == nullptr || high == nullptr) return false;
  const S64 o = level->x0_odd & 1u;
  S16* l = static_cast<S16*>(level->scratch);
  S16* h = l + nLow;
  std::memcpy(l, low, static_cast<size_t>(nLow) * sizeof(S16));
  std::memcpy(h, high, static_cast<size_t>(nHigh) * sizeof(S16));
  lift(l, nLow, h, nHigh, o);
  if (o == 0)
    s_interleave16(l, nLow, h, nHigh, out);
  else
    s_interleave16(h, nHigh, l, nLow, out);
  return true;
}

}  // namespace

namespace {

// Half the sum of two 16-bit samples rounded down, in 16 bits: floor((a + b) / 2).
inline S16 s_halfSum(S16 a, S16 b) { return static_cast<S16>((a >> 1) + (b >> 1) + (a & b & 1)); }

// The 5-3 steps on 16-bit samples in 16-bit arithmetic (results wrap as when stored from 32
// bits): the even step x - floor((a + b + 2) / 4), which is floor((floor((a + b) / 2) + 1) / 2)
// taken off x, and the odd step x + floor((a + b) / 2).
inline S16 s_even53(S16 x, S16 a, S16 b) {
  S16 half = s_halfSum(a, b);
  return static_cast<S16>(static_cast<U16>(x) - static_cast<U16>((half >> 1) + (half & 1)));
}
inline S16 s_odd53(S16 x, S16 a, S16 b) {
  return static_cast<S16>(static_cast<U16>(x) + static_cast<U16>(s_halfSum(a, b)));
}

}  // namespace

JP2_AVX2_VERSIONS void JP2_Wavelet_Synthesis_Horizontal_Short(const JP2_Wavelet_Level* level, const S16* low,
                                                            const S16* high, S16* out) {
  auto lift = [](S16* l, S64 nLow, S16* h, S64 nHigh, S64 o) __attribute__((always_inline)) {
    s_liftRun(l, nLow, h, nHigh, o - 1, s_even53);
    s_liftRun(h, nHigh, l, nLow, -o, s_odd53);
  };
  if (!s_inScratch(level, low, high, out, lift)) s_horizontal53(level, low, high, out);
}

void JP2_Wavelet_Synthesis_Horizontal_Float(const JP2_Wavelet_Level* level, const float* low, const float* high,
                                            float* out) {
  s_horizontal(level, low, high, out, [](float v) { return v * 0.5f; }, [](auto which, float x, float a, float b) {
    switch (decltype(which)::value) {
      case 0:
        return x - (a + b) * 0.44350687f;
      case 1:
        return x - (a + b) * 0.8829111f;
      case 2:
        return x + (a + b) * 0.052980117f;
      default:
        return x + (a + b) * 1.5861343f;
    }
  });
}

JP2_AVX2_VERSIONS void JP2_Wavelet_Synthesis_Horizontal_Fixed(const JP2_Wavelet_Level* level, const S16* low,
                                                            const S16* high, S16* out) {
  auto lift = [](S16* l, S64 nLow, S16* h, S64 nHigh, S64 o) __attribute__((always_inline)) {
    s_liftFixedRun<JP2_WAVELET_FIXED_DELTA>(l, nLow, h, nHigh, o - 1);
    s_liftFixedRun<JP2_WAVELET_FIXED_GAMMA>(h, nHigh, l, nLow, -o);
    s_liftFixedRun<JP2_WAVELET_FIXED_BETA>(l, nLow, h, nHigh, o - 1);
    s_liftFixedRun<JP2_WAVELET_FIXED_ALPHA>(h, nHigh, l, nLow, -o);
  };
  if (s_inScratch(level, low, high, out, lift)) return;
  s_horizontal(level, low, high, out, [](S16 v) { return static_cast<S16>(v / 2); },
               [](auto which, S16 x, S16 a, S16 b) {
                 return JP2_Wavelet_Fixed_Update(x, a, b, s_liftFixed[decltype(which)::value]);
               });
}

namespace {

// Rows a synthesised level keeps: the vertical lifting runs in place on a ring of rows, each
// input row updated by its lifting steps as the rows around it arrive, so that at most six
// rows (the 9-7; four for the 5-3) are live at a time, and a row handed out stays valid until
// the next call.
constexpr U32 s_slots = 8;
constexpr U32 s_guard = 2;  // samples before and after each kept row

U32 s_sampleBytes(U32 form) { return form == JP2_WAVELET_SHORT || form == JP2_WAVELET_FIXED ? 2 : 4; }
U32 s_steps(U32 form) { return form == JP2_WAVELET_LONG || form == JP2_WAVELET_SHORT ? 2 : 4; }

U8* s_slot(const JP2_Wavelet_Level& lv, U32 row) {
  return lv.stage_rows + static_cast<U64>(row & (s_slots - 1)) * lv.row_bytes +
         static_cast<U64>(s_guard) * (lv.row_bytes / (lv.columns + 2 * s_guard));
}

// The 9-7 lifting coefficients in the order the synthesis applies them (delta, gamma, beta,
// alpha), each as the factor of a + b added to x.
constexpr float s_lift97[4] = {-0.44350687f, -0.8829111f, 0.052980117f, 1.5861343f};

// A fixed-form vertical step of factor K: x from a and b, column by column.
template <S32 K>
void s_liftFixedRows(S16* x, const S16* a, const S16* b, U32 columns) {
  constexpr JP2_Wavelet_Fixed_Factor k = JP2_Wavelet_Fixed_Split(K);
  for (U32 c = 0; c < columns; c++) x[c] = JP2_Wavelet_Fixed_Update_16(x[c], a[c], b[c], k);
}

// One vertical lifting step over a row, in place: x updated from its neighbours a and b,
// column by column (the step is chosen once per row, so the column loops vectorise).
JP2_AVX2_VERSIONS void s_step(U32 form, U32 columns, U32 which, void* xv, const void* av, const void* bv) {
  switch (form) {
    case JP2_WAVELET_LONG: {
      S32* x = static_cast<S32*>(xv);
      const S32* a = static_cast<const S32*>(av);
      const S32* b = static_cast<const S32*>(bv);
      if (which == 0) {
        for (U32 c = 0; c < columns; c++)
          x[c] = static_cast<S32>(static_cast<S64>(x[c]) - ((static_cast<S64>(a[c]) + b[c] + 2) >> 2));
      } else {
        for (U32 c = 0; c < columns; c++)
          x[c] = static_cast<S32>(static_cast<S64>(x[c]) + ((static_cast<S64>(a[c]) + b[c]) >> 1));
      }
      break;
    }
    case JP2_WAVELET_SHORT: {
      S16* x = static_cast<S16*>(xv);
      const S16* a = static_cast<const S16*>(av);
      const S16* b = static_cast<const S16*>(bv);
      if (which == 0) {
        for (U32 c = 0; c < columns; c++) x[c] = s_step53<S16>(0, x[c], a[c], b[c]);
      } else {
        for (U32 c = 0; c < columns; c++) x[c] = s_step53<S16>(1, x[c], a[c], b[c]);
      }
      break;
    }
    case JP2_WAVELET_FLOAT: {
      float* x = static_cast<float*>(xv);
      const float* a = static_cast<const float*>(av);
      const float* b = static_cast<const float*>(bv);
      const float k = s_lift97[which];
      for (U32 c = 0; c < columns; c++) x[c] = x[c] + (a[c] + b[c]) * k;
      break;
    }
    default: {
      S16* x = static_cast<S16*>(xv);
      const S16* a = static_cast<const S16*>(av);
      const S16* b = static_cast<const S16*>(bv);
      switch (which) {
        case 0:
          s_liftFixedRows<JP2_WAVELET_FIXED_DELTA>(x, a, b, columns);
          break;
        case 1:
          s_liftFixedRows<JP2_WAVELET_FIXED_GAMMA>(x, a, b, columns);
          break;
        case 2:
          s_liftFixedRows<JP2_WAVELET_FIXED_BETA>(x, a, b, columns);
          break;
        default:
          s_liftFixedRows<JP2_WAVELET_FIXED_ALPHA>(x, a, b, columns);
          break;
      }
      break;
    }
  }
}

void s_horizontalForm(U32 form, const JP2_Wavelet_Level* lv, const void* low, const void* high, void* out) {
  switch (form) {
    case JP2_WAVELET_LONG:
      JP2_Wavelet_Synthesis_Horizontal_Long(lv, static_cast<const S32*>(low), static_cast<const S32*>(high),
                                            static_cast<S32*>(out));
      break;
    case JP2_WAVELET_SHORT:
      JP2_Wavelet_Synthesis_Horizontal_Short(lv, static_cast<const S16*>(low), static_cast<const S16*>(high),
                                             static_cast<S16*>(out));
      break;
    case JP2_WAVELET_FLOAT:
      JP2_Wavelet_Synthesis_Horizontal_Float(lv, static_cast<const float*>(low), static_cast<const float*>(high),
                                             static_cast<float*>(out));
      break;
    default:
      JP2_Wavelet_Synthesis_Horizontal_Fixed(lv, static_cast<const S16*>(low), static_cast<const S16*>(high),
                                             static_cast<S16*>(out));
      break;
  }
}

// Halves a row of one sample's column count in the form (the one-row level at an odd row).
void s_halve(U32 form, U32 columns, const void* in, void* out) {
  for (U32 c = 0; c < columns; c++) {
    switch (form) {
      case JP2_WAVELET_LONG:
        static_cast<S32*>(out)[c] = static_cast<const S32*>(in)[c] / 2;
        break;
      case JP2_WAVELET_FLOAT:
        static_cast<float*>(out)[c] = static_cast<const float*>(in)[c] * 0.5f;
        break;
      default:
        static_cast<S16*>(out)[c] = static_cast<S16>(static_cast<const S16*>(in)[c] / 2);
        break;
    }
  }
}

JP2_Band_Buffer* s_bandBuffer(JP2_Wavelet_Decomp* w, U32 resolution, U32 band) {
  JP2_Component& tc = w->handle->image->tiles[w->tile_index].components[w->component_index];
  return static_cast<JP2_Band_Buffer*>(tc.resolutions[resolution].band_buffers[band]);
}

// The next line of a band buffer, with the band column of its first sample and its width.
int s_bandLine(JP2_Wavelet_Decomp* w, U32 resolution, U32 band, void** line, U64* left, U64* width) {
  *line = nullptr;
  *left = *width = 0;
  JP2_Band_Buffer* b = s_bandBuffer(w, resolution, band);
  if (b == nullptr) return JP2_OK;
  *left = JP2_Band_Buffer_Get_Line_Left(b), *width = JP2_Band_Buffer_Get_Line_Width(b);
  return JP2_Band_Buffer_Get_Next_Line(b, w->handle, line);
}

// The first of count samples from column first of a line that holds width samples from column
// left on; null when the line is missing or does not hold them all.
void* s_at(void* line, U64 left, U64 width, U64 first, U64 count, U32 bytes) {
  if (line == nullptr || count == 0 || first < left || first - left + count > width) return count == 0 ? line : nullptr;
  return static_cast<U8*>(line) + (first - left) * bytes;
}

// Pulls input row next_input of level n: LL (or the coarser level's line) and HL for a row at
// an even position, LH and HH for one at an odd position, synthesised horizontally over the
// level's span: its low-pass samples from column ceil(first_column / 2) of their band, its
// high-pass ones from floor(first_column / 2). A row with an input line missing holds zeros.
int s_pull(JP2_Wavelet_Decomp* w, U32 n) {
  JP2_Wavelet_Level& lv = w->levels[n];
  U32 j = lv.next_input;
  U32 r = w->num_levels - n;
  bool even = ((lv.y0_odd + j) & 1u) == 0;
  const U32 bytes = s_sampleBytes(w->form);
  const U64 lowFirst = (static_cast<U64>(lv.first_column) + 1) / 2, highFirst = lv.first_column / 2;
  void* low = nullptr;
  void* high = nullptr;
  U64 lowLeft = 0, lowWidth = 0, highLeft = 0, highWidth = 0;
  int result = JP2_OK;
  if (even) {
    if (n + 1 == w->num_levels) {
      result = s_bandLine(w, 0, 0, &low, &lowLeft, &lowWidth);
    } else {
      const JP2_Wavelet_Level& coarser = w->levels[n + 1];
      lowLeft = coarser.first_column, lowWidth = coarser.columns;
      result = JP2_Wavelet_Synthesis_Next_Line(w, n + 1, &low);
    }
    if (result == JP2_OK) result = s_bandLine(w, r, 0, &high, &highLeft, &highWidth);
  } else {
    result = s_bandLine(w, r, 1, &low, &lowLeft, &lowWidth);
    if (result == JP2_OK) result = s_bandLine(w, r, 2, &high, &highLeft, &highWidth);
  }
  if (result != JP2_OK) return result;
  low = s_at(low, lowLeft, lowWidth, lowFirst, lv.low_columns, bytes);
  high = s_at(high, highLeft, highWidth, highFirst, lv.high_columns, bytes);
  U8* row = s_slot(lv, j);
  if (low == nullptr || high == nullptr) std::memset(row, 0, static_cast<size_t>(lv.columns) * bytes);
  s_horizontalForm(w->form, &lv, low, high, row);
  lv.next_input++;
  return JP2_OK;
}

S64 s_reflect_row(S64 j, S64 m) {
  if (j < 0) j = -j;
  if (j >= m) j = 2 * (m - 1) - j;
  return std::clamp<S64>(j, 0, m - 1);
}

// Arrival j of level n (of m rows): input row j when j < m (pulled and synthesised
// horizontally), then the wavefront of lifting steps it allows: step s on row j - 1 - s when
// that row exists and is of the step's parity (steps 0 and 2 update rows at even positions, 1
// and 3 rows at odd ones). Neighbours outside the level are mirrored into it (whole-sample
// symmetric extension). Each step finds its neighbours after the step before it and before
// the step after it, so the rows are lifted in place. Arrivals m to m + steps - 1 only lift.
int s_arrive(JP2_Wavelet_Decomp* w, U32 n) {
  JP2_Wavelet_Level& lv = w->levels[n];
  const S64 m = lv.rows;
  const S64 j = lv.arrivals;
  if (j < m) {
    int result = s_pull(w, n);
    if (result != JP2_OK) return result;
  }
  const U32 steps = s_steps(w->form);
  for (U32 s = 0; s < steps; s++) {
    S64 r = j - 1 - static_cast<S64>(s);
    if (r < 0 || r >= m || ((lv.y0_odd + static_cast<U64>(r)) & 1u) != (s & 1u)) continue;
    U32 above = static_cast<U32>(s_reflect_row(r - 1, m)), below = static_cast<U32>(s_reflect_row(r + 1, m));
    s_step(w->form, lv.columns, s, s_slot(lv, static_cast<U32>(r)), s_slot(lv, above), s_slot(lv, below));
  }
  lv.arrivals++;
  return JP2_OK;
}

}  // namespace

int JP2_Wavelet_Synthesis_Next_Line(JP2_Wavelet_Decomp* w, U32 n, void** line) {
  *line = nullptr;
  JP2_Wavelet_Level& lv = w->levels[n];
  if (lv.columns == 0 || lv.next_output >= lv.rows) return JP2_OK;
  U32 i = lv.next_output;
  U8* row = nullptr;
  if (lv.rows == 1) {
    // One row: the low-pass row itself, or half the high-pass one.
    if (lv.next_input == 0) {
      int result = s_pull(w, n);
      if (result != JP2_OK) return result;
    }
    row = s_slot(lv, 0);
    if (lv.y0_odd) {
      U8* out = s_slot(lv, 1);
      s_halve(w->form, lv.columns, row, out);
      row = out;
    }
  } else {
    // Row i has had its last lifting step once arrival i + steps has been made (or the
    // arrivals are over).
    const U64 ready = std::min<U64>(static_cast<U64>(i) + s_steps(w->form) + 1, static_cast<U64>(lv.rows) + s_steps(w->form));
    while (lv.arrivals < ready) {
      int result = s_arrive(w, n);
      if (result != JP2_OK) return result;
    }
    row = s_slot(lv, i);
  }
  lv.next_output++;
  *line = row;
  return JP2_OK;
}

int JP2_Wavelet_Decomp_Next_Line(JP2_Wavelet_Decomp* w, void** line) {
  *line = nullptr;
  if (w->first_level == w->num_levels) {
    // Nothing to synthesise: the LL band of resolution 0 is the wanted resolution.
    const JP2_Wavelet_Level& lv = w->levels[w->num_levels];
    if (w->lines_delivered >= lv.rows) return JP2_OK;
    U64 left = 0, width = 0;
    int result = s_bandLine(w, 0, 0, line, &left, &width);
    if (result != JP2_OK) return result;
    bool held = *line != nullptr && left >= lv.resolution->trx0;
    w->line_first = held ? static_cast<U32>(left - lv.resolution->trx0) : 0;
    w->line_columns = held ? static_cast<U32>(width) : 0;
    w->lines_delivered++;
    return JP2_OK;
  }
  const JP2_Wavelet_Level& lv = w->levels[w->first_level];
  if (w->lines_delivered >= lv.rows) return JP2_OK;
  int result = JP2_Wavelet_Synthesis_Next_Line(w, w->first_level, line);
  if (result != JP2_OK) return result;
  bool held = *line != nullptr && lv.first_column >= lv.resolution->trx0;
  w->line_first = held ? lv.first_column - lv.resolution->trx0 : 0;
  w->line_columns = held ? lv.columns : 0;
  w->lines_delivered++;
  return JP2_OK;
}

int JP2_Wavelet_Decomp_New(JP2_Wavelet_Decomp** wavelet, JP2_Memory* memory, JP2_Decomp* decomp, U32 tile,
                           U32 component) {
  *wavelet = nullptr;
  JP2_Image* image = decomp->image;
  JP2_Component& tc = image->tiles[tile].components[component];
  U32 nl = tc.num_levels;
  U32 form = tc.transform == 1 ? (tc.wide_arith ? JP2_WAVELET_LONG : JP2_WAVELET_SHORT)
                               : (tc.wide_arith ? JP2_WAVELET_FLOAT : JP2_WAVELET_FIXED);
  U32 decoded = std::min<U32>(tc.levels_to_decode, nl);
  U32 first = nl - decoded;
  U32 bytes = s_sampleBytes(form);
  // One block: the object, the level records, then every synthesised level's stage rows.
  U64 head = (sizeof(JP2_Wavelet_Decomp) + 7) / 8 * 8;
  U64 records = (sizeof(JP2_Wavelet_Level) * (static_cast<U64>(nl) + 1) + 7) / 8 * 8;
  // A synthesised level rebuilds only the span of columns the decode region needs.
  U64 spans[JP2_MAX_LEVELS + 1][2] = {};
  U64 rowsBytes = 0;
  for (U32 n = first; n < nl; n++) {
    U32 r = nl - n;
    const JP2_Resolution& res = tc.resolutions[r];
    U64 window[2];
    JP2_Band_Buffer_Column_Window(image, tile, component, r, window);
    JP2_Band_Buffer_Synthesis_Span(tc.transform != 0, res.trx0, res.trx1, window[0], window[1], spans[n]);
    U64 rowBytes = (spans[n][1] - spans[n][0] + 2 * s_guard) * bytes;
    rowsBytes += rowBytes * (s_slots + 1);  // the ring and the scratch row
  }
  U8* block = static_cast<U8*>(JP2_Memory_Alloc(memory, head + records + rowsBytes));
  if (block == nullptr) return JP2_ERR_MEMORY;
  std::memset(block, 0, head + records + rowsBytes);
  JP2_Wavelet_Decomp* w = new (block) JP2_Wavelet_Decomp{};
  w->handle = decomp;
  w->tile_index = tile;
  w->component_index = component;
  w->num_levels = nl;
  w->first_level = first;
  w->form = form;
  w->levels = reinterpret_cast<JP2_Wavelet_Level*>(block + head);
  U8* at = block + head + records;
  for (U32 n = 0; n <= nl; n++) {
    JP2_Wavelet_Level* lv = new (&w->levels[n]) JP2_Wavelet_Level{};
    const JP2_Resolution& res = tc.resolutions[nl - n];
    U32 x0 = res.trx0, x1 = res.trx1, y0 = res.try0, y1 = res.try1;
    lv->columns = x1 - x0;
    lv->rows = y1 - y0;
    lv->low_columns = (x1 + 1) / 2 - (x0 + 1) / 2;
    lv->high_columns = x1 / 2 - x0 / 2;
    lv->x0_odd = x0 & 1u, lv->x1_odd = x1 & 1u, lv->y0_odd = y0 & 1u, lv->y1_odd = y1 & 1u;
    lv->rows_left = lv->rows + lv->y0_odd;
    lv->rows_to_skip = lv->y0_odd;
    lv->resolution = &tc.resolutions[nl - n];
    lv->first_column = x0;
    if (n >= first && n < nl) {
      U32 s0 = static_cast<U32>(spans[n][0]), s1 = static_cast<U32>(spans[n][1]);
      lv->first_column = s0;
      lv->columns = s1 - s0;
      lv->low_columns = (s1 + 1) / 2 - (s0 + 1) / 2;
      lv->high_columns = s1 / 2 - s0 / 2;
      lv->x0_odd = s0 & 1u, lv->x1_odd = s1 & 1u;
      lv->row_bytes = (lv->columns + 2 * s_guard) * bytes;
      lv->stage_rows = at;
      lv->scratch = at + static_cast<U64>(lv->row_bytes) * s_slots;
      at += static_cast<U64>(lv->row_bytes) * (s_slots + 1);
    }
  }
  decomp->counts.wavelet_levels += decoded;
  *wavelet = w;
  return JP2_OK;
}

int JP2_Wavelet_Decomp_Delete(JP2_Wavelet_Decomp** wavelet, JP2_Memory* memory) {
  JP2_Wavelet_Decomp* w = *wavelet;
  *wavelet = nullptr;
  return w == nullptr ? JP2_OK : JP2_Memory_Free_Block(memory, w);
}
