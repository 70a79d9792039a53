// Helpers the two halves of the dialog library share (not for other modules).
#pragma once

#include "ui/dialog/u_dialog.h"

// TRUE while texts are 16-bit.
bool U_DIALOG_bWide(void);
// A missing or empty text (in the current text form).
bool U_DIALOG_bIsEmpty(const char* pText);
// A filled box of colour-table entry `entry`; nothing for an empty size.
void U_DIALOG_vFill(BITMAP* pBitmap, U32 entry, S32 x, S32 y, S32 w, S32 h);
// A horizontal or vertical line between two points, both ends included.
void U_DIALOG_vLine(BITMAP* pBitmap, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1);
void U_DIALOG_vIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y);
U32 U_DIALOG_u32TextWidth(const FONT_DEF* pFont, const char* pText);
void U_DIALOG_vText(BITMAP* pBitmap, COLOR color, S32 x, S32 y, const FONT_DEF* pFont, const char* pText);
// Copies a line (after three blanks when bIndent) into a buffer of u32BufferBytes, cut to whole
// characters so that the 16-bit zero fits; the bytes of the line copied.
U32 U_DIALOG_u32CopyLine(char* pBuffer, U32 u32BufferBytes, const LINEOFTEXT& line, BOOLEAN bIndent);
// Wraps pText at u32Width behind the u16Have lines already there (at most 20 in all).
U16 U_DIALOG_u16Append(LINEOFTEXT* pLines, U16 u16Have, const char* pText, const FONT_DEF* pFont, U32 u32Width,
                       BOOLEAN bIndent);
// The answer hints of a box at (x, y) of width W.
void U_DIALOG_vDrawHints(BITMAP* pBitmap, S32 x, S32 y, S32 W, const char* pLeftString, const char* pRightString,
                         BOOLEAN NoOption, BOOLEAN YesOption);
// The x of a line of the given width between the margins 47 and R of a box at x.
S32 U_DIALOG_s32LineX(JUSTIFICATION eText, S32 x, S32 R, S32 width, S32 extraLeft);
// Draws one line through a copy buffer of u32BufferBytes (a cut line is placed by what is drawn).
void U_DIALOG_vDrawLine(BITMAP* pBitmap, const LINEOFTEXT& line, const FONT_DEF* pFont, COLOR color,
                        JUSTIFICATION eText, S32 x, S32 y, S32 R, S32 extraLeft, U32 u32BufferBytes, BOOLEAN bIndent);
// The y of a box of height B by box justification on the bitmap.
S32 U_DIALOG_s32BoxY(const BITMAP* pBitmap, JUSTIFICATION eBox, S32 B);
