// The dialog drawing library: stateless functions that draw the framed dialog boxes of the
// whole program into the BITMAP a layer draw callback is given (view task's thread). A dialog
// is a bevelled amber frame with an optional title bar and trailer bar, word-wrapped white text
// in a dark message area and, for a question, the answer hints in the two bottom corners (an
// arrow pointing left with the left label answers cursor left, the right one cursor right).
//
// Coordinates: origin at the bottom-left of the 1024 x 600 screen, y up; every position is a
// lower-left corner. Colours are entries of the current colour table. Texts are screen strings:
// 8-bit in the fonts' code page, or 16-bit big-endian in the 16-bit languages.
//
// This header holds the word wrap, the frame and the dialogs on the generic layout; the pane
// dialogs, the notification and alarm bars and the message blocks (u_dialog_bars.h) are
// declared at its end, so one include gives the whole library.
#pragma once

#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/text/g_truetype.h"

// One word-wrapped line: a view into the caller's text (nothing is copied).
typedef struct tag_LINEOFTEXT {
  const char* pcStartOfText;   // first byte of the line in the caller's text
  U8 u8NumberOfCharsInLine;    // bytes of the line (2 per character in 16-bit text)
  U16 u16WidthOfLine;          // pixels
  BOOLEAN bIndent;             // continues a paragraph: drawn indented
} LINEOFTEXT;

// Placement of the text in a box, and of the box on the screen.
typedef enum tag_JUSTIFICATION : U32 {
  JUSTIFICATION_NOT_USED = 0,
  JUSTIFICATION_LEFT = 1,
  JUSTIFICATION_RIGHT = 2,
  JUSTIFICATION_CENTER = 3,       // box: centred vertically, horizontally right of the readout column
  JUSTIFICATION_TOP = 4,          // box at the top of the bitmap
  JUSTIFICATION_BOTTOM = 5,       // box at the bottom of the bitmap
  JUSTIFICATION_SCREEN_CENTER = 6,  // box centred on the whole bitmap
  JUSTIFICATION_BT_SCAN_SPECIAL = 7,  // box 40 pixels below the top
} JUSTIFICATION;

// The word wrap fills at most this many lines.
constexpr U32 U_DIALOG_MAX_LINES = 20;
// A wrapped line is copied into a buffer of 204 bytes for drawing: at most 202 bytes of text.
constexpr U32 U_DIALOG_MAX_LINE_BYTES = 202;
// A language-26 text is narrowed into 512 bytes for wrapping: at most 511 characters.
constexpr U32 U_DIALOG_MAX_WIDE_ENGLISH_CHARS = 511;

// Wraps pChar into at most 20 lines of at most u16WidthInPixels pixels (by words in the 8-bit
// languages and in 16-bit English, character by character in languages 22-25; the written
// escape backslash-n ends a line). Lines after the first get bIndent = bLeftJustifyIndent.
// Returns the number of lines.
U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels, BOOLEAN bLeftJustifyIndent);
// Width in pixels of the widest blank-separated word of an 8-bit text (0 for none).
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont);

// The frame of a box nBoxWidth x nBoxHeight at *pptAnchor whose message area is
// nMessageHeight high: bevelled amber border, optional title bar (sTemp, white) and trailer.
void U_DIALOG_vDrawBorderAndTitle(BITMAP* pBitmap, const POINT* pptAnchor, const char* sTemp,
                                  JUSTIFICATION eTitleJustification, S32 nBoxWidth, S32 nBoxHeight,
                                  S32 nMessageHeight, BOOLEAN bTrailer);

// The dialog of the message boxes and of most questions: width from the text (w + 94 up to a
// 481-pixel text without title, else 420 wrapped at 326).
void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString, const FONT_DEF* pFont,
                                     const char* pLeftString, const char* pRightString,
                                     JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                     BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer, U32 u32WidthOverride);
// A plain framed text without title or choices (the icons are not drawn).
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, const ICON* pLeftHandIcon,
                          const ICON* pRightHandIcon, JUSTIFICATION TextJustification,
                          JUSTIFICATION BoxJustification);
// Two texts wrapped one after the other in a 420-pixel box.
void U_DIALOG_vDraw2SentenceDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                              const char* pString2, const FONT_DEF* pFont, const char* pLeftString,
                                              const char* pRightString, JUSTIFICATION eTextJustification,
                                              JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption);
// Two instructions beside an icon in a box of the given width and message height.
void U_DIALOG_vDrawTwoInstructionDialogWithIconAndConfirm(BITMAP* pBitmap, const char* pTitle, const ICON* pIcon,
                                                          const char* pString1, const char* pString2,
                                                          const FONT_DEF* pFont, const char* pLeftString,
                                                          const char* pRightString, JUSTIFICATION eTextJustification,
                                                          JUSTIFICATION eBoxJustification, BOOLEAN NoOption,
                                                          BOOLEAN YesOption, U32 u32Width, U32 u32Height);
// A page of a message reader: u8TotalLine (at most 6) already wrapped lines, "Close" on the
// left, "(n) More" on the right when u32TotalMsgs is 2 or more, the message icon at the top
// left and, for u32UpDownArrow 1-3, the scroll footer.
void U_DIALOG_vDrawTextMsgPopup(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLineText, U8 u8TotalLine,
                                const FONT_DEF* pFont, U32 u32UpDownArrow, U32 u32TotalMsgs, U8 u8Attachment);
// u32NumberOfInputLines texts wrapped into one box, with an optional image below them.
void U_DIALOG_vDrawDialogWithFixedImage(BITMAP* pBitmap, const char* pTitle, const char* const* pString,
                                        U32 u32NumberOfInputLines, const FONT_DEF* pFont, const char* pLeftString,
                                        const char* pRightString, JUSTIFICATION eTextJustification,
                                        JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                        BOOLEAN bTrailer, U32 u32WidthOverride, const ICON* pIcon);

// The generic layouts the dialogs above are built on.
void U_DIALOG_vDrawGenericDialog(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLinesOfTextArray,
                                 U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftString,
                                 const char* pRightString, JUSTIFICATION eTextJustification,
                                 JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                 U16 u16NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                 U32 u32ExtraLeftMargin, U32 u32HeightOverride);
void U_DIALOG_vDrawGenericDialogWithImage(BITMAP* pBitmap, const char* pTitle, const LINEOFTEXT* pLinesOfTextArray,
                                          U32 u32MessageBoxWidth, const FONT_DEF* pFont, const char* pLeftString,
                                          const char* pRightString, JUSTIFICATION eTextJustification,
                                          JUSTIFICATION eBoxJustification, BOOLEAN NoOption, BOOLEAN YesOption,
                                          U16 u16NumberOfLines, BOOLEAN bTrailer, U32 u32WidthOverride,
                                          U32 u32ExtraLeftMargin, U32 u32HeightOverride, const ICON* pIcon);

// The pop-up record: while set, the generic layouts store the lower-left corner and the height
// of the box they draw, so that the caller can draw further things relative to it. Meant for
// the view task's thread, which draws every dialog.
void U_DIALOG_vSetPopupBox(BOOLEAN bIsPopupBox);
// The stored corner and height; FALSE while no box was stored since the record was set.
BOOLEAN U_DIALOG_bGetPopupBox(POINT* pptCorner, U32* pu32Height);

#include "ui/dialog/u_dialog_bars.h"
