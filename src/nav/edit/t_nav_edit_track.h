// The track dialogs of the navigation edit dialog frame: the current-track appearance ("SCTV",
// "SNCP", "SNCC") and the defaults of saved tracks ("SNDV", "SNDS", "SNRC", "SNDC", with a random
// colour choice). Both change their values in the rows; leaving a changed dialog asks
// "Save Changes?" and only the changed items are written (priority 2).
#pragma once

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "nav/edit/t_nav_edit.h"

typedef enum tag_TRK_EDIT_STATE : U32 {
  TRK_EDIT_NONE = 0,
  TRK_EDIT_NAME = 1,
  TRK_EDIT_NAME_VALUE = 2,
  TRK_EDIT_VISIBILITY = 3,
  TRK_EDIT_VISIBILITY_VALUE = 4,
  TRK_EDIT_STYLE = 5,
  TRK_EDIT_STYLE_VALUE = 6,
  TRK_EDIT_COLOR = 7,
  TRK_EDIT_COLOR_VALUE = 8,
  TRK_EDIT_SAVE = 9,
} TRK_EDIT_STATE;

constexpr U32 MAX_TRACK_COLOR_OPTIONS = 15;   // the highest colour
constexpr U32 MAX_DEFAULT_TRACK_COLORS = 16;  // the random choice
constexpr U32 MAX_TRACK_STYLE = 3;

typedef struct {
  TRK_EDIT_STATE eState;
  S32 nPosition;
  U32 nIndex;
  char sName[20];
  U16 u16Count;
  U32 u32DateTime;
  U32 nLang;
  void (*pSave)(U32 nIndex);
  void (*pCancel)(U32 nIndex);
  BOOLEAN bDirty;
  BOOLEAN bVisible;
  U32 u32Style;
  U32 u32ActualColor;
  U32 u32ColorSetting;
  BOOLEAN bVisibleDirty, bColorDirty, bStyleDirty;
  BOOLEAN bUseRandomColor;
} TRK_EDIT;

typedef struct {
  S32 nPosition;
  S32 nTop;
  U16 au16SortedIndexes[50];
  U32 nCount;
  U32 nLang;
  void (*pSelect)(U32 nIndex);
  DB_TEXT_TABLE pConfirmation;
} TRK_SEL;

void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
// Saved track nIndex (0 to 49): name (9 characters), visibility, style and colour.
void T_NAV_EDIT_vEditTrackSetup(U32 nIndex, void (*pSave)(U32), void (*pCancel)(U32), DB_TEXT_TABLE pTitle);
// The saved tracks to pick from; FALSE (nothing opens) without one.
BOOLEAN T_NAV_EDIT_bSelectTrackSetup(void (*pSelect)(U32), DB_TEXT_TABLE pConfirmation, DB_TEXT_TABLE pTitle);
void T_NAV_vETSave(void);
void T_NAV_vSTSelect(void);
void T_NAV_vSTCancel(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
// The answers of "Save Changes?".
void T_NAV_vECTSave(void);
void T_NAV_vEDTSave(void);
void T_NAV_vETCancel(void);

// For the frame (RES_NAV_EDIT held): keys of states 2 and 4 (EXIT and the cursor key), drawing.
BOOLEAN T_NAV_EDIT_bTrackAppearanceKeys(NAV_EDIT_STATE eState, MSG_KEY_CHANGE* pMsg);
void T_NAV_vTrackAppearanceRender(BITMAP* pBitmap, NAV_EDIT_STATE eState, DB_TEXT_TABLE pTitle);
BOOLEAN T_NAV_EDIT_bEditTrackKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bSelectTrackKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vEditTrackRender(BITMAP* pBitmap);
void T_NAV_vSelectTrackRender(BITMAP* pBitmap);
TRK_SEL T_NAV_EDIT_sGetTrackSel(void);
// A copy of the record (tools and tests).
TRK_EDIT T_NAV_EDIT_sGetTrackEdit(void);
// The colour of the random choice (rand() % 15 by default; tests may fix it).
void T_NAV_EDIT_vSetTrackRandom(U32 (*pfnRandom)(void));
