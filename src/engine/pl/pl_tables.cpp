// The presentation tables of area, line and point layers, by layer index (code >> 2).
#include "engine/pl/pl_tables.h"

#include <array>

namespace {

// Outline entries {colour, line type, pixel size}.
enum Border { B13_0, B10_4, B9_255, B0_4, B9_4, B0_2, B0_0, B13_4, B_COUNT };
// Fill entries {colour, slot, pattern}.
enum Fill { F13_5_0, F0_1_99, F7_1_99, F15_1_99, F13_1_0, F3_1_99, F8_1_0, F13_1_99, F8_1_99, FVEG, F12_1_99, F_COUNT };

// border and fill are positions in PL_asAreaBorders and PL_asAreaFills, with -1 for none. In the
// rows below, style 2 goes with both, 3 with a border only and 4 with a fill only.
struct Row {
  UCHAR code;
  SINT style;
  SINT border;
  SINT fill;
};

// Area codes all leave remainder 2 when divided by 4, line codes 1 and point codes 0. The shift
// drops that remainder, so codes 8, 9 and 10 share index 2, each in its own table.
constexpr Row kAreaRows[] = {
    {10, 3, B13_0, -1},    {14, 2, B10_4, F13_5_0}, {22, 4, -1, F0_1_99},  {26, 3, B9_255, -1},
    {34, 4, -1, F7_1_99},  {38, 4, -1, F15_1_99},  {42, 4, -1, F13_1_0},   {46, 4, -1, F13_1_0},
    {50, 3, B0_4, -1},     {58, 2, B0_0, F15_1_99}, {62, 4, -1, F3_1_99},  {66, 4, -1, F8_1_0},
    {70, 4, -1, F13_1_99}, {74, 4, -1, F13_1_0},   {82, 3, B9_4, -1},      {86, 3, B0_2, -1},
    {94, 3, B0_2, -1},     {98, 3, B0_4, -1},      {102, 3, B0_4, -1},     {106, 4, -1, F8_1_99},
    {118, 3, B9_4, -1},    {126, 3, B0_2, -1},     {130, 3, B13_4, -1},    {134, 4, -1, F8_1_99},
    {138, 4, -1, F8_1_99}, {146, 3, B13_4, -1},    {150, 3, B13_0, -1},    {158, 2, B0_4, F15_1_99},
    {162, 3, B0_4, -1},    {166, 4, -1, FVEG},     {170, 3, B9_4, -1},     {174, 4, -1, F12_1_99},
    {178, 3, B0_4, -1},    {182, 3, B13_4, -1},
};

constexpr std::array<PL_AREA_DRAW_ENTRY, PL_LAYER_INDEXES> MakeArea() {
  std::array<PL_AREA_DRAW_ENTRY, PL_LAYER_INDEXES> t{};
  // Layers without a row keep style 1 with neither border nor fill.
  for (auto& e : t) e = {1, -1, -1};
  // Code 58 lands at index 58 >> 2 = 14. The table is built at compile time, so a code beyond
  // PL_LAYER_INDEXES stops the build; a repeated code does not, and the later row wins.
  for (const Row& r : kAreaRows) t[r.code >> 2] = {r.style, r.border, r.fill};
  return t;
}
constexpr std::array<PL_AREA_DRAW_ENTRY, PL_LAYER_INDEXES> kArea = MakeArea();

struct LineRow {
  UCHAR code;
  WL_COLOR colour;
  UCHAR type;
};
constexpr LineRow kLineRows[] = {
    {9, 13, 0},   {13, 10, 0},  {21, 0, 0},   {25, 9, 4},   {29, 9, 0},    {33, 8, 0},   {37, 8, 0},
    {41, 13, 0},  {45, 13, 3},  {49, 9, 4},   {57, 6, 0},   {61, 0, 0},    {65, 8, 0},   {69, 13, 0},
    {73, 13, 0},  {81, 9, 0},   {85, 0, 2},   {89, 0, 0},   {93, 0, 2},    {97, 0, 0},   {101, 0, 4},
    {105, 8, 0},  {109, 0, 254}, {113, 7, 0}, {117, 9, 0},  {121, 0, 0},   {125, 0, 2},  {129, 13, 0},
    {133, 8, 0},  {137, 8, 0},  {145, 13, 0}, {149, 13, 0}, {153, 0, 0},   {157, 0, 4},  {161, 0, 0},
    {165, 2, 0},  {169, 9, 0},  {173, 12, 0}, {177, 0, 4},
};
constexpr std::array<PL_LINE_DRAW_ENTRY, PL_LAYER_INDEXES> MakeLine() {
  std::array<PL_LINE_DRAW_ENTRY, PL_LAYER_INDEXES> t{};
  // A line layer without a row gets colour 0, type 8 and size 1.
  for (auto& e : t) e = {0, 8, 1};
  for (const LineRow& r : kLineRows) t[r.code >> 2] = {r.colour, r.type, 1};
  return t;
}
constexpr std::array<PL_LINE_DRAW_ENTRY, PL_LAYER_INDEXES> kLine = MakeLine();

struct PointRow {
  UCHAR code;
  UCHAR symbol;
};
constexpr PointRow kPointRows[] = {
    {12, 0},  {16, 10}, {20, 2},   {28, 8},   {32, 9},   {48, 16},  {52, 10},  {60, 20},
    {64, 21}, {68, 22}, {72, 10},  {80, 18},  {84, 37},  {88, 17},  {92, 0},   {96, 32},
    {104, 10}, {112, 10}, {124, 1}, {128, 38}, {132, 10}, {136, 27}, {144, 49}, {148, 25},
    {152, 10}, {160, 8}, {164, 10}, {168, 19}, {172, 12},
};
constexpr std::array<PL_POINT_DRAW_ENTRY, PL_LAYER_INDEXES> MakePoint() {
  std::array<PL_POINT_DRAW_ENTRY, PL_LAYER_INDEXES> t{};
  // The first field says whether the layer draws. It is needed because symbol 0 is in real use,
  // for codes 12 and 92.
  for (auto& e : t) e = {0, 0};
  for (const PointRow& r : kPointRows) t[r.code >> 2] = {1, r.symbol};
  return t;
}
constexpr std::array<PL_POINT_DRAW_ENTRY, PL_LAYER_INDEXES> kPoint = MakePoint();

}  // namespace

