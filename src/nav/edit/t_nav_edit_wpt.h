// The waypoint edit dialog of the navigation edit dialog frame (state NAV_EDIT_WAYPOINT): one
// waypoint's name (five characters), latitude and longitude (digit by digit, in the user's
// position format and datum) and icon, saved into the waypoint's slot. Driven by the cursor key
// through two tables indexed by the row or value being edited and the direction.
//
// The name is edited as 16-bit big-endian text in every language. In the 8-bit languages the
// stored 8-bit name is widened on opening (its bytes taken as Latin-1 code points), stepped
// through the language's 8-bit alphabet and narrowed again when saved; a name the user did not
// step is saved exactly as it was stored.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "board/navmath/u_nav_position.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"

typedef enum tag_WPT_EDIT_STATE : U32 {
  WPT_EDIT_NONE = 0,
  WPT_EDIT_NAME = 1,
  WPT_EDIT_NAME_VALUE = 2,
  WPT_EDIT_LAT = 3,
  WPT_EDIT_LAT_VALUE = 4,
  WPT_EDIT_LON = 5,
  WPT_EDIT_LON_VALUE = 6,
  WPT_EDIT_ICON = 7,
  WPT_EDIT_ICON_VALUE = 8,
  WPT_EDIT_SAVE = 9,
  WPT_EDIT_STATE_COUNT = 10,
} WPT_EDIT_STATE;

constexpr U32 WPT_EDIT_POSITION_TEXT = 80;  // bytes of a position text (16-bit texts included)
constexpr S32 WPT_EDIT_NAME_LAST = 8;       // the fifth character's byte offset
constexpr U8 WPT_EDIT_ICON_MOB = 30;        // never offered
constexpr U8 WPT_EDIT_ICON_LAST = 71;

typedef struct {
  WPT_EDIT_STATE eState;
  S32 nPosition;  // byte offset in the text being edited (a 16-bit character counts 2)
  U32 nIndex;     // bank in bits 12-13, slot in bits 0-11
  WAYPOINT Waypoint;  // working copy; sName as 16-bit big-endian text, zero after its end
  char sLat[WPT_EDIT_POSITION_TEXT];
  char sLon[WPT_EDIT_POSITION_TEXT];
  NAV_FORMAT_ENUM ePosFormat;
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bLatDirty;
  BOOLEAN bLonDirty;
  BOOLEAN bDirty;
  BOOLEAN bWide;          // the position texts are 16-bit (a 16-bit language at opening)
  BOOLEAN bNameStepped;   // a name character was changed
  char sStoredName[12];   // the name field as stored
} WPT_EDIT;

// Opens the dialog for waypoint nIndex (nothing opens for an index outside the four banks).
void T_NAV_EDIT_vEditWaypointSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle);

// The actions of the key table (TRUE: the key was used).
BOOLEAN T_NAV_bEWNameUp(void);
BOOLEAN T_NAV_bEWNameRight(void);
BOOLEAN T_NAV_bEWNameDown(void);
BOOLEAN T_NAV_bEWNameLeft(void);
BOOLEAN T_NAV_bEWLatUp(void);
BOOLEAN T_NAV_bEWLatRight(void);
BOOLEAN T_NAV_bEWLatDown(void);
BOOLEAN T_NAV_bEWLatLeft(void);
BOOLEAN T_NAV_bEWLonUp(void);
BOOLEAN T_NAV_bEWLonRight(void);
BOOLEAN T_NAV_bEWLonDown(void);
BOOLEAN T_NAV_bEWLonLeft(void);
BOOLEAN T_NAV_bEWIconUp(void);
BOOLEAN T_NAV_bEWIconDown(void);
BOOLEAN T_NAV_bEWSave(void);
// Saving and cancelling; vEWSave and vEWCancel are also the answers of "Save Changes?".
void T_NAV_vEWSaveCommon(void);
void T_NAV_vEWSave(void);
void T_NAV_vEWCancel(void);

// For the frame (RES_NAV_EDIT held): EXIT and the cursor key of state 6, the drawing.
BOOLEAN T_NAV_EDIT_bEditWaypointKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditWaypointRender(BITMAP* pBitmap);
// A copy of the record (tools and tests).
WPT_EDIT T_NAV_EDIT_sGetWptEdit(void);
