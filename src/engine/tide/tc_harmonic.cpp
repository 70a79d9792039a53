// The harmonic core: the constituent table, the node factors and equilibrium-argument
// corrections of one instant (GLOBAL_TIDE_DATA), the per-station working terms, the harmonic
// sum and its derivative, and the root finder of every event search. Integer arithmetic only.
#include "engine/tide/tc.h"
#include "engine/tide/tc_tables.h"

// Rows {P, e, node-factor slot, V0, u slot}: period P / 2^e seconds. Rows 65, 68, 69 and 70
// are place-holders (period 1 s, angle always V0 = 0, node factor 1.0).
extern const CONSTITUENT_ROW constituent_table[TC_CONSTITUENTS] = {
    {183149217, 12, 6, 24847, 13},  // 0
    {176947200, 12, 0, 0, 0},  // 1
    {88232029, 10, 11, 1816, 4},  // 2
    {95180421, 10, 3, 23032, 8},  // 3
    {31556925, 0, 0, 50968, 0},  // 4
    {15778463, 0, 0, 36399, 0},  // 5
    {2380713, 0, 1, 23380, 0},  // 6
    {5102886, 2, 6, 40689, 36},  // 7
    {4721169, 2, 2, 11552, 1},  // 8
    {88473600, 10, 0, 32768, 0},  // 9
    {99047510, 10, 3, 65188, 8},  // 10
    {88716498, 10, 0, 63720, 0},  // 11
    {186654940, 12, 6, 1467, 13},  // 12
    {186178010, 12, 6, 7539, 13},  // 13
    {176464057, 12, 12, 36399, 6},  // 14
    {179772755, 12, 10, 15459, 7},  // 15
    {190297490, 12, 6, 43623, 13},  // 16
    {189801789, 12, 6, 49695, 13},  // 17
    {177189753, 12, 0, 540, 0},  // 18
    {366298434, 14, 24, 49695, 19},  // 19
    {359989598, 14, 6, 24847, 13},  // 20
    {482757677, 15, 24, 49695, 19},  // 21
    {85150224, 10, 4, 25196, 2},  // 22
    {91545287, 10, 9, 43972, 3},  // 23
    {244198956, 13, 8, 4503, 39},  // 24
    {488397912, 15, 29, 9006, 26},  // 25
    {732596868, 16, 33, 33854, 31},  // 26
    {82229112, 10, 5, 13368, 12},  // 27
    {103242139, 10, 3, 41808, 8},  // 28
    {176705310, 12, 0, 32228, 0},  // 29
    {353894400, 14, 0, 0, 0},  // 30
    {471859200, 15, 0, 0, 0},  // 31
    {180217393, 12, 6, 9388, 13},  // 32
    {98511863, 10, 3, 5723, 8},  // 33
    {241153670, 13, 19, 26663, 14},  // 34
    {247322138, 13, 26, 47879, 40},  // 35
    {369770923, 14, 24, 26315, 19},  // 36
    {171151465, 12, 6, 40689, 36},  // 37
    {102660296, 10, 3, 47879, 8},  // 38
    {91087523, 10, 4, 50043, 2},  // 39
    {88960721, 10, 0, 64260, 0},  // 40
    {87991784, 10, 0, 1276, 0},  // 41
    {87752822, 10, 0, 38215, 0},  // 42
    {85550126, 10, 4, 19124, 2},  // 43
    {82649744, 10, 4, 42504, 2},  // 44
    {241604428, 13, 3, 23032, 8},  // 45
    {235714478, 13, 11, 1816, 4},  // 46
    {359488998, 14, 20, 61247, 15},  // 47
    {491474846, 15, 29, 51162, 26},  // 48
    {482307339, 15, 27, 20558, 23},  // 49
    {477246227, 15, 6, 24847, 13},  // 50
    {193569435, 12, 24, 26315, 19},  // 51
    {173327475, 12, 7, 59779, 10},  // 52
    {182631662, 12, 20, 61247, 15},  // 53
    {247322138, 13, 14, 47879, 18},  // 54
    {485763735, 15, 24, 26315, 19},  // 55
    {94623005, 10, 4, 26663, 2},  // 56
    {183669714, 12, 3, 21216, 8},  // 57
    {194150937, 12, 13, 55451, 17},  // 58
    {476806108, 15, 20, 61247, 15},  // 59
    {173793572, 12, 24, 23380, 0},  // 60
    {353410597, 14, 12, 36399, 6},  // 61
    {363342955, 14, 6, 1467, 13},  // 62
    {91545287, 10, 9, 43972, 2},  // 63
    {2748552, 0, 1, 17309, 0},  // 64
    {1, 0, 0, 0, 0},  // 65
    {92066932, 10, 3, 7572, 8},  // 66
    {79546011, 10, 5, 36748, 12},  // 67
    {1, 0, 0, 0, 0},  // 68
    {1, 0, 0, 0, 0},  // 69
    {1, 0, 0, 0, 0},  // 70
    {290835149, 14, 26, 51510, 22},  // 71
    {565921152, 15, 11, 1816, 4},  // 72
    {416373371, 15, 31, 10822, 28},  // 73
    {586077495, 16, 36, 58701, 34},  // 74
    {83074702, 10, 3, 38873, 9},  // 75
    {193569435, 12, 24, 26315, 19},  // 76
    {197489689, 12, 24, 2935, 19},  // 77
    {196955863, 12, 25, 41774, 27},  // 78
    {193056564, 12, 25, 65154, 27},  // 79
    {170699413, 12, 20, 11552, 37},  // 80
    {190923199, 12, 28, 42432, 41},  // 81
    {185643221, 12, 22, 11170, 24},  // 82
    {182117024, 12, 21, 32110, 16},  // 83
    {180721336, 12, 27, 5757, 5},  // 84
    {172863871, 12, 28, 30643, 11},  // 85
    {250498805, 13, 14, 24499, 18},  // 86
    {369302388, 14, 25, 65154, 27},  // 87
    {372832340, 14, 29, 9006, 26},  // 88
    {362890559, 14, 18, 40307, 21},  // 89
    {373309879, 14, 24, 2935, 19},  // 90
    {356697574, 14, 10, 15459, 7},  // 91
    {297528310, 14, 15, 49346, 25},  // 92
    {295275993, 14, 15, 7191, 25},  // 93
    {286843829, 14, 19, 26663, 14},  // 94
    {286525903, 14, 23, 30294, 38},  // 95
    {291162715, 14, 24, 47879, 19},  // 96
    {294939112, 14, 29, 10822, 26},  // 97
    {293019976, 14, 26, 28130, 22},  // 98
    {497321845, 15, 30, 43241, 33},  // 99
    {494590795, 15, 29, 27782, 26},  // 100
    {479788596, 15, 18, 40307, 21},  // 101
    {485359266, 15, 25, 65154, 27},  // 102
    {494171499, 15, 30, 1086, 33},  // 103
    {491060814, 15, 30, 24466, 33},  // 104
    {423188002, 15, 17, 8658, 30},  // 105
    {420865992, 15, 31, 29598, 28},  // 106
    {416708955, 15, 15, 7191, 25},  // 107
    {412267023, 15, 16, 18742, 20},  // 108
    {729629417, 16, 29, 51162, 26},  // 109
    {726233231, 16, 29, 9006, 26},  // 110
    {719979197, 16, 24, 49695, 19},  // 111
    {739541845, 16, 33, 52629, 31},  // 112
    {736052975, 16, 33, 10473, 31},  // 113
    {722868515, 16, 25, 65154, 27},  // 114
    {735588555, 16, 34, 49313, 35},  // 115
    {729173066, 16, 30, 24466, 33},  // 116
    {725723545, 16, 32, 45405, 29},  // 117
    {719478248, 16, 27, 20558, 23},  // 118
    {653903167, 16, 35, 54445, 32},  // 119
    {651174042, 16, 35, 12289, 32},  // 120
    {648467602, 16, 35, 35669, 32},  // 121
    {643476628, 16, 31, 10822, 28},  // 122
    {588287318, 16, 36, 35321, 34},  // 123
    {584176786, 16, 33, 10473, 31},  // 124
    {581997679, 16, 33, 33854, 31},  // 125
    {579834769, 16, 30, 24466, 33},  // 126
    {577974272, 16, 29, 9006, 26},  // 127
    {1055236460, 17, 35, 35669, 32},  // 128
    {974154524, 17, 36, 35321, 34},  // 129
    {971122832, 17, 36, 58701, 34},  // 130
    {968109952, 17, 34, 49313, 35},  // 131
    {965515354, 17, 33, 33854, 31},  // 132
};

