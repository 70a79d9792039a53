// Helpers shared by the chart reader's modules: reads bounded by the current record, numeric
// conversions that stay inside their ranges.
#pragma once

#include <cmath>
#include <limits>

#include "engine/ch2/ch2_record.h"

// Thrown inside the reader when an item, count or offset leaves its record; every public
// operation that reads records turns it into CH2_ERR_DAMAGED.
struct CH2_DAMAGE {};

// Throws CH2_DAMAGE unless n bytes from the cursor's Address lie inside the current record.
inline void CH2_vNeed(const RECORDCONTEXT2* r, U64 n) {
  if (static_cast<U64>(r->sChartContext.Address) + n > r->ulNextRecordAddress) throw CH2_DAMAGE{};
}
inline UCHAR CH2_ucByteIn(RECORDCONTEXT2* r) {
  CH2_vNeed(r, 1);
  return CH2_ucReadByte(&r->sChartContext);
}
inline UINT16 CH2_usWordIn(RECORDCONTEXT2* r) {
  CH2_vNeed(r, 2);
  return CH2_usReadWord(&r->sChartContext);
}
inline UINT32 CH2_ulLongIn(RECORDCONTEXT2* r) {
  CH2_vNeed(r, 4);
  return CH2_ulReadLong(&r->sChartContext);
}
inline S32 CH2_slLongIn(RECORDCONTEXT2* r) { return static_cast<S32>(CH2_ulLongIn(r)); }
// A length or count of the record's own length-field size.
inline UINT32 CH2_ulSizedIn(RECORDCONTEXT2* r) {
  switch (r->ucNoOfBytesForLengthsWithinRecord) {
    case 1: return CH2_ucByteIn(r);
    case 2: return CH2_usWordIn(r);
    default: return CH2_ulLongIn(r);
  }
}
// Steps over n bytes that must lie inside the record.
inline void CH2_vSkipIn(RECORDCONTEXT2* r, U64 n) {
  CH2_vNeed(r, n);
  r->sChartContext.Address = static_cast<UINT32>(r->sChartContext.Address + n);
}

// A double to a 32-bit integer, truncated; values outside the range are held at its ends, NaN
// gives 0.
inline S32 CH2_slFromDouble(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<S32>(v);
}
inline S32 CH2_slClamp64(S64 v) {
  if (v > 2147483647) return 2147483647;
  if (v < -2147483647 - 1) return -2147483647 - 1;
  return static_cast<S32>(v);
}
// A double rounded to single precision (beyond the single range: infinity of its sign).
inline FLOAT CH2_fSingle(double v) {
  if (!std::isfinite(v)) return v;
  if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::copysign(std::numeric_limits<double>::infinity(), v);
  return static_cast<double>(static_cast<float>(v));
}
// num / den rounded to the nearest integer with halves away from zero; den is not 0.
inline S64 CH2_slRoundDiv(S64 num, S64 den) {
  if (den < 0) {
    num = -num;
    den = -den;
  }
  if (num >= 0) return (2 * num + den) / (2 * den);
  return -((-2 * num + den) / (2 * den));
}
