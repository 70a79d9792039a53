// Label drawing of the vector base map: a line clipper that decides whether a label's line
// reaches into the bitmap, a label rotated along a line, and a label at a point with
// justification, background and outline. Bitmap pixels, y up; 8-bit label texts.
#pragma once

#include "chart/task/t_chart_types.h"
#include "base/types.h"
#include "gfx/text/g_truetype.h"
#include "vectortile/wex_library.h"

// The font of a text style for one render and its line height in pixels.
typedef struct ravick_tarvel_text_style_tag {
  const FONT_DEF* font;
  int s32FontHeight;
} RavickTarvelTextStyle;

// Characters of a label text kept for drawing (the 16-bit copy holds twice as many bytes and
// the 16-bit terminator).
constexpr U32 U_CHART_LABEL_CHARS = 99;

// Clips the segment in place to 0..s32MaxBoundaryX x 0..s32MaxBoundaryY (both inclusive) with
// at most two clipping steps: 0 when it stays (possibly shortened; a segment that would need
// more steps may keep an end outside), 1 when it lies wholly outside (points untouched).
S32 s32ClipLine(S32* pStartX, S32* pStartY, S32* pEndX, S32* pEndY, S32 s32MaxBoundaryX, S32 s32MaxBoundaryY);

// Draws pText rotated along the segment, never upside down, at the segment's middle moved
// sideways by the style's verticalOffset; nothing when the segment misses the bitmap. With
// upperCase set the caller's text is changed to upper case in place.
void vDrawTextFollowLine(int startX, int startY, int endX, int endY, BITMAP* pBitmap, char* pText,
                         RavickTextStyle eTextStyle, RavickTarvelTextStyle eFontStyle);
// Draws pText at the point of the view's bitmap (nothing when the point lies outside it), by
// the style's justification, offsets, background and outline. With upperCase set the caller's
// text is changed to upper case in place.
void vDrawTextAtPoint(int startX, int startY, NAV_VIEW_INFO* pNVI, char* pText, RavickTextStyle eTextStyle,
                      RavickTarvelTextStyle eFontStyle);

// The label helpers the base-map placement shares with the drawers.
// Upper case in place, byte by byte.
void U_CHART_LABELS_vUpperCase(char* pText);
// The label text as it is drawn: at most U_CHART_LABEL_CHARS characters, widened in a 16-bit
// language (pcOut holds 2 x U_CHART_LABEL_CHARS + 2 bytes); its width in the font.
U32 U_CHART_LABELS_u32Prepare(const char* pText, const FONT_DEF* pFont, char* pcOut);
// The angle in degrees of a segment, brought into -90 <= angle < 90.
double U_CHART_LABELS_dReadableAngle(S32 x0, S32 y0, S32 x1, S32 y1);
// The middle of the segment (integer halves) moved by nOffset pixels along angle + 90 degrees.
POINT U_CHART_LABELS_ptLabelCentre(S32 x0, S32 y0, S32 x1, S32 y1, double dAngle, int nOffset);