namespace {

// Pairs a sampled table with the GLOBAL_TIDE_DATA slot that its interpolated value goes to.
struct NodeTable {
  const S32* table;
  S32 slot;
};
// coefficient_table and coefficient_large_table: the tables and the slots they fill.
const NodeTable coefficient_table[13] = {{f73_table, 1},  {f75_table, 3},   {f76_table, 4},  {f77_table, 5},
                                         {f78_table, 6},  {f79_table, 7},   {f149_table, 8}, {f227_table, 11},
                                         {f235_table, 12}, {xi_table, 37},  {ni_table, 38},  {minus_ni_1_table, 40},
                                         {ni_2_table, 42}};
// These tables are sampled every 2^19 s, four times as densely as the ones above at 2^21 s, and so
// have their own loop in compute_global_tide_data.
const NodeTable coefficient_large_table[4] = {
    {f206_table, 9}, {f215_table, 10}, {minus_ni_q_table, 39}, {xi_ni_r_table, 41}};

// Destination, factor, factor. Rows run in order and may use earlier results: 15 needs 14, and 21
// needs 20. Slots 24 and 33 are read here but set beforehand.
const S32 coefficient_multiplication_table[19][3] = {
    {14, 3, 6},   {15, 14, 6},  {16, 14, 12}, {17, 15, 6},  {18, 6, 10},  {19, 6, 11},  {20, 6, 12},
    {21, 20, 12}, {22, 18, 12}, {25, 24, 10}, {26, 24, 11}, {27, 24, 12}, {29, 24, 6},  {30, 29, 10},
    {31, 29, 11}, {32, 29, 12}, {34, 33, 10}, {35, 33, 11}, {36, 29, 24}};

// Destination, term, term: correction indices k of uk.
const S32 coefficient_addition_table[26][3] = {
    {10, 2, 2},   {11, 6, 6},   {12, 1, 2},   {13, 8, 2},   {14, 13, 4},  {15, 13, 6},  {16, 15, 6},
    {17, 8, 8},   {18, 13, 8},  {19, 13, 13}, {20, 18, 6},  {21, 13, 7},  {22, 19, 4},  {23, 15, 13},
    {24, 7, 15},  {25, 19, 8},  {26, 19, 13}, {27, 19, 7},  {28, 26, 4},  {29, 19, 15}, {30, 26, 8},
    {31, 19, 19}, {32, 26, 14}, {33, 26, 7},  {34, 31, 13}, {35, 31, 7}};

// Interpolation in a node table at k + j / 2^shift, nearest with halves away from zero.
fixed NodeValue(const S32* table, U32 k, U32 j, U32 shift) {
  // The product is held in 32 bits. With j just under 2^21, neighbouring entries must differ by
  // less than 1024 for it to fit.
  const S32 d = (table[k + 1] - table[k]) * static_cast<S32>(j);
  const S32 half = 1 << (shift - 1);
  return d >= 0 ? table[k] + ((d + half) >> shift) : table[k] - ((half - d) >> shift);
}

// A row of the table; an index outside it reads as the place-holder row 65.
const CONSTITUENT_ROW& Row(S32 index) {
  return constituent_table[(index >= 0 && index < TC_CONSTITUENTS) ? index : 65];
}

// R(P, n): P / 2^n rounded half up.
U32 Halve(U32 P, S32 n) { return n <= 0 ? P : static_cast<U32>(((static_cast<U64>(P) >> (n - 1)) + 1) >> 1); }

// (t x 2^e) mod P, exactly.
U32 Residue(U32 t, U32 P, S32 e) {
  // The angle needs t x 2^e / P, and the doublings keep the remainder exact without a wide
  // product. As m < P before each doubling, one subtraction is enough. For t = 10, P = 7 and e = 2
  // it goes 3, 6, 5, and 40 mod 7 is 5.
  U64 m = t % P;
  for (S32 i = 0; i < e; i++) {
    m <<= 1;
    if (m >= P) m -= P;
  }
  return static_cast<U32>(m);
}

}  // namespace

