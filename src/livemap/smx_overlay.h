// The live chart's overlay records that a chart pane keeps: the depth overlay over its
// 1600 x 1600 colour-index raster with its depth labels, and the bottom-type overlay over its
// 1024 x 1024 raster. The renderer (u_mapgenerator_render.h) fills them; the pane draws them.
#pragma once

#include "base/types.h"

// One colour: red, green, blue and the opacity byte (255 opaque), or the 32-bit word.
union Union_CLR {
  struct {
    U8 r, g, b, a;
  } cColor;
  U32 u32Color;
};
static_assert(sizeof(Union_CLR) == 4);

constexpr S32 SMX_RASTER_SIZE = 1600;      // the depth raster's side, pixels
constexpr S32 SMX_LABEL_CELLS = 26;        // label cells per axis
constexpr S32 SMX_COLOR_ENTRIES = 32;      // entries of a colour table
constexpr S32 BT_RASTER_SIZE = 1024;       // the bottom-type raster's side, grid cells
constexpr U32 SMX_PALETTE_END = 0xFEFEFEFEu;  // end marker of a palette

// One depth label: a cell of 31 x 31 grid cells and the label found in it.
struct SMX_DEPTH_LABEL {
  BOOLEAN bIsValid;
  BOOLEAN bNeedUpdate;
  BOOLEAN bConvertedIntoMM;  // the drawer's conversion; cleared on invalidation
  int s32StartX, s32StartY, s32EndX, s32EndY;  // the cell, grid coordinates, ends included
  int s32LabelX, s32LabelY;                    // grid cell of the label
  int s32LabelX10, s32LabelY10;                // label position, tenths of a grid cell
  double dLabelLat, dLabelLong;                // degrees
  int s32LabelLatMM, s32LabelLongMM;           // Mercator metres, the drawer's
  double dDepth;                               // metres, water-level offset applied
  double dRotation;                            // text direction, degrees -90..90
};

struct SMX_LABELS {
  BOOLEAN bValid;         // the set may be drawn
  U32 u32SequencyNoLast;  // grid sequence at the last label pass; 0xFFFFFFFF after a full invalidation
  SMX_DEPTH_LABEL eDepthLabels[SMX_LABEL_CELLS][SMX_LABEL_CELLS];  // [i along x][j along y, north to south]
};

// The depth overlay of one pane. Depths are counts of 12.5 mm (metres x 80), -1 no value.
struct SMX_OVERLAY {
  char* ps32SoundmeshBuffer;  // colour indices, byte (1599 - row) x 1600 + column, row 0 north
  double dScale;              // grid cells per screen pixel
  double dLastScale;
  U32 u32SequencyNoLast;
  double m_dRangeMin, m_dRangeMinInUse;
  double m_dRangeMax, m_dRangeMaxInUse;
  S32 m_s32RangeMin, m_s32RangeMax;
  double m_dContourSpacing, m_dContourSpacingInUse;
  double m_dWaterLevelOffset, m_dWaterLevelOffsetInUse;
  double m_dTransparency, m_dTransparencyInUse;
  double dScale2;  // grid cells per screen pixel for the window
  double dLastScale2;
  double dOverlayCenterLat, dOverlayCenterLong;
  double dChartCenterLat, dChartCenterLong;
  double dLatMin, dLongMin, dLatMax, dLongMax;
  S32 s32ScreenW, s32ScreenH;
  double dChartRot;  // radians
  double dIGrid2BaseX, dIGrid2BaseY;
  double dScrCenterPixX, dScrCenterPixY;
  S32 s32FrameMinX, s32FrameMaxX, s32FrameMinY, s32FrameMaxY;
  int m_bContours, m_bContoursInUse;
  int m_s32ContourLineColor, m_s32ContourLineColorInUse;
  int m_bWaterLevelOffsetOn, m_bWaterLevelOffsetOnInUse;
  int m_bHighlightDepth, m_bHighlightDepthInUse;
  int m_s32HighlightColor, m_s32HighlightColorInUse;
  int m_bShallowWaterHighlight, m_bShallowWaterHighlightInUse;
  int m_s32ShallowWaterColor, m_s32ShallowWaterColorInUse;
  int m_s32SMXColorPalette, m_s32SMXColorPaletteInUse;
  int m_s32SMXDepthShadingOn, m_s32SMXDepthShadingOnInUse;
  U32 u32CurrentDepthUnit;  // U_METRES 10, U_FEET 11, U_FATHOMS 12
  double m_dHighlightDepthMin, m_dHighlightDepthMinInUse;
  double m_dHighlightDepthMax, m_dHighlightDepthMaxInUse;
  S32 m_s32HighlightDepthMin, m_s32HighlightDepthMax;
  double m_dShallowWaterHighlightMax, m_dShallowWaterHighlightMaxInUse;
  S32 m_s32ShallowWaterHighlightMax;
  S16 s16DepthAfterResampleV2[SMX_RASTER_SIZE * SMX_RASTER_SIZE];  // row x 1600 + column, row 0 north
  SMX_LABELS MapLabels;
  Union_CLR m_SoundmeshColor[SMX_COLOR_ENTRIES];
  int s32SoundmeshActiveColorNumber;
  int s32SoundmeshTransparentColorIndex;
  int s32SoundmeshHighlightColorIndex;
  int s32SoundmeshContourColorIndex;
  int s32SoundmeshHazardColorIndex;
  int s32SoundmeshInvalidColorIndex;
  U16 u16SoundmeshTransparency;  // the opacity byte, 256 above 248
};

// The bottom-type overlay of one pane. Values are the bottom-type value x 10, -1 no value.
struct BT_OVERLAY {
  char* ps32BtBuffer;  // codes, byte (1023 - y) x 1024 + x holds grid cell [x][y]
  double dScale;
  double dLastScale;
  U32 u32SequencyNoLast;
  int s32BtType;  // 1 hardness, 2 vegetation
  int s32BtTypeInUse;
  double m_dBTBHTransparency, m_dBTBHTransparencyInUse;
  int m_s32BTBHMinRange, m_s32BTBHMinRangeInUse;
  int m_s32BTBHMaxRange, m_s32BTBHMaxRangeInUse;
  int m_s32BTBHColorPalette, m_s32BTBHColorPaletteInUse;
  double m_dBTVegTransparency, m_dBTVegTransparencyInUse;
  int m_s32BTVegMinRange, m_s32BTVegMinRangeInUse;
  int m_s32BTVegMaxRange, m_s32BTVegMaxRangeInUse;
  int m_s32BTVegColorPalette, m_s32BTVegColorPaletteInUse;
  Union_CLR BTColor[SMX_COLOR_ENTRIES];  // premultiplied by the opacity
  S32 s32BTActiveColorNumber;
  S32 s32BTTransparentColorIndex;
  U16 u16BTTransparency;
  double dLatMin, dLatMax, dLongMin, dLongMax;
  double dScrCenterPixX, dScrCenterPixY, dPixRelScale;
  int m_s32RangeMin, m_s32RangeMax;
  int m_s32RangeMin0;
  int m_s32RangeMaxTop;
  BOOLEAN bValidBT;
};
