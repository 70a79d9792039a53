// The second half of the dialog drawing library: dialogs confined to one split pane, the alarm
// bar at the top and the notification bar at the bottom of the view area, and the message
// blocks (wrapped text on a filled rectangle at an anchor, in the caller's colours). Conventions
// as in u_dialog.h; X0 = T_INFO_u32XOrigin is where the view area starts right of the readout
// column.
#pragma once

#include "ui/dialog/u_dialog.h"

// The icon of an information box shown in the notification bar.
typedef enum tag_INFO_ICON_TYPE : U32 {
  ICON_NULL = 0,
  ICON_INCOMING_PHONE_CALL = 1,
  ICON_MISSED_PHONE_CALL = 2,
  ICON_NORMAL_MESSAGE = 3,
  ICON_ATTACTMENT_MESSAGE = 4,
} INFO_ICON_TYPE;

// The bars and pane dialogs copy one line at a time into 102 bytes: at most 100 bytes of text.
constexpr U32 U_DIALOG_BAR_LINE_BYTES = 100;
// The message block copies a line into 240 bytes: at most 238 bytes of text.
constexpr U32 U_DIALOG_BLOCK_LINE_BYTES = 238;

// A dialog inside the pane from s32ClipLeft to s32ClipRight (1024 or more: the bitmap's right
// edge); pStatementIcon stands in for a missing text, pLeftIcon and pRightIcon beside the hints.
void U_DIALOG_vDrawLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                          const FONT_DEF* pFont, const char* pLeftString, const char* pRightString,
                                          JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                          BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer,
                                          U32 u32WidthOverride, S32 s32ClipLeft, S32 s32ClipRight,
                                          const ICON* pStatementIcon, const ICON* pLeftIcon, const ICON* pRightIcon);
// Two texts in a pane dialog (no right clip edge, no icons).
void U_DIALOG_vDraw2SentenceLocalDialogWithConfirm(BITMAP* pBitmap, const char* pTitle, const char* pString,
                                                   const char* pString2, const FONT_DEF* pFont,
                                                   const char* pLeftString, const char* pRightString,
                                                   JUSTIFICATION eTextJustification, JUSTIFICATION eBoxJustification,
                                                   BOOLEAN NoOption, BOOLEAN YesOption, BOOLEAN bTrailer,
                                                   U32 u32WidthOverride, S32 s32ClipLeft);
// The amber alarm bar across the top of the view area, below the cursor box when one is shown.
void U_DIALOG_vDrawDialogAlarm(BITMAP* pBitmap, const char* pString);
// The grey notification bar across the bottom of the view area.
void U_DIALOG_vDrawDialogGenericNotification(BITMAP* pBitmap, const char* pString);
// A box with the notification bar's look, as wide as its text (at least
// U_DIALOG_NOTE_BOX_MIN_WIDTH, 30 pixels either side of the widest line) and centred at the
// bottom of the view area (on top of the man-overboard bar while that is drawn): the status
// banner ("Simulation", "Playback Paused", "Recording"), which so leaves the readouts at the
// bottom-left corner and the orientation box at the bottom-right corner of the picture in sight.
struct U_DIALOG_BOX {
  S32 x, y, w, h;  // lower-left corner, width and height
};
constexpr S32 U_DIALOG_NOTE_BOX_MIN_WIDTH = 180;
void U_DIALOG_vDrawNotificationBox(BITMAP* pBitmap, const char* pString);
// The box U_DIALOG_vDrawNotificationBox draws for pString on a bitmap pixels_wide wide (the
// black line on top included).
U_DIALOG_BOX U_DIALOG_tNotificationBox(S32 s32BitmapWidth, const char* pString);
// The notification bar of one line with an icon (ICON_NULL: the plain notification bar).
void U_DIALOG_vDrawDialogGenericNotificationWithIcon(BITMAP* pBitmap, const char* pString, INFO_ICON_TYPE eIcon);
// Wrapped text on a filled rectangle u32BoxWidth wide at the anchor (box justification top,
// bottom or centre; any other is a fatal programming error). Returns the block's height.
U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                 COLOR colorBackground, COLOR colorForeground);
// The message block with two rounded outlines around it.
void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, const POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline);
