// The tide predictor's constant tables, written at build time by tools/tidetables (nothing
// generated is committed): the kernel tables from their rules, the moon phase corrections and
// the seventeen node-factor and correction tables.
#pragma once

#include "base/types.h"

constexpr int TC_NODE_SHORT_ENTRIES = 769;   // k x 2^21 s after 1 January 2000 00:00 UTC
constexpr int TC_NODE_LONG_ENTRIES = 3073;   // k x 2^19 s
constexpr int TC_MOON_EVENTS = 2524;         // quarter-phase events 0 .. 2523

extern const S32 sqrt_array[257];       // round(8192 sqrt(i))
extern const S32 distance_array[130];   // round(65536 sqrt(1 + (i/128)^2))
extern const S32 sin_array[513];        // round(65536 sin(2 pi i / 512))
extern const U16 atan_array[130];       // round(65536 atan(i/128) / (2 pi))
extern const S16 moon_phase_correction[TC_MOON_EVENTS];

extern const S32 f73_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f75_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f76_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f77_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f78_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f79_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f149_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f227_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f235_table[TC_NODE_SHORT_ENTRIES];
extern const S32 xi_table[TC_NODE_SHORT_ENTRIES];
extern const S32 ni_table[TC_NODE_SHORT_ENTRIES];
extern const S32 minus_ni_1_table[TC_NODE_SHORT_ENTRIES];
extern const S32 ni_2_table[TC_NODE_SHORT_ENTRIES];
extern const S32 f206_table[TC_NODE_LONG_ENTRIES];
extern const S32 f215_table[TC_NODE_LONG_ENTRIES];
extern const S32 minus_ni_q_table[TC_NODE_LONG_ENTRIES];
extern const S32 xi_ni_r_table[TC_NODE_LONG_ENTRIES];
