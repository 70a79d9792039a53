/*
 * Turns a beam, a depth and a transducer number into a pulse length in cycles. Compact lists of
 * depth runs are expanded at compile time into tables with one row per whole metre, and these are
 * copied into the exported arrays that the calculation indexes. The lowest beam works from the
 * fractional depth with steps and a straight line. The others depend on the transducer number and
 * use either a table row or a fixed count. Each call works from its arguments, the low-frequency
 * beam's frequency and one database item, and keeps no state here.
 */
#include "sonar/frontend/s_txcycles.h"

#include <array>

#include "core/store/h_database.h"
#include "core/service/log_me.h"
#include "sonar/frontend/s_transducer.h"

namespace {

// A table from runs of depths: each run {last depth, cycles} covers the depths after the
// previous run up to its last depth.
struct RUN {
  U32 last;
  U32 cycles;
};

// The depth counter carries over from run to run, so runs must be listed with rising last depths.
// {4, 2} then {6, 3} gives rows 0 to 4 two cycles and rows 5 and 6 three. Rows beyond the last run
// would stay {0, 0}.
template <size_t N, size_t R>
constexpr std::array<DEPTH_CYCLES, N> s_table(const RUN (&runs)[R]) {
  std::array<DEPTH_CYCLES, N> table{};
  U32 depth = 0;
  for (size_t r = 0; r < R; r++) {
    for (; depth <= runs[r].last && depth < N; depth++) table[depth] = {depth, runs[r].cycles};
  }
  return table;
}

constexpr RUN RUNS_200KHZ[] = {
    {4, 2},    {6, 3},    {8, 4},    {10, 5},   {12, 6},   {14, 7},   {21, 8},   {30, 9},   {33, 10},  {36, 11},
    {39, 12},  {42, 13},  {45, 14},  {48, 15},  {51, 16},  {54, 17},  {57, 18},  {60, 19},  {63, 20},  {66, 21},
    {69, 22},  {73, 23},  {76, 24},  {79, 25},  {82, 26},  {85, 27},  {88, 28},  {91, 29},  {93, 30},  {95, 31},
    {97, 32},  {99, 33},  {101, 34}, {103, 35}, {105, 36}, {107, 37}, {109, 38}, {111, 39}, {113, 40}, {115, 41},
    {117, 42}, {119, 43}, {121, 44}, {123, 45}, {125, 46}, {127, 47}, {129, 48}, {131, 49}, {133, 50}, {135, 51},
    {137, 52}, {139, 53}, {141, 54}, {143, 55}, {145, 56}, {147, 57}, {149, 58}, {151, 59}, {152, 60}};
constexpr RUN RUNS_455KHZ_DOWN[] = {{5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10}, {11, 11}, {12, 12},
                                    {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {23, 18}, {24, 19}, {25, 20},
                                    {26, 21}, {27, 22}, {28, 23}, {29, 24}, {31, 25}, {32, 26}, {33, 27}, {34, 28},
                                    {35, 29}, {36, 30}, {37, 31}, {38, 32}, {39, 33}, {40, 34}, {41, 35}, {42, 36},
                                    {43, 37}, {44, 38}, {45, 39}, {46, 40}};
constexpr RUN RUNS_455KHZ_DI[] = {{3, 5},   {4, 6},   {5, 7},   {6, 8},   {7, 9},   {8, 10},  {9, 11},
                                  {10, 12}, {11, 13}, {12, 14}, {13, 15}, {14, 16}, {15, 17}, {16, 18}};

constexpr auto TABLE_200KHZ = s_table<DEPTH_CYCLES_200KHZ_ROWS>(RUNS_200KHZ);
constexpr auto TABLE_455KHZ_DOWN = s_table<DEPTH_CYCLES_455KHZ_DOWN_ROWS>(RUNS_455KHZ_DOWN);
constexpr auto TABLE_455KHZ_DI = s_table<DEPTH_CYCLES_455KHZ_DI_ROWS>(RUNS_455KHZ_DI);
// Checking the last row catches a run list that stops short of the table size, which would
// otherwise leave zero cycles there.
static_assert(TABLE_200KHZ[152].u32Cycles == 60 && TABLE_200KHZ[94].u32Cycles == 31, "the 200 kHz runs end at 152 m");
static_assert(TABLE_455KHZ_DOWN[46].u32Cycles == 40, "the down-beam runs end at 46 m");
static_assert(TABLE_455KHZ_DI[16].u32Cycles == 18, "the imaging runs end at 16 m");

bool s_bIn(U32 value, std::initializer_list<U32> set) {
  for (U32 v : set) {
    if (v == value) return true;
  }
  return false;
}

// Whole metres of a depth (negative and not-a-number depths are 0).
U32 s_u32Whole(float d) {
  // The negated test also catches not-a-number, for which every comparison is false.
  if (!(d > 0.0f)) return 0;
  // This is the largest float below 2^32. Converting anything larger to U32 would be undefined, so
  // the result saturates.
  if (d >= 4294967040.0f) return 0xFFFFFFFFu;
  return static_cast<U32>(d);
}

}  // namespace

// Row i must sit at index i, because the lookup uses the whole metre as the index and never reads
// u32Depth.
const DEPTH_CYCLES gDepthCycles200kHzMapping[DEPTH_CYCLES_200KHZ_ROWS] = {
#define ROW(i) TABLE_200KHZ[i]
    ROW(0),   ROW(1),   ROW(2),   ROW(3),   ROW(4),   ROW(5),   ROW(6),   ROW(7),   ROW(8),   ROW(9),   ROW(10),
    ROW(11),  ROW(12),  ROW(13),  ROW(14),  ROW(15),  ROW(16),  ROW(17),  ROW(18),  ROW(19),  ROW(20),  ROW(21),
    ROW(22),  ROW(23),  ROW(24),  ROW(25),  ROW(26),  ROW(27),  ROW(28),  ROW(29),  ROW(30),  ROW(31),  ROW(32),
    ROW(33),  ROW(34),  ROW(35),  ROW(36),  ROW(37),  ROW(38),  ROW(39),  ROW(40),  ROW(41),  ROW(42),  ROW(43),
    ROW(44),  ROW(45),  ROW(46),  ROW(47),  ROW(48),  ROW(49),  ROW(50),  ROW(51),  ROW(52),  ROW(53),  ROW(54),
    ROW(55),  ROW(56),  ROW(57),  ROW(58),  ROW(59),  ROW(60),  ROW(61),  ROW(62),  ROW(63),  ROW(64),  ROW(65),
    ROW(66),  ROW(67),  ROW(68),  ROW(69),  ROW(70),  ROW(71),  ROW(72),  ROW(73),  ROW(74),  ROW(75),  ROW(76),
    ROW(77),  ROW(78),  ROW(79),  ROW(80),  ROW(81),  ROW(82),  ROW(83),  ROW(84),  ROW(85),  ROW(86),  ROW(87),
    ROW(88),  ROW(89),  ROW(90),  ROW(91),  ROW(92),  ROW(93),  ROW(94),  ROW(95),  ROW(96),  ROW(97),  ROW(98),
    ROW(99),  ROW(100), ROW(101), ROW(102), ROW(103), ROW(104), ROW(105), ROW(106), ROW(107), ROW(108), ROW(109),
    ROW(110), ROW(111), ROW(112), ROW(113), ROW(114), ROW(115), ROW(116), ROW(117), ROW(118), ROW(119), ROW(120),
    ROW(121), ROW(122), ROW(123), ROW(124), ROW(125), ROW(126), ROW(127), ROW(128), ROW(129), ROW(130), ROW(131),
    ROW(132), ROW(133), ROW(134), ROW(135), ROW(136), ROW(137), ROW(138), ROW(139), ROW(140), ROW(141), ROW(142),
    ROW(143), ROW(144), ROW(145), ROW(146), ROW(147), ROW(148), ROW(149), ROW(150), ROW(151), ROW(152)};
#undef ROW
#define ROW(i) TABLE_455KHZ_DOWN[i]
const DEPTH_CYCLES gDepthCycles455kHzDownBeamMapping[DEPTH_CYCLES_455KHZ_DOWN_ROWS] = {
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10), ROW(11),
    ROW(12), ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20), ROW(21), ROW(22), ROW(23),
    ROW(24), ROW(25), ROW(26), ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32), ROW(33), ROW(34), ROW(35),
    ROW(36), ROW(37), ROW(38), ROW(39), ROW(40), ROW(41), ROW(42), ROW(43), ROW(44), ROW(45), ROW(46)};
