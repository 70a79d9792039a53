// Inverse wavelet transform.
#include "jp2/jp2_wavelet.h"

#include <cstring>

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
