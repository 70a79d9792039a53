// The name editor shared by the waypoint and route edit dialogs: a name held as 16-bit big-endian
// text in a fixed field (in every language), its characters stepped through the language's
// alphabet, widened from and narrowed back to the form the store keeps, and drawn character by
// character with the cursor's box while it is edited. Positions are byte offsets (2 a character).
#pragma once

#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/text/g_truetype.h"

// The character at pos of a 16-bit name field of u32Size bytes (0 outside it).
U16 T_NAV_EDIT_u16NameAt(const char* pName, U32 u32Size, S32 pos);
// Writes character c at pos; nothing outside the field's characters before its last slot.
void T_NAV_EDIT_vNamePut(char* pName, U32 u32Size, S32 pos, U16 c);
// Ends the name at pos: zero from there to the field's end.
void T_NAV_EDIT_vNameEnd(char* pName, U32 u32Size, S32 pos);
// Removes trailing blanks (0x0020, 0x3000) at and before the last character up to s32Last: the
// name ends after its last other character (a name of blanks only becomes empty).
void T_NAV_EDIT_vTrimName(char* pName, U32 u32Size, S32 s32Last);
// The 16-bit working name from a stored field of u32Size bytes (both fields that size): 16-bit
// text as it is, 8-bit text widened (its bytes as Latin-1 code points); at most the characters up
// to s32Last, zero after the end.
void T_NAV_EDIT_vWideName(char* pWide, const char* pStored, U32 u32Size, BOOLEAN bWide, S32 s32Last);
// The stored form of a working name: 16-bit text up to its end, or narrowed (a character above
// 0xFF as "?"); zero after the end.
void T_NAV_EDIT_vStoredName(char* pStored, const char* pWide, U32 u32Size, BOOLEAN bWide);
// The character after (bUp) or before c in the alphabet of language u32Lang: in Korean and the
// two Chinese the first character (bFirst) runs through the preset name codes; the other 16-bit
// languages step their 16-bit alphabet; the 8-bit languages step their 8-bit alphabet, its bytes
// read as Latin-1 code points (a character outside it gives the first or the last).
U16 T_NAV_EDIT_u16StepNameChar(U32 u32Lang, U16 c, bool bUp, bool bFirst);

// A text of u32Size bytes (8-bit, or 16-bit with bWide) drawn character by character from (x,
// line) in entry 131; the character at byte offset s32Cursor stands in a 29-pixel box (glyph
// width + 5, entry 130) 3 pixels lower, is drawn 3 pixels further right and takes 6 more pixels.
void T_NAV_EDIT_vDrawEditedText(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 line, const char* pText,
                                U32 u32Size, bool bWide, S32 s32Cursor);
// A 16-bit working name drawn so in the current language's width. On international models the
// first character is special: in Korean and the two Chinese it is drawn as its preset's text;
// elsewhere a first character from 0xFD00 is not drawn and a cursor on it moves to the second.
void T_NAV_EDIT_vDrawEditedName(BITMAP* pBitmap, const FONT_DEF* pFont, S32 x, S32 line, const char* pName,
                                U32 u32Size, S32 s32Cursor, bool bInternational);