// Fills every slot for the instant T. Slots up to 36 are node factors that scale amplitudes, 37 to
// 42 are tabulated angles, and from 43 on come the angle corrections u that set_tide_data adds to
// the phases. The steps build on each other, so their order matters. The return value is the last
// correction, u[41].
fixed compute_global_tide_data(GLOBAL_TIDE_DATA* g, U32 T) {
  fixed* s = g->slot;
  for (S32 i = 0; i < TC_GLOBAL_SLOTS; i++) s[i] = 0;
  // Times after the grid's end take the values of its end (never reading past the tables).
  const bool past = T >= TC_GRID_END;
  // The high bits of T pick the table entry and the low 21 bits the position after it: T =
  // 3,000,000 gives entry 1 and j = 902,848. The loop after this one gets entry 5 and j = 378,560
  // from the same T.
  for (const NodeTable& n : coefficient_table)
    s[n.slot] = past ? n.table[TC_NODE_SHORT_ENTRIES - 1] : NodeValue(n.table, T >> 21, T & 0x1FFFFF, 21);
  for (const NodeTable& n : coefficient_large_table)
    s[n.slot] = past ? n.table[TC_NODE_LONG_ENTRIES - 1] : NodeValue(n.table, T >> 19, T & 0x7FFFF, 19);
  // Rows with node slot 0 keep their amplitude unchanged.
  s[0] = FIXED_ONE;
  s[2] = fixed_multiply(65007, s[7]);
  s[13] = fixed_square(s[3]);
  // Slots 24 and 33 come before the multiplication table because its rows read them.
  s[24] = fixed_square(s[6]);
  s[33] = fixed_square(s[24]);
  for (const auto& r : coefficient_multiplication_table) s[r[0]] = fixed_multiply(s[r[1]], s[r[2]]);
  // Slots 23 and 28 have to wait for the table, which produces slots 19 and 20.
  s[23] = fixed_multiply(s[19], fixed_square(s[11]));
  s[28] = fixed_square(s[20]);
  // Entry k of u is slot 43 + k, the same offset set_tide_data applies to a row's u index.
  fixed* u = s + 43;
  u[0] = 0;
  // The angles are fractions of a turn, and adding 1.0 changes nothing once fixed_positive_sin
  // masks whole turns. FIXED_ONE minus a value is therefore simply its negative; the multiples of
  // FIXED_ONE below work the same way.
  u[1] = fixed_subtract(FIXED_ONE, fixed_multiply_int(s[37], 2));
  u[2] = fixed_subtract(FIXED_ONE, s[38]);
  u[3] = s[39];
  u[4] = s[40];
  u[5] = fixed_add(FIXED_ONE, s[42]);
  u[6] = fixed_subtract(FIXED_ONE, s[42]);
  u[7] = s[41];
  u[8] = fixed_add(FIXED_ONE, fixed_subtract(fixed_multiply_int(s[37], 2), s[38]));
  u[9] = fixed_subtract(2 * FIXED_ONE, u[8]);
  u[10] = fixed_add(u[2], u[2]);
  u[11] = fixed_add(u[6], u[6]);
  // Each row uses only corrections set above or by an earlier row, so rows must not be reordered:
  // 28 needs 26, which needs 19, which needs 13.
  for (const auto& r : coefficient_addition_table) u[r[0]] = fixed_add(u[r[1]], u[r[2]]);
  // The remaining corrections read entries 13, 14 and 19, which the loop has just filled.
  u[36] = fixed_subtract(3 * FIXED_ONE, u[13]);
  u[37] = fixed_add(u[36], u[6]);
  u[38] = fixed_add(u[14], fixed_multiply_int(u[4], 2));
  u[39] = fixed_subtract(fixed_add(u[13], s[37]), s[38]);
  u[40] = fixed_subtract(fixed_add(2 * FIXED_ONE, u[19]), u[4]);
  u[41] = fixed_subtract(fixed_add(FIXED_ONE, u[19]), u[11]);
  return s[84];
}

