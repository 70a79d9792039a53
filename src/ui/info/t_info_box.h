// Readout drawing: one readout box (background bar, large value with optional small tenths,
// units, title, separator), measuring boxes, and the layout questions of the views: where the
// picture starts right of the readout column (T_INFO_u32XOrigin) and whether the column covers
// a band of rows; also the current language's entry of a text table and plain fills, which the
// readout layers share. Plain functions on the caller's thread (mostly layer draw callbacks).
//
// Positions are lower-left corners on a y-up bitmap; a negative x counts from the right edge
// (x + width) and a negative y from the top (y + height).
#pragma once

#include "core/store/h_database.h"
#include "gfx/text/g_truetype.h"
#include "ui/info/t_info_format.h"

typedef enum tag_INFO_BOX_STYLE : U32 {
  IBS_NONE = 1,
  IBS_GRAY_ROUNDED_BORDER = 2,
  IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND = 3,
  IBS_ALWAYS_BLACK_ROUNDED_BAR = 4,
  IBS_DK_GRAY_ROUNDED_BAR = 5,
  IBS_LT_GRAY_ROUNDED_BAR = 6,
  IBS_WHITE_ROUNDED_BAR = 7,
  IBS_BLACK_BAR = 8,
  IBS_RED_BAR = 9,
  IBS_WHITE_BAR = 10,
  IBS_ALWAYS_WHITE_BAR = 11,
  IBS_SEMITRANSPARENT_TORVA_DARK_GRAY_BAR = 12,
  IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER = 13,
  IBS_TORVA_LIGHT_GRAY_BAR = 14,
  IBS_TORVA_DARK_GRAY_BAR = 15,
  IBS_TORVA_SKERRYMOOR_YELLOW_BAR = 16,
} INFO_BOX_STYLE;

typedef enum tag_INFO_JUSTIFICATION : U32 {
  INSTRUMENTATION_JUSTIFY_LEFT = 1,
  INSTRUMENTATION_JUSTIFY_CENTER = 2,
  INSTRUMENTATION_JUSTIFY_RIGHT = 3,
  INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK = 4,
  CHARTPLOTTER_JUSTIFY_RIGHT = 5,
  JUSTIFY_LEFT = 6,
  JUSTIFY_CENTER = 7,
  JUSTIFY_RIGHT = 8,
  JUSTIFY_LEFT_INDENTED = 9,
} INFO_JUSTIFICATION;

// One readout box at (x, y); its width, 0 (nothing drawn) when the item does not exist.
S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                              FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                              const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat, INFO_BOX_STYLE eBoxStyle,
                              INFO_JUSTIFICATION eJustification, U32 nLang);
// The same with the tenths in the value font and the "SFMT" setting.
S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 nMinWidth, S32 nHeight, S32 nXPosition, S32 nYPosition, FOURCHARID fcid,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eBoxStyle,
                        INFO_JUSTIFICATION eJustification, U32 nLang);
// The width a box would need: value + units, + 13 for the two rounded-border styles, + 1 for the
// others, at least nMinWidth; 0 when the item does not exist.
S32 T_INFO_nMeasureDigitsInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eForceFormat,
                                 INFO_BOX_STYLE eBoxStyle, U32 nLang);
S32 T_INFO_nMeasureInfoBox(S32 nMinWidth, FOURCHARID fcid, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eBoxStyle, U32 nLang);

// A readout background of nBoxWidth x nHeight; above row 0 it starts one row lower and is two
// rows taller.
void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 nBoxWidth, S32 nHeight, S32 nXPosition, S32 nYPosition,
                         INFO_BOX_STYLE eBoxStyle);
// The title of the readout of instrument item fcid, 5 pixels above *ppt (which it may move).
void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT* ppt, FOURCHARID fcid, const FONT_DEF* pUnitsFont, U32 nLang);
// The nLang entry of a text table at (x, y) in colour entry 35; 5 pixels higher; ending at x in
// entry 131 (not left of 0).
void T_INFO_vDrawText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString,
                      const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawInfoTitleText(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString,
                               const FONT_DEF* pFont, U32 nLang);
void T_INFO_vDrawTextRight(BITMAP* pBitmap, S32 nXPosition, S32 nYPosition, DB_TEXT_TABLE pString,
                           const FONT_DEF* pFont, U32 nLang);

// The current language as an index of the text tables (0 when outside them), and a table's
// entry for it (the first entry when that one is missing).
U32 T_INFO_u32Language(void);
const char* T_INFO_pcText(DB_TEXT_TABLE pTable);
// A filled w x h rectangle in colour entry `entry` at (x, y); nothing when w or h is not positive.
void T_INFO_vFill(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h);

// The left edge of a view's picture: 160 while the readout column is shown, else 0.
U32 T_INFO_u32XOrigin(void);
// 162 when a readout box of the column (box k occupies rows 498 - 100k to 602 - 100k) lies in
// the band of rows nMinY to nMaxY and its slot shows something, else 0.
S32 T_INFO_nBoxWidth_Common(S32 nMinY, S32 nMaxY, const FOURCHARID* fcidSelection);
S32 T_INFO_nBoxWidth_SonarView(S32 nMinY, S32 nMaxY);
S32 T_INFO_nBoxWidth_TrackChartView(S32 nMinY, S32 nMaxY);
// The 360-degree sweep view, or its pane of a combination view.
BOOLEAN T_INFO_bIsMssView(void);
BOOLEAN T_INFO_bIsMssSplit(void);
