// Flag states of AIS vessels: the maritime identification digits (the first three digits of an
// MMSI) and their countries, with the number-text helpers the lookup uses.
#pragma once

#include "engine/engine_types.h"

struct AIS_REG_ROW {
  int nMid;
  char acSymbol[10];  // the nationality symbol, three characters padded with spaces
  char acName[30];
};
constexpr int AIS_REG_ROWS = 274;
// Ascending MID (one run repeated); the last row {1000, "UKN", "UnKnown"} is the default.
extern const AIS_REG_ROW regTable[AIS_REG_ROWS];

// value in radix 10 ("-" and the magnitude when negative), 2 or 16 (the 32-bit pattern,
// unsigned, lower-case letters) into buffer, terminated; returns buffer, or null (nothing
// written) for any other radix. buffer holds at least 33 bytes.
unsigned char* ut_ltoa(long value, unsigned char* buffer, int radix);
// An optional "-", an optional "+", then decimal digits to the end; any other character
// makes the result 0.
int ut_atoi(const unsigned char* text);