#undef ROW
#define ROW(i) TABLE_455KHZ_DI[i]
const DEPTH_CYCLES gDepthCycles455kHzDIMapping[DEPTH_CYCLES_455KHZ_DI_ROWS] = {
    ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7), ROW(8), ROW(9), ROW(10), ROW(11), ROW(12),
    ROW(13), ROW(14), ROW(15), ROW(16)};
#undef ROW

U8 S_TXCYCLES_u8CalculateTxCycles(BEAM Beam, float fDepthInMetres, float fSpeedInMPH, U32 u32Transducer) {
  (void)fSpeedInMPH;
  const float d = fDepthInMetres;
  const U32 whole = s_u32Whole(d);
  if (Beam > 3) {
    ERROR_error(__FILE__, __LINE__, "Invalid beam");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (Beam == 0) {
    // At 83 kHz and above the pulse is 8 cycles down to 60 m, then grows to the cap of 20 near 200
    // m. At 100 m, 8 + 40 * 0.0857 = 11.4 gives 11.
    if (S_TRANSDUCER_u32LFBeamFrequencyHertz() > 82999) {
      if (d <= 60.0f) return 8;
      U32 cycles = s_u32Whole(8.0f + (d - 60.0f) * 0.085714288f);
      return static_cast<U8>(cycles > 20 ? 20 : cycles);
    }
    // These steps compare the unrounded depth, so 15.5 m already gives 3.
    if (d <= 15.0f) return 2;
    if (d <= 25.0f) return 3;
    if (d <= 35.0f) return 4;
    if (d <= 45.0f) return 5;
    if (d <= 55.0f) return 6;
    if (d <= 60.0f) return 7;
    U32 cycles = s_u32Whole(7.0f + (d - 60.0f) * 0.09772727f);
    // The cap, reached near 500 m, comes before the cast because a U8 would wrap on large counts.
    return static_cast<U8>(cycles > 50 ? 50 : cycles);
  }
  if (Beam == 1) {
    // The table climbs to 60, so the limit cuts it off: a limit of 30 holds from 92 m and one of
    // 50 from 132 m. Depths past the last row take the limit itself.
    U32 limit = s_bIn(u32Transducer, {15, 17, 18, 28, 29, 30, 31, 33, 34, 35}) ? 30 : 50;
    U32 cycles = whole <= 152 ? gDepthCycles200kHzMapping[whole].u32Cycles : limit;
    if (cycles > limit) cycles = limit;
    // Added after the limit, so this transducer can reach 55.
    if (u32Transducer == 11) cycles += 5;
    return static_cast<U8>(cycles);
  }
  // For these transducers depth plays no part on beams 2 and 3. A failed fetch or an invalid item
  // falls back to 7.
  if (s_bIn(u32Transducer, {10, 16, 26, 31, 34})) {
    U32 frequency = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("SSIF"), &frequency, &valid, nullptr) && valid && frequency == FCID("SSF5")) {
      return 17;
    }
    return 7;
  }
  if (!s_bIn(u32Transducer, {15, 17, 18, 28, 30, 33, 35})) return 7;
  if (Beam == 2) {
    // Guards the array index as well as setting the deep-water value. A depth of 46.9 m still
    // counts as 46 and reads the last row.
    if (whole > 46) return 40;
    U32 cycles = gDepthCycles455kHzDownBeamMapping[whole].u32Cycles;
    return static_cast<U8>(cycles > 40 ? 40 : cycles);
  }
  // Beam 3 has the shorter table: 3 m gives 5 cycles, and 16 m or more gives 18.
  if (whole > 16) return 18;
  U32 cycles = gDepthCycles455kHzDIMapping[whole].u32Cycles;
  return static_cast<U8>(cycles > 18 ? 18 : cycles);
}