// Turns each component into a working pair: A is the amplitude times its node factor, phi the
// angle at t = 0 in turns. Term i belongs to component i, so terms can be used only with the
// series they were built for.
void set_tide_data(const HARMONIC_SERIES* series, const GLOBAL_TIDE_DATA* g, CONSTITUENT_TERM* terms) {
  // The count is held to TC_MAX_COMPONENTS, the size of the terms arrays that callers put on the
  // stack.
  const S32 n = series->count < 0 ? 0 : (series->count > TC_MAX_COMPONENTS ? TC_MAX_COMPONENTS : series->count);
  for (S32 i = 0; i < n; i++) {
    const tide_component& c = series->components[i];
    const CONSTITUENT_ROW& r = Row(c.index);
    terms[i].A = fixed_multiply_int(g->slot[r.node], c.amplitude);
    terms[i].phi = fixed_add(FIXED_ONE, fixed_subtract(fixed_add(g->slot[43 + r.u], r.V0), c.phase));
  }
}

// Builds the terms valid around t. Only the node factors and corrections use the shifted time ut;
// the sums later pass the unshifted t to compute_angle. These corrections come from tables with
// steps of days, which is why callers can reuse the terms for a while.
void compute_local_tide_data(const HARMONIC_SERIES* series, CONSTITUENT_TERM* terms, U32 t) {
  // Universal time, held inside the node tables' grid.
  S64 ut = static_cast<S64>(t) - series->meridian_offset;
  if (ut < 0) ut = 0;
  if (ut > TC_GRID_END) ut = TC_GRID_END;
  GLOBAL_TIDE_DATA g;
  compute_global_tide_data(&g, static_cast<U32>(ut));
  set_tide_data(series, &g, terms);
}

