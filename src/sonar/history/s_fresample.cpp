/*
 * Fits one ping's samples to a column of another height. S_FRESAMPLE_vFastResample compares the
 * two lengths and interpolates, averages or copies, with zeros wherever no real sample reaches.
 * Positions are fixed-point numbers held in 64 bits, so long inputs do not overflow them.
 */
#include "sonar/history/s_fresample.h"

#include <cstring>

#include "sonar/history/s_grayscale.h"

namespace {

// The value 1.0 with 15 fraction bits: a shift right by 15 gives the sample number, the low 15
// bits the way to the next sample.
constexpr U64 Q15_ONE = 32768;

// Stretch: interpolate between neighbouring real samples; past the last real one the next
// pixel repeats it and all later pixels are 0.
SONAR_PIXEL_LOOP __attribute__((noinline))
void s_vStretch(const U8* in, U32 n, U32 e, U8* out, U32 m) {
  const U32 a = n < e ? n : e;
  if (a == 0) {
    std::memset(out, 0, m);
    return;
  }
  out[0] = in[0];
  U32 i = 1;
  if (m > 1) {
    // Samples 10 and 20 stretched to four pixels give a step of 16384, half a sample, and the
    // pixels 10, 15, 20, 20.
    const U64 r = (static_cast<U64>(n) * Q15_ONE) / m;
    for (; i < m; i++) {
      const U64 p = i * r;
      const U64 k = p >> 15;
      // Reached only when the extent is shorter than the length, as the rounded-down step keeps k
      // below n.
      if (k >= a) break;
      const U64 f = p & (Q15_ONE - 1);
      const U64 next = (k + 1 < a) ? k + 1 : a - 1;
      out[i] = static_cast<U8>(((Q15_ONE - f) * in[k] + f * in[next]) >> 15);
    }
  }
  if (i < m) out[i++] = in[a - 1];
  if (i < m) std::memset(out + i, 0, m - i);
}

// Shrink: each pixel averages its bin; a 32-bit sum and count keep bins of any size exact.
SONAR_PIXEL_LOOP __attribute__((noinline))
void s_vShrink(const U8* in, U32 n, U32 e, U8* out, U32 m) {
  const U64 r = (static_cast<U64>(n) * Q15_ONE) / m;
  const U64 last = (n < e ? n : e) - 1;  // caller ensures n > 0 and e > 0
  U64 start = 0;
  U32 j = 0;
  for (; j < m && start < n && start < e; j++) {
    // The end is inclusive, which makes the first bin one sample longer: four samples into two
    // pixels give the bins 0-2 and 3. The step is above 1.0 here, so no bin is empty.
    U64 end = ((static_cast<U64>(j) + 1) * r) >> 15;
    if (end > last) end = last;
    U32 sum = 0;
    U32 count = 0;
    for (U64 k = start; k <= end; k++) {
      sum += in[k];
      count++;
    }
    out[j] = static_cast<U8>(count != 0 ? sum / count : 0);
    start = end + 1;
  }
  if (j < m) std::memset(out + j, 0, m - j);
}

}  // namespace

void S_FRESAMPLE_vFastResample(const U8* pu8InData, U32 u32InputLength, U32 u32ExtentOfInputData, U8* pu8OutData,
                               U32 u32OutputLength) {
  const U32 n = u32InputLength;
  const U32 e = u32ExtentOfInputData;
  const U32 m = u32OutputLength;
  if (m == 0) return;
  if (n < m) {
    s_vStretch(pu8InData, n, e, pu8OutData, m);
  } else if (n > m) {
    if (e == 0) {
      std::memset(pu8OutData, 0, m);
      return;
    }
    s_vShrink(pu8InData, n, e, pu8OutData, m);
  } else {
    const U32 copy = e < m ? e : m;
    if (copy != 0) std::memcpy(pu8OutData, pu8InData, copy);
    if (copy < m) std::memset(pu8OutData + copy, 0, m - copy);
  }
}

U8 S_FRESAMPLE_u8FindMax(const U8* pu8First, const U8* pu8Last) {
  if (pu8Last < pu8First) return 0;
  U8 best = 0;
  for (const U8* p = pu8First; p <= pu8Last; p++)
    if (*p > best) best = *p;
  return best;
}

U8 S_FRESAMPLE_u8FindAvg(const U8* pu8First, const U8* pu8Last) {
  if (pu8Last < pu8First) return 0;
  U64 sum = 0;
  U64 count = 0;
  for (const U8* p = pu8First; p <= pu8Last; p++) {
    sum += *p;
    count++;
  }
  return static_cast<U8>(sum / count);
}
