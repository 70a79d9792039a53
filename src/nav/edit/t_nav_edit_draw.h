// Drawing and text helpers of the navigation edit dialogs that other parts use as well: the
// drawing and measuring of waypoint, route and track names with the preset waypoint names of
// the Korean and Chinese languages, and the two case-blind comparisons (card paths and layer
// descriptors of the chart task, the fishing-area prediction). The dialog boxes join them later.
#pragma once

#include "base/g_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"
#include "gfx/text/g_truetype.h"

// One preset waypoint name: its text table and the 16-bit code standing for it at the start of
// a name (0xFDD0 to 0xFDED; the end entry has no text and the code 0xFDFF).
typedef struct {
  const char* const* sName;
  U16 u16Id;
} CHINESE_WPT_TYPE;
constexpr U32 NAV_EDIT_PRESET_NAMES = 31;  // 30 presets and the end entry
// Entry u8Index (0 to 30) of the preset table; null beyond it.
const CHINESE_WPT_TYPE* T_NAV_EDIT_sGetChineseWyptType(U8 u8Index);
// The preset's text in the current language at the anchor, or the anchor moved 2 pixels right.
void T_NAV_EDIT_vPutChineseWypt(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                U16 u16WayPointId);
// The width of the preset's text; 2 when the code is no preset.
U32 T_NAV_EDIT_u32GetWidthChineseWypt(const FONT_DEF* pFont, U16 u16WayPointId);

// A waypoint, route or track name at the anchor (moved 3 pixels up), drawn whole or not at all:
// nothing when the anchor lies outside the bitmap's clip box or the name would run past its
// right edge. In the 16-bit languages an 8-bit name is widened into a buffer of this function's
// own; the caller's text is never written.
void T_NAV_EDIT_vRenderWyptRteTrkName(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                      const char* pcName);
// The 14-point name font of the overlays' labels in the current language.
const FONT_DEF* T_NAV_EDIT_pNameFont(void);
// The name's width; in Korean and the two Chinese a leading preset code counts as its text.
U32 T_NAV_EDIT_u32GetWidthWaypointName(const FONT_DEF* pFont, const char* pcName);

// Byte by byte as unsigned values after folding "A" to "Z" into "a" to "z" (no other letters);
// -1, 0 or 1 at the first difference or the common end.
S32 T_NAV_EDIT_s32StrcmpIgnoreCase(const char* s1, const char* s2);
// The same over at most u32Length characters, stopping early at a difference or at the end of
// the first text; the first characters are always compared (a length of 0 acts as 1).
S32 T_NAV_EDIT_s32StrncmpIgnoreCase(const char* s1, const char* s2, U32 u32Length);

// ---- Primitives in colour-table entries (y grows upwards), shared by the dialogs' drawing
void T_NAV_EDIT_vBox(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, U32 u32Width, U32 u32Height);
void T_NAV_EDIT_vFill(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, U32 u32Width, U32 u32Height);
void T_NAV_EDIT_vLine(BITMAP* pBitmap, U32 u32Colour, S32 x0, S32 y0, S32 x1, S32 y1);
void T_NAV_EDIT_vText(BITMAP* pBitmap, U32 u32Colour, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText);
void T_NAV_EDIT_vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y);

// ---- Dialog pieces
// The dialog title box: a 50-pixel box centred in the part of the bitmap right of x 160 (at
// least 456 wide), the title centred in it; 17-point bold, 14-point when the title is wider than
// the bitmap minus 38 pixels. The title box's width for a title w pixels wide on a bitmap.
U32 T_NAV_u32TitleBoxWidth(U32 u32TitleWidth, S32 s32BitmapWidth);
void T_NAV_vDrawTitleBoxString(BITMAP* pBitmap, const char* pcTitle);
void T_NAV_vDrawTitleBox(BITMAP* pBitmap, DB_TEXT_TABLE pTitle, U32 u32Language);
// The tab under a list: a line u32Width long from (x, y) and the footer icon of the directions
// below it; nothing at all without a direction.
void T_NAV_vDrawScrollTab(BITMAP* pBitmap, S32 x, S32 y, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown);
// The small up and down tab at the anchor (61 x 19 pixels).
void T_NAV_vDrawMoreDownTab(BITMAP* pBitmap, POINT* pAnchor, BOOLEAN bUp, BOOLEAN bDown);

// The creation line of an item in the current text width: "Created: TIME " (with its trailing
// blank) and the date, the time's seconds left out when the line and the date together would be
// wider than u32MaxWidth pixels in the font. Both texts are cut to their buffers.
void T_NAV_EDIT_vCreatedTexts(U32 u32DateTime, U32 u32Language, const FONT_DEF* pFont, U32 u32MaxWidth,
                              char* pcLine, U32 u32LineSize, char* pcDate, U32 u32DateSize);
// The information box under the track and route lists and the track edit dialog: the creation
// line at (418, yCreated) with the date right-aligned to end at x 766 (seconds left out beyond
// 348 pixels) and "%d " with the count and pcCountText at (418, yCount); entry 131, bold
// 17-point (the 16-bit font in the 16-bit languages).
void T_NAV_EDIT_vInfoLines(BITMAP* pBitmap, U32 u32DateTime, U32 u32Count, DB_TEXT_TABLE pCountText,
                           U32 u32Language, S32 yCreated, S32 yCount);
