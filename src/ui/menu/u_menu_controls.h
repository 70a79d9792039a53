// The menu controls: the small drawing library that paints the control on the right of a menu
// row (action arrow, drop-down action list, check mark, selector, slider and progress bar,
// numeric entry box, sub-menu pop-out list, press-and-hold control, combo box), four
// line-drawn triangles and the number formatter of slider values. Every function draws into
// the caller's BITMAP (y up, anchor = lower-left corner of the control's area), reads the
// parameter records only and keeps no state, so any thread may call it.
//
// Colours are entries of the current colour table, fonts the compiled-in faces (replaced by
// the 16-bit face of the same size in the 16-bit languages), texts the current language's
// entry of their table.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/text/g_truetype.h"
#include "base/g_types.h"
#include "ui/menu/u_menu.h"

// Colour-table entries of the menus.
constexpr U32 MENU_CLR_FRAME = 32;          // outer outlines, list frame
constexpr U32 MENU_CLR_DIMMED = 34;         // title of an unavailable data source
constexpr U32 MENU_CLR_TEXT = 35;           // titles, headers, control texts
constexpr U32 MENU_CLR_LIST_SELECTED = 64;  // highlighted row of a pop-out list
constexpr U32 MENU_CLR_LIST_ROW = 65;       // other rows of a pop-out list
constexpr U32 MENU_CLR_ENTRY_FILL = 66;     // numeric entry box
constexpr U32 MENU_CLR_OUTLINE = 67;        // control outlines and drawn arrows
constexpr U32 MENU_CLR_ENTRY_TEXT = 68;     // entry and pop-out list texts
constexpr U32 MENU_CLR_SEPARATOR = 236;     // separators, tab outlines
constexpr U32 MENU_CLR_BODY = 237;          // menu body, list background, active row
constexpr U32 MENU_CLR_TAB = 238;           // inactive tabs, header fill
constexpr U32 MENU_CLR_SHADOW = 239;        // shadow lines, last separator, disabled text
constexpr U32 MENU_CLR_AMBER = 241;         // value texts, focus frames

// The colour of a table entry now.
COLOR U_MENU_Color(U32 u32Entry);

// The menu face of a nominal size: bold or regular, or the 16-bit face of that size while a
// 16-bit language is active.
const FONT_DEF* U_MENU_pFont(U32 u32Size, BOOLEAN bBold);

// Drawing steps shared by the menu layers, colours given as table entries (the line as a
// colour). Nothing is drawn for a missing icon or text, nor for a box without area; a missing
// icon or text measures 0.
S32 U_MENU_s32IconWidth(const ICON* pIcon);
S32 U_MENU_s32IconHeight(const ICON* pIcon);
S32 U_MENU_s32TextWidth(const FONT_DEF* pFont, const char* pText);
void U_MENU_vPutIcon(BITMAP* pBitmap, const ICON* pIcon, S32 x, S32 y);
void U_MENU_vOutline(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h);
void U_MENU_vFill(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, S32 w, S32 h);
void U_MENU_vLine(BITMAP* pBitmap, COLOR color, S32 x0, S32 y0, S32 x1, S32 y1);
void U_MENU_vText(BITMAP* pBitmap, U32 u32Entry, S32 x, S32 y, const FONT_DEF* pFont, const char* pText);

// The text of a table in the current language. When that entry is missing, the English entry
// is copied into pBuffer (u32BufferBytes, at most half of it in the 16-bit languages) and
// widened there for the 16-bit languages. NULL for no table or no text at all.
const char* U_MENU_pcText(DB_TEXT_TABLE table, char* pBuffer, U32 u32BufferBytes);

// A choice of an action list whose table is this one shows the circle icon beside its text.
extern const char* const Circle[];

// The controls. dbValue is read as the data format given: DF_FLOAT a float, DF_UNSIGNED32 an
// unsigned, anything else a signed 32-bit integer.
void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlActionList(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                   const M_ACTION_LIST_PARAMETERS* parameters, U32 u32menuWidth,
                                   U32 u32actionListHeight);
void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth,
                                  U32 u32subMenuHeight);
void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth,
                                 U32 u32subMenuHeight);
void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, POINT anchor, U8 u8CurSel,
                                     const M_SELECTION_BOX_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor);
void U_MENU_vDrawControlSlider(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                               const M_SLIDER_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32sliderWidth,
                               U32 u32sliderHeight);
void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                    const M_PROGRESS_BAR_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                    U32 u32barWidth, U32 u32barHeight);
void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                     const M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight);
void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, const M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight);
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           const M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight);
void U_MENU_vDrawLeftRightAction(BITMAP* pBitmap, POINT anchor, const M_LEFT_RIGHT_ACTION_PARAMETERS* parameters,
                                 U32 u32controlWidth, U32 u32controlHeight, BOOLEAN bContinuousPress,
                                 U32 u32LastKeyPressed);
void U_MENU_vDrawControlComboBox(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                 const M_COMBO_BOX_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32BoxWidth,
                                 U32 u32BoxHeight, BOOLEAN bActive, U32 u32LastKey, BOOLEAN bDisabled);

// Filled triangles of one-pixel lines. An even size loses one pixel (s = 2m + 1): the base is
// s pixels long from the anchor (upwards for left and right, rightwards for up and down), then
// m lines follow, each one pixel further in the pointing direction and one pixel shorter at
// both ends.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, POINT anchor, U32 u32height, COLOR color);
void U_MENU_vDrawArrowRight(BITMAP* pBitmap, POINT anchor, U32 u32height, COLOR color);
void U_MENU_vDrawArrowUp(BITMAP* pBitmap, POINT anchor, U32 u32arrowWidth, COLOR color);
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, POINT anchor, U32 u32arrowWidth, COLOR color);

// Formats a value with 0, 1 or 2 decimals for those precisions and 3 for any other into
// pOut (u32OutBytes, terminated), widened for the 16-bit languages (then at most half of the
// buffer holds the narrow text before widening).
void U_MENU_vPrecisionFormat(char* pOut, U32 u32OutBytes, float fValue, U8 u8precision);
