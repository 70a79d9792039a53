// Float-to-integer conversions of the sonar's signal chain: a value that is not finite counts
// as 0 and results saturate to the target type (depth offsets and settings come from peers,
// recordings and settings files).
#pragma once

#include <cmath>
#include <limits>

template <typename T>
inline T S_SATCONV_Trunc(double d) {
  if (!std::isfinite(d)) return 0;
  d = std::trunc(d);
  if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(d);
}