// The order must match the Border enum, whose values index this table; a new entry goes in the
// same place in both.
const PL_BORDER_ENTRY PL_asAreaBorders[B_COUNT] = {
    {13, 0, 1}, {10, 4, 1}, {9, 255, 1}, {0, 4, 1}, {9, 4, 1}, {0, 2, 1}, {0, 0, 1}, {13, 4, 1},
};

// Kept in the order of the Fill enum for the same reason. One colour is a full 32-bit value rather
// than a small index.
const PL_FILL_ENTRY PL_asAreaFills[F_COUNT] = {
    {13, 5, 0},  {0, 1, 99}, {7, 1, 99},  {15, 1, 99}, {13, 1, 0},           {3, 1, 99},
    {8, 1, 0},   {13, 1, 99}, {8, 1, 99}, {0x80009F20u, 1, 99}, {12, 1, 99},
};

const std::array<PL_AREA_DRAW_ENTRY, PL_LAYER_INDEXES> AreaDrawData = kArea;
const std::array<PL_LINE_DRAW_ENTRY, PL_LAYER_INDEXES> LineDrawData = kLine;
const std::array<PL_POINT_DRAW_ENTRY, PL_LAYER_INDEXES> PointDrawData = kPoint;

// A layer without a fill answers 0, which is also the colour of a real fill: code 10 has no fill
// and code 22 fills with colour 0, and both give 0. Code 34 gives 7.
WL_COLOR plt_GetAreaLayerColor(UCHAR code) {
  const PL_AREA_DRAW_ENTRY& e = AreaDrawData[plu_GetIndex(code)];
  return e.iArea >= 0 ? PL_asAreaFills[e.iArea].colour : 0;
}

// A slot without a table gives null, so callers must test the result before reading the count or
// the pivots. The pointer leads into the shared table and is not the caller's to free.
const PL_SYMBOL_TABLE* PL_psSymbolTableOfSlot(UCHAR slot) {
  for (const PL_SYMBOL_TABLE& t : PL_asSymbolTables) {
    if (t.ucSlot == slot) return &t;
  }
  return nullptr;
}
