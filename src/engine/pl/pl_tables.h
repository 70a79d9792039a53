// The presentation library's constant tables: per layer index the area style with its outline
// and fill, the line style and the default point symbol; and the symbol bitmap and fill
// pattern tables with their slots, sizes and pivots (the artwork is generated at build time
// by tools/chartsymgen from assets/chart_symbols and assets/chart_patterns).
#pragma once

#include <array>

#include "engine/pl/pl_frame.h"

constexpr SINT PL_LAYER_INDEXES = 64;

// Area styles.
constexpr SINT PL_AREA_NOTHING = 1;
constexpr SINT PL_AREA_FILL_AND_OUTLINE = 2;
constexpr SINT PL_AREA_OUTLINE = 3;
constexpr SINT PL_AREA_FILL = 4;

typedef struct pl_area_draw_entry_tag {
  SINT iStyle;
  SINT iBorder;   // index into PL_asAreaBorders, -1 none
  SINT iArea;     // index into PL_asAreaFills, -1 none
} PL_AREA_DRAW_ENTRY;

typedef struct pl_border_entry_tag {
  WL_COLOR colour;
  UCHAR ucLineType;
  UCHAR ucPixelSize;
} PL_BORDER_ENTRY;

typedef struct pl_fill_entry_tag {
  WL_COLOR colour;
  PTTRNTYPE ucSlot;
  PTTRNTABLENDX ucPattern;
} PL_FILL_ENTRY;

typedef struct pl_line_draw_entry_tag {
  WL_COLOR colour;
  UCHAR ucLineType;   // 8: the layer is not drawn as lines
  SINT iPixelSize;
} PL_LINE_DRAW_ENTRY;

typedef struct pl_point_draw_entry_tag {
  SINT iDraw;        // 1: the layer has a default symbol
  UCHAR ucSymbol;    // in slot 55 (50 with old eyes)
} PL_POINT_DRAW_ENTRY;

// By layer index (code >> 2).
extern const std::array<PL_AREA_DRAW_ENTRY, PL_LAYER_INDEXES> AreaDrawData;
extern const PL_BORDER_ENTRY PL_asAreaBorders[];
extern const PL_FILL_ENTRY PL_asAreaFills[];
extern const std::array<PL_LINE_DRAW_ENTRY, PL_LAYER_INDEXES> LineDrawData;
extern const std::array<PL_POINT_DRAW_ENTRY, PL_LAYER_INDEXES> PointDrawData;

// The fill colour of a layer's area entry (the land colour for 62); 0 for a layer without one.
WL_COLOR plt_GetAreaLayerColor(UCHAR code);

// Symbol bitmap tables: 4 bits per pixel, the even pixel in the high nibble, rows padded to
// 4 bytes and stored bottom row first; colour 7 transparent. One pivot per symbol (x from the
// left, y from the top row) is placed on the object's position.
typedef struct pl_symbol_table_tag {
  UCHAR ucSlot;
  const char* pszName;
  SINT iWidth;
  SINT iHeight;
  UINT32 ulBytes;   // per symbol
  SINT iCount;
  const UCHAR* pucData;
  const PIXELPOS* psPivots;
} PL_SYMBOL_TABLE;

// Fill patterns: one bit per pixel, the leftmost in bit 0, rows of (width + 7) / 8 bytes, top
// row first.
typedef struct pl_pattern_table_tag {
  UCHAR ucSlot;
  const char* pszName;
  SINT iWidth;
  SINT iHeight;
  UINT32 ulBytes;   // per pattern
  SINT iCount;
  const UCHAR* pucData;
} PL_PATTERN_TABLE;

constexpr SINT PL_SYMBOL_TABLE_COUNT = 18;
constexpr SINT PL_PATTERN_TABLE_COUNT = 5;
// In the order of installation.
extern const PL_SYMBOL_TABLE PL_asSymbolTables[PL_SYMBOL_TABLE_COUNT];
extern const PL_PATTERN_TABLE PL_asPatternTables[PL_PATTERN_TABLE_COUNT];
// The table of a bitmap slot, null when none is installed there.
const PL_SYMBOL_TABLE* PL_psSymbolTableOfSlot(UCHAR slot);

// The pivots of slot 55 in use: chart drawing or chart-object information.
extern const PIXELPOS* Pivot_Table_Point;
extern const PIXELPOS* const Pivot_Table_Point_PLTK;
extern const PIXELPOS* const Pivot_Table_Point_ObjInfo;
extern const PIXELPOS* OE_Pivot_Table_Point;