// Gives the angle in turns, with 0x10000 for a full one. Row 1 has P = 176947200 and e = 12, a
// period of 43200 s, so t = 10800 gives 44236800 / 176947200 = 0.25, or 0x4000, plus the offset.
fixed compute_angle(S32 row, fixed offset, U32 t) {
  const CONSTITUENT_ROW& r = Row(row);
  return fixed_add(fixed_long_ratio(Residue(t, r.P, r.e), r.P), offset);
}

// The same fraction of a period as in compute_angle, for a period b / 2^d given by the caller; b =
// 0 gives 0.
fixed period_fraction(U32 a, U32 b, S32 d) {
  if (b == 0) return 0;
  return fixed_long_ratio(Residue(a, b, d), b);
}

namespace {
S32 Count(const HARMONIC_SERIES* s) {
  return s->count < 0 ? 0 : (s->count > TC_MAX_COMPONENTS ? TC_MAX_COMPONENTS : s->count);
}
}  // namespace

// Adds A x cos(angle) over the components and leaves out the mean level, since CurrentValue must
// take a hydraulic station's root before adding it. The sum is 16.16 and wraps once it leaves the
// range of about -32768 to 32768.
fixed sum_variable_components(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t) {
  fixed sum = 0;
  for (S32 i = 0; i < Count(series); i++)
    sum = fixed_add(sum, fixed_multiply(fixed_positive_cos(compute_angle(series->components[i].index, terms[i].phi, t)),
                                        terms[i].A));
  return sum;
}

fixed sum_components(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t) {
  return fixed_add(int_to_fixed(series->mean_level), sum_variable_components(series, terms, t));
}

// Expects terms from setup_derivative, whose amplitudes are scaled by relative speed. As the
// derivative of a cosine is minus a sine, the result is minus the slope: positive while the curve
// falls. It is in units of the fastest component's speed, which serves for signs and zeros but is
// not a rate per second.
fixed compute_primary_derivative(const HARMONIC_SERIES* series, const CONSTITUENT_TERM* terms, U32 t) {
  fixed sum = 0;
  for (S32 i = 0; i < Count(series); i++)
    sum = fixed_add(sum, fixed_multiply(fixed_positive_sin(compute_angle(series->components[i].index, terms[i].phi, t)),
                                        terms[i].A));
  return sum;
}

// Compares two periods P / 2^e without fractions by bringing the one with the larger exponent down
// to the other's. For rows 1 and 9, 176947200 is divided by 4 to 44236800 and is less than
// 88473600, so row 1 (43200 s) wins over row 9 (86400 s).
S32 min_period_index(S32 kept, S32 candidate) {
  const CONSTITUENT_ROW& k = Row(kept);
  const CONSTITUENT_ROW& c = Row(candidate);
  if (k.e > c.e) return c.P < Halve(k.P, k.e - c.e) ? candidate : kept;
  return k.P < Halve(c.P, c.e - k.e) ? kept : candidate;
}

