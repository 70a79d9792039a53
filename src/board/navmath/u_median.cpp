// Median filters. The window-3 and window-5 paths copy the ends; the window-7 path and the
// general path read an index before the row as its first sample and one past the row as its
// last.
#include "board/navmath/u_median.h"

#include <cstring>

namespace {

constexpr S32 s_nWindow7 = 7;

// The general path's counters: one table per thread, so that threads do not share it.
thread_local U32 s_au32Histogram[256];

void s_vCopyRow(const U8* pu8Data, U8* pu8Filtered, U32 n) {
  if (n != 0) std::memmove(pu8Filtered, pu8Data, n);
}

void U_MEDIAN_vFilterFast3(const U8* in, U8* out, U32 n) {
  if (n < 3) {
    s_vCopyRow(in, out, n);
    return;
  }
  U8 previous = in[0];
  out[0] = in[0];
  for (U32 i = 1; i + 1 < n; i++) {
    U8 current = in[i];
    out[i] = static_cast<U8>(u32FastMedian3(previous, current, in[i + 1]));
    previous = current;
  }
  out[n - 1] = in[n - 1];
}

void U_MEDIAN_vFilterFast5(const U8* in, U8* out, U32 n) {
  if (n < 4) {
    s_vCopyRow(in, out, n);
    return;
  }
  out[0] = in[0];
  out[1] = static_cast<U8>(u32FastMedian5(in[0], in[0], in[1], in[2], in[3]));
  for (U32 i = 2; i + 2 < n; i++) {
    out[i] = static_cast<U8>(u32FastMedian5(in[i - 2], in[i - 1], in[i], in[i + 1], in[i + 2]));
  }
  out[n - 2] = static_cast<U8>(u32FastMedian5(in[n - 4], in[n - 3], in[n - 2], in[n - 1], in[n - 1]));
  out[n - 1] = in[n - 1];
}

U8 s_u8Sample(const U8* in, S64 index, U32 n) {
  if (index < 0) return in[0];
  if (index >= static_cast<S64>(n)) return in[n - 1];
  return in[index];
}

void U_MEDIAN_vFilterFast7(const U8* in, U8* out, U32 n) {
  if (n < static_cast<U32>(s_nWindow7)) return;
  S32 anSortedIndex[s_nWindow7];
  U8 au8SortedData[s_nWindow7];
  // The window of output 0: input[0] for the indexes -3..0, then input[1..3].
  for (S32 k = 0; k < s_nWindow7; k++) {
    S32 index = k - 3;
    U_MEDIAN_vInsert7(anSortedIndex, au8SortedData, k, index, s_u8Sample(in, index, n));
  }
  for (U32 i = 0;; i++) {
    out[i] = au8SortedData[3];
    if (i + 1 == n) break;
    S32 leaving = static_cast<S32>(i) - 3;
    S32 entering = static_cast<S32>(i) + 4;
    U_MEDIAN_vReplace7(anSortedIndex, au8SortedData, leaving, entering, s_u8Sample(in, entering, n));
  }
}

// Any window: count the window's samples, then find the smallest value whose running count
// reaches half the window. Samples before and after the row are counted in one step each.
void U_MEDIAN_vFilterGeneral(const U8* in, U8* out, U32 n, U32 length) {
  if (n == 0) return;
  const S64 half = length / 2;
  const U64 threshold = (static_cast<U64>(length) + 1) / 2;
  for (U32 i = 0; i < n; i++) {
    std::memset(s_au32Histogram, 0, sizeof(s_au32Histogram));
    S64 from = static_cast<S64>(i) - half;
    S64 to = static_cast<S64>(i) + half;
    if (from < 0) {
      s_au32Histogram[in[0]] += static_cast<U32>(-from);
      from = 0;
    }
    if (to > static_cast<S64>(n) - 1) {
      s_au32Histogram[in[n - 1]] += static_cast<U32>(to - (static_cast<S64>(n) - 1));
      to = static_cast<S64>(n) - 1;
    }
    for (S64 k = from; k <= to; k++) s_au32Histogram[in[k]]++;
    U64 running = 0;
    U32 value = 0;
    for (; value < 255; value++) {
      running += s_au32Histogram[value];
      if (running >= threshold) break;
    }
    out[i] = static_cast<U8>(value);
  }
}

}  // namespace

U32 u32FastMedian3(U32 x1, U32 x2, U32 x3) {
  U32 low = x1 < x2 ? x1 : x2;
  U32 high = x1 < x2 ? x2 : x1;
  if (x3 <= low) return low;
  if (x3 >= high) return high;
  return x3;
}

U32 u32FastMedian5(U32 x1, U32 x2, U32 x3, U32 x4, U32 x5) {
  U32 a = x1, b = x2, c = x3, d = x4, t;
  // a <= b and c <= d.
  if (b < a) t = a, a = b, b = t;
  if (d < c) t = c, c = d, d = t;
  // The smaller of the two minimums is below three values: it cannot be the median. Drop it
  // and keep the pair (a, b) as the one that lost its minimum.
  if (c < a) {
    t = b, b = d, d = t;
    c = a;
  }
  // (c, d) is an ordered pair; bring in the fifth value beside b.
  a = x5;
  if (b < a) t = a, a = b, b = t;
  // Again drop the smaller minimum of (a, b) and (c, d).
  if (a < c) {
    t = b, b = d, d = t;
    a = c;
  }
  return d < a ? d : a;
}

void U_MEDIAN_vReplace7(S32* pnSortedIndex, U8* pu8SortedData, S32 nIndexOut, S32 nIndexIn, U8 u8DataIn) {
  S32 out = 0;
  while (out < s_nWindow7 - 1 && pnSortedIndex[out] != nIndexOut) out++;
  // Close the gap, then open one at the sorted place of the new value.
  for (S32 k = out; k < s_nWindow7 - 1; k++) {
    pnSortedIndex[k] = pnSortedIndex[k + 1];
    pu8SortedData[k] = pu8SortedData[k + 1];
  }
  U_MEDIAN_vInsert7(pnSortedIndex, pu8SortedData, s_nWindow7 - 1, nIndexIn, u8DataIn);
}

void U_MEDIAN_vInsert7(S32* pnSortedIndex, U8* pu8SortedData, S32 nCount, S32 nIndexIn, U8 u8DataIn) {
  if (nCount < 0) nCount = 0;
  if (nCount > s_nWindow7 - 1) nCount = s_nWindow7 - 1;
  S32 place = 0;
  while (place < nCount && pu8SortedData[place] < u8DataIn) place++;
  for (S32 k = nCount; k > place; k--) {
    pnSortedIndex[k] = pnSortedIndex[k - 1];
    pu8SortedData[k] = pu8SortedData[k - 1];
  }
  pnSortedIndex[place] = nIndexIn;
  pu8SortedData[place] = u8DataIn;
}

void U_MEDIAN_vFilter(const U8* pu8Data, U8* pu8Filtered, const U32 u32DataLength, const U32 u32FilterLength) {
  switch (u32FilterLength) {
    case 3:
      U_MEDIAN_vFilterFast3(pu8Data, pu8Filtered, u32DataLength);
      break;
    case 5:
      U_MEDIAN_vFilterFast5(pu8Data, pu8Filtered, u32DataLength);
      break;
    case 7:
      U_MEDIAN_vFilterFast7(pu8Data, pu8Filtered, u32DataLength);
      break;
    default:
      U_MEDIAN_vFilterGeneral(pu8Data, pu8Filtered, u32DataLength, u32FilterLength);
      break;
  }
}
