// The fishing-area prediction task ("BITEPLANNERTASK", task 66, mailbox 74): its start, its
// mailbox loop, the navigation task's three entry points, opening and closing the prediction
// menu, the keys that move through the menu model and the end of a search. What it needs of
// other areas (the view task's layers, the keys, message boxes, the navigation task's lake list,
// the card's lake names) comes through FISHING_SEAMS (fishing/fishing_seams.h); the search
// engine it calls directly.
#pragma once

#include <string>

#include "base/key_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "fishing/sfs_search.h"
#include "gfx/view/u_view.h"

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
// For the host's menu dump: TRUE while the prediction menu holds the keys, with "biteplanner",
// the tab shown, the highlighted item ("-" while the tab row has the focus) or, while an item's
// list is open, its highlighted entry, and the item's choice for a selector ("on" or "off"
// for a check box).
BOOLEAN T_BITEPLANNER_bShownScreen(std::string* pKind, std::string* pTitle, std::string* pRow, std::string* pValue);
void T_BITEPLANNER_vResetBiteplannerMenuStatus(U32 u32Status);

// The menu closed (keys and layer released); model, criteria and result kept.
void T_BITEPLANNER_vCloseMenu(void);
void T_BITEPLANNER_vHandleKeys(const MSG_KEY_CHANGE* pKey);
// The end of a search the task ran: the engine's count read, "No results found within search
// area." when nothing was found, and the menu closed when something was.
void T_BITEPLANNER_vSearchDone(void);

// The layer's draw callback (t_biteplanner_draw). Its draw lock is RES_SFS: the view task draws
// it under the lock, and the task's writes of the menu model (keys, reactions to new values, the
// navigation task's rebuild of the Species tab, the presets, the shutdown) take it; actions, the
// lake load and the searches run without it.
void T_BITEPLANNER_vDrawBiteplannerMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// Names RES_SFS as that draw's lock (the task's start, and before the layer is registered).
void T_BITEPLANNER_vNameDrawLock(void);