// Finds the component with the shortest period, the reference speed for the ratios. An empty
// series gives 0, and the loops that follow then have nothing to do.
S32 search_min_period(const HARMONIC_SERIES* series) {
  if (Count(series) == 0) return 0;
  S32 kept = series->components[0].index;
  for (S32 i = 1; i < Count(series); i++) kept = min_period_index(kept, series->components[i].index);
  return kept;
}

// Each ratio is the fastest period divided by the component's own, that is its speed relative to
// the fastest. With row 1 fastest, row 9 gets 44236800 / 88473600 = 0.5. The index passed must be
// the shortest period in the series, because fixed_long_ratio cannot express a result above 1.0.
void compute_component_ratios(const HARMONIC_SERIES* series, S32 fastest, fixed* ratios) {
  const CONSTITUENT_ROW& m = Row(fastest);
  for (S32 i = 0; i < Count(series); i++) {
    const CONSTITUENT_ROW& c = Row(series->components[i].index);
    ratios[i] = c.e < m.e ? fixed_long_ratio(Halve(m.P, m.e - c.e), c.P) : fixed_long_ratio(m.P, Halve(c.P, c.e - m.e));
  }
}

// Rebuilds the terms before scaling, so repeated calls do not compound the ratios. The result must
// go to an array of its own if the level is needed too, as scaled amplitudes no longer give the
// height.
void setup_derivative(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 t) {
  compute_local_tide_data(series, terms, t);
  for (S32 i = 0; i < Count(series); i++) terms[i].A = fixed_multiply(terms[i].A, ratios[i]);
}

// Adapts compute_primary_derivative to the evaluation signature of search_zero. The ratios go
// unused because setup_derivative has already worked them into the terms.
fixed evaluate_tide_derivative(const HARMONIC_SERIES* series, const fixed*, const CONSTITUENT_TERM* terms, U32 t) {
  return compute_primary_derivative(series, terms, t);
}

// Narrows the bracket t0 to t1, whose values f0 and f1 must differ in sign, and returns the time
// of the zero. a is the time for which terms were built; the caller's terms array is overwritten
// whenever a probe moves too far from it.
U32 search_zero(const HARMONIC_SERIES* series, const fixed* ratios, CONSTITUENT_TERM* terms, U32 a, U32 t0, U32 t1,
                fixed f0, fixed f1, TC_SETUP_FN setup, TC_EVAL_FN evaluate) {
  // Every round leaves a strictly smaller bracket, so the search ends.
  for (;;) {
    const U32 e = t1 - t0;
    // Offset at which a straight line between the ends crosses zero: f0 = 3, f1 = -1 and e = 1200
    // give 0.75 x 1200 = 900 s. The product is 16.16, so the offset must stay below 32768 s.
    const S32 r = round_fixed_to_int(fixed_multiply_int(fixed_divide(f0, fixed_subtract(f0, f1)), static_cast<S32>(e)));
    // Over a minute or less the straight line is close enough, and no further probe is made.
    if (e <= 60) return t0 + static_cast<U32>(r);
    // The probe is one third midpoint and two thirds line crossing: with e = 1200 and r = 900 it
    // is (600 + 1800) / 3 = 800 s. This keeps it from clinging to one end when the curve bends.
    U32 mid = t0 + static_cast<U32>(((e >> 1) + 2 * static_cast<U32>(r)) / 3);
    // An estimate on or beyond an end would not shrink the bracket, so plain halving takes over.
    // With e above 60 the midpoint lies strictly inside.
    if (mid <= t0 || mid >= t1) mid = static_cast<U32>((static_cast<U64>(t0) + t1) >> 1);
    // Terms are rebuilt only when the probe is more than 1800 s from their time, in either
    // direction; the 64-bit sums cannot wrap near the end of the range.
    if (static_cast<S64>(mid) > static_cast<S64>(a) + 1800 || static_cast<S64>(a) > static_cast<S64>(mid) + 1800) {
      setup(series, ratios, terms, mid);
      a = mid;
    }
    const fixed f = evaluate(series, ratios, terms, mid);
    if (f == 0) return mid;
    // The probe replaces the end whose sign it shares, so the zero stays between t0 and t1.
    if (fixed_same_sign(f, f0)) {
      t0 = mid;
      f0 = f;
    } else {
      t1 = mid;
      f1 = f;
    }
  }
}
