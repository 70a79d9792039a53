// The chart information window: the modal "Chart Info" box shown over every view while the user
// looks at what lies at the cursor. One drawing layer (NAV_INFO_LAYER) and the keys of the
// navigation task while it is open; a list of up to 286 lines, each an optional left label and
// a value, wrapped to the box. Guarded by RES_NAV_INFO: the chart-info task adds lines, the
// navigation task opens, closes and scrolls, the view task draws.
#pragma once

#include "board/navmath/u_nav_position.h"
#include "core/store/h_database.h"
#include "base/types.h"
#include "gfx/image/g_image_types.h"
#include "gfx/view/u_view.h"
#include "ui/keys/u_keyboard.h"

constexpr U32 NAV_INFO_MAX_LINES = 286;
constexpr U32 NAV_INFO_VISIBLE_LINES = 6;
constexpr U32 NAV_INFO_LINE_HEIGHT = 27;
constexpr U32 NAV_INFO_BLOCK_BYTES = 90;  // a copied label or unwrapped value
constexpr U32 NAV_INFO_BLOCK_TEXT = 86;   // text bytes in such a block (then a 16-bit end)
constexpr U32 NAV_INFO_GRAPH_WIDTH = 460;
constexpr U32 NAV_INFO_GRAPH_HEIGHT = 180;

// Opens the window: the vector window when the chart source is the vector base map and no AIS
// target is within 10 nautical miles of the cursor, else the text window. bIsPhoto opens the
// text window in photo mode; bIsChart changes nothing.
void T_NAV_INFO_vSetup(BOOLEAN bIsPhoto, BOOLEAN bIsChart);
// Appends a line; both texts are copied. With bMalloced the caller hands over the one text it
// took from the block pools (the label when there is one, else the value), which is released
// in every case. FALSE when the window is closed or full.
BOOLEAN T_NAV_INFO_bAddChartInfoLine(const char* sLineLeft, const char* sLine, BOOLEAN bMalloced, U32 nIndent);
// TRUE when the text is shown, also when it was wrapped over several lines.
BOOLEAN T_NAV_INFO_bLineExists(const char* sLine);
// Replaces the value of the first line whose value equals sOld over 88 bytes with a copy of
// sNew; FALSE when no line matches or the window is closed.
BOOLEAN T_NAV_INFO_bReplaceLineValue(const char* sOld, const char* sNew);
void T_NAV_INFO_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);
// Offered every key of the navigation task; TRUE when the window consumed it.
BOOLEAN T_NAV_INFO_bHandleKeys(MSG_KEY_CHANGE* pMsg);
// Closes the window under the lock.
void T_NAV_INFO_vReset(void);
// Reads a photo file into the photo bitmap (the photo area's size, over the window's shared
// buffer) through pfnRead, under the image toolkit's lock; TRUE when the photo is shown.
BOOLEAN T_NAV_INFO_bReadPhoto(const char* pcPath, BOOLEAN (*pfnRead)(const char*, U16*, U32, U32));
BOOLEAN T_NAV_INFO_bPhotoPresent(void);
// The switch to the pilot-book view: the window's keys and layer are removed, its lines kept.
void T_NAV_INFO_vLeaveForPilotBook(void);
// The closing work itself; the caller holds RES_NAV_INFO.
void T_NAV_INFO_vCloseWindow(void);

// Every opening starts a new generation of the window. A lookup fills the generation its
// request was made for: between T_NAV_INFO_vBeginFill and T_NAV_INFO_vEndFill the window counts
// as closed for it (adds refused, "Retrieving Data" left alone) once it was closed and opened
// again, so that an old lookup never writes into a newer window.
U32 T_NAV_INFO_u32Generation(void);
void T_NAV_INFO_vBeginFill(U32 u32Generation);
void T_NAV_INFO_vEndFill(void);
BOOLEAN T_NAV_INFO_bIsOpen(void);
// TRUE between T_NAV_INFO_vBeginFill and T_NAV_INFO_vEndFill (a lookup is filling the window).
BOOLEAN T_NAV_INFO_bFilling(void);
// The title of the text window (a text table); ignored while it is closed.
void T_NAV_INFO_vSetTitle(DB_TEXT_TABLE pTitle);
// The position format and language taken at the opening.
void T_NAV_INFO_vGetFormat(NAV_FORMAT_ENUM* peFormat, U32* pu32Lang);
BOOLEAN T_NAV_INFO_bPhotoMode(void);
void T_NAV_INFO_vSetRetrievingData(BOOLEAN bRetrieving);
BOOLEAN T_NAV_INFO_bRetrievingData(void);

// What the window holds, for reports and tests: a copy made under the lock.
struct NAV_INFO_LINE_COPY {
  char acLabel[NAV_INFO_BLOCK_BYTES];
  char acValue[NAV_INFO_BLOCK_BYTES * 4];
  bool bLabel;
  bool bValue;
  U32 u32Indent;
};
struct NAV_INFO_STATE_COPY {
  bool bActive;
  bool bRetrievingData;
  bool bGraphPresent;
  bool bPhotoActive;
  U32 u32Count;
  U32 u32Top;
  U32 u32MaxLineWidth;
  char acTitle[40];
};
void T_NAV_INFO_vCopyState(NAV_INFO_STATE_COPY* pState);
BOOLEAN T_NAV_INFO_bCopyLine(U32 u32Index, NAV_INFO_LINE_COPY* pLine);
// The photo area chosen at the last opening: x, y, width, height.
void T_NAV_INFO_vPhotoArea(S32* px, S32* py, S32* pw, S32* ph);
// A palette change: the graph is drawn again, only while one is shown.
void T_NAV_INFO_vRedrawGraph(void);
// The graph of the first station listed: only while the window is open for text and has no
// graph yet; TRUE when it is drawn and shown (the box widens to 480, the wrap to 444).
struct NAV_INFO_GRAPH_REQUEST;
BOOLEAN T_NAV_INFO_bStartGraph(const NAV_INFO_GRAPH_REQUEST* pRequest);

// The vector window: at most 64 entries, each a position (two display lines, with an icon) or
// a text (one line, or wrapped into 384-pixel lines). The adds answer FALSE when the window is
// closed or full; a text is copied (at most 254 bytes) and terminated with two zero bytes.
constexpr U32 NAV_INFO_RAVICK_ENTRIES = 64;
constexpr U32 NAV_INFO_RAVICK_VISIBLE_LINES = 12;
constexpr U32 NAV_INFO_RAVICK_TEXT = 254;
BOOLEAN T_NAV_INFO_bRavickActive(void);
BOOLEAN T_NAV_INFO_bAddRavickPosition(const POSITION* pPosition, const ICON* pIcon);
BOOLEAN T_NAV_INFO_bAddRavickText(const char* pText);
struct NAV_INFO_RAVICK_COPY {
  bool bActive;
  U32 u32Count;
  U32 u32Top;
  U32 u32Lines;  // display lines of all entries, as counted by the last drawing
};
void T_NAV_INFO_vCopyRavickState(NAV_INFO_RAVICK_COPY* pState);
struct NAV_INFO_RAVICK_ENTRY_COPY {
  bool bPosition;
  POSITION position;
  const ICON* pIcon;
  char acText[NAV_INFO_RAVICK_TEXT + 2];
};
BOOLEAN T_NAV_INFO_bCopyRavickEntry(U32 u32Index, NAV_INFO_RAVICK_ENTRY_COPY* pEntry);

// Back to a closed window (tests).
void T_NAV_INFO_vResetWindowForTest(void);
