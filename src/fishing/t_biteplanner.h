// The fishing-area prediction task ("BITEPLANNERTASK", task 66, mailbox 74): its start, its
// mailbox loop, the navigation task's three entry points, opening and closing the prediction
// menu, the keys that move through the menu model and the end of a search. What it needs of its
// neighbours (the view task's layers, the keys, message boxes, the navigation task's lake list,
// the lake list's names and the search engine) comes through T_BITEPLANNER_SEAMS.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "fishing/sfs_search.h"
#include "gfx/view/u_view.h"

struct T_BITEPLANNER_SEAMS {
  BOOLEAN (*U_VIEW_bRegisterLayer)(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, LAYER_ID layerWhereUsed, U32 u32User,
                                   FOURCHARID fcidControl, BOOLEAN bDefaultState, DB_TEXT_TABLE pPlaybackString,
                                   DB_TEXT_TABLE pSimString, DB_TEXT_TABLE pPOSString);
  BOOLEAN (*U_VIEW_bUnRegisterLayer)(LAYER_ID layer);
  BOOLEAN (*U_KEYBOARD_bRegisterKeys)(MBOX mboxOwner, U32 u32Keys, KEY_STATE state, BOOLEAN bRepeat,
                                      BOOLEAN bAccelerate, CURSOR_MODE cursorMode, KEY_USAGE usage);
  BOOLEAN (*U_KEYBOARD_bUnregisterKeys)(MBOX mboxOwner, U32 u32Keys);
  void (*T_MESSAGEBOX_vSetupBasicMessage)(const char* pStatement, U32 u32Timer);
  void (*T_NAV_vSelectQBLakeListToCursorTo)(void);
  ERC (*L_SEMA_Signal)(SEMA sema);
  // The prediction card's lake list (null when the index names no lake).
  const char* (*U_SFS_pGetLakeName)(U32 u32Index);
  const char* (*U_SFS_pGetPath)(U32 u32Index);
  const char* (*U_SFS_pGetLakeDirectory)(U32 u32Index);
  // The search engine.
  void (*Sfs_LoadLakeDataFromInternal)(void);
  BOOLEAN (*Sfs_LoadLakeData)(const char* pPath, const char* pLakeNamePath, const char* pLakeName);
  BOOLEAN (*Sfs_IsLakeLoaded)(void);
  void (*vGetSfsStatus)(char* pLakeName, U32 u32NameBytes, BOOLEAN* bIsLoaded, U32* pLoadingTimer,
                        U32* pLoadingPercentage, BOOLEAN* bIsSearching, U32* pSearchingTimer,
                        U32* pSearchPercentage, S32* s32TotalResult);
  SFS_FISH_SEARCH_INFO* (*pGetSearchCondition)(void);
  BOOLEAN (*Sfs_SearchLakeBySpieces)(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo);
  BOOLEAN (*Sfs_SearchLakeAdvanceSearch)(CAdvancedSearchData* pAdvanceSearch);
  void (*Sfs_ClearSearchResult)(void);
  int (*Sfs_GetMaxDepth)(UNIT_TYPE eDepthUnit);
  // A card in the slot holds a fishing-area prediction lake list.
  BOOLEAN (*U_SFS_bIsBiteplannerCard)(U32 u32Slot);
};

const T_BITEPLANNER_SEAMS& T_BITEPLANNER_Seams(void);
// Replaces the entries that are not null; null restores every entry.
void T_BITEPLANNER_vSetSeams(const T_BITEPLANNER_SEAMS* pSeams);

// The task entry (never returns), its start and one message (disposed of afterwards).
void T_BITEPLANNER_vMain(void);
void T_BITEPLANNER_vInit(void);
void T_BITEPLANNER_vHandleMessage(void* pMessage);
// A card was put in or taken out ("CSD0", "CSD1"). With no prediction card left and the
// prediction menu closed the search result is cleared, here on the task that loads and searches
// the lake, so a clear never meets the start-up load of the lake from internal flash.
void T_BITEPLANNER_vCardsChanged(void);
// Back to the state before the start (tests): the model freed, every flag as at power-on.
void T_BITEPLANNER_vReset(void);

// The navigation task's entry points. A negative index, or one that names no lake, is refused.
void T_BITEPLANNER_vSetupBiteplannerMenu(S32 s32LakeIndex);
BOOLEAN T_BITEPLANNER_bMenuIsUp(void);
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32 u32Status);

// The menu closed (keys and layer released); model, criteria and result kept.
void T_BITEPLANNER_vCloseMenu(void);
void T_BITEPLANNER_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The end of a search the task ran: the engine's count read, "No results found within search
// area." when nothing was found, and the menu closed when something was.
void T_BITEPLANNER_vSearchDone(void);

// The layer's draw callback (t_biteplanner_draw).
void T_BITEPLANNER_vDrawBiteplannerMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
