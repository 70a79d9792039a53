// Compile-time sine for the integer sine tables of the board's maths (the tables are built by
// the compiler, not copied): a Taylor series over 0..90 degrees, exact to far below the
// rounding step of a 16-bit fraction.
#pragma once

#include <array>
#include <cstddef>

#include "base/types.h"

// sin(degrees) for 0 <= degrees <= 90.
constexpr double U_SINE_dSeriesDegrees(double degrees) {
  const double radians = degrees * (3.14159265358979323846 / 180.0);
  const double square = radians * radians;
  double term = radians;
  double sum = radians;
  for (int k = 1; k <= 15; k++) {
    term = -term * square / ((2.0 * k) * (2.0 * k + 1.0));
    sum += term;
  }
  return sum;
}

// Entry i = round(65536 x sin(i / stepsPerDegree degrees)), for angles of 0..90 degrees.
template <std::size_t N>
constexpr std::array<S32, N> U_SINE_aScaledTable(int stepsPerDegree) {
  std::array<S32, N> table{};
  for (std::size_t i = 0; i < N; i++) {
    table[i] = static_cast<S32>(65536.0 * U_SINE_dSeriesDegrees(static_cast<double>(i) / stepsPerDegree) + 0.5);
  }
  return table;
}
