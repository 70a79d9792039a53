// The moon's quarter phases: event n is the n-th quarter counted from the new moon of
// 6 January 2000 (kind n mod 4: new, first quarter, full, last quarter); its time is an integer
// approximation plus the generated correction of moon_phase_correction. The searches never
// compute an event outside 0 .. 2523: a time with no event after it (next) or before it
// (previous, fraction) gives TC_DATE_OUT_OF_RANGE and writes nothing.
#include <algorithm>

#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"

namespace {

constexpr S64 kEpoch = 483638;   // the mean new moon of 6 January 2000, seconds since 2000
constexpr S64 kQuarter = 637861; // a quarter of the mean synodic month

S32 Periodic(S32 n) {
  const U32 arg = 36694u + 17559u * static_cast<U32>(n);
  return round_fixed_to_int(fixed_multiply(122055819, fixed_positive_sin(static_cast<fixed>(arg))));
}

S64 Quarter(S64 t) { return (t - kEpoch) / kQuarter; }

}  // namespace

S32 moon_approximated_phase(S32 n) {
  return static_cast<S32>(static_cast<U32>(n) * 637861u - 24u * static_cast<U32>(Periodic(n)) + 483638u);
}

S32 moon_phase_time(S32 n) {
  if (n < 0) n = 0;
  if (n > TC_MOON_LAST_EVENT) n = TC_MOON_LAST_EVENT;
  return static_cast<S32>(static_cast<U32>(moon_approximated_phase(n)) +
                          static_cast<U32>(static_cast<S32>(moon_phase_correction[n])));
}

ERRORCODE next_moon_phase(S64 t, S32* eventTime, S32* kind) {
  S64 n = 0;
  if (t > kEpoch - 1) {
    const S64 q = Quarter(t);
    n = q == 0 ? 0 : q - 1;
  }
  if (n > TC_MOON_LAST_EVENT) return TC_DATE_OUT_OF_RANGE;
  while (t >= moon_phase_time(static_cast<S32>(n))) {
    if (++n > TC_MOON_LAST_EVENT) return TC_DATE_OUT_OF_RANGE;
  }
  *eventTime = moon_phase_time(static_cast<S32>(n));
  *kind = static_cast<S32>(n % 4);
  return TC_SUCCESS;
}

ERRORCODE previous_moon_phase(S64 t, S32* eventTime, S32* kind) {
  S64 n = 2;
  if (t > kEpoch - 1) n = std::min<S64>(Quarter(t) + 2, TC_MOON_LAST_EVENT);
  while (t <= moon_phase_time(static_cast<S32>(n))) {
    if (--n < 0) return TC_DATE_OUT_OF_RANGE;
  }
  *eventTime = moon_phase_time(static_cast<S32>(n));
  *kind = static_cast<S32>(n % 4);
  return TC_SUCCESS;
}

ERRORCODE moon_phase_fraction(S64 t, fixed* lunations) {
  if (t <= moon_phase_time(0) || t > moon_phase_time(TC_MOON_LAST_EVENT)) return TC_DATE_OUT_OF_RANGE;
  S64 n = std::max<S64>(Quarter(t) - 2, 0);
  S64 previous = moon_phase_time(static_cast<S32>(n));
  if (t <= previous) return TC_DATE_OUT_OF_RANGE;  // the start lies before the time by construction
  n++;
  while (t > moon_phase_time(static_cast<S32>(n))) {
    previous = moon_phase_time(static_cast<S32>(n));
    if (++n > TC_MOON_LAST_EVENT) return TC_DATE_OUT_OF_RANGE;
  }
  const S64 next = moon_phase_time(static_cast<S32>(n));
  const fixed whole = int_to_fixed(static_cast<S32>(n - 1));
  *lunations = fixed_scale(
      fixed_add(whole, fixed_long_ratio(static_cast<U32>(t - previous), static_cast<U32>(next - previous))), 4);
  return TC_SUCCESS;
}

ERRORCODE TC_next_moon_phase(S64 unixTime, S64* eventTime, S32* kind) {
  S32 at = 0, k = 0;
  const ERRORCODE e = next_moon_phase(unixTime - TC_UNIX_2000, &at, &k);
  if (e != TC_SUCCESS) return e;
  *eventTime = static_cast<S64>(at) + TC_UNIX_2000;
  *kind = k;
  return TC_SUCCESS;
}

ERRORCODE TC_previous_moon_phase(S64 unixTime, S64* eventTime, S32* kind) {
  S32 at = 0, k = 0;
  const ERRORCODE e = previous_moon_phase(unixTime - TC_UNIX_2000, &at, &k);
  if (e != TC_SUCCESS) return e;
  *eventTime = static_cast<S64>(at) + TC_UNIX_2000;
  *kind = k;
  return TC_SUCCESS;
}

ERRORCODE TC_moon_phase_fraction(S64 unixTime, fixed* lunations) {
  return moon_phase_fraction(unixTime - TC_UNIX_2000, lunations);
}
